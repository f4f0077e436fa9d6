// libFuzzer target: any bytes as pbook.dat and as group.dat, through the real loaders. A load
// either succeeds or reports damage; either way nothing may crash, leak or read out of bounds,
// and a failed load leaves the book empty.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "groups.h"
#include "person.h"

namespace {

std::string Folder()
{
    static std::string folder = [] {
        char tmpl[] = "/tmp/lumo-pbook-fuzz-XXXXXX";
        const char* made = mkdtemp(tmpl);
        if (made == nullptr)
            std::abort();
        return std::string(made);
    }();
    return folder;
}

void Put(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        std::abort();
    std::fwrite(data, 1, size, f);
    std::fclose(f);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string folder = Folder();
    Put(folder + "/pbook.dat", data, size);
    Put(folder + "/group.dat", data, size);

    CPersonList book;
    const DataFileResult r = book.Load(folder.c_str());
    if (!r.Succeeded() && book.GetCount() != 0)
        std::abort();
    for (POSITION pos = book.GetHeadPosition(); pos != nullptr;) {
        const CPerson& p = book.GetNext(pos);
        if (p.m_groupIndex < 0 || p.m_groupIndex >= kPhoneBookGroups || p.m_storage < 0 || p.m_storage > 2)
            std::abort();
    }

    CPhoneBookGroups groups;
    groups.Load(folder.c_str(), "Default");
    for (const CString& name : groups.m_groupNames)
        if (!IsValidGroupName(name))
            std::abort();
    return 0;
}
