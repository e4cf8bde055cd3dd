#pragma once
// The File Manager's file operations: move and copy the marked entries of the
// source pane into the target directory, delete the marked entries, rename the
// marked entry, and create a directory in the source directory. Each is one
// call; confirmations and errors go through message boxes, progress through
// the window's status line, and ESC stops a run (inside a file too).
//
// Entries are named by the host name the listing kept beside each record,
// never by the text the pane shows, so every name the host can hold (blanks,
// quotes, "\", control characters, 255 bytes, names differing only in case)
// reaches exactly its own file. Before an entry is deleted, moved or renamed
// it is checked to still be the file that was listed (device and inode); when
// it is not, nothing is touched and the caller re-reads the pane.
//
// Copy writes each file into a new file beside its destination that takes
// the destination's name only when complete, so an old destination survives
// any failure or ESC and no partial file is left. A copy that replaces a file is synced before the
// rename; new files are synced together once at the end of the run. Move is
// a rename within one file system; across file systems it copies, and deletes
// each source only after its copy is complete and synced. Rename never
// replaces an existing name.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fileman/listing.h"

// Delete moves the marked entries to the desktop's trash (platform/trash.h),
// a marked directory whole after its own question; where no trash can be
// used it deletes them for good (a directory only when empty) and its
// question says so.
inline constexpr std::string_view kDeleteToTrashQuestion = "OK to DELETE selected files?";
inline constexpr std::string_view kDeleteForGoodQuestion =
    "No trash here: files will be DELETED FOR GOOD. OK?";

// Operation numbers.
inline constexpr int kMoveOperation = 1;
inline constexpr int kCopyOperation = 2;
inline constexpr int kDeleteOperation = 3;
inline constexpr int kRenameOperation = 4;
inline constexpr int kMakeDirectoryOperation = 5;

// Confirmation settings consulted (1 = ask).
inline constexpr int kConfirmDeleteSetting = 10;
inline constexpr int kConfirmRemoveDirectorySetting = 11;
inline constexpr int kConfirmMoveSetting = 12;
inline constexpr int kConfirmCopySetting = 13;
inline constexpr int kConfirmOverwriteSetting = 18;

// The rename and create-directory dialog: the File Manager's overlay is kept
// under "fileop", the dialog is the layout "filopwin", the screen beneath is
// kept in "fileop.bin".
inline constexpr std::string_view kFileOpOverlayName = "fileop";
inline constexpr std::string_view kFileOpLayoutName = "filopwin";
inline constexpr std::string_view kFileOpScreenName = "fileop.bin";
inline constexpr int kFileOpX1 = 100, kFileOpY1 = 100, kFileOpX2 = 354, kFileOpY2 = 204;
// Region numbers of the dialog.
inline constexpr int kFileOpTitleRegion = 0;
inline constexpr int kFileOpPromptRegion = 1;
inline constexpr int kFileOpFieldRegion = 2;
inline constexpr int kFileOpOkRegion = 3;
inline constexpr int kFileOpHelpRegion = 4;
inline constexpr int kFileOpCancelRegion = 5;

// One entry of the source pane as the operations need it, in record order.
struct FileOpEntry {
  std::string host_name;   // exactly as the host stores it
  std::string shown_name;  // as the pane shows it; used in messages only
  bool directory = false;  // kind code -1
  bool marked = false;
  int64_t size = 0;
  // The entry's identity when it was listed (lstat); both 0 = not known, so
  // not checked.
  uint64_t device = 0;
  uint64_t inode = 0;
};

// The operations' view of an entry the listing kept.
FileOpEntry FileOpEntryOf(const ListedEntry& listed, bool marked);

// What an operation works on. Paths are full DOS directories ending in "\".
struct FileOpRequest {
  std::string source_path;
  std::string target_path;
  std::vector<FileOpEntry> entries;
  // Confirmation settings 10, 11, 12, 13 and 18 of the configuration.
  bool confirm_delete = true;
  bool confirm_remove_directory = true;
  bool confirm_move = true;
  bool confirm_copy = true;
  bool confirm_overwrite = true;
};

// How the operation reaches the window. Every hook may be left empty.
struct FileOpHooks {
  // Puts the text into the status line and brings it onto the screen.
  void (*show_status)(std::string_view text, void* context) = nullptr;
  // True when ESC is waiting (the hook reads and consumes the key). Without
  // a hook the platform keyboard is read.
  bool (*escape_pressed)(void* context) = nullptr;
  // Shows a message (kind 2) or asks a question (kind 1, 1 = Yes). Without a
  // hook the message box is shown.
  int (*message_box)(std::string_view text, int kind, void* context) = nullptr;
  // Asks for a name in the rename / create-directory dialog: the name comes
  // preset and receives the typed text; false when cancelled. Without a hook
  // the "filopwin" dialog is shown; help_topic is its help.
  bool (*ask_name)(std::string_view title, std::string_view prompt, std::string_view help_topic,
                   std::string& name, void* context) = nullptr;
  // Asks for an encryption key with the password prompt; false when
  // cancelled. Without a hook the password prompt is shown.
  bool (*ask_key)(std::string_view prompt, std::string& key, void* context) = nullptr;
  void* context = nullptr;
};

enum class FileOpOutcome : uint8_t {
  kDone,     // finished or stopped with ESC: re-read the source pane
  kNothing,  // refused or cancelled before anything was touched: leave the pane as it is
  kAborted,  // an aborting failure was reported: leave the pane as it is
  kChanged,  // an entry is no longer the file that was listed: re-read, nothing was touched
};

// Runs file operation 1-5 on the request. The caller re-reads the source pane
// when the outcome is kDone or kChanged.
FileOpOutcome FileOperation(int operation, const FileOpRequest& request,
                            const FileOpHooks& hooks = {});

// The progress text of a move or copy run: "Copying F (3 of 12, 41%)...".
// done_bytes and total_bytes count the whole run; skipped files count as done.
std::string FileOpProgressText(int operation, std::string_view shown_name, int file_number,
                               int file_count, int64_t done_bytes, int64_t total_bytes);

// The message a failure number gives ("Disk Full or I/O error, aborted."),
// and whether it offers a retry (71, 72). Empty for numbers without a message.
struct FileOpErrorMessage {
  std::string text;
  bool retry = false;
};
FileOpErrorMessage FileOpMessageFor(int error_number);

// True when a typed new name can be a name in a directory: not empty, not
// "." or "..", no "\", "/", ":", "*", "?", '"', "<", ">", "|" and no control
// character.
bool IsValidTypedName(std::string_view typed);

// The hooks' message box, or the message box itself (kind 1 asks Yes/No).
int FileOpMessage(const FileOpHooks& hooks, std::string_view text, int kind);
// The hooks' ESC test, or whether ESC is the key waiting on the keyboard.
bool FileOpEscapePressed(const FileOpHooks& hooks);
