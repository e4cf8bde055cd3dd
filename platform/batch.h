#pragma once
// The batch interpreter that runs "ovheltmp.bat": the start command runs it
// after the shell has handed over, and the shell runs it itself while it
// waits. It understands the lines the system writes:
//   "@echo off", "rem ...", "echo TEXT >FILE" (also ">>FILE"), "del FILE >nul",
//   a drive line "C:", "cd PATH", "call COMMAND" (and "call " + any of these)
//   and "orvane". Command words are matched without regard to case.
// The interpreter's current directory is the DOS current drive and directory
// (platform/dos.h), so "cd" and drive lines change them and the process's
// working directory, and the caller continues from there. Every other line,
// and every "call" of something else, runs with /bin/sh -c in that directory.
// Nothing is expanded ("%" stays as it is). While text programs run on the
// text screen's terminal (platform/terminal.h), what "echo" and "pause" write
// and the interpreter's own complaints ("Bad command or file name", "Invalid
// directory"...) appear there too, after the last program's output, and
// "pause" waits for a key typed in the window (or a script's); otherwise on
// standard output (the complaints on standard error).
// A line that names a DOS program (platform/dosbox.h: an "MZ" file, an EXE,
// COM or BAT file the host cannot run), by a DOS name or path, a quoted DOS
// path, or a host path as the system quotes it, runs that program in DOSBox
// with the rest of the line as its command tail; batch files of the user's
// are DOS programs too. Without DOSBox the user is told how to get it.
// "::" comments and "pause" (writes "Press any key to continue . . ." and
// waits for a key; a menu entry's command line may be "pause", to keep a
// short program's output on the screen) are handled besides the words
// above. "echo" writes its file directly
// (text without the blanks before ">", CR LF after it; a symbolic link is
// refused); "del" removes exactly the one file named, wildcards included
// literally. Lines end with CR LF or LF.

#include <string>
#include <string_view>

#include "platform/dos_error.h"

struct BatchOutcome {
  DosError error = DosError::kNone;  // the batch file could not be read or was refused
  bool restart_shell = false;        // an "orvane" line was reached (the rest is not run)
  int last_exit = 0;                 // exit status of the last command run
  std::string final_directory;       // the interpreter's DOS directory at the end
  // The last handled line that failed (a "cd" to a missing directory, an
  // unmapped drive, an "echo" or "del" that could not be done); the lines
  // after it still run, as DOS does.
  DosError line_error = DosError::kNone;
};

// Runs the batch file. It is refused (kPermissionDenied) unless it is a
// regular file (not a link) owned by the user and not writable by group or
// others; over 1 MiB: kPathFileAccess.
BatchOutcome RunBatchFile(std::string_view dos_name);
// Runs one line; used by RunBatchFile and by tests.
BatchOutcome RunBatchLine(std::string_view line);
