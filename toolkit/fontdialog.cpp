// The "Change Font" dialog: finding the fonts of a directory, the preview
// and the choice.
#include "toolkit/fontdialog.h"

#include <algorithm>
#include <array>
#include <string>

#include "common/file_copy.h"
#include "common/item_buffer.h"
#include "common/item_record.h"
#include "common/settings.h"
#include "common/text_file.h"
#include "platform/dos.h"
#include "platform/screen.h"
#include "toolkit/colours.h"
#include "toolkit/events.h"
#include "toolkit/filedialog.h"
#include "toolkit/fonts.h"
#include "toolkit/frames.h"
#include "toolkit/help.h"
#include "toolkit/listbox.h"
#include "toolkit/msgbox.h"
#include "toolkit/overlays.h"
#include "toolkit/regions.h"
#include "toolkit/toolkit.h"

// Runs a modal dialog that lists the fonts of one directory, previews the selected one and returns
// the chosen file name, or "" when nothing was taken. ChangeFontDialog drives it: BuildList scans
// the directory with FindFonts and writes the list store, ShowPreview draws the selection, and
// TakeFont tests the choice and copies it into the program directory if it lies elsewhere. The
// directory, the last previewed name and the open flag are shared through g_font_dialog. Previews
// and tests borrow the global font state in g_fonts, so each must restore the directory and
// current font before returning.
FontDialogState g_font_dialog;

namespace {

// Changes only A to Z; other bytes, accented letters included, pass through as they are.
std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

std::string Trimmed(std::string_view text) {
  // The length 2 is needed: without it the view would end at the NUL and only blanks would be
  // stripped.
  const size_t first = text.find_first_not_of(std::string_view(" \0", 2));
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(std::string_view(" \0", 2));
  return std::string(text.substr(first, last - first + 1));
}

// "C:\FONTS" becomes "C:\FONTS\", while "C:" and "" stay as they are, so a bare drive is not
// turned into its root.
std::string WithSlash(std::string dir) {
  if (!dir.empty() && dir.back() != '\\' && dir.back() != ':') dir += '\\';
  return dir;
}

HitRegion& Region(int n) {
  return g_overlay.regions[size_t(n)];
}

// An empty directory counts as the program directory. A failed comparison counts as a different
// one, so TakeFont then goes on to its checks for a taken name.
bool IsProgramDirectory(const std::string& dir) {
  if (dir.empty()) return true;
  Result<bool> same = IsSameFile(dir, g_settings.program_directory);
  return same.ok() && same.value;
}

// The list store with the fonts found: mode 1 name then description, mode 2
// the other way round. Written whole, so a failure keeps the old store.
DosError FillFontList(const std::vector<FoundFont>& fonts, int mode) {
  std::string bytes;
  for (const FoundFont& font : fonts) {
    ItemRecord record;
    SetRecordText(record, mode == 2 ? 1 : 0, font.name);
    SetRecordText(record, mode == 2 ? 0 : 1, font.description);
    const ItemRecordBytes encoded = EncodeItemRecord(record);
    bytes.append(encoded.begin(), encoded.end());
  }
  CloseListChannel();
  return WriteFileAtomic(g_settings.program_directory + std::string(kFontListStoreName), bytes);
}

// Rebuilds the store and resets the list to its top with nothing selected. A failed write is
// raised as an unexpected error, which ends the loop in ChangeFontDialog at its next check.
void BuildList(int mode) {
  SetPointerShape("clock.dat", 1, 1);
  const DosError error = FillFontList(FindFonts(g_font_dialog.directory), mode);
  if (error != DosError::kNone) RaiseUnexpectedError(error);
  HitRegion& list = Region(kFontListRegion);
  list.state = 0;
  list.redraw = 1;
  g_overlay.lists[size_t(std::clamp<int>(list.value, 0, kListCount - 1))][list_field::kTopOffset] =
      0;
  SetPointerShape("pointer.dat", 0, 0);
  // Forgotten so that a font of the same name in the new directory is drawn again; ShowPreview
  // skips a name it has already shown.
  g_font_dialog.previewed.clear();
}

void ShowDirectory() {
  HitRegion& field = Region(kFontDirectoryRegion);
  field.label = Lower(g_font_dialog.directory);
  // A long path shows its end, the part that tells directories apart.
  SelectFontAssignment(kTextFieldFontSlot);
  // Drops leading characters until the rest fits, but keeps at least the last one. The field's
  // value is the 1-based first visible character: 1 when the whole path fits, 5 when four
  // characters are cut.
  const int usable = field.x2 - field.x1 - 6;
  size_t first = 0;
  while (first + 1 < field.label.size() && TextWidth(field.label.substr(first)) > usable)
    ++first;
  field.value = int16_t(first + 1);
  field.redraw = 1;
}

// The file name of the list's current item ("" when there is none).
std::string SelectedFont() {
  if (Region(kFontListRegion).state <= 0) return {};
  // Emptied first so that a record left from earlier use is not taken for the current item.
  ClearItemBuffer();
  ListBox(7, kFontListRegion);
  // Text 0 holds the file name only in mode 1. Mode 2 stores the description there, but
  // ChangeFontDialog makes no selection in that mode.
  return Trimmed(RecordText(g_item_buffer.record, 0));
}

void ShowPreview() {
  const std::string name = SelectedFont();
  if (name.empty() || name == g_font_dialog.previewed) return;
  PollEvent(3);  // the list's new selection onto the screen first
  DrawFontPreview(g_font_dialog.directory, name, kFontPreviewRegion);
  g_font_dialog.previewed = name;
}

// The font for the result, or "" when it cannot be taken (a message says why).
std::string TakeFont(const std::string& name) {
  std::string description;
  const std::string source = g_font_dialog.directory + name;
  if (!ReadFontHeader(source, description)) {
    MessageBox("The font \"" + name + "\" cannot be read.", kMessageKind);
    return {};
  }
  // Loaded once where it lies: a damaged font is refused before it is used.
  const std::string previous = g_fonts.current_font;
  const std::string font_directory = g_fonts.directory;
  SetFontDirectory(g_font_dialog.directory);
  const DosError loaded = LoadFont(name);
  SetFontDirectory(font_directory);
  // The test load may have replaced the loaded font, so the start font is loaded again from the
  // restored directory before the previous name is put back.
  SetCurrentFont(kStartFontName);
  LoadFont(kStartFontName);
  SetCurrentFont(previous);
  if (loaded != DosError::kNone) {
    MessageBox("The font \"" + name + "\" is damaged||and cannot be used.", kMessageKind);
    return {};
  }
  // A font already in the program directory needs no copy; its bare name is the result.
  if (IsProgramDirectory(g_font_dialog.directory)) return name;
  const std::string target = g_settings.program_directory + name;
  Result<int64_t> there = FileLength(target);
  // Any one hit refuses the name, a directory included, so an existing entry is not overwritten by
  // the copy.
  if (there.ok() || FileExists(target) || DirectoryExists(target)) {
    MessageBox(kFontNameTaken, kMessageKind);
    return {};
  }
  if (CopyBinaryFile(source, target) != DosError::kNone) {
    MessageBox(kFontCopyFailed, kMessageKind);
    return {};
  }
  return name;
}

// Called from the event loop, so it can arrive while ChangeFontDialog is itself inside PollEvent;
// the open flag turns such a call away.
std::string EventLoopFontHook(const std::string& purpose, int mode) {
  return ChangeFontDialog(purpose, mode);
}

}  // namespace

// Reads only the first kFontHeaderBytes and accepts the file when its first item is the font mark
// in either case. The description is the rest of that line, and is left untouched when the result
// is false.
bool ReadFontHeader(std::string_view dos_file, std::string& description) {
  Result<int> handle = OpenFile(dos_file, OpenMode::kRead);
  if (!handle.ok()) return false;
  std::string prefix(kFontHeaderBytes, '\0');
  Result<size_t> got = ReadAt(handle.value, 0, prefix.data(), prefix.size());
  CloseFile(handle.value);
  if (!got.ok()) return false;
  // A file shorter than the header leaves padding NULs at the end; they are cut off before
  // parsing.
  prefix.resize(got.value);
  TextReader reader = TextReaderOf(std::move(prefix));
  if (Lower(ReadItem(reader)) != Lower(kFontFileMark)) return false;
  description = AtEnd(reader) ? std::string() : Trimmed(ReadLine(reader));
  return true;
}

// A directory that cannot be listed gives an empty result, the same as one without fonts.
// Oversized files and names that are not bare are passed over before anything is opened.
std::vector<FoundFont> FindFonts(std::string_view dos_directory) {
  std::vector<FoundFont> fonts;
  const std::string dir = WithSlash(std::string(dos_directory));
  Result<std::vector<DirEntry>> entries = ListDirectory(dir + "*.*", 0);
  if (!entries.ok()) return fonts;
  for (const DirEntry& entry : entries.value) {
    if ((entry.attributes & (attr::kDirectory | attr::kVolume)) != 0) continue;
    if (entry.size > int64_t(kMaxFontFileBytes) || !IsBareName(entry.name)) continue;
    FoundFont font;
    // Opened under the name as listed; only the name kept for the list is lowered.
    if (!ReadFontHeader(dir + entry.name, font.description)) continue;
    font.name = Lower(entry.name);
    fonts.push_back(std::move(font));
  }
  return fonts;
}

DosError DrawFontPreview(std::string_view dos_directory, std::string_view name, int region) {
  if (region < 0 || region >= kRegionCount) return DosError::kInternal;
  const HitRegion& box = Region(region);
  DrawRegion(region);
  // The clip lies one pixel inside the box and on a 640 by 480 screen: a box ending at x 700 is
  // clipped at 638. If nothing remains, drawing is skipped but the font is still loaded and its
  // error returned.
  const int x1 = box.x1 + 1, y1 = box.y1 + 1;
  const int x2 = std::min<int>(box.x2, 639) - 1, y2 = std::min<int>(box.y2, 479) - 1;

  // The font is read where it lies; the fonts module's directory and current
  // font are put back afterwards, and the start font is loaded again so that
  // a font of the same name elsewhere never stands in for the program's own.
  const std::string previous = g_fonts.current_font;
  const std::string font_directory = g_fonts.directory;
  SetFontDirectory(WithSlash(std::string(dos_directory)));
  SetCurrentFont(name);
  const DosError error = LoadFont(name);
  if (error == DosError::kNone && x1 <= x2 && y1 <= y2) {
    SetClip(x1, y1, x2, y2);
    DrawText(kPreviewText, box.x1 + 5, box.y2 - 5, RoleColour(role::kTextInputForg));
    ResetClip();
  }
  SetFontDirectory(font_directory);
  SetCurrentFont(kStartFontName);
  LoadFont(kStartFontName);
  // Drawn only after the start font is back, since the font that failed to load cannot draw its
  // own message.
  if (error != DosError::kNone && x1 <= x2 && y1 <= y2) {
    SetClip(x1, y1, x2, y2);
    DrawText("This font cannot be read.", box.x1 + 5, box.y2 - 5, RoleColour(role::kTextInputForg));
    ResetClip();
  }
  SetCurrentFont(previous);
  return error;
}

namespace {

// Directory...: the file dialog in its directory mode, starting in the
// directory the list shows.
std::string ChooseFontDirectory(int x, int y) {
  return ChooseWithFileDialog(file_dialog_mode::kChangeDir, g_font_dialog.directory, x, y);
}

}  // namespace

void ResetFontDialogState() {
  // The chooser is kept across a reset; without one, the directory button and field do nothing.
  const FontDirectoryChooser chooser = g_font_dialog.choose_directory;
  g_font_dialog = FontDialogState{};
  g_font_dialog.choose_directory = chooser;
}

void SetFontDirectoryChooser(FontDirectoryChooser chooser) {
  g_font_dialog.choose_directory = chooser;
}

std::string ChangeFontDialog(std::string_view purpose, int mode) {
  // A second dialog (a right click inside this one) would take over the
  // names its window saved.
  if (g_font_dialog.open) {
    if (mode != 2) MessageBox(kFontDialogInUse, kMessageKind);
    return {};
  }
  // From here on there is no early return: each path must reach the end, where the overlay and
  // screen are put back and the flag is cleared.
  g_font_dialog.open = true;
  KeptOverlay beneath = KeepOverlay(kFontLayoutName);
  // Three bands of 127 rows cover 381 rows below the top edge; neighbours share their border row.
  constexpr int kBand = 127;
  std::array<KeptScreenArea, 3> bands;
  for (int b = 0; b < 3; ++b) {
    bands[size_t(b)] =
        KeepScreenArea("changfo" + std::to_string(b + 1) + ".tmp", kFontDialogX1,
                       kFontDialogY1 + kBand * b, kFontDialogX2, kFontDialogY1 + kBand * (b + 1));
  }
  std::string result;
  if (MouseOverlay(kFontLayoutName, 8) != DosError::kNone) {
    if (mode != 2) MessageBox("The font dialog cannot be shown: \"changfon.ovl\" is missing.", 2);
  } else {
    if (!purpose.empty()) Region(0).label = "Change Font -- \"" + std::string(purpose) + "\"";
    g_font_dialog.directory = WithSlash(g_settings.program_directory);
    ShowDirectory();
    BuildList(mode);
    // Mode 2 only writes the list store and returns "" without waiting for input.
    if (mode != 2) {
      PollEvent(3);
      ShowPreview();
      for (;;) {
        const int code = PollEvent(0);
        if (UnexpectedErrorPending()) break;
        if (code == font_code::kDirectoryButton || code == font_code::kDirectoryField) {
          if (g_font_dialog.choose_directory == nullptr) continue;
          const std::string chosen =
              g_font_dialog.choose_directory(kDirectoryChooserX, kDirectoryChooserY);
          if (chosen.empty()) continue;
          g_font_dialog.directory = WithSlash(chosen);
          ShowDirectory();
          BuildList(mode);
          PollEvent(3);
          ShowPreview();
        } else if (code == font_code::kList) {
          if (g_events.click_kind == kDoubleClick) {
            const std::string name = SelectedFont();
            // An empty result from TakeFont means the font was refused with a message, so the
            // dialog stays open for another choice.
            if (!name.empty() && !(result = TakeFont(name)).empty()) break;
          }
          ShowPreview();
        } else if (code == font_code::kOk) {
          const std::string name = SelectedFont();
          if (!name.empty() && !(result = TakeFont(name)).empty()) break;
        } else if (code == font_code::kHelp) {
          ShowHelpAt(kFontHelpTopic, kFontHelpX, kFontHelpY);
        } else if (code == font_code::kCancel) {
          break;
        }
      }
    }
  }
  PutBackOverlay(beneath);
  for (const KeptScreenArea& band : bands)
    PutBackScreenArea(band);
  g_font_dialog.previewed.clear();
  g_font_dialog.open = false;
  if (!result.empty()) NoteSettingsChanged();
  return result;
}

void RegisterFontDialogHooks() {
  g_event_hooks.change_font = &EventLoopFontHook;
  // A chooser set earlier through SetFontDirectoryChooser is kept; the file dialog is only the
  // default.
  if (g_font_dialog.choose_directory == nullptr)
    g_font_dialog.choose_directory = &ChooseFontDirectory;
}
