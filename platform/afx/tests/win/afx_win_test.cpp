// The framework's Windows layer: message maps on real windows, dialogs with data exchange,
// message boxes and the registry profile.
#include "afxwin.h"
#include "ui_watch.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// Runs the Windows layer against real windows, message boxes and the current user's registry. The
// tests share one application object, set up before main, so a test that renames it puts the name
// back. Window tests send messages directly and then read a log or a counter. Dialog tests work
// from a callback during initialisation and post OK, because DoModal blocks; box tests set up a
// BoxWatcher first for the same reason. The control ids must match the dialog template in the
// resources.
const UINT IDD_TEST = 100, IDC_NAME = 1001, IDC_NUMBER = 1002, IDC_FLAG = 1003;

// One application object for the whole test program, as in a real program.
CWinApp g_app("afxtest");

// The constructor does the work, so it runs before main. The object must stay below g_app, because
// objects in one source file are constructed in order of definition.
struct AppSetUp {
    AppSetUp() { AfxWinInit(GetModuleHandleA(nullptr), nullptr, GetCommandLineA(), SW_SHOW); }
} g_appSetUp;

// Windows assigns the number at run time, so it cannot be a constant like WM_APP + 1.
UINT g_registered = RegisterWindowMessageA("AFX TEST REGISTERED");

// Logs what its handlers receive, so a test can tell which map answered and in what order.
class CBaseWnd : public CWnd {
public:
    std::vector<std::string> log;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpcs)
    {
        log.push_back("create");
        return CWnd::OnCreate(lpcs);
    }
    afx_msg LRESULT OnPrivate(WPARAM w, LPARAM) { log.push_back("base private " + std::to_string(w)); return 1; }
    afx_msg void OnBaseOnly() { log.push_back("base only"); }
    DECLARE_MESSAGE_MAP()
};

// Lookup starts in the map of the object's own class and goes on to the base named second. For a
// CDerivedWnd these entries count only where its own map has no match.
BEGIN_MESSAGE_MAP(CBaseWnd, CWnd)
    ON_WM_CREATE()
    ON_MESSAGE(WM_APP + 1, OnPrivate)
    ON_COMMAND(200, OnBaseOnly)
END_MESSAGE_MAP()

class CDerivedWnd : public CBaseWnd {
public:
    bool destroyed = false;
    // Optional: the test points it at a variable of its own, and null means that nothing is
    // reported.
    bool *pPostNcDestroy = nullptr;

protected:
    afx_msg LRESULT OnPrivate2(WPARAM w, LPARAM l) { log.push_back("derived private"); return w + l; }
    afx_msg LRESULT OnRegistered(WPARAM w, LPARAM) { log.push_back("registered"); return 40 + w; }
    afx_msg void OnHello() { log.push_back("hello"); }
    // Receives the id because one handler serves the whole range from 300 to 305.
    afx_msg void OnRange(UINT id) { log.push_back("range " + std::to_string(id)); }
    afx_msg void OnDestroy() { destroyed = true; CWnd::OnDestroy(); }
    void PostNcDestroy() override { if (pPostNcDestroy) *pPostNcDestroy = true; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CDerivedWnd, CBaseWnd)
    ON_MESSAGE(WM_APP + 1, OnPrivate2)   // hides the base entry
    ON_REGISTERED_MESSAGE(g_registered, OnRegistered)
    ON_COMMAND(100, OnHello)
    ON_COMMAND_RANGE(300, 305, OnRange)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

TEST(MessageMap, DispatchesMessagesCommandsAndRanges)
{
    CDerivedWnd wnd;
    bool ncDestroyed = false;
    wnd.pPostNcDestroy = &ncDestroyed;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, "map test", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr));
    // The handle leads back to this very object, which is how a message for the window finds the
    // right map.
    EXPECT_EQ(CWnd::FromHandlePermanent(wnd.m_hWnd), &wnd);

    // 5 + 6 = 11 can only come from the derived handler; the base one would return 1.
    EXPECT_EQ(wnd.SendMessage(WM_APP + 1, 5, 6), 11);
    EXPECT_EQ(wnd.SendMessage(g_registered, 2), 42);
    // The low word is the command id and the high word the source: 0 for a menu, 1 for an
    // accelerator. Both count as commands. Id 200 is not in the derived map and falls through to
    // the base.
    wnd.SendMessage(WM_COMMAND, 100);
    wnd.SendMessage(WM_COMMAND, MAKEWPARAM(200, 1));   // accelerator
    wnd.SendMessage(WM_COMMAND, 303);
    wnd.SendMessage(WM_COMMAND, 306);                  // nobody: ignored
    // A control's notification with code 5 is not the command of the same id.
    wnd.SendMessage(WM_COMMAND, MAKEWPARAM(100, 5), reinterpret_cast<LPARAM>(wnd.m_hWnd));
    // Default processing still works underneath.
    wnd.SetWindowText("renamed");
    CString text;
    wnd.GetWindowText(text);
    EXPECT_STREQ(text, "renamed");

    // Neither 306 nor the notification with code 5 may leave an entry here.
    std::vector<std::string> want = {"create", "derived private", "registered", "hello", "base only", "range 303"};
    EXPECT_EQ(wnd.log, want);

    // The closing messages are handled before DestroyWindow returns, so the flags and the cleared
    // handle can be checked at once.
    EXPECT_TRUE(wnd.DestroyWindow());
    EXPECT_TRUE(wnd.destroyed);
    EXPECT_TRUE(ncDestroyed);
    EXPECT_EQ(wnd.m_hWnd, nullptr);
}

class CRefuseWnd : public CWnd {
protected:
    // Returning -1 from WM_CREATE makes Windows destroy the window and fail the creation.
    afx_msg int OnCreate(LPCREATESTRUCT) { return -1; }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CRefuseWnd, CWnd)
    ON_WM_CREATE()
END_MESSAGE_MAP()

TEST(MessageMap, RefusedCreationFails)
{
    CRefuseWnd wnd;
    EXPECT_FALSE(wnd.CreateEx(0, nullptr, "no", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    // The object was already tied to the window when WM_CREATE reached its map, so the failure has
    // to clear the handle again.
    EXPECT_EQ(wnd.m_hWnd, nullptr);
}

// A system control routed through an object: its map sees the messages, the control still works.
class CCountingEdit : public CWnd {
public:
    int chars = 0;

protected:
    afx_msg LRESULT OnChar(WPARAM w, LPARAM l)
    {
        // Counted before the decision, so swallowed characters count as well.
        ++chars;
        if (w == 'x')
            return 0;   // swallowed
        // For a subclassed window this passes the message on to the control's original procedure,
        // which inserts the character.
        return DefWindowProc(WM_CHAR, w, l);
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CCountingEdit, CWnd)
    ON_MESSAGE(WM_CHAR, OnChar)
END_MESSAGE_MAP()

TEST(MessageMap, SubclassedControlFiltersItsInput)
{
    // Created with the plain API, so no object is involved until SubclassWindow puts one in front
    // of the control's procedure.
    HWND hEdit = CreateWindowExA(0, "EDIT", "", WS_POPUP, 0, 0, 100, 20, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hEdit, nullptr);
    CCountingEdit edit;
    ASSERT_TRUE(edit.SubclassWindow(hEdit));
    // All four characters pass through OnChar, but both x are swallowed, which leaves "ab".
    for (char c : std::string("axbx"))
        SendMessageA(hEdit, WM_CHAR, static_cast<WPARAM>(c), 1);
    EXPECT_EQ(edit.chars, 4);
    CString text;
    edit.GetWindowText(text);
    EXPECT_STREQ(text, "ab");
    // Detaching returns the handle and leaves the window alive, so the test destroys it itself.
    EXPECT_EQ(edit.UnsubclassWindow(), hEdit);
    DestroyWindow(hEdit);
}

// A dialog whose members carry the values in and out: they fill the controls at the start and are
// read back on OK. onInit lets a test act while the dialog is open.
class CTestDialog : public CDialog {
public:
    CTestDialog() : CDialog(IDD_TEST) {}
    CString m_name = "initial";
    int m_number = 12;
    int m_flag = 1;
    CWnd m_nameCtl;
    std::function<void(CTestDialog &)> onInit;

    BOOL OnInitDialog() override
    {
        // Has to come before onInit, since it runs the exchange that fills the controls and
        // attaches m_nameCtl, both of which the callback uses.
        CDialog::OnInitDialog();
        if (onInit)
            onInit(*this);
        return TRUE;
    }

protected:
    void DoDataExchange(CDataExchange *pDX) override
    {
        // The same calls serve both directions, and pDX tells which one is under way. The length
        // check must directly follow the exchange of its field, because a refusal returns the
        // focus to the control handled last.
        DDX_Control(pDX, IDC_NAME, m_nameCtl);
        DDX_Text(pDX, IDC_NAME, m_name);
        DDV_MaxChars(pDX, m_name, 10);
        DDX_Text(pDX, IDC_NUMBER, m_number);
        DDX_Check(pDX, IDC_FLAG, m_flag);
    }
};

TEST(Dialog, ModalDialogExchangesData)
{
    CTestDialog dlg;
    std::string shownName, shownNumber;
    // Matches no check state, so the test fails if the callback never runs.
    LRESULT shownFlag = -1;
    // Runs inside DoModal, when the controls exist: it first records what the exchange put there,
    // then edits them as a user would.
    dlg.onInit = [&](CTestDialog &d) {
        CString s;
        d.GetDlgItemText(IDC_NAME, s);
        shownName = s.GetString();
        d.GetDlgItemText(IDC_NUMBER, s);
        shownNumber = s.GetString();
        shownFlag = ::SendMessageA(::GetDlgItem(d.m_hWnd, IDC_FLAG), BM_GETCHECK, 0, 0);
        EXPECT_NE(d.m_nameCtl.m_hWnd, nullptr);
        d.SetDlgItemText(IDC_NAME, "changed");
        // Blanks around the number are accepted, so this must come back as -7.
        d.SetDlgItemText(IDC_NUMBER, " -7 ");
        ::SendMessageA(::GetDlgItem(d.m_hWnd, IDC_FLAG), BM_SETCHECK, BST_UNCHECKED, 0);
        // Posted and not sent, so OK is handled by the message loop after initialisation is over.
        d.PostMessage(WM_COMMAND, IDOK);
    };
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(shownName, "initial");
    EXPECT_EQ(shownNumber, "12");
    EXPECT_EQ(shownFlag, BST_CHECKED);
    EXPECT_STREQ(dlg.m_name, "changed");
    EXPECT_EQ(dlg.m_number, -7);
    EXPECT_EQ(dlg.m_flag, 0);
    EXPECT_EQ(dlg.m_hWnd, nullptr);
    // The control attached by the exchange must let go of its handle too, not only the dialog.
    EXPECT_EQ(dlg.m_nameCtl.m_hWnd, nullptr);
}

TEST(Dialog, RefusedValueKeepsTheDialogOpen)
{
    CTestDialog dlg;
    int okAttempts = 0;
    // The refusal shows a box; when it is closed the number is fixed and OK pressed again.
    BoxWatcher watcher(IDOK, 0, 10000, [&](HWND) {
        // Finds the dialog by its caption. OK is posted, so the second exchange starts from a
        // message loop and not inside this callback.
        HWND d = FindWindowA(nullptr, "Data exchange");
        SetDlgItemTextA(d, IDC_NUMBER, "13");
        PostMessageA(d, WM_COMMAND, IDOK, 0);
    });
    HWND hDlgSeen = nullptr;
    dlg.onInit = [&](CTestDialog &d) {
        hDlgSeen = d.m_hWnd;
        // Not a whole number, so the first OK is refused with a box and DoModal keeps running.
        d.SetDlgItemText(IDC_NUMBER, "twelve");
        ++okAttempts;
        d.PostMessage(WM_COMMAND, IDOK);
    };
    EXPECT_EQ(dlg.DoModal(), IDOK);
    const SeenBox &box = watcher.Seen();
    EXPECT_EQ(box.caption, "afxtest");
    EXPECT_EQ(box.text, "Please enter a whole number.");
    EXPECT_EQ(dlg.m_number, 13);
    // Counts only the OK posted from onInit; the refusal must not initialise the dialog a second
    // time.
    EXPECT_EQ(okAttempts, 1);
    EXPECT_NE(hDlgSeen, nullptr);
}

TEST(Dialog, MissingTemplateFails)
{
    CDialog dlg(4242);
    // With no such template, the modal call gives -1 and the modeless one FALSE.
    EXPECT_EQ(dlg.DoModal(), -1);
    EXPECT_FALSE(dlg.Create(4243));
}

TEST(StringTable, LoadFromTheResourceModule)
{
    CString s;
    EXPECT_TRUE(s.LoadString(7));
    EXPECT_STREQ(s, "Seven\nand more");
    // A known text, to show that a failed load leaves the string as it was.
    s = "kept";
    EXPECT_FALSE(s.LoadString(9999));
    EXPECT_STREQ(s, "kept");
    // The unsigned first argument selects the form that takes its format from the string table,
    // here string 8.
    s.Format(8u, 3, "four");
    EXPECT_STREQ(s, "Format 3 of four");
}

TEST(AfxMessageBoxTest, CaptionIsTheApplicationName)
{
    // Must exist before the call below, which blocks until the box is answered.
    BoxWatcher watcher(IDNO);
    EXPECT_EQ(AfxMessageBox("Question?", MB_YESNO | MB_ICONQUESTION), IDNO);
    const SeenBox &box = watcher.Seen();
    EXPECT_EQ(box.caption, "afxtest");
    EXPECT_EQ(box.text, "Question?");
    EXPECT_TRUE(box.has[IDYES]);
    EXPECT_TRUE(box.has[IDNO]);
    EXPECT_FALSE(box.has[IDOK]);

    // The caption follows the name at the time of the call, so the second box shows the new one.
    g_app.SetAppName("RENAMED");
    BoxWatcher second(IDOK);
    EXPECT_EQ(AfxMessageBox(7u), IDOK);   // a string of the string table
    EXPECT_EQ(second.Seen().caption, "RENAMED");
    EXPECT_EQ(second.Seen().text, "Seven\nand more");
    g_app.SetAppName("afxtest");
}

// Gives a test its own registry branch under the current user and removes it afterwards.
class Profile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The key is unique to this test process so parallel runs do not meet.
        company_ = "LumoAfxTest" + std::to_string(GetCurrentProcessId());
        g_app.SetRegistryKey(company_.c_str());
    }
    void TearDown() override
    {
        // Runs even when a fatal assertion has ended the test early, so no keys stay behind.
        RegDeleteTreeA(HKEY_CURRENT_USER, ("Software\\" + company_).c_str());
    }
    std::string company_;
};

TEST_F(Profile, ValuesRoundTripThroughTheRegistry)
{
    EXPECT_EQ(g_app.GetProfileInt("Settings", "Missing", 77), 77u);
    EXPECT_STREQ(g_app.GetProfileString("Settings", "Missing", "dflt"), "dflt");
    EXPECT_STREQ(g_app.GetProfileString("Settings", "Missing"), "");

    EXPECT_TRUE(g_app.WriteProfileInt("Settings", "Number", -5));
    // The backslash in the section name makes a nested key, which the direct registry read below
    // relies on.
    EXPECT_TRUE(g_app.WriteProfileString("Settings\\General", "Name", "Tellaro"));
    BYTE blob[44];
    // The largest value is 43 * 3 = 129, so each one fits a byte.
    for (int i = 0; i < 44; ++i)
        blob[i] = static_cast<BYTE>(i * 3);
    EXPECT_TRUE(g_app.WriteProfileBinary("Settings", "WindowPos", blob, sizeof blob));

    // The result is unsigned, so -5 arrives as 4294967291 and the cast turns it back.
    EXPECT_EQ(static_cast<int>(g_app.GetProfileInt("Settings", "Number", 0)), -5);
    EXPECT_STREQ(g_app.GetProfileString("Settings\\General", "Name", "x"), "Tellaro");
    BYTE *data = nullptr;
    UINT size = 0;
    ASSERT_TRUE(g_app.GetProfileBinary("Settings", "WindowPos", &data, &size));
    // The call allocates the buffer and the caller must free it; taking ownership before the next
    // ASSERT keeps an early exit from leaking it.
    std::unique_ptr<BYTE[]> owned(data);
    ASSERT_EQ(size, 44u);
    EXPECT_EQ(0, memcmp(data, blob, 44));

    // The values are where the program's other tools look for them.
    HKEY h;
    std::string path = "Software\\" + company_ + "\\afxtest\\Settings\\General";
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &h), ERROR_SUCCESS);
    char buf[32] = {};
    // n goes in as the size of the buffer and comes back as the number of bytes stored.
    DWORD n = sizeof buf, type = 0;
    EXPECT_EQ(RegQueryValueExA(h, "Name", nullptr, &type, reinterpret_cast<BYTE *>(buf), &n), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_STREQ(buf, "Tellaro");
    RegCloseKey(h);

    // A value of the wrong type reads as absent.
    EXPECT_EQ(g_app.GetProfileInt("Settings\\General", "Name", 9), 9u);
    // Number was stored as an integer, so reading it as binary data fails.
    EXPECT_FALSE(g_app.GetProfileBinary("Settings", "Number", &data, &size));

    // Deleting an entry, then a section.
    EXPECT_TRUE(g_app.WriteProfileString("Settings\\General", "Name", nullptr));
    EXPECT_STREQ(g_app.GetProfileString("Settings\\General", "Name", "gone"), "gone");
    // A null entry name removes the whole section, so Number falls back to the default 3.
    EXPECT_TRUE(g_app.WriteProfileString("Settings", nullptr, nullptr));
    EXPECT_EQ(g_app.GetProfileInt("Settings", "Number", 3), 3u);
}

TEST_F(Profile, RenamingTheApplicationKeepsItsProfile)
{
    EXPECT_TRUE(g_app.WriteProfileInt("Settings", "Kept", 1));
    // Only the visible name changes: the value is still found where it was written, while
    // AfxGetAppName gives the new name.
    g_app.SetAppName("LUMO");
    EXPECT_EQ(g_app.GetProfileInt("Settings", "Kept", 0), 1u);
    EXPECT_STREQ(AfxGetAppName(), "LUMO");
    g_app.SetAppName("afxtest");
}

}  // namespace
