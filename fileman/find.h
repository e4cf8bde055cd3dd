#pragma once
// Find Files: searching a directory tree, or every drive, for files whose
// names match a wildcard mask, and the dialog of the File Manager that
// shows the matches, locates one in the source pane or opens it.
//
// The dialog lies at (66, 42)-(608, 329), shadow included; it is built here
// and its covered screen is kept in two halves ("fmfind1.bin", "fmfind2.bin").
//
//   region  control                          shortcut
//   17, 2   Start Dir: button and its field
//   4       file mask
//   5       Stop at first match               Alt+S
//   1       Scan ALL drives/directories       Alt+A
//   6..9    Find, Stop, Locate, Open          Enter, Esc, Alt+L, Alt+O
//   10, 11  Help, Close                       F1, Alt+C
//   16      result list "fmfind.lst" (path, kind), scroll bar 13, arrows 14, 15
//   18      status line: progress, then the number of files found
//
// The search goes depth first: the files of a directory, then each of its
// sub-directories in the order the host lists them. It never enters a
// symbolic link to a directory, reads no directory twice, stays off virtual
// file systems and skips hidden entries. The names of a directory's
// sub-directories wait in a level file of the work directory ("N.fst" for
// depth N, one whole name a line) while the ones before them are searched.
// Matches of one pass go to "findresu.tmp" (work directory), one a line,
// with the bytes a line could not hold written as "%XX" (so a name with a
// line break stays one match). The result list keeps the lower-cased path
// for display; "fmfind.nam" beside it keeps each match's whole name, record
// for record. Progress shows as the search goes; Stop or Esc ends it and
// keeps what was found. A search that could not read everything says so.
//
// Opening a match hands over to its program like the File Manager does; the
// dialog is kept as the layout "fmfindrs.ovl" and comes back after the
// restart with the same results.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_disk.h"

inline constexpr std::string_view kFindCompanion = "fmfind.nam";
inline constexpr std::string_view kFindRawResults = "findresu.tmp";
inline constexpr std::string_view kFindOverlayName = "fmfind";
inline constexpr std::string_view kFindResumeName = "fmfindrs";
inline constexpr int kFindDialogX = 66, kFindDialogY = 42;
inline constexpr int kFindMaxDepth = 100;

namespace find_region {
inline constexpr int kTitle = 0, kAllDrives = 1, kStartField = 2, kMaskLabel = 3, kMask = 4,
                     kStopAtFirst = 5, kFind = 6, kStop = 7, kLocate = 8, kOpen = 9, kHelp = 10,
                     kClose = 11, kFrame = 12, kScrollBar = 13, kScrollUp = 14, kScrollDown = 15,
                     kList = 16, kStartDir = 17, kStatus = 18, kShadow = 49, kBackground = 50;
}

// One match: its DOS directory (ending in "\") and its name as the host
// stores it.
struct FindMatch {
  std::string directory;
  std::string name;
};

// A line of "findresu.tmp" and back; false for a line that is not one.
std::string EncodeFindLine(const FindMatch& match);
bool DecodeFindLine(std::string_view line, FindMatch& match);
// The path as the result list shows it: lower case, unprintable bytes as "?".
std::string FindDisplayPath(const FindMatch& match);
// The shown path cut to width_px (as `width` measures text) for the result
// list's first column: what does not fit goes from the middle as "...", so
// that the file's name stays in sight ("c:\...\level\name.txt"); a name too
// long itself keeps its end.
inline constexpr int kFindPathColumnWidth = 264;  // pixels: up to the kind column
std::string FitFindPath(std::string_view path, int width_px, int (*width)(std::string_view));

enum class SearchEnd : uint8_t { kDone, kFound, kStopped };

// One search over trees. mode 1 stops at the first match, mode 2 collects
// all into the raw results file.
struct TreeSearch {
  int mode = 2;
  std::string mask;                 // upper case
  std::string work_directory;       // DOS, ending in "\"
  std::string raw_results;          // DOS path of "findresu.tmp"
  std::string host_work_directory;  // for the level files
  // Called once per directory with its DOS path: true to stop.
  bool (*progress)(const std::string& dos_directory, void* context) = nullptr;
  void* context = nullptr;
  // What happened.
  FindMatch first;                     // mode 1
  long matches = 0;                    // found so far (every pass)
  long directories = 0;                // read
  long unreadable = 0;                 // could not be read (the search is incomplete)
  long unspellable = 0;                // sub-directories no DOS path can name
  bool depth_limited = false;          // a tree deeper than kFindMaxDepth was cut
  DosError failure = DosError::kNone;  // the first failure of a level or results file
  TreeWalkMemory memory;
  bool incomplete() const {
    return unreadable > 0 || unspellable > 0 || depth_limited || failure != DosError::kNone;
  }
};

// Prepares a search (the raw results file deleted).
void BeginTreeSearch(TreeSearch& search, int mode, std::string_view mask,
                     std::string_view work_directory);
// Searches the DOS directory (ending in "\") and everything below it.
SearchEnd SearchTree(TreeSearch& search, const std::string& dos_directory, int depth = 0);
// The matches of the raw results file, in order.
std::vector<FindMatch> ReadRawResults(const TreeSearch& search);

// The directories the all-drives search starts from: the root of every
// mapped drive in letter order, B left out with fewer than two floppy drives.
std::vector<std::string> AllDriveRoots();

// The dialog. Returns 1 when a program was handed over (the caller ends the
// shell with the resume file), else 0.
int FindFiles(bool reopen);

// The status text after a search: "N file(s)", and why it may be incomplete.
std::string FindStatusText(long count, const TreeSearch* search, bool stopped);
