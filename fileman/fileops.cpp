/*
 * Carries out move, copy, delete, rename and create-directory requests, with FileOperation
 * choosing the routine from the operation number. A routine first checks the request, then opens
 * the directories it needs, works on entries relative to those open directories, and closes them
 * on its way out. Failures come back as DosError values and pass through ReportFailure, which
 * turns the user's answer into the Next value that the loops act on. Messages, name prompts and
 * ESC go through the caller's hooks, with the toolkit as the fallback. A move that has to copy
 * runs in two phases: sources are queued while copying and deleted after SyncCopyRun succeeds.
 */
#include "fileman/fileops.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "platform/dos_copy.h"
#include "platform/input.h"
#include "platform/trash.h"
#include "toolkit/events.h"
#include "toolkit/fonts.h"
#include "toolkit/help.h"
#include "toolkit/msgbox.h"
#include "toolkit/overlays.h"
#include "toolkit/regions.h"
#include "toolkit/textfield.h"

namespace {

constexpr std::string_view kRenameTitle = "F i l e   R e n a m e";
constexpr std::string_view kMakeDirectoryTitle = "C r e a t e  N e w  D i r e c t o r y";
constexpr std::string_view kRenameHelp = "File Rename";
constexpr std::string_view kMakeDirectoryHelp = "Create New Directory";
constexpr int kHelpX = 150, kHelpY = 150;
// The prompt is centred in the 250 pixels right of x 100.
constexpr int kPromptLeft = 100, kPromptWidth = 250, kPromptBaseline = 140;

// Files at least this large always get their progress line.
constexpr int64_t kAlwaysShownBytes = 1 << 20;

// What a loop does after a reported failure: repeat the same entry, go on to the next one, or end
// the run. Callers with a single thing to do treat kSkip like kAbort.
enum class Next { kRetry, kSkip, kAbort };

// Used for paths inside questions, not for file access. Bytes outside A-Z, accented letters
// included, pass through unchanged, so the result does not depend on the locale.
std::string LowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Without a hook the text is dropped; unlike messages and ESC, status has no toolkit fallback.
void ShowStatus(const FileOpHooks& hooks, std::string_view text) {
  if (hooks.show_status) hooks.show_status(text, hooks.context);
}

// Calls must come in pairs. The loops below leave with break rather than return, so that control
// reaches the closing BusyPointer(false).
void BusyPointer(bool busy) {
  if (busy) {
    SetPointerShape("clock.dat", 8, 8);
  } else {
    SetPointerShape("pointer.dat", 0, 0);
  }
}

// "MM-DD-YY" from a directory entry's date word.
std::string DateText(uint16_t dos_date) {
  // The word packs the day in bits 0-4, the month in bits 5-8 and the years since 1980 in bits
  // 9-15. For example 22639 is 44 * 512 + 3 * 32 + 15, which gives day 15, month 3, year 2024 and
  // the text "03-15-24".
  int day = dos_date & 31;
  int month = (dos_date >> 5) & 15;
  int year = 1980 + (dos_date >> 9);
  char text[16];
  std::snprintf(text, sizeof text, "%02d-%02d-%02d", month, day, year % 100);
  return text;
}

// Tells the user about a failure and says how the run goes on.
Next ReportFailure(const FileOpHooks& hooks, DosError error, std::string_view shown,
                   bool removing_directory) {
  const int number = ErrorNumber(error);
  // The two special cases come before the message table because they can let the run go on with
  // the next entry; a failure handled by the table ends in a retry or an abort.
  if (error == DosError::kPermissionDenied) {
    return FileOpMessage(hooks, "Access denied: " + std::string(shown) + ". Skip it?",
                         kQuestionBox) == 1
               ? Next::kSkip
               : Next::kAbort;
  }
  // A directory that is not empty is reported without a question, and the run carries on. The flag
  // keeps the same error on a file from getting this text.
  if (error == DosError::kPathFileAccess && removing_directory) {
    FileOpMessage(hooks, "Directory " + std::string(shown) + " not empty, skipping.", kMessageKind);
    return Next::kSkip;
  }
  FileOpErrorMessage message = FileOpMessageFor(number);
  // Answering No to a retry question aborts the run; it does not skip the entry.
  if (message.retry) {
    return FileOpMessage(hooks, message.text, kQuestionBox) == 1 ? Next::kRetry : Next::kAbort;
  }
  // The table returns an empty text for numbers it does not know, so the number itself is shown:
  // 99 would give "Unexpected error #99, aborting."
  if (message.text.empty()) {
    message.text = "Unexpected error #" + std::to_string(number) + ", aborting.";
  }
  FileOpMessage(hooks, message.text, kMessageKind);
  return Next::kAbort;
}

// Counts directories as well as files, so a marked directory is enough to pass the "must first
// select" checks.
int MarkedCount(const FileOpRequest& request) {
  return static_cast<int>(std::count_if(request.entries.begin(), request.entries.end(),
                                        [](const FileOpEntry& e) { return e.marked; }));
}

// Returns the first marked entry, or null when there is none. It is the only one just because
// Rename has already refused counts above 1. The pointer refers into request.entries and lives as
// long as the request.
const FileOpEntry* OnlyMarked(const FileOpRequest& request) {
  for (const FileOpEntry& entry : request.entries)
    if (entry.marked) return &entry;
  return nullptr;
}

// Opens a directory of the request, retrying while the user asks to.
bool OpenDirectory(const FileOpHooks& hooks, std::string_view path, EntryDirectory& directory) {
  for (;;) {
    DosError error = OpenEntryDirectory(path, directory);
    if (error == DosError::kNone) return true;
    // kSkip also ends here as false: there is no next directory to go on with. On false a message
    // has already been shown, so callers just return kAborted.
    if (ReportFailure(hooks, error, path, false) != Next::kRetry) return false;
  }
}

// ---- Move and copy ---------------------------------------------------------------

struct RunProgress {
  // State shared between the file loop in MoveOrCopy and the copy callback. The loop refreshes the
  // per-file fields before each transfer; the callback writes last_percent and escape.
  const FileOpHooks* hooks = nullptr;
  int operation = 0;
  // A view of the entry's shown_name, not a copy, so the request must outlive the run.
  std::string_view shown;
  int file_number = 0;
  int file_count = 0;
  // Bytes of the files already dealt with, skipped ones included, so that the callback can add the
  // current file's bytes and get a figure for the whole run.
  int64_t done_before = 0;
  int64_t total = 0;
  int last_percent = -1;
  // Remembers that ESC was seen. The test consumes the key, so asking again later would not find
  // it.
  bool escape = false;
};

// Called by CopyEntry during a copy, with the bytes of the current file done so far; returning
// false asks it to stop.
bool ReportCopyProgress(int64_t file_bytes_done, void* context) {
  auto& run = *static_cast<RunProgress*>(context);
  int64_t done = run.done_before + file_bytes_done;
  int percent = run.total > 0 ? static_cast<int>(done * 100 / run.total) : 0;
  // The line is redrawn only when the whole percentage changes. With a total of 1000 bytes, going
  // from 410 to 419 stays at 41 and draws nothing; 420 draws again.
  if (percent != run.last_percent) {
    run.last_percent = percent;
    ShowStatus(*run.hooks, FileOpProgressText(run.operation, run.shown, run.file_number,
                                              run.file_count, done, run.total));
  }
  if (FileOpEscapePressed(*run.hooks)) {
    run.escape = true;
    return false;
  }
  return true;
}

// One file moved or copied: a move within one file system is a rename (over
// an existing destination when the user said so), anything else a copy.
struct Transfer {
  DosError error = DosError::kNone;
  bool stopped = false;
  bool same_file = false;
  bool copied_for_move = false;  // the source must go once the copy is synced
};

// Tries the rename first for a move and falls back to copying only when the rename reports that
// the directories are on different file systems. A rename that fails for another reason is
// returned as it is, without trying a copy.
Transfer TransferOne(bool move, bool replacing, const EntryDirectory& from,
                     const EntryDirectory& to, const FileOpEntry& file, CopyRun& run,
                     RunProgress& progress) {
  Transfer transfer;
  if (move) {
    bool cross_device = false;
    // The plain rename serves a free destination name; MoveEntryOver is used when the destination
    // was found to exist, and it can also discover that both names are the same file.
    DosError error = replacing
                         ? MoveEntryOver(from, file.host_name, to, file.host_name, &cross_device,
                                         &transfer.same_file)
                         : RenameEntry(from, file.host_name, to, file.host_name, &cross_device);
    if (!cross_device) {
      // The same file under both names is passed on as a flag, not as an error, so that the caller
      // can show its own message instead of ReportFailure's.
      transfer.error = transfer.same_file ? DosError::kNone : error;
      return transfer;
    }
  }
  CopyResult result = CopyEntry(from, file.host_name, to, file.host_name, run,
                                CopyProgress{ReportCopyProgress, &progress});
  transfer.error = result.same_file ? DosError::kNone : result.error;
  transfer.stopped = result.stopped;
  transfer.same_file = result.same_file;
  // Set only for a copy that ended without error and was not stopped. After a successful rename it
  // stays false, since the source name has already gone.
  transfer.copied_for_move = move && result.error == DosError::kNone && !result.stopped;
  return transfer;
}

// A source whose copy is complete, to be deleted once the copies are synced.
struct PendingDelete {
  const FileOpEntry* entry = nullptr;
  // Identity of the source as it was just before copying, compared again before the delete so that
  // a file put under that name meanwhile is left alone.
  uint64_t device = 0, inode = 0;
};

FileOpOutcome MoveOrCopy(int operation, const FileOpRequest& request, const FileOpHooks& hooks) {
  const bool move = operation == kMoveOperation;
  // A cheap text comparison before any directory is opened. Different spellings of one directory
  // get past it and are caught by IsSameDirectory once both are open.
  if (request.source_path == request.target_path) {
    FileOpMessage(hooks, "Source and Target paths are the same!", kMessageKind);
    return FileOpOutcome::kNothing;
  }
  if (MarkedCount(request) == 0) {
    FileOpMessage(
        hooks,
        move ? "You must first select file(s) to move." : "You must first select file(s) to copy.",
        kMessageKind);
    return FileOpOutcome::kNothing;
  }
  EntryDirectory from;
  EntryDirectory to;
  if (!OpenDirectory(hooks, request.source_path, from)) return FileOpOutcome::kAborted;
  if (!OpenDirectory(hooks, request.target_path, to)) {
    CloseEntryDirectory(from);
    return FileOpOutcome::kAborted;
  }
  // Every return after both directories are open goes through this, so neither handle is left
  // open.
  auto close = [&](FileOpOutcome outcome) {
    CloseEntryDirectory(from);
    CloseEntryDirectory(to);
    return outcome;
  };
  // Two paths can name one directory (two drives on one tree, a link).
  if (IsSameDirectory(from, to)) {
    FileOpMessage(hooks, "Source and Target paths are the same!", kMessageKind);
    return close(FileOpOutcome::kNothing);
  }
  if (move ? request.confirm_move : request.confirm_copy) {
    std::string question =
        std::string(move ? "OK to move selected files to||" : "OK to copy selected files to||") +
        LowerAscii(request.target_path) + " ?";
    if (FileOpMessage(hooks, question, kQuestionBox) != 1) return close(FileOpOutcome::kNothing);
  }

  // Pointers into request.entries, which stays unchanged during the run. Marked directories and
  // entries without a host name are left out: files are moved or copied, directories are not.
  std::vector<const FileOpEntry*> files;
  int64_t total = 0;
  for (const FileOpEntry& entry : request.entries) {
    if (!entry.marked || entry.directory || entry.host_name.empty()) continue;
    files.push_back(&entry);
    // A negative size counts as 0, here and in the loop, so that it cannot pull the total or the
    // running sum backwards.
    total += std::max<int64_t>(entry.size, 0);
  }

  BusyPointer(true);
  CopyRun run;
  std::vector<PendingDelete> pending;
  FileOpOutcome outcome = FileOpOutcome::kDone;
  RunProgress progress;
  progress.hooks = &hooks;
  progress.operation = operation;
  progress.file_count = static_cast<int>(files.size());
  progress.total = total;
  int64_t done = 0;
  double shown_at_s = -1;
  for (size_t i = 0; i < files.size() && outcome == FileOpOutcome::kDone; ++i) {
    const FileOpEntry& file = *files[i];
    progress.shown = file.shown_name;
    progress.file_number = static_cast<int>(i) + 1;
    progress.done_before = done;
    // Reset for each file so that the first callback draws a line with the new name even if the
    // percentage has not moved.
    progress.last_percent = -1;
    const int64_t size = std::max<int64_t>(file.size, 0);
    // Each file's line, but for runs of small files no more often than the
    // clock ticks, so that drawing never outweighs copying.
    const double now_s = SecondsSinceMidnight();
    if (i == 0 || i + 1 == files.size() || size >= kAlwaysShownBytes || now_s != shown_at_s) {
      shown_at_s = now_s;
      ShowStatus(hooks, FileOpProgressText(operation, file.shown_name, progress.file_number,
                                           progress.file_count, done, total));
    }

    // Looked up afresh just before use. A missing source or a different device and inode means the
    // listing is out of date, and the run stops there; with both listed numbers 0 the comparison
    // is left out.
    Result<EntryInfo> source = StatEntry(from, file.host_name);
    if (!source.ok() ||
        !((file.device == 0 && file.inode == 0) ||
          (source.value.device == file.device && source.value.inode == file.inode))) {
      outcome = FileOpOutcome::kChanged;
      break;
    }
    // The overwrite rule.
    bool answer = true;
    Result<EntryInfo> existing = StatEntry(to, file.host_name);
    // An existing directory under that name gets no overwrite question; the attempt goes ahead and
    // its error, if any, is reported. With the setting off, answer stays true and existing files
    // are replaced without asking.
    if (existing.ok() && existing.value.target_kind != EntryKind::kDirectory &&
        request.confirm_overwrite) {
      std::string d = LowerAscii(request.target_path) + file.shown_name;
      std::string s = LowerAscii(request.source_path) + file.shown_name;
      std::string question = "Overwrite \"" + d + "\" (" + DateText(existing.value.dos_date) +
                             ")||with \"" + s + "\" (" + DateText(source.value.dos_date) + ") ?";
      answer = FileOpMessage(hooks, question, kQuestionBox) == 1;
    }
    // Declining the overwrite skips this loop. Otherwise it runs until a break, and only a retry
    // leads to another pass.
    while (answer) {
      Transfer transfer = TransferOne(move, existing.ok(), from, to, file, run, progress);
      // Must be tested before copied_for_move: that flag can be set for a file found to be its own
      // destination, and queueing it would delete the one copy there is.
      if (transfer.same_file) {
        FileOpMessage(hooks, "Cannot copy " + file.shown_name + " onto itself, skipping.",
                      kMessageKind);
        break;
      }
      if (transfer.stopped) {
        progress.escape = true;
        break;
      }
      // The source is only queued here. Deleting it now could lose the file if the new copy had
      // not yet reached the disk.
      if (transfer.copied_for_move) {
        pending.push_back(PendingDelete{&file, source.value.device, source.value.inode});
      }
      if (transfer.error == DosError::kNone) break;
      Next next = ReportFailure(hooks, transfer.error, file.shown_name, false);
      if (next == Next::kRetry) continue;
      if (next == Next::kAbort) outcome = FileOpOutcome::kAborted;
      break;
    }
    // Skipped and failed files count as done too, so the percentage still reaches the end of the
    // run.
    done += size;
    // The remembered flag is tested first; the keyboard test catches an ESC pressed during a
    // rename or a skipped file, where no copy callback ran.
    if (progress.escape || FileOpEscapePressed(hooks)) break;
  }

  // New files reach the disk together; only then do the moved sources go.
  ShowStatus(hooks, move ? "Moving: writing to disk..." : "Copying: writing to disk...");
  // Runs after ESC, an abort or a changed entry as well, so the files copied up to then are still
  // finished and their queued sources removed.
  DosError synced = SyncCopyRun(run);
  if (synced != DosError::kNone) {
    // The answer is not used: when syncing fails no queued source is deleted, whatever the user
    // chooses.
    ReportFailure(hooks, synced, request.target_path, false);
    outcome = FileOpOutcome::kAborted;
  } else {
    for (const PendingDelete& p : pending) {
      if (!EntryStillIs(from, p.entry->host_name, p.device, p.inode)) {
        // Only kDone is replaced, so an abort recorded earlier still reaches the caller. The
        // source stays where it is, beside its copy.
        if (outcome == FileOpOutcome::kDone) outcome = FileOpOutcome::kChanged;
        continue;
      }
      DosError error = DeleteEntry(from, p.entry->host_name);
      if (error != DosError::kNone) {
        if (ReportFailure(hooks, error, p.entry->shown_name, false) == Next::kAbort) {
          outcome = FileOpOutcome::kAborted;
          break;
        }
      }
    }
  }
  BusyPointer(false);
  return close(outcome);
}

// ---- Delete ----------------------------------------------------------------------

FileOpOutcome Delete(const FileOpRequest& request, const FileOpHooks& hooks) {
  if (MarkedCount(request) == 0) {
    FileOpMessage(hooks, "You must first select file(s) to delete.", kMessageKind);
    return FileOpOutcome::kNothing;
  }
  // Deleted entries go to the desktop's trash, whole directories included;
  // where there is none they are deleted for good, as the question says.
  const bool to_trash = TrashUsable(request.source_path);
  if (request.confirm_delete &&
      FileOpMessage(hooks, to_trash ? kDeleteToTrashQuestion : kDeleteForGoodQuestion,
                    kQuestionBox) != 1) {
    return FileOpOutcome::kNothing;
  }
  // Taken once, so all entries trashed by this run carry the same time.
  const std::time_t now = std::time(nullptr);
  EntryDirectory from;
  if (!OpenDirectory(hooks, request.source_path, from)) return FileOpOutcome::kAborted;
  BusyPointer(true);
  FileOpOutcome outcome = FileOpOutcome::kDone;
  for (const FileOpEntry& entry : request.entries) {
    if (!entry.marked || entry.host_name.empty()) continue;
    // Asked between entries, before anything is done to the next one; an entry already begun is
    // carried through. The outcome stays kDone, which tells the caller to read the pane again.
    if (FileOpEscapePressed(hooks)) break;
    if (!EntryStillIs(from, entry.host_name, entry.device, entry.inode)) {
      outcome = FileOpOutcome::kChanged;
      break;
    }
    if (entry.directory) {
      if (request.confirm_remove_directory) {
        // The normal pointer is shown while the question waits for an answer, and the clock
        // returns for the work that follows. A No leaves out this directory and goes on with the
        // others.
        BusyPointer(false);
        bool yes =
            FileOpMessage(hooks, "Remove directory " + entry.shown_name + "?", kQuestionBox) == 1;
        BusyPointer(true);
        if (!yes) continue;
      }
    }
    ShowStatus(hooks, "Deleting " + entry.shown_name + "...");
    // A link listed as the directory it points to goes as a link.
    Result<EntryInfo> info = StatEntry(from, entry.host_name);
    const bool remove_directory =
        entry.directory && !(info.ok() && info.value.kind == EntryKind::kLink);
    Next next = Next::kSkip;
    for (;;) {
      // The trash takes files, links and directories through one call. Without it, a real
      // directory needs RemoveEntryDirectory, while a link to a directory goes through
      // DeleteEntry, leaving its target alone.
      DosError error = to_trash           ? MoveEntryToTrash(from, entry.host_name, now)
                       : remove_directory ? RemoveEntryDirectory(from, entry.host_name)
                                          : DeleteEntry(from, entry.host_name);
      if (error == DosError::kNone) break;
      next = ReportFailure(hooks, error, entry.shown_name, remove_directory);
      if (next != Next::kRetry) break;
    }
    // Only an abort ends the run. After a retry that succeeded next still holds kRetry, which
    // passes this test and moves on.
    if (next == Next::kAbort) {
      outcome = FileOpOutcome::kAborted;
      break;
    }
  }
  BusyPointer(false);
  CloseEntryDirectory(from);
  return outcome;
}

// ---- Rename and create directory -------------------------------------------------

// The "filopwin" dialog: returns false when cancelled or when it cannot be shown.
bool AskNameInDialog(std::string_view title, std::string_view prompt, std::string_view help_topic,
                     std::string& name) {
  // Overlay and screen must be saved before MouseOverlay loads the dialog in their place. Both are
  // put back on every way out, including a failed load.
  KeptOverlay beneath = KeepOverlay(kFileOpOverlayName);
  KeptScreenArea screen =
      KeepScreenArea(kFileOpScreenName, kFileOpX1, kFileOpY1, kFileOpX2, kFileOpY2);
  if (MouseOverlay(kFileOpLayoutName, 8) != DosError::kNone) {
    PutBackOverlay(beneath);
    PutBackScreenArea(screen);
    return false;
  }
  HitRegion& title_region = g_overlay.regions[size_t(kFileOpTitleRegion)];
  title_region.label = std::string(title);
  title_region.redraw = 1;
  HitRegion& prompt_region = g_overlay.regions[size_t(kFileOpPromptRegion)];
  // The font must be selected before FitText and TextWidth, because the measured width depends on
  // it.
  SelectFontAssignment(kLabelFontSlot);
  // A long name is cut so that the prompt stays inside the window.
  int width = kPromptWidth - 10;
  prompt_region.label = FitText(prompt, width);
  width = TextWidth(prompt_region.label);
  // Centred on x 225. A prompt 100 pixels wide runs from 225 - 50 = 175 to 275; the longest
  // allowed, 240, runs from 105 to 345.
  prompt_region.x1 = static_cast<int16_t>(kPromptLeft + kPromptWidth / 2 - width / 2);
  prompt_region.x2 = static_cast<int16_t>(prompt_region.x1 + width);
  prompt_region.y1 = kPromptBaseline;
  prompt_region.redraw = 1;
  HitRegion& field = g_overlay.regions[size_t(kFileOpFieldRegion)];
  field.label = name;
  field.value = 1;
  field.redraw = 1;
  // Gives the field the keyboard before the editing calls below, which place the caret in it.
  g_overlay.focused_field = kFileOpFieldRegion;
  g_overlay.caret_offset = 0;
  PollEvent(3);
  EditTextField(field_command::kFocus, 0);
  EditTextField(79, 1);  // End: the caret after the preset name
  bool accepted = false;
  for (;;) {
    int code = PollEvent(0);
    if (code == kFileOpOkRegion) {
      // The text must be read before PutBackOverlay, which replaces the regions holding it. On
      // Cancel name keeps its preset value.
      name = g_overlay.regions[size_t(kFileOpFieldRegion)].label;
      accepted = true;
      break;
    }
    if (code == kFileOpCancelRegion) break;
    if (code == kFileOpHelpRegion) ShowHelpAt(help_topic, kHelpX, kHelpY);
  }
  PutBackOverlay(beneath);
  PutBackScreenArea(screen);
  return accepted;
}

bool AskName(const FileOpHooks& hooks, std::string_view title, std::string_view prompt,
             std::string_view help_topic, std::string& name) {
  if (hooks.ask_name) return hooks.ask_name(title, prompt, help_topic, name, hooks.context);
  return AskNameInDialog(title, prompt, help_topic, name);
}

// Strips blanks at both ends, not tabs, and keeps those inside: "  a b " becomes "a b". Text of
// blanks alone becomes empty.
std::string Trimmed(std::string_view text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

// Works within one directory: RenameEntry gets the same open directory as source and target. The
// name is asked for and checked before the directory is opened, so cancelling touches nothing.
FileOpOutcome Rename(const FileOpRequest& request, const FileOpHooks& hooks) {
  int marked = MarkedCount(request);
  if (marked > 1) {
    FileOpMessage(hooks, "Cannot rename multiple files.", kMessageKind);
    return FileOpOutcome::kNothing;
  }
  const FileOpEntry* entry = OnlyMarked(request);
  if (entry == nullptr || entry->host_name.empty()) {
    FileOpMessage(hooks, "You must first select a file to rename.", kMessageKind);
    return FileOpOutcome::kNothing;
  }
  std::string typed = entry->shown_name;
  if (!AskName(hooks, kRenameTitle, "Enter new name for " + entry->shown_name + ":", kRenameHelp,
               typed)) {
    return FileOpOutcome::kDone;
  }
  typed = Trimmed(typed);
  // The shown text may stand for bytes the font cannot draw: unchanged, it
  // names the entry as it is.
  if (typed == entry->shown_name) return FileOpOutcome::kDone;
  if (!IsValidTypedName(typed)) {
    FileOpMessage(hooks, FileOpMessageFor(ErrorNumber(DosError::kBadFileName)).text, kMessageKind);
    return FileOpOutcome::kAborted;
  }
  EntryDirectory from;
  if (!OpenDirectory(hooks, request.source_path, from)) return FileOpOutcome::kAborted;
  FileOpOutcome outcome = FileOpOutcome::kDone;
  // Checked after the dialog, since the user may take any length of time to type while the file on
  // disk changes.
  if (!EntryStillIs(from, entry->host_name, entry->device, entry->inode)) {
    outcome = FileOpOutcome::kChanged;
  } else {
    for (;;) {
      DosError error = RenameEntry(from, entry->host_name, from, HostNameOfTyped(typed));
      if (error == DosError::kNone) break;
      if (ReportFailure(hooks, error, entry->shown_name, false) != Next::kRetry) {
        outcome = FileOpOutcome::kAborted;
        break;
      }
    }
  }
  CloseEntryDirectory(from);
  return outcome;
}

FileOpOutcome MakeDirectory(const FileOpRequest& request, const FileOpHooks& hooks) {
  std::string typed;
  if (!AskName(hooks, kMakeDirectoryTitle, "Name of new directory:", kMakeDirectoryHelp, typed)) {
    return FileOpOutcome::kDone;
  }
  typed = Trimmed(typed);
  // Leaving the field empty counts as changing one's mind, so it ends quietly instead of reaching
  // the invalid name message.
  if (typed.empty()) return FileOpOutcome::kDone;
  if (!IsValidTypedName(typed)) {
    FileOpMessage(hooks, FileOpMessageFor(ErrorNumber(DosError::kBadFileName)).text, kMessageKind);
    return FileOpOutcome::kAborted;
  }
  EntryDirectory from;
  if (!OpenDirectory(hooks, request.source_path, from)) return FileOpOutcome::kAborted;
  FileOpOutcome outcome = FileOpOutcome::kDone;
  for (;;) {
    DosError error = MakeEntryDirectory(from, HostNameOfTyped(typed));
    if (error == DosError::kNone) break;
    // A failure other than one the user wants retried ends the operation; the typed name is kept,
    // so a retry does not ask for it again.
    if (ReportFailure(hooks, error, typed, false) != Next::kRetry) {
      outcome = FileOpOutcome::kAborted;
      break;
    }
  }
  CloseEntryDirectory(from);
  return outcome;
}

}  // namespace

FileOpEntry FileOpEntryOf(const ListedEntry& listed, bool marked) {
  FileOpEntry entry;
  entry.host_name = listed.host_name;
  entry.shown_name = ShownName(listed.host_name);
  entry.directory = listed.directory;
  // The parent entry can never be marked, which keeps "..", and with it the directory above, out
  // of moves, deletes and renames.
  entry.marked = marked && listed.host_name != "..";
  entry.size = listed.size;
  entry.device = listed.device;
  entry.inode = listed.inode;
  return entry;
}

int FileOpMessage(const FileOpHooks& hooks, std::string_view text, int kind) {
  if (hooks.message_box) return hooks.message_box(text, kind, hooks.context);
  return MessageBox(text, kind);
}

bool FileOpEscapePressed(const FileOpHooks& hooks) {
  if (hooks.escape_pressed) return hooks.escape_pressed(hooks.context);
  return ReadKey() == "\x1b";
}

FileOpOutcome FileOperation(int operation, const FileOpRequest& request, const FileOpHooks& hooks) {
  switch (operation) {
    case kMoveOperation:
    case kCopyOperation:
      return MoveOrCopy(operation, request, hooks);
    case kDeleteOperation:
      return Delete(request, hooks);
    case kRenameOperation:
      return Rename(request, hooks);
    case kMakeDirectoryOperation:
      return MakeDirectory(request, hooks);
    default:
      return FileOpOutcome::kNothing;
  }
}

std::string FileOpProgressText(int operation, std::string_view shown_name, int file_number,
                               int file_count, int64_t done_bytes, int64_t total_bytes) {
  int percent = 0;
  if (total_bytes > 0) {
    // Clamped because a file may have grown since it was listed, taking the bytes done past the
    // listed total.
    percent = static_cast<int>(std::clamp<int64_t>(done_bytes * 100 / total_bytes, 0, 100));
  } else if (file_count > 0) {
    // With no bytes to count, as when all files are empty, the files before this one are used:
    // file 3 of 12 gives 2 * 100 / 12 = 16%.
    percent = (file_number - 1) * 100 / file_count;
  }
  return std::string(operation == kMoveOperation ? "Moving " : "Copying ") +
         std::string(shown_name) + " (" + std::to_string(file_number) + " of " +
         std::to_string(file_count) + ", " + std::to_string(percent) + "%)...";
}

FileOpErrorMessage FileOpMessageFor(int error_number) {
  switch (error_number) {
    case 55:
      return {"File in use, aborted.", false};
    case 58:
      return {"Invalid filename or file already exists.", false};
    case 57:
    case 61:
      return {"Disk Full or I/O error, aborted.", false};
    case 64:
      return {"Invalid file name.", false};
    case 67:
      return {"Too many files in root directory, aborted.", false};
    case 71:
      return {"Disk not ready, retry?", true};
    case 72:
      // The true flag makes ReportFailure ask a Yes/No question, so texts with it must read as a
      // question.
      return {"Disk read/write error, retry?", true};
    case 75:
    case 76:
    case 81:
      return {"Invalid name/path, aborted.", false};
    default:
      return {};
  }
}

bool IsValidTypedName(std::string_view typed) {
  if (typed.empty() || typed == "." || typed == "..") return false;
  for (char c : typed) {
    // Without the conversion, bytes from 128 up would be negative where char is signed, and the
    // test below 32 would refuse accented letters as control characters.
    auto code = static_cast<unsigned char>(c);
    if (code < 32 || code == 127) return false;
    if (std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos) return false;
  }
  return true;
}
