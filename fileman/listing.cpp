// The File Manager's directory listing.
//
// [SECTION] State
// [SECTION] Names and texts
// [SECTION] Classifying files
// [SECTION] Stores and pane controls
// [SECTION] Listing
// [SECTION] Selection and status
#include "fileman/listing.h"

#include <algorithm>
#include <cstdio>

#include "assoc/store.h"
#include "common/item_buffer.h"
#include "common/settings.h"
#include "common/text_file.h"
#include "fileman/drives.h"
#include "platform/dos.h"
#include "shell/config.h"
#include "toolkit/events.h"
#include "toolkit/listbox.h"
#include "toolkit/msgbox.h"
#include "toolkit/regions.h"

// ---- [SECTION] State ---------------------------------------------------------------

FileListState g_filelist;

// The two callbacks survive the reset, because ShowStatus and TellUser reach the window only
// through them. The other fields go back to their defaults.
void ResetFileListState() {
  auto show_status = g_filelist.show_status;
  auto tell_user = g_filelist.tell_user;
  g_filelist = FileListState{};
  g_filelist.show_status = show_status;
  g_filelist.tell_user = tell_user;
}

namespace {

using IconBytes = std::array<uint8_t, kItemIconSize>;

constexpr size_t kDescriptionMaxBytes = 4096;
constexpr size_t kIconFileMaxBytes = 4096;
// Listing attributes: directories, and with setting 9 hidden and system
// entries too.
constexpr uint8_t kListAttributes = attr::kDirectory;
constexpr uint8_t kListAllAttributes =
    attr::kDirectory | attr::kReadOnly | attr::kHidden | attr::kSystem;

// Only the ASCII letters change case. Bytes of 0x80 and above pass through untouched, so two UTF-8
// names that differ in the case of an accented letter count as different names.
char LowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
char UpperAscii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
std::string UpperText(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    c = UpperAscii(c);
  return out;
}
bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

void ShowStatus(std::string_view text) {
  if (g_filelist.show_status != nullptr) g_filelist.show_status(text);
}

// Falls back to a message box of its own when no callback is installed, so the text is shown
// either way.
void TellUser(std::string_view text) {
  if (g_filelist.tell_user != nullptr) {
    g_filelist.tell_user(text);
  } else {
    MessageBox(text, kMessageKind);
  }
}

int Setting(int number) {
  return g_config.settings[static_cast<size_t>(number)];
}

// A reference to the live path, not a copy: the next listing of the source pane changes what it
// refers to.
std::string& SourcePath() {
  return ListingOf(Pane::kSource).path;
}

}  // namespace

// ---- [SECTION] Names and texts -------------------------------------------------------

int CompareListedNames(std::string_view a, std::string_view b) {
  // As blank-padded lower-case strings: a missing character counts as a blank.
  size_t length = std::max(a.size(), b.size());
  // "ABC" and "abc  " compare equal, and "A" comes before "A1" because the blank is lower than
  // "1". The bytes are compared unsigned, so UTF-8 names sort after the ASCII ones instead of
  // before them.
  for (size_t i = 0; i < length; ++i) {
    unsigned char x = static_cast<unsigned char>(i < a.size() ? LowerAscii(a[i]) : ' ');
    unsigned char y = static_cast<unsigned char>(i < b.size() ? LowerAscii(b[i]) : ' ');
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

// Makes a host name drawable. The result is for display only: different host names can give the
// same text, so lookups and paths must use ListedEntry::host_name.
std::string ShownName(std::string_view host_name) {
  constexpr size_t kField = 80;
  std::string shown;
  size_t i = 0;
  while (i < host_name.size()) {
    unsigned char byte = static_cast<unsigned char>(host_name[i]);
    if (byte >= 0x20 && byte < 0x7f) {
      shown += static_cast<char>(byte);
      ++i;
      continue;
    }
    // One "?" for each character the fonts cannot draw: a control character,
    // a whole UTF-8 sequence, or a stray byte.
    size_t length = 1;
    // 0xc2 to 0xf4 are the bytes that can open a UTF-8 sequence, and the lead byte tells its
    // length. The two bytes c3 a9 become a single "?".
    if (byte >= 0xc2 && byte <= 0xf4) {
      size_t want = byte >= 0xf0 ? 4 : byte >= 0xe0 ? 3 : 2;
      size_t k = 1;
      while (k < want && i + k < host_name.size() &&
             (static_cast<unsigned char>(host_name[i + k]) & 0xc0) == 0x80)
        ++k;
      if (k == want) length = want;
    }
    shown += '?';
    i += length;
  }
  // A name of 81 or more shown characters becomes its first 79 and a "~", which makes exactly 80
  // and tells the user that something was cut.
  if (shown.size() > kField) {
    shown.resize(kField - 1);
    shown += '~';
  }
  return shown;
}

// Unpacks a DOS date: day in bits 0 to 4, month in bits 5 to 8, years since 1980 above them.
// 0x5a21 gives day 1, month 1 and year 1980 + 45, shown as "01-01-25". Zero, or a day or month out
// of range, gives an empty text; the day is not checked against the length of its month.
std::string DateTextOf(uint16_t dos_date) {
  int day = dos_date & 0x1f;
  int month = (dos_date >> 5) & 0x0f;
  int year = 1980 + (dos_date >> 9);
  if (dos_date == 0 || day < 1 || day > 31 || month < 1 || month > 12) return {};
  char text[16];
  std::snprintf(text, sizeof text, "%02d-%02d-%02d", month, day, year % 100);
  return text;
}

std::string GroupedNumber(int64_t value) {
  bool negative = value < 0;
  // The negation is done on the unsigned value, because the lowest int64_t has no positive
  // counterpart and negating it as signed would overflow.
  uint64_t magnitude = negative ? ~static_cast<uint64_t>(value) + 1 : static_cast<uint64_t>(value);
  std::string digits = std::to_string(magnitude);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where the number of digits still to come is a multiple of three. For 1234567
    // that is before the 2 (six left) and before the 5 (three left), giving "1,234,567".
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return negative ? "-" + out : out;
}

// Chooses one of three texts. Unknown free space wins over everything, even over marked entries;
// then come the totals when nothing is marked, and otherwise the marked figures. Three entries of
// 1500 bytes with 20000 free read "3 file(s)  1,500 bytes  20,000 bytes free". A quick listing
// leaves out the byte sums but still shows the free space.
std::string StatusLineText(const StatusFigures& figures) {
  if (!figures.free_known) return std::string(kDiskErrorStatus);
  if (figures.marked <= 0) {
    std::string text = GroupedNumber(figures.entries) + " file(s)  ";
    if (!figures.quick_listing) text += GroupedNumber(figures.total_bytes) + " bytes  ";
    return text + GroupedNumber(figures.free_bytes) + " bytes free";
  }
  std::string text = GroupedNumber(figures.marked) + " selected";
  if (!figures.quick_listing) text += "  " + GroupedNumber(figures.selected_bytes) + " bytes";
  return text;
}

// ---- [SECTION] Classifying files ---------------------------------------------------

namespace {

// What one listing learns once and uses for every file: the two icons, the
// association records, and the lookups by extension already made.
struct ExtensionLookup {
  std::string extension;
  // 0 when the extension has no association. Such misses are kept too, so that a directory full of
  // unknown files asks only once per extension.
  int record = 0;
  std::string title;
  IconBytes icon{};
};

// Lives for one listing or one ClassifyFile call, so changed icons or associations are seen by the
// next one. The parts are filled on first use.
struct ListingLookups {
  bool icons_read = false;
  IconBytes folder_icon{};
  IconBytes program_icon{};
  bool records_read = false;
  std::vector<ItemRecord> records;  // record n at [n - 1]
  // Grows during the listing, which can move its elements: see AssocOfExtension.
  std::vector<ExtensionLookup> extensions;
  // Host names of the directory's ".ov" files (any case), when the listing
  // read them; a lookup outside a listing searches the disk.
  const std::vector<std::string>* description_files = nullptr;
};

// A file that is missing, unreadable or shorter than an icon gives all zeros, which stands for no
// icon. Bytes after the first kItemIconSize are ignored.
IconBytes ReadIconFile(std::string_view name) {
  IconBytes icon{};
  Result<std::string> bytes =
      ReadWholeFile(g_settings.program_directory + std::string(name), kIconFileMaxBytes);
  if (bytes.ok() && bytes.value.size() >= kItemIconSize) {
    std::copy_n(bytes.value.begin(), kItemIconSize, icon.begin());
  }
  return icon;
}

void EnsureIcons(ListingLookups& lookups) {
  if (lookups.icons_read) return;
  lookups.folder_icon = ReadIconFile(kFolderIconFile);
  lookups.program_icon = ReadIconFile(kProgramIconFile);
  lookups.icons_read = true;
}

// Every association record, read in one go.
void EnsureRecords(ListingLookups& lookups) {
  if (lookups.records_read) return;
  // Set before the read, so that a failure is not tried again for each program in the directory;
  // the records then simply stay empty.
  lookups.records_read = true;
  if (g_assoc.record_count <= 0) return;
  Result<std::string> bytes = ReadWholeFile(AssocFilePath(kAssocFileName), 64u << 20);
  if (!bytes.ok()) return;
  // The smaller of the announced count and the whole records the file really holds, so a short
  // file or a partial last record is not read past its end.
  size_t count = std::min<size_t>(static_cast<size_t>(g_assoc.record_count),
                                  bytes.value.size() / kItemRecordSize);
  lookups.records.reserve(count);
  for (size_t n = 0; n < count; ++n) {
    ItemRecordBytes raw;
    std::copy_n(bytes.value.begin() + static_cast<std::ptrdiff_t>(n * kItemRecordSize),
                kItemRecordSize, raw.begin());
    lookups.records.push_back(DecodeItemRecord(raw));
  }
}

// The association whose directory + program is the full path (case ignored):
// record number, title and icon.
int AssocOfProgram(ListingLookups& lookups, const std::string& full_path, std::string& title,
                   IconBytes& icon) {
  // Searches the records in order and returns the first match as a record number counted from 1.
  // With no match it returns 0 and leaves title and icon unchanged.
  EnsureRecords(lookups);
  std::string wanted = UpperText(full_path);
  for (size_t n = 0; n < lookups.records.size(); ++n) {
    const ItemRecord& record = lookups.records[n];
    std::string path = std::string(RecordText(record, assoc_field::kDirectory)) +
                       std::string(RecordText(record, assoc_field::kProgram));
    if (UpperText(path) == wanted) {
      title = RecordText(record, assoc_field::kTitle);
      icon = record.icon;
      return static_cast<int>(n + 1);
    }
  }
  return 0;
}

// The returned reference points into lookups.extensions and holds only until the next call that
// adds an extension, so the caller copies what it needs at once.
const ExtensionLookup& AssocOfExtension(ListingLookups& lookups, const std::string& extension) {
  for (const ExtensionLookup& known : lookups.extensions) {
    if (known.extension == extension) return known;
  }
  ExtensionLookup lookup;
  lookup.extension = extension;
  AssocMatch match = FindAssocByExtension(extension);
  // A match whose record cannot be read is remembered as no association: the number, title and
  // icon are filled together or not at all.
  if (match.record > 0) {
    Result<ItemRecord> record = ReadAssocRecord(match.record);
    if (record.ok()) {
      lookup.record = match.record;
      lookup.title = match.title;
      lookup.icon = record.value.icon;
    }
  }
  lookups.extensions.push_back(lookup);
  return lookups.extensions.back();
}

// The first line of a description file: true and the description when its
// first item names the program.
bool DescriptionFromText(std::string_view text, std::string_view host_name,
                         std::string& description) {
  TextReader reader = TextReaderOf(std::string(text));
  std::vector<std::string> items = SplitItems(ReadLine(reader));
  // The name and the description are both needed, and an empty name is refused because it would be
  // a prefix of any program name.
  if (items.size() < 2 || items[0].empty()) return false;
  std::string wanted = UpperText(items[0]);
  std::string name = UpperText(host_name);
  // The first item only has to be the start of the file name, case ignored: "edit" fits
  // "EDIT.EXE", so the extension may be left out.
  if (name.compare(0, wanted.size(), wanted) != 0) return false;
  description = items[1];
  return true;
}

// Looks for the description file beside the program, named by the part before the first dot:
// "my.tool.exe" leads to the stem "my". Returns false, with the description unchanged, when no
// file is found, it cannot be read, or it names another program.
bool FindDescription(std::string_view directory, std::string_view host_name,
                     const std::vector<std::string>* description_files, std::string& description) {
  std::string stem(host_name.substr(0, host_name.find('.')));
  std::string file = stem + std::string(kDescriptionExtension);
  Result<std::string> text = Result<std::string>::Fail(DosError::kFileNotFound);
  // During a listing the candidates are already in memory, so a program without a description
  // costs no disk access. Outside a listing the name is built and tried directly.
  if (description_files != nullptr) {
    // The exact name first, then the one that differs only in case.
    const std::string* found = nullptr;
    for (const std::string& candidate : *description_files) {
      // An exact match ends the search, while a match by case alone is only noted. On a host that
      // tells case apart, both spellings can exist in one directory, and the exact one has to win
      // wherever it stands in the list.
      if (candidate == file) {
        found = &candidate;
        break;
      }
      if (found == nullptr && EqualNoCase(candidate, file)) found = &candidate;
    }
    if (found == nullptr) return false;
    text = ReadEntryFile(directory, *found, kDescriptionMaxBytes);
  } else {
    // Here the stem becomes part of a DOS path, where these characters would act as separators, a
    // drive mark or wildcards instead of parts of a name.
    if (stem.find_first_of("\\/:*?") != std::string::npos) return false;
    text = ReadWholeFile(std::string(directory) + file, kDescriptionMaxBytes);
  }
  return text.ok() && DescriptionFromText(text.value, host_name, description);
}

struct Classification {
  int16_t kind = kUnknownKind;
  std::string text;
  IconBytes icon{};  // all zeros: no icon
};

// executable: the listing's knowledge of the execute bit (-1 unknown, 0 no,
// 1 yes); a host program's first bytes are read only for a file with the bit.
Classification Classify(std::string_view host_name, const std::string& directory, bool quick,
                        int executable, bool want_icon, ListingLookups& lookups) {
  // Decides kind, text and icon in order of preference. Programs and batch files are settled first
  // and do not go through the extension lookup; other files take theirs from the association of
  // their extension. What matches nothing keeps the defaults set in Classification.
  Classification out;
  size_t dot = host_name.find('.');
  std::string extension = dot == std::string_view::npos ? "" : AssocExtensionOf(host_name);
  bool program = extension == "EXE" || extension == "COM";
  bool batch = extension == "BAT";
  // The probe opens the file, so it comes last, after the cheap tests, and a quick listing skips
  // it. Both 1 and -1 lead to the probe; only a known 0 rules it out.
  if (!program && !batch && !quick && executable != 0 && IsHostProgram(directory, host_name)) {
    program = true;
  }
  if (program || batch) {
    out.kind = kProgramKind;
    out.text = batch ? kBatchKindText : kProgramKindText;
    std::string description;
    // Tests the extension again instead of the program flag, because the flag may have been set by
    // the host probe, and descriptions are looked up for EXE and COM only.
    if (extension == "EXE" || extension == "COM") {
      if (FindDescription(directory, host_name, lookups.description_files, description)) {
        out.kind = kDescribedProgramKind;
        out.text = description;
      }
    }
    std::string title;
    IconBytes icon{};
    // An association made for this very program has the last word on the text: its title replaces
    // the description, while the kind stays kDescribedProgramKind. Its icon is copied even when
    // want_icon is false; the general program icon is loaded only on request.
    if (AssocOfProgram(lookups, directory + std::string(host_name), title, icon) > 0) {
      out.text = title;
      out.icon = icon;
    } else if (want_icon) {
      EnsureIcons(lookups);
      out.icon = lookups.program_icon;
    }
    return out;
  }
  if (dot == std::string_view::npos || quick || extension.empty()) return out;
  const ExtensionLookup& lookup = AssocOfExtension(lookups, extension);
  // For associated files the kind is the record number itself, and 0 when the lookup found none.
  out.kind = static_cast<int16_t>(lookup.record);
  out.text = lookup.title;
  out.icon = lookup.icon;
  return out;
}

}  // namespace

int16_t ClassifyFile(std::string_view host_name, std::string& kind_text, std::string_view directory,
                     bool load_icon) {
  std::string dir(directory);
  bool quick = false;
  // An empty directory stands for the source pane's. The caller's load_icon is then overridden and
  // the pane's quick setting applies, so the answer agrees with how that pane is listed.
  if (dir.empty()) {
    dir = SourcePath();
    load_icon = true;
    quick = g_filelist.quick_listing;
  }
  // Built anew for each call, so classifying a program reads the association records again. For a
  // whole directory SourceRecords shares one set instead.
  ListingLookups lookups;
  Classification found = Classify(host_name, dir, quick, -1, load_icon, lookups);
  kind_text = found.text;
  // The shared item buffer is touched only when an icon was wanted. Without one found, it receives
  // the all-zero icon, which clears what was there before.
  if (load_icon) g_item_buffer.record.icon = found.icon;
  return found.kind;
}

bool ReadProgramDescription(std::string_view directory, std::string_view host_name,
                            std::string& description) {
  return FindDescription(directory, host_name, nullptr, description);
}

std::string FileDateText(std::string_view dos_path) {
  FindState state;
  DirEntry entry;
  // Empty when nothing matches the path. An entry whose date DateTextOf refuses gives the same
  // empty text, so callers cannot tell the two apart.
  if (FindFirst(dos_path, 0x3f, state, entry) != DosError::kNone) return {};
  return DateTextOf(entry.dos_date);
}

// ---- [SECTION] Stores and pane controls --------------------------------------------

namespace {

std::string StorePath(std::string_view store) {
  return g_settings.program_directory + std::string(store);
}

// Rewrites a store with the encoded records in one write. The list channel
// is closed first, so that no handle keeps the old contents.
DosError WriteStore(std::string_view store, const std::string& bytes) {
  CloseListChannel();
  Result<int> handle = OpenFile(StorePath(store), OpenMode::kWrite);
  if (!handle.ok()) return handle.error;
  DosError error = WriteAt(handle.value, 0, bytes.data(), bytes.size());
  DosError closed = CloseFile(handle.value);
  // The handle is closed in either case, and a write error is reported ahead of a close error
  // because it came first.
  return error != DosError::kNone ? error : closed;
}

// Records are laid end to end without a header, so record n, counted from 1, starts at byte (n -
// 1) * kItemRecordSize.
void AppendRecord(std::string& bytes, const ItemRecord& record) {
  ItemRecordBytes raw = EncodeItemRecord(record);
  bytes.append(reinterpret_cast<const char*>(raw.data()), raw.size());
}

// Also the bounds check for RegionAt, which has none of its own: call this first with the same
// number.
bool RegionIs(int n, int region_kind) {
  return n >= 0 && n < kRegionCount &&
         g_overlay.regions[static_cast<size_t>(n)].kind == region_kind;
}

HitRegion& RegionAt(int n) {
  return g_overlay.regions[static_cast<size_t>(n)];
}

// Region fields are 16 bits wide. Clamping keeps a long list at the end of the range, 40000
// becoming 32767, where a plain cast would turn negative.
int16_t Word(long value) {
  return static_cast<int16_t>(std::clamp<long>(value, -32768, 32767));
}

const PaneRegions& RegionsOf(Pane pane) {
  return pane == Pane::kSource ? kSourcePaneRegions : kTargetPaneRegions;
}

// Reads every record of a small store (a drop-down's items).
std::vector<ItemRecord> ReadSmallStore(std::string_view store) {
  std::vector<ItemRecord> records;
  Result<std::string> bytes = ReadWholeFile(StorePath(store), 64u << 10);
  if (!bytes.ok()) return records;
  // Stops at the last whole record. An unreadable store gives an empty list, the same as an empty
  // one.
  for (size_t at = 0; at + kItemRecordSize <= bytes.value.size(); at += kItemRecordSize) {
    ItemRecordBytes raw;
    std::copy_n(bytes.value.begin() + static_cast<std::ptrdiff_t>(at), kItemRecordSize,
                raw.begin());
    records.push_back(DecodeItemRecord(raw));
  }
  return records;
}

// The drive drop-down selects the item of the path's drive; a drive it does
// not have is added with the hard-disk icon. The item then shows the drive's
// current label.
void UpdateDriveDropDown(Pane pane, char drive) {
  // The drive letter has to be upper case, since only the item's letter is raised before the
  // comparison.
  int region = RegionsOf(pane).drive_dropdown;
  // The region's label doubles as the store's file name in the program directory, hence the check
  // that it is a bare name before anything is read or written.
  if (!RegionIs(region, kind::kDropDown) || !IsBareName(RegionAt(region).label)) return;
  std::string store = RegionAt(region).label;
  std::vector<ItemRecord> items = ReadSmallStore(store);
  auto find = [&]() -> long {
    // Only the first 21 items are searched. The result counts from 1, as the region's state does,
    // which leaves 0 free for "not there".
    for (size_t n = 0; n < items.size() && n < 21; ++n) {
      std::string_view text = RecordText(items[n], 0);
      if (!text.empty() && UpperAscii(text[0]) == drive) return static_cast<long>(n + 1);
    }
    return 0;
  };
  long item = find();
  if (item == 0) {
    ItemRecord added;
    // Only the leading letter matters here, so that the second find() recognises the item; the
    // text is replaced with the real label below.
    SetRecordText(added, 0, std::string{drive, ':', ' ', '{', '}'});
    IconBytes icon = ReadIconFile(kHardDiskIconFile);
    added.icon = icon;
    items.push_back(added);
    item = find();
  }
  // Still 0 when the added item landed beyond the searched range. Nothing has been written yet, so
  // store and region stay as they were.
  if (item == 0) return;
  SetRecordText(items[static_cast<size_t>(item - 1)], 0,
                std::string{drive, ':'} + "{" + DriveLabelText(VolumeLabel(drive)) + "}");
  std::string bytes;
  for (const ItemRecord& record : items)
    AppendRecord(bytes, record);
  // The region follows only after the store was written, so that its selection does not point to
  // an item the store lacks.
  if (WriteStore(store, bytes) != DosError::kNone) return;
  HitRegion& r = RegionAt(region);
  r.state = Word(item);
  r.redraw = 1;
  int other = RegionsOf(pane == Pane::kSource ? Pane::kTarget : Pane::kSource).drive_dropdown;
  // The other pane's drop-down keeps its selection and is only drawn again, when it stands on the
  // same item number.
  if (RegionIs(other, kind::kDropDown) && RegionAt(other).state == item) RegionAt(other).redraw = 1;
}

// The directory drop-down: the drive root, then one item per component.
void UpdateDirectoryDropDown(Pane pane, const std::string& path) {
  int region = RegionsOf(pane).directory_dropdown;
  if (!RegionIs(region, kind::kDropDown) || !IsBareName(RegionAt(region).label)) return;
  IconBytes folder = ReadIconFile(kFolderIconFile);
  std::string bytes;
  long count = 0;
  auto add = [&](std::string_view text) {
    ItemRecord item;
    SetRecordText(item, 0, text);
    item.icon = folder;
    AppendRecord(bytes, item);
    ++count;
  };
  add(path.substr(0, 3));
  size_t start = 3;
  // For "C:\A\B\" the items are "C:\", "A" and "B", and the count of 3 below selects the last one,
  // the directory shown. The root counts towards kMaxDirectoryItems; in a deeper path the
  // remaining components are left out and the last one that fitted is selected.
  while (start < path.size() && count < kMaxDirectoryItems) {
    size_t end = path.find('\\', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) add(ShownName(std::string_view(path).substr(start, end - start)));
    start = end + 1;
  }
  if (WriteStore(RegionAt(region).label, bytes) != DosError::kNone) return;
  RegionAt(region).state = Word(count);
  RegionAt(region).redraw = 1;
}

// Brings the pane's controls in line with a listing that is already complete: path, mask and
// entries must be set before the call. Each region is checked for its kind first, so a window that
// lacks a control just skips it.
void UpdatePaneControls(Pane pane, bool same_directory) {
  PaneListing& listing = ListingOf(pane);
  const PaneRegions& regions = RegionsOf(pane);
  long rows = pane == Pane::kSource ? kSourceVisibleRows : kTargetVisibleRows;
  // The largest useful scroll offset: 30 entries in 12 visible rows can scroll by 18, and a list
  // that fits by 0.
  long range = std::max<long>(0, static_cast<long>(listing.entries.size()) - rows);
  // Listing the same directory again keeps the user's scroll position, unless the list has become
  // too short for it.
  if (!same_directory || listing.top_offset > range) listing.top_offset = 0;
  if (RegionIs(regions.scroll_bar, kind::kScrollBar)) {
    HitRegion& bar = RegionAt(regions.scroll_bar);
    bar.value = Word(std::max<long>(range, 1));
    bar.state = Word(listing.top_offset);
    bar.redraw = 1;
  }
  if (RegionIs(regions.list, kind::kListBox)) {
    HitRegion& list = RegionAt(regions.list);
    if (list.value >= 0 && list.value < kListCount) {
      auto& entry = g_overlay.lists[static_cast<size_t>(list.value)];
      entry[list_field::kTopOffset] = listing.top_offset;
      entry[list_field::kMarkedCount] = 0;
    }
    list.state = 0;
    list.redraw = 1;
  }
  // The drop-downs read the drive letter and the three characters of the root, so anything shorter
  // than "C:\" is kept from them.
  if (listing.path.size() >= 3) {
    UpdateDriveDropDown(pane, listing.path[0]);
    UpdateDirectoryDropDown(pane, listing.path);
  }
  if (RegionIs(regions.path_field, kind::kTextField)) {
    HitRegion& field = RegionAt(regions.path_field);
    field.label = listing.path + listing.mask;
    field.value = 1;
    field.redraw = 1;
    // The caret belonged to the old text and may lie beyond the end of the new one, so it moves to
    // the end.
    if (g_overlay.focused_field == regions.path_field) {
      g_overlay.caret_offset = static_cast<int>(field.label.size());
    }
  }
}

}  // namespace

// Records count from 1, and a number outside the list gives null. The pointer leads into the
// pane's entries and is void once that pane is listed again.
const ListedEntry* ListedEntryAt(Pane pane, long record) {
  const PaneListing& listing = ListingOf(pane);
  if (record < 1 || record > static_cast<long>(listing.entries.size())) return nullptr;
  return &listing.entries[static_cast<size_t>(record - 1)];
}

// Changes the kind in both places that hold it, the entry in memory and the record in the pane's
// store. Memory comes first, and keeps the new kind if the store then fails.
DosError StoreEntryKind(Pane pane, long record, int16_t kind, std::string_view kind_text,
                        const std::array<uint8_t, 198>* icon) {
  PaneListing& listing = ListingOf(pane);
  if (record < 1 || record > static_cast<long>(listing.entries.size())) return DosError::kInternal;
  listing.entries[static_cast<size_t>(record - 1)].kind = kind;
  CloseListChannel();
  std::string_view store = pane == Pane::kSource ? kSourceListStore : kTargetListStore;
  Result<int> handle = OpenFile(StorePath(store), OpenMode::kReadWrite);
  if (!handle.ok()) return handle.error;
  ItemRecord item;
  // The record is read, altered and written back, so the name, date and size in it survive. With a
  // null icon the old picture stays as well.
  DosError error = ReadItemRecord(handle.value, record, item);
  if (error == DosError::kNone) {
    item.key = kind;
    SetRecordText(item, 3, kind_text);
    if (icon != nullptr) item.icon = *icon;
    error = WriteItemRecord(handle.value, record, item);
  }
  DosError closed = CloseFile(handle.value);
  return error != DosError::kNone ? error : closed;
}

// ---- [SECTION] Listing ----------------------------------------------------------------

namespace {

// Limits how often ListInto and DivertListing may call each other. Without it, a drive that keeps
// failing would have them recurse without end.
constexpr int kMaxFallbacks = 3;

struct ResolvedListing {
  std::string directory;  // full DOS path ending in "\"
  std::string mask;       // "" when none
};

std::string WithBackslash(std::string path) {
  if (path.empty() || path.back() != '\\') path += '\\';
  return path;
}

// The parent of a pane's directory ("C:\A\B\" gives "C:\A", "C:\A\" gives
// "C:\"); "" when the pane has no directory.
std::string ParentOf(const std::string& path) {
  if (path.size() < 3) return {};
  std::string trimmed = path;
  // Trailing separators go first, or the last one would be taken for the cut and the directory
  // would become its own parent. The three characters of the root are never shortened, so the
  // parent of "C:\" is "C:\".
  while (trimmed.size() > 3 && trimmed.back() == '\\')
    trimmed.pop_back();
  size_t cut = trimmed.find_last_of('\\');
  if (cut == std::string::npos || cut < 2) return trimmed.substr(0, 3);
  if (cut == 2) return trimmed.substr(0, 3);
  return trimmed.substr(0, cut);
}

// Undoes the drive and directory changes made by ResolvePath. The directory is entered only if the
// drive answers, and a remembered text without a drive does nothing.
void RestoreDirectory(const std::string& remembered) {
  if (remembered.size() < 2) return;
  if (ChangeDrive(remembered[0]) == DosError::kNone) ChangeDirectory(remembered);
}

// Resolves the path as the DOS calls would: the drive made current, the
// directory entered (a directory that cannot be entered leaves the drive's
// current one), the full current directory read. failed_drive is set when
// the drive does not answer.
bool ResolvePath(std::string_view path, Pane pane, ResolvedListing& out, char& failed_drive) {
  std::string text(path);
  // The parent is taken from the pane's own path, not from the current directory, which need not
  // be the one the pane shows. A pane without a path gives an empty text, which lists the current
  // directory.
  if (text == "..") text = ParentOf(ListingOf(pane).path);
  char drive = CurrentDrive();
  if (text.size() >= 2 && text[1] == ':') {
    drive = UpperAscii(text[0]);
    if (ChangeDrive(drive) != DosError::kNone) {
      failed_drive = drive;
      return false;
    }
    // With the drive removed, "C:" leaves an empty text and lists that drive's current directory.
    text.erase(0, 2);
  }
  out.mask.clear();
  if (!text.empty() && text.find_first_of("*?") != std::string::npos) {
    // "\A\*.TXT" splits into the directory "\A" and the mask "*.TXT". For "\*.TXT" the cut is at
    // 0, and the root has to be kept as "\" because an empty text would mean the current
    // directory.
    size_t cut = text.find_last_of("\\/");
    if (cut != std::string::npos) {
      out.mask = text.substr(cut + 1);
      text = cut == 0 ? std::string("\\") : text.substr(0, cut);
    }
  }
  if (!text.empty()) ChangeDirectory(text);  // a failure lists the drive's current directory
  // Read back instead of built from the text, so the listing names the directory that was really
  // entered, in full.
  std::string current = CurrentDirectory(drive);
  if (current.empty()) {
    failed_drive = drive;
    return false;
  }
  out.directory = WithBackslash(current);
  return true;
}

// Copies what later operations need from the host's entry. The size is 0 for anything but a plain
// file, so that directories do not add to the byte sums. The kind is left for the caller to set.
ListedEntry KeptEntryOf(const HostDirEntry& entry) {
  ListedEntry kept;
  kept.host_name = entry.name;
  kept.directory = entry.kind == HostEntryKind::kDirectory;
  kept.host_program = entry.executable;
  kept.size = entry.kind == HostEntryKind::kFile ? entry.size : 0;
  kept.device = entry.device;
  kept.inode = entry.inode;
  kept.dos_date = entry.dos_date;
  return kept;
}

// The records of the source pane: directories, then files, each in array
// order.
std::string SourceRecords(const std::vector<HostDirEntry>& names, const std::string& directory,
                          std::vector<ListedEntry>& kept, int64_t& total_bytes) {
  ListingLookups lookups;
  EnsureIcons(lookups);
  // Collected in a pass of its own, because a program may come before its description file in the
  // array. The vector has to outlive lookups, which only points to it.
  std::vector<std::string> description_files;
  for (const HostDirEntry& entry : names) {
    size_t length = entry.name.size();
    if (entry.kind == HostEntryKind::kFile && length > 3 &&
        EqualNoCase(std::string_view(entry.name).substr(length - 3), kDescriptionExtension)) {
      description_files.push_back(entry.name);
    }
  }
  lookups.description_files = &description_files;
  std::string bytes;
  bytes.reserve(names.size() * kItemRecordSize);
  kept.reserve(names.size());
  for (const HostDirEntry& entry : names) {
    // bytes and kept grow together, one record and one entry at a time. That keeps record n of the
    // store and entries[n - 1] the same item, which ListedEntryAt and StoreEntryKind rely on.
    if (entry.kind != HostEntryKind::kDirectory) continue;
    ItemRecord record;
    record.icon = lookups.folder_icon;
    SetRecordText(record, 0, ShownName(entry.name));
    SetRecordText(record, 1, DateTextOf(entry.dos_date));
    SetRecordText(record, 3, kDirectoryKindText);
    record.key = kDirectoryKind;
    AppendRecord(bytes, record);
    kept.push_back(KeptEntryOf(entry));
    kept.back().kind = kDirectoryKind;
  }
  total_bytes = 0;
  for (const HostDirEntry& entry : names) {
    if (entry.kind == HostEntryKind::kDirectory) continue;
    // Entries that are neither directories nor plain files are passed as not executable, so the
    // host probe does not open them.
    Classification found =
        Classify(entry.name, directory, g_filelist.quick_listing,
                 entry.kind == HostEntryKind::kFile && entry.executable ? 1 : 0, true, lookups);
    ItemRecord record;
    record.icon = found.icon;
    SetRecordText(record, 0, ShownName(entry.name));
    SetRecordText(record, 1, DateTextOf(entry.dos_date));
    ListedEntry listed = KeptEntryOf(entry);
    SetRecordText(record, 2, std::to_string(listed.size));
    SetRecordText(record, 3, found.text);
    record.key = found.kind;
    AppendRecord(bytes, record);
    listed.kind = found.kind;
    kept.push_back(std::move(listed));
    // listed was moved from on the line before, so the size is taken from the stored copy.
    total_bytes += kept.back().size;
  }
  return bytes;
}

// The records of the target pane: its directories only.
std::string TargetRecords(const std::vector<HostDirEntry>& names, std::vector<ListedEntry>& kept) {
  // This pane needs only an icon and a name for each row; the date, size and kind texts are left
  // unset.
  IconBytes folder = ReadIconFile(kFolderIconFile);
  std::string bytes;
  for (const HostDirEntry& entry : names) {
    if (entry.kind != HostEntryKind::kDirectory) continue;
    ItemRecord record;
    record.icon = folder;
    SetRecordText(record, 0, ShownName(entry.name));
    AppendRecord(bytes, record);
    kept.push_back(KeptEntryOf(entry));
  }
  return bytes;
}

int ListInto(std::string_view path, Pane pane, int fallbacks);

// A drive that did not answer: back where the listing started, then the
// current directory (after a message, when the drive is one of the panes')
// or the pane's previous path.
int DivertListing(Pane pane, char failed_drive, const std::string& remembered, int fallbacks) {
  RestoreDirectory(remembered);
  if (fallbacks >= kMaxFallbacks) return 1;
  auto on_drive = [&](const std::string& path) {
    return !path.empty() && UpperAscii(path[0]) == UpperAscii(failed_drive);
  };
  // Compares the drive with both panes, so the message appears only for a drive the user was
  // already looking at. A drive that was merely asked for leads back to the pane's previous path
  // without one.
  if (on_drive(ListingOf(Pane::kSource).path) || on_drive(ListingOf(Pane::kTarget).path)) {
    TellUser(kDiskRemovedMessage);
    ListInto("", pane, fallbacks + 1);
  } else {
    ListInto(ListingOf(pane).path, pane, fallbacks + 1);
  }
  // 1 even when the substitute listing succeeded: the path the caller asked for is not the one
  // shown.
  return 1;
}

// Does the whole listing: resolve the path, read the directory, sort, fill the entries, write the
// store, update the controls. Nothing of the pane changes until the read has succeeded, so a
// failure can fall back on its old path. Returns 0 when the listing was made and 1 when it failed
// or was diverted.
int ListInto(std::string_view path, Pane pane, int fallbacks) {
  PaneListing& listing = ListingOf(pane);
  SetPointerShape("clock.dat", 7, 7);
  ShowStatus(kGettingListStatus);
  // Resolving a path really changes the current drive and directory, so the starting point is
  // noted first and restored on the ways out after that.
  std::string remembered = CurrentDirectory();
  if (remembered.empty()) {
    // The current directory cannot be read: start again from the root of
    // the program directory's drive.
    if (fallbacks >= kMaxFallbacks || g_settings.program_directory.size() < 2) return 1;
    ChangeDrive(g_settings.program_directory[0]);
    ChangeDirectory("\\");
    return ListInto(path, pane, fallbacks + 1);
  }
  ResolvedListing resolved;
  char failed_drive = 0;
  if (!ResolvePath(path, pane, resolved, failed_drive)) {
    return DivertListing(pane, failed_drive, remembered, fallbacks);
  }
  uint8_t attributes = Setting(kShowHiddenFiles) == 1 ? kListAllAttributes : kListAttributes;
  Result<std::vector<HostDirEntry>> read = ReadDirectoryEntries(
      resolved.directory, resolved.mask.empty() ? "*.*" : resolved.mask, attributes);
  if (read.error == DosError::kPermissionDenied) {
    // The disk answers, but this directory may not be read: the pane stays
    // where it was.
    RestoreDirectory(remembered);
    const std::string previous = listing.path;
    // A pane that already shows the refused directory is not listed again, since that would only
    // be refused once more.
    if (fallbacks < kMaxFallbacks && !previous.empty() && previous != resolved.directory) {
      ListInto(previous + listing.mask, pane, fallbacks + 1);
    }
    return 1;
  }
  if (!read.ok()) return DivertListing(pane, resolved.directory[0], remembered, fallbacks);
  // The current directory can go back now, because resolved.directory is a full path and the steps
  // below do not depend on it.
  RestoreDirectory(remembered);

  std::vector<HostDirEntry> names = std::move(read.value);
  // A directory below the root lists "..", as the DOS search does when the
  // mask takes it.
  if (resolved.directory.size() > 3 &&
      (resolved.mask.empty() || MatchWildcard(resolved.mask, ".."))) {
    Result<HostDirEntry> parent = StatDirectory(resolved.directory + "..");
    // The parent may be unreadable, but the way up is offered all the same; its row then lacks the
    // details read from the host.
    HostDirEntry dots = parent.ok() ? parent.value : HostDirEntry{};
    dots.name = "..";
    dots.kind = HostEntryKind::kDirectory;
    // Placed in front, so that an unsorted listing begins with it.
    names.insert(names.begin(), std::move(dots));
  }
  // The target pane has no sort control: its directories always come in name
  // order, since the host's own order (a hash on most file systems) means
  // nothing to a user looking for a destination.
  if (pane == Pane::kTarget || g_filelist.sort_by_name) {
    if (pane == Pane::kSource) ShowStatus(kSortingStatus);
    // The stable sort leaves names that compare equal, such as those differing only in case, in
    // the order the host gave them.
    std::stable_sort(names.begin(), names.end(), [](const HostDirEntry& a, const HostDirEntry& b) {
      return CompareListedNames(a.name, b.name) < 0;
    });
  }

  // Has to be worked out before the path is replaced on the next line; the scroll position depends
  // on it.
  bool same_directory = listing.path == resolved.directory;
  listing.path = resolved.directory;
  listing.mask = resolved.mask.empty() ? "*.*" : resolved.mask;
  // From here on, pointers from an earlier ListedEntryAt for this pane are void.
  listing.entries.clear();
  std::string bytes;
  if (pane == Pane::kSource) {
    ShowStatus(kGatheringStatus);
    // The marks belong to the old entries, so their figures start again from zero. A listing of
    // the target pane leaves them alone.
    g_filelist.selected_bytes = 0;
    g_filelist.marked_count = 0;
    bytes = SourceRecords(names, listing.path, listing.entries, g_filelist.total_bytes);
    Result<int64_t> free = FreeSpaceOf(listing.path);
    g_filelist.free_known = free.ok();
    g_filelist.free_bytes = free.ok() ? free.value : 0;
  } else {
    bytes = TargetRecords(names, listing.entries);
  }
  g_filelist.records_written = static_cast<long>(listing.entries.size());
  WriteStore(pane == Pane::kSource ? kSourceListStore : kTargetListStore, bytes);
  UpdatePaneControls(pane, same_directory);
  SetPointerShape("pointer.dat", 0, 0);
  return 0;
}

}  // namespace

int ListDirectory(std::string_view path, Pane pane) {
  return ListInto(path, pane, 0);
}

std::string StartListingPath(std::string_view start_path) {
  std::string path(start_path);
  // Only a full path with drive and root is checked; other forms are returned as they came, for
  // ListDirectory to resolve.
  if (path.size() < 3 || path[1] != ':' || path[2] != '\\') return path;
  std::string directory = path, mask;
  const size_t cut = directory.find_last_of('\\');
  // Looks for wildcards after the last separator only, so the mask is split off while the
  // directory part stays as given.
  if (directory.find_first_of("*?", cut) != std::string::npos) {
    mask = directory.substr(cut + 1);
    directory.resize(cut + 1);
  }
  while (directory.size() > 3 && directory.back() == '\\')
    directory.pop_back();
  if (directory.size() <= 3) return path;
  Result<HostDirEntry> found = StatDirectory(directory);
  // Only a directory that does not exist is replaced. After another error, such as a refused
  // permission, the path is passed on unchanged and the listing deals with it.
  if (found.ok() ||
      (found.error != DosError::kPathNotFound && found.error != DosError::kFileNotFound))
    return path;
  std::string shown = ParentOf(directory);
  // Climbs until a directory answers, and stops at the root without testing it. If only "C:\"
  // exists, "C:\A\B\*.TXT" goes by way of "C:\A" to "C:\", and the result is "C:\*.TXT".
  while (shown.size() > 3 && !StatDirectory(shown).ok())
    shown = ParentOf(shown);
  TellUser("The directory " + directory + " was not found.||The File Manager shows " + shown +
           " instead.");
  return WithBackslash(shown) + mask;
}

std::string SubdirectoryPath(Pane pane, long record) {
  const ListedEntry* entry = ListedEntryAt(pane, record);
  if (entry == nullptr || !entry->directory) return {};
  // Handed on as it is, because ResolvePath turns ".." into the pane's parent. Appended to the
  // path it would not be recognised there.
  if (entry->host_name == "..") return "..";
  // A "\" would read as a separator; a line break would split the pane's
  // path across lines of the files the window writes it into.
  if (entry->host_name.find_first_of("\\/\r\n") != std::string::npos) return {};
  // The pane's path ends in a backslash, so the name can follow directly.
  return ListingOf(pane).path + entry->host_name;
}

// ---- [SECTION] Selection and status ---------------------------------------------------

std::string FormatStatusLine() {
  // Works from the figures already stored, without asking the disk; call RefreshFreeSpace first
  // when the free space may have changed. The entry count includes the ".." row.
  StatusFigures figures;
  figures.entries = static_cast<long>(ListingOf(Pane::kSource).entries.size());
  figures.marked = g_filelist.marked_count;
  figures.total_bytes = g_filelist.total_bytes;
  figures.selected_bytes = g_filelist.selected_bytes;
  figures.free_bytes = g_filelist.free_bytes;
  figures.free_known = g_filelist.free_known;
  figures.quick_listing = g_filelist.quick_listing;
  return StatusLineText(figures);
}

// A pane without a path counts as a failure. The figures are updated either way, and after a
// failure the status line shows the disk error text until a later call or listing succeeds.
bool RefreshFreeSpace() {
  const std::string& path = SourcePath();
  Result<int64_t> free =
      path.empty() ? Result<int64_t>::Fail(DosError::kPathNotFound) : FreeSpaceOf(path);
  g_filelist.free_known = free.ok();
  g_filelist.free_bytes = free.ok() ? free.value : 0;
  return free.ok();
}

int64_t DriveFreeBytes(char drive) {
  Result<int64_t> free = FreeSpace(drive);
  // -1 tells a drive that gave no answer from a full one, which gives 0.
  return free.ok() ? free.value : -1;
}

// Keeps the running figures for one mark that changed, so call it once per change. Marking 500 and
// then 300 bytes gives 2 entries and 800 bytes; unmarking the first leaves 1 and 300. A record
// outside the list counts with size 0. With single selection the new mark replaces the old one, so
// the figures are set instead of adjusted.
void NoteMarkChange(long record, bool now_marked, bool single_selection) {
  const ListedEntry* entry = ListedEntryAt(Pane::kSource, record);
  int64_t size = entry == nullptr ? 0 : entry->size;
  if (single_selection) {
    g_filelist.selected_bytes = now_marked ? size : 0;
    g_filelist.marked_count = now_marked ? 1 : 0;
    return;
  }
  g_filelist.selected_bytes += now_marked ? size : -size;
  g_filelist.marked_count = std::max<long>(0, g_filelist.marked_count + (now_marked ? 1 : -1));
}

void NoteAllMarked() {
  long count = 0;
  for (const ListedEntry& entry : ListingOf(Pane::kSource).entries) {
    // The way up is not something to select, so it stays out of the count. The byte total needs no
    // such care, because directories are kept with size 0.
    if (entry.host_name != "..") ++count;
  }
  g_filelist.marked_count = count;
  g_filelist.selected_bytes = g_filelist.total_bytes;
}

// With the count at 0 the status line goes back to the totals of the whole listing, which are left
// untouched here.
void NoteNoneMarked() {
  g_filelist.marked_count = 0;
  g_filelist.selected_bytes = 0;
}
