// Free Move: two butterflies wander in random diagonal legs, held inside the canvas;
// m_sprite1 behind the lattice at full speed, m_sprite2 in front of it at half speed.
#include <cstdlib>
#include <ctime>

#include "FrameWait.h"
#include "MainFrame.h"
#include "Steps.h"

// v held to 0 to nMax; 0 whenever nMax is negative.
static int Clamp(int v, int nMax) {
  if (v > nMax) v = nMax;
  if (v < 0) v = 0;
  return v;
}

void CMainFrame::FreeMove() {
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
  m_list.AddSorted(&m_sprite3, 1);  // the lattice, between the two
  m_list.AddSorted(&m_sprite2, 2);
  SelectScenePalette(&dc, &save);

  int x1 = 10, y1 = 10, s1 = 0;
  int x2 = 260, y2 = 260, s2 = 1;
  srand((unsigned)time(NULL));
  m_sprite3.SetPosition(92, 92, 0);

  for (int n = 0; n < 2000; n++) {
    x1 += g_freeSteps[s1].dx;
    y1 += g_freeSteps[s1].dy;
    if (n % 18 == 17) s1 = rand() % 4;  // the new leg starts with the next frame
    x1 = Clamp(x1, m_canvas.m_nWidth - m_sprite1.m_nFrameWidth);
    y1 = Clamp(y1, m_canvas.m_nHeight - m_sprite1.m_nHeight);
    m_sprite1.SetPosition(x1, y1, (n / 3) % m_sprite1.m_nFrames);

    if (n % 2 == 0) {
      x2 += g_freeSteps[s2].dx;
      y2 += g_freeSteps[s2].dy;
      if (n % 18 == 8) s2 = rand() % 4;
      x2 = Clamp(x2, m_canvas.m_nWidth - m_sprite2.m_nFrameWidth);
      y2 = Clamp(y2, m_canvas.m_nHeight - m_sprite2.m_nHeight);
      m_sprite2.SetPosition(x2, y2, (n / 3) % m_sprite2.m_nFrames);
    }

    m_list.DrawAll(&dc);
    FrameWait(20);
  }

  EndScene(&dc, &dcBackground, &dcCanvas, save);
}
