// Set-up shared by the toolkit tests: a clean headless display with every
// toolkit module at its start state, a per-test program directory filled from
// the build's installation data, and input scripts.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "common/item_buffer.h"
#include "common/settings.h"
#include "platform/clipboard.h"
#include "platform/display.h"
#include "platform/dos.h"
#include "platform/input.h"
#include "platform/screen.h"
#include "platform/script.h"
#include "toolkit/dropdown.h"
#include "toolkit/events.h"
#include "toolkit/fonts.h"
#include "toolkit/frames.h"
#include "toolkit/help.h"
#include "toolkit/listbox.h"
#include "toolkit/menus.h"
#include "toolkit/msgbox.h"
#include "toolkit/overlays.h"
#include "toolkit/regions.h"
#include "toolkit/textfield.h"

// Opens the headless display in graphics mode on a cleared screen and puts
// input, settings, fonts and every toolkit module back to their start state.
// Settings come before fonts (the font reset sets the default font names);
// hooks are registered by the caller afterwards.
inline void ResetToolkitForTest() {
  OpenHeadlessDisplayForTest();
  ResetInputForTest();
  ResetClipboardForTest();
  SetGraphicsMode();
  ResetScreenState();
  ClearScreen();
  ResetSharedSettings();
  ResetFontState();
  ResetFramesState();
  ResetOverlaysState();
  ClearOverlay();
  ResetEventState();
  g_event_hooks = EventHooks{};
  ResetMsgboxState();
  ResetMenusState();
  ResetTextFieldState();
  ResetListBoxState();
  ResetDropDownState();
  ResetHelpState();
  ClearItemBuffer();
}

// A fresh, empty directory under the system temporary directory, named from
// `prefix`, the process id and the running test's suite and name (anything but
// letters and digits becomes "_").
inline std::filesystem::path MakeTestDirectory(const std::string& prefix) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "_" + info->name();
  for (char& ch : name)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    (prefix + "_" + std::to_string(getpid()) + "_" + name);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// Copies files of the build's installation data into `dir`.
inline void CopyBuildData(const std::filesystem::path& dir,
                          std::initializer_list<const char*> names) {
  for (const char* name : names)
    std::filesystem::copy_file(std::filesystem::path(ORVANE_BUILD_DATA) / name, dir / name);
}

// Writes the four pointer shapes the event loop loads, each all screen mask
// and no cursor mask.
inline void WriteBlankPointerShapes(const std::filesystem::path& dir) {
  for (const char* name : {"pointer.dat", "i-bar.dat", "dblarrow.dat", "clock.dat"}) {
    std::ofstream shape(dir / name, std::ios::binary);
    for (int row = 0; row < 16; ++row)
      shape << "65535, 0\r\n";
  }
}

// The DOS path of a host directory, ending in "\".
inline Result<std::string> DosDirectoryOf(const std::filesystem::path& host) {
  Result<std::string> dos = DosPathOfHost(host.string());
  if (dos.ok() && dos.value.back() != '\\') dos.value += "\\";
  return dos;
}

// Makes `dos_dir` (ending in "\") the program directory and the font
// directory, and `dos_dir` followed by `work_subdir` the work directory.
inline void UseProgramDirectory(const std::string& dos_dir, const std::string& work_subdir = "") {
  g_settings.program_directory = dos_dir;
  g_settings.work_directory = dos_dir + work_subdir;
  SetFontDirectory(dos_dir);
}

// The usual program directory of a test: a fresh test directory (`host`)
// holding the named files of the installation data and, when `work_subdir`
// is given, that subdirectory; made the program, work and font directory as
// UseProgramDirectory does. Returns its DOS path, ending in "\".
inline Result<std::string> MakeProgramDirectory(const std::string& prefix,
                                                std::initializer_list<const char*> build_files,
                                                std::filesystem::path& host,
                                                const std::string& work_subdir = "") {
  host = MakeTestDirectory(prefix);
  if (!work_subdir.empty()) std::filesystem::create_directories(host / work_subdir);
  CopyBuildData(host, build_files);
  Result<std::string> dos = DosDirectoryOf(host);
  if (dos.ok()) UseProgramDirectory(dos.value, work_subdir.empty() ? "" : work_subdir + "\\");
  return dos;
}

// Writes `text` as an input script file and starts it; false when it would
// not start.
inline bool StartTestScript(const std::filesystem::path& path, const std::string& text,
                            int64_t epoch_s = 0) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  return StartScript(path.string(), epoch_s);
}

// The line the script reader is at once it has read every line of `text`
// (that is, when it reaches a line appended after it).
inline int64_t ScriptLinesOf(const std::string& text) {
  int64_t lines = 1;
  for (char c : text)
    lines += c == '\n' ? 1 : 0;
  return lines;
}

// Polls the event loop until the script has reached line `script_lines` and
// then `extra_polls` more times (20000 polls at most); returns the event codes.
inline std::vector<int> PollUntilScriptLine(int64_t script_lines, int extra_polls = 40) {
  std::vector<int> codes;
  int after = 0;
  for (int i = 0; i < 20000 && after < extra_polls; ++i) {
    const int code = PollEvent(0);
    if (code != 0) codes.push_back(code);
    if (Display().script_line >= script_lines) ++after;
  }
  return codes;
}
