#pragma once
// The Start-menu chooser: one dialog that lists the folders (or the
// programs) of the Start menu and acts on the one the user picks.
//
//   mode  caller                                list      on OK
//   0     File Manager, "Add to Start menu"     folders   add the file as an entry there
//   1     association list                      programs  open the association editor on it
//                                                         (the chooser stays open)
//   2     File Manager, shortcut to directory   folders   add a FileMan shortcut there
//   3     Start-menu editor, moving an entry    folders   insert the entry of "Ad2OvMnu.tmp"
//   4     Start-menu editor, moving a group     folders   move the group and all below it
//
// Layouts: "asoovmnu" (modes 1, 3, 4: the list and OK, Help, Cancel) and
// "asoovmn2" (modes 0, 2: also the title field, region 9, and the new-folder
// box, region 10, with its name field, region 12; typing a name ticks the
// box). The folder list (region 7, store "asoovmnu.dat" in the program
// directory, deleted on closing) is sorted by title (a title that occurs
// more than once followed by " (in GROUP)", the group it is in); the root
// menu is the line "{root menu}" before every title. A second click on the same item
// within 0.5 s counts as OK.
//
// Titles and folder names follow the editor's rule (no comma, no line
// break, no leading "["). A file name that becomes a command is written in
// DOS double quotes, so it stays one word; names holding a line break or a
// double quote are refused. Only the paths put into a command are written in
// lower case: programs, file names and options keep their case.

#include <string>
#include <string_view>
#include <vector>

#include "shell/startmenu.h"

inline constexpr int kChooseAddFile = 0, kChoosePrograms = 1, kChooseAddShortcut = 2,
                     kChooseMoveEntry = 3, kChooseMoveGroup = 4;

inline constexpr std::string_view kRootFolderLine = "\x03{root menu}";

// Messages of the chooser.
inline constexpr std::string_view kTargetFullMessage =
    "The target folder has reached its maximum of 21 items.||Try choosing another folder or "
    "removing items from the target.";
inline constexpr std::string_view kChosenFullMessage =
    "The chosen folder has reached its maximum of 21 items.||Try choosing another folder.";
inline constexpr std::string_view kIntoSubFolderMessage =
    "This operation cannot be performed:|| A folder cannot be moved into one of it's "
    "sub-folders.";
inline constexpr std::string_view kIntoItselfMessage =
    "Operation impossible:||You cannot move a folder into itself.";
inline constexpr std::string_view kPointlessMessage =
    "Operation is pointless:||You chose to move a folder to where it already is.";
inline constexpr std::string_view kNoFolderNameMessage =
    "You must specify a name for the new folder.";
inline constexpr std::string_view kNoSubFolderMessage =
    "You cannot add a sub-folder to the specified folder.||Folders can only be nested 5 deep.";
inline constexpr std::string_view kMoveTooDeepMessage =
    "The folder cannot be moved there.||Folders can only be nested 5 deep.";

// What the File Manager hands over for modes 0 and 2.
struct MenuAddSource {
  std::string directory;         // the current (source) directory, DOS form ending in "\"
  std::string target_directory;  // the other pane's directory, for "%T"
  // Mode 0: the selected entry as the file list holds it.
  std::string file_name;   // the name as the host stores it (it keeps its case)
  std::string shown_name;  // as the list shows it ("" the file name)
  std::string type_text;   // its type text ("Program File", a description, ...)
  int key = 0;             // above 0: it has an association; -3: a described program
  std::string icon;        // its icon as a drawing text ("" the default item icon)
  // Mode 0 with an association (key above 0).
  std::string assoc_directory;  // DOS form ending in "\"
  std::string assoc_program;
  std::string assoc_parameters;
  std::string assoc_icon;  // as a drawing text
};

// One listed entry: its title and its reference (the menu that holds it and
// the letter of its position; for a folder, the group's own menu name).
struct ChooserLine {
  std::string title;
  std::string reference;
};
// The lines of a mode, sorted as the list shows them (the root line first).
std::vector<ChooserLine> ChooserLines(int mode);

// The title field's start value (modes 0 and 2).
std::string StartTitle(int mode, const MenuAddSource& source);
// The entry a File Manager item becomes (modes 0 and 2) for the typed title
// (blanks at both ends are dropped; empty takes the start value). "" when it
// can be added, else the message; `item` receives the entry.
std::string BuildFileManagerEntry(int mode, const MenuAddSource& source, std::string_view title,
                                  MenuItem& item);

// Carries out OK on folder `folder` (a menu name): modes 0 and 2 with the
// typed title and new folder ("" none), 3 and 4 with the menu name of the
// moved entry's menu or of the moved group. Messages go through the editor's
// message hook. Returns 0 when the chooser stays open (refused), else the
// chooser's result (1 or 2) and, in mode 3, the source menu renamed.
int ApplyMenuTarget(int mode, const std::string& folder, std::string& menu_name,
                    const MenuAddSource* source, std::string_view title,
                    std::string_view new_folder);

// The chooser. The menu name is used in modes 3 and 4 (see ApplyMenuTarget).
// Returns 1 or 2 after a completed move or addition, 0 when cancelled.
int ChooseMenuTarget(int mode, std::string& menu_name);
// Mode 1 for a caller that takes one program: the chooser closes on the
// first program chosen and gives its reference ("" when cancelled).
std::string ChooseStartMenuProgram();
// Modes 0 and 2 for the File Manager: the chooser on that item. 1 when an
// entry was added.
int AddToStartMenu(int mode, const MenuAddSource& source);

// The File Manager's "Add to DOS menu..." (mode 0, on source record
// `record`) and "Make DOS menu shortcut..." (mode 2): gathers the entry, its
// association and the panes' directories from the File Manager's listing and
// opens the chooser. RegisterAddToMenu plugs it into the File Manager's hooks.
void FileManagerAddToStartMenu(int mode, long record);
void RegisterAddToMenu();

// Mode 1 opens the association editor on a program's reference.
struct AddToMenuHooks {
  void (*edit_association)(const std::string& reference) = nullptr;
};
extern AddToMenuHooks g_add_to_menu_hooks;
