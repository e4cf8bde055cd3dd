#pragma once
// Starting the toolkit, and the one way for any module to hand an unexpected
// file-service error to the window that owns the run (the desktop).
//
// StartToolkit registers, in one place, the drawers and event-loop hooks of
// every toolkit module. It is called once when the program starts and again
// whenever the event hooks were replaced as a whole.
//
// Unexpected errors. File services report numbered conditions (DosError).
// An operation that meets a number it has no message for raises it here and
// then returns to its caller as it would after a cancel; a modal window that
// sees UnexpectedErrorPending() after a poll closes the same way. The
// desktop's loop takes the number, shows "Unexpected error #N, aborting." and
// rebuilds the desktop. No exception and no jump crosses a module: every
// window on the way down closes through its ordinary path and restores what
// it saved. The first number raised is kept until it is taken.

#include "platform/dos_error.h"

struct ToolkitState {
  bool started = false;
  int unexpected_error = 0;  // 0: none pending
};
extern ToolkitState g_toolkit;
void ResetToolkitState();

void StartToolkit();

void RaiseUnexpectedError(int number);
void RaiseUnexpectedError(DosError error);
bool UnexpectedErrorPending();
// The pending number (0 when none), which is then no longer pending.
int TakeUnexpectedError();
