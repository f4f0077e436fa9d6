// The main window on a real display under Wine: creation (forms, bars, tray, placement), sizes,
// minimising into the notification area and back, and the event handling that needs no modem:
// bounds of what the modem reports, the link going down, the tray retries, the user-name exit.
#include <cstring>
#include <vector>

#include "app_user.h"
#include "card_state.h"
#include "form_inbox.h"
#include "form_internet.h"
#include "form_phonebook.h"
#include "form_voicecall.h"
#include "mainframe_fixture.h"
#include "resource.h"
#include "sms_list.h"
#include "sound.h"

using namespace mainframe_test;

namespace {

// Both objects sit at namespace scope in one file, so they are constructed in the order written:
// the application exists by the time the next constructor takes it. Swapping the two would hand
// over an object that is not yet constructed.
CWinApp g_app("lumo_mainframe_test");

const testsupport::TestWindows g_windows(g_app, testsupport::kTestCompany);

// A packet of the given code, zero-filled to its length.
std::vector<BYTE> Packet(uint16_t code, size_t length)
{
    std::vector<BYTE> p(length, 0);
    // The code is stored low byte first: 107 becomes 0x6B, 0x00. Byte 1 stays zero and the tests
    // put their own fields from byte 4 on. The writes are unchecked, so length must be at least 4.
    p[0] = 0x4B;
    p[2] = static_cast<BYTE>(code);
    p[3] = static_cast<BYTE>(code >> 8);
    return p;
}

class MainFrameTest : public ::testing::Test {
protected:
    // A failed ASSERT here ends SetUp at once, and the test body is then not run.
    void SetUp() override
    {
        ASSERT_TRUE(LoadLanguageLibrary()) << "DEFRES.KVX in " LUMO_BIN;
        // A null value deletes the entry, so a placement stored by an earlier run cannot shift or
        // resize the window about to be created.
        g_app.WriteProfileString("Settings", "WindowPos", nullptr);
        frame = CreateMainFrame();
        ASSERT_NE(nullptr, frame);
        // Boxes raised during creation are dropped, so a test that counts boxes counts only its
        // own.
        Boxes().clear();
    }
    void TearDown() override
    {
        // The pointer can be null here: the user-name test clears it once its window has closed by
        // itself.
        DestroyMainFrame(frame);
        // The flag is global to the process, so a test that sets it would otherwise leave a card
        // present for the next one.
        g_cardReady.store(0);
    }
    RECT Rect() const
    {
        RECT rc;
        GetWindowRect(frame->m_hWnd, &rc);
        return rc;
    }
    // Height of everything around the client area: caption, one menu row, and the top and bottom
    // border. The size tests add the client height to it, 90 for compact and 420 for extended.
    static int CaptionMenuBorders()
    {
        return GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYMENU) + 2 * GetSystemMetrics(SM_CYBORDER);
    }

    // Constructed with the fixture, before SetUp creates the window, and destroyed after TearDown
    // has destroyed it, so it covers the window's whole life.
    Seams seams;
    CMainFrame *frame = nullptr;
};

}  // namespace

TEST_F(MainFrameTest, OpensWithItsSevenFormsAndOnlyTheFirstVisible)
{
    // The mask keeps style bits 16 to 23. 0x00CB0000 is WS_CAPTION (0x00C00000) with WS_SYSMENU
    // (0x00080000), WS_MINIMIZEBOX (0x00020000) and WS_MAXIMIZEBOX (0x00010000). Bits such as
    // WS_VISIBLE fall outside the mask.
    EXPECT_EQ(0x00CB0000u, static_cast<DWORD>(frame->GetStyle()) & 0x00FF0000u);
    EXPECT_EQ(0u, static_cast<DWORD>(frame->GetStyle() & WS_THICKFRAME));
    EXPECT_EQ(0u, static_cast<DWORD>(frame->GetExStyle() & WS_EX_CLIENTEDGE));

    // The order of the rows matters: the position in the table gives the expected child id and
    // decides which form is visible. 0x8000 in row 5, for example, must have the id kFirstViewId +
    // 5.
    struct {
        int id;
        const char *cls;
        UINT tmpl;
    } forms[] = {{0x2000, "CFormInternet", IDD_FORM_INTERNET}, {0x3000, "CFormVoiceCall", IDD_FORM_VOICECALL},
                 {0x4000, "CFormSMS", IDD_FORM_SMS},            {0x5000, "CFormPhoneBook", IDD_FORM_PHONEBOOK},
                 {0x6000, "CFormLog", IDD_FORM_LOG},            {0x8000, "CFormSettings", IDD_FORM_SETTINGS},
                 {0xB000, "CFormInbox", IDD_FORM_INBOX}};
    int index = 0;
    for (const auto &f : forms) {
        RCObject *node = frame->GetFramework().FindById(f.id);
        ASSERT_NE(nullptr, node) << f.cls;
        CWnd *form = frame->GetForm(f.id);
        ASSERT_NE(nullptr, form) << f.cls;
        EXPECT_EQ(form, node->m_pWnd);
        EXPECT_STREQ(f.cls, form->GetRuntimeClass()->m_lpszClassName);
        EXPECT_EQ(f.tmpl, static_cast<CFormView *>(form)->GetTemplateId());
        EXPECT_EQ(static_cast<int>(RCTabWnd::kFirstViewId) + index, form->GetDlgCtrlID());
        EXPECT_EQ(index == 0, IsWindowVisible(form->m_hWnd) != FALSE) << f.cls;
        // The inbox is the exception: it is reached as a CFormView like the rest but does not
        // derive from RCFormView.
        EXPECT_EQ(form->IsKindOf(RUNTIME_CLASS(RCFormView)), f.id != 0xB000) << f.cls;
        ++index;
    }
    // GetForm answers null for an id without a form, while id 1 yields the tab window that is not
    // itself one of the forms.
    EXPECT_EQ(nullptr, frame->GetForm(0x7000));
    ASSERT_NE(nullptr, frame->GetForm(1));
    EXPECT_TRUE(frame->GetForm(1)->IsKindOf(RUNTIME_CLASS(RCTabWnd)));
    EXPECT_EQ(0x2000, frame->m_nCurrentFormId);
    EXPECT_EQ(frame->GetForm(0x2000), frame->GetActiveView());

    // Status bar: the system control with twelve panes and the icon panes on them.
    char cls[64] = {};
    GetClassNameA(frame->GetStatusBar().m_hWnd, cls, sizeof cls);
    EXPECT_STREQ("msctls_statusbar32", cls);
    EXPECT_EQ(AFX_IDW_STATUS_BAR, frame->GetStatusBar().GetDlgCtrlID());
    EXPECT_EQ(12, frame->GetStatusBar().GetPaneCount());
    EXPECT_EQ(180, frame->GetStatusBar().GetPane(1)->GetWidth());
    ASSERT_NE(nullptr, frame->GetStatusBar().GetPane(3)->GetChild());
    EXPECT_NE(nullptr, static_cast<CXTPStatusBarIconPane *>(frame->GetStatusBar().GetPane(3)->GetChild())->GetIcon());

    // Command bars: the menu bar and the toolbar with one button per form and the animation.
    CXTPCommandBars *bars = frame->GetCommandBars();
    ASSERT_NE(nullptr, bars);
    ASSERT_NE(nullptr, bars->GetMenuBar());
    EXPECT_EQ("Menu Bar", std::string(bars->GetMenuBar()->GetTitle()));
    EXPECT_EQ(4, bars->GetMenuBar()->GetControls()->GetCount());
    // The menu bar works on the same menu handle as the window, not on a copy.
    EXPECT_EQ(bars->GetMenuBar()->GetMenu(), GetMenu(frame->m_hWnd));
    ASSERT_EQ(1, bars->GetCount());
    CXTPToolBar *toolbar = bars->GetAt(0);
    EXPECT_EQ("Standard", std::string(toolbar->GetTitle()));
    EXPECT_FALSE(toolbar->GetShowGripper());
    EXPECT_EQ(6, SendMessageA(toolbar->GetToolBarCtrl(), TB_BUTTONCOUNT, 0, 0));
    EXPECT_NE(nullptr, reinterpret_cast<HIMAGELIST>(SendMessageA(toolbar->GetToolBarCtrl(), TB_GETIMAGELIST, 0, 0)));
    ASSERT_NE(nullptr, frame->GetAnimation().m_hWnd);
    EXPECT_EQ(1008, frame->GetAnimation().GetDlgCtrlID());
    EXPECT_EQ(toolbar->m_hWnd, GetParent(frame->GetAnimation().m_hWnd));

    // The tray icon starts with "no modem" and is hidden while the window shows.
    EXPECT_EQ(static_cast<UINT>(IDI_NO_DEVICE), frame->GetTrayIconId());
    EXPECT_TRUE(frame->GetTrayIcon().IsHidden());

    // The section tells a second start where this window is.
    HANDLE section = OpenFileMappingA(FILE_MAP_READ, FALSE, "LUMOTellaro");
    ASSERT_NE(nullptr, section);
    const DWORD *p = static_cast<const DWORD *>(MapViewOfFile(section, FILE_MAP_READ, 0, 0, 4));
    ASSERT_NE(nullptr, p);
    // The section holds the window handle cut to 32 bits. Nothing is lost by that, as Windows
    // handles carry only 32 significant bits even in 64-bit processes.
    EXPECT_EQ(static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(frame->m_hWnd)), *p);
    UnmapViewOfFile(p);
    CloseHandle(section);
}

TEST_F(MainFrameTest, CompactExtendedAndMaximisedSizes)
{
    // Nothing has resized the window yet, so these values show that it is created compact.
    RECT rc = Rect();
    EXPECT_EQ(CMainFrame::kWidth, rc.right - rc.left);
    EXPECT_EQ(CaptionMenuBorders() + 90, rc.bottom - rc.top);
    EXPECT_EQ(0, frame->m_bExtendedSize);

    frame->SetExtendedSize();
    rc = Rect();
    EXPECT_EQ(CaptionMenuBorders() + 420, rc.bottom - rc.top);
    EXPECT_EQ(1, frame->m_bExtendedSize);

    // Toggling: compact when extended; back to extended only with the forms enabled and a card.
    struct {
        // The first row starts extended and must end compact. The other three start compact:
        // without forms or without a card the toggle leaves them so, and only the last row, with
        // both, ends extended.
        int extended;
        int formsEnabled;
        int cardReady;
        int extendedAfter;
    } rows[] = {{1, 1, 1, 0}, {0, 0, 1, 0}, {0, 1, 0, 0}, {0, 1, 1, 1}};
    for (const auto &r : rows) {
        // The starting size is set directly, not by toggling, so each row begins from a known
        // state whatever the previous row left behind.
        if (r.extended)
            frame->SetExtendedSize();
        else
            frame->SetCompactSize();
        frame->m_bFormsEnabled = r.formsEnabled;
        g_cardReady.store(r.cardReady);
        frame->ToggleSize();
        EXPECT_EQ(r.extendedAfter, frame->m_bExtendedSize) << r.extended << r.formsEnabled << r.cardReady;
    }

    // Before any form was chosen the extended size only beeps.
    frame->SetCompactSize();
    const int saved = frame->m_nCurrentFormId;
    // With -1 as the current form, SetExtendedSize must leave the height at the compact 90. The
    // real id is put back afterwards for the rest of the test.
    frame->m_nCurrentFormId = -1;
    frame->SetExtendedSize();
    EXPECT_EQ(CaptionMenuBorders() + 90, Rect().bottom - Rect().top);
    frame->m_nCurrentFormId = saved;

    MINMAXINFO mmi = {};
    // The structure starts zeroed and the message is sent, not posted, so the limits read below
    // were filled in during this call.
    frame->SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    EXPECT_EQ(512, mmi.ptMaxSize.x);
    EXPECT_EQ(420, mmi.ptMaxSize.y);
}

TEST_F(MainFrameTest, MinimisingHidesIntoTheNotificationAreaAndRestoreBringsItBack)
{
    TrayCalls().clear();
    frame->ShowWindow(SW_MINIMIZE);
    Pump(100);
    EXPECT_FALSE(frame->IsWindowVisible());
    // While hidden, the window is owned by the tray icon's helper window. An owned window gets no
    // taskbar button; after the restore the owner must be null again.
    EXPECT_EQ(frame->GetTrayIcon().GetHelperWindow(), GetWindow(frame->m_hWnd, GW_OWNER));
    EXPECT_EQ(static_cast<UINT>(IDI_NO_DEVICE), frame->GetTrayIconId()) << "no modem ready";
    EXPECT_FALSE(frame->GetTrayIcon().IsHidden());
    ASSERT_FALSE(TrayCalls().empty());
    // Only the last call is compared, so earlier tray calls during the minimising do not matter.
    // The list was cleared first, which makes this last call one that the minimising caused.
    EXPECT_EQ(static_cast<DWORD>(NIM_ADD), TrayCalls().back().message);

    TrayCalls().clear();
    // Sent straight to the frame as a menu choice would arrive, so no tray menu has to be opened.
    frame->SendMessage(WM_COMMAND, ID_RESTORE_WINDOW, 0);
    Pump(100);
    EXPECT_TRUE(frame->IsWindowVisible());
    EXPECT_FALSE(frame->IsIconic());
    EXPECT_EQ(nullptr, GetWindow(frame->m_hWnd, GW_OWNER));
    EXPECT_TRUE(frame->GetTrayIcon().IsHidden());
    ASSERT_FALSE(TrayCalls().empty());
    EXPECT_EQ(static_cast<DWORD>(NIM_DELETE), TrayCalls().back().message);

    // With the forms enabled and a card, the tray shows the ready modem.
    frame->m_bFormsEnabled = 1;
    g_cardReady.store(1);
    frame->ShowWindow(SW_MINIMIZE);
    Pump(100);
    EXPECT_EQ(static_cast<UINT>(IDI_DEVICE_READY), frame->GetTrayIconId());
    frame->SendMessage(WM_COMMAND, ID_RESTORE_WINDOW, 0);
    Pump(50);
}

TEST_F(MainFrameTest, TrayRequestsTheShellRefusesAreRetriedABoundedNumberOfTimes)
{
    // The shell takes the entry after three refusals.
    TrayCalls().clear();
    // The count says how many calls are refused before one succeeds: three refusals and the
    // accepted one make the four calls expected below.
    TrayRefusals() = 3;
    frame->PostMessage(g_wmLumoCmd, 4356, 1);
    ASSERT_TRUE(PumpUntil([&] { return !frame->GetTrayIcon().IsHidden(); }, 5000));
    EXPECT_EQ(4u, TrayCalls().size());
    TrayCalls().clear();
    // The last parameter selects the direction: 1 asks for the icon to be shown, 0 for it to be
    // hidden.
    frame->PostMessage(g_wmLumoCmd, 4356, 0);
    ASSERT_TRUE(PumpUntil([&] { return frame->GetTrayIcon().IsHidden(); }, 5000));

    // A shell that never accepts is asked once and then a bounded number of times again.
    TrayCalls().clear();
    // Far more refusals than there are retries, so the retry limit must end the attempts and not
    // an acceptance.
    TrayRefusals() = 1000000;
    frame->PostMessage(g_wmLumoCmd, 4356, 1);
    const size_t expected = 1 + CMainFrame::kMaxTrayRetries;
    PumpUntil([&] { return TrayCalls().size() >= expected; }, 10000);
    // The wait above ends as soon as the expected number is reached. This extra time lets a
    // surplus retry show up, which the exact count would then catch.
    Pump(300);
    EXPECT_EQ(expected, TrayCalls().size());
    EXPECT_TRUE(frame->GetTrayIcon().IsHidden());
    TrayRefusals() = 0;
}

TEST_F(MainFrameTest, CountsAndIndexesFromTheModemAreBounded)
{
    CFormInbox *inbox = dynamic_cast<CFormInbox *>(frame->GetForm(0xB000));
    CFormPhoneBook *book = dynamic_cast<CFormPhoneBook *>(frame->GetForm(0x5000));
    ASSERT_NE(nullptr, inbox);
    ASSERT_NE(nullptr, book);

    // Box capacity (24600): box byte 4, capacity at 5-6, status at 7. Only boxes 0 to 2 have one.
    for (int box : {1, 3, 200, 255}) {
        std::vector<BYTE> p = Packet(92, 8);
        // Box 1 is the one valid index here; 3, 200 and 255 lie past the three capacities. All
        // four events still yield 1, and only entry 1 may change, to 40 + 0 * 256.
        p[4] = static_cast<BYTE>(box);
        p[5] = 40;
        EXPECT_EQ(1, SendEvent(frame, 24600, p.data()));
    }
    EXPECT_EQ(0, inbox->m_boxCapacity[0]);
    EXPECT_EQ(40, inbox->m_boxCapacity[1]);
    EXPECT_EQ(0, inbox->m_boxCapacity[2]);

    // Card book capacity (20746): at most 250; 0 or a failed answer changes nothing.
    struct {
        // The rows share one form, so each starts from the capacity the row before left. 120 is
        // stored as it is. 20746 is 0x510A, sent as 0x0A and 0x51, and is cut to 250. The 0 and
        // the failed 100 then leave that 250 alone.
        uint16_t value;
        BYTE status;
        int expected;
    } caps[] = {{120, 0, 120}, {20746, 0, 250}, {0, 0, 250}, {100, 1, 250}, {251, 0, 250}};
    for (const auto &c : caps) {
        std::vector<BYTE> p = Packet(62, 7);
        p[4] = static_cast<BYTE>(c.value);
        p[5] = static_cast<BYTE>(c.value >> 8);
        p[6] = c.status;
        SendEvent(frame, 20746, p.data());
        EXPECT_EQ(c.expected, book->m_cardCapacity) << c.value;
    }

    // Group name (20496): at most 32 characters whatever length byte 37 says.
    std::vector<BYTE> g = Packet(72, 39);
    // Byte 4 is the group's index and bytes 5 to 36 hold the name. A length of 250 taken at its
    // word would read far beyond this 39-byte packet.
    g[4] = 3;
    for (int i = 5; i < 37; ++i)
        g[i] = 'G';
    g[37] = 250;
    SendEvent(frame, 20496, g.data());
    EXPECT_EQ(std::string(32, 'G'), std::string(book->m_groupNames[3]));

    // New-message list (24584): at most 80 slots.
    std::vector<BYTE> n = Packet(107, 86);
    // The announced count of 200 is larger than the whole 86-byte packet, so it has to be cut
    // before any slot is read.
    n[84] = 200;
    SendEvent(frame, 24584, n.data());
    EXPECT_EQ(80, inbox->m_unreadTotal);

    // Emergency numbers (28680): at most three, each a 10-byte field read up to its zero byte.
    std::vector<BYTE> e = Packet(17, 39);
    std::memcpy(&e[4], "911\0\0\0\0\0\0\0", 10);
    // Ten digits fill the field and leave no zero byte, so the reader must stop at the field's
    // end. The fields start at 4, 14 and 24; the third stays empty but is still counted, and the
    // announced 9 becomes 3.
    std::memcpy(&e[14], "0123456789", 10);
    e[34] = 9;
    SendEvent(frame, 28680, e.data());
    EXPECT_EQ(3, frame->m_nEmergencyCount);
    EXPECT_STREQ("911", frame->m_szEmergency[0]);
    // Compared as ten raw bytes because this number fills its field completely.
    EXPECT_EQ(0, std::memcmp(frame->m_szEmergency[1], "0123456789", 10));
}

TEST_F(MainFrameTest, ActivationResultTextIsBuiltFromAtMostFourPiecesOf32)
{
    CFormVoiceCall *voice = dynamic_cast<CFormVoiceCall *>(frame->GetForm(0x3000));
    ASSERT_NE(nullptr, voice);
    ASSERT_NE(nullptr, voice->m_lblStatus.m_hWnd);

    // Nine pieces announced, every length 200: four pieces of 32 characters are taken.
    std::vector<BYTE> p = Packet(11, 189);
    p[4] = 9;
    for (int i = 0; i < 4; ++i) {
        // Piece i starts at byte 5 + 32 * i, so the fourth ends at byte 132 and the four length
        // bytes follow at 133 to 136. A fifth piece would already lie on those length bytes.
        std::memset(&p[5 + 32 * i], 'a' + i, 32);
        p[133 + i] = 200;
    }
    SendEvent(frame, 28681, p.data());
    CString text;
    voice->m_lblStatus.GetWindowText(text);
    EXPECT_EQ(std::string(32, 'a') + std::string(32, 'b') + std::string(32, 'c') + std::string(32, 'd'),
              std::string(text));
    EXPECT_TRUE(voice->m_lblStatus.IsBold());
    EXPECT_EQ(RGB(255, 0, 0), voice->m_lblStatus.GetTextColor());
    EXPECT_FALSE(voice->m_lblStatus.IsFlashing());
    EXPECT_TRUE(frame->DialTextInUse());
    // The form is brought up and messages are pumped before the screenshot, so that the label has
    // been painted.
    ASSERT_TRUE(frame->ShowVoiceCallForm(FALSE));
    Pump(200);
    EXPECT_TRUE(SaveScreenshot(frame->m_hWnd, LUMO_SHOT_DIR, "voicecall_activation_text"));

    // "Successful" is also told in a box, and the label keeps it.
    std::vector<BYTE> s = Packet(11, 189);
    s[4] = 1;
    std::memcpy(&s[5], "Successful", 10);
    // The text is copied without a terminating zero; this length alone says where it ends.
    s[133] = 10;
    Boxes().clear();
    SendEvent(frame, 28681, s.data());
    ASSERT_EQ(1u, Boxes().size());
    EXPECT_EQ("Programming Successful..", Boxes()[0]);
    voice->m_lblStatus.GetWindowText(text);
    EXPECT_EQ("Successful", std::string(text));

    // A failed answer (byte 188) changes nothing.
    s[188] = 1;
    // The same packet is reused with a different text, so a label that still reads "Successful"
    // shows that the failed answer was ignored.
    std::memcpy(&s[5], "Unsuccessful", 12);
    s[133] = 12;
    SendEvent(frame, 28681, s.data());
    voice->m_lblStatus.GetWindowText(text);
    EXPECT_EQ("Successful", std::string(text));
}

TEST_F(MainFrameTest, PhoneBookNoticesShowARealText)
{
    for (UINT code : {20744u, 20745u}) {
        Boxes().clear();
        std::vector<BYTE> p = Packet(static_cast<uint16_t>(code == 20744 ? 73 : 74), 4);
        SendEvent(frame, code, p.data());
        ASSERT_EQ(1u, Boxes().size());
        CString expected;
        ASSERT_TRUE(expected.LoadString(IDS_PB_DEVICE_NOTICE));
        EXPECT_EQ(std::string(expected), Boxes()[0]);
        // The expected text comes from the same resource as the box, so equality alone would also
        // pass if the resource held such a name. This check excludes that.
        EXPECT_EQ(std::string::npos, Boxes()[0].find("IDLUMO"));
    }
}

TEST_F(MainFrameTest, UnknownCodesChangeNothingAndYieldZero)
{
    // The packet pointer is null, so these codes must be turned away before any data is read.
    // Several lie directly below handled ones, such as 20743 below 20744 and 24599 below 24600.
    for (UINT code : {0u, 17u, 257u, 266u, 4097u, 12293u, 20743u, 24583u, 24599u, 28672u, 28683u, 65535u})
        EXPECT_EQ(0, SendEvent(frame, code, nullptr)) << code;
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(MainFrameTest, LinkDownForgetsTheDevicesMessagesAndSlotsAndHidesTheWindow)
{
    CFormInbox *inbox = dynamic_cast<CFormInbox *>(frame->GetForm(0xB000));
    ASSERT_NE(nullptr, inbox);
    g_smsList.RemoveAll();
    // The three messages differ only in their storage, so which of them survives depends on that
    // field alone.
    for (BYTE storage : {BYTE(0), BYTE(1), BYTE(2)}) {
        CSMSMsg m;
        m.storage = storage;
        m.box = 0;
        m.slot = 4;
        m.body = "hello";
        g_smsList.AddTail(m);
    }
    // Card and extended size are set beforehand so that their loss is visible after the event.
    g_cardReady.store(1);
    frame->SetExtendedSize();

    // The alert sounds, as the sound layer receives them.
    static std::vector<std::string> mci;
    mci.clear();
    // The hook is a plain function pointer, to which only a lambda without captures converts. That
    // is why the list it fills is static, and why it is cleared before use.
    SoundApi::s_pfnSendString = [](LPCSTR command, LPSTR, UINT, HWND) -> MCIERROR {
        mci.push_back(command);
        return 0;
    };
    EXPECT_EQ(1, SendEvent(frame, 259, nullptr));
    // Put back right after the event, before the checks and the later pumping, so only commands
    // sent during the event are recorded.
    SoundApi::s_pfnSendString = ::mciSendStringA;
    EXPECT_EQ(std::vector<std::string>{"stop MidiDemo"}, mci) << "the alert sounds stop";
    EXPECT_EQ(0, g_cardReady.load()) << "the card went with the modem";
    // The messages with storage 0 and 1 are gone; the one with storage 2 stays.
    ASSERT_EQ(1, g_smsList.GetCount());
    EXPECT_EQ(2, g_smsList.GetHead().storage);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(frame->IsMenuEntryVisible(i)) << i;
    EXPECT_TRUE(frame->IsMenuEntryVisible(3));
    EXPECT_EQ(0, frame->m_bExtendedSize);
    EXPECT_FALSE(frame->IsWindowVisible());
    EXPECT_EQ(static_cast<UINT>(IDI_NO_DEVICE), frame->GetTrayIconId());
    CString title;
    frame->GetWindowText(title);
    EXPECT_EQ("Tellaro - [MERO]", std::string(title));
    // The tray icon is checked only after messages have been pumped, unlike the state above, which
    // must hold as soon as the event returns.
    Pump(50);
    EXPECT_FALSE(frame->GetTrayIcon().IsHidden()) << "the tray icon shows while the window is hidden";
    // The list is global and would carry the remaining message into later tests.
    g_smsList.RemoveAll();
}

namespace {

// A main window whose close request the user cancels.
class CancellingFrame : public CMainFrame {
public:
    int closeRequests = 0;

protected:
    // The base handler is not called, so the window survives the request just as it does when the
    // user cancels.
    afx_msg void OnClose() { ++closeRequests; }
    DECLARE_MESSAGE_MAP()
};
// MFC looks through this map before the one of CMainFrame. Without the entry WM_CLOSE would reach
// the base class and the counter would stay at zero.
BEGIN_MESSAGE_MAP(CancellingFrame, CMainFrame)
    ON_WM_CLOSE()
END_MESSAGE_MAP()

}  // namespace

TEST_F(MainFrameTest, ACancelledExitAfterTheUserNameChangedKeepsSavingTheSettings)
{
    DestroyMainFrame(frame);
    CancellingFrame *cancelling = CreateMainFrame<CancellingFrame>();
    // The fixture's pointer takes over the new window so that TearDown destroys it even if a check
    // fails; the typed pointer remains for reading the counter.
    frame = cancelling;
    ASSERT_NE(nullptr, frame);
    Boxes().clear();

    frame->PostMessage(g_wmLumoCmd, 16, 0);
    PumpUntil([&] { return cancelling->closeRequests > 0; }, 3000);
    // Lets the handling that follows the close request finish, and gives a second request the
    // chance to appear in the count.
    Pump(50);
    EXPECT_EQ(1, cancelling->closeRequests);
    ASSERT_EQ(1u, Boxes().size());
    CString expected;
    ASSERT_TRUE(expected.LoadString(IDS_USER_CHANGED));
    EXPECT_EQ(std::string(expected), Boxes()[0]);
    EXPECT_TRUE(IsWindow(frame->m_hWnd));
    EXPECT_EQ(0, g_userConfig.m_skipSaveOnExit) << "the exit was cancelled: later changes are saved";

    // Without a cancel the window goes.
    DestroyMainFrame(frame);
    frame = CreateMainFrame();
    ASSERT_NE(nullptr, frame);
    // The handle is copied first because the frame object goes away with its window, and the wait
    // below needs something it can still ask about.
    HWND hwnd = frame->m_hWnd;
    frame->PostMessage(g_wmLumoCmd, 16, 0);
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(hwnd); }, 3000));
    // The window has closed itself, so TearDown must not be given the old pointer.
    frame = nullptr;
}

// Placement: the profile's 44-byte value places the window; any other size is ignored.
TEST(MainFramePlacement, StoredPlacementIsRestoredOnlyWhenWhole)
{
    ASSERT_TRUE(LoadLanguageLibrary());
    Seams seams;
    // The 40-byte case lacks the last four bytes of the structure, which are the bottom edge of
    // the rectangle. The left and top edges are still in the data, so using it partly would show
    // in the position.
    for (UINT size : {static_cast<UINT>(sizeof(WINDOWPLACEMENT)), 40u}) {
        WINDOWPLACEMENT wp = {};
        wp.length = sizeof wp;
        wp.showCmd = SW_SHOWNORMAL;
        wp.rcNormalPosition = {137, 151, 137 + 512, 151 + 200};
        g_app.WriteProfileBinary("Settings", "WindowPos", reinterpret_cast<const BYTE *>(&wp), size);
        CMainFrame *frame = CreateMainFrame();
        ASSERT_NE(nullptr, frame);
        RECT rc;
        GetWindowRect(frame->m_hWnd, &rc);
        if (size == sizeof(WINDOWPLACEMENT)) {
            EXPECT_EQ(137, rc.left);
            EXPECT_EQ(151, rc.top);
        } else {
            EXPECT_FALSE(rc.left == 137 && rc.top == 151) << "a 40-byte value is ignored";
        }
        EXPECT_EQ(512, rc.right - rc.left) << "the window is made compact after the placement";
        DestroyMainFrame(frame);
    }
    // Removes the stored value so that windows created later do not pick up this placement.
    g_app.WriteProfileString("Settings", "WindowPos", nullptr);
}
