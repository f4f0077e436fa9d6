/**
 * @file picker_files.h
 * @brief The entry files of the compose form's pickers: template.dat, special.dat and
 *        emoticon.dat in the user's folder, one entry a line, and their built-in entries.
 *
 * Reading: a line ends at LF, with or without a CR before it; every line is an entry, an empty
 * one too, and a last line without a line end counts. A file that ends with a line end has no
 * empty entry after it, so loading and saving never grow a file. Writing: every entry followed
 * by CR LF, the whole file replaced.
 *
 * Portable: no windows.h.
 */
#pragma once

#include <string>
#include <vector>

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

/** Reads a file's entries; false when it cannot be opened (the caller takes the built-ins). */
bool LoadEntries(const std::string& path, std::vector<std::string>* entries);
/** Replaces a file with the entries; false when it cannot be written (nothing is said). */
bool SaveEntries(const std::string& path, const std::vector<std::string>& entries);

} // namespace picker
