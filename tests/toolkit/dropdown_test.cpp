// Drop-down lists over a headless display: the closed field's pixels, where
// the opened list lies, the held-button gesture and click mode driven by input
// scripts, the marks of the store, and what the open list leaves behind.
#include "toolkit/dropdown.h"

#include <gtest/gtest.h>

#include <algorithm>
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
#include "toolkit/listbox.h"
#include "toolkit/msgbox.h"
#include "toolkit/overlays.h"
#include "toolkit/regions.h"
#include "toolkit_fixture.h"

namespace fs = std::filesystem;

namespace {

constexpr int kField = 1;  // the drop-down's region
constexpr int kX1 = 100, kY1 = 100, kX2 = 300;
constexpr int kBackground = 3;
constexpr int kFieldCode = 21;

// What the open list looked like, seen from the event loop's caret hook,
// which runs at every poll.
struct Probe {
  bool opened = false;
  HitRegion list, field, top_strip, bottom_strip, bar, outside;
  std::array<long, kListFields> entry{};
  int pointer_y = -1;            // where the pointer was when the list was first seen
  std::vector<long> offsets;     // the top offset at every poll
  std::vector<int> states;       // the list's current item at every poll
  bool current_row_lit = false;  // at the last poll the current item's row was highlighted
};
Probe g_probe;

void Look() {
  const HitRegion& list = g_overlay.regions[kDropDownListRegion];
  if (list.kind != kind::kListBox || g_dropdown.nesting == 0) return;
  if (!g_probe.opened) g_probe.pointer_y = ReadMouse().y;
  g_probe.opened = true;
  g_probe.list = list;
  g_probe.field = g_overlay.regions[kDropDownFieldRegion];
  g_probe.top_strip = g_overlay.regions[kDropDownTopStrip];
  g_probe.bottom_strip = g_overlay.regions[kDropDownBottomStrip];
  g_probe.bar = g_overlay.regions[kDropDownScrollRegion];
  g_probe.outside = g_overlay.regions[kDropDownOutsideRegion];
  g_probe.entry = g_overlay.lists[0];
  g_probe.offsets.push_back(g_overlay.lists[0][list_field::kTopOffset]);
  g_probe.states.push_back(list.state);
  // Row k's highlight starts 12 pixels above its baseline y1 + 16k - 1.
  const long k = list.state - g_overlay.lists[0][list_field::kTopOffset];
  g_probe.current_row_lit = k >= 1 && ReadPixel(list.x1 + 3, int(list.y1 + 16 * k - 13)) ==
                                          RoleColour(role::kListBoxHilight);
}

ItemRecord Item(int number, int mark = 0) {
  ItemRecord r;
  SetRecordText(r, 0, "Item " + std::to_string(number));
  SetRecordText(r, 1, "second " + std::to_string(number));
  r.key = static_cast<int16_t>(100 + number);
  r.mark = static_cast<int16_t>(mark);
  return r;
}

// A binary icon of one colour, with the header the width and height give.
std::array<uint8_t, kItemIconSize> SolidIcon(int colour, int width = 18, int height = 16) {
  FillBox(0, 0, 17, 15, colour);
  ImageBlock block = CaptureBlock(0, 0, 17, 15);
  block[0] = static_cast<uint8_t>(width & 0xFF);
  block[1] = static_cast<uint8_t>(width >> 8);
  block[2] = static_cast<uint8_t>(height & 0xFF);
  block[3] = static_cast<uint8_t>(height >> 8);
  std::array<uint8_t, kItemIconSize> icon{};
  std::copy(block.begin(), block.end(), icon.begin());
  FillBox(0, 0, 17, 15, kBackground);
  return icon;
}

class DropDown : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetToolkitForTest();
    g_probe = Probe{};
    temp_ = MakeTestDirectory("orvane_dropdown_test");
    fs::create_directories(temp_ / "program" / "work");
    program_ = temp_ / "program";
    CopyBuildData(program_, {"ORVANE.OVF"});
    WriteBlankPointerShapes(program_);
    Result<std::string> dos = DosDirectoryOf(program_);
    ASSERT_TRUE(dos.ok());
    dir_ = dos.value;
    UseProgramDirectory(dir_, "work\\");
    PollEvent(1);
    RegisterMsgboxHooks();
    RegisterListBoxHooks();
    RegisterDropDownHooks();
    g_event_hooks.blink_caret = &Look;
    FillBox(0, 0, 639, 479, kBackground);
  }
  void TearDown() override {
    ResetListBoxState();
    CloseAllFiles();
    CloseDisplay();
    fs::remove_all(temp_);
  }

  void WriteStore(const std::string& name, const std::vector<ItemRecord>& items) {
    std::ofstream out(program_ / name, std::ios::binary | std::ios::trunc);
    for (const ItemRecord& r : items) {
      const ItemRecordBytes bytes = EncodeItemRecord(r);
      out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
  }
  void WriteItems(const std::string& name, int count) {
    std::vector<ItemRecord> items;
    for (int i = 1; i <= count; ++i)
      items.push_back(Item(i));
    WriteStore(name, items);
  }
  std::string StoreBytes(const std::string& name) {
    std::ifstream in(program_ / name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  std::vector<int> Marks(const std::string& name) {
    const std::string bytes = StoreBytes(name);
    std::vector<int> marks;
    for (size_t at = 0; at + kItemRecordSize <= bytes.size(); at += kItemRecordSize)
      marks.push_back(static_cast<unsigned char>(bytes[at + 520]) |
                      (static_cast<unsigned char>(bytes[at + 521]) << 8));
    return marks;
  }

  // The drop-down field of the window: region 1 at (x1, y1)-(x2, y1 + 18),
  // drop-down number 0, the arrow at x2 - 15 ... x2.
  static HitRegion& MakeField(const std::string& store, int current, int rows, int x1 = kX1,
                              int y1 = kY1, int x2 = kX2) {
    HitRegion& r = g_overlay.regions[kField];
    r = HitRegion{};
    r.x1 = int16_t(x1);
    r.y1 = int16_t(y1);
    r.x2 = int16_t(x2);
    r.y2 = int16_t(y1 + 18);
    r.kind = kind::kDropDown;
    r.code = kFieldCode;
    r.action = 3;
    r.button = 0;
    r.label = store;
    r.state = int16_t(current);
    r.redraw = 1;
    g_overlay.dropdowns[0] = {0, rows, 0};
    return r;
  }

  void Script(const std::string& text) {
    script_lines_ = ScriptLinesOf(text);
    ASSERT_TRUE(StartTestScript(temp_ / "script.txt", text + "wait 100000\n"));
  }
  // Polls until the script reaches its final wait; returns the event codes.
  std::vector<int> Run() { return PollUntilScriptLine(script_lines_); }
  // Draws the window's pending regions.
  static void Draw() { PollEvent(3); }

  fs::path temp_, program_;
  std::string dir_;
  int64_t script_lines_ = 1;
};

// The inside of the text part holds a pixel of that colour.
bool TextPartHas(int colour, int from_x, int to_x) {
  for (int y = kY1 + 2; y <= kY1 + 16; ++y)
    for (int x = from_x; x <= to_x; ++x)
      if (ReadPixel(x, y) == colour) return true;
  return false;
}

// ---------------------------------------------------------------------------
// The closed field
// ---------------------------------------------------------------------------

TEST_F(DropDown, ClosedFieldShowsTheCurrentItemBesideARaisedArrow) {
  WriteItems("list.dat", 4);
  HitRegion& r = MakeField("list.dat", 3, 5);
  r.y2 = kY1 + 8;  // the table's height does not matter: the field is 18 pixels high
  Draw();
  const int border = RoleColour(role::kObjectBorder), face = RoleColour(role::kButtonBgrd);
  EXPECT_EQ(r.y2, kY1 + 18);
  // The text part: outline to x2 - 18, filled inside.
  EXPECT_EQ(ReadPixel(kX1, kY1), border);
  EXPECT_EQ(ReadPixel(kX2 - 18, kY1 + 18), border);
  EXPECT_EQ(ReadPixel(kX1 + 1, kY1 + 17), RoleColour(role::kTextInputBgrd));
  EXPECT_EQ(ReadPixel(kX2 - 17, kY1 + 9), kBackground);  // the gap before the arrow
  // The arrow button, raised.
  EXPECT_EQ(ReadPixel(kX2 - 15, kY1), border);
  EXPECT_EQ(ReadPixel(kX2, kY1 + 18), border);
  EXPECT_EQ(ReadPixel(kX2 - 14, kY1 + 1), face + 8);
  EXPECT_EQ(ReadPixel(kX2 - 1, kY1 + 17), 8);
  bool arrow = false;
  for (int y = kY1 + 2; y <= kY1 + 16; ++y)
    for (int x = kX2 - 13; x <= kX2 - 2; ++x)
      arrow = arrow || ReadPixel(x, y) == RoleColour(role::kButtonText);
  EXPECT_TRUE(arrow);
  // The text of item 3 from x1 + 3, and the buffer holds the item.
  EXPECT_TRUE(TextPartHas(RoleColour(role::kTextInputForg), kX1 + 3, kX1 + 40));
  EXPECT_FALSE(TextPartHas(RoleColour(role::kTextInputForg), kX1 + 1, kX1 + 2));
  EXPECT_EQ(RecordText(g_item_buffer.record, 0), "Item 3");
}

TEST_F(DropDown, ClosedFieldIconAndItsChecks) {
  struct Case {
    const char* name;
    int width, height;  // of the icon's header
    bool icon_drawn;
  };
  const Case cases[] = {
      {"18 x 16", 18, 16, true},
      {"crafted width", 65535, 16, false},
      {"crafted height", 18, 300, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FillBox(0, 0, 639, 479, kBackground);
    ItemRecord item = Item(1);
    item.icon = SolidIcon(4, c.width, c.height);
    WriteStore("icons.dat", {item});
    MakeField("icons.dat", 1, 5);
    g_overlay.dropdowns[0][dropdown_field::kIcons] = 1;
    Draw();
    EXPECT_EQ(ReadPixel(kX1 + 4 + 9, kY1 + 2 + 8) == 4, c.icon_drawn);
    // With icons the text starts at x1 + 23.
    EXPECT_TRUE(TextPartHas(RoleColour(role::kTextInputForg), kX1 + 23, kX1 + 60));
  }
}

TEST_F(DropDown, ClosedFieldOfAMissingOrForeignStoreIsEmpty) {
  WriteItems("list.dat", 3);
  std::ofstream(temp_ / "outside.dat", std::ios::binary) << std::string(522, 'x');
  for (const char* label : {"", "none.dat", "..\\outside.dat", "sub/list.dat"}) {
    SCOPED_TRACE(label);
    FillBox(0, 0, 639, 479, kBackground);
    HitRegion& r = MakeField(label, 0, 5);
    Draw();
    EXPECT_EQ(ReadPixel(kX1, kY1), RoleColour(role::kObjectBorder));
    EXPECT_FALSE(TextPartHas(RoleColour(role::kTextInputForg), kX1 + 2, kX2 - 20));
    EXPECT_EQ(r.state, 1);  // a state of 0 reads as item 1
  }
}

TEST_F(DropDown, ArrowIsDrawnPressedOnlyForTheButtonItsEntryAccepts) {
  WriteItems("list.dat", 3);
  MakeField("list.dat", 1, 5);
  g_overlay.dropdowns[0][dropdown_field::kButton] = 2;
  Draw();
  g_event_hooks.draw_pressed(kField, 1, true);
  EXPECT_EQ(ReadPixel(kX2 - 14, kY1 + 1), RoleColour(role::kButtonBgrd) + 8);
  g_event_hooks.draw_pressed(kField, 2, true);
  EXPECT_EQ(ReadPixel(kX2 - 14, kY1 + 1), 8);
  EXPECT_EQ(ReadPixel(kX2 - 1, kY1 + 17), RoleColour(role::kButtonBgrd));
}

// ---------------------------------------------------------------------------
// Where the list opens
// ---------------------------------------------------------------------------

TEST_F(DropDown, ListPlacement) {
  struct Case {
    const char* name;
    int y1, x1, x2, rows, items;
    // Region 6 as drawn, the rows shown, whether the field's region holds the field.
    int list_x1, list_y1, list_x2, list_y2, shown_rows;
    bool scroll_bar;
    long top_row;
  };
  const Case cases[] = {
      {"middle: below", 100, 100, 300, 5, 10, 100, 118, 285, 118 + 84, 5, true, -1},
      // 16 * 5 + 438 + 8 = 526 > 480, and 420 - 80 - 3 >= 0.
      {"near the bottom: above", 420, 100, 300, 5, 10, 100, 337, 285, 337 + 84, 5, true, -1},
      // Exactly fitting below: 16 * 5 + y2 + 8 = 480.
      {"bottom edge fits", 374, 100, 300, 5, 10, 100, 392, 285, 392 + 84, 5, true, -1},
      {"one pixel lower: above", 375, 100, 300, 5, 10, 100, 292, 285, 292 + 84, 5, true, -1},
      // 28 rows fit neither way: text cells from the top row; 29 rows are shown.
      {"both edges: text cells", 240, 450, 576, 28, 40, 445, -3, 563, 464, 29, true, 1},
      {"both edges, no scroll bar", 240, 450, 576, 28, 28, 445, -3, 579, 464, 29, false, 1},
      {"two items: three rows, no scroll bar", 100, 100, 300, 5, 2, 100, 118, 300, 118 + 52, 3,
       false, -1},
      {"rows below 3 count as 3", 100, 100, 300, 1, 10, 100, 118, 285, 118 + 52, 3, true, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetEventState();
    g_probe = Probe{};
    FillBox(0, 0, 639, 479, kBackground);
    ClearOverlay();
    WriteItems("list.dat", c.items);
    MakeField("list.dat", 1, c.rows, c.x1, c.y1, c.x2);
    const int arrow_x = c.x2 - 7, arrow_y = c.y1 + 9;
    Script("wait 0.1\nclick " + std::to_string(arrow_x) + " " + std::to_string(arrow_y) +
           "\nwait 0.1\nclick 2 2\n");
    Run();
    ASSERT_TRUE(g_probe.opened);
    EXPECT_EQ(g_probe.list.x1, c.list_x1);
    EXPECT_EQ(g_probe.list.y1, c.list_y1);
    EXPECT_EQ(g_probe.list.x2, c.list_x2);
    EXPECT_EQ(g_probe.list.y2, c.list_y2);
    EXPECT_EQ(g_probe.entry[list_field::kVisibleRows], c.shown_rows);
    EXPECT_EQ(g_probe.entry[list_field::kTopRow], c.top_row);
    EXPECT_EQ(g_probe.bar.kind, c.scroll_bar ? kind::kScrollBar : kind::kPlain);
    if (c.scroll_bar) {
      EXPECT_EQ(g_probe.bar.code, dropdown_code::kScrollBar);
    }
    // The region that closes the list everywhere else.
    EXPECT_EQ(g_probe.outside.code, dropdown_code::kOutside);
    EXPECT_EQ(g_probe.outside.x2, 640);
    EXPECT_EQ(g_probe.outside.y2, 480);
    // Closed again: nothing of the list is left on the screen.
    EXPECT_EQ(g_dropdown.nesting, 0);
    EXPECT_EQ(ReadPixel(c.list_x1 + 20, std::max(c.list_y1, 0) + 20), kBackground);
    EXPECT_EQ(g_overlay.regions[kField].kind, kind::kDropDown);
  }
}

TEST_F(DropDown, CurrentItemNearTheEndShowsTheLastRowsWithThePointerOnIt) {
  WriteItems("list.dat", 50);
  MakeField("list.dat", 48, 8);
  Script("wait 0.1\nclick 293 109\nwait 0.1\nclick 2 2\n");
  Run();
  ASSERT_TRUE(g_probe.opened);
  EXPECT_EQ(g_probe.entry[list_field::kTopOffset], 42);
  EXPECT_EQ(g_probe.list.state, 48);
  EXPECT_EQ(g_probe.bar.state, 42);
  // The middle of row 6, where item 48 is.
  EXPECT_EQ(g_probe.pointer_y, 6 * 16 + 118 - 8);
  EXPECT_EQ(g_overlay.regions[kField].state, 48);
}

TEST_F(DropDown, OpeningLeavesExactlyTheCurrentItemMarked) {
  std::vector<ItemRecord> items = {Item(1, 1), Item(2), Item(3), Item(4, 1)};
  WriteStore("list.dat", items);
  const std::string before = StoreBytes("list.dat");
  MakeField("list.dat", 2, 5);
  Script("wait 0.1\nclick 293 109\nwait 0.1\nclick 2 2\n");
  Run();
  ASSERT_TRUE(g_probe.opened);
  EXPECT_EQ(Marks("list.dat"), (std::vector<int>{0, 1, 0, 0}));
  // Nothing but the marks changed.
  std::string after = StoreBytes("list.dat"), expected = before;
  ASSERT_EQ(after.size(), expected.size());
  for (size_t at = 520; at < expected.size(); at += kItemRecordSize) {
    expected[at] = after[at];
    expected[at + 1] = after[at + 1];
  }
  EXPECT_EQ(after, expected);
}

// ---------------------------------------------------------------------------
// Choosing
// ---------------------------------------------------------------------------

// Field (100, 100)-(300, 118), 10 items, 5 rows, current item 2: the list
// opens below from y 118 showing items 2-6; y 158 is the row of item 4.
TEST_F(DropDown, ChoosingByGestureAndByClicks) {
  struct Case {
    const char* name;
    std::string script;
    int chosen;
  };
  const Case cases[] = {
      {"press on the field, drag onto an item, release",
       "move 150 109\ndown\nmove 150 150\nmove 151 158\nup\n", 4},
      {"press on the arrow, drag onto an item, release",
       "move 293 109\ndown\nmove 293 150\nmove 200 158\nup\n", 4},
      // Over item 5 on the way, then back.
      {"held release back on the field",
       "move 150 109\ndown\nmove 150 150\nmove 150 175\nmove 150 109\nup\n", 2},
      {"held release outside the list",
       "move 150 109\ndown\nmove 150 150\nmove 150 175\nmove 450 300\nup\n", 2},
      // Released on the scroll bar (the thumb follows to offset 3): the list
      // stays open for a click.
      {"held release on the scroll bar, then a click",
       "move 150 109\ndown\nmove 150 150\nmove 292 170\nup\nwait 0.1\nclick 200 158\n", 6},
      {"click the arrow, click an item", "click 293 109\nwait 0.1\nclick 200 158\n", 4},
      {"click the field, click an item", "click 150 109\nwait 0.1\nclick 200 190\n", 6},
      {"click the arrow, click outside", "click 293 109\nwait 0.1\nclick 450 300\n", 2},
      {"click the arrow, click the field", "click 293 109\nwait 0.1\nclick 150 109\n", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetEventState();
    g_probe = Probe{};
    FillBox(0, 0, 639, 479, kBackground);
    ClearOverlay();
    WriteItems("list.dat", 10);
    HitRegion& r = MakeField("list.dat", 2, 5);
    Script("wait 0.1\n" + c.script + "wait 0.1\n");
    const std::vector<int> codes = Run();
    EXPECT_TRUE(g_probe.opened);
    EXPECT_EQ(r.state, c.chosen);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), kFieldCode), 1);
    std::vector<int> marks(10, 0);
    marks[size_t(c.chosen - 1)] = 1;
    if (c.chosen != 2) {
      EXPECT_EQ(Marks("list.dat"), marks);
      // The field was drawn again with the chosen item.
      EXPECT_EQ(RecordText(g_item_buffer.record, 0), "Item " + std::to_string(c.chosen));
    }
    // The list is gone.
    EXPECT_EQ(ReadPixel(200, 170), kBackground);
    EXPECT_EQ(g_dropdown.nesting, 0);
  }
}

// An open list takes the cursor keys, Enter and Esc; no shortcut of the
// window beneath sees them. 20 items, 5 rows, current item 2.
TEST_F(DropDown, KeysMoveChooseAndClose) {
  struct Case {
    const char* name;
    const char* keys;
    int chosen;  // the field's item afterwards
    int last;    // the list's current item at its last poll
    long top;    // and its top offset
  };
  const Case cases[] = {
      {"Down Down Enter", "key Down\nkey Down\nkey Enter\n", 4, 4, 1},
      {"Up Enter", "key Up\nkey Enter\n", 1, 1, 0},
      {"Up at the top stays", "key Up\nkey Up\nkey Enter\n", 1, 1, 0},
      {"PgDn Enter", "key PgDn\nkey Enter\n", 7, 7, 2},
      {"End Enter", "key End\nkey Enter\n", 20, 20, 15},
      {"End PgUp Enter", "key End\nkey PgUp\nkey Enter\n", 15, 15, 14},
      {"End Home Enter", "key End\nkey Home\nkey Enter\n", 1, 1, 0},
      {"Down past the last row scrolls", "key PgDn\nkey Down\nkey Down\nkey Down\nkey Enter\n", 10,
       10, 5},
      {"Down Esc chooses nothing", "key Down\nkey Esc\n", 2, 3, 1},
      {"Esc", "key Esc\n", 2, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetEventState();
    g_probe = Probe{};
    FillBox(0, 0, 639, 479, kBackground);
    ClearOverlay();
    WriteItems("list.dat", 20);
    HitRegion& r = MakeField("list.dat", 2, 5);
    // A window button on Enter and on Esc, which must not see the keys.
    for (int n : {2, 3}) {
      HitRegion& b = g_overlay.regions[size_t(n)];
      b = HitRegion{};
      b.x1 = int16_t(400 + 50 * (n - 2));
      b.y1 = 400;
      b.x2 = int16_t(b.x1 + 40);
      b.y2 = 420;
      b.kind = kind::kButton;
      b.code = int16_t(70 + n);
      b.action = 1;
      b.key = n == 2 ? std::array<char, 2>{'\r', ' '} : std::array<char, 2>{'\x1b', ' '};
    }
    Script(std::string("wait 0.1\nclick 293 109\nwait 0.1\n") + c.keys + "wait 0.1\n");
    const std::vector<int> codes = Run();
    ASSERT_TRUE(g_probe.opened);
    EXPECT_EQ(r.state, c.chosen);
    EXPECT_EQ(g_probe.states.back(), c.last);
    EXPECT_EQ(g_probe.offsets.back(), c.top);
    EXPECT_TRUE(g_probe.current_row_lit);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 72), 0);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 73), 0);
    EXPECT_EQ(g_dropdown.nesting, 0);
    if (c.chosen != 2) {
      std::vector<int> marks(20, 0);
      marks[size_t(c.chosen - 1)] = 1;
      EXPECT_EQ(Marks("list.dat"), marks);
    }
  }
}

// A held drag onto the bottom strip scrolls by the repeat rule: nothing
// before 0.4 s, then a step every 0.05 s. 20 items in 5 rows from y 118; the
// bottom strip lies at y 204-214.
TEST_F(DropDown, HeldStripScrollsByTheRepeatRule) {
  struct Case {
    const char* hold;
    long least, most;  // steps of the top offset from 1
  };
  for (const Case& c : {Case{"0.3", 0, 0}, Case{"1", 8, 13}}) {
    SCOPED_TRACE(c.hold);
    ResetEventState();
    g_probe = Probe{};
    FillBox(0, 0, 639, 479, kBackground);
    ClearOverlay();
    WriteItems("list.dat", 20);
    MakeField("list.dat", 2, 5);
    Script(
        std::string("wait 0.1\nmove 150 109\ndown\nmove 150 150\nwait 0.1\nmove 150 209\nwait ") +
        c.hold + "\nmove 450 300\nup\nwait 0.1\n");
    Run();
    ASSERT_TRUE(g_probe.opened);
    EXPECT_EQ(g_probe.bottom_strip.code, dropdown_code::kScrollDown);
    const long steps = *std::max_element(g_probe.offsets.begin(), g_probe.offsets.end()) - 1;
    EXPECT_GE(steps, c.least);
    EXPECT_LE(steps, c.most);
  }
}

TEST_F(DropDown, EntryButtonFieldDecidesWhichReleaseOpens) {
  WriteItems("list.dat", 10);
  HitRegion& r = MakeField("list.dat", 2, 5);
  g_overlay.dropdowns[0][dropdown_field::kButton] = 2;
  Script("wait 0.1\nclick 293 109\nwait 0.1\nclick 200 158\n");
  Run();
  EXPECT_FALSE(g_probe.opened);
  EXPECT_EQ(r.state, 2);

  Script("wait 0.1\nclick 293 109 right\nwait 0.1\nclick 200 158 right\n");
  Run();
  EXPECT_TRUE(g_probe.opened);
  EXPECT_EQ(r.state, 4);
}

TEST_F(DropDown, EmptyStoreOpensThreeEmptyRowsAndChoosesNothing) {
  WriteStore("empty.dat", {});
  HitRegion& r = MakeField("empty.dat", 3, 5);
  Script("wait 0.1\nclick 293 109\nwait 0.1\nclick 200 125\n");
  Run();
  ASSERT_TRUE(g_probe.opened);
  EXPECT_EQ(g_probe.entry[list_field::kVisibleRows], 3);
  EXPECT_EQ(r.state, 3);
  EXPECT_EQ(StoreBytes("empty.dat"), "");
}

TEST_F(DropDown, FollowingPointerHighlightsAndRestingOnAStripScrolls) {
  g_settings.environment_flags[4] = 1;
  WriteItems("list.dat", 20);
  HitRegion& r = MakeField("list.dat", 2, 5);
  // Items 2-6 in rows from y 118; rest on the row of item 4, then on the
  // bottom strip below the list (its bottom is 202).
  Script(
      "wait 0.1\nclick 150 109\nmove 200 158\nwait 0.2\nmove 200 205\nwait 0.3\n"
      "click 450 300\n");
  Run();
  ASSERT_TRUE(g_probe.opened);
  EXPECT_EQ(g_probe.bottom_strip.code, dropdown_code::kScrollDown);
  EXPECT_EQ(g_probe.bottom_strip.action, 6);
  EXPECT_EQ(g_probe.list.action, -1);
  ASSERT_FALSE(g_probe.offsets.empty());
  EXPECT_EQ(g_probe.offsets.front(), 1);
  EXPECT_NE(std::find(g_probe.states.begin(), g_probe.states.end(), 4), g_probe.states.end());
  EXPECT_GT(g_probe.offsets.back(), 3);
  EXPECT_LE(g_probe.offsets.back(), 15);
  // Closing outside keeps the current item, though others were highlighted.
  EXPECT_EQ(r.state, 2);
}

TEST_F(DropDown, OpeningAnimationLeavesTheSameList) {
  WriteItems("list.dat", 10);
  MakeField("list.dat", 2, 5);
  Script("wait 0.1\nclick 293 109\nwait 0.1\nsnap plain.png\nclick 2 2\n");
  Run();
  const std::string plain = (temp_ / "plain.png").string();

  g_settings.environment_flags[3] = 1;
  g_probe = Probe{};
  Script("wait 0.1\nclick 293 109\nwait 0.1\nsnap zoomed.png\nclick 2 2\n");
  Run();
  ASSERT_TRUE(g_probe.opened);
  std::ifstream a(plain, std::ios::binary), b(temp_ / "zoomed.png", std::ios::binary);
  const std::string pa((std::istreambuf_iterator<char>(a)), std::istreambuf_iterator<char>());
  const std::string pb((std::istreambuf_iterator<char>(b)), std::istreambuf_iterator<char>());
  EXPECT_FALSE(pa.empty());
  EXPECT_EQ(pa, pb);
}

TEST_F(DropDown, DropDownNumberOutsideTheTableReadsAsZeros) {
  WriteItems("list.dat", 10);
  HitRegion& r = MakeField("list.dat", 2, 5);
  r.value = 9;
  Script("wait 0.1\nclick 293 109\nwait 0.1\nclick 200 158\n");
  Run();
  ASSERT_TRUE(g_probe.opened);
  EXPECT_EQ(g_probe.entry[list_field::kVisibleRows], 3);
  EXPECT_EQ(r.state, 4);
}

}  // namespace
