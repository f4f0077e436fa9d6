// The layout tree, the tab window and the tab forms on real windows under Wine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "afxwin.h"
#include "rcframework.h"
#include "rctabwnd.h"
#include "test_app.h"

namespace {

const UINT IDD_TEST_FORM = 100, IDD_TEST_CHILD = 101;

CWinApp g_app("uitest");
// Objects at namespace scope in one file are built in the order they are written, so g_app exists
// before g_windows takes it.
const testsupport::TestWindows g_windows(g_app);

using testsupport::Pump;

// Seven forms, as the main window has them, on one template.
#define TEST_FORM(name)                                                                           \
    class name : public RCFormView {                                                             \
        DECLARE_DYNCREATE(name)                                                                  \
    public:                                                                                      \
        name() : RCFormView(IDD_TEST_FORM) {}                                                    \
    };                                                                                           \
    IMPLEMENT_DYNCREATE(name, RCFormView)
TEST_FORM(TestForm0)
TEST_FORM(TestForm1)
TEST_FORM(TestForm2)
TEST_FORM(TestForm3)
TEST_FORM(TestForm4)
TEST_FORM(TestForm5)

// The inbox is a plain form view.
class TestPlainForm : public CFormView {
    DECLARE_DYNCREATE(TestPlainForm)
public:
    TestPlainForm() : CFormView(IDD_TEST_FORM) {}
};
IMPLEMENT_DYNCREATE(TestPlainForm, CFormView)

// A tab window that counts its deletions and can refuse tabs.
int g_tabWindowsDeleted = 0;
int g_refusedTab = -1;
class CountingTabWnd : public RCTabWnd {
    DECLARE_DYNCREATE(CountingTabWnd)
public:
    ~CountingTabWnd() override { ++g_tabWindowsDeleted; }
    // Only the view being switched to is looked at, so leaving a tab is not refused.
    BOOL CanChangeView(CWnd *, CWnd *pNewView) override { return IndexOfView(pNewView) != g_refusedTab; }
};
IMPLEMENT_DYNCREATE(CountingTabWnd, RCTabWnd)

const int kIds[7] = {0x2000, 0x3000, 0x4000, 0x5000, 0x6000, 0x8000, 0xB000};
// kIds, kClasses and the captions in OnCreateClient go together by position: index 3 is id 0x5000,
// TestForm3 and "Phone Book". A change of order in one must be made in the others.
CRuntimeClass *const kClasses[7] = {RUNTIME_CLASS(TestForm0), RUNTIME_CLASS(TestForm1), RUNTIME_CLASS(TestForm2),
                                    RUNTIME_CLASS(TestForm3), RUNTIME_CLASS(TestForm4), RUNTIME_CLASS(TestForm5),
                                    RUNTIME_CLASS(TestPlainForm)};

// A frame whose client area the tree fills.
class TestFrame : public CFrameWnd {
public:
    RCFramework framework;
    CRuntimeClass *rootClass = RUNTIME_CLASS(CountingTabWnd);
    DWORD rootFlags = RCObject::flagTabStyle0;
    int rootKind = -1;   // -1: as the constructor sets it
    BOOL created = FALSE;

    // Runs inside CreateEx, so rootKind and rootFlags must be set before the frame's window is
    // made. The nodes are linked first, the root before its children, and then one Create call
    // builds the windows.
    BOOL OnCreateClient(LPCREATESTRUCT, CCreateContext *pContext) override
    {
        RCObject *root = new RCObject(1, "", nullptr, rootClass, rootFlags);
        if (rootKind >= 0)
            root->m_nKind = rootKind;
        framework.AddRoot(root);
        static const char *const captions[7] = {"Internet", "Voice Call", "SMS", "Phone Book", "Log", "Settings", "Inbox"};
        for (int i = 0; i < 7; ++i)
            framework.AddChild(root, new RCObject(kIds[i], captions[i], pContext, kClasses[i], 0));
        created = framework.Create(this);
        // TRUE even when the tree could not be created: the frame then still comes up, and a test
        // can look at created and at the nodes without windows.
        return TRUE;
    }
    // The base version deletes the frame object, which must not happen to a member of Frame.
    void PostNcDestroy() override {}   // the test owns the object
};

struct Frame {
    TestFrame frame;
    explicit Frame(int clientWidth = 500, int clientHeight = 300, int rootKind = -1, DWORD rootFlags = RCObject::flagTabStyle0)
    {
        frame.rootKind = rootKind;
        frame.rootFlags = rootFlags;
        // The counters are global, so each Frame starts them afresh. A test that refuses a tab
        // must set g_refusedTab after its Frame is built.
        g_tabWindowsDeleted = 0;
        g_refusedTab = -1;
        RECT rc = {0, 0, clientWidth, clientHeight};
        // Grows the wanted client size by the borders and the caption. The left and top edges go
        // negative, so the outer size is right - left by bottom - top, and the client area comes
        // out at the given size.
        AdjustWindowRectEx(&rc, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, FALSE, 0);
        frame.CreateEx(0, nullptr, "layout", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 50, 50,
                       rc.right - rc.left, rc.bottom - rc.top, nullptr, nullptr);
        // No document template makes this frame, so the initial update that the views expect is
        // sent by hand.
        frame.SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE);
        Pump();
    }
    ~Frame()
    {
        // The window must go while the C++ frame still exists; the member is destroyed only after
        // this body.
        if (frame.m_hWnd != nullptr)
            frame.DestroyWindow();
        Pump();
    }
    // Null when the root's window is no RCTabWnd. Node 1 must still be registered, so this is not
    // for use after the tree is destroyed.
    RCTabWnd *Tab() { return DYNAMIC_DOWNCAST(RCTabWnd, frame.framework.FindById(1)->m_pWnd); }
    CWnd *Form(int index) { return frame.framework.FindById(kIds[index])->m_pWnd; }
};

RECT RectIn(HWND child, HWND parent)
{
    RECT rc;
    GetWindowRect(child, &rc);
    // A null source window means screen coordinates, and the count of 2 maps the rectangle's two
    // corners as points.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT *>(&rc), 2);
    return rc;
}

}  // namespace

TEST(LayoutTree, RegistryRefusesTakenIdsAndFindsById)
{
    RCFramework fw;
    RCObject *root = new RCObject(1, "", nullptr, RUNTIME_CLASS(RCTabWnd), 0);
    ASSERT_TRUE(fw.AddRoot(root));
    // The kind comes from the window class given: RCTabWnd makes a tab window, a class based on
    // RCFormView a tab page.
    EXPECT_EQ(RCObject::kindTabWindow, root->m_nKind);
    RCObject *voice = new RCObject(0x3000, "Voice Call", nullptr, RUNTIME_CLASS(TestForm1), 0);
    EXPECT_EQ(RCObject::kindTabPage, voice->m_nKind);
    ASSERT_TRUE(fw.AddChild(root, voice));
    // On the stack, because both calls refuse it and the framework keeps no hold of it.
    RCObject duplicate(0x3000, "Again", nullptr, RUNTIME_CLASS(TestForm2), 0);
    EXPECT_FALSE(fw.AddChild(root, &duplicate));
    EXPECT_FALSE(fw.AddRoot(&duplicate));
    EXPECT_EQ(voice, fw.FindById(0x3000));
    // The refused node must not have been linked to the root before its id was found to be taken.
    EXPECT_EQ(1, root->m_children.GetCount());
    EXPECT_EQ(root, fw.FindById(1));
    EXPECT_EQ(nullptr, fw.FindById(0x7000));
    EXPECT_EQ(root, voice->m_pParent);
    EXPECT_EQ(&fw, voice->m_pFramework);
}

TEST(LayoutTree, CreateShowsTheFirstFormOnlyAndMakesItTheActiveView)
{
    Frame f;
    ASSERT_TRUE(f.frame.created);
    RCTabWnd *tab = f.Tab();
    ASSERT_NE(nullptr, tab);
    EXPECT_EQ(9592, tab->GetDlgCtrlID());
    EXPECT_EQ(0, tab->GetTabStyle());
    EXPECT_EQ(7, tab->GetCount());
    for (int i = 0; i < 7; ++i) {
        CWnd *form = f.Form(i);
        ASSERT_NE(nullptr, form) << i;
        // Control ids follow the tab order from kFirstViewId, so the last form has kFirstViewId +
        // 6.
        EXPECT_EQ(static_cast<int>(RCTabWnd::kFirstViewId) + i, form->GetDlgCtrlID());
        EXPECT_EQ(i == 0, IsWindowVisible(form->m_hWnd) != FALSE) << i;
        EXPECT_EQ(i == 0, IsWindowEnabled(form->m_hWnd) != FALSE) << i;
        EXPECT_EQ(i, tab->IndexOfView(form));
    }
    EXPECT_EQ(f.Form(0), f.frame.GetActiveView());
    EXPECT_EQ(f.frame.framework.FindById(0x2000), f.frame.framework.FindByWnd(f.Form(0)));
    EXPECT_EQ(nullptr, f.frame.framework.FindByWnd(&f.frame));
}

TEST(LayoutTree, SwitchingTabsHidesAndDisablesTheOldFormAndItsControls)
{
    Frame f;
    RCTabWnd *tab = f.Tab();
    CWnd *view0 = f.Form(0), *view3 = f.Form(3);
    ASSERT_TRUE(tab->SetActiveView(3, FALSE));
    EXPECT_FALSE(IsWindowVisible(view0->m_hWnd));
    EXPECT_FALSE(IsWindowEnabled(view0->m_hWnd));
    // IsWindowEnabled reports a control's own state and not its parent's, so this holds only when
    // the control itself was disabled.
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(view0->m_hWnd, 1002)));
    EXPECT_TRUE(IsWindowVisible(view3->m_hWnd));
    EXPECT_TRUE(IsWindowEnabled(view3->m_hWnd));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(view3->m_hWnd, 1004)));
    HWND focus = GetFocus();
    EXPECT_TRUE(focus == view3->m_hWnd || IsChild(view3->m_hWnd, focus));
    EXPECT_EQ(view0, f.frame.GetActiveView()) << "no notification: the frame keeps its view";

    EXPECT_TRUE(tab->SetActiveView(3, FALSE)) << "the current tab again";
    EXPECT_EQ(3, tab->GetCurrent());
    // Valid indexes are 0 to 6 here. An index outside them returns FALSE and keeps the current
    // tab.
    EXPECT_FALSE(tab->SetActiveView(-1, TRUE));
    EXPECT_FALSE(tab->SetActiveView(9, TRUE));
    EXPECT_EQ(3, tab->GetCurrent());

    ASSERT_TRUE(tab->SetActiveView(5, TRUE));
    EXPECT_EQ(f.Form(5), f.frame.GetActiveView());
}

TEST(LayoutTree, ActivateObjectSelectsTheTabWithoutTellingTheFrame)
{
    Frame f;
    // 0x6000 is entry 4 of kIds. The effect is that of SetActiveView with FALSE: the form is
    // shown, but the frame's active view stays the first.
    f.frame.framework.ActivateObject(f.frame.framework.FindById(0x6000));
    EXPECT_TRUE(IsWindowVisible(f.Form(4)->m_hWnd));
    EXPECT_FALSE(IsWindowVisible(f.Form(0)->m_hWnd));
    EXPECT_EQ(4, f.Tab()->GetCurrent());
    EXPECT_EQ(f.Form(0), f.frame.GetActiveView());
    f.frame.framework.ActivateObject(nullptr);   // nothing happens
    f.frame.framework.ActivateObject(f.frame.framework.FindById(1));   // the root is no tab
    EXPECT_EQ(4, f.Tab()->GetCurrent());
}

TEST(LayoutTree, RefusedTabsStopTheChainAndAreSkippedByTheKeyboard)
{
    Frame f;
    g_refusedTab = 2;
    // ActivateChain reports a refusal by CanChangeView; 0x4000 is entry 2 of kIds, the refused
    // tab.
    EXPECT_FALSE(f.frame.framework.ActivateChain(f.frame.framework.FindById(0x4000)));
    EXPECT_EQ(0, f.Tab()->GetCurrent());
    EXPECT_FALSE(f.frame.framework.ActivateChain(f.frame.framework.FindById(1))) << "a tab window is no view";

    // Ctrl+Tab from a control of the Voice Call form: the SMS form refuses, Phone Book follows.
    ASSERT_TRUE(f.Tab()->SetActiveView(1, TRUE));
    INPUT down = {};
    down.type = INPUT_KEYBOARD;
    // A key message carries no Ctrl state, so the key is pressed through the input system, where
    // the framework can read it.
    down.ki.wVk = VK_CONTROL;
    SendInput(1, &down, sizeof down);
    Pump();
    // Without a key state the tab switch cannot be tested. Ctrl is released before the skip, as it
    // would otherwise stay down for the tests that follow.
    if (GetAsyncKeyState(VK_CONTROL) == 0) {
        INPUT up = down;
        up.ki.dwFlags = KEYEVENTF_KEYUP;
        SendInput(1, &up, sizeof up);
        GTEST_SKIP() << "this display gives no key state";
    }
    MSG msg = {};
    // The message is handed over directly and not posted. Its window is a control inside the form,
    // so the framework has to find the tab from a descendant.
    msg.hwnd = GetDlgItem(f.Form(1)->m_hWnd, 1002);
    msg.message = WM_KEYDOWN;
    msg.wParam = VK_TAB;
    EXPECT_TRUE(f.frame.framework.PreTranslateMessage(&msg));
    EXPECT_EQ(3, f.Tab()->GetCurrent());

    // Ctrl+Shift+Tab from the first form wraps to the last.
    ASSERT_TRUE(f.Tab()->SetActiveView(0, TRUE));
    INPUT shift = down;
    shift.ki.wVk = VK_SHIFT;
    SendInput(1, &shift, sizeof shift);
    Pump();
    // Ctrl is still down and msg still holds the Tab key; only the window changes. One step back
    // from 0 gives 6.
    msg.hwnd = GetDlgItem(f.Form(0)->m_hWnd, 1003);
    EXPECT_TRUE(f.frame.framework.PreTranslateMessage(&msg));
    EXPECT_EQ(6, f.Tab()->GetCurrent());

    // Key state outlives the test, so both keys are let go.
    INPUT ups[2] = {shift, down};
    ups[0].ki.dwFlags = ups[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, ups, sizeof ups[0]);
    Pump();
}

TEST(LayoutTree, TabWindowFillsWhatTheBarsLeaveWithEitherStyle)
{
    for (int style = 0; style <= 1; ++style) {
        Frame f(500, 300, -1, style == 0 ? RCObject::flagTabStyle0 : RCObject::flagTabStyle1);
        RCTabWnd *tab = f.Tab();
        ASSERT_EQ(style, tab->GetTabStyle());
        tab->RecalcLayout(-1, -1);
        RECT client;
        GetClientRect(tab->m_hWnd, &client);
        EXPECT_EQ(500, client.right);
        EXPECT_EQ(300, client.bottom);
        for (int i = 0; i < 7; ++i) {
            // Hidden forms are measured too, so each must have been sized and not just the visible
            // one. In a 500 by 300 client area style 0 leaves a line of 1 on each side (498 by
            // 298); style 1 leaves it left and right only (498 by 300).
            RECT rc = RectIn(f.Form(i)->m_hWnd, tab->m_hWnd);
            EXPECT_EQ(1, rc.left) << style;
            EXPECT_EQ(style == 0 ? 1 : 0, rc.top) << style;
            EXPECT_EQ(498, rc.right - rc.left) << style;
            EXPECT_EQ(style == 0 ? 298 : 300, rc.bottom - rc.top) << style;
        }
    }
}

TEST(LayoutTree, AClickInTheTabWindowSelectsNothing)
{
    Frame f;
    RCTabWnd *tab = f.Tab();
    for (int y : {0, 1, 10, 150, 299}) {
        for (int x : {0, 1, 100, 499})
            EXPECT_EQ(-1, tab->HitTest(x, y)) << x << "," << y;
    }
    // The tab row is the line above the client area; the tabs have no width.
    EXPECT_EQ(0, tab->HitTest(0, -4));
    EXPECT_EQ(-1, tab->HitTest(1, -4));
    tab->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(20, 20));
    EXPECT_EQ(0, tab->GetCurrent());
}

TEST(LayoutTree, DisablingAFormDisablesEveryControlAndEnablingEnablesThemAll)
{
    Frame f;
    CWnd *form = f.Form(0);
    // A child dialog inside the form, and a control the form had disabled itself.
    HRSRC res = FindResourceA(nullptr, MAKEINTRESOURCEA(IDD_TEST_CHILD), reinterpret_cast<LPCSTR>(RT_DIALOG));
    ASSERT_NE(nullptr, res);
    // The dialog is a child of the form, so its controls 2001 and 2002 are reached only if the
    // form goes through its descendants and not just its direct children.
    HWND child = CreateDialogIndirectParamA(nullptr, static_cast<LPCDLGTEMPLATE>(LockResource(LoadResource(nullptr, res))),
                                            form->m_hWnd, [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
    ASSERT_NE(nullptr, child);
    // The form does not remember this: enabling it turns the control on as well. A form that needs
    // a control kept off overrides ReapplyControlStates.
    EnableWindow(GetDlgItem(form->m_hWnd, 1004), FALSE);

    const HWND controls[] = {GetDlgItem(form->m_hWnd, 1002), GetDlgItem(form->m_hWnd, 1003),
                             GetDlgItem(form->m_hWnd, 1004), GetDlgItem(child, 2001), GetDlgItem(child, 2002)};
    form->EnableWindow(FALSE);
    for (HWND h : controls)
        EXPECT_FALSE(IsWindowEnabled(h));
    form->EnableWindow(TRUE);
    for (HWND h : controls)
        EXPECT_TRUE(IsWindowEnabled(h));
}

TEST(LayoutTree, DestroyForgetsEveryNodeAndDeletesEachWindowOnce)
{
    {
        // The inner block ends the Frame, so its destructor has run before the last count is
        // checked.
        Frame f;
        RCFramework &fw = f.frame.framework;
        fw.Destroy();
        EXPECT_EQ(1, g_tabWindowsDeleted);
        for (int id : kIds)
            EXPECT_EQ(nullptr, fw.FindById(id));
        EXPECT_EQ(nullptr, fw.FindById(1));
        fw.Destroy();
    }
    EXPECT_EQ(1, g_tabWindowsDeleted) << "the framework's destructor destroys nothing twice";
}

TEST(LayoutTree, ARootOfNoKindFailsTheCreationAndActivatesNothing)
{
    Frame f(500, 300, RCObject::kindNone);
    EXPECT_FALSE(f.frame.created);
    EXPECT_EQ(nullptr, f.frame.GetActiveView());
    // The root's failure stops the tree before its children, which is why the first form's node
    // has no window.
    EXPECT_EQ(nullptr, f.frame.framework.FindById(0x2000)->m_pWnd);
}

namespace {

// Forms whose creation fails: before their window exists (no template) and after (a control of
// an unknown class). Each counts its deletions.
int g_brokenDeleted = 0;
class BrokenForm : public RCFormView {
    DECLARE_DYNCREATE(BrokenForm)
public:
    BrokenForm() : RCFormView(102) {}
    ~BrokenForm() override { ++g_brokenDeleted; }
};
IMPLEMENT_DYNCREATE(BrokenForm, RCFormView)
class MissingForm : public RCFormView {
    DECLARE_DYNCREATE(MissingForm)
public:
    MissingForm() : RCFormView(199) {}
    ~MissingForm() override { ++g_brokenDeleted; }
};
IMPLEMENT_DYNCREATE(MissingForm, RCFormView)

// A form that keeps control 1004 disabled on purpose.
class KeepsOneDisabledForm : public RCFormView {
    DECLARE_DYNCREATE(KeepsOneDisabledForm)
public:
    KeepsOneDisabledForm() : RCFormView(IDD_TEST_FORM) {}
    // Takes effect after the form has enabled its controls, so the last word on control 1004 is
    // the form's own.
    void ReapplyControlStates() override { ::EnableWindow(::GetDlgItem(m_hWnd, 1004), FALSE); }
};
IMPLEMENT_DYNCREATE(KeepsOneDisabledForm, RCFormView)

}  // namespace

TEST(LayoutTree, AFormThatCannotBeMadeIsDeletedOnceAndNotTouchedAgain)
{
    Frame f;
    RCTabWnd *tab = f.Tab();
    ASSERT_NE(nullptr, tab);
    const int before = tab->GetCount();
    for (CRuntimeClass *cls : {RUNTIME_CLASS(BrokenForm), RUNTIME_CLASS(MissingForm)}) {
        g_brokenDeleted = 0;
        EXPECT_EQ(nullptr, tab->AddView("broken", cls, nullptr)) << cls->m_lpszClassName;
        // 0 would mean a leak and 2 a double deletion, whichever side had to delete the form.
        EXPECT_EQ(1, g_brokenDeleted) << cls->m_lpszClassName << ": deleted once, by itself or by the tab window";
    }
    EXPECT_EQ(before, tab->GetCount()) << "no tab for a form that does not exist";
}

TEST(LayoutTree, EnablingAFormAgainKeepsWhatTheFormDisabledOnPurpose)
{
    Frame f;
    RCTabWnd *tab = f.Tab();
    ASSERT_NE(nullptr, tab->AddView("keeps", RUNTIME_CLASS(KeepsOneDisabledForm), nullptr));
    // AddView puts the new tab last, so it is at index 7, after the seven of the frame.
    CWnd *form = tab->GetView(tab->GetCount() - 1);
    ASSERT_NE(nullptr, form);
    form->EnableWindow(FALSE);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(form->m_hWnd, 1003)));
    form->EnableWindow(TRUE);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(form->m_hWnd, 1003)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(form->m_hWnd, 1004))) << "the form's own state is applied again";
}
