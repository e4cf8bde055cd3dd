// DOS services over the host: directory entries, volume labels, free space.
#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "platform/dos.h"
#include "platform/dos_state.h"

using namespace dos_internal;

namespace {

bool ShowableName(std::string_view name) {
  for (char c : name) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (c == '\\' || byte < 0x20 || byte == 0x7f) return false;
  }
  return !name.empty();
}

void DosDateTime(time_t when, uint16_t& dos_date, uint16_t& dos_time) {
  tm local{};
  localtime_r(&when, &local);
  int year = local.tm_year + 1900;
  if (year < 1980) {
    dos_date = (1 << 5) | 1;
    dos_time = 0;
    return;
  }
  if (year > 2107) {
    dos_date = static_cast<uint16_t>((127 << 9) | (12 << 5) | 31);
    dos_time = static_cast<uint16_t>((23 << 11) | (59 << 5) | 29);
    return;
  }
  dos_date =
      static_cast<uint16_t>(((year - 1980) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
  dos_time = static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) |
                                   (std::min(local.tm_sec, 59) / 2));
}

bool UserMayWrite(const struct stat& st) {
  if (st.st_uid == geteuid()) return (st.st_mode & S_IWUSR) != 0;
  if (st.st_gid == getegid()) return (st.st_mode & S_IWGRP) != 0;
  return (st.st_mode & S_IWOTH) != 0;
}

uint8_t AttributesOf(std::string_view name, const struct stat& st) {
  uint8_t bits = 0;
  if (!name.empty() && name.front() == '.') bits |= attr::kHidden;
  if (S_ISDIR(st.st_mode)) {
    bits |= attr::kDirectory;
  } else if (S_ISREG(st.st_mode)) {
    bits |= attr::kArchive;
  } else {
    bits |= attr::kSystem;
  }
  if (!UserMayWrite(st)) bits |= attr::kReadOnly;
  return bits;
}

DirEntry EntryOf(std::string_view name, const struct stat& st) {
  DirEntry entry;
  entry.name = std::string(name);
  entry.attributes = AttributesOf(name, st);
  entry.size = S_ISREG(st.st_mode) ? static_cast<int64_t>(st.st_size) : 0;
  DosDateTime(st.st_mtime, entry.dos_date, entry.dos_time);
  return entry;
}

bool MaskAllows(uint8_t attributes, uint8_t mask) {
  const uint8_t special = attr::kHidden | attr::kSystem | attr::kDirectory;
  return (attributes & special & ~mask) == 0;
}

}  // namespace

Result<std::vector<DirEntry>> ListDirectory(std::string_view dos_pattern, uint8_t attribute_mask) {
  using ListResult = Result<std::vector<DirEntry>>;
  Result<DosPath> parsed = ParseDosPath(dos_pattern);
  if (!parsed.ok()) return ListResult::Fail(parsed.error);
  std::vector<DirEntry> entries;
  if (attribute_mask == attr::kVolume) {
    DirEntry label;
    label.name = VolumeLabel(parsed.value.drive);
    label.attributes = attr::kVolume;
    if (!label.name.empty()) entries.push_back(label);
    return ListResult{entries};
  }
  // The pattern is the text after the last separator, as given (a trailing
  // separator leaves an empty pattern, which matches nothing).
  std::string_view text = dos_pattern;
  if (text.size() >= 2 && text[1] == ':') text.remove_prefix(2);
  size_t cut = text.find_last_of("\\/");
  std::string pattern(cut == std::string_view::npos ? text : text.substr(cut + 1));
  DosPath dir_path;
  Result<DosPath> dir_parsed =
      ParseDosPath(std::string{parsed.value.drive, ':'} +
                   std::string(text.substr(0, cut == std::string_view::npos ? 0 : cut + 1)) + ".");
  if (!dir_parsed.ok()) return ListResult::Fail(dir_parsed.error);
  dir_path = dir_parsed.value;
  Result<HostResolution> dir = ResolveDosPath(dir_path);
  if (!dir.ok()) return ListResult::Fail(dir.error);
  struct stat dir_stat;
  if (stat(dir.value.host.c_str(), &dir_stat) != 0 || !S_ISDIR(dir_stat.st_mode)) {
    return ListResult::Fail(DosError::kPathNotFound);
  }
  DIR* handle = opendir(dir.value.host.c_str());
  if (handle == nullptr) return ListResult::Fail(ErrorFromErrno(errno, errno == ENOENT));
  std::vector<DirEntry> found;
  while (dirent* item = readdir(handle)) {
    std::string_view name = item->d_name;
    if (name == "." || name == ".." || !ShowableName(name)) continue;
    if (pattern.empty() || !MatchWildcard(pattern, name)) continue;
    std::string host = JoinHost(dir.value.host, name);
    struct stat st;
    if (stat(host.c_str(), &st) != 0) {
      if (lstat(host.c_str(), &st) != 0) continue;
      st.st_mode = (st.st_mode & ~S_IFMT) | S_IFSOCK;  // a dangling link counts as system
    }
    DirEntry entry = EntryOf(name, st);
    if (MaskAllows(entry.attributes, attribute_mask)) found.push_back(entry);
  }
  closedir(handle);
  std::sort(found.begin(), found.end(), [](const DirEntry& a, const DirEntry& b) {
    std::string la = LowerText(a.name);
    std::string lb = LowerText(b.name);
    return la != lb ? la < lb : a.name < b.name;
  });
  if ((attribute_mask & attr::kDirectory) != 0 && !dir_path.parts.empty()) {
    for (const char* dots : {".", ".."}) {
      if (pattern.empty() || !MatchWildcard(pattern, dots)) continue;
      DirEntry entry = EntryOf(dots, dir_stat);
      entry.attributes = attr::kDirectory;
      entries.push_back(entry);
    }
  }
  entries.insert(entries.end(), found.begin(), found.end());
  return ListResult{entries};
}

DosError FindFirst(std::string_view dos_pattern, uint8_t attribute_mask, FindState& state,
                   DirEntry& entry) {
  state = FindState{};
  Result<std::vector<DirEntry>> listed = ListDirectory(dos_pattern, attribute_mask);
  if (!listed.ok()) return listed.error;
  state.entries = std::move(listed.value);
  return FindNext(state, entry);
}

DosError FindNext(FindState& state, DirEntry& entry) {
  if (state.next >= state.entries.size()) return DosError::kFileNotFound;
  entry = state.entries[state.next++];
  return DosError::kNone;
}

std::string VolumeLabel(char drive) {
  const DriveInfo* info = FindDrive(drive);
  if (info == nullptr) return {};
  if (!info->label.empty()) return info->label.substr(0, 11);
  return std::string(HostBaseName(info->host_root).substr(0, 11));
}

Result<int64_t> FreeSpace(char drive) {
  const DriveInfo* info = FindDrive(drive);
  if (info == nullptr) return Result<int64_t>::Fail(DosError::kPathNotFound);
  struct statvfs vfs;
  if (statvfs(info->host_root.c_str(), &vfs) != 0) {
    return Result<int64_t>::Fail(ErrorFromErrno(errno == ENOENT ? ENXIO : errno));
  }
  return Result<int64_t>{static_cast<int64_t>(vfs.f_bavail) * static_cast<int64_t>(vfs.f_frsize)};
}
