#pragma once
// DOS services over the host, the drive map and paths: drive letters mapped
// onto host directories (ORVANE_DRIVES, default C=/), case-insensitive names,
// wildcards, and the current drive and directory. Paths given to the DOS
// operations are DOS paths ("C:\TOOLS\EDIT.EXE", "sub\name.txt",
// "name.txt"), relative ones taken from the current drive and directory.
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
  std::string disk;  // floppy drives: host path of the block device or disk image, "" none
};

// Reads ORVANE_DRIVES, entries separated by ";":
//   LETTER=HOSTDIR[:KIND[:LABEL[:DISK]]]   for example "C=/;D=/home/ann;E=/media/cdrom:cdrom:DISC1"
// KIND is fixed (the default), cdrom, floppy (5.25 inch) or floppy35; LABEL is
// cut to 11 characters ("KIND,LABEL" is read the same way). DISK, for a
// floppy drive only, is the absolute host path of the block device or disk
// image that formatting and copying disks act on ("A=/mnt/fd:floppy35::/dev/fd0";
// HOSTDIR is where its files are seen); an entry with DISK on another kind,
// or a DISK that is not absolute, is left out. HOSTDIR must be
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
// A path given on a command line: a host path when it begins with "/"
// (through the drive map, as DosPathOfHost), otherwise a DOS path as it is
// (a relative one reads the same either way).
Result<std::string> DosPathOfCommandArgument(std::string_view given);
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

// Maps an errno value to the numbered condition. path_component_missing tells
// ENOENT on a directory along the way (76) from a missing file (53).
DosError ErrorFromErrno(int errno_value, bool path_component_missing = false);

// For tests: forget the drive map, the current directories and open files.
void ResetDosState();
