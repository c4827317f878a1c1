// CGdiObject, the class library's wrapper of a GDI object handle, and its handle maps.
#pragma once

#include "framework/object.h"
#include "gdi/gdi.h"

// A wrapper owns the handle it holds: destroying it deletes the GDI object.
//
// Each thread keeps two maps from handles to wrappers. Attach enters the wrapper in the
// permanent map; FromHandle answers the permanent wrapper of a handle, or makes a temporary
// one (of the class that fits the object: CBitmap, CPalette) and keeps it in the
// temporary map until DeleteTempMap, which detaches and frees all temporaries without
// touching their GDI objects. The framework calls DeleteTempMap from its idle processing,
// so a temporary pointer must not be kept across a message pump.
class CGdiObject : public CObject {
  DECLARE_DYNAMIC(CGdiObject)

 public:
  CGdiObject() = default;
  ~CGdiObject() override;  // deletes the held object

  HGDIOBJ m_hObject = nullptr;

  operator HGDIOBJ() const { return m_hObject; }
  HGDIOBJ GetSafeHandle() const { return m_hObject; }

  // The permanent wrapper of h, else a temporary; null for a null or dead handle.
  static CGdiObject* FromHandle(HGDIOBJ h);
  // Frees every temporary wrapper of this thread.
  static void DeleteTempMap();

  // Holds h and registers this wrapper as its permanent owner. FALSE, changing nothing, when
  // h is null or not a live object, when this wrapper holds something already, or when
  // another wrapper owns h.
  BOOL Attach(HGDIOBJ h);
  // Lets go of the handle without deleting the object and unregisters it.
  HGDIOBJ Detach();
  // Deletes the held object and unregisters it; FALSE when nothing is held.
  BOOL DeleteObject();

  int GetObject(int nCount, LPVOID lpObject) const;

 protected:
  // Attach for a handle this wrapper just created: on refusal the new object is deleted.
  BOOL AttachNew(HGDIOBJ h);
};

namespace wevo::framework {
// Temporary GDI wrappers of this thread (for tests of the handle maps).
int TemporaryGdiObjectCount();
// GDI objects attached to a wrapper of their own (permanent map) on this thread.
int PermanentGdiObjectCount();
}  // namespace wevo::framework
