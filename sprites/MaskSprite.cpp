// CMaskSprite: strip loading with its mask, masked drawing, binding.
#include "MaskSprite.h"

#include <cstddef>

// The empty m_rcLast tells DrawMasked that nothing has been drawn yet. Both DC pointers stay null
// until Bind, so a sprite needs LoadSprite and Bind, in either order, before it is drawn.
CMaskSprite::CMaskSprite()
    : m_nFrames(0),
      m_nFrameWidth(0),
      m_pTargetDC(nullptr),
      m_pBackDC(nullptr),
      m_nKeyIndex(0),
      m_rcLast{0, 0, 0, 0},
      m_nPriority(0) {}

// m_mask goes first (members before bases), then the picture with the CDibBitmap base.
CMaskSprite::~CMaskSprite() {}

BOOL CMaskSprite::LoadSprite(UINT nID, int nFrames, COLORREF crKey) {
  if (nFrames < 1) return FALSE;
  if (!LoadFromResource(nID)) return FALSE;
  m_nFrames = nFrames;
  m_nFrameWidth = m_nWidth / nFrames;

  CWindowDC dcScreen(nullptr);
  void* pvMaskBits = nullptr;
  // Created from the picture's own header and colour table, so the mask has the same stride and
  // row order, and one index in the loop below addresses the same pixel in both blocks.
  HBITMAP hMask =
      ::CreateDIBSection(dcScreen.GetSafeHdc(), m_pInfo, DIB_RGB_COLORS, &pvMaskBits, nullptr, 0);
  m_nKeyIndex = static_cast<int>(m_palette.GetNearestPaletteIndex(crKey));
  if (hMask == nullptr) return FALSE;
  // A reload replaces the mask of the previous load.
  m_mask.DeleteObject();
  // Until Attach succeeds m_mask does not own the handle, so the failure branch must delete it.
  if (!m_mask.Attach(hMask)) {
    ::DeleteObject(hMask);
    return FALSE;
  }

  // Every byte of the pixel block, row padding included.
  const BITMAPINFOHEADER& bih = m_pInfo->bmiHeader;
  const std::size_t nStride =
      (static_cast<std::size_t>(bih.biBitCount) * bih.biWidth + 31) / 32 * 4;
  const std::size_t nBytes = nStride * static_cast<std::size_t>(bih.biHeight);
  const BYTE byKey = static_cast<BYTE>(m_nKeyIndex);
  BYTE* pMask = static_cast<BYTE*>(pvMaskBits);
  // With key index 5, the bytes 5, 9 become 0, 9 in the picture and 255, 0 in the mask. The
  // picture no longer holds the key index afterwards, unless that index is 0.
  for (std::size_t i = 0; i < nBytes; i++) {
    if (m_pBits[i] == byKey) {
      m_pBits[i] = 0;
      pMask[i] = 255;
    } else {
      pMask[i] = 0;
    }
  }
  return TRUE;
}

void CMaskSprite::DrawMasked(CDC* pDC, int x, int y, int nFrame, BOOL bRealize) {
  CPalette* pOldPalette = nullptr;
  if (bRealize && m_palette.m_hObject != nullptr) {
    pOldPalette = pDC->SelectPalette(&m_palette, FALSE);
    pDC->RealizePalette();
  }

  const int fw = m_nFrameWidth;
  const int h = m_nHeight;
  const RECT rcNew = {x, y, x + fw, y + h};

  if (!::IsRectEmpty(&m_rcLast)) {
    m_pTargetDC->BitBlt(m_rcLast.left, m_rcLast.top, m_rcLast.right - m_rcLast.left,
                        m_rcLast.bottom - m_rcLast.top, m_pBackDC, m_rcLast.left, m_rcLast.top,
                        SRCCOPY);
  }

  CDC dcMem;
  dcMem.CreateCompatibleDC(pDC);
  CBitmap* pOldBitmap = dcMem.SelectObject(&m_mask);
  // AND with mask 255 keeps a canvas index and AND with 0 clears it. The OR below then adds 0 to
  // the kept pixels and the sprite's index to the cleared ones, so the AND must come first.
  m_pTargetDC->BitBlt(x, y, fw, h, &dcMem, nFrame * fw, 0, SRCAND);
  dcMem.SelectObject(this);
  m_pTargetDC->BitBlt(x, y, fw, h, &dcMem, nFrame * fw, 0, SRCPAINT);
  // The sprite's bitmap must leave dcMem before the DC is deleted.
  dcMem.SelectObject(pOldBitmap);

  RECT rcOverlap;
  // On the first draw the union of an empty rectangle and rcNew is rcNew. When the two overlap,
  // one copy shows erasure and new frame together, without a moment in which the sprite is gone.
  if (::IsRectEmpty(&m_rcLast) || ::IntersectRect(&rcOverlap, &m_rcLast, &rcNew)) {
    RECT rcUnion;
    ::UnionRect(&rcUnion, &m_rcLast, &rcNew);
    pDC->BitBlt(rcUnion.left, rcUnion.top, rcUnion.right - rcUnion.left,
                rcUnion.bottom - rcUnion.top, m_pTargetDC, rcUnion.left, rcUnion.top, SRCCOPY);
  } else {
    pDC->BitBlt(m_rcLast.left, m_rcLast.top, m_rcLast.right - m_rcLast.left,
                m_rcLast.bottom - m_rcLast.top, m_pTargetDC, m_rcLast.left, m_rcLast.top, SRCCOPY);
    pDC->BitBlt(x, y, fw, h, m_pTargetDC, x, y, SRCCOPY);
  }
  m_rcLast = rcNew;

  if (pOldPalette != nullptr) pDC->SelectPalette(pOldPalette, TRUE);
  dcMem.DeleteDC();
}

void CMaskSprite::Bind(CDC* pTargetDC, CDC* pBackDC) {
  m_pTargetDC = pTargetDC;
  m_pBackDC = pBackDC;
}
