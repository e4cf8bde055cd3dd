/*
 * Draws a menu bar and runs its pull-down menus and a free pop-up menu, each in a polling loop of
 * its own. Both kinds measure their texts, choose a place, keep the screen beneath, draw, put
 * their own hit regions in the table, follow pointer and keys, and then restore what they covered.
 * A button still down at opening leads to a tracking loop where the release decides; otherwise
 * clicks and keys do. Bar titles, their items and positions live in g_overlay, pop-up items and
 * the last bar choice in g_menus. The shared region table may be wiped only between KeepOverlay
 * and PutBackOverlay.
 */
#include "toolkit/menus.h"

#include <algorithm>
#include <cmath>

#include "common/settings.h"
#include "platform/input.h"
#include "platform/screen.h"
#include "toolkit/events.h"
#include "toolkit/fonts.h"
#include "toolkit/frames.h"
#include "toolkit/msgbox.h"
#include "toolkit/overlays.h"
#include "toolkit/regions.h"

MenusState g_menus;

namespace {

constexpr int kLastRegion = kRegionCount - 1;
// Entry 0 of a menu is its title, so items are numbered from 1 up to this entry.
constexpr int kLastMenuItem = kMenuTexts - 1;  // 20
constexpr int kTitleGap = 10;                  // between titles on the bar
constexpr int kTitleMargin = 5;                // highlight beyond a title's ends

// Rounds down for negative values too, where C++ integer division rounds toward zero: -3 / 2 gives
// -2 here, not -1. Centring a title wider than its box relies on this.
int FloorDiv(int a, int b) {
  return static_cast<int>(std::floor(static_cast<double>(a) / b));
}

// Reduced to 0 or 1 because callers multiply by it: 3 * Flag(2) adds three pixels for the 3-D look
// or none. Flag 3 turns on the zoom effect, flag 4 lets a menu follow the pointer without a click.
int Flag(int n) {
  return g_settings.environment_flags[static_cast<size_t>(n)] != 0 ? 1 : 0;
}

HitRegion& Region(int n) {
  return g_overlay.regions[static_cast<size_t>(n)];
}

void HidePointerForDrawing() {
  PollEvent(2);
}

// All four edges count as inside.
bool Holds(int x1, int y1, int x2, int y2, int x, int y) {
  return x1 <= x && x <= x2 && y1 <= y && y <= y2;
}

void SetRegion(int n, int x1, int y1, int x2, int y2, int button, int code, int action) {
  DefineRegion(n, x1, y1, x2, y2, button, code, action, kind::kPlain);
}

// Wipes the whole table, including the bar's own region, so the overlay must have been kept and
// any region still needed copied first.
void ClearRegions() {
  for (HitRegion& r : g_overlay.regions)
    r = HitRegion{};
}

// Keys of an open menu.
enum class MenuKey { kNone, kUp, kDown, kLeft, kRight, kEnter, kEscape, kOther };

// Arrow keys arrive in two forms, as a zero byte followed by a scan code or as one control
// character from 28 to 31; both give the same result. An empty string means that no key was
// pressed.
MenuKey ClassifyKey(const std::string& key) {
  if (key.empty()) return MenuKey::kNone;
  if (key.size() == 2 && key[0] == '\0') {
    // Without the cast, a scan code above 127 would turn negative where char is signed and match
    // no case.
    switch (static_cast<unsigned char>(key[1])) {
      case scan::kUp:
        return MenuKey::kUp;
      case scan::kDown:
        return MenuKey::kDown;
      case scan::kLeft:
        return MenuKey::kLeft;
      case scan::kRight:
        return MenuKey::kRight;
      default:
        return MenuKey::kOther;
    }
  }
  switch (key[0]) {
    case 30:
      return MenuKey::kUp;
    case 31:
      return MenuKey::kDown;
    case 29:
      return MenuKey::kLeft;
    case 28:
      return MenuKey::kRight;
    case '\r':
      return MenuKey::kEnter;
    case 27:
      return MenuKey::kEscape;
    default:
      return MenuKey::kOther;
  }
}

// The text of an item that cannot be chosen: engraved, a light copy one
// pixel right and down under a dark one, as the frames' edges are drawn.
void DrawGreyedText(const std::string& text, int x, int baseline) {
  const int face = RoleColour(role::kMenuBgrd);
  // The light copy goes first so that the dark one lies on top. Adding 8 gives the bright partner
  // of a dark colour: face 7 gives 15 under 8. A face of 8 would hide dark text of colour 8, so 0
  // is used there.
  DrawText(text, x + 1, baseline + 1, face < 8 ? face + 8 : 15);
  DrawText(text, x, baseline, face == 8 ? 0 : 8);
}

// An item drawn highlighted or normal. Rows are given by the baseline of the
// item's text; the highlight runs from 12 pixels above it to 1 below (4 more
// with the 3-D look). An unavailable item is never highlighted.
void DrawMenuItem(const std::string& text, int left, int right, int baseline, bool on,
                  bool unavailable = false) {
  if (unavailable) {
    SelectFontAssignment(kMenuFontSlot);
    // The same box as for an available item, so nothing of an earlier drawing stays behind the
    // greyed text.
    FillBox(left + 3, baseline - 12, right - 3, baseline + 1 + 3 * Flag(2),
            RoleColour(role::kMenuBgrd));
    DrawGreyedText(text, left + 5, baseline);
    return;
  }
  const int flag_3d = Flag(2);
  const int y1 = baseline - 12, y2 = baseline + 1 + 3 * flag_3d;
  const int face = RoleColour(role::kMenuBgrd);
  SelectFontAssignment(kMenuFontSlot);
  FillBox(left + 3, y1, right - 3, y2, on ? RoleColour(role::kMenuHilight) : face);
  int shift = 0;
  if (on && flag_3d != 0) {
    // Dark lines at the top and left and light ones at the bottom and right make the item look
    // pressed in; the text moves one pixel right and down with it.
    DrawLine(left + 3, y1, right - 3, y1, 8);
    DrawLine(left + 3, y1, left + 3, y2, 8);
    DrawLine(left + 3, y2, right - 3, y2, face + 8);
    DrawLine(right - 3, y1, right - 3, y2, face + 8);
    shift = 1;
  }
  DrawText(text, left + 5 + shift, baseline + shift,
           RoleColour(on ? role::kMenuHilightText : role::kMenuTextForg));
}

// ---------------------------------------------------------------------------
// Pop-up menu
// ---------------------------------------------------------------------------

struct Popup {
  PopupPlacement at;
  // Index of the last item, counted from 0, not the number of items.
  int last = 0;
};

// The highlight of item 0 starts at top + 6, since it begins 12 pixels above the baseline.
// PopupItemAt starts the item's hit area at top + 4; change the two together.
int PopupBaseline(const Popup& p, int item) {
  return p.at.top + kMenuRowPixels * item + 18;
}

// The range check also covers -1, the value for no highlighted item, so callers may pass it and
// nothing is drawn or chosen.
bool PopupItemAvailable(int item) {
  return item >= 0 && item < kPopupItemCount &&
         !g_menus.popup_unavailable[static_cast<size_t>(item)];
}

void HighlightPopupItem(const Popup& p, int item, bool on) {
  if (!PopupItemAvailable(item)) return;
  HidePointerForDrawing();
  DrawMenuItem(g_menus.popup_items[static_cast<size_t>(item)], p.at.left, p.at.right,
               PopupBaseline(p, item), on);
}

// Moves the highlight to `item` when it can be chosen.
void MovePopupHighlight(const Popup& p, int& current, int item) {
  // Moving onto an unavailable item leaves the old highlight in place, so the current item is
  // either one that can be chosen or -1.
  if (item == current || !PopupItemAvailable(item)) return;
  HighlightPopupItem(p, current, false);
  current = item;
  HighlightPopupItem(p, current, true);
}

// The next available item from `from` in steps of `step` (+1 or -1),
// wrapping round the ends; `from` itself when no other is available.
int NextAvailable(const Popup& p, int from, int step) {
  int item = from;
  // The p.last + 1 steps make one full round and end the search even when no item is available.
  // With last = 3, from = 3 and step = 1 it tries 0, 1, 2 and then 3 itself.
  for (int i = 0; i <= p.last; ++i) {
    item += step;
    if (item > p.last) item = 0;
    if (item < 0) item = p.last;
    if (PopupItemAvailable(item)) return item;
  }
  return from;
}

// Points above the first row or below the last are drawn to the nearest item, so the menu's
// borders act as part of the end rows.
int PopupItemAt(const Popup& p, int y) {
  return std::clamp(FloorDiv(y - p.at.top - 4, kMenuRowPixels), 0, p.last);
}

// The frame begins at top + 3, and a title bar reaches from top - 14 down to top + 4, overlapping
// it. Whoever keeps the screen beneath must therefore include the strip above top when there is a
// title.
void DrawPopupBody(const Popup& p, std::string_view title) {
  const int left = p.at.left, right = p.at.right, top = p.at.top;
  const int bottom = p.at.bottom + 3 * Flag(2);
  const int face = RoleColour(role::kMenuBgrd);
  FillBox(left + 2, top + 5, right - 2, bottom - 2, face);
  DrawLine(left + 1, top + 4, right - 1, top + 4, face + 8);
  DrawLine(left + 1, top + 5, left + 1, bottom - 1, face + 8);
  DrawLine(left + 2, bottom - 1, right - 1, bottom - 1, 8);
  DrawLine(right - 1, top + 5, right - 1, bottom - 2, 8);
  DrawBox(left, top + 3, right, bottom, RoleColour(role::kObjectBorder));

  SelectFontAssignment(kMenuFontSlot);
  if (!title.empty()) {
    const int bar = RoleColour(role::kTitleBarBgrd);
    FillBox(left, top - 14, right, top + 4, bar);
    DrawBox(left, top - 14, right, top + 4, 0);
    DrawLine(left + 1, top - 13, left + 1, top + 4, bar + 8);
    DrawLine(left + 2, top - 13, right - 1, top - 13, bar + 8);
    DrawLine(right - 1, top - 12, right - 1, top + 4, 8);
    const int x = left + FloorDiv(right - left - TextWidth(title), 2);
    DrawText(title, x, top + 1, RoleColour(role::kTitleBarText));
    // The second copy one pixel to the right makes the title bold.
    DrawText(title, x + 1, top + 1, RoleColour(role::kTitleBarText));
  }
  for (int i = 0; i <= p.last; ++i) {
    const std::string& text = g_menus.popup_items[static_cast<size_t>(i)];
    if (PopupItemAvailable(i)) {
      DrawText(text, left + 5, PopupBaseline(p, i), RoleColour(role::kMenuTextForg));
    } else {
      DrawGreyedText(text, left + 5, PopupBaseline(p, i));
    }
  }
}

// The button is still down when the menu opens: the highlight follows the
// pointer until the release, which chooses the item under it.
int TrackHeldPopup(const Popup& p, int& current) {
  bool inside = false;
  int y = 0;
  for (;;) {
    PollEvent(4);
    const MouseState m = ReadMouse();
    inside = Holds(p.at.left, p.at.top, p.at.right, p.at.bottom, m.x, m.y);
    y = m.y;
    if (inside) MovePopupHighlight(p, current, PopupItemAt(p, m.y));
    // Tested after the highlight has moved, so on a release over an available item `current` is
    // already that item. The last y is kept for the check below the loop.
    if (m.buttons == 0) break;
  }
  // Released over an item that cannot be chosen: nothing chosen.
  return inside && PopupItemAvailable(PopupItemAt(p, y)) ? current : -1;
}

// Returns the chosen index or -1. The button state on entry selects between press, drag and
// release on the one hand and separate clicks or keys on the other.
int RunPopup(const Popup& p, int& current) {
  if (ReadMouse().buttons != 0) return TrackHeldPopup(p, current);
  for (;;) {
    const int code = PollEvent(0);
    // Copied before the highlight moves, because drawing it polls again through
    // HidePointerForDrawing and the key of this poll is still to be examined below.
    const std::string key = g_events.last_key;
    // The codes are those PopupMenuAt gave its regions: 1 is the menu itself, 2 the whole screen
    // around it.
    if (code == 1) {
      const int under = PopupItemAt(p, g_events.event_y);
      MovePopupHighlight(p, current, under);
      // A resting pointer moves the highlight without choosing. A click on an unavailable item
      // does nothing, and the menu stays open.
      if (g_events.click_kind != kRestingClick && PopupItemAvailable(under)) {
        PauseSeconds(kMenuChoiceSeconds);
        return current;
      }
    } else if (code == 2) {
      return -1;
    }
    switch (ClassifyKey(key)) {
      case MenuKey::kUp:
        MovePopupHighlight(p, current, NextAvailable(p, current, -1));
        break;
      case MenuKey::kDown:
        MovePopupHighlight(p, current, NextAvailable(p, current, 1));
        break;
      case MenuKey::kEscape:
        return -1;
      case MenuKey::kEnter:
        // Enter closes the menu in either case; `current` is -1 when no item could be highlighted.
        return PopupItemAvailable(current) ? current : -1;
      default:
        break;
    }
  }
}

// ---------------------------------------------------------------------------
// Menu bar and pull-down menus
// ---------------------------------------------------------------------------

std::string& MenuText(int menu, int entry) {
  return g_overlay.menu_texts[static_cast<size_t>(menu)][static_cast<size_t>(entry)];
}
// Relative to the bar's left edge; callers add bar.x1.
int TitleX(int menu) {
  return g_overlay.menu_title_x[static_cast<size_t>(menu)];
}

// Counting ends at the first empty title, so a menu stored behind a gap is neither drawn nor
// found.
int MenuCount() {
  int count = 0;
  while (count < kMenuCount && !MenuText(count, 0).empty())
    ++count;
  return count;
}

// Returns 0 for a menu that has a title but no items; the code for open menus tests for that
// before it chooses anything.
int LastItem(int menu) {
  int last = 0;
  while (last < kLastMenuItem && !MenuText(menu, last + 1).empty())
    ++last;
  return last;
}

// A bar from y 0 to 20 gives 0 + 10 + 6 = 16.
int BarBaseline(const HitRegion& bar) {
  return bar.y1 + FloorDiv(bar.y2 - bar.y1, 2) + 6;
}

// The menu whose title area (5 pixels beyond each end) holds x, or -1.
int TitleUnder(const HitRegion& bar, int x) {
  SelectFontAssignment(kMenuFontSlot);
  const int count = MenuCount();
  for (int menu = 0; menu < count; ++menu) {
    const int start = bar.x1 + TitleX(menu);
    const int width = TextWidth(MenuText(menu, 0));
    // Title areas can share a pixel, and then the left menu wins. A title at 10 with width 40
    // covers 5 to 55, and the next one, placed at 60, begins at 55 as well.
    if (x >= start - kTitleMargin && x <= start + width + kTitleMargin) return menu;
  }
  return -1;
}

// Also settles the title positions that TitleUnder, HighlightTitle and RunPulldown read later, so
// the bar has to be drawn after its titles change and before a menu is opened.
void DrawMenuBar(int n) {
  HitRegion& bar = Region(n);
  const int x1 = bar.x1, y1 = bar.y1;
  const int x2 = std::min<int>(bar.x2, 639), y2 = std::min<int>(bar.y2, 479);
  const int face = RoleColour(role::kMenuBgrd);
  FillBox(x1 + 1, y1 + 1, x2 - 1, y2 - 1, face);
  DrawBox(x1, y1, x2, y2, RoleColour(role::kObjectBorder));
  DrawLine(x1 + 1, y1 + 1, x2 - 1, y1 + 1, face + 8);
  DrawLine(x1 + 1, y1 + 1, x1 + 1, y2 - 1, face + 8);
  DrawLine(x1 + 1, y2 - 1, x2 - 1, y2 - 1, 8);

  SelectFontAssignment(kMenuFontSlot);
  const int span = bar.x2 - bar.x1;
  int p = kTitleGap;
  const int count = MenuCount();
  for (int menu = 0; menu < count; ++menu) {
    const int width = TextWidth(MenuText(menu, 0));
    // A reference, so that the position found here is stored in the overlay.
    int& position = g_overlay.menu_title_x[static_cast<size_t>(menu)];
    // A stored position is kept if it clears the previous title and fits. With span 200, a title
    // of width 50 stored at 0 moves to 10 and p becomes 70; one of width 40 stored at 120 stays,
    // and p becomes 170. A third of width 30 stored at 0 needs 210, so it is dropped.
    if (position >= p && position + width <= span) {
      p = position + width + kTitleGap;
    } else if (p + width + kTitleGap < span) {
      position = p;
      p += width + kTitleGap;
    } else {
      // Emptying the title removes it from the overlay's list, and since counting stops there, the
      // menus behind it go as well.
      MenuText(menu, 0).clear();  // the bar ends before this title
      break;
    }
  }
  if (x1 < x2 && y1 < y2) SetClip(x1, y1, x2, y2);
  // Counted again because the loop above may have cut the list short.
  const int menus = MenuCount();
  for (int menu = 0; menu < menus; ++menu)
    DrawText(MenuText(menu, 0), x1 + TitleX(menu), BarBaseline(bar),
             RoleColour(role::kMenuTextForg));
}

// A title on the bar highlighted or normal. The normal look also puts back
// the bar's own edge lines that the highlight covered.
void HighlightTitle(const HitRegion& bar, int menu, bool on) {
  HidePointerForDrawing();
  SelectFontAssignment(kMenuFontSlot);
  const std::string& title = MenuText(menu, 0);
  const int x = bar.x1 + TitleX(menu);
  const int x1 = x - kTitleMargin, x2 = x + TextWidth(title) + kTitleMargin;
  const int y1 = bar.y1 + 1, y2 = bar.y2 - 1;
  const int face = RoleColour(role::kMenuBgrd);
  // A title may end exactly at the bar's right edge, where its highlight would run 5 pixels past
  // it. The clip keeps the highlight off the border and the screen beyond.
  SetClip(bar.x1 + 1, bar.y1 + 1, std::min<int>(bar.x2, 639) - 1, std::min<int>(bar.y2, 479) - 1);
  FillBox(x1, y1, x2, y2, on ? RoleColour(role::kMenuHilight) : face);
  int shift = 0;
  if (on && Flag(2) != 0) {
    DrawLine(x1, y1, x2, y1, 8);
    DrawLine(x1, y1, x1, y2, 8);
    DrawLine(x1, y2, x2, y2, face + 8);
    DrawLine(x2, y1, x2, y2, face + 8);
    shift = 1;
  } else if (!on) {
    // In the bar's own order: left and top light, then the bottom dark.
    if (x1 <= bar.x1 + 1) DrawLine(bar.x1 + 1, y1, bar.x1 + 1, y2, face + 8);
    DrawLine(x1, y1, x2, y1, face + 8);
    DrawLine(x1, y2, x2, y2, 8);
  }
  DrawText(title, x + shift, BarBaseline(bar) + shift,
           RoleColour(on ? role::kMenuHilightText : role::kMenuTextForg));
  // RunPulldown draws the menu body after this, outside the bar, so the clip must not remain.
  ResetClip();
}

struct Pulldown {
  PulldownPlacement at;
  int menu = 0;
  int last = 0;
};

// Items count from 1 here, unlike in the pop-up menu. PulldownItemAt relies on the same layout,
// with the hit area of item 1 starting at top + 5.
int PulldownBaseline(const Pulldown& p, int item) {
  return p.at.top + kMenuRowPixels * item - 2;
}

void HighlightPulldownItem(const Pulldown& p, int item, bool on) {
  // RunPulldown starts with item 1 even when the menu has none; this check makes that draw
  // nothing.
  if (item < 1 || item > p.last) return;
  HidePointerForDrawing();
  DrawMenuItem(MenuText(p.menu, item), p.at.left, p.at.right, PulldownBaseline(p, item), on);
}

void MovePulldownHighlight(const Pulldown& p, int& current, int item) {
  if (item == current) return;
  HighlightPulldownItem(p, current, false);
  current = item;
  HighlightPulldownItem(p, current, true);
}

int PulldownItemAt(const Pulldown& p, int y) {
  // std::clamp requires its lower bound not to exceed the upper one, so an empty menu uses 1 for
  // both. Callers test p.last before they use the result.
  return std::clamp(FloorDiv(y - p.at.top - 5, kMenuRowPixels) + 1, 1, std::max(p.last, 1));
}

void DrawPulldownBody(const Pulldown& p) {
  const int left = p.at.left, right = p.at.right, top = p.at.top, bottom = p.at.bottom;
  const int face = RoleColour(role::kMenuBgrd);
  FillBox(left + 2, top + 2, right - 2, bottom - 2, face);
  DrawLine(left + 1, top + 1, left + 1, bottom - 1, face + 8);
  DrawLine(left + 1, top + 1, right - 1, top + 1, face + 8);
  DrawLine(right - 1, top + 1, right - 1, bottom - 1, 8);
  DrawLine(left + 1, bottom - 1, right - 1, bottom - 1, 8);
  DrawBox(left, top, right, bottom, RoleColour(role::kObjectBorder));
  // With the 3-D look the top border turns dark and the light line below it is painted over with
  // the face colour, except for its two end pixels.
  if (Flag(2) != 0) {
    DrawLine(left, top, right, top, 8);
    DrawLine(left + 2, top + 1, right - 2, top + 1, face);
  }
  SelectFontAssignment(kMenuFontSlot);
  for (int e = 1; e <= p.last; ++e)
    DrawText(MenuText(p.menu, e), left + 5, PulldownBaseline(p, e),
             RoleColour(role::kMenuTextForg));
}

// How one open menu ended.
struct PulldownEnd {
  // -1 here means the menu was opened and left without a choice.
  int item = -1;         // the chosen item, -1 when nothing was chosen
  int open_next = -1;    // a menu to open instead
  bool no_menu = false;  // nothing chosen and no menu named (chosen menu -1)
};

// Wraps to menu 0 after the last title. With a single menu on the bar, the right arrow therefore
// closes it and opens it again.
int NextMenu(int menu) {
  const int next = menu + 1;
  return next >= kMenuCount || MenuText(next, 0).empty() ? 0 : next;
}

int PreviousMenu(int menu) {
  // The lower limit of 0 keeps the result a valid index even if the bar has no titles.
  return menu > 0 ? menu - 1 : std::max(MenuCount() - 1, 0);
}

// Runs until the button is released. A release inside the menu chooses the highlighted item, one
// over another title opens that menu, and one anywhere else, the menu's own title included, closes
// it without a choice.
PulldownEnd TrackHeldPulldown(const HitRegion& bar, const Pulldown& p, int& current) {
  for (;;) {
    PollEvent(4);
    const MouseState m = ReadMouse();
    const bool inside = Holds(p.at.left, p.at.top, p.at.right, p.at.bottom, m.x, m.y);
    if (inside && p.last > 0) MovePulldownHighlight(p, current, PulldownItemAt(p, m.y));
    if (m.buttons != 0) continue;
    PulldownEnd end;
    if (inside) {
      if (p.last > 0) end.item = current;
    } else if (Holds(bar.x1, bar.y1, bar.x2, bar.y2, m.x, m.y)) {
      const int under = TitleUnder(bar, m.x);
      if (under >= 0 && under != p.menu) end.open_next = under;
    }
    return end;
  }
}

// Handles the region codes set in RunPulldown: 1 the menu, 4 its own title, 3 the rest of the bar,
// 2 the rest of the screen. An event that does not end the menu still goes on to the key switch.
PulldownEnd LoopPulldown(const HitRegion& bar, const Pulldown& p, int& current) {
  const bool follow = Flag(4) != 0;
  for (;;) {
    const int code = PollEvent(0);
    const std::string key = g_events.last_key;
    PulldownEnd end;
    switch (code) {
      case 1:
        if (p.last > 0) MovePulldownHighlight(p, current, PulldownItemAt(p, g_events.event_y));
        if (g_events.click_kind != kRestingClick) {
          PauseSeconds(kMenuChoiceSeconds);
          if (p.last > 0) end.item = current;
          return end;
        }
        break;
      case 2:
      case 4:
        return end;
      case 3: {
        // Without the follow flag an event on the bar just closes the menu; with it, reaching
        // another title is enough to open that one.
        if (!follow) return end;
        const int under = TitleUnder(bar, g_events.event_x);
        const bool click = g_events.click_kind != kRestingClick;
        if ((under >= 0 && under != p.menu) || click) {
          if (under < 0) {
            // A click on the bar between titles names no menu, which PullDownMenu reports
            // differently from a menu left without a choice.
            end.no_menu = true;
          } else if (under != p.menu) {
            end.open_next = under;
          }
          return end;
        }
        break;
      }
      default:
        break;
    }
    switch (ClassifyKey(key)) {
      case MenuKey::kUp:
        // Up from the first item goes to the last, and Down from the last goes to the first.
        if (p.last > 0) MovePulldownHighlight(p, current, current <= 1 ? p.last : current - 1);
        break;
      case MenuKey::kDown:
        if (p.last > 0) MovePulldownHighlight(p, current, current >= p.last ? 1 : current + 1);
        break;
      case MenuKey::kLeft:
        end.open_next = PreviousMenu(p.menu);
        return end;
      case MenuKey::kRight:
        end.open_next = NextMenu(p.menu);
        return end;
      case MenuKey::kEscape:
        return end;
      case MenuKey::kEnter:
        if (p.last > 0) end.item = current;
        return end;
      default:
        break;
    }
  }
}

// Opens one menu of the bar, runs it and closes it again.
PulldownEnd RunPulldown(const HitRegion& bar, int menu) {
  Pulldown p;
  p.menu = menu;
  p.last = LastItem(menu);
  SelectFontAssignment(kMenuFontSlot);
  const int title_width = TextWidth(MenuText(menu, 0));
  int widest = title_width;
  for (int e = 1; e <= p.last; ++e)
    widest = std::max(widest, TextWidth(MenuText(menu, e)));
  p.at = PlacePulldown(bar.x1 + TitleX(menu) - kTitleMargin, title_width, widest, p.last, bar.y2);

  HidePointerForDrawing();
  // Must be kept before the title highlight and the menu are drawn, or putting it back would bring
  // parts of them back. A menu placed at the top of the screen can cover the bar too.
  const KeptScreenArea area =
      KeepScreenArea("pulldown.tmp", p.at.left, p.at.top, p.at.right, p.at.bottom);
  HighlightTitle(bar, menu, true);
  if (Flag(3) != 0)
    ZoomRectangle(p.at.left, p.at.top, p.at.right, p.at.bottom - 2, 0, p.at.vertical, 4,
                  RoleColour(role::kMenuBgrd), true, true, kZoomStepSeconds);
  DrawPulldownBody(p);

  const bool follow = Flag(4) != 0;
  const int title_x = bar.x1 + TitleX(menu);
  // The regions of the bar or of the previously opened menu go first; `bar` is the caller's copy
  // and is not affected.
  ClearRegions();
  // The regions overlap, from the menu outwards to the whole screen: the title lies within the
  // bar, and the bar within the screen. Flag 4 changes the action values here and the handling in
  // LoopPulldown, so the two belong together.
  SetRegion(0, p.at.left, p.at.top, p.at.right, p.at.bottom, 0, 1, follow ? -1 : 1);
  SetRegion(1, title_x - kTitleMargin, bar.y1, title_x + title_width + kTitleMargin, bar.y2, 1, 4,
            follow ? 1 : 0);
  SetRegion(2, bar.x1, bar.y1, bar.x2, bar.y2, 1, 3, follow ? -1 : 0);
  SetRegion(3, 0, 0, 640, 480, 0, 2, 0);
  int current = 1;
  HighlightPulldownItem(p, current, true);

  const PulldownEnd end =
      ReadMouse().buttons != 0 ? TrackHeldPulldown(bar, p, current) : LoopPulldown(bar, p, current);

  HidePointerForDrawing();
  PutBackScreenArea(area);
  HighlightTitle(bar, menu, false);
  return end;
}

void DrawMenuBarHook(int n) {
  PullDownMenu(n, 1, 0);
}

// Menu -1 means the title under the event's x. The result is true only when an item was chosen.
bool OpenPulldownHook(int n) {
  return PullDownMenu(n, 0, -1) != 0;
}

// The items pass through the shared g_menus lists, so the previous contents are saved and put back
// around the call. Items beyond kPopupItemCount are dropped, an empty text ends the menu, and a
// short `unavailable` list leaves the remaining items available.
int PopupMenuHook(const std::vector<std::string>& items, const std::vector<bool>& unavailable,
                  int x, int y) {
  const std::array<std::string, kPopupItemCount> kept = g_menus.popup_items;
  const std::array<bool, kPopupItemCount> kept_unavailable = g_menus.popup_unavailable;
  ClearPopupItems();
  const size_t count = std::min<size_t>(items.size(), kPopupItemCount);
  for (size_t i = 0; i < count; ++i) {
    g_menus.popup_items[i] = items[i];
    g_menus.popup_unavailable[i] = i < unavailable.size() && unavailable[i];
  }
  const int chosen = PopupMenuAt("", x, y);
  g_menus.popup_items = kept;
  g_menus.popup_unavailable = kept_unavailable;
  return chosen;
}

}  // namespace

void ResetMenusState() {
  g_menus = MenusState{};
}

void ClearPopupItems() {
  g_menus.popup_items.fill(std::string());
  g_menus.popup_unavailable.fill(false);
}

void RegisterMenuHooks() {
  SetRegionDrawer(kind::kMenuTitle, &DrawMenuBarHook);
  // Sets two members of the hook table, so assigning the whole table afterwards would lose them.
  g_event_hooks.open_pulldown = &OpenPulldownHook;
  g_event_hooks.popup_menu = &PopupMenuHook;
}

// Chooses left, right, top and bottom for a pop-up near (x, y), preferably above the point. Each
// horizontal case is widest + 10 wide and each vertical case rows + 22 high, where rows is
// kMenuRowPixels times the last index. The directions tell ZoomRectangle which way to grow.
PopupPlacement PlacePopup(int x, int y, int widest, int last_item, bool has_title, int flag_3d) {
  PopupPlacement at;
  const int drop = 3 * flag_3d;
  if (y + drop > 479) y -= 3;
  // With widest = 100, x = 600 would pass the right edge and gives 529 to 639; x = 200 gives 190
  // to 300; x = 5 leaves no space for the shift of 10 and gives 5 to 115.
  if (widest + x + 11 > 640) {
    at.left = 629 - widest;
    at.right = 639;
    at.horizontal = -1;
  } else if (x - 10 > 0) {
    at.left = x - 10;
    at.right = x + widest;
  } else {
    at.left = x;
    at.right = x + widest + 10;
  }
  // The title is drawn above `top`, so its height is set aside separately.
  const int t = has_title ? kMenuRowPixels : 0;
  const int rows = kMenuRowPixels * last_item;
  // For a single item without a title rows is 0: y = 100 gives 77 to 99 above the point, while y =
  // 10 has too little space and gives 12 to 34 below it. If neither fits, the menu starts at the
  // top of the screen.
  if (y - t - rows - 23 >= 0) {
    at.top = y - rows - 23;
    at.bottom = y - 1;
    at.vertical = -1;
  } else if (rows + drop + y + 40 < 480) {
    at.top = y + t + 2;
    at.bottom = y + rows + t + 24;
  } else {
    at.top = t;
    at.bottom = rows + t + 22;
  }
  return at;
}

PulldownPlacement PlacePulldown(int menu_left, int title_width, int widest, int last_item,
                                int bar_y2) {
  PulldownPlacement at;
  const int l = menu_left;
  // With widest = 120, a menu at 550 would reach past 640 and is moved to 509 to 639; at 100 it
  // stays and covers 100 to 230.
  if (widest + l + 11 > 640) {
    if (widest + l + 11 > 640 - l) {
      at.left = 640 - widest - 11;
      at.right = 639;
    } else {
      at.right = l + title_width;
      at.left = at.right - widest - 11;
    }
  } else {
    at.left = l;
    at.right = l + widest + 10;
  }
  const int rows = kMenuRowPixels * last_item;
  // The menu hangs from the bar's bottom line if it fits, sharing that row; otherwise it goes
  // upwards from there, and as a last resort starts at row 0. An empty menu under a bar ending at
  // 20 covers 20 to 24.
  if (rows + bar_y2 + 19 < 480) {
    at.top = bar_y2;
    at.bottom = bar_y2 + rows + 4;
  } else if (bar_y2 - rows - 5 >= 0) {
    at.top = bar_y2 - rows - 5;
    at.bottom = bar_y2 - 2;
    at.vertical = -1;
  } else {
    at.top = 0;
    at.bottom = rows + 4;
  }
  return at;
}

int PopupMenu(std::string_view title) {
  return PopupMenuAt(title, g_events.event_x, g_events.event_y);
}

int PopupMenuAt(std::string_view title, int x, int y) {
  Popup p;
  p.last = -1;
  while (p.last + 1 < kPopupItemCount && !g_menus.popup_items[size_t(p.last + 1)].empty())
    ++p.last;
  // Returns before anything is kept or drawn, so there is nothing to restore.
  if (p.last < 0) return -1;  // nothing to choose from

  SelectFontAssignment(kMenuFontSlot);
  int widest = TextWidth(title);
  for (int i = 0; i <= p.last; ++i)
    widest = std::max(widest, TextWidth(g_menus.popup_items[size_t(i)]));
  const int flag_3d = Flag(2);
  p.at = PlacePopup(x, y, widest, p.last, !title.empty(), flag_3d);
  const int t = title.empty() ? 0 : kMenuRowPixels;
  const int drop = 3 * flag_3d;

  HidePointerForDrawing();
  // Saves the regions of the window beneath before ClearRegions wipes them.
  const KeptOverlay overlay = KeepOverlay("popup");
  // Includes the title strip above the menu and the extra rows of the 3-D look below it, both of
  // which DrawPopupBody paints.
  const KeptScreenArea area =
      KeepScreenArea("popup.tmp", p.at.left, p.at.top - t, p.at.right, p.at.bottom + drop);
  if (Flag(3) != 0)
    ZoomRectangle(p.at.left, p.at.top + 3, p.at.right - 2, p.at.bottom + drop, p.at.horizontal,
                  p.at.vertical, 3, RoleColour(role::kMenuBgrd), true, true, kZoomStepSeconds);
  DrawPopupBody(p, title);

  ClearRegions();
  SetRegion(0, p.at.left, p.at.top, p.at.right, p.at.bottom, 0, 1, Flag(4) != 0 ? -1 : 1);
  SetRegion(1, 0, 0, 640, 480, 0, 2, 0);
  // The highlight starts on the last item, or the nearest one above it that
  // can be chosen; -1 when none can.
  int current = PopupItemAvailable(p.last) ? p.last : NextAvailable(p, p.last, -1);
  // NextAvailable returns its starting item when it finds no other, and that item may itself be
  // unavailable.
  if (!PopupItemAvailable(current)) current = -1;
  HighlightPopupItem(p, current, true);

  const int chosen = RunPopup(p, current);

  HidePointerForDrawing();
  PutBackScreenArea(area);
  PutBackOverlay(overlay);
  g_events.last_key.clear();  // the menu's keys are not left for the window beneath
  return chosen;
}

int PullDownMenu(int region, int mode, int menu) {
  if (region < 0 || region > kLastRegion) return 0;
  if (mode == 1) {
    DrawMenuBar(region);
    return 0;
  }
  if (mode != 0) return 0;

  // A copy, not a reference: the next steps clear the region table, yet the bar's corners are
  // needed until the last menu is closed.
  const HitRegion bar = Region(region);
  const KeptOverlay overlay = KeepOverlay("pulldown");
  ClearRegions();
  if (menu == -1) menu = TitleUnder(bar, g_events.event_x);
  if (menu < 0 || menu >= kMenuCount || MenuText(menu, 0).empty()) {
    g_menus.chosen_menu = -1;
    // Item 0 goes with menu -1 when no menu was opened; a menu opened but left without a choice
    // gives item -1 instead.
    g_menus.chosen_item = 0;
    PutBackOverlay(overlay);
    return 0;
  }

  PulldownEnd end;
  // Each pass opens and fully closes one menu. The overlay is kept once around the whole loop, so
  // moving between menus does not save the menus' own regions.
  for (;;) {
    end = RunPulldown(bar, menu);
    if (end.open_next < 0 || MenuText(end.open_next, 0).empty()) break;
    menu = end.open_next;
  }
  g_menus.chosen_menu = end.no_menu ? -1 : menu;
  g_menus.chosen_item = end.no_menu ? 0 : end.item;
  PutBackOverlay(overlay);
  g_events.last_key.clear();  // the menu's keys are not left for the window beneath
  return g_menus.chosen_item >= 1 && g_menus.chosen_menu != -1 ? 1 : 0;
}

// Draws a growing box in `steps` frames. A positive direction grows it from the left or top edge,
// a negative one from the right or bottom, and 0 keeps the full size on that axis.
void ZoomRectangle(int x1, int y1, int x2, int y2, int horizontal, int vertical, int steps,
                   int colour, bool raised, bool border, double step_delay_s) {
  // Also keeps the divisions below from dividing by zero.
  if (steps <= 0) return;
  // The remainder is lost: a width of 103 in 4 steps grows by 25 and ends at 100. The callers here
  // draw the full menu body afterwards.
  const int dx = FloorDiv(x2 - x1, steps), dy = FloorDiv(y2 - y1, steps);
  // The fill starts one pixel inside the box, so without a border the box is widened by one on
  // each side and the colour then covers the given rectangle. The step sizes are taken before
  // this.
  if (!border) {
    --x1;
    --y1;
    ++x2;
    ++y2;
  }
  int left = x1, top = y1, right = x2, bottom = y2;
  if (horizontal > 0) right = x1 + dx;
  if (horizontal < 0) left = x2 - dx;
  if (vertical > 0) bottom = y1 + dy;
  if (vertical < 0) top = y2 - dy;
  // The pause after each frame is at least one clock tick, even if a shorter delay is passed.
  const double wait_s = std::max(step_delay_s, kClockTickSeconds);
  for (int step = 0; step < steps; ++step) {
    if (border) DrawBox(left, top, right, bottom, RoleColour(role::kObjectBorder));
    if (raised) {
      DrawLine(left + 1, top + 1, right - 1, top + 1, colour + 8);
      DrawLine(left + 1, top + 1, left + 1, bottom - 1, colour + 8);
      DrawLine(right - 1, top + 1, right - 1, bottom - 1, 8);
      DrawLine(left + 1, bottom - 1, right - 1, bottom - 1, 8);
      FillBox(left + 2, top + 2, right - 2, bottom - 2, colour);
    } else {
      FillBox(left + 1, top + 1, right - 1, bottom - 1, colour);
    }
    if (horizontal > 0) right += dx;
    if (horizontal < 0) left -= dx;
    if (vertical > 0) bottom += dy;
    if (vertical < 0) top -= dy;
    PauseSeconds(wait_s);
  }
}
