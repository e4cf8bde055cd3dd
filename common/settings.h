#pragma once
// The settings every module of a run shares: the program and work
// directories, the 28 colour roles, the 15 font assignments, the environment
// flags and the screen-saver settings. The shell's configuration reads them
// from "orvane.ini" and "graphics.ini"; the toolkit draws with them.

#include <array>
#include <string>
#include <string_view>

inline constexpr int kColourRoleCount = 28;
inline constexpr int kFontSlotCount = 15;
inline constexpr int kEnvironmentFlagCount = 4;

// Colour roles, in file order.
namespace role {
inline constexpr int kTitleBarBgrd = 0, kTitleBarText = 1, kListBoxBgrd = 2, kListBoxForg = 3,
                     kListBoxHilight = 4, kListBoxHilightTxt = 5, kMenuBgrd = 6, kMenuTextForg = 7,
                     kMenuHilight = 8, kMenuHilightText = 9, kMainBackground = 10,
                     kDialogueBgrd = 11, kDialogueText = 12, kTextInputBgrd = 13,
                     kTextInputForg = 14, kWindowShadow = 15, kButtonBgrd = 16, kButtonText = 17,
                     kObjectBorder = 18, kHelpTextBgrd = 19, kHelpTextForg = 20,
                     kHelpHyperText = 21, kScrollbarBgrd = 22, kWindowBgrd = 23, kWindowText = 24,
                     kStatusBarBgrd = 25, kEditIconBgrd = 26, kStatusBarText = 27;
}

inline constexpr std::array<std::string_view, kColourRoleCount> kColourRoleNames = {
    "Title Bar Bgrd",   "Title Bar Text",       "List Box Bgrd",   "List Box Forg",
    "List Box Hilight", "List Box Hilight Txt", "Menu Bgrd",       "Menu Text Forg",
    "Menu Hilight",     "Menu Hilight Text",    "Main Background", "Dialogue Bgrd",
    "Dialogue Text",    "Text Input Bgrd",      "Text Input Forg", "Window Shadow",
    "Button Bgrd",      "Button Text",          "Object Border",   "Help Text Bgrd",
    "Help Text Forg",   "Help Hyper Text",      "Scrollbar Bgrd",  "Window Bgrd",
    "Window Text",      "Status Bar Bgrd",      "Edit Icon Bgrd",  "Status Bar Text",
};

// The colours a run starts with, before "graphics.ini" is read.
inline constexpr std::array<int, kColourRoleCount> kDefaultColours = {
    1, 15, 15, 0, 1, 15, 7, 0, 1, 15, 3, 7, 0, 15, 0, 8, 7, 0, 0, 15, 0, 1, 7, 15, 0, 7, 7, 0};

inline constexpr std::string_view kStartFontName = "ORVANE.OVF";

inline std::array<std::string, kFontSlotCount> DefaultFontNames() {
  std::array<std::string, kFontSlotCount> names;
  names.fill(std::string(kStartFontName));
  return names;
}

struct SharedSettings {
  std::string program_directory;  // DOS path ending in "\"
  std::string work_directory;     // DOS path ending in "\"
  std::array<int, kColourRoleCount> colours = kDefaultColours;
  std::array<std::string, kFontSlotCount> font_names = DefaultFontNames();
  std::array<int, kEnvironmentFlagCount + 1> environment_flags{};  // [1..4]; [0] unused
  std::string saver_program;
  int saver_delay_s = 0;
  int saver_flags = 0;  // 1 enabled, 2 clear the screen first, 4 bottom-left corner
};

extern SharedSettings g_settings;
void ResetSharedSettings();

// The colour of a role (0-15; a bad role number gives 0).
int RoleColour(int role_number);
