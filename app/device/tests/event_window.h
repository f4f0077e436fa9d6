// A stand-in main window for the device protocol's Windows tests: records the link's events
// (sent or posted), the commands and close requests it is given and the timers set on it, and
// finds, reads and answers the message boxes that another thread of the process shows.
#pragma once

#include <windows.h>

#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ioman.h"

class EventWindow {
public:
    struct Record {
        std::string what;   // "send", "post", "command", "close", "timer"
        UINT code;          // event code, command id or timer id
        LPARAM lParam;
    };
    using Handler = std::function<void(UINT code, LPARAM lParam)>;

    EventWindow() {
        static const ATOM atom = [] {
            WNDCLASSEXA wc = {};
            wc.cbSize = sizeof wc;
            wc.lpfnWndProc = &EventWindow::Proc;
            wc.hInstance = GetModuleHandleA(nullptr);
            wc.lpszClassName = "LumoTestEventWindow";
            return RegisterClassExA(&wc);
        }();
        (void)atom;
        m_hwnd = CreateWindowExA(0, "LumoTestEventWindow", "lumo", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100,
                                 nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        SetWindowLongPtrA(m_hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~EventWindow() { DestroyWindow(m_hwnd); }

    HWND Handle() const { return m_hwnd; }
    void SetHandler(Handler h) { m_handler = std::move(h); }
    // The link whose response watchdog this window's timer drives.
    void SetLink(CIOMan* io) { m_io = io; }

    std::vector<Record> Records() {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_records;
    }
    void Clear() {
        std::lock_guard<std::mutex> hold(m_lock);
        m_records.clear();
    }
    // "send 28673; post 28675 0; command 1006" style, lParam shown for values below 0x10000.
    std::string Joined() {
        std::string out;
        for (const Record& r : Records()) {
            out += out.empty() ? "" : "; ";
            out += r.what + " " + std::to_string(r.code);
            if (r.what != "command" && r.what != "close" && r.what != "timer" && r.lParam >= 0 && r.lParam < 0x10000)
                out += " " + std::to_string(r.lParam);
        }
        return out;
    }
    std::string Title() {
        char buf[256] = {};
        GetWindowTextA(m_hwnd, buf, sizeof buf);
        return buf;
    }

    // Handles this thread's messages until done() or timeoutMs; returns done().
    static bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs) {
        DWORD start = GetTickCount();
        for (;;) {
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                const MSG* outer = Dispatching();
                Dispatching() = &msg;
                DispatchMessageA(&msg);
                Dispatching() = outer;
            }
            if (done()) return true;
            if (GetTickCount() - start > timeoutMs) return false;
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        }
    }

    // A message box of the link that this process shows now, or null. Other programs on the
    // same desktop (tests running beside this one) show boxes of their own: those are left alone.
    static HWND FindBox() {
        struct Search {
            HWND found = nullptr;
        } search;
        EnumWindows(
            [](HWND wnd, LPARAM lParam) -> BOOL {
                DWORD pid = 0;
                GetWindowThreadProcessId(wnd, &pid);
                char cls[16] = {}, caption[16] = {};
                GetClassNameA(wnd, cls, sizeof cls);
                GetWindowTextA(wnd, caption, sizeof caption);
                if (pid != GetCurrentProcessId() || strcmp(cls, "#32770") != 0 || strcmp(caption, "LUMO") != 0)
                    return TRUE;
                reinterpret_cast<Search*>(lParam)->found = wnd;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&search));
        return search.found;
    }
    static std::string BoxText(HWND box) {
        char text[512] = {};
        GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
        return text;
    }
    // Presses the OK button of a box and waits (pumping) until the box is gone.
    static void CloseBox(HWND box) {
        PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), LPARAM(GetDlgItem(box, IDOK)));
        PumpUntil([&] { return !IsWindow(box); }, 5000);
    }
    // If a box is open: its text, and it is closed with OK; "" when there is none.
    static std::string TakeBox() {
        HWND box = FindBox();
        if (!box || !IsWindowVisible(box)) return "";
        std::string text = BoxText(box);
        CloseBox(box);
        return text;
    }

private:
    // The queued message that this thread is dispatching now, if any.
    static const MSG*& Dispatching() {
        static thread_local const MSG* current = nullptr;
        return current;
    }

    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<EventWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
        if (!self) return DefWindowProcA(hwnd, msg, wParam, lParam);
        if (msg == WM_LUMO_CMD) {
            // Posted: it is the message that PumpUntil is dispatching from the queue, or one that
            // the link's relay window passes on from there. Anything else was sent (from another
            // thread, or from this one, which is a direct call).
            const MSG* d = Dispatching();
            const bool fromQueue = d && d->hwnd == hwnd && d->message == msg && d->wParam == wParam &&
                                   d->lParam == lParam;
            const bool passedOn = d && self->m_io && self->m_io->PassingOnPostedEvent();
            bool posted = InSendMessageEx(nullptr) == ISMEX_NOSEND && (fromQueue || passedOn);
            bool sent = !posted;
            self->Add({sent ? "send" : "post", UINT(wParam), lParam});
            if (self->m_handler) self->m_handler(UINT(wParam), lParam);
            return 0;
        }
        if (msg == WM_COMMAND) {
            self->Add({"command", UINT(LOWORD(wParam)), lParam});
            return 0;
        }
        if (msg == WM_CLOSE) {
            self->Add({"close", 0, 0});
            return 0;
        }
        if (msg == WM_TIMER && wParam == CIOMan::kWatchdogTimer) {
            if (self->m_io) self->m_io->ResendCurrent();
            return 0;
        }
        if (msg == WM_TIMER) {
            KillTimer(hwnd, wParam);
            self->Add({"timer", UINT(wParam), 0});
            return 0;
        }
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    void Add(Record r) {
        std::lock_guard<std::mutex> hold(m_lock);
        m_records.push_back(std::move(r));
    }

    HWND m_hwnd = nullptr;
    CIOMan* m_io = nullptr;
    Handler m_handler;
    std::mutex m_lock;
    std::vector<Record> m_records;
};
