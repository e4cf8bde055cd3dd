#pragma once
// The hit-region table and the other tables that make up a mouse overlay:
// everything the event loop needs to run one window. The current overlay is
// shared by every toolkit module; saving and restoring it by name belongs to
// the overlays module, running it to the events module.

#include <array>
#include <cstdint>
#include <string>

inline constexpr int kRegionCount = 51;  // regions 0-50; lower numbers lie on top
inline constexpr int kMenuCount = 11;    // pull-down menus 0-10
inline constexpr int kMenuTexts = 21;    // entry 0 the title, 1-20 the items
inline constexpr int kDropDownCount = 6;
inline constexpr int kDropDownFields = 3;
inline constexpr int kListCount = 4;
inline constexpr int kListFields = 21;

// Region kinds; the kind also selects the region's font assignment.
namespace kind {
inline constexpr int kPlain = 0, kButton = 1, kDropDown = 2, kTextField = 3, kScrollBar = 4,
                     kArrowButton = 5, kTitleBar = 6, kShadow = 7, kLabel = 8,
                     kWindowBackground = 9, kDecoration = 10, kCheckBox = 11, kMenuTitle = 12,
                     kListBox = 13, kStatusBar = 14;
}

struct HitRegion {
  int16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  int16_t button = 0;  // 1 left, 2 right, 3 both, 0 any
  int16_t code = 0;    // event code returned when the region acts
  int16_t action = 0;  // how a press acts; negative: also when the pointer rests
  int16_t kind = 0;
  int16_t value = 0;
  int16_t state = 0;
  int16_t redraw = 0;  // 1 draw at the next poll, 0 drawn, -1 frame part painted
  std::string label;
  std::array<char, 2> key{' ', ' '};  // shortcut as two characters; two blanks = none
};

struct ScrollBarState {
  int active_region = 0;
  long value1 = 0, value2 = 0;
  double value3 = 0;
  long value4 = 0, value5 = 0;
};

struct Overlay {
  std::array<HitRegion, kRegionCount> regions{};
  std::array<std::array<std::string, kMenuTexts>, kMenuCount> menu_texts{};
  std::array<int, kMenuCount> menu_title_x{};
  std::array<std::array<long, kDropDownFields>, kDropDownCount> dropdowns{};
  std::array<std::array<long, kListFields>, kListCount> lists{};
  ScrollBarState scroll{};
  int focused_field = 0;
  int caret_offset = 0;
  std::string pass_through;  // keys (as read) never given to the focused text field
  int current_list_region = 0;
};

// The current overlay: the window in front.
extern Overlay g_overlay;
void ClearOverlay();  // every table back to its empty state

// Region n of the current table made anew: its rectangle, the button that
// works it, its code, action and kind, everything else empty (not marked for
// redraw). Returns the region for the fields a window sets besides.
HitRegion& DefineRegion(int n, int x1, int y1, int x2, int y2, int button, int code, int action,
                        int region_kind);
