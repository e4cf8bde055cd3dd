/*
 * Runs the session functions against real files, links, environment variables, locks and child
 * processes, and checks what they leave on disk as well as what they return. The tests share a
 * fixture that gives them an empty directory and removes it afterwards, so no state passes from
 * one to the next through files. Tests that change the environment first save the variables, which
 * are put back when the test returns. The installation tests call the same copy function several
 * times on one pair of directories, because its result depends on the record left by the pass
 * before.
 */
#include "platform/session.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as an empty text, the same as an empty file. The contents the
// tests expect are not empty, so a missing file still fails the comparison.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Rewrites an existing file in place, so it stays the same file with new contents. The stream
// closes when the function returns, and the text is then visible to the code under test.
void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// Restores an environment variable when the test ends.
struct SavedVariable {
  std::string name;
  // The optional keeps a variable that was not set apart from one set to an empty text; the first
  // has to be unset again, not set to "".
  std::optional<std::string> value;
  explicit SavedVariable(std::string variable) : name(std::move(variable)) {
    // Copies the text, since a later setenv may invalidate the pointer getenv returned. For the
    // same reason of order, a SavedVariable has to be constructed before the test changes the
    // variable.
    if (const char* current = std::getenv(name.c_str())) value = current;
  }
  // Being a destructor, this also runs when a failed ASSERT leaves the test early.
  ~SavedVariable() {
    if (value) {
      setenv(name.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }
};

class Session : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process number and test name keep parallel runs and different tests apart. The path is
    // worked out once and stored, because a test may change TMPDIR, on which temp_directory_path
    // depends, before TearDown removes the directory.
    root_ = fs::temp_directory_path() /
            ("orvane-session-" + std::to_string(getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that was cut short may have left a directory with the same name; its files would upset
    // the counts.
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path root_;
};

TEST_F(Session, InstallFilesNeverOverwritesAndSkipsDirectories) {
  fs::path from = root_ / "share", to = root_ / "home";
  fs::create_directories(from / "subdir");
  fs::create_directories(to);
  WriteText(from / "orvane.ini", "installed ini");
  WriteText(from / "graphics.ini", "installed graphics");
  WriteText(from / "subdir" / "inner.txt", "not copied");
  WriteText(to / "graphics.ini", "the user's own");

  CopyReport report = InstallFiles(from.string(), to.string());
  EXPECT_EQ(report.error, DosError::kNone);
  EXPECT_EQ(report.copied, 1);
  EXPECT_EQ(report.kept, 1);
  EXPECT_EQ(ReadText(to / "orvane.ini"), "installed ini");
  EXPECT_EQ(ReadText(to / "graphics.ini"), "the user's own");
  EXPECT_FALSE(fs::exists(to / "subdir"));
  // Nothing half-written is left behind: the two files and the record.
  int entries = 0;
  for (const auto& entry : fs::directory_iterator(to)) {
    (void)entry;
    ++entries;
  }
  // The three entries are orvane.ini, graphics.ini and the record. A leftover temporary file or
  // the copied subdirectory would make four.
  EXPECT_EQ(entries, 3);
  EXPECT_TRUE(fs::exists(to / kInstallRecordName));

  // A second pass copies nothing.
  report = InstallFiles(from.string(), to.string());
  EXPECT_EQ(report.copied, 0);
  // Both files are present now and count as kept. The record is not counted.
  EXPECT_EQ(report.kept, 2);
}

TEST_F(Session, InstallFilesLeavesALinkInPlaceAndItsTargetAlone) {
  fs::path from = root_ / "share", to = root_ / "home";
  fs::create_directories(from);
  fs::create_directories(to);
  WriteText(from / "orvane.ini", "installed");
  WriteText(root_ / "victim", "precious");
  fs::create_symlink(root_ / "victim", to / "orvane.ini");

  CopyReport report = InstallFiles(from.string(), to.string());
  EXPECT_EQ(report.copied, 0);
  // Looking at the link alone would not be enough: a copy written through it would leave the link
  // as it was and destroy the target's contents.
  EXPECT_EQ(ReadText(root_ / "victim"), "precious");
  EXPECT_TRUE(fs::is_symlink(to / "orvane.ini"));
}

// A new installation renews what the user never changed and keeps the rest.
TEST_F(Session, InstallFilesRenewsOnlyWhatTheUserLeftAsInstalled) {
  fs::path from = root_ / "share", to = root_ / "home";
  fs::create_directories(from);
  fs::create_directories(to);
  // The first two stay as installed, the next two are edited below, and the last is deleted, so
  // one pass meets the three situations together.
  const char* names[] = {"mainfm.ovl", "icon.drw", "edited.drw", "orvane.ini", "gone.dat"};
  for (const char* name : names)
    WriteText(from / name, std::string("version 1 of ") + name);
  CopyReport report = InstallFiles(from.string(), to.string());
  ASSERT_EQ(report.error, DosError::kNone);
  EXPECT_EQ(report.copied, 5);

  // The user changes a picture and the configuration, and deletes a file.
  WriteText(to / "edited.drw", "the user's picture");
  WriteText(to / "orvane.ini", "the user's menus");
  fs::remove(to / "gone.dat");
  for (const char* name : names)
    WriteText(from / name, std::string("version 2 of ") + name);
  report = InstallFiles(from.string(), to.string());
  ASSERT_EQ(report.error, DosError::kNone);
  // Updated are mainfm.ovl and icon.drw. The one copied is gone.dat: a deleted file comes back, as
  // a deletion is not taken for a wish to do without it.
  EXPECT_EQ(report.updated, 2);
  EXPECT_EQ(report.copied, 1);
  EXPECT_EQ(ReadText(to / "mainfm.ovl"), "version 2 of mainfm.ovl");
  EXPECT_EQ(ReadText(to / "icon.drw"), "version 2 of icon.drw");
  EXPECT_EQ(ReadText(to / "gone.dat"), "version 2 of gone.dat");
  EXPECT_EQ(ReadText(to / "edited.drw"), "the user's picture");
  EXPECT_EQ(ReadText(to / "orvane.ini"), "the user's menus");

  // Once changed, a file stays the user's through every later version.
  WriteText(from / "edited.drw", "version 3 of edited.drw");
  // The second pass met the user's picture and left it. Had it put that picture on the record as
  // installed, the file would now look unchanged and version 3 would replace it.
  report = InstallFiles(from.string(), to.string());
  EXPECT_EQ(report.updated, 0);
  EXPECT_EQ(ReadText(to / "edited.drw"), "the user's picture");
  // And an unchanged installation writes nothing.
  report = InstallFiles(from.string(), to.string());
  EXPECT_EQ(report.updated + report.copied, 0);
}

// Copies from before the record existed: the installation's own compiled
// data is renewed, anything else that differs may be the user's and stays.
TEST_F(Session, InstallFilesWithoutARecordRenewsOnlyCompiledData) {
  fs::path from = root_ / "share", to = root_ / "home";
  fs::create_directories(from);
  fs::create_directories(to);
  // The old_copy column is placed in the target by hand, as if by an earlier installation, and
  // after is what one pass has to leave there. The .ovl and .hlp files are replaced though they
  // differ; the differing .drw and .ini files stay.
  const struct {
    const char* name;
    const char* old_copy;
    const char* after;
  } cases[] = {
      {"mainfm.ovl", "old layout", "new mainfm.ovl"},
      {"orvane.hlp", "old help", "new orvane.hlp"},
      {"icon.drw", "maybe the user's", "maybe the user's"},
      {"same.drw", "new same.drw", "new same.drw"},
      {"graphics.ini", "old settings", "old settings"},
  };
  for (const auto& c : cases) {
    WriteText(from / c.name, std::string("new ") + c.name);
    WriteText(to / c.name, c.old_copy);
  }
  // Neither line can be read as a record entry. Such a record has to act like none at all, without
  // an error.
  WriteText(to / kInstallRecordName, "damaged line\nzz not a hash\n");
  CopyReport report = InstallFiles(from.string(), to.string());
  ASSERT_EQ(report.error, DosError::kNone);
  // Counts mainfm.ovl and orvane.hlp; same.drw already has the new contents and is not an update.
  EXPECT_EQ(report.updated, 2);
  for (const auto& c : cases)
    EXPECT_EQ(ReadText(to / c.name), c.after) << c.name;
  // The file found identical is on the record now: its next version follows.
  WriteText(from / "same.drw", "newer same.drw");
  report = InstallFiles(from.string(), to.string());
  EXPECT_EQ(ReadText(to / "same.drw"), "newer same.drw");
  EXPECT_EQ(ReadText(to / "icon.drw"), "maybe the user's");
}

TEST_F(Session, InstallFilesNeverRenewsThroughALink) {
  fs::path from = root_ / "share", to = root_ / "home";
  fs::create_directories(from);
  fs::create_directories(to);
  // A differing .ovl file is renewed even without a record, as the test above shows, so here the
  // link is the one thing that can hold the copy back.
  WriteText(from / "mainfm.ovl", "new layout");
  WriteText(root_ / "victim", "precious");
  fs::create_symlink(root_ / "victim", to / "mainfm.ovl");
  CopyReport report = InstallFiles(from.string(), to.string());
  EXPECT_EQ(report.updated, 0);
  EXPECT_EQ(ReadText(root_ / "victim"), "precious");
  EXPECT_TRUE(fs::is_symlink(to / "mainfm.ovl"));
}

TEST_F(Session, InstallFilesReportsAMissingSource) {
  // The target exists, so the error can come from the absent source alone.
  fs::create_directories(root_ / "home");
  CopyReport report = InstallFiles((root_ / "absent").string(), (root_ / "home").string());
  EXPECT_NE(report.error, DosError::kNone);
  EXPECT_EQ(report.copied, 0);
}

TEST_F(Session, MakeHostDirectoriesCreatesParentsAndRefusesAFile) {
  fs::path deep = root_ / "a" / "b" / "c";
  EXPECT_EQ(MakeHostDirectories(deep.string()), DosError::kNone);
  EXPECT_TRUE(fs::is_directory(deep));
  // Asking for a directory that is already there succeeds, so callers need not check first.
  EXPECT_EQ(MakeHostDirectories(deep.string()), DosError::kNone);

  WriteText(root_ / "file", "x");
  EXPECT_NE(MakeHostDirectories((root_ / "file").string()), DosError::kNone);
}

TEST_F(Session, CheckPrivateDirectoryAcceptsOnlyAPrivateRealDirectory) {
  fs::path good = root_ / "good";
  fs::create_directory(good);
  // The mode is set explicitly because the one create_directory gives depends on the umask.
  chmod(good.c_str(), 0700);
  fs::path open_to_all = root_ / "open";
  fs::create_directory(open_to_all);
  chmod(open_to_all.c_str(), 0755);
  fs::path link = root_ / "link";
  // The link leads to the directory that is accepted, so it is refused for being a link and not
  // for the mode of its target.
  fs::create_directory_symlink(good, link);
  fs::path file = root_ / "file";
  WriteText(file, "x");

  struct Case {
    fs::path path;
    bool accepted;
  };
  const Case cases[] = {
      {good, true}, {open_to_all, false}, {link, false}, {file, false}, {root_ / "missing", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.string());
    EXPECT_EQ(CheckPrivateDirectory(c.path.string()) == DosError::kNone, c.accepted);
  }
}

TEST_F(Session, PreparePrivateDirectoryUsesTheRuntimeDirectory) {
  SavedVariable runtime("XDG_RUNTIME_DIR");
  setenv("XDG_RUNTIME_DIR", root_.c_str(), 1);
  Result<std::string> work = PreparePrivateDirectory();
  ASSERT_TRUE(work.ok());
  EXPECT_EQ(work.value, (root_ / "orvane").string());
  struct stat st {};
  ASSERT_EQ(lstat(work.value.c_str(), &st), 0);
  // The directory is created by the call, and lstat looks at the entry itself, so a link to a
  // private directory would not pass for one. The mask drops the file type bits and leaves the
  // permissions.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(Session, PreparePrivateDirectoryFallsBackToTmpdirAndRefusesAPlantedLink) {
  SavedVariable runtime("XDG_RUNTIME_DIR");
  SavedVariable tmpdir("TMPDIR");
  unsetenv("XDG_RUNTIME_DIR");
  setenv("TMPDIR", root_.c_str(), 1);
  fs::path expected = root_ / ("orvane-" + std::to_string(getuid()));

  // Someone else's directory planted under the expected name.
  fs::path elsewhere = root_ / "elsewhere";
  fs::create_directory(elsewhere);
  // With mode 0700 and the same owner, the target would pass the check by itself; the refusal has
  // to rest on the link.
  chmod(elsewhere.c_str(), 0700);
  fs::create_directory_symlink(elsewhere, expected);
  EXPECT_FALSE(PreparePrivateDirectory().ok());

  // Removes the link and not the directory behind it. With the name free, the same call now
  // creates a real directory there.
  fs::remove(expected);
  Result<std::string> work = PreparePrivateDirectory();
  ASSERT_TRUE(work.ok());
  EXPECT_EQ(work.value, expected.string());
  EXPECT_TRUE(fs::is_directory(expected));
}

TEST_F(Session, SecondLockOnTheSameDirectoryIsRefusedUntilReleased) {
  // Both locks are tried from one process, so the lock has to belong to the open file. A record
  // lock from fcntl belongs to the process and would let the second attempt succeed. An fd of -1
  // marks a SessionLock that holds nothing, after a refusal as well as after a release.
  SessionLock first, second;
  ASSERT_EQ(LockProgramDirectory(root_.string(), first), LockOutcome::kLocked);
  EXPECT_EQ(LockProgramDirectory(root_.string(), second), LockOutcome::kHeldElsewhere);
  EXPECT_EQ(second.fd, -1);
  UnlockProgramDirectory(first);
  EXPECT_EQ(first.fd, -1);
  EXPECT_EQ(LockProgramDirectory(root_.string(), second), LockOutcome::kLocked);
  UnlockProgramDirectory(second);
}

TEST_F(Session, LockFailsInAMissingDirectory) {
  SessionLock lock;
  EXPECT_EQ(LockProgramDirectory((root_ / "missing").string(), lock), LockOutcome::kFailed);
  // The user is told why, not only that it failed.
  EXPECT_EQ(lock.failure, std::strerror(ENOENT));
}

TEST_F(Session, SnapshotTellsARewrittenFileFromAnUntouchedOne) {
  fs::path batch = root_ / "ovheltmp.bat";
  FileIdentity none = SnapshotFile(batch.string());
  EXPECT_FALSE(none.exists);
  // Two snapshots of a missing file count as the same version, so a file that was absent before
  // and after is not reported as changed.
  EXPECT_TRUE(SameFileVersion(none, SnapshotFile(batch.string())));

  WriteText(batch, "@echo off\r\n");
  FileIdentity written = SnapshotFile(batch.string());
  EXPECT_TRUE(written.exists);
  EXPECT_TRUE(written.regular);
  EXPECT_TRUE(written.owned_by_user);
  EXPECT_FALSE(SameFileVersion(none, written));
  EXPECT_TRUE(SameFileVersion(written, SnapshotFile(batch.string())));

  // The same length written again, with a later time stamp.
  WriteText(batch, "@ECHO OFF\r\n");
  // Both texts are 11 bytes long and the file was rewritten in place, so neither length nor inode
  // tells them apart. Moving the time by 5 seconds makes the difference certain even where two
  // quick writes get the same time stamp.
  fs::last_write_time(batch, fs::last_write_time(batch) + std::chrono::seconds(5));
  EXPECT_FALSE(SameFileVersion(written, SnapshotFile(batch.string())));

  fs::remove(batch);
  EXPECT_FALSE(SameFileVersion(written, SnapshotFile(batch.string())));
}

TEST_F(Session, SnapshotDoesNotFollowALink) {
  WriteText(root_ / "target", "x");
  fs::create_symlink(root_ / "target", root_ / "ovheltmp.bat");
  FileIdentity identity = SnapshotFile((root_ / "ovheltmp.bat").string());
  EXPECT_TRUE(identity.exists);
  // A snapshot that followed the link would find a regular file and report true here.
  EXPECT_FALSE(identity.regular);
}

TEST_F(Session, UserDataDirectoryFollowsTheEnvironment) {
  SavedVariable home_override("ORVANE_HOME"), data_home("XDG_DATA_HOME"), home("HOME");
  struct Case {
    const char* orvane_home;
    const char* xdg_data_home;
    const char* home;
    std::string expected;
  };
  // The order of precedence: ORVANE_HOME is taken as it stands, XDG_DATA_HOME gets "/orvane"
  // appended, and HOME gets "/.local/share/orvane". A relative XDG_DATA_HOME is passed over as if
  // it were not set.
  const Case cases[] = {
      {"/tmp/ov-home", "/data", "/home/ann", "/tmp/ov-home"},
      {nullptr, "/data", "/home/ann", "/data/orvane"},
      {nullptr, "relative/data", "/home/ann", "/home/ann/.local/share/orvane"},
      {nullptr, nullptr, "/home/ann", "/home/ann/.local/share/orvane"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    // A null value stands for an unset variable, since setenv needs a text. The three variables
    // are set or unset for each case, so nothing carries over from the case before.
    auto set = [](const char* name, const char* value) {
      if (value) {
        setenv(name, value, 1);
      } else {
        unsetenv(name);
      }
    };
    set("ORVANE_HOME", c.orvane_home);
    set("XDG_DATA_HOME", c.xdg_data_home);
    set("HOME", c.home);
    EXPECT_EQ(UserDataDirectory(), c.expected);
  }
}

TEST_F(Session, ExecutableDirectoryHoldsThisTest) {
  std::string dir = ExecutableDirectory();
  ASSERT_FALSE(dir.empty());
  EXPECT_TRUE(fs::is_directory(dir));
  // On Linux /proc/self/exe links to the running program, which gives the directory by a second
  // route to compare with.
  EXPECT_EQ(fs::canonical("/proc/self/exe").parent_path(), fs::path(dir));
}

TEST_F(Session, StartProgramAndWaitPassesOnTheOutcome) {
  struct Case {
    std::vector<std::string> argv;
    int expected;
  };
  // A program killed by a signal gives 128 plus its number, so signal 9 gives 137. A program that
  // cannot be started gives -1, which keeps it apart from one that ran and returned 127, the code
  // a shell uses for a command it did not find.
  const Case cases[] = {
      {{"/bin/sh", "-c", "exit 0"}, 0},           {{"/bin/sh", "-c", "exit 7"}, 7},
      {{"/bin/sh", "-c", "kill -9 $$"}, 128 + 9}, {{(root_ / "no-such-program").string()}, -1},
      {{"/bin/sh", "-c", "exit 127"}, 127},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argv.back());
    EXPECT_EQ(StartProgramAndWait(c.argv), c.expected);
  }
}

TEST_F(Session, StartProgramAndWaitRunsInTheGivenDirectory) {
  fs::path out = root_ / "where.txt";
  fs::path dir = root_ / "sub";
  fs::create_directory(dir);
  // The output path is absolute, so the file lands in the same place whatever directory the shell
  // runs in, and its contents name that directory.
  EXPECT_EQ(StartProgramAndWait({"/bin/sh", "-c", "pwd > '" + out.string() + "'"}, dir.string()),
            0);
  EXPECT_EQ(ReadText(out), dir.string() + "\n");
  // The command itself would return 0, so -1 shows that it is not run in some other directory when
  // the wanted one is missing.
  EXPECT_EQ(StartProgramAndWait({"/bin/sh", "-c", "true"}, (root_ / "missing").string()), -1);
}

}  // namespace
