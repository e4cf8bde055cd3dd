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
