// CSpriteApp: the application object.
#pragma once

#include "framework.h"

class CSpriteApp : public CWinApp {
 public:
  CSpriteApp();

  CString m_strWndClass;  // the frame's window class, registered by InitInstance

  virtual BOOL InitInstance();

 protected:
  DECLARE_MESSAGE_MAP()
};
