// libFuzzer: the readers of calllog.dat and of the monthly usage files, and the writers'
// round trip: whatever a reader takes is written and read back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "call_log.h"
#include "usage_log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    CCallLogList calls;
    if (calls.ParseFileText(text)) {
        const std::string once = calls.FileText();
        CCallLogList again;
        if (!again.ParseFileText(once) || again.FileText() != once)
            std::abort();
        for (POSITION pos = calls.GetHeadPosition(); pos != nullptr;)
            (void)CallTypeLabel(calls.GetNext(pos).m_nType);
    }
    CUsageLogList usage;
    if (usage.ParseFileText(text)) {
        const std::string once = usage.FileText();
        CUsageLogList again;
        if (!again.ParseFileText(once) || again.FileText() != once)
            std::abort();
        (void)usage.CsvText();
    }
    return 0;
}
