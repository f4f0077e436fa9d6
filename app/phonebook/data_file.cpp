/**
 * @file data_file.cpp
 * @brief Loading and saving the user's data files: error capture and the temporary-file save.
 */
#include "data_file.h"

#include <new>

namespace {

#ifdef _WIN32
// Loads and saves whole files and turns framework exceptions into a DataFileResult. Both save
// functions pass a fill callback to SaveThroughTemp, which writes a neighbouring temporary file,
// closes it and then swaps it in for the target. Loads tell an absent file from one that cannot be
// opened, so the caller can treat the first as an empty list. CheckRecordCount is for read
// callbacks: the exception it throws is caught in LoadArchiveFile and reported as damage.
const char kPathSeparator = '\\';
#else
const char kPathSeparator = '/';
#endif

DataFileResult Failure(const CString& path, DataFileResult::Status status, const CString& message)
{
    DataFileResult r;
    r.status = status;
    r.path = path;
    r.message = message;
    return r;
}

// Writes @p path by way of "<path>.tmp": @p fill writes the temporary file, which then
// replaces the data file. The data file is untouched unless everything succeeded.
DataFileResult SaveThroughTemp(const CString& path, const std::function<void(CFile&)>& fill)
{
    // The temporary file lies in the target's own folder, so the final replacement needs no move
    // between volumes.
    const CString temp = path + ".tmp";
    CFile file;
    CFileException openError;
    if (!file.Open(temp, CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive, &openError))
        return Failure(path, DataFileResult::failed, openError.GetErrorText());

    CString error;
    try {
        fill(file);
        // Closing inside the try matters: a late write error then lands in the catch and stops the
        // replacement. The file must also be closed before it can be moved.
        file.Close(); // reports data that could not be written
    } catch (CException* e) {
        error = e->GetErrorText();
        // Framework exceptions are caught by pointer and must be released with Delete, after their
        // text has been copied.
        e->Delete();
    } catch (const std::bad_alloc&) {
        error.Format("Not enough memory to write %s.", path.GetString());
    }
    // An empty error text means success so far; a failed replacement fills it and shares the
    // cleanup below.
    if (error.IsEmpty())
        error = ReplaceDataFile(temp, path);
    if (!error.IsEmpty()) {
        // After an exception the file may still be open. Abort closes it without throwing, and it
        // has to come before the removal because Windows does not delete a file held open this
        // way.
        file.Abort();
        RemoveDataFile(temp);
        return Failure(path, DataFileResult::failed, error);
    }
    DataFileResult r;
    r.path = path;
    return r;
}

} // namespace

void CheckRecordCount(CArchive& ar, DWORD_PTR count, ULONGLONG minRecordBytes, LPCSTR what)
{
    CFile* file = ar.GetFile();
    // Dividing the length avoids the overflow that count * minRecordBytes could cause. With 1000
    // bytes and records of at least 20, a count of 50 passes and 51 throws. minRecordBytes must
    // not be zero, and an archive without a file is not checked.
    if (file == nullptr || static_cast<ULONGLONG>(count) <= file->GetLength() / minRecordBytes)
        return;
    CString detail;
    detail.Format("%llu %s cannot fit in %llu bytes", static_cast<unsigned long long>(count), what,
                  static_cast<unsigned long long>(file->GetLength()));
    AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName, detail);
}

CString DataFilePath(const CString& folder, LPCSTR fileName)
{
    CString path = folder;
    // The separator is added only when the folder lacks one at its end; an empty folder gives the
    // bare file name.
    if (!path.IsEmpty() && path[path.GetLength() - 1] != kPathSeparator)
        path += kPathSeparator;
    return path + fileName;
}

DataFileResult CheckUserFolder(const CString& folder, LPCSTR fileName)
{
    if (!folder.IsEmpty())
        return DataFileResult();
    CString text;
    text.Format("%s was not read: no user folder is set.", fileName);
    return Failure(CString(fileName), DataFileResult::failed, text);
}

DataFileResult LoadArchiveFile(const CString& path, const std::function<void(CArchive&, ULONGLONG)>& read)
{
    CFile file;
    CFileException openError;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite, &openError)) {
        // An absent file gets its own status and no message, and Succeeded() counts it as success.
        if (openError.m_cause == CFileException::fileNotFound)
            return Failure(path, DataFileResult::missing, CString());
        return Failure(path, DataFileResult::failed, openError.GetErrorText());
    }
    try {
        const ULONGLONG length = file.GetLength();
        // Declared after the file, the archive is destroyed before it when an exception unwinds,
        // so it never refers to a file that is gone.
        CArchive ar(&file, CArchive::load, 4096);
        read(ar, length);
        ar.Close();
        file.Close();
    } catch (CArchiveException* e) {
        DataFileResult r = Failure(path, DataFileResult::damaged, e->GetErrorText());
        e->Delete();
        return r;
    } catch (CException* e) {
        DataFileResult r = Failure(path, DataFileResult::failed, e->GetErrorText());
        e->Delete();
        return r;
    } catch (const std::bad_alloc&) {
        CString text;
        text.Format("Not enough memory to read %s.", path.GetString());
        return Failure(path, DataFileResult::damaged, text);
    }
    DataFileResult r;
    r.path = path;
    return r;
}

DataFileResult SaveArchiveFile(const CString& path, const std::function<void(CArchive&)>& write)
{
    return SaveThroughTemp(path, [&](CFile& file) {
        CArchive ar(&file, CArchive::store, 4096);
        write(ar);
        // Closing the archive flushes its buffer into the file, so it must happen before
        // SaveThroughTemp closes the file. An error here reaches the catch there and the old data
        // file stays.
        ar.Close();
    });
}

DataFileResult ReadWholeFile(const CString& path, std::string* bytes, ULONGLONG maxBytes)
{
    // Cleared first, so that a file that is missing or too large leaves no earlier content with
    // the caller.
    bytes->clear();
    CFile file;
    CFileException openError;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite, &openError)) {
        if (openError.m_cause == CFileException::fileNotFound)
            return Failure(path, DataFileResult::missing, CString());
        return Failure(path, DataFileResult::failed, openError.GetErrorText());
    }
    try {
        // The length is tested before anything is read; a file of exactly maxBytes is still
        // accepted.
        if (file.GetLength() > maxBytes) {
            CString text;
            text.Format("%s is too large (more than %llu bytes); it was not read.", path.GetString(),
                        static_cast<unsigned long long>(maxBytes));
            return Failure(path, DataFileResult::damaged, text);
        }
        char buf[4096];
        // Read returns 0 at the end of the file, which ends the loop; a shorter last block is
        // appended with its real size n.
        for (UINT n; (n = file.Read(buf, sizeof buf)) > 0;)
            bytes->append(buf, n);
        file.Close();
    } catch (CException* e) {
        DataFileResult r = Failure(path, DataFileResult::failed, e->GetErrorText());
        e->Delete();
        // Blocks read before the error are dropped, so the caller does not get part of a file.
        bytes->clear();
        return r;
    }
    DataFileResult r;
    r.path = path;
    return r;
}

DataFileResult WriteWholeFile(const CString& path, const std::string& bytes)
{
    return SaveThroughTemp(path, [&](CFile& file) {
        file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    });
}
