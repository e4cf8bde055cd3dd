#include "shell/launch.h"

#include <array>
#include <string>

#include "common/text_file.h"
#include "platform/dos.h"
#include "shell/config.h"

namespace {
constexpr int kResumeSettingCount = 14;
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
