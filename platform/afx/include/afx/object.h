// CObject, the root of the framework's classes, and CRuntimeClass, the description of a class that
// lets the framework test an object's class, create an object from its class or its name, and
// store a schema number for serialisation.
#pragma once

#include "afx/types.h"

class CObject;
class CArchive;

struct CRuntimeClass {
    LPCSTR m_lpszClassName;
    int m_nObjectSize;
    UINT m_wSchema;                      // 0xFFFF: not serialisable
    CObject *(*m_pfnCreateObject)();     // null: not creatable
    CRuntimeClass *m_pBaseClass;
    CRuntimeClass *m_pNextClass;         // registration chain

    /** @brief Creates an object of this class; null when the class is not creatable. */
    CObject *CreateObject() const;
    BOOL IsDerivedFrom(const CRuntimeClass *pBaseClass) const;

    /** @brief The registered class of that name, or null. */
    static CRuntimeClass *FromName(LPCSTR lpszClassName);
    /** @brief Creates an object of the registered class of that name; null when unknown. */
    static CObject *CreateObject(LPCSTR lpszClassName);
};

/** @brief Adds a class to the framework's registry at program load (one per creatable class). */
struct AFX_CLASSINIT {
    explicit AFX_CLASSINIT(CRuntimeClass *pNewClass);
};

class CObject {
public:
    virtual CRuntimeClass *GetRuntimeClass() const;
    virtual ~CObject() = default;
    /** @brief Writes the object to, or reads it from, an archive. The base does nothing. */
    virtual void Serialize(CArchive &ar);

    BOOL IsKindOf(const CRuntimeClass *pClass) const;
    BOOL IsSerializable() const;

    static CRuntimeClass classCObject;

protected:
    CObject() = default;

private:
    CObject(const CObject &) = delete;
    CObject &operator=(const CObject &) = delete;
};

#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

// The declared GetRuntimeClass carries no 'override', so that classes may mark their own overrides
// or not; clang's warning about the mix is silenced for this one declaration.
#if defined(__clang__)
#define AFX_NO_OVERRIDE_WARNING_BEGIN                                                      \
    _Pragma("clang diagnostic push")                                                       \
    _Pragma("clang diagnostic ignored \"-Winconsistent-missing-override\"")
#define AFX_NO_OVERRIDE_WARNING_END _Pragma("clang diagnostic pop")
#else
#define AFX_NO_OVERRIDE_WARNING_BEGIN
#define AFX_NO_OVERRIDE_WARNING_END
#endif

#define DECLARE_DYNAMIC(class_name)                                                        \
public:                                                                                    \
    static CRuntimeClass class##class_name;                                                \
    AFX_NO_OVERRIDE_WARNING_BEGIN                                                          \
    virtual CRuntimeClass *GetRuntimeClass() const;                                        \
    AFX_NO_OVERRIDE_WARNING_END

#define DECLARE_DYNCREATE(class_name)                                                      \
    DECLARE_DYNAMIC(class_name)                                                            \
    static CObject *CreateObject();

#define DECLARE_SERIAL(class_name) DECLARE_DYNCREATE(class_name)

#define AFX_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, wSchema, pfnNew)             \
    CRuntimeClass class_name::class##class_name = {                                        \
        #class_name, sizeof(class_name), wSchema, pfnNew, RUNTIME_CLASS(base_class_name),  \
        nullptr};                                                                          \
    CRuntimeClass *class_name::GetRuntimeClass() const { return RUNTIME_CLASS(class_name); }

#define IMPLEMENT_DYNAMIC(class_name, base_class_name)                                     \
    AFX_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, nullptr)

#define IMPLEMENT_DYNCREATE(class_name, base_class_name)                                   \
    CObject *class_name::CreateObject() { return new class_name; }                         \
    AFX_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF,                        \
                               class_name::CreateObject)                                   \
    static const AFX_CLASSINIT afx_init_##class_name(RUNTIME_CLASS(class_name));

#define IMPLEMENT_SERIAL(class_name, base_class_name, wSchema)                             \
    CObject *class_name::CreateObject() { return new class_name; }                         \
    AFX_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, wSchema,                       \
                               class_name::CreateObject)                                   \
    static const AFX_CLASSINIT afx_init_##class_name(RUNTIME_CLASS(class_name));

/** @brief The object as the given class when it is one (or derives from it), else null. */
#define DYNAMIC_DOWNCAST(class_name, object)                                               \
    (((object) != nullptr && (object)->IsKindOf(RUNTIME_CLASS(class_name)))                \
         ? static_cast<class_name *>(object)                                               \
         : nullptr)
