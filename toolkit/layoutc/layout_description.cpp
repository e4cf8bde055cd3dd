/*
 * Translates a line-based text description of a screen layout into an Overlay, and an Overlay back
 * into such text. CompileLayoutDescription joins continued lines into statements; Statement splits
 * one into words and picks a handler by the first word, and the handler checks the values and
 * stores them. A shared Compiler carries the overlay being filled, the marks against double
 * definitions and the first error, which ends the work. The finished overlay must also be written
 * out and read in again without error before it is handed over. DescribeLayout goes the other way
 * using the same name tables, so a change to names or defaults concerns both directions.
 */
#include "toolkit/layoutc/layout_description.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <limits>
#include <vector>

#include "common/text_file.h"
#include "toolkit/overlays.h"

namespace {

// ---- Names ---------------------------------------------------------------------

constexpr std::array<std::string_view, 15> kKindNames = {
    "plain", "button",     "dropdown",   "textfield", "scrollbar", "arrow",   "title",    "shadow",
    "label", "background", "decoration", "checkbox",  "menubar",   "listbox", "statusbar"};
// The position of a name is the number stored in the overlay, so the order is part of the format:
// "right" is stored as 2.
constexpr std::array<std::string_view, 4> kButtonNames = {"any", "left", "right", "both"};
// Stored by position like the button names; with the suffix below the number is negated, so
// "leave" is 2 and "leave+rest" is -2.
constexpr std::array<std::string_view, 8> kActionNames = {
    "press", "release", "leave", "release-or-leave", "repeat", "double", "rest", "press-or-rest"};
constexpr std::string_view kRestSuffix = "+rest";

// The position is the index into a list's entry. ListStatement tests entries 5 (scrollbar) and 11
// (columns) by number, so inserting a name before them means changing those tests too.
constexpr std::array<std::string_view, kListFields> kListFieldNames = {
    "top",         "left",     "bottom", "right", "select",  "scrollbar", "topoffset",
    "drawnoffset", "selected", "count",  "rows",  "columns", "col1",      "col2",
    "col3",        "col4",     "icon",   "sort",  "marked",  "dividers",  "button"};
// Same rule as for lists: the position is the index into the drop-down's entry.
constexpr std::array<std::string_view, kDropDownFields> kDropDownFieldNames = {"icons", "rows",
                                                                               "button"};

// KeyValue and KeyText work with first and second, KeyAsRead with as_read. One-character keys have
// a blank as second, except Space: two blanks stand for "no key", so it takes a zero there. Codes
// starting with a zero character give their length explicitly in as_read, because a plain literal
// would end at that zero.
struct NamedKey {
  std::string_view name;
  char first, second;
  std::string_view as_read;  // what the keyboard delivers
};
// Keys as the event loop compares them (two characters) and as read.
constexpr NamedKey kNamedKeys[] = {
    {"Enter", '\r', ' ', "\r"},       {"Esc", '\x1b', ' ', "\x1b"},
    {"Tab", '\t', ' ', "\t"},         {"Backspace", '\b', ' ', "\b"},
    {"Space", ' ', '\0', " "},        {"F1", '\0', ';', {"\0;", 2}},
    {"F2", '\0', '<', {"\0<", 2}},    {"F3", '\0', '=', {"\0=", 2}},
    {"F4", '\0', '>', {"\0>", 2}},    {"F5", '\0', '?', {"\0?", 2}},
    {"F6", '\0', '@', {"\0@", 2}},    {"F7", '\0', 'A', {"\0A", 2}},
    {"F8", '\0', 'B', {"\0B", 2}},    {"F9", '\0', 'C', {"\0C", 2}},
    {"F10", '\0', 'D', {"\0D", 2}},   {"Up", '\0', 'H', {"\0H", 2}},
    {"Down", '\0', 'P', {"\0P", 2}},  {"Left", '\0', 'K', {"\0K", 2}},
    {"Right", '\0', 'M', {"\0M", 2}}, {"Home", '\0', 'G', {"\0G", 2}},
    {"End", '\0', 'O', {"\0O", 2}},   {"PgUp", '\0', 'I', {"\0I", 2}},
    {"PgDn", '\0', 'Q', {"\0Q", 2}},  {"Ins", '\0', 'R', {"\0R", 2}},
    {"Del", '\0', 'S', {"\0S", 2}},
};
// Scan codes of the letters, A to Z.
constexpr int kLetterScanCodes[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                      49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
constexpr int kAltDigitFirst = 120;  // Alt+1 ... Alt+9, then Alt+0 at 129

// Ignores case for the letters A to Z alone; other bytes, accented letters included, must match
// exactly.
bool SameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

char Capital(char c) {
  return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

// ---- Statements and values -------------------------------------------------------

struct Atom {
  // The text with its escapes already resolved.
  std::string text;
  // Keeps "5" in quotes apart from the number 5, and a quoted word apart from a name.
  bool quoted = false;
};

// One name=value word. After SplitAtoms succeeds there is at least one atom, since an empty value
// gives one empty atom.
struct Setting {
  std::string name;
  std::vector<Atom> atoms;
};

// State shared by the handlers during one compilation. The defined marks are set as soon as a
// statement's number is known, so a second statement for the same number is refused even if the
// first had no settings.
struct Compiler {
  Overlay overlay;
  std::array<bool, kRegionCount> region_defined{};
  std::array<bool, kMenuCount> menu_defined{};
  std::array<bool, kDropDownCount> dropdown_defined{};
  std::array<bool, kListCount> list_defined{};
  // First source line of the current statement, used by Fail.
  int line = 0;
  std::string error;

  // Keeps the first message, so a caller that reports again on the way out cannot hide the real
  // cause. Returning false lets a handler record the error and leave in one statement.
  bool Fail(const std::string& why) {
    if (error.empty()) error = "line " + std::to_string(line) + ": " + why;
    return false;
  }
};

// Splits a statement into words: blanks separate words except inside double
// quotes and around commas, so `items="a", "b"` is one word.
bool SplitWords(Compiler& c, std::string_view text, std::vector<std::string>& words) {
  // Example: rect=1, 2 , 3,4 becomes the single word rect=1,2,3,4, because blanks next to a comma
  // are dropped. Quotes and escapes stay in the word as written; SplitAtoms resolves them later.
  std::string word;
  bool in_quotes = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char ch = text[i];
    if (in_quotes) {
      word += ch;
      // The character after a backslash is copied along with it, so an escaped quote does not end
      // the text.
      if (ch == '\\' && i + 1 < text.size()) {
        word += text[++i];
      } else if (ch == '"') {
        in_quotes = false;
      }
      continue;
    }
    if (ch == '"') {
      in_quotes = true;
      word += ch;
    } else if (ch == ' ' || ch == '\t') {
      // Finds the end of the run of blanks. A comma on either side of the run means the word goes
      // on.
      size_t next = text.find_first_not_of(" \t", i);
      bool joins = (!word.empty() && word.back() == ',') ||
                   (next != std::string_view::npos && text[next] == ',');
      if (joins && !word.empty() && next != std::string_view::npos) {
        // One short of the next character, because the loop's increment moves onto it.
        i = next - 1;
      } else {
        if (!word.empty()) words.push_back(word);
        word.clear();
        if (next == std::string_view::npos) break;
        i = next - 1;
      }
    } else {
      word += ch;
    }
  }
  // Without this check the rest of the statement would pass silently as part of the text.
  if (in_quotes) return c.Fail("a text has no closing double quote");
  if (!word.empty()) words.push_back(word);
  return true;
}

int HexDigit(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

// The atoms of a value: comma-separated, each a quoted text or a bare word.
bool SplitAtoms(Compiler& c, std::string_view value, std::vector<Atom>& atoms) {
  // Each round starts at the first character of an atom and ends either at the end of the value or
  // on the comma after the atom.
  size_t i = 0;
  while (true) {
    Atom atom;
    if (i < value.size() && value[i] == '"') {
      atom.quoted = true;
      ++i;
      bool closed = false;
      while (i < value.size()) {
        char ch = value[i++];
        if (ch == '"') {
          closed = true;
          break;
        }
        if (ch != '\\') {
          atom.text += ch;
          continue;
        }
        // A backslash as the last character leaves the text unclosed, which is reported below.
        if (i >= value.size()) break;
        char escaped = value[i++];
        if (escaped == '"' || escaped == '\\') {
          atom.text += escaped;
        } else if (escaped >= '1' && escaped <= '3') {
          atom.text += char(escaped - '0');
        } else if (escaped == 'x' && i + 1 < value.size() && HexDigit(value[i]) >= 0 &&
                   HexDigit(value[i + 1]) >= 0) {
          atom.text += char(HexDigit(value[i]) * 16 + HexDigit(value[i + 1]));
          i += 2;
        } else {
          return c.Fail(std::string("unknown escape \\") + escaped);
        }
      }
      if (!closed) return c.Fail("a text has no closing double quote");
      // Rejects input such as "a"b, where something other than a comma follows the closing quote.
      if (i < value.size() && value[i] != ',') return c.Fail("a comma must follow a text");
    } else {
      size_t comma = value.find(',', i);
      size_t end = comma == std::string_view::npos ? value.size() : comma;
      atom.text = std::string(value.substr(i, end - i));
      // A bare word may not contain a quote, so ab"c" is an error rather than a mixture of both
      // forms.
      if (atom.text.find('"') != std::string::npos) return c.Fail("a stray double quote");
      i = end;
    }
    atoms.push_back(std::move(atom));
    // Testing before stepping over the comma gives a trailing comma an atom of its own: a, yields
    // "a" and an empty atom.
    if (i >= value.size()) break;
    ++i;  // the comma
  }
  return true;
}

bool ParseSettings(Compiler& c, const std::vector<std::string>& words, size_t first,
                   std::vector<Setting>& settings) {
  // The parameter first skips the words before the settings: the verb and its number for most
  // callers, the verb alone for scroll.
  for (size_t i = first; i < words.size(); ++i) {
    // The first equals sign separates name from value, so label="a=b" keeps its second one. A sign
    // at position 0 means that the name is missing.
    size_t equals = words[i].find('=');
    if (equals == std::string::npos || equals == 0) {
      return c.Fail("expected name=value, found \"" + words[i] + "\"");
    }
    Setting s;
    s.name = words[i].substr(0, equals);
    if (!SplitAtoms(c, std::string_view(words[i]).substr(equals + 1), s.atoms)) return false;
    for (const Setting& earlier : settings) {
      // Compared without case, so X1=1 x1=2 counts as a repetition.
      if (SameWord(earlier.name, s.name)) return c.Fail(s.name + " is given twice");
    }
    settings.push_back(std::move(s));
  }
  return true;
}

bool WholeNumber(Compiler& c, const Atom& atom, long low, long high, long& value,
                 std::string_view what) {
  // Both limits are inclusive. The value may already have been written when the range test fails,
  // so callers must not use it after a false return.
  std::string_view text = atom.text;
  // from_chars takes a minus sign but no plus sign, so a plus is removed first.
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  // The parse must use up the text: for 12x it stops at the x, the end pointers differ and the
  // atom is refused.
  if (atom.quoted || text.empty() || result.ec != std::errc() ||
      result.ptr != text.data() + text.size()) {
    return c.Fail(std::string(what) + ": \"" + atom.text + "\" is not a whole number");
  }
  if (value < low || value > high) {
    return c.Fail(std::string(what) + ": " + atom.text + " is outside " + std::to_string(low) +
                  " to " + std::to_string(high));
  }
  return true;
}

// Limits of the 16-bit fields, applied before a number is narrowed so that the cast cannot change
// it.
constexpr long kShortMin = std::numeric_limits<int16_t>::min();
constexpr long kShortMax = std::numeric_limits<int16_t>::max();
constexpr long kLastRegion = kRegionCount - 1;

// Callers test this before they read atoms[0], and so turn away a value with several atoms instead
// of ignoring the extra ones.
bool One(Compiler& c, const Setting& s) {
  if (s.atoms.size() == 1) return true;
  return c.Fail(s.name + " takes one value");
}

bool ShortValue(Compiler& c, const Setting& s, int16_t& field) {
  long value = 0;
  if (!One(c, s) || !WholeNumber(c, s.atoms[0], kShortMin, kShortMax, value, s.name)) return false;
  field = int16_t(value);
  return true;
}

// A value that is a name from a list or a number.
bool NamedValue(Compiler& c, const Setting& s, const std::string_view* names, size_t count,
                long low, long high, long& value) {
  if (!One(c, s)) return false;
  // Names are tried before numbers, and the position found is the stored value: kind=dropdown
  // gives 2. Quoted text does not match a name.
  for (size_t i = 0; i < count; ++i) {
    if (!s.atoms[0].quoted && SameWord(s.atoms[0].text, names[i])) {
      value = long(i);
      return true;
    }
  }
  const Atom& atom = s.atoms[0];
  // This decides which message the user sees: kind=buton is reported as an unknown kind, while
  // kind=40000 goes on to WholeNumber and is reported as outside -32768 to 32767.
  bool numeric = !atom.quoted && !atom.text.empty() &&
                 atom.text.find_first_not_of("+-0123456789") == std::string::npos;
  if (!numeric) return c.Fail("unknown " + s.name + " \"" + atom.text + "\"");
  return WholeNumber(c, atom, low, high, value, s.name);
}

bool ButtonValue(Compiler& c, const Setting& s, long& value) {
  return NamedValue(c, s, kButtonNames.data(), kButtonNames.size(), kShortMin, kShortMax, value);
}

bool ActionValue(Compiler& c, const Setting& s, int16_t& field) {
  if (!One(c, s)) return false;
  std::string_view text = s.atoms[0].text;
  bool rest = false;
  // The length test requires something in front of the suffix. A bare +rest therefore stays as it
  // is and fails later as a number.
  if (text.size() > kRestSuffix.size() &&
      SameWord(text.substr(text.size() - kRestSuffix.size()), kRestSuffix)) {
    rest = true;
    text.remove_suffix(kRestSuffix.size());
  }
  for (size_t i = 0; i < kActionNames.size(); ++i) {
    if (SameWord(text, kActionNames[i])) {
      // For example, release-or-leave is number 3, and release-or-leave+rest is stored as -3.
      field = int16_t(rest ? -long(i) : long(i));
      return true;
    }
  }
  if (rest) return c.Fail("\"+rest\" follows an action name");
  // Numbers without a name are accepted as well, which lets the plain numbers written by
  // ActionText be read back.
  return ShortValue(c, s, field);
}

// A key as the event loop compares it: two characters.
bool KeyValue(Compiler& c, const Setting& s, std::array<char, 2>& key) {
  // The comma in codes:0,59 has already split the value into two atoms, so this form must be
  // handled before One insists on a single atom. The example gives a zero and 59, the character
  // ';', which is F1.
  if (s.atoms.size() == 2 && SameWord(s.atoms[0].text.substr(0, 6), "codes:")) {
    Atom first{s.atoms[0].text.substr(6), false};
    long a = 0, b = 0;
    if (!WholeNumber(c, first, 0, 255, a, "key code") ||
        !WholeNumber(c, s.atoms[1], 0, 255, b, "key code")) {
      return false;
    }
    key = {char(a), char(b)};
    return true;
  }
  if (!One(c, s)) return false;
  const Atom& atom = s.atoms[0];
  std::string_view text = atom.text;
  if (!atom.quoted && SameWord(text, "none")) {
    // Two blanks are the mark for "no key"; KeyText and DescribeLayout test for the same pair.
    key = {' ', ' '};
    return true;
  }
  if (text.size() == 1) {
    // Letters are stored as capitals, so key=q and key=Q both give 'Q' followed by a blank.
    key = {Capital(text[0]), ' '};
    return true;
  }
  // Quoting switches names off: "Enter" in quotes is five characters of text and ends as an
  // unknown key.
  if (!atom.quoted) {
    for (const NamedKey& named : kNamedKeys) {
      if (SameWord(text, named.name)) {
        key = {named.first, named.second};
        return true;
      }
    }
    if (text.size() == 5 && SameWord(text.substr(0, 4), "alt+")) {
      char ch = Capital(text[4]);
      if (ch >= 'A' && ch <= 'Z') {
        // A zero first character marks an extended key, as in the table of named keys: Alt+A is a
        // zero followed by 30.
        key = {'\0', char(kLetterScanCodes[ch - 'A'])};
        return true;
      }
      if (ch >= '0' && ch <= '9') {
        // Alt+1 gives 120 and Alt+9 gives 128; Alt+0 comes after them at 129. Codes above 127 can
        // turn negative in a char, so KeyText converts to uint8_t before comparing.
        key = {'\0', char(ch == '0' ? kAltDigitFirst + 9 : kAltDigitFirst + ch - '1')};
        return true;
      }
    }
  }
  return c.Fail("unknown key \"" + atom.text + "\"");
}

// A key as the keyboard delivers it, for the pass-through text.
bool KeyAsRead(Compiler& c, const Atom& atom, std::string& out) {
  // Quoted text is taken as it stands and may have any length, unlike in KeyValue.
  if (atom.quoted) {
    out += atom.text;
    return true;
  }
  std::string_view text = atom.text;
  // The case is kept here, because this is what the keyboard sends and not the capital used for
  // comparison.
  if (text.size() == 1) {
    out += text;
    return true;
  }
  for (const NamedKey& named : kNamedKeys) {
    if (SameWord(text, named.name)) {
      out += named.as_read;
      return true;
    }
  }
  // Alt combinations have the same two characters in both forms, so KeyValue does the work. It
  // expects a Setting, hence this temporary one.
  Setting s{"key", {atom}};
  std::array<char, 2> key{};
  if (text.size() == 5 && SameWord(text.substr(0, 4), "alt+") && KeyValue(c, s, key)) {
    out += key[0];
    out += key[1];
    return true;
  }
  return c.Fail("unknown key \"" + atom.text + "\"");
}

bool TextValue(Compiler& c, const Setting& s, std::string& text) {
  if (!One(c, s)) return false;
  // Source lines are split before this point, but an escape such as \x0A can still put a line feed
  // into a text.
  if (s.atoms[0].text.find('\n') != std::string::npos) {
    return c.Fail(s.name + ": a text cannot hold a line feed");
  }
  text = s.atoms[0].text;
  return true;
}

bool IndexWord(Compiler& c, const std::vector<std::string>& words, long last, long& index) {
  // The verb in words[0] exists, as Statement returns early for an empty list. On success the
  // index lies between 0 and last, so callers can use it as an array index directly.
  if (words.size() < 2) return c.Fail(words[0] + " needs a number");
  return WholeNumber(c, Atom{words[1], false}, 0, last, index, words[0] + " number");
}

// ---- Statements --------------------------------------------------------------------

bool CheckRegion(Compiler& c, const HitRegion& r) {
  // Called once the settings of a region have been read, because what value, label and state may
  // hold depends on the kind, and the settings can come in any order. The ranges in the messages
  // are written out as text, so they have to follow when a count constant changes.
  switch (r.kind) {
    case kind::kListBox:
      if (r.value < 0 || r.value >= kListCount) return c.Fail("a list box's value is its list 0-3");
      break;
    case kind::kDropDown:
      if (r.value < 0 || r.value >= kDropDownCount) {
        return c.Fail("a drop-down's value is its entry 0-5");
      }
      break;
    case kind::kArrowButton:
      if (r.value < 0 || r.value > kLastRegion) {
        return c.Fail("an arrow's value is its scroll-bar region 0-50");
      }
      break;
    case kind::kScrollBar:
      if (!r.label.empty() && (NumberFromText(r.label) < 0 || NumberFromText(r.label) > 50)) {
        return c.Fail("a scroll bar's label names a region 0-50");
      }
      break;
    case kind::kDecoration:
      if (r.state < 0 || r.state > 15) return c.Fail("a decoration's state is a colour 0-15");
      break;
    default:
      break;
  }
  return true;
}

bool RegionStatement(Compiler& c, const std::vector<std::string>& words) {
  long number = 0;
  if (!IndexWord(c, words, kLastRegion, number)) return false;
  if (c.region_defined[size_t(number)]) {
    return c.Fail("region " + std::to_string(number) + " is defined twice");
  }
  c.region_defined[size_t(number)] = true;
  std::vector<Setting> settings;
  if (!ParseSettings(c, words, 2, settings)) return false;
  HitRegion r;
  // Values for settings that are left out. DescribeLayout omits button, action and redraw when
  // they are 1, so these three lines and its tests must agree.
  r.button = 1;
  r.action = 1;
  r.redraw = 1;
  // Settings apply in the order written: rect=1,2,3,4 x1=9 ends with x1 at 9, while the reverse
  // order ends with 1.
  for (const Setting& s : settings) {
    long value = 0;
    bool ok = true;
    if (SameWord(s.name, "kind")) {
      ok = NamedValue(c, s, kKindNames.data(), kKindNames.size(), kShortMin, kShortMax, value);
      r.kind = int16_t(value);
    } else if (SameWord(s.name, "rect")) {
      if (s.atoms.size() != 4) return c.Fail("rect takes four numbers: x1,y1,x2,y2");
      int16_t* corners[] = {&r.x1, &r.y1, &r.x2, &r.y2};
      // Stops at the first bad number. The corner may then hold a leftover value, but the region
      // is dropped before it reaches the overlay.
      for (size_t i = 0; i < 4 && ok; ++i) {
        ok = WholeNumber(c, s.atoms[i], kShortMin, kShortMax, value, "rect");
        *corners[i] = int16_t(value);
      }
    } else if (SameWord(s.name, "x1")) {
      ok = ShortValue(c, s, r.x1);
    } else if (SameWord(s.name, "y1")) {
      ok = ShortValue(c, s, r.y1);
    } else if (SameWord(s.name, "x2")) {
      ok = ShortValue(c, s, r.x2);
    } else if (SameWord(s.name, "y2")) {
      ok = ShortValue(c, s, r.y2);
    } else if (SameWord(s.name, "button")) {
      ok = ButtonValue(c, s, value);
      r.button = int16_t(value);
    } else if (SameWord(s.name, "code")) {
      ok = ShortValue(c, s, r.code);
    } else if (SameWord(s.name, "action")) {
      ok = ActionValue(c, s, r.action);
    } else if (SameWord(s.name, "value")) {
      ok = ShortValue(c, s, r.value);
    } else if (SameWord(s.name, "state")) {
      ok = ShortValue(c, s, r.state);
    } else if (SameWord(s.name, "redraw")) {
      ok = ShortValue(c, s, r.redraw);
    } else if (SameWord(s.name, "label")) {
      ok = TextValue(c, s, r.label);
    } else if (SameWord(s.name, "key")) {
      ok = KeyValue(c, s, r.key);
    } else {
      return c.Fail("a region has no setting \"" + s.name + "\"");
    }
    if (!ok) return false;
  }
  if (!CheckRegion(c, r)) return false;
  // The region is stored only after its checks, so the overlay does not receive a half-read one.
  c.overlay.regions[size_t(number)] = std::move(r);
  return true;
}

bool MenuStatement(Compiler& c, const std::vector<std::string>& words) {
  long number = 0;
  if (!IndexWord(c, words, kMenuCount - 1, number)) return false;
  if (c.menu_defined[size_t(number)]) return c.Fail("menu " + words[1] + " is defined twice");
  c.menu_defined[size_t(number)] = true;
  std::vector<Setting> settings;
  if (!ParseSettings(c, words, 2, settings)) return false;
  // Slot 0 holds the title and items start at slot 1. This writes straight into the overlay; after
  // a failure that is harmless, because CompileLayoutDescription then returns no overlay.
  auto& texts = c.overlay.menu_texts[size_t(number)];
  for (const Setting& s : settings) {
    long value = 0;
    if (SameWord(s.name, "title")) {
      if (!TextValue(c, s, texts[0])) return false;
    } else if (SameWord(s.name, "x")) {
      if (!One(c, s) || !WholeNumber(c, s.atoms[0], kShortMin, kShortMax, value, "x")) {
        return false;
      }
      c.overlay.menu_title_x[size_t(number)] = int(value);
    } else if (SameWord(s.name, "items")) {
      // One slot is taken by the title, hence the subtraction. The test must come before the loop,
      // which would otherwise write past the end of the array.
      if (s.atoms.size() > size_t(kMenuTexts - 1)) return c.Fail("a menu has at most 20 items");
      for (size_t i = 0; i < s.atoms.size(); ++i) {
        if (s.atoms[i].text.find('\n') != std::string::npos) {
          return c.Fail("an item cannot hold a line feed");
        }
        texts[i + 1] = s.atoms[i].text;
      }
    } else {
      return c.Fail("a menu has no setting \"" + s.name + "\"");
    }
  }
  return true;
}

// Statements whose settings are numbered fields of a table entry.
template <size_t N>
bool FieldsStatement(Compiler& c, const std::vector<Setting>& settings,
                     const std::array<std::string_view, N>& names, std::array<long, N>& entry,
                     const char* what) {
  for (const Setting& s : settings) {
    // N is not a valid index and so serves as the mark for "name not found".
    size_t field = N;
    for (size_t i = 0; i < N; ++i) {
      if (SameWord(s.name, names[i])) field = i;
    }
    if (field == N) return c.Fail(std::string(what) + " has no setting \"" + s.name + "\"");
    long value = 0;
    // Both tables contain a button field, and it may be given by name: button=right stores 2. The
    // other fields take whole numbers in the range of an int.
    if (SameWord(s.name, "button")) {
      if (!ButtonValue(c, s, value)) return false;
    } else if (!One(c, s) || !WholeNumber(c, s.atoms[0], std::numeric_limits<int>::min(),
                                          std::numeric_limits<int>::max(), value, s.name)) {
      return false;
    }
    entry[field] = value;
  }
  return true;
}

bool DropDownStatement(Compiler& c, const std::vector<std::string>& words) {
  long number = 0;
  if (!IndexWord(c, words, kDropDownCount - 1, number)) return false;
  if (c.dropdown_defined[size_t(number)]) return c.Fail("drop-down " + words[1] + " twice");
  c.dropdown_defined[size_t(number)] = true;
  std::vector<Setting> settings;
  if (!ParseSettings(c, words, 2, settings)) return false;
  auto& entry = c.overlay.dropdowns[size_t(number)];
  if (!FieldsStatement(c, settings, kDropDownFieldNames, entry, "a drop-down")) return false;
  // FieldsStatement admits the range of an int, so the narrower 16-bit limit of drop-downs is
  // tested afterwards.
  for (long n : entry) {
    if (n < kShortMin || n > kShortMax) return c.Fail("a drop-down field is outside 16 bits");
  }
  return true;
}

bool ListStatement(Compiler& c, const std::vector<std::string>& words) {
  long number = 0;
  if (!IndexWord(c, words, kListCount - 1, number)) return false;
  if (c.list_defined[size_t(number)]) return c.Fail("list " + words[1] + " is defined twice");
  c.list_defined[size_t(number)] = true;
  std::vector<Setting> settings;
  if (!ParseSettings(c, words, 2, settings)) return false;
  auto& entry = c.overlay.lists[size_t(number)];
  if (!FieldsStatement(c, settings, kListFieldNames, entry, "a list")) return false;
  // Tested after the settings are stored, so the limits also apply to a value that was already in
  // the entry.
  if (entry[5] < -1 || entry[5] > kLastRegion) {
    return c.Fail("scrollbar names a region 0-50, or -1 to make one");
  }
  if (entry[11] < 0 || entry[11] > 4) return c.Fail("columns is 0-4");
  return true;
}

bool ScrollStatement(Compiler& c, const std::vector<std::string>& words) {
  std::vector<Setting> settings;
  if (!ParseSettings(c, words, 1, settings)) return false;
  ScrollBarState& s = c.overlay.scroll;
  for (const Setting& setting : settings) {
    long value = 0;
    if (SameWord(setting.name, "step")) {
      // The step is a real number and is parsed here; the continue below skips the whole-number
      // path shared by the other settings.
      if (!One(c, setting)) return false;
      const std::string& text = setting.atoms[0].text;
      auto result = std::from_chars(text.data(), text.data() + text.size(), s.value3);
      // As in WholeNumber, leftover characters are an error: 0.5x is refused.
      if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size()) {
        return c.Fail("step: \"" + text + "\" is not a number");
      }
      continue;
    }
    long low = std::numeric_limits<int>::min(), high = std::numeric_limits<int>::max();
    // Stays null for region, whose target is an int and not a long like the others; the assignment
    // at the end of the loop uses this to choose.
    long* field = nullptr;
    if (SameWord(setting.name, "region")) {
      low = -1, high = kLastRegion;
    } else if (SameWord(setting.name, "drag")) {
      field = &s.value1;
    } else if (SameWord(setting.name, "centre")) {
      field = &s.value2;
    } else if (SameWord(setting.name, "thumb")) {
      field = &s.value4;
    } else if (SameWord(setting.name, "spare")) {
      field = &s.value5;
    } else {
      return c.Fail("scroll has no setting \"" + setting.name + "\"");
    }
    if (!One(c, setting) || !WholeNumber(c, setting.atoms[0], low, high, value, setting.name)) {
      return false;
    }
    if (field != nullptr) {
      *field = value;
    } else {
      s.active_region = int(value);
    }
  }
  return true;
}

bool SingleNumberStatement(Compiler& c, const std::vector<std::string>& words, long low, long high,
                           int& field) {
  if (words.size() != 2) return c.Fail(words[0] + " takes one number");
  long value = 0;
  // Callers pass limits within the range of an int, so the cast that follows keeps the value.
  if (!WholeNumber(c, Atom{words[1], false}, low, high, value, words[0])) return false;
  field = int(value);
  return true;
}

bool PassThroughStatement(Compiler& c, const std::vector<std::string>& words) {
  std::string text;
  // Words and comma-separated atoms are simply strung together: Enter F1 "ab" gives a carriage
  // return, the two characters of F1, then a and b.
  for (size_t i = 1; i < words.size(); ++i) {
    std::vector<Atom> atoms;
    if (!SplitAtoms(c, words[i], atoms)) return false;
    for (const Atom& atom : atoms) {
      if (!KeyAsRead(c, atom, text)) return false;
    }
  }
  // Tested on the joined text, which covers quoted parts and single keys at once.
  if (text.find('\n') != std::string::npos) return c.Fail("passthrough cannot hold a line feed");
  // Appends, so several passthrough statements add up in the order they are written.
  c.overlay.pass_through += text;
  return true;
}

bool Statement(Compiler& c, std::string_view text) {
  std::vector<std::string> words;
  if (!SplitWords(c, text, words)) return false;
  // Blank lines and lines holding just a comment end here without an error.
  if (words.empty()) return true;
  const std::string& verb = words[0];
  if (SameWord(verb, "region")) return RegionStatement(c, words);
  if (SameWord(verb, "menu")) return MenuStatement(c, words);
  if (SameWord(verb, "dropdown")) return DropDownStatement(c, words);
  if (SameWord(verb, "list")) return ListStatement(c, words);
  if (SameWord(verb, "scroll")) return ScrollStatement(c, words);
  if (SameWord(verb, "focus")) {
    return SingleNumberStatement(c, words, -1, kLastRegion, c.overlay.focused_field);
  }
  if (SameWord(verb, "caret")) {
    return SingleNumberStatement(c, words, std::numeric_limits<int>::min(),
                                 std::numeric_limits<int>::max(), c.overlay.caret_offset);
  }
  if (SameWord(verb, "listregion")) {
    return SingleNumberStatement(c, words, -1, kLastRegion, c.overlay.current_list_region);
  }
  if (SameWord(verb, "passthrough")) return PassThroughStatement(c, words);
  return c.Fail("unknown statement \"" + verb + "\"");
}

// The part of a line before its comment ("#" outside double quotes).
std::string_view WithoutComment(std::string_view line) {
  bool in_quotes = false;
  for (size_t i = 0; i < line.size(); ++i) {
    // Skips the character after a backslash inside quotes, so an escaped quote does not flip the
    // state and expose a later # as a comment.
    if (in_quotes && line[i] == '\\') {
      ++i;
    } else if (line[i] == '"') {
      in_quotes = !in_quotes;
    } else if (line[i] == '#' && !in_quotes) {
      return line.substr(0, i);
    }
  }
  return line;
}

// ---- Describing ------------------------------------------------------------------

std::string Quoted(std::string_view text) {
  std::string out = "\"";
  for (char ch : text) {
    // Where char is signed, a byte above 127 would be negative and fail the comparisons and the
    // table lookup below.
    auto byte = uint8_t(ch);
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += ch;
    } else if (byte >= 1 && byte <= 3) {
      out += '\\';
      out += char('0' + byte);
    } else if (byte < 32 || byte >= 127) {
      static constexpr char kHex[] = "0123456789ABCDEF";
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

std::string KeyText(const std::array<char, 2>& key) {
  // Must come first, since two blanks mean no key at all and not the space bar.
  if (key[0] == ' ' && key[1] == ' ') return "none";
  for (const NamedKey& named : kNamedKeys) {
    if (key[0] == named.first && key[1] == named.second) return std::string(named.name);
  }
  // A bare character is used only if KeyValue would return the same pair. Small letters would be
  // turned into capitals, a quote or comma would be read as syntax, # would start a comment, and a
  // backslash at the end of the line would join it to the next.
  if (key[1] == ' ' && uint8_t(key[0]) > 32 && uint8_t(key[0]) < 127 && Capital(key[0]) == key[0] &&
      key[0] != '"' && key[0] != ',' && key[0] != '#' && key[0] != '\\') {
    return std::string(1, key[0]);
  }
  if (key[0] == '\0') {
    for (int i = 0; i < 26; ++i) {
      if (uint8_t(key[1]) == kLetterScanCodes[i]) return std::string("Alt+") + char('A' + i);
    }
    int digit = uint8_t(key[1]) - kAltDigitFirst;
    // Reverses the order of the digit keys: code 120 gives 1, and code 129 gives (9 + 1) % 10 = 0.
    if (digit >= 0 && digit <= 9) return "Alt+" + std::to_string((digit + 1) % 10);
  }
  // Fallback for pairs without a readable name; a small 'a' with a blank becomes codes:97,32,
  // which KeyValue accepts.
  return "codes:" + std::to_string(uint8_t(key[0])) + "," + std::to_string(uint8_t(key[1]));
}

// Counterpart of NamedValue: a number outside the table is written as digits, so unusual values
// are not lost.
std::string NameOr(long value, const std::string_view* names, size_t count) {
  if (value >= 0 && size_t(value) < count) return std::string(names[value]);
  return std::to_string(value);
}

std::string ActionText(long action) {
  if (action >= 0 && size_t(action) < kActionNames.size()) {
    return std::string(kActionNames[size_t(action)]);
  }
  // A negative action is its positive counterpart with the suffix, so -3 becomes
  // release-or-leave+rest.
  if (action < 0 && size_t(-action) < kActionNames.size()) {
    return std::string(kActionNames[size_t(-action)]) + std::string(kRestSuffix);
  }
  return std::to_string(action);
}

// Decides which regions DescribeLayout leaves out. A region statement without settings is not
// empty in this sense, because it sets button, action and redraw to 1. A field added to HitRegion
// has to be tested here too, or a region that uses nothing else would vanish from the description.
bool IsEmpty(const HitRegion& r) {
  HitRegion empty;
  return r.x1 == 0 && r.y1 == 0 && r.x2 == 0 && r.y2 == 0 && r.button == 0 && r.code == 0 &&
         r.action == 0 && r.kind == 0 && r.value == 0 && r.state == 0 && r.redraw == 0 &&
         r.label.empty() && r.key == empty.key;
}

}  // namespace

// Every failure returns the same error code; the reason goes into message, which may be null and
// is left untouched on success.
Result<Overlay> CompileLayoutDescription(std::string_view text, std::string* message) {
  Compiler c;
  TextReader reader = TextReaderOf(std::string(text));
  int line_number = 0;
  while (!AtEnd(reader) && c.error.empty()) {
    std::string statement;
    c.line = line_number + 1;
    // Lines ending in "\" go on on the next line.
    while (!AtEnd(reader)) {
      std::string line = ReadLine(reader);
      ++line_number;
      // The comment and trailing blanks go before the test for a backslash, so a continued line
      // may still end in a comment.
      std::string_view part = WithoutComment(line);
      size_t last = part.find_last_not_of(" \t");
      part = last == std::string_view::npos ? std::string_view() : part.substr(0, last + 1);
      if (!part.empty() && part.back() == '\\') {
        statement += part.substr(0, part.size() - 1);
        // The blank keeps the last word of this line apart from the first of the next. A list
        // broken after a comma still forms one word, because SplitWords drops blanks beside
        // commas.
        statement += ' ';
        continue;
      }
      statement += part;
      break;
    }
    // The returned flag is not needed: a handler that fails has recorded its message through Fail,
    // and the loop condition looks at that.
    Statement(c, statement);
  }
  Result<Overlay> result;
  if (c.error.empty()) {
    // What the loader reads back must be what was described.
    std::string check;
    Result<Overlay> reread = ParseLayoutText(LayoutText(c.overlay), &check);
    // Set directly and not through Fail, so this message has no line number; it concerns the
    // layout as a whole.
    if (!reread.ok()) c.error = "the layout cannot be stored: " + check;
  }
  if (!c.error.empty()) {
    if (message != nullptr) *message = c.error;
    result.error = DosError::kPathFileAccess;
    return result;
  }
  result.value = std::move(c.overlay);
  return result;
}

// Writes statements in the syntax read above, leaving out empty entries and most settings that
// hold their default. A field left out of a list or drop-down keeps, on compiling, the value it
// has in a fresh Overlay.
std::string DescribeLayout(const Overlay& o) {
  std::string out;
  for (int i = 0; i < kRegionCount; ++i) {
    const HitRegion& r = o.regions[size_t(i)];
    if (IsEmpty(r)) continue;
    out += "region " + std::to_string(i) +
           " kind=" + NameOr(r.kind, kKindNames.data(), kKindNames.size()) +
           " rect=" + std::to_string(r.x1) + "," + std::to_string(r.y1) + "," +
           std::to_string(r.x2) + "," + std::to_string(r.y2);
    // The tests against 1 here and below mirror the defaults in RegionStatement; a value of 0 has
    // to be written out, or it would come back as 1.
    if (r.button != 1) out += " button=" + NameOr(r.button, kButtonNames.data(), 4);
    if (r.code != 0) out += " code=" + std::to_string(r.code);
    if (r.action != 1) out += " action=" + ActionText(r.action);
    if (r.value != 0) out += " value=" + std::to_string(r.value);
    if (r.state != 0) out += " state=" + std::to_string(r.state);
    if (r.redraw != 1) out += " redraw=" + std::to_string(r.redraw);
    if (!r.label.empty()) out += " label=" + Quoted(r.label);
    if (r.key[0] != ' ' || r.key[1] != ' ') out += " key=" + KeyText(r.key);
    out += "\n";
  }
  for (int m = 0; m < kMenuCount; ++m) {
    const auto& texts = o.menu_texts[size_t(m)];
    // Number of the last item with text. Gaps before it are written as "" so that later items keep
    // their slots: texts in slots 1 and 3 give three items with an empty one between. Empty items
    // after it are dropped.
    int last = 0;
    for (int i = 1; i < kMenuTexts; ++i) {
      if (!texts[size_t(i)].empty()) last = i;
    }
    if (texts[0].empty() && last == 0 && o.menu_title_x[size_t(m)] == 0) continue;
    out += "menu " + std::to_string(m) + " title=" + Quoted(texts[0]) +
           " x=" + std::to_string(o.menu_title_x[size_t(m)]);
    if (last > 0) {
      out += " items=";
      for (int i = 1; i <= last; ++i)
        out += (i > 1 ? "," : "") + Quoted(texts[size_t(i)]);
    }
    out += "\n";
  }
  for (int d = 0; d < kDropDownCount; ++d) {
    const auto& entry = o.dropdowns[size_t(d)];
    std::string fields;
    for (size_t f = 0; f < entry.size(); ++f) {
      // Buttons appear as numbers here, which ButtonValue accepts as well as names.
      if (entry[f] != 0)
        fields += " " + std::string(kDropDownFieldNames[f]) + "=" + std::to_string(entry[f]);
    }
    if (!fields.empty()) out += "dropdown " + std::to_string(d) + fields + "\n";
  }
  for (int l = 0; l < kListCount; ++l) {
    const auto& entry = o.lists[size_t(l)];
    std::string fields;
    for (size_t f = 0; f < entry.size(); ++f) {
      if (entry[f] != 0)
        fields += " " + std::string(kListFieldNames[f]) + "=" + std::to_string(entry[f]);
    }
    if (!fields.empty()) out += "list " + std::to_string(l) + fields + "\n";
  }
  const ScrollBarState& s = o.scroll;
  // One field other than zero is enough to write the statement, and then all six are given.
  if (s.active_region != 0 || s.value1 != 0 || s.value2 != 0 || s.value3 != 0 || s.value4 != 0 ||
      s.value5 != 0) {
    std::string step = RealText(s.value3);
    // Padding has to go, because a blank after step= would end the word and leave the number as a
    // separate one. This relies on RealText returning at least one character that is not a blank.
    size_t first = step.find_first_not_of(' ');
    step = step.substr(first, step.find_last_not_of(' ') - first + 1);
    out += "scroll region=" + std::to_string(s.active_region) +
           " drag=" + std::to_string(s.value1) + " centre=" + std::to_string(s.value2) +
           " step=" + step + " thumb=" + std::to_string(s.value4) +
           " spare=" + std::to_string(s.value5) + "\n";
  }
  if (o.focused_field != 0) out += "focus " + std::to_string(o.focused_field) + "\n";
  if (o.caret_offset != 0) out += "caret " + std::to_string(o.caret_offset) + "\n";
  if (o.current_list_region != 0) {
    out += "listregion " + std::to_string(o.current_list_region) + "\n";
  }
  // Written as one quoted text instead of key names: Enter appears as \x0D and F1 as \x00; and
  // KeyAsRead takes quoted bytes over unchanged.
  if (!o.pass_through.empty()) out += "passthrough " + Quoted(o.pass_through) + "\n";
  return out;
}
