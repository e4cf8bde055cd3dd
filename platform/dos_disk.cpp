// DOS services over the host: walking trees for the file search, and
// formatting and copying floppy disks (block devices or disk images).
#include "platform/dos_disk.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/display.h"
#include "platform/dos.h"
#include "platform/dos_state.h"

using namespace dos_internal;

namespace {

// ---- Tree walking ----------------------------------------------------------

// A name a DOS path can hold as one component: anything but "\\", which
// would split it.
bool Spellable(std::string_view name) {
  // An empty name is refused as well. ReadTreeDirectory puts only directory names through this
  // check, and counts the refused ones instead of listing them.
  return !name.empty() && name.find('\\') == std::string_view::npos;
}

// Name lists hold one name a line; a line break or "%" inside a name is
// written as "%0A", "%0D" or "%25".
void AppendListed(std::string& text, std::string_view name) {
  // "%" has to be escaped along with the line breaks, or a name that really contains "%0A" would
  // come back as a line break. The name "a%0Ab" is stored as "a%250Ab" and read back unchanged.
  for (char c : name) {
    if (c == '\n') {
      text += "%0A";
    } else if (c == '\r') {
      text += "%0D";
    } else if (c == '%') {
      text += "%25";
    } else {
      text += c;
    }
  }
  // The last name gets its line break too. The readers below take a line without one as unfinished
  // and do not return it.
  text += '\n';
}

// Undoes AppendListed for one line, given without its line break. A "%" that does not start one of
// the three known codes is kept as it stands.
std::string Unlisted(std::string_view line) {
  std::string name;
  for (size_t n = 0; n < line.size(); ++n) {
    // At least three characters must be left, the "%" and two more, so that the code taken below
    // is complete.
    if (line[n] == '%' && line.size() - n >= 3) {
      const std::string_view code = line.substr(n + 1, 2);
      if (code == "0A" || code == "0D" || code == "25") {
        name += code == "0A" ? '\n' : code == "0D" ? '\r' : '%';
        // Skips the two code characters; the loop's own step skips the "%".
        n += 2;
        continue;
      }
    }
    name += line[n];
  }
  return name;
}

// ---- Disks -----------------------------------------------------------------

constexpr size_t kChunk = 64 * 1024;
// Set through SetMountTableForTests. While it is empty, MountPointOf reads the kernel's own table.
std::string g_mount_table_for_tests;

// Tried in this order. The paths are absolute, so the user's PATH has no say in which tool runs.
const char* const kMkfsPaths[] = {"/usr/sbin/mkfs.fat", "/sbin/mkfs.fat", "/usr/sbin/mkfs.vfat",
                                  "/sbin/mkfs.vfat"};
const char* const kMformatPaths[] = {"/usr/bin/mformat", "/bin/mformat"};
const char* const kUdisksPaths[] = {"/usr/bin/udisksctl", "/bin/udisksctl"};

// Returns the first path this process may execute, or an empty string when there is none, which
// callers take as "tool not installed".
std::string FirstExecutable(const char* const* paths, size_t count) {
  for (size_t n = 0; n < count; ++n) {
    if (access(paths[n], X_OK) == 0) return paths[n];
  }
  return {};
}

// Only text is lowered, so part must be given in lower case or it cannot match a letter.
bool Contains(std::string_view text, std::string_view part) {
  std::string lower(text);
  for (char& c : lower)
    c = char(std::tolower(static_cast<unsigned char>(c)));
  return lower.find(part) != std::string::npos;
}

// Sorts a host error into the outcomes a user can act on. Only the general failure carries a text;
// for the other two the outcome says enough.
DiskResult FromErrno(int error_number, std::string_view what) {
  switch (error_number) {
    case ENOENT:
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
      return {DiskOutcome::kNotReady, {}};
    case EROFS:
      return {DiskOutcome::kWriteProtected, {}};
    default:
      return {DiskOutcome::kFailed, std::string(what) + ": " + std::strerror(error_number)};
  }
}

// Runs a tool with an argument list, asleep until it ends (the window kept
// alive meanwhile); its error output is collected in an anonymous file, its
// standard output (banners, progress) goes to /dev/null.
int RunCollecting(const std::vector<std::string>& argv, std::string& output) {
  // A file in memory takes whatever amount the tool writes. With a pipe, a talkative tool could
  // fill it and block while this process waits for it to end.
  const int capture = memfd_create("disk-tool-output", MFD_CLOEXEC);
  if (capture < 0) return -1;
  // posix_spawn wants writable, NUL-terminated strings. The copies own them and must outlive the
  // call, since pointers only refers into them.
  std::vector<std::string> copies = argv;
  std::vector<char*> pointers;
  for (std::string& arg : copies)
    pointers.push_back(arg.data());
  pointers.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  // The duplicate on descriptor 2 does not inherit close-on-exec, so the tool keeps it while the
  // original descriptor closes in the child.
  posix_spawn_file_actions_adddup2(&actions, capture, 2);
  std::fflush(nullptr);
  pid_t pid = 0;
  // Messages in plain English, so that they can be read back.
  char locale[] = "LC_ALL=C";
  char path[] = "PATH=/usr/sbin:/usr/bin:/sbin:/bin";
  char* const environment[] = {locale, path, nullptr};
  // The first argument is used as a path without a PATH search, so argv must hold at least that
  // one element.
  const int spawned =
      posix_spawn(&pid, pointers[0], &actions, nullptr, pointers.data(), environment);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  // -1 means that the tool could not be started or waited for. It cannot be mistaken for an exit
  // status, which is 0 to 255.
  if (spawned != 0 || !AwaitChild(pid, status)) {
    close(capture);
    return -1;
  }
  char buffer[4096];
  ssize_t got = 0;
  off_t at = 0;
  // The child shares this file's offset and has left it behind its last output, so reading goes by
  // explicit positions from 0. The limit is tested before each read, so output can pass 64 KB by
  // less than one buffer.
  while (output.size() < 64 * 1024 && (got = pread(capture, buffer, sizeof buffer, at)) > 0) {
    output.append(buffer, size_t(got));
    at += got;
  }
  close(capture);
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // Death by a signal is reported the way shells do it: signal 9 gives 137.
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

// The size in bytes of an open disk.
int64_t SizeOf(int fd) {
  // Seeking to the end also measures a block device, for which fstat reports no size. The offset
  // is then put back to 0, and the copy loops rely on that to start at the first byte.
  const off_t end = lseek(fd, 0, SEEK_END);
  lseek(fd, 0, SEEK_SET);
  return end < 0 ? -1 : int64_t(end);
}

// Continues after partial writes and interrupted calls. On false, part of the data may already be
// written.
bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t put = write(fd, data, size);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    data += put;
    size -= size_t(put);
  }
  return true;
}

// Returns fewer bytes than asked only at the end of the file, and -1 on an error, even if some
// bytes had arrived before it.
ssize_t ReadFull(int fd, char* data, size_t size) {
  size_t got = 0;
  while (got < size) {
    const ssize_t n = read(fd, data + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    got += size_t(n);
  }
  return ssize_t(got);
}

// Opens the disk for writing, telling a missing or write-protected disk.
// An image file that may not be written is a write-protected disk; a device
// the user may not open is a matter of access rights, said as such.
int OpenForWriting(const DiskOfDrive& disk, DiskResult& result) {
  // On a block device, O_EXCL without O_CREAT makes the open fail while the system is using the
  // device, for instance when it is mounted. O_NOFOLLOW refuses a path whose last component is a
  // symbolic link.
  const int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | (disk.block_device ? O_EXCL : 0);
  const int fd = open(disk.path.c_str(), flags);
  if (fd < 0) {
    // Kept at once, because building the result may change errno. The result is set only on
    // failure; on success the caller's value stays.
    const int error_number = errno;
    result = !disk.block_device && (error_number == EACCES || error_number == EPERM)
                 ? DiskResult{DiskOutcome::kWriteProtected, {}}
                 : FromErrno(error_number, disk.path);
  }
  return fd;
}

// Overwrites the whole disk (or size bytes of an image) with zeros.
DiskResult Overwrite(const DiskOfDrive& disk, int64_t size) {
  DiskResult result;
  const int fd = OpenForWriting(disk, result);
  if (fd < 0) return result;
  // A size of 0 or less stands for the disk's present size.
  if (size <= 0) size = SizeOf(fd);
  std::vector<char> zeros(kChunk, 0);
  int64_t left = size;
  while (left > 0) {
    // A 1440 KB disk has 1474560 bytes: 22 pieces of 65536 and a last one of 32768.
    const size_t piece = size_t(std::min<int64_t>(left, int64_t(kChunk)));
    if (!WriteAll(fd, zeros.data(), piece)) {
      result = FromErrno(errno, disk.path);
      close(fd);
      return result;
    }
    left -= int64_t(piece);
    PumpDisplay();
  }
  // Cuts an image that was longer than size. A shorter one has already grown through the writes.
  if (!disk.block_device && ftruncate(fd, size) != 0) result = FromErrno(errno, disk.path);
  // The sync runs even after a failed truncation, but its error does not replace that earlier one.
  if (fsync(fd) != 0 && result.outcome == DiskOutcome::kDone) result = FromErrno(errno, disk.path);
  close(fd);
  return result;
}

// Gets a disk ready to be written as a whole. An image file and an unmounted device pass at once;
// a mounted device is unmounted first, and if that fails the result names the mount point still in
// use.
DiskResult MakeReady(const DiskOfDrive& disk) {
  if (!disk.block_device) return {};
  if (MountPointOf(disk).empty()) return {};
  if (UnmountDisk(disk)) return {};
  return {DiskOutcome::kMounted, MountPointOf(disk)};
}

// Copies from one open file onto another, size bytes; then reads back.
DiskResult CopyBytes(int from, int to, int64_t size, bool verify, std::string_view target) {
  // Both files are taken from their current offsets, so callers hand them over standing at 0.
  std::vector<char> buffer(kChunk);
  int64_t left = size;
  while (left > 0) {
    const size_t piece = size_t(std::min<int64_t>(left, int64_t(kChunk)));
    const ssize_t got = ReadFull(from, buffer.data(), piece);
    // The source was measured beforehand, so an early end is an input error. No errno belongs to
    // it, hence EIO.
    if (got != ssize_t(piece)) return FromErrno(got < 0 ? errno : EIO, "reading");
    if (!WriteAll(to, buffer.data(), piece)) return FromErrno(errno, target);
    left -= int64_t(piece);
    PumpDisplay();
  }
  // Write errors that the kernel held back show up here, before success is reported or the
  // comparison starts.
  if (fsync(to) != 0) return FromErrno(errno, target);
  if (!verify) return {};
  std::vector<char> again(kChunk);
  // The comparison needs both files at their start again, and to must be open for reading too.
  if (lseek(from, 0, SEEK_SET) < 0 || lseek(to, 0, SEEK_SET) < 0)
    return FromErrno(errno, "verifying");
  left = size;
  while (left > 0) {
    const size_t piece = size_t(std::min<int64_t>(left, int64_t(kChunk)));
    if (ReadFull(from, buffer.data(), piece) != ssize_t(piece) ||
        ReadFull(to, again.data(), piece) != ssize_t(piece)) {
      return FromErrno(errno == 0 ? EIO : errno, "verifying");
    }
    if (std::memcmp(buffer.data(), again.data(), piece) != 0)
      return {DiskOutcome::kFailed, "The copy does not read back as the source: verify failed."};
    left -= int64_t(piece);
  }
  return {};
}

// Shared last part of both ways to write a disk. The file from must stand at offset 0 and stays
// open for the caller to close. Mount state and room are settled before the first byte goes to the
// target.
DiskResult CopyOnto(int from, int64_t size, const DiskOfDrive& target, bool verify) {
  DiskResult result = MakeReady(target);
  if (result.outcome != DiskOutcome::kDone) return result;
  const int to = OpenForWriting(target, result);
  if (to < 0) return result;
  // An image can grow, so its room is whatever the source needs; only a device has a fixed size to
  // measure.
  const int64_t room = target.block_device ? SizeOf(to) : size;
  if (room <= 0) {
    close(to);
    return {DiskOutcome::kNotReady, {}};  // a drive with no medium
  }
  if (room < size) {
    close(to);
    return {DiskOutcome::kFailed, "The target disk is smaller than the source disk."};
  }
  // Gives the image exactly the source's length, so that nothing of a longer old image remains
  // behind the copy.
  if (!target.block_device && ftruncate(to, size) != 0) {
    result = FromErrno(errno, target.path);
    close(to);
    return result;
  }
  result = CopyBytes(from, to, size, verify, target.path);
  close(to);
  return result;
}

}  // namespace

// ---- Tree walking ----------------------------------------------------------

bool IsVirtualFileSystemType(int64_t type) {
  static constexpr int64_t kVirtual[] = {
      0x9fa0,      // proc
      0x62656572,  // sysfs
      0x1cd1,      // devpts
      0x27e0eb,    // cgroup
      0x63677270,  // cgroup2
      0x64626720,  // debugfs
      0x74726163,  // tracefs
      0x73636673,  // securityfs
      0x6165676c,  // pstore
      0xcafe4a11,  // bpf
      0x62656570,  // configfs
      0x65735543,  // fusectl
      0x19800202,  // mqueue
      0x42494e4d,  // binfmt_misc
      0xde5e81e4,  // efivarfs
      0xf97cff8c,  // selinuxfs
      0x6e736673,  // nsfs
      0x9fa2,      // usbdevfs
  };
  // A type that is not in the table counts as an ordinary file system and is walked.
  for (int64_t v : kVirtual) {
    if (v == type) return true;
  }
  return false;
}

// Reads one directory without descending; the caller walks on through subdirectories. The same
// memory must be passed for the whole walk, since it holds the directories already visited and
// what is known of each device.
TreeDirectory ReadTreeDirectory(const std::string& host_directory, std::string_view mask,
                                TreeWalkMemory& memory) {
  TreeDirectory out;
  const int fd = open(host_directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    out.outcome = TreeDirectoryOutcome::kUnreadable;
    out.error = ErrorFromErrno(errno);
    return out;
  }
  struct stat st;
  struct statfs fs;
  if (fstat(fd, &st) != 0) {
    out.outcome = TreeDirectoryOutcome::kUnreadable;
    out.error = ErrorFromErrno(errno);
    close(fd);
    return out;
  }
  // Device and inode identify the directory whatever path led to it, so one reachable twice, for
  // instance through a bind mount, is read once and a loop ends. It is recorded before the checks
  // below, so a second visit to a virtual directory gives kSeen.
  if (!memory.visited.emplace(uint64_t(st.st_dev), uint64_t(st.st_ino)).second) {
    out.outcome = TreeDirectoryOutcome::kSeen;
    close(fd);
    return out;
  }
  // Whether a file system is virtual is asked once per device.
  bool is_virtual = false;
  bool known = false;
  for (const auto& [device, virtual_fs] : memory.file_systems) {
    if (device == uint64_t(st.st_dev)) {
      is_virtual = virtual_fs;
      known = true;
      break;
    }
  }
  if (!known) {
    // If the type cannot be asked, the file system is taken as an ordinary one.
    is_virtual = fstatfs(fd, &fs) == 0 && IsVirtualFileSystemType(int64_t(fs.f_type));
    memory.file_systems.emplace_back(uint64_t(st.st_dev), is_virtual);
  }
  if (is_virtual) {
    out.outcome = TreeDirectoryOutcome::kVirtual;
    close(fd);
    return out;
  }
  // On success the stream owns fd and closedir closes it; only on failure must fd be closed here.
  DIR* dir = fdopendir(fd);
  if (dir == nullptr) {
    out.outcome = TreeDirectoryOutcome::kUnreadable;
    out.error = ErrorFromErrno(errno);
    close(fd);
    return out;
  }
  // "*.*" also takes names without a dot, as in DOS, so it bypasses the wildcard match.
  const bool all = mask == "*.*" || mask == "*";
  // errno tells a failed read from the end of the directory only when it is
  // cleared before each read (a dangling link's fstatat sets it).
  for (;;) {
    errno = 0;
    dirent* entry = readdir(dir);
    if (entry == nullptr) break;
    const char* name = entry->d_name;
    if (name[0] == '.') continue;  // ".", ".." and hidden entries
    unsigned char type = entry->d_type;
    // Some file systems do not give the type with the name; it then costs a stat of the entry
    // itself, not of a link's target.
    if (type == DT_UNKNOWN) {
      struct stat entry_st;
      if (fstatat(fd, name, &entry_st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      // DT_FIFO stands here for whatever is neither directory, file nor link; such entries are
      // dropped below.
      type = S_ISDIR(entry_st.st_mode)   ? DT_DIR
             : S_ISREG(entry_st.st_mode) ? DT_REG
             : S_ISLNK(entry_st.st_mode) ? DT_LNK
                                         : DT_FIFO;
    }
    // Directories are collected whatever the mask says, since matching files may lie beneath them.
    // A link to a directory does not come this way, so the walk does not follow it.
    if (type == DT_DIR) {
      if (Spellable(name)) {
        out.subdirectories.emplace_back(name);
      } else {
        ++out.unspellable_directories;
      }
      continue;
    }
    if (type != DT_REG && type != DT_LNK) continue;
    if (!all && !MatchWildcard(mask, name)) continue;
    if (type == DT_LNK) {
      struct stat target;
      // Flags of 0 follow the link: it counts as a match only if it leads to a regular file.
      // Dangling links and links to directories drop out.
      if (fstatat(fd, name, &target, 0) != 0 || !S_ISREG(target.st_mode)) continue;
    }
    out.matches.emplace_back(name);
  }
  // The names collected before the failed read stay in the result beside the error.
  if (errno != 0) {
    out.outcome = TreeDirectoryOutcome::kUnreadable;
    out.error = ErrorFromErrno(errno);
  }
  closedir(dir);
  return out;
}

// ---- Disks -----------------------------------------------------------------

Result<DiskOfDrive> DiskOf(char letter) {
  // Only a floppy drive with a disk assigned qualifies; any other letter is answered as not ready.
  const DriveInfo* drive = FindDrive(letter);
  if (drive == nullptr || drive->disk.empty() ||
      (drive->kind != DriveKind::kFloppy35 && drive->kind != DriveKind::kFloppy525)) {
    return Result<DiskOfDrive>::Fail(DosError::kDiskNotReady);
  }
  DiskOfDrive disk;
  disk.letter = drive->letter;
  disk.path = drive->disk;
  struct stat st;
  // A failed stat is not an error here. The disk is returned with its letter and path, and the
  // operations that need it test exists.
  if (stat(disk.path.c_str(), &st) == 0) {
    disk.exists = S_ISBLK(st.st_mode) || S_ISREG(st.st_mode);
    disk.block_device = S_ISBLK(st.st_mode);
    // A device is identified by its device number alone, so two device nodes for one drive compare
    // equal. An image is identified by file system and inode, so two hard links to it do too.
    // CopyWholeDisk relies on this.
    disk.device = disk.block_device ? uint64_t(st.st_rdev) : uint64_t(st.st_dev);
    disk.inode = disk.block_device ? 0 : uint64_t(st.st_ino);
  }
  return Result<DiskOfDrive>{disk};
}

// For device 8:16 the line "36 35 8:16 / /media/disk rw" gives "/media/disk". Splitting at blanks
// works because the kernel writes a blank inside a path as "\040". The first matching line wins.
std::string MountPointIn(std::string_view mountinfo, unsigned major_number, unsigned minor_number) {
  const std::string wanted = std::to_string(major_number) + ":" + std::to_string(minor_number);
  for (std::string_view line : SplitText(mountinfo, '\n')) {
    // id parent major:minor root mount-point ...
    std::vector<std::string_view> fields;
    for (std::string_view field : SplitText(line, ' ')) {
      if (!field.empty()) fields.push_back(field);
    }
    if (fields.size() >= 5 && fields[2] == wanted) return std::string(fields[4]);
  }
  return {};
}

// Reads the table anew on each call, so it can be asked again after an unmount. Empty means not
// mounted, but also an image file or a table that could not be opened.
std::string MountPointOf(const DiskOfDrive& disk) {
  if (!disk.block_device) return {};
  const std::string table =
      g_mount_table_for_tests.empty() ? "/proc/self/mountinfo" : g_mount_table_for_tests;
  const int fd = open(table.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string text;
  char buffer[8192];
  ssize_t got = 0;
  while ((got = read(fd, buffer, sizeof buffer)) > 0 && text.size() < (4u << 20))
    text.append(buffer, size_t(got));
  close(fd);
  return MountPointIn(text, major(dev_t(disk.device)), minor(dev_t(disk.device)));
}

// Success is judged by the mount table afterwards, not by the tool's exit status.
bool UnmountDisk(const DiskOfDrive& disk) {
  const std::string tool = FirstExecutable(kUdisksPaths, std::size(kUdisksPaths));
  if (tool.empty() || !disk.block_device) return false;
  std::string output;
  RunCollecting({tool, "unmount", "--no-user-interaction", "-b", disk.path}, output);
  return MountPointOf(disk).empty();
}

void SetMountTableForTests(std::string path) {
  g_mount_table_for_tests = std::move(path);
}

// Builds the command without running it. mkfs.fat is preferred, mformat is the fallback, and an
// empty list means that neither is installed.
std::vector<std::string> FormatCommand(const DiskOfDrive& disk, const FormatRequest& request) {
  std::vector<std::string> argv;
  const std::string mkfs = FirstExecutable(kMkfsPaths, std::size(kMkfsPaths));
  if (!mkfs.empty()) {
    argv = {mkfs, "-F", "12"};
    if (!request.label.empty()) {
      argv.push_back("-n");
      argv.push_back(request.label);
    }
    for (const std::string& word : request.extra_words)
      argv.push_back(word);
    // Ends the options, so that the disk's path cannot be read as one.
    argv.push_back("--");
    argv.push_back(disk.path);
    // mkfs.fat takes the size as a last argument in blocks of 1024 bytes, so the number of KB goes
    // in as it is.
    if (request.size_kb > 0) argv.push_back(std::to_string(request.size_kb));
    return argv;
  }
  const std::string mformat = FirstExecutable(kMformatPaths, std::size(kMformatPaths));
  if (mformat.empty()) return argv;
  // The typed words come first, so that the disk named here is the one an
  // option given twice ends with.
  argv = {mformat};
  for (const std::string& word : request.extra_words)
    argv.push_back(word);
  argv.push_back("-i");
  argv.push_back(disk.path);
  if (request.size_kb > 0) {
    argv.push_back("-f");
    argv.push_back(std::to_string(request.size_kb));
  }
  if (!request.label.empty()) {
    argv.push_back("-v");
    argv.push_back(request.label);
  }
  // The mtools name for the disk given with -i.
  argv.push_back("::");
  return argv;
}

DiskResult FormatDisk(const DiskOfDrive& disk, const FormatRequest& request) {
  if (!disk.exists) return {DiskOutcome::kNotReady, {}};
  DiskResult result = MakeReady(disk);
  if (result.outcome != DiskOutcome::kDone) return result;
  // Worked out before anything is written, so a missing formatter leaves the disk's content as it
  // was.
  const std::vector<std::string> argv = FormatCommand(disk, request);
  if (argv.empty())
    return {DiskOutcome::kFailed, "No FAT formatter (mkfs.fat or mformat) is installed."};
  // The disk must take writing before anything is run on it.
  const int probe = OpenForWriting(disk, result);
  if (probe < 0) return result;
  const int64_t current = SizeOf(probe);
  // Closed before the formatter runs, which has to open the disk itself; the exclusive open of a
  // device would be in its way.
  close(probe);
  if (disk.block_device && current <= 0) return {DiskOutcome::kNotReady, {}};  // no medium
  // A request of 1440 gives 1474560 bytes; without a size the disk keeps the one it has.
  int64_t size = request.size_kb > 0 ? int64_t(request.size_kb) * 1024 : current;
  // Limits only the overwriting, as a device cannot grow. The command built above keeps the size
  // that was asked for.
  if (disk.block_device && size > current) size = current;
  // A quick format skips the zeros, except for an image shorter than the wanted size: one of
  // 737280 bytes to be formatted as 1440 KB must first be brought to full length.
  if (!request.quick || (!disk.block_device && current < size)) {
    result = Overwrite(disk, size);
    if (result.outcome != DiskOutcome::kDone) return result;
  }
  std::string output;
  const int status = RunCollecting(argv, output);
  return FormatterOutcome(status, output);
}

// Turns the tool's exit status and messages into an outcome. The phrases are lower-case English,
// which is why RunCollecting sets LC_ALL=C. A missing disk is looked for before write protection,
// and unrecognised text is passed on to the user.
DiskResult FormatterOutcome(int status, std::string_view errors) {
  if (status == 0) return {};
  if (Contains(errors, "no medium") || Contains(errors, "no such device") ||
      Contains(errors, "not ready") || Contains(errors, "no such file") ||
      Contains(errors, "unable to discover size") ||
      Contains(errors, "no such device or address")) {
    return {DiskOutcome::kNotReady, {}};
  }
  if (Contains(errors, "read-only") || Contains(errors, "write-protect") ||
      Contains(errors, "write protect")) {
    return {DiskOutcome::kWriteProtected, {}};
  }
  // The tool's own words: its first line that is not a warning.
  std::string first;
  for (std::string_view line : SplitText(errors, '\n')) {
    const std::string_view text = Trim(line);
    if (!text.empty() && !Contains(text, "warning")) {
      first = std::string(text);
      break;
    }
  }
  // Covers a tool that failed silently or only warned, and one that could not be run, whose status
  // is -1.
  if (first.empty()) first = "The formatter ended with status " + std::to_string(status) + ".";
  return {DiskOutcome::kFailed, first};
}

DiskResult CopyWholeDisk(const DiskOfDrive& source, const DiskOfDrive& target, bool verify) {
  if (!source.exists) return {DiskOutcome::kNotReady, {}};
  // Compared before anything is opened for writing. A target that does not exist has no identity
  // to compare; CopyOnto reports it, since its open creates no file.
  if (target.exists && source.device == target.device && source.inode == target.inode)
    return {DiskOutcome::kFailed, "The source and the target are the same disk."};
  const int from = open(source.path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (from < 0) return FromErrno(errno, source.path);
  const int64_t size = SizeOf(from);
  if (size <= 0) {
    close(from);
    return {DiskOutcome::kNotReady, {}};
  }
  DiskResult result = CopyOnto(from, size, target, verify);
  close(from);
  return result;
}

// Reads the disk into a new private file that WriteFileToDisk can later put on another disk. The
// caller has to delete that file, also after a failure, whenever private_file is not empty.
DiskResult ReadDiskToFile(const DiskOfDrive& source, std::string_view dos_work_directory,
                          std::string& private_file) {
  private_file.clear();
  if (!source.exists) return {DiskOutcome::kNotReady, {}};
  Result<std::string> work = HostPath(dos_work_directory);
  if (!work.ok()) return {DiskOutcome::kFailed, "The work directory cannot be reached."};
  std::string name = work.value;
  if (name.empty() || name.back() != '/') name += '/';
  name += "diskcopyXXXXXX";
  // mkstemp replaces the X's inside name itself, so the final path is known only after this call.
  const int to = mkstemp(name.data());  // mode 0600
  if (to < 0) return FromErrno(errno, "work directory");
  // mkstemp does not set close-on-exec, and a tool started meanwhile would inherit the file.
  fcntl(to, F_SETFD, FD_CLOEXEC);
  // Handed out before the disk is opened, so that the caller can remove the file whichever later
  // step fails.
  private_file = name;
  const int from = open(source.path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (from < 0) {
    const int error_number = errno;
    close(to);
    return FromErrno(error_number, source.path);
  }
  const int64_t size = SizeOf(from);
  DiskResult result = size > 0 ? CopyBytes(from, to, size, false, "work directory")
                               : DiskResult{DiskOutcome::kNotReady, {}};
  close(from);
  close(to);
  return result;
}

// The private file is only read and stays in place, so it can be written to several disks in turn.
DiskResult WriteFileToDisk(const std::string& private_file, const DiskOfDrive& target,
                           bool verify) {
  if (!target.exists) return {DiskOutcome::kNotReady, {}};
  const int from = open(private_file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (from < 0) return FromErrno(errno, "work directory");
  const int64_t size = SizeOf(from);
  DiskResult result = CopyOnto(from, size, target, verify);
  close(from);
  return result;
}

// ---- Name lists of a walk ---------------------------------------------------

DosError WriteNameList(const std::string& host_path, const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names)
    AppendListed(text, name);
  // Removing the old list and then creating with O_EXCL guarantees a new file with mode 0600,
  // instead of writing into an existing file or through a link.
  unlink(host_path.c_str());
  const int fd =
      open(host_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return ErrorFromErrno(errno);
  const bool written = WriteAll(fd, text.data(), text.size());
  // Taken before close, which could change it.
  const int error_number = errno;
  close(fd);
  return written ? DosError::kNone : ErrorFromErrno(error_number);
}

// Reads the name at offset and moves offset to the start of the next line: "A.TXT" read at 0
// leaves it at 6. The file is opened for each call, so offset is the only state between calls.
// False means there is no further complete line.
bool NextListedName(const std::string& host_path, int64_t& offset, std::string& name) {
  const int fd = open(host_path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  name.clear();
  char buffer[4096];
  bool ended = false;
  while (!ended) {
    const ssize_t got = pread(fd, buffer, sizeof buffer, off_t(offset));
    if (got <= 0) break;
    const char* end = static_cast<const char*>(std::memchr(buffer, '\n', size_t(got)));
    const size_t take = end == nullptr ? size_t(got) : size_t(end - buffer);
    name.append(buffer, take);
    offset += int64_t(take) + (end == nullptr ? 0 : 1);
    ended = end != nullptr;
  }
  close(fd);
  // Decoded only once the line is whole, because a read may end in the middle of a "%0A".
  if (ended) name = Unlisted(name);
  return ended;
}

// Returns up to most names with few reads. An empty result means the end of the list, a file that
// cannot be opened, or a most of 0.
std::vector<std::string> NextListedNames(const std::string& host_path, int64_t& offset,
                                         size_t most) {
  std::vector<std::string> names;
  const int fd = open(host_path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return names;
  std::string pending;  // the start of a name a read cut
  char buffer[16384];
  // The read position runs ahead of offset, which moves by complete lines only. The next call thus
  // starts at the first name not returned, even if this one had already read past it.
  int64_t at = offset;
  while (names.size() < most) {
    const ssize_t got = pread(fd, buffer, sizeof buffer, off_t(at));
    if (got <= 0) break;
    at += got;
    size_t start = 0;
    while (names.size() < most) {
      const char* end =
          static_cast<const char*>(std::memchr(buffer + start, '\n', size_t(got) - start));
      if (end == nullptr) break;
      const size_t length = size_t(end - buffer) - start;
      pending.append(buffer + start, length);
      // For a name of 20000 bytes the first read leaves 16384 in pending and the second adds 3616,
      // so offset moves by 20001.
      offset += int64_t(pending.size()) + 1;  // the whole line, however many reads it took
      names.push_back(Unlisted(pending));
      pending.clear();
      start += length + 1;
    }
    if (names.size() >= most) break;
    // Keeps the unfinished end of the buffer for the next read. If the file ends here, it is
    // dropped and offset still points at its start.
    pending.append(buffer + start, size_t(got) - start);
  }
  close(fd);
  return names;
}

// A list that is already gone is no error; the result of the removal is not looked at.
void RemoveNameList(const std::string& host_path) {
  unlink(host_path.c_str());
}
