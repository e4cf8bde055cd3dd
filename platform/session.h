#pragma once
// Host services of the start command: where the per-user program directory
// and the private work directory are, filling the program directory from the
// installed data, the lock that keeps one session per program directory,
// snapshots that tell a freshly written file from a leftover, and starting
// the shell and waiting for it while the display stays alive. Paths here are
// host paths.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_error.h"

// The directory of the running executable (from /proc/self/exe).
std::string ExecutableDirectory();
// The per-user program directory: ORVANE_HOME when set, else
// $XDG_DATA_HOME/orvane, else $HOME/.local/share/orvane. Empty when none of
// these can be formed.
std::string UserDataDirectory();

// Creates the directory and its missing parents (mode 0700 for new ones).
DosError MakeHostDirectories(std::string_view host_path);

struct CopyReport {
  int copied = 0;                    // files copied because the destination lacked them
  int updated = 0;                   // untouched copies of an earlier installation, renewed
  int kept = 0;                      // files the destination already held and keeps
  DosError error = DosError::kNone;  // first failure; the other files are still tried
  std::string failed_name;           // the file that failed first
};
// The record in to_dir of what InstallFiles put there: a line "HASH NAME"
// per file, the hash of the installed file's bytes.
inline constexpr const char* kInstallRecordName = ".orvane-installed";
// Installs the regular files of from_dir into to_dir (flat, no
// subdirectories). A file to_dir lacks is copied. A file it holds is
// replaced by a newer installed version only while it is still exactly what
// an earlier installation put there (the record says so), or, without a
// record, when it is compiled installation data the system never writes
// (dialog layouts, help); the user's own changes, configuration files
// ("*.ini"), links and anything not a plain file of the user's are never
// touched. Files appear only complete (written under a temporary name and
// renamed into place).
CopyReport InstallFiles(std::string_view from_dir, std::string_view to_dir);

// The private work directory: $XDG_RUNTIME_DIR/orvane when XDG_RUNTIME_DIR is
// set, else ${TMPDIR:-/tmp}/orvane-<uid>; created with mode 0700. It is
// refused (kPermissionDenied) unless it is a real directory (not a link),
// owned by the user, with no access for group or others.
Result<std::string> PreparePrivateDirectory();
// The same checks on a given path, for tests and for other callers.
DosError CheckPrivateDirectory(std::string_view host_path);

// The lock on a program directory: a lock file there held with flock.
struct SessionLock {
  int fd = -1;
  std::string failure;  // why the lock could not be taken, for the user
};
enum class LockOutcome { kLocked, kHeldElsewhere, kFailed };
inline constexpr const char* kLockFileName = ".orvane.lock";
LockOutcome LockProgramDirectory(std::string_view host_dir, SessionLock& lock);
void UnlockProgramDirectory(SessionLock& lock);

// What a file looked like at one moment, enough to tell whether it was
// written since.
struct FileIdentity {
  bool exists = false;
  bool regular = false;
  bool owned_by_user = false;
  uint64_t device = 0, inode = 0;
  int64_t size = 0;
  int64_t mtime_ns = 0, ctime_ns = 0;
};
FileIdentity SnapshotFile(std::string_view host_path);  // never follows a final link
// True when both snapshots show the same unchanged file (or both no file).
bool SameFileVersion(const FileIdentity& before, const FileIdentity& after);

// The environment and the process's own directory.
void SetHostEnvironment(std::string_view name, std::string_view value);
void UnsetHostEnvironment(std::string_view name);
std::string HostEnvironment(std::string_view name);  // empty when unset
DosError ChangeHostDirectory(std::string_view host_path);
// A host path made absolute against the current directory (as it is when absolute).
std::string AbsoluteHostPath(std::string_view host_path);
bool HostFileIsExecutable(std::string_view host_path);

// Starts a program with an argument list (no shell) in host_dir (the current
// directory when empty) and waits for it, asleep, keeping the window alive when this
// program shows it. Returns the exit status (128 + signal for a signal), or -1
// when it could not be started.
// With end_with_parent the program is sent SIGHUP should this process die.
int StartProgramAndWait(const std::vector<std::string>& argv, std::string_view host_dir = {},
                        bool end_with_parent = false);
