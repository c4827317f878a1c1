// CKeySprite: the sprite that the scenes animate. It draws without a mask: Render copies
// its current frame into the canvas in software with the key index transparent, and Erase
// puts the background back over the rectangle it last covered.
#pragma once

#include "MaskSprite.h"

class CKeySprite : public CMaskSprite {
 public:
  CKeySprite();
  ~CKeySprite() override;

  // LoadKeyed with the same arguments.
  BOOL LoadSprite(UINT nID, int nFrames, COLORREF crKey) override;
  // Loads the strip and sets the frame geometry and the key index; builds no mask and
  // leaves the picture's pixels as the resource has them. FALSE when the picture does not
  // load or nFrames < 1.
  BOOL LoadKeyed(UINT nID, int nFrames, COLORREF crKey);
  // Where and with which frame the next Render draws; draws nothing.
  virtual void SetPosition(int x, int y, int nFrame);
  // Copies frame m_nFrame to m_rcPos on the canvas, key pixels transparent, and remembers
  // m_rcPos as m_rcLast.
  void Render();
  // Restores the background over m_rcLast in the canvas (nothing while it is empty).
  void Erase();
  // Copies the block lpSrcRect of the picture to (x, y) of the canvas, leaving the canvas
  // pixel wherever the picture holds the key index. The canvas is the CDibBitmap whose
  // bitmap is selected into the canvas DC now. No clipping and no test of the arguments:
  // the callers keep the destination block inside the canvas and lpSrcRect (at least one
  // pixel each way) inside the picture, both images of 8 bits per pixel, and the canvas DC
  // bound and holding a CDibBitmap.
  void BlitKeyed(int x, int y, LPCRECT lpSrcRect);

  int m_nFrame;
  RECT m_rcPos;
};
