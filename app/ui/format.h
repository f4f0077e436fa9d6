// Character filters of input fields. A field for telephone numbers or digit strings asks its
// filter about every typed or pasted character and admits only those it allows.
#pragma once

#include <cstddef>

#include "afxcore.h"

/** @brief The characters of a dial string: digits, '#', '*' and '+'. */
extern const char kPhoneNumChars[];
/** @brief The characters of a plain digit string. */
extern const char kEditNumChars[];

/** @brief A character filter: whether one character may be entered. */
class IFormat {
public:
    virtual ~IFormat() = default;
    virtual bool IsValid(char ch) const = 0;
};

/** @brief A filter with an explicit set of allowed characters (order and duplicates irrelevant). */
class BaseFormat : public IFormat {
public:
    BaseFormat() = default;
    ~BaseFormat() override = default;
    BaseFormat(const BaseFormat &) = delete;
    BaseFormat &operator=(const BaseFormat &) = delete;

    /**
     * @brief The allowed set becomes exactly the first length bytes of text; the old set is dropped.
     * @return false (and an empty set) for a negative length, or a null text with a length.
     */
    bool SetAllowedChars(const char *text, int length);
    bool IsValid(char ch) const override;

private:
    CByteArray m_allowed;
};

/** @brief The filter of dial strings; its owner fills it with kPhoneNumChars. */
class PhoneNumFormat : public BaseFormat {};
/** @brief The filter of plain digit fields; its owner fills it with kEditNumChars. */
class EditNumFormat : public BaseFormat {};

/** @brief Backspace, line feed and carriage return: they pass every filter. */
inline bool IsLineControlChar(unsigned char ch) { return ch == 8 || ch == 10 || ch == 13; }

/**
 * @brief Whether a text may be pasted into a field with this filter: every byte up to the first zero
 * (or up to maxLength bytes) is a line control character or allowed. No filter allows everything;
 * so does an empty text.
 */
bool IsTextAllowed(const IFormat *format, const char *text, size_t maxLength);
