// CFile and CStdioFile: files over the C library's streams.
//
// Files are always opened in binary; CStdioFile in text mode (the default, typeText) does the
// line-end translation itself, the same on every platform: WriteString writes "\r\n" for every
// "\n", ReadString turns "\r\n" into "\n" and drops the "\n".
#pragma once

#include "afx/cstring.h"
#include "afx/exception.h"

#include <cstdio>

class CFile : public CObject {
    DECLARE_DYNAMIC(CFile)
public:
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000,
        typeBinary = 0x8000,
    };
    enum SeekPosition { begin = 0, current = 1, end = 2 };

    CFile();
    /** @brief Opens the file; throws CFileException when it cannot. */
    CFile(LPCSTR lpszFileName, UINT nOpenFlags);
    ~CFile() override;

    /** @brief Opens the file; FALSE (and the cause in pError) when it cannot. */
    virtual BOOL Open(LPCSTR lpszFileName, UINT nOpenFlags, CFileException *pError = nullptr);
    /** @brief Reads up to nCount bytes; fewer only at the end of the file. */
    virtual UINT Read(void *lpBuf, UINT nCount);
    virtual void Write(const void *lpBuf, UINT nCount);
    virtual ULONGLONG Seek(LONGLONG lOff, UINT nFrom);
    void SeekToBegin() { Seek(0, begin); }
    ULONGLONG SeekToEnd() { return Seek(0, end); }
    virtual ULONGLONG GetPosition() const;
    virtual ULONGLONG GetLength() const;
    virtual void Flush();
    /** @brief Closes the file; throws CFileException when buffered data cannot be written. */
    virtual void Close();
    /** @brief Closes the file without reporting anything. */
    virtual void Abort();

    BOOL IsOpen() const { return m_pStream != nullptr; }
    CString GetFilePath() const { return m_strFileName; }
    CString GetFileName() const;

protected:
    enum LastOp { opNone, opRead, opWrite };
    void PrepareFor(LastOp op);
    [[noreturn]] void ThrowErrno(int defaultCause) const;

    std::FILE *m_pStream = nullptr;
    UINT m_nOpenFlags = 0;
    LastOp m_lastOp = opNone;
    CString m_strFileName;
};

class CStdioFile : public CFile {
    DECLARE_DYNAMIC(CStdioFile)
public:
    CStdioFile() = default;
    CStdioFile(LPCSTR lpszFileName, UINT nOpenFlags);

    /** @brief Reads one line without its line end; FALSE at the end of the file. */
    virtual BOOL ReadString(CString &rString);
    /** @brief Writes the text (no line end is added). */
    virtual void WriteString(LPCSTR lpsz);

private:
    bool IsText() const { return (m_nOpenFlags & typeBinary) == 0; }
};
