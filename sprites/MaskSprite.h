// CMaskSprite: a frame-strip sprite with a transparent key index, bound to a scene's canvas
// and background DCs, with a drawing path of its own through a mask bitmap.
#pragma once

#include "DibBitmap.h"

class CMaskSprite : public CDibBitmap {
 public:
  CMaskSprite();
  ~CMaskSprite() override;

  // Loads bitmap resource nID as a strip of nFrames frames, takes the palette entry nearest
  // to crKey as the key index and builds the mask: 255 where the picture held the key index
  // (which becomes 0 in the picture), 0 elsewhere. FALSE when the picture does not load,
  // when the mask cannot be created (then neither bitmap is changed) or when nFrames < 1.
  virtual BOOL LoadSprite(UINT nID, int nFrames, COLORREF crKey);
  // Restores the background under m_rcLast, draws frame nFrame at (x, y) into the canvas DC
  // with the mask, and copies the changed area from the canvas DC to pDC: the union of the
  // old and new rectangles when they overlap or nothing was drawn before, else the two
  // rectangles, the old one first. A non-zero bRealize selects and realizes the sprite's
  // palette in pDC for the length of the call. Needs a built mask, a Bind, and a frame
  // index inside the strip; checks none of them.
  virtual void DrawMasked(CDC* pDC, int x, int y, int nFrame, BOOL bRealize);
  // Borrows the scene's canvas DC (drawing target) and background DC (erase source).
  void Bind(CDC* pTargetDC, CDC* pBackDC);

  int m_nFrames;
  int m_nFrameWidth;
  CBitmap m_mask;
  CDC* m_pTargetDC;
  CDC* m_pBackDC;
  int m_nKeyIndex;
  RECT m_rcLast;
  int m_nPriority;
};
