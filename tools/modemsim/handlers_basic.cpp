// modemsim: the status request (1) and the device-access handshake (7).
#include <cstdio>
#include <ctime>
#include <string>

#include "modem.h"
#include "phone_state.h"

namespace {

// Answers the status poll and the access handshake from the modem state, and registers the
// settings through which the control channel changes that state. A status request is more than a
// read: it runs the hook, advances the byte counters during a data session and saves them to a
// file, and only then builds the record, so the answer shows the new values. The handshake
// compares the text in the request with the stored one and changes nothing.
constexpr size_t kStatusRecordSize = 49;
constexpr size_t kAccessTextMax = 6;

// Answer 1: the 49-byte status record, with the modem's clock set to the local time (or the
// time the control channel fixed).
void OnStatus(ModemState& s, const uint8_t*, size_t, Answers& out)
{
    // Runs before the record is filled, so what the hook changes in the state shows in this same
    // answer.
    if (StatusHook hook = StatusAnswerHook())
        hook(s);
    if (IsDataSession(s)) {
        // About a second of browsing between two polls.
        s.receivedBytes += 14336;
        // One eighth of the received amount. The counters move only when polled: ten polls in a
        // session add 17920 bytes here.
        s.sentBytes += 1792;
    }
    if (!s.countersFile.empty()) {
        // The pair is written to a second file and then renamed over the real one, so a reader
        // doesn't meet a half-written line. If the file can't be opened, the answer still goes
        // out.
        const std::string tmp = s.countersFile + ".tmp";
        if (std::FILE* f = std::fopen(tmp.c_str(), "w")) {
            std::fprintf(f, "%lld %lld\n", static_cast<long long>(s.receivedBytes),
                         static_cast<long long>(s.sentBytes));
            std::fclose(f);
            std::rename(tmp.c_str(), s.countersFile.c_str());
        }
    }
    Bytes p = MakePacket(kReqStatus, kStatusRecordSize);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    p[4] = s.deviceMode;
    // tm_year counts from 1900 and tm_mon from 0, so January 2025 arrives as 125 and 0 and is sent
    // as 2025 and 1.
    PutU16(&p[5], uint16_t(local.tm_year + 1900));
    p[7] = uint8_t(local.tm_mon + 1);
    p[8] = uint8_t(local.tm_mday);
    p[9] = uint8_t(local.tm_hour);
    p[10] = uint8_t(local.tm_min);
    p[11] = uint8_t(local.tm_sec);
    // Overwrites all seven clock bytes, 5 to 11, so no part of the local time remains.
    if (s.clockFixed) {
        PutU16(&p[5], s.clockYear);
        p[7] = s.clockMonth;
        p[8] = s.clockDay;
        p[9] = s.clockHour;
        p[10] = s.clockMinute;
        p[11] = s.clockSecond;
    }
    p[13] = s.signal;
    p[14] = s.missedCalls;
    p[15] = s.subState;
    p[16] = s.phoneState;
    p[17] = s.dataService;
    PutU16(&p[18], s.txRate);
    PutU16(&p[20], s.rxRate);
    PutU64(&p[22], uint64_t(s.sentBytes));
    PutU64(&p[30], uint64_t(s.receivedBytes));
    PutU16(&p[38], s.connHours);
    p[40] = s.connMinutes;
    p[41] = s.connSeconds;
    PutU32(&p[43], s.eventFlags);
    p[47] = s.statusBits;
    out.Add(std::move(p));
}

// Answer 7: byte 4 is 0 when the request carries the modem's device-access text (length in
// byte 4, text from byte 5), 1 otherwise.
void OnHandshake(ModemState& s, const uint8_t* request, size_t length, Answers& out)
{
    bool accepted = false;
    if (length >= 5) {
        const size_t textLength = request[4];
        // The length byte comes from the sender, so it is checked against the real request before
        // the text is read: a text of 6 needs at least 11 bytes.
        if (textLength <= kAccessTextMax && 5 + textLength <= length)
            accepted = std::string(reinterpret_cast<const char*>(request + 5), textLength) == s.accessText;
    }
    out.Add(MakeAnswer(kReqHandshake, {uint8_t(accepted ? 0 : 1)}));
}

}  // namespace

MODEMSIM_HANDLER(kReqStatus, OnStatus);
MODEMSIM_HANDLER(kReqHandshake, OnHandshake);

MODEMSIM_INT_SETTING("device_mode", deviceMode);
MODEMSIM_INT_SETTING("signal", signal);
MODEMSIM_INT_SETTING("missed_calls", missedCalls);
MODEMSIM_INT_SETTING("sub_state", subState);
MODEMSIM_INT_SETTING("phone_state", phoneState);
MODEMSIM_INT_SETTING("data_service", dataService);
MODEMSIM_INT_SETTING("tx_rate", txRate);
MODEMSIM_INT_SETTING("rx_rate", rxRate);
// Sets the starting point only; a data session goes on adding to it with each poll.
MODEMSIM_INT_SETTING("sent_bytes", sentBytes);
MODEMSIM_INT_SETTING("received_bytes", receivedBytes);
MODEMSIM_INT_SETTING("conn_hours", connHours);
MODEMSIM_INT_SETTING("conn_minutes", connMinutes);
MODEMSIM_INT_SETTING("conn_seconds", connSeconds);
MODEMSIM_INT_SETTING("event_flags", eventFlags);
MODEMSIM_INT_SETTING("status_bits", statusBits);

// The file the byte counters are written to (see --counters); "%00" for none.
static const SettingRegistration countersFileSetting(
    "counters_file",
    [](ModemState& s, const std::string& v) {
        s.countersFile = v;
        return true;
    },
    [](const ModemState& s) { return s.countersFile.empty() ? std::string("-") : s.countersFile; });

static const SettingRegistration accessTextSetting(
    "access_text",
    [](ModemState& s, const std::string& v) {
        // A longer text could never be matched, as the handshake refuses more than this length.
        if (v.size() > kAccessTextMax)
            return false;
        s.accessText = v;
        return true;
    },
    [](const ModemState&) { return std::string("(set)"); });
