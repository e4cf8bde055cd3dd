/*
 * Answers questions about the machine's drives and equipment from the drive map, and runs a
 * directory search one name at a time. The floppy kinds are first turned into the codes of the
 * clock chip; the drive type and the equipment word are built from those codes and then decoded by
 * functions that also accept a byte or word from elsewhere. The search keeps its place in
 * g_sysutils, so FindNextEntry continues whatever FindFirstEntry began last.
 */
#include "shell/sysutils.h"

#include <cctype>

SysUtilsState g_sysutils;

namespace {

constexpr uint8_t kCmos525High = 2;  // 5.25 inch, 1.2M
constexpr uint8_t kCmos35High = 4;   // 3.5 inch, 1.44M

uint8_t CmosTypeOf(char letter) {
  const DriveInfo* drive = FindDrive(letter);
  if (drive == nullptr) return 0;
  switch (drive->kind) {
    case DriveKind::kFloppy525:
      return kCmos525High;
    case DriveKind::kFloppy35:
      return kCmos35High;
    default:
      return 0;
  }
}

constexpr uint16_t kEquipFloppies = 0x0001;
constexpr uint16_t kEquipCoprocessor = 0x0002;
constexpr uint16_t kEquipGamePort = 0x1000;

}  // namespace

void QueryCdromDrives(int& count, std::string& first_letter, int& supported) {
  count = 0;
  char first = 0;
  for (const DriveInfo& drive : MappedDrives()) {
    if (drive.kind != DriveKind::kCdrom) continue;
    // Takes the first CD-ROM drive in map order, which is the lowest letter only as long as
    // MappedDrives lists the drives by letter.
    if (count == 0) first = drive.letter;
    ++count;
  }
  if (count == 0) return;
  first_letter = std::string(1, first);
  supported = -1;
}

uint8_t FloppyCmosByte() {
  // With a 3.5 inch drive A and a 5.25 inch drive B this gives 0x42.
  return static_cast<uint8_t>((CmosTypeOf('A') << 4) | CmosTypeOf('B'));
}

FloppyType FloppyTypeFromCmos(uint8_t cmos, std::string_view letter) {
  FloppyType type;
  if (letter.empty()) return type;
  char drive = static_cast<char>(std::toupper(static_cast<unsigned char>(letter[0])));
  int code;
  if (drive == 'A') {
    code = cmos >> 4;
  } else if (drive == 'B') {
    code = cmos & 0x0F;
  } else {
    return type;
  }
  switch (code) {
    case 0:
      // Only the diameter changes and the capacity stays empty. Codes above 4 keep the diameter
      // -1, so "no drive" and "unknown type" remain distinct.
      type.diameter = 0;
      break;
    case 1:
      type = {5.25, "360k"};
      break;
    case 2:
      type = {5.25, "1.2M"};
      break;
    case 3:
      type = {3.5, "720k"};
      break;
    case 4:
      type = {3.5, "1.44M"};
      break;
    default:
      break;
  }
  return type;
}

FloppyType FloppyDriveType(std::string_view letter) {
  if (letter.empty()) return FloppyType{};
  char drive = static_cast<char>(std::toupper(static_cast<unsigned char>(letter[0])));
  // Any other letter is refused before the chip is asked.
  if (drive != 'A' && drive != 'B') return FloppyType{};
  return FloppyTypeFromCmos(FloppyCmosByte(), letter);
}

uint16_t EquipmentWord() {
  int floppies = (CmosTypeOf('A') != 0 ? 1 : 0) + (CmosTypeOf('B') != 0 ? 1 : 0);
  uint16_t word = kEquipCoprocessor;
  // Bits 6-7 hold the count less one, so they cannot express zero; bit 0 tells whether there are
  // drives at all. Two drives give 0x43, which EquipmentFromWord turns back into 1 + 1 = 2.
  if (floppies > 0) word = static_cast<uint16_t>(word | kEquipFloppies | ((floppies - 1) << 6));
  return word;
}

Equipment EquipmentFromWord(uint16_t word) {
  Equipment equipment;
  equipment.word = word;
  if ((word & kEquipFloppies) != 0) equipment.floppy_count = ((word >> 6) & 0x3) + 1;
  equipment.coprocessor = (word & kEquipCoprocessor) != 0 ? -1 : 0;
  equipment.serial_ports = (word >> 9) & 0x7;
  equipment.game_port = (word & kEquipGamePort) != 0 ? -1 : 0;
  equipment.printer_ports = (word >> 14) & 0x3;
  return equipment;
}

Equipment EquipmentList() {
  return EquipmentFromWord(EquipmentWord());
}

std::string FindFirstEntry(std::string_view file_pattern, uint8_t attribute_mask) {
  DirEntry entry;
  // Starts from an empty state so that nothing of an earlier search carries over.
  g_sysutils.search = FindState{};
  if (FindFirst(file_pattern, attribute_mask, g_sysutils.search, entry) != DosError::kNone) {
    return {};
  }
  return entry.name;
}

std::string FindNextEntry() {
  DirEntry entry;
  if (FindNext(g_sysutils.search, entry) != DosError::kNone) return {};
  return entry.name;
}

void ResetSysUtils() {
  g_sysutils = SysUtilsState{};
}
