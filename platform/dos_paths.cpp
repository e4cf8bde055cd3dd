// DOS services over the host: the drive map, paths and the current drive and
// directory.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/dos.h"
#include "platform/dos_state.h"

namespace dos_internal {

// Translates between DOS paths and host paths using one shared state: the mapped drives, the
// current drive and a current directory for each drive. A DOS path is first reduced to a drive and
// components by text alone, then walked on the host one component at a time, ignoring case where
// no exact name exists; host paths go back to DOS through the longest matching drive root. Public
// entry points load the map on first use, while the inner helpers expect it to be loaded.
// Resolving a missing path succeeds, so callers must test existence themselves. Changing drive or
// directory also moves the process's working directory.
DosState g_dos;

namespace {

// Bounds FollowLinks, so that links pointing at each other end in an error instead of looping.
constexpr int kMaxLinkHops = 40;

// An omitted kind means a fixed disk. Unknown text returns false and leaves kind as it was.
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

// One "LETTER=HOSTDIR[:KIND[:LABEL[:DISK]]]" entry; false when it is not understood.
bool ParseDriveEntry(std::string_view entry, DriveSlot& slot) {
  // Traced: "a=/img/a:floppy:BOOT:/img/a.img" gives letter A, directory "/img/a", kind floppy,
  // label "BOOT" and disk "/img/a.img". Whitespace is trimmed around the entry, the kind and the
  // disk.
  entry = Trim(entry);
  if (entry.size() < 3 || entry[1] != '=') return false;
  char letter = UpperAscii(entry[0]);
  if (letter < 'A' || letter > 'Z') return false;
  std::string_view rest = entry.substr(2);
  std::string_view dir = rest;
  std::string_view kind_text;
  std::string_view label;
  // The first colon ends the directory, so a host directory with a colon in its name cannot be
  // mapped.
  size_t colon = rest.find(':');
  if (colon != std::string_view::npos) {
    dir = rest.substr(0, colon);
    kind_text = rest.substr(colon + 1);
    // A comma may also stand between kind and label. With "D=/x::GAMES" the kind text is ":GAMES",
    // which splits at 0 into an empty kind, hence fixed, and the label "GAMES".
    size_t split = kind_text.find_first_of(":,");
    if (split != std::string_view::npos) {
      label = kind_text.substr(split + 1);
      kind_text = kind_text.substr(0, split);
    }
  }
  std::string_view disk;
  // Only the first colon after the label splits, so the disk path itself may contain colons.
  const size_t disk_colon = label.find(':');
  if (disk_colon != std::string_view::npos) {
    disk = Trim(label.substr(disk_colon + 1));
    label = label.substr(0, disk_colon);
  }
  // The root must be absolute, so that it does not depend on the working directory, and free of
  // NUL, which would cut it short in system calls.
  if (dir.empty() || dir.front() != '/' || dir.find('\0') != std::string_view::npos) return false;
  DriveKind kind = DriveKind::kFixed;
  if (!ParseDriveKind(Trim(kind_text), kind)) return false;
  if (!disk.empty()) {
    // A disk path is accepted only for the two floppy kinds; on other drives it rejects the whole
    // entry.
    const bool floppy = kind == DriveKind::kFloppy35 || kind == DriveKind::kFloppy525;
    if (!floppy || disk.front() != '/' || disk.find('\0') != std::string_view::npos) return false;
  }
  // The slot is written only after all checks have passed, so a rejected entry leaves the caller's
  // slot unchanged.
  slot = DriveSlot{};
  slot.info.letter = letter;
  slot.info.kind = kind;
  slot.info.host_root = NormalizeHostText(dir);
  slot.info.label = std::string(label.substr(0, 11));
  slot.info.disk = disk.empty() ? std::string() : NormalizeHostText(disk);
  char resolved[PATH_MAX];
  // getcwd reports paths with links resolved, so a root reached through a link needs its real path
  // too for MapHostPath to recognise it. A root that does not exist yet keeps its written form and
  // stays mapped.
  if (realpath(slot.info.host_root.c_str(), resolved) != nullptr) {
    slot.real_root = resolved;
  } else {
    slot.real_root = slot.info.host_root;
  }
  return true;
}

// The remainder of `path` below `root` ("" for the root itself), or false when
// the path is not inside it.
bool BelowRoot(const std::string& path, const std::string& root, std::string& rest) {
  // The root "/" already ends in the slash that the general case expects after the root, so it is
  // handled apart.
  if (root == "/") {
    rest = path.size() > 1 ? path.substr(1) : "";
    return true;
  }
  if (path.compare(0, root.size(), root) != 0) return false;
  if (path.size() == root.size()) {
    rest.clear();
    return true;
  }
  // A shared prefix is not enough: "/home/data2" starts with "/home/data" but is not inside it.
  if (path[root.size()] != '/') return false;
  rest = path.substr(root.size() + 1);
  return true;
}

// Maps a host path onto a drive and the components below its root.
DosError MapHostPath(std::string_view host_path, char& letter, std::vector<std::string>& parts) {
  // Normalizing works on text only; links in the path are not resolved. On failure, letter and
  // parts must not be used.
  std::string normal = NormalizeHostText(host_path);
  size_t best_length = 0;
  bool found = false;
  std::string best_rest;
  for (const DriveSlot& slot : g_dos.drives) {
    if (slot.info.letter == 0) continue;
    // Each drive is tried under both its configured and its real root, so either spelling of a
    // path finds it.
    for (const std::string* root : {&slot.info.host_root, &slot.real_root}) {
      std::string rest;
      if (!BelowRoot(normal, *root, rest)) continue;
      // The longest root wins. With C=/ and D=/home/games, "/home/games/doom" fits both and
      // becomes D with the component "doom". On equal lengths the earlier letter stays.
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
  // Splitting an empty text would give one empty component, so the root itself is left with no
  // parts.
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

}  // namespace

// Changes ASCII letters only and ignores the locale, so the bytes of UTF-8 names pass through
// untouched.
char UpperAscii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
char LowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Only ASCII case is ignored; accented letters that differ in case count as different.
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

// Keeps empty pieces: "a//b" gives "a", "" and "b", and an empty text gives one empty piece, so
// callers skip those they do not want. The pieces are views into text, which must outlive them.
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

// Makes a path absolute and removes ".", ".." and repeated slashes without looking at the disk:
// "/a/./b/../c//" becomes "/a/c". The result has no trailing slash except for "/" itself, which
// BelowRoot relies on.
std::string NormalizeHostText(std::string_view host_path) {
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
      // A ".." at the root has nothing to remove and is ignored.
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

// The check for a trailing slash matters for the root, where "/" and "x" must give "/x" and not
// "//x".
std::string JoinHost(const std::string& dir, std::string_view name) {
  std::string out = dir;
  if (out.empty() || out.back() != '/') out += '/';
  out += name;
  return out;
}

// "/a/b" gives "/a", "/a" gives "/" and a name without a slash gives ".", so the result can be
// passed to stat in each case.
std::string HostParent(const std::string& host) {
  size_t slash = host.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return host.substr(0, slash);
}

std::string_view HostBaseName(std::string_view host) {
  size_t slash = host.find_last_of('/');
  return slash == std::string_view::npos ? host : host.substr(slash + 1);
}

// Accepts either case and returns null for an unmapped letter, which a stored letter of 0 marks.
// It does not load the map, so callers do that first. The pointer leads into g_dos, and changes
// through it take effect.
DriveSlot* Slot(char letter) {
  letter = UpperAscii(letter);
  if (letter < 'A' || letter > 'Z') return nullptr;
  DriveSlot& slot = g_dos.drives[static_cast<size_t>(letter - 'A')];
  return slot.info.letter == 0 ? nullptr : &slot;
}

void EnsureLoaded() {
  if (!g_dos.loaded) LoadDriveMap();
}

// There is no leading backslash and the root is "", the form in which each slot's dir is kept.
std::string JoinDosParts(const std::vector<std::string>& parts) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += '\\';
    out += parts[i];
  }
  return out;
}

Result<DosPath> ParseDosPath(std::string_view text) {
  EnsureLoaded();
  // An embedded NUL would silently shorten the path in host calls, so it is refused along with
  // empty and overlong text.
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
  // Without a leading separator the path starts from that drive's own directory. With "DOCS"
  // current on C:, "C:A.TXT" gives DOCS and A.TXT, while "C:\A.TXT" gives only A.TXT.
  if (text.empty() || (text.front() != '\\' && text.front() != '/')) {
    joined = slot->dir;
    joined += '\\';
  }
  joined += text;
  // Both separators are accepted; after this only the backslash needs splitting.
  for (char& c : joined) {
    if (c == '/') c = '\\';
  }
  for (std::string_view part : SplitText(joined, '\\')) {
    if (part.empty() || part == ".") continue;
    // Applied by text before the host is consulted, so ".." after a linked directory returns to
    // the DOS parent, not the link target's parent. At the root it has no effect.
    if (part == "..") {
      if (!path.parts.empty()) path.parts.pop_back();
      continue;
    }
    path.parts.emplace_back(part);
  }
  return Result<DosPath>{path};
}

// Finds the entry of `dir` that `name` stands for: an exact match, else the one
// entry equal but for case. Two such entries and no exact one: ambiguous.
DosError MatchComponent(const std::string& dir, const std::string& name, std::string& found,
                        bool& exists) {
  struct stat st;
  std::string exact = JoinHost(dir, name);
  // lstat makes a dangling link count as existing, so its name is not searched for again.
  if (lstat(exact.c_str(), &st) == 0) {
    found = name;
    exists = true;
    return DosError::kNone;
  }
  // By default the name is returned as given, so that a new file can be created under the spelling
  // the caller used.
  found = name;
  exists = false;
  DIR* handle = opendir(dir.c_str());
  // A directory that cannot be read counts as holding no match; the caller's later operation on
  // the path reports the actual error.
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
  // With "README" and "readme" both present, "Readme" could mean either. Refusing avoids a choice
  // that would depend on readdir order.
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
    // After the first missing component nothing below it can exist, so the rest is added as given.
    // With "doom" present under "/games", DOOM\NEW\X becomes "/games/doom/NEW/X".
    if (exists) {
      DosError error = MatchComponent(out.host, part, found, exists);
      if (error != DosError::kNone) return Result<HostResolution>::Fail(error);
    }
    out.host = JoinHost(out.host, found);
    // Keeps the spelling found on the host, which ChangeDirectory stores as the current directory.
    out.parts.push_back(found);
  }
  // Host names can be deeper than the DOS text suggests once the root is added, so the length is
  // checked again here.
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
  if (errno_value == ENOENT) {
    struct stat st;
    // The parent is tested with stat, so a link to a directory counts as present. The caller's
    // errno arrives as a copy, since this stat may change errno.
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
    // An lstat failure also ends the walk, and this is how the target of a dangling link is
    // returned instead of an error.
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return Result<std::string>{path};
    char target[PATH_MAX];
    // readlink does not add a terminating NUL, so the string is built from the returned length.
    ssize_t length = readlink(path.c_str(), target, sizeof target - 1);
    if (length < 0) return Result<std::string>::Fail(ErrorFromErrno(errno));
    std::string link(target, static_cast<size_t>(length));
    // A relative target counts from the directory that holds the link: "/a/b/l" pointing to "../c"
    // gives "/a/b/../c".
    path = link.front() == '/' ? link : JoinHost(HostParent(path), link);
  }
  return Result<std::string>::Fail(ErrorFromErrno(ELOOP));
}

}  // namespace dos_internal

using namespace dos_internal;

// ---- Drive map ----------------------------------------------------------------

void LoadDriveMap() {
  // Clearing every slot also forgets the directories remembered for each drive.
  for (DriveSlot& slot : g_dos.drives)
    slot = DriveSlot{};
  bool any = false;
  const char* text = std::getenv("ORVANE_DRIVES");
  if (text != nullptr) {
    for (std::string_view entry : SplitText(text, ';')) {
      DriveSlot slot;
      // An entry that is not understood is skipped and the others still load.
      if (!ParseDriveEntry(entry, slot)) continue;
      // When a letter appears twice, the later entry replaces the earlier one.
      g_dos.drives[static_cast<size_t>(slot.info.letter - 'A')] = slot;
      any = true;
    }
  }
  // With no usable entry, C: covers the whole host tree, so there is at least one drive.
  if (!any) {
    DriveSlot slot;
    ParseDriveEntry("C=/", slot);
    g_dos.drives[2] = slot;
  }
  g_dos.loaded = true;

  char cwd[PATH_MAX];
  char letter = 0;
  std::vector<std::string> parts;
  // Starts where the process already is. With D=/home/games and a working directory of
  // "/home/games/doom", D: becomes current with "doom" as its directory.
  if (getcwd(cwd, sizeof cwd) != nullptr && MapHostPath(cwd, letter, parts) == DosError::kNone) {
    g_dos.current = letter;
    Slot(letter)->dir = JoinDosParts(parts);
    return;
  }
  // The working directory lies on no drive, so the first mapped letter becomes current at its
  // root. A failing chdir is not reported, and errno is cleared so that it does not look like a
  // later call's error.
  for (const DriveSlot& slot : g_dos.drives) {
    if (slot.info.letter == 0) continue;
    g_dos.current = slot.info.letter;
    if (chdir(slot.info.host_root.c_str()) != 0) errno = 0;
    break;
  }
}

// The pointer leads into the shared map, so its contents change when the map is reloaded or reset.
// Null means that the letter is not mapped.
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
  // Files are closed before the state is replaced.
  CloseAllFiles();
  g_dos = DosState{};
}

// ---- Errors -------------------------------------------------------------------

DosError ErrorFromErrno(int errno_value, bool path_component_missing) {
  // Only ENOENT depends on path_component_missing: true gives kPathNotFound, false gives
  // kFileNotFound. ENOTDIR means a path problem either way.
  switch (errno_value) {
    case 0:
      return DosError::kNone;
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
      // Codes without a case end here, among them the ELOOP that FollowLinks reports.
      return DosError::kInternal;
  }
}

// ---- Paths --------------------------------------------------------------------

Result<std::string> FullDosPath(std::string_view dos_path) {
  // Works on text alone, so the path need not exist and keeps the caller's case. A drive's root
  // comes out as "C:\", with the backslash.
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
  if (host_path.find('\0') != std::string_view::npos) {
    return Result<std::string>::Fail(DosError::kBadFileName);
  }
  char letter = 0;
  std::vector<std::string> parts;
  // The file need not exist. A path under no drive root gives kPathNotFound, and one with a
  // backslash in a component gives kBadFileName.
  DosError error = MapHostPath(host_path, letter, parts);
  if (error != DosError::kNone) return Result<std::string>::Fail(error);
  std::string out{letter, ':', '\\'};
  out += JoinDosParts(parts);
  return Result<std::string>{out};
}

Result<std::string> DosPathOfCommandArgument(std::string_view given) {
  // A leading slash marks a host path, so "/x" here does not mean x in the current drive's root.
  // Other text is returned unparsed, for later calls to judge.
  if (!given.empty() && given.front() == '/') return DosPathOfHost(given);
  if (given.find('\0') != std::string_view::npos) {
    return Result<std::string>::Fail(DosError::kBadFileName);
  }
  return Result<std::string>{std::string(given)};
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
  // Device and inode together identify a file, so hard links and links followed by stat compare
  // equal whatever their names are.
  return Result<bool>{st_a.st_dev == st_b.st_dev && st_a.st_ino == st_b.st_ino};
}

std::string QuoteForShell(std::string_view host_text) {
  std::string out = "'";
  for (char c : host_text) {
    if (c == '\'') {
      // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one added
      // and a new quote opened: it's becomes 'it'\''s'.
      out += "'\\''";
    } else {
      out += c;
    }
  }
  out += '\'';
  return out;
}

// Refusing the colon as well as both separators keeps a name such as "C:X" from being read as a
// path on a drive.
bool IsBareName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name) {
    if (c == '\\' || c == '/' || c == ':' || c == '\0') return false;
  }
  return true;
}

namespace {
// "?" takes exactly one byte, so a multi-byte UTF-8 character needs several.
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
      // Lets the last star take one more byte and tries again. For "a*b" on "acbb" the star takes
      // "c", then "cb", and the final "b" matches. Earlier stars need no retry, as the later one
      // can absorb the same text.
      p = star + 1;
      n = ++star_n;
    } else {
      return false;
    }
  }
  // Stars left at the end match nothing, so "a*" accepts "a".
  while (p < pattern.size() && pattern[p] == '*')
    ++p;
  return p == pattern.size();
}
}  // namespace

// "D*.*" on "DOOM" is tried as "D*" and matches. Names that contain a dot, or that fail the
// shortened pattern, are judged by the full pattern.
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

DosError ChangeDrive(char letter) {
  EnsureLoaded();
  DriveSlot* slot = Slot(letter);
  if (slot == nullptr) return DosError::kPathNotFound;
  // The remembered directory is resolved afresh, since it may have been renamed or removed while
  // another drive was current.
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
  // Set only after a successful chdir, so a failed change leaves the current drive as it was.
  g_dos.current = slot->info.letter;
  return DosError::kNone;
}

std::string CurrentDirectory(char drive) {
  EnsureLoaded();
  // Zero stands for the current drive. An unmapped letter gives an empty text, unlike a root,
  // which gives "D:\".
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
    DosError error = ErrorFromErrno(errno, true);
    return error == DosError::kFileNotFound ? DosError::kPathNotFound : error;
  }
  // Refused here because for a drive that is not current no chdir follows to detect a
  // non-directory.
  if (!S_ISDIR(st.st_mode)) return DosError::kPathNotFound;
  DriveSlot* slot = Slot(parsed.value.drive);
  // Only the current drive moves the process. Changing to "D:\X" while on C: just records X, and
  // ChangeDrive goes there later.
  if (parsed.value.drive == g_dos.current && chdir(resolved.value.host.c_str()) != 0) {
    return ErrorFromErrno(errno, true);
  }
  // Stored last, so an error above leaves the old directory in force.
  slot->dir = JoinDosParts(resolved.value.parts);
  return DosError::kNone;
}
