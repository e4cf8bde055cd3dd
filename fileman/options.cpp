// The File Manager Options dialog.

#include "fileman/options.h"

#include "common/settings.h"
#include "fileman/fileops.h"
#include "shell/config.h"
#include "toolkit/events.h"
#include "toolkit/help.h"
#include "toolkit/msgbox.h"
#include "toolkit/regions.h"

// The number in each caption's marker is the place of its hot letter: \1 stands before the F of
// "Fast", \2 before the u of "Auto". The escapes are octal, so a marker followed by a digit from 0
// to 7 would be read as another character. Regions jump from 10 to 17 because 11 to 16 belong to
// frames, buttons and a label.
const std::array<FmOptionBox, kFmOptionBoxCount> kFmOptionBoxes = {{
    {2, "\1Fast Scrolling", 33, 0},
    {3, "\1Check drives every startup", 46, kCheckDrivesAtStart},
    {4, "\1Show system files", 31, kShowHiddenFiles},
    {5, "A\2uto Refresh file list", 22, kAutomaticRefresh},
    {6, "\1Delete file(s)", 32, kConfirmDelete},
    {7, "\1Remove directory", 19, kConfirmRemoveDirectory},
    {8, "\1Move file(s)", 50, kConfirmMove},
    {9, "C\2opy file(s)", 24, kConfirmCopy},
    {10, "\1Association Item Remove", 30, kConfirmRemoveAssoc},
    {17, "O\2verwrite file(s)", 47, kConfirmOverwrite},
}};

namespace {

constexpr int kBoxLeft = 20, kBoxHeight = 12;
constexpr int kWidth = kFmOptionsWidth;
constexpr int kF1Scan = 59;

// Returns a reference so that reading and storing go through the same choice. Setting 0 stands for
// the environment flag, so settings[0] itself cannot be reached from a box.
int& SettingOf(const FmOptionBox& box) {
  if (box.setting == 0) return g_settings.environment_flags[1];
  return g_config.settings[size_t(box.setting)];
}

// Offsets from the dialog's top, 16 pixels apart within a group: region 2 gives 44, 5 gives 92, 6
// gives 141 and 10 gives 205. Region 17 continues the second group at 221.
int BoxTop(int region) {
  if (region <= 5) return 44 + 16 * (region - 2);
  if (region == 17) return 221;
  return 16 * region + 45;
}

// Corners are offsets from (x, y). A negative x2 is passed on as 0 instead of an offset, which the
// check boxes use.
HitRegion& Define(int x, int y, int n, int x1, int y1, int x2, int y2, int code, int region_kind,
                  std::string_view label = {}, int button = 1) {
  HitRegion& r =
      DefineRegion(n, x + x1, y + y1, x2 < 0 ? 0 : x + x2, y + y2, button, code, 1, region_kind);
  r.label = std::string(label);
  r.redraw = 1;
  return r;
}

void BuildRegions(int x, int y) {
  using namespace fm_options_region;
  ClearOverlay();
  Define(x, y, kTitle, 0, 0, kWidth, 18, 0, kind::kTitleBar, "File Manager Options", 0).value = 1;
  Define(x, y, kGeneralLabel, 71, 34, 71, 34, 0, kind::kLabel, "General Options:", 0);
  Define(x, y, kConfirmLabel, 77, 131, 77, 131, 0, kind::kLabel, "Confirmations:", 0);
  for (const FmOptionBox& box : kFmOptionBoxes) {
    const int top = BoxTop(box.region);
    HitRegion& r = Define(x, y, box.region, kBoxLeft, top, -1, top + kBoxHeight, box.region,
                          kind::kCheckBox, box.caption);
    // The region's value is the working copy; the settings stay as they are until OK.
    r.value = int16_t(FmOptionValue(box));
    r.key = {'\0', char(box.alt_scan_code)};
  }
  Define(x, y, kGeneralFrame, 10, 39, kWidth - 10, 109, 0, kind::kDecoration, "0", 0).value = 1;
  Define(x, y, kConfirmFrame, 10, 136, kWidth - 10, 238, 0, kind::kDecoration, "0", 0).value = 1;
  Define(x, y, kOk, 10, 243, 95, 263, kOk, kind::kButton, "OK").key = {'\r', ' '};
  Define(x, y, kHelp, 105, 243, 134, 263, kHelp, kind::kButton, "?").key = {'\0', char(kF1Scan)};
  Define(x, y, kCancel, 144, 243, kWidth - 10, 263, kCancel, kind::kButton, "Cancel").key = {'\x1b',
                                                                                             ' '};
  Define(x, y, kShadow, 5, 5, kWidth + 4, 272, 0, kind::kShadow, {}, 0);
  Define(x, y, kBackground, 0, 18, kWidth, 268, 0, kind::kWindowBackground, {}, 0);
  g_overlay.focused_field = -1;
}

}  // namespace

int FmOptionValue(const FmOptionBox& box) {
  return SettingOf(box) == 1 ? 1 : 0;
}

// Any value but 1 is stored as 0, so OK also turns a stored 2 into 0.
void SetFmOptionValue(const FmOptionBox& box, int value) {
  SettingOf(box) = value == 1 ? 1 : 0;
}

void FileManagerOptions(int x, int y) {
  using namespace fm_options_region;
  KeptOverlay beneath = KeepOverlay(kFmOptionsOverlay);
  KeptScreenArea screen = KeepScreenArea(kFmOptionsScreen, x, y, x + kFmOptionsWidth + 4, y + 272);
  BuildRegions(x, y);
  for (;;) {
    const int code = PollEvent(0);
    if (code == kOk) {
      // The boxes are read before PutBackOverlay, which replaces these regions with the ones
      // beneath.
      for (const FmOptionBox& box : kFmOptionBoxes)
        SetFmOptionValue(box, g_overlay.regions[size_t(box.region)].value);
      g_config.config_changed = true;
      break;
    }
    if (code == kCancel) break;
    if (code == kHelp) ShowHelpAt(kFmOptionsHelpTopic, kFmOptionsHelpX, kFmOptionsHelpY);
  }
  PutBackOverlay(beneath);
  PutBackScreenArea(screen);
}

// Fills just the five confirmation flags; the paths and entries are the caller's.
void FillConfirmations(FileOpRequest& request) {
  const auto on = [](int setting) { return g_config.settings[size_t(setting)] == 1; };
  request.confirm_delete = on(kConfirmDelete);
  request.confirm_remove_directory = on(kConfirmRemoveDirectory);
  request.confirm_move = on(kConfirmMove);
  request.confirm_copy = on(kConfirmCopy);
  request.confirm_overwrite = on(kConfirmOverwrite);
}
