/**
 * @file groups.cpp
 * @brief Group names and group.dat.
 */
#include "groups.h"

// Holds the group names in a fixed table and turns it into the single line of group.dat and back.
// Names are cleaned in both directions, so a separator inside a name can't shift the names after
// it to other indexes. Load lays the names that were already typed over the file's and sets group
// 0 last; Save and the loaded state go through the file keeper.
const char kGroupNameForbidden[] = ",\r\n";

CPhoneBookGroups g_phoneBookGroups;

namespace {

// A group.dat larger than this is not one the program wrote.
const size_t kMaxGroupFileBytes = 1024 * 1024;

bool IsForbidden(char c)
{
    return c == '\0' || c == ',' || c == '\r' || c == '\n';
}

} // namespace

bool IsValidGroupName(const CString& name)
{
    for (char c : name.str())
        if (IsForbidden(c))
            return false;
    return true;
}

CString CleanGroupName(const CString& name)
{
    std::string s = name.str();
    // One character replaces one, so the length stays: "a,b" becomes "a b".
    for (char& c : s)
        if (IsForbidden(c))
            c = ' ';
    return CString(s);
}

std::string CPhoneBookGroups::FileBytes() const
{
    std::string line;
    for (const CString& name : m_groupNames) {
        line += CleanGroupName(name).str();
        line += ',';
    }
    // "\r\n" written through a text-mode stream.
    line += "\r\r\n";
    return line;
}

bool CPhoneBookGroups::ParseFileBytes(const std::string& bytes)
{
    // Empty input leaves the table untouched, whereas a lone line break counts as a line and
    // empties all the names.
    if (bytes.empty())
        return false;
    std::string line = bytes.substr(0, bytes.find('\n'));
    // The file's line end leaves two "\r" before the "\n", hence a loop.
    while (!line.empty() && line.back() == '\r')
        line.pop_back();
    size_t start = 0;
    for (int i = 0; i < kPhoneBookGroups; ++i) {
        // Without a closing comma, start ends one past the line. For "A,B" it goes 0, 2, 4; 4 is
        // beyond the size 3, so the remaining groups are emptied.
        if (start > line.size()) {
            m_groupNames[i].Empty();
        } else {
            size_t comma = line.find(',', start);
            if (comma == std::string::npos)
                comma = line.size();
            m_groupNames[i] = CleanGroupName(CString(line.substr(start, comma - start)));
            start = comma + 1;
        }
        m_groupCounts[i] = 0;
    }
    return true;
}

int CPhoneBookGroups::NamedGroups() const
{
    int n = 0;
    for (int i = 1; i < kPhoneBookGroups; ++i)
        n += m_groupNames[i].IsEmpty() ? 0 : 1;
    return n;
}

DataFileResult CPhoneBookGroups::Load(const CString& userFolder, const CString& defaultGroupName)
{
    // Names given before the first load (typed, or the card's) are newer than the file's: they
    // stay, and the file's names fill the other groups.
    CString before[kPhoneBookGroups];
    // A later load takes nothing over, since the names then in the table came with an earlier one.
    if (!m_file.IsLoaded())
        for (int i = 1; i < kPhoneBookGroups; ++i)
            before[i] = m_groupNames[i];
    DataFileResult result = m_file.Load(userFolder, "group.dat", [] {}, [this](const CString& path) {
        std::string bytes;
        DataFileResult read = ReadWholeFile(path, &bytes, kMaxGroupFileBytes);
        if (read.status == DataFileResult::ok)
            ParseFileBytes(bytes);
        return read;
    });
    m_filePath = m_file.Path();
    for (int i = 1; i < kPhoneBookGroups; ++i)
        if (!before[i].IsEmpty())
            m_groupNames[i] = before[i];
    // Comes after the parse, which also fills group 0 from the file.
    m_groupNames[0] = defaultGroupName;
    return result;
}

DataFileResult CPhoneBookGroups::Save()
{
    return m_file.Save("group names", [this](const CString& path) { return WriteWholeFile(path, FileBytes()); });
}

void CPhoneBookGroups::Unload()
{
    m_file.Unload();
    // Group 0 is left out and keeps its name and count.
    for (int i = 1; i < kPhoneBookGroups; ++i) {
        m_groupNames[i].Empty();
        m_groupCounts[i] = 0;
    }
}
