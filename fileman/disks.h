#pragma once
// Format Disk and Copy Disk: the two dialogs of the File Manager's Disk menu.
// Both act on the disk a floppy drive of the drive map names (a block device
// or a disk image, platform/dos_disk.h).
//
// Format Disk (layout "frmtdisk", at (150, 65)): drive drop-down 2 ("A:",
// and "B:" with two floppy drives), size drop-down 16 (the sizes the drive
// takes), System files (3), Quick format (4), Unconditional (5), volume
// label 9, further parameters 11, Format 12, Help 13, Close 14. Format asks
// first, then runs the host's FAT formatter; without Quick the whole disk is
// overwritten first. System files cannot be copied here: the user is told
// and the disk is formatted without them. Unconditional is what the
// formatter always does.
//
// Copy Disk (layout "copydisk", at (100, 100)): source drive 2, target drive
// 4, Verify 5, further parameters 7, Copy 9, Close 10, Help 11. The whole
// source disk is copied onto the target; with the same drive as both, the
// disk is read into a private file first and the user asked to insert the
// target disk.

#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_disk.h"

inline constexpr std::string_view kFormatLayout = "frmtdisk";
inline constexpr std::string_view kCopyDiskLayout = "copydisk";
inline constexpr std::string_view kFormatDriveStore = "fmformat.tmp";
inline constexpr std::string_view kFormatSizeStore = "fdsize.tmp";
inline constexpr std::string_view kCopySourceStore = "fmcpdsk1.tmp";
inline constexpr std::string_view kCopyTargetStore = "fmcpdisk2.tmp";

namespace format_region {
inline constexpr int kDrive = 2, kSystem = 3, kQuick = 4, kUnconditional = 5, kLabel = 9,
                     kParameters = 11, kFormat = 12, kHelp = 13, kClose = 14, kSize = 16;
}
namespace copy_region {
inline constexpr int kSource = 2, kTarget = 4, kVerify = 5, kParameters = 7, kCopy = 9, kClose = 10,
                     kHelp = 11;
}

// The sizes offered for a drive's capacity text ("1.44M" gives "1.44M" and
// "720k"; "720K" gives "720k"; "1.2M" gives "1.2M" and "360k"; others none).
std::vector<std::string> SizesForCapacity(std::string_view capacity);
// Kilobytes of a size item ("1.44M" 1440, "720k" 720, "1.2M" 1200, "360k"
// 360; 0 for anything else).
int SizeKilobytes(std::string_view item);
// The volume label as typed, cleaned: "*?/\|.,;:+=[]()&^" removed, trimmed,
// cut to 11 characters, in capitals.
std::string CleanVolumeLabel(std::string_view typed);
// Further parameters split at blanks into words.
std::vector<std::string> ParameterWords(std::string_view typed);
// The message for a disk tool's outcome on a drive ("A:").
std::string DiskOutcomeMessage(const DiskResult& result, std::string_view drive, bool format);

void FormatDiskDialog();
void CopyDiskDialog();
