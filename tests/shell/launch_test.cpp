#include "shell/launch.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "shell/config.h"
#include "shell_fixture.h"
#include "toolkit/overlays.h"

namespace {

// ---- The restart batch file ------------------------------------------------

TEST(RestartBatchLines, FollowTheNoteRuleAndTheHandOver) {
  struct Case {
    const char* name;
    std::array<std::string, 3> commands;
    bool note;
    std::string directory;
    bool shell_ends;
    std::vector<std::string> lines;
  };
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
  ASSERT_EQ(::stat((prog_ / "ovheltmp.bat").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(RestartBatchFile, AFailedWriteSaysWhere) {
  RestartBatch batch;
  batch.commands = {"edit.exe", "", ""};
  batch.current_directory = "C:\\gone";
  std::string message;
  EXPECT_NE(WriteRestartBatch(batch, "C:\\gone", &message), DosError::kNone);
  EXPECT_EQ(message, "Cannot write ovheltmp.bat in C:\\gone\\");
}

// ---- Parameters --------------------------------------------------------------

TEST(Parameters, TheLastFilledPromptCounts) {
  EXPECT_EQ(LastParameterPrompt({"", "", "", ""}), 0);
  EXPECT_EQ(LastParameterPrompt({"File:", "", "Mode:", ""}), 3);
  EXPECT_EQ(LastParameterPrompt({"", "", "", "Last:"}), 4);
}

TEST(Parameters, AreSubstitutedOnceAsTyped) {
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
  EXPECT_FALSE(fs::exists(temp_ / "test.fil"));
  EXPECT_EQ(CurrentDrive(), 'C');
  EXPECT_EQ(CurrentDirectory(), "C:\\prog");
}

TEST_F(NoteDirectory, FallsBackToTheCurrentDirectory) {
  fs::create_directories(root_ / "other");
  ::setenv("ORVANE_DRIVES", ("C=" + root_.string() + ";D=" + (root_ / "other").string()).c_str(),
           1);
  ResetDosState();
  LoadDriveMap();
  ASSERT_EQ(ChangeDirectory("C:\\prog"), DosError::kNone);
  WriteHostFile(prog_ / "x.txt", "");
  for (const char* temp : {"", "C", "Q:\\TMP", "C:\\missing", "D:\\missing", "C:\\prog\\x.txt"}) {
    SCOPED_TRACE(temp);
    EXPECT_EQ(FindNoteDirectoryIn(temp, "C:\\prog"), "C:\\prog\\");
    EXPECT_EQ(CurrentDrive(), 'C');
    EXPECT_EQ(CurrentDirectory(), "C:\\prog");
  }
}

TEST_F(NoteDirectory, ADirectoryThatCannotBeWrittenIsPassedOver) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  fs::create_directories(root_ / "locked");
  ::chmod((root_ / "locked").c_str(), 0500);
  EXPECT_EQ(FindNoteDirectoryIn("C:\\locked", "C:\\prog"), "C:\\prog\\");
  ::chmod((root_ / "locked").c_str(), 0700);
}

// ---- The hand-over -----------------------------------------------------------

class HandOver : public ShellTest {
 public:
  fs::path Temp() const { return temp_; }

 protected:
  void SetUp() override {
    ShellTest::SetUp();
    UseFixture("default");
    ASSERT_EQ(ReadMainConfig().status, ConfigStatus::kOk);
    ASSERT_EQ(g_settings.work_directory, "C:\\temp\\");
    ResetLaunchState();
  }

  void PendingBatch() {
    WriteHostFile(prog_ / "ovheltmp.bat", "@echo off\r\n");
    g_launch.batch_file = "C:\\prog\\ovheltmp.bat";
    g_launch.launch_pending = true;
  }
};

TEST_F(HandOver, TheResumeFileHoldsWorkDirectoryModeAndSettings) {
  for (int n = 1; n <= kSettingCount; ++n)
    g_config.settings[static_cast<size_t>(n)] = n;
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

TEST_F(HandOver, ModeOneWritesNoFileManagerLines) {
  ASSERT_TRUE(SaveResumeState(1, {"ignored"}).ok());
  std::string text = ReadHostFile(prog_ / "Page2Dsk.rsm");
  EXPECT_EQ(text.find("ignored"), std::string::npos);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 16);
}

TEST_F(HandOver, AChangedConfigurationIsWrittenToo) {
  fs::remove(prog_ / "orvane.ini");
  g_config.config_changed = true;
  ASSERT_TRUE(SaveResumeState(1).ok());
  EXPECT_TRUE(fs::exists(prog_ / "orvane.ini"));
  EXPECT_FALSE(g_config.config_changed);
}

TEST_F(HandOver, AFailedWriteKeepsTheShellAndDropsThePendingLaunch) {
  struct Case {
    const char* name;
    void (*spoil)(HandOver&);
  };
  for (const Case& c : std::vector<Case>{
           {"resume file", [](HandOver&) { g_settings.program_directory = "C:\\gone\\"; }},
           {"configuration",
            [](HandOver& t) {
              g_config.config_changed = true;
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
    EXPECT_FALSE(SavedOverlayExists("PAGE2DSK"));
    EXPECT_EQ(ReadHostFile(prog_ / "orvane.ini"), ini_before);
    // WriteResumeFile ends the program only on success: here it returns.
    PendingBatch();
    EXPECT_FALSE(WriteResumeFile(1).ok());
    EXPECT_FALSE(fs::exists(prog_ / "ovheltmp.bat"));
    g_settings.program_directory = "C:\\prog\\";
  }
}

TEST_F(HandOver, EndsTheProgramWithExitCodeZero) {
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

  void LeaveRunBehind() {
    WriteHostFile(temp_ / "0.ovm", "x,,,,,,,,, 1 ,\r\n");
    WriteHostFile(temp_ / "PAGE2DSK.gmt", "");
    WriteHostFile(temp_ / "PAGE2DSK.gxt", "");
  }
};

TEST_F(ResumeFile, ModeOneIsTakenAndTheFileDeleted) {
  LeaveRunBehind();
  WriteResume(" 1 ", 14);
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
    LeaveRunBehind();
    if (c.missing != nullptr) fs::remove(temp_ / c.missing);
    WriteResume(c.mode, c.settings);
    g_config.settings[1] = 7;
    EXPECT_EQ(CheckResumeFile(), 0);
    EXPECT_EQ(g_config.resume_mode, 0);
    EXPECT_EQ(g_config.restore_region_set, "");
    EXPECT_EQ(g_config.settings[1], 7);
    EXPECT_TRUE(fs::exists(prog_ / "Page2Dsk.rsm"));
  }
  fs::remove(prog_ / "Page2Dsk.rsm");
  EXPECT_EQ(CheckResumeFile(), 0);
}

TEST_F(ResumeFile, ARestartUsesTheMenusLeftInTheResumedWorkDirectory) {
  UseFixture("default");
  fs::create_directories(root_ / "oldrun");
  WriteHostFile(root_ / "oldrun" / "0.ovm", "Kept,k.exe,,,,,,,, 1 ,\r\n");
  WriteHostFile(root_ / "oldrun" / "PAGE2DSK.gmt", "");
  WriteHostFile(root_ / "oldrun" / "PAGE2DSK.gxt", "");
  std::vector<std::string> lines = {"C:\\oldrun\\", " 1 "};
  for (int n = 1; n <= 14; ++n)
    lines.push_back(" 0 ");
  WriteHostFile(prog_ / "Page2Dsk.rsm", CrLf(lines));

  ASSERT_EQ(ReadMainConfig().status, ConfigStatus::kOk);
  EXPECT_EQ(g_config.resume_mode, 1);
  EXPECT_EQ(g_settings.work_directory, "C:\\oldrun\\");
  EXPECT_EQ(ReadHostFile(root_ / "oldrun" / "0.ovm"), "Kept,k.exe,,,,,,,, 1 ,\r\n");
  EXPECT_FALSE(fs::exists(temp_ / "0.ovm"));
  // The settings come from "orvane.ini" after all.
  EXPECT_EQ(g_config.settings[kConfirmDelete], 1);
  EXPECT_EQ(g_settings.colours[10], 3);
}

TEST_F(ResumeFile, AStaleResumeFileGivesAFreshStartFromTheConfiguration) {
  UseFixture("default");
  std::vector<std::string> lines = {"C:\\gone\\", " 2 "};
  for (int n = 1; n <= 14; ++n)
    lines.push_back(" 0 ");
  WriteHostFile(prog_ / "Page2Dsk.rsm", CrLf(lines));
  ASSERT_EQ(ReadMainConfig().status, ConfigStatus::kOk);
  EXPECT_EQ(g_config.resume_mode, 0);
  EXPECT_EQ(g_settings.work_directory, "C:\\temp\\");
  EXPECT_TRUE(fs::exists(temp_ / "0.ovm"));
}

}  // namespace
