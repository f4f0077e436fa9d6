// LinkHostWindow: a small window that stands in for the program's main window towards the device
// link. It receives the link's events ("LUMO CMD MSG") and its response watchdog timer, whose
// expiry it turns into CIOMan::ResendCurrent, and keeps a record of what arrived. Used by the
// link's tests and its demo; in the program the main window has this role.
//
// Create it on the thread that starts and stops the link (the UI thread) and pump that thread's
// messages (PumpUntil) while waiting for the link.
#pragma once

#include <windows.h>

#include <functional>
#include <mutex>
#include <vector>

#include "ioman.h"

class LinkHostWindow {
public:
    struct Event {
        UINT code;
        LPARAM lParam;
        bool sent;      // delivered by a synchronous send from another thread (not posted)
        DWORD tick;     // GetTickCount when it arrived
    };
    // Called for each event inside the window procedure, while a sending thread waits.
    using Handler = std::function<void(const Event& event)>;

    explicit LinkHostWindow(CIOMan& io);
    ~LinkHostWindow();
    LinkHostWindow(const LinkHostWindow&) = delete;
    LinkHostWindow& operator=(const LinkHostWindow&) = delete;

    // Creates the window on the calling thread and makes it the link's main window.
    bool Create();
    HWND Handle() const { return m_hwnd; }

    void SetHandler(Handler handler) { m_handler = std::move(handler); }
    std::vector<Event> Events() const;
    size_t Count(UINT code) const;
    void ClearEvents();
    unsigned WatchdogExpiries() const { return m_watchdogExpiries; }

    // Handles this thread's messages until done() holds or timeoutMs have passed; returns done().
    static bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs);
    // Handles this thread's messages for ms milliseconds.
    static void Pump(DWORD ms);

private:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam);

    CIOMan& m_io;
    HWND m_hwnd;
    Handler m_handler;
    mutable std::mutex m_lock;
    std::vector<Event> m_events;
    unsigned m_watchdogExpiries;
};
