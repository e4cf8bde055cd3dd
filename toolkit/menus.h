#pragma once
// Pop-up menus and the pull-down menus of a menu bar.
//
// The pop-up menu is a vertical list of up to 26 items that opens at the
// event position and returns the chosen item. A menu bar is a region of kind
// 12; its menus live in the overlay's pull-down menu table (menus 0-10, entry
// 0 the title, entries 1-20 the items, the first empty entry ending a menu and
// the first empty title ending the bar; a full table simply ends at its size).
// Both menus are small windows: they save the overlay and the screen beneath,
// run their own event loop and restore both.
//
// Environment flags: 2 gives the menus a sunken 3-D highlight (and the pop-up
// a bottom edge 3 pixels lower), 3 opens them with a growing rectangle, 4 lets
// the highlight follow the resting pointer.
//
// Keys in an open menu:
//   Up    character 30 or extended 72   previous item (the first wraps to the last)
//   Down  character 31 or extended 80   next item (the last wraps to the first)
//   Left  character 29 or extended 75   pull-down: the previous menu of the bar
//   Right character 28 or extended 77   pull-down: the next menu of the bar
//   Enter                               the highlighted item
//   Esc                                 nothing chosen

#include <array>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int kPopupItemCount = 26;  // items 0-25
inline constexpr int kMenuRowPixels = 18;
inline constexpr double kMenuChoiceSeconds = 0.1;  // the choice stays visible this long
inline constexpr double kZoomStepSeconds = 0.005;
inline constexpr double kClockTickSeconds = 1.0 / 18.2;

struct MenusState {
  std::array<std::string, kPopupItemCount> popup_items{};  // the caller fills them
  // Items shown greyed (engraved text) that cannot be chosen: the highlight
  // never rests on them, Up and Down pass over them, a click on one does
  // nothing. ClearPopupItems makes every item available again.
  std::array<bool, kPopupItemCount> popup_unavailable{};
  int chosen_menu = -1;  // set by PullDownMenu when it closes
  int chosen_item = 0;
};
extern MenusState g_menus;
void ResetMenusState();
void ClearPopupItems();

// Registers the menu bar's drawer (kind 12) with the frames module and the
// pop-up and pull-down hooks with the event loop.
void RegisterMenuHooks();

// Where a pop-up menu of items 0..last_item (text width W) lies for the
// pointer at (x, y); top and bottom are those of the item body (the title bar
// lies above top). Exposed for tests.
struct PopupPlacement {
  int left = 0, right = 0, top = 0, bottom = 0;
  int horizontal = 1, vertical = 1;  // the direction the menu opens in
};
PopupPlacement PlacePopup(int x, int y, int widest, int last_item, bool has_title, int flag_3d);

// Where a pull-down menu of items 1..last_item lies below (or above) a bar
// whose bottom is bar_y2, for a title starting at menu_left (x1 + position - 5).
struct PulldownPlacement {
  int left = 0, right = 0, top = 0, bottom = 0;
  int vertical = 1;
};
PulldownPlacement PlacePulldown(int menu_left, int title_width, int widest, int last_item,
                                int bar_y2);

// Item 0-25, or -1 when cancelled (also when no item is available). Opens at
// the current event position.
int PopupMenu(std::string_view title);
// The same at a given position.
int PopupMenuAt(std::string_view title, int x, int y);

// Mode 1 draws the bar of region `region` (placing or removing its titles);
// mode 0 opens menu `menu` (-1: the one whose title lies under the event x)
// and returns 1 when an item was chosen (g_menus.chosen_menu and chosen_item
// say which), else 0.
int PullDownMenu(int region, int mode, int menu);

// The opening animation: a rectangle growing from one edge in `steps` steps.
// A direction of 1 grows from the left or top edge, -1 from the right or
// bottom edge, 0 keeps the full extent.
void ZoomRectangle(int x1, int y1, int x2, int y2, int horizontal, int vertical, int steps,
                   int colour, bool raised, bool border, double step_delay_s);
