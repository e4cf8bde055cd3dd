#pragma once
// Mouse, keyboard, clock and tones. Reads never block: a read that finds
// nothing new sleeps about a millisecond so an idle loop stays cheap. With an
// input script (ORVANE_INPUT) the clock is virtual and every read or clock
// query is one poll of the script.

#include <cstdint>
#include <string>

struct MouseState {
  int buttons = 0;  // bit 0 left, bit 1 right
  int x = 0, y = 0;
};

// Mouse driver.
bool ResetMouse();  // pointer hidden, whole screen; false when no mouse
void ShowPointer();  // the driver counts shows and hides
void HidePointer();
MouseState ReadMouse();
void SetMouseRange(int x1, int x2, int y1, int y2);
void SetPointerShapeMasks(const uint16_t screen_mask[16], const uint16_t pointer_mask[16], int hot_x,
                          int hot_y);

// Keyboard: "" (no key), one character, or "\0" followed by the scan code.
std::string ReadKey();
// Blocking wait, used only after fatal messages. Returns at once headless
// without a script.
std::string WaitKey();

// Clock.
double SecondsSinceMidnight();  // falls back to 0 at midnight
std::string DateText();         // "MM-DD-YYYY"
std::string TimeText();         // "HH:MM:SS"
bool SetDateText(const std::string& date);  // false when the text or the host refuses
bool SetTimeText(const std::string& time);
void PauseSeconds(double seconds);  // advances the virtual clock under a script

// Sound (silent headless).
void Tone(int frequency_hz, double duration_s);
void Beep();

// Scan codes of the extended keys.
namespace scan {
inline constexpr int kF1 = 59, kF10 = 68, kHome = 71, kUp = 72, kPageUp = 73, kLeft = 75,
                     kRight = 77, kEnd = 79, kDown = 80, kPageDown = 81, kInsert = 82,
                     kDelete = 83, kAlt1 = 120;
}

// Exit code of a program whose input script ran out.
inline constexpr int kScriptExhaustedExit = 99;
