// Host services of the start command (see session.h).
#include "platform/session.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "platform/display.h"
#include "platform/dos.h"
#include "platform/dos_state.h"

namespace {

// Finds and fills the directories a session works in, locks one against a second session, and runs
// a program while waiting for it. InstallFiles compares hashes of the source file, the destination
// and the install record to decide what it may replace, and writes through CopyOneFile. Both file
// writers here work under a temporary name that carries the process id and then move the result
// into place. Failures mostly travel as DosError values made from errno by ErrorOf, so errno has
// to be read before another call can change it.
std::string JoinPath(std::string_view dir, std::string_view name) {
  std::string path(dir);
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

// A missing name anywhere on the way counts as a missing path here: these
// are directories and lock files, not the user's files.
DosError ErrorOf(int errno_value) {
  return ErrorFromErrno(errno_value, true);
}

// write() may take only part of the data: if it accepts 40000 of 65536 bytes, the loop goes on
// with the remaining 25536. On failure errno is still that of the write, and CopyOneFile turns it
// into its error.
bool WriteAll(int fd, const char* data, size_t length) {
  while (length > 0) {
    ssize_t written = write(fd, data, length);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    length -= static_cast<size_t>(written);
  }
  return true;
}

// Copies one regular file to a destination that does not exist yet; the
// destination appears only complete, and never replaces anything. With
// `replace` it is renamed over what is there instead.
DosError CopyOneFile(const std::string& from, const std::string& to, mode_t mode,
                     bool replace = false) {
  int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return ErrorOf(errno);
  std::string temp = to + ".part-" + std::to_string(getpid());
  // A leftover from an earlier process with the same id would make the O_EXCL open below fail.
  unlink(temp.c_str());
  int out = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (out < 0) {
    int saved = errno;
    close(in);
    return ErrorOf(saved);
  }
  DosError error = DosError::kNone;
  char buffer[65536];
  for (;;) {
    ssize_t got = read(in, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = ErrorOf(errno);
      break;
    }
    if (got == 0) break;
    if (!WriteAll(out, buffer, static_cast<size_t>(got))) {
      error = ErrorOf(errno);
      break;
    }
  }
  // The data is flushed before the file gets its final name, so a write error that shows up late
  // still prevents the destination from appearing.
  if (error == DosError::kNone && fsync(out) != 0) error = ErrorOf(errno);
  if (close(out) != 0 && error == DosError::kNone) error = ErrorOf(errno);
  close(in);
  if (error == DosError::kNone && replace) {
    if (rename(temp.c_str(), to.c_str()) != 0) error = ErrorOf(errno);
  } else if (error == DosError::kNone) {
    // link() refuses an existing name, so a file that appeared meanwhile stays.
    if (link(temp.c_str(), to.c_str()) != 0) {
      int saved = errno;
      if (saved == EPERM || saved == ENOTSUP || saved == EOPNOTSUPP) {
        struct stat st;
        if (lstat(to.c_str(), &st) == 0) {
          error = DosError::kFileExists;
        } else if (rename(temp.c_str(), to.c_str()) != 0) {
          error = ErrorOf(errno);
        }
      } else {
        error = ErrorOf(saved);
      }
    }
  }
  // After link() this drops only the second name of the finished file; after a rename there is
  // nothing left to remove; after a failure it clears away the partial copy.
  unlink(temp.c_str());
  return error;
}

// The largest installed file the installation reads whole.
constexpr size_t kMaxInstalledFile = 16u << 20;

// FNV-1a of a whole regular file (it tells versions of a file apart; it is
// no protection against anyone). False when it cannot be read.
bool HashOfFile(const std::string& path, uint64_t& hash) {
  Result<std::string> bytes = dos_internal::ReadRegularHostFile(path, kMaxInstalledFile);
  if (!bytes.ok()) return false;
  hash = 14695981039346656037ull;
  for (char c : bytes.value) {
    // Without the cast, a byte from 0x80 up would be sign-extended where char is signed and would
    // flip the upper bits of the hash too.
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return true;
}

using InstallRecord = std::map<std::string, uint64_t>;

// The record of what was installed: a line "HASH NAME" per file, the hash
// in 16 hexadecimal digits.
InstallRecord ReadInstallRecord(const std::string& path) {
  InstallRecord record;
  Result<std::string> text = dos_internal::ReadRegularHostFile(path, kMaxInstalledFile);
  if (!text.ok()) return record;
  size_t at = 0;
  while (at < text.value.size()) {
    size_t end = text.value.find('\n', at);
    // A last line without a line feed still counts.
    if (end == std::string::npos) end = text.value.size();
    const std::string line = text.value.substr(at, end - at);
    at = end + 1;
    // A damaged line is forgotten: its file then counts as one of unknown
    // origin, which is kept unless it is the installation's own.
    if (line.size() < 18 || line[16] != ' ') continue;
    if (line.find_first_not_of("0123456789abcdef") < 16) continue;
    record[line.substr(17)] = std::strtoull(line.substr(0, 16).c_str(), nullptr, 16);
  }
  return record;
}

// Failures are silent and leave the previous record in place, since the rename is the last step.
// The next installation then judges the files by that older record.
void WriteInstallRecord(const std::string& path, const InstallRecord& record) {
  std::string text;
  char hash_text[17];
  for (const auto& [name, hash] : record) {
    std::snprintf(hash_text, sizeof hash_text, "%016llx", static_cast<unsigned long long>(hash));
    text += std::string(hash_text) + " " + name + "\n";
  }
  const std::string temp = path + ".part-" + std::to_string(getpid());
  unlink(temp.c_str());
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const bool written = WriteAll(fd, text.data(), text.size());
  if (close(fd) == 0 && written && rename(temp.c_str(), path.c_str()) == 0) return;
  unlink(temp.c_str());
}

bool EndsWith(const std::string& text, std::string_view tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Files the system only ever reads (compiled dialog layouts and help): an
// old copy of them is always the installation's, never the user's work.
bool IsInstallationOwnData(const std::string& name) {
  return EndsWith(name, ".ovl") || EndsWith(name, ".hlp");
}

}  // namespace

std::string ExecutableDirectory() {
  char buffer[4096];
  ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length <= 0) return {};
  // readlink() does not terminate the text, so the length it returned is what bounds the string.
  std::string path(buffer, static_cast<size_t>(length));
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  // For a program directly in the root, such as "/prog", the general case would give an empty
  // string, which stands for failure here.
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string UserDataDirectory() {
  std::string home_override = HostEnvironment("ORVANE_HOME");
  if (!home_override.empty()) return home_override;
  std::string data_home = HostEnvironment("XDG_DATA_HOME");
  // Relative values are invalid for XDG_DATA_HOME and are ignored.
  if (!data_home.empty() && data_home[0] == '/') return JoinPath(data_home, "orvane");
  std::string home = HostEnvironment("HOME");
  // The password database is asked only when HOME is unset or empty; HostEnvironment does not tell
  // the two apart.
  if (home.empty()) {
    struct passwd* entry = getpwuid(getuid());
    if (entry != nullptr && entry->pw_dir != nullptr) home = entry->pw_dir;
  }
  if (home.empty()) return {};
  return JoinPath(home, ".local/share/orvane");
}

DosError MakeHostDirectories(std::string_view host_path) {
  std::string path(host_path);
  if (path.empty()) return DosError::kBadFileName;
  // Each prefix that ends before a slash, and then the whole path, is made in turn: "/a/b" gives
  // "/a" at i = 2 and "/a/b" at i = 4. Starting at 1 keeps the leading slash from yielding an
  // empty prefix.
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i != path.size() && path[i] != '/') continue;
    std::string prefix = path.substr(0, i);
    if (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return ErrorOf(errno);
  }
  // mkdir() also reports EEXIST for a plain file, so the end result is checked. stat() follows
  // links, so a link to a directory is accepted, unlike in CheckPrivateDirectory.
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return ErrorOf(errno);
  if (!S_ISDIR(st.st_mode)) return DosError::kPathNotFound;
  return DosError::kNone;
}

CopyReport InstallFiles(std::string_view from_dir, std::string_view to_dir) {
  CopyReport report;
  std::string from(from_dir);
  DIR* dir = opendir(from.c_str());
  if (dir == nullptr) {
    report.error = ErrorOf(errno);
    report.failed_name = from;
    return report;
  }
  const std::string record_path = JoinPath(to_dir, kInstallRecordName);
  InstallRecord record = ReadInstallRecord(record_path);
  // Kept for comparison, so that the record is rewritten only when an entry changed.
  const InstallRecord before = record;
  const auto fail = [&report](DosError error, const std::string& name) {
    if (report.error != DosError::kNone) return;
    report.error = error;
    report.failed_name = name;
  };
  while (struct dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == ".." || name == kInstallRecordName) continue;
    std::string source = JoinPath(from_dir, name);
    struct stat st;
    // stat() follows links, so a source link to a regular file is installed as a copy of its
    // contents.
    if (stat(source.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    // The owner can always read and write the copy, and group and others never get write access:
    // 0444 becomes 0644 and 0775 becomes 0755, before the umask applies.
    const mode_t mode = (st.st_mode & 0755) | 0600;
    uint64_t shipped = 0;
    const bool hashed = HashOfFile(source, shipped);
    std::string destination = JoinPath(to_dir, name);
    struct stat existing;
    // lstat() makes a dangling link at the destination count as present, so it is kept and not
    // written through.
    if (lstat(destination.c_str(), &existing) != 0) {
      DosError error = CopyOneFile(source, destination, mode);
      // The file appeared after the lstat() above; it is treated like one that was there from the
      // start.
      if (error == DosError::kFileExists) {
        ++report.kept;
      } else if (error != DosError::kNone) {
        fail(error, name);
      } else {
        ++report.copied;
        if (hashed) record[name] = shipped;
      }
      continue;
    }
    // Counted as kept for now; only a successful replacement further down takes this back, so a
    // failed one stays counted as kept.
    ++report.kept;
    // What is there stays unless it is a plain file of the user's that is
    // still exactly as an earlier installation left it. Configuration files
    // are the user's from the first start on.
    if (!hashed || !S_ISREG(existing.st_mode) || existing.st_uid != getuid() ||
        EndsWith(name, ".ini")) {
      continue;
    }
    const auto known = record.find(name);
    // This version was already installed once. Whether the file is still the same or was changed
    // since, it stays, so the destination need not be read.
    if (known != record.end() && known->second == shipped) continue;
    uint64_t present = 0;
    if (!HashOfFile(destination, present)) continue;
    // The bytes match although the record did not say so, for example when an earlier run ended
    // before writing it. Recording the hash now lets a later version replace the file.
    if (present == shipped) {
      record[name] = shipped;
      continue;
    }
    // With hash A on record and B shipped, a destination that still hashes to A is replaced, while
    // one that hashes to C was changed and stays. A file without a record entry is replaced only
    // if it is installation data; once recorded, even such a file is kept when changed.
    const bool as_installed = known != record.end() && known->second == present;
    if (!as_installed && !(known == record.end() && IsInstallationOwnData(name))) continue;
    DosError error = CopyOneFile(source, destination, mode, /*replace=*/true);
    if (error != DosError::kNone) {
      fail(error, name);
      continue;
    }
    --report.kept;
    ++report.updated;
    record[name] = shipped;
  }
  closedir(dir);
  if (record != before) WriteInstallRecord(record_path, record);
  return report;
}

DosError CheckPrivateDirectory(std::string_view host_path) {
  std::string path(host_path);
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return ErrorOf(errno);
  if (!S_ISDIR(st.st_mode)) return DosError::kPermissionDenied;  // also a symbolic link
  if (st.st_uid != getuid()) return DosError::kPermissionDenied;
  // Any permission bit for group or others is refused: 0700 passes, while 0750 leaves 050 under
  // the mask and fails.
  if ((st.st_mode & 077) != 0) return DosError::kPermissionDenied;
  return DosError::kNone;
}

Result<std::string> PreparePrivateDirectory() {
  std::string path;
  std::string runtime = HostEnvironment("XDG_RUNTIME_DIR");
  if (!runtime.empty()) {
    path = JoinPath(runtime, "orvane");
  } else {
    std::string base = HostEnvironment("TMPDIR");
    if (base.empty()) base = "/tmp";
    path = JoinPath(base, "orvane-" + std::to_string(getuid()));
  }
  // An existing directory is normal from the second session on. Its owner and mode are unknown at
  // this point, so the check below decides. The path is returned even with an error, so the caller
  // can name it.
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
    return Result<std::string>{path, ErrorOf(errno)};
  }
  DosError error = CheckPrivateDirectory(path);
  return Result<std::string>{path, error};
}

LockOutcome LockProgramDirectory(std::string_view host_dir, SessionLock& lock) {
  std::string path = JoinPath(host_dir, kLockFileName);
  // The lock belongs to the open file, and descriptors inherited by a child share it.
  // Close-on-exec keeps a started program from holding the lock after this process has ended.
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    lock.failure = std::strerror(errno);
    return LockOutcome::kFailed;
  }
  while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    int saved = errno;
    close(fd);
    // A lock held by another session is an ordinary outcome, so lock.failure is left as it was.
    if (saved == EWOULDBLOCK) return LockOutcome::kHeldElsewhere;
    lock.failure = std::strerror(saved);
    return LockOutcome::kFailed;
  }
  lock.fd = fd;
  return LockOutcome::kLocked;
}

// May be called without a lock or twice, as fd is -1 then. The explicit LOCK_UN releases the lock
// even if a forked child still has a copy of the descriptor. The lock file stays: removing it
// could let two sessions lock different files under the same name.
void UnlockProgramDirectory(SessionLock& lock) {
  if (lock.fd < 0) return;
  flock(lock.fd, LOCK_UN);
  close(lock.fd);
  lock.fd = -1;
}

FileIdentity SnapshotFile(std::string_view host_path) {
  FileIdentity identity;
  std::string path(host_path);
  struct stat st;
  // Any lstat() failure, not just a missing file, gives a snapshot with exists false.
  if (lstat(path.c_str(), &st) != 0) return identity;
  identity.exists = true;
  identity.regular = S_ISREG(st.st_mode);
  identity.owned_by_user = st.st_uid == getuid();
  identity.device = static_cast<uint64_t>(st.st_dev);
  identity.inode = static_cast<uint64_t>(st.st_ino);
  identity.size = static_cast<int64_t>(st.st_size);
  identity.mtime_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  identity.ctime_ns = static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  return identity;
}

// Device and inode reveal a file replaced by renaming another over it. The change time reveals a
// rewrite that kept the size and set the modification time back.
bool SameFileVersion(const FileIdentity& before, const FileIdentity& after) {
  if (before.exists != after.exists) return false;
  if (!before.exists) return true;
  return before.device == after.device && before.inode == after.inode &&
         before.size == after.size && before.mtime_ns == after.mtime_ns &&
         before.ctime_ns == after.ctime_ns;
}

void SetHostEnvironment(std::string_view name, std::string_view value) {
  setenv(std::string(name).c_str(), std::string(value).c_str(), 1);
}

void UnsetHostEnvironment(std::string_view name) {
  unsetenv(std::string(name).c_str());
}

std::string HostEnvironment(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  return value == nullptr ? std::string() : std::string(value);
}

DosError ChangeHostDirectory(std::string_view host_path) {
  if (chdir(std::string(host_path).c_str()) != 0) return ErrorOf(errno);
  return DosError::kNone;
}

std::string AbsoluteHostPath(std::string_view host_path) {
  // An empty path stays empty and does not become the current directory. If that directory cannot
  // be determined, the path comes back unchanged.
  if (host_path.empty() || host_path.front() == '/') return std::string(host_path);
  char buffer[4096];
  if (getcwd(buffer, sizeof buffer) == nullptr) return std::string(host_path);
  return std::string(buffer) + "/" + std::string(host_path);
}

bool HostFileIsExecutable(std::string_view host_path) {
  std::string path(host_path);
  struct stat st;
  // access() with X_OK also succeeds for directories that may be searched, hence the test for a
  // regular file.
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

int StartProgramAndWait(const std::vector<std::string>& argv, std::string_view host_dir,
                        bool end_with_parent) {
  if (argv.empty()) return -1;
  std::vector<char*> args;
  // The pointers refer to the strings in argv, which outlive the call; execv needs the null
  // pointer after the last one.
  for (const std::string& arg : argv)
    args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  std::string dir(host_dir);

  // As system() does: the parent ignores interrupts while the child runs, so
  // a Ctrl+C reaches the child and the session goes on.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  struct sigaction old_int {
  }, old_quit{};
  sigaction(SIGINT, &ignore, &old_int);
  sigaction(SIGQUIT, &ignore, &old_quit);

  // A close-on-exec pipe tells a program that could not be started (the
  // child writes errno) from one that ran and ended.
  int report[2] = {-1, -1};
  // Without the pipe the program is still started, but a failed start then shows up as exit status
  // 127 instead of -1.
  if (pipe2(report, O_CLOEXEC) != 0) report[0] = report[1] = -1;
  pid_t pid = fork();
  if (pid == 0) {
    // Ignored signals stay ignored across execv, so the child has to undo what it inherited from
    // the parent.
    signal(SIGINT, SIG_DFL);
    signal(SIGQUIT, SIG_DFL);
    // A shell whose window went away with its parent has nobody to serve.
    if (end_with_parent) prctl(PR_SET_PDEATHSIG, SIGHUP);
    int failure = 0;
    // Changing directory in the child leaves the parent's own unchanged. It happens before execv,
    // so a relative program path is resolved against host_dir.
    if (!dir.empty() && chdir(dir.c_str()) != 0) {
      failure = errno;
    } else {
      execv(args[0], args.data());
      failure = errno;
    }
    if (report[1] >= 0) {
      ssize_t ignored = write(report[1], &failure, sizeof failure);
      (void)ignored;
    }
    // _exit() skips the exit handlers and the buffered output that the child copied from the
    // parent.
    _exit(127);
  }
  bool started = pid > 0;
  // The parent has to close its write end before reading, or the read would never see the end of
  // the pipe.
  if (report[1] >= 0) close(report[1]);
  if (started && report[0] >= 0) {
    int failure = 0;
    ssize_t got;
    do {
      got = read(report[0], &failure, sizeof failure);
    } while (got < 0 && errno == EINTR);
    // A successful execv closes the child's end, so the read returns 0 bytes. A complete int means
    // that chdir or execv failed.
    if (got == static_cast<ssize_t>(sizeof failure)) started = false;
  }
  if (report[0] >= 0) close(report[0]);
  int status = 0;
  int result = -1;
  if (pid > 0 && !started) {
    // The child that could not start the program has still to be collected, or it would remain as
    // a zombie; its status is not used and the result stays -1.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  } else if (pid > 0) {
    // Asleep until the program ends; the window stays alive meanwhile.
    if (!AwaitChild(pid, status)) status = -1;
    if (status != -1) {
      // An exit with 3 gives 3; an end by SIGTERM, signal 15, gives 143.
      if (WIFEXITED(status))
        result = WEXITSTATUS(status);
      else if (WIFSIGNALED(status))
        result = 128 + WTERMSIG(status);
    }
  }
  sigaction(SIGINT, &old_int, nullptr);
  sigaction(SIGQUIT, &old_quit, nullptr);
  return result;
}
