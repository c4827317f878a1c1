// CDibBitmap: an 8-bit (or any) device-independent bitmap held as a DIB section, loaded
// from a bitmap resource or a BMP file, with a logical palette built from its colour table.
#pragma once

#include "framework.h"

class CDibBitmap : public CBitmap {
 public:
  CDibBitmap();
  ~CDibBitmap() override;

  // Copies the whole image to pDC with its top-left corner at (0, 0).
  virtual void Draw(CDC* pDC);
  virtual BOOL LoadFromResource(UINT nID);
  virtual BOOL LoadFromFile(const CString& strPath);

  // Rebuilds m_palette from m_pInfo and m_nColors.
  void CreateDibPalette();

  int m_nColors;
  BITMAPINFO* m_pInfo;
  BYTE* m_pBits;
  CPalette m_palette;
  BITMAP m_bm;
  int m_nHeight;
  int m_nWidth;
  CString m_strPath;
};
