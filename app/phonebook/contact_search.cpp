/**
 * @file contact_search.cpp
 * @brief Looking contacts up by one field.
 */
#include "contact_search.h"

#include <string>

namespace {

// Finds contacts by the start of a field and formats the numbers and recipient text taken from
// them. SearchContacts lower-cases the wanted text once, then walks the book in order and copies
// each match into the result. Group names are looked up by index in the group table, not read from
// the contact. NumberKindsOf and NumberOfKind share the same kind values, so a set built by the
// first can be taken apart for the second.
std::string Std(const CString& s) { return std::string(s.GetString(), static_cast<size_t>(s.GetLength())); }

// Returns a reference into the contact, so it must not outlive it. A field without its own case,
// kSearchMobile among them, gives the mobile number.
const CString& FieldOf(const CPerson& p, int field)
{
    switch (field) {
    case kSearchName: return p.m_name;
    case kSearchText64a: return p.m_text64a;
    case kSearchHome: return p.m_home;
    case kSearchOffice: return p.m_office;
    case kSearchNumber4: return p.m_number4;
    case kSearchText64b: return p.m_text64b;
    case kSearchMemo: return p.m_memo;
    default: return p.m_mobile;
    }
}

// compare looks at no more than text.size() characters of the value: "ab" does not begin with
// "abc", and an empty text matches everything.
bool BeginsWith(const std::string& value, const std::string& text) { return value.compare(0, text.size(), text) == 0; }

} // namespace

CString GroupNameOf(const CPhoneBookGroups& groups, int index)
{
    return index >= 0 && index < kPhoneBookGroups ? groups.m_groupNames[index] : CString();
}

std::vector<CPerson> SearchContacts(const CPersonList& book, const CPhoneBookGroups& groups, int field,
                                    const CString& text, const CodePageRules& codePage)
{
    const std::string wanted = LowerText(Std(text), codePage);
    std::vector<CPerson> found;
    for (POSITION pos = book.GetHeadPosition(); pos != nullptr;) {
        const CPerson& p = book.GetNext(pos);
        bool match;
        if (field == kSearchGroup) {
            // A group index outside the table gives an empty name, which only an empty search text
            // matches.
            match = BeginsWith(LowerText(Std(GroupNameOf(groups, p.m_groupIndex)), codePage), wanted);
        } else if (field == kSearchAllNumbers) {
            // The other numbers as they are stored, anywhere in them.
            match = BeginsWith(LowerText(Std(p.m_mobile), codePage), wanted) ||
                    Std(p.m_home).find(wanted) != std::string::npos ||
                    Std(p.m_office).find(wanted) != std::string::npos;
        } else {
            match = BeginsWith(LowerText(Std(FieldOf(p, field)), codePage), wanted);
        }
        if (match)
            found.push_back(p);
    }
    return found;
}

int NumberKindsOf(const CPerson& contact)
{
    // Each kind has its own decimal digit, so the sum stays unambiguous: mobile and office without
    // home give 1 + 100 = 101.
    return (contact.m_mobile.IsEmpty() ? 0 : kKindMobile) + (contact.m_home.IsEmpty() ? 0 : kKindHome) +
           (contact.m_office.IsEmpty() ? 0 : kKindOffice);
}

CString NumberOfKind(const CPerson& contact, int kind)
{
    switch (kind) {
    case kKindMobile: return contact.m_mobile;
    case kKindHome: return contact.m_home;
    case kKindOffice: return contact.m_office;
    default: return CString();
    }
}

CString RecipientText(const CString& number, const CString& name)
{
    CString text;
    // "010-12-34" with the name "Ann" becomes "0101234 (Ann)"; without a name the parentheses are
    // left out too.
    for (int i = 0; i < number.GetLength(); ++i)
        if (number[i] != '-')
            text += number[i];
    if (!name.IsEmpty())
        text += " (" + name + ")";
    return text;
}
