// DOS services over the host: directory entries, volume labels, free space.
#include <dirent.h>
#include <fcntl.h>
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

// Answers DOS directory and free-space requests from the host file system. A listing splits the
// DOS pattern into directory and wildcard, resolves the directory to a host path, then turns each
// matching name's stat data into an entry with DOS attributes, date and time. FindFirst takes a
// whole listing as a snapshot and FindNext hands it out one entry at a time, so FindFirst has to
// come first. The second half works on exact host names instead and keeps link identity apart from
// what a link points to; both halves share the attribute, date and mask helpers.
bool ShowableName(std::string_view name) {
  for (char c : name) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (c == '\\' || byte < 0x20 || byte == 0x7f) return false;
  }
  return !name.empty();
}

// Packs local time into the two DOS words. 1999-12-31 23:59:58 gives the date (19 << 9) | (12 <<
// 5) | 31 = 10143 and the time (23 << 11) | (59 << 5) | 29 = 49021.
void DosDateTime(time_t when, uint16_t& dos_date, uint16_t& dos_time) {
  tm local{};
  localtime_r(&when, &local);
  int year = local.tm_year + 1900;
  // The year field has seven bits and counts from 1980, so earlier dates become 1980-01-01
  // 00:00:00.
  if (year < 1980) {
    dos_date = (1 << 5) | 1;
    dos_time = 0;
    return;
  }
  // 1980 + 127 = 2107 is the last year that fits; later dates stick at its final two-second step
  // instead of wrapping round.
  if (year > 2107) {
    dos_date = static_cast<uint16_t>((127 << 9) | (12 << 5) | 31);
    dos_time = static_cast<uint16_t>((23 << 11) | (59 << 5) | 29);
    return;
  }
  dos_date =
      static_cast<uint16_t>(((year - 1980) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
  // Seconds are stored halved. A leap second reads as 60 and would give 30, so it is held to 59,
  // which gives 29.
  dos_time = static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) |
                                   (std::min(local.tm_sec, 59) / 2));
}

// The first class that fits decides alone: an owner without the owner write bit gets false even
// when group or others may write.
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
    // Neither a directory nor a regular file, so FIFOs, sockets and devices are hidden from a
    // listing unless the mask asks for system entries.
    bits |= attr::kSystem;
  }
  if (!UserMayWrite(st)) bits |= attr::kReadOnly;
  return bits;
}

DirEntry EntryOf(std::string_view name, const struct stat& st) {
  DirEntry entry;
  entry.name = std::string(name);
  entry.attributes = AttributesOf(name, st);
  // Only a regular file reports a size; a directory's own st_size has no meaning to a DOS caller.
  entry.size = S_ISREG(st.st_mode) ? static_cast<int64_t>(st.st_size) : 0;
  DosDateTime(st.st_mtime, entry.dos_date, entry.dos_time);
  return entry;
}

// An entry passes when each of its hidden, system and directory bits is also in the mask. A hidden
// directory (0x12) with mask 0x10 leaves 0x02 and is refused; mask 0x12 lets it through. Read-only
// and archive bits do not affect the result.
bool MaskAllows(uint8_t attributes, uint8_t mask) {
  const uint8_t special = attr::kHidden | attr::kSystem | attr::kDirectory;
  return (attributes & special & ~mask) == 0;
}

}  // namespace

Result<std::vector<DirEntry>> ListDirectory(std::string_view dos_pattern, uint8_t attribute_mask) {
  using ListResult = Result<std::vector<DirEntry>>;
  // Parsing the whole pattern checks it and settles the drive. Its components are not used,
  // because parsing drops "." and applies "..", which may themselves be the pattern.
  Result<DosPath> parsed = ParseDosPath(dos_pattern);
  if (!parsed.ok()) return ListResult::Fail(parsed.error);
  std::vector<DirEntry> entries;
  if (attribute_mask == attr::kVolume) {
    DirEntry label;
    label.name = VolumeLabel(parsed.value.drive);
    label.attributes = attr::kVolume;
    // A drive with no label gives an empty list, not an error.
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
  // The directory text is parsed again on the drive already found. For "C:\DOCS\*.TXT" it is
  // "C:\DOCS\.", whose "." is dropped; for "C:*.TXT" it is "C:.", the current directory of C:.
  Result<DosPath> dir_parsed =
      ParseDosPath(std::string{parsed.value.drive, ':'} +
                   std::string(text.substr(0, cut == std::string_view::npos ? 0 : cut + 1)) + ".");
  if (!dir_parsed.ok()) return ListResult::Fail(dir_parsed.error);
  dir_path = dir_parsed.value;
  Result<HostResolution> dir = ResolveDosPath(dir_path);
  if (!dir.ok()) return ListResult::Fail(dir.error);
  struct stat dir_stat;
  // Resolving does not fail for a missing directory, so existence is checked here. The same stat
  // data later dates the "." and ".." entries.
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
      // When lstat fails as well, the entry cannot be examined, for example because it was removed
      // since readdir, and it is left out.
      if (lstat(host.c_str(), &st) != 0) continue;
      st.st_mode = (st.st_mode & ~S_IFMT) | S_IFSOCK;  // a dangling link counts as system
    }
    DirEntry entry = EntryOf(name, st);
    if (MaskAllows(entry.attributes, attribute_mask)) found.push_back(entry);
  }
  closedir(handle);
  // Comparing raw bytes on a tie gives names that differ only in case a fixed order: "README"
  // comes before "readme".
  std::sort(found.begin(), found.end(), [](const DirEntry& a, const DirEntry& b) {
    std::string la = LowerText(a.name);
    std::string lb = LowerText(b.name);
    return la != lb ? la < lb : a.name < b.name;
  });
  // The dot entries are added apart from the sorted names so that they stay in front. They still
  // have to match: "*.*" takes both, "*.TXT" neither.
  if ((attribute_mask & attr::kDirectory) != 0 && !dir_path.parts.empty()) {
    for (const char* dots : {".", ".."}) {
      if (pattern.empty() || !MatchWildcard(pattern, dots)) continue;
      DirEntry entry = EntryOf(dots, dir_stat);
      // Replaces the computed attributes, since the leading dot would have marked these entries
      // hidden.
      entry.attributes = attr::kDirectory;
      entries.push_back(entry);
    }
  }
  entries.insert(entries.end(), found.begin(), found.end());
  return ListResult{entries};
}

DosError FindFirst(std::string_view dos_pattern, uint8_t attribute_mask, FindState& state,
                   DirEntry& entry) {
  // Clearing the state first means that a failed search leaves nothing from an earlier one for
  // FindNext to return.
  state = FindState{};
  Result<std::vector<DirEntry>> listed = ListDirectory(dos_pattern, attribute_mask);
  if (!listed.ok()) return listed.error;
  state.entries = std::move(listed.value);
  return FindNext(state, entry);
}

// Moves on only when an entry is returned, so calls after the end keep giving kFileNotFound and
// leave entry untouched.
DosError FindNext(FindState& state, DirEntry& entry) {
  if (state.next >= state.entries.size()) return DosError::kFileNotFound;
  entry = state.entries[state.next++];
  return DosError::kNone;
}

// Without a configured label, the last component of the host root serves, cut to the 11 characters
// of a DOS label. A root of "/" has no last component and gives "".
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
    // A host root that has gone is reported as a disk that is not ready, which is what ENXIO maps
    // to.
    return Result<int64_t>::Fail(ErrorFromErrno(errno == ENOENT ? ENXIO : errno));
  }
  // Blocks available to ordinary users times the fragment size: 1000 blocks of 4096 bytes give
  // 4096000. Both are widened before multiplying so that the product is formed in 64 bits.
  return Result<int64_t>{static_cast<int64_t>(vfs.f_bavail) * static_cast<int64_t>(vfs.f_frsize)};
}

Result<int64_t> FreeSpaceOf(std::string_view dos_directory) {
  Result<HostResolution> resolved = Resolve(dos_directory);
  if (!resolved.ok()) return Result<int64_t>::Fail(resolved.error);
  struct statvfs vfs;
  // Resolve accepts a path that does not exist, so a missing directory first shows here and gives
  // the same error as a lost drive root.
  if (statvfs(resolved.value.host.c_str(), &vfs) != 0) {
    return Result<int64_t>::Fail(ErrorFromErrno(errno == ENOENT ? ENXIO : errno));
  }
  return Result<int64_t>{static_cast<int64_t>(vfs.f_bavail) * static_cast<int64_t>(vfs.f_frsize)};
}

// ---- Entries by host name -----------------------------------------------------

namespace {

// The host directory a DOS directory names; not a directory: kPathNotFound.
Result<std::string> HostDirectoryOf(std::string_view dos_directory) {
  Result<HostResolution> resolved = Resolve(dos_directory);
  if (!resolved.ok()) return Result<std::string>::Fail(resolved.error);
  struct stat st;
  // stat follows links, so a link to a directory is accepted.
  if (stat(resolved.value.host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    return Result<std::string>::Fail(DosError::kPathNotFound);
  }
  return Result<std::string>{resolved.value.host};
}

bool IsEntryName(std::string_view name) {
  // The explicit length 2 keeps the NUL in the search set. A backslash is allowed, being an
  // ordinary character in a host name.
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

// An entry from its lstat and (for a link) the stat of what it points to.
HostDirEntry HostEntryOf(std::string_view name, const struct stat& own, const struct stat* target) {
  HostDirEntry entry;
  entry.name = std::string(name);
  entry.link = S_ISLNK(own.st_mode);
  // Identity comes from the entry itself, while kind, size, attributes and date come from seen. A
  // link to a 2000-byte file reports size 2000 with the link's own inode.
  entry.device = static_cast<uint64_t>(own.st_dev);
  entry.inode = static_cast<uint64_t>(own.st_ino);
  struct stat seen = own;
  if (entry.link) {
    if (target != nullptr) {
      seen = *target;
    } else {
      // The kind keeps its default kOther, and AttributesOf sees a non-file and sets the system
      // bit.
      seen.st_mode = (own.st_mode & ~S_IFMT) | S_IFSOCK;  // a dangling link counts as system
    }
  }
  if (S_ISDIR(seen.st_mode)) {
    entry.kind = HostEntryKind::kDirectory;
  } else if (S_ISREG(seen.st_mode)) {
    entry.kind = HostEntryKind::kFile;
    entry.size = static_cast<int64_t>(seen.st_size);
    entry.executable = (seen.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
  }
  entry.attributes = AttributesOf(name, seen);
  DosDateTime(seen.st_mtime, entry.dos_date, entry.dos_time);
  return entry;
}

}  // namespace

Result<std::vector<HostDirEntry>> ReadDirectoryEntries(std::string_view dos_directory,
                                                       std::string_view pattern,
                                                       uint8_t attribute_mask) {
  using EntriesResult = Result<std::vector<HostDirEntry>>;
  Result<std::string> dir = HostDirectoryOf(dos_directory);
  if (!dir.ok()) return EntriesResult::Fail(dir.error);
  DIR* handle = opendir(dir.value.c_str());
  if (handle == nullptr) return EntriesResult::Fail(ErrorFromErrno(errno, errno == ENOENT));
  // The descriptor belongs to handle and is closed by closedir, so it must not be closed
  // separately. Lookups relative to it stay in the opened directory even if its path is renamed.
  int dir_fd = dirfd(handle);
  bool match_all = pattern == "*.*" || pattern == "*";
  std::vector<HostDirEntry> entries;
  errno = 0;
  while (dirent* item = readdir(handle)) {
    std::string_view name = item->d_name;
    if (name == "." || name == "..") continue;
    if (!match_all && !MatchWildcard(pattern, name)) continue;
    struct stat own;
    if (fstatat(dir_fd, item->d_name, &own, AT_SYMLINK_NOFOLLOW) != 0) continue;
    struct stat target;
    bool followed = false;
    // target is filled only when this second call succeeds; followed records that, so an unfilled
    // struct is not passed on.
    if (S_ISLNK(own.st_mode)) followed = fstatat(dir_fd, item->d_name, &target, 0) == 0;
    HostDirEntry entry = HostEntryOf(name, own, followed ? &target : nullptr);
    if (MaskAllows(entry.attributes, attribute_mask)) entries.push_back(std::move(entry));
  }
  closedir(handle);
  return EntriesResult{std::move(entries)};
}

Result<HostDirEntry> StatDirectory(std::string_view dos_directory) {
  Result<std::string> dir = HostDirectoryOf(dos_directory);
  if (!dir.ok()) return Result<HostDirEntry>::Fail(dir.error);
  // HostDirectoryOf has looked through any link; lstat now describes the link itself, so its own
  // identity is reported.
  struct stat own;
  if (lstat(dir.value.c_str(), &own) != 0) {
    return Result<HostDirEntry>::Fail(ErrorForHost(errno, dir.value));
  }
  struct stat target;
  bool followed = S_ISLNK(own.st_mode) && stat(dir.value.c_str(), &target) == 0;
  // The empty name also means that the hidden bit is not set, even for a directory whose name
  // starts with a dot.
  return Result<HostDirEntry>{HostEntryOf("", own, followed ? &target : nullptr)};
}

Result<HostDirEntry> StatEntry(std::string_view dos_path) {
  Result<std::string> host = HostPath(dos_path);
  if (!host.ok()) return Result<HostDirEntry>::Fail(host.error);
  struct stat own;
  // HostPath does not check existence, so a missing entry is found here, and ErrorForHost tells
  // whether the entry or its directory is missing.
  if (lstat(host.value.c_str(), &own) != 0) {
    return Result<HostDirEntry>::Fail(ErrorForHost(errno, host.value));
  }
  struct stat target;
  bool followed = S_ISLNK(own.st_mode) && stat(host.value.c_str(), &target) == 0;
  return Result<HostDirEntry>{HostEntryOf("", own, followed ? &target : nullptr)};
}

// Only the directory goes through DOS parsing and case matching. The name is appended byte for
// byte, and the result may not exist.
Result<std::string> HostPathOfEntry(std::string_view dos_directory, std::string_view host_name) {
  if (!IsEntryName(host_name)) return Result<std::string>::Fail(DosError::kBadFileName);
  Result<HostResolution> resolved = Resolve(dos_directory);
  if (!resolved.ok()) return Result<std::string>::Fail(resolved.error);
  return Result<std::string>{JoinHost(resolved.value.host, host_name)};
}

bool IsHostProgram(std::string_view dos_directory, std::string_view host_name) {
  Result<std::string> host = HostPathOfEntry(dos_directory, host_name);
  if (!host.ok()) return false;
  struct stat st;
  // Checked before opening, because opening a device or FIFO can have effects of its own.
  if (stat(host.value.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
      (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) == 0) {
    return false;
  }
  int fd = open(host.value.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  unsigned char head[4] = {};
  ssize_t got = -1;
  // The entry may have been replaced since stat, so the opened descriptor is checked again. If
  // this fails, got stays -1 and both header tests give false.
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) got = pread(fd, head, sizeof head, 0);
  close(fd);
  if (got >= 4 && head[0] == 0x7f && head[1] == 'E' && head[2] == 'L' && head[3] == 'F')
    return true;
  return got >= 2 && head[0] == '#' && head[1] == '!';
}

Result<std::string> ReadEntryFile(std::string_view dos_directory, std::string_view host_name,
                                  size_t max_bytes) {
  Result<std::string> host = HostPathOfEntry(dos_directory, host_name);
  if (!host.ok()) return host;
  // The regular-file check and the size limit are left to ReadRegularHostFile.
  return ReadRegularHostFile(host.value, max_bytes);
}
