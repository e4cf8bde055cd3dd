#pragma once
// The file dialog: the system's one dialog for choosing a file or a
// directory. Four modes:
//
//   mode  title          result
//   1     "Open File"    an existing file chosen in the list, or the path typed
//   2     "Save As"      a name to write; an existing file only after
//                        "Overwrite existing file?" was answered Yes
//   3     "Change Dir"   a directory, full path ending in "\"
//   4     "Browse Disk"  as mode 1
// Cancel gives "". The dialog is modal and builds its regions in code
// (region set "filedlg"); what lies beneath is saved in "filedlg.bin".
//
// Window at (x, y), aligned to text cells: title (x, y)-(x+369, y+18), frame
// to (x+369, y+266), shadow to (x+373, y+270).
//
//   region  control                              code  key
//   1       file-name field (x+10, y+23)-(x+359, y+39)
//   2-4     the file list's scroll bar and arrows
//   5       file list, 11 rows                   5
//   6-8     the directory list's scroll bar and arrows
//   9       directory list, 7 rows               9
//   11      path drop-down "Directory:"          11
//   13      drive drop-down "Drive:"             13
//   14/15/16  OK, Help, Cancel                   14-16 Enter, F1, Esc
//
// Lists (item stores in the program directory): "filedlg1.lst" the regular
// files matching the pattern, "filedlg2.lst" the subdirectories (".." first
// below a root), "filedlgr.lst" the levels of the path, "filedlgd.lst" the
// drives of the drive map (floppies with their size and capacity, CD-ROM
// drives as "{cd-rom}", the others with their volume label). Names are shown
// as the host stores them and sorted by their capitals; the host name of every
// record is kept beside it, so a name is chosen exactly as it is on disk.
// Names no DOS path could carry ("\", ":", "*", "?", quotes, "<", ">", "|",
// control characters) are not listed. A FIFO, socket or device is never a
// file here: it is neither listed nor opened, and the dialog opens nothing at
// all (it looks at entries with stat). At most 2000 files and 1000
// directories are listed, the first ones in name order.
//
// The path returned keeps the case the user chose or typed; a path typed
// without a drive is taken from the program directory. Save As checks a new
// name by creating it exclusively (never through a link) and removing what it
// made. The process's current drive and directory are never changed.
//
// Typing aids, applied whenever the field's text changed:
//   ends in a letter and ":"            the root of that drive is listed
//   a character typed after "*.*"       replaces the pattern
//   ends in "\."                        becomes "\*." (a pattern starts)
//   ends in "*.."                       the parent directory is listed
//   "." typed after a name with an      clears the extension
//   extension
//   a character typed after "\*.xxx"    replaces the pattern

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace file_dialog_mode {
inline constexpr int kOpenFile = 1, kSaveAs = 2, kChangeDir = 3, kBrowseDisk = 4;
}

namespace file_dialog_region {
inline constexpr int kTitle = 0, kField = 1, kFileBar = 2, kFileList = 5, kDirectoryBar = 6,
                     kDirectoryList = 9, kDirectoryLabel = 10, kPath = 11, kDriveLabel = 12,
                     kDrive = 13, kOk = 14, kHelp = 15, kCancel = 16, kShadow = 49, kFrame = 50;
}

inline constexpr std::string_view kFileStore = "filedlg1.lst";
inline constexpr std::string_view kDirectoryStore = "filedlg2.lst";
inline constexpr std::string_view kPathStore = "filedlgr.lst";
inline constexpr std::string_view kDriveStore = "filedlgd.lst";
inline constexpr std::string_view kFileDialogOverlay = "filedlg";
inline constexpr std::string_view kFileDialogScreen = "filedlg.bin";
inline constexpr int kMaxDialogFiles = 2000;
inline constexpr int kMaxDialogDirectories = 1000;
inline constexpr int kFileDialogWidth = 369, kFileDialogHeight = 266;

inline constexpr std::string_view kOverwriteQuestion = "Overwrite existing file?";
inline constexpr std::string_view kCouldNotLocate = "Could not locate file:||";
inline constexpr std::string_view kInvalidDirectory = "Invalid directory.";

// Characters the file-name field refuses.
inline constexpr std::string_view kRefusedFieldCharacters = "\" /<>[]+=|;";

struct FileDialogState {
  bool open = false;
  int mode = 0;
  int x = 0, y = 0;
  std::string directory;        // full DOS path ending in "\"
  std::string pattern = "*.*";  // the filter
  std::string pending_name;     // shown in the field after the next listing
  std::string good_directory;   // of the last listing that succeeded
  std::string good_pattern;
  std::string only_directory;  // when set, the one directory offered ("\" at the end)
  std::string reference;       // directory + pattern as the last listing wrote it
  bool validate_only = false;  // a listing only checks the directory
  bool validation_failed = false;
  std::vector<std::string> files;        // host names of filedlg1.lst's records
  std::vector<std::string> directories;  // of filedlg2.lst (".." included)
  std::vector<std::string> levels;       // the path drop-down's items as texts
  std::vector<std::string> drives;       // the drive drop-down's texts, read once at opening
  std::string examined;                  // the field text the typing aids saw last
  std::array<uint8_t, 198> folder_icon{};
  std::array<uint8_t, 198> fixed_icon{}, cdrom_icon{}, floppy_icon{}, floppy35_icon{};
  long listings = 0;  // listings made, for tests
};
extern FileDialogState g_file_dialog;
void ResetFileDialogState();

// Runs the dialog. The search path may be a directory, a directory with a
// pattern ("C:\DOS\*.EXE"), a pattern alone ("*.exe"), a full file name or
// empty (the program directory). x and y come back aligned. With
// only_directory (for instance the program directory, for a name that is
// stored as a bare name) nothing but that directory is listed or accepted:
// no subdirectories, only its drive, and a typed name elsewhere only lists
// that directory again.
std::string FileDialog(int mode, std::string_view search_path, int& x, int& y,
                       std::string_view only_directory = "");
// The same for callers that keep no position (a hook of the File Manager or
// another dialog).
std::string ChooseWithFileDialog(int mode, const std::string& search_path, int x, int y);
// Browse Disk for a program to put on a command line: it starts in the
// directory the current command line names when that is one plain DOS path
// (no blank, no quote), else in the program directory.
std::string BrowseForProgramOf(const std::string& command_line, int x, int y);

// ---- Pieces, for tests ---------------------------------------------------------

// One listing of a search path as the dialog makes it: the stores, the kept names and
// the state (also without the window, for tests and benchmarks). False when
// even the fallback could not be listed.
bool ListFileDialogSearch(std::string_view search);

// The window position aligned to text cells (kept on the screen).
void AlignFileDialog(int& x, int& y);
// A directory typed or given, made absolute: from the program directory
// without a drive, the drive's root for "X:", "." and ".." resolved, no
// trailing "\" but at a root. "" when it cannot be a DOS path.
std::string NormaliseDialogDirectory(std::string_view directory,
                                     std::string_view program_directory);
// Whether a host name may appear in the dialog's lists.
bool DialogCanList(std::string_view host_name);
// The text a host name is shown as: undrawable characters as "?", cut to 80
// characters with a final "~".
std::string DialogShownName(std::string_view host_name);
// The typing aids on a field's text: the corrected text, and whether the
// field is then to be listed at once.
struct TypingAid {
  std::string text;
  bool list_now = false;
  bool changed = false;
};
TypingAid ApplyTypingAids(std::string_view text);
// The texts of the drive drop-down, in order, from the drive map.
std::vector<std::string> DialogDriveTexts();
