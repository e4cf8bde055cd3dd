// The file dialog: its path rules and typing aids as tables, and whole
// dialogs run headless under short input scripts over a small directory tree
// (hostile names, a FIFO, a link to /dev/zero, a dangling link).

#include "toolkit/filedialog.h"

#include <sys/stat.h>
#include <unistd.h>

#include "toolkit_fixture.h"

namespace fs = std::filesystem;

namespace {

// One row passes `given` to NormaliseDialogDirectory with the base "C:\ORV\"; `expected` carries
// no closing backslash unless the result is the root of a drive.
struct DirectoryCase {
  const char* given;
  const char* expected;
};

TEST(FileDialogPaths, DirectoriesAreMadeAbsoluteFromTheProgramDirectory) {
  // An empty text gives the base itself, a leading backslash keeps only the base's drive, and
  // "C:tools" starts at the root of C rather than at the base. A ".." at the root stays there, so
  // "C:\a\..\..\.." ends as "C:\".
  const DirectoryCase cases[] = {
      {"", "C:\\ORV"},
      {"work", "C:\\ORV\\work"},
      {"\\tmp", "C:\\tmp"},
      {"c:", "C:\\"},
      {"C:tools", "C:\\tools"},
      {"C:\\Tools\\Sub\\", "C:\\Tools\\Sub"},
      {"C:\\a\\..\\..\\..", "C:\\"},
      {"C:\\a\\.\\b", "C:\\a\\b"},
  };
  for (const DirectoryCase& c : cases)
    EXPECT_EQ(NormaliseDialogDirectory(c.given, "C:\\ORV\\"), c.expected) << c.given;
}

// `typed` is the whole field, its last character being the one that may trigger an aid. `list_now`
// is true in the two rows whose result names a place to go to, "D:" and "..".
struct AidCase {
  const char* typed;
  const char* result;
  bool list_now;
};

TEST(FileDialogPaths, TypingAidsCorrectTheField) {
  // The last three rows must come back unchanged: a closing dot clears no extension when a
  // directory name holds a dot too, plain letters trigger nothing, and a field that is only "d:"
  // has no earlier path to drop.
  const AidCase cases[] = {
      {"c:\\dos\\*.*a", "c:\\dos\\a", false},     // a letter after *.* replaces it
      {"c:\\dos\\d:", "D:", true},                // a drive letter jumps to its root
      {"c:\\dos\\.", "c:\\dos\\*.", false},       // "\." starts a pattern
      {"c:\\dos\\*..", "c:\\dos\\..", true},      // ".." after a star: the parent
      {"c:\\dos\\a.txt.", "c:\\dos\\a.", false},  // a dot clears the extension
      {"c:\\dos\\*.exeb", "c:\\dos\\b", false},   // a letter after *.exe replaces it
      {"c:\\my.d\\a.txt.", "c:\\my.d\\a.txt.", false},
      {"c:\\dos\\abc", "c:\\dos\\abc", false},
      {"d:", "d:", false},
  };
  for (const AidCase& c : cases) {
    const TypingAid aid = ApplyTypingAids(c.typed);
    EXPECT_EQ(aid.text, c.result) << c.typed;
    EXPECT_EQ(aid.list_now, c.list_now) << c.typed;
  }
}

TEST(FileDialogPaths, OnlyNamesADosPathCanCarryAreListed) {
  for (const char* name : {"plain.txt", "with space", "Caf\xc3\xa9", "README", ".hidden"})
    EXPECT_TRUE(DialogCanList(name)) << name;
  // Separators, wildcards and control characters would change the meaning of a path they were
  // joined to. The empty name and "." are refused as well, although ".hidden" above passes.
  for (const char* name : {"a\\b", "c:d", "star*", "what?", "q\"uote", "<x>", "p|ipe", "line\nfeed",
                           "tab\tname", "esc\x1b", "", "."})
    EXPECT_FALSE(DialogCanList(name)) << name;
  // The bytes c3 a9 are one UTF-8 character, so they show as one "?" and not two. The shown name
  // is for the screen only; it no longer identifies the file.
  EXPECT_EQ(DialogShownName("Caf\xc3\xa9.txt"), "Caf?.txt");
  // A hundred letters become 79 and a "~", 80 characters in all, so the cut is visible.
  EXPECT_EQ(DialogShownName(std::string(100, 'L')), std::string(79, 'L') + "~");
}

TEST(FileDialogPaths, TheWindowIsAlignedToTextCellsAndKeptOnTheScreen) {
  int x = 50, y = 50;
  // Both values are changed in place: 50 goes down to 43 because 43 + 13 = 56 is a multiple of 8,
  // and to 49 because 49 + 47 = 96 is a multiple of 16.
  AlignFileDialog(x, y);
  EXPECT_EQ(x, 43);
  EXPECT_EQ(y, 49);
  EXPECT_EQ((x + 13) % 8, 0);
  EXPECT_EQ((y + 47) % 16, 0);
  // Unmoved, the right edge would lie at 600 + 373 = 973 and the lower edge at 400 + 270 = 670,
  // both off the 640 x 480 screen.
  x = 600;
  y = 400;
  AlignFileDialog(x, y);
  EXPECT_LE(x + 373, 639);
  EXPECT_LE(y + 270, 479);
}

// Each test gets a fresh program directory with "tree/docs" inside it and runs whole dialogs
// there. g_file_dialog keeps its contents after a dialog has returned, which is how the tests see
// what was listed; SetUp therefore clears it first.
class FileDialogRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetToolkitForTest();
    ResetDosState();
    ResetFileDialogState();
    Result<std::string> program = MakeProgramDirectory(
        "fdlg", {"ORVANE.OVF", "folderc.ico", "hardrive.ico", "cd-rom.ico"}, host_);
    ASSERT_TRUE(program.ok());
    program_ = program.value;
    WriteBlankPointerShapes(host_);
    RegisterMsgboxHooks();
    RegisterListBoxHooks();
    RegisterDropDownHooks();
    RegisterTextFieldHooks();
    PollEvent(1);
    tree_ = host_ / "tree";
    fs::create_directories(tree_ / "docs");
    // A fatal failure here or above makes GoogleTest skip the test body, so no dialog is started
    // on a half-made tree.
    Result<std::string> dos = DosDirectoryOf(tree_);
    ASSERT_TRUE(dos.ok());
    dos_tree_ = dos.value;
  }
  void TearDown() override { fs::remove_all(host_); }

  // The temporary stream is flushed and closed at the end of the statement, so the file is
  // complete before a dialog lists it. The parent directory must exist already.
  void Touch(const fs::path& path) { std::ofstream(path) << "x"; }

  // Runs one dialog under a script; the script goes on idling afterwards.
  std::string Run(int mode, const std::string& search, const std::string& script) {
    // `script` is glued between two waits, so its last line must end in "\n" or it would run into
    // the closing one.
    EXPECT_TRUE(StartTestScript(host_ / "script.txt", "wait 0.2\n" + script + "wait 100000\n"));
    int x = 50, y = 50;
    return FileDialog(mode, search, x, y);
  }

  // The same, kept to the tree's top directory.
  std::string RunKept(int mode, const std::string& search, const std::string& script) {
    EXPECT_TRUE(StartTestScript(host_ / "script.txt", "wait 0.2\n" + script + "wait 100000\n"));
    int x = 50, y = 50;
    return FileDialog(mode, search, x, y, dos_tree_);
  }

  fs::path host_, tree_;
  // Both end in a backslash, so a test appends a name directly, as in dos_tree_ + "prog.txt".
  std::string program_, dos_tree_;
};

TEST_F(FileDialogRun, AFullFileNameGivesThePatternAndThePendingName) {
  Touch(tree_ / "prog.txt");
  Touch(tree_ / "other.txt");
  Touch(tree_ / "skip.doc");
  // The search text names a file, not a pattern: its extension becomes the pattern "*.txt", which
  // leaves out skip.doc, and the full name stays in `examined`. Directories are listed whether or
  // not they match.
  EXPECT_EQ(Run(file_dialog_mode::kOpenFile, dos_tree_ + "prog.txt", "key Esc\n"), "");
  EXPECT_EQ(g_file_dialog.pattern, "*.txt");
  EXPECT_EQ(g_file_dialog.directory, dos_tree_);
  EXPECT_EQ(g_file_dialog.examined, dos_tree_ + "prog.txt");
  EXPECT_EQ(g_file_dialog.files, (std::vector<std::string>{"other.txt", "prog.txt"}));
  EXPECT_EQ(g_file_dialog.directories, (std::vector<std::string>{"..", "docs"}));
  EXPECT_FALSE(g_file_dialog.open);
}

TEST_F(FileDialogRun, HostileNamesFifosAndDevicesAreNotListedAndNeverBlock) {
  const fs::path d = tree_ / "docs";
  for (const char* name : {"a\\b.txt", "star*.txt", "line\nbreak.txt", "q\"uote.txt", "Report.TXT",
                           "report.txt", "Caf\xc3\xa9.txt"})
    Touch(d / name);
  // Opening a FIFO for reading waits until a writer appears, and /dev/zero has no end, so a dialog
  // that opened either one would hang this test.
  ASSERT_EQ(mkfifo((d / "fifo").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", d / "zero");
  fs::create_directory(d / "bad\\dir");
  fs::create_directory(d / "Sub");
  // The FIFO and the device typed and confirmed: listed as a search path, never
  // opened, so nothing blocks; Esc then gives "".
  EXPECT_EQ(
      Run(file_dialog_mode::kOpenFile, dos_tree_ + "docs\\*.*",
          "key End\ntype fifo\nkey Enter\nwait 0.1\ntype zero\nkey Enter\nwait 0.1\nkey Esc\n"),
      "");
  // "Report.TXT" and "report.txt" are two files on the host and stay two entries.
  EXPECT_EQ(g_file_dialog.files,
            (std::vector<std::string>{"Caf\xc3\xa9.txt", "Report.TXT", "report.txt"}));
  EXPECT_EQ(g_file_dialog.directories, (std::vector<std::string>{"..", "Sub"}));
  EXPECT_EQ(g_file_dialog.directory, dos_tree_ + "docs\\");
  EXPECT_TRUE(fs::is_fifo(d / "fifo"));
}

TEST_F(FileDialogRun, AListedNameIsReturnedExactlyAsTheHostStoresIt) {
  // This is the only file in docs, so it is sure to be row 1. The result must carry the stored
  // capitals, not a name converted to DOS capitals.
  Touch(tree_ / "docs" / "Report.TXT");
  // Row 1 of the file list (y1 = 49 + 44): a double click chooses it.
  EXPECT_EQ(Run(file_dialog_mode::kOpenFile, dos_tree_ + "docs\\*.*", "dblclick 100 101\n"),
            dos_tree_ + "docs\\Report.TXT");
}

TEST_F(FileDialogRun, SaveAsTakesANewNameWithoutLeavingIt) {
  EXPECT_EQ(Run(file_dialog_mode::kSaveAs, dos_tree_ + "New.Txt", "key Enter\n"),
            dos_tree_ + "New.Txt");
  // The dialog only hands back the name; making the file is left to its caller.
  EXPECT_FALSE(fs::exists(tree_ / "New.Txt"));
}

TEST_F(FileDialogRun, SaveAsAsksAboutAnExistingNameAndNoKeepsTheDialog) {
  Touch(tree_ / "old.txt");
  // Enter brings up the question, Esc answers no, and the next two Enters ask again and agree. Had
  // the no closed the dialog, the result would be "".
  EXPECT_EQ(Run(file_dialog_mode::kSaveAs, dos_tree_ + "old.txt",
                "key Enter\nwait 0.1\nkey Esc\nwait 0.1\nkey Enter\nwait 0.1\nkey Enter\n"),
            dos_tree_ + "old.txt");
}

TEST_F(FileDialogRun, SaveAsNeverCreatesThroughADanglingLink) {
  const fs::path target = host_ / "outside.txt";
  // The link's target does not exist. An ordinary create follows such a link and makes the target,
  // which here lies outside the tree.
  fs::create_symlink(target, tree_ / "link.txt");
  EXPECT_EQ(
      Run(file_dialog_mode::kSaveAs, dos_tree_ + "link.txt", "key Enter\nwait 0.1\nkey Esc\n"), "");
  EXPECT_FALSE(fs::exists(target));
  // fs::exists follows links and reports false for this one, so the link itself has to be checked
  // with is_symlink.
  EXPECT_TRUE(fs::is_symlink(tree_ / "link.txt"));
  EXPECT_EQ(TryCreateNewFile(dos_tree_ + "link.txt"), DosError::kFileExists);
  EXPECT_FALSE(fs::exists(target));
  // For a free name the call reports success yet leaves no file behind, so it works as a trial and
  // not as a way to make the file.
  EXPECT_EQ(TryCreateNewFile(dos_tree_ + "fresh.txt"), DosError::kNone);
  EXPECT_FALSE(fs::exists(tree_ / "fresh.txt"));
}

TEST_F(FileDialogRun, ChangeDirRefusesAMissingDirectoryAndStaysWhereItWas) {
  EXPECT_EQ(Run(file_dialog_mode::kChangeDir, dos_tree_,
                "key End\ntype nowhere\nkey Enter\nwait 0.1\nkey Enter\nwait 0.1\nkey Esc\n"),
            "");
  // The missing name is not adopted: both the shown directory and the last good one still point to
  // the tree.
  EXPECT_EQ(g_file_dialog.directory, dos_tree_);
  EXPECT_EQ(g_file_dialog.good_directory, dos_tree_);
}

TEST_F(FileDialogRun, ChangeDirTakesATypedDirectoryWithItsCase) {
  // The field holds "...\*.*": a character typed after it replaces the pattern.
  EXPECT_EQ(Run(file_dialog_mode::kChangeDir, dos_tree_, "type D\ntype ocs\nkey Enter\n"),
            dos_tree_ + "Docs\\");
}

TEST_F(FileDialogRun, AMissingDirectoryFallsBackToTheProgramDirectory) {
  // Only the directory is replaced; the pattern of the search text survives.
  EXPECT_EQ(Run(file_dialog_mode::kOpenFile, dos_tree_ + "gone\\*.*", "key Esc\n"), "");
  EXPECT_EQ(g_file_dialog.directory, program_);
  EXPECT_EQ(g_file_dialog.pattern, "*.*");
}

TEST_F(FileDialogRun, ARelativeDirectoryIsTakenFromTheProgramDirectory) {
  EXPECT_EQ(Run(file_dialog_mode::kOpenFile, "tree\\docs", "key Esc\n"), "");
  EXPECT_EQ(g_file_dialog.directory, program_ + "tree\\docs\\");
}

TEST_F(FileDialogRun, TheListsKeepTheFirstNamesInOrderAtTheirLimits) {
  const fs::path many = tree_ / "many";
  fs::create_directory(many);
  // Zero padding makes the name order equal the number order. The host may hand out entries in any
  // order, so the first names are kept only if sorting counts before the limit cuts.
  for (int i = 0; i < kMaxDialogFiles + 50; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "f%05d.txt", i);
    std::ofstream(many / name);
  }
  EXPECT_EQ(Run(file_dialog_mode::kOpenFile, dos_tree_ + "many\\*.*", "key Esc\n"), "");
  // Fatal, because front() and back() below are undefined on an empty list.
  ASSERT_EQ(g_file_dialog.files.size(), size_t(kMaxDialogFiles));
  EXPECT_EQ(g_file_dialog.files.front(), "f00000.txt");
  EXPECT_EQ(g_file_dialog.files.back(), "f01999.txt");
}

TEST_F(FileDialogRun, CancelGivesEmptyTextAndPutsTheScreenBack) {
  // Colour 3 stands in for the screen beneath the dialog. Both pixels read below lie inside the
  // window, which starts at 43, 49, so they keep colour 3 only if the background is restored.
  FillBox(0, 0, 639, 479, 3);
  EXPECT_EQ(Run(file_dialog_mode::kBrowseDisk, dos_tree_, "click 350 292\n"), "");
  EXPECT_EQ(ReadPixel(100, 100), 3);
  EXPECT_EQ(ReadPixel(300, 200), 3);
}

}  // namespace

namespace {

TEST_F(FileDialogRun, KeptToOneDirectoryNothingElseIsListedOrTaken) {
  Touch(tree_ / "here.ico");
  Touch(tree_ / "docs" / "there.ico");
  EXPECT_EQ(RunKept(file_dialog_mode::kOpenFile, dos_tree_ + "docs\\*.ico", "key Esc\n"), "");
  // The search text asked for docs, but the list shows the kept directory. Neither ".." nor "docs"
  // is offered, and one level and one drive remain, so no list leads out.
  EXPECT_EQ(g_file_dialog.directory, dos_tree_);
  EXPECT_TRUE(g_file_dialog.directories.empty());
  EXPECT_EQ(g_file_dialog.files, (std::vector<std::string>{"here.ico"}));
  EXPECT_EQ(g_file_dialog.levels, (std::vector<std::string>{dos_tree_}));
  ASSERT_EQ(g_file_dialog.drives.size(), 1u);
  EXPECT_EQ(g_file_dialog.drives[0][0], dos_tree_[0]);
  // A name proposed in another directory is offered in the kept one.
  EXPECT_EQ(RunKept(file_dialog_mode::kOpenFile, dos_tree_ + "docs\\there.ico", "key Enter\n"),
            dos_tree_ + "there.ico");
  EXPECT_EQ(RunKept(file_dialog_mode::kSaveAs, dos_tree_ + "docs\\new.ico", "key Enter\n"),
            dos_tree_ + "new.ico");
  EXPECT_FALSE(fs::exists(tree_ / "docs" / "new.ico"));
  EXPECT_FALSE(fs::exists(tree_ / "new.ico"));
}

}  // namespace

namespace {

TEST_F(FileDialogRun, TheFieldRefusesTheCharactersNoNameMayHold) {
  // The semicolon, quote, space and plus are dropped while typing, leaving "abcde". A space is
  // refused here although a stored name with a space can be listed. `examined` follows the field
  // without Enter being pressed.
  EXPECT_EQ(Run(file_dialog_mode::kOpenFile, dos_tree_ + "*.*",
                "key End\ntype a;b\"c d+e\nwait 0.1\nkey Esc\n"),
            "");
  EXPECT_EQ(g_file_dialog.examined, dos_tree_ + "abcde");
}

TEST_F(FileDialogRun, OkWithADirectorySelectedEntersIt) {
  // Row 2 of the directory list (".." is row 1): docs.
  EXPECT_EQ(Run(file_dialog_mode::kChangeDir, dos_tree_,
                "click 253 149\nwait 0.1\nkey Enter\nwait 0.1\nkey Enter\n"),
            dos_tree_ + "docs\\");
}

}  // namespace

namespace {

TEST(FileDialogDrives, TheDrivesComeFromTheDriveMap) {
  const fs::path host = MakeTestDirectory("fdlgdrives");
  const std::string h = host.string();
  const char* old = std::getenv("ORVANE_DRIVES");
  // The value is copied before setenv runs, since that call may invalidate the pointer getenv
  // returned.
  const std::string saved = old != nullptr ? old : "";
  setenv("ORVANE_DRIVES",
         ("A=" + h + ":floppy;B=" + h + ":floppy35;C=/;D=" + h + ":cdrom;E=" + h +
          ":fixed:DATA;F=" + h + "/missing")
             .c_str(),
         1);
  LoadDriveMap();
  // Floppies with size and capacity; every letter from the first CD-ROM on
  // is a CD-ROM; a drive whose root cannot be entered is left out.
  EXPECT_EQ(DialogDriveTexts(), (std::vector<std::string>{"A: {5.25\" 1.2m}", "B: {3.5\" 1.44m}",
                                                          "C: {}", "D: {cd-rom}", "E: {cd-rom}"}));
  // A variable that was unset must be removed again, not left as an empty text.
  if (old != nullptr)
    setenv("ORVANE_DRIVES", saved.c_str(), 1);
  else
    unsetenv("ORVANE_DRIVES");
  // The map is built from the environment at the time of the call, so it is loaded again or later
  // tests would see these drives.
  LoadDriveMap();
  fs::remove_all(host);
}

}  // namespace
