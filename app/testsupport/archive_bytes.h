// Bytes as the framework's archive writes them, for tests that check a data file to the byte.
// Portable: host and Windows tests include it.
#pragma once

#include <string>

namespace testsupport {

// A string as the archive writes it: the length prefix (one byte below 0xFF, else 0xFF and two
// bytes below 0xFFFE, else 0xFF 0xFFFF and four bytes; little-endian), then the bytes.
inline std::string ArString(const std::string &s)
{
    std::string out;
    const size_t n = s.size();
    auto le = [&out](unsigned long long v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out += static_cast<char>(v >> (8 * i));
    };
    if (n < 0xFF) {
        le(n, 1);
    } else if (n < 0xFFFE) {
        le(0xFF, 1);
        le(n, 2);
    } else {
        le(0xFF, 1);
        le(0xFFFF, 2);
        le(n, 4);
    }
    return out + s;
}

}  // namespace testsupport
