// The framework's exceptions and their readable descriptions.
#include "afx/exception.h"

#include <cerrno>
#include <cstring>

// Turns archive and file failures into C++ exceptions and into one-line English messages. The
// AfxThrow functions allocate the exception and throw its address. A handler calls GetErrorMessage
// on the base class, which asks GetErrorText of the actual class for the sentence and copies it
// into the caller's buffer. Both classes pick the wording from a table indexed by the cause code,
// so the tables and the cause enumerations must stay in step. ErrnoToCause links C runtime errors
// to the file causes.
IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CArchiveException, CException)
IMPLEMENT_DYNAMIC(CFileException, CException)

BOOL CException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, UINT *pnHelpContext) const
{
    // Cleared before the buffer is checked, so the caller gets a defined help context even when
    // the call returns FALSE.
    if (pnHelpContext != nullptr)
        *pnHelpContext = 0;
    if (lpszError == nullptr || nMaxError == 0)
        return FALSE;
    CString text = GetErrorText();
    size_t n = static_cast<size_t>(text.GetLength());
    // One byte is kept for the terminator, so long text is cut, not refused: with nMaxError 5, n
    // becomes 4 and "File error" arrives as "File".
    if (n >= nMaxError)
        n = nMaxError - 1;
    std::memcpy(lpszError, text.GetString(), n);
    lpszError[n] = '\0';
    return !text.IsEmpty();
}

CArchiveException::CArchiveException(int cause, LPCSTR lpszArchiveName, LPCSTR lpszDetail)
    : m_cause(cause), m_strFileName(lpszArchiveName), m_strDetail(lpszDetail)
{
}

CString CArchiveException::GetErrorText() const
{
    // Indexed directly by m_cause, so the order must follow the enumeration and badSchema must
    // remain the last entry. A cause of 3 gives "the data ended before the end of the record",
    // while -1 or 99 falls back to entry 1.
    static const char *const kCauses[] = {
        "no error",
        "an unexpected error occurred",
        "an attempt was made to write to an archive opened for loading",
        "the data ended before the end of the record",
        "an attempt was made to read from an archive opened for storing",
        "the archive holds a count or length that cannot be right",
        "the archive holds an unknown class",
        "the archive holds an unknown version of a class",
    };
    CString text;
    const char *cause = (m_cause >= 0 && m_cause <= badSchema) ? kCauses[m_cause] : kCauses[1];
    if (m_strFileName.IsEmpty())
        text.Format("Archive error: %s", cause);
    else
        text.Format("Archive error in %s: %s", m_strFileName.GetString(), cause);
    if (!m_strDetail.IsEmpty())
        text.AppendFormat(" (%s)", m_strDetail.GetString());
    text += '.';
    return text;
}

CFileException::CFileException(int cause, LONG lOsError, LPCSTR lpszFileName)
    : m_cause(cause), m_lOsError(lOsError), m_strFileName(lpszFileName)
{
}

// The text holds the cause and the file name but not m_lOsError; a handler that wants the system
// error must read that field itself.
CString CFileException::GetErrorText() const
{
    static const char *const kCauses[] = {
        "no error",
        "an unexpected error occurred",
        "the file was not found",
        "the path is invalid",
        "too many files are open",
        "access was denied",
        "the file handle is invalid",
        "the current folder cannot be removed",
        "the folder is full",
        "the file position could not be set",
        "a hardware input/output error occurred",
        "the file is in use by another program",
        "a locked region was accessed",
        "the disk is full",
        "the end of the file was reached",
    };
    const char *cause = (m_cause >= 0 && m_cause <= endOfFile) ? kCauses[m_cause] : kCauses[1];
    CString text;
    if (m_strFileName.IsEmpty())
        text.Format("File error: %s.", cause);
    else
        text.Format("File error with %s: %s.", m_strFileName.GetString(), cause);
    return text;
}

// Folds several errno values into one cause, so the original number can't be recovered from the
// result. Values without a case become genericException, which ThrowErrno replaces with the
// default of the operation that failed.
int CFileException::ErrnoToCause(int nErrno)
{
    switch (nErrno) {
    case 0: return none;
    case ENOENT: return fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case EINVAL: return badPath;
    case EMFILE:
    case ENFILE: return tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return accessDenied;
    case EBADF: return invalidFile;
    case ESPIPE: return badSeek;
    case EIO: return hardIO;
    case ENOSPC: return diskFull;
    default: return genericException;
    }
}

void AfxThrowArchiveException(int cause, LPCSTR lpszArchiveName, LPCSTR lpszDetail)
{
    // Thrown as a pointer, so handlers must catch by pointer and release the object with Delete,
    // as CWnd::UpdateData does for CUserException.
    throw new CArchiveException(cause, lpszArchiveName, lpszDetail);
}

void AfxThrowFileException(int cause, LONG lOsError, LPCSTR lpszFileName)
{
    throw new CFileException(cause, lOsError, lpszFileName);
}
