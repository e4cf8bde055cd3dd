/*
 * Checks how programs are classed as DOS or host programs, how a DOSBox command line is built for
 * them, and how the batch interpreter hands them over. Most tests compare the built argument list
 * directly or read back what a recorder script, named by ORVANE_DOSBOX, was started with. The
 * drive map, the environment and the process's current directory are shared state, so the fixture
 * sets them up before each test and resets or leaves them afterwards. The last test starts a real
 * DOSBox if one is found and is skipped otherwise.
 */
#include "platform/dosbox.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/batch.h"
#include "platform/dos.h"

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as an empty string.
std::string ReadHost(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteHost(const fs::path& path, const std::string& bytes, bool executable = false) {
  fs::create_directories(path.parent_path());
  // The unnamed stream closes at the end of this statement, so a script is no longer open for
  // writing when it is later executed.
  std::ofstream(path, std::ios::binary) << bytes;
  // The mode is replaced outright, so the execute bit depends on the flag alone and not on the
  // umask.
  fs::permissions(
      path, executable ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream in(text);
  // A final newline adds no empty item: "a\nb\n" gives a and b. An empty argument in the recording
  // does keep its own empty line.
  for (std::string line; std::getline(in, line);)
    out.push_back(line);
  return out;
}

// A DOS program of 43 bytes: creates D:\OUT.TXT, writes "OK" into it and ends.
const std::string kWriteCom = std::string(
    "\xb4\x3c\x31\xc9\xba\x1e\x01\xcd\x21\x89\xc3\xb4\x40\xb9\x02\x00\xba\x29\x01\xcd\x21"
    "\xb4\x3e\xcd\x21\xb8\x00\x4c\xcd\x21"
    "D:\\OUT.TXT\0OK",
    43);

// Drive C on <tmp>/c, D on <tmp>/d e (a blank in its path), E a CD-ROM
// drive; DOSBox is a recorder that writes its arguments, one a line.
class DosboxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/ovdosbox-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    fs::create_directories(C());
    fs::create_directories(D());
    fs::create_directories(root_ / "cd");
    Map("C=" + C().string() + ";D=" + D().string() + ";E=" + (root_ / "cd").string() + ":cdrom");
    // The redirection truncates argv.txt, so it holds the latest run only: first the two SDL
    // variables, then the arguments.
    WriteHost(Recorder(),
              "#!/bin/sh\n{ echo \"video=$SDL_VIDEODRIVER audio=$SDL_AUDIODRIVER\"; "
              "for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > '" +
                  (root_ / "argv.txt").string() + "'\n",
              true);
    setenv("ORVANE_DOSBOX", Recorder().c_str(), 1);
  }
  void TearDown() override {
    ResetDosState();
    // The current directory lies inside the tree about to be deleted, so the process steps out of
    // it first.
    ASSERT_EQ(chdir("/"), 0);
    std::error_code ignored;
    fs::remove_all(root_, ignored);
    unsetenv("ORVANE_DRIVES");
    unsetenv("ORVANE_DOSBOX");
  }
  // Can be called again within a test to swap the whole map; the old state is cleared before the
  // new map is loaded.
  void Map(const std::string& map) {
    setenv("ORVANE_DRIVES", map.c_str(), 1);
    ASSERT_EQ(chdir(C().c_str()), 0);
    ResetDosState();
    LoadDriveMap();
  }
  fs::path C() const { return root_ / "c"; }
  fs::path D() const { return root_ / "d e"; }
  fs::path Recorder() const { return root_ / "dosbox-recorder"; }
  std::vector<std::string> Recorded() const { return Lines(ReadHost(root_ / "argv.txt")); }
  // The option and value pairs expected for the fixture's map, in drive order. The :cdrom suffix
  // of drive E turns into the -t cdrom option.
  std::vector<std::string> Mounts() const {
    return {"-c", "MOUNT C \"" + C().string() + "\"",
            "-c", "MOUNT D \"" + D().string() + "\"",
            "-c", "MOUNT E \"" + (root_ / "cd").string() + "\" -t cdrom"};
  }
  fs::path root_;
};

TEST_F(DosboxTest, ProgramFormatsByContentThenExtension) {
  // The literal is split because a hex escape takes every hex digit that follows: unsplit, the E
  // would be read as part of it.
  const std::string elf =
      "\x7f"
      "ELF rest";
  // An MZ start makes a DOS program with or without an extension, but a lone M does not. ELF or #!
  // content with the execute bit is a host program even when named .com or .bat. Other content
  // under .COM or .BAT is DOS, execute bit or not. Without such a name, the execute bit decides.
  struct Case {
    const char* name;
    std::string bytes;
    bool executable;
    ProgramFormat expected;
  } cases[] = {
      {"GAME", "MZ\x90\x00", false, ProgramFormat::kDos},
      {"game.exe", "MZ\x90\x00", false, ProgramFormat::kDos},
      {"TOOL.COM", "\xb4\x4c\xcd\x21", false, ProgramFormat::kDos},
      {"tool.com", "\xb4\x4c\xcd\x21", true, ProgramFormat::kDos},
      {"GO.BAT", "@echo off\r\n", false, ProgramFormat::kDos},
      {"host.com", elf, true, ProgramFormat::kHost},
      {"script.bat", "#!/bin/sh\n", true, ProgramFormat::kHost},
      {"script.bat-like", "#!/bin/sh\n", false, ProgramFormat::kNotProgram},
      {"run", "plain", true, ProgramFormat::kHost},
      {"notes.txt", "MY TEXT", false, ProgramFormat::kNotProgram},
      {"lib.exe", elf, false, ProgramFormat::kNotProgram},
  };
  for (const Case& c : cases) {
    WriteHost(C() / c.name, c.bytes, c.executable);
    EXPECT_EQ(ProgramFormatOfHost((C() / c.name).string()), c.expected) << c.name;
  }
  // The extension alone is not enough: a directory and a missing path are not programs.
  fs::create_directories(C() / "DIR.EXE");
  EXPECT_EQ(ProgramFormatOfHost((C() / "DIR.EXE").string()), ProgramFormat::kNotProgram);
  EXPECT_EQ(ProgramFormatOfHost((C() / "missing.exe").string()), ProgramFormat::kNotProgram);
}

TEST_F(DosboxTest, EveryDriveMountedAndTheProgramsDirectoryCurrent) {
  WriteHost(C() / "GAMES" / "Keen" / "KEEN.EXE", "MZ");
  WriteHost(D() / "save file.dat", "s");
  // The quoted host path must come out as a DOS path on drive D, in double quotes because of its
  // blank, while /fast passes through although it starts with a slash.
  DosboxCommand command =
      BuildDosboxCommand("dosbox", (C() / "GAMES" / "Keen" / "KEEN.EXE").string(),
                         " /fast '" + (D() / "save file.dat").string() + "'");
  ASSERT_EQ(command.refusal, "");
  std::vector<std::string> expected = {"dosbox"};
  for (const std::string& word : Mounts())
    expected.push_back(word);
  for (const char* line :
       {"C:", "CD \\GAMES\\Keen", "KEEN.EXE /fast \"D:\\save file.dat\"", "EXIT"}) {
    expected.push_back("-c");
    expected.push_back(line);
  }
  EXPECT_EQ(command.argv, expected);
}

// CD is not given the name with a blank; the directory is mounted as Y, where it is the root. A
// DOS batch file started without CALL does not return to its caller, so the EXIT after it would
// not be reached.
TEST_F(DosboxTest, ALongDirectoryBecomesADriveOfItsOwnAndBatchFilesAreCalled) {
  WriteHost(C() / "My Tools" / "Build.BAT", "echo built>built.txt\r\n");
  DosboxCommand command =
      BuildDosboxCommand("dosbox", (C() / "My Tools" / "Build.BAT").string(), "");
  ASSERT_EQ(command.refusal, "");
  std::vector<std::string> expected = {"dosbox"};
  for (const std::string& word : Mounts())
    expected.push_back(word);
  // The elements are wrapped in std::string because a braced list in a range-for needs one common
  // type.
  for (std::string line :
       {"MOUNT Y \"" + (C() / "My Tools").string() + "\"", std::string("Y:"), std::string("CD \\"),
        std::string("CALL Build.BAT"), std::string("EXIT")}) {
    expected.push_back("-c");
    expected.push_back(line);
  }
  EXPECT_EQ(command.argv, expected);
}

TEST_F(DosboxTest, PathsDosboxCannotHoldAreLeftOutOrRefused) {
  // The double quote in this name would end the quoted path of a MOUNT command early.
  const fs::path odd = root_ / "x\"; mount z /";
  fs::create_directories(odd);
  Map("C=" + C().string() + ";F=" + odd.string());
  WriteHost(C() / "OK.COM", "\xc3");
  DosboxCommand fine = BuildDosboxCommand("dosbox", (C() / "OK.COM").string(), "");
  // A drive that cannot be mounted does not stop a program on another drive; it is just missing
  // from the mounts.
  ASSERT_EQ(fine.refusal, "");
  for (const std::string& word : fine.argv)
    EXPECT_EQ(word.find("mount z"), std::string::npos) << word;

  WriteHost(odd / "RUN.COM", "\xc3");
  WriteHost(C() / "a long name.com", "\xc3");
  WriteHost(C() / "PIPE.COM", "\xc3");
  // Refused in turn: a program in the unmountable directory, a long program name, an argument
  // pointing into that directory, and a line break that would start a second command.
  struct Case {
    fs::path program;
    std::string arguments;
  } refused[] = {
      {odd / "RUN.COM", ""},
      {C() / "a long name.com", ""},
      {C() / "PIPE.COM", "'" + (odd / "RUN.COM").string() + "'"},
      {C() / "PIPE.COM", "one\r\nDEL *.*"},
  };
  for (const Case& c : refused) {
    DosboxCommand command = BuildDosboxCommand("dosbox", c.program.string(), c.arguments);
    EXPECT_NE(command.refusal, "") << c.program << c.arguments;
    EXPECT_TRUE(command.argv.empty());
  }
}

// Both run routes reach DOSBox through the batch interpreter: the File
// Manager's quoted host path, and a Start-menu command by its DOS name.
TEST_F(DosboxTest, TheInterpreterHandsDosProgramsToDosbox) {
  WriteHost(C() / "GAMES" / "GAME.EXE", "MZ");
  WriteHost(C() / "My Tools" / "Build.BAT", "echo built>built.txt\r\n");
  // The touch line runs after the game, so the file it leaves in GAMES proves that the batch
  // continued and still had the same current directory.
  WriteHost(C() / "ovheltmp.bat",
            "@echo off\r\nC:\r\ncd \\GAMES\r\ncall GAME.EXE -x\r\n"
            "call touch after\r\nC:\r\ncd \\\r\n");
  BatchOutcome outcome = RunBatchFile("C:\\ovheltmp.bat");
  EXPECT_EQ(outcome.error, DosError::kNone);
  std::vector<std::string> argv = Recorded();
  ASSERT_GE(argv.size(), 4u);
  EXPECT_EQ(argv[0], "video=dummy audio=dummy");  // the tests run headless
  // The list ends with -c, CD, -c, program, -c, EXIT, so the program line is third from the end
  // and the directory change fifth.
  EXPECT_EQ(argv[argv.size() - 3], "GAME.EXE -x");
  EXPECT_EQ(argv[argv.size() - 5], "CD \\GAMES");
  EXPECT_TRUE(fs::exists(C() / "GAMES" / "after"));  // the restart batch went on

  const std::string quoted = QuoteForShell((C() / "GAMES" / "GAME.EXE").string());
  RunBatchLine("call " + quoted);
  EXPECT_EQ(Recorded()[Recorded().size() - 3], "GAME.EXE");
  // The recorder runs nothing, so built.txt could only come from the interpreter executing the
  // batch file itself.
  RunBatchLine("call \"C:\\My Tools\\Build.BAT\"");
  EXPECT_EQ(Recorded()[Recorded().size() - 3], "CALL Build.BAT");
  EXPECT_FALSE(fs::exists(C() / "My Tools" / "built.txt"));  // not run by the interpreter

  // A host program by the same route still runs directly.
  WriteHost(C() / "host.com", "#!/bin/sh\ntouch host-ran\n", true);
  // The earlier recording is removed so that its absence below shows DOSBox was not started.
  fs::remove(root_ / "argv.txt");
  RunBatchLine("call " + QuoteForShell((C() / "host.com").string()));
  EXPECT_TRUE(fs::exists(C() / "host-ran"));
  EXPECT_FALSE(fs::exists(root_ / "argv.txt"));
}

TEST_F(DosboxTest, WithoutDosboxTheUserIsToldHowToGetIt) {
  setenv("ORVANE_DOSBOX", (root_ / "no-such-dosbox").c_str(), 1);
  WriteHost(C() / "GAME.EXE", "MZ");
  std::string message;
  EXPECT_EQ(RunDosProgram((C() / "GAME.EXE").string(), "", &message), -1);
  EXPECT_EQ(message, kDosboxMissingMessage);
  BatchOutcome outcome = RunBatchLine("call GAME.EXE");
  // 127 is the shell's usual exit code for a command that was not found.
  EXPECT_EQ(outcome.last_exit, 127);
  EXPECT_EQ(outcome.line_error, DosError::kFileNotFound);
}

// The real DOSBox, headless: a tiny program in C:\PROGS writes on drive D.
TEST_F(DosboxTest, ARealDosProgramRunsAndWritesOnAMappedDrive) {
  // Without the override, FindDosbox no longer gets the recorder.
  unsetenv("ORVANE_DOSBOX");
  if (FindDosbox().empty()) GTEST_SKIP() << "DOSBox is not installed";
  const char* old_home = std::getenv("HOME");
  // The value is copied because the setenv below may invalidate the pointer from getenv.
  const std::string saved_home = old_home == nullptr ? "" : old_home;
  setenv("HOME", root_.c_str(), 1);  // DOSBox keeps its settings there
  WriteHost(C() / "PROGS" / "WRITE.COM", kWriteCom);
  BatchOutcome outcome = RunBatchLine("call C:\\PROGS\\WRITE.COM");
  if (old_home != nullptr) setenv("HOME", saved_home.c_str(), 1);
  EXPECT_EQ(outcome.last_exit, 0);
  EXPECT_EQ(ReadHost(D() / "OUT.TXT"), "OK");
}

}  // namespace
