// modemsim: the modem's two phone books (requests 61-72): the device book of 200 slots and
// the card book of up to 250 slots (only while a card is present), with the card's 20 group
// names. Answered with the book records the program uses.
//
// Control commands: "book-list device|card" lists the used slots, "book-put device|card SLOT
// NAME [MOBILE]" fills one, "book-fill device|card COUNT [GROUPS]" fills the first COUNT slots
// (and names the groups), "book-clear device|card" empties a book. Faults: "book-fail CODE
// RESULT [SLOT]" makes the next answer to CODE (about that slot) carry that result or status
// byte, "book-drop CODE [COUNT]" leaves the next answers to CODE unsent, "book-skew DELTA" puts
// slot + DELTA into the slot field of every record read, "card-remove-after N" takes the card
// book away after N more card reads. Settings: "card_book_capacity" (1-250), "card_book" (0: no
// card book).
#include <array>
#include <cstdio>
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
    struct Fault {
        uint16_t code;
        int slot; // -1: any slot
        uint8_t result;
    };
    std::vector<Fault> faults;              // the next answers that carry a result of the test's
    std::map<uint16_t, unsigned> dropNext;  // code -> answers left unsent
    int slotSkew = 0;                       // added to the slot field of records read
    int cardRemoveAfter = -1;               // card reads until the card book goes; -1 never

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

    // The injected result for the next answer to code (about that slot), or @p normal.
    uint8_t Result(uint16_t code, uint8_t normal, int slot = -1)
    {
        for (auto it = faults.begin(); it != faults.end(); ++it) {
            if (it->code == code && (it->slot < 0 || it->slot == slot)) {
                const uint8_t r = it->result;
                faults.erase(it);
                return r;
            }
        }
        return normal;
    }

    // True when this answer to code is to be left unsent.
    bool Drop(uint16_t code)
    {
        auto it = dropNext.find(code);
        if (it == dropNext.end() || it->second == 0)
            return false;
        if (--it->second == 0)
            dropNext.erase(it);
        return true;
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
    if (b.Drop(kReqDeviceBookMap))
        return;
    out.Add(BuildMapAnswer(kDeviceBook, MapOf(kDeviceBook), b.Result(kReqDeviceBookMap, 0)));
}

// Without a card, answers 62 and 63 carry status 1.
void OnCardCapacity(ModemState& s, const uint8_t*, size_t, Answers& out)
{
    SimBooks& b = Books(s);
    if (b.Drop(kReqCardBookCapacity))
        return;
    out.Add(BuildCapacityAnswer(static_cast<uint16_t>(b.CardSlots()), b.Result(kReqCardBookCapacity, b.cardPresent ? 0 : 1)));
}

void OnCardMap(ModemState& s, const uint8_t*, size_t, Answers& out)
{
    SimBooks& b = Books(s);
    if (b.Drop(kReqCardBookMap))
        return;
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
    BookEntry saved;
    if (code == kReqBookWriteMain && ParseWriteMain(p, n, &h, &main)) {
        if ((e = Books().Entry(h.selector, h.slot)) != nullptr) {
            saved = *e;
            if (!e->used || h.editFlag == 0)
                *e = BookEntry();
            e->used = true;
            e->main = main;
            e->main.slot = h.slot;
            result = 0;
        }
    } else if (code == kReqBookWriteNumbers && ParseWriteNumbers(p, n, &h, &numbers)) {
        if (h.selector == kDeviceBook && (e = Books().Entry(h.selector, h.slot)) != nullptr) {
            saved = *e;
            e->numbers = numbers;
            result = 0;
        }
    } else if (code == kReqBookWriteMemo && ParseWriteMemo(p, n, &h, &memo)) {
        if (h.selector == kDeviceBook && (e = Books().Entry(h.selector, h.slot)) != nullptr) {
            saved = *e;
            e->memo = memo;
            result = 0;
        }
    }
    // The fault decides before the book changes: a refused write leaves the book as it was.
    const uint8_t answer = Books().Result(code, 0, h.slot);
    if (answer != 0 && result == 0 && e != nullptr)
        *e = saved;
    if (Books().Drop(code))
        return;
    out.Add(BuildWriteAnswer(code, {h.selector, h.slot, h.editFlag, result != 0 ? result : answer}));
}

// Requests 67-69: status 0 with the part when the slot holds a contact, else status 1.
void OnRead(ModemState& s, const uint8_t* p, size_t n, Answers& out)
{
    Books(s);
    uint16_t code = PacketCode(p, n);
    SlotRef ref;
    const BookEntry* e = nullptr;
    SimBooks& b = Books();
    if (ParseSlotRequest(p, n, &code, &ref)) {
        // The card is taken out after the reads the test allowed it.
        if (ref.selector == kCardBook && code == kReqBookReadMain && b.cardRemoveAfter >= 0 &&
            b.cardRemoveAfter-- == 0) {
            b.cardPresent = false;
            b.cardRemoveAfter = -1;
        }
        e = b.Entry(ref.selector, ref.slot);
    }
    const BookEntry empty;
    const bool found = e != nullptr && e->used;
    const uint8_t status = b.Result(code, found ? 0 : 1, ref.slot);
    if (b.Drop(code))
        return;
    BookEntry entry = found ? *e : empty;
    entry.main.slot = static_cast<uint16_t>(entry.main.slot + b.slotSkew);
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
    BookEntry* e = nullptr;
    BookEntry saved;
    if (ParseSlotRequest(p, n, &code, &ref)) {
        e = Books().Entry(ref.selector, ref.slot);
        if (e != nullptr && e->used) {
            saved = *e;
            *e = BookEntry();
            result = 0;
        }
    }
    const uint8_t answer = Books().Result(kReqBookDelete, 0, ref.slot);
    if (answer != 0 && result == 0)
        *e = saved;
    if (Books().Drop(kReqBookDelete))
        return;
    out.Add(BuildDeleteAnswer({ref.selector, ref.slot, 0, result != 0 ? result : answer}));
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
    if (Books().Drop(kReqWriteCardGroupName))
        return;
    out.Add(BuildGroupWriteAnswer(index, Books().Result(kReqWriteCardGroupName, result)));
}

void OnGroupRead(ModemState& s, const uint8_t* p, size_t n, Answers& out)
{
    uint8_t index = 0;
    const bool ok = ParseGroupRead(p, n, &index) && index < kGroupCount && Books(s).cardPresent;
    if (Books().Drop(kReqReadCardGroupName))
        return;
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
    const bool full = args.size() > 2 && args[2] == "full";
    const unsigned slots = selector == kDeviceBook ? kDeviceBookSlots : Books(ctx.state).CardSlots();
    for (unsigned s = 0; s < slots; ++s) {
        const BookEntry* e = Books().Entry(selector, static_cast<uint16_t>(s));
        if (e == nullptr || !e->used)
            continue;
        std::string line = std::to_string(s) + " " + std::to_string(e->main.groupIndex) + " " + e->main.name + " | " +
                           e->main.mobile;
        if (full)
            line += " | " + e->main.text + " | " + e->numbers.home + " | " + e->numbers.office + " | " +
                    e->numbers.number4 + " | " + e->numbers.text + " | " + e->memo.memo;
        reply.push_back(line);
    }
    return true;
}

// "book-groups": the card's group names, "INDEX NAME" a line for each group that has one.
bool OnBookGroups(SimContext& ctx, const std::vector<std::string>&, std::vector<std::string>& reply, std::string&)
{
    const SimBooks& b = Books(ctx.state);
    for (size_t g = 0; g < b.groupNames.size(); ++g)
        if (!b.groupNames[g].empty())
            reply.push_back(std::to_string(g) + " " + b.groupNames[g]);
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
    unsigned long code = 0, result = 0, slot = 0;
    const bool haveSlot = args.size() > 3;
    if (!ArgNumber(args, 1, code) || !ArgNumber(args, 2, result) || code < kReqDeviceBookMap ||
        code > kReqReadCardGroupName || result == 0 || result > 0xFF || (haveSlot && !ArgNumber(args, 3, slot)) ||
        slot > 0xFFFF)
        return error = "usage: book-fail CODE(61-72) RESULT(1-255) [SLOT]", false;
    Books().faults.push_back({static_cast<uint16_t>(code), haveSlot ? static_cast<int>(slot) : -1,
                              static_cast<uint8_t>(result)});
    return true;
}

bool OnBookDrop(SimContext&, const std::vector<std::string>& args, std::vector<std::string>&, std::string& error)
{
    unsigned long code = 0, count = 1;
    if (!ArgNumber(args, 1, code) || code < kReqDeviceBookMap || code > kReqReadCardGroupName ||
        (args.size() > 2 && !ArgNumber(args, 2, count)) || count > 100000)
        return error = "usage: book-drop CODE(61-72) [COUNT]", false;
    if (count == 0)
        Books().dropNext.erase(static_cast<uint16_t>(code));
    else
        Books().dropNext[static_cast<uint16_t>(code)] = static_cast<unsigned>(count);
    return true;
}

bool OnBookSkew(SimContext&, const std::vector<std::string>& args, std::vector<std::string>&, std::string& error)
{
    if (args.size() != 2)
        return error = "usage: book-skew DELTA", false;
    try {
        Books().slotSkew = std::stoi(args[1]);
    } catch (...) {
        return error = "usage: book-skew DELTA", false;
    }
    return true;
}

bool OnCardRemoveAfter(SimContext&, const std::vector<std::string>& args, std::vector<std::string>&,
                       std::string& error)
{
    unsigned long reads = 0;
    if (!ArgNumber(args, 1, reads) || reads > 1000)
        return error = "usage: card-remove-after READS", false;
    Books().cardRemoveAfter = static_cast<int>(reads);
    return true;
}

// A generated contact for slot s: every field the book keeps is filled.
void FillEntry(BookEntry& e, uint8_t selector, unsigned s, unsigned groups)
{
    char text[40];
    e = BookEntry();
    e.used = true;
    e.main.slot = static_cast<uint16_t>(s);
    std::snprintf(text, sizeof text, "%s %03u", selector == kDeviceBook ? "Device" : "Card", s);
    e.main.name = text;
    std::snprintf(text, sizeof text, "0%u%07u", selector == kDeviceBook ? 17 : 16, s);
    e.main.mobile = text;
    e.main.groupIndex = static_cast<uint8_t>(groups > 1 ? s % groups : 0);
    e.main.text = "text " + std::to_string(s);
    if (selector == kDeviceBook) {
        std::snprintf(text, sizeof text, "030%07u", s);
        e.numbers.home = text;
        std::snprintf(text, sizeof text, "040%07u", s);
        e.numbers.office = text;
        e.numbers.text = "note " + std::to_string(s);
        e.memo.memo = "memo of slot " + std::to_string(s);
    }
}

bool OnBookFill(SimContext& ctx, const std::vector<std::string>& args, std::vector<std::string>&, std::string& error)
{
    uint8_t selector = 0;
    unsigned long count = 0, groups = 1;
    if (!BookArg(args, 1, &selector, error))
        return false;
    const unsigned slots = selector == kDeviceBook ? kDeviceBookSlots : Books(ctx.state).CardSlots();
    if (!ArgNumber(args, 2, count) || count > slots || (args.size() > 3 && !ArgNumber(args, 3, groups)) ||
        groups == 0 || groups > kGroupCount)
        return error = "usage: book-fill device|card COUNT(up to the book's slots) [GROUPS(1-20)]", false;
    for (unsigned s = 0; s < slots; ++s) {
        BookEntry* e = Books().Entry(selector, static_cast<uint16_t>(s));
        if (s < count)
            FillEntry(*e, selector, s, static_cast<unsigned>(groups));
        else
            *e = BookEntry();
    }
    for (unsigned g = 1; g < groups; ++g)
        Books().groupNames[g] = "Group " + std::to_string(g);
    return true;
}

bool OnBookClear(SimContext& ctx, const std::vector<std::string>& args, std::vector<std::string>&, std::string& error)
{
    uint8_t selector = 0;
    if (!BookArg(args, 1, &selector, error))
        return false;
    SimBooks& b = Books(ctx.state);
    if (selector == kDeviceBook)
        b.device.fill(BookEntry());
    else
        b.card.fill(BookEntry());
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

MODEMSIM_COMMAND("book-list", OnBookCommand,
                 "device|card [full]: the used slots (SLOT GROUP NAME | MOBILE; full: | TEXT | HOME | OFFICE | "
                 "NUMBER4 | TEXT2 | MEMO)");
MODEMSIM_COMMAND("book-groups", OnBookGroups, ": the card's group names (INDEX NAME)");
MODEMSIM_COMMAND("book-put", OnBookAdd, "device|card SLOT NAME [MOBILE]: store a contact");
MODEMSIM_COMMAND("book-fail", OnBookFail, "CODE RESULT [SLOT]: the next answer to CODE (about SLOT) carries RESULT");
MODEMSIM_COMMAND("book-drop", OnBookDrop, "CODE [COUNT]: leave the next COUNT (1) answers to CODE unsent");
MODEMSIM_COMMAND("book-skew", OnBookSkew, "DELTA: records read carry slot + DELTA in their slot field");
MODEMSIM_COMMAND("card-remove-after", OnCardRemoveAfter, "READS: the card book goes after READS more card reads");
MODEMSIM_COMMAND("book-fill", OnBookFill, "device|card COUNT [GROUPS]: fill the first COUNT slots");
MODEMSIM_COMMAND("book-clear", OnBookClear, "device|card: empty the book");
