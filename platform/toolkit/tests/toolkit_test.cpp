// Toolkit stand-in: skin files (good, damaged, foreign, missing) and the hyperlink control.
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

}  // namespace
