// The icon editor: its pixel texts, the double-click fill, loading and saving
// the three file forms (round trips, damaged files, out-of-range colours,
// references that are not bare names), and a few whole runs of the window
// driven by scripts.
#include "editors/iconedit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "toolkit/icons.h"
#include "toolkit/toolkit.h"
#include "toolkit_fixture.h"

namespace fs = std::filesystem;

namespace {

constexpr int kViewX = 400, kViewY = 300;  // where the tests load icons on the screen

std::string Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void Write(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// An 18 x 18 icon using every code: colours 0-15, Transparent and Default.
IconPixels EveryCode(int height = 18) {
  IconPixels icon;
  icon.height = height;
  FillPixels(icon, 15);
  for (int row = 1; row <= icon.height; ++row)
    for (int column = 1; column <= icon.width; ++column)
      icon.Set(column, row, (column + row * 3) % 18);
  return icon;
}

bool SamePixels(const IconPixels& a, const IconPixels& b) {
  if (a.width != b.width || a.height != b.height) return false;
  for (int row = 1; row <= a.height; ++row)
    for (int column = 1; column <= a.width; ++column)
      if (a.At(column, row) != b.At(column, row)) return false;
  return true;
}

class IconEditor : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetToolkitForTest();
    ResetIconState();
    ResetIconEditorState();
    Result<std::string> dos =
        MakeProgramDirectory("orvane_iconedit_test",
                             {"ORVANE.OVF", "editico2.ovl", "floppy.ico", "pointer.dat",
                              "i-bar.dat", "dblarrow.dat", "clock.dat"},
                             temp_);
    ASSERT_TRUE(dos.ok());
    dir_ = dos.value;
    SetIconDirectory(dir_);
  }
  void TearDown() override {
    CloseDisplay();
    fs::remove_all(temp_);
  }

  std::string Dos(const std::string& name) const { return dir_ + name; }

  fs::path temp_;
  std::string dir_;
};

}  // namespace

TEST(IconPixelText, NamesSizeThenOnePixelCharacterEachThenThreeEndBytes) {
  IconPixels icon;
  icon.width = 3;
  icon.height = 2;
  const int codes[6] = {0, 15, kTransparentPixel, kDefaultPixel, 9, 4};
  for (int i = 0; i < 6; ++i)
    icon.Set(i % 3 + 1, i / 3 + 1, codes[i]);
  EXPECT_EQ(PixelIconText(icon),
            "IDRAW003002"
            "7FGH@;"
            "\x10\x10\x10");
  // Pixels outside the icon's size are neither written nor counted.
  icon.Set(4, 1, 1);
  EXPECT_EQ(PixelIconText(icon).size(), 11u + 6u + 3u);
}

TEST(IconFill, ReplacesEveryPixelOfTheOldCodeInsideTheIcon) {
  IconPixels icon;
  icon.height = 16;
  FillPixels(icon, 15);
  icon.Set(1, 1, 4);
  icon.Set(18, 16, 4);
  icon.Set(5, 5, kTransparentPixel);
  EXPECT_EQ(ReplacePixelCode(icon, 15, 2), 18 * 16 - 3);
  EXPECT_EQ(icon.At(1, 1), 4);
  EXPECT_EQ(icon.At(5, 5), kTransparentPixel);
  EXPECT_EQ(icon.At(2, 1), 2);
  // Rows below the icon (an 18 x 16 one) keep their code.
  EXPECT_EQ(icon.codes[16][0], 15);
  EXPECT_EQ(ReplacePixelCode(icon, kTransparentPixel, 0), 1);
  EXPECT_EQ(ReplacePixelCode(icon, 2, 2), 0);
  EXPECT_EQ(ReplacePixelCode(icon, 9, 3), 0);
}

TEST(IconReferences, OnlyBareNamesAreTaken) {
  struct Case {
    const char* text;
    const char* name;
  };
  for (const Case& c : std::vector<Case>{
           {"IDRAWFILE=orvane2.drw", "orvane2.drw"},
           {"IDRAWfile=Mixed.DRW  ", "Mixed.DRW"},
           {"IDRAWFILE=..\\..\\home\\u\\.profile", ""},
           {"IDRAWFILE=../outside.drw", ""},
           {"IDRAWFILE=C:\\ORVANE\\a.drw", ""},
           {"IDRAWFILE=c:a.drw", ""},
           {"IDRAWFILE=..", ""},
           {"IDRAWFILE=.", ""},
           {"IDRAWFILE=", ""},
           {"IDRAWFILE=   ", ""},
           {"idrawfile=a.drw", ""},  // a drawing icon, not a reference
           {"IDRAW018018777", ""},
       }) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ReferencedIconName(c.text), c.name);
  }
}

TEST(IconTexts, ColoursOutsideZeroToFifteenAndBadPixelsAreRefused) {
  struct Case {
    std::string text;
    bool valid;
  };
  for (const Case& c : std::vector<Case>{
           {"", true},
           {"C15R5", true},
           {"c4r3d2", true},
           {"C16R5", false},
           {"C 99R5", false},
           {"C-1R5", false},
           {"BM2,2C+20R", false},
           {"C1234567R", false},
           {"BM4,4P14,0", true},
           {"BM4,4P16,0", false},
           {"BM4,4P1,99", false},
           {"IDRAW002002789F", true},
           {"IDRAW002002GH", true},  // ends early: the rest stays as drawn
           {"IDRAW0020027777\x10\x10\x10", true},
           {"IDRAW0020027I77", false},   // "I" would be colour 18
           {"IDRAW0020026777", false},   // "6" would be colour -1
           {"IDRAW00200277779", false},  // more than the size says
           {"IDRAW0x20027777", false},
           {"IDRAW002", false},
           {"IDRAWFILE=a.drw", true},
           {"IDRAWFILE=../a.drw", true},  // drawn as a missing file is: nothing
       }) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(IconTextIsValid(c.text), c.valid);
  }
}

TEST_F(IconEditor, BinaryBlockMatchesTheScreensImageBlock) {
  const IconPixels icon = EveryCode(16);
  // The view shows Transparent as 10 and Default as 0.
  for (int row = 1; row <= 16; ++row) {
    for (int column = 1; column <= 18; ++column) {
      int code = icon.At(column, row);
      SetPixel(99 + column, 99 + row,
               code == kTransparentPixel ? 10
               : code == kDefaultPixel   ? 0
                                         : code);
    }
  }
  const ImageBlock block = CaptureBlock(100, 100, 117, 115);
  const std::array<uint8_t, 198> field = BinaryIconOf(icon);
  ASSERT_EQ(block.size(), 196u);
  EXPECT_TRUE(std::equal(block.begin(), block.end(), field.begin()));
  EXPECT_EQ(field[196], 0);
  EXPECT_EQ(field[197], 0);

  IconPixels back;
  back.height = 16;
  ASSERT_TRUE(PixelsOfBinaryIcon(field, back));
  for (int row = 1; row <= 16; ++row)
    for (int column = 1; column <= 18; ++column)
      EXPECT_EQ(back.At(column, row), ReadPixel(99 + column, 99 + row));
  // A field whose header is not 18 x 16 is refused and changes nothing.
  std::array<uint8_t, 198> bad = field;
  bad[0] = 0xFF;
  bad[1] = 0xFF;
  IconPixels untouched;
  FillPixels(untouched, 7);
  EXPECT_FALSE(PixelsOfBinaryIcon(bad, untouched));
  EXPECT_EQ(untouched.At(1, 1), 7);
}

TEST_F(IconEditor, PixelTextFilesRoundTripWithTransparentAndDefault) {
  const IconPixels icon = EveryCode();
  ASSERT_EQ(WriteIconFileForEditor(Dos("round.drw"), icon, kIconTextMode), DosError::kNone);
  EXPECT_EQ(Bytes(temp_ / "round.drw"), PixelIconText(icon));
  LoadedIconFile loaded;
  ASSERT_EQ(ReadIconFileForEditor(Dos("round.drw"), loaded), DosError::kNone);
  EXPECT_FALSE(loaded.binary);
  IconPixels back;
  ASSERT_TRUE(LoadIconText(loaded.text, kIconTextMode, kViewX, kViewY, back));
  EXPECT_TRUE(SamePixels(icon, back));
  // The same through a reference, as the editor opens an icon stored on disk.
  IconPixels by_reference;
  ASSERT_TRUE(LoadIconText("IDRAWFILE=round.drw", kIconTextMode, kViewX, kViewY, by_reference));
  EXPECT_TRUE(SamePixels(icon, by_reference));
}

TEST_F(IconEditor, BinaryFilesRoundTripAndLeaveTheBlockInTheBuffer) {
  IconPixels icon = EveryCode(16);
  // A binary icon has no Transparent or Default: they are saved as shown.
  ReplacePixelCode(icon, kTransparentPixel, 10);
  ReplacePixelCode(icon, kDefaultPixel, 0);
  ASSERT_EQ(WriteIconFileForEditor(Dos("round.ico"), icon, kIconBinaryMode), DosError::kNone);
  const std::string bytes = Bytes(temp_ / "round.ico");
  ASSERT_EQ(bytes.size(), 198u);
  EXPECT_EQ(bytes.substr(0, 4), std::string("\x12\0\x10\0", 4));
  const std::array<uint8_t, 198>& field = g_item_buffer.record.icon;
  EXPECT_EQ(bytes, std::string(field.begin(), field.end()));

  ClearItemBuffer();
  LoadedIconFile loaded;
  ASSERT_EQ(ReadIconFileForEditor(Dos("round.ico"), loaded), DosError::kNone);
  EXPECT_TRUE(loaded.binary);
  EXPECT_EQ(loaded.text, "binary");
  IconPixels back;
  back.height = 16;
  ASSERT_TRUE(LoadIconText(loaded.text, kIconBinaryMode, kViewX, kViewY, back));
  EXPECT_TRUE(SamePixels(icon, back));
  // In mode 2 an empty text edits the buffer as well.
  IconPixels from_empty;
  from_empty.height = 16;
  ASSERT_TRUE(LoadIconText("", kIconBinaryMode, kViewX, kViewY, from_empty));
  EXPECT_TRUE(SamePixels(icon, from_empty));
}

TEST_F(IconEditor, DamagedAndUnusualFilesGiveErrorsOrInvalidTexts) {
  std::string wrong_header(198, '\0');
  wrong_header[0] = 18;
  wrong_header[2] = 17;
  Write(temp_ / "header.ico", wrong_header);
  Write(temp_ / "short.ico", std::string("\x12\0\x10\0", 4) + std::string(193, '\0'));
  Write(temp_ / "badchar.drw", "IDRAW0020027Z77");
  Write(temp_ / "colour.drw", "C31R5");
  Write(temp_ / "huge.drw", "IDRAW002002" + std::string(200000, '7'));
  Write(temp_ / "empty.drw", "");
  Write(temp_ / "lines.drw", "C4R3\r\n");
  fs::create_directories(temp_ / "folder.drw");

  struct Case {
    const char* name;
    DosError error;
    bool valid;  // when read: the text can be loaded
  };
  for (const Case& c : std::vector<Case>{
           {"header.ico", DosError::kNone, false},  // read as text: not an icon
           {"short.ico", DosError::kNone, false},
           {"badchar.drw", DosError::kNone, false},
           {"colour.drw", DosError::kNone, false},
           {"huge.drw", DosError::kPathFileAccess, false},
           {"missing.drw", DosError::kFileNotFound, false},
           {"folder.drw", DosError::kFileNotFound, false},
           {"empty.drw", DosError::kNone, true},
           {"lines.drw", DosError::kNone, true},
       }) {
    SCOPED_TRACE(c.name);
    ClearItemBuffer();
    LoadedIconFile loaded;
    const DosError error = ReadIconFileForEditor(Dos(c.name), loaded);
    EXPECT_EQ(error, c.error);
    if (error != DosError::kNone) continue;
    EXPECT_FALSE(loaded.binary);
    EXPECT_EQ(g_item_buffer.record.icon[0], 0) << "the buffer took a file that is no icon";
    IconPixels icon;
    FillPixels(icon, 9);
    EXPECT_EQ(LoadIconText(loaded.text, kIconTextMode, kViewX, kViewY, icon), c.valid);
  }
  // The line end of a drawing file is dropped; the drawing is loaded.
  LoadedIconFile lines;
  ASSERT_EQ(ReadIconFileForEditor(Dos("lines.drw"), lines), DosError::kNone);
  EXPECT_EQ(lines.text, "C4R3");
  // A text refused for its colours leaves the pixels as they were.
  IconPixels kept;
  FillPixels(kept, 9);
  EXPECT_FALSE(LoadIconText("C31R5", kIconTextMode, kViewX, kViewY, kept));
  EXPECT_EQ(kept.At(1, 1), 9);
}

TEST_F(IconEditor, LoadingTellsColoursTransparentAndDefaultApart) {
  IconPixels icon;
  // "H" takes the drawing colour: Default; "G" draws nothing: Transparent.
  ASSERT_TRUE(LoadIconText("IDRAW003001HG9", kIconTextMode, kViewX, kViewY, icon));
  EXPECT_EQ(icon.At(1, 1), kDefaultPixel);
  EXPECT_EQ(icon.At(2, 1), kTransparentPixel);
  EXPECT_EQ(icon.At(3, 1), 2);
  EXPECT_EQ(icon.At(1, 2), kTransparentPixel);  // beyond the text's rows
  // A drawing icon: the pixels it draws in colour 4, Transparent elsewhere.
  ASSERT_TRUE(LoadIconText("C4R3", kIconTextMode, kViewX, kViewY, icon));
  for (int column = 1; column <= 4; ++column)
    EXPECT_EQ(icon.At(column, 1), 4);
  EXPECT_EQ(icon.At(5, 1), kTransparentPixel);
  // A drawing text that stops at a malformed command is a failed load.
  EXPECT_FALSE(LoadIconText("R3Q", kIconTextMode, kViewX, kViewY, icon));
  // An empty text in mode 0 is all white; "binary" in mode 0 loads the buffer.
  ASSERT_TRUE(LoadIconText("", kIconTextMode, kViewX, kViewY, icon));
  EXPECT_EQ(icon.At(18, 18), 15);
  IconPixels red;
  FillPixels(red, 4);
  red.height = 16;
  g_item_buffer.record.icon = BinaryIconOf(red);
  ASSERT_TRUE(LoadIconText("binary", kIconTextMode, kViewX, kViewY, icon));
  EXPECT_EQ(icon.At(1, 16), 4);
  // A pixel text larger than the view is cut to the icon.
  const std::string big = "IDRAW120030" + std::string(120 * 30, 'C');
  ASSERT_TRUE(LoadIconText(big, kIconTextMode, kViewX, kViewY, icon));
  EXPECT_EQ(icon.At(18, 18), 12);
  EXPECT_EQ(ReadPixel(kViewX + 19, kViewY + 1), 0) << "drawn outside the view";
}

TEST_F(IconEditor, ReferencesThatAreNotBareLoadAsAMissingFileDoes) {
  // A file beside the program directory that a climbing reference would name.
  const fs::path outside = temp_.parent_path() / (temp_.filename().string() + "_outside.drw");
  Write(outside, "IDRAW002002CCCC");
  for (const std::string& text :
       {"IDRAWFILE=..\\" + outside.filename().string(), std::string("IDRAWFILE=none.drw")}) {
    SCOPED_TRACE(text);
    IconPixels icon;
    FillPixels(icon, 9);
    ASSERT_TRUE(LoadIconText(text, kIconTextMode, kViewX, kViewY, icon));
    // Nothing drawn: every pixel Transparent.
    EXPECT_EQ(icon.At(1, 1), kTransparentPixel);
    EXPECT_EQ(icon.At(18, 18), kTransparentPixel);
  }
  fs::remove(outside);
}

TEST_F(IconEditor, ProgramDirectoryNames) {
  struct Case {
    std::string name;
    bool inside;
  };
  for (const Case& c : std::vector<Case>{
           {dir_ + "a.drw", true},
           {dir_ + "sub\\a.drw", false},
           {dir_ + "..\\a.drw", false},
           {dir_, false},
           {"a.drw", false},
           {"C:\\elsewhere\\a.drw", false},
       }) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(InProgramDirectory(c.name), c.inside);
  }
}

TEST_F(IconEditor, AFailedSaveSaysSoAndLosesNothing) {
  const IconPixels icon = EveryCode();
  // The name is a directory holding a file: nothing of it is replaced.
  fs::create_directories(temp_ / "taken.drw");
  Write(temp_ / "taken.drw" / "inside", "kept");
  for (int mode : {kIconTextMode, kIconBinaryMode}) {
    SCOPED_TRACE(mode);
    EXPECT_NE(WriteIconFileForEditor(Dos("taken.drw"), icon, mode), DosError::kNone);
    EXPECT_EQ(Bytes(temp_ / "taken.drw" / "inside"), "kept");
    EXPECT_NE(WriteIconFileForEditor(Dos("nowhere\\a.drw"), icon, mode), DosError::kNone);
  }
  EXPECT_FALSE(fs::exists(temp_ / "nowhere"));
  // No half-written temporary is left beside the files.
  int entries = 0;
  for (const auto& entry : fs::directory_iterator(temp_))
    entries += entry.path().filename().string().find("taken") != std::string::npos ? 1 : 0;
  EXPECT_EQ(entries, 1);
}

// ---- The window, driven by scripts -------------------------------------------

class IconEditorWindow : public IconEditor {
 protected:
  void SetUp() override {
    IconEditor::SetUp();
    StartToolkit();
    PollEvent(1);
  }
  void Script(const std::string& text) { ASSERT_TRUE(StartTestScript(temp_ / "script.txt", text)); }
  std::string Edit(const std::string& text, int mode) {
    int width = 0, height = 0;
    std::string result = EditIcon(text, mode, width, height);
    EXPECT_EQ(width, 18);
    EXPECT_EQ(height, mode == kIconBinaryMode ? 16 : 18);
    return result;
  }
};

TEST_F(IconEditorWindow, ADoubleClickReplacesTheColourTheButtonHadBeforeTheFirstClick) {
  // Left button: red (4); two cells red; then a double click on blue (1):
  // the first click makes red the previous colour, so red turns blue.
  Script(
      "click 336 233\nclick 152 174\nclick 157 174\n"
      "dblclick 279 233\nkey Enter\n");
  const std::string result = Edit("", kIconTextMode);
  ASSERT_GE(result.size(), 11u + 324u + 3u);
  EXPECT_EQ(result.substr(0, 14), "IDRAW01801888F");
  EXPECT_EQ(result.substr(result.size() - 3), "\x10\x10\x10");
  EXPECT_EQ(result.find('='), std::string::npos);
}

TEST_F(IconEditorWindow, AbortInBinaryModePutsBackTheBufferALoadChanged) {
  IconPixels green;
  green.height = 16;
  FillPixels(green, 2);
  g_item_buffer.record.icon = BinaryIconOf(green);
  const std::array<uint8_t, 198> before = g_item_buffer.record.icon;
  // File / Load... of floppy.ico, then Abort and Yes.
  Script("key Alt+F\nkey Enter\ntype floppy.ico\nkey Enter\nkey Esc\nkey Enter\n");
  EXPECT_EQ(Edit("binary", kIconBinaryMode), "binary");
  EXPECT_EQ(g_item_buffer.record.icon, before);
}

TEST_F(IconEditorWindow, DoneInBinaryModeLeavesTheEditedBlockInTheBuffer) {
  ClearItemBuffer();
  // Left button: yellow (14), one cell, Done.
  Script("click 374 252\nclick 152 174\nkey Enter\n");
  const std::string result = Edit("", kIconBinaryMode);
  EXPECT_EQ(result.substr(0, 13), "IDRAW018016EF");
  IconPixels back;
  back.height = 16;
  ASSERT_TRUE(PixelsOfBinaryIcon(g_item_buffer.record.icon, back));
  EXPECT_EQ(back.At(1, 1), 14);
  EXPECT_EQ(back.At(2, 1), 15);
}

TEST_F(IconEditorWindow, OnDiskSaveAsTakesOnlyTheProgramDirectory) {
  const fs::path elsewhere = temp_ / "elsewhere";
  fs::create_directories(elsewhere);
  Result<std::string> other = DosDirectoryOf(elsewhere);
  ASSERT_TRUE(other.ok());
  // Store: On Disk; Done; Yes; in the file dialog, which offers only the
  // program directory, a name in another directory is not taken; then a
  // bare name is saved.
  Script("click 322 351\nwait 0.3\nclick 240 370\nkey Enter\nkey Enter\ntype " + other.value +
         "x.drw\nkey Enter\nkey Enter\ntype here.drw\nkey Enter\n");
  EXPECT_EQ(Edit("", kIconTextMode), "IDRAWFILE=here.drw");
  EXPECT_TRUE(fs::exists(temp_ / "here.drw"));
  EXPECT_FALSE(fs::exists(elsewhere / "x.drw"));
}

TEST_F(IconEditorWindow, CopyAndPasteShareTheClipboardAcrossCalls) {
  // Red top-left cell, Edit / Copy, Done.
  Script("click 336 233\nclick 152 174\nkey Alt+F\nkey Right\nkey Enter\nkey Enter\n");
  const std::string first = Edit("", kIconTextMode);
  EXPECT_EQ(g_icon_editor.clipboard, first);
  // Another call: Edit / Paste (the second item), Done: the same icon.
  Script("key Alt+F\nkey Right\nkey Down\nkey Enter\nkey Enter\n");
  EXPECT_EQ(Edit("IDRAW0010017", kIconTextMode), first);
}

TEST_F(IconEditorWindow, WithoutItsLayoutTheEditorSaysSoAndGivesBackTheIcon) {
  fs::remove(temp_ / "editico2.ovl");
  Script("wait 0.2\nkey Enter\n");
  EXPECT_EQ(Edit("IDRAW0010017", kIconTextMode), "IDRAW0010017");
  // The caller's regions are back.
  EXPECT_EQ(g_overlays.slots[0], "");
}

TEST_F(IconEditorWindow, TheStoreListIsWrittenWhenMissing) {
  Script("key Enter\n");
  Edit("", kIconTextMode);
  const std::string bytes = Bytes(temp_ / "eidrpdwn.dd");
  ASSERT_EQ(bytes.size(), 2 * kItemRecordSize);
  ItemRecordBytes second{};
  std::copy(bytes.begin() + kItemRecordSize, bytes.end(), second.begin());
  EXPECT_EQ(RecordText(DecodeItemRecord(second), 0), "In RAM");
}
