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

// Removes the replacement temporaries that a run killed while it saved left
// in the program directory, beside the configuration files and in the work
// directory (RemoveLeftoverTemporaries). Called once the configuration is
// read, before anything is written.
void RemoveLeftovers();

// Writes "graphics.ini", has the toolkit drop every screen image and saved
// hit-region set it keeps, deletes the run's temporaries from the work
// directory ("ico.tmp", "ovscr00?.bin", "*.ovm") and ends the program with
// exit code 0 when asked to.
void EndSession(bool end_program);

// Connects the toolkit to the configuration just read: font, icon and help
// file places, the tidying-up after a fatal toolkit error, and every
// module's hooks.
void ConnectToolkit();
// What a fatal toolkit error does: tidies up as EndSession does (once, even
// when the tidying-up itself fails fatally), shows the message in text mode
// and ends with the toolkit's exit code.
[[noreturn]] void EndAfterToolkitError(const std::string& message);

struct StartupState {
  bool ending_after_error = false;
  // What the configuration files said was wrong with them, shown once the
  // desktop is up.
  std::vector<std::string> pending_warnings;
};
extern StartupState g_startup;

// Prints the lines at the text position (on standard output without a
// display), waits for a key when asked, switches to text mode and ends with
// the exit code.
[[noreturn]] void EndWithFatalMessage(const std::vector<std::string>& lines, int exit_code,
                                      bool wait_for_key = true);
// The message and exit code of a configuration that could not be read.
[[noreturn]] void EndWithConfigError(const ConfigReport& report);

// Fatal messages stand on lines of their own, wrapped between words.
inline constexpr size_t kMessageColumns = 79;
std::vector<std::string> WrapMessageLine(std::string_view line, size_t width);

// The warnings of the configuration just read: written to standard error at
// once and kept for ShowStartupWarnings.
void NoteStartupWarnings(const std::vector<std::string>& warnings);
// Shows the kept warnings in message boxes (the first few, then how many more
// there were) and forgets them. The desktop calls it once it is drawn.
inline constexpr size_t kShownStartupWarnings = 3;
void ShowStartupWarnings();
