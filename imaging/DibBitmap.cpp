// CDibBitmap: loading, palette and drawing.
#include "DibBitmap.h"

#include <climits>
#include <cstring>
#include <vector>

namespace {

// The header block of a file load: the info header and a colour table of 256 entries.
const UINT kInfoBlockSize = sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD);

// biClrUsed when it is set, else 2 to the power biBitCount; counts that do not fit an int
// (2^31 and more) are held as INT_MAX, which is all that matters of them: more than 256.
int ColorCount(const BITMAPINFOHEADER& bih) {
  if (bih.biClrUsed != 0) {
    return bih.biClrUsed > static_cast<DWORD>(INT_MAX) ? INT_MAX : static_cast<int>(bih.biClrUsed);
  }
  if (bih.biBitCount >= 31) return INT_MAX;
  return 1 << bih.biBitCount;
}

// Bytes in the pixel block: biHeight rows of ((biBitCount × biWidth + 31) / 32) × 4 bytes.
// Only called for a header that a DIB section was made from, so the result is in range.
size_t PixelBytes(const BITMAPINFOHEADER& bih) {
  const unsigned long long stride = (static_cast<unsigned long long>(bih.biBitCount) *
                                         static_cast<unsigned long long>(bih.biWidth) +
                                     31) /
                                    32 * 4;
  return static_cast<size_t>(stride * static_cast<unsigned long long>(bih.biHeight));
}

// Whether the colour table that a DIB section takes from the header (up to 2^biBitCount
// entries for depths up to 8) lies inside a resource of dwSize bytes.
bool TableFits(const BITMAPINFOHEADER& bih, int nColors, DWORD dwSize) {
  if (bih.biBitCount == 0 || bih.biBitCount > 8) return true;
  const int nFull = 1 << bih.biBitCount;
  const int nEntries = nColors < nFull ? nColors : nFull;
  return sizeof(BITMAPINFOHEADER) + 4ull * static_cast<unsigned long long>(nEntries) <= dwSize;
}

}  // namespace

CDibBitmap::CDibBitmap()
    : m_nColors(0), m_pInfo(nullptr), m_pBits(nullptr), m_bm(), m_nHeight(0), m_nWidth(0) {}

CDibBitmap::~CDibBitmap() {
  // The members then go in reverse order (m_strPath, then m_palette with its palette), and
  // the CBitmap base deletes the DIB section last.
  if (!m_strPath.IsEmpty()) delete[] reinterpret_cast<BYTE*>(m_pInfo);
}

void CDibBitmap::Draw(CDC* pDC) {
  CPalette* pOldPalette = nullptr;
  if (m_palette.m_hObject != nullptr) {
    pOldPalette = pDC->SelectPalette(&m_palette, FALSE);
    pDC->RealizePalette();
  }
  CDC dcMem;
  dcMem.CreateCompatibleDC(pDC);
  CBitmap* pOldBitmap = dcMem.SelectObject(this);
  pDC->BitBlt(0, 0, m_nWidth, m_nHeight, &dcMem, 0, 0, SRCCOPY);
  dcMem.SelectObject(pOldBitmap);
  if (pOldPalette != nullptr) pDC->SelectPalette(pOldPalette, TRUE);
  dcMem.DeleteDC();
}

BOOL CDibBitmap::LoadFromResource(UINT nID) {
  if (!m_strPath.IsEmpty()) {
    delete[] reinterpret_cast<BYTE*>(m_pInfo);
    m_pInfo = nullptr;
    m_strPath.Empty();
  }

  HRSRC hRsrc = ::FindResource(nullptr, MAKEINTRESOURCE(nID), RT_BITMAP);
  if (hRsrc == nullptr) return FALSE;
  HGLOBAL hData = ::LoadResource(nullptr, hRsrc);
  if (hData == nullptr) return FALSE;
  m_pInfo = static_cast<BITMAPINFO*>(::LockResource(hData));
  if (m_pInfo == nullptr) return FALSE;
  // A resource too short for its own header, colour table or pixel rows is refused rather
  // than read past its end.
  const DWORD dwSize = ::SizeofResource(nullptr, hRsrc);
  if (dwSize < sizeof(BITMAPINFOHEADER)) return FALSE;

  m_nColors = ColorCount(m_pInfo->bmiHeader);
  const unsigned long long nOffset =
      m_pInfo->bmiHeader.biSize + (m_nColors <= 256 ? 4ull * m_nColors : 0ull);
  if (nOffset > dwSize || !TableFits(m_pInfo->bmiHeader, m_nColors, dwSize)) return FALSE;
  const BYTE* pSource = reinterpret_cast<const BYTE*>(m_pInfo) + nOffset;

  CWindowDC dcScreen(nullptr);
  void* pBits = nullptr;
  HBITMAP hBitmap = ::CreateDIBSection(dcScreen.m_hDC, m_pInfo, DIB_RGB_COLORS, &pBits, nullptr, 0);
  m_pBits = static_cast<BYTE*>(pBits);
  if (hBitmap == nullptr) return FALSE;
  const size_t nBytes = PixelBytes(m_pInfo->bmiHeader);
  if (nBytes > dwSize - nOffset) {
    ::DeleteObject(hBitmap);
    m_pBits = nullptr;
    return FALSE;
  }
  memcpy(m_pBits, pSource, nBytes);

  DeleteObject();
  if (!Attach(hBitmap)) {  // no memory for the handle map's entry
    ::DeleteObject(hBitmap);
    m_pBits = nullptr;
    return FALSE;
  }
  GetObject(sizeof(BITMAP), &m_bm);
  m_nWidth = m_bm.bmWidth;
  m_nHeight = m_bm.bmHeight;

  CreateDibPalette();
  // An image with a colour table is not loaded without its palette.
  if (m_nColors > 0 && m_palette.GetSafeHandle() == nullptr) {
    DeleteObject();
    m_pInfo = nullptr;
    m_pBits = nullptr;
    return FALSE;
  }
  return TRUE;
}

BOOL CDibBitmap::LoadFromFile(const CString& strPath) {
  if (!m_strPath.IsEmpty()) {
    delete[] reinterpret_cast<BYTE*>(m_pInfo);
    m_pInfo = nullptr;
    m_strPath.Empty();
  }

  CFile file;
  if (!file.Open(strPath, CFile::modeRead | CFile::shareExclusive)) return FALSE;

  BITMAPFILEHEADER bmfh;
  if (file.Read(&bmfh, sizeof(bmfh)) != sizeof(bmfh) || bmfh.bfType != 0x4D42) {
    file.Close();
    return FALSE;
  }

  // The block starts zeroed, so a file shorter than the block leaves zeros behind it.
  m_pInfo = reinterpret_cast<BITMAPINFO*>(new BYTE[kInfoBlockSize]());
  CBitmap section;  // deletes the new DIB section if a file error leaves this function
  try {
    file.Read(m_pInfo, kInfoBlockSize);
    m_nColors = ColorCount(m_pInfo->bmiHeader);

    CWindowDC dcScreen(nullptr);
    void* pBits = nullptr;
    HBITMAP hBitmap =
        ::CreateDIBSection(dcScreen.m_hDC, m_pInfo, DIB_RGB_COLORS, &pBits, nullptr, 0);
    m_pBits = static_cast<BYTE*>(pBits);
    if (hBitmap == nullptr) {
      file.Close();
      delete[] reinterpret_cast<BYTE*>(m_pInfo);
      m_pInfo = nullptr;
      return FALSE;
    }
    section.Attach(hBitmap);

    // bfOffBits beyond what a seek can express raises the file error like any bad seek.
    file.Seek(static_cast<LONG>(bmfh.bfOffBits), CFile::begin);
    // bfSize - bfOffBits bytes, none when bfSize is the smaller, never more than the block.
    const size_t nWanted = bmfh.bfSize > bmfh.bfOffBits ? bmfh.bfSize - bmfh.bfOffBits : 0;
    const size_t nBlock = PixelBytes(m_pInfo->bmiHeader);
    file.Read(m_pBits, static_cast<UINT>(nWanted < nBlock ? nWanted : nBlock));
    file.Close();
  } catch (...) {
    delete[] reinterpret_cast<BYTE*>(m_pInfo);
    m_pInfo = nullptr;
    m_pBits = nullptr;
    throw;
  }

  DeleteObject();
  HBITMAP hBitmap = static_cast<HBITMAP>(section.Detach());
  if (!Attach(hBitmap)) {  // no memory for the handle map's entry
    ::DeleteObject(hBitmap);
    delete[] reinterpret_cast<BYTE*>(m_pInfo);
    m_pInfo = nullptr;
    m_pBits = nullptr;
    return FALSE;
  }
  GetObject(sizeof(BITMAP), &m_bm);
  m_nWidth = m_bm.bmWidth;
  m_nHeight = m_bm.bmHeight;

  CreateDibPalette();
  // An image with a colour table is not loaded without its palette.
  if (m_nColors > 0 && m_palette.GetSafeHandle() == nullptr) {
    DeleteObject();
    delete[] reinterpret_cast<BYTE*>(m_pInfo);
    m_pInfo = nullptr;
    m_pBits = nullptr;
    return FALSE;
  }
  m_strPath = strPath;
  return TRUE;
}

void CDibBitmap::CreateDibPalette() {
  m_palette.DeleteObject();
  if (m_nColors <= 0) return;

  if (m_nColors <= 256) {
    std::vector<BYTE> buffer(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * (m_nColors - 1));
    LOGPALETTE* pLogPal = reinterpret_cast<LOGPALETTE*>(buffer.data());
    pLogPal->palVersion = 0x300;
    pLogPal->palNumEntries = static_cast<WORD>(m_nColors);
    PALETTEENTRY* pEntries = pLogPal->palPalEntry;
    const BYTE* pTable = reinterpret_cast<const BYTE*>(m_pInfo) + sizeof(BITMAPINFOHEADER);
    for (int i = 0; i < m_nColors; i++) {
      RGBQUAD quad;
      memcpy(&quad, pTable + 4 * i, sizeof(quad));
      pEntries[i].peRed = quad.rgbRed;
      pEntries[i].peGreen = quad.rgbGreen;
      pEntries[i].peBlue = quad.rgbBlue;
      pEntries[i].peFlags = 0;
    }
    m_palette.CreatePalette(pLogPal);
  } else {
    CWindowDC dcScreen(nullptr);
    m_palette.CreateHalftonePalette(&dcScreen);
  }
}
