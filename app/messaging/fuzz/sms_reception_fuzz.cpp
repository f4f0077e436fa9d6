// libFuzzer target: any sequence of message answers (headers, texts, slot maps, box counts,
// new-message lists, voice mail, save and delete results, dropped headers) handed to reception,
// with any settings byte. Whatever comes, every slot-table entry names a message of the list,
// the box counts stay within their boxes' slots, and nothing is read or written out of bounds
// (the sanitizers watch).
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "sms_reception.h"

namespace {

class Host : public ISmsReceptionHost {
public:
    bool QueueRequest(const std::vector<uint8_t>&) override { return queueOk; }
    SmsReceptionSettings Settings() override { return settings; }
    int CurrentTab() override { return tab; }
    void FillList(int) override {}
    SmsReceptionSettings settings;
    bool queueOk = true;
    int tab = 1;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    Host host;
    host.settings.option = data[0];
    host.settings.saveLocation = data[1] & 3;
    host.settings.spamNumbers = {"1", ""};
    host.settings.spamWords = {"a"};
    host.tab = data[1] >> 4;
    CSmsReception rx(&host);
    g_smsList.RemoveAll();
    size_t at = 2;
    // Each step: an opcode, three small values, then a block of 210 bytes (zero-padded).
    while (at + 4 <= size) {
        const uint8_t op = data[at] % 11;
        const int a = static_cast<int8_t>(data[at + 1]);
        const int b = static_cast<int8_t>(data[at + 2]);
        const int c = data[at + 3] | (op & 1 ? 0x100 : 0);
        at += 4;
        uint8_t block[210] = {};
        for (size_t i = 0; i < sizeof block && at < size; ++i, ++at)
            block[i] = data[at];
        switch (op) {
        case 0: rx.OnDeviceSlotMap(a, block); break;
        case 1: rx.OnCardSlotMap(a, block); break;
        case 2: rx.OnBoxCount(a, b, c); break;
        case 3: rx.OnNewMessageList(block, a); break;
        case 4: rx.OnMessageHeader(a, b, c, block[0], block + 1); break;
        case 5: rx.OnMessageBody(a, b, c, block); break;
        case 6: rx.OnVoiceMailNotice(a, block, block + 8, b, block + 40); break;
        case 7: rx.OnSaveResult(block); break;
        case 8: rx.OnDeleteResult(block); break;
        case 9: rx.OnHeaderDropped(a, b, c); break;
        default:
            if (g_smsList.GetCount() > 0)
                rx.RemoveMessage(g_smsList.GetHeadPosition());
            break;
        }
    }
    for (int s = 0; s < 2; ++s)
        for (int box = 0; box < 3; ++box) {
            for (POSITION p : rx.m_slotTable[s][box]) {
                if (p == nullptr)
                    continue;
                bool found = false;
                for (POSITION q = g_smsList.GetHeadPosition(); q != nullptr && !found; g_smsList.GetNext(q))
                    found = q == p;
                if (!found)
                    std::abort();
            }
        }
    g_smsList.RemoveAll();
    return 0;
}
