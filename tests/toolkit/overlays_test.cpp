/*
 * Checks that the table of hit regions, with its menus, lists, scroll bar and caret state,
 * survives being written to files and read back. The tests fill the global overlay with
 * RichOverlay, call MouseOverlay with a name and an operation number, and compare the result field
 * by field. Operations 1 to 4 work on named slots backed by a pair of files in the work directory:
 * save, restore and remove, discard, restore and keep. Operation 6 marks regions in all saved
 * sets, while 7 and 8 write and read one layout file, in the program directory unless the name is
 * a full path. Damaged or missing files must leave the current overlay untouched.
 */
#include "toolkit/overlays.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/settings.h"
#include "platform/display.h"
#include "platform/dos.h"
#include "platform/screen.h"
#include "toolkit/frames.h"
#include "toolkit_fixture.h"

namespace fs = std::filesystem;

namespace {

// An overlay with something different in every field of every table.
Overlay RichOverlay(int seed = 0) {
  // The seed goes into x1 of the regions and into the list fields, so overlays made with different
  // seeds differ and a load that did nothing is noticed.
  Overlay o;
  for (int i = 0; i < kRegionCount; ++i) {
    HitRegion& r = o.regions[size_t(i)];
    r.x1 = int16_t(i * 7 + seed), r.y1 = int16_t(i * 5 - 100), r.x2 = int16_t(i * 9 + 1);
    r.y2 = int16_t(-i), r.button = int16_t(i % 4), r.code = int16_t(1000 + i);
    // Value and state stay 0 here because a loader checks their range for some kinds. The special
    // cases further down give them other values.
    r.action = int16_t(i % 15 - 7), r.kind = int16_t(i % 15), r.value = 0, r.state = 0;
    r.redraw = int16_t(i % 3 - 1);
    r.label = "label " + std::to_string(i) + ", with \"quotes\" and commas,";
    r.key = {char('A' + i % 26), ' '};
  }
  // These keys hold a carriage return or a NUL, which need a substitute in a line-based file. They
  // show that the substitution is undone on reading.
  o.regions[1].key = {'\r', ' '};    // Enter
  o.regions[2].key = {'\0', ';'};    // F1
  o.regions[3].key = {' ', '\0'};    // Space
  o.regions[4].key = {'\x1b', ' '};  // Esc
  o.regions[5].label = "";
  o.regions[6].label = " leading and trailing blanks ";
  // From here the kinds with a checked range get their highest accepted value: 3 for a list box, 5
  // for a drop-down, region 50 for an arrow button and colour 15 for a decoration. The damaged
  // layouts below go one higher and must be refused.
  o.regions[13].kind = kind::kListBox, o.regions[13].value = 3;
  o.regions[17].kind = kind::kDropDown, o.regions[17].value = 5;
  o.regions[20].kind = kind::kArrowButton, o.regions[20].value = 50;
  o.regions[19].kind = kind::kScrollBar, o.regions[19].label = "13";
  o.regions[25].kind = kind::kDecoration, o.regions[25].state = 15;
  // The two ends of the 16-bit range.
  o.regions[50].x1 = -32768, o.regions[50].x2 = 32767;
  for (int m = 0; m < kMenuCount; ++m) {
    for (int t = 0; t < kMenuTexts; ++t)
      o.menu_texts[size_t(m)][size_t(t)] = "m" + std::to_string(m) + "," + std::to_string(t);
    o.menu_title_x[size_t(m)] = m * 40 - 3;
  }
  for (int d = 0; d < kDropDownCount; ++d)
    for (int f = 0; f < kDropDownFields; ++f)
      o.dropdowns[size_t(d)][size_t(f)] = d * 10 + f - 2;
  for (int l = 0; l < kListCount; ++l)
    for (int f = 0; f < kListFields; ++f)
      o.lists[size_t(l)][size_t(f)] = l * 100 + f + seed;
  // Field 5 names a scroll bar's region and field 11 is a column count, and both are
  // range-checked. The formula above would give list 1 the values 105 and 111, which a load would
  // refuse.
  for (auto& list : o.lists)
    list[5] = -1, list[11] = 4;
  // 2.625 has an exact binary form, so it can be compared for equality after a trip through text.
  o.scroll = ScrollBarState{19, 1, -2, 2.625, 4, 5};
  o.focused_field = 7;
  o.caret_offset = 12;
  // The length is passed because the text contains NULs; without it the string would end at the
  // first one and be empty.
  o.pass_through = std::string("\0K\0M,x", 6);
  o.current_list_region = 13;
  return o;
}

// Compares field by field, so a failure names the region and the field instead of just saying that
// two overlays differ.
void ExpectSameOverlay(const Overlay& a, const Overlay& b) {
  for (int i = 0; i < kRegionCount; ++i) {
    SCOPED_TRACE("region " + std::to_string(i));
    const HitRegion& x = a.regions[size_t(i)];
    const HitRegion& y = b.regions[size_t(i)];
    EXPECT_EQ(x.x1, y.x1);
    EXPECT_EQ(x.y1, y.y1);
    EXPECT_EQ(x.x2, y.x2);
    EXPECT_EQ(x.y2, y.y2);
    EXPECT_EQ(x.button, y.button);
    EXPECT_EQ(x.code, y.code);
    EXPECT_EQ(x.action, y.action);
    EXPECT_EQ(x.kind, y.kind);
    EXPECT_EQ(x.value, y.value);
    EXPECT_EQ(x.state, y.state);
    EXPECT_EQ(x.redraw, y.redraw);
    EXPECT_EQ(x.label, y.label);
    EXPECT_EQ(x.key, y.key);
  }
  EXPECT_EQ(a.menu_texts, b.menu_texts);
  EXPECT_EQ(a.menu_title_x, b.menu_title_x);
  EXPECT_EQ(a.dropdowns, b.dropdowns);
  EXPECT_EQ(a.lists, b.lists);
  EXPECT_EQ(a.scroll.active_region, b.scroll.active_region);
  EXPECT_EQ(a.scroll.value1, b.scroll.value1);
  EXPECT_EQ(a.scroll.value2, b.scroll.value2);
  EXPECT_EQ(a.scroll.value3, b.scroll.value3);
  EXPECT_EQ(a.scroll.value4, b.scroll.value4);
  EXPECT_EQ(a.scroll.value5, b.scroll.value5);
  EXPECT_EQ(a.focused_field, b.focused_field);
  EXPECT_EQ(a.caret_offset, b.caret_offset);
  EXPECT_EQ(a.pass_through, b.pass_through);
  EXPECT_EQ(a.current_list_region, b.current_list_region);
}

// Stands in for the fatal error handler in tests that expect the program to end. EXPECT_EXIT
// checks both what is printed to stderr here and the exit code.
void PrintAndEnd(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::exit(kToolkitFatalExitCode);
}

// Calls of the close-list-store hook and of the overlay-loaded hook, counted since SetUp or since
// a test last set them to 0.
int g_closed = 0, g_loaded = 0;

class OverlaysTest : public ::testing::Test {
 protected:
  // Saved sets and layout files go to separate directories, so a file written to the wrong one is
  // missed where it should be. The settings need a trailing backslash, which DosDir does not
  // supply.
  void SetUp() override {
    ResetToolkitForTest();
    temp_ = MakeTestDirectory("orvane_overlays_test");
    fs::create_directories(temp_ / "work");
    fs::create_directories(temp_ / "prog");
    g_settings.work_directory = DosDir(temp_ / "work") + "\\";
    g_settings.program_directory = DosDir(temp_ / "prog") + "\\";
    g_closed = g_loaded = 0;
    SetCloseListStoreHook([] { ++g_closed; });
    SetOverlayLoadedHook([] { ++g_loaded; });
  }
  void TearDown() override { fs::remove_all(temp_); }

  static std::string DosDir(const fs::path& host) {
    Result<std::string> dos = DosPathOfHost(host.string());
    EXPECT_TRUE(dos.ok()) << host;
    return dos.value;
  }
  fs::path Work(const std::string& name) const { return temp_ / "work" / name; }
  // Read in binary, so the CR LF line ends reach the comparison unchanged.
  static std::string Bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static void Write(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  }
  // Counts line ends, so text after the last CR LF does not count as a line.
  static int Lines(const std::string& text) {
    int n = 0;
    for (size_t p = text.find("\r\n"); p != std::string::npos; p = text.find("\r\n", p + 2))
      ++n;
    return n;
  }
  // A slot is free when its name is empty.
  static int Occupied() {
    int n = 0;
    for (const std::string& s : g_overlays.slots)
      n += s.empty() ? 0 : 1;
    return n;
  }

  fs::path temp_;
};

// ---- Saving and restoring ------------------------------------------------------

TEST_F(OverlaysTest, SaveAndRestoreGiveBackEveryTable) {
  // Saves under "dialog" and restores under "Dialog": names are compared without regard to case,
  // and the files carry the name in capitals. The overlay with seed 3 in between ensures that the
  // restored values come from the files. Restoring frees the slot and deletes both files.
  Overlay original = RichOverlay();
  g_overlay = original;
  ASSERT_EQ(MouseOverlay("dialog", 1), DosError::kNone);
  EXPECT_EQ(g_closed, 1);
  EXPECT_TRUE(fs::exists(Work("DIALOG.gmt")));
  EXPECT_TRUE(fs::exists(Work("DIALOG.gxt")));
  g_overlay = RichOverlay(3);
  ASSERT_EQ(MouseOverlay("Dialog", 2), DosError::kNone);
  ExpectSameOverlay(g_overlay, original);
  EXPECT_EQ(g_loaded, 1);
  EXPECT_EQ(Occupied(), 0);
  EXPECT_FALSE(fs::exists(Work("DIALOG.gmt")));
  EXPECT_FALSE(fs::exists(Work("DIALOG.gxt")));
}

// After a save the regions in memory have blank keys, so the old shortcuts no longer respond,
// while labels and codes remain. The files were written with the keys still in place, so restoring
// brings them back.
TEST_F(OverlaysTest, SavingClearsTheShortcutKeysOnlyInMemory) {
  Overlay original = RichOverlay();
  g_overlay = original;
  ASSERT_EQ(MouseOverlay("keys", 1), DosError::kNone);
  for (const HitRegion& r : g_overlay.regions)
    EXPECT_EQ(r.key, (std::array<char, 2>{' ', ' '}));
  EXPECT_EQ(g_overlay.regions[10].label, original.regions[10].label);
  EXPECT_EQ(g_overlay.regions[10].code, original.regions[10].code);
  ASSERT_EQ(MouseOverlay("keys", 2), DosError::kNone);
  EXPECT_EQ(g_overlay.regions[1].key, (std::array<char, 2>{'\r', ' '}));
  EXPECT_EQ(g_overlay.regions[2].key, (std::array<char, 2>{'\0', ';'}));
  EXPECT_EQ(g_overlay.regions[3].key, (std::array<char, 2>{' ', '\0'}));
}

TEST_F(OverlaysTest, FilesHoldThePartsLineByLine) {
  g_overlay = RichOverlay();
  ASSERT_EQ(MouseOverlay("lines", 1), DosError::kNone);
  // The .gmt file holds the regions and the .gxt file the remaining tables, beginning with the
  // menu texts.
  std::string regions = Bytes(Work("LINES.gmt"));
  std::string tables = Bytes(Work("LINES.gxt"));
  EXPECT_EQ(Lines(regions), kRegionPartLines);
  EXPECT_EQ(Lines(tables), kLayoutFileLines - kRegionPartLines);
  // Region 1: x1 = 7, then ten more numbers, the label and the key of Enter.
  std::string expected_start =
      " 0 \r\n-100 \r\n 1 \r\n 0 \r\n 0 \r\n 1000 \r\n-7 \r\n 0 \r\n 0 \r\n"
      " 0 \r\n-1 \r\nlabel 0, with \"quotes\" and commas,\r\nA " +
      std::string(12, ' ') + " 1 \r\n 7 \r\n";
  // Numbers have a blank or a minus sign in front and a blank after. The 7 at the end of the
  // expected text is already x1 of the next region.
  EXPECT_EQ(regions.substr(0, expected_start.size()), expected_start);
  // In the file a carriage return becomes code 1 and a NUL becomes code 2, since a raw carriage
  // return in a key could be taken for part of a line end.
  std::string enter_line = "\r\n\x01 " + std::string(12, ' ') + " 1 \r\n";
  std::string f1_line = std::string("\r\n\x02;") + std::string(12, ' ') + " 1 \r\n";
  std::string space_line = std::string("\r\n \x02") + std::string(12, ' ') + " 1 \r\n";
  EXPECT_NE(regions.find(enter_line), std::string::npos);
  EXPECT_NE(regions.find(f1_line), std::string::npos);
  EXPECT_NE(regions.find(space_line), std::string::npos);
  EXPECT_EQ(tables.substr(0, 10), "m0,0\r\nm0,1");
  EXPECT_NE(tables.find("\r\n 2.625 \r\n"), std::string::npos);
}

// The second save reuses the slot and replaces the files of the first. The restore then frees that
// slot, so asking for the name again is a fatal error and not a returned one. EXPECT_EXIT runs
// that call in a child process, and the test itself goes on.
TEST_F(OverlaysTest, SameNameTwiceUsesOneSlotAndKeepsTheSecond) {
  g_overlay = RichOverlay(1);
  ASSERT_EQ(MouseOverlay("twice", 1), DosError::kNone);
  Overlay second = RichOverlay(2);
  g_overlay = second;
  ASSERT_EQ(MouseOverlay("TWICE", 1), DosError::kNone);
  EXPECT_EQ(Occupied(), 1);
  ClearOverlay();
  ASSERT_EQ(MouseOverlay("twice", 2), DosError::kNone);
  ExpectSameOverlay(g_overlay, second);
  SetFatalErrorHook(PrintAndEnd);
  EXPECT_EXIT(MouseOverlay("twice", 2), ::testing::ExitedWithCode(kToolkitFatalExitCode),
              "Error--mouse overlay not found\\.");
}

TEST_F(OverlaysTest, TwentyOneSlotsThenTheProgramEnds) {
  // Fills the slots in order, so "s4" sits in slot 4. One more name has nowhere to go and ends the
  // program.
  for (int i = 0; i < kOverlaySlotCount; ++i)
    ASSERT_EQ(MouseOverlay("s" + std::to_string(i), 1), DosError::kNone);
  EXPECT_EQ(Occupied(), kOverlaySlotCount);
  SetFatalErrorHook(PrintAndEnd);
  EXPECT_EXIT(MouseOverlay("one more", 1), ::testing::ExitedWithCode(kToolkitFatalExitCode),
              "Error--more than 20 mouse overlays\\.");
  // A freed slot is taken again.
  MouseOverlay("s4", 3);
  EXPECT_EQ(MouseOverlay("again", 1), DosError::kNone);
  // The freed slot is the only one left, so the new name must land there, stored in capitals.
  EXPECT_EQ(g_overlays.slots[4], "AGAIN");
}

TEST_F(OverlaysTest, RestoreAndKeepLeavesTheSlotAndFiles) {
  Overlay original = RichOverlay();
  g_overlay = original;
  ASSERT_EQ(MouseOverlay("keep", 1), DosError::kNone);
  // The second round would fail if the first had freed the slot or deleted the files.
  for (int round = 0; round < 2; ++round) {
    ClearOverlay();
    ASSERT_EQ(MouseOverlay("keep", 4), DosError::kNone);
    ExpectSameOverlay(g_overlay, original);
  }
  EXPECT_EQ(Occupied(), 1);
  EXPECT_TRUE(fs::exists(Work("KEEP.gmt")));
}

// Discarding one set removes both of its files and leaves the others alone; discarding all must
// leave the work directory empty.
TEST_F(OverlaysTest, DiscardAndDiscardAllDeleteTheFiles) {
  for (const char* name : {"a", "b", "c"})
    ASSERT_EQ(MouseOverlay(name, 1), DosError::kNone);
  ASSERT_EQ(MouseOverlay("b", 3), DosError::kNone);
  EXPECT_FALSE(fs::exists(Work("B.gmt")));
  EXPECT_FALSE(fs::exists(Work("B.gxt")));
  EXPECT_TRUE(fs::exists(Work("A.gmt")));
  EXPECT_EQ(Occupied(), 2);
  DiscardAllOverlays();
  EXPECT_EQ(Occupied(), 0);
  EXPECT_TRUE(fs::is_empty(temp_ / "work"));
}

// For this name a restore works from the files alone, even if no slot holds it, and a missing set
// comes back as an error code. With an ordinary name, such as "twice" above, an unknown slot ends
// the program.
TEST_F(OverlaysTest, RestartSetIsReadFromItsFilesOrReportedMissing) {
  Overlay desktop = RichOverlay();
  g_overlay = desktop;
  ASSERT_EQ(MouseOverlay("PAGE2DSK", 1), DosError::kNone);
  // A new run of the program: no slot holds the set, but its files are there.
  ResetOverlaysState();
  EXPECT_TRUE(SavedOverlayExists("Page2Dsk"));
  ClearOverlay();
  ASSERT_EQ(MouseOverlay("Page2Dsk", 2), DosError::kNone);
  ExpectSameOverlay(g_overlay, desktop);
  EXPECT_FALSE(SavedOverlayExists("PAGE2DSK"));
  // Gone: an error to start fresh from, and the current overlay untouched.
  g_overlay = RichOverlay(5);
  EXPECT_EQ(MouseOverlay("PAGE2DSK", 2), DosError::kFileNotFound);
  ExpectSameOverlay(g_overlay, RichOverlay(5));
}

TEST_F(OverlaysTest, DamagedSavedFilesLeaveTheCurrentOverlayAsItWas) {
  g_overlay = RichOverlay();
  ASSERT_EQ(MouseOverlay("bad", 1), DosError::kNone);
  std::string regions = Bytes(Work("BAD.gmt"));
  // Half of the region file is missing, so reading fails partway. The current overlay must still
  // be whole afterwards, which means it may be replaced only once everything has been read. The
  // slot is freed despite the error.
  Write(Work("BAD.gmt"), regions.substr(0, regions.size() / 2));
  g_overlay = RichOverlay(9);
  EXPECT_EQ(MouseOverlay("bad", 2), DosError::kPathFileAccess);
  ExpectSameOverlay(g_overlay, RichOverlay(9));
  EXPECT_EQ(Occupied(), 0);

  g_overlay = RichOverlay();
  ASSERT_EQ(MouseOverlay("gone", 1), DosError::kNone);
  fs::remove(Work("GONE.gxt"));
  EXPECT_EQ(MouseOverlay("gone", 2), DosError::kFileNotFound);
}

// ---- Marking a kind in every saved overlay ---------------------------------------

TEST_F(OverlaysTest, MarkingAKindRewritesTheRedrawFlagsOfSavedOverlays) {
  // Starts with all redraw flags at 0 and neutral kinds and labels, then sets up four regions: one
  // with the wanted kind, a decoration whose label is the same number, a decoration with another
  // number, and an unrelated kind.
  auto prepare = [](int seed) {
    Overlay o = RichOverlay(seed);
    for (HitRegion& r : o.regions)
      r.redraw = 0, r.kind = kind::kButton, r.label = "";
    o.regions[8].kind = kind::kListBox;
    o.regions[9].kind = kind::kDecoration, o.regions[9].label = "13";
    o.regions[10].kind = kind::kDecoration, o.regions[10].label = "3";
    o.regions[11].kind = kind::kTextField;
    return o;
  };
  g_overlay = prepare(1);
  ASSERT_EQ(MouseOverlay("first", 1), DosError::kNone);
  g_overlay = prepare(2);
  ASSERT_EQ(MouseOverlay("second", 1), DosError::kNone);
  std::string tables_before = Bytes(Work("FIRST.gxt"));
  // For this operation the name is the number of the kind to mark. Regions 8 and 9 must be flagged
  // in both saved sets, and no others among those checked.
  ASSERT_EQ(MouseOverlay("13", 6), DosError::kNone);
  EXPECT_FALSE(fs::exists(Work("FIRST.xxx")));
  // The redraw flags are in the region file, so the file with the tables must stay the same byte
  // for byte.
  EXPECT_EQ(Bytes(Work("FIRST.gxt")), tables_before);
  for (const char* name : {"first", "second"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(MouseOverlay(name, 2), DosError::kNone);
    EXPECT_EQ(g_overlay.regions[8].redraw, 1);
    EXPECT_EQ(g_overlay.regions[9].redraw, 1);
    EXPECT_EQ(g_overlay.regions[10].redraw, 0);
    EXPECT_EQ(g_overlay.regions[11].redraw, 0);
    EXPECT_EQ(g_overlay.regions[0].redraw, 0);
  }
}

// ---- Layout files -------------------------------------------------------------------

TEST_F(OverlaysTest, LayoutFileRoundTripsInTheProgramDirectory) {
  // A layout is a single file holding the regions and the tables together. It takes no slot, and
  // reading it leaves it in place. It is written as "mydialog" and read as "MYDIALOG", since DOS
  // names do not depend on case.
  Overlay original = RichOverlay();
  g_overlay = original;
  ASSERT_EQ(MouseOverlay("mydialog", 7), DosError::kNone);
  std::string text = Bytes(temp_ / "prog" / "mydialog.ovl");
  EXPECT_EQ(Lines(text), kLayoutFileLines);
  EXPECT_EQ(text, LayoutText(original));
  ClearOverlay();
  g_loaded = 0;
  ASSERT_EQ(MouseOverlay("MYDIALOG", 8), DosError::kNone);
  ExpectSameOverlay(g_overlay, original);
  EXPECT_EQ(g_loaded, 1);
  EXPECT_EQ(Occupied(), 0);
}

TEST_F(OverlaysTest, LayoutNameWithADriveIsAFullPath) {
  g_overlay = RichOverlay();
  std::string path = DosDir(temp_) + "\\fmfindrs.ovl";
  // The colon in second place marks the name as a full path, which is then used as given,
  // extension included. This check makes sure the test really covers that case.
  ASSERT_EQ(path[1], ':');
  ASSERT_EQ(MouseOverlay(path, 7), DosError::kNone);
  EXPECT_TRUE(fs::exists(temp_ / "fmfindrs.ovl"));
  ClearOverlay();
  ASSERT_EQ(MouseOverlay(path, 8), DosError::kNone);
  ExpectSameOverlay(g_overlay, RichOverlay());
  // A layout that does not exist gives an error code and does not end the program.
  EXPECT_EQ(MouseOverlay("missing", 8), DosError::kFileNotFound);
}

// One line of a valid layout replaced; the load must fail naming that line.
struct Damage {
  // Shown when a case fails and also turned into the name of the test.
  const char* what;
  int line;  // 1-based line of the layout file
  const char* text;
};

class DamagedLayouts : public OverlaysTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedLayouts, AreRefusedWithTheLineAndChangeNothing) {
  const Damage& d = GetParam();
  Overlay valid = RichOverlay();
  std::string text = LayoutText(valid);
  size_t start = 0;
  for (int i = 1; i < d.line; ++i)
    start = text.find("\r\n", start) + 2;
  size_t end = text.find("\r\n", start);
  text.replace(start, end - start, d.text);
  std::string message;
  Result<Overlay> parsed = ParseLayoutText(text, &message);
  EXPECT_EQ(parsed.error, DosError::kPathFileAccess);
  EXPECT_NE(message.find("line " + std::to_string(d.line) + ":"), std::string::npos) << message;

  Write(temp_ / "prog" / "damaged.ovl", text);
  // The same text is now loaded from a file over an overlay with another seed, to show that a
  // refused layout changes nothing in memory.
  g_overlay = RichOverlay(4);
  EXPECT_EQ(MouseOverlay("damaged", 8), DosError::kPathFileAccess);
  ExpectSameOverlay(g_overlay, RichOverlay(4));
}

// Region r's field f is on line 13 r + f + 1; its label line is 13 r + 12.
INSTANTIATE_TEST_SUITE_P(
    Overlays, DamagedLayouts,
    ::testing::Values(
        Damage{"x1 not a number", 1, "abc"}, Damage{"x1 with trailing text", 1, " 12abc "},
        Damage{"empty number", 2, ""}, Damage{"beyond 16 bits", 3, " 40000 "},
        Damage{"list box value outside 0-3", 13 * 13 + 9, " 4 "},
        Damage{"drop-down value outside 0-5", 13 * 17 + 9, " 6 "},
        Damage{"arrow naming region 51", 13 * 20 + 9, " 51 "},
        Damage{"scroll bar naming region 51", 13 * 19 + 12, "51"},
        Damage{"decoration colour 16", 13 * 25 + 10, " 16 "},
        Damage{"list scroll-bar region 51", 924 + 5, " 51 "},
        Damage{"list column count 5", 924 + 21 + 11, " 5 "},
        Damage{"active scroll bar 60", 1008, " 60 "}, Damage{"scroll step not a number", 1011, "x"},
        Damage{"focused field 51", 1014, " 51 "}, Damage{"current list region -2", 1019, "-2 "}),
    [](const ::testing::TestParamInfo<Damage>& param_info) {
      // Test names may not contain blanks or punctuation, so "list box value outside 0-3" becomes
      // "list_box_value_outside_0_3". The cast avoids passing a negative char to isalnum, which is
      // undefined.
      std::string name;
      for (const char* p = param_info.param.what; *p; ++p)
        name += std::isalnum(uint8_t(*p)) ? *p : '_';
      return name;
    });

TEST_F(OverlaysTest, LayoutCutShortIsRefused) {
  std::string text = LayoutText(RichOverlay());
  // Tries an empty text, one cut at a third and one that lacks just its last line. The backward
  // search starts before the final CR LF, so it finds the end of the line before the last.
  for (size_t keep : {size_t(0), text.size() / 3, text.rfind("\r\n", text.size() - 3) + 2}) {
    std::string message;
    EXPECT_FALSE(ParseLayoutText(text.substr(0, keep), &message).ok()) << keep;
    EXPECT_NE(message.find("ends early"), std::string::npos) << message;
  }
}

TEST_F(OverlaysTest, ShortKeyLineReadsAsBlanks) {
  Overlay o;
  std::string text = LayoutText(o);
  size_t key_line = 0;
  // The key is the last line of a region, so kRegionLines - 1 steps lead to it in region 0.
  for (int i = 1; i < kRegionLines; ++i)
    key_line = text.find("\r\n", key_line) + 2;
  // Leaves a single character on the line. Code 1 still reads as Enter, and the absent second
  // character counts as a blank.
  text.replace(key_line, text.find("\r\n", key_line) - key_line, "\x01");
  Result<Overlay> parsed = ParseLayoutText(text);
  ASSERT_TRUE(parsed.ok());
  EXPECT_EQ(parsed.value.regions[0].key, (std::array<char, 2>{'\r', ' '}));
}

}  // namespace
