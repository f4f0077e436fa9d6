// modemsim: registries and the answering engine (see modem.h).
#include "modem.h"

#include <cstring>

namespace {

// Registries are function-local statics, so that registrations in other files' static
// initialisers find them constructed.
std::map<uint16_t, HandlerRegistry::Entry>& Handlers()
{
    static std::map<uint16_t, HandlerRegistry::Entry> handlers;
    return handlers;
}

}  // namespace

// Returned by reference so that another source file installs its hook by plain assignment, even
// from a static initialiser.
StatusHook& StatusAnswerHook()
{
    static StatusHook hook = nullptr;
    return hook;
}

namespace {

// Function-local for the same reason as Handlers().
std::map<std::string, SettingRegistry::Entry>& Settings()
{
    static std::map<std::string, SettingRegistry::Entry> settings;
    return settings;
}

// Older request codes fall off the front of the history beyond this many.
constexpr size_t kHistoryLength = 64;
// Time between the two parts of a split answer, so that they arrive in separate reads.
constexpr uint64_t kSplitGapMs = 60;
// Content of the over-long frame (before its flag).
constexpr size_t kOversizeContent = 2100;
constexpr uint8_t kJunkByte = 0xA5;

}  // namespace

// Assigns through the subscript, so a second registration for the same code replaces the first.
// Between source files the order of static initialisers is not fixed, so each code needs a single
// owner.
void HandlerRegistry::Add(uint16_t code, RequestHandler handler, const char* name)
{
    Handlers()[code] = Entry{handler, name};
}

// The pointer refers to a map node, which stays put when further codes are added.
const HandlerRegistry::Entry* HandlerRegistry::Find(uint16_t code)
{
    auto it = Handlers().find(code);
    return it == Handlers().end() ? nullptr : &it->second;
}

const std::map<uint16_t, HandlerRegistry::Entry>& HandlerRegistry::All() { return Handlers(); }

void SettingRegistry::Add(const char* name, Setter set, Getter get) { Settings()[name] = Entry{set, get}; }

const std::map<std::string, SettingRegistry::Entry>& SettingRegistry::All() { return Settings(); }

// Asks for a packet of just the header and appends the payload, so an empty payload gives a
// header-only answer.
Bytes MakeAnswer(uint16_t code, std::initializer_list<uint8_t> payload)
{
    Bytes packet = MakePacket(code, kPacketHeaderSize);
    packet.insert(packet.end(), payload.begin(), payload.end());
    return packet;
}

// The decoder keeps an unfinished frame between calls, so one call may complete no request or
// several. Those completed together share the same nowMs.
void Modem::OnBytes(const uint8_t* data, size_t length, uint64_t nowMs)
{
    m_decoder.Feed(data, length, [&](const uint8_t* packet, size_t n) { OnRequest(packet, n, nowMs); });
}

// Counts before looking up the handler, so unknown and deliberately unanswered requests appear in
// the counters and history too.
void Modem::OnRequest(const uint8_t* packet, size_t length, uint64_t nowMs)
{
    const uint16_t code = PacketCode(packet, length);
    ++m_rxFrames;
    ++m_rxByCode[code];
    m_history.push_back(code);
    if (m_history.size() > kHistoryLength)
        m_history.pop_front();

    const HandlerRegistry::Entry* entry = HandlerRegistry::Find(code);
    if (entry == nullptr) {
        ++m_unknown;
        return;
    }
    // Checked after the unknown count but before the handler, so a silenced request leaves the
    // modem state unchanged.
    if (faults.silent)
        return;
    Answers answers;
    entry->handler(m_state, packet, length, answers);
    for (const Bytes& answer : answers.packets)
        Push(answer, nowMs);
}

// Frames one packet, applies the counted faults, then the random noise, and queues the result. A
// packet that gives no frame returns early and uses up no fault.
void Modem::Push(const Bytes& packet, uint64_t nowMs)
{
    if (packet.empty())
        return;
    // Allocates the worst case for escaping, then shrinks to the length EncodeFrame returns.
    Bytes frame(MaxFrameLength(packet.size()));
    frame.resize(EncodeFrame(packet.data(), packet.size(), frame.data(), frame.size()));
    if (frame.empty())
        return;
    if (faults.badFcs > 0) {
        --faults.badFcs;
        // Change the last byte before the flag (FCS high byte, or its escaped form).
        frame[frame.size() - 2] ^= 0x01;
        if (frame[frame.size() - 2] == kFrameFlag || frame[frame.size() - 2] == kFrameEscape)
            frame[frame.size() - 2] ^= 0x03;
    }

    // Kept apart from the frame until the faults are applied, because the FCS changes index from
    // the end of the answer alone.
    Bytes lead;
    if (faults.oversize > 0) {
        --faults.oversize;
        lead.push_back(0x4B);
        for (size_t i = 1; i < kOversizeContent; ++i)
            lead.push_back(uint8_t(i % 0x70));  // below 0x7D: nothing escaped
        lead.push_back(kFrameFlag);
    }
    // All the junk goes before this one answer and the setting is cleared, whereas badFcs and
    // oversize count down one answer at a time.
    if (faults.junkBytes > 0) {
        lead.insert(lead.end(), faults.junkBytes, kJunkByte);
        faults.junkBytes = 0;
    }
    uint64_t delay = faults.delayMs;
    size_t split = faults.splitAt;
    // The first draw decides whether noise strikes: at 25 percent, remainders 0 to 24 do. At 0
    // percent nothing is drawn, so the generator does not advance.
    if (faults.noisePercent > 0 && NextNoise() % 100 < faults.noisePercent) {
        const Noise kind = Noise(NextNoise() % unsigned(Noise::Count));
        ++m_noise[size_t(kind)];
        switch (kind) {
        case Noise::Split:
            // Overrides splitAt. A 10-byte frame gives 1 to 9, so neither part is empty; with lead
            // bytes the cut is counted from their start.
            split = 1 + NextNoise() % (frame.size() - 1);
            break;
        case Noise::Delay:
            delay += 1 + NextNoise() % 200;
            break;
        case Noise::BadFcs:
            frame[frame.size() - 2] ^= 0x01;
            if (frame[frame.size() - 2] == kFrameFlag || frame[frame.size() - 2] == kFrameEscape)
                frame[frame.size() - 2] ^= 0x03;
            break;
        case Noise::Junk:
            lead.insert(lead.end(), 1 + NextNoise() % 8, kJunkByte);
            break;
        // A lost answer shows under its noise kind but not in tx.frames. Count cannot come out of
        // the modulo above.
        case Noise::Drop:
        case Noise::Count:
            return;
        }
    }
    frame.insert(frame.begin(), lead.begin(), lead.end());
    ++m_txFrames;

    const uint64_t due = nowMs + delay;
    // A split of 0 or beyond the end sends the frame whole. With nowMs 1000, delay 20 and split 5
    // of 12 bytes, 5 bytes are due at 1020 and 7 at 1080.
    if (split > 0 && split < frame.size()) {
        Schedule(Bytes(frame.begin(), frame.begin() + long(split)), due);
        Schedule(Bytes(frame.begin() + long(split), frame.end()), due + kSplitGapMs);
    } else {
        Schedule(std::move(frame), due);
    }
}

uint32_t Modem::NextNoise()
{
    // xorshift32: small, and the same sequence for the same seed everywhere.
    uint32_t x = faults.noiseState != 0 ? faults.noiseState : 1;
    // Zero would stay zero through these shifts, hence the replacement by 1 above. Seed 1 gives
    // 270369 first.
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    faults.noiseState = x;
    return x;
}

// If the last queued part is due at 1080, a new answer due at 1030 is moved to 1080.
void Modem::Schedule(Bytes bytes, uint64_t dueMs)
{
    // Keep the line in order: nothing overtakes what was scheduled before it.
    if (!m_output.empty() && m_output.back().dueMs > dueMs)
        dueMs = m_output.back().dueMs;
    m_output.push_back(PendingOutput{dueMs, std::move(bytes)});
}

// Stops at the first entry not yet due, which relies on Schedule keeping due times from
// decreasing. Entries are not merged, so split parts stay separate writes.
std::vector<Bytes> Modem::TakeDue(uint64_t nowMs)
{
    std::vector<Bytes> due;
    while (!m_output.empty() && m_output.front().dueMs <= nowMs) {
        due.push_back(std::move(m_output.front().bytes));
        m_output.pop_front();
    }
    return due;
}

void Modem::DropOutput()
{
    m_output.clear();
    m_decoder.Reset();
}

// Leaves the faults, the noise generator's state and the queued output as they are.
void Modem::ResetCounters()
{
    m_rxFrames = 0;
    m_rxByCode.clear();
    m_history.clear();
    m_unknown = 0;
    m_txFrames = 0;
    for (uint64_t& n : m_noise)
        n = 0;
    m_decoder.ClearStats();
}

std::vector<std::string> Modem::DumpCounters() const
{
    std::vector<std::string> lines;
    lines.push_back("rx.frames " + std::to_string(m_rxFrames));
    uint64_t dropped = 0;
    for (uint64_t d : m_decoder.GetStats().dropped)
        dropped += d;
    lines.push_back("rx.dropped " + std::to_string(dropped));
    lines.push_back("rx.unknown " + std::to_string(m_unknown));
    for (const auto& [code, count] : m_rxByCode)
        lines.push_back("rx.code." + std::to_string(code) + " " + std::to_string(count));
    std::string history = "rx.history";
    for (uint16_t code : m_history)
        history += " " + std::to_string(code);
    lines.push_back(history);
    lines.push_back("tx.frames " + std::to_string(m_txFrames));
    // Must follow the order of Noise and have a name for each kind before Count, since the loop
    // indexes it by that enum.
    const char* names[] = {"split", "delay", "badfcs", "junk", "drop"};
    for (size_t i = 0; i < size_t(Noise::Count); ++i)
        lines.push_back(std::string("tx.noise.") + names[i] + " " + std::to_string(m_noise[i]));
    return lines;
}
