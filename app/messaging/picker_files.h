/**
 * @file picker_files.h
 * @brief The entry files of the compose form's pickers: template.dat, special.dat and
 *        emoticon.dat in the user's folder, one entry a line, and their built-in entries.
 *
 * Reading: a line ends at LF, with or without a CR before it; every line is an entry, an empty
 * one too, and a last line without a line end counts. A file that ends with a line end has no
 * empty entry after it, so loading and saving never grow a file. Writing: every entry followed
 * by CR LF.
 *
 * The files follow the data-file rule (CDataFileKeeper): a save writes a temporary file and
 * replaces the old one only when every byte was written, and says when it failed; a file that
 * is not a picker file (it holds a zero byte, or is larger than any picker needs) is moved
 * aside and reported, and the picker starts from its built-in entries.
 *
 * Portable: no windows.h.
 */
#pragma once

#include <string>
#include <vector>

#include "data_file.h"

namespace picker {

enum class Kind { Templates, SpecialChars, Emoticons };

/** The file name of a picker's entries ("template.dat", "special.dat", "emoticon.dat"). */
const char* FileName(Kind kind);
/** The entries a picker starts with when its file cannot be read. */
std::vector<std::string> BuiltIns(Kind kind);

/** The entries of a file's bytes. */
std::vector<std::string> ParseEntries(const std::string& bytes);
/** The bytes of a file holding @p entries. */
std::string FormatEntries(const std::vector<std::string>& entries);

/** A picker file longer than this is not a picker file. */
constexpr unsigned long long kMaxFileBytes = 256 * 1024;

/**
 * Reads the picker's file in @p folder into @p entries. A missing file, one that could not be
 * read and one that was moved aside give the built-ins. The result says what happened (the
 * user is told of a problem with UserText).
 */
DataFileResult LoadEntries(CDataFileKeeper& file, const CString& folder, Kind kind, std::vector<std::string>* entries);
/** Writes @p entries to the file @p file was loaded from, by way of a temporary file. */
DataFileResult SaveEntries(CDataFileKeeper& file, Kind kind, const std::vector<std::string>& entries);
/** What a picker's entries are called in the user's messages ("templates"...). */
const char* EntriesName(Kind kind);

} // namespace picker
