/*
 * Runs the two modal dialogs that format and copy floppy disks. Each dialog keeps the overlay and
 * screen area beneath it, loads its own layout, writes its drop-down items into store files and
 * loops on PollEvent until Close or a pending unexpected error. The Format and Copy buttons run a
 * whole job inside that loop: the chosen item is read back from the store by the region's state,
 * resolved to a disk, and the result becomes one message. The helpers reach the controls through
 * the global g_overlay, so they rely on the dialog's own layout being the loaded one.
 */
#include "fileman/disks.h"

#include <algorithm>

#include "common/item_buffer.h"
#include "common/item_record.h"
#include "common/settings.h"
#include "fileman/window.h"
#include "platform/dos.h"
#include "shell/sysutils.h"
#include "toolkit/dropdown.h"
#include "toolkit/events.h"
#include "toolkit/listbox.h"
#include "toolkit/msgbox.h"
#include "toolkit/overlays.h"
#include "toolkit/regions.h"
#include "toolkit/textfield.h"
#include "toolkit/toolkit.h"

namespace {

// Longest mount point shown in a message, counting the three dots that replace a cut beginning.
constexpr size_t kMountPointShown = 60;

// The number is used as an index without a check, so it must be a region of the layout loaded at
// that moment.
HitRegion& R(int n) {
  return g_overlay.regions[size_t(n)];
}

std::string UpperText(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  }
  return out;
}

// Strips blanks but not tabs; a text of nothing but blanks gives "".
std::string Trim(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

// The name is appended as it is, so the program directory setting has to end with its separator.
std::string ProgramFile(std::string_view name) {
  return g_settings.program_directory + std::string(name);
}

// A drop-down store written afresh with these items; the region shows item 1.
void FillStore(int region, std::string_view store, const std::vector<std::string>& items) {
  // The list channel is closed before the store's contents are replaced.
  CloseListChannel();
  std::string bytes;
  for (const std::string& item : items) {
    ItemRecord record;
    SetRecordText(record, 0, item);
    const ItemRecordBytes encoded = EncodeItemRecord(record);
    bytes.append(reinterpret_cast<const char*>(encoded.data()), encoded.size());
  }
  CreatePrivateFile(ProgramFile(store), bytes);
  // An empty list gets state 1 too; CurrentItem then finds less than one record in the store and
  // returns "".
  R(region).state = 1;
  R(region).redraw = 1;
}

// The text of the current item of a drop-down ("" when it has none).
std::string CurrentItem(int region, std::string_view store) {
  Result<std::string> bytes = ReadWholeFile(ProgramFile(store), 1u << 20);
  // A state below 1 counts as item 1. Item n needs n whole records in the file, so item 2 of a
  // one-record store gives "".
  const long item = std::max<long>(1, R(region).state);
  if (!bytes.ok() || bytes.value.size() < size_t(item) * kItemRecordSize) return {};
  ItemRecordBytes raw{};
  std::copy_n(bytes.value.begin() + long(size_t(item - 1) * kItemRecordSize), kItemRecordSize,
              raw.begin());
  return std::string(RecordText(DecodeItemRecord(raw), 0));
}

// A: is offered even when the equipment list reports no floppy drive, so the drop-down has at
// least one item.
std::vector<std::string> FloppyDrives() {
  std::vector<std::string> drives = {"A:"};
  if (EquipmentList().floppy_count >= 2) drives.push_back("B:");
  return drives;
}

void Tell(std::string_view text) {
  MessageBox(text, kMessageKind);
}

bool Ask(std::string_view text) {
  return MessageBox(text, kQuestionBox) == 1;
}

// Does nothing when no help hook is installed.
void Help(std::string_view topic) {
  if (g_fm_hooks.help != nullptr) g_fm_hooks.help(std::string(topic), 150, 150);
}

// What OpenDialog kept and CloseDialog puts back. With ok false everything has been put back
// already, so the caller returns without calling CloseDialog.
struct DialogFrame {
  KeptOverlay beneath;
  KeptScreenArea screen;
  bool ok = false;
};

DialogFrame OpenDialog(std::string_view overlay_name, std::string_view screen_name,
                       std::string_view layout, int x1, int y1, int x2, int y2) {
  DialogFrame frame;
  // The overlay and the screen are kept before MouseOverlay loads the new layout over them.
  frame.beneath = KeepOverlay(overlay_name);
  frame.screen = KeepScreenArea(screen_name, x1, y1, x2, y2);
  // On failure both are put back before the message, so the message box opens over the caller's
  // screen and not a half-opened dialog.
  if (MouseOverlay(layout, 8) != DosError::kNone) {
    PutBackOverlay(frame.beneath);
    PutBackScreenArea(frame.screen);
    Tell("The layout " + std::string(layout) + ".ovl could not be read.");
    return frame;
  }
  // A slot with kind 0 and x2 0 is taken as unused and left alone; the others are marked to be
  // drawn.
  for (HitRegion& r : g_overlay.regions) {
    if (r.kind != 0 || r.x2 != 0) r.redraw = 1;
  }
  frame.ok = true;
  return frame;
}

void CloseDialog(const DialogFrame& frame) {
  CloseListChannel();
  PutBackOverlay(frame.beneath);
  PutBackScreenArea(frame.screen);
}

// The disk of a drive item ("A:"); false with the message told.
bool DiskFor(std::string_view drive, DiskOfDrive& disk) {
  // Only the first character matters, and an empty text is looked up as drive A.
  Result<DiskOfDrive> found = DiskOf(drive.empty() ? 'A' : drive[0]);
  if (!found.ok()) {
    Tell("Drive " + std::string(drive) +
         " names no disk device or image.||Add it to the drive map (see Help).");
    return false;
  }
  disk = found.value;
  return true;
}

// Needs the drive store to be filled already, since the sizes follow from the drive chosen there.
// FillStore selects item 1, so a 1.2M drive starts at "1.2M" with "360k" as the alternative. A
// capacity with no known sizes leaves the list empty, and SizeKilobytes then gives 0.
void FillSizes() {
  const std::string drive = CurrentItem(format_region::kDrive, kFormatDriveStore);
  const FloppyType type = FloppyDriveType(drive);
  DeleteFile(ProgramFile(kFormatSizeStore));
  FillStore(format_region::kSize, kFormatSizeStore, SizesForCapacity(type.capacity));
}

void RunFormat() {
  using namespace format_region;
  const std::string drive = CurrentItem(kDrive, kFormatDriveStore);
  DiskOfDrive disk;
  if (!DiskFor(drive, disk)) return;
  // The drive is checked before the question, so the user is not asked to confirm a format that
  // cannot start.
  if (!disk.exists) {
    Tell(DiskOutcomeMessage({DiskOutcome::kNotReady, {}}, drive, true));
    return;
  }
  if (!Ask("Format drive " + drive + "? All data on the disk will be lost.")) return;
  // This only informs; the format goes on after the message is closed.
  if (R(kSystem).value == 1) Tell("System files cannot be copied on this system.");
  FormatRequest request;
  request.size_kb = SizeKilobytes(CurrentItem(kSize, kFormatSizeStore));
  request.label = CleanVolumeLabel(R(kLabel).label);
  request.quick = R(kQuick).value == 1;
  request.extra_words = ParameterWords(R(kParameters).label);
  SetPointerShape("clock.dat", 7, 7);
  PollEvent(3);
  // Runs to its end before the dialog's loop continues, hence the clock pointer and the poll
  // before it.
  const DiskResult result = FormatDisk(disk, request);
  SetPointerShape("pointer.dat", 0, 0);
  Tell(DiskOutcomeMessage(result, drive, true));
}

void RunCopy() {
  using namespace copy_region;
  const std::string source_drive = CurrentItem(kSource, kCopySourceStore);
  const std::string target_drive = CurrentItem(kTarget, kCopyTargetStore);
  DiskOfDrive source, target;
  if (!DiskFor(source_drive, source) || !DiskFor(target_drive, target)) return;
  // Verify is on when either the check box or the word /V, in either case, asks for it. Any other
  // word ends the command before a disk is read or written.
  bool verify = R(kVerify).value == 1;
  for (const std::string& word : ParameterWords(R(kParameters).label)) {
    if (UpperText(word) == "/V") {
      verify = true;
    } else {
      Tell("Copy Disk:||Unknown parameter " + word + ", nothing was copied.");
      return;
    }
  }
  DiskResult result;
  // With one drive for both, the disk goes through a file: read the source, ask for the swap,
  // write the target.
  if (source.letter == target.letter) {
    if (!Ask("Insert the SOURCE disk in drive " + source_drive + ", then choose Yes.")) return;
    std::string kept;
    SetPointerShape("clock.dat", 7, 7);
    PollEvent(3);
    result = ReadDiskToFile(source, g_settings.work_directory, kept);
    SetPointerShape("pointer.dat", 0, 0);
    // A failed read skips the swap question, and its result goes straight to the message at the
    // end.
    if (result.outcome == DiskOutcome::kDone) {
      if (Ask("Insert the TARGET disk in drive " + target_drive + ", then choose Yes.")) {
        // If the second lookup fails, the disk found at the start is used.
        Result<DiskOfDrive> again = DiskOf(target.letter);  // the disk may have changed
        SetPointerShape("clock.dat", 7, 7);
        PollEvent(3);
        result = WriteFileToDisk(kept, again.ok() ? again.value : target, verify);
        SetPointerShape("pointer.dat", 0, 0);
      } else {
        // Cancelling is reported as kFailed because DiskOutcomeMessage passes that outcome's text
        // through unchanged.
        result = {DiskOutcome::kFailed, "Copy Disk was cancelled; the target disk is unchanged."};
      }
    }
    // Reached after success, failure and cancelling alike, so the disk's contents do not stay
    // behind in the work directory.
    if (!kept.empty()) RemoveNameList(kept);
  } else {
    SetPointerShape("clock.dat", 7, 7);
    PollEvent(3);
    result = CopyWholeDisk(source, target, verify);
    SetPointerShape("pointer.dat", 0, 0);
  }
  // A not-ready result names the source only if its disk was already missing at the first lookup;
  // otherwise the target is named.
  const std::string failed_drive =
      result.outcome == DiskOutcome::kNotReady && !source.exists ? source_drive : target_drive;
  Tell(DiskOutcomeMessage(result, failed_drive, false));
}

}  // namespace

// The order matters: the first size is the one selected when the list is filled.
std::vector<std::string> SizesForCapacity(std::string_view capacity) {
  const std::string upper = UpperText(capacity);
  if (upper == "1.44M") return {"1.44M", "720k"};
  if (upper == "720K") return {"720k"};
  if (upper == "1.2M") return {"1.2M", "360k"};
  return {};
}

// Accepts each text SizesForCapacity offers, whatever its case or surrounding blanks: " 720K "
// gives 720.
int SizeKilobytes(std::string_view item) {
  const std::string upper = UpperText(Trim(item));
  if (upper == "1.44M") return 1440;
  if (upper == "720K") return 720;
  if (upper == "1.2M") return 1200;
  if (upper == "360K") return 360;
  return 0;
}

std::string CleanVolumeLabel(std::string_view typed) {
  static constexpr std::string_view kRemoved = "*?/\\|.,;:+=[]()&^";
  std::string kept;
  for (char c : typed) {
    const auto u = static_cast<unsigned char>(c);
    // Control characters and bytes from 7F hex up are dropped as well, leaving printable ASCII.
    if (kRemoved.find(c) != std::string_view::npos || u < 0x20 || u >= 0x7f) continue;
    kept += c;
  }
  kept = Trim(kept);
  if (kept.size() > 11) kept.resize(11);
  // Trimmed again because the cut can end on a blank: "my archive two" is cut to "my archive " and
  // becomes "MY ARCHIVE".
  return UpperText(Trim(kept));
}

std::vector<std::string> ParameterWords(std::string_view typed) {
  std::vector<std::string> words;
  std::string word;
  for (char c : typed) {
    if (c == ' ' || c == '\t') {
      // A run of blanks ends one word and adds no empty ones: "/v  /x" gives two words.
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  // The last word has no blank after it to end it.
  if (!word.empty()) words.push_back(word);
  return words;
}

// The format flag chooses only between the two success texts; the other outcomes read the same for
// both tools.
std::string DiskOutcomeMessage(const DiskResult& result, std::string_view drive, bool format) {
  switch (result.outcome) {
    case DiskOutcome::kDone:
      return format ? "Format Complete" : "Copy Complete";
    case DiskOutcome::kNotReady:
      return "Drive " + std::string(drive) + " is not ready.";
    case DiskOutcome::kWriteProtected:
      return "Disk is write-protected.";
    case DiskOutcome::kMounted: {
      // A long mount point keeps its end, the part that names it.
      std::string where = result.message;
      // An 80-character mount point becomes "..." and its last 57 characters, 60 in all.
      if (where.size() > kMountPointShown)
        where = "..." + where.substr(where.size() - (kMountPointShown - 3));
      return "Drive " + std::string(drive) + " is mounted; unmount it first, then try again.||" +
             where;
    }
    case DiskOutcome::kFailed:
      break;
  }
  return result.message.empty() ? std::string("The disk could not be handled.") : result.message;
}

void FormatDiskDialog() {
  using namespace format_region;
  const DialogFrame frame = OpenDialog("format", "format.bin", kFormatLayout, 150, 65, 345, 275);
  if (!frame.ok) return;
  // The drive store comes first because FillSizes reads the current drive from it.
  FillStore(kDrive, kFormatDriveStore, FloppyDrives());
  FillSizes();
  PollEvent(3);
  int drive_state = R(kDrive).state;
  for (;;) {
    const int code = PollEvent(0);
    if (UnexpectedErrorPending() || code == kClose) break;
    // Refilled only on a change, since refilling puts the size back to item 1 and would undo the
    // user's choice. It comes before the Format test, so a format started in the same pass uses
    // the new drive's sizes.
    if (R(kDrive).state != drive_state) {
      drive_state = R(kDrive).state;
      FillSizes();
    }
    if (code == kFormat) RunFormat();
    if (code == kHelp) Help("Format Disk");
  }
  CloseDialog(frame);
  // The stores are deleted after CloseDialog has closed the list channel.
  DeleteFile(ProgramFile(kFormatDriveStore));
  DeleteFile(ProgramFile(kFormatSizeStore));
}

void CopyDiskDialog() {
  using namespace copy_region;
  const DialogFrame frame =
      OpenDialog("copydisk", "copydisk.bin", kCopyDiskLayout, 100, 100, 247, 295);
  if (!frame.ok) return;
  const std::vector<std::string> drives = FloppyDrives();
  FillStore(kSource, kCopySourceStore, drives);
  FillStore(kTarget, kCopyTargetStore, drives);
  // Two drives of equal capacity start as A: to B:. Otherwise both lists stay at A:, which means a
  // copy with a disk swap.
  if (drives.size() >= 2 && FloppyDriveType("A").capacity == FloppyDriveType("B").capacity)
    R(kTarget).state = 2;
  PollEvent(3);
  for (;;) {
    const int code = PollEvent(0);
    if (UnexpectedErrorPending() || code == kClose) break;
    if (code == kCopy) RunCopy();
    if (code == kHelp) Help("Copy Disk");
  }
  CloseDialog(frame);
  DeleteFile(ProgramFile(kCopySourceStore));
  DeleteFile(ProgramFile(kCopyTargetStore));
}
