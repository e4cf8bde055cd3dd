#pragma once
// DOS services over the host, the environment and processes: variables in
// DOS form, recognising programs and running command lines and programs.

#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_error.h"

// ---- Environment and processes ----------------------------------------------

// "TEMP" and "PATH" in DOS form (host directories through the drive map, PATH
// entries joined with ";", entries outside every drive left out); other
// variables as they are.
std::string GetEnvironment(std::string_view name);
// The arguments after the program name joined by single blanks.
std::string CommandTail(int argc, char** argv);
// A file counts as a program by its extension (EXE, COM, BAT) or, for a
// regular file, an execute permission bit.
bool IsProgramFile(std::string_view dos_name);

// Runs command text with /bin/sh -c in a DOS directory (the current one when
// empty) and waits, keeping the display alive. Returns the exit status
// (128 + signal for a signal), or -1 when it could not be started. In text
// mode with a window or an input script, the command runs on the terminal
// of the text screen (platform/terminal.h); otherwise on the one this
// program was started from.
int RunCommandLine(std::string_view command, std::string_view dos_directory = {});
// Runs a program with an argument list, no shell involved. argv[0] in DOS
// form (a drive or "\") is mapped to its host path; a bare name is looked up
// along the host PATH; the other arguments are passed as they are. With
// end_with_caller the program is sent SIGHUP should this process die while
// it runs (a screen saver has nothing left to show then).
int RunProgram(const std::vector<std::string>& argv, std::string_view dos_directory = {},
               bool end_with_caller = false);

// Ends the program: closes files, detaches the display.
[[noreturn]] void ExitProgram(int exit_code);
