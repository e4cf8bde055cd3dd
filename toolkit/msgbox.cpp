#include "toolkit/msgbox.h"

#include <algorithm>
#include <cmath>

#include "common/settings.h"
#include "platform/input.h"
#include "platform/screen.h"
#include "toolkit/events.h"
#include "toolkit/fonts.h"
#include "toolkit/frames.h"
#include "toolkit/icons.h"
#include "toolkit/menus.h"
#include "toolkit/overlays.h"

// Holds the arrow glyphs, the optional hooks and the flag that keeps a second message box from
// opening over the first.
MsgboxState g_msgbox;

namespace {

constexpr int kLastRegion = kRegionCount - 1;

// Message box layout.
constexpr int kMinTextWidth = 215;
// Split over both sides, so the widest line keeps about 10 pixels to each edge of the box.
constexpr int kTextMargin = 20;
// At 630 the box runs from 5 to 635, and the shadow offset of 4 takes it to 639, the last column.
constexpr int kMaxBoxWidth = 630;  // the box and its shadow stay on the screen
constexpr int kCentreX = 320;
constexpr int kTitleTop = 185, kTitleBottom = 203;
constexpr int kBodyTop = 204, kBodyBottom = 290;
constexpr int kButtonTop = 267, kButtonBottom = 287, kButtonWidth = 100;
constexpr int kSingleButtonX1 = 270;
constexpr int kShadowTop = 190, kShadowBottom = 294, kShadowOffset = 4;
// One row below the shadow's bottom, so the saved screen area covers the whole shadow.
constexpr int kSavedBottom = 295;
constexpr int kLine1Baseline = 235, kLine2Baseline = 251;
constexpr int kBodyCode = 50;
constexpr int kColourRoleOfBox = role::kDialogueBgrd;

// A label wider than its button starts this far inside the left edge, so
// that its beginning stays readable.
constexpr int kWideLabelInset = 3;

// Pixel icons are centred in buttons wider or taller than this.
constexpr int kPixelIconWidth = 120, kPixelIconHeight = 30;

// Rounds towards minus infinity where plain integer division would cut towards zero: -5 over 2
// gives -3, not -2. This matters when a label is wider than its button and the offset turns
// negative.
int FloorDiv(int a, int b) {
  return static_cast<int>(std::floor(static_cast<double>(a) / b));
}

// There is no range check here; a number taken from outside must be tested against 0 and
// kLastRegion first.
HitRegion& Region(int n) {
  return g_overlay.regions[static_cast<size_t>(n)];
}

void HidePointerForDrawing() {
  PollEvent(2);
}

// The label of a text button; p is the press offset. The first drawing rounds
// the baseline as a whole (halves to even), a redraw during a press takes the
// floor of the half height.
void DrawButtonText(HitRegion& r, int p, bool first) {
  if (r.value == 0) {
    const int centred = FloorDiv(r.x2 - r.x1 - TextWidth(r.label), 2);
    r.value = static_cast<int16_t>(centred < 0 ? kWideLabelInset : centred);
  }
  const int baseline = first ? RoundHalfEven(r.y2 - (r.y2 - r.y1 - 10) / 2.0)
                             : r.y2 - FloorDiv(r.y2 - r.y1 - 10, 2) + p;
  DrawText(r.label, r.x1 + r.value + p, baseline, RoleColour(role::kButtonText));
}

// The icon starts one pixel inside the border. Labels beginning with IDRAW are also centred when
// the inside exceeds 120 by 30: a button 150 wide has 146 inside, so x moves right by 13. Other
// icons stay at the top left corner.
void DrawButtonIcon(const HitRegion& r, int p) {
  int x = r.x1 + 1 + p, y = r.y1 + 1 + p;
  if (r.label.rfind("IDRAW", 0) == 0) {
    const int inner_w = r.x2 - r.x1 - 4, inner_h = r.y2 - r.y1 - 4;
    if (inner_w > kPixelIconWidth) x += FloorDiv(inner_w - kPixelIconWidth, 2);
    if (inner_h > kPixelIconHeight) y += FloorDiv(inner_h - kPixelIconHeight, 2);
  }
  DrawIcon(r.label, x, y, RoleColour(role::kButtonText));
}

// An arrow whose value is not a valid region number counts as pointing down, which also keeps the
// table access in range.
bool ArrowPointsUp(const HitRegion& arrow) {
  if (arrow.value < 0 || arrow.value > kLastRegion) return false;
  return arrow.y2 < Region(arrow.value).y2;
}

void DrawArrow(const HitRegion& r, int p) {
  // The drawing text below carries a colour and the glyph but no coordinates, so this pixel must
  // be set first to fix where the glyph starts.
  SetPixel(r.x1 + p, r.y2 - FloorDiv(r.y2 - r.y1 - 10, 2) + p, RoleColour(role::kObjectBorder));
  const std::string& arrow = ArrowPointsUp(r) ? g_msgbox.up_arrow : g_msgbox.down_arrow;
  Draw("c" + std::to_string(RoleColour(role::kButtonText)) + arrow);
}

// Draws a button or an arrow button; `first` is the event loop's drawing.
void DrawButtonLike(int n, bool pressed, bool first) {
  HitRegion& r = Region(n);
  const int p = pressed ? 1 : 0;
  // The body is cut to the 640 by 480 screen, while label and icon positions still come from the
  // full rectangle, so a button running off the edge keeps its layout.
  DrawButtonBody(r.x1, r.y1, std::min<int>(r.x2, 639), std::min<int>(r.y2, 479), pressed);
  if (r.kind == kind::kArrowButton) {
    DrawArrow(r, p);
  } else if (r.state == 1) {
    DrawButtonIcon(r, p);
  } else {
    DrawButtonText(r, p, first);
  }
}

// Drop-down arrows go to their own drawer, or are left as they are when none is registered. Other
// kinds pass on to DrawButtonPressed, which ignores whatever is not a button or arrow.
void DrawPressedHook(int n, int buttons, bool pressed) {
  if (n < 0 || n > kLastRegion) return;
  const HitRegion& r = Region(n);
  if (r.kind == kind::kDropDown) {
    if (g_msgbox.dropdown_arrow != nullptr) g_msgbox.dropdown_arrow(n, buttons, pressed);
    return;
  }
  DrawButtonPressed(n, pressed);
}

void DrawRegionHook(int n) {
  if (n < 0 || n > kLastRegion) return;
  if (Region(n).kind == kind::kCheckBox) {
    DrawCheckBoxRegion(n);
  } else {
    DrawButtonRegion(n);
  }
}

// The dialog registered for the message box takes precedence over the event loop's colour hook;
// with neither set, choosing the menu item just redraws the box.
void OpenColourDialog() {
  if (g_msgbox.colour_dialog != nullptr) {
    g_msgbox.colour_dialog(kColourRoleOfBox);
  } else if (g_event_hooks.change_colour != nullptr) {
    g_event_hooks.change_colour(kColourRoleOfBox);
  }
}

// The width is measured in the font selected at the time, so the caller must select the drawing
// font first.
void DrawCentredLine(const std::string& line, int left, int right, int baseline) {
  const int width = TextWidth(line);
  DrawText(line, RoundHalfEven(left + (right - left - width) / 2.0), baseline,
           RoleColour(role::kDialogueText));
}

// Marks the region for redrawing, so the event loop paints it without a direct call from here.
void SetRegion(int n, int x1, int y1, int x2, int y2, int button, int code, int action, int k) {
  DefineRegion(n, x1, y1, x2, y2, button, code, action, k).redraw = 1;
}

}  // namespace

void ResetMsgboxState() {
  g_msgbox = MsgboxState{};
}

void RegisterMsgboxHooks() {
  SetRegionDrawer(kind::kButton, &DrawRegionHook);
  SetRegionDrawer(kind::kArrowButton, &DrawRegionHook);
  SetRegionDrawer(kind::kCheckBox, &DrawRegionHook);
  g_event_hooks.draw_pressed = &DrawPressedHook;
}

void SetArrowTexts(std::string_view up, std::string_view down) {
  g_msgbox.up_arrow = std::string(up);
  g_msgbox.down_arrow = std::string(down);
}

void SetDropDownArrowDrawer(DropDownArrowDrawer drawer) {
  g_msgbox.dropdown_arrow = drawer;
}
void SetMessageBoxColourDialog(ColourDialog dialog) {
  g_msgbox.colour_dialog = dialog;
}

// The order of the lines shapes the corners: the dark bottom and right edges come last and cover
// the ends of the light ones. A pressed body gets just a dark top and left edge, which makes it
// look sunken.
void DrawButtonBody(int x1, int y1, int x2, int y2, bool pressed) {
  DrawBox(x1, y1, x2, y2, RoleColour(role::kObjectBorder));
  const int a = x1 + 1, b = y1 + 1, c = x2 - 1, d = y2 - 1;
  const int face = RoleColour(role::kButtonBgrd);
  FillBox(a, b, c, d, face);
  if (pressed) {
    DrawLine(a, b, c, b, 8);
    DrawLine(a, b, a, d, 8);
    return;
  }
  DrawLine(a, b, c, b, face + 8);
  DrawLine(a, b, a, d, face + 8);
  DrawLine(a + 1, d - 1, c, d - 1, 8);
  DrawLine(a, d, c, d, 8);
  DrawLine(c, b, c, d, 8);
  DrawLine(c - 1, b + 1, c - 1, d, 8);
}

// Selects no font, sets no clip and does not hide the pointer; the caller provides all three. The
// label offset cached here is therefore measured in the font the caller selected.
void DrawButtonRegion(int n) {
  if (n < 0 || n > kLastRegion) return;
  DrawButtonLike(n, false, true);
}

void DrawButtonPressed(int n, bool pressed) {
  if (n < 0 || n > kLastRegion) return;
  const HitRegion& r = Region(n);
  if (r.kind != kind::kButton && r.kind != kind::kArrowButton) return;
  HidePointerForDrawing();
  const int x2 = std::min<int>(r.x2, 639), y2 = std::min<int>(r.y2, 479);
  // The clip keeps the shifted label or icon inside the button. An empty or inverted rectangle,
  // such as one starting beyond column 639, sets no clip.
  if (r.x1 < x2 && r.y1 < y2) SetClip(r.x1, r.y1, x2, y2);
  SelectFontAssignment(kButtonFontSlot);
  DrawButtonLike(n, pressed, false);
  ResetClip();
}

void DrawCheckBoxRegion(int n) {
  if (n < 0 || n > kLastRegion) return;
  HitRegion& r = Region(n);
  ResetClip();  // the label reaches beyond the region's rectangle
  const int width = TextWidth(r.label);
  if (r.x2 == 0) r.x2 = static_cast<int16_t>(r.x1 + width + 5);
  // The box is a square as high as the region: with y1 100 and y2 110 the side is 10 and the label
  // starts 15 pixels right of x1.
  const int side = r.y2 - r.y1;
  const int text_colour = r.state != 0 ? 7 : RoleColour(role::kWindowText);
  DrawText(r.label, r.x1 + side + 5, r.y2, text_colour);
  DrawBox(r.x1, r.y1, r.x1 + side, r.y2, RoleColour(role::kObjectBorder));
  FillBox(r.x1 + 1, r.y1 + 1, r.x1 + side - 1, r.y2 - 1, RoleColour(role::kTextInputBgrd));
  if (r.value == 1) {
    const int mark = RoleColour(role::kTextInputForg);
    DrawLine(r.x1 + 1, r.y1 + 1, r.x1 + side - 1, r.y2 - 1, mark);
    DrawLine(r.x1 + 1, r.y2 - 1, r.x1 + side - 1, r.y1 + 1, mark);
  }
}

// A text 100 wide is raised to 215, giving width 235, left 203 and right 437. For a question the
// 35 pixels not taken by the two buttons form three equal gaps of 11.67, so the buttons start at
// 215 and 326. The halved width is an integer division, so an odd width loses one pixel.
MessageBoxGeometry MessageBoxLayout(int text_width, bool question) {
  MessageBoxGeometry g;
  g.width = std::min(std::max(text_width, kMinTextWidth) + kTextMargin, kMaxBoxWidth);
  g.left = kCentreX - g.width / 2;
  g.right = g.width / 2 + kCentreX;
  if (question) {
    const double u = (g.width - 2.0 * kButtonWidth) / 3.0;
    g.buttons = 2;
    g.button_x1[0] = RoundHalfEven(g.left + u);
    g.button_x1[1] = RoundHalfEven(g.left + 2.0 * u + kButtonWidth);
  } else {
    g.buttons = 1;
    g.button_x1[0] = kSingleButtonX1;
  }
  return g;
}

// Later separators stay in the text: "a||b||c" gives "a" and "b||c". Without a separator the
// second line is empty.
void SplitMessageText(std::string_view text, std::string& line1, std::string& line2) {
  const size_t split = text.find("||");
  if (split == std::string_view::npos) {
    line1 = std::string(text);
    line2.clear();
    return;
  }
  line1 = std::string(text.substr(0, split));
  line2 = std::string(text.substr(split + 2));
}

KeptOverlay KeepOverlay(std::string_view name) {
  KeptOverlay kept;
  kept.name = std::string(name);
  // The copy in memory is taken whether or not the store succeeds, so PutBackOverlay has something
  // to fall back on.
  kept.overlay = g_overlay;
  kept.saved = MouseOverlay(name, 1) == DosError::kNone;
  return kept;
}

void PutBackOverlay(const KeptOverlay& kept) {
  // The store is read back only if saving worked; a failed save or a failed read both end in the
  // copy from memory.
  if (!kept.saved || MouseOverlay(kept.name, 2) != DosError::kNone) g_overlay = kept.overlay;
}

KeptScreenArea KeepScreenArea(std::string_view name, int x1, int y1, int x2, int y2) {
  KeptScreenArea kept;
  kept.name = std::string(name);
  // The corners may come in either order; PutBlock needs the top left one, hence the minimum.
  kept.x1 = std::min(x1, x2);
  kept.y1 = std::min(y1, y2);
  kept.image = CaptureBlock(x1, y1, x2, y2);
  kept.saved = ScreenImage(name, 1, x1, y1, x2, y2) == DosError::kNone;
  return kept;
}

void PutBackScreenArea(const KeptScreenArea& kept) {
  if (!kept.saved || ScreenImage(kept.name, 2) != DosError::kNone)
    PutBlock(kept.x1, kept.y1, kept.image);
}

int MessageBox(std::string_view text, int kind) {
  // A refused box returns 0, which a caller asking a question cannot tell from No.
  if (g_msgbox.open) {
    Beep();
    return 0;
  }
  // The flag is cleared only at the end of the function, so a new early return below this line
  // would block every later message box.
  g_msgbox.open = true;
  const bool question = kind == kQuestionBox;

  // Must come before the text is measured, as the box width and the cutting of long lines depend
  // on this font's widths.
  SelectFontAssignment(kDefaultFontSlot);
  std::string line1, line2;
  SplitMessageText(text, line1, line2);
  const MessageBoxGeometry g =
      MessageBoxLayout(std::max(TextWidth(line1), TextWidth(line2)), question);
  // Lines wider than the widest box are cut to its inside.
  for (std::string* line : {&line1, &line2}) {
    int fit = g.width - kTextMargin;
    if (TextWidth(*line) > fit) *line = FitText(*line, fit);
  }

  // The overlay has to be kept before the loops below wipe it. Clearing all regions and menu texts
  // leaves the windows beneath with nothing that could react while the box is open.
  const KeptOverlay overlay = KeepOverlay("ask");
  for (HitRegion& r : g_overlay.regions)
    r = HitRegion{};
  for (auto& menu : g_overlay.menu_texts)
    menu.fill(std::string());
  g_overlay.menu_title_x.fill(0);

  SetRegion(0, g.button_x1[0], kButtonTop, g.button_x1[0] + kButtonWidth, kButtonBottom, 1, 1, 1,
            kind::kButton);
  Region(0).key = {'\r', ' '};
  Region(0).label = question ? "Yes" : "OK";
  if (question) {
    SetRegion(1, g.button_x1[1], kButtonTop, g.button_x1[1] + kButtonWidth, kButtonBottom, 1, 2, 1,
              kind::kButton);
    Region(1).key = {'\x1b', ' '};
    Region(1).label = "No";
  }
  // The body's rectangle also covers the buttons, but it is defined for button 2 and the buttons
  // for button 1. Its code 50 opens the colour menu in the loop below.
  SetRegion(2, g.left, kBodyTop, g.right, kBodyBottom, 2, kBodyCode, 4, kind::kPlain);
  SetRegion(3, g.left, kTitleTop, g.right, kTitleBottom, 1, 0, 4, kind::kTitleBar);
  Region(3).value = 1;
  Region(3).label = question ? "C o n f i r m" : "M e s s a g e";
  SetRegion(4, g.left + kShadowOffset, kShadowTop, g.right + kShadowOffset, kShadowBottom, 1, 0, 4,
            kind::kShadow);
  // Must run before the first drawing, or the box itself would be saved as the background.
  const KeptScreenArea area =
      KeepScreenArea("ask.tmp", g.left, kTitleTop, g.right + kShadowOffset, kSavedBottom);

  int result = 0;
  bool done = false;
  // Each outer pass paints the box once; the inner loop then polls without repainting. Leaving the
  // inner loop with done still false is how a colour change gets the box drawn again.
  while (!done) {
    // The body and its text; the regions follow at the next poll.
    HidePointerForDrawing();
    SelectFontAssignment(kDefaultFontSlot);
    FillBox(g.left, kTitleTop, g.right, kBodyBottom, RoleColour(role::kDialogueBgrd));
    DrawBox(g.left, kTitleTop, g.right, kBodyBottom, RoleColour(role::kObjectBorder));
    DrawCentredLine(line1, g.left, g.right, kLine1Baseline);
    DrawCentredLine(line2, g.left, g.right, kLine2Baseline);
    // The fill has just painted over the button and title areas, so every region has to be drawn
    // again, also after a colour change.
    g_events.redraw_all = true;

    for (;;) {
      const int code = PollEvent(0);
      const std::string key = g_events.last_key;
      if (code == 0 && key.empty()) continue;
      if (code == kBodyCode) {
        // The pop-up items are shared by the whole program, so the caller's own items are set
        // aside and put back once this menu closes.
        const std::array<std::string, kPopupItemCount> kept = g_menus.popup_items;
        ClearPopupItems();
        g_menus.popup_items[0] = "Change Color...";
        const int chosen = PopupMenu("");
        g_menus.popup_items = kept;
        if (chosen == 0) {
          OpenColourDialog();
          break;  // draw the box again in its new colours
        }
        // A cancelled menu restores the screen beneath it, so the box needs no repainting.
        continue;
      }
      // Code 1 comes from the OK or Yes button. Any other code or key, such as code 2 from No,
      // still closes the box but leaves the result at 0.
      if (code == 1 || key == "\r") result = 1;
      done = true;
      break;
    }
  }

  HidePointerForDrawing();
  PutBackOverlay(overlay);
  PutBackScreenArea(area);
  g_events.last_key.clear();  // the answering key is not left for the window beneath
  g_msgbox.open = false;
  return result;
}
