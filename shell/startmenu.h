#pragma once
// The Start menu: the menu files that hold the menus during a run, the
// loaded-menu table, and the Start-menu window with its nested group levels.
//
// Menu names and files (work directory):
//   the root menu is "0" ("0.ovm"); the group at position p (0-20) of menu M
//   is M + the letter 65 + p, a leading "0" dropped: group 2 of the root is
//   "C", group 0 of "C" is "CA". Group names have at most four letters, so
//   menus nest five deep: the root and four levels of groups.
//
// Menu file: one line per entry in position order, CR LF after each:
//   title, command 1, command 2, command 3, icon, prompt 1, prompt 2,
//   prompt 3, prompt 4, kind (" 1 "), password
// Every line is split into its eleven items on its own, so a short line
// never takes items from the next one; a missing item is empty. Values that
// hold a comma are written in double quotes, and so is a title that begins
// with "[" (a bare one would read as a section tag of "orvane.ini").
// At most 21 entries: lines after the 21st are kept in the table's extra
// lines, so an editor can refuse the menu or write them back unchanged.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_error.h"

inline constexpr int kMenuSlotCount = 21;  // positions 0-20, letters A-U
inline constexpr int kMenuFieldCount = 11;
inline constexpr int kMenuCommandCount = 3;
inline constexpr int kMenuPromptCount = 4;
inline constexpr int kMaxGroupLevels = 4;  // group menu names have at most four letters
inline constexpr std::string_view kRootMenuName = "0";
inline constexpr std::string_view kMenuFileExtension = ".ovm";

// Entry kinds (the kind field is a real number in the file).
namespace menu_kind {
inline constexpr int kGroup = 0, kDosProgram = 1, kOrvaneProgram = 2, kFileManShortcut = 3;
}

// ShowStartMenu's results.
inline constexpr int kMenuCloseAll = 1;    // a program was started, a shortcut taken, or the
                                           // menu no longer exists: every level closes
inline constexpr int kMenuCloseLevel = 2;  // only this level closed

// Event codes of a Start-menu level's hit regions.
namespace menu_code {
inline constexpr int kEntryClick = 1, kEntryRightClick = 2, kGroupArrow = 3, kHelp = 72,
                     kOptions = 24, kClose = 27, kPointerMoved = 28;
}

// Geometry of a level.
inline constexpr int kMenuRowHeight = 18;
inline constexpr int kMenuWidth = 140;
// A title is drawn from x + 28 in the menu font and cut to this width, so
// that it ends before the selection bar's right end (x + 128).
inline constexpr int kMenuTitleWidth = 99;
inline constexpr std::string_view kGroupArrowDrawing = "u8fd6eu4fd2e";

// One entry of a menu, fields in file order.
struct MenuItem {
  std::string title;  // empty: the entry does not exist
  std::array<std::string, kMenuCommandCount> commands;
  std::string icon;
  std::array<std::string, kMenuPromptCount> prompts;
  double kind = 0;       // menu_kind; read back as a number whatever blanks surround it
  std::string password;  // stored form; empty: none
};

inline bool IsGroupItem(const MenuItem& item) {
  return item.kind == menu_kind::kGroup;
}

// The loaded-menu table: the menu read last. Shared by the Start-menu
// window, the launcher and the menu editor.
struct StartMenuState {
  std::string name;  // the menu whose file was read last ("" none)
  std::array<MenuItem, kMenuSlotCount> items;
  // Non-blank lines after the 21st, as they stand in the file.
  std::vector<std::string> extra_lines;
  DosError read_error = DosError::kNone;  // why the last read found nothing, if it failed

  // Open levels of the window (1 while only the root is shown).
  int open_levels = 0;
};
extern StartMenuState g_start_menu;
void ResetStartMenu();  // also puts the hooks back to their defaults

// ---- Menu files --------------------------------------------------------------

// True for "0" and for one to four letters A-U (either case).
bool IsMenuName(std::string_view name);
// The file of a menu: work directory + name + ".ovm".
std::string MenuFileName(std::string_view name);
// The group menu of position p (0-20) of the named menu; "" when p is out of
// range, the name is not a menu name, or the group would lie more than four
// levels below the root.
std::string MenuChildName(std::string_view name, int position);

// One menu line split into an entry: eleven items, missing ones empty.
MenuItem ParseMenuLine(std::string_view line);
// The entry as a menu line, without its line end.
std::string MenuLineText(const MenuItem& item);
// Empty when the entry can be written and read back exactly; otherwise what
// is wrong with it, for the user (a value with CR or LF, one that begins with
// a double quote, one with both a comma and a double quote).
std::string MenuItemProblem(const MenuItem& item);

// Clears the table and reads the menu's file into slots 0, 1, ... Returns the
// last position filled (0-20), or -1 when the file does not exist, cannot be
// read or holds no line (the table stays empty). Blank lines are passed over.
int ReadMenuFile(std::string_view name);
// Writes every slot whose title is not empty, in slot order, then the extra
// lines, as the menu's file (atomically: the old file stays on any failure).
// Refuses with kBadFileName, writing nothing, when an entry cannot be stored
// (MenuItemProblem) or the name is not a menu name.
// An emptied slot before the last entry is a gap, and the file closes it: the
// entries after it move up one position. So that every group keeps its own
// menu, the table is closed the same way, the menu files under the gap's
// letter are deleted (nothing can reach them any more) and the files of each
// entry that moved are renamed to its new letter, lowest position first. A
// caller that deletes an entry by emptying its title needs nothing more.
// On any failure the menu file, the table and the other menus' names stay
// as they were.
DosError WriteMenuFile(std::string_view name);
// Renames the menu files of the entry at position `from` of the menu to
// position `to`: every menu file whose name is the menu's prefix (empty for
// the root), the old letter and up to the rest of a menu name gets the new
// letter in its place. Never replaces a file; on failure the files renamed
// so far are put back.
DosError RenameGroupMenuFiles(std::string_view name, int from, int to);

// ---- The Start-menu window ----------------------------------------------------

// Where a level stands on the screen.
struct MenuPlacement {
  int left = 0, top = 0, right = 0, bottom = 0;
};
// Placement of a level with last position n opened at (x, y).
MenuPlacement PlaceStartMenu(int x, int y, int last_position);
// The text base line of position p in a level.
int MenuRowBaseline(const MenuPlacement& at, int last_position, int position);
// The position under the pointer's y, kept within 0..n.
int MenuPositionAt(const MenuPlacement& at, int last_position, int y);

// The parts that live in other windows. Each has a default that uses the
// toolkit or the launcher; tests replace them.
struct StartMenuHooks {
  // Starts entry p of the loaded-menu table; 32 when it was carried out.
  int (*launch)(int position) = nullptr;
  // The editing context menu of an entry (right click): 0 nothing changed,
  // 1 the level's menu file changed (the level is read and drawn anew),
  // 2 other menus changed too (every level closes).
  int (*edit_entry)(const std::string& menu_name, int position) = nullptr;
  // A help topic at (x, y).
  void (*help)(const std::string& topic, int x, int y) = nullptr;
  // The Options dialog.
  void (*options)() = nullptr;
};
extern StartMenuHooks g_start_menu_hooks;

// Shows one menu level at (x, y) and runs it until it closes. Returns
// kMenuCloseAll when every open level must close (an entry was carried out,
// or the menu does not exist or has no entry) and kMenuCloseLevel when only
// this level closed. The desktop calls ShowStartMenu("0", 0, 449).
int ShowStartMenu(std::string_view name, int x, int y);
