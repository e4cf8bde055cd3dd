#pragma once
// The display: one 640 x 480 surface of colour indices, the text cells, the
// mouse and the key queue, kept in a segment that several programs may share.
//
// The program that owns the display (the start command, or a program started
// alone) creates the segment and, unless headless, shows it in a window. A
// program started under an owner finds the segment through ORVANE_DISPLAY and
// draws on the same picture. Headless mode (ORVANE_VIDEO=headless) keeps the
// surface in memory only; ORVANE_INPUT names an input script (input.h).

#include <atomic>
#include <cstdint>
#include <string>

inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 480;
inline constexpr int kTextColumns = 80;
inline constexpr int kGraphicsTextRows = 30;
inline constexpr int kTextModeRows = 25;
inline constexpr int kKeyQueueSize = 64;

enum class DisplayMode : uint8_t { kText = 0, kGraphics = 1 };

// The shared segment. Every field is written only by platform/.
struct DisplaySegment {
  uint32_t magic = 0;
  uint32_t layout_version = 0;
  std::atomic<uint32_t> lock{0};            // spin lock around the key queue and mouse
  std::atomic<uint32_t> change_count{0};    // bumped by every drawing operation
  DisplayMode mode = DisplayMode::kText;
  uint8_t pixels[kScreenHeight][kScreenWidth] = {};
  uint8_t cells[kGraphicsTextRows][kTextColumns] = {};  // character codes shown in the text cells

  // Mouse: state written by the presenter or the script, read by the program.
  int32_t mouse_x = 0, mouse_y = 0;
  int32_t mouse_buttons = 0;  // bit 0 left, bit 1 right
  int32_t range_x1 = 0, range_x2 = kScreenWidth - 1, range_y1 = 0, range_y2 = kScreenHeight - 1;
  int32_t pointer_count = -1;  // the driver's show/hide counter; shown when 0
  uint16_t screen_mask[16] = {};
  uint16_t pointer_mask[16] = {};
  int32_t hot_x = 0, hot_y = 0;

  // Keys as DOS key texts: one character, or 0 followed by a scan code.
  uint8_t key_len[kKeyQueueSize] = {};
  uint8_t key_bytes[kKeyQueueSize][2] = {};
  uint32_t key_head = 0, key_tail = 0;

  // Input script (ORVANE_INPUT) and the virtual clock that goes with it. The
  // script's position lives here so that one script goes on across every
  // program that attaches to the segment.
  uint8_t script_active = 0;
  uint8_t script_exhausted = 0;
  int64_t script_offset = 0;     // byte offset of the next command in the script file
  int64_t script_step = 0;       // progress inside a multi-poll command (click, wait)
  int64_t script_wait_until_us = 0;
  int64_t virtual_clock_us = 0;  // microseconds since the session began
  int64_t virtual_epoch_s = 0;   // host time at the start of the session (date and time of day)
  int64_t clock_offset_s = 0;    // set by setting the date or time
  int64_t polls_since_command = 0;
};

enum class VideoKind { kWindow, kHeadless };

// Attaches to the segment named by ORVANE_DISPLAY or creates one. Returns
// false when there is neither a display nor headless mode (the "no VGA" case).
bool OpenDisplay();
bool DisplayIsOpen();
// True for the program that created the segment (and so shows the window).
bool DisplayIsOwner();
VideoKind DisplayVideoKind();
DisplaySegment& Display();
// The name children use to attach (the value of ORVANE_DISPLAY for them).
std::string DisplayHandoffName();
// Processes window events and shows the surface when it changed (at most at
// the display's rate). Called by every input read; cheap when nothing changed.
void PumpDisplay();
// For tests: a fresh private headless segment, whatever the environment says.
void OpenHeadlessDisplayForTest();
void CloseDisplay();
