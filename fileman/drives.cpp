// The File Manager's drive list.
#include "fileman/drives.h"

#include <algorithm>
#include <cctype>

#include "common/item_record.h"
#include "common/settings.h"
#include "common/text_file.h"
#include "platform/dos.h"
#include "shell/config.h"
#include "shell/sysutils.h"
#include "toolkit/events.h"
#include "toolkit/listbox.h"

// Builds the drive list for both drive drop-downs and carries it from one run to the next in a
// cache file. BuildDriveList fills this shared table from the cache, or from a scan when the cache
// cannot be read, then encodes one item record with an icon per entry and writes the same bytes to
// both stores. KeepOrForgetDriveCache later deletes the cache or saves this table, so saving
// before the table has been built would store an empty list. Entries are used from the first up to
// count, and functions that take an entry number count from 1.
DriveTable g_drives;

void ResetDriveTable() {
  g_drives = DriveTable{};
}

namespace {

constexpr size_t kDriveCacheMaxBytes = 64u << 10;
constexpr size_t kIconFileMaxBytes = 4096;
// Applies to labels read from the cache; scanned labels are not cut.
constexpr size_t kMaxLabelLength = 80;

// Exactly a letter and a colon: "c:" passes, "C:\" does not.
bool IsDriveText(std::string_view text) {
  return text.size() == 2 && text[1] == ':' &&
         ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'));
}

std::string Trimmed(std::string_view text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  size_t last = text.find_last_not_of(" \t");
  return std::string(text.substr(first, last - first + 1));
}

std::string CachePath() {
  return g_settings.program_directory + std::string(kDriveCacheName);
}

// A missing or short file gives an icon of zeros, so the drive still gets its item; bytes past the
// 198th are ignored.
std::array<uint8_t, 198> ReadIcon(std::string_view name) {
  std::array<uint8_t, 198> icon{};
  Result<std::string> bytes =
      ReadWholeFile(g_settings.program_directory + std::string(name), kIconFileMaxBytes);
  if (bytes.ok() && bytes.value.size() >= icon.size()) {
    std::copy_n(bytes.value.begin(), icon.size(), icon.begin());
  }
  return icon;
}

DosError WriteDriveStore(std::string_view store, const std::string& bytes) {
  CloseListChannel();
  Result<int> handle =
      OpenFile(g_settings.program_directory + std::string(store), OpenMode::kWrite);
  if (!handle.ok()) return handle.error;
  DosError error = WriteAt(handle.value, 0, bytes.data(), bytes.size());
  // The file is closed even after a failed write, and the write's error takes precedence over the
  // closing one.
  DosError closed = CloseFile(handle.value);
  return error != DosError::kNone ? error : closed;
}

}  // namespace

std::string DriveItemText(const DriveTableEntry& entry) {
  return entry.drive + "{" + entry.label + "}";
}

// Only A to Z are lowered and other bytes stay as they are: "MY DISK.1" becomes "my disk1".
std::string DriveLabelText(std::string_view volume_label) {
  std::string out;
  for (char c : volume_label) {
    if (c == '.') continue;
    out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return Trimmed(out);
}

DriveTable ScanDrives() {
  DriveTable table;
  int floppies = EquipmentList().floppy_count;
  for (const DriveInfo& drive : MappedDrives()) {
    // B is skipped before it is counted, so it neither takes a slot nor uses up the limit.
    if (drive.letter == 'B' && floppies < 2) continue;
    if (table.count >= kMaxScannedDrives) break;
    DriveTableEntry& entry = table.entries[static_cast<size_t>(table.count++)];
    // The braces make a text of these two characters. Parentheses would select the
    // count-and-character constructor and give 67 colons for drive C.
    entry.drive = std::string{drive.letter, ':'};
    // A drive whose directory cannot be read (no medium) keeps no label.
    if (DirectoryExists(entry.drive + "\\"))
      entry.label = DriveLabelText(VolumeLabel(drive.letter));
  }
  return table;
}

DriveTable ParseDriveCache(std::string_view text) {
  DriveTable table;
  TextReader reader = TextReaderOf(std::string(text));
  bool ended = false;
  // At most 26 lines are read and each adds at most one entry, so count cannot run past the array.
  for (int line = 0; line < kDriveTableSize && !AtEnd(reader); ++line) {
    std::vector<std::string> items = SplitItems(ReadLine(reader));
    std::string drive = Trimmed(items.empty() ? std::string() : items[0]);
    // Once set, ended also rejects good lines that follow: "A:,x", then ",", then "C:,work" gives
    // one entry.
    if (ended || !IsDriveText(drive)) {
      // The table ends at the first line that names no drive.
      ended = true;
      continue;
    }
    DriveTableEntry& entry = table.entries[static_cast<size_t>(table.count++)];
    // Letters are kept as capitals, which the comparisons in DriveIconFile count on. The cast
    // keeps toupper from receiving a negative value.
    entry.drive =
        std::string{static_cast<char>(std::toupper(static_cast<unsigned char>(drive[0]))), ':'};
    // A line without a second item is a drive without a label.
    std::string label = items.size() > 1 ? items[1] : std::string();
    if (label.size() > kMaxLabelLength) label.resize(kMaxLabelLength);
    entry.label = label;
  }
  return table;
}

std::string DriveCacheText(const DriveTable& table) {
  TextWriter writer;
  // Unused slots are written too, as the line ",", which ends the table when ParseDriveCache reads
  // it back.
  for (int n = 0; n < kDriveTableSize; ++n) {
    const DriveTableEntry& entry = table.entries[static_cast<size_t>(n)];
    bool used = n < table.count;
    WriteItem(writer, used ? entry.drive : "");
    // A label no item can hold is written without the characters in the way.
    std::string label = used ? entry.label : "";
    if (!CanStoreAsItem(label)) {
      // Quotes and line ends are dropped, so a label cannot break its line in two.
      std::erase_if(label, [](char c) { return c == '"' || c == '\r' || c == '\n'; });
    }
    WriteLastItem(writer, label);
  }
  return writer.text;
}

Result<DriveTable> ReadDriveCache() {
  Result<std::string> text = ReadWholeFile(CachePath(), kDriveCacheMaxBytes);
  if (!text.ok()) return Result<DriveTable>::Fail(text.error);
  return Result<DriveTable>{ParseDriveCache(text.value)};
}

DosError WriteDriveCache() {
  TextWriter writer;
  writer.text = DriveCacheText(g_drives);
  return SaveTextFile(writer, CachePath());
}

DosError KeepOrForgetDriveCache() {
  if (g_config.settings[kCheckDrivesAtStart] == 1) {
    DosError error = DeleteFile(CachePath());
    // A cache that is already gone counts as deleted.
    return error == DosError::kFileNotFound ? DosError::kNone : error;
  }
  return WriteDriveCache();
}

std::string_view DriveIconFile(const DriveTable& table, int n) {
  // An entry number outside the table gets the hard disk icon, so the array is not indexed out of
  // range.
  if (n < 1 || n > table.count) return kHardDiskIconFile;
  const std::string& drive = table.entries[static_cast<size_t>(n - 1)].drive;
  char letter = drive.empty() ? 'C' : drive[0];
  int floppies = EquipmentList().floppy_count;
  // Both position and letter must fit: with one floppy drive, only entry 1 can get a floppy icon,
  // and only if it is A or B.
  if (n <= floppies && (letter == 'A' || letter == 'B')) {
    return FloppyDriveType(std::string(1, letter)).diameter == 3.5 ? kFloppy35IconFile
                                                                   : kFloppyIconFile;
  }
  int cdrom_count = 0;
  int supported = 0;
  std::string first_cdrom = "{";  // after every letter: no drive counts as a CD-ROM
  QueryCdromDrives(cdrom_count, first_cdrom, supported);
  // The query is given first_cdrom to fill, so the marker is set again when no CD-ROM drive was
  // found.
  if (cdrom_count == 0) first_cdrom = "{";
  // With "E:" as the first CD-ROM drive, C and D get the hard disk icon, E and F the CD-ROM one.
  return letter < first_cdrom[0] ? kHardDiskIconFile : kCdromIconFile;
}

DosError BuildDriveList() {
  SetPointerShape("clock.dat", 7, 7);
  Result<DriveTable> cached = ReadDriveCache();
  // Any read error, not just a missing file, leads to a scan.
  if (cached.ok()) {
    g_drives = cached.value;
    // The cache just read still serves this time; deleting it makes the next build scan, unless
    // the cache is written again before then.
    if (g_config.settings[kCheckDrivesAtStart] == 1) DeleteFile(CachePath());
  } else {
    g_drives = ScanDrives();
  }
  std::string bytes;
  for (int n = 1; n <= g_drives.count; ++n) {
    ItemRecord item;
    item.icon = ReadIcon(DriveIconFile(g_drives, n));
    SetRecordText(item, 0, DriveItemText(g_drives.entries[static_cast<size_t>(n - 1)]));
    ItemRecordBytes raw = EncodeItemRecord(item);
    bytes.append(reinterpret_cast<const char*>(raw.data()), raw.size());
  }
  DosError error = WriteDriveStore(kSourceDriveStore, bytes);
  // The second store is written even if the first failed; the first error is the one returned.
  DosError second = WriteDriveStore(kTargetDriveStore, bytes);
  SetPointerShape("pointer.dat", 0, 0);
  return error != DosError::kNone ? error : second;
}
