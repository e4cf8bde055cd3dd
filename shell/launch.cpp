#include "shell/launch.h"

#include <array>
#include <string>

#include "common/text_file.h"
#include "platform/dos.h"
#include "shell/config.h"
#include "toolkit/frames.h"
#include "toolkit/overlays.h"

LaunchState g_launch;

void ResetLaunchState() {
  g_launch = LaunchState{};
}

namespace {

constexpr int kResumeSettingCount = 14;

struct Band {
  const char* name;
  int y1, y2;
};
constexpr std::array<Band, kScreenBandCount> kBands = {{{"ovscr001.bin", 0, 96},
                                                        {"ovscr002.bin", 97, 192},
                                                        {"ovscr003.bin", 193, 288},
                                                        {"ovscr004.bin", 289, 384},
                                                        {"ovscr005.bin", 385, 479}}};

std::string WithBackslash(std::string_view directory) {
  std::string result(directory);
  if (!result.empty() && result.back() != '\\') result += '\\';
  return result;
}

std::string Trimmed(std::string_view text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

bool HoldsLineEnd(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos;
}

}  // namespace

// ---- The restart batch file ------------------------------------------------

std::vector<std::string> RestartBatchLines(const RestartBatch& batch) {
  // The call the note line stands before (0-based).
  int note_before = -1;
  if (batch.note) {
    if (batch.commands[1].empty()) {
      note_before = 0;
    } else if (!batch.commands[2].empty()) {
      note_before = 2;
    } else {
      note_before = 1;
    }
  }
  std::vector<std::string> lines = {"@echo off"};
  for (int n = 0; n < 3; ++n) {
    if (n == note_before)
      lines.push_back("echo " + batch.note_directory + " >" + std::string(kNoteFileName));
    lines.push_back("call " + batch.commands[static_cast<size_t>(n)]);
  }
  if (batch.note) lines.push_back("del " + std::string(kNoteFileName) + " >nul");
  const std::string& directory = batch.current_directory;
  lines.push_back(directory.substr(0, 2));
  std::string rest = directory.size() > 2 ? directory.substr(2) : std::string("\\");
  lines.push_back("cd " + rest);
  if (batch.shell_ends) lines.push_back("orvane");
  return lines;
}

DosError WriteRestartBatch(const RestartBatch& batch, std::string_view dos_directory,
                           std::string* message) {
  std::string directory = WithBackslash(dos_directory);
  DosError error = DosError::kNone;
  std::string text;
  for (const std::string& line : RestartBatchLines(batch)) {
    // A line end inside a value would make lines of its own.
    if (HoldsLineEnd(line)) error = DosError::kBadFileName;
    text += line + "\r\n";
  }
  if (error == DosError::kNone)
    error = CreatePrivateFile(directory + std::string(kRestartBatchName), text);
  if (error != DosError::kNone && message != nullptr)
    *message = "Cannot write " + std::string(kRestartBatchName) + " in " + directory;
  return error;
}

// ---- Parameters --------------------------------------------------------------

int LastParameterPrompt(const std::array<std::string, kParameterCount>& prompts) {
  for (int n = kParameterCount; n >= 1; --n) {
    if (!prompts[static_cast<size_t>(n - 1)].empty()) return n;
  }
  return 0;
}

std::string SubstituteParameters(std::string_view command,
                                 const std::array<std::string, kParameterCount>& fields,
                                 int count) {
  std::string result;
  for (size_t i = 0; i < command.size(); ++i) {
    if (command[i] == '%' && i + 1 < command.size()) {
      int n = command[i + 1] - '0';
      if (n >= 1 && n <= count && n <= kParameterCount) {
        result += ' ';
        result += Trimmed(fields[static_cast<size_t>(n - 1)]);
        ++i;
        continue;
      }
    }
    result += command[i];
  }
  return result;
}

// ---- The note directory ------------------------------------------------------

std::string FindNoteDirectory(std::string_view current_directory) {
  return FindNoteDirectoryIn(GetEnvironment("TEMP"), current_directory);
}

std::string FindNoteDirectoryIn(std::string_view temp, std::string_view current_directory) {
  std::string result = WithBackslash(current_directory);
  if (temp.size() > 1) {
    bool entered = true;
    if (temp[1] == ':') entered = ChangeDrive(temp[0]) == DosError::kNone;
    if (entered) entered = ChangeDirectory(temp) == DosError::kNone;
    std::string there = entered ? CurrentDirectory() : std::string();
    if (!there.empty()) {
      there = WithBackslash(there);
      std::string test_file = there + "test.fil";
      if (CreatePrivateFile(test_file, "") == DosError::kNone &&
          DeleteFile(test_file) == DosError::kNone) {
        result = there;
      }
    }
  }
  if (current_directory.size() >= 2 && current_directory[1] == ':')
    ChangeDrive(current_directory[0]);
  ChangeDirectory(current_directory);
  return result;
}

// ---- The screen while the shell waits ---------------------------------------

bool SaveScreenBands(std::string_view dos_directory) {
  std::string directory = WithBackslash(dos_directory);
  bool saved = true;
  for (const Band& band : kBands) {
    if (ScreenImage(directory + band.name, 5, 0, band.y1, 639, band.y2) != DosError::kNone)
      saved = false;
  }
  return saved;
}

bool RestoreScreenBands(std::string_view dos_directory) {
  std::string directory = WithBackslash(dos_directory);
  bool restored = true;
  for (const Band& band : kBands) {
    std::string file = directory + band.name;
    if (ScreenImage(file, 6, 0, band.y1, 639, band.y2) != DosError::kNone) restored = false;
    DeleteFile(file);
  }
  return restored;
}

// ---- The hand-over -----------------------------------------------------------

HandOverResult SaveResumeState(int mode, const std::vector<std::string>& file_manager_lines) {
  HandOverResult result;
  bool overlay_saved = false;
  std::string resume_file = g_settings.program_directory + std::string(kResumeFileName);
  auto fail = [&](DosError error, std::string message) {
    DeleteFile(resume_file);
    if (!g_launch.batch_file.empty()) DeleteFile(g_launch.batch_file);
    g_launch.batch_file.clear();
    g_launch.launch_pending = false;
    // Saving cleared the table's shortcut keys; the shell goes on with it.
    if (overlay_saved) MouseOverlay(kRestartOverlayName, 2);
    result.error = error;
    result.message = std::move(message);
    return result;
  };

  DosError error = MouseOverlay(kRestartOverlayName, 1);
  if (error != DosError::kNone)
    return fail(error, "Cannot save the desktop in " + g_settings.work_directory);
  overlay_saved = true;
  CloseAllFiles();

  TextWriter writer;
  WriteItemLine(writer, g_settings.work_directory);
  WriteNumberLine(writer, mode);
  for (int n = 1; n <= kResumeSettingCount; ++n)
    WriteNumberLine(writer, g_config.settings[static_cast<size_t>(n)]);
  if (mode == 2) {
    for (const std::string& line : file_manager_lines)
      WriteLine(writer, line);
  }
  error = SaveTextFile(writer, resume_file);
  if (error != DosError::kNone) return fail(error, "Cannot write " + resume_file);

  if (g_config.config_changed) {
    ConfigWriteResult written = WriteMainConfig();
    if (!written.ok()) return fail(written.error, "Cannot write " + written.file);
    g_config.config_changed = false;
  }
  return result;
}

HandOverResult WriteResumeFile(int mode, const std::vector<std::string>& file_manager_lines) {
  HandOverResult result = SaveResumeState(mode, file_manager_lines);
  if (result.ok()) ExitProgram(0);
  return result;
}

int CheckResumeFile() {
  g_config.resume_mode = 0;
  g_config.resume_work_directory.clear();
  g_config.restore_region_set.clear();

  std::string resume_file = g_settings.program_directory + "Page2Dsk.rsm";
  if (!FileExists(resume_file)) return 0;
  Result<TextReader> opened = OpenTextFile(resume_file);
  if (!opened.ok()) return 0;
  TextReader& reader = opened.value;

  std::string directory = ReadItem(reader);
  if (directory.empty()) return 0;
  if (directory.back() != '\\') directory += '\\';
  // Everything the restart needs must still be there; otherwise start fresh.
  if (!FileExists(directory + "0.ovm") || !FileExists(directory + "PAGE2DSK.gmt") ||
      !FileExists(directory + "PAGE2DSK.gxt")) {
    return 0;
  }

  if (AtEnd(reader)) return 0;
  long mode = ReadNumberItem(reader);
  if (mode != 1 && mode != 2) return 0;
  std::array<int, kResumeSettingCount> values{};
  for (int& value : values) {
    if (AtEnd(reader)) return 0;
    value = static_cast<int>(ReadNumberItem(reader));
  }

  // The settings are read again from "orvane.ini" right after this.
  for (int n = 1; n <= kResumeSettingCount; ++n)
    g_config.settings[n] = values[n - 1];
  g_config.resume_mode = static_cast<int>(mode);
  g_config.resume_work_directory = directory;
  g_config.restore_region_set = "PAGE2DSK";
  if (mode == 1) DeleteFile(resume_file);
  return g_config.resume_mode;
}
