// What the two scenes share: the guarded command handlers, and the set-up and tear-down of
// the drawing surfaces around a scene's frames.
#include <new>

#include "FrameWait.h"
#include "MainFrame.h"

static HBITMAP HandleOf(CBitmap* pBitmap) {
  return pBitmap != NULL ? (HBITMAP)pBitmap->GetSafeHandle() : NULL;
}

void CMainFrame::OnFreeMove() { RunScene(&CMainFrame::FreeMove); }

void CMainFrame::OnAgainstMove() { RunScene(&CMainFrame::AgainstMove); }

// Runs a scene body inside the guard. The quit signal leaves the body at once; FrameWait has
// taken the quit message out of the queue, so it is posted again for the message loop to end
// the program. After a close the frame object is deleted by then: that path touches nothing
// of it.
void CMainFrame::RunScene(void (CMainFrame::*pfnScene)()) {
  try {
    (this->*pfnScene)();
  } catch (const STRUCTURED_EXCEPTION& e) {
    const DWORD dwCode = e.code();
    if (dwCode != EXCEPTION_QUIT_APP) throw;
    ::PostQuitMessage(0);
  } catch (CResourceException* e) {
    // The set-up could not have its device contexts or select its images: the scene ends
    // without a frame, and the Go commands come back.
    e->Delete();
    m_list.RemoveAll();
    m_bBusy = FALSE;
  } catch (CMemoryException* e) {
    // The same when the memory for the set-up's wrappers or the list's blocks ran out.
    e->Delete();
    m_list.RemoveAll();
    m_bBusy = FALSE;
  } catch (const std::bad_alloc&) {
    m_list.RemoveAll();
    m_bBusy = FALSE;
  }
}

// After the client DC is taken: two memory DCs holding the images, the sprites bound to them,
// and the canvas reset to the pristine background. A DC that cannot be created or an image that
// cannot be selected raises the resource exception, as the client DC's wrapper does when it
// gets no DC; the keyed drawing needs the canvas DC to hold m_canvas.
void CMainFrame::BeginScene(CDC* pDC, CDC* pBackDC, CDC* pCanvasDC, SCENESAVE* pSave) {
  if (!pBackDC->CreateCompatibleDC(pDC) || !pCanvasDC->CreateCompatibleDC(pDC))
    AfxThrowResourceException();
  pSave->hOldBackground = HandleOf(pBackDC->SelectObject(&m_background));
  if (pSave->hOldBackground == NULL) AfxThrowResourceException();
  pSave->hOldCanvas = HandleOf(pCanvasDC->SelectObject(&m_canvas));
  if (pSave->hOldCanvas == NULL) AfxThrowResourceException();

  m_sprite1.Bind(pCanvasDC, pBackDC);
  m_sprite2.Bind(pCanvasDC, pBackDC);
  m_sprite3.Bind(pCanvasDC, pBackDC);

  pCanvasDC->BitBlt(0, 0, m_background.m_nWidth, m_background.m_nHeight, pBackDC, 0, 0, SRCCOPY);
}

// Once the list holds the scene's sprites: the canvas palette is the window's for the scene.
void CMainFrame::SelectScenePalette(CDC* pDC, SCENESAVE* pSave) {
  CPalette* pOldPalette = pDC->SelectPalette(&m_canvas.m_palette, FALSE);
  pSave->hOldPalette = pOldPalette != NULL ? (HPALETTE)pOldPalette->GetSafeHandle() : NULL;
  pDC->RealizePalette();
}

// After the last frame: the window's previous palette back in background mode, the list
// emptied, each memory DC's previous bitmap back, and the Go commands enabled again. The body's
// DC objects then release the client DC and delete the canvas DC and the background DC, in
// that order.
void CMainFrame::EndScene(CDC* pDC, CDC* pBackDC, CDC* pCanvasDC, const SCENESAVE& save) {
  if (save.hOldPalette != NULL) ::SelectPalette(pDC->GetSafeHdc(), save.hOldPalette, TRUE);
  m_list.RemoveAll();
  ::SelectObject(pBackDC->GetSafeHdc(), save.hOldBackground);
  ::SelectObject(pCanvasDC->GetSafeHdc(), save.hOldCanvas);
  m_bBusy = FALSE;
}
