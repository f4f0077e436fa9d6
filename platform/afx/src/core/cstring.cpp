// CString: the portable operations. Strings of the string table come through a loader that the
// Windows layer installs (it owns the resource module); without one LoadString finds nothing.
#include "afx/cstring.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Only ASCII letters change, whatever the locale; bytes from 0x80 up pass through, so multibyte
// text is not damaged.
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
// The range from tab to carriage return also takes in line feed, vertical tab and form feed.
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Shared by all strings in the process and read without a lock, so it should be installed before
// other threads load strings.
CString::StringLoader g_stringLoader = nullptr;

}  // namespace

// The text needs no terminator, and zero bytes within nLength are kept. A null pointer or a length
// of zero or less leaves the string empty.
CString::CString(LPCSTR pch, int nLength)
{
    if (pch != nullptr && nLength > 0)
        m_s.assign(pch, static_cast<size_t>(nLength));
}

CString::CString(char ch, int nRepeat)
{
    if (nRepeat > 0)
        m_s.assign(static_cast<size_t>(nRepeat), ch);
}

CString &CString::operator=(LPCSTR psz)
{
    m_s = psz != nullptr ? psz : "";
    return *this;
}

CString &CString::operator=(char ch)
{
    m_s.assign(1, ch);
    return *this;
}

CString &CString::operator+=(LPCSTR psz)
{
    if (psz != nullptr)
        m_s += psz;
    return *this;
}

// An index out of range gives '\0', which looks the same as a stored zero byte; SetAt ignores such
// an index.
char CString::GetAt(int nIndex) const
{
    return (nIndex >= 0 && nIndex < GetLength()) ? m_s[static_cast<size_t>(nIndex)] : '\0';
}

void CString::SetAt(int nIndex, char ch)
{
    if (nIndex >= 0 && nIndex < GetLength())
        m_s[static_cast<size_t>(nIndex)] = ch;
}

// Reduces strcmp's result to -1, 0 or 1 and treats null as empty. Comparison stops at the first
// zero byte.
int CString::Compare(LPCSTR psz) const
{
    int r = std::strcmp(m_s.c_str(), psz != nullptr ? psz : "");
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

// Orders by unsigned byte after folding to lower case, so the order can differ from Compare: "_"
// (0x5F) comes after "A" (0x41) there, but before it here, where "A" counts as 0x61.
int CString::CompareNoCase(LPCSTR psz) const
{
    const unsigned char *a = reinterpret_cast<const unsigned char *>(m_s.c_str());
    const unsigned char *b = reinterpret_cast<const unsigned char *>(psz != nullptr ? psz : "");
    for (;; ++a, ++b) {
        unsigned char ca = static_cast<unsigned char>(AsciiLower(static_cast<char>(*a)));
        unsigned char cb = static_cast<unsigned char>(AsciiLower(static_cast<char>(*b)));
        if (ca != cb)
            return ca < cb ? -1 : 1;
        // Both bytes are equal at this point, so a zero means that both strings ended together.
        if (ca == 0)
            return 0;
    }
}

CString CString::Mid(int nFirst) const { return Mid(nFirst, GetLength()); }

// Out-of-range arguments are trimmed, not rejected: Mid(3, 10) of "abcde" gives "de". nFirst is
// clamped first because the limit for nCount depends on it.
CString CString::Mid(int nFirst, int nCount) const
{
    int len = GetLength();
    nFirst = Clamp(nFirst, 0, len);
    nCount = Clamp(nCount, 0, len - nFirst);
    return CString(m_s.substr(static_cast<size_t>(nFirst), static_cast<size_t>(nCount)));
}

CString CString::Left(int nCount) const { return Mid(0, nCount); }

CString CString::Right(int nCount) const
{
    // Must come before the subtraction below, or a count above the length would give a negative
    // start and a negative count a start past the end.
    nCount = Clamp(nCount, 0, GetLength());
    return Mid(GetLength() - nCount, nCount);
}

CString CString::SpanIncluding(LPCSTR pszCharSet) const
{
    // With no character outside the set, n is npos and substr returns the whole string. A null or
    // empty set gives an empty result, whereas SpanExcluding then returns everything.
    size_t n = m_s.find_first_not_of(pszCharSet != nullptr ? pszCharSet : "");
    return CString(m_s.substr(0, n));
}

CString CString::SpanExcluding(LPCSTR pszCharSet) const
{
    size_t n = m_s.find_first_of(pszCharSet != nullptr ? pszCharSet : "");
    return CString(m_s.substr(0, n));
}

// Skips leading delimiters, so empty fields are not returned. On "a,,b" with ",", the first call
// returns "a" and sets iStart to 2, the second returns "b" and sets it to 5, and the third sets
// -1.
CString CString::Tokenize(LPCSTR pszTokens, int &iStart) const
{
    const char *set = pszTokens != nullptr ? pszTokens : "";
    if (iStart >= 0 && iStart < GetLength()) {
        size_t b = m_s.find_first_not_of(set, static_cast<size_t>(iStart));
        if (b != std::string::npos) {
            size_t e = m_s.find_first_of(set, b);
            if (e == std::string::npos)
                e = m_s.size();
            iStart = static_cast<int>(e) + 1;
            return CString(m_s.substr(b, e - b));
        }
    }
    // Callers should loop until iStart is -1; passing -1 back in ends here again.
    iStart = -1;
    return CString();
}

int CString::Find(char ch, int nStart) const
{
    if (nStart < 0 || nStart >= GetLength())
        return -1;
    size_t p = m_s.find(ch, static_cast<size_t>(nStart));
    return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CString::Find(LPCSTR pszSub, int nStart) const
{
    // Unlike the single-character search, nStart may equal the length, where an empty substring
    // still matches.
    if (pszSub == nullptr || nStart < 0 || nStart > GetLength())
        return -1;
    size_t p = m_s.find(pszSub, static_cast<size_t>(nStart));
    return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CString::ReverseFind(char ch) const
{
    size_t p = m_s.rfind(ch);
    return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CString::FindOneOf(LPCSTR pszCharSet) const
{
    size_t p = m_s.find_first_of(pszCharSet != nullptr ? pszCharSet : "");
    return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CString::Replace(char chOld, char chNew)
{
    int n = 0;
    for (char &c : m_s) {
        if (c == chOld) {
            c = chNew;
            ++n;
        }
    }
    return n;
}

// Searches the original text and builds the result apart, so inserted text is not searched again:
// replacing "aa" by "a" in "aaaa" gives "aa" and returns 2.
int CString::Replace(LPCSTR pszOld, LPCSTR pszNew)
{
    // An empty pattern would match at pos without advancing it, and the loop would never end.
    if (pszOld == nullptr || *pszOld == '\0')
        return 0;
    const std::string from(pszOld);
    const std::string to(pszNew != nullptr ? pszNew : "");
    std::string out;
    int n = 0;
    size_t pos = 0;
    for (;;) {
        size_t hit = m_s.find(from, pos);
        if (hit == std::string::npos)
            break;
        out.append(m_s, pos, hit - pos);
        out += to;
        pos = hit + from.size();
        ++n;
    }
    // Without a hit the string is left untouched; otherwise the tail after the last hit still has
    // to be copied.
    if (n > 0) {
        out.append(m_s, pos, std::string::npos);
        m_s.swap(out);
    }
    return n;
}

int CString::Remove(char ch)
{
    size_t before = m_s.size();
    // std::remove only moves the kept characters forward; the erase cuts off the leftover tail.
    m_s.erase(std::remove(m_s.begin(), m_s.end(), ch), m_s.end());
    return static_cast<int>(before - m_s.size());
}

// An index out of range inserts at the nearest end. The return value is the new length, not the
// position.
int CString::Insert(int nIndex, char ch)
{
    nIndex = Clamp(nIndex, 0, GetLength());
    m_s.insert(static_cast<size_t>(nIndex), 1, ch);
    return GetLength();
}

int CString::Insert(int nIndex, LPCSTR psz)
{
    nIndex = Clamp(nIndex, 0, GetLength());
    if (psz != nullptr)
        m_s.insert(static_cast<size_t>(nIndex), psz);
    return GetLength();
}

int CString::Delete(int nIndex, int nCount)
{
    nIndex = Clamp(nIndex, 0, GetLength());
    nCount = Clamp(nCount, 0, GetLength() - nIndex);
    m_s.erase(static_cast<size_t>(nIndex), static_cast<size_t>(nCount));
    return GetLength();
}

CString &CString::TrimLeft()
{
    size_t i = 0;
    while (i < m_s.size() && IsSpace(m_s[i]))
        ++i;
    m_s.erase(0, i);
    return *this;
}

CString &CString::TrimLeft(char chTarget)
{
    size_t i = 0;
    while (i < m_s.size() && m_s[i] == chTarget)
        ++i;
    m_s.erase(0, i);
    return *this;
}

CString &CString::TrimLeft(LPCSTR pszTargets)
{
    size_t i = m_s.find_first_not_of(pszTargets != nullptr ? pszTargets : "");
    // npos means that every character is in the set, so all are erased. A null or empty set gives
    // index 0 and erases nothing.
    m_s.erase(0, i == std::string::npos ? m_s.size() : i);
    return *this;
}

CString &CString::TrimRight()
{
    size_t n = m_s.size();
    while (n > 0 && IsSpace(m_s[n - 1]))
        --n;
    m_s.resize(n);
    return *this;
}

CString &CString::TrimRight(char chTarget)
{
    size_t n = m_s.size();
    while (n > 0 && m_s[n - 1] == chTarget)
        --n;
    m_s.resize(n);
    return *this;
}

CString &CString::TrimRight(LPCSTR pszTargets)
{
    size_t i = m_s.find_last_not_of(pszTargets != nullptr ? pszTargets : "");
    m_s.resize(i == std::string::npos ? 0 : i + 1);
    return *this;
}

// Trimming the right end first leaves fewer characters for TrimLeft to shift down.
CString &CString::Trim() { return TrimRight().TrimLeft(); }
CString &CString::Trim(char chTarget) { return TrimRight(chTarget).TrimLeft(chTarget); }
CString &CString::Trim(LPCSTR pszTargets) { return TrimRight(pszTargets).TrimLeft(pszTargets); }

CString &CString::MakeUpper()
{
    for (char &c : m_s)
        c = AsciiUpper(c);
    return *this;
}

CString &CString::MakeLower()
{
    for (char &c : m_s)
        c = AsciiLower(c);
    return *this;
}

CString &CString::MakeReverse()
{
    std::reverse(m_s.begin(), m_s.end());
    return *this;
}

// Formats twice: once to measure, once to fill a string of that size. A format error and an empty
// result both leave the string empty.
void CString::FormatV(LPCSTR pszFormat, va_list args)
{
    if (pszFormat == nullptr) {
        m_s.clear();
        return;
    }
    va_list probe;
    // The measuring pass uses up its argument list, so it works on a copy and args stays fresh for
    // the second pass.
    va_copy(probe, args);
    int n = std::vsnprintf(nullptr, 0, pszFormat, probe);
    va_end(probe);
    if (n <= 0) {
        m_s.clear();
        return;
    }
    // The result is built apart from m_s because an argument may point into this very string, as
    // when a string is formatted from its own text.
    std::string out(static_cast<size_t>(n), '\0');
    std::vsnprintf(&out[0], static_cast<size_t>(n) + 1, pszFormat, args);
    m_s.swap(out);
}

void CString::Format(LPCSTR pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    FormatV(pszFormat, args);
    va_end(args);
}

void CString::AppendFormat(LPCSTR pszFormat, ...)
{
    // The new text is complete before m_s changes, so arguments may refer to this string; a failed
    // format appends nothing.
    CString tail;
    va_list args;
    va_start(args, pszFormat);
    tail.FormatV(pszFormat, args);
    va_end(args);
    m_s += tail.m_s;
}

void CString::SetStringLoader(StringLoader pfn) { g_stringLoader = pfn; }

BOOL CString::LoadStringA(UINT nID)
{
    // Loading into a temporary keeps the current text when no loader is set or the ID is not
    // found.
    CString s;
    if (g_stringLoader == nullptr || !g_stringLoader(nID, s))
        return FALSE;
    *this = s;
    return TRUE;
}

// Unlike LoadStringA, a missing format string empties this string.
void CString::Format(UINT nFormatID, ...)
{
    CString fmt;
    if (!fmt.LoadStringA(nFormatID)) {
        m_s.clear();
        return;
    }
    va_list args;
    va_start(args, nFormatID);
    FormatV(fmt, args);
    va_end(args);
}

// Growing pads with zero bytes that count as text until ReleaseBuffer: after GetBuffer(260) on a
// shorter string and a copy of "abc", ReleaseBuffer(-1) cuts it to 3. Later changes to the string
// can invalidate the pointer.
LPSTR CString::GetBuffer(int nMinBufLength)
{
    if (nMinBufLength > GetLength())
        m_s.resize(static_cast<size_t>(nMinBufLength), '\0');
    return &m_s[0];
}

LPSTR CString::GetBufferSetLength(int nNewLength)
{
    m_s.resize(static_cast<size_t>(nNewLength < 0 ? 0 : nNewLength), '\0');
    return &m_s[0];
}

// A negative length means up to the first zero byte. The clamp lets this call shorten the string
// but never lengthen it.
void CString::ReleaseBuffer(int nNewLength)
{
    if (nNewLength < 0)
        nNewLength = static_cast<int>(std::strlen(m_s.c_str()));
    m_s.resize(static_cast<size_t>(Clamp(nNewLength, 0, GetLength())));
}

CString operator+(const CString &a, const CString &b)
{
    CString r(a);
    r += b;
    return r;
}

// A null b yields a plain copy of a, since operator+= ignores null.
CString operator+(const CString &a, LPCSTR b)
{
    CString r(a);
    r += b;
    return r;
}

CString operator+(LPCSTR a, const CString &b)
{
    CString r(a);
    r += b;
    return r;
}

CString operator+(const CString &a, char b)
{
    CString r(a);
    r += b;
    return r;
}

CString operator+(char a, const CString &b)
{
    CString r(a);
    r += b;
    return r;
}
