// Test support: a user on another thread who answers the program's modal prompts from a script
// (fills their fields and presses a button) and closes every message box with OK, noting what
// each showed. The prompts run on the test's own thread, as the program runs them.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "screen_shot.h"
#include "ui_watch.h"

/** One answer to a prompt: the texts typed into its fields, then the button pressed. */
struct PromptAnswer {
    std::vector<std::pair<int, std::string>> fields;
    int button = IDOK;
    std::string shot;   // when set: a picture of the prompt (fields filled) under this name
};

inline PromptAnswer Type(int id, const std::string &text, int button = IDOK)
{
    return PromptAnswer{{{id, text}}, button, {}};
}
inline PromptAnswer Press(int button) { return PromptAnswer{{}, button, {}}; }

class PromptOperator {
public:
    /**
     * @param shotFolder where pictures go
     * @param quietBoxes counts message boxes that a test records without a window (they tell
     *        the operator that a prompt answered, as a box on screen would)
     */
    explicit PromptOperator(std::string shotFolder = {}, std::atomic<int> *quietBoxes = nullptr)
        : m_shotFolder(std::move(shotFolder)), m_quietBoxes(quietBoxes), m_thread([this] { Run(); })
    {
    }
    ~PromptOperator()
    {
        m_stop = true;
        m_thread.join();
    }

    /** @brief Queues the answer for the next prompt of this caption. */
    void Answer(const std::string &caption, PromptAnswer answer)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_script[caption].push_back(std::move(answer));
    }
    /** @brief Runs @p wait on the user's thread before each answer to a prompt of this caption. */
    void Before(const std::string &caption, std::function<void(HWND)> wait)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_before[caption] = std::move(wait);
    }
    /** @brief Leaves windows of this caption alone (a sheet that the test itself plays). */
    void Ignore(const std::string &caption)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_ignored.push_back(caption);
    }
    /** @brief What came up, in order: prompt captions, "box: <text>", "unexpected: <caption>". */
    std::vector<std::string> Seen()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_seen;
    }
    void ClearSeen()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_seen.clear();
    }
    /** @brief The texts of the message boxes seen, joined by " | ". */
    std::string Boxes()
    {
        std::string out;
        for (const std::string &s : Seen())
            if (s.compare(0, 5, "box: ") == 0)
                out += (out.empty() ? "" : " | ") + s.substr(5);
        return out;
    }
    /** @brief How many prompts of this caption came up. */
    int Prompts(const std::string &caption)
    {
        int n = 0;
        for (const std::string &s : Seen())
            n += s == caption ? 1 : 0;
        return n;
    }
    /** @brief Answers not used yet. */
    size_t Left()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        size_t n = 0;
        for (auto &entry : m_script)
            n += entry.second.size();
        return n;
    }
    /** @brief The picture names that could not be saved. */
    std::vector<std::string> FailedShots()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_failedShots;
    }

private:
    static bool IsPromptCaption(const std::string &caption)
    {
        return caption == "Lock code" || caption == "Change Lockcode" || caption == "Verify PIN Code" ||
               caption == "PUK Code";
    }

    bool IsIgnored(const std::string &caption)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        for (const std::string &c : m_ignored)
            if (c == caption)
                return true;
        return false;
    }

    void Note(const std::string &what)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_seen.push_back(what);
    }

    void Run()
    {
        while (!m_stop) {
            HWND h = FindDialogOf(0);
            if (h == nullptr) {
                Sleep(10);
                continue;
            }
            const int quietBefore = m_quietBoxes != nullptr ? m_quietBoxes->load() : 0;
            const std::string caption = WindowTextOf(h);
            if (IsIgnored(caption)) {
                Sleep(10);
                continue;
            }
            int button = IDOK;
            if (!IsPromptCaption(caption) && GetDlgItem(h, 0xFFFF) != nullptr) {
                Sleep(30);
                Note("box: " + WindowTextOf(GetDlgItem(h, 0xFFFF)));
            } else {
                Note(caption);
                PromptAnswer answer{{}, IDCANCEL, {}};
                std::function<void(HWND)> wait;
                {
                    std::lock_guard<std::mutex> hold(m_lock);
                    if (m_before.count(caption) != 0)
                        wait = m_before[caption];
                    auto &queue = m_script[caption];
                    if (queue.empty()) {
                        m_seen.back() = "unexpected: " + caption;
                    } else {
                        answer = queue.front();
                        queue.pop_front();
                    }
                }
                if (wait)
                    wait(h);
                for (const auto &field : answer.fields)
                    SetDlgItemTextA(h, field.first, field.second.c_str());
                if (!answer.shot.empty() && !SaveWindowShot(h, m_shotFolder, answer.shot)) {
                    std::lock_guard<std::mutex> hold(m_lock);
                    m_failedShots.push_back(answer.shot);
                }
                button = answer.button;
            }
            PostMessageA(h, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(h, button)));
            // Until the window goes, another comes on top, or a box was recorded without one.
            const DWORD end = GetTickCount() + 5000;
            while (!m_stop && static_cast<LONG>(end - GetTickCount()) > 0) {
                if (!IsWindow(h) || !IsWindowVisible(h) || FindDialogOf(0) != h)
                    break;
                if (m_quietBoxes != nullptr && m_quietBoxes->load() != quietBefore)
                    break;
                Sleep(10);
            }
        }
    }

    std::string m_shotFolder;
    std::atomic<int> *m_quietBoxes;
    std::atomic<bool> m_stop{false};
    std::mutex m_lock;
    std::map<std::string, std::deque<PromptAnswer>> m_script;
    std::vector<std::string> m_seen;
    std::vector<std::string> m_failedShots;
    std::vector<std::string> m_ignored;
    std::map<std::string, std::function<void(HWND)>> m_before;
    std::thread m_thread;
};
