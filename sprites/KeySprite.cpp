// CKeySprite: keyed rendering into the canvas and erasure from the background.
#include "KeySprite.h"

#include <cstddef>

#include "KeyCopy.h"

namespace {

// DIB rows are padded to a multiple of four bytes: 21 pixels of 8 bits give (168 + 31) / 32 * 4 =
// 24. The result is signed because BlitKeyed negates it to walk down the picture.
std::ptrdiff_t Stride(const CDibBitmap* pImage) {
  return (static_cast<std::ptrdiff_t>(pImage->m_pInfo->bmiHeader.biBitCount) * pImage->m_nWidth +
          31) /
         32 * 4;
}

}  // namespace

CKeySprite::CKeySprite() : m_nFrame(0), m_rcPos{0, 0, 0, 0} {}

CKeySprite::~CKeySprite() {}

BOOL CKeySprite::LoadSprite(UINT nID, int nFrames, COLORREF crKey) {
  return LoadKeyed(nID, nFrames, crKey);
}

BOOL CKeySprite::LoadKeyed(UINT nID, int nFrames, COLORREF crKey) {
  if (nFrames < 1) return FALSE;
  const BOOL bLoaded = LoadFromResource(nID);
  m_nFrames = nFrames;
  m_nFrameWidth = m_nWidth / nFrames;
  m_nKeyIndex = static_cast<int>(m_palette.GetNearestPaletteIndex(crKey));
  return bLoaded;
}

void CKeySprite::SetPosition(int x, int y, int nFrame) {
  m_nFrame = nFrame;
  // right and bottom lie one past the last pixel. The frame width is read here, so the strip must
  // be loaded first.
  m_rcPos = {x, y, x + m_nFrameWidth, y + m_nHeight};
}

void CKeySprite::Render() {
  const int fw = m_nFrameWidth;
  // Frames stand side by side: with a width of 32, frame 2 covers columns 64 to 95.
  const RECT rcSrc = {m_nFrame * fw, 0, (m_nFrame + 1) * fw, m_nHeight};
  BlitKeyed(m_rcPos.left, m_rcPos.top, &rcSrc);
  m_rcLast = m_rcPos;
}

void CKeySprite::Erase() {
  // m_rcLast stays empty until the first Render, so an Erase before it copies nothing.
  if (::IsRectEmpty(&m_rcLast)) return;
  m_pTargetDC->BitBlt(m_rcLast.left, m_rcLast.top, m_rcLast.right - m_rcLast.left,
                      m_rcLast.bottom - m_rcLast.top, m_pBackDC, m_rcLast.left, m_rcLast.top,
                      SRCCOPY);
}

void CKeySprite::BlitKeyed(int x, int y, LPCRECT lpSrcRect) {
  // Looked up on each call, so the pixels go to whichever bitmap the DC holds now; the cast itself
  // checks nothing.
  CDibBitmap* pCanvas = static_cast<CDibBitmap*>(
      CGdiObject::FromHandle(::GetCurrentObject(m_pTargetDC->GetSafeHdc(), OBJ_BITMAP)));
  const std::ptrdiff_t nCanvasStride = Stride(pCanvas);
  const std::ptrdiff_t nSpriteStride = Stride(this);
  const int nRows = lpSrcRect->bottom - lpSrcRect->top;
  const int nCols = lpSrcRect->right - lpSrcRect->left;
  // Stored rows run bottom-up: image row y is stored row height - 1 - y, and the next row
  // down the image is one stride back.
  BYTE* pDst = pCanvas->m_pBits + (pCanvas->m_nHeight - y - 1) * nCanvasStride + x;
  const BYTE* pSrc = m_pBits + (m_nHeight - lpSrcRect->top - 1) * nSpriteStride + lpSrcRect->left;
  KeyCopy(pDst, -nCanvasStride, pSrc, -nSpriteStride, nRows, nCols, static_cast<BYTE>(m_nKeyIndex));
}
