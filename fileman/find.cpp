/*
 * Walks directory trees for files that match a mask and runs the dialog that starts the walk and
 * uses its results. Matches go from SearchBelow into a raw results file as escaped lines; after
 * each start directory AppendResults turns them into list records plus companion lines, and
 * ResultMatch later reads the companion to get a real name back. BeginTreeSearch has to run before
 * each SearchTree, because it resets the counters and deletes the old raw file. The dialog's
 * working state sits in g_find, while its controls live in the shared g_overlay, which FindFiles
 * keeps on entry and puts back before it returns.
 */
#include "fileman/find.h"

#include <algorithm>
#include <array>
#include <chrono>

#include "common/item_buffer.h"
#include "common/item_record.h"
#include "common/settings.h"
#include "fileman/listing.h"
#include "fileman/open.h"
#include "fileman/window.h"
#include "platform/dos.h"
#include "platform/input.h"
#include "shell/sysutils.h"
#include "toolkit/events.h"
#include "toolkit/fonts.h"
#include "toolkit/frames.h"
#include "toolkit/listbox.h"
#include "toolkit/msgbox.h"
#include "toolkit/overlays.h"
#include "toolkit/regions.h"
#include "toolkit/textfield.h"
#include "toolkit/toolkit.h"

namespace {

// [SECTION] Small helpers

constexpr int kDialogWidth = 544, kDialogHalf = 144, kDialogHeight = 290;
// The status bar spans 107 to 528, which is 421 pixels, so text cut to this width leaves 10 of
// them free.
constexpr int kStatusWidthPx = 411;
// Progress is drawn and Stop looked for at the first directory and then
// every so many directories, once kPollInterval of real time has passed
// since the last look ended. A look reads the mouse and keyboard, and input
// reads that find nothing new may wait for the next clock tick (up to
// 55 ms) in a window, so they are kept few.
constexpr int kDirectoriesPerPoll = 64;
constexpr auto kPollInterval = std::chrono::milliseconds(250);
constexpr double kResultClickSeconds = 0.2;
constexpr std::string_view kHelpTopic = "Find Files";
constexpr int kHelpX = 220, kHelpY = 170;

// Changes ASCII letters and leaves other bytes as they are, so the result has the same length and
// byte positions as the input.
std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  }
  return out;
}

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  }
  return out;
}

// Strips spaces at both ends but not tabs; text of nothing but spaces gives an empty string, which
// RunSearch treats as a missing mask.
std::string Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

// Bytes a results line cannot hold as they are; "\\" too in a name, where
// it would read as the end of the directory.
bool Escaped(unsigned char c, bool in_name) {
  return c < 0x20 || c == 0x7f || c == '%' || (in_name && c == '\\');
}

// Writes each byte that Escaped picks as "%" and two hex digits: a line feed, 0x0A, gives 0x0A >>
// 4 = 0 and 0x0A & 15 = 10, so "%0A". "%" itself becomes "%25", which is what lets UnescapeName
// take every "%" as the start of an escape.
std::string EscapeText(std::string_view name, bool in_name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : name) {
    // Plain char may be signed; without this cast a byte of 0x80 and up could turn negative, pass
    // as a control character and index kHex below zero.
    const auto u = static_cast<unsigned char>(c);
    if (!Escaped(u, in_name)) {
      out += c;
      continue;
    }
    out += '%';
    out += kHex[u >> 4];
    out += kHex[u & 15];
  }
  return out;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Reverses EscapeText and also accepts lower-case hex digits. On false, name holds whatever was
// decoded before the bad escape, so a caller must not use it.
bool UnescapeName(std::string_view text, std::string& name) {
  name.clear();
  for (size_t n = 0; n < text.size(); ++n) {
    if (text[n] != '%') {
      name += text[n];
      continue;
    }
    // Both digits must lie inside the text: "%0A" has n + 2 = 2 and size 3 and passes, while "%0"
    // has size 2 and is refused.
    if (n + 2 >= text.size()) return false;
    const int high = HexValue(text[n + 1]), low = HexValue(text[n + 2]);
    if (high < 0 || low < 0) return false;
    name += char(high * 16 + low);
    n += 2;
  }
  return true;
}

// Looks the number up in whichever overlay is loaded now. Once FindFiles has put the earlier
// overlay back, the same number means a control of another window. n is not range checked.
HitRegion& R(int n) {
  return g_overlay.regions[size_t(n)];
}

}  // namespace

// [SECTION] Lines and paths

std::string EncodeFindLine(const FindMatch& match) {
  return EscapeText(match.directory, false) + EscapeText(match.name, true);
}

// Splits at the last backslash, which ends the directory because EncodeFindLine writes one inside
// a name as "%5C". Trailing CR and LF can be dropped without loss since those bytes are escaped
// too. A line without a backslash or without a name is refused; match may be partly overwritten by
// then.
bool DecodeFindLine(std::string_view line, FindMatch& match) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
    line.remove_suffix(1);
  const size_t cut = line.find_last_of('\\');
  if (cut == std::string_view::npos || cut + 1 >= line.size()) return false;
  return UnescapeName(line.substr(0, cut + 1), match.directory) &&
         UnescapeName(line.substr(cut + 1), match.name) && !match.name.empty();
}

// For showing only: lower case and "?" lose information, so opening and locating go back to the
// companion file instead of this text.
std::string FindDisplayPath(const FindMatch& match) {
  std::string path = Lower(match.directory + match.name);
  for (char& c : path) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) c = '?';
  }
  return path;
}

// Expects a path that starts with a drive, such as "c:\", as its first three bytes are kept
// whatever happens. "c:\aa\bb\name.txt" is tried whole, then as "c:\...\bb\name.txt", then as
// "c:\...\name.txt"; the first that fits wins, and it is the longest.
std::string FitFindPath(std::string_view path, int width_px, int (*width)(std::string_view)) {
  if (width(path) <= width_px || path.size() <= 3) return std::string(path);
  const std::string head = std::string(path.substr(0, 3)) + "...";
  // Whole directories from the end, as many as fit, the name at least.
  for (size_t at = path.find('\\', 3); at != std::string_view::npos; at = path.find('\\', at + 1)) {
    std::string shown = head + std::string(path.substr(at));
    if (width(shown) <= width_px) return shown;
  }
  // The name alone is too long: its end.
  for (size_t at = 3; at < path.size(); ++at) {
    std::string shown = head + std::string(path.substr(at));
    if (width(shown) <= width_px) return shown;
  }
  return head;
}

// [SECTION] The tree search

void BeginTreeSearch(TreeSearch& search, int mode, std::string_view mask,
                     std::string_view work_directory) {
  // The callback and its context are carried over the reset, so a caller sets them once and can
  // run one pass after another. Everything else, the walk memory included, starts afresh. The
  // reset comes before mask and work_directory are read, so neither view may point into search
  // itself.
  const auto progress = search.progress;
  void* const context = search.context;
  search = TreeSearch{};
  search.progress = progress;
  search.context = context;
  search.mode = mode;
  search.mask = Upper(mask);
  search.work_directory = std::string(work_directory);
  search.raw_results = search.work_directory + std::string(kFindRawResults);
  Result<std::string> host = HostPath(work_directory);
  // An unusable work directory is left as an empty string rather than reported here. SearchBelow
  // can then still match the files of the first directory, and notes the failure when it needs a
  // level file.
  search.host_work_directory = host.ok() ? host.value : std::string();
  if (!search.host_work_directory.empty() && search.host_work_directory.back() != '/')
    search.host_work_directory += '/';
  // SearchBelow appends to this file, so lines left from an earlier pass would be read as matches
  // of the new one.
  DeleteFile(search.raw_results);
}

namespace {

// Names read back from a level file at a time.
constexpr size_t kLevelBatch = 256;

// The depth alone names the file, "3.fst" for depth 3. That is enough because the walk is inside
// one directory per depth at a time, and SearchBelow removes its file before a sibling at the same
// depth can write one.
std::string LevelFilePath(const TreeSearch& search, int depth) {
  return search.host_work_directory + std::to_string(depth) + ".fst";
}

// Keeps the first error, since later ones are often its consequences, and lets the search go on
// with what can still be read.
void NoteFailure(TreeSearch& search, DosError error) {
  if (search.failure == DosError::kNone) search.failure = error;
}

}  // namespace

namespace {

// One directory by its DOS path and its host path (each sub-directory's host
// path is its parent's and its whole host name, so no path is looked up
// again on the way down).
SearchEnd SearchBelow(TreeSearch& search, const std::string& dos_directory,
                      const std::string& host_directory, int depth) {
  if (search.progress != nullptr && search.progress(dos_directory, search.context))
    return SearchEnd::kStopped;
  const TreeDirectory read = ReadTreeDirectory(host_directory, search.mask, search.memory);
  if (read.outcome == TreeDirectoryOutcome::kUnreadable) ++search.unreadable;
  // An outcome that is neither kRead nor kUnreadable ends this branch without counting, so it does
  // not make the search incomplete.
  if (read.outcome != TreeDirectoryOutcome::kRead) return SearchEnd::kDone;
  ++search.directories;
  search.unspellable += read.unspellable_directories;
  if (!read.matches.empty()) {
    // The first match is handed back in memory, so a mode 1 search writes nothing to the raw
    // results file.
    if (search.mode == 1) {
      search.first = FindMatch{dos_directory, read.matches.front()};
      ++search.matches;
      return SearchEnd::kFound;
    }
    std::string lines;
    for (const std::string& name : read.matches)
      lines += EncodeFindLine(FindMatch{dos_directory, name}) + "\r\n";
    const DosError appended = AppendToFile(search.raw_results, lines);
    // Matches are counted after the append has succeeded, so the number agrees with what was
    // stored; after a failure the walk still continues into the sub-directories.
    if (appended != DosError::kNone) {
      NoteFailure(search, appended);
    } else {
      search.matches += long(read.matches.size());
    }
  }
  if (read.subdirectories.empty()) return SearchEnd::kDone;
  // Starting from depth 0, directories at depths 0 to 100 are read. The flag is set only if the
  // last of them has sub-directories, so a tree that ends exactly there is not reported as cut.
  if (depth >= kFindMaxDepth) {
    search.depth_limited = true;
    return SearchEnd::kDone;
  }
  if (search.host_work_directory.empty()) {
    NoteFailure(search, DosError::kPathNotFound);
    return SearchEnd::kDone;
  }
  const std::string level = LevelFilePath(search, depth);
  const DosError written = WriteNameList(level, read.subdirectories);
  if (written != DosError::kNone) {
    NoteFailure(search, written);
    return SearchEnd::kDone;
  }
  // Carries the reading place from one batch to the next, which is what allows the level file to
  // be closed in between.
  int64_t offset = 0;
  SearchEnd end = SearchEnd::kDone;
  // Adds a slash unless there is one already, so a host root "/" gives "/name" and not "//name".
  const std::string host_parent = host_directory.empty() || host_directory.back() != '/'
                                      ? host_directory + "/"
                                      : host_directory;
  // The names are read back a batch at a time; the level file is closed
  // while the directories of a batch are searched.
  for (;;) {
    const std::vector<std::string> batch = NextListedNames(level, offset, kLevelBatch);
    if (batch.empty()) break;
    for (const std::string& name : batch) {
      end = SearchBelow(search, dos_directory + name + "\\", host_parent + name, depth + 1);
      if (end != SearchEnd::kDone) break;
    }
    if (end != SearchEnd::kDone) break;
  }
  // Reached after a stop or a find as well, so each level cleans up its own file while the
  // recursion unwinds.
  RemoveNameList(level);
  return end;
}

}  // namespace

// Turns the DOS path into a host path once, at the top. A path with no host equivalent counts as
// one unreadable directory and does not abort, so the caller can move on to its next start.
SearchEnd SearchTree(TreeSearch& search, const std::string& dos_directory, int depth) {
  Result<std::string> host = HostPath(dos_directory);
  if (!host.ok()) {
    ++search.unreadable;
    return SearchEnd::kDone;
  }
  return SearchBelow(search, dos_directory, host.value, depth);
}

// A file that cannot be read, or is over the limit of 256 << 20 = 268,435,456 bytes, gives an
// empty list, the same as no matches. Lines that do not decode are skipped, and a last line
// without a line feed is still taken.
std::vector<FindMatch> ReadRawResults(const TreeSearch& search) {
  std::vector<FindMatch> matches;
  Result<std::string> text = ReadWholeFile(search.raw_results, 256u << 20);
  if (!text.ok()) return matches;
  std::string_view rest = text.value;
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    FindMatch match;
    if (DecodeFindLine(line, match)) matches.push_back(std::move(match));
  }
  return matches;
}

std::vector<std::string> AllDriveRoots() {
  std::vector<std::string> roots;
  const bool two_floppies = EquipmentList().floppy_count >= 2;
  for (const DriveInfo& drive : MappedDrives()) {
    if (drive.letter == 'B' && !two_floppies) continue;
    roots.push_back(std::string(1, drive.letter) + ":\\");
  }
  return roots;
}

// Gives one reason at most: a stop comes first, then unreadable directories, the depth limit, a
// file error, and last the unnamable directories. With count 12 and one unreadable directory it
// reads "12 file(s), incomplete: 1 directory unreadable". A null search gives the bare count.
// FindFiles compares the "N file(s)" beginning when it reopens, so the two must change together.
std::string FindStatusText(long count, const TreeSearch* search, bool stopped) {
  std::string text = std::to_string(count) + " file(s)";
  if (stopped) return text + " (stopped)";
  if (search == nullptr || !search->incomplete()) return text;
  if (search->unreadable > 0) {
    return text + ", incomplete: " + std::to_string(search->unreadable) + " director" +
           (search->unreadable == 1 ? "y" : "ies") + " unreadable";
  }
  if (search->depth_limited) return text + ", incomplete: tree too deep";
  if (search->failure != DosError::kNone)
    return text + ", incomplete: error #" + std::to_string(ErrorNumber(search->failure));
  return text + ", incomplete: unnamable directories skipped";
}

// [SECTION] The dialog

namespace {

struct FindDialogState {
  std::string start_directory;  // the File Manager's
  long count = 0;               // results in the list
  std::string status;           // what the status line is to read when idle
  int since_poll = 0;           // directories still to read before the next look for Stop
  bool polled = false;          // looked once in this pass
  std::chrono::steady_clock::time_point last_poll;
  // Seconds since midnight. At -10 the gap to any real click is at least 10 seconds, so the next
  // click cannot complete a double click.
  double last_click_s = -10;
  long last_click_record = 0;
  // Set by a mode 1 hit or by Locate. It closes the dialog, and locate is shown after the File
  // Manager's overlay is back.
  bool located = false;
  FindMatch locate;
  bool handed_over = false;
};
FindDialogState g_find;

std::string ProgramFile(std::string_view name) {
  return g_settings.program_directory + std::string(name);
}

// Esc, or the left button down on Stop, while a search runs.
bool StopAsked() {
  if (ReadKey() == "\x1b") return true;
  const MouseState mouse = ReadMouse();
  const HitRegion& stop = R(find_region::kStop);
  return (mouse.buttons & 1) != 0 && mouse.x >= stop.x1 && mouse.x <= stop.x2 &&
         mouse.y >= stop.y1 && mouse.y <= stop.y2;
}

// Cuts the text from its end until it fits. An unchanged label returns early, so calling this
// after every event does not make the line flicker.
void SetStatus(std::string_view text) {
  HitRegion& status = R(find_region::kStatus);
  std::string cut(text);
  while (!cut.empty() && TextWidth(cut) > kStatusWidthPx)
    cut.pop_back();
  if (status.label == cut) return;
  status.label = cut;
  status.redraw = 1;
}

// Coordinates are relative to the dialog's corner. An x2 of 0 is passed on as 0 instead of being
// shifted, which the two check boxes use; all regions start out marked for redrawing.
HitRegion& Define(int n, int x1, int y1, int x2, int y2, int code, int region_kind,
                  std::string_view label = {}, int action = 1, int button = 1) {
  const int x = kFindDialogX, y = kFindDialogY;
  HitRegion& r = DefineRegion(n, x + x1, y + y1, x2 == 0 ? 0 : x + x2, y + y2, button, code, action,
                              region_kind);
  r.label = std::string(label);
  r.redraw = 1;
  return r;
}

// A key is two bytes. The Alt and function keys below have '\0' first and their keyboard code
// second; Enter and Esc are the character followed by a space.
void SetKey(int n, char first, char second) {
  R(n).key = {first, second};
}

constexpr char kAltS = char(31), kAltA = char(30), kAltL = char(38), kAltO = char(24),
               kAltC = char(46), kF1 = ';';

void BuildRegions() {
  using namespace find_region;
  ClearOverlay();
  Define(kTitle, 0, 0, 538, 18, 0, kind::kTitleBar, "F i n d   F i l e s", 1, 0).value = 1;
  Define(kStartDir, 10, 22, 75, 40, kStartDir, kind::kButton, "Start Dir:");
  Define(kStartField, 75, 22, 530, 40, kStartField, kind::kTextField, g_find.start_directory)
      .value = 1;
  Define(kMaskLabel, 10, 56, 10, 56, 0, kind::kLabel, "FileMask:", 1, 0);
  // The mask field and the two check boxes leave room for the second
  // caption to end inside the window.
  Define(kMask, 75, 44, 170, 60, kMask, kind::kTextField).value = 1;
  Define(kStopAtFirst, 178, 46, 0, 58, kStopAtFirst, kind::kCheckBox, "Stop at first match");
  SetKey(kStopAtFirst, '\0', kAltS);
  Define(kAllDrives, 330, 46, 0, 58, kAllDrives, kind::kCheckBox, "Scan ALL drives/directories");
  SetKey(kAllDrives, '\0', kAltA);
  Define(kFind, 15, 72, 95, 97, kFind, kind::kButton, "Find");
  SetKey(kFind, '\r', ' ');
  Define(kStop, 15, 102, 95, 127, kStop, kind::kButton, "Stop");
  SetKey(kStop, '\x1b', ' ');
  Define(kLocate, 15, 132, 95, 157, kLocate, kind::kButton, "Locate");
  SetKey(kLocate, '\0', kAltL);
  Define(kOpen, 15, 162, 95, 187, kOpen, kind::kButton, "Open");
  SetKey(kOpen, '\0', kAltO);
  Define(kHelp, 10, 223, 100, 248, kHelp, kind::kButton, "Help");
  SetKey(kHelp, '\0', kF1);
  Define(kClose, 10, 253, 100, 278, kClose, kind::kButton, "Close");
  SetKey(kClose, '\0', kAltC);
  Define(kFrame, 10, 67, 100, 192, 0, kind::kDecoration, "0", 1, 0).value = 1;
  // The result list: text rows 8-19, columns 23-72 of the screen, which
  // the list box turns into (107, 67)-(513, 262); its bottom edge is the
  // status line's top edge.
  Define(kList, 107, 67, 513, 262, kList, kind::kListBox, std::string(kFindList), 1, 0).value = 0;
  Define(kScrollUp, 514, 67, 529, 82, kScrollUp, kind::kArrowButton, {}, 4).value = kScrollBar;
  Define(kScrollDown, 514, 247, 529, 262, kScrollDown, kind::kArrowButton, {}, 4).value =
      kScrollBar;
  HitRegion& bar = Define(kScrollBar, 514, 82, 529, 247, kScrollBar, kind::kScrollBar, "16", 0);
  bar.value = 1;
  Define(kStatus, 107, 262, 528, 278, 0, kind::kStatusBar, "", 1, 0);
  Define(kShadow, 5, 5, 542, 287, 0, kind::kShadow, {}, 1, 0);
  Define(kBackground, 0, 18, 538, 283, 0, kind::kWindowBackground, {}, 1, 0);
  auto& list = g_overlay.lists[0];
  list.fill(0);
  // The row is (42 + 70) / 16 + 1 = 8 and the column (66 + 110) / 8 + 1 = 23. Adding 11 and 49
  // gives row 19 and column 72, so 12 rows, which has to agree with kVisibleRows. Moving the
  // dialog by less than a whole character cell would shift the frame against the text.
  list[size_t(list_field::kTopRow)] = (kFindDialogY + 70) / 16 + 1;
  list[size_t(list_field::kLeftColumn)] = (kFindDialogX + 110) / 8 + 1;
  list[size_t(list_field::kBottomRow)] = list[size_t(list_field::kTopRow)] + 11;
  list[size_t(list_field::kRightColumn)] = list[size_t(list_field::kLeftColumn)] + 49;
  list[size_t(list_field::kSelectionMode)] = 1;
  list[size_t(list_field::kScrollBarRegion)] = kScrollBar;
  list[size_t(list_field::kVisibleRows)] = 12;
  list[size_t(list_field::kColumnCount)] = 2;
  list[size_t(list_field::kColumnPosition1)] = 22;
  // The second column begins 290 - 22 = 268 after the first, just above kFindPathColumnWidth at
  // 264, so a fitted path ends before the kind text.
  list[size_t(list_field::kColumnPosition2)] = 290;
  list[size_t(list_field::kColumnPosition3)] = 402;
  list[size_t(list_field::kIconOffset)] = 1;
  list[size_t(list_field::kButton)] = 1;
  g_overlay.pass_through = ":\\,<>/|;";
  g_overlay.focused_field = kMask;
  g_overlay.current_list_region = kList;
}

void RedrawAll() {
  for (HitRegion& r : g_overlay.regions) {
    if (r.kind != 0 || r.x2 != 0 || r.y2 != 0) r.redraw = 1;
  }
}

// The progress of a search: the directory in the status line and one look
// for Stop.
bool SearchProgress(const std::string& dos_directory, void*) {
  // From 0 the first call goes on to look and sets 63; the next 63 calls return here, so the
  // candidates are directories 1, 65, 129 and so on. The counter is refilled before the time test,
  // so a candidate that comes too early waits for another 64 directories.
  if (g_find.since_poll-- > 0) return false;
  g_find.since_poll = kDirectoriesPerPoll - 1;
  if (g_find.polled && std::chrono::steady_clock::now() - g_find.last_poll < kPollInterval)
    return false;
  g_find.polled = true;
  SetStatus("Searching " + Lower(dos_directory));
  PollEvent(3);
  const bool stop = StopAsked() || UnexpectedErrorPending();
  // Taken after the look, not before it, so time spent waiting for input does not use up the
  // interval.
  g_find.last_poll = std::chrono::steady_clock::now();
  return stop;
}

// The matches of a pass added to the result list and its companion; false
// when Esc stopped the reading.
bool AppendResults(const std::vector<FindMatch>& matches) {
  CloseListChannel();
  Result<int> handle = OpenFile(ProgramFile(kFindList), OpenMode::kReadWrite);
  if (!handle.ok()) {
    RaiseUnexpectedError(handle.error);
    return true;
  }
  bool stopped = false;
  std::string companion;
  // Records are numbered from 1, so the new ones start at the old count plus 1 and follow the
  // results of earlier drives.
  long number = g_find.count;
  for (const FindMatch& match : matches) {
    // The first match looks at once, whatever the clock says, so the message appears; after that
    // the interval decides.
    if (number == g_find.count ||
        std::chrono::steady_clock::now() - g_find.last_poll >= kPollInterval) {
      SetStatus("Compiling and sorting list....(ESC aborts)");
      PollEvent(3);
      stopped = StopAsked();
      g_find.last_poll = std::chrono::steady_clock::now();
      if (stopped) break;
    }
    ClearItemBuffer();
    std::string kind_text;
    const int16_t kind = ClassifyFile(match.name, kind_text, match.directory, true);
    ItemRecord record = g_item_buffer.record;
    record.key = kind;
    record.mark = 0;
    SetRecordText(record, 0, FitFindPath(FindDisplayPath(match), kFindPathColumnWidth, &TextWidth));
    SetRecordText(record, 1, kind_text);
    // The companion line is added only after its record has been written. A stop or a failed write
    // therefore leaves both files with the same number of entries, which ResultMatch relies on.
    if (WriteItemRecord(handle.value, number + 1, record) != DosError::kNone) break;
    companion += EncodeFindLine(match) + "\r\n";
    ++number;
  }
  CloseFile(handle.value);
  AppendToFile(ProgramFile(kFindCompanion), companion);
  g_find.count = number;
  ClearItemBuffer();
  return !stopped;
}

// Empties the list file, its companion and the list's scroll and selection state together; a
// leftover companion would pair old names with new records.
void ClearResults() {
  CloseListChannel();
  DeleteFile(ProgramFile(kFindList));
  DeleteFile(ProgramFile(kFindCompanion));
  CreatePrivateFile(ProgramFile(kFindList), "");
  g_find.count = 0;
  auto& list = g_overlay.lists[0];
  list[size_t(list_field::kTopOffset)] = 0;
  list[size_t(list_field::kItemCount)] = 0;
  R(find_region::kList).state = 0;
  R(find_region::kScrollBar).state = 0;
}

// Works from the file size, so the count is known again after a restart, when g_find has been
// reset. A partial record at the end is dropped by the division, and an unreadable file counts as
// 0.
long ResultCount() {
  Result<int64_t> length = FileLength(ProgramFile(kFindList));
  return length.ok() ? long(length.value / int64_t(kItemRecordSize)) : 0;
}

void ShowMessage(std::string_view text) {
  MessageBox(text, kMessageKind);
}

void RunSearch() {
  using namespace find_region;
  const std::string mask = Trimmed(R(kMask).label);
  // Checked before anything is cleared, so an empty mask leaves the earlier results in place.
  if (mask.empty()) {
    ShowMessage("You must enter a FileMask||FileMask use DOS wildcards '*' and '?'.");
    return;
  }
  SetStatus("");
  SetPointerShape("clock.dat", 0, 0);
  ClearResults();
  ListBox(1, kList);
  const int mode = R(kStopAtFirst).value == 1 ? 1 : 2;
  std::vector<std::string> starts;
  if (R(kAllDrives).value == 1) {
    // A drive that cannot be read (no disk in it) is left out silently.
    for (const std::string& root : AllDriveRoots()) {
      if (DirectoryExists(root)) starts.push_back(root);
    }
  } else {
    std::string start = Trimmed(R(kStartField).label);
    if (!start.empty() && start.back() != '\\') start += '\\';
    Result<std::string> full = FullDosPath(start);
    if (!full.ok() || !DirectoryExists(full.value)) {
      SetPointerShape("pointer.dat", 0, 0);
      ShowMessage(
          "Find Files:||Invalid FileSpec, only DOS filenames and wildcards are valid, "
          "ignoring.");
      return;
    }
    start = full.value;
    // SearchBelow joins names straight onto this text, so without the final backslash "C:\DOS" and
    // "SUB" would become "C:\DOSSUB\".
    if (start.back() != '\\') start += '\\';
    starts.push_back(start);
  }
  TreeSearch search;
  search.progress = &SearchProgress;
  bool stopped = false;
  // BeginTreeSearch zeroes the counters for every drive, so the totals are gathered here and
  // written back into search at the end for FindStatusText.
  long unreadable = 0, unspellable = 0;
  bool depth_limited = false;
  DosError failure = DosError::kNone;
  for (const std::string& start : starts) {
    BeginTreeSearch(search, mode, mask, g_settings.work_directory);
    // Makes the first directory of each drive show in the status line straight away instead of
    // after the wait left from the previous drive.
    g_find.since_poll = 0;
    g_find.polled = false;
    SetPointerShape("clock.dat", 8, 8);
    const SearchEnd end = SearchTree(search, start, 0);
    SetPointerShape("pointer.dat", 0, 0);
    unreadable += search.unreadable;
    unspellable += search.unspellable;
    depth_limited = depth_limited || search.depth_limited;
    if (failure == DosError::kNone) failure = search.failure;
    if (end == SearchEnd::kFound) {
      DeleteFile(search.raw_results);
      g_find.located = true;
      g_find.locate = search.first;
      return;
    }
    const std::vector<FindMatch> matches = ReadRawResults(search);
    // Runs before the stop is tested, so matches stored ahead of a stop still get their chance to
    // reach the list. No matches counts as fully read.
    const bool read_all = matches.empty() || AppendResults(matches);
    DeleteFile(search.raw_results);
    if (end == SearchEnd::kStopped || !read_all || UnexpectedErrorPending()) {
      stopped = true;
      break;
    }
  }
  search.unreadable = unreadable;
  search.unspellable = unspellable;
  search.depth_limited = depth_limited;
  search.failure = failure;
  SetPointerShape("pointer.dat", 0, 0);
  g_find.status = FindStatusText(g_find.count, &search, stopped);
  R(kStatus).state = 0;
  ListBox(1, kList);
}

// The whole name of result record n (1 and up), from the companion file.
bool ResultMatch(long n, FindMatch& match) {
  if (n < 1) return false;
  Result<std::string> text = ReadWholeFile(ProgramFile(kFindCompanion), 256u << 20);
  if (!text.ok()) return false;
  std::string_view rest = text.value;
  for (long k = 1; !rest.empty(); ++k) {
    const size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (k == n) return DecodeFindLine(line, match);
  }
  return false;
}

// Falls back to the first result when nothing valid is selected, so Open and Locate work without a
// click; 0 means an empty list, and ResultMatch refuses it.
long SelectedResult() {
  const long current = R(find_region::kList).state;
  if (current >= 1 && current <= g_find.count) return current;
  return g_find.count > 0 ? 1 : 0;
}

// Open: true when the shell is to hand over.
bool OpenSelected() {
  FindMatch match;
  if (!ResultMatch(SelectedResult(), match)) return false;
  const std::string path = match.directory + match.name;
  // A line break would split the line of the batch file that runs it.
  if (path.find_first_of("\r\n") != std::string::npos) {
    ShowMessage("Find Files:||" + FindDisplayPath(match) +
                " cannot be opened: its name holds a line break.");
    return false;
  }
  // The layout has to be saved before the hand-over, because on success the shell ends and the
  // dialog returns from this file.
  MouseOverlay(kFindResumeName, 7);
  const OpenOutcome outcome = OpenByAssociation(0, g_find.start_directory, path);
  if (outcome == OpenOutcome::kHandedOver) return true;
  // FindFiles loads this layout whenever it exists, so one left behind by a failed open would
  // bring back an old dialog next time.
  DeleteFile(ProgramFile(std::string(kFindResumeName) + ".ovl"));
  if (outcome == OpenOutcome::kNothing) ShowMessage(NoAssociationMessage(FindDisplayPath(match)));
  return false;
}

// The located file in the source pane: listed, scrolled to, the only mark.
void ShowLocated() {
  if (g_fm_hooks.list_directory == nullptr) return;
  g_fm_hooks.list_directory(g_find.locate.directory, 0);
  if (g_fm_hooks.record_name == nullptr) return;
  const int region = fm_region::kSourceList;
  const int list_number = std::clamp<int>(g_overlay.regions[size_t(region)].value, 0, 3);
  auto& list = g_overlay.lists[size_t(list_number)];
  const long count = list[size_t(list_field::kItemCount)];
  long found = 0;
  // An exact match is tried over the whole list before case is ignored. A host directory may hold
  // both "Readme" and "README", and a single caseless pass could mark the wrong one.
  for (long n = 1; n <= count && found == 0; ++n) {
    if (g_fm_hooks.record_name(0, n) == g_find.locate.name) found = n;
  }
  for (long n = 1; n <= count && found == 0; ++n) {
    if (Lower(g_fm_hooks.record_name(0, n)) == Lower(g_find.locate.name)) found = n;
  }
  if (found == 0) return;
  const long rows = list[size_t(list_field::kVisibleRows)];
  // The offset counts from 0 and is held so that the last page stays full. With 40 items and 12
  // rows, item 35 gives min(34, 28) = 28, so items 29 to 40 show; a list shorter than its rows
  // gives 0.
  const long top = std::clamp<long>(found - 1, 0, std::max<long>(0, count - rows));
  ListBox(5, region);
  if (g_fm_hooks.note_none_marked != nullptr) g_fm_hooks.note_none_marked();
  list[size_t(list_field::kTopOffset)] = top;
  const long bar = list[size_t(list_field::kScrollBarRegion)];
  if (bar >= 0 && bar < kRegionCount) g_overlay.regions[size_t(bar)].state = int16_t(top);
  g_overlay.regions[size_t(region)].state = int16_t(found);
  ListBox(6, region);
  if (g_fm_hooks.note_mark_change != nullptr) g_fm_hooks.note_mark_change(found, true, true);
  ListBox(1, region);
  g_fm_window.status_refresh = true;
}

}  // namespace

int FindFiles(bool reopen) {
  using namespace find_region;
  // Drops what the last run left; a stale located or handed_over would act again when this dialog
  // closes.
  g_find = FindDialogState{};
  g_find.start_directory = Lower(g_filelist.panes[0].path);
  const int x = kFindDialogX, y = kFindDialogY;
  // Must come before a layout is loaded or BuildRegions clears the overlay, as either replaces the
  // regions beneath.
  KeptOverlay beneath = KeepOverlay(kFindOverlayName);
  KeptScreenArea half1 = KeepScreenArea("fmfind1.bin", x, y, x + kDialogWidth, y + kDialogHalf);
  KeptScreenArea half2 =
      KeepScreenArea("fmfind2.bin", x, y + kDialogHalf + 1, x + kDialogWidth, y + kDialogHeight);
  const std::string resume_layout = ProgramFile(std::string(kFindResumeName) + ".ovl");
  bool loaded = false;
  if (reopen || FileExists(resume_layout)) {
    // The layout is accepted only if its list region really is this dialog's list; otherwise the
    // dialog is built anew with empty results. The file is deleted either way, so it serves one
    // reopening.
    loaded = MouseOverlay(kFindResumeName, 8) == DosError::kNone &&
             R(kList).kind == kind::kListBox && R(kList).label == kFindList;
    DeleteFile(resume_layout);
  }
  if (!loaded) {
    BuildRegions();
    ClearResults();
  }
  g_find.count = ResultCount();
  g_overlay.lists[0][size_t(list_field::kItemCount)] = g_find.count;
  g_find.status = FindStatusText(g_find.count, nullptr, false);
  // The reason for an incomplete search survives a restart only in the saved label. It is taken
  // over if it begins with the count just read from the list file, as a different number would
  // mean it describes other results.
  if (loaded && R(kStatus).label.rfind(std::to_string(g_find.count) + " file(s)", 0) == 0)
    g_find.status = R(kStatus).label;
  RedrawAll();
  EditTextField(field_command::kFocus, 0);
  for (;;) {
    const int code = PollEvent(0);
    // Leaves the loop without acting on the code, but still passes through the restoring steps
    // below.
    if (UnexpectedErrorPending()) break;
    bool done = false;
    switch (code) {
      case kList: {
        const long record = R(kList).state;
        const double now = SecondsSinceMidnight();
        double since = now - g_find.last_click_s;
        // The clock restarts at midnight: a click at 86399.95 and one at 0.05 differ by -86399.9,
        // and adding 86400 gives the true 0.1 seconds.
        if (since < 0) since += 86400;
        if (record >= 1 && record == g_find.last_click_record && since <= kResultClickSeconds) {
          // Forgets the pair, so a third quick click starts a new one instead of opening the file
          // again.
          g_find.last_click_s = -10;
          if (OpenSelected()) {
            g_find.handed_over = true;
            done = true;
          }
        } else {
          g_find.last_click_s = now;
          g_find.last_click_record = record;
        }
        break;
      }
      case kStartDir:
        if (g_fm_hooks.file_dialog != nullptr) {
          const std::string chosen =
              g_fm_hooks.file_dialog(3, Trimmed(R(kStartField).label), 100, 100);
          // An empty answer leaves the field as it was.
          if (!chosen.empty()) {
            R(kStartField).label = Lower(chosen);
            R(kStartField).value = 1;
            R(kStartField).redraw = 1;
          }
        }
        break;
      case kFind:
        RunSearch();
        done = g_find.located;
        break;
      case kLocate: {
        FindMatch match;
        if (ResultMatch(SelectedResult(), match)) {
          g_find.located = true;
          g_find.locate = match;
          done = true;
        }
        break;
      }
      case kOpen:
        if (g_find.count > 0 && OpenSelected()) {
          g_find.handed_over = true;
          done = true;
        }
        break;
      case kHelp:
        if (g_fm_hooks.help != nullptr) g_fm_hooks.help(std::string(kHelpTopic), kHelpX, kHelpY);
        break;
      case kClose:
        done = true;
        break;
      default:
        break;
    }
    if (done) break;
    // Puts the idle text back after each event, replacing whatever progress a search wrote there.
    SetStatus(g_find.status);
  }
  PutBackOverlay(beneath);
  PutBackScreenArea(half2);
  PutBackScreenArea(half1);
  DeleteFile(g_settings.work_directory + std::string(kFindRawResults));
  if (g_find.handed_over) return 1;
  // Has to wait until the earlier overlay is back, since ShowLocated works on the File Manager's
  // own list regions.
  if (g_find.located) ShowLocated();
  return 0;
}
