/**
 * @file data_file.cpp
 * @brief Loading and saving the user's data files: error capture and the temporary-file save.
 */
#include "data_file.h"

#include <cstring>
#include <new>

namespace {

#ifdef _WIN32
// Reads and writes the user's data files and reports the outcome as a DataFileResult. Both save
// functions go through SaveThroughTemp, and both functions that load from a path begin with
// OpenForReading, so a missing file is told from an unreadable one in the same way.
// CDataFileKeeper sits above them: its Load runs the list's reader and sets the flags for loaded,
// move aside pending and save failed, and its Save consults them before the writer may touch the
// file. Load therefore has to come before Save.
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

// Opens @p path for reading: ok, missing (no file yet) or failed with the reason.
DataFileResult OpenForReading(const CString& path, CFile& file)
{
    CFileException openError;
    if (file.Open(path, CFile::modeRead | CFile::shareDenyWrite, &openError))
        return Failure(path, DataFileResult::ok, CString());
    // Only a missing file counts as an empty list. Any other cause, a missing folder included, is
    // a failure, so the keeper will refuse to save.
    if (openError.m_cause == CFileException::fileNotFound)
        return Failure(path, DataFileResult::missing, CString());
    return Failure(path, DataFileResult::failed, openError.GetErrorText());
}

// Writes @p path by way of "<path>.tmp": @p fill writes the temporary file, which then
// replaces the data file. The data file is untouched unless everything succeeded.
DataFileResult SaveThroughTemp(const CString& path, const std::function<void(CFile&)>& fill)
{
    // A file the user marked read-only is left as it is (and the save says so).
    if (DataFileIsReadOnly(path)) {
        CString text;
        text.Format("%s is read-only.", path.GetString());
        return Failure(path, DataFileResult::failed, text);
    }
    const CString temp = path + ".tmp";
    CFile file;
    CFileException openError;
    // modeCreate empties a temporary file left over from an interrupted save, so old bytes cannot
    // end up behind the new ones.
    if (!file.Open(temp, CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive, &openError))
        return Failure(path, DataFileResult::failed, openError.GetErrorText());

    CString error;
    try {
        fill(file);
        file.Close(); // reports data that could not be written
    } catch (CException* e) {
        error = e->GetErrorText();
        e->Delete();
    } catch (const std::bad_alloc&) {
        error.Format("Not enough memory to write %s.", path.GetString());
    }
    // The swap runs only when filling and closing raised nothing. Its own error lands in the same
    // text, so one cleanup below serves both kinds of failure.
    if (error.IsEmpty())
        error = ReplaceDataFile(temp, path);
    if (!error.IsEmpty()) {
        // Abort closes the file without throwing; the handle has to be released before the
        // temporary file can be deleted.
        file.Abort();
        RemoveDataFile(temp);
        return Failure(path, DataFileResult::failed, error);
    }
    DataFileResult r;
    r.path = path;
    return r;
}

} // namespace

CString DataFilePath(const CString& folder, LPCSTR fileName)
{
    CString path = folder;
    // The separator is added only when needed: "C:\data" and "C:\data\" give the same path. An
    // empty folder gives the bare file name, which is why the keeper calls CheckUserFolder first.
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

DataFileResult ReadArchive(CFile& file, const CString& path, const std::function<void(CArchive&, ULONGLONG)>& read)
{
    try {
        const ULONGLONG length = file.GetLength();
        CArchive ar(&file, CArchive::load, 4096);
        read(ar, length);
        // Bytes after the last record are records the counts do not cover (a wrong count, or
        // two files run together): the next save would drop them, so the file is not sound.
        char rest[4096];
        ULONGLONG extra = 0;
        // Reads on through the archive, not the file, because the archive may already hold the
        // remaining bytes in its buffer.
        for (UINT n; (n = ar.Read(rest, sizeof rest)) > 0;)
            extra += n;
        if (extra > 0) {
            CString detail;
            detail.Format("%llu bytes follow the last record", static_cast<unsigned long long>(extra));
            // Caught by the first handler below, so surplus bytes come out as a damaged file.
            AfxThrowArchiveException(CArchiveException::badIndex, path, detail);
        }
        ar.Close();
        file.Close();
    } catch (CArchiveException* e) {
        e->m_strFileName.Empty(); // the result names the file
        DataFileResult r = Failure(path, DataFileResult::damaged, e->GetErrorText());
        e->Delete();
        return r;
    } catch (CException* e) {
        // Other framework exceptions, such as a disk read error, do not show that the content is
        // bad. The status is failed, not damaged, so the keeper leaves the file in place.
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

void ReadRecords(CArchive& ar, ULONGLONG count, LPCSTR what, const std::function<void()>& readOne)
{
    for (ULONGLONG i = 0; i < count; ++i) {
        try {
            // Only archive exceptions get the record count added. A file exception passes through
            // unchanged and reaches ReadArchive as failed instead of damaged.
            readOne();
        } catch (CArchiveException* e) {
            // With a count of 5 and a fault in the third record, i is 2 and the text begins "2 of
            // 5".
            CString detail;
            detail.Format("%llu of %llu %s could be read; the next one is damaged: %s",
                          static_cast<unsigned long long>(i), static_cast<unsigned long long>(count), what,
                          e->m_strDetail.IsEmpty() ? e->GetErrorText().GetString() : e->m_strDetail.GetString());
            // The cause is copied first because Delete ends the life of the exception.
            const int cause = e->m_cause;
            e->Delete();
            AfxThrowArchiveException(cause, ar.m_strFileName, detail);
        }
    }
}

// The bytes are not copied: the caller must keep them alive and unchanged as long as this object
// is read.
CDataBytesFile::CDataBytesFile(const void* data, size_t size, LPCSTR name)
    : m_data(static_cast<const unsigned char*>(data)), m_size(size)
{
    m_strFileName = name;
}

UINT CDataBytesFile::Read(void* lpBuf, UINT nCount)
{
    // m_pos never exceeds m_size, so the subtraction cannot wrap. At the end this gives 0, which
    // readers take as end of file, not as an error.
    const size_t n = nCount < m_size - m_pos ? nCount : m_size - m_pos;
    if (n > 0)
        std::memcpy(lpBuf, m_data + m_pos, n);
    m_pos += n;
    return static_cast<UINT>(n);
}

void CDataBytesFile::Write(const void*, UINT)
{
    AfxThrowFileException(CFileException::accessDenied, -1, m_strFileName);
}

ULONGLONG CDataBytesFile::Seek(LONGLONG lOff, UINT nFrom)
{
    // An origin other than begin or current counts from the end: with 10 bytes, an offset of -4
    // from there leads to position 6. Position 10, just behind the last byte, is still allowed.
    LONGLONG base = nFrom == begin ? 0 : nFrom == current ? static_cast<LONGLONG>(m_pos) : static_cast<LONGLONG>(m_size);
    LONGLONG to = base + lOff;
    if (to < 0 || to > static_cast<LONGLONG>(m_size))
        AfxThrowFileException(CFileException::badSeek, -1, m_strFileName);
    m_pos = static_cast<size_t>(to);
    return m_pos;
}

DataFileResult LoadArchiveFile(const CString& path, const std::function<void(CArchive&, ULONGLONG)>& read)
{
    CFile file;
    DataFileResult opened = OpenForReading(path, file);
    if (opened.status != DataFileResult::ok)
        return opened;
    return ReadArchive(file, path, read);
}

DataFileResult SaveArchiveFile(const CString& path, const std::function<void(CArchive&)>& write)
{
    return SaveThroughTemp(path, [&](CFile& file) {
        CArchive ar(&file, CArchive::store, 4096);
        write(ar);
        // Closing the archive pushes its buffer into the file. This must happen here, before
        // SaveThroughTemp closes the file and swaps it in.
        ar.Close();
    });
}

DataFileResult ReadWholeFile(const CString& path, std::string* bytes, ULONGLONG maxBytes)
{
    // Emptied first, so a missing or refused file leaves no bytes of an earlier read with the
    // caller.
    bytes->clear();
    CFile file;
    DataFileResult opened = OpenForReading(path, file);
    if (opened.status != DataFileResult::ok)
        return opened;
    try {
        // Exactly maxBytes is still accepted. The status is damaged, so under a keeper an
        // oversized file is moved aside.
        if (file.GetLength() > maxBytes) {
            CString text;
            text.Format("%s is too large (more than %llu bytes); it was not read.", path.GetString(),
                        static_cast<unsigned long long>(maxBytes));
            return Failure(path, DataFileResult::damaged, text);
        }
        char buf[4096];
        for (UINT n; (n = file.Read(buf, sizeof buf)) > 0;)
            bytes->append(buf, n);
        file.Close();
    } catch (CException* e) {
        DataFileResult r = Failure(path, DataFileResult::failed, e->GetErrorText());
        e->Delete();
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

CString SetDataFileAside(const CString& path, CString* keptAs)
{
    CString error;
    // Tries "x.damaged", then "x.damaged-2" up to "x.damaged-999". The rename itself refuses to
    // replace anything, so a name taken after the check costs one more round, not a file.
    for (int n = 1; n <= 999; ++n) {
        CString aside = path + ".damaged";
        if (n > 1) {
            CString suffix;
            suffix.Format("-%d", n);
            aside += suffix;
        }
        if (DataFileExists(aside))
            continue;
        error = RenameDataFileNoReplace(path, aside);
        if (error.IsEmpty()) {
            *keptAs = aside;
            return CString();
        }
        if (DataFileExists(aside))
            continue; // taken meanwhile
        // The name is still free, so the fault lies with the file or folder and other names would
        // not help.
        return error;
    }
    error.Format("Cannot move %s aside: every name for it is taken.", path.GetString());
    return error;
}

CString DataFileResult::UserText(LPCSTR records) const
{
    if (!IsProblem())
        return CString();
    CString text;
    // These cases come from loading, where the message gives only the reason. Otherwise the
    // message is used as it stands.
    if (status == damaged || !keptAs.IsEmpty() || !asideError.IsEmpty() || leftInPlace)
        text.Format("%s could not be read: %s", path.GetString(), message.GetString());
    else
        text = message;
    if (!text.IsEmpty() && text[text.GetLength() - 1] != '.')
        text += '.';
    if (!keptAs.IsEmpty()) {
        CString more;
        more.Format("\r\nIt was kept as %s.", keptAs.GetString());
        text += more;
    } else if (!asideError.IsEmpty()) {
        CString more;
        more.Format("\r\nIt could not be moved aside (%s); it stays as it is and is not saved over.",
                    asideError.GetString());
        text += more;
    } else if (leftInPlace) {
        // Returns before the recovery lines: a file left in place has given the list no records.
        text += "\r\nIt was left as it is, and nothing is saved over it until it can be read.";
        return text;
    }
    // The default of -1 means nobody counted, and then neither sentence about recovery appears.
    if (recovered > 0) {
        CString more;
        more.Format("\r\n%lld %s were recovered from it.", recovered, records);
        text += more;
    } else if (recovered == 0) {
        CString more;
        more.Format("\r\nNo %s could be recovered from it.", records);
        text += more;
    }
    if (!keptAs.IsEmpty()) {
        // The full path is already in the first sentence, so only the file name is repeated here.
        CString fileName = path;
        const int slash = fileName.ReverseFind(kPathSeparator);
        if (slash >= 0)
            fileName = fileName.Mid(slash + 1);
        CString more;
        if (recovered > 0)
            more.Format(" The program goes on with them and saves them as a new %s.", fileName.GetString());
        else
            more.Format(" The program goes on with an empty list and saves it as a new %s.", fileName.GetString());
        text += more;
    }
    return text;
}

// --- CDataFileKeeper ---------------------------------------------------------------------

DataFileResult CDataFileKeeper::Load(const CString& folder, LPCSTR fileName, const std::function<void()>& clear,
                                     const Reader& read)
{
    // Comes before clear, so the unsaved records survive. The result carries the path of the file
    // they belong to, even if the caller asked for another one.
    if (m_loaded && m_saveFailed) {
        // Reading the file again would put the older stored list over the unsaved one.
        DataFileResult kept;
        kept.status = DataFileResult::kept;
        kept.path = m_path;
        return kept;
    }
    // From here on the old list is gone, so the state of the old file goes too. If the folder
    // check then fails, m_path stays empty and Save answers notLoaded.
    clear();
    m_loaded = false;
    m_asidePending = false;
    m_saveFailed = false;
    m_openError.Empty();
    m_path.Empty();
    DataFileResult result = CheckUserFolder(folder, fileName);
    if (!result.Succeeded())
        return result;
    m_path = DataFilePath(folder, fileName);
    result = read(m_path);
    result.path = m_path;
    if (result.status == DataFileResult::failed) {
        // Locked, access denied, not a file: the file may well be sound. It stays as it is,
        // the list holds nothing of it, and no save goes over it until a load has read it.
        clear();
        // The text must not be empty: Save tests it to tell an unreadable file from a list that
        // was never loaded.
        m_openError = result.message.IsEmpty() ? CString("it could not be opened") : result.message;
        result.leftInPlace = true;
        return result;
    }
    m_openError.Empty();
    if (result.status == DataFileResult::damaged) {
        result.asideError = SetDataFileAside(m_path, &result.keptAs);
        // If the move failed, the damaged file still has its own name, and Save must try the move
        // again before it writes.
        m_asidePending = !result.asideError.IsEmpty();
    }
    // Missing and damaged files count as loaded too, so the list can be saved as a new file.
    m_loaded = true;
    return result;
}

DataFileResult CDataFileKeeper::Save(LPCSTR what, const Writer& write)
{
    DataFileResult result;
    result.path = m_path;
    // Tested before the general refusal, which would also match but could not name the reason.
    // m_saveFailed stays false, so the next Load reads the file again.
    if (!m_loaded && !m_openError.IsEmpty()) {
        result.status = DataFileResult::failed;
        result.message.Format("The %s were not saved: %s could not be read (%s); it was left as it is and "
                              "nothing is saved over it until it can be read.",
                              what, m_path.GetString(), m_openError.GetString());
        return result;
    }
    if (!m_loaded || m_path.IsEmpty()) {
        result.status = DataFileResult::notLoaded;
        result.message.Format("The %s were not saved: they were never loaded for this user.", what);
        return result;
    }
    // Whatever blocked the move at load may be gone by now. Writing without it would replace the
    // damaged file and lose its content.
    if (m_asidePending) {
        CString keptAs;
        const CString error = SetDataFileAside(m_path, &keptAs);
        if (!error.IsEmpty()) {
            result.status = DataFileResult::failed;
            result.message.Format("The %s were not saved: %s could not be read, and it could not be moved aside "
                                  "to make room (%s).", what, m_path.GetString(), error.GetString());
            // Makes the next Load keep the list; reading instead would clear the records that
            // could not be written.
            m_saveFailed = true;
            return result;
        }
        m_asidePending = false;
    }
    result = write(m_path);
    result.path = m_path;
    // A successful save clears the flag, and Load may read from disk again.
    m_saveFailed = !result.Succeeded();
    if (m_saveFailed) {
        CString text;
        text.Format("The %s were not saved: %s", what, result.message.GetString());
        result.message = text;
    }
    return result;
}

void CDataFileKeeper::Unload()
{
    // With the error text emptied as well, a Save after this is refused as notLoaded. Dropping
    // m_saveFailed lets the next Load replace the list even if it held unsaved changes.
    m_loaded = false;
    m_openError.Empty();
    m_asidePending = false;
    m_saveFailed = false;
}
