/*
 * Copies, renames, deletes and rewrites single directory entries on Linux, and reports failures as
 * DOS errors. Calls work on an open directory handle plus a bare entry name, so a directory is
 * opened first and closed by its caller. New contents go into an unnamed or temporary file and
 * take the final name when complete, so a failed copy or rewrite leaves the old file as it was.
 * Copies collect the file systems they touched in a CopyRun, which SyncCopyRun flushes and empties
 * at the end. An in-place rewrite goes from BeginEntryRewrite through reads and writes to
 * CommitEntryRewrite or AbandonEntryRewrite.
 */
#include "platform/dos_copy.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>

#include "platform/cp437.h"
#include "platform/dos.h"

namespace {

// The kernel copies this much per call, so that a stop is seen within a
// fraction of a second even on a slow disk.
constexpr size_t kKernelCopyPiece = 8u << 20;
// The block size when the kernel's copy does not apply.
constexpr size_t kBlockCopySize = 1u << 20;
constexpr int kTemporaryAttempts = 32;

struct CopyState {
  int64_t write_limit = -1;  // tests: fail beyond this many bytes
  int write_errno = ENOSPC;  // tests: with this error
  // Bytes written since the limit was last set. Both WriteAll and the kernel's copy add to it, and
  // AllowedByLimit subtracts it from the limit.
  int64_t limit_used = 0;
  int unnamed_files = 0;  // 1 when unnamed files can be linked in, -1 not, 0 not yet known
};
CopyState g_copy;

// How many of `length` bytes the test limit still lets through; sets errno
// to ENOSPC when none.
size_t AllowedByLimit(size_t length) {
  // A negative limit means no limit. With a limit of 100 and 90 bytes used, a request for 50
  // yields 10; the next request yields 0, with errno set to the configured error.
  if (g_copy.write_limit < 0) return length;
  int64_t left = g_copy.write_limit - g_copy.limit_used;
  if (left <= 0) {
    errno = g_copy.write_errno;
    return 0;
  }
  return std::min(length, static_cast<size_t>(left));
}

// Packs local time into the two DOS words: year since 1980, month and day in 7, 4 and 5 bits;
// hour, minute and two-second units in 5, 6 and 5 bits. 15 March 2024 gives (44 << 9) | (3 << 5) |
// 15 = 0x586F, and 13:45:30 gives 0x6DAF.
void DosDateOf(time_t when, uint16_t& dos_date, uint16_t& dos_time) {
  tm local{};
  localtime_r(&when, &local);
  int year = local.tm_year + 1900;
  // Years outside the 7-bit range are clamped to its ends, 1 January 1980 at midnight and 31
  // December 2107 at 23:59:58, instead of wrapping into a wrong year.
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
  // A leap second (60) counts as 59, so the two-second field stays at 29 or below.
  dos_time = static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) |
                                   (std::min(local.tm_sec, 59) / 2));
}

// Expects a mode from a stat that does not follow links if kLink is to come out; after a following
// stat the kind is that of the target.
EntryKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return EntryKind::kFile;
  if (S_ISDIR(mode)) return EntryKind::kDirectory;
  if (S_ISLNK(mode)) return EntryKind::kLink;
  return EntryKind::kOther;
}

// A name that can be an entry of a directory: no "/" and no NUL, not "."
// or "..". Anything else is the host's own business.
bool IsEntryName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

std::string NameText(std::string_view name) {
  return std::string(name);
}

// Resets the descriptor to -1, so closing the same variable again does nothing.
void CloseHandle(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// A fresh private file beside the destination, created exclusively, hidden
// from listings by its leading dot; its name has a random part so that no
// one can plant it in a shared directory.
int CreateTemporary(int directory, std::string& name) {
  for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
    uint32_t bits = 0;
    // Without kernel randomness the name is built from rand() and the process id. A clash is still
    // caught, because O_EXCL refuses a name that exists.
    if (getrandom(&bits, sizeof bits, 0) != static_cast<ssize_t>(sizeof bits)) {
      bits = static_cast<uint32_t>(std::rand()) ^ static_cast<uint32_t>(::getpid() << 16);
    }
    char text[32];
    std::snprintf(text, sizeof text, ".~ov%08x.tmp", bits);
    // Mode 0600 keeps the half-written contents private to the owner; callers set the final mode
    // before the rename.
    int fd = ::openat(directory, text, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      name = text;
      return fd;
    }
    // A name already taken is worth another try with new bits; another error, such as a full disk
    // or no permission, would just repeat.
    if (errno != EEXIST) return -1;
  }
  errno = EEXIST;
  return -1;
}

// An unnamed file in the directory (O_TMPFILE), given the mode; -1 when the
// file system cannot make one or the link step (through /proc) is missing.
int CreateUnnamed(int directory, mode_t mode) {
  // The /proc test runs once and its answer is kept for the process. A file system that refuses
  // O_TMPFILE is not remembered: the open fails on each call and CopyEntry turns to a temporary
  // name.
  if (g_copy.unnamed_files == 0) {
    g_copy.unnamed_files = ::access("/proc/self/fd", X_OK) == 0 ? 1 : -1;
  }
  if (g_copy.unnamed_files < 0) return -1;
  // O_EXCL must stay out here: combined with O_TMPFILE it would forbid linking the file in later.
  return ::openat(directory, ".", O_WRONLY | O_TMPFILE | O_CLOEXEC, mode);
}

// Loops because write() may take less than asked. On false, errno tells why and part of the data
// may already be in the file.
bool WriteAll(int fd, const char* data, size_t length) {
  while (length > 0) {
    size_t allowed = AllowedByLimit(length);
    if (allowed == 0) return false;
    ssize_t wrote = ::write(fd, data, allowed);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A write that accepts nothing would loop forever, so it is treated as a full disk.
    if (wrote == 0) {
      errno = ENOSPC;
      return false;
    }
    g_copy.limit_used += wrote;
    data += wrote;
    length -= static_cast<size_t>(wrote);
  }
  return true;
}

// Where a write to `name` in `directory` lands: the entry itself, or, for a
// symbolic link, the file it points to (its directory opened here). A
// dangling link or a link to anything but a regular file: false, errno set.
bool ResolveWriteTarget(int directory, std::string_view name, int& target_directory,
                        std::string& target_name, bool& exists, struct stat& existing) {
  // Stays -1 unless a link was followed, which tells the caller to use its own directory handle.
  // Otherwise the caller owns the descriptor and must close it.
  target_directory = -1;
  target_name = NameText(name);
  exists = false;
  if (::fstatat(directory, target_name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) != 0) {
    // A missing entry is a valid target for a new file, so ENOENT counts as success with `exists`
    // false.
    if (errno != ENOENT) return false;
    return true;
  }
  exists = true;
  // Special files such as a FIFO pass here as existing targets; BeginEntryRewrite checks for a
  // regular file itself.
  if (!S_ISLNK(existing.st_mode)) {
    if (S_ISDIR(existing.st_mode)) {
      errno = EISDIR;
      return false;
    }
    return true;
  }
  // Through the link: the real file and its own directory.
  char here[64];
  // The directory is known only by its descriptor, so its path is read back from /proc to give
  // realpath() something to resolve.
  std::snprintf(here, sizeof here, "/proc/self/fd/%d", directory);
  char base[PATH_MAX];
  ssize_t length = ::readlink(here, base, sizeof base - 1);
  if (length < 0) return false;
  // readlink() does not terminate its result; the buffer was offered one byte short to leave room
  // for this.
  base[length] = '\0';
  std::string link_path = std::string(base) + "/" + target_name;
  char resolved[PATH_MAX];
  if (::realpath(link_path.c_str(), resolved) == nullptr) return false;
  if (::stat(resolved, &existing) != 0) return false;
  if (!S_ISREG(existing.st_mode)) {
    errno = S_ISDIR(existing.st_mode) ? EISDIR : EINVAL;
    return false;
  }
  // Splitting the real path lets the temporary file and the rename work beside the real file, so
  // the link itself survives. With a link to /data/b.txt the parent is "/data" and the name
  // "b.txt"; for /b.txt the cut is at 0 and the parent has to be "/" instead of an empty string.
  std::string real = resolved;
  size_t cut = real.find_last_of('/');
  std::string parent = cut == 0 ? "/" : real.substr(0, cut);
  target_name = real.substr(cut + 1);
  target_directory = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  return target_directory >= 0;
}

// Copies from one descriptor to another until the end of the source,
// reporting progress between pieces. Returns false with errno set on
// failure; `stopped` when the report said stop.
bool CopyBytes(int from, int to, int64_t size, CopyProgress progress, int64_t& done,
               bool& stopped) {
  done = 0;
  stopped = false;
  // The kernel's copy would bypass WriteAll and with it the test limit, so a limit forces the
  // block path from the start.
  bool kernel = g_copy.write_limit < 0;
  std::unique_ptr<char[]> block;
  for (;;) {
    // Not called before the first bytes have moved, so an empty file gives no report. It may see
    // the same count twice, after an interrupted call or a switch to blocks. A stop returns true,
    // so callers must look at `stopped` before treating the copy as complete.
    if (progress.report && done > 0 && !progress.report(done, progress.context)) {
      stopped = true;
      return true;
    }
    ssize_t moved = -1;
    if (kernel) {
      // Null offsets make the kernel advance both descriptors' own positions, which is what lets
      // the block path pick up at the right place.
      moved = ::copy_file_range(from, nullptr, to, nullptr, kKernelCopyPiece, 0);
      if (moved < 0) {
        if (errno == EINTR) continue;
        // Not between these two (other file systems, old kernels, special
        // files): carry on in blocks from where it stopped.
        if (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL ||
            errno == EBADF || errno == ETXTBSY) {
          kernel = false;
          continue;
        }
        return false;
      }
      if (moved == 0) {
        // Zero bytes after the expected size is the normal end. Zero before it, say at 0 of 100,
        // is not believed until read() also reports the end.
        if (done >= size) return true;
        // Some file systems report no data through the kernel's copy; make
        // sure with an ordinary read.
        kernel = false;
        continue;
      }
      g_copy.limit_used += moved;
    } else {
      if (!block) block = std::make_unique<char[]>(kBlockCopySize);
      ssize_t got = ::read(from, block.get(), kBlockCopySize);
      if (got < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      if (got == 0) return true;
      if (!WriteAll(to, block.get(), static_cast<size_t>(got))) return false;
      moved = got;
    }
    done += moved;
  }
}

DosError SyncDescriptor(int fd) {
  if (::fsync(fd) != 0) return ErrorFromErrno(errno);
  return DosError::kNone;
}

// Keeps one handle per device, since one syncfs() covers the whole file system. The handle is a
// duplicate owned by the run, so the caller may close its directory before SyncCopyRun.
void NoteForSync(CopyRun& run, int directory, uint64_t device) {
  if (std::find(run.sync_devices.begin(), run.sync_devices.end(), device) !=
      run.sync_devices.end()) {
    return;
  }
  int fd = ::fcntl(directory, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return;
  run.sync_handles.push_back(fd);
  run.sync_devices.push_back(device);
}

}  // namespace

// ---- Directories and entries --------------------------------------------------

DosError OpenEntryDirectory(std::string_view dos_directory, EntryDirectory& directory) {
  // Whatever the structure held is closed first, so it can be reused; after a failure it is left
  // closed, with handle -1.
  CloseEntryDirectory(directory);
  Result<std::string> host = HostPath(dos_directory);
  if (!host.ok()) return host.error;
  int fd = ::open(host.value.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    // A path whose last part is a file (ENOTDIR) counts as a missing path, as DOS programs expect
    // from a directory name.
    return errno == ENOENT || errno == ENOTDIR ? DosError::kPathNotFound : ErrorFromErrno(errno);
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    DosError error = ErrorFromErrno(errno);
    ::close(fd);
    return error;
  }
  directory.handle = fd;
  // Device and inode identify the directory whatever path led to it; IsSameDirectory relies on
  // them.
  directory.device = st.st_dev;
  directory.inode = st.st_ino;
  return DosError::kNone;
}

void CloseEntryDirectory(EntryDirectory& directory) {
  CloseHandle(directory.handle);
  directory.device = 0;
  directory.inode = 0;
}

// Two closed directories do not count as the same, though both carry device and inode 0.
bool IsSameDirectory(const EntryDirectory& a, const EntryDirectory& b) {
  return a.handle >= 0 && b.handle >= 0 && a.device == b.device && a.inode == b.inode;
}

// Takes identity from the entry itself but size, mode and date from what a link points to. Device
// and inode are therefore the link's own, which is what EntryStillIs compares.
Result<EntryInfo> StatEntry(const EntryDirectory& directory, std::string_view name) {
  if (!IsEntryName(name)) return Result<EntryInfo>::Fail(DosError::kBadFileName);
  std::string text = NameText(name);
  struct stat st {};
  if (::fstatat(directory.handle, text.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return Result<EntryInfo>::Fail(ErrorFromErrno(errno));
  }
  EntryInfo info;
  info.kind = KindOf(st.st_mode);
  info.device = st.st_dev;
  info.inode = st.st_ino;
  struct stat target = st;
  // A dangling link still succeeds: it gets target kind kOther, size 0, and the mode and date of
  // the link itself.
  if (info.kind == EntryKind::kLink && ::fstatat(directory.handle, text.c_str(), &target, 0) != 0) {
    info.target_kind = EntryKind::kOther;
    info.size = 0;
    info.mode = st.st_mode & 07777;
    DosDateOf(st.st_mtime, info.dos_date, info.dos_time);
    return Result<EntryInfo>{info};
  }
  info.target_kind = KindOf(target.st_mode);
  // Sizes are given for regular files; directories and special files show 0.
  info.size = info.target_kind == EntryKind::kFile ? static_cast<int64_t>(target.st_size) : 0;
  info.mode = target.st_mode & 07777;
  DosDateOf(target.st_mtime, info.dos_date, info.dos_time);
  return Result<EntryInfo>{info};
}

bool EntryStillIs(const EntryDirectory& directory, std::string_view name, uint64_t device,
                  uint64_t inode) {
  Result<EntryInfo> info = StatEntry(directory, name);
  if (!info.ok()) return false;
  // Zero for both means the caller has no recorded identity, so existence alone is enough.
  if (device == 0 && inode == 0) return true;
  return info.value.device == device && info.value.inode == inode;
}

// Turns code page 437 bytes into UTF-8 for the host; bytes below 0x80 pass unchanged. A byte that
// maps to U+00E9 becomes C3 A9, and one that maps to U+2592 becomes E2 96 92. Three bytes are the
// longest form written, enough up to U+FFFF.
std::string HostNameOfTyped(std::string_view typed) {
  std::string out;
  out.reserve(typed.size());
  for (char c : typed) {
    auto code = static_cast<unsigned char>(c);
    if (code < 0x80) {
      out += c;
      continue;
    }
    char32_t u = kCp437Unicode[code];
    if (u < 0x800) {
      out += static_cast<char>(0xC0 | (u >> 6));
      out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (u >> 12));
      out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  return out;
}

// ---- Copying -------------------------------------------------------------------

CopyResult CopyEntry(const EntryDirectory& from, std::string_view name, const EntryDirectory& to,
                     std::string_view to_name, CopyRun& run, CopyProgress progress) {
  CopyResult result;
  if (!IsEntryName(name) || !IsEntryName(to_name)) {
    result.error = DosError::kBadFileName;
    return result;
  }
  std::string source_name = NameText(name);
  // Opened without waiting, so that a FIFO never blocks; a regular file reads
  // the same either way.
  int source = ::openat(from.handle, source_name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (source < 0) {
    result.error = ErrorFromErrno(errno);
    return result;
  }
  struct stat source_info {};
  // Checked on the open descriptor, so the kind, size and mode belong to the very file that will
  // be read.
  if (::fstat(source, &source_info) != 0 || !S_ISREG(source_info.st_mode)) {
    ::close(source);
    result.error = DosError::kPathFileAccess;
    return result;
  }

  int target_directory = -1;
  std::string target_name;
  bool exists = false;
  struct stat existing {};
  if (!ResolveWriteTarget(to.handle, to_name, target_directory, target_name, exists, existing)) {
    result.error = errno == EISDIR ? DosError::kPathFileAccess : ErrorFromErrno(errno);
    CloseHandle(target_directory);
    ::close(source);
    return result;
  }
  // The directory that receives the file: the link target's if a link was followed, otherwise the
  // caller's.
  int directory = target_directory >= 0 ? target_directory : to.handle;
  // Comparing device and inode catches a copy onto itself under another name, through a hard link
  // or a symbolic link, before anything is created.
  if (exists && existing.st_dev == source_info.st_dev && existing.st_ino == source_info.st_ino) {
    result.same_file = true;
    result.error = DosError::kPathFileAccess;
    CloseHandle(target_directory);
    ::close(source);
    return result;
  }

  // A new file is written unnamed and linked in when complete (nothing to
  // clean up after a failure); one that replaces a file is written under a
  // temporary name and renamed over it.
  const mode_t mode = source_info.st_mode & 0777;
  std::string temporary;
  bool unnamed = false;
  int out = exists ? -1 : CreateUnnamed(directory, mode);
  if (out >= 0) {
    unnamed = true;
  } else {
    out = CreateTemporary(directory, temporary);
  }
  if (out < 0) {
    result.error = ErrorFromErrno(errno);
    CloseHandle(target_directory);
    ::close(source);
    return result;
  }
  int64_t done = 0;
  bool stopped = false;
  bool copied = CopyBytes(source, out, source_info.st_size, progress, done, stopped);
  // Saved at once, because the close() that follows may overwrite errno.
  int copy_errno = errno;
  ::close(source);
  DosError error = copied ? DosError::kNone : ErrorFromErrno(copy_errno);
  if (error == DosError::kNone && !stopped) {
    struct stat written {};
    if (::fstat(out, &written) != 0) {
      error = ErrorFromErrno(errno);
    } else if (written.st_size != done) {
      error = DosError::kDeviceIo;
    }
    // The mode given at creation is cut by the umask: 0666 under umask 022 arrives as 0644. A
    // temporary file starts at 0600. Both are corrected here, while the file is still out of
    // sight.
    if (error == DosError::kNone && (written.st_mode & 07777) != mode && ::fchmod(out, mode) != 0) {
      error = ErrorFromErrno(errno);
    }
  }
  // A file that replaces another must be on the disk before the old one goes.
  if (error == DosError::kNone && !stopped && exists) error = SyncDescriptor(out);
  // Must come before close(), since an unnamed file disappears with its last descriptor. linkat()
  // does not replace an existing name, so a file that appeared meanwhile gives an error and is
  // kept. AT_SYMLINK_FOLLOW is needed because the /proc path is itself a link.
  if (error == DosError::kNone && !stopped && unnamed) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", out);
    if (::linkat(AT_FDCWD, path, directory, target_name.c_str(), AT_SYMLINK_FOLLOW) != 0) {
      error = ErrorFromErrno(errno);
    }
  }
  if (::close(out) != 0 && error == DosError::kNone && !stopped) error = ErrorFromErrno(errno);
  if (error == DosError::kNone && !stopped && !unnamed) {
    // A new file never replaces a name that turned up meanwhile.
    int rc = exists ? ::renameat(directory, temporary.c_str(), directory, target_name.c_str())
                    : ::renameat2(directory, temporary.c_str(), directory, target_name.c_str(),
                                  RENAME_NOREPLACE);
    // Where the no-replace flag is unsupported, the name is looked up first. If it exists, the
    // comma expression sets errno to EEXIST and yields -1, so the error below reads as if the
    // kernel had refused.
    if (rc != 0 && !exists && (errno == EINVAL || errno == ENOSYS)) {
      struct stat now {};
      rc = ::fstatat(directory, target_name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0
               ? (errno = EEXIST, -1)
               : ::renameat(directory, temporary.c_str(), directory, target_name.c_str());
    }
    if (rc != 0) error = ErrorFromErrno(errno);
  }
  if ((error != DosError::kNone || stopped) && !unnamed) {
    ::unlinkat(directory, temporary.c_str(), 0);
  } else if (error == DosError::kNone && !stopped) {
    // After following a link the file may sit on another file system than `to`, so the device is
    // taken from the directory really written.
    uint64_t device = to.device;
    struct stat dir_info {};
    if (directory != to.handle && ::fstat(directory, &dir_info) == 0) device = dir_info.st_dev;
    NoteForSync(run, directory, device);
    run.bytes_copied += done;
    result.replaced = exists;
  }
  CloseHandle(target_directory);
  result.error = error;
  result.stopped = stopped;
  return result;
}

// Ends a run of CopyEntry calls. New files are not flushed one by one, so their data is forced to
// disk here. Every handle is synced and closed even after a failure; the first error is the one
// returned, and the run is empty again afterwards.
DosError SyncCopyRun(CopyRun& run) {
  DosError error = DosError::kNone;
  for (int fd : run.sync_handles) {
    if (::syncfs(fd) != 0 && error == DosError::kNone) error = ErrorFromErrno(errno);
    ::close(fd);
  }
  run.sync_handles.clear();
  run.sync_devices.clear();
  return error;
}

// ---- Names -------------------------------------------------------------------

DosError RenameEntry(const EntryDirectory& from, std::string_view name, const EntryDirectory& to,
                     std::string_view to_name, bool* cross_device) {
  if (cross_device) *cross_device = false;
  if (!IsEntryName(name) || !IsEntryName(to_name)) return DosError::kBadFileName;
  std::string old_text = NameText(name);
  std::string new_text = NameText(to_name);
  struct stat st {};
  if (::fstatat(from.handle, old_text.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return ErrorFromErrno(errno);
  }
  // Comes after the existence check, so renaming a missing entry to its own name still fails.
  if (IsSameDirectory(from, to) && old_text == new_text) return DosError::kNone;
  if (::renameat2(from.handle, old_text.c_str(), to.handle, new_text.c_str(), RENAME_NOREPLACE) ==
      0) {
    return DosError::kNone;
  }
  // `cross_device` lets the caller tell this apart from other access errors, since a rename cannot
  // move data between file systems.
  if (errno == EXDEV) {
    if (cross_device) *cross_device = true;
    return DosError::kPathFileAccess;
  }
  if (errno == EEXIST && IsSameDirectory(from, to)) {
    // A file system that ignores case finds the new spelling of the same
    // entry: a change of case only.
    struct stat existing {};
    // Going from "readme" to "README" finds the same device and inode. A link count of 1 rules out
    // two hard links to one file, where rename() would do nothing, report success and leave both
    // names.
    if (::fstatat(to.handle, new_text.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 &&
        existing.st_dev == st.st_dev && existing.st_ino == st.st_ino && !S_ISDIR(st.st_mode) &&
        st.st_nlink == 1) {
      if (::renameat(from.handle, old_text.c_str(), to.handle, new_text.c_str()) != 0) {
        return ErrorFromErrno(errno);
      }
      return DosError::kNone;
    }
    return DosError::kFileExists;
  }
  if (errno != EINVAL && errno != ENOSYS) return ErrorFromErrno(errno);
  // File systems without the no-replace rename: a hard link never replaces.
  if (!S_ISDIR(st.st_mode)) {
    // The new name is made before the old one is removed, so the file has a name throughout. If
    // the removal fails, the new name is taken back and the entry stays as it was.
    if (::linkat(from.handle, old_text.c_str(), to.handle, new_text.c_str(), 0) == 0) {
      if (::unlinkat(from.handle, old_text.c_str(), 0) != 0) {
        DosError error = ErrorFromErrno(errno);
        ::unlinkat(to.handle, new_text.c_str(), 0);
        return error;
      }
      return DosError::kNone;
    }
    if (errno == EEXIST || errno == EXDEV) {
      if (errno == EXDEV && cross_device) *cross_device = true;
      return errno == EEXIST ? DosError::kFileExists : DosError::kPathFileAccess;
    }
    // No hard links here either (FAT): fall through to the checked rename.
  }
  struct stat existing {};
  if (::fstatat(to.handle, new_text.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
    return DosError::kFileExists;
  }
  if (::renameat(from.handle, old_text.c_str(), to.handle, new_text.c_str()) != 0) {
    if (errno == EXDEV && cross_device) *cross_device = true;
    return ErrorFromErrno(errno);
  }
  return DosError::kNone;
}

// Unlike RenameEntry this replaces an existing file, in one rename. Directories are refused on
// both sides. Links are not followed, so a link at the destination is itself replaced, whereas
// CopyEntry writes through it.
DosError MoveEntryOver(const EntryDirectory& from, std::string_view name, const EntryDirectory& to,
                       std::string_view to_name, bool* cross_device, bool* same_file) {
  if (cross_device) *cross_device = false;
  if (same_file) *same_file = false;
  if (!IsEntryName(name) || !IsEntryName(to_name)) return DosError::kBadFileName;
  std::string old_text = NameText(name);
  std::string new_text = NameText(to_name);
  struct stat st {};
  if (::fstatat(from.handle, old_text.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return ErrorFromErrno(errno);
  }
  if (S_ISDIR(st.st_mode)) return DosError::kPathFileAccess;
  struct stat existing {};
  if (::fstatat(to.handle, new_text.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISDIR(existing.st_mode)) return DosError::kPathFileAccess;
    // rename() between two hard links to one file does nothing yet reports success, which would
    // leave the old name behind; the case is refused and flagged instead.
    if (existing.st_dev == st.st_dev && existing.st_ino == st.st_ino) {
      if (same_file) *same_file = true;
      return DosError::kPathFileAccess;
    }
  }
  if (::renameat(from.handle, old_text.c_str(), to.handle, new_text.c_str()) != 0) {
    if (errno == EXDEV) {
      if (cross_device) *cross_device = true;
      return DosError::kPathFileAccess;
    }
    return ErrorFromErrno(errno);
  }
  return DosError::kNone;
}

DosError DeleteEntry(const EntryDirectory& directory, std::string_view name) {
  if (!IsEntryName(name)) return DosError::kBadFileName;
  std::string text = NameText(name);
  struct stat st {};
  // Not following links means a link to a directory is removed as a link, while a real directory
  // is refused.
  if (::fstatat(directory.handle, text.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return ErrorFromErrno(errno);
  }
  if (S_ISDIR(st.st_mode)) return DosError::kPathFileAccess;
  if (::unlinkat(directory.handle, text.c_str(), 0) != 0) return ErrorFromErrno(errno);
  return DosError::kNone;
}

// Removes an empty directory; one that still has entries gives kPathFileAccess and stays.
DosError RemoveEntryDirectory(const EntryDirectory& directory, std::string_view name) {
  if (!IsEntryName(name)) return DosError::kBadFileName;
  std::string text = NameText(name);
  if (::unlinkat(directory.handle, text.c_str(), AT_REMOVEDIR) != 0) {
    // Linux may say EEXIST for a directory that is not empty.
    if (errno == EEXIST || errno == ENOTEMPTY) return DosError::kPathFileAccess;
    return ErrorFromErrno(errno);
  }
  return DosError::kNone;
}

DosError MakeEntryDirectory(const EntryDirectory& directory, std::string_view name) {
  if (!IsEntryName(name)) return DosError::kBadFileName;
  std::string text = NameText(name);
  // The umask of the process is taken off 0777.
  if (::mkdirat(directory.handle, text.c_str(), 0777) != 0) return ErrorFromErrno(errno);
  return DosError::kNone;
}

// ---- Rewriting a file in place ---------------------------------------------------

DosError BeginEntryRewrite(const EntryDirectory& directory, std::string_view name,
                           EntryRewrite& rewrite) {
  AbandonEntryRewrite(rewrite);
  if (!IsEntryName(name)) return DosError::kBadFileName;
  int target_directory = -1;
  std::string target_name;
  bool exists = false;
  struct stat existing {};
  if (!ResolveWriteTarget(directory.handle, name, target_directory, target_name, exists,
                          existing)) {
    DosError error =
        errno == EISDIR || errno == EINVAL ? DosError::kPathFileAccess : ErrorFromErrno(errno);
    CloseHandle(target_directory);
    return error;
  }
  // Nothing to close on this path: a target directory is opened only after a link has been
  // followed to an existing file.
  if (!exists) return DosError::kFileNotFound;
  if (!S_ISREG(existing.st_mode)) {
    CloseHandle(target_directory);
    return DosError::kPathFileAccess;
  }
  // The rewrite owns this descriptor either way, the link target's directory or a duplicate of the
  // caller's, so AbandonEntryRewrite can close it without touching the caller's handle.
  int dir =
      target_directory >= 0 ? target_directory : ::fcntl(directory.handle, F_DUPFD_CLOEXEC, 0);
  if (dir < 0) return ErrorFromErrno(errno);
  // The name has already been resolved, so a link found here now means the entry was swapped, and
  // the open fails.
  int reader = ::openat(dir, target_name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (reader < 0) {
    DosError error = ErrorFromErrno(errno);
    ::close(dir);
    return error;
  }
  struct stat opened {};
  if (::fstat(reader, &opened) != 0 || !S_ISREG(opened.st_mode)) {
    ::close(reader);
    ::close(dir);
    return DosError::kPathFileAccess;
  }
  rewrite.reader = reader;
  rewrite.directory = dir;
  rewrite.name = target_name;
  // Keeps setuid, setgid and sticky too, unlike CopyEntry, because this is still the same file to
  // its users.
  rewrite.mode = opened.st_mode & 07777;
  rewrite.length = opened.st_size;
  rewrite.device = opened.st_dev;
  rewrite.inode = opened.st_ino;
  rewrite.written = 0;
  return DosError::kNone;
}

// Creates the temporary file on first need and does nothing on later calls, so WriteRewrite and
// CommitEntryRewrite can both call it. Without a successful BeginEntryRewrite it returns
// kInternal.
DosError StartRewriteFile(EntryRewrite& rewrite) {
  if (rewrite.reader < 0) return DosError::kInternal;
  if (rewrite.writer >= 0) return DosError::kNone;
  rewrite.writer = CreateTemporary(rewrite.directory, rewrite.temporary);
  if (rewrite.writer < 0) {
    rewrite.temporary.clear();
    return ErrorFromErrno(errno);
  }
  return DosError::kNone;
}

// Reads the original at a given offset, which still works after writing has begun because output
// goes to a separate file. A short count means the end was reached: 4 bytes asked at offset 8 of a
// 10-byte file give 2.
Result<size_t> ReadRewriteSource(EntryRewrite& rewrite, int64_t offset, void* buffer,
                                 size_t length) {
  size_t total = 0;
  auto* out = static_cast<char*>(buffer);
  while (total < length) {
    ssize_t got = ::pread(rewrite.reader, out + total, length - total,
                          static_cast<off_t>(offset) + static_cast<off_t>(total));
    if (got < 0) {
      if (errno == EINTR) continue;
      return Result<size_t>::Fail(ErrorFromErrno(errno));
    }
    if (got == 0) break;
    total += static_cast<size_t>(got);
  }
  return Result<size_t>{total};
}

DosError WriteRewrite(EntryRewrite& rewrite, const void* data, size_t length) {
  DosError started = StartRewriteFile(rewrite);
  if (started != DosError::kNone) return started;
  if (!WriteAll(rewrite.writer, static_cast<const char*>(data), length)) {
    return ErrorFromErrno(errno);
  }
  // Counted when the whole block is in. If 100 bytes are counted and the next 50 fail after 20,
  // the file holds 120, and a later commit sees the mismatch and refuses.
  rewrite.written += static_cast<int64_t>(length);
  return DosError::kNone;
}

// Publishes the rewritten file over the original. Length check, mode, flush and close all come
// before the rename, so the old contents are given up only for a complete file on disk. Success or
// failure, the structure ends closed and needs a new BeginEntryRewrite.
DosError CommitEntryRewrite(EntryRewrite& rewrite) {
  DosError error = StartRewriteFile(rewrite);  // an empty result is a file too
  if (error != DosError::kNone) {
    AbandonEntryRewrite(rewrite);
    return error;
  }
  struct stat written {};
  if (::fstat(rewrite.writer, &written) != 0) {
    error = ErrorFromErrno(errno);
  } else if (written.st_size != rewrite.written) {
    error = DosError::kDeviceIo;
  }
  // Set after the last write, because writing can clear the setuid and setgid bits.
  if (error == DosError::kNone && ::fchmod(rewrite.writer, rewrite.mode) != 0) {
    error = ErrorFromErrno(errno);
  }
  if (error == DosError::kNone) error = SyncDescriptor(rewrite.writer);
  if (::close(rewrite.writer) != 0 && error == DosError::kNone) error = ErrorFromErrno(errno);
  // Marks the descriptor as gone even if close() failed, so AbandonEntryRewrite does not close
  // that number again.
  rewrite.writer = -1;
  if (error == DosError::kNone) {
    struct stat now {};
    // The name must still lead to the file opened at the start; if it was deleted or replaced
    // meanwhile, the commit gives up instead of overwriting the newcomer.
    if (::fstatat(rewrite.directory, rewrite.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
        now.st_dev != rewrite.device || now.st_ino != rewrite.inode) {
      error = DosError::kPathFileAccess;
    }
  }
  if (error == DosError::kNone && ::renameat(rewrite.directory, rewrite.temporary.c_str(),
                                             rewrite.directory, rewrite.name.c_str()) != 0) {
    error = ErrorFromErrno(errno);
  }
  if (error == DosError::kNone) {
    // The temporary name no longer exists after the rename; clearing it keeps AbandonEntryRewrite
    // from trying to delete it. Syncing the directory then asks for the rename itself to reach the
    // disk.
    rewrite.temporary.clear();
    ::fsync(rewrite.directory);
  }
  AbandonEntryRewrite(rewrite);
  return error;
}

// Drops the rewrite and leaves the original file alone. The temporary file has to be removed while
// the directory descriptor is open and the name still known. On a structure already closed it does
// nothing further.
void AbandonEntryRewrite(EntryRewrite& rewrite) {
  CloseHandle(rewrite.reader);
  CloseHandle(rewrite.writer);
  if (rewrite.directory >= 0 && !rewrite.temporary.empty()) {
    ::unlinkat(rewrite.directory, rewrite.temporary.c_str(), 0);
  }
  CloseHandle(rewrite.directory);
  rewrite.temporary.clear();
  rewrite.name.clear();
  rewrite.written = 0;
}

// Starts a fresh count for the limit; a negative value lifts it and allows the kernel's copy
// again. An error of 0 selects ENOSPC. The limit also applies to WriteRewrite, which shares
// WriteAll.
void SetCopyWriteLimitForTest(int64_t bytes, int host_error) {
  g_copy.write_limit = bytes;
  g_copy.write_errno = host_error == 0 ? ENOSPC : host_error;
  g_copy.limit_used = 0;
}
