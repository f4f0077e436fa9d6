/**
 * @file contact_rules.cpp
 * @brief The add/edit dialog's checks and the contact it stores.
 */
#include "contact_rules.h"

namespace {

// Checks what was typed for a contact and builds the record to store from it. CheckContact returns
// at the first rule that fails and leaves the duplicate test, which walks the whole book, for
// last. Numbers are compared without their leading zeros, but BuildContact stores them as typed.
// Both functions ask StorageKeepsExtraFields, so a field the storage drops is neither required nor
// stored.
CString WithoutLeadingZeros(const CString& number)
{
    CString s = number;
    s.TrimLeft('0');
    return s;
}

} // namespace

bool IsNumberRegistered(const CPersonList& book, int storage, const CString& number, POSITION except)
{
    if (number.IsEmpty())
        return false;
    const CString probe = WithoutLeadingZeros(number);
    for (POSITION pos = book.GetHeadPosition(); pos != nullptr;) {
        // GetNext moves pos on to the following contact, so the current position is kept for the
        // comparison with except.
        const POSITION at = pos;
        const CPerson& p = book.GetNext(pos);
        if (at == except || p.m_storage != storage)
            continue;
        for (const CString* n : {&p.m_mobile, &p.m_home, &p.m_office}) {
            if (!n->IsEmpty() && WithoutLeadingZeros(*n) == probe)
                return true;
        }
    }
    return false;
}

ContactProblem CheckContact(const ContactInput& in, const CPersonList& book, POSITION editing,
                            const CString& mobileBefore)
{
    if (in.name.IsEmpty())
        return ContactProblem::NoName;
    if (in.name.Find(',') >= 0)
        return ContactProblem::CommaInName;
    if (!StorageKeepsExtraFields(in.storage)) {
        // The card keeps no home or office number: only the mobile number counts.
        if (in.mobile.IsEmpty())
            return ContactProblem::NoMobile;
    } else if (in.mobile.IsEmpty() && in.home.IsEmpty() && in.office.IsEmpty()) {
        return ContactProblem::NoNumber;
    }
    // An edit that only adds or removes leading zeros, such as "123" to "0123", does not count as
    // a change and skips the duplicate test.
    const bool changed = editing == nullptr || WithoutLeadingZeros(in.mobile) != WithoutLeadingZeros(mobileBefore);
    if (changed && IsNumberRegistered(book, in.storage, in.mobile, editing))
        return ContactProblem::Registered;
    return ContactProblem::Ok;
}

CPerson BuildContact(const ContactInput& in, const CPerson& base)
{
    // Starting from the base keeps the members that the input has no field for.
    CPerson p = base;
    const bool extras = StorageKeepsExtraFields(in.storage);
    p.m_storage = in.storage;
    p.m_name = in.name;
    p.m_mobile = in.mobile;
    p.m_text64b = in.text64b;
    const bool groupOk = in.groupIndex >= 0 && in.groupIndex < kPhoneBookGroups;
    // The card keeps a contact's group too: the dialog shows it (not to be changed there).
    p.m_groupIndex = groupOk ? in.groupIndex : 0;
    // Index and name are reset together: an input of -1 or 20 gives group 0 with an empty name.
    p.m_groupName = groupOk ? in.groupName : CString();
    p.m_home = extras ? in.home : CString();
    p.m_office = extras ? in.office : CString();
    p.m_number4 = extras ? in.number4 : CString();
    p.m_text64a = extras ? in.text64a : CString();
    p.m_memo = extras ? in.memo : CString();
    return p;
}
