// The status bar, the device event flags, the notification popups and the alert sounds on a
// real main window, with a modem simulator of its own (simrun) that counts the follow-up
// requests. Screenshots go to <build>/screenshots.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app_user.h"
#include "card_state.h"
#include "device_link.h"
#include "device_protocol.h"
#include "ioman.h"
#include "mainframe_fixture.h"
#include "person.h"
#include "lumo_app.h"
#include "resource.h"
#include "rtheme.h"
#include "sim_fixtures.h"
#include "sms_list.h"
#include "settings_sheet.h"
#include "sound.h"
#include "splash_wnd.h"
#include "ui_watch.h"

#include <digitalv.h>

using namespace mainframe_test;

namespace {

CWinApp g_app("lumo_status_alerts_test");

std::string g_dataFolder;

struct AppSetUp {
    AppSetUp()
    {
        g_dataFolder = SetUpTestApp(g_app, "lumo_status_alerts_");
        g_userConfig.m_userFolder = g_dataFolder.c_str();
    }
} g_appSetUp;

// ---- The sound calls, recorded ---------------------------------------------------------------

std::vector<std::string> &SoundCalls()
{
    static std::vector<std::string> calls;
    return calls;
}
// What the recorded platform answers: PlaySound's result, and an error for the MCI commands that
// begin with a given word.
BOOL g_playSoundResult = TRUE;
std::string g_failingMciWord;
MCIERROR g_mciError = 0;
BOOL WINAPI RecordPlaySound(LPCSTR sound, HMODULE, DWORD flags)
{
    char line[400];
    std::snprintf(line, sizeof line, "PlaySound %s %#lx", sound != nullptr ? sound : "(null)",
                  static_cast<unsigned long>(flags));
    SoundCalls().push_back(line);
    return g_playSoundResult;
}
MCIERROR WINAPI RecordSendString(LPCSTR command, LPSTR, UINT, HWND notify)
{
    SoundCalls().push_back(std::string("mci ") + command + (notify != nullptr ? " ->window" : ""));
    if (!g_failingMciWord.empty() && std::strncmp(command, g_failingMciWord.c_str(), g_failingMciWord.size()) == 0)
        return g_mciError;
    return 0;
}
MCIERROR g_mp3OpenResult = 0;
MCIERROR WINAPI RecordSendCommand(MCIDEVICEID id, UINT msg, DWORD_PTR flags, DWORD_PTR param)
{
    char line[100];
    std::snprintf(line, sizeof line, "mcicmd %u %#x %#llx", id, msg, static_cast<unsigned long long>(flags));
    SoundCalls().push_back(line);
    if (msg == MCI_OPEN) {
        reinterpret_cast<MCI_OPEN_PARMSA *>(param)->wDeviceID = 7;
        return g_mp3OpenResult;
    }
    return 0;
}

struct SoundSeam {
    SoundSeam()
    {
        SoundCalls().clear();
        SoundApi::s_pfnPlaySound = &RecordPlaySound;
        SoundApi::s_pfnSendString = &RecordSendString;
        SoundApi::s_pfnSendCommand = &RecordSendCommand;
    }
    ~SoundSeam()
    {
        SoundApi::s_pfnPlaySound = ::PlaySoundA;
        SoundApi::s_pfnSendString = ::mciSendStringA;
        SoundApi::s_pfnSendCommand = ::mciSendCommandA;
    }
};

bool Has(const std::vector<std::string> &v, const std::string &line)
{
    return std::find(v.begin(), v.end(), line) != v.end();
}

// The bytes of built-in tune @p id in the language library.
std::string TuneBytes(UINT id)
{
    HINSTANCE lib = AfxGetResourceHandle();
    HRSRC found = ::FindResourceA(lib, MAKEINTRESOURCEA(id), "MIDI");
    HGLOBAL loaded = found != nullptr ? ::LoadResource(lib, found) : nullptr;
    const char *bytes = loaded != nullptr ? static_cast<const char *>(::LockResource(loaded)) : nullptr;
    return bytes != nullptr ? std::string(bytes, ::SizeofResource(lib, found)) : std::string();
}

std::string FileBytes(const std::string &path)
{
    std::string bytes;
    HANDLE f = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return bytes;
    char buf[4096];
    DWORD n = 0;
    while (::ReadFile(f, buf, sizeof buf, &n, nullptr) && n > 0)
        bytes.append(buf, n);
    ::CloseHandle(f);
    return bytes;
}

void PutFile(const std::string &path, const std::string &bytes)
{
    HANDLE f = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD n = 0;
    ::WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
    ::CloseHandle(f);
}

// A status answer as the simulator's "send" takes it.
std::string StatusHex(uint8_t phone, uint32_t flags, uint8_t sub = 0, uint8_t missed = 0)
{
    std::vector<BYTE> p(AnswerMinLength(1), 0);
    p[0] = 0x4B;
    p[2] = 1;
    p[14] = missed;
    p[15] = sub;
    p[16] = phone;
    p[43] = static_cast<BYTE>(flags);
    p[44] = static_cast<BYTE>(flags >> 8);
    std::string hex;
    char two[3];
    for (BYTE c : p) {
        std::snprintf(two, sizeof two, "%02x", c);
        hex += two;
    }
    return hex;
}

class StatusAlertsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(LoadLanguageLibrary());
        frame = CreateMainFrame();
        ASSERT_NE(nullptr, frame);
        g_userConfig.m_call.Option = 0x07;   // tray alert, popup, ring
        g_userConfig.m_sms.Option = 0x07;
        g_userConfig.m_lock.Option = 0;
    }
    void TearDown() override
    {
        g_ioman.Stop();
        Pump(50);
        DestroyMainFrame(frame);
        g_cardReady.store(0);
        g_callWaiting.store(0);
        g_incomingCallCount = 0;
        g_phoneBook.RemoveAll();
    }
    std::string PaneText(int index) { return frame->GetStatusBar().GetPaneText(index).GetString(); }
    int PaneWidth(int index)
    {
        RECT rc = {0, 0, 0, 0};
        frame->GetStatusBar().GetPaneRect(index, &rc);
        return rc.right - rc.left;
    }
    // The width of a text in the status bar's font.
    int TextWidth(const std::string &text)
    {
        HWND bar = frame->GetStatusBar().m_hWnd;
        HDC dc = ::GetDC(bar);
        HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessageA(bar, WM_GETFONT, 0, 0)));
        SIZE size = {};
        ::GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
        ::SelectObject(dc, old);
        ::ReleaseDC(bar, dc);
        return size.cx;
    }

    // The link up against the simulator, past the start-up chain: a status answer has reached
    // the display and the flag handling.
    bool StartLink(SimClient &sim)
    {
        if (const ::testing::AssertionResult connected = testsupport::ConnectSim(sim); !connected) {
            ADD_FAILURE() << connected.message();
            return false;
        }
        g_ioman.SetWatchdogIntervals(2000, 1000);
        g_ioman.SetPortLookup(testsupport::SimPortLookup(sim));
        if (!frame->StartDeviceLink() || !WaitForHandshake(sim))
            return false;
        g_cardReady.store(1);
        // The start-up chain goes on to its connecting state (which the next status answer
        // ends): then status answers until one reaches the display and the flag handling.
        PumpUntil([&] { return frame->m_bConnecting != 0 || frame->m_statusPollRunning.load() != 0; }, 8000);
        bool settled = false;
        for (int i = 0; i < 20 && !settled; ++i)
            settled = Deliver(sim, 2, 0);
        g_cardReady.store(1);
        return settled;
    }
    // The simulator sends a status answer; true once the window has handled it (display and
    // flags), which the status bar shows by its missed count: each answer carries another one
    // (1 to 9 in turn).
    bool Deliver(SimClient &sim, uint8_t phone, uint32_t flags, DWORD timeoutMs = 1000)
    {
        mark = static_cast<uint8_t>(mark % 9 + 1);
        const std::string before(frame->GetStatusBar().GetPaneText(9));
        if (!sim.Command("send " + StatusHex(phone, flags, 0, mark)))
            return false;
        return PumpUntil([&] { return std::string(frame->GetStatusBar().GetPaneText(9)) != before; }, timeoutMs);
    }

public:
    // While a box is open (its own message loop): a status answer that reaches the display.
    bool DeliverWhileOpen(SimClient &sim) { return Deliver(sim, 2, 0, 2000); }

protected:
    Seams seams;
    SoundSeam sounds;
    CMainFrame *frame = nullptr;
    uint8_t mark = 0;
};

}  // namespace

// ---- Status record -> panes -------------------------------------------------------------------

TEST_F(StatusAlertsTest, StatusRecordToPanes)
{
    struct Row {
        const char *what;
        uint8_t phone, sub, rssi, service, missed;
        uint16_t rx, tx;
        int unread;
        const char *general;
        UINT signal, data;
        const char *tooltip;
    } rows[] = {
        {"idle", 2, 0, 60, 1, 3, 0, 0, 7, "", IDI_SIGNAL_4, IDI_DATA_1, "Tellaro"},
        {"state 3, weak", 3, 0, 101, 3, 0, 0, 0, 0, "No service", IDI_SIGNAL_1, IDI_DATA_2, nullptr},
        {"voice call", 4, 1, 90, 1, 12, 0, 0, 123, "Call in progress", IDI_SIGNAL_3, IDI_NO_DATA, nullptr},
        {"data session", 4, 2, 97, 2, 0, 1234, 5, 0, "Rx : 123.4Kbps    Tx : 0.5Kbps", IDI_SIGNAL_2, IDI_DATA_3,
         nullptr},
        {"ringing, no signal", 5, 0, 0, 0, 1, 0, 0, 0, "Incoming call...", IDI_NO_SIGNAL, IDI_NO_DATA, nullptr},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        DeviceStatusRecord &s = g_ioman.Protocol().StatusRecord();
        s = DeviceStatusRecord{};
        s.phoneState = row.phone;
        s.subState = row.sub;
        s.signal = row.rssi;
        s.dataService = row.service;
        s.missedCalls = row.missed;
        s.rxRate = row.rx;
        s.txRate = row.tx;
        s.year = 2026;
        s.month = 12;
        s.day = 17;
        s.hour = 9;
        s.minute = 5;
        s.second = 7;
        g_unreadSmsCount = row.unread;
        frame->UpdateStatus();
        EXPECT_EQ(row.general, PaneText(1));
        EXPECT_EQ("17-12-2026 09:05:07", PaneText(11));
        char count[16];
        std::snprintf(count, sizeof count, ":%02d", row.unread);
        EXPECT_EQ(count, PaneText(7));
        std::snprintf(count, sizeof count, ":%02d", row.missed);
        EXPECT_EQ(count, PaneText(9));
        EXPECT_EQ(row.signal, frame->GetIconPane(0)->m_nLoadedIconId);
        EXPECT_EQ(static_cast<UINT>(IDI_NO_DATA), frame->GetIconPane(1)->m_nLoadedIconId);   // roaming: fixed
        EXPECT_EQ(row.data, frame->GetIconPane(2)->m_nLoadedIconId);
        EXPECT_EQ("", PaneText(4));
        EXPECT_EQ("", PaneText(10));
        // The general text is not cut off in its pane (the bar's font: Arial, 11 pixels).
        EXPECT_LE(TextWidth(PaneText(1)), PaneWidth(1)) << PaneText(1);
        if (row.tooltip != nullptr) {
            EXPECT_STREQ(row.tooltip, frame->GetTrayIcon().GetTooltipText());
        }
    }
    g_unreadSmsCount = 0;

    // The tooltips of the panes, shown over the text panes and the icon windows, and the bar's
    // height.
    EXPECT_STREQ("Radio Signal Strength Information.", frame->GetStatusBar().GetPane(3)->GetTooltip());
    EXPECT_STREQ("Time.", frame->GetStatusBar().GetPane(11)->GetTooltip());
    HWND tips = frame->GetStatusBar().GetToolTipCtrl();
    ASSERT_NE(nullptr, tips);
    std::vector<std::string> shown;
    for (int i = 0; i < static_cast<int>(::SendMessageA(tips, TTM_GETTOOLCOUNT, 0, 0)); ++i) {
        char text[1024] = {};
        TTTOOLINFOA ti = {};
        ti.cbSize = sizeof ti;
        ASSERT_TRUE(::SendMessageA(tips, TTM_ENUMTOOLSA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&ti)));
        ti.lpszText = text;
        ::SendMessageA(tips, TTM_GETTEXTA, sizeof text, reinterpret_cast<LPARAM>(&ti));
        const bool onWindow = (ti.uFlags & TTF_IDISHWND) != 0;
        shown.push_back(std::string(onWindow ? "icon " : "text ") + text);
    }
    EXPECT_EQ((std::vector<std::string>{"text General Status.", "icon Radio Signal Strength Information.",
                                        "icon Roaming status.", "icon Data service status.",
                                        "icon Unread SMS count.", "text Unread SMS count.",
                                        "icon Missed Call count.", "text Missed Call count.", "text Time."}),
              shown);
    RECT bar;
    frame->GetStatusBar().GetWindowRect(&bar);
    EXPECT_EQ(CMyStatusBar::kHeight, bar.bottom - bar.top);

    // A full status bar in the program's theme, to look at: bitmap 183 under the panes.
    CXTPPaintManager::SetCustomTheme(
        new RTheme([] { return static_cast<int>(g_ioman.Protocol().StatusRecord().deviceMode); }));
    DeviceStatusRecord &s = g_ioman.Protocol().StatusRecord();
    s.phoneState = 4;
    s.subState = 2;
    s.signal = 60;
    s.missedCalls = 2;
    s.rxRate = 1536;
    s.txRate = 153;
    g_unreadSmsCount = 5;
    frame->UpdateStatus();
    g_unreadSmsCount = 0;
    frame->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Pump(300);
    EXPECT_EQ("Rx : 153.6Kbps    Tx : 15.3Kbps", PaneText(1));
    EXPECT_LE(TextWidth(PaneText(1)), PaneWidth(1));
    // The counts take their 15-pixel panes whole, and the icons their 16 pixels.
    EXPECT_EQ(":05", PaneText(7));
    EXPECT_LE(TextWidth(PaneText(7)), PaneWidth(7));
    EXPECT_EQ(15, PaneWidth(7));
    RECT icon;
    frame->GetIconPane(0)->GetClientRect(&icon);
    EXPECT_EQ(16, icon.right);
    // The empty spacer before the clock shows the bitmap's colours, row by row.
    RECT spacer;
    ASSERT_TRUE(frame->GetStatusBar().GetPaneRect(10, &spacer));
    HBITMAP back = static_cast<RTheme *>(XTPPaintManager())->StatusBarBitmap();
    ASSERT_NE(nullptr, back);
    HDC mem = ::CreateCompatibleDC(nullptr);
    HGDIOBJ old = ::SelectObject(mem, back);
    HDC dc = ::GetDC(frame->GetStatusBar().m_hWnd);
    for (int y : {1, 11, 21})
        EXPECT_EQ(::GetPixel(mem, 0, y), ::GetPixel(dc, (spacer.left + spacer.right) / 2, y)) << "row " << y;
    ::ReleaseDC(frame->GetStatusBar().m_hWnd, dc);
    ::SelectObject(mem, old);
    ::DeleteDC(mem);
    EXPECT_TRUE(SaveScreenshot(frame->m_hWnd, LUMO_SHOT_DIR, "main_window_status"));

    // A weaker signal after a strong one: nothing of the old icon stays in the pane.
    auto signalPixels = [&] {
        HWND pane = frame->GetIconPane(0)->m_hWnd;
        RECT rc;
        ::GetClientRect(pane, &rc);
        HDC pdc = ::GetDC(pane);
        std::vector<COLORREF> px;
        for (int y = 0; y < rc.bottom; ++y)
            for (int x = 0; x < rc.right; ++x)
                px.push_back(::GetPixel(pdc, x, y));
        ::ReleaseDC(pane, pdc);
        return px;
    };
    s.signal = 103;
    frame->UpdateStatus();
    Pump(200);
    const std::vector<COLORREF> weak = signalPixels();
    frame->GetStatusBar().RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Pump(200);
    EXPECT_TRUE(weak == signalPixels());
    CXTPPaintManager::SetCustomTheme(nullptr);
}

// The fonts the windows ask for are served by metric-compatible ones: a text in Arial is as wide
// as in Liberation Sans (without them Wine falls back to a wider face, and status texts clip).
TEST_F(StatusAlertsTest, ArialHasItsOwnMetrics)
{
    HDC dc = ::GetDC(nullptr);
    auto width = [&](const char *face, const char *text) {
        HFONT font = ::CreateFontA(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                   CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face);
        HGDIOBJ old = ::SelectObject(dc, font);
        SIZE size = {};
        ::GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &size);
        ::SelectObject(dc, old);
        ::DeleteObject(font);
        return size.cx;
    };
    for (const char *text : {"Rx : 153.6Kbps    Tx : 15.3Kbps", "17-12-2026 09:05:07", "Incoming call..."}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(width("Liberation Sans", text), width("Arial", text));
        EXPECT_NE(width("DejaVu Sans", text), width("Arial", text));
    }
    ::ReleaseDC(nullptr, dc);
}

// ---- Device event flags -> follow-up requests ---------------------------------------------------

TEST_F(StatusAlertsTest, EachFlagStartsItsFollowUpOncePerChange)
{
    SimClient sim;
    ASSERT_TRUE(StartLink(sim));
    auto deliver = [&](uint8_t phone, uint32_t flags) { return Deliver(sim, phone, flags); };

    struct Step {
        uint32_t flags;
        uint8_t phone;
        uint16_t code;      // the request counted
        unsigned expected;  // how many of it the simulator has seen by then
    };
    struct Row {
        const char *what;
        std::vector<Step> steps;
    } rows[] = {
        {"ring: caller id once, not again while it rings",
         {{0x01, 5, 38, 1}, {0x01, 5, 38, 1}, {0x01, 4, 38, 1}, {0x00, 2, 38, 1}}},
        {"new messages: the list on every answer that carries the bit", {{0x02, 2, 107, 1}, {0x02, 2, 107, 2}, {0x00, 2, 107, 2}}},
        {"message during a ring: the list only", {{0x01, 5, 38, 1}, {0x03, 5, 107, 1}, {0x03, 5, 38, 1}, {0x00, 2, 107, 2}}},
        {"activation result", {{0x04, 2, 11, 1}, {0x00, 2, 11, 1}}},
        {"voice mail", {{0x10, 2, 108, 1}, {0x00, 2, 108, 1}}},
        {"call ended: the three call lists", {{0x40, 2, 180, 3}, {0x00, 2, 180, 3}}},
        {"call waiting", {{0x80, 4, 38, 1}, {0x80, 4, 38, 1}, {0x00, 4, 38, 1}}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(sim.Command("reset"));
        for (const Step &step : row.steps) {
            ASSERT_TRUE(deliver(step.phone, step.flags));
            // Whatever was queued has reached the simulator once the ring is empty again.
            PumpUntil([&] { return g_ioman.QueuedCount() == 0; }, 3000);
            Pump(300);
            EXPECT_EQ(step.expected, sim.Received(step.code)) << "flags " << step.flags;
        }
    }

    // The simulator rings: the caller's answer brings the popup, and the ring plays.
    // (The popups of the messages and voice mail above go first; the login with the modem may
    // have loaded the user's own call options.)
    for (POSITION pos = frame->GetPopupList().GetHeadPosition(); pos != nullptr;)
        static_cast<CXTPPopupControl *>(frame->GetPopupList().GetNext(pos))->Close();
    Pump(100);
    ASSERT_TRUE(frame->GetPopupList().IsEmpty());
    g_userConfig.m_call.Option = 0x07;
    g_userConfig.m_call.ring_index = 1;
    g_cardReady.store(1);
    SoundCalls().clear();
    ASSERT_TRUE(sim.Command("incoming 5551234"));
    ASSERT_TRUE(sim.Command("send " + StatusHex(5, 0x01)));
    ASSERT_TRUE(PumpUntil([&] { return frame->GetCurrentPopup() != nullptr; }, 5000));
    EXPECT_STREQ("\n\n[5551234]", frame->GetCurrentPopup()->GetItem(3)->GetCaption());
    EXPECT_TRUE(Has(SoundCalls(), "mci play MidiDemo from 0 notify ->window"));
    cSound().Reset();
}

// ---- Popups ----------------------------------------------------------------------------------

TEST_F(StatusAlertsTest, PopupsStackAboveTheNotificationArea)
{
    CPerson kim;
    kim.m_name = "  Kim Lee ";
    kim.m_home = "+82 0215550123";
    g_phoneBook.AddTail(kim);
    RECT work;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);

    frame->OnIncomingCall("0215550123");
    frame->OnSmsReceived(3, 2, 0, 1, 0, 0);
    Pump(400);
    ASSERT_EQ(2, frame->GetPopupList().GetCount());
    CXTPPopupControl *call = static_cast<CXTPPopupControl *>(frame->GetPopupList().GetHead());
    CXTPPopupControl *sms = static_cast<CXTPPopupControl *>(frame->GetPopupList().GetTail());
    EXPECT_EQ(sms, frame->GetCurrentPopup());

    // The first at the work area's corner, the second right above it.
    RECT rc;
    ::GetWindowRect(call->m_hWnd, &rc);
    EXPECT_EQ(work.right, rc.right);
    EXPECT_EQ(work.bottom, rc.bottom);
    EXPECT_EQ(170, rc.right - rc.left);
    EXPECT_EQ(130, rc.bottom - rc.top);
    RECT rc2;
    ::GetWindowRect(sms->m_hWnd, &rc2);
    EXPECT_EQ(rc.top, rc2.bottom);
    EXPECT_EQ(work.right, rc2.right);
    EXPECT_NE(0, GetWindowLongA(call->m_hWnd, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_NE(0, GetWindowLongA(call->m_hWnd, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);

    // The caller named from the phone book by the call log's rule.
    EXPECT_STREQ("Kim Lee (Home)\n\n[0215550123]", call->GetItem(3)->GetCaption());
    EXPECT_EQ(xtpPopupStateShow, call->GetPopupState());
    // Both popups on one picture.
    RECT both = {rc.left - 10, rc2.top - 10, work.right, work.bottom};
    EXPECT_TRUE(SaveScreenshot(sms->m_hWnd, LUMO_SHOT_DIR, "popups_stacked", &both));

    // A third goes above the second; when the lowest closes, the next one takes its place.
    frame->OnVoiceMailReceived(2);
    Pump(300);
    CXTPPopupControl *vm = frame->GetCurrentPopup();
    ASSERT_NE(nullptr, vm);
    RECT rc3;
    ::GetWindowRect(vm->m_hWnd, &rc3);
    EXPECT_EQ(rc2.top, rc3.bottom);
    EXPECT_TRUE(SaveScreenshot(vm->m_hWnd, LUMO_SHOT_DIR, "popup_voice_mail"));
    EXPECT_TRUE(SaveScreenshot(call->m_hWnd, LUMO_SHOT_DIR, "popup_call"));
    EXPECT_TRUE(SaveScreenshot(sms->m_hWnd, LUMO_SHOT_DIR, "popup_sms"));

    // The close button closes only; a click on the call's panel also brings the call forward.
    frame->SendMessage(XTP_WM_POPUPNOTIFY, xtpPopupItemClick, reinterpret_cast<LPARAM>(call->GetItem(5)));
    Pump(100);
    EXPECT_EQ(2, frame->GetPopupList().GetCount());
    EXPECT_EQ(nullptr, frame->GetCurrentPopup());
    frame->OnIncomingCall("");
    Pump(300);
    CXTPPopupControl *again = frame->GetCurrentPopup();
    ASSERT_NE(nullptr, again);
    RECT rc4;
    ::GetWindowRect(again->m_hWnd, &rc4);
    EXPECT_EQ(work.bottom, rc4.bottom);
    EXPECT_EQ(5, again->GetItemCount());   // an empty number: no caller line
    frame->m_nCurrentFormId = -1;
    frame->SendMessage(XTP_WM_POPUPNOTIFY, xtpPopupItemClick, reinterpret_cast<LPARAM>(again->GetItem(1)));
    EXPECT_TRUE(PumpUntil([&] { return frame->m_nCurrentFormId == CMainFrame::kFormVoiceCall; }, 2000));
    EXPECT_EQ(2, frame->GetPopupList().GetCount());

    // A click on the message popup's title brings the inbox, not the call.
    frame->m_nCurrentFormId = -1;
    frame->SendMessage(XTP_WM_POPUPNOTIFY, xtpPopupItemClick, reinterpret_cast<LPARAM>(sms->GetItem(sms->GetItemCount() - 2)));
    EXPECT_TRUE(PumpUntil([&] { return frame->m_nCurrentFormId == CMainFrame::kFormInbox; }, 2000));
    EXPECT_EQ(1, frame->GetPopupList().GetCount());
}

TEST_F(StatusAlertsTest, PopupClosesAfterItsShowTime)
{
    g_userConfig.m_call.Option = 0x02;
    frame->OnIncomingCall("123");
    CXTPPopupControl *popup = frame->GetCurrentPopup();
    ASSERT_NE(nullptr, popup);
    popup->SetShowDelay(200);   // the 30 s of the program, shortened
    SetCursorPos(0, 0);
    EXPECT_TRUE(PumpUntil([&] { return frame->GetPopupList().IsEmpty(); }, 3000));
    // No tray alert without option bit 0x01.
    EXPECT_FALSE(frame->GetTrayIcon().IsAnimating());
}

TEST_F(StatusAlertsTest, OptionsChooseTrayAlertAndPopup)
{
    g_userConfig.m_call.Option = 0x01;
    frame->OnIncomingCall("123");
    EXPECT_TRUE(frame->GetPopupList().IsEmpty());
    EXPECT_TRUE(frame->GetTrayIcon().IsAnimating());
    g_userConfig.m_sms.Option = 0x00;
    frame->OnSmsReceived(1, 1, 0, 0, 0, 0);
    EXPECT_TRUE(frame->GetPopupList().IsEmpty());
}

// ---- Sounds ----------------------------------------------------------------------------------

TEST_F(StatusAlertsTest, AlertsMakeTheirSoundCalls)
{
    const std::string folder = g_dataFolder;
    DeleteFileA((folder + "\\callsnd.mid").c_str());
    DeleteFileA((folder + "\\smssnd.mid").c_str());

    // No card: nothing at all.
    frame->PlayAlert(FALSE);
    EXPECT_TRUE(SoundCalls().empty());
    g_cardReady.store(1);

    // Ring tune 3: resource 214 written to the ring file and played in a loop (with notification).
    g_userConfig.m_call.ring_index = 3;
    frame->PlayAlert(FALSE);
    EXPECT_TRUE(Has(SoundCalls(), "mci stop MidiDemo"));
    EXPECT_TRUE(Has(SoundCalls(), "mci open \"" + folder + "\\callsnd.mid\" type sequencer alias MidiDemo"));
    EXPECT_TRUE(Has(SoundCalls(), "mci play MidiDemo from 0 notify ->window"));
    // The ring file holds tune 3 itself, not one of its neighbours.
    const std::string tune3 = TuneBytes(214);
    ASSERT_FALSE(tune3.empty());
    EXPECT_NE(TuneBytes(213), tune3);
    EXPECT_NE(TuneBytes(215), tune3);
    EXPECT_EQ(tune3, FileBytes(folder + "\\callsnd.mid"));
    // The end of the tune plays it again.
    SoundCalls().clear();
    frame->SendMessage(MM_MCINOTIFY, MCI_NOTIFY_SUCCESSFUL, 0);
    EXPECT_TRUE(Has(SoundCalls(), "mci play MidiDemo from 0 notify ->window"));

    // Answered: the ring stops and nothing plays.
    SoundCalls().clear();
    frame->PlayAlert(TRUE);
    EXPECT_TRUE(Has(SoundCalls(), "mci stop MidiDemo"));
    EXPECT_FALSE(Has(SoundCalls(), "mci play MidiDemo from 0 notify ->window"));

    // A wave file loops as a wave sound (a name with .wav before another extension too).
    g_userConfig.m_call.ring_index = 0;
    strcpy(g_userConfig.m_call.ring_path, "c:\\tunes\\bell.wav.mid");
    SoundCalls().clear();
    frame->PlayAlert(FALSE);
    EXPECT_TRUE(Has(SoundCalls(), "PlaySound C:\\TUNES\\BELL.WAV.MID 0x9"));

    // An MP3 that does not open: ring tune 1 and the message.
    strcpy(g_userConfig.m_call.ring_path, "c:\\tunes\\song.Mp3");
    g_mp3OpenResult = 277;
    SoundCalls().clear();
    cSound().Reset();
    frame->PlayAlert(FALSE);
    Pump();
    EXPECT_TRUE(Has(SoundCalls(), "mci open \"" + folder + "\\callsnd.mid\" type sequencer alias MidiDemo"));
    EXPECT_TRUE(Has(Boxes(), "File not found or format is invalid"));
    // One that opens plays through the MP3 device, repeating.
    g_mp3OpenResult = 0;
    SoundCalls().clear();
    frame->PlayAlert(FALSE);
    char play[64];
    std::snprintf(play, sizeof play, "mcicmd 7 %#x %#llx", MCI_PLAY,
                  static_cast<unsigned long long>(MCI_NOTIFY | MCI_DGV_PLAY_REPEAT));
    EXPECT_TRUE(Has(SoundCalls(), play));
    // Stopping closes it.
    SoundCalls().clear();
    frame->StopAlertSounds();
    std::snprintf(play, sizeof play, "mcicmd 7 %#x %#llx", MCI_CLOSE, static_cast<unsigned long long>(MCI_WAIT));
    EXPECT_TRUE(Has(SoundCalls(), play));

    // The message chime: resource 221 into the message file, once, without notification.
    SoundCalls().clear();
    frame->OnDeviceFlags(0x02, 2);
    EXPECT_TRUE(Has(SoundCalls(), "mci open \"" + folder + "\\smssnd.mid\" type sequencer alias MidiDemo"));
    EXPECT_TRUE(Has(SoundCalls(), "mci play MidiDemo from 0"));
    cSound().Reset();
}

// The Call page's Play, through the settings command: the main window's player stops what rings
// (the MP3 ring here), forgets its tune files and plays the choice once.
TEST_F(StatusAlertsTest, CallPagePreviewPlaysThroughTheMainWindowsPlayer)
{
    const std::string folder = g_dataFolder;
    const std::string wav = folder + "\\bell.wav", mp3 = folder + "\\song.mp3", mid = folder + "\\tune.mid";
    for (const std::string &path : {wav, mp3, mid})
        PutFile(path, "sound");
    PutFile(folder + "\\callsnd.mid", "the tune chosen before");
    g_cardReady.store(1);
    g_userConfig.m_call.ring_index = 0;
    strcpy(g_userConfig.m_call.ring_path, "c:\\tunes\\ring.mp3");
    g_mp3OpenResult = 0;
    frame->PlayAlert(FALSE);   // ringing: the MP3 device 7 plays

    char close7[64], play7[64];
    std::snprintf(close7, sizeof close7, "mcicmd 7 %#x %#llx", MCI_CLOSE, static_cast<unsigned long long>(MCI_WAIT));
    std::snprintf(play7, sizeof play7, "mcicmd 7 %#x %#llx", MCI_PLAY, static_cast<unsigned long long>(MCI_NOTIFY));
    const std::string purge = "PlaySound (null) 0x40";
    // First the stop (the MP3 device closed when one plays), then the player's reset.
    auto then = [&](bool mp3Plays, std::vector<std::string> more) {
        std::vector<std::string> all = {purge, "mci stop MidiDemo", purge};
        if (mp3Plays)
            all.push_back(close7);
        for (const char *line : {"PlaySound (null) 0x40", "mci stop MidiDemo", "mci close MidiDemo"})
            all.push_back(line);
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    struct Case {
        int item;
        std::string path;
        std::vector<std::string> calls;
    };
    const std::vector<Case> cases = {
        {2, "", then(true, {purge, "mci stop MidiDemo", "mci close all",
                            "mci open \"" + folder + "\\callsnd.mid\" type sequencer alias MidiDemo",
                            "mci play MidiDemo from 0"})},
        {10, wav, then(false, {"PlaySound " + wav + " 0x20003"})},
        {10, mid, then(false, {purge, "mci stop MidiDemo", "mci close all",
                               "mci open \"" + mid + "\" type sequencer alias MidiDemo", "mci play MidiDemo from 0"})},
        {10, mp3, then(false, {"mcicmd 0 0x803 0x2200", "mcicmd 7 0x814 0x100", play7})},
    };
    static std::vector<std::vector<std::string>> heard;
    static std::vector<std::string> tuneFile;
    static const std::vector<Case> *script;
    heard.clear();
    tuneFile.clear();
    script = &cases;
    static std::string callFile;
    callFile = folder + "\\callsnd.mid";
    // The user's hand inside the sheet's modal loop.
    ::SetTimer(nullptr, 0, 200, [](HWND, UINT, UINT_PTR id, DWORD) {
        CSettings *sheet = CSettings::FindOpen();
        if (sheet == nullptr)
            return;
        ::KillTimer(nullptr, id);
        sheet->SetActivePage(1);   // the Call page
        HWND page = sheet->m_call.m_hWnd;
        for (const Case &c : *script) {
            ::SendDlgItemMessageA(page, 1116, CB_SETCURSEL, c.item, 0);
            ::SetDlgItemTextA(page, 1117, c.path.c_str());
            SoundCalls().clear();
            ::SendMessageA(page, WM_COMMAND, MAKEWPARAM(1055, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(page, 1055)));
            heard.push_back(SoundCalls());
            tuneFile.push_back(FileBytes(callFile));
        }
        SoundCalls().clear();
        sheet->SendMessage(PSM_PRESSBUTTON, PSBTN_CANCEL);
    });
    frame->SendMessage(WM_COMMAND, ID_TB_SETTINGS, 0);
    ASSERT_EQ(cases.size(), heard.size());
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(cases[i].calls, heard[i]) << "case " << i;
    // The tune was written anew from resource 214, not played from the file chosen before.
    EXPECT_EQ(TuneBytes(214), tuneFile[0]);
    // The sheet's end stops the preview (the MP3 device too).
    EXPECT_TRUE(Has(SoundCalls(), "mci stop MidiDemo"));
    EXPECT_TRUE(Has(SoundCalls(), close7));
    EXPECT_TRUE(Boxes().empty());
    cSound().Reset();
    for (const std::string &path : {wav, mp3, mid})
        DeleteFileA(path.c_str());
}

// Every dialog box this thread shows while it is set: its text is kept and the box closed.
struct BoxWatch {
    BoxWatch() { s_hook = ::SetWindowsHookExA(WH_CBT, &Proc, nullptr, ::GetCurrentThreadId()); }
    ~BoxWatch() { ::UnhookWindowsHookEx(s_hook); }
    static LRESULT CALLBACK Proc(int code, WPARAM wParam, LPARAM lParam)
    {
        if (code == HCBT_ACTIVATE) {
            HWND w = reinterpret_cast<HWND>(wParam);
            char cls[32] = {};
            ::GetClassNameA(w, cls, sizeof cls);
            if (std::strcmp(cls, "#32770") == 0) {
                char text[512] = {};
                ::GetDlgItemTextA(w, 0xFFFF, text, sizeof text);
                Seen().push_back(text);
                ::PostMessageA(w, WM_COMMAND, IDOK, 0);
            }
        }
        return ::CallNextHookEx(s_hook, code, wParam, lParam);
    }
    static std::vector<std::string> &Seen()
    {
        static std::vector<std::string> seen;
        return seen;
    }
    static HHOOK s_hook;
};
HHOOK BoxWatch::s_hook = nullptr;

// The sound player's results, each from what the platform answered.
TEST_F(StatusAlertsTest, SoundPlayerResultCodes)
{
    const std::string folder = g_dataFolder;
    const std::string wav = folder + "\\a.wav", mid = folder + "\\a.mid", txt = folder + "\\a.txt",
                      bare = folder + "\\bare", dir = folder + "\\dir.mid";
    for (const std::string &path : {wav, mid, txt, bare})
        PutFile(path, "sound");
    CreateDirectoryA(dir.c_str(), nullptr);
    struct Case {
        const char *what;
        std::string path;
        BOOL playSound;
        const char *failingWord;
        MCIERROR error;
        int result;
    };
    const Case cases[] = {
        {"no such file", folder + "\\none.wav", TRUE, "", 0, cSound::kNotFound},
        {"a folder", dir, TRUE, "", 0, cSound::kNotFound},
        {"no extension", bare, TRUE, "", 0, cSound::kBadExtension},
        {"another extension", txt, TRUE, "", 0, cSound::kBadExtension},
        {"wave plays", wav, TRUE, "", 0, 0},
        {"wave refused", wav, FALSE, "", 0, cSound::kWaveFailed},
        {"tune plays", mid, TRUE, "", 0, 0},
        {"tune does not open", mid, TRUE, "open", 275, 275},
        {"no MIDI device", mid, TRUE, "play", 2, cSound::kNoMidiDevice},
        {"tune does not play", mid, TRUE, "play", 277, 277},
    };
    for (const Case &c : cases) {
        g_playSoundResult = c.playSound;
        g_failingMciWord = c.failingWord;
        g_mciError = c.error;
        EXPECT_EQ(c.result, cSound().Play(c.path.c_str(), 0)) << c.what;
    }
    g_playSoundResult = TRUE;
    g_failingMciWord.clear();

    // The built-in tunes: a missing one plays nothing, a file that cannot be written is -1.
    DeleteFileA((folder + "\\callsnd.mid").c_str());
    SoundCalls().clear();
    EXPECT_EQ(0, cSound().PlayMidiResource(9999, 0, 0));
    EXPECT_TRUE(SoundCalls().empty());
    const CString userFolder = g_userConfig.m_userFolder;
    g_userConfig.m_userFolder = (folder + "\\no such folder").c_str();
    EXPECT_EQ(-1, cSound().PlayMidiResource(cSound::kFirstRingTune, 0, 0));
    g_userConfig.m_userFolder = userFolder;
    EXPECT_EQ(0, cSound().PlayMidiResource(cSound::kMessageTune, 1, 0));
    EXPECT_EQ(TuneBytes(cSound::kMessageTune), FileBytes(folder + "\\smssnd.mid"));
    cSound().Reset();
    for (const std::string &path : {wav, mid, txt, bare})
        DeleteFileA(path.c_str());
    RemoveDirectoryA(dir.c_str());
}

TEST_F(StatusAlertsTest, NoAudioDeviceGivesNoBoxAndNoWait)
{
    BoxWatch boxes;
    BoxWatch::Seen().clear();
    // The real winmm: this machine has no audio device.
    SoundApi::s_pfnPlaySound = ::PlaySoundA;
    SoundApi::s_pfnSendString = ::mciSendStringA;
    SoundApi::s_pfnSendCommand = ::mciSendCommandA;
    g_cardReady.store(1);
    g_userConfig.m_call.ring_index = 2;
    const DWORD start = GetTickCount();
    frame->PlayAlert(FALSE);
    frame->OnDeviceFlags(0x02, 2);
    frame->PlayAlert(TRUE);
    cSound().Reset();
    EXPECT_LT(GetTickCount() - start, 5000u);
    // Neither through the program's message hook nor as a box of the system.
    EXPECT_TRUE(Boxes().empty());
    EXPECT_TRUE(BoxWatch::Seen().empty()) << BoxWatch::Seen().front();
    // The watch sees a box of the system when there is one.
    ::MessageBoxA(frame->m_hWnd, "probe", "LUMO", MB_OK);
    EXPECT_EQ(std::vector<std::string>{"probe"}, BoxWatch::Seen());
}

// ---- Look and splash ---------------------------------------------------------------------------

TEST_F(StatusAlertsTest, ThemedToolbarShowsTheLogoOnlyInDeviceMode2)
{
    auto *theme = new RTheme([] { return static_cast<int>(g_ioman.Protocol().StatusRecord().deviceMode); });
    CXTPPaintManager::SetCustomTheme(theme);
    CXTPToolBar *bar = frame->GetCommandBars()->GetAt(0);
    ASSERT_NE(nullptr, bar);
    RECT rc;
    bar->GetClientRect(&rc);
    BITMAP mark = {};
    ASSERT_NE(0, ::GetObjectA(theme->LogoBitmap(), sizeof mark, &mark));
    // A point of the card's body above its chip (4, 3 in the picture).
    const POINT logo = {rc.right - 8 - mark.bmWidth + 4, rc.bottom - 6 - mark.bmHeight + 3};
    auto pixel = [&] {
        bar->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        Pump(100);
        HDC dc = ::GetDC(bar->m_hWnd);
        const COLORREF c = ::GetPixel(dc, logo.x, logo.y);
        ::ReleaseDC(bar->m_hWnd, dc);
        return c;
    };
    DeviceStatusRecord &s = g_ioman.Protocol().StatusRecord();
    s = DeviceStatusRecord{};
    s.phoneState = 2;
    s.deviceMode = 2;
    frame->UpdateStatus();
    EXPECT_EQ(RGB(0x1d, 0x5a, 0x9c), pixel());
    EXPECT_TRUE(SaveScreenshot(frame->m_hWnd, LUMO_SHOT_DIR, "themed_command_bars"));
    s.deviceMode = 1;
    frame->UpdateStatus();
    EXPECT_NE(RGB(0x1d, 0x5a, 0x9c), pixel());
    CXTPPaintManager::SetCustomTheme(nullptr);
}

TEST(RThemeFrames, EachStepOfTheRuleInItsOrder)
{
    using F = RTheme::Frame;
    const struct {
        int a, b, c, d, e, f;
        F frame;
    } rows[] = {
        // 1. popup bars, not checked: filled when selected or pressed, even when disabled
        {0, 0, 1, 0, 0, 2, F::None},   {1, 0, 1, 0, 0, 2, F::Fill},   {0, 1, 0, 0, 0, 2, F::Fill},
        // 2. disabled: sunken only for selection 2 and 3
        {0, 0, 0, 0, 0, 0, F::None},   {1, 0, 0, 0, 0, 0, F::None},   {2, 0, 0, 0, 0, 0, F::Sunken},
        {3, 1, 0, 0, 0, 1, F::Sunken}, {3, 0, 0, 1, 0, 2, F::Sunken},
        // 3. checked, neither selected nor pressed
        {0, 0, 1, 1, 0, 0, F::None},   {0, 0, 1, 1, 1, 2, F::None},
        // 4. toolbars and checked popup entries: nothing
        {1, 0, 1, 0, 0, 1, F::None},   {1, 1, 1, 1, 1, 1, F::None},   {1, 0, 1, 1, 0, 2, F::None},
        // 5. menu bar: sunken when checked, open or held down by 2 or 3
        {1, 0, 1, 1, 0, 0, F::Sunken}, {0, 0, 1, 0, 1, 0, F::Sunken}, {0, 2, 1, 0, 0, 0, F::Sunken},
        {0, 3, 1, 0, 0, 0, F::Sunken},
        // 6. otherwise by selection and pressed state
        {1, 0, 1, 0, 0, 0, F::Raised}, {1, 1, 1, 0, 0, 0, F::Sunken}, {0, 1, 1, 0, 0, 0, F::Raised},
        {0, 0, 1, 0, 0, 0, F::None},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(testing::Message() << r.a << r.b << r.c << r.d << r.e << r.f);
        EXPECT_EQ(r.frame, RTheme::FrameFor(r.a, r.b, r.c, r.d, r.e, r.f));
    }

    // The frames in the theme's colours: raised light at the top left, sunken dark there.
    RTheme theme(nullptr);
    HDC mem = ::CreateCompatibleDC(nullptr);
    HDC screen = ::GetDC(nullptr);
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, 20, 20);
    ::ReleaseDC(nullptr, screen);
    HGDIOBJ old = ::SelectObject(mem, bitmap);
    CDC dc(mem);
    const RECT rc = {0, 0, 20, 20};
    auto corners = [&](int a, int b, int f) {
        dc.FillSolidRect(rc, RGB(1, 2, 3));
        theme.DrawRectangle(&dc, rc, a, b, TRUE, FALSE, FALSE, f);
        return std::make_pair(::GetPixel(mem, 0, 0), ::GetPixel(mem, 19, 19));
    };
    const COLORREF shadow = theme.m_clrShadow, light = theme.m_clrHighlight;
    EXPECT_EQ(std::make_pair(light, shadow), corners(1, 0, xtpBarTypeMenuBar));
    EXPECT_EQ(std::make_pair(shadow, light), corners(1, 1, xtpBarTypeMenuBar));
    EXPECT_EQ(std::make_pair(RGB(1, 2, 3), RGB(1, 2, 3)), corners(1, 0, xtpBarTypeNormal));
    theme.m_clrFill.SetCustomValue(RGB(200, 10, 10));
    EXPECT_EQ(std::make_pair(RGB(200, 10, 10), RGB(200, 10, 10)), corners(1, 0, xtpBarTypePopup));
    ::SelectObject(mem, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(mem);
}

TEST_F(StatusAlertsTest, BitmapToolbarIsMadeByItsClassNameAndStretchesItsBitmap)
{
    CRuntimeClass *cls = CRuntimeClass::FromName("RToolbar");
    ASSERT_NE(nullptr, cls);
    CXTPToolBar *bar = frame->GetCommandBars()->Add("Bitmap", xtpBarTop, cls);
    ASSERT_NE(nullptr, bar);
    ASSERT_TRUE(bar->IsKindOf(RUNTIME_CLASS(RToolbar)));
    RToolbar *own = static_cast<RToolbar *>(bar);
    // A 2 x 1 bitmap, red then blue: stretched, each half of the bar takes one colour.
    const DWORD pixels[2] = {0x00FF0000, 0x000000FF};
    HBITMAP bitmap = ::CreateBitmap(2, 1, 1, 32, pixels);
    own->SetBitmap(bitmap);
    RECT rc;
    bar->GetClientRect(&rc);
    ASSERT_GT(rc.right, 100);
    bar->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    Pump(100);
    HDC dc = ::GetDC(bar->m_hWnd);
    EXPECT_EQ(RGB(255, 0, 0), ::GetPixel(dc, 2, rc.bottom / 2));
    EXPECT_EQ(RGB(0, 0, 255), ::GetPixel(dc, rc.right - 3, rc.bottom / 2));
    ::ReleaseDC(bar->m_hWnd, dc);
    EXPECT_EQ(bitmap, own->GetBitmap());
}

TEST_F(StatusAlertsTest, SplashShowsCentredWithRoundCornersAndGoes)
{
    // Not without the command line's leave.
    EXPECT_EQ(nullptr, g_splashWnd);
    DestroyMainFrame(frame);
    // Long enough that a slow machine's screenshot does not outlast it.
    const UINT showMs = CSplashWnd::s_nShowMs;
    CSplashWnd::s_nShowMs = 60000;
    g_splashEnabled = true;
    frame = CreateMainFrame();
    g_splashEnabled = false;
    CSplashWnd::s_nShowMs = showMs;
    ASSERT_NE(nullptr, frame);
    ASSERT_NE(nullptr, g_splashWnd);
    HWND splash = g_splashWnd->m_hWnd;
    EXPECT_EQ(static_cast<LONG>(WS_POPUP), GetWindowLongA(splash, GWL_STYLE) & (WS_POPUP | WS_CAPTION));
    RECT rgn;
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(ERROR, GetWindowRgn(splash, region));
    GetRgnBox(region, &rgn);
    DeleteObject(region);
    EXPECT_NEAR(360, rgn.right - rgn.left, 1);   // the rounded region leaves the last column out
    EXPECT_NEAR(200, rgn.bottom - rgn.top, 1);
    // Rounded: the corners are cut away, the middle of each edge is inside.
    region = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(ERROR, GetWindowRgn(splash, region));
    for (POINT corner : {POINT{0, 0}, POINT{rgn.right - 1, 0}, POINT{0, rgn.bottom - 1}, POINT{rgn.right - 1, rgn.bottom - 1}})
        EXPECT_FALSE(PtInRegion(region, corner.x, corner.y)) << corner.x << "," << corner.y;
    for (POINT edge : {POINT{rgn.right / 2, 0}, POINT{0, rgn.bottom / 2}, POINT{rgn.right / 2, rgn.bottom - 2}})
        EXPECT_TRUE(PtInRegion(region, edge.x, edge.y)) << edge.x << "," << edge.y;
    DeleteObject(region);
    // The main window is not shown yet while it is made: the middle of the work area.
    RECT work, own;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    GetWindowRect(splash, &own);
    EXPECT_NEAR((work.left + work.right) / 2, (own.left + own.right) / 2, 1);
    EXPECT_NEAR((work.top + work.bottom) / 2, (own.top + own.bottom) / 2, 1);
    EXPECT_TRUE(SaveScreenshot(splash, LUMO_SHOT_DIR, "splash"));

    // A key press hides it and goes no further; the timer would have done the same.
    MSG key = {frame->m_hWnd, WM_KEYDOWN, 'A', 0, 0, {0, 0}};
    EXPECT_TRUE(CSplashWnd::PreTranslateAppMessage(&key));
    EXPECT_EQ(nullptr, g_splashWnd);
    EXPECT_FALSE(IsWindow(splash));
    EXPECT_FALSE(CSplashWnd::PreTranslateAppMessage(&key));

    // Left alone, it goes by itself after its two seconds (counted from before the window is
    // made, so never less).
    DestroyMainFrame(frame);
    const DWORD start = GetTickCount();
    g_splashEnabled = true;
    frame = CreateMainFrame();
    g_splashEnabled = false;
    ASSERT_NE(nullptr, frame);
    ASSERT_NE(nullptr, g_splashWnd);
    EXPECT_TRUE(PumpUntil([] { return g_splashWnd == nullptr; }, 10000));
    EXPECT_GE(GetTickCount() - start, 1900u);
}

TEST_F(StatusAlertsTest, FinishedFormsFitTheWindowsWidth)
{
    frame->m_nCurrentFormId = CMainFrame::kFormInternet;
    frame->SetExtendedSize();
    RECT client;
    frame->GetClientRect(&client);
    const struct {
        int id;
        const char *name;
    } forms[] = {{CMainFrame::kFormInternet, "form_internet"},   {CMainFrame::kFormVoiceCall, "form_voicecall"},
                 {CMainFrame::kFormSms, "form_sms_compose"},      {CMainFrame::kFormPhoneBook, "form_phonebook"},
                 {CMainFrame::kFormInbox, "form_inbox"},          {CMainFrame::kFormLog, "form_log"},
                 {CMainFrame::kFormSettings, "form_settings"}};
    for (const auto &f : forms) {
        SCOPED_TRACE(f.name);
        RCObject *node = frame->GetFramework().FindById(f.id);
        ASSERT_NE(nullptr, node);
        frame->GetFramework().ActivateObject(node);
        Pump(100);
        CWnd *form = frame->GetForm(f.id);
        ASSERT_NE(nullptr, form);
        // Every control of the form lies inside the window's client area.
        RECT inside;
        frame->GetClientRect(&inside);
        ::ClientToScreen(frame->m_hWnd, reinterpret_cast<POINT *>(&inside.left));
        ::ClientToScreen(frame->m_hWnd, reinterpret_cast<POINT *>(&inside.right));
        std::vector<HWND> controls;
        EnumChildWindows(
            form->m_hWnd,
            [](HWND c, LPARAM list) {
                reinterpret_cast<std::vector<HWND> *>(list)->push_back(c);
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&controls));
        EXPECT_FALSE(controls.empty());
        for (HWND c : controls) {
            if (!IsWindowVisible(c))
                continue;
            RECT rc;
            GetWindowRect(c, &rc);
            char cls[64] = {};
            GetClassNameA(c, cls, sizeof cls);
            EXPECT_LE(rc.right, inside.right) << cls << " id " << GetDlgCtrlID(c);
            EXPECT_GE(rc.left, inside.left) << cls << " id " << GetDlgCtrlID(c);
        }
        EXPECT_TRUE(SaveScreenshot(frame->m_hWnd, LUMO_SHOT_DIR, f.name));
    }
}

TEST_F(StatusAlertsTest, StoreNoticeIsShownOncePerChange)
{
    frame->OnDeviceFlags(0x08, 2);
    Pump();
    ASSERT_EQ(1u, Boxes().size());
    EXPECT_NE(std::string::npos, Boxes()[0].find("(100 percent free)")) << Boxes()[0];
    frame->OnDeviceFlags(0x08, 2);
    Pump();
    EXPECT_EQ(1u, Boxes().size());
    frame->OnDeviceFlags(0x00, 2);
    frame->OnDeviceFlags(0x08, 2);
    Pump();
    EXPECT_EQ(2u, Boxes().size());
    // The figure is the inbox form's: three messages in the modem's inbox leave 98 percent.
    for (int i = 0; i < 3; ++i) {
        CSMSMsg m;
        m.storage = 0;
        m.box = 0;
        g_smsList.AddTail(m);
    }
    frame->OnDeviceFlags(0x00, 2);
    frame->OnDeviceFlags(0x08, 2);
    Pump();
    g_smsList.RemoveAll();
    ASSERT_EQ(3u, Boxes().size());
    EXPECT_NE(std::string::npos, Boxes()[2].find("(98 percent free)")) << Boxes()[2];
}

// The store notice and the message of an MP3 ring that does not open come from a status answer,
// which the link's I/O thread hands over and waits on: while either box is open, the link goes
// on answering (the next status answers reach the display).
namespace {
StatusAlertsTest *g_linkTest = nullptr;
SimClient *g_linkSim = nullptr;
int g_answersWhileOpen = 0;
int CountAnswersWhileOpen(LPCTSTR text, UINT flags)
{
    AnswerBox(text, flags);
    g_answersWhileOpen = 0;
    for (int i = 0; i < 2; ++i)
        g_answersWhileOpen += g_linkTest->DeliverWhileOpen(*g_linkSim) ? 1 : 0;
    return IDOK;
}
}  // namespace

TEST_F(StatusAlertsTest, TheLinkGoesOnWhileAStatusAnswersBoxIsOpen)
{
    SimClient sim;
    ASSERT_TRUE(StartLink(sim));
    g_linkTest = this;
    g_linkSim = &sim;
    CMainFrame::s_pfnMessageHook = &CountAnswersWhileOpen;
    g_userConfig.m_call.Option = 0x04;   // the ring, no popup
    g_userConfig.m_call.ring_index = 0;
    strcpy(g_userConfig.m_call.ring_path, "c:\\tunes\\gone.mp3");
    g_mp3OpenResult = 277;
    struct Row {
        const char *what;
        uint8_t phone;
        uint32_t flags;
        const char *box;
    } rows[] = {
        {"store notice", 2, 0x08, "percent free"},
        {"MP3 ring that does not open", 5, 0x01, "File not found or format is invalid"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(Deliver(sim, 2, 0));
        Pump(100);
        Boxes().clear();
        g_answersWhileOpen = -1;
        ASSERT_TRUE(Deliver(sim, row.phone, row.flags, 8000));
        EXPECT_TRUE(PumpUntil([&] { return g_answersWhileOpen >= 0; }, 10000)) << "no box";
        ASSERT_EQ(1u, Boxes().size());
        EXPECT_NE(std::string::npos, Boxes()[0].find(row.box)) << Boxes()[0];
        EXPECT_EQ(2, g_answersWhileOpen) << "the status answers stopped while the box was open";
    }
    g_mp3OpenResult = 0;
    cSound().Reset();
    CMainFrame::s_pfnMessageHook = &AnswerBox;
}

// The settings' Information page counts the inbox form's messages: three in the modem's inbox.
TEST_F(StatusAlertsTest, InformationPageShowsTheInboxFigures)
{
    for (int i = 0; i < 3; ++i) {
        CSMSMsg m;
        m.storage = 0;
        m.box = 0;
        g_smsList.AddTail(m);
    }
    std::string modemInbox;
    {
        BoxWatcher watcher(IDCANCEL, 0, 10000, [&modemInbox](HWND sheet) {
            ::SendMessageA(sheet, PSM_SETCURSEL, 5, 0);   // the Information page
            const HWND page = reinterpret_cast<HWND>(::SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
            char text[32] = {};
            ::GetDlgItemTextA(page, 1217, text, sizeof text);
            modemInbox = text;
        });
        frame->SendMessage(WM_COMMAND, ID_VIEW_SETTINGS, 0);
        EXPECT_NE(nullptr, watcher.Seen().hwnd);
    }
    g_smsList.RemoveAll();
    EXPECT_EQ("003/200", modemInbox);
}
