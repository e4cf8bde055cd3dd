#pragma once
// DOS services over the host, directory entries: listing a directory with a
// wildcard and an attribute mask as the DOS find-first call does, volume
// labels and free space.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_error.h"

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
// Free bytes of the file system that holds a DOS directory (a mount inside a
// drive answers for itself).
Result<int64_t> FreeSpaceOf(std::string_view dos_directory);

// ---- Entries by host name ---------------------------------------------------

// What an entry is once symbolic links are followed. FIFOs, sockets, devices
// and dangling links are kOther (system entries).
enum class HostEntryKind : uint8_t { kFile, kDirectory, kOther };

struct HostDirEntry {
  std::string name;  // exactly as the host stores it: any bytes but "/" and NUL
  HostEntryKind kind = HostEntryKind::kOther;
  bool link = false;        // the entry itself is a symbolic link
  bool executable = false;  // a regular file with an execute permission bit
  uint8_t attributes = 0;   // as ListDirectory gives them
  int64_t size = 0;         // of a regular file (what a link points to); else 0
  uint64_t device = 0;      // identity of the entry itself (lstat: the link for a link)
  uint64_t inode = 0;
  uint16_t dos_date = 0;  // modification date and time of what a link points to
  uint16_t dos_time = 0;
};

// The entries of a DOS directory whose names match the pattern (as
// MatchWildcard; "*.*" all), in the order the host gives them, without "."
// and "..". Every name is listed as the host stores it, also names no DOS
// path could spell ("", control characters, two names differing only in
// case). Hidden, system and directory entries only when all their such bits
// are in attribute_mask, as ListDirectory. Kinds and sizes come from lstat
// and stat; no entry is opened. Not a directory, or missing: kPathNotFound.
Result<std::vector<HostDirEntry>> ReadDirectoryEntries(std::string_view dos_directory,
                                                       std::string_view pattern,
                                                       uint8_t attribute_mask);
// The entry of a DOS directory itself (for ".." and for the directory a
// listing shows): the kind, date and identity; the name is left empty.
Result<HostDirEntry> StatDirectory(std::string_view dos_directory);
// The entry a DOS path names, whatever it is (kinds as ReadDirectoryEntries
// gives them), from lstat and stat; nothing is opened. The name is left
// empty. Missing: kFileNotFound, or kPathNotFound when its directory is.
Result<HostDirEntry> StatEntry(std::string_view dos_path);
// The host path of the entry named exactly host_name in a DOS directory; the
// name is never read as a path (a "" in it stays a character). A name that
// is empty, ".", "..", or holds "/" or NUL: kBadFileName.
Result<std::string> HostPathOfEntry(std::string_view dos_directory, std::string_view host_name);
// The whole of the regular file named exactly host_name in a DOS directory;
// a file over max_bytes, or anything but a regular file: kPathFileAccess.
// A FIFO or device never blocks.
Result<std::string> ReadEntryFile(std::string_view dos_directory, std::string_view host_name,
                                  size_t max_bytes);
// True when the entry is a regular file with an execute permission bit whose
// first bytes are an ELF header or "#!". Only a regular file is opened, and
// without blocking.
bool IsHostProgram(std::string_view dos_directory, std::string_view host_name);
