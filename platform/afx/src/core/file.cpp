// CFile and CStdioFile over C streams.
#include "afx/file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#ifdef _WIN32
// Both variants take and return 64-bit offsets on Windows, where plain fseek and ftell use a
// 32-bit long and would stop at 2 GB.
#define AFX_FSEEK _fseeki64
#define AFX_FTELL _ftelli64
#else
#define AFX_FSEEK fseeko
#define AFX_FTELL ftello
#endif

// Wraps a C stream as a file object that reports failures by exception, except in Open, which
// returns FALSE and fills in an optional CFileException. Streams are opened in binary mode
// throughout, and CStdioFile handles line endings itself in text mode. Reads and writes pass
// through PrepareFor, which checks that the file is open and keeps the last direction in m_lastOp,
// because a C stream can't switch direction freely. The object owns the stream: Close reports a
// failed final write, while Abort and the destructor drop such errors.
IMPLEMENT_DYNAMIC(CFile, CObject)
IMPLEMENT_DYNAMIC(CStdioFile, CFile)

CFile::CFile() = default;

CFile::CFile(LPCSTR lpszFileName, UINT nOpenFlags)
{
    // Open reports into a local exception object, whose fields are then copied into the one that
    // is thrown, so a failed open never yields a constructed CFile.
    CFileException e;
    if (!Open(lpszFileName, nOpenFlags, &e))
        AfxThrowFileException(e.m_cause, e.m_lOsError, e.m_strFileName);
}

// Errors from the last flush are lost here, so code that must know whether its data was written
// has to call Close first.
CFile::~CFile() { Abort(); }

BOOL CFile::Open(LPCSTR lpszFileName, UINT nOpenFlags, CFileException *pError)
{
    // The old stream is closed before the arguments are checked, so even a call with an empty name
    // leaves the object closed.
    Abort();
    if (lpszFileName == nullptr || *lpszFileName == '\0') {
        if (pError != nullptr) {
            pError->m_cause = CFileException::badPath;
            pError->m_lOsError = EINVAL;
            pError->m_strFileName = lpszFileName;
        }
        return FALSE;
    }
    // The two lowest bits hold the access mode as a number, not as separate flags, which is why it
    // is masked and compared with == below.
    const UINT access = nOpenFlags & 0x3;
    const bool create = (nOpenFlags & modeCreate) != 0;
    const bool keep = (nOpenFlags & modeNoTruncate) != 0;
    std::FILE *f = nullptr;
    if (create && !keep) {
        f = std::fopen(lpszFileName, access == modeWrite ? "wb" : "w+b");
    } else if (create) {
        // Creating without truncation tries the existing file first. Only ENOENT leads to "w+b",
        // since that mode empties a file, and one that failed to open for another reason must keep
        // its contents.
        f = std::fopen(lpszFileName, "r+b");
        if (f == nullptr && errno == ENOENT)
            f = std::fopen(lpszFileName, "w+b");
    } else {
        // Write access without modeCreate uses "r+b", which needs an existing file and keeps its
        // contents; "wb" would empty it.
        f = std::fopen(lpszFileName, access == modeRead ? "rb" : "r+b");
    }
    if (f == nullptr) {
        // Saved at once, because later library calls may change errno.
        int err = errno;
        if (pError != nullptr) {
            pError->m_cause = CFileException::ErrnoToCause(err);
            pError->m_lOsError = err;
            pError->m_strFileName = lpszFileName;
        }
        return FALSE;
    }
    // A folder is no file: opening one fails as it does on Windows (access denied).
    struct stat info;
    // On POSIX systems fopen with "rb" can succeed on a folder, so the type is checked on the open
    // stream.
    if (fstat(fileno(f), &info) == 0 && S_ISDIR(info.st_mode)) {
        std::fclose(f);
        if (pError != nullptr) {
            pError->m_cause = CFileException::accessDenied;
            pError->m_lOsError = EISDIR;
            pError->m_strFileName = lpszFileName;
        }
        return FALSE;
    }
    // Members are set only after every check has passed. A failed Open therefore leaves the
    // previous name and flags in place, with no stream.
    m_pStream = f;
    m_nOpenFlags = nOpenFlags;
    m_lastOp = opNone;
    m_strFileName = lpszFileName;
    return TRUE;
}

// Picks the most precise cause available. With errno ENOSPC the cause is diskFull; with errno 0 or
// a value that maps to genericException, the caller's default is used. The raw errno is passed on
// in either case.
void CFile::ThrowErrno(int defaultCause) const
{
    int err = errno;
    int cause = err != 0 ? CFileException::ErrnoToCause(err) : defaultCause;
    if (cause == CFileException::genericException)
        cause = defaultCause;
    AfxThrowFileException(cause, err, m_strFileName);
}

// A C stream needs a positioning call between a read and a write.
void CFile::PrepareFor(LastOp op)
{
    if (m_pStream == nullptr)
        AfxThrowFileException(CFileException::invalidFile, -1, m_strFileName);
    // A seek by zero keeps the position but satisfies the stream's rule. Two reads in a row skip
    // it, and so does the first operation after Open or Seek, where m_lastOp is opNone.
    if (m_lastOp != opNone && m_lastOp != op)
        AFX_FSEEK(m_pStream, 0, SEEK_CUR);
    m_lastOp = op;
}

UINT CFile::Read(void *lpBuf, UINT nCount)
{
    if (nCount == 0)
        return 0;
    PrepareFor(opRead);
    errno = 0;
    // A count below nCount without a stream error means the end of the file, so callers must
    // compare the result with what they asked for.
    size_t n = std::fread(lpBuf, 1, nCount, m_pStream);
    if (n < nCount && std::ferror(m_pStream)) {
        std::clearerr(m_pStream);
        ThrowErrno(CFileException::hardIO);
    }
    return static_cast<UINT>(n);
}

void CFile::Write(const void *lpBuf, UINT nCount)
{
    if (nCount == 0)
        return;
    PrepareFor(opWrite);
    errno = 0;
    if (std::fwrite(lpBuf, 1, nCount, m_pStream) != nCount) {
        std::clearerr(m_pStream);
        ThrowErrno(CFileException::diskFull);
    }
}

ULONGLONG CFile::Seek(LONGLONG lOff, UINT nFrom)
{
    if (m_pStream == nullptr)
        AfxThrowFileException(CFileException::invalidFile, -1, m_strFileName);
    // Values other than begin and current count as a seek from the end.
    int whence = nFrom == begin ? SEEK_SET : (nFrom == current ? SEEK_CUR : SEEK_END);
    errno = 0;
    if (AFX_FSEEK(m_pStream, lOff, whence) != 0)
        ThrowErrno(CFileException::badSeek);
    // The seek itself was the positioning call, so the next operation may go in either direction
    // without another.
    m_lastOp = opNone;
    return GetPosition();
}

ULONGLONG CFile::GetPosition() const
{
    if (m_pStream == nullptr)
        AfxThrowFileException(CFileException::invalidFile, -1, m_strFileName);
    auto pos = AFX_FTELL(m_pStream);
    if (pos < 0)
        ThrowErrno(CFileException::badSeek);
    return static_cast<ULONGLONG>(pos);
}

ULONGLONG CFile::GetLength() const
{
    if (m_pStream == nullptr)
        AfxThrowFileException(CFileException::invalidFile, -1, m_strFileName);
    // Measures by moving to the end and back, so the caller's position is restored before the size
    // is checked.
    auto here = AFX_FTELL(m_pStream);
    if (here < 0 || AFX_FSEEK(m_pStream, 0, SEEK_END) != 0)
        ThrowErrno(CFileException::badSeek);
    auto size = AFX_FTELL(m_pStream);
    AFX_FSEEK(m_pStream, here, SEEK_SET);
    if (size < 0)
        ThrowErrno(CFileException::badSeek);
    return static_cast<ULONGLONG>(size);
}

void CFile::Flush()
{
    if (m_pStream != nullptr && std::fflush(m_pStream) != 0)
        ThrowErrno(CFileException::diskFull);
}

void CFile::Close()
{
    if (m_pStream == nullptr)
        return;
    std::FILE *f = m_pStream;
    // Cleared before fclose, because the stream is gone even when fclose fails. The exception then
    // leaves a closed object, and the destructor won't close the stream twice.
    m_pStream = nullptr;
    errno = 0;
    if (std::fclose(f) != 0)
        ThrowErrno(CFileException::diskFull);
}

void CFile::Abort()
{
    if (m_pStream != nullptr) {
        std::fclose(m_pStream);
        m_pStream = nullptr;
    }
}

CString CFile::GetFileName() const
{
    // Starts at -1 so that a name without a separator is returned whole from Mid(0). For
    // "C:\a\b.txt" the last cut is at 4 and Mid(5) gives "b.txt".
    int cut = -1;
    for (int i = 0; i < m_strFileName.GetLength(); ++i) {
        if (m_strFileName[i] == '\\' || m_strFileName[i] == '/' || m_strFileName[i] == ':')
            cut = i;
    }
    return m_strFileName.Mid(cut + 1);
}

CStdioFile::CStdioFile(LPCSTR lpszFileName, UINT nOpenFlags)
{
    CFileException e;
    if (!Open(lpszFileName, nOpenFlags, &e))
        AfxThrowFileException(e.m_cause, e.m_lOsError, e.m_strFileName);
}

BOOL CStdioFile::ReadString(CString &rString)
{
    PrepareFor(opRead);
    std::string line;
    // Tells an empty line from the end of the file: "\n" alone gives an empty string and TRUE, and
    // FALSE comes only when no character was left. A last line without "\n" still counts as a
    // line.
    bool any = false;
    bool ended = false;
    for (;;) {
        int c = std::getc(m_pStream);
        if (c == EOF)
            break;
        any = true;
        if (c == '\n') {
            ended = true;
            break;
        }
        line += static_cast<char>(c);
    }
    if (std::ferror(m_pStream)) {
        std::clearerr(m_pStream);
        ThrowErrno(CFileException::hardIO);
    }
    // A "\r" read in text mode belongs to a "\r\n" pair only when the line ended at "\n".
    if (IsText() && ended && !line.empty() && line.back() == '\r')
        line.pop_back();
    rString = CString(line);
    return any ? TRUE : FALSE;
}

void CStdioFile::WriteString(LPCSTR lpsz)
{
    if (lpsz == nullptr)
        return;
    // Outside text mode the bytes go out unchanged. In text mode each "\n" gains a "\r", so "a\nb"
    // is written as the four bytes "a\r\nb"; callers should pass bare newlines, as one after "\r"
    // gains another.
    if (!IsText()) {
        Write(lpsz, static_cast<UINT>(std::strlen(lpsz)));
        return;
    }
    std::string out;
    for (const char *p = lpsz; *p != '\0'; ++p) {
        if (*p == '\n')
            out += '\r';
        out += *p;
    }
    Write(out.data(), static_cast<UINT>(out.size()));
}
