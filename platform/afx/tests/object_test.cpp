// Runtime classes: kind tests, creation by class and by name.
#include "afxcore.h"

#include <gtest/gtest.h>

#include <memory>

// Builds a small class tree, with CCircle and CSquare below CShape, to test runtime type
// information. The macros give rising abilities: kind tests alone, then creation at run time, then
// archiving with a schema number. The tests hold objects by CObject pointer, so the answers must
// come from the runtime class and not from the static type.
class CShape : public CObject {
    DECLARE_DYNAMIC(CShape)
};
IMPLEMENT_DYNAMIC(CShape, CObject)

class CCircle : public CShape {
    DECLARE_SERIAL(CCircle)
public:
    void Serialize(CArchive &ar) override
    {
        if (ar.IsStoring())
            ar << radius;
        else
            ar >> radius;
    }
    // The start value shows CreatedByName that the constructor really ran.
    int radius = 7;
};
// The last argument is the schema number, read back through m_wSchema below.
IMPLEMENT_SERIAL(CCircle, CShape, 3)

class CSquare : public CShape {
    DECLARE_DYNCREATE(CSquare)
};
IMPLEMENT_DYNCREATE(CSquare, CShape)

namespace {

TEST(RuntimeClass, KindAndCreation)
{
    // CreateObject hands over a new object, which the caller has to delete.
    std::unique_ptr<CObject> c(RUNTIME_CLASS(CCircle)->CreateObject());
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->IsKindOf(RUNTIME_CLASS(CCircle)));
    EXPECT_TRUE(c->IsKindOf(RUNTIME_CLASS(CShape)));
    EXPECT_TRUE(c->IsKindOf(RUNTIME_CLASS(CObject)));
    EXPECT_FALSE(c->IsKindOf(RUNTIME_CLASS(CSquare)));
    EXPECT_TRUE(c->IsSerializable());
    EXPECT_EQ(c->GetRuntimeClass()->m_wSchema, 3u);
    EXPECT_STREQ(c->GetRuntimeClass()->m_lpszClassName, "CCircle");
    EXPECT_NE(DYNAMIC_DOWNCAST(CShape, c.get()), nullptr);
    // A cast to a sibling class gives null.
    EXPECT_EQ(DYNAMIC_DOWNCAST(CSquare, c.get()), nullptr);

    // Dynamic-only classes cannot be created; dyncreate ones are not serialisable.
    EXPECT_EQ(RUNTIME_CLASS(CShape)->CreateObject(), nullptr);
    std::unique_ptr<CObject> s(RUNTIME_CLASS(CSquare)->CreateObject());
    EXPECT_FALSE(s->IsSerializable());
}

TEST(RuntimeClass, CreatedByName)
{
    EXPECT_EQ(CRuntimeClass::FromName("CCircle"), RUNTIME_CLASS(CCircle));
    EXPECT_EQ(CRuntimeClass::FromName("CSquare"), RUNTIME_CLASS(CSquare));
    EXPECT_EQ(CRuntimeClass::FromName("CShape"), nullptr);  // not registered: not creatable
    EXPECT_EQ(CRuntimeClass::FromName("CNothing"), nullptr);
    std::unique_ptr<CObject> o(CRuntimeClass::CreateObject("CCircle"));
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(static_cast<CCircle *>(o.get())->radius, 7);
}

}  // namespace
