// Buttons, arrow buttons, check boxes and the message box over a headless
// display, driven by input scripts; pixels are checked where the boxes and
// buttons are laid out.
#include "toolkit/msgbox.h"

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
#include "toolkit/menus.h"
#include "toolkit/overlays.h"
#include "toolkit/regions.h"
#include "toolkit_fixture.h"

namespace fs = std::filesystem;

namespace {

// Distinct colours for the roles these drawings use, so that a wrong role
// shows as a wrong colour.
constexpr int kBorder = 1, kFace = 3, kFaceLight = 11, kButtonInk = 4, kInputBgrd = 15,
              kInputInk = 5, kWindowInk = 6, kDialogue = 7, kShadowColour = 8, kTitle = 9,
              kDialogueInk = 12, kBackground = 10;

// Called at every poll (through the caret-blink hook) while a box is open.
std::function<void()> g_on_poll;
// The hook slot takes a plain function address, which a capturing lambda cannot supply, so this
// forwards to g_on_poll. The null check matters because calling an empty std::function throws, and
// most tests leave it unset.
void OnPoll() {
  if (g_on_poll) g_on_poll();
}
std::vector<int> g_colour_dialogs;
// SetUp installs this in place of a real colour dialog. It shows nothing and only notes its
// argument, so a test can compare the whole list of calls, an empty list meaning the dialog was
// never asked for.
void RecordColourDialog(int argument) {
  g_colour_dialogs.push_back(argument);
}

// Coordinates are inclusive corners, narrowed to the 16-bit fields of the region. Check box tests
// pass 0 for x2 because the first drawing works it out. Button and action are 1 in every region
// built here; members not set keep their defaults.
HitRegion MakeRegion(int x1, int y1, int x2, int y2, int kind_number, std::string label = "",
                     int value = 0, int state = 0) {
  HitRegion r;
  r.x1 = static_cast<int16_t>(x1);
  r.y1 = static_cast<int16_t>(y1);
  r.x2 = static_cast<int16_t>(x2);
  r.y2 = static_cast<int16_t>(y2);
  r.kind = static_cast<int16_t>(kind_number);
  r.label = std::move(label);
  r.value = static_cast<int16_t>(value);
  r.state = static_cast<int16_t>(state);
  r.button = 1;
  r.action = 1;
  return r;
}

// Pixels of one colour in a rectangle and their bounds.
struct Ink {
  // The bounds start inside out, so the first matching pixel replaces all four. With no match they
  // stay at 9999 and -1, so check count before relying on them.
  int count = 0, x1 = 9999, y1 = 9999, x2 = -1, y2 = -1;
};
// Both corners belong to the rectangle. Callers usually pass the inside of a frame, or a colour
// nothing else there uses, so that only text or icon pixels are counted.
Ink InkOf(int colour, int x1, int y1, int x2, int y2) {
  Ink ink;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) {
      if (ReadPixel(x, y) != colour) continue;
      ++ink.count;
      ink.x1 = std::min(ink.x1, x);
      ink.y1 = std::min(ink.y1, y);
      ink.x2 = std::max(ink.x2, x);
      ink.y2 = std::max(ink.y2, y);
    }
  return ink;
}

// A font of 4-pixel bars on the baseline, 5 pixels apart, so that a text's
// ink starts exactly at its x and lies exactly on its baseline.
std::string BarFont() {
  // Each character code gets the same glyph: r3 draws 4 pixels and br2 moves on 2 without drawing,
  // an advance of 5. "Saved" is therefore 25 wide, with its last ink at offset 4 * 5 + 3 = 23.
  std::string text = "OrvaneFont\r\nBars\r\n0,0\r\n";
  for (int c = kFirstGlyphCode; c <= kLastGlyphCode; ++c)
    text += "r3br2,5\r\n";
  return text;
}

class Msgbox : public ::testing::Test {
 protected:
  // The colours are set before anything is drawn, and the hooks are registered after the toolkit
  // reset. g_on_poll is emptied first, so the installed hook does nothing until a test gives it a
  // function. A failed directory setup leaves at once, since ASSERT_TRUE returns from this method.
  void SetUp() override {
    ResetToolkitForTest();
    g_on_poll = nullptr;
    g_colour_dialogs.clear();
    Result<std::string> dos = MakeProgramDirectory("orvane_msgbox_test", {"ORVANE.OVF"}, temp_);
    ASSERT_TRUE(dos.ok());
    dir_ = dos.value;
    auto set = [](int r, int colour) { g_settings.colours[static_cast<size_t>(r)] = colour; };
    set(role::kObjectBorder, kBorder);
    set(role::kButtonBgrd, kFace);
    set(role::kButtonText, kButtonInk);
    set(role::kTextInputBgrd, kInputBgrd);
    set(role::kTextInputForg, kInputInk);
    set(role::kWindowText, kWindowInk);
    set(role::kDialogueBgrd, kDialogue);
    set(role::kDialogueText, kDialogueInk);
    set(role::kWindowShadow, kShadowColour);
    set(role::kTitleBarBgrd, kTitle);
    // The whole 640 x 480 screen gets a colour that none of the roles above uses, so a pixel
    // outside a box or button can be told from every part of it.
    FillBox(0, 0, 639, 479, kBackground);
    PollEvent(1);
    RegisterMsgboxHooks();
    RegisterMenuHooks();
    g_event_hooks.blink_caret = &OnPoll;
    SetMessageBoxColourDialog(&RecordColourDialog);
  }
  // Tests store lambdas that capture their local variables by reference. Those variables are gone
  // by now, so the function is dropped before the display is closed.
  void TearDown() override {
    g_on_poll = nullptr;
    CloseDisplay();
    fs::remove_all(temp_);
  }

  // Starts a script. Its last wait runs out if the box never closes, which
  // ends the program instead of hanging the test.
  void Script(const std::string& text) {
    // A button left down by an earlier script (a press that acted at once) is
    // released first.
    ASSERT_TRUE(StartTestScript(temp_ / "script.txt", "up\n" + text + "wait 30\n"));
  }

  // The start font (every slot's font) becomes the bar font.
  void UseBarFont() {
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before LoadFont opens it. Binary mode keeps the \r\n line ends exactly as
    // written.
    std::ofstream(temp_ / "ORVANE.OVF", std::ios::binary | std::ios::trunc) << BarFont();
    ASSERT_EQ(LoadFont("ORVANE.OVF"), DosError::kNone);
  }

  fs::path temp_;
  // DOS form of the program directory. A further directory name is appended to it directly, so it
  // has to end in a separator.
  std::string dir_;
};

// ---------------------------------------------------------------------------
// Button bodies and contents
// ---------------------------------------------------------------------------

struct BodyPixel {
  // One screen position with the colour expected there in each of the two states.
  int x, y, raised, pressed;
};

// The table concentrates on corners, where lines overlap and drawing order shows. Raised, the
// bottom and right shades are two pixels thick, yet (101, 118) and (198, 101) are light because
// the left and top lines win there. Pressed, the top and left lines turn to 8 and the thick shades
// disappear into the face, while (101, 119) and (199, 101) are 8 in both states.
TEST_F(Msgbox, ButtonBodyLinesRaisedAndPressed) {
  // Body (100, 100)-(200, 120): a = 101, b = 101, c = 199, d = 119.
  const BodyPixel pixels[] = {
      {100, 100, kBorder, kBorder},
      {200, 120, kBorder, kBorder},
      {150, 100, kBorder, kBorder},
      {101, 101, kFaceLight, 8},
      {150, 101, kFaceLight, 8},
      {101, 110, kFaceLight, 8},
      {101, 119, 8, 8},
      {150, 119, 8, kFace},
      {150, 118, 8, kFace},
      {102, 118, 8, kFace},
      {101, 118, kFaceLight, 8},
      {199, 101, 8, 8},
      {199, 110, 8, kFace},
      {198, 102, 8, kFace},
      {198, 101, kFaceLight, 8},
      {150, 110, kFace, kFace},
      {102, 102, kFace, kFace},
  };
  DrawButtonBody(100, 100, 200, 120, false);
  for (const BodyPixel& p : pixels)
    EXPECT_EQ(ReadPixel(p.x, p.y), p.raised) << "raised at " << p.x << "," << p.y;
  // Drawn over the raised body without clearing, so the pressed drawing must cover every line of
  // the other state; (150, 118), for instance, has to go from 8 back to the face colour.
  DrawButtonBody(100, 100, 200, 120, true);
  for (const BodyPixel& p : pixels)
    EXPECT_EQ(ReadPixel(p.x, p.y), p.pressed) << "pressed at " << p.x << "," << p.y;
}

// The region's value holds the distance of the text from the left edge. Zero asks the drawing to
// centre the label and store the result; any other value is used as it is.
TEST_F(Msgbox, TextButtonOffsetIsComputedAtTheFirstDrawing) {
  g_overlay.regions[0] = MakeRegion(100, 100, 200, 120, kind::kButton, "Cancel");
  DrawRegion(0);
  // TextWidth measures in the selected font, so the button font has to be chosen before the
  // expected offset is computed.
  SelectFontAssignment(kButtonFontSlot);
  EXPECT_EQ(g_overlay.regions[0].value, (100 - TextWidth("Cancel")) / 2);

  // A given offset stays and moves the text by its difference.
  g_overlay.regions[1] = MakeRegion(100, 200, 200, 220, kind::kButton, "Cancel", 7);
  // Same label as region 1 but an offset larger by 10, so the ink must begin 10 pixels further
  // right with the same number of pixels.
  g_overlay.regions[2] = MakeRegion(100, 300, 200, 320, kind::kButton, "Cancel", 17);
  DrawRegion(1);
  DrawRegion(2);
  EXPECT_EQ(g_overlay.regions[1].value, 7);
  const Ink near = InkOf(kButtonInk, 100, 200, 200, 220);
  const Ink far = InkOf(kButtonInk, 100, 300, 200, 320);
  ASSERT_GT(near.count, 0);
  EXPECT_EQ(far.x1 - near.x1, 10);
  EXPECT_EQ(far.count, near.count);
}

TEST_F(Msgbox, LabelWiderThanItsButtonShowsItsBeginning) {
  const std::string label = "A caption far too long for a button of this width";
  g_overlay.regions[0] = MakeRegion(100, 100, 200, 120, kind::kButton, label);
  DrawRegion(0);
  SelectFontAssignment(kButtonFontSlot);
  ASSERT_GT(TextWidth(label), 100);
  // Centring would give a negative offset here and push the start of the label out of the button.
  // The stored offset is 3 instead, so the text starts at x 103.
  EXPECT_EQ(g_overlay.regions[0].value, 3);
  const Ink ink = InkOf(kButtonInk, 100, 100, 200, 120);
  ASSERT_GT(ink.count, 0);
  // Three pixels of slack beyond the text's start at 103, for blank columns at the front of the
  // first glyph.
  EXPECT_LE(ink.x1, 106);
}

TEST_F(Msgbox, FirstDrawingRoundsTheTextBaselineAsAWhole) {
  // Baseline y2 - (y2 - y1 - 10) / 2, rounded halves to even.
  UseBarFont();
  // For y2 = 121 the baseline is 121 - 5.5 = 115.5, which goes to 116; for 123 it is 123 - 6.5 =
  // 116.5, which also goes to 116. Rounding the half height first would give 115 and 117, so these
  // two heights tell the methods apart.
  const struct { int y2, baseline; } cases[] = {{120, 115}, {121, 116}, {122, 116}, {123, 116}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.y2);
    FillBox(0, 0, 639, 479, kBackground);
    g_overlay.regions[0] = MakeRegion(100, 100, 200, c.y2, kind::kButton, "OK");
    DrawRegion(0);
    const Ink ink = InkOf(kButtonInk, 100, 100, 200, c.y2);
    ASSERT_GT(ink.count, 0);
    // A bar is one pixel high, so the top and bottom of the ink are both the baseline itself.
    EXPECT_EQ(ink.y1, c.baseline);
    EXPECT_EQ(ink.y2, c.baseline);
  }
}

TEST_F(Msgbox, PressedButtonTextMovesOnePixelRightAndDown) {
  g_overlay.regions[0] = MakeRegion(100, 100, 200, 120, kind::kButton, "OK");
  DrawRegion(0);
  const Ink raised = InkOf(kButtonInk, 100, 100, 200, 120);
  DrawButtonPressed(0, true);
  const Ink pressed = InkOf(kButtonInk, 100, 100, 200, 120);
  // The inner top left corner shows the body's state: 8 when pressed, light when raised.
  EXPECT_EQ(ReadPixel(101, 101), 8);
  ASSERT_GT(raised.count, 0);
  EXPECT_EQ(pressed.x1, raised.x1 + 1);
  EXPECT_EQ(pressed.y1, raised.y1 + 1);
  // Releasing has to bring back both the light edge and the text position; a shift added to the
  // stored offset would show here as text one pixel off.
  DrawButtonPressed(0, false);
  EXPECT_EQ(ReadPixel(101, 101), kFaceLight);
  EXPECT_EQ(InkOf(kButtonInk, 100, 100, 200, 120).x1, raised.x1);
}

// The button's other corner is fixed at (100, 100), so x2 and y2 alone decide its size.
struct IconCase {
  const char* name;
  int x2, y2;
  bool pressed;
  int expect_x, expect_y;  // where the icon's one pixel lands
};

// Each axis is decided separately. The icon starts at (102, 102); a 300 x 130 corner leaves 196
// inner pixels across, which moves it right by 38 to 140, but only 26 down, less than 30, so y
// stays 102. Pressing adds one to both coordinates afterwards.
TEST_F(Msgbox, PixelIconIsCentredInLargeButtonsOnly) {
  // A 1 x 1 pixel icon in colour 12 ("C"), button from (100, 100).
  const IconCase cases[] = {
      {"small", 140, 130, false, 102, 102},
      {"small pressed", 140, 130, true, 103, 103},
      // inner 196 x 56: right by floor((196 - 120) / 2) = 38, down by floor((56 - 30) / 2) = 13
      {"large", 300, 160, false, 140, 115},
      {"large pressed", 300, 160, true, 141, 116},
      {"wide only", 300, 130, false, 140, 102},
  };
  for (const IconCase& c : cases) {
    SCOPED_TRACE(c.name);
    FillBox(0, 0, 639, 479, kBackground);
    g_overlay.regions[0] = MakeRegion(100, 100, c.x2, c.y2, kind::kButton, "IDRAW001001C", 0, 1);
    // The pressed case is drawn directly, with no raised drawing before it, so the first drawing
    // of an icon button is tested in both states.
    if (c.pressed) {
      DrawButtonPressed(0, true);
    } else {
      DrawRegion(0);
    }
    const Ink ink = InkOf(12, 100, 100, c.x2, c.y2);
    EXPECT_EQ(ink.count, 1);
    EXPECT_EQ(ink.x1, c.expect_x);
    EXPECT_EQ(ink.y1, c.expect_y);
  }
}

// The row of an arrow glyph with the most ink lies below its tip for an up
// arrow and above it for a down arrow.
int WidestRowBelowTip(int x1, int y1, int x2, int y2) {
  // Scans from top to bottom. The tip is the first row with exactly one ink pixel, and the widest
  // row is the first to reach the largest count. A tip in row 110 with the widest row at 114 gives
  // 4, pointing up; a tip below the widest row gives a negative result.
  int tip = -1, widest = -1, widest_count = 0;
  for (int y = y1; y <= y2; ++y) {
    int count = 0;
    for (int x = x1; x <= x2; ++x)
      count += ReadPixel(x, y) == kButtonInk ? 1 : 0;
    if (count == 0) continue;
    if (count == 1 && tip < 0) tip = y;
    if (count > widest_count) {
      widest_count = count;
      widest = y;
    }
  }
  // EXPECT is used because the ASSERT macros return without a value and so cannot stand in a
  // function returning int.
  EXPECT_GE(tip, 0) << "no single-pixel tip";
  EXPECT_GT(widest_count, 2);
  return widest - tip;
}

// An arrow button's value is the index of its scroll bar, here 6. Region 7 lies above the bar and
// region 8 below it, and that position alone sets the direction, as the two regions differ in
// nothing else. The bar is never drawn; only its rectangle is needed.
TEST_F(Msgbox, ArrowButtonPointsAwayFromItsScrollBar) {
  g_overlay.regions[6] = MakeRegion(420, 121, 435, 259, kind::kScrollBar);
  g_overlay.regions[7] = MakeRegion(420, 106, 435, 121, kind::kArrowButton, "", 6);
  g_overlay.regions[8] = MakeRegion(420, 259, 435, 274, kind::kArrowButton, "", 6);
  DrawRegion(7);
  DrawRegion(8);
  EXPECT_GT(InkOf(kButtonInk, 421, 107, 434, 120).count, 0);
  EXPECT_GT(WidestRowBelowTip(421, 107, 434, 120), 0) << "up arrow";
  EXPECT_LT(WidestRowBelowTip(421, 260, 434, 273), 0) << "down arrow";
  EXPECT_EQ(ReadPixel(421, 108), kFaceLight);  // a raised body
}

TEST_F(Msgbox, ArrowTextsCanBeReplaced) {
  // The first text serves the arrow above the bar, the second the one below. r5 draws 6 pixels and
  // r3 draws 4, so the counts show which text went where.
  SetArrowTexts("br2bu2r5", "br2bu2r3");
  g_overlay.regions[6] = MakeRegion(420, 121, 435, 259, kind::kScrollBar);
  g_overlay.regions[7] = MakeRegion(420, 100, 435, 115, kind::kArrowButton, "", 6);
  g_overlay.regions[8] = MakeRegion(420, 300, 435, 315, kind::kArrowButton, "", 6);
  DrawRegion(7);
  DrawRegion(8);
  EXPECT_EQ(InkOf(kButtonInk, 421, 101, 434, 114).count, 6);
  EXPECT_EQ(InkOf(kButtonInk, 421, 301, 434, 314).count, 4);
}

// ---------------------------------------------------------------------------
// Check boxes
// ---------------------------------------------------------------------------

TEST_F(Msgbox, CheckBoxWidthDiagonalsAndUnclippedLabel) {
  g_overlay.regions[0] = MakeRegion(50, 50, 0, 62, kind::kCheckBox, "Show hidden", 1);
  DrawRegion(0);
  SelectFontAssignment(kCheckBoxFontSlot);
  const int width = TextWidth("Show hidden");
  // The stored right edge is 55 plus the label's width, although the label starts at 67. The text
  // therefore reaches about 12 pixels past x2, which is what the redrawing below depends on.
  EXPECT_EQ(g_overlay.regions[0].x2, 50 + width + 5);
  // The square (50, 50)-(62, 62) with both diagonals inside.
  EXPECT_EQ(ReadPixel(50, 50), kBorder);
  EXPECT_EQ(ReadPixel(62, 62), kBorder);
  // The square is 13 pixels wide, so 11 remain inside the border. Each step checks one point on
  // the falling and one on the rising diagonal.
  for (int i = 1; i <= 11; ++i) {
    EXPECT_EQ(ReadPixel(50 + i, 50 + i), kInputInk) << i;
    EXPECT_EQ(ReadPixel(50 + i, 62 - i), kInputInk) << i;
  }
  EXPECT_EQ(ReadPixel(52, 51), kInputBgrd);
  // The label starts at x1 + 12 + 5 and runs past x2; drawing again must not
  // cut it at the region's rectangle.
  const Ink first = InkOf(kWindowInk, 63, 40, 639, 70);
  // At the second drawing x2 is already known, unlike at the first. Wiping the old pixels makes
  // sure the ink counted next comes from that drawing alone.
  FillBox(0, 40, 639, 70, kBackground);
  DrawRegion(0);
  const Ink again = InkOf(kWindowInk, 63, 40, 639, 70);
  EXPECT_GE(first.x1, 67);
  EXPECT_GT(again.x2, g_overlay.regions[0].x2);
  EXPECT_EQ(again.count, first.count);
}

TEST_F(Msgbox, UncheckedAndGreyedCheckBoxes) {
  g_overlay.regions[0] = MakeRegion(50, 50, 0, 62, kind::kCheckBox, "Plain", 0);
  // The last argument, state 1, greys the box: its label turns to colour 7 while the mark keeps
  // the normal input colour.
  g_overlay.regions[1] = MakeRegion(50, 100, 0, 112, kind::kCheckBox, "Greyed", 1, 1);
  DrawRegion(0);
  DrawRegion(1);
  EXPECT_EQ(InkOf(kInputInk, 51, 51, 61, 61).count, 0);
  EXPECT_GT(InkOf(kWindowInk, 63, 40, 639, 70).count, 0);
  EXPECT_EQ(InkOf(7, 63, 40, 639, 70).count, 0);
  EXPECT_GT(InkOf(7, 63, 90, 639, 120).count, 0);
  EXPECT_EQ(InkOf(kWindowInk, 63, 90, 639, 120).count, 0);
  EXPECT_EQ(ReadPixel(56, 106), kInputInk);  // greyed still shows its mark
}

TEST_F(Msgbox, ClickTogglesCheckBoxesGreyedOrNot) {
  g_overlay.regions[0] = MakeRegion(50, 50, 0, 62, kind::kCheckBox, "Plain", 1);
  g_overlay.regions[0].code = 4;
  g_overlay.regions[1] = MakeRegion(50, 100, 0, 112, kind::kCheckBox, "Greyed", 0, 1);
  g_overlay.regions[1].code = 5;
  // DrawRegion is not called in this test. The redraw flags leave the drawing to PollEvent, and
  // the short wait in the script gives it time before the first click.
  g_overlay.regions[0].redraw = g_overlay.regions[1].redraw = 1;
  Script("wait 0.1\nclick 55 56\nclick 55 106\n");
  std::vector<int> codes;
  // A poll that returns 0 had nothing to report. The limit of 5000 ends the loop if a click is
  // lost, and the comparison below then fails with the codes collected so far.
  for (int i = 0; i < 5000 && codes.size() < 2; ++i) {
    const int code = PollEvent(0);
    if (code != 0) codes.push_back(code);
  }
  EXPECT_EQ(codes, (std::vector<int>{4, 5}));
  EXPECT_EQ(g_overlay.regions[0].value, 0);
  EXPECT_EQ(g_overlay.regions[1].value, 1);
  // The centre of a square, where the diagonals cross, shows whether the mark was redrawn after
  // the value changed: gone from the first box, new in the second.
  EXPECT_EQ(ReadPixel(56, 56), kInputBgrd);
  EXPECT_EQ(ReadPixel(56, 106), kInputInk);
}

// ---------------------------------------------------------------------------
// Message box
// ---------------------------------------------------------------------------

TEST_F(Msgbox, SplitsAtTheFirstDoubleBarOnly) {
  // Later bars stay in the second line as ordinary text. In "a|||b" the first two bars are the
  // separator and the third remains, giving "|b"; a single bar separates nothing.
  struct Case {
    const char* text;
    const char* line1;
    const char* line2;
  } cases[] = {
      {"One line", "One line", ""}, {"First||Second", "First", "Second"},
      {"a||b||c", "a", "b||c"},     {"||Second", "", "Second"},
      {"First||", "First", ""},     {"a|||b", "a", "|b"},
      {"a|b", "a|b", ""},
  };
  for (const Case& c : cases) {
    std::string line1, line2;
    SplitMessageText(c.text, line1, line2);
    EXPECT_EQ(line1, c.line1) << c.text;
    EXPECT_EQ(line2, c.line2) << c.text;
  }
}

TEST_F(Msgbox, LayoutOfBoxAndButtons) {
  // The width is the text plus 20, but at least 235, so 214 still gives the minimum. Half the
  // width, rounded down, is taken to each side of x 320: 235 gives 117 and so 203 to 437. With two
  // buttons of 100, the space left is shared as three equal gaps u. For text 301 that is u = 121 /
  // 3 = 40.33, placing them at 200 and 341.
  struct Case {
    int text_width;
    bool question;
    int width, left, right, first, second;
  } cases[] = {
      {0, false, 235, 203, 437, 270, 0},
      {214, false, 235, 203, 437, 270, 0},
      {300, false, 320, 160, 480, 270, 0},
      // u = 35 / 3: buttons at round(203 + 11.67) and round(203 + 23.33 + 100)
      {100, true, 235, 203, 437, 215, 326},
      // w = 420, u = 73.33: round(183.33) and round(356.67)
      {400, true, 420, 110, 530, 183, 357},
      {301, true, 321, 160, 480, 200, 341},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text_width);
    const MessageBoxGeometry g = MessageBoxLayout(c.text_width, c.question);
    EXPECT_EQ(g.width, c.width);
    EXPECT_EQ(g.left, c.left);
    EXPECT_EQ(g.right, c.right);
    EXPECT_EQ(g.buttons, c.question ? 2 : 1);
    EXPECT_EQ(g.button_x1[0], c.first);
    // A message has no second button, and the 0 in its rows is only a filler that is not compared.
    if (c.question) {
      EXPECT_EQ(g.button_x1[1], c.second);
    }
  }
}

TEST_F(Msgbox, TextWiderThanTheScreenKeepsTheBoxOnIt) {
  const MessageBoxGeometry g = MessageBoxLayout(2000, true);
  EXPECT_GE(g.left, 0);
  // The 4 is the width of the shadow, which must also stay on the screen. The two checks after
  // this one keep both 100-pixel buttons within the box.
  EXPECT_LE(g.right + 4, 639);
  EXPECT_GE(g.button_x1[0], g.left);
  EXPECT_LE(g.button_x1[1] + 100, g.right);
}

TEST_F(Msgbox, NarrowMessageIsDrawnCentredAtThe320Line) {
  bool seen = false;
  // MessageBox returns only after the box is closed and the screen restored, so the pixels must be
  // looked at from the poll hook while it is still open. The flag limits the checks to one poll
  // and, tested at the end, proves that they ran.
  g_on_poll = [&] {
    if (seen) return;
    seen = true;
    // Box (203, 185)-(437, 290), 235 pixels wide.
    EXPECT_EQ(ReadPixel(203, 250), kBorder);
    EXPECT_EQ(ReadPixel(437, 250), kBorder);
    EXPECT_EQ(ReadPixel(202, 250), kBackground);
    EXPECT_EQ(ReadPixel(204, 250), kDialogue);
    EXPECT_EQ(ReadPixel(436, 290), kBorder);
    // Title bar (203, 185)-(437, 203).
    EXPECT_EQ(ReadPixel(210, 190), kTitle);
    EXPECT_EQ(ReadPixel(210, 205), kDialogue);
    // Shadow strips right of and below the box, 4 pixels wide.
    EXPECT_EQ(ReadPixel(439, 200), kShadowColour);
    // The shadow's far corner, 437 + 4 and 290 + 4. The background checks that follow show that
    // the shadow starts below the box's top and right of its left edge.
    EXPECT_EQ(ReadPixel(441, 294), kShadowColour);
    EXPECT_EQ(ReadPixel(250, 293), kShadowColour);
    EXPECT_EQ(ReadPixel(439, 188), kBackground);
    EXPECT_EQ(ReadPixel(205, 293), kBackground);
    EXPECT_EQ(ReadPixel(442, 250), kBackground);
    // The one button spans 270-370 from 267 to 287.
    EXPECT_EQ(ReadPixel(270, 277), kBorder);
    EXPECT_EQ(ReadPixel(370, 277), kBorder);
    EXPECT_EQ(ReadPixel(269, 277), kDialogue);
    EXPECT_EQ(ReadPixel(320, 267), kBorder);
    EXPECT_EQ(ReadPixel(320, 287), kBorder);
    // The text centred about x 320 on baseline 235.
    const Ink text = InkOf(kDialogueInk, 204, 204, 436, 266);
    EXPECT_GT(text.count, 0);
    // The sum of the two ends is twice the centre, so a difference of 3 allows the text to be off
    // by one and a half pixels.
    EXPECT_LE(std::abs((text.x1 + text.x2) - 640), 3);
    EXPECT_LE(text.y2, 238);
    EXPECT_GE(text.y2, 233);
    const HitRegion& button = g_overlay.regions[0];
    EXPECT_EQ(button.label, "OK");
    EXPECT_EQ(g_overlay.regions[3].label, "M e s s a g e");
    EXPECT_EQ(g_overlay.regions[1].kind, kind::kPlain);  // no second button
  };
  Script("wait 0.2\nkey Enter\n");
  EXPECT_EQ(MessageBox("Saved.", kMessageKind), 1);
  EXPECT_TRUE(seen);
}

TEST_F(Msgbox, TextPositionIsRoundedAsAWhole) {
  // "Saved" is 25 wide: x = 203 + (234 - 25) / 2 = 307.5, a half: to the even 308.
  UseBarFont();
  bool seen = false;
  g_on_poll = [&] {
    if (seen) return;
    seen = true;
    const Ink text = InkOf(kDialogueInk, 204, 204, 436, 266);
    // Rounding the offset alone would turn 104.5 into 104 and put the text at 307; only rounding
    // the full sum gives 308.
    EXPECT_EQ(text.x1, 308);
    EXPECT_EQ(text.x2, 308 + 23);
    EXPECT_EQ(text.y1, 235);
  };
  Script("wait 0.2\nkey Enter\n");
  EXPECT_EQ(MessageBox("Saved", kMessageKind), 1);
  EXPECT_TRUE(seen);
}

TEST_F(Msgbox, QuestionHasTwoButtonsAndASecondLine) {
  bool seen = false;
  g_on_poll = [&] {
    if (seen) return;
    seen = true;
    const HitRegion& yes = g_overlay.regions[0];
    const HitRegion& no = g_overlay.regions[1];
    EXPECT_EQ(yes.label, "Yes");
    EXPECT_EQ(no.label, "No");
    EXPECT_EQ(yes.x1, 215);
    EXPECT_EQ(yes.x2, 315);
    EXPECT_EQ(no.x1, 326);
    EXPECT_EQ(no.x2, 426);
    EXPECT_EQ(ReadPixel(215, 277), kBorder);
    EXPECT_EQ(ReadPixel(426, 277), kBorder);
    EXPECT_EQ(g_overlay.regions[3].label, "C o n f i r m");
    // Line 1 on baseline 235, line 2 ("b||c") on baseline 251.
    EXPECT_GT(InkOf(kDialogueInk, 204, 220, 436, 237).count, 0);
    // The two row ranges do not overlap, so each line has to supply its own ink; a second line
    // drawn on the first baseline would leave this range empty.
    EXPECT_GT(InkOf(kDialogueInk, 204, 240, 436, 253).count, 0);
  };
  Script("wait 0.2\nkey Esc\n");
  EXPECT_EQ(MessageBox("a||b||c", kQuestionBox), 0);
  EXPECT_TRUE(seen);
}

// The clicks rely on the 235-pixel layout: OK spans 270 to 370, Yes 215 to 315 and No 326 to 426,
// all from y 267 to 287. A longer text would widen the box and move the buttons. Of the keys, only
// Enter answers 1.
TEST_F(Msgbox, AnswersByKeyAndClick) {
  struct Case {
    const char* name;
    int kind;
    const char* script;
    int result;
  } cases[] = {
      {"message Enter", kMessageKind, "key Enter\n", 1},
      {"message Esc", kMessageKind, "key Esc\n", 0},
      {"message other key", kMessageKind, "key x\n", 0},
      {"message F1", kMessageKind, "key F1\n", 0},
      {"message click OK", kMessageKind, "click 320 277\n", 1},
      {"message click body then Enter", kMessageKind, "click 250 240\nwait 0.2\nkey Enter\n", 1},
      {"question Enter", kQuestionBox, "key Enter\n", 1},
      {"question Esc", kQuestionBox, "key Esc\n", 0},
      {"question other key", kQuestionBox, "key y\n", 0},
      {"question click Yes", kQuestionBox, "click 265 277\n", 1},
      {"question click No", kQuestionBox, "click 376 277\n", 0},
      {"question press Yes, release outside, Esc", kQuestionBox,
       "move 265 277\ndown\nmove 265 350\nup\nwait 0.2\nkey Esc\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Script(std::string("wait 0.2\n") + c.script);
    EXPECT_EQ(MessageBox("Go on?", c.kind), c.result);
    EXPECT_FALSE(g_msgbox.open);
  }
}

TEST_F(Msgbox, SecondBoxWhileOneIsOpenReturnsZeroAtOnce) {
  int nested = -1;
  std::string label_after;
  g_on_poll = [&] {
    // Starting at -1, a value the nested call is not expected to return, this lets the hook open
    // the second box only once.
    if (nested != -1) return;
    nested = MessageBox("Again", kQuestionBox);
    // Had the refused question set up its own buttons, region 0 would now read "Yes" rather than
    // the first box's "OK".
    label_after = g_overlay.regions[0].label;
  };
  Script("wait 0.2\nkey Enter\n");
  EXPECT_EQ(MessageBox("First", kMessageKind), 1);
  EXPECT_EQ(nested, 0);
  EXPECT_EQ(label_after, "OK");
}

TEST_F(Msgbox, ClosingRestoresTheScreenAndTheOverlay) {
  // Slanted lines in changing colours make neighbouring pixels differ, so a block put back
  // slightly out of place, or only in part, fails the comparison; a plain background would hide
  // it.
  for (int y = 150; y < 320; y += 7)
    DrawLine(0, y, 639, y + 30, y % 16);
  g_overlay.regions[5] = MakeRegion(1, 2, 3, 4, kind::kLabel, "beneath");
  g_overlay.menu_texts[0][0] = "File";
  const ImageBlock before = CaptureBlock(0, 0, 639, 479);
  bool cleared = false;
  // While the box is open the overlay beneath must be set aside, not merely covered. Both a region
  // label and a menu text are checked, since each has to be cleared and later given back.
  g_on_poll = [&] {
    cleared = g_overlay.regions[5].label.empty() && g_overlay.menu_texts[0][0].empty();
  };
  Script("wait 0.2\nkey Enter\n");
  EXPECT_EQ(MessageBox("Line one||Line two", kMessageKind), 1);
  EXPECT_TRUE(cleared);
  EXPECT_TRUE(CaptureBlock(0, 0, 639, 479) == before);
  EXPECT_EQ(g_overlay.regions[5].label, "beneath");
  EXPECT_EQ(g_overlay.menu_texts[0][0], "File");
  EXPECT_FALSE(fs::exists(temp_ / "ask.tmp"));
  EXPECT_FALSE(fs::exists(temp_ / "ask.gmt"));
  // The Enter that closed the box must not remain as the last key, or the caller could take it as
  // input of its own.
  EXPECT_TRUE(g_events.last_key.empty());
}

TEST_F(Msgbox, ClosesCleanlyWhenTheWorkDirectoryIsGone) {
  // With this directory missing, no file can be written there, yet the box must still answer and
  // give back both the pixels and the regions.
  g_settings.work_directory = dir_ + "missing\\";
  for (int y = 150; y < 320; y += 7)
    DrawLine(0, y, 639, y + 30, y % 16);
  g_overlay.regions[5] = MakeRegion(1, 2, 3, 4, kind::kLabel, "beneath");
  const ImageBlock before = CaptureBlock(0, 0, 639, 479);
  Script("wait 0.2\nkey Esc\n");
  EXPECT_EQ(MessageBox("No work directory", kQuestionBox), 0);
  EXPECT_TRUE(CaptureBlock(0, 0, 639, 479) == before);
  EXPECT_EQ(g_overlay.regions[5].label, "beneath");
}

TEST_F(Msgbox, RightClickOnTheBodyOffersTheColourDialog) {
  struct Case {
    const char* name;
    const char* script;
    std::vector<int> dialogs;
    int result;
  } cases[] = {
      // Enter in the pop-up chooses its one item; the box stays open for Enter.
      {"chosen", "click 250 240 right\nwait 0.3\nkey Enter\nwait 0.3\nkey Enter\n", {11}, 1},
      {"cancelled", "click 250 240 right\nwait 0.3\nkey Esc\nwait 0.3\nkey Enter\n", {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // SetUp runs once for the whole test, so the calls of the previous case have to be dropped
    // here.
    g_colour_dialogs.clear();
    std::vector<std::string> items_seen;
    g_on_poll = [&] {
      // Copies the first two entries at the first poll that finds the pop-up filled, since they
      // may change once it closes. The empty second entry shows that the menu offers a single
      // item.
      if (items_seen.empty() && !g_menus.popup_items[0].empty())
        items_seen.assign(g_menus.popup_items.begin(), g_menus.popup_items.begin() + 2);
    };
    Script(std::string("wait 0.2\n") + c.script);
    EXPECT_EQ(MessageBox("Colours", kMessageKind), c.result);
    EXPECT_EQ(g_colour_dialogs, c.dialogs);
    EXPECT_EQ(items_seen, (std::vector<std::string>{"Change Color...", ""}));
  }
}

}  // namespace
