// Connection profiles: the network.dat line format.
#include "profile_file.h"

#include <cstdlib>

// Makes a field fit on one line and between two commas: a,b becomes a\,b and a single backslash
// becomes two. UnescapeProfileField reverses it.
std::string EscapeProfileField(const std::string& field)
{
    std::string out;
    out.reserve(field.size());
    for (char c : field) {
        switch (c) {
        case ',': out += "\\,"; break;
        case '\\': out += "\\\\"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        default: out += c;
        }
    }
    return out;
}

std::string UnescapeProfileField(const std::string& field)
{
    std::string out;
    out.reserve(field.size());
    for (size_t i = 0; i < field.size(); ++i) {
        const char c = field[i];
        // A backslash at the very end of the field sees NUL here, matches no escape and is kept as
        // it is.
        const char next = i + 1 < field.size() ? field[i + 1] : '\0';
        if (c == '\\' && (next == ',' || next == '\\' || next == 'r' || next == 'n')) {
            out += next == 'r' ? '\r' : next == 'n' ? '\n' : next;
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

namespace {

// Splits one line at the commas that no backslash escapes.
ConnectionProfile ParseLine(const std::string& line)
{
    ConnectionProfile profile;
    size_t field = 0;
    std::string piece;
    for (size_t i = 0; i < line.size() && field < kProfileFieldCount; ++i) {
        const char c = line[i];
        if (c == '\\' && i + 1 < line.size()) {
            piece += c;
            piece += line[++i];
        } else if (c == ',') {
            profile[field++] = UnescapeProfileField(piece);
            piece.clear();
        } else {
            piece += c;
        }
    }
    // Text behind the last comma counts as a field of its own. A line written by FormatProfiles
    // has used up all twelve fields by now, and storing here would run past the array.
    if (field < kProfileFieldCount) profile[field] = UnescapeProfileField(piece);
    return profile;
}

}  // namespace

std::vector<ConnectionProfile> ParseProfiles(const std::string& text)
{
    std::vector<ConnectionProfile> profiles;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        const bool last = end == std::string::npos;
        if (last) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        profiles.push_back(ParseLine(line));
        // On the last line this moves start past the size of the text, which ends the loop.
        start = end + 1;
    }
    return profiles;
}

std::string FormatProfiles(const std::vector<ConnectionProfile>& profiles)
{
    std::string out;
    for (const ConnectionProfile& profile : profiles) {
        for (const std::string& field : profile) {
            out += EscapeProfileField(field);
            // The twelfth field gets its comma too, so ParseLine finishes every field inside its
            // loop.
            out += ',';
        }
        out += "\r\n";
    }
    return out;
}

bool HasDefaultProfile(const std::vector<ConnectionProfile>& profiles)
{
    for (const ConnectionProfile& p : profiles)
        if (p[kProfileName] == kDefaultProfileName) return true;
    return false;
}

int ProfileFlag(const std::string& field) { return std::atoi(field.c_str()); }
