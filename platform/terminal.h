#pragma once
// The terminal: while a text program runs and a window or an input script
// shows the text screen, that screen is the program's terminal.
//
// The program gets a pseudo-terminal of 80 x 25 cells (TERM=xterm-16color).
// What it writes is interpreted by libvterm and drawn into the text cells
// with the code page 437 font and the 16 colours; keys from the display's key
// queue (the window's or the script's) reach it as a terminal sends them,
// through libvterm's keyboard functions, which follow the modes the program
// set (application cursor keys and the like).
//
// Processes while a text program runs:
//   runner    the program that started it (the shell, or the start command
//             for the restart batch file); waits for the host as for any
//             child, keeping its window alive when it shows one
//   host      forked from the runner; leads the terminal's session, owns
//             the pseudo-terminal's master side and the emulator, draws into
//             the display segment and tells the owner, reads the keys (and,
//             under a script, polls the script, so that `type`, `key`,
//             `textdump` and `snap` go on)
//   program   the text program, in a process group of its own that is the
//             terminal's foreground group (Ctrl+C reaches it); the host ends
//             with its exit status. What the program leaves running in the
//             background is not hung up by its end.
// The host sleeps in poll() on the master, a signal descriptor for SIGCHLD
// (a stopped program is continued at once: nothing here could resume it)
// and an event descriptor that a relay thread signals when input is written
// (the display's input futex cannot be polled). It draws only the cells that
// changed. The window size stays 80 x 25: a program that changes it is set
// back (and told so by SIGWINCH), and the emulator ignores resize requests.
//
// Without a window and without a script, text programs run on the terminal
// the start command was started from, as before (TextProgramsRunOnTerminal).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display.h"

struct VTerm;
struct VTermScreen;

inline constexpr int kTerminalRows = kTextModeRows;
inline constexpr int kTerminalColumns = kTextColumns;
inline constexpr const char* kTerminalType = "xterm-16color";
// What a character the font lacks, without a close likeness, is shown as.
inline constexpr uint8_t kMissingCharacter = '?';
inline constexpr int kTerminalForeground = 7;  // the default colours
inline constexpr int kTerminalBackground = 0;

// ---- Mapping ------------------------------------------------------------------

// The palette colour (0-15) of a terminal colour index 0-15 (black, red,
// green, yellow, blue, magenta, cyan, white, then the bright ones).
int PaletteColourOfAnsi(int ansi_index);
// The palette colour nearest to an RGB colour (the lowest index on a tie).
int NearestPaletteColour(int red, int green, int blue);
// The code page 437 code shown for a Unicode character: its own code, else a
// close likeness (box drawing, dashes, quotes, accented letters), else
// kMissingCharacter.
uint8_t TerminalCharacterCode(char32_t code_point);

// ---- The emulator -------------------------------------------------------------

// How one cell is drawn.
struct TerminalCellLook {
  uint8_t code = ' ';
  uint8_t foreground = kTerminalForeground;
  uint8_t background = kTerminalBackground;
  uint8_t bar_rows = 0;  // 1 underlined, 2 the cursor is here
  bool operator==(const TerminalCellLook&) const = default;
};

// One terminal. Its address is handed to libvterm: it is not moved or copied
// while open.
struct Terminal {
  VTerm* vterm = nullptr;
  VTermScreen* screen = nullptr;
  // The cells the program changed since the last draw (0-based, inclusive;
  // none when changed_top > changed_bottom).
  int changed_top = kTerminalRows, changed_bottom = -1;
  int changed_left = kTerminalColumns, changed_right = -1;
  int cursor_row = 0, cursor_column = 0;
  bool cursor_visible = true;
  bool drawn_once = false;
  std::array<TerminalCellLook, kTerminalRows * kTerminalColumns> shown{};
  // Bytes for the program: typed keys and the terminal's answers to queries.
  std::string to_program;
};

bool OpenTerminal(Terminal& terminal);
void CloseTerminal(Terminal& terminal);
// The program's output.
void FeedTerminal(Terminal& terminal, std::string_view bytes);
// A DOS key text (one character, or 0 and a scan code) as the terminal sends
// it, appended to to_program. Keys without a terminal form are dropped.
void SendKeyToTerminal(Terminal& terminal, std::string_view dos_key);
// How the cell at (row, column), 0-based, is to be drawn now.
TerminalCellLook TerminalCellAt(const Terminal& terminal, int row, int column);
// Draws the cells whose look changed since the last draw (all of them the
// first time) into the text cells of the display. Returns how many it drew.
int DrawTerminal(Terminal& terminal);

// ---- What the text screen keeps between programs ----------------------------

// The terminal's screen without its cursor, and where the cursor is. What a
// program leaves on the text screen stays there for the next one (and for
// the batch interpreter's own lines), as on DOS: each goes on below it,
// with the cursor where the last one left it.
struct TerminalScreen {
  std::array<TerminalCellLook, kTerminalRows * kTerminalColumns> cells{};
  int cursor_row = 0, cursor_column = 0;
};
TerminalScreen ScreenOfTerminal(const Terminal& terminal);
// Makes a freshly opened terminal show `screen`: its characters, colours
// and underlines, and the cursor where it was.
void RestoreTerminalScreen(Terminal& terminal, const TerminalScreen& screen);
// What the last terminal of this program left on the text screen, while
// the screen still shows it (nothing has drawn since and it is still in
// text mode); nullptr otherwise.
const TerminalScreen* ScreenLeftOnTerminal();

// ---- Running a program --------------------------------------------------------

// True when a text program started now runs on the terminal: the display is
// in text mode and a window or an input script shows it.
bool TextProgramsRunOnTerminal();
// Runs argv (argv[0] looked up along PATH when search_path) in host_dir on a
// new terminal and waits for it, as above. False, with nothing started, when
// no pseudo-terminal can be had; else exit_status is the program's (128 +
// signal for a signal; 127 when it could not be started).
bool RunOnTerminal(const std::vector<std::string>& argv, const std::string& host_dir,
                   bool search_path, int& exit_status);
// Writes `text` (code page 437; "\r\n" ends a line) on the text screen's
// terminal after what the last program left there, as a program would, and
// shows it. The batch interpreter's own lines ("echo", "pause") go this way.
// False, with nothing written, when text programs do not run on the terminal.
bool WriteOnTerminal(std::string_view text);
