// A scripted headless run of the icon editor. It opens the editor on a small
// desktop-like screen with the icon text given, and once the editor has
// closed it shows the result the way the Start menu shows an entry's icon
// (drawn with DrawIcon beside a title, a file reference read from the
// program directory), prints the result and waits for a click in the lower
// left corner. The input script comes from ORVANE_INPUT.
//
//   iconedit_demo PROGRAM_DIR MODE [ICON_TEXT]
//
// PROGRAM_DIR is a host directory holding the installation data (layouts,
// fonts, pointer shapes, help); it is also the work directory. Prints
// "result: TEXT" (bytes below 32 as \xNN) and "size: W x H".

#include <cstdio>
#include <string>

#include "common/item_buffer.h"
#include "common/settings.h"
#include "editors/iconedit.h"
#include "platform/dos.h"
#include "platform/screen.h"
#include "toolkit/events.h"
#include "toolkit/fonts.h"
#include "toolkit/help.h"
#include "toolkit/icons.h"
#include "toolkit/regions.h"
#include "toolkit/toolkit.h"

namespace {

constexpr int kQuitCode = 77;

std::string Shown(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c < 32 || c > 126) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += char(c);
    }
  }
  return out;
}

// A Start-menu-like entry: the icon at (x, y) and its title beside it.
void ShowEntry(const std::string& icon, int x, int y, const std::string& title) {
  FillBox(x - 4, y - 4, x + 180, y + 24, RoleColour(role::kMenuBgrd));
  DrawBox(x - 4, y - 4, x + 180, y + 24, 0);
  DrawIcon(icon, x, y, 4);
  SelectFontAssignment(kDefaultFontSlot);
  DrawText(title, x + 26, y + 15, RoleColour(role::kMenuTextForg));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: iconedit_demo PROGRAM_DIR MODE [ICON_TEXT]\n");
    return 2;
  }
  if (!SetGraphicsMode()) {
    std::fprintf(stderr, "iconedit_demo: no display\n");
    return 1;
  }
  Result<std::string> program = DosPathOfHost(argv[1]);
  if (!program.ok()) {
    std::fprintf(stderr, "iconedit_demo: no drive for %s\n", argv[1]);
    return 1;
  }
  std::string dir = program.value;
  if (dir.back() != '\\') dir += '\\';
  // The help file is looked for from the current directory, as in the shell.
  if (ChangeDrive(dir[0]) != DosError::kNone || ChangeDirectory(dir) != DosError::kNone) {
    std::fprintf(stderr, "iconedit_demo: cannot enter %s\n", argv[1]);
    return 1;
  }
  g_settings.program_directory = dir;
  g_settings.work_directory = dir;
  SetFontDirectory(dir);
  SetIconDirectory(dir);
  SetHelpFileName("orvane.hlp");
  StartToolkit();
  PollEvent(1);

  const int mode = std::stoi(argv[2]);
  const std::string passed = argc > 3 ? argv[3] : "";
  FillBox(0, 0, 639, 479, RoleColour(role::kMainBackground));
  ShowEntry(passed, 20, 40, "Before");
  ClearOverlay();
  DefineRegion(0, 0, 470, 10, 479, 0, kQuitCode, 1, kind::kPlain);

  int width = 0, height = 0;
  const std::string result = EditIcon(passed, mode, width, height);
  std::printf("result: %s\nsize: %d x %d\n", Shown(result).c_str(), width, height);
  std::fflush(stdout);

  ShowEntry(result, 20, 90, "After");
  if (mode == kIconBinaryMode) {
    // The binary icon the editor left in the item record buffer.
    const ImageBlock block(g_item_buffer.record.icon.begin(),
                           g_item_buffer.record.icon.begin() + 196);
    PutBlock(20, 140, block);
  }
  for (;;) {
    if (PollEvent(0) == kQuitCode) break;
  }
  return 0;
}
