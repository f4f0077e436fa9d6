// libFuzzer target: any bytes as a message request or answer, through every decoder of the
// modem's message records (the program's answer side and the simulator's request side).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "sms_records.h"

using namespace sms;

namespace {

// Both numbers of a recipient record must keep to kNumberWidth, whether the record came from a
// send header, a save header or a header reply. A length equal to the width passes.
void Check(const SmsRecipientRecord& r)
{
    if (r.first.size() > kNumberWidth || r.second.size() > kNumberWidth)
        std::abort();
}

// Shared limit for message bodies and the voice-mail text; exactly kTextWidth characters still
// pass.
void CheckText(const std::string& t)
{
    if (t.size() > kTextWidth)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* p, size_t n)
{
    uint16_t code = 0;
    uint8_t box = 0, status = 0;
    bool card = false;
    SmsSlotRequest sr;
    SmsSendHeader sh;
    SmsSendBody sb;
    SmsSaveHead save;
    SmsRecipientRecord rec;
    std::string text;
    SmsSlotMapReply map;
    SmsCapacityReply cap;
    SmsBoxCountReply count;
    SmsSendAck ack;
    SmsSendResult res;
    SmsSaveResult saved;
    SmsHeaderReply header;
    SmsBodyReply body;
    SmsDeleteResult del;
    SmsNewList news;
    SmsVoiceMailReply vm;

    // Parsers whose result is ignored are run for their memory accesses alone: a read outside the
    // n bytes shows up when a sanitizer is built in.
    ParseSlotRequest(p, n, &code, &sr);
    ParseBoxRequest(p, n, &code, &box);
    ParseReadStatus(p, n, &sr, &status);
    if (ParseSendHeader(p, n, &sh))
        Check(sh.record);
    if (ParseSendBody(p, n, &sb))
        CheckText(sb.text);
    if (ParseSaveHeader(p, n, &save, &rec))
        Check(rec);
    if (ParseSaveBody(p, n, &save, &text))
        CheckText(text);
    // The parser sets card, which then picks how many slots UsedSlots is asked about. The && keeps
    // map from being used after a refused parse.
    if (ParseSlotMapReply(p, n, &card, &map) && map.map.UsedSlots(card ? kCardBoxSlots : kModemBoxSlots).size() > kModemBoxSlots)
        std::abort();
    ParseCapacityReply(p, n, &cap);
    ParseBoxCountReply(p, n, &count);
    ParseSendAck(p, n, &code, &ack);
    ParseSendResult(p, n, &res);
    ParseSaveResult(p, n, &saved);
    if (ParseHeaderReply(p, n, &header))
        Check(header.record);
    if (ParseBodyReply(p, n, &body))
        CheckText(body.text);
    ParseDeleteResult(p, n, &del);
    if (ParseNewList(p, n, &news) && news.slots.size() > kNewListSlots)
        std::abort();
    // The voice-mail reply carries both a text and a number, so each is held to its own width.
    if (ParseVoiceMailReply(p, n, &vm)) {
        CheckText(vm.text);
        if (vm.number.size() > kNumberWidth)
            std::abort();
    }
    return 0;
}
