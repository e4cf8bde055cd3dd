#pragma once
// The Start-menu editor: the context menu of a Start-menu entry (right
// click) with its commands, the entry dialog ("ovedited" adding, "oveditad"
// editing), the rename dialog ("groupren"), and the hand-over file
// "Ad2OvMnu.tmp" through which the Start-menu chooser delivers an entry.
//
// Every change is written at once: the menu files in the work directory and
// then "orvane.ini" (WriteMainConfig). Group menus are named after their
// position, so inserting, moving and deleting entries renames the menu files
// of the groups that change position. Those renames never replace a file: a
// name already taken stops the command before anything is written, with a
// message that names the file.
//
// Context menu:
//   item  on a program or shortcut   on a group
//   0     "Add New Item/Group"       "Add New Item/Group"
//   1     "Edit Current Item"        "Rename Group"
//   2     "Move Current Item"        "Move Group"
//   3     "Delete Current Item"      "Delete Group"
//   4     "Remake Applications"      (on the root menu's group
//         "Applications" and on every entry inside it)
// Remake Applications makes that group again from the desktop's
// applications (common/applications_menu.h): the group's own menu files are
// replaced; nothing else changes. A group of that name made by hand fills
// so too. RemakeApplicationsGroup adds a missing group as the root's last
// entry.
// With password protection on (settings 3 and 5) every command but adding
// from the hand-over file asks for the system password first, moving too.
//
// Passwords are never shown: the entry dialog's password field is masked,
// opens with a fixed placeholder when the entry has a password, and keeps
// what is typed out of the region labels (which saved overlays write to
// disk). Left untouched the stored value stays; emptied, the password is
// removed; anything else is stored protected (common/password.h). A value
// carried by a move is stored exactly as it was.
//
// Titles and group names may not hold a comma or a line break, nor begin
// with "[" (they would break the menu line or stand as a section tag).
//
// Hand-over file "Ad2OvMnu.tmp" (work directory), one value a line:
//   title / new group name ("" none) / command lines 1-3 / kind / icon /
//   prompts 1-4 / password (the stored form)

#include <string>
#include <string_view>

#include <vector>

#include "common/applications_menu.h"
#include "common/password.h"
#include "platform/dos_error.h"
#include "shell/startmenu.h"

// Results of the commands, for the Start-menu level they were called from.
inline constexpr int kEditUnchanged = 0;
inline constexpr int kEditLevelChanged = 1;  // the level's own menu changed: draw it anew
inline constexpr int kEditCloseAll = 2;      // other menus changed too: every level closes

inline constexpr std::string_view kHandOverFile = "Ad2OvMnu.tmp";
inline constexpr std::string_view kDefaultEntryIcon = "c15";

// Messages.
inline constexpr std::string_view kMenuFullMessage = "Menu has reached its max. of 21 items.";
inline constexpr std::string_view kCannotAddMessage = "Cannot add another item to selected menu.";
inline constexpr std::string_view kGroupDepthMessage = "Groups can not be nested more than 5 deep.";
inline constexpr std::string_view kEmptyTitleMessage =
    "Item Name must be at least 1 character long.";
inline constexpr std::string_view kEmptyGroupMessage =
    "New Group Name must be at least 1 character long.";
inline constexpr std::string_view kEmptyRenameMessage =
    "Group Name must have at least 1 character.";
inline constexpr std::string_view kRemakeApplicationsItem = "Remake Applications";
inline constexpr std::string_view kNoApplicationsMessage =
    "No applications were found on this machine.";
inline constexpr std::string_view kLastRootItemMessage =
    "You cannot remove the last item from the root menu.";

// What the entry dialog edits.
struct MenuEntryForm {
  MenuItem item;            // the password here is the stored value
  bool make_group = false;  // adding: create a group around the entry
  std::string group_name;
  // The password field: untouched keeps item.password; touched, the typed
  // text decides (empty removes the password).
  bool password_touched = false;
  std::string password_typed;
};

// The stored password after the dialog: see the rule above.
std::string PasswordToStore(const std::string& stored, bool touched, const std::string& typed);
// "" when the text can be a title or a group name; else the message.
std::string NameProblem(std::string_view text, std::string_view what);
// "" when the form can be saved (adding: with its group); else the message.
std::string EntryFormProblem(const MenuEntryForm& form, std::string_view menu, bool adding);

// Entry dialog outcomes.
inline constexpr int kDialogCancelled = 0, kDialogAccepted = 1, kDialogDelete = 2;

// The windows the editor opens. Each has a default; tests replace them.
struct MenuEditHooks {
  // Message box (toolkit/msgbox.h): 1 for OK or Yes.
  int (*message)(std::string_view text, int kind) = nullptr;
  // The system password when settings 3 and 5 are both 1: true to go on.
  bool (*system_password)() = nullptr;
  // The context menu; the chosen item 0-4 or -1 (4 only with applications:
  // the entry is in the Applications group or is that group).
  int (*context_menu)(bool group, bool applications) = nullptr;
  // The entry dialog on the form: kDialogCancelled, kDialogAccepted (the form
  // passed EntryFormProblem) or kDialogDelete.
  int (*entry_dialog)(std::string_view menu, MenuEntryForm& form, bool adding) = nullptr;
  // The rename dialog: true with a new, non-empty title.
  bool (*rename_dialog)(std::string& title) = nullptr;
  // The Start-menu chooser (editors/addtomenu.h, modes 3 and 4).
  int (*choose_target)(int mode, std::string& menu_name) = nullptr;
  // The icon editor on the text of an icon; the new one, or "" unchanged.
  std::string (*edit_icon)(const std::string& icon) = nullptr;
  // The file dialog choosing a program; the DOS file name, or "" cancelled.
  std::string (*choose_program)(const std::string& current) = nullptr;
};
extern MenuEditHooks g_menu_edit_hooks;
void ResetMenuEditHooks();

// Makes the Start menu's right click open MenuContextMenu.
void RegisterMenuEditor();

// The context menu on entry `position` of the menu, and the chosen command.
int MenuContextMenu(const std::string& menu, int position);
// Position >= 0 edits that entry; -1 adds an entry or a group; -2 inserts
// the entry of the hand-over file (no dialog, no password).
int EditMenuEntry(std::string_view menu, int position);
int RenameGroup(std::string_view menu, int position);
int MoveMenuEntry(std::string_view menu, int position);
// A menu name with a leading "-" asks for no confirmation.
int DeleteMenuEntry(std::string_view menu, int position);
// Makes the group "Applications" again from the given applications.
int RemakeApplicationsGroup(const std::vector<DesktopApplication>& apps);

// The hand-over file: written as a temporary of the run, read and deleted by
// EditMenuEntry(-2).
DosError WriteHandOver(const MenuItem& item, std::string_view new_group);
std::string HandOverFileName();

// Renames every menu file whose name begins with `from` to `to` + the rest
// of its name, refusing (before any rename) when a new name is taken or a
// name would be longer than a menu name. On a failure half-way the files
// renamed so far are put back. `clash` receives the file in the way.
DosError RenamePrefixedMenuFiles(std::string_view from, std::string_view to, std::string* clash);
// The deepest menu name under `prefix` (its own length when none is deeper).
int DeepestMenuBelow(std::string_view prefix);
// Shows the message for a failed write or rename; clash names a file in the way.
void ReportMenuWriteFailure(DosError error, const std::string& clash);
