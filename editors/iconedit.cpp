/*
 * Runs the icon editor's window and does the conversions behind it: between an IconPixels grid of
 * colour codes, the "IDRAW" pixel text, drawing texts and the 198-byte binary icon field. EditIcon
 * keeps the screen and overlay beneath, loads the passed icon into a local Editor, then turns
 * events into painting, stamping, loading and saving until Done, Abort or an unexpected error.
 * Text icons are loaded by drawing them in the actual-size view and reading the screen back, so
 * loading needs the view's position. Binary icons travel through g_item_buffer.record.icon, which
 * is therefore saved and put back wherever it only served as a carrier.
 */
#include "editors/iconedit.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "common/item_buffer.h"
#include "common/item_record.h"
#include "common/settings.h"
#include "platform/dos.h"
#include "platform/input.h"
#include "platform/screen.h"
#include "toolkit/events.h"
#include "toolkit/filedialog.h"
#include "toolkit/fonts.h"
#include "toolkit/frames.h"
#include "toolkit/help.h"
#include "toolkit/icons.h"
#include "toolkit/menus.h"
#include "toolkit/msgbox.h"
#include "toolkit/overlays.h"
#include "toolkit/regions.h"
#include "toolkit/toolkit.h"

// The clipboard in this state is not part of the window, so an icon copied in one EditIcon call
// can be pasted in a later one.
IconEditorState g_icon_editor;

namespace {

// Pixel text is this prefix, three digits of width, three of height, one character per pixel row
// by row, then end bytes. A reference shares the prefix, so code that tells the two apart must
// test for the longer reference prefix before it reads digits.
constexpr std::string_view kPixelPrefix = "IDRAW";
constexpr std::string_view kReferencePrefix = "IDRAWFILE=";
// A pixel character is its code plus 55: '7' is 0, 'F' is 15, 'G' is 16 (Transparent) and 'H' is
// 17 (Default).
constexpr char kFirstPixelChar = '7';  // colour 0
constexpr char kLastPixelChar = 'H';   // Default
constexpr char kEndByte = char(16);

constexpr int kWindowX1 = 140, kWindowY1 = 127, kWindowX2 = 423, kWindowY2 = 406;
constexpr int kBinaryShorterBy = 17;
constexpr int kDialogX = 50, kDialogY = 70;
constexpr int kHelpX = 50, kHelpY = 65;

constexpr std::string_view kLoadFailed =
    "Select file was not found to be a valid BINARY, DRAW, or IDRAW icon.||File=";
constexpr std::string_view kBinaryInTextMode =
    "Warning: The selected file is a binary formatted icon, but Edit Icon is in DRAW/IDRAW "
    "mode.||Any changes will be saved in IDRAW format, regardless of the extension.";
constexpr std::string_view kTextInBinaryMode =
    "Warning: The selected file is a DRAW/IDRAW formatted icon, but Edit Icon is in BINARY "
    "mode.||Any changes will be will be saved in BINARY format, regardless of the extension.";
constexpr std::string_view kMustName =
    "You chose to store this icon as a file on disk, so you must now specify a filename.||"
    "!Warning! The file must reside in the same directory as GRAPHICS.INI.";
constexpr std::string_view kOnlyProgramDirectory =
    "An icon stored on disk must be saved in the same directory as GRAPHICS.INI.||"
    "Choose a name in that directory.";
constexpr std::string_view kClearQuestion = "Icon area will be cleared!||Are you sure?";
constexpr std::string_view kAbortQuestion = "Abort this edit?";

// Indexed by pixel code, and by a swatch's region code less kFirstSwatch, so the order here must
// match both.
constexpr const char* kColourNames[18] = {
    "Black",     "Blue",          "Green",     "Cyan",       "Red",         "Magenta",
    "Brown",     "Gray",          "Dark Gray", "Light Blue", "Light Green", "Light Cyan",
    "Light Red", "Light Magenta", "Yellow",    "White",      "Transparent", "Default"};

char Upper(char c) {
  return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

// Compares ASCII letters without regard to case; a text shorter than the prefix does not match.
bool StartsWithAnyCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (Upper(text[i]) != Upper(prefix[i])) return false;
  return true;
}

bool IsDigits(std::string_view field) {
  return !field.empty() &&
         std::all_of(field.begin(), field.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The clamp leaves one to three digits, so the padding length cannot go negative: 18 gives "018",
// and 1200 gives "999".
std::string ThreeDigits(int n) {
  std::string text = std::to_string(std::clamp(n, 0, 999));
  return std::string(3 - text.size(), '0') + text;
}

// Reads a number at text[j] (blanks and a "+" before it allowed); false when
// it is negative or above 15. No number at all is left to the drawing.
bool ColourNumberInRange(std::string_view text, size_t& j) {
  while (j < text.size() && text[j] == ' ')
    ++j;
  if (j < text.size() && (text[j] == '+' || text[j] == '-')) {
    if (text[j] == '-') return false;
    ++j;
  }
  long value = 0;
  size_t digits = 0;
  while (j < text.size() && text[j] >= '0' && text[j] <= '9') {
    // Only the first six digits add to the value, so a long run of digits cannot overflow it; the
    // rest are still stepped over to leave j behind the number.
    if (digits < 6) value = value * 10 + (text[j] - '0');
    ++digits;
    ++j;
  }
  return digits == 0 || value <= 15;
}

// The colour numbers of a drawing text ("C" colour, "P" fill,border) all
// 0-15. Sub-texts in double quotes are left to the drawing.
bool DrawingColoursInRange(std::string_view text) {
  // A quote character flips this flag, so a C or P inside a quoted sub-text is not taken for a
  // colour command.
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '"') quoted = !quoted;
    const char command = Upper(text[i]);
    if (quoted || (command != 'C' && command != 'P')) continue;
    size_t j = i + 1;
    if (!ColourNumberInRange(text, j)) return false;
    // C takes one number, while P may have a second after a comma: "P4,15" passes, "P4,16" and
    // "C16" do not.
    if (command == 'C') continue;
    while (j < text.size() && text[j] == ' ')
      ++j;
    if (j < text.size() && text[j] == ',') {
      ++j;
      if (!ColourNumberInRange(text, j)) return false;
    }
  }
  return true;
}

// Cuts after the last backslash or colon, so "C:ICON.DRW" gives "ICON.DRW"; a path with neither is
// returned whole.
std::string NameAfterSeparator(std::string_view path) {
  size_t cut = path.find_last_of("\\:");
  return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

// Transparent and Default have no colour of their own and are shown as 10 and 0, the same as Light
// Green and Black. Callers that must tell them apart add a mark in the middle of the cell or
// swatch.
int DisplayColour(int code) {
  if (code == kTransparentPixel) return 10;
  if (code == kDefaultPixel) return 0;
  return code & 15;
}

}  // namespace

// ---------------------------------------------------------------------------
// The parts without a window
// ---------------------------------------------------------------------------

void ResetIconEditorState() {
  // Puts back the default chooser and empties the clipboard as well, since both live in this one
  // object.
  g_icon_editor = IconEditorState{};
}

void SetIconFileChooser(IconFileChooser chooser) {
  g_icon_editor.chooser = chooser;
}

// Writes the current width and height into the header, so a text made in one mode can differ in
// size from the grid it is later loaded into; LoadIconText reads back only what falls within that
// grid.
std::string PixelIconText(const IconPixels& icon) {
  std::string text(kPixelPrefix);
  text += ThreeDigits(icon.width) + ThreeDigits(icon.height);
  for (int row = 1; row <= icon.height; ++row)
    for (int column = 1; column <= icon.width; ++column)
      text += char(icon.At(column, row) + 55);
  text += std::string(3, kEndByte);
  return text;
}

// Returns how many pixels changed, which lets the caller skip redrawing when it is 0; equal codes
// change nothing.
int ReplacePixelCode(IconPixels& icon, int from, int to) {
  int changed = 0;
  for (int row = 1; row <= icon.height; ++row) {
    for (int column = 1; column <= icon.width; ++column) {
      if (icon.At(column, row) != from || from == to) continue;
      icon.Set(column, row, to);
      ++changed;
    }
  }
  return changed;
}

// Fills the whole array, including cells beyond the current width and height.
void FillPixels(IconPixels& icon, int code) {
  for (auto& row : icon.codes)
    row.fill(uint8_t(code));
}

// The first five letters must be "IDRAW" in capitals, but "FILE=" may be in either case. Trailing
// blanks are dropped, and a name that is not bare gives "", so a reference cannot lead to another
// directory.
std::string ReferencedIconName(std::string_view icon_text) {
  if (icon_text.size() <= kReferencePrefix.size()) return {};
  if (icon_text.substr(0, kPixelPrefix.size()) != kPixelPrefix) return {};
  if (!StartsWithAnyCase(icon_text, kReferencePrefix)) return {};
  std::string_view name = icon_text.substr(kReferencePrefix.size());
  while (!name.empty() && name.back() == ' ')
    name.remove_suffix(1);
  if (name.empty() || !IsBareName(name)) return {};
  return std::string(name);
}

bool IconTextIsValid(std::string_view text) {
  if (text.empty()) return true;
  // Without the prefix the text counts as a drawing, and only its colour numbers are checked here;
  // other errors show up when it is drawn.
  if (text.substr(0, kPixelPrefix.size()) != kPixelPrefix) return DrawingColoursInRange(text);
  // A reference that is not a bare name draws nothing, as a missing file.
  if (StartsWithAnyCase(text, kReferencePrefix) && text.size() > kReferencePrefix.size())
    return true;
  // The header takes 11 characters: the prefix and two three-digit numbers. The length test must
  // come before the substr calls below, which would throw on a much shorter text.
  if (text.size() <= 10) return false;
  if (!IsDigits(text.substr(5, 3)) || !IsDigits(text.substr(8, 3))) return false;
  size_t pixels =
      std::stoul(std::string(text.substr(5, 3))) * std::stoul(std::string(text.substr(8, 3)));
  size_t i = 11;
  // A text may hold fewer pixels than its header promises: "IDRAW002002" followed by "7F" is
  // valid, while "IDRAW002002" followed by "7I" is not, as 'I' lies above 'H'.
  for (size_t n = 0; n < pixels && i < text.size(); ++n, ++i) {
    if (text[i] == kEndByte) break;
    if (text[i] < kFirstPixelChar || text[i] > kLastPixelChar) return false;
  }
  // What follows the pixels may only be the end bytes.
  for (; i < text.size(); ++i)
    if (text[i] != kEndByte) return false;
  return true;
}

// Packs the pixels as four one-bit planes for each row, three bytes to a plane, after a four-byte
// header whose bytes 0 and 2 hold width and height. For example, colour 5 at column 10, row 2 sets
// planes 0 and 2: bytes 4 + 4*3 + 1 = 17 and 4 + 6*3 + 1 = 23, each with mask 0x40.
std::array<uint8_t, 198> BinaryIconOf(const IconPixels& icon) {
  std::array<uint8_t, 198> field{};
  field[0] = kBinaryIconWidth;
  field[2] = kBinaryIconHeight;
  constexpr int kRowBytes = 3;
  for (int row = 1; row <= kBinaryIconHeight; ++row) {
    for (int column = 1; column <= kBinaryIconWidth; ++column) {
      // Cells outside the icon become white, so a smaller icon still gives a full field.
      int code = row <= icon.height && column <= icon.width ? icon.At(column, row) : 15;
      // The field has only 16 colours, so Transparent is stored as 10 and Default as 0, and
      // reading it back cannot restore them.
      int colour = DisplayColour(code);
      for (int plane = 0; plane < 4; ++plane) {
        if ((colour >> plane & 1) == 0) continue;
        size_t at = 4 + size_t((row - 1) * 4 + plane) * kRowBytes + size_t(column - 1) / 8;
        field[at] |= uint8_t(0x80 >> ((column - 1) % 8));
      }
    }
  }
  return field;
}

// The inverse of BinaryIconOf. A field whose header has other dimensions is refused before the
// icon is touched, and cells outside the smaller of the two sizes keep their codes.
bool PixelsOfBinaryIcon(const std::array<uint8_t, 198>& field, IconPixels& icon) {
  if (field[0] != kBinaryIconWidth || field[1] != 0 || field[2] != kBinaryIconHeight ||
      field[3] != 0)
    return false;
  constexpr int kRowBytes = 3;
  for (int row = 1; row <= std::min(icon.height, kBinaryIconHeight); ++row) {
    for (int column = 1; column <= std::min(icon.width, kBinaryIconWidth); ++column) {
      int colour = 0;
      for (int plane = 0; plane < 4; ++plane) {
        size_t at = 4 + size_t((row - 1) * 4 + plane) * kRowBytes + size_t(column - 1) / 8;
        if ((field[at] & (0x80 >> ((column - 1) % 8))) != 0) colour |= 1 << plane;
      }
      icon.Set(column, row, colour);
    }
  }
  return true;
}

// Takes a binary icon from the item buffer and other texts from the screen. A text is drawn twice
// in the view, on black with default colour 2 and on white with default colour 1, and the two
// readings of each pixel are compared. False means the text was refused, which leaves the icon as
// it was, or that a drawing failed, in which case the icon still takes what was drawn.
bool LoadIconText(std::string_view text, int mode, int view_x, int view_y, IconPixels& icon) {
  // "binary" is the marker ReadIconFileForEditor sets after putting a file's field into the item
  // buffer. In binary mode an empty text also means the icon already in that buffer.
  if (text == "binary" || (mode == kIconBinaryMode && text.empty())) {
    return PixelsOfBinaryIcon(g_item_buffer.record.icon, icon);
  }
  if (text.empty()) {
    FillPixels(icon, 15);
    return true;
  }
  if (!IconTextIsValid(text)) return false;
  const int x1 = view_x + 1, y1 = view_y + 1;
  const int x2 = view_x + icon.width, y2 = view_y + icon.height;
  const bool drawing = text.substr(0, kPixelPrefix.size()) != kPixelPrefix;
  bool drawn = true;
  std::array<std::array<uint8_t, kIconMaxColumns>, kIconMaxRows> first{};
  constexpr int kBackgrounds[2] = {0, 15}, kColours[2] = {2, 1};
  for (int pass = 0; pass < 2; ++pass) {
    FillBox(x1, y1, x2, y2, kBackgrounds[pass]);
    // Clipping keeps a larger icon or a stray drawing line from marking the window around the
    // view.
    SetClip(x1, y1, x2, y2);
    if (drawing) {
      // As DrawIcon draws a drawing icon, with the drawing's own verdict.
      const int turn_quarters = g_screen.turn_quarters, turn_degrees = g_screen.turn_degrees;
      const int scale_quarters = g_screen.scale_quarters;
      SetPixel(x1, y1, kColours[pass]);
      if (!Draw(text)) drawn = false;
      // A drawing can change turn and scale; putting them back lets the second pass start as the
      // first did, and later drawing is not affected.
      g_screen.turn_quarters = turn_quarters;
      g_screen.turn_degrees = turn_degrees;
      g_screen.scale_quarters = scale_quarters;
    } else {
      DrawIcon(text, view_x, view_y, kColours[pass]);
    }
    ResetClip();
    for (int row = 1; row <= icon.height; ++row) {
      for (int column = 1; column <= icon.width; ++column) {
        const int seen = ReadPixel(view_x + column, view_y + row);
        if (pass == 0) {
          // The first pass can only be noted; a code is decided once the second reading is there.
          first[size_t(row - 1)][size_t(column - 1)] = uint8_t(seen);
          continue;
        }
        const int before = first[size_t(row - 1)][size_t(column - 1)];
        int code = kTransparentPixel;
        // A painted pixel ignores the background: 4 and 4 gives colour 4. Readings of 2 then 1
        // followed the default colour, so the pixel is Default. Others, such as 0 then 15, let the
        // background through and are Transparent.
        if (before == seen) {
          code = seen;
        } else if (before == 2 && seen == 1) {
          code = kDefaultPixel;
        }
        icon.Set(column, row, code);
      }
    }
  }
  return drawn;
}

// On success a binary file leaves its field in g_item_buffer.record.icon and only the marker in
// loaded.text, so LoadIconText must run before that buffer is used for something else.
DosError ReadIconFileForEditor(std::string_view dos_name, LoadedIconFile& loaded) {
  if (!FileExists(dos_name)) return DosError::kFileNotFound;
  Result<int64_t> length = FileLength(dos_name);
  if (!length.ok()) return length.error;
  // The length is tested first, so IconFile reads only files of exactly the binary size. If it
  // refuses such a file, the file is still tried as text.
  if (length.value == int64_t(kBinaryIconBytes) && IconFile(1, dos_name) == DosError::kNone) {
    loaded.binary = true;
    loaded.text = "binary";
    return DosError::kNone;
  }
  if (length.value > int64_t(kMaxIconFileBytes)) return DosError::kPathFileAccess;
  Result<std::string> text = ReadWholeFile(dos_name, kMaxIconFileBytes);
  if (!text.ok()) return text.error;
  std::string contents = std::move(text.value);
  if (contents.size() > 1 && contents.substr(0, 2) != "ID" && contents.back() == '\n')
    contents.resize(contents.size() - 2);
  loaded.binary = false;
  loaded.text = std::move(contents);
  return DosError::kNone;
}

// Binary mode overwrites the item buffer's icon on the way to the file; text mode leaves the
// buffer alone.
DosError WriteIconFileForEditor(std::string_view dos_name, const IconPixels& icon, int mode) {
  if (mode == kIconBinaryMode) {
    g_item_buffer.record.icon = BinaryIconOf(icon);
    return IconFile(2, dos_name);
  }
  return WriteFileAtomic(dos_name, PixelIconText(icon));
}

// The rest after the directory must be a bare name, so with "C:\APP\" the file "C:\APP\A.DRW"
// passes and "C:\APP\SUB\A.DRW" does not. The comparison ignores case, and an unset program
// directory accepts nothing.
bool InProgramDirectory(std::string_view dos_name) {
  const std::string& dir = g_settings.program_directory;
  if (dir.empty() || dos_name.size() <= dir.size()) return false;
  if (!StartsWithAnyCase(dos_name, dir)) return false;
  return IsBareName(dos_name.substr(dir.size()));
}

// ---------------------------------------------------------------------------
// The window
// ---------------------------------------------------------------------------

namespace {

HitRegion& Region(int n) {
  return g_overlay.regions[size_t(n)];
}

// The state of one open window. The left and right colours are pixel codes 0 to 17; the "before"
// pair holds what each was prior to its last single click, which a double click needs.
struct Editor {
  int mode = kIconTextMode;
  IconPixels icon;
  int left = 0, right = 0, left_before = 0, right_before = 0;
  std::string file_name;  // current file (full DOS name)
  std::string last_loaded;
  int store = kStoreInRam;
  std::string status;
  int view_x = 0, view_y = 0;  // top-left corner of the actual-size view
  int grid_x = 0, grid_y = 0;  // top-left corner of the grid
};

void ShowStatus(Editor& e, const std::string& text) {
  // Returning on equal text matters because UpdateStatus runs on each idle pass; otherwise the
  // status line would be redrawn all the time.
  if (text == e.status) return;
  e.status = text;
  HitRegion& r = Region(iconedit_region::kStatus);
  r.label = text;
  r.redraw = 1;
}

std::string SizeStatus(const Editor& e) {
  return "Icon is " + std::to_string(e.icon.width) + "x" + std::to_string(e.icon.height) + ".";
}

void OutlineCentre(int x1, int y1, int x2, int y2, int colour) {
  const int cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
  DrawBox(cx - 2, cy - 2, cx + 2, cy + 2, colour);
}

// Paints one pixel in both places it is shown. Cells are 5 screen pixels apart: column 1 fills
// grid_x + 1 to grid_x + 4, and the grid line stands at grid_x + 5.
void DrawCell(const Editor& e, int column, int row) {
  const int code = e.icon.At(column, row);
  const int x = e.grid_x + 5 * column, y = e.grid_y + 5 * row;
  FillBox(x - 4, y - 4, x - 1, y - 1, DisplayColour(code));
  // The small box in the middle tells Transparent (black mark) and Default (white mark) from the
  // real colours 10 and 0 they are displayed in.
  if (code == kTransparentPixel) DrawBox(x - 3, y - 3, x - 2, y - 2, 0);
  if (code == kDefaultPixel) DrawBox(x - 3, y - 3, x - 2, y - 2, 15);
  SetPixel(e.view_x + column, e.view_y + row, DisplayColour(code));
}

void DrawGrid(const Editor& e) {
  PollEvent(2);
  for (int c = 1; c <= e.icon.width; ++c)
    DrawLine(e.grid_x + 5 * c, e.grid_y + 1, e.grid_x + 5 * c, e.grid_y + 5 * e.icon.height, 0);
  for (int r = 1; r <= e.icon.height; ++r)
    DrawLine(e.grid_x + 1, e.grid_y + 5 * r, e.grid_x + 5 * e.icon.width, e.grid_y + 5 * r, 0);
  for (int r = 1; r <= e.icon.height; ++r)
    for (int c = 1; c <= e.icon.width; ++c)
      DrawCell(e, c, r);
  PollEvent(4);
}

void DrawIndicator(int region, int code) {
  HitRegion& r = Region(region);
  r.state = int16_t(DisplayColour(code));
  // The region is drawn first, as it would paint over the mark.
  DrawRegion(region);
  if (code == kTransparentPixel) OutlineCentre(r.x1, r.y1, r.x2, r.y2, 0);
  if (code == kDefaultPixel) OutlineCentre(r.x1, r.y1, r.x2, r.y2, 15);
}

// What the window draws itself after its regions were drawn anew.
void DrawOwnParts(const Editor& e) {
  DrawGrid(e);
  PollEvent(2);
  DrawIndicator(iconedit_region::kLeftColour, e.left);
  DrawIndicator(iconedit_region::kRightColour, e.right);
  if (e.mode != kIconBinaryMode) {
    const HitRegion& t = Region(iconedit_region::kTransparentSwatch);
    const HitRegion& d = Region(iconedit_region::kDefaultSwatch);
    OutlineCentre(t.x1, t.y1, t.x2, t.y2, 0);
    OutlineCentre(d.x1, d.y1, d.x2, d.y2, 15);
  }
  PollEvent(4);
}

// Loading leaves its second test drawing in the view; DrawGrid then repaints both grid and view
// from the codes. The PollEvent(4) that ends this drawing is the one in DrawGrid.
void LoadInto(Editor& e, std::string_view text) {
  PollEvent(2);
  LoadIconText(text, e.mode, e.view_x, e.view_y, e.icon);
  DrawGrid(e);
}

// The file chooser: the file dialog unless another one was plugged in.
std::string ChooseFile(int dialog_mode, std::string_view proposed, bool program_directory_only);

std::string Pattern(const Editor& e) {
  return e.mode == kIconBinaryMode ? "*.ico" : "*.drw";
}

// Only a text icon stored on disk is tied to the program directory, because the reference handed
// back holds a bare name without a path.
bool ProgramDirectoryOnly(const Editor& e) {
  return e.mode != kIconBinaryMode && e.store == kStoreOnDisk;
}

void Load(Editor& e) {
  const std::string name = ChooseFile(1, Pattern(e), false);
  if (name.empty()) return;
  // The name is remembered only as a proposal for Save As. It does not become file_name, so Done
  // does not write over a file that was merely loaded.
  e.last_loaded = name;
  LoadedIconFile loaded;
  // Reading a binary file overwrites the item buffer's icon, so the field is kept here for putting
  // back in text mode.
  const std::array<uint8_t, 198> icon_field = g_item_buffer.record.icon;
  const DosError error = ReadIconFileForEditor(name, loaded);
  if (error == DosError::kNone && loaded.binary && e.mode != kIconBinaryMode)
    MessageBox(kBinaryInTextMode, kMessageKind);
  if (error == DosError::kNone && !loaded.binary && e.mode == kIconBinaryMode)
    MessageBox(kTextInBinaryMode, kMessageKind);
  bool ok = error == DosError::kNone;
  if (ok) {
    PollEvent(2);
    ok = LoadIconText(loaded.text, e.mode, e.view_x, e.view_y, e.icon);
    DrawGrid(e);
  }
  // Outside binary mode the buffer only carried the file for the loading.
  if (e.mode != kIconBinaryMode) g_item_buffer.record.icon = icon_field;
  if (!ok) MessageBox(std::string(kLoadFailed) + Lower(name), kMessageKind);
}

// Save As; true when a file was written (it becomes the current file).
bool SaveAs(Editor& e) {
  // Proposes the current file, then the last loaded one, then the pattern. If only the program
  // directory will do, the name is moved there: "D:\X\A.DRW" becomes A.DRW in the program
  // directory.
  std::string proposed = !e.file_name.empty() ? e.file_name : e.last_loaded;
  if (proposed.empty()) proposed = Pattern(e);
  const bool only_here = ProgramDirectoryOnly(e);
  if (only_here && !InProgramDirectory(proposed))
    proposed = g_settings.program_directory + NameAfterSeparator(proposed);
  // Only a name outside the required directory asks again; cancelling or a failed write leaves
  // file_name unchanged and returns false.
  for (;;) {
    const std::string name = ChooseFile(2, proposed, only_here);
    if (name.empty()) return false;
    if (only_here && !InProgramDirectory(name)) {
      MessageBox(kOnlyProgramDirectory, kMessageKind);
      proposed = g_settings.program_directory + NameAfterSeparator(name);
      continue;
    }
    const DosError error = WriteIconFileForEditor(name, e.icon, e.mode);
    if (error != DosError::kNone) {
      MessageBox("The icon could not be saved (error " + std::to_string(int(error)) +
                     ").||File=" + Lower(name),
                 kMessageKind);
      return false;
    }
    e.file_name = name;
    return true;
  }
}

// A single click gives the button a new colour and notes the old one. A double click then replaces
// that old colour across the icon: with left at 4, the first click on 2 makes left 2 and before 4,
// and the double click turns the 4s into 2s.
void SetButtonColour(Editor& e, int buttons, int code, bool double_click) {
  const bool is_left = buttons <= 1;
  int& current = is_left ? e.left : e.right;
  int& before = is_left ? e.left_before : e.right_before;
  if (double_click) {
    if (ReplacePixelCode(e.icon, before, code) > 0) DrawGrid(e);
    return;
  }
  before = current;
  current = code;
  PollEvent(2);
  DrawIndicator(is_left ? iconedit_region::kLeftColour : iconedit_region::kRightColour, current);
  PollEvent(4);
}

void Paint(Editor& e) {
  const int colour = g_events.event_buttons == 1 ? e.left : e.right;
  // The cell's grid line counts as part of it: grid_x + 1 to grid_x + 5 give column 1, and grid_x
  // + 6 gives column 2. The clamp keeps points on or beyond the border inside the icon, as At and
  // Set are called with the result.
  const int column =
      std::clamp(int(std::floor((g_events.event_x - e.grid_x - 1) / 5.0)) + 1, 1, e.icon.width);
  const int row =
      std::clamp(int(std::floor((g_events.event_y - e.grid_y - 1) / 5.0)) + 1, 1, e.icon.height);
  // Nothing is redrawn when the cell already has the colour.
  if (e.icon.At(column, row) == colour) return;
  e.icon.Set(column, row, colour);
  PollEvent(2);
  DrawCell(e, column, row);
  PollEvent(4);
}

// The grid position under the pointer as the status line and the stamping
// count it, from the grid frame's corner.
void PointerCell(int px, int py, int& column, int& row) {
  const HitRegion& frame = Region(iconedit_region::kGridFrame);
  column = (px - frame.x1) / 5 + 1;
  row = (py - frame.y1) / 5 + 1;
}

// Puts a typed character into the icon at the pointer's cell by drawing it at actual size in the
// view and copying the pixels that show the left colour.
void Stamp(Editor& e, const std::string& key) {
  // Transparent and Default are not screen colours, so text cannot be drawn in them and read back.
  if (e.left > 15) return;
  const int px = g_events.previous_x, py = g_events.previous_y;
  int column = 0, row = 0;
  PointerCell(px, py, column, row);
  const int x = column - 1 + e.view_x + 1, y = row - 1 + e.view_y + 1;
  PollEvent(2);
  SelectFontAssignment(kDefaultFontSlot);
  SetClip(e.view_x + 1, e.view_y + 1, e.view_x + e.icon.width, e.view_y + e.icon.height);
  DrawText(key, x, y, e.left);
  ResetClip();
  // Searches the 16 columns from x and the 13 rows ending at y, skipping what falls outside the
  // icon.
  for (int sy = y - 12; sy <= y; ++sy) {
    for (int sx = x; sx < x + 16; ++sx) {
      const int c = sx - e.view_x, r = sy - e.view_y;
      if (c < 1 || r < 1 || c > e.icon.width || r > e.icon.height) continue;
      if (ReadPixel(sx, sy) != e.left) continue;
      e.icon.Set(c, r, e.left);
      DrawCell(e, c, r);
    }
  }
  // The view shows the grid again where the character fell on other colours.
  for (int r = 1; r <= e.icon.height; ++r)
    for (int c = 1; c <= e.icon.width; ++c)
      SetPixel(e.view_x + c, e.view_y + r, DisplayColour(e.icon.At(c, r)));
  PollEvent(4);
  // One icon pixel is five screen pixels wide, so a character of width 6 moves the pointer 30 to
  // the right and the next key lands beside it.
  MovePointer(px + 5 * TextWidth(key), py);
}

// Takes the regions under the pointer in index order. Plain and label regions without a message
// are passed over, another kind without one ends the search, and the icon's size is then shown.
void UpdateStatus(Editor& e) {
  const int px = g_events.previous_x, py = g_events.previous_y;
  for (int n = 0; n < kRegionCount; ++n) {
    const HitRegion& r = Region(n);
    if (px < r.x1 || px > r.x2 || py < r.y1 || py > r.y2) continue;
    if (r.code == iconedit_code::kGrid) {
      int column = 0, row = 0;
      PointerCell(px, py, column, row);
      ShowStatus(e, "Pos: " + std::to_string(column) + ", " + std::to_string(row));
      return;
    }
    if (r.code >= iconedit_code::kFirstSwatch && r.code <= iconedit_code::kLastSwatch) {
      ShowStatus(e, kColourNames[r.code - iconedit_code::kFirstSwatch]);
      return;
    }
    if (r.code == iconedit_code::kDone) {
      ShowStatus(e, "Done: closes Edit Icon and sends changes to calling sub.");
      return;
    }
    if (r.code == iconedit_code::kHelp) {
      ShowStatus(e, "Help: click here for detailed assistance.");
      return;
    }
    if (r.code == iconedit_code::kAbort) {
      ShowStatus(e, "Abort: closes Edit Icon and disgards all changes not saved to disk.");
      return;
    }
    if (r.code == iconedit_code::kStore || n == iconedit_region::kStoreLabel) {
      if (e.mode == kIconBinaryMode) break;
      ShowStatus(e,
                 "Store: specifies where icon will be stored.  Disk keeps programs smaller, "
                 "but RAM is faster.");
      return;
    }
    if (r.kind != kind::kPlain && r.kind != kind::kLabel) break;
  }
  ShowStatus(e, SizeStatus(e));
}

// The status text itself records that the pointer is over the grid; arrow keys and stamping depend
// on it, so a change to the "Pos:" wording must be made here too.
bool ShowsPosition(const Editor& e) {
  return e.status.rfind("Pos:", 0) == 0;
}

// The arrow keys move the pointer over the grid one cell at a time.
bool MoveByKey(const std::string& key) {
  // DOS gives extended keys as a zero byte and a scan code: 72 up, 80 down, 75 left, 77 right. A
  // step of 5 is one grid cell.
  if (key.size() != 2 || key[0] != '\0') return false;
  int dx = 0, dy = 0;
  switch (key[1]) {
    case 72:
      dy = -5;
      break;
    case 80:
      dy = 5;
      break;
    case 75:
      dx = -5;
      break;
    case 77:
      dx = 5;
      break;
    default:
      return false;
  }
  MovePointer(g_events.previous_x + dx, g_events.previous_y + dy);
  return true;
}

// Text mode keeps a list of the right length without comparing its contents; binary mode, which
// switches the Store region off, writes the file each time.
void EnsureStoreList(int mode) {
  const std::string path = g_settings.program_directory + std::string(kIconStoreList);
  std::string bytes;
  for (const char* text : {"On Disk", "In RAM"}) {
    ItemRecord record;
    SetRecordText(record, 0, text);
    const ItemRecordBytes encoded = EncodeItemRecord(record);
    bytes.append(reinterpret_cast<const char*>(encoded.data()), encoded.size());
  }
  if (mode != kIconBinaryMode) {
    // The installed list is used as it is when it holds the two items.
    Result<int64_t> length = FileLength(path);
    if (length.ok() && length.value == int64_t(bytes.size())) return;
  }
  WriteFileAtomic(path, bytes);
}

// Both fields must be 0: EditIcon's first redraw skips a region only then, and UpdateStatus
// matches on the code.
void SwitchOff(int n) {
  Region(n).kind = 0;
  Region(n).code = 0;
}

// Done: the result, or "" when the editor stays open (a name was needed and
// none was given, or the file could not be written).
bool Finish(Editor& e, std::string& result) {
  // In binary mode the caller gets the icon in the item buffer, in addition to the pixel text
  // returned.
  if (e.mode == kIconBinaryMode) g_item_buffer.record.icon = BinaryIconOf(e.icon);
  const std::string text = PixelIconText(e.icon);
  if (e.mode == kIconBinaryMode || e.store != kStoreOnDisk) {
    result = text;
    return true;
  }
  // A file already known in the program directory is written over without another question.
  if (!e.file_name.empty() && InProgramDirectory(e.file_name)) {
    const DosError error = WriteFileAtomic(e.file_name, text);
    if (error != DosError::kNone) {
      MessageBox("The icon could not be saved (error " + std::to_string(int(error)) +
                     ").||File=" + Lower(e.file_name),
                 kMessageKind);
      return false;
    }
    result = std::string(kReferencePrefix) + NameAfterSeparator(e.file_name);
    return true;
  }
  if (MessageBox(kMustName, kQuestionBox) != 1) return false;
  // The store is On Disk at this point, so SaveAs accepts only the program directory, and the bare
  // name in the reference is enough to find the file.
  if (!SaveAs(e)) return false;
  result = std::string(kReferencePrefix) + NameAfterSeparator(e.file_name);
  return true;
}

// A plugged-in chooser gets the restriction as a flag, while the file dialog gets it as a
// directory, with an empty one meaning no restriction.
std::string ChooseFile(int dialog_mode, std::string_view proposed, bool program_directory_only) {
  if (g_icon_editor.chooser != nullptr)
    return g_icon_editor.chooser(dialog_mode, proposed, kDialogX, kDialogY, program_directory_only);
  int x = kDialogX, y = kDialogY;
  return FileDialog(
      dialog_mode, proposed, x, y,
      program_directory_only ? std::string_view(g_settings.program_directory) : std::string_view());
}

}  // namespace

// Returns pixel text or an "IDRAWFILE=" reference on Done, and the passed text on Abort, an
// unexpected error or a missing layout. Width and height are outputs only, set from the mode: 18
// by 18 for text, 18 by 16 for binary.
std::string EditIcon(std::string_view icon_text, int mode, int& width, int& height) {
  Editor e;
  e.mode = mode == kIconBinaryMode ? kIconBinaryMode : kIconTextMode;
  e.icon.width = 18;
  e.icon.height = e.mode == kIconBinaryMode ? 16 : 18;
  width = e.icon.width;
  height = e.icon.height;
  const std::string passed_in(icon_text);
  // Kept for Abort, because loading and saving in binary mode overwrite this field.
  const std::array<uint8_t, 198> icon_field = g_item_buffer.record.icon;

  KeptScreenArea screen_beneath =
      KeepScreenArea("editico1.tmp", kWindowX1, kWindowY1, kWindowX2, kWindowY2);
  PollEvent(2);
  KeptOverlay overlay_beneath = KeepOverlay("editicon");
  EnsureStoreList(e.mode);
  if (MouseOverlay(kIconLayoutName, 8) != DosError::kNone) {
    // What was kept is put back in reverse order, and before the message, so the message box
    // appears over the restored screen.
    PutBackOverlay(overlay_beneath);
    PutBackScreenArea(screen_beneath);
    MessageBox("The icon editor's layout (editico2.ovl) could not be read.", kMessageKind);
    return passed_in;
  }
  HitRegion& grid = Region(iconedit_region::kGrid);
  HitRegion& frame = Region(iconedit_region::kGridFrame);
  e.grid_x = grid.x1;
  e.grid_y = grid.y1;
  e.view_x = Region(iconedit_region::kView).x1;
  e.view_y = Region(iconedit_region::kView).y1;
  // The heights follow the icon: 18 rows put the grid's bottom 90 pixels below its top, 16 rows
  // 80. The view gets one pixel more than the icon for its lower border.
  grid.y2 = int16_t(e.grid_y + 5 * e.icon.height);
  frame.y2 = int16_t(frame.y1 + 5 * e.icon.height);
  Region(iconedit_region::kView).y2 = int16_t(e.view_y + e.icon.height + 1);
  // A binary icon cannot hold Transparent or Default and has no choice of store, so those regions
  // go and the window shrinks.
  if (e.mode == kIconBinaryMode) {
    for (int n : {iconedit_region::kTransparentSwatch, iconedit_region::kDefaultSwatch,
                  iconedit_region::kStoreLabel, iconedit_region::kStore,
                  iconedit_region::kTransparentLabel, iconedit_region::kDefaultLabel})
      SwitchOff(n);
    for (int n : {iconedit_region::kWindowFrame, iconedit_region::kBackground})
      Region(n).y2 = int16_t(Region(n).y2 - kBinaryShorterBy);
    Region(iconedit_region::kShadow).y2 =
        int16_t(Region(iconedit_region::kShadow).y2 - kBinaryShorterBy);
  }
  g_overlay.focused_field = -1;
  Region(iconedit_region::kPanel).state = int16_t(RoleColour(role::kEditIconBgrd));

  // LoadIconText leaves the icon alone when it refuses a text, so this white fill is what the user
  // then sees.
  FillPixels(e.icon, 15);
  LoadIconText(passed_in, e.mode, e.view_x, e.view_y, e.icon);
  // An icon that came as a reference starts as On Disk with that file as the current one, so Done
  // writes back to it.
  if (e.mode != kIconBinaryMode && StartsWithAnyCase(passed_in, kReferencePrefix)) {
    const std::string name = ReferencedIconName(passed_in);
    if (!name.empty()) {
      e.store = kStoreOnDisk;
      e.file_name = g_settings.program_directory + name;
    }
  }
  Region(iconedit_region::kStore).state = int16_t(e.store);
  e.status = SizeStatus(e);
  Region(iconedit_region::kStatus).label = e.status;
  // Loading drew over the view's place on the screen, so the regions in use are marked for drawing
  // only after it.
  for (HitRegion& r : g_overlay.regions)
    if (r.kind != 0 || r.code != 0) r.redraw = 1;

  std::string result;
  for (;;) {
    const int code = PollEvent(0);
    if (UnexpectedErrorPending()) {
      result = passed_in;
      break;
    }
    // A redraw value of -1 in the frame signals that the regions were drawn anew; setting it to 0
    // makes the grid and marks follow just once.
    if (frame.redraw == -1) {
      frame.redraw = 0;
      DrawOwnParts(e);
    }
    // The drop-down's state is the master copy; a value other than On Disk counts as In RAM.
    e.store = Region(iconedit_region::kStore).state == kStoreOnDisk ? kStoreOnDisk : kStoreInRam;
    int command = code;
    if (code == iconedit_code::kMenu) {
      const int menu = g_menus.chosen_menu, item = g_menus.chosen_item;
      // Items that match a button are turned into its command and take the same path below. The
      // others are finished here, and the test of code further down then ends the pass.
      command = 0;
      if (menu == 0 && item == 1) Load(e);
      if (menu == 0 && item == 2) SaveAs(e);
      if (menu == 0 && item == 3) command = iconedit_code::kAbort;
      if (menu == 0 && item == 4) command = iconedit_code::kDone;
      // The clipboard holds pixel text, so Transparent and Default survive copying and pasting.
      if (menu == 1 && item == 1) g_icon_editor.clipboard = PixelIconText(e.icon);
      if (menu == 1 && item == 2 && !g_icon_editor.clipboard.empty())
        LoadInto(e, g_icon_editor.clipboard);
      if (menu == 1 && item == 3 && MessageBox(kClearQuestion, kQuestionBox) == 1) {
        // Clearing uses the left button's colour, which may be Transparent or Default.
        FillPixels(e.icon, e.left);
        DrawGrid(e);
      }
      if (menu == 2 && item == 1) ShowHelpAt("Contents", kHelpX, kHelpY);
      if (menu == 2 && item == 2) command = iconedit_code::kHelp;
    }
    if (command == iconedit_code::kGrid) {
      Paint(e);
      int column = 0, row = 0;
      PointerCell(g_events.event_x, g_events.event_y, column, row);
      ShowStatus(e, "Pos: " + std::to_string(column) + ", " + std::to_string(row));
      continue;
    }
    if (command >= iconedit_code::kFirstSwatch && command <= iconedit_code::kLastSwatch) {
      SetButtonColour(e, g_events.event_buttons, command - iconedit_code::kFirstSwatch,
                      g_events.click_kind == kDoubleClick);
      continue;
    }
    if (command == iconedit_code::kHelp) {
      ShowHelpAt("Edit Icon", kHelpX, kHelpY);
      continue;
    }
    if (command == iconedit_code::kAbort) {
      if (MessageBox(kAbortQuestion, kQuestionBox) != 1) continue;
      g_item_buffer.record.icon = icon_field;
      result = passed_in;
      break;
    }
    if (command == iconedit_code::kDone) {
      if (Finish(e, result)) break;
      continue;
    }
    // Keys and the status line are handled only when no event code came; code rather than command
    // is tested, so a finished menu choice stops here too.
    if (code != 0) continue;
    const std::string key = g_events.last_key;
    // Arrow keys are tried before stamping, and both work only while a grid position is shown;
    // elsewhere a key just lets the status be refreshed.
    if (ShowsPosition(e) && MoveByKey(key)) continue;
    if (key.size() == 1 && static_cast<unsigned char>(key[0]) >= 32 && ShowsPosition(e)) {
      Stamp(e, key);
      continue;
    }
    UpdateStatus(e);
  }

  PutBackOverlay(overlay_beneath);
  PutBackScreenArea(screen_beneath);
  return result;
}
