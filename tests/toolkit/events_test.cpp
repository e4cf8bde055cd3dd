// The event loop driven by input scripts over a headless display: presses by
// action, shortcut and pass-through keys, double clicks, resting regions, the
// context menu, text fields, pointer shapes, the clock and the screen saver.
#include "toolkit/events.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "common/settings.h"
#include "platform/clipboard.h"
#include "platform/display.h"
#include "platform/dos.h"
#include "platform/input.h"
#include "platform/screen.h"
#include "platform/script.h"
#include "toolkit/fonts.h"
#include "toolkit/frames.h"
#include "toolkit/regions.h"
#include "toolkit_fixture.h"

namespace fs = std::filesystem;

namespace {

// What the hooks saw.
struct Recorder {
  std::vector<std::pair<int, int>> edits;  // (command, extended)
  std::vector<int> drawn;                  // regions drawn by the button drawer, in order
  std::vector<std::string> menu_items;
  std::vector<bool> menu_unavailable;
  std::vector<ClipboardAction> clipboard_actions;
  // Index the fake menu returns, counted from 0 in the item list. The default -1 matches no item,
  // so a test that only looks at the menu's contents triggers no action.
  int menu_choice = -1;
  std::vector<int> colour_dialogs;
  std::vector<std::pair<int, int>> steps;  // (scroll region, direction)
  // Kinds handed to the mark_saved_overlays hook, in call order.
  std::vector<int> saved_overlay_marks;
  // Region that RecordEdit focuses on Tab. Region 0 is a valid number, so -1 stands for "leave the
  // focus alone".
  int focus_after_tab = -1;
  bool selection = false;  // also the answer of the scroll-bar and menu hooks
};
// The hook functions below get no context argument, so they all report through this one object.
// SetUp and several case loops assign a fresh Recorder; without that, entries of an earlier case
// would add to the next one's.
Recorder g_rec;

// Takes the place of the text-field editor: it logs the key and, when a test asks for it, moves
// the focus on Tab so that the running poll finds another field focused.
void RecordEdit(int command, int extended) {
  g_rec.edits.emplace_back(command, extended);
  // Both numbers are needed to recognise Tab: 9 with extended 0 is the character, while 9 with
  // extended 1 would be a scan code.
  if (command == 9 && extended == 0 && g_rec.focus_after_tab >= 0)
    g_overlay.focused_field = g_rec.focus_after_tab;
}
void RecordDraw(int region) {
  g_rec.drawn.push_back(region);
}
// Assigns instead of appending, so the record holds the latest menu. The choice is returned even
// when that item is unavailable, which lets a test check that the loop itself refuses it.
int RecordMenu(const std::vector<std::string>& items, const std::vector<bool>& unavailable, int,
               int) {
  g_rec.menu_items = items;
  g_rec.menu_unavailable = unavailable;
  return g_rec.menu_choice;
}
void RecordColour(int negative_region) {
  g_rec.colour_dialogs.push_back(negative_region);
}
void RecordStep(int region, int direction) {
  g_rec.steps.emplace_back(region, direction);
}
void RecordMark(int kind_number) {
  g_rec.saved_overlay_marks.push_back(kind_number);
}
// Ignores the region number: a case sets g_rec.selection once and gets that answer for whichever
// field it placed.
bool HasSelection(int) {
  return g_rec.selection;
}
void Clipboard(int, ClipboardAction action) {
  g_rec.clipboard_actions.push_back(action);
}
// Makes secrecy depend on the region number alone, so a table row gets a secret field by placing
// it at 4 and an ordinary one by placing it elsewhere.
bool SecretRegion4(int region) {
  return region == 4;
}

// A valid pointer shape file: 16 lines of two words.
std::string ShapeFile(int first_screen_word) {
  std::string text;
  // Only the first word varies, so a test can tell from screen_mask[0] which file was loaded.
  // ShapeFile(16383) begins with "16383, 0" and goes on with fifteen lines "65535, 0".
  for (int row = 0; row < 16; ++row)
    text += (row == 0 ? std::to_string(first_screen_word) : std::string("65535")) + ", 0\r\n";
  return text;
}

// One nonzero result of PollEvent with the click kind that went with it. The defaulted comparison
// lets tests compare whole vectors and search them with std::find or std::erase.
struct Event {
  int code;
  int click_kind;
  bool operator==(const Event&) const = default;
};

// Every number is narrowed to 16 bits, so values must fit int16_t. A region made with button 1 is
// for left presses, 2 for right ones and the default 0 for either. The redraw mark and the key are
// not set here; tests that need them do so afterwards.
HitRegion MakeRegion(int x1, int y1, int x2, int y2, int kind_number, int code, int action,
                     int button = 0) {
  HitRegion r;
  r.x1 = static_cast<int16_t>(x1);
  r.y1 = static_cast<int16_t>(y1);
  r.x2 = static_cast<int16_t>(x2);
  r.y2 = static_cast<int16_t>(y2);
  r.kind = static_cast<int16_t>(kind_number);
  r.code = static_cast<int16_t>(code);
  r.action = static_cast<int16_t>(action);
  r.button = static_cast<int16_t>(button);
  return r;
}

// Base of all tests here. A test fills g_overlay, installs its hooks, calls Script and then Run or
// PollEvent. Script has to come before Run, because Run measures progress against the
// script_lines_ that Script stores.
class Events : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetToolkitForTest();
    g_rec = Recorder{};
    // The same directory is kept in two forms: temp_ is the host path for std::filesystem, the
    // returned value is the DOS path for the toolkit. Saver appends a file name directly to dir_,
    // so dir_ must end in a separator.
    Result<std::string> dos = MakeProgramDirectory("orvane_events_test", {"ORVANE.OVF"}, temp_);
    // On failure this leaves SetUp; GoogleTest then skips the test body but still runs TearDown.
    ASSERT_TRUE(dos.ok());
    dir_ = dos.value;
    // Gives the loop a well-formed file for each of these pointer shapes. Tests that care about
    // the contents overwrite one of them before the shape is loaded.
    for (const char* name : {"pointer.dat", "i-bar.dat", "dblarrow.dat", "clock.dat"})
      std::ofstream(temp_ / name, std::ios::binary) << ShapeFile(0);
    PollEvent(1);
  }
  void TearDown() override {
    CloseDisplay();
    fs::remove_all(temp_);
  }

  // Starts a script; it ends in a long wait so that it never runs out.
  void Script(const std::string& text, int64_t epoch_s = 0) {
    // Counts the test's own lines, without the wait appended below, so that script_line reaching
    // this number means the script has arrived at its final wait.
    script_lines_ = ScriptLinesOf(text);
    // The text must end in a newline, or "wait 100000" would be joined to its last command. A
    // failed ASSERT leaves this method only; the calling test goes on.
    ASSERT_TRUE(StartTestScript(temp_ / "script.txt", text + "wait 100000\n", epoch_s));
  }
  // Polls until the script reaches its final wait and a little longer, and
  // returns every event with its click kind.
  std::vector<Event> Run(int extra_polls = 40) {
    std::vector<Event> events;
    // Polls made since the script reached its end. They give a release, a repeat or a resting
    // activation that is still due the chance to come out.
    int after = 0;
    // The limit of 20000 polls keeps a script that stops advancing from hanging the test; the
    // events gathered so far are then returned and the caller's expectations decide.
    for (int i = 0; i < 20000 && after < extra_polls; ++i) {
      const int code = PollEvent(0);
      // The click kind is shared state that the next poll may change, so it is copied together
      // with the code.
      if (code != 0) events.push_back({code, g_events.click_kind});
      if (Display().script_line >= script_lines_) ++after;
    }
    return events;
  }
  // For tests where the order of the codes matters and the click kind does not.
  static std::vector<int> Codes(const std::vector<Event>& events) {
    std::vector<int> codes;
    for (const Event& e : events)
      codes.push_back(e.code);
    return codes;
  }

  fs::path temp_;
  std::string dir_;
  // Line count of the current script. Each call of Script replaces it, so one test can run several
  // scripts one after another.
  int64_t script_lines_ = 1;
};

// ---------------------------------------------------------------------------
// Hit testing and drawing order
// ---------------------------------------------------------------------------

TEST_F(Events, LowerRegionGetsThePressAndIsDrawnLast) {
  SetRegionDrawer(kind::kButton, &RecordDraw);
  // The squares overlap: (60, 60) lies in both and must go to region 3, while (120, 120) lies in
  // region 7 alone. This gives the codes 30 and 70.
  g_overlay.regions[3] = MakeRegion(10, 10, 100, 100, kind::kButton, 30, 1);
  g_overlay.regions[7] = MakeRegion(50, 50, 150, 150, kind::kButton, 70, 1);
  g_overlay.regions[3].redraw = 1;
  g_overlay.regions[7].redraw = 1;
  Script("click 60 60\nclick 120 120\n");
  EXPECT_EQ(Codes(Run()), (std::vector<int>{30, 70}));
  ASSERT_GE(g_rec.drawn.size(), 2u);
  // Drawing runs from the high numbers to the low ones. Region 3 therefore ends up on top where
  // the two overlap, which matches the region that gets the press there.
  EXPECT_EQ(g_rec.drawn[0], 7);
  EXPECT_EQ(g_rec.drawn[1], 3);
  // Drawing uses up the mark. A button goes back to 0; a window background gets -1 instead, as a
  // later test checks.
  EXPECT_EQ(g_overlay.regions[3].redraw, 0);
}

TEST_F(Events, PressOutsideEveryRegionReturnsNothing) {
  g_overlay.regions[0] = MakeRegion(10, 10, 20, 20, kind::kButton, 5, 0);
  Script("click 300 300\n");
  EXPECT_TRUE(Run().empty());
}

TEST_F(Events, FramePartsPassThePressToTheRegionBeneath) {
  // All four regions contain (5, 5). The first three have codes of their own, so a kind that
  // wrongly kept the press would show up as 11, 12 or 13 instead of 14.
  g_overlay.regions[1] = MakeRegion(0, 0, 200, 20, kind::kTitleBar, 11, 0);
  g_overlay.regions[2] = MakeRegion(0, 0, 200, 200, kind::kLabel, 12, 0);
  g_overlay.regions[3] = MakeRegion(0, 0, 200, 200, kind::kDecoration, 13, 0);  // a line
  g_overlay.regions[4] = MakeRegion(0, 0, 200, 200, kind::kPlain, 14, 1);
  Script("click 5 5\n");
  EXPECT_EQ(Codes(Run()), (std::vector<int>{14}));
}

TEST_F(Events, ButtonThatDoesNotAcceptTheButtonPassesThePressOn) {
  g_overlay.regions[0] = MakeRegion(0, 0, 100, 100, kind::kPlain, 1, 1, 2);  // right only
  g_overlay.regions[1] = MakeRegion(0, 0, 100, 100, kind::kPlain, 2, 1, 1);  // left only
  Script("click 50 50\n");
  EXPECT_EQ(Codes(Run()), (std::vector<int>{2}));
}

// ---------------------------------------------------------------------------
// Actions
// ---------------------------------------------------------------------------

struct ActionCase {
  const char* name;
  int action;
  const char* script;
  // Events in the order they must come; an empty list means that the script must cause none.
  std::vector<Event> expected;
};

TEST_F(Events, EachActionActsAsItsTableSays) {
  // Region 0 lies at (100, 100)-(200, 150); "away" is a point outside.
  const std::vector<ActionCase> cases = {
      {"1 released inside", 1, "click 150 120\n", {{9, 1}}},
      {"1 released outside", 1, "move 150 120\ndown\nmove 300 300\nup\n", {}},
      {"2 leaving while pressed", 2, "move 150 120\ndown\nmove 300 300\nup\n", {{9, 2}}},
      {"2 released inside", 2, "click 150 120\n", {}},
      {"3 released inside", 3, "click 150 120\n", {{9, 3}}},
      {"3 leaving while pressed", 3, "move 150 120\ndown\nmove 300 300\nup\n", {{9, 3}}},
      {"5 single click", 5, "click 150 120\n", {{9, 1}}},
      {"6 pressed only", 6, "move 300 300\ndown\nmove 150 120\nup\nmove 300 300\n", {}},
      {"1 moved back inside", 1, "move 150 120\ndown\nmove 300 300\nmove 160 130\nup\n", {{9, 1}}},
  };
  for (const ActionCase& c : cases) {
    SCOPED_TRACE(c.name);
    ClearOverlay();
    // The cases reuse one region and one spot, so event state left from the last case could turn
    // the next click into a quick second one. Overlay and event state are both reset for that
    // reason.
    ResetEventState();
    g_overlay.regions[0] = MakeRegion(100, 100, 200, 150, kind::kPlain, 9, c.action);
    Script(c.script);
    // Resting activations (action 6) are tested on their own.
    std::vector<Event> events = Run();
    // A region with action 6 also reports the pointer resting on it. Dropping just that pair
    // leaves any real press visible, so "6 pressed only" can demand an empty list.
    std::erase(events, Event{9, kRestingClick});
    EXPECT_EQ(events, c.expected);
  }
}

TEST_F(Events, ActionZeroAndSevenActAtThePressBeforeTheRelease) {
  for (int action : {0, 7}) {
    SCOPED_TRACE(action);
    ClearOverlay();
    ResetEventState();
    g_overlay.regions[0] = MakeRegion(100, 100, 200, 150, kind::kPlain, 9, action);
    // With no "up" in the script, an event of the wanted kind can only come from the press itself.
    Script("move 150 120\ndown\nwait 1\n");  // never released
    bool acted = false;
    for (int i = 0; i < 400 && !acted; ++i) {
      const int code = PollEvent(0);
      // Action 7 also reports resting, possibly before the button goes down. Comparing the click
      // kind with the action skips those events and waits for the press.
      if (code != 0 && g_events.click_kind == action) {
        acted = true;
        EXPECT_EQ(code, 9);
        // Checked in the same poll that returned the code: the left button is still down, so the
        // action did not wait for the release.
        EXPECT_EQ(Display().mouse_buttons, 1);  // still held
      }
    }
    EXPECT_TRUE(acted);
  }
}

// One click acts once, at the release; a held press acts from 0.4 s after the
// press, then every 0.05 s, and never again at the release.
TEST_F(Events, ActionFourActsOncePerClickAndRepeatsOnlyWhenHeld) {
  struct Case {
    const char* name;
    const char* script;
    // Inclusive bounds, as the number of repeats depends on when the polls fall. Held for 1 s,
    // repeats from 0.40 to 1.00 s in steps of 0.05 make at most 0.60 / 0.05 + 1 = 13; the lower
    // bound of 10 allows for late polls.
    size_t least, most;
  };
  const std::vector<Case> cases = {
      {"quick click", "move 150 120\ndown\nup\n", 1, 1},
      {"80 ms click", "move 150 120\ndown\nwait 0.08\nup\n", 1, 1},
      {"held 0.3 s", "move 150 120\ndown\nwait 0.3\nup\n", 1, 1},
      // Repeats at 0.40, 0.45 ... 1.00 s.
      {"held 1 s", "move 150 120\ndown\nwait 1\nup\n", 10, 13},
      {"held, moved off and released", "move 150 120\ndown\nwait 0.3\nmove 300 300\nup\n", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearOverlay();
    ResetEventState();
    g_overlay.regions[0] = MakeRegion(100, 100, 200, 150, kind::kPlain, 9, 4);
    Script(c.script);
    const std::vector<Event> events = Run();
    EXPECT_GE(events.size(), c.least);
    EXPECT_LE(events.size(), c.most);
    // The click kind is 4 for the single act at a release as well as for the repeats while held.
    for (const Event& e : events)
      EXPECT_EQ(e, (Event{9, 4}));
  }
}

TEST_F(Events, RestingActivatesNegativeSixAndSevenOnly) {
  const std::vector<std::pair<int, bool>> cases = {
      {-1, true}, {6, true}, {7, true}, {1, false}, {5, false}};
  for (const auto& [action, rests] : cases) {
    SCOPED_TRACE(action);
    ClearOverlay();
    ResetEventState();
    g_overlay.regions[0] = MakeRegion(100, 100, 200, 150, kind::kPlain, 9, action);
    // The script never presses a button, so whatever comes back must be a resting activation.
    Script("move 150 120\nwait 0.2\nmove 300 300\n");
    const std::vector<Event> events = Run();
    // Resting can be reported by many polls in a row, so the test asks whether there were events,
    // not how many.
    EXPECT_EQ(!events.empty(), rests);
    for (const Event& e : events)
      EXPECT_EQ(e, (Event{9, kRestingClick}));
  }
}

TEST_F(Events, NegativeActionAlsoActsOnAClick) {
  g_overlay.regions[0] = MakeRegion(100, 100, 200, 150, kind::kPlain, 9, -1);
  // The button goes down outside the region and is released over it, which still has to give {9,
  // 1}. Resting events may surround it, so the test searches for the pair instead of comparing the
  // whole list.
  Script("move 300 300\ndown\nmove 150 120\nup\nmove 300 300\n");
  // While the button is held over it, the press is tracked; the release acts.
  const std::vector<Event> events = Run();
  ASSERT_FALSE(events.empty());
  EXPECT_NE(std::find(events.begin(), events.end(), Event{9, 1}), events.end());
}

TEST_F(Events, RestingIgnoresShadowsAndSilentDecorations) {
  // All three regions cover the same spot. The shadow is skipped despite its code 4 and the
  // decoration because its code is 0, so the first event must carry the 6 of region 2. A
  // decoration with a nonzero code does report resting, as in events_demo.
  g_overlay.regions[0] = MakeRegion(100, 100, 200, 150, kind::kShadow, 4, -1);
  g_overlay.regions[1] = MakeRegion(100, 100, 200, 150, kind::kDecoration, 0, -1);
  g_overlay.regions[2] = MakeRegion(100, 100, 200, 150, kind::kPlain, 6, -1);
  Script("move 150 120\nwait 0.1\n");
  const std::vector<Event> events = Run(5);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front(), (Event{6, kRestingClick}));
}

// ---------------------------------------------------------------------------
// Double clicks
// ---------------------------------------------------------------------------

TEST_F(Events, SecondAndThirdQuickClicksAreDoubleClicks) {
  g_overlay.regions[0] = MakeRegion(100, 100, 200, 150, kind::kPlain, 9, 5);
  // Three clicks without a pause give the kinds 1, 5, 5: the third counts as another double click
  // and does not start a new pair. After the wait of 0.5 s the count begins again with 1.
  Script("move 150 120\ndown\nup\ndown\nup\ndown\nup\nwait 0.5\nclick 150 120\n");
  EXPECT_EQ(Run(), (std::vector<Event>{{9, 1}, {9, 5}, {9, 5}, {9, 1}}));
}

TEST_F(Events, ClickOnAnotherRegionIsNoDoubleClick) {
  g_overlay.regions[0] = MakeRegion(100, 100, 200, 150, kind::kPlain, 9, 5);
  g_overlay.regions[1] = MakeRegion(300, 100, 400, 150, kind::kPlain, 8, 5);
  // The second click follows at once but on another region, so being quick is not enough: both
  // clicks come out with kind 1.
  Script("move 150 120\ndown\nup\nmove 350 120\ndown\nup\n");
  EXPECT_EQ(Run(), (std::vector<Event>{{9, 1}, {8, 1}}));
}

// ---------------------------------------------------------------------------
// Keys
// ---------------------------------------------------------------------------

TEST_F(Events, KeysAreBroughtToTwoCharacters) {
  // Each row holds the key as read and its two-character form. Letters become upper case and most
  // single characters are padded with a space, but the space key is padded with a zero byte.
  // Strings with a zero byte need their length given, because a plain literal would end there.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"\r", "\r "},
      {"\x1b", "\x1b "},
      {std::string("\0;", 2), std::string("\0;", 2)},  // F1
      {" ", std::string(" \0", 2)},
      {"a", "A "},
      {"z", "Z "},
      {"Q", "Q "},
      {"5", "5 "},
      {std::string("\0\x1e", 2), std::string("\0\x1e", 2)},  // Alt+A
  };
  for (const auto& [key, two] : cases)
    EXPECT_EQ(NormaliseKey(key), two) << int(key[0]);
}

TEST_F(Events, ShortcutKeysPressTheirRegion) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"key Enter\n", "\r "},
      {"key Esc\n", "\x1b "},
      {"key F1\n", std::string("\0;", 2)},
      {"key Space\n", std::string(" \0", 2)},
      {"key x\n", "X "},
      {"key X\n", "X "},
  };
  for (const auto& [script, two] : cases) {
    SCOPED_TRACE(script);
    ClearOverlay();
    ResetEventState();
    g_overlay.regions[5] = MakeRegion(100, 100, 200, 150, kind::kPlain, 42, 1);
    // A region's key is stored in the two-character form of NormaliseKey. The row for "key x"
    // therefore expects "X ", and both x and X press the region.
    g_overlay.regions[5].key = {two[0], two[1]};
    Script(script);
    EXPECT_EQ(Codes(Run()), (std::vector<int>{42}));
    // A key used as a shortcut is taken out of last_key, so the window does not handle it a second
    // time.
    EXPECT_TRUE(g_events.last_key.empty());
    EXPECT_EQ(g_events.event_x, 101);  // pressed at (x1 + 1, y1 + 1)
    EXPECT_EQ(g_events.event_y, 101);
  }
}

TEST_F(Events, ShortcutKeyOnALeavingActionStillReturnsItsCode) {
  g_overlay.regions[2] = MakeRegion(100, 100, 200, 150, kind::kPlain, 21, 2);
  // Action 2 normally acts when the held pointer leaves the region. A key press has no pointer
  // that could leave, yet it must still give the code, with click kind 2.
  g_overlay.regions[2].key = {'S', ' '};
  Script("key s\n");
  EXPECT_EQ(Run(), (std::vector<Event>{{21, 2}}));
}

TEST_F(Events, ShortcutOnAMenuTitlePressesElevenPixelsIn) {
  g_overlay.regions[3] = MakeRegion(100, 100, 200, 115, kind::kMenuTitle, 7, 1);
  g_overlay.regions[3].key = {'\0', '\x21'};  // Alt+F
  Script("key Alt+F\n");
  EXPECT_EQ(Codes(Run()), (std::vector<int>{7}));
  // x1 + 11 = 111 for a menu title, where the plain region of the shortcut test above gets x1 + 1.
  EXPECT_EQ(g_events.event_x, 111);
}

TEST_F(Events, UnmatchedKeyStaysInTheLastKeyText) {
  g_overlay.regions[5] = MakeRegion(100, 100, 200, 150, kind::kPlain, 42, 1);
  g_overlay.regions[5].key = {'A', ' '};
  Script("key b\n");
  std::string seen;
  // last_key lasts for one poll, so it has to be looked at after each one. The loop stops at the
  // first text found and gives up after 200 polls.
  for (int i = 0; i < 200 && seen.empty(); ++i) {
    EXPECT_EQ(PollEvent(0), 0);
    seen = g_events.last_key;
  }
  EXPECT_EQ(seen, "b");  // as read, not brought to two characters
  PollEvent(0);
  EXPECT_EQ(g_events.last_key, "");  // only for the poll that read it
}

TEST_F(Events, PassThroughKeysAreComparedAsWholeKeys) {
  // Home, Left, Right, End and Delete end in G, K, M, O and S.
  const std::string pass = std::string("\0G\0K\0M\0O\0S", 10) + "\r";
  // The text mixes two-byte keys, a zero byte and a code, with one-byte keys such as Enter. A
  // plain search for a byte would find the "G" of Home; the comparison has to step from key to
  // key, so the letter G is not held.
  EXPECT_TRUE(PassThroughHolds(pass, std::string("\0K", 2)));
  EXPECT_TRUE(PassThroughHolds(pass, "\r"));
  for (const char* letter : {"G", "K", "M", "O", "S"})
    EXPECT_FALSE(PassThroughHolds(pass, letter));
  // A zero byte alone is half of a key and must not match the first byte of one.
  EXPECT_FALSE(PassThroughHolds(pass, std::string(1, '\0')));
  EXPECT_FALSE(PassThroughHolds("", "a"));
  EXPECT_TRUE(PassThroughHolds("abc", "b"));
}

TEST_F(Events, PassThroughKeysSkipTheFieldAndReachTheWindow) {
  g_event_hooks.edit_text_field = &RecordEdit;
  g_overlay.regions[1] = MakeRegion(100, 100, 300, 120, kind::kTextField, 3, 1);
  g_overlay.focused_field = 1;
  // Home ends in the byte 'G', so the script types both: the letter must reach the field as {'G',
  // 0}, and Home must go past the field into last_key.
  g_overlay.pass_through = std::string("\0G", 2);  // Home
  Script("key G\nkey Home\n");
  // Run keeps codes but not last_key, so the loop polls by hand and collects the text after each
  // poll.
  std::vector<std::string> last_keys;
  for (int i = 0; i < 400; ++i) {
    PollEvent(0);
    if (!g_events.last_key.empty()) last_keys.push_back(g_events.last_key);
  }
  EXPECT_EQ(g_rec.edits, (std::vector<std::pair<int, int>>{{'G', 0}}));
  EXPECT_EQ(last_keys, (std::vector<std::string>{std::string("\0G", 2)}));
}

TEST_F(Events, TextFieldsTakeKeysAndTheTextBeamByState) {
  struct Case {
    // State 0 and 3 accept keys and show the text beam, 1 does neither, and 2 shows the beam but
    // leaves the keys to the window.
    int state;
    bool keys;
    bool beam;
  };
  for (const Case& c :
       {Case{0, true, true}, Case{1, false, false}, Case{2, false, true}, Case{3, true, true}}) {
    SCOPED_TRACE(c.state);
    ClearOverlay();
    ResetEventState();
    PollEvent(1);
    g_rec = Recorder{};
    g_event_hooks.edit_text_field = &RecordEdit;
    g_overlay.regions[1] = MakeRegion(100, 100, 300, 120, kind::kTextField, 3, 1);
    g_overlay.regions[1].state = static_cast<int16_t>(c.state);
    g_overlay.focused_field = 1;
    Script("move 150 110\nkey a\nkey Left\nkey Enter\nkey Up\n");
    bool beam = false;
    std::vector<std::string> last_keys;
    for (int i = 0; i < 600; ++i) {
      PollEvent(0);
      // Remembers whether the beam appeared in any poll, so the result does not hang on the shape
      // at the last one.
      beam = beam || g_events.pointer_shape == pointer::kTextBeam;
      if (!g_events.last_key.empty()) last_keys.push_back(g_events.last_key);
    }
    EXPECT_EQ(beam, c.beam);
    if (c.keys) {
      // Characters arrive as typed with extended 0, here 'a' and not 'A'; Left arrives as its scan
      // code with extended 1.
      EXPECT_EQ(g_rec.edits, (std::vector<std::pair<int, int>>{{'a', 0}, {scan::kLeft, 1}}));
      // Enter and Up are not field keys: the window sees them.
      EXPECT_EQ(last_keys, (std::vector<std::string>{"\r", std::string("\0H", 2)}));
    } else {
      EXPECT_TRUE(g_rec.edits.empty());
      // A field that refuses keys holds none of them back: a, Left, Enter and Up all reach the
      // window.
      EXPECT_EQ(last_keys.size(), 4u);
    }
  }
}

TEST_F(Events, TabEndsThePollWithTheNewlyFocusedField) {
  g_event_hooks.edit_text_field = &RecordEdit;
  // RecordEdit moves the focus from region 1 to region 4 when Tab arrives. The poll must return
  // 40, the code of the field focused after the hook has run, and not the 3 of the field that got
  // the key.
  g_rec.focus_after_tab = 4;
  g_overlay.regions[1] = MakeRegion(100, 100, 300, 120, kind::kTextField, 3, 1);
  g_overlay.regions[4] = MakeRegion(100, 130, 300, 150, kind::kTextField, 40, 1);
  g_overlay.focused_field = 1;
  Script("key Tab\n");
  EXPECT_EQ(Codes(Run()), (std::vector<int>{40}));
  EXPECT_EQ(g_rec.edits, (std::vector<std::pair<int, int>>{{9, 0}}));
}

// ---------------------------------------------------------------------------
// Context menu
// ---------------------------------------------------------------------------

TEST_F(Events, RightClickInsideAShadowReachesTheWindowBeneath) {
  g_event_hooks.popup_menu = &RecordMenu;
  g_event_hooks.change_colour = &RecordColour;
  g_rec.menu_choice = 0;  // "Change Color..."
  g_overlay.regions[2] = MakeRegion(104, 105, 304, 204, kind::kShadow, 0, 0, 1);
  g_overlay.regions[6] = MakeRegion(100, 100, 300, 200, kind::kWindowBackground, 0, 0, 1);
  // (200, 150) lies deep inside the shadow and on the window, so region 6 is reported as -6. (302,
  // 150) is 2 pixels from the shadow's right edge at 304 and (200, 203) is 1 pixel from its bottom
  // edge at 204; both stay with region 2.
  Script("click 200 150 right\nclick 302 150 right\nclick 200 203 right\n");
  EXPECT_TRUE(Run().empty());  // a context menu always ends the poll with 0
  // Inside: the window; on the strips within 5 pixels of the edges: the shadow.
  EXPECT_EQ(g_rec.colour_dialogs, (std::vector<int>{-6, -2, -2}));
}

// The clipboard items of a text field are always listed; those that cannot
// apply are greyed.
TEST_F(Events, ContextMenuItemsByKind) {
  const std::vector<std::string> field_items = {"Change Color...", "Change Font...", "Cut", "Copy",
                                                "Paste",           "Select All"};
  struct Case {
    const char* name;
    int kind_number;
    int state;
    std::string text;
    bool selection;
    std::string clipboard;
    // Region number the case uses; 4 makes SecretRegion4 treat it as secret.
    int region;
    int button;
    std::vector<std::string> items;
    // Goes with items by position: true greys the item at the same index.
    std::vector<bool> unavailable;
  };
  // Each reason for greying has a row. With no selection and an empty clipboard, Cut, Copy and
  // Paste are grey, while Select All stays because "abc" is there. An empty field with "x" on the
  // clipboard offers Paste alone. A secret field refuses Cut and Copy despite its selection; state
  // 2 refuses Cut and Paste but allows Copy and Select All.
  const std::vector<Case> cases = {
      {"button",
       kind::kButton,
       0,
       "",
       false,
       "",
       0,
       1,
       {"Change Color...", "Change Font..."},
       {false, false}},
      {"decoration", kind::kDecoration, 0, "", false, "", 0, 1, {"Change Color..."}, {false}},
      {"field without selection",
       kind::kTextField,
       0,
       "abc",
       false,
       "",
       0,
       1,
       field_items,
       {false, false, true, true, true, false}},
      {"empty field, clipboard",
       kind::kTextField,
       0,
       "",
       false,
       "x",
       0,
       1,
       field_items,
       {false, false, true, true, false, true}},
      {"field with selection",
       kind::kTextField,
       0,
       "abc",
       true,
       "",
       0,
       1,
       field_items,
       {false, false, false, false, true, false}},
      {"field with selection, clipboard",
       kind::kTextField,
       3,
       "abc",
       true,
       "x",
       0,
       1,
       field_items,
       {false, false, false, false, false, false}},
      {"field for any button",
       kind::kTextField,
       0,
       "abc",
       true,
       "x",
       0,
       0,
       field_items,
       {false, false, false, false, false, false}},
      {"secret field",
       kind::kTextField,
       0,
       "abc",
       true,
       "x",
       4,
       1,
       field_items,
       {false, false, true, true, false, false}},
      {"read-only field",
       kind::kTextField,
       1,
       "abc",
       false,
       "x",
       0,
       1,
       field_items,
       {false, false, true, true, true, true}},
      {"release field with selection",
       kind::kTextField,
       2,
       "abc",
       true,
       "x",
       0,
       1,
       field_items,
       {false, false, true, false, true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearOverlay();
    ResetEventState();
    // The clipboard is not part of the overlay, so ClearOverlay leaves it alone; it needs a reset
    // of its own between cases.
    ResetClipboardForTest();
    // Also puts menu_choice back to -1, so the menu is recorded and nothing in it is carried out.
    g_rec = Recorder{};
    g_event_hooks.popup_menu = &RecordMenu;
    g_event_hooks.text_field_has_selection = &HasSelection;
    g_event_hooks.text_field_clipboard = &Clipboard;
    g_event_hooks.is_secret_field = &SecretRegion4;
    g_rec.selection = c.selection;
    SetClipboardText(c.clipboard);
    HitRegion& r = g_overlay.regions[static_cast<size_t>(c.region)];
    r = MakeRegion(100, 100, 200, 150, c.kind_number, 5, 1, c.button);
    r.state = static_cast<int16_t>(c.state);
    r.label = c.text;
    // Most rows give the region button 1, for left presses, and the right click must open the menu
    // all the same.
    Script("click 150 120 right\n");
    Run();
    EXPECT_EQ(g_rec.menu_items, c.items);
    EXPECT_EQ(g_rec.menu_unavailable, c.unavailable);
  }
}

// A chosen clipboard item reaches the field; a greyed one chosen anyway does
// nothing.
TEST_F(Events, ContextMenuChoicesReachTheField) {
  struct Case {
    // Index into the six items of a field's menu: 2 Cut, 3 Copy, 4 Paste, 5 Select All.
    int choice;
    bool selection;
    // Empty where the item is greyed: without a selection, choices 2 and 3 must not reach the hook
    // even though the menu returned them.
    std::vector<ClipboardAction> actions;
  };
  const std::vector<Case> cases = {
      {2, true, {ClipboardAction::kCut}},
      {3, true, {ClipboardAction::kCopy}},
      {4, true, {ClipboardAction::kPaste}},
      {5, true, {ClipboardAction::kSelectAll}},
      {2, false, {}},
      {3, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.choice);
    ClearOverlay();
    ResetEventState();
    g_rec = Recorder{};
    g_rec.menu_choice = c.choice;
    g_rec.selection = c.selection;
    SetClipboardText("x");
    g_event_hooks.popup_menu = &RecordMenu;
    g_event_hooks.text_field_has_selection = &HasSelection;
    g_event_hooks.text_field_clipboard = &Clipboard;
    HitRegion& r = g_overlay.regions[0];
    r = MakeRegion(100, 100, 200, 150, kind::kTextField, 5, 0, 0);
    r.label = "abc";
    Script("click 150 120 right\n");
    EXPECT_TRUE(Run().empty());
    EXPECT_EQ(g_rec.clipboard_actions, c.actions);
  }
  // The loop leaves "x" on the clipboard, which later tests must not find there.
  ResetClipboardForTest();
}

// Ctrl+X, Ctrl+C, Ctrl+V and Ctrl+A go to the focused editable field when
// they apply; a region's shortcut or the pass-through text keeps them.
TEST_F(Events, ClipboardKeysReachTheFocusedField) {
  struct Case {
    const char* name;
    const char* keys;
    int state;
    bool selection;
    std::string pass_through;
    bool shortcut;
    std::vector<ClipboardAction> actions;
    // Tells who got the key. "\x16", the character of Ctrl+V, means that it reached the window; an
    // empty text means that it was used up, which includes Ctrl+X and Ctrl+C without a selection,
    // where no action follows.
    std::string last_key;
  };
  const std::vector<Case> cases = {
      {"all four",
       "key Ctrl+X\nkey Ctrl+C\nkey Ctrl+V\nkey Ctrl+A\n",
       0,
       true,
       "",
       false,
       {ClipboardAction::kCut, ClipboardAction::kCopy, ClipboardAction::kPaste,
        ClipboardAction::kSelectAll},
       ""},
      {"no selection: cut and copy do nothing",
       "key Ctrl+X\nkey Ctrl+C\n",
       0,
       false,
       "",
       false,
       {},
       ""},
      {"read-only field", "key Ctrl+V\n", 1, false, "", false, {}, "\x16"},
      {"pass-through", "key Ctrl+V\n", 0, false, "\x16", false, {}, "\x16"},
      {"a shortcut wins", "key Ctrl+V\n", 0, false, "", true, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearOverlay();
    ResetEventState();
    g_rec = Recorder{};
    g_rec.selection = c.selection;
    SetClipboardText("x");
    g_event_hooks.text_field_has_selection = &HasSelection;
    g_event_hooks.text_field_clipboard = &Clipboard;
    HitRegion& r = g_overlay.regions[3];
    r = MakeRegion(100, 100, 200, 150, kind::kTextField, 5, 1, 1);
    r.state = static_cast<int16_t>(c.state);
    r.label = "abc";
    g_overlay.focused_field = 3;
    g_overlay.pass_through = c.pass_through;
    if (c.shortcut) {
      // The focused field could paste, since the clipboard holds "x", but this button has Ctrl+V
      // as its shortcut. Shortcuts are tried first, so neither a clipboard action nor a last_key
      // is left.
      g_overlay.regions[8] = MakeRegion(300, 300, 340, 320, kind::kButton, 66, 1);
      g_overlay.regions[8].key = {'\x16', ' '};
    }
    Script(c.keys);
    std::string last_key;
    for (int i = 0; i < 400; ++i) {
      PollEvent(0);
      // Keeps the latest nonempty text, because the next poll clears last_key again.
      if (!g_events.last_key.empty()) last_key = g_events.last_key;
    }
    EXPECT_EQ(g_rec.clipboard_actions, c.actions);
    EXPECT_EQ(last_key, c.last_key);
  }
  ResetClipboardForTest();
}

TEST_F(Events, FontChoiceGoesToTheSlotOfTheKindAndMarksItsRegions) {
  g_event_hooks.popup_menu = &RecordMenu;
  g_event_hooks.mark_saved_overlays = &RecordMark;
  // Answers every call with the same font name, so the slot that holds it afterwards shows where
  // the choice went.
  g_event_hooks.change_font = [](const std::string&, int) { return std::string("ORVBOLD.OVF"); };
  g_rec.menu_choice = 1;  // "Change Font..."
  g_overlay.regions[0] = MakeRegion(100, 100, 200, 150, kind::kCheckBox, 5, 1, 1);
  g_overlay.regions[9] = MakeRegion(0, 0, 300, 300, kind::kPlain, 0, 0);
  Script("click 150 120 right\n");
  Run(1);
  EXPECT_EQ(FontAssignment(kCheckBoxFontSlot), "ORVBOLD.OVF");
  // Two kinds are marked: the check box whose font changed, and the window background. A marked
  // background repaints its whole window, as a later test shows.
  EXPECT_EQ(g_rec.saved_overlay_marks,
            (std::vector<int>{kind::kCheckBox, kind::kWindowBackground}));
}

// ---------------------------------------------------------------------------
// Kinds with their own release steps
// ---------------------------------------------------------------------------

TEST_F(Events, CheckBoxSwitchesOnRelease) {
  g_overlay.regions[0] = MakeRegion(100, 100, 112, 112, kind::kCheckBox, 5, 1);
  // The waits of 0.5 s keep the clicks from counting as quick repeats. The value goes 0, 1, 0, 1,
  // so an odd number of clicks ends with the box checked.
  Script("click 105 105\nwait 0.5\nclick 105 105\nwait 0.5\nclick 105 105\n");
  EXPECT_EQ(Codes(Run()), (std::vector<int>{5, 5, 5}));
  EXPECT_EQ(g_overlay.regions[0].value, 1);
}

// Time of each step, parallel to g_rec.steps. It is not part of Recorder, so a fresh Recorder does
// not empty it and each case clears it itself.
std::vector<double> g_step_times;
void RecordTimedStep(int region, int direction) {
  RecordStep(region, direction);
  g_step_times.push_back(SecondsSinceMidnight());
}

// An arrow steps once at the press; held, it steps again 0.4 s after the
// press and then every 0.05 s.
TEST_F(Events, ArrowButtonStepsOncePerClickAndRepeatsWhenHeld) {
  struct Case {
    const char* name;
    const char* script;
    size_t least, most;
  };
  // The upper bound for the held press is one step at the press plus the 13 repeats from 0.40 to
  // 1.00 s, which makes 14. The lower bound of 11 allows for polls that come late.
  const std::vector<Case> cases = {
      {"quick click", "move 305 90\ndown\nup\n", 1, 1},
      {"80 ms click", "move 305 90\ndown\nwait 0.08\nup\n", 1, 1},
      {"held 0.35 s", "move 305 90\ndown\nwait 0.35\nup\n", 1, 1},
      // 1 + the repeats at 0.40, 0.45 ... 1.00 s.
      {"held 1 s", "move 305 90\ndown\nwait 1\nup\n", 11, 14},
  };
  for (const Case& c : cases) {
    for (int at_press : {0, 1}) {  // environment flag 1 changes nothing for the mouse
      SCOPED_TRACE(std::string(c.name) + (at_press != 0 ? ", flag 1" : ""));
      ClearOverlay();
      ResetEventState();
      g_rec = Recorder{};
      g_step_times.clear();
      g_settings.environment_flags[1] = at_press;
      g_event_hooks.step_scroll_bar = &RecordTimedStep;
      g_overlay.regions[10] = MakeRegion(300, 100, 315, 300, kind::kScrollBar, 0, 0);
      g_overlay.regions[10].label = "11";  // names the list it scrolls
      g_overlay.regions[11] = MakeRegion(300, 84, 315, 99, kind::kArrowButton, 12, 4);
      // An arrow's value is the number of the scroll bar it belongs to. The step is therefore
      // reported for region 10 and not for the arrow's own number 11.
      g_overlay.regions[11].value = 10;
      Script(c.script);
      const std::vector<Event> events = Run();
      EXPECT_GE(g_rec.steps.size(), c.least);
      EXPECT_LE(g_rec.steps.size(), c.most);
      // Each step ends its poll with the arrow's code, so there must be as many events as steps.
      EXPECT_EQ(events.size(), g_rec.steps.size());
      for (const auto& step : g_rec.steps)
        EXPECT_EQ(step, std::make_pair(10, -1));
      // No step between the press and the first repeat; under the virtual
      // clock a poll takes a few hundredths of a second, so the repeats that
      // follow keep to the rhythm only on average.
      constexpr double kTick = 65536.0 / 1193180.0;
      // Compares every later step with the first one, starting at index 1 so that an empty or
      // single-entry list checks nothing. The tick is about 0.055 s, so with a delay of 0.4 s no
      // repeat may come before about 0.345 s.
      for (size_t i = 1; i < g_step_times.size(); ++i)
        EXPECT_GE(g_step_times[i] - g_step_times[0], kRepeatDelaySeconds - kTick);
      // Index 1 exists only if the press repeated; quick clicks skip this upper limit of about
      // 0.455 s.
      if (g_step_times.size() >= 2) {
        EXPECT_LE(g_step_times[1] - g_step_times[0], kRepeatDelaySeconds + kTick);
      }
    }
  }
  // The flag lives in the settings, which neither ClearOverlay nor a fresh Recorder touches here,
  // so it is put back by hand.
  g_settings.environment_flags[1] = 0;
}

// Both arrows of a bar: each click one step, in its own direction.
TEST_F(Events, ClicksOnTheTwoArrowsStepOppositeWays) {
  g_event_hooks.step_scroll_bar = &RecordStep;
  g_overlay.regions[10] = MakeRegion(300, 100, 315, 300, kind::kScrollBar, 0, 0);
  g_overlay.regions[10].label = "11";
  g_overlay.regions[11] = MakeRegion(300, 84, 315, 99, kind::kArrowButton, 12, 4);
  g_overlay.regions[11].value = 10;
  g_overlay.regions[12] = MakeRegion(300, 301, 315, 316, kind::kArrowButton, 13, 4);
  g_overlay.regions[12].value = 10;
  Script("click 305 90\nwait 0.1\nclick 305 310\nwait 0.1\nclick 305 310\nkey a\n");
  const std::vector<Event> events = Run();
  // The arrow above the bar steps by -1 and the one below it by 1. The last two clicks are 0.1 s
  // apart on the same arrow and must still give two separate steps.
  const std::vector<std::pair<int, int>> expected = {{10, -1}, {10, 1}, {10, 1}};
  EXPECT_EQ(g_rec.steps, expected);
  EXPECT_EQ(Codes(events), (std::vector<int>{12, 13, 13}));
}

// One call of the draw_pressed hook: which region, and whether it was to look pressed.
struct PressLook {
  int region;
  bool pressed;
  bool operator==(const PressLook&) const = default;
};
std::vector<PressLook> g_looks;
void RecordLook(int region, int, bool pressed) {
  g_looks.push_back({region, pressed});
}

TEST_F(Events, ButtonsLookPressedWhileHeldAndAfterAShortcut) {
  // g_looks stands apart from g_rec, so SetUp does not clear it.
  g_looks.clear();
  g_event_hooks.draw_pressed = &RecordLook;
  g_overlay.regions[1] = MakeRegion(100, 100, 200, 120, kind::kButton, 5, 1);
  g_overlay.regions[1].key = {'\r', ' '};
  // Pressed, raised when the pointer leaves, pressed again when it comes back,
  // raised by the release; then the same for Enter.
  Script("move 150 110\ndown\nmove 300 300\nmove 150 110\nup\nkey Enter\n");
  EXPECT_EQ(Codes(Run()), (std::vector<int>{5, 5}));
  // Four changes from the mouse and two from Enter. The exact list also shows that the hook is
  // called when the look changes and not in every poll while the button is held.
  EXPECT_EQ(g_looks, (std::vector<PressLook>{
                         {1, true}, {1, false}, {1, true}, {1, false}, {1, true}, {1, false}}));
}

TEST_F(Events, ScrollBarAndMenuTitleResults) {
  struct Case {
    int kind_number;
    bool answer;  // the module's answer: position moved / item chosen
    std::vector<int> codes;
  };
  for (const Case& c : {Case{kind::kScrollBar, true, {5}}, Case{kind::kScrollBar, false, {}},
                        Case{kind::kMenuTitle, true, {5}}, Case{kind::kMenuTitle, false, {}}}) {
    // Adding the bool to ten times the kind gives each of the four cases its own number in a
    // failure message.
    SCOPED_TRACE(c.kind_number * 10 + c.answer);
    ClearOverlay();
    ResetEventState();
    g_rec.selection = c.answer;
    // Both hooks give the same answer. That is enough, since each case places a single region, of
    // one kind.
    g_event_hooks.scroll_bar_press = [](int) { return g_rec.selection; };
    g_event_hooks.open_pulldown = [](int) { return g_rec.selection; };
    g_overlay.regions[0] = MakeRegion(100, 100, 200, 120, c.kind_number, 5, 1);
    Script("click 150 110\n");
    std::vector<int> codes = Codes(Run());
    // The number of scroll-bar events depends on how many polls fall within the press, so the list
    // is cut to one. The check for empty is needed because resize(1) would otherwise add a code 0
    // where nothing was reported.
    if (c.kind_number == kind::kScrollBar && !codes.empty()) codes.resize(1);  // once per poll held
    EXPECT_EQ(codes, c.codes);
  }
}

TEST_F(Events, WindowBackgroundMarkedForRedrawRedrawsTheWholeWindow) {
  SetRegionDrawer(kind::kButton, &RecordDraw);
  g_overlay.regions[1] = MakeRegion(100, 100, 200, 120, kind::kButton, 5, 1);
  g_overlay.regions[9] = MakeRegion(50, 50, 300, 300, kind::kWindowBackground, 0, 0);
  // The button is left unmarked on purpose: it has to be drawn because the background behind it
  // is.
  g_overlay.regions[9].redraw = 1;
  Script("move 400 400\n");
  // Mode 3 draws, and never handles a press.
  EXPECT_EQ(PollEvent(3), 0);
  EXPECT_EQ(g_rec.drawn, (std::vector<int>{1}));  // drawn although not marked itself
  // After drawing, the background holds -1 and not 0. This does not count as marked, so the second
  // poll below draws nothing.
  EXPECT_EQ(g_overlay.regions[9].redraw, -1);
  // (150, 200) lies inside the window but below the button, which ends at y = 120, so it shows the
  // plain background colour.
  EXPECT_EQ(ReadPixel(150, 200), RoleColour(role::kWindowBgrd));
  g_rec.drawn.clear();
  EXPECT_EQ(PollEvent(3), 0);
  EXPECT_TRUE(g_rec.drawn.empty());
}

TEST_F(Events, DrawingOnlyPollsIgnorePressesAndKeys) {
  // Chosen so that a normal poll would act in two ways: action 0 acts at the press, and the typed
  // a matches the shortcut A.
  g_overlay.regions[0] = MakeRegion(100, 100, 200, 150, kind::kPlain, 9, 0);
  g_overlay.regions[0].key = {'A', ' '};
  Script("move 150 120\ndown\nkey a\nwait 0.2\n");
  for (int i = 0; i < 200; ++i)
    EXPECT_EQ(PollEvent(3), 0);
}

TEST_F(Events, NegativeModeMarksAKindAndItsImitationsAndShowsTheBusyPointer) {
  g_event_hooks.mark_saved_overlays = &RecordMark;
  g_overlay.regions[1] = MakeRegion(0, 0, 10, 10, kind::kListBox, 0, 0);
  g_overlay.regions[2] = MakeRegion(0, 0, 10, 10, kind::kDecoration, 0, 0);
  g_overlay.regions[2].value = 2;
  // The label holds the number of the imitated kind as text; "13" stands for the list box. With
  // value 2 the decoration follows that kind when it is marked, with value 1 it does not.
  g_overlay.regions[2].label = "13";
  g_overlay.regions[3] = MakeRegion(0, 0, 10, 10, kind::kDecoration, 0, 0);
  g_overlay.regions[3].value = 1;  // an outline never imitates a kind
  g_overlay.regions[3].label = "13";
  g_overlay.regions[4] = MakeRegion(0, 0, 10, 10, kind::kButton, 0, 0);
  MarkKindForRedraw(kind::kListBox);
  EXPECT_EQ(g_overlay.regions[1].redraw, 1);
  EXPECT_EQ(g_overlay.regions[2].redraw, 1);
  EXPECT_EQ(g_overlay.regions[3].redraw, 0);
  EXPECT_EQ(g_overlay.regions[4].redraw, 0);
  Script("move 400 400\n");
  // A negative mode is the kind number with its sign changed. This one call tells the saved
  // overlays about the kind and switches to the busy pointer.
  PollEvent(-kind::kButton);
  EXPECT_EQ(g_rec.saved_overlay_marks, (std::vector<int>{kind::kButton}));
  EXPECT_EQ(g_events.pointer_shape, pointer::kBusy);
}

// ---------------------------------------------------------------------------
// Pointer shapes and limits
// ---------------------------------------------------------------------------

TEST_F(Events, PointerShapeFiles) {
  struct Case {
    const char* name;
    std::string text;
    bool ok;
    uint16_t first_word;
  };
  std::string fifteen;
  for (int row = 0; row < 15; ++row)
    fifteen += "1, 2\r\n";
  // A word may be written as signed or unsigned 16-bit, so -32768 to 65535 is accepted and stored
  // modulo 65536: -1 becomes 0xFFFF and -32768 becomes 0x8000. One step beyond either end, 65536
  // or -32769, rejects the whole file, and so does a missing sixteenth line.
  const std::vector<Case> cases = {
      {"plain", ShapeFile(16383), true, 16383},
      {"minus one", ShapeFile(-1), true, 0xFFFF},
      {"lowest", ShapeFile(-32768), true, 0x8000},
      {"highest", ShapeFile(65535), true, 0xFFFF},
      {"too large", ShapeFile(65536), false, 0},
      {"too small", ShapeFile(-32769), false, 0},
      {"fifteen lines", fifteen, false, 0},
      {"not a number", "abc, 0\r\n" + ShapeFile(1), false, 0},
      {"one number a line", std::string(16 * 3, ' '), false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::array<uint16_t, 16> screen_mask{}, pointer_mask{};
    EXPECT_EQ(ParsePointerShape(c.text, screen_mask, pointer_mask), c.ok);
    // The masks are examined after a success only; for rejected text the test makes no demand on
    // their contents.
    if (c.ok) {
      EXPECT_EQ(screen_mask[0], c.first_word);
      EXPECT_EQ(screen_mask[1], 0xFFFF);
      EXPECT_EQ(pointer_mask[0], 0);
    }
  }
}

TEST_F(Events, MissingOrDamagedShapeKeepsThePointer) {
  std::ofstream(temp_ / "pointer.dat", std::ios::binary) << ShapeFile(0x1234);
  ASSERT_TRUE(SetPointerShape("pointer.dat", 0, 0));
  EXPECT_EQ(Display().screen_mask[0], 0x1234);
  std::ofstream(temp_ / "bad.dat", std::ios::binary) << "1, 2\r\n";
  EXPECT_FALSE(SetPointerShape("bad.dat", 3, 3));
  EXPECT_FALSE(SetPointerShape("gone.dat", 3, 3));
  EXPECT_FALSE(SetPointerShape("..\\pointer.dat", 3, 3));
  // None of the three failed calls may change anything: the mask still comes from the good file,
  // and the hot spot is still 0 and not the 3 they asked for.
  EXPECT_EQ(Display().screen_mask[0], 0x1234);
  EXPECT_EQ(Display().hot_x, 0);
}

TEST_F(Events, ShapesFollowTheRegionAndLoadOnlyOnChange) {
  std::ofstream(temp_ / "i-bar.dat", std::ios::binary) << ShapeFile(0x0101);
  g_overlay.regions[0] = MakeRegion(100, 100, 300, 120, kind::kTextField, 3, 1);
  Script("move 150 110\nwait 0.1\n");
  Run(3);
  EXPECT_EQ(g_events.pointer_shape, pointer::kTextBeam);
  EXPECT_EQ(Display().screen_mask[0], 0x0101);
  EXPECT_EQ(Display().hot_x, 2);
  EXPECT_EQ(Display().hot_y, 7);
  // The file is not read again while the shape stays.
  fs::remove(temp_ / "i-bar.dat");
  Display().screen_mask[0] = 0x4444;
  // No new script was started and the old one is already in its final wait, so this makes exactly
  // three polls with the pointer at rest.
  Run(3);
  EXPECT_EQ(Display().screen_mask[0], 0x4444);
  // The busy pointer stays over any region.
  SetPointerShape("clock.dat", 7, 7);
  Script("move 160 110\nwait 0.1\n");
  Run(3);
  EXPECT_EQ(g_events.pointer_shape, pointer::kBusy);
}

TEST_F(Events, LimitsAndMovingThePointer) {
  SetPointerLimits(100, 50, 200, 150);
  EXPECT_EQ(Display().range_x1, 100);
  EXPECT_EQ(Display().range_y2, 150);
  MovePointer(120, 60);
  MouseState m = ReadMouse();
  EXPECT_EQ(m.x, 120);
  EXPECT_EQ(m.y, 60);
  EXPECT_EQ(Display().range_x2, 200);  // the limits are back
  // The right limit is exclusive for MovePointer: with x2 = 200 a move to x = 200 is refused as a
  // whole, and the pointer stays at 120.
  MovePointer(200, 60);                // x2 itself is outside
  m = ReadMouse();
  EXPECT_EQ(m.x, 120);
  // Four zeros stand for the whole screen, giving 639 and 479 as the far limits.
  SetPointerLimits(0, 0, 0, 0);
  EXPECT_EQ(Display().range_x2, 639);
  EXPECT_EQ(Display().range_y2, 479);
}

// ---------------------------------------------------------------------------
// Clock
// ---------------------------------------------------------------------------

TEST_F(Events, ClockTexts) {
  // The date comes as month-day-year. The day loses its leading zero, July is written in full
  // while January is shortened, and a month outside 1 to 12 such as 13 gives an empty text.
  EXPECT_EQ(ClockDateText("01-05-1999"), "Jan 5, 1999");
  EXPECT_EQ(ClockDateText("07-31-2024"), "July 31, 2024");
  EXPECT_EQ(ClockDateText("13-01-2000"), "");
  // Hour 0 is shown as 12 with 'a' and hour 12 as 12 with 'p'; from 13 on, 12 is subtracted, so
  // 13:07:09 becomes 1:07:09. The hour has no leading zero, while minutes and seconds keep theirs.
  const std::vector<std::tuple<std::string, std::string, char>> times = {
      {"00:05:09", "12:05:09", 'a'}, {"01:00:00", "1:00:00", 'a'}, {"11:59:59", "11:59:59", 'a'},
      {"12:00:00", "12:00:00", 'p'}, {"13:07:09", "1:07:09", 'p'}, {"23:45:00", "11:45:00", 'p'},
  };
  for (const auto& [time, text, am_pm] : times) {
    std::string shown;
    char letter = 0;
    ASSERT_TRUE(ClockTimeText(time, shown, letter));
    EXPECT_EQ(shown, text);
    EXPECT_EQ(letter, am_pm);
  }
}

// Counts the columns from x1 to x2, both included, that hold at least one pixel other than the
// background between y1 and y2. The leftmost such column goes into first, or -1 if there is none.
int InkColumns(int x1, int x2, int y1, int y2, int background, int& first) {
  int columns = 0;
  first = -1;
  for (int x = x1; x <= x2; ++x) {
    for (int y = y1; y <= y2; ++y) {
      if (ReadPixel(x, y) != background) {
        if (first < 0) first = x;
        ++columns;
        // One differing pixel is enough; going on would count the column again for each further
        // one.
        break;
      }
    }
  }
  return columns;
}

TEST_F(Events, ClockBoxesAtTheirPlaces) {
  g_settings.colours[role::kStatusBarBgrd] = 7;
  g_settings.colours[role::kStatusBarText] = 0;
  // Uses the same colour as the boxes, so that any pixel differing from 7 afterwards was put there
  // by the clock's frames or texts.
  FillBox(0, 450, 639, 479, 7);
  // 1999-01-05 13:07:09 local wall time.
  Script("wait 1\n", 915541629);
  ShowClock(2);
  // The box looks sunken: the top and left edges are dark with 8, the right and bottom ones light
  // with 7 + 8 = 15. The corners at the top right and bottom left belong to the dark edges.
  EXPECT_EQ(ReadPixel(80, 457), 8);
  EXPECT_EQ(ReadPixel(175, 457), 8);
  EXPECT_EQ(ReadPixel(80, 475), 8);
  EXPECT_EQ(ReadPixel(175, 470), 15);  // "Status Bar Bgrd" + 8
  EXPECT_EQ(ReadPixel(100, 475), 15);
  EXPECT_EQ(ReadPixel(463, 457), 8);
  EXPECT_EQ(ReadPixel(560, 460), 15);
  int first = 0;
  // The date is centred in its box.
  EXPECT_GT(InkColumns(81, 174, 458, 474, 7, first), 20);
  // Measured with the start font selected, as the width depends on the current font.
  const int date_width = [] {
    SetCurrentFont(kStartFontName);
    return TextWidth("Jan 5, 1999");
  }();
  // 81 is the first column inside the box and 93 the width to centre in. The tolerance of 2 allows
  // for glyphs whose ink does not begin exactly at their left edge.
  EXPECT_NEAR(first, 81 + (93 - date_width) / 2, 2);
  // One-digit hour at 488, "p" at 539; nothing left of them.
  EXPECT_EQ(InkColumns(465, 486, 459, 473, 7, first), 0);
  EXPECT_GT(InkColumns(488, 530, 459, 473, 7, first), 10);
  EXPECT_LE(first, 490);
  EXPECT_GT(InkColumns(539, 546, 459, 473, 7, first), 0);
  EXPECT_LE(first, 541);
  // Nothing drawn outside the boxes.
  EXPECT_EQ(InkColumns(180, 460, 450, 479, 7, first), 0);
}

TEST_F(Events, ClockDatePositionIsRoundedAsAWhole) {
  // A start font of 4-pixel bars 5 pixels apart: "July 5, 1999" is 60 wide,
  // so x = 81 + (93 - 60) / 2 = 97.5, a half, which goes to the even 98.
  std::string font = "OrvaneFont\r\nBars\r\n0,0\r\n";
  // Gives every character code the same bar, so the width depends on the number of characters
  // alone: 12 characters of 5 pixels make 60.
  for (int c = kFirstGlyphCode; c <= kLastGlyphCode; ++c)
    font += "r3br2,5\r\n";
  // Replaces the start font made by SetUp. This has to happen before ShowClock draws its first
  // text.
  std::ofstream(temp_ / "ORVANE.OVF", std::ios::binary | std::ios::trunc) << font;
  g_settings.colours[role::kStatusBarBgrd] = 7;
  g_settings.colours[role::kStatusBarText] = 0;
  Script("wait 1\n", 931176000);  // 1999-07-05 12:00:00
  ShowClock(2);
  int first = 0;
  // 12 characters with 4 inked columns each; the blanks count too, since every code has a bar.
  EXPECT_EQ(InkColumns(81, 174, 458, 474, 7, first), 48);
  // Tells the two ways of rounding apart. Rounding the whole sum takes 97.5 to 98, while rounding
  // 33 / 2 = 16.5 first would give 16 and then 81 + 16 = 97.
  EXPECT_EQ(first, 98);
}

TEST_F(Events, ClockTimeIsSkippedWhileAWindowCoversIt) {
  g_settings.colours[role::kStatusBarBgrd] = 7;
  Script("wait 1\n", 915541629);
  // Reaches over the left part of the time box, which starts at x = 463, but stays well to the
  // right of the date box.
  g_overlay.regions[20] = MakeRegion(400, 300, 500, 470, kind::kWindowBackground, 0, 0);
  ShowClock(2);
  EXPECT_EQ(ReadPixel(500, 465), 0);  // time box not drawn
  EXPECT_EQ(ReadPixel(82, 459), 7);   // date box drawn
  // With this label in region 12 the time is drawn although the window still covers it;
  // events_demo sets the same label to keep its clock visible.
  g_overlay.regions[12].label = "Quick Start";
  ShowClock(2);
  EXPECT_EQ(ReadPixel(470, 465), 7);
  // Regions that only reach the screen edges do not count.
  g_overlay.regions[12].label.clear();
  g_overlay.regions[20] = MakeRegion(0, 0, 640, 470, kind::kWindowBackground, 0, 0);
  EXPECT_FALSE(ClockIsCovered());
}

TEST_F(Events, ClockDateIsSkippedWhileAWindowCoversIt) {
  g_settings.colours[role::kStatusBarBgrd] = 7;
  Script("wait 1\n", 915541629);
  struct Case {
    HitRegion region;
    bool date_drawn, time_drawn;
  };
  // The date box spans about x = 80 to 175 and the time box starts at 463. A region from 170 to
  // 470 therefore touches both, and one from 20 to 90 just the date. Ending at y = 457, the boxes'
  // top row, is not yet covering.
  const Case cases[] = {
      // The Close button of a help window low on the screen, over the date box.
      {MakeRegion(134, 438, 234, 468, kind::kButton, 13, 1), false, true},
      {MakeRegion(90, 300, 150, 470, kind::kWindowBackground, 0, 0), false, true},
      {MakeRegion(20, 300, 90, 466, kind::kWindowBackground, 0, 0), false, true},
      {MakeRegion(170, 300, 470, 466, kind::kWindowBackground, 0, 0), false, false},
      // Above the boxes, or reaching the bottom edge (the task bar's own
      // regions): nothing covered.
      {MakeRegion(90, 300, 150, 457, kind::kWindowBackground, 0, 0), true, true},
      {MakeRegion(0, 450, 640, 480, kind::kStatusBar, 12, 1), true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.region.x1) + "," + std::to_string(c.region.y1));
    // Colour 3 wipes out the boxes of the previous case. A probe that reads 7 afterwards proves
    // that the box was drawn in this round.
    FillBox(0, 450, 639, 479, 3);
    g_overlay.regions[20] = c.region;
    EXPECT_EQ(ClockDateIsCovered(), !c.date_drawn);
    ShowClock(2);
    EXPECT_EQ(ReadPixel(82, 459) == 7, c.date_drawn);
    EXPECT_EQ(ReadPixel(470, 465) == 7, c.time_drawn);
  }
  // Uncovered, the date is drawn again at the next full redraw.
  g_overlay.regions[20] = HitRegion{};
  FillBox(0, 450, 639, 479, 3);
  ShowClock(2);
  EXPECT_EQ(ReadPixel(82, 459), 7);
}

TEST_F(Events, ClockRedrawsOnlyChangedTextsInModeOne) {
  g_settings.colours[role::kStatusBarBgrd] = 7;
  Script("wait 1\n", 915541629);
  ShowClock(2);
  // Paints over the inside of both boxes without the clock knowing. What mode 1 redraws turns back
  // to 7, and what it leaves alone stays 3.
  FillBox(465, 459, 558, 473, 3);
  FillBox(81, 458, 174, 474, 3);
  ShowClock(1);  // within the same second: nothing changed
  EXPECT_EQ(ReadPixel(470, 462), 3);
  // More than a second, so the shown seconds must change, while at 13:07 the date is far from
  // changing.
  PauseSeconds(1.2);
  ShowClock(1);  // the time changed, the date did not
  EXPECT_EQ(ReadPixel(470, 462), 7);
  EXPECT_EQ(ReadPixel(85, 460), 3);
}

// ---------------------------------------------------------------------------
// Screen saver
// ---------------------------------------------------------------------------

class Saver : public Events {
 protected:
  void SetUp() override {
    // Has to come first: it creates the directory behind temp_ and dir_ and resets the toolkit
    // before the saver settings are made.
    Events::SetUp();
    const fs::path saver = temp_ / "saver.sh";
    std::ofstream(saver) << "#!/bin/sh\necho ran >> '" << (temp_ / "marker").string() << "'\n";
    fs::permissions(saver, fs::perms::owner_all);
    g_settings.saver_program = dir_ + "saver.sh";
    // Ten minutes, far longer than the scripts that test the corner, so that idle time cannot
    // start the saver in them.
    g_settings.saver_delay_s = 600;
    g_events.clock_and_saver = true;
  }
  // Number of times the saver has run. Before the first run there is no marker file; the stream
  // then fails to open, the loop reads nothing and the result is 0.
  int Runs() {
    std::ifstream in(temp_ / "marker");
    int lines = 0;
    for (std::string line; std::getline(in, line);)
      ++lines;
    return lines;
  }
};

TEST_F(Saver, BottomLeftCornerStartsTheSaverAtOnce) {
  g_settings.saver_flags = kSaverEnabled | kSaverCorner | kSaverClearScreen;
  // Two patches far apart, so that the check after the saver covers more than one part of the
  // screen.
  FillBox(10, 10, 20, 20, 4);
  FillBox(10, 300, 20, 310, 5);
  // The pointer starts away from the corner, moves to (0, 479) and then stays there for a second,
  // long enough for a wrong second start to show.
  Script("move 300 300\nwait 0.5\nmove 0 479\nwait 1\n");
  Run();
  EXPECT_EQ(Runs(), 1);             // once: the pointer must leave the corner before it acts again
  EXPECT_EQ(ReadPixel(15, 15), 4);  // the screen is back after the clearing
  EXPECT_EQ(ReadPixel(15, 305), 5);
  EXPECT_FALSE(fs::exists(temp_ / "capscrn1.bin"));
}

TEST_F(Saver, SaverConditions) {
  struct Case {
    const char* name;
    int flags;
    int delay_s;
    bool clock_flag;
    const char* script;
    int runs;
  };
  // The corner needs the enabled flag, its own flag, the clock flag and a nonzero delay, so each
  // of the first four rows takes one away. In the "busy mouse" row the pointer moves every 1.5 s,
  // so the idle time never reaches the delay of 3 s.
  const std::vector<Case> cases = {
      {"corner without its flag", kSaverEnabled, 600, true, "move 0 479\nwait 1\n", 0},
      {"corner, saver off", kSaverCorner, 600, true, "move 0 479\nwait 1\n", 0},
      {"corner, no clock flag", kSaverEnabled | kSaverCorner, 600, false, "move 0 479\nwait 1\n",
       0},
      {"corner, no delay", kSaverEnabled | kSaverCorner, 0, true, "move 0 479\nwait 1\n", 0},
      {"corner two pixels in", kSaverEnabled | kSaverCorner, 600, true, "move 2 479\nwait 1\n", 0},
      // Idle time counts in whole seconds, so it may reach the delay up to a
      // second early.
      {"idle for the delay", kSaverEnabled, 2, true, "move 300 300\nwait 3\n", 1},
      {"busy mouse", kSaverEnabled, 3, true,
       "move 300 300\nwait 1.5\nmove 301 300\nwait 1.5\nmove 300 300\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Makes each case count from zero; removing a file that does not exist is no error for
    // fs::remove.
    fs::remove(temp_ / "marker");
    ResetEventState();
    g_settings.saver_flags = c.flags;
    g_settings.saver_delay_s = c.delay_s;
    g_events.clock_and_saver = c.clock_flag;
    Script(c.script);
    // The extra polls fall into the script's final wait and add idle time, so just five are made
    // instead of the usual 40.
    Run(5);
    EXPECT_EQ(Runs(), c.runs);
  }
}

TEST_F(Saver, MissingSaverProgramDoesNothing) {
  g_settings.saver_program = dir_ + "gone.exe";
  g_settings.saver_flags = kSaverEnabled | kSaverCorner | kSaverClearScreen;
  FillBox(10, 10, 20, 20, 4);
  Script("move 0 479\nwait 1\n");
  Run();
  // Clearing the screen is switched on, yet with no program to start the screen must keep its
  // contents and no capscrn1.bin may remain.
  EXPECT_EQ(ReadPixel(15, 15), 4);
  EXPECT_FALSE(fs::exists(temp_ / "capscrn1.bin"));
}

}  // namespace
