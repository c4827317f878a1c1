// Rectangle helpers.
#include <algorithm>

#include "gdi/gdi.h"

namespace {

// Right and bottom are exclusive, so an inverted rectangle counts as empty just like one of zero
// width or height.
bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

}  // namespace

BOOL IsRectEmpty(const RECT* lprc) { return lprc == nullptr || Empty(*lprc) ? TRUE : FALSE; }

BOOL IntersectRect(LPRECT lprcDst, const RECT* lprcSrc1, const RECT* lprcSrc2) {
  if (lprcDst == nullptr) return FALSE;
  if (lprcSrc1 == nullptr || lprcSrc2 == nullptr) {
    *lprcDst = RECT{};
    return FALSE;
  }
  // Built in a local, so the destination may be one of the sources. Columns 0..10 and 10..20 give
  // left 10, right 10: rectangles that only touch do not intersect.
  RECT r{std::max(lprcSrc1->left, lprcSrc2->left), std::max(lprcSrc1->top, lprcSrc2->top),
         std::min(lprcSrc1->right, lprcSrc2->right), std::min(lprcSrc1->bottom, lprcSrc2->bottom)};
  if (Empty(r)) {
    *lprcDst = RECT{};
    return FALSE;
  }
  *lprcDst = r;
  return TRUE;
}

BOOL UnionRect(LPRECT lprcDst, const RECT* lprcSrc1, const RECT* lprcSrc2) {
  if (lprcDst == nullptr) return FALSE;
  const bool empty1 = lprcSrc1 == nullptr || Empty(*lprcSrc1);
  const bool empty2 = lprcSrc2 == nullptr || Empty(*lprcSrc2);
  if (empty1 && empty2) {
    *lprcDst = RECT{};
    return FALSE;
  }
  // An empty source must not stretch the box: {0,0,0,0} with {50,50,60,60} gives the latter, not
  // {0,0,60,60}. A null source counts as empty, so the one copied here is non-null.
  if (empty1) {
    *lprcDst = *lprcSrc2;
  } else if (empty2) {
    *lprcDst = *lprcSrc1;
  } else {
    *lprcDst = RECT{
        std::min(lprcSrc1->left, lprcSrc2->left), std::min(lprcSrc1->top, lprcSrc2->top),
        std::max(lprcSrc1->right, lprcSrc2->right), std::max(lprcSrc1->bottom, lprcSrc2->bottom)};
  }
  return TRUE;
}

BOOL PtInRect(const RECT* lprc, POINT pt) {
  if (lprc == nullptr) return FALSE;
  // {0,0,10,10} holds (9,9) but not (10,9), so adjoining rectangles never share a point.
  return pt.x >= lprc->left && pt.x < lprc->right && pt.y >= lprc->top && pt.y < lprc->bottom
             ? TRUE
             : FALSE;
}
