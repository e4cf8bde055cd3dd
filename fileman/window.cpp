/*
 * Runs the two-pane File Manager window from opening to closing. OpenFileManager keeps the screen
 * beneath, puts the regions in place and then loops: PollEvent gives a region code,
 * RunFileManagerTurn passes it to Dispatch, and the status line follows. Listing, file operations
 * and dialogs are reached through g_fm_hooks, which RegisterFileManager fills beforehand. The
 * panes' paths and totals live in g_filelist, the marks in the source list's store, and records
 * travel through the shared g_item_buffer. Launching a program may end the shell, in which case a
 * resume file brings the window back.
 */
#include "fileman/window.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "assoc/store.h"
#include "common/item_buffer.h"
#include "common/settings.h"
#include "common/text_file.h"
#include "fileman/crypt.h"
#include "fileman/disks.h"
#include "fileman/drives.h"
#include "fileman/fileops.h"
#include "fileman/find.h"
#include "fileman/listing.h"
#include "fileman/open.h"
#include "fileman/options.h"
#include "fileman/trash.h"
#include "platform/dos.h"
#include "platform/input.h"
#include "shell/config.h"
#include "shell/desktop.h"
#include "shell/launch.h"
#include "shell/startmenu.h"
#include "toolkit/events.h"
#include "toolkit/filedialog.h"
#include "toolkit/frames.h"
#include "toolkit/help.h"
#include "toolkit/listbox.h"
#include "toolkit/menus.h"
#include "toolkit/msgbox.h"
#include "toolkit/overlays.h"
#include "toolkit/regions.h"
#include "toolkit/textfield.h"
#include "toolkit/toolkit.h"

FileManagerState g_fm_window;
FileManagerHooks g_fm_hooks;

// Also forgets the start directory and the open flag, so it may not run while the window is open:
// CloseWindow could then not go back to where the user was.
void ResetFileManagerWindow() {
  g_fm_window = FileManagerState{};
}

namespace {

// [SECTION] Small helpers

constexpr std::array<char, 2> kNoKey = {' ', ' '};
// A key is two characters: a plain one padded with a blank, or '\0' followed by a scan code.
constexpr std::array<char, 2> kEnterKey = {'\r', ' '};
constexpr std::array<char, 2> kAltDKey = {'\0', char(32)};
constexpr std::array<char, 2> kAltIKey = {'\0', char(23)};
constexpr std::array<char, 2> kAltSKey = {'\0', char(31)};
constexpr std::array<char, 2> kUpKey = {'\0', char(72)};
constexpr std::array<char, 2> kDownKey = {'\0', char(80)};
constexpr int kPageUpScan = 73, kPageDownScan = 81;
constexpr int kSourcePane = 0, kTargetPane = 1;  // panes as the hooks number them
// Without multiple selection the source list holds at most one mark (none at
// first), so the status line can show the file count and Open with nothing
// marked asks for a file.
constexpr int kSingleSelectionMode = 3;

// n must be a region number. The focused field can be -1, so RunFileManagerTurn clamps it before
// it comes here.
HitRegion& Region(int n) {
  return g_overlay.regions[size_t(n)];
}

// A list region's value is the number of its list. The result is a reference because callers also
// write modes and counts through it; the clamp keeps a value out of range inside the table.
long& ListField(int list_region, int field) {
  const int list = std::clamp<int>(Region(list_region).value, 0, kListCount - 1);
  return g_overlay.lists[size_t(list)][size_t(field)];
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

std::string Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

void Tell(const std::string& text) {
  MessageBox(text, kMessageKind);
}

int Setting(int n) {
  return g_config.settings[size_t(n)];
}

// [SECTION] Listing through the hooks

bool ListPane(const std::string& path, int pane) {
  if (g_fm_hooks.list_directory == nullptr) return false;
  const bool diverted = g_fm_hooks.list_directory(path, pane);
  // Forces the status line to be drawn even if its text comes out the same.
  g_fm_window.status_refresh = true;
  // The caret goes to the end of the path the listing wrote.
  const int field = pane == kSourcePane ? fm_region::kSourcePath : fm_region::kTargetPath;
  if (g_overlay.focused_field == field) EditTextField(79, 1);
  return diverted;
}

// The options can change what a listing holds (hidden and system entries):
// both panes are read again when that setting changed.
void RelistAfterOptions(int shown_before) {
  // shown_before must be read before the dialog runs. When the setting is unchanged, neither pane
  // is read again.
  if (Setting(kShowHiddenFiles) == shown_before) return;
  ListPane(Region(fm_region::kSourcePath).label, kSourcePane);
  ListPane(Region(fm_region::kTargetPath).label, kTargetPane);
}

// The hook gives the host name; without it the name shown in the list is used. Records count from
// 1 in both panes.
std::string RecordName(int pane, long record) {
  if (g_fm_hooks.record_name != nullptr) return g_fm_hooks.record_name(pane, record);
  long item = record;
  return Trimmed(ListStoreText(
      item, pane == kSourcePane ? fm_region::kSourceList : fm_region::kTargetList, ""));
}

// Reads a record of the source list into the item record buffer.
ItemRecord ReadSourceRecord(long record) {
  long item = record;
  // With an empty text ListStoreText reads, and the record lands in the shared buffer, whose
  // former content is lost; DropDownItemText keeps it for that reason.
  ListStoreText(item, fm_region::kSourceList, "");
  return g_item_buffer.record;
}

void WriteSourceRecord(long record, const ItemRecord& value) {
  const ItemRecord kept = g_item_buffer.record;
  g_item_buffer.record = value;
  long item = record;
  const std::string name(RecordText(value, 0));
  // An empty text would read the store instead of writing it, so an empty name goes in as one
  // blank. The other fields, the mark among them, come from the buffer.
  ListStoreText(item, fm_region::kSourceList, name.empty() ? std::string(" ") : name);
  g_item_buffer.record = kept;
}

// Without the hook the size comes from the digits at the start of field 2: "4096 " gives 4096, and
// a text that starts with no digit gives 0.
int64_t RecordSize(long record) {
  if (g_fm_hooks.record_size != nullptr) return g_fm_hooks.record_size(record);
  const ItemRecord r = ReadSourceRecord(record);
  int64_t size = 0;
  for (char c : RecordText(r, 2)) {
    if (c < '0' || c > '9') break;
    size = size * 10 + (c - '0');
  }
  return size;
}

// This is the list box's own count, so code that writes marks straight into the store, as
// MarkAgain does, must set the count too.
int MarkedCount() {
  return int(ListField(fm_region::kSourceList, list_field::kMarkedCount));
}

bool MultipleSelection() {
  return ListField(fm_region::kSourceList, list_field::kSelectionMode) == 2;
}

// [SECTION] Opening, resuming, closing

// Both halves of the screen beneath, with the shadow.
void SaveScreenBeneath() {
  const int x = g_fm_window.x, y = g_fm_window.y;
  const int right = x + kWindowWidth + kShadowDepth;
  ScreenImage(kScreenHalf1, 1, x, y, right, y + kWindowHeight / 2);
  ScreenImage(kScreenHalf2, 1, x, y + kWindowHeight / 2 + 1, right,
              y + kWindowHeight + kShadowDepth - 2);
}

void RestoreScreenBeneath() {
  ScreenImage(kScreenHalf1, 2);
  ScreenImage(kScreenHalf2, 2);
}

// Runs before a fresh opening, so that no items of an earlier run show, and again at closing. A
// resumed window skips it because MarkedNames still reads the old source store.
void DeleteStores() {
  const std::string& dir = g_settings.program_directory;
  DeleteFile(dir + std::string(kSourceStore));
  DeleteFile(dir + std::string(kTargetStore));
  for (std::string_view store : kDropDownStores)
    DeleteFile(dir + std::string(store));
  DeleteFile(dir + std::string(kSortStore));
}

void FillSortDropDown() {
  DeleteFile(g_settings.program_directory + std::string(kSortStore));
  const ItemRecord kept = g_item_buffer.record;
  ClearItemBuffer();
  // Item 1 sorts by name and item 2 turns sorting off; Dispatch and ResumeState tell them apart by
  // state <= 1. The buffer is cleared before each write so that no field of another record is
  // stored with the item.
  long item = 1;
  ListStoreText(item, fm_region::kSort, "Name");
  ClearItemBuffer();
  item = 2;
  ListStoreText(item, fm_region::kSort, "{no sort}");
  g_item_buffer.record = kept;
  Region(fm_region::kSort).state = 1;
}

void DrawWholeWindow() {
  for (HitRegion& r : g_overlay.regions)
    if (r.x2 != 0 || r.kind != 0) r.redraw = 1;
  g_events.redraw_all = true;
  PollEvent(3);
}

// Opening: the start directory, the origin, the desktop kept beneath.
void PrepareOpening() {
  ClearItemBuffer();
  g_fm_window.start_directory = CurrentDirectory();
  const std::string root = g_fm_window.start_directory.substr(0, 3);
  if (root.size() == 3) ChangeDirectory(root);
  int x = 50, y = std::min(16, 48);
  // Moves the origin left and up so that x + 14 is a multiple of 8 and y + 81 one of 16. From 50
  // and 16, x stays 50 as 64 divides evenly, and y becomes 15 as 97 leaves 1. Column and row are
  // then 64 / 8 + 1 = 9 and 96 / 16 + 1 = 7.
  x -= (x + 14) % 8;
  y -= (y + 81) % 16;
  g_fm_window.x = x;
  g_fm_window.y = y;
  g_fm_window.column = (x + 14) / 8 + 1;
  g_fm_window.row = (y + 81) / 16 + 1;
  // The desktop's regions are kept before the layout replaces them; mode 2 in LoadWindowLayout and
  // CloseWindow brings them back.
  MouseOverlay(kFileManagerOverlay, 1);
  SaveScreenBeneath();
}

// Puts the window's regions in place; false when the layout cannot be read.
bool LoadWindowLayout() {
  if (MouseOverlay(kFileManagerLayout, 8) == DosError::kNone) return true;
  MouseOverlay(kFileManagerOverlay, 2);
  RestoreScreenBeneath();
  Tell("The File Manager cannot open: its layout " + std::string(kFileManagerLayout) +
       ".ovl is missing or damaged.");
  return false;
}

void FreshState(const std::string& start_path) {
  LoadAssocIndex(3);
  // DeleteStores also removes the sort store, so it has to come before FillSortDropDown or the
  // drop-down would be empty.
  DeleteStores();
  FillSortDropDown();
  g_filelist.quick_listing = false;
  g_filelist.sort_by_name = true;
  Region(fm_region::kQuickListing).value = 0;
  Region(fm_region::kMultiple).value = 0;
  Region(fm_region::kStatus).label.clear();
  g_fm_window.status_text.clear();
  DrawWholeWindow();
  if (g_fm_hooks.build_drive_list != nullptr) g_fm_hooks.build_drive_list();
  ListPane(StartListingPath(start_path), kSourcePane);
  ListPane("", kTargetPane);
}

// The shown names of the marked records of the source store.
std::vector<std::string> MarkedNames() {
  std::vector<std::string> names;
  // Names are collected, not record numbers, because the listing that follows may put an entry at
  // another number. This must run before ListPane rewrites the store.
  const long count = ListField(fm_region::kSourceList, list_field::kItemCount);
  for (long n = 1; n <= count; ++n) {
    const ItemRecord entry = ReadSourceRecord(n);
    if (entry.mark == 1) names.emplace_back(RecordText(entry, 0));
  }
  return names;
}

// Marks again the records whose shown names were marked.
void MarkAgain(const std::vector<std::string>& names) {
  if (names.empty()) return;
  const bool single = !MultipleSelection();
  const long count = long(g_filelist.panes[kSourcePane].entries.size());
  long marked = 0, last = 0;
  // Walks the entries just listed: names that are gone are skipped, a shown name borne by two
  // records marks both, and in single selection the loop ends after the first mark.
  for (long n = 1; n <= count && !(single && marked == 1); ++n) {
    ItemRecord entry = ReadSourceRecord(n);
    const std::string name(RecordText(entry, 0));
    if (std::find(names.begin(), names.end(), name) == names.end()) continue;
    // Only the mark is changed in the record read, so its other fields are written back as they
    // were.
    entry.mark = 1;
    WriteSourceRecord(n, entry);
    if (g_fm_hooks.note_mark_change != nullptr) g_fm_hooks.note_mark_change(n, true, single);
    ++marked;
    last = n;
  }
  // The marks went straight into the store, past the list box, so its count is set by hand. The
  // last marked record becomes the current one, which OpenMarked and CryptMarked act on.
  ListField(fm_region::kSourceList, list_field::kMarkedCount) = marked;
  if (last > 0) Region(fm_region::kSourceList).state = int16_t(last);
  Region(fm_region::kSourceList).redraw = 1;
}

// The window of the previous run, from the saved regions and the
// resume file; false when they are gone (the window then opens fresh).
bool ResumeState() {
  // Nothing has been changed yet when this fails, so the layout loaded before stays and FreshState
  // can fill it.
  if (MouseOverlay(kRestartOverlayName, 2) != DosError::kNone) return false;
  g_config.restore_region_set.clear();
  LoadAssocIndex(3);
  if (g_fm_hooks.build_drive_list != nullptr) g_fm_hooks.build_drive_list();
  const std::string resume_file = g_settings.program_directory + std::string(kResumeFileName);
  // At most 1 MiB is read. A missing or unreadable file does not stop the resume: the paths in the
  // restored regions are enough to list both panes.
  Result<std::string> text = ReadWholeFile(resume_file, 1u << 20);
  OpenContext context;
  if (text.ok() && ReadFileManagerResume(text.value, context)) {
    g_filelist.selected_bytes = context.selected_bytes;
    g_filelist.total_bytes = context.total_bytes;
    g_filelist.panes[kSourcePane].path = context.source_path;
    g_filelist.panes[kTargetPane].path = context.target_path;
  }
  // Deleted whether it was read or not, so that a later start cannot take up an old state.
  DeleteFile(resume_file);
  g_filelist.quick_listing = Region(fm_region::kQuickListing).value == 1;
  g_filelist.sort_by_name = Region(fm_region::kSort).state <= 1;
  DrawWholeWindow();
  // The panes are read again so that every entry is known by its host name
  // once more; what was marked is marked again, so the selection and its
  // totals come back with the window.
  if (g_fm_hooks.list_directory != nullptr) {
    const std::vector<std::string> marked = MarkedNames();
    const int64_t selected = g_filelist.selected_bytes;
    ListPane(Region(fm_region::kSourcePath).label, kSourcePane);
    ListPane(Region(fm_region::kTargetPath).label, kTargetPane);
    MarkAgain(marked);
    // Without the listing's own figures the saved total stands.
    if (g_fm_hooks.note_mark_change == nullptr) g_filelist.selected_bytes = selected;
  }
  g_fm_window.status_refresh = true;
  return true;
}

void CloseWindow() {
  MouseOverlay(kFileManagerOverlay, 2);
  RestoreScreenBeneath();
  // Open files are closed before the stores are deleted, so that no store is removed while in use.
  CloseAllFiles();
  DeleteStores();
  DeleteFile(g_settings.program_directory + std::string(kFindList));
  DeleteFile(g_settings.program_directory + std::string(kFindCompanion));
  const std::string& start = g_fm_window.start_directory;
  // The drive is changed first, then the directory. An empty or one-letter start names no drive
  // and is not taken for one.
  if (start.size() >= 2) ChangeDrive(start[0]);
  ChangeDirectory(start);
  if (g_fm_hooks.close_drive_cache != nullptr) g_fm_hooks.close_drive_cache();
  ReleaseAssocIndex();
  g_fm_window.open = false;
}

// [SECTION] The status line

// Worked out from the totals and the free space the listing kept, so it
// needs no file of its own; "Disk Error" re-reads both panes.
void ShowStatusText(std::string_view text) {
  // Draws at once, since file operations report their progress through it. status_text is not
  // touched, so after such a text status_refresh must be set for RefreshStatusLine to draw the
  // regular line again.
  HitRegion& status = Region(fm_region::kStatus);
  status.label = std::string(text);
  status.redraw = 1;
  PollEvent(3);
}

void RefreshStatusLine() {
  g_filelist.marked_count = MarkedCount();
  if (g_fm_hooks.status_line == nullptr) return;
  const std::string text = g_fm_hooks.status_line();
  // Returns without remembering the text. ListPane has set status_refresh, so the next turn with
  // an event asks again, and a lasting error cannot loop here.
  if (text == "Disk Error") {
    ListPane(Region(fm_region::kSourcePath).label, kSourcePane);
    ListPane(Region(fm_region::kTargetPath).label, kTargetPane);
    return;
  }
  if (text == g_fm_window.status_text && !g_fm_window.status_refresh) return;
  g_fm_window.status_text = text;
  g_fm_window.status_refresh = false;
  ShowStatusText(text);
}

// [SECTION] Hand-over

OpenContext CurrentContext() {
  OpenContext context;
  context.source_path = g_filelist.panes[kSourcePane].path;
  context.target_path = g_filelist.panes[kTargetPane].path;
  context.start_directory = g_fm_window.start_directory;
  context.selected_bytes = g_filelist.selected_bytes;
  context.total_bytes = g_filelist.total_bytes;
  return context;
}

// Ends the shell so that the next run comes back to this window; returns
// only when that could not be written, with the message.
std::string HandOver() {
  // Comes first because a successful WriteResumeFile does not return.
  if (g_fm_hooks.write_drive_cache != nullptr) g_fm_hooks.write_drive_cache();
  const HandOverResult result = WriteResumeFile(2, FileManagerResumeLines(CurrentContext()));
  return result.message;
}

// Carries out the hand-over itself, not just the report: callers use it to end the shell, and what
// follows the call runs only on failure.
void TellHandOverFailure() {
  const std::string message = HandOver();
  if (!message.empty()) Tell(message);
}

// [SECTION] Opening files and directories

void OpenPathText(const std::string& path);

void OpenRecord(long record) {
  ItemRecord entry = ReadSourceRecord(record);
  // Key -1 marks a directory, which is listed in the same pane. The path ends with a backslash, so
  // the name is simply added: "C:\DOS\" and "BIN" give "C:\DOS\BIN".
  if (entry.key == -1) {
    ListPane(g_filelist.panes[kSourcePane].path + RecordName(kSourcePane, record), kSourcePane);
    return;
  }
  // Quick listing leaves kinds unknown; classifying first stores the kind the association lookup
  // works from.
  if (g_fm_hooks.classify_record != nullptr) g_fm_hooks.classify_record(record);
  const std::string name = RecordName(kSourcePane, record);
  const OpenOutcome outcome = OpenByAssociation(record, g_fm_window.start_directory, "");
  if (outcome == OpenOutcome::kNothing) Tell(NoAssociationMessage(name));
  if (outcome == OpenOutcome::kRanAsChild) g_fm_window.status_refresh = true;
}

// The text of the source path field opened as a file, or listed.
void OpenPathText(const std::string& path) {
  // Whatever FileExists does not confirm, such as a pattern like "C:\*.*", goes to the listing,
  // and so does an empty text. Record 0 tells OpenByAssociation to go by the path.
  if (!path.empty() && FileExists(path)) {
    const OpenOutcome outcome = OpenByAssociation(0, g_fm_window.start_directory, path);
    if (outcome == OpenOutcome::kHandedOver) TellHandOverFailure();
    if (outcome == OpenOutcome::kNothing) Tell(NoAssociationMessage(Lower(path)));
    return;
  }
  ListPane(path, kSourcePane);
}

// [SECTION] Pane shortcuts and typing aids

void SetKey(int region, std::array<char, 2> key) {
  Region(region).key = key;
}

// The text a drop-down shows for item n (1 and up) of its store.
std::string DropDownItemText(int region, long n) {
  long item = n;
  const ItemRecord kept = g_item_buffer.record;
  const std::string text = Trimmed(ListStoreText(item, region, ""));
  g_item_buffer.record = kept;
  return text;
}

// The path a directory drop-down names up to item n: the drive root, then
// each component with a "\".
std::string DirectoryChainPath(int region, long n) {
  std::string path = DropDownItemText(region, 1);
  // For n = 3 and the items "C:\", "DOS" and "BIN" the path grows to "C:\DOS" and then
  // "C:\DOS\BIN"; the root's own backslash is not doubled. An empty item ends the chain early.
  for (long k = 2; k <= n; ++k) {
    const std::string part = DropDownItemText(region, k);
    if (part.empty()) break;
    if (!path.empty() && path.back() != '\\') path += '\\';
    path += part;
  }
  return path;
}

void ListChosenDrive(int region, int pane) {
  // State 0, nothing chosen yet, counts as item 1. Only the letter and colon go on, so "C: text"
  // lists "C:", and an item without a colon in second place is ignored.
  const std::string text = DropDownItemText(region, std::max<int>(1, Region(region).state));
  if (text.size() >= 2 && text[1] == ':') ListPane(text.substr(0, 2), pane);
}

void ListChosenDirectory(int region, int pane) {
  const std::string path = DirectoryChainPath(region, std::max<int>(1, Region(region).state));
  if (!path.empty()) ListPane(path, pane);
}

// Puts text into the focused field with the caret at its end.
void SetFieldText(int region, const std::string& text) {
  HitRegion& field = Region(region);
  field.label = text;
  field.value = 1;
  field.redraw = 1;
  // Caret and selection belong to the focused field alone, so they are set just for that one; old
  // offsets could lie beyond a shorter text.
  if (g_overlay.focused_field == region) {
    g_text_fields.caret = int(text.size());
    g_text_fields.select_start = g_text_fields.select_end = 0;
    EditTextField(79, 1);  // End: the caret at the end, the field scrolled to show it
  }
}

void ApplyTypingAids() {
  const int focused = g_overlay.focused_field;
  if (focused != fm_region::kSourcePath && focused != fm_region::kTargetPath &&
      focused != fm_region::kNewDirName)
    return;
  if (focused == fm_region::kNewDirName) return;
  const bool source = focused == fm_region::kSourcePath;
  const PathFieldAid aid = ApplyPathFieldAids(Region(focused).label, source);
  // An untouched text is not written back, else the caret would jump to the end on each key typed
  // in the middle.
  if (!aid.changed) return;
  SetFieldText(focused, aid.text);
  if (!aid.go) return;
  if (source) {
    OpenPathText(aid.text);
  } else {
    ListPane(aid.text, kTargetPane);
  }
}

// [SECTION] Commands

void ScrollSourcePage(bool down) {
  const bool fast = g_settings.environment_flags[1] == 1;
  // Both ways move 12 rows, 6 steps of 2 or 12 steps of 1; fast scrolling halves the number of
  // steps.
  const int steps = fast ? 6 : 12;
  const int rows = fast ? 2 : 1;
  ScrollBar(2, fm_region::kSourceScroll);
  for (int n = 0; n < steps; ++n) {
    if (ScrollListBy(fm_region::kSourceList, down ? rows : -rows) < 0) break;
  }
}

void MakeDirectoryFromField() {
  const std::string name = Region(fm_region::kNewDirName).label;
  if (Trimmed(name).empty()) {
    Tell("Error: No name specified.");
    return;
  }
  const std::string path = g_filelist.panes[kTargetPane].path + name;
  // The backslash is not among the refused characters. The cast to unsigned keeps bytes above 127
  // from counting as less than 32 where char is signed.
  const bool typed_ok = name.find_first_of("/:*?\"<>|") == std::string::npos &&
                        std::none_of(name.begin(), name.end(),
                                     [](char c) { return static_cast<unsigned char>(c) < 32; });
  if (!typed_ok || MakeDirectory(path) != DosError::kNone) {
    Tell("Error creating directory: " + Lower(path) +
         "||Names must conform to DOS naming conventions.");
    return;
  }
  ListPane(path, kTargetPane);
  SetFieldText(fm_region::kNewDirName, "");
  EditTextField(field_command::kTab, 0);
  EditTextField(field_command::kTab, 0);
  SetPaneHotkeys();
}

void SelectAll() {
  if (!MultipleSelection()) {
    Region(fm_region::kMultiple).value = 1;
    Region(fm_region::kMultiple).redraw = 1;
    ListField(fm_region::kSourceList, list_field::kSelectionMode) = 2;
  }
  ListBox(4, fm_region::kSourceList);
  // ".." is never marked: it is the way up, not an entry.
  const long count = ListField(fm_region::kSourceList, list_field::kItemCount);
  // Only the first two records are searched for "..". ListBox(6) toggles the current record, so
  // state is set to it first; the totals are worked out after this.
  for (long n = 1; n <= std::min<long>(count, 2); ++n) {
    if (RecordName(kSourcePane, n) == "..") {
      Region(fm_region::kSourceList).state = int16_t(n);
      ListBox(6, fm_region::kSourceList);
    }
  }
  if (g_fm_hooks.note_all_marked != nullptr) {
    g_fm_hooks.note_all_marked();
  } else {
    g_filelist.selected_bytes = g_filelist.total_bytes;
  }
}

void NoneMarked() {
  if (g_fm_hooks.note_none_marked != nullptr) {
    g_fm_hooks.note_none_marked();
  } else {
    g_filelist.selected_bytes = 0;
  }
}

void DeselectAll() {
  ListBox(5, fm_region::kSourceList);
  NoneMarked();
}

void MultipleSwitched() {
  if (Region(fm_region::kMultiple).value == 0) {
    // A single mark fits single selection and is kept; with more, all are taken off.
    if (MarkedCount() > 1) {
      ListBox(5, fm_region::kSourceList);
      NoneMarked();
    }
    ListField(fm_region::kSourceList, list_field::kSelectionMode) = kSingleSelectionMode;
  } else {
    ListField(fm_region::kSourceList, list_field::kSelectionMode) = 2;
  }
  Region(fm_region::kSourceList).redraw = 1;
}

void Swap() {
  // Both paths are copied first, as the first listing changes the source pane. "*.*" is added to
  // each, so the panes' former patterns are not carried over.
  const std::string source = g_filelist.panes[kSourcePane].path;
  const std::string target = g_filelist.panes[kTargetPane].path;
  ListPane(target + "*.*", kSourcePane);
  ListPane(source + "*.*", kTargetPane);
}

void RunFileOperation(int operation) {
  if (g_fm_hooks.file_operation != nullptr) g_fm_hooks.file_operation(operation);
  g_fm_window.status_refresh = true;
}

void OpenMarked() {
  const int marked = MarkedCount();
  if (marked == 0) {
    if (g_fm_hooks.file_dialog == nullptr) return;
    const std::string chosen =
        g_fm_hooks.file_dialog(1, g_filelist.panes[kSourcePane].path, 50, 50);
    SetFieldText(fm_region::kSourcePath, chosen);
    if (!chosen.empty()) OpenPathText(chosen);
    return;
  }
  if (marked > 1) {
    Tell("Cannot open more than one file at a time.");
    return;
  }
  // With one mark the current record is taken for the marked one, which is why code that marks a
  // record also sets state.
  const long record = Region(fm_region::kSourceList).state;
  if (record >= 1) OpenRecord(record);
}

void CryptMarked(int mode) {
  const std::string verb = mode == 1 ? "encrypt" : "unencrypt";
  const int marked = MarkedCount();
  if (marked == 0) {
    Tell("You must first select the file to " + verb + ".");
    return;
  }
  if (marked > 1) {
    Tell("You cannot " + verb + " more than one file at a time.");
    return;
  }
  const long record = Region(fm_region::kSourceList).state;
  if (ReadSourceRecord(record).key == -1) {
    Tell("Cannot " + verb + " directories.");
    return;
  }
  if (g_fm_hooks.crypt != nullptr)
    g_fm_hooks.crypt(mode, g_filelist.panes[kSourcePane].path, RecordName(kSourcePane, record));
}

// Also called by Dispatch for the Associations button and by FilePopup for Open, so these ways
// share one path. Menus count from 0 and items from 1, as Dispatch tests before the call.
void MenuCommand(int menu, int item) {
  using namespace fm_menu;
  if (menu == kFile) {
    switch (item) {
      case kOpen:
        OpenMarked();
        return;
      case kMove:
        RunFileOperation(fm_operation::kMove);
        return;
      case kCopy:
        RunFileOperation(fm_operation::kCopy);
        return;
      case kDelete:
        RunFileOperation(fm_operation::kDelete);
        return;
      case kRename:
        RunFileOperation(fm_operation::kRename);
        return;
      case kEncrypt:
        CryptMarked(1);
        return;
      case kDecrypt:
        CryptMarked(2);
        return;
      case kFindFiles:
        if (g_fm_hooks.find_files != nullptr && g_fm_hooks.find_files(false) == 1)
          TellHandOverFailure();
        return;
      case kChangeDir:
        if (g_fm_hooks.file_dialog != nullptr) {
          const std::string chosen =
              g_fm_hooks.file_dialog(3, g_filelist.panes[kSourcePane].path, 100, 50);
          if (!chosen.empty()) ListPane(chosen, kSourcePane);
        }
        return;
      case kCreateDir:
        RunFileOperation(fm_operation::kMakeDirectory);
        return;
      case kCloseWindow:
        // Only a flag: the main loop closes the window after the turn, when no command is using
        // its regions any more.
        g_fm_window.close_requested = true;
        return;
      default:
        return;
    }
  }
  if (menu == kDisk) {
    if (item == kCopyDisk && g_fm_hooks.copy_disk != nullptr) g_fm_hooks.copy_disk();
    if (item == kFormatDisk && g_fm_hooks.format_disk != nullptr) g_fm_hooks.format_disk();
    return;
  }
  if (menu == kOptions) {
    if (item == kAssociations) {
      if (g_fm_hooks.association_chooser != nullptr) g_fm_hooks.association_chooser();
      if (Setting(kAutomaticRefresh) == 1)
        ListPane(Region(fm_region::kSourcePath).label, kSourcePane);
    } else if (item == kFileManagerOptions && g_fm_hooks.file_manager_options != nullptr) {
      const int shown_before = Setting(kShowHiddenFiles);
      g_fm_hooks.file_manager_options(100, 100);
      RelistAfterOptions(shown_before);
    }
  }
}

// A pop-up menu at the event position: the chosen item from 0, or -1.
int Popup(const std::vector<std::string>& items, std::string_view title = {}) {
  // The pop-up items are shared by the toolkit, so they are kept and put back. Items beyond
  // kPopupItemCount are dropped.
  const std::array<std::string, kPopupItemCount> kept = g_menus.popup_items;
  ClearPopupItems();
  for (size_t n = 0; n < items.size() && n < size_t(kPopupItemCount); ++n)
    g_menus.popup_items[n] = items[n];
  const int chosen = PopupMenuAt(title, g_events.event_x, g_events.event_y);
  g_menus.popup_items = kept;
  return chosen;
}

// The argument is a colour role, or a region number with a minus sign, as SourcePathPopup passes
// it.
void OpenColourDialog(int argument) {
  if (g_fm_hooks.colour_dialog != nullptr) {
    g_fm_hooks.colour_dialog(argument);
  } else if (g_desktop_hooks.colour_dialog != nullptr) {
    g_desktop_hooks.colour_dialog(argument);
  }
}

// Classifies a record the quick listing left unknown; its kind code.
int KindOf(long record) {
  // Code 0 is unknown, -1 a directory, -2 a program or batch file; a positive code is an
  // association's record number. Without quick listing a 0 is final and is not looked up again.
  int code = ReadSourceRecord(record).key;
  if (code == 0 && g_filelist.quick_listing && g_fm_hooks.classify_record != nullptr)
    code = g_fm_hooks.classify_record(record);
  return code;
}

// The open-with pop-up: the program itself (for a program or batch file),
// then every association that lists the entry's extension, then the
// desktop's default application.
void OpenWithPopup(long record) {
  const int code = KindOf(record);
  if (code == -1 || code == -3) return;
  const std::string name = RecordName(kSourcePane, record);
  std::vector<std::string> items;
  // Runs alongside items: records[n] is what items[n] stands for. "Cancel" gets no record, so the
  // size test after the pop-up catches it.
  std::vector<int> records;
  if (code == -2) {
    const std::string extension = AssocExtensionOf(name);
    items.push_back(extension == "BAT" ? "Batch file" : "Program file");
    records.push_back(-2);
  }
  std::string extension = AssocExtensionOf(name);
  // Both sides are padded with blanks to the same length, so a short extension compares equal
  // whether or not it is stored with blanks; longer ones are cut.
  extension.resize(kExtensionLength, ' ');
  // Stops at 23 items; with the two added after the loop the pop-up has at most 25.
  for (int n = 0; n < g_assoc.extension_count && items.size() < 23; ++n) {
    const AssocExtension& entry = g_assoc.extensions[size_t(n)];
    std::string listed = entry.extension;
    for (char& c : listed)
      if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    listed.resize(kExtensionLength, ' ');
    if (listed != extension) continue;
    for (int r = 1; r <= g_assoc.record_count; ++r) {
      // record_ids counts from 0, records from 1. Only the first record with the id is offered,
      // and one that cannot be read is left out.
      if (g_assoc.record_ids[size_t(r - 1)] != entry.id) continue;
      Result<ItemRecord> assoc = ReadAssocRecord(r);
      if (!assoc.ok()) break;
      items.push_back(Trimmed(RecordText(assoc.value, assoc_field::kTitle)));
      records.push_back(r);
      break;
    }
  }
  // Last of the choices: the desktop's own default application.
  items.push_back(std::string(kSystemDefaultItem));
  records.push_back(kSystemDefaultKind);
  items.push_back("Cancel");
  const int chosen = Popup(items, "Open With");
  if (chosen < 0 || size_t(chosen) >= records.size()) return;
  if (records[size_t(chosen)] == kSystemDefaultKind) {
    OpenByAssociation(record, g_fm_window.start_directory, "", kSystemDefaultKind);
    g_fm_window.status_refresh = true;
    return;
  }
  const int16_t kind = int16_t(records[size_t(chosen)]);
  const std::string kind_text =
      kind > 0 ? items[size_t(chosen)] : std::string(RecordText(ReadSourceRecord(record), 3));
  // The kind is stored first because OpenByAssociation looks at the record; the choice therefore
  // stays with the entry in the list. A program keeps the text it has, an association brings its
  // title.
  StoreEntryKind(Pane::kSource, record, kind, kind_text);
  const OpenOutcome outcome = OpenByAssociation(record, g_fm_window.start_directory, "");
  if (outcome == OpenOutcome::kNothing) Tell(NoAssociationMessage(name));
}

// The file pop-up of a right click on a source entry.
void FilePopup(long record) {
  const int code = KindOf(record);
  std::vector<std::string> items = {
      "Change Color...", "Open...", "Open With...", "Delete", "Copy", "Move", "Rename..."};
  const bool can_add = code != 0 && code != -1 && MarkedCount() < 2;
  if (can_add) items.push_back("Add to DOS menu...");
  // In the trash's own directory the pop-up can empty it.
  const size_t empty_trash = items.size();
  if (IsTrashFilesDirectory(g_filelist.panes[kSourcePane].path))
    items.push_back(std::string(kEmptyTrashItem));
  const int chosen = Popup(items);
  if (chosen >= 0 && size_t(chosen) == empty_trash) {
    if (EmptyTrashAfterQuestion(g_filelist.panes[kSourcePane].path))
      ListPane(g_filelist.panes[kSourcePane].path + "*.*", kSourcePane);
    return;
  }
  switch (chosen) {
    case 0:
      OpenColourDialog(2);
      return;
    case 1:
      MenuCommand(fm_menu::kFile, fm_menu::kOpen);
      return;
    case 2:
      OpenWithPopup(record);
      return;
    case 3:
      RunFileOperation(fm_operation::kDelete);
      return;
    case 4:
      RunFileOperation(fm_operation::kCopy);
      return;
    case 5:
      RunFileOperation(fm_operation::kMove);
      return;
    case 6:
      RunFileOperation(fm_operation::kRename);
      return;
    case 7:
      if (g_fm_hooks.add_to_start_menu != nullptr) g_fm_hooks.add_to_start_menu(0, record);
      if (g_filelist.quick_listing && KindOf(record) > 0)
        StoreEntryKind(Pane::kSource, record, kUnknownKind, "");
      return;
    default:
      return;
  }
}

// Marks the record as the list box's current one. In single selection the
// list box unmarks its current record as it marks another; that is the
// record marked before, so it is let go first, while the list box still
// names it, else two entries would be marked and an operation would act on
// both.
void MarkAtMouseRow(long record) {
  HitRegion& list = Region(fm_region::kSourceList);
  const long previous = list.state;
  // With record 3 marked and a click on 5, state is still 3, so the first toggle clears 3; then
  // state becomes 5 and the second toggle marks it.
  if (!MultipleSelection() && previous != record && previous >= 1 &&
      ReadSourceRecord(previous).mark == 1) {
    ListBox(6, fm_region::kSourceList);  // toggles the previous record off
  }
  list.state = int16_t(record);
  ListBox(6, fm_region::kSourceList);
}

// A click on the source list.
void SourceListClick() {
  const long record = ListRecordAt(fm_region::kSourceList, g_events.event_y);
  if (record < 1) return;
  const int buttons = g_events.event_buttons;
  const bool marking_button = buttons == ListField(fm_region::kSourceList, list_field::kButton);
  const bool single = !MultipleSelection();
  if (marking_button || single) {
    // The list box has already handled the click, so this is the mark after it.
    const bool marked = ReadSourceRecord(record).mark == 1;
    if (g_fm_hooks.note_mark_change != nullptr) {
      g_fm_hooks.note_mark_change(record, marked, single);
    } else {
      const int64_t size = RecordSize(record);
      int64_t& selected = g_filelist.selected_bytes;
      // With 500 bytes selected, a 200-byte entry marked in multiple selection gives 700 and
      // unmarked gives 500 again; in single selection the total is the entry's size or 0.
      selected = marked ? (single ? size : selected + size) : (single ? 0 : selected - size);
    }
  }
  g_fm_window.status_refresh = true;

  if (buttons == 1) {
    const double now = SecondsSinceMidnight();
    double since = now - g_fm_window.last_click_s;
    // The clock restarts at midnight: a click 0.2 s before it and one 0.1 s after give a negative
    // difference, which a day added turns into 0.3 s.
    if (since < 0) since += kSecondsPerDay;
    if (since > kOpenClickSeconds || record != g_fm_window.last_click_record) {
      g_fm_window.last_click_s = now;
      g_fm_window.last_click_record = record;
      g_fm_window.click_pending = true;
      return;
    }
    // click_pending is cleared by an idle turn. Until one has passed, a repeated report is still
    // the same click and opens nothing.
    if (g_fm_window.click_pending) return;
    // Puts the last click far back, so a third quick click does not pair with the second.
    g_fm_window.last_click_s = -10;
    // The second click toggled the mark off again; the entry opened stays
    // marked.
    if (ReadSourceRecord(record).mark == 0 && (single || MarkedCount() == 0)) {
      Region(fm_region::kSourceList).state = int16_t(record);
      ListBox(6, fm_region::kSourceList);
      if (g_fm_hooks.note_mark_change != nullptr) g_fm_hooks.note_mark_change(record, true, single);
    }
    OpenRecord(record);
    return;
  }
  if (buttons == 2) {
    const ItemRecord entry = ReadSourceRecord(record);
    // A right click marks the entry only where nothing else is marked or selection is single;
    // other marks in multiple selection stay, and the pop-up's file operations act on them.
    if (entry.mark == 0 && (single || MarkedCount() == 0)) {
      MarkAtMouseRow(record);
      if (g_fm_hooks.note_mark_change != nullptr) {
        g_fm_hooks.note_mark_change(record, true, single);
      } else {
        g_filelist.selected_bytes += RecordSize(record);
      }
    }
    // The pop-up waits for a choice inside this turn, so the line is brought up to date before it.
    RefreshStatusLine();
    FilePopup(record);
    return;
  }
  OpenWithPopup(record);
}

// A click on the target list.
void TargetListClick() {
  const int buttons = g_events.event_buttons;
  if (buttons == 1) {
    const long record = ListRecordAt(fm_region::kTargetList, g_events.event_y);
    if (record < 1) return;
    const std::string name = RecordName(kTargetPane, record);
    if (name.empty()) return;
    ListPane(name == ".." ? std::string("..") : g_filelist.panes[kTargetPane].path + name,
             kTargetPane);
    return;
  }
  if (buttons != 2) return;
  const int chosen = Popup({"List Box Bgrd", "List Box Text", "List Box Hilight",
                            "List Box Hilight Txt", "Make source"});
  if (chosen >= 0 && chosen <= 3) {
    // Roles 2-5: the list box's background, text, highlight and highlighted text.
    OpenColourDialog(chosen + role::kListBoxBgrd);
    Region(fm_region::kTargetList).redraw = 1;
    Region(fm_region::kSourceList).redraw = 1;
  } else if (chosen == 4) {
    ListPane(g_filelist.panes[kTargetPane].path + "*.*", kSourcePane);
  }
}

// The right button on the source path field, when the field takes
// it itself; as laid out the toolkit's context menu (colour, font, the
// clipboard) answers the right button there.
void SourcePathPopup() {
  const int chosen = Popup({"Change Color...", "Make DOS menu shortcut..."});
  if (chosen == 0) OpenColourDialog(-fm_region::kSourcePath);
  if (chosen == 1 && g_fm_hooks.add_to_start_menu != nullptr) g_fm_hooks.add_to_start_menu(2, 0);
}

// The Start menu from inside the window.
void StartMenuFromWindow() {
  // Cleared so that only a choice made in this menu counts as a launch.
  g_launch.launch_pending = false;
  ShowStartMenu(kRootMenuName, 0, 449);
  if (g_launch.launch_pending) {
    TellHandOverFailure();
    return;
  }
  if (!g_launch.file_manager_start.empty()) {
    const std::string start = g_launch.file_manager_start;
    g_launch.file_manager_start.clear();
    ListPane(StartListingPath(start), kSourcePane);
  }
}

void Dispatch(int code) {
  using namespace fm_region;
  switch (code) {
    case kMenuBar:
      if (g_menus.chosen_menu >= 0 && g_menus.chosen_item >= 1)
        MenuCommand(g_menus.chosen_menu, g_menus.chosen_item);
      return;
    case kSourceDrive:
      ListChosenDrive(kSourceDrive, kSourcePane);
      return;
    case kSourceDir:
      ListChosenDirectory(kSourceDir, kSourcePane);
      return;
    case kSort:
      // Sets the flag only; no pane is read again here.
      g_filelist.sort_by_name = Region(kSort).state <= 1;
      return;
    case kSourceGo:
      OpenPathText(Region(kSourcePath).label);
      return;
    case kSourcePath:
      if (g_events.event_buttons == 2) SourcePathPopup();
      SetPaneHotkeys();
      return;
    case kTargetPath:
    case kNewDirName:
      SetPaneHotkeys();
      return;
    case kTargetDrive:
      ListChosenDrive(kTargetDrive, kTargetPane);
      return;
    case kMakeDir:
      MakeDirectoryFromField();
      return;
    case kTargetDir:
      ListChosenDirectory(kTargetDir, kTargetPane);
      return;
    case kTargetGo:
      ListPane(Region(kTargetPath).label, kTargetPane);
      return;
    case kFind:
      if (g_fm_hooks.find_files != nullptr && g_fm_hooks.find_files(false) == 1)
        TellHandOverFailure();
      return;
    case kAssociations:
      MenuCommand(fm_menu::kOptions, fm_menu::kAssociations);
      return;
    case kQuickListing:
      g_filelist.quick_listing = Region(kQuickListing).value == 1;
      if (Setting(kAutomaticRefresh) == 1) ListPane(Region(kSourcePath).label, kSourcePane);
      g_fm_window.status_refresh = true;
      return;
    case kMultiple:
      MultipleSwitched();
      return;
    case kSelectAll:
      SelectAll();
      return;
    case kDeselectAll:
      DeselectAll();
      return;
    case kHelp:
      if (g_fm_hooks.help != nullptr)
        g_fm_hooks.help(std::string(kFileManagerHelpTopic), kFileManagerHelpX, kFileManagerHelpY);
      return;
    case kClose:
      g_fm_window.close_requested = true;
      return;
    case kStart:
      StartMenuFromWindow();
      return;
    case kOptions: {
      // The shell's options dialog, the desktop's own unless one is given.
      const int shown_before = Setting(kShowHiddenFiles);
      if (g_fm_hooks.options_dialog != nullptr) {
        g_fm_hooks.options_dialog();
      } else if (g_desktop_hooks.options_dialog != nullptr) {
        g_desktop_hooks.options_dialog();
      }
      RelistAfterOptions(shown_before);
      return;
    }
    case kSwap:
      Swap();
      return;
    case kSourceList:
      SourceListClick();
      return;
    case kTargetList:
      TargetListClick();
      return;
    default:
      return;
  }
}

// The entries of the source pane as the file operations want them, marks
// from the list store.
FileOpRequest SourceRequest() {
  // entries[n] and list record n + 1 must be the same entry: names and sizes come from the
  // listing, marks from the store. Unmarked entries are included too.
  FileOpRequest request;
  request.source_path = g_filelist.panes[kSourcePane].path;
  request.target_path = g_filelist.panes[kTargetPane].path;
  FillConfirmations(request);
  const std::vector<ListedEntry>& entries = g_filelist.panes[kSourcePane].entries;
  for (size_t n = 0; n < entries.size(); ++n) {
    const ListedEntry& listed = entries[n];
    FileOpEntry entry;
    entry.host_name = listed.host_name;
    entry.shown_name = ShownName(listed.host_name);
    entry.directory = listed.directory;
    entry.size = listed.size;
    entry.device = listed.device;
    entry.inode = listed.inode;
    entry.marked = ReadSourceRecord(long(n) + 1).mark == 1;
    request.entries.push_back(std::move(entry));
  }
  return request;
}

void ShowOperationStatus(std::string_view text, void*) {
  ShowStatusText(text);
}

void DefaultFileOperation(int operation) {
  FileOpHooks hooks;
  hooks.show_status = &ShowOperationStatus;
  const FileOpOutcome outcome = FileOperation(operation, SourceRequest(), hooks);
  if (outcome != FileOpOutcome::kDone && outcome != FileOpOutcome::kChanged) return;
  // The source keeps its pattern. Delete and rename work in the source directory, so the target is
  // read again only after the other operations.
  ListPane(g_filelist.panes[kSourcePane].path + g_filelist.panes[kSourcePane].mask, kSourcePane);
  if (operation != fm_operation::kDelete && operation != fm_operation::kRename)
    ListPane(g_filelist.panes[kTargetPane].path, kTargetPane);
}

void DefaultCrypt(int mode, const std::string& directory, const std::string& host_name) {
  FileOpHooks hooks;
  hooks.show_status = &ShowOperationStatus;
  FileEncryption(mode, directory, host_name, directory + ShownName(host_name), "", hooks);
  g_fm_window.status_refresh = true;
}

bool DefaultDecrypt(const std::string& directory, const std::string& name) {
  FileOpHooks hooks;
  hooks.show_status = &ShowOperationStatus;
  return FileEncryption(kDecryptMode, directory, name, directory + ShownName(name), "", hooks) == 0;
}

// Whether an entry ends with the encryption marker, by its host name.
bool EntryIsEncrypted(const std::string& directory, const std::string& name) {
  EntryDirectory opened;
  // A directory that cannot be opened, like a marker that cannot be read, counts as not encrypted.
  // The directory is closed before the result is looked at, so both outcomes release it.
  if (OpenEntryDirectory(directory, opened) != DosError::kNone) return false;
  const Result<EncryptedForm> form = EncryptedFormOf(opened, name);
  CloseEntryDirectory(opened);
  return form.ok() && (form.value == EncryptedForm::kCurrent || form.value == EncryptedForm::kOld);
}

Pane PaneOf(int pane) {
  return pane == kSourcePane ? Pane::kSource : Pane::kTarget;
}

// The listing and the drive list behind the window's hooks.
void InstallListingHooks() {
  // These are set apart from ResetFileManagerHooks, whose reset leaves them null; names, sizes and
  // totals then fall back on the list store.
  g_fm_hooks.list_directory = [](const std::string& path, int pane) {
    return ListDirectory(path, PaneOf(pane)) == 1;
  };
  g_fm_hooks.status_line = []() { return FormatStatusLine(); };
  g_fm_hooks.build_drive_list = []() { BuildDriveList(); };
  g_fm_hooks.close_drive_cache = []() { KeepOrForgetDriveCache(); };
  g_fm_hooks.write_drive_cache = []() { WriteDriveCache(); };
  g_fm_hooks.classify_record = [](long record) -> int {
    const ListedEntry* entry = ListedEntryAt(Pane::kSource, record);
    if (entry == nullptr) return 0;
    std::string kind_text;
    // The source directory given: the lookups quick listing left out are made.
    const int16_t kind =
        ClassifyFile(entry->host_name, kind_text, g_filelist.panes[kSourcePane].path, false);
    StoreEntryKind(Pane::kSource, record, kind, kind_text);
    return kind;
  };
  g_fm_hooks.record_name = [](int pane, long record) {
    const ListedEntry* entry = ListedEntryAt(PaneOf(pane), record);
    return entry != nullptr ? entry->host_name : std::string();
  };
  g_fm_hooks.record_size = [](long record) -> int64_t {
    const ListedEntry* entry = ListedEntryAt(Pane::kSource, record);
    return entry != nullptr ? entry->size : 0;
  };
  g_fm_hooks.note_mark_change = &NoteMarkChange;
  g_fm_hooks.note_all_marked = &NoteAllMarked;
  g_fm_hooks.note_none_marked = &NoteNoneMarked;
  g_open_hooks.classify = [](const std::string& directory, const std::string& name) -> int {
    std::string kind_text;
    return ClassifyFile(name, kind_text, directory, false);
  };
}

void DefaultHelp(const std::string& topic, int x, int y) {
  ShowHelpAt(topic, x, y);
}

}  // namespace

// [SECTION] Operations

void ResetFileManagerHooks() {
  // Clears the listing hooks as well, so InstallListingHooks has to follow, as it does in
  // RegisterFileManager.
  g_fm_hooks = FileManagerHooks{};
  g_fm_hooks.help = &DefaultHelp;
  g_fm_hooks.file_operation = &DefaultFileOperation;
  g_fm_hooks.crypt = &DefaultCrypt;
  g_fm_hooks.find_files = &FindFiles;
  g_fm_hooks.format_disk = &FormatDiskDialog;
  g_fm_hooks.copy_disk = &CopyDiskDialog;
  g_fm_hooks.file_dialog = &ChooseWithFileDialog;
  g_fm_hooks.file_manager_options = &FileManagerOptions;
}

std::string NoAssociationMessage(std::string_view name) {
  return "No association exists for \"" + std::string(name) +
         "\".||Click 'Association..' to choose or create one.";
}

// Rows start one pixel below the list's top edge, so y1 + 1 is row 0; with a top offset of 10 that
// is record 11. An empty list gives 0, which callers take for no record.
long ListRecordAt(int list_region, int y) {
  const HitRegion& list = Region(list_region);
  const int row = (y - list.y1 - 1) / kListRowHeight;
  const long rows = ListField(list_region, list_field::kVisibleRows);
  // The first test is needed since division rounds toward zero: a click on the edge itself gives
  // -1 / kListRowHeight = 0, which would pass for the first row.
  if (y <= list.y1 || row < 0 || row >= rows) return 0;
  const long record = row + ListField(list_region, list_field::kTopOffset) + 1;
  // Below the last item the list box acts on the last one (it marks it), so
  // the click is that record's.
  const long count = ListField(list_region, list_field::kItemCount);
  return std::min(record, count);
}

// Changes a copy of the text by the first rule that fits, one rule a call. The rules look at the
// end of the text, as they expect a call after each key; go tells the caller to list or open at
// once.
PathFieldAid ApplyPathFieldAids(std::string_view text, bool source_field) {
  PathFieldAid aid;
  std::string t(text);
  const auto finish = [&](bool go) {
    aid.changed = t != text;
    aid.go = go;
    aid.text = t;
    return aid;
  };
  // A drive letter and ":" typed at the end lists that drive.
  if (t.size() > 3 && t.back() == ':' && IsLetter(t[t.size() - 2])) {
    char letter = t[t.size() - 2];
    if (letter >= 'a' && letter <= 'z') letter = char(letter - 'a' + 'A');
    t = std::string(1, letter) + ":";
    return finish(true);
  }
  // A character typed after "*.*" replaces the pattern.
  if (t.size() > 4 && t.compare(t.size() - 4, 3, "*.*") == 0) {
    t.erase(t.size() - 4, 3);
    return finish(false);
  }
  if (!source_field) return finish(false);
  // "C:\DOS\." becomes "C:\DOS\*.", ready for an extension. A second dot then makes "*..", which
  // the next rule turns into "C:\DOS\.." and lists.
  if (t.size() >= 2 && t.compare(t.size() - 2, 2, "\\.") == 0) {
    t.insert(t.size() - 1, "*");
    return finish(false);
  }
  if (t.size() >= 3 && t.compare(t.size() - 3, 3, "*..") == 0) {
    t.replace(t.size() - 3, 3, "..");
    return finish(true);
  }
  // A dot typed after an extension starts it anew: in "C:\README.TXT." the earlier dot is at 9 and
  // four characters go, leaving "C:\README.". The earlier dot must follow the last separator, so
  // dots in directory names do not count. For "." alone size() - 2 wraps around and finds the dot
  // itself, which the size test rejects.
  if (!t.empty() && t.back() == '.') {
    const size_t earlier = t.find_last_of('.', t.size() - 2);
    const size_t slash = t.find_last_of("\\:");
    if (earlier != std::string::npos && t.size() >= 2 &&
        (slash == std::string::npos || slash < earlier)) {
      t.erase(earlier, t.size() - 1 - earlier);
      return finish(false);
    }
  }
  // Three characters after the dot complete an extension, and the name becomes "*": in
  // "C:\README.TXT" from is 3 and dot is 9, so six characters are replaced, giving "C:\*.TXT". A
  // separator among the last three rules it out, and a name that is empty or already "*" stays.
  if (t.size() >= 4 && t[t.size() - 4] == '.' &&
      t.find_first_of("\\:", t.size() - 4) == std::string::npos) {
    const size_t slash = t.find_last_of("\\:", t.size() - 4);
    const size_t from = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = t.size() - 4;
    if (dot > from && !(dot - from == 1 && t[from] == '*')) {
      t.replace(from, dot - from, "*");
      return finish(false);
    }
  }
  return finish(false);
}

// Both panes use the same keys, so all are cleared first and then given to one pane; else two
// regions would answer one key. It has to run again after a change of focus. Any focus but the
// source path gives them to the target.
void SetPaneHotkeys() {
  using namespace fm_region;
  const int focused = g_overlay.focused_field;
  const bool source = focused == kSourcePath;
  const std::array<int, 10> pane_keys = {kSourceDrive,   kSourceDir, kSort,        kSourceUp,
                                         kSourceDown,    kSourceGo,  kTargetDrive, kTargetDir,
                                         kTargetSortKey, kTargetGo};
  for (int region : pane_keys)
    SetKey(region, kNoKey);
  SetKey(kTargetUp, kNoKey);
  SetKey(kTargetDown, kNoKey);
  SetKey(kMakeDir, kNoKey);
  if (source) {
    SetKey(kSourceDrive, kAltDKey);
    SetKey(kSourceDir, kAltIKey);
    SetKey(kSort, kAltSKey);
    SetKey(kSourceUp, kUpKey);
    SetKey(kSourceDown, kDownKey);
    SetKey(kSourceGo, kEnterKey);
    return;
  }
  SetKey(kTargetDrive, kAltDKey);
  SetKey(kTargetDir, kAltIKey);
  SetKey(kTargetSortKey, kAltSKey);
  SetKey(kTargetUp, kUpKey);
  SetKey(kTargetDown, kDownKey);
  SetKey(focused == kNewDirName ? kMakeDir : kTargetGo, kEnterKey);
}

bool RunFileManagerTurn(int code) {
  // An idle poll: nothing changed, so nothing is read or drawn.
  const std::string key = g_events.last_key;
  // Keys typed into a field leave no key behind: the field's text tells.
  const int focused = g_overlay.focused_field;
  const std::string& field_text = Region(std::clamp(focused, 0, kRegionCount - 1)).label;
  const bool typed = focused != g_fm_window.seen_field || field_text != g_fm_window.seen_text;
  if (code == 0 && key.empty() && !typed) {
    // An idle turn separates two clicks, so the next click on the same entry can count as the
    // second.
    g_fm_window.click_pending = false;
    return !g_fm_window.close_requested;
  }
  // Runs before Dispatch, so that a Go button reads the corrected text.
  ApplyTypingAids();
  if (key.size() == 2 && key[0] == '\0') {
    const int scan = static_cast<unsigned char>(key[1]);
    if (scan == kPageUpScan || scan == kPageDownScan) ScrollSourcePage(scan == kPageDownScan);
  }
  Dispatch(code);
  // Noted after the commands, so a path written by a listing is not taken for typing in the next
  // turn.
  g_fm_window.seen_field = g_overlay.focused_field;
  g_fm_window.seen_text =
      Region(std::clamp<int>(g_overlay.focused_field, 0, kRegionCount - 1)).label;
  // Leaves before the status line, which may read both panes again.
  if (g_fm_window.close_requested || UnexpectedErrorPending()) return false;
  RefreshStatusLine();
  return !g_fm_window.close_requested;
}

void OpenFileManager(const std::string& start_path) {
  if (g_fm_window.open) return;
  const bool resume = g_config.resume_mode == 2;
  ResetFileManagerWindow();
  g_fm_window.open = true;
  PrepareOpening();
  bool resumed = false;
  if (resume) {
    // The layout is loaded even for a resume: if the saved regions are gone, it is what FreshState
    // fills.
    if (!LoadWindowLayout()) {
      g_fm_window.open = false;
      return;
    }
    // The saved regions replace the layout when they are there.
    resumed = ResumeState();
  } else if (!LoadWindowLayout()) {
    g_fm_window.open = false;
    return;
  }
  g_fm_window.resumed = resumed;
  if (!resumed) FreshState(start_path);
  SetPaneHotkeys();
  EditTextField(field_command::kFocus, 0);
  RefreshStatusLine();
  // A find layout left on disk has the search taken up again, for which find_files gets true.
  if (FileExists(g_settings.program_directory + std::string(kFindResumeLayout)) &&
      g_fm_hooks.find_files != nullptr) {
    if (g_fm_hooks.find_files(true) == 1) TellHandOverFailure();
  }
  for (;;) {
    // Cleared each round, so an error found after the turn comes from this one.
    g_listbox.last_error = DosError::kNone;
    const int code = PollEvent(0);
    const bool go_on = !UnexpectedErrorPending() && RunFileManagerTurn(code);
    if (UnexpectedErrorPending() && g_listbox.last_error != DosError::kNone) {
      // A list store failed: it is opened afresh and the window goes on. A
      // second failure within a second closes the window without a word.
      const double now = SecondsSinceMidnight();
      double since = now - g_fm_window.last_store_recovery_s;
      if (since < 0) since += kSecondsPerDay;
      // Only a list store's error is taken here; another one stays pending and ends the loop
      // below.
      TakeUnexpectedError();
      if (since < 1.0) break;
      g_fm_window.last_store_recovery_s = now;
      if (g_overlays.close_list_store != nullptr) g_overlays.close_list_store();
      Region(fm_region::kSourceList).redraw = 1;
      Region(fm_region::kTargetList).redraw = 1;
      continue;
    }
    // Any other failure closes the window; the desktop tells the number.
    if (!go_on) break;
    // Rests only when nothing at all came in; with keys or wheel steps at hand the loop polls
    // again at once.
    if (code == 0 && g_events.last_key.empty() && g_events.wheel_steps == 0) RestWhileIdle();
  }
  CloseWindow();
}

void RegisterFileManager() {
  ResetFileManagerHooks();
  InstallListingHooks();
  g_open_hooks.context = &CurrentContext;
  g_open_hooks.record_kind = [](long record) { return int(ReadSourceRecord(record).key); };
  g_open_hooks.record_name = [](long record) { return RecordName(kSourcePane, record); };
  g_open_hooks.hand_over = &HandOver;
  g_open_hooks.decrypt = &DefaultDecrypt;
  g_open_hooks.is_encrypted = &EntryIsEncrypted;
  g_filelist.show_status = &ShowStatusText;
  // From here on the desktop can open the window, so this comes after the other hooks.
  g_desktop_hooks.open_file_manager = &OpenFileManager;
}
