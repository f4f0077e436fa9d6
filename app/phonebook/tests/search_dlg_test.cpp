// The search dialog under Wine on its template from the language library: both modes, the
// search fields, sorting by the header, check-all, the number menus and what is handed on, and
// a phone book that loses contacts while the dialog is open.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <string>
#include <vector>

#include "card_state.h"
#include "contact_search.h"
#include "empty_book.h"
#include "groups.h"
#include "person.h"
#include "resource.h"
#include "screen_shot.h"
#include "search_dlg.h"
#include "test_app.h"
#include "ui_watch.h"

namespace {

// Message boxes are recorded and answered OK.
testsupport::RecordingApp g_app("pbsearchtest");

CPerson Contact(int storage, const char* name, const char* mobile, const char* home = "", const char* office = "",
                int group = 0)
{
    CPerson p;
    p.m_storage = storage;
    p.m_name = name;
    p.m_mobile = mobile;
    p.m_home = home;
    p.m_office = office;
    p.m_groupIndex = group;
    return p;
}

class SearchDialog : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testsupport::LoadLanguageLibrary());
        g_cardReady = 1;
        g_app.boxes.clear();
        StartWithEmptyBook();
        g_phoneBookGroups.m_groupNames[4] = "Friends";
        g_phoneBook.AddTail(Contact(kStoragePc, "joan", "5599", "015-55", "", 4));
        g_phoneBook.AddTail(Contact(kStorageDevice, "John", "9841", "", "", 4));
        g_phoneBook.AddTail(Contact(kStorageCard, "Major Jo", "5512"));
        g_phoneBook.AddTail(Contact(kStoragePc, "Ed", "", "4455", "", 0));
        g_phoneBook.AddTail(Contact(kStoragePc, "", "", "", "7755"));
        CSearchDlg::SetMenuTracker([this](HMENU menu, POINT, CWnd*) {
            menus.push_back(MenuItems(menu));
            return menuAnswer;
        });
    }
    void TearDown() override
    {
        CSearchDlg::SetMenuTracker(nullptr);
        if (dlg.m_hWnd != nullptr)
            dlg.DestroyWindow();
    }

    static std::string MenuItems(HMENU menu)
    {
        std::string out;
        for (int i = 0; i < GetMenuItemCount(menu); ++i) {
            char text[64] = {};
            GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
            out += (out.empty() ? "" : ",") + std::to_string(GetMenuItemID(menu, i)) + ":" + text;
        }
        return out;
    }

    void Open(bool smsMode, const char* text = "")
    {
        dlg.m_smsMode = smsMode;
        dlg.m_searchText = text;
        dlg.m_addRecipient = [this](const CString& line) { recipients.push_back(line.GetString()); };
        ASSERT_TRUE(dlg.Create(CSearchDlg::IDD));
        SetWindowPos(dlg.m_hWnd, HWND_TOP, 40, 40, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
        list = GetDlgItem(dlg.m_hWnd, IDC_PB_SEARCH_LIST);
    }
    // The rows as "name" (with "+" when checked), in order.
    std::string Rows() const
    {
        std::string out;
        const int n = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
        if (n == 0)
            return out;
        for (int i = 0; i < n; ++i) {
            char text[64] = {};
            LVITEMA item = {};
            item.iSubItem = 1;
            item.pszText = text;
            item.cchTextMax = sizeof text;
            SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
            const bool checked = ((SendMessageA(list, LVM_GETITEMSTATE, static_cast<WPARAM>(i), LVIS_STATEIMAGEMASK) >> 12) == 2);
            out += (i == 0 ? "" : ",") + std::string(text) + (checked ? "+" : "");
        }
        return out;
    }
    void Select(int row)
    {
        LVITEMA none = {};
        none.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        SendMessageA(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&none));
        LVITEMA sel = {};
        sel.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        sel.state = LVIS_SELECTED | LVIS_FOCUSED;
        SendMessageA(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&sel));
    }
    void Check(int row)
    {
        LVITEMA item = {};
        item.stateMask = LVIS_STATEIMAGEMASK;
        item.state = INDEXTOSTATEIMAGEMASK(2);
        SendMessageA(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    }
    void ClickHeader(int column)
    {
        NMLISTVIEW nm = {};
        nm.hdr.hwndFrom = list;
        nm.hdr.idFrom = IDC_PB_SEARCH_LIST;
        nm.hdr.code = LVN_COLUMNCLICK;
        nm.iItem = -1;
        nm.iSubItem = column;
        SendMessageA(dlg.m_hWnd, WM_NOTIFY, IDC_PB_SEARCH_LIST, reinterpret_cast<LPARAM>(&nm));
    }
    void Search(int field, const char* text)
    {
        SendMessageA(GetDlgItem(dlg.m_hWnd, IDC_PB_SEARCH_FIELD_BOX), CB_SETCURSEL, static_cast<WPARAM>(field), 0);
        SetDlgItemTextA(dlg.m_hWnd, IDC_PB_SEARCH_TEXT_EDIT, text);
        SendMessageA(dlg.m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_PB_SEARCH_GO, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dlg.m_hWnd, IDC_PB_SEARCH_GO)));
    }
    std::string Count() const
    {
        char text[16] = {};
        GetDlgItemTextA(dlg.m_hWnd, IDC_PB_SEARCH_COUNT, text, sizeof text);
        return text;
    }

    CSearchDlg dlg;
    HWND list = nullptr;
    std::vector<std::string> recipients;
    std::vector<std::string> menus;
    UINT menuAnswer = 0;
};

// Voice mode opens on every contact, by name ascending, the first row chosen.
TEST_F(SearchDialog, VoiceModeListsEveryContactSortedByName)
{
    Open(false);
    EXPECT_EQ(",Ed,joan,John,Major Jo", Rows());
    EXPECT_EQ("5", Count());
    EXPECT_EQ(LVIS_SELECTED | LVIS_FOCUSED,
              static_cast<UINT>(SendMessageA(list, LVM_GETITEMSTATE, 0, LVIS_SELECTED | LVIS_FOCUSED)));
    EXPECT_EQ(24, SendMessageA(list, LVM_GETCOLUMNWIDTH, 0, 0));
    EXPECT_EQ(125, SendMessageA(list, LVM_GETCOLUMNWIDTH, 5, 0));
    EXPECT_EQ(0, SendMessageA(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) & LVS_EX_CHECKBOXES);
    EXPECT_TRUE(SaveWindowShot(dlg.m_hWnd, LUMO_SHOT_DIR, "pb_search_voice_172"));
}

TEST_F(SearchDialog, FieldsAndHeaderSorting)
{
    Open(false);
    Search(kSearchName, "JO");
    EXPECT_EQ("joan,John", Rows());
    EXPECT_EQ("2", Count());
    // Every contact once, also when several of its numbers hold the text.
    Search(kSearchAllNumbers, "55");
    EXPECT_EQ(",Ed,joan,Major Jo", Rows());
    Search(kSearchGroup, "fri");
    EXPECT_EQ("joan,John", Rows());
    // The name header again: descending; then the mobile header keeps that direction.
    Search(kSearchName, "");
    ClickHeader(1);
    EXPECT_EQ("Major Jo,John,joan,Ed,", Rows());
    ClickHeader(3);
    EXPECT_EQ(3, dlg.m_sortColumn);
    EXPECT_FALSE(dlg.m_sortAscending);
    EXPECT_EQ("John,joan,Major Jo,Ed,", Rows());
}

TEST_F(SearchDialog, VoiceModeHandsOneNumberBack)
{
    Open(false);
    // No number at all cannot be taken; the dialog stays.
    Search(kSearchName, "nobody");
    dlg.OnChoose();
    EXPECT_EQ(1u, g_app.boxes.size());
    ASSERT_NE(nullptr, dlg.m_hWnd);
    // Ed has only a home number: it is taken at once.
    Search(kSearchName, "ed");
    dlg.OnChoose();
    EXPECT_TRUE(menus.empty());
    EXPECT_EQ(nullptr, dlg.m_hWnd);
    EXPECT_STREQ("4455", dlg.m_chosenNumber);
}

TEST_F(SearchDialog, VoiceModeMenuForSeveralNumbers)
{
    Open(false);
    Search(kSearchName, "joan");
    menuAnswer = 0; // dismissed: the dialog stays
    dlg.OnChoose();
    ASSERT_EQ(1u, menus.size());
    EXPECT_EQ("32822:Mobile,32823:Home", menus[0]);
    ASSERT_NE(nullptr, dlg.m_hWnd);
    menuAnswer = ID_PB_PICK_HOME;
    dlg.OnChoose();
    EXPECT_EQ(nullptr, dlg.m_hWnd);
    EXPECT_STREQ("015-55", dlg.m_chosenNumber);
}

// Message mode: check boxes, check-all on the first header, recipients from the checked rows.
TEST_F(SearchDialog, MessageModeAddsTheCheckedContactsOnce)
{
    Open(true, "");
    EXPECT_EQ(kSearchMobile, SendMessageA(GetDlgItem(dlg.m_hWnd, IDC_PB_SEARCH_FIELD_BOX), CB_GETCURSEL, 0, 0));
    EXPECT_EQ(40, SendMessageA(list, LVM_GETCOLUMNWIDTH, 0, 0));
    ClickHeader(0);
    EXPECT_EQ("+,Ed+,joan+,John+,Major Jo+", Rows());
    ClickHeader(0);
    EXPECT_EQ(",Ed,joan,John,Major Jo", Rows());
    Search(kSearchAllNumbers, "55");
    Check(2); // joan: mobile and home
    Check(3); // Major Jo: mobile only
    EXPECT_TRUE(SaveWindowShot(dlg.m_hWnd, LUMO_SHOT_DIR, "pb_search_message_172"));
    menuAnswer = ID_PB_ADD_HOME;
    dlg.OnChoose();
    EXPECT_EQ("32881:Mobile,32882:Home", menus.at(0));
    // Only joan has a home number; each contact gives one line.
    EXPECT_EQ(recipients, std::vector<std::string>{"01555 (joan)"});
    EXPECT_EQ(nullptr, dlg.m_hWnd);
}

TEST_F(SearchDialog, MessageModeSingleKindAndNamelessContacts)
{
    Open(true, "");
    Search(kSearchAllNumbers, "7755");
    Check(0);
    dlg.OnChoose();
    EXPECT_TRUE(menus.empty());
    EXPECT_EQ(recipients, std::vector<std::string>{"7755"});
}

// The rows are copies: the modem's contacts leaving the book while the dialog is open leave
// the dialog working on what it showed.
TEST_F(SearchDialog, ContactsThatLeaveTheBookDoNotDangle)
{
    Open(true, "");
    Search(kSearchName, "john");
    g_phoneBook.RemoveByStorage(kStorageDevice);
    g_phoneBook.RemoveByStorage(kStorageCard);
    Select(0);
    dlg.OnChoose();
    EXPECT_EQ(recipients, std::vector<std::string>{"9841 (John)"});
}

} // namespace

namespace {

// The openers' way in, as a user sees it: the modal dialog, a row chosen, OK.
TEST_F(SearchDialog, OpenersGetTheChosenNumber)
{
    CString number;
    {
        BoxWatcher watcher(IDOK, 0, 10000, [](HWND h) {
            HWND rows = GetDlgItem(h, IDC_PB_SEARCH_LIST);
            LVITEMA sel = {};
            sel.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
            sel.state = LVIS_SELECTED | LVIS_FOCUSED;
            SendMessageA(rows, LVM_SETITEMSTATE, 4, reinterpret_cast<LPARAM>(&sel)); // Major Jo
        });
        EXPECT_TRUE(SearchNumberToCall(nullptr, number));
    }
    EXPECT_STREQ("5512", number);

    std::vector<std::string> lines;
    {
        BoxWatcher watcher(IDOK);
        EXPECT_TRUE(SearchRecipients(nullptr, "98", [&](const CString& line) { lines.push_back(line.GetString()); }));
    }
    EXPECT_EQ(lines, std::vector<std::string>{"9841 (John)"});

    g_cardReady = 0;
    EXPECT_FALSE(SearchNumberToCall(nullptr, number));
}

} // namespace
