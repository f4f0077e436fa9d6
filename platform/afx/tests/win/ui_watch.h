// Test support for windows that block their caller (message boxes, modal dialogs): a thread that
// waits for such a window of this or another process, reads what it shows and closes it.
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

struct SeenBox {
    HWND hwnd = nullptr;
    std::string caption;
    std::string text;                 // the message text (control 0xFFFF of a message box)
    std::string buttons[8];           // texts of the buttons with ids 1 to 7 ("" when absent)
    bool has[8] = {};
};

inline std::string WindowTextOf(HWND h)
{
    char buf[1024] = {};
    GetWindowTextA(h, buf, sizeof buf);
    return buf;
}

/** @brief The first visible dialog-class window of the process (0: this one), or null. */
inline HWND FindDialogOf(DWORD pid, const char *caption = nullptr)
{
    struct Ctx {
        DWORD pid;
        const char *caption;
        HWND found;
    } ctx = {pid != 0 ? pid : GetCurrentProcessId(), caption, nullptr};
    EnumWindows(
        [](HWND h, LPARAM lp) -> BOOL {
            Ctx *c = reinterpret_cast<Ctx *>(lp);
            DWORD owner = 0;
            GetWindowThreadProcessId(h, &owner);
            char cls[32] = {};
            GetClassNameA(h, cls, sizeof cls);
            if (owner != c->pid || std::string(cls) != "#32770" || !IsWindowVisible(h))
                return TRUE;
            if (c->caption != nullptr && WindowTextOf(h) != c->caption)
                return TRUE;
            c->found = h;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&ctx));
    return ctx.found;
}

inline SeenBox ReadBox(HWND h)
{
    SeenBox box;
    box.hwnd = h;
    box.caption = WindowTextOf(h);
    HWND text = GetDlgItem(h, 0xFFFF);
    if (text != nullptr)
        box.text = WindowTextOf(text);
    for (int id = 1; id <= 7; ++id) {
        HWND b = GetDlgItem(h, id);
        if (b != nullptr) {
            box.has[id] = true;
            box.buttons[id] = WindowTextOf(b);
        }
    }
    return box;
}

/** @brief Waits up to timeoutMs for a dialog window of the process; null when none came. */
inline HWND WaitForDialog(DWORD pid, int timeoutMs, const char *caption = nullptr)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        if (HWND h = FindDialogOf(pid, caption))
            return h;
        Sleep(20);
    }
    return nullptr;
}

/** @brief Watches for one message box, reads it, then presses the given button. */
class BoxWatcher {
public:
    explicit BoxWatcher(int pressId, DWORD pid = 0, int timeoutMs = 10000,
                        std::function<void(HWND)> beforePress = {})
        : beforePress_(std::move(beforePress)), thread_([this, pressId, pid, timeoutMs] {
              HWND h = WaitForDialog(pid, timeoutMs);
              if (h == nullptr)
                  return;
              Sleep(50);   // let the box finish its activation (the relabelling hook runs then)
              seen_ = ReadBox(h);
              if (beforePress_)
                  beforePress_(h);
              PostMessageA(h, WM_COMMAND, MAKEWPARAM(pressId, BN_CLICKED),
                           reinterpret_cast<LPARAM>(GetDlgItem(h, pressId)));
          })
    {
    }
    ~BoxWatcher()
    {
        if (thread_.joinable())
            thread_.join();
    }
    /** @brief Waits for the watcher and returns what it saw (hwnd null: nothing came). */
    const SeenBox &Seen()
    {
        if (thread_.joinable())
            thread_.join();
        return seen_;
    }
private:
    std::function<void(HWND)> beforePress_;
    SeenBox seen_;
    std::thread thread_;
};
