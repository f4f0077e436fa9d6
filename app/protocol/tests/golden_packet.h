// Hand-made golden packets for the layout tests: a zero packet of the layout's size with the
// listed bytes patched in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

struct Patch {
    size_t at;
    std::vector<uint8_t> bytes;
};

inline std::vector<uint8_t> Bytes(const std::string& s)
{
    return std::vector<uint8_t>(s.begin(), s.end());
}

inline std::vector<uint8_t> Golden(size_t size, std::initializer_list<Patch> patches)
{
    std::vector<uint8_t> p(size, 0);
    for (const Patch& patch : patches)
        for (size_t i = 0; i < patch.bytes.size(); ++i)
            p.at(patch.at + i) = patch.bytes[i];
    return p;
}
