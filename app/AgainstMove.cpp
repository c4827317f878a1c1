// Against Move: the two butterflies fly to and fro along the diagonal, pass each other, and
// trade directions and depth every 100 frames. No chance and no clamping: every run is the
// same.
#include "FrameWait.h"
#include "MainFrame.h"
#include "Steps.h"

void CMainFrame::AgainstMove() {
  // Declared before the client DC, so that it is released before these two are deleted,
  // canvas DC first, whether the scene ends or the quit signal passes.
  CDC dcBackground;
  CDC dcCanvas;
  SCENESAVE save = {};

  m_bBusy = TRUE;
  CClientDC dc(this);
  BeginScene(&dc, &dcBackground, &dcCanvas, &save);
  m_list.RemoveAll();
  m_list.AddSorted(&m_sprite1, 0);
  m_list.AddSorted(&m_sprite2, 1);
  SelectScenePalette(&dc, &save);

  int x1 = 10, y1 = 10, s1 = 0;
  int x2 = 260, y2 = 260, s2 = 1;

  for (int n = 0; n < 2000; n++) {
    if (n % 100 == 99) {
      // Both turn, and the one behind comes to the front: n is above every priority.
      int s = s1;
      s1 = s2;
      s2 = s;
      m_list.ChangePriority((CKeySprite*)m_list.GetHead(), n);
    }
    x1 += g_againstSteps[s1].dx;
    y1 += g_againstSteps[s1].dy;
    m_sprite1.SetPosition(x1, y1, (n / 3) % m_sprite1.m_nFrames);
    x2 += g_againstSteps[s2].dx;
    y2 += g_againstSteps[s2].dy;
    m_sprite2.SetPosition(x2, y2, (n / 3) % m_sprite2.m_nFrames);

    m_list.DrawAll(&dc);
    FrameWait(20);
  }

  EndScene(&dc, &dcBackground, &dcCanvas, save);
}
