#pragma once
// The colour and icon scheme editor "Customize Colors/Icons": the 28 colour
// roles, the fonts of the text roles, the two icon texts of the Start menu
// (group icon, default item icon) and the six system icon files, changed in
// one place on working copies and applied only by OK. A miniature window
// drawn with the working values shows the effect; a click on one of its
// parts chooses the role that colours it. The whole set is saved to and
// loaded from scheme files ("*.scm").
//
// The layout "clricset" (program directory) holds the window at
// (80, 112)-(560, 387) with its shadow to (564, 391), saved in two bands:
//   2 Open...  3 Save...          11 role list ("cis-selm.tmp")
//   13 colour list ("cis-selc.tmp", swatches "colorN.ico")
//   15 system icon list ("cis-icon.tmp")     16 Edit Icon... (binary icon)
//   18, 21 the group and default item icon boxes; 19, 22 their Edit buttons
//   23 OK (Enter)  24 Help (F1)  25 Cancel (Esc)
//   28-40 the parts of the miniature, 41 its background
//   42 "Font:" label (greyed for roles without a font), 43 font drop-down
//      ("fontlist.tmp", filled by the font dialog's mode 2)
// The three stores of the editor are deleted when it opens and closes.
//
// Scheme file, one value a line, CR LF, whole numbers as " 5 ":
//   "Orvane color scheme file" / "[COLORS]" / 28 colours, role 0 first /
//   "[STRING ICONS]" / group icon / default item icon / "[BINARY ICONS]" /
//   the six system icons, each its image block as 99 signed 16-bit words /
//   "[FONTS]" / 15 font file names, slot 0 first.
// An icon text holding a comma is written in double quotes, so that it reads
// back whole. A file without the "[FONTS]" part loads colours and icons and
// leaves the fonts as they were.
//
// Scheme files come from anywhere, so a file is read whole (at most
// kMaxSchemeFileBytes, a regular file) and checked before any working value
// changes: the signature and the four section tags, colours 0-15, icon texts
// the icon drawer can draw whose file references are bare names, icon
// blocks of 18 x 16 with words in the signed 16-bit range, and font names
// that are bare names. A file that fails any check (also one cut short)
// changes nothing and gets "Error! NAME||is not a Orvane scheme file.".

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/item_record.h"
#include "common/settings.h"
#include "platform/dos_error.h"

inline constexpr std::string_view kSchemeLayoutName = "clricset";
inline constexpr std::string_view kSchemeSignature = "Orvane color scheme file";
inline constexpr std::string_view kSchemeHelpTopic = "Customize Colors/Icons";
inline constexpr std::string_view kSchemePattern = "*.scm";
inline constexpr std::string_view kSchemeRoleStore = "cis-selm.tmp";
inline constexpr std::string_view kSchemeColourStore = "cis-selc.tmp";
inline constexpr std::string_view kSchemeIconStore = "cis-icon.tmp";
inline constexpr std::string_view kSchemeFontStore = "fontlist.tmp";
inline constexpr std::string_view kSchemeBand1 = "clricse1.tmp";
inline constexpr std::string_view kSchemeBand2 = "clricse2.tmp";

inline constexpr int kSchemeX = 80, kSchemeY = 112;  // the window's origin
inline constexpr int kSchemeBand1Y2 = 249, kSchemeBand2Y2 = 391, kSchemeX2 = 564;
inline constexpr int kSchemeFileDialogX = 100, kSchemeFileDialogY = 132;
inline constexpr int kSchemeHelpX = 96, kSchemeHelpY = 128;
inline constexpr size_t kMaxSchemeFileBytes = 64 * 1024;
inline constexpr size_t kMaxSchemeIconText = 2048;
inline constexpr int kSchemeIconWords = 99;
inline constexpr int kSystemIconCount = 6;

struct SystemIcon {
  std::string_view stem;  // the icon file is stem + ".ico" in the program directory
  std::string_view label;
};
inline constexpr std::array<SystemIcon, kSystemIconCount> kSystemIcons = {{
    {"FOLDERC", "FM folder"},
    {"HARDRIVE", "Hard Drive"},
    {"FLOPPY", "5.25' floppy"},
    {"FLOPPY3", "3.5' floppy"},
    {"CD-ROM", "CD-ROM drive"},
    {"DOSICO", "Executable Icon"},
}};

namespace scheme_region {
inline constexpr int kRoleList = 11, kColourList = 13, kIconList = 15, kGroupIconBox = 18,
                     kItemIconBox = 21, kMiniature = 41, kFontLabel = 42, kFontDropDown = 43;
}
namespace scheme_code {
inline constexpr int kOpen = 2, kSave = 3, kRole = 11, kColour = 13, kEditBinaryIcon = 16,
                     kEditGroupIcon = 19, kEditItemIcon = 22, kOk = 23, kHelp = 24, kCancel = 25,
                     kFirstPart = 28, kLastPart = 41, kFont = 43;
}

using SchemeIcon = std::array<uint8_t, kItemIconSize>;

// Everything a scheme holds: the editor's working values.
struct Scheme {
  std::array<int, kColourRoleCount> colours = kDefaultColours;
  std::string group_icon;
  std::string item_icon;
  std::array<SchemeIcon, kSystemIconCount> icons{};
  bool has_fonts = true;  // false: a file without "[FONTS]" (the fonts stay as they were)
  std::array<std::string, kFontSlotCount> fonts = DefaultFontNames();
};

// The text of a scheme file.
std::string SchemeFileText(const Scheme& scheme);
// "" when the scheme can be written so that it reads back the same; else why
// not (an icon text that no item can hold or that a scheme may not hold, a
// font name that is not bare).
std::string SchemeSaveProblem(const Scheme& scheme);
// Reads and checks a scheme file's text. False (scheme untouched) with the
// reason in `why` when it is not a whole, sound scheme.
bool ParseSchemeText(std::string_view text, Scheme& scheme, std::string* why = nullptr);
// The same for a file: kPathFileAccess for a file that is not sound (or too
// large), the file service's error when it cannot be read.
DosError ReadSchemeFile(std::string_view dos_name, Scheme& scheme, std::string* why = nullptr);
DosError WriteSchemeFile(std::string_view dos_name, const Scheme& scheme);
// True when an icon text may come from a scheme: drawable, no reference but
// to a bare name, no line break, not longer than kMaxSchemeIconText.
bool SchemeIconTextIsSound(std::string_view text);
// The message for a file that is not a scheme file.
std::string NotASchemeMessage(std::string_view dos_name);

// The live values (colour roles, font assignments, the shell's two icon
// texts, the six icon files of the program directory; an icon file that
// cannot be read gives an empty 18 x 16 block) and applying a scheme to them
// (the icon files replaced atomically). Apply returns the first error of
// writing an icon file (the others are still written).
Scheme LiveScheme();
DosError ApplyScheme(const Scheme& scheme);

// The role list's text of a role: its name in lower case, "text" as "txt",
// "hilight" as "hlgt", "list box" as "L box".
std::string RoleListText(int role_number);
// The font slot of a text role, -1 for the other roles.
int FontSlotOfRole(int role_number);
// The role a click on part `code` (28-41) of the miniature chooses when
// `current` is chosen: the first of the part's roles, or the second when
// the first is already chosen.
int MiniatureRole(int code, int current);

// Draws the miniature window with the scheme's colours and fonts, origin (x, y).
void DrawSchemeMiniature(const Scheme& scheme, int x, int y);

struct SchemeEditorState {
  bool open = false;
  Scheme working;
  int role = 0;       // the chosen role
  int font_item = 0;  // the font drop-down's item as the chosen role left it
};
extern SchemeEditorState g_scheme_editor;
void ResetSchemeEditorState();

// The dialog. Its effects, all by OK only: the colour-role table, the font
// assignments, the group and default item icons, the six icon files.
void EditScheme();
