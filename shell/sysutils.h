#pragma once
// Machine queries the drive bar, file lists, find, format and copy-disk need
// beyond the ordinary file operations: CD-ROM drives, the floppy drive types,
// the equipment list, and a directory search by attributes.
//
// On this platform they are answered from the drive map (platform/dos.h):
// drives of kind cdrom are the CD-ROM drives, drives A and B of kind floppy
// (5.25 inch) or floppy35 (3.5 inch) are the floppy drives. Without such
// entries there are no CD-ROM drives and no floppy drives. Flags are -1
// (true) or 0 (false).

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos.h"

// The CD-ROM drives: count is the number of cdrom drives in the map (0 when
// there are none). When it is not 0, first_letter becomes the lowest such
// letter ("E") and supported -1; when it is 0 both are left as they were.
void QueryCdromDrives(int& count, std::string& first_letter, int& supported);

struct FloppyType {
  double diameter = -1;  // 5.25 or 3.5; 0 no drive; -1 not A or B, or an unknown type
  std::string capacity;  // "360k", "1.2M", "720k", "1.44M", or ""
};
// The clock-chip byte that describes the floppy drives: drive A in the high
// four bits, drive B in the low four; 2 (5.25 inch, 1.2M) for a floppy drive,
// 4 (3.5 inch, 1.44M) for a floppy35 drive, 0 for none.
uint8_t FloppyCmosByte();
// The type of drive A or B in a clock-chip byte. Only the first character of
// the letter counts, in either case.
FloppyType FloppyTypeFromCmos(uint8_t cmos, std::string_view letter);
FloppyType FloppyDriveType(std::string_view letter);

struct Equipment {
  int floppy_count = 0;   // 0 when the word reports none
  int coprocessor = 0;    // flag
  int serial_ports = 0;   // bits 9-11
  int game_port = 0;      // flag
  uint16_t word = 0;      // the raw equipment word
  int printer_ports = 0;  // bits 14-15
};
// The equipment word of this machine: a coprocessor, the floppy drives of
// the map, no serial, game or printer ports.
uint16_t EquipmentWord();
Equipment EquipmentFromWord(uint16_t word);
Equipment EquipmentList();

// A directory search with an attribute mask: the name of the first (next)
// matching entry, or "" when there is none or the pattern cannot be
// searched. Mask 8 alone gives the volume label of the pattern's drive.
// Names are as the host stores them: on a DOS disk at most 12 characters,
// here possibly longer, and returned whole, because a cut name would name no
// file. One search at a time: a new FindFirstEntry ends the previous one.
std::string FindFirstEntry(std::string_view file_pattern, uint8_t attribute_mask);
std::string FindNextEntry();

struct SysUtilsState {
  FindState search;
};
extern SysUtilsState g_sysutils;
void ResetSysUtils();
