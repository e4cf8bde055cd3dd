// The colour and icon scheme editor and its scheme files.
#include "editors/scheme.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "common/item_buffer.h"
#include "common/text_file.h"
#include "editors/iconedit.h"
#include "platform/dos.h"
#include "platform/screen.h"
#include "shell/config.h"
#include "toolkit/colours.h"
#include "toolkit/events.h"
#include "toolkit/filedialog.h"
#include "toolkit/fontdialog.h"
#include "toolkit/fonts.h"
#include "toolkit/frames.h"
#include "toolkit/help.h"
#include "toolkit/icons.h"
#include "toolkit/listbox.h"
#include "toolkit/msgbox.h"
#include "toolkit/overlays.h"
#include "toolkit/regions.h"
#include "toolkit/toolkit.h"

// Edits a scheme of colours, icons and fonts in a dialog, and reads and writes schemes as text
// files. EditScheme copies the live values into g_scheme_editor.working; the lists, the miniature,
// the icon editors and Open change that copy, and it reaches the live settings through ApplyScheme
// on OK, so Cancel has nothing to undo. The role, colour and icon lists show record files written
// for the dialog and deleted when it closes. Helpers ask for drawing by setting a region's redraw
// flag to 1, and the dialog loop draws the miniature and the icon boxes once it finds the flag at
// -1.
SchemeEditorState g_scheme_editor;

namespace {

constexpr std::string_view kColoursTag = "[COLORS]";
constexpr std::string_view kIconTextsTag = "[STRING ICONS]";
constexpr std::string_view kBinaryIconsTag = "[BINARY ICONS]";
constexpr std::string_view kFontsTag = "[FONTS]";
constexpr std::string_view kReferencePrefix = "IDRAWFILE=";
constexpr size_t kMaxFontName = 64;
constexpr int kGreyedLabel = -7;

HitRegion& Region(int n) {
  return g_overlay.regions[size_t(n)];
}

std::string Lower(std::string_view text) {
  std::string out(text);
  // The cast to unsigned char is needed because tolower is undefined for negative values, which
  // characters above 127 become where char is signed.
  for (char& c : out)
    c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Compares without regard to case, so section tags in a scheme file may be typed in either case
// and font file names match however they are spelled.
bool SameText(std::string_view a, std::string_view b) {
  return Lower(a) == Lower(b);
}

bool StartsWithAnyCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && SameText(text.substr(0, prefix.size()), prefix);
}

// A whole number as the writer writes it: an optional minus sign and digits.
bool WholeNumber(std::string_view text, long& value) {
  // The longest number a scheme needs, "-32768", has six characters, so the limit of seven lets it
  // through and keeps the conversion far from overflow.
  if (text.empty() || text.size() > 7) return false;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  // from_chars accepts neither a leading blank nor a plus sign. The end must also be reached:
  // "12x" is refused, although value already holds 12 by then, so callers must test the result
  // before using value.
  const auto [end, error] = std::from_chars(first, last, value);
  return error == std::errc() && end == last;
}

// Font names are written as bare lines but read back as items, so a comma or a quote is refused
// along with control characters and anything that is not a bare file name. The same test guards
// saving, parsing and the choice in the font list.
bool FontNameIsSound(std::string_view name) {
  if (name.size() > kMaxFontName || !IsBareName(name)) return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    // Without the cast, characters above 127 would be negative where char is signed and would be
    // refused as control characters.
    return static_cast<unsigned char>(c) < 32 || c == ',' || c == '"';
  });
}

// Joins two bytes, low byte first, into a signed 16-bit word. Bytes FE FF give FFFE, which is -2;
// the parser splits -2 into the same two bytes again.
int Word(const SchemeIcon& icon, int n) {
  return int16_t(uint16_t(icon[size_t(2 * n)] | (icon[size_t(2 * n + 1)] << 8)));
}

// Words 0 and 1 of an icon are its width and height. An icon that fails this test is not taken
// into the working scheme, nor written to an icon file.
bool IconHeaderIsSound(const SchemeIcon& icon) {
  return Word(icon, 0) == kBinaryIconWidth && Word(icon, 1) == kBinaryIconHeight;
}

SchemeIcon EmptyIcon() {
  SchemeIcon icon{};
  // Setting the low bytes of the two header words is enough, as 18 and 16 fit in a byte and the
  // rest was zeroed above.
  icon[0] = kBinaryIconWidth;
  icon[2] = kBinaryIconHeight;
  return icon;
}

// Reads the items of a scheme text one by one, noting the first fault.
struct SchemeReader {
  TextReader text;
  std::string why;
  // Keeps the first reason and drops later ones, since the first fault is the one that stopped the
  // reading. It returns false so that a check can end with "return Fail(...)".
  bool Fail(std::string reason) {
    if (why.empty()) why = std::move(reason);
    return false;
  }
  bool Item(std::string& item, std::string_view what) {
    // The end is tested before reading, so a file cut short is reported as such and not taken for
    // an empty item.
    if (AtEnd(text)) return Fail("the file ends before " + std::string(what));
    item = ReadItem(text);
    return true;
  }
  bool Tag(std::string_view tag) {
    std::string item;
    if (!Item(item, tag)) return false;
    if (!SameText(item, tag)) return Fail("\"" + std::string(tag) + "\" is missing");
    return true;
  }
  // Both bounds are included. The text is converted first and compared afterwards, so value is not
  // looked at when the conversion failed.
  bool Number(long& value, long low, long high, std::string_view what) {
    std::string item;
    if (!Item(item, what)) return false;
    if (!WholeNumber(item, value) || value < low || value > high)
      return Fail(std::string(what) + " is not a number from " + std::to_string(low) + " to " +
                  std::to_string(high) + ": \"" + item + "\"");
    return true;
  }
  // True when nothing but blanks and line ends is left.
  bool OnlyBlanksLeft() const {
    return std::all_of(text.text.begin() + long(text.position), text.text.end(),
                       [](char c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t'; });
  }
};

}  // namespace

// ---- Scheme files --------------------------------------------------------------

bool SchemeIconTextIsSound(std::string_view text) {
  if (text.size() > kMaxSchemeIconText) return false;
  if (text.find_first_of("\r\n") != std::string_view::npos) return false;
  // A text beginning with the reference prefix stands for an icon file. It is refused when
  // ReferencedIconName yields no name for it, before the general drawing check is asked.
  if (StartsWithAnyCase(text, kReferencePrefix) && ReferencedIconName(text).empty()) return false;
  return IconTextIsValid(text);
}

std::string NotASchemeMessage(std::string_view dos_name) {
  return "Error! " + std::string(dos_name) + "||is not a Orvane scheme file.";
}

// The order written here is the order ParseSchemeText demands: signature, colours, two icon texts,
// icon words, fonts. There are no counts in the file, so a change in the number of colours, icons
// or fonts changes the format on both sides.
std::string SchemeFileText(const Scheme& scheme) {
  TextWriter w;
  WriteLine(w, kSchemeSignature);
  WriteLine(w, kColoursTag);
  for (int colour : scheme.colours)
    WriteNumberLine(w, colour);
  WriteLine(w, kIconTextsTag);
  // The icon texts go through WriteItemLine and not WriteLine because they may hold characters
  // that would split or alter a bare item; SchemeSaveProblem asks CanStoreAsItem about them
  // beforehand.
  WriteItemLine(w, scheme.group_icon);
  WriteItemLine(w, scheme.item_icon);
  WriteLine(w, kBinaryIconsTag);
  for (const SchemeIcon& icon : scheme.icons)
    for (int n = 0; n < kSchemeIconWords; ++n)
      WriteNumberLine(w, Word(icon, n));
  WriteLine(w, kFontsTag);
  for (const std::string& font : scheme.fonts)
    WriteLine(w, font);
  return w.text;
}

// Applies to the icon texts and font names the tests the parser will make, so that a saved file
// can be opened again. It returns the first problem found, or "" when there is none; the colours
// and icon words are not looked at.
std::string SchemeSaveProblem(const Scheme& scheme) {
  for (const std::string* text : {&scheme.group_icon, &scheme.item_icon})
    if (!CanStoreAsItem(*text) || !SchemeIconTextIsSound(*text))
      return "An icon text cannot be kept in a scheme file as it is,||so the scheme was not "
             "saved.";
  for (const std::string& font : scheme.fonts)
    if (!FontNameIsSound(font)) return "The font name \"" + font + "\" cannot be saved.";
  return "";
}

// Reads into a copy and assigns it to scheme at the very end, so a faulty file leaves the caller's
// scheme untouched. The values passed in also matter on success: they supply the fonts when the
// file has no font section. The reason is stored just on failure, and why may be null.
bool ParseSchemeText(std::string_view text, Scheme& scheme, std::string* why) {
  SchemeReader r;
  r.text = TextReaderOf(std::string(text));
  Scheme read = scheme;
  // The reading runs in a lambda so that each check can leave early, while success and failure are
  // still handled in one place below.
  const bool sound = [&] {
    std::string item;
    if (!r.Item(item, "the signature")) return false;
    // The signature must match exactly, unlike the section tags, which Tag compares without regard
    // to case.
    if (item != kSchemeSignature) return r.Fail("the first line is not the signature");
    if (!r.Tag(kColoursTag)) return false;
    for (int n = 0; n < kColourRoleCount; ++n) {
      long colour = 0;
      if (!r.Number(colour, 0, 15, "colour " + std::to_string(n))) return false;
      read.colours[size_t(n)] = int(colour);
    }
    if (!r.Tag(kIconTextsTag)) return false;
    for (std::string* icon : {&read.group_icon, &read.item_icon}) {
      if (!r.Item(*icon, "the icon texts")) return false;
      if (!SchemeIconTextIsSound(*icon))
        return r.Fail(
            "an icon text cannot be drawn or names a "
            "file outside the program directory");
    }
    if (!r.Tag(kBinaryIconsTag)) return false;
    for (SchemeIcon& icon : read.icons) {
      for (int n = 0; n < kSchemeIconWords; ++n) {
        long word = 0;
        if (!r.Number(word, -32768, 32767, "an icon word")) return false;
        // Stores the word low byte first, as Word reads it. For -2 the low byte is FE, and the
        // shift gives -1, whose low byte FF becomes the high byte.
        icon[size_t(2 * n)] = uint8_t(word & 0xFF);
        icon[size_t(2 * n + 1)] = uint8_t((word >> 8) & 0xFF);
      }
      // The size is checked after the whole icon is read, because the header words are part of the
      // same run of numbers.
      if (!IconHeaderIsSound(icon)) return r.Fail("an icon is not 18 x 16");
    }
    // The font section is optional. If nothing but blanks follows the icons the file is complete,
    // but any other text there must begin with the font tag.
    read.has_fonts = !r.OnlyBlanksLeft();
    if (!read.has_fonts) return true;
    if (!r.Tag(kFontsTag)) return false;
    for (std::string& font : read.fonts) {
      if (!r.Item(font, "the font names")) return false;
      if (!FontNameIsSound(font))
        return r.Fail("the font name \"" + font + "\" is not a bare file name");
    }
    return true;
  }();
  if (!sound) {
    if (why != nullptr) *why = r.why;
    return false;
  }
  if (!read.has_fonts) read.fonts = scheme.fonts;
  scheme = read;
  return true;
}

DosError ReadSchemeFile(std::string_view dos_name, Scheme& scheme, std::string* why) {
  if (!FileExists(dos_name)) return DosError::kFileNotFound;
  // Asks for one byte more than the limit, so that a file that is too large can be told from one
  // that just fits.
  Result<std::string> bytes = ReadWholeFile(dos_name, kMaxSchemeFileBytes + 1);
  if (!bytes.ok()) return bytes.error;
  if (bytes.value.size() > kMaxSchemeFileBytes) {
    if (why != nullptr) *why = "the file is too large";
    return DosError::kPathFileAccess;
  }
  // A text that does not parse gives the same error as a file that is too large. OpenScheme
  // answers that code with the message that the file is not a scheme, and other codes with the
  // error number.
  return ParseSchemeText(bytes.value, scheme, why) ? DosError::kNone : DosError::kPathFileAccess;
}

// Writes whatever it is given, so the caller must have asked SchemeSaveProblem first, as
// SaveScheme does.
DosError WriteSchemeFile(std::string_view dos_name, const Scheme& scheme) {
  return WriteFileAtomic(dos_name, SchemeFileText(scheme));
}

// ---- Live values ----------------------------------------------------------------

Scheme LiveScheme() {
  Scheme scheme;
  scheme.colours = g_settings.colours;
  scheme.fonts = g_settings.font_names;
  scheme.group_icon = g_config.group_icon;
  scheme.item_icon = g_config.default_item_icon;
  for (int n = 0; n < kSystemIconCount; ++n) {
    const std::string name =
        g_settings.program_directory + std::string(kSystemIcons[size_t(n)].stem) + ".ico";
    // Starts from an empty icon with a sound header, which remains when the file is missing, has
    // another size or is not 18 x 16. The lists and the icon editor thus have a drawable icon in
    // each slot.
    SchemeIcon icon = EmptyIcon();
    Result<std::string> bytes = FileExists(name)
                                    ? ReadWholeFile(name, kItemIconSize)
                                    : Result<std::string>::Fail(DosError::kFileNotFound);
    if (bytes.ok() && bytes.value.size() == kItemIconSize) {
      std::copy(bytes.value.begin(), bytes.value.end(), icon.begin());
      if (!IconHeaderIsSound(icon)) icon = EmptyIcon();
    }
    scheme.icons[size_t(n)] = icon;
  }
  return scheme;
}

// Makes the scheme live at once: colours, fonts and icon texts in memory, system icons on disk.
// Nothing is rolled back when an icon file fails; the others are still written and the first error
// is returned. Redrawing and noting the changed settings are left to EditScheme.
DosError ApplyScheme(const Scheme& scheme) {
  for (int n = 0; n < kColourRoleCount; ++n)
    g_settings.colours[size_t(n)] = std::clamp(scheme.colours[size_t(n)], 0, 15);
  for (int slot = 0; slot < kFontSlotCount; ++slot)
    SetFontAssignment(slot, scheme.fonts[size_t(slot)]);
  g_config.group_icon = scheme.group_icon;
  g_config.default_item_icon = scheme.item_icon;
  DosError first = DosError::kNone;
  for (int n = 0; n < kSystemIconCount; ++n) {
    const SchemeIcon& icon = scheme.icons[size_t(n)];
    // An icon with a wrong header is passed over, so the file already on disk stays as it is.
    if (!IconHeaderIsSound(icon)) continue;
    const std::string name =
        g_settings.program_directory + std::string(kSystemIcons[size_t(n)].stem) + ".ico";
    const DosError error =
        WriteFileAtomic(name, std::string(reinterpret_cast<const char*>(icon.data()), icon.size()));
    if (first == DosError::kNone) first = error;
  }
  return first;
}

// ---- Roles -----------------------------------------------------------------------

std::string RoleListText(int role_number) {
  if (role_number < 0 || role_number >= kColourRoleCount) return "";
  std::string text = Lower(kColourRoleNames[size_t(role_number)]);
  auto replace = [&text](std::string_view from, std::string_view to) {
    // The search goes on behind the inserted text, so a replacement is not searched again and the
    // loop must end.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
      text.replace(at, from.size(), to);
  };
  replace("text", "txt");
  replace("hilight", "hlgt");
  replace("list box", "L box");
  return text;
}

// Gives the font slot a text role is drawn with, or -1 for a role without text. Several roles can
// share a slot: choosing a font for the list box text also changes its highlighted text, as both
// use 13. The slots agree with those DrawSchemeMiniature passes for the same parts.
int FontSlotOfRole(int role_number) {
  switch (role_number) {
    case role::kTitleBarText:
      return 6;
    case role::kListBoxForg:
    case role::kListBoxHilightTxt:
      return 13;
    case role::kMenuTextForg:
    case role::kMenuHilightText:
      return 12;
    case role::kDialogueText:
    case role::kWindowText:
      return 8;
    case role::kTextInputForg:
      return 3;
    case role::kButtonText:
      return 1;
    case role::kHelpTextForg:
    case role::kHelpHyperText:
      return 0;
    case role::kStatusBarText:
      return 14;
    default:
      return -1;
  }
}

// Turns a click on a part of the miniature into a role. A part with two roles alternates between
// them: code 28 gives role 0, clicked again role 1, and then role 0 once more. Coming from an
// unrelated role, the first is chosen. The numbers are those used for the same parts in
// DrawSchemeMiniature, so the two must change together.
int MiniatureRole(int code, int current) {
  int first = -1, second = -1;
  switch (code) {
    case 28:
      first = 0, second = 1;
      break;
    case 29:
    case 31:
      first = 8, second = 9;
      break;
    case 30:
    case 32:
      first = 6, second = 7;
      break;
    case 33:
      first = 13, second = 14;
      break;
    case 34:
      first = 16, second = 17;
      break;
    case 35:
      first = 25, second = 27;
      break;
    case 36:
      first = 22;
      break;
    case 37:
      first = 4, second = 5;
      break;
    case 38:
      first = 2, second = 3;
      break;
    case 39:
      first = 23, second = 24;
      break;
    case 40:
      first = 15, second = 18;
      break;
    case 41:
      first = 10;
      break;
    default:
      return current;
  }
  // With second at -1 the part has a single role, and repeated clicks stay on it.
  return second >= 0 && current == first ? second : first;
}

// ---- The miniature ------------------------------------------------------------------

void DrawSchemeMiniature(const Scheme& s, int x, int y) {
  auto c = [&s](int role_number) { return std::clamp(s.colours[size_t(role_number)], 0, 15); };
  // Setting bit 8 picks the light partner of a colour for raised edges: 1 becomes 9, while 8 to 15
  // stay as they are.
  auto bright = [&c](int role_number) { return c(role_number) | 8; };
  // A text in the slot's working font, kept inside its part (x1, y1)-(x2, y2):
  // a wide font never spills over the next part.
  auto text = [&s, x, y](std::string_view what, int tx, int ty, int colour, int slot, int x1,
                         int y1, int x2, int y2) {
    // The font is set for each text and left set afterwards; the clip, however, must be reset, or
    // later drawing would be cut to this part.
    SetCurrentFont(s.fonts[size_t(slot)]);
    SetClip(x + x1, y + y1, x + x2, y + y2);
    DrawText(what, x + tx, y + ty, colour);
    ResetClip();
  };
  auto box = [x, y](int x1, int y1, int x2, int y2, int colour) {
    DrawBox(x + x1, y + y1, x + x2, y + y2, colour);
  };
  auto fill = [x, y](int x1, int y1, int x2, int y2, int colour) {
    FillBox(x + x1, y + y1, x + x2, y + y2, colour);
  };
  // A raised button face: light edge, dark edge, face.
  auto face = [&](int x1, int y1, int x2, int y2) {
    // Three fills, each covering most of the one before, leave the edges. For (31,177)-(99,193)
    // the light colour remains in column 31 and row 177, the dark one in column 99 and row 193,
    // and the face fills (32,178)-(98,192).
    fill(x1, y1, x2, y2, bright(16));
    fill(x1 + 1, y1 + 1, x2, y2, 8);
    fill(x1 + 1, y1 + 1, x2 - 1, y2 - 1, c(16));
  };
  const int border = c(18);

  // The window ends at 205 and 209, so of this rectangle a strip of four pixels stays visible on
  // the right (206-209) and below (210-213).
  fill(30, 75, 209, 213, c(15));  // shadow
  box(25, 88, 205, 209, border);  // window
  fill(26, 89, 204, 208, c(23));
  box(25, 70, 205, 88, border);  // title bar
  fill(26, 71, 204, 87, c(0));
  text("Title-Bar Text", 70, 85, c(1), 6, 26, 71, 204, 87);

  // The second fill starts one pixel further right and down, which leaves the first as a light
  // edge at the left and top.
  fill(26, 89, 204, 103, bright(6));  // menu bar
  fill(27, 90, 204, 103, c(6));
  DrawLine(x + 26, y + 104, x + 204, y + 104, 8);
  text("File  Edit", 32, 102, c(7), 12, 27, 90, 204, 103);
  fill(29, 89, 52, 104, c(8));
  text("File", 32, 102, c(9), 12, 27, 90, 204, 103);

  box(29, 104, 94, 139, border);  // pull-down
  fill(30, 105, 93, 138, bright(6));
  fill(31, 106, 93, 138, 8);
  fill(31, 106, 92, 137, c(6));
  fill(32, 107, 91, 121, c(8));
  text("Hilighted", 33, 119, c(9), 12, 32, 106, 91, 137);
  text("Unhilighted", 33, 135, c(7), 12, 31, 106, 92, 137);

  text("Window Text:", 30, 153, c(24), 8, 26, 140, 108, 154);  // label

  box(30, 155, 107, 171, border);  // text input
  fill(31, 156, 106, 170, c(13));
  text("text input", 33, 168, c(14), 3, 31, 156, 106, 170);

  box(30, 176, 100, 194, border);  // button
  face(31, 177, 99, 193);
  text("Button", 35, 190, c(17), 1, 32, 178, 97, 191);

  box(110, 110, 185, 190, border);  // list box
  fill(111, 111, 184, 189, c(2));
  fill(112, 112, 183, 126, c(4));
  text("Hilighted", 114, 125, c(5), 13, 112, 112, 183, 126);
  text("List", 114, 141, c(3), 13, 111, 127, 184, 189);
  text("Box", 114, 157, c(3), 13, 111, 127, 184, 189);
  text("Text", 114, 173, c(3), 13, 111, 127, 184, 189);

  box(185, 125, 200, 175, border);  // scroll bar
  fill(186, 126, 199, 174, c(22));
  face(186, 126, 199, 139);
  DrawLine(x + 186, y + 140, x + 199, y + 140, border);
  box(185, 110, 200, 125, border);
  face(186, 111, 199, 124);
  box(185, 175, 200, 190, border);
  face(186, 176, 199, 189);
  // The arrows are drawn with DRAW strings: "bm" moves without drawing, "c" sets the colour, and
  // the shapes are those the message box uses, so g_msgbox must hold its arrows by now.
  const std::string arrow_colour = "c" + std::to_string(c(17));
  Draw("bm" + std::to_string(x + 188) + "," + std::to_string(y + 121) + arrow_colour +
       g_msgbox.up_arrow);
  Draw("bm" + std::to_string(x + 188) + "," + std::to_string(y + 186) + arrow_colour +
       g_msgbox.down_arrow);

  box(110, 190, 200, 206, border);  // status bar
  DrawLine(x + 111, y + 191, x + 199, y + 191, bright(25));
  fill(111, 192, 199, 205, c(25));
  text("status bar", 113, 203, c(27), 14, 111, 192, 199, 205);
}

// ---- The dialog ---------------------------------------------------------------------

namespace {

std::string StorePath(std::string_view name) {
  return g_settings.program_directory + std::string(name);
}

void DeleteStores() {
  // The list channel is closed before the store files are deleted, as it also is before they are
  // rewritten. The font store is not among the files deleted here.
  CloseListChannel();
  for (std::string_view name : {kSchemeRoleStore, kSchemeColourStore, kSchemeIconStore})
    DeleteFile(StorePath(name));
}

// Records follow one another with no header, so item n starts at (n - 1) times the record size.
// FontListName relies on the same layout when it reads the font store.
std::string RecordsBytes(const std::vector<ItemRecord>& records) {
  std::string bytes;
  for (const ItemRecord& record : records) {
    const ItemRecordBytes encoded = EncodeItemRecord(record);
    bytes.append(encoded.begin(), encoded.end());
  }
  return bytes;
}

// The swatch of "colorN.ico" when it is a whole 18 x 16 icon, else one made
// in memory.
SchemeIcon Swatch(int colour) {
  const std::string name = StorePath("color" + std::to_string(colour) + ".ico");
  Result<std::string> bytes = FileExists(name) ? ReadWholeFile(name, kItemIconSize)
                                               : Result<std::string>::Fail(DosError::kFileNotFound);
  if (bytes.ok() && bytes.value.size() == kItemIconSize) {
    SchemeIcon icon{};
    std::copy(bytes.value.begin(), bytes.value.end(), icon.begin());
    if (IconHeaderIsSound(icon)) return icon;
  }
  return SwatchIcon(colour);
}

// Keys count from 1, as the list states do: role 0 is item 1, and colour 15 is item 16. The same
// offset of one appears wherever a state is turned into a role or colour. The colour store is not
// written when the role store fails, and false keeps the dialog from opening.
bool WriteRoleAndColourStores() {
  std::vector<ItemRecord> roles, colours;
  for (int n = 0; n < kColourRoleCount; ++n) {
    ItemRecord record;
    SetRecordText(record, 0, RoleListText(n));
    record.key = int16_t(n + 1);
    roles.push_back(record);
  }
  for (int colour = 0; colour < kScreenColourCount; ++colour) {
    ItemRecord record;
    record.icon = Swatch(colour);
    SetRecordText(record, 0, kScreenColourNames[size_t(colour)]);
    record.key = int16_t(colour + 1);
    colours.push_back(record);
  }
  CloseListChannel();
  return WriteFileAtomic(StorePath(kSchemeRoleStore), RecordsBytes(roles)) == DosError::kNone &&
         WriteFileAtomic(StorePath(kSchemeColourStore), RecordsBytes(colours)) == DosError::kNone;
}

// The icon store from the working icons; the selection stays on `chosen`.
bool WriteIconStore(int chosen) {
  std::vector<ItemRecord> records;
  for (int n = 0; n < kSystemIconCount; ++n) {
    ItemRecord record;
    record.icon = g_scheme_editor.working.icons[size_t(n)];
    SetRecordText(record, 0, kSystemIcons[size_t(n)].label);
    record.key = int16_t(n + 1);
    record.mark = int16_t(n + 1 == chosen ? 1 : 0);
    records.push_back(record);
  }
  CloseListChannel();
  return WriteFileAtomic(StorePath(kSchemeIconStore), RecordsBytes(records)) == DosError::kNone;
}

// Selects item `item` of a single-selection list and shows it.
void SelectListItem(int region, int item) {
  HitRegion& r = Region(region);
  const int list = r.value;
  // The region's value names its list; a region tied to no list is left alone, as indexing with it
  // would leave the array.
  if (list < 0 || list >= kListCount) return;
  auto& entry = g_overlay.lists[size_t(list)];
  // The state changes between the two ListBox calls, which deal with the old and the new selection
  // in turn, so their order must stay.
  ListBox(5, region);
  r.state = int16_t(item);
  ListBox(6, region);
  const long rows = std::max<long>(entry[size_t(list_field::kVisibleRows)], 1);
  const long count = entry[size_t(list_field::kItemCount)];
  // The top offset counts the items above the first visible row, so items top + 1 to top + rows
  // are in view. With 5 rows and top 0, item 8 moves top to 3 and shows 4 to 8; item 2 then moves
  // it to 1 and shows 2 to 6. The clamp keeps a short list at 0 and a long one from scrolling past
  // its end.
  long top = entry[size_t(list_field::kTopOffset)];
  if (item <= top) top = item - 1;
  if (item > top + rows) top = item - rows;
  top = std::clamp<long>(top, 0, std::max<long>(0, count - rows));
  entry[size_t(list_field::kTopOffset)] = top;
  const long bar = entry[size_t(list_field::kScrollBarRegion)];
  if (bar >= 0 && bar < kRegionCount) {
    // The scroll bar carries the same offset as its state, so both must change together or the
    // thumb would disagree with the list.
    Region(int(bar)).state = int16_t(top);
    Region(int(bar)).redraw = 1;
  }
  r.redraw = 1;
}

// The item of the font list whose file name is `name`, 0 when none.
int FontListItem(std::string_view name) {
  Result<std::string> bytes = ReadWholeFile(StorePath(kSchemeFontStore));
  if (!bytes.ok()) return 0;
  // An incomplete record at the end is dropped by the division, and the count stops at 32767
  // because the item number is later stored in a 16-bit state.
  const size_t count = std::min<size_t>(bytes.value.size() / kItemRecordSize, 32767);
  for (size_t n = 0; n < count; ++n) {
    ItemRecordBytes raw{};
    std::copy_n(bytes.value.begin() + long(n * kItemRecordSize), kItemRecordSize, raw.begin());
    if (SameText(RecordText(DecodeItemRecord(raw), 1), name)) return int(n + 1);
  }
  return 0;
}

// The reverse of FontListItem: item counts from 1, and field 1 of the record holds the file name.
// An unreadable store or an item outside it gives "".
std::string FontListName(int item) {
  Result<std::string> bytes = ReadWholeFile(StorePath(kSchemeFontStore));
  if (!bytes.ok() || item < 1 || size_t(item) * kItemRecordSize > bytes.value.size()) return "";
  ItemRecordBytes raw{};
  std::copy_n(bytes.value.begin() + long(size_t(item - 1) * kItemRecordSize), kItemRecordSize,
              raw.begin());
  return std::string(RecordText(DecodeItemRecord(raw), 1));
}

void RedrawMiniature() {
  HitRegion& miniature = Region(scheme_region::kMiniature);
  // The region takes the scheme's main background as its state; the picture on top is drawn later
  // by the dialog loop, once the region's flag reads -1.
  miniature.state = int16_t(g_scheme_editor.working.colours[size_t(role::kMainBackground)]);
  miniature.redraw = 1;
}

// Makes `role_number` the chosen role: its colour in the colour list, its
// font in the drop-down (for text roles), the font label greyed otherwise.
void ChooseRole(int role_number) {
  SchemeEditorState& s = g_scheme_editor;
  s.role = std::clamp(role_number, 0, kColourRoleCount - 1);
  // When the click came from the role list itself, its state already names the role and the list
  // need not be selected or scrolled again.
  if (Region(scheme_region::kRoleList).state != s.role + 1)
    SelectListItem(scheme_region::kRoleList, s.role + 1);
  SelectListItem(scheme_region::kColourList, s.working.colours[size_t(s.role)] + 1);
  const int slot = FontSlotOfRole(s.role);
  HitRegion& label = Region(scheme_region::kFontLabel);
  label.state = int16_t(slot >= 0 ? 0 : kGreyedLabel);
  label.redraw = 1;
  HitRegion& fonts = Region(scheme_region::kFontDropDown);
  if (slot >= 0) {
    const int item = FontListItem(s.working.fonts[size_t(slot)]);
    // A font missing from the list gives item 0; the drop-down then keeps its former entry, while
    // the working scheme still holds the real name.
    if (item > 0) fonts.state = int16_t(item);
    fonts.redraw = 1;
  }
  // Remembered so that a font choice that cannot be accepted can be taken back in the dialog loop.
  s.font_item = fonts.state;
}

void DrawIconBoxes() {
  const SchemeEditorState& s = g_scheme_editor;
  for (int box : {scheme_region::kGroupIconBox, scheme_region::kItemIconBox}) {
    HitRegion& r = Region(box);
    // Skips a box until its flag reads -1, and sets it to 0 so that the icon is drawn once for
    // each request.
    if (r.redraw != -1) continue;
    r.redraw = 0;
    const std::string& icon =
        box == scheme_region::kGroupIconBox ? s.working.group_icon : s.working.item_icon;
    DrawIcon(icon, kSchemeX + 365, kSchemeY + (box == scheme_region::kGroupIconBox ? 171 : 196),
             15);
  }
}

void Busy(bool on) {
  if (on)
    SetPointerShape("clock.dat", 7, 7);
  else
    SetPointerShape("pointer.dat", 0, 0);
}

void OpenScheme() {
  const std::string name =
      ChooseWithFileDialog(file_dialog_mode::kOpenFile, std::string(kSchemePattern),
                           kSchemeFileDialogX, kSchemeFileDialogY);
  if (name.empty()) return;
  Busy(true);
  // Reading starts from the working scheme, so a file without fonts keeps the fonts chosen so far.
  // On an error the working scheme is not touched.
  Scheme read = g_scheme_editor.working;
  const DosError error = ReadSchemeFile(name, read);
  Busy(false);
  if (error == DosError::kPathFileAccess) {
    MessageBox(NotASchemeMessage(name), kMessageKind);
    return;
  }
  if (error != DosError::kNone) {
    MessageBox("The scheme file could not be read (error " + std::to_string(int(error)) +
                   ").||File=" + name,
               kMessageKind);
    return;
  }
  g_scheme_editor.working = read;
  // The new icons must be in the store before the list is asked to redraw. ChooseRole comes last,
  // since it selects the colour and the font from the scheme just taken over.
  WriteIconStore(Region(scheme_region::kIconList).state);
  Region(scheme_region::kIconList).redraw = 1;
  Region(scheme_region::kGroupIconBox).redraw = 1;
  Region(scheme_region::kItemIconBox).redraw = 1;
  RedrawMiniature();
  ChooseRole(g_scheme_editor.role);
}

void SaveScheme() {
  // Checked before the file dialog, so that nobody picks a name for a scheme that cannot be saved.
  // What is saved is the working scheme, whether or not OK is ever pressed.
  const std::string problem = SchemeSaveProblem(g_scheme_editor.working);
  if (!problem.empty()) {
    MessageBox(problem, kMessageKind);
    return;
  }
  const std::string name =
      ChooseWithFileDialog(file_dialog_mode::kSaveAs, std::string(kSchemePattern),
                           kSchemeFileDialogX, kSchemeFileDialogY);
  if (name.empty()) return;
  Busy(true);
  const DosError error = WriteSchemeFile(name, g_scheme_editor.working);
  Busy(false);
  if (error != DosError::kNone)
    MessageBox(
        "The scheme could not be saved (error " + std::to_string(int(error)) + ").||File=" + name,
        kMessageKind);
}

void EditBinaryIcon() {
  SchemeEditorState& s = g_scheme_editor;
  const int item = Region(scheme_region::kIconList).state;
  if (item < 1 || item > kSystemIconCount) return;
  // The binary mode of the icon editor takes and returns its icon through the shared item buffer.
  // The former record is kept and put back, because other code may still be using it.
  const ItemRecord kept = g_item_buffer.record;
  g_item_buffer.record = ItemRecord{};
  g_item_buffer.record.icon = s.working.icons[size_t(item - 1)];
  int width = 0, height = 0;
  EditIcon("", kIconBinaryMode, width, height);
  const SchemeIcon edited = g_item_buffer.record.icon;
  g_item_buffer.record = kept;
  // An edited icon whose header is not 18 x 16 is dropped, and the working icon stays.
  if (IconHeaderIsSound(edited)) s.working.icons[size_t(item - 1)] = edited;
  WriteIconStore(item);
  Region(scheme_region::kIconList).redraw = 1;
}

void EditIconText(std::string& icon, int box) {
  int width = 0, height = 0;
  const std::string edited = EditIcon(icon, kIconTextMode, width, height);
  // Takes the new text if it can be both drawn and stored, otherwise the old one stays. The box is
  // redrawn either way.
  if (SchemeIconTextIsSound(edited) && CanStoreAsItem(edited)) icon = edited;
  Region(box).redraw = 1;
}

// What OK changed, drawn again: every window background, and what the
// changed colours and fonts draw, in every saved region set.
void MarkChangedForRedraw(const Scheme& before, const Scheme& after) {
  std::array<bool, kDrawnKindCount> marked{};
  marked[size_t(kind::kWindowBackground)] = true;
  for (int n = 0; n < kColourRoleCount; ++n) {
    if (before.colours[size_t(n)] == after.colours[size_t(n)]) continue;
    for (int k : KindsColouredBy(n))
      if (k >= 0 && k < kDrawnKindCount) marked[size_t(k)] = true;
  }
  for (int slot = 0; slot < kFontSlotCount; ++slot)
    if (!SameText(before.fonts[size_t(slot)], after.fonts[size_t(slot)]))
      marked[size_t(slot)] = true;
  for (int k = 1; k < kDrawnKindCount; ++k)
    if (marked[size_t(k)]) MouseOverlay(std::to_string(k), 6);
  for (int k = 1; k < kDrawnKindCount; ++k)
    if (marked[size_t(k)]) MarkKindForRedraw(k);
}

}  // namespace

void ResetSchemeEditorState() {
  g_scheme_editor = SchemeEditorState{};
}

void EditScheme() {
  SchemeEditorState& s = g_scheme_editor;
  // The dialog polls events itself, so it could be asked for again while it is showing; a second
  // call returns at once and leaves the shared state alone.
  if (s.open) return;
  s.open = true;
  s.working = LiveScheme();
  // This second copy stays as it was while the working scheme is edited, and shows after OK what
  // has changed.
  const Scheme live = s.working;
  s.role = 0;

  // The regions and the screen under the dialog are kept before anything is loaded or drawn, and
  // put back at the end whichever way the dialog closes. The second band starts one row below the
  // first, so together they cover the area without a gap.
  KeptOverlay beneath = KeepOverlay(kSchemeLayoutName);
  KeptScreenArea band1 =
      KeepScreenArea(kSchemeBand1, kSchemeX, kSchemeY, kSchemeX2, kSchemeBand1Y2);
  KeptScreenArea band2 =
      KeepScreenArea(kSchemeBand2, kSchemeX, kSchemeBand1Y2 + 1, kSchemeX2, kSchemeBand2Y2);
  DeleteStores();
  bool applied = false;
  const bool stores = WriteRoleAndColourStores() && WriteIconStore(1);
  ChangeFontDialog("", 2);
  if (!stores || MouseOverlay(kSchemeLayoutName, 8) != DosError::kNone) {
    MessageBox("The scheme editor cannot be shown: \"clricset.ovl\"||or its lists are missing.",
               kMessageKind);
  } else {
    // Agrees with the mark WriteIconStore(1) has put on the first record.
    Region(scheme_region::kIconList).state = 1;
    RedrawMiniature();
    for (HitRegion& r : g_overlay.regions)
      if (r.kind != 0) r.redraw = 1;
    g_overlay.focused_field = -1;
    PollEvent(3);
    // Needs the loaded regions and lists, so it must follow the overlay.
    ChooseRole(s.role);
    for (;;) {
      const int code = PollEvent(0);
      // Leaves the loop and not the function, so that the stores are still deleted and the screen
      // is put back.
      if (UnexpectedErrorPending()) break;
      HitRegion& miniature = Region(scheme_region::kMiniature);
      if (miniature.redraw == -1) {
        miniature.redraw = 0;
        DrawSchemeMiniature(s.working, kSchemeX, kSchemeY);
      }
      DrawIconBoxes();
      if (code == scheme_code::kOpen) {
        OpenScheme();
      } else if (code == scheme_code::kSave) {
        SaveScheme();
      } else if (code == scheme_code::kRole) {
        const int item = Region(scheme_region::kRoleList).state;
        if (item >= 1 && item <= kColourRoleCount) ChooseRole(item - 1);
      } else if (code == scheme_code::kColour) {
        const int item = Region(scheme_region::kColourList).state;
        if (item >= 1 && item <= kScreenColourCount) {
          s.working.colours[size_t(s.role)] = item - 1;
          RedrawMiniature();
        }
      } else if (code == scheme_code::kFont) {
        const int slot = FontSlotOfRole(s.role);
        const std::string name = FontListName(Region(scheme_region::kFontDropDown).state);
        if (slot >= 0 && FontNameIsSound(name)) {
          s.working.fonts[size_t(slot)] = name;
          RedrawMiniature();
        } else {
          // Ignored: the drop-down shows again what it showed before.
          Region(scheme_region::kFontDropDown).state = int16_t(s.font_item);
          Region(scheme_region::kFontDropDown).redraw = 1;
        }
      } else if (code == scheme_code::kEditBinaryIcon) {
        EditBinaryIcon();
      } else if (code == scheme_code::kEditGroupIcon) {
        EditIconText(s.working.group_icon, scheme_region::kGroupIconBox);
      } else if (code == scheme_code::kEditItemIcon) {
        EditIconText(s.working.item_icon, scheme_region::kItemIconBox);
      } else if (code == scheme_code::kHelp) {
        ShowHelpAt(kSchemeHelpTopic, kSchemeHelpX, kSchemeHelpY);
      } else if (code >= scheme_code::kFirstPart && code <= scheme_code::kLastPart) {
        ChooseRole(MiniatureRole(code, s.role));
      } else if (code == scheme_code::kOk) {
        Busy(true);
        const DosError error = ApplyScheme(s.working);
        Busy(false);
        // Set even when an icon file failed, because the colours and fonts are live by then and
        // the screen must follow them.
        applied = true;
        if (error != DosError::kNone)
          MessageBox(
              "An icon file could not be written (error " + std::to_string(int(error)) + ").",
              kMessageKind);
        break;
      } else if (code == scheme_code::kCancel) {
        break;
      }
    }
  }
  DeleteStores();
  PutBackOverlay(beneath);
  PutBackScreenArea(band1);
  PutBackScreenArea(band2);
  if (applied) {
    // The marks come after the overlay beneath is back, so that they fall on its regions and not
    // on those of the closing dialog.
    MarkChangedForRedraw(live, s.working);
    NoteSettingsChanged();
  }
  s.open = false;
}
