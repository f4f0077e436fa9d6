// LinkHostWindow: stand-in main window of the device link (see link_host_window.h).
#include "link_host_window.h"

#include <algorithm>

#include "message_window.h"

namespace {

const wchar_t kClassName[] = L"LumoLinkHostWindow";

}  // namespace

LinkHostWindow::LinkHostWindow(CIOMan& io) : m_io(io), m_hwnd(nullptr), m_watchdogExpiries(0) {}

// The link's main window is cleared only if it is still this one, so a window set later by someone
// else stays in place. Clearing comes before destruction so that the link is not left holding a
// dead handle. DestroyWindow works only on the thread that created the window, so the object must
// be destroyed on the thread that called Create.
LinkHostWindow::~LinkHostWindow()
{
    if (m_hwnd != nullptr) {
        if (m_io.GetMainWindow() == m_hwnd)
            m_io.SetMainWindow(nullptr);
        DestroyWindow(m_hwnd);
    }
}

bool LinkHostWindow::Create()
{
    m_hwnd = CreateMessageWindow(kClassName, &LinkHostWindow::WindowProc, L"lumo link", this);
    if (m_hwnd == nullptr)
        return false;
    m_io.SetMainWindow(m_hwnd);
    return true;
}

LRESULT CALLBACK LinkHostWindow::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Null for the messages that arrive while CreateWindowExW is still running, because the owner
    // is stored only after it returns. Those go to the default handling.
    auto* self = reinterpret_cast<LinkHostWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self != nullptr)
        return self->OnMessage(msg, wParam, lParam);
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

LRESULT LinkHostWindow::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_LUMO_CMD) {
        // The I/O thread's synchronous sends come as callback sends (see CIOMan::SendEvent).
        const bool sent = (InSendMessageEx(nullptr) & (ISMEX_SEND | ISMEX_CALLBACK)) != 0;
        const Event event{UINT(wParam), lParam, sent, GetTickCount()};
        {
            // The lock covers only the append. It is released before the handler runs, so a
            // handler can call Events, Count or ClearEvents without blocking on this non-recursive
            // mutex.
            std::lock_guard<std::mutex> hold(m_lock);
            m_events.push_back(event);
        }
        if (m_handler)
            m_handler(event);
        return 0;
    }
    if (msg == WM_TIMER && wParam == CIOMan::kWatchdogTimer) {
        ++m_watchdogExpiries;
        m_io.ResendCurrent();
        return 0;
    }
    return DefWindowProcW(m_hwnd, msg, wParam, lParam);
}

std::vector<LinkHostWindow::Event> LinkHostWindow::Events() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_events;
}

size_t LinkHostWindow::Count(UINT code) const
{
    std::lock_guard<std::mutex> hold(m_lock);
    size_t n = 0;
    for (const Event& e : m_events)
        n += e.code == code;
    return n;
}

void LinkHostWindow::ClearEvents()
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_events.clear();
}

bool LinkHostWindow::PumpUntil(const std::function<bool()>& done, DWORD timeoutMs)
{
    const DWORD start = GetTickCount();
    for (;;) {
        MSG msg;
        // A null window filter takes the messages of every window of this thread. PeekMessageW
        // also delivers sends waiting from other threads, which go straight to the window
        // procedure and never appear in msg.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (done && done())
            return true;
        // Unsigned subtraction stays right when the tick count wraps: start 0xFFFFFFF0 and now
        // 0x10 give 32 ms.
        const DWORD elapsed = GetTickCount() - start;
        if (elapsed >= timeoutMs)
            return done ? done() : true;
        // Waits in slices of at most 20 ms, so a condition changed by another thread is noticed
        // even when no message arrives. With 50 ms allowed and 45 gone the slice is 5 ms; the
        // check above keeps the subtraction from going below zero.
        MsgWaitForMultipleObjectsEx(0, nullptr, (std::min)(DWORD(20), timeoutMs - elapsed), QS_ALLINPUT,
                                    MWMO_INPUTAVAILABLE);
    }
}

void LinkHostWindow::Pump(DWORD ms)
{
    PumpUntil(nullptr, ms);
}
