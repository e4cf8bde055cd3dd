/*
 * Lets the user pick a Start-menu folder or program from a list and files a new or moved entry
 * there. A chooser dialog shows lines gathered from the menu files, and each line carries a
 * reference that names a menu by its path of letters. OK passes the chosen reference on to be
 * carried out: an added item is first built from file manager data and put in the hand-over file,
 * then inserted by the menu editor, while a moved group has its menu files renamed. Reading a menu
 * replaces the shared g_start_menu, so whatever is needed from one menu must be copied before the
 * next is read. A result of 0 from the carrying-out step keeps the dialog open.
 */
#include "editors/addtomenu.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "assoc/store.h"
#include "common/item_buffer.h"
#include "common/item_record.h"
#include "common/settings.h"
#include "editors/menuedit.h"
#include "fileman/listing.h"
#include "fileman/window.h"
#include "platform/dos.h"
#include "platform/input.h"
#include "platform/screen.h"
#include "shell/config.h"
#include "toolkit/events.h"
#include "toolkit/fonts.h"
#include "toolkit/help.h"
#include "toolkit/icons.h"
#include "toolkit/listbox.h"
#include "toolkit/msgbox.h"
#include "toolkit/overlays.h"
#include "toolkit/regions.h"
#include "toolkit/textfield.h"

// [SECTION] Lines and entries
// [SECTION] Carrying out OK
// [SECTION] The dialog

AddToMenuHooks g_add_to_menu_hooks;

namespace {

// Strips blanks only, not tabs. A text of nothing but blanks gives an empty string, which the
// callers take as "nothing typed".
std::string Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  // The cast to unsigned char matters: characters above 127 may be negative as char, and
  // std::tolower is undefined for such values.
  for (char& c : lower)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

// Without a message hook the text is dropped and 0 is returned, so callers must not rely on the
// user having seen it.
int Message(std::string_view text) {
  if (g_menu_edit_hooks.message == nullptr) return 0;
  return g_menu_edit_hooks.message(text, kMessageKind);
}

bool HasLineBreakOrQuote(std::string_view text) {
  return text.find_first_of("\r\n\"") != std::string_view::npos;
}

std::string Quoted(std::string_view path) {
  return "\"" + std::string(path) + "\"";
}

// Turns "C:\TOOLS\" into "C:\TOOLS", but also "C:\" into "C:", which names a drive and not its
// root. The "cd" lines below are therefore made only for paths longer than a bare root.
std::string WithoutLastBackslash(std::string_view directory) {
  if (!directory.empty() && directory.back() == '\\') directory.remove_suffix(1);
  return std::string(directory);
}

// Selects the text field's font before fitting, so the cut suits the place where the title is
// edited. That font stays selected after the call.
std::string FitWidth(std::string_view text, int width) {
  SelectFontAssignment(kTextFieldFontSlot);
  return FitText(text, width);
}

}  // namespace

// ---------------------------------------------------------------------------
// [SECTION] Lines and entries
// ---------------------------------------------------------------------------

std::vector<ChooserLine> ChooserLines(int mode) {
  // The order of the finished vector is a contract: the dialog stores the lines in this order and
  // uses the list's 1-based position to find them again.
  std::vector<ChooserLine> lines;
  Result<std::vector<DirEntry>> listed =
      ListDirectory(g_settings.work_directory + "*" + std::string(kMenuFileExtension), 0);
  std::vector<std::string> menus;
  if (listed.ok()) {
    const size_t extension = kMenuFileExtension.size();
    for (const DirEntry& entry : listed.value) {
      // A name no longer than the extension has no stem, and the subtraction in the next line
      // would wrap round for a shorter one.
      if (entry.name.size() <= extension) continue;
      std::string stem = Upper(entry.name.substr(0, entry.name.size() - extension));
      if (IsMenuName(stem)) menus.push_back(std::move(stem));
    }
  }
  std::sort(menus.begin(), menus.end());
  // A group's menu comes after its parent's, so each line's group title is
  // known when the line is listed.
  std::map<std::string, std::string> group_titles;
  std::vector<std::string> line_groups;
  for (const std::string& menu : menus) {
    // The return value is the index of the last entry, not a count, hence the "<=" in the loop.
    // The entries land in g_start_menu and are valid until the next menu is read, so titles are
    // copied out.
    const int n = ReadMenuFile(menu);
    for (int p = 0; p <= n; ++p) {
      const MenuItem& item = g_start_menu.items[static_cast<size_t>(p)];
      if (item.title.empty()) continue;
      const bool group = IsGroupItem(item);
      if (group) {
        // The key is the name of the group's own menu: entry 2 of menu "B" is "BC", and entry 2 of
        // the root is just "C". When menu "BC" is read later, its title is found under that name.
        group_titles[(menu == kRootMenuName ? std::string() : menu) + static_cast<char>('A' + p)] =
            item.title;
      }
      // Program mode lists entries that can be run and leaves out groups and file manager
      // shortcuts; the other modes list groups only, as possible targets.
      const bool wanted =
          mode == kChoosePrograms ? !group && item.kind != menu_kind::kFileManShortcut : group;
      if (!wanted) continue;
      std::string reference = menu + static_cast<char>('A' + p);
      // A target reference must be a menu name, so a root group's "0B" becomes "B". Program
      // references keep the "0", because there the text before the last letter tells which menu
      // the entry is in.
      if (mode != kChoosePrograms && reference.size() > 1 && reference.front() == '0')
        reference.erase(0, 1);
      lines.push_back({item.title, std::move(reference)});
      const auto parent = group_titles.find(menu);
      line_groups.push_back(parent == group_titles.end() ? std::string() : parent->second);
    }
  }
  // Titles that occur more than once name the group they are in, so that
  // the user can tell them apart.
  std::map<std::string, int> title_count;
  for (const ChooserLine& line : lines)
    ++title_count[line.title];
  // The counts were taken before any title changed, and each line is looked up under its unchanged
  // title, so both lines of a pair get their suffix. Entries without a known parent title, such as
  // those of the root, stay as they are.
  for (size_t i = 0; i < lines.size(); ++i) {
    if (title_count[lines[i].title] > 1 && !line_groups[i].empty())
      lines[i].title += " (in " + line_groups[i] + ")";
  }
  // A stable sort keeps lines with equal titles in menu order.
  std::stable_sort(lines.begin(), lines.end(), [](const ChooserLine& a, const ChooserLine& b) {
    return CompareSortText(a.title, b.title) < 0;
  });
  // Inserted after sorting so that the root folder stays the first line whatever its text. It is
  // also missing from the duplicate count.
  if (mode != kChoosePrograms)
    lines.insert(lines.begin(), {std::string(kRootFolderLine), std::string(kRootMenuName)});
  return lines;
}

// Proposes the title. A negative key with a type text other than the two program types uses that
// type text; otherwise the shown name is taken, or the file name if that is empty.
std::string StartTitle(int mode, const MenuAddSource& source) {
  if (mode == kChooseAddShortcut) return FitWidth(Lower(source.directory), 102);
  if (source.key < 0 && source.type_text != "Program File" && source.type_text != "Batch File" &&
      !source.type_text.empty())
    return source.type_text;
  return source.shown_name.empty() ? source.file_name : source.shown_name;
}

// Returns an empty string on success and otherwise a text to show the user. The item is reset at
// the start and may be half filled after a failure, so use it only when the result is empty.
std::string BuildFileManagerEntry(int mode, const MenuAddSource& source, std::string_view title,
                                  MenuItem& item) {
  item = MenuItem{};
  std::string shown = Trimmed(title);
  if (shown.empty()) {
    shown = mode == kChooseAddShortcut ? FitWidth(Lower(source.directory), 105)
                                       : Trimmed(StartTitle(mode, source));
  }
  std::string problem = NameProblem(shown, "title");
  if (!problem.empty()) return problem;
  item.title = shown;
  // The paths are put between double quotes and each command is a single line, so either kind of
  // character would break the stored entry.
  if (HasLineBreakOrQuote(source.directory) || HasLineBreakOrQuote(source.target_directory) ||
      HasLineBreakOrQuote(source.file_name) || HasLineBreakOrQuote(source.assoc_directory)) {
    return "The name holds a line break or a double quote,||so it cannot be stored in the Start "
           "menu.";
  }
  if (mode == kChooseAddShortcut) {
    // The directory is joined without a separator here and below, so it must end in a backslash:
    // "C:\DOCS\" gives "c:\docs\*.*".
    item.commands[0] = Lower(source.directory) + "*.*";
    item.kind = menu_kind::kFileManShortcut;
    item.icon = g_config.default_item_icon;
  } else {
    const std::string full_path = Quoted(Lower(source.directory) + source.file_name);
    // A positive key is the number of an association record: the entry then starts the associated
    // program with the file as its argument. Other keys mean that the file itself is run.
    if (source.key > 0) {
      item.commands[0] = source.assoc_directory.substr(0, 2);
      // The first command switches the drive and the second the directory. "C:\" has three
      // characters and needs no "cd"; "C:\TOOLS\" gives "C:" and "cd c:\tools".
      if (source.assoc_directory.size() > 3)
        item.commands[1] = "cd " + Lower(WithoutLastBackslash(source.assoc_directory));
      const std::string& parameters = source.assoc_parameters;
      std::string command = source.assoc_program;
      // Parameters without a "%" are passed unchanged, with the quoted file path added after them.
      if (parameters.find('%') == std::string::npos) {
        if (!parameters.empty()) command += " " + parameters;
        command += " " + full_path;
      } else {
        command += " ";
        // "%S" and "%T", in either case, become the quoted source and target directories, and any
        // other "%" becomes the file's path. With target "C:\OUT\" and file "A.TXT" in "C:\DOCS\",
        // the parameters "-d %t %" give -d "c:\out" "c:\docs\A.TXT".
        for (size_t i = 0; i < parameters.size(); ++i) {
          if (parameters[i] != '%') {
            command += parameters[i];
            continue;
          }
          const char next =
              i + 1 < parameters.size()
                  ? static_cast<char>(std::toupper(static_cast<unsigned char>(parameters[i + 1])))
                  : '\0';
          if (next == 'S') {
            command += Quoted(Lower(WithoutLastBackslash(source.directory)));
            ++i;
          } else if (next == 'T') {
            command += Quoted(Lower(WithoutLastBackslash(source.target_directory)));
            ++i;
          } else {
            // The index is not moved on here, so the character after the "%" is kept and follows
            // the path.
            command += full_path;
          }
        }
      }
      item.commands[2] = command;
      item.kind = menu_kind::kDosProgram;
      item.icon = source.assoc_icon;
    } else {
      item.commands[0] = source.directory.substr(0, 2);
      if (source.directory.size() >= 4)
        item.commands[1] = "cd " + Lower(WithoutLastBackslash(source.directory));
      // A program of the current directory is named by a path, so that the
      // command interpreter does not look for it along the search path.
      item.commands[2] = "./" + Quoted(source.file_name);
      item.kind = source.key == -3 ? menu_kind::kOrvaneProgram : menu_kind::kDosProgram;
      item.icon = source.icon;
    }
    // Reached when no icon could be captured for the file or its association, as IconTextOf then
    // gives an empty text.
    if (item.icon.empty()) item.icon = g_config.default_item_icon;
  }
  problem = MenuItemProblem(item);
  if (!problem.empty()) return problem;
  return {};
}

// ---------------------------------------------------------------------------
// [SECTION] Carrying out OK
// ---------------------------------------------------------------------------

namespace {

// Moves a group by renaming its menu files and appending its entry to the target menu. Returns 0
// if nothing was moved, 1 if the target's name is shorter than the group's old name, and 2
// otherwise. The old entry is still in place on return.
int MoveGroupInto(const std::string& folder, const std::string& group_name) {
  const std::string g = Upper(group_name);
  const std::string h = Upper(folder);
  const bool root = h == kRootMenuName;
  // A menu name contains the names of the groups above it, so a target that begins with the
  // group's name lies inside it: moving "B" into "BC" would cut the branch off from the root.
  if (!root && StartsWith(h, g) && g.size() < h.size()) {
    Message(kIntoSubFolderMessage);
    return 0;
  }
  if (g == h) {
    Message(kIntoItselfMessage);
    return 0;
  }
  // The group is already in the target if its name is the target's plus one letter, or a single
  // letter when the target is the root.
  if ((root && g.size() == 1) || (!root && g.size() == h.size() + 1 && StartsWith(g, h))) {
    Message(kPointlessMessage);
    return 0;
  }
  // The last index plus one is the slot the group will take, and also gives its new last letter.
  const int count = ReadMenuFile(h) + 1;
  if (count > kMenuSlotCount - 1) {
    Message(kTargetFullMessage);
    return 0;
  }
  const std::string n = (root ? std::string() : h) + static_cast<char>('A' + count);
  // The depth below the group is kept, so its deepest name grows by the same amount as its own. If
  // the deepest length under "B" is 3 and the new name is "ADA", the result is 3 + 3 - 1 = 5
  // levels.
  if (static_cast<int>(n.size()) + DeepestMenuBelow(g) - static_cast<int>(g.size()) >
      kMaxGroupLevels) {
    Message(kMoveTooDeepMessage);
    return 0;
  }
  const std::string parent = g.size() == 1 ? std::string(kRootMenuName) : g.substr(0, g.size() - 1);
  const int parent_last = ReadMenuFile(parent);
  const int position = g.back() - 'A';
  // Guards against a name that no longer matches the menu on disk. It ends without a message.
  if (position > parent_last || !IsGroupItem(g_start_menu.items[static_cast<size_t>(position)]))
    return 0;
  // A copy, not a reference, because reading the target menu below overwrites g_start_menu.
  const MenuItem entry = g_start_menu.items[static_cast<size_t>(position)];
  std::string clash;
  // The files are renamed before the target menu gets its entry, so a name clash stops the move
  // while the menus still hold their old contents.
  DosError error = RenamePrefixedMenuFiles(g, n, &clash);
  if (error != DosError::kNone) {
    ReportMenuWriteFailure(error, clash);
    return 0;
  }
  // The buffer still holds the parent menu, so the target must be read again before its slot is
  // filled and it is written.
  ReadMenuFile(h);
  g_start_menu.items[static_cast<size_t>(count)] = entry;
  error = WriteMenuFile(h);
  if (error != DosError::kNone) {
    // Undoes the renaming, since the old entry still refers to the files by their former names.
    RenamePrefixedMenuFiles(n, g, nullptr);
    ReportMenuWriteFailure(error, "");
    return 0;
  }
  // The caller removes the group from its old place and writes "orvane.ini".
  return (root ? 1u : h.size()) < g.size() ? 1 : 2;
}

}  // namespace

// Returns 0 when nothing was done, in which case the dialog stays open; other values mean success.
// In an entry move, menu_name is the menu the entry comes from and may be changed to its new name.
int ApplyMenuTarget(int mode, const std::string& folder, std::string& menu_name,
                    const MenuAddSource* source, std::string_view title,
                    std::string_view new_folder) {
  const std::string h = Upper(folder);
  if (!IsMenuName(h)) return 0;
  // Must come before the check for a full menu below, as MoveGroupInto has its own checks and
  // messages.
  if (mode == kChooseMoveGroup) return MoveGroupInto(h, menu_name);
  const int n = ReadMenuFile(h);
  if (n + 1 > kMenuSlotCount - 1) {
    Message(mode == kChooseMoveEntry ? kTargetFullMessage : kChosenFullMessage);
    return 0;
  }
  if (mode == kChooseMoveEntry) {
    // Nothing is written to the hand-over file in this mode; the entry to insert has to be there
    // already.
    if (EditMenuEntry(h, -2) == kEditUnchanged) return 0;
    std::string& source_menu = menu_name;
    if (h == kRootMenuName) {
      // The new entry pushes the target's groups one slot on, and so changes the letter by which
      // they are named. If the source menu lies below the target, its name must follow: for the
      // root, "BC" becomes "CC". The check for a full menu above leaves room for the higher
      // letter.
      if (source_menu != kRootMenuName) source_menu[0] = static_cast<char>(source_menu[0] + 1);
    } else if (source_menu.size() > h.size() && StartsWith(Upper(source_menu), h)) {
      // The letter after the target's own name is the one that shifts: with target "B", source
      // menu "BAD" becomes "BBD". If the source is the target itself, its name does not change.
      source_menu[h.size()] = static_cast<char>(source_menu[h.size()] + 1);
    }
    return 1;
  }
  if (source == nullptr) return 0;
  const std::string group = Trimmed(new_folder);
  // Tested on the untrimmed text: an empty string means no new folder is wanted, while blanks mean
  // one is wanted but has no name, which is refused.
  const bool make_group = !new_folder.empty();
  if (make_group) {
    if (group.empty()) {
      Message(kNoFolderNameMessage);
      return 0;
    }
    // A new folder's name is one letter longer than its parent's, so a parent already at the
    // greatest length can take none. The root is exempt, as its groups have names of one letter.
    if (h != kRootMenuName && h.size() >= static_cast<size_t>(kMaxGroupLevels)) {
      Message(kNoSubFolderMessage);
      return 0;
    }
    std::string problem = NameProblem(group, "folder name");
    if (!problem.empty()) {
      Message(problem);
      return 0;
    }
  }
  MenuItem item;
  std::string problem = BuildFileManagerEntry(mode, *source, title, item);
  if (!problem.empty()) {
    Message(problem);
    return 0;
  }
  // The item and the new folder's name reach the menu editor through this file, so it must be
  // written before EditMenuEntry is called.
  DosError error = WriteHandOver(item, group);
  if (error != DosError::kNone) {
    ReportMenuWriteFailure(error, std::string(kHandOverFile));
    return 0;
  }
  return EditMenuEntry(h, -2) == kEditUnchanged ? 0 : 1;
}

// ---------------------------------------------------------------------------
// [SECTION] The dialog
// ---------------------------------------------------------------------------

namespace {

constexpr int kOkCode = 1, kHelpCode = 2, kCancelCode = 3, kListCode = 7, kNameCode = 12;
constexpr int kListRegion = 7, kTitleRegion = 9, kFolderBox = 10, kFolderField = 12;
constexpr std::string_view kStoreName = "asoovmnu.dat";
constexpr double kSecondClickSeconds = 0.5;

// The two move modes have no topic of their own; the empty text makes the Help button do nothing.
std::string HelpTopic(int mode) {
  switch (mode) {
    case kChooseAddFile:
      return "Add item to DOS menu";
    case kChoosePrograms:
      return "DOS menu programs";
    case kChooseAddShortcut:
      return "Add FileMan shortcut to DOS menu";
    default:
      return {};
  }
}

HitRegion& Region(int n) {
  return g_overlay.regions[static_cast<size_t>(n)];
}

// Writes one record for each line, title first and reference second, in the order of the vector.
// The list box reads this file, so sorting here would make a click pick the wrong line.
bool WriteStore(const std::vector<ChooserLine>& lines) {
  std::string bytes;
  for (const ChooserLine& line : lines) {
    ItemRecord record;
    SetRecordText(record, 0, line.title);
    SetRecordText(record, 1, line.reference);
    const ItemRecordBytes encoded = EncodeItemRecord(record);
    bytes.append(reinterpret_cast<const char*>(encoded.data()), encoded.size());
  }
  return WriteFileAtomic(g_settings.program_directory + std::string(kStoreName), bytes) ==
         DosError::kNone;
}

// Runs the dialog until it is cancelled or a choice succeeds, and returns 0 on cancel. In program
// mode a non-null "picked" receives the reference and ends the dialog; without it each choice is
// passed to a hook.
int RunChooser(int mode, std::string& menu_name, const MenuAddSource* source,
               std::string* picked = nullptr) {
  const bool with_title = mode == kChooseAddFile || mode == kChooseAddShortcut;
  const char* layout = with_title ? "asoovmn2" : "asoovmnu";
  const std::vector<ChooserLine> lines = ChooserLines(mode);
  const bool stored = WriteStore(lines);
  // Nothing of the screen or overlay has been saved yet, so this path can leave without calling
  // close().
  if (!stored) {
    Message("The Start menu's folders could not be listed.");
    return 0;
  }
  KeptOverlay beneath = KeepOverlay("AsoOVmnu");
  KeptScreenArea screen = with_title ? KeepScreenArea("AsOVmnu.bin", 59, 58, 270, 449)
                                     : KeepScreenArea("AsOVmnu.bin", 88, 74, 267, 394);
  // Shared by every exit after the overlay and screen were saved. The list box holds the store
  // open, so its channel is closed before the file is deleted.
  auto close = [&]() {
    CloseListChannel();
    PutBackOverlay(beneath);
    PutBackScreenArea(screen);
    DeleteFile(g_settings.program_directory + std::string(kStoreName));
  };
  if (MouseOverlay(layout, 8) != DosError::kNone) {
    close();
    Message("The Start-menu chooser could not be loaded.");
    return 0;
  }
  Region(kListRegion).label = std::string(kStoreName);
  Region(kListRegion).state = 1;
  if (mode == kChooseMoveEntry || mode == kChooseMoveGroup) Region(0).label = "M o v e   T o";
  if (mode == kChoosePrograms) {
    Region(0).label = "P r o g r a m s";
    Region(8).label = "Choose the program:";
  }
  if (with_title) {
    Region(kTitleRegion).label = source != nullptr ? StartTitle(mode, *source) : std::string();
    Region(kTitleRegion).value = 1;
    g_overlay.focused_field = kTitleRegion;
  } else {
    g_overlay.focused_field = -1;
  }
  g_overlay.caret_offset = 0;
  g_overlay.current_list_region = kListRegion;
  PollEvent(3);
  if (with_title) EditTextField(field_command::kFocus, 0);
  int result = 0;
  long last_item = -1;
  // Together with the item number of -1, this keeps the very first click from counting as a second
  // one.
  double last_click_s = -10;
  for (;;) {
    const int code = PollEvent(0);
    if (code == kCancelCode) break;
    if (code == kHelpCode) {
      const std::string topic = HelpTopic(mode);
      if (!topic.empty()) ShowHelpAt(topic, 220, 220);
      continue;
    }
    // Clicking in the folder name field, or having text in it, ticks the box. While text remains,
    // a box the user unticks is ticked again on the next event other than Cancel and Help.
    if (with_title && Region(kFolderBox).value != 1 &&
        (code == kNameCode || !Region(kFolderField).label.empty())) {
      Region(kFolderBox).value = 1;
      Region(kFolderBox).redraw = 1;
    }
    bool ok = code == kOkCode;
    if (code == kListCode) {
      const long item = Region(kListRegion).state;
      const double now = SecondsSinceMidnight();
      ok = item == last_item && now - last_click_s <= kSecondClickSeconds;
      last_item = item;
      last_click_s = now;
    }
    if (!ok) continue;
    const long item = Region(kListRegion).state;
    // List positions start at 1. With an empty list or no valid selection OK is ignored and the
    // dialog stays open.
    if (item < 1 || item > static_cast<long>(lines.size())) continue;
    const ChooserLine& line = lines[static_cast<size_t>(item - 1)];
    // Forgets the click, so that a third quick one is not taken as another choice when the dialog
    // stays open.
    last_item = -1;
    if (mode == kChoosePrograms && picked != nullptr) {
      *picked = line.reference;
      result = 1;
      break;
    }
    if (mode == kChoosePrograms) {
      // The chooser stays open after the hook returns, so several programs can be handled in one
      // go.
      if (g_add_to_menu_hooks.edit_association != nullptr)
        g_add_to_menu_hooks.edit_association(line.reference);
      continue;
    }
    const std::string title = with_title ? Region(kTitleRegion).label : std::string();
    const std::string folder =
        with_title && Region(kFolderBox).value == 1 ? Region(kFolderField).label : std::string();
    // A ticked box with an empty name is refused; a blank is kept to tell
    // it from an unticked box.
    const std::string folder_typed =
        with_title && Region(kFolderBox).value == 1 && folder.empty() ? " " : folder;
    result = ApplyMenuTarget(mode, line.reference, menu_name, source, title, folder_typed);
    if (result != 0) break;
  }
  close();
  return result;
}

}  // namespace

int ChooseMenuTarget(int mode, std::string& menu_name) {
  return RunChooser(mode, menu_name, nullptr);
}

// Gives the reference of the chosen program, the menu name followed by the entry's letter such as
// "0B", or an empty string if the dialog was cancelled.
std::string ChooseStartMenuProgram() {
  std::string unused, picked;
  RunChooser(kChoosePrograms, unused, nullptr, &picked);
  return picked;
}

int AddToStartMenu(int mode, const MenuAddSource& source) {
  if (mode != kChooseAddFile && mode != kChooseAddShortcut) return 0;
  std::string unused;
  return RunChooser(mode, unused, &source) != 0 ? 1 : 0;
}

namespace {

// An icon block of a record as a drawing text: put at the chooser's corner
// for a moment and captured (what lay there is put back at once).
std::string IconTextOf(const ItemRecord& record) {
  // The block starts with width and height as 16-bit little-endian numbers: the bytes 18, 0, 16, 0
  // mean 18 x 16. Blocks that are empty or larger than that give no text, so the drawing stays
  // within the area saved below.
  const int width = record.icon[0] | record.icon[1] << 8;
  const int height = record.icon[2] | record.icon[3] << 8;
  if (width <= 0 || height <= 0 || width > 18 || height > 16) return {};
  ImageBlock block(record.icon.begin(), record.icon.end());
  constexpr int kX = 88, kY = 74;
  PollEvent(2);
  const ImageBlock beneath = CaptureBlock(kX, kY, kX + 19, kY + 17);
  std::string text;
  if (PutBlock(kX, kY, block)) text = CaptureIconText(kX, kY);
  PutBlock(kX, kY, beneath);
  PollEvent(4);
  return text;
}

// Record n of the source list, read through the list box (which holds its
// store open) with the item record buffer kept as it was.
bool ReadSourceRecord(long record, ItemRecord& item) {
  // ListStoreText leaves its record in the shared buffer, so the caller's contents are set aside
  // and put back. Clearing the buffer first makes a record that was not read show up as an empty
  // title, and so as false.
  const ItemRecord kept = g_item_buffer.record;
  long number = record;
  ClearItemBuffer();
  ListStoreText(number, kSourcePaneRegions.list, "");
  item = g_item_buffer.record;
  g_item_buffer.record = kept;
  return !RecordText(item, 0).empty();
}

}  // namespace

// Collects what the dialog needs about record number "record" of the source pane. A directory, an
// unreadable record or an unknown mode ends it silently. In shortcut mode the record is not used,
// only the source directory.
void FileManagerAddToStartMenu(int mode, long record) {
  MenuAddSource source;
  source.directory = ListingOf(Pane::kSource).path;
  source.target_directory = ListingOf(Pane::kTarget).path;
  if (mode == kChooseAddFile) {
    const ListedEntry* entry = ListedEntryAt(Pane::kSource, record);
    ItemRecord listed;
    if (entry == nullptr || entry->directory || !ReadSourceRecord(record, listed)) return;
    source.file_name = entry->host_name;
    source.shown_name = std::string(RecordText(listed, 0));
    source.type_text = std::string(RecordText(listed, 3));
    source.key = listed.key;
    source.icon = IconTextOf(listed);
    if (source.key > 0) {
      // Only a positive key refers to an association. If its record cannot be read, the dialog is
      // not opened, since no command could be built.
      Result<ItemRecord> assoc = ReadAssocRecord(source.key);
      if (!assoc.ok()) {
        Message("The file's association could not be read.");
        return;
      }
      source.assoc_program = std::string(RecordText(assoc.value, assoc_field::kProgram));
      source.assoc_directory = std::string(RecordText(assoc.value, assoc_field::kDirectory));
      source.assoc_parameters = std::string(RecordText(assoc.value, assoc_field::kParameters));
      source.assoc_icon = IconTextOf(assoc.value);
    }
  } else if (mode != kChooseAddShortcut) {
    return;
  }
  AddToStartMenu(mode, source);
}

// Must run before the file manager can offer this function, as it sets the hook through which the
// file manager calls it.
void RegisterAddToMenu() {
  g_fm_hooks.add_to_start_menu = FileManagerAddToStartMenu;
}
