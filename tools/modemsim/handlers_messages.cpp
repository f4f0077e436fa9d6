// modemsim: the modem's message boxes (requests 91-93, 98-102, 104, 107, 108), answered with
// the message records the program uses.
//
// Storage 0 is the modem's memory: boxes 0 (inbox), 1 (sent) and 2 (unsent) of 200 slots.
// Storage 1 is the card (only while a card is present): the same boxes with 80 slots each, of
// which the box's capacity is usable. A new message arrives in the modem's inbox, its slot goes on the list of new
// messages (answer 107) and event flag 0x02 of the status record changes. The program reads a
// new message either from the modem's inbox or, when it keeps messages on the PC, as storage 2
// box 3 with the same slot; such a message leaves the modem once its text was read.
//
// Control commands: "sms-list modem|card" lists the messages, "sms-put modem|card BOX NUMBER
// TEXT" stores one, "sms-incoming NUMBER TEXT" delivers a new one, "voice-mail COUNT NUMBER
// [TEXT]" sets the voice-mail notice ("-" for no number), "sms-fail CODE STATUS [COUNT]" makes
// the next COUNT (1) answers to CODE carry that status, "sms-clear modem|card|all [BOX]" empties
// boxes. Settings: "card_box_capacity" (1-80), "card_boxes" (0: no card boxes).
#include <array>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "control.h"
#include "device_model.h"
#include "modem.h"
#include "sms_records.h"

namespace {

using namespace sms;

constexpr unsigned kBoxes = 3;          // inbox, sent, unsent
constexpr uint32_t kFlagNewMessage = 0x02;
constexpr uint32_t kFlagVoiceMail = 0x10;

struct SimMessage {
    bool used = false;
    uint8_t read = 0;
    SmsRecipientRecord record;
    std::string text;
};

struct PendingSave {
    uint8_t storage = 0;
    uint8_t box = 0;
    uint8_t read = 0;
    SmsRecipientRecord record;
};

struct SimBoxes {
    std::array<std::array<SimMessage, kModemBoxSlots>, kBoxes> modem;
    std::array<std::array<SimMessage, kCardBoxSlots>, kBoxes> card;
    uint16_t cardCapacity = 50;
    std::vector<uint8_t> newSlots;               // slots of new messages, not yet listed
    std::map<uint32_t, PendingSave> pendingSaves; // save headers by reference
    struct Fault {
        uint8_t status;
        unsigned count;
    };
    std::map<uint16_t, Fault> failNext;          // code -> status of its next answers
    uint8_t voiceMailCount = 0;
    std::string voiceMailNumber;
    std::string voiceMailText;

    SimBoxes()
    {
        Put(modem[kInbox][0], "01711111111", "Welcome to your modem.", 1);
        Put(modem[kInbox][1], "01722222222", "Are we still on for tonight?", 0);
        Put(modem[kSent][0], "01722222222", "Yes, at eight.", 1);
        Put(card[kInbox][0], "01733333333", "Saved on the card.", 1);
    }

    static void Put(SimMessage& m, const std::string& number, const std::string& text, uint8_t read)
    {
        m = SimMessage();
        m.used = true;
        m.read = read;
        m.record.second = number;
        m.record.stamp = Now();
        m.text = text;
    }

    static SmsTimeStamp Now()
    {
        const std::time_t now = std::time(nullptr);
        std::tm t{};
        localtime_r(&now, &t);
        SmsTimeStamp s;
        s.year = static_cast<uint16_t>(t.tm_year + 1900);
        s.month = static_cast<uint8_t>(t.tm_mon + 1);
        s.day = static_cast<uint8_t>(t.tm_mday);
        s.hour = static_cast<uint8_t>(t.tm_hour);
        s.minute = static_cast<uint8_t>(t.tm_min);
        s.second = static_cast<uint8_t>(t.tm_sec);
        return s;
    }

    // Slots a box offers: 200 in the modem, the capacity on a present card.
    unsigned Slots(uint8_t storage) const
    {
        if (storage == kModem)
            return kModemBoxSlots;
        return storage == kCard && cardPresent ? cardCapacity : 0;
    }

    bool cardPresent = true; // "card_boxes" 0: no readable card boxes

    // The message at (storage, box, slot); storage 2 box 3 reads the modem's inbox (new messages
    // kept on the PC). Null when there is no such slot.
    SimMessage* At(uint8_t storage, uint8_t box, uint16_t slot)
    {
        if (storage == kPc && box == kSpam)
            return At(kModem, kInbox, slot);
        if (box >= kBoxes || slot >= Slots(storage))
            return nullptr;
        if (storage == kModem)
            return &modem[box][slot];
        if (storage == kCard)
            return &card[box][slot];
        return nullptr;
    }

    // A free slot of the box, or -1.
    int FreeSlot(uint8_t storage, uint8_t box)
    {
        for (unsigned s = 0; s < Slots(storage); ++s) {
            SimMessage* m = At(storage, box, static_cast<uint16_t>(s));
            if (m != nullptr && !m->used)
                return static_cast<int>(s);
        }
        return -1;
    }

    uint8_t Status(uint16_t code, uint8_t normal)
    {
        auto it = failNext.find(code);
        if (it == failNext.end())
            return normal;
        const uint8_t r = it->second.status;
        if (--it->second.count == 0)
            failNext.erase(it);
        return r;
    }
};

SimBoxes& Boxes()
{
    static SimBoxes boxes;
    return boxes;
}

// The boxes as a request sees them.
SimBoxes& Boxes(ModemState&)
{
    return Boxes();
}

// Requests 91 (modem box) and 93 (card box): the box's slot map.
void OnSlotMap(ModemState& s, const uint8_t* p, size_t n, Answers& out)
{
    Boxes(s);
    uint16_t code = PacketCode(p, n);
    uint8_t box = 0;
    const bool card = code == kReqCardSmsMap;
    SmsSlotMapReply r;
    uint8_t status = 1;
    const uint8_t storage = card ? kCard : kModem;
    if (ParseBoxRequest(p, n, &code, &box) && box < kBoxes && Boxes().Slots(storage) > 0) {
        for (unsigned slot = 0; slot < Boxes().Slots(storage); ++slot)
            r.map.Set(slot, Boxes().At(storage, box, static_cast<uint16_t>(slot))->used);
        status = 0;
    }
    r.box = box;
    r.status = Boxes().Status(code, status);
    out.Add(BuildSlotMapReply(card, r));
}

// Request 92: the capacity of a card box.
void OnCardCapacity(ModemState& s, const uint8_t* p, size_t n, Answers& out)
{
    Boxes(s);
    uint16_t code = 0;
    SmsCapacityReply r;
    const bool ok = ParseBoxRequest(p, n, &code, &r.box) && r.box < kBoxes && Boxes().Slots(kCard) > 0;
    r.capacity = ok ? Boxes().cardCapacity : 0;
    r.status = Boxes().Status(kReqSmsCapacity, ok ? 0 : 1);
    out.Add(BuildCapacityReply(r));
}

// Request 98: the header of a message to save; kept until its body (99) arrives.
void OnSaveHeader(ModemState& s, const uint8_t* p, size_t n, Answers& out)
{
    Boxes(s);
    SmsSaveHead h;
    PendingSave save;
    if (ParseSaveHeader(p, n, &h, &save.record)) {
        save.storage = h.storage;
        save.box = h.box;
        save.read = h.read;
        Boxes().pendingSaves[h.reference] = save;
    }
    out.Add(BuildEmptyAnswer(kReqSaveSmsHeader, kSaveHeaderAnswerSize));
}

// Request 99: the body; the message goes into a free slot. Status 1: the box is full or
// unknown; 2: no header came for this reference. A save refused by "sms-fail" stores nothing.
void OnSaveBody(ModemState& s, const uint8_t* p, size_t n, Answers& out)
{
    Boxes(s);
    SmsSaveHead h;
    std::string text;
    SmsSaveResult r;
    uint8_t status = 2;
    int slot = -1;
    PendingSave save;
    if (ParseSaveBody(p, n, &h, &text)) {
        r.storage = h.storage;
        r.box = h.box;
        r.reference = h.reference;
        auto it = Boxes().pendingSaves.find(h.reference);
        if (it != Boxes().pendingSaves.end()) {
            save = it->second;
            slot = (h.storage == kModem || h.storage == kCard) ? Boxes().FreeSlot(h.storage, h.box) : -1;
            status = slot < 0 ? 1 : 0;
            Boxes().pendingSaves.erase(it);
        }
    }
    r.status = Boxes().Status(kReqSaveSmsBody, status);
    if (r.status == 0 && slot >= 0) {
        SimMessage& m = *Boxes().At(h.storage, h.box, static_cast<uint16_t>(slot));
        m.used = true;
        m.read = save.read;
        m.record = save.record;
        m.text = text;
        r.slot = static_cast<uint16_t>(slot);
    }
    out.Add(BuildSaveResult(r));
}

// Requests 100 (header), 101 (text) and 102 (delete).
void OnSlotRequest(ModemState& s, const uint8_t* p, size_t n, Answers& out)
{
    Boxes(s);
    uint16_t code = PacketCode(p, n);
    SmsSlotRequest q;
    SimMessage* m = nullptr;
    if (ParseSlotRequest(p, n, &code, &q))
        m = Boxes().At(q.storage, q.box, q.slot);
    const bool found = m != nullptr && m->used;
    const uint8_t status = Boxes().Status(code, found ? 0 : 1);
    if (code == kReqReadSmsHeader) {
        SmsHeaderReply r;
        r.storage = q.storage;
        r.box = q.box;
        r.slot = q.slot;
        if (found) {
            r.read = m->read;
            r.record = m->record;
        }
        r.status = status;
        out.Add(BuildHeaderReply(r));
    } else if (code == kReqReadSmsBody) {
        SmsBodyReply r;
        r.storage = q.storage;
        r.box = q.box;
        r.slot = q.slot;
        if (found)
            r.text = m->text;
        r.status = status;
        out.Add(BuildBodyReply(r));
        // A new message handed to the PC leaves the modem once its text was read.
        if (found && status == 0 && q.storage == kPc)
            *m = SimMessage();
    } else {
        if (found && status == 0)
            *m = SimMessage();
        out.Add(BuildDeleteResult({q.storage, q.box, q.slot, status}));
    }
}

// Request 104: mark a message read or unread.
void OnReadStatus(ModemState& s, const uint8_t* p, size_t n, Answers& out)
{
    Boxes(s);
    SmsSlotRequest q;
    uint8_t status = 0;
    if (ParseReadStatus(p, n, &q, &status)) {
        SimMessage* m = Boxes().At(q.storage, q.box, q.slot);
        if (m != nullptr && m->used)
            m->read = status != 0;
    }
    out.Add(BuildEmptyAnswer(kReqSetSmsReadStatus, kReadStatusAnswerSize));
}

// Request 107: the slots of the new messages; the list and the flag are cleared.
void OnNewMessages(ModemState& state, const uint8_t*, size_t, Answers& out)
{
    SmsNewList r;
    std::vector<uint8_t>& slots = Boxes().newSlots;
    const size_t count = slots.size() < kNewListSlots ? slots.size() : kNewListSlots;
    r.slots.assign(slots.begin(), slots.begin() + static_cast<long>(count));
    slots.erase(slots.begin(), slots.begin() + static_cast<long>(count));
    r.status = Boxes().Status(kReqNewSmsList, 0);
    if (slots.empty())
        state.eventFlags &= ~kFlagNewMessage;
    out.Add(BuildNewList(r));
}

// Request 108: the voice-mail notice.
void OnVoiceMail(ModemState& state, const uint8_t*, size_t, Answers& out)
{
    SmsVoiceMailReply r;
    r.count = Boxes().voiceMailCount;
    r.stamp = SimBoxes::Now();
    r.number = Boxes().voiceMailNumber;
    r.text = Boxes().voiceMailText;
    r.status = Boxes().Status(kReqVoiceMail, 0);
    state.eventFlags &= ~kFlagVoiceMail;
    out.Add(BuildVoiceMailReply(r));
}

// --- control -----------------------------------------------------------------------------

bool StorageArg(const std::vector<std::string>& args, size_t i, uint8_t* storage, std::string& error)
{
    if (args.size() > i && args[i] == "modem")
        *storage = kModem;
    else if (args.size() > i && args[i] == "card")
        *storage = kCard;
    else
        return error = "name the storage: modem or card", false;
    return true;
}

std::string Join(const std::vector<std::string>& args, size_t from)
{
    std::string s;
    for (size_t i = from; i < args.size(); ++i)
        s += (i > from ? " " : "") + args[i];
    return s;
}

bool OnSmsList(SimContext& ctx, const std::vector<std::string>& args, std::vector<std::string>& reply, std::string& error)
{
    Boxes(ctx.state);
    uint8_t storage = 0;
    if (!StorageArg(args, 1, &storage, error))
        return false;
    for (uint8_t box = 0; box < kBoxes; ++box)
        for (unsigned s = 0; s < Boxes().Slots(storage); ++s) {
            const SimMessage* m = Boxes().At(storage, box, static_cast<uint16_t>(s));
            if (m->used)
                reply.push_back(std::to_string(box) + " " + std::to_string(s) + " " + (m->read ? "read" : "unread") +
                                " " + m->record.second + " | " + m->text);
        }
    return true;
}

bool OnSmsAdd(SimContext& ctx, const std::vector<std::string>& args, std::vector<std::string>& reply, std::string& error)
{
    Boxes(ctx.state);
    uint8_t storage = 0;
    unsigned long box = 0;
    if (!StorageArg(args, 1, &storage, error))
        return false;
    if (!ArgNumber(args, 2, box) || box >= kBoxes || args.size() < 5)
        return error = "usage: sms-put modem|card BOX(0-2) NUMBER TEXT", false;
    const int slot = Boxes().FreeSlot(storage, static_cast<uint8_t>(box));
    if (slot < 0)
        return error = "the box is full or has no slots (no card)", false;
    SimBoxes::Put(*Boxes().At(storage, static_cast<uint8_t>(box), static_cast<uint16_t>(slot)), args[3], Join(args, 4),
                  box == kInbox ? 0 : 1);
    reply.push_back("slot " + std::to_string(slot));
    return true;
}

bool OnSmsIncoming(SimContext& ctx, const std::vector<std::string>& args, std::vector<std::string>& reply,
                   std::string& error)
{
    if (args.size() < 3)
        return error = "usage: sms-incoming NUMBER TEXT", false;
    Boxes(ctx.state);
    const int slot = Boxes().FreeSlot(kModem, kInbox);
    if (slot < 0 || slot > 0xFF)
        return error = "the modem's inbox has no free slot for a new message", false;
    SimBoxes::Put(*Boxes().At(kModem, kInbox, static_cast<uint16_t>(slot)), args[1], Join(args, 2), 0);
    Boxes().newSlots.push_back(static_cast<uint8_t>(slot));
    ctx.state.eventFlags |= kFlagNewMessage;
    reply.push_back("slot " + std::to_string(slot));
    return true;
}

bool OnVoiceMailCommand(SimContext& ctx, const std::vector<std::string>& args, std::vector<std::string>&,
                        std::string& error)
{
    unsigned long count = 0;
    if (!ArgNumber(args, 1, count) || count > 0xFF || args.size() < 3)
        return error = "usage: voice-mail COUNT NUMBER [TEXT]", false;
    Boxes().voiceMailCount = static_cast<uint8_t>(count);
    Boxes().voiceMailNumber = args[2] == "-" ? std::string() : args[2];
    Boxes().voiceMailText = Join(args, 3);
    ctx.state.eventFlags |= kFlagVoiceMail;
    return true;
}

bool OnSmsFail(SimContext&, const std::vector<std::string>& args, std::vector<std::string>&, std::string& error)
{
    unsigned long code = 0, status = 0, count = 1;
    if (!ArgNumber(args, 1, code) || !ArgNumber(args, 2, status) || code < kReqSmsSlotMap || code > kReqVoiceMail ||
        status > 0xFF || (args.size() > 3 && (!ArgNumber(args, 3, count) || count == 0 || count > 100000)))
        return error = "usage: sms-fail CODE(91-108) STATUS [COUNT]", false;
    Boxes().failNext[static_cast<uint16_t>(code)] = {static_cast<uint8_t>(status), static_cast<unsigned>(count)};
    return true;
}

// "sms-clear modem|card|all [BOX]": empties boxes (all three, or one) and, for all, the list of
// new messages and the voice-mail notice.
bool OnSmsClear(SimContext& ctx, const std::vector<std::string>& args, std::vector<std::string>&, std::string& error)
{
    unsigned long box = kBoxes;
    const bool all = args.size() > 1 && args[1] == "all";
    uint8_t storage = 0;
    if (!all && !StorageArg(args, 1, &storage, error))
        return false;
    if (args.size() > 2 && (!ArgNumber(args, 2, box) || box >= kBoxes))
        return error = "usage: sms-clear modem|card|all [BOX(0-2)]", false;
    for (uint8_t b = 0; b < kBoxes; ++b) {
        if (box != kBoxes && b != box)
            continue;
        if (all || storage == kModem)
            for (SimMessage& m : Boxes().modem[b])
                m = SimMessage();
        if (all || storage == kCard)
            for (SimMessage& m : Boxes().card[b])
                m = SimMessage();
    }
    if (all) {
        Boxes().newSlots.clear();
        Boxes().pendingSaves.clear();
        Boxes().failNext.clear();
        Boxes().voiceMailCount = 0;
        Boxes().voiceMailNumber.clear();
        Boxes().voiceMailText.clear();
        ctx.state.eventFlags &= ~(kFlagNewMessage | kFlagVoiceMail);
    }
    return true;
}

const SettingRegistration cardBoxCapacitySetting(
    "card_box_capacity",
    [](ModemState&, const std::string& v) {
        uint16_t cap = 0;
        if (!ParseIntSetting(v, cap) || cap == 0 || cap > kCardBoxSlots)
            return false;
        Boxes().cardCapacity = cap;
        return true;
    },
    [](const ModemState&) { return std::to_string(Boxes().cardCapacity); });

const SettingRegistration cardBoxesSetting(
    "card_boxes",
    [](ModemState&, const std::string& v) {
        int on = 0;
        if (!ParseIntSetting(v, on) || (on != 0 && on != 1))
            return false;
        Boxes().cardPresent = on != 0;
        return true;
    },
    [](const ModemState&) { return std::string(Boxes().cardPresent ? "1" : "0"); });

} // namespace

namespace {

// A sent step's copy in the sent box of the modem or the card (see "sent_copies").
int KeepSentCopy(uint8_t storage, const std::string& number, uint8_t priority, const std::string& text)
{
    const int slot = Boxes().FreeSlot(storage, kSent);
    if (slot < 0)
        return -1;
    SimMessage& m = *Boxes().At(storage, kSent, static_cast<uint16_t>(slot));
    SimBoxes::Put(m, number, text, 1);
    m.record.first = number;
    m.record.priority = priority;
    return slot;
}

const bool g_sentCopyKeeper = (SentCopyKeeperHook() = &KeepSentCopy, true);

}  // namespace

MODEMSIM_HANDLER(kReqSmsSlotMap, OnSlotMap);
MODEMSIM_HANDLER(kReqSmsCapacity, OnCardCapacity);
MODEMSIM_HANDLER(kReqCardSmsMap, OnSlotMap);
MODEMSIM_HANDLER(kReqSaveSmsHeader, OnSaveHeader);
MODEMSIM_HANDLER(kReqSaveSmsBody, OnSaveBody);
MODEMSIM_HANDLER(kReqReadSmsHeader, OnSlotRequest);
MODEMSIM_HANDLER(kReqReadSmsBody, OnSlotRequest);
MODEMSIM_HANDLER(kReqDeleteSms, OnSlotRequest);
MODEMSIM_HANDLER(kReqSetSmsReadStatus, OnReadStatus);
MODEMSIM_HANDLER(kReqNewSmsList, OnNewMessages);
MODEMSIM_HANDLER(kReqVoiceMail, OnVoiceMail);

MODEMSIM_COMMAND("sms-list", OnSmsList, "modem|card: the messages in the boxes");
MODEMSIM_COMMAND("sms-put", OnSmsAdd, "modem|card BOX NUMBER TEXT: store a message");
MODEMSIM_COMMAND("sms-incoming", OnSmsIncoming, "NUMBER TEXT: a new message arrives");
MODEMSIM_COMMAND("voice-mail", OnVoiceMailCommand, "COUNT NUMBER [TEXT]: a voice-mail notice");
MODEMSIM_COMMAND("sms-fail", OnSmsFail, "CODE STATUS [COUNT]: the next COUNT (1) answers to CODE carry STATUS");
MODEMSIM_COMMAND("sms-clear", OnSmsClear, "modem|card|all [BOX]: empty the boxes");
