// Toolkit stand-in: skin files (good, damaged, foreign, missing), the hyperlink control and the
// custom command-bar control that hosts a window.
#include "toolkit/commandbars.h"
#include "toolkit/hyperlink.h"
#include "toolkit/listctrl.h"
#include "toolkit/skin.h"

#include <gtest/gtest.h>

#include "screen_shot.h"

#include <cstdio>
#include <string>

namespace {

// Tests the toolkit against real windows and real files: loading skins, the hyperlink, a control
// that hosts a window, sorting and header handling of lists, and the basic list, tab and tree
// wrappers. Input is simulated by sending window messages directly, so a result can be checked on
// the next line without a message loop; only the dialog test runs one. ListFixture builds the same
// five-row list for each of its tests, with item data that names a row's original place. The
// application object is set up once, before the tests run.
CWinApp g_app("toolkittest");

// The process id goes on the end, after the extension, so that test runs side by side do not share
// a file. The system's temp path already ends in a backslash.
std::string TempPath(const char *name)
{
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    return std::string(dir) + name + std::to_string(GetCurrentProcessId());
}

void WriteFile(const std::string &path, const std::string &bytes)
{
    // Binary mode keeps the bytes as given; text mode would turn each "\n" into "\r\n".
    FILE *f = fopen(path.c_str(), "wb");
    // A failed assertion leaves just this helper, so the calling test goes on.
    ASSERT_NE(f, nullptr);
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

TEST(Skin, GoodFileSetsColours)
{
    CXTPSkinManager skin;
    // Read before loading, as the later check needs the default colour without knowing its value.
    COLORREF text = skin.GetColor(xtpSkinText);
    std::string path = TempPath("good.sst");
    // One file covers the tolerated forms: CR LF line ends, a comment, a blank line, spaces around
    // the equals sign and a key in lower case. "Glow" is an unknown key, and it must not make the
    // load fail.
    WriteFile(path, "LUMO SKIN 1\r\n; a comment\r\n\r\nFace = 1,2,3\r\nhighlight=250,0,255\r\nGlow=9,9,9\r\n");
    EXPECT_TRUE(skin.LoadSkin(path.c_str()));
    EXPECT_TRUE(skin.IsSkinLoaded());
    EXPECT_EQ(skin.GetColor(xtpSkinFace), RGB(1, 2, 3));
    EXPECT_EQ(skin.GetColor(xtpSkinHighlight), RGB(250, 0, 255));
    EXPECT_EQ(skin.GetColor(xtpSkinText), text);   // not in the file: unchanged
    EXPECT_STREQ(skin.GetSkinPath(), path.c_str());
    remove(path.c_str());
}

TEST(Skin, UnreadableOrForeignFilesLeaveTheDefaultLook)
{
    // Each case spoils one thing. The zip case gives its length of 8 because the string would
    // otherwise end at the first zero byte. In the bad channel case 300 is above the limit of 255
    // for a colour channel.
    struct Case {
        const char *name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"no header", "Face=1,2,3\n"},
        {"foreign (zip)", std::string("PK\x03\x04\x14\0\0\0", 8) + "skin.ini"},
        {"bad channel", "LUMO SKIN 1\nFace=1,2,300\n"},
        {"missing channel", "LUMO SKIN 1\nFace=1,2\n"},
        {"letters", "LUMO SKIN 1\nFace=a,b,c\n"},
        {"no equals", "LUMO SKIN 1\nFace 1,2,3\n"},
        {"too large", "LUMO SKIN 1\n" + std::string(70000, ';')},
    };
    for (const Case &c : cases) {
        // A fresh manager for each case, so that a colour changed by one case cannot hide in the
        // next.
        CXTPSkinManager skin;
        COLORREF face = skin.GetColor(xtpSkinFace);
        std::string path = TempPath("bad.sst");
        WriteFile(path, c.bytes);
        EXPECT_FALSE(skin.LoadSkin(path.c_str())) << c.name;
        EXPECT_FALSE(skin.IsSkinLoaded()) << c.name;
        EXPECT_EQ(skin.GetColor(xtpSkinFace), face) << c.name;
        remove(path.c_str());
    }
    CXTPSkinManager skin;
    EXPECT_FALSE(skin.LoadSkin("C:\\no\\such\\folder\\vista.sst"));
    EXPECT_FALSE(skin.LoadSkin(TempPath("").c_str()));   // a folder
}

TEST(Skin, ManagerIsCreatedOnceAndKeepsOptions)
{
    CXTPSkinManager *a = XTPSkinManager();
    // The manager is shared by the process, so the value 6 stays set for tests that run later.
    a->SetApplyOptions(6);
    EXPECT_EQ(XTPSkinManager(), a);
    EXPECT_EQ(XTPSkinManager()->GetApplyOptions(), 6u);
}

std::string g_opened;
// Takes the place of the function that opens an address: it records the address and reports
// success, so no browser starts.
BOOL RecordOpen(HWND, LPCTSTR url)
{
    g_opened = url;
    return TRUE;
}

// Does its checks while the dialog starts and then closes it, so DoModal returns without a user.
// The link is bound to control 1098 of dialog template 100.
class CLinkDialog : public CDialog {
public:
    CLinkDialog() : CDialog(100) {}
    CXTHyperLink m_link;
    std::string hit;

protected:
    void DoDataExchange(CDataExchange *pDX) override { DDX_Control(pDX, 1098, m_link); }
    BOOL OnInitDialog() override
    {
        // Must come first: it runs the data exchange that attaches m_link to its window, which the
        // lines below need.
        CDialog::OnInitDialog();
        m_link.SetURL("http://support.example/");
        m_link.SetUnderline(TRUE);
        // A click reaches the link itself, not its parent.
        RECT rc;
        ::GetWindowRect(m_link.m_hWnd, &rc);
        // The hit test takes screen coordinates, hence the window rectangle; a plain static
        // control would answer HTTRANSPARENT and let the click through to its parent.
        LRESULT where = ::SendMessageA(m_link.m_hWnd, WM_NCHITTEST, 0, MAKELPARAM(rc.left + 2, rc.top + 2));
        hit = where == HTCLIENT ? "client" : "other";
        ::SendMessageA(m_link.m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
        // Posted so that it is handled by the dialog's message loop, which starts after this
        // method returns.
        PostMessage(WM_COMMAND, IDCANCEL);
        return TRUE;
    }
};

TEST(HyperLink, ClickOpensTheAddress)
{
    // Set before the dialog opens, because the click happens during its start.
    CXTHyperLink::s_pfnOpen = &RecordOpen;
    CLinkDialog dlg;
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.hit, "client");
    EXPECT_EQ(g_opened, "http://support.example/");
    EXPECT_TRUE(dlg.m_link.GetUnderline());

    // No address: nothing is opened.
    g_opened.clear();
    // This link has no window and no address; GotoURL must report failure without calling the
    // recorder.
    CXTHyperLink empty;
    EXPECT_FALSE(empty.GotoURL());
    EXPECT_TRUE(g_opened.empty());
}

// A custom control that counts how often it was executed.
class CountingCustom : public CXTPControlCustom {
public:
    int executed = 0;
    void OnExecute() override { ++executed; }
};

// Press and release at one point, in client coordinates. SendMessage returns after the window has
// handled the message, so the counter is up to date when this returns.
void Click(HWND hWnd, int x, int y)
{
    ::SendMessageA(hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    ::SendMessageA(hWnd, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

TEST(CustomControl, RecordsTheHostedWindowAndIsExecutedByAClickOnIt)
{
    CStatic host;
    // From 10 to 90 and from 10 to 40 gives the size of 80 by 30 checked below.
    RECT rc = {10, 10, 90, 40};
    // The id is set afterwards, because for a popup window the same creation argument would mean a
    // menu handle.
    ASSERT_TRUE(host.Create("host", WS_POPUP | SS_NOTIFY, rc, nullptr, 0));
    ::SetWindowLongPtrA(host.m_hWnd, GWLP_ID, 1008);

    // On the heap because the test deletes it halfway, while the host window is still alive.
    CountingCustom *control = new CountingCustom;
    control->SetControl(&host);
    EXPECT_EQ(host.m_hWnd, control->GetControlHandle());
    EXPECT_EQ(80, control->GetControlSize().cx);
    EXPECT_EQ(30, control->GetControlSize().cy);
    EXPECT_EQ(1008, control->GetControlID());
    EXPECT_TRUE(control->IsHooked());

    // A click inside executes it; a release alone, a release outside or a click on a disabled
    // control does not.
    Click(host.m_hWnd, 5, 5);
    EXPECT_EQ(1, control->executed);
    ::SendMessageA(host.m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(1, control->executed);
    ::SendMessageA(host.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    ::SendMessageA(host.m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(200, 5));
    // The press was inside, but x = 200 lies beyond the width of 80, so the release does not count
    // as a click.
    EXPECT_EQ(1, control->executed);
    control->SetEnabled(FALSE);
    Click(host.m_hWnd, 5, 5);
    EXPECT_EQ(1, control->executed);
    control->SetEnabled(TRUE);

    // The hosted window still gets its messages.
    ::SendMessageA(host.m_hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("changed"));
    CString text;
    host.GetWindowText(text);
    EXPECT_STREQ("changed", text);

    // The control goes first: its hook goes with it and the window lives on.
    delete control;
    // Would reach a deleted object if the hook were still in place.
    Click(host.m_hWnd, 5, 5);
    EXPECT_TRUE(::IsWindow(host.m_hWnd));

    // The window goes first: the control is left without a hook and can be deleted.
    CountingCustom *second = new CountingCustom;
    second->SetControl(&host);
    ASSERT_TRUE(second->IsHooked());
    // Destroying the window must make the control drop its hook by itself, without a call from the
    // test.
    host.DestroyWindow();
    EXPECT_FALSE(second->IsHooked());
    delete second;
}

TEST(CustomControl, AHandleThatIsNoWindowGivesAnEmptySize)
{
    CWnd gone;
    CStatic host;
    RECT rc = {0, 0, 50, 20};
    ASSERT_TRUE(host.Create("x", WS_POPUP, rc, nullptr, 0));
    HWND h = host.m_hWnd;
    host.DestroyWindow();
    // The object now holds a handle that is not null but names no window, which a plain null check
    // would let through.
    gone.m_hWnd = h;   // a handle of a window that is gone
    CountingCustom control;
    control.SetControl(&gone);
    EXPECT_EQ(0, control.GetControlSize().cx);
    EXPECT_EQ(0, control.GetControlSize().cy);
    EXPECT_FALSE(control.IsHooked());
    // Cleared so that the destructor of gone has no stale handle to act on.
    gone.m_hWnd = nullptr;
    control.SetControl(nullptr);
    EXPECT_EQ(nullptr, control.GetControlHandle());
}


// A list in report view on a window of its own, with three columns: a name, a count, a time.
class ListFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        RECT rc = {40, 40, 400, 220};
        ASSERT_TRUE(m_host.CreateEx(0, "STATIC", "Sorted list", WS_POPUP | WS_CAPTION | WS_VISIBLE, rc.left, rc.top,
                                    rc.right - rc.left, rc.bottom - rc.top, nullptr, nullptr));
        RECT inner = {0, 0, 350, 150};
        ASSERT_TRUE(m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, inner, &m_host, 1030));
        m_list.SetListStyle(TRUE);
        m_list.InsertColumn(0, "Name", LVCFMT_LEFT, 120);
        m_list.InsertColumn(1, "Count", LVCFMT_LEFT, 80);
        m_list.InsertColumn(2, "Time", LVCFMT_LEFT, 140);
        // Attaches the header object to the header window that the list made itself, so it can be
        // done only once the list exists.
        ASSERT_TRUE(m_header.SubclassWindow(m_list.GetHeaderCtrl()->m_hWnd));
        const struct { const char *name, *count, *time; } rows[] = {
            {"delta", "10", "2009-11-05 18:04:31"},
            {"Alpha", "9", "2009-11-05 08:04:31"},
            {"charlie", "-3", "2010-01-01 00:00:00"},
            {"bravo", "100", "2009-02-28 23:59:59"},
            {"alpha", "9", "2008-12-31 12:00:00"},
        };
        // Item data 1000 to 1004 gives the insertion place, so a row can be recognised after
        // sorting, even the two that differ just in case.
        for (int i = 0; i < 5; ++i) {
            const int row = m_list.InsertItem(i, rows[i].name);
            m_list.SetItemText(row, 1, rows[i].count);
            m_list.SetItemText(row, 2, rows[i].time);
            m_list.SetItemData(row, static_cast<DWORD_PTR>(1000 + i));
        }
        // Checks "charlie", the row with data 1002, so that the tests can see the mark move with
        // its row.
        m_list.SetCheck(2, TRUE);
    }
    // Destroying the host takes the list and header windows with it, while their C++ objects still
    // exist.
    void TearDown() override { m_host.DestroyWindow(); }

    // Each row as "name/data/checked".
    std::string Rows() const
    {
        std::string out;
        for (int i = 0; i < m_list.GetItemCount(); ++i) {
            // A checked row reads "charlie/1002/x". A space follows each row, the last one too, so
            // expected strings end in one.
            out += std::string(m_list.GetItemText(i, 0).GetString()) + "/" +
                   std::to_string(m_list.GetItemData(i)) + (m_list.GetCheck(i) ? "/x" : "") + " ";
        }
        return out;
    }

    CWnd m_host;
    CXTListCtrl m_list;
    CXTHeaderCtrl m_header;
};

TEST_F(ListFixture, SortKeepsEachRowsDataAndCheckAndEqualTextsKeepTheirOrder)
{
    // The counts show the difference between types: as numbers they run -3, 9, 9, 10, 100, as text
    // -3, 10, 100, 9, 9. "Alpha" and "alpha" compare equal, and 1001 stays before 1004 even in
    // descending order, so descending is not simply the reversed result.
    const struct {
        int column;
        bool ascending;
        XTSortType type;
        const char *expected;
    } cases[] = {
        {0, true, xtSortString, "Alpha/1001 alpha/1004 bravo/1003 charlie/1002/x delta/1000 "},
        {0, false, xtSortString, "delta/1000 charlie/1002/x bravo/1003 Alpha/1001 alpha/1004 "},
        {1, true, xtSortInt, "charlie/1002/x Alpha/1001 alpha/1004 delta/1000 bravo/1003 "},
        {1, true, xtSortString, "charlie/1002/x delta/1000 bravo/1003 Alpha/1001 alpha/1004 "},
        {2, false, xtSortDateTime, "charlie/1002/x delta/1000 Alpha/1001 bravo/1003 alpha/1004 "},
    };
    for (const auto &c : cases) {
        // Start from the same order each time: sort by the data first.
        CXTSortClass(&m_list, 0).Sort(true, xtSortString);
        CXTSortClass sort(&m_list, c.column);
        sort.Sort(c.ascending, c.type);
        EXPECT_EQ(c.expected, Rows()) << "column " << c.column;
    }
}

TEST(XTSortClass, ComparesByType)
{
    EXPECT_LT(CXTSortClass::Compare("9", "10", xtSortInt), 0);
    // As text "9" comes after "10", because the first characters decide.
    EXPECT_GT(CXTSortClass::Compare("9", "10", xtSortString), 0);
    EXPECT_EQ(0, CXTSortClass::Compare("ABC", "abc", xtSortString));
    // The exponent counts: 1.25e1 is 12.5, which is more than 1.5.
    EXPECT_LT(CXTSortClass::Compare("1.5", "1.25e1", xtSortDecimal), 0);
    // Times may have two-digit years and no seconds, as here, or the long form of the next line.
    EXPECT_LT(CXTSortClass::Compare("09/11/05 18:04", "09/11/05 18:10", xtSortDateTime), 0);
    EXPECT_LT(CXTSortClass::Compare("2009-12-31 23:59:59", "2010-01-01 00:00:00", xtSortDateTime), 0);
    EXPECT_EQ(0, CXTSortClass::Compare("x", "", xtSortInt));  // no number counts as 0
}

TEST_F(ListFixture, HeaderShowsOneSortArrowAndColumnBitmaps)
{
    m_header.SetSortImage(1, TRUE);
    // Setting the arrow on column 2 must take it off column 1; the loop below checks the format
    // flags of each column for that.
    m_header.SetSortImage(2, FALSE);
    BOOL ascending = TRUE;
    EXPECT_EQ(2, m_header.GetSortColumn(&ascending));
    EXPECT_FALSE(ascending);
    for (int i = 0; i < 3; ++i) {
        HDITEMA item = {};
        item.mask = HDI_FORMAT;
        ASSERT_TRUE(m_header.GetItem(i, &item));
        EXPECT_EQ(i == 2 ? HDF_SORTDOWN : 0, item.fmt & (HDF_SORTUP | HDF_SORTDOWN)) << "column " << i;
    }

    // Bitmap 200 has to be in the test's resources; the colour is passed along with it.
    EXPECT_TRUE(m_header.SetBitmap(0, 200, RGB(255, 255, 255)));
    EXPECT_FALSE(m_header.SetBitmap(1, 4711, RGB(255, 255, 255)));  // no such bitmap
    HDITEMA item = {};
    item.mask = HDI_FORMAT | HDI_IMAGE;
    ASSERT_TRUE(m_header.GetItem(0, &item));
    EXPECT_NE(0, item.fmt & HDF_IMAGE);
    // The first bitmap added becomes image 0 of the header.
    EXPECT_EQ(0, item.iImage);
    // Sorts by the column that carries the arrow, descending, so that the saved picture shows both
    // in agreement.
    CXTSortClass(&m_list, 2).Sort(false, xtSortDateTime);
    EXPECT_TRUE(SaveWindowShot(m_host.m_hWnd, LUMO_SHOT_DIR, "toolkit_sorted_list"));
}

TEST_F(ListFixture, AFrozenColumnKeepsItsWidth)
{
    m_header.FreezeColumn(0);
    // Both rectangles are read once and reused. That works because column 0 keeps its width during
    // the first drag, and widening column 1 does not move the right edge of column 0.
    RECT r0, r1;
    ::SendMessageA(m_header.m_hWnd, HDM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r0));
    ::SendMessageA(m_header.m_hWnd, HDM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r1));
    // Drags 30 pixels to the right, starting at a point on a column's divider.
    auto drag = [&](int x, int y) {
        ::SendMessageA(m_header.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        ::SendMessageA(m_header.m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x + 30, y));
        ::SendMessageA(m_header.m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(x + 30, y));
    };
    const int y = (r0.top + r0.bottom) / 2;
    // One pixel inside the right edge is on the divider, where a drag changes the column's width.
    drag(r0.right - 1, y);
    EXPECT_EQ(120, m_list.GetColumnWidth(0));
    drag(r1.right - 1, y);  // column 1 is not frozen: the same drag widens it
    // 80 + 30 = 110, which also proves that the simulated drag works and that freezing is what
    // stopped the first one.
    EXPECT_EQ(110, m_list.GetColumnWidth(1));
    m_header.ThawColumn(0);
    drag(r0.right - 1, y);
    // Once thawed, the same drag gives 120 + 30 = 150.
    EXPECT_EQ(150, m_list.GetColumnWidth(0));
}

TEST(ListCtrl, SelectionWalkTabsAndTree)
{
    CWnd host;
    ASSERT_TRUE(host.CreateEx(0, "STATIC", "", WS_POPUP, 0, 0, 300, 300, nullptr, nullptr));
    CListCtrl list;
    RECT rc = {0, 0, 200, 100};
    ASSERT_TRUE(list.Create(WS_CHILD | LVS_REPORT, rc, &host, 1));
    list.InsertColumn(0, "A", LVCFMT_LEFT, 50);
    for (int i = 0; i < 4; ++i)
        list.InsertItem(i, "row");
    list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    list.SetItemState(3, LVIS_SELECTED, LVIS_SELECTED);
    std::string walked;
    // The call inside the loop moves pos on and sets it to null after the last selected row. Rows
    // 1 and 3 give "13".
    for (POSITION pos = list.GetFirstSelectedItemPosition(); pos != nullptr;)
        walked += std::to_string(list.GetNextSelectedItem(pos));
    EXPECT_EQ("13", walked);
    // A text this long would be cut by a small fixed buffer when read back.
    const std::string longText(1000, 'x');
    list.SetItemText(0, 0, longText.c_str());
    EXPECT_EQ(longText, list.GetItemText(0, 0).GetString());

    CTabCtrl tabs;
    ASSERT_TRUE(tabs.Create(WS_CHILD, rc, &host, 2));
    tabs.InsertItem(0, "PC");
    tabs.InsertItem(1, "Card");
    tabs.SetCurSel(1);
    EXPECT_EQ(1, tabs.GetCurSel());
    EXPECT_STREQ("Card", tabs.GetItemText(1));

    CTreeCtrl tree;
    ASSERT_TRUE(tree.Create(WS_CHILD | TVS_HASLINES, rc, &host, 3));
    HTREEITEM root = tree.InsertItem("All");
    // The two numbers are the image indexes for the normal and the selected state; the last
    // argument makes the item a child of root.
    HTREEITEM child = tree.InsertItem("Family", 1, 1, root);
    tree.SetItemData(child, 7);
    EXPECT_EQ(root, tree.GetRootItem());
    EXPECT_EQ(child, tree.GetChildItem(root));
    EXPECT_EQ(7u, tree.GetItemData(child));
    EXPECT_STREQ("Family", tree.GetItemText(child));
    EXPECT_EQ(2u, tree.GetCount());
    // Takes the child windows with it while the wrapper objects are still in scope.
    host.DestroyWindow();
}

}  // namespace
