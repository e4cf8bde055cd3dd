// The desktop's trash: finding it, moving entries into it, emptying it.
#include "platform/trash.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/dos_paths.h"

namespace fs = std::filesystem;

namespace {

// This suffix is added to every info file's name, and Candidate subtracts its ten characters when
// it limits how long an entry's name may be.
constexpr std::string_view kInfoSuffix = ".trashinfo";

// The three paths are set together by Complete or stay empty together, so testing root alone is
// enough.
struct TrashPlace {
  std::string root;  // "" when there is no usable trash
  std::string files;
  std::string info;
};

// XDG_DATA_HOME counts only when it is absolute; otherwise HOME is used under the same condition.
// With neither, the result is "" and there is no home trash.
std::string HomeTrashRoot() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data != nullptr && data[0] == '/') return std::string(data) + "/Trash";
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') return {};
  return std::string(home) + "/.local/share/Trash";
}

// A directory of our own, made with mode 0700 when missing; never a link.
bool OwnDirectory(const std::string& path, bool create) {
  // lstat looks at the path itself, so a symbolic link fails the S_ISDIR test even when it points
  // to a directory.
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) {
    // mkdir makes the last component only, so the parents must exist already; callers use
    // MakeParents for the home trash.
    if (!create || errno != ENOENT || mkdir(path.c_str(), 0700) != 0) return false;
    if (lstat(path.c_str(), &st) != 0) return false;
  }
  // Ownership is compared with the effective user, for directories found as well as for those just
  // made.
  return S_ISDIR(st.st_mode) && st.st_uid == geteuid();
}

bool MakeParents(const std::string& path) {
  std::error_code error;
  fs::create_directories(fs::path(path).parent_path(), error);
  return !error;
}

// The trash directory with both halves present (made when missing).
TrashPlace Complete(const std::string& root) {
  TrashPlace place;
  // The root comes first because the two halves are made inside it. A failure at any step returns
  // the empty place.
  if (root.empty() || !OwnDirectory(root, true) || !OwnDirectory(root + "/files", true) ||
      !OwnDirectory(root + "/info", true)) {
    return place;
  }
  place.root = root;
  place.files = root + "/files";
  place.info = root + "/info";
  return place;
}

// All bits set stands for "cannot be examined"; TrashFor tests for that value when it looks for an
// existing directory.
uint64_t DeviceOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_dev : ~uint64_t(0);
}

// The highest directory above (or at) path on the same file system.
std::string TopDirectory(std::string path) {
  // Expects an absolute path: each round cuts the last component until the parent is on another
  // device or "/" is reached. With a drive mounted at /mnt/usb, "/mnt/usb/a/b" gives "/mnt/usb".
  const uint64_t device = DeviceOf(path);
  while (path != "/") {
    const size_t cut = path.rfind('/');
    const std::string parent = cut == 0 ? "/" : path.substr(0, cut);
    if (DeviceOf(parent) != device) break;
    path = parent;
  }
  return path;
}

// The slash is part of the comparison, so "/x/Trash/files" is inside "/x/Trash" but "/x/Trash2" is
// not. An empty root contains nothing.
bool Inside(const std::string& path, const std::string& root) {
  return !root.empty() && (path == root || path.compare(0, root.size() + 1, root + "/") == 0);
}

// The trash for entries of a host directory.
TrashPlace TrashFor(const std::string& host_directory) {
  const uint64_t device = DeviceOf(host_directory);
  const std::string home = HomeTrashRoot();
  if (!home.empty()) {
    // The home trash's file system is that of its nearest existing directory;
    // where the home trash cannot be made on it there is no trash.
    MakeParents(home);
    // Climbs from the trash's parent to the first directory that can be examined, in case
    // MakeParents could not make them all.
    fs::path existing = fs::path(home).parent_path();
    while (existing.has_parent_path() && existing != existing.root_path() &&
           DeviceOf(existing.string()) == ~uint64_t(0)) {
      existing = existing.parent_path();
    }
    // Entries arrive by rename, which cannot cross file systems, so the home trash serves only
    // directories on its own device. If it matches but cannot be completed, the empty place is
    // returned and no drive trash is tried.
    if (DeviceOf(existing.string()) == device) {
      TrashPlace place = Complete(home);
      // The trash's own entries are compared by their real path.
      std::error_code error;
      // The trash must exist before canonical can resolve it, hence after Complete. Both spellings
      // are tested below because the host directory may be given with links resolved or not.
      const std::string real = fs::canonical(home, error).string();
      if (Inside(host_directory, home) || (!error && Inside(host_directory, real))) return {};
      return place;
    }
  }
  const std::string top = TopDirectory(host_directory);
  // For "/" the base is empty, so that adding "/.Trash" does not give a double slash.
  const std::string base = top == "/" ? std::string() : top;
  const std::string uid = std::to_string(geteuid());
  struct stat st;
  const std::string shared = base + "/.Trash";
  // lstat refuses a link here, and the sticky bit keeps users from removing or renaming each
  // other's directories in the shared one.
  if (lstat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) != 0) {
    const std::string own = shared + "/" + uid;
    if (Inside(host_directory, own)) return {};
    // When the user's directory in the shared trash cannot be completed, control falls through to
    // the ".Trash-UID" form.
    TrashPlace place = Complete(own);
    if (!place.root.empty() && DeviceOf(place.root) == device) return place;
  }
  const std::string own = base + "/.Trash-" + uid;
  if (Inside(host_directory, own)) return {};
  TrashPlace place = Complete(own);
  if (place.root.empty() || DeviceOf(place.root) != device) return {};
  return place;
}

// The kernel's link for the descriptor gives the directory's present path, even if it was renamed
// after it was opened. readlink adds no terminating zero, so the string is built from the returned
// length.
std::string HostDirectoryOfHandle(int handle) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", handle);
  char buffer[PATH_MAX + 1];
  const ssize_t got = readlink(link, buffer, PATH_MAX);
  if (got <= 0) return {};
  return std::string(buffer, size_t(got));
}

std::string DateText(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  return text;
}

// The n-th name tried for an entry: "a.txt", "a.2.txt", "a.3.txt"... kept
// short enough for the info file's name.
std::string Candidate(std::string_view name, int n) {
  // NAME_MAX is 255 on Linux, which leaves 237 characters: the suffix takes 10, and the other 8
  // leave room for a number up to ".9999".
  const size_t limit = NAME_MAX - kInfoSuffix.size() - 8;
  // The last dot divides the name, so "a.tar.gz" becomes "a.tar.2.gz". A leading dot starts no
  // extension: ".profile" becomes ".profile.2".
  const size_t dot = name.rfind('.');
  std::string stem(dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot));
  std::string extension(dot == std::string_view::npos || dot == 0 ? "" : name.substr(dot));
  // An overlong extension is treated as part of the stem, so that shortening the stem can always
  // reach the limit.
  if (extension.size() > 32) {
    stem += extension;
    extension.clear();
  }
  if (stem.size() + extension.size() > limit) stem.resize(limit - extension.size());
  if (n > 1) stem += "." + std::to_string(n);
  return stem + extension;
}

// write may take only part of the text or be interrupted, so the loop goes on from what was
// accepted. fsync then brings the info file's contents to disk before the caller moves the entry.
bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t put = write(fd, text.data() + done, text.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    done += size_t(put);
  }
  return fsync(fd) == 0;
}

}  // namespace

std::string TrashPathValue(std::string_view host_path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : host_path) {
    // The unsigned copy keeps the table indexes within 0 to 15 for bytes above 127: byte C3 gives
    // "%C3".
    const unsigned char u = static_cast<unsigned char>(c);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '.' || c == '_' || c == '~' || c == '/') {
      out += c;
    } else {
      out += '%';
      out += kHex[u >> 4];
      out += kHex[u & 15];
    }
  }
  return out;
}

bool TrashUsable(std::string_view dos_directory) {
  Result<std::string> host = HostPath(dos_directory);
  if (!host.ok()) return false;
  return !TrashFor(host.value).root.empty();
}

// The name must be a single component, since it is joined to paths and used relative to the open
// directory.
DosError MoveEntryToTrash(const EntryDirectory& directory, std::string_view name,
                          std::time_t when) {
  if (directory.handle < 0 || name.empty() || name == "." || name == ".." ||
      name.find('/') != std::string_view::npos) {
    return DosError::kBadFileName;
  }
  const std::string entry(name);
  struct stat st;
  // A missing entry is reported here, before any trash directory is made; a link is examined
  // itself, not its target.
  if (fstatat(directory.handle, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return ErrorFromErrno(errno);
  const std::string host_directory = HostDirectoryOfHandle(directory.handle);
  if (host_directory.empty() || host_directory.front() != '/') return DosError::kPathFileAccess;
  const TrashPlace place = TrashFor(host_directory);
  if (place.root.empty()) return DosError::kPathFileAccess;
  const std::string original =
      (host_directory == "/" ? std::string() : host_directory) + "/" + entry;
  const std::string text =
      "[Trash Info]\nPath=" + TrashPathValue(original) + "\nDeletionDate=" + DateText(when) + "\n";

  for (int n = 1; n < 10000; ++n) {
    const std::string chosen = Candidate(entry, n);
    const std::string info = place.info + "/" + chosen + std::string(kInfoSuffix);
    const std::string target = place.files + "/" + chosen;
    struct stat taken;
    // rename would silently replace an existing file, so a name present in "files" is passed over
    // even if it has no info file.
    if (lstat(target.c_str(), &taken) == 0) continue;
    // O_EXCL makes claiming the name atomic: of two programs trying the same name, one gets EEXIST
    // and goes on to the next.
    const int fd = open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return ErrorFromErrno(errno);
    }
    const bool written = WriteAll(fd, text);
    close(fd);
    if (!written) {
      unlink(info.c_str());
      return DosError::kDiskFull;
    }
    // The name is ours now; the entry follows it.
    if (renameat(directory.handle, entry.c_str(), AT_FDCWD, target.c_str()) != 0) {
      // unlink may change errno, so the rename's error is saved first.
      const int failure = errno;
      unlink(info.c_str());
      // A non-empty directory has taken the target name since the check; the next number is tried.
      if (failure == EEXIST || failure == ENOTEMPTY) continue;
      return ErrorFromErrno(failure);
    }
    return DosError::kNone;
  }
  return DosError::kPathFileAccess;
}

std::string HomeTrashFiles() {
  const std::string root = HomeTrashRoot();
  if (root.empty()) return {};
  MakeParents(root);
  return Complete(root).files;
}

std::string HomeTrashFilesDosPath() {
  const std::string files = HomeTrashFiles();
  if (files.empty()) return {};
  Result<std::string> dos = DosPathOfHost(files);
  return dos.ok() ? dos.value : std::string();
}

namespace {

// Deletes everything in both halves of a trash directory, links as links.
DosError EmptyTrashRoot(const std::string& root) {
  // The first error is kept and deletion goes on, so one stubborn entry does not keep the rest in
  // the trash.
  DosError result = DosError::kNone;
  for (const std::string& half : {root + "/files", root + "/info"}) {
    std::error_code error;
    for (fs::directory_iterator it(half, error), end; !error && it != end; it.increment(error)) {
      std::error_code removed;
      fs::remove_all(it->path(), removed);
      if (removed && result == DosError::kNone) result = ErrorFromErrno(removed.value());
    }
    if (error && result == DosError::kNone) result = ErrorFromErrno(error.value());
  }
  std::error_code ignored;
  fs::remove(fs::path(root) / "directorysizes", ignored);
  return result;
}

bool StickyDirectory(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) != 0;
}

// The trash root (real path) whose "files" directory the DOS directory is,
// "" when none.
std::string TrashRootOfFiles(std::string_view dos_directory, TrashKind& kind) {
  // Set before any return, because callers pass an uninitialised kind and read it afterwards.
  kind = TrashKind::kNone;
  Result<std::string> host = HostPath(dos_directory);
  if (!host.ok()) return {};
  std::error_code error;
  const fs::path real = fs::canonical(host.value, error);
  if (error || real.filename() != "files") return {};
  const std::string home = HomeTrashRoot();
  if (!home.empty()) {
    std::error_code home_error;
    const fs::path home_real = fs::canonical(home, home_error);
    if (!home_error && home_real == real.parent_path()) {
      kind = TrashKind::kHome;
      return home_real.string();
    }
  }
  const fs::path root = real.parent_path();
  const std::string root_text = root.string();
  const std::string uid = std::to_string(geteuid());
  // Nothing is created here: asking whether a directory is a trash must not turn it into one.
  if (!OwnDirectory(root_text, false) || !OwnDirectory(root_text + "/info", false)) return {};
  const fs::path above = root.parent_path();
  fs::path top;
  // For user 1000, "/mnt/usb/.Trash-1000/files" and "/mnt/usb/.Trash/1000/files" both give
  // "/mnt/usb" as top.
  if (root.filename() == ".Trash-" + uid) {
    top = above;
  } else if (root.filename() == uid && above.filename() == ".Trash" &&
             StickyDirectory(above.string())) {
    top = above.parent_path();
  } else {
    return {};
  }
  // The trash must sit at the very top of its file system, so a directory deeper down that merely
  // has such a name is not emptied.
  if (TopDirectory(top.string()) != top.string() || DeviceOf(top.string()) != DeviceOf(root_text))
    return {};
  kind = TrashKind::kDrive;
  return root_text;
}

}  // namespace

DosError EmptyHomeTrash() {
  const std::string files = HomeTrashFiles();
  // Needed before the deletion: an empty root would make EmptyTrashRoot work on "/files" and
  // "/info".
  if (files.empty()) return DosError::kPathNotFound;
  return EmptyTrashRoot(fs::path(files).parent_path().string());
}

TrashKind TrashOfFilesDirectory(std::string_view dos_directory) {
  TrashKind kind;
  TrashRootOfFiles(dos_directory, kind);
  return kind;
}

// The root is worked out afresh from the directory, so the same tests that name a trash's kind
// also guard its deletion.
DosError EmptyTrashOfFilesDirectory(std::string_view dos_directory) {
  TrashKind kind;
  const std::string root = TrashRootOfFiles(dos_directory, kind);
  if (root.empty()) return DosError::kPathNotFound;
  return EmptyTrashRoot(root);
}
