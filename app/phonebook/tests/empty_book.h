// The phone book as the dialog tests start it: no contacts, and only the default group named.
#pragma once

#include "groups.h"
#include "person.h"

inline void StartWithEmptyBook()
{
    g_phoneBook.RemoveAll();
    for (CString &name : g_phoneBookGroups.m_groupNames)
        name.Empty();
    g_phoneBookGroups.m_groupNames[0] = "Default";
}
