#pragma once
// The display: one 640 x 480 surface of colour indices, the text cells, the
// mouse and the key queue, kept in a segment that several programs may share.
//
// The program that owns the display (the start command, or a program started
// alone) creates the segment and, unless headless, shows it in a window. A
// program started under an owner finds the segment through ORVANE_DISPLAY and
// draws on the same picture. Headless mode (ORVANE_VIDEO=headless) keeps the
// surface in memory only; ORVANE_INPUT names an input script (input.h).
//
// Handing the display to a child: the segment is an anonymous shared memory
// file whose descriptor stays open across exec. DisplayHandoffName() is
// "fd:N"; the owner puts it into ORVANE_DISPLAY before starting a child, and
// the child attaches to descriptor N (checking size, magic and layout). Nothing
// is left in the file system when the owner ends, however it ends.
//
// An owner that waits for a child keeps the window alive by calling
// PumpDisplay() every few milliseconds (or PumpDisplayFor()) while it waits.

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 480;
inline constexpr int kTextColumns = 80;
inline constexpr int kGraphicsTextRows = 30;
inline constexpr int kTextModeRows = 25;
inline constexpr int kKeyQueueSize = 64;
inline constexpr int kScriptPathMax = 1024;

inline constexpr uint32_t kDisplayMagic = 0x4F56444Du;  // "OVDM"
inline constexpr uint32_t kDisplayLayoutVersion = 2;

// The standard 16-colour palette, red, green, blue.
inline constexpr uint8_t kPaletteRgb[16][3] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

enum class DisplayMode : uint8_t { kText = 0, kGraphics = 1 };

// The shared segment. Every field is written only by platform/.
struct DisplaySegment {
  uint32_t magic = 0;
  uint32_t layout_version = 0;
  uint32_t segment_size = 0;
  std::atomic<int32_t> lock{0};           // pid of the holder, 0 when free (LockDisplay)
  std::atomic<uint32_t> change_count{0};  // bumped by every drawing operation
  DisplayMode mode = DisplayMode::kText;
  uint8_t owner_has_window = 0;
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
  uint32_t pointer_change_count = 0;  // bumped when the pointer moves or changes

  // Keys as DOS key texts: one character, or 0 followed by a scan code.
  uint8_t key_len[kKeyQueueSize] = {};
  uint8_t key_bytes[kKeyQueueSize][2] = {};
  uint32_t key_head = 0, key_tail = 0;

  // Input script (ORVANE_INPUT) and the virtual clock that goes with it. The
  // script's position lives here so that one script goes on across every
  // program that attaches to the segment (script.h has the rules).
  uint8_t script_active = 0;
  uint8_t script_exhausted = 0;
  uint8_t script_in_command = 0;          // the command at script_offset has begun
  uint8_t script_waiting = 0;             // holding on the clock: polls take the long step
  char script_path[kScriptPathMax] = {};  // absolute path of the script file
  int64_t script_offset = 0;              // byte offset of the current or next command
  int64_t script_line = 0;                // its line number, counted from 1
  int64_t script_step = 0;                // phase inside a multi-poll command
  int64_t script_phase_polls = 0;         // polls since the phase began
  int64_t script_wait_until_us = 0;
  int64_t virtual_clock_us = 0;  // microseconds since the session began
  int64_t virtual_epoch_s = 0;   // local wall time at the session's start, seconds since 1970
  int64_t clock_offset_s = 0;    // set by setting the date or time
};

enum class VideoKind { kWindow, kHeadless };

// Attaches to the segment named by ORVANE_DISPLAY or creates one. Returns
// false when there is neither a display nor headless mode (the "no VGA" case).
bool OpenDisplay();
bool DisplayIsOpen();
// True for the program that created the segment (and so shows the window).
bool DisplayIsOwner();
// kWindow when a window shows the segment, whichever program owns it.
VideoKind DisplayVideoKind();
DisplaySegment& Display();
// The name children use to attach (the value of ORVANE_DISPLAY for them).
std::string DisplayHandoffName();
// Processes window events and shows the surface when it changed (at most at
// the display's rate). Called by every input read; cheap when nothing changed.
// Does nothing in a program that does not show the window.
void PumpDisplay();
// Pumps the display for a while (a process that waits, a tone).
void PumpDisplayFor(double seconds);
// For tests: a fresh private headless segment, whatever the environment says.
void OpenHeadlessDisplayForTest();
void CloseDisplay();

// The segment's lock guards the mouse, the key queue and the script. It is
// held briefly; a holder that died is detected and replaced.
void LockDisplay();
void UnlockDisplay();

// The key queue (callers hold the lock). PushKey drops a key when the queue
// is full and returns false.
bool PushKey(std::string_view key);
std::string PopKey();
int QueuedKeyCount();

// Moves the mouse to (x, y), confined to the range (callers hold the lock).
void PlaceMouse(int x, int y);

// The picture the window shows: the surface through the palette as 0xAARRGGBB
// with the pointer drawn on top when it is shown (counter 0). `argb` holds
// kScreenWidth * kScreenHeight values.
void ComposeFrame(const DisplaySegment& segment, uint32_t* argb);
