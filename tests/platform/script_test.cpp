// Input scripts: key names, mouse and key commands poll by poll, the virtual
// clock, snapshots, and how a script ends.
#include "platform/script.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/display.h"
#include "platform/input.h"

namespace {

// Builds the two-byte text of a key without a character: a zero byte, then the scan code, so
// Ext(59) for F1 is "\0" followed by 59. The zero comes from the count constructor because a
// std::string made from the literal "\0" would be empty.
std::string Ext(int scan) {
  return std::string(1, '\0') + static_cast<char>(scan);
}

class ScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name back into its argument, so the pattern has to be a writable
    // array and not a pointer to a literal.
    char pattern[] = "/tmp/ov-script-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    OpenHeadlessDisplayForTest();
    ResetInputForTest();
  }
  void TearDown() override {
    CloseDisplay();
    std::filesystem::remove_all(dir_);
  }
  // Writes the script into the test's directory and starts it; a second call in the same test
  // overwrites the first script. The unnamed stream is destroyed at the end of its statement, so
  // the text is on disk before StartScript opens it. Scripts mostly end in "wait 1000" because a
  // used-up script ends the polling process, here the test itself.
  void Start(const std::string& text, int64_t epoch_s = 0) {
    const std::string path = dir_ + "/script.txt";
    std::ofstream(path, std::ios::binary) << text;
    ASSERT_TRUE(StartScript(path, epoch_s));
  }
  std::string ReadText(const std::string& name) {
    std::ifstream in(dir_ + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::string dir_;
};

// A stretch of successive reads with the same buttons and position. The wheel is not compared, so
// a wheel turn starts no new run and the wheel test has to loop over ReadMouse itself.
struct MouseRun {
  MouseState state;
  int reads = 0;
  int64_t first_clock_us = 0;
};

// Reads the mouse `reads` times and returns the runs of equal states.
std::vector<MouseRun> MouseRuns(int reads) {
  std::vector<MouseRun> runs;
  for (int i = 0; i < reads; ++i) {
    const MouseState state = ReadMouse();
    if (runs.empty() || runs.back().state.buttons != state.buttons ||
        runs.back().state.x != state.x || runs.back().state.y != state.y) {
      // The run starts with 0 reads because the increment below counts this read too. Reads giving
      // x = 0, 0, 10 become two runs with 2 and 1 reads. The clock is taken after the read that
      // first showed the state.
      runs.push_back({state, 0, Display().virtual_clock_us});
    }
    ++runs.back().reads;
  }
  return runs;
}

// Reads keys until `count` arrived, with at most `polls` reads.
std::vector<std::string> Keys(size_t count, int polls = 10000) {
  // The limit on polls turns a key that fails to arrive into a short list, and so a failed
  // comparison, instead of an endless loop. Reading stops at the wanted count, so surplus keys go
  // unnoticed.
  std::vector<std::string> keys;
  for (int i = 0; i < polls && keys.size() < count; ++i) {
    std::string key = ReadKey();
    if (!key.empty()) keys.push_back(key);
  }
  return keys;
}

// Names ignore case, as "esc" and "alt+f" show, but a single character stands for itself, so "a"
// and "A" differ. The two UTF-8 bytes C3 A9 make one character and come out as the single code
// page 437 byte 82.
TEST(ScriptKeys, NamesGiveDosKeyTexts) {
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"Enter", "\r"},      {"esc", "\x1b"},     {"Tab", "\t"},
      {"Space", " "},       {"Backspace", "\b"}, {"F1", Ext(59)},
      {"F10", Ext(68)},     {"Home", Ext(71)},   {"Up", Ext(72)},
      {"PgUp", Ext(73)},    {"Left", Ext(75)},   {"Right", Ext(77)},
      {"End", Ext(79)},     {"Down", Ext(80)},   {"PgDn", Ext(81)},
      {"Ins", Ext(82)},     {"Del", Ext(83)},    {"Alt+A", Ext(30)},
      {"alt+f", Ext(33)},   {"Alt+Q", Ext(16)},  {"Alt+Z", Ext(44)},
      {"Alt+M", Ext(50)},   {"Alt+1", Ext(120)}, {"Alt+5", Ext(124)},
      {"a", "a"},           {"A", "A"},          {"#", "#"},
      {"\xC3\xA9", "\x82"}, {"Ctrl+C", "\x03"},  {"Shift+Tab", Ext(15)},
      {"F11", Ext(133)},    {"f12", Ext(134)},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ScriptKeyText(c.name), c.text) << c.name;
  // Unknown names give an empty text. Among them are "ab", which is two characters and no name,
  // and the euro sign, which code page 437 lacks.
  for (const char* unknown : {"", "Foo", "F13", "Alt+%", "ab", "\xE2\x82\xAC"}) {
    EXPECT_EQ(ScriptKeyText(unknown), "") << unknown;
  }
}

TEST(ScriptKeys, ShiftAndCtrlGoWithNamedKeys) {
  const struct {
    const char* name;
    std::string text;
    int flags;
  } cases[] = {
      {"Shift+Del", Ext(83), key_flag::kLeftShift},  {"shift+ins", Ext(82), key_flag::kLeftShift},
      {"Ctrl+Ins", Ext(82), key_flag::kCtrl},        {"Ctrl+Del", Ext(83), key_flag::kCtrl},
      {"Shift+Home", Ext(71), key_flag::kLeftShift}, {"Del", Ext(83), 0},
      {"Ctrl+C", "\x03", key_flag::kCtrl},           {"Alt+F", Ext(33), key_flag::kAlt},
      {"Shift+Tab", Ext(15), key_flag::kLeftShift},  {"x", "x", 0},
  };
  for (const auto& c : cases) {
    // Starting from 0xFF shows that the flags are written in full: a key without modifiers has to
    // clear them to 0, and so does a refused name further down.
    uint8_t flags = 0xFF;
    EXPECT_EQ(ScriptKeyText(c.name, &flags), c.text) << c.name;
    EXPECT_EQ(flags, c.flags) << c.name;
  }
  for (const char* unknown : {"Shift+", "Shift+Foo", "Ctrl+F13", "Shift+Shift+Del", "Ctrl+%"}) {
    uint8_t flags = 0xFF;
    EXPECT_EQ(ScriptKeyText(unknown, &flags), "") << unknown;
    EXPECT_EQ(flags, 0) << unknown;
  }
}

// Shift+Del and Del give the same text, Ext(83), so a program can tell them apart by the flags
// alone. KeyShiftFlags is asked right after the read that delivered a key, before another read can
// change the answer.
TEST_F(ScriptTest, KeysKeepTheirShiftFlags) {
  Start("key Shift+Del\nkey Del\nkey Ctrl+Ins\ntype a\n");
  const std::vector<std::pair<std::string, int>> expected = {
      {Ext(83), key_flag::kLeftShift}, {Ext(83), 0}, {Ext(82), key_flag::kCtrl}, {"a", 0}};
  std::vector<std::pair<std::string, int>> got;
  for (int i = 0; i < 10000 && got.size() < expected.size(); ++i) {
    std::string key = ReadKey();
    if (!key.empty()) got.emplace_back(key, KeyShiftFlags());
  }
  EXPECT_EQ(got, expected);
}

TEST(ScriptKeys, CodePage437RoundTrip) {
  // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end. A
  // round trip for 1 to 255 also proves that no two of these codes share a Unicode character.
  for (int code = 1; code < 256; ++code) {
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(static_cast<uint8_t>(code))), code) << code;
  }
  EXPECT_EQ(UnicodeToCp437(U'\u20AC'), -1);
}

// A click is three states: the pointer arrives with no button down, the button goes down, the
// button comes up. Two clicks therefore give runs 0 to 2 at (100, 200) and runs 3 to 5 at (7, 8),
// where the right button reads as 2.
TEST_F(ScriptTest, ClickPressesAndReleasesAtThePoint) {
  Start("click 100 200\nclick 7 8 right\nwait 1000\n");
  const std::vector<MouseRun> runs = MouseRuns(3000);
  ASSERT_GE(runs.size(), 6u);
  EXPECT_EQ(runs[0].state.x, 100);
  EXPECT_EQ(runs[0].state.y, 200);
  EXPECT_EQ(runs[0].state.buttons, 0);
  EXPECT_EQ(runs[1].state.buttons, 1);
  EXPECT_EQ(runs[1].state.x, 100);
  EXPECT_EQ(runs[1].reads, kSettlePolls);  // a loop that reads twice a turn still sees it
  EXPECT_EQ(runs[2].state.buttons, 0);
  EXPECT_EQ(runs[2].state.x, 100);
  EXPECT_EQ(runs[3].state.x, 7);
  EXPECT_EQ(runs[4].state.buttons, 2);
  EXPECT_EQ(runs[4].state.y, 8);
  EXPECT_EQ(runs[5].state.buttons, 0);
  // Two clicks in a row are never one double click.
  EXPECT_GE(runs[4].first_clock_us - runs[1].first_clock_us, 500000);
}

TEST_F(ScriptTest, DoubleClickPressesTwiceWithinTheInterval) {
  Start("dblclick 50 60\nwait 1000\n");
  const std::vector<MouseRun> runs = MouseRuns(1000);
  std::vector<int64_t> presses;
  for (const MouseRun& run : runs) {
    EXPECT_EQ(run.state.x, 50);
    EXPECT_EQ(run.state.y, 60);
    // A run with the button down is one press, since the release between two presses starts a new
    // run. A button that simply stayed down would count once and fail the size check.
    if (run.state.buttons == 1) presses.push_back(run.first_clock_us);
  }
  ASSERT_EQ(presses.size(), 2u);
  EXPECT_LT(presses[1] - presses[0], 300000);
  EXPECT_EQ(runs.back().state.buttons, 0);
}

TEST_F(ScriptTest, MoveDownUpChangeTheStateInOrder) {
  Start("move 10 20\ndown right\nmove 30 40\nup\nmove 9999 -5\nwait 1000\n");
  const std::vector<MouseRun> runs = MouseRuns(500);
  ASSERT_EQ(runs.size(), 5u);
  // Buttons, x, y for each run. Moving with the right button down keeps buttons at 2, a plain "up"
  // releases it, and the last move to (9999, -5) is clamped to the screen edge at (639, 0).
  const int expected[5][3] = {{0, 10, 20}, {2, 10, 20}, {2, 30, 40}, {0, 30, 40}, {0, 639, 0}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(runs[i].state.buttons, expected[i][0]) << i;
    EXPECT_EQ(runs[i].state.x, expected[i][1]) << i;
    EXPECT_EQ(runs[i].state.y, expected[i][2]) << i;
  }
}

TEST_F(ScriptTest, WheelNotchesAreReadOnceWhereThePointerIs) {
  Start("move 30 40\nwheel 2\nwheel -5\nwait 1000\n");
  std::vector<MouseState> turns;
  // A notch is handed out by one read and is 0 again on the next, so 500 reads over two wheel
  // commands find exactly two turns, each with its full signed count.
  for (int i = 0; i < 500; ++i) {
    const MouseState state = ReadMouse();
    if (state.wheel != 0) turns.push_back(state);
  }
  ASSERT_EQ(turns.size(), 2u);
  EXPECT_EQ(turns[0].wheel, 2);  // towards the user: down
  EXPECT_EQ(turns[1].wheel, -5);
  for (const MouseState& state : turns) {
    EXPECT_EQ(state.x, 30);
    EXPECT_EQ(state.y, 40);
    EXPECT_EQ(state.buttons, 0);
  }
}

TEST_F(ScriptTest, TypeAndKeyGiveTheCharactersInOrder) {
  Start("type Hi, y\xC3\xA9!\nkey Enter\nkey Alt+F\ntype  x \nwait 1000\n");
  // One blank separates the command from its text; the others are typed.
  const std::vector<std::string> expected = {"H", "i",  ",",     " ", "y", "\x82",
                                             "!", "\r", Ext(33), " ", "x", " "};
  EXPECT_EQ(Keys(expected.size()), expected);
}

// A key command holds up the script until ReadKey takes the key; mouse reads alone do not move it
// on. The 200 reads here have to stay below the number at which an unread key ends the script.
TEST_F(ScriptTest, NextCommandWaitsUntilTheKeyWasRead) {
  Start("key a\nmove 10 10\nwait 1000\n");
  for (int i = 0; i < 200; ++i) {
    const MouseState state = ReadMouse();
    ASSERT_EQ(state.x, 0) << "moved before the key was read";
  }
  EXPECT_EQ(ReadKey(), "a");
  std::vector<MouseRun> runs = MouseRuns(100);
  // After the key is taken the pointer rests at x = 0 for exactly kSettlePolls reads, then jumps
  // to 10.
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].reads, kSettlePolls);  // the program gets time to act on the key
  EXPECT_EQ(runs[1].state.x, 10);
}

TEST_F(ScriptTest, WaitHoldsUntilTheVirtualClockAdvanced) {
  Start("wait 2.5\nmove 1 1\nwait 1000\n");
  int polls = 0;
  while (ReadMouse().x != 1) {
    ++polls;
    // Passing 2,500,000 us in fewer than 2500 polls takes an average step of more than 1000 us.
    ASSERT_LT(polls, 2500) << "long waits take big steps";
  }
  const int64_t clock_us = Display().virtual_clock_us;
  EXPECT_GE(clock_us, 2500000);
  // The wait may overshoot by less than one wait step plus one poll step, as the clock moves in
  // steps and not to the exact end.
  EXPECT_LT(clock_us, 2500000 + kWaitStepUs + kPollStepUs);
}

TEST_F(ScriptTest, SameScriptGivesTheSameClockReadings) {
  const std::string script = "click 5 5\ntype abc\nwait 0.7\ndblclick 9 9\nwait 1000\n";
  std::vector<std::string> readings[2];
  // Both rounds open the display anew and use the same start time. Equal readings then show that
  // the clock follows the polls and not real time, which would differ between rounds.
  for (auto& run : readings) {
    OpenHeadlessDisplayForTest();
    Start(script, 1000000);
    for (int i = 0; i < 400; ++i) {
      ReadMouse();
      ReadKey();
      if (i % 7 == 0) {
        run.push_back(std::to_string(SecondsSinceMidnight()) + " " + TimeText() + " " +
                      std::to_string(Display().virtual_clock_us));
      }
    }
  }
  EXPECT_EQ(readings[0], readings[1]);
}

TEST_F(ScriptTest, FixedEpochGivesDateAndTime) {
  // 1999-12-31 23:59:59 in local wall time.
  Start("wait 2\nwait 1000\n", 946684799);
  EXPECT_EQ(DateText(), "12-31-1999");
  EXPECT_EQ(TimeText(), "23:59:59");
  // The true value is near 86399; the margin leaves room for rounding down to a clock tick.
  EXPECT_GT(SecondsSinceMidnight(), 86398.0);
  // Two virtual seconds carry 23:59:59 over midnight to 00:00:01, so the date has to change with
  // the time.
  while (Display().virtual_clock_us < 2000000)
    ReadMouse();
  EXPECT_EQ(DateText(), "01-01-2000");
  EXPECT_EQ(TimeText(), "00:00:01");
  EXPECT_LT(SecondsSinceMidnight(), 2.0);  // falls back to 0 at midnight
}

TEST_F(ScriptTest, SecondsSinceMidnightMovesInTicks) {
  Start("wait 1000\n", 0);
  double previous = SecondsSinceMidnight();
  int changes = 0;
  for (int i = 0; i < 300; ++i) {
    const double now = SecondsSinceMidnight();
    if (now != previous) {
      ++changes;
      // One tick is 65536 / 1193180, about 0.055 s. The tolerance of 0.02 is under half a tick, so
      // a jump of two ticks fails. The loop makes no mouse or key read, so asking for the time has
      // to move the clock by itself.
      EXPECT_NEAR(now - previous, 65536.0 / 1193180.0, 0.02);
    }
    previous = now;
  }
  EXPECT_GT(changes, 2);
}

// Reads a PNG back: its type, palette and indices.
struct PngImage {
  // Stays false when the file cannot be opened or libpng reports an error; the other fields may
  // then be partly filled.
  bool ok = false;
  int width = 0, height = 0, bit_depth = 0, colour_type = 0, palette_size = 0;
  png_color palette[256] = {};
  std::vector<uint8_t> pixels;
};

bool ReadPngFrom(FILE* file, PngImage& image) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back here, so this has to stand before the calls that read.
  // The pixel vector belongs to the caller, so the jump skips no destructor.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  image.width = static_cast<int>(png_get_image_width(png, info));
  image.height = static_cast<int>(png_get_image_height(png, info));
  image.bit_depth = png_get_bit_depth(png, info);
  image.colour_type = png_get_color_type(png, info);
  // The palette pointer refers to memory owned by libpng, so the entries are copied out before the
  // read structure is destroyed.
  png_colorp palette = nullptr;
  if (png_get_PLTE(png, info, &palette, &image.palette_size) != 0) {
    std::memcpy(image.palette, palette, sizeof(png_color) * image.palette_size);
  }
  image.pixels.resize(static_cast<size_t>(image.width) * image.height);
  for (int y = 0; y < image.height; ++y)
    png_read_row(png, &image.pixels[y * image.width], nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

PngImage ReadPng(const std::string& path) {
  PngImage image;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return image;
  image.ok = ReadPngFrom(file, image);
  std::fclose(file);
  return image;
}

TEST_F(ScriptTest, SnapWritesThePaletteSurfaceWithoutThePointer) {
  DisplaySegment& segment = Display();
  for (int x = 0; x < 16; ++x)
    segment.pixels[3][x] = static_cast<uint8_t>(x);
  // Marks the last pixel, index 479 * 640 + 639 = 307199 in the image, so a snapshot that lost a
  // row or column would show.
  segment.pixels[479][639] = 14;
  ResetMouse();
  ShowPointer();  // the arrow at (0, 0) covers row 3, but a snapshot leaves it out
  Start("snap pictures.png\nwait 1000\n");
  // One poll is enough: the snapshot is complete when this read returns.
  ReadMouse();
  const PngImage image = ReadPng(dir_ + "/pictures.png");
  ASSERT_TRUE(image.ok);
  EXPECT_EQ(image.width, 640);
  EXPECT_EQ(image.height, 480);
  EXPECT_EQ(image.bit_depth, 8);
  EXPECT_EQ(image.colour_type, PNG_COLOR_TYPE_PALETTE);
  ASSERT_EQ(image.palette_size, 16);
  // Entry 6 is the brown of the 16 colours, with green at 0x55 instead of 0xAA, which a palette
  // computed from plain colour bits would miss.
  EXPECT_EQ(image.palette[6].red, 0xAA);
  EXPECT_EQ(image.palette[6].green, 0x55);
  EXPECT_EQ(image.palette[6].blue, 0x00);
  EXPECT_EQ(image.palette[9].blue, 0xFF);
  for (int x = 0; x < 16; ++x)
    EXPECT_EQ(image.pixels[3 * 640 + x], x);
  EXPECT_EQ(image.pixels[0], 0);
  EXPECT_EQ(image.pixels[479 * 640 + 639], 14);
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/pictures.png.tmp" + std::to_string(getpid())));
}

TEST_F(ScriptTest, TextDumpWritesTheRowsOfTheMode) {
  DisplaySegment& segment = Display();
  std::memcpy(segment.cells[0], "Hello   ", 8);
  segment.cells[1][2] = 0xC4;  // a horizontal line
  segment.cells[1][3] = 'x';
  segment.cells[29][0] = 'Z';
  segment.mode = DisplayMode::kGraphics;
  Start("textdump graphics.txt\nwait 1000\n");
  ReadMouse();
  // Trailing blanks are cut from a row, blanks before a character stay, and cell C4 becomes the
  // UTF-8 bytes E2 94 80. Rows 2 to 28 give 27 empty lines, so row 29 is the thirtieth line.
  std::string expected = "Hello\n  \xE2\x94\x80x\n";
  for (int row = 2; row < 29; ++row)
    expected += "\n";
  expected += "Z\n";
  EXPECT_EQ(ReadText("graphics.txt"), expected);

  // Text mode has 25 rows, so the Z in row 29 lies outside the dump although its cell is still
  // set.
  segment.mode = DisplayMode::kText;
  Start("textdump text.txt\nwait 1000\n");
  ReadMouse();
  const std::string text = ReadText("text.txt");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 25);
  EXPECT_EQ(text.find('Z'), std::string::npos);
}

TEST_F(ScriptTest, UsedUpScriptEndsEveryProgramWithCode99) {
  Start("# only a comment\n\nmove 1 2\n");
  // The child polls until the script ends it; its loop has no other way out. The parent did not
  // poll, yet it sees ScriptExhausted() as true afterwards, so that state is shared between
  // processes through the display segment.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    for (;;)
      ReadMouse();
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), kScriptExhaustedExit);
  EXPECT_TRUE(ScriptExhausted());
  // A program polling the same segment afterwards ends the same way.
  EXPECT_EXIT(ReadKey(), ::testing::ExitedWithCode(kScriptExhaustedExit), "input script ended");
}

TEST_F(ScriptTest, MalformedLineEndsWithItsLineNumber) {
  for (const char* line : {"move 1", "move 1 2 3", "click a b", "click 1 2 middle", "dblclick 1",
                           "key Foo", "key", "wait -1", "wait soon", "wait", "snap", "down middle",
                           "jump 1 2", "wheel", "wheel 0", "wheel up", "wheel 1 2", "wheel 101"}) {
    Start(std::string("# first\n") + line + "\nwait 1000\n");
    EXPECT_EXIT(
        {
          for (;;)
            ReadMouse();
        },
        ::testing::ExitedWithCode(kScriptExhaustedExit), "line 2")
        << line;
  }
}

// The loop reads the mouse but no keys, so Esc is not taken and the script gives up instead of
// waiting forever.
TEST_F(ScriptTest, KeyNobodyReadsEndsTheScript) {
  Start("key Esc\nwait 1000\n");
  EXPECT_EXIT(
      {
        for (;;)
          ReadMouse();
      },
      ::testing::ExitedWithCode(kScriptExhaustedExit), "no program read the key");
}

TEST_F(ScriptTest, SnapThatCannotBeWrittenEndsTheScript) {
  Start("snap missing/dir/out.png\nwait 1000\n");
  EXPECT_EXIT(ReadMouse(), ::testing::ExitedWithCode(kScriptExhaustedExit), "cannot write");
}

TEST_F(ScriptTest, PauseAndToneLetVirtualTimePass) {
  // The tone's second argument is its length in seconds: 5 s of pause and 2 s of tone bring the
  // clock to 00:00:07 without a mouse or key read in between.
  Start("wait 1000\n", 0);
  EXPECT_EQ(TimeText(), "00:00:00");
  PauseSeconds(5);
  EXPECT_EQ(TimeText(), "00:00:05");
  Tone(440, 2.0);
  EXPECT_EQ(TimeText(), "00:00:07");
}

}  // namespace
