// libFuzzer target: any bytes as group.dat through the group names' reader, from memory. Every
// name read is one the file can hold (no "," and no line break), and writing the names and
// reading them back gives the same names.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "groups.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CPhoneBookGroups groups;
    if (!groups.ParseFileBytes(std::string(reinterpret_cast<const char*>(data), size)))
        return 0;
    for (const CString& name : groups.m_groupNames)
        if (!IsValidGroupName(name))
            std::abort();
    CPhoneBookGroups back;
    if (!back.ParseFileBytes(groups.FileBytes()))
        std::abort();
    for (int i = 0; i < kPhoneBookGroups; ++i)
        if (back.m_groupNames[i] != groups.m_groupNames[i])
            std::abort();
    return 0;
}
