/**
 * @file data_file.h
 * @brief Loading and saving the user's data files without ever losing what is stored.
 *
 * A save writes a temporary file beside the data file and replaces the data file only when
 * every byte was written and flushed; on any failure the old file stays as it was. A load
 * reports whether the file was read, absent, or damaged, so that a list that could not be
 * read is never saved over the file it came from.
 */
#pragma once

#include <afxcore.h>

#include <functional>

/** What became of loading or saving one data file. */
struct DataFileResult {
    enum Status {
        ok,        ///< read or written
        missing,   ///< loading: no file yet (an empty list is right)
        damaged,   ///< loading: the file is not a valid data file; it was left as it was
        failed,    ///< the file could not be opened, read, written or replaced
        notLoaded, ///< saving refused: the list was never loaded from this file
    };
    Status status = ok;
    CString path;
    CString message; ///< what went wrong, for the user (empty when nothing did)

    bool Succeeded() const { return status == ok || status == missing; }
};

/** The path of @p fileName inside the user's folder. */
CString DataFilePath(const CString& folder, LPCSTR fileName);

/**
 * A failed result when @p folder is empty (no user yet): a list is then neither read nor
 * written, rather than using a file in whatever the current folder is. Ok otherwise.
 */
DataFileResult CheckUserFolder(const CString& folder, LPCSTR fileName);

/**
 * Opens @p path for reading and hands it to @p read through a loading archive with a
 * 4096-byte buffer; @p read gets the file's length for plausibility checks. Exceptions of the
 * framework (and allocation failures) become a damaged or failed result.
 */
DataFileResult LoadArchiveFile(const CString& path, const std::function<void(CArchive&, ULONGLONG)>& read);

/**
 * Throws a damaged-archive exception when @p count records of at least @p minRecordBytes each
 * cannot fit in the archive's file: a hostile count is refused before anything is read.
 * @p what names the records in the message ("contacts", "messages").
 */
void CheckRecordCount(CArchive& ar, DWORD_PTR count, ULONGLONG minRecordBytes, LPCSTR what);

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
