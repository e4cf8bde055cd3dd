/*
 * Tests the association editor at three levels: its rules on plain forms, its saving against a
 * real store, and its dialogs under scripted mouse and keyboard input. The AssocEditor fixture
 * builds a throwaway drive C for the tests that touch files, while the AssocRules tests need none.
 * Messages and questions from the editor are caught through g_assoc_editor_hooks in the lists told
 * and asked. The store, the settings and the hooks are globals, so the fixture resets what it uses
 * before a test starts.
 */
#include "assoc/editor.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "assoc/store.h"
#include "common/settings.h"
#include "platform/display.h"
#include "platform/dos.h"
#include "platform/screen.h"
#include "platform/script.h"
#include "toolkit/events.h"
#include "toolkit/fonts.h"
#include "toolkit/listbox.h"
#include "toolkit/msgbox.h"
#include "toolkit/overlays.h"
#include "toolkit/textfield.h"

namespace fs = std::filesystem;

namespace {

// Filled by the message hook that SetUp installs. It outlives a single test, so SetUp empties it.
std::vector<std::string> told;

std::string ReadHostFile(const fs::path& path) {
  // Binary mode keeps the bytes as they are, which a before-and-after comparison of a data file
  // needs.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Drive C is a fresh directory: "prog" the program directory, "tools" with
// the programs edit.com and view.exe.
class AssocEditor : public ::testing::Test {
 protected:
  fs::path root_;
  void SetUp() override {
    // The test's name and the process id keep tests that run at the same time out of each other's
    // directories.
    root_ =
        fs::temp_directory_path() /
        ("ovassoced-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) +
         "-" + std::to_string(::getpid()));
    // A run that was killed may have left a directory of the same name.
    fs::remove_all(root_);
    fs::create_directories(root_ / "prog");
    fs::create_directories(root_ / "tools");
    // The temporary stream closes at the end of the statement, so the file is complete before
    // anything looks for it.
    std::ofstream(root_ / "tools" / "edit.com") << "x";
    std::ofstream(root_ / "tools" / "view.exe") << "x";
    for (const char* name : {"ORVANE.OVF", "AsoChoos.ovl", "assocadd.ovl"})
      fs::copy_file(fs::path(ORVANE_BUILD_DATA) / name, root_ / "prog" / name);
    ::setenv("ORVANE_DRIVES", ("C=" + root_.string()).c_str(), 1);
    ::unsetenv("ORVANE_INPUT");
    // The drive variable has to be set before LoadDriveMap, and the map loaded before the drive
    // can be changed to C.
    ResetDosState();
    LoadDriveMap();
    ASSERT_EQ(ChangeDrive('C'), DosError::kNone);
    ASSERT_EQ(ChangeDirectory("C:\\prog"), DosError::kNone);
    g_settings.program_directory = "C:\\prog\\";
    g_settings.work_directory = "C:\\prog\\";
    ResetAssocIndex();
    ASSERT_EQ(LoadAssocIndex(3), DosError::kNone);
    ResetAssocEditorHooks();
    told.clear();
    // Installed after the hooks are reset, which would otherwise drop it again.
    g_assoc_editor_hooks.message = [](const std::string& text) { told.push_back(text); };
  }
  void TearDown() override {
    ResetAssocEditorHooks();
    ResetDosState();
    // With an error code, a directory that cannot be removed does not throw out of TearDown.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  // Adds an association with extensions the way OK does.
  void Add(const std::string& title, const std::string& program,
           const std::vector<std::string>& extensions) {
    AssocForm form{title, program, "C:\\TOOLS", ""};
    std::string message;
    ASSERT_TRUE(NormaliseAssocForm(form, message)) << message;
    const int16_t id = NewAssocId();
    // The extensions go in under the new id before the record that carries it is saved.
    for (const std::string& e : extensions)
      ASSERT_EQ(AddExtension(e, id), DosError::kNone);
    // Record 0 stands for a new association; an existing one is passed by its number, counted from
    // 1. An empty result means that it was saved.
    ASSERT_EQ(SaveAssocForm(form, 0, id, {}), "");
  }
};

TEST(AssocRules, OkChecksEachFieldWithItsOwnMessage) {
  // The form's fields are title, program, directory and parameters, yet the directory message
  // comes before the program message. The whole list is compared, so the order counts.
  EXPECT_EQ(CheckAssocForm({"", "", "", ""}),
            (std::vector<std::string>{"Title field must be filled in.",
                                      "Directory must include drive and full path.",
                                      "Program filename must be specified."}));
  EXPECT_TRUE(CheckAssocForm({" Editor ", "edit", " c:\\dos ", ""}).empty());
  // A path without a drive fails alone, so exactly one message is expected.
  EXPECT_EQ(CheckAssocForm({"T", "p", "\\dos", ""}).size(), 1u);
}

TEST(AssocRules, HostileTitlesAndNamesAreRefused) {
  struct Case {
    AssocForm form;
    bool refused;
  };
  // The first row is the accepted one and shows that "%" is allowed as a parameter. The others
  // spoil one field each: a comma, a line break or a bracketed number in the title, a quote in the
  // program, a carriage return in the directory, a line break in the parameters.
  for (const Case& c : std::vector<Case>{
           {{"Editor", "edit.com", "c:\\tools\\", "%"}, false},
           {{"A, B", "edit.com", "c:\\tools\\", ""}, true},
           {{"A\nB", "edit.com", "c:\\tools\\", ""}, true},
           {{"[0]", "edit.com", "c:\\tools\\", ""}, true},
           {{"Ok", "ed\"it.com", "c:\\tools\\", ""}, true},
           {{"Ok", "edit.com", "c:\\to\rols\\", ""}, true},
           {{"Ok", "edit.com", "c:\\tools\\", "-x\n[0]"}, true},
       }) {
    SCOPED_TRACE(c.form.title + "|" + c.form.program);
    EXPECT_EQ(!RefusedAssocText(c.form).empty(), c.refused);
  }
}

TEST(AssocRules, ExtensionsAreCheckedBeforeTheyAreAdded) {
  struct Case {
    const char* typed;
    const char* message;
    // Null where the text is refused; the extension handed back is then not looked at.
    const char* extension;
  };
  // "*.txt" is also longer than three characters, so its row fixes that the check for "*" and "."
  // speaks first. The text with the quote has exactly three and gets past the length check.
  for (const Case& c : std::vector<Case>{
           {" txt ", "", "TXT"},
           {"c", "", "C"},
           {"*.txt", "Do not specify '*' or '.' in extension!", nullptr},
           {"html", "Extension can only be 3 characters or less.", nullptr},
           {"   ", "You must enter an extension to Add it to the list.", nullptr},
           {"a\"b", "An extension is made of letters and digits.", nullptr},
       }) {
    SCOPED_TRACE(c.typed);
    std::string extension;
    EXPECT_EQ(CheckExtensionText(c.typed, extension), c.message);
    if (c.extension != nullptr) {
      EXPECT_EQ(extension, c.extension);
    }
  }
}

TEST(AssocRules, AStartMenuItemBecomesProgramParametersAndDirectory) {
  // The drive line and the CD line together make the directory, "C:" and "CD TOOLS" giving
  // "C:\TOOLS", and the command line splits at its first blank.
  AssocForm form = AssocFormOfMenuProgram({"Prog", {"C:", "CD TOOLS", "prog /x"}, ""});
  EXPECT_EQ(form.program, "prog");
  EXPECT_EQ(form.parameters, "/x");
  EXPECT_EQ(form.directory, "C:\\TOOLS");
  // Numbered placeholders shrink to a single "%": "%1 %2" becomes "%". Without drive and CD lines
  // the directory stays empty.
  form = AssocFormOfMenuProgram({"View", {"view %1 %2", "", ""}, ""});
  EXPECT_EQ(form.program, "view");
  EXPECT_EQ(form.parameters, "%");
  EXPECT_EQ(form.directory, "");
  // A switch that touches the program name is split off too, with no blank between them.
  form = AssocFormOfMenuProgram({"Fmt", {"fmt/q", "", ""}, ""});
  EXPECT_EQ(form.program, "fmt");
  EXPECT_EQ(form.parameters, "/q");
}

TEST(AssocRules, ABrowsedProgramFillsTheFieldsAndHostileNamesAreRefused) {
  AssocForm form;
  ASSERT_TRUE(TakeBrowsedProgram("C:\\TOOLS\\View.Exe", form));
  EXPECT_EQ(form.directory, "c:\\tools\\");
  EXPECT_EQ(form.program, "view.exe");
  EXPECT_EQ(form.title, "View");
  // A title that is already there survives browsing; only an empty one is filled from the file
  // name. The second dot in "a.b.exe" is no reason to refuse it.
  form.title = "Kept";
  ASSERT_TRUE(TakeBrowsedProgram("C:\\x\\a.b.exe", form));
  EXPECT_EQ(form.title, "Kept");
  for (const char* name : {"C:\\x\\a\"b.exe", "C:\\x\\a\nb.exe", "C:\\x\\a b.exe",
                           "C:\\x\\$(id).exe", "C:\\x\\50%.exe", "C:\\x\\a;b", "C:\\x\\`id`"}) {
    AssocForm untouched;
    EXPECT_FALSE(TakeBrowsedProgram(name, untouched));
    // A refused name must leave the form's program as it was.
    EXPECT_EQ(untouched.program, "");
  }
}

TEST_F(AssocEditor, NormalisingFindsTheProgramAndTheFullDirectory) {
  AssocForm form{" Editor ", "edit", "c:\\tools\\", ""};
  std::string message;
  ASSERT_TRUE(NormaliseAssocForm(form, message)) << message;
  EXPECT_EQ(form.title, "Editor");
  // Typed without an extension, the name is completed from the file found in the directory.
  EXPECT_EQ(form.program, "edit.com");
  EXPECT_EQ(form.directory, "c:\\tools\\");
  // The current directory must be the same afterwards, whether the check succeeds or, as in the
  // loop below, fails.
  EXPECT_EQ(CurrentDirectory(), "C:\\prog");
  struct Case {
    AssocForm form;
    const char* message;
  };
  for (const Case& c : std::vector<Case>{
           {{"T", "edit", "Q:\\tools", ""}, "Invalid drive specified."},
           {{"T", "edit", "C:\\nowhere", ""}, "Invalid directory specified."},
           {{"T", "missing", "C:\\tools", ""}, "Invalid program filename."},
       }) {
    // A copy, because NormaliseAssocForm writes into its form and the original is needed for the
    // comparison below.
    AssocForm f = c.form;
    EXPECT_FALSE(NormaliseAssocForm(f, message));
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(f.program, c.form.program);
    EXPECT_EQ(CurrentDirectory(), "C:\\prog");
  }
}

TEST_F(AssocEditor, TitlesStayUniqueOnAddAndOnEdit) {
  Add("Editor", "edit", {"TXT"});
  Add("Viewer", "view", {"DOC"});
  // Differs from "Editor" in case and by a trailing blank and still counts as the same title. The
  // message quotes it as typed, hence the two blanks after "editor" in the expected text.
  AssocForm form{"editor ", "view.exe", "c:\\tools\\", ""};
  EXPECT_EQ(SaveAssocForm(form, 0, NewAssocId(), {}),
            "Association item editor  already exists,||please use another Item (program) Title.");
  // Record 2 renamed to record 1's title: refused; to its own: fine.
  EXPECT_NE(SaveAssocForm(form, 2, g_assoc.record_ids[1], {}), "");
  form.title = "Viewer";
  EXPECT_EQ(SaveAssocForm(form, 2, g_assoc.record_ids[1], {}), "");
  // Neither the refused saves nor the accepted edit may have added a record.
  EXPECT_EQ(g_assoc.record_count, 2);
}

// Runs the dialogs on a headless display under a script of these lines.
void RunScripted(const fs::path& root, const std::string& script, void (*dialog)()) {
  std::ofstream(root / "script.txt") << script;
  OpenHeadlessDisplayForTest();
  ASSERT_TRUE(StartScript((root / "script.txt").string(), 0));
  SetGraphicsMode();
  SetFontDirectory("C:\\prog\\");
  RegisterMsgboxHooks();
  RegisterTextFieldHooks();
  RegisterListBoxHooks();
  PollEvent(1);
  FillBox(0, 0, 639, 479, 3);
  dialog();
  CloseDisplay();
}

// Collects the questions of the confirm hook. SetUp does not empty it, so a test that uses it
// clears it first.
std::vector<std::string> asked;

TEST_F(AssocEditor, CancelAfterAddingExtensionsLeavesTheStoreAsItWas) {
  Add("Editor", "edit", {"TXT"});
  const std::string before = ReadHostFile(root_ / "prog" / "ext.dat");
  // Types doc and log, adds both, and leaves with Esc. The store must then match the bytes read
  // before, with TXT as its one extension and no asad.dat left behind.
  RunScripted(root_,
              "click 308 225\ntype doc\nclick 358 225\nclick 308 225\ntype log\nclick 358 225\n"
              "key Esc\n",
              [] { EditAssoc("", g_assoc.record_ids[0]); });
  EXPECT_EQ(ReadHostFile(root_ / "prog" / "ext.dat"), before);
  EXPECT_EQ(g_assoc.extension_count, 1);
  EXPECT_EQ(FindAssocByExtension("DOC").record, 0);
  EXPECT_FALSE(fs::exists(root_ / "prog" / "asad.dat"));
}

TEST_F(AssocEditor, RemoveAsksWhileTheSettingSaysSoAndDropsTheExtensions) {
  Add("Editor", "edit", {"TXT"});
  Add("Viewer", "view", {"DOC", "TXT"});
  asked.clear();
  // Answers yes to each question and notes its text, so the removal goes ahead and the wording can
  // be checked.
  g_assoc_editor_hooks.confirm = [](const std::string& question) {
    asked.push_back(question);
    return true;
  };
  // The second title (row 2), Remove, Close.
  RunScripted(root_, "click 150 108\nclick 323 146\nwait 0.3\nclick 323 266\n", &ShowAssocList);
  EXPECT_EQ(asked, (std::vector<std::string>{"Remove association item Viewer?"}));
  EXPECT_EQ(g_assoc.record_count, 1);
  // TXT was given to both items. Removing Viewer must take away its own entry and leave Editor's,
  // while DOC, which only Viewer had, finds nothing: record 0 means no match.
  EXPECT_EQ(FindAssocByExtension("TXT").title, "Editor");
  EXPECT_EQ(FindAssocByExtension("DOC").record, 0);
  // With setting 14 off nothing is asked.
  asked.clear();
  g_assoc_editor_hooks.confirm_removal = [] { return false; };
  // Editor is now the only item, so the click goes to the first row, at 92 instead of 108.
  RunScripted(root_, "click 150 92\nclick 323 146\nwait 0.3\nclick 323 266\n", &ShowAssocList);
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(g_assoc.record_count, 0);
}

// The real dialogs, driven by a script: a new association for "edit" with
// the extensions TXT and LOG; the File Manager's look-up then finds it.
TEST_F(AssocEditor, AnAssociationAddedInTheDialogsIsFoundForItsExtensions) {
  // Lies outside the test's own directory, so the pictures are still there after TearDown.
  const fs::path out = fs::path(ORVANE_SNAP_DIR);
  fs::create_directories(out);
  // The doubled blank in "type  -x" is meant: the first ends the command word and the second is
  // typed, which turns "%" into "% -x". The stream closes with the statement, before StartScript
  // opens the file.
  std::ofstream(root_ / "script.txt")
      << "snap " << (out / "assoc_list_empty.png").string() << "\n"
      << "click 320 94\nwait 0.3\n"
      << "type Text Editor\nclick 250 151\ntype edit\nclick 280 175\ntype C:\\TOOLS\n"
      << "click 280 199\ntype %\nclick 305 225\ntype txt\nclick 358 225\n"
      << "click 305 225\ntype log\nclick 358 225\nwait 0.3\n"
      << "snap " << (out / "assoc_editor.png").string() << "\n"
      << "click 157 336\nwait 0.3\n"
      << "snap " << (out / "assoc_list.png").string() << "\n"
      << "click 120 92\nclick 320 120\nwait 0.3\n"
      << "snap " << (out / "assoc_editor_edit.png").string() << "\n"
      << "key Esc\nwait 0.3\n"
      // A double click on the title edits it too: the parameters get " -x".
      << "dblclick 120 92\nwait 0.3\nclick 370 199\nkey End\ntype  -x\nclick 157 336\n"
      << "wait 0.3\nkey Esc\n";
  OpenHeadlessDisplayForTest();
  ASSERT_TRUE(StartScript((root_ / "script.txt").string(), 0));
  SetGraphicsMode();
  SetFontDirectory("C:\\prog\\");
  RegisterMsgboxHooks();
  RegisterTextFieldHooks();
  RegisterListBoxHooks();
  PollEvent(1);
  FillBox(0, 0, 639, 479, 3);
  ShowAssocList();
  CloseDisplay();

  // The streamed text is evaluated only when the check fails, and then told has a first entry.
  EXPECT_TRUE(told.empty()) << told.front();
  ASSERT_EQ(g_assoc.record_count, 1);
  // One name in capitals and one in small letters: the look-up must not depend on the case of the
  // file name.
  for (const char* file : {"README.TXT", "error.log"}) {
    AssocMatch match = FindAssocByExtension(AssocExtensionOf(file));
    EXPECT_EQ(match.record, 1) << file;
    EXPECT_EQ(match.title, "Text Editor");
  }
  Result<ItemRecord> record = ReadAssocRecord(1);
  ASSERT_TRUE(record.ok());
  // The script typed "edit" and "C:\TOOLS"; the record holds the completed program name and the
  // directory in small letters with its final backslash.
  EXPECT_EQ(RecordText(record.value, 1), "edit.com");
  EXPECT_EQ(RecordText(record.value, 2), "c:\\tools\\");
  EXPECT_EQ(RecordText(record.value, 3), "% -x");
  EXPECT_EQ(FindAssocByProgram("C:\\TOOLS\\EDIT.COM").record, 1);
  // Once the dialogs are closed, neither of these two files may remain in the program directory.
  EXPECT_FALSE(fs::exists(root_ / "prog" / "asochoos.dat"));
  EXPECT_FALSE(fs::exists(root_ / "prog" / "asad.dat"));
}

}  // namespace
