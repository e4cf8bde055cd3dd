#pragma once
// Drop-down lists (region kind 2): a one-line field showing the current item
// of a list store, with an arrow button at its right end. Opening it shows a
// list box below or above the field as a small temporary window; choosing an
// item closes the list and makes that item the field's current item.
//
// [SECTION] The drop-down table and the region
// [SECTION] Module state
// [SECTION] Operations
//
// Drop-down region (kind 2): value = drop-down number 0-5 (its entry in
// g_overlay.dropdowns), state = current item (record number from 1; 0 reads
// as 1), label = the list store (a bare file name in the program directory),
// button = the button(s) the opened list reacts to. The field is always 18
// pixels high (y2 becomes y1 + 18 when it is drawn); the text part spans
// x1 ... x2 - 18, the arrow button x2 - 15 ... x2.
//
// Drop-down entry fields:
//   0 icons  1 = the field and the list show each item's icon, 0 = text only
//   1 rows   the rows the opened list shows; below 3 counts as 3
//   2 button the button state (1 left, 2 right) whose release opens the list;
//            0 any
// A drop-down number outside 0-5 reads as an entry of zeros.
//
// The opened list is a temporary overlay:
//   region  rectangle                          code  role
//   0       (x1, y1)-(x2, t) of the field       26    a click closes the list
//   1       (x1, t - 7)-(r - 16, t + 3)         0/1   top strip: scrolls up
//   2       (x1, b - 2)-(r - 16, b + 8)         0/2   bottom strip: scrolls down
//   3, 4, 5 made by the list box                3     scroll bar and its arrows
//   6       the list (kind 13, list entry 0)    6
//   50      (0, 0)-(640, 480)                   27    anywhere else: closes
// t and b are the list's top and bottom, r the right end of the saved area.
// The strips get their codes once the pointer has been over the list of a
// store longer than the list (the field's region then becomes empty, so the
// strips overlapping the field's edge can act).
//
// Two ways of choosing:
//   held button   the list opened while the button is still down (a press on
//                 the field or arrow dragged out of it): the highlight follows
//                 the pointer; releasing over an item chooses it, releasing on
//                 the field or outside the list chooses nothing, releasing on
//                 the scroll bar goes on as a click-mode list
//   click mode    the list stays open until a click: a click on an item
//                 chooses it, a click on the field or outside closes it with
//                 nothing chosen
// Environment flag 3 opens the list with the growing-rectangle animation;
// flag 4 makes the highlight follow the resting pointer in click mode and
// lets resting on a strip scroll the list one item per step.
//
// The saved overlay and screen area of an open list are named "dropdow" + the
// nesting number (1 for the first open list) and "dropdow" + number + ".bin".

#include <string>
#include <string_view>

#include "toolkit/regions.h"

// ---------------------------------------------------------------------------
// [SECTION] The drop-down table and the region
// ---------------------------------------------------------------------------

namespace dropdown_field {
inline constexpr int kIcons = 0;
inline constexpr int kRows = 1;
inline constexpr int kButton = 2;
}  // namespace dropdown_field

inline constexpr int kDropDownHeight = 18;
inline constexpr int kDropDownArrowWidth = 15;  // the arrow spans x2 - 15 ... x2
inline constexpr int kDropDownMinRows = 3;
inline constexpr int kDropDownMaxRows = 28;
inline constexpr double kDropDownScrollSeconds = 0.03;  // pause after each strip step

// Event codes of the open list's regions.
namespace dropdown_code {
inline constexpr int kScrollUp = 1, kScrollDown = 2, kScrollBar = 3, kList = 6, kField = 26,
                     kOutside = 27;
}

// Regions of the open list.
inline constexpr int kDropDownFieldRegion = 0;
inline constexpr int kDropDownTopStrip = 1, kDropDownBottomStrip = 2;
inline constexpr int kDropDownScrollRegion = 3;
inline constexpr int kDropDownListRegion = 6;
inline constexpr int kDropDownOutsideRegion = 50;

// The drop arrow, drawn from the pen at (x2 - 15, y2 - 4) (one pixel right and
// down while pressed). The desktop may set another with SetDropArrowText.
inline constexpr std::string_view kDropArrowText = "br4bur3nr3bu2h3r2ndu4rd6rnu6eur";

// ---------------------------------------------------------------------------
// [SECTION] Module state
// ---------------------------------------------------------------------------

struct DropDownState {
  int nesting = 0;  // the number of open lists; names the saved overlay and area
  std::string arrow_text{kDropArrowText};
};
extern DropDownState g_dropdown;
void ResetDropDownState();
void SetDropArrowText(std::string_view text);

// Registers the drawer of kind 2 with the frames module (the closed field and
// its arrow), the pressed/raised arrow with the button module, and the event
// loop's open_dropdown hook: on a release over a drop-down region whose entry
// accepts the buttons the list is opened (DropDownList 2) and, when another
// item was chosen, it becomes the region's state and the field is drawn
// again. Called once at start-up, after the event hooks were set as a whole
// and after RegisterMsgboxHooks.
void RegisterDropDownHooks();

// ---------------------------------------------------------------------------
// [SECTION] Operations
// ---------------------------------------------------------------------------

// Mode 1: draws the closed field of region `region` (not the arrow button);
// the result is 0. Mode 2: opens the list and lets the user choose; the
// result is the chosen item, or the unchanged state when nothing was chosen
// (also for an empty store). Any other mode, or a region number outside
// 0-50: 0.
int DropDownList(int mode, int region);

// Draws the arrow button of a drop-down region raised or pressed.
void DrawDropDownArrow(int region, bool pressed);

// Where the list of a field (x1, y1)-(x2, y2) with R rows opens.
enum class DropDownSide { kBelow, kAbove, kTextCells };
struct DropDownPlacement {
  DropDownSide side = DropDownSide::kBelow;
  int top = 0;                            // t
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;     // region 6 before the list box draws it
  int right = 0;                          // r: the right end of the saved area
  long top_row = -1, left_column = 0;     // list fields 0-3 (text cells only)
  long bottom_row = 0, right_column = 0;  //
};
// scroll_bar: the list shows a scroll bar (fewer rows than items); without
// one the list reaches the right end of the field.
DropDownPlacement PlaceDropDownList(int x1, int y1, int x2, int y2, int rows, bool scroll_bar);

// The rows the list shows for the entry's rows field and n items: the field
// (at least 3), or n when smaller, then kept to 3-28.
int DropDownRows(long rows_field, long item_count);

// The first visible item for the current item, n items and R rows.
long FirstVisibleItem(long current, long item_count, int rows);
