// CArchive: buffered little-endian reading and writing with the framework's count and string rules.
#include "afx/archive.h"

#include <cstring>
#include <string>

namespace {
// Strings are read in pieces of at most this size, so that memory grows with the bytes present,
// not with the length a damaged prefix claims.
const size_t kStringChunk = 64 * 1024;
}

// The archive borrows the file and drops the pointer when done; closing the file stays with the
// caller. While loading, unread bytes lie from m_cur up to m_end; while storing, m_cur counts the
// bytes still waiting to be written.
CArchive::CArchive(CFile *pFile, UINT nMode, int nBufSize, void *)
    : m_pFile(pFile), m_nMode(nMode)
{
    // The floor keeps the buffer non-empty. With size 0, Write would find room for no bytes after
    // each Flush and loop forever, and a negative size would turn into a huge size_t.
    if (nBufSize < 16)
        nBufSize = 16;
    m_buf.resize(static_cast<size_t>(nBufSize));
    if (pFile != nullptr)
        m_strFileName = pFile->GetFilePath();
}

CArchive::~CArchive()
{
    // Pending bytes go out here unless bNoFlushOnDelete is set. An exception must not leave a
    // destructor, so a failed write is swallowed; a caller that needs to hear of it calls Close
    // first.
    if (m_pFile != nullptr && IsStoring() && (m_nMode & bNoFlushOnDelete) == 0) {
        try {
            Flush();
        } catch (CException *e) {
            e->Delete();
        }
    }
    m_pFile = nullptr;
}

void CArchive::Fail(int cause, const char *detail) const
{
    AfxThrowArchiveException(cause, m_strFileName, detail);
}

// Moves the unread bytes to the front and then reads until the buffer is full or the file returns
// nothing. End of file is remembered in m_bEof, so later calls do not touch the file again.
void CArchive::FillBuffer()
{
    if (m_pFile == nullptr || m_bEof)
        return;
    // Source and target can overlap, hence memmove. When everything has been consumed there is
    // nothing to move and the two index updates below simply reset the buffer.
    if (m_cur > 0 && m_cur < m_end)
        std::memmove(m_buf.data(), m_buf.data() + m_cur, m_end - m_cur);
    m_end -= m_cur;
    m_cur = 0;
    while (m_end < m_buf.size()) {
        UINT got = m_pFile->Read(m_buf.data() + m_end, static_cast<UINT>(m_buf.size() - m_end));
        if (got == 0) {
            m_bEof = true;
            break;
        }
        m_end += got;
    }
}

// Returns fewer bytes than asked for at the end of the data and does not throw for that; ReadExact
// turns a short count into an endOfFile exception.
UINT CArchive::Read(void *lpBuf, UINT nMax)
{
    if (!IsLoading())
        Fail(CArchiveException::writeOnly, "read from a storing archive");
    BYTE *out = static_cast<BYTE *>(lpBuf);
    UINT done = 0;
    while (done < nMax) {
        if (m_cur == m_end) {
            FillBuffer();
            if (m_cur == m_end)
                break;
        }
        size_t n = m_end - m_cur;
        if (n > nMax - done)
            n = nMax - done;
        std::memcpy(out + done, m_buf.data() + m_cur, n);
        m_cur += n;
        done += static_cast<UINT>(n);
    }
    return done;
}

void CArchive::ReadExact(void *lpBuf, UINT n, const char *what)
{
    if (Read(lpBuf, n) != n)
        Fail(CArchiveException::endOfFile, what);
}

void CArchive::Write(const void *lpBuf, UINT nMax)
{
    if (!IsStoring())
        Fail(CArchiveException::readOnly, "write to a loading archive");
    const BYTE *in = static_cast<const BYTE *>(lpBuf);
    while (nMax > 0) {
        // The flush happens only when more bytes arrive for a full buffer, so an exactly filled
        // buffer stays pending until the next Write, Flush or Close.
        if (m_cur == m_buf.size())
            Flush();
        size_t n = m_buf.size() - m_cur;
        if (n > nMax)
            n = nMax;
        std::memcpy(m_buf.data() + m_cur, in, n);
        m_cur += n;
        in += n;
        nMax -= static_cast<UINT>(n);
    }
}

void CArchive::Flush()
{
    if (IsStoring()) {
        if (m_cur > 0 && m_pFile != nullptr) {
            size_t n = m_cur;
            // Reset before the file write: if that throws, the destructor's Flush finds nothing
            // pending and does not write the same bytes twice.
            m_cur = 0;
            m_pFile->Write(m_buf.data(), static_cast<UINT>(n));
        }
        m_cur = 0;
    }
}

// If Flush throws, m_pFile stays set, but the pending bytes are already dropped.
void CArchive::Close()
{
    Flush();
    m_pFile = nullptr;
}

// Discards pending or unread bytes without touching the file; the destructor then has no file to
// flush to.
void CArchive::Abort()
{
    m_cur = m_end = 0;
    m_pFile = nullptr;
}

// Builds the value from the last byte down, so the result does not depend on the machine's byte
// order: bytes 34 12 give 0x1234. nBytes may be at most 8, the size of b.
ULONGLONG CArchive::ReadLE(int nBytes, const char *what)
{
    BYTE b[8];
    ReadExact(b, static_cast<UINT>(nBytes), what);
    ULONGLONG v = 0;
    for (int i = nBytes - 1; i >= 0; --i)
        v = (v << 8) | b[i];
    return v;
}

void CArchive::WriteLE(ULONGLONG v, int nBytes)
{
    BYTE b[8];
    for (int i = 0; i < nBytes; ++i)
        b[i] = static_cast<BYTE>(v >> (8 * i));
    Write(b, static_cast<UINT>(nBytes));
}

// Small counts take two bytes, and an all-ones field announces a wider one. The marker value
// itself therefore needs the wider form: 65535 is written as FF FF, then FF FF 00 00. ReadCount
// must mirror these steps.
void CArchive::WriteCount(DWORD_PTR dwCount)
{
    ULONGLONG n = dwCount;
    if (n < 0xFFFF) {
        WriteLE(n, 2);
        return;
    }
    WriteLE(0xFFFF, 2);
    if (n < 0xFFFFFFFFull) {
        WriteLE(n, 4);
        return;
    }
    WriteLE(0xFFFFFFFFull, 4);
    WriteLE(n, 8);
}

DWORD_PTR CArchive::ReadCount()
{
    ULONGLONG n = ReadLE(2, "count");
    if (n == 0xFFFF) {
        n = ReadLE(4, "count");
        if (n == 0xFFFFFFFFull)
            n = ReadLE(8, "count");
    }
    // Matters where DWORD_PTR is 32 bits wide: an 8-byte count would otherwise be cut off silently
    // by the cast.
    if (n > static_cast<ULONGLONG>(static_cast<DWORD_PTR>(-1)))
        Fail(CArchiveException::badIndex, "count too large for this platform");
    return static_cast<DWORD_PTR>(n);
}

CArchive &CArchive::operator<<(BYTE by) { WriteLE(by, 1); return *this; }
CArchive &CArchive::operator<<(WORD w) { WriteLE(w, 2); return *this; }
CArchive &CArchive::operator<<(UINT u) { WriteLE(u, 4); return *this; }
CArchive &CArchive::operator<<(ULONGLONG q) { WriteLE(q, 8); return *this; }

CArchive &CArchive::operator<<(float f)
{
    std::uint32_t bits;
    // Copying the bits keeps the exact pattern, including NaN payloads, and avoids the undefined
    // behaviour of a pointer cast.
    std::memcpy(&bits, &f, sizeof bits);
    WriteLE(bits, 4);
    return *this;
}

CArchive &CArchive::operator<<(double d)
{
    std::uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    WriteLE(bits, 8);
    return *this;
}

CArchive &CArchive::operator>>(BYTE &by) { by = static_cast<BYTE>(ReadLE(1, "byte")); return *this; }
CArchive &CArchive::operator>>(char &ch) { ch = static_cast<char>(ReadLE(1, "byte")); return *this; }
CArchive &CArchive::operator>>(WORD &w) { w = static_cast<WORD>(ReadLE(2, "16-bit value")); return *this; }
CArchive &CArchive::operator>>(short &n) { n = static_cast<short>(ReadLE(2, "16-bit value")); return *this; }
CArchive &CArchive::operator>>(UINT &u) { u = static_cast<UINT>(ReadLE(4, "32-bit value")); return *this; }
CArchive &CArchive::operator>>(int &i) { i = static_cast<int>(ReadLE(4, "32-bit value")); return *this; }
CArchive &CArchive::operator>>(ULONGLONG &q) { q = ReadLE(8, "64-bit value"); return *this; }
CArchive &CArchive::operator>>(LONGLONG &q) { q = static_cast<LONGLONG>(ReadLE(8, "64-bit value")); return *this; }
#ifdef _WIN32
CArchive &CArchive::operator>>(DWORD &dw) { dw = static_cast<DWORD>(ReadLE(4, "32-bit value")); return *this; }
CArchive &CArchive::operator>>(LONG &l) { l = static_cast<LONG>(ReadLE(4, "32-bit value")); return *this; }
#endif

CArchive &CArchive::operator>>(float &f)
{
    std::uint32_t bits = static_cast<std::uint32_t>(ReadLE(4, "float"));
    std::memcpy(&f, &bits, sizeof f);
    return *this;
}

CArchive &CArchive::operator>>(double &d)
{
    std::uint64_t bits = ReadLE(8, "double");
    std::memcpy(&d, &bits, sizeof d);
    return *this;
}

// The length prefix widens from 1 to 2, 4 and 8 bytes, each step announced by an all-ones field.
// Length 5 is 05, and 300 is FF 2C 01.
void CArchive::WriteStringData(LPCSTR pch, ULONGLONG nLength)
{
    if (nLength < 0xFF) {
        WriteLE(nLength, 1);
    } else {
        WriteLE(0xFF, 1);
        // The bound is 0xFFFE, not 0xFFFF, because ReadStringData takes a two-byte 0xFFFE as the
        // UTF-16 mark. A string of 65534 bytes must use the four-byte form.
        if (nLength < 0xFFFE) {
            WriteLE(nLength, 2);
        } else {
            WriteLE(0xFFFF, 2);
            if (nLength < 0xFFFFFFFFull) {
                WriteLE(nLength, 4);
            } else {
                WriteLE(0xFFFFFFFFull, 4);
                WriteLE(nLength, 8);
            }
        }
    }
    while (nLength > 0) {
        // Write takes a 32-bit count, so longer data goes out in pieces of 1 GB.
        UINT n = nLength > 0x40000000ull ? 0x40000000u : static_cast<UINT>(nLength);
        Write(pch, n);
        pch += n;
        nLength -= n;
    }
}

CString CArchive::ReadStringData()
{
    bool wide = false;
    ULONGLONG len;
    for (;;) {
        len = ReadLE(1, "string length");
        if (len < 0xFF)
            break;
        len = ReadLE(2, "string length");
        // The mark is followed by a fresh length prefix, so the loop starts over: FF, FE FF, 03
        // means three UTF-16 units. A second mark is rejected.
        if (len == 0xFFFE) {
            if (wide)
                Fail(CArchiveException::badIndex, "repeated UTF-16 string mark");
            wide = true;
            continue;
        }
        if (len < 0xFFFF)
            break;
        len = ReadLE(4, "string length");
        if (len < 0xFFFFFFFFull)
            break;
        len = ReadLE(8, "string length");
        break;
    }
    const ULONGLONG charSize = wide ? 2 : 1;
    // Keeps the total byte count within a positive int. Dividing the limit instead of multiplying
    // len avoids overflow for a huge claimed length.
    if (len > 0x7FFFFFFFull / charSize)
        Fail(CArchiveException::badIndex, "string length too large");

    std::string bytes;
    ULONGLONG left = len * charSize;
    while (left > 0) {
        size_t n = left > kStringChunk ? kStringChunk : static_cast<size_t>(left);
        size_t have = bytes.size();
        bytes.resize(have + n);
        ReadExact(&bytes[have], static_cast<UINT>(n), "string runs past the end of the data");
        left -= n;
    }
    if (!wide)
        return CString(bytes);

    std::string ansi;
    ansi.reserve(static_cast<size_t>(len));
    // Units up to 0xFF become the byte of the same value and others become '?'. A surrogate pair
    // thus yields two question marks, and the result has one byte per unit.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        unsigned c = static_cast<BYTE>(bytes[i]) | (static_cast<unsigned>(static_cast<BYTE>(bytes[i + 1])) << 8);
        ansi += c <= 0xFF ? static_cast<char>(c) : '?';
    }
    return CString(ansi);
}

CArchive &operator<<(CArchive &ar, const CString &s)
{
    // The length is passed explicitly, so zero bytes inside the string are written too.
    ar.WriteStringData(s.GetString(), static_cast<ULONGLONG>(s.GetLength()));
    return ar;
}

CArchive &operator>>(CArchive &ar, CString &s)
{
    s = ar.ReadStringData();
    return ar;
}
