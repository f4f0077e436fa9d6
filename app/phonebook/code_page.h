/**
 * @file code_page.h
 * @brief What the phone book's text handling needs of the ANSI code page, as hooks: portable
 *        code knows single-byte text and ASCII letters; the program passes the system's.
 */
#pragma once

#include <string>

struct CodePageRules {
    /** True when the byte begins a double-byte character (a text is never cut inside one). */
    bool (*isLeadByte)(unsigned char byte) = nullptr;
    /** Lower-cases a text in place, double-byte characters included. */
    void (*toLower)(std::string& text) = nullptr;
};

/** @brief @p text lower-cased under @p rules (ASCII letters without a hook). */
std::string LowerText(std::string text, const CodePageRules& rules);

/** @brief The system's rules (Windows); the portable defaults elsewhere. */
CodePageRules SystemCodePage();
