// The "Change Font" dialog over a headless display: which files the list
// offers (never blocking on a FIFO or a device), the preview read in place
// without touching installed fonts, and the choice: a font of the program
// directory by name, one from elsewhere copied in, a name already taken or a
// damaged font refused, Cancel, and the list for the scheme editor.
#include "toolkit/fontdialog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/item_record.h"
#include "common/settings.h"
#include "platform/display.h"
#include "platform/dos.h"
#include "toolkit/colours.h"
#include "toolkit/events.h"
#include "toolkit/fonts.h"
#include "toolkit/regions.h"
#include "toolkit/toolkit.h"
#include "toolkit_fixture.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string g_other_directory;
std::string ChooseOther(int, int) {
  return g_other_directory;
}

// Row k (from 1) of the font list, whose region starts at y 142.
std::string ClickRow(int k) {
  return "click 150 " + std::to_string(142 + 16 * k - 6) + "\nwait 0.2\n";
}
constexpr const char* kOk = "click 138 397\nwait 0.2\n";

class FontDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetToolkitForTest();
    ResetFontDialogState();
    StartToolkit();
    SetFontDirectoryChooser(&ChooseOther);
    Result<std::string> dos = MakeProgramDirectory(
        "orvane_fontdialog_test", {"ORVANE.OVF", "ORVBOLD.OVF", "changfon.ovl"}, temp_, "work");
    ASSERT_TRUE(dos.ok());
    dir_ = dos.value;
    WriteBlankPointerShapes(temp_);
    fs::create_directories(temp_ / "other");
    Result<std::string> other = DosDirectoryOf(temp_ / "other");
    ASSERT_TRUE(other.ok());
    g_other_directory = other.value;
    PollEvent(1);
  }
  void TearDown() override {
    SetFontDirectoryChooser(nullptr);
    CloseDisplay();
    fs::remove_all(temp_);
  }
  void Script(const std::string& text) { ASSERT_TRUE(StartTestScript(temp_ / "script.txt", text)); }

  fs::path temp_;
  std::string dir_;
};

TEST_F(FontDialog, OnlyRegularFilesMarkedAsFontsAreListedAndNothingBlocks) {
  const fs::path other = temp_ / "other";
  fs::copy_file(temp_ / "ORVANE.OVF", other / "Plain.OVF");
  WriteFile(other / "damaged.ovf", "OrvaneFont\r\nA damaged font\r\n0,0\r\n\"br4\",4\r\n");
  WriteFile(other / "notes.txt", "Not a font at all\r\n");
  WriteFile(other / "empty.ovf", "");
  ASSERT_EQ(mkfifo((other / "pipe.ovf").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", other / "zero.ovf");
  fs::create_directories(other / "folder.ovf");
  // A file too large to be a font is passed over without being read.
  WriteFile(other / "huge.ovf",
            "OrvaneFont\r\nHuge\r\n" + std::string(kMaxFontFileBytes + 16, 'x'));

  const std::vector<FoundFont> fonts = FindFonts(g_other_directory);
  ASSERT_EQ(fonts.size(), 2u);
  EXPECT_EQ(fonts[0].name, "damaged.ovf");
  EXPECT_EQ(fonts[0].description, "A damaged font");
  EXPECT_EQ(fonts[1].name, "plain.ovf");
  EXPECT_FALSE(fonts[1].description.empty());
}

TEST_F(FontDialog, TheHeaderIsReadFromTheFirstBytesOnly) {
  // A description line longer than the bytes read is cut, not read on.
  WriteFile(temp_ / "long.ovf", "OrvaneFont\r\n" + std::string(100000, 'd'));
  std::string description;
  ASSERT_TRUE(ReadFontHeader(dir_ + "long.ovf", description));
  EXPECT_LT(description.size(), kFontHeaderBytes);
  ASSERT_EQ(mkfifo((temp_ / "fifo").c_str(), 0600), 0);
  EXPECT_FALSE(ReadFontHeader(dir_ + "fifo", description));
  EXPECT_FALSE(ReadFontHeader(dir_ + "missing.ovf", description));
}

TEST_F(FontDialog, ThePreviewReadsAFontWhereItLiesAndTouchesNoInstalledFont) {
  fs::copy_file(temp_ / "ORVBOLD.OVF", temp_ / "other" / "visitor.ovf");
  // An installed font named as the old preview copy was.
  fs::copy_file(temp_ / "ORVBOLD.OVF", temp_ / "temp.ovf");
  const std::string installed = ReadAll(temp_ / "temp.ovf");
  SetCurrentFont(kStartFontName);
  const int width_before = TextWidth(kPreviewText);
  ClearOverlay();
  DefineRegion(9, 74, 332, 428, 362, 1, 0, 1, kind::kDecoration).value = 3;
  g_overlay.regions[9].label = "3";

  ASSERT_EQ(DrawFontPreview(g_other_directory, "visitor.ovf", 9), DosError::kNone);
  int ink = 0;
  for (int y = 333; y < 362; ++y)
    for (int x = 75; x < 428; ++x)
      ink += ReadPixel(x, y) == RoleColour(role::kTextInputForg) ? 1 : 0;
  EXPECT_GT(ink, 200) << "the sample text is drawn";
  EXPECT_EQ(ReadAll(temp_ / "temp.ovf"), installed);
  EXPECT_FALSE(fs::exists(temp_ / "visitor.ovf")) << "no copy in the program directory";
  EXPECT_EQ(g_fonts.current_font, kStartFontName);
  EXPECT_EQ(TextWidth(kPreviewText), width_before) << "the program's own font is back";

  WriteFile(temp_ / "other" / "broken.ovf", "OrvaneFont\r\nBroken\r\n0,0\r\n");
  EXPECT_NE(DrawFontPreview(g_other_directory, "broken.ovf", 9), DosError::kNone);
  EXPECT_EQ(TextWidth(kPreviewText), width_before);
}

TEST_F(FontDialog, AFontOfTheProgramDirectoryIsTakenByNameWithoutCopying) {
  // orvane.ovf is row 1, orvbold.ovf row 2.
  Script("wait 0.2\n" + ClickRow(2) + "snap " + (temp_ / "chosen.png").string() + "\n" + kOk);
  const std::string chosen = ChangeFontDialog("", 1);
  EXPECT_EQ(chosen, "orvbold.ovf");
  EXPECT_EQ(fs::file_size(temp_ / "fontlist.tmp"), 2u * kItemRecordSize);
  int fonts = 0;
  for (const auto& entry : fs::directory_iterator(temp_))
    fonts += entry.path().extension() == ".OVF" || entry.path().extension() == ".ovf" ? 1 : 0;
  EXPECT_EQ(fonts, 2) << "nothing was copied";
}

TEST_F(FontDialog, AFontFromElsewhereIsCopiedIntoTheProgramDirectory) {
  fs::copy_file(temp_ / "ORVBOLD.OVF", temp_ / "other" / "visitor.ovf");
  Script("wait 0.2\nclick 384 105\nwait 0.3\n" + ClickRow(1) + kOk);
  EXPECT_EQ(ChangeFontDialog("Text-Field", 1), "visitor.ovf");
  ASSERT_TRUE(fs::exists(temp_ / "visitor.ovf"));
  EXPECT_EQ(ReadAll(temp_ / "visitor.ovf"), ReadAll(temp_ / "ORVBOLD.OVF"));
}

TEST_F(FontDialog, ANameAlreadyTakenAndADamagedFontAreRefused) {
  // "orvane.ovf" of the other directory would replace the program's own.
  WriteFile(temp_ / "other" / "orvane.ovf", ReadAll(temp_ / "ORVBOLD.OVF"));
  WriteFile(temp_ / "other" / "broken.ovf", "OrvaneFont\r\nBroken\r\n0,0\r\n");
  const std::string own = ReadAll(temp_ / "ORVANE.OVF");
  // broken.ovf is row 1, orvane.ovf row 2; each OK shows a message (Enter
  // closes it) and the dialog stays; Esc cancels.
  Script("wait 0.2\nclick 384 105\nwait 0.3\n" + ClickRow(1) + kOk + "key Enter\nwait 0.2\n" +
         ClickRow(2) + kOk + "key Enter\nwait 0.2\nkey Esc\nwait 0.2\n");
  EXPECT_EQ(ChangeFontDialog("", 1), "");
  EXPECT_EQ(ReadAll(temp_ / "ORVANE.OVF"), own);
  EXPECT_FALSE(fs::exists(temp_ / "broken.ovf"));
}

TEST_F(FontDialog, CancelReturnsNothingAndPutsTheScreenBack) {
  const ImageBlock screen = CaptureBlock(0, 0, 639, 479);
  Script("wait 0.2\n" + ClickRow(2) + "key Esc\nwait 0.2\n");
  EXPECT_EQ(ChangeFontDialog("", 1), "");
  EXPECT_EQ(CaptureBlock(0, 0, 639, 479), screen);
  for (const std::string& slot : g_overlays.slots)
    EXPECT_TRUE(slot.empty());
}

TEST_F(FontDialog, ModeTwoFillsTheListWithDescriptionsFirst) {
  EXPECT_EQ(ChangeFontDialog("", 2), "");
  std::ifstream store(temp_ / "fontlist.tmp", std::ios::binary);
  ItemRecordBytes bytes{};
  ASSERT_TRUE(store.read(reinterpret_cast<char*>(bytes.data()), bytes.size()));
  const ItemRecord first = DecodeItemRecord(bytes);
  EXPECT_EQ(RecordText(first, 1), "orvane.ovf");
  EXPECT_NE(RecordText(first, 0), "");
  EXPECT_NE(RecordText(first, 0), "orvane.ovf");
}

TEST_F(FontDialog, TheContextMenusChoiceGoesToTheSlotOfTheRegionsKind) {
  ClearOverlay();
  DefineRegion(4, 100, 100, 200, 120, 1, 4, 1, kind::kButton).label = "Press";
  g_overlay.regions[4].value = 31;  // centred in the old font
  // Right click on the button, "Change Font..." (the second item), row 2, OK.
  Script("wait 0.2\nclick 150 110 right\nwait 0.3\nclick 190 101\nwait 0.3\n" + ClickRow(2) + kOk);
  for (int i = 0; i < 400 && FontAssignment(kButtonFontSlot) == kStartFontName; ++i)
    PollEvent(0);
  EXPECT_EQ(FontAssignment(kButtonFontSlot), "orvbold.ovf");
  EXPECT_EQ(FontAssignment(kLabelFontSlot), kStartFontName);
  EXPECT_EQ(g_overlay.regions[4].redraw, 1) << "the buttons are drawn again";
  EXPECT_EQ(g_overlay.regions[4].value, 0) << "and centre their captions anew";
}

TEST_F(FontDialog, ASecondDialogIsRefusedAndTheFirstKeepsItsScreen) {
  g_font_dialog.open = true;
  Script("wait 0.2\nkey Enter\nwait 0.2\n");
  EXPECT_EQ(ChangeFontDialog("", 1), "");
  EXPECT_TRUE(g_font_dialog.open);
  for (const std::string& slot : g_overlays.slots)
    EXPECT_TRUE(slot.empty()) << "nothing was saved for a second dialog";
  for (const SavedRegion& saved : g_frames.saved)
    EXPECT_TRUE(saved.name.empty());
}

}  // namespace
