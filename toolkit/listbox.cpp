#include "toolkit/listbox.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/item_buffer.h"
#include "common/settings.h"
#include "platform/dos.h"
#include "platform/dos_identity.h"
#include "toolkit/events.h"
#include "toolkit/fonts.h"
#include "toolkit/frames.h"
#include "toolkit/icons.h"
#include "toolkit/msgbox.h"
#include "toolkit/overlays.h"
#include "toolkit/regions.h"

ListBoxState g_listbox;

// [SECTION] Helpers
// [SECTION] The list channel and record access
// [SECTION] Drawing rows
// [SECTION] ListBox
// [SECTION] ScrollBar
// [SECTION] Column dividers and event-loop hooks
// [SECTION] Store operations

namespace {

using namespace list_field;

constexpr long kBlockRecords = 128;  // records per block read or written at once
constexpr size_t kTextOffset = kItemIconSize;
constexpr size_t kKeyOffset = kItemIconSize + kItemTextCount * kItemTextSize;  // 518
constexpr size_t kMarkOffset = kKeyOffset + 2;                                 // 520
constexpr int kMaxColumnPosition = 640;
constexpr size_t kIconBlockBytes = 196;  // an 18 x 16 image block

// ---------------------------------------------------------------------------
// [SECTION] Helpers
// ---------------------------------------------------------------------------

bool ValidRegion(long n) {
  return n >= 0 && n < kRegionCount;
}
HitRegion& Region(long n) {
  return g_overlay.regions[size_t(n)];
}
std::array<long, kListFields>& Entry(int list) {
  return g_overlay.lists[size_t(list)];
}

int16_t Word(long value) {
  return int16_t(std::clamp<long>(value, -32768, 32767));
}

// The list number of a list region, or -1 when the region is not a list.
int ListOf(int region) {
  if (!ValidRegion(region)) return -1;
  const HitRegion& r = Region(region);
  if (r.kind != kind::kListBox || r.value < 0 || r.value >= kListCount) return -1;
  return r.value;
}

void Report(DosError error) {
  if (error == DosError::kNone) return;
  g_listbox.last_error = error;
  if (g_listbox.error_trap != nullptr) g_listbox.error_trap(error);
}

long FloorDiv(long a, long b) {
  long q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Numbers of a list entry come from layout files and saved overlays: each is
// brought into the range its use allows before anything relies on it.
void CheckEntry(int list) {
  auto& e = Entry(list);
  if (e[kTopRow] < -1) e[kTopRow] = -1;
  if (e[kSelectionMode] < 0 || e[kSelectionMode] > 3) e[kSelectionMode] = 0;
  e[kTopOffset] = std::clamp<long>(e[kTopOffset], 0, kMaxListItems);
  e[kDrawnOffset] = std::clamp<long>(e[kDrawnOffset], 0, kMaxListItems);
  e[kItemCount] = std::clamp<long>(e[kItemCount], 0, kMaxListItems);
  e[kVisibleRows] = std::clamp<long>(e[kVisibleRows], 1, kMaxVisibleRows);
  e[kColumnCount] = std::clamp<long>(e[kColumnCount], 1, kMaxListColumns);
  for (int c = 0; c < kMaxListColumns; ++c)
    e[size_t(kColumnPosition1 + c)] =
        std::clamp<long>(e[size_t(kColumnPosition1 + c)], -kMaxColumnPosition, kMaxColumnPosition);
  e[kIconOffset] = std::clamp<long>(e[kIconOffset], 0, kMaxColumnPosition);
  if (e[kSortField] < 0 || e[kSortField] > 4) e[kSortField] = 0;
  e[kMarkedCount] = std::clamp<long>(e[kMarkedCount], 0, kMaxListItems + 2);
}

// Column position c (1-4) of a list entry.
long& Position(int list, int c) {
  return Entry(list)[size_t(kColumnPosition1 + c - 1)];
}

std::string StorePath(int region) {
  return g_settings.program_directory + Region(region).label;
}

bool SamePath(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (std::toupper(x) != std::toupper(y)) return false;
  }
  return true;
}

// A label naming a region ("12"), or -1.
int RegionNamedBy(std::string_view label) {
  if (label.empty() || label.size() > 3) return -1;
  int n = 0;
  for (char c : label) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return ValidRegion(n) ? n : -1;
}

// Fills only a rectangle whose corners are in order (FillBox would swap them).
void FillIfAny(int x1, int y1, int x2, int y2, int colour) {
  if (x1 <= x2 && y1 <= y2) FillBox(x1, y1, x2, y2, colour);
}

void HidePointerForDrawing() {
  PollEvent(2);
}

// ---------------------------------------------------------------------------
// [SECTION] The list channel and record access
// ---------------------------------------------------------------------------

void CloseStore() {
  if (g_listbox.handle > 0) CloseFile(g_listbox.handle);
  g_listbox.handle = 0;
  g_listbox.region = -1;
  g_listbox.path.clear();
}

// Opens the region's store on the list channel and makes the region the
// current list region. A label that is not a bare name is a missing file.
DosError OpenStore(int region) {
  CloseStore();
  g_overlay.current_list_region = region;
  const std::string& label = Region(region).label;
  if (!IsBareName(label)) return DosError::kFileNotFound;
  std::string path = StorePath(region);
  Result<int> opened = OpenFile(path, OpenMode::kReadWrite);
  if (!opened.ok()) return opened.error;
  g_listbox.handle = opened.value;
  g_listbox.region = region;
  g_listbox.path = path;
  return DosError::kNone;
}

// The store of the region, opened again when the channel holds another one
// (or none, as after EditListStore or an overlay switch): always program
// directory + label.
DosError EnsureStore(int region) {
  if (g_listbox.handle > 0 && g_listbox.region == region &&
      g_overlay.current_list_region == region && SamePath(g_listbox.path, StorePath(region)))
    return DosError::kNone;
  return OpenStore(region);
}

long CountOf(int handle) {
  Result<long> count = ItemRecordCount(handle);
  if (!count.ok()) return 0;
  return std::clamp<long>(count.value, 0, kMaxListItems);
}

// Reads item n of the open store; a failure or a number past the end reads
// as an empty record.
ItemRecord ReadItem(long n) {
  ItemRecord record;
  if (g_listbox.handle <= 0 || n < 1) return record;
  ++g_listbox.records_read;
  if (ReadItemRecord(g_listbox.handle, n, record) != DosError::kNone) record = ItemRecord{};
  return record;
}

DosError WriteItem(long n, const ItemRecord& record) {
  if (g_listbox.handle <= 0) return DosError::kFileNotFound;
  ++g_listbox.records_written;
  return WriteItemRecord(g_listbox.handle, n, record);
}

int16_t GetWord(const uint8_t* p) {
  return int16_t(uint16_t(p[0] | (p[1] << 8)));
}
void PutWord(uint8_t* p, int16_t value) {
  p[0] = uint8_t(uint16_t(value) & 0xFF);
  p[1] = uint8_t(uint16_t(value) >> 8);
}

// Reads records first .. first + count - 1 of a handle as raw bytes.
DosError ReadBlock(int handle, long first, long count, std::vector<uint8_t>& bytes) {
  bytes.assign(size_t(count) * kItemRecordSize, 0);
  ++g_listbox.block_reads;
  Result<size_t> got =
      ReadAt(handle, int64_t(first - 1) * int64_t(kItemRecordSize), bytes.data(), bytes.size());
  return got.ok() ? DosError::kNone : got.error;
}

DosError WriteBlock(int handle, long first, const uint8_t* bytes, long count) {
  return WriteAt(handle, int64_t(first - 1) * int64_t(kItemRecordSize), bytes,
                 size_t(count) * kItemRecordSize);
}

// Writes every mark of the open store as `mark`, a block at a time.
DosError SetEveryMark(long count, int16_t mark) {
  std::vector<uint8_t> bytes;
  for (long first = 1; first <= count; first += kBlockRecords) {
    long n = std::min(kBlockRecords, count - first + 1);
    DosError error = ReadBlock(g_listbox.handle, first, n, bytes);
    if (error != DosError::kNone) return error;
    for (long i = 0; i < n; ++i)
      PutWord(&bytes[size_t(i) * kItemRecordSize + kMarkOffset], mark);
    error = WriteBlock(g_listbox.handle, first, bytes.data(), n);
    if (error != DosError::kNone) return error;
  }
  return DosError::kNone;
}

// ---------------------------------------------------------------------------
// [SECTION] Drawing rows
// ---------------------------------------------------------------------------

struct Frame {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};
Frame FrameOf(int region) {
  const HitRegion& r = Region(region);
  return Frame{r.x1, r.y1, r.x2, r.y2};
}

// The binary icon of a record, drawn only with the 18 x 16 header.
void PutItemIcon(const ItemRecord& record, int x, int y) {
  const auto& icon = record.icon;
  const int width = icon[0] | (icon[1] << 8), height = icon[2] | (icon[3] << 8);
  if (width != kBinaryIconWidth || height != kBinaryIconHeight) return;
  ImageBlock block(icon.begin(), icon.begin() + kIconBlockBytes);
  PutBlock(x, y, block, PutMode::kReplace);
}

int GlyphModeNumber() {
  return g_fonts.loaded.mode_number;
}

// Draws item n in its row when it is visible; the row shows what lies
// beneath it plus the highlight, icon and texts.
void DrawItemRecord(int region, int list, long n, const ItemRecord& record) {
  auto& e = Entry(list);
  const long k = n - e[kTopOffset];
  if (k < 1 || k > e[kVisibleRows]) return;
  const Frame f = FrameOf(region);
  const int b = f.y1 + kListRowHeight * int(k) - 1;
  const bool marked = record.mark == 1;
  if (marked) FillBox(f.x1 + 3, b - 12, f.x2 - 4, b + 1, RoleColour(role::kListBoxHilight));
  if (e[kIconOffset] > 0) PutItemIcon(record, f.x1 + 4 + int(e[kIconOffset]), b - 12);
  const int colour = RoleColour(marked ? role::kListBoxHilightTxt : role::kListBoxForg);
  const int columns = int(e[kColumnCount]);
  for (int c = 1; c <= columns; ++c) {
    const long position = Position(list, c);
    const long next = c < kMaxListColumns ? std::labs(Position(list, c + 1)) : 0;
    const int left = f.x1 + 4 + int(std::labs(position));
    const int right = c == kMaxListColumns ? f.x2 - 4 : f.x1 + 4 + int(next) - 7;
    const std::string& text = record.text[size_t(c - 1)];
    if (text.empty() || text[0] == '\0' || left > right) continue;
    SetClip(left, f.y1 + 1, right, f.y2 - 1);
    int x = left;
    if (position < 0) {
      const int end = c == kMaxListColumns ? f.x2 - 9 : f.x1 + int(next) - 1;
      x = end - TextWidth(text) - GlyphModeNumber();
    }
    DrawText(text, x, b, colour);
  }
  ResetClip();
}

void DrawItem(int region, int list, long n) {
  auto& e = Entry(list);
  const long k = n - e[kTopOffset];
  if (k < 1 || k > e[kVisibleRows]) return;
  if (n > e[kItemCount]) return;  // reads as an empty record: the row stays empty
  DrawItemRecord(region, list, n, ReadItem(n));
}

void DrawDividers(int region, int list) {
  const Frame f = FrameOf(region);
  for (int c = 2; c <= Entry(list)[kColumnCount]; ++c) {
    const int x = f.x1 + int(std::labs(Position(list, c)));
    DrawLine(x, f.y1, x, f.y2, RoleColour(role::kObjectBorder));
  }
}

// Moves the visible rows by d rows (down when the top offset decreased) and
// fills the rows left free.
void MoveRows(int region, int list, long d, bool down) {
  const auto& e = Entry(list);
  const int bg = RoleColour(role::kListBoxBgrd);
  if (e[kTopRow] != -1) {
    ScrollCells(int(e[kTopRow]), int(e[kLeftColumn]), int(e[kBottomRow]), int(e[kRightColumn]),
                int(d), !down, bg);
    return;
  }
  // The band of the rows themselves: row k covers y1 + 16 k - 13 ...
  // y1 + 16 k + 2 (an icon's last lines included), between a margin of two
  // lines at the top and one at the bottom that never move, so that no line
  // of a row that leaves is left in a margin.
  const Frame f = FrameOf(region);
  const int bx1 = f.x1 + 3, bx2 = f.x2 - 3;
  const int top = f.y1 + 3, bottom = f.y1 + kListRowHeight * int(e[kVisibleRows]) + 2;
  const int shift = kListRowHeight * int(d);
  if (down) {
    ImageBlock band = CaptureBlock(bx1, top, bx2, bottom - shift);
    PutBlock(bx1, top + shift, band, PutMode::kReplace);
    FillIfAny(bx1, top, bx2, top + shift - 1, bg);
  } else {
    ImageBlock band = CaptureBlock(bx1, top + shift, bx2, bottom);
    PutBlock(bx1, top, band, PutMode::kReplace);
    FillIfAny(bx1, bottom - shift + 1, bx2, bottom, bg);
  }
}

// Brings the rows on the screen to the top offset: everything when nothing
// can be kept, else the kept rows move and only the uncovered ones are drawn.
void DrawRows(int region, int list) {
  HidePointerForDrawing();
  auto& e = Entry(list);
  const long rows = e[kVisibleRows];
  const long d = std::labs(e[kDrawnOffset] - e[kTopOffset]);
  if (d == 0 || d >= rows) {
    e[kDrawnOffset] = e[kTopOffset];
    const Frame f = FrameOf(region);
    FillIfAny(f.x1 + 1, f.y1 + 1, f.x2 - 1, f.y2 - 1, RoleColour(role::kListBoxBgrd));
    for (long k = 1; k <= rows; ++k)
      DrawItem(region, list, e[kTopOffset] + k);
  } else {
    const bool down = e[kTopOffset] < e[kDrawnOffset];
    MoveRows(region, list, d, down);
    const long first = down ? e[kTopOffset] + 1 : e[kDrawnOffset] + rows + 1;
    for (long n = first; n < first + d; ++n)
      DrawItem(region, list, n);
  }
  e[kDrawnOffset] = e[kTopOffset];
  if (e[kDividers] > 0) DrawDividers(region, list);
}

// Unmarks item n in the store and redraws it when it is visible.
void UnmarkItem(int region, int list, long n) {
  auto& e = Entry(list);
  if (n < 1 || n > e[kItemCount]) return;
  ItemRecord record = ReadItem(n);
  record.mark = 0;
  Report(WriteItem(n, record));
  const long k = n - e[kTopOffset];
  if (k < 1 || k > e[kVisibleRows]) return;
  const Frame f = FrameOf(region);
  const int b = f.y1 + kListRowHeight * int(k) - 1;
  FillBox(f.x1 + 3, b - 12, f.x2 - 4, b + 1, RoleColour(role::kListBoxBgrd));
  DrawItemRecord(region, list, n, record);
}

// ---------------------------------------------------------------------------
// [SECTION] ListBox
// ---------------------------------------------------------------------------

[[noreturn]] void NoRoomForScrollBar() {
  MessageBox(kNoRoomForScrollBar, kMessageKind);
  // On the text screen the message is one line.
  std::string text;
  const std::string_view message = kNoRoomForScrollBar;
  for (size_t i = 0; i < message.size(); ++i) {
    if (message.compare(i, 2, "||") == 0) {
      text += ' ';
      ++i;
    } else {
      text += message[i];
    }
  }
  EndWithToolkitError(text);
}

void SetRect(HitRegion& r, int x1, int y1, int x2, int y2) {
  r.x1 = Word(x1);
  r.y1 = Word(y1);
  r.x2 = Word(x2);
  r.y2 = Word(y2);
}

// Regions s (the bar), s + 1 (up arrow) and s + 2 (down arrow) beside the list.
void CreateScrollBar(int s, const Frame& f) {
  HitRegion& bar = Region(s);
  SetRect(bar, f.x2, f.y1 + 15, f.x2 + 15, f.y2 - 15);
  bar.button = 1;
  if (bar.code == 0) bar.code = Word(s);
  bar.action = 0;
  bar.kind = kind::kScrollBar;
  for (int a = 1; a <= 2; ++a) {
    HitRegion& arrow = Region(s + a);
    if (a == 1)
      SetRect(arrow, f.x2, f.y1, f.x2 + 15, f.y1 + 15);
    else
      SetRect(arrow, f.x2, f.y2 - 15, f.x2 + 15, f.y2);
    arrow.button = 1;
    if (arrow.code == 0) arrow.code = Word(s + a);
    arrow.action = 4;
    arrow.kind = kind::kArrowButton;
    arrow.value = Word(s);
    arrow.redraw = 1;
  }
}

// Counts the marked items a block at a time; the candidate is the last one.
void SurveyMarks(int list, long count, long& candidate) {
  auto& e = Entry(list);
  std::vector<uint8_t> bytes;
  for (long first = 1; first <= count; first += kBlockRecords) {
    long n = std::min(kBlockRecords, count - first + 1);
    if (ReadBlock(g_listbox.handle, first, n, bytes) != DosError::kNone) return;
    for (long i = 0; i < n; ++i) {
      if (GetWord(&bytes[size_t(i) * kItemRecordSize + kMarkOffset]) == 1) {
        candidate = first + i;
        ++e[kMarkedCount];
      }
    }
  }
}

void Draw(int region, int list) {
  SelectFontAssignment(kListBoxFontSlot);
  ResetClip();
  auto& e = Entry(list);
  HitRegion& r = Region(region);

  // Geometry.
  if (e[kTopRow] == -1) {
    r.y2 = Word(r.y1 + kListRowHeight * e[kVisibleRows] + 4);
  } else {
    e[kTopRow] = std::clamp<long>(e[kTopRow], 1, kMaxVisibleRows);
    e[kBottomRow] = std::clamp<long>(e[kBottomRow], e[kTopRow], kMaxVisibleRows);
    e[kLeftColumn] = std::clamp<long>(e[kLeftColumn], 1, 79);
    e[kRightColumn] = std::clamp<long>(e[kRightColumn], e[kLeftColumn] + 1, 80);
    SetRect(r, int(8 * e[kLeftColumn] - 11), int(16 * e[kTopRow] - 19),
            int(8 * e[kRightColumn] + 3), int(16 * e[kBottomRow]));
    e[kVisibleRows] = e[kBottomRow] - e[kTopRow] + 1;
  }
  const Frame f = FrameOf(region);

  // Count.
  DosError error = OpenStore(region);
  Report(error);
  const long count = error == DosError::kNone ? CountOf(g_listbox.handle) : 0;
  e[kItemCount] = count;

  // Marks.
  long candidate = 0;
  if (e[kMarkedCount] == 1 && e[kSelectionMode] == 1) {
    candidate = r.state;
    e[kMarkedCount] = 2;
  } else {
    e[kMarkedCount] = 0;
  }
  if (g_listbox.handle > 0) SurveyMarks(list, count, candidate);

  // Scroll bar.
  long s = e[kScrollBarRegion];
  if (s == -1) {
    s = region - 3;
    if (s < 0) NoRoomForScrollBar();
    CreateScrollBar(int(s), f);
    e[kScrollBarRegion] = s;
  }
  const long maximum = std::max<long>(count - e[kVisibleRows], 1);
  if (ValidRegion(s)) {
    HitRegion& bar = Region(s);
    bar.label = std::to_string(region);
    bar.redraw = 1;
    bar.value = Word(maximum);
    bar.state = Word(std::clamp<long>(bar.state, 0, maximum));
    e[kTopOffset] = bar.state;
  } else {
    e[kTopOffset] = std::clamp<long>(e[kTopOffset], 0, maximum);
  }
  e[kDrawnOffset] = e[kTopOffset];
  e[kSelectedItem] = r.state;

  // Frame.
  DrawBox(f.x1, f.y1, f.x2, f.y2, RoleColour(role::kObjectBorder));
  FillIfAny(f.x1 + 1, f.y1 + 1, f.x2 - 1, f.y2 - 1, RoleColour(role::kListBoxBgrd));

  // Columns at least kColumnSpacing apart; the slot after the last column
  // holds the text limit.
  for (int c = 2; c <= kMaxListColumns; ++c) {
    const long least = std::labs(Position(list, c - 1)) + kColumnSpacing;
    long& p = Position(list, c);
    if (std::labs(p) < least) p = p < 0 ? -least : least;
  }
  if (e[kColumnCount] < kMaxListColumns) Position(list, int(e[kColumnCount]) + 1) = f.x2 - f.x1 - 8;

  // Selection.
  const long mode = e[kSelectionMode];
  if (mode == 1 && count >= 1 && e[kMarkedCount] != 1) {
    candidate = std::min(candidate, count);
    if (e[kMarkedCount] > 1)
      Report(SetEveryMark(count, 0));
    else
      candidate = 1;
    if (candidate < 1) candidate = 1;
    ItemRecord record = ReadItem(candidate);
    record.mark = 1;
    Report(WriteItem(candidate, record));
    e[kSelectedItem] = candidate;
    e[kMarkedCount] = 1;
  } else if (mode == 3 && e[kMarkedCount] > 1) {
    Report(SetEveryMark(count, 0));
    e[kMarkedCount] = 0;
  }
  r.state = Word(candidate);

  DrawRows(region, list);
}

// Select or toggle (modes 3 and 6).
void Select(int mode, int region, int list) {
  auto& e = Entry(list);
  HitRegion& r = Region(region);
  long i = 0;
  if (mode == 3) {
    i = FloorDiv(g_events.event_y - r.y1 - 1, kListRowHeight) + e[kTopOffset];
  } else {
    i = r.state - 1;
    if (i < 0) return;
  }
  Report(EnsureStore(region));
  const long count = e[kItemCount];
  if (e[kSelectionMode] == 0 || count == 0) return;
  const long wanted = i;
  i = std::clamp<long>(i, e[kTopOffset], e[kTopOffset] + e[kVisibleRows] - 1);
  i = std::min(i, count - 1);
  if (mode == 6 && i != wanted) {
    // The current item lies outside the visible rows: it changes in the
    // store and is not drawn. One past the store's end is nothing to change.
    i = wanted;
    if (i > count - 1) return;
  }
  const long n = i + 1;
  ItemRecord record = ReadItem(n);
  const bool marked = record.mark == 1;
  const long selection = e[kSelectionMode];
  if (selection == 1 && marked) return;

  HidePointerForDrawing();
  if ((selection == 1 || selection == 3) && !marked) {
    UnmarkItem(region, list, r.state);
    record.mark = 1;
    Report(WriteItem(n, record));
    DrawItemRecord(region, list, n, record);
    e[kMarkedCount] = 1;
    r.state = Word(n);
  } else if ((selection == 2 || selection == 3) && marked) {
    e[kMarkedCount] = std::max<long>(e[kMarkedCount] - 1, 0);
    UnmarkItem(region, list, n);
  } else if (selection == 2 && !marked) {
    record.mark = 1;
    Report(WriteItem(n, record));
    ++e[kMarkedCount];
    DrawItemRecord(region, list, n, record);
    r.state = Word(n);
  }
  if (e[kDividers] > 0) DrawDividers(region, list);
}

}  // namespace

void ResetListBoxState() {
  CloseStore();
  ListErrorTrap trap = g_listbox.error_trap;
  g_listbox = ListBoxState{};
  g_listbox.error_trap = trap;
}

void CloseListChannel() {
  CloseStore();
}

void SetListErrorTrap(ListErrorTrap trap) {
  g_listbox.error_trap = trap;
}

void ListBox(int mode, int list_region) {
  const int list = ListOf(list_region);
  if (list < 0) return;
  CheckEntry(list);
  auto& e = Entry(list);
  switch (mode) {
    case 1:
      Draw(list_region, list);
      break;
    case 2: {
      Report(EnsureStore(list_region));
      SelectFontAssignment(kListBoxFontSlot);
      const long s = e[kScrollBarRegion];
      if (ValidRegion(s) && Region(s).kind == kind::kScrollBar)
        e[kTopOffset] = std::clamp<long>(Region(s).state, 0, kMaxListItems);
      DrawRows(list_region, list);
      break;
    }
    case 3:
    case 6:
      SelectFontAssignment(kListBoxFontSlot);
      Select(mode, list_region, list);
      break;
    case 4:
    case 5: {
      if (mode == 4 && e[kSelectionMode] < 2) return;
      Report(EnsureStore(list_region));
      if (g_listbox.handle <= 0) return;
      Report(SetEveryMark(e[kItemCount], mode == 4 ? 1 : 0));
      SelectFontAssignment(kListBoxFontSlot);
      e[kDrawnOffset] = e[kTopOffset];
      DrawRows(list_region, list);
      e[kMarkedCount] = mode == 4 ? e[kItemCount] : 0;
      break;
    }
    case 7: {
      const long n = Region(list_region).state;
      if (n < 1) return;
      Report(EnsureStore(list_region));
      if (g_listbox.handle <= 0) return;
      ClearItemBuffer();
      ++g_listbox.records_read;
      Report(ReadItemRecord(g_listbox.handle, n, g_item_buffer.record));
      break;
    }
    default:
      break;
  }
  ResetClip();
}

// ---------------------------------------------------------------------------
// [SECTION] ScrollBar
// ---------------------------------------------------------------------------

ThumbGeometry ComputeThumb(int x1, int y1, int x2, int y2, int maximum) {
  ThumbGeometry t;
  t.length = RoundHalfEven(1.3 * (x2 - x1 - 2));
  t.per_step = double(y2 - y1 - t.length) / double(std::max(maximum, 1));
  t.centre_of_top = y1 + t.length / 2;
  return t;
}

int ThumbCentre(const ThumbGeometry& thumb, int y1, int y2, double position) {
  const int half = thumb.length / 2;
  const int centre = RoundHalfEven(position * thumb.per_step + half + y1);
  return std::clamp(centre, y1 + half, std::max(y1 + half, y2 - half));
}

namespace {

void DrawThumb(const HitRegion& bar, int centre, bool dragging) {
  HidePointerForDrawing();
  const int half = int(g_overlay.scroll.value4) / 2;
  const int x1 = bar.x1, y1 = bar.y1, x2 = bar.x2, y2 = bar.y2;
  const int t = centre - half + 2, u = centre + half - 2;
  const int background = RoleColour(role::kScrollbarBgrd);
  const int button = RoleColour(role::kButtonBgrd);
  if (t > y1 + 2 || !dragging) FillIfAny(x1 + 1, y1 + 1, x2 - 1, t - 2, background);
  if (bar.state < std::max<int>(bar.value, 1) || !dragging)
    FillIfAny(x1 + 1, u + 2, x2 - 1, y2 - 1, background);
  FillIfAny(x1 + 2, t + 1, x2 - 2, u, button);
  DrawBox(x1, t - 1, x2, u + 1, RoleColour(role::kObjectBorder));
  DrawLine(x1 + 1, u, x2 - 1, u, 8);
  DrawLine(x2 - 1, t, x2 - 1, u, 8);
  DrawLine(x1 + 1, t, x2 - 1, t, button + 8);
  DrawLine(x1 + 1, t + 1, x1 + 1, u, button + 8);
}

bool IsScrollBar(long n) {
  return ValidRegion(n) && Region(n).kind == kind::kScrollBar;
}

// Makes the bar active unless it already is (with its geometry computed).
void Activate(int bar) {
  const ScrollBarState& s = g_overlay.scroll;
  if (s.active_region != bar || s.value4 <= 0) ScrollBar(2, bar);
}

}  // namespace

double ScrollBar(int mode, double argument) {
  ScrollBarState& s = g_overlay.scroll;
  switch (mode) {
    case 1:
    case 2: {
      const int n = RoundHalfEven(argument);
      if (!IsScrollBar(n)) return -1;
      HitRegion& bar = Region(n);
      s.active_region = n;
      if (mode == 1 && bar.value <= 0) bar.value = 1;
      const ThumbGeometry thumb = ComputeThumb(bar.x1, bar.y1, bar.x2, bar.y2, bar.value);
      s.value4 = thumb.length;
      s.value3 = thumb.per_step;
      s.value1 = 0;
      if (mode == 1) {
        HidePointerForDrawing();
        DrawBox(bar.x1, bar.y1, bar.x2, bar.y2, RoleColour(role::kObjectBorder));
        const int centre = ThumbCentre(thumb, bar.y1, bar.y2, bar.state);
        DrawThumb(bar, centre, false);
        s.value2 = centre;
      }
      return 0;
    }
    case 3:
    case 4: {
      if (!IsScrollBar(s.active_region) || s.value4 <= 0) return -1;
      HitRegion& bar = Region(s.active_region);
      const int maximum = std::max<int>(bar.value, 1);
      ThumbGeometry thumb;
      thumb.length = int(s.value4);
      thumb.per_step = s.value3;
      const int half = thumb.length / 2;
      long p = 0;
      int centre = 0;
      if (mode == 4) {
        // A bar no longer than its thumb has no range.
        if (!(thumb.per_step > 0)) {
          bar.state = 0;
          return 0;
        }
        p = long(std::floor((g_events.event_y - bar.y1 - thumb.length / 2.0) / thumb.per_step));
        centre = g_events.event_y;
      } else {
        const double wanted = std::clamp(argument, -1e6, 1e6);
        p = RoundHalfEven(wanted);
        centre = ThumbCentre(thumb, bar.y1, bar.y2, double(p));
      }
      s.value1 = 1;
      p = std::clamp<long>(p, 0, maximum);
      double result = -1;
      if (p != bar.state) {
        bar.state = Word(p);
        result = double(p);
      }
      centre = std::clamp(centre, bar.y1 + half, std::max(bar.y1 + half, bar.y2 - half));
      g_events.event_y = centre;
      if (centre != s.value2) {
        DrawThumb(bar, centre, true);
        s.value2 = centre;
      }
      return result;
    }
    default:
      return -1;
  }
}

namespace {

// The list a scroll bar names in its label follows the bar.
void FollowBar(int bar) {
  const int list_region = RegionNamedBy(Region(bar).label);
  if (list_region >= 0 && ListOf(list_region) >= 0) ListBox(2, list_region);
}

}  // namespace

long ScrollListBy(int list_region, long rows) {
  const int list = ListOf(list_region);
  if (list < 0) return -1;
  const long s = Entry(list)[kScrollBarRegion];
  if (!IsScrollBar(s)) return -1;
  Activate(int(s));
  const long target = std::clamp<long>(Region(s).state + rows, -1, kMaxListItems + 1);
  if (ScrollBar(3, double(target)) < 0) return -1;
  ListBox(2, list_region);
  return Entry(list)[kTopOffset];
}

// ---------------------------------------------------------------------------
// [SECTION] Column dividers and event-loop hooks
// ---------------------------------------------------------------------------

namespace {

int DividerAtHook(int region, int x) {
  const int list = ListOf(region);
  if (list < 0) return 0;
  CheckEntry(list);
  if (Entry(list)[kDividers] <= 0) return 0;
  const int x1 = Region(region).x1;
  for (int c = 2; c <= Entry(list)[kColumnCount]; ++c)
    if (std::abs(x - (x1 + int(std::labs(Position(list, c))))) <= 1) return c;
  return 0;
}

// Dragging a divider:
//   start  the divider line becomes a solid colour-0 line (a dotted line put
//          onto itself by exclusive-or) and the list is marked for redraw
//   move   strictly between the limits, the dotted line follows the pointer
//          (exclusive-or off at the last x, on at the new one) and the
//          column position follows, keeping its alignment sign
//   end    nothing is selected; the next poll redraws the list
void DragDividerHook(int region, int divider, DividerPhase phase, int x) {
  const int list = ListOf(region);
  if (list < 0) return;
  CheckEntry(list);
  auto& e = Entry(list);
  const Frame f = FrameOf(region);
  ListBoxState& d = g_listbox;
  switch (phase) {
    case DividerPhase::kStart: {
      if (divider < 2 || divider > e[kColumnCount]) return;
      d.dragging = true;
      d.drag_region = region;
      d.drag_divider = divider;
      d.drag_left = f.x1 + int(std::labs(Position(list, 1))) + kColumnSpacing * divider - 6;
      d.drag_right = f.x2 - kColumnSpacing * int(e[kColumnCount] - divider) - kColumnSpacing;
      d.drag_last_x = -1;
      const int x0 = f.x1 + int(std::labs(Position(list, divider)));
      HidePointerForDrawing();
      DrawLine(x0, f.y1, x0, f.y2, RoleColour(role::kListBoxBgrd));
      DrawLine(x0, f.y1, x0, f.y2, 0, kDottedLine);
      d.drag_line = CaptureBlock(x0, f.y1, x0, f.y2);
      PutBlock(x0, f.y1, d.drag_line, PutMode::kExclusiveOr);
      Region(region).redraw = 1;
      break;
    }
    case DividerPhase::kMove: {
      if (!d.dragging || d.drag_region != region || d.drag_divider != divider) return;
      if (x == d.drag_last_x || x <= d.drag_left || x >= d.drag_right) return;
      HidePointerForDrawing();
      if (d.drag_last_x >= 0) PutBlock(d.drag_last_x, f.y1, d.drag_line, PutMode::kExclusiveOr);
      PutBlock(x, f.y1, d.drag_line, PutMode::kExclusiveOr);
      d.drag_last_x = x;
      long& p = Position(list, divider);
      p = p < 0 ? -(x - f.x1) : x - f.x1;
      break;
    }
    case DividerPhase::kEnd:
      d.dragging = false;
      d.drag_line.clear();
      break;
  }
}

bool ScrollBarPressHook(int region) {
  if (!IsScrollBar(region)) return false;
  Activate(region);
  const int before = Region(region).state;
  g_events.event_y = g_events.previous_y;
  ScrollBar(4, 0);
  const bool moved = Region(region).state != before;
  if (moved) FollowBar(region);
  return moved;
}

void ActivateScrollBarHook(int region) {
  if (IsScrollBar(region)) Activate(region);
}

void StepScrollBarHook(int region, int direction) {
  if (!IsScrollBar(region)) return;
  Activate(region);
  if (ScrollBar(3, Region(region).state + direction) != -1) FollowBar(region);
}

bool WheelScrollHook(int region, long rows) {
  if (!ValidRegion(region)) return false;
  int list_region = region;
  if (ListOf(region) < 0) {
    int bar = region;
    // An arrow button names the scroll bar it steps.
    if (Region(region).kind == kind::kArrowButton) bar = Region(region).value;
    if (!IsScrollBar(bar)) return false;
    list_region = RegionNamedBy(Region(bar).label);
    if (list_region < 0 || ListOf(list_region) < 0) return false;
  }
  ScrollListBy(list_region, rows);
  return true;
}

void ForgetScrollBarHook() {
  g_overlay.scroll.active_region = -1;
}

void ListSelectHook(int region, int buttons) {
  const int list = ListOf(region);
  if (list < 0) return;
  const long button = Entry(list)[kButton];
  if (button == 0 || button == buttons) ListBox(3, region);
}

void ListDoubleClickHook(int region) {
  const int list = ListOf(region);
  if (list < 0) return;
  const auto& e = Entry(list);
  if ((e[kSelectionMode] == 2 || e[kSelectionMode] == 3) && e[kMarkedCount] == 0)
    ListBox(6, region);
}

void DrawListRegion(int region) {
  ListBox(1, region);
}
void DrawScrollBarRegion(int region) {
  ScrollBar(1, region);
}

void CloseStoreHook() {
  CloseStore();
}

void OverlayLoadedHook() {
  const int list_region = g_overlay.current_list_region;
  if (ListOf(list_region) >= 0 && OpenStore(list_region) != DosError::kNone) CloseStore();
  const int focused = g_overlay.focused_field;
  if (ValidRegion(focused) && Region(focused).kind == kind::kTextField &&
      g_event_hooks.edit_text_field != nullptr)
    g_event_hooks.edit_text_field(-2, 0);
}

}  // namespace

void RegisterListBoxHooks() {
  SetRegionDrawer(kind::kListBox, &DrawListRegion);
  SetRegionDrawer(kind::kScrollBar, &DrawScrollBarRegion);
  g_event_hooks.scroll_bar_press = &ScrollBarPressHook;
  g_event_hooks.activate_scroll_bar = &ActivateScrollBarHook;
  g_event_hooks.step_scroll_bar = &StepScrollBarHook;
  g_event_hooks.wheel_scroll = &WheelScrollHook;
  g_event_hooks.forget_scroll_bar = &ForgetScrollBarHook;
  g_event_hooks.divider_at = &DividerAtHook;
  g_event_hooks.drag_divider = &DragDividerHook;
  g_event_hooks.list_select = &ListSelectHook;
  g_event_hooks.list_double_click = &ListDoubleClickHook;
  SetCloseListStoreHook(&CloseStoreHook);
  SetOverlayLoadedHook(&OverlayLoadedHook);
}

// ---------------------------------------------------------------------------
// [SECTION] Store operations
// ---------------------------------------------------------------------------

int CompareSortText(std::string_view a, std::string_view b) {
  for (size_t i = 0; i < kItemTextSize; ++i) {
    const int x = std::toupper(i < a.size() ? static_cast<unsigned char>(a[i]) : ' ');
    const int y = std::toupper(i < b.size() ? static_cast<unsigned char>(b[i]) : ' ');
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

namespace {

std::string_view SortTextOf(const uint8_t* record, long field) {
  return std::string_view(
      reinterpret_cast<const char*>(record) + kTextOffset + size_t(field - 1) * kItemTextSize,
      kItemTextSize);
}

// Moves items first .. last one place up (to first + 1 .. last + 1), from the
// top down so nothing is overwritten before it moved.
DosError ShiftUp(int handle, long first, long last) {
  std::vector<uint8_t> bytes;
  for (long top = last; top >= first; top -= kBlockRecords) {
    const long bottom = std::max(first, top - kBlockRecords + 1);
    const long n = top - bottom + 1;
    DosError error = ReadBlock(handle, bottom, n, bytes);
    if (error != DosError::kNone) return error;
    error = WriteBlock(handle, bottom + 1, bytes.data(), n);
    if (error != DosError::kNone) return error;
  }
  return DosError::kNone;
}

// Where a new item goes in a store sorted by text field `field`: right after
// the last item (searching from the end) whose text is less than its text.
Result<long> SortedPlace(int handle, long count, long field, const ItemRecordBytes& item) {
  const std::string_view text = SortTextOf(item.data(), field);
  std::vector<uint8_t> bytes;
  for (long top = count; top >= 1; top -= kBlockRecords) {
    const long bottom = std::max(1L, top - kBlockRecords + 1);
    const long n = top - bottom + 1;
    DosError error = ReadBlock(handle, bottom, n, bytes);
    if (error != DosError::kNone) return Result<long>::Fail(error);
    for (long i = n - 1; i >= 0; --i) {
      if (CompareSortText(SortTextOf(&bytes[size_t(i) * kItemRecordSize], field), text) < 0)
        return Result<long>{bottom + i + 1};
    }
  }
  return Result<long>{1};
}

// Writes the store's remaining items to a new file beside it and renames that
// over the store. Deleting item `number` (> 0) renumbers the keys above its
// key in a sorted list; kDeleteMarked drops every item whose mark is 1.
DosError RewriteWithout(int list, int operation, long count) {
  const int store = g_listbox.handle;
  const auto& e = Entry(list);
  int16_t deleted_key = 0;
  if (operation > 0) {
    if (operation > count) return DosError::kNone;  // no such item: nothing changes
    deleted_key = ReadItem(operation).key;
  }
  const std::string path = g_listbox.path;
  const std::string temp = path + ".new";
  DosError error = CreatePrivateFile(temp, "");
  if (error != DosError::kNone) return error;
  Result<int> opened = OpenFile(temp, OpenMode::kReadWrite);
  if (!opened.ok()) {
    DeleteFile(temp);
    return opened.error;
  }
  const int out = opened.value;
  long written = 0;
  std::vector<uint8_t> bytes, kept;
  for (long first = 1; first <= count && error == DosError::kNone; first += kBlockRecords) {
    const long n = std::min(kBlockRecords, count - first + 1);
    error = ReadBlock(store, first, n, bytes);
    if (error != DosError::kNone) break;
    kept.clear();
    long kept_count = 0;
    for (long i = 0; i < n; ++i) {
      uint8_t* record = &bytes[size_t(i) * kItemRecordSize];
      if (operation > 0 && first + i == operation) continue;
      if (operation == kDeleteMarked && GetWord(record + kMarkOffset) == 1) continue;
      if (operation > 0 && e[kSortField] > 0) {
        const int16_t key = GetWord(record + kKeyOffset);
        if (key > deleted_key) PutWord(record + kKeyOffset, int16_t(key - 1));
      }
      kept.insert(kept.end(), record, record + kItemRecordSize);
      ++kept_count;
    }
    if (kept_count > 0) error = WriteBlock(out, written + 1, kept.data(), kept_count);
    written += kept_count;
  }
  if (error == DosError::kNone) {
    Result<int64_t> length = HandleLength(out);
    if (!length.ok())
      error = length.error;
    else if (length.value != int64_t(written) * int64_t(kItemRecordSize))
      error = DosError::kDeviceIo;
  }
  CloseFile(out);
  CloseStore();
  if (error == DosError::kNone) error = ReplaceFile(temp, path);
  if (error != DosError::kNone) DeleteFile(temp);
  if (error == DosError::kNone) Entry(list)[kItemCount] = written;
  return error;
}

}  // namespace

DosError EditListStore(int list_region, int operation) {
  const int list = ListOf(list_region);
  if (list < 0) return DosError::kInternal;
  CheckEntry(list);
  auto& e = Entry(list);
  ItemRecord item = g_item_buffer.record;
  DosError error = OpenStore(list_region);
  if (error != DosError::kNone) {
    CloseStore();
    Region(list_region).redraw = 1;
    Report(error);
    return error;
  }
  // The store's own length, not the count of the last drawing: items may
  // have been written since (ListStoreText), and the file may be new.
  const long count = CountOf(g_listbox.handle);
  HitRegion& r = Region(list_region);

  if (operation > 0 || operation == kDeleteMarked) {
    error = RewriteWithout(list, operation, count);
  } else if (operation == kAddItem) {
    if (count >= kMaxListItems) {
      error = DosError::kDiskFull;
    } else if (e[kSortField] > 0) {
      item.key = Word(count + 1);
      const ItemRecordBytes bytes = EncodeItemRecord(item);
      Result<long> place = SortedPlace(g_listbox.handle, count, e[kSortField], bytes);
      error = place.error;
      if (error == DosError::kNone) error = ShiftUp(g_listbox.handle, place.value, count);
      if (error == DosError::kNone) error = WriteItem(place.value, item);
    } else {
      error = WriteItem(count + 1, item);
    }
    if (error == DosError::kNone) e[kItemCount] = count + 1;
  } else if (operation == kReplaceCurrent) {
    if (r.state < 1 || r.state > count)
      error = DosError::kInternal;  // no current item to replace
    else
      error = WriteItem(r.state, item);
  } else if (operation == kInsertBeforeCurrent) {
    if (count >= kMaxListItems) {
      error = DosError::kDiskFull;
    } else {
      // No current item inserts at the top; one past the end appends.
      const long at = std::clamp<long>(r.state, 1, count + 1);
      error = ShiftUp(g_listbox.handle, at, count);
      if (error == DosError::kNone) error = WriteItem(at, item);
      if (error == DosError::kNone) e[kItemCount] = count + 1;
    }
  } else {
    error = DosError::kInternal;
  }
  CloseStore();
  r.redraw = 1;
  if (error != DosError::kInternal) Report(error);
  return error;
}

std::string ListStoreText(long& item, int list_region, std::string_view text) {
  if (!ValidRegion(list_region)) return "";
  const std::string& label = Region(list_region).label;
  if (!IsBareName(label)) return "";
  const std::string path = StorePath(list_region);
  // The list channel holds the store open for writing, and a second channel
  // on the same file would be refused: it is closed, and reopened by the
  // next list operation.
  if (g_listbox.handle > 0 && SamePath(g_listbox.path, path)) CloseStore();

  std::string result;
  if (!text.empty()) {
    Result<int> opened = OpenFile(path, OpenMode::kReadWrite);
    if (!opened.ok()) return "";
    const long count = CountOf(opened.value);
    const long n = item <= 0 ? count + 1 : item;
    if (n <= count + 1 && n <= kMaxListItems) {
      ItemRecord record = g_item_buffer.record;
      SetRecordText(record, 0, text);
      ++g_listbox.records_written;
      if (WriteItemRecord(opened.value, n, record) == DosError::kNone) {
        g_item_buffer.record = record;
        item = n;
      }
    }
    CloseFile(opened.value);
    return "";
  }
  if (item == 0) item = Region(list_region).state;
  if (item < 1) return "";
  Result<int> opened = OpenFile(path, OpenMode::kRead);
  if (!opened.ok()) return "";
  if (item <= CountOf(opened.value)) {
    ItemRecord record;
    ++g_listbox.records_read;
    if (ReadItemRecord(opened.value, item, record) == DosError::kNone) {
      g_item_buffer.record = record;
      result = std::string(RecordText(record, 0));
    }
  }
  CloseFile(opened.value);
  return result;
}
