#pragma once
// The event loop. Every window is a table of hit regions (the current overlay,
// toolkit/regions.h); a window never reads the mouse or the keyboard itself,
// it calls PollEvent again and again and reacts to the event codes it gets.
// PollEvent draws pending regions, tracks the pointer and presses, routes keys
// to shortcuts and to the focused text field, offers the right-button context
// menu, keeps the task-bar clock and starts the idle screen saver.
//
// [SECTION] Shared event state
// [SECTION] Hooks for the modules that handle the interactive kinds
// [SECTION] Operations
//
// Press semantics by action (a negative action -a behaves as a, and the
// region also acts when the pointer merely rests on it; click kind 6):
//
//   action  acts                                   returns
//   0       at the press                           code at once
//   1       at the release inside                  code; 0 when released outside
//   2       when the pointer leaves while pressed  code; releasing inside gives 0
//   3       release inside, or leaving             code
//   4       once per click at the release inside   code (again at every repeat while held)
//           (kind 5: at the press), and while held
//           from 0.4 s after the press every 0.05 s
//   5       release inside                         code; click kind 1 single, 5 double
//   6       only when resting                      a press gives 0
//   7       at the press and when resting          code at once
//
// A shortcut key acts as a press at (x1 + 1, y1 + 1) of its region (x1 + 11
// for a pull-down menu title) and always returns the code; buttons keep their
// pressed look for 0.1 s (not for action 0 or arrow buttons).
//
// Keys. A key as read (platform ReadKey) is one character, or character 0
// followed by the scan code for an extended key. Shortcuts compare the key
// brought to two characters with the region's key field:
//   extended key     stays as read            F1    -> "\0;"
//   space            blank, character 0       Space -> " \0"
//   any other        its capital, blank       Enter -> "\r ", Esc -> "\x1b ", a -> "A "
//
// Text fields. A mouse press on an editable field (state 0 or 3) places the
// caret and is followed while the button is held, whatever the field's
// action: dragging extends the selection, and the field's code comes at the
// release. A right click on any text field (whatever its button) opens its
// context menu: "Change Color...", "Change Font...", then "Cut", "Copy",
// "Paste" and "Select All", each greyed when it cannot apply (Cut and Copy
// without a selection, and never on a secret field; Cut and Paste on a field
// that takes no keys; Paste with an empty clipboard; Select All on an empty
// or read-only field). The focused editable field also takes the clipboard
// keys Ctrl+X (24), Ctrl+C (3), Ctrl+V (22) and Ctrl+A (1), and Shift+Del,
// Ctrl+Ins and Shift+Ins (Del and Ins with the shift flags of input.h), under
// the same conditions, unless a region's shortcut or the pass-through text
// has them.
//
// Pass-through text (Overlay::pass_through): a sequence of keys as read, one
// after the other: character 0 starts a two-character extended key, any other
// character is a key of its own. The text is compared key by key, never as a
// substring, so the scan code of an extended key (Alt+G is "\0\x22", F1 is
// "\0;", Left is "\0K") never refuses the ordinary character it happens to
// equal. A key found there is left in the last key text for the window
// instead of going to the focused text field.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Pointer shape numbers.
namespace pointer {
inline constexpr int kArrow = 0, kTextBeam = 3, kDoubleArrow = 13, kBusy = 51, kBusyOther = 52;
inline constexpr int kOther = 1;  // any other file installed with SetPointerShape
inline constexpr int kNone = -1;  // nothing installed yet
}  // namespace pointer

inline constexpr double kRepeatDelaySeconds = 0.4;  // action 4: first repeat after the press
inline constexpr double kRepeatIntervalSeconds = 0.05;
inline constexpr double kDoubleClickSeconds = 0.3;      // second click of a double click
inline constexpr double kKeyPressLookSeconds = 0.1;     // pressed look after a shortcut key
inline constexpr double kContextMenuWaitSeconds = 0.1;  // wait for the right button's release
inline constexpr int kSecondsPerDay = 86400;
inline constexpr int kWheelRows = 3;  // rows a list or help scrolls per wheel notch

// Click kinds besides the plain action numbers.
inline constexpr int kSingleClick = 1, kDoubleClick = 5, kRestingClick = 6;

// Saver flags.
inline constexpr int kSaverEnabled = 1, kSaverClearScreen = 2, kSaverCorner = 4;

// ---------------------------------------------------------------------------
// [SECTION] Shared event state
// ---------------------------------------------------------------------------

// Written only by the event loop. The focused text field and the caret live
// with the overlay (g_overlay.focused_field), so that saving an overlay keeps
// them. Text fields reach the clipboard through platform/clipboard.h.
struct EventState {
  // Read by windows after a poll.
  int last_code = 0;
  int event_x = 0, event_y = 0, event_buttons = 0;  // at the moment of activation
  int click_kind = 0;    // 1 single, 5 double, 6 resting, else the action without sign
  std::string last_key;  // the key this poll read when nothing consumed it, else ""
  // Wheel notches this poll read that no list box under the pointer took
  // (positive towards the user), else 0: a window that scrolls by itself
  // (the help viewer) scrolls by them.
  int wheel_steps = 0;

  // Internal.
  bool pointer_hidden = true;
  int pointer_shape = pointer::kNone;
  bool redraw_all = false;
  bool clock_and_saver = false;  // set once by the desktop when it has been drawn
  long last_input_s = 0;         // whole seconds since midnight
  bool have_mouse = false;       // previous_x/y hold the previous poll's pointer
  int previous_x = 0, previous_y = 0;
  bool corner_armed = true;  // the saver corner acts again only after the pointer left it

  // Double-click memory.
  int last_click_region = -1;
  double double_click_deadline_s = 0;

  // Press tracking.
  int pressed_region = -1;
  int press_buttons = 0;
  bool from_keyboard = false;
  double press_time_s = 0;
  bool inside = false;

  // The held press of an action-4 region: the region, its buttons and when it
  // repeats next. Forgotten when a poll finds the buttons up.
  int repeat_region = -1;
  int repeat_buttons = 0;
  double repeat_deadline_s = 0;

  // The list-box column divider under the pointer (double-arrow pointer) and
  // whether it is being dragged.
  int divider_region = -1;
  int divider = 0;
  bool resizing = false;

  // Pointer limits (SetPointerLimits).
  int limit_x1 = 0, limit_y1 = 0, limit_x2 = 639, limit_y2 = 479;

  // The clock texts on the screen ("" = not drawn yet).
  std::string shown_date, shown_time;
};
extern EventState g_events;
// Everything back to its start (the hooks stay registered).
void ResetEventState();

// ---------------------------------------------------------------------------
// [SECTION] Hooks
// ---------------------------------------------------------------------------
//
// The interactive kinds are handled by their own modules, which register
// these when they start. A hook left empty makes the event loop skip that
// step (a press on a scroll bar without its module returns 0, keys do not go
// to text fields, no context menu appears).

enum class TextFieldMouse {
  kPress,           // a press over an editable field: focus, caret or selection start at x
  kDrag,            // the pointer moved while pressed: extend the selection to x
  kPlaceOnRelease,  // a state-2 field released: focus and caret at the press x
};
enum class ClipboardAction { kCut, kCopy, kPaste, kSelectAll };
enum class DividerPhase { kStart, kMove, kEnd };

struct EventHooks {
  // Text fields. edit_text_field applies a key or command to the focused
  // field: a character code with extended 0, a scan code (71, 75, 77, 79, 83)
  // with extended 1, or the commands -1 (make sure a field has the focus and
  // draw its caret, after a redraw of everything) and -2 (re-establish the
  // caret after a font change).
  void (*edit_text_field)(int command, int extended) = nullptr;
  void (*text_field_mouse)(int region, int x, TextFieldMouse what) = nullptr;
  void (*blink_caret)() = nullptr;
  // Context menu and clipboard keys of a text field: whether it has a
  // selection, and the four clipboard actions (through platform/clipboard.h).
  bool (*text_field_has_selection)(int region) = nullptr;
  void (*text_field_clipboard)(int region, ClipboardAction action) = nullptr;
  // A field whose text must never reach the clipboard (a password shown as
  // typed): Cut and Copy are never available on it.
  bool (*is_secret_field)(int region) = nullptr;

  // Buttons (kind 1), arrow buttons (kind 5) and the arrow of a drop-down
  // list (kind 2) drawn pressed or raised. For a drop-down list the module
  // draws the arrow only when its drop-down entry accepts the buttons.
  void (*draw_pressed)(int region, int buttons, bool pressed) = nullptr;

  // When the focused field's caret blinks next (seconds since midnight), or
  // a negative number when no caret blinks.
  double (*caret_deadline)() = nullptr;

  // Scroll bars and list boxes.
  // A press on a scroll bar: true when its position changed (the module
  // scrolls the list box named by the bar's label).
  bool (*scroll_bar_press)(int region) = nullptr;
  void (*activate_scroll_bar)(int scroll_region) = nullptr;
  // Steps a scroll bar by one (-1 up, +1 down) and scrolls its list box.
  void (*step_scroll_bar)(int scroll_region, int direction) = nullptr;
  // The mouse wheel over a region: scrolls the list box it is, or whose
  // scroll bar or arrow it is, by `rows`; false when it is none of these.
  bool (*wheel_scroll)(int region, long rows) = nullptr;
  void (*forget_scroll_bar)() = nullptr;  // after a redraw of everything
  // The column divider (2 ...) of a list box within 1 pixel of x, or 0.
  int (*divider_at)(int region, int x) = nullptr;
  void (*drag_divider)(int region, int divider, DividerPhase phase, int x) = nullptr;
  // Selects the item under the event position when the list accepts the
  // buttons; the double-click step of a list box (its mode 6).
  void (*list_select)(int region, int buttons) = nullptr;
  void (*list_double_click)(int region) = nullptr;

  // Drop-down lists and pull-down menus. open_pulldown returns false when
  // nothing was chosen.
  void (*open_dropdown)(int region) = nullptr;
  bool (*open_pulldown)(int region) = nullptr;

  // The context menu: a pop-up menu at (x, y) returning the chosen item
  // counted from 0, or -1 (items whose `unavailable` entry is true are shown
  // greyed and cannot be chosen; the list may be shorter than the items);
  // the colour settings dialog for a negative region number; the font dialog
  // (purpose "Text-Field" or "", mode 1) returning the chosen font file name
  // or "".
  int (*popup_menu)(const std::vector<std::string>& items, const std::vector<bool>& unavailable,
                    int x, int y) = nullptr;
  void (*change_colour)(int negative_region) = nullptr;
  std::string (*change_font)(const std::string& purpose, int mode) = nullptr;

  // Marks a kind for redraw in every saved overlay (the overlays module's
  // mode 6 with the number as the name).
  void (*mark_saved_overlays)(int kind) = nullptr;
};
extern EventHooks g_event_hooks;
void SetEventHooks(const EventHooks& hooks);

// ---------------------------------------------------------------------------
// [SECTION] Operations
// ---------------------------------------------------------------------------

// Mode 0 one full poll; 3 the same without the keyboard and without presses
// (brings pending drawing onto the screen); 1 resets the mouse driver (the
// first call of a program) and notes the pointer as hidden; 2 hides the
// pointer; 4 shows it; -k marks every region of kind k (and decorations that
// imitate kind k) for redraw here and in the saved overlays, shows the busy
// pointer and polls as mode 0. Returns the event code, 0 when nothing acted.
int PollEvent(int mode);

// For a long-lived window loop (the desktop, the File Manager) after a poll
// that returned nothing and left no key: sleeps until input comes or the
// next thing the event loop shows is due (the clock's next second, the
// caret's next blink). A held arrow keeps the loop polling.
void RestWhileIdle();

// Marks for redraw every region of kind k and every decoration (kind 10,
// value 2 or 3) whose label is the number k, in the current table only.
void MarkKindForRedraw(int kind);

// The key brought to two characters for comparing with shortcut keys.
std::string NormaliseKey(std::string_view key);
// True when the key (as read) is one of the keys of a pass-through text.
bool PassThroughHolds(std::string_view pass_through, std::string_view key);

// Reads a pointer shape file from the program directory (16 lines, each the
// screen-mask word and the pointer-mask word, numbers from -32768 to 65535 of
// which the low 16 bits count) and installs it. A missing or damaged file
// keeps the shape on the screen and returns false. The shape number follows
// the file name either way, so a missing file is not read again at every poll.
bool SetPointerShape(std::string_view file, int hot_x, int hot_y);
// Parses the text of a pointer shape file; false when it is damaged.
bool ParsePointerShape(std::string_view text, std::array<uint16_t, 16>& screen_mask,
                       std::array<uint16_t, 16>& pointer_mask);

// Confines the pointer; all four 0 means the whole screen. Remembered.
void SetPointerLimits(int x1, int y1, int x2, int y2);
// Moves the pointer when x1 <= x < x2 and y1 <= y < y2 of the limits.
void MovePointer(int x, int y);

// The task-bar clock: mode 1 redraws the date or time only when its text
// changed, mode 2 redraws both.
void ShowClock(int mode);
// "Jan 5, 1999" from "01-05-1999"; "" when the text is not such a date.
std::string ClockDateText(std::string_view date_mm_dd_yyyy);
// The 12-hour clock text "H:MM:SS" and its "a" or "p" from "HH:MM:SS".
bool ClockTimeText(std::string_view time_hh_mm_ss, std::string& text, char& am_pm);
// True while another window covers the clock's time box, or its date box.
// A covered box is not drawn; it is drawn again once it is uncovered and
// its text has changed, or at the next full redraw.
bool ClockIsCovered();
bool ClockDateIsCovered();

// Runs the screen saver when its conditions hold (the last step of a poll).
void CheckScreenSaver();
