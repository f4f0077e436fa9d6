// modemsim: the device's texts, the activation result, the emergency numbers, the ring index and
// the call lists (requests 2, 3, 8, 10-12, 14, 15, 17, 180-184 and 200), and the control commands
// that play an activation result or a state file. Also the device model's shared helpers
// (device_settings.h). The voice call is handlers_voice_call.cpp.
#include <algorithm>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>

#include "control.h"
#include "device_settings.h"
#include "proto_answers.h"
#include "proto_requests.h"

// The state argument is ignored: whichever ModemState is passed, the same model comes back. The
// static local is built on the first call, so it exists no matter which caller comes first.
DeviceModel& Device(ModemState&) {
    // One modem a process.
    static DeviceModel model;
    return model;
}

// Turns the escaped form of a value back into its bytes: "a%20b" gives "a b". On failure out holds
// the part decoded so far, so use it only after true. The "%00" that EncodeValue writes for an
// empty value decodes to one NUL character, not to an empty string.
bool DecodeValue(const std::string& in, std::string& out) {
    out.clear();
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '%') {
            out += in[i];
            continue;
        }
        // Both digits must be there: with "%4" i + 2 is 2, equal to the size, and the value is
        // refused; "%41" has size 3 and passes.
        if (i + 2 >= in.size()) return false;
        auto hex = [](char c) -> int {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            return -1;
        };
        int hi = hex(in[i + 1]), lo = hex(in[i + 2]);
        if (hi < 0 || lo < 0) return false;
        // For "%2C" hi is 2 and lo is 12, which gives 44, the comma.
        out += char(hi * 16 + lo);
        // Skips the two digits only; the loop's own increment steps over the percent sign.
        i += 2;
    }
    return true;
}

std::string EncodeValue(const std::string& in) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    // The bytes are taken as unsigned so that those from 0x80 up are escaped and index the digit
    // table with 0 to 15, even where char is signed.
    for (unsigned char c : in) {
        if (c <= ' ' || c == '%' || c >= 0x7F) {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        } else {
            out += char(c);
        }
    }
    // An empty value still needs a word of its own on a command line.
    return out.empty() ? "%00" : out;
}

// Settings take effect line by line. When a line is refused, loading stops there and the settings
// of the earlier lines stay applied.
bool LoadStateFile(ModemState& state, const std::string& path, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    std::string line;
    for (unsigned number = 1; std::getline(in, line); ++number) {
        // getline leaves the carriage return of a CRLF file in place, and it would otherwise
        // become part of the value.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t start = line.find_first_not_of(" \t");
        // Blank lines and comments are skipped but still counted, so the number in an error
        // message matches the file.
        if (start == std::string::npos || line[start] == '#') continue;
        size_t end = line.find_first_of(" \t", start);
        // The name ends at the first blank and the value is the rest of the line, with its inner
        // and trailing blanks. A name alone gives an empty value.
        std::string name = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::string value;
        if (end != std::string::npos) {
            size_t v = line.find_first_not_of(" \t", end);
            if (v != std::string::npos) value = line.substr(v);
        }
        auto it = SettingRegistry::All().find(name);
        // Values in a file may hold blanks; the setters take the escaped form.
        if (it == SettingRegistry::All().end() || !it->second.set(state, EncodeValue(value))) {
            error = path + ":" + std::to_string(number) + ": bad line: " + line;
            return false;
        }
    }
    return true;
}

// Codes for which AnswerMinLength gives 0 get an answer of just the header. Handlers write at
// fixed offsets into this packet, so its length must cover their layout.
Bytes SimAnswer(uint16_t code) {
    size_t length = AnswerMinLength(code);
    return MakePacket(code, length ? length : kPacketHeaderSize);
}

namespace {

// The request carries at least the bytes of its layout.
bool Whole(uint16_t code, size_t length) { return length >= RequestLength(code); }

// A text answer: length byte at 4, characters from 5 (at most field), error byte after the field.
Bytes TextAnswer(uint16_t code, const std::string& text, size_t field) {
    Bytes p = SimAnswer(code);
    p[4] = uint8_t(PutText(&p[5], field, text.c_str()));
    return p;
}

// The request codes and the letters of the texts do not run in parallel: 2 answers textB, 3 textC,
// 8 textA and 10 textD.
void OnText2(ModemState& s, const uint8_t*, size_t, Answers& out) { out.Add(TextAnswer(2, Device(s).textB, 24)); }
void OnText3(ModemState& s, const uint8_t*, size_t, Answers& out) { out.Add(TextAnswer(3, Device(s).textC, 24)); }
void OnText8(ModemState& s, const uint8_t*, size_t, Answers& out) { out.Add(TextAnswer(8, Device(s).textA, 16)); }
void OnText10(ModemState& s, const uint8_t*, size_t, Answers& out) { out.Add(TextAnswer(10, Device(s).textD, 32)); }

// Sends the text in up to four pieces of 32 bytes, starting at 5, with their lengths from 133 (5 +
// 4 * 32). 70 characters give the lengths 32, 32 and 6 and a count of 3. What lies beyond 128
// bytes is not sent.
void OnActivationResult(ModemState& s, const uint8_t*, size_t, Answers& out) {
    DeviceModel& d = Device(s);
    Bytes p = SimAnswer(kReqActivationResult);
    size_t pieces = 0;
    for (size_t at = 0; at < d.activationResult.size() && pieces < 4; at += 32, ++pieces) {
        std::string piece = d.activationResult.substr(at, 32);
        std::memcpy(&p[5 + pieces * 32], piece.data(), piece.size());
        p[133 + pieces] = uint8_t(piece.size());
    }
    p[4] = uint8_t(pieces);
    // Asking for the result takes back the flag that the activation-result command raised; the
    // text itself stays and can be asked for again.
    s.eventFlags &= ~0x04u;
    out.Add(p);
}

// Takes the code from the request, so one handler can serve several codes whose answer needs no
// fields filled.
void OnEmpty(ModemState&, const uint8_t* r, size_t n, Answers& out) { out.Add(SimAnswer(PacketCode(r, n))); }

void OnDataCallState(ModemState& s, const uint8_t* r, size_t n, Answers& out) {
    if (!Whole(15, n)) return;
    Device(s).dataCallState = r[4];
    std::vector<uint8_t>& states = Device(s).dataCallStates;
    states.push_back(r[4]);
    // Keeps the last 256 states; the oldest goes first.
    if (states.size() > 256) states.erase(states.begin());
    if (r[4] == 1 && s.phoneState == 2) {   // a data call is dialled: the modem goes online
        s.phoneState = 4;
        s.subState = 2;
        // The byte counters start again with each data call.
        s.receivedBytes = s.sentBytes = 0;
    } else if (r[4] == 2 && s.phoneState == 4 && s.subState >= 2 && s.subState <= 4) {
        // State 2 takes the modem back from online to phone state 2, from which a later state 1
        // can go online again. In other phone or sub states it is recorded and answered, but moves
        // nothing.
        s.phoneState = 2;
        s.subState = 0;
    }
    out.Add(SimAnswer(kReqDataCallState));
}

// Request 17: up to three 10-character emergency numbers and their count.
void OnServiceInfo(ModemState& s, const uint8_t*, size_t, Answers& out) {
    DeviceModel& d = Device(s);
    Bytes p = SimAnswer(kReqServiceInfo);
    uint32_t count = 0;
    for (const std::string& number : d.emergency) {
        // The answer has room for three numbers: bytes 4 to 33, with the count right behind at 34.
        // Further numbers stay in the model but are not sent.
        if (count == 3) break;
        PutText(&p[4 + count * 10], 10, number.c_str());
        ++count;
    }
    PutU32(&p[34], count);
    out.Add(p);
}

void OnRingIndex(ModemState& s, const uint8_t*, size_t, Answers& out) {
    Bytes p = SimAnswer(kReqRingIndex);
    p[4] = Device(s).ringIndex;
    out.Add(p);
}

// Call lists: 180 count, 182 slot bitmap, 183 one entry (slot first), 184 entry taken.
void OnCallListCount(ModemState& s, const uint8_t* r, size_t n, Answers& out) {
    if (!Whole(180, n)) return;
    Bytes p = SimAnswer(kReqCallListCount);
    p[4] = r[4];
    if (r[4] < DeviceModel::kCallLists) {
        uint16_t count = 0;
        for (const SimCall& c : Device(s).callLists[r[4]]) count += c.used;
        PutU16(&p[5], count);
    } else {
        // An unknown list is still answered, with the error byte set and no count written.
        p[7] = 1;
    }
    // Asking for a count lowers the flag that call-entry raises, whichever list was asked for.
    s.eventFlags &= ~0x40u;
    out.Add(p);
}

void OnCallListMap(ModemState& s, const uint8_t* r, size_t n, Answers& out) {
    if (!Whole(182, n)) return;
    Bytes p = SimAnswer(kReqCallListMap);
    p[4] = r[4];
    if (r[4] < DeviceModel::kCallLists) {
        const std::vector<SimCall>& list = Device(s).callLists[r[4]];
        // One bit a slot, lowest bit first: slot 13 is bit 5 of byte 6. The 40 slots fill bytes 5
        // to 9, just before the error byte at 10.
        for (unsigned slot = 0; slot < list.size(); ++slot)
            if (list[slot].used) p[5 + slot / 8] |= uint8_t(1u << (slot % 8));
    } else {
        p[10] = 1;
    }
    out.Add(p);
}

void OnCallListEntry(ModemState& s, const uint8_t* r, size_t n, Answers& out) {
    if (!Whole(183, n)) return;
    // The request carries the slot before the list; the answer has them the other way round.
    uint16_t slot = GetU16(r + 4);
    uint8_t list = r[6];
    Bytes p = SimAnswer(kReqCallListEntry);
    p[4] = list;
    PutU16(&p[5], slot);
    if (list < DeviceModel::kCallLists && slot < DeviceModel::kCallListSlots) {
        const SimCall& c = Device(s).callLists[list][slot];
        PutU16(&p[7], c.year);
        p[9] = c.month;
        p[10] = c.day;
        p[11] = c.hour;
        p[12] = c.minute;
        p[13] = c.second;
        // The number takes bytes 15 to 46 and its length follows the field at 47.
        p[47] = uint8_t(PutText(&p[15], 32, c.number.c_str()));
        PutU16(&p[48], c.hours);
        p[50] = c.minutes;
        p[51] = c.seconds;
        // An unused slot is answered with kind 0xFF, the same as a list or slot out of range.
        p[52] = c.used ? c.kind : 0xFF;
    } else {
        p[52] = 0xFF;
    }
    out.Add(p);
}

// Resets the entry, so the count and the slot map no longer include it. A list or slot out of
// range changes nothing but is answered all the same.
void OnCallListTaken(ModemState& s, const uint8_t* r, size_t n, Answers& out) {
    if (!Whole(184, n)) return;
    uint8_t list = r[4];
    uint16_t slot = GetU16(r + 5);
    if (list < DeviceModel::kCallLists && slot < DeviceModel::kCallListSlots)
        Device(s).callLists[list][slot] = SimCall();
    out.Add(SimAnswer(kReqCallListTaken));
}


// Control: "activation-result TEXT..." makes the result ready (flag 0x04).
bool OnActivationResultCmd(SimContext& ctx, const std::vector<std::string>& args, std::vector<std::string>&,
                           std::string& error) {
    if (args.size() < 2) {
        error = "usage: activation-result TEXT";
        return false;
    }
    std::string text;
    // The words start at 1 because args[0] is the command itself; they are joined with single
    // blanks.
    for (size_t i = 1; i < args.size(); ++i) text += (i > 1 ? " " : "") + args[i];
    Device(ctx.state).activationResult = text;
    ctx.state.eventFlags |= 0x04;
    return true;
}

// Control: "load FILE" applies a state file.
bool OnLoad(SimContext& ctx, const std::vector<std::string>& args, std::vector<std::string>&, std::string& error) {
    if (args.size() != 2) {
        error = "usage: load FILE";
        return false;
    }
    return LoadStateFile(ctx.state, args[1], error);
}

// Control: "data-call-states [clear]" lists the state of every request 15 received, one a line,
// oldest first (or forgets them).
bool OnDataCallStates(SimContext& ctx, const std::vector<std::string>& args, std::vector<std::string>& out,
                      std::string& error) {
    std::vector<uint8_t>& states = Device(ctx.state).dataCallStates;
    if (args.size() == 2 && args[1] == "clear") {
        states.clear();
        return true;
    }
    if (args.size() != 1) {
        error = "usage: data-call-states [clear]";
        return false;
    }
    for (uint8_t state : states) out.push_back(std::to_string(state));
    return true;
}

}  // namespace

MODEMSIM_HANDLER(kReqDeviceText2, OnText2);
MODEMSIM_HANDLER(kReqDeviceText3, OnText3);
MODEMSIM_HANDLER(kReqDeviceText8, OnText8);
MODEMSIM_HANDLER(kReqDeviceText10, OnText10);
MODEMSIM_HANDLER(kReqActivationResult, OnActivationResult);
MODEMSIM_HANDLER(kReqStartup12, OnEmpty);
MODEMSIM_HANDLER(kReqPowerDown, OnEmpty);
MODEMSIM_HANDLER(kReqDataCallState, OnDataCallState);
MODEMSIM_HANDLER(kReqServiceInfo, OnServiceInfo);
MODEMSIM_HANDLER(kReqCallListCount, OnCallListCount);
MODEMSIM_HANDLER(kReqCallListMap, OnCallListMap);
MODEMSIM_HANDLER(kReqCallListEntry, OnCallListEntry);
MODEMSIM_HANDLER(kReqCallListTaken, OnCallListTaken);
MODEMSIM_HANDLER(kReqRingIndex, OnRingIndex);

MODEMSIM_COMMAND("activation-result", OnActivationResultCmd, "TEXT: the activation result is ready (flag 0x04)");
MODEMSIM_COMMAND("data-call-states", OnDataCallStates, "[clear]: the states of the requests 15 received");
MODEMSIM_COMMAND("load", OnLoad, "FILE: apply a state file of NAME VALUE lines");

MODEMSIM_DEVICE_TEXT_SETTING("text_a", textA);
MODEMSIM_DEVICE_TEXT_SETTING("text_b", textB);
MODEMSIM_DEVICE_TEXT_SETTING("text_c", textC);
MODEMSIM_DEVICE_TEXT_SETTING("text_d", textD);
MODEMSIM_DEVICE_INT_SETTING("ring_index", ringIndex);
MODEMSIM_DEVICE_TEXT_SETTING("activation_result", activationResult);

// Emergency numbers as one comma-separated list.
static const SettingRegistration emergencySetting(
    "emergency",
    [](ModemState& s, const std::string& v) {
        // The numbers are gathered in a local list first, so a refused value leaves the present
        // numbers as they were.
        std::string list;
        if (!DecodeValue(v, list)) return false;
        std::vector<std::string> numbers;
        size_t start = 0;
        // Cuts at the first NUL, which turns the "%00" of an empty value into an empty string and
        // so clears the list.
        list = list.c_str();
        // With a trailing comma, as in "110,", start equals the size; substr then gives an empty
        // number, which is dropped.
        while (start <= list.size() && !list.empty()) {
            size_t comma = list.find(',', start);
            std::string number = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            // Ten characters is the width of a number's field in answer 17.
            if (number.size() > 10) return false;
            if (!number.empty()) numbers.push_back(number);
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
        Device(s).emergency = numbers;
        return true;
    },
    [](const ModemState& s) {
        std::string list;
        // Device takes a non-const state, hence the cast; the state is not touched. The text built
        // here can be given back to the setter, also when the list is empty.
        for (const std::string& n : Device(const_cast<ModemState&>(s)).emergency) list += (list.empty() ? "" : ",") + n;
        return EncodeValue(list);
    });
