/*
 * Runs the shell's configuration through reading and writing and checks both ends. ReadMainConfig
 * fills g_config and g_settings from orvane.ini and graphics.ini and puts each menu section into
 * its own .ovm file in the work directory; WriteMainConfig gathers all of that into the two files
 * again. Since the state is global, tests that read twice call ResetShellConfig in between, so
 * that no value survives from the first read. Later tests cover damaged input, failed reads and
 * writes, the choice of work directory, the path search, section names and the built-in icon.
 */
#include "shell/config.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/text_file.h"
#include "platform/screen.h"
#include "shell/launch.h"
#include "shell_fixture.h"

namespace {

using Settings = std::array<int, kSettingCount + 1>;
using Flags = std::array<int, kEnvironmentFlagCount + 1>;

// Tools is the second root entry, so its items stand in section [B], which kGroupB holds.
const std::vector<std::string> kRootMenu = {"Editor,edit.com,,,c1r3,File:,,,, 1 ,",
                                            "Tools,,,,,,,,, 0 ,"};
const std::vector<std::string> kGroupB = {"Calc,calc.exe,,,c2r3,,,,, 2 ,itempw"};
// The 27 colours of the layouts that keep them in the main file. There is none for role 27, which
// stays at its default.
const std::array<int, 27> kColours27 = {1, 15, 15, 0, 1, 15, 7, 0, 1, 15, 3, 7, 0, 15,
                                        0, 8,  7,  0, 0, 15, 0, 1, 7, 15, 0, 7, 7};
// Differs from kColours27 in several roles, so colours taken from the wrong file are noticed.
const std::array<int, 28> kColours28 = {4, 14, 15, 0, 1, 15, 2, 0, 1, 15, 9, 7, 0, 15,
                                        0, 8,  6,  0, 0, 15, 0, 1, 7, 15, 0, 5, 7, 12};

// One fixture and the state it must lead to. The values are those after reading, upgrades
// included, and not the raw lines of the fixture.
struct LayoutCase {
  const char* fixture;
  double version;
  Settings settings;  // [0] unused
  Flags flags;        // [0] unused
  bool colours_from_ini;
  std::string group_icon;
  std::string item_icon;  // "" for the built-in icon
  std::string system_password;
  // 5 selects the checks for the full set of buttons; any other value selects those for the
  // fixture with two.
  int button_count;  // buttons 1..n as in the fixture with all five
  // Section name to menu lines. It is also the complete list of .ovm files allowed in the work
  // directory.
  std::map<std::string, std::vector<std::string>> menus;
  std::string font_slot7 = "ORVANE.OVF";
};

std::vector<LayoutCase> LayoutCases() {
  std::map<std::string, std::vector<std::string>> root_and_b = {{"0", kRootMenu}, {"B", kGroupB}};
  return {
      // Settings 1-6 only, then 27 colours: settings 7-19 stay 0 except 17.
      {"v13",
       13,
       {0, 1, 1, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0},
       {0, 0, 0, 0, 0},
       true,
       "bd3c6r6f2r8d10l16u12",
       "",
       "sys,pass,word",
       5,
       root_and_b},
      // Settings 7-18 and colours; 16 and 17 are reset, flag 1 takes setting 7.
      {"v17",
       17.5,
       {0, 0, 1, 0, 0, 0, 1, 1, 1, 0, 1, 1, 0, 1, 0, 1, 0, 1, 1, 0},
       {0, 1, 0, 0, 0},
       true,
       "grp17",
       "c14r5",
       "",
       5,
       root_and_b},
      // Settings 1-18, no colours; "graphics.ini" ends after the saver values,
      // so the flags keep what settings 7 and 19 gave them.
      {"v18_0",
       18.0,
       {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 1, 1, 1, 1, 1, 0, 1, 1, 0},
       {0, 1, 0, 0, 0},
       false,
       "grp18",
       "c14r5",
       "pw",
       5,
       root_and_b,
       "SMALL.OVF"},
      // Settings 1-19; "graphics.ini" ends after flag 3, so flag 4 becomes 1.
      {"v18_1",
       18.1,
       {0, 1, 0, 1, 1, 0, 1, 1, 0, 1, 1, 1, 1, 1, 1, 0, 0, 1, 1, 1},
       {0, 0, 1, 1, 1},
       false,
       "grp181",
       "c14r5",
       "pw181",
       5,
       root_and_b},
      // Two buttons only, and the root menu is the last section.
      {"v18_5",
       18.5,
       {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 0, 1, 1, 0},
       {0, 1, 1, 1, 1},
       false,
       "grp185",
       "",
       "",
       2,
       {{"0", {"First,first.exe,,,,,,,, 1 ,", "Last,last.exe,,,,,,,, 1 ,"}}}},
  };
}

// WithParamInterface adds the parameter to a fixture that is already a gtest Test; TestWithParam
// would bring in a second Test base.
class ConfigLayoutTest : public ShellTest, public ::testing::WithParamInterface<LayoutCase> {};

// Called after the first read and again after reading the written file, so it checks just what
// must survive the round trip. The version does change on the way and is left to the caller.
// EXPECT throughout lets one run show every difference.
void ExpectLayoutState(const LayoutCase& c, const fs::path& temp) {
  for (int n = 1; n <= kSettingCount; ++n) {
    EXPECT_EQ(g_config.settings[n], c.settings[n]) << "setting " << n;
  }
  for (int n = 1; n <= kEnvironmentFlagCount; ++n) {
    EXPECT_EQ(g_settings.environment_flags[n], c.flags[n]) << "flag " << n;
  }
  for (int role = 0; role < kColourRoleCount; ++role) {
    // With colours from the main file, roles 0 to 26 come from kColours27 and role 27 from the
    // defaults. Otherwise graphics.ini supplies all 28.
    int expected = c.colours_from_ini ? (role < 27 ? kColours27[role] : kDefaultColours[role])
                                      : kColours28[role];
    EXPECT_EQ(g_settings.colours[role], expected) << "role " << role;
  }
  EXPECT_EQ(g_config.group_icon, c.group_icon);
  EXPECT_EQ(g_config.default_item_icon,
            c.item_icon.empty() ? std::string(kBuiltInItemIcon) : c.item_icon);
  EXPECT_EQ(g_config.system_password, c.system_password);
  EXPECT_EQ(g_settings.font_names[7], c.font_slot7);
  EXPECT_EQ(g_settings.font_names[6], "ORVANE.OVF");

  if (c.button_count == 5) {
    const QuickButton& first = g_config.buttons[0];
    EXPECT_EQ(first.caption, "Edit");
    EXPECT_EQ(first.command1, "edit %1");
    EXPECT_EQ(first.icon, "c4r4");
    EXPECT_EQ(first.password, "bpw1");
    EXPECT_EQ(g_config.buttons[1].command1, "cd \\games");
    EXPECT_EQ(g_config.buttons[1].command2, "play");
    EXPECT_EQ(g_config.buttons[2].caption, "");
    EXPECT_EQ(g_config.buttons[4].caption, "Last");
    EXPECT_EQ(g_config.buttons[4].password, "bpw5");
  } else {
    EXPECT_EQ(g_config.buttons[0].caption, "One");
    EXPECT_EQ(g_config.buttons[1].command1, "two.exe");
    for (const QuickButton& button : g_config.buttons)
      EXPECT_EQ(button.password, "");
    EXPECT_EQ(g_config.buttons[2].caption, "");
  }

  // Comparing whole sets catches a missing menu file as well as one too many, such as a leftover
  // test file.
  std::set<std::string> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(temp)) {
    files.insert(entry.path().filename().string());
  }
  std::set<std::string> expected_files;
  for (const auto& [name, lines] : c.menus) {
    expected_files.insert(name + ".ovm");
    EXPECT_EQ(ReadHostFile(temp / (name + ".ovm")), CrLf(lines)) << name;
  }
  EXPECT_EQ(files, expected_files);
}

TEST_P(ConfigLayoutTest, ReadsEveryValueAndWritesItBackAsTheCurrentVersion) {
  const LayoutCase& c = GetParam();
  UseFixture(c.fixture);
  ConfigReport report = ReadMainConfig();
  ASSERT_EQ(report.status, ConfigStatus::kOk);
  EXPECT_DOUBLE_EQ(report.version, c.version);
  EXPECT_EQ(g_settings.program_directory, "C:\\prog\\");
  EXPECT_EQ(g_settings.work_directory, "C:\\temp\\");
  ExpectLayoutState(c, temp_);

  ASSERT_TRUE(WriteMainConfig().ok());
  std::string written = ReadHostFile(prog_ / "orvane.ini");
  // Whatever version was read, 13 as well as 18.5, the file is written as 18.6.
  EXPECT_EQ(written.substr(0, 6), "18.6\r\n");

  // The written file reads back to the same state (the upgrades are now part
  // of it) and writes again byte for byte.
  ResetShellConfig();
  // ReadMainConfig takes no path, so the current directory is set again before the second read.
  ASSERT_EQ(ChangeDirectory("C:\\prog"), DosError::kNone);
  ASSERT_EQ(ReadMainConfig().status, ConfigStatus::kOk);
  ExpectLayoutState(c, temp_);
  ASSERT_TRUE(WriteMainConfig().ok());
  EXPECT_EQ(ReadHostFile(prog_ / "orvane.ini"), written);
}

INSTANTIATE_TEST_SUITE_P(Layouts, ConfigLayoutTest, ::testing::ValuesIn(LayoutCases()),
                         [](const testing::TestParamInfo<LayoutCase>& param_info) {
                           // The result becomes part of the test name, where gtest accepts only
                           // letters, digits and underscores. Fixture names such as v18_0 meet
                           // that; a dot would not.
                           return std::string(param_info.param.fixture);
                         });

class Config : public ShellTest {};

TEST_F(Config, VersionThirteenIsWrittenWithItsUpgradesInTheCurrentLayout) {
  UseFixture("v13");
  ASSERT_EQ(ReadMainConfig().status, ConfigStatus::kOk);
  ASSERT_TRUE(WriteMainConfig().ok());
  // The system password stands in the middle of the settings: numbers 1 to 6 come before it and 7
  // to 19 after it.
  std::vector<std::string> lines = {"18.6",
                                    "bd3c6r6f2r8d10l16u12",
                                    std::string(kBuiltInItemIcon),
                                    "[SETTINGS]",
                                    " 1 ",
                                    " 1 ",
                                    " 1 ",
                                    " 0 ",
                                    " 1 ",
                                    " 0 ",
                                    "sys,pass,word"};
  // Version 13 has no lines for these settings. The upgrade turns on 17 and the others are written
  // as 0.
  for (int n = 7; n <= 19; ++n)
    lines.push_back(n == 17 ? " 1 " : " 0 ");
  // Five button lines come first, then five password lines in the same order. An unused button
  // keeps its place as ",,,," and an empty password as an empty line; without them "bpw5" would go
  // to the wrong button.
  for (const char* line : {"[OSMENU]", "Edit,edit %1,,,c4r4", "Games,cd \\games,play,,", ",,,,",
                           ",,,,", "Last,last.exe,,,c2r2", "bpw1", "", "", "", "bpw5", "[0]"}) {
    lines.push_back(line);
  }
  lines.insert(lines.end(), kRootMenu.begin(), kRootMenu.end());
  lines.push_back("[B]");
  lines.insert(lines.end(), kGroupB.begin(), kGroupB.end());
  EXPECT_EQ(ReadHostFile(prog_ / "orvane.ini"), CrLf(lines));

  // The colours move to "graphics.ini", the last role keeping its default.
  std::string graphics = ReadHostFile(prog_ / "graphics.ini");
  // Four lines stand before the colours. The 27 colours from the main file and one default then
  // make up the 28 colour lines.
  std::vector<std::string> glines = {"", "", "", ""};
  for (int colour : kColours27)
    glines.push_back(NumberText(colour));
  glines.push_back(NumberText(kDefaultColours[27]));
  glines.push_back("[FONTS]");
  for (int n = 0; n < 15; ++n)
    glines.push_back("ORVANE.OVF");
  for (const char* line :
       {"[SCREENSAVER]", "", " 0 ", " 0 ", "[ENVIRONMENT]", " 0 ", " 0 ", " 0 ", " 0 "}) {
    glines.push_back(line);
  }
  EXPECT_EQ(graphics, CrLf(glines));
}

TEST_F(Config, DefaultFilesSurviveReadingAndWritingByteForByte) {
  std::vector<fs::path> sources = {fs::path(ORVANE_TEST_DATA) / "default"};
  // The build data is optional: where it has not been made, the test runs on the fixture alone.
  if (fs::exists(fs::path(ORVANE_BUILD_DATA) / "orvane.ini")) {
    sources.push_back(ORVANE_BUILD_DATA);
  }
  for (const fs::path& source : sources) {
    SCOPED_TRACE(source.string());
    for (const char* name : {"orvane.ini", "graphics.ini"}) {
      fs::copy_file(source / name, prog_ / name, fs::copy_options::overwrite_existing);
    }
    // Read before the write below, which replaces these same files.
    std::string ini = ReadHostFile(prog_ / "orvane.ini");
    std::string graphics = ReadHostFile(prog_ / "graphics.ini");
    ResetShellConfig();
    ASSERT_EQ(ReadMainConfig().status, ConfigStatus::kOk);
    ASSERT_TRUE(WriteMainConfig().ok());
    EXPECT_EQ(ReadHostFile(prog_ / "orvane.ini"), ini);
    EXPECT_EQ(ReadHostFile(prog_ / "graphics.ini"), graphics);
  }
}

TEST_F(Config, HostileSectionLinesNeverBecomeFileNames) {
  UseFixture("hostile");
  ConfigReport report = ReadMainConfig();
  ASSERT_EQ(report.status, ConfigStatus::kOk);
  EXPECT_FALSE(fs::exists(root_ / "x.ovm"));
  // On the host a backslash is an ordinary character in a file name, so the section could also
  // have ended up as a file with this literal name.
  EXPECT_FALSE(fs::exists(temp_ / "..\\x.ovm"));
  std::set<std::string> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(temp_)) {
    files.insert(entry.path().filename().string());
  }
  EXPECT_EQ(files, (std::set<std::string>{"0.ovm", "B.ovm", "BA.ovm"}));
  // "[..\x]" stays a line of the root menu, "[V]" (no such letter) one of B;
  // a lower-case section name is a section.
  EXPECT_EQ(ReadHostFile(temp_ / "0.ovm"),
            CrLf({"Editor,edit.com,,,,,,,, 1 ,", "[..\\x]", "Tools,,,,,,,,, 0 ,"}));
  EXPECT_EQ(ReadHostFile(temp_ / "B.ovm"), CrLf({"In B,b.exe,,,,,,,, 1 ,", "[V]"}));
  EXPECT_EQ(ReadHostFile(temp_ / "BA.ovm"), CrLf({"In BA,ba.exe,,,,,,,, 1 ,"}));
  EXPECT_EQ(report.warnings.size(), 4u);  // two odd lines, two colours out of range

  // The system password is a whole line, commas and all.
  EXPECT_EQ(g_config.system_password, "$ovpw1$3$00,11");
  // Colours outside 0-15 keep the value the role had.
  EXPECT_EQ(g_settings.colours[3], kDefaultColours[3]);
  EXPECT_EQ(g_settings.colours[4], kDefaultColours[4]);
  // Role 5 follows two refused values and still gets its own colour: a refused line uses up its
  // role and shifts nothing.
  EXPECT_EQ(g_settings.colours[5], kColours28[5]);

  ASSERT_TRUE(WriteMainConfig().ok());
  std::string written = ReadHostFile(prog_ / "orvane.ini");
  // Unlike the other values with commas, the system password is written without quotes, since it
  // is read as a whole line.
  EXPECT_NE(written.find("\r\n$ovpw1$3$00,11\r\n"), std::string::npos);
  // A line that is no section name goes back exactly where it stood in its menu.
  EXPECT_NE(written.find("[0]\r\nEditor,edit.com,,,,,,,, 1 ,\r\n[..\\x]\r\nTools"),
            std::string::npos);
  EXPECT_NE(written.find("\r\n[B]\r\nIn B,b.exe,,,,,,,, 1 ,\r\n[V]\r\n[BA]\r\n"),
            std::string::npos);
}

TEST_F(Config, ValuesWithCommasAreQuotedAndReadBackWhole) {
  UseFixture("default");
  ASSERT_EQ(ReadMainConfig().status, ConfigStatus::kOk);
  g_config.default_item_icon = "bm 3,4r2";
  // The checks after the second read show the places: caption, first command, and at the end icon
  // and password. The password is written in a block of its own, apart from the rest.
  g_config.buttons[0] = QuickButton{"a,b", "run x,y", "", "", "c1r2", "p,w"};
  g_settings.font_names[3] = "odd,name.ovf";
  g_settings.saver_program = "c:\\sav,er.exe";
  ASSERT_TRUE(WriteMainConfig().ok());
  std::string written = ReadHostFile(prog_ / "orvane.ini");
  EXPECT_NE(written.find("\r\n\"bm 3,4r2\"\r\n[SETTINGS]\r\n"), std::string::npos);
  EXPECT_NE(written.find("\r\n\"a,b\",\"run x,y\",,,c1r2\r\n"), std::string::npos);
  EXPECT_NE(written.find("\r\n\"p,w\"\r\n"), std::string::npos);

  ResetShellConfig();
  ASSERT_EQ(ReadMainConfig().status, ConfigStatus::kOk);
  EXPECT_EQ(g_config.default_item_icon, "bm 3,4r2");
  // This setting comes after the icon line. If the comma in "bm 3,4r2" were taken as a separator,
  // the rest would be read as the next value and every later one would move by a place.
  EXPECT_EQ(g_config.settings[kConfirmDelete], 1);  // nothing shifted
  EXPECT_EQ(g_config.buttons[0].caption, "a,b");
  EXPECT_EQ(g_config.buttons[0].command1, "run x,y");
  EXPECT_EQ(g_config.buttons[0].icon, "c1r2");
  EXPECT_EQ(g_config.buttons[0].password, "p,w");
  EXPECT_EQ(g_settings.font_names[3], "odd,name.ovf");
  // The font after the quoted one shows the same for graphics.ini.
  EXPECT_EQ(g_settings.font_names[4], "ORVANE.OVF");
  EXPECT_EQ(g_settings.saver_program, "c:\\sav,er.exe");
}

TEST_F(Config, WriteRefusesWithoutTheRootMenuAndKeepsTheOldFile) {
  UseFixture("default");
  ASSERT_EQ(ReadMainConfig().status, ConfigStatus::kOk);
  std::string before = ReadHostFile(prog_ / "orvane.ini");
  std::string graphics_before = ReadHostFile(prog_ / "graphics.ini");
  // The menus are collected from the .ovm files when writing, so without this one the new file
  // would have no root menu.
  fs::remove(temp_ / "0.ovm");
  // One value from each file is changed, so that a write of either would show in the comparisons
  // below.
  g_config.settings[kStayResident] = 1;
  g_settings.colours[0] = 4;
  ConfigWriteResult result = WriteMainConfig();
  EXPECT_FALSE(result.ok());
  EXPECT_EQ(result.file, "C:\\temp\\0.ovm");
  EXPECT_EQ(ReadHostFile(prog_ / "orvane.ini"), before);
  // The refusal covers both files, so graphics.ini must not be replaced before the missing menu is
  // noticed.
  EXPECT_EQ(ReadHostFile(prog_ / "graphics.ini"), graphics_before);
}

TEST_F(Config, WritesTheFilesThatWereReadWhateverDirectoryIsCurrent) {
  UseFixture("default");
  ASSERT_EQ(ReadMainConfig().status, ConfigStatus::kOk);
  fs::create_directories(root_ / "elsewhere");
  // Files with the same names in the new current directory. They would be overwritten if the write
  // used bare names and not the directory that was read from.
  WriteHostFile(root_ / "elsewhere" / "orvane.ini", "stray");
  WriteHostFile(root_ / "elsewhere" / "graphics.ini", "stray");
  ASSERT_EQ(ChangeDirectory("C:\\elsewhere"), DosError::kNone);
  g_config.settings[kStayResident] = 1;
  g_settings.colours[0] = 4;
  ASSERT_TRUE(WriteMainConfig().ok());
  EXPECT_EQ(ReadHostFile(root_ / "elsewhere" / "orvane.ini"), "stray");
  EXPECT_EQ(ReadHostFile(root_ / "elsewhere" / "graphics.ini"), "stray");
  EXPECT_NE(ReadHostFile(prog_ / "orvane.ini").find("[SETTINGS]\r\n 1 \r\n"), std::string::npos);
  // The four empty lines take 8 bytes and " 4 " with its line end takes 5, so 13 bytes reach
  // exactly to the end of the first colour.
  EXPECT_EQ(ReadHostFile(prog_ / "graphics.ini").substr(0, 13), "\r\n\r\n\r\n\r\n 4 \r\n");
}

TEST_F(Config, GroupSectionsAreWrittenInNameOrderAndOnlyForMenuNames) {
  UseFixture("default");
  ASSERT_EQ(ReadMainConfig().status, ConfigStatus::kOk);
  // The empty line at the end must not reach the written section; the last check looks for it.
  WriteHostFile(temp_ / "C.ovm", "c item,,,,,,,,, 1 ,\r\n\r\n");
  // A lower-case file name counts as a menu name and is written as [AB], which sorts before [B]
  // and [C].
  WriteHostFile(temp_ / "ab.ovm", "ab item,,,,,,,,, 1 ,\r\n");
  // Five letters are too many for a menu name, and the Z of the next file lies outside A to U, so
  // neither may be written.
  WriteHostFile(temp_ / "notes.ovm", "not a menu\r\n");
  WriteHostFile(temp_ / "Z.ovm", "not a menu either\r\n");
  ASSERT_TRUE(WriteMainConfig().ok());
  std::string written = ReadHostFile(prog_ / "orvane.ini");
  size_t ab = written.find("\r\n[AB]\r\nab item,,,,,,,,, 1 ,\r\n[B]\r\n");
  size_t c = written.find("\r\n[C]\r\nc item,,,,,,,,, 1 ,\r\n");
  ASSERT_NE(ab, std::string::npos);
  ASSERT_NE(c, std::string::npos);
  EXPECT_LT(ab, c);
  EXPECT_EQ(written.find("not a menu"), std::string::npos);
  // The search starts at [0] because empty password lines may stand before it.
  EXPECT_EQ(written.find("\r\n\r\n", written.find("[0]")), std::string::npos);
}

TEST_F(Config, ReadFailuresAreReportedAsValues) {
  struct Case {
    const char* fixture;  // nullptr: no "orvane.ini" at all
    bool with_graphics;
    ConfigStatus status;
  };
  // The statuses differ by what stops the read: no main file, a version too old to read directly,
  // no root menu, and no graphics.ini beside an otherwise good main file.
  for (const Case& c : std::vector<Case>{
           {nullptr, false, ConfigStatus::kMainConfigMissing},
           {"v12", false, ConfigStatus::kNeedsConversion},
           {"noroot", true, ConfigStatus::kBadIniFile},
           {"v18_1", false, ConfigStatus::kToolkitConfigMissing},
       }) {
    SCOPED_TRACE(c.fixture == nullptr ? "none" : c.fixture);
    // Clears the files of the case before, which could otherwise hide that something is missing.
    fs::remove_all(prog_);
    fs::create_directories(prog_);
    if (c.fixture != nullptr) UseFixture(c.fixture);
    // This fixture gets a graphics.ini, so the status cannot come from a missing toolkit file.
    if (c.with_graphics) {
      fs::copy_file(fs::path(ORVANE_TEST_DATA) / "default" / "graphics.ini", prog_ / "graphics.ini",
                    fs::copy_options::overwrite_existing);
    }
    // Comes after UseFixture, so that a graphics.ini brought by the fixture is removed too.
    // Removing a file that does not exist is no error.
    if (!c.with_graphics) fs::remove(prog_ / "graphics.ini");
    ResetShellConfig();
    EXPECT_EQ(ReadMainConfig().status, c.status);
  }
}

TEST_F(Config, AFreshStartReplacesTheMenuFilesOfEarlierRuns) {
  UseFixture("default");
  // Q is a valid group name, so if this file stayed, the next write would add a section [Q] that
  // is in no configuration.
  WriteHostFile(temp_ / "Q.ovm", "old,,,,,,,,, 1 ,\r\n");
  ASSERT_EQ(ReadMainConfig().status, ConfigStatus::kOk);
  EXPECT_FALSE(fs::exists(temp_ / "Q.ovm"));
  EXPECT_TRUE(fs::exists(temp_ / "0.ovm"));
  EXPECT_TRUE(fs::exists(temp_ / "B.ovm"));
}

TEST_F(Config, AMenuFileThatCannotBeWrittenStopsTheStartAndKeepsTheConfiguration) {
  UseFixture("default");
  const std::string before = ReadHostFile(prog_ / "orvane.ini");
  // A directory in the way of group B's menu file fails its write as a full
  // disk would.
  fs::create_directories(temp_ / "B.ovm");
  ConfigReport report = ReadMainConfig();
  EXPECT_EQ(report.status, ConfigStatus::kMenusNotExtracted);
  // The report names the file by its DOS path, not by the host path.
  EXPECT_EQ(report.failed_file, "C:\\temp\\B.ovm");
  EXPECT_EQ(report.error, DosError::kPathFileAccess);
  // No incomplete set is left for the Start menu, and none is written back.
  EXPECT_FALSE(fs::exists(temp_ / "0.ovm"));
  // Puts a root menu back. The write would refuse without 0.ovm anyway; with it, the refusal has
  // to come from the failed read.
  WriteHostFile(temp_ / "0.ovm", CrLf(kRootMenu));
  ConfigWriteResult written = WriteMainConfig();
  EXPECT_FALSE(written.ok());
  EXPECT_EQ(ReadHostFile(prog_ / "orvane.ini"), before);
}

TEST_F(Config, TheWriteTestWritesThroughNoPlantedLink) {
  WriteHostFile(root_ / "precious", "keep me");
  // The work directory is tested by writing to it, and here the name test.tmp is already taken by
  // a link. The directory must still be accepted, with the target's content unchanged.
  fs::create_symlink(root_ / "precious", temp_ / "test.tmp");
  ASSERT_TRUE(SettleWorkDirectory());
  EXPECT_EQ(g_settings.work_directory, "C:\\temp\\");
  EXPECT_EQ(ReadHostFile(root_ / "precious"), "keep me");
  std::set<std::string> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(temp_))
    files.insert(entry.path().filename().string());
  // The link is still there, and no other file was left behind by the test.
  EXPECT_EQ(files, std::set<std::string>{"test.tmp"});
}

TEST_F(Config, OnlyFilesBeforeEighteenOneUpgradeTheAssociationStore) {
  // One association record in the 442-byte form of older versions.
  const std::string old_store(442, '\0');
  struct Case {
    const char* fixture;
    bool upgraded;
  };
  // The limit lies between 18.0 and 18.1: v18_0 converts the store, while the two newer fixtures
  // leave it byte for byte as it was.
  for (const Case& c : {Case{"v18_0", true}, Case{"v18_1", false}, Case{"v18_5", false}}) {
    SCOPED_TRACE(c.fixture);
    ResetShellConfig();
    UseFixture(c.fixture);
    WriteHostFile(prog_ / "newassoc.dat", old_store);
    ASSERT_EQ(ReadMainConfig().status, ConfigStatus::kOk);
    std::string after = ReadHostFile(prog_ / "newassoc.dat");
    if (c.upgraded) {
      // The single record grows by 80 bytes, from 442 to 522.
      EXPECT_EQ(after.size(), 522u);
    } else {
      EXPECT_EQ(after, old_store);
    }
    EXPECT_FALSE(fs::exists(prog_ / "newasso2.dat"));
  }
}

TEST_F(Config, ToolkitConfigWithoutFontsSectionUsesTheStartFont) {
  std::vector<std::string> lines = {"", "", "", ""};
  for (int n = 0; n < 28; ++n)
    lines.push_back(" 2 ");
  // The file ends after the three saver values, so [FONTS] and [ENVIRONMENT] are both absent.
  for (const char* line : {"[SCREENSAVER]", "c:\\saver.exe", " 12 ", " 3 "})
    lines.push_back(line);
  WriteHostFile(prog_ / "graphics.ini", CrLf(lines));
  // Set beforehand to show that a missing section resets the fonts and does not just leave them
  // alone.
  g_settings.font_names[2] = "OTHER.OVF";
  // Flags behave the other way: without their section they keep what they had. The mix of 0 and 1
  // would expose a reset to either value.
  g_settings.environment_flags = {0, 1, 0, 1, 0};
  ASSERT_EQ(ReadToolkitConfig().status, ConfigStatus::kOk);
  for (const std::string& name : g_settings.font_names)
    EXPECT_EQ(name, "ORVANE.OVF");
  EXPECT_EQ(g_settings.colours[27], 2);
  EXPECT_EQ(g_settings.saver_program, "c:\\saver.exe");
  EXPECT_EQ(g_settings.saver_delay_s, 12);
  EXPECT_EQ(g_settings.saver_flags, 3);
  EXPECT_EQ(g_settings.environment_flags, (Flags{0, 1, 0, 1, 0}));
  EXPECT_EQ(g_settings.program_directory, "C:\\prog\\");
}

TEST_F(Config, ColoursOutsideZeroToFifteenKeepTheRolesColour) {
  std::vector<std::string> lines = {"", "", "", ""};
  // 16 and -1 lie just outside the range, 15 and 0 just inside. 99999999999 does not fit a 32-bit
  // int, so a number too large to convert must be refused as well.
  const char* colours[] = {" 16 ", "-1 ", " 5 ", " 300 ", " 99999999999 ", " 15 ", " 0 "};
  for (int n = 0; n < 28; ++n)
    lines.push_back(n < 7 ? colours[n] : " 4 ");
  lines.push_back("[FONTS]");
  WriteHostFile(prog_ / "graphics.ini", CrLf(lines));
  const ConfigReport report = ReadToolkitConfig();
  ASSERT_EQ(report.status, ConfigStatus::kOk);
  const int expected[] = {
      kDefaultColours[0], kDefaultColours[1], 5, kDefaultColours[3], kDefaultColours[4], 15, 0};
  for (int n = 0; n < 7; ++n)
    EXPECT_EQ(g_settings.colours[size_t(n)], expected[n]) << "role " << n;
  EXPECT_EQ(g_settings.colours[27], 4);
  // Four colours are refused. More warnings are allowed, since the file also stops right after
  // [FONTS].
  EXPECT_GE(report.warnings.size(), 4u);
}

TEST_F(Config, DamagedColourLinesKeepTheRolesColours) {
  struct Case {
    const char* name;
    std::vector<std::string> colours;  // the lines after the four reserved ones
    // With 28 the loop over kept roles does nothing, and single roles are checked in its place.
    int kept_from;                     // roles from here on keep their colours
    bool fonts_read;
  };
  std::vector<std::string> three = {" 1 ", " 2 ", " 3 "};
  // [FONTS] arrives where the colour of role 5 is due. It has to end the colours and still open
  // its section; used up as a bad colour, it would take the fonts with it.
  std::vector<std::string> five_then_fonts = {" 1 ", " 2 ", " 3 ", " 4 ", " 5 ", "[FONTS]"};
  for (int n = 0; n < 15; ++n)
    five_then_fonts.push_back("BIG.OVF");
  // Bad lines in the middle: roles 2 and 3 keep their colours, and role 4 still gets its own 9.
  std::vector<std::string> words;
  for (int n = 0; n < 28; ++n)
    words.push_back(n == 2 ? "blue" : n == 3 ? "" : " 9 ");
  words.push_back("[FONTS]");
  for (const Case& c : std::vector<Case>{{"ends after three", three, 3, false},
                                         {"fonts after five", five_then_fonts, 5, true},
                                         {"a word and an empty line", words, 28, false}}) {
    SCOPED_TRACE(c.name);
    // The case before has changed some colours, and the kept roles are compared with the defaults.
    g_settings.colours = kDefaultColours;
    std::vector<std::string> lines = {"", "", "", ""};
    lines.insert(lines.end(), c.colours.begin(), c.colours.end());
    WriteHostFile(prog_ / "graphics.ini", CrLf(lines));
    const ConfigReport report = ReadToolkitConfig();
    ASSERT_EQ(report.status, ConfigStatus::kOk);
    EXPECT_FALSE(report.warnings.empty());
    for (int role = c.kept_from; role < 28; ++role)
      EXPECT_EQ(g_settings.colours[size_t(role)], kDefaultColours[size_t(role)]) << role;
    if (c.kept_from == 28) {
      EXPECT_EQ(g_settings.colours[2], kDefaultColours[2]);
      EXPECT_EQ(g_settings.colours[3], kDefaultColours[3]);
      EXPECT_EQ(g_settings.colours[4], 9);
    } else {
      EXPECT_EQ(g_settings.colours[0], 1);
    }
    // Slot 14 is the last of fifteen, so BIG.OVF here means the list was read to its end.
    EXPECT_EQ(g_settings.font_names[14], c.fonts_read ? "BIG.OVF" : "ORVANE.OVF");
  }
}

TEST_F(Config, WorkDirectoryFallsBackToTheCurrentDirectory) {
  struct Case {
    const char* name;
    int temp_kind;  // 0 writable directory, 1 missing, 2 a file, 3 unset
    std::string expected;
  };
  WriteHostFile(root_ / "afile", "x");
  fs::copy_file(fs::path(ORVANE_TEST_DATA) / "default" / "graphics.ini", prog_ / "graphics.ini");
  for (const Case& c : std::vector<Case>{{"writable", 0, "C:\\temp\\"},
                                         {"missing", 1, "C:\\prog\\"},
                                         {"file", 2, "C:\\prog\\"},
                                         {"unset", 3, "C:\\prog\\"}}) {
    SCOPED_TRACE(c.name);
    // Indexed by temp_kind 0 to 2. Kind 3 has no path and takes the unsetenv branch.
    const std::string temps[] = {temp_.string(), (root_ / "gone").string(),
                                 (root_ / "afile").string()};
    if (c.temp_kind == 3) {
      ::unsetenv("TEMP");
    } else {
      ::setenv("TEMP", temps[c.temp_kind].c_str(), 1);
    }
    ResetShellConfig();
    EXPECT_TRUE(SettleWorkDirectory());
    EXPECT_EQ(g_settings.work_directory, c.expected);
    // The trial file must be gone from both directories, whichever was chosen.
    EXPECT_FALSE(fs::exists(prog_ / "test.tmp"));
    EXPECT_FALSE(fs::exists(temp_ / "test.tmp"));
  }
}

TEST_F(Config, FindsFilesInTheCurrentDirectoryFirstThenAlongThePath) {
  fs::create_directories(root_ / "a");
  fs::create_directories(root_ / "b");
  WriteHostFile(root_ / "b" / "tool.exe", "x");
  WriteHostFile(root_ / "a" / "both.txt", "x");
  WriteHostFile(root_ / "b" / "both.txt", "x");
  WriteHostFile(prog_ / "here.txt", "x");
  WriteHostFile(root_ / "a" / "here.txt", "x");
  ::setenv("PATH", ((root_ / "a").string() + ":" + (root_ / "b").string()).c_str(), 1);
  // The file is also in "a", the first directory of the path, but the current directory wins.
  EXPECT_EQ(FindFileOnPath("here.txt"), "C:\\prog\\here.txt");
  // A leading backslash is ignored: the name is still looked up along the path and not in the root
  // directory.
  EXPECT_EQ(FindFileOnPath("\\tool.exe"), "C:\\b\\tool.exe");
  EXPECT_EQ(FindFileOnPath("both.txt"), "C:\\a\\both.txt");
  EXPECT_EQ(FindFileOnPath("none.txt"), "");
  // The root directory already ends in a backslash, so the name must be joined without a second
  // one.
  ASSERT_EQ(ChangeDirectory("C:\\"), DosError::kNone);
  WriteHostFile(root_ / "top.txt", "x");
  EXPECT_EQ(FindFileOnPath("top.txt"), "C:\\top.txt");
}

TEST_F(Config, SectionLinesAreOneToFourLettersAToU) {
  struct Case {
    const char* line;
    bool section;
  };
  // The whole line has to match: a trailing space, a missing bracket, a fifth letter or a letter
  // after U rules it out. [0] is refused too, although it heads the root menu. Case does not
  // matter.
  for (const Case& c : std::vector<Case>{{"[A]", true},
                                         {"[ubca]", true},
                                         {"[UUUU]", true},
                                         {"[ABCDE]", false},
                                         {"[V]", false},
                                         {"[0]", false},
                                         {"[]", false},
                                         {"[..\\x]", false},
                                         {"[A] ", false},
                                         {"A]", false}}) {
    EXPECT_EQ(IsMenuSectionLine(c.line), c.section) << c.line;
  }
}

TEST_F(Config, BuiltInItemIconIsAnEighteenPixelWindowWithoutCommas) {
  // The icon is written to the configuration as a line of its own, where a comma would force
  // quotes around it.
  EXPECT_EQ(std::string_view(kBuiltInItemIcon).find(','), std::string_view::npos);
  FillBox(0, 0, 639, 479, 3);
  // Sets the point from which the icon is drawn. The pixel already has colour 3, so the picture
  // does not change.
  SetPixel(100, 100, 3);
  ASSERT_TRUE(Draw(kBuiltInItemIcon));
  std::set<int> seen;
  for (int y = 95; y < 125; ++y) {
    for (int x = 95; x < 125; ++x) {
      int colour = ReadPixel(x, y);
      // The area runs one column past the icon. Column 118 counts as inside, but the next branch
      // stops at 117, so nothing is required of its pixels.
      bool inside = x >= 100 && x <= 118 && y >= 100 && y <= 117;
      if (!inside) {
        EXPECT_EQ(colour, 3) << x << "," << y;
      } else if (x <= 117) {
        EXPECT_NE(colour, 3) << x << "," << y;
        seen.insert(colour);
      }
    }
  }
  // Background colour 3 is not among them, so the icon covers its whole 18 by 18 square.
  EXPECT_EQ(seen, (std::set<int>{0, 7, 8, 14, 15}));
  // The outline is black all round.
  for (int n = 0; n < 18; ++n) {
    EXPECT_EQ(ReadPixel(100 + n, 100), 0);
    EXPECT_EQ(ReadPixel(100 + n, 117), 0);
    EXPECT_EQ(ReadPixel(100, 100 + n), 0);
    EXPECT_EQ(ReadPixel(117, 100 + n), 0);
  }
}

}  // namespace
