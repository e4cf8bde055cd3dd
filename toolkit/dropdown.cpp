// Drop-down lists: the closed field, its arrow, and the opened list with its
// two ways of choosing.
//
// [SECTION] Small helpers
// [SECTION] The list store
// [SECTION] The closed field
// [SECTION] Placement
// [SECTION] The opened list
// [SECTION] Hooks
#include "toolkit/dropdown.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#include "common/item_buffer.h"
#include "common/item_record.h"
#include "common/settings.h"
#include "platform/dos.h"
#include "platform/input.h"
#include "platform/screen.h"
#include "toolkit/events.h"
#include "toolkit/fonts.h"
#include "toolkit/frames.h"
#include "toolkit/listbox.h"
#include "toolkit/menus.h"
#include "toolkit/msgbox.h"
#include "toolkit/overlays.h"

DropDownState g_dropdown;

namespace {

// ---------------------------------------------------------------------------
// [SECTION] Small helpers
// ---------------------------------------------------------------------------

constexpr int kLastRegion = kRegionCount - 1;
constexpr int kScreenWidth = 640, kScreenHeight = 480;
constexpr int kTextCellWidth = 8, kTextCellHeight = 16;
constexpr int kMarkOffset = 520;  // the mark's bytes inside a record
constexpr int kZoomSteps = 3;

HitRegion& Region(int n) {
  return g_overlay.regions[static_cast<size_t>(n)];
}

int16_t Short(long value) {
  return static_cast<int16_t>(std::clamp<long>(value, INT16_MIN, INT16_MAX));
}

void SetRect(HitRegion& r, int x1, int y1, int x2, int y2) {
  r.x1 = Short(x1);
  r.y1 = Short(y1);
  r.x2 = Short(x2);
  r.y2 = Short(y2);
}

int FloorDiv(int a, int b) {
  return static_cast<int>(std::floor(static_cast<double>(a) / b));
}

// The drop-down entry a region's value names; a number outside the table
// reads as an entry of zeros.
std::array<long, kDropDownFields> Entry(int number) {
  if (number < 0 || number >= kDropDownCount) return {};
  return g_overlay.dropdowns[static_cast<size_t>(number)];
}

bool EntryAcceptsButtons(const HitRegion& r, int buttons) {
  const long wanted = Entry(r.value)[dropdown_field::kButton];
  return wanted == 0 || wanted == buttons;
}

bool ShowsIcons(const HitRegion& r) {
  return Entry(r.value)[dropdown_field::kIcons] != 0;
}

void HidePointerForDrawing() {
  PollEvent(2);
}

// ---------------------------------------------------------------------------
// [SECTION] The list store
// ---------------------------------------------------------------------------

// The store's DOS path, or "" when the label is not a bare file name.
std::string StorePath(const std::string& label) {
  if (!IsBareName(label)) return {};
  return g_settings.program_directory + label;
}

long CountOf(int handle) {
  const Result<long> count = ItemRecordCount(handle);
  return count.ok() ? std::clamp<long>(count.value, 0, kMaxListItems) : 0;
}

// Opens the store and rewrites the marks so that exactly the current item has
// mark 1; the other bytes of each record stay as they are. Returns the item
// count. A missing store is not created; a store that cannot be written is
// only counted.
long MarkOnlyCurrentItem(const std::string& label, long current) {
  const std::string path = StorePath(label);
  if (path.empty() || !FileExists(path)) return 0;
  Result<int> handle = OpenFile(path, OpenMode::kReadWrite);
  if (!handle.ok()) {
    handle = OpenFile(path, OpenMode::kRead);
    if (!handle.ok()) return 0;
    const long count = CountOf(handle.value);
    CloseFile(handle.value);
    return count;
  }
  const long count = CountOf(handle.value);
  for (long item = 1; item <= count; ++item) {
    const int64_t at = (item - 1) * static_cast<int64_t>(kItemRecordSize) + kMarkOffset;
    uint8_t mark[2] = {0, 0};
    const Result<size_t> got = ReadAt(handle.value, at, mark, sizeof mark);
    if (!got.ok() || got.value != sizeof mark) break;
    const int16_t now = static_cast<int16_t>(mark[0] | (mark[1] << 8));
    const int16_t wanted = item == current ? 1 : 0;
    if (now == wanted) continue;
    const uint8_t bytes[2] = {static_cast<uint8_t>(wanted), 0};
    if (WriteAt(handle.value, at, bytes, sizeof bytes) != DosError::kNone) break;
  }
  CloseFile(handle.value);
  return count;
}

// Clears the item record buffer and reads the item into it; errors leave the
// buffer cleared.
void ReadItem(const std::string& label, long item) {
  ClearItemBuffer();
  const std::string path = StorePath(label);
  if (path.empty() || item < 1) return;
  const Result<int> handle = OpenFile(path, OpenMode::kRead);
  if (!handle.ok()) return;
  ItemRecord record;
  if (ReadItemRecord(handle.value, item, record) == DosError::kNone) g_item_buffer.record = record;
  CloseFile(handle.value);
}

// ---------------------------------------------------------------------------
// [SECTION] The closed field
// ---------------------------------------------------------------------------

// Puts a binary icon when its header says 18 x 16; anything else is not drawn.
void PutItemIcon(const ItemRecord& record, int x, int y) {
  const auto& icon = record.icon;
  const int width = icon[0] | (icon[1] << 8), height = icon[2] | (icon[3] << 8);
  if (width != 18 || height != 16) return;
  PutBlock(x, y, ImageBlock(icon.begin(), icon.end()), PutMode::kReplace);
}

void DrawClosedField(int n) {
  HitRegion& r = Region(n);
  SelectFontAssignment(kDropDownFontSlot);
  r.y2 = Short(r.y1 + kDropDownHeight);
  const int x1 = r.x1, y1 = r.y1, x2 = r.x2, y2 = r.y2;
  DrawBox(x1, y1, x2 - 18, y2, RoleColour(role::kObjectBorder));
  FillBox(x1 + 1, y1 + 1, x2 - 19, y2 - 1, RoleColour(role::kTextInputBgrd));
  if (r.state == 0) r.state = 1;
  ReadItem(r.label, r.state);
  const bool icons = ShowsIcons(r);
  if (icons) PutItemIcon(g_item_buffer.record, x1 + 4, y1 + 2);
  if (!r.label.empty()) {
    SetClip(x1 + 1, y1 + 1, x2 - 18, y2 - 1);
    DrawText(RecordText(g_item_buffer.record, 0), x1 + (icons ? 23 : 3), y2 - 3,
             RoleColour(role::kTextInputForg));
    ResetClip();
  }
}

void DrawArrow(const HitRegion& r, bool pressed) {
  const int p = pressed ? 1 : 0;
  const int y2 = r.y1 + kDropDownHeight;
  DrawButtonBody(r.x2 - kDropDownArrowWidth, r.y1, r.x2, y2, pressed);
  Draw("bm" + std::to_string(r.x2 - kDropDownArrowWidth + p) + "," + std::to_string(y2 - 4 + p));
  Draw("c" + std::to_string(RoleColour(role::kButtonText)) + g_dropdown.arrow_text);
}

// The frames module's drawer of kind 2: the field, then the arrow button.
void DrawDropDownRegion(int n) {
  if (n < 0 || n > kLastRegion) return;
  // The frames module clipped to the rectangle as the table had it; the
  // field is always 18 pixels high.
  const HitRegion& r = Region(n);
  const int y2 = std::min(r.y1 + kDropDownHeight, kScreenHeight - 1);
  const int x2 = std::min<int>(r.x2, kScreenWidth - 1);
  if (r.x1 < x2 && r.y1 < y2) SetClip(r.x1, r.y1, x2, y2);
  DrawClosedField(n);
  DrawArrow(Region(n), false);
}

// ---------------------------------------------------------------------------
// [SECTION] The opened list
// ---------------------------------------------------------------------------

void SetOpenRegion(int n, int x1, int y1, int x2, int y2, int button, int code, int k) {
  HitRegion& r = Region(n);
  r = HitRegion{};
  SetRect(r, x1, y1, x2, y2);
  r.button = Short(button);
  r.code = Short(code);
  r.kind = Short(k);
}

// Everything the loops of an open list need.
struct OpenList {
  int rows = 0;
  long count = 0;
  bool scroll_bar = false;
  bool strips_active = false;
  HitRegion field_region;  // region 0 as it was made, for when the strips give it back
};

void ActivateStrips(OpenList& list) {
  if (list.strips_active || !list.scroll_bar) return;
  list.strips_active = true;
  Region(kDropDownTopStrip).code = dropdown_code::kScrollUp;
  Region(kDropDownBottomStrip).code = dropdown_code::kScrollDown;
  SetRect(Region(kDropDownFieldRegion), 0, 0, -1, -1);  // holds nothing
}

// One step of the list for a strip's event. A strip held with a button steps
// by the event loop's repeat rule; one the pointer rests on pauses after
// each step.
void ScrollStep(int code, bool resting) {
  if (g_event_hooks.activate_scroll_bar != nullptr)
    g_event_hooks.activate_scroll_bar(kDropDownScrollRegion);
  if (g_event_hooks.step_scroll_bar != nullptr)
    g_event_hooks.step_scroll_bar(kDropDownScrollRegion, code == dropdown_code::kScrollUp ? -1 : 1);
  if (resting) PauseSeconds(kDropDownScrollSeconds);
}

// What a key does to an open list.
enum class KeyEnd { kNone, kChosen, kClosed };

// The item a cursor key moves the current item to among `count` items shown
// in `rows` rows; 0 for any other key.
long KeyTarget(const std::string& key, long current, long count, int rows) {
  long target = 0;
  if (key == std::string("\0H", 2) || key == "\x1e") {
    target = current - 1;
  } else if (key == std::string("\0P", 2) || key == "\x1f") {
    target = current + 1;
  } else if (key == std::string("\0I", 2)) {
    target = current - rows;
  } else if (key == std::string("\0Q", 2)) {
    target = current + rows;
  } else if (key == std::string("\0G", 2)) {
    target = 1;
  } else if (key == std::string("\0O", 2)) {
    target = count;
  } else {
    return 0;
  }
  return std::clamp<long>(target, 1, std::max<long>(count, 1));
}

// The keys of an open list (its own loop, so no window's shortcut competes):
// Up, Down, PgUp, PgDn, Home and End move the current item and scroll it into
// view, Enter chooses it, Esc closes the list with nothing chosen.
KeyEnd ListKey(const OpenList& list, const std::string& key) {
  if (key == "\r") return list.count > 0 ? KeyEnd::kChosen : KeyEnd::kClosed;
  if (key == "\x1b") return KeyEnd::kClosed;
  if (list.count <= 0) return KeyEnd::kNone;
  HitRegion& r = Region(kDropDownListRegion);
  const long current = std::clamp<long>(r.state, 1, list.count);
  const long target = KeyTarget(key, current, list.count, list.rows);
  if (target == 0 || target == r.state) return KeyEnd::kNone;
  const auto& fields = g_overlay.lists[0];
  const long top = fields[list_field::kTopOffset];
  if (target <= top) {
    ScrollListBy(kDropDownListRegion, target - 1 - top);
  } else if (target > top + list.rows) {
    ScrollListBy(kDropDownListRegion, target - list.rows - top);
  }
  // Selected as a click on its row selects it, without moving the pointer.
  const int kept_y = g_events.event_y;
  const long row = target - 1 - fields[list_field::kTopOffset];
  g_events.event_y = static_cast<int>(r.y1 + 1 + kListRowHeight * row + kListRowHeight / 2);
  ListBox(3, kDropDownListRegion);
  g_events.event_y = kept_y;
  return KeyEnd::kNone;
}

enum class HeldEnd { kChosen, kNothing, kGoOnClicking };

// The list opened while a button is down: follows the pointer until the
// button state changes. The last event that came before the release decides.
HeldEnd RunHeld(OpenList& list, int held) {
  int last = 0;
  while (ReadMouse().buttons == held) {
    const int code = PollEvent(0);
    if (!g_events.last_key.empty()) {
      const KeyEnd end = ListKey(list, g_events.last_key);
      if (end != KeyEnd::kNone) {
        SetRect(Region(kDropDownFieldRegion), list.field_region.x1, list.field_region.y1,
                list.field_region.x2, list.field_region.y2);
        return end == KeyEnd::kChosen ? HeldEnd::kChosen : HeldEnd::kNothing;
      }
    }
    if (code == 0) continue;
    last = code;
    if (code == dropdown_code::kList) ActivateStrips(list);
    if (code == dropdown_code::kScrollUp || code == dropdown_code::kScrollDown)
      ScrollStep(code, false);
  }
  HitRegion& field = Region(kDropDownFieldRegion);
  SetRect(field, list.field_region.x1, list.field_region.y1, list.field_region.x2,
          list.field_region.y2);
  if (last == dropdown_code::kField || last == dropdown_code::kOutside) return HeldEnd::kNothing;
  if (last == dropdown_code::kScrollBar) return HeldEnd::kGoOnClicking;
  return HeldEnd::kChosen;
}

// Click mode: true when an item was chosen.
bool RunClicks(OpenList& list) {
  const bool follow = g_settings.environment_flags[4] != 0;
  Region(kDropDownFieldRegion).action = 1;
  Region(kDropDownListRegion).action = Short(follow ? -1 : 1);
  if (follow) {
    Region(kDropDownTopStrip).action = 6;
    Region(kDropDownBottomStrip).action = 6;
  }
  for (;;) {
    const int code = PollEvent(0);
    if (!g_events.last_key.empty()) {
      const KeyEnd end = ListKey(list, g_events.last_key);
      if (end != KeyEnd::kNone) return end == KeyEnd::kChosen;
    }
    switch (code) {
      case dropdown_code::kOutside:
      case dropdown_code::kField:
        return false;
      case dropdown_code::kList:
        if (follow) ActivateStrips(list);
        if (g_events.click_kind != kRestingClick) return true;
        if (g_event_hooks.list_select != nullptr) g_event_hooks.list_select(kDropDownListRegion, 0);
        break;
      case dropdown_code::kScrollUp:
      case dropdown_code::kScrollDown:
        ScrollStep(code, g_events.click_kind == kRestingClick);
        break;
      default:
        break;
    }
  }
}

int OpenDropDownList(int n) {
  // The field as it is; the table changes under it while the list is open.
  HitRegion& live = Region(n);
  if (live.value >= 0 && live.value < kDropDownCount) {
    long& rows_field = g_overlay.dropdowns[static_cast<size_t>(live.value)][dropdown_field::kRows];
    rows_field = std::max<long>(rows_field, kDropDownMinRows);
  }
  live.y2 = Short(live.y1 + kDropDownHeight);
  const HitRegion field = live;
  const std::array<long, kDropDownFields> entry = Entry(field.value);
  const int icons = entry[dropdown_field::kIcons] != 0 ? 1 : 0;
  const int unchanged = field.state;
  const long current = field.state < 1 ? 1 : field.state;
  const int event_x = g_events.event_x;

  // Saving the overlay closes the list channel, so the store can be opened
  // here whatever the window's list box holds.
  ++g_dropdown.nesting;
  const std::string name = "dropdow" + std::to_string(g_dropdown.nesting);
  const KeptOverlay kept = KeepOverlay(name);
  ClearOverlay();

  OpenList list;
  list.count = MarkOnlyCurrentItem(field.label, current);
  list.rows = DropDownRows(entry[dropdown_field::kRows], list.count);
  list.scroll_bar = list.rows < list.count;
  const DropDownPlacement at =
      PlaceDropDownList(field.x1, field.y1, field.x2, field.y2, list.rows, list.scroll_bar);

  // The list and its entry.
  SetOpenRegion(kDropDownListRegion, at.x1, at.y1, at.x2, at.y2, field.button, dropdown_code::kList,
                kind::kListBox);
  HitRegion& list_region = Region(kDropDownListRegion);
  list_region.state = Short(current);
  list_region.label = field.label;
  list_region.value = 0;
  list_region.redraw = 1;
  const long first = FirstVisibleItem(current, list.count, list.rows);
  auto& fields = g_overlay.lists[0];
  fields = {};
  fields[list_field::kTopRow] = at.top_row;
  fields[list_field::kLeftColumn] = at.left_column;
  fields[list_field::kBottomRow] = at.bottom_row;
  fields[list_field::kRightColumn] = at.right_column;
  fields[list_field::kSelectionMode] = 1;
  fields[list_field::kScrollBarRegion] = list.scroll_bar ? -1 : kDropDownScrollRegion;
  fields[list_field::kTopOffset] = first - 1;
  fields[list_field::kDrawnOffset] = first - 1;
  fields[list_field::kItemCount] = list.count;
  fields[list_field::kVisibleRows] = list.rows;
  fields[list_field::kColumnCount] = 1;
  fields[list_field::kColumnPosition1] = 20L * icons;
  fields[list_field::kIconOffset] = icons;
  for (int s = kDropDownScrollRegion; s <= kDropDownScrollRegion + 2; ++s)
    Region(s).code = dropdown_code::kScrollBar;
  Region(kDropDownScrollRegion).state = Short(first - 1);

  // The field's region; the strips and the rest of the screen follow the
  // first drawing.
  SetOpenRegion(kDropDownFieldRegion, field.x1, field.y1, field.x2, at.top, 0,
                dropdown_code::kField, kind::kPlain);
  list.field_region = Region(kDropDownFieldRegion);

  HidePointerForDrawing();
  const KeptScreenArea area = KeepScreenArea(name + ".bin", at.x1, at.y1, at.right, at.y2);
  if (g_settings.environment_flags[3] != 0) {
    ZoomRectangle(at.x1, at.y1, at.x2, at.y1 + 16 * list.rows + 3, 0,
                  at.side == DropDownSide::kBelow ? 1 : -1, kZoomSteps,
                  RoleColour(role::kListBoxBgrd), false, true, kZoomStepSeconds);
  }
  g_events.redraw_all = true;
  PollEvent(3);
  const HitRegion& drawn = Region(kDropDownListRegion);
  const long shown = drawn.state >= 1 ? drawn.state : current;
  // The press x, kept over the rows: a press on the arrow would otherwise put
  // the pointer on the scroll bar beneath it, and a held button would drag it.
  const int row_x = std::clamp(event_x, drawn.x1 + 4, std::max(drawn.x1 + 4, drawn.x2 - 4));
  MovePointer(row_x, static_cast<int>((shown - fields[list_field::kTopOffset]) * kListRowHeight +
                                      drawn.y1 - 8));

  for (int s = kDropDownScrollRegion; s <= kDropDownScrollRegion + 2; ++s)
    Region(s).button = field.button;
  const int bottom = drawn.y2;
  SetOpenRegion(kDropDownTopStrip, field.x1, at.top - 7, at.right - 16, at.top + 3, 0, 0,
                kind::kPlain);
  SetOpenRegion(kDropDownBottomStrip, field.x1, bottom - 2, at.right - 16, bottom + 8, 0, 0,
                kind::kPlain);
  // A strip held with a button scrolls by the repeat rule of action 4.
  Region(kDropDownTopStrip).action = 4;
  Region(kDropDownBottomStrip).action = 4;
  SetOpenRegion(kDropDownOutsideRegion, 0, 0, kScreenWidth, kScreenHeight, 0,
                dropdown_code::kOutside, kind::kPlain);

  bool chosen = false;
  const int held = ReadMouse().buttons;
  bool clicking = held == 0;
  if (!clicking) {
    switch (RunHeld(list, held)) {
      case HeldEnd::kChosen:
        chosen = true;
        break;
      case HeldEnd::kNothing:
        break;
      case HeldEnd::kGoOnClicking:
        clicking = true;
        break;
    }
  }
  if (clicking) chosen = RunClicks(list);

  int result = unchanged;
  const int picked = Region(kDropDownListRegion).state;
  if (chosen && picked >= 1 && picked <= list.count) result = picked;

  HidePointerForDrawing();
  PutBackOverlay(kept);
  PutBackScreenArea(area);
  --g_dropdown.nesting;
  g_events.last_key.clear();  // the key that closed the list is not left for the window
  return result;
}

// ---------------------------------------------------------------------------
// [SECTION] Hooks
// ---------------------------------------------------------------------------

void ArrowPressedHook(int n, int buttons, bool pressed) {
  if (n < 0 || n > kLastRegion) return;
  const HitRegion& r = Region(n);
  if (r.kind != kind::kDropDown || !EntryAcceptsButtons(r, buttons)) return;
  DrawDropDownArrow(n, pressed);
}

void OpenDropDownHook(int n) {
  if (n < 0 || n > kLastRegion) return;
  HitRegion& r = Region(n);
  if (r.kind != kind::kDropDown || !EntryAcceptsButtons(r, g_events.press_buttons)) return;
  const int result = DropDownList(2, n);
  HitRegion& after = Region(n);
  if (result == after.state) return;
  after.state = Short(result);
  HidePointerForDrawing();
  DropDownList(1, n);
}

}  // namespace

// ---------------------------------------------------------------------------
// Public operations
// ---------------------------------------------------------------------------

void ResetDropDownState() {
  g_dropdown = DropDownState{};
}

void SetDropArrowText(std::string_view text) {
  g_dropdown.arrow_text = std::string(text);
}

void RegisterDropDownHooks() {
  SetRegionDrawer(kind::kDropDown, &DrawDropDownRegion);
  SetDropDownArrowDrawer(&ArrowPressedHook);
  g_event_hooks.open_dropdown = &OpenDropDownHook;
}

int DropDownList(int mode, int region) {
  if (region < 0 || region > kLastRegion) return 0;
  if (mode == 1) {
    DrawClosedField(region);
    return 0;
  }
  if (mode == 2) return OpenDropDownList(region);
  return 0;
}

void DrawDropDownArrow(int region, bool pressed) {
  if (region < 0 || region > kLastRegion) return;
  const HitRegion& r = Region(region);
  HidePointerForDrawing();
  const int x1 = r.x2 - kDropDownArrowWidth, y2 = r.y1 + kDropDownHeight;
  SetClip(std::max(x1, 0), std::max<int>(r.y1, 0), std::min<int>(r.x2, 639), std::min(y2, 479));
  DrawArrow(r, pressed);
  ResetClip();
}

DropDownPlacement PlaceDropDownList(int x1, int y1, int x2, int y2, int rows, bool scroll_bar) {
  DropDownPlacement at;
  const int height = kListRowHeight * rows;
  if (height + y2 + 8 > kScreenHeight) {
    at.side = DropDownSide::kAbove;
    at.top = y1 - height - 3;
    if (at.top < 0) {
      at.side = DropDownSide::kTextCells;
      at.top = 1;
    }
  } else {
    at.top = y2;
  }
  if (at.side == DropDownSide::kTextCells) {
    at.top_row = FloorDiv(at.top + kTextCellHeight, kTextCellHeight);
    at.left_column = FloorDiv(x1 + 11, kTextCellWidth);
    at.bottom_row = rows + at.top_row;
    at.right_column = FloorDiv(x2 - kDropDownArrowWidth, kTextCellWidth);
    at.x1 = static_cast<int>(kTextCellWidth * at.left_column - 11);
    at.y1 = std::max(0, static_cast<int>(kTextCellHeight * at.top_row - 19));
    at.x2 = static_cast<int>(kTextCellWidth * at.right_column + 3);
    at.y2 = static_cast<int>(kTextCellHeight * at.bottom_row);
    at.right = at.x2 + 16;
    if (!scroll_bar) {
      at.right_column += 2;
      at.x2 = at.right;
    }
    return at;
  }
  at.x1 = x1;
  at.y1 = at.top;
  at.x2 = x2 - kDropDownArrowWidth;
  at.y2 = at.top + height + 8;
  at.right = x2;
  at.top_row = -1;
  if (!scroll_bar) at.x2 = at.right;
  return at;
}

int DropDownRows(long rows_field, long item_count) {
  long rows = std::max<long>(rows_field, kDropDownMinRows);
  if (item_count < rows) rows = item_count;
  return static_cast<int>(std::clamp<long>(rows, kDropDownMinRows, kDropDownMaxRows));
}

long FirstVisibleItem(long current, long item_count, int rows) {
  long first = current;
  if (current < 1) {
    first = 1;
  } else if (item_count - current < rows) {
    first = item_count - rows + 1;
  }
  return std::max<long>(first, 1);
}
