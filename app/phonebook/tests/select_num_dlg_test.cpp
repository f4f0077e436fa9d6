// The field choice of a card contact's number under Wine, on its template from the language
// library: the question shown, mobile chosen at first, the user's choice and Cancel.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "book_transfer.h"
#include "resource.h"
#include "screen_shot.h"
#include "select_num_dlg.h"
#include "test_app.h"
#include "ui_watch.h"

CWinApp g_app("pbselectnumtest");

namespace {

class SelectNum : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testsupport::LoadLanguageLibrary());
    }
};

TEST_F(SelectNum, AsksAndGivesTheChosenField)
{
    std::string question;
    bool mobileFirst = false;
    int result = 0;
    {
        BoxWatcher watcher(IDOK, 0, 10000, [&](HWND h) {
            question = WindowTextOf(GetDlgItem(h, IDC_STATIC));
            mobileFirst = IsDlgButtonChecked(h, IDC_PB_SELECT_MOBILE) == BST_CHECKED;
            EXPECT_TRUE(SaveWindowShot(h, LUMO_SHOT_DIR, "pb_select_num_339"));
            CheckRadioButton(h, IDC_PB_SELECT_MOBILE, IDC_PB_SELECT_OFFICE, IDC_PB_SELECT_OFFICE);
        });
        result = ChooseNumberField(nullptr, CContactTransfer::kMoveQuestion);
    }
    EXPECT_EQ(CContactTransfer::kMoveQuestion, question);
    EXPECT_TRUE(mobileFirst);
    EXPECT_EQ(3, result);

    {
        BoxWatcher watcher(IDOK);
        EXPECT_EQ(1, ChooseNumberField(nullptr, CContactTransfer::kCopyQuestion));
    }
    {
        BoxWatcher watcher(IDCANCEL);
        EXPECT_EQ(0, ChooseNumberField(nullptr, CContactTransfer::kCopyQuestion));
    }
}

} // namespace
