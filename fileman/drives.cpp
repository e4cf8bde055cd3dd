// The File Manager's drive list.
#include "fileman/drives.h"

DriveTable g_drives;

void ResetDriveTable() {
  g_drives = DriveTable{};
}

std::string DriveItemText(const DriveTableEntry& entry) {
  return entry.drive + "{" + entry.label + "}";
}

std::string DriveLabelText(std::string_view volume_label) {
  std::string out;
  for (char c : volume_label) {
    if (c == '.') continue;
    out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  size_t first = out.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  size_t last = out.find_last_not_of(' ');
  return out.substr(first, last - first + 1);
}
