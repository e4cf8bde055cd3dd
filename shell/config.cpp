#include "shell/config.h"

#include <cctype>
#include <utility>

#include "assoc/store.h"
#include "common/text_file.h"
#include "platform/dos.h"
#include "platform/dos_work.h"
#include "platform/input.h"
#include "shell/launch.h"
#include "toolkit/fonts.h"

// The readers store here the names of the files they found, and the writers save back to those
// names first.
ShellConfig g_config;

// Rows of 18 pixels, each ended by "bl18bd": a black outline, a yellow title
// bar, a grey body with a white top-left and a dark bottom-right edge.
const std::string_view kBuiltInItemIcon =
    "c0r18bl18bd"
    "c0rc14r16c0rbl18bd"
    "c0rc14r16c0rbl18bd"
    "c0rc14r16c0rbl18bd"
    "c0r18bl18bd"
    "c0rc15r15c8rc0rbl18bd"
    "c0rc15rc7r14c8rc0rbl18bd"
    "c0rc15rc7r14c8rc0rbl18bd"
    "c0rc15rc7r14c8rc0rbl18bd"
    "c0rc15rc7r14c8rc0rbl18bd"
    "c0rc15rc7r14c8rc0rbl18bd"
    "c0rc15rc7r14c8rc0rbl18bd"
    "c0rc15rc7r14c8rc0rbl18bd"
    "c0rc15rc7r14c8rc0rbl18bd"
    "c0rc15rc7r14c8rc0rbl18bd"
    "c0rc15rc7r14c8rc0rbl18bd"
    "c0rc8r16c0rbl18bd"
    "c0r18bl18bd";

void ResetShellConfig() {
  g_config = ShellConfig{};
  ResetSharedSettings();
}

namespace {

std::string Upper(std::string_view text) {
  std::string result(text);
  // The cast matters: toupper() is undefined for negative values, which a plain char above 127 can
  // have.
  for (char& c : result)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return result;
}

bool SameText(std::string_view a, std::string_view b) {
  return Upper(a) == Upper(b);
}

std::string WithBackslash(std::string_view directory) {
  std::string result(directory);
  // An empty directory stays empty, because a lone "\" would mean the root of the drive.
  if (!result.empty() && result.back() != '\\') result += '\\';
  return result;
}

// The directory part of a full file name, ending in "\".
std::string DirectoryOf(std::string_view file_name) {
  // A colon ends the directory part too: "C:\ORV\orvane.ini" gives "C:\ORV\", and "C:orvane.ini"
  // gives "C:". A bare file name gives "".
  size_t cut = file_name.find_last_of("\\:");
  if (cut == std::string_view::npos) return {};
  return std::string(file_name.substr(0, cut + 1));
}

bool IsSectionTag(std::string_view item) {
  return item.size() >= 2 && item.front() == '[' && item.back() == ']';
}

// The non-empty lines of a menu file, CR LF after each.
void PutMenuLines(TextWriter& writer, std::string_view contents) {
  TextReader reader = TextReaderOf(std::string(contents));
  while (!AtEnd(reader)) {
    std::string line = ReadLine(reader);
    if (!line.empty()) WriteLine(writer, line);
  }
}

// Blanks, an optional sign and at least one digit: what a colour line holds.
bool IsWholeNumber(std::string_view text) {
  size_t p = text.find_first_not_of(" \t");
  if (p != std::string_view::npos && (text[p] == '-' || text[p] == '+')) ++p;
  return p < text.size() && text[p] >= '0' && text[p] <= '9';
}

// A colour item; anything but a number 0-15 keeps the colour the role had.
void ReadColour(const std::string& item, int role, ConfigReport& report) {
  const std::string name = "colour of \"" + std::string(kColourRoleNames[role]) + "\"";
  if (!IsWholeNumber(item)) {
    report.warnings.push_back(name + " is not a number: \"" + item + "\"");
    return;
  }
  long value = NumberFromText(item);
  if (value >= 0 && value <= 15) {
    g_settings.colours[role] = static_cast<int>(value);
  } else {
    report.warnings.push_back(name + " out of range: " + std::to_string(value));
  }
}

// The 28 colour lines, then the item after them ("[FONTS]" in a whole file).
// A file that ends early, or reaches a section before the last colour, leaves
// the remaining roles their colours.
std::string ReadColours(TextReader& reader, ConfigReport& report) {
  for (int role = 0; role < kColourRoleCount; ++role) {
    std::string item = AtEnd(reader) ? std::string() : ReadItem(reader);
    if (AtEnd(reader) && item.empty()) {
      report.warnings.push_back("graphics.ini ends before the colour of \"" +
                                std::string(kColourRoleNames[role]) +
                                "\"; that and the later colours are kept");
      return {};
    }
    if (IsSectionTag(item)) {
      report.warnings.push_back("graphics.ini holds " + std::to_string(role) +
                                " colours instead of " + std::to_string(kColourRoleCount) +
                                "; the later colours are kept");
      return item;
    }
    ReadColour(item, role, report);
  }
  return ReadItem(reader);
}

bool DirectoryWritable(const std::string& directory) {
  return TestDirectoryWritable(directory) == DosError::kNone;
}

// One menu file to be written during extraction.
struct ExtractedMenu {
  std::string name;
  std::string text;
};

// Finds a menu by its exact name or adds an empty one. Adding may move the vector's contents, so a
// returned reference holds only until the next call; ExtractMenus fetches a new one for each line.
ExtractedMenu& MenuNamed(std::vector<ExtractedMenu>& menus, const std::string& name) {
  for (ExtractedMenu& menu : menus) {
    if (menu.name == name) return menu;
  }
  menus.push_back(ExtractedMenu{name, {}});
  return menus.back();
}

// Cuts the menu part of "orvane.ini" (after "[0]") into "*.ovm" files in the
// work directory. Only "[" + one to four letters A-U + "]" opens a section;
// another line starting with "[" is kept as a line of the current menu. A
// section that appears twice continues the same file. Stops at the first
// file that cannot be written and reports it.
void ExtractMenus(TextReader& reader, ConfigReport& report) {
  std::vector<ExtractedMenu> menus;
  MenuNamed(menus, "0");
  std::string current = "0";
  while (!AtEnd(reader)) {
    std::string line = ReadLine(reader);
    if (IsMenuSectionLine(line)) {
      current = Upper(line.substr(1, line.size() - 2));
      MenuNamed(menus, current);
      continue;
    }
    if (line.empty()) continue;
    if (line.front() == '[') {
      report.warnings.push_back("not a menu section, kept as an item of menu " + current + ": " +
                                line);
    }
    ExtractedMenu& menu = MenuNamed(menus, current);
    menu.text += line;
    menu.text += "\r\n";
  }
  for (const ExtractedMenu& menu : menus) {
    std::string file = g_settings.work_directory + menu.name + ".ovm";
    DosError error = WriteTemporaryFile(file, menu.text);
    if (error != DosError::kNone) {
      report.status = ConfigStatus::kMenusNotExtracted;
      report.failed_file = file;
      report.error = error;
      return;
    }
  }
}

// The quick-access buttons after "[OSMENU]". Each button line is split on its
// own, so a short line never takes values from the next. Returns the section
// tag that stood where a button line was expected (the passwords are then
// absent), or "" when all five buttons and their passwords were read.
std::string ReadQuickButtons(TextReader& reader) {
  // All buttons are cleared first, so an early return leaves the unread ones at their defaults.
  for (QuickButton& button : g_config.buttons)
    button = QuickButton{};
  for (QuickButton& button : g_config.buttons) {
    TextReader line = TextReaderOf(ReadLine(reader));
    std::string first = ReadItem(line);
    if (IsSectionTag(first)) return first;
    button.caption = first;
    button.command1 = ReadItem(line);
    button.command2 = ReadItem(line);
    button.command3 = ReadItem(line);
    button.icon = ReadItem(line);
  }
  // The passwords follow as a second run of lines, one for each button in the same order.
  for (QuickButton& button : g_config.buttons) {
    TextReader line = TextReaderOf(ReadLine(reader));
    button.password = ReadItem(line);
  }
  return {};
}

std::string ToolkitConfigName() {
  return g_config.toolkit_config_name.empty() ? std::string("graphics.ini")
                                              : g_config.toolkit_config_name;
}

// Files from 18.0 on keep colours, fonts and flags in "graphics.ini".
ConfigReport WithToolkitConfig(double version, ConfigReport report) {
  if (version < 18.0) return report;
  ConfigReport toolkit = ReadToolkitConfig();
  // ReadToolkitConfig starts a report of its own, so the version and the earlier warnings are
  // carried over. The status is the one from the toolkit file.
  toolkit.version = version;
  toolkit.warnings.insert(toolkit.warnings.begin(), report.warnings.begin(), report.warnings.end());
  return toolkit;
}

}  // namespace

bool SettleWorkDirectory() {
  std::vector<std::string> choices;
  // The candidates are tried in order: the directory of the run being resumed, then TEMP or,
  // without it, the place of the toolkit configuration.
  if (g_config.resume_mode != 0 && !g_config.resume_work_directory.empty()) {
    choices.push_back(WithBackslash(g_config.resume_work_directory));
  }
  std::string temp = GetEnvironment("TEMP");
  if (temp.empty()) temp = DirectoryOf(FindFileOnPath(ToolkitConfigName()));
  if (!temp.empty()) choices.push_back(WithBackslash(temp));

  bool settled = false;
  for (const std::string& choice : choices) {
    if (DirectoryWritable(choice)) {
      g_settings.work_directory = choice;
      settled = true;
      break;
    }
  }
  if (!settled) {
    // The current directory is the last resort. It is stored even when it turns out not to be
    // writable; only the return value tells.
    g_settings.work_directory = WithBackslash(CurrentDirectory());
    settled = DirectoryWritable(g_settings.work_directory);
  }
  // The menus of the previous run are only usable where they were left.
  if (g_config.resume_mode != 0 &&
      !SameText(g_settings.work_directory, WithBackslash(g_config.resume_work_directory))) {
    // With resuming switched off, ReadMainConfig clears the old menu files and extracts the menus
    // again.
    g_config.resume_mode = 0;
    g_config.restore_region_set.clear();
  }
  return settled;
}

ConfigReport ReadMainConfig() {
  ConfigReport report;
  std::string file = FindFileOnPath("orvane.ini");
  Result<TextReader> opened =
      file.empty() ? Result<TextReader>::Fail(DosError::kFileNotFound) : OpenTextFile(file);
  if (!opened.ok()) {
    report.status = ConfigStatus::kMainConfigMissing;
    return report;
  }
  TextReader& reader = opened.value;
  g_config.main_config_file = file;
  g_settings.program_directory = DirectoryOf(file);

  CheckResumeFile();

  double version = RealFromText(ReadLine(reader));
  report.version = version;
  if (version < 13) {
    report.status = ConfigStatus::kNeedsConversion;
    return report;
  }
  if (version < 18.1) {
    DosError error = UpgradeAssocStore();
    if (error != DosError::kNone) {
      report.warnings.push_back("association store upgrade failed (error " +
                                std::to_string(ErrorNumber(error)) + ")");
    }
  }
  if (!SettleWorkDirectory()) {
    report.status = ConfigStatus::kNoWorkDirectory;
    return report;
  }
  if (g_config.resume_mode == 0) DeleteMatching(g_settings.work_directory, "*.ovm");

  g_config.group_icon = ReadLine(reader);
  std::string item = ReadItem(reader);
  if (SameText(item, "[SETTINGS]")) {
    g_config.default_item_icon = std::string(kBuiltInItemIcon);
  } else {
    g_config.default_item_icon = item;
    ReadItem(reader);
  }

  std::array<int, kSettingCount + 1>& settings = g_config.settings;
  for (int n = 1; n <= 6; ++n)
    settings[n] = static_cast<int>(ReadNumberItem(reader));
  g_config.system_password = ReadLine(reader);

  // Older files end the settings early with "[COLORS]" or "[OSMENU]".
  auto ends_settings = [](const std::string& tag) {
    return SameText(tag, "[COLORS]") || SameText(tag, "[OSMENU]");
  };
  item = ReadItem(reader);
  if (!ends_settings(item)) {
    settings[7] = static_cast<int>(NumberFromText(item));
    for (int n = 8; n <= 14; ++n)
      settings[n] = static_cast<int>(ReadNumberItem(reader));
    item = ReadItem(reader);
    if (!ends_settings(item)) {
      settings[15] = static_cast<int>(NumberFromText(item));
      item = ReadItem(reader);
      if (!ends_settings(item)) {
        settings[16] = static_cast<int>(NumberFromText(item));
        settings[17] = static_cast<int>(ReadNumberItem(reader));
        settings[18] = static_cast<int>(ReadNumberItem(reader));
        item = ReadItem(reader);
        if (!ends_settings(item)) {
          settings[19] = static_cast<int>(NumberFromText(item));
          item = ReadItem(reader);
        }
      }
    }
  }

  if (version < 18.1) {
    g_settings.environment_flags[1] = settings[kLegacyEnvironment1];
    g_settings.environment_flags[2] = settings[kLegacyEnvironment2];
  }
  if (version < 18.6) {
    settings[kStartInFileManager] = 0;
    settings[kShowQuickStart] = 1;
  }

  // Files before 18.0 keep 27 colours here instead of in "graphics.ini".
  if (SameText(item, "[COLORS]")) {
    for (int role = 0; role < 27; ++role)
      ReadColour(ReadItem(reader), role, report);
    item.clear();
  }
  if (!SameText(item, "[OSMENU]")) item = ReadItem(reader);

  std::string next = ReadQuickButtons(reader);

  if (g_config.resume_mode != 0) return WithToolkitConfig(version, std::move(report));

  if (next.empty()) next = ReadItem(reader);
  if (SameText(next, "[FORMAT.OPT]")) {
    ReadItem(reader);
    for (int n = 0; n < 6; ++n)
      ReadLine(reader);
    next = ReadItem(reader);
  }
  if (SameText(next, "[DISKCOPY.OPT]")) {
    ReadItem(reader);
    for (int n = 0; n < 3; ++n)
      ReadLine(reader);
    next = ReadItem(reader);
  }
  if (next != "[0]") {
    report.status = ConfigStatus::kBadIniFile;
    return report;
  }

  ExtractMenus(reader, report);
  if (report.status != ConfigStatus::kOk) {
    // An incomplete set of menus must never be taken for the Start menu.
    g_config.menu_extraction_error = report.error;
    DeleteMatching(g_settings.work_directory, "*.ovm");
    return report;
  }
  return WithToolkitConfig(version, std::move(report));
}

ConfigReport ReadToolkitConfig() {
  ConfigReport report;
  std::string file = FindFileOnPath(ToolkitConfigName());
  Result<TextReader> opened =
      file.empty() ? Result<TextReader>::Fail(DosError::kFileNotFound) : OpenTextFile(file);
  if (!opened.ok()) {
    report.status = ConfigStatus::kToolkitConfigMissing;
    return report;
  }
  TextReader& reader = opened.value;
  g_config.toolkit_config_file = file;
  g_settings.program_directory = DirectoryOf(file);

  for (int n = 0; n < 4; ++n)
    ReadLine(reader);
  std::string item = ReadColours(reader, report);
  if (SameText(item, "[FONTS]")) {
    for (std::string& name : g_settings.font_names) {
      name = ReadItem(reader);
      if (name.empty()) name = std::string(kStartFontName);
    }
    ReadItem(reader);
  } else {
    g_settings.font_names.fill(std::string(kStartFontName));
  }

  if (!AtEnd(reader)) {
    g_settings.saver_program = ReadItem(reader);
    g_settings.saver_delay_s = static_cast<int>(ReadNumberItem(reader));
    g_settings.saver_flags = static_cast<int>(ReadNumberItem(reader));
  }
  if (!AtEnd(reader)) {
    ReadItem(reader);
    g_settings.environment_flags[2] = static_cast<int>(ReadNumberItem(reader));
    g_settings.environment_flags[1] = static_cast<int>(ReadNumberItem(reader));
    if (!AtEnd(reader)) {
      g_settings.environment_flags[3] = static_cast<int>(ReadNumberItem(reader));
      g_settings.environment_flags[4] =
          AtEnd(reader) ? 1 : static_cast<int>(ReadNumberItem(reader));
    }
  }

  SetMouseRange(0, 639, 0, 479);
  return report;
}

ConfigWriteResult WriteMainConfig() {
  std::string target = g_config.main_config_file;
  if (target.empty() && !g_settings.program_directory.empty()) {
    target = g_settings.program_directory + "orvane.ini";
  }
  if (target.empty()) target = FindFileOnPath("orvane.ini");
  if (target.empty()) target = "orvane.ini";

  // Menus that were not all extracted would write the Start menu short.
  if (g_config.menu_extraction_error != DosError::kNone) {
    return {g_config.menu_extraction_error, g_settings.work_directory + "*.ovm"};
  }
  // Without the root menu the Start menu would be written empty: keep the
  // old file instead.
  std::string root_name = g_settings.work_directory + "0.ovm";
  Result<std::string> root = g_settings.work_directory.empty()
                                 ? Result<std::string>::Fail(DosError::kFileNotFound)
                                 : ReadWholeFile(root_name);
  if (!root.ok()) return {root.error, root_name};

  TextWriter writer;
  WriteLine(writer, "18.6");
  WriteLine(writer, g_config.group_icon);
  WriteItemLine(writer, g_config.default_item_icon);
  WriteLine(writer, "[SETTINGS]");
  for (int n = 1; n <= 6; ++n)
    WriteNumberLine(writer, g_config.settings[n]);
  WriteLine(writer, g_config.system_password);
  for (int n = 7; n <= kSettingCount; ++n)
    WriteNumberLine(writer, g_config.settings[n]);
  WriteLine(writer, "[OSMENU]");
  for (const QuickButton& button : g_config.buttons) {
    WriteItem(writer, button.caption);
    WriteItem(writer, button.command1);
    WriteItem(writer, button.command2);
    WriteItem(writer, button.command3);
    WriteLastItem(writer, button.icon);
  }
  for (const QuickButton& button : g_config.buttons)
    WriteItemLine(writer, button.password);
  WriteLine(writer, "[0]");
  PutMenuLines(writer, root.value);

  Result<std::vector<DirEntry>> listing = ListDirectory(g_settings.work_directory + "*.ovm", 0);
  if (!listing.ok()) return {listing.error, g_settings.work_directory + "*.ovm"};
  for (const DirEntry& entry : listing.value) {
    if (entry.name.size() < 5 || !SameText(entry.name.substr(entry.name.size() - 4), ".ovm")) {
      continue;
    }
    std::string stem = entry.name.substr(0, entry.name.size() - 4);
    // Only group menus are sections; "0.ovm" is written above and any other
    // file there is not a menu of this configuration.
    if (!IsGroupMenuName(stem)) continue;
    std::string name = g_settings.work_directory + entry.name;
    Result<std::string> contents = ReadWholeFile(name);
    if (!contents.ok()) return {contents.error, name};
    WriteLine(writer, "[" + Upper(stem) + "]");
    PutMenuLines(writer, contents.value);
  }

  DosError error = SaveTextFile(writer, target);
  if (error != DosError::kNone) return {error, target};
  g_config.main_config_file = target;
  return WriteToolkitConfig();
}

ConfigWriteResult WriteToolkitConfig() {
  std::string target = g_config.toolkit_config_file;
  if (target.empty()) target = FindFileOnPath(ToolkitConfigName());
  if (target.empty()) target = g_settings.program_directory + ToolkitConfigName();

  TextWriter writer;
  for (int n = 0; n < 4; ++n)
    WriteLine(writer, "");
  // The colours go out in role order, which is how ReadToolkitConfig assigns them.
  for (int colour : g_settings.colours)
    WriteNumberLine(writer, colour);
  WriteLine(writer, "[FONTS]");
  for (const std::string& name : g_settings.font_names)
    WriteItemLine(writer, name);
  WriteLine(writer, "[SCREENSAVER]");
  WriteItemLine(writer, g_settings.saver_program);
  WriteNumberLine(writer, g_settings.saver_delay_s);
  WriteNumberLine(writer, g_settings.saver_flags);
  WriteLine(writer, "[ENVIRONMENT]");
  // Flag 2 goes before flag 1, matching the reads in ReadToolkitConfig; swapping them would
  // exchange the two flags at the next start.
  WriteNumberLine(writer, g_settings.environment_flags[2]);
  WriteNumberLine(writer, g_settings.environment_flags[1]);
  WriteNumberLine(writer, g_settings.environment_flags[3]);
  WriteNumberLine(writer, g_settings.environment_flags[4]);

  DosError error = SaveTextFile(writer, target);
  if (error != DosError::kNone) return {error, target};
  g_config.toolkit_config_file = target;
  return {};
}
