// Mouse driver, keyboard, clock and tones over the display segment.
//
// Every read and clock query pumps the window (when this program shows it)
// and is one poll of the input script (script.h).
//
// Without a script, a read that finds nothing new sleeps until input comes
// or the clock next moves, whichever is first. The clock moves in ticks (and
// the clock text in whole seconds), so nothing timed can fall due between
// two of its steps: waking at the next step keeps every deadline exact (the
// caret, a held button's repeat, a double click, the clock, the saver's
// delay) while an idle program sleeps. A loop sleeps once a round: a read
// sleeps only when the same kind of read was made since the last wake-up,
// and never while keys or button transitions are still queued. Under a
// script nothing sleeps: the virtual clock steps with every poll.
#include "platform/input.h"

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/display.h"
#include "platform/presenter.h"
#include "platform/script.h"

namespace {

constexpr double kTicksPerSecond = 1193180.0 / 65536.0;
constexpr int kBeepHz = 800;
constexpr double kBeepSeconds = 0.25;

// The arrow the driver shows after a reset.
constexpr uint16_t kArrowScreenMask[16] = {0x3FFF, 0x1FFF, 0x0FFF, 0x07FF, 0x03FF, 0x01FF,
                                           0x00FF, 0x007F, 0x003F, 0x001F, 0x01FF, 0x10FF,
                                           0x30FF, 0xF87F, 0xF87F, 0xFC3F};
constexpr uint16_t kArrowPointerMask[16] = {0x0000, 0x4000, 0x6000, 0x7000, 0x7800, 0x7C00,
                                            0x7E00, 0x7F00, 0x7F80, 0x7C00, 0x6C00, 0x4600,
                                            0x0600, 0x0300, 0x0300, 0x0000};

enum ReadKind { kMouseRead = 0, kKeyRead = 1, kReadKinds = 2 };

struct InputState {
  MouseState last_mouse;
  bool have_last_mouse = false;
  // Reads of each kind since the last wake-up (see the header comment).
  int reads_since_wake[kReadKinds] = {};
  uint32_t seen_input = 0;  // the input sequence when the last read began
  uint8_t key_flags = 0;    // the shift keys held with the key last read
};
InputState g_input;

// A margin after the clock's next step, so that a wake-up finds it taken.
constexpr int64_t kStepMarginUs = 300;

// Microseconds from now until the host clock's next tick or whole second.
int64_t UntilNextClockStep() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const int64_t second_us = now.tv_nsec / 1000;
  const int64_t next_second_us = 1000000 - second_us;
  // Ticks count from midnight; the fraction of a second is enough here,
  // since a tick's phase within a second depends on the whole day.
  tm local{};
  localtime_r(&now.tv_sec, &local);
  const int64_t day_us =
      ((static_cast<int64_t>(timegm(&local)) % 86400 + 86400) % 86400) * 1000000 + second_us;
  const double tick = std::floor(static_cast<double>(day_us) * kTicksPerSecond / 1e6);
  const auto next_tick_us = static_cast<int64_t>(std::ceil((tick + 1) * 1e6 / kTicksPerSecond));
  return std::min(next_second_us, next_tick_us - day_us) + kStepMarginUs;
}

// Input that no read has returned yet: keys, presses, wheel turns, or
// anything written since the last read looked.
bool InputWaits(const DisplaySegment& segment) {
  return segment.input_sequence.load(std::memory_order_acquire) != g_input.seen_input ||
         segment.key_head != segment.key_tail || segment.button_head != segment.button_tail ||
         segment.wheel_steps != 0;
}

// Called by a read that found nothing new. Returns true when it slept (the
// read then looks again).
bool SleepIfIdle(ReadKind kind) {
  if (ScriptActive() || !DisplayIsOpen()) return false;
  int& reads = g_input.reads_since_wake[kind];
  if (reads == 0) {
    ++reads;
    return false;
  }
  if (InputWaits(Display())) return false;
  WaitForInput(g_input.seen_input, UntilNextClockStep());
  for (int& count : g_input.reads_since_wake)
    count = 0;
  reads = 1;
  return true;
}

// A read found something: the loop that made it is awake.
void NoteActivity(ReadKind kind) {
  for (int& count : g_input.reads_since_wake)
    count = 0;
  g_input.reads_since_wake[kind] = 1;
}

// One poll: the window's events, then the script.
void Poll() {
  if (DisplayIsOpen())
    g_input.seen_input = Display().input_sequence.load(std::memory_order_acquire);
  PumpDisplay();
  PollScript();
}

struct WallClock {
  int64_t seconds = 0;  // local wall time, seconds since 1970
  int64_t microseconds = 0;
};

// Under a script the time is the virtual epoch plus the offset plus the elapsed virtual clock:
// 2500000 microseconds add 2 seconds and leave 500000. Otherwise it comes from the host.
WallClock CurrentWallClock() {
  if (ScriptActive()) {
    const DisplaySegment& segment = Display();
    const int64_t clock_us = segment.virtual_clock_us;
    return {segment.virtual_epoch_s + segment.clock_offset_s + clock_us / 1000000,
            clock_us % 1000000};
  }
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  // timegm treats the local fields as if they were UTC, which gives a count that already includes
  // the zone and can be split into days by plain division.
  return {static_cast<int64_t>(timegm(&local)), now.tv_nsec / 1000};
}

// gmtime_r is right for local time here because the count already includes the zone; localtime_r
// would apply it twice.
tm BrokenDown(int64_t wall_seconds) {
  const time_t value = static_cast<time_t>(wall_seconds);
  tm parts{};
  gmtime_r(&value, &parts);
  return parts;
}

// Reads one or two digits (or exactly `exact` digits) at `pos`.
bool ReadNumber(const std::string& text, size_t& pos, int min_digits, int max_digits, int& value) {
  int digits = 0;
  value = 0;
  // Stops after max_digits, so a third digit is left in the text and fails the caller's test for a
  // separator.
  while (pos < text.size() && digits < max_digits && text[pos] >= '0' && text[pos] <= '9') {
    value = value * 10 + (text[pos] - '0');
    ++pos;
    ++digits;
  }
  return digits >= min_digits;
}

// Takes month-day-year with a four-digit year, such as "2-9-1991". The outputs may be partly
// filled when it returns false.
bool ParseDate(const std::string& text, int& month, int& day, int& year) {
  size_t pos = 0;
  if (!ReadNumber(text, pos, 1, 2, month) || pos >= text.size() || text[pos++] != '-') return false;
  if (!ReadNumber(text, pos, 1, 2, day) || pos >= text.size() || text[pos++] != '-') return false;
  if (!ReadNumber(text, pos, 4, 4, year) || pos != text.size()) return false;
  if (year < 1980 || year > 2099 || month < 1 || month > 12 || day < 1) return false;
  static constexpr int kDaysInMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // So "2-29-2000" passes, while "2-29-2001" has a limit of 28 and fails.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  const int days = kDaysInMonth[month - 1] + (month == 2 && leap ? 1 : 0);
  return day <= days;
}

// Seconds may be left out: "9:05" gives 9:05:00. A trailing colon as in "9:05:" fails, because a
// digit must follow it.
bool ParseTime(const std::string& text, int& hour, int& minute, int& second) {
  size_t pos = 0;
  second = 0;
  if (!ReadNumber(text, pos, 1, 2, hour) || pos >= text.size() || text[pos++] != ':') return false;
  if (!ReadNumber(text, pos, 1, 2, minute)) return false;
  if (pos < text.size()) {
    if (text[pos++] != ':' || !ReadNumber(text, pos, 1, 2, second)) return false;
  }
  return pos == text.size() && hour <= 23 && minute <= 59 && second <= 59;
}

// Sets the wall clock to `parts` (local wall time): under a script by
// shifting the virtual clock, otherwise through the host.
bool SetWallClock(tm parts, int64_t current_wall) {
  if (ScriptActive()) {
    const int64_t wanted = static_cast<int64_t>(timegm(&parts));
    LockDisplay();
    // Only the offset moves, by the difference between the two times: from 1000 to 4600 adds 3600.
    // The elapsed virtual clock stays as it is, so a pause measured on it is not disturbed.
    Display().clock_offset_s += wanted - current_wall;
    UnlockDisplay();
    return true;
  }
  // Lets mktime work out whether daylight saving applies on the new date, instead of keeping the
  // value from the broken-down time.
  parts.tm_isdst = -1;
  const time_t wanted = mktime(&parts);
  if (wanted == static_cast<time_t>(-1)) return false;
  timespec value{wanted, 0};
  // The host refuses this without the privilege to set the clock, and the caller then gets false.
  // The fraction of the second is set to zero.
  return clock_settime(CLOCK_REALTIME, &value) == 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Mouse driver
// ---------------------------------------------------------------------------

bool ResetMouse() {
  DisplaySegment& segment = Display();
  LockDisplay();
  // Below zero means hidden, so one ShowPointer after a reset brings the count to 0.
  segment.pointer_count = -1;
  segment.range_x1 = 0;
  segment.range_x2 = kScreenWidth - 1;
  segment.range_y1 = 0;
  segment.range_y2 = kScreenHeight - 1;
  std::copy(std::begin(kArrowScreenMask), std::end(kArrowScreenMask), segment.screen_mask);
  std::copy(std::begin(kArrowPointerMask), std::end(kArrowPointerMask), segment.pointer_mask);
  segment.hot_x = 0;
  segment.hot_y = 0;
  // Comes after the new limits are stored, with the present position handed back in.
  PlaceMouse(segment.mouse_x, segment.mouse_y);
  ++segment.pointer_change_count;
  UnlockDisplay();
  return true;
}

void ShowPointer() {
  DisplaySegment& segment = Display();
  LockDisplay();
  // The count does not rise above 0, so extra calls are not saved up against later hides. Two
  // hides from 0 give -2 and need two shows to undo.
  if (segment.pointer_count < 0) ++segment.pointer_count;
  ++segment.pointer_change_count;
  UnlockDisplay();
}

void HidePointer() {
  DisplaySegment& segment = Display();
  LockDisplay();
  // There is no lower limit, so hides nest and each needs its own ShowPointer.
  --segment.pointer_count;
  ++segment.pointer_change_count;
  UnlockDisplay();
}

namespace {

// The oldest press or release not yet returned, else the present state.
MouseState SampleMouse() {
  DisplaySegment& segment = Display();
  LockDisplay();
  MouseState state{segment.mouse_buttons, segment.mouse_x, segment.mouse_y};
  ButtonTransition transition;
  if (PopButtonTransition(transition)) state = {transition.buttons, transition.x, transition.y};
  state.wheel = segment.wheel_steps;
  segment.wheel_steps = 0;
  UnlockDisplay();
  return state;
}

}  // namespace

void RestUntilInput(int64_t timeout_us) {
  if (ScriptActive() || !DisplayIsOpen()) return;
  const DisplaySegment& segment = Display();
  if (segment.mouse_buttons != 0 || InputWaits(segment)) return;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const int64_t next_second_us = 1000000 - now.tv_nsec / 1000 + kStepMarginUs;
  WaitForInput(g_input.seen_input, std::clamp<int64_t>(timeout_us, 0, next_second_us));
  for (int& count : g_input.reads_since_wake)
    count = 0;
}

MouseState ReadMouse() {
  Poll();
  MouseState state = SampleMouse();
  const auto same = [](const MouseState& a, const MouseState& b) {
    return a.buttons == b.buttons && a.x == b.x && a.y == b.y && a.wheel == 0;
  };
  if (g_input.have_last_mouse && same(state, g_input.last_mouse)) {
    if (SleepIfIdle(kMouseRead)) {
      Poll();
      state = SampleMouse();
    }
  } else {
    NoteActivity(kMouseRead);
  }
  g_input.last_mouse = state;
  g_input.have_last_mouse = true;
  return state;
}

// Limits given in the wrong order are swapped before being clamped to the screen: x1 = 5 with x2 =
// -10 becomes the range 0 to 5.
void SetMouseRange(int x1, int x2, int y1, int y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  DisplaySegment& segment = Display();
  LockDisplay();
  segment.range_x1 = std::clamp(x1, 0, kScreenWidth - 1);
  segment.range_x2 = std::clamp(x2, 0, kScreenWidth - 1);
  segment.range_y1 = std::clamp(y1, 0, kScreenHeight - 1);
  segment.range_y2 = std::clamp(y2, 0, kScreenHeight - 1);
  PlaceMouse(segment.mouse_x, segment.mouse_y);
  UnlockDisplay();
}

// Both arrays must hold 16 rows; they are copied into the segment, so the caller need not keep
// them.
void SetPointerShapeMasks(const uint16_t screen_mask[16], const uint16_t pointer_mask[16],
                          int hot_x, int hot_y) {
  DisplaySegment& segment = Display();
  LockDisplay();
  std::copy(screen_mask, screen_mask + 16, segment.screen_mask);
  std::copy(pointer_mask, pointer_mask + 16, segment.pointer_mask);
  segment.hot_x = hot_x;
  segment.hot_y = hot_y;
  ++segment.pointer_change_count;
  UnlockDisplay();
}

// ---------------------------------------------------------------------------
// Keyboard
// ---------------------------------------------------------------------------

namespace {

std::string TakeKey() {
  LockDisplay();
  std::string key = PopKey(&g_input.key_flags);
  UnlockDisplay();
  return key;
}

}  // namespace

std::string ReadKey() {
  Poll();
  std::string key = TakeKey();
  if (key.empty() && SleepIfIdle(kKeyRead)) {
    Poll();
    key = TakeKey();
  }
  if (!key.empty()) NoteActivity(kKeyRead);
  return key;
}

int KeyShiftFlags() {
  return g_input.key_flags;
}

// Without a script a headless display has no source of keys, so it returns an empty string after
// one read instead of looping forever. Callers must allow for that result.
std::string WaitKey() {
  for (;;) {
    std::string key = ReadKey();
    if (!key.empty()) return key;
    if (!ScriptActive() && DisplayVideoKind() == VideoKind::kHeadless) return {};
  }
}

// ---------------------------------------------------------------------------
// Clock
// ---------------------------------------------------------------------------

double SecondsSinceMidnight() {
  Poll();
  if (ScriptActive()) {
    // The ticks count from the start of the session, so that where they fall
    // does not depend on the time of day the session started at: a script
    // gives the same animation whenever it runs.
    const DisplaySegment& segment = Display();
    // The second modulo keeps the value in 0..86399 even when the offset makes the sum negative:
    // -10 becomes 86390.
    const int64_t start_s =
        ((segment.virtual_epoch_s + segment.clock_offset_s) % 86400 + 86400) % 86400;
    // Rounded down to whole ticks: 1000000 microseconds are 18.2 ticks, so 18 count, which is
    // about 0.989 seconds.
    const double ticks =
        std::floor(static_cast<double>(segment.virtual_clock_us) * kTicksPerSecond / 1e6);
    // Wraps a session that runs past midnight back to the start of the day.
    return std::fmod(static_cast<double>(start_s) + ticks / kTicksPerSecond, 86400.0);
  }
  const WallClock now = CurrentWallClock();
  const int64_t day_us = 86400LL * 1000000;
  int64_t since_midnight_us = ((now.seconds % 86400 + 86400) % 86400) * 1000000 + now.microseconds;
  since_midnight_us %= day_us;
  // The host clock is cut to whole ticks as well, here counted from midnight, so repeated calls
  // within one tick return the same number.
  const double ticks = std::floor(static_cast<double>(since_midnight_us) * kTicksPerSecond / 1e6);
  return ticks / kTicksPerSecond;
}

std::string DateText() {
  Poll();
  // The count is already local time, so it is only split into fields here.
  const tm parts = BrokenDown(CurrentWallClock().seconds);
  char text[48];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", parts.tm_mon + 1, parts.tm_mday,
                (parts.tm_year + 1900) % 10000);
  return text;
}

std::string TimeText() {
  Poll();
  const tm parts = BrokenDown(CurrentWallClock().seconds);
  char text[48];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", parts.tm_hour, parts.tm_min, parts.tm_sec);
  return text;
}

// Replaces only the date fields and keeps the time of day. The same reading serves as the base for
// the new fields and for the offset, so time passing between two readings cannot slip into the
// difference.
bool SetDateText(const std::string& date) {
  int month = 0, day = 0, year = 0;
  if (!ParseDate(date, month, day, year)) return false;
  const int64_t current = CurrentWallClock().seconds;
  tm parts = BrokenDown(current);
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  return SetWallClock(parts, current);
}

// The counterpart of SetDateText: the date stays, and seconds missing from the text become 0.
bool SetTimeText(const std::string& time) {
  int hour = 0, minute = 0, second = 0;
  if (!ParseTime(time, hour, minute, second)) return false;
  const int64_t current = CurrentWallClock().seconds;
  tm parts = BrokenDown(current);
  parts.tm_hour = hour;
  parts.tm_min = minute;
  parts.tm_sec = second;
  return SetWallClock(parts, current);
}

void PauseSeconds(double seconds) {
  // Written as a negation so that a NaN returns here too.
  if (!(seconds > 0)) return;
  if (ScriptActive()) {
    // Time passes in small steps, each a poll, so that the script goes on
    // (a snapshot or a wait) while the program pauses.
    const int64_t end_us = Display().virtual_clock_us + std::llround(seconds * 1e6);
    while (Display().virtual_clock_us < end_us) {
      // The last step is cut to what is left, so no more than the remaining time is asked for.
      AdvanceVirtualClock(std::min<int64_t>(end_us - Display().virtual_clock_us, kWaitStepUs));
    }
    return;
  }
  PumpDisplayFor(seconds);
}

// ---------------------------------------------------------------------------
// Sound
// ---------------------------------------------------------------------------

void Tone(int frequency_hz, double duration_s) {
  if (!(duration_s > 0)) return;
  if (ScriptActive()) {
    AdvanceVirtualClock(std::llround(duration_s * 1e6));
    return;
  }
  if (DisplayVideoKind() == VideoKind::kHeadless) return;
  const int milliseconds = static_cast<int>(std::min(duration_s, 60.0) * 1000);
  if (WindowIsOpen()) {
    PlayToneInWindow(frequency_hz, milliseconds);
  } else {
    // The window's owner plays it.
    DisplaySegment& segment = Display();
    LockDisplay();
    segment.tone_hz = frequency_hz;
    segment.tone_ms = milliseconds;
    ++segment.tone_sequence;
    UnlockDisplay();
    WakeOwner();
  }
  PumpDisplayFor(duration_s);
}

void Beep() {
  Tone(kBeepHz, kBeepSeconds);
}

bool InputScriptActive() {
  return ScriptActive();
}

bool ScriptExhausted() {
  // The open test comes first, so the segment is not asked for when there is no display.
  return DisplayIsOpen() && Display().script_exhausted != 0;
}

void ResetInputForTest() {
  g_input = InputState{};
}
