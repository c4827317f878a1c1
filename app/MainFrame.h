// CMainFrame: the one window, its five images and the sprite list.
#pragma once

#include "DibBitmap.h"
#include "KeySprite.h"
#include "SpriteList.h"
#include "framework.h"

class CMainFrame : public CFrameWnd {
  DECLARE_DYNCREATE(CMainFrame)

 public:
  CMainFrame();
  virtual ~CMainFrame();

  void LoadImages();

  CDibBitmap m_background;  // the pristine sky: erase source, and the window's size
  CDibBitmap m_canvas;      // the back buffer every frame is composed in
  CKeySprite m_sprite1;
  CKeySprite m_sprite2;
  CKeySprite m_sprite3;
  CSpriteList m_list;  // the running scene's sprites, back to front
  BOOL m_bBusy;        // a scene is running

 protected:
  // What a scene's set-up replaced, for its tear-down to put back. Handles, not wrapper
  // objects: the idle processing inside FrameWait frees the temporary wrappers.
  struct SCENESAVE {
    HBITMAP hOldBackground;
    HBITMAP hOldCanvas;
    HPALETTE hOldPalette;
  };

  void RunScene(void (CMainFrame::*pfnScene)());
  void BeginScene(CDC* pDC, CDC* pBackDC, CDC* pCanvasDC, SCENESAVE* pSave);
  void SelectScenePalette(CDC* pDC, SCENESAVE* pSave);
  void EndScene(CDC* pDC, CDC* pBackDC, CDC* pCanvasDC, const SCENESAVE& save);
  void FreeMove();
  void AgainstMove();

  afx_msg void OnPaint();
  afx_msg void OnFreeMove();
  afx_msg void OnAgainstMove();
  afx_msg void OnUpdateMove(CCmdUI* pCmdUI);
  DECLARE_MESSAGE_MAP()
};
