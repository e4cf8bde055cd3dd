// List boxes over a headless display: drawing by pixels and by text rows,
// scrolling that moves pixels and reads only the uncovered rows, selection
// modes, marks kept in the store across overlay switches, columns, icons and
// dividers, scroll-bar geometry, store editing and the event loop's use.
#include "toolkit/listbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/item_buffer.h"
#include "common/item_record.h"
#include "common/settings.h"
#include "platform/display.h"
#include "platform/dos.h"
#include "platform/input.h"
#include "platform/screen.h"
#include "platform/script.h"
#include "toolkit/events.h"
#include "toolkit/fonts.h"
#include "toolkit/frames.h"
#include "toolkit/overlays.h"
#include "toolkit/regions.h"
#include "toolkit_fixture.h"

namespace fs = std::filesystem;
using namespace list_field;

namespace {

// The three region numbers just below the list must be free, because drawing puts the scroll bar
// and its arrows there. With the list at 10 that gives 7, 8 and 9. A list in region 2 has no such
// room, which is what the fatal-exit test relies on.
constexpr int kList = 10;  // list region; its scroll bar is created at 7, arrows 8 and 9
constexpr int kBar = 7, kUp = 8, kDown = 9;
// There is no bottom edge here: drawing works it out from the row count, 16 pixels a row plus 4.
// Five rows from y 40 therefore end at 124, and the fixed click coordinates in the scripts depend
// on that.
constexpr int kX1 = 20, kY1 = 40, kX2 = 300;
constexpr int kIconOffset1 = 100;  // icons at kX1 + 4 + 100

// The colour that identifies item n in its icon.
int ItemColour(long n) {
  // The result stays in 1 to 14, so it never equals 15, the list background. Item 1 gives 2, item
  // 14 gives 1 and item 15 gives 2 again. Two items 14 apart look alike, so a scroll that is wrong
  // by a multiple of 14 would not show in a colour check.
  return 1 + int(n % 14);
}

// A solid 18 x 16 icon block of one colour.
std::array<uint8_t, kItemIconSize> SolidIcon(int colour) {
  // The block starts with a 4-byte header that holds the width in byte 0 and the height in byte 2.
  // The other header bytes stay zero.
  std::array<uint8_t, kItemIconSize> icon{};
  icon[0] = 18;
  icon[2] = 16;
  // A row takes 12 bytes: four colour planes of 3 bytes, enough for 18 pixels. A plane is filled
  // when its bit is set in the colour, so colour 5 fills planes 0 and 2. The last byte written is
  // 4 + 15 * 12 + 3 * 3 + 2 = 195.
  for (int row = 0; row < 16; ++row)
    for (int plane = 0; plane < 4; ++plane)
      for (int b = 0; b < 3; ++b)
        icon[size_t(4 + row * 12 + plane * 3 + b)] = (colour >> plane & 1) != 0 ? 0xFF : 0;
  return icon;
}

// The text goes into the first text field, index 0. Key and mark are narrowed to 16 bits, so
// callers must keep them within that range.
ItemRecord Item(const std::string& text, int key = 0, int mark = 0) {
  ItemRecord r;
  SetRecordText(r, 0, text);
  r.key = int16_t(key);
  r.mark = int16_t(mark);
  return r;
}

// Keys equal the item numbers, so a test can tell after an edit which records moved. They are
// 16-bit, which limits count to 32767; the largest store made here has 30000 items.
std::vector<ItemRecord> Numbered(long count) {
  std::vector<ItemRecord> items;
  for (long n = 1; n <= count; ++n) {
    ItemRecord r = Item("Item " + std::to_string(n), int(n));
    SetRecordText(r, 1, std::to_string(n * 7));
    r.icon = SolidIcon(ItemColour(n));
    items.push_back(r);
  }
  return items;
}

// Gives item numbers counted from 1, as the list box does, not vector indexes. A mark other than 1
// is not reported.
std::vector<int> Marks(const std::vector<ItemRecord>& items) {
  std::vector<int> marked;
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i].mark == 1) marked.push_back(int(i + 1));
  return marked;
}

// The error trap is a plain function pointer and cannot carry a fixture object, so the errors are
// collected in a global. SetUp empties it, or one test would see the errors of another.
std::vector<DosError> g_trapped;
void Trap(DosError error) {
  g_trapped.push_back(error);
}

class ListBoxTest : public ::testing::Test {
 protected:
  // The toolkit is reset before the trap and the hooks are set, so that nothing left by an earlier
  // test is in force. A failed ASSERT here makes the framework skip the test body, so no test runs
  // without its directory.
  void SetUp() override {
    ResetToolkitForTest();
    g_trapped.clear();
    SetListErrorTrap(&Trap);
    Result<std::string> dos =
        MakeProgramDirectory("orvane_listbox_test", {"ORVANE.OVF"}, temp_, "work");
    ASSERT_TRUE(dos.ok());
    dir_ = dos.value;
    WriteBlankPointerShapes(temp_);
    PollEvent(1);
    RegisterListBoxHooks();
  }
  // The list box and the remaining files are closed before the directory is deleted, since some
  // systems refuse to remove a file that is still open.
  void TearDown() override {
    ResetListBoxState();
    SetListErrorTrap(nullptr);
    CloseAllFiles();
    CloseDisplay();
    fs::remove_all(temp_);
  }

  // Writes with a host stream instead of the toolkit's own file calls, so the starting contents do
  // not depend on the code under test. A store is just encoded records one after another with no
  // header, and an existing file of that name is replaced.
  void WriteStore(const std::string& name, const std::vector<ItemRecord>& items) {
    std::ofstream out(temp_ / name, std::ios::binary | std::ios::trunc);
    for (const ItemRecord& r : items) {
      ItemRecordBytes bytes = EncodeItemRecord(r);
      out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
  }
  // Reads the bytes on disk, not what the list box holds in memory. Tests that check marks made
  // through ListBox call ResetListBoxState first, so that the list box is finished with the store
  // before the file is read.
  std::vector<ItemRecord> ReadStore(const std::string& name) {
    std::ifstream in(temp_ / name, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<ItemRecord> items;
    // The bound admits whole records, so a partial record at the end of the file is left out of
    // the result.
    for (size_t at = 0; at + kItemRecordSize <= bytes.size(); at += kItemRecordSize) {
      ItemRecordBytes record{};
      std::copy_n(bytes.begin() + long(at), kItemRecordSize, record.begin());
      items.push_back(DecodeItemRecord(record));
    }
    return items;
  }

  // A list placed by pixels at (kX1, kY1)-(kX2, ...) with `rows` rows, a
  // created scroll bar and icons that name the items.
  static std::array<long, kListFields>& MakeList(const std::string& store, int selection, int rows,
                                                 int region = kList, int list = 0) {
    HitRegion& r = g_overlay.regions[size_t(region)];
    // Clears the region's state as well, so a test that needs a current item must set it after
    // calling MakeList. The same holds for the entry cleared below, with its marked count and top
    // offset.
    r = HitRegion{};
    r.x1 = kX1;
    r.y1 = kY1;
    r.x2 = kX2;
    r.kind = kind::kListBox;
    r.value = int16_t(list);
    r.code = int16_t(region);
    r.action = 5;
    r.label = store;
    auto& e = g_overlay.lists[size_t(list)];
    e = {};
    // A top row of -1 selects placement by pixels. Tests that want text rows overwrite this field
    // and the other three edges through the returned reference, before the first drawing.
    e[kTopRow] = -1;
    e[kSelectionMode] = selection;
    // The value -1 asks drawing to create a scroll bar. Afterwards the field holds the number of
    // the region it was given.
    e[kScrollBarRegion] = -1;
    e[kVisibleRows] = rows;
    e[kColumnCount] = 2;
    e[kColumnPosition1] = 0;
    e[kColumnPosition2] = -200;  // right aligned
    e[kIconOffset] = kIconOffset1;
    return e;
  }
  static std::array<long, kListFields>& Entry0() { return g_overlay.lists[0]; }
  static HitRegion& R(int n) { return g_overlay.regions[size_t(n)]; }
  // Rows count from 1, so row 1 ends at y 55 and row 2 at 71. The formula assumes the list is
  // placed by pixels at kY1, and does not fit a list placed by text rows.
  static int Baseline(int k) { return kY1 + 16 * k - 1; }
  // The item colour shown by row k's icon; 15 (the list background) when none.
  static int RowColour(int k) { return ReadPixel(kX1 + 4 + kIconOffset1 + 6, Baseline(k) - 6); }
  // Probes one pixel at x 23, left of where text and icons start, so no letter or icon can cover
  // the highlight. For row 1 the probe is at y 43.
  static bool RowMarked(int k) {
    return ReadPixel(kX1 + 3, Baseline(k) - 12) == RoleColour(role::kListBoxHilight);
  }
  // Changes the stored position and draws nothing. The list follows at the next ListBox call with
  // mode 1 or 2.
  static void SetBar(int position) { R(kBar).state = int16_t(position); }
  // Takes the corners from the region, not from the constants, because drawing replaces them when
  // the list is placed by text rows.
  static ImageBlock ListPixels() {
    const HitRegion& r = R(kList);
    return CaptureBlock(r.x1, r.y1, r.x2, r.y2);
  }

  // Starts a script that ends in a long wait.
  void Script(const std::string& text) {
    // The lines are counted before the long wait is added, so Run stops at the end of the test's
    // own input. The wait keeps the script from running out while the extra polls go on.
    script_lines_ = ScriptLinesOf(text);
    ASSERT_TRUE(StartTestScript(temp_ / "script.txt", text + "wait 100000\n"));
  }
  // Returns the event codes met on the way. The extra polls give the loop time to handle the last
  // input and redraw before the test looks at the screen.
  std::vector<int> Run(int extra_polls = 40) {
    return PollUntilScriptLine(script_lines_, extra_polls);
  }

  fs::path temp_;
  std::string dir_;
  int64_t script_lines_ = 1;
};

// ---------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------

TEST_F(ListBoxTest, DrawingPlacesTheListItsScrollBarAndArrows) {
  WriteStore("few.dat", Numbered(3));
  MakeList("few.dat", 0, 5);
  ListBox(1, kList);

  // 40 + 80 + 4 = 124. The arrows take 40 to 55 and 109 to 124, and the bar lies between them from
  // 55 to 109, sharing its first and last lines with them.
  EXPECT_EQ(R(kList).y2, kY1 + 16 * 5 + 4);
  EXPECT_EQ(Entry0()[kItemCount], 3);
  EXPECT_EQ(Entry0()[kScrollBarRegion], kBar);
  const HitRegion& bar = R(kBar);
  EXPECT_EQ(bar.kind, kind::kScrollBar);
  EXPECT_EQ(std::vector<int>({bar.x1, bar.y1, bar.x2, bar.y2}),
            std::vector<int>({kX2, kY1 + 15, kX2 + 15, kY1 + 84 - 15}));
  EXPECT_EQ(bar.label, "10");
  EXPECT_EQ(bar.value, 1);  // fewer items than rows: still a maximum of 1
  EXPECT_EQ(bar.code, kBar);
  EXPECT_EQ(bar.redraw, 1);
  EXPECT_EQ(R(kUp).kind, kind::kArrowButton);
  EXPECT_EQ(R(kUp).value, kBar);
  EXPECT_EQ(R(kUp).action, 4);
  EXPECT_EQ(std::vector<int>({R(kUp).y1, R(kUp).y2}), std::vector<int>({kY1, kY1 + 15}));
  EXPECT_EQ(std::vector<int>({R(kDown).y1, R(kDown).y2}),
            std::vector<int>({kY1 + 84 - 15, kY1 + 84}));

  for (int k = 1; k <= 3; ++k)
    EXPECT_EQ(RowColour(k), ItemColour(k)) << "row " << k;
  // The store has three items and the list five rows, so row 4 must show plain background.
  EXPECT_EQ(RowColour(4), RoleColour(role::kListBoxBgrd));
  EXPECT_EQ(ReadPixel(kX1, kY1), RoleColour(role::kObjectBorder));
  // The slot after the last column holds the text limit.
  EXPECT_EQ(Entry0()[kColumnPosition3], kX2 - kX1 - 8);
}

TEST_F(ListBoxTest, TextRowPlacementTakesItsGeometryFromTheFields) {
  WriteStore("rows.dat", Numbered(20));
  auto& e = MakeList("rows.dat", 0, 1);
  e[kTopRow] = 3;
  e[kLeftColumn] = 5;
  e[kBottomRow] = 10;
  e[kRightColumn] = 40;
  ListBox(1, kList);
  // The numbers fit text cells of 8 by 16 pixels with a 3-pixel margin at the left, top and right:
  // x1 = 4 * 8 - 3 = 29, y1 = 2 * 16 - 3 = 29, x2 = 40 * 8 + 3 = 323, y2 = 10 * 16 = 160.
  EXPECT_EQ(std::vector<int>({R(kList).x1, R(kList).y1, R(kList).x2, R(kList).y2}),
            std::vector<int>({29, 29, 323, 160}));
  // Rows 3 to 10 make 8, which replaces the single row passed to MakeList. The bar's maximum is
  // then 20 items - 8 rows = 12.
  EXPECT_EQ(e[kVisibleRows], 8);
  EXPECT_EQ(R(kBar).value, 12);
}

// Columns must start at least 10 pixels apart, compared without the sign, since a minus only means
// right aligned. From 50, 55 and 20 the positions become 50, 60 and 70. The corrected values are
// written back into the entry, so they also hold for later drawings.
TEST_F(ListBoxTest, ColumnsKeepTheirSpacingAndRightAlignedTextEndsAtTheNextColumn) {
  std::vector<ItemRecord> items = {Item("left")};
  SetRecordText(items[0], 1, "WWW");
  WriteStore("cols.dat", items);
  auto& e = MakeList("cols.dat", 0, 3);
  e[kIconOffset] = 0;
  e[kColumnCount] = 3;
  e[kColumnPosition1] = 50;
  e[kColumnPosition2] = -55;  // too close to column 1: becomes -60, still right aligned
  e[kColumnPosition3] = 20;   // becomes 70
  ListBox(1, kList);
  EXPECT_EQ(e[kColumnPosition2], -60);
  EXPECT_EQ(e[kColumnPosition3], 70);
  EXPECT_EQ(e[kColumnPosition4], kX2 - kX1 - 8);

  // Column 2 is right aligned at x1 + |position 3| - 1: its text's last
  // pixels lie just left of that end, and nothing of it lies beyond.
  const int end = kX1 + 70 - 1;
  const int forg = RoleColour(role::kListBoxForg);
  bool ink_near_end = false, ink_beyond = false;
  // The scan covers the text height of row 1, y 43 to 55. The right-aligned text should end at x
  // 89, so some ink is expected in 83 to 89 and none in 90 to 93, just before the text of column 3
  // would begin.
  for (int y = Baseline(1) - 12; y <= Baseline(1); ++y) {
    for (int x = end - 6; x <= end; ++x)
      ink_near_end |= ReadPixel(x, y) == forg;
    for (int x = end + 1; x < kX1 + 4 + 70; ++x)
      ink_beyond |= ReadPixel(x, y) == forg;
  }
  EXPECT_TRUE(ink_near_end);
  EXPECT_FALSE(ink_beyond);
}

TEST_F(ListBoxTest, IconsNeedTheirHeaderAndColumnsStartingWithZeroAreSkipped) {
  std::vector<ItemRecord> items = Numbered(2);
  items[1].icon[0] = 200;  // a damaged block: width 200
  // The length of 3 is needed, as a string built from the bare literal would end at the zero byte.
  // The letters after it must not appear on the screen.
  items[0].text[0] = std::string("\0xx", 3);
  WriteStore("icons.dat", items);
  auto& e = MakeList("icons.dat", 0, 3);
  e[kColumnCount] = 1;
  ListBox(1, kList);
  EXPECT_EQ(RowColour(1), ItemColour(1));
  EXPECT_EQ(RowColour(2), RoleColour(role::kListBoxBgrd));
  // The search stops at x 79, well before the icon at 124, so icon pixels cannot be taken for
  // text.
  bool ink = false;
  for (int x = kX1 + 4; x < kX1 + 60; ++x)
    for (int y = Baseline(1) - 12; y <= Baseline(1); ++y)
      ink |= ReadPixel(x, y) == RoleColour(role::kListBoxForg);
  EXPECT_FALSE(ink);
}

// Values from a damaged entry must not lead to reads outside the arrays. Unknown selection modes
// and sort fields fall back to 0, while counts are cut to their limits: 500 rows to
// kMaxVisibleRows and 40 columns to 4. The huge column position has no expectation of its own;
// drawing just has to get through it.
TEST_F(ListBoxTest, DamagedNumbersInTheEntryAreBroughtIntoRange) {
  WriteStore("bad.dat", Numbered(4));
  auto& e = MakeList("bad.dat", 9, 500);
  e[kColumnCount] = 40;
  e[kColumnPosition1] = 100000;
  e[kTopOffset] = -7;
  e[kSortField] = 12;
  ListBox(1, kList);
  EXPECT_EQ(e[kSelectionMode], 0);
  EXPECT_EQ(e[kVisibleRows], kMaxVisibleRows);
  EXPECT_EQ(e[kColumnCount], 4);
  EXPECT_EQ(e[kSortField], 0);
  EXPECT_EQ(e[kTopOffset], 0);
}

// The file does exist in the subdirectory, so an item count of 0 shows that the label itself was
// refused. Its unchanged size shows that the later add did not reach it either, as an added record
// would have made it longer.
TEST_F(ListBoxTest, ALabelThatIsNotABareNameIsAMissingStore) {
  fs::create_directories(temp_ / "sub");
  WriteStore("sub/inner.dat", Numbered(3));
  const auto before = fs::file_size(temp_ / "sub/inner.dat");
  MakeList("sub\\inner.dat", 1, 3);
  ListBox(1, kList);
  ListBox(4, kList);
  EXPECT_EQ(Entry0()[kItemCount], 0);
  EXPECT_EQ(RowColour(1), RoleColour(role::kListBoxBgrd));
  ASSERT_FALSE(g_trapped.empty());
  EXPECT_EQ(g_trapped[0], DosError::kFileNotFound);
  g_item_buffer.record = Item("new");
  EXPECT_NE(EditListStore(kList, kAddItem), DosError::kNone);
  EXPECT_EQ(fs::file_size(temp_ / "sub/inner.dat"), before);
}

TEST_F(ListBoxTest, NoRoomForTheScrollBarIsFatal) {
  // The threadsafe style runs the test binary again for the child process, which repeats the setup
  // and then executes the block. The script therefore has to be started inside the block, where
  // the child will read it.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  WriteStore("few.dat", Numbered(3));
  EXPECT_EXIT(
      {
        Script("key Enter\n");
        MakeList("few.dat", 0, 3, 2);
        ListBox(1, 2);
      },
      ::testing::ExitedWithCode(kListBoxFatalExitCode), "");
}

// ---------------------------------------------------------------------------
// Selection
// ---------------------------------------------------------------------------

struct DrawSelectionCase {
  // The two "before" numbers are what the region and the entry hold when drawing starts. They
  // matter in single selection with no marks in the store: a count of 1 makes drawing use the old
  // state, a count of 0 makes it start at item 1.
  int selection;
  std::vector<int> marked_before;
  int state_before;
  long marked_count_before;
  std::vector<int> marked_after;
  int state_after;
  long marked_count_after;
};

TEST_F(ListBoxTest, DrawingChecksTheSelection) {
  const std::vector<DrawSelectionCase> cases = {
      {1, {}, 0, 0, {1}, 1, 1},               // single selection: item 1 selected
      {1, {2, 4}, 0, 0, {4}, 4, 1},           // several marks: the last one stays
      {1, {3}, 0, 0, {3}, 3, 1},              // exactly one: kept
      {1, {}, 3, 1, {3}, 3, 1},               // the state when the last drawing selected it
      {1, {}, 9, 1, {5}, 5, 1},               // ... limited to the item count
      {3, {2, 4}, 0, 0, {}, 4, 0},            // at most one: several are all unmarked
      {3, {2}, 0, 0, {2}, 2, 1},              // one is kept
      {2, {1, 2, 5}, 0, 0, {1, 2, 5}, 5, 3},  // any number: counted
      {0, {2}, 0, 0, {2}, 2, 1},              // no selection: marks are only counted
  };
  for (const DrawSelectionCase& c : cases) {
    std::vector<ItemRecord> items = Numbered(5);
    for (int n : c.marked_before)
      items[size_t(n - 1)].mark = 1;
    WriteStore("sel.dat", items);
    // The same file name is rewritten for each case, so the list box must first let go of the
    // previous contents.
    ResetListBoxState();
    MakeList("sel.dat", c.selection, 4);
    R(kList).state = int16_t(c.state_before);
    Entry0()[kMarkedCount] = c.marked_count_before;
    ListBox(1, kList);
    // This call leaves the region and the entry alone, so the state and the count can still be
    // checked after it.
    ResetListBoxState();
    EXPECT_EQ(Marks(ReadStore("sel.dat")), c.marked_after) << "mode " << c.selection;
    EXPECT_EQ(R(kList).state, c.state_after) << "mode " << c.selection;
    EXPECT_EQ(Entry0()[kMarkedCount], c.marked_count_after) << "mode " << c.selection;
  }
}

// The state is the current item, not proof of a selection: after an item is unselected, the state
// still names it while the marked count drops.
struct ClickCase {
  int selection;
  std::vector<int> marked_before;
  int state_before;
  int row;  // clicked row (from 1)
  std::vector<int> marked_after;
  int state_after;
  long marked_count_after;
};

TEST_F(ListBoxTest, ClicksSelectOrToggleByMode) {
  const std::vector<ClickCase> cases = {
      {1, {1}, 1, 3, {3}, 3, 1},     // moves the single selection
      {1, {3}, 3, 3, {3}, 3, 1},     // the selected item: nothing changes
      {1, {1}, 1, 5, {4}, 4, 1},     // below the last item: the last item
      {3, {3}, 3, 3, {}, 3, 0},      // at most one: unselects it
      {3, {}, 0, 2, {2}, 2, 1},      // ... or selects one
      {2, {1}, 1, 3, {1, 3}, 3, 2},  // any number: adds
      {2, {1, 3}, 3, 1, {3}, 3, 1},  // ... and toggles off, the state stays
      {0, {}, 0, 2, {}, 0, 0},       // no selection: nothing
  };
  for (const ClickCase& c : cases) {
    std::vector<ItemRecord> items = Numbered(4);
    for (int n : c.marked_before)
      items[size_t(n - 1)].mark = 1;
    WriteStore("click.dat", items);
    ResetListBoxState();
    MakeList("click.dat", c.selection, 5);
    R(kList).state = int16_t(c.state_before);
    // The count is set to agree with the marks in the store, as it would be after an earlier
    // drawing. With 0 here, a single-selection list without marks would be treated as new.
    Entry0()[kMarkedCount] = long(c.marked_before.size());
    ListBox(1, kList);
    // Mode 3 takes the clicked row from the pointer's y in g_events. Four pixels above the
    // baseline is well inside the row: row 3 gives 87 - 4 = 83. Row 5 is empty, as there are four
    // items, and tests the clamp to the last one.
    g_events.event_y = Baseline(c.row) - 4;
    ListBox(3, kList);
    EXPECT_EQ(R(kList).state, c.state_after) << "mode " << c.selection << " row " << c.row;
    EXPECT_EQ(Entry0()[kMarkedCount], c.marked_count_after) << "mode " << c.selection;
    // The highlight on the screen is checked here and the marks in the file below, because a click
    // has to change both.
    for (int k = 1; k <= 4; ++k) {
      const bool expected =
          std::find(c.marked_after.begin(), c.marked_after.end(), k) != c.marked_after.end();
      EXPECT_EQ(RowMarked(k), expected) << "mode " << c.selection << " row " << k;
    }
    ResetListBoxState();
    EXPECT_EQ(Marks(ReadStore("click.dat")), c.marked_after) << "mode " << c.selection;
  }
}

TEST_F(ListBoxTest, MarkAllAndUnmarkAll) {
  WriteStore("all.dat", Numbered(40));
  MakeList("all.dat", 1, 5);
  ListBox(1, kList);
  ListBox(4, kList);  // a single-selection list: nothing
  ResetListBoxState();
  // Item 1 is marked because the first drawing of a single-selection list selected it. Marking all
  // added nothing to that.
  EXPECT_EQ(Marks(ReadStore("all.dat")), std::vector<int>({1}));

  MakeList("all.dat", 2, 5);
  ListBox(1, kList);
  ListBox(4, kList);
  // The store still carries the mark on item 1 from the first part. The total must be 40 and not
  // 41, so an item already marked may not be counted twice. Five of the 40 are visible, so the
  // rest are marked in the store alone.
  EXPECT_EQ(Entry0()[kMarkedCount], 40);
  EXPECT_TRUE(RowMarked(1) && RowMarked(5));
  ListBox(5, kList);
  EXPECT_EQ(Entry0()[kMarkedCount], 0);
  EXPECT_FALSE(RowMarked(1) || RowMarked(5));
  ResetListBoxState();
  EXPECT_TRUE(Marks(ReadStore("all.dat")).empty());
}

TEST_F(ListBoxTest, TheCurrentItemIsSelectedEvenOutsideTheVisibleRows) {
  WriteStore("cur.dat", Numbered(50));
  MakeList("cur.dat", 2, 5);
  ListBox(1, kList);
  R(kList).state = 30;  // a window moved the current item itself
  const ImageBlock before = ListPixels();
  ListBox(6, kList);
  EXPECT_EQ(ListPixels(), before);  // not drawn
  // Mode 7 loads the current item into the item buffer, so the mark can be seen although row 30 is
  // not on the screen.
  ListBox(7, kList);
  EXPECT_EQ(RecordText(g_item_buffer.record, 0), "Item 30");
  EXPECT_EQ(g_item_buffer.record.mark, 1);
  R(kList).state = 51;  // beyond the store: nothing is written
  ListBox(6, kList);
  ResetListBoxState();
  // A write at item 51 would have made the store longer. The unchanged size and the single mark
  // show that the out-of-range state was ignored.
  EXPECT_EQ(ReadStore("cur.dat").size(), 50u);
  EXPECT_EQ(Marks(ReadStore("cur.dat")), std::vector<int>({30}));
}

TEST_F(ListBoxTest, TheListAcceptsOnlyItsButton) {
  WriteStore("btn.dat", Numbered(4));
  struct Case {
    long field;
    int buttons;
    bool selects;
  };
  for (const Case& c : {Case{0, 2, true}, Case{1, 1, true}, Case{1, 2, false}, Case{2, 2, true}}) {
    ResetListBoxState();
    WriteStore("btn.dat", Numbered(4));
    auto& e = MakeList("btn.dat", 2, 5);
    e[kButton] = c.field;
    ListBox(1, kList);
    g_events.event_y = Baseline(2) - 3;
    // Goes through the hook that the event loop uses, since that is where the button is compared
    // with the entry's field. A direct ListBox(3) call passes no button at all.
    g_event_hooks.list_select(kList, c.buttons);
    EXPECT_EQ(R(kList).state == 2, c.selects) << c.field << " " << c.buttons;
  }
}

// ---------------------------------------------------------------------------
// Scrolling
// ---------------------------------------------------------------------------

struct ScrollCase {
  bool by_text_rows;
  int from, to;
};

// Moving the pixels and drawing the uncovered rows gives exactly what a
// whole redraw at the new offset gives.
TEST_F(ListBoxTest, ScrollingMovesPixelsAndMatchesAWholeRedraw) {
  WriteStore("many.dat", Numbered(3000));
  // With six rows the largest offset is 2994, and with text rows 4 to 11, eight rows, it is 2992.
  // The pairs cover both directions, steps at the end of the store, and jumps of a full page or
  // more, such as 20 to 5, where no row on the screen can be kept.
  const std::vector<ScrollCase> cases = {
      {false, 0, 1},    {false, 1, 0},       {false, 10, 13},    {false, 13, 10}, {false, 0, 6},
      {false, 20, 5},   {false, 2994, 2993}, {true, 0, 1},       {true, 5, 4},    {true, 100, 107},
      {true, 107, 100}, {true, 0, 8},        {true, 2991, 2992},
  };
  for (const ScrollCase& c : cases) {
    ResetListBoxState();
    auto& e = MakeList("many.dat", 0, 6);
    if (c.by_text_rows) {
      e[kTopRow] = 4;
      e[kLeftColumn] = 4;
      e[kBottomRow] = 11;
      e[kRightColumn] = 38;
    }
    // Set before the first drawing, which keeps the position when it creates the bar. The list
    // thus starts at the "from" offset.
    SetBar(c.from);
    ListBox(1, kList);
    const long rows = e[kVisibleRows];
    const long read_before = g_listbox.records_read;
    SetBar(c.to);
    ListBox(2, kList);
    const long d = std::labs(long(c.to - c.from));
    // From 10 to 13 three rows are uncovered and three records read. From 20 to 5 the distance is
    // 15, but the list has six rows, so six are read.
    EXPECT_EQ(g_listbox.records_read - read_before, std::min(d, rows))
        << c.by_text_rows << " " << c.from << "->" << c.to;
    EXPECT_EQ(e[kDrawnOffset], c.to);
    const ImageBlock moved = ListPixels();
    ListBox(1, kList);
    const ImageBlock whole = ListPixels();
    EXPECT_TRUE(moved == whole) << c.by_text_rows << " " << c.from << "->" << c.to;
  }
}

TEST_F(ListBoxTest, ScrollingOneRowReadsOneRecord) {
  WriteStore("many.dat", Numbered(30000));
  MakeList("many.dat", 2, 12);
  ListBox(1, kList);
  ScrollBar(2, kBar);
  const long reads = g_listbox.records_read, blocks = g_listbox.block_reads;
  for (int step = 0; step < 10; ++step)
    ASSERT_GE(ScrollListBy(kList, 1), 0);
  // Ten steps of one row cost ten records, whatever the size of the store. No block reads means
  // that scrolling does not go through the whole file again, as that would be slow with 30000
  // items.
  EXPECT_EQ(g_listbox.records_read - reads, 10);
  EXPECT_EQ(g_listbox.block_reads - blocks, 0);
  EXPECT_EQ(RowColour(1), ItemColour(11));
}

// The bar's maximum is never below 1, so a list whose four items fill its four rows can still move
// by one. Item 2 is then at the top and the last row is empty.
TEST_F(ListBoxTest, ScrollingToTheMaximumOfAShortListShowsAnEmptyLastRow) {
  WriteStore("short.dat", Numbered(4));
  MakeList("short.dat", 0, 4);
  ListBox(1, kList);
  EXPECT_EQ(R(kBar).value, 1);
  EXPECT_EQ(ScrollListBy(kList, 1), 1);
  EXPECT_EQ(RowColour(1), ItemColour(2));
  EXPECT_EQ(RowColour(3), ItemColour(4));
  EXPECT_EQ(RowColour(4), RoleColour(role::kListBoxBgrd));
  EXPECT_EQ(ScrollListBy(kList, 1), -1);  // already at the maximum
}

TEST_F(ListBoxTest, PageKeysScrollByWholePagesAndStopAtTheEnds) {
  WriteStore("pages.dat", Numbered(23));
  MakeList("pages.dat", 0, 5);
  ListBox(1, kList);
  // ScrollListBy returns the new offset, or -1 when nothing moved. With 23 items and 5 rows the
  // maximum is 18, so 500 more from 10 stops there, and row 5 shows item 23.
  EXPECT_EQ(ScrollListBy(kList, 5), 5);  // Page Down
  EXPECT_EQ(RowColour(1), ItemColour(6));
  EXPECT_EQ(ScrollListBy(kList, 5), 10);
  EXPECT_EQ(ScrollListBy(kList, 500), 18);  // End: the maximum
  EXPECT_EQ(RowColour(5), ItemColour(23));
  EXPECT_EQ(ScrollListBy(kList, 5), -1);
  EXPECT_EQ(ScrollListBy(kList, -5), 13);   // Page Up
  EXPECT_EQ(ScrollListBy(kList, -500), 0);  // Home
  EXPECT_EQ(RowColour(1), ItemColour(1));
}

struct ThumbCase {
  int x1, y1, x2, y2, maximum;
  int length;
  double per_step;
  std::vector<std::pair<double, int>> centres;  // position -> centre
};

TEST_F(ListBoxTest, ThumbGeometry) {
  // The range is the bar's height less the thumb's length: 109 - 55 - 17 = 37, shared among the
  // steps. At position 0 the centre is half a thumb below the top, 55 + 8 = 63. Position 5 of 10
  // gives 63 + 18.5, rounded to 82. A position past the maximum is held at 109 - 8 = 101, and a
  // negative one at 63.
  const std::vector<ThumbCase> cases = {
      {300, 55, 315, 109, 1, 17, 37.0, {{0, 63}, {1, 100}, {2, 101}}},
      {300, 55, 315, 109, 10, 17, 3.7, {{0, 63}, {5, 82}, {10, 100}, {-3, 63}}},
      {300, 55, 315, 409, 2995, 17, 337.0 / 2995, {{0, 63}, {1497, 231}, {2995, 400}}},
      {0, 0, 20, 200, 4, 23, 177.0 / 4, {{0, 11}, {1, 55}, {4, 188}}},
      {0, 0, 15, 17, 3, 17, 0.0, {{0, 8}, {3, 8}}},  // no room: no range
  };
  for (const ThumbCase& c : cases) {
    const ThumbGeometry t = ComputeThumb(c.x1, c.y1, c.x2, c.y2, c.maximum);
    EXPECT_EQ(t.length, c.length);
    EXPECT_DOUBLE_EQ(t.per_step, c.per_step);
    for (const auto& [position, centre] : c.centres)
      EXPECT_EQ(ThumbCentre(t, c.y1, c.y2, position), centre)
          << c.y2 << " m " << c.maximum << " p " << position;
  }
}

TEST_F(ListBoxTest, ScrollBarModesMoveTheThumbAndReportChanges) {
  HitRegion& bar = R(5);
  bar.x1 = 300;
  bar.y1 = 55;
  bar.x2 = 315;
  bar.y2 = 109;
  bar.kind = kind::kScrollBar;
  bar.value = 0;  // becomes 1 at drawing
  // Drawing also makes this the active bar. Modes 3 and 4 below work on it without being told its
  // region; in mode 3 the second argument is a position.
  ScrollBar(1, 5);
  EXPECT_EQ(bar.value, 1);
  EXPECT_EQ(g_overlay.scroll.active_region, 5);
  EXPECT_EQ(g_overlay.scroll.value4, 17);
  bar.value = 10;
  // The distance per step depends on the maximum, so it has to be worked out again after the value
  // changes: 37 / 10 = 3.7.
  ScrollBar(2, 5);
  EXPECT_DOUBLE_EQ(g_overlay.scroll.value3, 3.7);

  EXPECT_EQ(ScrollBar(3, 4), 4);
  EXPECT_EQ(g_events.event_y, 78);  // round(4 * 3.7 + 8 + 55)
  // The same position again gives -1, which tells the caller that no redraw is needed.
  EXPECT_EQ(ScrollBar(3, 4), -1);
  EXPECT_EQ(ScrollBar(3, 25), 10);  // limited to the maximum
  EXPECT_EQ(ScrollBar(3, -2), 0);

  // The pointer's y: floor((y - y1 - 8.5) / 3.7).
  struct Case {
    int y;
    double result;
  };
  // The order of the cases matters, because a result is -1 when the position equals the one
  // before. At y 82 the sum is 18.5 / 3.7 = 5, and the second time nothing has changed. Then 40
  // lies above the range and gives 0, 200 lies below it and gives 10, and 70 gives 1.76, rounded
  // down to 1.
  for (const Case& c : {Case{82, 5}, Case{82, -1}, Case{40, 0}, Case{200, 10}, Case{70, 1}}) {
    g_events.event_y = c.y;
    EXPECT_EQ(ScrollBar(4, 0), c.result) << c.y;
  }
  // The thumb is drawn where the pointer left it, inside the bar.
  EXPECT_EQ(g_overlay.scroll.value2, 70);
  EXPECT_EQ(ReadPixel(307, 70), RoleColour(role::kButtonBgrd));
  EXPECT_EQ(ReadPixel(307, 57), RoleColour(role::kScrollbarBgrd));
}

TEST_F(ListBoxTest, ArrowsAndTheThumbScrollThroughTheEventLoop) {
  WriteStore("many.dat", Numbered(3000));
  MakeList("many.dat", 0, 5);
  // Here the event loop does the first drawing, which is how a window shows its list. It must
  // happen before the scripts run, because it creates the bar and the arrows they click.
  R(kList).redraw = 1;
  PollEvent(3);
  ASSERT_EQ(R(kBar).value, 2995);

  // One click on an arrow, quick or of 80 ms, is one step.
  Script("click 307 120\n");  // the down arrow
  Run();
  EXPECT_EQ(R(kBar).state, 1);
  Script("move 307 120\ndown\nwait 0.08\nup\n");
  Run();
  const int after_arrow = R(kBar).state;
  // A press of 80 ms must not start repeating: the position goes from 1 to 2 and no further.
  EXPECT_EQ(after_arrow, 2);
  EXPECT_EQ(Entry0()[kTopOffset], after_arrow);
  EXPECT_EQ(RowColour(1), ItemColour(after_arrow + 1));

  Script("click 307 45\n");  // the up arrow
  Run();
  EXPECT_EQ(R(kBar).state, 1);
  Script("click 307 45\n");
  Run();
  EXPECT_EQ(R(kBar).state, 0);
  EXPECT_EQ(RowColour(1), ItemColour(1));

  // A press on the bar at y 82: floor((82 - 55 - 8.5) / (37 / 2995)).
  Script("move 307 82\ndown\nup\n");
  const std::vector<int> codes = Run();
  // The result is 18.5 * 2995 / 37 = 1497.5, rounded down to 1497. One pixel of the bar stands for
  // about 81 items, so the list has to follow the computed position and not one read back from the
  // thumb's pixel.
  const int expected = int(std::floor((82 - 55 - 8.5) / (37.0 / 2995)));
  EXPECT_EQ(R(kBar).state, expected);
  EXPECT_EQ(Entry0()[kTopOffset], expected);
  EXPECT_EQ(RowColour(1), ItemColour(expected + 1));
  ASSERT_FALSE(codes.empty());
  // Moving the bar is reported under the bar's own code, not the list's.
  EXPECT_EQ(codes[0], kBar);
}

TEST_F(ListBoxTest, TheWheelScrollsTheListUnderThePointerThreeRowsANotch) {
  WriteStore("many.dat", Numbered(3000));
  MakeList("many.dat", 0, 5);
  R(kList).redraw = 1;
  PollEvent(3);
  // The cases build on one another, as the position carries over: 0 + 6 = 6, 6 - 3 = 3, 3 + 3 = 6,
  // then 0, and it stays 0. Reordering them changes the expected tops.
  const struct {
    const char* script;
    int top;
  } cases[] = {
      {"move 150 60\nwheel 2\n", 6},     // over the rows
      {"move 307 82\nwheel -1\n", 3},    // over the scroll bar
      {"move 307 120\nwheel 1\n", 6},    // over the down arrow
      {"move 150 60\nwheel -100\n", 0},  // no further than the top
      {"move 600 400\nwheel 3\n", 0},    // outside the list: nothing
  };
  for (const auto& c : cases) {
    Script(c.script);
    Run();
    EXPECT_EQ(R(kBar).state, c.top) << c.script;
    EXPECT_EQ(Entry0()[kTopOffset], c.top) << c.script;
    EXPECT_EQ(RowColour(1), ItemColour(c.top + 1)) << c.script;
  }
  Script("move 150 60\nwheel 100\n");
  Run();
  EXPECT_EQ(R(kBar).state, 300);
  EXPECT_EQ(R(kList).state, 0);  // scrolling selects nothing
}

// This list toggles on a click, so if both presses of a double click counted, the second would
// unmark the item again. The count of 1 shows that the pair selects once.
TEST_F(ListBoxTest, ADoubleClickOnALoneItemLeavesItSelected) {
  WriteStore("dbl.dat", Numbered(6));
  MakeList("dbl.dat", 2, 5);
  R(kList).redraw = 1;
  PollEvent(3);
  Script("dblclick 60 " + std::to_string(Baseline(3) - 4) + "\n");
  Run();
  EXPECT_EQ(g_events.click_kind, kDoubleClick);
  EXPECT_EQ(R(kList).state, 3);
  EXPECT_EQ(Entry0()[kMarkedCount], 1);
  EXPECT_TRUE(RowMarked(3));
}

// ---------------------------------------------------------------------------
// Overlays
// ---------------------------------------------------------------------------

TEST_F(ListBoxTest, MarksSurviveAnOverlaySwitch) {
  WriteStore("first.dat", Numbered(30));
  WriteStore("second.dat", Numbered(8));
  MakeList("first.dat", 2, 5);
  ListBox(1, kList);
  for (int row : {2, 4}) {
    g_events.event_y = Baseline(row) - 3;
    ListBox(3, kList);
  }
  // Mode 1 stores the overlay under the name and mode 2 brings it back. Marks live in the store
  // file, so closing the channel must not lose those just made.
  ASSERT_EQ(MouseOverlay("under", 1), DosError::kNone);
  EXPECT_EQ(g_listbox.handle, 0);  // the list channel is closed

  // Another window with its own list in the same region.
  ClearOverlay();
  // Uses the same region and the same list entry as the first list, so the first list's settings
  // survive nowhere but in the saved overlay.
  MakeList("second.dat", 1, 4);
  ListBox(1, kList);
  g_events.event_y = Baseline(3) - 3;
  ListBox(3, kList);
  ASSERT_EQ(MouseOverlay("under", 2), DosError::kNone);

  // The first list's store is open again, and its marks are where they were.
  EXPECT_GT(g_listbox.handle, 0);
  EXPECT_EQ(g_overlay.current_list_region, kList);
  EXPECT_EQ(R(kList).label, "first.dat");
  EXPECT_EQ(Entry0()[kMarkedCount], 2);
  // Drawing counts the marks in the store again, so a second count of 2 shows that the file agrees
  // with the restored entry.
  ListBox(1, kList);
  EXPECT_EQ(Entry0()[kMarkedCount], 2);
  EXPECT_TRUE(RowMarked(2) && RowMarked(4));
  EXPECT_FALSE(RowMarked(3));
  ResetListBoxState();
  EXPECT_EQ(Marks(ReadStore("first.dat")), std::vector<int>({2, 4}));
  EXPECT_EQ(Marks(ReadStore("second.dat")), std::vector<int>({3}));
}

// ---------------------------------------------------------------------------
// Column dividers
// ---------------------------------------------------------------------------

TEST_F(ListBoxTest, DividersAreDraggedOnlyBetweenTheirLimits) {
  WriteStore("div.dat", Numbered(5));
  auto& e = MakeList("div.dat", 0, 5);
  e[kIconOffset] = 0;
  e[kColumnCount] = 3;
  e[kColumnPosition1] = 0;
  e[kColumnPosition2] = -100;
  e[kColumnPosition3] = 180;
  e[kDividers] = 1;
  ListBox(1, kList);
  EXPECT_EQ(ReadPixel(kX1 + 100, kY1 + 30), RoleColour(role::kObjectBorder));

  // A divider is found when the pointer is a pixel beside it, but not 3 pixels away. It carries
  // the number of the column to its right, so the first is 2, and 0 means none.
  EXPECT_EQ(g_event_hooks.divider_at(kList, kX1 + 101), 2);
  EXPECT_EQ(g_event_hooks.divider_at(kList, kX1 + 179), 3);
  EXPECT_EQ(g_event_hooks.divider_at(kList, kX1 + 103), 0);

  // Divider 2: left limit x1 + 0 + 20 - 6, right limit x2 - 10 - 10.
  const int left = kX1 + 14, right = kX2 - 20;
  g_event_hooks.drag_divider(kList, 2, DividerPhase::kStart, kX1 + 100);
  EXPECT_EQ(R(kList).redraw, 1);
  struct Move {
    int x;
    long position;
  };
  // A move on or past a limit is ignored, not clamped, so the position stays where the last
  // accepted move left it. The minus sign is kept throughout, so the column stays right aligned
  // while it is dragged.
  for (const Move& m : {Move{kX1 + 60, -60}, Move{left, -60}, Move{left + 1, -(left + 1 - kX1)},
                        Move{kX1 - 50, -(left + 1 - kX1)}, Move{right, -(left + 1 - kX1)},
                        Move{right - 1, -(right - 1 - kX1)}}) {
    g_event_hooks.drag_divider(kList, 2, DividerPhase::kMove, m.x);
    EXPECT_EQ(e[kColumnPosition2], m.position) << m.x;
  }
  g_event_hooks.drag_divider(kList, 2, DividerPhase::kEnd, right - 1);
  // The redraw keeps each column 10 pixels after the previous one.
  ListBox(1, kList);
  EXPECT_EQ(e[kColumnPosition2], -(right - 1 - kX1));
  // Column 2 now stands at 259, so the redraw pushes column 3 from 180 to 269.
  EXPECT_EQ(e[kColumnPosition3], right - 1 - kX1 + 10);

  // Divider 3 dragged to the far left stops 10 pixels per column from the end.
  g_event_hooks.drag_divider(kList, 3, DividerPhase::kStart, kX1 + e[kColumnPosition3]);
  g_event_hooks.drag_divider(kList, 3, DividerPhase::kMove, kX1 + 25);
  g_event_hooks.drag_divider(kList, 3, DividerPhase::kEnd, kX1 + 25);
  EXPECT_EQ(e[kColumnPosition3], 25);  // left limit x1 + 0 + 30 - 6 = x1 + 24
  // During the drag column 3 was allowed to pass column 2, as its left limit is counted from
  // column 1. The order is restored at the redraw: column 2 stays at 259 and column 3 returns to
  // 269.
  ListBox(1, kList);
  EXPECT_EQ(e[kColumnPosition2], -(right - 1 - kX1));
  EXPECT_EQ(e[kColumnPosition3], right - 1 - kX1 + 10);
}

TEST_F(ListBoxTest, ADividerDragThroughTheEventLoopShowsTheDoubleArrowAndSelectsNothing) {
  WriteStore("div.dat", Numbered(5));
  auto& e = MakeList("div.dat", 2, 5);
  e[kColumnCount] = 2;
  e[kColumnPosition2] = 120;
  e[kDividers] = 1;
  R(kList).redraw = 1;
  PollEvent(3);
  const int y = Baseline(2) - 4;
  // The pointer is on the divider before the button goes down, so the press starts a drag. It then
  // travels 30 pixels, which takes the column from 120 to 150. The height is that of row 2, where
  // a press would otherwise mark the item.
  Script("move " + std::to_string(kX1 + 120) + " " + std::to_string(y) + "\nmove " +
         std::to_string(kX1 + 120) + " " + std::to_string(y) + "\ndown\nmove " +
         std::to_string(kX1 + 150) + " " + std::to_string(y) + "\nup\n");
  Run();
  EXPECT_EQ(e[kColumnPosition2], 150);
  EXPECT_EQ(R(kList).state, 0);
  EXPECT_EQ(Entry0()[kMarkedCount], 0);
  EXPECT_EQ(ReadPixel(kX1 + 150, kY1 + 30), RoleColour(role::kObjectBorder));
}

// ---------------------------------------------------------------------------
// Store operations
// ---------------------------------------------------------------------------

std::vector<std::string> Texts(const std::vector<ItemRecord>& items) {
  std::vector<std::string> texts;
  for (const ItemRecord& r : items)
    texts.emplace_back(RecordText(r, 0));
  return texts;
}
std::vector<int> Keys(const std::vector<ItemRecord>& items) {
  std::vector<int> keys;
  for (const ItemRecord& r : items)
    keys.push_back(r.key);
  return keys;
}

// No store is written first: the first add creates it. The key 99 given by the caller is replaced
// by the order of arrival. "apple" comes fourth and goes before "Apple", which came second, so the
// keys start 4, 2.
TEST_F(ListBoxTest, SortedAddingInsertsInOrderAndNumbersByArrival) {
  auto& e = MakeList("sorted.dat", 0, 5);
  e[kSortField] = 1;
  for (const char* text : {"pear", "Apple", "fig", "apple", "zucchini", "Fig"}) {
    g_item_buffer.record = Item(text, 99, 0);
    ASSERT_EQ(EditListStore(kList, kAddItem), DosError::kNone) << text;
    EXPECT_EQ(R(kList).redraw, 1);
    EXPECT_EQ(g_listbox.handle, 0);  // closed afterwards
  }
  const std::vector<ItemRecord> items = ReadStore("sorted.dat");
  // Equal texts (in capitals) go before the ones already there.
  EXPECT_EQ(Texts(items),
            std::vector<std::string>({"apple", "Apple", "Fig", "fig", "pear", "zucchini"}));
  EXPECT_EQ(Keys(items), std::vector<int>({4, 2, 6, 3, 1, 5}));
  EXPECT_EQ(e[kItemCount], 6);
}

TEST_F(ListBoxTest, SortedByAnotherFieldAndUnsortedAdding) {
  auto& e = MakeList("by2.dat", 0, 5);
  // The sort field counts text fields from 1, with 0 for unsorted, while SetRecordText counts from
  // 0. Sorting by 2 therefore compares the text set at index 1.
  e[kSortField] = 2;
  for (const char* second : {"b", "c", "a"}) {
    ItemRecord r = Item(std::string("first ") + second);
    SetRecordText(r, 1, second);
    g_item_buffer.record = r;
    ASSERT_EQ(EditListStore(kList, kAddItem), DosError::kNone);
  }
  EXPECT_EQ(Texts(ReadStore("by2.dat")),
            std::vector<std::string>({"first a", "first b", "first c"}));

  e[kSortField] = 0;
  g_item_buffer.record = Item("last", 42);
  ASSERT_EQ(EditListStore(kList, kAddItem), DosError::kNone);
  const std::vector<ItemRecord> items = ReadStore("by2.dat");
  EXPECT_EQ(Texts(items).back(), "last");
  EXPECT_EQ(items.back().key, 42);  // the caller's key
}

TEST_F(ListBoxTest, AddingCountsTheStoreNotAStaleDrawing) {
  WriteStore("stale.dat", Numbered(3));
  auto& e = MakeList("stale.dat", 0, 5);
  ListBox(1, kList);
  long n = 0;
  g_item_buffer.record = Item("");
  // With n at 0 and some text, the call appends and reports the new number in n. The entry still
  // says 3 items, so an add that trusted it would write over item 4.
  ListStoreText(n, kList, "written directly");  // the drawing does not know it
  EXPECT_EQ(n, 4);
  EXPECT_EQ(e[kItemCount], 3);
  g_item_buffer.record = Item("added");
  ASSERT_EQ(EditListStore(kList, kAddItem), DosError::kNone);
  EXPECT_EQ(Texts(ReadStore("stale.dat")),
            std::vector<std::string>({"Item 1", "Item 2", "Item 3", "written directly", "added"}));
}

TEST_F(ListBoxTest, DeletingAnItemOfASortedListRenumbersTheKeys) {
  auto& e = MakeList("del.dat", 0, 5);
  e[kSortField] = 1;
  for (const char* text : {"d", "b", "e", "a", "c"}) {
    g_item_buffer.record = Item(text);
    ASSERT_EQ(EditListStore(kList, kAddItem), DosError::kNone);
  }
  // The items arrived as d, b, e, a, c with keys 1 to 5, and the sorted order a, b, c, d, e lists
  // them as 4, 2, 5, 1, 3.
  ASSERT_EQ(Keys(ReadStore("del.dat")), std::vector<int>({4, 2, 5, 1, 3}));
  // A positive number is a position in the store, not a key. Position 3 holds "c" with the highest
  // key, so the keys left are 1 to 4 without a gap.
  ASSERT_EQ(EditListStore(kList, 3), DosError::kNone);  // "c", key 5
  const std::vector<ItemRecord> items = ReadStore("del.dat");
  EXPECT_EQ(Texts(items), std::vector<std::string>({"a", "b", "d", "e"}));
  EXPECT_EQ(Keys(items), std::vector<int>({4, 2, 1, 3}));
  // Deletion goes through a second file with this suffix, which must not stay behind once it has
  // taken the store's place.
  EXPECT_FALSE(fs::exists(temp_ / "del.dat.new"));

  ASSERT_EQ(EditListStore(kList, 9), DosError::kNone);  // no such item: nothing changes
  EXPECT_EQ(Keys(ReadStore("del.dat")), std::vector<int>({4, 2, 1, 3}));
}

TEST_F(ListBoxTest, DeletingMarkedItemsReplacesTheStore) {
  std::vector<ItemRecord> items = Numbered(300);
  for (int n : {1, 2, 150, 300})
    items[size_t(n - 1)].mark = 1;
  WriteStore("marked.dat", items);
  MakeList("marked.dat", 2, 5);
  ListBox(1, kList);
  EXPECT_EQ(Entry0()[kMarkedCount], 4);
  ASSERT_EQ(EditListStore(kList, kDeleteMarked), DosError::kNone);
  const std::vector<ItemRecord> left = ReadStore("marked.dat");
  ASSERT_EQ(left.size(), 296u);
  EXPECT_EQ(RecordText(left[0], 0), "Item 3");
  // Two items before 149 are gone, so it moves from index 148 to 146. Item 150 is gone too, which
  // puts 151 right after it.
  EXPECT_EQ(RecordText(left[146], 0), "Item 149");
  EXPECT_EQ(RecordText(left[147], 0), "Item 151");
  EXPECT_EQ(RecordText(left.back(), 0), "Item 299");
  EXPECT_TRUE(Marks(left).empty());
  EXPECT_EQ(Keys(left)[147], 151);  // an unsorted list keeps its keys
  ListBox(1, kList);
  EXPECT_EQ(Entry0()[kItemCount], 296);
}

TEST_F(ListBoxTest, AFailedDeletionKeepsTheStore) {
  std::vector<ItemRecord> items = Numbered(5);
  items[1].mark = 1;
  WriteStore("keep.dat", items);
  // A directory of that name blocks the temporary file, so the deletion fails before the store is
  // touched. The error is both returned and passed to the trap, and the list is still flagged for
  // redrawing.
  fs::create_directories(temp_ / "keep.dat.new");  // the new file cannot be made
  MakeList("keep.dat", 2, 5);
  EXPECT_NE(EditListStore(kList, kDeleteMarked), DosError::kNone);
  EXPECT_EQ(ReadStore("keep.dat").size(), 5u);
  EXPECT_EQ(Marks(ReadStore("keep.dat")), std::vector<int>({2}));
  EXPECT_FALSE(g_trapped.empty());
  EXPECT_EQ(R(kList).redraw, 1);
}

TEST_F(ListBoxTest, ReplacingAndInsertingAtTheCurrentItem) {
  WriteStore("edit.dat", Numbered(3));
  MakeList("edit.dat", 0, 5);
  // Both edits work on item 2. The insert goes before the text that has just replaced it, so
  // "replaced" ends up third.
  R(kList).state = 2;
  g_item_buffer.record = Item("replaced");
  ASSERT_EQ(EditListStore(kList, kReplaceCurrent), DosError::kNone);
  g_item_buffer.record = Item("inserted");
  ASSERT_EQ(EditListStore(kList, kInsertBeforeCurrent), DosError::kNone);
  EXPECT_EQ(Texts(ReadStore("edit.dat")),
            std::vector<std::string>({"Item 1", "inserted", "replaced", "Item 3"}));

  R(kList).state = 0;  // no current item: inserted at the top, never at item 0
  g_item_buffer.record = Item("top");
  ASSERT_EQ(EditListStore(kList, kInsertBeforeCurrent), DosError::kNone);
  g_item_buffer.record = Item("nowhere");
  // The insert at the top left the state at 0, so there is still no current item to replace, and
  // the call fails without writing.
  EXPECT_EQ(EditListStore(kList, kReplaceCurrent), DosError::kInternal);
  EXPECT_EQ(Texts(ReadStore("edit.dat")),
            std::vector<std::string>({"top", "Item 1", "inserted", "replaced", "Item 3"}));
}

TEST_F(ListBoxTest, InsertingIntoALongStoreMovesEveryLaterItem) {
  // The store is long so that moving the later items takes many records. A mistake in the order of
  // copying would overwrite some of them, which the checks on both sides of the new item and at
  // the very end would show.
  WriteStore("long.dat", Numbered(1000));
  MakeList("long.dat", 0, 5);
  R(kList).state = 10;
  g_item_buffer.record = Item("new tenth");
  ASSERT_EQ(EditListStore(kList, kInsertBeforeCurrent), DosError::kNone);
  const std::vector<ItemRecord> items = ReadStore("long.dat");
  ASSERT_EQ(items.size(), 1001u);
  EXPECT_EQ(RecordText(items[8], 0), "Item 9");
  EXPECT_EQ(RecordText(items[9], 0), "new tenth");
  EXPECT_EQ(RecordText(items[10], 0), "Item 10");
  EXPECT_EQ(RecordText(items[1000], 0), "Item 1000");
}

TEST_F(ListBoxTest, ListStoreTextWritesAndReadsTextField1) {
  MakeList("text.dat", 0, 5);
  ListBox(1, kList);  // the list channel holds the (new, empty) store
  ASSERT_GT(g_listbox.handle, 0);
  // The text comes from the argument, but the rest of the record, here the key 7, is taken from
  // the item buffer.
  g_item_buffer.record = Item("", 7);
  long n = 0;
  EXPECT_EQ(ListStoreText(n, kList, "alpha"), "");
  EXPECT_EQ(n, 1);
  n = 0;
  ListStoreText(n, kList, "beta");
  EXPECT_EQ(n, 2);
  n = 1;
  ListStoreText(n, kList, "ALPHA");  // rewrites item 1
  EXPECT_EQ(n, 1);
  n = 9;
  // The store holds two items, so 9 is neither an existing item nor the next free one. n comes
  // back unchanged.
  ListStoreText(n, kList, "gap");  // would leave a hole: ignored
  EXPECT_EQ(n, 9);

  // The buffer still holds the record last written, so without this the key 7 read below could be
  // a leftover and not come from the store.
  ClearItemBuffer();
  n = 2;
  // An empty text means read. The record lands in the item buffer, and with n at 0 the list's
  // current item is read and its number put into n.
  EXPECT_EQ(ListStoreText(n, kList, ""), "beta");
  EXPECT_EQ(g_item_buffer.record.key, 7);
  R(kList).state = 1;
  n = 0;
  EXPECT_EQ(ListStoreText(n, kList, ""), "ALPHA");
  EXPECT_EQ(n, 1);
  n = 5;  // missing: the buffer keeps what it held
  EXPECT_EQ(ListStoreText(n, kList, ""), "");
  EXPECT_EQ(RecordText(g_item_buffer.record, 0), "ALPHA");

  // The list itself still works on the same store.
  ListBox(1, kList);
  EXPECT_EQ(Entry0()[kItemCount], 2);
  // The ignored write and the read of a missing item are not errors, so neither may reach the
  // trap.
  EXPECT_TRUE(g_trapped.empty());
}

}  // namespace
