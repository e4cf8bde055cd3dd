#pragma once
// DOS services over the host, whole disks and whole trees: walking a
// directory tree for the file search, and formatting and copying the floppy
// disks of the drive map (a block device or a disk image file).
//
// Tree walking. One directory is read at a time, by its host path; what a
// walk must never do is decided here: a symbolic link to a directory is
// never entered, no directory is read twice (device and inode), virtual file
// systems (/proc, /sys and their kin) are never read, and hidden entries
// (names starting with ".") are neither entered nor found. Names are kept
// whole, as the host stores them.
//
// Disks. A floppy drive of the map may name its disk (the fourth field of
// its entry, "A=/media/floppy:floppy35::/dev/sdb" or ".../disk.img").
// Formatting runs the host's FAT formatter (mkfs.fat, else mformat) by its
// fixed path with an argument list; copying is done here, byte for byte.
// A mounted block device is unmounted first where the host has a tool for
// it (udisksctl), else the caller is told.

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dos_error.h"

// ---- Tree walking ----------------------------------------------------------

struct TreeWalkMemory {
  std::set<std::pair<uint64_t, uint64_t>> visited;  // (device, inode) of every directory read
  // File systems seen (device), and whether each is virtual.
  std::vector<std::pair<uint64_t, bool>> file_systems;
};

enum class TreeDirectoryOutcome : uint8_t {
  kRead,        // read; matches and sub-directories filled in
  kSeen,        // read before (a loop or a second path): skipped
  kVirtual,     // a virtual file system: skipped
  kUnreadable,  // could not be opened or read: skipped (the walk is incomplete)
};

struct TreeDirectory {
  TreeDirectoryOutcome outcome = TreeDirectoryOutcome::kRead;
  DosError error = DosError::kNone;  // why it was unreadable
  // Host names of the regular files (or links to regular files) whose names
  // match the mask, in the order the host gives them; any bytes but "/".
  std::vector<std::string> matches;
  // Host names of the real sub-directories (no links), in host order; names
  // that no DOS path can spell (holding "\") are left out and counted.
  std::vector<std::string> subdirectories;
  int unspellable_directories = 0;
};

// Reads one directory of a walk. The mask is matched as MatchWildcard does.
TreeDirectory ReadTreeDirectory(const std::string& host_directory, std::string_view mask,
                                TreeWalkMemory& memory);

// True for file-system type numbers of virtual file systems (statfs f_type).
bool IsVirtualFileSystemType(int64_t type);

// ---- Disks -----------------------------------------------------------------

struct DiskOfDrive {
  char letter = 0;
  std::string path;           // host path of the device or image
  bool block_device = false;  // else a regular file (or missing)
  bool exists = false;
  uint64_t device = 0, inode = 0;  // identity of the device or image file
};

// The disk a floppy drive of the map names. A drive that is not a floppy
// drive, or names none: kDiskNotReady.
Result<DiskOfDrive> DiskOf(char letter);

// Where a block device is mounted, from the host's mount table ("" when it
// is not). Images are never reported as mounted.
std::string MountPointOf(const DiskOfDrive& disk);
// The mount point of device major:minor in the text of a mount table in the
// form of /proc/self/mountinfo ("" when not listed).
std::string MountPointIn(std::string_view mountinfo, unsigned major, unsigned minor);
// Unmounts a mounted block device with the host's tool; true when it is no
// longer mounted. False (with nothing done) when the host has no such tool.
bool UnmountDisk(const DiskOfDrive& disk);
// For tests: read the mount table from this file instead ("" the host's).
void SetMountTableForTests(std::string path);

// How a disk tool ended.
enum class DiskOutcome : uint8_t {
  kDone,
  kNotReady,        // no medium, no device, or the image is missing
  kWriteProtected,  // read-only medium or image
  kMounted,         // still mounted (the user must unmount it)
  kFailed,          // anything else: message holds the tool's or the host's words
};
struct DiskResult {
  DiskOutcome outcome = DiskOutcome::kDone;
  std::string message;
};

struct FormatRequest {
  int size_kb = 0;                       // 1440, 720, 1200 or 360; 0 the disk's own size
  std::string label;                     // already cleaned and cut to 11 characters; "" none
  bool quick = false;                    // else the whole disk is overwritten with zeros first
  std::vector<std::string> extra_words;  // further formatter arguments, one word each
};

// The formatter's argument list for a disk (argv[0] the tool's full path),
// or empty when the host has no FAT formatter.
std::vector<std::string> FormatCommand(const DiskOfDrive& disk, const FormatRequest& request);
// Formats the disk (unmounting it first where the host allows).
DiskResult FormatDisk(const DiskOfDrive& disk, const FormatRequest& request);
// How a formatter ended, from its exit status and error output: no medium or
// no such disk is kNotReady, a read-only medium kWriteProtected, any other
// failure the first line of its errors that is not a warning.
DiskResult FormatterOutcome(int status, std::string_view errors);

// Copies the whole source disk onto the target, reading the target back with
// verify. Refused: the same image or device as both.
DiskResult CopyWholeDisk(const DiskOfDrive& source, const DiskOfDrive& target, bool verify);
// The same drive as source and target: the disk read into a private file
// (mode 0600) of the DOS work directory, whose host path is given back, and
// written from it onto the disk in the drive later; the caller deletes it.
DiskResult ReadDiskToFile(const DiskOfDrive& source, std::string_view dos_work_directory,
                          std::string& private_file);
DiskResult WriteFileToDisk(const std::string& private_file, const DiskOfDrive& target, bool verify);

// ---- Name lists of a walk ---------------------------------------------------

// Writes names one a line into a fresh private file at a host path (mode
// 0600; a file or link of that name is replaced, never written through). A
// line break or "%" inside a name is written as "%0A", "%0D" or "%25", so
// every name comes back whole and alone.
DosError WriteNameList(const std::string& host_path, const std::vector<std::string>& names);
// The name that starts at byte `offset` of such a file; offset moves past it.
// False at the end, or when the file cannot be read. The file is opened for
// each call and closed again.
bool NextListedName(const std::string& host_path, int64_t& offset, std::string& name);
// Up to `most` names from byte `offset` on, in one opening of the file;
// offset moves past them. Empty at the end or when the file cannot be read.
std::vector<std::string> NextListedNames(const std::string& host_path, int64_t& offset,
                                         size_t most);
void RemoveNameList(const std::string& host_path);
