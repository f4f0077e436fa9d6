/**
 * @file code_page.cpp
 * @brief The code page's rules for the phone book's texts.
 */
#include "code_page.h"

#include <cctype>

#ifdef _WIN32
#include <windows.h>
#endif

// Lower-cases text for the phone book and builds the hooks that do it. A toLower hook gets the
// whole text; without one, each byte is converted by itself.
std::string LowerText(std::string text, const CodePageRules& rules)
{
    if (rules.toLower != nullptr) {
        rules.toLower(text);
        return text;
    }
    // tolower takes only unsigned char values or EOF, so a negative char is cast first.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

CodePageRules SystemCodePage()
{
    CodePageRules rules;
#ifdef _WIN32
    rules.isLeadByte = [](unsigned char byte) { return ::IsDBCSLeadByte(byte) != FALSE; };
    rules.toLower = [](std::string& text) {
        if (!text.empty())
            ::CharLowerBuffA(&text[0], static_cast<DWORD>(text.size()));
    };
#endif
    return rules;
}
