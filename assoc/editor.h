#pragma once
// The association dialogs: the association list ("AsoChoos") and the item
// editor ("assocadd") that adds or edits one association of the store
// (assoc/store.h).
//
// Association list: window (68, 57)-(376, 303), kept as "AsoChoos.bin"; its
// list (region 12) shows the titles from "asochoos.dat", one copy of each
// record with the record number as key. Events: 1 Help, 2 Close, 3 from the
// Start menu, 6 New, 7 Edit (also a second click on the same item within
// 0.5 s), 8 Remove (asked first while setting 14 is 1).
//
// Item editor: 285 x 264 pixels at (106, 93), kept as "assocadd.tmp". Fields
// 2 title, 4 program, 6 directory, 10 parameters, 25 extension to add; list
// 17 ("asad.dat") the extensions; the icon box at (147, 289)-(164, 304).
// Events: 11 Add, 12 Remove, 23 Change icon, 26 Browse, 18 Help, 19 Cancel,
// 20 OK. The extension table changes in memory while the editor is open;
// "ext.dat" is written only on OK, so Cancel reloads it as it was.
//
// Refused before anything is stored, each with its message: a title that is
// empty, holds a comma or a line break, starts with "[", or that another
// association already has (on an edit as well as on an add); a program or
// directory with a double quote or a line break; a directory without a drive;
// a drive or directory that cannot be entered; a program file that is not
// there.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "common/item_record.h"

inline constexpr std::string_view kAssocListLayout = "AsoChoos";
inline constexpr std::string_view kAssocListScreen = "AsoChoos.bin";
inline constexpr std::string_view kAssocListStore = "asochoos.dat";
inline constexpr std::string_view kAssocEditorLayout = "assocadd";
inline constexpr std::string_view kAssocEditorScreen = "assocadd.tmp";
inline constexpr std::string_view kAssocExtensionStore = "asad.dat";
inline constexpr std::string_view kAssocListHelpTopic = "Add/Edit Association";
inline constexpr std::string_view kAddAssocTitle = "Add Association Item";
inline constexpr std::string_view kEditAssocTitle = "Edit Association Item";
inline constexpr std::string_view kMenuAssocTitle = "Add Association Item from DOS menu";

namespace assoc_list {
inline constexpr int kX1 = 68, kY1 = 57, kX2 = 376, kY2 = 303;
inline constexpr int kHelp = 1, kClose = 2, kFromMenu = 3, kNew = 6, kEdit = 7, kRemove = 8;
inline constexpr int kListRegion = 12;
inline constexpr double kSecondClickSeconds = 0.5;
}  // namespace assoc_list

namespace assoc_editor {
inline constexpr int kX = 106, kY = 93, kWidth = 285, kHeight = 264;
inline constexpr int kTitleField = 2, kProgramField = 4, kDirectoryField = 6, kParametersField = 10,
                     kExtensionField = 25, kExtensionList = 17, kWindowTitle = 0;
inline constexpr int kAdd = 11, kRemove = 12, kChangeIcon = 23, kBrowse = 26, kHelp = 18,
                     kCancel = 19, kOk = 20;
inline constexpr int kIconX = kX + 41, kIconY = kY + 196;  // the icon box's top-left pixel
inline constexpr int kBrowseX = 130, kBrowseY = 120, kHelpX = 220, kHelpY = 220;
}  // namespace assoc_editor

// The four texts of an association.
struct AssocForm {
  std::string title, program, directory, parameters;
};

// A Start-menu item as the editor takes it over.
struct MenuProgram {
  std::string title;
  std::array<std::string, 3> commands;
  std::string icon;  // icon text
};

// The hooks to the windows of other modules; each may stay empty: then the
// control says that it is not available. Tests replace them.
struct AssocEditorHooks {
  // Setting 14: ask before an association is removed (empty: ask).
  bool (*confirm_removal)() = nullptr;
  // The file dialog for a program: the chosen DOS file name, "" when cancelled.
  std::string (*choose_program)(const std::string& pattern, int x, int y) = nullptr;
  // The icon editor on an icon text (18 x 16): true when it returned one.
  bool (*edit_icon)(std::string& icon_text) = nullptr;
  // The Start-menu chooser: the reference of a chosen program item, or ""
  // when none was chosen or the chooser opened the editor on its programs
  // itself (the list is filled again either way).
  std::string (*choose_menu_program)() = nullptr;
  // Reads the Start-menu item of a reference (menu name + item letter).
  bool (*read_menu_program)(const std::string& reference, MenuProgram& item) = nullptr;
  // The File Manager's current directory (DOS, with or without "\").
  std::string (*current_directory)() = nullptr;
  // Message and question boxes, help.
  void (*message)(const std::string& text) = nullptr;
  bool (*confirm)(const std::string& question) = nullptr;
  void (*help)(const std::string& topic, int x, int y) = nullptr;
};
extern AssocEditorHooks g_assoc_editor_hooks;
void ResetAssocEditorHooks();  // the toolkit defaults; the other modules' hooks empty

// Runs the association list until Close. The File Manager's "Association.."
// opens it.
void ShowAssocList();
// Runs the item editor: from a Start-menu item (a non-empty reference), on
// the association with this identifier, or for a new one (identifier 0).
void EditAssoc(std::string_view menu_reference, int id);

// ---- The rules, for the dialogs and for tests --------------------------------

// The three checks on OK, each message in turn; empty when all passed.
std::vector<std::string> CheckAssocForm(const AssocForm& form);
// What may not be stored at all: "" or the message.
std::string RefusedAssocText(const AssocForm& form);
// Trims, enters the drive and directory to take their full name, and finds
// the program (".exe", ".com", ".bat" tried when it has none of them). On
// failure the message says why and the form is unchanged. The current drive
// and directory are as before.
bool NormaliseAssocForm(AssocForm& form, std::string& message);
// The extension in field 25 made ready to add: "" and the extension in
// capitals, or the message.
std::string CheckExtensionText(std::string_view typed, std::string& extension);
// A Start-menu item's texts as an association: the program line split into
// program and parameters, "%1" as "%", "%2".."%4" dropped; the drive and
// "CD" lines as the directory when the program came from command 3.
AssocForm AssocFormOfMenuProgram(const MenuProgram& item);
// A file chosen by Browse: the directory and program in lower case and, when
// the title is empty, the program's name. False (the form unchanged) for a
// name with a double quote or a line break, or a program name that would not
// stay one plain word of a command line (only letters, digits and ._-+~@).
bool TakeBrowsedProgram(std::string_view chosen, AssocForm& form);
// Saves the form as record `record` (0: a new association with identifier
// id) with the icon block, then the extension table. "" or the message.
std::string SaveAssocForm(const AssocForm& form, int record, int16_t id,
                          const std::array<uint8_t, kItemIconSize>& icon);
