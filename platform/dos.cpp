// DOS services over the host file system.
//
// [SECTION] State and drive map
// [SECTION] Errors
// [SECTION] Paths
// [SECTION] Current drive and directory
// [SECTION] Files
// [SECTION] Handles
// [SECTION] Names
// [SECTION] Directory entries
// [SECTION] Environment and processes
#include "platform/dos.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/display.h"

namespace {

// ---- [SECTION] State and drive map -----------------------------------------

struct DriveSlot {
  DriveInfo info;         // letter 0 when the drive is not mapped
  std::string real_root;  // host_root with links resolved (for mapping host paths back)
  // Kept in the host's spelling, with no separator at either end, because RemoveDirectory compares
  // it as plain text with freshly resolved components.
  std::string dir;        // current directory below the root: "TOOLS\SHELL", "" at the root
};

// An fd of -1 marks a free slot. Device and inode are taken from the opened file itself, so
// OpenFile can recognise the same file under another name, another case or a link.
struct OpenHandle {
  int fd = -1;
  bool can_read = false;
  bool can_write = false;
  dev_t device = 0;
  ino_t inode = 0;
};

// The process's whole DOS state. Drives are indexed by letter minus 'A' and files by handle minus
// 1, and a slot is empty when its letter is 0 or its fd is -1.
struct DosState {
  bool loaded = false;
  std::array<DriveSlot, 26> drives;
  char current = 'C';
  std::array<OpenHandle, kMaxOpenFiles> files;
};
DosState g_dos;

// Bounds FollowLinks, so that links pointing at each other end in ELOOP instead of looping for
// ever.
constexpr int kMaxLinkHops = 40;

// Changes only a to z, whatever the locale, so the bytes of a multi-byte host name pass through
// untouched.
char UpperAscii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
char LowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

std::string LowerText(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    c = LowerAscii(c);
  return out;
}

// Gives at least one part, and keeps empty ones: "a;;b" becomes "a", "", "b", and empty text
// becomes one empty part. The parts are views into the text, which must outlive them.
std::vector<std::string_view> SplitText(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    size_t end = text.find(separator, start);
    if (end == std::string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
    text.remove_suffix(1);
  return text;
}

// Host path text with "//", "." and ".." resolved; relative paths are taken
// from the working directory.
std::string NormalizeHostText(std::string_view host_path) {
  // The work is on text only: ".." removes the part before it without asking whether that part is
  // a link. "/a/./b/../c" becomes "/a/c", and a ".." at the root is dropped.
  std::string full;
  if (host_path.empty() || host_path.front() != '/') {
    char buffer[PATH_MAX];
    if (getcwd(buffer, sizeof buffer) != nullptr) full = buffer;
    full += '/';
  }
  full += host_path;
  std::vector<std::string_view> parts;
  for (std::string_view part : SplitText(full, '/')) {
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string out;
  for (std::string_view part : parts) {
    out += '/';
    out += part;
  }
  return out.empty() ? "/" : out;
}

// The test for a final slash keeps a root of "/" from giving "//name".
std::string JoinHost(const std::string& dir, std::string_view name) {
  std::string out = dir;
  if (out.empty() || out.back() != '/') out += '/';
  out += name;
  return out;
}

std::string HostParent(const std::string& host) {
  size_t slash = host.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return host.substr(0, slash);
}

// The root "/" has an empty base name, which leaves a drive mapped there without a default volume
// label.
std::string_view HostBaseName(std::string_view host) {
  size_t slash = host.find_last_of('/');
  return slash == std::string_view::npos ? host : host.substr(slash + 1);
}

// An empty kind means a fixed disk, so "C=/srv/c" is a complete entry. On false, `kind` is left as
// it was.
bool ParseDriveKind(std::string_view text, DriveKind& kind) {
  if (text.empty() || EqualNoCase(text, "fixed")) {
    kind = DriveKind::kFixed;
  } else if (EqualNoCase(text, "cdrom")) {
    kind = DriveKind::kCdrom;
  } else if (EqualNoCase(text, "floppy")) {
    kind = DriveKind::kFloppy525;
  } else if (EqualNoCase(text, "floppy35")) {
    kind = DriveKind::kFloppy35;
  } else {
    return false;
  }
  return true;
}

// One "LETTER=HOSTDIR[:KIND[:LABEL]]" entry; false when it is not understood.
bool ParseDriveEntry(std::string_view entry, DriveSlot& slot) {
  entry = Trim(entry);
  // Three characters are the least an entry can have: the letter, the equals sign and one
  // character of the directory.
  if (entry.size() < 3 || entry[1] != '=') return false;
  char letter = UpperAscii(entry[0]);
  if (letter < 'A' || letter > 'Z') return false;
  std::string_view rest = entry.substr(2);
  std::string_view dir = rest;
  std::string_view kind_text;
  std::string_view label;
  // The first colon ends the directory, so a host directory with a colon in its name cannot be
  // mapped. "D=/mnt/cd:cdrom:GAMES" gives the directory "/mnt/cd", the kind "cdrom" and the label
  // "GAMES"; a comma may also stand before the label.
  size_t colon = rest.find(':');
  if (colon != std::string_view::npos) {
    dir = rest.substr(0, colon);
    kind_text = rest.substr(colon + 1);
    size_t split = kind_text.find_first_of(":,");
    if (split != std::string_view::npos) {
      label = kind_text.substr(split + 1);
      kind_text = kind_text.substr(0, split);
    }
  }
  if (dir.empty() || dir.front() != '/' || dir.find('\0') != std::string_view::npos) return false;
  DriveKind kind = DriveKind::kFixed;
  if (!ParseDriveKind(Trim(kind_text), kind)) return false;
  // The caller's slot is written only from here on, after every check has passed.
  slot = DriveSlot{};
  slot.info.letter = letter;
  slot.info.kind = kind;
  slot.info.host_root = NormalizeHostText(dir);
  slot.info.label = std::string(label.substr(0, 11));
  char resolved[PATH_MAX];
  // A root that cannot be resolved, for example because it does not exist yet, still gets its
  // drive; the textual root then serves for both comparisons.
  if (realpath(slot.info.host_root.c_str(), resolved) != nullptr) {
    slot.real_root = resolved;
  } else {
    slot.real_root = slot.info.host_root;
  }
  return true;
}

// Null means either no letter or a letter that is not mapped. The pointer leads into g_dos, so its
// contents change when LoadDriveMap or ResetDosState runs.
DriveSlot* Slot(char letter) {
  letter = UpperAscii(letter);
  if (letter < 'A' || letter > 'Z') return nullptr;
  DriveSlot& slot = g_dos.drives[static_cast<size_t>(letter - 'A')];
  return slot.info.letter == 0 ? nullptr : &slot;
}

// Loads the map on first use. That first load may also change the process's working directory,
// when the present one lies on no mapped drive.
void EnsureLoaded() {
  if (!g_dos.loaded) LoadDriveMap();
}

// The remainder of `path` below `root` ("" for the root itself), or false when
// the path is not inside it.
bool BelowRoot(const std::string& path, const std::string& root, std::string& rest) {
  // "/" is handled apart because it already ends in the separator that the general case looks for
  // after the root.
  if (root == "/") {
    rest = path.size() > 1 ? path.substr(1) : "";
    return true;
  }
  if (path.compare(0, root.size(), root) != 0) return false;
  if (path.size() == root.size()) {
    rest.clear();
    return true;
  }
  // A shared beginning is not enough: "/mnt/cd2" starts with "/mnt/cd" but is not inside it. The
  // next character must be a slash.
  if (path[root.size()] != '/') return false;
  rest = path.substr(root.size() + 1);
  return true;
}

// Maps a host path onto a drive and the components below its root.
DosError MapHostPath(std::string_view host_path, char& letter, std::vector<std::string>& parts) {
  std::string normal = NormalizeHostText(host_path);
  size_t best_length = 0;
  bool found = false;
  std::string best_rest;
  for (const DriveSlot& slot : g_dos.drives) {
    if (slot.info.letter == 0) continue;
    // Both spellings of the root are tried, since getcwd reports a path with links resolved while
    // other host text may still go through the link.
    for (const std::string* root : {&slot.info.host_root, &slot.real_root}) {
      std::string rest;
      if (!BelowRoot(normal, *root, rest)) continue;
      // The longest root wins, so nested mappings go to the innermost drive. With C=/ and
      // D=/mnt/cd, "/mnt/cd/games" becomes drive D with the part "games". At equal length the
      // earlier letter keeps the path.
      if (!found || root->size() > best_length) {
        found = true;
        best_length = root->size();
        letter = slot.info.letter;
        best_rest = rest;
      }
    }
  }
  if (!found) return DosError::kPathNotFound;
  parts.clear();
  if (!best_rest.empty()) {
    for (std::string_view part : SplitText(best_rest, '/')) {
      // A backslash is legal in a host name, but in a DOS path it would be read as a separator and
      // name something else.
      if (part.find('\\') != std::string_view::npos) return DosError::kBadFileName;
      parts.emplace_back(part);
    }
  }
  return DosError::kNone;
}

// The reverse of splitting at backslashes; no parts give "", the form a drive's root has in
// DriveSlot::dir.
std::string JoinDosParts(const std::vector<std::string>& parts) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += '\\';
    out += parts[i];
  }
  return out;
}

// ---- [SECTION] Paths --------------------------------------------------------

struct DosPath {
  char drive = 0;
  std::vector<std::string> parts;  // below the drive's root, "." and ".." resolved
};

Result<DosPath> ParseDosPath(std::string_view text) {
  EnsureLoaded();
  // A zero byte would cut the path short once it is handed to the host as a C string.
  if (text.empty() || text.find('\0') != std::string_view::npos || text.size() >= PATH_MAX) {
    return Result<DosPath>::Fail(DosError::kBadFileName);
  }
  DosPath path;
  path.drive = g_dos.current;
  if (text.size() >= 2 && text[1] == ':') {
    char letter = UpperAscii(text[0]);
    if (letter < 'A' || letter > 'Z') return Result<DosPath>::Fail(DosError::kBadFileName);
    path.drive = letter;
    text.remove_prefix(2);
  }
  const DriveSlot* slot = Slot(path.drive);
  if (slot == nullptr) return Result<DosPath>::Fail(DosError::kPathNotFound);
  std::string joined;
  // A path without a leading separator starts from the named drive's own directory, not the
  // current drive's. With D at "TOOLS", "D:GAMES\..\X" is joined to "TOOLS\GAMES\..\X" and ends as
  // the parts TOOLS and X.
  if (text.empty() || (text.front() != '\\' && text.front() != '/')) {
    joined = slot->dir;
    joined += '\\';
  }
  joined += text;
  for (char& c : joined) {
    if (c == '/') c = '\\';
  }
  for (std::string_view part : SplitText(joined, '\\')) {
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // At the root ".." has nothing to remove and is ignored, so the text of a DOS path cannot
      // climb above the drive's host root.
      if (!path.parts.empty()) path.parts.pop_back();
      continue;
    }
    path.parts.emplace_back(part);
  }
  return Result<DosPath>{path};
}

struct HostResolution {
  std::string host;                // the host path
  std::vector<std::string> parts;  // components as the host stores them (missing ones as given)
};

// Finds the entry of `dir` that `name` stands for: an exact match, else the one
// entry equal but for case. Two such entries and no exact one: ambiguous.
DosError MatchComponent(const std::string& dir, const std::string& name, std::string& found,
                        bool& exists) {
  struct stat st;
  // lstat is used so that a dangling link counts as an existing entry. Trying the exact name first
  // also saves reading the directory in the common case.
  std::string exact = JoinHost(dir, name);
  if (lstat(exact.c_str(), &st) == 0) {
    found = name;
    exists = true;
    return DosError::kNone;
  }
  found = name;
  exists = false;
  DIR* handle = opendir(dir.c_str());
  // A directory that cannot be read is treated as not holding the name. No error is given here;
  // the host call made later on the path reports the real one.
  if (handle == nullptr) return DosError::kNone;
  int matches = 0;
  while (dirent* entry = readdir(handle)) {
    std::string_view entry_name = entry->d_name;
    if (entry_name == "." || entry_name == "..") continue;
    if (EqualNoCase(entry_name, name)) {
      ++matches;
      found = std::string(entry_name);
    }
  }
  closedir(handle);
  // With "Readme" and "README" both present, asking for "readme" fails rather than picking
  // whichever the directory lists first.
  if (matches > 1) {
    found = name;
    return DosError::kBadFileName;
  }
  exists = matches == 1;
  return DosError::kNone;
}

Result<HostResolution> ResolveDosPath(const DosPath& path) {
  const DriveSlot* slot = Slot(path.drive);
  if (slot == nullptr) return Result<HostResolution>::Fail(DosError::kPathNotFound);
  HostResolution out;
  out.host = slot->info.host_root;
  bool exists = true;
  for (const std::string& part : path.parts) {
    std::string found = part;
    // After the first missing component the rest is appended as given, without further lookups.
    // With the root "/srv/c" holding "Tools" but no "new" in it, TOOLS\new\A.TXT gives
    // "/srv/c/Tools/new/A.TXT". A missing component is no error, because callers that create files
    // need the path too.
    if (exists) {
      DosError error = MatchComponent(out.host, part, found, exists);
      if (error != DosError::kNone) return Result<HostResolution>::Fail(error);
    }
    out.host = JoinHost(out.host, found);
    out.parts.push_back(found);
  }
  if (out.host.size() >= PATH_MAX) return Result<HostResolution>::Fail(DosError::kBadFileName);
  return Result<HostResolution>{out};
}

Result<HostResolution> Resolve(std::string_view dos_path) {
  Result<DosPath> parsed = ParseDosPath(dos_path);
  if (!parsed.ok()) return Result<HostResolution>::Fail(parsed.error);
  return ResolveDosPath(parsed.value);
}

// The error for a failed operation on a host path: ENOENT tells a missing
// directory on the way (76) from a missing last component (53).
DosError ErrorForHost(int errno_value, const std::string& host) {
  // The errno value comes in as an argument because the stat below may overwrite errno.
  if (errno_value == ENOENT) {
    struct stat st;
    std::string parent = HostParent(host);
    bool parent_is_dir = stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    return ErrorFromErrno(errno_value, !parent_is_dir);
  }
  return ErrorFromErrno(errno_value);
}

// The file a path names once symbolic links are followed (a dangling link
// gives the path it points to).
Result<std::string> FollowLinks(const std::string& host) {
  std::string path = host;
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat st;
    // A path that does not exist ends the walk with success, so a write through a dangling link
    // creates the file it points to.
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return Result<std::string>{path};
    char target[PATH_MAX];
    ssize_t length = readlink(path.c_str(), target, sizeof target - 1);
    if (length < 0) return Result<std::string>::Fail(ErrorFromErrno(errno));
    std::string link(target, static_cast<size_t>(length));
    // A relative link counts from the directory that holds the link, not from the process's
    // working directory.
    path = link.front() == '/' ? link : JoinHost(HostParent(path), link);
  }
  return Result<std::string>::Fail(ErrorFromErrno(ELOOP));
}

// write may take only part of the data, so the loop goes on from where it stopped and starts again
// after a signal. A result of 0 becomes EIO, since repeating it might never end. `error` is set
// only when false is returned.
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

// umask gives the old mask only by setting a new one, so it is set to 0 and put back at once. A
// mask of 022 gives 0644, and 077 gives 0600.
mode_t DefaultFileMode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0644 & ~mask;
}

// Atomic replacement of a host file; a link is kept and the file it points
// to replaced.
DosError ReplaceHostFile(const std::string& host, std::string_view bytes) {
  // The new content goes into a temporary file beside the target, which rename then puts in place.
  // A reader sees either the whole old file or the whole new one, and a failure before the rename
  // leaves the old one as it was.
  Result<std::string> followed = FollowLinks(host);
  if (!followed.ok()) return followed.error;
  const std::string target = followed.value;
  struct stat old_stat;
  bool had_old = false;
  if (stat(target.c_str(), &old_stat) == 0) {
    if (!S_ISREG(old_stat.st_mode)) return DosError::kPathFileAccess;
    had_old = true;
  } else if (errno != ENOENT) {
    return ErrorForHost(errno, target);
  }
  // The temporary file must be in the target's own directory, because rename cannot cross file
  // systems.
  std::string dir = HostParent(target);
  // Cutting the base to 200 bytes leaves room for the additions: 1 for the dot, 200, and 12 for
  // the suffix make 213, below the usual limit of 255 for a name.
  std::string base(HostBaseName(target).substr(0, 200));
  std::string temp = JoinHost(dir, "." + base + ".ovtmpXXXXXX");
  // mkostemp writes the chosen name over the X characters, so it needs a writable, terminated
  // buffer.
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back('\0');
  int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return ErrorForHost(errno, target);
  temp = name.data();
  int error = 0;
  bool ok = WriteAll(fd, bytes.data(), bytes.size(), error);
  if (ok) {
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
    // mkostemp creates the file with mode 0600, so without this step every save would take away
    // the access others had to the old file.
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
  // The data is forced to disk before the rename; otherwise a crash could leave the final name on
  // a file whose content was never written.
  if (ok && fsync(fd) != 0) {
    error = errno;
    ok = false;
  }
  // close may report a late write error. It counts only when nothing failed before, so that the
  // first error is the one returned.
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
  // Syncing the directory makes the rename itself last through a crash. Its result is not
  // reported, since the file has already been replaced by then.
  int dir_fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd >= 0) {
    fsync(dir_fd);
    close(dir_fd);
  }
  return DosError::kNone;
}

DosError AppendHostFile(const std::string& host, std::string_view bytes) {
  // O_NONBLOCK keeps the open from waiting on a named pipe without a reader; the fstat that
  // follows then refuses whatever is not a regular file. Unlike ReplaceHostFile this writes in
  // place, so the bytes written before an error stay in the file.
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

// ---- [SECTION] Directory entries (helpers) ---------------------------------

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
  // The date has 7 bits for the years since 1980, so it covers 1980 to 2107. Times outside are
  // clamped to the first or last value that can be stored instead of wrapping round.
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
  // Local time 2024-03-15 10:30:20 gives the date (44 << 9) | (3 << 5) | 15 = 22639 and the time
  // (10 << 11) | (30 << 5) | 10 = 21450. tm_mon counts from 0, hence the 1 added to it.
  dos_date =
      static_cast<uint16_t>(((year - 1980) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
  // Seconds are stored halved, so odd ones are rounded down. A leap second of 60 is first taken as
  // 59, since 29 is the highest value DOS uses here.
  dos_time = static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) |
                                   (std::min(local.tm_sec, 59) / 2));
}

// Only the first class that matches is looked at, as the host does for ordinary users: the owner
// of a file with mode 0464 may not write it, although its group may. The result feeds the
// read-only attribute and does not guard any write.
bool UserMayWrite(const struct stat& st) {
  if (st.st_uid == geteuid()) return (st.st_mode & S_IWUSR) != 0;
  if (st.st_gid == getegid()) return (st.st_mode & S_IWGRP) != 0;
  return (st.st_mode & S_IWOTH) != 0;
}

// Derives DOS attributes from what the host has: a leading dot means hidden, and anything neither
// file nor directory is system. ".profile" with mode 0444 becomes hidden, archive and read-only.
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

// Hidden, system and directory entries appear only when the mask asks for each such bit they
// carry, so a hidden directory needs both. Read-only and archive never keep an entry out.
bool MaskAllows(uint8_t attributes, uint8_t mask) {
  const uint8_t special = attr::kHidden | attr::kSystem | attr::kDirectory;
  return (attributes & special & ~mask) == 0;
}

pid_t StartChild(const std::string& host_dir, const char* program, char* const* argv,
                 bool search_path) {
  // Output still in the stdio buffers would be copied by fork and could appear twice, so it is
  // flushed first.
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid != 0) return pid;
  if (!host_dir.empty() && chdir(host_dir.c_str()) != 0) _exit(127);
  // An ignored signal stays ignored across exec, so the default is restored for the new program.
  signal(SIGPIPE, SIG_DFL);
  if (search_path) {
    execvp(program, argv);
  } else {
    execv(program, argv);
  }
  // Reached only when exec failed. _exit leaves out the parent's exit handlers, which must not run
  // in the copy; 127 is the shell's code for a command not found.
  _exit(127);
}

// Takes StartChild's result directly, including the -1 of a failed fork. A child ended by a signal
// gives 128 plus its number, as in a shell: signal 9 becomes 137.
int WaitForChild(pid_t pid) {
  if (pid < 0) return -1;
  int status = 0;
  if (!AwaitChild(pid, status)) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

Result<std::string> HostDirectoryFor(std::string_view dos_directory) {
  EnsureLoaded();
  std::string dos = dos_directory.empty() ? CurrentDirectory() : std::string(dos_directory);
  Result<HostResolution> resolved = Resolve(dos);
  if (!resolved.ok()) return Result<std::string>::Fail(resolved.error);
  struct stat st;
  if (stat(resolved.value.host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    return Result<std::string>::Fail(DosError::kPathNotFound);
  }
  return Result<std::string>{resolved.value.host};
}

// Handles count from 1, so 0 is never valid. A closed handle gives null like one out of range,
// which lets callers make a single check.
OpenHandle* HandleSlot(int handle) {
  if (handle < 1 || handle > kMaxOpenFiles) return nullptr;
  OpenHandle& slot = g_dos.files[static_cast<size_t>(handle - 1)];
  return slot.fd < 0 ? nullptr : &slot;
}

}  // namespace

// ---- [SECTION] State and drive map (operations) -----------------------------

void LoadDriveMap() {
  for (DriveSlot& slot : g_dos.drives)
    slot = DriveSlot{};
  bool any = false;
  const char* text = std::getenv("ORVANE_DRIVES");
  if (text != nullptr) {
    // Entries that cannot be parsed are passed over without a message, and a letter given twice
    // keeps its last mapping.
    for (std::string_view entry : SplitText(text, ';')) {
      DriveSlot slot;
      if (!ParseDriveEntry(entry, slot)) continue;
      g_dos.drives[static_cast<size_t>(slot.info.letter - 'A')] = slot;
      any = true;
    }
  }
  // With no usable entry the whole host tree becomes drive C, so at least one drive is mapped;
  // index 2 is 'C' minus 'A'.
  if (!any) {
    DriveSlot slot;
    ParseDriveEntry("C=/", slot);
    g_dos.drives[2] = slot;
  }
  g_dos.loaded = true;

  char cwd[PATH_MAX];
  char letter = 0;
  std::vector<std::string> parts;
  // The session starts where the host process stands, when that place lies on a mapped drive.
  if (getcwd(cwd, sizeof cwd) != nullptr && MapHostPath(cwd, letter, parts) == DosError::kNone) {
    g_dos.current = letter;
    Slot(letter)->dir = JoinDosParts(parts);
    return;
  }
  // Otherwise it starts at the root of the lowest mapped letter, and the process moves there so
  // that host and DOS agree on the current directory.
  for (const DriveSlot& slot : g_dos.drives) {
    if (slot.info.letter == 0) continue;
    g_dos.current = slot.info.letter;
    if (chdir(slot.info.host_root.c_str()) != 0) errno = 0;
    break;
  }
}

const DriveInfo* FindDrive(char letter) {
  EnsureLoaded();
  const DriveSlot* slot = Slot(letter);
  return slot == nullptr ? nullptr : &slot->info;
}

std::vector<DriveInfo> MappedDrives() {
  EnsureLoaded();
  std::vector<DriveInfo> out;
  for (const DriveSlot& slot : g_dos.drives) {
    if (slot.info.letter != 0) out.push_back(slot.info);
  }
  return out;
}

void ResetDosState() {
  // The descriptors must be closed before the state is replaced, as their numbers would be lost
  // with it. The next call that needs a drive reads the environment again.
  CloseAllFiles();
  g_dos = DosState{};
}

// ---- [SECTION] Errors -------------------------------------------------------

DosError ErrorFromErrno(int errno_value, bool path_component_missing) {
  switch (errno_value) {
    case 0:
      return DosError::kNone;
    // This is the only case where `path_component_missing` matters: it chooses between the two DOS
    // errors that the host folds into ENOENT.
    case ENOENT:
      return path_component_missing ? DosError::kPathNotFound : DosError::kFileNotFound;
    case ENOTDIR:
      return DosError::kPathNotFound;
    case EEXIST:
      return DosError::kFileExists;
    case ENOSPC:
    case EDQUOT:
      return DosError::kDiskFull;
    case EIO:
      return DosError::kDeviceIo;
    case EACCES:
    case EPERM:
    case EROFS:
      return DosError::kPermissionDenied;
    case ENOTEMPTY:
    case EISDIR:
    case EBUSY:
      return DosError::kPathFileAccess;
    case EMFILE:
    case ENFILE:
      return DosError::kTooManyFiles;
    case EINVAL:
    case ENAMETOOLONG:
    case EILSEQ:
      return DosError::kBadFileName;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
      return DosError::kDiskNotReady;
    default:
      return DosError::kInternal;
  }
}

// ---- [SECTION] Paths (operations) -------------------------------------------

Result<std::string> FullDosPath(std::string_view dos_path) {
  // Works on the text and the drive's directory alone, so the path need not exist and keeps the
  // case it was typed in.
  Result<DosPath> parsed = ParseDosPath(dos_path);
  if (!parsed.ok()) return Result<std::string>::Fail(parsed.error);
  std::string out{parsed.value.drive, ':', '\\'};
  out += JoinDosParts(parsed.value.parts);
  return Result<std::string>{out};
}

Result<std::string> HostPath(std::string_view dos_path) {
  Result<HostResolution> resolved = Resolve(dos_path);
  if (!resolved.ok()) return Result<std::string>::Fail(resolved.error);
  return Result<std::string>{resolved.value.host};
}

Result<std::string> DosPathOfHost(std::string_view host_path) {
  EnsureLoaded();
  // The way back from HostPath. A host path outside every mapped root fails with kPathNotFound,
  // because no drive letter can name it.
  if (host_path.find('\0') != std::string_view::npos) {
    return Result<std::string>::Fail(DosError::kBadFileName);
  }
  char letter = 0;
  std::vector<std::string> parts;
  DosError error = MapHostPath(host_path, letter, parts);
  if (error != DosError::kNone) return Result<std::string>::Fail(error);
  std::string out{letter, ':', '\\'};
  out += JoinDosParts(parts);
  return Result<std::string>{out};
}

Result<bool> IsSameFile(std::string_view dos_a, std::string_view dos_b) {
  Result<std::string> a = HostPath(dos_a);
  if (!a.ok()) return Result<bool>::Fail(a.error);
  Result<std::string> b = HostPath(dos_b);
  if (!b.ok()) return Result<bool>::Fail(b.error);
  struct stat st_a;
  struct stat st_b;
  if (stat(a.value.c_str(), &st_a) != 0) return Result<bool>::Fail(ErrorForHost(errno, a.value));
  if (stat(b.value.c_str(), &st_b) != 0) return Result<bool>::Fail(ErrorForHost(errno, b.value));
  // Device and inode together identify a file, so hard links, symbolic links and different
  // spellings all compare as the same. Both files must exist.
  return Result<bool>{st_a.st_dev == st_b.st_dev && st_a.st_ino == st_b.st_ino};
}

// Inside single quotes the shell leaves every character alone except the quote itself, which is
// written by closing, adding an escaped quote and opening again: it's becomes 'it'\''s'. Empty
// text gives '', still one argument.
std::string QuoteForShell(std::string_view host_text) {
  std::string out = "'";
  for (char c : host_text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  out += '\'';
  return out;
}

// True for a single component, with no drive or directory part. Wildcards are not looked at, so
// "*.TXT" passes.
bool IsBareName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name) {
    if (c == '\\' || c == '/' || c == ':' || c == '\0') return false;
  }
  return true;
}

namespace {
bool MatchRun(std::string_view pattern, std::string_view name) {
  // Greedy matching with one backtrack point: the last "*" seen.
  size_t p = 0;
  size_t n = 0;
  size_t star = std::string_view::npos;
  size_t star_n = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_n = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || LowerAscii(pattern[p]) == LowerAscii(name[n]))) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      // The last star takes one more character and matching resumes after it. "A*B" against
      // "aXbYb" first ends at the middle b, fails on Y, and goes back until the star covers "XbY".
      // Earlier stars need no retry, as the last one can take up whatever they would.
      p = star + 1;
      n = ++star_n;
    } else {
      return false;
    }
  }
  // Stars left over at the end match nothing at all, so "AB*" accepts "ab".
  while (p < pattern.size() && pattern[p] == '*')
    ++p;
  return p == pattern.size();
}
}  // namespace

bool MatchWildcard(std::string_view pattern, std::string_view name) {
  // As DOS, a final ".*" also matches a name without an extension, so "*.*"
  // and "D*.*" take names without a dot.
  if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
      name.find('.') == std::string_view::npos &&
      MatchRun(pattern.substr(0, pattern.size() - 2), name)) {
    return true;
  }
  return MatchRun(pattern, name);
}

// ---- [SECTION] Current drive and directory ----------------------------------

char CurrentDrive() {
  EnsureLoaded();
  return g_dos.current;
}

// Each drive remembers its own directory, so changing drives means moving the host process to the
// one remembered there.
DosError ChangeDrive(char letter) {
  EnsureLoaded();
  DriveSlot* slot = Slot(letter);
  if (slot == nullptr) return DosError::kPathNotFound;
  DosPath path;
  path.drive = slot->info.letter;
  if (!slot->dir.empty()) {
    for (std::string_view part : SplitText(slot->dir, '\\'))
      path.parts.emplace_back(part);
  }
  Result<HostResolution> resolved = ResolveDosPath(path);
  if (!resolved.ok() || chdir(resolved.value.host.c_str()) != 0) {
    // The drive's directory has gone: DOS falls back to the root.
    if (chdir(slot->info.host_root.c_str()) != 0) return ErrorFromErrno(errno);
    slot->dir.clear();
  }
  // Set only after a chdir has succeeded, so a failed change leaves the old drive current.
  g_dos.current = slot->info.letter;
  return DosError::kNone;
}

std::string CurrentDirectory(char drive) {
  EnsureLoaded();
  // Zero stands for the current drive. An unmapped letter gives empty text instead of an error.
  const DriveSlot* slot = Slot(drive == 0 ? g_dos.current : drive);
  if (slot == nullptr) return {};
  std::string out{slot->info.letter, ':', '\\'};
  out += slot->dir;
  return out;
}

DosError ChangeDirectory(std::string_view dos_path) {
  Result<DosPath> parsed = ParseDosPath(dos_path);
  if (!parsed.ok()) return parsed.error;
  Result<HostResolution> resolved = ResolveDosPath(parsed.value);
  if (!resolved.ok()) return resolved.error;
  struct stat st;
  if (stat(resolved.value.host.c_str(), &st) != 0) {
    // The whole argument is a directory here, so a missing last component is also reported as a
    // path not found.
    DosError error = ErrorFromErrno(errno, true);
    return error == DosError::kFileNotFound ? DosError::kPathNotFound : error;
  }
  if (!S_ISDIR(st.st_mode)) return DosError::kPathNotFound;
  DriveSlot* slot = Slot(parsed.value.drive);
  // The process moves only when the path is on the current drive. For another drive just its
  // remembered directory changes, and ChangeDrive makes the move later.
  if (parsed.value.drive == g_dos.current && chdir(resolved.value.host.c_str()) != 0) {
    return ErrorFromErrno(errno, true);
  }
  // Stored after the chdir has succeeded, and from the resolved parts, so "tools" is remembered as
  // "Tools" when the host spells it so.
  slot->dir = JoinDosParts(resolved.value.parts);
  return DosError::kNone;
}

// ---- [SECTION] Files --------------------------------------------------------

bool FileExists(std::string_view dos_name) {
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

Result<std::string> ReadWholeFile(std::string_view dos_name, size_t max_bytes) {
  Result<std::string> host = HostPath(dos_name);
  if (!host.ok()) return host;
  // Opening a named pipe for reading would otherwise wait for a writer; with O_NONBLOCK the fstat
  // below gets to refuse it.
  int fd = open(host.value.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Result<std::string>::Fail(ErrorForHost(errno, host.value));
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
    // The size was checked once, but the file may have grown since. A file over the limit fails as
    // a whole and is never returned cut short.
    if (bytes.size() + static_cast<size_t>(got) > max_bytes) {
      close(fd);
      return Result<std::string>::Fail(DosError::kPathFileAccess);
    }
    bytes.append(buffer, static_cast<size_t>(got));
  }
  close(fd);
  return Result<std::string>{bytes};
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
  // lstat and unlink act on the name itself, so an existing link is removed and the file it points
  // to stays untouched. Starting afresh also means that the mode and owner of an old file do not
  // carry over.
  if (lstat(host.value.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return DosError::kPathFileAccess;
    if (unlink(host.value.c_str()) != 0) return ErrorForHost(errno, host.value);
  }
  // O_EXCL makes the open fail if the name has come back since the unlink, so the bytes never go
  // into a file somebody else made. Mode 0600 applies from the moment the file exists.
  int fd = open(host.value.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return ErrorForHost(errno, host.value);
  int error = 0;
  bool ok = WriteAll(fd, bytes.data(), bytes.size(), error);
  if (close(fd) != 0 && ok) {
    error = errno;
    ok = false;
  }
  if (!ok) {
    unlink(host.value.c_str());
    return ErrorFromErrno(error);
  }
  return DosError::kNone;
}

// ---- [SECTION] Handles ------------------------------------------------------

Result<int> OpenFile(std::string_view dos_name, OpenMode mode) {
  Result<std::string> host = HostPath(dos_name);
  if (!host.ok()) return Result<int>::Fail(host.error);
  // The free slot is sought before the host is asked to open anything, so running out of handles
  // neither creates nor truncates a file.
  size_t free_slot = g_dos.files.size();
  for (size_t i = 0; i < g_dos.files.size(); ++i) {
    if (g_dos.files[i].fd < 0) {
      free_slot = i;
      break;
    }
  }
  if (free_slot == g_dos.files.size()) return Result<int>::Fail(DosError::kTooManyFiles);
  struct stat st;
  if (stat(host.value.c_str(), &st) == 0) {
    // Checked before opening, so that a refused open never truncates.
    if (!S_ISREG(st.st_mode)) return Result<int>::Fail(DosError::kPathFileAccess);
    // A file held open for writing cannot be opened a second time in any mode. One held only for
    // reading can, even for writing, since can_write is the sole test.
    for (const OpenHandle& open_file : g_dos.files) {
      if (open_file.fd >= 0 && open_file.can_write && open_file.device == st.st_dev &&
          open_file.inode == st.st_ino) {
        return Result<int>::Fail(DosError::kFileAlreadyOpen);
      }
    }
  }
  // Non-blocking only for the open itself, so that a pipe cannot stall it; the flag is taken off
  // again once the file is known to be regular.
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
      // With O_APPEND Linux puts every write at the end of the file, whatever offset WriteAt
      // passes.
      flags |= O_WRONLY | O_CREAT | O_APPEND;
      slot.can_write = true;
      break;
  }
  int fd = open(host.value.c_str(), flags, DefaultFileMode());
  if (fd < 0) return Result<int>::Fail(ErrorForHost(errno, host.value));
  // Asked again of the descriptor, because the stat above may have found no file, or the name may
  // stand for another one by now. The identity stored in the slot comes from this call.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return Result<int>::Fail(DosError::kPathFileAccess);
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  slot.fd = fd;
  slot.device = st.st_dev;
  slot.inode = st.st_ino;
  g_dos.files[free_slot] = slot;
  return Result<int>{static_cast<int>(free_slot) + 1};
}

Result<size_t> ReadAt(int handle, int64_t offset, void* buffer, size_t length) {
  OpenHandle* slot = HandleSlot(handle);
  if (slot == nullptr || offset < 0) return Result<size_t>::Fail(DosError::kInternal);
  if (!slot->can_read) return Result<size_t>::Fail(DosError::kPermissionDenied);
  size_t done = 0;
  char* out = static_cast<char*>(buffer);
  while (done < length) {
    // pread takes its own offset and leaves the file position alone, so reads and writes on one
    // handle do not disturb each other.
    ssize_t got = pread(slot->fd, out + done, length - done,
                        static_cast<off_t>(offset) + static_cast<off_t>(done));
    if (got < 0) {
      if (errno == EINTR) continue;
      return Result<size_t>::Fail(ErrorFromErrno(errno));
    }
    // End of file is not an error: the count returned is simply smaller than asked, and 0 when the
    // offset lies at or past the end.
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  return Result<size_t>{done};
}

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
    // A write that makes no progress ends as a device error, as the loop could otherwise run
    // without end.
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

DosError TruncateHandle(int handle, int64_t length) {
  OpenHandle* slot = HandleSlot(handle);
  if (slot == nullptr || length < 0) return DosError::kInternal;
  if (!slot->can_write) return DosError::kPermissionDenied;
  // A length beyond the present end makes the file longer, and the added part reads as zeros.
  if (ftruncate(slot->fd, static_cast<off_t>(length)) != 0) return ErrorFromErrno(errno);
  return DosError::kNone;
}

DosError CloseFile(int handle) {
  OpenHandle* slot = HandleSlot(handle);
  if (slot == nullptr) return DosError::kInternal;
  int result = close(slot->fd);
  // errno is saved before anything else can change it. The slot is freed even when close fails,
  // since Linux gives up the descriptor anyway and a second close could hit a file opened since.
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

// ---- [SECTION] Names --------------------------------------------------------

DosError DeleteFile(std::string_view dos_name) {
  Result<std::string> host = HostPath(dos_name);
  if (!host.ok()) return host.error;
  struct stat st;
  // lstat looks at the name itself, so a link is deleted and not its target, even when it points
  // to a directory.
  if (lstat(host.value.c_str(), &st) != 0) return ErrorForHost(errno, host.value);
  if (S_ISDIR(st.st_mode)) return DosError::kPathFileAccess;
  if (unlink(host.value.c_str()) != 0) return ErrorForHost(errno, host.value);
  return DosError::kNone;
}

int DeleteMatching(std::string_view dos_directory, std::string_view pattern) {
  std::string full_pattern(dos_directory);
  // No backslash is added after a colon: "D:" means the current directory of D, while "D:\" would
  // mean its root.
  if (!full_pattern.empty() && full_pattern.back() != '\\' && full_pattern.back() != '/' &&
      full_pattern.back() != ':')
    full_pattern += '\\';
  full_pattern += pattern;
  // Asking for hidden entries only beyond the plain ones means directories and system entries are
  // never touched.
  Result<std::vector<DirEntry>> entries = ListDirectory(full_pattern, attr::kHidden);
  if (!entries.ok()) return 0;
  Result<std::string> dir =
      HostPath(full_pattern.substr(0, full_pattern.size() - pattern.size()) + ".");
  if (!dir.ok()) return 0;
  int removed = 0;
  for (const DirEntry& entry : entries.value) {
    // The names come from the listing in the host's own spelling, so no second case-blind lookup
    // is needed. A file that cannot be removed is left out of the count and the rest go on.
    if (unlink(JoinHost(dir.value, entry.name).c_str()) == 0) ++removed;
  }
  return removed;
}

DosError RenameFile(std::string_view old_name, std::string_view new_name) {
  Result<DosPath> old_parsed = ParseDosPath(old_name);
  if (!old_parsed.ok()) return old_parsed.error;
  Result<DosPath> new_parsed = ParseDosPath(new_name);
  if (!new_parsed.ok()) return new_parsed.error;
  // A rename does not move a file between drives, even when both lie on one host file system.
  if (old_parsed.value.drive != new_parsed.value.drive) return DosError::kBadFileName;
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
  // For "readme.txt" to "README.TXT" both names resolve to the one entry "readme.txt". The target
  // is therefore rebuilt from the name as typed; if it is still the same, there is nothing to do.
  if (target == old_host.value.host) {
    // The new name matched the old entry case-insensitively: a change of case.
    target = JoinHost(HostParent(target), new_parsed.value.parts.back());
    if (target == old_host.value.host) return DosError::kNone;
  }
  // RENAME_NOREPLACE checks and renames in one step, so an existing target gives kFileExists and
  // is never overwritten, as a plain rename would do.
  if (renameat2(AT_FDCWD, old_host.value.host.c_str(), AT_FDCWD, target.c_str(),
                RENAME_NOREPLACE) == 0) {
    return DosError::kNone;
  }
  if (errno != EINVAL && errno != ENOSYS) return ErrorForHost(errno, target);
  // File systems without the no-replace rename: a hard link cannot replace.
  if (!S_ISDIR(st.st_mode)) {
    if (link(old_host.value.host.c_str(), target.c_str()) != 0) return ErrorForHost(errno, target);
    // For a moment the file has both names. If the old one cannot be removed, the new one is taken
    // away again so that a failed rename leaves things as they were.
    if (unlink(old_host.value.host.c_str()) != 0) {
      DosError error = ErrorFromErrno(errno);
      unlink(target.c_str());
      return error;
    }
    return DosError::kNone;
  }
  struct stat existing;
  // Directories cannot be hard-linked, so here the target is looked for first and then a plain
  // rename is used.
  if (lstat(target.c_str(), &existing) == 0) return DosError::kFileExists;
  if (rename(old_host.value.host.c_str(), target.c_str()) != 0) return ErrorForHost(errno, target);
  return DosError::kNone;
}

DosError MakeDirectory(std::string_view dos_path) {
  Result<std::string> host = HostPath(dos_path);
  if (!host.ok()) return host.error;
  // The umask reduces 0777. As the path is resolved without regard to case, making "TEMP" where
  // "temp" exists fails with kFileExists instead of adding a second directory.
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
  // Both sides are in the host's spelling, so the case the caller typed does not matter. The test
  // covers the remembered directory of whichever drive is named, not just the current one; the
  // root is refused too.
  if (parsed.value.parts.empty() || JoinDosParts(resolved.value.parts) == slot->dir) {
    return DosError::kPathFileAccess;
  }
  if (rmdir(resolved.value.host.c_str()) != 0) return ErrorForHost(errno, resolved.value.host);
  return DosError::kNone;
}

// ---- [SECTION] Directory entries ---------------------------------------------

Result<std::vector<DirEntry>> ListDirectory(std::string_view dos_pattern, uint8_t attribute_mask) {
  using ListResult = Result<std::vector<DirEntry>>;
  Result<DosPath> parsed = ParseDosPath(dos_pattern);
  if (!parsed.ok()) return ListResult::Fail(parsed.error);
  std::vector<DirEntry> entries;
  // Only a mask of exactly kVolume asks for the label; combined with other bits it gives an
  // ordinary listing.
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
  // The directory part is parsed apart from the pattern, so that a pattern of ".." is matched and
  // not resolved away. "D:GAMES\*.EXE" gives the directory "D:GAMES\." and the pattern "*.EXE";
  // "*.TXT" alone gives the current directory.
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
    // stat follows links, so a link is listed with the type, size and date of what it points to.
    // An entry that vanished since readdir is passed over.
    if (stat(host.c_str(), &st) != 0) {
      if (lstat(host.c_str(), &st) != 0) continue;
      st.st_mode = (st.st_mode & ~S_IFMT) | S_IFSOCK;  // a dangling link counts as system
    }
    DirEntry entry = EntryOf(name, st);
    if (MaskAllows(entry.attributes, attribute_mask)) found.push_back(entry);
  }
  closedir(handle);
  // readdir gives no fixed order. Names sort without regard to case, and two that differ only in
  // case fall back to their exact bytes, so the result is the same each time.
  std::sort(found.begin(), found.end(), [](const DirEntry& a, const DirEntry& b) {
    std::string la = LowerText(a.name);
    std::string lb = LowerText(b.name);
    return la != lb ? la < lb : a.name < b.name;
  });
  // As in DOS, a drive's root has no dot entries.
  if ((attribute_mask & attr::kDirectory) != 0 && !dir_path.parts.empty()) {
    for (const char* dots : {".", ".."}) {
      if (pattern.empty() || !MatchWildcard(pattern, dots)) continue;
      DirEntry entry = EntryOf(dots, dir_stat);
      // Set outright, because the leading dot would otherwise mark both entries as hidden.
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
  // The whole listing is read now and kept in the state, so FindNext never goes back to the host,
  // and files made or deleted meanwhile do not upset the walk.
  Result<std::vector<DirEntry>> listed = ListDirectory(dos_pattern, attribute_mask);
  if (!listed.ok()) return listed.error;
  state.entries = std::move(listed.value);
  return FindNext(state, entry);
}

DosError FindNext(FindState& state, DirEntry& entry) {
  // This also answers FindFirst when nothing matched. Calls after the end keep returning the same
  // error.
  if (state.next >= state.entries.size()) return DosError::kFileNotFound;
  entry = state.entries[state.next++];
  return DosError::kNone;
}

std::string VolumeLabel(char drive) {
  const DriveInfo* info = FindDrive(drive);
  if (info == nullptr) return {};
  if (!info->label.empty()) return info->label.substr(0, 11);
  // Without a label of its own a drive is named after its host directory, cut to the 11 characters
  // DOS allows: "/home/games-archive" gives "games-archi".
  return std::string(HostBaseName(info->host_root).substr(0, 11));
}

Result<int64_t> FreeSpace(char drive) {
  const DriveInfo* info = FindDrive(drive);
  if (info == nullptr) return Result<int64_t>::Fail(DosError::kPathNotFound);
  struct statvfs vfs;
  if (statvfs(info->host_root.c_str(), &vfs) != 0) {
    // A missing host root is reported as a drive that is not ready, as with no disk in it, by
    // turning ENOENT into ENXIO.
    return Result<int64_t>::Fail(ErrorFromErrno(errno == ENOENT ? ENXIO : errno));
  }
  // f_bavail leaves out the blocks reserved for the super-user, and it counts in units of
  // f_frsize, not of f_bsize.
  return Result<int64_t>{static_cast<int64_t>(vfs.f_bavail) * static_cast<int64_t>(vfs.f_frsize)};
}

// ---- [SECTION] Environment and processes ------------------------------------

std::string GetEnvironment(std::string_view name) {
  EnsureLoaded();
  std::string key(name);
  const char* value = std::getenv(key.c_str());
  if (EqualNoCase(name, "TEMP")) {
    if (value == nullptr) value = std::getenv("TEMP");
    // A directory that is not absolute or lies on no mapped drive gives empty text, since the
    // caller could not use it as a DOS path.
    if (value == nullptr || value[0] != '/') return {};
    Result<std::string> dos = DosPathOfHost(value);
    return dos.ok() ? dos.value : std::string{};
  }
  if (EqualNoCase(name, "PATH")) {
    if (value == nullptr) value = std::getenv("PATH");
    if (value == nullptr) return {};
    std::string out;
    for (std::string_view entry : SplitText(value, ':')) {
      // Relative entries ("", ".") would name whatever directory is current.
      if (entry.empty() || entry.front() != '/') continue;
      Result<std::string> dos = DosPathOfHost(entry);
      if (!dos.ok()) continue;
      if (!out.empty()) out += ';';
      out += dos.value;
    }
    return out;
  }
  return value == nullptr ? std::string{} : std::string(value);
}

// Joins the arguments after the program's name with single spaces. The shell has already removed
// quotes and extra spaces, so the tail may differ from what was typed.
std::string CommandTail(int argc, char** argv) {
  std::string out;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) out += ' ';
    out += argv[i];
  }
  return out;
}

bool IsProgramFile(std::string_view dos_name) {
  std::string_view base = dos_name;
  size_t cut = base.find_last_of("\\/:");
  if (cut != std::string_view::npos) base = base.substr(cut + 1);
  size_t dot = base.find_last_of('.');
  // One of these extensions is enough by itself, without asking whether the file exists. Other
  // names need a regular host file with at least one execute bit.
  if (dot != std::string_view::npos) {
    std::string_view extension = base.substr(dot + 1);
    if (EqualNoCase(extension, "exe") || EqualNoCase(extension, "com") ||
        EqualNoCase(extension, "bat")) {
      return true;
    }
  }
  Result<std::string> host = HostPath(dos_name);
  struct stat st;
  return host.ok() && stat(host.value.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
}

int RunCommandLine(std::string_view command, std::string_view dos_directory) {
  // A zero byte would silently end the command early, so it is refused. The result -1 means the
  // command was not started or could not be waited for, which keeps it apart from any exit code.
  if (command.find('\0') != std::string_view::npos) return -1;
  Result<std::string> dir = HostDirectoryFor(dos_directory);
  if (!dir.ok()) return -1;
  std::string text(command);
  char shell[] = "/bin/sh";
  char dash_c[] = "-c";
  char* argv[] = {shell, dash_c, text.data(), nullptr};
  return WaitForChild(StartChild(dir.value, "/bin/sh", argv, false));
}

int RunProgram(const std::vector<std::string>& argv, std::string_view dos_directory) {
  if (argv.empty() || argv[0].empty()) return -1;
  for (const std::string& arg : argv) {
    if (arg.find('\0') != std::string::npos) return -1;
  }
  Result<std::string> dir = HostDirectoryFor(dos_directory);
  if (!dir.ok()) return -1;
  std::string program = argv[0];
  bool search_path = false;
  // A drive letter or a backslash marks a DOS path. It is resolved here, before the child changes
  // directory, so a relative one counts from this program's current directory and not from
  // `dos_directory`.
  if ((program.size() >= 2 && program[1] == ':') || program.find('\\') != std::string::npos) {
    Result<std::string> host = HostPath(program);
    if (!host.ok()) return -1;
    program = host.value;
  } else if (program.find('/') == std::string::npos) {
    search_path = true;
  }
  // exec wants writable pointers, so the arguments are copied. The copies are not changed after
  // the pointers are taken, which would make those invalid.
  std::vector<std::string> copies = argv;
  std::vector<char*> pointers;
  for (std::string& arg : copies)
    pointers.push_back(arg.data());
  pointers.push_back(nullptr);
  return WaitForChild(StartChild(dir.value, program.c_str(), pointers.data(), search_path));
}

void ExitProgram(int exit_code) {
  // Done by hand because std::exit does not unwind the callers' stack, and the handles in g_dos
  // have no destructor that would close them.
  CloseAllFiles();
  CloseDisplay();
  std::exit(exit_code);
}
