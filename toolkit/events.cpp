// The event loop: one poll, presses, keys, the context menu, pointer shapes,
// the clock and the screen saver.
//
// [SECTION] State, hooks and small helpers
// [SECTION] Pointer shapes and limits
// [SECTION] Keys
// [SECTION] Drawing
// [SECTION] Context menu
// [SECTION] Presses
// [SECTION] One poll
// [SECTION] Clock
// [SECTION] Screen saver
#include "toolkit/events.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "common/settings.h"
#include "common/text_file.h"
#include "platform/clipboard.h"
#include "platform/dos.h"
#include "platform/input.h"
#include "platform/screen.h"
#include "toolkit/fonts.h"
#include "toolkit/frames.h"
#include "toolkit/regions.h"

// Turns mouse and keyboard input into the event codes of the overlay's regions and keeps the
// screen current between events. PollEvent is the main way in: a poll first does any full redraw
// and updates the caret and clock, then reads the mouse and at most one key. A key that belongs to
// a region becomes a simulated press, so both kinds of input go through HandlePress, TrackPress
// and ReleaseStep. With no press, the poll draws the marked regions, sets the pointer shape and
// may start the screen saver. Working state is kept in g_events, the regions in g_overlay, and
// other modules are called through g_event_hooks, whose entries may be null.
EventState g_events;
EventHooks g_event_hooks;

namespace {

// ---------------------------------------------------------------------------
// [SECTION] State, hooks and small helpers
// ---------------------------------------------------------------------------

constexpr int kMaxRegion = kRegionCount - 1;
constexpr int kScreenRight = 639, kScreenBottom = 479;
// A held repeat this far behind its rhythm starts the rhythm again.
constexpr double kRepeatCatchUpSeconds = 0.2;

// There is no range check here: n must be 0 to kMaxRegion. Numbers that come from data, such as
// the focused field or an arrow's scroll bar, are checked by the callers first.
HitRegion& Region(int n) {
  return g_overlay.regions[static_cast<size_t>(n)];
}

// All four edges count as inside, so two regions that share an edge both hold its points; the
// searches run from region 0 up, so the lower number gets them.
bool Holds(const HitRegion& r, int x, int y) {
  return r.x1 <= x && x <= r.x2 && r.y1 <= y && y <= r.y2;
}

// Seconds from `from` to `to` on a clock that starts again at midnight.
double Since(double from, double to) {
  // A difference of more than half a day is taken as a passing of midnight: from 86399 to 1 gives
  // -86398, which becomes 2. A deadline may itself lie past the end of the day: from 86400.4 to
  // 0.1 gives -0.3, so it has still not been reached.
  double d = to - from;
  if (d < -kSecondsPerDay / 2.0) d += kSecondsPerDay;
  if (d > kSecondsPerDay / 2.0) d -= kSecondsPerDay;
  return d;
}

long WholeSeconds(double seconds) {
  return static_cast<long>(std::floor(seconds));
}

// A negative difference means midnight has passed since the last input. last_input_s may itself be
// negative when the saver corner sets it back shortly after midnight; the subtraction still gives
// the right idle time.
long IdleSeconds(double now) {
  long idle = WholeSeconds(now) - g_events.last_input_s;
  if (idle < 0) idle += kSecondsPerDay;
  return idle;
}

void NoteInput(double now) {
  g_events.last_input_s = WholeSeconds(now);
}

// The flag is no nesting count: repeated calls hide the pointer once, and the first
// ShowPointerOnce brings it back. All hiding has to go through here, or the flag no longer matches
// the screen.
void HidePointerOnce() {
  if (!g_events.pointer_hidden) {
    HidePointer();
    g_events.pointer_hidden = true;
  }
}

void ShowPointerOnce() {
  if (g_events.pointer_hidden) {
    ShowPointer();
    g_events.pointer_hidden = false;
  }
}

// Frames (screen images) hide the pointer through this.
void HidePointerForFrames() {
  // Going through mode 2 sets pointer_hidden, so the next ShowPointerOnce knows that it has to
  // show the pointer again.
  PollEvent(2);
}

// Only states 0 and 3 take typed keys and drags. A field in state 2 reacts to the release alone
// (see ReleaseStep), and one in state 1 does not even get the text beam.
bool IsEditableField(const HitRegion& r) {
  return r.kind == kind::kTextField && (r.state == 0 || r.state == 3);
}

int FocusedField() {
  const int n = g_overlay.focused_field;
  return n >= 0 && n <= kMaxRegion ? n : -1;
}

// ---------------------------------------------------------------------------
// [SECTION] Pointer shapes and limits
// ---------------------------------------------------------------------------

int ShapeNumberOfFile(std::string_view file, int hot_x, int hot_y) {
  auto same = [&](std::string_view name) {
    if (file.size() != name.size()) return false;
    for (size_t i = 0; i < name.size(); ++i) {
      char c = file[i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (c != name[i]) return false;
    }
    return true;
  };
  if (same("pointer.dat")) return pointer::kArrow;
  if (same("i-bar.dat")) return pointer::kTextBeam;
  if (same("dblarrow.dat")) return pointer::kDoubleArrow;
  if (same("clock.dat")) return hot_x == 7 && hot_y == 7 ? pointer::kBusy : pointer::kBusyOther;
  return pointer::kOther;
}

bool IsBusy(int shape) {
  return shape == pointer::kBusy || shape == pointer::kBusyOther;
}

// The early return keeps a resting pointer from having its shape file read again on each poll.
// SetPointerShape records the number even when loading fails, so a missing file is not tried again
// each time either.
void UseShape(int shape) {
  if (g_events.pointer_shape == shape) return;
  switch (shape) {
    case pointer::kTextBeam:
      SetPointerShape("i-bar.dat", 2, 7);
      break;
    case pointer::kDoubleArrow:
      SetPointerShape("dblarrow.dat", 6, 3);
      break;
    default:
      SetPointerShape("pointer.dat", 0, 0);
      break;
  }
}

// The pointer shape for the region under the pointer (not while busy). Over a
// list box's column divider the divider is remembered for a drag.
void SetRegionPointer(int n, int x) {
  // A busy pointer stays until SetPointerShape is called from elsewhere; moving over regions does
  // not change it.
  if (IsBusy(g_events.pointer_shape)) return;
  const HitRegion& r = Region(n);
  if (r.kind == kind::kTextField && r.state != 1) {
    UseShape(pointer::kTextBeam);
    return;
  }
  if (r.kind == kind::kListBox && g_event_hooks.divider_at != nullptr) {
    const int divider = g_event_hooks.divider_at(n, x);
    if (divider > 0) {
      g_events.divider_region = n;
      g_events.divider = divider;
      UseShape(pointer::kDoubleArrow);
      return;
    }
  }
  UseShape(pointer::kArrow);
}

// Relies on SetRegionPointer having run for this pointer position: the double arrow shows that the
// pointer is on a divider, and divider_region tells whose it is.
bool OnDivider(int n) {
  return g_events.pointer_shape == pointer::kDoubleArrow && g_events.divider_region == n;
}

// ---------------------------------------------------------------------------
// [SECTION] Keys
// ---------------------------------------------------------------------------

// One key of a pass-through text starting at `pos`.
std::string_view KeyAt(std::string_view text, size_t pos) {
  // An extended key is a zero byte followed by its scan code and takes two bytes. A zero byte at
  // the very end of the text stands alone as one byte, so the walk in PassThroughHolds cannot run
  // past the end.
  const size_t length = text[pos] == '\0' && pos + 1 < text.size() ? 2 : 1;
  return text.substr(pos, length);
}

// Keys the focused text field takes.
bool FieldTakesKey(std::string_view key) {
  if (key.size() == 2 && key[0] == '\0') {
    const int scan_code = static_cast<unsigned char>(key[1]);
    return scan_code == scan::kHome || scan_code == scan::kLeft || scan_code == scan::kRight ||
           scan_code == scan::kEnd || scan_code == scan::kDelete || scan_code == scan::kShiftTab;
  }
  if (key.size() != 1) return false;
  const int code = static_cast<unsigned char>(key[0]);
  if (code == 8 || code == 9 || code == 28 || code == 29) return true;
  // Characters that have a glyph: the font's printable range and the marks.
  return (code >= kFirstGlyphCode && code <= kLastGlyphCode) || code == 149 || code == 150;
}

// ---------------------------------------------------------------------------
// [SECTION] Drawing
// ---------------------------------------------------------------------------

bool HasTextField() {
  for (const HitRegion& r : g_overlay.regions)
    if (r.kind == kind::kTextField && r.state != 1) return true;
  return false;
}

// Draws from the highest region number down to 0, so lower numbers end up in front. This matches
// HandlePress, which searches from 0 up: the region seen on top is the one that gets the press.
// The caret and the clock come after the regions, which would otherwise paint over them.
void RedrawAll() {
  if (g_event_hooks.forget_scroll_bar != nullptr) g_event_hooks.forget_scroll_bar();
  HidePointerOnce();
  for (int n = kMaxRegion; n >= 0; --n)
    DrawRegion(n);
  ShowPointerOnce();
  if (g_event_hooks.edit_text_field != nullptr && HasTextField())
    g_event_hooks.edit_text_field(-1, 0);
  if (g_events.clock_and_saver) ShowClock(2);
  g_events.redraw_all = false;
}

// Draws the regions marked for redraw; a window background marked for redraw
// makes the whole window redraw.
void DrawPending() {
  bool any = false;
  for (HitRegion& r : g_overlay.regions) {
    if (r.redraw != 1) continue;
    if (r.kind == kind::kWindowBackground) {
      // The mark is taken off the background because the full redraw below includes it; any value
      // other than 1 counts as not marked.
      r.redraw = -1;
      g_events.redraw_all = true;
    }
    any = true;
  }
  if (g_events.redraw_all) {
    RedrawAll();
    return;
  }
  if (!any) return;
  HidePointerOnce();
  for (int n = kMaxRegion; n >= 0; --n)
    if (Region(n).redraw == 1) DrawRegion(n);
  ShowPointerOnce();
}

void DrawPressed(int n, int buttons, bool pressed) {
  const HitRegion& r = Region(n);
  if (g_event_hooks.draw_pressed == nullptr) return;
  if (r.kind == kind::kButton || r.kind == kind::kDropDown || r.kind == kind::kArrowButton)
    g_event_hooks.draw_pressed(n, buttons, pressed);
}

// Marks a kind here and in every saved overlay (mode -k and font changes).
void MarkKindEverywhere(int k) {
  MarkKindForRedraw(k);
  if (g_event_hooks.mark_saved_overlays != nullptr) g_event_hooks.mark_saved_overlays(k);
}

// ---------------------------------------------------------------------------
// [SECTION] Context menu
// ---------------------------------------------------------------------------

enum class MenuItem { kColour, kFont, kCut, kCopy, kPaste, kSelectAll };

// The font slot a region's font change goes to, and the kinds redrawn.
struct FontTarget {
  int slot;
  int kinds[2];
};

FontTarget FontTargetOf(int k) {
  switch (k) {
    case kind::kTextField:
      return {kTextFieldFontSlot, {kind::kTextField, -1}};
    case kind::kButton:
    case kind::kDropDown:
    case kind::kTitleBar:
    case kind::kMenuTitle:
    case kind::kStatusBar:
      // For these kinds the font slot has the same number as the kind.
      return {k, {k, -1}};
    case kind::kCheckBox:
      // Check boxes also mark the window background, which makes DrawPending redraw the whole
      // window.
      return {kCheckBoxFontSlot, {kind::kCheckBox, kind::kWindowBackground}};
    case kind::kScrollBar:
    case kind::kArrowButton:
    case kind::kListBox:
      return {kListBoxFontSlot, {kind::kListBox, -1}};
    default:  // shadows, window backgrounds, labels: the window's text font
      return {kLabelFontSlot, {kind::kWindowBackground, kind::kLabel}};
  }
}

void ChangeFontOf(int n) {
  const HitRegion& r = Region(n);
  const std::string font =
      g_event_hooks.change_font(r.kind == kind::kTextField ? "Text-Field" : "", 1);
  if (font.empty()) return;
  const FontTarget target = FontTargetOf(r.kind);
  SetFontAssignment(target.slot, font);
  // Text buttons centre their captions again in the new font.
  if (target.slot == kButtonFontSlot)
    for (HitRegion& button : g_overlay.regions)
      if (button.kind == kind::kButton && button.state == 0) button.value = 0;
  for (int k : target.kinds)
    if (k >= 0) MarkKindEverywhere(k);
  if (r.kind == kind::kTextField && g_event_hooks.edit_text_field != nullptr)
    g_event_hooks.edit_text_field(-2, 0);
}

// Which clipboard actions apply to text field n.
struct ClipboardOffer {
  bool cut = false, copy = false, paste = false, select_all = false;
};

ClipboardOffer OfferFor(int n) {
  const HitRegion& r = Region(n);
  ClipboardOffer offer;
  if (r.kind != kind::kTextField || g_event_hooks.text_field_clipboard == nullptr) return offer;
  const bool secret = g_event_hooks.is_secret_field != nullptr && g_event_hooks.is_secret_field(n);
  const bool selection = g_event_hooks.text_field_has_selection != nullptr &&
                         g_event_hooks.text_field_has_selection(n);
  const bool editable = IsEditableField(r);
  offer.copy = selection && !secret;
  offer.cut = offer.copy && editable;
  offer.paste = editable && !GetClipboardText().empty();
  offer.select_all = r.state != 1 && !r.label.empty();
  return offer;
}

bool Offers(const ClipboardOffer& offer, ClipboardAction action) {
  switch (action) {
    case ClipboardAction::kCut:
      return offer.cut;
    case ClipboardAction::kCopy:
      return offer.copy;
    case ClipboardAction::kPaste:
      return offer.paste;
    case ClipboardAction::kSelectAll:
      return offer.select_all;
  }
  return false;
}

void RunContextMenu(int n, int x, int y) {
  const HitRegion& r = Region(n);
  std::vector<std::string> texts;
  std::vector<bool> unavailable;
  std::vector<MenuItem> items;
  auto add = [&](const char* text, MenuItem item, bool available) {
    texts.emplace_back(text);
    unavailable.push_back(!available);
    items.push_back(item);
  };
  add("Change Color...", MenuItem::kColour, true);
  if (r.kind != kind::kDecoration) add("Change Font...", MenuItem::kFont, true);
  if (r.kind == kind::kTextField && g_event_hooks.text_field_clipboard != nullptr) {
    const ClipboardOffer offer = OfferFor(n);
    add("Cut", MenuItem::kCut, offer.cut);
    add("Copy", MenuItem::kCopy, offer.copy);
    add("Paste", MenuItem::kPaste, offer.paste);
    add("Select All", MenuItem::kSelectAll, offer.select_all);
  }
  const int chosen = g_event_hooks.popup_menu(texts, unavailable, x, y);
  if (chosen < 0 || chosen >= static_cast<int>(items.size())) return;
  if (unavailable[static_cast<size_t>(chosen)]) return;
  switch (items[static_cast<size_t>(chosen)]) {
    case MenuItem::kColour:
      if (g_event_hooks.change_colour != nullptr) g_event_hooks.change_colour(-n);
      break;
    case MenuItem::kFont:
      if (g_event_hooks.change_font != nullptr) ChangeFontOf(n);
      break;
    case MenuItem::kCut:
      g_event_hooks.text_field_clipboard(n, ClipboardAction::kCut);
      break;
    case MenuItem::kCopy:
      g_event_hooks.text_field_clipboard(n, ClipboardAction::kCopy);
      break;
    case MenuItem::kPaste:
      g_event_hooks.text_field_clipboard(n, ClipboardAction::kPaste);
      break;
    case MenuItem::kSelectAll:
      g_event_hooks.text_field_clipboard(n, ClipboardAction::kSelectAll);
      break;
  }
}

// The clipboard action of a key: Ctrl+X, Ctrl+C, Ctrl+V, Ctrl+A, and
// Shift+Del (cut), Ctrl+Ins (copy), Shift+Ins (paste), whose key texts are
// those of Del and Ins with a shift flag held (`flags`, input.h).
bool ClipboardKey(std::string_view key, int flags, ClipboardAction& action) {
  if (key.size() == 2 && key[0] == '\0') {
    const int scan_code = static_cast<unsigned char>(key[1]);
    const bool shift = (flags & key_flag::kShift) != 0;
    const bool ctrl = (flags & key_flag::kCtrl) != 0;
    if (scan_code == scan::kDelete && shift && !ctrl) {
      action = ClipboardAction::kCut;
      return true;
    }
    if (scan_code == scan::kInsert && ctrl && !shift) {
      action = ClipboardAction::kCopy;
      return true;
    }
    if (scan_code == scan::kInsert && shift && !ctrl) {
      action = ClipboardAction::kPaste;
      return true;
    }
    return false;
  }
  if (key.size() != 1) return false;
  switch (key[0]) {
    case 24:
      action = ClipboardAction::kCut;
      return true;
    case 3:
      action = ClipboardAction::kCopy;
      return true;
    case 22:
      action = ClipboardAction::kPaste;
      return true;
    case 1:
      action = ClipboardAction::kSelectAll;
      return true;
    default:
      return false;
  }
}

// Waits until the right button is up or the wait has passed.
void WaitForRightRelease() {
  const double start = SecondsSinceMidnight();
  for (;;) {
    if ((ReadMouse().buttons & 2) == 0) return;
    if (Since(start, SecondsSinceMidnight()) >= kContextMenuWaitSeconds) return;
  }
}

// ---------------------------------------------------------------------------
// [SECTION] Presses
// ---------------------------------------------------------------------------

bool PassesPressOn(const HitRegion& r) {
  switch (r.kind) {
    case kind::kTitleBar:
    case kind::kShadow:
    case kind::kLabel:
    case kind::kWindowBackground:
      return true;
    case kind::kDecoration:
      return r.value == 0 || r.value == 1;
    default:
      return r.kind > kind::kStatusBar || r.kind < 0;
  }
}

// Moves the scroll bar an arrow button names by one step.
void StepArrow(int n) {
  HitRegion& arrow = Region(n);
  // The mark has the arrow drawn raised by the next DrawPending. It is set before the checks, so
  // an arrow without a usable scroll bar also loses its pressed look.
  arrow.redraw = 1;
  const int bar = arrow.value;
  if (bar < 0 || bar > kMaxRegion || Region(bar).label.empty()) return;
  if (g_event_hooks.step_scroll_bar == nullptr) return;
  // The direction comes from the position: an arrow whose lower edge lies above the bar's lower
  // edge scrolls up (-1), any other scrolls down (1).
  g_event_hooks.step_scroll_bar(bar, arrow.y2 < Region(bar).y2 ? -1 : 1);
}

// The release step of a region's kind; false when it cancels the result.
bool ReleaseStep(int n, int buttons) {
  HitRegion& r = Region(n);
  switch (r.kind) {
    case kind::kButton:
      DrawPressed(n, buttons, false);
      break;
    case kind::kDropDown:
      // The arrow is raised before the hook runs, because the open list can stay on the screen for
      // a long time.
      DrawPressed(n, buttons, false);
      if (g_event_hooks.open_dropdown != nullptr) g_event_hooks.open_dropdown(n);
      break;
    case kind::kTextField:
      if (r.state == 2 && g_event_hooks.text_field_mouse != nullptr)
        g_event_hooks.text_field_mouse(n, g_events.event_x, TextFieldMouse::kPlaceOnRelease);
      break;
    case kind::kArrowButton:
      StepArrow(n);
      break;
    case kind::kCheckBox:
      // Any value other than 1 counts as unchecked and becomes 1.
      r.value = r.value == 1 ? 0 : 1;
      HidePointerOnce();
      DrawRegion(n);
      ShowPointerOnce();
      break;
    case kind::kMenuTitle:
      if (g_event_hooks.open_pulldown != nullptr && !g_event_hooks.open_pulldown(n)) return false;
      break;
    case kind::kListBox:
      if (!g_events.resizing && g_event_hooks.list_select != nullptr)
        g_event_hooks.list_select(n, buttons);
      break;
    default:
      break;
  }
  return true;
}

// The first click returns the code as well, so a caller tells the two apart by click_kind, not by
// the result. A second click counts as double only on the same region and before the deadline. A
// click on a column divider returns 0 and does not start a pair.
int DoubleClick(int n, int code, double now) {
  if (OnDivider(n)) return 0;
  if (n == g_events.last_click_region && Since(g_events.double_click_deadline_s, now) < 0) {
    g_events.click_kind = kDoubleClick;
    if (Region(n).kind == kind::kListBox && g_event_hooks.list_double_click != nullptr)
      g_event_hooks.list_double_click(n);
    return code;
  }
  g_events.last_click_region = n;
  g_events.double_click_deadline_s = now + kDoubleClickSeconds;
  g_events.click_kind = kSingleClick;
  return code;
}

// How the tracking of a held press ended.
enum class PressEnd { kReleased, kLeft, kDeadline, kKeyboard };

// Follows a held press until it ends: the buttons change, the pointer leaves
// a region that acts on leaving (action 2 or 3) or repeats (action 4), or the
// repeat deadline of an action-4 region passes. g_events.inside tells whether
// the pointer was inside the region at the end.
PressEnd TrackPress(int n, int buttons, double deadline) {
  HitRegion& r = Region(n);
  const int action = std::abs(r.action);
  bool inside = true;
  int state = buttons;
  PressEnd end = PressEnd::kReleased;
  int drag_x = -1;  // where the text field's selection was last extended to
  double drag_s = 0;
  for (;;) {
    if (g_events.from_keyboard) {
      end = PressEnd::kKeyboard;
      break;
    }
    if (state != buttons) {
      end = PressEnd::kReleased;
      break;
    }
    if (action == 4 && Since(deadline, SecondsSinceMidnight()) >= 0) {
      end = PressEnd::kDeadline;
      break;
    }
    ShowPointerOnce();
    const MouseState m = ReadMouse();
    state = m.buttons;
    const bool now_inside = Holds(r, m.x, m.y);
    if (g_events.resizing && g_event_hooks.drag_divider != nullptr)
      g_event_hooks.drag_divider(n, g_events.divider, DividerPhase::kMove, m.x);
    // A field scrolls one character per drag step while the pointer lies
    // beyond its edge: steps come when the pointer moves, and while it is
    // still, at the pace of held repeats.
    if (IsEditableField(r) && g_event_hooks.text_field_mouse != nullptr) {
      const double at = SecondsSinceMidnight();
      if (m.x != drag_x || Since(drag_s, at) >= kRepeatIntervalSeconds) {
        g_event_hooks.text_field_mouse(n, m.x, TextFieldMouse::kDrag);
        drag_x = m.x;
        drag_s = at;
      }
    }
    if (now_inside != inside) DrawPressed(n, buttons, now_inside);
    inside = now_inside;
    if (!inside && (action == 2 || action == 3 || (action == 4 && state == buttons))) {
      end = PressEnd::kLeft;
      break;
    }
  }
  g_events.inside = inside;
  return end;
}

// A press of the mouse on an action-4 region. One click acts once: an arrow
// button steps at the press, any other region at the release inside. While
// the button stays down the region acts again from kRepeatDelaySeconds after
// the press, then every kRepeatIntervalSeconds, as long as the pointer is on
// it. Each poll acts at most once and returns the code when it acted.
int RepeatPress(int n, int buttons, double now) {
  HitRegion& r = Region(n);
  const bool arrow = r.kind == kind::kArrowButton;
  EventState& e = g_events;
  const bool held_before = e.repeat_region == n && e.repeat_buttons == buttons;
  if (!held_before) {
    e.repeat_region = n;
    e.repeat_buttons = buttons;
    e.repeat_deadline_s = now + kRepeatDelaySeconds;
    if (arrow) {
      DrawPressed(n, buttons, true);
      StepArrow(n);
      return r.code;
    }
  }
  if (!arrow || r.redraw != 1) DrawPressed(n, buttons, true);
  const PressEnd end = TrackPress(n, buttons, e.repeat_deadline_s);
  if (end == PressEnd::kReleased) {
    e.repeat_region = -1;
    if (arrow) {
      r.redraw = 1;  // drawn raised at the next poll
      return 0;
    }
    if (!held_before && e.inside) return ReleaseStep(n, buttons) ? r.code : 0;
    DrawPressed(n, buttons, false);
    return 0;
  }
  if (end != PressEnd::kDeadline || !e.inside) return 0;
  // The next repeat keeps to the rule's rhythm (the clock counts in ticks
  // longer than the interval), but a poll that came late does not bring a
  // burst of repeats to catch up.
  const double at = SecondsSinceMidnight();
  double next = e.repeat_deadline_s + kRepeatIntervalSeconds;
  if (Since(next, at) > kRepeatCatchUpSeconds) next = at;
  e.repeat_deadline_s = next;
  if (arrow) {
    StepArrow(n);
    return r.code;
  }
  return ReleaseStep(n, buttons) ? r.code : 0;
}

// Handles a press with button state `buttons` at (x, y): the first region
// from 0 up that holds the point and does not pass the press on.
int HandlePress(int x, int y, int buttons, double now) {
  bool waited = false;
  for (int n = 0; n <= kMaxRegion; ++n) {
    HitRegion& r = Region(n);
    if (!Holds(r, x, y)) continue;
    SetRegionPointer(n, x);

    if (buttons == 2 && (r.button == 1 || (r.kind == kind::kTextField && r.button != 2))) {
      if (!waited && !g_events.from_keyboard) WaitForRightRelease();
      waited = true;
      const bool inner_shadow = r.kind == kind::kShadow && x < r.x2 - 5 && y < r.y2 - 5;
      if (inner_shadow || r.kind == kind::kPlain) continue;
      if (g_event_hooks.popup_menu != nullptr) RunContextMenu(n, x, y);
      return 0;
    }
    if (r.button != 0 && r.button != buttons) continue;

    if (PassesPressOn(r)) continue;
    switch (r.kind) {
      case kind::kTextField:
        if (IsEditableField(r) && g_event_hooks.text_field_mouse != nullptr)
          g_event_hooks.text_field_mouse(n, x, TextFieldMouse::kPress);
        break;
      case kind::kScrollBar: {
        const bool moved =
            g_event_hooks.scroll_bar_press != nullptr && g_event_hooks.scroll_bar_press(n);
        return moved ? r.code : 0;
      }
      case kind::kArrowButton:
        if (g_event_hooks.activate_scroll_bar != nullptr)
          g_event_hooks.activate_scroll_bar(r.value);
        break;
      case kind::kListBox:
        if (OnDivider(n)) {
          g_events.resizing = true;
          if (g_event_hooks.drag_divider != nullptr)
            g_event_hooks.drag_divider(n, g_events.divider, DividerPhase::kStart, x);
        }
        break;
      default:
        break;
    }

    // Activation.
    int result = r.code;
    const int action = std::abs(r.action);
    g_events.event_x = x;
    g_events.event_y = y;
    g_events.event_buttons = buttons;
    g_events.click_kind = action;
    g_events.pressed_region = n;
    g_events.press_buttons = buttons;
    g_events.press_time_s = now;
    if (action == 4 && !g_events.from_keyboard) return RepeatPress(n, buttons, now);
    if (r.kind == kind::kArrowButton && g_settings.environment_flags[1] != 0) {
      DrawPressed(n, buttons, true);
      StepArrow(n);
      return result;
    }
    // A mouse press on an editable text field is followed while held, so
    // that a drag selects, whatever the field's action.
    const bool field_drag = IsEditableField(r) && !g_events.from_keyboard;
    if ((action == 0 || action == 7) && !field_drag) {
      if (r.kind == kind::kListBox && !g_events.resizing && g_event_hooks.list_select != nullptr)
        g_event_hooks.list_select(n, buttons);
      return result;
    }

    // Press tracking.
    if (r.kind != kind::kArrowButton || r.redraw != 1) DrawPressed(n, buttons, true);
    TrackPress(n, buttons, now);
    const bool inside = g_events.inside;
    if (field_drag && (action == 0 || action == 7)) return result;
    if (g_events.resizing) {
      if (g_event_hooks.drag_divider != nullptr)
        g_event_hooks.drag_divider(n, g_events.divider, DividerPhase::kEnd, x);
    }

    // Release.
    if (g_events.from_keyboard && r.kind != kind::kArrowButton) PauseSeconds(kKeyPressLookSeconds);
    if (inside || g_events.from_keyboard) {
      if (!ReleaseStep(n, buttons)) result = 0;
      if (action == 1 || action == 3 || action == 4 || g_events.from_keyboard) return result;
      if (action == 5) return result == 0 ? 0 : DoubleClick(n, result, SecondsSinceMidnight());
      return 0;
    }
    if (action == 2 || action == 3) {
      if (!ReleaseStep(n, buttons)) result = 0;
      return result;
    }
    return 0;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// [SECTION] One poll
// ---------------------------------------------------------------------------

int Poll(bool drawing_only) {
  g_events.last_key.clear();
  g_events.wheel_steps = 0;
  g_events.from_keyboard = false;
  g_events.resizing = false;
  ShowPointerOnce();
  if (g_events.redraw_all) {
    RedrawAll();
    if (drawing_only) return 0;
  }
  if (g_event_hooks.blink_caret != nullptr) g_event_hooks.blink_caret();
  if (g_events.clock_and_saver) ShowClock(1);

  // The mouse.
  MouseState m = ReadMouse();
  double now = SecondsSinceMidnight();
  if (!g_events.have_mouse || m.x != g_events.previous_x || m.y != g_events.previous_y)
    NoteInput(now);
  g_events.have_mouse = true;
  g_events.previous_x = m.x;
  g_events.previous_y = m.y;
  const bool in_corner = m.y >= kScreenBottom && m.x <= 1;
  if (!in_corner) g_events.corner_armed = true;
  if ((g_settings.saver_flags & kSaverCorner) != 0 && in_corner && g_events.corner_armed)
    g_events.last_input_s = WholeSeconds(now) - g_settings.saver_delay_s;

  // The wheel scrolls the list under the pointer, three rows a notch.
  if (m.wheel != 0 && !drawing_only) {
    NoteInput(now);
    g_events.wheel_steps = m.wheel;
    for (int n = 0; n <= kMaxRegion; ++n) {
      if (!Holds(Region(n), m.x, m.y) || g_event_hooks.wheel_scroll == nullptr) continue;
      if (g_event_hooks.wheel_scroll(n, long(m.wheel) * kWheelRows)) {
        g_events.wheel_steps = 0;
        break;
      }
    }
  }

  // The keyboard.
  int x = m.x, y = m.y, buttons = m.buttons;
  if (!drawing_only) {
    const std::string key = ReadKey();
    if (!key.empty()) {
      NoteInput(now);
      g_events.last_key = key;
      const std::string two = NormaliseKey(key);
      bool matched = false;
      for (int n = 0; n <= kMaxRegion && !matched; ++n) {
        const HitRegion& r = Region(n);
        if (r.key[0] == ' ' && r.key[1] == ' ') continue;
        if (r.key[0] != two[0] || r.key[1] != two[1]) continue;
        matched = true;
        g_events.last_key.clear();
        buttons = r.button == 0 ? 1 : r.button;
        x = r.x1 + (r.kind == kind::kMenuTitle ? 11 : 1);
        y = r.y1 + 1;
        g_events.from_keyboard = true;
      }
      const int focused = FocusedField();
      ClipboardAction action = ClipboardAction::kCopy;
      bool clipboard_key = ClipboardKey(key, KeyShiftFlags(), action);
      // Shift+Del cuts when there is something to cut, else deletes as Del.
      if (clipboard_key && action == ClipboardAction::kCut && key.size() == 2 && focused >= 0 &&
          !Offers(OfferFor(focused), action))
        clipboard_key = false;
      if (!matched && !PassThroughHolds(g_overlay.pass_through, key) && focused >= 0 &&
          IsEditableField(Region(focused)) && !clipboard_key && FieldTakesKey(key) &&
          g_event_hooks.edit_text_field != nullptr) {
        g_events.last_key.clear();
        const bool extended = key.size() == 2;
        const int command = static_cast<unsigned char>(extended ? key[1] : key[0]);
        g_event_hooks.edit_text_field(command, extended ? 1 : 0);
        if ((!extended && command == 9) || (extended && command == scan::kShiftTab)) {
          const int now_focused = FocusedField();
          return now_focused >= 0 ? Region(now_focused).code : 0;
        }
      }
      if (!matched && !PassThroughHolds(g_overlay.pass_through, key) && focused >= 0 &&
          IsEditableField(Region(focused)) && clipboard_key &&
          g_event_hooks.text_field_clipboard != nullptr) {
        g_events.last_key.clear();
        if (Offers(OfferFor(focused), action)) g_event_hooks.text_field_clipboard(focused, action);
      }
    }
  }

  // A press, real or simulated.
  if (m.buttons == 0) g_events.repeat_region = -1;
  if (!drawing_only && buttons != 0) {
    NoteInput(now);
    return HandlePress(x, y, buttons, now);
  }

  // Drawing and the resting pointer.
  DrawPending();
  for (int n = 0; n <= kMaxRegion; ++n) {
    const HitRegion& r = Region(n);
    if (!Holds(r, m.x, m.y)) continue;
    if (r.kind == kind::kShadow || (r.kind == kind::kDecoration && r.code == 0)) continue;
    SetRegionPointer(n, m.x);
    if (drawing_only) break;
    if (r.action < 0 || r.action == 6 || r.action == 7) {
      g_events.event_x = m.x;
      g_events.event_y = m.y;
      g_events.event_buttons = 0;
      g_events.click_kind = kRestingClick;
      return r.code;
    }
    break;
  }
  CheckScreenSaver();
  return 0;
}

// ---------------------------------------------------------------------------
// [SECTION] Clock
// ---------------------------------------------------------------------------

constexpr const char* kMonthNames[12] = {"Jan",  "Feb", "Mar", "Apr", "May", "Jun",
                                         "July", "Aug", "Sep", "Oct", "Nov", "Dec"};

constexpr int kDateX1 = 80, kDateX2 = 175, kTimeX1 = 463, kTimeX2 = 560;
constexpr int kBoxTop = 457, kBoxBottom = 475, kClockBaseline = 471;

// Gives -1 when the text is too short or holds something other than a digit, so callers may ask
// for fields before they check the length.
int DigitsAt(std::string_view text, size_t pos, size_t count) {
  if (pos + count > text.size()) return -1;
  int value = 0;
  for (size_t i = pos; i < pos + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

// Colour 8 on the top and left and the lighter colour on the bottom and right make the box look
// sunk. The light lines leave out the upper right and lower left corners, which stay dark.
void SunkenBox(int x1, int x2) {
  const int light = RoleColour(role::kStatusBarBgrd) + 8;
  DrawLine(x1, kBoxTop, x2, kBoxTop, 8);
  DrawLine(x1, kBoxTop, x1, kBoxBottom, 8);
  DrawLine(x2, kBoxTop + 1, x2, kBoxBottom, light);
  DrawLine(x1 + 1, kBoxBottom, x2 - 1, kBoxBottom, light);
}

int RoundToInt(double value) {
  return static_cast<int>(std::nearbyint(value));
}

// Only the start of the label is tested: spaces, an optional minus and one digit. This keeps
// labels that are ordinary text from being read as a kind number.
bool LabelIsNumber(const std::string& label) {
  const size_t first = label.find_first_not_of(' ');
  if (first == std::string::npos) return false;
  const size_t digit = label[first] == '-' ? first + 1 : first;
  return digit < label.size() && label[digit] >= '0' && label[digit] <= '9';
}

}  // namespace

// ---------------------------------------------------------------------------
// Public operations
// ---------------------------------------------------------------------------

void ResetEventState() {
  // The hooks are kept in g_event_hooks and are not touched by this reset.
  g_events = EventState{};
  SetHidePointerHook(&HidePointerForFrames);
}

void SetEventHooks(const EventHooks& hooks) {
  // Replaces the whole set, so hooks that a module put in singly before this call are lost; such
  // modules have to register afterwards.
  g_event_hooks = hooks;
}

int PollEvent(int mode) {
  switch (mode) {
    case 1:
      ResetMouse();
      // Marking the pointer as hidden and its shape as none makes the next poll show it and load a
      // shape again.
      g_events.pointer_hidden = true;
      g_events.pointer_shape = pointer::kNone;
      SetHidePointerHook(&HidePointerForFrames);
      return 0;
    case 2:
      HidePointerOnce();
      return 0;
    case 4:
      ShowPointerOnce();
      return 0;
    default:
      break;
  }
  // Mode -k marks kind k, shows the busy pointer and then polls like mode 0. The busy shape
  // outlasts the poll, because SetRegionPointer leaves it alone.
  if (mode < 0) {
    MarkKindEverywhere(-mode);
    SetPointerShape("clock.dat", 7, 7);
    mode = 0;
  }
  if (mode != 0 && mode != 3) return 0;
  g_events.last_code = Poll(mode == 3);
  // pressed_region holds a number only while the poll runs, for the hooks called from it.
  g_events.pressed_region = -1;
  return g_events.last_code;
}

void RestWhileIdle() {
  if (g_events.repeat_region >= 0) return;
  int64_t timeout_us = 1000000;
  if (g_event_hooks.caret_deadline != nullptr) {
    const double deadline = g_event_hooks.caret_deadline();
    if (deadline >= 0) {
      double wait = deadline - SecondsSinceMidnight();
      // Across midnight the clock starts again from 0.
      if (wait < -kSecondsPerDay / 2.0) wait += kSecondsPerDay;
      if (wait > kSecondsPerDay / 2.0) wait -= kSecondsPerDay;
      timeout_us = std::clamp<int64_t>(std::llround(wait * 1e6) + 1000, 0, timeout_us);
    }
  }
  RestUntilInput(timeout_us);
}

void MarkKindForRedraw(int k) {
  for (HitRegion& r : g_overlay.regions) {
    if (r.kind == k) r.redraw = 1;
    // A decoration's label may name the kind whose colour it imitates.
    if (r.kind == kind::kDecoration && (r.value == 2 || r.value == 3) && LabelIsNumber(r.label) &&
        NumberFromText(r.label) == k)
      r.redraw = 1;
  }
}

// Gives the two-character form kept in a region's key: "a" and "A" both become "A" and a space,
// while an extended key keeps its zero byte and scan code.
std::string NormaliseKey(std::string_view key) {
  if (key.empty()) return {};
  if (key.size() >= 2 && key[0] == '\0') return std::string(key.substr(0, 2));
  const char c = key[0];
  if (c == ' ') return std::string(" \0", 2);
  const char capital = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  return std::string(1, capital) + ' ';
}

// Walks key by key instead of searching for the text, so the scan code of an extended key is not
// taken for a plain one: a zero byte and "H" in the list do not match a plain "H". Capitals and
// small letters are different here.
bool PassThroughHolds(std::string_view pass_through, std::string_view key) {
  if (key.empty()) return false;
  size_t pos = 0;
  while (pos < pass_through.size()) {
    const std::string_view one = KeyAt(pass_through, pos);
    if (one == key) return true;
    pos += one.size();
  }
  return false;
}

// Expects 16 lines with at least two numbers each, the screen mask first. On false the arrays may
// already hold the rows read before the bad one.
bool ParsePointerShape(std::string_view text, std::array<uint16_t, 16>& screen_mask,
                       std::array<uint16_t, 16>& pointer_mask) {
  TextReader reader = TextReaderOf(std::string(text));
  for (int row = 0; row < 16; ++row) {
    const std::vector<std::string> items = SplitItems(ReadLine(reader));
    if (items.size() < 2) return false;
    for (int i = 0; i < 2; ++i) {
      std::string item = items[static_cast<size_t>(i)];
      const size_t first = item.find_first_not_of(' ');
      const size_t last = item.find_last_not_of(' ');
      if (first == std::string::npos) return false;
      item = item.substr(first, last - first + 1);
      size_t pos = item[0] == '-' || item[0] == '+' ? 1 : 0;
      // The length limit keeps the number well within the range of strtol, so the range test below
      // sees the true value.
      if (pos == item.size() || item.size() > 8) return false;
      for (size_t j = pos; j < item.size(); ++j)
        if (item[j] < '0' || item[j] > '9') return false;
      const long value = std::strtol(item.c_str(), nullptr, 10);
      // Signed and unsigned spellings of a 16-bit word are both accepted: -1 and 65535 both give
      // all bits set.
      if (value < -32768 || value > 65535) return false;
      const uint16_t word = static_cast<uint16_t>(static_cast<unsigned long>(value) & 0xFFFFu);
      (i == 0 ? screen_mask : pointer_mask)[static_cast<size_t>(row)] = word;
    }
  }
  return true;
}

// The shape number is recorded before the file is read, so after a failure the shape counts as
// chosen although the pointer keeps its earlier look. Only a bare file name is accepted, which
// keeps the reading to the program directory.
bool SetPointerShape(std::string_view file, int hot_x, int hot_y) {
  g_events.pointer_shape = ShapeNumberOfFile(file, hot_x, hot_y);
  if (!IsBareName(file)) return false;
  Result<std::string> text = ReadWholeFile(g_settings.program_directory + std::string(file), 4096);
  if (!text.ok()) return false;
  std::array<uint16_t, 16> screen_mask{}, pointer_mask{};
  if (!ParsePointerShape(text.value, screen_mask, pointer_mask)) return false;
  SetPointerShapeMasks(screen_mask.data(), pointer_mask.data(), hot_x, hot_y);
  return true;
}

void SetPointerLimits(int x1, int y1, int x2, int y2) {
  // Four zeros stand for the whole screen.
  if (x1 == 0 && y1 == 0 && x2 == 0 && y2 == 0) {
    x2 = kScreenRight;
    y2 = kScreenBottom;
  }
  g_events.limit_x1 = x1;
  g_events.limit_y1 = y1;
  g_events.limit_x2 = x2;
  g_events.limit_y2 = y2;
  // SetMouseRange takes both x values first and then both y values, unlike this function.
  SetMouseRange(x1, x2, y1, y2);
}

// A range of a single point forces the pointer there, and the second call gives back the set
// limits; without it the pointer would be stuck. Points outside the limits are ignored, and the
// right and lower limits themselves count as outside.
void MovePointer(int x, int y) {
  const EventState& e = g_events;
  if (!(e.limit_x1 <= x && x < e.limit_x2 && e.limit_y1 <= y && y < e.limit_y2)) return;
  SetMouseRange(x, x, y, y);
  SetMouseRange(e.limit_x1, e.limit_x2, e.limit_y1, e.limit_y2);
}

// Reads month, day and year at fixed places without looking at the separators: "03-07-1999"
// becomes "Mar 7, 1999". A wrong length or month gives an empty text.
std::string ClockDateText(std::string_view date) {
  const int month = DigitsAt(date, 0, 2), day = DigitsAt(date, 3, 2), year = DigitsAt(date, 6, 4);
  if (date.size() != 10 || month < 1 || month > 12 || day < 0 || year < 0) return {};
  return std::string(kMonthNames[month - 1]) + " " + std::to_string(day) + ", " +
         std::to_string(year);
}

bool ClockTimeText(std::string_view time, std::string& text, char& am_pm) {
  const int hour = DigitsAt(time, 0, 2), minute = DigitsAt(time, 3, 2),
            second = DigitsAt(time, 6, 2);
  if (time.size() != 8 || hour < 0 || hour > 23 || minute < 0 || second < 0) return false;
  am_pm = hour < 12 ? 'a' : 'p';
  // Hours 0 and 12 both show as 12: "00:05:09" gives 12:05:09 with 'a', "12:05:09" the same with
  // 'p', and 13 shows as 1.
  const int shown = hour == 0 ? 12 : hour > 12 ? hour - 12 : hour;
  text = std::to_string(shown) + ":" + std::string(time.substr(3, 2)) + ":" +
         std::string(time.substr(6, 2));
  return true;
}

// A box of the clock from x1 to x2 is covered while, unless region 12 is the
// desktop's Quick Start window, a region of another window (not one reaching
// the screen's left, bottom or right edge) reaches below the boxes' top and
// crosses the box's left edge, lies inside it, or crosses its right edge.
bool ClockBoxIsCovered(int x1, int x2) {
  if (Region(12).label == "Quick Start") return false;
  for (const HitRegion& r : g_overlay.regions) {
    if (r.x2 == 0 || r.y2 == 480 || r.x2 == 640) continue;
    if (!(r.y1 > kBoxTop || r.y2 > kBoxTop)) continue;
    if ((r.x1 < x1 && r.x2 >= x1 + 1) || (r.x1 >= x1 + 1 && r.x2 < x2) || (r.x1 < x2 && r.x2 > x2))
      return true;
  }
  return false;
}

bool ClockIsCovered() {
  return ClockBoxIsCovered(kTimeX1, kTimeX2);
}

bool ClockDateIsCovered() {
  return ClockBoxIsCovered(kDateX1, kDateX2);
}

void ShowClock(int mode) {
  const std::string date = ClockDateText(DateText());
  const std::string time = TimeText();
  const bool draw_date = (mode == 2 || date != g_events.shown_date) && !ClockDateIsCovered();
  const bool draw_time = (mode == 2 || time != g_events.shown_time) && !ClockIsCovered();
  if (!draw_date && !draw_time) return;

  const std::string previous_font = g_fonts.current_font;
  SetCurrentFont(kStartFontName);
  const int text_colour = RoleColour(role::kStatusBarText);
  const int background = RoleColour(role::kStatusBarBgrd);
  HidePointerOnce();
  if (draw_date) {
    SunkenBox(kDateX1, kDateX2);
    SetClip(kDateX1 + 1, kBoxTop + 1, kDateX2 - 1, kBoxBottom - 1);
    FillBox(kDateX1 + 1, kBoxTop + 1, kDateX2 - 1, kBoxBottom - 1, background);
    const int width = TextWidth(date);
    // The position as a whole is rounded, halves to even.
    DrawText(date, RoundToInt(kDateX1 + 1 + (93 - width) / 2.0), kClockBaseline, text_colour);
    ResetClip();
    g_events.shown_date = date;
  }
  std::string text;
  char am_pm = 'a';
  if (draw_time && ClockTimeText(time, text, am_pm)) {
    SunkenBox(kTimeX1, kTimeX2);
    SetClip(465, 459, 558, 473);
    FillBox(465, 459, 558, 473, background);
    const bool two_digit_hour = text.find(':') == 2;
    DrawText(text, two_digit_hour ? 480 : 488, kClockBaseline, text_colour);
    DrawText(std::string(1, am_pm), 539, kClockBaseline, text_colour);
    ResetClip();
    g_events.shown_time = time;
  }
  SetCurrentFont(previous_font);
}

void CheckScreenSaver() {
  const SharedSettings& s = g_settings;
  if (!g_events.clock_and_saver || s.saver_delay_s <= 0 || (s.saver_flags & kSaverEnabled) == 0)
    return;
  const double now = SecondsSinceMidnight();
  if (IdleSeconds(now) < s.saver_delay_s) return;
  if (s.saver_program.empty() || !FileExists(s.saver_program)) return;

  struct Band {
    const char* name;
    int y1, y2;
  };
  constexpr Band kBands[3] = {
      {"capscrn1.bin", 0, 160}, {"capscrn2.bin", 161, 320}, {"capscrn3.bin", 321, 479}};
  HidePointerOnce();
  bool saved = true;
  for (const Band& band : kBands)
    if (ScreenImage(band.name, 1, 0, band.y1, kScreenRight, band.y2) != DosError::kNone)
      saved = false;
  if ((s.saver_flags & kSaverClearScreen) != 0) {
    ResetClip();
    ClearScreen();
  }
  // The saver shows nothing without the shell: it ends with it.
  RunProgram({s.saver_program}, {}, /*end_with_caller=*/true);
  for (const Band& band : kBands)
    if (ScreenImage(band.name, 2, 0, 0, 0, 0) != DosError::kNone) saved = false;
  // A band that could not be kept is painted again by the window.
  if (!saved) g_events.redraw_all = true;
  ShowPointerOnce();
  NoteInput(SecondsSinceMidnight());
  // The pointer may still rest in the saver corner: it starts the saver again
  // only after it has left the corner.
  g_events.corner_armed = false;
}
