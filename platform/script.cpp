// The input script and the virtual clock (script.h has the command table).
//
// [SECTION] Code page 437
// [SECTION] Key names
// [SECTION] Script set-up and loading
// [SECTION] Commands
// [SECTION] Polling
#include "platform/script.h"

#include "platform/cp437.h"

#include <time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include "platform/display.h"
#include "platform/input.h"
#include "platform/snapshot.h"

// ---------------------------------------------------------------------------
// [SECTION] Code page 437
// ---------------------------------------------------------------------------

namespace {

// A second name for the table in cp437.h, not a copy. The index is the code page 437 byte and the
// value its Unicode character, so one table serves both directions of the conversion.
constexpr const std::array<char16_t, 256>& kCp437 = kCp437Unicode;

// Decodes one UTF-8 code point at `pos`; -1 when the bytes are not UTF-8.
int64_t DecodeUtf8(const std::string& text, size_t& pos) {
  // The caller must pass a position inside the text, because the lead byte is read without a
  // length test. After a failure `pos` may already have moved past the lead byte, so a caller that
  // wants to go on has to restore it itself.
  const auto lead = static_cast<unsigned char>(text[pos]);
  int extra = 0;
  char32_t code_point = 0;
  if (lead < 0x80) {
    code_point = lead;
  } else if ((lead & 0xE0) == 0xC0) {
    code_point = lead & 0x1F;
    extra = 1;
  } else if ((lead & 0xF0) == 0xE0) {
    code_point = lead & 0x0F;
    extra = 2;
  } else if ((lead & 0xF8) == 0xF0) {
    code_point = lead & 0x07;
    extra = 3;
  } else {
    return -1;
  }
  ++pos;
  // Each continuation byte adds six low bits: for C3 A9 the lead leaves 3, and (3 << 6) | 0x29
  // gives 0xE9. A text that ends inside a sequence fails here instead of being read past its end.
  for (int i = 0; i < extra; ++i, ++pos) {
    if (pos >= text.size()) return -1;
    const auto next = static_cast<unsigned char>(text[pos]);
    if ((next & 0xC0) != 0x80) return -1;
    code_point = (code_point << 6) | (next & 0x3F);
  }
  return code_point;
}

}  // namespace

char32_t Cp437ToUnicode(uint8_t code) {
  return kCp437[code];
}

int UnicodeToCp437(char32_t code_point) {
  // ASCII, control codes included, maps to itself, so 0 comes back as 0 and callers that need a
  // real character test for a code above 0. Everything else is looked up by a linear search of the
  // table.
  if (code_point < 0x80) return static_cast<int>(code_point);
  for (int code = 0x80; code < 0x100; ++code) {
    if (kCp437[code] == code_point) return code;
  }
  // The symbols drawn for the control codes are tried after the upper half, so a character present
  // in both ranges gets its upper code. Code 0 is left out of the search.
  for (int code = 1; code < 0x20; ++code) {
    if (kCp437[code] == code_point) return code;
  }
  if (code_point == kCp437[0x7F]) return 0x7F;
  return -1;
}

// Chooses the shortest UTF-8 form by size, with the lead byte carrying the top bits. U+00E9 gives
// 0xC0 | 3 and 0x80 | 0x29, that is C3 A9; U+2588 gives E2 96 88.
void AppendUtf8(std::string& out, char32_t code_point) {
  if (code_point < 0x80) {
    out += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    out += static_cast<char>(0xC0 | (code_point >> 6));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    out += static_cast<char>(0xE0 | (code_point >> 12));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code_point >> 18));
    out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  }
}

std::string Cp437ToUtf8Text(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  for (char c : cp437) {
    const auto code = static_cast<uint8_t>(c);
    // Tab, line feed and carriage return stay layout characters; the other codes below 32 become
    // the symbols the table holds for them. Zero bytes are dropped, so the result can be shorter
    // than the input as well as longer.
    if (code == '\t' || code == '\n' || code == '\r') {
      out += c;
    } else if (code != 0) {
      AppendUtf8(out, Cp437ToUnicode(code));
    }
  }
  return out;
}

std::string Utf8ToCp437Text(std::string_view utf8, size_t max_bytes) {
  std::string out;
  const std::string text(utf8);
  // Each character adds at most one byte, so testing the size before each one is enough to keep
  // the result within max_bytes. A max_bytes of 0 gives an empty text.
  for (size_t pos = 0; pos < text.size() && out.size() < max_bytes;) {
    const size_t start = pos;
    const int64_t code_point = DecodeUtf8(text, pos);
    if (code_point < 0) {
      // Bytes that are not UTF-8 are skipped one at a time, counted from where the failed
      // character began. A valid character right after a broken lead byte is therefore still
      // found, and the loop moves on even when DecodeUtf8 left `pos` where it was.
      pos = start + 1;
      continue;
    }
    if (code_point == '\t' || code_point == '\n' || code_point == '\r') {
      out += static_cast<char>(code_point);
    } else if (code_point >= 0x20 && code_point != 0x7F) {
      // A character without a code becomes '?', so the reader sees that something stood there.
      // Control characters other than the three above never get this far and leave no trace.
      const int code = UnicodeToCp437(static_cast<char32_t>(code_point));
      out += code > 0 ? static_cast<char>(code) : '?';
    }
  }
  return out;
}

// ---------------------------------------------------------------------------
// [SECTION] Key names
// ---------------------------------------------------------------------------

namespace {

std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Builds the two-byte text of an extended key: a zero byte, then the scan code. The zero needs the
// count constructor, since a string made from a C literal would end at it. F1 becomes 0, 59.
std::string Extended(int scan_code) {
  return std::string(1, '\0') + static_cast<char>(scan_code);
}

struct NamedKey {
  const char* name;  // lower case
  int scan_code;     // 0 for an ordinary key
  char character;
};

// Names must be in lower case, because the lookup compares them with an already lowered name. An
// entry with a scan code gives two bytes, the others one character, so an empty result from
// NamedKeyText can only mean that the name is unknown.
constexpr NamedKey kNamedKeys[] = {
    {"enter", 0, '\r'},  {"return", 0, '\r'},  {"esc", 0, '\x1b'},     {"escape", 0, '\x1b'},
    {"tab", 0, '\t'},    {"space", 0, ' '},    {"backspace", 0, '\b'}, {"f1", 59, 0},
    {"f2", 60, 0},       {"f3", 61, 0},        {"f4", 62, 0},          {"f5", 63, 0},
    {"f6", 64, 0},       {"f7", 65, 0},        {"f8", 66, 0},          {"f9", 67, 0},
    {"f10", 68, 0},      {"f11", 133, 0},      {"f12", 134, 0},        {"home", 71, 0},
    {"up", 72, 0},       {"pgup", 73, 0},      {"pageup", 73, 0},      {"left", 75, 0},
    {"right", 77, 0},    {"end", 79, 0},       {"down", 80, 0},        {"pgdn", 81, 0},
    {"pagedown", 81, 0}, {"ins", 82, 0},       {"insert", 82, 0},      {"del", 83, 0},
    {"delete", 83, 0},   {"shift+tab", 15, 0},
};

// Scan codes of the letter keys, in the order of the alphabet.
constexpr uint8_t kLetterScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                     49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

}  // namespace

namespace {

std::string NamedKeyText(const std::string& lower) {
  for (const NamedKey& key : kNamedKeys) {
    if (lower == key.name) {
      return key.scan_code != 0 ? Extended(key.scan_code) : std::string(1, key.character);
    }
  }
  return {};
}

// Tries the forms from the most literal to the most composed: one character, a named key, shift or
// ctrl with a named key, alt with one character, ctrl with a letter. An empty result means no form
// matched, and the flags are then 0.
std::string KeyTextAndFlags(const std::string& name, uint8_t& flags) {
  flags = 0;
  if (name.empty()) return {};
  size_t pos = 0;
  const int64_t first = DecodeUtf8(name, pos);
  // The whole name must be a single character, which may take several bytes. It is taken before
  // lowering, so "A" and "a" stay different keys, whereas "Enter" and "enter" are the same.
  if (first >= 0 && pos == name.size()) {
    // One character.
    const int code = UnicodeToCp437(static_cast<char32_t>(first));
    if (code < 1) return {};
    return std::string(1, static_cast<char>(code));
  }
  const std::string lower = Lower(name);
  if (std::string text = NamedKeyText(lower); !text.empty()) {
    // shift+tab has its own table entry, with scan code 15, and is matched here before the prefix
    // loop. That loop would otherwise find plain "tab" and return an ordinary tab character with
    // the shift flag.
    if (lower == "shift+tab") flags = key_flag::kLeftShift;
    return text;
  }
  // A shift key held with a named key.
  for (const auto& [prefix, flag] :
       {std::pair{"shift+", key_flag::kLeftShift}, std::pair{"ctrl+", key_flag::kCtrl}}) {
    const size_t length = std::strlen(prefix);
    if (lower.size() <= length || lower.compare(0, length, prefix) != 0) continue;
    // The text is that of the key alone; only the flag tells the combination apart. "ctrl+left"
    // gives 0, 75, the same as "left", with key_flag::kCtrl beside it.
    std::string text = NamedKeyText(lower.substr(length));
    if (text.empty()) continue;
    flags = static_cast<uint8_t>(flag);
    return text;
  }
  if (lower.size() == 5 && lower.compare(0, 4, "alt+") == 0) {
    flags = key_flag::kAlt;
    const char c = lower[4];
    // Letters go through the scan table and digits follow on from 120: alt+a gives 0, 30 and alt+5
    // gives 0, 124. Zero, minus and equals carry on the row with 129 to 131.
    if (c >= 'a' && c <= 'z') return Extended(kLetterScan[c - 'a']);
    if (c >= '1' && c <= '9') return Extended(120 + (c - '1'));
    if (c == '0') return Extended(129);
    if (c == '-') return Extended(130);
    if (c == '=') return Extended(131);
  }
  if (lower.size() == 6 && lower.compare(0, 5, "ctrl+") == 0) {
    flags = key_flag::kCtrl;
    const char c = lower[5];
    // Letters turn into control codes 1 to 26, so ctrl+c is the single byte 3.
    if (c >= 'a' && c <= 'z') return std::string(1, static_cast<char>(c - 'a' + 1));
  }
  // A name such as "alt+!" has set a flag above without matching a key, so the flag is taken back
  // before the failure is reported.
  flags = 0;
  return {};
}

}  // namespace

std::string ScriptKeyText(const std::string& name, uint8_t* flags) {
  uint8_t held = 0;
  std::string text = KeyTextAndFlags(name, held);
  if (flags != nullptr) *flags = held;
  return text;
}

// ---------------------------------------------------------------------------
// [SECTION] Script set-up and loading
// ---------------------------------------------------------------------------

namespace {

// The script's text, kept so that a poll need not read the file again. script_offset in the
// display segment is an index into this text, so the two belong together.
struct ScriptCache {
  std::string path;  // the script whose text is loaded
  std::string text;
  bool loaded = false;
};
ScriptCache g_script;

bool LoadScript(const std::string& path) {
  // Once loaded, the same path is not opened again, and later changes to the file stay unseen
  // while the script runs. A failed read returns before any field is replaced.
  if (g_script.loaded && g_script.path == path) return true;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return false;
  g_script.path = path;
  g_script.text = text.str();
  g_script.loaded = true;
  return true;
}

// The path is stored in the segment and used again by later polls, and script output files are
// placed beside it. Making it absolute keeps both independent of a later change of directory. If
// the current directory cannot be found, the path stays as given.
std::string AbsolutePath(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  std::string cwd(4096, '\0');
  if (getcwd(cwd.data(), cwd.size()) == nullptr) return path;
  cwd.resize(std::strlen(cwd.c_str()));
  return cwd + "/" + path;
}

// Reads the local calendar time back as if it were UTC, so the result shows the local wall clock
// when broken down without a time zone. At 10:00 local time, two hours ahead of UTC, it is 7200
// more than time() returns.
int64_t HostWallSeconds() {
  const time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  return static_cast<int64_t>(timegm(&local));
}

}  // namespace

bool StartScript(const std::string& path, int64_t epoch_s) {
  const std::string absolute = AbsolutePath(path);
  if (absolute.size() >= static_cast<size_t>(kScriptPathMax)) {
    std::fprintf(stderr, "orvane: input script path too long: %s\n", path.c_str());
    return false;
  }
  // Forces a fresh read even when the same path is started again, since the file may have changed
  // in between.
  g_script.loaded = false;
  if (!LoadScript(absolute)) {
    std::fprintf(stderr, "orvane: cannot read the input script %s\n", absolute.c_str());
    return false;
  }
  DisplaySegment& segment = Display();
  // The whole state is reset under one lock, so a poll, which takes the same lock, cannot pair the
  // new path with the old offset or step.
  LockDisplay();
  // Clearing the whole field first leaves zeros after the copied path, which RunScript later reads
  // as a C string.
  std::memset(segment.script_path, 0, sizeof segment.script_path);
  std::memcpy(segment.script_path, absolute.data(), absolute.size());
  segment.script_exhausted = 0;
  segment.script_in_command = 0;
  segment.script_waiting = 0;
  segment.script_offset = 0;
  segment.script_line = 1;
  segment.script_step = 0;
  segment.script_phase_polls = 0;
  segment.script_wait_until_us = 0;
  segment.virtual_clock_us = 0;
  segment.virtual_epoch_s = epoch_s;
  segment.clock_offset_s = 0;
  segment.script_active = 1;
  UnlockDisplay();
  return true;
}

void StartScriptFromEnvironment() {
  const char* path = std::getenv("ORVANE_INPUT");
  if (path == nullptr || *path == '\0') return;
  int64_t epoch_s = HostWallSeconds();
  if (const char* epoch = std::getenv("ORVANE_EPOCH"); epoch != nullptr && *epoch != '\0') {
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(epoch, &end, 10);
    // A value that is out of range or has anything after the number is ignored, and the host's
    // local time stays the epoch.
    if (errno == 0 && *end == '\0') epoch_s = value;
  }
  if (StartScript(path, epoch_s)) return;
  // A script that cannot be read ends the program at its first poll, as a
  // used-up one does, so that a test never waits for input that cannot come.
  DisplaySegment& segment = Display();
  segment.script_active = 1;
  segment.script_exhausted = 1;
}

bool ScriptActive() {
  // The open test comes first, so the segment is not touched before a display exists.
  return DisplayIsOpen() && Display().script_active != 0;
}

void ResetScriptCacheForTest() {
  g_script = ScriptCache{};
}

// ---------------------------------------------------------------------------
// [SECTION] Commands
// ---------------------------------------------------------------------------

namespace {

enum class CommandKind {
  kMove,
  kDown,
  kUp,
  kClick,
  kDoubleClick,
  kWheel,
  kKeys,
  kWait,
  kSnap,
  kTextDump
};

enum class MouseActionKind { kMove, kPress, kRelease, kWheel };
struct MouseAction {
  MouseActionKind kind = MouseActionKind::kMove;
  int x = 0, y = 0;
  int buttons = 0;  // kWheel: the notches, positive towards the user
};

// One parsed line. Mouse commands fill `actions` and perhaps `quiet_us`, key and type fill `keys`,
// wait fills `wait_us`, and snap and textdump fill `file`. It holds no progress: that lives in the
// segment, because the line is parsed anew at every poll.
struct Command {
  CommandKind kind = CommandKind::kMove;
  std::vector<MouseAction> actions;
  int64_t quiet_us = 0;
  std::vector<std::string> keys;
  std::vector<uint8_t> key_flags;  // beside keys; typed text has none
  int64_t wait_us = 0;
  std::string file;
};

// `command` has meaning only when `ok` is true; otherwise `error` says what was expected.
struct ParseResult {
  bool ok = false;
  std::string error;
  Command command;
};

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  size_t pos = 0;
  while (pos < text.size()) {
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t'))
      ++pos;
    if (pos >= text.size()) break;
    size_t end = pos;
    while (end < text.size() && text[end] != ' ' && text[end] != '\t')
      ++end;
    words.push_back(text.substr(pos, end - pos));
    pos = end;
  }
  return words;
}

bool ParseInt(const std::string& word, int& value) {
  if (word.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const long number = std::strtol(word.c_str(), &end, 10);
  // The whole word must be a number, so "12px" is refused. The limit of 100000 either way applies
  // to coordinates and wheel counts alike, and `value` is left untouched on failure.
  if (errno != 0 || *end != '\0' || number < -100000 || number > 100000) return false;
  value = static_cast<int>(number);
  return true;
}

// The button bits of an optional button word: left by default.
bool ParseButton(const std::vector<std::string>& words, size_t index, int default_bits, int& bits) {
  if (words.size() <= index) {
    bits = default_bits;
    return true;
  }
  // The button must be the last word; anything after it makes the command malformed.
  if (words.size() > index + 1) return false;
  const std::string word = Lower(words[index]);
  if (word == "left") {
    bits = 1;
  } else if (word == "right") {
    bits = 2;
  } else {
    return false;
  }
  return true;
}

// The rest of the line after the command word and one blank.
std::string Argument(const std::string& line, const std::string& word) {
  // `word` must be spelled as it stands in the line, not lowered, or the search would miss it.
  // Only one blank after it is dropped, so "type" followed by two blanks and "a" types a blank and
  // then "a".
  size_t pos = line.find(word);
  pos += word.size();
  if (pos < line.size()) ++pos;
  return pos < line.size() ? line.substr(pos) : std::string();
}

std::string Trim(const std::string& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && (text[begin] == ' ' || text[begin] == '\t'))
    ++begin;
  while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t'))
    --end;
  return text.substr(begin, end - begin);
}

ParseResult Fail(const std::string& error) {
  return ParseResult{false, error, {}};
}

ParseResult ParseCommand(const std::string& line) {
  ParseResult result;
  result.ok = true;
  Command& command = result.command;
  const std::vector<std::string> words = Words(line);
  const std::string verb = Lower(words.at(0));
  int x = 0, y = 0, bits = 0;
  if (verb == "move") {
    if (words.size() != 3 || !ParseInt(words[1], x) || !ParseInt(words[2], y)) {
      return Fail("expected: move X Y");
    }
    command.kind = CommandKind::kMove;
    command.actions = {{MouseActionKind::kMove, x, y, 0}};
  } else if (verb == "down" || verb == "up") {
    const bool down = verb == "down";
    // Without a button word, down presses the left button (1) but up releases both (3), so a bare
    // "up" ends whatever is held.
    if (!ParseButton(words, 1, down ? 1 : 3, bits))
      return Fail("expected: " + verb + " [left|right]");
    command.kind = down ? CommandKind::kDown : CommandKind::kUp;
    command.actions = {{down ? MouseActionKind::kPress : MouseActionKind::kRelease, 0, 0, bits}};
  } else if (verb == "click") {
    if (words.size() < 3 || !ParseInt(words[1], x) || !ParseInt(words[2], y) ||
        !ParseButton(words, 3, 1, bits)) {
      return Fail("expected: click X Y [left|right]");
    }
    command.kind = CommandKind::kClick;
    command.actions = {{MouseActionKind::kMove, x, y, 0},
                       {MouseActionKind::kPress, 0, 0, bits},
                       {MouseActionKind::kRelease, 0, 0, bits}};
    command.quiet_us = kClickQuietUs;
  } else if (verb == "dblclick") {
    if (words.size() != 3 || !ParseInt(words[1], x) || !ParseInt(words[2], y)) {
      return Fail("expected: dblclick X Y");
    }
    command.kind = CommandKind::kDoubleClick;
    command.actions = {{MouseActionKind::kMove, x, y, 0},
                       {MouseActionKind::kPress, 0, 0, 1},
                       {MouseActionKind::kRelease, 0, 0, 1},
                       {MouseActionKind::kPress, 0, 0, 1},
                       {MouseActionKind::kRelease, 0, 0, 1}};
    command.quiet_us = kClickQuietUs;
  } else if (verb == "wheel") {
    int notches = 0;
    if (words.size() != 2 || !ParseInt(words[1], notches) || notches == 0 || notches < -100 ||
        notches > 100) {
      return Fail("expected: wheel N (notches, -100 to 100, positive down)");
    }
    command.kind = CommandKind::kWheel;
    command.actions = {{MouseActionKind::kWheel, 0, 0, notches}};
  } else if (verb == "key") {
    const std::string name = Trim(Argument(line, words[0]));
    uint8_t flags = 0;
    const std::string key = ScriptKeyText(name, &flags);
    if (key.empty()) return Fail("unknown key name \"" + name + "\"");
    command.kind = CommandKind::kKeys;
    command.keys = {key};
    command.key_flags = {flags};
  } else if (verb == "type") {
    const std::string text = Argument(line, words[0]);
    command.kind = CommandKind::kKeys;
    for (size_t pos = 0; pos < text.size();) {
      const int64_t code_point = DecodeUtf8(text, pos);
      const int code = code_point < 0 ? -1 : UnicodeToCp437(static_cast<char32_t>(code_point));
      // Typed text is limited to printable codes. Characters that map to a code below 32 are
      // refused here, although the key command accepts them as a single character.
      if (code < 32 || code == 127) return Fail("a character that cannot be typed");
      command.keys.push_back(std::string(1, static_cast<char>(code)));
    }
  } else if (verb == "wait") {
    double seconds = -1;
    char* end = nullptr;
    if (words.size() == 2) seconds = std::strtod(words[1].c_str(), &end);
    // `end` is still null unless there are exactly two words, so the count has to be tested before
    // it is read. strtod also accepts "inf" and "nan", which the finite test turns away.
    if (words.size() != 2 || *end != '\0' || !std::isfinite(seconds) || seconds < 0 ||
        seconds > 1e6) {
      return Fail("expected: wait SECONDS");
    }
    command.kind = CommandKind::kWait;
    // Rounds to whole microseconds: "wait 0.5" becomes 500000. The limit of 1e6 seconds keeps the
    // result at 1e12 or less, well inside 64 bits.
    command.wait_us = std::llround(seconds * 1e6);
  } else if (verb == "snap" || verb == "textdump") {
    command.file = Trim(Argument(line, words[0]));
    if (command.file.empty()) return Fail("expected: " + verb + " FILE");
    command.kind = verb == "snap" ? CommandKind::kSnap : CommandKind::kTextDump;
  } else {
    return Fail("unknown command \"" + words[0] + "\"");
  }
  return result;
}

}  // namespace

// ---------------------------------------------------------------------------
// [SECTION] Polling
// ---------------------------------------------------------------------------

namespace {

// kHold gives control back to the program until the next poll; kDone lets RunScript go on to the
// next command within the same poll.
enum class Progress { kHold, kDone };

// Must be called with the display lock held. It releases the lock itself, because exit does not
// return to PollScript, where the matching unlock stands.
[[noreturn]] void EndScript(DisplaySegment& segment, const std::string& message) {
  segment.script_exhausted = 1;
  UnlockDisplay();
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  std::exit(kScriptExhaustedExit);
}

[[noreturn]] void LineError(DisplaySegment& segment, const std::string& message) {
  EndScript(segment, "input script " + g_script.path + " line " +
                         std::to_string(segment.script_line) + ": " + message);
}

std::string LineAt(int64_t offset, int64_t& next_offset) {
  const std::string& text = g_script.text;
  size_t end = text.find('\n', static_cast<size_t>(offset));
  if (end == std::string::npos) end = text.size();
  // The next offset skips the line feed, except on a last line without one, where it equals the
  // text size and so ends the search in FindNextCommand. For "a\nb" the offsets run 0, 2, 3.
  next_offset = static_cast<int64_t>(end < text.size() ? end + 1 : end);
  std::string line = text.substr(static_cast<size_t>(offset), end - static_cast<size_t>(offset));
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// Moves the segment's position to the next command; false at the end.
bool FindNextCommand(DisplaySegment& segment) {
  const int64_t size = static_cast<int64_t>(g_script.text.size());
  // Blank lines and those starting with '#' are passed over but still counted, so script_line
  // matches the file in error messages. The offset stays on the command found, and RunScript moves
  // it only when that command is done.
  while (segment.script_offset < size) {
    int64_t next = 0;
    const std::string line = Trim(LineAt(segment.script_offset, next));
    if (!line.empty() && line[0] != '#') return true;
    segment.script_offset = next;
    ++segment.script_line;
  }
  return false;
}

std::string ResolveScriptFile(const std::string& file) {
  if (!file.empty() && file[0] == '/') return file;
  const size_t slash = g_script.path.rfind('/');
  // Relative names are placed beside the script: "a.png" in /t/run.txt becomes /t/a.png. Without a
  // slash, npos + 1 wraps to 0 and the name stays as it is.
  return g_script.path.substr(0, slash + 1) + file;
}

void PerformMouseAction(DisplaySegment& segment, const MouseAction& action) {
  switch (action.kind) {
    case MouseActionKind::kMove:
      PlaceMouse(action.x, action.y);
      break;
    case MouseActionKind::kPress:
      // Buttons are separate bits, so pressing one keeps the other held: with both down (3),
      // releasing left leaves 2.
      segment.mouse_buttons |= action.buttons;
      break;
    case MouseActionKind::kRelease:
      segment.mouse_buttons &= ~action.buttons;
      break;
    case MouseActionKind::kWheel:
      segment.wheel_steps += action.buttons;
      break;
  }
}

void BeginClockHold(DisplaySegment& segment, int64_t microseconds) {
  segment.script_wait_until_us = segment.virtual_clock_us + microseconds;
  segment.script_waiting = 1;
}

Progress ClockHold(DisplaySegment& segment) {
  // The wait ends at the first poll whose clock has reached the target, so it can run over by part
  // of a clock step. A wait of 0 is over in the poll that starts it.
  if (segment.virtual_clock_us < segment.script_wait_until_us) return Progress::kHold;
  segment.script_waiting = 0;
  return Progress::kDone;
}

// script_step counts the actions performed; each stays visible for
// kSettlePolls polls; then the quiet time, if any.
Progress AdvanceMouse(DisplaySegment& segment, const Command& command) {
  const auto count = static_cast<int64_t>(command.actions.size());
  // A click has three actions. Move, press and release are performed in separate polls, taking
  // script_step from 0 to 3, and after each one the step stands still until enough polls have
  // passed. Without this, a program that polls the mouse could miss the press altogether.
  if (segment.script_step > 0 && segment.script_step <= count &&
      segment.script_phase_polls < kSettlePolls) {
    return Progress::kHold;
  }
  if (segment.script_step < count) {
    PerformMouseAction(segment, command.actions[static_cast<size_t>(segment.script_step)]);
    ++segment.script_step;
    segment.script_phase_polls = 0;
    return Progress::kHold;
  }
  if (command.quiet_us == 0) return Progress::kDone;
  if (segment.script_step == count) {
    BeginClockHold(segment, command.quiet_us);
    // Going to count + 1 makes sure the quiet time is started only once. It also switches off the
    // settling test above, so later polls look at the clock alone.
    ++segment.script_step;
  }
  return ClockHold(segment);
}

// script_step counts the keys pushed; step count + 1 means the queue has been
// seen empty after the last key and the settling polls are being counted.
Progress AdvanceKeys(DisplaySegment& segment, const Command& command) {
  const auto count = static_cast<int64_t>(command.keys.size());
  // The next key waits until the queue is empty, so the script never gets ahead of the program
  // reading it. The poll count restarts with each key pushed, so the stall limit applies to each
  // key and not to a whole typed text.
  if (segment.script_step <= count && QueuedKeyCount() > 0) {
    if (segment.script_phase_polls >= kKeyStallPolls) {
      LineError(segment, "no program read the key");
    }
    return Progress::kHold;
  }
  if (segment.script_step < count) {
    const auto step = static_cast<size_t>(segment.script_step);
    // Typed text leaves key_flags empty, so its keys are pushed with flags 0.
    PushKey(command.keys[step], step < command.key_flags.size() ? command.key_flags[step] : 0);
    ++segment.script_step;
    segment.script_phase_polls = 0;
    return Progress::kHold;
  }
  if (segment.script_step == count) {
    ++segment.script_step;
    segment.script_phase_polls = 0;
  }
  return segment.script_phase_polls >= kSettlePolls ? Progress::kDone : Progress::kHold;
}

Progress Advance(DisplaySegment& segment, const Command& command) {
  switch (command.kind) {
    case CommandKind::kMove:
    case CommandKind::kDown:
    case CommandKind::kUp:
    case CommandKind::kClick:
    case CommandKind::kDoubleClick:
    case CommandKind::kWheel:
      return AdvanceMouse(segment, command);
    case CommandKind::kKeys:
      return AdvanceKeys(segment, command);
    case CommandKind::kWait:
      // The step marks the wait as begun; without it, each poll would set a new target and the
      // wait would never end.
      if (segment.script_step == 0) {
        BeginClockHold(segment, command.wait_us);
        segment.script_step = 1;
      }
      return ClockHold(segment);
    case CommandKind::kSnap:
      if (!WriteSurfacePng(ResolveScriptFile(command.file))) {
        LineError(segment, "cannot write " + ResolveScriptFile(command.file));
      }
      return Progress::kDone;
    case CommandKind::kTextDump:
      if (!WriteTextDump(ResolveScriptFile(command.file))) {
        LineError(segment, "cannot write " + ResolveScriptFile(command.file));
      }
      return Progress::kDone;
  }
  return Progress::kDone;
}

// Runs commands until one holds (the lock is held).
void RunScript(DisplaySegment& segment) {
  // The path comes from the segment, so the script can continue even when this cache is empty, as
  // after ResetScriptCacheForTest. Normally the call returns at once.
  if (!LoadScript(segment.script_path)) {
    EndScript(segment, std::string("cannot read the input script ") + segment.script_path);
  }
  // Counts this poll for a command already under way; a command that starts below begins at 0.
  // Both the settling times and the key stall limit are measured with this counter.
  if (segment.script_in_command != 0) ++segment.script_phase_polls;
  for (;;) {
    if (segment.script_in_command == 0) {
      if (!FindNextCommand(segment)) EndScript(segment, "input script ended");
      segment.script_in_command = 1;
      segment.script_step = 0;
      segment.script_phase_polls = 0;
    }
    int64_t next_offset = 0;
    // Leading blanks go; trailing ones stay (they are part of a typed text).
    std::string line = LineAt(segment.script_offset, next_offset);
    // FindNextCommand stops only at a line with something other than blanks, so a first character
    // is found here and ParseCommand can rely on having at least one word.
    line.erase(0, line.find_first_not_of(" \t"));
    const ParseResult parsed = ParseCommand(line);
    if (!parsed.ok) LineError(segment, parsed.error + ": " + Trim(line));
    if (Advance(segment, parsed.command) == Progress::kHold) return;
    // Offset and line move only after the command is done, so an error raised while it runs still
    // names its own line. The loop then goes on in the same poll, which lets a snap directly after
    // a click see the screen as the click left it.
    segment.script_in_command = 0;
    segment.script_offset = next_offset;
    ++segment.script_line;
  }
}

}  // namespace

void PollScript() {
  if (!DisplayIsOpen()) return;
  DisplaySegment& segment = Display();
  if (segment.script_active == 0) return;
  LockDisplay();
  if (segment.script_exhausted != 0) EndScript(segment, "input script ended");
  // The clock moves before the script runs, so a wait can end in this very poll. The step depends
  // on whether a timed hold is pending, and virtual time advances by polls, not by the host's
  // clock.
  segment.virtual_clock_us += segment.script_waiting != 0 ? kWaitStepUs : kPollStepUs;
  RunScript(segment);
  UnlockDisplay();
}

void AdvanceVirtualClock(int64_t microseconds) {
  if (!ScriptActive()) return;
  if (microseconds > 0) {
    // The lock is released again before PollScript, which takes it itself. PollScript adds its own
    // step on top of the time given here, and a time of zero or less still makes one poll.
    LockDisplay();
    Display().virtual_clock_us += microseconds;
    UnlockDisplay();
  }
  PollScript();
}
