#pragma once
// Fonts and text drawing. Every text of the graphical interface is drawn in a
// font read from a ".OVF" file in the program directory. A font holds either
// drawing-language glyphs (each glyph draws its character from the left end
// of the baseline and leaves the pen at the left end of the next one) or small
// pixel pictures. The toolkit draws each kind of object with one of 15 font
// assignments; the clock always uses the start font.
//
// Font file (text file, read by line and by item):
//   line 1   "OrvaneFont" (not tested by the loader)
//   line 2   description, a whole line
//   line 3   glyph mode (0 drawing language, else pixel glyphs), pixel lift
//   then     95 pairs, codes 32-126: glyph text, glyph width in pixels
//
// Special codes drawn by the program in any font: 1, 2 and 3 underline the
// following character (7, 4 and 2 pixels, 2 pixels below the baseline,
// without moving the pen); 149 is an 11-pixel check mark, 150 an 11-pixel
// blank.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "common/settings.h"
#include "platform/dos_error.h"
#include "platform/dos_stamp.h"
#include "platform/screen.h"

inline constexpr int kFirstGlyphCode = 32;
inline constexpr int kLastGlyphCode = 126;
inline constexpr int kGlyphCount = kLastGlyphCode - kFirstGlyphCode + 1;  // 95
inline constexpr int kFontSlots = 15;
inline constexpr int kDefaultFontSlot = 8;  // labels, message boxes, window texts
inline constexpr int kMarkWidth = 11;       // codes 149 and 150

// Font assignment slots by kind of object.
inline constexpr int kButtonFontSlot = 1;
inline constexpr int kDropDownFontSlot = 2;
inline constexpr int kTextFieldFontSlot = 3;
inline constexpr int kTitleBarFontSlot = 6;  // also the desktop's font
inline constexpr int kLabelFontSlot = 8;
inline constexpr int kCheckBoxFontSlot = 11;
inline constexpr int kMenuFontSlot = 12;
inline constexpr int kListBoxFontSlot = 13;
inline constexpr int kStatusBarFontSlot = 14;

// Limits on what a font file may hold. Anything beyond them is a damaged font.
inline constexpr size_t kMaxFontFileBytes = 256 * 1024;
inline constexpr size_t kMaxGlyphTextLength = 2048;
inline constexpr int kMaxGlyphWidth = 64;
inline constexpr int kMaxPixelGlyphSide = 32;  // width and height of a pixel glyph
inline constexpr int kMaxPixelLift = 32;

enum class GlyphMode { kDrawing, kPixel };

struct LoadedFont {
  std::string file_name;    // in capitals; empty when no font is loaded
  std::string description;  // line 2 of the file
  GlyphMode mode = GlyphMode::kDrawing;
  int mode_number = 0;  // the glyph mode as the file gives it (0 drawing; kept to 0-32)
  int lift = 0;         // pixel glyphs are drawn from lift pixels above the baseline
  // A vector rather than an array of texts, so that a font moves between the
  // cache and the loaded font without copying its texts.
  std::vector<std::string> glyphs = std::vector<std::string>(kGlyphCount);
  std::array<int, kGlyphCount> widths{};
  // Drawing-language glyphs read once for drawing, one for each glyph text;
  // empty for pixel fonts.
  std::vector<Drawing> drawings;
};

// A font as read from its file, kept while the file stays as it was (same
// size, modification time and file), so that switching between the fonts of
// the slots reads and parses each file once. The loaded font is lent out of
// its entry: while lent, the entry's font is empty and g_fonts.loaded holds it.
struct CachedFont {
  std::string path;  // the font file's DOS path in capitals
  FileStamp stamp;   // the file as it was when it was read
  LoadedFont font;
  bool lent = false;
  uint64_t last_used = 0;
};
// Room for a different font in every slot and the start font.
inline constexpr size_t kFontCacheEntries = kFontSlots + 1;

struct FontState {
  std::string directory;  // program directory (DOS form); fonts are bare names in it
  std::string current_font{kStartFontName};  // the font the next text operation uses
  LoadedFont loaded;
  // The current-font name that the loaded font stands for (the loaded font
  // itself, or the start font after a fallback), so that a missing font is
  // looked for once per change of the current font, not on every text.
  std::string serving;
  // The last load that failed: its error and a sentence saying why.
  DosError last_error = DosError::kNone;
  std::string last_message;
  std::vector<CachedFont> cache;  // at most kFontCacheEntries
  uint64_t cache_clock = 0;       // counts loads, for the least recently used entry
  int file_reads = 0;             // font files read from disk
};
extern FontState g_fonts;
void ResetFontState();

// Where font files are looked for (the program directory, with or without a
// trailing "\"). Set by the shell from its configuration.
void SetFontDirectory(std::string dos_dir);
// Names a font file for a slot 0-14; an empty name means the start font.
void SetFontAssignment(int slot, std::string_view name);
const std::string& FontAssignment(int slot);  // slots outside 0-14 read slot 8

// Sets the current font; the next text operation loads it when needed.
void SetCurrentFont(std::string_view name);
// Makes a slot's assignment the current font and loads it, falling back to
// the start font. Slots outside 0-14 use slot 8.
void SelectFontAssignment(int slot);
// Loads the current font unless it is already loaded: a missing or damaged
// font (or a name that is not a bare file name) falls back to the start font.
// Returns the error of the current font's own load (kNone when it loaded);
// the previous font stays loaded when even the start font cannot be loaded.
DosError EnsureCurrentFont();

// Reads a font file from the font directory and makes it the loaded font.
// The name must be a bare file name (a full path is accepted only when it
// names a file in the font directory). A font read before is taken from the
// cache unless its file has changed since. On any error the loaded font is
// kept, and g_fonts.last_message says what was wrong.
DosError LoadFont(std::string_view dos_file_name);
// Reads a font from the text of a font file (for LoadFont and for tests).
// On error, message (when given) says what was wrong.
Result<LoadedFont> ParseFont(std::string text, std::string* message = nullptr);

// Draws text in the current font with its baseline at y, starting at x.
// Faults inside a glyph are ignored; drawing goes on with the next character.
void DrawText(std::string_view text, int x, int y, int colour);
// Sum of the widths of the characters of text in the current font.
int TextWidth(std::string_view text);
// The longest leading part of text whose width does not exceed width_px; on
// return width_px holds the width of that part.
std::string FitText(std::string_view text, int& width_px);
// Width of one character code in the loaded font (special codes included).
int CharWidth(unsigned char code);
