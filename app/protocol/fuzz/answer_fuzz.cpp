// libFuzzer target: answer packets of any content and length through the answer handling and
// the typed views. The input is a run of packets, each preceded by a length byte, so that
// answers meet the state left by earlier ones (status record, card state, PUK tries).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "proto_answers.h"
#include "proto_records.h"

namespace {

class NullSink : public IDeviceLinkSink {
public:
    void SendEvent(uint32_t code, intptr_t lParam) override { Touch(code, lParam); }
    void PostEvent(uint32_t code, intptr_t lParam) override { Touch(code, lParam); }
    void ShowMessage(const char* text) override { sum += std::string(text).size(); }
    void StoreStatus(const DeviceStatusRecord& r) override { sum += r.phoneState; }
    void StoreText(DeviceText, const char* text) override { sum += std::string(text).size(); }
    void StoreReply4(uint16_t v) override { sum += v; }
    void StoreDeviceUser(const char* name) override { sum += std::string(name).size(); }
    void ApplyOptionBit(OptionBlock, uint8_t bit, bool) override { sum += bit; }
    void StoreSmsSaveLocation(uint8_t v) override { sum += v; }
    void SetCardRejected(bool r) override { sum += r; }
    bool IsStatusPollRunning() override { return (sum & 1) != 0; }
    void OnPowerDownDone() override {}
    void OpenSettingsAtCardPage() override {}
    void StartTimer(unsigned id, unsigned) override { sum += id; }
    void Pause(unsigned) override {}
    bool QueueRequest(PacketBytes p) override { return !p.empty(); }

    size_t sum = 0;

private:
    // Reads what a receiver of the event would read, so the sanitizers see a bad pointer.
    void Touch(uint32_t code, intptr_t lParam) {
        if (code == kEvIncomingCall || code == kEvCallWaiting) {
            sum += std::string(reinterpret_cast<const char*>(lParam)).size();
        } else if (code >= kEvBookEntryMain && code <= kEvBookEntryMemo) {
            auto* ref = reinterpret_cast<const BookEntryRef*>(lParam);
            for (size_t i = 0; i < ref->bodyLength; ++i) sum += ref->body[i];
        }
    }
};

void Decode(const uint8_t* p, size_t n) {
    std::string text;
    ActivationState state;
    ServiceInfo info;
    unsigned a = 0, b = 0;
    std::vector<unsigned> slots;
    CallListEntry entry;
    DecodeActivationResult(p, n, text);
    DecodeActivationState(p, n, state);
    DecodeServiceInfo(p, n, info);
    DecodeCardBookCapacity(p, n, a);
    DecodeCardGroupName(p, n, a, text);
    DecodeCallListCount(p, n, a, b);
    DecodeCallListMap(p, n, a, slots);
    DecodeCallListEntry(p, n, entry);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    NullSink sink;
    CDeviceAnswers answers(sink);
    // Every packet is copied to a buffer of its own size, so a read past it is caught.
    size_t pos = 0;
    while (pos < size) {
        size_t len = data[pos++];
        if (len > size - pos) len = size - pos;
        std::vector<uint8_t> packet(data + pos, data + pos + len);
        answers.Dispatch(packet.data(), packet.size());
        Decode(packet.data(), packet.size());
        pos += len;
    }
    std::vector<uint8_t> whole(data, data + size);
    answers.Dispatch(whole.data(), whole.size());
    Decode(whole.data(), whole.size());
    return 0;
}
