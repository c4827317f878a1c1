// The class library's public header: the one header the program includes.
#pragma once

#include "kernel/kernel.h"
#include "kernel/types.h"
#include "framework/object.h"
#include "framework/command_ids.h"
#include "framework/string.h"
#include "framework/exception.h"
#include "framework/ptrlist.h"
#include "framework/file.h"
#include "framework/gdi_object.h"
#include "framework/bitmap.h"
#include "framework/palette.h"
#include "framework/brush.h"
#include "framework/dc.h"
#include "framework/window_dc.h"
