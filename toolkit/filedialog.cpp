/*
 * Runs a modal window for choosing a file or directory and returns the chosen path, or an empty
 * string when nothing was chosen. FileDialog keeps the screen and overlay beneath, builds its
 * regions, then loops on PollEvent and turns the returned codes into new listings or a result.
 * Nearly all navigation passes through ListSearch, which reads a directory into g_file_dialog,
 * writes the shown names to store files for the list boxes and drop-downs, and rewrites the text
 * field. Selections come back as positions counted from 1, so the name vectors and the stores must
 * stay in the same order. All of this state is global, which is why a second dialog is refused
 * while one is open.
 */
#include "toolkit/filedialog.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "common/item_record.h"
#include "common/settings.h"
#include "platform/dos.h"
#include "toolkit/dropdown.h"
#include "toolkit/events.h"
#include "toolkit/fonts.h"
#include "toolkit/frames.h"
#include "toolkit/help.h"
#include "toolkit/listbox.h"
#include "toolkit/msgbox.h"
#include "toolkit/overlays.h"
#include "toolkit/regions.h"
#include "toolkit/textfield.h"
#include "toolkit/toolkit.h"

// [SECTION] State
// [SECTION] Names and paths
// [SECTION] Stores and icons
// [SECTION] Listing
// [SECTION] The window
// [SECTION] Events
// [SECTION] Entry points

FileDialogState g_file_dialog;

// This also clears the open flag and the loaded icons, so FileDialog calls it after testing that
// flag and before LoadIcons.
void ResetFileDialogState() {
  g_file_dialog = FileDialogState{};
}

namespace {

namespace fdr = file_dialog_region;

// Indexed by the mode the caller asked for, before browsing is turned into opening; the same text
// also picks the help page.
constexpr std::string_view kTitles[] = {"", "Open File", "Save As", "Change Dir", "Browse Disk"};
// These are slots in g_overlay.lists, and the two constants below are slots in
// g_overlay.dropdowns; neither is a region number.
constexpr int kFileListNumber = 0, kDirectoryListNumber = 1;
constexpr int kPathDropDown = 0, kDriveDropDown = 1;
constexpr int kPathRows = 8, kDriveRows = 8;
constexpr size_t kIconFileLimit = 4096;

HitRegion& Region(int n) {
  return g_overlay.regions[size_t(n)];
}

// Changes ASCII letters only, so the bytes of a UTF-8 name stay as they are and the length is
// kept.
std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return out;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

bool HasWildcard(std::string_view text) {
  return text.find_first_of("*?") != std::string_view::npos;
}

bool EndsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

std::string WithSlash(std::string text) {
  if (text.empty() || text.back() != '\\') text += '\\';
  return text;
}

// The program directory, ending in "\" (the root of the first drive when the
// settings name none).
std::string ProgramDirectory() {
  if (!g_settings.program_directory.empty()) return WithSlash(g_settings.program_directory);
  const std::vector<DriveInfo> drives = MappedDrives();
  return drives.empty() ? std::string("C:\\") : std::string(1, drives.front().letter) + ":\\";
}

// The result of SetPointerShape is ignored: when a shape file is missing the old pointer stays and
// the dialog goes on.
void BusyPointer(bool busy) {
  if (busy)
    SetPointerShape("clock.dat", 7, 7);
  else
    SetPointerShape("pointer.dat", 0, 0);
}

}  // namespace

// ---------------------------------------------------------------------------
// [SECTION] Names and paths
// ---------------------------------------------------------------------------

void AlignFileDialog(int& x, int& y) {
  // The clamp keeps the window and its shadow on the screen; the steps below then round down to
  // the grid of 8 by 16 character cells. A start at (100, 100) becomes (99, 97): 113 / 8 * 8 - 13
  // and 147 / 16 * 16 - 47. The lower limits 3 and 1 lie on the grid themselves, so rounding
  // cannot go below them.
  x = std::clamp(x, 3, 639 - kFileDialogWidth - 4);
  y = std::clamp(y, 1, 479 - kFileDialogHeight - 4);
  x = (x + 13) / 8 * 8 - 13;
  y = (y + 47) / 16 * 16 - 47;
}

// Makes an absolute path with a capital drive letter and no closing backslash except at a root; an
// empty result means it cannot be used. With the program in C:\APP, "" gives C:\APP, "\DOS\" gives
// C:\DOS, "SUB" gives C:\APP\SUB and "d:" gives D:\. Relative text is thus taken from the program
// directory, not from the directory being listed.
std::string NormaliseDialogDirectory(std::string_view directory,
                                     std::string_view program_directory) {
  const std::string program = WithSlash(std::string(program_directory));
  std::string d(directory);
  if (d.empty()) {
    d = program;
  } else if (d[0] == '\\') {
    d = program.substr(0, 2) + d;
  } else if (d.size() < 2 || d[1] != ':') {
    d = program + d;
  }
  // "C:DOS" becomes "C:\DOS": a path without a backslash after the drive is taken from the root,
  // not from a current directory of that drive.
  if (d.size() >= 3 && d[2] != '\\') d.insert(2, "\\");
  if (d.size() == 2) d += '\\';
  if (d.size() > 3 && d.back() == '\\') d.pop_back();
  if (!std::isalpha(static_cast<unsigned char>(d[0]))) return {};
  d[0] = char(std::toupper(static_cast<unsigned char>(d[0])));
  Result<std::string> full = FullDosPath(d);
  if (!full.ok()) return {};
  return full.value;
}

// Decides both which directory entries are listed and which typed names are accepted. The name
// ".." passes here, so TypedPath turns it away itself.
bool DialogCanList(std::string_view host_name) {
  if (host_name.empty() || host_name == "." || host_name.size() > 255) return false;
  for (char c : host_name) {
    const unsigned char byte = static_cast<unsigned char>(c);
    // Control characters must be refused before the strchr below, because strchr also finds the
    // closing zero of its string and would match a character 0.
    if (byte < 0x20 || byte == 0x7f) return false;
    if (std::strchr("\\/:*?\"<>|", c) != nullptr) return false;
  }
  return true;
}

// The result is for display alone. Different names can look the same after the replacement and the
// cut, so the dialog goes back to the real name by its position in the list.
std::string DialogShownName(std::string_view host_name) {
  std::string shown;
  for (size_t i = 0; i < host_name.size();) {
    const unsigned char byte = static_cast<unsigned char>(host_name[i]);
    if (byte >= 0x20 && byte < 0x7f) {
      shown += char(byte);
      ++i;
      continue;
    }
    // One "?" for a whole UTF-8 sequence or a stray byte.
    size_t length = 1;
    if (byte >= 0xc2 && byte <= 0xf4) {
      const size_t want = byte >= 0xf0 ? 4 : byte >= 0xe0 ? 3 : 2;
      size_t k = 1;
      while (k < want && i + k < host_name.size() &&
             (static_cast<unsigned char>(host_name[i + k]) & 0xc0) == 0x80)
        ++k;
      if (k == want) length = want;
    }
    shown += '?';
    i += length;
  }
  // A name that is too long is cut to one character less than the record holds, and "~" takes the
  // last place to show the cut.
  if (shown.size() > kItemTextSize) {
    shown.resize(kItemTextSize - 1);
    shown += '~';
  }
  return shown;
}

// Works from the text alone, without knowing which key was pressed, so pasted text with the same
// ending is treated alike. The first rule that fits wins, and their order matters: "C:\*.." must
// reach the parent rule before the rule for a second dot, which would turn it into "C:\*.". When
// list_now is set the text is to be listed at once; otherwise it just replaces the field.
TypingAid ApplyTypingAids(std::string_view text) {
  TypingAid aid;
  aid.text = std::string(text);
  const size_t n = text.size();
  auto done = [&](std::string result, bool list_now) {
    aid.text = std::move(result);
    aid.list_now = list_now;
    aid.changed = true;
    return aid;
  };
  // A drive letter typed at the end: the root of that drive.
  if (n > 3 && text[n - 1] == ':' && std::isalpha(static_cast<unsigned char>(text[n - 2])))
    return done(std::string(1, char(std::toupper(static_cast<unsigned char>(text[n - 2])))) + ":",
                true);
  // A character typed after "*.*" replaces it.
  if (n > 4 && text.substr(n - 4, 3) == "*.*")
    return done(std::string(text.substr(0, n - 4)) + text[n - 1], false);
  // "\." starts a "*." pattern.
  if (n > 2 && EndsWith(text, "\\.")) return done(std::string(text.substr(0, n - 1)) + "*.", false);
  // "*.." lists the parent.
  if (n > 2 && EndsWith(text, "*..")) return done(std::string(text.substr(0, n - 3)) + "..", true);
  // A dot typed after a full name clears its extension.
  if (n > 1 && text[n - 1] == '.') {
    // "C:\README.TXT." has its first dot at 9, before the new one at 13, and becomes "C:\README.".
    // A backslash after the first dot means that dot belongs to a directory, as in "C:\A.B\X.",
    // and the text is left alone.
    const size_t first = text.find('.');
    if (first < n - 1 && text.find('\\', first) == std::string_view::npos) {
      std::string cut(text.substr(0, n - 1));
      while (!cut.empty() && cut.back() != '.')
        cut.pop_back();
      return done(cut, false);
    }
  }
  // A character typed after "\*.xxx" replaces the pattern.
  if (n > 8 && text.substr(n - 7, 3) == "\\*.")
    return done(std::string(text.substr(0, n - 6)) + text[n - 1], false);
  return aid;
}

// The first character of each text must stay the drive letter: BuildDriveStore, ListSearch and the
// drive drop-down all read it from there. The words in braces also decide the icon.
std::vector<std::string> DialogDriveTexts() {
  std::vector<std::string> texts;
  const std::vector<DriveInfo> drives = MappedDrives();
  for (const DriveInfo& d : drives) {
    // Floppy drives come first and are listed by their kind, without touching the disk in them.
    if (d.letter > 'B') continue;
    if (d.kind == DriveKind::kFloppy525)
      texts.push_back(std::string(1, d.letter) + ": {5.25\" 1.2m}");
    else if (d.kind == DriveKind::kFloppy35)
      texts.push_back(std::string(1, d.letter) + ": {3.5\" 1.44m}");
  }
  char first_cdrom = 0;
  for (const DriveInfo& d : drives)
    if (d.kind == DriveKind::kCdrom && first_cdrom == 0) first_cdrom = d.letter;
  for (const DriveInfo& d : drives) {
    if (d.letter < 'C') continue;
    // A drive whose root cannot be entered is left out.
    if (!DirectoryExists(std::string(1, d.letter) + ":\\")) continue;
    // The letter decides here, not the kind of the drive: with D as the first CD-ROM, a drive E
    // gets the same text and its volume label is not read.
    if (first_cdrom != 0 && d.letter >= first_cdrom)
      texts.push_back(std::string(1, d.letter) + ": {cd-rom}");
    else
      texts.push_back(std::string(1, d.letter) + ": {" + Lower(VolumeLabel(d.letter)) + "}");
  }
  return texts;
}

// ---------------------------------------------------------------------------
// [SECTION] Stores and icons
// ---------------------------------------------------------------------------

namespace {

// Leaves the icon all zero when the file cannot be read, is shorter than 198 bytes or has other
// dimensions, so a missing icon does not stop the dialog. Bytes after the first 198 are ignored.
void LoadIcon(std::string_view name, std::array<uint8_t, 198>& icon) {
  icon.fill(0);
  Result<std::string> bytes = ReadWholeFile(ProgramDirectory() + std::string(name), kIconFileLimit);
  if (!bytes.ok() || bytes.value.size() < icon.size()) return;
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.value.data());
  // Only an 18 x 16 block is an icon.
  if (data[0] != 18 || data[1] != 0 || data[2] != 16 || data[3] != 0) return;
  std::copy(data, data + icon.size(), icon.begin());
}

void LoadIcons() {
  LoadIcon("folderc.ico", g_file_dialog.folder_icon);
  LoadIcon("hardrive.ico", g_file_dialog.fixed_icon);
  LoadIcon("cd-rom.ico", g_file_dialog.cdrom_icon);
  LoadIcon("floppy.ico", g_file_dialog.floppy_icon);
  LoadIcon("floppy3.ico", g_file_dialog.floppy35_icon);
}

// The icon is borrowed from g_file_dialog and copied into the record by WriteStore, so the icons
// have to be loaded before a store is written. A null pointer leaves the record's own initial
// icon.
struct StoreItem {
  std::string text;
  const std::array<uint8_t, 198>* icon = nullptr;
};

// Writes a store anew: every item one record, keyed by its position.
void WriteStore(std::string_view name, const std::vector<StoreItem>& items) {
  // The list channel is closed before the file is replaced, and DeleteStore does the same before
  // deleting.
  CloseListChannel();
  std::string bytes;
  bytes.reserve(items.size() * kItemRecordSize);
  int16_t key = 0;
  for (const StoreItem& item : items) {
    ItemRecord record;
    if (item.icon != nullptr) record.icon = *item.icon;
    SetRecordText(record, 0, item.text);
    // Keys start at 1, like the selection numbers of the lists.
    record.key = ++key;
    const ItemRecordBytes encoded = EncodeItemRecord(record);
    bytes.append(reinterpret_cast<const char*>(encoded.data()), encoded.size());
  }
  const DosError error = CreatePrivateFile(ProgramDirectory() + std::string(name), bytes);
  // The error is raised but not returned: the caller carries on, and the loop in FileDialog ends
  // after its next poll, when it finds the error pending.
  if (error != DosError::kNone) RaiseUnexpectedError(error);
}

// The result of the deletion is ignored, since the store may not exist yet, as before the first
// listing.
void DeleteStore(std::string_view name) {
  CloseListChannel();
  DeleteFile(ProgramDirectory() + std::string(name));
}

void BuildDriveStore() {
  std::vector<StoreItem> items;
  g_file_dialog.drives = DialogDriveTexts();
  // Keeping to one directory: only its drive.
  if (!g_file_dialog.only_directory.empty())
    std::erase_if(g_file_dialog.drives, [](const std::string& text) {
      return std::toupper(static_cast<unsigned char>(text[0])) != g_file_dialog.only_directory[0];
    });
  // The icon follows from the wording made in DialogDriveTexts; changing "{cd-rom}", "{5.25" or
  // "{3.5" there without changing it here would give the drive the fixed-disk icon.
  for (const std::string& text : g_file_dialog.drives) {
    StoreItem item{text, &g_file_dialog.fixed_icon};
    if (text.find("{cd-rom}") != std::string::npos) item.icon = &g_file_dialog.cdrom_icon;
    if (text.find("{5.25") != std::string::npos) item.icon = &g_file_dialog.floppy_icon;
    if (text.find("{3.5") != std::string::npos) item.icon = &g_file_dialog.floppy35_icon;
    items.push_back(item);
  }
  WriteStore(kDriveStore, items);
  g_file_dialog.levels.clear();
}

// ---------------------------------------------------------------------------
// [SECTION] Listing
// ---------------------------------------------------------------------------

// The names of entries of one kind, sorted by their capitals (ties in byte
// order), at most `keep`.
std::vector<std::string> SortedNames(const std::vector<HostDirEntry>& entries, HostEntryKind kind,
                                     std::string_view pattern, size_t keep) {
  // Sorting pairs gives the order without a comparison function: "readme" and "README" share the
  // key README, and the second then comes first by its bytes. The cut to the limit follows the
  // sort, so the names kept are the first in order and not the first read.
  std::vector<std::pair<std::string, std::string>> keyed;  // capitals, name
  for (const HostDirEntry& entry : entries) {
    if (entry.kind != kind || !DialogCanList(entry.name)) continue;
    // An empty pattern takes all names; the directory list is made that way, so the file pattern
    // does not hide directories.
    if (!pattern.empty() && !MatchWildcard(pattern, entry.name)) continue;
    keyed.emplace_back(Upper(entry.name), entry.name);
  }
  std::sort(keyed.begin(), keyed.end());
  if (keyed.size() > keep) keyed.resize(keep);
  std::vector<std::string> names;
  names.reserve(keyed.size());
  for (auto& [key, name] : keyed)
    names.push_back(std::move(name));
  return names;
}

// Allows "*" and "?" but refuses separators and other characters that no name can hold. As in
// DialogCanList, the control test has to precede strchr.
bool PatternUsable(std::string_view pattern) {
  if (pattern.empty()) return false;
  for (char c : pattern) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || std::strchr("\\/:\"<>|", c) != nullptr) return false;
  }
  return true;
}

void SetField(const std::string& text) {
  HitRegion& field = Region(fdr::kField);
  field.label = text;
  field.value = 1;
  field.redraw = 1;
  // Marks the text as already seen, so that CheckTypingAids does not take the dialog's own text,
  // such as one ending in "*.*", for something the user typed.
  g_file_dialog.examined = text;
  // The caret goes to the end and the selection is dropped, because old positions could lie beyond
  // a shorter new text.
  if (g_overlay.focused_field == fdr::kField) {
    g_text_fields.caret = int(text.size());
    g_text_fields.select_start = g_text_fields.select_end = 0;
    KeepCaretVisible(fdr::kField);
  }
}

// Called when the stores are deleted, so that no selection, mark or scroll offset of the old
// directory is applied to the new names.
void ResetList(int region) {
  HitRegion& list = Region(region);
  list.state = 0;
  auto& entry = g_overlay.lists[size_t(list.value)];
  entry[list_field::kTopOffset] = 0;
  entry[list_field::kMarkedCount] = 0;
  list.redraw = 1;
  // The number is -1 while the list has no scroll bar, as DefineList sets it, so it is tested
  // before it is used as an index.
  const long bar = entry[list_field::kScrollBarRegion];
  if (bar >= 0 && bar < kRegionCount) {
    Region(int(bar)).state = 0;
    Region(int(bar)).redraw = 1;
  }
}

// Declared early because ListSearch and RecoverListing call each other. The depth counts the
// recoveries, which limits a search to three attempts: the one asked for and two fallbacks.
bool ListSearch(std::string search, int depth = 0);

// What a failed listing does: back to the last good directory, or to the
// program directory when that one failed.
bool RecoverListing(const std::string& failed, int depth) {
  FileDialogState& s = g_file_dialog;
  // The failure is noted separately because the fallback listing may succeed and return true.
  // Validation is switched off before it, so that the fallback really rebuilds the lists.
  if (s.validate_only) s.validation_failed = true;
  s.validate_only = false;
  if (depth >= 2) return false;
  if (!s.only_directory.empty()) {
    // With a single permitted directory the place cannot change, so a failure there falls back on
    // the pattern instead.
    if (s.good_pattern.empty() || failed == s.only_directory) s.good_pattern = "*.*";
    s.pattern = s.good_pattern;
    return ListSearch(s.only_directory + s.good_pattern, depth + 1);
  }
  if (s.good_directory.empty() || failed == s.good_directory) {
    s.pattern = "*.*";
    return ListSearch(ProgramDirectory() + "*.*", depth + 1);
  }
  s.pattern = s.good_pattern;
  return ListSearch(s.good_directory + s.good_pattern, depth + 1);
}

// Lists a directory, or merely checks it when validate_only is set. Returns true also when a
// fallback was listed instead, so the result does not prove that the requested directory was
// reached. A successful full listing replaces the names, the stores, the field and the last good
// directory together.
bool ListSearch(std::string search, int depth) {
  FileDialogState& s = g_file_dialog;
  ++s.listings;
  const bool in_window = s.open;
  if (!s.validate_only) {
    BusyPointer(true);
    DeleteStore(kFileStore);
    DeleteStore(kDirectoryStore);
    DeleteStore(kPathStore);
    if (in_window) {
      ResetList(fdr::kFileList);
      ResetList(fdr::kDirectoryList);
    }
  }
  // Split the search path into directory and pattern.
  std::string directory = search, pattern = s.pattern;
  // "C:\DOS\*.TXT" splits into C:\DOS and *.TXT. Without a wildcard the whole text is a directory
  // and the present pattern stays. A bare "*.TXT" leaves the directory empty, which
  // NormaliseDialogDirectory turns into the program directory.
  if (HasWildcard(search)) {
    const size_t slash = search.rfind('\\');
    if (slash == std::string::npos) {
      directory.clear();
      pattern = search;
    } else {
      directory = search.substr(0, slash);
      pattern = search.substr(slash + 1);
    }
  }
  const std::string normalised = NormaliseDialogDirectory(directory, ProgramDirectory());
  const std::string full = normalised.empty() ? std::string() : WithSlash(normalised);
  Result<std::vector<HostDirEntry>> entries =
      Result<std::vector<HostDirEntry>>::Fail(DosError::kPathNotFound);
  // A dialog kept to one directory refuses all others here, whichever control they came from. Both
  // sides end in a backslash and are compared in capitals.
  const bool usable = !full.empty() && PatternUsable(pattern) && DirectoryExists(full) &&
                      (s.only_directory.empty() || Upper(full) == Upper(s.only_directory));
  // One read gives both lists (directories and ordinary files).
  if (usable && !s.validate_only) entries = ReadDirectoryEntries(full, "*.*", attr::kDirectory);
  if (!usable || (!s.validate_only && !entries.ok())) {
    BusyPointer(false);
    return RecoverListing(full.empty() ? search : full, depth);
  }
  // The directory and pattern are replaced only after the checks have passed, so a failed search
  // leaves the old values for the recovery.
  s.pattern = pattern;
  s.directory = full;
  if (s.validate_only) return true;

  // The directory list: ".." first below a root, then the subdirectories.
  // (None when the dialog keeps to one directory.)
  s.directories.clear();
  // A root such as "C:\" has three characters; anything longer has a parent.
  if (full.size() > 3 && s.only_directory.empty()) s.directories.push_back("..");
  if (s.only_directory.empty())
    for (std::string& name :
         SortedNames(entries.value, HostEntryKind::kDirectory, "", kMaxDialogDirectories))
      if (s.directories.size() < size_t(kMaxDialogDirectories)) s.directories.push_back(name);
  // The stores get the shortened display names while s.directories and s.files keep the real ones,
  // entry for entry.
  std::vector<StoreItem> items;
  for (const std::string& name : s.directories)
    items.push_back({DialogShownName(name), &s.folder_icon});
  WriteStore(kDirectoryStore, items);

  s.files = SortedNames(entries.value, HostEntryKind::kFile, pattern, kMaxDialogFiles);
  items.clear();
  for (const std::string& name : s.files)
    items.push_back({DialogShownName(name), nullptr});
  WriteStore(kFileStore, items);

  // The path drop-down: the root, then every level; the deepest selected.
  // (Only the directory itself when the dialog keeps to it.)
  s.levels.clear();
  s.levels.push_back(s.only_directory.empty() ? Upper(full.substr(0, 3)) : full);
  // "C:\WIN\SYSTEM\" gives "C:\", "WIN" and "SYSTEM": start goes from 3 to 7 to 14, the length,
  // and the loop ends. The closing backslash added by WithSlash is what lets each find succeed.
  size_t start = s.only_directory.empty() ? 3 : full.size();
  while (start < full.size()) {
    const size_t end = full.find('\\', start);
    s.levels.push_back(full.substr(start, end - start));
    start = end + 1;
  }
  items.clear();
  for (const std::string& level : s.levels)
    items.push_back({DialogShownName(level), &s.folder_icon});
  WriteStore(kPathStore, items);

  if (in_window) {
    // The selection counts from 1, so the number of levels is the deepest one.
    Region(fdr::kPath).state = int16_t(s.levels.size());
    Region(fdr::kPath).redraw = 1;
    const std::vector<std::string>& drives = s.drives;
    for (size_t i = 0; i < drives.size(); ++i) {
      if (std::toupper(static_cast<unsigned char>(drives[i][0])) == full[0]) {
        Region(fdr::kDrive).state = int16_t(i + 1);
        break;
      }
    }
    Region(fdr::kDrive).redraw = 1;
  }

  // ActOnOk compares the field with this text to see whether it was edited. A pending name makes
  // the two differ on purpose, so OK right after opening takes that name as if typed. The name is
  // used for one listing and then dropped.
  s.reference = full + s.pattern;
  if (!s.pending_name.empty()) {
    SetField(full + s.pending_name);
    s.pending_name.clear();
  } else {
    SetField(s.reference);
  }
  s.good_directory = full;
  s.good_pattern = s.pattern;
  BusyPointer(false);
  return true;
}

// ---------------------------------------------------------------------------
// [SECTION] The window
// ---------------------------------------------------------------------------

void DefineList(int region, int number, int top_row, int left_column, int bottom_row,
                int right_column, int selection_mode, bool icons) {
  // The region has no pixel corners of its own; the list entry below places it by character rows
  // and columns. The region number is also the event code that the loop in FileDialog switches on.
  HitRegion& list = DefineRegion(region, 0, 0, 0, 0, 1, region, 5, kind::kListBox);
  list.value = int16_t(number);
  list.label = std::string(number == kFileListNumber ? kFileStore : kDirectoryStore);
  list.redraw = 1;
  auto& e = g_overlay.lists[size_t(number)];
  e.fill(0);
  e[list_field::kTopRow] = top_row;
  e[list_field::kLeftColumn] = left_column;
  e[list_field::kBottomRow] = bottom_row;
  e[list_field::kRightColumn] = right_column;
  e[list_field::kSelectionMode] = selection_mode;
  e[list_field::kScrollBarRegion] = -1;
  e[list_field::kColumnCount] = 1;
  // The text starts further right when an icon 18 pixels wide stands before it.
  e[list_field::kColumnPosition1] = icons ? 24 : 4;
  e[list_field::kIconOffset] = icons ? 1 : 0;
}

void DefineDropDown(int region, int number, int x1, int y1, int x2, std::string_view store,
                    int rows) {
  HitRegion& dd =
      DefineRegion(region, x1, y1, x2, y1 + kDropDownHeight, 1, region, 3, kind::kDropDown);
  dd.value = int16_t(number);
  // Selects the first item for the moment; ListSearch sets the real path level and drive once it
  // knows them.
  dd.state = 1;
  dd.label = std::string(store);
  dd.redraw = 1;
  g_overlay.dropdowns[size_t(number)] = {1, rows, 0};
}

// A label at (x, baseline y); returns where its text ends.
int DefineLabel(int region, int x, int y, std::string_view text) {
  // The label font must be selected before the text is measured, since the width decides where the
  // drop-down beside it begins.
  SelectFontAssignment(kLabelFontSlot);
  const int width = TextWidth(text);
  HitRegion& label = DefineRegion(region, x, y, x + width, y, 0, 0, 0, kind::kLabel);
  label.label = std::string(text);
  label.redraw = 1;
  return x + width;
}

void DefineButton(int region, int x1, int y1, std::string_view text, char key0, char key1) {
  HitRegion& button = DefineRegion(region, x1, y1, x1 + 103, y1 + 25, 1, region, 1, kind::kButton);
  button.label = std::string(text);
  // The key is in the two-character form that NormaliseKey produces: Enter is a return and a
  // blank, Esc the escape character and a blank, F1 a character 0 and ";".
  button.key = {key0, key1};
  button.redraw = 1;
}

void BuildWindow(int mode_title) {
  const int x = g_file_dialog.x, y = g_file_dialog.y;
  // This wipes the current region table, so the overlay beneath must have been kept before.
  ClearOverlay();
  // Turns the pixel corner into character cells for the lists. The division is exact because
  // AlignFileDialog put the corner on the grid: (99, 97) gives column 15 and row 10.
  const int c = (x + 13) / 8 + 1, r = (y + 47) / 16 + 1;
  HitRegion& title = DefineRegion(fdr::kTitle, x, y, x + 369, y + 18, 0, 0, 0, kind::kTitleBar);
  // The title as the system's dialogs show theirs: letters spread, drawn bold.
  for (char ch : kTitles[mode_title]) {
    // A blank goes before each character but the first, so "Open File" becomes "O p e n   F i l
    // e", with three blanks between the words.
    if (!title.label.empty()) title.label += ' ';
    if (ch != ' ')
      title.label += ch;
    else
      title.label += ' ';
  }
  title.value = 1;
  title.redraw = 1;
  HitRegion& field =
      DefineRegion(fdr::kField, x + 10, y + 23, x + 359, y + 39, 1, 0, 1, kind::kTextField);
  field.value = 1;
  field.redraw = 1;
  // When a directory is being chosen the files are shown for orientation but cannot be selected.
  const bool files_selectable = g_file_dialog.mode != file_dialog_mode::kChangeDir;
  DefineList(fdr::kFileList, kFileListNumber, r, c, r + 10, c + 16, files_selectable ? 3 : 0,
             false);
  DefineList(fdr::kDirectoryList, kDirectoryListNumber, r + 2, c + 21, r + 8, c + 40, 3, true);
  // A drop-down starts after its label, however wide the label font is.
  const int path_x =
      std::max(x + 233, DefineLabel(fdr::kDirectoryLabel, x + 178, y + 62, "Directory:") + 6);
  DefineDropDown(fdr::kPath, kPathDropDown, path_x, y + 48, x + 359, kPathStore, kPathRows);
  const int drive_x =
      std::max(x + 211, DefineLabel(fdr::kDriveLabel, x + 178, y + 215, "Drive:") + 6);
  DefineDropDown(fdr::kDrive, kDriveDropDown, drive_x, y + 201, x + 359, kDriveStore, kDriveRows);
  DefineButton(fdr::kOk, x + 10, y + 231, "OK", '\r', ' ');
  DefineButton(fdr::kHelp, x + 133, y + 231, "Help", '\0', ';');
  DefineButton(fdr::kCancel, x + 256, y + 231, "Cancel", '\x1b', ' ');
  DefineRegion(fdr::kShadow, x + 5, y + 5, x + 373, y + 270, 0, 0, 0, kind::kShadow).redraw = 1;
  DefineRegion(fdr::kFrame, x, y + 18, x + 369, y + 266, 0, 0, 0, kind::kWindowBackground).redraw =
      1;
  g_overlay.focused_field = fdr::kField;
  g_overlay.caret_offset = 0;
  // The event loop leaves these keys to the window instead of the field, so they cannot be typed
  // into a name.
  g_overlay.pass_through = std::string(kRefusedFieldCharacters);
}

// ---------------------------------------------------------------------------
// [SECTION] Events
// ---------------------------------------------------------------------------

// What a stat of a path says for the dialog.
enum class PathIs { kFile, kMissing, kOther };

// Only a missing file in an existing place counts as missing. A directory, a bad path or any other
// error is kOther, which TakeTypedText answers with a listing instead of a result.
PathIs Examine(const std::string& path) {
  Result<HostDirEntry> entry = StatEntry(path);
  if (entry.ok()) return entry.value.kind == HostEntryKind::kFile ? PathIs::kFile : PathIs::kOther;
  return entry.error == DosError::kFileNotFound ? PathIs::kMissing : PathIs::kOther;
}

// A typed path made absolute, with its case kept.
std::string TypedPath(const std::string& text) {
  // "A.TXT" is put in the program directory, "d:A.TXT" in the root of D, and "C:\DOS\A.TXT" stays
  // where it is. An empty result means that the text names no acceptable file.
  const size_t slash = text.rfind('\\');
  std::string directory, name;
  if (slash == std::string::npos) {
    const bool drive = text.size() >= 2 && text[1] == ':';
    directory = drive ? text.substr(0, 2) : std::string();
    name = drive ? text.substr(2) : text;
  } else {
    directory = text.substr(0, slash + 1);
    name = text.substr(slash + 1);
  }
  const std::string full = NormaliseDialogDirectory(directory, ProgramDirectory());
  // A name no listing would show is not taken either.
  if (full.empty() || !DialogCanList(name) || name == "..") return {};
  return WithSlash(full) + name;
}

bool AskOverwrite() {
  return MessageBox(kOverwriteQuestion, kQuestionBox) == 1;
}

// A file of the list chosen (double click, or OK with it selected): true and
// the path when the dialog is done.
bool ChooseListedFile(std::string& result) {
  // The selection is checked against the names because it is 0 when nothing is selected. The file
  // is examined again, as it may have gone since the listing.
  FileDialogState& s = g_file_dialog;
  const long item = Region(fdr::kFileList).state;
  if (item < 1 || size_t(item) > s.files.size()) return false;
  const std::string path = s.directory + s.files[size_t(item - 1)];
  if (Examine(path) != PathIs::kFile) {
    MessageBox(std::string(kCouldNotLocate) + path, kMessageKind);
    return false;
  }
  if (s.mode == file_dialog_mode::kSaveAs && !AskOverwrite()) return false;
  result = path;
  return true;
}

void EnterListedDirectory() {
  FileDialogState& s = g_file_dialog;
  const long item = Region(fdr::kDirectoryList).state;
  if (item < 1 || size_t(item) > s.directories.size()) return;
  // The path is joined into a string of its own before the call, because ListSearch clears
  // s.directories. Choosing ".." passes a path like "C:\DOS\..", left to NormaliseDialogDirectory
  // to resolve. A listed name holds no wildcard, so the present pattern is kept.
  ListSearch(s.directory + s.directories[size_t(item - 1)]);
}

// Keeps a selection in one list at a time, so that OK has a single meaning. Returning early when
// nothing is selected or marked saves a needless redraw.
void ClearListSelection(int region) {
  if (Region(region).state == 0 &&
      g_overlay.lists[size_t(Region(region).value)][list_field::kMarkedCount] == 0)
    return;
  ListBox(5, region);
  Region(region).state = 0;
  Region(region).redraw = 1;
}

// OK with the field edited. True and the result when the dialog is done.
bool TakeTypedText(std::string& result) {
  FileDialogState& s = g_file_dialog;
  // A copy is needed, since ListSearch rewrites the field while this text is still in use.
  const std::string text = Region(fdr::kField).label;
  if (s.mode == file_dialog_mode::kChangeDir) {
    // The directory is checked without touching the lists or the field, as the dialog closes on
    // success. On failure RecoverListing rebuilds the window's listing before the message appears,
    // and validation_failed tells that apart from a success.
    s.validate_only = true;
    s.validation_failed = false;
    const bool ok = ListSearch(text) && !s.validation_failed;
    s.validate_only = false;
    if (ok) {
      result = s.directory;
      return true;
    }
    MessageBox(kInvalidDirectory, kMessageKind);
    return false;
  }
  const std::string path =
      HasWildcard(text) || EndsWith(text, "\\") ? std::string() : TypedPath(text);
  // When the dialog keeps to one directory, a name elsewhere is only listed
  // (which brings the listing back to that directory).
  const bool allowed = s.only_directory.empty() ||
                       Upper(path.substr(0, path.rfind('\\') + 1)) == Upper(s.only_directory);
  // An empty path or one outside the permitted directory is not looked up at all and falls through
  // to the listing at the end. An existing directory typed without a wildcard arrives there too
  // and is opened.
  const PathIs what = path.empty() || !allowed ? PathIs::kOther : Examine(path);
  if (what == PathIs::kFile) {
    if (s.mode == file_dialog_mode::kSaveAs && !AskOverwrite()) return false;
    result = path;
    return true;
  }
  if (what == PathIs::kMissing) {
    // Opening accepts a name that does not exist, so callers must be ready for a path without a
    // file. Save As takes it only when the file can be created; otherwise the text is tried as a
    // directory.
    if (s.mode != file_dialog_mode::kSaveAs || TryCreateNewFile(path) == DosError::kNone) {
      result = path;
      return true;
    }
  }
  ListSearch(text);
  return false;
}

// Edited text comes first, then a selected directory, then a selected file. When choosing a
// directory, OK therefore enters a selected one first, and with nothing selected returns the one
// being listed.
bool ActOnOk(std::string& result) {
  FileDialogState& s = g_file_dialog;
  if (Region(fdr::kField).label != s.reference) return TakeTypedText(result);
  if (Region(fdr::kDirectoryList).state > 0) {
    EnterListedDirectory();
    return false;
  }
  if (Region(fdr::kFileList).state > 0 && s.mode != file_dialog_mode::kChangeDir)
    return ChooseListedFile(result);
  if (s.mode == file_dialog_mode::kChangeDir) {
    result = s.directory;
    return true;
  }
  return false;
}

// Runs after each poll that did not end the dialog and acts once per changed text. Typing ":"
// after "C:\DOS\d" gives "D:", which is listed at once, while other aids just replace the text.
void CheckTypingAids() {
  FileDialogState& s = g_file_dialog;
  const std::string& text = Region(fdr::kField).label;
  if (text == s.examined) return;
  s.examined = text;
  const TypingAid aid = ApplyTypingAids(text);
  if (!aid.changed) return;
  if (aid.list_now) {
    ListSearch(aid.text);
    return;
  }
  SetField(aid.text);
}

}  // namespace

// ---------------------------------------------------------------------------
// [SECTION] Entry points
// ---------------------------------------------------------------------------

std::string FileDialog(int mode, std::string_view search_path, int& x, int& y,
                       std::string_view only_directory) {
  if (mode < file_dialog_mode::kOpenFile || mode > file_dialog_mode::kBrowseDisk) return {};
  // Refused before the reset below, which would otherwise wipe the state of the dialog already
  // running.
  if (g_file_dialog.open) return {};  // one file dialog at a time
  // The requested mode is kept for the title and the help page; from here on browsing behaves as
  // opening.
  const int title = mode;
  if (mode == file_dialog_mode::kBrowseDisk) mode = file_dialog_mode::kOpenFile;
  ResetFileDialogState();
  FileDialogState& s = g_file_dialog;
  s.mode = mode;
  if (!only_directory.empty()) {
    // The checks come before anything on the screen is kept or changed, so returning here needs no
    // clean-up.
    const std::string only = NormaliseDialogDirectory(only_directory, ProgramDirectory());
    // A directory that cannot be listed leaves nothing to choose.
    if (only.empty() || !DirectoryExists(only)) return {};
    s.only_directory = WithSlash(only);
  }
  LoadIcons();

  // A full file name gives the pattern of its extension and the pending name.
  std::string search(search_path);
  // (A search path naming an existing directory is listed as that directory.)
  const std::string as_directory = NormaliseDialogDirectory(search, ProgramDirectory());
  const bool is_directory =
      !search.empty() && !as_directory.empty() && DirectoryExists(as_directory);
  // "C:\DOS\README.TXT" sets the pattern to "*.TXT", the pending name to "README.TXT" and the
  // search to "C:\DOS". A name without a three-letter extension leaves the pattern as it was.
  if (!HasWildcard(search) && search.size() >= 4 && !is_directory) {
    if (search[search.size() - 4] == '.') s.pattern = "*." + search.substr(search.size() - 3);
    const size_t slash = search.rfind('\\');
    if (slash != std::string::npos) {
      s.pending_name = search.substr(slash + 1);
      search = search.substr(0, slash);
    }
  }
  if (search.empty()) search = ProgramDirectory() + "*.*";

  // The caller's x and y are changed as well, so they hold the real corner afterwards. This must
  // precede KeepScreenArea, which has to cover the final position including the shadow.
  AlignFileDialog(x, y);
  s.x = x;
  s.y = y;
  KeptOverlay beneath = KeepOverlay(kFileDialogOverlay);
  KeptScreenArea screen = KeepScreenArea(kFileDialogScreen, x, y, x + 373, y + 270);
  BusyPointer(true);
  BusyPointer(false);
  BuildWindow(title);
  // Must be set before the first listing: ListSearch updates the lists and drop-downs only while
  // the dialog counts as open.
  s.open = true;
  DeleteStore(kDriveStore);
  // The drives are collected before the directory is listed, so that ListSearch can find and
  // select the current one.
  BuildDriveStore();
  ListSearch(search);
  // Draws the window without reading keys or presses, before the caret is placed in the field.
  PollEvent(3);
  EditTextField(field_command::kFocus, 0);
  EditTextField(79, 1);  // End

  std::string result;
  for (;;) {
    const int code = PollEvent(0);
    // An error that is pending ends the dialog with the result still empty, just as Cancel does.
    if (UnexpectedErrorPending()) break;
    bool done = false;
    switch (code) {
      case fdr::kFileList:
        ClearListSelection(fdr::kDirectoryList);
        if (g_events.click_kind == kDoubleClick && s.mode != file_dialog_mode::kChangeDir)
          done = ChooseListedFile(result);
        break;
      case fdr::kDirectoryList:
        ClearListSelection(fdr::kFileList);
        if (g_events.click_kind == kDoubleClick) EnterListedDirectory();
        break;
      case fdr::kPath: {
        const long item = Region(fdr::kPath).state;
        // The last level is the directory already shown, so choosing it does nothing. For "C:\",
        // "WIN", "SYSTEM", item 2 lists "C:\WIN\" with the present pattern.
        if (item >= 1 && size_t(item) < s.levels.size()) {
          std::string chosen = s.levels[0];
          for (long n = 2; n <= item; ++n)
            chosen += s.levels[size_t(n - 1)] + "\\";
          ListSearch(chosen + s.pattern);
        }
        break;
      }
      case fdr::kDrive: {
        const long item = Region(fdr::kDrive).state;
        const std::vector<std::string>& drives = s.drives;
        // Choosing the current drive again is ignored, which keeps the directory. Another drive is
        // passed as "D:", and NormaliseDialogDirectory makes that its root.
        if (item >= 1 && size_t(item) <= drives.size() &&
            std::toupper(static_cast<unsigned char>(drives[size_t(item - 1)][0])) != s.directory[0])
          ListSearch(drives[size_t(item - 1)].substr(0, 2));
        break;
      }
      case fdr::kOk:
        done = ActOnOk(result);
        break;
      case fdr::kHelp:
        ShowHelpAt(kTitles[title], x + 20, y + 20);
        break;
      case fdr::kCancel:
        result.clear();
        done = true;
        break;
      default:
        break;
    }
    if (done) break;
    CheckTypingAids();
  }

  // Choosing, cancelling and an error all leave through here, so the stores, overlay and screen
  // area are dealt with once for every way out of the loop.
  s.open = false;
  // The stores are the dialog's own: none is left in the program directory.
  for (std::string_view store : {kFileStore, kDirectoryStore, kPathStore, kDriveStore})
    DeleteStore(store);
  PutBackOverlay(beneath);
  PutBackScreenArea(screen);
  return result;
}

// Gives other modules the same listing step. It writes the stores even when no dialog is open, and
// they are not deleted here.
bool ListFileDialogSearch(std::string_view search) {
  return ListSearch(std::string(search));
}

// Takes the position by value, so the alignment done by FileDialog does not reach the caller.
std::string ChooseWithFileDialog(int mode, const std::string& search_path, int x, int y) {
  return FileDialog(mode, search_path, x, y, "");
}

// "C:\DOS\EDIT.COM" starts the dialog at "C:\DOS\*.*". With a blank or a quote in the command line
// the last backslash may belong to an argument, so the search stays empty and the program
// directory is listed.
std::string BrowseForProgramOf(const std::string& command_line, int x, int y) {
  std::string search;
  const size_t slash = command_line.rfind('\\');
  if (command_line.find_first_of(" \"") == std::string::npos && slash != std::string::npos)
    search = command_line.substr(0, slash + 1) + "*.*";
  return ChooseWithFileDialog(file_dialog_mode::kBrowseDisk, search, x, y);
}
