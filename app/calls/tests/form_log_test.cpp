// The Log form on a real window under Wine: the call tabs and the data-usage tab with a
// calllog.dat and a month's file in a temporary folder, sorting, check-all, deleting chosen rows
// and all rows of a sorted list, and the CSV export. Screenshots of both tabs.
#include "afxwin.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <string>
#include <vector>

#include "call_log_dlg.h"
#include "card_state.h"
#include "form_log.h"
#include "list_view_probe.h"
#include "menu_probe.h"
#include "person.h"
#include "resource.h"
#include "screen_shot.h"
#include "test_app.h"
#include "../../phonebook/tests/temp_folder.h"

namespace {

// Message boxes are recorded and answered OK.
testsupport::RecordingApp g_app("logformtest");
// Objects at namespace scope in one source file are constructed in the order they are defined.
// g_app therefore exists before g_windows takes it, and both exist before g_appSetUp runs. Keep
// this order when adding globals.
const testsupport::TestWindows g_windows(g_app);
struct AppSetUp {
    AppSetUp()
    {
        testsupport::LoadLanguageLibrary();
        _putenv("TZ=UTC0");
        // The C runtime reads TZ only when told to, so _tzset must follow _putenv. With UTC the
        // epoch second 1262304000 + 3600 becomes 2010-01-01 01:00:00 on any machine, which the
        // usage test compares as text.
        _tzset();
    }
} g_appSetUp;

using testsupport::Pump;

// Fields are kind, name, number, date and length, oldest record first. Kinds 0, 1 and 2 show as
// labels 1, 2 and 3 and fill tabs 1, 2 and 3; tab 0 holds all six records. Kind 9 stands for an
// unknown kind, and "3-way call" shows that the last field need not be a time.
const char kCallLog[] = "0,,5551001,2009-11-01 10:00:00,00:01:00\r\n"
                        "1,,5551002,2009-11-02 10:00:00,00:02:00\r\n"
                        "2,,5551003,2009-11-03 10:00:00,00:00:00\r\n"
                        "1,Ann,5551004,2009-11-04 10:00:00,3-way call\r\n"
                        "0,,5551005,2009-11-05 10:00:00,01:00:00\r\n"
                        "9,,5551006,2009-11-06 10:00:00,00:00:05\r\n";

// A frame as wide as the main window with the Log form filling it.
struct LogFormWindow {
    CWnd frame;
    // Created on the heap and not deleted here: the destructor destroys the frame, and the form's
    // window goes with it as a child.
    CFormLog *form = new CFormLog;
    std::string folder;

    explicit LogFormWindow(const std::string &userFolder) : folder(userFolder)
    {
        g_cardReady = 1;
        RECT rc = {0, 0, 512, 320};
        // Grows the rectangle by the caption and borders, so that the client area, not the outer
        // window, measures 512 by 320 and the form below fills it exactly.
        AdjustWindowRectEx(&rc, WS_OVERLAPPED | WS_CAPTION, FALSE, 0);
        frame.CreateEx(0, AfxRegisterWndClass(0), "Log", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, 20, 20,
                       rc.right - rc.left, rc.bottom - rc.top, nullptr, nullptr);
        RECT client = {0, 0, 512, 320};
        form->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, client, &frame, CFormLog::kFormId);
        // MFC normally sends this message when a frame sets up its views. This plain CWnd does
        // not, so it is sent by hand, before any records are loaded into the form.
        form->SendMessage(WM_INITIALUPDATE, 0, 0);
        form->LoadCallLog(folder.c_str());
        Pump();
    }
    ~LogFormWindow()
    {
        // The window goes before the list is unloaded, so no live form is left with rows for
        // records that have been removed from the global list.
        frame.DestroyWindow();
        Pump();
        theCallLogList.Unload();
    }
    HWND List() const { return ::GetDlgItem(form->m_hWnd, 1030); }
    int Rows() const { return ListRows(List()); }
    std::string Text(int row, int col) const { return ListText(List(), row, col); }
    std::vector<std::string> Column(int col) const { return ListColumn(List(), col); }
    // Works on the check box through the list's state image, a one-based index kept in bits 12 to
    // 15: 2 is ticked (0x2000) and 1 is unticked (0x1000). The mask leaves selection and focus as
    // they are.
    void Tick(int row, bool on = true)
    {
        LVITEMA item = {};
        item.stateMask = LVIS_STATEIMAGEMASK;
        item.state = INDEXTOSTATEIMAGEMASK(on ? 2 : 1);
        ::SendMessageA(List(), LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    }
    bool Ticked(int row) const { return ListChecked(List(), row); }
    void ClickHeader(int col) { ListClickHeader(form->m_hWnd, List(), col); }
    // SendMessage returns after the handler has run, so a test can check the result on the next
    // line without pumping messages.
    void Command(UINT id) { form->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
    // Reads the global list in its stored order, oldest first, and not the rows on screen. The
    // tests use it to tell that the right records went, whatever the sort of the view.
    std::vector<std::string> LogNumbers() const
    {
        std::vector<std::string> out;
        for (POSITION pos = theCallLogList.GetHeadPosition(); pos != nullptr;)
            out.push_back(theCallLogList.GetNext(pos).m_strNumber.GetString());
        return out;
    }
    // The picture is copied from the screen, so pending messages are handled and the frame with
    // its children is repainted at once before the copy; otherwise it could show an earlier state.
    bool Shot(const char *name)
    {
        Pump();
        ::RedrawWindow(frame.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        RECT r;
        ::GetWindowRect(frame.m_hWnd, &r);
        return SaveScreenArea(r, LUMO_SHOT_DIR, name);
    }
};

// Each test gets a new fixture and so its own folder and files. The phone book is global, so it is
// emptied on both sides of a test. Its one entry has the number of a log record without a name,
// which lets the tests tell a name from the phone book (Garage) from one in the log (Ann).
class LogForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_phoneBook.RemoveAll();
        CPerson p;
        p.m_name = "Garage";
        p.m_mobile = "5551005";
        g_phoneBook.AddTail(p);
        WriteBytes(dir.File("calllog.dat"), kCallLog);
        // Fields are start, seconds, received, sent and profile. The second line has a count too
        // large for 32 bits and a profile with a comma and doubled quotes. The totals are 61 +
        // 3600 = 3661 seconds, or 01:01:01, then 5000000100 received and 30 sent.
        WriteBytes(dir.File("log200911.dat"), "2009-11-01 10:00:00,61,100,10,Home\r\n"
                                              "2009-11-02 11:00:00,3600,5000000000,20,\"Work, \"\"fast\"\"\"\r\n");
    }
    void TearDown() override { g_phoneBook.RemoveAll(); }
    TempFolder dir;
};

TEST_F(LogForm, CallTabsShowTheirListsNewestFirstAndSortByColumn)
{
    LogFormWindow w(dir.Path());
    EXPECT_EQ((std::vector<std::string>{"5551006", "(Garage) 5551005", "(Ann) 5551004", "5551003", "5551002", "5551001"}),
              w.Column(4));
    // The label is the stored kind plus one, padded to four characters, so kind 0 reads "   1".
    // Kind 9 has no label of its own and reads "   ?".
    EXPECT_EQ((std::vector<std::string>{"   ?", "   1", "   2", "   3", "   2", "   1"}), w.Column(1));
    EXPECT_TRUE(w.Shot("log_form_calls"));

    w.ClickHeader(2); // the sorted column again: oldest first
    EXPECT_EQ("2009-11-01 10:00:00", w.Text(0, 2));
    // A click on another column keeps the current direction; a click on the sorted column reverses
    // it. The click above left the list ascending, so the kinds now run upwards. The question mark
    // comes first although its character code is above those of the digits, so the order is not a
    // plain byte comparison of the labels.
    w.ClickHeader(1); // by type, in the direction shown
    EXPECT_EQ((std::vector<std::string>{"   ?", "   1", "   1", "   2", "   2", "   3"}), w.Column(1));

    w.form->SelectTab(2); // received: list 1 only, no type label
    EXPECT_EQ((std::vector<std::string>{"", ""}), w.Column(1));
    EXPECT_EQ(2, w.Rows());

    // Column 0 does not sort. Its header ticks all rows, and a second click clears them again.
    w.ClickHeader(0);
    EXPECT_TRUE(w.Ticked(0) && w.Ticked(1));
    w.ClickHeader(0);
    EXPECT_FALSE(w.Ticked(0) || w.Ticked(1));
}

// View rows and log positions run in opposite directions here: rows 1 and 3 of the descending view
// are positions 4 and 2 of the six stored records. A deletion that used the row number as a log
// position would remove 5551002 and 5551004 instead.
TEST_F(LogForm, DeletingTickedRowsOfASortedListRemovesExactlyThoseRecords)
{
    LogFormWindow w(dir.Path());
    // Newest first: rows 1 and 3 are 5551005 and 5551003.
    w.Tick(1);
    w.Tick(3);
    w.Command(1037);
    EXPECT_EQ((std::vector<std::string>{"5551001", "5551002", "5551004", "5551006"}), w.LogNumbers());
    // The file is rewritten by the command itself. The remaining records keep their order and
    // text, including the unknown kind 9 and the "3-way call" field.
    EXPECT_EQ("0,,5551001,2009-11-01 10:00:00,00:01:00\r\n"
              "1,,5551002,2009-11-02 10:00:00,00:02:00\r\n"
              "1,Ann,5551004,2009-11-04 10:00:00,3-way call\r\n"
              "9,,5551006,2009-11-06 10:00:00,00:00:05\r\n",
              ReadBytes(dir.File("calllog.dat")));
    EXPECT_EQ(4, w.Rows());

    // No ticks: the selected row only.
    ::SendMessageA(w.List(), WM_SETFOCUS, 0, 0);
    LVITEMA sel = {};
    sel.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    // Row 0 is now 5551006, the newest record left. Its tick stays clear, so the deletion has to
    // fall back on the selection.
    sel.state = LVIS_SELECTED | LVIS_FOCUSED;
    ::SendMessageA(w.List(), LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&sel));
    w.Command(1037);
    EXPECT_EQ((std::vector<std::string>{"5551001", "5551002", "5551004"}), w.LogNumbers());
}

TEST_F(LogForm, DeleteAllRemovesEveryRecordShown)
{
    LogFormWindow w(dir.Path());
    // The command covers the rows of the current tab, not the whole log. Tab 2 holds kind 1, so
    // 5551002 and 5551004 go and the other four stay until the same command runs on tab 0.
    w.form->SelectTab(2);
    w.Command(1038);
    EXPECT_EQ((std::vector<std::string>{"5551001", "5551003", "5551005", "5551006"}), w.LogNumbers());
    w.form->SelectTab(0);
    w.Command(1038);
    EXPECT_TRUE(w.LogNumbers().empty());
    EXPECT_EQ("", ReadBytes(dir.File("calllog.dat")));
    EXPECT_EQ(0, w.Rows());
}

TEST_F(LogForm, UsageTabShowsTheMonthWithTotalsAndExportsIt)
{
    LogFormWindow w(dir.Path());
    // Year and month choose the file, here log200911.dat, so both must be set before
    // LoadInternetLog is called.
    w.form->m_nLogYear = 2009;
    w.form->m_nLogMonth = 11;
    w.form->LoadInternetLog();
    w.form->SelectTab(CFormLog::kUsageTab);
    ASSERT_EQ(2, w.Rows());
    EXPECT_EQ("2009-11-02 11:00:00", w.Text(0, 2));
    EXPECT_EQ("01:00:00", w.Text(0, 3));
    EXPECT_EQ("Rx = 5000000000, Tx = 20", w.Text(0, 4));
    EXPECT_EQ("Work, \"fast\"", w.Text(0, 5));
    char summary[128] = {};
    ::GetDlgItemTextA(w.form->m_hWnd, 1205, summary, sizeof summary);
    // The totals cover both rows: 100 + 5000000000 received and 10 + 20 sent. A 32-bit sum would
    // not reach this value.
    EXPECT_STREQ("2009-11  Time 01:01:01  \r\n Rx 5000000100, Tx 30", summary);
    EXPECT_TRUE(w.Shot("log_form_usage"));

    const std::string csv = dir.File("month.csv");
    ASSERT_EQ(DataFileResult::ok, w.form->ExportUsage(csv.c_str()).status);
    // The export runs oldest first although the tab shows the newest row on top. Lengths are
    // written as hours, minutes and seconds, and the profile is quoted again because it holds a
    // comma and quotes. The total line ends with an empty profile field.
    EXPECT_EQ("Date/Time,Call time,Rx,Tx,Profile\r\n"
              "2009-11-01 10:00:00,00:01:01,100,10,Home\r\n"
              "2009-11-02 11:00:00,01:00:00,5000000000,20,\"Work, \"\"fast\"\"\"\r\n"
              "Total, 01:01:01, 5000000100, 30,\r\n",
              ReadBytes(csv));
    // A target that cannot be created is reported through the returned status.
    EXPECT_EQ(DataFileResult::failed, w.form->ExportUsage(dir.File("no such folder\\month.csv").c_str()).status);

    // A new connection goes to its own month, which the form then shows.
    w.form->AddInternetLog(7, 8, 1262304000 + 3600, 90, "Home"); // 2010-01-01 01:00 UTC
    EXPECT_EQ(2010, w.form->m_nLogYear);
    EXPECT_EQ(1, w.form->m_nLogMonth);
    EXPECT_EQ(1, w.Rows());
    EXPECT_EQ("2010-01-01 01:00:00,90,7,8,Home\r\n", ReadBytes(dir.File("log201001.dat")));
    // Going back from month 1 must wrap to 12 rather than reach 0. December has no file, which
    // gives an empty list, and January's file stays on disk.
    w.Command(1039); // previous month
    EXPECT_EQ(12, w.form->m_nLogMonth);
    EXPECT_EQ(0, w.Rows());
    EXPECT_TRUE(Exists(dir.File("log201001.dat")));
}

// The call-history dialog over the same call log, shown modeless so the test can drive it.
struct HistoryDialog {
    CCallLogDlg dlg;
    HistoryDialog()
    {
        dlg.Create(IDD_CALL_HISTORY, nullptr);
        dlg.ShowWindow(SW_SHOW);
        Pump();
    }
    ~HistoryDialog()
    {
        // OK destroys the window when it accepts a choice, so by now there may be none left to
        // destroy. A refused choice leaves it open, and it is closed here.
        if (dlg.m_hWnd != nullptr)
            dlg.DestroyWindow();
        Pump();
    }
    HWND List() const { return ::GetDlgItem(dlg.m_hWnd, 1030); }
    std::vector<std::string> Column(int col) const
    {
        std::vector<std::string> out;
        const int rows = static_cast<int>(::SendMessageA(List(), LVM_GETITEMCOUNT, 0, 0));
        for (int i = 0; i < rows; ++i) {
            // The buffer is cleared for each row, so an empty cell gives an empty string and not
            // the text of the row before.
            char buf[256] = {};
            LVITEMA item = {};
            item.iSubItem = col;
            item.pszText = buf;
            item.cchTextMax = sizeof buf;
            ::SendMessageA(List(), LVM_GETITEMTEXTA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
            out.push_back(buf);
        }
        return out;
    }
    void Tick(int row)
    {
        LVITEMA item = {};
        item.stateMask = LVIS_STATEIMAGEMASK;
        item.state = INDEXTOSTATEIMAGEMASK(2);
        ::SendMessageA(List(), LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    }
    void Command(UINT id, UINT code = BN_CLICKED) { dlg.SendMessage(WM_COMMAND, MAKEWPARAM(id, code), 0); }
    std::vector<int> Images(int col) const
    {
        std::vector<int> out;
        const int rows = static_cast<int>(::SendMessageA(List(), LVM_GETITEMCOUNT, 0, 0));
        for (int i = 0; i < rows; ++i) {
            LVITEMA item = {};
            item.mask = LVIF_IMAGE;
            item.iItem = i;
            item.iSubItem = col;
            ::SendMessageA(List(), LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
            // The list control uses more than one negative value for a missing image. Folding them
            // into -1 lets the tests compare whole columns.
            out.push_back(item.iImage < 0 ? -1 : item.iImage);   // none: -1
        }
        return out;
    }
    // The tab chosen as a click on it chooses it: the control tells the dialog.
    void ChooseTab(int tab)
    {
        HWND tabs = ::GetDlgItem(dlg.m_hWnd, 1035);
        ::SendMessageA(tabs, TCM_SETCURSEL, static_cast<WPARAM>(tab), 0);
        // TCM_SETCURSEL moves the selection without sending TCN_SELCHANGE. Without this
        // notification the tab would change while the rows stayed those of the previous tab.
        NMHDR hdr = {tabs, 1035, static_cast<UINT>(TCN_SELCHANGE)};
        dlg.SendMessage(WM_NOTIFY, 1035, reinterpret_cast<LPARAM>(&hdr));
    }
    void ClickHeader(int col)
    {
        NMLISTVIEW click = {};
        click.hdr = {List(), 1030, static_cast<UINT>(LVN_COLUMNCLICK)};
        // A header click belongs to no row, so the item is -1 and the column travels in iSubItem,
        // as in the control's own notification.
        click.iItem = -1;
        click.iSubItem = col;
        dlg.SendMessage(WM_NOTIFY, 1030, reinterpret_cast<LPARAM>(&click));
    }
};

TEST_F(LogForm, CallHistoryDialogPicksOneNumberWithItsName)
{
    // The added record is the newest and has no number, so it becomes row 0 and pushes the others
    // down by one. It must be in the file before Load reads it.
    WriteBytes(dir.File("calllog.dat"), std::string(kCallLog) + "2,,,2009-11-07 10:00:00,00:00:00\r\n");
    ASSERT_EQ(DataFileResult::ok, theCallLogList.Load(dir.Path().c_str()).status);
    struct Case {
        const char *what;
        std::vector<int> ticked;
        // Whether OK ends the dialog. A refused choice keeps it open so the user can correct it;
        // choosing nothing is accepted and gives two empty results.
        bool closes;
        const char *number;
        const char *name;
        // The one message box expected, or null for none. The recorded list is compared as a
        // whole, so an extra box fails the case too.
        const char *box;
    };
    // Rows newest first: 0 the entry without a number, 1 5551006, 2 (Garage) 5551005, 3 (Ann) 5551004.
    const Case cases[] = {
        {"named by the phone book", {2}, true, "5551005", "Garage", nullptr},
        {"named in the log", {3}, true, "5551004", "Ann", nullptr},
        {"plain number", {1}, true, "5551006", "", nullptr},
        {"two ticked", {1, 2}, false, "", "", "Please select just one item"},
        {"no number", {0}, false, "", "", "The phone number should be digits"},
        {"nothing chosen", {}, true, "", "", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        g_app.boxes.clear();
        // A fresh dialog for each case, because an accepted choice destroys its window and ticks
        // would otherwise carry over.
        HistoryDialog d;
        if (c.ticked == std::vector<int>{2}) {
            RECT r;
            ::GetWindowRect(d.dlg.m_hWnd, &r);
            EXPECT_TRUE(SaveScreenArea(r, LUMO_SHOT_DIR, "call_history_dialog"));
        }
        EXPECT_EQ("ID Unavailable", d.Column(4)[0]);
        for (int row : c.ticked)
            d.Tick(row);
        d.Command(IDOK);
        EXPECT_EQ(c.closes, d.dlg.m_hWnd == nullptr);
        // The results are members of the dialog object, so they can still be read after its window
        // is gone.
        EXPECT_STREQ(c.number, d.dlg.m_strResult);
        EXPECT_STREQ(c.name, d.dlg.m_strResultName);
        EXPECT_EQ(c.box != nullptr ? std::vector<std::string>{c.box} : std::vector<std::string>{}, g_app.boxes);
    }
    theCallLogList.Unload();
}

TEST_F(LogForm, CallHistoryDialogKeepsItsSortOnEveryTab)
{
    ASSERT_EQ(DataFileResult::ok, theCallLogList.Load(dir.Path().c_str()).status);
    HistoryDialog d;
    d.ClickHeader(4); // by party, in the direction shown (descending)
    d.ClickHeader(4); // turned round: ascending
    ASSERT_EQ("(Ann) 5551004", d.Column(4).front());
    // Each tab's rows in that order, not in the log's (oldest first).
    const struct {
        int tab;
        std::vector<std::string> rows;
    } tabs[] = {{1, {"(Garage) 5551005", "5551001"}}, {2, {"(Ann) 5551004", "5551002"}}, {3, {"5551003"}},
                {0, {"(Ann) 5551004", "(Garage) 5551005", "5551001", "5551002", "5551003", "5551006"}}};
    for (const auto &t : tabs) {
        SCOPED_TRACE(t.tab);
        d.ChooseTab(t.tab);
        EXPECT_EQ(t.rows, d.Column(4));
    }
    theCallLogList.Unload();
}

// The ticked row outlives the record it was made from. OK must then return neither the old number
// 5551005 nor the new record 5559999, and it closes as if nothing had been chosen.
TEST_F(LogForm, CallHistoryDialogPicksNothingFromARowTheLogWasReadAgainUnder)
{
    ASSERT_EQ(DataFileResult::ok, theCallLogList.Load(dir.Path().c_str()).status);
    HistoryDialog d;
    d.Tick(1); // 5551005
    // The log is read again while the dialog is open: its rows' records are gone.
    WriteBytes(dir.File("calllog.dat"), "0,,5559999,2009-11-09 10:00:00,00:01:00\r\n");
    ASSERT_EQ(DataFileResult::ok, theCallLogList.Load(dir.Path().c_str()).status);
    d.Command(IDOK);
    EXPECT_EQ(nullptr, d.dlg.m_hWnd);
    EXPECT_STREQ("", d.dlg.m_strResult);
    EXPECT_STREQ("", d.dlg.m_strResultName);
    theCallLogList.Unload();
}

TEST_F(LogForm, CallHistoryDialogSearchesNumbersAndNamesAndDeletesTheTickedRecords)
{
    ASSERT_EQ(DataFileResult::ok, theCallLogList.Load(dir.Path().c_str()).status);
    HistoryDialog d;
    char caption[64] = {};
    ::GetWindowTextA(d.dlg.m_hWnd, caption, sizeof caption);
    EXPECT_STREQ("Call Log", caption);   // the caption the program's dialogs are closed by

    // Typing selects the first row whose party holds the text, from four characters on.
    auto selected = [&] {
        // The search starts before the first row, and the message returns -1 when no row is
        // selected, which is the value the short text "100" expects.
        return static_cast<int>(::SendMessageA(d.List(), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    };
    // "100" is one character too short to select anything. "1004" is found inside 5551004, "GARA"
    // shows that case does not matter, and "555-1003" that the hyphen is ignored when matching a
    // number.
    const struct {
        const char *typed;
        int row;   // rows newest first: 0 5551006, 1 (Garage) 5551005, 2 (Ann) 5551004 ...
    } typing[] = {{"100", -1}, {"1004", 2}, {"GARA", 1}, {"555-1003", 3}};
    for (const auto &t : typing) {
        SCOPED_TRACE(t.typed);
        LVITEMA none = {};
        // With the state left at zero and -1 for the row, this clears selection and focus on all
        // rows. Otherwise a row selected by the previous text could pass for a match of this one.
        none.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        ::SendMessageA(d.List(), LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&none));
        ::SetDlgItemTextA(d.dlg.m_hWnd, 1019, t.typed);
        d.Command(1019, EN_CHANGE);
        EXPECT_EQ(t.row, selected());
    }
    ::SetDlgItemTextA(d.dlg.m_hWnd, 1019, "garage");
    // The search command replaces the rows with the matches, unlike typing, which selects a row in
    // the list as it is.
    d.Command(1026);
    EXPECT_EQ((std::vector<std::string>{"(Garage) 5551005"}), d.Column(4));
    ::SetDlgItemTextA(d.dlg.m_hWnd, 1019, "555-100");
    d.Command(1026);
    EXPECT_EQ((std::vector<std::string>{"5551006", "(Garage) 5551005", "(Ann) 5551004", "5551003", "5551002",
                                        "5551001"}),
              d.Column(4));
    // Each result shows the search mark and its record's kind (an unknown kind none).
    EXPECT_EQ((std::vector<int>{4, 4, 4, 4, 4, 4}), d.Images(0));
    EXPECT_EQ((std::vector<int>{-1, 1, 2, 3, 2, 1}), d.Images(1));
    ::SetDlgItemTextA(d.dlg.m_hWnd, 1019, "1003");
    d.Command(1026);
    EXPECT_EQ((std::vector<std::string>{"5551003"}), d.Column(4));

    // The last search left one row. The full list and the descending date order are restored
    // first, so that rows 1 and 3 are known records again.
    d.dlg.FillList(0);
    d.dlg.SortByColumn(2, false);
    d.Tick(1); // 5551005
    d.Tick(3); // 5551003
    d.Command(1024);
    std::vector<std::string> left;
    for (POSITION pos = theCallLogList.GetHeadPosition(); pos != nullptr;)
        left.push_back(theCallLogList.GetNext(pos).m_strNumber.GetString());
    EXPECT_EQ((std::vector<std::string>{"5551001", "5551002", "5551004", "5551006"}), left);
    EXPECT_EQ(std::string::npos, ReadBytes(dir.File("calllog.dat")).find("5551005"));
    EXPECT_EQ(std::string::npos, ReadBytes(dir.File("calllog.dat")).find("5551003"));
    EXPECT_EQ(4u, d.Column(4).size());
    theCallLogList.Unload();
}

} // namespace

// ---- Save, Send message and the context menu of the call rows ----------------------------------

namespace {

// Changes this row alone and does not clear others. The tests call it while nothing is selected,
// mostly straight after RefreshList.
void SelectRow(HWND list, int row)
{
    LVITEMA sel = {};
    sel.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    sel.state = LVIS_SELECTED | LVIS_FOCUSED;
    ::SendMessageA(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&sel));
}

// Returns the index as the control gives it; a negative value means the cell has no image.
int RowImage(HWND list, int row, int col)
{
    LVITEMA item = {};
    item.mask = LVIF_IMAGE;
    item.iItem = row;
    item.iSubItem = col;
    ::SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
    return item.iImage;
}

std::vector<UINT> MenuCommands(HMENU loaded)
{
    std::vector<UINT> out;
    // A menu loaded from a resource is a bar whose first entry is the popup, so the commands are
    // read one level down.
    HMENU menu = ::GetSubMenu(loaded, 0);
    for (int i = 0; i < ::GetMenuItemCount(menu); ++i)
        out.push_back(::GetMenuItemID(menu, i));
    return out;
}

// Adds to the global list in memory alone. The form shows the record after RefreshList, and the
// file is not written here. A date later than the existing ones puts the record in row 0.
void AddCall(int type, const char *name, const char *number, const char *when)
{
    CCallLog r;
    r.m_nType = type;
    r.m_strName = name;
    r.m_strNumber = number;
    r.m_strDateTime = when;
    theCallLogList.AddTail(r);
}

// What the Log form handed to the phone book and to the compose form.
struct Handed {
    std::vector<std::string> saved, recipients;
    int shown = 0;
    bool sending = false;
    Handed()
    {
        CFormLog::SetSaveNumber([this](const CString &n, const CString &name) {
            // A number with a name is recorded as "5551005 Garage" and one without as the number
            // alone, so a test can see whether a name was passed.
            saved.push_back(name.IsEmpty() ? n.GetString() : std::string(n.GetString()) + " " + name.GetString());
        });
        CFormLog::ComposeTarget t;
        t.isSending = [this] { return sending; };
        t.addRecipient = [this](const CString &line) { recipients.push_back(line.GetString()); };
        t.show = [this] { ++shown; };
        CFormLog::SetComposeTarget(std::move(t));
    }
    ~Handed()
    {
        CFormLog::SetSaveNumber(nullptr);
        CFormLog::SetComposeTarget({});
    }
};

} // namespace

TEST_F(LogForm, RowsShowTheImagesOfTheirKindsAndKeepThemWhenSorted)
{
    LogFormWindow w(dir.Path());
    ASSERT_NE(nullptr, reinterpret_cast<HIMAGELIST>(::SendMessageA(w.List(), LVM_GETIMAGELIST, LVSIL_SMALL, 0)));
    // Compares each row's image with its own label, so it holds for any order. It runs again after
    // sorting to catch images that stayed in place while the texts moved.
    auto check = [&] {
        for (int row = 0; row < w.Rows(); ++row) {
            SCOPED_TRACE(row);
            EXPECT_EQ(5, RowImage(w.List(), row, 0));
            const std::string label = w.Text(row, 1);
            if (label == "   ?")
                EXPECT_LT(RowImage(w.List(), row, 1), 0); // an unknown kind: none
            else
                EXPECT_EQ(label[3] - '0', RowImage(w.List(), row, 1)) << label;
        }
    };
    check();
    w.ClickHeader(4); // descending, as shown: the bracketed names last
    EXPECT_EQ("5551006", w.Text(0, 4));
    EXPECT_EQ("(Ann) 5551004", w.Text(5, 4));
    check();
    w.form->SelectTab(3); // missed calls: the missed image on every row
    ASSERT_EQ(1, w.Rows());
    // This tab shows no label text, so the image alone tells the kind.
    EXPECT_EQ(3, RowImage(w.List(), 0, 1));
}

TEST_F(LogForm, SaveHandsTheOneChosenNumberToThePhoneBook)
{
    LogFormWindow w(dir.Path());
    Handed handed;
    AddCall(2, "", "", "2009-11-07 10:00:00"); // no number: "ID Unavailable", row 0
    w.form->RefreshList();
    ASSERT_EQ("ID Unavailable", w.Text(0, 4));
    struct Case {
        const char *what;
        std::vector<int> ticked;
        // The row to select besides the ticks, or -1 for none. A selection counts when no row is
        // ticked.
        int selected;
        UINT command;
        std::vector<std::string> saved;
        const char *box;
    };
    // Rows newest first: 0 no number, 1 5551006, 2 (Garage) 5551005, 3 (Ann) 5551004.
    const Case cases[] = {
        {"selected row named in the log", {}, 3, 1051, {"5551004"}, nullptr},
        {"from the context menu", {}, 2, IDC_LOG_SAVE_NUMBER, {"5551005"}, nullptr},
        {"one ticked row wins over the selection", {1}, 3, 1051, {"5551006"}, nullptr},
        {"two ticked", {1, 2}, 3, 1051, {}, "Please select just one item"},
        {"no number", {}, 0, 1051, {}, "The phone number should be digits"},
        {"nothing chosen", {}, -1, 1051, {}, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Rebuilds the rows, which drops the ticks and the selection of the previous case.
        w.form->RefreshList();
        g_app.boxes.clear();
        handed.saved.clear();
        for (int row : c.ticked)
            w.Tick(row);
        if (c.selected >= 0)
            SelectRow(w.List(), c.selected);
        w.Command(c.command);
        EXPECT_EQ(c.saved, handed.saved);
        EXPECT_EQ(c.box != nullptr ? std::vector<std::string>{c.box} : std::vector<std::string>{}, g_app.boxes);
    }
    // The data-usage tab's button exports instead; the menu's Save does nothing there.
    w.form->SelectTab(CFormLog::kUsageTab);
    handed.saved.clear();
    w.Command(IDC_LOG_SAVE_NUMBER);
    EXPECT_TRUE(handed.saved.empty());
}

TEST_F(LogForm, CallHistoryDialogSavesTheChosenNumberToThePhoneBook)
{
    WriteBytes(dir.File("calllog.dat"), kCallLog);
    ASSERT_EQ(DataFileResult::ok, theCallLogList.Load(dir.Path().c_str()).status);
    Handed handed;
    {
        HistoryDialog d;   // rows newest first: 0 5551006, 1 (Garage) 5551005, 2 (Ann) 5551004
        d.Tick(1);
        d.Command(IDC_LOG_SAVE_EXPORT);
        EXPECT_EQ(std::vector<std::string>{"5551005 Garage"}, handed.saved);
        EXPECT_NE(nullptr, d.dlg.m_hWnd);   // the dialog stays for a pick
        // Several ticked rows: the first from the top, without a word.
        g_app.boxes.clear();
        handed.saved.clear();
        d.Tick(2);
        d.Tick(0);
        // Rows 0, 1 and 2 are ticked by now, since the tick from the first save remains. Row 0
        // wins although it was ticked last, so position decides and not the order of ticking.
        d.Command(IDC_LOG_SAVE_EXPORT);
        EXPECT_EQ(std::vector<std::string>{"5551006"}, handed.saved);
        EXPECT_TRUE(g_app.boxes.empty());
    }
    theCallLogList.Unload();
}

TEST_F(LogForm, SendMessageAddsTheChosenNumbersToTheRecipientsBottomRowFirst)
{
    LogFormWindow w(dir.Path());
    Handed handed;
    AddCall(1, "Bob", "555-1234", "2009-11-07 10:00:00");
    w.form->RefreshList();
    // Rows: 0 (Bob) 555-1234, 1 5551006, 2 (Garage) 5551005, 3 (Ann) 5551004, 4 5551003.
    w.Tick(0);
    w.Tick(3);
    w.Tick(4);
    w.Command(IDC_LOG_SEND_SMS);
    // Rows are handled from the bottom up: 4, 3, then 0. The hyphen of 555-1234 is dropped, and a
    // known name follows the number in brackets. The compose form is shown once for the whole
    // command.
    EXPECT_EQ((std::vector<std::string>{"5551003", "5551004 (Ann)", "5551234 (Bob)"}), handed.recipients);
    EXPECT_EQ(1, handed.shown);

    // No ticks: the selected row.
    w.form->RefreshList();
    handed.recipients.clear();
    SelectRow(w.List(), 2);
    w.Command(IDC_LOG_SEND_SMS);
    EXPECT_EQ((std::vector<std::string>{"5551005 (Garage)"}), handed.recipients);

    // While a message is being sent nothing is added.
    handed.recipients.clear();
    // Row 2 is still selected, so the same command that just added a recipient must now add none.
    handed.sending = true;
    w.Command(IDC_LOG_SEND_SMS);
    EXPECT_TRUE(handed.recipients.empty());
    handed.sending = false;

    // A row without a number stops the command; the lines before it stay.
    AddCall(2, "", "", "2009-11-08 10:00:00");
    w.form->RefreshList();
    g_app.boxes.clear();
    handed.shown = 0;
    w.Tick(0);
    // The new record has moved Ann to row 4. Working upwards, the command adds her first and then
    // stops at row 0, which is why one recipient stays but the compose form is not shown.
    w.Tick(4);
    w.Command(IDC_LOG_SEND_SMS);
    EXPECT_EQ((std::vector<std::string>{"5551004 (Ann)"}), handed.recipients);
    EXPECT_EQ((std::vector<std::string>{"The phone number should be digits"}), g_app.boxes);
    EXPECT_EQ(0, handed.shown);
}

namespace {

// While the context menu is open: a screenshot of the form with it, then the keys that choose
// its second item.
RECT g_menuShotArea;
bool g_menuSeen = false;
bool g_menuShot = false;
// An open menu runs its own message loop inside the WM_CONTEXTMENU call, so the test cannot go on
// until it closes. That loop still dispatches timer messages, and this callback uses them to drive
// the menu from within.
void CALLBACK WhileMenuOpen(HWND, UINT, UINT_PTR id, DWORD)
{
    // "#32768" is the system's window class for menus. Until such a window is visible the callback
    // returns and leaves the timer running for another try.
    HWND menu = ::FindWindowA("#32768", nullptr);
    if (menu == nullptr || !::IsWindowVisible(menu) || g_menuSeen)
        return;
    // Set before the slower work below, so that a further timer call cannot take a second picture
    // or send the keys twice.
    g_menuSeen = true;
    ::KillTimer(nullptr, id);
    RECT m;
    ::GetWindowRect(menu, &m);
    RECT area;
    ::UnionRect(&area, &g_menuShotArea, &m);
    g_menuShot = SaveScreenArea(area, LUMO_SHOT_DIR, "log_form_context_menu");
    // The first Down highlights the first item and the second Down the second one; Return then
    // chooses it. The keys are posted, so the menu's loop handles them after this callback has
    // returned.
    for (int i = 0; i < 2; ++i) {
        ::PostMessageA(menu, WM_KEYDOWN, VK_DOWN, 0);
        ::PostMessageA(menu, WM_KEYUP, VK_DOWN, 0);
    }
    ::PostMessageA(menu, WM_KEYDOWN, VK_RETURN, 0);
    ::PostMessageA(menu, WM_KEYUP, VK_RETURN, 0);
}

} // namespace

TEST_F(LogForm, ContextMenuOffersSaveDeleteAndSendMessageOnASelectedCallRow)
{
    LogFormWindow w(dir.Path());
    Handed handed;
    EXPECT_EQ(nullptr, w.form->LoadContextMenu()); // no row selected
    SelectRow(w.List(), 1);
    // The menu belongs to the caller, so each one loaded here is destroyed after its commands have
    // been read.
    HMENU menu = w.form->LoadContextMenu();
    ASSERT_NE(nullptr, menu);
    EXPECT_EQ((std::vector<UINT>{IDC_LOG_SAVE_NUMBER, IDC_LOG_DELETE, IDC_LOG_SEND_SMS}), MenuCommands(menu));
    ::DestroyMenu(menu);
    // During sending the Send message item is left out of the menu altogether, not just greyed.
    handed.sending = true;
    menu = w.form->LoadContextMenu();
    EXPECT_EQ((std::vector<UINT>{IDC_LOG_SAVE_NUMBER, IDC_LOG_DELETE}), MenuCommands(menu));
    ::DestroyMenu(menu);
    handed.sending = false;

    // The menu as it opens: each item shows its picture.
    const POINT on = ListRowScreenPoint(w.List(), 1);
    // The first argument opens the menu, and the pairs name the picture expected for each command.
    // Nothing may be chosen in this pass, as the assertion on row 1 further down needs the record
    // to be there still.
    const MenuSeen seen = LookAtOpenMenu(
        [&] { w.form->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(w.List()), MAKELPARAM(on.x, on.y)); },
        AfxGetResourceHandle(),
        {{IDC_LOG_SAVE_NUMBER, IDB_MENU_SAVE_NUMBER}, {IDC_LOG_DELETE, IDB_MENU_DELETE},
         {IDC_LOG_SEND_SMS, IDB_MENU_SEND_SMS}},
        LUMO_SHOT_DIR, "log_form_menu");
    ASSERT_TRUE(seen.opened);
    EXPECT_EQ((std::vector<UINT>{IDC_LOG_SAVE_NUMBER, IDC_LOG_DELETE, IDC_LOG_SEND_SMS}), seen.pictured);

    // The real menu at the mouse: its second item deletes the selected row's record.
    ASSERT_EQ("(Garage) 5551005", w.Text(1, 4));
    ::GetWindowRect(w.frame.m_hWnd, &g_menuShotArea);
    RECT row = {};
    // LVM_GETITEMRECT reads the wanted part of the row from the left field before overwriting the
    // rectangle, so this must be set before the call.
    row.left = LVIR_BOUNDS;
    ::SendMessageA(w.List(), LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&row));
    POINT at = {row.left + 40, (row.top + row.bottom) / 2};
    ::ClientToScreen(w.List(), &at);
    g_menuSeen = g_menuShot = false;
    ::SetTimer(nullptr, 0, 100, WhileMenuOpen);
    // The position is in screen coordinates, hence the conversion above. The timer has to be
    // running before this call, which does not return while the menu is open.
    w.form->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(w.List()), MAKELPARAM(at.x, at.y));
    Pump();
    EXPECT_TRUE(g_menuSeen);
    EXPECT_TRUE(g_menuShot);
    EXPECT_EQ((std::vector<std::string>{"5551001", "5551002", "5551003", "5551004", "5551006"}), w.LogNumbers());

    // On the data-usage tab no menu opens.
    w.form->SelectTab(CFormLog::kUsageTab);
    EXPECT_EQ(nullptr, w.form->LoadContextMenu());
}

namespace {

// The header's picture index of each column (-1: none) and the size of its pictures.
std::vector<int> HeaderImages(HWND list, SIZE *size = nullptr)
{
    HWND header = ListView_GetHeader(list);
    std::vector<int> out;
    for (int i = 0; i < Header_GetItemCount(header); ++i) {
        HDITEMA h = {};
        h.mask = HDI_FORMAT | HDI_IMAGE;
        ::SendMessageA(header, HDM_GETITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&h));
        // The format flag decides whether the column has a picture, because the index alone does
        // not show that it is in use.
        out.push_back((h.fmt & HDF_IMAGE) != 0 ? h.iImage : -1);
    }
    if (size != nullptr) {
        int cx = 0, cy = 0;
        ImageList_GetIconSize(reinterpret_cast<HIMAGELIST>(::SendMessageA(header, HDM_GETIMAGELIST, 0, 0)), &cx, &cy);
        *size = {cx, cy};
    }
    return out;
}

// The widths of the columns after the user tried to drag each divider 30 pixels to the right.
std::vector<int> WidthsAfterDrags(HWND list)
{
    HWND header = ListView_GetHeader(list);
    const int count = Header_GetItemCount(header);
    for (int i = 0; i < count; ++i) {
        // Read afresh on each pass: a column widened earlier has already shifted the dividers
        // after it.
        RECT r = {};
        ::SendMessageA(header, HDM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
        // A column with no width has no divider to take hold of, so it is skipped but still
        // counted in the result.
        if (r.right <= r.left)
            continue;
        // One pixel inside the right edge lies within the zone where the header starts a resize
        // instead of a click. Moving 30 pixels from there widens a free column by exactly 30.
        const int x = r.right - 1, y = (r.top + r.bottom) / 2;
        ::SendMessageA(header, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        ::SendMessageA(header, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x + 30, y));
        ::SendMessageA(header, WM_LBUTTONUP, 0, MAKELPARAM(x + 30, y));
    }
    std::vector<int> out;
    for (int i = 0; i < count; ++i)
        out.push_back(ListView_GetColumnWidth(list, i));
    return out;
}

} // namespace

// Both lists of the call log: each column's picture in the header (the Log form's column 4 by
// its tab), and columns 0 and 1 that the user cannot widen while the others can.
TEST_F(LogForm, HeadersShowTheColumnsPicturesAndKeepColumnsZeroAndOne)
{
    ASSERT_EQ(DataFileResult::ok, theCallLogList.Load(dir.Path().c_str()).status);
    {
        LogFormWindow w(dir.Path());
        SIZE size = {};
        // Column 4 shows picture 6 on a call tab and picture 4 on the usage tab. The check after
        // the return to tab 0 proves that it changes back.
        EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 6, 5}), HeaderImages(w.List(), &size));
        EXPECT_EQ(13, size.cx);
        EXPECT_EQ(13, size.cy);
        w.form->SelectTab(CFormLog::kUsageTab);
        EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, 5}), HeaderImages(w.List()));
        EXPECT_TRUE(w.Shot("log_form_usage_header"));
        w.form->SelectTab(0);
        EXPECT_EQ(6, HeaderImages(w.List())[4]);
        // Measured after the return to the call tab, because both tabs use the same list control
        // and the drags below act on the columns it has now.
        const int before[2] = {ListView_GetColumnWidth(w.List(), 0), ListView_GetColumnWidth(w.List(), 1)};
        const int widthBefore2 = ListView_GetColumnWidth(w.List(), 2);
        const std::vector<int> after = WidthsAfterDrags(w.List());
        EXPECT_EQ(before[0], after[0]);
        EXPECT_EQ(before[1], after[1]);
        EXPECT_EQ(widthBefore2 + 30, after[2]);
    }
    // The form window's destructor has just unloaded the global list, so the dialog needs it read
    // again.
    ASSERT_EQ(DataFileResult::ok, theCallLogList.Load(dir.Path().c_str()).status);
    HistoryDialog d;
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4}), HeaderImages(d.List()));
    const int before[3] = {ListView_GetColumnWidth(d.List(), 0), ListView_GetColumnWidth(d.List(), 1),
                           ListView_GetColumnWidth(d.List(), 2)};
    const std::vector<int> after = WidthsAfterDrags(d.List());
    EXPECT_EQ(before[0], after[0]);
    EXPECT_EQ(before[1], after[1]);
    EXPECT_EQ(before[2] + 30, after[2]);
    theCallLogList.Unload();
}
