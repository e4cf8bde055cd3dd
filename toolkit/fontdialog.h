#pragma once
// The "Change Font" dialog: the fonts of a directory in a list, a preview of
// the one chosen, and the choice handed back as a bare file name in the
// program directory. The caller decides which of the 15 font assignments the
// choice goes to (the event loop's "Change Font..." by the kind of the
// clicked region, the help viewer its text slot).
//
// The layout "changfon" (program directory) holds the window at
// (60, 51)-(441, 428) with its shadow to (445, 432):
//   0   title; with a purpose it reads  Change Font -- "purpose"
//   1   "Directory..." button, code 1: another font directory
//   2   the font directory (a read-only field), code 2: the same
//   8   the list of fonts, store "fontlist.tmp", code 8 (double click: OK)
//   9   the preview box
//   11  OK (Enter)   12 Help (F1)   13 Cancel (Esc)
//
// The list holds the files of the font directory whose first item is
// "OrvaneFont": text 1 the file name in lower case, text 2 the description
// (line 2 of the file); mode 2 swaps the two. Only regular files are opened,
// never for more than their first kFontHeaderBytes bytes, so a FIFO, a
// device or a huge file in the directory neither blocks nor slows the list;
// files larger than a font may be are not listed.
//
// The preview reads the chosen font where it lies (the program directory or
// any other), so no installed font is ever overwritten or deleted by it; a
// font that cannot be read shows a line saying so instead. OK (or a double
// click) takes the chosen font: one of the program directory is handed back
// by name; one from elsewhere is first copied into the program directory
// (never over a file already there, which is refused with a message). A
// damaged font is refused with a message and the dialog stays open.

#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_error.h"

inline constexpr std::string_view kFontLayoutName = "changfon";
inline constexpr std::string_view kFontListStoreName = "fontlist.tmp";
inline constexpr std::string_view kFontHelpTopic = "Change Font";
inline constexpr std::string_view kPreviewText = "The Quick Brown Fox Jumps Over The Lazy Dog";
inline constexpr std::string_view kFontFileMark = "OrvaneFont";
inline constexpr size_t kFontHeaderBytes = 256;  // enough for the mark and the description

inline constexpr int kFontDialogX1 = 60, kFontDialogY1 = 51, kFontDialogX2 = 445,
                     kFontDialogY2 = 432;
inline constexpr int kFontHelpX = 80, kFontHelpY = 81;
inline constexpr int kDirectoryChooserX = 80, kDirectoryChooserY = 71;

inline constexpr int kFontListRegion = 8;
inline constexpr int kFontDirectoryRegion = 2;
inline constexpr int kFontPreviewRegion = 9;
namespace font_code {
inline constexpr int kDirectoryButton = 1, kDirectoryField = 2, kList = 8, kOk = 11, kHelp = 12,
                     kCancel = 13;
}

inline constexpr std::string_view kFontCopyFailed =
    "Error copying font file to the program directory.";
inline constexpr std::string_view kFontNameTaken =
    "The font you have chosen cannot be copied to the program's directory,||because a font "
    "with the same name is already there.";

struct FoundFont {
  std::string name;  // the file name in lower case
  std::string description;
};

// The fonts of a DOS directory, in name order (see above for which count).
std::vector<FoundFont> FindFonts(std::string_view dos_directory);
// The description of a font file when its first bytes make it one.
bool ReadFontHeader(std::string_view dos_file, std::string& description);

// Draws the preview of font `name` of `dos_directory` into the region's box:
// the sample text in "Text Input Forg", clipped to the inside. The fonts
// module's current font is the same afterwards. Returns the error of reading
// the font (kNone when it was drawn).
DosError DrawFontPreview(std::string_view dos_directory, std::string_view name, int region);

// Chooses a directory for the fonts (the file dialog in its directory mode,
// placed at (x, y)): a DOS directory, or "" when cancelled.
using FontDirectoryChooser = std::string (*)(int x, int y);

inline constexpr std::string_view kFontDialogInUse = "Change Font window is already in use.";

struct FontDialogState {
  bool open = false;      // one dialog at a time: a second one is refused with a message
  std::string directory;  // the font directory (DOS, ending in "\")
  std::string previewed;  // the font the preview shows ("" none)
  FontDirectoryChooser choose_directory = nullptr;
};
extern FontDialogState g_font_dialog;
void ResetFontDialogState();  // keeps the directory chooser
void SetFontDirectoryChooser(FontDirectoryChooser chooser);

// Mode 1: the dialog; the chosen font's file name, or "" when cancelled.
// Mode 2: only fills the list store with the fonts of the program directory
// (text 1 the description, text 2 the file name) and returns "".
std::string ChangeFontDialog(std::string_view purpose, int mode);

// Registers the dialog as the event loop's "Change Font...", and the file
// dialog in its directory mode as the directory chooser unless another one
// was set. Called once at start-up (StartToolkit).
void RegisterFontDialogHooks();
