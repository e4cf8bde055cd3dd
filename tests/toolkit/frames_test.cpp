/*
 * Tests the saving and restoring of screen rectangles through ScreenImage, and the drawing of
 * regions by kind through DrawRegion. The first half follows a rectangle from the screen into a
 * file and a table entry in g_frames and back, including damaged files and a full table. The
 * second half puts a region into g_overlay, draws it and reads single pixels back, mostly from a
 * parameter table. The fixture supplies a font of plain bars and gives the roles distinct colours,
 * so that a pixel's colour tells what painted it.
 */
#include "toolkit/frames.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/settings.h"
#include "platform/display.h"
#include "platform/dos.h"
#include "platform/screen.h"
#include "toolkit/fonts.h"
#include "toolkit/regions.h"
#include "toolkit_fixture.h"

namespace fs = std::filesystem;

namespace {

// A drawing-language font whose every glyph is a 4-pixel bar on the baseline
// followed by a 1-pixel gap: "ABCD" at x inks x..x+3, x+5..x+8, ...
std::string BarFont() {
  // "r3" inks 4 pixels and moves 3, and "br2" moves 2 more, which makes the width 5. Four
  // characters are 20 wide, the number that the centring examples below are built on.
  std::string text = "OrvaneFont\r\nBars\r\n0,0\r\n";
  for (int c = kFirstGlyphCode; c <= kLastGlyphCode; ++c)
    text += "r3br2,5\r\n";
  return text;
}

// Colour roles with a colour of their own each, so that every pixel tells
// which role painted it.
constexpr int kBorder = 1, kTitleBgrd = 2, kTitleText = 14, kShadowColour = 3, kWindowBgrd = 7,
              kWindowText = 4, kStatusBgrd = 5, kStatusText = 6, kListBgrd = 9, kButtonBgrd = 10;

// The scratch directory doubles as font directory, and its "work" subdirectory takes the region
// files. Keeping them apart lets tests look at a region file by name through WorkFile.
class FramesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetToolkitForTest();
    temp_ = MakeTestDirectory("orvane_frames_test");
    fs::create_directories(temp_ / "work");
    // The bar font is stored under the start font's name, so text is drawn with it even where a
    // test assigns a font file that doesn't exist.
    std::ofstream(temp_ / "ORVANE.OVF", std::ios::binary) << BarFont();
    SetFontDirectory(DosDir(temp_));
    // The work directory is given with its closing backslash, unlike the font directory above.
    g_settings.work_directory = DosDir(temp_ / "work") + "\\";
    auto& c = g_settings.colours;
    c[role::kObjectBorder] = kBorder;
    c[role::kTitleBarBgrd] = kTitleBgrd;
    c[role::kTitleBarText] = kTitleText;
    c[role::kWindowShadow] = kShadowColour;
    c[role::kWindowBgrd] = kWindowBgrd;
    c[role::kWindowText] = kWindowText;
    c[role::kStatusBarBgrd] = kStatusBgrd;
    c[role::kStatusBarText] = kStatusText;
    c[role::kListBoxBgrd] = kListBgrd;
    c[role::kButtonBgrd] = kButtonBgrd;
  }
  void TearDown() override { fs::remove_all(temp_); }

  static std::string DosDir(const fs::path& host) {
    Result<std::string> dos = DosPathOfHost(host.string());
    EXPECT_TRUE(dos.ok()) << host;
    return dos.value;
  }
  fs::path WorkFile(const std::string& name) const { return temp_ / "work" / name; }
  static std::string Bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // A recognisable picture: each pixel's colour from its position.
  static void Paint(int x1, int y1, int x2, int y2, int seed) {
    // One step right changes the colour by 3 and one step down by 5, modulo 16, so a picture
    // restored slightly out of place is noticed. Another seed from 0 to 15 changes the colour of
    // every pixel, which tells two pictures of the same rectangle apart.
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x)
        SetPixel(x, y, (x * 3 + y * 5 + seed) % 16);
  }
  static bool Shows(int x1, int y1, int x2, int y2, int at_x, int at_y, int seed) {
    // The first four numbers are the rectangle where the picture was painted, and at_x, at_y is
    // where it should be now. For (100, 50) moved to (300, 200), the colour computed for (103, 52)
    // is looked for at (303, 202).
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x)
        if (ReadPixel(at_x + x - x1, at_y + y - y1) != (x * 3 + y * 5 + seed) % 16) return false;
    return true;
  }
  static HitRegion& Region(int number, int kind, int x1, int y1, int x2, int y2,
                           std::string label = {}, int value = 0, int state = 0) {
    HitRegion& r = g_overlay.regions[size_t(number)];
    // Starts from an empty record so that nothing of an earlier region with this number remains.
    // Coordinates are stored as 16-bit values.
    r = HitRegion{};
    r.kind = int16_t(kind);
    r.x1 = int16_t(x1), r.y1 = int16_t(y1), r.x2 = int16_t(x2), r.y2 = int16_t(y2);
    r.label = std::move(label);
    r.value = int16_t(value);
    r.state = int16_t(state);
    // Set to 1 so that a later 0 or -1 can only have been written by the drawing.
    r.redraw = 1;
    return r;
  }
  static int SavedCount() {
    int n = 0;
    // An entry is free when its name is empty; there is no separate counter to compare with.
    for (const SavedRegion& s : g_frames.saved)
      n += s.name.empty() ? 0 : 1;
    return n;
  }

  fs::path temp_;
};

// Death tests see the fatal message through this hook.
void PrintAndEnd(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  // Ending the process here gives EXPECT_EXIT both things it checks, the text on stderr and the
  // exit code.
  std::exit(kToolkitFatalExitCode);
}

// ---- The region file ---------------------------------------------------------

TEST_F(FramesTest, RegionFileHoldsMarkLengthBlockAndSpareBytes) {
  // (3, 5)-(12, 6): W = floor((12 - 3 + 8) / 8) = 2, H = 2, length 2 * (1 + 20 / 2) = 22.
  SetPixel(3, 5, 5);   // planes 0 and 2, first pixel of row 0
  // Colour 8 sets just the highest of the four colour bits, hence plane 3. Column 12 is pixel 9 of
  // the row counted from 0, so it falls into the second byte.
  SetPixel(12, 6, 8);  // plane 3, tenth pixel of row 1
  ASSERT_EQ(ScreenImage("small.tmp", 1, 3, 5, 12, 6), DosError::kNone);
  std::string bytes = Bytes(WorkFile("small.tmp"));
  // Mark, four zero bytes, then three words with the low byte first: length 22, width 10, height
  // 2. The length covers width and height (4 bytes), the rows (16) and the spare bytes (2).
  std::vector<uint8_t> expected = {0xFD, 0, 0, 0, 0, 22, 0, 10, 0, 2, 0};
  std::vector<uint8_t> rows(16, 0);  // two rows of four planes, two bytes each
  rows[0] = 0x80;                    // row 0, plane 0
  rows[4] = 0x80;                    // row 0, plane 2
  // Row 1 starts at byte 8, plane 3 at 6 within the row, and the second byte adds 1. Pixel 9 is
  // the second from the left in that byte, which is bit 0x40.
  rows[8 + 6 + 1] = 0x40;            // row 1, plane 3, second byte, pixel 9
  expected.insert(expected.end(), rows.begin(), rows.end());
  expected.push_back(0);  // spare
  expected.push_back(0);
  ASSERT_EQ(bytes.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(uint8_t(bytes[i]), expected[i]) << i;
  EXPECT_EQ(bytes, RegionFileBytes(3, 5, 12, 6));
  // The table keeps the length in words, 22 / 2 = 11.
  EXPECT_EQ(g_frames.saved[0].size_words, 11);
}

// The length is two bytes for each word: one spare word plus 4 bytes of size and 4 planes of whole
// bytes per row. Eight pixels in one row give 4 + 4 = 8, so 10 bytes in all; a ninth pixel adds a
// byte to each plane and gives 14. The last case, 640 by 161 pixels, comes to 51526.
TEST_F(FramesTest, DataLengthFollowsTheWordFormula) {
  struct Case {
    int x1, y1, x2, y2;
    size_t length;
  } cases[] = {
      {0, 0, 0, 0, 2 * (1 + 8 / 2)},   // W 1, H 1
      {0, 0, 7, 0, 2 * (1 + 8 / 2)},   // eight pixels still one byte
      {0, 0, 8, 0, 2 * (1 + 12 / 2)},  // nine need two
      {0, 0, 639, 160, 2 * (1 + (4 + 4 * 80 * 161) / 2)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RegionDataLength(c.x1, c.y1, c.x2, c.y2), c.length);
}

// ---- Saving and restoring --------------------------------------------------------

TEST_F(FramesTest, RestoreAtZeroPutsThePictureBackWhereItWasTaken) {
  Paint(100, 50, 140, 70, 1);
  ASSERT_EQ(ScreenImage("ask.tmp", 1, 100, 50, 140, 70), DosError::kNone);
  // The screen is wiped between saving and restoring in these tests; otherwise the old picture
  // would still be there and a restore that does nothing would pass.
  FillBox(0, 0, 639, 479, 0);
  // Mode 2 with the point (0, 0) means the place where the picture was saved, not the screen's top
  // left corner.
  ASSERT_EQ(ScreenImage("ask.tmp", 2, 0, 0, 0, 0), DosError::kNone);
  EXPECT_TRUE(Shows(100, 50, 140, 70, 100, 50, 1));
  EXPECT_EQ(ReadPixel(99, 50), 0);
  EXPECT_EQ(ReadPixel(141, 70), 0);
  // A restore uses the picture up: its file is deleted and its entry freed, so a second restore of
  // the same name would be one of an unknown name.
  EXPECT_FALSE(fs::exists(WorkFile("ask.tmp")));
  EXPECT_EQ(SavedCount(), 0);
}

TEST_F(FramesTest, RestoreElsewhereMovesThePicture) {
  Paint(100, 50, 140, 70, 2);
  ASSERT_EQ(ScreenImage("move.tmp", 1, 100, 50, 140, 70), DosError::kNone);
  FillBox(0, 0, 639, 479, 0);
  ASSERT_EQ(ScreenImage("move.tmp", 2, 300, 200), DosError::kNone);
  EXPECT_TRUE(Shows(100, 50, 140, 70, 300, 200, 2));
  // The old place stays empty, since restoring elsewhere paints only at the new position.
  EXPECT_EQ(ReadPixel(120, 60), 0);
}

TEST_F(FramesTest, SavingTwiceKeepsOnlyTheSecondPicture) {
  Paint(10, 10, 30, 20, 3);
  ASSERT_EQ(ScreenImage("twice.tmp", 1, 10, 10, 30, 20), DosError::kNone);
  Paint(10, 10, 30, 20, 4);
  // Names are matched without regard to case, so this save takes over the existing entry and file.
  // Seed 4 in the restored picture shows that the second save won.
  ASSERT_EQ(ScreenImage("TWICE.TMP", 1, 10, 10, 30, 20), DosError::kNone);
  EXPECT_EQ(SavedCount(), 1);
  FillBox(0, 0, 639, 479, 0);
  ASSERT_EQ(ScreenImage("Twice.Tmp", 2), DosError::kNone);
  EXPECT_TRUE(Shows(10, 10, 30, 20, 10, 10, 4));
  EXPECT_EQ(SavedCount(), 0);
}

TEST_F(FramesTest, CoordinatesAndModeAreRoundedHalvesToEven) {
  // The mode is rounded as well, 0.6 to 1. Halves go to the even neighbour, 10.5 to 10 but 11.5 to
  // 12, while 20.4 and 29.6 go to the nearest number.
  ASSERT_EQ(ScreenImage("round.tmp", 0.6, 10.5, 11.5, 20.4, 29.6), DosError::kNone);
  const SavedRegion& entry = g_frames.saved[0];
  EXPECT_EQ(entry.name, "round.tmp");
  EXPECT_EQ(entry.x1, 10);
  EXPECT_EQ(entry.y1, 12);
  EXPECT_EQ(entry.x2, 20);
  EXPECT_EQ(entry.y2, 30);
}

TEST_F(FramesTest, DiscardAndDiscardAllDeleteTheFiles) {
  for (const char* name : {"one.tmp", "two.tmp", "three.tmp"})
    ASSERT_EQ(ScreenImage(name, 1, 0, 0, 15, 15), DosError::kNone);
  // Mode 3 drops one picture without drawing it, again found whatever the case of its name.
  ASSERT_EQ(ScreenImage("TWO.tmp", 3), DosError::kNone);
  EXPECT_FALSE(fs::exists(WorkFile("two.tmp")));
  EXPECT_TRUE(fs::exists(WorkFile("one.tmp")));
  EXPECT_EQ(SavedCount(), 2);
  DiscardAllScreenImages();
  EXPECT_FALSE(fs::exists(WorkFile("one.tmp")));
  EXPECT_FALSE(fs::exists(WorkFile("three.tmp")));
  EXPECT_EQ(SavedCount(), 0);
}

TEST_F(FramesTest, CallerNamedFileIsRestoredAndKept) {
  std::string path = DosDir(temp_) + "\\ovscr001.bin";
  Paint(0, 0, 639, 100, 5);
  ASSERT_EQ(ScreenImage(path, 5, 0, 0, 639, 100), DosError::kNone);
  // Modes 5 and 6 work on a file that the caller names by its full path. They take no entry in the
  // table, so DiscardAllScreenImages has no record of such a file.
  EXPECT_EQ(SavedCount(), 0);
  FillBox(0, 0, 639, 479, 0);
  ASSERT_EQ(ScreenImage(path, 6, 0, 0, 639, 100), DosError::kNone);
  EXPECT_TRUE(Shows(0, 0, 639, 100, 0, 0, 5));
  EXPECT_TRUE(fs::exists(temp_ / "ovscr001.bin"));
  // Another rectangle than the saved one is refused, drawing nothing.
  FillBox(0, 0, 639, 479, 0);
  // The saved picture has 101 rows and this rectangle 100. The caller has to repeat the saved
  // size, as there is no table entry that remembers it.
  EXPECT_EQ(ScreenImage(path, 6, 0, 0, 639, 99), DosError::kPathFileAccess);
  EXPECT_EQ(ReadPixel(1, 1), 0);
  EXPECT_EQ(ScreenImage(DosDir(temp_) + "\\missing.bin", 6, 0, 0, 10, 10), DosError::kFileNotFound);
}

TEST_F(FramesTest, DamagedRegionFileDrawsNothingAndFreesTheEntry) {
  // The offsets follow the layout tested above for a region of 29 bytes: length word at 5 (22
  // becomes 23), width at 7 (10 becomes 11), height at 9 (2 becomes 3). The last case keeps the
  // header whole and ends the file within the rows.
  struct Damage {
    const char* what;
    size_t at;  // byte to change, or the new size when cut
    int value;  // new byte value; -1 cuts the file
  } damages[] = {
      {"mark", 0, 0xFE}, {"length word", 5, 23}, {"width", 7, 11},
      {"height", 9, 3},  {"cut short", 20, -1},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    Paint(3, 5, 12, 6, 6);
    ASSERT_EQ(ScreenImage("bad.tmp", 1, 3, 5, 12, 6), DosError::kNone);
    std::string bytes = Bytes(WorkFile("bad.tmp"));
    if (d.value < 0) {
      bytes.resize(d.at);
    } else {
      bytes[d.at] = char(d.value);
    }
    std::ofstream(WorkFile("bad.tmp"), std::ios::binary | std::ios::trunc) << bytes;
    FillBox(0, 0, 639, 479, 0);
    EXPECT_EQ(ScreenImage("bad.tmp", 2), DosError::kPathFileAccess);
    // Paint gave this pixel (4 * 3 + 5 * 5 + 6) % 16 = 11, so a 0 here means that not even part of
    // the picture was drawn.
    EXPECT_EQ(ReadPixel(4, 5), 0);
    // The entry is released even though the restore failed, so repeated failures can't fill the
    // table.
    EXPECT_EQ(SavedCount(), 0);
  }
}

// The name is still in the table here and just its file is gone, which is returned as an error. A
// name that the table doesn't hold ends the program instead, as a later test shows.
TEST_F(FramesTest, MissingFileOfAnEntryIsAnErrorNotAnEnd) {
  ASSERT_EQ(ScreenImage("gone.tmp", 1, 0, 0, 7, 7), DosError::kNone);
  fs::remove(WorkFile("gone.tmp"));
  EXPECT_EQ(ScreenImage("gone.tmp", 2), DosError::kFileNotFound);
  EXPECT_EQ(SavedCount(), 0);
}

TEST_F(FramesTest, HidesThePointerFirst) {
  // Static because the lambda below captures nothing and could not reach an ordinary local
  // variable. It is set to 0 separately so that a repeated run of the test starts afresh.
  static int hidden;
  hidden = 0;
  SetHidePointerHook([] { ++hidden; });
  ScreenImage("p.tmp", 1, 0, 0, 7, 7);
  ScreenImage("p.tmp", 2);
  // One call for the save and one for the restore; a pointer left on the screen would be saved as
  // part of the picture or painted over.
  EXPECT_EQ(hidden, 2);
}

TEST_F(FramesTest, RestoringAnUnknownNameEndsTheProgram) {
  SetFatalErrorHook(PrintAndEnd);
  // EXPECT_EXIT runs the call in a child process, so the exit in the hook ends the child and the
  // test goes on.
  EXPECT_EXIT(ScreenImage("never.tmp", 2), ::testing::ExitedWithCode(kToolkitFatalExitCode),
              "Error--could not restore screen image never.tmp");
}

TEST_F(FramesTest, A47thSavedRegionEndsTheProgramInsteadOfLosingOne) {
  // Fills the table with s0 to s45. The next new name finds no free entry, and the program ends
  // rather than overwrite a picture that some caller still expects to restore.
  for (int i = 0; i < kSavedRegionCount; ++i)
    ASSERT_EQ(ScreenImage("s" + std::to_string(i), 1, 0, 0, 7, 7), DosError::kNone);
  // Saving a name that is already held reuses its entry.
  EXPECT_EQ(ScreenImage("s3", 1, 0, 0, 7, 7), DosError::kNone);
  SetFatalErrorHook(PrintAndEnd);
  EXPECT_EXIT(ScreenImage("s46", 1, 0, 0, 7, 7), ::testing::ExitedWithCode(kToolkitFatalExitCode),
              "more than 46 screen images");
}

TEST_F(FramesTest, NameThatIsNotBareIsRefused) {
  // Table pictures live in the work directory, so a name with a path part is refused before an
  // entry is taken. Full paths belong to modes 5 and 6.
  EXPECT_EQ(ScreenImage("..\\up.tmp", 1, 0, 0, 7, 7), DosError::kBadFileName);
  EXPECT_EQ(SavedCount(), 0);
}

// ---- Drawing the frame kinds ----------------------------------------------------

struct Pixel {
  // Screen coordinates and the colour expected there, chosen on both sides of an edge where
  // possible, so that a shift by one pixel fails.
  int x, y, colour;
};

// What value and state mean depends on the kind. In a title bar, value 1 makes the whole title
// bold and 3 makes it bold from the third character, while state 5 puts the baseline at 119 - 5 =
// 114. In a status bar, value is the text offset, so 4 gives x = 300 + 4 + 5 = 309, and -1 centres
// the text; state 1 adds the sunken panel.
struct FrameCase {
  const char* what;
  int kind, x1, y1, x2, y2;
  const char* label;
  int value, state;
  std::vector<Pixel> pixels;
};

class FrameKinds : public FramesTest, public ::testing::WithParamInterface<FrameCase> {};

// Bold text shows up in the gaps between the bars: it inks one more column to the right, so the
// bar at 189 to 192 also covers 193, which is background in a plain title. The shadow cases probe
// rows 236 and 237 and columns 256 and 257, the edges of strips four pixels wide along the bottom
// and the right.
TEST_P(FrameKinds, PaintsTheGivenPixels) {
  const FrameCase& c = GetParam();
  // Colour 15 belongs to none of the roles set in the fixture, so a pixel that still reads 15 was
  // not painted.
  FillBox(0, 0, 639, 479, 15);
  Region(20, c.kind, c.x1, c.y1, c.x2, c.y2, c.label, c.value, c.state);
  DrawRegion(20);
  for (const Pixel& p : c.pixels) {
    EXPECT_EQ(ReadPixel(p.x, p.y), p.colour) << "(" << p.x << ", " << p.y << ")";
  }
}

// Title (100, 100)-(300, 119), "ABCD" 20 wide: x = 100 + (200 - 20 - 2) / 2 = 189, baseline
// 119 - floor(7 / 2) = 116; ink 189-192, 194-197, 199-202, 204-207.
// Status bar (300, 300)-(500, 330): t = floor(300 + 14 / 2) + 1 = 308, baseline 321.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Frames, FrameKinds,
    ::testing::Values(
        FrameCase{"title bar",
                  kind::kTitleBar, 100, 100, 300, 119, "ABCD", 0, 0,
                  {{100, 100, kBorder}, {300, 119, kBorder}, {101, 101, kTitleBgrd},
                   {299, 118, kTitleBgrd}, {189, 116, kTitleText}, {188, 116, kTitleBgrd},
                   {207, 116, kTitleText}, {208, 116, kTitleBgrd}, {193, 116, kTitleBgrd},
                   {189, 115, kTitleBgrd}}},
        FrameCase{"title bar x rounds as a whole",
                  // x = 101 + (199 - 20 - 2) / 2 = 189.5, a half: to the even 190
                  kind::kTitleBar, 101, 100, 300, 119, "ABCD", 0, 0,
                  {{190, 116, kTitleText}, {189, 116, kTitleBgrd}, {208, 116, kTitleText},
                   {209, 116, kTitleBgrd}}},
        FrameCase{"title bar, bold tail from the third character",
                  kind::kTitleBar, 100, 100, 300, 119, "ABCD", 3, 0,
                  {{193, 116, kTitleBgrd}, {198, 116, kTitleBgrd}, {203, 116, kTitleText},
                   {208, 116, kTitleText}, {209, 116, kTitleBgrd}}},
        FrameCase{"title bar, whole title bold",
                  kind::kTitleBar, 100, 100, 300, 119, "ABCD", 1, 0,
                  {{193, 116, kTitleText}, {198, 116, kTitleText}, {208, 116, kTitleText}}},
        FrameCase{"title bar, baseline from the state",
                  kind::kTitleBar, 100, 100, 300, 119, "ABCD", 0, 5,
                  {{189, 114, kTitleText}, {189, 116, kTitleBgrd}}},
        FrameCase{"title bar, label cut to the inner width",
                  // inner 28: five characters (25) fit; x = 100 + (30 - 25 - 2) / 2 -> 102
                  kind::kTitleBar, 100, 100, 130, 119, "ABCDEFGH", 0, 0,
                  {{102, 116, kTitleText}, {101, 116, kTitleBgrd}, {125, 116, kTitleText},
                   {127, 116, kTitleBgrd}, {129, 116, kTitleBgrd}}},
        FrameCase{"shadow",
                  kind::kShadow, 200, 200, 260, 240, "", 0, 0,
                  {{200, 237, kShadowColour}, {200, 236, 15}, {257, 200, kShadowColour},
                   {256, 200, 15}, {260, 240, kShadowColour}, {230, 220, 15}}},
        FrameCase{"label in Window Text, not clipped",
                  kind::kLabel, 50, 300, 60, 310, "ABCD", 0, 0,
                  {{50, 300, kWindowText}, {68, 300, kWindowText}, {54, 300, 15},
                   {50, 299, 15}}},
        FrameCase{"label in colour c for state -c",
                  kind::kLabel, 50, 300, 0, 0, "AB", 0, -12, {{50, 300, 12}, {58, 300, 12}}},
        FrameCase{"label in black for state -17",
                  kind::kLabel, 50, 300, 0, 0, "AB", 0, -17, {{50, 300, 0}, {54, 300, 15}}},
        FrameCase{"bold label",
                  kind::kLabel, 50, 300, 0, 0, "AB", 1, 0,
                  {{54, 300, kWindowText}, {59, 300, kWindowText}, {60, 300, 15}}},
        FrameCase{"window background",
                  kind::kWindowBackground, 10, 10, 50, 40, "", 0, 0,
                  {{10, 10, kBorder}, {50, 40, kBorder}, {10, 40, kBorder},
                   {11, 11, kWindowBgrd}, {49, 39, kWindowBgrd}, {51, 41, 15}}},
        FrameCase{"decoration line",
                  kind::kDecoration, 10, 400, 50, 400, "", 0, 4,
                  {{10, 400, 4}, {50, 400, 4}, {51, 400, 15}}},
        FrameCase{"decoration outline",
                  kind::kDecoration, 10, 400, 50, 420, "", 1, 4,
                  {{10, 400, 4}, {50, 420, 4}, {11, 401, 15}}},
        FrameCase{"decoration filled box",
                  kind::kDecoration, 10, 400, 50, 420, "", 2, 4,
                  {{10, 400, 4}, {30, 410, 4}, {50, 420, 4}}},
        FrameCase{"decoration outline in the border colour, filled",
                  kind::kDecoration, 10, 400, 50, 420, "", 3, 4,
                  {{10, 400, kBorder}, {50, 420, kBorder}, {11, 401, 4}, {49, 419, 4}}},
        FrameCase{"decoration named 13 takes the list-box background",
                  kind::kDecoration, 10, 400, 50, 420, "13", 3, 4,
                  {{10, 400, kBorder}, {30, 410, kListBgrd}}},
        FrameCase{"decoration named 1 takes the button background",
                  kind::kDecoration, 10, 400, 50, 420, "1", 2, 4, {{30, 410, kButtonBgrd}}},
        FrameCase{"decoration named 0 with value 1 takes the border colour",
                  kind::kDecoration, 10, 400, 50, 420, "0", 1, 4, {{10, 400, kBorder}}},
        FrameCase{"decoration named 0 with value 2 keeps its colour",
                  kind::kDecoration, 10, 400, 50, 420, "0", 2, 4, {{30, 410, 4}}},
        FrameCase{"decoration naming a kind without a background keeps its colour",
                  kind::kDecoration, 10, 400, 50, 420, "5", 2, 4, {{30, 410, 4}}},
        FrameCase{"status bar",
                  kind::kStatusBar, 300, 300, 500, 330, "ABCD", 4, 0,
                  {{300, 300, kBorder}, {500, 330, kBorder}, {301, 301, kStatusBgrd + 8},
                   {499, 301, kStatusBgrd + 8}, {301, 302, kStatusBgrd}, {499, 329, kStatusBgrd},
                   {309, 321, kStatusText}, {308, 321, kStatusBgrd}}},
        FrameCase{"status bar, centred text",
                  // offset (200 / 2) - (20 / 2) = 90: x = 300 + 90 + 5
                  kind::kStatusBar, 300, 300, 500, 330, "ABCD", -1, 0,
                  {{395, 321, kStatusText}, {394, 321, kStatusBgrd}}},
        FrameCase{"status bar with a sunken panel",
                  // panel 309-491 by 308-325; text 3 right and 1 down
                  kind::kStatusBar, 300, 300, 500, 330, "ABCD", 4, 1,
                  {{309, 308, 8}, {491, 308, 8}, {309, 325, 8}, {310, 325, kStatusBgrd + 8},
                   {491, 309, kStatusBgrd + 8}, {491, 325, kStatusBgrd + 8},
                   {310, 309, kStatusBgrd}, {312, 322, kStatusText}, {311, 322, kStatusBgrd}}},
        FrameCase{"status bar panel clips its text",
                  kind::kStatusBar, 300, 300, 400, 330, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", 4, 1,
                  {{390, 322, kStatusText}, {391, 322, kStatusBgrd + 8}, {392, 322, kStatusBgrd}}},
        FrameCase{"plain area draws nothing",
                  kind::kPlain, 10, 10, 50, 50, "ABCD", 0, 0, {{10, 10, 15}, {30, 30, 15}}}),
    [](const ::testing::TestParamInfo<FrameCase>& param_info) {
      // GoogleTest accepts only letters, digits and underscores here and needs unique names, so
      // two descriptions must not differ in punctuation alone. The cast keeps isalnum from getting
      // a negative value.
      std::string name;
      for (const char* p = param_info.param.what; *p; ++p)
        name += std::isalnum(uint8_t(*p)) ? *p : '_';
      return name;
    });
// clang-format on

TEST_F(FramesTest, DecorationFollowsItsRoleOnEveryRedraw) {
  FillBox(0, 0, 639, 479, 15);
  // The label "13" names the kind whose background colour the box borrows, here the list box. The
  // state of 0 passed in is not used as the colour.
  Region(30, kind::kDecoration, 10, 10, 40, 40, "13", 2, 0);
  DrawRegion(30);
  EXPECT_EQ(ReadPixel(20, 20), kListBgrd);
  g_settings.colours[role::kListBoxBgrd] = 12;
  DrawRegion(30);
  EXPECT_EQ(ReadPixel(20, 20), 12);
  // Drawing writes the colour it looked up back into the region's state, so the table changes with
  // each redraw after a change of the setting.
  EXPECT_EQ(g_overlay.regions[30].state, 12);
}

// Window backgrounds and decorations are left at -1 and the other kinds listed at 0. That includes
// a button with no drawer registered in this test and the number 17, so a region that paints
// nothing doesn't stay marked for drawing either.
TEST_F(FramesTest, RedrawFlagAfterDrawing) {
  struct Case {
    int kind, redraw;
  } cases[] = {{kind::kTitleBar, 0},    {kind::kShadow, 0},
               {kind::kLabel, 0},       {kind::kWindowBackground, -1},
               {kind::kDecoration, -1}, {kind::kStatusBar, 0},
               {kind::kButton, 0},      {17, 0}};
  for (const Case& c : cases) {
    Region(5, c.kind, 10, 10, 40, 40, "A");
    DrawRegion(5);
    EXPECT_EQ(g_overlay.regions[5].redraw, c.redraw) << "kind " << c.kind;
  }
}

TEST_F(FramesTest, RegionIsCutToTheScreenWithoutChangingTheTable) {
  FillBox(0, 0, 639, 479, 15);
  Region(0, kind::kWindowBackground, 600, 450, 700, 500);
  DrawRegion(0);
  // The region reaches to x = 700 and y = 500, yet its border is drawn on column 639 and row 479,
  // so the frame is closed at the screen's edge instead of running off it.
  EXPECT_EQ(ReadPixel(639, 460), kBorder);
  EXPECT_EQ(ReadPixel(620, 479), kBorder);
  EXPECT_EQ(ReadPixel(638, 478), kWindowBgrd);
  // The cut applies to the drawing alone. The stored corners keep their values, so code that moves
  // or compares the region still sees its full size.
  EXPECT_EQ(g_overlay.regions[0].x2, 700);
  EXPECT_EQ(g_overlay.regions[0].y2, 500);
}

// What a drawer sees while it draws: the clip rectangle and the current font.
struct DrawerView {
  // Starts at -1, which is no region number, so a drawer that was not called can't be mistaken for
  // one called with region 0.
  int region = -1;
  int clip_x1 = 0, clip_y1 = 0, clip_x2 = 0, clip_y2 = 0;
  std::string font;
} g_view;

TEST_F(FramesTest, InteractiveKindsGoToTheirDrawerClippedInTheirOwnFont) {
  // No such file exists in the scratch directory. The test compares the name of the selected font,
  // for which the font need not load.
  SetFontAssignment(kind::kListBox, "LIST.OVF");
  SetRegionDrawer(kind::kListBox, [](int region) {
    // The view is copied while the drawer runs, because DrawRegion opens the clip rectangle again
    // before it returns. Looking at g_screen afterwards would show the whole screen.
    g_view.region = region;
    g_view.clip_x1 = g_screen.clip_x1, g_view.clip_y1 = g_screen.clip_y1;
    g_view.clip_x2 = g_screen.clip_x2, g_view.clip_y2 = g_screen.clip_y2;
    g_view.font = g_fonts.current_font;
  });
  Region(7, kind::kListBox, 20, 30, 200, 150);
  DrawRegion(7);
  EXPECT_EQ(g_view.region, 7);
  EXPECT_EQ(g_view.clip_x1, 20);
  EXPECT_EQ(g_view.clip_y1, 30);
  EXPECT_EQ(g_view.clip_x2, 200);
  EXPECT_EQ(g_view.clip_y2, 150);
  EXPECT_EQ(g_view.font, FontAssignment(kind::kListBox));
  // If the clip stayed at the region's rectangle, later drawing elsewhere on the screen would be
  // cut off.
  EXPECT_EQ(g_screen.clip_x1, 0);  // unclipped afterwards
  EXPECT_EQ(g_screen.clip_x2, 639);
  EXPECT_EQ(g_overlay.regions[7].redraw, 0);
}

TEST_F(FramesTest, KindWithoutDrawerOrSlotDrawsNothingInTheLabelFont) {
  SetFontAssignment(kLabelFontSlot, "LABEL.OVF");
  FillBox(0, 0, 639, 479, 15);
  // A button without a drawer, followed by numbers that are no drawable kind, one of them
  // negative. They must not be used as an index into the drawers or font slots unchecked, and the
  // font falls back to that of the label slot.
  for (int k : {kind::kButton, 15, 200, -3}) {
    Region(3, k, 10, 10, 40, 40, "ABCD", 2, 2);
    DrawRegion(3);
    EXPECT_EQ(ReadPixel(10, 10), 15) << k;
    EXPECT_EQ(ReadPixel(25, 25), 15) << k;
  }
  EXPECT_EQ(g_fonts.current_font, FontAssignment(kLabelFontSlot));
}

}  // namespace
