/**
 * @file picker_files.cpp
 * @brief The pickers' entry files.
 */
#include "picker_files.h"

#include <fstream>
#include <iterator>
#include <sstream>

namespace picker {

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
        if (!last && !line.empty() && line.back() == '\r')
            line.pop_back();
        entries.push_back(line);
        start = end + 1;
    }
    return entries;
}

std::string FormatEntries(const std::vector<std::string>& entries)
{
    std::string bytes;
    for (const std::string& e : entries)
        bytes += e + "\r\n";
    return bytes;
}

bool LoadEntries(const std::string& path, std::vector<std::string>* entries)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream text;
    text << in.rdbuf();
    *entries = ParseEntries(text.str());
    return true;
}

bool SaveEntries(const std::string& path, const std::vector<std::string>& entries)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    const std::string bytes = FormatEntries(entries);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return static_cast<bool>(out);
}

} // namespace picker
