/*
 * Puts a finished file over its destination in a fixed order: both DOS names become host paths, a
 * link is followed to its file, the permission bits are settled, and only then is the new file
 * synced and renamed. An error up to the rename is returned at once and leaves the new file under
 * its own name. The directory is synced last, to make the rename itself lasting.
 */
#include "platform/dos_identity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "platform/dos.h"

namespace {

// errno is saved before close, which may overwrite it.
DosError SyncHostFile(const std::string& host, int flags) {
  int fd = ::open(host.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return ErrorFromErrno(errno);
  int rc = ::fsync(fd);
  int saved = errno;
  ::close(fd);
  // Directories on some file systems refuse fsync; the rename still stands.
  if (rc != 0 && !(flags & O_DIRECTORY)) return ErrorFromErrno(saved);
  return DosError::kNone;
}

// "/a/b" gives "/a", "/b" gives "/" and a bare "b" gives ".".
std::string HostDirectoryOf(const std::string& host) {
  size_t cut = host.find_last_of('/');
  if (cut == std::string::npos) return ".";
  if (cut == 0) return "/";
  return host.substr(0, cut);
}

}  // namespace

DosError ReplaceFile(std::string_view new_name, std::string_view destination,
                     std::string_view mode_source) {
  Result<std::string> from = HostPath(new_name);
  if (!from.ok()) return from.error;
  Result<std::string> to = HostPath(destination);
  if (!to.ok()) return to.error;

  struct stat link_info {};
  std::string target = to.value;
  // rename would replace the link itself, so the target becomes the file behind it. A dangling
  // link makes realpath fail and ends the call.
  if (::lstat(target.c_str(), &link_info) == 0 && S_ISLNK(link_info.st_mode)) {
    char resolved[PATH_MAX];
    if (::realpath(target.c_str(), resolved) == nullptr) return ErrorFromErrno(errno);
    target = resolved;
  }

  struct stat new_info {};
  if (::stat(from.value.c_str(), &new_info) != 0) return ErrorFromErrno(errno);
  mode_t mode = new_info.st_mode & 07777;
  struct stat old_info {};
  if (::stat(target.c_str(), &old_info) == 0 && S_ISREG(old_info.st_mode)) {
    mode = old_info.st_mode & 07777;
  } else if (!mode_source.empty()) {
    Result<std::string> source = HostPath(mode_source);
    struct stat source_info {};
    if (source.ok() && ::stat(source.value.c_str(), &source_info) == 0 &&
        (source_info.st_mode & 0111) != 0) {
      // Each read bit moves two places down onto its execute bit: 0640 gains 0110 and becomes
      // 0750.
      mode |= (mode & 0444) >> 2;
    }
  }
  if ((new_info.st_mode & 07777) != mode && ::chmod(from.value.c_str(), mode) != 0) {
    return ErrorFromErrno(errno);
  }

  // The data goes to disk before the name does; otherwise a crash could leave the destination
  // naming an incomplete file.
  DosError synced = SyncHostFile(from.value, O_RDONLY);
  if (synced != DosError::kNone) return synced;
  if (::rename(from.value.c_str(), target.c_str()) != 0) return ErrorFromErrno(errno);
  SyncHostFile(HostDirectoryOf(target), O_RDONLY | O_DIRECTORY);
  return DosError::kNone;
}
