#pragma once
// List boxes (region kind 13) and their scroll bars (kind 4).
//
// A list box shows the items of a list store: a file of 522-byte ItemRecords
// in the program directory, records numbered from 1, named by the list
// region's label (a bare file name). Items are never held in memory as a
// whole: only the rows on the screen are read, and the selection lives in each
// record's mark (1 selected, 0 not), written item by item, so that it survives
// redrawing and overlay switches.
//
// [SECTION] The list-box table
// [SECTION] Module state
// [SECTION] Operations
//
// List region (kind 13): value = list number 0-3 (its entry in
// g_overlay.lists), state = current item (0 none), label = store name.
// Scroll-bar region (kind 4): value = maximum position (at least 1), state =
// position, label = the number of the list region it scrolls ("" none). Its
// arrow buttons are kind-5 regions whose value is the scroll bar's number.
//
// Scroll-bar state (g_overlay.scroll), saved with the overlay:
//   active_region  the active scroll bar (-1 none)
//   value1         drag flag (1 while the thumb follows a position or the pointer)
//   value2         the last drawn thumb centre y
//   value3         pixels per step K (real)
//   value4         thumb length J
//   value5         spare
//
// Geometry of a scroll bar (x1, y1)-(x2, y2) with maximum m:
//   J = round(1.3 * (x2 - x1 - 2)),  K = (y2 - y1 - J) / m,
//   centre(p) = round(p * K + floor(J / 2) + y1), kept between
//   y1 + floor(J / 2) and y2 - floor(J / 2).
//
// Rows are 16 pixels high; row k (from 1) of a list has its baseline at
// y1 + 16 k - 1 and shows item top offset + k. Text is drawn in font
// assignment 13.
//
// Event-loop use (RegisterListBoxHooks wires these):
//   press on a scroll bar      activate it (mode 2) when it is not, ScrollBar 4
//                              at the pointer's y; when the position changed the
//                              list it names follows (ListBox 2)
//   arrow button               activates its bar; the release steps it by one
//                              (ScrollBar 3) and the list follows
//   release over a list        ListBox 3 when field 20 is 0 or the buttons
//   double click               ListBox 6 in selection modes 2 and 3 with no mark
//   pointer near a divider     double-arrow pointer; a press drags the divider

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/item_record.h"
#include "platform/dos_error.h"
#include "platform/screen.h"

// ---------------------------------------------------------------------------
// [SECTION] The list-box table
// ---------------------------------------------------------------------------

// The 21 fields of a list entry (g_overlay.lists[list][field]).
namespace list_field {
inline constexpr int kTopRow = 0;       // text row of the top edge; -1: the region's own x1, y1, x2
inline constexpr int kLeftColumn = 1;   // text column of the left edge
inline constexpr int kBottomRow = 2;    // text row of the bottom edge
inline constexpr int kRightColumn = 3;  // text column of the right edge
inline constexpr int kSelectionMode = 4;    // 0 none, 1 exactly one, 2 any number, 3 at most one
inline constexpr int kScrollBarRegion = 5;  // -1: create it at the list region's number - 3
inline constexpr int kTopOffset = 6;        // items above the first row = the bar's position
inline constexpr int kDrawnOffset = 7;      // the top offset the screen shows
inline constexpr int kSelectedItem = 8;     // written when a single-selection list is drawn
inline constexpr int kItemCount = 9;        // set by drawing and by adding
inline constexpr int kVisibleRows = 10;
inline constexpr int kColumnCount = 11;      // 1-4
inline constexpr int kColumnPosition1 = 12;  // 12-15: x of columns 1-4 from x1; negative: right
inline constexpr int kColumnPosition2 = 13;  //        aligned; the slot after the last column
inline constexpr int kColumnPosition3 = 14;  //        holds the text limit
inline constexpr int kColumnPosition4 = 15;
inline constexpr int kIconOffset = 16;   // above 0: icons at x1 + 4 + this offset
inline constexpr int kSortField = 17;    // 0 add at the end; 1-4 insert in order of that text
inline constexpr int kMarkedCount = 18;  // items whose mark is 1
inline constexpr int kDividers = 19;     // above 0: divider lines drawn and draggable
inline constexpr int kButton = 20;       // button state whose click selects (1, 2; 0 any)
}  // namespace list_field

inline constexpr int kListRowHeight = 16;
inline constexpr int kMaxListColumns = 4;
inline constexpr int kColumnSpacing = 10;  // least distance between two column starts
// Record numbers live in 16-bit region fields: a store beyond this many
// items shows its first kMaxListItems.
inline constexpr long kMaxListItems = 32767;
inline constexpr int kMaxVisibleRows = 30;  // a whole screen of rows

inline constexpr std::string_view kNoRoomForScrollBar =
    "ListBox() reports this fatal error 12:||'No room for scrollbar/button objects in mouse "
    "overlay.'";
inline constexpr int kListBoxFatalExitCode = 12;

// EditListStore operations (a number above 0 deletes that item).
inline constexpr int kAddItem = 0;
inline constexpr int kDeleteMarked = -1;
inline constexpr int kReplaceCurrent = -2;
inline constexpr int kInsertBeforeCurrent = -3;

// ---------------------------------------------------------------------------
// [SECTION] Module state
// ---------------------------------------------------------------------------

// Reports an error that reaches the program's error trap (the shell shows
// "Unexpected error #").
using ListErrorTrap = void (*)(DosError error);

struct ListBoxState {
  // The list channel: the open store of g_overlay.current_list_region.
  int handle = 0;  // 0 = closed
  int region = -1;
  std::string path;  // program directory + label, as opened

  // A column divider being dragged.
  bool dragging = false;
  int drag_region = -1, drag_divider = 0;
  int drag_left = 0, drag_right = 0;  // the divider stays strictly between them
  int drag_last_x = -1;               // -1: the moving line is not drawn yet
  ImageBlock drag_line;

  // Counters for tests and benchmarks: records read and written one by one
  // (row drawing, selecting), and whole blocks of records.
  long records_read = 0;
  long records_written = 0;
  long block_reads = 0;

  DosError last_error = DosError::kNone;
  ListErrorTrap error_trap = nullptr;
};
extern ListBoxState g_listbox;
// Closes the list channel and forgets everything but the error trap.
void ResetListBoxState();
void SetListErrorTrap(ListErrorTrap trap);
// Closes the list channel, so that a store can be rewritten; the next list
// operation opens it again.
void CloseListChannel();

// Registers the drawers of kinds 4 and 13 with the frames module, the
// scroll-bar, divider and selection hooks with the event loop, and the
// overlay hooks: the list channel is closed whenever an overlay file is read
// or written, and after an overlay was read the store of its current list
// region is opened again (and the focused text field's caret re-established
// through the event loop's edit_text_field hook with -2). Called once at
// start-up, after the event hooks were set as a whole.
void RegisterListBoxHooks();

// ---------------------------------------------------------------------------
// [SECTION] Operations
// ---------------------------------------------------------------------------

// Modes:
//   1 draw: geometry, count, scroll-bar set-up, selection check, frame, rows
//   2 follow the scroll bar: top offset := its position, then move the rows
//   3 click: select or toggle the item under the event position's y
//   4 mark every item (selection modes 2 and 3 only)
//   5 unmark every item
//   6 select or toggle the current item (the region's state)
//   7 read the current item into the item record buffer (nothing below 1)
// A list region whose scroll bar must be created (field 5 = -1) at a number
// below 3 shows kNoRoomForScrollBar and ends the program with exit code 12.
// A store that cannot be opened shows an empty list and goes to the error
// trap; nothing else is fatal.
void ListBox(int mode, int list_region);

// Modes:
//   1 (region) make it the active scroll bar, maximum at least 1, draw it
//   2 (region) make it active (thumb length, pixels per step), draw nothing
//   3 (position) move the active bar there: the new position, -1 unchanged
//   4 move the active bar to the event position's y: the new position, -1
//     unchanged, 0 when the bar has no range
// The thumb centre of modes 3 and 4 is left in g_events.event_y.
double ScrollBar(int mode, double argument);

// Thumb geometry of a bar (x1, y1)-(x2, y2) with maximum m (at least 1).
struct ThumbGeometry {
  int length = 0;         // J
  double per_step = 0;    // K
  int centre_of_top = 0;  // the centre for position 0
};
ThumbGeometry ComputeThumb(int x1, int y1, int x2, int y2, int maximum);
int ThumbCentre(const ThumbGeometry& thumb, int y1, int y2, double position);

// Moves the list's scroll bar by `rows` (negative up) and the rows with it,
// as windows do for their cursor and page keys. Returns the new top offset,
// or -1 when nothing moved.
long ScrollListBy(int list_region, long rows);

// Applies the item record buffer to the region's store: kAddItem (sorted by
// field 17 when above 0), kReplaceCurrent, kInsertBeforeCurrent,
// kDeleteMarked, or n > 0 to delete item n. Deleting writes the remaining
// items to a new file beside the store and renames it over the store, so a
// failure keeps the old store. Afterwards the store is closed and the region
// marked for redraw. An item count always comes from the store's length.
DosError EditListStore(int list_region, int operation);

// With a text: text field 1 of the item record buffer becomes the text and
// the buffer is written as item `item` (0: after the last item; `item` is
// set to the number used); the result is "". With an empty text: item `item`
// (0: the region's state, `item` set to it) is read into the buffer and its
// text field 1 is the result. Errors are ignored: the buffer keeps what it
// held and the result is "".
std::string ListStoreText(long& item, int list_region, std::string_view text);

// Text comparison of the sorted insertion: text fields as stored (80
// characters, padded with blanks), letters in capitals, character by
// character. Negative, 0 or positive.
int CompareSortText(std::string_view a, std::string_view b);
