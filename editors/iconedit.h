#pragma once
// The icon editor: a modal pixel editor for the small icons of the system.
// It shows the icon enlarged on a grid and at actual size, paints with two
// colours (one per mouse button), fills by a double click on a swatch,
// stamps typed characters, copies, pastes, clears, loads and saves icon
// files, and hands the result back as a pixel icon text ("IDRAW" form) or as
// a reference to an icon file in the program directory ("IDRAWFILE=" form).
// Whatever form the icon comes in, the editor works on its pixels and never
// writes drawing-language text.
//
// Modes:
//   0  18 x 18, for Start-menu entries and icon texts; files "*.drw" (pixel
//      icon texts); the Store drop-down chooses "On Disk" (a file in the
//      program directory, returned as a reference) or "In RAM" (the text)
//   2  18 x 16, for binary icons; files "*.ico" (198-byte image blocks); the
//      edited icon is also left in the item record buffer's icon field; no
//      Transparent, Default or Store
//
// The window comes from the layout "editico2" (regions by number below); the
// caller's regions are kept under "editicon" and the screen beneath under
// "editico1.tmp". Load and Save As choose their files with the file dialog
// (Open File and Save As at (50, 70)); tests may plug in another chooser
// (SetIconFileChooser).
//
// Files. A referenced file must be a bare name in the program directory; any
// other reference is ignored as a missing file is (the editor then starts
// "In RAM" with no file name). With "On Disk" chosen in mode 0, Save As takes
// only names in the program directory, so that the reference returned always
// names the saved file. Icon files are replaced atomically; a failed write
// keeps the old file and says so.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos_error.h"
#include "platform/screen.h"

inline constexpr int kIconTextMode = 0;
inline constexpr int kIconBinaryMode = 2;
inline constexpr int kIconMaxColumns = 120;
inline constexpr int kIconMaxRows = 30;
inline constexpr int kTransparentPixel = 16;
inline constexpr int kDefaultPixel = 17;
inline constexpr int kStoreOnDisk = 1, kStoreInRam = 2;

// Regions of the layout the editor uses by number.
namespace iconedit_region {
inline constexpr int kGrid = 2, kFirstSwatch = 3, kTransparentSwatch = 19, kView = 20,
                     kDefaultSwatch = 21, kDone = 22, kHelp = 23, kAbort = 24, kStoreLabel = 26,
                     kStore = 27, kLeftColour = 30, kRightColour = 31, kGridFrame = 35,
                     kWindowFrame = 36, kStatus = 37, kTransparentLabel = 41, kDefaultLabel = 42,
                     kPanel = 43, kShadow = 49, kBackground = 50;
}
// Event codes.
namespace iconedit_code {
inline constexpr int kGrid = 2, kFirstSwatch = 3, kLastSwatch = 20, kDone = 22, kHelp = 23,
                     kAbort = 24, kStore = 27, kMenu = 52;
}

inline constexpr std::string_view kIconLayoutName = "editico2";
inline constexpr std::string_view kIconStoreList = "eidrpdwn.dd";

// The pixels being edited: codes 0-15 colours, 16 Transparent, 17 Default.
struct IconPixels {
  int width = 18, height = 18;
  std::array<std::array<uint8_t, kIconMaxColumns>, kIconMaxRows> codes{};  // [row][column]
  int At(int column, int row) const { return codes[size_t(row - 1)][size_t(column - 1)]; }
  void Set(int column, int row, int code) {
    codes[size_t(row - 1)][size_t(column - 1)] = uint8_t(code);
  }
};

// Asks the user for a file. mode 1: a file to open; mode 2: a name to save
// as. `proposed` is a pattern ("*.drw") or a full DOS name to start from;
// (x, y) the dialog's corner. With `program_directory_only` only names in the
// program directory may be chosen. Returns the chosen full DOS name, or ""
// when cancelled. Without a chooser the editor uses the file dialog, which
// then offers only the program directory when only that may be used; the
// editor itself also refuses a name outside it.
using IconFileChooser = std::string (*)(int mode, std::string_view proposed, int x, int y,
                                        bool program_directory_only);

struct IconEditorState {
  std::string clipboard;  // a pixel icon text; shared by every call for the whole run
  IconFileChooser chooser = nullptr;
};
extern IconEditorState g_icon_editor;
void ResetIconEditorState();
void SetIconFileChooser(IconFileChooser chooser);

// Edits the icon and returns the result: a pixel icon text (three bytes of
// value 16 after the last pixel), a reference "IDRAWFILE=" + bare name, or
// after Abort the text passed in. In mode 2 an empty text or "binary" edits
// the item record buffer's icon field, and Done leaves the edited 18 x 16
// block there (Abort puts back what it held). width and height are set to
// the icon's size for the mode.
std::string EditIcon(std::string_view icon_text, int mode, int& width, int& height);

// ---- The parts of the editor that do not need its window ------------------

// "IDRAW" + width and height as three digits + one character a pixel (code +
// 55: "7"-"F", "G" Transparent, "H" Default), then three bytes of value 16.
std::string PixelIconText(const IconPixels& icon);
// Every pixel of the icon whose code is `from` takes `to` (the double click
// on a swatch); returns how many changed.
int ReplacePixelCode(IconPixels& icon, int from, int to);
void FillPixels(IconPixels& icon, int code);

// The bare file name a reference names ("IDRAWFILE=" in any case, blanks at
// the end dropped), or "" when the text is no reference or names anything
// but a bare name.
std::string ReferencedIconName(std::string_view icon_text);
// True when the icon text can be drawn as an icon: empty, a file reference
// (one that names no bare file draws nothing, as a missing file),
// a pixel text whose size fields are numbers and whose pixel characters are
// all "7"-"H" (a text may end early, and three bytes of 16 may follow), or a
// drawing text whose colour numbers are 0-15. The drawing itself finds the
// remaining faults of a drawing text.
bool IconTextIsValid(std::string_view icon_text);

// The 18 x 16 image block of an icon as the actual-size view shows it
// (Transparent as colour 10, Default as 0), padded to the 198-byte icon field.
std::array<uint8_t, 198> BinaryIconOf(const IconPixels& icon);
// The pixels of a 198-byte icon field; false (icon unchanged) when its header
// is not 18 x 16.
bool PixelsOfBinaryIcon(const std::array<uint8_t, 198>& field, IconPixels& icon);

// Loads an icon text into the pixels through the actual-size view whose
// top-left corner is (view_x, view_y): drawn on colour 0 with colour 2, then
// on 15 with 1; a pixel the same both times takes that colour, one that read
// 2 then 1 is Default, any other Transparent. In mode 2 an empty text loads
// the item record buffer's icon field; elsewhere an empty text is all white.
// "binary" loads the icon field in both modes. Returns false when the text
// could not be drawn (the pixels keep what the drawing left, or what they
// were when the text was refused before drawing).
bool LoadIconText(std::string_view icon_text, int mode, int view_x, int view_y, IconPixels& icon);

// A file chosen by Load: a 198-byte file whose first two words are 18 and 16
// is a binary icon (read into the item record buffer's icon field, text
// "binary"); any other regular file is read as text, and a text longer than
// one character that does not begin with "ID" and ends with a line feed loses
// its last two characters. Errors: kFileNotFound (missing, or not a regular
// file), kPathFileAccess (unreadable or larger than an icon file can be).
struct LoadedIconFile {
  bool binary = false;
  std::string text;
};
DosError ReadIconFileForEditor(std::string_view dos_name, LoadedIconFile& loaded);
// Save As: mode 2 writes the icon as a binary icon file (and leaves it in the
// item record buffer), mode 0 writes the pixel icon text as the whole file,
// no line end. Both replace the file atomically.
DosError WriteIconFileForEditor(std::string_view dos_name, const IconPixels& icon, int mode);
// True when the DOS name lies directly in the program directory.
bool InProgramDirectory(std::string_view dos_name);
