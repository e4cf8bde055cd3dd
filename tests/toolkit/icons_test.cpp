/*
 * Runs the icon toolkit against a headless screen, a temporary directory mounted as drive C and
 * the build's data as drive D. Drawing tests paint the screen one colour, draw an icon text
 * directly or by file reference, then compare a map of the changed pixels, so a stray pixel fails
 * a test just as a missing one does. The cache tests count file reads through the shared g_icons
 * state, which the fixture resets before a test starts. The binary icon tests pass 198-byte files
 * through the icon field of g_item_buffer, and the last two turn a screen block into drawing text
 * and back.
 */
#include "toolkit/icons.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/item_buffer.h"
#include "platform/display.h"
#include "platform/dos.h"
#include "platform/screen.h"

namespace {

using Point = std::pair<int, int>;
using Pixels = std::map<Point, int>;

// A pixel drawn in this same colour can't be told from an untouched one, so the expected maps must
// avoid 13, which is the character D in an icon text.
constexpr int kBackground = 13;

// Replaces any earlier contents. The stream closes on return, so the bytes are in the file before
// the code under test opens it. Binary mode keeps control bytes and line ends as given.
void WriteHostFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// A file that can't be opened gives an empty string, so callers check the size or contents before
// relying on the bytes.
std::string ReadHostFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every pixel of the screen that differs from the background.
Pixels ChangedPixels() {
  Pixels changed;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      int colour = ReadPixel(x, y);
      if (colour != kBackground) changed[{x, y}] = colour;
    }
  }
  return changed;
}

// Drive C is a fresh temporary directory and the program directory; drive D
// is the build's installation data.
class IconsTest : public ::testing::Test {
 protected:
  // The order matters: the drive variable must be set before LoadDriveMap reads it, graphics mode
  // must be on before the screen is filled, and ResetIconState comes before SetIconDirectory
  // because the reset also forgets the directory.
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "ov_icons_XXXXXX").string();
    // mkdtemp overwrites the six X characters in place, so afterwards the string holds the real
    // directory name.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    setenv("ORVANE_DRIVES", ("C=" + root_.string() + ";D=" ORVANE_BUILD_DATA).c_str(), 1);
    ResetDosState();
    LoadDriveMap();
    OpenHeadlessDisplayForTest();
    ResetScreenState();
    ASSERT_TRUE(SetGraphicsMode());
    FillBox(0, 0, kScreenWidth - 1, kScreenHeight - 1, kBackground);
    ResetIconState();
    SetIconDirectory("C:\\");
    ClearItemBuffer();
  }
  void TearDown() override {
    ResetDosState();
    std::error_code ignored;
    // The error_code overload doesn't throw on a file system error, so a failed clean-up doesn't
    // fail the test.
    std::filesystem::remove_all(root_, ignored);
  }
  std::filesystem::path root_;
};

// One drawing and its full result. x and y are the arguments of DrawIcon; the first pixel lands
// one to the right and one below, so an icon drawn at (10, 20) starts at (11, 21).
struct DrawCase {
  const char* name;
  std::string text;
  int x, y, colour;
  Pixels expected;  // every pixel that changes, with its colour
};

// Both ends are included: Row(201, 206, ...) holds six pixels.
Pixels Row(int x1, int x2, int y, int colour) {
  Pixels pixels;
  for (int x = x1; x <= x2; ++x)
    pixels[{x, y}] = colour;
  return pixels;
}

// An IDRAW text has an 11-character header, the word plus three digits each for width and height,
// then one character per pixel. A character from 7 to F gives the colour of its distance from 7,
// so A is 65 - 55 = 10. H takes the colour passed to DrawIcon and G leaves the pixel alone. Other
// texts run as drawing commands, where R5 paints its starting pixel plus five more.
TEST_F(IconsTest, DrawIconSetsExactlyTheExpectedPixels) {
  const std::vector<DrawCase> cases = {
      {"pixel H then transparent G", "IDRAW002001HG", 10, 20, 4, {{{11, 21}, 4}}},
      {"three pixels of a 2 x 2 icon",
       "IDRAW002002789",
       10,
       20,
       5,
       {{{11, 21}, 0}, {{12, 21}, 1}, {{11, 22}, 2}}},
      {"rows wrap after the width", "IDRAW003002HHHH", 100, 50, 6,
       [] {
         Pixels p = Row(101, 103, 51, 6);
         p[{101, 52}] = 6;
         return p;
       }()},
      {"F is colour 15 and : is colour 3", "IDRAW002001F:", 0, 0, 1, {{{1, 1}, 15}, {{2, 1}, 3}}},
      {"a bad pixel character stops the icon",
       "IDRAW003001H8a7",
       30,
       30,
       12,
       {{{31, 31}, 12}, {{32, 31}, 1}}},
      {"ten characters draw nothing", "IDRAW00200", 10, 10, 4, {}},
      {"a width that is no number counts as 0", "IDRAWab2001HH", 10, 10, 4, {}},
      {"a negative height draws nothing", "IDRAW002-01HH", 10, 10, 4, {}},
      {"lower-case idraw is a drawing icon that stops at once",
       "idraw002001HH",
       10,
       20,
       4,
       {{{11, 21}, 4}}},
      {"R5 draws six pixels from the corner", "R5", 200, 100, 9, Row(201, 206, 101, 9)},
      {"a colour command takes over after the corner", "C2R3", 200, 100, 9, Row(201, 204, 101, 2)},
      {"a malformed drawing text keeps what it drew", "R2Q R5", 50, 60, 14, Row(51, 53, 61, 14)},
      {"a pixel icon cut at the screen edge", "IDRAW003001HHH", 637, 0, 7, Row(638, 639, 1, 7)},
  };
  for (const DrawCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The comparison covers the whole screen, so what the previous case drew has to be wiped
    // first.
    FillBox(0, 0, kScreenWidth - 1, kScreenHeight - 1, kBackground);
    DrawIcon(c.text, c.x, c.y, c.colour);
    EXPECT_EQ(ChangedPixels(), c.expected);
  }
}

TEST_F(IconsTest, SixteenBySixteenIconWithOnePixelShortLeavesTheLastPixel) {
  // The header promises 256 pixels and only 255 follow. The missing one is row 16, column 16, at
  // (56, 56); the rest must still be drawn.
  std::string text = "IDRAW016016" + std::string(255, 'A');  // colour 10
  DrawIcon(text, 40, 40, 0);
  Pixels expected;
  for (int r = 1; r <= 16; ++r) {
    for (int c = 1; c <= 16; ++c) {
      if (r != 16 || c != 16) expected[{40 + c, 40 + r}] = 10;
    }
  }
  EXPECT_EQ(ChangedPixels(), expected);
}

// Turn and scale set inside an icon must not leak into later Draw calls. A lingering half turn
// from A2 would send R2 left and light 298; a lingering double scale from S8 would carry it past
// 302 and light 303.
TEST_F(IconsTest, DrawingIconsLeaveTurnAndScaleAsTheyWere) {
  DrawIcon("A2S8R3", 100, 100, 4);
  // Draw takes no position or colour, so this pixel supplies both: the line starts at (300, 300)
  // in colour 5.
  SetPixel(300, 300, 5);
  Draw("R2");
  EXPECT_EQ(ReadPixel(302, 300), 5);
  EXPECT_EQ(ReadPixel(298, 300), kBackground);
  EXPECT_EQ(ReadPixel(303, 300), kBackground);
}

TEST_F(IconsTest, FileReferencesReadPixelIconsFromTheProgramDirectory) {
  WriteHostFile(root_ / "tiny.drw", "IDRAW002001HA");
  WriteHostFile(root_ / "empty.drw", "");
  // A file whose text is itself a reference. Drawing it must end with nothing drawn instead of
  // following the reference round and round.
  WriteHostFile(root_ / "self.drw", "IDRAWFILE=self.drw");
  // The file starts with a valid icon, so if the size limit were ignored the H and A pixels would
  // show up and fail the case. It is 13 bytes over the limit.
  WriteHostFile(root_ / "huge.drw", "IDRAW002001HA" + std::string(kMaxIconFileBytes, 'G'));
  std::filesystem::create_directory(root_ / "sub");
  // This file really exists, so the two sub cases prove that a name with a separator is refused,
  // not merely that nothing was found.
  WriteHostFile(root_ / "sub" / "inner.drw", "IDRAW002001HA");
  const Pixels tiny = {{{11, 21}, 4}, {{12, 21}, 10}};
  const std::vector<std::pair<std::string, Pixels>> cases = {
      {"IDRAWFILE=tiny.drw", tiny},
      {"IDRAWfile=tiny.drw", tiny},
      {"IDRAWFiLe=TINY.DRW", tiny},
      {"IDRAWFILE=tiny.drw  ", tiny},
      {"IDRAWFILE=missing.drw", {}},
      {"IDRAWFILE=empty.drw", {}},
      {"IDRAWFILE=self.drw", {}},
      {"IDRAWFILE=huge.drw", {}},
      {"IDRAWFILE=sub\\inner.drw", {}},
      {"IDRAWFILE=sub/inner.drw", {}},
      {"IDRAWFILE=..\\tiny.drw", {}},
      {"IDRAWFILE=C:tiny.drw", {}},
      {"IDRAWFILE=", {}},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    FillBox(0, 0, kScreenWidth - 1, kScreenHeight - 1, kBackground);
    DrawIcon(text, 10, 20, 4);
    EXPECT_EQ(ChangedPixels(), expected);
  }
}

// IconIsWhole wants width times height valid pixel characters after the header: short.drw promises
// 2 x 2 = 4 and holds 3. Text beyond the last pixel is ignored, a zero width fails, and a file
// reference is judged by the contents of the file.
TEST_F(IconsTest, WholeIconsHoldEveryPixelTheirSizePromises) {
  WriteHostFile(root_ / "tiny.drw", "IDRAW002001HA");
  WriteHostFile(root_ / "short.drw", "IDRAW002002HA7");
  WriteHostFile(root_ / "noise.drw", "IDRAW002001H\x01");
  WriteHostFile(root_ / "empty.drw", "");
  const std::vector<std::pair<std::string, bool>> cases = {
      {"c4r5", true},
      {"IDRAW002001HA", true},
      {"IDRAW002001HAjunk after", true},
      {"IDRAW002001H", false},
      {"IDRAW000001H", false},
      {"IDRAW002001Hz", false},
      {"IDRAWFILE=tiny.drw", true},
      {"IDRAWFILE=short.drw", false},
      {"IDRAWFILE=noise.drw", false},
      {"IDRAWFILE=empty.drw", false},
      {"IDRAWFILE=missing.drw", false},
      {"IDRAWFILE=..\\tiny.drw", false},
  };
  for (const auto& [text, whole] : cases)
    EXPECT_EQ(IconIsWhole(text), whole) << text;
}

TEST_F(IconsTest, FileReferenceClimbingOutOfTheProgramDirectoryDrawsNothing) {
  // The program directory is a subdirectory; its parent holds the file.
  std::filesystem::create_directory(root_ / "prog");
  WriteHostFile(root_ / "outside.drw", "IDRAW001001H");
  SetIconDirectory("C:\\PROG");
  DrawIcon("IDRAWFILE=..\\outside.drw", 10, 20, 4);
  DrawIcon("IDRAWFILE=..", 10, 20, 4);
  EXPECT_EQ(ChangedPixels(), Pixels{});
  WriteHostFile(root_ / "prog" / "inside.drw", "IDRAW001001H");
  // Proves that the directory is usable, so the empty screen above comes from the refused names
  // and not from a directory that was never found.
  DrawIcon("IDRAWFILE=inside.drw", 10, 20, 4);
  EXPECT_EQ(ChangedPixels(), (Pixels{{{11, 21}, 4}}));
}

TEST_F(IconsTest, FileReferenceWithoutProgramDirectoryDrawsNothing) {
  WriteHostFile(root_ / "tiny.drw", "IDRAW001001H");
  // Makes the directory holding tiny.drw the current one. A lookup that fell back to the current
  // directory would find the file and fail the test.
  ASSERT_EQ(ChangeDirectory("C:\\"), DosError::kNone);
  // Drops the directory that SetUp gave, leaving the icon code with none.
  ResetIconState();
  DrawIcon("IDRAWFILE=tiny.drw", 10, 20, 4);
  EXPECT_EQ(ChangedPixels(), Pixels{});
}

TEST_F(IconsTest, AnUnchangedIconFileIsReadOnce) {
  WriteHostFile(root_ / "tiny.drw", "IDRAW002001HA");
  // Differing case in the keyword or the name must lead to the same cache entry, so three draws
  // cost one read.
  for (const char* text : {"IDRAWFILE=tiny.drw", "IDRAWfile=TINY.DRW", "IDRAWFILE=tiny.drw"}) {
    SCOPED_TRACE(text);
    FillBox(0, 0, kScreenWidth - 1, kScreenHeight - 1, kBackground);
    DrawIcon(text, 10, 20, 4);
    EXPECT_EQ(ChangedPixels(), (Pixels{{{11, 21}, 4}, {{12, 21}, 10}}));
  }
  EXPECT_EQ(g_icons.file_reads, 1);
  // Another file is another entry; the first stays kept.
  WriteHostFile(root_ / "dot.drw", "IDRAW001001H");
  DrawIcon("IDRAWFILE=dot.drw", 10, 20, 4);
  DrawIcon("IDRAWFILE=tiny.drw", 10, 20, 4);
  DrawIcon("IDRAWFILE=dot.drw", 10, 20, 4);
  EXPECT_EQ(g_icons.file_reads, 2);
}

TEST_F(IconsTest, AChangedIconFileIsReadAgain) {
  const std::filesystem::path file = root_ / "tiny.drw";
  // One way for a file to change between two draws. The rename case keeps both size and
  // modification time, so those two alone are not enough to notice it.
  struct Change {
    const char* what;
    std::string contents;  // written over the file
    bool keep_time;        // the old modification time put back
    bool by_rename;        // written beside it and renamed over it
    Pixels expected;
  } changes[] = {
      {"a longer file",
       "IDRAW003001HAB",
       false,
       false,
       {{{11, 21}, 4}, {{12, 21}, 10}, {{13, 21}, 11}}},
      {"the same size, written later",
       "IDRAW002001AH",
       false,
       false,
       {{{11, 21}, 10}, {{12, 21}, 4}}},
      {"the same size and time, another file renamed over it",
       "IDRAW002001BB",
       true,
       true,
       {{{11, 21}, 11}, {{12, 21}, 11}}},
      {"emptied", "", false, false, {}},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    // Starts the read count and the cache afresh for each change; the directory must then be set
    // again.
    ResetIconState();
    SetIconDirectory("C:\\");
    WriteHostFile(file, "IDRAW002001HA");
    DrawIcon("IDRAWFILE=tiny.drw", 10, 20, 4);
    const auto time = std::filesystem::last_write_time(file);
    const std::filesystem::path target = change.by_rename ? root_ / "new.tmp" : file;
    WriteHostFile(target, change.contents);
    // The time is set explicitly, so the result doesn't hang on how fine the file system's clock
    // is. It is set before the rename, which carries the time along with the file.
    std::filesystem::last_write_time(target,
                                     change.keep_time ? time : time + std::chrono::seconds(1));
    if (change.by_rename) std::filesystem::rename(target, file);
    FillBox(0, 0, kScreenWidth - 1, kScreenHeight - 1, kBackground);
    DrawIcon("IDRAWFILE=tiny.drw", 10, 20, 4);
    EXPECT_EQ(ChangedPixels(), change.expected);
    // One read for the first draw and one for the changed file. The emptied file counts as a read
    // as well, though it draws nothing.
    EXPECT_EQ(g_icons.file_reads, 2);
  }
}

TEST_F(IconsTest, ADeletedIconFileDrawsNothingAndIsReadAgainWhenItReturns) {
  WriteHostFile(root_ / "tiny.drw", "IDRAW001001H");
  DrawIcon("IDRAWFILE=tiny.drw", 10, 20, 4);
  std::filesystem::remove(root_ / "tiny.drw");
  FillBox(0, 0, kScreenWidth - 1, kScreenHeight - 1, kBackground);
  DrawIcon("IDRAWFILE=tiny.drw", 10, 20, 4);
  EXPECT_EQ(ChangedPixels(), Pixels{});
  WriteHostFile(root_ / "tiny.drw", "IDRAW001001A");
  DrawIcon("IDRAWFILE=tiny.drw", 10, 20, 4);
  EXPECT_EQ(ChangedPixels(), (Pixels{{{11, 21}, 10}}));
  // The draw made while the file was missing counts too: first read, failed attempt, read after
  // the return.
  EXPECT_EQ(g_icons.file_reads, 3);
}

TEST_F(IconsTest, MoreIconFilesThanTheCacheHoldsAreAllDrawnFromTheirFiles) {
  // Three more files than entries, so entries must give way within a round and the second round
  // has to read some files again.
  const int count = int(kIconFileCacheEntries) + 3;
  for (int n = 0; n < count; ++n)
    WriteHostFile(root_ / ("i" + std::to_string(n) + ".drw"),
                  "IDRAW001001" + std::string(1, char('7' + n % 16)));
  for (int round = 0; round < 2; ++round) {
    for (int n = 0; n < count; ++n) {
      DrawIcon("IDRAWFILE=i" + std::to_string(n) + ".drw", 10, 20, 4);
      // The screen isn't cleared between draws. Neighbouring files differ in colour, so a draw
      // that did nothing would leave the previous file's colour here and fail.
      EXPECT_EQ(ReadPixel(11, 21), n % 16) << n;
      EXPECT_LE(g_icons.cache.size(), kIconFileCacheEntries);
    }
  }
}

// A valid 18 x 16 icon: width in bytes 0 and 1, height in bytes 2 and 3, low byte first, then 16
// rows of 12 bytes up to byte 195 and two spare bytes. The filler varies from byte to byte, so
// shifted data shows; byte 4, for example, is 4 * 37 + 5 = 153.
std::array<uint8_t, kBinaryIconBytes> PatternIcon() {
  std::array<uint8_t, kBinaryIconBytes> icon{};
  icon[0] = 18;
  icon[2] = 16;
  for (size_t i = 4; i < 196; ++i)
    icon[i] = uint8_t(i * 37 + 5);
  return icon;
}

TEST_F(IconsTest, IconFileWritesAndReadsTheIconField) {
  g_item_buffer.record.icon = PatternIcon();
  g_item_buffer.record.icon[196] = 0xAB;  // spare bytes travel too
  // Longer than an icon on purpose: the write must leave exactly 198 bytes, with no tail of the
  // old contents.
  WriteHostFile(root_ / "old.ico", std::string(500, 'x'));
  // Mode 2 writes the buffer's icon field to the file; mode 1, used below, reads it back.
  ASSERT_EQ(IconFile(2, "C:\\old.ico"), DosError::kNone);
  std::string bytes = ReadHostFile(root_ / "old.ico");
  ASSERT_EQ(bytes.size(), kBinaryIconBytes);
  EXPECT_EQ(bytes, std::string(g_item_buffer.record.icon.begin(), g_item_buffer.record.icon.end()));

  ClearItemBuffer();
  ASSERT_EQ(IconFile(1, "C:\\OLD.ICO"), DosError::kNone);
  std::array<uint8_t, kBinaryIconBytes> expected = PatternIcon();
  expected[196] = 0xAB;
  EXPECT_EQ(g_item_buffer.record.icon, expected);
}

TEST_F(IconsTest, IconFileReadsTheFirst198BytesOfALongerFile) {
  std::array<uint8_t, kBinaryIconBytes> icon = PatternIcon();
  WriteHostFile(root_ / "record.dat",
                std::string(icon.begin(), icon.end()) + std::string(324, 'z'));
  ASSERT_EQ(IconFile(1, "C:\\record.dat"), DosError::kNone);
  EXPECT_EQ(g_item_buffer.record.icon, icon);
}

TEST_F(IconsTest, IconFileRefusesDamagedFilesAndKeepsTheBuffer) {
  std::array<uint8_t, kBinaryIconBytes> icon = PatternIcon();
  std::string good(icon.begin(), icon.end());
  std::string wide = good;
  // Both width bytes set make the width 0xFFFF. The tall file is off by just one, 17 rows instead
  // of 16.
  wide[0] = char(0xFF);
  wide[1] = char(0xFF);
  std::string tall = good;
  tall[2] = 17;
  WriteHostFile(root_ / "short.ico", good.substr(0, 100));
  WriteHostFile(root_ / "wide.ico", wide);
  WriteHostFile(root_ / "tall.ico", tall);
  const std::vector<std::pair<std::string, DosError>> cases = {
      {"C:\\short.ico", DosError::kPathFileAccess},
      {"C:\\wide.ico", DosError::kPathFileAccess},
      {"C:\\tall.ico", DosError::kPathFileAccess},
      {"C:\\missing.ico", DosError::kFileNotFound},
  };
  for (const auto& [name, error] : cases) {
    SCOPED_TRACE(name);
    // A recognisable filling, so even a partial copy made before the file is refused would be
    // seen.
    g_item_buffer.record.icon.fill(0x5A);
    EXPECT_EQ(IconFile(1, name), error);
    std::array<uint8_t, kBinaryIconBytes> unchanged;
    unchanged.fill(0x5A);
    EXPECT_EQ(g_item_buffer.record.icon, unchanged);
  }
  // A mode other than 1 and 2 is an error and must leave the file as it was.
  EXPECT_EQ(IconFile(3, "C:\\wide.ico"), DosError::kInternal);
  EXPECT_EQ(ReadHostFile(root_ / "wide.ico"), wide);
}

TEST_F(IconsTest, IconFileWritesTheImageBlockLayout) {
  // Column 1 colour 1, column 17 colour 9 (bits 0 and 3), row 16 column 18
  // colour 6 (bits 1 and 2); the rest 0.
  FillBox(0, 0, 17, 15, 0);
  SetPixel(0, 0, 1);
  SetPixel(16, 0, 9);
  SetPixel(17, 15, 6);
  ImageBlock block = CaptureBlock(0, 0, 17, 15);
  ASSERT_EQ(block.size(), 196u);
  // The block is two bytes shorter than the field. The spare bytes stay at the zeros left by
  // ClearItemBuffer, which the expected bytes count on.
  std::copy(block.begin(), block.end(), g_item_buffer.record.icon.begin());
  ASSERT_EQ(IconFile(2, "C:\\layout.ico"), DosError::kNone);
  std::string bytes = ReadHostFile(root_ / "layout.ico");
  ASSERT_EQ(bytes.size(), 198u);
  // A row is four planes of three bytes, as 18 bits round up to 24, with the leftmost pixel in the
  // top bit. Column 17 is therefore bit 0x80 of a plane's third byte and column 18 is bit 0x40.
  // Row 16 starts at 4 + 15 * 12 = 184, so its plane 1 bit falls in byte 189.
  std::vector<uint8_t> expected(198, 0);
  expected[0] = 0x12;
  expected[2] = 0x10;
  expected[4 + 0] = 0x80;                // row 1, plane 0, column 1
  expected[4 + 2] = 0x80;                // row 1, plane 0, column 17
  expected[4 + 9 + 2] = 0x80;            // row 1, plane 3, column 17
  expected[4 + 15 * 12 + 3 + 2] = 0x40;  // row 16, plane 1, column 18
  expected[4 + 15 * 12 + 6 + 2] = 0x40;  // row 16, plane 2, column 18
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), expected);
}

const char* const kPictureIcons[] = {"folderc", "hardrive", "cd-rom",
                                     "floppy",  "floppy3",  "dosico"};

TEST_F(IconsTest, ShippedBinaryIconsAre18By16WithABackgroundBottom) {
  for (const char* stem : kPictureIcons) {
    SCOPED_TRACE(stem);
    std::string bytes =
        ReadHostFile(std::filesystem::path(ORVANE_BUILD_DATA) / (std::string(stem) + ".ico"));
    ASSERT_EQ(bytes.size(), 198u);
    // The explicit length is needed because the header contains zero bytes, which would end a
    // plain literal early.
    EXPECT_EQ(bytes.substr(0, 4), std::string("\x12\x00\x10\x00", 4));
    EXPECT_EQ(bytes.substr(196), std::string(2, '\0'));
    // Rows 15 and 16 are white, the list background.
    for (int row = 14; row < 16; ++row) {
      for (int plane = 0; plane < 4; ++plane) {
        // The three bytes hold 18 set bits and 6 of padding. Set in all four planes, they make the
        // whole row colour 15.
        EXPECT_EQ(bytes.substr(4 + row * 12 + plane * 3, 3), "\xFF\xFF\xC0") << "row " << row + 1;
      }
    }
    ASSERT_EQ(IconFile(1, "D:\\" + std::string(stem) + ".ico"), DosError::kNone);
    // A picture, not a plain block: more than two colours.
    ImageBlock block(g_item_buffer.record.icon.begin(), g_item_buffer.record.icon.begin() + 196);
    ASSERT_TRUE(PutBlock(100, 100, block));
    std::set<int> colours;
    for (int y = 100; y < 116; ++y) {
      for (int x = 100; x < 118; ++x)
        colours.insert(ReadPixel(x, y));
    }
    EXPECT_GT(colours.size(), 2u);
  }
}

TEST_F(IconsTest, ShippedColourSwatchesHaveABlackBorder) {
  for (int colour = 0; colour < 16; ++colour) {
    SCOPED_TRACE(colour);
    std::string bytes = ReadHostFile(std::filesystem::path(ORVANE_BUILD_DATA) /
                                     ("color" + std::to_string(colour) + ".ico"));
    ASSERT_EQ(bytes.size(), 198u);
    std::string expected("\x12\x00\x10\x00", 4);
    for (int row = 0; row < 16; ++row) {
      for (int plane = 0; plane < 4; ++plane) {
        // A plane carries bits only where the colour has that bit: colour 5 fills planes 0 and 2.
        // The first and last rows stay 0, which is black.
        bool set = row != 0 && row != 15 && (colour >> plane & 1);
        // 7F FF 80 sets columns 2 to 17 and leaves columns 1 and 18 clear, giving the black sides.
        expected += set ? std::string("\x7F\xFF\x80") : std::string(3, '\0');
      }
    }
    expected += std::string(2, '\0');
    EXPECT_EQ(bytes, expected);
  }
}

struct PixelFile {
  const char* name;
  int max_width, max_height;
};

TEST_F(IconsTest, ShippedPixelIconFilesAreWellFormed) {
  const PixelFile files[] = {{"orvane2.drw", 65, 24},
                             {"termicon.drw", 18, 18},
                             {"editicon.drw", 18, 18},
                             {"monicon.drw", 18, 18},
                             {"groupico.drw", 18, 18}};
  SetIconDirectory("D:\\");
  for (const PixelFile& file : files) {
    SCOPED_TRACE(file.name);
    std::string text = ReadHostFile(std::filesystem::path(ORVANE_BUILD_DATA) / file.name);
    ASSERT_GT(text.size(), 11u);
    EXPECT_EQ(text.substr(0, 5), "IDRAW");
    int width = std::stoi(text.substr(5, 3)), height = std::stoi(text.substr(8, 3));
    EXPECT_LE(width, file.max_width);
    EXPECT_LE(height, file.max_height);
    // For the 18 x 18 files the limits are exact sizes; orvane2.drw only has to fit within its
    // limits.
    if (file.max_width == 18) {
      EXPECT_EQ(width, 18);
      EXPECT_EQ(height, 18);
    }
    // No byte may follow the last pixel, not even a line end: an 18 x 18 icon is 11 + 324 = 335
    // bytes.
    ASSERT_EQ(text.size(), 11u + size_t(width) * size_t(height));
    for (size_t i = 11; i < text.size(); ++i)
      ASSERT_TRUE(text[i] >= '7' && text[i] <= 'G') << "character " << i << ": " << text[i];

    // Drawn by reference, the last pixel of the text is reached.
    FillBox(0, 0, kScreenWidth - 1, kScreenHeight - 1, kBackground);
    DrawIcon(std::string("IDRAWFILE=") + file.name, 100, 100, 4);
    char last = text.back();
    // G is transparent and leaves no colour to check, so then only the final check that something
    // was drawn applies.
    if (last != 'G') {
      EXPECT_EQ(ReadPixel(100 + width, 100 + height), last - '7');
    }
    EXPECT_FALSE(ChangedPixels().empty());
  }
}

TEST_F(IconsTest, CaptureIconTextWritesRowsAsColourRuns) {
  FillBox(20, 30, 37, 45, 0);
  FillBox(20, 30, 22, 30, 4);  // row 1: three of colour 4, fifteen of colour 0
  SetPixel(20, 31, 1);         // row 2: one of colour 1, seventeen of colour 2
  FillBox(21, 31, 37, 31, 2);
  FillBox(20, 45, 37, 45, 15);  // row 16: all white
  // R paints its starting pixel too, so a run ends on the first pixel of the next one, which
  // paints over it: c4r3 then c0r15 leaves three pixels of 4 and fifteen of 0. A run of one is
  // written as a bare r. The bl18 and bd moves go back 18 columns and down one without drawing.
  std::string expected = "c4r3c0r15c15bl18bd";
  expected += "c1rc2r17c15bl18bd";
  for (int row = 3; row <= 15; ++row)
    expected += "c0r18c15bl18bd";
  expected += "c15r18c15bl18bd";
  EXPECT_EQ(CaptureIconText(20, 30), expected);
}

TEST_F(IconsTest, CapturedIconTextDrawsTheBlockAgain) {
  // A fixed seed gives the same picture on every run, so a failure can be repeated.
  std::mt19937 random(7);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 18; ++x) {
      // Runs of varying length so that both run forms appear.
      int colour = int(random() % 16);
      int run = int(random() % 4);
      for (int i = 0; i <= run && x < 18; ++i, ++x)
        SetPixel(200 + x, 200 + y, colour);
      // The inner loop has already stepped past the run and the outer loop adds one more. A run of
      // three from column 0 leaves x at 3; stepping back to 2 makes the next run start at 3.
      --x;
    }
  }
  ImageBlock original = CaptureBlock(200, 200, 217, 215);
  std::string text = CaptureIconText(200, 200);
  FillBox(0, 0, kScreenWidth - 1, kScreenHeight - 1, kBackground);
  // The first pixel lands one right and one down, so 299 puts the copy at (300, 300). Colour 3
  // must not show, since the text sets its own colours.
  DrawIcon(text, 299, 299, 3);
  // Only the 18 icon columns are compared; the last run of a row also paints the column just to
  // their right.
  EXPECT_EQ(CaptureBlock(300, 300, 317, 315), original);
}

}  // namespace
