#pragma once
// The batch interpreter that runs "ovheltmp.bat": the start command runs it
// after the shell has handed over, and the shell runs it itself while it
// waits. It understands the lines the system writes:
//   "@echo off", "rem ...", "echo TEXT >FILE", "del FILE >nul", a drive
//   line "C:", "cd PATH", "call COMMAND" (and "call " + any of these) and
//   "orvane". "cd" and drive lines change the interpreter's own current
//   directory; other commands run with /bin/sh -c there. Nothing is expanded.

#include <string>
#include <string_view>

#include "platform/dos_error.h"

struct BatchOutcome {
  DosError error = DosError::kNone;  // the batch file could not be read or was refused
  bool restart_shell = false;        // an "orvane" line was reached (the rest is not run)
  int last_exit = 0;                 // exit status of the last command run
  std::string final_directory;       // the interpreter's DOS directory at the end
};

// Runs the batch file. It is refused (kPermissionDenied) unless it is a
// regular file owned by the user and not writable by others.
BatchOutcome RunBatchFile(std::string_view dos_name);
// Runs one line; used by RunBatchFile and by tests.
BatchOutcome RunBatchLine(std::string_view line);
