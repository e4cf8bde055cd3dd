// Fonts: reading ".OVF" files, the font assignments, and drawing and
// measuring text in the loaded font.
#include "toolkit/fonts.h"

#include <algorithm>
#include <charconv>
#include <span>
#include <string>
#include <utility>

#include "common/text_file.h"
#include "platform/dos.h"
#include "platform/screen.h"
#include "toolkit/frames.h"

// Turns font names into one loaded font, then measures and draws text with it. SetCurrentFont only
// records a name; EnsureCurrentFont, which TextWidth, FitText and DrawText call first, loads it
// unless that name is already being served. LoadFont reduces the name to a file in the font
// directory and replaces the loaded font only after ParseFont has accepted the whole text.
// CharWidth loads nothing, so its answer depends on whichever font is in g_fonts at that moment.
FontState g_fonts;

namespace {

// Drawing-language texts of the special codes.
constexpr std::string_view kUnderline7 = "bd2r7bl7bu2";
// Each underline text returns the pen to its start: down 2 blank, 4 drawn to the right, 4 back
// blank, up 2. The next character therefore lands above the line, and CharWidth counts these codes
// as 0.
constexpr std::string_view kUnderline4 = "bd2r4bl4bu2";
constexpr std::string_view kUnderline2 = "bd2r2bl2bu2";
// The moves add up to 11 right and 0 down, the same advance as kBlankMark, so checked and
// unchecked lines stay aligned. Both must agree with kMarkWidth, which measuring uses.
constexpr std::string_view kCheckMark = "bu2rdrd2furu3ru3ru3ru3rubr3bd12";
constexpr std::string_view kBlankMark = "br11";

constexpr unsigned char kCheckMarkCode = 149;
constexpr unsigned char kBlankMarkCode = 150;

std::string_view SpecialText(unsigned char code) {
  switch (code) {
    case 1:
      return kUnderline7;
    case 2:
      return kUnderline4;
    case 3:
      return kUnderline2;
    case kCheckMarkCode:
      return kCheckMark;
    case kBlankMarkCode:
      return kBlankMark;
    default:
      return {};
  }
}

// Must hold before code - kFirstGlyphCode is used as an index into glyphs or widths.
bool IsGlyphCode(unsigned char code) {
  return code >= kFirstGlyphCode && code <= kLastGlyphCode;
}

std::string Capitals(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

char Capital(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Capital(a[i]) != Capital(b[i])) return false;
  }
  return true;
}

// The drawing-language command "C" + colour, without building a string.
struct ColourCommand {
  char text[16];
  size_t length;
  std::string_view View() const { return {text, length}; }
};

ColourCommand ColourCommandFor(int colour) {
  ColourCommand command{};
  command.text[0] = 'C';
  const auto end = std::to_chars(command.text + 1, command.text + sizeof command.text, colour);
  command.length = static_cast<size_t>(end.ptr - command.text);
  return command;
}

// "C:" gets no backslash, because "C:\" would mean the root instead of the drive's current
// directory. An empty directory stays empty.
std::string DirectoryWithSlash(std::string dir) {
  if (!dir.empty() && dir.back() != '\\' && dir.back() != ':') dir += '\\';
  return dir;
}

// The bare name a font name stands for in the font directory, or empty when
// it names anything else. A full path counts only when its directory is the
// font directory.
std::string FontBareName(std::string_view name) {
  if (name.empty()) return {};
  if (IsBareName(name)) return std::string(name);
  size_t cut = name.find_last_of('\\');
  if (cut == std::string_view::npos || g_fonts.directory.empty()) return {};
  std::string_view bare = name.substr(cut + 1);
  if (bare.empty() || !IsBareName(bare)) return {};
  // The cut keeps the backslash, so a file in the root gives "C:\" and not "C:". Both directories
  // are expanded before comparing, so a relative and a full spelling of the same place can match.
  Result<std::string> dir = FullDosPath(name.substr(0, cut + 1));
  Result<std::string> font_dir = FullDosPath(g_fonts.directory);
  if (!dir.ok() || !font_dir.ok()) return {};
  if (!SameName(DirectoryWithSlash(dir.value), DirectoryWithSlash(font_dir.value))) return {};
  return std::string(bare);
}

// "www" "hhh" at the start of a pixel glyph; -1 when they are not digits.
int ThreeDigits(std::string_view text, size_t at) {
  if (text.size() < at + 3) return -1;
  int value = 0;
  for (size_t i = at; i < at + 3; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    // "012" goes through 0, 1 and 12. Signs and blanks are refused above, so the result is 0-999
    // or -1.
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

// A pixel glyph: width and height as three digits each, then one character
// per pixel, row by row: "7"-"F" colours 0-15, "G" transparent, "H" the
// text colour. Pixel (c, r), both from 1, lands on (x + c, y + r). Drawing
// stops where the text runs out or at a character outside "7"-"H".
void DrawPixelGlyph(std::string_view glyph, int x, int y, int colour) {
  int width = ThreeDigits(glyph, 0);
  int height = ThreeDigits(glyph, 3);
  if (width <= 0 || height <= 0) return;
  size_t at = 6;
  // One row at a time: its colours, -1 where it is transparent.
  std::array<int8_t, 999> row{};
  for (int r = 1; r <= height; ++r) {
    int count = 0;
    bool stop = false;
    while (count < width) {
      if (at >= glyph.size() || glyph[at] < '7' || glyph[at] > 'H') {
        stop = true;
        break;
      }
      const char p = glyph[at++];
      row[static_cast<size_t>(count++)] = static_cast<int8_t>(p == 'G'   ? -1
                                                              : p == 'H' ? (colour & 15)
                                                                         : p - '7');
    }
    if (count > 0) SetPixelRow(x + 1, y + r, std::span<const int8_t>(row.data(), size_t(count)));
    if (stop) return;
  }
}

// The drawing-language turn and scale in force before a text, so that a
// glyph that turns or scales cannot spill into the next glyph or the caller.
struct PenTransform {
  // Scale counts quarters, so 4 is full size and PenTransform{} is the plain state.
  // CurrentTransform fills the members by position, so their order matters.
  int quarters = 0, degrees = 0, scale = 4;
};

PenTransform CurrentTransform() {
  return {g_screen.turn_quarters, g_screen.turn_degrees, g_screen.scale_quarters};
}

bool IsPlain(const PenTransform& t) {
  return t.quarters == 0 && t.degrees == 0 && t.scale == 4;
}

void ApplyTransform(const PenTransform& t) {
  Draw("TA" + std::to_string(t.degrees) + "A" + std::to_string(t.quarters) + "S" +
       std::to_string(t.scale));
}

// Moves the pen without changing the screen and makes colour current.
void PlacePen(int x, int y, int colour) {
  SetPixel(x, y, ReadPixel(x, y));
  Draw(ColourCommandFor(colour).View());
}

// Records the latest failure. A later successful load does not clear it, so last_error alone does
// not tell how the last call ended.
DosError Fail(DosError error, std::string message) {
  g_fonts.last_error = error;
  g_fonts.last_message = std::move(message);
  return error;
}

// [SECTION] the font cache

CachedFont* FindCachedFont(const std::string& path) {
  for (CachedFont& entry : g_fonts.cache) {
    if (entry.path == path) return &entry;
  }
  return nullptr;
}

// Gives the loaded font back to the entry it was lent from.
void ReturnLoadedFont() {
  for (CachedFont& entry : g_fonts.cache) {
    if (!entry.lent) continue;
    std::swap(entry.font, g_fonts.loaded);
    entry.lent = false;
  }
}

// Makes the entry's font the loaded font.
void LendCachedFont(CachedFont& entry) {
  ReturnLoadedFont();
  std::swap(entry.font, g_fonts.loaded);
  entry.lent = true;
  entry.last_used = ++g_fonts.cache_clock;
}

// The entry for a font just read: the one it had, a free one, or the least
// recently used one that is not lent.
CachedFont& CacheEntryFor(const std::string& path) {
  if (CachedFont* entry = FindCachedFont(path)) return *entry;
  if (g_fonts.cache.size() < kFontCacheEntries) return g_fonts.cache.emplace_back();
  CachedFont* oldest = nullptr;
  for (CachedFont& entry : g_fonts.cache) {
    if (!entry.lent && (oldest == nullptr || entry.last_used < oldest->last_used)) oldest = &entry;
  }
  return *oldest;
}

void DropCachedFont(const std::string& path) {
  std::erase_if(g_fonts.cache,
                [&](const CachedFont& entry) { return entry.path == path && !entry.lent; });
}

}  // namespace

void ResetFontState() {
  g_fonts = FontState{};
  g_settings.font_names = DefaultFontNames();
}

// Affects later loads only; the font already loaded stays in use.
void SetFontDirectory(std::string dos_dir) {
  g_fonts.directory = DirectoryWithSlash(dos_dir);
}

void SetFontAssignment(int slot, std::string_view name) {
  if (slot < 0 || slot >= kFontSlots) return;
  g_settings.font_names[slot] = name.empty() ? std::string(kStartFontName) : std::string(name);
}

const std::string& FontAssignment(int slot) {
  if (slot < 0 || slot >= kFontSlots) slot = kDefaultFontSlot;
  // The empty entry is filled in the settings themselves, because the caller receives a reference
  // to it.
  if (g_settings.font_names[slot].empty())
    g_settings.font_names[slot] = std::string(kStartFontName);
  return g_settings.font_names[slot];
}

void SetCurrentFont(std::string_view name) {
  g_fonts.current_font = name.empty() ? std::string(kStartFontName) : std::string(name);
}

// Loads at once but drops the result; a failure can still be read from g_fonts.last_error.
void SelectFontAssignment(int slot) {
  SetCurrentFont(FontAssignment(slot));
  EnsureCurrentFont();
}

Result<LoadedFont> ParseFont(std::string text, std::string* message) {
  auto fail = [&](std::string why) {
    if (message != nullptr) *message = std::move(why);
    return Result<LoadedFont>::Fail(DosError::kPathFileAccess);
  };
  if (text.size() > kMaxFontFileBytes) return fail("the file is too large for a font");
  TextReader reader = TextReaderOf(std::move(text));
  LoadedFont font;
  ReadItem(reader);  // "OrvaneFont", for the font dialog only
  if (AtEnd(reader)) return fail("the description line is missing");
  font.description = ReadLine(reader);
  if (AtEnd(reader)) return fail("the glyph mode is missing");
  long mode = ReadNumberItem(reader);
  if (AtEnd(reader)) return fail("the pixel lift is missing");
  long lift = ReadNumberItem(reader);
  font.mode = mode == 0 ? GlyphMode::kDrawing : GlyphMode::kPixel;
  font.mode_number = static_cast<int>(std::clamp<long>(mode, 0, kMaxPixelLift));
  if (font.mode == GlyphMode::kPixel && (lift < 0 || lift > kMaxPixelLift)) {
    return fail("the pixel lift " + std::to_string(lift) + " is outside 0-" +
                std::to_string(kMaxPixelLift));
  }
  font.lift = font.mode == GlyphMode::kPixel ? static_cast<int>(lift) : 0;
  for (int i = 0; i < kGlyphCount; ++i) {
    std::string code = std::to_string(kFirstGlyphCode + i);
    if (AtEnd(reader)) return fail("the glyph of character " + code + " is missing");
    std::string glyph = ReadItem(reader);
    if (glyph.size() > kMaxGlyphTextLength) {
      return fail("the glyph of character " + code + " is longer than " +
                  std::to_string(kMaxGlyphTextLength) + " characters");
    }
    if (AtEnd(reader)) return fail("the width of character " + code + " is missing");
    long width = ReadNumberItem(reader);
    if (width < 0 || width > kMaxGlyphWidth) {
      return fail("the width " + std::to_string(width) + " of character " + code +
                  " is outside 0-" + std::to_string(kMaxGlyphWidth));
    }
    if (font.mode == GlyphMode::kPixel) {
      int w = ThreeDigits(glyph, 0), h = ThreeDigits(glyph, 3);
      if (w < 0 || h < 0 || w > kMaxPixelGlyphSide || h > kMaxPixelGlyphSide) {
        return fail("the pixel glyph of character " + code + " has no valid size (at most " +
                    std::to_string(kMaxPixelGlyphSide) + " x " +
                    std::to_string(kMaxPixelGlyphSide) + ")");
      }
    }
    font.glyphs[i] = std::move(glyph);
    font.widths[i] = static_cast<int>(width);
  }
  if (font.mode == GlyphMode::kDrawing) {
    font.drawings.reserve(kGlyphCount);
    for (const std::string& glyph : font.glyphs)
      font.drawings.push_back(PrepareDrawing(glyph));
  }
  return {std::move(font), DosError::kNone};
}

DosError LoadFont(std::string_view dos_file_name) {
  std::string bare = FontBareName(dos_file_name);
  if (bare.empty()) {
    return Fail(DosError::kBadFileName,
                "\"" + std::string(dos_file_name) + "\" is not a file name in the font directory");
  }
  std::string path = g_fonts.directory + bare;
  const std::string key = Capitals(path);
  // The stamp is taken before the file is read: a change while it is read
  // gives a newer stamp next time, and the file is read again.
  const Result<FileStamp> stamp = ReadFileStamp(path);
  if (CachedFont* cached = FindCachedFont(key);
      cached != nullptr && stamp.ok() && cached->stamp == stamp.value) {
    LendCachedFont(*cached);
    g_fonts.serving = g_fonts.loaded.file_name;
    return DosError::kNone;
  }
  ++g_fonts.file_reads;
  Result<std::string> bytes = ReadWholeFile(path, kMaxFontFileBytes);
  if (!bytes.ok()) {
    DropCachedFont(key);
    return Fail(bytes.error, "cannot read the font " + path + " (error " +
                                 std::to_string(ErrorNumber(bytes.error)) + ")");
  }
  std::string why;
  Result<LoadedFont> font = ParseFont(std::move(bytes.value), &why);
  if (!font.ok()) {
    DropCachedFont(key);
    return Fail(font.error, "the font " + path + " is damaged: " + why);
  }
  font.value.file_name = Capitals(bare);
  if (stamp.ok()) {
    CachedFont& entry = CacheEntryFor(key);
    // When the entry is lent, the loaded font came from this very file,
    // which has changed: the new reading simply replaces it.
    if (!entry.lent) ReturnLoadedFont();
    entry.font = LoadedFont{};
    entry.lent = true;
    g_fonts.loaded = std::move(font.value);
    entry.path = key;
    entry.stamp = stamp.value;
    entry.last_used = ++g_fonts.cache_clock;
  } else {
    // A file that cannot be stamped is not kept.
    ReturnLoadedFont();
    g_fonts.loaded = std::move(font.value);
  }
  g_fonts.serving = g_fonts.loaded.file_name;
  return DosError::kNone;
}

// Returns the error of the requested font even when the start font steps in. A result of kNone
// means that the name is being served, possibly by that substitute.
DosError EnsureCurrentFont() {
  if (g_fonts.current_font.empty()) g_fonts.current_font = std::string(kStartFontName);
  if (!g_fonts.loaded.file_name.empty() && SameName(g_fonts.serving, g_fonts.current_font)) {
    return DosError::kNone;
  }
  DosError error = LoadFont(g_fonts.current_font);
  if (error == DosError::kNone) return error;
  if (!SameName(g_fonts.loaded.file_name, kStartFontName)) {
    // Loading the start font may fail too and overwrite the report; the caller should see why the
    // requested font failed.
    DosError saved_error = g_fonts.last_error;
    std::string saved_message = g_fonts.last_message;
    LoadFont(kStartFontName);
    g_fonts.last_error = saved_error;
    g_fonts.last_message = std::move(saved_message);
  }
  // The failed name counts as served, so a missing file is not read again for every text. With no
  // font loaded at all it is left alone, and the next call tries again.
  if (!g_fonts.loaded.file_name.empty()) g_fonts.serving = Capitals(g_fonts.current_font);
  return error;
}

int CharWidth(unsigned char code) {
  if (IsGlyphCode(code)) {
    if (g_fonts.loaded.file_name.empty()) return 0;
    return g_fonts.loaded.widths[code - kFirstGlyphCode];
  }
  return code == kCheckMarkCode || code == kBlankMarkCode ? kMarkWidth : 0;
}

int TextWidth(std::string_view text) {
  EnsureCurrentFont();
  int width = 0;
  for (char c : text)
    width += CharWidth(static_cast<unsigned char>(c));
  return width;
}

// width_px is the limit on entry and the width used on return. With a limit of 20 and three
// characters 8 wide, two are kept and width_px becomes 16. Codes of width 0 directly after the
// last fitting character are kept as well.
std::string FitText(std::string_view text, int& width_px) {
  EnsureCurrentFont();
  int limit = width_px;
  int width = 0;
  size_t length = 0;
  while (length < text.size()) {
    int next = CharWidth(static_cast<unsigned char>(text[length]));
    if (width + next > limit) break;
    width += next;
    ++length;
  }
  width_px = width;
  return std::string(text.substr(0, length));
}

void DrawText(std::string_view text, int x, int y, int colour) {
  EnsureCurrentFont();
  // The pointer is hidden for drawing; the next poll of the event loop shows it.
  if (g_frames.hide_pointer != nullptr) g_frames.hide_pointer();
  const LoadedFont& font = g_fonts.loaded;
  PenTransform caller = CurrentTransform();
  if (!IsPlain(caller)) ApplyTransform(PenTransform{});
  const ColourCommand colour_command = ColourCommandFor(colour);
  bool have_glyphs = !font.file_name.empty();

  if (font.mode == GlyphMode::kDrawing || !have_glyphs) {
    PlacePen(x, y, colour);
    for (char ch : text) {
      auto code = static_cast<unsigned char>(ch);
      if (IsGlyphCode(code)) {
        if (have_glyphs) {
          const size_t index = code - kFirstGlyphCode;
          if (index < font.drawings.size()) {
            Draw(font.drawings[index]);
          } else {
            Draw(font.glyphs[index]);
          }
        }
      } else if (std::string_view special = SpecialText(code); !special.empty()) {
        Draw(special);
      } else {
        continue;
      }
      // A glyph may change the colour, turn or scale; the next starts afresh.
      if (g_screen.pen_colour != colour) Draw(colour_command.View());
      if (!IsPlain(CurrentTransform())) ApplyTransform(PenTransform{});
    }
  } else {
    int running_x = x;
    for (char ch : text) {
      auto code = static_cast<unsigned char>(ch);
      if (IsGlyphCode(code)) {
        int index = code - kFirstGlyphCode;
        DrawPixelGlyph(font.glyphs[index], running_x, y - font.lift, colour);
        running_x += font.widths[index];
      } else if (std::string_view special = SpecialText(code); !special.empty()) {
        PlacePen(running_x, y, colour);
        Draw(special);
        if (code == kCheckMarkCode || code == kBlankMarkCode) running_x += kMarkWidth;
        if (!IsPlain(CurrentTransform())) ApplyTransform(PenTransform{});
      }
    }
  }
  if (!IsPlain(caller)) ApplyTransform(caller);
}
