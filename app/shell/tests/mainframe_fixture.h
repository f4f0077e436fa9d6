// The main window in a test program: the language library, an application object with a
// registry key of its own, the tray's shell call and message boxes answered by the test.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "afxwin.h"
#include "app_user.h"
#include "device_link.h"
#include "mainfrm.h"
#include "proto_requests.h"
#include "screen_shot.h"
#include "test_app.h"

namespace mainframe_test {

// Message boxes: their texts, answered with OK.
inline std::vector<std::string> &Boxes()
{
    static std::vector<std::string> boxes;
    return boxes;
}
inline int AnswerBox(LPCTSTR text, UINT)
{
    Boxes().push_back(text != nullptr ? text : "");
    return IDOK;
}

// The shell's notification-area calls: the message and the entry's icon; the shell refuses the
// first `refusals` calls.
struct TrayCall {
    DWORD message;
    HICON icon;
};
inline std::vector<TrayCall> &TrayCalls()
{
    static std::vector<TrayCall> calls;
    return calls;
}
inline int &TrayRefusals()
{
    static int refusals = 0;
    return refusals;
}
inline BOOL FakeNotifyIcon(DWORD message, NOTIFYICONDATAA *data)
{
    TrayCalls().push_back({message, data->hIcon});
    if (TrayRefusals() > 0) {
        --TrayRefusals();
        return FALSE;
    }
    return TRUE;
}

using testsupport::LoadLanguageLibrary;
using testsupport::Pump;
using testsupport::PumpUntil;

// The modem accepted the handshake: the window asks for the card's PIN state, so the simulator
// (a SimClient) has received more than `before` requests 120.
template <class Sim>
bool WaitForHandshake(Sim &sim, unsigned before = 0, DWORD timeoutMs = 10000)
{
    return PumpUntil([&] { return sim.Received(120) > before; }, timeoutMs);
}

// Seams of the window set for a test and put back afterwards.
struct Seams {
    Seams()
    {
        Boxes().clear();
        TrayCalls().clear();
        TrayRefusals() = 0;
        CMainFrame::s_pfnMessageHook = &AnswerBox;
        CXTTrayIcon::s_pfnNotifyIcon = &FakeNotifyIcon;
        CMainFrame::s_nTrayRetryMs = 1;
    }
    ~Seams()
    {
        CMainFrame::s_pfnMessageHook = nullptr;
        CMainFrame::s_nTrayRetryMs = 1000;
    }
};

// Creates a main window (of class T) as the application object does, shown and compact.
template <class T = CMainFrame>
T *CreateMainFrame()
{
    T *frame = new T;
    AfxGetApp()->m_pMainWnd = frame;
    if (!frame->LoadFrame(128, 0x00CF8000)) {
        // Said for the test's log: whether windows can be made at all on this screen.
        const DWORD error = ::GetLastError();
        HWND probe = ::CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        std::fprintf(stderr, "main window not made (error %lu); a plain window %s\n", error,
                     probe != nullptr ? "can be made" : "cannot be made either");
        if (probe != nullptr)
            ::DestroyWindow(probe);
        AfxGetApp()->m_pMainWnd = nullptr;
        return nullptr;
    }
    frame->SetCompactSize();
    frame->ShowWindow(SW_SHOW);
    frame->UpdateWindow();
    Pump(50);
    return frame;
}

inline void DestroyMainFrame(CWnd *frame)
{
    if (frame != nullptr && frame->m_hWnd != nullptr && IsWindow(frame->m_hWnd))
        frame->DestroyWindow();
    AfxGetApp()->m_pMainWnd = nullptr;
    Pump(20);
}

// Saves a window (or the given part of the screen) as <folder>/<name>.png (a Unix folder).
inline bool SaveScreenshot(HWND window, const std::string &folder, const std::string &name,
                           const RECT *area = nullptr)
{
    return SaveWindowShot(window, folder, name, area, 1500);
}

// Message boxes answered with Cancel, recorded.
inline int CancelBox(LPCTSTR text, UINT)
{
    Boxes().push_back(text != nullptr ? text : "");
    return IDCANCEL;
}

// A text of the language library.
inline std::string LoadText(UINT id)
{
    CString s;
    s.LoadString(id);
    return std::string(s);
}

// The framework set up for a test program: its registry key, a data folder of its own in the
// temporary folder (the modem's user report logs in there), the common controls. Returns the
// data folder.
inline std::string SetUpTestApp(CWinApp &app, const char *tag)
{
    testsupport::TestWindows windows(app, testsupport::kTestCompany);
    char tmp[MAX_PATH];
    GetTempPathA(MAX_PATH, tmp);
    std::string data = std::string(tmp) + tag + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(data.c_str(), nullptr);
    g_userConfig.UseDataFolder(data.c_str());
    return data;
}

// After the link came up: the start-up chain runs up to its connecting state, which the test
// ends at once (no user logs in to end it), and the status poll stays off, so that the status a
// test sets stays as it is. False when the chain did not get there.
inline bool SettleStartupChain(CMainFrame *frame)
{
    // Connecting: the connecting poll runs; a reduced start: the status poll runs at once.
    if (!PumpUntil([&] { return frame->m_bConnecting != 0 || frame->m_statusPollRunning.load() != 0; }, 20000))
        return false;
    Pump(100);
    frame->CancelBusy();
    frame->KillTimer(CMainFrame::kTimerConnecting);
    frame->KillTimer(CMainFrame::kTimerStatusPoll);
    frame->m_bConnecting = 0;
    Pump(300);
    return true;
}

// Requests go one at a time, and an answer releases the next request before its own events are
// delivered; the answer after it is read only once they have been. So when the second of two
// requests queued now reaches the simulator (a SimClient), every answer to what was queued
// before has been read and handled.
template <class Sim>
bool LinkBarrier(Sim &sim, DWORD timeoutMs = 8000)
{
    const unsigned before = sim.Received(kReqServiceInfo);
    CDeviceProtocol &protocol = g_ioman.Protocol();
    if (!protocol.QueueBuiltRequest(MakeHeaderOnly(kReqServiceInfo)) ||
        !protocol.QueueBuiltRequest(MakeHeaderOnly(kReqServiceInfo)))
        return false;
    return PumpUntil([&] { return sim.Received(kReqServiceInfo) >= before + 2; }, timeoutMs);
}

// No call is placed before the modem has told its emergency numbers (answer 17, asked by the
// logged-in user's queries, or by the test): true once the main window holds them.
inline bool WaitForEmergencyNumbers(CMainFrame *frame, DWORD timeoutMs = 20000)
{
    return PumpUntil([&] { return frame->m_nEmergencyCount > 0; }, timeoutMs);
}

inline LRESULT SendEvent(CWnd *frame, UINT code, const void *record)
{
    return frame->SendMessage(g_wmLumoCmd, code, reinterpret_cast<LPARAM>(record));
}

}  // namespace mainframe_test
