/*
 * Icon texts are drawn here through DrawIcon, which sends drawing-language text to Draw, pixel
 * text to DrawPixelIcon and file references through DrawReferencedIcon to DrawIconFile. That last
 * step keeps file contents in a small cache in g_icons, checked against the file's stamp at each
 * use. References draw nothing until SetIconDirectory has supplied a directory, and ResetIconState
 * clears it again. IconIsWhole checks a text without drawing it, IconFile moves the 198-byte
 * binary form between a file and the item buffer, and CaptureIconText turns a piece of the screen
 * back into drawing text.
 */
#include "toolkit/icons.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <span>

#include "common/item_buffer.h"
#include "platform/dos.h"
#include "platform/screen.h"

IconState g_icons;

namespace {

constexpr std::string_view kPixelPrefix = "IDRAW";
constexpr size_t kPixelHeaderLength = 11;    // "IDRAW" + width (3) + height (3)
constexpr size_t kFileReferenceLength = 10;  // "IDRAWFILE="
constexpr char kFirstColourChar = '7';       // colour 0; "F" is colour 15
constexpr char kTransparentChar = 'G';
constexpr char kGivenColourChar = 'H';
// The row buffer in DrawPixelIcon has this many entries, so a width read from a three-character
// field cannot run past it.
constexpr int kMaxPixelIconSide = 999;  // three digits

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// Callers have already matched the "IDRAW" prefix; this looks only at the five characters after
// it. A pixel icon has its width and height there, so "01801" fails at the first character. The
// length test comes first because word[i] needs all five characters to exist.
bool IsFileReference(std::string_view text) {
  if (text.size() <= kFileReferenceLength) return false;
  std::string_view word = text.substr(kPixelPrefix.size(), 5);
  constexpr std::string_view kFile = "FILE=";
  for (size_t i = 0; i < kFile.size(); ++i) {
    char c = word[i];
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    if (c != kFile[i]) return false;
  }
  return true;
}

// The number in a three-character field: leading blanks, an optional sign and
// the digits that follow. Anything else, and a negative number, counts as 0.
int FieldNumber(std::string_view field) {
  // For example "018" and " 18" give 18, "1x8" gives 1 and "FIL" gives 0. The callers pass three
  // characters, so the value cannot overflow.
  size_t i = 0;
  while (i < field.size() && field[i] == ' ')
    ++i;
  bool negative = false;
  if (i < field.size() && (field[i] == '+' || field[i] == '-')) negative = field[i++] == '-';
  int value = 0;
  while (i < field.size() && field[i] >= '0' && field[i] <= '9')
    value = value * 10 + (field[i++] - '0');
  return negative ? 0 : value;
}

bool FitsInt(int64_t value) {
  return value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max();
}

// The colour at (x, y); 0 off the screen, as a captured block has it.
int PixelAt(int64_t x, int64_t y) {
  return FitsInt(x) && FitsInt(y) ? ReadPixel(int(x), int(y)) : 0;
}

// The coordinates are 64-bit so that adding the row and the one-pixel offset cannot overflow near
// the ends of the int range. A width or height of 0 draws nothing.
void DrawPixelIcon(std::string_view text, int64_t x, int64_t y, int colour) {
  if (text.size() <= kPixelHeaderLength) return;
  int width = FieldNumber(text.substr(5, 3));
  int height = FieldNumber(text.substr(8, 3));
  size_t next = kPixelHeaderLength;
  // One row at a time: its colours, -1 where it is transparent.
  std::array<int8_t, kMaxPixelIconSide> row_colours{};
  for (int row = 1; row <= height; ++row) {
    int count = 0;
    bool stop = false;
    while (count < width) {
      if (next >= text.size()) {
        stop = true;
        break;
      }
      char c = text[next++];
      if (c < kFirstColourChar || c > kGivenColourChar) {
        stop = true;
        break;
      }
      // The code minus 55 is the colour, so "A" (65) gives 10. The given colour is masked to 0-15,
      // which turns 16 into 0.
      row_colours[size_t(count++)] = int8_t(c == kTransparentChar   ? -1
                                            : c == kGivenColourChar ? colour & 15
                                                                    : c - kFirstColourChar);
    }
    const int64_t py = y + row;
    // This runs before the stop test, so a row cut short still shows the pixels read so far: with
    // width 4 and two characters left, two pixels are drawn and the icon ends.
    if (count > 0 && FitsInt(py) && FitsInt(x + 1)) {
      SetPixelRow(int(x + 1), int(py), std::span<const int8_t>(row_colours.data(), size_t(count)));
    }
    if (stop) return;
  }
}

std::string Capitals(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  }
  return out;
}

// Draws the pixel icon text an icon file holds, taken from the cache while
// the file is unchanged. An unreadable or empty file draws nothing.
void DrawIconFile(const std::string& path, int x, int y, int colour) {
  // The key holds the full path, so after a change of directory a file of the same name does not
  // match the old entry. Capitals make differently written references share one entry.
  const std::string key = Capitals(path);
  std::vector<CachedIconFile>& cache = g_icons.cache;
  auto entry = std::find_if(cache.begin(), cache.end(),
                            [&](const CachedIconFile& e) { return e.path == key; });
  // The stamp is taken before the file is read: a change while it is read
  // gives a newer stamp next time, and the file is read again.
  const Result<FileStamp> stamp = ReadFileStamp(path);
  if (entry != cache.end() && stamp.ok() && entry->stamp == stamp.value) {
    entry->last_used = ++g_icons.cache_clock;
    // Empty contents are cached too, so an unchanged empty file is not read again just to draw
    // nothing.
    if (!entry->contents.empty()) DrawPixelIcon(entry->contents, x, y, colour);
    return;
  }
  ++g_icons.file_reads;
  Result<std::string> contents = ReadWholeFile(path, kMaxIconFileBytes);
  if (!contents.ok() || !stamp.ok()) {
    // A file that cannot be stamped is drawn but not kept.
    if (entry != cache.end()) cache.erase(entry);
    // The contents go straight to the pixel drawer, so a reference inside an icon file is not
    // followed: its width field reads "FIL", which counts as 0.
    if (contents.ok() && !contents.value.empty()) DrawPixelIcon(contents.value, x, y, colour);
    return;
  }
  if (entry == cache.end()) {
    if (cache.size() < kIconFileCacheEntries) {
      entry = cache.insert(cache.end(), CachedIconFile{});
    } else {
      // The clock rises on every hit and every store, so the smallest last_used marks the entry
      // unused for longest. It is overwritten in place, which keeps the cache at its limit.
      entry = std::min_element(cache.begin(), cache.end(),
                               [](const CachedIconFile& a, const CachedIconFile& b) {
                                 return a.last_used < b.last_used;
                               });
    }
  }
  entry->path = key;
  entry->stamp = stamp.value;
  entry->contents = std::move(contents.value);
  entry->last_used = ++g_icons.cache_clock;
  if (!entry->contents.empty()) DrawPixelIcon(entry->contents, x, y, colour);
}

void DrawReferencedIcon(std::string_view text, int x, int y, int colour) {
  std::string_view name = text.substr(kFileReferenceLength);
  // A DOS name never ends in blanks; a reference may carry them from its file.
  while (!name.empty() && name.back() == ' ')
    name.remove_suffix(1);
  if (g_icons.program_directory.empty() || name.empty() || !IsBareName(name)) return;
  DrawIconFile(g_icons.program_directory + std::string(name), x, y, colour);
}

// Width times height pixel characters after the header, at least one.
bool PixelTextIsWhole(std::string_view text) {
  // An 18 x 16 icon needs 288 pixel characters after the 11 of the header, so 299 in all.
  // Characters beyond that are neither checked nor counted as a fault.
  if (text.size() <= kPixelHeaderLength || !StartsWith(text, kPixelPrefix)) return false;
  const size_t width = size_t(FieldNumber(text.substr(5, 3)));
  const size_t height = size_t(FieldNumber(text.substr(8, 3)));
  if (width == 0 || height == 0) return false;
  const std::string_view pixels = text.substr(kPixelHeaderLength);
  if (pixels.size() < width * height) return false;
  return std::all_of(pixels.begin(), pixels.begin() + std::ptrdiff_t(width * height),
                     [](char c) { return c >= kFirstColourChar && c <= kGivenColourChar; });
}

}  // namespace

void ResetIconState() {
  g_icons = IconState{};
}

void SetIconDirectory(std::string dos_dir) {
  // "C:\APP" becomes "C:\APP\" so that a file name can be appended directly. An empty directory
  // stays empty, which is what marks it as not set.
  if (!dos_dir.empty() && dos_dir.back() != '\\') dos_dir += '\\';
  g_icons.program_directory = std::move(dos_dir);
}

void DrawIcon(std::string_view icon_text, int x, int y, int colour) {
  if (!StartsWith(icon_text, kPixelPrefix)) {
    int64_t corner_x = int64_t(x) + 1, corner_y = int64_t(y) + 1;
    if (!FitsInt(corner_x) || !FitsInt(corner_y)) return;
    // Icon data must not turn or scale what is drawn after it.
    int turn_quarters = g_screen.turn_quarters;
    int turn_degrees = g_screen.turn_degrees;
    int scale_quarters = g_screen.scale_quarters;
    // Draw receives neither the corner nor the colour, so this call is what passes them on.
    SetPixel(int(corner_x), int(corner_y), colour);
    Draw(icon_text);
    g_screen.turn_quarters = turn_quarters;
    g_screen.turn_degrees = turn_degrees;
    g_screen.scale_quarters = scale_quarters;
    return;
  }
  if (IsFileReference(icon_text)) {
    DrawReferencedIcon(icon_text, x, y, colour);
    return;
  }
  DrawPixelIcon(icon_text, x, y, colour);
}

bool IconIsWhole(std::string_view icon_text) {
  if (!StartsWith(icon_text, kPixelPrefix)) return true;
  if (!IsFileReference(icon_text)) return PixelTextIsWhole(icon_text);
  std::string_view name = icon_text.substr(kFileReferenceLength);
  while (!name.empty() && name.back() == ' ')
    name.remove_suffix(1);
  if (g_icons.program_directory.empty() || name.empty() || !IsBareName(name)) return false;
  // This reads the disk directly: the cache is neither consulted nor filled, and file_reads does
  // not change.
  Result<std::string> contents =
      ReadWholeFile(g_icons.program_directory + std::string(name), kMaxIconFileBytes);
  return contents.ok() && PixelTextIsWhole(contents.value);
}

DosError IconFile(int mode, std::string_view file_name) {
  std::array<uint8_t, kItemIconSize>& field = g_item_buffer.record.icon;
  static_assert(kItemIconSize == kBinaryIconBytes);
  if (mode == 2) {
    return WriteFileAtomic(
        file_name, std::string_view(reinterpret_cast<const char*>(field.data()), field.size()));
  }
  if (mode != 1) return DosError::kInternal;
  Result<int> handle = OpenFile(file_name, OpenMode::kRead);
  if (!handle.ok()) return handle.error;
  // The file is read into a local array and copied to the record only after every check, so a
  // failure leaves the buffer as it was. The handle is closed before the read result is examined,
  // so a failed read does not leave it open.
  std::array<uint8_t, kBinaryIconBytes> bytes{};
  Result<size_t> got = ReadAt(handle.value, 0, bytes.data(), bytes.size());
  DosError closed = CloseFile(handle.value);
  if (!got.ok()) return got.error;
  if (closed != DosError::kNone) return closed;
  // Width and height are 16-bit values with the low byte first, so the header must be 18, 0, 16,
  // 0.
  bool header_ok = bytes[0] == kBinaryIconWidth && bytes[1] == 0 && bytes[2] == kBinaryIconHeight &&
                   bytes[3] == 0;
  if (got.value < bytes.size() || !header_ok) return DosError::kPathFileAccess;
  field = bytes;
  return DosError::kNone;
}

std::string CaptureIconText(int x, int y) {
  std::string text;
  for (int row = 0; row < kBinaryIconHeight; ++row) {
    int column = 0;
    while (column < kBinaryIconWidth) {
      int colour = PixelAt(int64_t(x) + column, int64_t(y) + row);
      int run = 1;
      while (column + run < kBinaryIconWidth &&
             PixelAt(int64_t(x) + column + run, int64_t(y) + row) == colour)
        ++run;
      // A row of three pixels in colour 4 and fifteen in colour 15 becomes "c4r3c15r15". Each run
      // also touches the pixel after it, which the next run then paints in its own colour.
      text += "c" + std::to_string(colour) + "r";
      if (run > 1) text += std::to_string(run);
      column += run;
    }
    // The runs of a row add up to 18 steps right, so the blank moves 18 left and one down lead to
    // the start of the next row without drawing.
    text += "c15bl18bd";
  }
  return text;
}
