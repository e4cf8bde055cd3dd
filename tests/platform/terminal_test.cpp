/*
 * Tests the terminal from two sides. The TerminalTest cases play the program themselves: they feed
 * bytes straight into a terminal, then read back its cells, the drawn pixels and the bytes meant
 * for the program. The TerminalRunTest cases start real programs, mostly /bin/sh commands, and
 * judge them by exit status, by the cells of the shared display and by files the command leaves in
 * a scratch directory. Both fixtures work on the process-wide display, so each test first opens a
 * headless one, resets the screen state and sets text mode. Keystrokes for a running program come
 * from a script file that must be started before the run.
 */
#include "platform/terminal.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cp437_font.h"
#include "platform/batch.h"
#include "platform/display.h"
#include "platform/input.h"
#include "platform/screen.h"
#include "platform/script.h"

namespace {

// The NUL comes from the count constructor because a "\0" literal would convert to an empty
// string. Scan codes above 127, such as 133 for F11, keep their bit pattern in the char.
std::string Key(int scan) {
  return std::string(1, '\0') + static_cast<char>(scan);
}

// The bytes a program gets for a DOS key text.
std::string BytesFor(Terminal& terminal, const std::string& dos_key) {
  // The same buffer also holds query replies and earlier keys, so it is emptied to leave the bytes
  // of this one key.
  terminal.to_program.clear();
  SendKeyToTerminal(terminal, dos_key);
  return terminal.to_program;
}

class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    OpenHeadlessDisplayForTest();
    ResetScreenState();
    SetTextMode();
    // A fatal failure here makes gtest skip the test body, so the tests can use terminal_ without
    // checking it.
    ASSERT_TRUE(OpenTerminal(terminal_));
  }
  void TearDown() override { CloseTerminal(terminal_); }

  // The text holds code page 437 codes, one byte per column, not UTF-8. On a blank row
  // find_last_not_of returns npos, and npos + 1 wraps to 0, which gives an empty string.
  std::string RowText(int row) {
    std::string text;
    for (int column = 0; column < kTerminalColumns; ++column)
      text += static_cast<char>(TerminalCellAt(terminal_, row, column).code);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }

  Terminal terminal_;
};

// ---- Keys ---------------------------------------------------------------------

struct KeyCase {
  const char* name;
  // A std::string rather than a char pointer, because extended keys begin with a NUL byte.
  std::string dos_key;
  std::string bytes;
};

TEST_F(TerminalTest, KeysReachTheProgramAsATerminalSendsThem) {
  // Backspace and Ctrl+Backspace trade codes on the way: "\b" leaves as 0x7f and 0x7f as "\b".
  // Modified keys carry a number in the sequence, 2 for Shift, 3 for Alt and 5 for Ctrl, so
  // Ctrl+F12 ends in "24;5~"; Alt with a letter or digit is ESC and that character. The Alt+1 and
  // Alt+0 strings are split because a hex escape would swallow the digit after "\x1b". A key
  // without a meaning sends no bytes at all.
  const KeyCase cases[] = {
      {"letter", "a", "a"},
      {"Enter", "\r", "\r"},
      {"Backspace", "\b", "\x7f"},
      {"Tab", "\t", "\t"},
      {"Esc", "\x1b", "\x1b"},
      {"Ctrl+C", "\x03", "\x03"},
      {"Ctrl+Z", "\x1a", "\x1a"},
      {"Ctrl+Backspace", "\x7f", "\b"},
      {"code page 437 u-umlaut", "\x81", "\xc3\xbc"},
      {"code page 437 box corner", "\xda", "\xe2\x94\x8c"},
      {"Up", Key(72), "\x1b[A"},
      {"Down", Key(80), "\x1b[B"},
      {"Right", Key(77), "\x1b[C"},
      {"Left", Key(75), "\x1b[D"},
      {"Home", Key(71), "\x1b[H"},
      {"End", Key(79), "\x1b[F"},
      {"PgUp", Key(73), "\x1b[5~"},
      {"PgDn", Key(81), "\x1b[6~"},
      {"Insert", Key(82), "\x1b[2~"},
      {"Delete", Key(83), "\x1b[3~"},
      {"F1", Key(59), "\x1bOP"},
      {"F4", Key(62), "\x1bOS"},
      {"F5", Key(63), "\x1b[15~"},
      {"F10", Key(68), "\x1b[21~"},
      {"F11", Key(133), "\x1b[23~"},
      {"F12", Key(134), "\x1b[24~"},
      {"Shift+F1", Key(84), "\x1b[1;2P"},
      {"Ctrl+F12", Key(138), "\x1b[24;5~"},
      {"Shift+Tab", Key(15), "\x1b[Z"},
      {"Alt+X", Key(45), "\x1bx"},
      {"Alt+Q", Key(16), "\x1bq"},
      {"Alt+L", Key(38), "\x1bl"},
      {"Alt+1", Key(120),
       "\x1b"
       "1"},
      {"Alt+0", Key(129),
       "\x1b"
       "0"},
      {"Ctrl+Left", Key(115), "\x1b[1;5D"},
      {"Ctrl+Home", Key(119), "\x1b[1;5H"},
      {"Alt+Up", Key(152), "\x1b[1;3A"},
      {"an unknown scan code", Key(200), ""},
      {"an empty key", "", ""},
  };
  for (const KeyCase& key : cases)
    EXPECT_EQ(BytesFor(terminal_, key.dos_key), key.bytes) << key.name;
}

TEST_F(TerminalTest, CursorKeysFollowTheProgramsApplicationMode) {
  // The keypad-transmit string of the terminal type (a pager sends it).
  FeedTerminal(terminal_, "\x1b[?1h\x1b=");
  // What a key sends depends on what was fed before: after ESC [ ? 1 h the Up key changes from ESC
  // [ A to ESC O A, and ESC [ ? 1 l changes it back.
  EXPECT_EQ(BytesFor(terminal_, Key(72)), "\x1bOA");
  EXPECT_EQ(BytesFor(terminal_, Key(75)), "\x1bOD");
  EXPECT_EQ(BytesFor(terminal_, Key(71)), "\x1bOH");
  FeedTerminal(terminal_, "\x1b[?1l\x1b>");
  EXPECT_EQ(BytesFor(terminal_, Key(72)), "\x1b[A");
}

TEST_F(TerminalTest, QueriesAreAnswered) {
  // ESC [ 6 n asks for the cursor position. After "abc" the cursor is in the fourth column of the
  // first row, and the report counts from 1, hence 1;4. The answer lands in the same buffer as the
  // keys.
  FeedTerminal(terminal_, "abc\x1b[6n");
  EXPECT_EQ(terminal_.to_program, "\x1b[1;4R");
}

// ---- Colours and characters ---------------------------------------------------

TEST(TerminalMapping, AnsiColoursMapOntoThePalette) {
  // black red green yellow blue magenta cyan white, then bright.
  const int expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  // ANSI keeps red in bit 0 and blue in bit 2, the palette the other way round. Index 3 (binary
  // 011) therefore becomes 6 (110), while 2 and 5 stay as they are. Bright colours add 8 on both
  // sides: 9 becomes 12.
  for (int index = 0; index < 16; ++index)
    EXPECT_EQ(PaletteColourOfAnsi(index), expected[index]) << index;
}

TEST(TerminalMapping, RgbColoursTakeTheNearestPaletteColour) {
  struct Case {
    int r, g, b, colour;
  };
  // Several cases sit close to a boundary between two colours. Grey 128 goes to light grey 7 but
  // grey 100 to dark grey 8. Full red 255,0,0 goes to the dark red 4, because bright red in the
  // usual VGA palette also has 85 of green and blue and so lies further away.
  const Case cases[] = {
      {0, 0, 0, 0},       {255, 255, 255, 15}, {170, 85, 0, 6},   {180, 90, 10, 6},
      {128, 128, 128, 7}, {100, 100, 100, 8},  {255, 255, 0, 14}, {0, 0, 200, 1},
      {255, 0, 0, 4},     {255, 80, 80, 12},   {0, 150, 150, 3},  {20, 240, 20, 2},
      {80, 255, 80, 10},  {200, 40, 220, 5},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NearestPaletteColour(c.r, c.g, c.b), c.colour) << c.r << "," << c.g << "," << c.b;
  }
}

TEST(TerminalMapping, CharactersTakeTheirCodeOrAVisibleLikeness) {
  struct Case {
    char32_t code_point;
    uint8_t code;
  };
  // Characters that code page 437 has take their own code. Heavy, rounded and dashed lines fall
  // back to the light line of the same shape, accented letters it lacks to the bare letter. What
  // has no likeness gives '?', and so do the control characters BEL and DEL.
  const Case cases[] = {
      {U'A', 'A'},  {U'~', '~'},  {U'é', 0x82}, {U'ß', 0xE1}, {U'─', 0xC4}, {U'═', 0xCD},
      {U'╬', 0xCE}, {U'━', 0xC4}, {U'┃', 0xB3}, {U'┏', 0xDA}, {U'╋', 0xC5}, {U'╭', 0xDA},
      {U'╯', 0xD9}, {U'┄', 0xC4}, {U'█', 0xDB}, {U'▒', 0xB1}, {U'▁', '_'},  {U'▆', 0xDB},
      {U'☺', 0x01}, {U'→', 0x1A}, {U'–', '-'},  {U'“', '"'},  {U'’', '\''}, {U'Ã', 'A'},
      {U'ø', 'o'},  {U'€', 'E'},  {U'✓', 0xFB}, {U'●', 0x07}, {U'中', '?'}, {U'\U0001F600', '?'},
      {U'\a', '?'}, {0x7F, '?'},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TerminalCharacterCode(c.code_point), c.code)
        << "U+" << std::hex << static_cast<uint32_t>(c.code_point);
  }
}

TEST_F(TerminalTest, CellsTakeTheColoursTheProgramSets) {
  // Attributes add up until a reset. B keeps the bold green of G and gains a blue background; V
  // then swaps the two, so it is blue 1 on bright green 10. The nine letters fill columns 0 to 8
  // in the order of the table below.
  FeedTerminal(terminal_,
               "\x1b[31mR\x1b[1;32mG\x1b[44mB\x1b[7mV\x1b[0m\x1b[38;5;226mY"
               "\x1b[38;2;255;255;255mW\x1b[0;91mr\x1b[0;4mu\x1b[0;1md");
  struct Expected {
    char code;
    int foreground, background, bar_rows;
  };
  const Expected expected[] = {
      {'R', 4, 0, 0},   // red
      {'G', 10, 0, 0},  // bold green shows bright
      {'B', 10, 1, 0},  // on blue
      {'V', 1, 10, 0},  // reversed
      {'Y', 14, 0, 0},  // 256-colour yellow
      {'W', 15, 0, 0},  // RGB white
      {'r', 12, 0, 0},  // bright red
      {'u', 7, 0, 1},   // underlined
      {'d', 15, 0, 0},  // bold in the default colour
  };
  for (int column = 0; column < 9; ++column) {
    const TerminalCellLook look = TerminalCellAt(terminal_, 0, column);
    const Expected& e = expected[column];
    EXPECT_EQ(look.code, e.code) << column;
    EXPECT_EQ(look.foreground, e.foreground) << e.code;
    EXPECT_EQ(look.background, e.background) << e.code;
    EXPECT_EQ(look.bar_rows, e.bar_rows) << e.code;
  }
}

TEST_F(TerminalTest, LineDrawingAndWideCharactersShowInTheFont) {
  // The line-drawing set of the terminal type's acsc, then UTF-8 text.
  FeedTerminal(terminal_, "\x1b(0lqk\x1b(B \xe4\xb8\xadx \xe2\x94\x81");
  // In the line-drawing set l, q and k are the upper left corner, the horizontal line and the
  // upper right corner. The wide character takes two columns, '?' and a blank, so the space
  // between '?' and 'x' is its second half and was not in the input.
  EXPECT_EQ(RowText(0), "\xda\xc4\xbf ? x \xc4");
}

// ---- Drawing ------------------------------------------------------------------

TEST_F(TerminalTest, DrawsGlyphsInTheirColoursWithTheCursor) {
  FeedTerminal(terminal_, "\x1b[1;33;44mX\x1b[0m");
  DrawTerminal(terminal_);
  const DisplaySegment& display = Display();
  EXPECT_EQ(display.cells[0][0], 'X');
  // Each glyph row is one byte with the leftmost pixel in bit 7, hence the shift by 7 - x. Bold
  // yellow is palette colour 14 and the blue background is 1.
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 8; ++x) {
      const bool lit = ((kCp437Glyphs[static_cast<uint8_t>('X')][y] >> (7 - x)) & 1) != 0;
      ASSERT_EQ(display.pixels[y][x], lit ? 14 : 1) << x << "," << y;
    }
  }
  // The cursor stands under column 2: its two bottom rows, light grey.
  for (int x = 8; x < 16; ++x) {
    EXPECT_EQ(display.pixels[13][x], 0);
    EXPECT_EQ(display.pixels[14][x], 7);
    EXPECT_EQ(display.pixels[15][x], 7);
  }
  // Hiding the cursor shows in the pixels after the next draw; the reference taken above sees that
  // draw too.
  FeedTerminal(terminal_, "\x1b[?25l");
  DrawTerminal(terminal_);
  EXPECT_EQ(display.pixels[15][8], 0) << "a hidden cursor still shows";
}

TEST_F(TerminalTest, DrawsOnlyTheCellsThatChanged) {
  // The return value is the number of cells drawn. The first draw has nothing to compare with and
  // covers the whole screen, 25 * 80 = 2000 cells.
  EXPECT_EQ(DrawTerminal(terminal_), kTerminalRows * kTerminalColumns);
  const uint32_t after_first = Display().change_count.load();
  EXPECT_EQ(DrawTerminal(terminal_), 0);
  EXPECT_EQ(Display().change_count.load(), after_first) << "an unchanged terminal was drawn";
  // A character: its cell and the cursor's new cell.
  FeedTerminal(terminal_, "a");
  EXPECT_EQ(DrawTerminal(terminal_), 2);
  // Writing what is already there changes nothing to draw.
  // Changes that undo each other before the next draw draw nothing: the
  // cursor goes back to column 1 and on again over the same character.
  FeedTerminal(terminal_, "\ra");
  EXPECT_EQ(DrawTerminal(terminal_), 0);
  FeedTerminal(terminal_, "\x1b[H\x1b[2J");
  // Column 0 loses the 'a' and gains the cursor, and column 1 loses the cursor: two cells,
  // although the whole screen was erased.
  EXPECT_EQ(DrawTerminal(terminal_), 2);  // 'a' cleared, the cursor at home
  EXPECT_EQ(Display().cells[0][0], ' ');
}

TEST_F(TerminalTest, KeepsEightyByTwentyFiveWhatTheProgramAsks) {
  // The first sequence asks for 50 rows of 132 columns, the second for 132-column mode. Had either
  // worked, the 100 letters would fit on one row; at 80 columns they wrap into 80 and 20.
  FeedTerminal(terminal_, "\x1b[8;50;132t\x1b[?3h");
  FeedTerminal(terminal_, std::string(100, 'x'));
  EXPECT_EQ(RowText(0), std::string(80, 'x'));
  EXPECT_EQ(RowText(1), std::string(20, 'x'));
  // Row 30 lies below the last row, so the cursor stops at row 25.
  FeedTerminal(terminal_, "\x1b[30;1Hbottom");
  EXPECT_EQ(RowText(kTerminalRows - 1), "bottom");
}

TEST_F(TerminalTest, TheAlternateScreenGivesBackWhatWasThere) {
  FeedTerminal(terminal_, "shell prompt");
  FeedTerminal(terminal_, "\x1b[?1049h\x1b[H\x1b[2Jfull screen");
  EXPECT_EQ(RowText(0), "full screen");
  FeedTerminal(terminal_, "\x1b[?1049l");
  EXPECT_EQ(RowText(0), "shell prompt");
}

TEST_F(TerminalTest, AScreenTakenOverByANewTerminalLooksTheSame) {
  // The 'z' goes into the very last cell, which would catch a restore that scrolls the screen by
  // writing it. The last sequence counts from 1, so the cursor ends at row 2, column 4 as counted
  // below.
  FeedTerminal(terminal_,
               "plain \x1b[1;33;44mbright on blue\x1b[0m \x1b[4munder\x1b[0m "
               "\xe2\x94\x8c\xe2\x94\x80 \xc3\xa9\r\n\x1b[7mreverse\x1b[0m\x1b[25;80Hz"
               "\x1b[3;5H");
  const TerminalScreen screen = ScreenOfTerminal(terminal_);
  EXPECT_EQ(screen.cursor_row, 2);
  EXPECT_EQ(screen.cursor_column, 4);
  // The cell under the cursor is kept as it is without it.
  EXPECT_EQ(screen.cells[2 * kTerminalColumns + 4].bar_rows, 0);

  // The fixture closes its own terminal_, so this second one is closed at the end of the test.
  Terminal taken_over;
  ASSERT_TRUE(OpenTerminal(taken_over));
  RestoreTerminalScreen(taken_over, screen);
  for (int row = 0; row < kTerminalRows; ++row) {
    for (int column = 0; column < kTerminalColumns; ++column) {
      EXPECT_EQ(TerminalCellAt(taken_over, row, column), TerminalCellAt(terminal_, row, column))
          << "row " << row << " column " << column;
    }
  }
  // The new terminal goes on where the cursor was, in the default colours.
  FeedTerminal(taken_over, "more");
  const TerminalCellLook after = TerminalCellAt(taken_over, 2, 4);
  EXPECT_EQ(after.code, 'm');
  EXPECT_EQ(after.foreground, kTerminalForeground);
  EXPECT_EQ(after.background, kTerminalBackground);
  EXPECT_EQ(after.bar_rows, 0);
  CloseTerminal(taken_over);
}

// ---- Running a program --------------------------------------------------------

class TerminalRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    OpenHeadlessDisplayForTest();
    ResetScreenState();
    SetTextMode();
    // The process id keeps test processes that run at the same time out of each other's directory;
    // whatever an earlier process with the same id left is removed first.
    dir_ = std::filesystem::temp_directory_path() /
           ("orvane_terminal_test_" + std::to_string(getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    // Enough script for any of the programs below; they end long before it.
    std::ofstream(dir_ / "script.txt") << "wait 30\n";
    // A headless display uses the terminal for programs only while it has a script, so every run
    // test needs one. The temporary stream above is closed at the end of its statement, so the
    // file is complete by now.
    ASSERT_TRUE(StartScript((dir_ / "script.txt").string(), 0));
  }
  void TearDown() override {
    CloseDisplay();
    std::filesystem::remove_all(dir_);
  }

  // The command runs with dir_ as its working directory, so relative file names in it are the ones
  // Read() finds. The status starts at -2, which no test expects, so a run that never sets it is
  // noticed.
  int Run(const std::string& command) {
    int status = -2;
    EXPECT_TRUE(RunOnTerminal({"/bin/sh", "-c", command}, dir_.string(), false, status));
    return status;
  }
  // A file that does not exist reads as "", so a command that failed to write it fails the
  // comparison.
  std::string Read(const std::string& name) {
    std::ifstream in(dir_ / name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Reads the display's cells, not a terminal's, so it shows what really reached the text screen.
  // A row has no terminating NUL, hence the explicit length.
  std::string CellRow(int row) {
    std::string text(reinterpret_cast<const char*>(Display().cells[row]), kTextColumns);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }

  std::filesystem::path dir_;
};

TEST_F(TerminalRunTest, TheProgramWritesOnTheTextScreenOfItsTerminal) {
  // Set in the parent so that "none" in env.txt proves the variable is withheld from the program,
  // and not merely that it was never there.
  setenv("COLUMNS", "132", 1);
  const int status =
      Run("printf 'hello\\n\\033[1;31mred\\033[0m\\n'; "
          "echo \"$TERM $(stty size) ${COLUMNS:-none} ${ORVANE_DISPLAY:-none}\" > env.txt; "
          "[ -t 0 ] && [ -t 1 ] && [ -t 2 ] && echo tty > tty.txt; exit 3");
  unsetenv("COLUMNS");
  EXPECT_EQ(status, 3);
  EXPECT_EQ(CellRow(0), "hello");
  EXPECT_EQ(CellRow(1), "red");
  EXPECT_EQ(Display().pixels[2 * 16 + 15][0], 7);  // the cursor, at the start of row 3
  EXPECT_EQ(Read("env.txt"), "xterm-16color 25 80 none none\n");
  EXPECT_EQ(Read("tty.txt"), "tty\n");
}

TEST_F(TerminalRunTest, AProgramThatWidensItsTerminalIsSetBackToEighty) {
  // The pause gives the new size time to be noticed and undone before stty reads it again.
  Run("stty cols 132 rows 60; echo widened; sleep 0.5; stty size > size.txt");
  EXPECT_EQ(Read("size.txt"), "25 80\n");
}

TEST_F(TerminalRunTest, ExitStatusesOfSignalsAndUnstartablePrograms) {
  // The shell signals itself, and death by a signal is reported as 128 plus its number, here 143.
  EXPECT_EQ(Run("kill -TERM $$"), 128 + 15);
  int status = -2;
  // A program that cannot be started still counts as a run: the call succeeds and the failure is
  // in the status.
  ASSERT_TRUE(RunOnTerminal({"/nonexistent/program"}, dir_.string(), false, status));
  EXPECT_EQ(status, 127);
}

TEST_F(TerminalRunTest, WhatTheProgramLeavesInTheBackgroundGoesOn) {
  EXPECT_EQ(Run("sleep 5 & echo $! > background.pid"), 0);
  const pid_t background = std::atoi(Read("background.pid").c_str());
  // An empty or unreadable pid file gives 0, and kill(0, SIGKILL) below would hit the test's own
  // process group.
  ASSERT_GT(background, 0);
  // A hung-up process may linger a moment as a zombie: look at its state.
  usleep(300000);
  std::ifstream stat("/proc/" + std::to_string(background) + "/stat");
  std::string pid, name, state;
  // The first three fields are the pid, the name in brackets and the state. S is a sleeping
  // process; a killed one would show Z, or nothing once it is gone.
  stat >> pid >> name >> state;
  EXPECT_EQ(name, "(sleep)");
  EXPECT_EQ(state, "S") << "the program's background process was hung up";
  kill(background, SIGKILL);
}

TEST_F(TerminalRunTest, CtrlCInterruptsTheProgramOnly) {
  std::ofstream(dir_ / "script.txt") << "wait 0.5\nkey Ctrl+C\nwait 30\n";
  ASSERT_TRUE(StartScript((dir_ / "script.txt").string(), 0));
  // With exec there is no shell left in between, so the status is that of sleep itself: 128 + 2 =
  // 130.
  EXPECT_EQ(Run("exec sleep 20"), 128 + SIGINT);
}

TEST_F(TerminalRunTest, CtrlZIsAKeyNotASuspend) {
  std::ofstream(dir_ / "script.txt") << "wait 0.5\nkey Ctrl+Z\nkey Enter\nwait 30\n";
  ASSERT_TRUE(StartScript((dir_ / "script.txt").string(), 0));
  // printf adds no newline, so od shows exactly what the line held: the single byte 0x1a.
  EXPECT_EQ(Run("read line; printf '%s' \"$line\" | od -An -tx1 > line.txt"), 0);
  EXPECT_EQ(Read("line.txt"), " 1a\n");
}

TEST_F(TerminalRunTest, AProgramThatSuspendsItsGroupIsContinued) {
  // Nothing could resume it: it must go on to read the line.
  std::ofstream(dir_ / "script.txt") << "wait 1\ntype go\nkey Enter\nwait 30\n";
  ASSERT_TRUE(StartScript((dir_ / "script.txt").string(), 0));
  // Process 0 means the whole group, so the shell stops itself too. The script waits a second
  // before it types, which leaves time for the shell to be continued.
  EXPECT_EQ(Run("kill -TSTP 0; read line; echo \"$line\" > line.txt"), 0);
  EXPECT_EQ(Read("line.txt"), "go\n");
}

TEST_F(TerminalRunTest, AUsedUpScriptStartsNothing) {
  // Sets the flag directly instead of waiting for a script to run out.
  Display().script_exhausted = 1;
  EXPECT_EQ(Run("touch started.txt"), kScriptExhaustedExit);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "started.txt"));
}

TEST_F(TerminalRunTest, TheScriptsKeysReachTheProgram) {
  std::ofstream(dir_ / "script.txt") << "wait 0.5\ntype hi there\nkey Enter\nwait 30\n";
  ASSERT_TRUE(StartScript((dir_ / "script.txt").string(), 0));
  EXPECT_EQ(Run("read line; echo \"$line\" > line.txt"), 0);
  EXPECT_EQ(Read("line.txt"), "hi there\n");
  // The command writes its copy to the file, so the text on the screen can come only from the
  // terminal's echo.
  EXPECT_EQ(CellRow(0), "hi there") << "the terminal did not echo the typed line";
}

TEST_F(TerminalRunTest, WheelTurnsWhileAProgramRunsNeverReachTheShellLater) {
  std::ofstream(dir_ / "script.txt") << "wait 0.5\nmove 100 100\nwheel 3\nwait 0.2\ntype x\n"
                                        "key Enter\nwait 30\n";
  ASSERT_TRUE(StartScript((dir_ / "script.txt").string(), 0));
  // Wheel turns sent to the program as bytes would stand before the x in the line; turns held back
  // would show in ReadMouse() afterwards.
  EXPECT_EQ(Run("read line; echo \"$line\" > line.txt"), 0);
  EXPECT_EQ(Read("line.txt"), "x\n");
  EXPECT_EQ(ReadMouse().wheel, 0);
}

TEST_F(TerminalRunTest, OneProgramsOutputStaysForTheNextAndForWrittenLines) {
  EXPECT_EQ(Run("printf 'first\\nsecond\\n'"), 0);
  // The first run ended with a newline, so the second one starts in row 2.
  EXPECT_EQ(Run("printf 'third'"), 0);
  EXPECT_EQ(CellRow(0), "first");
  EXPECT_EQ(CellRow(1), "second");
  EXPECT_EQ(CellRow(2), "third");
  ASSERT_TRUE(WriteOnTerminal(" and \x82\r\nPress any key to continue . . ."));
  EXPECT_EQ(CellRow(2), "third and \x82");
  // The prompt has 31 characters and fills columns 0 to 30, so the cursor is looked for at x = 31
  // * 8 = 248.
  EXPECT_EQ(CellRow(3), "Press any key to continue . . .");
  // The cursor after the prompt: column 32 of row 4 (its bottom pixel rows).
  EXPECT_EQ(Display().pixels[3 * 16 + 15][31 * 8], 7);
  // A screen drawn over meanwhile is not brought back.
  SetTextMode();
  // Setting text mode made the kept screen stale, so the next run starts at the top and the old
  // prompt in row 3 is gone.
  EXPECT_EQ(ScreenLeftOnTerminal(), nullptr);
  EXPECT_EQ(Run("printf 'fresh'"), 0);
  EXPECT_EQ(CellRow(0), "fresh");
  EXPECT_EQ(CellRow(3), "");
}

TEST_F(TerminalRunTest, WrittenLinesScrollTheScreenLikeAProgramsOutput) {
  EXPECT_EQ(Run("i=1; while [ $i -le 25 ]; do printf '\\nline %s' $i; i=$((i+1)); done"), 0);
  EXPECT_EQ(CellRow(24), "line 25");
  ASSERT_TRUE(WriteOnTerminal("\r\nlast"));
  EXPECT_EQ(CellRow(0), "line 2");
  EXPECT_EQ(CellRow(23), "line 25");
  EXPECT_EQ(CellRow(24), "last");
}

TEST_F(TerminalRunTest, TheBatchInterpretersComplaintsAppearLikeItsEchoes) {
  EXPECT_EQ(Run("printf 'before\\n'"), 0);
  RunBatchLine("echo said");
  RunBatchLine("del");
  RunBatchLine("echo text >");
  // The length is given because the text holds a NUL: three letters, the NUL and four letters make
  // 8. Without it the line would end at "odd".
  RunBatchLine(std::string_view("odd\0line", 8));
  EXPECT_EQ(CellRow(0), "before");
  EXPECT_EQ(CellRow(1), "said");
  EXPECT_EQ(CellRow(2), "Required parameter missing");
  EXPECT_EQ(CellRow(3), "Syntax error");
  EXPECT_EQ(CellRow(4), "Bad command or file name");
}

TEST_F(TerminalRunTest, OnlyTextModeWithAScriptOrAWindowUsesTheTerminal) {
  EXPECT_TRUE(TextProgramsRunOnTerminal());
  ASSERT_TRUE(SetGraphicsMode());
  EXPECT_FALSE(TextProgramsRunOnTerminal());
  EXPECT_FALSE(WriteOnTerminal("nothing"));
  OpenHeadlessDisplayForTest();  // headless, no script
  // Back in text mode, the missing script alone must account for the refusal.
  SetTextMode();
  EXPECT_FALSE(TextProgramsRunOnTerminal());
  EXPECT_FALSE(WriteOnTerminal("nothing"));
}

}  // namespace
