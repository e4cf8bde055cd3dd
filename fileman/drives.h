#pragma once
// The File Manager's drive list: one item per drive in both drive drop-downs
// (regions 3 and 22, stores "fmdrvdd1.tmp" and "fmdrvdd2.tmp" in the program
// directory), each the drive text and its label in braces ("C:{work}") with
// the drive's icon. The list comes from the cache "drives.dat" in the program
// directory when it exists, else from the drive map; the cache is written
// again when the File Manager closes or hands over to a program (unless
// setting 8, check drives every startup, is 1).
//
// "drives.dat": 26 lines, each the drive text, "," and the label ("C:,work");
// an unused entry is the line ",". Lines are read whole and split into two
// items; a label holding a comma is written in double quotes. The table ends
// at the first line that is not a drive letter and ":".
//
// Icons: "floppy.ico" for a 5.25-inch floppy drive (and floppies of unknown
// type), "floppy3.ico" for 3.5-inch ones, "hardrive.ico" for other drives
// before the first CD-ROM letter, "cd-rom.ico" for the first CD-ROM letter
// and every later one.

#include <array>
#include <string>
#include <string_view>

#include "platform/dos_error.h"

inline constexpr int kDriveTableSize = 26;
inline constexpr int kMaxScannedDrives = 21;  // a scan stops after this many drives

inline constexpr std::string_view kDriveCacheName = "drives.dat";
inline constexpr std::string_view kSourceDriveStore = "fmdrvdd1.tmp";
inline constexpr std::string_view kTargetDriveStore = "fmdrvdd2.tmp";

inline constexpr std::string_view kFloppyIconFile = "floppy.ico";
inline constexpr std::string_view kFloppy35IconFile = "floppy3.ico";
inline constexpr std::string_view kHardDiskIconFile = "hardrive.ico";
inline constexpr std::string_view kCdromIconFile = "cd-rom.ico";

// One drive of the table.
struct DriveTableEntry {
  std::string drive;  // "C:"; "" unused
  std::string label;  // lower case, without "."; "" none or the drive did not answer
};

// The drive table, shared by the listing and opening files.
struct DriveTable {
  std::array<DriveTableEntry, kDriveTableSize> entries;
  int count = 0;  // valid entries, from the first
};
extern DriveTable g_drives;
void ResetDriveTable();

// Rebuilds the drive table (from "drives.dat" when it exists, deleting the
// file afterwards when setting 8 is 1; else by a scan of the drive map) and
// writes both drive drop-down stores.
DosError BuildDriveList();

// The drives of the drive map in letter order (B left out with fewer than two
// floppy drives), at most 21, each with its label (lower case, trimmed,
// without "."; empty for a drive whose directory cannot be read).
DriveTable ScanDrives();
// Reads a cache text; lines past the 26th are ignored.
DriveTable ParseDriveCache(std::string_view text);
// The cache text of a table: 26 lines.
std::string DriveCacheText(const DriveTable& table);
// Reads "drives.dat" from the program directory; kFileNotFound when missing.
Result<DriveTable> ReadDriveCache();
// Writes g_drives as "drives.dat" (replaced atomically).
DosError WriteDriveCache();
// What closing the File Manager does with the cache: deletes it when setting
// 8 is 1, else writes it.
DosError KeepOrForgetDriveCache();

// The icon file of table entry n (from 1).
std::string_view DriveIconFile(const DriveTable& table, int n);
// The drop-down text of a table entry: "C:{label}".
std::string DriveItemText(const DriveTableEntry& entry);
// The label of a drive as the table keeps it: the volume label lower-cased,
// trimmed, with every "." removed.
std::string DriveLabelText(std::string_view volume_label);
