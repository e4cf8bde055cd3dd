// Scripted demonstration of the Start menu: a small menu set is written into
// a private work directory, the root menu opens over a plain desktop, a group
// is opened with the keys and the screen is snapped with the group open.
//   ORVANE_VIDEO=headless shell_startmenu_demo OUT.png [ENV2 ENV3 ENV4]
// The three optional numbers set environment flags 2, 3 and 4. Every launch
// the menu asks for is printed on standard output instead of being run.

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/settings.h"
#include "common/text_file.h"
#include "platform/display.h"
#include "platform/dos.h"
#include "platform/input.h"
#include "platform/screen.h"
#include "platform/script.h"
#include "shell/config.h"
#include "shell/startmenu.h"
#include "toolkit/events.h"
#include "toolkit/fonts.h"
#include "toolkit/icons.h"

namespace fs = std::filesystem;

namespace {

int PrintLaunch(int position) {
  std::printf("launch %s:%d %s\n", g_start_menu.name.c_str(), position,
              g_start_menu.items[static_cast<size_t>(position)].title.c_str());
  return 0;
}

MenuItem Program(const std::string& title, const std::string& command, const std::string& icon,
                 int kind = menu_kind::kDosProgram) {
  MenuItem item;
  item.title = title;
  item.commands[0] = command;
  item.icon = icon;
  item.kind = kind;
  return item;
}

MenuItem Group(const std::string& title) {
  MenuItem item;
  item.title = title;
  item.kind = menu_kind::kGroup;
  return item;
}

void WriteMenu(const std::string& name, const std::vector<MenuItem>& items) {
  g_start_menu.items.fill(MenuItem{});
  g_start_menu.extra_lines.clear();
  for (size_t i = 0; i < items.size(); ++i)
    g_start_menu.items[i] = items[i];
  if (WriteMenuFile(name) != DosError::kNone)
    std::fprintf(stderr, "cannot write %s\n", name.c_str());
}

// An 18 x 16 pixel icon: a frame of colour `edge` around a face of colour `face`.
std::string BoxIcon(char edge, char face) {
  std::string icon = "IDRAW018016";
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 18; ++x)
      icon += (x == 0 || y == 0 || x == 17 || y == 15) ? edge : (y < 4 ? 'E' : face);
  return icon;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUT.png [ENV2 ENV3 ENV4]\n", argv[0]);
    return 2;
  }
  const fs::path out = fs::absolute(argv[1]);
  const fs::path root =
      fs::temp_directory_path() / ("orvane-startmenu-demo-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "prog");
  fs::create_directories(root / "temp");
  fs::copy_file(fs::path(ORVANE_BUILD_DATA) / "ORVANE.OVF", root / "prog" / "ORVANE.OVF");
  for (const char* shape : {"pointer.dat", "clock.dat", "i-bar.dat", "dblarrow.dat"}) {
    std::error_code ignored;
    fs::copy_file(fs::path(ORVANE_BUILD_DATA) / shape, root / "prog" / shape, ignored);
  }
  ::setenv("ORVANE_DRIVES", ("C=" + root.string()).c_str(), 1);
  LoadDriveMap();
  ChangeDrive('C');
  ChangeDirectory("C:\\prog");

  ResetShellConfig();
  g_settings.program_directory = "C:\\prog\\";
  g_settings.work_directory = "C:\\temp\\";
  for (int flag = 2; flag <= 4 && flag < argc; ++flag)
    g_settings.environment_flags[static_cast<size_t>(flag)] = std::atoi(argv[flag]);
  SetFontDirectory("C:\\prog\\");
  SetIconDirectory("C:\\prog\\");
  g_config.group_icon = BoxIcon('7', '>');

  // The menu set: a root with programs and two groups, one of them nested.
  WriteMenu(
      "0",
      {Program("File Manager", "C:\\*.*", BoxIcon('7', '?'), menu_kind::kFileManShortcut),
       Program("Terminal", "sh", BoxIcon('7', '8')),
       Program("Text Editor", "vi %1", BoxIcon('7', 'F')), Group("Accessories"), Group("System")});
  WriteMenu("D", {Program("Calculator", "bc -l", BoxIcon('7', 'B')),
                  Program("Calendar", "cal", BoxIcon('7', 'C')), Group("Games")});
  WriteMenu("DC", {Program("Tumbler", "tumbler", BoxIcon('7', 'D'), menu_kind::kOrvaneProgram)});
  WriteMenu("E", {Program("Disk Space", "df -h", BoxIcon('7', 'A'))});

  if (!SetGraphicsMode()) {
    std::fprintf(stderr, "no display\n");
    return 1;
  }
  FillBox(0, 0, 639, 449, RoleColour(role::kMainBackground));
  FillBox(0, 450, 639, 479, RoleColour(role::kStatusBarBgrd));
  DrawBox(0, 450, 70, 479, 0);
  SelectFontAssignment(kMenuFontSlot);
  DrawText("Start", 14, 469, 0);

  // Up three times selects "Accessories" (position 3), Right opens it, Up
  // twice selects "Games" and Right opens that too.
  const fs::path script = root / "startmenu.script";
  std::ofstream(script) << "key Up\nkey Up\nkey Up\nkey Right\nkey Up\nkey Up\nkey Right\n"
                        << "wait 0.2\nsnap " << out.string() << "\n"
                        << "key Esc\nkey Esc\nkey Esc\nwait 0.1\n";
  ResetStartMenu();
  g_start_menu_hooks.launch = PrintLaunch;
  StartScript(script.string(), 0);
  PollEvent(1);
  const int result = ShowStartMenu("0", 0, 449);
  std::printf("result %d\n", result);
  fs::remove_all(root);
  return 0;
}
