/**
 * @file picker_files.cpp
 * @brief The pickers' entry files.
 */
#include "picker_files.h"


namespace picker {

// Turns a picker's entries into file bytes and back, and supplies built-in entries when no file
// could be parsed. LoadEntries gives the keeper a reader that runs ReadWholeFile and then
// ParseEntries; SaveEntries formats the entries first and gives the keeper a writer. SaveEntries
// passes neither folder nor file name, so the same keeper must have gone through LoadEntries
// before it.
const char* FileName(Kind kind)
{
    switch (kind) {
    case Kind::Templates:
        return "template.dat";
    case Kind::SpecialChars:
        return "special.dat";
    case Kind::Emoticons:
        return "emoticon.dat";
    }
    return "";
}

std::vector<std::string> BuiltIns(Kind kind)
{
    switch (kind) {
    case Kind::Templates:
        return {"Please call",
                "I'm in a meeting. Call me after",
                "I am late, Will be there in",
                "Where are you? Can we talk?",
                "I'm busy. Call you later",
                "Need directions",
                "Thank you",
                "Congratulations",
                "Meeting is cancelled",
                "Wish you a very Happy Birthday"};
    case Kind::Emoticons:
        return {":-p", "B-)", ":-]", ":-)", ":-D", "}-)", ") :-)", "T.T", " ~:-(", ",-(", "=:-0", "=8-O", ":-/",
                ":-&", ";-}"};
    case Kind::SpecialChars: {
        std::vector<std::string> chars;
        for (char c : std::string("!?,.:'\";*@#+-=_/&%$^()<>[]\\`{}|~"))
            chars.emplace_back(1, c);
        return chars;
    }
    }
    return {};
}

// Cuts at each LF and drops one CR before it: "a\r\n\nb" gives "a", "" and "b", and empty input
// gives no entries.
std::vector<std::string> ParseEntries(const std::string& bytes)
{
    std::vector<std::string> entries;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        const bool last = end == std::string::npos;
        if (last)
            end = bytes.size();
        std::string line = bytes.substr(start, end - start);
        // A CR at the very end of the file, with no LF after it, stays part of the entry.
        if (!last && !line.empty() && line.back() == '\r')
            line.pop_back();
        entries.push_back(line);
        // After a last line without LF this is size + 1, which ends the loop as well.
        start = end + 1;
    }
    return entries;
}

// An entry must not hold an LF itself: "a\nb" would be read back as two entries.
std::string FormatEntries(const std::vector<std::string>& entries)
{
    std::string bytes;
    for (const std::string& e : entries)
        bytes += e + "\r\n";
    return bytes;
}

const char* EntriesName(Kind kind)
{
    switch (kind) {
    case Kind::Templates:
        return "templates";
    case Kind::SpecialChars:
        return "special characters";
    case Kind::Emoticons:
        return "emoticons";
    }
    return "entries";
}

DataFileResult LoadEntries(CDataFileKeeper& file, const CString& folder, Kind kind, std::vector<std::string>* entries)
{
    // Set only after a parse, so an empty file counts as read and gives an empty picker, not the
    // built-ins.
    bool read = false;
    DataFileResult result = file.Load(folder, FileName(kind), [entries] { entries->clear(); },
                                      [entries, &read](const CString& path) {
                                          std::string bytes;
                                          DataFileResult r = ReadWholeFile(path, &bytes, kMaxFileBytes);
                                          if (r.status != DataFileResult::ok)
                                              return r;
                                          // Tested before the entries are assigned, so a damaged
                                          // file puts nothing into the list.
                                          if (bytes.find('\0') != std::string::npos) {
                                              r.status = DataFileResult::damaged;
                                              r.message = "it is not a text file (it holds a zero byte)";
                                              return r;
                                          }
                                          *entries = ParseEntries(bytes);
                                          read = true;
                                          return r;
                                      });
    // With status kept, the entries stay as Load left them.
    if (!read && result.status != DataFileResult::kept)
        *entries = BuiltIns(kind);
    return result;
}

DataFileResult SaveEntries(CDataFileKeeper& file, Kind kind, const std::vector<std::string>& entries)
{
    const std::string bytes = FormatEntries(entries);
    return file.Save(EntriesName(kind), [&bytes](const CString& path) { return WriteWholeFile(path, bytes); });
}

} // namespace picker
