/**
 * @file sms_send.h
 * @brief The road of an outgoing message: the rules of the compose page (recipient numbers, the
 *        plus sign, parts of 160 characters, phone-book matches) and CSmsSend, the one owner of
 *        the state of a send.
 *
 * A message goes to every recipient; a body longer than 160 characters goes in parts. One part
 * to one recipient is a step: request 95 (the header with the addressing record) and request 96
 * (the text). The modem acknowledges both (answers 95 and 96) and then reports the step's
 * outcome (answer 97); only that outcome starts the next step. Every answer names the step by
 * the reference (a tick count) the step was sent with, and only the step in flight is taken:
 * an outcome that comes late, twice, or after the send was stopped can neither start a step
 * nor store a second copy.
 *
 * Portable: no windows.h. The compose form (Windows) runs it and shows what it reports.
 */
#pragma once

#include <afxcore.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "sms_list.h"

class CPersonList;

namespace smssend {

constexpr int kPartLength = 160;       ///< characters of one part
constexpr int kRecipientLimit = 32;    ///< characters of a number in the records

/** @brief The number of a recipient line: its first blank-separated word. */
CString NumberOfLine(const CString& line);

/**
 * @brief Prepares a recipient's number for the modem. A number that starts with "+" gets the
 * international prefix in place of that "+" unless the modem takes the "+" itself; a "+" left
 * after the first character rejects it then. A "+" that is not the first character is kept.
 * @return false when the number is rejected ("Invalid Number"); out holds the prepared number.
 */
bool ApplyPlusRule(const CString& number, bool modemTakesPlus, const CString& intlPrefix, CString* out);

/**
 * @brief A recipient's number as a step sends it: the plus rule applied, and at most 32
 * characters (the record's number field). false when it cannot be sent ("Invalid Number").
 */
bool PrepareNumber(const CString& number, bool modemTakesPlus, const CString& intlPrefix, CString* out);

/** @brief Parts of a body: its length divided by 160, rounded up; an empty body is one part. */
int PartCount(int length);
/** @brief The text of part (1-based) of parts. */
CString PartText(const CString& body, int part, int parts);

/** @brief The number words of the lines joined by ";" (no ";" at the end; empty lines skipped). */
CString JoinNumbers(const std::vector<CString>& lines);
/** @brief The non-empty ";"-separated parts of a number list, in order. */
std::vector<CString> SplitNumbers(const CString& numbers);

/** @brief The counter text of the compose page: "%d/%d" with the length and 160. */
CString CounterText(int length);

/**
 * @brief The text the phone book is searched with, from what the user typed into the
 * recipient edit: a leading "+" and the two characters after it (the country code the
 * stored numbers lack) are dropped. Empty when fewer than 4 characters remain: no search.
 */
CString MatchSearchText(const CString& typed);

/** One phone-book match: "number (name )", the contact's list position. */
struct RecipientMatch {
    CString text;
    int contactIndex = 0;
};
/**
 * @brief Contacts whose mobile, home or office number (without "-") contains search, in
 * phone-book order, one line per matching number: the number, " (", the name, " )".
 */
std::vector<RecipientMatch> FindMatches(const CPersonList& book, const CString& search);

/**
 * @brief What Add (or Enter in the recipient edit) puts into the recipient list: the match the
 * user highlighted when there is one, else exactly what the user typed. Empty: nothing.
 */
CString RecipientToAdd(const CString& typed, const CString& highlightedMatch);

/** @brief A chosen match line as a recipient line: "-" removed from the number word only. */
CString MatchToRecipientLine(const CString& matchText);

} // namespace smssend

/** What a send is made of. */
struct SmsSendOrder {
    std::vector<CString> lines;   ///< recipient lines (the number is each line's first word)
    CString body;
    uint8_t priority = 0;         ///< 0 normal, 1 urgent, 2 emergency, 3 interactive
    CString callback;             ///< call-back number sent with every step
    uint8_t option3 = 0;          ///< the option check box of the compose page
    CString deferText;            ///< deferral index as two digits; empty: send at once
    CString clockText;            ///< the modem's clock, for the stored copies
    uint8_t saveLocation = 2;     ///< storage the copies are filed under until the modem names one
    bool modemTakesPlus = false;  ///< call option 0x40
    CString intlPrefix = "00";    ///< international prefix of the call settings
};

/**
 * The state of one send, owned in one place. Queue and the clock are given from outside, so
 * the same road runs against the I/O manager in the program and against the simulator in tests.
 */
class CSmsSend {
public:
    /** Queues a request packet; false when it could not be queued (the link is down). */
    using QueueFn = std::function<bool(const std::vector<uint8_t>& packet)>;
    /** The tick count a step is referenced by. */
    using TicksFn = std::function<uint32_t()>;

    enum class Start {
        Started,        ///< the first step's requests are queued
        NotReady,       ///< a step is still in flight or unacknowledged (message 116)
        NoRecipient,    ///< no recipient line (message 114)
        InvalidNumber,  ///< a recipient's number was rejected ("Invalid Number"); nothing queued
        QueueFailed,    ///< the link refused the requests (message 116)
    };
    enum class Outcome {
        Ignored,   ///< not the step in flight: nothing stored, nothing started
        Stored,    ///< a copy was stored; the send had been stopped, so nothing follows
        NextStep,  ///< a copy was stored and the next step queued
        Ended,     ///< a copy was stored and that was the last step
        Late,      ///< a copy of an earlier send's stopped step was stored; the send in flight
                   ///< (if any) is not touched
    };

    CSmsSend(QueueFn queue, TicksFn ticks) : m_queue(std::move(queue)), m_ticks(std::move(ticks)) {}

    /** @brief Starts a send with its first step. badLine gets the rejected line. */
    Start Begin(const SmsSendOrder& order, CString* badLine = nullptr);
    /**
     * @brief Answers 95 and 96. Status 0 makes the road ready again. A refusal for the step in
     * flight stops the send and queues request 103; returns true then.
     */
    bool OnAck(uint32_t reference, int status);
    /**
     * @brief Answer 97. For the step in flight: a copy (box 1 when sent, else 2, the modem's
     * storage and slot) is appended to list; then the next step is queued unless the send was
     * stopped. stored gets the copy's position.
     */
    Outcome OnResult(uint32_t reference, int slot, int storage, int box, bool sent, CSMSList& list,
                     POSITION* stored = nullptr);
    /** @brief The user cancelled: request 103 is queued; a late outcome only stores its copy. */
    void Cancel();
    /** @brief No outcome in time: abandoned on the PC side (no request); a late outcome only
     *  stores its copy. */
    void TimeOut();
    /** @brief Answer 103: a new send may start. */
    void OnCancelResult();
    /** @brief The link went down: no answer of the step in flight, nor of an earlier stopped
     *  one, will come; the road is ready for a send once the link is back. */
    void OnLinkDown();

    bool IsRunning() const { return m_state == State::Running; }
    /** True while no step waits for its acknowledgements and none is running. */
    bool IsReady() const { return m_ready && m_state != State::Running; }
    /** Step and total as the requests carry them; Done counts the steps finished. */
    int Step() const { return m_step; }
    int Total() const { return m_total; }
    int Done() const { return m_done; }
    /** The recipient line of the step in flight. */
    CString CurrentLine() const;
    /** The reference of the step in flight (0: none). */
    uint32_t Reference() const { return m_reference; }
    /** Whether the last stored outcome reported the step sent. */
    bool LastSent() const { return m_lastSent; }
    /** The recipient lines not yet sent whole (from the one in flight on). */
    std::vector<CString> Unfinished() const;
    const SmsSendOrder& Order() const { return m_order; }

private:
    enum class State { Idle, Running, Stopped };

    bool QueueStep();
    CSMSMsg CopyOfStep() const;

    QueueFn m_queue;
    TicksFn m_ticks;
    SmsSendOrder m_order;
    std::vector<CString> m_numbers;   // prepared numbers, one per line
    State m_state = State::Idle;
    bool m_ready = true;
    int m_part = 1;
    int m_parts = 1;
    int m_recipientIndex = 0;
    int m_step = 0;
    int m_total = 0;
    int m_done = 0;
    uint32_t m_reference = 0;   // the step in flight (Running or Stopped); 0 none
    CSMSMsg m_sent;             // its copy, stored when its outcome comes
    bool m_lastSent = false;
    // A stopped step of an earlier send whose outcome may still come after a new send began.
    uint32_t m_lateReference = 0;
    CSMSMsg m_lateCopy;
};
