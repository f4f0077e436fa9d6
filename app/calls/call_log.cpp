/**
 * @file call_log.cpp
 * @brief The call log and calllog.dat.
 */
#include "call_log.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "log_text.h"
#include "person.h"

// Call records are kept in one global list whose text form is rebuilt from memory on every save
// and parsed back on load. Names are resolved late: a record without a name is matched against the
// phone book when it is shown or written, using a comparison that ignores international and
// national prefixes. Lines that hold no record travel with the list, so loading, saving and
// unloading have to treat both together. List positions serve as record handles outside, which is
// why lookups and removals first check them against the live list.
const char kIdUnavailable[] = "ID Unavailable";
const char kThreeWayCall[] = "3-way call";
const char kCallWaiting[] = "Call waiting";

CCallLogList theCallLogList;

namespace {

// The part of a number that names the line: without a leading "+" and the zeros after it, so
// that "+82 ...", "0082 ..." and the national "0 ..." of one line share their ending.
CString LineDigits(const CString& number)
{
    // The plus is dropped before the zeros, so "+82 1012345678" becomes "82 1012345678",
    // "00821012345678" becomes "821012345678" and "01012345678" becomes "1012345678". A number of
    // nothing but zeros ends up empty.
    int i = 0;
    if (i < number.GetLength() && number[i] == '+')
        ++i;
    while (i < number.GetLength() && number[i] == '0')
        ++i;
    return number.Mid(i);
}

// Shorter line parts than this match only when equal: a short number ("112", "1234") names
// only a caller with that same number.
constexpr int kMinSuffixMatch = 7;

} // namespace

// The relation is not transitive: two numbers with different country codes can both match the same
// national number without matching each other, so it cannot serve as a grouping key.
bool SameCaller(const CString& a, const CString& b)
{
    const CString x = LineDigits(a), y = LineDigits(b);
    // Without this test, blank contact fields would equal a blank number.
    if (x.IsEmpty() || y.IsEmpty())
        return false;
    if (x == y)
        return true;
    // Both lines use the same comparison, so for equal lengths they still pick different strings
    // and the suffix test becomes plain equality.
    const CString& shorter = x.GetLength() < y.GetLength() ? x : y;
    const CString& longer = x.GetLength() < y.GetLength() ? y : x;
    return shorter.GetLength() >= kMinSuffixMatch && longer.Right(shorter.GetLength()) == shorter;
}

CCallLog::CCallLog() { Clear(); }

// Copying goes through the assignment operator, so a new field has to be added there and in Clear,
// or copies in the list lose it.
CCallLog::CCallLog(const CCallLog& other) : CObject() { *this = other; }

CCallLog::~CCallLog() = default;

CCallLog& CCallLog::operator=(const CCallLog& other)
{
    m_strName = other.m_strName;
    m_strNumber = other.m_strNumber;
    m_strDateTime = other.m_strDateTime;
    m_strDuration = other.m_strDuration;
    m_nSlot = other.m_nSlot;
    m_nType = other.m_nType;
    return *this;
}

void CCallLog::Clear()
{
    m_strName.Empty();
    m_strNumber.Empty();
    m_strDateTime.Empty();
    m_strDuration.Empty();
    m_nSlot = 0;
    m_nType = 0;
}

CString LookupCallerName(const CString& number, int* pKind)
{
    if (pKind != nullptr)
        *pKind = -1;
    // The empty book is tested before the empty number, so with no contacts even a withheld number
    // yields an empty name.
    if (g_phoneBook.IsEmpty())
        return CString();
    if (number.IsEmpty())
        return kIdUnavailable;
    for (POSITION pos = g_phoneBook.GetHeadPosition(); pos != nullptr;) {
        const CPerson& p = g_phoneBook.GetNext(pos);
        int kind = 0;
        // The order of this list defines the kind numbers reported through pKind.
        for (const CString* n : {&p.m_mobile, &p.m_home, &p.m_office}) {
            if (SameCaller(*n, number)) {
                if (pKind != nullptr)
                    *pKind = kind;
                return p.m_name;
            }
            ++kind;
        }
    }
    return CString();
}

CString CallPartyText(const CCallLog& record)
{
    const CString name = record.m_strName.IsEmpty() ? LookupCallerName(record.m_strNumber) : record.m_strName;
    if (name.IsEmpty())
        return record.m_strNumber;
    // Comparing the text also covers a record loaded from the file, where this wording was saved
    // as its name.
    if (record.m_strNumber.IsEmpty() && name == kIdUnavailable)
        return name;
    CString text;
    text.Format("(%s) %s", name.GetString(), record.m_strNumber.GetString());
    return text;
}

const char* CallTypeLabel(int type)
{
    // Each label is four characters plus the terminator. Type 2 gives "   3", and as '?' follows
    // the digits in ASCII, types out of range come last in a text comparison.
    static const char kLabels[5][5] = {"   1", "   2", "   3", "   4", "   5"};
    return type >= 0 && type < 5 ? kLabels[type] : "   ?";
}

std::string CCallLogList::FileText() const
{
    // The lines the reader skipped stay in the file, ahead of the records.
    std::string text = m_skippedLines;
    for (POSITION pos = GetHeadPosition(); pos != nullptr;) {
        const CCallLog& r = GetNext(pos);
        // The looked-up name goes only into the text; the record in memory stays unnamed and keeps
        // following the phone book until the file is loaded again.
        const CString name = r.m_strName.IsEmpty() ? LookupCallerName(r.m_strNumber) : r.m_strName;
        text += std::to_string(r.m_nType);
        for (const CString* f : {&name, &r.m_strNumber, &r.m_strDateTime, &r.m_strDuration}) {
            text += ',';
            logtext::AppendField(text, logtext::Std(*f));
        }
        text += "\r\n";
    }
    return text;
}

bool CCallLogList::ParseFileText(const std::string& text)
{
    std::vector<logtext::Fields> lines;
    // Damaged text is rejected before anything is cleared, so the current list survives a false
    // result.
    if (!logtext::SplitLines(text, &lines))
        return false;
    RemoveAll();
    m_skippedLines.clear();
    for (const logtext::Fields& f : lines) {
        const std::string dateTime = logtext::FieldAt(f, 3);
        // The date-time decides whether a line is a record; the other fields may be missing.
        if (dateTime.empty()) {
            m_skippedLines += logtext::SkippedLine(f);
            continue;
        }
        CCallLog r;
        const long type = std::strtol(logtext::FieldAt(f, 0).c_str(), nullptr, 10);
        // The clamp keeps a huge number within int where long is wider. Text with no leading
        // number reads as 0, the dialled list.
        r.m_nType = static_cast<int>(std::clamp<long>(type, INT_MIN, INT_MAX));
        r.m_strName = logtext::FieldAt(f, 1).c_str();
        r.m_strNumber = logtext::FieldAt(f, 2).c_str();
        r.m_strDateTime = dateTime.c_str();
        r.m_strDuration = logtext::FieldAt(f, 4).c_str();
        AddTail(r);
    }
    return true;
}

DataFileResult CCallLogList::Load(const CString& userFolder)
{
    // Another user's list whose save failed is written again (or kept) before this one loads.
    m_unsaved.BeforeLoad(m_file, userFolder, "calllog.dat", [this] { return Save(); }, FileText());
    return logtext::LoadLogFileOrUnsaved(
        m_file, m_unsaved, userFolder, "calllog.dat", [this] {
            RemoveAll();
            // Lines left here would be written into the next user's file by FileText.
            m_skippedLines.clear();
        },
        [this](const std::string& text) { return ParseFileText(text); }, [this] { return Save(); });
}

std::vector<DataFileResult> CCallLogList::SaveUnsaved()
{
    return m_unsaved.WriteAllAndRetry(m_file, [this] { return Save(); });
}

DataFileResult CCallLogList::Save() { return logtext::SaveLogFile(m_file, "calls", FileText()); }

void CCallLogList::Unload()
{
    RemoveAll();
    m_skippedLines.clear();
    m_file.Unload();
}

bool CCallLogList::Holds(POSITION pos) const
{
    // Only addresses are compared and pos is never followed, so a position whose node is already
    // gone may be passed.
    for (POSITION at = GetHeadPosition(); at != nullptr; GetNext(at)) {
        if (at == pos)
            return true;
    }
    return false;
}

void CCallLogList::RemovePositions(const std::vector<POSITION>& positions)
{
    // The copy is sorted because the binary search below depends on it.
    std::vector<POSITION> unique(positions);
    std::sort(unique.begin(), unique.end());
    unique.erase(std::unique(unique.begin(), unique.end()), unique.end());
    // Only positions that are nodes of this list are removed.
    std::vector<POSITION> live;
    for (POSITION pos = GetHeadPosition(); pos != nullptr; GetNext(pos)) {
        if (std::binary_search(unique.begin(), unique.end(), pos))
            live.push_back(pos);
    }
    // Removal waits until the walk is over, since RemoveAt frees the node that the walk would need
    // to step on from.
    for (POSITION pos : live)
        RemoveAt(pos);
}
