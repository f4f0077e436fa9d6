/**
 * @file call_history.h
 * @brief Reading the modem's own call history (lists 0 dialled, 1 received, 2 missed; 40 slots
 *        each) into the call log: request 180 (count) → 182 (slot bitmap) → 183 per occupied
 *        slot → 184 to confirm each entry, after which the modem drops it.
 *
 * A read may be started again while one runs (the status record raises its flag until the
 * modem has answered 180): an answer for a slot no longer outstanding is dropped, and an entry
 * that was already taken (same slot, number, stamp and call time) is confirmed again but not
 * added twice. An entry of a kind the program does not know is kept with that kind
 * (kUnknownKindType) before it is confirmed, so nothing the modem drops is lost and the read
 * completes. A list completes when every slot asked for has been answered.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "call_log.h"

class CallHistoryReader {
public:
    /** Hands a request packet to the device link; false when the link is down. */
    using Queue = std::function<bool(const std::vector<uint8_t>& packet)>;
    /** A list was read to its end; @p last is the last entry added (nullptr when none). */
    using Completed = std::function<void(int list, const CCallLog* last)>;
    /** An entry was added to the call log; @p callTime is its call time "hh:mm:ss" (also for
     *  the entries whose duration text names a three-way or waiting call). */
    using Taken = std::function<void(const CCallLog& record, const CString& callTime)>;

    CallHistoryReader(Queue queue, Completed completed, Taken taken = nullptr);

    /** @brief Asks for the counts of lists 0, 1 and 2 (start-up and flag 0x40). */
    void Start();
    /** @brief Answer 180: asks for the list's bitmap when it holds entries. */
    void OnCount(int list, unsigned count);
    /** @brief Answer 182: asks for every occupied slot. */
    void OnSlots(int list, const uint8_t* bitmap);
    /**
     * @brief Answer 183 (the whole packet): adds the entry to @p log, confirms it with request
     * 184, and completes the list when no slot of it is outstanding.
     */
    void OnEntry(const uint8_t* packet, size_t length, CCallLogList& log);

    /** @brief Forgets every read in progress (link down, change of user). */
    void Reset();

private:
    struct ListState {
        unsigned count = 0;
        uint8_t slotMap[5] = {};
        std::set<unsigned> pending;          // slots asked for and not yet answered
        std::set<std::string> taken;         // entries confirmed during this run
        bool added = false;                  // an entry was added since the last completion
        CCallLog last;
    };

    Queue m_queue;
    Completed m_completed;
    Taken m_taken;
    ListState m_lists[3];
};

/**
 * @brief The record of an entry of answer 183; false when the packet is no entry. An entry of a
 * kind other than 0, 5 and 6 gets the type kUnknownKindType + kind. @p callTime, when given,
 * receives the call time "hh:mm:ss".
 */
bool CallLogFromEntry(const uint8_t* packet, size_t length, CCallLog& record, CString* callTime = nullptr);
