// A link sink that writes down what the answer handling does, one line per action.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "proto_answers.h"

// Tests compare the joined log with one exact string, so an extra, missing or reordered action
// fails. The packet pointer must be set before an answer is dispatched, and the log cleared
// between answers. The polling and queueOk members are the replies this sink gives to the code
// under test.
class RecordingSink : public IDeviceLinkSink {
public:
    std::vector<std::string> log;
    const uint8_t* packet = nullptr;  // the answer being dispatched, to recognise lParam
    bool polling = false;
    bool queueOk = true;
    // The log shows only the code of a queued request, so the full bytes are kept here for
    // comparison. Clearing the log does not empty this list.
    std::vector<PacketBytes> queued;
    // The log entry says only "status", so the fields of the last stored record have to be read
    // from here.
    DeviceStatusRecord status{};

    std::string Joined() const {
        // An empty log gives an empty string, which is how a test states that an answer caused no
        // action.
        std::string out;
        for (const std::string& s : log) out += (out.empty() ? "" : "; ") + s;
        return out;
    }

    void SendEvent(uint32_t code, intptr_t lParam) override { Event("send", code, lParam); }
    void PostEvent(uint32_t code, intptr_t lParam) override { Event("post", code, lParam); }
    void ShowMessage(const char* text) override { log.push_back(std::string("box ") + text); }
    void StoreStatus(const DeviceStatusRecord& r) override {
        status = r;
        log.push_back("status");
    }
    void StoreText(DeviceText which, const char* text) override {
        static const char* names[] = {"A", "B", "C", "D"};
        // The enum value indexes the four names directly, so it must lie in 0 to 3.
        log.push_back(std::string("text ") + names[int(which)] + "=" + text);
    }
    void StoreReply4(uint16_t v) override { log.push_back("reply4=" + std::to_string(v)); }
    void StoreDeviceUser(const char* name) override { log.push_back(std::string("user=") + name); }
    void ApplyOptionBit(OptionBlock block, uint8_t bit, bool set) override {
        static const char* names[] = {"call", "general", "sms", "lock"};
        char buf[64];
        std::snprintf(buf, sizeof buf, "option %s %02X %s", names[int(block)], bit, set ? "on" : "off");
        log.push_back(buf);
    }
    void StoreSmsSaveLocation(uint8_t v) override { log.push_back("save location=" + std::to_string(v)); }
    void SetCardRejected(bool r) override { log.push_back(r ? "rejected" : "not rejected"); }
    bool IsStatusPollRunning() override { return polling; }
    void OnPowerDownDone() override { log.push_back("power down done"); }
    void OpenSettingsAtCardPage() override { log.push_back("card page"); }
    void StartTimer(unsigned id, unsigned ms) override {
        log.push_back("timer " + std::to_string(id) + " " + std::to_string(ms));
    }
    void Pause(unsigned ms) override { log.push_back("pause " + std::to_string(ms)); }
    bool QueueRequest(PacketBytes p) override {
        // The code has to be read before the packet is moved into the list on the next line. The
        // request is recorded even when queueOk makes the call report failure.
        log.push_back("queue " + std::to_string(PacketCode(p.data(), p.size())));
        queued.push_back(std::move(p));
        return queueOk;
    }

private:
    // The event code decides how lParam is read: as a pointer to a result struct, as text or as a
    // plain number. Pointed-to data is turned into text immediately, so it needs to live only for
    // the duration of the call.
    void Event(const char* how, uint32_t code, intptr_t lParam) {
        std::string arg;
        // The null check keeps an lParam of 0 from being printed as "pkt" when no packet has been
        // set.
        if (packet && lParam == reinterpret_cast<intptr_t>(packet)) {
            arg = "pkt";
        } else if (code >= 20738 && code <= 20741) {
            auto* r = reinterpret_cast<const BookEntryResult*>(lParam);
            arg = "{" + std::to_string(r->storage) + "," + std::to_string(r->slot) + "," +
                  std::to_string(r->flag) + "," + std::to_string(r->status) + "}";
        } else if (code >= 20482 && code <= 20484) {
            // The body is logged as an offset from the packet start, because an address would
            // change from run to run. This needs packet to point at the buffer that the body lies
            // in.
            auto* r = reinterpret_cast<const BookEntryRef*>(lParam);
            arg = "{" + std::to_string(r->storage) + "," + std::to_string(r->slot) + ",body+" +
                  std::to_string(r->body - packet) + "/" + std::to_string(r->bodyLength) + "," +
                  std::to_string(r->status) + "}";
        } else if (code == 8192 || code == 8195) {
            arg = std::string("\"") + reinterpret_cast<const char*>(lParam) + "\"";
        } else {
            arg = std::to_string(lParam);
        }
        log.push_back(std::string(how) + " " + std::to_string(code) + " " + arg);
    }
};

// An answer packet: header for code, length bytes, then the given bytes set.
inline PacketBytes Answer(uint16_t code, size_t length,
                          std::initializer_list<std::pair<size_t, uint8_t>> bytes = {}) {
    // Positions count from the packet start, header included. Those beyond the length are dropped,
    // so one byte list also serves for a shortened packet: with length 5, an entry for position 5
    // is ignored.
    PacketBytes p = MakePacket(code, length);
    for (auto& b : bytes)
        if (b.first < p.size()) p[b.first] = b.second;
    return p;
}

// A length byte and at most fieldSize characters after it.
inline PacketBytes WithText(PacketBytes p, size_t lengthOffset, const char* text, uint8_t length,
                            size_t fieldSize = 255) {
    // The length byte is written as given and not derived from the text, so a test can make it
    // disagree with the characters present. The offset must lie inside the packet.
    p[lengthOffset] = length;
    // Copying ends at the NUL, the field size or the packet end, whichever comes first. No
    // terminator is written.
    for (size_t i = 0; text[i] && i < fieldSize && lengthOffset + 1 + i < p.size(); ++i)
        p[lengthOffset + 1 + i] = uint8_t(text[i]);
    return p;
}
