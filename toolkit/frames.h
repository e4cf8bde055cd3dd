#pragma once
// Saving and restoring screen rectangles, and drawing the passive parts of a
// window: title bar, shadow, window background, labels, decorations and
// status bars. The interactive kinds (buttons, fields, lists, menus) are drawn
// by their own modules through the region-drawer table below.
//
// Window protocol followed by every window:
//   1. save the current overlay under the window's name (MouseOverlay 1);
//   2. save the rectangle the window and its shadow cover (ScreenImage 1);
//   3. define the regions (load a layout with MouseOverlay 8, or fill the
//      table) and mark them for redraw;
//   4. poll the event loop until the window is done;
//   5. restore the overlay (MouseOverlay 2), then the rectangle
//      (ScreenImage 2 with coordinates 0).
//
// Region file (work directory, named by the region name; or the caller's
// path in modes 5 and 6), little-endian:
//   byte 0xFD
//   word pair   memory position of the block (written as 0, ignored)
//   word        data length = 2 * (1 + (4 + 4 * W * H) / 2), W = floor((x2 - x1 + 8) / 8),
//               H = y2 - y1 + 1 (kept to its low 16 bits for areas too large for one word)
//   data        the image block of the rectangle, then 2 spare bytes

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos_error.h"

inline constexpr int kSavedRegionCount = 46;  // entries 0-45
inline constexpr uint8_t kRegionFileMark = 0xFD;
inline constexpr size_t kRegionFileHeaderBytes = 7;
// A toolkit limit or a programming error (an overlay or screen image restored
// that was never saved) ends the program with this exit code.
inline constexpr int kToolkitFatalExitCode = 12;

struct SavedRegion {
  std::string name;  // empty = free; compared without regard to case
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  long size_words = 0;  // size of the saved image in 16-bit words
};

// Draws one hit region of the current overlay (the interactive kinds).
using RegionDrawer = void (*)(int region_number);
// Hides the pointer and tells the event loop so (its mode 2).
using HidePointerHook = void (*)();
// Ends the program after a fatal toolkit error; the shell registers one that
// tidies up (configuration, temporaries, text mode) before it ends. It is
// expected not to return.
using FatalErrorHook = void (*)(const std::string& message);

inline constexpr int kDrawnKindCount = 15;  // kinds 0-14

struct FramesState {
  std::array<SavedRegion, kSavedRegionCount> saved{};
  std::array<RegionDrawer, kDrawnKindCount> drawers{};
  HidePointerHook hide_pointer = nullptr;
  FatalErrorHook fatal = nullptr;
};
extern FramesState g_frames;
void ResetFramesState();  // empties the table and forgets every hook and drawer

void SetRegionDrawer(int kind, RegionDrawer drawer);  // kinds 0-14; others are ignored
void SetHidePointerHook(HidePointerHook hook);
void SetFatalErrorHook(FatalErrorHook hook);

// Prints the message in text on the screen and ends the program (through the
// fatal hook when one is registered, else with kToolkitFatalExitCode).
[[noreturn]] void EndWithToolkitError(std::string_view message);

// The screen-region store. Mode and coordinates are rounded to whole numbers
// (halves to even).
//   1 save under the name (an earlier save of the name is forgotten)
//   2 restore at the recorded corner when x1 and y1 are both 0, else at
//     (x1, y1); frees the entry and deletes the file
//   3 discard: free the entry and delete its file
//   4 discard all
//   5 save to the file the name gives (a full path), without the table
//   6 restore from the file the name gives at (x1, y1); the rectangle must be
//     the one saved; the file is kept
// Restoring (mode 2) a name that has no entry is a programming error:
// "Error--could not restore screen image " + name ends the program, and so
// does a 47th saved region. A file that is missing or damaged is reported as
// an error (kFileNotFound, kPathFileAccess) with nothing drawn, so that a
// caller can redraw instead; in mode 2 the entry is freed all the same.
DosError ScreenImage(std::string_view name, double mode, double x1 = 0, double y1 = 0,
                     double x2 = 0, double y2 = 0);
// Mode 4, for the end of a session.
void DiscardAllScreenImages();
// The bytes of a region file for an image block of the rectangle.
std::string RegionFileBytes(int x1, int y1, int x2, int y2);
size_t RegionDataLength(int x1, int y1, int x2, int y2);  // the length word's full value

// Draws region region_number (0-50) of the current overlay: x2 and y2 are cut
// to the screen, drawing is clipped to the region (labels excepted), the
// font assignment whose slot equals the kind is selected (slot 8 for kinds
// outside 0-14), the kind is drawn, the clip is removed, and the redraw flag
// becomes 0 (-1 for window backgrounds and decorations).
void DrawRegion(int region_number);

// Halves go to the even neighbour, as the system's arithmetic rounds.
int RoundHalfEven(double value);
