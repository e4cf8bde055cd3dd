// File stamps: one stat of the host file a DOS path stands for.
//
// Finding the host file of a DOS path looks at every directory on the way
// (names are matched without regard to case). When every name of a path
// matched its host entry exactly, the host path is remembered: as long as it
// still names an existing file (one stat) and the drive is mapped onto the
// same host directory, finding it again would give the same host path, since
// an exact match always wins.
#include "platform/dos_stamp.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/dos_state.h"

namespace {

struct KnownPath {
  std::string dos;   // the DOS path as given: absolute, with its drive
  std::string host;  // the host path it stood for
  std::string root;  // the host directory of its drive then
};
inline constexpr size_t kKnownPaths = 32;

struct StampState {
  std::vector<KnownPath> known;  // at most kKnownPaths, the oldest first
};
StampState g_stamps;

bool IsAbsoluteDosPath(std::string_view path) {
  return path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/');
}

FileStamp StampOf(const struct stat& st) {
  FileStamp stamp;
  stamp.size = int64_t(st.st_size);
  stamp.modified_ns = int64_t(st.st_mtim.tv_sec) * 1000000000 + int64_t(st.st_mtim.tv_nsec);
  stamp.changed_ns = int64_t(st.st_ctim.tv_sec) * 1000000000 + int64_t(st.st_ctim.tv_nsec);
  stamp.device = uint64_t(st.st_dev);
  stamp.inode = uint64_t(st.st_ino);
  return stamp;
}

// The remembered host path of a DOS path, when it still holds; empty if not.
std::string KnownHostPath(std::string_view dos_name) {
  auto entry = std::find_if(g_stamps.known.begin(), g_stamps.known.end(),
                            [&](const KnownPath& k) { return k.dos == dos_name; });
  if (entry == g_stamps.known.end()) return {};
  dos_internal::EnsureLoaded();
  const dos_internal::DriveSlot* slot = dos_internal::Slot(dos_internal::UpperAscii(dos_name[0]));
  if (slot == nullptr || slot->info.host_root != entry->root) {
    g_stamps.known.erase(entry);
    return {};
  }
  return entry->host;
}

void Remember(std::string_view dos_name, const dos_internal::DosPath& path,
              const dos_internal::HostResolution& resolved) {
  if (!IsAbsoluteDosPath(dos_name) || resolved.parts != path.parts) return;
  const dos_internal::DriveSlot* slot = dos_internal::Slot(path.drive);
  if (slot == nullptr) return;
  if (g_stamps.known.size() >= kKnownPaths) g_stamps.known.erase(g_stamps.known.begin());
  g_stamps.known.push_back(KnownPath{std::string(dos_name), resolved.host, slot->info.host_root});
}

}  // namespace

Result<FileStamp> ReadFileStamp(std::string_view dos_name) {
  struct stat st;
  if (IsAbsoluteDosPath(dos_name)) {
    const std::string host = KnownHostPath(dos_name);
    if (!host.empty()) {
      if (stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        return Result<FileStamp>{StampOf(st)};
      // Gone or changed into something else: found again from the start.
      std::erase_if(g_stamps.known, [&](const KnownPath& k) { return k.dos == dos_name; });
    }
  }
  Result<dos_internal::DosPath> parsed = dos_internal::ParseDosPath(dos_name);
  if (!parsed.ok()) return Result<FileStamp>::Fail(parsed.error);
  Result<dos_internal::HostResolution> resolved = dos_internal::ResolveDosPath(parsed.value);
  if (!resolved.ok()) return Result<FileStamp>::Fail(resolved.error);
  if (stat(resolved.value.host.c_str(), &st) != 0) {
    return Result<FileStamp>::Fail(dos_internal::ErrorForHost(errno, resolved.value.host));
  }
  if (!S_ISREG(st.st_mode)) return Result<FileStamp>::Fail(DosError::kPathFileAccess);
  Remember(dos_name, parsed.value, resolved.value);
  return Result<FileStamp>{StampOf(st)};
}
