/**
 * @file data_file.h
 * @brief Loading and saving the user's data files without ever losing what is stored.
 *
 * Every data file of the program follows one rule, kept here (CDataFileKeeper):
 * - A save writes a temporary file beside the data file and replaces the data file only when
 *   every byte was written and flushed; on any failure the old file stays as it was and the
 *   failure is reported.
 * - A damaged file (cut short, not the format, impossible counts) is reported with its name and
 *   what happens next; it is moved aside under a new name beside it (never deleted, never
 *   overwritten); the records read before the fault stay in the list, and the list can be
 *   saved as a new file.
 * - A file that merely cannot be opened or read (locked by another program, access denied, not
 *   a file) may be sound: it is reported and left where it is, the list counts as not loaded,
 *   and nothing is saved over the file until a later load has read it.
 * - A list whose last save failed is not read again over itself: it stays in memory and is
 *   saved at the next chance.
 */
#pragma once

#include <afxcore.h>

#include <functional>
#include <string>
#include <type_traits>
#include <vector>

/** What became of loading or saving one data file. */
struct DataFileResult {
    enum Status {
        ok,        ///< read or written
        missing,   ///< loading: no file yet (an empty list is right)
        damaged,   ///< loading: the file is not a valid data file (the keeper moves it aside)
        failed,    ///< the file could not be opened, read, written or replaced (a file that
                   ///< could not be opened or read at load is left where it is)
        notLoaded, ///< saving refused: the list was never loaded from this file
        kept,      ///< loading: the list's last save failed, so it was kept instead of read again
    };
    Status status = ok;
    CString path;
    CString message; ///< what went wrong (empty when nothing did)
    CString keptAs;  ///< a file that could not be read: the name it was moved to
    CString asideError; ///< ...or why it could not be moved (it then stays and is not saved over)
    bool leftInPlace = false; ///< loading: the file could not be opened or read and was left as it is
    long long recovered = -1; ///< records kept from a file that could not be read whole (-1: none counted)

    bool Succeeded() const { return status == ok || status == missing || status == kept; }
    /** @brief A file that could not be read or written: something the user must be told. */
    bool IsProblem() const { return status == damaged || status == failed; }
    /**
     * @brief What the user is told about a problem: the file's name, what went wrong and what
     * happens now. @p records names the records ("contacts"). Empty when there is no problem.
     */
    CString UserText(LPCSTR records) const;
};

/** The path of @p fileName inside the user's folder. */
CString DataFilePath(const CString& folder, LPCSTR fileName);

/**
 * A failed result when @p folder is empty (no user yet): a list is then neither read nor
 * written, rather than using a file in whatever the current folder is. Ok otherwise.
 */
DataFileResult CheckUserFolder(const CString& folder, LPCSTR fileName);

/**
 * Reads an archive from an open @p file (on disk or in memory) through a loading archive with
 * a 4096-byte buffer. Exceptions of the framework (and allocation failures) become a damaged
 * or failed result naming @p path; so do bytes left after @p read (records no count covers).
 */
DataFileResult ReadArchive(CFile& file, const CString& path, const std::function<void(CArchive&, ULONGLONG)>& read);

/**
 * Reads @p count records with @p readOne; a record that cannot be read stops the loop with a
 * damaged-archive exception that says which record of how many it was. The records read before
 * stay with the caller.
 */
void ReadRecords(CArchive& ar, ULONGLONG count, LPCSTR what, const std::function<void()>& readOne);

/** A read-only file over bytes in memory (fuzzers and tests read data files without a disk). */
class CDataBytesFile : public CFile {
public:
    CDataBytesFile(const void* data, size_t size, LPCSTR name);
    UINT Read(void* lpBuf, UINT nCount) override;
    void Write(const void* lpBuf, UINT nCount) override;
    ULONGLONG Seek(LONGLONG lOff, UINT nFrom) override;
    ULONGLONG GetPosition() const override { return m_pos; }
    ULONGLONG GetLength() const override { return m_size; }
    void Flush() override {}
    void Close() override {}
    void Abort() override {}

private:
    const unsigned char* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

/**
 * Opens @p path for reading and hands it to @p read through a loading archive with a
 * 4096-byte buffer; @p read gets the file's length for plausibility checks. Exceptions of the
 * framework (and allocation failures) become a damaged or failed result.
 */
DataFileResult LoadArchiveFile(const CString& path, const std::function<void(CArchive&, ULONGLONG)>& read);

/** Writes @p path through a storing archive with a 4096-byte buffer, by way of a temporary file. */
DataFileResult SaveArchiveFile(const CString& path, const std::function<void(CArchive&)>& write);

/** Reads a whole small file; one longer than @p maxBytes is reported damaged and not read. */
DataFileResult ReadWholeFile(const CString& path, std::string* bytes, ULONGLONG maxBytes);
/** Replaces @p path with exactly @p bytes, by way of a temporary file. */
DataFileResult WriteWholeFile(const CString& path, const std::string& bytes);

/**
 * Moves @p from over @p to, replacing it in one step (data flushed to the disk first).
 * Returns an empty text on success, else the reason.
 */
CString ReplaceDataFile(const CString& from, const CString& to);
/** Deletes a file, ignoring errors (cleans up a temporary file after a failure). */
void RemoveDataFile(const CString& path);
/** True when @p path names an existing file. */
bool DataFileExists(const CString& path);
/** True when @p path names a file marked read-only (it is then not replaced). */
bool DataFileIsReadOnly(const CString& path);
/**
 * Renames @p from to @p to only when nothing is called @p to yet (never replaces anything).
 * Returns an empty text on success, else the reason.
 */
CString RenameDataFileNoReplace(const CString& from, const CString& to);

/**
 * Moves a file that could not be read out of the way: "<path>.damaged", or "<path>.damaged-2"
 * and on when that is taken. Fills @p keptAs or returns the reason it could not be moved.
 */
CString SetDataFileAside(const CString& path, CString* keptAs);

/**
 * One data file and the list it holds, under the rule above. The list calls Load and Save
 * with its own reader and writer; the keeper decides what happens to the file and whether the
 * list may be written:
 * - Load: a missing file is an empty list; a damaged one is moved aside (the reader keeps what
 *   it read before the fault); in both cases the list is loaded and can be saved. A file that
 *   could not be opened or read stays where it is and the list is emptied and not loaded
 *   (leftInPlace): the next Load reads the file again. While the last save failed the list is
 *   kept as it is and nothing is read (status kept).
 * - Save: refused (notLoaded) before the first Load, and refused as failed while the file
 *   could not be opened at the last Load; a file that could not be moved aside at load is moved
 *   now, and while it cannot be, nothing is written over it (failed).
 */
class CDataFileKeeper {
public:
    using Reader = std::function<DataFileResult(const CString& path)>;
    using Writer = std::function<DataFileResult(const CString& path)>;

    /**
     * @brief Reads @p fileName of @p folder with @p read (which fills the list). Before it
     * reads, @p clear is called to empty the list (not when the list is kept).
     */
    DataFileResult Load(const CString& folder, LPCSTR fileName, const std::function<void()>& clear,
                        const Reader& read);
    /** @brief Writes the file with @p write; @p what names the list in the refusal's text. */
    DataFileResult Save(LPCSTR what, const Writer& write);
    /** @brief Forgets the file: the list must be loaded again before it is saved. */
    void Unload();

    bool IsLoaded() const { return m_loaded; }
    /** @brief True while the last save of the list failed (it then holds unsaved changes). */
    bool LastSaveFailed() const { return m_saveFailed; }
    const CString& Path() const { return m_path; }

private:
    CString m_path;
    bool m_loaded = false;
    bool m_asidePending = false; ///< the damaged file is still under its own name
    CString m_openError;         ///< why the file could not be opened or read at the last Load
    bool m_saveFailed = false;
};

/**
 * Loads a list of records kept in one archive file (a framework list whose Serialize reads the
 * count and the records) under @p file's rule. Entries for which @p keepUnloaded is true and
 * that the list held before its first load (made before any user's file was read) are kept
 * after the file's records. Fills the result's count of recovered records.
 */
template <class List, class KeepUnloaded>
DataFileResult LoadArchiveList(CDataFileKeeper& file, List& list, const CString& folder, LPCSTR fileName,
                               KeepUnloaded keepUnloaded)
{
    using Entry = std::decay_t<decltype(list.GetHead())>;
    std::vector<Entry> before;
    if (!file.IsLoaded())
        for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) {
            const Entry& e = list.GetNext(pos);
            if (keepUnloaded(e))
                before.push_back(e);
        }
    DataFileResult result = file.Load(folder, fileName, [&list] { list.RemoveAll(); }, [&list](const CString& path) {
        return LoadArchiveFile(path, [&list](CArchive& ar, ULONGLONG) { list.Serialize(ar); });
    });
    if (!result.keptAs.IsEmpty() || !result.asideError.IsEmpty())
        result.recovered = list.GetCount();
    if (result.status != DataFileResult::kept)
        for (const Entry& e : before)
            list.AddTail(e);
    return result;
}
