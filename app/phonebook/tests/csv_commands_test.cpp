// The phone book's CSV commands under Wine: the column-mapping dialog on its template from the
// language library (as the user sees it), and the import and export commands end to end with
// real files in a temporary folder, the file dialog replaced by the chosen path.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "card_state.h"
#include "csv_commands.h"
#include "empty_book.h"
#include "field_dlg.h"
#include "groups.h"
#include "person.h"
#include "resource.h"
#include "screen_shot.h"
#include "temp_folder.h"
#include "test_app.h"
#include "ui_watch.h"

namespace {

// Message boxes are recorded and answered OK.
testsupport::RecordingApp g_app("pbcsvtest");

std::string ComboText(HWND dlg, int id)
{
    HWND combo = GetDlgItem(dlg, id);
    const int sel = static_cast<int>(SendMessageA(combo, CB_GETCURSEL, 0, 0));
    if (sel < 0)
        return "(none)";
    char buf[256] = {};
    SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(buf));
    return buf;
}

std::string Header()
{
    CString s;
    s.LoadString(IDS_PB_CSV_HEADER);
    return s.GetString();
}

class CsvCommands : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testsupport::LoadLanguageLibrary());
        g_cardReady = 1;
        g_app.boxes.clear();
        StartWithEmptyBook();
        SetCsvPathChooser([this](CWnd*, bool save, CString& path) {
            saves.push_back(save);
            path = chosen.c_str();
            return !chosen.empty();
        });
    }
    void TearDown() override { SetCsvPathChooser(nullptr); }

    TempFolder folder;
    std::string chosen;
    std::vector<bool> saves;
};

// A header of five columns: fields 0-4 open on their columns, the sixth on "Not Use", the rest on
// nothing; the user's choice comes back as the column's index.
TEST_F(CsvCommands, MappingDialogOffersTheHeaderColumns)
{
    CPhoneBookFieldDlg dlg;
    dlg.m_headerLine = "Name,Mobile,Company,\"Street, no.\",Memo";
    std::vector<std::string> shown;
    BoxWatcher watcher(IDOK, 0, 10000, [&](HWND h) {
        for (int id = IDC_PB_FIELD_NAME; id <= IDC_PB_FIELD_MEMO; ++id)
            shown.push_back(ComboText(h, id));
        EXPECT_EQ(6, SendMessageA(GetDlgItem(h, IDC_PB_FIELD_MEMO), CB_GETCOUNT, 0, 0));
        EXPECT_TRUE(SaveWindowShot(h, LUMO_SHOT_DIR, "pb_csv_fields_160"));
        // The user takes the memo from column 4 and leaves the group unused.
        SendMessageA(GetDlgItem(h, IDC_PB_FIELD_MEMO), CB_SETCURSEL, 4, 0);
        SendMessageA(GetDlgItem(h, IDC_PB_FIELD_GROUP), CB_SETCURSEL, 5, 0);
    });
    ASSERT_EQ(IDOK, dlg.DoModal());
    EXPECT_EQ("Import: choose the columns", watcher.Seen().caption);
    EXPECT_EQ(shown, (std::vector<std::string>{"Name", "Mobile", "Company", "Street, no.", "Memo", "Not Use",
                                               "(none)", "(none)", "(none)"}));
    const int want[kCsvFieldCount] = {0, 5, 2, 3, 4, 5, -1, -1, 4};
    for (int i = 0; i < kCsvFieldCount; ++i)
        EXPECT_EQ(want[i], dlg.m_column[i]) << i;
}

// Export, then import of the same file through the commands: the mapping opens field for field,
// nothing is lost or doubled; the import's new group goes to the card.
TEST_F(CsvCommands, ExportThenImportThroughTheCommands)
{
    EXPECT_EQ(kDefaultCsvHeader, Header()); // the export and the import agree without the library too
    CPerson ann;
    ann.m_name = "Ann, \"Jr\"";
    ann.m_mobile = "+9771";
    ann.m_memo = "two\r\nlines";
    ann.m_groupIndex = 3;
    g_phoneBookGroups.m_groupNames[3] = "Club";
    g_phoneBook.AddTail(ann);
    chosen = folder.File("book.csv");
    ExportPhoneBookCsvCommand(nullptr);
    EXPECT_TRUE(g_app.boxes.empty());
    ASSERT_EQ(saves, std::vector<bool>{true});
    EXPECT_EQ(0u, ReadBytes(chosen).find(Header() + "\r\n"));

    // On another PC: the group is unknown there.
    g_phoneBook.RemoveAll();
    g_phoneBookGroups.m_groupNames[3].Empty();
    std::vector<std::pair<int, std::string>> written;
    BoxWatcher watcher(IDOK);
    ASSERT_TRUE(ImportPhoneBookCsvCommand(nullptr, [&](int index, const CString& name) {
        written.emplace_back(index, name.GetString());
        return true;
    }));
    ASSERT_NE(nullptr, watcher.Seen().hwnd);
    EXPECT_TRUE(g_app.boxes.empty());
    ASSERT_EQ(1, g_phoneBook.GetCount());
    const CPerson& got = g_phoneBook.GetHead();
    EXPECT_STREQ(ann.m_name, got.m_name);
    EXPECT_STREQ(ann.m_mobile, got.m_mobile);
    EXPECT_STREQ(ann.m_memo, got.m_memo);
    EXPECT_EQ(1, got.m_groupIndex);
    EXPECT_EQ(written, (std::vector<std::pair<int, std::string>>{{1, "Club"}}));
}

TEST_F(CsvCommands, BadFilesAndFailuresAreTold)
{
    // Not a phone-book file: told before any dialog, nothing imported.
    chosen = folder.File("other.csv");
    WriteBytes(chosen, "First,Last\r\nAnn,Lee\r\n");
    EXPECT_FALSE(ImportPhoneBookCsvCommand(nullptr, nullptr));
    EXPECT_EQ(g_app.boxes, std::vector<std::string>{"Invalid file format"});
    EXPECT_TRUE(g_phoneBook.IsEmpty());

    // Rows with numbers the contact dialog would not take: the others come in, the user is told.
    g_app.boxes.clear();
    chosen = folder.File("mixed.csv");
    WriteBytes(chosen, Header() + "\r\nAnn,,555\r\nBob,,555x12\r\n");
    {
        BoxWatcher watcher(IDOK);
        EXPECT_TRUE(ImportPhoneBookCsvCommand(nullptr, nullptr));
    }
    EXPECT_EQ(1, g_phoneBook.GetCount());
    ASSERT_EQ(1u, g_app.boxes.size());
    EXPECT_NE(std::string::npos, g_app.boxes[0].find("line 3: the mobile number \"555x12\"")) << g_app.boxes[0];

    // Cancel in the mapping dialog imports nothing.
    g_app.boxes.clear();
    g_phoneBook.RemoveAll();
    {
        BoxWatcher watcher(IDCANCEL);
        EXPECT_FALSE(ImportPhoneBookCsvCommand(nullptr, nullptr));
    }
    EXPECT_TRUE(g_phoneBook.IsEmpty());

    // An export that cannot be written says so.
    chosen = folder.File("missing-folder\\book.csv");
    ExportPhoneBookCsvCommand(nullptr);
    ASSERT_EQ(1u, g_app.boxes.size());
    EXPECT_EQ(0u, g_app.boxes[0].find("The phone book could not be exported")) << g_app.boxes[0];

    // Without the card neither command runs.
    g_cardReady = 0;
    saves.clear();
    ExportPhoneBookCsvCommand(nullptr);
    EXPECT_FALSE(ImportPhoneBookCsvCommand(nullptr, nullptr));
    EXPECT_TRUE(saves.empty());
}

} // namespace
