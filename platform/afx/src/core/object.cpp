// CObject and the registry of runtime classes.
#include "afx/object.h"

#include <cstring>

namespace {
// Head of the chain of registered classes. Constant-initialised, so registrations made by static
// constructors of any translation unit find it ready.
CRuntimeClass *g_firstClass = nullptr;
}

// The root of the class tree: its base pointer is null, which ends the walk in IsDerivedFrom, and
// schema 0xFFFF is the mark IsSerializable reads as "cannot be serialized".
CRuntimeClass CObject::classCObject = {"CObject", sizeof(CObject), 0xFFFF, nullptr, nullptr,
                                       nullptr};

CRuntimeClass *CObject::GetRuntimeClass() const { return &classCObject; }

void CObject::Serialize(CArchive &) {}

BOOL CObject::IsKindOf(const CRuntimeClass *pClass) const
{
    return GetRuntimeClass()->IsDerivedFrom(pClass);
}

BOOL CObject::IsSerializable() const { return GetRuntimeClass()->m_wSchema != 0xFFFF; }

CObject *CRuntimeClass::CreateObject() const
{
    return m_pfnCreateObject != nullptr ? m_pfnCreateObject() : nullptr;
}

// Compares record addresses, not names, and starts with the class itself, so a class counts as
// derived from itself. A null argument gives FALSE.
BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass *pBaseClass) const
{
    for (const CRuntimeClass *c = this; c != nullptr; c = c->m_pBaseClass) {
        if (c == pBaseClass)
            return TRUE;
    }
    return FALSE;
}

CRuntimeClass *CRuntimeClass::FromName(LPCSTR lpszClassName)
{
    if (lpszClassName == nullptr)
        return nullptr;
    // The newest registration is found first, so it wins if two classes share a name.
    for (CRuntimeClass *c = g_firstClass; c != nullptr; c = c->m_pNextClass) {
        if (std::strcmp(c->m_lpszClassName, lpszClassName) == 0)
            return c;
    }
    return nullptr;
}

CObject *CRuntimeClass::CreateObject(LPCSTR lpszClassName)
{
    CRuntimeClass *c = FromName(lpszClassName);
    return c != nullptr ? c->CreateObject() : nullptr;
}

AFX_CLASSINIT::AFX_CLASSINIT(CRuntimeClass *pNewClass)
{
    // Links the record itself into the chain without copying it, so it must live as long as
    // lookups are made.
    pNewClass->m_pNextClass = g_firstClass;
    g_firstClass = pNewClass;
}
