// Web address check.
#include "web_address.h"

#include <cctype>
#include <cstring>

namespace {

// scheme must be in lower case, as only text is folded. A shorter text ends in a mismatch at its
// zero byte: "http" stops at index 4, where ':' is wanted.
bool HasScheme(const char *text, const char *scheme)
{
    for (; *scheme != '\0'; ++scheme, ++text) {
        if (std::tolower(static_cast<unsigned char>(*text)) != *scheme)
            return false;
    }
    return true;
}

bool IsAddressChar(unsigned char ch)
{
    if (ch <= 0x20 || ch >= 0x7F)
        return false;
    // strchr would find the terminator for a zero byte, but the range test above has already
    // refused it.
    return std::strchr("\"<>\\^`{|}", ch) == nullptr;
}

}  // namespace

bool IsWebAddress(const char *text)
{
    if (text == nullptr)
        return false;
    size_t start;
    if (HasScheme(text, "http://"))
        start = 7;
    else if (HasScheme(text, "https://"))
        start = 8;
    else
        return false;
    // A host must follow the scheme.
    const char first = text[start];
    if (first == '\0' || first == '/' || first == '?' || first == '#' || first == '@' || first == ':')
        return false;
    size_t i = 0;
    // The scan starts at 0, so the scheme counts towards the limit: a character at index 2048 is
    // refused.
    for (; text[i] != '\0'; ++i) {
        if (i >= kMaxWebAddressLength || !IsAddressChar(static_cast<unsigned char>(text[i])))
            return false;
    }
    return true;
}
