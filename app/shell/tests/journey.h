// Journeys: lumo.exe itself, started as the run command starts it, against the modem simulator of
// the test (simrun), on the test's own screen. A journey drives it only as a user does, with mouse
// clicks and keys on its windows, and checks only outcomes: frames at the simulator, the texts and
// pictures of its windows, files.
//
// Reading a control of the other process (a list's rows, a toolbar button's place, a status pane)
// goes through memory of that process, as the common controls want their buffers in the process
// that owns them.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>

#include "sim_client.h"

namespace journey {

/** @brief Waits until done() holds, up to ms milliseconds; true when it did. */
bool WaitFor(const std::function<bool()> &done, DWORD ms);

/** @brief The window text of any window (WM_GETTEXT, which Windows carries across processes). */
std::string TextOf(HWND h);

/** @brief The path of a file in the data folder of the edition's user (MERO). */
std::string UserDataFile(const std::string &name);

/** @brief A file's bytes; empty when it cannot be read. */
std::string FileBytes(const std::string &path);

/** @brief The modem's three ports in the device map, as its drivers write them (or none). */
void WriteDeviceMap(int com, bool present);
/** @brief The modem's USB interface arriving or leaving (DBT_DEVICEARRIVAL...), as Windows tells it. */
void BroadcastModemInterface(HWND main, WPARAM event);
/** @brief The program's main window: the top-level window of its frame class with a menu. */
HWND FindMainWindow(DWORD pid);

class Lumo {
public:
    Lumo() = default;
    ~Lumo();
    Lumo(const Lumo &) = delete;
    Lumo &operator=(const Lumo &) = delete;

    /**
     * @brief Starts lumo.exe with a clean profile and data folder, the simulator's ports in the
     *        device map, and waits until its main window shows and the one-second status poll
     *        runs. False (with a reason) when any step fails.
     * @param prepare  run on the simulator before the program starts (its state, its books)
     */
    bool Start(std::string *why, const std::function<void(SimClient &)> &prepare = {});
    /** @brief Ends the program (it is terminated: a journey checks nothing of its exit). */
    void Stop();

    SimClient &Sim() { return m_sim; }
    /** @brief The modem is pulled out, as the drivers and Windows tell it (the device map's
     *  values go, the USB interface's removal reaches the main window). */
    bool Unplug();
    /** @brief The modem is plugged in again; true once the program's link says hello again and
     *  (when asked) the status poll runs again. */
    bool Plug(bool waitForPoll = true);
    HWND Main() const { return m_main; }
    DWORD Pid() const { return m_pi.dwProcessId; }
    bool Running() const;

    // ---- Finding windows ---------------------------------------------------------------------
    /** @brief The first visible window with the id below root (the main window by default). */
    HWND Control(int id, HWND root = nullptr) const;
    /** @brief The first visible window of the class below root whose text is text (any text when null). */
    HWND ControlByClass(const char *cls, const char *text = nullptr, HWND root = nullptr) const;
    /** @brief A visible top-level window of the program with that caption (a dialog, a box). */
    HWND TopWindow(const char *caption) const;
    /** @brief Waits for a notification popup (a tool window) whose text holds part; null when none came. */
    HWND WaitPopup(const std::string &part, DWORD ms) const;
    /** @brief Waits for a visible dialog (#32770) of the program, with that caption when given. */
    HWND WaitDialog(DWORD ms, const char *caption = nullptr) const;
    /** @brief The visible form (a child dialog of the main window's layout) that holds a control with the id. */
    bool FormShows(int controlId) const { return Control(controlId) != nullptr; }

    // ---- Input -------------------------------------------------------------------------------
    /** @brief A left click in the middle of the window (or at x, y of its client area). */
    void Click(HWND h);
    void ClickAt(HWND h, int x, int y, bool right = false, bool twice = false);
    void RightClick(HWND h);
    void DoubleClick(HWND h);
    /** @brief Types the text as key presses (letters, digits, * # + and the like). */
    void Type(const std::string &text);
    /** @brief One key press (with Shift or Ctrl held when asked). */
    void Key(WORD vk, bool shift = false, bool ctrl = false);
    /** @brief Alt+top, then the item's letter: a menu bar command by its mnemonics. */
    void Menu(char top, char item);
    /** @brief A toolbar button of the main window, by command id. */
    void ToolbarButton(int command);
    /** @brief A tab of a tab control, by index. */
    void ClickTab(HWND tabs, int index);
    /** @brief A row of a list view (its first column). */
    void ClickListRow(HWND list, int row, bool twice = false, bool right = false);
    /** @brief The check box of a list view row. */
    void ClickListCheck(HWND list, int row);
    /** @brief The item at the position (separators not counted) of the popup menu now open. */
    bool ChooseMenuItem(int position);

    /** @brief A double click on the main window's title bar. */
    void DoubleClickCaption();

    // ---- What the modem received -------------------------------------------------------------
    /** @brief The requests 30-35 the simulator received of that code, as bytes, oldest first. */
    std::vector<std::vector<uint8_t>> CallFrames(uint16_t code);
    /** @brief The numbers of the dial requests (30) received, oldest first. */
    std::vector<std::string> DialledNumbers();
    /** @brief The message-send steps the simulator received ("send-log"), oldest first. */
    std::vector<std::string> SendLog();

    // ---- Reading controls of the program ---------------------------------------------------------
    int ListRows(HWND list) const;
    std::string ListText(HWND list, int row, int col) const;
    int ListBoxRows(HWND box) const;
    std::string ListBoxText(HWND box, int row) const;
    int TabCount(HWND tabs) const;
    int CurrentTab(HWND tabs) const;
    std::string TabText(HWND tabs, int index) const;
    /** @brief The index of the tab with that caption, or -1. */
    int FindTab(HWND tabs, const std::string &caption) const;
    /** @brief The text of a pane of the main window's status bar. */
    std::string StatusPane(int pane) const;
    HWND StatusBar() const;
    /** @brief Whether the window is visible and enabled. */
    static bool Usable(HWND h);

    /** @brief The visible windows below root, one a line ("class id 'text'"), for a failure's message. */
    std::string Describe(HWND root = nullptr) const;

    /** @brief Saves a picture of the window (the main window by default) under the shot folder. */
    bool Shot(const std::string &name, HWND h = nullptr);

private:
    bool ReadRemote(const void *remote, void *local, size_t n) const;
    void *Alloc(size_t n) const;
    void Free(void *p) const;
    RECT RemoteRect(HWND h, UINT msg, WPARAM wp, LONG left = 0) const;
    void Foreground(HWND h);

    SimClient m_sim;
    PROCESS_INFORMATION m_pi = {};
    HWND m_main = nullptr;
};

}  // namespace journey
