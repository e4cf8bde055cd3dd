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
// Waiting is asleep. The owner wakes a program that waits for input through
// a futex word in the segment (input_sequence), bumped with every input it
// writes; a drawing program tells the owner that the picture changed (and
// asks for tones and the host's clipboard) through the owner's event
// descriptor, whose number the segment holds and which children inherit. An
// owner that shows the window sleeps in the window's event wait, also while
// it waits for a child (AwaitChild).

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
inline constexpr int kButtonQueueSize = 32;
inline constexpr int kClipboardMax = 4096;  // bytes of code page 437 text

inline constexpr uint32_t kDisplayMagic = 0x4F56444Du;  // "OVDM"
inline constexpr uint32_t kDisplayLayoutVersion = 5;

// The standard 16-colour palette, red, green, blue.
inline constexpr uint8_t kPaletteRgb[16][3] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

enum class DisplayMode : uint8_t { kText = 0, kGraphics = 1 };

// A press or release of the mouse buttons, where it happened.
struct ButtonTransition {
  int32_t buttons = 0;  // the buttons held after it
  int32_t x = 0, y = 0;
};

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

  // Presses and releases the window saw that no read has returned yet, so
  // that a press and release between two reads still reach the program.
  ButtonTransition button_queue[kButtonQueueSize] = {};
  uint32_t button_head = 0, button_tail = 0;
  // Notches of the mouse wheel no read has returned yet, positive towards
  // the user (scrolling down).
  int32_t wheel_steps = 0;

  // Keys as DOS key texts: one character, or 0 followed by a scan code,
  // each with the shift keys held when it was pressed (input.h, key_flag).
  uint8_t key_len[kKeyQueueSize] = {};
  uint8_t key_bytes[kKeyQueueSize][2] = {};
  uint8_t key_flags[kKeyQueueSize] = {};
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

  // Wake-ups (the header comment). The owner bumps input_sequence with every
  // input it writes and wakes the waiters on it.
  std::atomic<uint32_t> input_sequence{0};
  int32_t owner_wake_fd = -1;  // the owner's event descriptor, -1 when it has none

  // A tone asked of the owner: tone_sequence is bumped with each request.
  uint32_t tone_sequence = 0;
  int32_t tone_hz = 0;
  int32_t tone_ms = 0;

  // The clipboard, code page 437 text. A program that sets it bumps
  // clipboard_set; one that wants the host's text bumps clipboard_request
  // and waits until the owner has copied it here and set clipboard_answer
  // (a futex word) to that request.
  uint32_t clipboard_length = 0;
  char clipboard_text[kClipboardMax] = {};
  uint32_t clipboard_set = 0;
  uint32_t clipboard_request = 0;
  std::atomic<uint32_t> clipboard_answer{0};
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
// In a program that does not show the window it tells the owner, at most at
// the display's rate, that the picture changed.
void PumpDisplay();
// Lets time pass, asleep, with the window alive (a pause, a tone).
void PumpDisplayFor(double seconds);
// Sleeps until input arrives or `timeout_us` passed, whichever is first:
// in the window's event wait for the program that shows it, on the input
// futex otherwise. The owner is told first of any change to the picture.
// `seen` is input_sequence as it was before the caller looked for input, so
// that input written meanwhile ends the wait at once.
void WaitForInput(uint32_t seen, int64_t timeout_us);
// Waits for the child `pid` to end and reaps it, keeping the window alive
// meanwhile when this program shows it. `status` is waitpid's. False when
// the child cannot be waited for.
bool AwaitChild(int pid, int& status);
// For tests: a fresh private headless segment, whatever the environment says.
void OpenHeadlessDisplayForTest();
void CloseDisplay();

// The segment's lock guards the mouse, the key queue and the script. It is
// held briefly; a holder that died is detected and replaced.
void LockDisplay();
void UnlockDisplay();

// The key queue (callers hold the lock). PushKey drops a key when the queue
// is full and returns false. `flags` are the shift keys held with it
// (input.h, key_flag); PopKey gives them back through `flags` when asked.
bool PushKey(std::string_view key, uint8_t flags = 0);
std::string PopKey(uint8_t* flags = nullptr);
int QueuedKeyCount();

// Moves the mouse to (x, y), confined to the range (callers hold the lock).
void PlaceMouse(int x, int y);
// A press or release seen by the window at (x, y): the new button state,
// also queued until a read returns it (callers hold the lock). A full queue
// drops its oldest transition.
void NoteButtons(int buttons, int x, int y);
// The oldest queued transition, if any (callers hold the lock).
bool PopButtonTransition(ButtonTransition& transition);
// Wakes every program waiting for input (after input was written).
void WakeInputWaiters();
// Tells the owner that something awaits it: a changed picture, a tone, the
// clipboard. Does nothing in the owner itself or without an owner's
// descriptor.
void WakeOwner();
// The owner's event descriptor in the owner itself, else -1.
int OwnerWakeDescriptor();
// The owner's event descriptor as this program knows it: its own in the
// owner, the checked inherited one in a drawing program, else -1. A process
// forked to draw beside this one (the terminal) wakes the owner through it.
int DisplayWakeDescriptor();
// Wakes the programs waiting for the owner's answer to a clipboard request.
void WakeClipboardWaiters();
// Sleeps until clipboard_answer differs from `seen` or `timeout_us` passed.
void WaitForClipboardAnswer(uint32_t seen, int64_t timeout_us);

// The picture the window shows: the surface through the palette as 0xAARRGGBB
// with the pointer drawn on top when it is shown (counter 0). `argb` holds
// kScreenWidth * kScreenHeight values.
void ComposeFrame(const DisplaySegment& segment, uint32_t* argb);
// The same for the rows first_row..last_row only; the others are left alone.
void ComposeFrameRows(const DisplaySegment& segment, uint32_t* argb, int first_row, int last_row);
