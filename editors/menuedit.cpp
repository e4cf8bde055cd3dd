/*
 * Changes the Start menu: adds, edits, renames, moves and deletes entries and groups, and makes
 * the Applications group again. A group's menu is a file named by the letters of the positions
 * that lead to it, so a change of position also means renaming or deleting files. The commands
 * load a menu into the one shared table g_start_menu, where ReadMenuFile gives the last used
 * position, change its slots, write the file and then save the main configuration. Dialogs run
 * through g_menu_edit_hooks, and as another menu may be loaded meanwhile, the table is read again
 * before it is changed.
 */
#include "editors/menuedit.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <vector>

#include "common/item_record.h"
#include "common/password.h"
#include "common/settings.h"
#include "common/text_file.h"
#include "editors/addtomenu.h"
#include "editors/iconedit.h"
#include "platform/dos.h"
#include "platform/dos_work.h"
#include "shell/config.h"
#include "toolkit/dropdown.h"
#include "toolkit/events.h"
#include "toolkit/filedialog.h"
#include "toolkit/fonts.h"
#include "toolkit/help.h"
#include "toolkit/icons.h"
#include "toolkit/menus.h"
#include "toolkit/msgbox.h"
#include "toolkit/overlays.h"
#include "toolkit/password.h"
#include "toolkit/regions.h"
#include "toolkit/textfield.h"

// [SECTION] Rules and helpers
// [SECTION] Menu files
// [SECTION] Commands
// [SECTION] The dialogs

namespace {

// Declared ahead because g_menu_edit_hooks is initialised from it, while its body has to follow
// the dialog functions whose addresses it takes.
MenuEditHooks DefaultMenuEditHooks();

}  // namespace

// A hook may be null. The commands test for that and take the cautious way: a message is dropped,
// a question counts as answered No, the system password counts as not given, and a missing dialog
// leaves the menu unchanged.
MenuEditHooks g_menu_edit_hooks = DefaultMenuEditHooks();

void ResetMenuEditHooks() {
  g_menu_edit_hooks = DefaultMenuEditHooks();
}

// ---------------------------------------------------------------------------
// [SECTION] Rules and helpers
// ---------------------------------------------------------------------------

namespace {

// Cuts blanks only; tabs and line breaks stay, so NameProblem can still find a line break inside a
// name. Text made of nothing but blanks becomes empty.
std::string Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

int Message(std::string_view text, int kind) {
  if (g_menu_edit_hooks.message == nullptr) return 0;
  return g_menu_edit_hooks.message(text, kind);
}

// Answer 1 is the agreement. Without a message hook Message returns 0, so nothing that needs a
// confirmation goes ahead.
bool Ask(const std::string& question) {
  return Message(question, kQuestionBox) == 1;
}

// The password rule of the editor's commands.
bool PasswordAllows() {
  // Both settings must be 1 before a password is asked for; with either one off the command is
  // free.
  if (g_config.settings[kPasswordProtection] != 1 || g_config.settings[kProtectPrograms] != 1)
    return true;
  return g_menu_edit_hooks.system_password != nullptr && g_menu_edit_hooks.system_password();
}

// There is no range check here, so the position must already have been compared with the last used
// one or with kMenuSlotCount. The reference points into the shared table: after the next
// ReadMenuFile it shows whatever menu was loaded then.
MenuItem& Slot(int position) {
  return g_start_menu.items[static_cast<size_t>(position)];
}

bool IsRoot(std::string_view menu) {
  return menu == kRootMenuName;
}

// "orvane.ini" after a change; a failure is told, the menu files stay.
void SaveMainConfig() {
  // The result is not passed on. By the time this runs the menu files have been written, so a
  // command still reports its change when the configuration could not be saved.
  ConfigWriteResult written = WriteMainConfig();
  if (written.ok()) return;
  Message("The Start menu was changed, but \"" + written.file + "\" could not be written (error " +
              std::to_string(static_cast<int>(written.error)) + ").",
          kMessageKind);
}

}  // namespace

// Three cases: an untouched field keeps the stored form as it is, a field emptied or holding
// blanks alone removes the password, and other text is turned into the stored form. The stored
// form must not go through ProtectPassword a second time, which is why the touched flag matters.
std::string PasswordToStore(const std::string& stored, bool touched, const std::string& typed) {
  if (!touched) return stored;
  if (Trimmed(typed).empty()) return {};
  return ProtectPassword(typed);
}

// Returns the message to show, or an empty string when the name is fit. Commas and line breaks are
// looked for in the whole text, but the first character is judged after trimming, so "  [Tools" is
// refused too. An empty name passes, and callers that need a name test for that first. A line
// break would also shift the lines that follow it in the hand-over file.
std::string NameProblem(std::string_view text, std::string_view what) {
  const std::string trimmed = Trimmed(text);
  const bool bad = text.find(',') != std::string_view::npos ||
                   text.find('\r') != std::string_view::npos ||
                   text.find('\n') != std::string_view::npos ||
                   (!trimmed.empty() && (trimmed.front() == '[' || trimmed.front() == '"'));
  if (!bad) return {};
  return "The " + std::string(what) +
         " cannot hold a comma or a line break,||nor begin with \"[\" or a double quote.";
}

// Used for dialog input and for a handed-over entry alike, so both keep the same rules. The group
// fields matter only when adding, as an existing entry cannot be turned into a group by editing
// it.
std::string EntryFormProblem(const MenuEntryForm& form, std::string_view menu, bool adding) {
  if (Trimmed(form.item.title).empty()) return std::string(kEmptyTitleMessage);
  std::string problem = NameProblem(form.item.title, "item name");
  if (!problem.empty()) return problem;
  if (adding && form.make_group) {
    // The menu name has one letter per level below the root. "ABC" can still take a group, whose
    // menu then has a four-letter name; "ABCD" cannot. The root is tested by name, as its own name
    // is no path of letters.
    if (!IsRoot(menu) && menu.size() > 3) return std::string(kGroupDepthMessage);
    if (Trimmed(form.group_name).empty()) return std::string(kEmptyGroupMessage);
    problem = NameProblem(form.group_name, "group name");
    if (!problem.empty()) return problem;
  }
  MenuItem checked = form.item;
  checked.password.clear();  // the stored form always passes
  return MenuItemProblem(checked);
}

// ---------------------------------------------------------------------------
// [SECTION] Menu files
// ---------------------------------------------------------------------------

namespace {

// The names of the menu files in the work directory, in capitals.
std::set<std::string> MenuStems() {
  // A directory that cannot be listed gives an empty set, the same as one without menu files.
  // Names come back in capitals and sorted, and files whose stem is not a menu name are left out,
  // so the prefix loops of this code never touch them.
  std::set<std::string> stems;
  Result<std::vector<DirEntry>> listed =
      ListDirectory(g_settings.work_directory + "*" + std::string(kMenuFileExtension), 0);
  if (!listed.ok()) return stems;
  const size_t extension = kMenuFileExtension.size();
  for (const DirEntry& entry : listed.value) {
    if (entry.name.size() <= extension) continue;
    std::string stem = Upper(entry.name.substr(0, entry.name.size() - extension));
    if (IsMenuName(stem)) stems.insert(std::move(stem));
  }
  return stems;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

}  // namespace

std::string HandOverFileName() {
  return g_settings.work_directory + std::string(kHandOverFile);
}

// Gives the length of the longest menu name that begins with the prefix, and at least the prefix's
// own length. With files B, BA and BAC the prefix "B" gives 3; with B alone it gives 1.
// DeleteMenuEntry takes a result above the prefix's length as a sign of subgroups.
int DeepestMenuBelow(std::string_view prefix) {
  const std::string upper = Upper(prefix);
  int deepest = static_cast<int>(upper.size());
  for (const std::string& stem : MenuStems()) {
    if (StartsWith(stem, upper)) deepest = std::max(deepest, static_cast<int>(stem.size()));
  }
  return deepest;
}

// Moves a group together with everything below it by exchanging the front of the names: from "C"
// to "D" turns C, CA and CAB into D, DA and DAB. All steps are planned and checked before the
// first rename, so a clash or an overlong name found there leaves the disk as it was. The clash
// argument may be null; otherwise it receives the file name that stopped the command.
DosError RenamePrefixedMenuFiles(std::string_view from, std::string_view to, std::string* clash) {
  const std::string old_prefix = Upper(from);
  const std::string new_prefix = Upper(to);
  if (old_prefix.empty() || !IsMenuName(old_prefix) || !IsMenuName(new_prefix))
    return DosError::kBadFileName;
  const std::set<std::string> stems = MenuStems();
  struct Step {
    std::string from, to;
  };
  std::vector<Step> steps;
  for (const std::string& stem : stems) {
    if (!StartsWith(stem, old_prefix)) continue;
    Step step{stem, new_prefix + stem.substr(old_prefix.size())};
    if (!IsMenuName(step.to)) {
      if (clash != nullptr) *clash = step.from + std::string(kMenuFileExtension);
      return DosError::kBadFileName;
    }
    // A target that exists is a clash unless it lies under the old prefix itself, since those
    // files are part of the same move.
    if (stems.count(step.to) != 0 && !StartsWith(step.to, old_prefix)) {
      if (clash != nullptr) *clash = step.to + std::string(kMenuFileExtension);
      return DosError::kFileExists;
    }
    steps.push_back(std::move(step));
  }
  std::vector<Step> done;
  for (const Step& step : steps) {
    DosError error = RenameFile(MenuFileName(step.from), MenuFileName(step.to));
    if (error != DosError::kNone) {
      if (clash != nullptr) *clash = step.to + std::string(kMenuFileExtension);
      // The finished renames are undone in reverse order, so that each name is free again when its
      // file returns to it. Errors of the undoing are not reported; the caller gets the error that
      // stopped the move.
      for (auto it = done.rbegin(); it != done.rend(); ++it)
        RenameFile(MenuFileName(it->to), MenuFileName(it->from));
      return error;
    }
    done.push_back(step);
  }
  return DosError::kNone;
}

// Both texts end by saying that nothing was changed, so this is for failures before a change or
// after it has been put back.
void ReportMenuWriteFailure(DosError error, const std::string& clash) {
  if (error == DosError::kFileExists && !clash.empty()) {
    Message("The menu file " + clash + " is in the way.||Nothing was changed.", kMessageKind);
    return;
  }
  std::string text =
      "The Start menu could not be changed (error " + std::to_string(static_cast<int>(error)) + ")";
  if (!clash.empty()) text += " at " + clash;
  Message(text + ".||Nothing was changed.", kMessageKind);
}

// Twelve lines in a fixed order that ReadHandOver takes apart by index: title at 0, new group at
// 1, commands at 2 to 4, kind at 5, icon at 6, prompts at 7 to 10, password at 11. A change here
// must be made there as well. The password goes out in its stored form.
DosError WriteHandOver(const MenuItem& item, std::string_view new_group) {
  TextWriter writer;
  WriteLine(writer, item.title);
  WriteLine(writer, new_group);
  for (const std::string& command : item.commands)
    WriteLine(writer, command);
  WriteLine(writer, Trimmed(RealText(item.kind)));
  WriteLine(writer, item.icon);
  for (const std::string& prompt : item.prompts)
    WriteLine(writer, prompt);
  WriteLine(writer, item.password);
  return WriteTemporaryFile(HandOverFileName(), writer.text);
}

namespace {

// Reads the hand-over file into a form and deletes it.
bool ReadHandOver(MenuEntryForm& form) {
  const std::string file = HandOverFileName();
  Result<TextReader> reader = OpenTextFile(file, 64u << 10);
  // Deleted before the result is looked at, so a hand-over is used once at most, whether or not it
  // could be read.
  DeleteFile(file);
  if (!reader.ok()) return false;
  std::vector<std::string> lines;
  while (!AtEnd(reader.value) && lines.size() < 12)
    lines.push_back(ReadLine(reader.value));
  // A short file is filled up with empty lines, which makes the fixed indexes below valid. Such an
  // entry may then still be turned down by EntryFormProblem, for instance for its empty title.
  lines.resize(12);
  form.item.title = lines[0];
  form.group_name = lines[1];
  form.make_group = !Trimmed(lines[1]).empty();
  for (int i = 0; i < kMenuCommandCount; ++i)
    form.item.commands[static_cast<size_t>(i)] = lines[static_cast<size_t>(2 + i)];
  form.item.kind = RealFromText(Trimmed(lines[5]));
  form.item.icon = lines[6];
  for (int i = 0; i < kMenuPromptCount; ++i)
    form.item.prompts[static_cast<size_t>(i)] = lines[static_cast<size_t>(7 + i)];
  form.item.password = lines[11];  // the stored form, exactly as carried
  return true;
}

// The groups at positions first..last of the loaded menu move up one
// position: their files are renamed, highest first. On failure the renames
// done are put back and the message is shown.
bool ShiftGroupsUp(std::string_view menu, int first, int last) {
  // Goes from the highest position down because a group's new letter is the old letter of the next
  // position. With groups at 3 and 4, E becomes F first and then D can become E; the other way
  // round D would run into the existing E. Plain entries own no file and are skipped.
  for (int p = last; p >= first; --p) {
    if (!IsGroupItem(Slot(p)) || Slot(p).title.empty()) continue;
    std::string clash;
    DosError error =
        RenamePrefixedMenuFiles(MenuChildName(menu, p), MenuChildName(menu, p + 1), &clash);
    if (error != DosError::kNone) {
      // Puts back the groups above p, which have already moved, lowest first, so that each finds
      // its old letter free. It relies on the table still holding the old positions.
      for (int q = p + 1; q <= last; ++q) {
        if (IsGroupItem(Slot(q)) && !Slot(q).title.empty())
          RenamePrefixedMenuFiles(MenuChildName(menu, q + 1), MenuChildName(menu, q), nullptr);
      }
      ReportMenuWriteFailure(error, clash);
      return false;
    }
  }
  return true;
}

// Undoes a complete ShiftGroupsUp. The table must hold the menu as it was before the shift,
// because the positions of the groups are taken from it.
void ShiftGroupsBack(std::string_view menu, int first, int last) {
  for (int q = first; q <= last; ++q) {
    if (IsGroupItem(Slot(q)) && !Slot(q).title.empty())
      RenamePrefixedMenuFiles(MenuChildName(menu, q + 1), MenuChildName(menu, q), nullptr);
  }
}

// Saves an accepted form into the menu, for adding and editing alike.
int SaveForm(std::string_view menu, int position, MenuEntryForm form) {
  // The table is loaded afresh, as a dialog may have run since the caller read it. A position of 0
  // or more replaces that entry; a negative one adds.
  const int n = ReadMenuFile(menu);
  if (form.item.icon.empty()) form.item.icon = std::string(kDefaultEntryIcon);
  form.item.title = Trimmed(form.item.title);
  if (position >= 0) {
    if (position > n || Slot(position).title.empty()) return kEditUnchanged;
    Slot(position) = form.item;
    DosError error = WriteMenuFile(menu);
    if (error != DosError::kNone) {
      ReportMenuWriteFailure(error, "");
      return kEditUnchanged;
    }
    SaveMainConfig();
    return kEditLevelChanged;
  }
  // The position n is the last one in use, so the menu is full when n equals kMenuSlotCount - 1.
  // Passing this test also guarantees that slot n + 1 exists for the steps below.
  if (n >= kMenuSlotCount - 1) {
    Message(kMenuFullMessage, kMessageKind);
    return kEditUnchanged;
  }
  if (form.make_group) {
    const std::string child = MenuChildName(menu, n + 1);
    if (child.empty()) {
      Message(kGroupDepthMessage, kMessageKind);
      return kEditUnchanged;
    }
    const std::string child_file = MenuFileName(child);
    // A menu file that is already there under the new group's name stops the command; writing over
    // it would lose the entries it holds.
    if (FileExists(child_file) || MenuStems().count(child) != 0) {
      ReportMenuWriteFailure(DosError::kFileExists, child + std::string(kMenuFileExtension));
      return kEditUnchanged;
    }
    TextWriter writer;
    WriteLine(writer, MenuLineText(form.item));
    // The group's own menu, with the entry as its single line, is written before the parent names
    // it. If the parent then fails, the child file is deleted again, so neither exists without the
    // other.
    DosError error = WriteTemporaryFile(child_file, writer.text);
    if (error == DosError::kNone) {
      MenuItem group;
      group.title = Trimmed(form.group_name);
      group.kind = menu_kind::kGroup;
      Slot(n + 1) = group;
      error = WriteMenuFile(menu);
      if (error != DosError::kNone) DeleteFile(child_file);
    }
    if (error != DosError::kNone) {
      ReportMenuWriteFailure(error, "");
      return kEditUnchanged;
    }
    SaveMainConfig();
    return kEditLevelChanged;
  }
  // A new entry goes in before the menu's first group.
  int g = n + 1;
  for (int p = 0; p <= n; ++p) {
    if (IsGroupItem(Slot(p))) {
      g = p;
      break;
    }
  }
  // With last position 4 and the first group at 3, the files of groups 4 and 3 become those of 5
  // and 4, then the slots follow and the entry takes slot 3. Without groups g is n + 1, both loops
  // do nothing and the entry lands at the end. Files go first, because ShiftGroupsUp finds the
  // groups by their old slots.
  if (!ShiftGroupsUp(menu, g, n)) return kEditUnchanged;
  for (int p = n; p >= g; --p)
    Slot(p + 1) = Slot(p);
  Slot(g) = form.item;
  DosError error = WriteMenuFile(menu);
  if (error != DosError::kNone) {
    // The table is read again so the renames can be put back by position.
    ReadMenuFile(menu);
    ShiftGroupsBack(menu, g, n);
    ReportMenuWriteFailure(error, "");
    return kEditUnchanged;
  }
  SaveMainConfig();
  return kEditLevelChanged;
}

}  // namespace

// ---------------------------------------------------------------------------
// [SECTION] Commands
// ---------------------------------------------------------------------------

int EditMenuEntry(std::string_view menu, int position) {
  // Position -2 stands for the entry in the hand-over file, which is saved without a dialog or a
  // password question. Other negative positions add through the dialog, and 0 or more edits that
  // entry.
  if (position != -2 && !PasswordAllows()) return kEditUnchanged;
  const int n = ReadMenuFile(menu);
  MenuEntryForm form;
  if (position == -2) {
    if (n > kMenuSlotCount - 2) {
      // The hand-over file is removed on this path too, since ReadHandOver, which would otherwise
      // delete it, is not reached.
      DeleteFile(HandOverFileName());
      Message(kCannotAddMessage, kMessageKind);
      return kEditUnchanged;
    }
    if (!ReadHandOver(form)) {
      Message("The entry to be added could not be read.", kMessageKind);
      return kEditUnchanged;
    }
    const std::string problem = EntryFormProblem(form, menu, true);
    if (!problem.empty()) {
      Message(problem, kMessageKind);
      return kEditUnchanged;
    }
    return SaveForm(menu, -1, std::move(form));
  }
  const bool adding = position < 0;
  if (!adding) {
    if (position > n || Slot(position).title.empty()) return kEditUnchanged;
    if (IsGroupItem(Slot(position))) return kEditUnchanged;  // groups are renamed instead
    form.item = Slot(position);
  } else {
    if (n >= kMenuSlotCount - 1) {
      Message(kMenuFullMessage, kMessageKind);
      return kEditUnchanged;
    }
    form.item.kind = menu_kind::kDosProgram;
  }
  if (g_menu_edit_hooks.entry_dialog == nullptr) return kEditUnchanged;
  const int outcome = g_menu_edit_hooks.entry_dialog(menu, form, adding);
  // The menu name is passed without a leading "-", so DeleteMenuEntry still asks for confirmation.
  // The password rule was already met at the start of this command.
  if (outcome == kDialogDelete && !adding) return DeleteMenuEntry(menu, position);
  if (outcome != kDialogAccepted) return kEditUnchanged;
  form.item.password =
      PasswordToStore(form.item.password, form.password_touched, form.password_typed);
  // Overwrites the typed password with zeros once its stored form has been made. It has to stay
  // after PasswordToStore, which needs the text.
  form.password_typed.assign(form.password_typed.size(), '\0');
  return SaveForm(menu, adding ? -1 : position, std::move(form));
}

int RenameGroup(std::string_view menu, int position) {
  if (!PasswordAllows()) return kEditUnchanged;
  const int n = ReadMenuFile(menu);
  if (position < 0 || position > n || !IsGroupItem(Slot(position)) || Slot(position).title.empty())
    return kEditUnchanged;
  std::string title = Slot(position).title;
  if (g_menu_edit_hooks.rename_dialog == nullptr || !g_menu_edit_hooks.rename_dialog(title))
    return kEditUnchanged;
  // The dialog may have left another menu in the table, so it is loaded again. If the number of
  // entries differs, the position may mean another entry and the rename is given up.
  if (ReadMenuFile(menu) != n) return kEditUnchanged;
  Slot(position).title = Trimmed(title);
  DosError error = WriteMenuFile(menu);
  if (error != DosError::kNone) {
    ReportMenuWriteFailure(error, "");
    return kEditUnchanged;
  }
  SaveMainConfig();
  return kEditLevelChanged;
}

// An entry is added at its target first and removed here afterwards, so a cancelled choice leaves
// the original where it was. An entry travels through the hand-over file; a group is handed to the
// chooser by its menu name.
int MoveMenuEntry(std::string_view menu, int position) {
  if (!PasswordAllows()) return kEditUnchanged;
  const int n = ReadMenuFile(menu);
  if (position < 0 || position > n || Slot(position).title.empty()) return kEditUnchanged;
  if (g_menu_edit_hooks.choose_target == nullptr) return kEditUnchanged;
  if (!IsGroupItem(Slot(position))) {
    DosError error = WriteHandOver(Slot(position), "");
    if (error != DosError::kNone) {
      ReportMenuWriteFailure(error, std::string(kHandOverFile));
      return kEditUnchanged;
    }
    // The entry's full line is kept because its position alone may no longer find it after the
    // choice.
    const std::string original = MenuLineText(Slot(position));
    std::string source(menu);
    const int moved = g_menu_edit_hooks.choose_target(kChooseMoveEntry, source);
    DeleteFile(HandOverFileName());
    if (moved == 0) return kEditUnchanged;
    // Moved within its own menu to before a group that stood in front of
    // it: the old entry is one position further on now.
    int old_position = position;
    const int last = ReadMenuFile(source);
    // Say the entry stood at 2 behind a group at 1. SaveForm puts the new copy at 1, the group
    // moves to 2 and the old entry to 3: slot 2 differs from the kept line and slot 3 matches it,
    // so 3 is deleted. If slot 2 still matches, nothing was inserted in front and the position
    // holds.
    if (position + 1 <= last && MenuLineText(Slot(position)) != original &&
        MenuLineText(Slot(position + 1)) == original)
      old_position = position + 1;
    // The "-" stops the questions, as the user has already chosen. If the entry was the last one
    // of its group, the emptied group is removed with it.
    DeleteMenuEntry("-" + source, old_position);
    return kEditCloseAll;
  }
  std::string group = MenuChildName(menu, position);
  if (group.empty()) return kEditUnchanged;
  const int moved = g_menu_edit_hooks.choose_target(kChooseMoveGroup, group);
  if (moved == 0) return kEditUnchanged;
  // Deleting a group also deletes every menu file still under its old name, so a nonzero answer
  // from the chooser must mean that the menus are stored under their new place.
  DeleteMenuEntry("-" + std::string(menu), position);
  return kEditCloseAll;
}

// A leading "-" on the menu name makes the call quiet: questions are skipped, while failures are
// still told. The password rule is not applied here; the commands that lead here apply it
// beforehand.
int DeleteMenuEntry(std::string_view menu_argument, int position) {
  const bool quiet = !menu_argument.empty() && menu_argument.front() == '-';
  const std::string menu(quiet ? menu_argument.substr(1) : menu_argument);
  const int n = ReadMenuFile(menu);
  if (n < 0 || position < 0 || position > n || Slot(position).title.empty()) return kEditUnchanged;
  // Copied, not referenced, because the table is loaded again further down, with this menu or a
  // parent, while the title and kind are still needed.
  const MenuItem item = Slot(position);
  const bool group = IsGroupItem(item);
  if (IsRoot(menu) && n == 0) {
    Message(kLastRootItemMessage, kMessageKind);
    return kEditUnchanged;
  }
  if (!IsRoot(menu) && n == 0) {
    // The only entry of a group: the group goes instead, from the nearest
    // menu towards the root that holds more than this one entry.
    if (!quiet) {
      const std::string question =
          group ? "Remove group '" + item.title + "' ?"
                : "Removing item '" + item.title + "' will also remove the group, Continue?";
      if (!Ask(question)) return kEditUnchanged;
    }
    // Climbs one letter at a time. For menu "BCA" the first parent is "BC" with position 0, from
    // the letter A; if that holds nothing else, the next is "B" with position 2, from C. The first
    // parent with a second entry, or the root, loses that entry, and with it all menu files below.
    // If the root has just this one, the call refuses, so the root never becomes empty.
    for (size_t k = menu.size(); k-- > 0;) {
      const std::string parent = k == 0 ? std::string(kRootMenuName) : menu.substr(0, k);
      const int parent_last = ReadMenuFile(parent);
      if (parent_last > 0 || IsRoot(parent)) {
        const int result = DeleteMenuEntry("-" + parent, Upper(menu)[k] - 'A');
        return result == kEditUnchanged ? kEditUnchanged : kEditCloseAll;
      }
    }
    return kEditUnchanged;
  }
  if (!quiet) {
    if (!Ask((group ? "Remove group '" : "Remove item '") + item.title + "' ?"))
      return kEditUnchanged;
    if (group && DeepestMenuBelow(MenuChildName(menu, position)) >
                     static_cast<int>(MenuChildName(menu, position).size())) {
      if (!Ask("Warning!! " + item.title + " contains subgroups, continue?")) return kEditUnchanged;
    }
  }
  // The question boxes ran in between, so the shared table is loaded again before the groups are
  // looked at.
  ReadMenuFile(menu);
  // The later groups move down one letter, lowest first; a file in the way
  // (one that no entry owns) stops the command before anything is removed.
  const std::set<std::string> stems = MenuStems();
  for (int p = position + 1; p <= n; ++p) {
    if (!IsGroupItem(Slot(p))) continue;
    const int below = p - 1;
    // Tells whether the letter below will be free. Take an entry deleted at 1 with groups at 2 and
    // 3: group 2 needs letter B, which no group owned, so an existing B file blocks the command.
    // Group 3 needs C, which belongs to group 2 and is given up by it.
    const bool freed = below == position ? group : IsGroupItem(Slot(below));
    const std::string target = MenuChildName(menu, below);
    if (!freed && stems.count(target) != 0) {
      ReportMenuWriteFailure(DosError::kFileExists, target + std::string(kMenuFileExtension));
      return kEditUnchanged;
    }
  }
  if (group) {
    const std::string child = MenuChildName(menu, position);
    std::string failed;
    DosError failure = DosError::kNone;
    for (const std::string& stem : MenuStems()) {
      if (!StartsWith(stem, child)) continue;
      DosError error = DeleteFile(MenuFileName(stem));
      // A file that is already gone counts as deleted. The loop carries on after other errors, and
      // the last failure is the one shown. The entry then stays in the menu, so the group can
      // still be reached and the command repeated.
      if (error != DosError::kNone && error != DosError::kFileNotFound) {
        failure = error;
        failed = stem + std::string(kMenuFileExtension);
      }
    }
    if (failure != DosError::kNone) {
      Message("The group '" + item.title + "' could not be removed completely:||" + failed +
                  " could not be deleted (error " + std::to_string(static_cast<int>(failure)) +
                  ").",
              kMessageKind);
      return kEditUnchanged;
    }
  }
  ReadMenuFile(menu);
  // The slot is blanked but not closed up here; the table goes to WriteMenuFile with the gap in
  // it.
  Slot(position).title.clear();
  Slot(position).kind = menu_kind::kGroup;
  DosError error = WriteMenuFile(menu);
  if (error != DosError::kNone) {
    ReportMenuWriteFailure(error, "");
    return kEditUnchanged;
  }
  SaveMainConfig();
  return kEditLevelChanged;
}

// Whether the Applications command is offered depends on the root menu. The root is therefore
// loaded over the current menu, and the current menu is loaded back before the popup opens.
int MenuContextMenu(const std::string& menu, int position) {
  const int n = ReadMenuFile(menu);
  if (position < 0 || position > n || Slot(position).title.empty()) return kEditUnchanged;
  const bool group = IsGroupItem(Slot(position));
  if (g_menu_edit_hooks.context_menu == nullptr) return kEditUnchanged;
  // The Applications group of the root menu, and every menu inside it, can
  // be made again.
  const std::string root(kRootMenuName);
  const std::string upper = Upper(menu);
  bool applications = false;
  if (upper != root && !upper.empty()) {
    ReadMenuFile(root);
    // The first letter of a menu name is the position of its top-level group in the root: "C" and
    // "CAB" both lead to slot 2. The range is tested because the name comes from the caller.
    const int at = upper[0] - 'A';
    applications = at >= 0 && at < kMenuSlotCount && IsGroupItem(Slot(at)) &&
                   Slot(at).title == kApplicationsGroupTitle;
  } else {
    applications = group && Slot(position).title == kApplicationsGroupTitle;
  }
  ReadMenuFile(menu);
  // The answers are the indexes of the popup lines set in RunContextMenu; the two must be changed
  // together. Other values, such as that of a closed popup, change nothing.
  switch (g_menu_edit_hooks.context_menu(group, applications)) {
    case 0:
      if (n >= kMenuSlotCount - 1) {
        Message(kMenuFullMessage, kMessageKind);
        return kEditUnchanged;
      }
      return EditMenuEntry(menu, -1);
    case 1:
      return group ? RenameGroup(menu, position) : EditMenuEntry(menu, position);
    case 2:
      return MoveMenuEntry(menu, position);
    case 3:
      if (!PasswordAllows()) return kEditUnchanged;
      return DeleteMenuEntry(menu, position);
    case 4:
      if (!PasswordAllows()) return kEditUnchanged;
      return RemakeApplicationsGroup(ReadDesktopApplications());
    default:
      return kEditUnchanged;
  }
}

// Finds the group by its title in the root, the last one if several match, or plans a new one at
// the end. The new menus are worked out before anything is deleted, so finding no applications
// leaves the old group as it was.
int RemakeApplicationsGroup(const std::vector<DesktopApplication>& apps) {
  const std::string root(kRootMenuName);
  const int n = ReadMenuFile(root);
  int position = -1;
  for (int p = 0; p <= n; ++p)
    if (IsGroupItem(Slot(p)) && Slot(p).title == kApplicationsGroupTitle) position = p;
  const bool added = position < 0;
  if (added) {
    if (n >= kMenuSlotCount - 1) {
      Message(kMenuFullMessage, kMessageKind);
      return kEditUnchanged;
    }
    position = n + 1;
  }
  const std::string group = MenuChildName(root, position);
  const std::vector<MenuSection> menus = ApplicationsMenus(group, apps, g_config.default_item_icon);
  if (menus.empty()) {
    Message(kNoApplicationsMessage, kMessageKind);
    return kEditUnchanged;
  }
  // Only the group's own menus are replaced; the rest of the menu stays.
  for (const std::string& stem : MenuStems()) {
    if (StartsWith(stem, group)) DeleteFile(MenuFileName(stem));
  }
  for (const MenuSection& section : menus) {
    std::string text;
    for (const std::string& line : section.lines)
      text += line + "\r\n";
    const DosError error = WriteFileAtomic(MenuFileName(section.name), text);
    if (error != DosError::kNone) {
      ReportMenuWriteFailure(error, "");
      // Old menus are already deleted at this point, so the result asks for all menus to be closed
      // even though the write failed.
      return kEditCloseAll;
    }
  }
  // A new group gets its root entry after its menus have been written, so a failure above does not
  // leave the root naming a group that is incomplete.
  if (added) {
    ReadMenuFile(root);
    Slot(position) = MenuItem{};
    Slot(position).title = kApplicationsGroupTitle;
    Slot(position).kind = menu_kind::kGroup;
    const DosError error = WriteMenuFile(root);
    if (error != DosError::kNone) {
      ReportMenuWriteFailure(error, "");
      return kEditCloseAll;
    }
  }
  SaveMainConfig();
  return kEditCloseAll;
}

namespace {

int StartMenuEditHook(const std::string& menu, int position) {
  return MenuContextMenu(menu, position);
}

}  // namespace

// Until this has run, the Start menu's edit_entry hook does not lead here.
void RegisterMenuEditor() {
  g_start_menu_hooks.edit_entry = StartMenuEditHook;
}

// ---------------------------------------------------------------------------
// [SECTION] The dialogs
// ---------------------------------------------------------------------------

namespace {

constexpr int kEditX1 = 120, kEditY1 = 97, kEditX2 = 485, kEditY2 = 400;
// The part of the entry dialog that a FileMan shortcut has no use for. A region must lie wholly
// inside this box to be hidden.
constexpr int kHideX1 = 122, kHideY1 = 225, kHideX2 = 478, kHideY2 = 369;
constexpr int kIconX = 132, kIconY = 373;
constexpr int kHelpX = 230, kHelpY = 170;
constexpr int kBrowseX = 130, kBrowseY = 120;

// Regions of the entry dialog.
constexpr int kTitleField = 0, kPasswordField = 2, kCommandField = 3, kFirstPromptField = 6,
              kGroupBox = 12, kGroupField = 13, kKindList = 16, kCommandLabel = 20,
              kBrowseRegion = 47;
// Event codes.
constexpr int kOkCode = 13, kCancelCode = 27, kHelpCode = 72, kHelpCode2 = 59, kIconCode = 18,
              kDeleteCode = 19, kBrowseCode = 17, kPasswordCode = 2, kGroupBoxCode = 12;

constexpr std::string_view kKindStore = "oveditdd.tmp";
// The order is the list's numbering from 1: WriteKindStore uses it for the record keys, KindIndex
// returns it, and RunEntryDialog stores the chosen number directly as the entry's kind. The
// menu_kind values have to agree with it.
constexpr std::array<std::string_view, 3> kKindNames = {"DOS program", "Orvane program",
                                                        "FileMan shortcut"};

HitRegion& Region(int n) {
  return g_overlay.regions[static_cast<size_t>(n)];
}

void SetField(int n, const std::string& text) {
  Region(n).label = text;
  Region(n).value = 1;
  Region(n).redraw = 1;
}

// The drop-down's list store: the three kinds.
bool WriteKindStore() {
  std::string bytes;
  for (size_t i = 0; i < kKindNames.size(); ++i) {
    ItemRecord record;
    SetRecordText(record, 0, kKindNames[i]);
    record.key = static_cast<int16_t>(i + 1);
    const ItemRecordBytes encoded = EncodeItemRecord(record);
    bytes.append(reinterpret_cast<const char*>(encoded.data()), encoded.size());
  }
  return WriteFileAtomic(g_settings.program_directory + std::string(kKindStore), bytes) ==
         DosError::kNone;
}

// The regions a FileMan shortcut hides, with what they held.
struct HiddenRegions {
  std::array<bool, kRegionCount> hidden{};
  std::array<HitRegion, kRegionCount> kept{};
  bool active = false;
};

bool InsideHideArea(const HitRegion& r) {
  return r.kind != kind::kWindowBackground && r.kind != kind::kShadow &&
         !(r.x1 == 0 && r.y1 == 0 && r.x2 == 0 && r.y2 == 0) && r.x1 >= kHideX1 &&
         r.y1 >= kHideY1 && r.x2 <= kHideX2 && r.y2 <= kHideY2;
}

// Paints straight to the screen and not through a region, so the dialog calls it again after a box
// or the icon editor may have covered it. An empty icon text shows the default icon, which is also
// what SaveForm would store. The drawing stays between PollEvent(2) and PollEvent(4).
void DrawIconPreview(const std::string& icon) {
  PollEvent(2);
  const int background = RoleColour(role::kWindowBgrd);
  FillBox(kIconX - 1, kIconY - 1, kIconX + 20, kIconY + 20, background);
  // A sunken well, so that an icon of a few pixels still reads as one. Its
  // lit edges are white, or light grey on a white window, where white
  // would not show.
  const int lit = background == 15 ? 7 : 15;
  DrawLine(kIconX - 2, kIconY - 2, kIconX + 21, kIconY - 2, 8);
  DrawLine(kIconX - 2, kIconY - 2, kIconX - 2, kIconY + 21, 8);
  DrawLine(kIconX - 1, kIconY + 21, kIconX + 21, kIconY + 21, lit);
  DrawLine(kIconX + 21, kIconY - 1, kIconX + 21, kIconY + 21, lit);
  DrawIcon(icon.empty() ? std::string(kDefaultEntryIcon) : icon, kIconX, kIconY,
           RoleColour(role::kWindowText));
  PollEvent(4);
}

// Does nothing when the layout already fits, so the dialog can call it on every pass of its loop.
// Hidden regions are kept whole, with their text, and replaced by empty ones; choosing another
// kind brings them back with what was typed.
void LayOutForKind(HiddenRegions& hide, bool shortcut) {
  if (shortcut == hide.active) return;
  if (shortcut) {
    for (int n = 0; n < kRegionCount; ++n) {
      // The focus goes to the title whichever field had it, so it cannot stay on a region that is
      // about to be emptied.
      if (n == g_overlay.focused_field && n != kTitleField) g_overlay.focused_field = kTitleField;
      if (!InsideHideArea(Region(n))) continue;
      hide.kept[static_cast<size_t>(n)] = Region(n);
      hide.hidden[static_cast<size_t>(n)] = true;
      Region(n) = HitRegion{};
    }
    PollEvent(2);
    FillBox(kHideX1, kHideY1, kHideX2, kHideY2, RoleColour(role::kWindowBgrd));
    PollEvent(4);
  } else {
    for (int n = 0; n < kRegionCount; ++n) {
      if (!hide.hidden[static_cast<size_t>(n)]) continue;
      Region(n) = hide.kept[static_cast<size_t>(n)];
      Region(n).redraw = 1;
      hide.hidden[static_cast<size_t>(n)] = false;
    }
  }
  hide.active = shortcut;
  Region(kCommandLabel).label = shortcut ? "FileSpec:" : "Command1:";
  Region(kCommandLabel).redraw = 1;
  PollEvent(2);
  FillBox(Region(kCommandLabel).x1, Region(kCommandLabel).y1 - 12, Region(kCommandLabel).x2,
          Region(kCommandLabel).y1 + 3, RoleColour(role::kWindowBgrd));
  PollEvent(4);
}

// The masked password field: asterisks, and a bar while it takes keys.
void ShowPasswordField(const MenuEntryForm& form, bool typing) {
  std::string shown;
  if (!form.password_touched) {
    shown = form.item.password.empty() ? "" : std::string(kPasswordPlaceholder);
  } else {
    shown.assign(form.password_typed.size(), '*');
  }
  if (typing) shown += '_';
  SetField(kPasswordField, shown);
}

int KindIndex(double kind) {
  if (kind == menu_kind::kOrvaneProgram) return 2;
  if (kind == menu_kind::kFileManShortcut) return 3;
  return 1;
}

// Fills the layout's regions from the form, then runs the event loop until OK, Cancel or Delete.
// The form receives the fields on OK alone, but a new icon and the password keys go into it at
// once; EditMenuEntry ignores them when the outcome is not an acceptance.
int RunEntryDialog(std::string_view menu, MenuEntryForm& form, bool adding) {
  if (!WriteKindStore()) return kDialogCancelled;
  KeptOverlay beneath = KeepOverlay(adding ? "ovedited" : "oveditad");
  KeptScreenArea screen = KeepScreenArea("edit.tmp", kEditX1, kEditY1, kEditX2, kEditY2);
  // Shared by the failed load and the normal end. The text fields are emptied before the kept
  // overlay and screen come back, and the list file is removed.
  auto close = [&]() {
    for (int n = 0; n < kRegionCount; ++n) {
      if (Region(n).kind == kind::kTextField) Region(n).label.clear();
    }
    PutBackOverlay(beneath);
    PutBackScreenArea(screen);
    DeleteFile(g_settings.program_directory + std::string(kKindStore));
  };
  if (MouseOverlay(adding ? "ovedited" : "oveditad", 8) != DosError::kNone) {
    close();
    Message("The entry dialog could not be loaded.", kMessageKind);
    return kDialogCancelled;
  }
  if (g_menu_edit_hooks.choose_program == nullptr) {
    // Without a file dialog the command line takes the button's place.
    Region(kCommandField).x2 = Region(kBrowseRegion).x2;
    Region(kBrowseRegion) = HitRegion{};
  }
  SetField(kTitleField, form.item.title);
  for (int i = 0; i < kMenuCommandCount; ++i)
    SetField(kCommandField + i, form.item.commands[static_cast<size_t>(i)]);
  for (int i = 0; i < kMenuPromptCount; ++i)
    SetField(kFirstPromptField + i, form.item.prompts[static_cast<size_t>(i)]);
  if (adding) {
    SetField(kGroupField, form.group_name);
    Region(kGroupBox).value = form.make_group ? 1 : 0;
  }
  Region(kKindList).state = static_cast<int16_t>(KindIndex(form.item.kind));
  Region(kKindList).label = std::string(kKindStore);
  Region(kPasswordField).state = 1;  // display only: the dialog collects the keys
  bool typing = false;
  ShowPasswordField(form, typing);
  g_overlay.focused_field = kTitleField;
  g_overlay.caret_offset = 0;
  HiddenRegions hide;
  PollEvent(3);
  LayOutForKind(hide, KindIndex(form.item.kind) == 3);
  PollEvent(3);
  DrawIconPreview(form.item.icon);
  EditTextField(field_command::kFocus, 0);
  int outcome = kDialogCancelled;
  for (;;) {
    const int code = PollEvent(0);
    const std::string key = g_events.last_key;
    // While the password takes keys no field has the focus. A field getting it again, by a click
    // for instance, means the user has left the password, and the bar is taken away.
    if (typing && g_overlay.focused_field >= 0) {
      typing = false;
      ShowPasswordField(form, typing);
    }
    if (code == kPasswordCode) {
      typing = true;
      // With no focused field, the keys are left for this loop to collect instead of going into a
      // text field.
      g_overlay.focused_field = -1;
      ShowPasswordField(form, typing);
      continue;
    }
    if (typing && code == 0 && !key.empty()) {
      const unsigned char c = static_cast<unsigned char>(key[0]);
      if (key == "\b") {
        // Backspace on an untouched password clears it as a whole, since the stored form cannot be
        // edited character by character. Accepting the dialog then removes the password.
        if (!form.password_touched) {
          form.password_touched = true;
          form.password_typed.clear();
        } else if (!form.password_typed.empty()) {
          form.password_typed.pop_back();
        }
      } else if (key.size() == 1 && c >= 32 && c <= 126 && c != ',') {
        if (!form.password_touched) {
          form.password_touched = true;
          form.password_typed.clear();
        }
        SelectFontAssignment(kTextFieldFontSlot);
        // Measures the asterisks that would be shown with one more character. A character that no
        // longer fits between the field's edges is dropped, so the field's width limits the
        // password's length.
        if (TextWidth(std::string(form.password_typed.size() + 1, '*')) <
            Region(kPasswordField).x2 - Region(kPasswordField).x1 - 14)
          form.password_typed += key;
      }
      ShowPasswordField(form, typing);
      continue;
    }
    // State 0, where the list gives no choice, counts as 1, the DOS program.
    const int kind_index = Region(kKindList).state == 0 ? 1 : Region(kKindList).state;
    LayOutForKind(hide, kind_index == 3);
    // Tells the user at once that the menu is too deep and unticks the box. EntryFormProblem makes
    // the same test again on OK.
    if (code == kGroupBoxCode && adding && Region(kGroupBox).value == 1 && !IsRoot(menu) &&
        menu.size() > 3) {
      Message(kGroupDepthMessage, kMessageKind);
      Region(kGroupBox).value = 0;
      Region(kGroupBox).redraw = 1;
    } else if (code == kIconCode) {
      if (g_menu_edit_hooks.edit_icon == nullptr) {
        Message("No icon editor is available in this version.", kMessageKind);
      } else {
        std::string icon = g_menu_edit_hooks.edit_icon(form.item.icon);
        // An empty answer means that the icon came back unchanged, so the old text is kept.
        if (!icon.empty()) form.item.icon = icon;
      }
      DrawIconPreview(form.item.icon);
    } else if (code == kBrowseCode && g_menu_edit_hooks.choose_program != nullptr) {
      std::string chosen = g_menu_edit_hooks.choose_program(Region(kCommandField).label);
      if (!chosen.empty()) {
        if (chosen.find('"') != std::string::npos || chosen.find('\r') != std::string::npos ||
            chosen.find('\n') != std::string::npos) {
          Message("That file's name cannot be stored in a command line.", kMessageKind);
        } else {
          // A name with a blank is put in double quotes to stay one word in the command line:
          // C:\MY DIR\A.EXE is stored with quotes, C:\A.EXE without. This is also why a name that
          // holds a quote itself was refused above.
          SetField(kCommandField,
                   chosen.find(' ') != std::string::npos ? '"' + chosen + '"' : chosen);
        }
      }
    } else if (code == kDeleteCode && !adding) {
      outcome = kDialogDelete;
      break;
    } else if (code == kHelpCode || code == kHelpCode2) {
      ShowHelpAt(adding ? "Add Menu Item" : "Edit Menu Item", kHelpX, kHelpY);
      DrawIconPreview(form.item.icon);
    } else if (code == kCancelCode) {
      break;
    } else if (code == kOkCode) {
      // The fields are gathered in a copy and checked there; after a problem the form is as before
      // and the dialog goes on with the user's text still in its regions.
      MenuEntryForm checked = form;
      checked.item.title = Region(kTitleField).label;
      for (int i = 0; i < kMenuCommandCount; ++i) {
        // For a shortcut just the first command counts. The other commands, the prompts and the
        // group are hidden then and are saved as empty, even if the entry had them before.
        const bool shown = i == 0 || !hide.active;
        checked.item.commands[static_cast<size_t>(i)] =
            shown ? Region(kCommandField + i).label : std::string();
      }
      for (int i = 0; i < kMenuPromptCount; ++i) {
        checked.item.prompts[static_cast<size_t>(i)] =
            hide.active ? std::string() : Region(kFirstPromptField + i).label;
      }
      checked.item.kind = kind_index;
      if (adding && !hide.active) {
        checked.make_group = Region(kGroupBox).value == 1;
        checked.group_name = Region(kGroupField).label;
      } else {
        checked.make_group = false;
      }
      const std::string problem = EntryFormProblem(checked, menu, adding);
      if (!problem.empty()) {
        Message(problem, kMessageKind);
        DrawIconPreview(form.item.icon);
        continue;
      }
      form = std::move(checked);
      outcome = kDialogAccepted;
      break;
    }
  }
  close();
  return outcome;
}

// Changes the title only when it returns true. An empty or unfit name is told and the dialog stays
// open with the typed text.
bool RunRenameDialog(std::string& title) {
  KeptOverlay beneath = KeepOverlay("groupren");
  KeptScreenArea screen = KeepScreenArea("groupren.tmp", 150, 180, 454, 290);
  if (MouseOverlay("groupren", 8) != DosError::kNone) {
    PutBackOverlay(beneath);
    PutBackScreenArea(screen);
    Message("The rename dialog could not be loaded.", kMessageKind);
    return false;
  }
  SetField(0, title);
  g_overlay.focused_field = 0;
  g_overlay.caret_offset = 0;
  PollEvent(3);
  EditTextField(field_command::kFocus, 0);
  EditTextField(79, 1);  // End
  bool accepted = false;
  for (;;) {
    const int code = PollEvent(0);
    if (code == kCancelCode) break;
    if (code == kHelpCode2 || code == kHelpCode) ShowHelpAt("Rename Group", 100, 200);
    if (code != kOkCode) continue;
    const std::string typed = Region(0).label;
    std::string problem = Trimmed(typed).empty() ? std::string(kEmptyRenameMessage)
                                                 : NameProblem(typed, "group name");
    if (!problem.empty()) {
      Message(problem, kMessageKind);
      continue;
    }
    title = Trimmed(typed);
    accepted = true;
    break;
  }
  Region(0).label.clear();
  PutBackOverlay(beneath);
  PutBackScreenArea(screen);
  return accepted;
}

// The popup lines are shared by the whole program, so they are cleared before use, which also
// drops a leftover fifth line, and again afterwards. The fifth line exists only when the
// Applications group can be made again.
int RunContextMenu(bool group, bool applications) {
  ClearPopupItems();
  g_menus.popup_items[0] = "Add New Item/Group";
  g_menus.popup_items[1] = group ? "Rename Group" : "Edit Current Item";
  g_menus.popup_items[2] = group ? "Move Group" : "Move Current Item";
  g_menus.popup_items[3] = group ? "Delete Group" : "Delete Current Item";
  if (applications) g_menus.popup_items[4] = std::string(kRemakeApplicationsItem);
  const int chosen = PopupMenu("");
  ClearPopupItems();
  return chosen;
}

bool AskSystemPassword() {
  // A local copy is passed, so the configured password stays as it is whatever the call does with
  // its argument.
  std::string expected = g_config.system_password;
  return AskPassword(expected, "") == 1;
}

// The icon editor on an entry's icon text; "" when it came back unchanged.
std::string EditEntryIcon(const std::string& icon) {
  int width = 0, height = 0;
  std::string edited = EditIcon(icon, kIconTextMode, width, height);
  return edited == icon ? std::string() : edited;
}

// Browse: the file dialog choosing a program, starting in the directory of
// the command line when it names one, else in the program directory.
std::string BrowseForProgram(const std::string& current) {
  return BrowseForProgramOf(current, kBrowseX, kBrowseY);
}

// Builds the table of real dialogs. ResetMenuEditHooks uses it as well, to put them back after
// hooks have been replaced.
MenuEditHooks DefaultMenuEditHooks() {
  MenuEditHooks hooks;
  hooks.message = MessageBox;
  hooks.system_password = AskSystemPassword;
  hooks.context_menu = RunContextMenu;
  hooks.entry_dialog = RunEntryDialog;
  hooks.rename_dialog = RunRenameDialog;
  hooks.choose_target = ChooseMenuTarget;
  hooks.edit_icon = EditEntryIcon;
  hooks.choose_program = BrowseForProgram;
  return hooks;
}

}  // namespace
