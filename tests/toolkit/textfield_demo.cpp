// A scripted headless run of a small window with four text fields: typing,
// selecting with the mouse (the long field scrolls while the pointer is held
// beyond its right edge), Tab, a state-3 field that stops at its width, and
// the right-button context menu copying and pasting through the clipboard.
// The first field is made as dialogs made in code make theirs (any button,
// acting at the press), the others as layouts make them.
// Writes PNG snapshots into the output directory (default
// /tmp/orvane_textfield_demo) and ends when the script clicks the corner.
//
//   textfield_demo [output-directory]

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/settings.h"
#include "platform/dos.h"
#include "platform/screen.h"
#include "toolkit/events.h"
#include "toolkit/fonts.h"
#include "toolkit/frames.h"
#include "toolkit/menus.h"
#include "toolkit/msgbox.h"
#include "toolkit/regions.h"
#include "toolkit/textfield.h"

namespace {

// PollEvent returns this when the corner region is clicked, and the loop in main then ends. It
// must differ from the field codes 11 to 14, or a Tab into a field could end the run.
constexpr int kQuitCode = 77;

// Clears the slot before filling it, so nothing of an earlier region stays behind. The result
// refers to the slot itself, not to a copy: main sets codes and states through it and reads the
// edited labels from it at the end.
HitRegion& Define(int n, int x1, int y1, int x2, int y2, int kind, const std::string& label) {
  HitRegion& r = g_overlay.regions[static_cast<size_t>(n)];
  r = HitRegion{};
  r.x1 = static_cast<int16_t>(x1);
  r.y1 = static_cast<int16_t>(y1);
  r.x2 = static_cast<int16_t>(x2);
  r.y2 = static_cast<int16_t>(y2);
  r.kind = static_cast<int16_t>(kind);
  r.label = label;
  r.button = 1;
  r.action = 1;
  r.redraw = 1;
  return r;
}

const char* const kScript = R"(# Type into the empty field
click 260 149
type Hello, world
snap 1-typed.png
# Drag over the long field and hold the pointer beyond its right edge
move 236 189
down
move 300 189
move 470 189
move 470 190
up
snap 2-selected.png
# Tab removes the selected text and goes on to the state-3 field (the
# read-only one is passed over); type more than it holds
key Tab
type 0123456789012345678901234567890123456789
snap 3-full.png
# Back in the first field: the caret to the comma, delete around it, type
click 250 149
key Home
key Right
key Right
key Right
key Right
key Right
key Backspace
key Del
type !
snap 4-edited.png
# Drag over "world" in the first field, then open its context menu
move 264 145
down
move 280 145
move 310 145
up
snap 5-dragged.png
click 300 145 right
wait 0.2
snap 6-menu.png
# Up from "Select All" passes over the greyed "Paste" to "Copy"
key Up
key Enter
# Select the whole short field and paste over it from its menu
click 400 265
key Ctrl+A
click 400 265 right
wait 0.2
snap 7-menu-paste.png
key Up
key Enter
wait 0.2
snap 8-pasted.png
click 635 475
)";

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  const fs::path out = argc > 1 ? fs::path(argv[1]) : fs::path("/tmp/orvane_textfield_demo");
  std::error_code error;
  fs::create_directories(out, error);
  const fs::path script = out / "script.txt";
  std::ofstream(script) << kScript;
  setenv("ORVANE_VIDEO", "headless", 1);
  setenv("ORVANE_INPUT", script.c_str(), 1);

  if (!SetGraphicsMode()) {
    std::fprintf(stderr, "textfield_demo: no display\n");
    return 1;
  }
  Result<std::string> data = DosPathOfHost(ORVANE_BUILD_DATA);
  if (!data.ok()) {
    std::fprintf(stderr, "textfield_demo: no drive for %s\n", ORVANE_BUILD_DATA);
    return 1;
  }
  std::string program_directory = data.value;
  if (program_directory.back() != '\\') program_directory += '\\';
  g_settings.program_directory = program_directory;
  Result<std::string> work = DosPathOfHost(out.string());
  g_settings.work_directory = work.ok() ? work.value + "\\" : program_directory;
  SetFontDirectory(program_directory);
  RegisterMsgboxHooks();
  RegisterMenuHooks();
  RegisterTextFieldHooks();
  PollEvent(1);

  FillBox(0, 0, 639, 479, RoleColour(role::kMainBackground));
  ClearOverlay();
  Define(0, 630, 470, 639, 479, kind::kPlain, "").code = kQuitCode;
  HitRegion& name = Define(1, 230, 136, 420, 154, kind::kTextField, "");
  name.code = 11;
  name.button = 0;
  name.action = 0;
  HitRegion& path = Define(2, 230, 176, 420, 194, kind::kTextField,
                           "C:\\ORVANE\\PROGRAMS\\A\\RATHER\\LONG\\PATH\\TO\\A\\PROGRAM.EXE");
  path.code = 12;
  HitRegion& locked = Define(3, 230, 216, 420, 234, kind::kTextField, "Read-only text");
  locked.state = 1;
  locked.code = 13;
  HitRegion& limited = Define(4, 230, 256, 420, 274, kind::kTextField, "");
  limited.state = 3;
  limited.code = 14;
  Define(5, 120, 150, 220, 160, kind::kLabel, "Name:");
  Define(6, 120, 190, 220, 200, kind::kLabel, "Command:");
  Define(7, 120, 230, 220, 240, kind::kLabel, "Fixed:");
  Define(8, 120, 270, 220, 280, kind::kLabel, "Short:");
  Define(9, 100, 100, 460, 120, kind::kTitleBar, "T e x t   F i e l d s");
  Define(10, 100, 100, 460, 300, kind::kWindowBackground, "");
  g_overlay.focused_field = 1;

  for (;;) {
    const int code = PollEvent(0);
    if (code == kQuitCode) break;
  }
  std::printf("name \"%s\", command \"%s\", short \"%s\"\n", name.label.c_str(), path.label.c_str(),
              limited.label.c_str());
  return 0;
}
