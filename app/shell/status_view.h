// The status display's rules, apart from any window: what one status answer of the modem shows
// in the status bar (texts, icons, the toolbar's clip) and which form refreshes follow. The main
// window (CMainFrame::UpdateStatus) applies the result; the rules are tested natively.
#pragma once

#include <cstdint>
#include <string>

#include "proto_answers.h"

// Icons of the status bar and clips of the toolbar's animation (ids of the language library).
namespace status_ids {
constexpr int kSignal1 = 189;   // weakest
constexpr int kSignal2 = 190;
constexpr int kSignal3 = 191;
constexpr int kSignal4 = 192;   // strongest
constexpr int kNoSignal = 194;
constexpr int kNoData = 225;
constexpr int kData1x = 291;
constexpr int kDataEv = 292;
constexpr int kDataFast = 333;
constexpr int kClipData = 336;  // while a data session runs
constexpr int kClipIdle = 184;
// General texts of the library by phone state.
constexpr int kTextSearching = 50;   // phone state 1 while the status poll runs
constexpr int kTextInCall = 51;
constexpr int kTextState3 = 52;
constexpr int kTextRinging = 53;
constexpr int kTextState7 = 54;
}  // namespace status_ids

/** @brief What the refresh keeps from one answer to the next (fields of the main window). */
struct StatusViewState {
    int dataIconId = 0;             ///< icon last loaded into the data-service pane
    bool dataAnimShown = false;     ///< the data-session clip plays
    std::string lastCallTime;       ///< last call-timer text
    int callTimerStopped = 0;       ///< 1: the last refresh in a call saw the same call timer again
    int prevPhoneState = kPhoneSearching;
    int prevSubState = 0;
    uint8_t lastDeviceMode = 0;     ///< byte 4 of the last answer (g_lastDeviceMode)
};

/** @brief The toolbar clip's change. */
enum class StatusClip {
    None,
    PlayData,          ///< close, open 336, play in a loop
    PlayIdle,          ///< close, open 184, play in a loop
    OpenIdleStopped,   ///< close, open 184, do not play (phone state 1 without the poll)
};

/** @brief The tray tooltip's change. */
enum class StatusTooltip { None, Idle, Connected };

/** @brief Which form refreshes its display after the bar. */
enum class StatusFormRefresh { None, InternetSession, VoiceInCall, VoiceIdle };

/** @brief One refresh's result. */
struct StatusView {
    std::string clock;          ///< pane 11: "DD-MM-YYYY hh:mm:ss"
    std::string callTime;       ///< "hh:mm:ss" of the call timer
    std::string unread;         ///< pane 7: ":NN"
    std::string missed;         ///< pane 9: ":NN"
    int generalTextId = 0;      ///< pane 1: a text of the library, or 0 for generalText
    std::string generalText;    ///< pane 1 when generalTextId is 0 (the rates, or empty)
    int signalIconId = 0;       ///< loaded on every refresh
    int dataIconId = 0;         ///< the chosen data-service icon
    bool loadDataIcon = false;  ///< it differs from the one shown
    StatusClip clip = StatusClip::None;
    StatusTooltip tooltip = StatusTooltip::None;
    bool setIdleCallText = false;     ///< the Voice Call form may show its idle texts
    bool clearIdleCallText = false;
    bool clearInternetMarks = false;  ///< the Internet form forgets its data-session marks
    bool setInternetMark = false;     ///< a data session runs: the Internet form marks it
    bool voiceInCallButtons = false;  ///< the Voice Call form shows its in-call buttons
    bool generalOnVoiceForm = false;  ///< the Voice Call form shows the general text
    StatusFormRefresh refresh = StatusFormRefresh::None;
    bool repaintToolbar = false;      ///< the device mode changed
};

/** @brief The signal icon of an RSSI reading (smaller is stronger; 0 is no reading). */
int SignalIconOf(uint8_t rssi);

/** @brief The data-service icon of a status answer. */
int DataIconOf(const DeviceStatusRecord &status);

/** @brief "Rx : 123.4Kbps    Tx : 0.5Kbps" of the two rates (tenths of kbit/s). */
std::string RatesText(uint16_t rxRate, uint16_t txRate);

/**
 * @brief One refresh: the view of @p status and the state carried to the next. A call that is
 * ending (phone state 4, sub-state 5) is written back into @p status as idle (phone state 2),
 * so that whoever reads the record afterwards sees it so too.
 */
StatusView ComputeStatusView(DeviceStatusRecord &status, StatusViewState &state, int unreadCount,
                             bool statusPollRunning);
