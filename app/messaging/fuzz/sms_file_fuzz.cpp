// libFuzzer target: any bytes as sms.dat through the list's reader, from memory (no disk, so a
// run reaches millions of inputs). A read either succeeds or reports damage; the messages read
// before a fault stay, and every message kept has a known storage and box; the pending list
// and the unread count agree with the list.
#include <cstdint>
#include <cstdlib>

#include "sms_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CSMSList list;
    CDataBytesFile file(data, size, "sms.dat");
    const DataFileResult r = ReadArchive(file, "sms.dat", [&](CArchive& ar, ULONGLONG) { list.Serialize(ar); });
    if (r.status != DataFileResult::ok && r.status != DataFileResult::damaged)
        std::abort();
    list.BuildPendingList();
    list.CountUnread();
    int pending = 0;
    int unread = 0;
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) {
        const CSMSMsg& m = list.GetNext(pos);
        if (m.storage > sms::kPcPending || !sms::IsKnownBox(m.box))
            std::abort();
        pending += m.IsPending();
        unread += m.box == 0 && m.read == 0;
    }
    if (pending != list.m_pendingCount || unread != list.m_unreadCount)
        std::abort();
    return 0;
}
