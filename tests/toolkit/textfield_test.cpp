/*
 * Checks the text fields of a window by driving them directly (keys, pointer steps, clipboard
 * actions) and by running input scripts through the event loop. A test fills entries of
 * g_overlay.regions, sets or earns the focus, acts, and then reads back the label, the scroll
 * position, the caret and selection in g_text_fields, and pixels of the screen. These globals are
 * shared between tests, so the fixture resets them first, and loops over cases rebuild the field
 * for each case. The expected numbers rest on a font made here with known widths, which turns
 * pixel offsets into simple sums. A second fixture adds a program directory, menu hooks and
 * scripted input for the tests that need drags, menus or shortcut keys as a user makes them.
 */
#include "toolkit/textfield.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/settings.h"
#include "platform/clipboard.h"
#include "platform/display.h"
#include "platform/dos.h"
#include "platform/input.h"
#include "platform/screen.h"
#include "toolkit/events.h"
#include "toolkit/fonts.h"
#include "toolkit/frames.h"
#include "toolkit/menus.h"
#include "toolkit/regions.h"
#include "toolkit_fixture.h"

namespace fs = std::filesystem;

namespace {

// A drawing-language font whose glyphs are a 7-pixel column at the left end
// of the character: "i" is 3 pixels wide, "W" 9, every other character 5.
std::string ColumnFont() {
  // The glyph lines that follow carry no character code, so their order from kFirstGlyphCode to
  // kLastGlyphCode is what ties a width to a character.
  std::string text = "OrvaneFont\r\nColumns\r\n0,0\r\n";
  for (int c = kFirstGlyphCode; c <= kLastGlyphCode; ++c) {
    // With 5 for ordinary characters a caret after n of them lies 5n pixels along. The odd widths
    // of "i" and "W" expose code that counts characters instead of measuring them.
    const int width = c == 'i' ? 3 : c == 'W' ? 9 : 5;
    text += "nu6br" + std::to_string(width) + "," + std::to_string(width) + "\r\n";
  }
  return text;
}

// Colours that tell every role of a field apart.
constexpr int kBorder = 4, kBgrd = 14, kForg = 2, kHilight = 9, kHilightTxt = 13;

// The standard field of these tests: (100, 50)-(200, 66), usable width 96,
// caret lines from y 52 to 64, baseline 63.
constexpr int kX1 = 100, kY1 = 50, kX2 = 200, kY2 = 66;

// Base fixture for the tests that call the text field functions directly. Expectations on pixels
// work because SetUp gives the roles distinct colours and the font known widths; changing either
// means recalculating the numbers in the tests.
class TextFieldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetToolkitForTest();
    RegisterTextFieldHooks();
    g_settings.colours[role::kObjectBorder] = kBorder;
    g_settings.colours[role::kTextInputBgrd] = kBgrd;
    g_settings.colours[role::kTextInputForg] = kForg;
    g_settings.colours[role::kListBoxHilight] = kHilight;
    g_settings.colours[role::kListBoxHilightTxt] = kHilightTxt;
    // -1 means that no field has the focus, so a test starts without a caret and has to give the
    // focus itself.
    g_overlay.focused_field = -1;

    temp_ = MakeTestDirectory("orvane_textfield_test");
    CopyBuildData(temp_, {"ORVANE.OVF"});
    // Binary mode keeps the carriage returns and line feeds of the font text exactly as ColumnFont
    // wrote them.
    std::ofstream(temp_ / "COLUMNS.OVF", std::ios::binary) << ColumnFont();
    Result<std::string> dos = DosPathOfHost(temp_.string());
    // A fatal failure here makes the test framework skip the test body, so dos.value is not used
    // after a failed conversion.
    ASSERT_TRUE(dos.ok());
    SetFontDirectory(dos.value);
    SetFontAssignment(kTextFieldFontSlot, "COLUMNS.OVF");
  }
  void TearDown() override { fs::remove_all(temp_); }

  // Replaces the whole region, so a loop can reuse a field number without anything left from the
  // case before. The result refers to the live region: setting r.value afterwards scrolls the
  // field. Fields share the rows kY1 to kY2, and a test that reads pixels of two fields must move
  // one of them.
  static HitRegion& MakeField(int n, const std::string& text, int state = 0, int x1 = kX1,
                              int x2 = kX2) {
    HitRegion& r = g_overlay.regions[static_cast<size_t>(n)];
    r = HitRegion{};
    r.x1 = static_cast<int16_t>(x1);
    r.y1 = kY1;
    r.x2 = static_cast<int16_t>(x2);
    r.y2 = kY2;
    r.button = 1;
    r.action = 1;
    r.kind = kind::kTextField;
    // Event codes tell the fields apart: field 1 reports 101, field 2 reports 102.
    r.code = static_cast<int16_t>(100 + n);
    // The number of the first shown character, counted from 1; a larger value means that the field
    // is scrolled.
    r.value = 1;
    // The tests use 0 for an ordinary field that scrolls, 1 for read-only, 2 for one that takes
    // the caret on release and no keys, and 3 for one whose text may not outgrow its width.
    r.state = static_cast<int16_t>(state);
    r.label = text;
    return r;
  }
  // Field n has the focus with the caret after `caret` characters.
  static void FocusOn(int n, int caret) {
    // Both numbers must agree. If previous_field differed, the next key would first give the field
    // the focus and move the caret away from the position asked for here. Nothing is drawn by
    // this.
    g_overlay.focused_field = n;
    g_text_fields.previous_field = n;
    g_text_fields.caret = caret;
  }
  static const HitRegion& Region(int n) { return g_overlay.regions[static_cast<size_t>(n)]; }

  // The colour of the caret line of the standard field at a caret offset.
  static int CaretColourAt(int offset) { return ReadPixel(kX1 + offset + 2, kY1 + 6); }

  fs::path temp_;
};

// ---------------------------------------------------------------------------
// Editing keys
// ---------------------------------------------------------------------------

struct EditCase {
  // A row holds the field before the key, the key itself and the field expected after it. The name
  // appears in the failure message.
  const char* name;
  std::string text;
  // The caret is the number of characters before it, from 0, while value is counted from 1. With
  // value 10 and caret 9 the caret stands just before the first shown character.
  int caret, value, state;
  // With extended 0 the command is a character code, with 1 a scan code. The same number can mean
  // different things: 75 with 1 is the left arrow, with 0 it would be the letter K.
  int command, extended;
  std::string want_text;
  int want_caret, want_value;
};

// Cycles through "a" to "h", which avoids "i" and "W", so Letters(n) is exactly 5n pixels wide.
std::string Letters(int count) {
  std::string text;
  for (int i = 0; i < count; ++i)
    text += static_cast<char>('a' + i % 8);
  return text;
}

TEST_F(TextFieldTest, EditingKeys) {
  // 150 pixels, well beyond the usable 96, so the caret can be at places that force a scroll.
  const std::string l30 = Letters(30);
  // The End row shows how the scroll position is found: characters 13 to 30 are 18, or 90 pixels,
  // and fit, while starting at 12 would need 95, more than 94. The state-3 rows fix the limit from
  // both sides: 80 + 6 + 10 = 96 is refused, 85 + 10 = 95 is accepted. Backspace with the caret at
  // the first shown character scrolls back by one, from 10 to 9, so that the caret stays in view.
  const std::vector<EditCase> cases = {
      {"backspace at start", "abcd", 0, 1, 0, 8, 0, "abcd", 0, 1},
      {"backspace", "abcd", 2, 1, 0, 8, 0, "acd", 1, 1},
      {"backspace scrolls back", l30, 9, 10, 0, 8, 0, l30.substr(0, 8) + l30.substr(9), 8, 9},
      {"delete at end", "abcd", 4, 1, 0, 83, 1, "abcd", 4, 1},
      {"delete", "abcd", 1, 1, 0, 83, 1, "acd", 1, 1},
      {"left at start", "abcd", 0, 1, 0, 75, 1, "abcd", 0, 1},
      {"left", "abcd", 3, 1, 0, 75, 1, "abcd", 2, 1},
      {"right at end", "abcd", 4, 1, 0, 77, 1, "abcd", 4, 1},
      {"right", "abcd", 1, 1, 0, 77, 1, "abcd", 2, 1},
      {"code 28 is right", "abcd", 1, 1, 0, 28, 0, "abcd", 2, 1},
      {"code 29 is left", "abcd", 1, 1, 0, 29, 0, "abcd", 0, 1},
      {"home scrolls to start", l30, 20, 12, 0, 71, 1, l30, 0, 1},
      {"end scrolls", l30, 0, 1, 0, 79, 1, l30, 30, 13},
      {"insert", "abc", 1, 1, 0, 'x', 0, "axbc", 2, 1},
      {"insert mark", "ab", 2, 1, 0, 149, 0, "ab\x95", 3, 1},
      {"carriage return refused", "abc", 1, 1, 0, 13, 0, "abc", 1, 1},
      {"code above 150 refused", "abc", 1, 1, 0, 200, 0, "abc", 1, 1},
      {"unknown extended key", "abc", 1, 1, 0, 72, 1, "abc", 1, 1},
      // 18 characters are 90 pixels: 90 + 10 reaches the usable 96.
      {"state 3 full", Letters(18), 18, 1, 3, 'x', 0, Letters(18), 18, 1},
      {"state 3 exactly at the margin", Letters(16) + "ii", 18, 1, 3, 'x', 0, Letters(16) + "ii",
       18, 1},
      {"state 3 just room", Letters(17), 17, 1, 3, 'x', 0, Letters(17) + "x", 18, 1},
      // A state-0 field scrolls instead: 19 characters need 95 > 94 pixels.
      {"state 0 scrolls", Letters(18), 18, 1, 0, 'x', 0, Letters(18) + "x", 19, 2},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    HitRegion& r = MakeField(1, c.text, c.state);
    // Has to follow MakeField, which puts the scroll position back to 1.
    r.value = static_cast<int16_t>(c.value);
    FocusOn(1, c.caret);
    EditTextField(c.command, c.extended);
    EXPECT_EQ(Region(1).label, c.want_text);
    EXPECT_EQ(g_text_fields.caret, c.want_caret);
    EXPECT_EQ(Region(1).value, c.want_value);
  }
}

TEST_F(TextFieldTest, ReadOnlyAndReleaseFieldsTakeNoKeys) {
  // FocusOn forces the focus onto the field, so the refusal tested is that of the keys and does
  // not depend on the focus being denied.
  for (int state : {1, 2}) {
    SCOPED_TRACE(state);
    MakeField(1, "abc", state);
    FocusOn(1, 1);
    EditTextField('x', 0);
    EditTextField(8, 0);
    EditTextField(scan::kDelete, 1);
    EXPECT_EQ(Region(1).label, "abc");
  }
}

TEST_F(TextFieldTest, ReadOnlyFieldIsNeverFocused) {
  MakeField(1, "read only", 1);
  MakeField(4, "editable");
  g_overlay.focused_field = 1;
  // The focus command looks onward from field 1 and settles on field 4, the next one that can be
  // edited.
  EditTextField(field_command::kFocus, 0);
  EXPECT_EQ(g_overlay.focused_field, 4);
  // Neither a press on the read-only field nor Select All may take the focus from field 4 or leave
  // a selection behind.
  TextFieldPointer(1, kX1 + 10, TextFieldMouse::kPress);
  EXPECT_EQ(g_overlay.focused_field, 4);
  TextFieldClipboard(1, ClipboardAction::kSelectAll);
  EXPECT_FALSE(TextFieldHasSelection(1));
  EXPECT_EQ(g_overlay.focused_field, 4);
}

// ---------------------------------------------------------------------------
// Focus and Tab
// ---------------------------------------------------------------------------

TEST_F(TextFieldTest, FocusPutsTheCaretAtTheEndOfShortTextAndAtTheStartOfLongText) {
  MakeField(1, "short");
  MakeField(2, Letters(30), 0, kX1, kX2);
  // Moved below the first field so that both can be seen at once and the pixels of one do not
  // overwrite the other's.
  g_overlay.regions[2].y1 = 80, g_overlay.regions[2].y2 = 96;
  g_overlay.focused_field = 1;
  EditTextField(field_command::kFocus, 0);
  EXPECT_EQ(g_text_fields.caret, 5);
  // Five characters of 5 pixels each.
  EXPECT_EQ(g_overlay.caret_offset, 25);
  EXPECT_EQ(CaretColourAt(25), kForg);

  EditTextField(field_command::kTab, 0);
  EXPECT_EQ(g_overlay.focused_field, 2);
  // 150 pixels do not fit, so the caret goes to the start and the field stays unscrolled. Putting
  // it at the end would hide the beginning of the text.
  EXPECT_EQ(g_text_fields.caret, 0);
  EXPECT_EQ(Region(2).value, 1);
  // The field that lost the focus is drawn without its caret.
  EXPECT_EQ(CaretColourAt(25), kBgrd);
  // The caret line of field 2 at offset 0, six rows below its top edge at 80.
  EXPECT_EQ(ReadPixel(kX1 + 2, 86), kForg);
}

TEST_F(TextFieldTest, TabGoesToTheNextFieldThatCanHaveTheFocusAndWrapsRound) {
  // The fields lie on top of each other, which does not matter here: Tab goes by region number,
  // not by position. Field 5 is read-only and region 6 is a button, so both must be passed over.
  MakeField(2, "two");
  MakeField(5, "five", 1);
  MakeField(7, "seven", 2);
  MakeField(9, "nine", 3);
  g_overlay.regions[6].kind = kind::kButton;
  const std::vector<std::pair<int, int>> steps = {{2, 7}, {7, 9}, {9, 2}};
  for (auto [from, to] : steps) {
    SCOPED_TRACE(from);
    FocusOn(from, 0);
    // Changes only the field being left. In this first loop fields 7 and 9 are therefore still in
    // states 2 and 3 when Tab reaches them, which proves that these states can take the focus.
    g_overlay.regions[static_cast<size_t>(from)].state = 0;  // a field that takes the Tab key
    EditTextField(field_command::kTab, 0);
    EXPECT_EQ(g_overlay.focused_field, to);
  }
  // Shift+Tab goes the other way round.
  const std::vector<std::pair<int, int>> back = {{2, 9}, {9, 7}, {7, 2}};
  for (auto [from, to] : back) {
    SCOPED_TRACE(from);
    FocusOn(from, 0);
    g_overlay.regions[static_cast<size_t>(from)].state = 0;
    EditTextField(scan::kShiftTab, 1);
    EXPECT_EQ(g_overlay.focused_field, to);
  }
}

TEST_F(TextFieldTest, TabOnTheOnlyFieldKeepsItAndRemovesTheSelection) {
  MakeField(3, "abcdef");
  FocusOn(3, 0);
  // The start is counted from 1 and the end is the first character not selected, so 2 and 4 cover
  // "bc". The pixel edges match: one character before the selection is 5 pixels, three up to its
  // end are 15.
  g_text_fields.select_start = 2, g_text_fields.select_end = 4;
  g_text_fields.select_start_px = 5, g_text_fields.select_end_px = 15;
  EditTextField(field_command::kTab, 0);
  EXPECT_EQ(g_overlay.focused_field, 3);
  EXPECT_EQ(Region(3).label, "adef");
  EXPECT_FALSE(TextFieldHasSelection(3));
}

TEST_F(TextFieldTest, PollRoutesKeysAndTabReturnsTheCodeOfTheNewField) {
  // The whole round through the event loop, driven by an input script.
  CloseDisplay();
  // The display and the input are closed and reset first, so that OpenDisplay starts afresh with
  // the script named in the environment.
  ResetInputForTest();
  const std::string script = (temp_ / "script.txt").string();
  // The long wait at the end keeps the script from running out while the polls go on.
  std::ofstream(script) << "type Hi\nkey Tab\nkey Shift+Tab\nwait 1000\n";
  setenv("ORVANE_VIDEO", "headless", 1);
  setenv("ORVANE_INPUT", script.c_str(), 1);
  ASSERT_TRUE(OpenDisplay());
  // Removed as soon as the display has opened, so a display opened later does not pick up this
  // script.
  unsetenv("ORVANE_INPUT");
  SetGraphicsMode();
  MakeField(1, "");
  MakeField(2, "x");
  g_overlay.regions[2].y1 = 80, g_overlay.regions[2].y2 = 96;
  g_overlay.focused_field = 1;
  EditTextField(field_command::kFocus, 0);
  int code = 0;
  // Typed characters give no code, so the first one that is not 0 comes from Tab, after "Hi" has
  // gone in. The limit of 2000 turns a lost event into a failed test instead of an endless loop.
  for (int polls = 0; polls < 2000 && code == 0; ++polls)
    code = PollEvent(0);
  EXPECT_EQ(code, 102);
  EXPECT_EQ(Region(1).label, "Hi");
  EXPECT_EQ(g_overlay.focused_field, 2);
  code = 0;
  for (int polls = 0; polls < 2000 && code == 0; ++polls)
    code = PollEvent(0);
  EXPECT_EQ(code, 101);  // Shift+Tab: back to the first field
  EXPECT_EQ(g_overlay.focused_field, 1);
  // Neither Tab nor Shift+Tab may leave a character in the text.
  EXPECT_EQ(Region(2).label, "x");
  CloseDisplay();
  ResetInputForTest();
}

// ---------------------------------------------------------------------------
// Selection
// ---------------------------------------------------------------------------

TEST_F(TextFieldTest, DragSelectsCharactersAndDrawsTheHighlight) {
  MakeField(1, "abcdefgh");
  TextFieldPointer(1, kX1 + 13, TextFieldMouse::kPress);  // 13 px: after "ab"
  TextFieldPointer(1, kX1 + 28, TextFieldMouse::kDrag);   // 28 px: after "abcde"
  // Characters 3 to 5 are selected; 6 is the first one after them. The pixel ends keep the pointer
  // positions as given, 13 and 28, and are not rounded to the character edges at 10 and 25.
  EXPECT_EQ(g_text_fields.select_start, 3);
  EXPECT_EQ(g_text_fields.select_end, 6);
  EXPECT_EQ(g_text_fields.select_start_px, 13);
  EXPECT_EQ(g_text_fields.select_end_px, 28);
  EXPECT_EQ(SelectedText(), "cde");
  // The caret follows the pointer, so after a drag to the right it stands at the end of the
  // selection.
  EXPECT_EQ(g_text_fields.caret, 5);
  EXPECT_TRUE(TextFieldHasSelection(1));

  // Highlight from x1 + 2 + 10 to x1 + 2 + 25, rows y1 + 2 ... y2 - 2.
  EXPECT_EQ(ReadPixel(kX1 + 12, kY1 + 2), kSelectionColour);
  EXPECT_EQ(ReadPixel(kX1 + 20, kY2 - 2), kSelectionColour);
  // The columns and the row just outside the highlight, to catch a box that is one pixel too
  // large.
  EXPECT_EQ(ReadPixel(kX1 + 11, kY1 + 4), kBgrd);
  EXPECT_EQ(ReadPixel(kX1 + 28, kY1 + 4), kBgrd);
  EXPECT_EQ(ReadPixel(kX1 + 20, kY1 + 1), kBgrd);
  // Selected characters in the highlight text colour, the others in the
  // field's text colour.
  EXPECT_EQ(ReadPixel(kX1 + 3 + 15, kY2 - 5), kHilightTxt);  // "d"
  EXPECT_EQ(ReadPixel(kX1 + 3 + 0, kY2 - 5), kForg);         // "a"
  EXPECT_EQ(ReadPixel(kX1 + 3 + 30, kY2 - 5), kForg);        // "g"
  // The caret lies inside the selection.
  EXPECT_EQ(g_overlay.caret_offset, 25);
  // At offset 25 the caret is in column x1 + 27, the last column of the highlight, so it takes the
  // colour of selected text.
  EXPECT_EQ(CaretColourAt(25), kHilightTxt);
}

TEST_F(TextFieldTest, DragLeftOfTheAnchorOrdersTheSelection) {
  MakeField(1, "abcdefgh");
  TextFieldPointer(1, kX1 + 28, TextFieldMouse::kPress);
  // The press falls after five characters and the drag ends after one. The start and end are
  // exchanged to select characters 2 to 5, but the caret stays with the pointer at 1.
  TextFieldPointer(1, kX1 + 8, TextFieldMouse::kDrag);
  EXPECT_EQ(SelectedText(), "bcde");
  EXPECT_EQ(g_text_fields.caret, 1);
}

TEST_F(TextFieldTest, PointerMovesOfLessThanTwoPixelsSelectNothing) {
  MakeField(1, "abcdefgh");
  // 14 and 15 are one pixel apart, below the two needed for a selection, so this still counts as a
  // click and the caret is drawn in the normal text colour.
  TextFieldPointer(1, kX1 + 14, TextFieldMouse::kPress);
  TextFieldPointer(1, kX1 + 15, TextFieldMouse::kDrag);
  EXPECT_FALSE(TextFieldHasSelection(1));
  EXPECT_EQ(g_text_fields.caret, 3);
  EXPECT_EQ(CaretColourAt(15), kForg);
}

TEST_F(TextFieldTest, KeysActOnTheSelection) {
  struct Case {
    const char* name;
    int command, extended;
    std::string want_text;
    int want_caret;
  };
  // The selection is "cde" with the caret at 5. Deleting and typing act on the selection in place
  // of a single character; Home and Left drop it and move the caret from where it stood, so Left
  // goes to 4.
  const std::vector<Case> cases = {
      {"delete", 83, 1, "abfgh", 2},           {"backspace", 8, 0, "abfgh", 2},
      {"typing", 'X', 0, "abXfgh", 3},         {"home drops it", 71, 1, "abcdefgh", 0},
      {"left drops it", 75, 1, "abcdefgh", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeField(1, "abcdefgh");
    g_overlay.focused_field = -1;
    // Without this and the cleared focus, the caret and selection of the previous row would still
    // be there at the press.
    ResetTextFieldState();
    TextFieldPointer(1, kX1 + 13, TextFieldMouse::kPress);
    TextFieldPointer(1, kX1 + 28, TextFieldMouse::kDrag);
    ASSERT_EQ(SelectedText(), "cde");
    EditTextField(c.command, c.extended);
    EXPECT_EQ(Region(1).label, c.want_text);
    EXPECT_EQ(g_text_fields.caret, c.want_caret);
    EXPECT_FALSE(TextFieldHasSelection(1));
    // This pixel lies between the glyph columns and above their tops, so anything but the
    // background there would be a remnant of the highlight.
    EXPECT_EQ(ReadPixel(kX1 + 20, kY1 + 3), kBgrd);  // the highlight is gone
  }
}

TEST_F(TextFieldTest, DraggingBeyondTheRightEdgeScrollsOneCharacterPerStep) {
  const std::string text = Letters(40);  // 200 pixels in a field of 96
  MakeField(1, text);
  TextFieldPointer(1, kX1 + 10, TextFieldMouse::kPress);
  // A drag call with the pointer outside the field moves it by one character, so a held pointer
  // scrolls by repeating the call with the same position.
  TextFieldPointer(1, kX2 + 20, TextFieldMouse::kDrag);
  EXPECT_EQ(Region(1).value, 2);
  TextFieldPointer(1, kX2 + 20, TextFieldMouse::kDrag);
  EXPECT_EQ(Region(1).value, 3);
  for (int step = 0; step < 40; ++step)
    TextFieldPointer(1, kX2 + 20, TextFieldMouse::kDrag);
  // It stops once the last character is shown: 19 characters fit.
  EXPECT_EQ(Region(1).value, 22);
  // The anchor stayed after the second character although that has scrolled out of view.
  EXPECT_EQ(SelectedText(), text.substr(2));
  // The first shown character is drawn at x1 + 3.
  EXPECT_EQ(ReadPixel(kX1 + 3, kY2 - 5), kHilightTxt);
}

TEST_F(TextFieldTest, DraggingBeyondTheLeftEdgeScrollsBack) {
  const std::string text = Letters(40);
  HitRegion& r = MakeField(1, text);
  r.value = 22;
  FocusOn(1, 30);
  TextFieldPointer(1, kX1 + 50, TextFieldMouse::kPress);
  // A press scrolls nothing by itself; the movement has to come from the drag steps.
  EXPECT_EQ(Region(1).value, 22);
  TextFieldPointer(1, kX1 - 20, TextFieldMouse::kDrag);
  EXPECT_EQ(Region(1).value, 21);
  for (int step = 0; step < 40; ++step)
    TextFieldPointer(1, kX1 - 20, TextFieldMouse::kDrag);
  // 1 is the lowest scroll position, and further steps must not go below it. The selection then
  // reaches back to the first character.
  EXPECT_EQ(Region(1).value, 1);
  EXPECT_EQ(g_text_fields.select_start, 1);
}

TEST_F(TextFieldTest, DraggingInsideAScrolledFieldDoesNotScroll) {
  HitRegion& r = MakeField(1, Letters(40));
  r.value = 10;
  FocusOn(1, 20);
  TextFieldPointer(1, kX1 + 60, TextFieldMouse::kPress);
  // The pointer goes to both sides of the anchor at 60 but stays inside the borders, so the scroll
  // position must hold while the selection changes.
  for (int x : {kX1 + 50, kX1 + 40, kX1 + 30, kX1 + 70, kX1 + 80})
    TextFieldPointer(1, x, TextFieldMouse::kDrag);
  EXPECT_EQ(Region(1).value, 10);
  EXPECT_TRUE(TextFieldHasSelection(1));
}

TEST_F(TextFieldTest, PressPlacesTheCaretInAScrolledField) {
  HitRegion& r = MakeField(1, Letters(40));
  r.value = 5;
  FocusOn(1, 10);
  TextFieldPointer(1, kX1 + 23, TextFieldMouse::kPress);  // 4 shown characters fit
  // Four characters are hidden to the left and the pointer is after four shown ones, hence 8. The
  // caret offset counts the shown ones alone, 4 times 5.
  EXPECT_EQ(g_text_fields.caret, 8);
  EXPECT_EQ(g_overlay.caret_offset, 20);
  EXPECT_EQ(CaretColourAt(20), kForg);
  // The anchor is kept in pixels from the start of the text, with 20 for the hidden characters, so
  // it still names the same place after the field scrolls.
  EXPECT_EQ(g_text_fields.select_anchor_px, 20 + 23);
}

TEST_F(TextFieldTest, StateTwoFieldTakesTheCaretOnRelease) {
  MakeField(1, "other");
  MakeField(2, "release", 2);
  FocusOn(1, 5);
  // Placing the caret on release also moves the focus from the other field.
  TextFieldPointer(2, kX1 + 12, TextFieldMouse::kPlaceOnRelease);
  EXPECT_EQ(g_overlay.focused_field, 2);
  EXPECT_EQ(g_text_fields.caret, 2);
}

TEST_F(TextFieldTest, CaretOffsetMeasuresFromTheFirstShownCharacter) {
  // CaretOffset is given no font, so the one to measure with has to be selected beforehand.
  SelectFontAssignment(kTextFieldFontSlot);
  // "i" and "W" are 3 + 9 = 12. Starting from the second character, "W" and "a" are 9 + 5 = 14. A
  // caret before the first shown character gives 0 rather than a negative offset.
  EXPECT_EQ(CaretOffset("iWab", 1, 2), 12);
  EXPECT_EQ(CaretOffset("iWab", 2, 3), 14);
  EXPECT_EQ(CaretOffset("iWab", 3, 0), 0);
}

// ---------------------------------------------------------------------------
// Clipboard
// ---------------------------------------------------------------------------

TEST_F(TextFieldTest, SelectAllCopyCutAndPaste) {
  MakeField(1, "hello");
  MakeField(2, "world");
  g_overlay.regions[2].y1 = 80, g_overlay.regions[2].y2 = 96;
  g_overlay.focused_field = 1;
  EditTextField(field_command::kFocus, 0);

  TextFieldClipboard(1, ClipboardAction::kSelectAll);
  EXPECT_TRUE(TextFieldHasSelection(1));
  EXPECT_EQ(ReadPixel(kX1 + 2, kY1 + 2), kSelectionColour);
  TextFieldClipboard(1, ClipboardAction::kCopy);
  EXPECT_EQ(GetClipboardText(), "hello");
  EXPECT_EQ(Region(1).label, "hello");

  // Paste into the other field takes the focus there and inserts at its caret.
  TextFieldClipboard(2, ClipboardAction::kPaste);
  EXPECT_EQ(g_overlay.focused_field, 2);
  // Taking the focus puts the caret at the end of the short text, which is why the clipboard text
  // is appended.
  EXPECT_EQ(Region(2).label, "worldhello");
  EXPECT_EQ(g_text_fields.caret, 10);
  // The paste marks the field to be drawn again.
  EXPECT_EQ(Region(2).redraw, 1);

  TextFieldClipboard(2, ClipboardAction::kSelectAll);
  TextFieldClipboard(2, ClipboardAction::kCut);
  EXPECT_EQ(GetClipboardText(), "worldhello");
  EXPECT_EQ(Region(2).label, "");
  EXPECT_EQ(g_text_fields.caret, 0);
  EXPECT_FALSE(TextFieldHasSelection(2));
}

TEST_F(TextFieldTest, PasteReplacesTheSelection) {
  MakeField(1, "abcdefgh");
  SetClipboardText("XY");
  TextFieldPointer(1, kX1 + 13, TextFieldMouse::kPress);
  TextFieldPointer(1, kX1 + 28, TextFieldMouse::kDrag);
  TextFieldClipboard(1, ClipboardAction::kPaste);
  EXPECT_EQ(Region(1).label, "abXYfgh");
  // The two characters before the selection plus the two pasted ones.
  EXPECT_EQ(g_text_fields.caret, 4);
}

TEST_F(TextFieldTest, PasteIntoAStateThreeFieldIsCutToItsWidth) {
  MakeField(1, "abc", 3);
  FocusOn(1, 3);
  SetClipboardText(Letters(40));
  TextFieldClipboard(1, ClipboardAction::kPaste);
  // The paste is cut by the width of the result: 19 characters are 95 pixels, and a twentieth
  // would make 100. Typing is stricter, as it is already refused in a field of 18 such characters.
  EXPECT_EQ(Region(1).label, "abc" + Letters(40).substr(0, 16));  // 19 characters, 95 px
  EXPECT_EQ(g_text_fields.caret, 19);
}

TEST_F(TextFieldTest, PasteLeavesOutCharactersAFieldCannotHold) {
  MakeField(1, "ab");
  FocusOn(1, 1);
  // The length is given because the text holds a zero character, at which the string would
  // otherwise end. The tab, the zero and code 127 are dropped, and what comes after them is still
  // pasted.
  SetClipboardText(std::string("x\ty\0z\x7F", 6));
  TextFieldClipboard(1, ClipboardAction::kPaste);
  EXPECT_EQ(Region(1).label, "axyzb");
}

// A field holds one line: of several lines, the first that holds anything
// is pasted, never the lines joined together.
TEST_F(TextFieldTest, PasteOfSeveralLinesTakesTheFirstLine) {
  // Line feed, carriage return and the pair of them each end a line. Empty lines in front are
  // skipped, and a clipboard of nothing but line ends leaves the field as it was.
  const struct {
    std::string clipboard, label;
  } cases[] = {
      {"x\r\ny", "axb"},     {"x\ny\nz", "axb"}, {"xy\r", "axyb"},
      {"\r\n\nx\ny", "axb"}, {"x\ry", "axb"},    {"\r\n", "ab"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.clipboard);
    MakeField(1, "ab");
    FocusOn(1, 1);
    SetClipboardText(c.clipboard);
    TextFieldClipboard(1, ClipboardAction::kPaste);
    EXPECT_EQ(Region(1).label, c.label);
  }
}

TEST_F(TextFieldTest, SelectAllOnAnEmptyFieldSelectsNothing) {
  MakeField(1, "");
  FocusOn(1, 0);
  TextFieldClipboard(1, ClipboardAction::kSelectAll);
  EXPECT_FALSE(TextFieldHasSelection(1));
  SetClipboardText("keep");
  TextFieldClipboard(1, ClipboardAction::kCut);
  TextFieldClipboard(1, ClipboardAction::kCopy);
  // With nothing selected, neither Cut nor Copy may replace the clipboard with an empty text.
  EXPECT_EQ(GetClipboardText(), "keep");
}

// ---------------------------------------------------------------------------
// Drawing, blinking, re-establishing the caret
// ---------------------------------------------------------------------------

TEST_F(TextFieldTest, UnfocusedFieldIsDrawnFromItsScrollPositionAndClipped) {
  // x2 = x1 + 104: the 21st shown character would start at x2 - 1.
  HitRegion& r = MakeField(1, "W" + Letters(40), 0, kX1, kX1 + 104);
  // The wide "W" is scrolled out of view. If drawing started with it, the next character would be
  // 9 pixels along instead of 5 and the pixels below would not match.
  r.value = 2;
  DrawRegion(1);
  EXPECT_EQ(ReadPixel(kX1, kY1), kBorder);
  EXPECT_EQ(ReadPixel(kX1 + 104, kY2), kBorder);
  EXPECT_EQ(ReadPixel(kX1 + 1, kY1 + 1), kBgrd);
  // The glyph covers seven rows, from the baseline at y2 - 3 up to y2 - 9.
  EXPECT_EQ(ReadPixel(kX1 + 3, kY2 - 3), kForg);  // baseline of character 2
  EXPECT_EQ(ReadPixel(kX1 + 3, kY2 - 9), kForg);  // its top
  EXPECT_EQ(ReadPixel(kX1 + 3, kY2 - 10), kBgrd);
  EXPECT_EQ(ReadPixel(kX1 + 3 + 5, kY2 - 5), kForg);  // character 3
  EXPECT_EQ(ReadPixel(kX1 + 4, kY2 - 5), kBgrd);
  EXPECT_EQ(ReadPixel(kX1 + 3 + 95, kY2 - 5), kForg);  // character 21 at x2 - 6
  EXPECT_EQ(ReadPixel(kX1 + 103, kY2 - 5), kBgrd);     // character 22 clipped
  // Drawing clears the request to redraw.
  EXPECT_EQ(Region(1).redraw, 0);
}

TEST_F(TextFieldTest, UnfocusedFieldScrolledPastItsTextShowsNothing) {
  HitRegion& r = MakeField(1, "abc");
  r.value = 9;
  DrawRegion(1);
  // The scroll position is brought down to one past the last character, 3 + 1, so nothing is left
  // to show but the value is in range.
  EXPECT_EQ(Region(1).value, 4);
  EXPECT_EQ(ReadPixel(kX1 + 3, kY2 - 5), kBgrd);
}

TEST_F(TextFieldTest, CaretLineSpansTheInsideOfTheField) {
  MakeField(1, "abc");
  g_overlay.focused_field = 1;
  EditTextField(field_command::kFocus, 0);
  // Three characters of 5 pixels, and the 2 pixels between the field's edge and caret offset 0.
  const int x = kX1 + 15 + 2;
  EXPECT_EQ(ReadPixel(x, kY1 + 2), kForg);
  EXPECT_EQ(ReadPixel(x, kY2 - 2), kForg);
  EXPECT_EQ(ReadPixel(x, kY1 + 1), kBgrd);
  EXPECT_EQ(ReadPixel(x, kY2 - 1), kBgrd);

  // Moving the caret erases the old line.
  EditTextField(scan::kHome, 1);
  EXPECT_EQ(ReadPixel(x, kY1 + 6), kBgrd);
  EXPECT_EQ(CaretColourAt(0), kForg);
}

TEST_F(TextFieldTest, CaretBlinksWhenItsDeadlineHasPassed) {
  MakeField(1, "abc");
  g_overlay.focused_field = 1;
  EditTextField(field_command::kFocus, 0);
  ASSERT_EQ(CaretColourAt(15), kForg);

  // A deadline that lies ahead leaves the caret as it is; 0 below has already passed, whatever the
  // time of day.
  g_text_fields.blink_deadline_s = SecondsSinceMidnight() + 1000;
  BlinkCaret();
  EXPECT_EQ(CaretColourAt(15), kForg);

  g_text_fields.blink_deadline_s = 0;
  BlinkCaret();
  EXPECT_EQ(CaretColourAt(15), kBgrd);
  // A blink sets the next deadline, so the test must put it back to 0 to get the following one.
  EXPECT_GT(g_text_fields.blink_deadline_s, 0);
  g_text_fields.blink_deadline_s = 0;
  BlinkCaret();
  EXPECT_EQ(CaretColourAt(15), kForg);
}

TEST_F(TextFieldTest, CaretInsideTheSelectionBlinksInHighlightColours) {
  MakeField(1, "abcdefgh");
  TextFieldPointer(1, kX1 + 13, TextFieldMouse::kPress);
  TextFieldPointer(1, kX1 + 28, TextFieldMouse::kDrag);
  ASSERT_EQ(CaretColourAt(25), kHilightTxt);
  g_text_fields.blink_deadline_s = 0;
  BlinkCaret();
  // In its off phase the caret takes the highlight colour; the field's background colour would cut
  // a gap into the selection.
  EXPECT_EQ(CaretColourAt(25), kHilight);
  g_text_fields.blink_deadline_s = 0;
  BlinkCaret();
  EXPECT_EQ(CaretColourAt(25), kHilightTxt);
}

TEST_F(TextFieldTest, ReadOnlyFocusedFieldDoesNotBlink) {
  MakeField(1, "abc", 1);
  FocusOn(1, 3);
  g_text_fields.blink_deadline_s = 0;
  BlinkCaret();
  // An unchanged deadline shows that BlinkCaret left before doing anything. FocusOn draws nothing,
  // so the screen must still be blank as well.
  EXPECT_EQ(g_text_fields.blink_deadline_s, 0);
  EXPECT_EQ(CaretColourAt(0), 0);
}

TEST_F(TextFieldTest, ReestablishingPutsBackTheCaretOfTheRestoredOverlay) {
  MakeField(1, "abcdefgh");
  g_overlay.focused_field = 1;
  EditTextField(field_command::kFocus, 0);
  EditTextField(scan::kHome, 1);
  EditTextField(scan::kRight, 1);
  EditTextField(scan::kRight, 1);
  ASSERT_EQ(g_overlay.caret_offset, 10);

  // Another window's field had the caret at 7; the overlay read back says 10.
  g_text_fields.caret = 7;
  g_text_fields.previous_field = 4;
  EditTextField(field_command::kReestablish, 0);
  // The caret is worked out from the offset stored with the overlay: 10 pixels are two characters
  // of 5.
  EXPECT_EQ(g_text_fields.caret, 2);
  EXPECT_EQ(g_overlay.focused_field, 1);
  EXPECT_EQ(CaretColourAt(10), kForg);
}

TEST_F(TextFieldTest, ReestablishingKeepsTheSelectionOfTheSameField) {
  // The context menu's pop-up saves and restores the overlay between the
  // choice and the clipboard action: the selection must survive.
  MakeField(1, "abcdefgh");
  TextFieldPointer(1, kX1 + 13, TextFieldMouse::kPress);
  TextFieldPointer(1, kX1 + 28, TextFieldMouse::kDrag);
  // The field is the same as before, so its selection is kept, unlike the state of a different
  // field.
  EditTextField(field_command::kReestablish, 0);
  EXPECT_EQ(SelectedText(), "cde");
  TextFieldClipboard(1, ClipboardAction::kCut);
  EXPECT_EQ(GetClipboardText(), "cde");
  EXPECT_EQ(Region(1).label, "abfgh");
}

TEST_F(TextFieldTest, CaretOutsideTheTextIsBroughtBack) {
  MakeField(1, "abc");
  FocusOn(1, 9);
  EditTextField(scan::kLeft, 1);
  // 9 is first brought back to 3, the length of the text, and Left then goes one further.
  EXPECT_EQ(g_text_fields.caret, 2);
}

TEST_F(TextFieldTest, KeyForAFieldNeverGivenTheFocusFocusesItFirst) {
  MakeField(1, "other");
  MakeField(2, "abc");
  FocusOn(1, 1);
  g_overlay.focused_field = 2;  // a window named field 2 without giving it the focus
  EditTextField('x', 0);
  // Getting the focus puts the caret behind "abc" before the key is handled, so the "x" goes there
  // and not to the caret position left from field 1.
  EXPECT_EQ(Region(2).label, "abcx");
  EXPECT_EQ(Region(1).label, "other");
  EXPECT_EQ(g_text_fields.previous_field, 2);
}

TEST_F(TextFieldTest, FocusedFieldRedrawnByThePollKeepsItsCaret) {
  MakeField(1, "abc");
  g_overlay.focused_field = 1;
  EditTextField(field_command::kFocus, 0);
  // Wipes the field, so the pixels checked below can come only from DrawRegion, which has to draw
  // the caret along with the field.
  FillBox(kX1, kY1, kX2, kY2, 0);
  DrawRegion(1);
  EXPECT_EQ(CaretColourAt(15), kForg);
  EXPECT_EQ(ReadPixel(kX1 + 1, kY1 + 1), kBgrd);
}

// ---------------------------------------------------------------------------
// Through the event loop: drags, the context menu and the clipboard keys
// ---------------------------------------------------------------------------

class TextFieldInWindow : public TextFieldTest {
 protected:
  void SetUp() override {
    // Goes first because it creates temp_ and the font file that the steps below use.
    TextFieldTest::SetUp();
    Result<std::string> dos = DosDirectoryOf(temp_);
    ASSERT_TRUE(dos.ok());
    UseProgramDirectory(dos.value);
    SetFontAssignment(kTextFieldFontSlot, "COLUMNS.OVF");
    WriteBlankPointerShapes(temp_);
    PollEvent(1);
    RegisterMenuHooks();
    RegisterTextFieldHooks();
  }
  void TearDown() override {
    // The display is closed before the base class removes the directory that holds its script.
    CloseDisplay();
    TextFieldTest::TearDown();
  }
  // Runs a script through the event loop; returns the event codes.
  std::vector<int> Run(const std::string& text) {
    // Counted without the added wait. Polling therefore stops once the lines of the test have been
    // carried out, while the script still has its long wait to run and the state can be examined.
    const int64_t lines = ScriptLinesOf(text);
    // A check that does not return is used because the fatal kind is allowed only in functions
    // without a result.
    EXPECT_TRUE(StartTestScript(temp_ / "script.txt", text + "wait 100000\n"));
    return PollUntilScriptLine(lines);
  }
  // A field as the dialogs make it: a layout's (left button, acting on the
  // release) or one made in code (any button, acting at the press).
  static HitRegion& DialogField(int n, const std::string& text, int action, int button) {
    // 0 for both action and button is a field made in code, 1 for both one from a layout. The
    // request to redraw lets the event loop paint the field itself.
    HitRegion& r = MakeField(n, text);
    r.action = static_cast<int16_t>(action);
    r.button = static_cast<int16_t>(button);
    r.redraw = 1;
    return r;
  }
};

TEST_F(TextFieldInWindow, DraggingSelectsInEveryKindOfField) {
  struct Case {
    int action, button;
  };
  // The mixed and unusual settings are included because selecting must not depend on how the field
  // reports its event.
  for (const Case c : {Case{0, 0}, Case{1, 1}, Case{1, 0}, Case{5, 1}}) {
    SCOPED_TRACE("action " + std::to_string(c.action) + ", button " + std::to_string(c.button));
    ClearOverlay();
    ResetTextFieldState();
    DialogField(1, "abcdefgh", c.action, c.button);
    g_overlay.focused_field = -1;
    // 13 px: after "ab"; 28 px: after "abcde".
    const std::vector<int> codes =
        Run("move 113 58\ndown\nmove 118 58\nmove 124 58\nmove 128 58\nup\nwait 0.1\n");
    EXPECT_EQ(g_overlay.focused_field, 1);
    EXPECT_EQ(SelectedText(), "cde");
    EXPECT_EQ(g_text_fields.caret, 5);
    // The press, the moves and the release together report the field once, whichever moment its
    // action picks.
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 101), 1);
    // Drawn as a selection: the highlight behind "cde", its text in the
    // highlight text colour, "a" in the field's.
    EXPECT_EQ(ReadPixel(kX1 + 12, kY1 + 2), kSelectionColour);
    EXPECT_EQ(ReadPixel(kX1 + 3 + 15, kY2 - 5), kHilightTxt);
    EXPECT_EQ(ReadPixel(kX1 + 3, kY2 - 5), kForg);
  }
}

TEST_F(TextFieldInWindow, ContextMenuSelectsCopiesAndPastes) {
  DialogField(1, "hello", 0, 0);
  HitRegion& other = DialogField(2, "world", 1, 1);
  // Moved down so that a click at y 88 hits this field and one at y 58 the first.
  other.y1 = 80, other.y2 = 96;
  g_overlay.focused_field = 1;
  EditTextField(field_command::kFocus, 0);
  // Without a selection and with an empty clipboard the highlight starts on
  // "Select All", the only clipboard item that applies; with the selection,
  // Up from "Select All" passes over the greyed "Paste" to "Copy"; on the
  // other field Up from "Select All" reaches "Paste".
  Run("click 150 58 right\nwait 0.2\nkey Enter\nwait 0.2\n");
  EXPECT_EQ(SelectedText(), "hello");
  Run("click 150 58 right\nwait 0.2\nkey Up\nkey Enter\nwait 0.2\n");
  EXPECT_EQ(GetClipboardText(), "hello");
  EXPECT_EQ(Region(1).label, "hello");
  Run("click 150 88 right\nwait 0.2\nkey Up\nkey Enter\nwait 0.2\n");
  EXPECT_EQ(Region(2).label, "worldhello");
  EXPECT_EQ(g_overlay.focused_field, 2);
  // Cut from the menu: Select All, then Up twice from "Select All" is "Cut"
  // ("Paste" applies now).
  Run("click 150 88 right\nwait 0.2\nkey Enter\nwait 0.2\nclick 150 88 right\nwait 0.2\n"
      "key Up\nkey Up\nkey Up\nkey Enter\nwait 0.2\n");
  // All three presses of Up are needed: from "Select All" they go over "Paste" and "Copy" to
  // "Cut".
  EXPECT_EQ(Region(2).label, "");
  EXPECT_EQ(GetClipboardText(), "worldhello");
}

TEST_F(TextFieldInWindow, ClipboardKeys) {
  DialogField(1, "abcdefgh", 1, 1);
  g_overlay.focused_field = -1;
  Run("move 113 58\ndown\nmove 128 58\nup\nwait 0.1\nkey Ctrl+X\nkey End\nkey Ctrl+V\n"
      "wait 0.1\n");
  // Cutting leaves "abfgh", End puts the caret behind it, and the paste adds "cde" there, which
  // brings the caret to 8.
  EXPECT_EQ(Region(1).label, "abfghcde");
  EXPECT_EQ(GetClipboardText(), "cde");
  EXPECT_EQ(g_text_fields.caret, 8);
  Run("key Ctrl+A\nkey Ctrl+C\nwait 0.1\n");
  EXPECT_EQ(SelectedText(), "abfghcde");
  EXPECT_EQ(GetClipboardText(), "abfghcde");
  // Ctrl+V over the selection replaces it.
  SetClipboardText("XY");
  Run("key Ctrl+V\nwait 0.1\n");
  EXPECT_EQ(Region(1).label, "XY");
}

// Shift+Del cuts, Ctrl+Ins copies, Shift+Ins pastes; Del and Ins without a
// shift key keep their own meaning, and Shift+Del with nothing selected
// deletes as Del does.
TEST_F(TextFieldInWindow, ShiftAndCtrlWithDelAndIns) {
  DialogField(1, "abcdefgh", 1, 1);
  g_overlay.focused_field = -1;
  // A known text in the clipboard, so that finding "cde" later proves that Shift+Del replaced it.
  SetClipboardText("keep");
  Run("move 113 58\ndown\nmove 128 58\nup\nwait 0.1\nkey Shift+Del\nwait 0.1\n");
  EXPECT_EQ(Region(1).label, "abfgh");
  EXPECT_EQ(GetClipboardText(), "cde");
  Run("key End\nkey Shift+Ins\nwait 0.1\n");
  EXPECT_EQ(Region(1).label, "abfghcde");
  EXPECT_EQ(g_text_fields.caret, 8);
  Run("key Ctrl+A\nkey Ctrl+Ins\nwait 0.1\n");
  EXPECT_EQ(GetClipboardText(), "abfghcde");
  EXPECT_EQ(Region(1).label, "abfghcde");
  // Del on a selection removes it without touching the clipboard; Ins
  // pastes nothing.
  SetClipboardText("XY");
  // The selection made by Ctrl+A is still there, so Del empties the field. An Ins that pasted
  // would show up as "XY" in the label.
  Run("key Del\nkey Ins\nwait 0.1\n");
  EXPECT_EQ(Region(1).label, "");
  EXPECT_EQ(GetClipboardText(), "XY");
  Run("key Shift+Ins\nkey Home\nkey Shift+Del\nwait 0.1\n");
  // Shift+Ins brings in "XY" and Home drops to the start without a selection, so Shift+Del removes
  // the "X" as a plain Del would and leaves the clipboard alone.
  EXPECT_EQ(Region(1).label, "Y");
  EXPECT_EQ(GetClipboardText(), "XY");
}

}  // namespace
