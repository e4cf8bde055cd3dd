#include "shell/desktop.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "common/settings.h"
#include "platform/dos.h"
#include "platform/input.h"
#include "platform/screen.h"
#include "shell/config.h"
#include "shell/launch.h"
#include "shell/startmenu.h"
#include "shell/startup.h"
#include "toolkit/colours.h"
#include "toolkit/events.h"
#include "toolkit/fonts.h"
#include "toolkit/frames.h"
#include "toolkit/help.h"
#include "toolkit/icons.h"
#include "toolkit/menus.h"
#include "toolkit/msgbox.h"
#include "toolkit/overlays.h"
#include "toolkit/password.h"
#include "toolkit/regions.h"
#include "toolkit/toolkit.h"

DesktopState g_desktop;

namespace {

// [SECTION] The logo
//
// The product's mark: a blue planet lit from the upper left, with a yellow
// ring whose far side passes behind the planet and whose near side crosses
// in front of it. One character a pixel: '.' transparent, '0'-'9' and 'a'-'f'
// the colours 0-15. The picture is 44 x 12 pixels; the word "Orvane!"
// follows it at x + 50.
constexpr int kLogoWidth = 44;
constexpr int kLogoHeight = 12;
// clang-format off
constexpr std::array<std::string_view, kLogoHeight> kLogoArt = {
    "..................bbbbb9....................",
    ".................bffbb999eeeeeeeeeeeeeee....",
    "................bffbbb99996.....666666eeee..",
    ".............eebffbbb999991.........666ee6..",
    ".........ee666.bfbbb9999911.........eeee66..",
    "......ee666....bbbb99999111........eeee6....",
    "....ee66.......bbb999991111.......eee6......",
    "..ee666........bb9999911111....eeee6........",
    "eee666.........b99999111111.eeee6...........",
    "eeeeee..........9999911eeeee6...............",
    "66eeeeeeee.....eeeeeeee661..................",
    "..666eeeeeeeeee666111111....................",
};
// clang-format on
// A white glint on the ring's near end while the logo slides: a small cross
// drawn upwards from its foot.
constexpr std::string_view kLogoSparkle = "c15u4bd2bl2r4bl2";

// Where the still logo lies: the shadow's and the picture's pens, the word
// (black twice below and right, white twice on top) and the version.
constexpr std::string_view kLogoFontName = "ORVNARR.OVF";
constexpr int kShadowX = 252, kShadowY = 471;
constexpr int kPictureX = 251, kPictureY = 469;
constexpr int kSlideShift = 119;  // the animated logo is drawn this much further right
constexpr int kSparkleX = 375, kSparkleY = 472;
// The image that slides, and its positions.
constexpr int kSlideX1 = 355, kSlideY1 = 456, kSlideX2 = 481, kSlideY2 = 472;
constexpr int kSlideEndX = 260;
// The task bar's inside, where the sliding image is rubbed out again.
constexpr int kTaskBarInsideX1 = 71, kTaskBarInsideX2 = 569;
constexpr double kAnimationStepPauseSeconds = 0.005;
constexpr int kMaxTickWaitSteps = 200;
constexpr double kTicksPerSecond = 18.2065;

int ArtColour(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Drawing-language text that paints the art from its bottom-left pixel, row
// by row from the top, one "r" line per run of one colour (a run of n pixels
// is "r" n - 1 from its first pixel). With shadow every pixel is black.
std::string ArtDrawing(bool shadow) {
  std::string text = "bu" + std::to_string(kLogoHeight - 1);
  int current_colour = -1;
  for (int row = 0; row < kLogoHeight; ++row) {
    const std::string_view line = kLogoArt[size_t(row)];
    int pen = 0;  // column of the pen on this row
    int column = 0;
    while (column < kLogoWidth) {
      int colour = ArtColour(line[size_t(column)]);
      if (colour < 0) {
        ++column;
        continue;
      }
      if (shadow) colour = 0;
      int end = column;
      while (end + 1 < kLogoWidth) {
        const int next = ArtColour(line[size_t(end + 1)]);
        if (next < 0 || (!shadow && next != colour)) break;
        ++end;
      }
      if (column > pen) text += "br" + std::to_string(column - pen);
      if (colour != current_colour) {
        text += "c" + std::to_string(colour);
        current_colour = colour;
      }
      text += "r" + std::to_string(end - column);
      pen = end;
      column = end + 1;
    }
    if (row + 1 < kLogoHeight)
      text += (pen > 0 ? "bl" + std::to_string(pen) : "") + "bd1";
    else if (pen > 0)
      text += "bl" + std::to_string(pen);
  }
  return text;
}

template <typename Commands>
void DrawAt(int x, int y, const Commands& commands) {
  Draw("bm" + std::to_string(x) + "," + std::to_string(y));
  Draw(commands);
}

const Drawing& LogoDrawing(bool shadow) {
  Drawing& drawing = shadow ? g_desktop.logo_shadow : g_desktop.logo_picture;
  if (drawing.steps.empty()) drawing = PrepareDrawing(ArtDrawing(shadow));
  return drawing;
}

// The logo shifted right by dx: with the version at rest, with the sparkle
// while it slides.
void DrawLogoAt(int dx, bool sliding) {
  const std::string previous_font = g_fonts.current_font;
  // The narrow letters keep the word clear of the version beside it; the
  // start font stands in when the narrow font is missing.
  SetCurrentFont(kLogoFontName);
  DrawAt(kShadowX + dx, kShadowY, LogoDrawing(true));
  DrawAt(kPictureX + dx, kPictureY, LogoDrawing(false));
  // A raised word: a black shadow below right, the white letters on top.
  // The narrow letters have one-pixel counters, so each colour is drawn once:
  // drawn twice side by side they would close up.
  DrawText(kLogoWord, 302 + dx, 471, 0);
  DrawText(kLogoWord, 301 + dx, 470, 15);
  if (sliding) {
    DrawAt(kSparkleX, kSparkleY, kLogoSparkle);
  } else {
    DrawText(kLogoVersion, 341 + dx, 471, 0);
    DrawText(kLogoVersion, 340 + dx, 470, 15);
  }
  SetCurrentFont(previous_font);
}

void RubOutSlide(int x) {
  const int x1 = std::max(x, kTaskBarInsideX1);
  const int x2 = std::min(x + (kSlideX2 - kSlideX1), kTaskBarInsideX2);
  if (x1 <= x2) FillBox(x1, kSlideY1, x2, kSlideY2, RoleColour(role::kStatusBarBgrd));
}

// Holds until the clock's tick changes (about 1/18 s).
long ClockTick(double seconds) {
  return long(seconds * kTicksPerSecond);
}

void WaitForTick() {
  const long start = ClockTick(SecondsSinceMidnight());
  for (int step = 0; step < kMaxTickWaitSteps; ++step) {
    PauseSeconds(kAnimationStepPauseSeconds);
    if (ClockTick(SecondsSinceMidnight()) != start) return;
  }
}

// [SECTION] Regions

HitRegion& Region(int n) {
  return g_overlay.regions[size_t(n)];
}

void SetRegion(int n, int x1, int y1, int x2, int y2, int button, int code, int action,
               int region_kind, std::string label = {}, std::array<char, 2> key = {' ', ' '}) {
  HitRegion& r = DefineRegion(n, x1, y1, x2, y2, button, code, action, region_kind);
  r.label = std::move(label);
  r.key = key;
  r.redraw = 1;
}

constexpr std::array<char, 2> kEscKey = {'\x1b', ' '};
constexpr std::array<char, 2> kF1Key = {'\0', ';'};
constexpr std::array<char, 2> kSpaceKey = {' ', '\0'};
constexpr std::array<char, 2> kAltOKey = {'\0', '\x18'};
constexpr std::array<char, 2> kAltFKey = {'\0', '\x21'};
constexpr int kAltFirstDigitScan = 120;  // Alt+1; Alt+5 is 124

bool QuickStartWanted() {
  return g_config.settings[kShowQuickStart] == 1;
}

bool PasswordRule(int setting) {
  return g_config.settings[kPasswordProtection] == 1 && g_config.settings[setting] == 1;
}

bool SystemPasswordGiven() {
  return g_desktop_hooks.ask_system_password == nullptr || g_desktop_hooks.ask_system_password();
}

void OpenFileManager(const std::string& start_path) {
  if (g_desktop_hooks.open_file_manager != nullptr) g_desktop_hooks.open_file_manager(start_path);
}

void RunQuickButton(int button, int mouse_button) {
  if (g_desktop_hooks.quick_button != nullptr) g_desktop_hooks.quick_button(button, mouse_button);
}

void OpenColourDialog(int colour_role) {
  if (g_desktop_hooks.colour_dialog != nullptr) g_desktop_hooks.colour_dialog(colour_role);
}

void Tell(const std::string& text) {
  if (g_desktop_hooks.message != nullptr) g_desktop_hooks.message(text);
}

// The pieces drawn once the regions are defined.
void PaintDesktopAndLogo(bool animate) {
  DrawDesktop();
  if (animate) {
    AnimateLogo();
    g_desktop.logo_drawn = true;
  } else {
    DrawStillLogo();
  }
  g_events.clock_and_saver = true;
  ShowClock(2);
}

void ColourRoleMenu(int x, int y) {
  std::vector<std::string> items;
  for (int n = 0; n <= role::kStatusBarBgrd; ++n)
    items.emplace_back(kColourRoleNames[size_t(n)]);
  const int chosen =
      g_desktop_hooks.popup_menu != nullptr ? g_desktop_hooks.popup_menu(items, x, y) : -1;
  if (chosen < 0 || chosen > role::kStatusBarBgrd) return;
  OpenColourDialog(chosen);
  // The background follows its role; the Quick Start window is drawn again.
  HitRegion& background = Region(desktop_region::kBackground);
  background.state = int16_t(RoleColour(role::kMainBackground));
  background.redraw = 1;
  if (g_desktop.quick_start_shown) {
    for (int n = desktop_region::kFirstQuickButton; n <= desktop_region::kQuickShadow; ++n)
      Region(n).redraw = 1;
  }
}

void TaskBarMenu() {
  const int chosen = g_desktop_hooks.popup_menu != nullptr
                         ? g_desktop_hooks.popup_menu({"Set Date/Time...", "Change Color..."},
                                                      g_events.event_x, g_events.event_y)
                         : -1;
  if (chosen == 0) {
    if (g_desktop_hooks.date_time_dialog != nullptr) g_desktop_hooks.date_time_dialog();
  } else if (chosen == 1) {
    OpenColourDialog(role::kStatusBarBgrd);
    Region(desktop_region::kTaskBar).redraw = 1;
  }
}

void Quit() {
  if (PasswordRule(kProtectQuit) && !SystemPasswordGiven()) return;
  const ConfigWriteResult written = WriteMainConfig();
  if (!written.ok()) {
    Tell("Could not write " + written.file + ".||The configuration was not saved.");
  }
  EndSession(false);
  if (g_desktop_hooks.end_program != nullptr) g_desktop_hooks.end_program();
}

void StartMenu() {
  if (g_desktop_hooks.start_menu != nullptr) g_desktop_hooks.start_menu(kRootMenuName, 0, 449);
  if (!g_launch.launch_pending) return;
  const HandOverResult handed = WriteResumeFile(1);
  // Only a hand-over that could not be written comes back here.
  if (!handed.ok()) Tell(handed.message);
}

// [SECTION] Defaults of the hooks

int DefaultStartMenu(std::string_view name, int x, int y) {
  return ShowStartMenu(name, x, y);
}

void DefaultHelp(const std::string& topic, int x, int y) {
  ShowHelpAt(topic, x, y);
}

bool DefaultAskSystemPassword() {
  std::string stored = g_config.system_password;
  return AskPassword(stored, "") == 1;
}

int DefaultPopupMenu(const std::vector<std::string>& items, int x, int y) {
  const std::array<std::string, kPopupItemCount> kept = g_menus.popup_items;
  ClearPopupItems();
  for (size_t n = 0; n < items.size() && n < size_t(kPopupItemCount); ++n)
    g_menus.popup_items[n] = items[n];
  const int chosen = PopupMenuAt("", x, y);
  g_menus.popup_items = kept;
  return chosen;
}

void DefaultMessage(const std::string& text) {
  MessageBox(text, kMessageKind);
}

void DefaultEndProgram() {
  SetTextMode();
  ExitProgram(0);
}

// A colour or a font assignment changed: the configuration is written back
// before a launch as well as at Quit.
void NoteConfigChanged() {
  g_config.config_changed = true;
}

// A role 0-27 (the colour-role menu names role 0 too), or the negative of a
// region number of the current table (the File Manager's path pop-up).
void DefaultColourDialog(int argument) {
  if (argument >= 0) {
    ChangeColorsForRole(argument);
    return;
  }
  double region_argument = argument;
  ChangeColorsDialog(region_argument);
}

DesktopHooks DefaultDesktopHooks() {
  DesktopHooks hooks;
  hooks.colour_dialog = &DefaultColourDialog;
  hooks.start_menu = &DefaultStartMenu;
  hooks.help = &DefaultHelp;
  hooks.ask_system_password = &DefaultAskSystemPassword;
  hooks.popup_menu = &DefaultPopupMenu;
  hooks.message = &DefaultMessage;
  hooks.end_program = &DefaultEndProgram;
  return hooks;
}

}  // namespace

// [SECTION] State

DesktopHooks g_desktop_hooks = DefaultDesktopHooks();

void ResetDesktopHooks() {
  g_desktop_hooks = DefaultDesktopHooks();
}

void ResetDesktopState() {
  g_desktop = DesktopState{};
}

// [SECTION] The logo

std::string LogoPictureText() {
  return ArtDrawing(false);
}

std::string LogoShadowText() {
  return ArtDrawing(true);
}

std::string_view LogoSparkleText() {
  return kLogoSparkle;
}

void DrawStillLogo() {
  PollEvent(2);
  DrawLogoAt(0, false);
  PollEvent(4);
}

// The logo is drawn once further right, taken as an image and rubbed out;
// the image then slides left to x 80, back right to 255, and comes to rest
// at x 260, each position held for one clock tick. Each step rubs out the
// previous position first, so the task bar stays clean behind it.
void AnimateLogo() {
  PollEvent(2);
  DrawLogoAt(kSlideShift, true);
  const ImageBlock image = CaptureBlock(kSlideX1, kSlideY1, kSlideX2, kSlideY2);
  RubOutSlide(kSlideX1);
  std::vector<int> positions;
  for (int x = kSlideX1; x >= 80; x -= 25)
    positions.push_back(x);
  for (int x = 75; x <= 255; x += 20)
    positions.push_back(x);
  positions.push_back(kSlideEndX);
  int shown = -1;
  for (int x : positions) {
    if (shown >= 0) RubOutSlide(shown);
    PutBlock(x, kSlideY1, image);
    shown = x;
    WaitForTick();
  }
  PollEvent(4);
}

// [SECTION] Building and drawing

namespace {

// The set saved before the hand-over is taken up, so that its files go with
// it; the table in use stays as it is.
void TakeUpRestartRegionSet() {
  if (g_config.restore_region_set.empty()) return;
  const std::string name = g_config.restore_region_set;
  g_config.restore_region_set.clear();
  const Overlay kept = g_overlay;
  MouseOverlay(name, 2);
  g_overlay = kept;
}

}  // namespace

void BuildDesktopRegions() {
  // On a return to the File Manager the saved set is the File Manager's
  // window, which it brings back itself when it resumes.
  if (g_config.resume_mode != 2) TakeUpRestartRegionSet();
  ClearOverlay();
  using namespace desktop_region;
  SetRegion(kQuit, 0, 0, 50, 20, 1, desktop_code::kQuit, 1, kind::kButton, "Quit", kEscKey);
  SetRegion(kHelp, 590, 0, 640, 20, 1, desktop_code::kHelp, 1, kind::kButton, "Help", kF1Key);
  // The Start button is its picture; without a whole one it shows its name.
  const bool picture = IconIsWhole(kStartButtonIcon);
  SetRegion(kStart, 0, 450, 70, 480, 1, desktop_code::kStart, 1, kind::kButton,
            picture ? std::string(kStartButtonIcon) : std::string("Start"), kSpaceKey);
  Region(kStart).state = picture ? 1 : 0;  // 1: an icon button
  SetRegion(kOptions, 570, 450, 640, 480, 1, desktop_code::kOptions, 1, kind::kButton, "Options...",
            kAltOKey);
  SetRegion(kTitleBar, 50, 0, 590, 20, 1, 0, 1, kind::kTitleBar);
  SetRegion(kTaskBar, 70, 450, 570, 480, 2, desktop_code::kTaskBar, 0, kind::kStatusBar);
  SetRegion(kBackground, 0, 21, 640, 449, 2, desktop_code::kBackground, 0, kind::kDecoration);
  Region(kBackground).value = 2;  // a filled area in its own colour
  Region(kBackground).state = int16_t(RoleColour(role::kMainBackground));

  g_desktop.quick_start_shown = QuickStartWanted();
  if (!g_desktop.quick_start_shown) return;
  for (int n = 1; n <= kQuickButtonCount; ++n) {
    // Any mouse button: the action tells a left from a right click.
    SetRegion(QuickButtonRegion(n), 202, QuickButtonTop(n), 438, QuickButtonTop(n) + 20, 0, n, 1,
              kind::kButton, g_config.buttons[size_t(n - 1)].caption, {char('0' + n), ' '});
  }
  SetRegion(kFileManager, 202, 232, 438, 252, 1, desktop_code::kFileManager, 1, kind::kButton,
            "File Manager", kAltFKey);
  SetRegion(kQuickTitle, 195, 72, 445, 90, 1, 0, 1, kind::kTitleBar, "Quick Start");
  Region(kQuickTitle).value = 1;  // bold
  SetRegion(kQuickBody, 195, 90, 445, 259, 1, 0, 1, kind::kWindowBackground);
  SetRegion(kQuickShadow, 200, 77, 449, 263, 1, 0, 1, kind::kShadow);
}

void DrawDesktop() {
  HitRegion& background = Region(desktop_region::kBackground);
  background.state = int16_t(RoleColour(role::kMainBackground));
  for (HitRegion& r : g_overlay.regions)
    if (r.x2 != 0) r.redraw = 1;
  g_events.redraw_all = true;
  PollEvent(3);
  PollEvent(2);
  SelectFontAssignment(kTitleBarFontSlot);
  const int colour = RoleColour(role::kTitleBarText);
  DrawText(kDesktopTitle, 55, 15, colour);
  DrawText(kDesktopTitle, 56, 15, colour);
  SetCurrentFont(kStartFontName);
  PollEvent(4);
  Region(desktop_region::kTitleBar).redraw = kDesktopPainted;
  Region(desktop_region::kTaskBar).redraw = kDesktopPainted;
}

bool RepaintDesktopIfTouched() {
  const int title = Region(desktop_region::kTitleBar).redraw;
  const int task = Region(desktop_region::kTaskBar).redraw;
  if (title == kDesktopPainted && task == kDesktopPainted) return false;
  if (Region(desktop_region::kTitleBar).kind != kind::kTitleBar) return false;
  DrawDesktop();
  DrawStillLogo();
  ShowClock(2);
  return true;
}

void StartDesktop() {
  g_desktop.fresh_start = !FileExists(kLaunchBatchName);
  if (g_desktop.fresh_start) g_desktop.banner_time_s = SecondsSinceMidnight();

  if (!g_toolkit.started) StartToolkit();
  SetColourSettingsChangedHook(&NoteConfigChanged);
  PollEvent(1);
  SetPointerShape("pointer.dat", 0, 0);
  SetArrowTexts(kUpArrowText, kDownArrowText);

  BuildDesktopRegions();
  // A missing picture is put back by the start command; a damaged one stays.
  if (g_desktop.fresh_start && Region(desktop_region::kStart).state == 0 &&
      FileExists(g_settings.program_directory + "orvane2.drw")) {
    NoteStartupWarnings(
        {"orvane2.drw is damaged: the Start button shows its name.||"
         "Delete the file to get the shipped one back."});
  }

  if (g_desktop.fresh_start) {
    for (;;) {
      double elapsed = SecondsSinceMidnight() - g_desktop.banner_time_s;
      if (elapsed < 0) elapsed += kSecondsPerDay;
      if (elapsed >= kBannerSeconds || !ReadKey().empty()) break;
    }
  }

  if (FileExists(kLaunchBatchName)) {
    DeleteFile(kLaunchBatchName);
    g_desktop.logo_drawn = true;
  }
  const bool animate = !g_desktop.logo_drawn;
  PaintDesktopAndLogo(animate);
  if (animate && g_desktop.fresh_start && g_config.settings[kStartInFileManager] == 1) {
    g_desktop.file_manager_requested = true;
  }
}

// [SECTION] The main loop

void NoteDesktopKey(const std::string& key) {
  g_desktop.last_key = key;
  g_desktop.quick_key = 0;
  g_desktop.quick_extended = 0;
  if (key.size() == 1 && key[0] >= '1' && key[0] <= '5') g_desktop.quick_key = key[0];
  if (key.size() == 2 && key[0] == '\0') {
    const int scan = static_cast<unsigned char>(key[1]);
    if (scan >= kAltFirstDigitScan && scan < kAltFirstDigitScan + kQuickButtonCount)
      g_desktop.quick_extended = scan;
  }
}

int WaitForDesktopEvent() {
  for (;;) {
    RepaintDesktopIfTouched();
    const int code = PollEvent(0);
    g_desktop.last_code = code;
    NoteDesktopKey(g_events.last_key);
    if (UnexpectedErrorPending()) return 0;
    if (code != 0 || !g_desktop.last_key.empty() || g_config.resume_mode == 2 ||
        g_desktop.file_manager_requested || !g_launch.file_manager_start.empty()) {
      return code;
    }
    RestWhileIdle();
  }
}

void DispatchDesktopEvent(int code) {
  switch (code) {
    case desktop_code::kHelp:
      if (g_desktop_hooks.help != nullptr) {
        g_desktop_hooks.help(std::string(kGeneralHelpTopic), 60, 100);
      }
      return;
    case desktop_code::kOptions:
      if (g_desktop_hooks.options_dialog != nullptr) g_desktop_hooks.options_dialog();
      g_desktop.last_key.clear();
      return;
    case desktop_code::kQuit:
      Quit();
      return;
    case desktop_code::kStart:
      StartMenu();
      return;
    case desktop_code::kBackground:
      ColourRoleMenu(g_events.event_x, g_events.event_y);
      return;
    case desktop_code::kTaskBar:
      TaskBarMenu();
      return;
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
      RunQuickButton(code - 1, g_events.event_buttons == 2 ? 2 : 1);
      return;
    case desktop_code::kFileManager:
      if (PasswordRule(kProtectPrograms) && !SystemPasswordGiven()) return;
      OpenFileManager("");
      return;
    default:
      break;
  }
  if (g_desktop.last_key == "\t") {
    ColourRoleMenu(100, 400);
  } else if (g_desktop.quick_key != 0) {
    RunQuickButton(g_desktop.quick_key - '1', 1);
  } else if (g_desktop.quick_extended != 0) {
    const int n = g_desktop.quick_extended - kAltFirstDigitScan + 1;
    MovePointer(202 + 10, QuickButtonTop(n) + 10);
    RunQuickButton(n - 1, 2);
  }
}

void FinishDesktopTurn() {
  if (UnexpectedErrorPending()) {
    HandleUnexpectedError(TakeUnexpectedError());
    return;
  }
  if (g_config.resume_mode == 2 || g_desktop.file_manager_requested) {
    // A start in the File Manager goes through the same password as its
    // button; a return to it (resume mode 2) does not ask again.
    // The File Manager sees resume mode 2 while it opens, and so resumes.
    const bool asked = g_desktop.file_manager_requested && g_config.resume_mode != 2;
    g_desktop.file_manager_requested = false;
    if (!asked || !PasswordRule(kProtectPrograms) || SystemPasswordGiven()) OpenFileManager("");
    g_config.resume_mode = 0;
    // A saved set the File Manager did not take up goes now.
    TakeUpRestartRegionSet();
  }
  if (!g_launch.file_manager_start.empty()) {
    const std::string start_path = g_launch.file_manager_start;
    g_launch.file_manager_start.clear();
    OpenFileManager(start_path);
  }
  if (UnexpectedErrorPending()) {
    HandleUnexpectedError(TakeUnexpectedError());
    return;
  }
  if (QuickStartWanted() != g_desktop.quick_start_shown) {
    BuildDesktopRegions();
    PaintDesktopAndLogo(false);
  }
}

void HandleUnexpectedError(int number) {
  Tell("Unexpected error #" + std::to_string(number) + ", aborting.");
  DiscardAllOverlays();
  DiscardAllScreenImages();
  ResetEventState();
  PollEvent(1);
  SetPointerShape("pointer.dat", 0, 0);
  g_desktop.file_manager_requested = false;
  g_desktop.logo_drawn = true;
  BuildDesktopRegions();
  PaintDesktopAndLogo(false);
}

void RunDesktop() {
  StartDesktop();
  ShowStartupWarnings();
  for (;;) {
    const int code = WaitForDesktopEvent();
    if (!UnexpectedErrorPending()) DispatchDesktopEvent(code);
    FinishDesktopTurn();
  }
}
