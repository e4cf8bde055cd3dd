// A scripted headless run of the file dialog: the script (ORVANE_INPUT)
// drives one dialog after the other, in the order the arguments give their
// modes and search paths; each result is written as one line "MODE [PATH]" to
// the results file. The program directory gets the installation data it
// needs (fonts, pointer shapes, icons, help).
//
//   filedialog_demo PROGRAM-DIR RESULTS-FILE MODE SEARCH [MODE SEARCH ...]

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/settings.h"
#include "platform/display.h"
#include "platform/dos.h"
#include "platform/screen.h"
#include "toolkit/dropdown.h"
#include "toolkit/events.h"
#include "toolkit/filedialog.h"
#include "toolkit/fonts.h"
#include "toolkit/frames.h"
#include "toolkit/icons.h"
#include "toolkit/listbox.h"
#include "toolkit/msgbox.h"
#include "toolkit/regions.h"
#include "toolkit/textfield.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  if (argc < 5 || argc % 2 == 0) {
    std::fprintf(stderr,
                 "usage: filedialog_demo PROGRAM-DIR RESULTS MODE SEARCH [MODE SEARCH ...]\n");
    return 2;
  }
  const fs::path program = argv[1];
  std::error_code error;
  for (const char* name : {"pointer.dat", "i-bar.dat", "dblarrow.dat", "clock.dat", "folderc.ico",
                           "hardrive.ico", "cd-rom.ico", "floppy.ico", "floppy3.ico", "orvane.hlp",
                           "ORVANE.OVF", "ORVBOLD.OVF", "ORVNARR.OVF"})
    fs::copy_file(fs::path(ORVANE_BUILD_DATA) / name, program / name,
                  fs::copy_options::overwrite_existing, error);
  // The help file is looked for from the current directory, as under the shell.
  fs::current_path(program, error);
  LoadDriveMap();
  Result<std::string> dir = DosPathOfHost(program.string());
  if (!dir.ok()) return 2;
  g_settings.program_directory = dir.value + (dir.value.back() == '\\' ? "" : "\\");
  g_settings.work_directory = g_settings.program_directory;
  SetFontDirectory(g_settings.program_directory);
  SetIconDirectory(g_settings.program_directory);
  if (!SetGraphicsMode()) return 8;
  RegisterMsgboxHooks();
  RegisterListBoxHooks();
  RegisterDropDownHooks();
  RegisterTextFieldHooks();
  PollEvent(1);
  ClearOverlay();
  FillBox(0, 0, 639, 479, RoleColour(role::kMainBackground));

  std::ofstream results(argv[2], std::ios::trunc);
  for (int i = 3; i + 1 < argc; i += 2) {
    const int mode = std::atoi(argv[i]);
    int x = 50, y = 50;
    const std::string chosen = FileDialog(mode, argv[i + 1], x, y);
    results << mode << " [" << chosen << "]" << std::endl;
  }
  CloseDisplay();
  return 0;
}
