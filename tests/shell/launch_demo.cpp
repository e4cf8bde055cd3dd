// The parameter dialog and the password prompt on a headless display, run by
// a script of its own that snaps both windows:
//
//   launch_demo OUTPUT-DIR
//
// writes OUTPUT-DIR/parameters.png (three prompts, the second empty, text
// typed into the first and third fields), OUTPUT-DIR/password.png (the item
// password prompt with four characters typed) and OUTPUT-DIR/newkey.png (the
// visible new-key prompt). Prints what each window returned.
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/settings.h"
#include "platform/display.h"
#include "platform/dos.h"
#include "platform/screen.h"
#include "platform/script.h"
#include "shell/launch.h"
#include "toolkit/events.h"
#include "toolkit/fonts.h"
#include "toolkit/frames.h"
#include "toolkit/msgbox.h"
#include "toolkit/password.h"
#include "toolkit/textfield.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: launch_demo OUTPUT-DIR\n");
    return 2;
  }
  const fs::path out = fs::absolute(argv[1]);
  fs::create_directories(out);
  const fs::path root =
      fs::temp_directory_path() / ("orvane_launch_demo_" + std::to_string(::getpid()));
  fs::create_directories(root);
  for (const char* name : {"ORVANE.OVF", "checkpas.ovl"})
    fs::copy_file(fs::path(ORVANE_BUILD_DATA) / name, root / name,
                  fs::copy_options::overwrite_existing);
  ::setenv("ORVANE_VIDEO", "headless", 1);
  ::setenv("ORVANE_DRIVES", ("C=" + root.string()).c_str(), 1);
  ::unsetenv("ORVANE_INPUT");

  std::ofstream(root / "script.txt")
      << "type report.txt\nkey Alt+3\ntype  -v \nsnap " << (out / "parameters.png").string()
      << "\nkey Enter\n"
      << "type abcd\nsnap " << (out / "password.png").string() << "\nkey Esc\n"
      << "type my key\nsnap " << (out / "newkey.png").string() << "\nkey Enter\n";

  OpenHeadlessDisplayForTest();
  LoadDriveMap();
  if (!StartScript((root / "script.txt").string(), 0)) return 3;
  SetGraphicsMode();
  g_settings.program_directory = "C:\\";
  g_settings.work_directory = "C:\\";
  SetFontDirectory("C:\\");
  RegisterMsgboxHooks();
  RegisterTextFieldHooks();
  PollEvent(1);
  FillBox(0, 0, 639, 479, RoleColour(role::kMainBackground));

  std::array<std::string, kParameterCount> fields{};
  bool accepted = ParameterDialog({"Report file:", "", "Options:", ""}, 3, fields);
  std::printf("parameters %s: \"%s\" \"%s\" \"%s\"\n", accepted ? "accepted" : "cancelled",
              fields[0].c_str(), fields[1].c_str(), fields[2].c_str());

  std::string stored = "secret";
  std::printf("password %d\n", AskPassword(stored, "Enter application's password."));
  std::string key;
  std::printf("new key %d: \"%s\"\n", AskPassword(key, kNewKeyPrompt), key.c_str());

  CloseDisplay();
  fs::remove_all(root);
  return 0;
}
