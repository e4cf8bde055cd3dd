#include "shell/launch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/config.h"
#include "shell_fixture.h"

namespace {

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
