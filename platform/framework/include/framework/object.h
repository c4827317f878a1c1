// CObject, the root of the class library, and its run-time class information.
#pragma once

#include "kernel/types.h"

// Gives classes a static CRuntimeClass record that points to the record of their base class, so a
// class can be tested or created at run time through that chain. The DECLARE macros go in the
// class body and the matching IMPLEMENT macro in one source file, where it defines the record. An
// object reaches its own record through the virtual GetRuntimeClass.
class CObject;
class CArchive;

struct CRuntimeClass {
  LPCSTR m_lpszClassName;
  int m_nObjectSize;
  UINT m_wSchema;
  CObject* (*m_pfnCreateObject)();
  const CRuntimeClass* m_pBaseClass;

  // A new object of this class, or null when the class is not dynamically creatable.
  CObject* CreateObject() const;
  BOOL IsDerivedFrom(const CRuntimeClass* pBaseClass) const;
};

class CObject {
 public:
  virtual const CRuntimeClass* GetRuntimeClass() const;
  virtual ~CObject() = default;
  virtual void Serialize(CArchive& ar);  // does nothing

  BOOL IsKindOf(const CRuntimeClass* pClass) const;

  static const CRuntimeClass classCObject;

 protected:
  CObject() = default;

 public:
  CObject(const CObject&) = delete;
  CObject& operator=(const CObject&) = delete;
};

#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

#define DECLARE_DYNAMIC(class_name)                         \
 public:                                                    \
  static const CRuntimeClass class##class_name;             \
  const CRuntimeClass* GetRuntimeClass() const override;

// A base class that is never an object of its own: its class record for IsKindOf, and every
// class derived from it that is made must declare its own (DECLARE_DYNAMIC or
// DECLARE_DYNCREATE), which the compiler enforces.
#define DECLARE_DYNAMIC_BASE(class_name)                    \
 public:                                                    \
  static const CRuntimeClass class##class_name;             \
  const CRuntimeClass* GetRuntimeClass() const override = 0;

#define DECLARE_DYNCREATE(class_name) \
  DECLARE_DYNAMIC(class_name)         \
  static CObject* CreateObject();

#define WEVO_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, pfnNew)                     \
  const CRuntimeClass class_name::class##class_name = {                                      \
      #class_name, static_cast<int>(sizeof(class_name)), 0xFFFF, pfnNew,                     \
      RUNTIME_CLASS(base_class_name)};                                                       \
  const CRuntimeClass* class_name::GetRuntimeClass() const { return RUNTIME_CLASS(class_name); }

#define IMPLEMENT_DYNAMIC_BASE(class_name, base_class_name)                                   \
  const CRuntimeClass class_name::class##class_name = {                                      \
      #class_name, static_cast<int>(sizeof(class_name)), 0xFFFF, nullptr,                    \
      RUNTIME_CLASS(base_class_name)};

#define IMPLEMENT_DYNAMIC(class_name, base_class_name) \
  WEVO_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, nullptr)

#define IMPLEMENT_DYNCREATE(class_name, base_class_name)                   \
  CObject* class_name::CreateObject() { return new class_name; }           \
  WEVO_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, class_name::CreateObject)
