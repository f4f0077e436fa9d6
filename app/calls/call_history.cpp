/**
 * @file call_history.cpp
 * @brief Reading the modem's call history into the call log.
 */
#include "call_history.h"

#include <cstring>

#include "answer_records.h"
#include "proto_records.h"
#include "proto_requests.h"

bool CallLogFromEntry(const uint8_t* packet, size_t length, CCallLog& record, CString* callTime)
{
    CallListEntry e{};
    if (!DecodeCallListEntry(packet, length, e))
        return false;
    record.Clear();
    const bool known = e.kind == 0 || e.kind == 5 || e.kind == 6;
    record.m_nType = known ? static_cast<int>(e.list) : kUnknownKindType + static_cast<int>(e.kind);
    record.m_nSlot = static_cast<int>(e.slot);
    record.m_strNumber = e.number.c_str();
    record.m_strDateTime.Format("%02d-%02d-%02d %02d:%02d:%02d", e.year, e.month, e.day, e.hour, e.minute, e.second);
    CString time;
    time.Format("%02d:%02d:%02d", e.hours, e.minutes, e.seconds);
    if (callTime != nullptr)
        *callTime = time;
    if (e.kind == 5)
        record.m_strDuration = kThreeWayCall;
    else if (e.kind == 6)
        record.m_strDuration = kCallWaiting;
    else
        record.m_strDuration = time;
    return true;
}

CallHistoryReader::CallHistoryReader(Queue queue, Completed completed, Taken taken)
    : m_queue(std::move(queue)), m_completed(std::move(completed)), m_taken(std::move(taken))
{
}

void CallHistoryReader::Start()
{
    for (uint8_t list = 0; list < answer::kCallLists; ++list)
        m_queue(MakeCallListCount(list));
}

void CallHistoryReader::OnCount(int list, unsigned count)
{
    if (list < 0 || list >= static_cast<int>(answer::kCallLists))
        return;
    m_lists[list].count = count;
    if (count > 0)
        m_queue(MakeCallListMap(static_cast<uint8_t>(list)));
}

void CallHistoryReader::OnSlots(int list, const uint8_t* bitmap)
{
    if (list < 0 || list >= static_cast<int>(answer::kCallLists))
        return;
    ListState& s = m_lists[list];
    std::memcpy(s.slotMap, bitmap, sizeof s.slotMap);
    for (unsigned slot = 0; slot < answer::kCallListSlots; ++slot) {
        // A slot still outstanding from an earlier bitmap is asked again: that request may have
        // been lost with the link. Its second answer finds it taken and is dropped.
        if (!(bitmap[slot / 8] & (1u << (slot % 8))))
            continue;
        if (m_queue(MakeCallListEntry(static_cast<uint16_t>(slot), static_cast<uint8_t>(list))))
            s.pending.insert(slot);
    }
}

void CallHistoryReader::OnEntry(const uint8_t* packet, size_t length, CCallLogList& log)
{
    CallListEntry e{};
    if (!DecodeCallListEntry(packet, length, e))
        return;
    ListState& s = m_lists[e.list];
    if (s.pending.erase(e.slot) == 0)
        return; // not asked for (a repeated answer): it was handled already
    CCallLog record;
    CString callTime;
    if (CallLogFromEntry(packet, length, record, &callTime)) {
        CString key;
        key.Format("%u|%d|%s|%s|%s", e.slot, record.m_nType, record.m_strNumber.GetString(),
                   record.m_strDateTime.GetString(), record.m_strDuration.GetString());
        if (s.taken.insert(key.GetString()).second) {
            // Kept before it is confirmed: the modem drops an entry once it is confirmed.
            log.AddTail(record);
            s.last = record;
            s.added = true;
            if (m_taken)
                m_taken(record, callTime);
        }
    }
    // Confirmed once kept, so that the modem drops it and the read can end.
    m_queue(MakeCallListTaken(static_cast<uint8_t>(e.list), static_cast<uint16_t>(e.slot)));
    if (s.pending.empty() && s.added) {
        s.added = false;
        m_completed(static_cast<int>(e.list), &s.last);
    }
}

void CallHistoryReader::Reset()
{
    for (ListState& s : m_lists) {
        s.pending.clear();
        s.added = false;
    }
}
