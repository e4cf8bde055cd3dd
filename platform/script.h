#pragma once
// The input script (ORVANE_INPUT) and the virtual clock. Internal to platform/.
//
// One command a line; blank lines and lines starting with "#" are skipped:
//   move X Y                 pointer to (X, Y), confined to the mouse range
//   down [left|right]        press a button where the pointer is (left by default)
//   up [left|right]          release that button (both when none is named)
//   click X Y [left|right]   move, press, release, then a quiet time
//   dblclick X Y             move, press, release, press, release, then a quiet time
//   key NAME                 one key (ScriptKeyText has the names)
//   type TEXT                the characters of TEXT (the rest of the line, UTF-8)
//   wait SECONDS             let SECONDS of virtual time pass
//   snap FILE.png            the surface as a palette PNG, without the pointer
//   textdump FILE            the text cells as lines
// Relative file names are taken from the script file's directory.
//
// Every input read, clock query and wait iteration is one poll. A poll first
// advances the virtual clock, by kPollStepUs, or by kWaitStepUs while the
// script is holding on the clock, then runs the script until a command holds:
//
//   command          acts                          holds until
//   move/down/up     at once                       kSettlePolls polls have seen the state
//   click            move, press, release          each seen for kSettlePolls polls, then
//                                                  kClickQuietUs of virtual time passed
//   dblclick         move, press, release, press,  as click (both presses are well inside
//                    release                       a 0.3 s double-click interval)
//   key/type         a key whenever the queue is   the queue has been empty for
//                    empty                         kSettlePolls polls after the last key
//   wait S           notes the clock               the clock advanced S seconds
//   snap/textdump    writes the file               nothing: the next command runs in
//   comment, blank   nothing                       the same poll
//
// The state a command sets is visible to the reads of the poll in which it
// acts, so a key typed in a poll is returned by the read that made the poll.
// When no command is left, or a line cannot be read, the program says so on
// standard error, marks the segment exhausted and ends with exit code 99;
// every program that polls the segment afterwards ends the same way. A key
// that no program reads for kKeyStallPolls polls also ends the script, so a
// test never hangs.

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr int64_t kPollStepUs = 1000;
inline constexpr int64_t kWaitStepUs = 10000;
inline constexpr int64_t kSettlePolls = 20;
inline constexpr int64_t kClickQuietUs = 600000;
inline constexpr int64_t kKeyStallPolls = 100000;

// Sets up the segment's script from ORVANE_INPUT (the owner, at creation) and
// the virtual epoch (ORVANE_EPOCH, seconds since 1970 in local wall time,
// honoured only with a script). A script that cannot be read is reported and
// ends the program at its first poll (exit code 99).
void StartScriptFromEnvironment();
// Sets up a script for the current segment (tests and the above).
bool StartScript(const std::string& path, int64_t epoch_s);
bool ScriptActive();
// One poll; may end the program (exit code 99).
void PollScript();
// Lets virtual time pass (a pause or a tone under a script), then polls.
void AdvanceVirtualClock(int64_t microseconds);
// Forgets the loaded script text (the segment keeps the position).
void ResetScriptCacheForTest();

// The DOS key text of a script key name: "Enter" -> "\r", "F1" -> "\0;",
// "Alt+A" -> "\0\x1e", "x" -> "x". Empty when the name is unknown. Names are
// case-insensitive except a single character. "Shift+" or "Ctrl+" before a
// named key gives that key with the shift flag held ("Shift+Del" is Del with
// Shift); `flags`, when given, receives the flags (input.h, key_flag).
std::string ScriptKeyText(const std::string& name, uint8_t* flags = nullptr);

// Code page 437 and Unicode. UnicodeToCp437 returns -1 when there is no code.
char32_t Cp437ToUnicode(uint8_t code);
int UnicodeToCp437(char32_t code_point);
// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, char32_t code_point);
// Texts between code page 437 and the host's UTF-8 (the clipboard). Tab,
// line feed and carriage return stay themselves; a code point without a code
// becomes "?", other control characters and bytes that are not UTF-8 are
// left out; the code page 437 text stops before `max_bytes`.
std::string Cp437ToUtf8Text(std::string_view cp437);
std::string Utf8ToCp437Text(std::string_view utf8, size_t max_bytes);
