#pragma once
// Mouse, keyboard, clock and tones. Reads return what is new, or the present
// state: a loop that polls them keeps working as it would on DOS. A read that
// finds nothing new in a loop that is idle sleeps until input comes or the
// clock next moves (input.cpp tells the rule), so an idle program is asleep.
// A press and its release are each returned, however quickly they follow
// each other. With an input script (ORVANE_INPUT) the clock is virtual and
// every read or clock query is one poll of the script.

#include <cstdint>
#include <string>

struct MouseState {
  int buttons = 0;  // bit 0 left, bit 1 right
  int x = 0, y = 0;
  int wheel = 0;  // wheel notches since the last read, positive towards the user
};

// Mouse driver.
bool ResetMouse();   // pointer hidden, whole screen; false when no mouse
void ShowPointer();  // the driver counts shows and hides
void HidePointer();
MouseState ReadMouse();
void SetMouseRange(int x1, int x2, int y1, int y2);
void SetPointerShapeMasks(const uint16_t screen_mask[16], const uint16_t pointer_mask[16],
                          int hot_x, int hot_y);

// Keyboard: "" (no key), one character, or "\0" followed by the scan code.
std::string ReadKey();
// The shift keys that were held when the key ReadKey last returned was
// pressed, as the keyboard's shift flags (key_flag below); 0 after a read
// that found no key. This is how Shift+Del and Shift+Ins, whose key texts
// are those of Del and Ins, are told apart.
int KeyShiftFlags();
// For a window's loop whose poll found nothing to do: sleeps until input
// comes, `timeout_us` passed or the wall clock reaches its next whole second
// (the finest step of the clock on the screen and of the screen saver's
// delay), whichever is first. Returns at once under a script, without a
// display, and when input is waiting or a mouse button is held. The reads
// that follow look before they sleep again.
void RestUntilInput(int64_t timeout_us);
// Blocking wait, used only after fatal messages. Returns at once headless
// without a script.
std::string WaitKey();

// Clock. Seconds since midnight advance in ticks of about 1/18.2 s. Under a
// script the date and time are the session's start (ORVANE_EPOCH when set)
// plus the virtual clock, and setting them only shifts that clock; otherwise
// they are the host's local time, and setting them asks the host (which a
// user is normally not allowed to do: the result is then false and nothing
// changes).
double SecondsSinceMidnight();  // falls back to 0 at midnight
std::string DateText();         // "MM-DD-YYYY"
std::string TimeText();         // "HH:MM:SS"
// "M-D-YYYY" (month and day with one or two digits, year 1980-2099) and
// "H:M:S" or "H:M" (one or two digits each). False when the text is not such
// a date or time, or the host refuses.
bool SetDateText(const std::string& date);
bool SetTimeText(const std::string& time);
void PauseSeconds(double seconds);  // advances the virtual clock under a script

// Sound (silent headless).
void Tone(int frequency_hz, double duration_s);
void Beep();

// Scan codes of the extended keys.
namespace scan {
inline constexpr int kF1 = 59, kF10 = 68, kHome = 71, kUp = 72, kPageUp = 73, kLeft = 75,
                     kRight = 77, kEnd = 79, kDown = 80, kPageDown = 81, kInsert = 82, kDelete = 83,
                     kAlt1 = 120, kF11 = 133, kF12 = 134, kShiftTab = 15;
}

// The keyboard's shift flags.
namespace key_flag {
inline constexpr int kRightShift = 0x01, kLeftShift = 0x02, kShift = 0x03, kCtrl = 0x04,
                     kAlt = 0x08;
}

// Exit code of a program whose input script ran out.
inline constexpr int kScriptExhaustedExit = 99;

// True when an input script drives the display; the start command, after its
// child ended, asks ScriptExhausted() to end with kScriptExhaustedExit too.
bool InputScriptActive();
bool ScriptExhausted();

// For tests: forgets what the last reads saw and closes the sound device.
void ResetInputForTest();
