// CString: the framework's ANSI (multi-byte) string, with the value semantics and the clamping
// rules of the framework: positions and counts outside the text are cut to the text.
#pragma once

#include "afx/types.h"

#include <cstdarg>
#include <string>

class CString {
public:
    CString() = default;
    CString(const CString &other) = default;
    CString(CString &&other) noexcept = default;
    CString(LPCSTR psz) : m_s(psz != nullptr ? psz : "") {}
    CString(LPCSTR pch, int nLength);
    CString(char ch, int nRepeat = 1);
    explicit CString(const std::string &s) : m_s(s) {}

    CString &operator=(const CString &other) = default;
    CString &operator=(CString &&other) noexcept = default;
    CString &operator=(LPCSTR psz);
    CString &operator=(char ch);

    CString &operator+=(const CString &s) { m_s += s.m_s; return *this; }
    CString &operator+=(LPCSTR psz);
    CString &operator+=(char ch) { m_s += ch; return *this; }

    // Length and access
    int GetLength() const { return static_cast<int>(m_s.size()); }
    BOOL IsEmpty() const { return m_s.empty(); }
    void Empty() { m_s.clear(); }
    char GetAt(int nIndex) const;
    void SetAt(int nIndex, char ch);
    char operator[](int nIndex) const { return GetAt(nIndex); }
    operator LPCSTR() const { return m_s.c_str(); }
    LPCSTR GetString() const { return m_s.c_str(); }
    const std::string &str() const { return m_s; }

    // Comparison
    int Compare(LPCSTR psz) const;
    int CompareNoCase(LPCSTR psz) const;

    // Parts
    CString Mid(int nFirst) const;
    CString Mid(int nFirst, int nCount) const;
    CString Left(int nCount) const;
    CString Right(int nCount) const;
    CString SpanIncluding(LPCSTR pszCharSet) const;
    CString SpanExcluding(LPCSTR pszCharSet) const;
    /** @brief The next token after iStart delimited by any of pszTokens; iStart -1 at the end. */
    CString Tokenize(LPCSTR pszTokens, int &iStart) const;

    // Search: results are positions, -1 when not found
    int Find(char ch, int nStart = 0) const;
    int Find(LPCSTR pszSub, int nStart = 0) const;
    int ReverseFind(char ch) const;
    int FindOneOf(LPCSTR pszCharSet) const;

    // Changes
    int Replace(char chOld, char chNew);
    int Replace(LPCSTR pszOld, LPCSTR pszNew);
    int Remove(char ch);
    int Insert(int nIndex, char ch);
    int Insert(int nIndex, LPCSTR psz);
    int Delete(int nIndex, int nCount = 1);
    CString &Trim();
    CString &Trim(char chTarget);
    CString &Trim(LPCSTR pszTargets);
    CString &TrimLeft();
    CString &TrimLeft(char chTarget);
    CString &TrimLeft(LPCSTR pszTargets);
    CString &TrimRight();
    CString &TrimRight(char chTarget);
    CString &TrimRight(LPCSTR pszTargets);
    CString &MakeUpper();
    CString &MakeLower();
    CString &MakeReverse();

    // Formatting
    void Format(LPCSTR pszFormat, ...) AFX_PRINTF(2, 3);
    void FormatV(LPCSTR pszFormat, va_list args);
    void AppendFormat(LPCSTR pszFormat, ...) AFX_PRINTF(2, 3);
    /** @brief Formats with a format string taken from the string table. */
    void Format(UINT nFormatID, ...);
    /** @brief Loads a string of the string table of the resource module; FALSE when it has none.
     *
     * <windows.h> turns the name LoadString into LoadStringA; both names are declared so that
     * either include order works. */
    BOOL LoadStringA(UINT nID);
#ifndef LoadString
    BOOL LoadString(UINT nID) { return LoadStringA(nID); }
#endif
    /** @brief Where LoadString takes its strings from; set by the Windows layer. */
    typedef BOOL (*StringLoader)(UINT nID, CString &rString);
    static void SetStringLoader(StringLoader pfn);

    // Direct buffer access: write into the buffer, then ReleaseBuffer.
    LPSTR GetBuffer(int nMinBufLength = 0);
    LPSTR GetBufferSetLength(int nNewLength);
    void ReleaseBuffer(int nNewLength = -1);

private:
    std::string m_s;
};

CString operator+(const CString &a, const CString &b);
CString operator+(const CString &a, LPCSTR b);
CString operator+(LPCSTR a, const CString &b);
CString operator+(const CString &a, char b);
CString operator+(char a, const CString &b);

inline bool operator==(const CString &a, const CString &b) { return a.str() == b.str(); }
inline bool operator==(const CString &a, LPCSTR b) { return a.Compare(b) == 0; }
inline bool operator==(LPCSTR a, const CString &b) { return b.Compare(a) == 0; }
inline bool operator!=(const CString &a, const CString &b) { return !(a == b); }
inline bool operator!=(const CString &a, LPCSTR b) { return !(a == b); }
inline bool operator!=(LPCSTR a, const CString &b) { return !(a == b); }
inline bool operator<(const CString &a, const CString &b) { return a.Compare(b) < 0; }
inline bool operator<(const CString &a, LPCSTR b) { return a.Compare(b) < 0; }
inline bool operator>(const CString &a, const CString &b) { return a.Compare(b) > 0; }
inline bool operator>(const CString &a, LPCSTR b) { return a.Compare(b) > 0; }
inline bool operator<=(const CString &a, const CString &b) { return a.Compare(b) <= 0; }
inline bool operator>=(const CString &a, const CString &b) { return a.Compare(b) >= 0; }
