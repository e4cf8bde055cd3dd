// The terminal of text programs (terminal.h).
//
// [SECTION] Mapping: colours and characters
// [SECTION] The emulator
// [SECTION] Keys
// [SECTION] Drawing
// [SECTION] The host: pseudo-terminal, program, loop
// [SECTION] Running a program
#include "platform/terminal.h"

#include <fcntl.h>
#include <linux/futex.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/input.h"
#include "platform/screen.h"
#include "platform/script.h"

// ---------------------------------------------------------------------------
// [SECTION] Mapping: colours and characters
// ---------------------------------------------------------------------------

namespace {

// Terminal colour order (red before blue) to palette order (blue first).
constexpr uint8_t kAnsiToPalette[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

struct Likeness {
  char32_t code_point;
  uint8_t code;
};

// Characters the font lacks, shown as a character it has that looks alike.
constexpr Likeness kLikenesses[] = {
    {0x00A4, 'o'},
    {0x00A6, '|'},
    {0x00A8, '"'},
    {0x00A9, 'c'},
    {0x00AE, 'R'},
    {0x00AF, '-'},
    {0x00B3, '3'},
    {0x00B4, '\''},
    {0x00B8, ','},
    {0x00B9, '1'},
    {0x00C0, 'A'},
    {0x00C1, 'A'},
    {0x00C2, 'A'},
    {0x00C3, 'A'},
    {0x00C8, 'E'},
    {0x00CA, 'E'},
    {0x00CB, 'E'},
    {0x00CC, 'I'},
    {0x00CD, 'I'},
    {0x00CE, 'I'},
    {0x00CF, 'I'},
    {0x00D0, 'D'},
    {0x00D2, 'O'},
    {0x00D3, 'O'},
    {0x00D4, 'O'},
    {0x00D5, 'O'},
    {0x00D7, 'x'},
    {0x00D8, 'O'},
    {0x00D9, 'U'},
    {0x00DA, 'U'},
    {0x00DB, 'U'},
    {0x00DD, 'Y'},
    {0x00E3, 'a'},
    {0x00F0, 'd'},
    {0x00F5, 'o'},
    {0x00F8, 'o'},
    {0x00FD, 'y'},
    {0x0152, 'O'},
    {0x0153, 'o'},
    {0x0160, 'S'},
    {0x0161, 's'},
    {0x017D, 'Z'},
    {0x017E, 'z'},
    {0x0141, 'L'},
    {0x0142, 'l'},
    {0x2010, '-'},
    {0x2011, '-'},
    {0x2012, '-'},
    {0x2013, '-'},
    {0x2014, '-'},
    {0x2015, '-'},
    {0x2016, 0xBA},
    {0x2017, '_'},
    {0x2018, '\''},
    {0x2019, '\''},
    {0x201A, ','},
    {0x201B, '\''},
    {0x201C, '"'},
    {0x201D, '"'},
    {0x201E, '"'},
    {0x201F, '"'},
    {0x2020, '+'},
    {0x2021, '+'},
    {0x2023, 0x10},
    {0x2024, '.'},
    {0x2026, '.'},
    {0x2030, '%'},
    {0x2032, '\''},
    {0x2033, '"'},
    {0x2039, '<'},
    {0x203A, '>'},
    {0x2044, '/'},
    {0x20AC, 'E'},
    {0x2122, 'T'},
    {0x21D0, 0x1B},
    {0x21D1, 0x18},
    {0x21D2, 0x1A},
    {0x21D3, 0x19},
    {0x2212, '-'},
    {0x2215, '/'},
    {0x2217, '*'},
    {0x2218, 0xF8},
    {0x2223, '|'},
    {0x2227, '^'},
    {0x22C5, 0xFA},
    {0x25AA, 0xFE},
    {0x25B4, 0x1E},
    {0x25B6, 0x10},
    {0x25B8, 0x10},
    {0x25BE, 0x1F},
    {0x25C0, 0x11},
    {0x25C2, 0x11},
    {0x25C6, 0x04},
    {0x25C7, 0x04},
    {0x25CF, 0x07},
    {0x25E6, 0x09},
    {0x2605, '*'},
    {0x2606, '*'},
    {0x2713, 0xFB},
    {0x2714, 0xFB},
    {0x2717, 'x'},
    {0x2718, 'x'},
    {0xFFFD, kMissingCharacter},
};

// The box-drawing block (U+2500-U+257F) without the double lines the font
// has: heavy, dashed, rounded and half lines become the light lines.
uint8_t BoxLikeness(char32_t code_point) {
  const int n = static_cast<int>(code_point) - 0x2500;
  struct Run {
    int first, last;
    uint8_t code;
  };
  constexpr Run kRuns[] = {
      {0x00, 0x01, 0xC4}, {0x02, 0x03, 0xB3}, {0x04, 0x05, 0xC4}, {0x06, 0x07, 0xB3},
      {0x08, 0x09, 0xC4}, {0x0A, 0x0B, 0xB3}, {0x0C, 0x0F, 0xDA}, {0x10, 0x13, 0xBF},
      {0x14, 0x17, 0xC0}, {0x18, 0x1B, 0xD9}, {0x1C, 0x23, 0xC3}, {0x24, 0x2B, 0xB4},
      {0x2C, 0x33, 0xC2}, {0x34, 0x3B, 0xC1}, {0x3C, 0x4B, 0xC5}, {0x4C, 0x4D, 0xC4},
      {0x4E, 0x4F, 0xB3}, {0x6D, 0x6D, 0xDA}, {0x6E, 0x6E, 0xBF}, {0x6F, 0x6F, 0xD9},
      {0x70, 0x70, 0xC0}, {0x71, 0x71, '/'},  {0x72, 0x72, '\\'}, {0x73, 0x73, 'X'},
      {0x74, 0x74, 0xC4}, {0x75, 0x75, 0xB3}, {0x76, 0x76, 0xC4}, {0x77, 0x77, 0xB3},
      {0x78, 0x78, 0xC4}, {0x79, 0x79, 0xB3}, {0x7A, 0x7A, 0xC4}, {0x7B, 0x7B, 0xB3},
      {0x7C, 0x7C, 0xC4}, {0x7D, 0x7D, 0xB3}, {0x7E, 0x7E, 0xC4}, {0x7F, 0x7F, 0xB3},
  };
  for (const Run& run : kRuns) {
    if (n >= run.first && n <= run.last) return run.code;
  }
  return 0;
}

// Block elements (U+2580-U+259F) the font lacks: the nearest half or whole.
uint8_t BlockLikeness(char32_t code_point) {
  switch (code_point) {
    case 0x2581:
      return '_';
    case 0x2582:
    case 0x2583:
    case 0x2596:
    case 0x2597:
      return 0xDC;  // lower half
    case 0x2585:
    case 0x2586:
    case 0x2587:
    case 0x2589:
    case 0x258A:
    case 0x258B:
    case 0x2599:
    case 0x259B:
    case 0x259C:
    case 0x259F:
      return 0xDB;  // full block
    case 0x258D:
    case 0x258E:
    case 0x258F:
      return 0xDD;  // left half
    case 0x2594:
    case 0x2598:
    case 0x259D:
      return 0xDF;  // upper half
    case 0x2595:
      return 0xDE;  // right half
    case 0x259A:
    case 0x259E:
      return 0xB1;  // medium shade
    default:
      return 0;
  }
}

}  // namespace

int PaletteColourOfAnsi(int ansi_index) {
  return kAnsiToPalette[ansi_index & 15];
}

int NearestPaletteColour(int red, int green, int blue) {
  int best = 0;
  int best_distance = INT_MAX;
  for (int colour = 0; colour < 16; ++colour) {
    const int dr = red - kPaletteRgb[colour][0];
    const int dg = green - kPaletteRgb[colour][1];
    const int db = blue - kPaletteRgb[colour][2];
    const int distance = dr * dr + dg * dg + db * db;
    if (distance < best_distance) {
      best = colour;
      best_distance = distance;
    }
  }
  return best;
}

uint8_t TerminalCharacterCode(char32_t code_point) {
  if (code_point >= 0x20 && code_point < 0x7F) return static_cast<uint8_t>(code_point);
  if (code_point < 0x20 || code_point == 0x7F) return kMissingCharacter;
  if (const int code = UnicodeToCp437(code_point); code > 0) return static_cast<uint8_t>(code);
  if (code_point >= 0x2500 && code_point <= 0x257F) {
    if (const uint8_t code = BoxLikeness(code_point); code != 0) return code;
  }
  if (code_point >= 0x2580 && code_point <= 0x259F) {
    if (const uint8_t code = BlockLikeness(code_point); code != 0) return code;
  }
  for (const Likeness& likeness : kLikenesses) {
    if (likeness.code_point == code_point) return likeness.code;
  }
  return kMissingCharacter;
}

// ---------------------------------------------------------------------------
// [SECTION] The emulator
// ---------------------------------------------------------------------------

namespace {

void MarkChanged(Terminal& terminal, int top, int bottom, int left, int right) {
  terminal.changed_top = std::max(0, std::min(terminal.changed_top, top));
  terminal.changed_bottom = std::min(kTerminalRows - 1, std::max(terminal.changed_bottom, bottom));
  terminal.changed_left = std::max(0, std::min(terminal.changed_left, left));
  terminal.changed_right = std::min(kTerminalColumns - 1, std::max(terminal.changed_right, right));
}

int OnDamage(VTermRect rect, void* user) {
  auto& terminal = *static_cast<Terminal*>(user);
  MarkChanged(terminal, rect.start_row, rect.end_row - 1, rect.start_col, rect.end_col - 1);
  return 1;
}

int OnMoveCursor(VTermPos pos, VTermPos old_pos, int visible, void* user) {
  auto& terminal = *static_cast<Terminal*>(user);
  MarkChanged(terminal, old_pos.row, old_pos.row, old_pos.col, old_pos.col);
  MarkChanged(terminal, pos.row, pos.row, pos.col, pos.col);
  terminal.cursor_row = pos.row;
  terminal.cursor_column = pos.col;
  terminal.cursor_visible = visible != 0;
  return 1;
}

int OnTerminalProperty(VTermProp property, VTermValue* value, void* user) {
  auto& terminal = *static_cast<Terminal*>(user);
  if (property == VTERM_PROP_CURSORVISIBLE) {
    terminal.cursor_visible = value->boolean != 0;
    MarkChanged(terminal, terminal.cursor_row, terminal.cursor_row, terminal.cursor_column,
                terminal.cursor_column);
  }
  return 1;
}

// The size stays 80 x 25 whatever the program asks for.
int OnResize(int, int, void*) {
  return 0;
}

void OnOutput(const char* bytes, size_t length, void* user) {
  static_cast<Terminal*>(user)->to_program.append(bytes, length);
}

constexpr VTermScreenCallbacks kScreenCallbacks = {
    OnDamage, nullptr, OnMoveCursor, OnTerminalProperty, nullptr, OnResize, nullptr, nullptr,
};

}  // namespace

bool OpenTerminal(Terminal& terminal) {
  CloseTerminal(terminal);
  terminal = Terminal{};
  terminal.vterm = vterm_new(kTerminalRows, kTerminalColumns);
  if (terminal.vterm == nullptr) return false;
  vterm_set_utf8(terminal.vterm, 1);
  vterm_output_set_callback(terminal.vterm, OnOutput, &terminal);
  terminal.screen = vterm_obtain_screen(terminal.vterm);
  vterm_screen_set_callbacks(terminal.screen, &kScreenCallbacks, &terminal);
  vterm_screen_enable_altscreen(terminal.screen, 1);
  vterm_screen_set_damage_merge(terminal.screen, VTERM_DAMAGE_SCROLL);
  vterm_screen_reset(terminal.screen, 1);
  return true;
}

void CloseTerminal(Terminal& terminal) {
  if (terminal.vterm != nullptr) vterm_free(terminal.vterm);
  terminal.vterm = nullptr;
  terminal.screen = nullptr;
}

void FeedTerminal(Terminal& terminal, std::string_view bytes) {
  if (terminal.vterm == nullptr || bytes.empty()) return;
  vterm_input_write(terminal.vterm, bytes.data(), bytes.size());
  vterm_screen_flush_damage(terminal.screen);
}

// ---------------------------------------------------------------------------
// [SECTION] Keys
// ---------------------------------------------------------------------------
//
// DOS key texts and what the terminal is asked to send for them:
//   Enter 13, Backspace 8, Tab 9, Esc 27      the keys Enter, Backspace, Tab, Escape
//   other control characters 1-31             themselves (Ctrl+letter)
//   Ctrl+Backspace 127                        Ctrl+H, as a terminal sends it
//   a code page 437 character                 its Unicode character
//   0 + F1-F12, arrows, Home, End, PgUp,      the key, with Shift, Ctrl or Alt when
//   PgDn, Ins, Del (and their Shift, Ctrl     the scan code says so
//   and Alt codes)
//   0 + Shift+Tab 15                          Tab with Shift
//   0 + Alt+letter, Alt+digit, Alt+- Alt+=    the character with Alt (Esc before it)

namespace {

struct KeyStroke {
  int key = VTERM_KEY_NONE;  // a VTermKey, or VTERM_KEY_NONE for a character
  uint32_t character = 0;
  int modifiers = VTERM_MOD_NONE;
};

constexpr char kAltRowQ[] = "qwertyuiop";  // scan codes 16-25
constexpr char kAltRowA[] = "asdfghjkl";   // 30-38
constexpr char kAltRowZ[] = "zxcvbnm";     // 44-50

// The cursor block's keys by the scan code of their plain form.
int CursorKeyOfScan(int scan) {
  switch (scan) {
    case 71:
      return VTERM_KEY_HOME;
    case 72:
      return VTERM_KEY_UP;
    case 73:
      return VTERM_KEY_PAGEUP;
    case 75:
      return VTERM_KEY_LEFT;
    case 77:
      return VTERM_KEY_RIGHT;
    case 79:
      return VTERM_KEY_END;
    case 80:
      return VTERM_KEY_DOWN;
    case 81:
      return VTERM_KEY_PAGEDOWN;
    case 82:
      return VTERM_KEY_INS;
    case 83:
      return VTERM_KEY_DEL;
    default:
      return VTERM_KEY_NONE;
  }
}

KeyStroke FunctionKey(int number, int modifiers) {
  return KeyStroke{VTERM_KEY_FUNCTION(number), 0, modifiers};
}

KeyStroke Character(uint32_t character, int modifiers) {
  return KeyStroke{VTERM_KEY_NONE, character, modifiers};
}

bool StrokeOfScan(int scan, KeyStroke& stroke) {
  if (scan >= 59 && scan <= 68) return stroke = FunctionKey(scan - 58, VTERM_MOD_NONE), true;
  if (scan >= 84 && scan <= 93) return stroke = FunctionKey(scan - 83, VTERM_MOD_SHIFT), true;
  if (scan >= 94 && scan <= 103) return stroke = FunctionKey(scan - 93, VTERM_MOD_CTRL), true;
  if (scan >= 104 && scan <= 113) return stroke = FunctionKey(scan - 103, VTERM_MOD_ALT), true;
  if (scan >= 133 && scan <= 140) {
    constexpr int kMods[] = {VTERM_MOD_NONE, VTERM_MOD_SHIFT, VTERM_MOD_CTRL, VTERM_MOD_ALT};
    const int n = scan - 133;
    return stroke = FunctionKey(11 + n % 2, kMods[n / 2]), true;
  }
  if (int key = CursorKeyOfScan(scan); key != VTERM_KEY_NONE) {
    return stroke = KeyStroke{key, 0, VTERM_MOD_NONE}, true;
  }
  // Ctrl and Alt forms of the cursor block: scan code and the plain key's code.
  constexpr int kCtrl[][2] = {{115, 75}, {116, 77}, {117, 79}, {118, 81}, {119, 71},
                              {132, 73}, {141, 72}, {145, 80}, {146, 82}, {147, 83}};
  for (const auto& pair : kCtrl) {
    if (pair[0] == scan)
      return stroke = KeyStroke{CursorKeyOfScan(pair[1]), 0, VTERM_MOD_CTRL}, true;
  }
  if (scan >= 151 && scan <= 163 && CursorKeyOfScan(scan - 80) != VTERM_KEY_NONE) {
    return stroke = KeyStroke{CursorKeyOfScan(scan - 80), 0, VTERM_MOD_ALT}, true;
  }
  if (scan >= 16 && scan <= 25) return stroke = Character(kAltRowQ[scan - 16], VTERM_MOD_ALT), true;
  if (scan >= 30 && scan <= 38) return stroke = Character(kAltRowA[scan - 30], VTERM_MOD_ALT), true;
  if (scan >= 44 && scan <= 50) return stroke = Character(kAltRowZ[scan - 44], VTERM_MOD_ALT), true;
  if (scan >= 120 && scan <= 128) {
    return stroke = Character(static_cast<uint32_t>('1' + scan - 120), VTERM_MOD_ALT), true;
  }
  switch (scan) {
    case 1:
      return stroke = KeyStroke{VTERM_KEY_ESCAPE, 0, VTERM_MOD_ALT}, true;
    case 14:
      return stroke = KeyStroke{VTERM_KEY_BACKSPACE, 0, VTERM_MOD_ALT}, true;
    case 15:
      return stroke = KeyStroke{VTERM_KEY_TAB, 0, VTERM_MOD_SHIFT}, true;
    case 28:
      return stroke = KeyStroke{VTERM_KEY_ENTER, 0, VTERM_MOD_ALT}, true;
    case 129:
      return stroke = Character('0', VTERM_MOD_ALT), true;
    case 130:
      return stroke = Character('-', VTERM_MOD_ALT), true;
    case 131:
      return stroke = Character('=', VTERM_MOD_ALT), true;
    case 148:
      return stroke = KeyStroke{VTERM_KEY_TAB, 0, VTERM_MOD_CTRL}, true;
    default:
      return false;
  }
}

bool StrokeOfCharacter(uint8_t code, KeyStroke& stroke) {
  switch (code) {
    case 0:
      return false;
    case '\r':
      return stroke = KeyStroke{VTERM_KEY_ENTER, 0, VTERM_MOD_NONE}, true;
    case '\b':
      return stroke = KeyStroke{VTERM_KEY_BACKSPACE, 0, VTERM_MOD_NONE}, true;
    case '\t':
      return stroke = KeyStroke{VTERM_KEY_TAB, 0, VTERM_MOD_NONE}, true;
    case 0x1B:
      return stroke = KeyStroke{VTERM_KEY_ESCAPE, 0, VTERM_MOD_NONE}, true;
    case 0x7F:
      return stroke = Character('\b', VTERM_MOD_NONE), true;
    default:
      break;
  }
  // Control characters are sent as they are; the rest as Unicode text.
  return stroke = Character(code < 0x20 ? code : Cp437ToUnicode(code), VTERM_MOD_NONE), true;
}

}  // namespace

void SendKeyToTerminal(Terminal& terminal, std::string_view dos_key) {
  if (terminal.vterm == nullptr) return;
  KeyStroke stroke;
  bool known = false;
  if (dos_key.size() == 1) {
    known = StrokeOfCharacter(static_cast<uint8_t>(dos_key[0]), stroke);
  } else if (dos_key.size() == 2 && dos_key[0] == '\0') {
    known = StrokeOfScan(static_cast<uint8_t>(dos_key[1]), stroke);
  }
  if (!known) return;
  const auto modifiers = static_cast<VTermModifier>(stroke.modifiers);
  if (stroke.key != VTERM_KEY_NONE) {
    vterm_keyboard_key(terminal.vterm, static_cast<VTermKey>(stroke.key), modifiers);
  } else {
    vterm_keyboard_unichar(terminal.vterm, stroke.character, modifiers);
  }
}

// ---------------------------------------------------------------------------
// [SECTION] Drawing
// ---------------------------------------------------------------------------

namespace {

int PaletteColourOf(const Terminal& terminal, VTermColor colour, bool foreground, bool bold) {
  if (foreground && VTERM_COLOR_IS_DEFAULT_FG(&colour)) {
    return bold ? kTerminalForeground + 8 : kTerminalForeground;
  }
  if (!foreground && VTERM_COLOR_IS_DEFAULT_BG(&colour)) return kTerminalBackground;
  if (VTERM_COLOR_IS_INDEXED(&colour)) {
    int index = colour.indexed.idx;
    if (index < 16) {
      // Bold shows as the bright form of the eight basic colours.
      if (foreground && bold && index < 8) index += 8;
      return PaletteColourOfAnsi(index);
    }
    vterm_screen_convert_color_to_rgb(terminal.screen, &colour);
  }
  return NearestPaletteColour(colour.rgb.red, colour.rgb.green, colour.rgb.blue);
}

}  // namespace

TerminalCellLook TerminalCellAt(const Terminal& terminal, int row, int column) {
  TerminalCellLook look;
  if (terminal.screen == nullptr) return look;
  VTermScreenCell cell{};
  if (vterm_screen_get_cell(terminal.screen, VTermPos{row, column}, &cell) == 0) return look;
  const uint32_t character = cell.chars[0];
  // 0 is an empty cell, all ones the right half of a double-width character.
  if (character != 0 && character != 0xFFFFFFFFu) look.code = TerminalCharacterCode(character);
  const bool bold = cell.attrs.bold != 0;
  int foreground = PaletteColourOf(terminal, cell.fg, true, bold);
  int background = PaletteColourOf(terminal, cell.bg, false, false);
  if (cell.attrs.reverse != 0) std::swap(foreground, background);
  look.foreground = static_cast<uint8_t>(foreground);
  look.background = static_cast<uint8_t>(background);
  if (cell.attrs.underline != 0) look.bar_rows = 1;
  if (terminal.cursor_visible && row == terminal.cursor_row && column == terminal.cursor_column) {
    look.bar_rows = 2;
    // A cursor in the cell's own background would not show.
    if (look.foreground == look.background) look.foreground = look.background ^ 15;
  }
  return look;
}

int DrawTerminal(Terminal& terminal) {
  if (terminal.screen == nullptr) return 0;
  int top = terminal.changed_top, bottom = terminal.changed_bottom;
  int left = terminal.changed_left, right = terminal.changed_right;
  if (!terminal.drawn_once) {
    top = left = 0;
    bottom = kTerminalRows - 1;
    right = kTerminalColumns - 1;
  }
  int drawn = 0;
  for (int row = top; row <= bottom; ++row) {
    for (int column = left; column <= right; ++column) {
      const TerminalCellLook look = TerminalCellAt(terminal, row, column);
      TerminalCellLook& shown =
          terminal.shown[static_cast<size_t>(row * kTerminalColumns + column)];
      if (terminal.drawn_once && look == shown) continue;
      DrawTextCell(row + 1, column + 1, look.code, look.foreground, look.background, look.bar_rows);
      shown = look;
      ++drawn;
    }
  }
  terminal.drawn_once = true;
  terminal.changed_top = kTerminalRows;
  terminal.changed_bottom = -1;
  terminal.changed_left = kTerminalColumns;
  terminal.changed_right = -1;
  return drawn;
}

TerminalScreen ScreenOfTerminal(const Terminal& terminal) {
  TerminalScreen screen;
  for (int row = 0; row < kTerminalRows; ++row) {
    for (int column = 0; column < kTerminalColumns; ++column) {
      TerminalCellLook look = TerminalCellAt(terminal, row, column);
      if (look.bar_rows == 2) {
        // The cell under the cursor, as it is without it.
        VTermScreenCell cell{};
        look.bar_rows = 0;
        if (terminal.screen != nullptr &&
            vterm_screen_get_cell(terminal.screen, VTermPos{row, column}, &cell) != 0 &&
            cell.attrs.underline != 0) {
          look.bar_rows = 1;
        }
      }
      screen.cells[static_cast<size_t>(row * kTerminalColumns + column)] = look;
    }
  }
  screen.cursor_row = terminal.cursor_row;
  screen.cursor_column = terminal.cursor_column;
  return screen;
}

namespace {

// The terminal colour that shows as palette colour `palette`.
int AnsiOfPalette(int palette) {
  for (int ansi = 0; ansi < 16; ++ansi) {
    if (kAnsiToPalette[ansi] == palette) return ansi;
  }
  return 7;
}

std::string ColourSelection(const TerminalCellLook& look) {
  const int foreground = AnsiOfPalette(look.foreground & 15);
  const int background = AnsiOfPalette(look.background & 15);
  std::string out = "\x1b[0;";
  if (look.bar_rows == 1) out += "4;";
  out += std::to_string(foreground < 8 ? 30 + foreground : 90 + foreground - 8) + ";";
  out += std::to_string(background < 8 ? 40 + background : 100 + background - 8) + "m";
  return out;
}

}  // namespace

void RestoreTerminalScreen(Terminal& terminal, const TerminalScreen& screen) {
  std::string bytes;
  bytes.reserve(kTerminalRows * kTerminalColumns * 4);
  for (int row = 0; row < kTerminalRows; ++row) {
    bytes += "\x1b[" + std::to_string(row + 1) + ";1H";
    TerminalCellLook current{};
    bool selected = false;
    for (int column = 0; column < kTerminalColumns; ++column) {
      const TerminalCellLook& look =
          screen.cells[static_cast<size_t>(row * kTerminalColumns + column)];
      TerminalCellLook colours = look;
      colours.code = ' ';
      if (!selected || !(colours == current)) {
        bytes += ColourSelection(colours);
        current = colours;
        selected = true;
      }
      AppendUtf8(bytes, look.code == 0 ? U' ' : Cp437ToUnicode(look.code));
    }
  }
  const int row = std::clamp(screen.cursor_row, 0, kTerminalRows - 1);
  const int column = std::clamp(screen.cursor_column, 0, kTerminalColumns - 1);
  bytes += "\x1b[0m\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
  FeedTerminal(terminal, bytes);
}

// ---------------------------------------------------------------------------
// [SECTION] The host: pseudo-terminal, program, loop
// ---------------------------------------------------------------------------

namespace {

constexpr int kCannotStartExit = 127;
constexpr size_t kReadChunk = 16384;
// Output read before the cells are drawn, so that a flood still shows.
constexpr size_t kReadPerDraw = 256 * 1024;
// Under a script, the real time a poll gives the program: the virtual step
// of a poll, so that `wait` lets about as much time pass for the program.
constexpr int kScriptPollMs = 1;
constexpr int kScriptWaitPollMs = 10;

winsize TerminalSize() {
  winsize size{};
  size.ws_row = kTerminalRows;
  size.ws_col = kTerminalColumns;
  size.ws_xpixel = kTerminalColumns * 8;
  size.ws_ypixel = kTerminalRows * 16;
  return size;
}

// In the program's process: a process group of its own in the terminal's
// session, the terminal's foreground group (SIGTTOU is still ignored, as in
// the host), the terminal as its standard streams, a clean environment, then
// the program.
[[noreturn]] void StartOnTerminal(int slave, const std::vector<std::string>& argv,
                                  const std::string& host_dir, bool search_path) {
  setpgid(0, 0);
  tcsetpgrp(slave, getpid());
  for (int fd = 0; fd <= 2; ++fd) {
    dup2(slave, fd);
    fcntl(fd, F_SETFD, 0);  // also when the terminal already was one of them
  }
  // The program gets its three streams and nothing of the display.
  close_range(3, ~0u, 0);
  for (int sig : {SIGINT, SIGQUIT, SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU, SIGHUP, SIGCHLD, SIGTERM})
    signal(sig, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  setenv("TERM", kTerminalType, 1);
  // The size comes from the terminal, not from what an outer shell exported.
  for (const char* name : {"COLUMNS", "LINES", "COLORTERM", "ORVANE_DISPLAY", "ORVANE_INPUT"})
    unsetenv(name);
  if (!host_dir.empty() && chdir(host_dir.c_str()) != 0) _exit(kCannotStartExit);
  std::vector<char*> pointers;
  for (const std::string& arg : argv)
    pointers.push_back(const_cast<char*>(arg.c_str()));
  pointers.push_back(nullptr);
  if (search_path) {
    execvp(pointers[0], pointers.data());
  } else {
    execv(pointers[0], pointers.data());
  }
  _exit(kCannotStartExit);
}

// Tells the owner that the picture changed (when a window shows it).
void TellOwner() {
  if (Display().owner_has_window == 0) return;
  const int fd = DisplayWakeDescriptor();
  if (fd < 0) return;
  const uint64_t one = 1;
  ssize_t ignored = write(fd, &one, sizeof one);
  (void)ignored;
}

// Signals `wake_fd` whenever input is written to the display (the input
// futex moves on from `seen`). Ends with the host.
void RelayInput(int wake_fd, uint32_t seen) {
  std::atomic<uint32_t>& word = Display().input_sequence;
  for (;;) {
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAIT, seen, nullptr, nullptr, 0);
    const uint32_t now = word.load(std::memory_order_acquire);
    if (now == seen) continue;
    seen = now;
    const uint64_t one = 1;
    ssize_t ignored = write(wake_fd, &one, sizeof one);
    (void)ignored;
  }
}

struct HostState {
  Terminal terminal;
  int master = -1;
  bool master_open = true;  // false once the program's side is gone
  pid_t program = -1;
  int child_signals = -1;  // SIGCHLD as a descriptor, -1 without one
  bool program_ended = false;
  int program_status = 0;  // waitpid's, once it ended
  bool status_known = false;
};

// Looks at the program after a SIGCHLD. A stopped program (a suspend
// command that stops its whole group) has nobody here to bring it back: it
// is continued at once, so that suspending does nothing, as on DOS.
void CheckProgram(HostState& host) {
  signalfd_siginfo info;
  while (read(host.child_signals, &info, sizeof info) > 0) {
  }
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(host.program, &status, WNOHANG | WUNTRACED);
    if (done < 0 && errno == EINTR) continue;
    if (done == host.program && WIFSTOPPED(status)) {
      kill(-host.program, SIGCONT);
      continue;
    }
    if (done == host.program) {
      host.program_status = status;
      host.status_known = true;
    }
    // Ended, or no such child any more.
    if (done != 0) host.program_ended = true;
    return;
  }
}

// Keys written to the display go to the program; mouse presses and wheel
// turns meanwhile mean nothing and are dropped, so that they do not reach
// the shell later.
void TakeInput(HostState& host) {
  LockDisplay();
  for (std::string key = PopKey(); !key.empty(); key = PopKey())
    SendKeyToTerminal(host.terminal, key);
  ButtonTransition transition;
  while (PopButtonTransition(transition)) {
  }
  Display().wheel_steps = 0;
  UnlockDisplay();
}

void WriteToProgram(HostState& host) {
  std::string& pending = host.terminal.to_program;
  while (!pending.empty()) {
    const ssize_t written = write(host.master, pending.data(), pending.size());
    if (written > 0) {
      pending.erase(0, static_cast<size_t>(written));
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    // EAGAIN: the rest waits for room. Anything else: nobody reads it.
    if (written < 0 && errno != EAGAIN) pending.clear();
    return;
  }
}

// Reads what the program wrote (at most kReadPerDraw at a time).
void ReadFromProgram(HostState& host) {
  char buffer[kReadChunk];
  size_t total = 0;
  while (total < kReadPerDraw) {
    const ssize_t got = read(host.master, buffer, sizeof buffer);
    if (got > 0) {
      FeedTerminal(host.terminal, std::string_view(buffer, static_cast<size_t>(got)));
      total += static_cast<size_t>(got);
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    // EIO: every descriptor of the program's side is closed.
    if (got == 0 || (got < 0 && errno != EAGAIN)) host.master_open = false;
    break;
  }
}

// A program that set another window size is set back to 80 x 25, which
// also tells it so (SIGWINCH).
void KeepTerminalSize(const HostState& host) {
  winsize size{};
  if (ioctl(host.master, TIOCGWINSZ, &size) != 0) return;
  if (size.ws_row == kTerminalRows && size.ws_col == kTerminalColumns) return;
  const winsize wanted = TerminalSize();
  ioctl(host.master, TIOCSWINSZ, &wanted);
}

void ShowChanges(HostState& host) {
  if (DrawTerminal(host.terminal) > 0) TellOwner();
}

int ExitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return kCannotStartExit;
}

// `left` is what the screen shows from the last terminal (nullptr: a blank
// screen); what this one leaves is written to `screen_out` at the end.
[[noreturn]] void ServeProgram(int master, const std::string& slave_name,
                               const std::vector<std::string>& argv, const std::string& host_dir,
                               bool search_path, const TerminalScreen* left, int screen_out) {
  // The runner's end ends the terminal, and with it the program (SIGHUP).
  prctl(PR_SET_PDEATHSIG, SIGHUP);
  // A used-up script starts nothing more.
  if (ScriptActive() && Display().script_exhausted != 0) _exit(kScriptExhaustedExit);
  // The host leads the terminal's session; the program runs in a group of
  // its own there. So the program's end hangs up nothing: what it left
  // running in the background goes on, as it would after a shell's command.
  // The host takes the terminal back at the end, from the background.
  signal(SIGTTOU, SIG_IGN);
  setsid();
  // The program's stops and its end come as SIGCHLD, read from a descriptor.
  signal(SIGCHLD, SIG_DFL);
  sigset_t child_signal;
  sigemptyset(&child_signal);
  sigaddset(&child_signal, SIGCHLD);
  sigprocmask(SIG_BLOCK, &child_signal, nullptr);
  // Opened before the program starts, so that the master side never reads
  // as closed before the program holds the terminal.
  const int slave = open(slave_name.c_str(), O_RDWR | O_CLOEXEC);
  if (slave < 0 || ioctl(slave, TIOCSCTTY, 0) != 0) _exit(kCannotStartExit);
  // Ctrl+Z is a key, not a suspend: nothing here could bring a stopped
  // program back (see CheckProgram). Input is UTF-8, so that a cooked-mode
  // Backspace takes back a whole character.
  termios modes{};
  if (tcgetattr(slave, &modes) == 0) {
    modes.c_cc[VSUSP] = _POSIX_VDISABLE;
    modes.c_iflag |= IUTF8;
    tcsetattr(slave, TCSANOW, &modes);
  }
  HostState host;
  host.master = master;
  host.child_signals = signalfd(-1, &child_signal, SFD_NONBLOCK | SFD_CLOEXEC);
  host.program = fork();
  if (host.program == 0) StartOnTerminal(slave, argv, host_dir, search_path);
  close(slave);
  if (host.program < 0 || !OpenTerminal(host.terminal)) _exit(kCannotStartExit);
  if (left != nullptr) RestoreTerminalScreen(host.terminal, *left);
  setpgid(host.program, host.program);
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);

  const bool scripted = ScriptActive();
  const int wake_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (!scripted && wake_fd >= 0) {
    std::thread(RelayInput, wake_fd, Display().input_sequence.load(std::memory_order_acquire))
        .detach();
  }
  ResetClip();
  ShowChanges(host);

  while (!host.program_ended) {
    // Under a script every turn is a poll of the script (it may end us).
    if (scripted) PollScript();
    TakeInput(host);
    WriteToProgram(host);
    pollfd fds[3] = {};
    nfds_t count = 0;
    const int master_at = host.master_open ? static_cast<int>(count++) : -1;
    if (master_at >= 0) {
      fds[master_at] = {
          master, static_cast<short>(POLLIN | (host.terminal.to_program.empty() ? 0 : POLLOUT)), 0};
    }
    const int program_at = host.child_signals >= 0 ? static_cast<int>(count++) : -1;
    if (program_at >= 0) fds[program_at] = {host.child_signals, POLLIN, 0};
    const int wake_at = wake_fd >= 0 ? static_cast<int>(count++) : -1;
    if (wake_at >= 0) fds[wake_at] = {wake_fd, POLLIN, 0};
    int timeout_ms = -1;
    if (scripted) timeout_ms = Display().script_waiting != 0 ? kScriptWaitPollMs : kScriptPollMs;
    const int ready = poll(fds, count, timeout_ms);
    if (ready < 0 && errno != EINTR) break;
    if (wake_at >= 0 && (fds[wake_at].revents & POLLIN) != 0) {
      uint64_t counter = 0;
      ssize_t ignored = read(wake_fd, &counter, sizeof counter);
      (void)ignored;
    }
    if (master_at >= 0 && (fds[master_at].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      ReadFromProgram(host);
      KeepTerminalSize(host);
      ShowChanges(host);
    }
    if (program_at >= 0 && (fds[program_at].revents & POLLIN) != 0) CheckProgram(host);
    // Without the signal descriptor the end of the program's side stands
    // for the program's end.
    if (program_at < 0 && !host.master_open) host.program_ended = true;
  }
  // What the program wrote last.
  if (host.master_open) ReadFromProgram(host);
  ShowChanges(host);
  int status = host.program_status;
  while (!host.status_known && waitpid(host.program, &status, 0) < 0 && errno == EINTR) {
  }
  // The host's own group in the foreground: its end hangs up only itself.
  tcsetpgrp(master, getpgrp());
  const TerminalScreen screen = ScreenOfTerminal(host.terminal);
  ssize_t ignored = write(screen_out, &screen, sizeof screen);
  (void)ignored;
  std::fflush(nullptr);
  _exit(ExitCodeOf(status));
}

}  // namespace

// ---------------------------------------------------------------------------
// [SECTION] Running a program
// ---------------------------------------------------------------------------

namespace {

// What the last terminal left on the screen, and the display's change count
// just after it drew: any drawing since makes it stale.
struct LeftScreen {
  bool known = false;
  uint32_t change_count = 0;
  TerminalScreen screen;
};
LeftScreen g_left_screen;

void NoteScreenLeft(const TerminalScreen& screen) {
  g_left_screen.known = true;
  g_left_screen.screen = screen;
  g_left_screen.change_count = Display().change_count.load(std::memory_order_acquire);
}

// Reads what the host wrote at its end (nothing when it could not).
void TakeScreenLeft(int screen_in) {
  TerminalScreen screen;
  size_t done = 0;
  auto* bytes = reinterpret_cast<char*>(&screen);
  while (done < sizeof screen) {
    const ssize_t got = read(screen_in, bytes + done, sizeof screen - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  if (done == sizeof screen) {
    NoteScreenLeft(screen);
  } else {
    g_left_screen.known = false;
  }
}

}  // namespace

const TerminalScreen* ScreenLeftOnTerminal() {
  if (!g_left_screen.known || !DisplayIsOpen() || Display().mode != DisplayMode::kText)
    return nullptr;
  if (Display().change_count.load(std::memory_order_acquire) != g_left_screen.change_count)
    return nullptr;
  // And the cells still hold its characters (another display may have the
  // same count).
  for (int row = 0; row < kTerminalRows; ++row) {
    for (int column = 0; column < kTerminalColumns; ++column) {
      const TerminalCellLook& look =
          g_left_screen.screen.cells[static_cast<size_t>(row * kTerminalColumns + column)];
      if (Display().cells[row][column] != look.code) return nullptr;
    }
  }
  return &g_left_screen.screen;
}

bool TextProgramsRunOnTerminal() {
  if (!DisplayIsOpen()) return false;
  if (Display().mode != DisplayMode::kText) return false;
  return DisplayVideoKind() == VideoKind::kWindow || ScriptActive();
}

bool RunOnTerminal(const std::vector<std::string>& argv, const std::string& host_dir,
                   bool search_path, int& exit_status) {
  if (argv.empty() || argv[0].empty()) return false;
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) return false;
  char slave_name[128] = {};
  const winsize size = TerminalSize();
  if (grantpt(master) != 0 || unlockpt(master) != 0 ||
      ptsname_r(master, slave_name, sizeof slave_name) != 0 ||
      ioctl(master, TIOCSWINSZ, &size) != 0) {
    close(master);
    return false;
  }
  // The host hands back what it leaves on the screen through a pipe, read
  // once it has ended (the screen is far smaller than a pipe's buffer).
  int screen_pipe[2] = {-1, -1};
  if (pipe2(screen_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    close(master);
    return false;
  }
  const TerminalScreen* left = ScreenLeftOnTerminal();
  std::fflush(nullptr);
  const pid_t host = fork();
  if (host == 0) {
    close(screen_pipe[0]);
    ServeProgram(master, slave_name, argv, host_dir, search_path, left, screen_pipe[1]);
  }
  close(master);
  close(screen_pipe[1]);
  if (host < 0) {
    close(screen_pipe[0]);
    return false;
  }
  int status = 0;
  const bool waited = AwaitChild(host, status);
  TakeScreenLeft(screen_pipe[0]);
  close(screen_pipe[0]);
  exit_status = waited ? ExitCodeOf(status) : -1;
  return true;
}

bool WriteOnTerminal(std::string_view text) {
  if (!TextProgramsRunOnTerminal()) return false;
  Terminal terminal;
  if (!OpenTerminal(terminal)) return false;
  if (const TerminalScreen* left = ScreenLeftOnTerminal()) RestoreTerminalScreen(terminal, *left);
  std::string bytes;
  for (const char c : text) {
    const auto code = static_cast<uint8_t>(c);
    if (code < 0x80) {
      bytes += c;
    } else {
      AppendUtf8(bytes, Cp437ToUnicode(code));
    }
  }
  FeedTerminal(terminal, bytes);
  ResetClip();
  DrawTerminal(terminal);
  NoteScreenLeft(ScreenOfTerminal(terminal));
  CloseTerminal(terminal);
  PumpDisplay();
  return true;
}
