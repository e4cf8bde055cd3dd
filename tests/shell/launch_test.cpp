/*
 * Follows a launch from the menu entry to the next start of the shell: the batch file's lines,
 * parameter substitution, the choice of the note directory, the launch itself, the parameter
 * dialog, and the resume file that is written at the hand-over and read at the next start. Launch
 * tests replace questions, reports and the batch run by hooks that fill one global record, while
 * files are written for real into the fixture's directories. LaunchEntry either leaves a pending
 * batch behind for the hand-over or, when the shell stays resident, runs it at once.
 * SaveResumeState and CheckResumeFile are the two ends of the same file format.
 */
#include "shell/launch.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "common/password.h"
#include "platform/input.h"
#include "platform/screen.h"
#include "platform/script.h"
#include "shell/config.h"
#include "shell/startmenu.h"
#include "shell_fixture.h"
#include "toolkit/events.h"
#include "toolkit/frames.h"
#include "toolkit/msgbox.h"
#include "toolkit/overlays.h"
#include "toolkit/regions.h"
#include "toolkit/textfield.h"

namespace {

// ---- The restart batch file ------------------------------------------------

TEST(RestartBatchLines, FollowTheNoteRuleAndTheHandOver) {
  // The note line stands before the last command of the unbroken run that starts at command 1: a,
  // b, c puts it before c; a, b before b; and a, nothing, c before a. An empty command still gives
  // a bare "call " line. When the shell ends, the batch's last line starts it again.
  struct Case {
    const char* name;
    std::array<std::string, 3> commands;
    bool note;
    std::string directory;
    bool shell_ends;
    std::vector<std::string> lines;
  };
  // What the note rule adds to the batch: one line that writes the note directory into a small
  // file, and one that deletes this file after the commands.
  const std::string note = "echo C:\\temp\\ >orvane.tmp";
  const std::string del = "del orvane.tmp >nul";
  for (const Case& c : std::vector<Case>{
           {"one command, the shell ends",
            {"edit.exe", "", ""},
            false,
            "C:\\TOOLS\\SHELL",
            true,
            {"@echo off", "call edit.exe", "call ", "call ", "C:", "cd \\TOOLS\\SHELL", "orvane"}},
           {"own program, commands 1 and 3: note before command 1",
            {"a.exe", "", "c.exe"},
            true,
            "C:\\prog",
            false,
            {"@echo off", note, "call a.exe", "call ", "call c.exe", del, "C:", "cd \\prog"}},
           {"own program, all three: note before command 3",
            {"a", "b", "c"},
            true,
            "D:\\x",
            false,
            {"@echo off", "call a", "call b", note, "call c", del, "D:", "cd \\x"}},
           {"own program, commands 1 and 2: note before command 2",
            {"a", "b", ""},
            true,
            "C:\\prog",
            false,
            {"@echo off", "call a", note, "call b", "call ", del, "C:", "cd \\prog"}},
           {"at the root of the drive",
            {"a", "", ""},
            false,
            "E:\\",
            false,
            {"@echo off", "call a", "call ", "call ", "E:", "cd \\"}},
       }) {
    SCOPED_TRACE(c.name);
    RestartBatch batch;
    batch.commands = c.commands;
    batch.note = c.note;
    // Set in every case, so the cases with the note turned off also show that the directory then
    // appears nowhere.
    batch.note_directory = "C:\\temp\\";
    batch.current_directory = c.directory;
    batch.shell_ends = c.shell_ends;
    EXPECT_EQ(RestartBatchLines(batch), c.lines);
  }
}

class RestartBatchFile : public ShellTest {};

TEST_F(RestartBatchFile, IsWrittenWithLineEndsAndPrivately) {
  RestartBatch batch;
  batch.commands = {"edit.exe", "", ""};
  batch.current_directory = "C:\\prog";
  batch.shell_ends = true;
  ASSERT_EQ(WriteRestartBatch(batch, "C:\\prog"), DosError::kNone);
  EXPECT_EQ(ReadHostFile(prog_ / "ovheltmp.bat"),
            CrLf({"@echo off", "call edit.exe", "call ", "call ", "C:", "cd \\prog", "orvane"}));
  struct stat info {};
  // The file must exist before its mode can be looked at; a failed stat would leave the structure
  // at zero.
  ASSERT_EQ(::stat((prog_ / "ovheltmp.bat").c_str(), &info), 0);
  // Readable and writable for the owner and closed to everybody else. The mask drops the bits that
  // tell the file type.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(RestartBatchFile, AFailedWriteSaysWhere) {
  RestartBatch batch;
  batch.commands = {"edit.exe", "", ""};
  // This directory does not exist. The message names it with a closing backslash although it is
  // passed without one.
  batch.current_directory = "C:\\gone";
  std::string message;
  EXPECT_NE(WriteRestartBatch(batch, "C:\\gone", &message), DosError::kNone);
  EXPECT_EQ(message, "Cannot write ovheltmp.bat in C:\\gone\\");
}

// ---- Parameters --------------------------------------------------------------

TEST(Parameters, TheLastFilledPromptCounts) {
  // The result is the position of the last filled prompt, counted from 1, or 0 if there is none.
  // An empty prompt in between still counts, so "File:", nothing, "Mode:" gives 3 and the dialog
  // shows three fields.
  EXPECT_EQ(LastParameterPrompt({"", "", "", ""}), 0);
  EXPECT_EQ(LastParameterPrompt({"File:", "", "Mode:", ""}), 3);
  EXPECT_EQ(LastParameterPrompt({"", "", "", "Last:"}), 4);
}

TEST(Parameters, AreSubstitutedOnceAsTyped) {
  // A placeholder becomes one space plus the typed text without its outer spaces: "cp%1%1.bak"
  // with "f" gives "cp f f.bak". A shown but empty field leaves just the space, hence the two
  // spaces in "x a  c". Placeholders above the count stay as they are, and inserted text is not
  // searched again.
  struct Case {
    const char* name;
    std::string command;
    std::array<std::string, kParameterCount> fields;
    int count;
    std::string expected;
  };
  for (const Case& c : std::vector<Case>{
           {"spaces around the text", "view%1", {"  notes.txt  ", "", "", ""}, 1, "view notes.txt"},
           {"inner spaces kept", "grep%1", {" a  b ", "", "", ""}, 1, "grep a  b"},
           {"every occurrence", "cp%1%1.bak", {"f", "", "", ""}, 1, "cp f f.bak"},
           {"field 2 empty but shown", "x%1%2%3", {"a", "", "c", ""}, 3, "x a  c"},
           {"placeholder beyond the prompts stays", "x%1 %3", {"a", "", "", ""}, 1, "x a %3"},
           {"a typed %2 is not substituted again", "run%1%2", {"%2", "b", "", ""}, 2, "run %2 b"},
           {"a parameter holding its own placeholder", "run%1", {"%1", "", "", ""}, 1, "run %1"},
           {"percent signs that are no placeholders",
            "%%1 100% %0 %",
            {"a", "", "", ""},
            1,
            "% a 100% %0 %"},
           {"shell text arrives as typed", "echo%1", {"a;b $(c)", "", "", ""}, 1, "echo a;b $(c)"},
       }) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SubstituteParameters(c.command, c.fields, c.count), c.expected);
  }
}

// ---- The note directory ------------------------------------------------------

class NoteDirectory : public ShellTest {};

TEST_F(NoteDirectory, IsTempWhenATestFileCanBeMadeThere) {
  EXPECT_EQ(FindNoteDirectory("C:\\prog"), "C:\\temp\\");
  // The trial file that proves the directory writable must not be left behind, and the search must
  // not change the current drive or directory.
  EXPECT_FALSE(fs::exists(temp_ / "test.fil"));
  EXPECT_EQ(CurrentDrive(), 'C');
  EXPECT_EQ(CurrentDirectory(), "C:\\prog");
}

TEST_F(NoteDirectory, FallsBackToTheCurrentDirectory) {
  // A second drive is needed to see that the search comes back to C: after looking at a directory
  // on D:.
  fs::create_directories(root_ / "other");
  ::setenv("ORVANE_DRIVES", ("C=" + root_.string() + ";D=" + (root_ / "other").string()).c_str(),
           1);
  // The drive map is read from the environment, so the old state is dropped and the map loaded
  // again after the variable has changed.
  ResetDosState();
  LoadDriveMap();
  ASSERT_EQ(ChangeDirectory("C:\\prog"), DosError::kNone);
  WriteHostFile(prog_ / "x.txt", "");
  // In turn: no value, a value without a directory, a drive that is not mapped, a missing
  // directory on the current drive and on another one, and a file where a directory is expected.
  for (const char* temp : {"", "C", "Q:\\TMP", "C:\\missing", "D:\\missing", "C:\\prog\\x.txt"}) {
    SCOPED_TRACE(temp);
    EXPECT_EQ(FindNoteDirectoryIn(temp, "C:\\prog"), "C:\\prog\\");
    EXPECT_EQ(CurrentDrive(), 'C');
    EXPECT_EQ(CurrentDirectory(), "C:\\prog");
  }
}

TEST_F(NoteDirectory, ADirectoryThatCannotBeWrittenIsPassedOver) {
  // Root may write whatever the permission bits say, so the locked directory would be accepted.
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  fs::create_directories(root_ / "locked");
  ::chmod((root_ / "locked").c_str(), 0500);
  EXPECT_EQ(FindNoteDirectoryIn("C:\\locked", "C:\\prog"), "C:\\prog\\");
  ::chmod((root_ / "locked").c_str(), 0700);
}

// ---- Launching ---------------------------------------------------------------

struct LaunchRecord {
  // The answers default to yes, so a test sets just the step at which it wants the launch to stop.
  bool confirm_answer = true;
  bool password_answer = true;
  bool parameters_answer = true;
  // The texts that the parameter hook hands back as if they had been typed.
  std::array<std::string, kParameterCount> typed{};
  std::vector<std::string> questions;
  std::vector<std::pair<std::string, std::string>> passwords;  // (stored, prompt)
  std::vector<int> parameter_counts;
  std::vector<std::string> reports;
  // What the batch run saw.
  std::vector<std::string> runs;
  // Read during the run, because the launcher deletes the batch file afterwards.
  std::string batch_text;
  bool graphics_during_run = false;
  std::vector<std::string> files_during_run;  // names in the screen-file directory
};
LaunchRecord g_launch_record;
// Host path of the directory in which the saved screen is expected during a run; a test that moves
// TEMP has to move this too.
fs::path g_screen_host_dir;

bool RecordConfirm(const std::string& question) {
  g_launch_record.questions.push_back(question);
  return g_launch_record.confirm_answer;
}
// Gives the prepared answer without comparing anything, and keeps the stored password so that a
// test can see which one was to be checked.
bool RecordPassword(const std::string& stored, const std::string& prompt) {
  g_launch_record.passwords.emplace_back(stored, prompt);
  return g_launch_record.password_answer;
}
bool RecordParameters(const std::array<std::string, kParameterCount>&, int count,
                      std::array<std::string, kParameterCount>& fields) {
  g_launch_record.parameter_counts.push_back(count);
  // A cancelled dialog leaves the caller's fields alone, as the real one does.
  if (g_launch_record.parameters_answer) fields = g_launch_record.typed;
  return g_launch_record.parameters_answer;
}
void RecordReport(const std::string& message) {
  g_launch_record.reports.push_back(message);
}
// Takes the place of the interpreter and looks at what exists only while the batch runs: its text,
// the screen mode and the files of the saved screen.
void RecordRun(const std::string& dos_name) {
  g_launch_record.runs.push_back(dos_name);
  Result<std::string> text = ReadWholeFile(dos_name);
  g_launch_record.batch_text = text.value;
  g_launch_record.graphics_during_run = InGraphicsMode();
  for (const fs::directory_entry& entry : fs::directory_iterator(g_screen_host_dir))
    g_launch_record.files_during_run.push_back(entry.path().filename().string());
  // A directory is listed in no particular order, so the names are sorted before a test compares
  // them.
  std::sort(g_launch_record.files_during_run.begin(), g_launch_record.files_during_run.end());
  // The program draws over the whole screen.
  if (InGraphicsMode()) FillBox(0, 0, 639, 479, 4);
}

// The interpreter run the launcher uses by default.
void (*ResetLaunchHooksRunBatch())(const std::string&) {
  // The default run function can be reached only through the hook table. The defaults are put in
  // for a moment, the pointer is copied, and the hooks that the test had set come back.
  LaunchHooks saved = g_launch_hooks;
  ResetLaunchHooks();
  auto run = g_launch_hooks.run_batch;
  g_launch_hooks = saved;
  return run;
}

// Builds a menu entry without password or prompts, so that a launch asks nothing beyond what the
// settings demand.
MenuItem Program(const std::string& title, double item_kind,
                 std::array<std::string, 3> commands = {"edit.exe", "", ""}) {
  MenuItem item;
  item.title = title;
  item.commands = std::move(commands);
  item.kind = item_kind;
  return item;
}

class Launching : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    g_settings.program_directory = "C:\\prog\\";
    g_settings.work_directory = "C:\\temp\\";
    ResetLaunchState();
    // Done before the hooks are replaced, so that those not listed below have their defaults.
    ResetLaunchHooks();
    g_launch_hooks.confirm = &RecordConfirm;
    g_launch_hooks.ask_password = &RecordPassword;
    g_launch_hooks.ask_parameters = &RecordParameters;
    g_launch_hooks.report = &RecordReport;
    g_launch_hooks.run_batch = &RecordRun;
    g_launch_record = LaunchRecord{};
    g_screen_host_dir = temp_;
    // The tests of a resident launch check that the shell leaves graphics and comes back, which
    // needs graphics to be on at the start.
    SetGraphicsMode();
  }
  void TearDown() override {
    ResetLaunchHooks();
    ShellTest::TearDown();
  }
  // Also requires an empty work directory, so it is of use only before a test has saved a menu or
  // anything else there.
  bool NoFileWritten() {
    return !fs::exists(prog_ / "ovheltmp.bat") && fs::is_empty(temp_) && !g_launch.launch_pending &&
           g_launch_record.runs.empty();
  }
};

TEST_F(Launching, ACancelledStepWritesNoFile) {
  // One refusal per case, at the confirmation, the password and the parameters. The other answers
  // stay yes, so the launch can stop only at the step under test.
  struct Case {
    const char* name;
    int confirm, protect;  // settings 2 and 3/5
    bool confirm_answer, password_answer, parameters_answer;
  };
  for (const Case& c : std::vector<Case>{{"confirmation No", 1, 0, false, true, true},
                                         {"wrong password", 0, 1, true, false, true},
                                         {"parameters cancelled", 0, 0, true, true, false}}) {
    SCOPED_TRACE(c.name);
    g_config.settings[kConfirmLaunch] = c.confirm;
    g_config.settings[kPasswordProtection] = c.protect;
    g_config.settings[kProtectPrograms] = c.protect;
    g_launch_record.confirm_answer = c.confirm_answer;
    g_launch_record.password_answer = c.password_answer;
    g_launch_record.parameters_answer = c.parameters_answer;
    MenuItem item = Program("Editor", menu_kind::kDosProgram);
    item.password = "secret";
    item.prompts[0] = "File:";
    // 0 means that nothing was launched; a launch that went through returns kLaunchCarriedOut.
    EXPECT_EQ(LaunchEntry(item), 0);
    EXPECT_TRUE(NoFileWritten());
  }
}

TEST_F(Launching, AsksWithTheExactTexts) {
  g_config.settings[kConfirmLaunch] = 1;
  g_config.settings[kPasswordProtection] = 1;
  g_config.settings[kProtectPrograms] = 1;
  MenuItem item = Program("Editor", menu_kind::kDosProgram);
  item.password = "stored";
  ASSERT_EQ(LaunchEntry(item), kLaunchCarriedOut);
  EXPECT_EQ(g_launch_record.questions,
            std::vector<std::string>{"Load selected application 'Editor'?"});
  // Stops the test if the count is wrong, since the next lines index into the vector.
  ASSERT_EQ(g_launch_record.passwords.size(), 1u);
  EXPECT_EQ(g_launch_record.passwords[0].first, "stored");
  EXPECT_EQ(g_launch_record.passwords[0].second, "Enter application's password.");
  // Protection needs both settings.
  g_launch_record = LaunchRecord{};
  // The general password setting is still on. With program protection off, the item's password is
  // not asked for although it has one.
  g_config.settings[kProtectPrograms] = 0;
  ASSERT_EQ(LaunchEntry(item), kLaunchCarriedOut);
  EXPECT_TRUE(g_launch_record.passwords.empty());
}

TEST_F(Launching, AFileManShortcutTakesTheSystemPasswordAndWritesNoBatch) {
  g_config.settings[kConfirmLaunch] = 1;
  g_config.settings[kPasswordProtection] = 1;
  g_config.settings[kProtectPrograms] = 1;
  g_config.system_password = ProtectPassword("master");
  // The first command of such an entry is not a program but the start path that the File Manager
  // is given.
  MenuItem item = Program("Docs", menu_kind::kFileManShortcut, {"C:\\DOCS\\*.TXT", "", ""});
  EXPECT_EQ(LaunchEntry(item), kLaunchCarriedOut);
  // The confirmation setting is on, yet a shortcut is not confirmed.
  EXPECT_TRUE(g_launch_record.questions.empty());
  ASSERT_EQ(g_launch_record.passwords.size(), 1u);
  EXPECT_EQ(g_launch_record.passwords[0].first, g_config.system_password);
  // The prompt is empty here, unlike the text used for an item's own password.
  EXPECT_EQ(g_launch_record.passwords[0].second, "");
  EXPECT_EQ(g_launch.file_manager_start, "C:\\DOCS\\*.TXT");
  EXPECT_TRUE(NoFileWritten());
  // The system password is already stored in protected form, so there is nothing to convert and
  // nothing to save.
  EXPECT_FALSE(g_config.config_changed);
}

TEST_F(Launching, APlainSystemPasswordIsStoredProtectedOnceMatched) {
  g_config.settings[kPasswordProtection] = 1;
  g_config.settings[kProtectPrograms] = 1;
  g_config.system_password = "master";
  MenuItem item = Program("Docs", menu_kind::kFileManShortcut, {"C:\\DOCS", "", ""});
  ASSERT_EQ(LaunchEntry(item), kLaunchCarriedOut);
  EXPECT_TRUE(IsProtectedPassword(g_config.system_password));
  // The protected form still matches in capitals: upper and lower case make no difference.
  EXPECT_TRUE(CheckPassword("MASTER", g_config.system_password));
  // Marks the configuration as changed, so that the converted password is written out at the
  // hand-over.
  EXPECT_TRUE(g_config.config_changed);
}

TEST_F(Launching, LaunchItemTakesTheTableEntryAndProtectsAPlainPassword) {
  g_config.settings[kPasswordProtection] = 1;
  g_config.settings[kProtectPrograms] = 1;
  ResetStartMenu();
  // The menu's name decides which file the converted password goes into, here 0.ovm in the work
  // directory.
  g_start_menu.name = "0";
  g_start_menu.items[0] = Program("First", menu_kind::kDosProgram, {"first.exe", "", ""});
  g_start_menu.items[1] = Program("Editor", menu_kind::kDosProgram, {"edit.exe", "", ""});
  g_start_menu.items[1].password = "Plain";

  // Tried before the real launch, because NoFileWritten needs the work directory to be still
  // empty.
  EXPECT_EQ(LaunchItem(5), 0);  // an empty slot
  EXPECT_TRUE(NoFileWritten());

  ASSERT_EQ(LaunchItem(1), kLaunchCarriedOut);
  EXPECT_NE(ReadHostFile(prog_ / "ovheltmp.bat").find("call edit.exe"), std::string::npos);
  // A reference into the table, so it shows the password as LaunchItem has left it there.
  const std::string& stored = g_start_menu.items[1].password;
  EXPECT_TRUE(IsProtectedPassword(stored));
  // Spaces around the typed text and the case of its letters do not count.
  EXPECT_TRUE(CheckPassword(" plain ", stored));
  EXPECT_NE(ReadHostFile(temp_ / "0.ovm").find(stored), std::string::npos);
  EXPECT_EQ(ReadHostFile(temp_ / "0.ovm").find("Plain"), std::string::npos);
  EXPECT_TRUE(g_config.config_changed);
}

TEST_F(Launching, AProgramHandsOverWithABatchInTheProgramDirectory) {
  // Moves away from the program directory, so that the two can be told apart: the batch is written
  // to C:\prog, but its last lines lead back to C:\temp.
  ASSERT_EQ(ChangeDirectory("C:\\temp"), DosError::kNone);
  MenuItem item = Program("Editor", menu_kind::kDosProgram, {"edit.exe", "", ""});
  ASSERT_EQ(LaunchEntry(item), kLaunchCarriedOut);
  EXPECT_TRUE(g_launch.launch_pending);
  EXPECT_EQ(g_launch.batch_file, "C:\\prog\\ovheltmp.bat");
  EXPECT_EQ(ReadHostFile(prog_ / "ovheltmp.bat"),
            CrLf({"@echo off", "call edit.exe", "call ", "call ", "C:", "cd \\temp", "orvane"}));
  // The shell only prepares the batch here; running it is left to the time after the shell has
  // ended.
  EXPECT_TRUE(g_launch_record.runs.empty());
}

TEST_F(Launching, ParametersGoIntoEveryCommandLine) {
  MenuItem item = Program("Grep", menu_kind::kDosProgram, {"grep%1%3 %2", "echo%1", ""});
  // The last filled prompt is the third, so three fields are shown, and %2 counts as shown but
  // empty.
  item.prompts = {"Pattern:", "", "File:", ""};
  g_launch_record.typed = {"  %3 x ", "", " notes.txt", ""};
  ASSERT_EQ(LaunchEntry(item), kLaunchCarriedOut);
  EXPECT_EQ(g_launch_record.parameter_counts, std::vector<int>{3});
  // In "grep%1%3 %2", %1 becomes " %3 x" and its typed %3 stays. The real %3 becomes " notes.txt",
  // and then the command's own space and the empty %2 give the two spaces at the end.
  EXPECT_EQ(ReadHostFile(prog_ / "ovheltmp.bat"),
            CrLf({"@echo off", "call grep %3 x notes.txt  ", "call echo %3 x", "call ",
                  "C:", "cd \\prog", "orvane"}));
}

TEST_F(Launching, AFailedBatchWriteKeepsTheShell) {
  // This directory does not exist, so writing the batch fails after all questions have been
  // passed.
  g_settings.program_directory = "C:\\gone\\";
  ASSERT_EQ(LaunchEntry(Program("Editor", menu_kind::kDosProgram)), 0);
  EXPECT_EQ(g_launch_record.reports,
            std::vector<std::string>{"Cannot write ovheltmp.bat in C:\\gone\\"});
  EXPECT_FALSE(g_launch.launch_pending);
  EXPECT_EQ(g_launch.batch_file, "");
}

TEST_F(Launching, StayingResidentRunsTheBatchInTextModeAndRestoresTheScreen) {
  g_config.settings[kStayResident] = 1;
  // Every row gets a colour that differs from its neighbours', so a part of the screen restored at
  // the wrong height would show.
  for (int y = 0; y < 480; ++y)
    FillBox(0, y, 639, y, y % 16);
  ASSERT_EQ(LaunchEntry(Program("Editor", menu_kind::kDosProgram)), kLaunchCarriedOut);
  ASSERT_EQ(g_launch_record.runs, std::vector<std::string>{"C:\\prog\\ovheltmp.bat"});
  // No "orvane" line at the end: the shell is still there and must not be started a second time.
  EXPECT_EQ(g_launch_record.batch_text,
            CrLf({"@echo off", "call edit.exe", "call ", "call ", "C:", "cd \\prog"}));
  EXPECT_FALSE(g_launch_record.graphics_during_run);
  // The screen is parked in five files while the program runs, and all of them must be gone after
  // it.
  EXPECT_EQ(g_launch_record.files_during_run,
            (std::vector<std::string>{"ovscr001.bin", "ovscr002.bin", "ovscr003.bin",
                                      "ovscr004.bin", "ovscr005.bin"}));
  EXPECT_FALSE(g_launch.launch_pending);
  EXPECT_FALSE(fs::exists(prog_ / "ovheltmp.bat"));
  EXPECT_TRUE(fs::is_empty(temp_));
  EXPECT_TRUE(InGraphicsMode());
  // Five equal parts of 480 rows would be 96 rows each, so the rows sampled include some next to
  // such borders, besides the first and the last one.
  for (int y : {0, 96, 97, 250, 384, 385, 479})
    EXPECT_EQ(ReadPixel(320, y), y % 16) << y;
}

TEST_F(Launching, TheBatchRunsThroughTheInterpreterWhileTheShellWaits) {
  g_config.settings[kStayResident] = 1;
  // Puts the real run back in place of the recording one, so the batch is carried out and the
  // result can be read from a file.
  g_launch_hooks.run_batch = ResetLaunchHooksRunBatch();
  // Just the %1 is replaced. The '%s' is no placeholder and reaches the command unchanged.
  MenuItem item = Program("Note", menu_kind::kDosProgram, {"printf '%s' %1 >out.txt", "", ""});
  item.prompts[0] = "Word:";
  g_launch_record.typed = {" hello ", "", "", ""};
  ASSERT_EQ(LaunchEntry(item), kLaunchCarriedOut);
  EXPECT_EQ(ReadHostFile(prog_ / "out.txt"), "hello");
  EXPECT_FALSE(fs::exists(prog_ / "ovheltmp.bat"));
  // The batch ends with a change of directory, and the shell must find itself where it was before.
  EXPECT_EQ(CurrentDirectory(), "C:\\prog");
  EXPECT_TRUE(InGraphicsMode());
}

TEST_F(Launching, AnOwnProgramRunsInGraphicsWithItsNoteDirectory) {
  fs::create_directories(root_ / "notes");
  ::setenv("TEMP", (root_ / "notes").c_str(), 1);
  // The files of the saved screen follow TEMP, so the recorder has to look there.
  g_screen_host_dir = root_ / "notes";
  FillBox(0, 0, 639, 479, 9);
  MenuItem item = Program("Tool", menu_kind::kOrvaneProgram, {"tool", "", "after"});
  ASSERT_EQ(LaunchEntry(item), kLaunchCarriedOut);
  // A program of this kind draws in graphics itself, so the screen stays in that mode, unlike for
  // a DOS program.
  EXPECT_TRUE(g_launch_record.graphics_during_run);
  EXPECT_EQ(g_launch_record.batch_text,
            CrLf({"@echo off", "echo C:\\notes\\ >orvane.tmp", "call tool", "call ", "call after",
                  "del orvane.tmp >nul", "C:", "cd \\prog"}));
  EXPECT_EQ(g_launch_record.files_during_run.size(), 5u);
  EXPECT_TRUE(fs::is_empty(root_ / "notes"));
  // The program's drawing is gone: the bands came back.
  EXPECT_EQ(ReadPixel(10, 10), 9);
  EXPECT_EQ(ReadPixel(630, 470), 9);
}

// ---- The parameter dialog ----------------------------------------------------

struct DialogProbe {
  std::vector<std::string> topics;
  int help_x = 0, help_y = 0;
  std::vector<int> pixels;  // sampled while the dialog is up (at the help request)
  // Number of fields in the dialog under test. It has to be set before the dialog opens, because
  // the sampled positions are computed from it.
  int count = 0;
};
DialogProbe g_probe;

// Called while the dialog is open, which is the one moment its pixels can be read, since the
// dialog gives the screen back when it returns.
void ProbeHelp(const std::string& topic, int x, int y) {
  g_probe.topics.push_back(topic);
  g_probe.help_x = x;
  g_probe.help_y = y;
  // Each field makes the dialog 34 rows taller: the shadow below the body is sampled at y 260 with
  // one field and at y 362 with four.
  const int c = g_probe.count;
  g_probe.pixels = {
      ReadPixel(300, 177),                // title bar
      ReadPixel(491, 34 * c + 200),       // shadow, right of the body
      ReadPixel(300, 34 * c + 226),       // shadow, below the body
      ReadPixel(154, 34 * c + 200),       // body, left of the OK button
      ReadPixel(158, 34 * c + 177),       // left edge of the last field
      ReadPixel(158, 34 * (c + 1) + 177)  // where one more field would be: body
  };
}

class ParameterWindow : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // The dialog draws text, and the font file is looked up in the directory set below.
    fs::copy_file(fs::path(ORVANE_BUILD_DATA) / "ORVANE.OVF", prog_ / "ORVANE.OVF");
    g_settings.program_directory = "C:\\prog\\";
    g_settings.work_directory = "C:\\temp\\";
    SetFontDirectory("C:\\prog\\");
    ResetInputForTest();
    SetGraphicsMode();
    ClearScreen();
    ResetFramesState();
    ClearOverlay();
    ResetEventState();
    ResetMsgboxState();
    ResetTextFieldState();
    // Cleared before the two registrations that follow, which it would otherwise wipe out.
    g_event_hooks = EventHooks{};
    RegisterMsgboxHooks();
    RegisterTextFieldHooks();
    ResetLaunchHooks();
    g_launch_hooks.help = &ProbeHelp;
    g_probe = DialogProbe{};
    PollEvent(1);
  }
  void TearDown() override {
    ResetLaunchHooks();
    ShellTest::TearDown();
  }
  // The dialog must end before the script does (or the program ends with 99).
  void Script(const std::string& text) {
    const fs::path path = root_ / "script.txt";
    WriteHostFile(path, text);
    // A failed assertion leaves only this helper; the calling test goes on.
    ASSERT_TRUE(StartScript(path.string(), 0));
  }
};

TEST_F(ParameterWindow, ShowsAFieldUpToTheLastPromptAndReturnsTheTexts) {
  // Prompt 2 is empty but its field is there: Alt+3 goes to the third field.
  Script("type one\nkey Alt+3\ntype three\nkey Alt+2\ntype two\nkey Enter\n");
  std::array<std::string, kParameterCount> fields{};
  ASSERT_TRUE(ParameterDialog({"First:", "", "Third:", ""}, 3, fields));
  // The order of typing was one, three, two, but each text is in the field its Alt key chose. The
  // fourth field was not shown and stays empty.
  EXPECT_EQ(fields, (std::array<std::string, kParameterCount>{"one", "two", "three", ""}));
}

TEST_F(ParameterWindow, CancelGivesBackTheScreenAndTheRegionSet) {
  FillBox(0, 0, 639, 479, 6);
  // A mark in the region set beneath the dialog. The dialog uses the same table for its own
  // regions, so it has to save this set and bring it back.
  g_overlay.regions[7].label = "beneath";
  g_overlay.regions[7].kind = kind::kPlain;
  Script("type abc\nkey Esc\n");
  // Holds a text beforehand to show that Esc leaves the caller's fields untouched although
  // something was typed.
  std::array<std::string, kParameterCount> fields{"kept", "", "", ""};
  EXPECT_FALSE(ParameterDialog({"File:", "", "", ""}, 1, fields));
  EXPECT_EQ(fields[0], "kept");
  EXPECT_EQ(g_overlay.regions[7].label, "beneath");
  EXPECT_EQ(g_overlay.regions[1].kind, kind::kPlain);
  // A grid of 10 by 16 points across the dialog's place, all of which must have the old colour
  // again.
  for (int y = 168; y <= 366; y += 22)
    for (int x = 150; x <= 495; x += 23)
      EXPECT_EQ(ReadPixel(x, y), 6) << x << "," << y;
  // The files of the saved region set are removed along with the dialog.
  EXPECT_FALSE(SavedOverlayExists("execute"));
}

TEST_F(ParameterWindow, ALongPromptStaysInsideTheDialogAndLeavesNothingBehind) {
  FillBox(0, 0, 639, 479, 6);
  Script("key Esc\n");
  // Round brackets are needed here: braces would make a string of two characters.
  const std::string prompt(120, 'W');
  std::array<std::string, kParameterCount> fields{};
  EXPECT_FALSE(ParameterDialog({prompt, "", "", ""}, 1, fields));
  int left_behind = 0;
  // Looks at the full width of the screen, because text running out of the dialog would land
  // outside the area that is put back.
  for (int y = 150; y <= 260; ++y)
    for (int x = 0; x <= 639; ++x)
      left_behind += ReadPixel(x, y) != 6;
  EXPECT_EQ(left_behind, 0);
}

TEST_F(ParameterWindow, HelpShowsItsTopicAndTheDialogGoesOn) {
  // The fewest and the most fields the dialog can show.
  for (int count : {1, 4}) {
    SCOPED_TRACE(count);
    g_probe = DialogProbe{};
    g_probe.count = count;
    // The Help button moves down with the number of fields, to y 238 for one and y 340 for four,
    // while x 320 lies midway between its neighbours.
    Script("key F1\nclick 320 " + std::to_string(34 * count + 204) + "\ntype x\nkey Enter\n");
    std::array<std::string, kParameterCount> fields{};
    ASSERT_TRUE(ParameterDialog({"a", "b", "c", "d"}, count, fields));
    // F1 and the Help button between OK (160-260) and Cancel (380-480).
    EXPECT_EQ(g_probe.topics, (std::vector<std::string>{"Enter Parameters", "Enter Parameters"}));
    // The help window's position does not depend on the number of fields.
    EXPECT_EQ(g_probe.help_x, 220);
    EXPECT_EQ(g_probe.help_y, 208);
    EXPECT_EQ(fields[0], "x");
    ASSERT_EQ(g_probe.pixels.size(), 6u);
    EXPECT_EQ(g_probe.pixels[0], RoleColour(role::kTitleBarBgrd));
    EXPECT_EQ(g_probe.pixels[1], RoleColour(role::kWindowShadow));
    EXPECT_EQ(g_probe.pixels[2], RoleColour(role::kWindowShadow));
    EXPECT_EQ(g_probe.pixels[3], RoleColour(role::kWindowBgrd));
    EXPECT_NE(g_probe.pixels[4], RoleColour(role::kWindowBgrd));
    // With all four fields shown there is no further field whose absence could be checked.
    if (count < 4) {
      EXPECT_EQ(g_probe.pixels[5], RoleColour(role::kWindowBgrd));
    }
  }
}

// ---- The hand-over -----------------------------------------------------------

class HandOver : public ShellTest {
 public:
  // Public because the lambdas in a test below get a HandOver reference, and a derived test class
  // may not reach protected members through a reference to its base.
  fs::path Temp() const { return temp_; }

 protected:
  void SetUp() override {
    ShellTest::SetUp();
    UseFixture("default");
    ASSERT_EQ(ReadMainConfig().status, ConfigStatus::kOk);
    ASSERT_EQ(g_settings.work_directory, "C:\\temp\\");
    ResetLaunchState();
  }

  // The state a launch leaves behind when the shell is about to end: the batch on disk, its name
  // and the pending mark.
  void PendingBatch() {
    WriteHostFile(prog_ / "ovheltmp.bat", "@echo off\r\n");
    g_launch.batch_file = "C:\\prog\\ovheltmp.bat";
    g_launch.launch_pending = true;
  }
};

TEST_F(HandOver, TheResumeFileHoldsWorkDirectoryModeAndSettings) {
  // Every setting holds its own number, so a line out of place in the file would show.
  for (int n = 1; n <= kSettingCount; ++n)
    g_config.settings[static_cast<size_t>(n)] = n;
  // The extra lines belong to the File Manager and are written in mode 2, after the settings.
  HandOverResult result = SaveResumeState(2, {"C:\\DOCS\\*.*", " 3 "});
  ASSERT_TRUE(result.ok()) << result.message;
  std::vector<std::string> lines = {"C:\\temp\\", " 2 "};
  for (int n = 1; n <= 14; ++n)
    lines.push_back(" " + std::to_string(n) + " ");
  lines.push_back("C:\\DOCS\\*.*");
  lines.push_back(" 3 ");
  EXPECT_EQ(ReadHostFile(prog_ / "Page2Dsk.rsm"), CrLf(lines));
  EXPECT_TRUE(SavedOverlayExists("PAGE2DSK"));
  // The next start takes it.
  EXPECT_EQ(CheckResumeFile(), 2);
}

TEST_F(HandOver, AResumeFileNameHeldByALinkIsReplacedNotWrittenThrough) {
  WriteHostFile(prog_ / "precious.txt", "keep me");
  // The name of the resume file now leads to another file, which a plain write would overwrite.
  fs::create_symlink(prog_ / "precious.txt", prog_ / "Page2Dsk.rsm");
  ASSERT_TRUE(SaveResumeState(1).ok());
  EXPECT_EQ(ReadHostFile(prog_ / "precious.txt"), "keep me");
  EXPECT_FALSE(fs::is_symlink(prog_ / "Page2Dsk.rsm"));
  // The directory takes 8 characters, " 1 " takes 3 and the two line ends 4, which makes 15.
  EXPECT_EQ(ReadHostFile(prog_ / "Page2Dsk.rsm").substr(0, 15), "C:\\temp\\\r\n 1 \r\n");
  struct stat info {};
  ASSERT_EQ(::stat((prog_ / "Page2Dsk.rsm").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(CheckResumeFile(), 1);
}

TEST_F(HandOver, ModeOneWritesNoFileManagerLines) {
  ASSERT_TRUE(SaveResumeState(1, {"ignored"}).ok());
  std::string text = ReadHostFile(prog_ / "Page2Dsk.rsm");
  EXPECT_EQ(text.find("ignored"), std::string::npos);
  // The work directory, the mode and 14 settings make 16 lines.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 16);
}

TEST_F(HandOver, AChangedConfigurationIsWrittenToo) {
  // Removed first, so that finding the file afterwards proves it was written.
  fs::remove(prog_ / "orvane.ini");
  g_config.config_changed = true;
  ASSERT_TRUE(SaveResumeState(1).ok());
  EXPECT_TRUE(fs::exists(prog_ / "orvane.ini"));
  EXPECT_FALSE(g_config.config_changed);
}

TEST_F(HandOver, AFailedWriteKeepsTheShellAndDropsThePendingLaunch) {
  struct Case {
    const char* name;
    // Breaks one of the two writes; it is a plain function pointer, so the lambdas below capture
    // nothing.
    void (*spoil)(HandOver&);
  };
  for (const Case& c : std::vector<Case>{
           {"resume file", [](HandOver&) { g_settings.program_directory = "C:\\gone\\"; }},
           {"configuration",
            [](HandOver& t) {
              g_config.config_changed = true;
              // Writing the configuration fails once the root menu is gone from the work
              // directory.
              fs::remove(t.Temp() / "0.ovm");
            }},
       }) {
    SCOPED_TRACE(c.name);
    PendingBatch();
    std::string ini_before = ReadHostFile(prog_ / "orvane.ini");
    c.spoil(*this);
    HandOverResult result = SaveResumeState(1);
    EXPECT_FALSE(result.ok());
    EXPECT_NE(result.message, "");
    EXPECT_FALSE(fs::exists(prog_ / "Page2Dsk.rsm"));
    EXPECT_FALSE(fs::exists(prog_ / "ovheltmp.bat"));
    EXPECT_FALSE(g_launch.launch_pending);
    // A failed hand-over must not leave a region set behind that a later start could take for its
    // own.
    EXPECT_FALSE(SavedOverlayExists("PAGE2DSK"));
    EXPECT_EQ(ReadHostFile(prog_ / "orvane.ini"), ini_before);
    // WriteResumeFile ends the program only on success: here it returns.
    PendingBatch();
    EXPECT_FALSE(WriteResumeFile(1).ok());
    EXPECT_FALSE(fs::exists(prog_ / "ovheltmp.bat"));
    // Put back for the next round, whose failure has to come from the configuration and not from
    // the missing directory.
    g_settings.program_directory = "C:\\prog\\";
  }
}

TEST_F(HandOver, EndsTheProgramWithExitCodeZero) {
  // The call ends the process on success, so it is carried out in a child process and the exit
  // code is checked there.
  EXPECT_EXIT(WriteResumeFile(1), ::testing::ExitedWithCode(0), "");
}

class ResumeFile : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    g_settings.program_directory = "C:\\prog\\";
  }

  // A resume file naming C:\temp\ with the given mode and settings 1..count
  // (setting n holds n % 2).
  void WriteResume(const std::string& mode_line, int count) {
    std::vector<std::string> lines = {"C:\\temp\\", mode_line};
    for (int n = 1; n <= count; ++n)
      lines.push_back(n % 2 ? " 1 " : " 0 ");
    WriteHostFile(prog_ / "Page2Dsk.rsm", CrLf(lines));
  }

  // The three files a resume insists on besides the resume file: the root menu and the two parts
  // of the saved region set. The last two may be empty, as it is their presence that counts here.
  void LeaveRunBehind() {
    WriteHostFile(temp_ / "0.ovm", "x,,,,,,,,, 1 ,\r\n");
    WriteHostFile(temp_ / "PAGE2DSK.gmt", "");
    WriteHostFile(temp_ / "PAGE2DSK.gxt", "");
  }
};

TEST_F(ResumeFile, ModeOneIsTakenAndTheFileDeleted) {
  LeaveRunBehind();
  WriteResume(" 1 ", 14);
  // Mode 1 goes back to the desktop, which needs nothing more from the file, so it is deleted at
  // once.
  EXPECT_EQ(CheckResumeFile(), 1);
  EXPECT_EQ(g_config.resume_mode, 1);
  EXPECT_EQ(g_config.resume_work_directory, "C:\\temp\\");
  EXPECT_EQ(g_config.restore_region_set, "PAGE2DSK");
  EXPECT_EQ(g_config.settings[1], 1);
  EXPECT_EQ(g_config.settings[14], 0);
  EXPECT_FALSE(fs::exists(prog_ / "Page2Dsk.rsm"));
}

TEST_F(ResumeFile, ModeTwoKeepsTheFileForTheFileManager) {
  LeaveRunBehind();
  WriteResume(" 2 ", 14);
  EXPECT_EQ(CheckResumeFile(), 2);
  // The file stays in this mode because its last lines are meant for the File Manager.
  EXPECT_TRUE(fs::exists(prog_ / "Page2Dsk.rsm"));
}

TEST_F(ResumeFile, AnythingMissingOrDamagedStartsFresh) {
  struct Case {
    const char* name;
    const char* missing;  // file of the previous run that is gone, or nullptr
    std::string mode;
    int settings;
  };
  for (const Case& c : std::vector<Case>{{"no root menu", "0.ovm", " 1 ", 14},
                                         {"no saved regions", "PAGE2DSK.gmt", " 1 ", 14},
                                         {"no saved lists", "PAGE2DSK.gxt", " 2 ", 14},
                                         {"unknown mode", nullptr, " 3 ", 14},
                                         {"mode not a number", nullptr, "one", 14},
                                         {"settings cut short", nullptr, " 1 ", 9}}) {
    SCOPED_TRACE(c.name);
    // Written anew in each round, since the round before may have removed one of the files.
    LeaveRunBehind();
    if (c.missing != nullptr) fs::remove(temp_ / c.missing);
    WriteResume(c.mode, c.settings);
    // The file would set this to 1. If 7 is still there afterwards, nothing was taken over, not
    // even from a file that breaks off after nine settings.
    g_config.settings[1] = 7;
    EXPECT_EQ(CheckResumeFile(), 0);
    EXPECT_EQ(g_config.resume_mode, 0);
    EXPECT_EQ(g_config.restore_region_set, "");
    EXPECT_EQ(g_config.settings[1], 7);
    // A file that was turned down is not deleted.
    EXPECT_TRUE(fs::exists(prog_ / "Page2Dsk.rsm"));
  }
  fs::remove(prog_ / "Page2Dsk.rsm");
  EXPECT_EQ(CheckResumeFile(), 0);
}

TEST_F(ResumeFile, ARestartUsesTheMenusLeftInTheResumedWorkDirectory) {
  UseFixture("default");
  fs::create_directories(root_ / "oldrun");
  // Differs from the menu in the fixture's configuration, so it shows whether the old run's menu
  // was kept or written anew.
  WriteHostFile(root_ / "oldrun" / "0.ovm", "Kept,k.exe,,,,,,,, 1 ,\r\n");
  WriteHostFile(root_ / "oldrun" / "PAGE2DSK.gmt", "");
  WriteHostFile(root_ / "oldrun" / "PAGE2DSK.gxt", "");
  std::vector<std::string> lines = {"C:\\oldrun\\", " 1 "};
  // All settings are 0 in the resume file, so the 1 found at the end can only come from the
  // configuration.
  for (int n = 1; n <= 14; ++n)
    lines.push_back(" 0 ");
  WriteHostFile(prog_ / "Page2Dsk.rsm", CrLf(lines));

  ASSERT_EQ(ReadMainConfig().status, ConfigStatus::kOk);
  EXPECT_EQ(g_config.resume_mode, 1);
  EXPECT_EQ(g_settings.work_directory, "C:\\oldrun\\");
  EXPECT_EQ(ReadHostFile(root_ / "oldrun" / "0.ovm"), "Kept,k.exe,,,,,,,, 1 ,\r\n");
  // No menus are unpacked into the configured work directory, since the resumed one already has
  // them.
  EXPECT_FALSE(fs::exists(temp_ / "0.ovm"));
  // The settings come from "orvane.ini" after all.
  EXPECT_EQ(g_config.settings[kConfirmDelete], 1);
  EXPECT_EQ(g_settings.colours[10], 3);
}

TEST_F(ResumeFile, AStaleResumeFileGivesAFreshStartFromTheConfiguration) {
  UseFixture("default");
  // The named work directory does not exist, so none of the files a resume needs can be found
  // there.
  std::vector<std::string> lines = {"C:\\gone\\", " 2 "};
  for (int n = 1; n <= 14; ++n)
    lines.push_back(" 0 ");
  WriteHostFile(prog_ / "Page2Dsk.rsm", CrLf(lines));
  ASSERT_EQ(ReadMainConfig().status, ConfigStatus::kOk);
  EXPECT_EQ(g_config.resume_mode, 0);
  EXPECT_EQ(g_settings.work_directory, "C:\\temp\\");
  // A fresh start unpacks the menus into the work directory that the configuration names.
  EXPECT_TRUE(fs::exists(temp_ / "0.ovm"));
}

}  // namespace
