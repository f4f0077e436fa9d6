// Character filters.
#include "format.h"

const char kPhoneNumChars[] = "0123456789#*+";
const char kEditNumChars[] = "0123456789";

bool BaseFormat::SetAllowedChars(const char *text, int length)
{
    // Emptied before the checks, so a refused call does not leave the old set in force. A null
    // text with length 0 is accepted and simply clears the filter.
    m_allowed.RemoveAll();
    if (length < 0 || (text == nullptr && length > 0))
        return false;
    m_allowed.SetSize(length);
    for (int i = 0; i < length; ++i)
        m_allowed[i] = static_cast<BYTE>(text[i]);
    return true;
}

bool BaseFormat::IsValid(char ch) const
{
    // Both sides are compared as BYTE, so characters above 0x7F match whether or not char is
    // signed.
    const BYTE b = static_cast<BYTE>(ch);
    for (INT_PTR i = 0; i < m_allowed.GetSize(); ++i) {
        if (m_allowed[i] == b)
            return true;
    }
    return false;
}

bool IsTextAllowed(const IFormat *format, const char *text, size_t maxLength)
{
    if (format == nullptr || text == nullptr)
        return true;
    // The limit is tested before the byte is read, so a text of maxLength bytes needs no closing
    // zero.
    for (size_t i = 0; i < maxLength && text[i] != '\0'; ++i) {
        const unsigned char ch = static_cast<unsigned char>(text[i]);
        if (!IsLineControlChar(ch) && !format->IsValid(static_cast<char>(ch)))
            return false;
    }
    return true;
}
