// libFuzzer target: answer packets of any content and length through the answer handling and
// the typed views. The input is a run of packets, each preceded by a length byte, so that
// answers meet the state left by earlier ones (status record, card state, PUK tries).
#include <algorithm>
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

// The packet is an answer of the view's code, as long as its layout; the link hands on no other.
template <class View>
bool Is(const uint8_t* p, size_t n) {
    return n >= View::kMinLength && p[0] == kPacketClass && GetU16(p + 2) == View::kCode;
}

// Reads every field of the views that the main window reads, as far as its readers read them.
size_t Decode(const uint8_t* p, size_t n) {
    size_t sum = 0;
    if (Is<answer::ActivationResult>(p, n)) {
        const answer::ActivationResult a(p);
        const size_t pieces = std::min<size_t>(a.PieceCount(), answer::ActivationResult::kPieces);
        for (size_t i = 0; i < pieces; ++i) {
            const size_t length = std::min<size_t>(a.PieceLength(i), answer::ActivationResult::kPieceSize);
            for (size_t k = 0; k < length; ++k) sum += a.PieceText(i)[k];
        }
        sum += a.Ok();
    }
    if (Is<answer::ActivationState>(p, n)) {
        const answer::ActivationState a(p);
        sum += a.State() + a.Attempts() + a.Ok();
    }
    if (Is<answer::ServiceInfo>(p, n)) {
        const answer::ServiceInfo a(p);
        for (size_t k = 0; k < answer::ServiceInfo::kNumbers * answer::ServiceInfo::kNumberSize; ++k)
            sum += a.Numbers()[k];
        sum += a.Count() + a.Ok();
    }
    if (Is<answer::CardBookCapacity>(p, n)) {
        const answer::CardBookCapacity a(p);
        sum += a.Capacity() + a.Ok();
    }
    if (Is<answer::CardGroupName>(p, n)) {
        const answer::CardGroupName a(p);
        const size_t length = std::min<size_t>(a.NameLength(), answer::CardGroupName::kNameSize);
        for (size_t k = 0; k < length; ++k) sum += a.Name()[k];
        sum += a.Index() + a.Ok();
    }
    if (Is<answer::CallListCount>(p, n)) {
        const answer::CallListCount a(p);
        sum += a.List() + a.Count() + a.Ok();
    }
    if (Is<answer::CallListMap>(p, n)) {
        const answer::CallListMap a(p);
        for (size_t k = 0; k < answer::CallListMap::kSlotBitsSize; ++k) sum += a.SlotBits()[k];
        sum += a.List() + a.Ok();
    }
    CallListEntry entry;
    if (DecodeCallListEntry(p, n, entry)) sum += entry.number.size();
    return sum;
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
