#pragma once
// Saving and restoring the current mouse overlay by name, and layout files.
//
// A saved overlay is two text files in the work directory: NAME.gmt holds
// the 51 regions, NAME.gxt the other tables. A layout file holds both parts
// in one file, "name.ovl" in the program directory (or the name itself as a
// full path when its second character is ":"). Text form, lines ended by
// CR LF, whole numbers written " 5 " / "-1 ":
//   regions 0-50, 13 lines each: x1 y1 x2 y2 button code action kind value
//     state redraw, the label (a whole line), the key line: the key's two
//     characters (character 13 written as 1, character 0 as 2), 12 blanks and
//     " 1 " (only the first two characters are read)
//   menus 0-10: 21 texts (entry 0 the title), then the title's x position
//   drop-down entries 0-5: 3 numbers each
//   list entries 0-3: 21 numbers each
//   the active scroll-bar region and the five scroll values
//   the focused text field
//   two lines holding 0 (ignored on reading)
//   the caret offset
//   the pass-through text (a whole line)
//   the current list region
//
// Everything read is checked before the current overlay is touched: a damaged
// file gives an error and leaves the current overlay as it was. Numbers that
// name table entries must lie in their tables: region numbers 0-50 (or -1 for
// "none"), list numbers 0-3, drop-down numbers 0-5, decoration colours 0-15,
// column counts 0-4.

#include <array>
#include <string>
#include <string_view>

#include "common/text_file.h"
#include "platform/dos_error.h"
#include "toolkit/regions.h"

inline constexpr int kOverlaySlotCount = 21;  // slots 0-20
inline constexpr int kRegionLines = 13;
inline constexpr int kRegionPartLines = kRegionCount * kRegionLines;  // 663: the ".gmt" file
inline constexpr int kLayoutFileLines = 1019;
inline constexpr size_t kMaxOverlayFileBytes = 1u << 20;
// The set the shell saves before it hands over to a program and restores
// after the restart.
inline constexpr std::string_view kRestartOverlayName = "PAGE2DSK";

using OverlayHook = void (*)();

struct OverlaysState {
  std::array<std::string, kOverlaySlotCount> slots{};  // names in capitals; empty = free
  OverlayHook close_list_store = nullptr;              // closes the open list store
  OverlayHook loaded = nullptr;  // after a read: reopen the list store, re-establish the caret
};
extern OverlaysState g_overlays;
void ResetOverlaysState();  // frees every slot (no file is touched) and forgets the hooks

// Called after every overlay file was read or written.
void SetCloseListStoreHook(OverlayHook hook);
// Called after an overlay was read into the current one (modes 2, 4, 8).
void SetOverlayLoadedHook(OverlayHook hook);

// Mode (rounded):
//   1 save: any slot of the name is freed, the first free slot taken, the
//     current overlay written to NAME.gmt and NAME.gxt; the current table
//     stays, with its shortcut keys cleared
//   2 restore: read the slot's files into the current overlay, free the slot,
//     delete the files
//   3 discard the slot and its files     4 restore and keep the slot
//   5 discard every slot                 6 mark kind k (the name is k) for
//     redraw in every saved overlay, and every decoration whose label reads k
//   7 write the current overlay as a layout file
//   8 load a layout file into the current overlay
// Fatal (the message in text, then the end of the program): a 22nd slot,
// "Error--more than 20 mouse overlays."; restoring (2, 4) a name no slot
// holds, "Error--mouse overlay not found.". The one exception is the restart
// set "PAGE2DSK": after a restart no slot holds it, so its files are read
// from the work directory when they are there, and when they are not, the
// restore returns kFileNotFound and the caller starts fresh.
// Files that are missing or damaged give an error (kFileNotFound,
// kPathFileAccess); the current overlay is then left as it was.
DosError MouseOverlay(std::string_view name, double mode);
// Mode 5, for the end of a session.
void DiscardAllOverlays();
// True when NAME.gmt and NAME.gxt are both in the work directory.
bool SavedOverlayExists(std::string_view name);
// Where a layout file of that name lives.
std::string LayoutFilePath(std::string_view name);

// The text forms.
std::string OverlayRegionsText(const Overlay& overlay);  // the ".gmt" part
std::string OverlayTablesText(const Overlay& overlay);   // the ".gxt" part
std::string LayoutText(const Overlay& overlay);          // both, as in a layout file

// Reading: each reads its part from the reader into overlay, counting lines
// from first_line for messages. On error the message says which line and why.
DosError ReadOverlayRegions(TextReader& reader, Overlay& overlay, int first_line,
                            std::string* message = nullptr);
DosError ReadOverlayTables(TextReader& reader, Overlay& overlay, int first_line,
                           std::string* message = nullptr);
// A whole layout text into a fresh overlay.
Result<Overlay> ParseLayoutText(std::string text, std::string* message = nullptr);
