#pragma once
// Colour roles and the colour settings dialog "Change Colors".
//
// Every colour of the interface comes from the table of 28 colour roles
// (g_settings.colours, common/settings.h), looked up each time something is
// drawn. The dialog gives one role another of the sixteen screen colours.
// It opens on a role, or on the role of a clicked hit region (the event
// loop's "Change Color..." passes the negative region number):
//
//   region kind                              role
//   1 button, 5 arrow button                 16 Button Bgrd
//   2 drop-down, 3 text field, 11 check box  13 Text Input Bgrd
//   4 scroll bar                             22 Scrollbar Bgrd
//   6 title bar                              0  Title Bar Bgrd
//   7 shadow                                 15 Window Shadow
//   8 label                                  24 Window Text
//   9 window background                      23 Window Bgrd
//   10 decoration                            18 Object Border
//   12 pull-down menu title                  6  Menu Bgrd
//   13 list box                              2  List Box Bgrd
//   14 status bar                            25 Status Bar Bgrd
//   anything else                            23 Window Bgrd
//
// The layout "colorset" (program directory) holds the window at
// (121, 82)-(376, 178) with its shadow to (380, 182):
//   region 1  drop-down of the roles (store "clrroles.dd"), code 1
//   region 3  drop-down of the colours with their swatches ("clrcolrs.dd"), code 3
//   buttons   OK (Enter) code 5, Help (F1) code 6, Cancel (Esc) code 7
// Both stores are written by the dialog whenever they are missing or not of
// their size: 28 role records (text 1 the name, texts 2-4 the region kinds
// the role colours) and 16 colour records (text 1 the name, the icon the
// swatch "colorN.ico", or one made in memory when that file is unusable).
//
// Choosing a colour only notes it as pending for the chosen role; choosing
// another role shows that role's colour as it is in the table. OK applies
// the pending colours in role order and marks for redraw, in every saved
// region set and in the window beneath, every region of the kinds the role
// colours, so that what the role colours is drawn again at the next poll.
// Cancel (or Esc) applies nothing. Either way the settings count as changed,
// so the configuration files are written when the shell next ends.

#include <array>
#include <string_view>

#include "common/item_record.h"
#include "common/settings.h"

inline constexpr int kScreenColourCount = 16;

// The window, its shadow included, and where its help opens.
inline constexpr int kColourDialogX1 = 121, kColourDialogY1 = 82, kColourDialogX2 = 380,
                     kColourDialogY2 = 182;
inline constexpr int kColourHelpX = 137, kColourHelpY = 98;
inline constexpr std::string_view kColourHelpTopic = "Change Colors";
inline constexpr std::string_view kColourLayoutName = "colorset";
inline constexpr std::string_view kColourScreenName = "colorset.tmp";
inline constexpr std::string_view kRoleStoreName = "clrroles.dd";
inline constexpr std::string_view kColourStoreName = "clrcolrs.dd";
inline constexpr std::string_view kColourDialogInUse = "Set Color window is already in use.";

inline constexpr int kRoleDropDownRegion = 1;
inline constexpr int kColourDropDownRegion = 3;
namespace colour_code {
inline constexpr int kRoleChosen = 1, kColourChosen = 3, kOk = 5, kHelp = 6, kClose = 7;
}

inline constexpr std::array<std::string_view, kScreenColourCount> kScreenColourNames = {
    "Black",     "Blue",          "Green",  "Cyan",        "Red",         "Magenta",
    "Brown",     "White",         "Gray",   "Light Blue",  "Light Green", "Light Cyan",
    "Light Red", "Light Magenta", "Yellow", "Bright White"};

// The region kinds a role colours (at most four; -1 ends the list), whose
// regions are drawn again when the role changes.
using RoleKinds = std::array<int, 4>;
RoleKinds KindsColouredBy(int role_number);
// The role that belongs to a region kind (the table above).
int RoleOfRegionKind(int region_kind);
// The role a dialog argument stands for: above 0 a role number (kept to
// 0-27), 0 or below the negative of a region number of the current table,
// whose kind gives the role; the argument is then overwritten with it.
int SettleColourRole(double& argument);

// A binary swatch icon of colour 0-15: a one-pixel black border around the
// colour, as "colorN.ico" holds it.
std::array<uint8_t, kItemIconSize> SwatchIcon(int colour);

struct ColoursState {
  bool in_use = false;                          // the dialog is open
  std::array<int, kColourRoleCount> pending{};  // -1 unchanged, else the colour chosen
  // Told whenever the dialog has closed: the shell sets its
  // configuration-changed flag, so that the configuration is written back.
  void (*settings_changed)() = nullptr;
};
extern ColoursState g_colours;
void ResetColoursState();  // keeps the settings_changed hook
void SetColourSettingsChangedHook(void (*hook)());
// Tells the hook (the font dialog does so when a font was chosen).
void NoteSettingsChanged();

// Writes the role and colour stores into the program directory unless both
// are there with their full number of records. False when one cannot be
// written.
bool EnsureColourStores();

// The dialog, on the role or region the argument names (see SettleColourRole).
void ChangeColorsDialog(double& argument);
// The dialog on a role number 0-27 (role 0 included, which an argument cannot
// name): the desktop's colour-role menu and task bar.
void ChangeColorsForRole(int role_number);

// Registers the dialog as the event loop's "Change Color..." and as the
// message box's colour dialog. Called once at start-up (StartToolkit).
void RegisterColourHooks();
