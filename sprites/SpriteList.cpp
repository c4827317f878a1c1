// CSpriteList: priority order and frame composition.
#include "SpriteList.h"

#include "KeySprite.h"

// List nodes are allocated in blocks of ten. The list holds bare pointers: removing an entry never
// deletes the sprite.
CSpriteList::CSpriteList() : CPtrList(10) {}

CSpriteList::~CSpriteList() { RemoveAll(); }

void CSpriteList::AddSorted(CKeySprite* pSprite, int nPriority) {
  POSITION posOld = Find(pSprite);
  if (posOld != nullptr) {
    if (GetCount() == 1) {  // its place cannot change; keep the node and its block
      pSprite->m_nPriority = nPriority;
      return;
    }
    RemoveAt(posOld);
  }
  pSprite->m_nPriority = nPriority;
  for (POSITION pos = GetHeadPosition(); pos != nullptr; GetNext(pos)) {
    // The strict comparison keeps equal priorities in order of arrival: adding 2 to 1, 2, 3 puts
    // the new sprite just before the 3.
    if (static_cast<CKeySprite*>(GetAt(pos))->m_nPriority > nPriority) {
      InsertBefore(pos, pSprite);
      return;
    }
  }
  AddTail(pSprite);
}

void CSpriteList::ChangePriority(CKeySprite* pSprite, int nPriority) {
  if (Find(pSprite) == nullptr) return;
  AddSorted(pSprite, nPriority);
}

void CSpriteList::DrawAll(CDC* pDC) {
  if (IsEmpty()) return;
  TRACE_SPAN("DrawAll");  // for the benchmarks; nothing unless a trace is open
  // All erasing comes before any rendering; otherwise erasing one sprite would wipe out an
  // overlapping one already drawn.
  for (POSITION pos = GetHeadPosition(); pos != nullptr;)
    static_cast<CKeySprite*>(GetNext(pos))->Erase();
  for (POSITION pos = GetHeadPosition(); pos != nullptr;)
    static_cast<CKeySprite*>(GetNext(pos))->Render();

  // One canvas is presented for the whole list, so the sprites must share the same canvas DC.
  CDC* pCanvasDC = static_cast<CKeySprite*>(GetTail())->m_pTargetDC;
  CDibBitmap* pCanvas = static_cast<CDibBitmap*>(
      CGdiObject::FromHandle(::GetCurrentObject(pCanvasDC->GetSafeHdc(), OBJ_BITMAP)));
  pDC->BitBlt(0, 0, pCanvas->m_nWidth, pCanvas->m_nHeight, pCanvasDC, 0, 0, SRCCOPY);
}
