// The form-call recorder.
#include "form_trace.h"

#include <cstdarg>
#include <cstdio>

namespace {
FormCallRecorder g_pfnRecorder = nullptr;
void *g_pRecorderContext = nullptr;
}  // namespace

// Recorder and context are replaced together; the context is not looked at, only handed back with
// each line.
void SetFormCallRecorder(FormCallRecorder pfnRecorder, void *pContext)
{
    g_pfnRecorder = pfnRecorder;
    g_pRecorderContext = pContext;
}

bool IsFormCallTraced() { return g_pfnRecorder != nullptr; }

void TraceFormCall(LPCTSTR lpszFormat, ...)
{
    if (g_pfnRecorder == nullptr)
        return;
    char line[1024];
    va_list args;
    va_start(args, lpszFormat);
    // The size limit cuts a longer line to 1023 characters and still ends it with a zero.
    std::vsnprintf(line, sizeof line, lpszFormat, args);
    va_end(args);
    g_pfnRecorder(g_pRecorderContext, line);
}

CString HexBytes(const void *pData, size_t nBytes)
{
    static const char kDigits[] = "0123456789abcdef";
    CString out;
    const BYTE *p = static_cast<const BYTE *>(pData);
    // A null pointer gives an empty string whatever the count.
    for (size_t i = 0; p != nullptr && i < nBytes; ++i) {
        // The high half comes first: 0x1F gives "1", then "f". Reading through BYTE keeps both
        // indexes within 0 to 15.
        out += kDigits[p[i] >> 4];
        out += kDigits[p[i] & 0x0F];
    }
    return out;
}
