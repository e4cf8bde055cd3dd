#pragma once
// The desktop: what the user sees between programs, and the shell's main
// loop. StartShell hands over to RunDesktop, which never returns; the
// program ends from here (Quit), from a launch, or from a quick-access
// button.
//
// Screen layout (640 x 480, corners inclusive) and its hit regions:
//
//   region  element                 area                 code  key    look
//   0       Quit button             (0,0)-(50,20)        27    Esc    "Quit"
//   1       Help button             (590,0)-(640,20)     72    F1     "Help"
//   2       Start button            (0,450)-(70,480)     6     Space  IDRAWFILE=orvane2.drw
//   3       Options button          (570,450)-(640,480)  24    Alt+O  "Options..."
//   4       title bar               (50,0)-(590,20)      -     -      "O r v a n e !" in bold
//   5       task bar                (70,450)-(570,480)   12*   -      logo and clock
//   49      background              (0,21)-(640,449)     9*    Tab    "Main Background"
//   (* right button only; Tab reaches the background's menu as an unhandled key)
//
// Quick Start window, only while setting 17 (ShowQuickStart) is 1:
//
//   6-10    quick-access button n   (202,70+27n)-(438,90+27n)  n    digit n
//   11      File Manager button     (202,232)-(438,252)        10   Alt+F
//   12      title bar "Quick Start" (195,72)-(445,90)
//   13      body                    (195,90)-(445,259)
//   14      shadow                  (200,77)-(449,263)
//
// The title text and the logo are painted by the desktop itself over the
// title bar and the task bar. After painting them the desktop leaves the
// redraw flag of both regions at kDesktopPainted (2); the event loop sets 1
// when it marks them for redraw (a colour or font change) and 0 when it
// repaints them (a redraw of everything), so any other value tells the
// desktop to paint its own parts again.
//
// Unexpected errors (toolkit/toolkit.h, RaiseUnexpectedError) are taken after
// every poll and every dispatched action: the message "Unexpected error #" +
// number + ", aborting." is shown, the saved region sets and screen images are
// discarded, the event loop is reset and the desktop is built again.

#include <string>
#include <string_view>
#include <vector>

#include "platform/screen.h"

namespace desktop_region {
inline constexpr int kQuit = 0, kHelp = 1, kStart = 2, kOptions = 3, kTitleBar = 4, kTaskBar = 5,
                     kFirstQuickButton = 6, kFileManager = 11, kQuickTitle = 12, kQuickBody = 13,
                     kQuickShadow = 14, kBackground = 49;
}

namespace desktop_code {
inline constexpr int kQuit = 27, kHelp = 72, kStart = 6, kOptions = 24, kBackground = 9,
                     kTaskBar = 12, kFileManager = 10;
}

inline constexpr int kDesktopPainted = 2;  // redraw flag of the title bar and task bar
inline constexpr std::string_view kDesktopTitle = "O r v a n e !";
inline constexpr std::string_view kLogoWord = "Orvane!";
// The picture of the Start button, a pixel icon file of the program directory.
inline constexpr std::string_view kStartButtonIcon = "IDRAWFILE=orvane2.drw";
inline constexpr std::string_view kLogoVersion = "v1.8f";
inline constexpr std::string_view kGeneralHelpTopic = "General Help";
inline constexpr double kBannerSeconds = 2.0;

// The region of quick-access button n (1-5), and its top edge.
inline constexpr int QuickButtonRegion(int n) {
  return desktop_region::kFirstQuickButton + n - 1;
}
inline constexpr int QuickButtonTop(int n) {
  return 70 + 27 * n;
}

// The windows the desktop opens. Those a later module provides are empty
// until it registers them (an empty one does nothing); the others default to
// the toolkit and the Start menu, and tests replace them.
struct DesktopHooks {
  // Provided by the editors and the File Manager.
  void (*quick_button)(int button, int mouse_button) = nullptr;  // button 0-4; 1 left, 2 right
  void (*open_file_manager)(const std::string& start_path) = nullptr;
  void (*options_dialog)() = nullptr;
  void (*date_time_dialog)() = nullptr;
  // A role 0-27, or the negative of a region number of the current table.
  void (*colour_dialog)(int role) = nullptr;

  // Defaults from the toolkit and the Start menu.
  int (*start_menu)(std::string_view name, int x, int y) = nullptr;
  void (*help)(const std::string& topic, int x, int y) = nullptr;
  // True when the system password was typed correctly.
  bool (*ask_system_password)() = nullptr;
  // A pop-up menu at (x, y): the chosen item counted from 0, or -1.
  int (*popup_menu)(const std::vector<std::string>& items, int x, int y) = nullptr;
  void (*message)(const std::string& text) = nullptr;
  // Ends the program after Quit has tidied up (text mode, exit code 0).
  void (*end_program)() = nullptr;
};
extern DesktopHooks g_desktop_hooks;
void ResetDesktopHooks();  // the defaults again, the later modules' hooks empty

struct DesktopState {
  bool fresh_start = false;
  double banner_time_s = 0;
  int last_code = 0;
  std::string last_key;    // the last key left unhandled by the event loop
  char quick_key = 0;      // '1'-'5' when the last key was such a digit
  int quick_extended = 0;  // 120-124 when the last key was Alt+1 .. Alt+5
  bool file_manager_requested = false;
  bool logo_drawn = false;
  bool quick_start_shown = false;     // the Quick Start window's regions exist
  Drawing logo_picture, logo_shadow;  // the logo pictures, read once for drawing
};
extern DesktopState g_desktop;
void ResetDesktopState();

// Entry from StartShell; never returns.
[[noreturn]] void RunDesktop();

// The steps of RunDesktop, for the loop and for tests.
// Start: fresh-start check, toolkit set-up, regions, banner wait, drawing,
// the logo (animated on a fresh start) and the clock.
void StartDesktop();
// Defines the desktop's regions for the current value of setting 17. On the
// first build after a restart the saved "PAGE2DSK" set is taken up first, so
// that its files do not outlive the run.
void BuildDesktopRegions();
// Draws every region, the title text in the desktop font, and leaves the
// start font current.
void DrawDesktop();
// The logo at rest (after a return from a program), and the animated one.
void DrawStillLogo();
void AnimateLogo();
// Paints the desktop's own parts again when the event loop touched the
// regions beneath them; true when it did.
bool RepaintDesktopIfTouched();

// One turn of the main loop: wait for an event, dispatch it, then the
// follow-ups (File Manager requests, the Quick Start setting, errors).
int WaitForDesktopEvent();
// Notes the key the event loop left unhandled: the last key, and whether it
// was a digit 1-5 or Alt+1 .. Alt+5.
void NoteDesktopKey(const std::string& key);
void DispatchDesktopEvent(int code);
void FinishDesktopTurn();
// Shows the message of an unexpected error and builds the desktop again.
void HandleUnexpectedError(int number);

// The logo pictures in the drawing language, each drawn from the bottom-left
// pixel of the picture: the coloured planet and its black shadow, and the
// small sparkle that rides along while the logo slides.
std::string LogoPictureText();
std::string LogoShadowText();
std::string_view LogoSparkleText();
