#pragma once
// The shell's configuration: the shared settings of a run, read from
// "orvane.ini" and "graphics.ini" at start-up and written back to the files
// they came from; the program and work directories; the search-path rule; the
// extraction of the Start-menu files into the work directory.
//
// "orvane.ini", written as version 18.6:
//   18.6 / group icon (line) / default item icon (item) / [SETTINGS] /
//   settings 1-6 / system password (line) / settings 7-19 / [OSMENU] /
//   five button lines "caption,command1,command2,command3,icon" /
//   five button passwords / [0] / root menu lines / per group "[NAME]" and
//   its menu lines.
// "graphics.ini":
//   four empty lines / 28 colours / [FONTS] / 15 font names / [SCREENSAVER] /
//   saver program, delay, flags / [ENVIRONMENT] / flags 2, 1, 3, 4.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "common/menu_names.h"
#include "common/search_path.h"
#include "common/settings.h"
#include "platform/dos_error.h"

inline constexpr int kSettingCount = 19;
inline constexpr int kQuickButtonCount = 5;

// Setting numbers: g_config.settings[kStayResident]. Settings 8-15 and 18
// belong to the File Manager.
inline constexpr int kStayResident = 1;
inline constexpr int kConfirmLaunch = 2;
inline constexpr int kPasswordProtection = 3;
inline constexpr int kProtectQuit = 4;
inline constexpr int kProtectPrograms = 5;
inline constexpr int kProtectReserved = 6;
inline constexpr int kLegacyEnvironment1 = 7;
inline constexpr int kCheckDrivesAtStart = 8;
inline constexpr int kShowHiddenFiles = 9;
inline constexpr int kConfirmDelete = 10;
inline constexpr int kConfirmRemoveDirectory = 11;
inline constexpr int kConfirmMove = 12;
inline constexpr int kConfirmCopy = 13;
inline constexpr int kConfirmRemoveAssoc = 14;
inline constexpr int kAutomaticRefresh = 15;
inline constexpr int kStartInFileManager = 16;
inline constexpr int kShowQuickStart = 17;
inline constexpr int kConfirmOverwrite = 18;
inline constexpr int kLegacyEnvironment2 = 19;

// The item icon used when "orvane.ini" names none: an 18 x 18 window outline
// drawn row by row. It holds no comma, because line 3 is read as an item.
extern const std::string_view kBuiltInItemIcon;

struct QuickButton {
  std::string caption;  // empty: the button is undefined
  std::string command1, command2, command3;
  std::string icon;
  std::string password;  // stored form, as read
};

// The shell's own part of the run's state; the directories, colours, fonts,
// environment flags and saver settings live in g_settings (common/settings.h).
struct ShellConfig {
  std::array<int, kSettingCount + 1> settings{};  // [1..19]; [0] unused
  std::string group_icon;
  std::string default_item_icon;
  std::string system_password;  // stored form, as read
  std::array<QuickButton, kQuickButtonCount> buttons;

  int resume_mode = 0;                // 0 none, 1 back from a program, 2 back to the File Manager
  std::string resume_work_directory;  // named by a valid resume file
  std::string restore_region_set;     // hit-region set the event loop restores first
  bool config_changed = false;        // "orvane.ini" must be written on the way out
  // Set when the menu files could not all be extracted: "orvane.ini" is then
  // never written, since its Start menu would come out short.
  DosError menu_extraction_error = DosError::kNone;

  std::string help_file_name;
  std::string toolkit_config_name;
  std::string main_config_file;     // full DOS name of the "orvane.ini" that was read
  std::string toolkit_config_file;  // full DOS name of the "graphics.ini" that was read
  std::string loaded_font;          // file name of the loaded font, in capitals
};

extern ShellConfig g_config;
void ResetShellConfig();  // also resets g_settings

// What reading a configuration file came to. Each failure has its message and
// exit code at start-up (StartShell).
enum class ConfigStatus {
  kOk,
  kMainConfigMissing,     // "orvane.ini" not found or unreadable (exit 10)
  kNeedsConversion,       // version below 13 (exit 0)
  kBadIniFile,            // "[0]" missing where expected (exit 0)
  kToolkitConfigMissing,  // "graphics.ini" not found (exit 0)
  kNoWorkDirectory,       // neither the work nor the current directory can be written (exit 0)
  kMenusNotExtracted,     // a menu file could not be written into the work directory (exit 0)
};

struct ConfigReport {
  ConfigStatus status = ConfigStatus::kOk;
  double version = 0;
  std::vector<std::string> warnings;  // damaged lines passed over, values kept
  std::string failed_file;            // kMenusNotExtracted: the menu file that could not be written
  DosError error = DosError::kNone;   // ... and why
};

// Reads "orvane.ini" (every version from 13 on, with the upgrades), checks
// the resume file, settles the work directory, extracts the menu files on a
// fresh start and reads "graphics.ini" for versions from 18.0 on. Menu files
// are temporaries of the run (WriteTemporaryFile). When one cannot be written
// the ones already written are deleted and the report says which one failed.
ConfigReport ReadMainConfig();
// Reads "graphics.ini" and confines the pointer to the screen.
ConfigReport ReadToolkitConfig();

struct ConfigWriteResult {
  DosError error = DosError::kNone;
  std::string file;  // the file that could not be read or written
  bool ok() const { return error == DosError::kNone; }
};

// Writes "orvane.ini" as version 18.6 back to the file that was read, then
// "graphics.ini". Refuses, keeping the old file, when "0.ovm" cannot be read
// or the menu files were not all extracted.
ConfigWriteResult WriteMainConfig();
ConfigWriteResult WriteToolkitConfig();

// Chooses the work directory: a valid resume file's directory, else TEMP,
// else the directory of "graphics.ini"; falls back to the current directory
// when the choice cannot be written. False when nothing can be written.
bool SettleWorkDirectory();
