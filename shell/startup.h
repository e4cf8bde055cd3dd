#pragma once
// The shell from its start until the desktop takes over, the start font, and
// the tidying-up at the end of a run.
//
// Exit codes: 0, 8 (no graphics display), 9 (start font missing),
// 10 ("orvane.ini" missing or unreadable).

#include <string>
#include <string_view>
#include <vector>

#include "shell/config.h"

// The program's entry. Any command tail prints the about text and ends with
// exit code 0 without reading a file. Never returns.
[[noreturn]] void StartShell(std::string_view command_tail);

// The fresh-start banner: "orvane.drw" along the search path, or a text
// banner without it.
void ShowBanner();
// The about text, in text mode (on standard output without a display).
void ShowAboutText();

// Makes sure the font file (ORVANE.OVF when none is named) is in the program
// directory and loads it; falls back to ORVANE.OVF, and ends the program with
// exit code 9 when that is missing too.
void LoadStartFont(std::string_view font_name = {});

// Writes "graphics.ini", deletes the run's temporaries from the work
// directory ("ico.tmp", "ovscr00?.bin", "*.ovm") and ends the program with
// exit code 0 when asked to.
void EndSession(bool end_program);

// Prints the lines at the text position (on standard output without a
// display), waits for a key when asked, switches to text mode and ends with
// the exit code.
[[noreturn]] void EndWithFatalMessage(const std::vector<std::string>& lines, int exit_code,
                                      bool wait_for_key = true);
// The message and exit code of a configuration that could not be read.
[[noreturn]] void EndWithConfigError(ConfigStatus status);
