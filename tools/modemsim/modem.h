// modemsim: the simulated modem's state, its request handlers and the engine that answers frames.
//
// Handlers live in their own source files (handlers_*.cpp) and register themselves by request
// code with MODEMSIM_HANDLER; nothing central needs to change to add one. The same goes for
// settings that the control channel can change (MODEMSIM_SETTING) and for control commands
// (MODEMSIM_COMMAND, see control.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "device_packet.h"
#include "frame_codec.h"
#include "proto_codes.h"

using Bytes = std::vector<uint8_t>;

// What the modem is and reports. Add fields here for new requests; give them a default.
struct ModemState {
    // Handshake (request 7): the device-access text the modem accepts.
    std::string accessText;

    // Status record (answer 1).
    uint8_t deviceMode = 1;
    uint8_t signal = 4;
    uint8_t missedCalls = 0;
    uint8_t subState = 0;
    uint8_t phoneState = 2;     // idle
    uint8_t dataService = 1;
    uint16_t txRate = 0;
    uint16_t rxRate = 0;
    int64_t sentBytes = 0;
    int64_t receivedBytes = 0;
    uint16_t connHours = 0;
    uint8_t connMinutes = 0;
    uint8_t connSeconds = 0;
    uint32_t eventFlags = 0;
    uint8_t statusBits = 0;

    // The data call: dialled with request 15 state 1, ended with state 2. While it runs each
    // status answer moves the byte counters on, and they are written to countersFile (when set)
    // as "received sent", which the RAS stand-in reports as the connection's statistics.
    std::string countersFile;
};

// Faults the control channel injects into the answers.
struct ModemFaults {
    bool silent = false;        // requests are counted but not answered
    size_t splitAt = 0;         // write each answer frame in two parts, split after this byte
    size_t junkBytes = 0;       // junk written before the next answer frame
    unsigned badFcs = 0;        // this many next answers carry a wrong FCS
    unsigned oversize = 0;      // this many next answers follow a frame over 2048 bytes
    unsigned delayMs = 0;       // each answer waits this long
    // Line noise: this share of the answers (in percent) meets one fault picked at random:
    // split in two at a random byte, delayed up to 200 ms, a wrong FCS, junk before the frame,
    // or lost. Drawn from a generator seeded by the command, so a run can be repeated.
    unsigned noisePercent = 0;
    uint32_t noiseState = 1;
};

// What the line noise did, by kind.
enum class Noise { Split, Delay, BadFcs, Junk, Drop, Count };

// Bytes to write to the line at a given time.
struct PendingOutput {
    uint64_t dueMs;
    Bytes bytes;
};

// Answer packets a handler produces (each one is framed and written in order).
struct Answers {
    std::vector<Bytes> packets;
    void Add(Bytes packet) { packets.push_back(std::move(packet)); }
};

// A request handler: reads the request (packet without FCS) and adds its answers.
using RequestHandler = void (*)(ModemState& state, const uint8_t* request, size_t length, Answers& out);

// Registry of request handlers by code.
class HandlerRegistry {
public:
    struct Entry {
        RequestHandler handler;
        const char* name;
    };
    static void Add(uint16_t code, RequestHandler handler, const char* name);
    static const Entry* Find(uint16_t code);
    static const std::map<uint16_t, Entry>& All();
};

struct HandlerRegistration {
    HandlerRegistration(uint16_t code, RequestHandler handler, const char* name)
    {
        HandlerRegistry::Add(code, handler, name);
    }
};

#define MODEMSIM_CONCAT2(a, b) a##b
#define MODEMSIM_CONCAT(a, b) MODEMSIM_CONCAT2(a, b)
// Registers fn as the handler of request code: MODEMSIM_HANDLER(7, OnHandshake);
#define MODEMSIM_HANDLER(code, fn) \
    static const HandlerRegistration MODEMSIM_CONCAT(modemsimHandler_, __LINE__)((code), (fn), #fn)

// Runs at each status answer before the record is built, so that a call in progress moves on
// (handlers_voice_call.cpp sets it); null for none.
using StatusHook = void (*)(ModemState& state);
StatusHook& StatusAnswerHook();

// Registry of the state fields that "set NAME VALUE" changes and "dump" shows.
class SettingRegistry {
public:
    using Setter = bool (*)(ModemState& state, const std::string& value);
    using Getter = std::string (*)(const ModemState& state);
    struct Entry {
        Setter set;
        Getter get;
    };
    static void Add(const char* name, Setter set, Getter get);
    static const std::map<std::string, Entry>& All();
};

struct SettingRegistration {
    SettingRegistration(const char* name, SettingRegistry::Setter set, SettingRegistry::Getter get)
    {
        SettingRegistry::Add(name, set, get);
    }
};

// Registers an integer field of ModemState: MODEMSIM_INT_SETTING("signal", signal);
#define MODEMSIM_INT_SETTING(name, field)                                                              \
    static const SettingRegistration MODEMSIM_CONCAT(modemsimSetting_, __LINE__)(                    \
        (name),                                                                                        \
        [](ModemState& s, const std::string& v) { return ParseIntSetting(v, s.field); },              \
        [](const ModemState& s) { return std::to_string(static_cast<long long>(s.field)); })

// Parses a decimal (or 0x hexadecimal) value that must fit the field's type.
template <class T>
bool ParseIntSetting(const std::string& text, T& field)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 0);
    if (end == nullptr || *end != '\0')
        return false;
    const T converted = static_cast<T>(v);
    if (static_cast<long long>(converted) != v)
        return false;
    field = converted;
    return true;
}

// The modem's side of the line: decodes requests, counts them, runs their handlers and turns the
// answers into timed output, with the faults applied.
class Modem {
public:
    explicit Modem(ModemState& state) : m_state(state) {}

    // Bytes read from the line.
    void OnBytes(const uint8_t* data, size_t length, uint64_t nowMs);
    // An answer packet that no request asked for (control "send").
    void Push(const Bytes& packet, uint64_t nowMs);
    // Output due at nowMs or earlier, in order; removed from the queue.
    std::vector<Bytes> TakeDue(uint64_t nowMs);
    // When the next output is due; 0 when nothing waits.
    uint64_t NextDue() const { return m_output.empty() ? 0 : m_output.front().dueMs; }
    // Forgets bytes not yet written and any partial request.
    void DropOutput();

    void ResetCounters();
    // "name value" lines of the counters.
    std::vector<std::string> DumpCounters() const;

    ModemFaults faults;

private:
    void OnRequest(const uint8_t* packet, size_t length, uint64_t nowMs);
    void Schedule(Bytes bytes, uint64_t dueMs);

    ModemState& m_state;
    FrameDecoder m_decoder;
    std::deque<PendingOutput> m_output;

    // Counters.
    uint64_t m_rxFrames = 0;
    std::map<uint16_t, uint64_t> m_rxByCode;
    std::deque<uint16_t> m_history;     // codes of the last requests, oldest first
    uint64_t m_unknown = 0;             // requests without a handler
    uint64_t m_txFrames = 0;
    uint64_t m_noise[size_t(Noise::Count)] = {};

    // The next number of the noise generator.
    uint32_t NextNoise();
};

// Builds an answer packet: header for code, then the payload.
Bytes MakeAnswer(uint16_t code, std::initializer_list<uint8_t> payload = {});
