#pragma once
// The "File Manager Options" dialog: fast scrolling, drive checking, system
// files, automatic refresh and the six confirmation switches, each a check
// box over one setting. It is built here (no layout file); the region set
// beneath is kept as "fmoption" and the covered screen, (x, y)-(x + 243,
// y + 272), as "fmoption.bin". The window is 239 pixels wide, so that the
// longest caption fits inside its frame. The settings change only on OK, which also
// marks the configuration for writing.
//
//   region  check box                        key    setting
//   2       Fast Scrolling                   Alt+F  environment flag 1
//   3       Check drives every startup       Alt+C  8
//   4       Show system files                Alt+S  9
//   5       Auto Refresh file list           Alt+U  15
//   6       Delete file(s)                   Alt+D  10
//   7       Remove directory                 Alt+R  11
//   8       Move file(s)                     Alt+M  12
//   9       Copy file(s)                     Alt+O  13
//   10      Association Item Remove          Alt+A  14
//   17      Overwrite file(s)                Alt+V  18
//   13, 14, 15  OK (Enter), "?" (F1), Cancel (Esc)
//
// The file operations take their confirmations from settings 10-13 and 18
// (FillConfirmations).

#include <array>
#include <string_view>

struct FileOpRequest;

inline constexpr std::string_view kFmOptionsOverlay = "fmoption";
inline constexpr std::string_view kFmOptionsScreen = "fmoption.bin";
inline constexpr std::string_view kFmOptionsHelpTopic = "File Manager Options";
inline constexpr int kFmOptionsHelpX = 200, kFmOptionsHelpY = 200;
inline constexpr int kFmOptionsWidth = 239;  // the window, its shadow 4 more

namespace fm_options_region {
inline constexpr int kTitle = 0, kGeneralLabel = 1, kGeneralFrame = 11, kConfirmFrame = 12,
                     kOk = 13, kHelp = 14, kCancel = 15, kConfirmLabel = 16, kShadow = 49,
                     kBackground = 50;
}

// One check box: its region, caption (with its hot-letter marker), the scan
// code of its Alt shortcut, and its setting (0: environment flag 1).
struct FmOptionBox {
  int region = 0;
  std::string_view caption;
  int alt_scan_code = 0;
  int setting = 0;
};
inline constexpr int kFmOptionBoxCount = 10;
extern const std::array<FmOptionBox, kFmOptionBoxCount> kFmOptionBoxes;

// The value (0 or 1) a box shows for the current settings, and storing one.
int FmOptionValue(const FmOptionBox& box);
void SetFmOptionValue(const FmOptionBox& box, int value);

// Runs the dialog with its origin at (x, y) until OK, Cancel or Esc.
void FileManagerOptions(int x, int y);

// The confirmations of a file operation as settings 10-13 and 18 say.
void FillConfirmations(FileOpRequest& request);
