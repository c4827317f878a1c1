// FrameWait: the paced wait after each frame of a scene, and the quit signal that it raises.
#pragma once

#include "framework.h"

// Raised by FrameWait when the message pump takes the quit message during a scene; caught
// only by the scene guard. Informational severity, customer bit, facility 0, code 1.
#define EXCEPTION_QUIT_APP 0x60000001

// What RaiseException throws: a guard catches it and reads its code().
typedef wevo::kernel::StructuredException STRUCTURED_EXCEPTION;

// Waits until dwMilliseconds have passed by the tick count since the call, dispatching every
// queued message and running the framework's idle processing meanwhile; the queue is drained
// and the idle step runs at least once, even for 0. Raises EXCEPTION_QUIT_APP
// (non-continuable, no arguments) once the pump has taken the quit message, which is then
// gone from the queue. Temporary wrapper objects obtained before the call are freed by it.
void FrameWait(DWORD dwMilliseconds);
