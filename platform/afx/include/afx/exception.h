// The framework's exceptions. They are thrown as pointers in the framework's manner:
//     try { ... } catch (CException *e) { e->GetErrorMessage(buf, size); e->Delete(); }
#pragma once

#include "afx/cstring.h"
#include "afx/object.h"

class CException : public CObject {
    DECLARE_DYNAMIC(CException)
public:
    /** @brief Frees an exception that was thrown with new (the way every thrower here does). */
    void Delete() { delete this; }
    /** @brief Copies a readable description into the buffer; FALSE when there is none. */
    virtual BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, UINT *pnHelpContext = nullptr) const;
    /** @brief The same description as a string. */
    virtual CString GetErrorText() const = 0;

protected:
    CException() = default;
};

class CArchiveException : public CException {
    DECLARE_DYNAMIC(CArchiveException)
public:
    enum {
        none,
        genericException,
        readOnly,     // stored into a loading archive
        endOfFile,    // the data ended early
        writeOnly,    // loaded from a storing archive
        badIndex,     // a count or length that cannot be right
        badClass,
        badSchema
    };

    explicit CArchiveException(int cause = none, LPCSTR lpszArchiveName = nullptr,
                               LPCSTR lpszDetail = nullptr);
    CString GetErrorText() const override;

    int m_cause;
    CString m_strFileName;
    CString m_strDetail;
};

class CFileException : public CException {
    DECLARE_DYNAMIC(CFileException)
public:
    enum {
        none,
        genericException,
        fileNotFound,
        badPath,
        tooManyOpenFiles,
        accessDenied,
        invalidFile,
        removeCurrentDir,
        directoryFull,
        badSeek,
        hardIO,
        sharingViolation,
        lockViolation,
        diskFull,
        endOfFile
    };

    explicit CFileException(int cause = none, LONG lOsError = -1, LPCSTR lpszFileName = nullptr);
    CString GetErrorText() const override;

    /** @brief The cause that belongs to a C library error number. */
    static int ErrnoToCause(int nErrno);

    int m_cause;
    LONG m_lOsError;
    CString m_strFileName;
};

[[noreturn]] void AfxThrowArchiveException(int cause, LPCSTR lpszArchiveName = nullptr,
                                           LPCSTR lpszDetail = nullptr);
[[noreturn]] void AfxThrowFileException(int cause, LONG lOsError = -1, LPCSTR lpszFileName = nullptr);
