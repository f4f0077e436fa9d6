// Toolkit stand-in: skin files (good, damaged, foreign, missing), the hyperlink control and the
// custom command-bar control that hosts a window.
#include "toolkit/commandbars.h"
#include "toolkit/hyperlink.h"
#include "toolkit/skin.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

CWinApp g_app("toolkittest");

std::string TempPath(const char *name)
{
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    return std::string(dir) + name + std::to_string(GetCurrentProcessId());
}

void WriteFile(const std::string &path, const std::string &bytes)
{
    FILE *f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

TEST(Skin, GoodFileSetsColours)
{
    CXTPSkinManager skin;
    COLORREF text = skin.GetColor(xtpSkinText);
    std::string path = TempPath("good.sst");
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
    a->SetApplyOptions(6);
    EXPECT_EQ(XTPSkinManager(), a);
    EXPECT_EQ(XTPSkinManager()->GetApplyOptions(), 6u);
}

std::string g_opened;
BOOL RecordOpen(HWND, LPCTSTR url)
{
    g_opened = url;
    return TRUE;
}

class CLinkDialog : public CDialog {
public:
    CLinkDialog() : CDialog(100) {}
    CXTHyperLink m_link;
    std::string hit;

protected:
    void DoDataExchange(CDataExchange *pDX) override { DDX_Control(pDX, 1098, m_link); }
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        m_link.SetURL("http://support.example/");
        m_link.SetUnderline(TRUE);
        // A click reaches the link itself, not its parent.
        RECT rc;
        ::GetWindowRect(m_link.m_hWnd, &rc);
        LRESULT where = ::SendMessageA(m_link.m_hWnd, WM_NCHITTEST, 0, MAKELPARAM(rc.left + 2, rc.top + 2));
        hit = where == HTCLIENT ? "client" : "other";
        ::SendMessageA(m_link.m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
        PostMessage(WM_COMMAND, IDCANCEL);
        return TRUE;
    }
};

TEST(HyperLink, ClickOpensTheAddress)
{
    CXTHyperLink::s_pfnOpen = &RecordOpen;
    CLinkDialog dlg;
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.hit, "client");
    EXPECT_EQ(g_opened, "http://support.example/");
    EXPECT_TRUE(dlg.m_link.GetUnderline());

    // No address: nothing is opened.
    g_opened.clear();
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

void Click(HWND hWnd, int x, int y)
{
    ::SendMessageA(hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    ::SendMessageA(hWnd, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

TEST(CustomControl, RecordsTheHostedWindowAndIsExecutedByAClickOnIt)
{
    CStatic host;
    RECT rc = {10, 10, 90, 40};
    ASSERT_TRUE(host.Create("host", WS_POPUP | SS_NOTIFY, rc, nullptr, 0));
    ::SetWindowLongPtrA(host.m_hWnd, GWLP_ID, 1008);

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
    Click(host.m_hWnd, 5, 5);
    EXPECT_TRUE(::IsWindow(host.m_hWnd));

    // The window goes first: the control is left without a hook and can be deleted.
    CountingCustom *second = new CountingCustom;
    second->SetControl(&host);
    ASSERT_TRUE(second->IsHooked());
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
    gone.m_hWnd = h;   // a handle of a window that is gone
    CountingCustom control;
    control.SetControl(&gone);
    EXPECT_EQ(0, control.GetControlSize().cx);
    EXPECT_EQ(0, control.GetControlSize().cy);
    EXPECT_FALSE(control.IsHooked());
    gone.m_hWnd = nullptr;
    control.SetControl(nullptr);
    EXPECT_EQ(nullptr, control.GetControlHandle());
}

}  // namespace
