// Pop-up menus, menu bars and pull-down menus over a headless display, driven
// by input scripts: placement near the screen edges, keys, clicks, held
// buttons, the environment flags, the table limits and the opening animation.
#include "toolkit/menus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "common/settings.h"
#include "platform/display.h"
#include "platform/dos.h"
#include "platform/input.h"
#include "platform/screen.h"
#include "platform/script.h"
#include "toolkit/events.h"
#include "toolkit/fonts.h"
#include "toolkit/frames.h"
#include "toolkit/msgbox.h"
#include "toolkit/overlays.h"
#include "toolkit/regions.h"
#include "toolkit_fixture.h"

namespace fs = std::filesystem;

namespace {

// The palette numbers all differ, so one pixel read tells which part of a menu was drawn there.
// The background colour 10 is used by no menu part, which makes it the mark of an untouched pixel.
constexpr int kBorder = 1, kMenuFace = 7, kMenuLight = 15, kHilight = 2, kHilightInk = 14,
              kMenuInk = 0, kBackground = 10;

// Runs from the toolkit's caret hook, which is also called while a menu waits for input. That
// gives a test a moment to read pixels of an open menu, although the call that opened it has not
// returned yet. The functions stored here capture locals of the test by reference, so none may
// outlive its test.
std::function<void()> g_on_poll;
void OnPoll() {
  if (g_on_poll) g_on_poll();
}
// Arguments passed to RecordColour, in call order. An empty list means the hook has not run yet,
// and the context menu test ends its polling loop on that.
std::vector<int> g_colour_calls;
void RecordColour(int argument) {
  g_colour_calls.push_back(argument);
}

// Takes plain ints and narrows them in one place, so the tests can write coordinates and kinds
// without casts. Both corners are given, x2 and y2 being the last pixel rather than a size.
HitRegion MakeRegion(int x1, int y1, int x2, int y2, int kind_number, int code, int action) {
  HitRegion r;
  r.x1 = static_cast<int16_t>(x1);
  r.y1 = static_cast<int16_t>(y1);
  r.x2 = static_cast<int16_t>(x2);
  r.y2 = static_cast<int16_t>(y2);
  r.kind = static_cast<int16_t>(kind_number);
  r.code = static_cast<int16_t>(code);
  r.action = static_cast<int16_t>(action);
  r.button = 1;
  return r;
}

// Both ends of the ranges are inclusive, as in the toolkit's own rectangles.
int CountOf(int colour, int x1, int y1, int x2, int y2) {
  int count = 0;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x)
      count += ReadPixel(x, y) == colour ? 1 : 0;
  return count;
}

// TextWidth measures in the font selected at that moment, so the menu font has to be chosen first.
// The selection stays in force after the return.
int WidestItem(const char* text) {
  SelectFontAssignment(kMenuFontSlot);
  return TextWidth(text);
}

class Menus : public ::testing::Test {
 protected:
  void SetUp() override {
    // The reset comes first because the settings, regions and hooks are global: the flags and
    // tables an earlier test changed would otherwise carry over into this one.
    ResetToolkitForTest();
    g_on_poll = nullptr;
    g_colour_calls.clear();
    Result<std::string> dos = MakeProgramDirectory("orvane_menus_test", {"ORVANE.OVF"}, temp_);
    // The assertion stops the set-up here on failure, before dos.value is used.
    ASSERT_TRUE(dos.ok());
    dir_ = dos.value;
    auto set = [](int r, int colour) { g_settings.colours[static_cast<size_t>(r)] = colour; };
    set(role::kObjectBorder, kBorder);
    set(role::kMenuBgrd, kMenuFace);
    set(role::kMenuHilight, kHilight);
    set(role::kMenuHilightText, kHilightInk);
    set(role::kMenuTextForg, kMenuInk);
    // Gives the screen a known colour, so that tests can tell pixels outside a menu from pixels it
    // painted.
    FillBox(0, 0, 639, 479, kBackground);
    PollEvent(1);
    RegisterMsgboxHooks();
    RegisterMenuHooks();
    // The caret hook is borrowed as the sampling point; nothing in these tests needs a blinking
    // caret.
    g_event_hooks.blink_caret = &OnPoll;
  }
  void TearDown() override {
    // Dropped before the display closes, because the stored function may read pixels and refers to
    // locals of a test body that has already returned.
    g_on_poll = nullptr;
    CloseDisplay();
    fs::remove_all(temp_);
  }

  // Its last wait runs out when a menu never closes, which ends the program
  // instead of hanging the test.
  void Script(const std::string& text) {
    // A button left down by an earlier script (a press that acted at once) is
    // released first.
    ASSERT_TRUE(StartTestScript(temp_ / "script.txt", "up\n" + text + "wait 30\n"));
  }
  // Lets the script act for a while without polling the event loop (a press
  // that is already down when a menu opens).
  static void LetScriptRun(int reads = 200) {
    // Each mouse read gives the script a chance to carry out its next step, so repeated reads are
    // enough to get a pending press under way.
    for (int i = 0; i < reads; ++i)
      ReadMouse();
  }
  static void Items(int count) {
    // Clearing first removes the entries of a longer earlier table and the greyed marks too, so a
    // test has to set popup_unavailable after this call. The count may be at most kPopupItemCount.
    ClearPopupItems();
    for (int i = 0; i < count; ++i)
      g_menus.popup_items[static_cast<size_t>(i)] = "Item " + std::to_string(i);
  }
  // A menu bar region 0 over (20, 40)-(620, 59) with `menus` menus of
  // `items` items each.
  static void MenuBar(int menus, int items) {
    // Code 9 is what PollEvent returns once an item of this bar has been chosen; the event loop
    // test relies on it.
    g_overlay.regions[0] = MakeRegion(20, 40, 620, 59, kind::kMenuTitle, 9, 1);
    g_overlay.regions[0].key = {'\0', '!'};  // Alt+F
    // Text 0 of a menu is its title and the items start at 1, so `items` may be at most kMenuTexts
    // - 1. Menus beyond `menus` are left as they were, hence the ClearOverlay calls in tests that
    // build the bar repeatedly.
    for (int m = 0; m < menus; ++m) {
      g_overlay.menu_texts[size_t(m)][0] = "Menu" + std::to_string(m);
      for (int e = 1; e <= items; ++e)
        g_overlay.menu_texts[size_t(m)][size_t(e)] =
            "Entry " + std::to_string(m) + "." + std::to_string(e);
    }
  }
  // The x of a title's middle after the bar was drawn.
  static int TitleMiddle(int menu) {
    // Title positions are stored relative to the left edge of the bar, so the 20 added here holds
    // only for a bar that starts at x 20. Before the first drawing the positions are not filled in
    // and the result means nothing.
    SelectFontAssignment(kMenuFontSlot);
    return 20 + g_overlay.menu_title_x[size_t(menu)] +
           TextWidth(g_overlay.menu_texts[size_t(menu)][0]) / 2;
  }

  // MakeProgramDirectory fills this in. The script file is written here, and the tests look here
  // for temporary files a menu might leave behind.
  fs::path temp_;
  std::string dir_;
};

// ---------------------------------------------------------------------------
// Placement
// ---------------------------------------------------------------------------

TEST_F(Menus, PopupPlacementNearEachEdge) {
  // With the pointer at (200, 300), a widest text of 80 and last index 3, left is 200 - 10 = 190,
  // right is 190 + 80 + 10 = 280, bottom is 299 and top is 300 - 18 * 3 - 23 = 223. Opening below
  // starts 2 pixels under the pointer, or 20 with a title. A title needs 14 rows above the menu:
  // at y 90 the top would be 13, so that case opens below at 110.
  struct Case {
    const char* name;
    int x, y, widest, last;
    bool title;
    int flag_3d;
    int left, right, top, bottom, horizontal, vertical;
  } cases[] = {
      {"middle, above the pointer", 200, 300, 80, 3, false, 0, 190, 280, 223, 299, 1, -1},
      {"right edge", 630, 300, 80, 3, false, 0, 549, 639, 223, 299, -1, -1},
      {"just fits on the right", 549, 300, 80, 3, false, 0, 539, 629, 223, 299, 1, -1},
      {"left edge", 5, 300, 80, 3, false, 0, 5, 95, 223, 299, 1, -1},
      {"x 10 opens at the pointer", 10, 300, 80, 3, false, 0, 10, 100, 223, 299, 1, -1},
      {"top edge, below", 200, 20, 80, 3, false, 0, 190, 280, 22, 98, 1, 1},
      {"top edge with a title", 200, 20, 80, 3, true, 0, 190, 280, 40, 116, 1, 1},
      {"title pushes it below", 200, 90, 80, 3, true, 0, 190, 280, 110, 186, 1, 1},
      {"bottom edge", 200, 479, 80, 3, false, 0, 190, 280, 402, 478, 1, -1},
      {"bottom edge, 3-D look", 200, 479, 80, 3, false, 1, 190, 280, 399, 475, 1, -1},
      {"too tall either way", 200, 240, 80, 25, false, 0, 190, 280, 0, 472, 1, 1},
      {"too tall with a title", 200, 100, 80, 20, true, 0, 190, 280, 18, 400, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The direction results matter as much as the corners: -1 means the menu extends to the left
    // of or above the pointer, 1 to the right or below. In the 3-D case at the bottom edge the
    // whole menu sits 3 pixels higher, leaving room for an outline that reaches 3 rows lower.
    const PopupPlacement at = PlacePopup(c.x, c.y, c.widest, c.last, c.title, c.flag_3d);
    EXPECT_EQ(at.left, c.left);
    EXPECT_EQ(at.right, c.right);
    EXPECT_EQ(at.top, c.top);
    EXPECT_EQ(at.bottom, c.bottom);
    EXPECT_EQ(at.horizontal, c.horizontal);
    EXPECT_EQ(at.vertical, c.vertical);
  }
}

TEST_F(Menus, PulldownPlacement) {
  // Below the bar the menu starts on the bar's last row and is 18 * last + 4 high: 59 + 18 * 5 + 4
  // = 153. At the right edge it is pushed back to end at 639, so left becomes 639 - 110 = 529.
  // When neither direction has room it starts at row 0. The title width is smaller than the widest
  // item in each case, so it never decides the result.
  struct Case {
    const char* name;
    int menu_left, title_width, widest, last, bar_y2;
    int left, right, top, bottom, vertical;
  } cases[] = {
      {"below the bar", 25, 30, 80, 5, 59, 25, 115, 59, 153, 1},
      {"right edge", 560, 30, 100, 3, 59, 529, 639, 59, 117, 1},
      {"bar at the bottom opens above", 25, 30, 80, 3, 470, 25, 115, 411, 468, -1},
      {"too long both ways", 25, 30, 80, 20, 240, 25, 115, 0, 364, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PulldownPlacement at =
        PlacePulldown(c.menu_left, c.title_width, c.widest, c.last, c.bar_y2);
    EXPECT_EQ(at.left, c.left);
    EXPECT_EQ(at.right, c.right);
    EXPECT_EQ(at.top, c.top);
    EXPECT_EQ(at.bottom, c.bottom);
    EXPECT_EQ(at.vertical, c.vertical);
  }
}

// ---------------------------------------------------------------------------
// Pop-up menu
// ---------------------------------------------------------------------------

TEST_F(Menus, PopupKeysAndClicks) {
  // Four items at (300, 300): the menu opens above, top = 300 - 54 - 23 = 223;
  // item i's row starts at 223 + 4 + 18 i.
  struct Case {
    const char* name;
    const char* script;
    int chosen;
  } cases[] = {
      {"Enter takes the last item, highlighted first", "key Enter\n", 3},
      {"Down from the last wraps to the first", "key Down\nkey Enter\n", 0},
      {"Up goes back", "key Up\nkey Enter\n", 2},
      {"Up from the first wraps to the last", "key Down\nkey Up\nkey Enter\n", 3},
      {"Esc", "key Esc\n", -1},
      {"other keys do nothing", "key x\nkey F1\nkey Enter\n", 3},
      {"click on item 1", "click 320 250\n", 1},
      {"click on the top edge is item 0", "click 320 224\n", 0},
      {"click outside", "click 100 100\n", -1},
      {"right click on item 2", "click 320 268 right\n", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Items(4);
    // The short wait lets the menu open before the script acts, so that the key or click reaches
    // the menu and not the time before it.
    Script(std::string("wait 0.1\n") + c.script);
    // Item 1's row covers 245 to 262, so the click at y 250 hits it. The click at y 224 lies above
    // item 0's first row at 227 but still inside the menu, and counts as item 0.
    EXPECT_EQ(PopupMenuAt("", 300, 300), c.chosen);
  }
}

TEST_F(Menus, PopupOpensAtTheEventPosition) {
  Items(2);
  // PopupMenu takes no position of its own and uses the last event's. At x 630 the menu cannot
  // extend to the right, so it must end at the screen's last column.
  g_events.event_x = 630;
  g_events.event_y = 100;
  int right_edge_colour = -1;
  // Row 90 lies inside the menu, which spans 59 to 99 here: 100 - 18 - 23 = 59.
  g_on_poll = [&] { right_edge_colour = ReadPixel(639, 90); };
  Script("wait 0.1\nkey Esc\n");
  EXPECT_EQ(PopupMenu(""), -1);
  EXPECT_EQ(right_edge_colour, kBorder);  // right-aligned at x 639
}

TEST_F(Menus, PopupDrawingAndHighlight) {
  Items(3);
  // At (200, 300): left 190, right 200 + W, top = 300 - 36 - 23 = 241, bottom 299.
  const int right = 200 + WidestItem("Item 0");
  std::vector<int> seen;
  g_on_poll = [&] {
    // Keeps the first sample only. It shows the menu as it opened, with the last item highlighted,
    // before the script has pressed a key.
    if (!seen.empty()) return;
    seen = {ReadPixel(190, 244),       ReadPixel(right, 299),      // outline from top + 3
            ReadPixel(195, 245),       ReadPixel(191, 270),        // light top and left lines
            ReadPixel(right - 1, 260), ReadPixel(195, 298),        // dark right and bottom lines
            ReadPixel(right - 4, 247),                             // item 0 row, normal
            ReadPixel(193, 283),       ReadPixel(right - 3, 296),  // item 2 highlight corners
            ReadPixel(193, 297),       ReadPixel(195, 243)};       // below it; above the outline
  };
  Script("wait 0.1\nkey Esc\n");
  // Taken before the menu opens and compared after Esc: closing has to put back every pixel the
  // menu covered.
  const ImageBlock before = CaptureBlock(0, 0, 639, 479);
  EXPECT_EQ(PopupMenuAt("", 200, 300), -1);
  EXPECT_EQ(seen, (std::vector<int>{kBorder, kBorder, kMenuLight, kMenuLight, 8, 8, kMenuFace,
                                    kHilight, kHilight, kMenuFace, kBackground}));
  EXPECT_TRUE(CaptureBlock(0, 0, 639, 479) == before);
  // The file that may hold the covered screen area has to be gone once the menu has closed.
  EXPECT_FALSE(fs::exists(temp_ / "popup.tmp"));
}

// Four items at (300, 300), item 1 and item 3 greyed: item i's row starts at
// 227 + 18 i, its baseline is 241 + 18 i.
TEST_F(Menus, UnavailableItemsAreGreyedAndCannotBeChosen) {
  // The highlight starts on item 2, because item 3 is greyed. One Up passes over item 1 to item 0;
  // a second wraps past item 3 back to item 2. A click on a greyed item leaves the menu open,
  // which is why a later Enter still chooses, whereas releasing a held button there closes it with
  // -1.
  struct Case {
    const char* name;
    const char* script;
    int chosen;
  } cases[] = {
      {"the highlight starts on the last available item", "key Enter\n", 2},
      {"Down passes over greyed items and wraps", "key Down\nkey Enter\n", 0},
      {"Up passes over item 1", "key Up\nkey Enter\n", 0},
      {"Up twice wraps to item 2", "key Up\nkey Up\nkey Enter\n", 2},
      {"a click on a greyed item does nothing", "click 320 250\nwait 0.2\nkey Enter\n", 2},
      {"a click on an available one chooses it", "click 320 232\n", 0},
      {"a held press released on a greyed item", "move 320 250\nwait 0.1\nup\n", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Items(4);
    // Set after Items, which clears these marks, and set again for each case.
    g_menus.popup_unavailable[1] = true;
    g_menus.popup_unavailable[3] = true;
    // A script starting with "move" marks the held-button case. Its press has to happen before the
    // menu opens, so it gets a different opening part and some mouse reads.
    if (std::string(c.script).rfind("move", 0) == 0) {
      Script(std::string("move 300 300\ndown\nwait 0.1\n") + c.script);
      LetScriptRun(50);
      ASSERT_NE(ReadMouse().buttons, 0);  // the button is down when the menu opens
    } else {
      Script(std::string("wait 0.1\n") + c.script);
    }
    EXPECT_EQ(PopupMenuAt("", 300, 300), c.chosen);
  }
  // ClearPopupItems makes every item available again.
  ClearPopupItems();
  for (bool unavailable : g_menus.popup_unavailable)
    EXPECT_FALSE(unavailable);
}

TEST_F(Menus, GreyedItemTextIsEngraved) {
  Items(2);
  g_menus.popup_unavailable[0] = true;
  // At (200, 300): left 190, top = 300 - 18 - 23 = 259; item 0's text starts at
  // x 195 with its baseline at 277, in the light colour one pixel right and
  // down under the dark one.
  std::vector<int> colours;
  g_on_poll = [&] {
    if (!colours.empty()) return;
    // The area covers the text of item 0 alone; item 1's row starts at 281. Normal text colour
    // found in here would therefore mean that the greyed item was drawn like an available one.
    for (int y = 262; y <= 279; ++y)
      for (int x = 194; x <= 240; ++x)
        colours.push_back(ReadPixel(x, y));
  };
  Script("wait 0.1\nkey Esc\n");
  EXPECT_EQ(PopupMenuAt("", 200, 300), -1);
  auto has = [&](int colour) { return std::count(colours.begin(), colours.end(), colour) > 0; };
  EXPECT_TRUE(has(8));
  EXPECT_TRUE(has(kMenuLight));
  EXPECT_FALSE(has(kMenuInk));
  EXPECT_FALSE(has(kHilight));  // never highlighted
}

TEST_F(Menus, ThreeDimensionalHighlightIsSunkenAndTaller) {
  // Flag 2 turns on the 3-D look.
  g_settings.environment_flags[2] = 1;
  Items(3);
  // Item 2 of the menu at (200, 300): rows 283-299 (3 more), sunken; the
  // outline's bottom 3 pixels lower at 302.
  const int right = 200 + WidestItem("Item 0");
  // Sunken means dark lines at the top and left and light ones at the bottom and right, the
  // reverse of the menu's own raised edge. The point at (194, 284) checks that the inside keeps
  // the highlight colour.
  std::vector<int> seen;
  g_on_poll = [&] {
    if (seen.empty())
      seen = {ReadPixel(197, 283),       ReadPixel(193, 290), ReadPixel(197, 299),
              ReadPixel(right - 3, 290), ReadPixel(194, 284), ReadPixel(190, 302)};
  };
  Script("wait 0.1\nkey Esc\n");
  EXPECT_EQ(PopupMenuAt("", 200, 300), -1);
  EXPECT_EQ(seen, (std::vector<int>{8, 8, kMenuLight, kMenuLight, kHilight, kBorder}));
}

TEST_F(Menus, PopupWithTitle) {
  Items(2);
  // The title bar has its own face colour, different from the menu's, so the samples can tell the
  // two apart. Its light edge is 4 + 8 = 12, just as the menu's is 7 + 8 = 15.
  g_settings.colours[role::kTitleBarBgrd] = 4;
  // At (200, 100) with a title the menu opens above: top = 100 - 18 - 23 = 59,
  // the title bar from 45 to 63, outlined in colour 0.
  std::vector<int> seen;
  g_on_poll = [&] {
    if (seen.empty())
      seen = {ReadPixel(200, 45), ReadPixel(193, 55), ReadPixel(191, 50), ReadPixel(191, 70)};
  };
  Script("wait 0.1\nkey Esc\n");
  const ImageBlock before = CaptureBlock(0, 0, 639, 479);
  EXPECT_EQ(PopupMenuAt("T i t l e", 200, 100), -1);
  EXPECT_EQ(seen, (std::vector<int>{0, 4, 12, kMenuLight}));
  EXPECT_TRUE(CaptureBlock(0, 0, 639, 479) == before);
}

TEST_F(Menus, FullTableOfTwentySixItems) {
  // With all 26 entries used, no empty entry follows the last one, so the search for the end must
  // stop at the size of the table. The highlight starts on item 25, and Down has to wrap to 0.
  Items(kPopupItemCount);
  Script("wait 0.1\nkey Down\nkey Enter\n");
  EXPECT_EQ(PopupMenuAt("", 320, 240), 0);
  Script("wait 0.1\nkey Enter\n");
  EXPECT_EQ(PopupMenuAt("", 320, 240), 25);
  EXPECT_EQ(g_menus.popup_items[25], "Item 25");
}

TEST_F(Menus, EmptyTableIsCancelledWithoutDrawing) {
  // No script is started here: the call has to return at once, without waiting for input. The
  // title alone must not cause anything to be drawn.
  ClearPopupItems();
  const ImageBlock before = CaptureBlock(0, 0, 639, 479);
  EXPECT_EQ(PopupMenuAt("Title", 320, 240), -1);
  EXPECT_TRUE(CaptureBlock(0, 0, 639, 479) == before);
}

TEST_F(Menus, HeldButtonChoosesAtTheRelease) {
  struct Case {
    const char* name;
    const char* release;
    int chosen;
  } cases[] = {
      {"over item 1", "move 320 250\nwait 0.1\nup\n", 1},
      {"over item 0", "move 320 230\nwait 0.1\nup\n", 0},
      {"outside", "move 320 250\nwait 0.1\nmove 100 100\nwait 0.1\nup\n", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Items(4);
    // The button goes down before the menu opens and is still down when it appears. In this mode
    // the release makes the choice, using the item under the pointer then: y 250 is in item 1's
    // row and y 230 in item 0's.
    Script(std::string("move 300 300\ndown\nwait 0.1\n") + c.release);
    LetScriptRun(50);
    // Guards the test itself: if the press had not arrived or were already over, the menu would be
    // in click mode and the case would prove nothing.
    ASSERT_NE(ReadMouse().buttons, 0);
    EXPECT_EQ(PopupMenuAt("", 300, 300), c.chosen);
  }
}

TEST_F(Menus, RestingPointerMovesTheHighlightOnlyWithFlag4) {
  for (int flag : {0, 1}) {
    SCOPED_TRACE(flag);
    g_settings.environment_flags[4] = flag;
    Items(4);
    // The pointer moves without a button. Enter then shows where the highlight is: on item 1 with
    // the flag, still on the last item without it.
    Script("wait 0.1\nmove 320 250\nwait 0.2\nkey Enter\n");
    EXPECT_EQ(PopupMenuAt("", 300, 300), flag == 1 ? 1 : 3);
  }
}

TEST_F(Menus, OpeningAnimationLeavesTheSameMenu) {
  Items(3);
  std::vector<int> plain, animated;
  // Samples every third pixel in both directions, over the menu and a narrow margin around it,
  // once per opening. The vector is captured by reference, so it has to live until the menu has
  // closed.
  auto record = [](std::vector<int>& into) {
    return [&into] {
      if (into.empty())
        for (int y = 240; y <= 302; y += 3)
          for (int x = 188; x <= 282; x += 3)
            into.push_back(ReadPixel(x, y));
    };
  };
  g_on_poll = record(plain);
  Script("wait 0.1\nkey Esc\n");
  EXPECT_EQ(PopupMenuAt("", 200, 300), -1);
  // Flag 3 turns on the opening animation; the rest is the same as in the first run.
  g_settings.environment_flags[3] = 1;
  g_on_poll = record(animated);
  Script("wait 0.1\nkey Esc\n");
  EXPECT_EQ(PopupMenuAt("", 200, 300), -1);
  // Two empty lists would also compare equal, so this makes sure that something was sampled.
  EXPECT_FALSE(plain.empty());
  EXPECT_EQ(animated, plain);
}

TEST_F(Menus, ContextMenuOfTheEventLoopUsesThePopup) {
  g_event_hooks.change_colour = &RecordColour;
  g_overlay.regions[0] = MakeRegion(100, 100, 200, 120, kind::kButton, 5, 1);
  g_overlay.regions[0].label = "OK";
  g_overlay.regions[0].redraw = 1;
  ClearPopupItems();
  // The context menu puts its own items into the same global table, so the caller's entry has to
  // be restored afterwards.
  g_menus.popup_items[0] = "Caller's item";
  // The highlight starts on the last item, so one Down wraps to the first, which is the colour
  // entry.
  Script("wait 0.1\nclick 150 110 right\nwait 0.2\nkey Down\nkey Enter\nwait 0.2\n");
  // The limit on the number of polls makes a missing call fail the comparison below instead of
  // looping forever.
  for (int i = 0; i < 3000 && g_colour_calls.empty(); ++i)
    PollEvent(0);
  EXPECT_EQ(g_colour_calls, (std::vector<int>{0}));  // "Change Color..." on region 0
  EXPECT_EQ(g_menus.popup_items[0], "Caller's item");
}

// ---------------------------------------------------------------------------
// Menu bar
// ---------------------------------------------------------------------------

TEST_F(Menus, BarPlacesTitlesAndKeepsStoredPositions) {
  MenuBar(4, 2);
  // A position stored beforehand is kept, and the titles after it continue from there. Menu 3 thus
  // lands at 300 + w2 + 10 rather than following on from menu 1.
  g_overlay.menu_title_x[2] = 300;
  DrawRegion(0);
  SelectFontAssignment(kMenuFontSlot);
  const int w0 = TextWidth("Menu0"), w1 = TextWidth("Menu1"), w2 = TextWidth("Menu2");
  EXPECT_EQ(g_overlay.menu_title_x[0], 10);
  EXPECT_EQ(g_overlay.menu_title_x[1], 10 + w0 + 10);
  EXPECT_EQ(g_overlay.menu_title_x[2], 300);
  EXPECT_EQ(g_overlay.menu_title_x[3], 300 + w2 + 10);
  (void)w1;
  EXPECT_EQ(ReadPixel(20, 40), kBorder);
  EXPECT_EQ(ReadPixel(300, 41), kMenuLight);
  EXPECT_EQ(ReadPixel(300, 58), 8);
  EXPECT_EQ(ReadPixel(300, 50), kMenuFace);
  EXPECT_GT(CountOf(kMenuInk, 30, 42, 30 + w0, 57), 0);
}

TEST_F(Menus, TitlesThatDoNotFitAreRemoved) {
  MenuBar(kMenuCount, 1);
  // The stored title positions are relative to the bar, which is why the check further down
  // compares with 150 and not with 170.
  g_overlay.regions[0].x2 = 20 + 150;  // room for a few titles only
  DrawRegion(0);
  int kept = 0;
  // The first empty title ends the bar. The limit is tested first, because a full table has no
  // empty title to stop at.
  while (kept < kMenuCount && !g_overlay.menu_texts[size_t(kept)][0].empty())
    ++kept;
  EXPECT_GT(kept, 0);
  EXPECT_LT(kept, kMenuCount);
  SelectFontAssignment(kMenuFontSlot);
  const int last = kept - 1;
  EXPECT_LE(g_overlay.menu_title_x[size_t(last)] + TextWidth("Menu0"), 150);
  EXPECT_TRUE(g_overlay.menu_texts[size_t(kept)][0].empty());
  // Dropping a title empties just that text; the items of the menu stay in the table.
  EXPECT_EQ(g_overlay.menu_texts[size_t(kept)][1], "Entry " + std::to_string(kept) + ".1");
}

// ---------------------------------------------------------------------------
// Pull-down menus
// ---------------------------------------------------------------------------

TEST_F(Menus, PulldownKeysAndClicks) {
  // Unlike a pop-up, a pull-down starts with its first item highlighted, so Enter alone gives item
  // 1. The bar has menus 0 to 3 and menu 1 is opened: Left twice goes 1, 0, 3 and Right three
  // times goes 2, 3, 0. After a cancel the result is 0 and the item -1, but chosen_menu still
  // names the menu that was open.
  struct Case {
    const char* name;
    const char* script;
    int result, menu, item;
  } cases[] = {
      {"Enter takes item 1", "key Enter\n", 1, 1, 1},
      {"Down", "key Down\nkey Enter\n", 1, 1, 2},
      {"Up from item 1 wraps to the last", "key Up\nkey Enter\n", 1, 1, 3},
      {"Down from the last wraps to item 1", "key Down\nkey Down\nkey Down\nkey Enter\n", 1, 1, 1},
      {"Right", "key Right\nkey Enter\n", 1, 2, 1},
      {"Right from the last menu wraps to the first",
       "key Right\nkey Right\nkey Right\nkey Enter\n", 1, 0, 1},
      {"Left", "key Left\nkey Enter\n", 1, 0, 1},
      {"Left twice wraps to the last", "key Left\nkey Left\nkey Enter\n", 1, 3, 1},
      {"Esc", "key Esc\n", 0, 1, -1},
      {"click outside", "click 400 400\n", 0, 1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearOverlay();
    MenuBar(4, 3);
    DrawRegion(0);
    Script(std::string("wait 0.1\n") + c.script);
    EXPECT_EQ(PullDownMenu(0, 0, 1), c.result);
    EXPECT_EQ(g_menus.chosen_menu, c.menu);
    EXPECT_EQ(g_menus.chosen_item, c.item);
    EXPECT_EQ(g_overlay.regions[0].kind, kind::kMenuTitle);  // the overlay is back
  }
}

TEST_F(Menus, PulldownClicksOnItemsTitleAndBar) {
  ClearOverlay();
  MenuBar(4, 3);
  DrawRegion(0);
  // Computed after DrawRegion, which assigns the title positions.
  const int own = TitleMiddle(1), other = TitleMiddle(3);
  struct Case {
    const char* name;
    std::string script;
    int result, item;
  } cases[] = {
      // Menu 1 opens below the bar from y 59; item e's row is 59 + 5 + 18 (e - 1).
      {"item 2", "click " + std::to_string(own) + " 84\n", 1, 2},
      {"item 3", "click " + std::to_string(own) + " 100\n", 1, 3},
      {"own title", "click " + std::to_string(own) + " 50\n", 0, -1},
      {"another title without flag 4", "click " + std::to_string(other) + " 50\n", 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Script("wait 0.1\n" + c.script);
    // Item 2's row starts at 59 + 5 + 18 = 82 and item 3's at 100, so the click at y 100 hits the
    // very first row of item 3. A click on a title, its own or another, closes the menu without a
    // choice.
    EXPECT_EQ(PullDownMenu(0, 0, 1), c.result);
    EXPECT_EQ(g_menus.chosen_item, c.item);
  }
}

TEST_F(Menus, NoTitleUnderThePointerOpensNothing) {
  MenuBar(2, 3);
  DrawRegion(0);
  g_events.event_x = 600;
  const ImageBlock before = CaptureBlock(0, 0, 639, 479);
  // With -1 the menu is looked up from the event's x, and 600 is beyond both titles. The item
  // stays 0 here, while a menu that was opened and then cancelled leaves -1.
  EXPECT_EQ(PullDownMenu(0, 0, -1), 0);
  EXPECT_EQ(g_menus.chosen_menu, -1);
  EXPECT_EQ(g_menus.chosen_item, 0);
  EXPECT_TRUE(CaptureBlock(0, 0, 639, 479) == before);
  // An index past the end of the table has to be refused in the same way. No script runs in this
  // test, so none of the calls may wait for input.
  EXPECT_EQ(PullDownMenu(0, 0, 11), 0);
  EXPECT_EQ(PullDownMenu(0, 0, 5), 0);  // an empty title
  EXPECT_EQ(g_overlay.regions[0].kind, kind::kMenuTitle);
}

TEST_F(Menus, EventLoopOpensTheMenuUnderTheClickAndByShortcut) {
  MenuBar(4, 3);
  g_overlay.regions[0].redraw = 1;
  // This poll draws the bar, and with it come the title positions that TitleMiddle needs.
  PollEvent(3);
  const int title2 = TitleMiddle(2);
  Script("wait 0.1\nclick " + std::to_string(title2) +
         " 50\nwait 0.2\nkey Down\nkey Enter\nwait 0.2\nkey Alt+F\nwait 0.2\nkey Enter\n"
         "wait 0.2\nkey Alt+F\nwait 0.2\nkey Esc\nwait 0.2\n");
  // Three openings in a row: the click opens menu 2, where Down and Enter take item 2; Alt+F opens
  // menu 0, where Enter takes item 1; the third is left with Esc and must not produce a code.
  std::vector<std::vector<int>> results;  // code, menu, item
  int zero_after_esc = 0;
  for (int i = 0; i < 20000 && results.size() < 2; ++i) {
    const int code = PollEvent(0);
    if (code != 0) results.push_back({code, g_menus.chosen_menu, g_menus.chosen_item});
  }
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0], (std::vector<int>{9, 2, 2}));
  EXPECT_EQ(results[1], (std::vector<int>{9, 0, 1}));
  // The third opening is cancelled: the poll that opened it gives 0.
  for (int i = 0; i < 3000 && g_menus.chosen_item != -1; ++i)
    zero_after_esc += PollEvent(0);
  EXPECT_EQ(g_menus.chosen_item, -1);
  EXPECT_EQ(zero_after_esc, 0);
}

TEST_F(Menus, TitleIsHighlightedWhileItsMenuIsOpen) {
  MenuBar(2, 3);
  DrawRegion(0);
  // Five pixels left of the title's text, so the sample gives the title's background and not a
  // letter.
  const int x = 20 + g_overlay.menu_title_x[1] - 5;
  int during = -1;
  g_on_poll = [&] {
    if (during < 0) during = ReadPixel(x, 45);
  };
  Script("wait 0.1\nkey Esc\n");
  const ImageBlock before = CaptureBlock(0, 0, 639, 479);
  EXPECT_EQ(PullDownMenu(0, 0, 1), 0);
  EXPECT_EQ(during, kHilight);
  EXPECT_EQ(ReadPixel(x, 45), kMenuFace);
  EXPECT_TRUE(CaptureBlock(0, 0, 639, 479) == before);
  EXPECT_FALSE(fs::exists(temp_ / "pulldown.tmp"));
}

TEST_F(Menus, HeldButtonFollowsAndReleaseSwitchesMenus) {
  MenuBar(3, 3);
  DrawRegion(0);
  const int own = TitleMiddle(0), other = TitleMiddle(2);
  // The press on menu 0's title comes before the call. A release over an item chooses it, one over
  // the same title or outside cancels, and one over another title opens that menu in its place.
  // The new menu then stays open without a button, so the last case needs Enter to take its first
  // item.
  struct Case {
    const char* name;
    std::string release;
    int result, menu, item;
  } cases[] = {
      {"release over item 2", "move " + std::to_string(own) + " 84\nwait 0.1\nup\n", 1, 0, 2},
      {"release over the own title",
       "move " + std::to_string(own) + " 84\nwait 0.1\nmove " + std::to_string(own) +
           " 50\nwait 0.1\nup\n",
       0, 0, -1},
      {"release outside", "move 400 400\nwait 0.1\nup\n", 0, 0, -1},
      {"release over another title opens it",
       "move " + std::to_string(other) + " 50\nwait 0.1\nup\nwait 0.2\nkey Enter\n", 1, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Script("move " + std::to_string(own) + " 50\ndown\nwait 0.1\n" + c.release);
    LetScriptRun(50);
    ASSERT_NE(ReadMouse().buttons, 0);
    EXPECT_EQ(PullDownMenu(0, 0, 0), c.result);
    EXPECT_EQ(g_menus.chosen_menu, c.menu);
    EXPECT_EQ(g_menus.chosen_item, c.item);
  }
}

TEST_F(Menus, Flag4SwitchesMenusUnderTheRestingPointer) {
  g_settings.environment_flags[4] = 1;
  MenuBar(3, 3);
  DrawRegion(0);
  const int other = TitleMiddle(2);
  // First the pointer rests on title 2, which switches menus without a click, then at y 102, which
  // is in item 3's row from 100 to 117.
  Script("wait 0.1\nmove " + std::to_string(other) + " 50\nwait 0.2\nmove " +
         std::to_string(other) + " 102\nwait 0.2\nkey Enter\n");
  EXPECT_EQ(PullDownMenu(0, 0, 0), 1);
  EXPECT_EQ(g_menus.chosen_menu, 2);
  EXPECT_EQ(g_menus.chosen_item, 3);  // the highlight followed the pointer to item 3
}

TEST_F(Menus, FullMenuTableHasNoTerminator) {
  MenuBar(kMenuCount, kMenuTexts - 1);
  // The bar gets the full screen width, and the titles below are short, so that all of them fit
  // and none is removed for lack of room.
  g_overlay.regions[0].x1 = 0;
  g_overlay.regions[0].x2 = 639;
  g_overlay.regions[0].y1 = 0;
  g_overlay.regions[0].y2 = 19;
  for (int m = 0; m < kMenuCount; ++m)
    g_overlay.menu_texts[size_t(m)][0] = "M" + std::to_string(m);
  DrawRegion(0);
  // If the last title had been dropped, the bar would end earlier and the wrap from menu 0 would
  // not test the end of the table.
  ASSERT_FALSE(g_overlay.menu_texts[10][0].empty());
  // Left from menu 0 has to wrap to the last menu, 10, and Up from item 1 to the last item, 20. In
  // both directions the table is full, so its size and not an empty text marks the end.
  Script("wait 0.1\nkey Left\nkey Up\nkey Enter\n");
  EXPECT_EQ(PullDownMenu(0, 0, 0), 1);
  EXPECT_EQ(g_menus.chosen_menu, 10);
  EXPECT_EQ(g_menus.chosen_item, 20);
}

// ---------------------------------------------------------------------------
// Opening animation
// ---------------------------------------------------------------------------

TEST_F(Menus, ZoomRectangleGrowsFromTheGivenEdge) {
  // A direction of 1 grows from the left or top, -1 from the right or bottom, and 0 keeps the full
  // extent on that axis. Since 3 steps of 33 cover 99 pixels, growing from the left ends at 199
  // and leaves column 200 untouched.
  struct Case {
    const char* name;
    int horizontal, vertical;
    int untouched_x, untouched_y;  // a corner the last rectangle does not reach
    int reached_x, reached_y;
  } cases[] = {
      // (100, 100)-(200, 200) in 3 steps of 33: 99 of the 100 pixels are covered.
      {"from the left", 1, 0, 200, 150, 199, 150},
      {"from the right", -1, 0, 100, 150, 101, 150},
      {"from the top", 0, 1, 150, 200, 150, 199},
      {"from the bottom", 0, -1, 150, 100, 150, 101},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Repainted for each case, as the previous rectangle would otherwise cover the corner that has
    // to stay untouched.
    FillBox(0, 0, 639, 479, kBackground);
    ZoomRectangle(100, 100, 200, 200, c.horizontal, c.vertical, 3, 4, true, true, 0.005);
    EXPECT_EQ(ReadPixel(c.untouched_x, c.untouched_y), kBackground);
    EXPECT_EQ(ReadPixel(c.reached_x, c.reached_y), kBorder);
    EXPECT_EQ(ReadPixel(150, 150), 4);
  }
  // Raised: light lines inside the outline at the top and left, dark at the
  // right and bottom.
  FillBox(0, 0, 639, 479, kBackground);
  // Here the side is 99 pixels, exactly 3 steps of 33, so the last rectangle reaches the far
  // corner at 199 and its dark lines lie at 198.
  ZoomRectangle(100, 100, 199, 199, 1, 1, 3, 4, true, true, 0.005);
  EXPECT_EQ(ReadPixel(100, 100), kBorder);
  EXPECT_EQ(ReadPixel(101, 150), 12);
  EXPECT_EQ(ReadPixel(150, 101), 12);
  EXPECT_EQ(ReadPixel(198, 150), 8);
  EXPECT_EQ(ReadPixel(150, 198), 8);
}

TEST_F(Menus, ZoomRectangleWithoutBorderFillsTheWholeRectangle) {
  // With both directions 0 nothing is lost to rounding. Without a border the fill colour goes
  // right up to the corners, and the columns next to them at 99 and 201 must stay as they were.
  ZoomRectangle(100, 100, 200, 200, 0, 0, 2, 4, false, false, 0.005);
  EXPECT_EQ(ReadPixel(100, 100), 4);
  EXPECT_EQ(ReadPixel(200, 200), 4);
  EXPECT_EQ(ReadPixel(99, 150), kBackground);
  EXPECT_EQ(ReadPixel(201, 150), kBackground);
}

}  // namespace
