// CArchive: the framework's binary archive over a CFile.
//
// Byte rules (little-endian throughout):
// - integral values: their own width (BYTE/char 1, WORD/short 2, int/UINT/LONG/DWORD 4,
//   LONGLONG/ULONGLONG 8), floats as IEEE single and double;
// - counts (WriteCount/ReadCount): a WORD when below 0xFFFF; else 0xFFFF and a DWORD when below
//   0xFFFFFFFF; else 0xFFFF, 0xFFFFFFFF and a 64-bit count;
// - strings: a length prefix, then the bytes without terminator. The prefix is one byte when the
//   length is below 0xFF; else 0xFF and a WORD when below 0xFFFE; else 0xFF, 0xFFFF and a DWORD
//   when below 0xFFFFFFFF; else 0xFF, 0xFFFF, 0xFFFFFFFF and a 64-bit length. On loading, the WORD
//   0xFFFE after the first 0xFF marks UTF-16 text: a second prefix follows, then that many 16-bit
//   characters, which are turned into ANSI (characters above 0xFF become '?').
//
// Loading never reads past the data: a record that ends early raises CArchiveException endOfFile,
// and a string length is never allocated ahead of the bytes actually read, so an absurd length
// in a damaged file costs no more memory than the file holds.
#pragma once

#include "afx/cstring.h"
#include "afx/exception.h"
#include "afx/file.h"

#include <vector>

class CArchive {
public:
    enum Mode { store = 0, load = 1, bNoFlushOnDelete = 2 };

    CArchive(CFile *pFile, UINT nMode, int nBufSize = 4096, void *lpBuf = nullptr);
    /** @brief Flushes a storing archive that was not closed (errors are then lost: call Close). */
    ~CArchive();

    BOOL IsLoading() const { return (m_nMode & load) != 0; }
    BOOL IsStoring() const { return (m_nMode & load) == 0; }
    CFile *GetFile() const { return m_pFile; }

    /** @brief Reads up to nMax bytes; fewer only at the end of the data. */
    UINT Read(void *lpBuf, UINT nMax);
    void Write(const void *lpBuf, UINT nMax);
    /** @brief Writes the buffered bytes to the file. */
    void Flush();
    /** @brief Flushes (when storing) and detaches from the file; the file stays open. */
    void Close();
    /** @brief Detaches from the file without flushing. */
    void Abort();

    void WriteCount(DWORD_PTR dwCount);
    DWORD_PTR ReadCount();

    CArchive &operator<<(BYTE by);
    CArchive &operator<<(char ch) { return *this << static_cast<BYTE>(ch); }
    CArchive &operator<<(WORD w);
    CArchive &operator<<(short n) { return *this << static_cast<WORD>(n); }
    CArchive &operator<<(UINT u);
    CArchive &operator<<(int i) { return *this << static_cast<UINT>(i); }
    CArchive &operator<<(ULONGLONG q);
    CArchive &operator<<(LONGLONG q) { return *this << static_cast<ULONGLONG>(q); }
    CArchive &operator<<(float f);
    CArchive &operator<<(double d);
#ifdef _WIN32
    CArchive &operator<<(DWORD dw) { return *this << static_cast<UINT>(dw); }
    CArchive &operator<<(LONG l) { return *this << static_cast<UINT>(l); }
#endif

    CArchive &operator>>(BYTE &by);
    CArchive &operator>>(char &ch);
    CArchive &operator>>(WORD &w);
    CArchive &operator>>(short &n);
    CArchive &operator>>(UINT &u);
    CArchive &operator>>(int &i);
    CArchive &operator>>(ULONGLONG &q);
    CArchive &operator>>(LONGLONG &q);
    CArchive &operator>>(float &f);
    CArchive &operator>>(double &d);
#ifdef _WIN32
    CArchive &operator>>(DWORD &dw);
    CArchive &operator>>(LONG &l);
#endif

    /** @brief Writes a string with its length prefix. */
    void WriteStringData(LPCSTR pch, ULONGLONG nLength);
    /** @brief Reads a string with its length prefix. */
    CString ReadStringData();

    /** @brief The name used in error messages (the file's path when there is a file). */
    CString m_strFileName;

private:
    void FillBuffer();
    void ReadExact(void *lpBuf, UINT n, const char *what);
    ULONGLONG ReadLE(int nBytes, const char *what);
    void WriteLE(ULONGLONG v, int nBytes);
    [[noreturn]] void Fail(int cause, const char *detail) const;

    CFile *m_pFile;
    UINT m_nMode;
    std::vector<BYTE> m_buf;
    size_t m_cur = 0;   // loading: next byte to hand out; storing: bytes waiting
    size_t m_end = 0;   // loading: bytes in the buffer
    bool m_bEof = false;
};

CArchive &operator<<(CArchive &ar, const CString &s);
CArchive &operator>>(CArchive &ar, CString &s);
