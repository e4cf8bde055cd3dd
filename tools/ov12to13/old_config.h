#pragma once
// The main configuration of versions 11 and 12 and its conversion into the
// version-13 layout, which the shell reads (and upgrades further) itself.
//
// The old file, item by item:
//   version (below 13) / group icon (line) /
//   either "[SETTINGS]", settings 1-6, system password (line)
//       or setting 2, setting 1 (no password) /
//   optionally "[COLORS]" and 22 colours, perhaps four more /
//   "[OSMENU]", up to five button lines (caption, commands 1-3, icon) /
//   optionally the five button passwords / "[0]" / root menu lines /
//   per group "[NAME]" and its menu lines.
//
// The new file:
//   13 / group icon / [SETTINGS] / settings 1-6 / system password /
//   [COLORS] / colours of roles 0-26 / [OSMENU] / five button lines /
//   five button passwords / [0] / root menu lines / per group "[NAME]" and
//   its lines.
//
// Menus are gathered in memory, in the order their sections first appear.
// Only "[0]" and the group section lines the shell itself takes ("[" + one to
// four letters A-U + "]") open a menu; another line starting with "[" stays a
// line of the menu it stands in, as the shell keeps it. Empty lines are
// dropped. Passwords that are carried over (the system password, the button
// passwords and the item password of every menu line) are stored in the
// protected form; values already protected are kept as they are.

#include <array>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int kOldColourCount = 27;
inline constexpr int kConvertedVersion = 13;

// Role r of the new file takes old colour kOldColourOfRole[r]; roles 2-5 are
// then overwritten with kListBoxColours. Old colour 26 is always 0.
inline constexpr std::array<int, kOldColourCount> kOldColourOfRole = {
    0,  1,  26, 26, 26, 26, 6,  7,  8,  9,  10, 5,  17, 13,
    14, 15, 12, 16, 23, 19, 20, 21, 22, 24, 25, 11, 4};
inline constexpr std::array<int, 4> kListBoxColours = {15, 0, 4, 0};

// Turns a typed or stored plain password into its stored form.
using ProtectFunction = std::string (*)(std::string_view plain);

struct OldConfigConversion {
  bool converted = false;  // false: the file is of version 13 or later, untouched
  double version = 0;      // the value of line 1
  std::string text;        // the version-13 file, CR LF lines
  // Damaged lines that were passed over or kept, for the user to check.
  std::vector<std::string> notes;
  int menus = 0;  // the root menu and the groups written
};

// Converts the text of an old "orvane.ini". `protect` gives the stored form
// of a non-empty plain password (ProtectPassword in the program).
OldConfigConversion ConvertOldConfig(std::string_view old_text, ProtectFunction protect);

// The menu line with its item password (item 11) in the stored form; a line
// without a password, or with a protected one, is returned as it is. The
// other items keep their text exactly.
std::string WithProtectedItemPassword(std::string_view line, ProtectFunction protect);
