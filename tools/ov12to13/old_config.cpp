#include "tools/ov12to13/old_config.h"

#include <cctype>
#include <cmath>

#include "common/menu_names.h"
#include "common/password.h"
#include "common/text_file.h"

namespace {

constexpr int kSettingCount = 6;
constexpr int kButtonCount = 5;
constexpr int kButtonFields = 5;  // caption, commands 1-3, icon
constexpr size_t kPasswordItem = 10;
constexpr int kFormatOptionLines = 7;    // after "[FORMAT.OPT]"
constexpr int kDiskcopyOptionLines = 4;  // after "[DISKCOPY.OPT]"

std::string Upper(std::string_view text) {
  std::string result(text);
  for (char& c : result)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return result;
}

bool SameText(std::string_view a, std::string_view b) {
  return Upper(a) == Upper(b);
}

bool IsSectionTag(std::string_view item) {
  return item.size() >= 2 && item.front() == '[' && item.back() == ']';
}

std::string StoredPassword(const std::string& value, ProtectFunction protect) {
  if (value.empty() || IsProtectedPassword(value)) return value;
  return protect(value);
}

struct GatheredMenu {
  std::string name;
  std::vector<std::string> lines;
};

GatheredMenu& MenuNamed(std::vector<GatheredMenu>& menus, const std::string& name) {
  for (GatheredMenu& menu : menus) {
    if (menu.name == name) return menu;
  }
  menus.push_back(GatheredMenu{name, {}});
  return menus.back();
}

// Everything read from the old file.
struct OldConfig {
  std::string group_icon;
  std::array<long, kSettingCount + 1> settings{};  // [1..6]
  std::string system_password;
  std::array<double, kOldColourCount> colours{};
  std::array<std::array<std::string, kButtonFields>, kButtonCount> buttons{};
  std::array<std::string, kButtonCount> button_passwords{};
};

// The settings, in either of the two old forms.
void ReadSettings(TextReader& reader, OldConfig& old) {
  std::string item = ReadItem(reader);
  if (SameText(item, "[SETTINGS]")) {
    for (int n = 1; n <= kSettingCount; ++n)
      old.settings[static_cast<size_t>(n)] = ReadNumberItem(reader);
    old.system_password = ReadLine(reader);
    return;
  }
  const double second = RealFromText(item);
  old.settings[2] =
      std::isfinite(second) ? std::lround(std::fmax(std::fmin(second, 1e9), -1e9)) : 0;
  old.settings[1] = ReadNumberItem(reader);
}

// The colour section, if any; returns the tag that follows it, in capitals.
std::string ReadColours(TextReader& reader, OldConfig& old) {
  std::string item = ReadItem(reader);
  if (SameText(item, "[COLORS]")) {
    for (int n = 0; n < 22; ++n)
      old.colours[static_cast<size_t>(n)] = ReadRealItem(reader);
    item = ReadItem(reader);
    if (SameText(item, "[OSMENU]")) {
      old.colours[22] = 7;
      old.colours[23] = 0;
      old.colours[24] = 14;
      old.colours[25] = 0;
      return Upper(item);
    }
    old.colours[22] = RealFromText(item);
    for (int n = 23; n <= 25; ++n)
      old.colours[static_cast<size_t>(n)] = ReadRealItem(reader);
    return Upper(ReadItem(reader));
  }
  // The item in this place is passed over, unless it is the button tag
  // itself: passing over that would read the buttons as menus.
  if (SameText(item, "[OSMENU]")) return Upper(item);
  return Upper(ReadItem(reader));
}

// The button lines after "[OSMENU]". Each line is split on its own, so a
// short line never takes values from the next. Returns the section tag that
// stood where a button line was expected, or "" after five buttons.
std::string ReadButtons(TextReader& reader, OldConfig& old) {
  for (auto& button : old.buttons) {
    std::vector<std::string> items = SplitItems(ReadLine(reader));
    if (IsSectionTag(items[0])) return items[0];
    items.resize(kButtonFields);
    for (size_t n = 0; n < kButtonFields; ++n)
      button[n] = items[n];
  }
  return {};
}

// The first item of the next line.
std::string ReadLineItem(TextReader& reader) {
  TextReader line = TextReaderOf(ReadLine(reader));
  return ReadItem(line);
}

// Passes over the option sections that may stand before "[0]" and returns
// the item after them.
std::string SkipOptionSections(TextReader& reader, std::string item) {
  if (SameText(item, "[FORMAT.OPT]")) {
    for (int n = 0; n < kFormatOptionLines; ++n)
      ReadLine(reader);
    item = ReadLineItem(reader);
  }
  if (SameText(item, "[DISKCOPY.OPT]")) {
    for (int n = 0; n < kDiskcopyOptionLines; ++n)
      ReadLine(reader);
    item = ReadLineItem(reader);
  }
  return item;
}

}  // namespace

std::string WithProtectedItemPassword(std::string_view line, ProtectFunction protect) {
  TextReader reader = TextReaderOf(std::string(line));
  for (size_t n = 0; n < kPasswordItem; ++n) {
    if (AtEnd(reader)) return std::string(line);
    ReadItem(reader);
  }
  // A line of exactly ten items ends with the kind: it holds no password.
  if (reader.position == 0 || line[reader.position - 1] != ',') return std::string(line);
  const size_t start = reader.position;
  const std::string password = ReadItem(reader);
  const std::string stored = StoredPassword(password, protect);
  if (stored == password) return std::string(line);
  size_t end = reader.position;
  if (end > start && end <= line.size() && line[end - 1] == ',') --end;
  std::string result(line.substr(0, start));
  result += stored;
  result += line.substr(end);
  return result;
}

OldConfigConversion ConvertOldConfig(std::string_view old_text, ProtectFunction protect) {
  OldConfigConversion conversion;
  TextReader reader = TextReaderOf(std::string(old_text));
  conversion.version = RealFromText(ReadLine(reader));
  if (conversion.version >= kConvertedVersion) return conversion;

  OldConfig old;
  old.group_icon = ReadLine(reader);
  ReadSettings(reader, old);
  const std::string tag = ReadColours(reader, old);

  // Old files without button passwords also lack the item password at the
  // end of each menu line; it is supplied empty. The menus begin with the
  // root, or with the group whose section line stands where "[0]" should.
  std::string suffix;
  std::string current = "0";
  const auto expect_root = [&](const std::string& item, const char* after) {
    if (item == "[0]") return;
    if (IsMenuSectionLine(item)) {
      current = Upper(item.substr(1, item.size() - 2));
    } else {
      conversion.notes.push_back(std::string("\"[0]\" expected after ") + after +
                                 ", passed over: " + item);
    }
  };
  if (tag == "[OSMENU]") {
    std::string next = ReadButtons(reader, old);
    if (next.empty()) next = ReadLineItem(reader);
    if (next == "[0]") {
      suffix = ",";
    } else if (IsSectionTag(next)) {
      // Fewer than five buttons: the tag that ended them stands where the
      // passwords would, so there are none.
      suffix = ",";
      expect_root(SkipOptionSections(reader, next), "the buttons");
    } else {
      old.button_passwords[0] = next;
      for (int n = 1; n < kButtonCount; ++n)
        old.button_passwords[static_cast<size_t>(n)] = ReadLineItem(reader);
      expect_root(SkipOptionSections(reader, ReadLineItem(reader)), "the button passwords");
    }
  }

  // The menus: the root first, then the groups in the order they appear.
  std::vector<GatheredMenu> menus;
  MenuNamed(menus, "0");
  MenuNamed(menus, current);
  while (!AtEnd(reader)) {
    std::string line = ReadLine(reader);
    if (line.empty()) continue;
    if (line == "[0]") {
      current = "0";
      continue;
    }
    if (IsMenuSectionLine(line)) {
      current = Upper(line.substr(1, line.size() - 2));
      MenuNamed(menus, current);
      continue;
    }
    if (line.front() == '[') {
      conversion.notes.push_back("not a menu section, kept as an entry of menu " + current + ": " +
                                 line);
    }
    if (!suffix.empty() && SplitItems(line).size() <= kPasswordItem) line += suffix;
    MenuNamed(menus, current).lines.push_back(WithProtectedItemPassword(line, protect));
  }

  std::array<double, kOldColourCount> colours{};
  for (size_t role = 0; role < colours.size(); ++role)
    colours[role] = old.colours[static_cast<size_t>(kOldColourOfRole[role])];
  for (size_t n = 0; n < kListBoxColours.size(); ++n)
    colours[2 + n] = kListBoxColours[n];

  TextWriter writer;
  WriteLine(writer, std::to_string(kConvertedVersion));
  WriteLine(writer, old.group_icon);
  WriteLine(writer, "[SETTINGS]");
  for (int n = 1; n <= kSettingCount; ++n)
    WriteNumberLine(writer, old.settings[static_cast<size_t>(n)]);
  WriteLine(writer, StoredPassword(old.system_password, protect));
  WriteLine(writer, "[COLORS]");
  for (double colour : colours)
    WriteLine(writer, RealText(colour));
  WriteLine(writer, "[OSMENU]");
  for (const auto& button : old.buttons) {
    for (size_t n = 0; n + 1 < kButtonFields; ++n)
      WriteItem(writer, button[n]);
    WriteLastItem(writer, button[kButtonFields - 1]);
  }
  for (const std::string& password : old.button_passwords)
    WriteItemLine(writer, StoredPassword(password, protect));
  WriteLine(writer, "[0]");
  for (const GatheredMenu& menu : menus) {
    if (menu.name != "0") WriteLine(writer, "[" + menu.name + "]");
    for (const std::string& line : menu.lines)
      WriteLine(writer, line);
  }
  conversion.converted = true;
  conversion.menus = static_cast<int>(menus.size());
  conversion.text = std::move(writer.text);
  return conversion;
}
