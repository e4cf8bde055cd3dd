// The colour settings dialog "Change Colors" and the colour-role tables.
#include "toolkit/colours.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "common/item_buffer.h"
#include "platform/dos.h"
#include "toolkit/events.h"
#include "toolkit/help.h"
#include "toolkit/listbox.h"
#include "toolkit/msgbox.h"
#include "toolkit/overlays.h"
#include "toolkit/regions.h"
#include "toolkit/toolkit.h"

ColoursState g_colours;

namespace {

constexpr int kNone = -1;

// The kinds each role colours, from the drawing rules of the frames, the
// buttons, the fields, the lists and the menus. Roles the toolkit draws with
// no region of its own (the desktop background, the message box, the help
// text, the icon editor) list none: their windows redraw themselves.
constexpr std::array<RoleKinds, kColourRoleCount> kRoleKinds = {{
    {kind::kTitleBar, kNone, kNone, kNone},                        // Title Bar Bgrd
    {kind::kTitleBar, kNone, kNone, kNone},                        // Title Bar Text
    {kind::kListBox, kind::kDropDown, kNone, kNone},               // List Box Bgrd
    {kind::kListBox, kNone, kNone, kNone},                         // List Box Forg
    {kind::kListBox, kind::kTextField, kNone, kNone},              // List Box Hilight
    {kind::kListBox, kind::kTextField, kNone, kNone},              // List Box Hilight Txt
    {kind::kMenuTitle, kNone, kNone, kNone},                       // Menu Bgrd
    {kind::kMenuTitle, kNone, kNone, kNone},                       // Menu Text Forg
    {kind::kMenuTitle, kNone, kNone, kNone},                       // Menu Hilight
    {kind::kMenuTitle, kNone, kNone, kNone},                       // Menu Hilight Text
    {kNone, kNone, kNone, kNone},                                  // Main Background
    {kNone, kNone, kNone, kNone},                                  // Dialogue Bgrd
    {kNone, kNone, kNone, kNone},                                  // Dialogue Text
    {kind::kTextField, kind::kDropDown, kind::kCheckBox, kNone},   // Text Input Bgrd
    {kind::kTextField, kind::kDropDown, kind::kCheckBox, kNone},   // Text Input Forg
    {kind::kShadow, kNone, kNone, kNone},                          // Window Shadow
    {kind::kButton, kind::kArrowButton, kind::kDropDown, kNone},   // Button Bgrd
    {kind::kButton, kind::kArrowButton, kind::kDropDown, kNone},   // Button Text
    {kind::kWindowBackground, kind::kDecoration, kind::kTitleBar,  // Object Border
     kind::kStatusBar},
    {kNone, kNone, kNone, kNone},                    // Help Text Bgrd
    {kNone, kNone, kNone, kNone},                    // Help Text Forg
    {kNone, kNone, kNone, kNone},                    // Help Hyper Text
    {kind::kScrollBar, kNone, kNone, kNone},         // Scrollbar Bgrd
    {kind::kWindowBackground, kNone, kNone, kNone},  // Window Bgrd
    {kind::kLabel, kind::kCheckBox, kNone, kNone},   // Window Text
    {kind::kStatusBar, kNone, kNone, kNone},         // Status Bar Bgrd
    {kNone, kNone, kNone, kNone},                    // Edit Icon Bgrd
    {kind::kStatusBar, kNone, kNone, kNone},         // Status Bar Text
}};

constexpr size_t kSwatchRowBytes = 12;  // four planes of three bytes

HitRegion& Region(int n) {
  return g_overlay.regions[size_t(n)];
}

// The swatch of "colorN.ico" when the file is a whole 18 x 16 icon, else
// one made in memory.
std::array<uint8_t, kItemIconSize> SwatchFor(int colour) {
  const std::string name = g_settings.program_directory + "color" + std::to_string(colour) + ".ico";
  Result<std::string> bytes = FileExists(name) ? ReadWholeFile(name, kItemIconSize)
                                               : Result<std::string>::Fail(DosError::kFileNotFound);
  if (bytes.ok() && bytes.value.size() == kItemIconSize && bytes.value[0] == 18 &&
      bytes.value[1] == 0 && bytes.value[2] == 16 && bytes.value[3] == 0) {
    std::array<uint8_t, kItemIconSize> icon{};
    std::copy(bytes.value.begin(), bytes.value.end(), icon.begin());
    return icon;
  }
  return SwatchIcon(colour);
}

std::string RoleStoreBytes() {
  std::string bytes;
  for (int n = 0; n < kColourRoleCount; ++n) {
    ItemRecord record;
    SetRecordText(record, 0, kColourRoleNames[size_t(n)]);
    int text = 1;
    for (int k : kRoleKinds[size_t(n)]) {
      if (k < 0 || text > 3) break;
      SetRecordText(record, text++, std::to_string(k));
    }
    record.key = int16_t(n + 1);
    const ItemRecordBytes encoded = EncodeItemRecord(record);
    bytes.append(encoded.begin(), encoded.end());
  }
  return bytes;
}

std::string ColourStoreBytes() {
  std::string bytes;
  for (int colour = 0; colour < kScreenColourCount; ++colour) {
    ItemRecord record;
    record.icon = SwatchFor(colour);
    SetRecordText(record, 0, kScreenColourNames[size_t(colour)]);
    record.key = int16_t(colour + 1);
    const ItemRecordBytes encoded = EncodeItemRecord(record);
    bytes.append(encoded.begin(), encoded.end());
  }
  return bytes;
}

// A store is kept when it holds exactly its records; anything else (missing,
// cut short, grown) is written anew.
bool EnsureStore(std::string_view name, long records, std::string (*bytes)()) {
  const std::string path = g_settings.program_directory + std::string(name);
  Result<int64_t> length = FileLength(path);
  if (length.ok() && length.value == records * long(kItemRecordSize) && FileExists(path))
    return true;
  CloseListChannel();
  return WriteFileAtomic(path, bytes()) == DosError::kNone;
}

// The item a drop-down shows, as a number 0 .. count - 1 (state 0 reads as 1).
int DropDownChoice(int region, int count) {
  const int state = Region(region).state;
  return std::clamp(state <= 0 ? 0 : state - 1, 0, count - 1);
}

void ShowColourOf(int role_number) {
  HitRegion& colours = Region(kColourDropDownRegion);
  colours.state = int16_t(RoleColour(role_number) + 1);
  colours.redraw = 1;
}

// Applies the pending colours in role order and marks what they colour for
// redraw in every saved region set. Returns the kinds to mark in the window
// beneath once it is back.
std::array<bool, kind::kStatusBar + 1> ApplyPendingColours() {
  std::array<bool, kind::kStatusBar + 1> marked{};
  bool busy = false;
  for (int n = 0; n < kColourRoleCount; ++n) {
    const int colour = g_colours.pending[size_t(n)];
    if (colour < 0 || colour >= kScreenColourCount) continue;
    g_settings.colours[size_t(n)] = colour;
    if (!busy) {
      SetPointerShape("clock.dat", 7, 7);
      busy = true;
    }
    for (int k : kRoleKinds[size_t(n)]) {
      if (k < 0 || marked[size_t(k)]) continue;
      marked[size_t(k)] = true;
      MouseOverlay(std::to_string(k), 6);
    }
  }
  if (busy) SetPointerShape("pointer.dat", 0, 0);
  return marked;
}

void RunColourDialog(int role_number) {
  if (g_colours.in_use) {
    MessageBox(kColourDialogInUse, kMessageKind);
    return;
  }
  g_colours.in_use = true;
  g_colours.pending.fill(-1);
  role_number = std::clamp(role_number, 0, kColourRoleCount - 1);

  KeptOverlay beneath = KeepOverlay(kColourLayoutName);
  KeptScreenArea screen = KeepScreenArea(kColourScreenName, kColourDialogX1, kColourDialogY1,
                                         kColourDialogX2, kColourDialogY2);
  std::array<bool, kind::kStatusBar + 1> marked{};
  if (EnsureColourStores() && MouseOverlay(kColourLayoutName, 8) == DosError::kNone) {
    Region(kRoleDropDownRegion).state = int16_t(role_number + 1);
    ShowColourOf(role_number);
    g_events.redraw_all = true;
    for (;;) {
      const int code = PollEvent(0);
      if (UnexpectedErrorPending()) break;
      if (code == colour_code::kRoleChosen) {
        // The table's colour, not a pending one.
        ShowColourOf(DropDownChoice(kRoleDropDownRegion, kColourRoleCount));
      } else if (code == colour_code::kColourChosen) {
        const int role_chosen = DropDownChoice(kRoleDropDownRegion, kColourRoleCount);
        g_colours.pending[size_t(role_chosen)] =
            DropDownChoice(kColourDropDownRegion, kScreenColourCount);
      } else if (code == colour_code::kOk) {
        marked = ApplyPendingColours();
        break;
      } else if (code == colour_code::kHelp) {
        ShowHelpAt(kColourHelpTopic, kColourHelpX, kColourHelpY);
      } else if (code == colour_code::kClose) {
        break;
      }
    }
  } else {
    MessageBox("The colour settings cannot be shown: \"colorset.ovl\"||or its lists are missing.",
               kMessageKind);
  }
  PutBackScreenArea(screen);
  PutBackOverlay(beneath);
  // The window beneath is marked as well, also when its set came back from
  // memory rather than from its files.
  for (int k = 0; k <= kind::kStatusBar; ++k)
    if (marked[size_t(k)]) MarkKindForRedraw(k);
  g_colours.pending.fill(-1);
  g_colours.in_use = false;
  NoteSettingsChanged();
}

void EventLoopColourHook(int negative_region) {
  double argument = negative_region;
  ChangeColorsDialog(argument);
}

}  // namespace

RoleKinds KindsColouredBy(int role_number) {
  if (role_number < 0 || role_number >= kColourRoleCount) return {kNone, kNone, kNone, kNone};
  return kRoleKinds[size_t(role_number)];
}

int RoleOfRegionKind(int region_kind) {
  switch (region_kind) {
    case kind::kButton:
    case kind::kArrowButton:
      return role::kButtonBgrd;
    case kind::kDropDown:
    case kind::kTextField:
    case kind::kCheckBox:
      return role::kTextInputBgrd;
    case kind::kScrollBar:
      return role::kScrollbarBgrd;
    case kind::kTitleBar:
      return role::kTitleBarBgrd;
    case kind::kShadow:
      return role::kWindowShadow;
    case kind::kLabel:
      return role::kWindowText;
    case kind::kDecoration:
      return role::kObjectBorder;
    case kind::kMenuTitle:
      return role::kMenuBgrd;
    case kind::kListBox:
      return role::kListBoxBgrd;
    case kind::kStatusBar:
      return role::kStatusBarBgrd;
    default:
      return role::kWindowBgrd;
  }
}

int SettleColourRole(double& argument) {
  if (!(argument > 0)) {
    const double region = std::round(-argument);
    int role_number = role::kWindowBgrd;
    if (region >= 0 && region < kRegionCount)
      role_number = RoleOfRegionKind(Region(int(region)).kind);
    argument = role_number;
    return role_number;
  }
  return std::clamp(int(std::lround(std::min(argument, 1000.0))), 0, kColourRoleCount - 1);
}

std::array<uint8_t, kItemIconSize> SwatchIcon(int colour) {
  colour = std::clamp(colour, 0, kScreenColourCount - 1);
  std::array<uint8_t, kItemIconSize> icon{};
  icon[0] = 18;
  icon[2] = 16;
  // Rows 2-15: the border pixel at both ends, the colour between.
  constexpr uint8_t kInside[3] = {0x7F, 0xFF, 0x80};
  for (size_t row = 1; row + 1 < 16; ++row) {
    for (size_t plane = 0; plane < 4; ++plane) {
      if ((colour & (1 << plane)) == 0) continue;
      for (size_t b = 0; b < 3; ++b)
        icon[4 + row * kSwatchRowBytes + plane * 3 + b] = kInside[b];
    }
  }
  return icon;
}

void ResetColoursState() {
  void (*hook)() = g_colours.settings_changed;
  g_colours = ColoursState{};
  g_colours.settings_changed = hook;
}

void SetColourSettingsChangedHook(void (*hook)()) {
  g_colours.settings_changed = hook;
}

void NoteSettingsChanged() {
  if (g_colours.settings_changed != nullptr) g_colours.settings_changed();
}

bool EnsureColourStores() {
  const bool roles = EnsureStore(kRoleStoreName, kColourRoleCount, &RoleStoreBytes);
  const bool colours = EnsureStore(kColourStoreName, kScreenColourCount, &ColourStoreBytes);
  return roles && colours;
}

void ChangeColorsDialog(double& argument) {
  if (g_colours.in_use) {
    MessageBox(kColourDialogInUse, kMessageKind);
    return;
  }
  RunColourDialog(SettleColourRole(argument));
}

void ChangeColorsForRole(int role_number) {
  RunColourDialog(role_number);
}

void RegisterColourHooks() {
  g_event_hooks.change_colour = &EventLoopColourHook;
  SetMessageBoxColourDialog(&EventLoopColourHook);
}
