// modemsim: the voice call (requests 30-35 and 38) and the control commands that play one.
//
// A dialled number rings at the far end (phone state 3) for `ring_polls` status answers and is
// connected at the next one (phone state 4, sub-state 1); with `ring_polls 0` it rings until the "connect"
// command. An incoming call rings here (phone state 5) until it is answered (32) or ended (31,
// "hangup"); a waiting call (flag 0x80) during a call is taken with request 32. While a voice
// call is up, the status record's call timer (bytes 38-41) counts the seconds since it was
// connected. Every request 30-35 is kept as received (hex), for "call-frames".
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>

#include "control.h"
#include "device_settings.h"
#include "proto_answers.h"
#include "proto_requests.h"

namespace {

long long Now() { return static_cast<long long>(std::time(nullptr)); }

bool Whole(uint16_t code, size_t length) { return length >= RequestLength(code); }

void Keep(ModemState& s, const uint8_t* r, size_t n) {
    std::string hex;
    char byte[4];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(byte, sizeof byte, "%s%02X", i == 0 ? "" : " ", r[i]);
        hex += byte;
    }
    std::vector<std::string>& frames = Device(s).callFrames;
    frames.push_back(hex);
    if (frames.size() > 256) frames.erase(frames.begin());
}

// Digits, "*" and "#", with a "+" first, or with a "+N" at the end that tells how many leading
// characters stand for a "+" the program replaced.
bool IsDialString(const std::string& number) {
    if (number.empty()) return false;
    const size_t suffix = number.find('+', 1);
    if (suffix != std::string::npos &&
        (suffix + 1 == number.size() || number.find_first_not_of("0123456789", suffix + 1) != std::string::npos))
        return false;
    const size_t end = suffix == std::string::npos ? number.size() : suffix;
    for (size_t i = 0; i < end; ++i) {
        char c = number[i];
        if (!((c >= '0' && c <= '9') || c == '*' || c == '#' || (c == '+' && i == 0))) return false;
    }
    const size_t first = number[0] == '+' ? 1 : 0;
    return end > first && !(suffix != std::string::npos && first == 1);
}

void Connect(ModemState& s) {
    Device(s).callStart = Now();
    s.phoneState = 4;
    s.subState = 1;
    s.connHours = 0;
    s.connMinutes = 0;
    s.connSeconds = 0;
}

// Each status answer: a ringing dialled call may be connected; a voice call's timer runs.
void AdvanceCall(ModemState& s) {
    DeviceModel& d = Device(s);
    if (s.phoneState == 3 && d.outgoing && d.ringPolls > 0) {
        if (d.ringsLeft > 0) --d.ringsLeft;
        else Connect(s);
    } else if (s.phoneState == 4 && s.subState == 1) {
        const long long talked = std::max(0LL, Now() - d.callStart);
        s.connHours = uint16_t(talked / 3600);
        s.connMinutes = uint8_t(talked / 60 % 60);
        s.connSeconds = uint8_t(talked % 60);
    }
}

const struct HookSetter {
    HookSetter() { StatusAnswerHook() = AdvanceCall; }
} hookSetter;

// Request 30: a voice call; byte 4 is 3 for a number the modem cannot dial or refuses. During a
// voice call the number goes to the far end as a second call (the state stays).
void OnDial(ModemState& s, const uint8_t* r, size_t n, Answers& out) {
    if (!Whole(30, n)) return;
    Keep(s, r, n);
    DeviceModel& d = Device(s);
    std::string number = ReadText(r, n, 4, 5, kDialNumberField);
    Bytes p = SimAnswer(kReqDial);
    const bool idle = s.phoneState == 2;
    const bool inCall = s.phoneState == 4 && s.subState == 1;
    if (!IsDialString(number) || number == d.refusedNumber || !(idle || inCall)) {
        p[4] = 3;
    } else if (idle) {
        d.dialled = number;
        d.outgoing = true;
        d.callStart = Now();
        d.ringsLeft = d.ringPolls;
        s.phoneState = 3;
        s.subState = 0;
    }
    out.Add(p);
}

// Adds a call to the first free slot of a list, stamped now, with its call time.
void LogCall(DeviceModel& d, unsigned list, const std::string& number, uint8_t kind, long long seconds = 0) {
    for (SimCall& c : d.callLists[list]) {
        if (c.used) continue;
        std::time_t now = std::time(nullptr);
        std::tm t{};
        localtime_r(&now, &t);
        c = SimCall();
        c.used = true;
        c.year = uint16_t(t.tm_year + 1900);
        c.month = uint8_t(t.tm_mon + 1);
        c.day = uint8_t(t.tm_mday);
        c.hour = uint8_t(t.tm_hour);
        c.minute = uint8_t(t.tm_min);
        c.second = uint8_t(t.tm_sec);
        c.number = number;
        c.hours = uint16_t(seconds / 3600);
        c.minutes = uint8_t(seconds / 60 % 60);
        c.seconds = uint8_t(seconds % 60);
        c.kind = kind;
        return;
    }
}

// Ends the call; a call that rang or was talked goes into its call list: a ringing call to the
// missed calls (2), a dialled one to list 0, an answered one to list 1.
void EndTheCall(ModemState& s) {
    DeviceModel& d = Device(s);
    if (s.phoneState == 5 && !d.caller.empty()) {
        LogCall(d, 2, d.caller, 0);
    } else if (s.phoneState == 3 && d.outgoing && !d.dialled.empty()) {
        LogCall(d, 0, d.dialled, 0);
    } else if (s.phoneState == 4 && s.subState == 1) {
        const long long talked = std::max(0LL, Now() - d.callStart);
        if (d.outgoing && !d.dialled.empty()) LogCall(d, 0, d.dialled, 0, talked);
        else if (!d.outgoing && !d.caller.empty()) LogCall(d, 1, d.caller, 0, talked);
    }
    if (s.phoneState == 3 || s.phoneState == 4 || s.phoneState == 5) s.eventFlags |= 0x40;
    s.phoneState = 2;
    s.subState = 0;
    s.eventFlags &= ~0x81u;
}

void OnEndCall(ModemState& s, const uint8_t* r, size_t n, Answers& out) {
    Keep(s, r, n);
    EndTheCall(s);
    out.Add(SimAnswer(kReqEndCall));
}

// Request 32: answers the ringing call, or takes the waiting call during a voice call.
void OnAnswerCall(ModemState& s, const uint8_t* r, size_t n, Answers& out) {
    Keep(s, r, n);
    if (s.phoneState == 5) {
        Device(s).outgoing = false;
        Connect(s);
        s.eventFlags &= ~0x01u;
    } else if (s.phoneState == 4 && (s.eventFlags & 0x80u) != 0) {
        s.eventFlags &= ~0x80u;
    }
    out.Add(SimAnswer(kReqAnswerCall));
}

void OnDtmf(ModemState& s, const uint8_t* r, size_t n, Answers& out) {
    if (!Whole(33, n)) return;
    Keep(s, r, n);
    Device(s).dtmf += char(r[4]);
    out.Add(SimAnswer(kReqDtmf));
}

void OnReadVolume(ModemState& s, const uint8_t* r, size_t n, Answers& out) {
    Keep(s, r, n);
    Bytes p = SimAnswer(kReqReadVolume);
    p[4] = Device(s).volume;
    out.Add(p);
}

void OnSetVolume(ModemState& s, const uint8_t* r, size_t n, Answers& out) {
    if (!Whole(35, n)) return;
    Keep(s, r, n);
    Device(s).volume = r[4];
    out.Add(SimAnswer(kReqSetVolume));
}

// Request 38: the caller's number; byte 37 tells an incoming call from a waiting one.
void OnCallerText(ModemState& s, const uint8_t*, size_t, Answers& out) {
    DeviceModel& d = Device(s);
    Bytes p = SimAnswer(38);
    p[4] = uint8_t(PutText(&p[5], 32, d.caller.c_str()));
    p[37] = d.callIncoming ? 1 : 0;
    if (d.caller.empty()) p[38] = 1;
    out.Add(p);
}

// Control: "incoming NUMBER" rings; "waiting NUMBER" a second call; "hangup" ends the call;
// "connect" has the far end take a dialled call.
bool OnIncoming(SimContext& ctx, const std::vector<std::string>& args, std::vector<std::string>&, std::string& error) {
    if (args.size() != 2) {
        error = "usage: incoming NUMBER";
        return false;
    }
    DeviceModel& d = Device(ctx.state);
    d.caller = args[1] == "-" ? std::string() : args[1];
    d.callIncoming = true;
    ctx.state.phoneState = 5;
    ctx.state.subState = 0;
    ctx.state.eventFlags |= 0x01;
    return true;
}

bool OnWaiting(SimContext& ctx, const std::vector<std::string>& args, std::vector<std::string>&, std::string& error) {
    if (args.size() != 2) {
        error = "usage: waiting NUMBER";
        return false;
    }
    DeviceModel& d = Device(ctx.state);
    d.caller = args[1] == "-" ? std::string() : args[1];
    d.callIncoming = false;
    ctx.state.eventFlags |= 0x80;
    return true;
}

bool OnHangup(SimContext& ctx, const std::vector<std::string>&, std::vector<std::string>&, std::string&) {
    DeviceModel& d = Device(ctx.state);
    if (ctx.state.phoneState == 5 && !d.caller.empty()) ++ctx.state.missedCalls;
    EndTheCall(ctx.state);
    return true;
}

bool OnConnect(SimContext& ctx, const std::vector<std::string>&, std::vector<std::string>&, std::string& error) {
    if (ctx.state.phoneState != 3) {
        error = "no dialled call is ringing";
        return false;
    }
    Connect(ctx.state);
    return true;
}

// "call-frames [clear]": the requests 30-35 received, one hex line each (or forget them).
bool OnCallFrames(SimContext& ctx, const std::vector<std::string>& args, std::vector<std::string>& out,
                  std::string& error) {
    std::vector<std::string>& frames = Device(ctx.state).callFrames;
    if (args.size() == 2 && args[1] == "clear") {
        frames.clear();
        return true;
    }
    if (args.size() != 1) {
        error = "usage: call-frames [clear]";
        return false;
    }
    out = frames;
    return true;
}

}  // namespace

MODEMSIM_HANDLER(kReqDial, OnDial);
MODEMSIM_HANDLER(kReqEndCall, OnEndCall);
MODEMSIM_HANDLER(kReqAnswerCall, OnAnswerCall);
MODEMSIM_HANDLER(kReqDtmf, OnDtmf);
MODEMSIM_HANDLER(kReqReadVolume, OnReadVolume);
MODEMSIM_HANDLER(kReqSetVolume, OnSetVolume);
MODEMSIM_HANDLER(kReqCallerText, OnCallerText);

MODEMSIM_COMMAND("incoming", OnIncoming, "NUMBER: an incoming call rings (flag 0x01; - for no number)");
MODEMSIM_COMMAND("waiting", OnWaiting, "NUMBER: a second call waits (flag 0x80; - for no number)");
MODEMSIM_COMMAND("hangup", OnHangup, ": the call ends (flag 0x40; a ringing call is logged as missed)");
MODEMSIM_COMMAND("connect", OnConnect, ": the far end takes the dialled call");
MODEMSIM_COMMAND("call-frames", OnCallFrames, "[clear]: requests 30-35 as received, in hex");

MODEMSIM_DEVICE_INT_SETTING("volume", volume);
MODEMSIM_DEVICE_TEXT_SETTING("caller", caller);
MODEMSIM_DEVICE_INT_SETTING("call_incoming", callIncoming);
MODEMSIM_DEVICE_TEXT_SETTING("dialled", dialled);
MODEMSIM_DEVICE_INT_SETTING("ring_polls", ringPolls);
MODEMSIM_DEVICE_TEXT_SETTING("refuse_number", refusedNumber);
