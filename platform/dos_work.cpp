/*
 * Replaces whole files, tests whether a directory can be written and clears up stray temporaries,
 * all by way of hidden files with one naming pattern. A write turns the DOS name into a host path,
 * fills a temporary in the target's directory, checks its length and renames it over the target,
 * so a reader opening the name finds the old content or the new, not a part. Creation and
 * recognition of temporaries share the tag and suffix length, so a change to either leaves earlier
 * leftovers unrecognised.
 */
#include "platform/dos_work.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/dos.h"

namespace {

constexpr std::string_view kTemporaryTag = ".ovtmp";
constexpr size_t kTemporaryLetters = 6;  // the XXXXXX of mkostemp
// The longest name is 1 + 200 + 6 + 6 = 213 bytes, under the usual limit of 255.
constexpr size_t kMaxBaseLength = 200;   // keeps the temporary's name within NAME_MAX

bool IsLetterOrDigit(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

std::string HostParentOf(const std::string& host) {
  size_t slash = host.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return host.substr(0, slash);
}

std::string HostBaseOf(const std::string& host) {
  size_t slash = host.find_last_of('/');
  return slash == std::string::npos ? host : host.substr(slash + 1);
}

// The ENOENT of a missing directory is "path not found".
DosError ErrorOfCreate(int errno_value) {
  // Creating a file does not need it to exist, so ENOENT here can be blamed on the directory.
  return ErrorFromErrno(errno_value, errno_value == ENOENT);
}

// A new private file under "DIR/.BASE.ovtmpXXXXXX", created exclusively
// without following a link; -1 with errno set when it cannot be made.
int CreateTemporaryBeside(const std::string& host_dir, const std::string& base,
                          std::string& temporary) {
  std::string pattern = host_dir;
  if (pattern.empty() || pattern.back() != '/') pattern += '/';
  pattern += '.';
  pattern += base.substr(0, kMaxBaseLength);
  pattern += kTemporaryTag;
  pattern.append(kTemporaryLetters, 'X');
  // mkostemp writes the chosen letters over the X's, so it needs a writable, terminated buffer.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = mkostemp(name.data(), O_CLOEXEC | O_NOFOLLOW);
  if (fd >= 0) temporary = name.data();
  return fd;
}

bool WriteWhole(int fd, std::string_view bytes, int& error) {
  const char* data = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t written = write(fd, data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      error = errno;
      return false;
    }
    // Without progress the loop would never end, so a zero count is treated as an I/O error.
    if (written == 0) {
      error = EIO;
      return false;
    }
    data += written;
    left -= static_cast<size_t>(written);
  }
  return true;
}

}  // namespace

DosError TestDirectoryWritable(std::string_view dos_directory) {
  std::string directory(dos_directory);
  if (directory.empty()) return DosError::kPathNotFound;
  if (directory.back() != '\\' && directory.back() != '/' && directory.back() != ':') {
    directory += '\\';
  }
  // The final "." makes the path name the directory itself: "C:\TOOLS" becomes "C:\TOOLS\.", and
  // "C:" becomes "C:.", the current directory of that drive.
  Result<std::string> host = HostPath(directory + ".");
  if (!host.ok()) return host.error;
  struct stat info {};
  if (stat(host.value.c_str(), &info) != 0) return ErrorOfCreate(errno);
  if (!S_ISDIR(info.st_mode)) return DosError::kPathNotFound;
  std::string temporary;
  int fd = CreateTemporaryBeside(host.value, "test.tmp", temporary);
  if (fd < 0) return ErrorOfCreate(errno);
  int closed = close(fd);
  // Saved now because unlink may overwrite errno.
  int close_error = errno;
  if (unlink(temporary.c_str()) != 0) return ErrorFromErrno(errno);
  return closed == 0 ? DosError::kNone : ErrorFromErrno(close_error);
}

DosError WriteTemporaryFile(std::string_view dos_name, std::string_view bytes) {
  Result<std::string> host = HostPath(dos_name);
  if (!host.ok()) return host.error;
  struct stat old_info {};
  // A missing target is fine. lstat looks at the entry itself, and the rename below likewise
  // replaces a symbolic link, not what it points to.
  if (lstat(host.value.c_str(), &old_info) == 0 && S_ISDIR(old_info.st_mode)) {
    return DosError::kPathFileAccess;
  }
  std::string temporary;
  // Made in the target's own directory because rename cannot move a file across file systems.
  int fd = CreateTemporaryBeside(HostParentOf(host.value), HostBaseOf(host.value), temporary);
  if (fd < 0) return ErrorOfCreate(errno);
  int error = 0;
  bool ok = WriteWhole(fd, bytes, error);
  if (ok) {
    struct stat written {};
    if (fstat(fd, &written) != 0) {
      error = errno;
      ok = false;
    } else if (static_cast<uint64_t>(written.st_size) != bytes.size()) {
      error = EIO;
      ok = false;
    }
  }
  // The descriptor is closed on failure too, but an earlier error is kept over one from close.
  if (close(fd) != 0 && ok) {
    error = errno;
    ok = false;
  }
  if (ok && rename(temporary.c_str(), host.value.c_str()) != 0) {
    error = errno;
    ok = false;
  }
  if (!ok) {
    unlink(temporary.c_str());
    return ErrorFromErrno(error);
  }
  return DosError::kNone;
}

bool IsReplacementTemporaryName(std::string_view name) {
  const size_t tail = kTemporaryTag.size() + kTemporaryLetters;
  // At least 14 characters: the dot, one of the base name and the 12 of the tail.
  // ".A.TXT.ovtmpa1B2c3" passes, ".ovtmpa1B2c3" is too short.
  if (name.size() < 2 + tail || name.front() != '.') return false;
  std::string_view end = name.substr(name.size() - tail);
  if (end.substr(0, kTemporaryTag.size()) != kTemporaryTag) return false;
  for (char c : end.substr(kTemporaryTag.size())) {
    if (!IsLetterOrDigit(c)) return false;
  }
  return true;
}

int RemoveLeftoverTemporaries(std::string_view dos_directory) {
  std::string directory(dos_directory);
  if (directory.empty()) return 0;
  if (directory.back() != '\\' && directory.back() != '/' && directory.back() != ':') {
    directory += '\\';
  }
  Result<std::string> host = HostPath(directory + ".");
  if (!host.ok()) return 0;
  int dir_fd = open(host.value.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) return 0;
  // On success the stream owns dir_fd and closedir closes it, which is why that call waits until
  // the last unlinkat.
  DIR* listing = fdopendir(dir_fd);
  if (listing == nullptr) {
    close(dir_fd);
    return 0;
  }
  // Names are gathered first so that the directory is not changed while it is being read.
  std::vector<std::string> leftovers;
  while (dirent* entry = readdir(listing)) {
    if (!IsReplacementTemporaryName(entry->d_name)) continue;
    struct stat info {};
    if (fstatat(dir_fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    // A matching name is not enough: links, directories and files of other users are left alone.
    if (!S_ISREG(info.st_mode) || info.st_uid != geteuid()) continue;
    leftovers.emplace_back(entry->d_name);
  }
  int removed = 0;
  for (const std::string& name : leftovers) {
    if (unlinkat(dir_fd, name.c_str(), 0) == 0) ++removed;
  }
  closedir(listing);
  return removed;
}
