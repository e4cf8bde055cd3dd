#include "toolkit/overlays.h"

#include <charconv>
#include <cstdint>
#include <limits>

#include "common/settings.h"
#include "platform/dos.h"
#include "platform/dos_work.h"
#include "toolkit/frames.h"

OverlaysState g_overlays;

// Files of earlier saves stay on disk, but with the slots empty a restore no longer finds them,
// except for the restart set, which needs no slot.
void ResetOverlaysState() {
  g_overlays = OverlaysState{};
}
void SetCloseListStoreHook(OverlayHook hook) {
  g_overlays.close_list_store = hook;
}
void SetOverlayLoadedHook(OverlayHook hook) {
  g_overlays.loaded = hook;
}

namespace {

constexpr char kKeyLineTail[] = "             1 ";  // 12 blanks and " 1 "
constexpr char kCarriageReturnInFile = 1;
constexpr char kZeroInFile = 2;

// Changes only a to z, whatever the locale. Slot names are compared exactly, so names must pass
// through here before they are stored or looked up.
std::string Capitals(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  }
  return out;
}

// The parts are joined with no separator, so the work directory setting must already end in one.
std::string WorkFile(const std::string& name, std::string_view extension) {
  return g_settings.work_directory + name + std::string(extension);
}

// ---- Writing -------------------------------------------------------------------

// A text read back as a whole line cannot hold a line feed.
std::string LineSafe(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c == '\n') c = ' ';
  }
  return out;
}

// A raw carriage return would disturb the line ending of the key line, so it is stored as 1 and
// character 0 as 2. KeyCharFromFile undoes this, which reserves 1 and 2 in the file for those two
// characters.
char KeyCharInFile(char c) {
  if (c == '\r') return kCarriageReturnInFile;
  if (c == '\0') return kZeroInFile;
  return c;
}

char KeyCharFromFile(char c) {
  if (c == kCarriageReturnInFile) return '\r';
  if (c == kZeroInFile) return '\0';
  return c;
}

// Each region gives 11 numbers, the label and the key line, 13 lines in all, which must stay equal
// to kRegionLines. ReadRegions takes the fields in this same order.
void WriteRegions(TextWriter& w, const Overlay& overlay) {
  for (const HitRegion& r : overlay.regions) {
    for (int16_t n :
         {r.x1, r.y1, r.x2, r.y2, r.button, r.code, r.action, r.kind, r.value, r.state, r.redraw}) {
      WriteNumberLine(w, n);
    }
    WriteLine(w, LineSafe(r.label));
    std::string key{KeyCharInFile(r.key[0]), KeyCharInFile(r.key[1])};
    // A line feed would split the key line in two and shift every line after it, so it becomes a
    // blank and is not restored on reading.
    if (key[0] == '\n') key[0] = ' ';
    if (key[1] == '\n') key[1] = ' ';
    WriteLine(w, key + kKeyLineTail);
  }
}

// The order must match ReadTables. The count is 11 x 22 lines for menus, 6 x 3 for drop-downs, 4 x
// 21 for lists and 12 single lines, 356 together; with the 663 region lines that makes the 1019 of
// kLayoutFileLines.
void WriteTables(TextWriter& w, const Overlay& overlay) {
  for (int m = 0; m < kMenuCount; ++m) {
    for (const std::string& text : overlay.menu_texts[size_t(m)])
      WriteLine(w, LineSafe(text));
    WriteNumberLine(w, overlay.menu_title_x[size_t(m)]);
  }
  for (const auto& entry : overlay.dropdowns) {
    for (long n : entry)
      WriteNumberLine(w, n);
  }
  for (const auto& entry : overlay.lists) {
    for (long n : entry)
      WriteNumberLine(w, n);
  }
  const ScrollBarState& s = overlay.scroll;
  WriteNumberLine(w, s.active_region);
  WriteNumberLine(w, s.value1);
  WriteNumberLine(w, s.value2);
  WriteLine(w, RealText(s.value3));
  WriteNumberLine(w, s.value4);
  WriteNumberLine(w, s.value5);
  WriteNumberLine(w, overlay.focused_field);
  // These two lines carry nothing, but they hold the place of the two spare numbers ReadTables
  // skips; without them the caret offset would be read from the wrong line.
  WriteNumberLine(w, 0);
  WriteNumberLine(w, 0);
  WriteNumberLine(w, overlay.caret_offset);
  WriteLine(w, LineSafe(overlay.pass_through));
  WriteNumberLine(w, overlay.current_list_region);
}

// ---- Reading -------------------------------------------------------------------

struct LineSource {
  TextReader& reader;
  int line;  // number of the next line
  std::string* message;
  DosError error = DosError::kNone;

  // Keeps only the first failure, so a later one cannot replace the message that names the real
  // cause. It returns false so that callers can fail and return in one statement.
  bool Fail(const std::string& why) {
    if (error == DosError::kNone) {
      error = DosError::kPathFileAccess;
      if (message != nullptr) *message = "line " + std::to_string(line) + ": " + why;
    }
    return false;
  }
  // Once an error is set no further line is consumed, so line and message stay at the first fault.
  // On success line already points past the text returned.
  bool Next(std::string& text) {
    if (error != DosError::kNone) return false;
    if (AtEnd(reader)) return Fail("the file ends early");
    text = ReadLine(reader);
    ++line;
    return true;
  }
  // A line that is exactly a whole number within [low, high].
  bool Number(long& value, long low, long high, const char* what) {
    std::string text;
    if (!Next(text)) return false;
    // Numbers are written with blanks around them, as in " 5 ", and from_chars does not skip
    // blanks, so both ends are trimmed first.
    size_t first = text.find_first_not_of(' ');
    size_t last = text.find_last_not_of(' ');
    if (first == std::string::npos) return BadLine(what, "no number");
    const char* begin = text.data() + first;
    const char* end = text.data() + last + 1;
    long parsed = 0;
    auto result = std::from_chars(begin, end, parsed);
    // Checking the end pointer refuses lines such as "5x" or "5 6", of which from_chars would
    // accept the leading 5. A number too large for long also ends here.
    if (result.ec != std::errc() || result.ptr != end) return BadLine(what, "not a whole number");
    if (parsed < low || parsed > high) {
      return BadLine(what, std::to_string(parsed) + " is outside " + std::to_string(low) + " to " +
                               std::to_string(high));
    }
    value = parsed;
    return true;
  }
  // Has no range check. Unlike Number, it parses straight into value, so "4.5x" fails but leaves
  // 4.5 there; the caller must drop the result on failure.
  bool Real(double& value, const char* what) {
    std::string text;
    if (!Next(text)) return false;
    size_t first = text.find_first_not_of(' ');
    size_t last = text.find_last_not_of(' ');
    if (first == std::string::npos) return BadLine(what, "no number");
    const char* begin = text.data() + first;
    const char* end = text.data() + last + 1;
    auto result = std::from_chars(begin, end, value);
    if (result.ec != std::errc() || result.ptr != end) return BadLine(what, "not a number");
    return true;
  }
  bool BadLine(const char* what, const std::string& why) {
    --line;  // the line just read
    Fail(std::string(what) + ": " + why);
    ++line;
    return false;
  }
};

constexpr long kShortMin = std::numeric_limits<int16_t>::min();
constexpr long kShortMax = std::numeric_limits<int16_t>::max();
constexpr long kIntMin = std::numeric_limits<int>::min();
constexpr long kIntMax = std::numeric_limits<int>::max();
constexpr long kLastRegion = kRegionCount - 1;

// The range check comes before the narrowing cast, so the cast cannot change the number, and field
// keeps its old value on failure.
bool Short(LineSource& in, int16_t& field, const char* what) {
  long value = 0;
  if (!in.Number(value, kShortMin, kShortMax, what)) return false;
  field = int16_t(value);
  return true;
}

// Values of a region that name an entry of another table. The message
// names the line of the field at fault; first_line is the region's x1 line.
bool CheckRegion(LineSource& in, const HitRegion& r, int number, int first_line) {
  constexpr int kValueLine = 8, kStateLine = 9, kLabelLine = 11;
  auto fail = [&](int field_line, const std::string& why) {
    // Fail reports the current line, which by now is past the whole region, so the count is
    // pointed at the faulty field for the message and then put back.
    int next = in.line;
    in.line = first_line + field_line;
    in.Fail("region " + std::to_string(number) + ": " + why);
    in.line = next;
    return false;
  };
  // What value, state and label mean depends on the kind, so only kinds that use them as a table
  // index or colour are checked; others pass with whatever number they hold.
  switch (r.kind) {
    case kind::kListBox:
      if (r.value < 0 || r.value >= kListCount) {
        return fail(kValueLine, "list number outside 0 to 3");
      }
      break;
    case kind::kDropDown:
      if (r.value < 0 || r.value >= kDropDownCount) {
        return fail(kValueLine, "drop-down number outside 0 to 5");
      }
      break;
    case kind::kArrowButton:
      if (r.value < 0 || r.value > kLastRegion) {
        return fail(kValueLine, "scroll-bar region outside 0 to 50");
      }
      break;
    case kind::kScrollBar:
      // An empty label is accepted as it is; a label with text must read as a region number from 0
      // to 50.
      if (!r.label.empty()) {
        long named = NumberFromText(r.label);
        if (named < 0 || named > kLastRegion) {
          return fail(kLabelLine, "scrolled region outside 0 to 50");
        }
      }
      break;
    case kind::kDecoration:
      if (r.state < 0 || r.state > 15) return fail(kStateLine, "colour outside 0 to 15");
      break;
    default:
      break;
  }
  return true;
}

// Each region is built in a local and moved into the overlay after its check. A failure at region
// 10 therefore leaves regions 0 to 9 already replaced, which is why callers in this code read into
// a scratch overlay.
bool ReadRegions(LineSource& in, Overlay& overlay) {
  for (int i = 0; i < kRegionCount; ++i) {
    int first_line = in.line;
    HitRegion r;
    static constexpr const char* kNames[] = {"x1",     "y1",   "x2",    "y2",    "button", "code",
                                             "action", "kind", "value", "state", "redraw"};
    // Must run parallel to kNames and to the order in WriteRegions; the loop below relies on both
    // arrays having 11 entries.
    int16_t* fields[] = {&r.x1,     &r.y1,   &r.x2,    &r.y2,    &r.button, &r.code,
                         &r.action, &r.kind, &r.value, &r.state, &r.redraw};
    for (size_t f = 0; f < 11; ++f) {
      if (!Short(in, *fields[f], kNames[f])) return false;
    }
    std::string key;
    if (!in.Next(r.label) || !in.Next(key)) return false;
    // Cuts off the fixed tail of the key line and pads a short one, so both characters exist even
    // when the line is empty.
    key.resize(2, ' ');
    r.key = {KeyCharFromFile(key[0]), KeyCharFromFile(key[1])};
    if (!CheckRegion(in, r, i, first_line)) return false;
    overlay.regions[size_t(i)] = std::move(r);
  }
  return true;
}

// Reads the lines in the order WriteTables writes them and stops at the first bad one, leaving the
// overlay partly filled.
bool ReadTables(LineSource& in, Overlay& overlay) {
  for (int m = 0; m < kMenuCount; ++m) {
    for (std::string& text : overlay.menu_texts[size_t(m)]) {
      if (!in.Next(text)) return false;
    }
    long x = 0;
    if (!in.Number(x, kShortMin, kShortMax, "menu title position")) return false;
    overlay.menu_title_x[size_t(m)] = int(x);
  }
  for (auto& entry : overlay.dropdowns) {
    for (long& n : entry) {
      if (!in.Number(n, kShortMin, kShortMax, "drop-down entry")) return false;
    }
  }
  for (auto& entry : overlay.lists) {
    for (size_t f = 0; f < entry.size(); ++f) {
      long low = kIntMin, high = kIntMax;
      const char* what = "list entry";
      // Fields 5 and 11 have narrower limits than the other list fields: a region number, with -1
      // for none, and a column count of 0 to 4.
      if (f == 5) {
        low = -1, high = kLastRegion, what = "list entry field 5 (scroll-bar region)";
      } else if (f == 11) {
        low = 0, high = 4, what = "list entry field 11 (column count)";
      }
      if (!in.Number(entry[f], low, high, what)) return false;
    }
  }
  ScrollBarState& s = overlay.scroll;
  long active = 0, focused = 0, ignored = 0, caret = 0, list_region = 0;
  // The || chain runs left to right and stops at the first failure, so its order is the order of
  // lines in the file and must not be rearranged.
  if (!in.Number(active, -1, kLastRegion, "active scroll bar") ||
      !in.Number(s.value1, kIntMin, kIntMax, "scroll value") ||
      !in.Number(s.value2, kIntMin, kIntMax, "scroll value") || !in.Real(s.value3, "scroll step") ||
      !in.Number(s.value4, kIntMin, kIntMax, "scroll value") ||
      !in.Number(s.value5, kIntMin, kIntMax, "scroll value") ||
      !in.Number(focused, -1, kLastRegion, "focused text field") ||
      !in.Number(ignored, kIntMin, kIntMax, "spare number") ||
      !in.Number(ignored, kIntMin, kIntMax, "spare number") ||
      !in.Number(caret, kIntMin, kIntMax, "caret offset") || !in.Next(overlay.pass_through) ||
      !in.Number(list_region, -1, kLastRegion, "current list region")) {
    return false;
  }
  s.active_region = int(active);
  overlay.focused_field = int(focused);
  overlay.caret_offset = int(caret);
  overlay.current_list_region = int(list_region);
  return true;
}

void AfterWrite() {
  if (g_overlays.close_list_store != nullptr) g_overlays.close_list_store();
}

// The list store is closed before the loaded hook, which reopens it. Restore and LoadLayout also
// call this when the contents turned out to be damaged.
void AfterRead() {
  AfterWrite();
  if (g_overlays.loaded != nullptr) g_overlays.loaded();
}

// Free slots hold an empty string, so an empty name must be turned away first or it would match a
// free slot.
int FindSlot(const std::string& name) {
  if (name.empty()) return -1;
  for (int i = 0; i < kOverlaySlotCount; ++i) {
    if (g_overlays.slots[size_t(i)] == name) return i;
  }
  return -1;
}

// Reads NAME.gmt and NAME.gxt into the current overlay (nothing changes on
// any error).
DosError ReadSavedOverlay(const std::string& name) {
  Result<TextReader> regions = OpenTextFile(WorkFile(name, ".gmt"), kMaxOverlayFileBytes);
  if (!regions.ok()) return regions.error;
  Result<TextReader> tables = OpenTextFile(WorkFile(name, ".gxt"), kMaxOverlayFileBytes);
  if (!tables.ok()) return tables.error;
  Overlay read;
  DosError error = ReadOverlayRegions(regions.value, read, 1);
  if (error == DosError::kNone) error = ReadOverlayTables(tables.value, read, 1);
  if (error != DosError::kNone) return error;
  // The only place here that touches the current overlay, reached once both files have been read
  // without error.
  g_overlay = std::move(read);
  return DosError::kNone;
}

void DeleteSavedFiles(const std::string& name) {
  DeleteFile(WorkFile(name, ".gmt"));
  DeleteFile(WorkFile(name, ".gxt"));
}

DosError Save(const std::string& name) {
  if (!IsBareName(name)) return DosError::kBadFileName;
  int old = FindSlot(name);
  // Freeing the name's own slot first lets an existing name be saved again even when all 21 slots
  // are taken.
  if (old >= 0) g_overlays.slots[size_t(old)].clear();
  int slot = -1;
  for (int i = 0; i < kOverlaySlotCount && slot < 0; ++i) {
    if (g_overlays.slots[size_t(i)].empty()) slot = i;
  }
  // Ends the program, so the code below can rely on slot being 0 to 20.
  if (slot < 0) EndWithToolkitError("Error--more than 20 mouse overlays.");
  DosError error = CreatePrivateFile(WorkFile(name, ".gmt"), OverlayRegionsText(g_overlay));
  if (error == DosError::kNone) {
    error = CreatePrivateFile(WorkFile(name, ".gxt"), OverlayTablesText(g_overlay));
  }
  // The slot gets its name only when both files are written. After a failure neither file is left,
  // so no slot points to half a pair; an earlier save under this name is gone as well.
  if (error == DosError::kNone) {
    g_overlays.slots[size_t(slot)] = name;
  } else {
    DeleteSavedFiles(name);
  }
  // Done after the files are written, so the saved copy still has its keys while the current
  // overlay stops answering to them. It also happens when writing failed.
  for (HitRegion& r : g_overlay.regions)
    r.key = {' ', ' '};
  AfterWrite();
  return error;
}

DosError Restore(const std::string& name, bool keep) {
  int slot = FindSlot(name);
  if (slot < 0) {
    // After a restart the restart set has no slot; its files may still be there.
    if (name != kRestartOverlayName) EndWithToolkitError("Error--mouse overlay not found.");
    // Returns before any hook runs, since nothing was read.
    if (!SavedOverlayExists(name)) return DosError::kFileNotFound;
  }
  DosError error = ReadSavedOverlay(name);
  // Does not depend on error: without keep, slot and files go even if the read failed. For a
  // restart set with no slot only the files are deleted.
  if (!keep) {
    if (slot >= 0) g_overlays.slots[size_t(slot)].clear();
    DeleteSavedFiles(name);
  }
  AfterRead();
  return error;
}

// A name without a slot is ignored and its files, if there are some, are left alone.
void Discard(const std::string& name) {
  int slot = FindSlot(name);
  if (slot < 0) return;
  DeleteSavedFiles(name);
  g_overlays.slots[size_t(slot)].clear();
}

// Marks for redraw, in one saved ".gmt" file, every region of kind k and
// every decoration whose label reads as k. The file is replaced atomically.
DosError MarkKindInFile(const std::string& name, long k) {
  std::string path = WorkFile(name, ".gmt");
  Result<TextReader> file = OpenTextFile(path, kMaxOverlayFileBytes);
  if (!file.ok()) return file.error;
  Overlay saved;
  DosError error = ReadOverlayRegions(file.value, saved, 1);
  if (error != DosError::kNone) return error;
  for (HitRegion& r : saved.regions) {
    if (r.kind == k || (r.kind == kind::kDecoration && NumberFromText(r.label) == k)) r.redraw = 1;
  }
  DeleteFile(WorkFile(name, ".xxx"));
  return WriteTemporaryFile(path, OverlayRegionsText(saved));
}

// Goes on after a failure so that one bad file does not keep the other overlays from being marked,
// and returns the first error met.
DosError MarkKind(long k) {
  DosError first_error = DosError::kNone;
  for (const std::string& name : g_overlays.slots) {
    if (name.empty()) continue;
    DosError error = MarkKindInFile(name, k);
    if (first_error == DosError::kNone) first_error = error;
  }
  AfterWrite();
  return first_error;
}

DosError WriteLayout(std::string_view name) {
  DosError error = WriteFileAtomic(LayoutFilePath(name), LayoutText(g_overlay));
  AfterWrite();
  return error;
}

DosError LoadLayout(std::string_view name) {
  Result<std::string> file = ReadWholeFile(LayoutFilePath(name), kMaxOverlayFileBytes);
  // A file that cannot be read returns without running the hooks; one that reads but does not
  // parse still runs them below.
  if (!file.ok()) return file.error;
  Result<Overlay> parsed = ParseLayoutText(std::move(file.value));
  if (parsed.ok()) g_overlay = std::move(parsed.value);
  AfterRead();
  return parsed.error;
}

}  // namespace

std::string OverlayRegionsText(const Overlay& overlay) {
  TextWriter w;
  WriteRegions(w, overlay);
  return w.text;
}

std::string OverlayTablesText(const Overlay& overlay) {
  TextWriter w;
  WriteTables(w, overlay);
  return w.text;
}

// The regions must come first, because ParseLayoutText reads both parts from one reader in that
// order.
std::string LayoutText(const Overlay& overlay) {
  return OverlayRegionsText(overlay) + OverlayTablesText(overlay);
}

DosError ReadOverlayRegions(TextReader& reader, Overlay& overlay, int first_line,
                            std::string* message) {
  LineSource in{reader, first_line, message};
  // The returned bool can be ignored because a failure is also recorded in in.error. On error the
  // overlay may be partly filled.
  ReadRegions(in, overlay);
  return in.error;
}

DosError ReadOverlayTables(TextReader& reader, Overlay& overlay, int first_line,
                           std::string* message) {
  LineSource in{reader, first_line, message};
  ReadTables(in, overlay);
  return in.error;
}

Result<Overlay> ParseLayoutText(std::string text, std::string* message) {
  TextReader reader = TextReaderOf(std::move(text));
  Result<Overlay> result;
  result.error = ReadOverlayRegions(reader, result.value, 1, message);
  if (result.error == DosError::kNone) {
    result.error = ReadOverlayTables(reader, result.value, kRegionPartLines + 1, message);
  }
  // Clears a half-read overlay, so on error the caller gets a fresh one instead of a mixture.
  if (!result.ok()) result.value = Overlay{};
  return result;
}

std::string LayoutFilePath(std::string_view name) {
  // A name such as "C:\X.OVL" is used unchanged, with no directory or extension added.
  if (name.size() >= 2 && name[1] == ':') return std::string(name);
  return g_settings.program_directory + std::string(name) + ".ovl";
}

bool SavedOverlayExists(std::string_view name) {
  std::string capitals = Capitals(name);
  return IsBareName(capitals) && FileExists(WorkFile(capitals, ".gmt")) &&
         FileExists(WorkFile(capitals, ".gxt"));
}

// Slot modes 1 to 5 work with the name in capitals; 6 to 8 take it as given, as a number or a
// layout name. Other modes do nothing and return kInternal.
DosError MouseOverlay(std::string_view name, double mode_real) {
  int mode = RoundHalfEven(mode_real);
  std::string capitals = Capitals(name);
  switch (mode) {
    case 1:
      return Save(capitals);
    case 2:
      return Restore(capitals, false);
    case 3:
      Discard(capitals);
      return DosError::kNone;
    case 4:
      return Restore(capitals, true);
    case 5:
      for (const std::string& slot : g_overlays.slots) {
        // Passes a copy, because Discard clears the very slot string the loop variable refers to.
        if (!slot.empty()) Discard(std::string(slot));
      }
      return DosError::kNone;
    case 6:
      return MarkKind(NumberFromText(name));
    case 7:
      return WriteLayout(name);
    case 8:
      return LoadLayout(name);
    default:
      return DosError::kInternal;
  }
}

// The name is not used in mode 5. Only names held by slots are visited, so files of a restart set
// without a slot remain.
void DiscardAllOverlays() {
  MouseOverlay("", 5);
}
