// The Start-menu editor and the Start-menu chooser on real menu files in a
// work directory, with the dialogs replaced by scripted answers.
#include "editors/menuedit.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "common/password.h"
#include "editors/addtomenu.h"
#include "platform/dos.h"
#include "tests/shell/shell_fixture.h"
#include "toolkit/msgbox.h"

namespace {

// What the replaced windows answer and what they were asked.
struct Script {
  // g_script.messages collects the text of every box in order, questions included, so a test that
  // compares the whole vector also proves that nothing else was asked.
  std::vector<std::string> messages;
  int answer = 1;  // questions
  bool password_ok = true;
  int password_asked = 0;
  MenuEntryForm form;  // the entry dialog's result
  int dialog_outcome = kDialogAccepted;
  bool dialog_keeps_form = false;  // the dialog only confirms what it was given
  MenuEntryForm shown;             // what the entry dialog was opened with
  std::string rename_to;
  std::string target;  // the folder the chooser picks
};
Script g_script;

// Questions get the scripted answer, 1 for yes and 0 for no. Other boxes get 1 whatever the script
// says, so a test that answers no still gets past plain messages.
int ScriptMessage(std::string_view text, int kind) {
  g_script.messages.emplace_back(text);
  return kind == kQuestionBox ? g_script.answer : 1;
}
bool ScriptPassword() {
  ++g_script.password_asked;
  return g_script.password_ok;
}
// Keeps a copy of the incoming form before it is overwritten, so a test can see what the editor
// filled in. With dialog_keeps_form the form goes back untouched, as if the user had confirmed at
// once; otherwise the scripted form replaces it.
int ScriptEntryDialog(std::string_view, MenuEntryForm& form, bool) {
  g_script.shown = form;
  if (!g_script.dialog_keeps_form) form = g_script.form;
  return g_script.dialog_outcome;
}
// An empty rename_to plays the cancelled dialog: false is returned and the title is left alone.
bool ScriptRename(std::string& title) {
  if (g_script.rename_to.empty()) return false;
  title = g_script.rename_to;
  return true;
}
// Stands in for the chooser window but runs the real ApplyMenuTarget on the scripted folder, so
// its checks and file changes are under test. It passes no source item and no names, which is
// enough for moves; tests that add items call ApplyMenuTarget themselves.
int ScriptChooser(int mode, std::string& menu_name) {
  return ApplyMenuTarget(mode, g_script.target, menu_name, nullptr, "", "");
}

using MenuFiles = std::map<std::string, std::vector<std::string>>;

class MenuEditor : public ShellTest {
 protected:
  // The hooks are reset before the scripted ones go in, as a reset afterwards would undo them.
  // g_script is a global, so it is made new here or the messages and answers of one test would
  // leak into the next.
  void SetUp() override {
    ShellTest::SetUp();
    g_script = Script{};
    ResetMenuEditHooks();
    g_menu_edit_hooks.message = ScriptMessage;
    g_menu_edit_hooks.system_password = ScriptPassword;
    g_menu_edit_hooks.entry_dialog = ScriptEntryDialog;
    g_menu_edit_hooks.rename_dialog = ScriptRename;
    g_menu_edit_hooks.choose_target = ScriptChooser;
  }

  // "orvane.ini" from the shipped one with these menus, read as at start-up.
  void UseMenus(const MenuFiles& menus) {
    // Both files are copied afresh over what is there, so a second call in one test starts from
    // the shipped state again.
    for (const char* name : {"orvane.ini", "graphics.ini"})
      fs::copy_file(fs::path(ORVANE_BUILD_DATA) / name, prog_ / name,
                    fs::copy_options::overwrite_existing);
    std::string ini = ReadHostFile(prog_ / "orvane.ini");
    // Everything from the root menu's header on is cut off and replaced by the given menus. The
    // map is sorted by name and "0" sorts before the letters, so "[0]" is written first, which
    // IniMenus counts on when it looks for the start.
    ini = ini.substr(0, ini.find("[0]\r\n"));
    for (const auto& [name, lines] : menus) {
      ini += "[" + name + "]\r\n";
      ini += CrLf(lines);
    }
    WriteHostFile(prog_ / "orvane.ini", ini);
    // Reading the configuration also lays out the menu files that WorkMenus reads; tests that
    // expect no change compare those files with the menus given here.
    ASSERT_EQ(ReadMainConfig().status, ConfigStatus::kOk);
  }

  // The menu files of the work directory.
  MenuFiles WorkMenus() {
    // Picks files by their extension, so a file that no menu entry leads to is listed as well. The
    // clash test uses this to show that its stray file is still there.
    MenuFiles menus;
    for (const fs::directory_entry& entry : fs::directory_iterator(temp_)) {
      if (entry.path().extension() != ".ovm") continue;
      std::string text = ReadHostFile(entry.path());
      std::vector<std::string> lines;
      for (size_t at = 0; at < text.size();) {
        // Steps over the two bytes of each CR LF, so each line of a menu file, the last one too,
        // is expected to end in one.
        size_t end = text.find("\r\n", at);
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
      }
      menus[entry.path().stem().string()] = lines;
    }
    return menus;
  }

  // The menus "orvane.ini" holds.
  MenuFiles IniMenus() {
    MenuFiles menus;
    std::string text = ReadHostFile(prog_ / "orvane.ini");
    std::string current;
    // Starts at the root's header, so the settings above it are not taken for menu lines, and
    // reads on to the end of the file. Without that header the result is an empty map.
    for (size_t at = text.find("[0]\r\n"); at != std::string::npos && at < text.size();) {
      size_t end = text.find("\r\n", at);
      std::string line = text.substr(at, end - at);
      at = end + 2;
      if (IsMenuSectionLine(line) || line == "[0]") {
        // Drops the first and last character, so "[BA]" gives "BA", the same key that WorkMenus
        // makes from "BA.ovm". The two maps can then be compared directly.
        current = line.substr(1, line.size() - 2);
        // Naming the key is enough to create it, so a section without lines shows up as an empty
        // menu instead of being missing.
        menus[current];
      } else {
        menus[current].push_back(line);
      }
    }
    return menus;
  }

  // An edit must leave the work files and the configuration file in step. Comparing both with one
  // map catches a change that reached just one of them, and also a file or section left over.
  void ExpectMenus(const MenuFiles& expected) {
    EXPECT_EQ(WorkMenus(), expected);
    EXPECT_EQ(IniMenus(), expected);
  }
};

// A menu line has eleven fields: the title, three commands, the icon, four that stay empty here,
// the kind and the password. Program("P0") gives "P0,run P0,,,c15,,,,, 1 ," with kind 1 and no
// password.
std::string Program(const std::string& title) {
  return title + ",run " + title + ",,,c15,,,,, 1 ,";
}
// The same eleven fields with kind 0 and nothing but a title. The line doesn't name the group's
// file: that follows from the position, so the group at position 1 of the root owns "B" and the
// one at position 0 of "B" owns "BA".
std::string Group(const std::string& title) {
  return title + ",,,,,,,,, 0 ,";
}

// Fills the form so that the stored line equals Program(title) when title and command are the same
// text. That lets the tests state the expected menu with Program.
MenuEntryForm Form(const std::string& title, const std::string& command) {
  MenuEntryForm form;
  form.item.title = title;
  form.item.commands[0] = "run " + command;
  form.item.icon = "c15";
  form.item.kind = menu_kind::kDosProgram;
  return form;
}

// Position -1 asks for a new entry. It lands at position 3, in front of the first group, so G3
// goes from position 3 to 4 and its file from "D" to "E", while G4's goes from "E" to "F". "F" has
// to be free before "D" can take "E". "DA" begins with the changed letter and becomes "EA".
TEST_F(MenuEditor, NewEntryGoesBeforeTheFirstGroupAndTheGroupsFilesMoveUp) {
  UseMenus({{"0", {Program("P0"), Program("P1"), Program("P2"), Group("G3"), Group("G4")}},
            {"D", {Program("D0"), Group("DA")}},
            {"DA", {Program("DA0")}},
            {"E", {Program("E0")}}});
  g_script.form = Form("New", "New");
  EXPECT_EQ(EditMenuEntry("0", -1), kEditLevelChanged);
  ExpectMenus(
      {{"0",
        {Program("P0"), Program("P1"), Program("P2"), Program("New"), Group("G3"), Group("G4")}},
       {"E", {Program("D0"), Group("DA")}},
       {"EA", {Program("DA0")}},
       {"F", {Program("E0")}}});
  EXPECT_TRUE(g_script.messages.empty());
}

// Unlike a program, a new group goes behind the groups already there, so no file has to be
// renamed. It gets position 2 and therefore file "C", which starts with the entry from the form.
// The blanks around " Tools " are trimmed before the name is stored.
TEST_F(MenuEditor, NewGroupStandsOnTopAndItsFileHoldsTheEntry) {
  UseMenus({{"0", {Program("P0"), Group("G1")}}, {"B", {Program("B0")}}});
  g_script.form = Form("Inside", "Inside");
  g_script.form.make_group = true;
  g_script.form.group_name = " Tools ";
  EXPECT_EQ(EditMenuEntry("0", -1), kEditLevelChanged);
  ExpectMenus({{"0", {Program("P0"), Group("G1"), Group("Tools")}},
               {"B", {Program("B0")}},
               {"C", {Program("Inside")}}});
}

// The length of the menu name is the depth. A group made in "ABCD" would need a five-letter name
// and is refused; one made in "ABC" gets four letters and passes. A name of blanks counts as
// empty.
TEST_F(MenuEditor, GroupBoxIsRefusedFiveDeep) {
  MenuEntryForm form = Form("X", "x");
  form.make_group = true;
  form.group_name = "G";
  EXPECT_EQ(EntryFormProblem(form, "ABCD", true), kGroupDepthMessage);
  EXPECT_EQ(EntryFormProblem(form, "ABC", true), "");
  form.group_name = "  ";
  EXPECT_EQ(EntryFormProblem(form, "ABC", true), kEmptyGroupMessage);
}

// A menu line is split at commas and ends at a line break, and a line that begins with a bracket
// could be read as a section header, even after leading blanks. A bracket further in, as in "a
// [b]", does no harm. NameProblem and the whole form check must agree on each title.
TEST_F(MenuEditor, HostileTitlesAreRefusedBeforeAnythingIsWritten) {
  struct Case {
    std::string title;
    bool refused;
  };
  const Case cases[] = {{"a,b", true},    {"two\nlines", true},  {"cr\r", true},
                        {"[0]", true},    {"  [B]", true},       {"\"quoted", true},
                        {"a [b]", false}, {"Plain Name", false}, {"50% off", false}};
  for (const Case& c : cases) {
    EXPECT_EQ(!NameProblem(c.title, "title").empty(), c.refused) << c.title;
    MenuEntryForm form = Form(c.title, "x");
    EXPECT_EQ(!EntryFormProblem(form, "0", true).empty(), c.refused) << c.title;
  }
  // The hand-over file cannot smuggle one in either.
  UseMenus({{"0", {Program("P0")}}});
  MenuItem item = Form("x", "x").item;
  item.title = "[B]";
  // Writing the hand-over file succeeds even with this title, so the refusal has to come when
  // position -2 picks the item up. The menus are compared afterwards because the dialog isn't what
  // stops it.
  ASSERT_EQ(WriteHandOver(item, ""), DosError::kNone);
  EXPECT_EQ(EditMenuEntry("0", -2), kEditUnchanged);
  ExpectMenus({{"0", {Program("P0")}}});
}

// The touched flag decides, not the typed text: untouched keeps the stored value exactly, while
// touched with nothing or blanks removes the password. Any other text is stored in protected form,
// and the later check ignores case, so "new one" matches "New One".
TEST_F(MenuEditor, PasswordFieldRule) {
  const std::string stored = ProtectPassword("old");
  EXPECT_EQ(PasswordToStore(stored, false, ""), stored);
  EXPECT_EQ(PasswordToStore(stored, true, ""), "");
  EXPECT_EQ(PasswordToStore(stored, true, "   "), "");
  const std::string fresh = PasswordToStore(stored, true, "New One");
  EXPECT_TRUE(IsProtectedPassword(fresh));
  EXPECT_TRUE(CheckPassword("new one", fresh));
  EXPECT_EQ(fresh.find("New"), std::string::npos);
}

// First the dialog merely confirms, and the stored password must come back character for
// character; protecting it a second time would lock the user out. Then a new one is typed.
TEST_F(MenuEditor, EditingKeepsAnUntouchedPasswordAndStoresANewOneProtected) {
  const std::string stored = ProtectPassword("keep");
  UseMenus({{"0", {"P0,run,,,c15,,,,, 1 ," + stored}}});
  g_script.dialog_keeps_form = true;
  EXPECT_EQ(EditMenuEntry("0", 0), kEditLevelChanged);
  EXPECT_EQ(g_script.shown.item.password, stored);
  EXPECT_EQ(IniMenus()["0"], (std::vector<std::string>{"P0,run,,,c15,,,,, 1 ," + stored}));

  g_script.dialog_keeps_form = false;
  // Starts from the form the dialog was shown, so the password is the one thing that differs in
  // the second edit.
  g_script.form = g_script.shown;
  g_script.form.password_touched = true;
  g_script.form.password_typed = "Brand New";
  EXPECT_EQ(EditMenuEntry("0", 0), kEditLevelChanged);
  const std::string ini = ReadHostFile(prog_ / "orvane.ini");
  // Searched both as typed and in capitals, because the check ignores case and a text folded to
  // capitals would be just as readable in the file.
  EXPECT_EQ(ini.find("Brand"), std::string::npos);
  EXPECT_EQ(ini.find("BRAND"), std::string::npos);
  // Loads the menu from its work file into g_start_menu, so the next check runs on what was stored
  // and not on what the editor still holds in memory.
  ASSERT_EQ(ReadMenuFile("0"), 0);
  EXPECT_TRUE(CheckPassword("brand new", g_start_menu.items[0].password));
}

// Form, new title and target are all filled in with usable values, so the refused password is what
// stops each of the three calls. The count of 3 shows that adding, renaming and moving each ask
// once.
TEST_F(MenuEditor, WrongSystemPasswordChangesNothingAndMovingAsksToo) {
  UseMenus({{"0", {Program("P0"), Group("G1")}}, {"B", {Program("B0")}}});
  // Both settings are switched on: password protection in general and its use for programs.
  g_config.settings[kPasswordProtection] = 1;
  g_config.settings[kProtectPrograms] = 1;
  g_script.password_ok = false;
  g_script.form = Form("New", "New");
  g_script.rename_to = "Renamed";
  g_script.target = "B";
  EXPECT_EQ(EditMenuEntry("0", -1), kEditUnchanged);
  EXPECT_EQ(RenameGroup("0", 1), kEditUnchanged);
  EXPECT_EQ(MoveMenuEntry("0", 0), kEditUnchanged);
  EXPECT_EQ(g_script.password_asked, 3);
  ExpectMenus({{"0", {Program("P0"), Group("G1")}}, {"B", {Program("B0")}}});
}

// With its one entry gone "C" would be an empty menu, so the group itself goes from its parent.
// The root loses position 2 and the files "C", "CA" and "CAB" vanish. P3 moves up, but as a
// program it has no file to rename.
TEST_F(MenuEditor, DeletingTheOnlyEntryOfANestedGroupRemovesTheGroupFromTheRoot) {
  UseMenus({{"0", {Program("P0"), Program("P1"), Group("G2"), Program("P3")}},
            {"C", {Group("CA")}},
            {"CA", {Program("CA0"), Group("CAB")}},
            {"CAB", {Program("X")}}});
  // Group "CA" is the only entry of group "C": the root's entry goes.
  EXPECT_EQ(DeleteMenuEntry("C", 0), kEditCloseAll);
  ExpectMenus({{"0", {Program("P0"), Program("P1"), Program("P3")}}});
  EXPECT_EQ(g_script.messages, (std::vector<std::string>{"Remove group 'CA' ?"}));
}

// G2 falls from position 2 to 1, so "C" becomes "B" and "CA" becomes "BA". The group inside keeps
// the title "CA": titles are plain text and don't follow the file names.
TEST_F(MenuEditor, DeletingBeforeAGroupMovesItsFilesDownOneLetter) {
  UseMenus({{"0", {Program("P0"), Program("P1"), Group("G2")}},
            {"C", {Group("CA")}},
            {"CA", {Program("CA0")}}});
  EXPECT_EQ(DeleteMenuEntry("0", 1), kEditLevelChanged);
  ExpectMenus(
      {{"0", {Program("P0"), Group("G2")}}, {"B", {Group("CA")}}, {"BA", {Program("CA0")}}});
}

// Answering no to the first question ends the matter before the warning appears. With yes to both,
// "B" and the "BB" below it are removed along with the root's entry.
TEST_F(MenuEditor, AGroupWithSubgroupsIsRemovedOnlyAfterTheWarning) {
  UseMenus({{"0", {Program("P0"), Group("G1")}},
            {"B", {Program("B0"), Group("BB")}},
            {"BB", {Program("X")}}});
  g_script.answer = 0;
  EXPECT_EQ(DeleteMenuEntry("0", 1), kEditUnchanged);
  EXPECT_EQ(g_script.messages, (std::vector<std::string>{"Remove group 'G1' ?"}));
  g_script.messages.clear();
  g_script.answer = 1;
  EXPECT_EQ(DeleteMenuEntry("0", 1), kEditLevelChanged);
  EXPECT_EQ(g_script.messages,
            (std::vector<std::string>{"Remove group 'G1' ?",
                                      "Warning!! G1 contains subgroups, continue?"}));
  ExpectMenus({{"0", {Program("P0")}}});
}

// The root may not become empty. The refusal is the single message, so the user isn't asked to
// confirm a removal that can't happen.
TEST_F(MenuEditor, LastRootEntryStays) {
  UseMenus({{"0", {Program("P0")}}});
  EXPECT_EQ(DeleteMenuEntry("0", 0), kEditUnchanged);
  EXPECT_EQ(g_script.messages, (std::vector<std::string>{std::string(kLastRootItemMessage)}));
  ExpectMenus({{"0", {Program("P0")}}});
}

// The new entry would take position 1, sending G1's file from "B" to "C" and G2's from "C" to "D".
// The clash at "D" must be found before the first rename, or the menus would be left half moved,
// with entries leading to the wrong files.
TEST_F(MenuEditor, AClashDuringTheRenamesStopsBeforeAnythingIsWritten) {
  UseMenus({{"0", {Program("P0"), Group("G1"), Group("G2")}},
            {"B", {Program("B0")}},
            {"C", {Program("C0")}}});
  const std::string ini_before = ReadHostFile(prog_ / "orvane.ini");
  // A file no entry owns stands where group C must go.
  WriteHostFile(temp_ / "D.ovm", "Stray,run stray,,,,,,,, 1 ,\r\n");
  g_script.form = Form("New", "New");
  EXPECT_EQ(EditMenuEntry("0", -1), kEditUnchanged);
  // One message that names the file in the way, so the user can find and remove it.
  ASSERT_EQ(g_script.messages.size(), 1u);
  EXPECT_NE(g_script.messages[0].find("D.ovm"), std::string::npos) << g_script.messages[0];
  EXPECT_EQ(ReadHostFile(prog_ / "orvane.ini"), ini_before);
  EXPECT_EQ(WorkMenus(), (MenuFiles{{"0", {Program("P0"), Group("G1"), Group("G2")}},
                                    {"B", {Program("B0")}},
                                    {"C", {Program("C0")}},
                                    {"D", {"Stray,run stray,,,,,,,, 1 ,"}}}));

  // Deleting the entry before the groups meets the same kind of file.
  fs::remove(temp_ / "D.ovm");
  // Removing the entry at position 0 shifts the letters the other way: G1's file would go from "B"
  // to "A", where the stray file now stands.
  WriteHostFile(temp_ / "A.ovm", "Stray,run stray,,,,,,,, 1 ,\r\n");
  g_script.messages.clear();
  EXPECT_EQ(DeleteMenuEntry("-0", 0), kEditUnchanged);
  ASSERT_EQ(g_script.messages.size(), 1u);
  EXPECT_NE(g_script.messages[0].find("A.ovm"), std::string::npos) << g_script.messages[0];
  EXPECT_EQ(ReadHostFile(prog_ / "orvane.ini"), ini_before);
}

// G2 already lies in the root, so the move would change nothing but its place there. It is refused
// with a message, and not silently ignored.
TEST_F(MenuEditor, MovingAGroupToItsOwnParentIsPointless) {
  UseMenus({{"0", {Program("P0"), Program("P1"), Group("G2"), Program("P3"), Program("P4")}},
            {"C", {Program("C0"), Group("CA")}},
            {"CA", {Program("CA0")}}});
  g_script.target = "0";
  EXPECT_EQ(MoveMenuEntry("0", 2), kEditUnchanged);
  EXPECT_EQ(g_script.messages, (std::vector<std::string>{std::string(kPointlessMessage)}));
}

// The moved group goes behind the root's last entry, to position 5, so its file "EBB" becomes "F".
// The title stays "EBB". "EB" keeps its program, and no other file changes its letter, since
// nothing is put in front of a group.
TEST_F(MenuEditor, MovingAGroupUpToTheRoot) {
  UseMenus({{"0", {Program("P0"), Program("P1"), Program("P2"), Program("P3"), Group("G4")}},
            {"E", {Program("E0"), Group("EB")}},
            {"EB", {Program("EB0"), Group("EBB")}},
            {"EBB", {Program("X")}}});
  g_script.target = "0";
  EXPECT_EQ(MoveMenuEntry("EB", 1), kEditCloseAll);
  ExpectMenus(
      {{"0",
        {Program("P0"), Program("P1"), Program("P2"), Program("P3"), Group("G4"), Group("EBB")}},
       {"E", {Program("E0"), Group("EB")}},
       {"EB", {Program("EB0")}},
       {"F", {Program("X")}}});
}

// Calls ApplyMenuTarget directly, past the chooser. "B" has two levels below it; under "CAA" it
// would need a four-letter name and its lowest group a six-letter one, beyond the four letters a
// group may have. "BA" into "B" and "B" into "0" both name the present parent.
TEST_F(MenuEditor, MovingAGroupRefusals) {
  UseMenus({{"0", {Program("P0"), Group("G1"), Group("G2")}},
            {"B", {Group("BA")}},
            {"BA", {Group("BAA")}},
            {"BAA", {Program("X")}},
            {"C", {Group("CA")}},
            {"CA", {Group("CAA")}},
            {"CAA", {Program("Y")}}});
  struct Case {
    std::string group, target;
    std::string_view message;
  };
  const Case cases[] = {{"B", "BA", kIntoSubFolderMessage},
                        {"B", "B", kIntoItselfMessage},
                        {"BA", "B", kPointlessMessage},
                        {"B", "0", kPointlessMessage},
                        {"B", "CAA", kMoveTooDeepMessage}};
  for (const Case& c : cases) {
    g_script.messages.clear();
    // The call takes the menu name by reference and may change it, so each case hands over its own
    // copy.
    std::string group = c.group;
    EXPECT_EQ(ApplyMenuTarget(kChooseMoveGroup, c.target, group, nullptr, "", ""), 0);
    EXPECT_EQ(g_script.messages, (std::vector<std::string>{std::string(c.message)}))
        << c.group << " into " << c.target;
  }
  // Counts the menu files after all the refusals: still the root and the six groups.
  EXPECT_EQ(WorkMenus().size(), 7u);
}

// The entry is first put in front of the first group, at position 1, which pushes the old one from
// position 2 to 3. The removal has to allow for that shift, or it would take out the group, now at
// position 2. G1 then owns "C".
TEST_F(MenuEditor, MovingAnEntryBehindAGroupWithinItsMenuRemovesTheOldOne) {
  // An older menu with a program after its group.
  UseMenus({{"0", {Program("P0"), Group("G1"), Program("P2")}}, {"B", {Program("B0")}}});
  g_script.target = "0";
  EXPECT_EQ(MoveMenuEntry("0", 2), kEditCloseAll);
  ExpectMenus({{"0", {Program("P0"), Program("P2"), Group("G1")}}, {"C", {Program("B0")}}});
}

// The password is stored in protected form and has to arrive unchanged; protecting it again would
// make it useless. Inserting in front of G1 also renames the source menu from "B" to "C", so the
// old entry must be removed from "C", not from "B".
TEST_F(MenuEditor, MovingAnEntryCarriesItsPasswordAsItWasAndFixesTheSourceName) {
  const std::string stored = ProtectPassword("carried");
  const std::string line = "Locked,run,,,c15,,,,, 1 ," + stored;
  UseMenus({{"0", {Program("P0"), Group("G1")}}, {"B", {line, Program("B1")}}});
  g_script.target = "0";
  EXPECT_EQ(MoveMenuEntry("B", 0), kEditCloseAll);
  // Into the root before its group: the group's file is now "C", and the
  // entry left its old place there.
  ExpectMenus({{"0", {Program("P0"), line, Group("G1")}}, {"C", {Program("B1")}}});
  // The temporary file must not outlive the move.
  EXPECT_FALSE(fs::exists(temp_ / "Ad2OvMnu.tmp"));
}

// ---- Adding File Manager items ---------------------------------------------

MenuAddSource FileSource(const std::string& name) {
  MenuAddSource source;
  source.directory = "C:\\DATA\\TEXTS\\";
  source.target_directory = "C:\\OUT\\";
  source.file_name = name;
  source.type_text = "Text File";
  source.key = 0;
  return source;
}

// Without an association the commands change to the file's own directory and run it by name. With
// one they change to the program's directory and hand it the file by its full path. "%S" gives the
// source directory, "%t" the target directory and a lone "%" the file; without any "%" the file is
// added at the end.
TEST_F(MenuEditor, FileManagerItemsBecomeQuotedCommands) {
  struct Case {
    const char* what;
    MenuAddSource source;
    std::string command1, command2, command3;
    double kind;
  };
  // The semicolon is there on purpose: the quotes must keep "RUN;RM.EXE" one name and not two
  // commands.
  MenuAddSource plain = FileSource("RUN;RM.EXE");
  plain.type_text = "Program File";
  MenuAddSource described = FileSource("TOOL.EXE");
  described.key = -3;
  described.type_text = "A described tool";
  MenuAddSource with_percent = FileSource("NOTES.TXT");
  with_percent.key = 4;
  with_percent.assoc_directory = "C:\\EDIT\\";
  with_percent.assoc_program = "Edit";
  with_percent.assoc_parameters = "-F % --from %S --to %t";
  MenuAddSource without_percent = with_percent;
  without_percent.assoc_parameters = "-Q";
  MenuAddSource root_assoc = with_percent;
  // With a program in the root directory the second command stays empty, as no change of directory
  // is needed.
  root_assoc.assoc_directory = "C:\\";
  root_assoc.assoc_parameters = "";
  const Case cases[] = {
      {"program", plain, "C:", "cd c:\\data\\texts", "./\"RUN;RM.EXE\"", 1},
      {"described", described, "C:", "cd c:\\data\\texts", "./\"TOOL.EXE\"", 2},
      {"with %", with_percent, "C:", "cd c:\\edit",
       "Edit -F \"c:\\data\\texts\\NOTES.TXT\" --from \"c:\\data\\texts\" --to \"c:\\out\"", 1},
      {"without %", without_percent, "C:", "cd c:\\edit", "Edit -Q \"c:\\data\\texts\\NOTES.TXT\"",
       1},
      {"root directory", root_assoc, "C:", "", "Edit \"c:\\data\\texts\\NOTES.TXT\"", 1},
  };
  for (const Case& c : cases) {
    MenuItem item;
    EXPECT_EQ(BuildFileManagerEntry(kChooseAddFile, c.source, "", item), "") << c.what;
    EXPECT_EQ(item.commands[0], c.command1) << c.what;
    EXPECT_EQ(item.commands[1], c.command2) << c.what;
    EXPECT_EQ(item.commands[2], c.command3) << c.what;
    EXPECT_EQ(item.kind, c.kind) << c.what;
    // What was built must also pass the check for menu entries, or it could not be stored.
    EXPECT_EQ(MenuItemProblem(item), "") << c.what;
  }
  MenuItem item;
  EXPECT_EQ(BuildFileManagerEntry(kChooseAddFile, described, "", item), "");
  EXPECT_EQ(item.title, "A described tool");
  // A title given by the caller wins over the one taken from the source, after its outer blanks
  // are trimmed.
  EXPECT_EQ(BuildFileManagerEntry(kChooseAddFile, plain, "  Mine  ", item), "");
  EXPECT_EQ(item.title, "Mine");
}

// A quote in a file name would end the quoted part of the command early, and a line break would
// split the menu line. In the last two checks the file name is good and the title alone is at
// fault, under the same rules as in the editor.
TEST_F(MenuEditor, FileManagerNamesThatCannotBeStoredAreRefused) {
  for (const char* name : {"A\"B.TXT", "LINE\nBREAK", "CR\rX"}) {
    MenuItem item;
    EXPECT_NE(BuildFileManagerEntry(kChooseAddFile, FileSource(name), "Title", item), "") << name;
  }
  MenuItem item;
  EXPECT_NE(BuildFileManagerEntry(kChooseAddFile, FileSource("X.TXT"), "a,b", item), "");
  EXPECT_NE(BuildFileManagerEntry(kChooseAddFile, FileSource("X.TXT"), "[0]", item), "");
}

TEST_F(MenuEditor, FileManagerItemAndShortcutAreAddedToTheChosenFolder) {
  UseMenus({{"0", {Program("P0"), Group("G1")}}, {"B", {Program("B0")}}});
  std::string unused;
  MenuAddSource source = FileSource("NOTES.TXT");
  // A group name of blanks means that a new folder was asked for but not named, so it is refused.
  // The empty name in the shortcut call below asks for no folder and is accepted.
  EXPECT_EQ(ApplyMenuTarget(kChooseAddFile, "B", unused, &source, "Notes", " "), 0);
  EXPECT_EQ(g_script.messages, (std::vector<std::string>{std::string(kNoFolderNameMessage)}));
  EXPECT_EQ(ApplyMenuTarget(kChooseAddFile, "B", unused, &source, "Notes", "Docs"), 1);
  EXPECT_EQ(ApplyMenuTarget(kChooseAddShortcut, "0", unused, &source, "", ""), 1);
  // The shortcut went in before the root's group, which is now "C".
  const MenuFiles menus = WorkMenus();
  // "Docs" was made at position 1 of "B" and so had the file "BB". The shortcut then moved the
  // root's group from "B" to "C", and "BB" went along as "CB".
  ASSERT_EQ(menus.count("CB"), 1u);
  EXPECT_EQ(menus.at("CB").size(), 1u);
  EXPECT_EQ(ParseMenuLine(menus.at("CB")[0]).commands[2], "./\"NOTES.TXT\"");
  EXPECT_EQ(menus.at("C").back(), Group("Docs"));
  ASSERT_EQ(menus.at("0").size(), 3u);
  const MenuItem shortcut = ParseMenuLine(menus.at("0")[1]);
  // A shortcut stores the directory with a pattern for all files; the file's own name isn't kept.
  EXPECT_EQ(shortcut.commands[0], "c:\\data\\texts\\*.*");
  EXPECT_EQ(shortcut.kind, menu_kind::kFileManShortcut);
  EXPECT_EQ(IniMenus(), menus);
}

// The order ignores case: by byte value "alpha" would come after "Zeta". A folder's reference is
// its file name. A program's is its menu name plus a letter for the position, so P0 in the root is
// "0A" and the first entry of "BA" is "BAA".
TEST_F(MenuEditor, ChooserListsFoldersWithTheRootFirst) {
  UseMenus({{"0", {Program("P0"), Group("Zeta"), Group("alpha")}},
            {"B", {Group("Mid")}},
            {"BA", {Program("X")}},
            {"C", {Program("Y")}}});
  const std::vector<ChooserLine> lines = ChooserLines(kChooseMoveEntry);
  std::vector<std::string> shown;
  for (const ChooserLine& line : lines)
    shown.push_back(line.title + "=" + line.reference);
  EXPECT_EQ(shown, (std::vector<std::string>{std::string(kRootFolderLine) + "=0", "alpha=C",
                                             "Mid=BA", "Zeta=B"}));
  shown.clear();
  for (const ChooserLine& line : ChooserLines(kChoosePrograms))
    shown.push_back(line.title + "=" + line.reference);
  EXPECT_EQ(shown, (std::vector<std::string>{"P0=0A", "X=BAA", "Y=CA"}));
}

// The addition goes on the entry inside a group, while the one in the root keeps its bare title.
// Without it the two "Tools" lines, for "B" and "AA", would look the same to the user.
TEST_F(MenuEditor, ChooserNamesTheGroupOfTitlesThatOccurTwice) {
  UseMenus({{"0", {Group("Apps"), Group("Tools"), Program("Calc")}},
            {"A", {Group("Tools"), Program("Calc")}},
            {"AA", {Program("X")}},
            {"B", {Program("Y")}}});
  std::vector<std::string> shown;
  for (const ChooserLine& line : ChooserLines(kChooseMoveEntry))
    shown.push_back(line.title + "=" + line.reference);
  EXPECT_EQ(shown, (std::vector<std::string>{std::string(kRootFolderLine) + "=0", "Apps=A",
                                             "Tools=B", "Tools (in Apps)=AA"}));
  shown.clear();
  for (const ChooserLine& line : ChooserLines(kChoosePrograms))
    shown.push_back(line.title + "=" + line.reference);
  EXPECT_EQ(shown, (std::vector<std::string>{"Calc=0C", "Calc (in Apps)=AB", "X=AAA", "Y=BA"}));
}

}  // namespace

namespace {

// Two categories, so that two groups must come out. Ball is listed first but its group "Games" has
// to follow "Accessories": the groups are sorted by their titles, not by the order of the
// applications.
std::vector<DesktopApplication> TwoApplications() {
  DesktopApplication zed;
  zed.name = "Zed";
  zed.category = "Utility";
  zed.command = "'zed'";
  DesktopApplication ball;
  ball.name = "Ball";
  ball.category = "Game";
  ball.command = "'ball' '--full'";
  return {ball, zed};
}

bool g_offered_remake = false;
// Notes whether the menu offers the remake and answers -1, so the test looks at the offer alone.
int RecordContextMenu(bool, bool applications) {
  g_offered_remake = applications;
  return -1;
}

}  // namespace

// Remake Applications replaces only the group's own menus; the user's groups
// and entries stay as they are.
TEST_F(MenuEditor, RemakeApplicationsReplacesOnlyThatGroup) {
  UseMenus({{"0", {Program("P0"), Group("Applications"), Group("Mine")}},
            {"B", {Group("Old")}},
            {"BA", {Program("Older")}},
            {"C", {Program("Mine0")}}});
  // Applications get the configured default icon, so the expected lines are built from the setting
  // and not from a fixed text.
  const std::string icon = g_config.default_item_icon;
  EXPECT_EQ(RemakeApplicationsGroup(TwoApplications()), kEditCloseAll);
  ExpectMenus({{"0", {Program("P0"), Group("Applications"), Group("Mine")}},
               {"B", {Group("Accessories"), Group("Games")}},
               {"BA", {"Zed,'zed',,," + icon + ",,,,, 1 ,"}},
               {"BB", {"Ball,'ball' '--full',,," + icon + ",,,,, 1 ,"}},
               {"C", {Program("Mine0")}}});

  // Offered on the group and inside it, nowhere else.
  g_menu_edit_hooks.context_menu = RecordContextMenu;
  const struct {
    const char* menu;
    int position;
    bool offered;
  } cases[] = {{"0", 1, true},  {"0", 0, false}, {"0", 2, false},
               {"BA", 0, true}, {"B", 1, true},  {"C", 0, false}};
  for (const auto& c : cases) {
    // Set to the opposite of what is expected, so a call that never reaches the context menu fails
    // the check instead of passing on an old value.
    g_offered_remake = !c.offered;
    MenuContextMenu(c.menu, c.position);
    EXPECT_EQ(g_offered_remake, c.offered) << c.menu << " " << c.position;
  }
}

// The new group goes behind "Mine", so that group keeps position 1 and its file "B".
// "Applications" takes position 2 and the files "C", "CA" and "CB".
TEST_F(MenuEditor, RemakeApplicationsAddsAMissingGroupLast) {
  UseMenus({{"0", {Program("P0"), Group("Mine")}}, {"B", {Program("Mine0")}}});
  const std::string icon = g_config.default_item_icon;
  EXPECT_EQ(RemakeApplicationsGroup(TwoApplications()), kEditCloseAll);
  ExpectMenus({{"0", {Program("P0"), Group("Mine"), Group("Applications")}},
               {"B", {Program("Mine0")}},
               {"C", {Group("Accessories"), Group("Games")}},
               {"CA", {"Zed,'zed',,," + icon + ",,,,, 1 ,"}},
               {"CB", {"Ball,'ball' '--full',,," + icon + ",,,,, 1 ,"}}});
  // Nothing to make: the menus stay.
  EXPECT_EQ(RemakeApplicationsGroup({}), kEditUnchanged);
  EXPECT_EQ(g_script.messages, std::vector<std::string>{std::string(kNoApplicationsMessage)});
}
