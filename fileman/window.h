#pragma once
// The File Manager window and its command loop.
//
// The window lies at (50, 15)-(594, 447) on the desktop; its hit regions
// come from the layout "mainfm" (data/layouts/mainfm.lay). Two panes: the
// source pane (upper) lists the files and directories of the source
// directory, the target pane (lower) the sub-directories of the target
// directory. File operations act on what is marked in the source list and
// use the target directory as their destination.
//
//   region  control                           command
//   1       menu bar (File, Disk, Options)    the menu item chosen
//   3 / 22  source / target drive drop-down   list the chosen drive
//   5 / 26  source / target directory chain   list the chosen ancestor
//   7       sort drop-down "Name", "{no sort}" the order of the next listing
//   8 / 29  Go buttons                        open / list what the path field names
//   10 / 20 source / target path fields       the shortcuts follow the focus
//   13 / 18 scroll bars (arrows 11, 12 / 16, 17)
//   23, 24  Make Dir button and its name field
//   28      target-pane control for Alt+S     nothing
//   30, 31  Find..., Association..
//   34, 35  Quick listing, Multiple selection check boxes
//   36, 37  Select All, Deselect All
//   41, 42  Help and Close, beside the title
//   43..46  Start, Options, status line (45), Swap
//   48, 49  source list "toplist.tmp", target list "botlist.tmp"
//
// Shortcuts of the pane that has the focus (SetPaneHotkeys): Alt+D its drive
// drop-down, Alt+I its directory chain, Alt+S the sort drop-down (source) or
// region 28 (target), Up and Down its scroll arrows, Enter its Go button (the
// Make Dir button while the new-directory field has the focus).
//
// Mouse in the source list (rows from its own geometry):
//   left click          marks the entry (without Multiple: at most one mark,
//                       none at first, so the status line can count files)
//   two left clicks     on one row within 0.25 s, with an idle poll between
//                       them: a directory is listed, a file opened
//   right click         marks it and shows the file pop-up (Open With...
//                       there for programs and files with an association)
//   any other buttons   the open-with pop-up
//
// The status line is worked out again only after an event that can have
// changed it (a code, a key, a click, a field's text); an idle poll touches
// no file, so a slow or dead network drive never stalls the window and an
// idle File Manager costs no more than the idle desktop.
//
// After a restart into the window the saved regions and the resume file
// bring back both paths; both panes are read again (so that every entry is
// known by its host name) and what was marked is marked again. A list store
// that fails is opened afresh; a second failure within a second closes the
// window. Any other unexpected failure closes the window and the desktop
// tells its number.
//
// The windows and commands of later parts of the File Manager are reached
// through FileManagerHooks; one left empty does nothing.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fm_region {
inline constexpr int kTitle = 0, kMenuBar = 1, kSortLabel = 2, kSourceDrive = 3, kSourceDir = 5,
                     kSort = 7, kSourceGo = 8, kSourcePath = 10, kSourceUp = 11, kSourceDown = 12,
                     kSourceScroll = 13, kTargetUp = 16, kTargetDown = 17, kTargetScroll = 18,
                     kTargetPath = 20, kTargetDrive = 22, kMakeDir = 23, kNewDirName = 24,
                     kTargetDir = 26, kTargetSortKey = 28, kTargetGo = 29, kFind = 30,
                     kAssociations = 31, kQuickListing = 34, kMultiple = 35, kSelectAll = 36,
                     kDeselectAll = 37, kHelp = 41, kClose = 42, kStart = 43, kOptions = 44,
                     kStatus = 45, kSwap = 46, kShadow = 47, kSourceList = 48, kTargetList = 49,
                     kBackground = 50;
}

// Pull-down menus of the window: menu numbers and their items.
namespace fm_menu {
inline constexpr int kFile = 0, kDisk = 1, kOptions = 2;
inline constexpr int kOpen = 1, kMove = 2, kCopy = 3, kDelete = 4, kRename = 5, kEncrypt = 6,
                     kDecrypt = 7, kFindFiles = 8, kChangeDir = 9, kCreateDir = 10,
                     kCloseWindow = 11;
inline constexpr int kCopyDisk = 1, kFormatDisk = 3;
inline constexpr int kAssociations = 1, kFileManagerOptions = 2;
}  // namespace fm_menu

// File operations (their numbers are those of the file-operation module).
namespace fm_operation {
inline constexpr int kMove = 1, kCopy = 2, kDelete = 3, kRename = 4, kMakeDirectory = 5;
}

inline constexpr std::string_view kFileManagerLayout = "mainfm";
inline constexpr std::string_view kFileManagerOverlay = "mainfm";  // the desktop beneath
inline constexpr std::string_view kScreenHalf1 = "mainfm1.tmp";
inline constexpr std::string_view kScreenHalf2 = "mainfm2.tmp";
inline constexpr std::string_view kSourceStore = "toplist.tmp";
inline constexpr std::string_view kTargetStore = "botlist.tmp";
inline constexpr std::string_view kSortStore = "fmsortdd.tmp";
inline constexpr std::string_view kFindResumeLayout = "fmfindrs.ovl";
inline constexpr std::string_view kFindList = "fmfind.lst";
inline constexpr std::string_view kFileManagerHelpTopic = "File Manager";
inline constexpr int kFileManagerHelpX = 25, kFileManagerHelpY = 170;
inline constexpr int kWindowWidth = 544, kWindowHeight = 432;
inline constexpr int kShadowDepth = 4;
inline constexpr int kSourceRows = 12, kTargetRows = 6;
inline constexpr double kOpenClickSeconds = 0.25;  // two clicks on one row this close open it

// The four stores of the drive and directory drop-downs.
inline constexpr std::string_view kDropDownStores[4] = {"fmdrvdd1.tmp", "fmdrvdd2.tmp",
                                                        "fmdirdd1.tmp", "fmdirdd2.tmp"};

struct FileManagerState {
  bool open = false;
  bool resumed = false;         // this opening brought back the window of the previous run
  std::string start_directory;  // current directory when the window opened ("C:\TOOLS")
  int x = 50, y = 15;           // window origin
  int column = 9, row = 7;      // its text cell
  double last_click_s = -10;    // seconds since midnight of the last left click in the list
  long last_click_record = 0;   // the record it hit
  bool click_pending = false;   // no idle poll since that click
  std::string status_text;      // what the status line shows
  bool status_refresh = false;  // show the status line again even when unchanged
  bool close_requested = false;
  int seen_field = 0;  // the focused field and its text after the last turn
  std::string seen_text;
  double last_store_recovery_s = -10;
};
extern FileManagerState g_fm_window;
void ResetFileManagerWindow();

// What the window reaches outside itself. The listing and drive services
// are set by RegisterFileManager; the others are filled by the modules that
// provide them, and one left empty does nothing visible.
struct FileManagerHooks {
  // Listing (pane 0 source, 1 target); true when the listing fell back after
  // a disk failure.
  bool (*list_directory)(const std::string& path, int pane) = nullptr;
  std::string (*status_line)() = nullptr;
  void (*build_drive_list)() = nullptr;
  // Closing: writes or deletes the drive cache as setting 8 says; a
  // hand-over always writes it.
  void (*close_drive_cache)() = nullptr;
  void (*write_drive_cache)() = nullptr;
  // Kind code of a source-list record classified again (and stored back).
  int (*classify_record)(long record) = nullptr;
  // The host name of a record of a pane's store, as the listing kept it.
  std::string (*record_name)(int pane, long record) = nullptr;
  // Size of a record in bytes.
  int64_t (*record_size)(long record) = nullptr;
  // Selection bookkeeping of the source list: a click that marked or
  // unmarked a record, every entry marked, none.
  void (*note_mark_change)(long record, bool now_marked, bool single_selection) = nullptr;
  void (*note_all_marked)() = nullptr;
  void (*note_none_marked)() = nullptr;

  // File operations 1-5 on what is marked (the file-operation module).
  void (*file_operation)(int operation) = nullptr;
  // Encryption: mode 1 encrypt, 2 decrypt the entry (its host name) of a
  // directory, the key asked for.
  void (*crypt)(int mode, const std::string& directory, const std::string& host_name) = nullptr;

  // Later windows.
  // Find Files (true: after a restart); 1 when a program was handed over.
  int (*find_files)(bool reopen) = nullptr;
  void (*association_chooser)() = nullptr;
  void (*options_dialog)() = nullptr;  // the shell's options
  void (*file_manager_options)(int x, int y) = nullptr;
  void (*copy_disk)() = nullptr;
  void (*format_disk)() = nullptr;
  void (*colour_dialog)(int argument) = nullptr;  // a role above 0, -region below
  // The file dialog: mode 1 a file, 3 a directory; "" when cancelled.
  std::string (*file_dialog)(int mode, const std::string& start, int x, int y) = nullptr;
  // Add to Start menu: mode 0 source record `record`, 2 the source directory.
  void (*add_to_start_menu)(int mode, long record) = nullptr;
  void (*help)(const std::string& topic, int x, int y) = nullptr;
};
extern FileManagerHooks g_fm_hooks;
// The hooks back to what RegisterFileManager sets (the later windows empty).
void ResetFileManagerHooks();

// Registers the File Manager with the desktop (its File Manager button, the
// Quick Start button, FileMan shortcuts and the return after a restart).
void RegisterFileManager();

// Opens the window on the start path ("" the current directory), or brings
// back the previous run's window when the shell resumes into it, and runs it
// until it is closed. Returns when the window is closed.
void OpenFileManager(const std::string& start_path);

// Gives the pane shortcuts to the pane that has the focus.
void SetPaneHotkeys();

// One turn of the command loop after a poll that gave `code`; false once the
// window is to close. Exposed for tests.
bool RunFileManagerTurn(int code);

// The path-field typing aids for a field's text after an edit: the text the
// field is to hold and whether it is then to be opened as if Go had been
// pressed. Exposed for tests.
struct PathFieldAid {
  std::string text;
  bool go = false;
  bool changed = false;
};
PathFieldAid ApplyPathFieldAids(std::string_view text, bool source_field);

// The record of a list under the pointer's y, from the list box's geometry
// (its top, the 16-pixel rows and its top offset); 0 when outside the rows
// or the list is empty. A row below the last item gives the last item, the
// one the list box marks there.
long ListRecordAt(int list_region, int y);

// "No association exists for "NAME".||Click 'Association..' to choose or
// create one."
std::string NoAssociationMessage(std::string_view name);
