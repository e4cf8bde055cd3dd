#include "toolkit/textfield.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "common/settings.h"
#include "platform/clipboard.h"
#include "platform/input.h"
#include "platform/screen.h"
#include "toolkit/fonts.h"
#include "toolkit/frames.h"
#include "toolkit/regions.h"

TextFieldState g_text_fields;

void ResetTextFieldState() {
  g_text_fields = TextFieldState{};
}

namespace {

// ---------------------------------------------------------------------------
// [SECTION] Helpers
// ---------------------------------------------------------------------------

constexpr int kLastRegion = kRegionCount - 1;
// A deadline this far ahead of the clock was set before midnight.
constexpr double kMidnightWrapSeconds = 43200;

bool ValidRegion(int n) {
  return n >= 0 && n <= kLastRegion;
}

// The index is not checked here; callers pass a number that went through ValidRegion or came from
// SearchField.
HitRegion& Field(int n) {
  return g_overlay.regions[static_cast<size_t>(n)];
}

bool IsTextField(const HitRegion& r) {
  return r.kind == kind::kTextField;
}

// A field that can have the focus (and the caret).
bool CanFocus(const HitRegion& r) {
  return r.kind == kind::kTextField && r.state != 1;
}

// A field that takes keys.
bool TakesKeys(const HitRegion& r) {
  // State 2 is missing here although CanFocus accepts it: such a field shows a caret but ignores
  // keys.
  return r.kind == kind::kTextField && (r.state == 0 || r.state == 3);
}

int Length(const HitRegion& r) {
  return static_cast<int>(r.label.size());
}

int UsableWidth(const HitRegion& r) {
  return r.x2 - r.x1 - 4;
}

// The value as a character number from 1 that lies in the text.
int FirstShown(const HitRegion& r) {
  // The upper limit is one past the last character, where the shown text is empty but substr is
  // still valid. An empty label gives 1.
  return std::clamp<int>(r.value, 1, Length(r) + 1);
}

std::string_view Shown(const HitRegion& r) {
  return std::string_view(r.label).substr(static_cast<size_t>(FirstShown(r) - 1));
}

// Width of the characters scrolled out of view.
int ScrolledWidth(const HitRegion& r) {
  return TextWidth(std::string_view(r.label).substr(0, static_cast<size_t>(FirstShown(r) - 1)));
}

// The number of leading characters of text that fit in width_px.
int FitCount(std::string_view text, int width_px) {
  if (width_px <= 0) return 0;
  int width = width_px;
  return static_cast<int>(FitText(text, width).size());
}

int GlyphModeNumber() {
  EnsureCurrentFont();
  return g_fonts.loaded.mode_number;
}

bool Insertable(int code) {
  return (code >= kFirstGlyphCode && code <= kLastGlyphCode) || code == 149 || code == 150;
}

bool HasSelection() {
  // The end is exclusive, so 3 and 5 select characters 3 and 4, while equal ends select nothing.
  return g_text_fields.select_start >= 1 && g_text_fields.select_end > g_text_fields.select_start;
}

void DropSelection() {
  TextFieldState& s = g_text_fields;
  s.select_start = s.select_end = 0;
  s.select_start_px = s.select_end_px = s.select_anchor_px = 0;
}

int FocusedRegion() {
  return ValidRegion(g_overlay.focused_field) ? g_overlay.focused_field : -1;
}

bool DeadlinePassed(double deadline_s, double now_s) {
  const double ahead = deadline_s - now_s;
  return ahead <= 0 || ahead > kMidnightWrapSeconds;
}

// ---------------------------------------------------------------------------
// [SECTION] Drawing
// ---------------------------------------------------------------------------

void ClipInside(const HitRegion& r) {
  SetClip(r.x1 + 1, r.y1 + 1, r.x2 - 1, r.y2 - 1);
}

// Erasing uses the same line in a background colour, so the offset must be the one the caret was
// drawn with.
void DrawCaretLine(const HitRegion& r, int offset, int colour) {
  const int x = r.x1 + offset + 2;
  ClipInside(r);
  DrawLine(x, r.y1 + 2, x, r.y2 - 2, colour);
  ResetClip();
}

bool CaretInSelection(const HitRegion& r, int offset) {
  if (!HasSelection()) return false;
  // The caret offset counts from the shown edge but the selection pixels from the start of the
  // text, so the scrolled-out width is added before comparing.
  const int px = ScrolledWidth(r) + offset;
  return g_text_fields.select_start_px <= px && px <= g_text_fields.select_end_px;
}

void DrawUnfocused(int n) {
  HitRegion& r = Field(n);
  SelectFontAssignment(kTextFieldFontSlot);
  // A text shortened from elsewhere can leave the value past its end; the stored value is pulled
  // back to length + 1 at most.
  if (r.value > Length(r) + 1) r.value = static_cast<int16_t>(Length(r) + 1);
  DrawBox(r.x1, r.y1, r.x2, r.y2, RoleColour(role::kObjectBorder));
  FillBox(r.x1 + 1, r.y1 + 1, r.x2 - 1, r.y2 - 1, RoleColour(role::kTextInputBgrd));
  SetClip(r.x1 + 3, r.y1 + 1, r.x2 - 2, r.y2 - 1);
  DrawText(Shown(r), r.x1 + 3, r.y2 - 3, RoleColour(role::kTextInputForg));
  ResetClip();
}

// The focused field with its selection, without the caret.
void DrawFocused(int n) {
  HitRegion& r = Field(n);
  SelectFontAssignment(kTextFieldFontSlot);
  PollEvent(2);
  DrawBox(r.x1, r.y1, r.x2, r.y2, RoleColour(role::kObjectBorder));
  ClipInside(r);
  FillBox(r.x1 + 1, r.y1 + 1, r.x2 - 1, r.y2 - 1, RoleColour(role::kTextInputBgrd));
  const int value = FirstShown(r);
  const std::string_view shown = Shown(r);
  bool highlighted = false;
  int s1 = 0, s2 = 0;
  if (HasSelection()) {
    // The selection limited to the shown part of the text.
    const int first = std::max(g_text_fields.select_start, value);
    // With value 5 and characters 3 to 8 selected, first is 5 and last is 8, so the fill runs from
    // the left edge of the text over four characters. A selection wholly out of view gives first >
    // last and no fill.
    const int last = std::min(g_text_fields.select_end - 1, Length(r));
    if (first <= last) {
      s1 = r.x1 + 2 + TextWidth(shown.substr(0, static_cast<size_t>(first - value)));
      s2 = r.x1 + 2 + TextWidth(shown.substr(0, static_cast<size_t>(last - value + 1)));
      FillBox(s1, r.y1 + 2, s2, r.y2 - 2, kSelectionColour);
      highlighted = true;
    }
  }
  DrawText(shown, r.x1 + 3, r.y2 - 3, RoleColour(role::kTextInputForg));
  if (highlighted) {
    // The same text is drawn again at the same position, clipped to the fill, so only the selected
    // part changes colour and the glyphs stay aligned.
    SetClip(std::max(s1, r.x1 + 1), r.y1 + 1, std::min(s2, r.x2 - 1), r.y2 - 1);
    DrawText(shown, r.x1 + 3, r.y2 - 3, RoleColour(role::kListBoxHilightTxt));
  }
  ResetClip();
}

// Draws the caret of field n at its place; unless the field was just
// redrawn, the line at the caret's old place is erased first.
void DrawCaret(int n, bool just_redrawn) {
  HitRegion& r = Field(n);
  TextFieldState& s = g_text_fields;
  int offset = 0;
  if (s.caret <= 0) {
    s.caret = 0;
  } else {
    offset = CaretOffset(r.label, r.value, s.caret);
  }
  // A full redraw has already wiped the old line. Otherwise it is painted over in the colour
  // behind it, which is the highlight when it stood inside the selection.
  if (!just_redrawn) {
    const int old = g_overlay.caret_offset;
    DrawCaretLine(
        r, old,
        RoleColour(CaretInSelection(r, old) ? role::kListBoxHilight : role::kTextInputBgrd));
  }
  // The new offset is stored only after the old one was used for erasing; BlinkCaret and
  // Reestablish rely on it later.
  g_overlay.caret_offset = offset;
  DrawCaretLine(
      r, offset,
      RoleColour(CaretInSelection(r, offset) ? role::kListBoxHilightTxt : role::kTextInputForg));
  // Restarting the blink here keeps the caret lit for a full interval after each move.
  s.blink_on = true;
  s.blink_deadline_s = SecondsSinceMidnight() + kCaretBlinkSeconds;
  s.previous_field = n;
}

void Redraw(int n) {
  DrawFocused(n);
  DrawCaret(n, true);
}

// ---------------------------------------------------------------------------
// [SECTION] Focus
// ---------------------------------------------------------------------------

// The first field that can have the focus from region `from` up to 50, else
// from 0 up to `from`; -1 when the table has none.
int SearchField(int from) {
  // Tab from region 50 arrives as 51: this loop finds nothing and the next one covers 0 to 50. The
  // wrap includes the starting region, so a lone field finds itself.
  for (int n = std::max(from, 0); n <= kLastRegion; ++n)
    if (CanFocus(Field(n))) return n;
  for (int n = 0; n <= std::min(from, kLastRegion); ++n)
    if (CanFocus(Field(n))) return n;
  return -1;
}

// Value and caret of field n brought into the text.
void NormaliseField(int n) {
  HitRegion& r = Field(n);
  const int length = Length(r);
  // The order of the two limits matters for an empty text: the value first drops to 0 and is then
  // raised to 1.
  if (r.value > length) r.value = static_cast<int16_t>(length);
  if (r.value < 1) r.value = 1;
  // Selection ends past the text no longer describe existing characters, so the selection is
  // dropped rather than trimmed.
  if (g_text_fields.select_end > length + 1) DropSelection();
}

void Focus(int n) {
  HitRegion& r = Field(n);
  TextFieldState& s = g_text_fields;
  // Read before drawing, because DrawCaret overwrites previous_field with the new region.
  const int previous = s.previous_field;
  const bool moved = previous != n;
  if (moved) {
    if (ValidRegion(previous) && IsTextField(Field(previous))) DrawUnfocused(previous);
    // A newly entered field gets its caret behind the last character when the whole text fits,
    // otherwise at the beginning. When the same field is focused again, caret and selection stay
    // as they are.
    s.caret = TextWidth(r.label) <= UsableWidth(r) ? Length(r) : 0;
    DropSelection();
  }
  g_overlay.focused_field = n;
  if (r.value < 1) r.value = 1;
  if (moved) KeepCaretVisible(n);
  Redraw(n);
  s.previous_field = n;
}

// After an overlay was read back: when the caret left by another window does
// not lie where the overlay's caret offset says, the caret is put back there.
void Reestablish(int n) {
  HitRegion& r = Field(n);
  TextFieldState& s = g_text_fields;
  const int expected = s.caret <= 0 ? 0 : CaretOffset(r.label, r.value, s.caret);
  // Nothing needs restoring when the caret already belongs to this field and its computed offset
  // equals the stored one.
  if (s.previous_field == n && s.caret <= Length(r) && expected == g_overlay.caret_offset) return;
  const int value = FirstShown(r);
  // This reverses CaretOffset: the glyph mode number it added is taken off, and the characters
  // fitting in the remaining pixels are counted from the first shown one.
  s.caret = std::min(value - 1 + FitCount(Shown(r), g_overlay.caret_offset - GlyphModeNumber()),
                     Length(r));
  DropSelection();
  // Claiming the field here stops the following Focus call from treating it as newly entered and
  // moving the restored caret.
  s.previous_field = n;
}

// Only the caret number is set; the caller draws it. With value 5 and three characters fitting
// left of the press, the caret becomes 4 + 3 = 7.
void PlaceCaretAtPress(int n) {
  HitRegion& r = Field(n);
  g_text_fields.caret =
      std::min(FirstShown(r) - 1 + FitCount(Shown(r), g_text_fields.press_x - r.x1), Length(r));
}

// ---------------------------------------------------------------------------
// [SECTION] Editing
// ---------------------------------------------------------------------------

void RemoveSelection(int n) {
  // Cuts the selected characters out and leaves the caret where they began. Painting is left to
  // the caller, which may still insert text first.
  HitRegion& r = Field(n);
  TextFieldState& s = g_text_fields;
  const int start = s.select_start;
  const int end = std::min(s.select_end, Length(r) + 1);
  if (start >= 1 && end > start)
    r.label.erase(static_cast<size_t>(start - 1), static_cast<size_t>(end - start));
  s.caret = std::max(start - 1, 0);
  // If the view began behind the cut, it moves back to the cut: value 10 with a selection from 4
  // becomes 4.
  if (r.value > start) r.value = static_cast<int16_t>(std::max(start, 1));
  DropSelection();
  KeepCaretVisible(n);
}

// The drag: the pixel selection becomes characters, the field scrolls one
// character when the moving end lies beyond a shown edge.
void SelectToPress(int n) {
  HitRegion& r = Field(n);
  TextFieldState& s = g_text_fields;
  // A drag to the left of the anchor gives reversed ends. The anchor itself is not swapped, which
  // is how the moving end is recognised below.
  if (s.select_start_px > s.select_end_px) std::swap(s.select_start_px, s.select_end_px);
  const int a = s.select_start_px, b = s.select_end_px;
  const int old_start = s.select_start, old_end = s.select_end, old_value = r.value;
  if (b - a >= 2) {
    // If two characters fit before a and six before b, the ends become 3 and 7, selecting
    // characters 3 to 6. Spans under two pixels count as no selection, so a slightly shaky click
    // selects nothing.
    s.select_start = 1 + FitCount(r.label, a);
    s.select_end = 1 + FitCount(r.label, b);
  } else {
    s.select_start = s.select_end = 0;
  }
  if (b - a > 2) {
    const int value = FirstShown(r);
    const int last_shown = value - 1 + FitCount(Shown(r), UsableWidth(r));
    // Only the end that differs from the anchor may scroll the view. Each call moves it by one
    // character at most, so further scrolling needs further drag calls.
    if (a != s.select_anchor_px && s.select_start < value && value > 1) {
      r.value = static_cast<int16_t>(value - 1);
    } else if (b != s.select_anchor_px && last_shown < s.select_end && last_shown < Length(r)) {
      r.value = static_cast<int16_t>(value + 1);
    }
  }
  const bool redrawn =
      s.select_start != old_start || s.select_end != old_end || r.value != old_value;
  // While the drag stays within the same characters, only the caret line is repainted.
  if (redrawn) DrawFocused(n);
  PlaceCaretAtPress(n);
  DrawCaret(n, redrawn);
}

// The field before n in the Tab order, going round; -1 when none.
int SearchFieldBefore(int n) {
  for (int k = n - 1; k >= 0; --k)
    if (CanFocus(Field(k))) return k;
  for (int k = kLastRegion; k > n; --k)
    if (CanFocus(Field(k))) return k;
  return -1;
}

// Tab (forward) or Shift+Tab: the focus goes to the next or previous field.
void Tab(int n, bool backward = false) {
  HitRegion& r = Field(n);
  if (HasSelection()) {
    RemoveSelection(n);
    DrawFocused(n);
  }
  DrawCaretLine(r, g_overlay.caret_offset, RoleColour(role::kTextInputBgrd));
  const int next = backward ? SearchFieldBefore(n) : SearchField(n + 1);
  if (next >= 0) Focus(next);
}

// Inserts text at the caret; false when nothing could be inserted.
// What a one-line field takes of a pasted text: its first line that holds
// anything (line ends before it are skipped), without the line end.
std::string_view FirstLine(std::string_view text) {
  const size_t start = text.find_first_not_of("\r\n");
  if (start == std::string_view::npos) return {};
  const size_t end = text.find_first_of("\r\n", start);
  return text.substr(start, end == std::string_view::npos ? end : end - start);
}

// Inserts text at the caret; false when nothing could be inserted.
bool InsertAtCaret(int n, std::string_view text) {
  HitRegion& r = Field(n);
  TextFieldState& s = g_text_fields;
  std::string accepted;
  for (char c : text)
    if (Insertable(static_cast<unsigned char>(c))) accepted += c;
  // Text too long for the limit is cut, not refused: with 31998 characters present, a
  // five-character paste inserts its first two.
  const size_t room = static_cast<size_t>(std::max(kMaxFieldTextLength - Length(r), 0));
  if (accepted.size() > room) accepted.resize(room);
  if (accepted.empty()) return false;
  s.caret = std::clamp(s.caret, 0, Length(r));
  r.label.insert(static_cast<size_t>(s.caret), accepted);
  s.caret += static_cast<int>(accepted.size());
  return true;
}

// A key for field n. Returns false when the key does nothing.
bool ApplyKey(int n, int command, bool extended) {
  HitRegion& r = Field(n);
  TextFieldState& s = g_text_fields;
  const int length = Length(r);
  const int old_value = r.value;
  bool changed = false;
  // Moves the caret without editing, so the length taken at the start still holds. Losing a
  // selection counts as a change because its highlight has to be painted away.
  auto move = [&](int caret) {
    if (HasSelection()) changed = true;
    DropSelection();
    s.caret = std::clamp(caret, 0, length);
  };
  if (extended) {
    switch (command) {
      case scan::kHome:
        move(0);
        break;
      case scan::kLeft:
        move(s.caret - 1);
        break;
      case scan::kRight:
        move(s.caret + 1);
        break;
      case scan::kEnd:
        move(length);
        break;
      case scan::kDelete:
        if (HasSelection()) {
          RemoveSelection(n);
          changed = true;
        } else if (s.caret < length) {
          // Delete takes the character behind the caret, so the caret number stays the same;
          // Backspace below has to lower it.
          r.label.erase(static_cast<size_t>(s.caret), 1);
          changed = true;
        }
        break;
      default:
        return false;
    }
  } else if (command == field_command::kBackspace) {
    if (HasSelection()) {
      RemoveSelection(n);
      changed = true;
    } else if (s.caret > 0) {
      r.label.erase(static_cast<size_t>(s.caret - 1), 1);
      --s.caret;
      if (r.value - 1 > s.caret) r.value = static_cast<int16_t>(s.caret + 1);
      changed = true;
    }
  } else if (command == field_command::kRight) {
    move(s.caret + 1);
  } else if (command == field_command::kLeft) {
    move(s.caret - 1);
  } else if (Insertable(command)) {
    // In state 3 a usable width of 100 pixels refuses typing once the text is 90 wide. This is
    // tested before anything is removed, so a refused key leaves text and selection alone.
    if (r.state == 3 && TextWidth(r.label) + kStateLimitMarginPx >= UsableWidth(r)) return false;
    if (length >= kMaxFieldTextLength) return false;
    // Removing the selection puts the caret at its start, so the typed character takes its place.
    if (HasSelection()) RemoveSelection(n);
    const char c = static_cast<char>(command);
    changed = InsertAtCaret(n, std::string_view(&c, 1)) || changed;
  } else {
    return false;
  }
  KeepCaretVisible(n);
  // The comparison comes after KeepCaretVisible because a scroll shifts all shown characters and
  // needs a full redraw. A plain caret move within the view only swaps the caret line.
  if (changed || r.value != old_value) {
    Redraw(n);
  } else {
    DrawCaret(n, false);
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// [SECTION] Operations
// ---------------------------------------------------------------------------

int CaretOffset(std::string_view text, int value, int caret) {
  if (caret <= 0) return 0;
  const size_t shown_from = static_cast<size_t>(std::clamp<int>(value - 1, 0, int(text.size())));
  const size_t before = static_cast<size_t>(std::min<int>(caret, int(text.size())));
  // For value 3 and caret 5 this is the width of five characters less the width of the first two,
  // plus the glyph mode number. Caret 0 returns plain 0 above, without that number.
  return TextWidth(text.substr(0, before)) - TextWidth(text.substr(0, shown_from)) +
         GlyphModeNumber();
}

void KeepCaretVisible(int region) {
  if (!ValidRegion(region)) return;
  HitRegion& r = Field(region);
  const int caret = std::clamp(g_text_fields.caret, 0, Length(r));
  // Two pixels narrower than UsableWidth, so a caret behind the last fitting character still has
  // room.
  const int width = r.x2 - r.x1 - 6;
  int value = FirstShown(r);
  // Scrolls right until the caret is reached. If five characters fit and the caret is 8, value 1
  // reaches 5, and value 4 is the first to reach 8. Even in a field too narrow for one character
  // the loop ends, at the latest when value - 1 equals the caret.
  while (value <= Length(r)) {
    const std::string_view from = std::string_view(r.label).substr(static_cast<size_t>(value - 1));
    const int last = value - 1 + FitCount(from, width);
    if (last >= caret) break;
    ++value;
  }
  // The opposite case, a caret left of the view: caret 2 with value 6 scrolls back to value 3.
  while (value - 1 > caret)
    --value;
  r.value = static_cast<int16_t>(value);
}

void EditTextField(int command, int extended) {
  SelectFontAssignment(kTextFieldFontSlot);
  TextFieldState& s = g_text_fields;
  const int focused = FocusedRegion();
  if (focused >= 0 && IsTextField(Field(focused))) {
    NormaliseField(focused);
    const int length = Length(Field(focused));
    if (s.caret < 0 || s.caret > length) {
      s.caret = std::clamp(s.caret, 0, length);
      if (CanFocus(Field(focused))) Redraw(focused);
    }
  }

  if (command == field_command::kFocus || command == field_command::kReestablish ||
      command == field_command::kCaretAtPress) {
    int target = focused;
    if (target < 0 || !CanFocus(Field(target))) target = SearchField(std::max(focused, 0));
    if (target < 0) return;
    NormaliseField(target);
    if (command == field_command::kReestablish && target == focused) Reestablish(target);
    Focus(target);
    if (command == field_command::kCaretAtPress) {
      PlaceCaretAtPress(target);
      DrawCaret(target, false);
    }
    return;
  }
  if (command == field_command::kSelectToPress) {
    if (focused >= 0 && CanFocus(Field(focused))) SelectToPress(focused);
    return;
  }
  if (command < 0 || focused < 0 || !TakesKeys(Field(focused))) return;
  // A key for a field that was named the focused one but never given the
  // focus (its caret belongs to another field) gives it the focus first.
  if (s.previous_field != focused) Focus(focused);
  if (extended == 0 && command == field_command::kTab) {
    Tab(focused);
    return;
  }
  if (extended != 0 && command == scan::kShiftTab) {
    Tab(focused, /*backward=*/true);
    return;
  }
  ApplyKey(focused, command, extended != 0);
}

void TextFieldPointer(int region, int x, TextFieldMouse what) {
  if (!ValidRegion(region) || !CanFocus(Field(region))) return;
  SelectFontAssignment(kTextFieldFontSlot);
  TextFieldState& s = g_text_fields;
  HitRegion& r = Field(region);
  switch (what) {
    case TextFieldMouse::kPress: {
      s.press_x = x;
      // Focus drops the selection only when the field changes, so a press in the same field has to
      // do it here.
      DropSelection();
      g_overlay.focused_field = region;
      NormaliseField(region);
      Focus(region);
      // Measured after Focus because entering a field can scroll it. With 30 pixels scrolled out,
      // x1 10 and a press at 60, the anchor is 30 + 50 = 80.
      const int px = ScrolledWidth(r) + (x - r.x1);
      s.select_anchor_px = s.select_start_px = s.select_end_px = px;
      PlaceCaretAtPress(region);
      DrawCaret(region, false);
      break;
    }
    case TextFieldMouse::kDrag:
      if (region != FocusedRegion()) return;
      s.press_x = x;
      // The start is taken from the anchor at each drag because SelectToPress may have swapped the
      // ends last time.
      s.select_start_px = s.select_anchor_px;
      s.select_end_px = ScrolledWidth(r) + (x - r.x1);
      EditTextField(field_command::kSelectToPress, 0);
      break;
    case TextFieldMouse::kPlaceOnRelease:
      s.press_x = x;
      g_overlay.focused_field = region;
      EditTextField(field_command::kCaretAtPress, 0);
      break;
  }
}

void BlinkCaret() {
  const int n = FocusedRegion();
  if (n < 0) return;
  HitRegion& r = Field(n);
  if (!CanFocus(r)) return;
  TextFieldState& s = g_text_fields;
  const double now = SecondsSinceMidnight();
  // The poll may call this far more often than the caret blinks; before the deadline nothing is
  // drawn.
  if (!DeadlinePassed(s.blink_deadline_s, now)) return;
  if (r.value == 0) r.value = 1;
  SelectFontAssignment(kTextFieldFontSlot);
  s.blink_deadline_s = now + kCaretBlinkSeconds;
  s.blink_on = !s.blink_on;
  const bool inside = CaretInSelection(r, g_overlay.caret_offset);
  // The dark phase paints the line in the colour behind it, so blinking needs no redraw of the
  // text.
  const int colour_role = s.blink_on ? (inside ? role::kListBoxHilightTxt : role::kTextInputForg)
                                     : (inside ? role::kListBoxHilight : role::kTextInputBgrd);
  DrawCaretLine(r, g_overlay.caret_offset, RoleColour(colour_role));
}

namespace {

double CaretDeadline() {
  const int n = FocusedRegion();
  if (n < 0 || !CanFocus(Field(n))) return -1;
  return g_text_fields.blink_deadline_s;
}

}  // namespace

bool TextFieldHasSelection(int region) {
  return ValidRegion(region) && region == FocusedRegion() && CanFocus(Field(region)) &&
         HasSelection();
}

void TextFieldClipboard(int region, ClipboardAction action) {
  if (!ValidRegion(region) || !CanFocus(Field(region))) return;
  SelectFontAssignment(kTextFieldFontSlot);
  TextFieldState& s = g_text_fields;
  HitRegion& r = Field(region);
  if (region != FocusedRegion() || s.previous_field != region) {
    g_overlay.focused_field = region;
    NormaliseField(region);
    Focus(region);
  }
  NormaliseField(region);
  switch (action) {
    case ClipboardAction::kCut:
      if (!HasSelection() || !TakesKeys(r)) return;
      SetClipboardText(SelectedText());
      RemoveSelection(region);
      Redraw(region);
      break;
    case ClipboardAction::kCopy:
      if (HasSelection()) SetClipboardText(SelectedText());
      break;
    case ClipboardAction::kPaste: {
      if (!TakesKeys(r)) return;
      const std::string clipboard = GetClipboardText();
      const std::string_view text = FirstLine(clipboard);
      if (text.empty()) return;
      if (HasSelection()) RemoveSelection(region);
      InsertAtCaret(region, text);
      if (r.state == 3) {
        int width = UsableWidth(r);
        r.label = FitText(r.label, width);
      }
      s.caret = std::min(s.caret, Length(r));
      KeepCaretVisible(region);
      r.redraw = 1;
      break;
    }
    case ClipboardAction::kSelectAll:
      if (r.label.empty()) return;
      s.select_start = 1;
      s.select_end = Length(r) + 1;
      s.select_anchor_px = s.select_start_px = 0;
      s.select_end_px = TextWidth(r.label);
      Redraw(region);
      break;
  }
}

void DrawTextField(int region) {
  if (!ValidRegion(region) || !IsTextField(Field(region))) return;
  // A field named as focused but not yet given the caret is drawn plain, since the shared caret
  // and selection still belong to another field.
  if (region == FocusedRegion() && region == g_text_fields.previous_field &&
      CanFocus(Field(region))) {
    NormaliseField(region);
    g_text_fields.caret = std::clamp(g_text_fields.caret, 0, Length(Field(region)));
    Redraw(region);
  } else {
    DrawUnfocused(region);
  }
}

std::string SelectedText() {
  const int n = FocusedRegion();
  if (n < 0 || !HasSelection()) return {};
  const std::string& text = Field(n).label;
  const size_t start = static_cast<size_t>(g_text_fields.select_start - 1);
  if (start >= text.size()) return {};
  // Start 3 and end 6 give substr(2, 3). An end past the text is cut off by substr itself.
  return text.substr(start,
                     static_cast<size_t>(g_text_fields.select_end - g_text_fields.select_start));
}

void RegisterTextFieldHooks() {
  g_event_hooks.edit_text_field = &EditTextField;
  g_event_hooks.text_field_mouse = &TextFieldPointer;
  g_event_hooks.blink_caret = &BlinkCaret;
  g_event_hooks.caret_deadline = &CaretDeadline;
  g_event_hooks.text_field_has_selection = &TextFieldHasSelection;
  g_event_hooks.text_field_clipboard = &TextFieldClipboard;
  SetRegionDrawer(kind::kTextField, &DrawTextField);
}
