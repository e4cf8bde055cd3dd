#pragma once
// Text fields: the one-line inputs of the dialogs. A text field is a hit
// region of kind 3 (toolkit/regions.h); its label is the text, its value the
// number (from 1) of the first character shown, its state the editing mode:
//
//   state  behaviour
//   0      editable: a press places the caret or starts a selection; takes keys
//   1      read-only: never focused, never takes keys, no text-beam pointer
//   2      the caret is placed on release; keys are not routed to it
//   3      editable like 0, but the text may not grow wider than the field
//
// Geometry of a field (x1, y1)-(x2, y2): the outline is the rectangle itself,
// the text starts at x1 + 3 with its baseline at y2 - 3, the caret is the
// line from (x1 + offset + 2, y1 + 2) to (x1 + offset + 2, y2 - 2), the
// usable width is x2 - x1 - 4. Fields are drawn in font assignment 3.
//
// The focused field and the caret offset live with the overlay
// (g_overlay.focused_field, g_overlay.caret_offset), so that saving an
// overlay keeps them; everything else of the focus lives here.
//
// Connecting to the event loop and the frames: RegisterTextFieldHooks()
// installs the event-loop hooks of text fields (keys, presses, drags, the
// caret blink, the context menu's clipboard items) and the region drawer of
// kind 3. Whoever sets up the toolkit calls it once; it may be called again
// after the hooks or the drawers were reset. After an overlay was read into
// the current one, the caret is re-established with EditTextField(-2, 0).
//
// Toolkit settings from "graphics.ini" (kept in g_settings, common/settings.h):
//   28 colour roles             every drawing module (RoleColour)
//   15 font assignments         fonts (slot = kind of region; text fields 3)
//   saver program, delay, flags the event loop's screen-saver check
//   environment flag 1          arrow buttons step their scroll bar at the press (a
//                               mouse press always steps at once; held, an arrow
//                               repeats by the event loop's rule for action 4)
//   environment flag 2          three-dimensional menus
//   environment flag 3          opening animation of menus and drop-down lists
//   environment flag 4          menus and drop-down lists follow the resting pointer
//
// [SECTION] Focus state
// [SECTION] Operations

#include <string>
#include <string_view>

#include "toolkit/events.h"

inline constexpr double kCaretBlinkSeconds = 0.2;  // the caret blinks every 0.2 s
inline constexpr int kSelectionColour = 12;        // fill behind selected characters
inline constexpr int kStateLimitMarginPx = 10;     // state 3 refuses typing this close to the edge
inline constexpr int kMaxFieldTextLength = 32000;  // keeps the scroll position a 16-bit number

// Editing commands besides character codes.
namespace field_command {
inline constexpr int kFocus = -1;          // a field has the focus and shows its caret
inline constexpr int kReestablish = -2;    // the same after an overlay was read back
inline constexpr int kCaretAtPress = -3;   // as -1, then the caret goes to the press x
inline constexpr int kSelectToPress = -4;  // apply the pixel selection (a drag), caret at press x
inline constexpr int kBackspace = 8, kTab = 9;
inline constexpr int kRight = 28, kLeft = 29;  // single-character arrow codes
}  // namespace field_command

// ---------------------------------------------------------------------------
// [SECTION] Focus state
// ---------------------------------------------------------------------------

struct TextFieldState {
  int caret = 0;            // characters before the caret (0 ... length)
  int previous_field = -1;  // the field whose caret was drawn last
  // Selection: characters start ... end - 1 (numbered from 1); 0 and 0 when
  // there is none. Pixel positions count from the beginning of the whole
  // text, characters scrolled out of view included.
  int select_start = 0, select_end = 0;
  int select_start_px = 0, select_end_px = 0, select_anchor_px = 0;
  int press_x = 0;  // pointer x of the last press or drag over the field
  double blink_deadline_s = 0;
  bool blink_on = false;  // the caret line is on the screen
};
extern TextFieldState g_text_fields;
void ResetTextFieldState();

// ---------------------------------------------------------------------------
// [SECTION] Operations
// ---------------------------------------------------------------------------

// Installs the event-loop hooks and the kind-3 region drawer.
void RegisterTextFieldHooks();

// Applies a command to the focused field:
//   command                extended  effect
//   -1, -2                 -         a field has the focus and is drawn with its caret
//   -3                     -         as -1, then the caret goes to the press x
//   -4                     -         apply the pixel selection, caret at the press x
//   8                      0         Backspace
//   9                      0         Tab: the focus goes to the next field
//   28, 29                 0         Right, Left
//   32-126, 149, 150       0         insert the character
//   71, 75, 77, 79, 83     not 0     Home, Left, Right, End, Delete
// Keys act only on a field in state 0 or 3; other codes are ignored.
// -2 also puts the caret back where the overlay's caret offset says, when
// the caret left by another window does not lie there.
void EditTextField(int command, int extended);

// The mouse over a field (the event loop's press, drag and release).
void TextFieldPointer(int region, int x, TextFieldMouse what);
// The caret blink of the poll.
void BlinkCaret();

// True when region is the focused field and characters are selected.
bool TextFieldHasSelection(int region);
// The context menu's (and the clipboard keys') Cut, Copy, Paste and Select
// All on region, which takes the focus first when it is a field that can
// have it. The text goes to and comes from the clipboard of
// platform/clipboard.h. Cut and Paste do nothing on a field that takes no
// keys, Cut and Copy nothing without a selection, Paste nothing with an
// empty clipboard. A field holds one line: Paste takes the clipboard's first
// line that holds anything, so a text copied with its line end, or several
// lines, gives one line and never joins lines together.
void TextFieldClipboard(int region, ClipboardAction action);

// Draws field region as the event loop draws a field (the region drawer):
// the focused field with its selection and caret, any other without.
void DrawTextField(int region);

// The selected characters of the focused field ("" when none).
std::string SelectedText();
// The caret offset in pixels for a caret after `caret` characters of text
// shown from character `value` on, in the current font.
int CaretOffset(std::string_view text, int value, int caret);
// Scrolls region's value so that the caret is visible.
void KeepCaretVisible(int region);
