// The busy state of the main window: long device operations nest in a count, one progress dialog
// shows the first one, the forms are disabled and a time-out timer gives the user the program back.
//
// CBusyState holds the rules; the main window carries them out through IBusyWindow (its timer
// 4608, the progress dialog, the forms, the status timer, message boxes and the Internet form).
// UI thread only.
#pragma once

#include <cstdint>

#include "proto_codes.h"

// Busy kinds: those the device link begins (BusyKind) and those the main window and the Internet
// form begin themselves.
constexpr int kBusyGeneric = 0x1000;
constexpr int kBusyConnect = kBusyRead;   // the start-up connection, device reads
constexpr int kBusyDial = 0x7000;         // cancellable
constexpr int kBusyHangUp = 0x7100;

/** What one busy kind shows: dialog text id, time-out, Cancel, time-out message id (0: none). */
struct BusyKindInfo {
    int kind;
    unsigned textId;
    unsigned timeoutMs;
    bool cancellable;
    unsigned timeoutMessageId;
};

/** @brief The row of a kind; a kind outside the table takes the generic row's values. */
const BusyKindInfo& GetBusyKindInfo(int kind);

/** String every dialog text starts as before the kind's own is loaded. */
constexpr unsigned kBusyDefaultTextId = 154;

class IBusyWindow {
public:
    virtual ~IBusyWindow() = default;
    virtual void ArmBusyTimer(unsigned ms) = 0;            // (re)starts timer 4608
    virtual void KillBusyTimer() = 0;
    /** @brief Creates and shows the progress dialog; false when it cannot be made. */
    virtual bool OpenProgress(unsigned textId, bool cancellable, unsigned timeoutMs) = 0;
    virtual bool HasProgress() = 0;
    virtual void CloseProgress() = 0;                      // ends, destroys and releases it
    virtual void EnableForms(bool enable) = 0;
    virtual void StartStatusPoll() = 0;                    // timer 4096 and the poll flag
    virtual bool IsStatusPollRunning() = 0;
    virtual void ShowTimeoutMessage(unsigned messageId) = 0;
    virtual void HangUpDataConnection() = 0;               // Internet form: stop the dial
};

class CBusyState {
public:
    explicit CBusyState(IBusyWindow& window) : m_window(window) {}

    /** @brief Begins (true) or ends (false) one operation. */
    void Begin(int kind);
    void End();
    /** @brief Timer 4608 fired (the caller has killed it). */
    void OnTimeout();
    /** @brief The progress dialog's Cancel: back to idle; queued requests stay queued. */
    void Cancel();
    /** @brief A Cancel that names its operation (Operation() when its dialog opened): it acts
     *  only while that operation still runs, never on a later one. TRUE when it acted. */
    bool CancelOperation(unsigned operation);
    /** @brief The number of the running operation (a new one each time the state leaves idle). */
    unsigned Operation() const { return m_operation; }
    /** @brief The device link was lost: back to idle without messages; the forms are enabled
     *  again only when the progress dialog was shown. */
    void Reset();
    /** @brief The link starts again: the count of open operations starts from 0. */
    void ForgetCount() { m_count = 0; }

    int Kind() const { return m_kind; }
    int Count() const { return m_count; }

private:
    void ToIdle();

    IBusyWindow& m_window;
    int m_kind = kBusyNone;
    int m_count = 0;
    unsigned m_operation = 0;
    // The start-up connection timed out before the status poll ran: the late end of that
    // operation still starts the poll.
    bool m_pollAfterLateEnd = false;
};
