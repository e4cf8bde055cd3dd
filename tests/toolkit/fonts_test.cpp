/*
 * Checks how fonts are found, parsed, cached, measured and drawn. Most tests write a small font
 * file with known widths into a temporary font directory, choose it through LoadFont,
 * SetCurrentFont or a slot assignment, and then compare TextWidth and FitText with sums done by
 * hand or count the pixels DrawText left on the headless screen. The outcome is read from shared
 * state: g_fonts holds the loaded font, the last error and a count of file reads, which shows
 * whether the cache served a request, and g_screen holds the pen. That state outlives a test, so
 * the fixture resets it and sets the font directory before anything is loaded.
 */
#include "toolkit/fonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/dos.h"
#include "platform/input.h"
#include "platform/screen.h"
#include "toolkit/events.h"
#include "toolkit/frames.h"
#include "toolkit_fixture.h"

namespace fs = std::filesystem;

namespace {

// ORVPIXEL.OVF is the one font here in pixel mode; the others are drawn with pen commands, so
// tests about the pen leave it out.
const char* const kShippedFonts[] = {"ORVANE.OVF", "ORVBOLD.OVF", "ORVNARR.OVF", "ORVPIXEL.OVF"};

// A drawing-language font whose every glyph is a move of 5 pixels, except
// "A", which draws a 3-pixel bar and moves on by 4.
std::string SmallFont(const std::string& description = "Test font", int a_width = 4) {
  // A font file is a fixed first line, a description, a line with glyph mode and lift, and then
  // one "glyph,width" line for each code in order. The lines carry no code, so a missing one would
  // shift all that follow.
  std::string text = "OrvaneFont\r\n" + description + "\r\n0,0\r\n";
  for (int c = kFirstGlyphCode; c <= kLastGlyphCode; ++c) {
    // "r2" colours the start pixel and two more, and "br2" moves on without drawing, so the pen
    // travels 4, the default width. Another `a_width` changes only the stated width and not the
    // drawing. By default "AA" measures 8, "AB" 9 and "BBB" 15.
    text += c == 'A' ? "r2br2," + std::to_string(a_width) + "\r\n" : "br5,5\r\n";
  }
  return text;
}

// Counts the pixels that are not colour 0 in a rectangle, and their bounds.
struct Ink {
  // The starting bounds lie beyond the screen, so the first pixel found replaces all four. With a
  // count of 0 they mean nothing, and a test should check the count first.
  int count = 0, x1 = 9999, y1 = 9999, x2 = -1, y2 = -1;
};
// Both corners are included. Colour 0 counts as background, so ink left from an earlier drawing is
// counted too unless the screen is cleared in between.
Ink InkIn(int x1, int y1, int x2, int y2) {
  Ink ink;
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; ++x) {
      if (ReadPixel(x, y) == 0) continue;
      ++ink.count;
      ink.x1 = std::min(ink.x1, x);
      ink.y1 = std::min(ink.y1, y);
      ink.x2 = std::max(ink.x2, x);
      ink.y2 = std::max(ink.y2, y);
    }
  }
  return ink;
}
Ink AllInk() {
  return InkIn(0, 0, 639, 479);
}

// Every test starts with a directory of its own that holds just the start font, ORVANE.OVF, with
// nothing loaded yet.
class Fonts : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetToolkitForTest();
    temp_ = MakeTestDirectory("orvane_fonts_test");
    CopyBuildData(temp_, {"ORVANE.OVF"});
    SetFontDirectory(DosDir(temp_));
  }
  void TearDown() override { fs::remove_all(temp_); }

  // The result has no closing backslash, so callers add one before a file name. The check is an
  // EXPECT because GoogleTest's fatal ASSERT cannot be used in a function that returns a value.
  static std::string DosDir(const fs::path& host) {
    Result<std::string> dos = DosPathOfHost(host.string());
    EXPECT_TRUE(dos.ok()) << host;
    return dos.value;
  }
  // Binary mode keeps the "\r\n" endings and the byte count exact, which the damage and cache
  // tests depend on. An existing file is replaced, and the name keeps its case on the host.
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(temp_ / name, std::ios::binary) << text;
  }
  // This reads the build's own fonts in place. Write still goes to the temporary directory, so a
  // test that calls both does not see its written font.
  void UseShippedFonts() { SetFontDirectory(DosDir(ORVANE_BUILD_DATA)); }

  fs::path temp_;
};

TEST_F(Fonts, ShippedFontsLoadWithTheirDescriptions) {
  UseShippedFonts();
  for (const char* name : kShippedFonts) {
    SCOPED_TRACE(name);
    ASSERT_EQ(LoadFont(name), DosError::kNone) << g_fonts.last_message;
    EXPECT_EQ(g_fonts.loaded.file_name, name);
    EXPECT_FALSE(g_fonts.loaded.description.empty());
    EXPECT_EQ(g_fonts.loaded.mode,
              std::string(name) == "ORVPIXEL.OVF" ? GlyphMode::kPixel : GlyphMode::kDrawing);
  }
}

TEST_F(Fonts, LoadingByLowerCaseNameRemembersCapitals) {
  Write("small.ovf", SmallFont("Small and plain"));
  ASSERT_EQ(LoadFont("small.ovf"), DosError::kNone);
  // The file on the host is in small letters; the remembered name is in capitals, whichever way it
  // was asked for.
  EXPECT_EQ(g_fonts.loaded.file_name, "SMALL.OVF");
  EXPECT_EQ(g_fonts.loaded.description, "Small and plain");
  // The tables begin at kFirstGlyphCode, so a character's code has to be reduced by it first. The
  // glyph text is kept without its ",4".
  EXPECT_EQ(g_fonts.loaded.widths['A' - kFirstGlyphCode], 4);
  EXPECT_EQ(g_fonts.loaded.glyphs['A' - kFirstGlyphCode], "r2br2");
}

TEST_F(Fonts, DescriptionIsReadAsAWholeLine) {
  // Glyph lines are split at the comma, but the description must not be: commas and quotes in it
  // belong to the text.
  Write("desc.ovf", SmallFont("Sans, with commas, and \"quotes\""));
  ASSERT_EQ(LoadFont("desc.ovf"), DosError::kNone);
  EXPECT_EQ(g_fonts.loaded.description, "Sans, with commas, and \"quotes\"");
}

TEST_F(Fonts, DamagedFontsAreRefusedAndTheLoadedFontIsKept) {
  std::string good = SmallFont();
  std::string head = "OrvaneFont\r\nBad\r\n";
  std::string pairs_10;
  for (int i = 0; i < 10; ++i)
    pairs_10 += "br5,5\r\n";
  // Builds a font that is whole except for the line of "A", so a refusal can only come from that
  // line or from the given mode line.
  auto with_glyph = [&](const std::string& a_line, const std::string& mode = "0,0") {
    std::string text = head + mode + "\r\n";
    for (int c = kFirstGlyphCode; c <= kLastGlyphCode; ++c)
      text += c == 'A' ? a_line : "br5,5\r\n";
    return text;
  };
  // Each text breaks one rule. Cutting 3 characters off the good font turns its last line into
  // "br5,", a glyph without a width; the last case is a valid font followed by enough blanks to
  // pass the size limit.
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"empty file", ""},
      {"only the first line", "OrvaneFont\r\n"},
      {"no glyph mode", head},
      {"no lift", head + "0"},
      {"ten glyphs only", head + "0,0\r\n" + pairs_10},
      {"last width missing", good.substr(0, good.size() - 3)},
      {"negative width", with_glyph("r2,-4\r\n")},
      {"width too large", with_glyph("r2,999\r\n")},
      {"huge glyph text", with_glyph(std::string(kMaxGlyphTextLength + 1, 'r') + ",4\r\n")},
      {"pixel glyph without size", with_glyph("HHHH,8\r\n", "1,3")},
      {"pixel glyph too large", with_glyph("099002HH,8\r\n", "1,3")},
      {"pixel lift out of range", with_glyph("001001H,8\r\n", "1,99")},
      {"file too large", good + std::string(kMaxFontFileBytes, ' ')},
  };
  // A good font is loaded first so that the loop can show a failed load leaves it in place instead
  // of half overwriting it.
  ASSERT_EQ(LoadFont("ORVANE.OVF"), DosError::kNone);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write("bad.ovf", c.text);
    // Cleared in each round, so a message found afterwards must come from this failure.
    g_fonts.last_message.clear();
    EXPECT_NE(LoadFont("bad.ovf"), DosError::kNone);
    EXPECT_FALSE(g_fonts.last_message.empty());
    EXPECT_EQ(g_fonts.loaded.file_name, "ORVANE.OVF");
  }
}

TEST_F(Fonts, AGlyphTextAtTheLengthLimitLoads) {
  std::string text = "OrvaneFont\r\nLong\r\n0,0\r\n";
  for (int c = kFirstGlyphCode; c <= kLastGlyphCode; ++c) {
    // The counterpart to the "huge glyph text" case above: exactly kMaxGlyphTextLength characters
    // load, one more is refused. A width of 64 is accepted here too.
    text += c == 'A' ? std::string(kMaxGlyphTextLength, 'r') + ",64\r\n" : "br5,5\r\n";
  }
  Write("long.ovf", text);
  EXPECT_EQ(LoadFont("long.ovf"), DosError::kNone) << g_fonts.last_message;
}

TEST_F(Fonts, NamesOutsideTheFontDirectoryAreRefused) {
  fs::create_directories(temp_ / "sub");
  // This is a valid font, so the refusals below are due to the path in the name and not to a
  // missing or damaged file.
  Write("sub/inner.ovf", SmallFont());
  for (const char* name :
       {"..\\ORVANE.OVF", "sub\\inner.ovf", "sub/inner.ovf", "C:ORVANE.OVF", "..", ""}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(LoadFont(name), DosError::kBadFileName);
    // Nothing has been loaded since SetUp, so the name stays empty: a refused name does not bring
    // in the start font when LoadFont is called directly.
    EXPECT_TRUE(g_fonts.loaded.file_name.empty());
  }
  // A full path that names a file of the font directory is that file.
  EXPECT_EQ(LoadFont(DosDir(temp_) + "\\orvane.ovf"), DosError::kNone);
  // A path is therefore judged by the directory it leads to and not by the mere presence of a
  // backslash.
  EXPECT_EQ(g_fonts.loaded.file_name, "ORVANE.OVF");
}

TEST_F(Fonts, MissingDamagedOrForeignFontsFallBackToTheStartFont) {
  Write("small.ovf", SmallFont());
  // One glyph line where the whole range is needed makes this a damaged font.
  Write("broken.ovf", "OrvaneFont\r\nBroken\r\n0,0\r\nbr5,5\r\n");
  struct Case {
    const char* name;
    DosError error;
  } cases[] = {
      {"NOSUCH.OVF", DosError::kFileNotFound},
      {"broken.ovf", DosError::kPathFileAccess},
      {"..\\small.ovf", DosError::kBadFileName},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each round begins with a font in which "AA" is 8 wide. A different width after the failure
    // proves that the start font took over and that the previous font did not simply stay.
    SetCurrentFont("small.ovf");
    ASSERT_EQ(EnsureCurrentFont(), DosError::kNone);
    ASSERT_EQ(TextWidth("AA"), 8);
    SetCurrentFont(c.name);
    // The error is that of the requested font, although a usable font is loaded by then. A result
    // other than kNone does not mean that there is nothing to draw with.
    EXPECT_EQ(EnsureCurrentFont(), c.error);
    EXPECT_EQ(g_fonts.loaded.file_name, "ORVANE.OVF");
    EXPECT_FALSE(g_fonts.last_message.empty());
    // Text is measured and drawn in the start font meanwhile.
    EXPECT_GT(TextWidth("AA"), 0);
    EXPECT_NE(TextWidth("AA"), 8);
    DrawText("AA", 10, 20, 15);
    EXPECT_GT(AllInk().count, 0);
    // AllInk looks at the whole screen, so text left here would let the next round pass without
    // drawing.
    ClearScreen();
  }
}

TEST_F(Fonts, NoFontAtAllDrawsNothingAndMeasuresZero) {
  // With the start font gone too, the fallback has nothing to load; text must then measure 0 and
  // draw nothing rather than fail.
  fs::remove(temp_ / "ORVANE.OVF");
  SetCurrentFont("NOSUCH.OVF");
  EXPECT_EQ(TextWidth("Hello"), 0);
  DrawText("Hello", 10, 20, 15);
  EXPECT_EQ(AllInk().count, 0);
  // The program's own marks still have their widths.
  EXPECT_EQ(TextWidth("\x95\x96"), 2 * kMarkWidth);
}

TEST_F(Fonts, AssignmentsSelectTheirFontsAndOddSlotsUseTheLabelSlot) {
  Write("small.ovf", SmallFont());
  for (int slot = 0; slot < kFontSlots; ++slot)
    EXPECT_EQ(FontAssignment(slot), kStartFontName);
  SetFontAssignment(kMenuFontSlot, "small.ovf");
  // The label slot gets a font other than the start font so that the fallback of slots 99 and -1
  // to it can be told from a fallback to the start font.
  SetFontAssignment(kLabelFontSlot, "small.ovf");
  SelectFontAssignment(kMenuFontSlot);
  EXPECT_EQ(g_fonts.loaded.file_name, "SMALL.OVF");
  // The button slot was not assigned, so it brings back the start font and makes the switch by
  // slot 99 visible.
  SelectFontAssignment(kButtonFontSlot);
  EXPECT_EQ(g_fonts.loaded.file_name, "ORVANE.OVF");
  SelectFontAssignment(99);
  EXPECT_EQ(g_fonts.loaded.file_name, "SMALL.OVF");
  SelectFontAssignment(-1);
  EXPECT_EQ(g_fonts.loaded.file_name, "SMALL.OVF");
  // An empty name does not leave the slot empty; it returns to the start font.
  SetFontAssignment(kMenuFontSlot, "");
  EXPECT_EQ(FontAssignment(kMenuFontSlot), kStartFontName);
}

TEST_F(Fonts, TextWidthEqualsThePenAdvanceOfEveryShippedGlyph) {
  UseShippedFonts();
  for (const char* name : kShippedFonts) {
    if (std::string(name) == "ORVPIXEL.OVF") continue;  // pixel fonts advance by width
    SetCurrentFont(name);
    ASSERT_EQ(EnsureCurrentFont(), DosError::kNone);
    for (int c = kFirstGlyphCode; c <= kLastGlyphCode; ++c) {
      std::string text(1, static_cast<char>(c));
      DrawText(text, 100, 200, 15);
      // The width in the file and the pen movement of the glyph are separate data. If they
      // differed, measured text and drawn text would drift apart with every character.
      EXPECT_EQ(g_screen.pen_x - 100, TextWidth(text)) << name << " character " << c;
      EXPECT_EQ(g_screen.pen_y, 200) << name << " character " << c;
    }
  }
}

TEST_F(Fonts, ShippedGlyphInkStaysInsideTheTextLine) {
  UseShippedFonts();
  const int x = 100, y = 200;
  for (const char* name : kShippedFonts) {
    SetCurrentFont(name);
    ASSERT_EQ(EnsureCurrentFont(), DosError::kNone);
    long total = 0;
    for (int c = kFirstGlyphCode; c <= kLastGlyphCode; ++c) {
      std::string text(1, static_cast<char>(c));
      int width = TextWidth(text);
      // The space is added before it is skipped below, so the average covers all kGlyphCount
      // characters.
      total += width;
      ClearScreen();
      DrawText(text, x, y, 15);
      Ink ink = AllInk();
      SCOPED_TRACE(std::string(name) + " character " + std::to_string(c));
      if (c == ' ') {
        EXPECT_EQ(ink.count, 0);
        continue;
      }
      // Fatal, because the bounds checked next have no meaning without ink.
      ASSERT_GT(ink.count, 0);
      EXPECT_GE(ink.y1, y - 12);
      EXPECT_LE(ink.y2, y + 2);
      EXPECT_GE(ink.x1, x);
      // The limit includes the column x + width, one past the last column of the glyph's cell.
      EXPECT_LE(ink.x2, x + width);
    }
    double average = static_cast<double>(total) / kGlyphCount;
    if (std::string(name) == "ORVANE.OVF") {
      EXPECT_GE(average, 7.0);
      EXPECT_LE(average, 8.0);
    }
  }
}

// Bold title bars and bold labels draw their text twice, one pixel apart.
// Drawn so, a bold glyph must keep its shape: a gap one pixel wide that runs
// down two rows or more would fill up (as the strokes of "m" once did), and
// a glyph without a blank column on each side would run into its neighbour.
TEST_F(Fonts, BoldGlyphsKeepTheirGapsWhenDrawnTwice) {
  UseShippedFonts();
  SetCurrentFont("ORVBOLD.OVF");
  ASSERT_EQ(EnsureCurrentFont(), DosError::kNone);
  const int x = 100, y = 200;
  auto ink = [](int px, int py) { return ReadPixel(px, py) != 0; };
  // The first code is the space, which has no ink and no gaps to check.
  for (int c = kFirstGlyphCode + 1; c <= kLastGlyphCode; ++c) {
    const std::string text(1, static_cast<char>(c));
    const int width = TextWidth(text);
    ClearScreen();
    DrawText(text, x, y, 15);
    SCOPED_TRACE("character " + text);
    std::vector<int> slits_above;  // one-pixel gaps of the row above
    for (int py = y - 12; py <= y + 2; ++py) {
      std::vector<int> slits;
      // The outermost columns are left out so that both neighbours of a tested pixel lie inside
      // the glyph.
      for (int px = x + 1; px < x + width - 1; ++px) {
        // A gap is a blank pixel with ink directly on both sides: just what a second drawing one
        // pixel to the right fills.
        if (ink(px, py) || !ink(px - 1, py) || !ink(px + 1, py)) continue;
        slits.push_back(px);
        // A gap in one row alone is accepted. It fails only when the row above had a gap in the
        // same column.
        EXPECT_EQ(std::count(slits_above.begin(), slits_above.end(), px), 0)
            << "a one-pixel gap in column " << px - x << " down to row " << py - y;
      }
      slits_above = slits;
      if (c == '_') continue;  // a run of underscores is one line
      EXPECT_FALSE(ink(x, py)) << "no blank column on the left, row " << py - y;
      // The cell runs from x to x + width - 1, so this is its last column.
      EXPECT_FALSE(ink(x + width - 1, py)) << "no blank column on the right, row " << py - y;
    }
  }
}

// The start font draws exactly the pixels of its source grids.
TEST_F(Fonts, StartFontDrawsItsSourceGrids) {
  // The source grids are found relative to this test's own path, so the test needs the source tree
  // and not just the build data.
  std::ifstream in(fs::path(__FILE__).parent_path() / "../../data/fonts/sans.glyphs");
  ASSERT_TRUE(in) << "font source not found";
  int rows = 0, baseline = 0, checked = 0;
  std::string line;
  UseShippedFonts();
  SetCurrentFont(kStartFontName);
  while (std::getline(in, line)) {
    // The "rows" and "baseline" lines have to come before the first "= " line, as both numbers are
    // used as soon as a glyph is read.
    if (line.rfind("rows ", 0) == 0) rows = std::stoi(line.substr(5));
    if (line.rfind("baseline ", 0) == 0) baseline = std::stoi(line.substr(9));
    if (line.rfind("= ", 0) != 0) continue;
    std::string name = line.substr(2);
    // A blank after "= " would be hard to see in the file, so that one character is spelled out as
    // "space".
    char ch = name == "space" ? ' ' : name[0];
    std::vector<std::string> grid;
    // Empty lines do not count as grid rows; a blank row of a glyph must be written with some
    // other filler than nothing.
    while (static_cast<int>(grid.size()) < rows && std::getline(in, line)) {
      if (!line.empty()) grid.push_back(line);
    }
    ClearScreen();
    DrawText(std::string(1, ch), 100, 200, 15);
    for (int r = 0; r < rows; ++r) {
      for (int col = 0; col < static_cast<int>(grid[r].size()); ++col) {
        bool want = grid[r][col] == '#';
        // The grid's top row lands `baseline` lines above the pen, so row number `baseline` falls
        // on y 200.
        bool got = ReadPixel(100 + col, 200 - baseline + r) != 0;
        EXPECT_EQ(got, want) << "character '" << ch << "' row " << r << " column " << col;
      }
    }
    // The whole screen holds no more ink than the box around the grid, which catches pixels that
    // the comparison above does not visit.
    EXPECT_EQ(AllInk().count, InkIn(100, 200 - baseline, 100 + 20, 200 - baseline + rows).count)
        << "character '" << ch << "' draws outside its grid";
    ++checked;
  }
  // Counting the glyphs keeps a source file with missing entries from passing unnoticed.
  EXPECT_EQ(checked, kGlyphCount);
}

TEST_F(Fonts, UnderlineMarksMarkTheNextCharacterWithoutMovingThePen) {
  Write("small.ovf", SmallFont());
  SetCurrentFont("small.ovf");
  struct Case {
    char code;
    int length;
  } cases[] = {{'\x01', 7}, {'\x02', 4}, {'\x03', 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.code));
    ClearScreen();
    std::string text = std::string(1, c.code) + "A";
    EXPECT_EQ(TextWidth(std::string(1, c.code)), 0);
    EXPECT_EQ(TextWidth(text), 4);
    DrawText(text, 50, 60, 14);
    // Starting at row 61 leaves out the bar of "A" on row 60; the mark itself lies two rows below
    // the pen, on 62.
    Ink mark = InkIn(0, 61, 639, 479);
    EXPECT_EQ(mark.count, c.length + 1);
    EXPECT_EQ(mark.x1, 50);
    EXPECT_EQ(mark.x2, 50 + c.length);
    EXPECT_EQ(mark.y1, 62);
    EXPECT_EQ(mark.y2, 62);
    EXPECT_EQ(ReadPixel(50, 62), 14);
    // The "A" bar still starts at the pen.
    EXPECT_EQ(InkIn(0, 0, 639, 60).x1, 50);
    EXPECT_EQ(InkIn(0, 0, 639, 60).count, 3);
  }
  ClearScreen();
  DrawText("\x01\x02\x03", 50, 60, 14);
  // None of the marks moves the pen, so all three start at x 50 and the longest, 8 pixels, covers
  // the others.
  EXPECT_EQ(AllInk().count, 8);
  EXPECT_EQ(AllInk().y1, 62);
}

TEST_F(Fonts, CheckMarkAndBlankAreElevenPixelsWide) {
  Write("small.ovf", SmallFont());
  SetCurrentFont("small.ovf");
  EXPECT_EQ(TextWidth("\x95"), kMarkWidth);
  EXPECT_EQ(TextWidth("\x96"), kMarkWidth);
  DrawText("\x96", 50, 60, 14);
  EXPECT_EQ(AllInk().count, 0);
  // The blank draws nothing but still moves the pen by 11, from 50 to 61, so a line without a
  // check mark stays level with one that has it.
  EXPECT_EQ(g_screen.pen_x, 61);
  DrawText("\x95", 50, 60, 14);
  Ink check = AllInk();
  EXPECT_EQ(g_screen.pen_x, 61);
  EXPECT_EQ(g_screen.pen_y, 60);
  EXPECT_GE(check.x1, 50);
  EXPECT_LE(check.x2, 60);
  EXPECT_GE(check.y1, 48);
  EXPECT_LE(check.y2, 62);
  EXPECT_GT(check.count, 10);
}

TEST_F(Fonts, OtherCodesDrawNothingAndHaveNoWidth) {
  UseShippedFonts();
  for (const char* name : {"ORVANE.OVF", "ORVPIXEL.OVF"}) {
    SetCurrentFont(name);
    // The codes include the neighbours of the valid ranges: 31 and 127 around the glyphs, 148 and
    // 151 around the two marks, 4 after the underlines. Those above 127 are negative where char is
    // signed, so they must not be used as a table index unconverted.
    for (int code : {0, 4, 9, 13, 31, 127, 128, 148, 151, 200, 255}) {
      SCOPED_TRACE(std::string(name) + " code " + std::to_string(code));
      std::string text(1, static_cast<char>(code));
      EXPECT_EQ(TextWidth(text), 0);
      ClearScreen();
      DrawText(text, 50, 60, 15);
      EXPECT_EQ(AllInk().count, 0);
      // Within a text such a code must neither add width nor end the measuring, not even code 0.
      EXPECT_EQ(TextWidth("A" + text + "B"), TextWidth("AB"));
    }
  }
}

TEST_F(Fonts, DrawingTextHidesAShownPointerAndMeasuringDoesNot) {
  ResetInputForTest();
  ResetFramesState();
  ResetEventState();
  PollEvent(1);
  PollEvent(4);
  // A count of 0 means the pointer is shown, below 0 that it is hidden. The rest proves nothing
  // unless it is shown at this point.
  ASSERT_EQ(Display().pointer_count, 0);
  EXPECT_GT(TextWidth("AB"), 0);
  int width = 100;
  FitText("AB", width);
  EXPECT_EQ(Display().pointer_count, 0);
  DrawText("AB", 50, 60, 15);
  EXPECT_LT(Display().pointer_count, 0);
  EXPECT_TRUE(g_events.pointer_hidden);
  // Drawing only hides the pointer and notes this in g_events; the next poll brings it back.
  PollEvent(4);
  EXPECT_EQ(Display().pointer_count, 0);
}

TEST_F(Fonts, PixelGlyphsAreDrawnFromTheLiftAndAdvanceByWidth) {
  // Lift 3; "A" is 2 x 2: text colour, transparent, colour 0, colour 2.
  std::string text = "OrvaneFont\r\nPixels\r\n1,3\r\n";
  for (int c = kFirstGlyphCode; c <= kLastGlyphCode; ++c) {
    // The first six digits are the size and the rest the pixels row by row: H is the text colour,
    // G leaves the screen as it is, 7 is colour 0 and 9 is colour 2. The other glyphs are 0 by 0,
    // so they only advance by 6.
    text += c == 'A' ? "002002HG79,5\r\n" : "000000,6\r\n";
  }
  Write("pix.ovf", text);
  SetCurrentFont("pix.ovf");
  // A background other than 0 tells the transparent pixel, which stays 5, from the one drawn in
  // colour 0.
  FillBox(0, 0, 639, 479, 5);
  DrawText("AA", 10, 20, 12);
  // Pixel (c, r) of a glyph lands on (x + c, y - lift + r).
  EXPECT_EQ(ReadPixel(11, 18), 12);
  EXPECT_EQ(ReadPixel(12, 18), 5);
  EXPECT_EQ(ReadPixel(11, 19), 0);
  EXPECT_EQ(ReadPixel(12, 19), 2);
  EXPECT_EQ(ReadPixel(16, 18), 12);  // second glyph 5 pixels on
  EXPECT_EQ(ReadPixel(17, 19), 2);
  // 5 + 5 for the two "A", and 6 each for the blank and "B".
  EXPECT_EQ(TextWidth("AA B"), 22);
  // Marks in a pixel font: the check mark moves the running x by 11, the
  // underline does not move it.
  FillBox(0, 0, 639, 479, 0);
  // The literal is in two pieces because "\x96A" would take the "A" as one more hexadecimal digit.
  DrawText(
      "\x96"
      "A",
      10, 20, 12);
  // The blank mark moves x from 10 to 21, and the first column of "A" is one further on.
  EXPECT_EQ(ReadPixel(22, 18), 12);
  FillBox(0, 0, 639, 479, 0);
  DrawText(
      "\x01"
      "A",
      10, 20, 12);
  EXPECT_EQ(ReadPixel(11, 18), 12);
  EXPECT_EQ(ReadPixel(10, 22), 12);
  EXPECT_EQ(ReadPixel(17, 22), 12);
}

TEST_F(Fonts, AGlyphThatTurnsOrRecoloursDoesNotSpillIntoTheNext) {
  std::string text = "OrvaneFont\r\nSpill\r\n0,0\r\n";
  for (int c = kFirstGlyphCode; c <= kLastGlyphCode; ++c) {
    if (c == 'A') {
      // It switches to colour 4, turns by two quarters and doubles the scale, but draws nothing
      // itself, so any effect on the ink must have leaked into "B".
      text += "c4a2s8br1,4\r\n";  // recolours, turns and scales, then moves
    } else if (c == 'B') {
      text += "r3br1,5\r\n";
    } else {
      text += "br5,5\r\n";
    }
  }
  Write("spill.ovf", text);
  SetCurrentFont("spill.ovf");
  Draw("A1");  // the caller's own turn
  DrawText("AB", 100, 50, 9);
  // "B" is drawn to the right, unscaled, in the text colour.
  Ink ink = AllInk();
  // "r3" gives 4 pixels, so the ends are 3 apart; at the doubled scale of "A" they would be
  // further apart.
  EXPECT_EQ(ink.count, 4);
  EXPECT_EQ(ReadPixel(ink.x1, 50), 9);
  EXPECT_EQ(ink.x2 - ink.x1, 3);
  // The caller's turn from "A1" is back after the text, although the text itself ignored it. A
  // scale of 4 quarters is the normal size.
  EXPECT_EQ(g_screen.turn_quarters, 1);
  EXPECT_EQ(g_screen.scale_quarters, 4);
}

TEST_F(Fonts, FitTextKeepsTheLongestLeadingPartThatFits) {
  Write("small.ovf", SmallFont());
  SetCurrentFont("small.ovf");
  // `width_in` is the room available, and the same variable returns the width of the kept part. In
  // 14 pixels "BBB" keeps two letters and returns 10; with no room, or a negative one, the result
  // is empty and 0.
  struct Case {
    std::string text;
    int width_in;
    std::string fit;
    int width_out;
  } cases[] = {
      {"", 100, "", 0},
      {"BBB", 100, "BBB", 15},
      {"BBB", 15, "BBB", 15},
      {"BBB", 14, "BB", 10},
      {"ABB", 9, "AB", 9},
      {"BBB", 4, "", 0},
      {"BBB", 0, "", 0},
      {"BBB", -3, "", 0},
      {"\x01"
       "B\x95",
       16,
       "\x01"
       "B\x95",
       16},
      {"\x01"
       "B\x95",
       15,
       "\x01"
       "B",
       5},
  };
  // In the last two rows the underline adds 0, "B" 5 and the check mark 11: 16 fits in full, while
  // 15 drops the check mark and returns 5.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " in " + std::to_string(c.width_in));
    int width = c.width_in;
    EXPECT_EQ(FitText(c.text, width), c.fit);
    EXPECT_EQ(width, c.width_out);
  }
}

// ---- the cache of parsed fonts ----

TEST_F(Fonts, SwitchingBetweenFontsReadsEachFileOnce) {
  Write("small.ovf", SmallFont());
  SetFontAssignment(kMenuFontSlot, "small.ovf");
  for (int round = 0; round < 10; ++round) {
    SelectFontAssignment(kMenuFontSlot);
    ASSERT_EQ(g_fonts.loaded.file_name, "SMALL.OVF");
    EXPECT_EQ(TextWidth("AB"), 9);
    SelectFontAssignment(kButtonFontSlot);
    ASSERT_EQ(g_fonts.loaded.file_name, "ORVANE.OVF");
    EXPECT_EQ(g_fonts.loaded.description.empty(), false);
  }
  // Ten rounds switch twenty times, but only the first use of each font reads its file.
  EXPECT_EQ(g_fonts.file_reads, 2);
  // A font taken from the cache draws exactly as one just read.
  SelectFontAssignment(kMenuFontSlot);
  DrawText("AAB", 10, 20, 15);
  const Ink cached = AllInk();
  ClearScreen();
  // This empties the cache and sets the read count to 0. The font directory has to be set again
  // before the next font is looked up.
  ResetFontState();
  SetFontDirectory(DosDir(temp_));
  SetCurrentFont("small.ovf");
  DrawText("AAB", 10, 20, 15);
  const Ink fresh = AllInk();
  EXPECT_EQ(g_fonts.file_reads, 1);
  EXPECT_EQ(cached.count, fresh.count);
  EXPECT_EQ(cached.x2, fresh.x2);
  // Two "A" bars of 3 pixels each; "B" only moves the pen.
  EXPECT_EQ(cached.count, 6);
}

TEST_F(Fonts, AFontFileChangedOnDiskIsReadAgain) {
  // Each change leaves less to notice: the first alters the size, the second only the time, and
  // the third keeps both and puts a different file under the name. A cache that compared just size
  // and time would go on serving the old font in the third case.
  struct Change {
    const char* what;
    void (*apply)(const fs::path& file);
  } changes[] = {
      {"a longer file",
       [](const fs::path& file) {
         std::ofstream(file, std::ios::binary) << SmallFont("Longer", 14);
       }},
      {"the same size, written later",
       [](const fs::path& file) {
         const auto time = fs::last_write_time(file);
         std::ofstream(file, std::ios::binary) << SmallFont("Test font", 7);
         // The time is set explicitly because two quick writes can end up with the same time
         // stamp.
         fs::last_write_time(file, time + std::chrono::seconds(1));
       }},
      {"the same size and time, another file renamed over it",
       [](const fs::path& file) {
         const auto time = fs::last_write_time(file);
         const fs::path other = file.parent_path() / "other.tmp";
         std::ofstream(other, std::ios::binary) << SmallFont("Test font", 7);
         // The time is copied before the rename, which does not alter it.
         fs::last_write_time(other, time);
         fs::rename(other, file);
       }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    // Empties the cache and the read count, so the counts below hold for each change by itself.
    ResetFontState();
    SetFontDirectory(DosDir(temp_));
    Write("small.ovf", SmallFont());
    ASSERT_EQ(LoadFont("small.ovf"), DosError::kNone);
    // Another font is loaded in between so that small.ovf has to come from the cache and not from
    // the font already loaded.
    ASSERT_EQ(LoadFont("ORVANE.OVF"), DosError::kNone);
    change.apply(temp_ / "small.ovf");
    ASSERT_EQ(LoadFont("small.ovf"), DosError::kNone);
    EXPECT_NE(g_fonts.loaded.widths['A' - kFirstGlyphCode], 4);
    // Three reads: small.ovf, ORVANE.OVF and the changed small.ovf.
    EXPECT_EQ(g_fonts.file_reads, 3);
    // The start font did not change: switching to it reads nothing.
    ASSERT_EQ(LoadFont("ORVANE.OVF"), DosError::kNone);
    EXPECT_EQ(g_fonts.file_reads, 3);
  }
}

TEST_F(Fonts, TheLoadedFontLoadedAgainAfterAChangeIsTheNewOne) {
  Write("small.ovf", SmallFont());
  ASSERT_EQ(LoadFont("small.ovf"), DosError::kNone);
  ASSERT_EQ(LoadFont("small.ovf"), DosError::kNone);
  // Asking again for the loaded font costs no read as long as its file is unchanged.
  EXPECT_EQ(g_fonts.file_reads, 1);
  Write("small.ovf", SmallFont("Wider letters", 9));
  ASSERT_EQ(LoadFont("small.ovf"), DosError::kNone);
  EXPECT_EQ(g_fonts.loaded.description, "Wider letters");
  EXPECT_EQ(g_fonts.loaded.widths['A' - kFirstGlyphCode], 9);
  // The old reading is gone for good: switching away and back keeps the new one.
  ASSERT_EQ(LoadFont("ORVANE.OVF"), DosError::kNone);
  ASSERT_EQ(LoadFont("small.ovf"), DosError::kNone);
  EXPECT_EQ(g_fonts.loaded.widths['A' - kFirstGlyphCode], 9);
  // Two reads of small.ovf and one of the start font; the last switch came from the cache.
  EXPECT_EQ(g_fonts.file_reads, 3);
}

TEST_F(Fonts, AReassignedSlotUsesItsNewFontAndTheOldOneStaysCached) {
  Write("small.ovf", SmallFont());
  Write("wide.ovf", SmallFont("Wide", 20));
  SetFontAssignment(kMenuFontSlot, "small.ovf");
  SelectFontAssignment(kMenuFontSlot);
  EXPECT_EQ(TextWidth("A"), 4);
  SetFontAssignment(kMenuFontSlot, "wide.ovf");
  SelectFontAssignment(kMenuFontSlot);
  EXPECT_EQ(g_fonts.loaded.file_name, "WIDE.OVF");
  // Measuring uses the width stated in the file, 20, although the glyph itself moves the pen by
  // only 4.
  EXPECT_EQ(TextWidth("A"), 20);
  SetFontAssignment(kMenuFontSlot, "small.ovf");
  SelectFontAssignment(kMenuFontSlot);
  EXPECT_EQ(TextWidth("A"), 4);
  // Changing a slot's assignment does not drop the old font, so the third selection reads nothing.
  // The start font was not needed and not read.
  EXPECT_EQ(g_fonts.file_reads, 2);
}

TEST_F(Fonts, ACachedFontThatIsDamagedOrDeletedFallsBackAndIsReadWhenRepaired) {
  Write("small.ovf", SmallFont());
  SetFontAssignment(kMenuFontSlot, "small.ovf");
  SelectFontAssignment(kMenuFontSlot);
  // Moving to the button slot between the steps makes each later selection of the menu slot a real
  // switch.
  SelectFontAssignment(kButtonFontSlot);
  Write("small.ovf", "OrvaneFont\r\nCut short\r\n0,0\r\nbr5,5\r\n");
  // The cached copy is still good, but it must not hide that the file is now damaged.
  SelectFontAssignment(kMenuFontSlot);
  EXPECT_EQ(g_fonts.loaded.file_name, "ORVANE.OVF");
  EXPECT_EQ(g_fonts.last_error, DosError::kPathFileAccess);
  SelectFontAssignment(kButtonFontSlot);
  fs::remove(temp_ / "small.ovf");
  SelectFontAssignment(kMenuFontSlot);
  EXPECT_EQ(g_fonts.loaded.file_name, "ORVANE.OVF");
  EXPECT_EQ(g_fonts.last_error, DosError::kFileNotFound);
  SelectFontAssignment(kButtonFontSlot);
  Write("small.ovf", SmallFont("Repaired", 6));
  // The slot kept its assignment through both failures, so a repaired file is picked up without
  // assigning it again.
  SelectFontAssignment(kMenuFontSlot);
  EXPECT_EQ(g_fonts.loaded.file_name, "SMALL.OVF");
  EXPECT_EQ(TextWidth("A"), 6);
}

TEST_F(Fonts, MoreFontsThanTheCacheHoldsAreAllServedCorrectly) {
  // Four more than fit, so the first round already pushes fonts out. The number n is also the
  // width of "A", which identifies each font, so the count must stay within the widths a font may
  // have.
  const int count = int(kFontCacheEntries) + 4;
  for (int n = 0; n < count; ++n)
    Write("f" + std::to_string(n) + ".ovf", SmallFont("Font " + std::to_string(n), n));
  for (int round = 0; round < 2; ++round) {
    for (int n = 0; n < count; ++n) {
      ASSERT_EQ(LoadFont("f" + std::to_string(n) + ".ovf"), DosError::kNone);
      EXPECT_EQ(g_fonts.loaded.description, "Font " + std::to_string(n));
      EXPECT_EQ(g_fonts.loaded.widths['A' - kFirstGlyphCode], n);
      // The limit holds after every single load, not just at the end.
      EXPECT_LE(g_fonts.cache.size(), kFontCacheEntries);
    }
  }
  // The most recent ones are still kept.
  const int reads = g_fonts.file_reads;
  // These are the fonts loaded last. All of them are found in the cache, so none is pushed out
  // while the loop runs and the read count stays the same.
  for (int n = count - 1; n >= count - int(kFontCacheEntries); --n)
    ASSERT_EQ(LoadFont("f" + std::to_string(n) + ".ovf"), DosError::kNone);
  EXPECT_EQ(g_fonts.file_reads, reads);
}

}  // namespace
