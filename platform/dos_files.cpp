// DOS services over the host: whole files, handles, deleting and renaming.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/dos.h"
#include "platform/dos_state.h"

namespace dos_internal {

// Carries out file operations given by DOS name through POSIX calls. Names are first turned into
// host paths, by HostPath or, where the parsed parts matter, by ParseDosPath and ResolveDosPath.
// Open files live in the slots of g_dos.files: OpenFile fills a slot, HandleSlot finds it again
// from its number, and CloseFile or CloseAllFiles frees it. Whole-file writers share WriteAll,
// which resumes after short writes and interrupted calls and sets error only when it returns
// false; a write of zero bytes counts as EIO, so the loop cannot spin forever.
bool WriteAll(int fd, const char* data, size_t length, int& error) {
  while (length > 0) {
    ssize_t written = write(fd, data, length);
    if (written < 0) {
      if (errno == EINTR) continue;
      error = errno;
      return false;
    }
    if (written == 0) {
      error = EIO;
      return false;
    }
    data += written;
    length -= static_cast<size_t>(written);
  }
  return true;
}

// The umask can only be read by setting it, so it is set to 0 and put back at once. With a umask
// of 077 the result is 0600, with 022 it stays 0644. ReplaceHostFile needs this value because
// fchmod, unlike open, does not apply the umask.
mode_t DefaultFileMode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0644 & ~mask;
}

}  // namespace dos_internal

using namespace dos_internal;

namespace {

// Atomic replacement of a host file; a link is kept and the file it points
// to replaced.
DosError ReplaceHostFile(const std::string& host, std::string_view bytes) {
  // Links are followed first because rename would otherwise replace the link itself. From here on
  // all work is on the real file and in its directory.
  Result<std::string> followed = FollowLinks(host);
  if (!followed.ok()) return followed.error;
  const std::string target = followed.value;
  struct stat old_stat;
  bool had_old = false;
  // Only ENOENT means a new file is being made. Any other stat failure ends the call before a
  // temporary file exists.
  if (stat(target.c_str(), &old_stat) == 0) {
    if (!S_ISREG(old_stat.st_mode)) return DosError::kPathFileAccess;
    had_old = true;
  } else if (errno != ENOENT) {
    return ErrorForHost(errno, target);
  }
  // The temporary file goes into the target's own directory because rename works only within one
  // file system. The base name is cut to 200 bytes so that the longest temporary name is 1 + 200 +
  // 12 = 213 bytes, below the usual limit of 255.
  std::string dir = HostParent(target);
  std::string base(HostBaseName(target).substr(0, 200));
  std::string temp = JoinHost(dir, "." + base + ".ovtmpXXXXXX");
  // mkostemp overwrites the X's in place, so it needs a writable, null-terminated buffer; the name
  // it chose is copied back into temp for the rename or the clean-up.
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back('\0');
  int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return ErrorForHost(errno, target);
  temp = name.data();
  int error = 0;
  bool ok = WriteAll(fd, bytes.data(), bytes.size(), error);
  if (ok) {
    // The size on disk must equal the bytes handed in before the old file may be replaced.
    struct stat written;
    if (fstat(fd, &written) != 0) {
      error = errno;
      ok = false;
    } else if (static_cast<uint64_t>(written.st_size) != bytes.size()) {
      error = EIO;
      ok = false;
    }
  }
  if (ok) {
    // mkostemp creates the file with mode 0600, so the final permission bits must be set
    // explicitly, and before the rename makes the file visible under its real name.
    mode_t mode = had_old ? (old_stat.st_mode & 07777) : DefaultFileMode();
    if (fchmod(fd, mode) != 0) {
      error = errno;
      ok = false;
    }
    if (had_old && (old_stat.st_uid != geteuid() || old_stat.st_gid != getegid())) {
      // Keeps the owner when the caller may (the super-user editing another's file).
      if (fchown(fd, old_stat.st_uid, old_stat.st_gid) != 0) errno = 0;
    }
  }
  // The data must reach the disk before the rename does; otherwise a crash could leave the target
  // name on a file with missing contents.
  if (ok && fsync(fd) != 0) {
    error = errno;
    ok = false;
  }
  // The descriptor is closed on every path, but a close error counts only when nothing failed
  // earlier, so the first error is the one reported.
  if (close(fd) != 0 && ok) {
    error = errno;
    ok = false;
  }
  if (ok && rename(temp.c_str(), target.c_str()) != 0) {
    error = errno;
    ok = false;
  }
  if (!ok) {
    unlink(temp.c_str());
    return ErrorFromErrno(error);
  }
  // Syncing the directory makes the rename itself last through a crash. Its result is ignored
  // because the new file is already in place.
  int dir_fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd >= 0) {
    fsync(dir_fd);
    close(dir_fd);
  }
  return DosError::kNone;
}

// Works in place, unlike ReplaceHostFile: bytes written before a failure stay in the file.
// O_NONBLOCK keeps the open from waiting on a FIFO that has no reader, and the fstat that follows
// turns away whatever is not a regular file.
DosError AppendHostFile(const std::string& host, std::string_view bytes) {
  int fd = open(host.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd < 0) return ErrorForHost(errno, host);
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return DosError::kPathFileAccess;
  }
  int error = 0;
  bool ok = WriteAll(fd, bytes.data(), bytes.size(), error);
  if (close(fd) != 0 && ok) {
    error = errno;
    ok = false;
  }
  return ok ? DosError::kNone : ErrorFromErrno(error);
}

// Handle 1 is files[0] and handle 32 is files[31]. Gives null for a number out of range and for a
// free slot (fd below 0), so callers need just the one check.
OpenHandle* HandleSlot(int handle) {
  if (handle < 1 || handle > kMaxOpenFiles) return nullptr;
  OpenHandle& slot = g_dos.files[static_cast<size_t>(handle - 1)];
  return slot.fd < 0 ? nullptr : &slot;
}

}  // namespace

// ---- Files ----------------------------------------------------------------------

bool FileExists(std::string_view dos_name) {
  // stat follows links, so a link to a regular file counts as one and a dangling link does not. A
  // name that cannot be turned into a host path simply gives false.
  Result<std::string> host = HostPath(dos_name);
  struct stat st;
  return host.ok() && stat(host.value.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(std::string_view dos_path) {
  Result<std::string> host = HostPath(dos_path);
  struct stat st;
  return host.ok() && stat(host.value.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

Result<int64_t> FileLength(std::string_view dos_name) {
  Result<std::string> host = HostPath(dos_name);
  if (!host.ok()) return Result<int64_t>::Fail(host.error);
  struct stat st;
  if (stat(host.value.c_str(), &st) != 0) {
    return Result<int64_t>::Fail(ErrorForHost(errno, host.value));
  }
  if (!S_ISREG(st.st_mode)) return Result<int64_t>::Fail(DosError::kPathFileAccess);
  return Result<int64_t>{static_cast<int64_t>(st.st_size)};
}

// O_NONBLOCK lets the open of a FIFO return at once, and O_NOCTTY keeps a terminal from becoming
// the controlling one; the type is then checked on the open descriptor, so it is the file actually
// read that was checked. A file of exactly max_bytes is accepted.
Result<std::string> dos_internal::ReadRegularHostFile(const std::string& host, size_t max_bytes) {
  int fd = open(host.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return Result<std::string>::Fail(ErrorForHost(errno, host));
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<uint64_t>(st.st_size) > max_bytes) {
    close(fd);
    return Result<std::string>::Fail(DosError::kPathFileAccess);
  }
  std::string bytes;
  bytes.reserve(static_cast<size_t>(st.st_size));
  char buffer[65536];
  while (true) {
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      DosError error = ErrorFromErrno(errno);
      close(fd);
      return Result<std::string>::Fail(error);
    }
    if (got == 0) break;
    // The limit is checked again because the file may grow after fstat, and some files report size
    // 0 yet deliver data. With max_bytes 100 and 90 bytes held, a read of 11 more is refused.
    if (bytes.size() + static_cast<size_t>(got) > max_bytes) {
      close(fd);
      return Result<std::string>::Fail(DosError::kPathFileAccess);
    }
    bytes.append(buffer, static_cast<size_t>(got));
  }
  close(fd);
  return Result<std::string>{bytes};
}

Result<std::string> ReadWholeFile(std::string_view dos_name, size_t max_bytes) {
  Result<std::string> host = HostPath(dos_name);
  if (!host.ok()) return host;
  return ReadRegularHostFile(host.value, max_bytes);
}

DosError WriteFileAtomic(std::string_view dos_name, std::string_view bytes) {
  Result<std::string> host = HostPath(dos_name);
  if (!host.ok()) return host.error;
  return ReplaceHostFile(host.value, bytes);
}

DosError AppendToFile(std::string_view dos_name, std::string_view bytes) {
  Result<std::string> host = HostPath(dos_name);
  if (!host.ok()) return host.error;
  return AppendHostFile(host.value, bytes);
}

DosError CreatePrivateFile(std::string_view dos_name, std::string_view bytes) {
  Result<std::string> host = HostPath(dos_name);
  if (!host.ok()) return host.error;
  struct stat st;
  // lstat looks at the entry itself, so a link is unlinked and its target left alone. A failing
  // lstat falls through to open, which reports the real cause.
  if (lstat(host.value.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return DosError::kPathFileAccess;
    if (unlink(host.value.c_str()) != 0) return ErrorForHost(errno, host.value);
  }
  // O_EXCL makes the open fail if another entry takes the name after the unlink, rather than
  // writing into it.
  int fd = open(host.value.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return ErrorForHost(errno, host.value);
  int error = 0;
  bool ok = WriteAll(fd, bytes.data(), bytes.size(), error);
  if (close(fd) != 0 && ok) {
    error = errno;
    ok = false;
  }
  // A partly written file is removed, so the caller finds either the complete file or none.
  if (!ok) {
    unlink(host.value.c_str());
    return ErrorFromErrno(error);
  }
  return DosError::kNone;
}

DosError TryCreateNewFile(std::string_view dos_name) {
  Result<std::string> host = HostPath(dos_name);
  if (!host.ok()) return host.error;
  int fd = open(host.value.c_str(),
                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd < 0) return ErrorForHost(errno, host.value);
  // Device and inode are noted while the file is open, so that the entry under the name can be
  // compared with it later. If either look-up fails or the identities differ, the entry is left
  // alone and the call still succeeds, since creation did work.
  struct stat made;
  const bool known = fstat(fd, &made) == 0;
  close(fd);
  struct stat now;
  if (known && lstat(host.value.c_str(), &now) == 0 && now.st_dev == made.st_dev &&
      now.st_ino == made.st_ino)
    unlink(host.value.c_str());
  return DosError::kNone;
}

// ---- Handles --------------------------------------------------------------------

Result<int> OpenFile(std::string_view dos_name, OpenMode mode) {
  Result<std::string> host = HostPath(dos_name);
  if (!host.ok()) return Result<int>::Fail(host.error);
  // files.size() serves as the mark for "no free slot". The lowest free slot is taken, so handle
  // numbers are reused after closing.
  size_t free_slot = g_dos.files.size();
  for (size_t i = 0; i < g_dos.files.size(); ++i) {
    if (g_dos.files[i].fd < 0) {
      free_slot = i;
      break;
    }
  }
  if (free_slot == g_dos.files.size()) return Result<int>::Fail(DosError::kTooManyFiles);
  struct stat st;
  // A failed stat is not an error here: the open below reports a missing file for kRead and
  // creates it in the other modes.
  if (stat(host.value.c_str(), &st) == 0) {
    // Checked before opening, so that a refused open never truncates.
    if (!S_ISREG(st.st_mode)) return Result<int>::Fail(DosError::kPathFileAccess);
    // Files are compared by device and inode, so a second path or a hard link to the same file is
    // recognised. Only handles that can write block a new open; a file open just for reading may
    // be opened again in any mode.
    for (const OpenHandle& open_file : g_dos.files) {
      if (open_file.fd >= 0 && open_file.can_write && open_file.device == st.st_dev &&
          open_file.inode == st.st_ino) {
        return Result<int>::Fail(DosError::kFileAlreadyOpen);
      }
    }
  }
  int flags = O_CLOEXEC | O_NONBLOCK;
  OpenHandle slot;
  switch (mode) {
    case OpenMode::kRead:
      flags |= O_RDONLY;
      slot.can_read = true;
      break;
    case OpenMode::kWrite:
      flags |= O_WRONLY | O_CREAT | O_TRUNC;
      slot.can_write = true;
      break;
    case OpenMode::kReadWrite:
      flags |= O_RDWR | O_CREAT;
      slot.can_read = slot.can_write = true;
      break;
    case OpenMode::kAppend:
      flags |= O_WRONLY | O_CREAT | O_APPEND;
      slot.can_write = true;
      break;
  }
  int fd = open(host.value.c_str(), flags, DefaultFileMode());
  if (fd < 0) return Result<int>::Fail(ErrorForHost(errno, host.value));
  // Checked again on the descriptor, because the entry may have changed since the stat, or may not
  // have existed then.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return Result<int>::Fail(DosError::kPathFileAccess);
  }
  // Non-blocking mode was wanted only for the open itself; it is cleared before the handle is used
  // for reading and writing.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  slot.fd = fd;
  slot.device = st.st_dev;
  slot.inode = st.st_ino;
  g_dos.files[free_slot] = slot;
  return Result<int>{static_cast<int>(free_slot) + 1};
}

// Loops until length bytes are read or the file ends, so a smaller count means the end was
// reached: 20 bytes asked at offset 90 of a 100-byte file give 10, and at offset 100 give 0
// without an error. pread leaves the descriptor's own position alone, so calls do not affect each
// other.
Result<size_t> ReadAt(int handle, int64_t offset, void* buffer, size_t length) {
  OpenHandle* slot = HandleSlot(handle);
  if (slot == nullptr || offset < 0) return Result<size_t>::Fail(DosError::kInternal);
  if (!slot->can_read) return Result<size_t>::Fail(DosError::kPermissionDenied);
  size_t done = 0;
  char* out = static_cast<char*>(buffer);
  while (done < length) {
    ssize_t got = pread(slot->fd, out + done, length - done,
                        static_cast<off_t>(offset) + static_cast<off_t>(done));
    if (got < 0) {
      if (errno == EINTR) continue;
      return Result<size_t>::Fail(ErrorFromErrno(errno));
    }
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  return Result<size_t>{done};
}

// Either all bytes are written or an error is returned; bytes written before the error stay. On
// Linux, pwrite on a descriptor opened with O_APPEND, as kAppend does, adds at the end whatever
// the offset.
DosError WriteAt(int handle, int64_t offset, const void* data, size_t length) {
  OpenHandle* slot = HandleSlot(handle);
  if (slot == nullptr || offset < 0) return DosError::kInternal;
  if (!slot->can_write) return DosError::kPermissionDenied;
  size_t done = 0;
  const char* in = static_cast<const char*>(data);
  while (done < length) {
    ssize_t put = pwrite(slot->fd, in + done, length - done,
                         static_cast<off_t>(offset) + static_cast<off_t>(done));
    if (put < 0) {
      if (errno == EINTR) continue;
      return ErrorFromErrno(errno);
    }
    if (put == 0) return DosError::kDeviceIo;
    done += static_cast<size_t>(put);
  }
  return DosError::kNone;
}

Result<int64_t> HandleLength(int handle) {
  OpenHandle* slot = HandleSlot(handle);
  if (slot == nullptr) return Result<int64_t>::Fail(DosError::kInternal);
  struct stat st;
  if (fstat(slot->fd, &st) != 0) return Result<int64_t>::Fail(ErrorFromErrno(errno));
  return Result<int64_t>{static_cast<int64_t>(st.st_size)};
}

// A length beyond the present end extends the file with zero bytes.
DosError TruncateHandle(int handle, int64_t length) {
  OpenHandle* slot = HandleSlot(handle);
  if (slot == nullptr || length < 0) return DosError::kInternal;
  if (!slot->can_write) return DosError::kPermissionDenied;
  if (ftruncate(slot->fd, static_cast<off_t>(length)) != 0) return ErrorFromErrno(errno);
  return DosError::kNone;
}

DosError CloseFile(int handle) {
  OpenHandle* slot = HandleSlot(handle);
  if (slot == nullptr) return DosError::kInternal;
  int result = close(slot->fd);
  // errno is kept before the slot is reset. The slot is freed even when close fails, so the handle
  // number is no longer valid after either result.
  int error = errno;
  *slot = OpenHandle{};
  return result == 0 ? DosError::kNone : ErrorFromErrno(error);
}

void CloseAllFiles() {
  for (OpenHandle& slot : g_dos.files) {
    if (slot.fd >= 0) close(slot.fd);
    slot = OpenHandle{};
  }
}

// ---- Names ----------------------------------------------------------------------

DosError DeleteFile(std::string_view dos_name) {
  Result<std::string> host = HostPath(dos_name);
  if (!host.ok()) return host.error;
  struct stat st;
  // lstat makes a link count as the entry to delete, so a dangling link can be removed and a link
  // to a directory is not taken for a directory.
  if (lstat(host.value.c_str(), &st) != 0) return ErrorForHost(errno, host.value);
  if (S_ISDIR(st.st_mode)) return DosError::kPathFileAccess;
  if (unlink(host.value.c_str()) != 0) return ErrorForHost(errno, host.value);
  return DosError::kNone;
}

// Joins directory and pattern, lists the matches and unlinks them one by one; entries that cannot
// be removed are skipped and not counted. No backslash is added after "C:", since "C:\" would mean
// the root instead of the drive's current directory.
int DeleteMatching(std::string_view dos_directory, std::string_view pattern) {
  std::string full_pattern(dos_directory);
  if (!full_pattern.empty() && full_pattern.back() != '\\' && full_pattern.back() != '/' &&
      full_pattern.back() != ':')
    full_pattern += '\\';
  full_pattern += pattern;
  Result<std::vector<DirEntry>> entries = ListDirectory(full_pattern, attr::kHidden);
  if (!entries.ok()) return 0;
  // Cutting the pattern off again leaves the directory with its separator, and the "." makes it a
  // complete path: "C:\TMP\*.ovm" becomes "C:\TMP\." and "C:*.ovm" becomes "C:.".
  Result<std::string> dir =
      HostPath(full_pattern.substr(0, full_pattern.size() - pattern.size()) + ".");
  if (!dir.ok()) return 0;
  int removed = 0;
  for (const DirEntry& entry : entries.value) {
    if (unlink(JoinHost(dir.value, entry.name).c_str()) == 0) ++removed;
  }
  return removed;
}

DosError RenameFile(std::string_view old_name, std::string_view new_name) {
  Result<DosPath> old_parsed = ParseDosPath(old_name);
  if (!old_parsed.ok()) return old_parsed.error;
  Result<DosPath> new_parsed = ParseDosPath(new_name);
  if (!new_parsed.ok()) return new_parsed.error;
  if (old_parsed.value.drive != new_parsed.value.drive) return DosError::kBadFileName;
  // A path without parts is the root of the drive, which can be neither renamed nor used as a new
  // name.
  if (old_parsed.value.parts.empty() || new_parsed.value.parts.empty()) {
    return DosError::kPathFileAccess;
  }
  Result<HostResolution> old_host = ResolveDosPath(old_parsed.value);
  if (!old_host.ok()) return old_host.error;
  Result<HostResolution> new_host = ResolveDosPath(new_parsed.value);
  if (!new_host.ok()) return new_host.error;
  struct stat st;
  if (lstat(old_host.value.host.c_str(), &st) != 0) {
    return ErrorForHost(errno, old_host.value.host);
  }
  std::string target = new_host.value.host;
  // For example, renaming readme.txt to README.TXT resolves both names to the same host entry; the
  // target is then rebuilt from the spelling asked for. If that is equal too, there is nothing to
  // do.
  if (target == old_host.value.host) {
    // The new name matched the old entry case-insensitively: a change of case.
    target = JoinHost(HostParent(target), new_parsed.value.parts.back());
    if (target == old_host.value.host) return DosError::kNone;
  }
  // With RENAME_NOREPLACE the kernel checks for an existing target and renames in one step, so no
  // file can slip in between.
  if (renameat2(AT_FDCWD, old_host.value.host.c_str(), AT_FDCWD, target.c_str(),
                RENAME_NOREPLACE) == 0) {
    return DosError::kNone;
  }
  // Only these two errors mean that the flag is not supported; any other, an existing target
  // included, is final.
  if (errno != EINVAL && errno != ENOSYS) return ErrorForHost(errno, target);
  // File systems without the no-replace rename: a hard link cannot replace.
  if (!S_ISDIR(st.st_mode)) {
    if (link(old_host.value.host.c_str(), target.c_str()) != 0) return ErrorForHost(errno, target);
    // While both links exist the file has two names. If the old one cannot be removed, the new one
    // is taken away again, so a failed rename leaves the old name as it was.
    if (unlink(old_host.value.host.c_str()) != 0) {
      DosError error = ErrorFromErrno(errno);
      unlink(target.c_str());
      return error;
    }
    return DosError::kNone;
  }
  // Directories cannot be hard-linked, so here the target is looked up first and the plain rename
  // follows as a separate step.
  struct stat existing;
  if (lstat(target.c_str(), &existing) == 0) return DosError::kFileExists;
  if (rename(old_host.value.host.c_str(), target.c_str()) != 0) return ErrorForHost(errno, target);
  return DosError::kNone;
}

DosError MakeDirectory(std::string_view dos_path) {
  Result<std::string> host = HostPath(dos_path);
  if (!host.ok()) return host.error;
  // The mode 0777 is reduced by the process umask.
  if (mkdir(host.value.c_str(), 0777) != 0) return ErrorForHost(errno, host.value);
  return DosError::kNone;
}

DosError RemoveDirectory(std::string_view dos_path) {
  Result<DosPath> parsed = ParseDosPath(dos_path);
  if (!parsed.ok()) return parsed.error;
  Result<HostResolution> resolved = ResolveDosPath(parsed.value);
  if (!resolved.ok()) return resolved.error;
  // As DOS, the current directory of a drive is not removed.
  const DriveSlot* slot = Slot(parsed.value.drive);
  // The comparison uses the resolved parts, not the spelling the caller typed. The root, which has
  // no parts, is refused as well.
  if (parsed.value.parts.empty() || JoinDosParts(resolved.value.parts) == slot->dir) {
    return DosError::kPathFileAccess;
  }
  // rmdir removes only an empty directory; one with entries gives an error and stays.
  if (rmdir(resolved.value.host.c_str()) != 0) return ErrorForHost(errno, resolved.value.host);
  return DosError::kNone;
}
