// libFuzzer target: any bytes as sms.dat through the real loader. A load either succeeds or
// reports damage; a failed load leaves the list, the pending list and the unread count empty.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "sms_list.h"

namespace {

std::string Folder()
{
    static std::string folder = [] {
        char tmpl[] = "/tmp/lumo-sms-fuzz-XXXXXX";
        const char* made = mkdtemp(tmpl);
        if (made == nullptr)
            std::abort();
        return std::string(made);
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string folder = Folder();
    FILE* f = std::fopen((folder + "/sms.dat").c_str(), "wb");
    if (f == nullptr)
        std::abort();
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    CSMSList list;
    const DataFileResult r = list.Load(folder.c_str());
    if (!r.Succeeded() && (list.GetCount() != 0 || list.m_pendingCount != 0 || list.m_unreadCount != 0))
        std::abort();
    int pending = 0;
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) {
        const CSMSMsg& m = list.GetNext(pos);
        if (m.storage > sms::kPcPending || !sms::IsKnownBox(m.box))
            std::abort();
        pending += m.IsPending();
    }
    if (pending != list.m_pendingCount)
        std::abort();
    return 0;
}
