// The class library's public header: the one header the program includes.
#pragma once

#include "kernel/kernel.h"
#include "kernel/types.h"
#include "framework/object.h"
