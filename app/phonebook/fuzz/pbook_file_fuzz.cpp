// libFuzzer target: any bytes as pbook.dat through the book's reader, from memory (no disk, so
// a run reaches millions of inputs). A read either succeeds or reports damage; the contacts
// read before a fault stay, and every contact kept has a storage code of 0-2 and a group of
// 0-19.
#include <cstdint>
#include <cstdlib>

#include "person.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CPersonList book;
    CDataBytesFile file(data, size, "pbook.dat");
    const DataFileResult r = ReadArchive(file, "pbook.dat", [&](CArchive& ar, ULONGLONG) { book.Serialize(ar); });
    if (r.status != DataFileResult::ok && r.status != DataFileResult::damaged)
        std::abort();
    for (POSITION pos = book.GetHeadPosition(); pos != nullptr;) {
        const CPerson& p = book.GetNext(pos);
        if (p.m_groupIndex < 0 || p.m_groupIndex >= kPhoneBookGroups || p.m_storage < 0 || p.m_storage > 2)
            std::abort();
    }
    return 0;
}
