/*
 * Follows desktop entries on the host until Orvane can run them: entries become DesktopApplication
 * records, their Exec values become shell-quoted commands, and the records are merged into menu
 * configuration text as an Applications group. XdgTest points the XDG variables at the fixtures
 * and gives each test a temporary directory, which TearDown removes. The plain tests build their
 * input in place or read the shipped launcher. The menu tests mostly start from kConfig.
 */
#include "platform/xdg.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/applications_menu.h"
#include "platform/dos.h"

namespace fs = std::filesystem;

namespace {

const fs::path kFixtures = fs::path(ORVANE_TEST_DATA) / "xdg";

std::string ReadHost(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Creates the parent directories first because ofstream makes none. The temporary stream closes at
// the end of its statement, so the file is complete when the caller goes on.
void WriteHost(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// The desktop-entry fixtures as the data directories, this desktop "ORVANETEST".
class XdgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X in place, so the pattern has to be a writable array.
    char pattern[] = "/tmp/ovxdg-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    setenv("XDG_DATA_HOME", (kFixtures / "user").c_str(), 1);
    setenv("XDG_DATA_DIRS", (kFixtures / "system").c_str(), 1);
    setenv("XDG_CURRENT_DESKTOP", "ORVANETEST", 1);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
    // The variables are removed, not set back to earlier values. XDG_CONFIG_HOME is listed because
    // one test sets it itself.
    for (const char* name :
         {"XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CURRENT_DESKTOP", "XDG_CONFIG_HOME"})
      unsetenv(name);
  }
  fs::path root_;
};

TEST_F(XdgTest, DesktopEntriesGiveNamesCategoriesAndQuotedCommands) {
  struct Expected {
    std::string name, category, command;
    bool terminal;
  };
  const std::string nested = (kFixtures / "system" / "applications" / "sub" / "nested.desktop");
  // In name order, since the rows are compared by index. Single quotes around each word keep the
  // shell from acting on the ';' in 'mytool;x'.
  const std::vector<Expected> expected = {
      {"Calc, Deluxe", "Utility", "'calc'", false},
      {"Monitor", "System", "'top'", true},
      {"My Tool", "Development", "'mytool;x'", false},
      {"Nested Game", "Game", "'nested' '" + nested + "'", false},
      {"Ours", "", "'sh' '-c' 'echo $HOME; echo 100%' '--icon' 'ours'", false},
      {"Pic View", "Graphics", "'/opt/pic view/bin/pv' '--title=Pic View'", false},
      {"Text Pad", "Utility", "'textpad' '--new-window'", false},
  };
  const std::vector<DesktopApplication> apps = ReadDesktopApplications();
  ASSERT_EQ(apps.size(), expected.size());
  for (size_t i = 0; i < apps.size(); ++i) {
    EXPECT_EQ(apps[i].name, expected[i].name);
    EXPECT_EQ(apps[i].category, expected[i].category) << apps[i].name;
    EXPECT_EQ(apps[i].command, expected[i].command) << apps[i].name;
    EXPECT_EQ(apps[i].terminal, expected[i].terminal) << apps[i].name;
  }
  // The id is the path below "applications" with '-' as the separator: sub/nested.desktop becomes
  // sub-nested.desktop.
  EXPECT_EQ(apps[3].id, "sub-nested.desktop");
  // Orvane's own launcher (among the fixtures) is never one of them.
  for (const DesktopApplication& app : apps)
    EXPECT_NE(app.id, kOwnDesktopEntry);
}

TEST(OwnLauncher, TheShippedEntryStartsOrvaneWithoutATerminal) {
  const fs::path shipped =
      fs::path(ORVANE_TEST_DATA) / ".." / ".." / ".." / "data" / "desktop" / "orvane.desktop";
  std::ifstream in(shipped, std::ios::binary);
  ASSERT_TRUE(in) << shipped;
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  DesktopApplication app;
  ASSERT_TRUE(ParseDesktopEntry(text, shipped.string(), app));
  EXPECT_EQ(app.name, "Orvane");
  EXPECT_EQ(app.command, "'orvane'");
  EXPECT_FALSE(app.terminal);
  EXPECT_EQ(app.category, "System");
}

// An empty file string means a command without a file, and then %f or %U leaves no word. Otherwise
// the path is one word, spaces included. %i gives two words, "--icon" and the icon, and
// "--file=%f" is split into "--file=" and "/f". An unknown code, a lone '%' at the end, an open
// quote or a line that yields no word makes the call return false.
TEST(ExecWords, FieldCodesAndQuoting) {
  struct Case {
    const char* exec;
    const char* file;
    bool valid;
    std::vector<std::string> words;
  } cases[] = {
      {"app %f", "", true, {"app"}},
      {"app %U --x", "/a b/c;d", true, {"app", "/a b/c;d", "--x"}},
      {"app --file=%f", "/f", true, {"app", "--file=", "/f"}},
      {"app %i %c %k", "", true, {"app", "--icon", "ic", "Name", "/p.desktop"}},
      {"\"a \\\"q\\\" \\$x \\\\ \\`\" 50%%", "", true, {"a \"q\" $x \\ `", "50%"}},
      {"app %d %D %n %N %v %m", "", true, {"app"}},
      {"app %x", "", false, {}},
      {"app %", "", false, {}},
      {"\"unclosed", "", false, {}},
      {"%f", "", false, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words;
    EXPECT_EQ(ExecWords(c.exec, "Name", "ic", "/p.desktop", words, c.file), c.valid) << c.exec;
    if (c.valid) {
      EXPECT_EQ(words, c.words) << c.exec;
    }
  }
}

// A ".txt" file opens with the application the user's mimeapps.list names.
TEST_F(XdgTest, ATextFileOpensWithTheDefaultApplicationOfMimeappsList) {
  const fs::path data = root_ / "data";
  WriteHost(root_ / "config" / "mimeapps.list",
            "[Default Applications]\ntext/plain=orvane-writer.desktop\n");
  // The script copies its first argument to opened.txt, so the copy shows that the command ran and
  // received the whole path, including the space in "my notes.txt".
  WriteHost(root_ / "writer.sh",
            "#!/bin/sh\ncp \"$1\" '" + (root_ / "opened.txt").string() + "'\n");
  fs::permissions(root_ / "writer.sh", fs::perms::owner_all);
  WriteHost(data / "applications" / "orvane-writer.desktop",
            "[Desktop Entry]\nType=Application\nName=Writer\nExec=" +
                (root_ / "writer.sh").string() + " %f\n");
  WriteHost(root_ / "my notes.txt", "the notes\n");
  setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  // The shared MIME database says what a file is.
  setenv("XDG_DATA_DIRS", "/usr/share", 1);
  // getenv points into the environment, which unsetenv changes, so the value is copied and the
  // pointer later only tells set from unset.
  const char* display = std::getenv("DISPLAY");
  const std::string saved = display == nullptr ? "" : display;
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  const std::string file = (root_ / "my notes.txt").string();
  ASSERT_TRUE(HostHasDefaultApplication(file));
  const std::string command = SystemDefaultCommand(file);
  EXPECT_EQ(command, QuoteForShell((root_ / "writer.sh").string()) + " " + QuoteForShell(file));
  // The copy is read right after this, so the call has to wait until the script has ended.
  EXPECT_EQ(RunCommandLine(command, "C:\\"), 0);
  EXPECT_EQ(ReadHost(root_ / "opened.txt"), "the notes\n");
  EXPECT_FALSE(HostHasDefaultApplication((root_ / "missing.txt").string()));
  EXPECT_FALSE(HostHasDefaultApplication(root_.string()));
  if (display != nullptr) setenv("DISPLAY", saved.c_str(), 1);
}

// Games is the second root entry, which makes its group section [B]: the letter follows the
// position in the menu.
const std::string kConfig =
    "18.6\r\nGROUPICON\r\nITEMICON\r\n[SETTINGS]\r\n 0 \r\n[0]\r\nFile Manager,C:\\*.*,,,I,,,,, 3 "
    ",\r\nGames,,,,,,,,, 0 ,\r\n[B]\r\nSolitaire,sol,,,I,,,,, 1 ,\r\n";

TEST_F(XdgTest, TheApplicationsGroupComesAfterTheUsersOwnEntries) {
  const std::string text = AddApplicationsGroup(kConfig, ReadDesktopApplications());
  const std::string nested = (kFixtures / "system" / "applications" / "sub" / "nested.desktop");
  // Applications becomes the third root entry and takes [C]; its six categories take [CA] to [CF]
  // in title order. Utility appears as Accessories and an empty category as Other. The comma in
  // "Calc, Deluxe" is dropped because commas separate the fields. New items take their icon from
  // the third line of the configuration.
  const std::string expected =
      "18.6\r\nGROUPICON\r\nITEMICON\r\n[SETTINGS]\r\n 0 \r\n[0]\r\nFile Manager,C:\\*.*,,,I,,,,, "
      "3 "
      ",\r\nGames,,,,,,,,, 0 ,\r\nApplications,,,,,,,,, 0 ,\r\n"
      "[C]\r\nAccessories,,,,,,,,, 0 ,\r\nDevelopment,,,,,,,,, 0 ,\r\nGames,,,,,,,,, 0 ,\r\n"
      "Graphics,,,,,,,,, 0 ,\r\nOther,,,,,,,,, 0 ,\r\nSystem Tools,,,,,,,,, 0 ,\r\n"
      "[CA]\r\nCalc Deluxe,'calc',,,ITEMICON,,,,, 1 ,\r\n"
      "Text Pad,'textpad' '--new-window',,,ITEMICON,,,,, 1 ,\r\n"
      "[CB]\r\nMy Tool,'mytool;x',,,ITEMICON,,,,, 1 ,\r\n"
      "[CC]\r\nNested Game,'nested' '" +
      nested +
      "',,,ITEMICON,,,,, 1 ,\r\n"
      "[CD]\r\nPic View,'/opt/pic view/bin/pv' '--title=Pic View',,,ITEMICON,,,,, 1 ,\r\n"
      "[CE]\r\nOurs,'sh' '-c' 'echo $HOME; echo 100%' '--icon' 'ours',,,ITEMICON,,,,, 1 ,\r\n"
      "[CF]\r\nMonitor,'top',,,ITEMICON,,,,, 1 ,\r\n"
      "[B]\r\nSolitaire,sol,,,I,,,,, 1 ,\r\n";
  EXPECT_EQ(text, expected);
  // Made once: a second run changes nothing.
  EXPECT_EQ(AddApplicationsGroup(text, ReadDesktopApplications()), text);
}

TEST(ApplicationsGroup, ABigCategoryIsSplitIntoSubGroupsAndAFullRootIsLeftAlone) {
  std::vector<DesktopApplication> apps;
  for (int n = 0; n < 30; ++n) {
    DesktopApplication app;
    // Names start with A to Z, then A to D again, and stay in list order. A group holds 21 items,
    // so n = 0 to 20 make "A - U" and n = 21 to 29 make "V - D".
    app.name = std::string(1, char('A' + n % 26)) + "pp " + std::to_string(n);
    app.category = "Development";
    app.command = "'app" + std::to_string(n) + "'";
    apps.push_back(app);
  }
  const std::string text = AddApplicationsGroup(kConfig, apps);
  EXPECT_NE(text.find("[CA]\r\nA - U,,,,,,,,, 0 ,\r\nV - D,,,,,,,,, 0 ,\r\n[CAA]\r\n"),
            std::string::npos);
  const size_t first = text.find("[CAA]"), second = text.find("[CAB]");
  ASSERT_NE(second, std::string::npos);
  const std::string part = text.substr(first, second - first);
  EXPECT_EQ(std::count(part.begin(), part.end(), '\n'), 22);  // the name and 21 items

  // Groups are lettered A to U by position, so 21 root items leave no letter for another one.
  std::string full = "18.6\r\nG\r\nI\r\n[SETTINGS]\r\n[0]\r\n";
  for (int n = 0; n < 21; ++n)
    full += "Item " + std::to_string(n) + ",x,,,I,,,,, 1 ,\r\n";
  EXPECT_EQ(AddApplicationsGroup(full, apps), full);
}

}  // namespace

namespace {

// A leading '[' would make an item look like a section line, so it is dropped, and line breaks
// become spaces. A command with a comma is put in double quotes; one that also contains double
// quotes cannot be written that way, and its item is left out.
TEST(ApplicationsGroup, TitlesAndCommandsNoMenuLineCanHoldAreMended) {
  DesktopApplication broken;
  broken.name = "[Two\nLines, Inc\r";
  broken.command = "'two'";
  DesktopApplication comma;
  comma.name = "Comma";
  comma.command = "'a,b'";
  DesktopApplication both;
  both.name = "Both";
  both.command = "'say \"a,b\"'";
  const std::string text = AddApplicationsGroup(kConfig, {both, comma, broken});
  EXPECT_NE(text.find("\r\n[CA]\r\nComma,\"'a,b'\",,,ITEMICON,,,,, 1 ,\r\n"
                      "Two Lines Inc ,'two',,,ITEMICON,,,,, 1 ,\r\n[B]"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("Both"), std::string::npos);
}

}  // namespace
