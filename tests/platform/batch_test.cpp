/*
 * Runs batch files and single lines in real directories standing for drives C and D, then checks
 * the outcome fields, the directories and the files left behind. Built-in words such as cd, del,
 * echo and a drive letter change the emulated drives and the host process's directory together,
 * and other commands run from that directory. A line naming the shell ends the run and asks for a
 * restart. Several tests plant the command "touch pwned" where it must stay plain data, so a file
 * of that name anywhere in the tree means failure.
 */
#include "platform/batch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/dos.h"

namespace fs = std::filesystem;

namespace {

std::string ReadHost(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The stream is a temporary, so the file is closed before its permissions are set. They are set
// explicitly because the process's umask could remove the group and others write bits that one
// test depends on.
void WriteHost(const fs::path& path, const std::string& bytes,
               fs::perms perms = fs::perms::owner_read | fs::perms::owner_write) {
  std::ofstream(path, std::ios::binary) << bytes;
  fs::permissions(path, perms);
}

// Drive C on <tmp>/c, drive D on <tmp>/d, the process in C's root.
class BatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/ovbat-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    fs::create_directories(C());
    fs::create_directories(D());
    setenv("ORVANE_DRIVES", ("C=" + C().string() + ";D=" + D().string()).c_str(), 1);
    // The drive state is reset and loaded after this change, with both drive directories already
    // in place.
    ASSERT_EQ(chdir(C().c_str()), 0);
    ResetDosState();
    LoadDriveMap();
  }
  void TearDown() override {
    ResetDosState();
    // Leaves the tree before it is deleted, so the process doesn't stay in a directory that no
    // longer exists.
    ASSERT_EQ(chdir("/"), 0);
    std::error_code ignored;
    fs::remove_all(root_, ignored);
    unsetenv("ORVANE_DRIVES");
  }
  fs::path C() const { return root_ / "c"; }
  fs::path D() const { return root_ / "d"; }
  // The host's view of the current directory, to compare with the DOS path from CurrentDirectory;
  // the two have to move together.
  static std::string Cwd() {
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof buffer) ? buffer : "";
  }
  // Every file named "pwned" anywhere in the tree.
  bool AnythingPwned() const {
    for (const auto& item : fs::recursive_directory_iterator(root_)) {
      if (item.path().filename() == "pwned") return true;
    }
    return false;
  }

  fs::path root_;
};

TEST_F(BatchTest, RestartBatchRunsEachLineInTheRightDirectory) {
  fs::create_directories(D() / "Apps");
  fs::create_directories(C() / "Orvane" / "Shell Dir");
  fs::create_directories(C() / "tmp");
  // The drive changes matter: "call D:" and "call cd" move to D:\Apps, and "C:" then returns to
  // \tmp, where C was left, so the del finds orvane.tmp. "cd \ORVANE\SHELL DIR" takes the rest of
  // the line as one unquoted name with a blank. The touch after "orvane" must not run.
  WriteHost(C() / "ovheltmp.bat",
            "@echo off\r\n"
            "cd \\tmp\r\n"
            "echo C:\\TMP\\ >orvane.tmp\r\n"
            "call cat orvane.tmp > seen.txt; pwd >> seen.txt\r\n"
            "call \r\n"
            "call D:\r\n"
            "call cd \\APPS\r\n"
            "call pwd > where.txt; exit 4\r\n"
            "C:\r\n"
            "del orvane.tmp >nul\r\n"
            "cd \\ORVANE\\SHELL DIR\r\n"
            "orvane\r\n"
            "call touch after-restart\r\n");
  BatchOutcome outcome = RunBatchFile("C:\\ovheltmp.bat");
  EXPECT_EQ(outcome.error, DosError::kNone);
  EXPECT_TRUE(outcome.restart_shell);
  // Set by "exit 4" on the D drive; the built-in lines after it leave the last exit code alone.
  EXPECT_EQ(outcome.last_exit, 4);
  EXPECT_EQ(outcome.line_error, DosError::kNone);
  // The echo line ends in CR LF, and the blank before > isn't written. The second line comes from
  // the host's pwd, with LF alone.
  EXPECT_EQ(ReadHost(C() / "tmp" / "seen.txt"), "C:\\TMP\\\r\n" + (C() / "tmp").string() + "\n");
  EXPECT_FALSE(fs::exists(C() / "tmp" / "orvane.tmp"));
  EXPECT_EQ(ReadHost(D() / "Apps" / "where.txt"), (D() / "Apps").string() + "\n");
  // Reported with the case the directories have on disk, not the upper case used in the batch
  // file.
  EXPECT_EQ(outcome.final_directory, "C:\\Orvane\\Shell Dir");
  EXPECT_EQ(CurrentDirectory(), "C:\\Orvane\\Shell Dir");
  // Each drive remembers its own directory after the process has moved to another drive.
  EXPECT_EQ(CurrentDirectory('D'), "D:\\Apps");
  EXPECT_EQ(Cwd(), (C() / "Orvane" / "Shell Dir").string());
  EXPECT_FALSE(fs::exists(C() / "Orvane" / "Shell Dir" / "after-restart"));
}

TEST_F(BatchTest, LinesEndingInLfAloneAndWordsInAnyCase) {
  fs::create_directories(C() / "sub");
  WriteHost(C() / "run.bat",
            "@ECHO OFF\nREM touch pwned\nCD SUB\nEcho hello>out.txt\nCALL exit 2\n");
  BatchOutcome outcome = RunBatchFile("run.bat");
  EXPECT_EQ(outcome.error, DosError::kNone);
  EXPECT_FALSE(outcome.restart_shell);
  EXPECT_EQ(outcome.last_exit, 2);
  EXPECT_EQ(ReadHost(C() / "sub" / "out.txt"), "hello\r\n");
  EXPECT_FALSE(AnythingPwned());
}

TEST_F(BatchTest, HostileNamesAreDataNeverCommands) {
  // A directory name that would run touch twice if it ever reached a host shell as part of a
  // command line.
  fs::path odd_dir = C() / "x;touch pwned;$(touch pwned)";
  fs::create_directories(odd_dir);
  WriteHost(odd_dir / "a;touch pwned", "victim");
  WriteHost(odd_dir / "keep", "keep");
  struct Case {
    std::string line;
  } cases[] = {
      {"cd \\x;touch pwned;$(touch pwned)"},
      {"del a;touch pwned >nul"},
      {"echo $(touch pwned) `touch pwned` ; touch pwned >note.txt"},
      {"call echo 50%PATH%;x >>note.txt"},
      {"call rem ; touch pwned"},
  };
  // The order counts: the first line enters the odd directory, the del and both echoes work there,
  // and >> appends to the note.txt that > created.
  for (const Case& c : cases) {
    BatchOutcome outcome = RunBatchLine(c.line);
    EXPECT_EQ(outcome.line_error, DosError::kNone) << c.line;
  }
  EXPECT_EQ(Cwd(), odd_dir.string());
  EXPECT_FALSE(fs::exists(odd_dir / "a;touch pwned"));
  EXPECT_EQ(ReadHost(odd_dir / "keep"), "keep");
  // Written out letter for letter: no substitution, no split at the semicolon and no expansion of
  // %PATH%, even when echo comes after call.
  EXPECT_EQ(ReadHost(odd_dir / "note.txt"),
            "$(touch pwned) `touch pwned` ; touch pwned\r\n50%PATH%;x\r\n");
  EXPECT_FALSE(AnythingPwned());
}

TEST_F(BatchTest, DeleteRemovesExactlyTheNamedFile) {
  for (const char* name : {"*", "a.tmp", "b.tmp"})
    WriteHost(C() / name, name);
  // A file really named * exists, and the command removes that one alone. The next line finds
  // nothing although two names would fit *.tmp, because patterns aren't expanded.
  EXPECT_EQ(RunBatchLine("del * >nul").line_error, DosError::kNone);
  EXPECT_EQ(RunBatchLine("del *.tmp >nul").line_error, DosError::kFileNotFound);
  EXPECT_FALSE(fs::exists(C() / "*"));
  EXPECT_TRUE(fs::exists(C() / "a.tmp"));
  EXPECT_TRUE(fs::exists(C() / "b.tmp"));
  // Quotes around the name are removed and its case is ignored, so this deletes a.tmp.
  EXPECT_EQ(RunBatchLine("del \"A.TMP\" >nul").line_error, DosError::kNone);
  EXPECT_FALSE(fs::exists(C() / "a.tmp"));
}

TEST_F(BatchTest, EchoDoesNotFollowAPlantedLink) {
  WriteHost(D() / "profile", "precious");
  fs::create_symlink(D() / "profile", C() / "orvane.tmp");
  BatchOutcome outcome = RunBatchLine("echo C:\\TMP\\ >orvane.tmp");
  // Output must not pass through the link: the line fails and the file on D keeps its content.
  EXPECT_NE(outcome.line_error, DosError::kNone);
  EXPECT_EQ(ReadHost(D() / "profile"), "precious");
}

TEST_F(BatchTest, FailedLinesAreReportedAndTheRestRuns) {
  WriteHost(C() / "run.bat", "cd \\nowhere\r\nQ:\r\necho done >done.txt\r\n");
  BatchOutcome outcome = RunBatchFile("run.bat");
  // The file itself could be read, so error stays clear and the failing lines show in line_error.
  // The later echo still runs, in the directory that the failed cd left unchanged.
  EXPECT_EQ(outcome.error, DosError::kNone);
  EXPECT_EQ(outcome.line_error, DosError::kPathNotFound);
  EXPECT_EQ(CurrentDirectory(), "C:\\");
  EXPECT_EQ(ReadHost(C() / "done.txt"), "done\r\n");
}

TEST_F(BatchTest, EmptyCallAndCommentsDoNothing) {
  // Two entries would leave a trace if misread: "rem call exit 3" would set the exit code, and
  // "call call " would look for a command named call.
  for (const char* line : {"", "call ", "call", "  @call  ", "rem call exit 3", "@echo off",
                           "echo off", "call call "}) {
    BatchOutcome outcome = RunBatchLine(line);
    EXPECT_EQ(outcome.last_exit, 0) << line;
    EXPECT_FALSE(outcome.restart_shell) << line;
    EXPECT_EQ(outcome.line_error, DosError::kNone) << line;
  }
  EXPECT_TRUE(RunBatchLine("ORVANE").restart_shell);
  EXPECT_TRUE(RunBatchLine("call orvane").restart_shell);
  // The name must match as a whole; orvane.sh is an ordinary command, and the redirection hides
  // its error message.
  EXPECT_FALSE(RunBatchLine("orvane.sh 2>/dev/null").restart_shell);
  EXPECT_EQ(RunBatchLine("exit 9").last_exit, 9);
}

TEST_F(BatchTest, UnsafeBatchFilesAreRefused) {
  const std::string body = "touch pwned\r\n";
  WriteHost(C() / "group.bat", body,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_write);
  WriteHost(C() / "others.bat", body,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_write);
  WriteHost(C() / "real.bat", body);
  fs::create_symlink(C() / "real.bat", C() / "link.bat");
  // Opening a FIFO for reading normally waits for a writer, so a check made only after a plain
  // open would hang this test.
  ASSERT_EQ(mkfifo((C() / "fifo.bat").c_str(), 0600), 0);
  fs::create_directories(C() / "dir.bat");
  for (const char* name : {"group.bat", "others.bat", "link.bat", "fifo.bat", "dir.bat"}) {
    BatchOutcome outcome = RunBatchFile(name);
    // Refusal is reported in error, since it concerns the file and comes before its first line is
    // run.
    EXPECT_EQ(outcome.error, DosError::kPermissionDenied) << name;
  }
  // Giving a file to another user needs root, so the case of a foreign owner is tested only then.
  if (geteuid() == 0) {
    WriteHost(C() / "foreign.bat", body);
    ASSERT_EQ(chown((C() / "foreign.bat").c_str(), 4242, 4242), 0);
    EXPECT_EQ(RunBatchFile("foreign.bat").error, DosError::kPermissionDenied);
  }
  EXPECT_EQ(RunBatchFile("none.bat").error, DosError::kFileNotFound);
  EXPECT_FALSE(AnythingPwned());
}

}  // namespace
