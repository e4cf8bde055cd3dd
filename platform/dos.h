#pragma once
// DOS services over the host: drive letters mapped onto host directories
// (ORVANE_DRIVES, default C=/), case-insensitive names, wildcards and
// attributes, files, directories, the environment in DOS form, and running
// command lines. Paths given to these operations are DOS paths
// ("C:\TOOLS\EDIT.EXE", "sub\name.txt", "name.txt"), relative ones taken from
// the current drive and directory.
//
// The drive map says where drives are; it is not a confinement. ".." never
// climbs above a drive's root by text, but symbolic links inside a mapped
// tree are followed wherever they point, as the host would.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_error.h"

// ---- Drives ----------------------------------------------------------------

enum class DriveKind : uint8_t { kNone, kFixed, kCdrom, kFloppy525, kFloppy35 };

struct DriveInfo {
  char letter = 0;        // 'A'..'Z'
  std::string host_root;  // host directory the drive is mapped onto, no trailing '/' (except "/")
  std::string label;      // volume label, at most 11 characters
  DriveKind kind = DriveKind::kNone;
};

// Reads ORVANE_DRIVES, entries separated by ";":
//   LETTER=HOSTDIR[:KIND[:LABEL]]      for example "C=/;D=/home/ann;E=/media/cdrom:cdrom:DISC1"
// KIND is fixed (the default), cdrom, floppy (5.25 inch) or floppy35; LABEL is
// cut to 11 characters ("KIND,LABEL" is read the same way). HOSTDIR must be
// absolute; entries that are not understood are left out. Without the
// variable, or when no entry is usable, drive C is "/".
// The current drive and directory start from the process's working directory
// mapped through the map (the first drive's root when it is outside every
// drive) and are kept in step with it: changing the current drive or the
// current drive's directory changes the working directory.
// Called lazily by every operation; call again after changing the variable.
void LoadDriveMap();
const DriveInfo* FindDrive(char letter);  // nullptr when not mapped
std::vector<DriveInfo> MappedDrives();    // in letter order

// ---- Paths -----------------------------------------------------------------

// The full DOS form of a path: drive, root "\", "." and ".." resolved (never
// above the drive's root), separators as "\". Case is kept as given.
Result<std::string> FullDosPath(std::string_view dos_path);
// The host path a DOS path stands for. Existing components are matched
// case-insensitively (ASCII letters only, an exact match first); missing ones
// are kept as given. A component that matches two host entries differing only
// in case, and neither exactly, is ambiguous: kBadFileName. Both "\" and "/"
// separate components. A path on a drive that is not mapped: kPathNotFound.
Result<std::string> HostPath(std::string_view dos_path);
// The DOS path of a host path, through the drive map (the longest root wins).
// Outside every drive: kPathNotFound; a component holding "\": kBadFileName.
Result<std::string> DosPathOfHost(std::string_view host_path);
// True when both name the same existing file or directory (device and inode).
Result<bool> IsSameFile(std::string_view dos_a, std::string_view dos_b);
// A host path quoted as one word for /bin/sh.
std::string QuoteForShell(std::string_view host_text);
// A bare name: not empty, no "\", "/", ":" or NUL, and not "." or "..". Names of files in the
// program directory given by data (fonts, icon references, store labels) must be bare.
bool IsBareName(std::string_view name);
// "*" any run (dots included), "?" one character, case ignored; "*.*" all.
bool MatchWildcard(std::string_view pattern, std::string_view name);

char CurrentDrive();  // 'C'
DosError ChangeDrive(char letter);
std::string CurrentDirectory(char drive = 0);  // "C:\TOOLS", "C:\" at the root; "" unmapped
DosError ChangeDirectory(std::string_view dos_path);

// ---- Files -----------------------------------------------------------------

bool FileExists(std::string_view dos_name);  // a regular file
bool DirectoryExists(std::string_view dos_path);
Result<int64_t> FileLength(std::string_view dos_name);
// Whole file into memory, refusing files over max_bytes and anything that is
// not a regular file (kPathFileAccess); a FIFO or device never blocks.
Result<std::string> ReadWholeFile(std::string_view dos_name, size_t max_bytes = 64u << 20);
// Replaces the file atomically: a new file beside it, written, checked,
// synced and renamed over the old one. On failure the old file is untouched.
// A symbolic link is kept: the file it points to is replaced. The old file's
// permission bits are kept; a new file gets 0644 (less the umask).
DosError WriteFileAtomic(std::string_view dos_name, std::string_view bytes);
DosError AppendToFile(std::string_view dos_name, std::string_view bytes);
// Writes a fresh private file (mode 0600) for the system's own temporaries
// and batch files: an old entry of that name (a file or a link, never a
// directory) is removed first, and the new one is created exclusively
// without following links, so nothing planted there is written through.
DosError CreatePrivateFile(std::string_view dos_name, std::string_view bytes);

enum class OpenMode : uint8_t {
  kRead,       // existing file
  kWrite,      // created anew (truncated)
  kReadWrite,  // existing file, or created empty
  kAppend,
};
// Handles for record and byte-stream files; at most kMaxOpenFiles at once
// (kTooManyFiles), numbered 1..kMaxOpenFiles. Only regular files open.
// Opening a file that is already open for writing here: kFileAlreadyOpen.
inline constexpr int kMaxOpenFiles = 32;
Result<int> OpenFile(std::string_view dos_name, OpenMode mode);
Result<size_t> ReadAt(int handle, int64_t offset, void* buffer, size_t length);
DosError WriteAt(int handle, int64_t offset, const void* data, size_t length);
Result<int64_t> HandleLength(int handle);
DosError TruncateHandle(int handle, int64_t length);
DosError CloseFile(int handle);
void CloseAllFiles();

// Removes exactly one file; the name is literal even when it holds "*" or "?".
DosError DeleteFile(std::string_view dos_name);
// Removes the files of a directory matching one of the system's own patterns
// ("*.ovm", "ovscr00?.bin"). Returns how many were removed.
int DeleteMatching(std::string_view dos_directory, std::string_view pattern);
// Renames or moves within a drive; never replaces an existing file.
DosError RenameFile(std::string_view old_name, std::string_view new_name);
DosError MakeDirectory(std::string_view dos_path);
DosError RemoveDirectory(std::string_view dos_path);

// ---- Directory entries -----------------------------------------------------

namespace attr {
inline constexpr uint8_t kReadOnly = 0x01, kHidden = 0x02, kSystem = 0x04, kVolume = 0x08,
                         kDirectory = 0x10, kArchive = 0x20;
}

struct DirEntry {
  std::string name;  // as the host stores it
  uint8_t attributes = 0;
  int64_t size = 0;
  uint16_t dos_date = 0;  // (year-1980)<<9 | month<<5 | day
  uint16_t dos_time = 0;  // hours<<11 | minutes<<5 | seconds/2
};

// Entries of a directory matching "DIR\PATTERN", sorted by name (case
// ignored, ties in byte order). Ordinary files always; hidden, system and
// directory entries only when all their such bits are in attribute_mask (as
// the DOS find-first call). With kDirectory, a directory below a drive's root
// lists "." and ".." first. A mask of exactly kVolume gives the volume label
// alone. Host names that cannot be DOS names (holding "\" or control
// characters) are not listed. A missing directory: kPathNotFound.
Result<std::vector<DirEntry>> ListDirectory(std::string_view dos_pattern, uint8_t attribute_mask);

struct FindState {
  std::vector<DirEntry> entries;
  size_t next = 0;
};
DosError FindFirst(std::string_view dos_pattern, uint8_t attribute_mask, FindState& state,
                   DirEntry& entry);
DosError FindNext(FindState& state, DirEntry& entry);  // kFileNotFound at the end

std::string VolumeLabel(char drive);
Result<int64_t> FreeSpace(char drive);

// ---- Environment and processes ----------------------------------------------

// "TEMP" and "PATH" in DOS form (host directories through the drive map, PATH
// entries joined with ";", entries outside every drive left out); other
// variables as they are.
std::string GetEnvironment(std::string_view name);
// The arguments after the program name joined by single blanks.
std::string CommandTail(int argc, char** argv);
// A file counts as a program by its extension (EXE, COM, BAT) or, for a
// regular file, an execute permission bit.
bool IsProgramFile(std::string_view dos_name);

// Runs command text with /bin/sh -c in a DOS directory (the current one when
// empty) and waits, keeping the display alive. Returns the exit status
// (128 + signal for a signal), or -1 when it could not be started.
int RunCommandLine(std::string_view command, std::string_view dos_directory = {});
// Runs a program with an argument list, no shell involved. argv[0] in DOS
// form (a drive or "\") is mapped to its host path; a bare name is looked up
// along the host PATH; the other arguments are passed as they are.
int RunProgram(const std::vector<std::string>& argv, std::string_view dos_directory = {});

// Maps an errno value to the numbered condition. path_component_missing tells
// ENOENT on a directory along the way (76) from a missing file (53).
DosError ErrorFromErrno(int errno_value, bool path_component_missing = false);

// Ends the program: closes files, detaches the display.
[[noreturn]] void ExitProgram(int exit_code);

// For tests: forget the drive map, the current directories and open files.
void ResetDosState();
