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
