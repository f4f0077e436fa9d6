// modemsim: the modem's two phone books (requests 61-72): the device book of 200 slots and
// the card book of up to 250 slots (only while a card is present), with the card's 20 group
// names. Answered with the book records the program uses.
//
// Control commands: "book-list device|card" lists the used slots, "book-put device|card SLOT
// NAME [MOBILE]" fills one, "book-fail CODE RESULT" makes the next answer to CODE carry that
// result or status byte. Settings: "card_book_capacity" (1-250), "card_book" (0: no card book).
#include <array>
#include <map>
#include <string>
#include <vector>

#include "book_records.h"
#include "control.h"
#include "modem.h"

namespace {

using namespace book;

struct BookEntry {
    bool used = false;
    BookEntryMainRecord main;
    BookEntryNumbersRecord numbers;
    BookEntryMemoRecord memo;
};

struct SimBooks {
    std::array<BookEntry, kDeviceBookSlots> device;
    std::array<BookEntry, kCardBookMaxSlots> card;
    uint16_t cardCapacity = kCardBookMaxSlots;
    std::array<std::string, kGroupCount> groupNames;
    std::map<uint16_t, uint8_t> failNext; // code -> result of its next answer

    SimBooks()
    {
        // A few contacts, so that a fresh modem shows something.
        Put(device[0], 0, "Office", "0211234567", 1);
        Put(device[1], 1, "Mia Brandt", "01712345678", 0);
        device[1].numbers.home = "0301234567";
        device[1].memo.memo = "Birthday in May";
        Put(device[5], 5, "Taxi", "0800123123", 0);
        Put(card[0], 0, "Card Contact", "0170000001", 2);
        Put(card[3], 3, "Pizza", "0305550000", 0);
        groupNames[1] = "Family";
        groupNames[2] = "Work";
    }

    static void Put(BookEntry& e, uint16_t slot, const char* name, const char* mobile, uint8_t group)
    {
        e.used = true;
        e.main.slot = slot;
        e.main.name = name;
        e.main.mobile = mobile;
        e.main.groupIndex = group;
    }

    // The slot's entry, or null when the book has no such slot (the card book has none
    // without a card).
    BookEntry* Entry(uint8_t selector, uint16_t slot)
    {
        if (selector == kDeviceBook)
            return slot < device.size() ? &device[slot] : nullptr;
        if (selector == kCardBook)
            return slot < CardSlots() ? &card[slot] : nullptr;
        return nullptr;
    }

    unsigned CardSlots() const { return cardPresent ? cardCapacity : 0; }

    bool cardPresent = true; // "card_book" 0: no readable card book

    // The injected result for the next answer to code, or @p normal.
    uint8_t Result(uint16_t code, uint8_t normal)
    {
        auto it = failNext.find(code);
        if (it == failNext.end())
            return normal;
        const uint8_t r = it->second;
        failNext.erase(it);
        return r;
    }
};

SimBooks& Books()
{
    static SimBooks books;
    return books;
}

// The books as a request sees them.
SimBooks& Books(ModemState&)
{
    return Books();
}

BookSlotMap MapOf(uint8_t selector)
{
    SimBooks& b = Books();
    BookSlotMap map;
    const unsigned slots = selector == kDeviceBook ? kDeviceBookSlots : b.CardSlots();
    for (unsigned s = 0; s < slots; ++s) {
        const BookEntry* e = b.Entry(selector, static_cast<uint16_t>(s));
        map.Set(s, e != nullptr && e->used);
    }
    return map;
}

void OnDeviceMap(ModemState& s, const uint8_t*, size_t, Answers& out)
{
    SimBooks& b = Books(s);
    out.Add(BuildMapAnswer(kDeviceBook, MapOf(kDeviceBook), b.Result(kReqDeviceBookMap, 0)));
}

// Without a card, answers 62 and 63 carry status 1.
void OnCardCapacity(ModemState& s, const uint8_t*, size_t, Answers& out)
{
    SimBooks& b = Books(s);
    out.Add(BuildCapacityAnswer(static_cast<uint16_t>(b.CardSlots()), b.Result(kReqCardBookCapacity, b.cardPresent ? 0 : 1)));
}

void OnCardMap(ModemState& s, const uint8_t*, size_t, Answers& out)
{
    SimBooks& b = Books(s);
    out.Add(BuildMapAnswer(kCardBook, MapOf(kCardBook), b.Result(kReqCardBookMap, b.cardPresent ? 0 : 1)));
}

// Requests 64-66: the result is 0 when the slot exists in that book (numbers and memo: in the
// device book only), 1 otherwise; a short request gets result 1 for slot 0.
void OnWrite(ModemState& s, const uint8_t* p, size_t n, Answers& out)
{
    Books(s);
    const uint16_t code = PacketCode(p, n);
    WriteHeader h;
    uint8_t result = 1;
    BookEntry* e = nullptr;
    BookEntryMainRecord main;
    BookEntryNumbersRecord numbers;
    BookEntryMemoRecord memo;
    if (code == kReqBookWriteMain && ParseWriteMain(p, n, &h, &main)) {
        if ((e = Books().Entry(h.selector, h.slot)) != nullptr) {
            if (!e->used || h.editFlag == 0)
                *e = BookEntry();
            e->used = true;
            e->main = main;
            e->main.slot = h.slot;
            result = 0;
        }
    } else if (code == kReqBookWriteNumbers && ParseWriteNumbers(p, n, &h, &numbers)) {
        if (h.selector == kDeviceBook && (e = Books().Entry(h.selector, h.slot)) != nullptr) {
            e->numbers = numbers;
            result = 0;
        }
    } else if (code == kReqBookWriteMemo && ParseWriteMemo(p, n, &h, &memo)) {
        if (h.selector == kDeviceBook && (e = Books().Entry(h.selector, h.slot)) != nullptr) {
            e->memo = memo;
            result = 0;
        }
    }
    out.Add(BuildWriteAnswer(code, {h.selector, h.slot, h.editFlag, Books().Result(code, result)}));
}

// Requests 67-69: status 0 with the part when the slot holds a contact, else status 1.
void OnRead(ModemState& s, const uint8_t* p, size_t n, Answers& out)
{
    Books(s);
    uint16_t code = PacketCode(p, n);
    SlotRef ref;
    const BookEntry* e = nullptr;
    if (ParseSlotRequest(p, n, &code, &ref))
        e = Books().Entry(ref.selector, ref.slot);
    const BookEntry empty;
    const bool found = e != nullptr && e->used;
    const BookEntry& entry = found ? *e : empty;
    const uint8_t status = Books().Result(code, found ? 0 : 1);
    if (code == kReqBookReadMain)
        out.Add(BuildReadMainAnswer(ref, entry.main, status));
    else if (code == kReqBookReadNumbers)
        out.Add(BuildReadNumbersAnswer(ref, entry.numbers, status));
    else
        out.Add(BuildReadMemoAnswer(ref, entry.memo, status));
}

// Request 70: result 0 when a contact was deleted, 1 when the slot was empty or unknown.
void OnDelete(ModemState& s, const uint8_t* p, size_t n, Answers& out)
{
    Books(s);
    uint16_t code = kReqBookDelete;
    SlotRef ref;
    uint8_t result = 1;
    if (ParseSlotRequest(p, n, &code, &ref)) {
        BookEntry* e = Books().Entry(ref.selector, ref.slot);
        if (e != nullptr && e->used) {
            *e = BookEntry();
            result = 0;
        }
    }
    out.Add(BuildDeleteAnswer({ref.selector, ref.slot, 0, Books().Result(kReqBookDelete, result)}));
}

void OnGroupWrite(ModemState& s, const uint8_t* p, size_t n, Answers& out)
{
    uint8_t index = 0;
    std::string name;
    uint8_t result = 1;
    if (ParseGroupWrite(p, n, &index, &name) && index < kGroupCount && Books(s).cardPresent) {
        Books().groupNames[index] = name;
        result = 0;
    }
    out.Add(BuildGroupWriteAnswer(index, Books().Result(kReqWriteCardGroupName, result)));
}

void OnGroupRead(ModemState& s, const uint8_t* p, size_t n, Answers& out)
{
    uint8_t index = 0;
    const bool ok = ParseGroupRead(p, n, &index) && index < kGroupCount && Books(s).cardPresent;
    out.Add(BuildGroupReadAnswer(index, ok ? Books().groupNames[index] : std::string(),
                                 Books().Result(kReqReadCardGroupName, ok ? 0 : 1)));
}

bool BookArg(const std::vector<std::string>& args, size_t i, uint8_t* selector, std::string& error)
{
    if (args.size() > i && args[i] == "device")
        *selector = kDeviceBook;
    else if (args.size() > i && args[i] == "card")
        *selector = kCardBook;
    else
        return error = "name the book: device or card", false;
    return true;
}

bool OnBookCommand(SimContext& ctx, const std::vector<std::string>& args, std::vector<std::string>& reply,
                   std::string& error)
{
    uint8_t selector = 0;
    if (!BookArg(args, 1, &selector, error))
        return false;
    const unsigned slots = selector == kDeviceBook ? kDeviceBookSlots : Books(ctx.state).CardSlots();
    for (unsigned s = 0; s < slots; ++s) {
        const BookEntry* e = Books().Entry(selector, static_cast<uint16_t>(s));
        if (e != nullptr && e->used)
            reply.push_back(std::to_string(s) + " " + std::to_string(e->main.groupIndex) + " " + e->main.name +
                            " | " + e->main.mobile);
    }
    return true;
}

bool OnBookAdd(SimContext& ctx, const std::vector<std::string>& args, std::vector<std::string>&, std::string& error)
{
    Books(ctx.state);
    uint8_t selector = 0;
    unsigned long slot = 0;
    if (!BookArg(args, 1, &selector, error))
        return false;
    if (!ArgNumber(args, 2, slot) || args.size() < 4)
        return error = "usage: book-put device|card SLOT NAME [MOBILE]", false;
    BookEntry* e = Books().Entry(selector, static_cast<uint16_t>(slot));
    if (slot > 0xFFFF || e == nullptr)
        return error = "no such slot (or no card)", false;
    *e = BookEntry();
    SimBooks::Put(*e, static_cast<uint16_t>(slot), args[3].c_str(), args.size() > 4 ? args[4].c_str() : "", 0);
    return true;
}

bool OnBookFail(SimContext&, const std::vector<std::string>& args, std::vector<std::string>&, std::string& error)
{
    unsigned long code = 0, result = 0;
    if (!ArgNumber(args, 1, code) || !ArgNumber(args, 2, result) || code < kReqDeviceBookMap ||
        code > kReqReadCardGroupName || result > 0xFF)
        return error = "usage: book-fail CODE(61-72) RESULT", false;
    Books().failNext[static_cast<uint16_t>(code)] = static_cast<uint8_t>(result);
    return true;
}

const SettingRegistration cardCapacitySetting(
    "card_book_capacity",
    [](ModemState&, const std::string& v) {
        uint16_t cap = 0;
        if (!ParseIntSetting(v, cap) || cap == 0 || cap > kCardBookMaxSlots)
            return false;
        Books().cardCapacity = cap;
        return true;
    },
    [](const ModemState&) { return std::to_string(Books().cardCapacity); });

const SettingRegistration cardBookSetting(
    "card_book",
    [](ModemState&, const std::string& v) {
        int on = 0;
        if (!ParseIntSetting(v, on) || (on != 0 && on != 1))
            return false;
        Books().cardPresent = on != 0;
        return true;
    },
    [](const ModemState&) { return std::string(Books().cardPresent ? "1" : "0"); });

} // namespace

MODEMSIM_HANDLER(kReqDeviceBookMap, OnDeviceMap);
MODEMSIM_HANDLER(kReqCardBookCapacity, OnCardCapacity);
MODEMSIM_HANDLER(kReqCardBookMap, OnCardMap);
MODEMSIM_HANDLER(kReqBookWriteMain, OnWrite);
MODEMSIM_HANDLER(kReqBookWriteNumbers, OnWrite);
MODEMSIM_HANDLER(kReqBookWriteMemo, OnWrite);
MODEMSIM_HANDLER(kReqBookReadMain, OnRead);
MODEMSIM_HANDLER(kReqBookReadNumbers, OnRead);
MODEMSIM_HANDLER(kReqBookReadMemo, OnRead);
MODEMSIM_HANDLER(kReqBookDelete, OnDelete);
MODEMSIM_HANDLER(kReqWriteCardGroupName, OnGroupWrite);
MODEMSIM_HANDLER(kReqReadCardGroupName, OnGroupRead);

MODEMSIM_COMMAND("book-list", OnBookCommand, "device|card: the used slots");
MODEMSIM_COMMAND("book-put", OnBookAdd, "device|card SLOT NAME [MOBILE]: store a contact");
MODEMSIM_COMMAND("book-fail", OnBookFail, "CODE RESULT: the next answer to CODE carries RESULT");
