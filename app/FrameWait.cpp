#include "FrameWait.h"

void FrameWait(DWORD dwMilliseconds) {
  const DWORD dwStart = ::GetTickCount();
  MSG msg;
  do {
    while (::PeekMessage(&msg, NULL, 0, 0, PM_NOREMOVE)) {
      if (!AfxGetApp()->PumpMessage())
        ::RaiseException(EXCEPTION_QUIT_APP, EXCEPTION_NONCONTINUABLE, 0, NULL);
    }
    LONG lIdleCount = 0;
    while (AfxGetApp()->OnIdle(lIdleCount++)) {
    }
    // Unsigned, so that a wait across the tick count's wrap still ends on time.
  } while (::GetTickCount() - dwStart < dwMilliseconds);
}
