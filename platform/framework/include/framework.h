// The class library's public header: the one header the program includes.
#pragma once

#include "kernel/kernel.h"
#include "kernel/types.h"
#include "framework/object.h"
#include "framework/afxres.h"
#include "framework/cmdtarget.h"
#include "framework/wnd.h"
#include "framework/winapp.h"
