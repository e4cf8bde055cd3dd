#pragma once
// The File Manager's directory listing: a path typed or chosen by the user
// becomes the contents of one of the two panes. The source pane (upper) lists
// the directories and files of its directory, the target pane (lower) only
// its sub-directories. Every entry becomes one ItemRecord in the pane's list
// store ("toplist.tmp", "botlist.tmp" in the program directory):
//   icon     "folderc.ico" for directories; the association's icon, or
//            "dosico.ico" for programs and batch files without one; else none
//   text 1   the name as the host stores it, shown: characters the fonts
//            cannot draw become "?", and a name longer than the field ends
//            in "~" at its 80th character
//   text 2   date "MM-DD-YY" (empty when it cannot be read)
//   text 3   size in decimal digits (empty for directories)
//   text 4   kind text: "<directory>", "Program File", "Batch File", a
//            described program's description or an association's title
//   key      kind code (below); mark 1 when the entry is marked
//
// Beside the records the listing keeps, for every record, the entry's host
// name, kind, 64-bit size and identity (device and inode, from lstat), so
// that operations reach exactly the listed file whatever its name holds
// (blanks, quotes, "\", "*", control characters, 255 bytes, two names that
// differ only in case). Operations use the kept host name, never the shown
// text.
//
// Kinds come from lstat and stat, never from opening the file: a symbolic
// link is listed as what it points to; FIFOs, sockets, devices and dangling
// links are listed as files of size 0 (system entries, shown only with
// setting 9). A regular file with an execute bit that begins with an ELF
// header or "#!" is a host program (kind -2).
//
// Every entry of a directory is listed (no limit on the count). Sorting by
// name is a stable sort comparing names in lower case (ASCII letters), padded
// with blanks, by character code, so the order is the one a bubble sort over
// the directory order gives. The source pane sorts so when its sort drop-down
// says "Name"; the target pane always does.
//
// The status line is built from figures kept from the last listing or
// operation (FormatStatusLine makes no file-system call), so a slow or dead
// mount never stalls the window's loop.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_error.h"

// ---- Panes, stores, regions --------------------------------------------------

// The panes. A type of its own, so that the File Manager's ListDirectory
// never meets the platform's (platform/dos_listing.h) by a stray number.
enum class Pane : uint8_t { kSource = 0, kTarget = 1 };

inline constexpr std::string_view kSourceListStore = "toplist.tmp";
inline constexpr std::string_view kTargetListStore = "botlist.tmp";
// Item stores of the directory drop-downs (source, target).
inline constexpr std::string_view kSourceDirectoryStore = "fmdirdd1.tmp";
inline constexpr std::string_view kTargetDirectoryStore = "fmdirdd2.tmp";

inline constexpr std::string_view kFolderIconFile = "folderc.ico";
inline constexpr std::string_view kProgramIconFile = "dosico.ico";
// "NAME.ov" beside a program "NAME.EXE" describes it (see ClassifyFile).
inline constexpr std::string_view kDescriptionExtension = ".ov";

// The regions of each pane in the "mainfm" layout.
struct PaneRegions {
  int drive_dropdown = 0;
  int directory_dropdown = 0;
  int path_field = 0;
  int scroll_bar = 0;
  int list = 0;
};
inline constexpr PaneRegions kSourcePaneRegions{3, 5, 10, 13, 48};
inline constexpr PaneRegions kTargetPaneRegions{22, 26, 20, 18, 49};
inline constexpr int kSourceVisibleRows = 12;
inline constexpr int kTargetVisibleRows = 6;
// The drive root and at most 20 path components.
inline constexpr int kMaxDirectoryItems = 21;

// ---- Kinds --------------------------------------------------------------------

inline constexpr int16_t kUnknownKind = 0;  // also: not yet looked up
inline constexpr int16_t kDirectoryKind = -1;
inline constexpr int16_t kProgramKind = -2;           // EXE, COM, BAT, host program
inline constexpr int16_t kDescribedProgramKind = -3;  // with a program description file
// A positive kind is the record number of the file's association.

inline constexpr std::string_view kDirectoryKindText = "<directory>";
inline constexpr std::string_view kProgramKindText = "Program File";
inline constexpr std::string_view kBatchKindText = "Batch File";

// ---- Status texts ----------------------------------------------------------------

inline constexpr std::string_view kGettingListStatus = "Getting file list...";
inline constexpr std::string_view kSortingStatus = "Sorting files...";
inline constexpr std::string_view kGatheringStatus = "Gathering file information...";
inline constexpr std::string_view kDiskErrorStatus = "Disk Error";
inline constexpr std::string_view kDiskRemovedMessage = "Disk has been removed, aborting.";

// ---- State ----------------------------------------------------------------------

// What the listing keeps beside record n of a pane's store (entries[n - 1]).
struct ListedEntry {
  std::string host_name;  // exactly as the host stores it; ".." for the parent
  int16_t kind = kUnknownKind;
  bool directory = false;
  bool host_program = false;  // a regular file with an execute bit (header not yet read)
  int64_t size = 0;           // bytes of a regular file (what a link points to); else 0
  uint64_t device = 0;        // identity of the entry itself (lstat: the link for a link)
  uint64_t inode = 0;
  uint16_t dos_date = 0;  // (year-1980)<<9 | month<<5 | day; 0 unknown
};

struct PaneListing {
  std::string path;  // the directory listed: full DOS path ending in "\" ("C:\TOOLS\")
  std::string mask;  // "*.*" or the mask the path gave ("*.txt")
  std::vector<ListedEntry> entries;  // in record order
  long top_offset = 0;               // scroll position kept when the same directory is re-read
};

struct FileListState {
  std::array<PaneListing, 2> panes;  // [Pane::kSource], [Pane::kTarget]
  // Source pane totals (64-bit).
  int64_t total_bytes = 0;
  int64_t selected_bytes = 0;
  long marked_count = 0;  // marked entries of the source list
  // Free space of the source path's file system, from the last listing or
  // operation; free_known false when it could not be determined.
  int64_t free_bytes = 0;
  bool free_known = false;

  bool quick_listing = false;  // check box 34: association lookups deferred to a click
  bool sort_by_name = true;    // sort drop-down item 1 "Name"; false "{no sort}"

  // Shows a status text while a listing runs (the window's status line);
  // nullptr shows nothing.
  void (*show_status)(std::string_view text) = nullptr;
  // Tells the user a message (OK); nullptr shows a message box.
  void (*tell_user)(std::string_view text) = nullptr;
  // Records written into the stores and entries read by the last listing
  // (for tests and benchmarks).
  long records_written = 0;
};
extern FileListState g_filelist;
// Forgets both panes and every figure; keeps the two hooks.
void ResetFileListState();
inline PaneListing& ListingOf(Pane pane) {
  return g_filelist.panes[static_cast<size_t>(pane)];
}

// ---- Operations ------------------------------------------------------------------

// Lists a path in a pane. Path forms: "" (the
// current directory of the current drive), ".." (the parent of the pane's
// directory), "X:" alone or followed by a path, a relative or absolute
// directory, optionally followed by "\" and a mask holding "*" or "?". A
// directory that cannot be entered lists the drive's current directory. The
// pane's path becomes the directory listed; its store is rewritten, the
// pane's controls (scroll bar range, drive and directory drop-downs, path
// field) are brought in step when the current overlay has them, and for the
// source pane the totals are recomputed, the selected bytes reset and the
// free space read again. Setting 9 adds hidden and system entries.
// Returns 1 when a disk failure diverted the listing (to the current
// directory after "Disk has been removed, aborting." when the failing drive
// is the drive of either pane, else silently to the pane's previous path),
// else 0.
int ListDirectory(std::string_view path, Pane pane);

// The path a window opened on `start_path` (a FileMan shortcut, the Home
// Folders item) lists: the path itself, or, when its directory is not there,
// the nearest parent that is (the drive's root at worst) with the mask kept,
// after telling the user which directory was not found and what is shown.
// A drive that does not answer is left to the listing's own diversion.
std::string StartListingPath(std::string_view start_path);

// The kind code of a file and its kind text. The name is the host name; the
// directory a full DOS directory ending in "\". An empty directory means the
// source pane's path and loads the icon; then, with quick listing on, the
// association lookup by extension is left out (and so is reading a host
// program's first bytes). With load_icon the icon is placed in the item
// record buffer (g_item_buffer): the association's, or "dosico.ico" for a
// program without one, or all zeros.
//   no "." in the name        0 (unless a host program)
//   "EXE", "COM"              -2 "Program File"; -3 and the description when
//                             NAME.ov's first line "NAME,description" names it
//   "BAT"                     -2 "Batch File"
//   a host program            -2 "Program File"
//   for the three above the association by program path (directory + name)
//   gives the kind text and icon; any other extension is looked up by
//   extension: its record number, title and icon, or 0.
int16_t ClassifyFile(std::string_view host_name, std::string& kind_text, std::string_view directory,
                     bool load_icon);

// "MM-DD-YY" of a DOS date word; "" for 0 or a date that cannot be.
std::string DateTextOf(uint16_t dos_date);
// The date text of the first entry matching the DOS path under every
// attribute, or "" when none matches.
std::string FileDateText(std::string_view dos_path);

// Decimal digits with "," every three digits from the right ("1,234,567").
std::string GroupedNumber(int64_t value);

// The figures of the status line and the text they give:
//   nothing marked, quick listing off   N file(s)  T bytes  F bytes free
//   nothing marked, quick listing on    N file(s)  F bytes free
//   marked, quick listing off           n selected  S bytes
//   marked, quick listing on            n selected
//   free space unknown                  Disk Error
struct StatusFigures {
  long entries = 0;
  long marked = 0;
  int64_t total_bytes = 0;
  int64_t selected_bytes = 0;
  int64_t free_bytes = 0;
  bool free_known = false;
  bool quick_listing = false;
};
std::string StatusLineText(const StatusFigures& figures);
// The status line of the window from g_filelist (no file-system call).
std::string FormatStatusLine();
// Reads the free space of the source pane's directory again (after a file
// operation); false when it cannot be determined.
bool RefreshFreeSpace();

// Free bytes of a drive (64-bit); -1 when the drive does not answer.
int64_t DriveFreeBytes(char drive);

// The program description file of a program "NAME.EXE" in a DOS directory:
// NAME.ov's first line, "NAME,description". True and the description when
// the upper-cased start of the program's name equals the first item over
// its length.
bool ReadProgramDescription(std::string_view directory, std::string_view host_name,
                            std::string& description);

// The text a host name is shown as in text field 1 (see above).
std::string ShownName(std::string_view host_name);
// The name order of the listing: negative, 0 or positive.
int CompareListedNames(std::string_view a, std::string_view b);

// Selection bookkeeping of the source pane, record n counted from 1: the
// entry's size added to or taken from the selected bytes, as a click that
// marked or unmarked it. single_selection: the selected bytes become the
// entry's size, or 0.
void NoteMarkChange(long record, bool now_marked, bool single_selection);
// Every entry but ".." marked (selected bytes = total bytes), or none.
void NoteAllMarked();
void NoteNoneMarked();

// The path that lists the directory of record n (from 1): ".." for the
// parent, else the pane's path and the host name. "" when the record is no
// directory, or its name holds a "\" (which a DOS path would read as a
// separator, so that another directory would be listed) or a line break
// (the pane's path goes into line-based files, such as the resume file).
std::string SubdirectoryPath(Pane pane, long record);
// The entry kept beside record n of a pane (from 1); nullptr when out of range.
const ListedEntry* ListedEntryAt(Pane pane, long record);
// Stores a kind found later (a click with quick listing on) beside record n
// and in the pane's store.
// With an icon, it is written into the record too.
DosError StoreEntryKind(Pane pane, long record, int16_t kind, std::string_view kind_text,
                        const std::array<uint8_t, 198>* icon = nullptr);
