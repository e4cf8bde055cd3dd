/*
 * Runs the write test, temporary-file writing and leftover clean-up of a DOS work directory
 * against real host files. The fixture maps drive C to a fresh directory under /tmp; the tests
 * pass DOS paths in, then inspect contents and names through host paths. A file called precious,
 * outside the work directory, is the target of planted links, so a write that followed a link
 * would show in its text.
 */
#include "platform/dos_work.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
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

void WriteHost(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

std::set<std::string> NamesIn(const fs::path& dir) {
  std::set<std::string> names;
  // The set makes comparisons independent of the iterator's unspecified order. Links and
  // subdirectories are listed as well as files.
  for (const fs::directory_entry& entry : fs::directory_iterator(dir))
    names.insert(entry.path().filename().string());
  return names;
}

// Drive C on a fresh directory; the work directory is C:\work.
class WorkFiles : public ::testing::Test {
 protected:
  fs::path root_;
  fs::path work_;

  void SetUp() override {
    // mkdtemp replaces the X characters in place, so this must be a writable array; afterwards it
    // holds the real name.
    char pattern[] = "/tmp/ovwork-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    work_ = root_ / "work";
    fs::create_directories(work_);
    ::setenv("ORVANE_DRIVES", ("C=" + root_.string()).c_str(), 1);
    // Reset comes before the load, and both come after the variable names this test's own root.
    ResetDosState();
    LoadDriveMap();
  }
  void TearDown() override {
    ResetDosState();
    fs::remove_all(root_);
  }
};

TEST_F(WorkFiles, TheWriteTestLeavesNothingAndWritesThroughNoLink) {
  WriteHost(root_ / "precious", "keep me");
  fs::create_symlink(root_ / "precious", work_ / "test.tmp");
  fs::create_symlink(root_ / "precious", work_ / ".test.tmp.ovtmpAAAAAA");
  // The directory is accepted with and without its trailing backslash.
  EXPECT_EQ(TestDirectoryWritable("C:\\work\\"), DosError::kNone);
  EXPECT_EQ(TestDirectoryWritable("C:\\work"), DosError::kNone);
  EXPECT_EQ(ReadHost(root_ / "precious"), "keep me");
  EXPECT_EQ(NamesIn(work_), (std::set<std::string>{"test.tmp", ".test.tmp.ovtmpAAAAAA"}));
}

TEST_F(WorkFiles, TheWriteTestFailsWhereNothingCanBeMade) {
  // A plain file used as a directory gives the same error as a missing path, an empty one or an
  // unmapped drive.
  WriteHost(root_ / "afile", "x");
  EXPECT_EQ(TestDirectoryWritable("C:\\missing\\"), DosError::kPathNotFound);
  EXPECT_EQ(TestDirectoryWritable("C:\\afile\\"), DosError::kPathNotFound);
  EXPECT_EQ(TestDirectoryWritable(""), DosError::kPathNotFound);
  EXPECT_EQ(TestDirectoryWritable("Q:\\"), DosError::kPathNotFound);
}

TEST_F(WorkFiles, ATemporaryIsReplacedWholeAndPrivately) {
  ASSERT_EQ(WriteTemporaryFile("C:\\work\\0.ovm", "first\r\n"), DosError::kNone);
  // The upper-case spelling must reach the existing 0.ovm; a second file would show in NamesIn.
  ASSERT_EQ(WriteTemporaryFile("C:\\WORK\\0.OVM", "second\r\n"), DosError::kNone);
  EXPECT_EQ(ReadHost(work_ / "0.ovm"), "second\r\n");
  EXPECT_EQ(NamesIn(work_), std::set<std::string>{"0.ovm"});
  struct stat info {};
  ASSERT_EQ(::stat((work_ / "0.ovm").c_str(), &info), 0);
  // The mask drops the file-type bits, leaving read and write for the owner alone.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(WorkFiles, ATemporaryReplacesALinkAndNeverADirectory) {
  WriteHost(root_ / "precious", "keep me");
  fs::create_symlink(root_ / "precious", work_ / "B.ovm");
  ASSERT_EQ(WriteTemporaryFile("C:\\work\\B.ovm", "menu\r\n"), DosError::kNone);
  EXPECT_FALSE(fs::is_symlink(work_ / "B.ovm"));
  EXPECT_EQ(ReadHost(work_ / "B.ovm"), "menu\r\n");
  EXPECT_EQ(ReadHost(root_ / "precious"), "keep me");

  // A directory on the target name is an access error, while a missing parent is path-not-found.
  // The final name set shows that neither failure left a temporary behind.
  fs::create_directories(work_ / "C.ovm");
  EXPECT_EQ(WriteTemporaryFile("C:\\work\\C.ovm", "menu\r\n"), DosError::kPathFileAccess);
  EXPECT_EQ(WriteTemporaryFile("C:\\gone\\D.ovm", "menu\r\n"), DosError::kPathNotFound);
  EXPECT_EQ(NamesIn(work_), (std::set<std::string>{"B.ovm", "C.ovm"}));
}

TEST_F(WorkFiles, ReplacementTemporaryNames) {
  for (const char* name : {".orvane.ini.ovtmpAb3xYz", ".0.ovm.ovtmp000000", ".x.ovtmpZZZZZZ"})
    EXPECT_TRUE(IsReplacementTemporaryName(name)) << name;
  // Each name misses the accepted shape somewhere: no leading dot, no name before the marker, a
  // trailing dot, five or seven characters instead of six, a hyphen among them, or a different
  // marker.
  for (const char* name : {"orvane.ini.ovtmpAb3xYz", ".ovtmpAb3xYz", "..ovtmpAb3xYz.",
                           ".orvane.ini.ovtmpAb3xY", ".orvane.ini.ovtmpAb3xYz1",
                           ".orvane.ini.ovtmpAb-xYz", ".orvane.ini.tmpAb3xYz", "orvane.ini", ""})
    EXPECT_FALSE(IsReplacementTemporaryName(name)) << name;
}

TEST_F(WorkFiles, LeftoversOfAKilledSaveAreRemovedAndNothingElse) {
  WriteHost(work_ / ".orvane.ini.ovtmpAb3xYz", "half a file");
  WriteHost(work_ / ".0.ovm.ovtmp123456", "half a menu");
  WriteHost(work_ / "orvane.ini", "the user's");
  WriteHost(work_ / ".hidden.ovtmp", "not ours");
  WriteHost(root_ / "precious", "keep me");
  fs::create_symlink(root_ / "precious", work_ / ".link.ovtmpAAAAAA");
  fs::create_directories(work_ / ".dir.ovtmpBBBBBB");
  // Only the two regular files of the full shape count. The link and the directory match by name
  // but stay, and .hidden.ovtmp lacks the six characters.
  EXPECT_EQ(RemoveLeftoverTemporaries("C:\\work"), 2);
  EXPECT_EQ(NamesIn(work_), (std::set<std::string>{"orvane.ini", ".hidden.ovtmp",
                                                   ".link.ovtmpAAAAAA", ".dir.ovtmpBBBBBB"}));
  EXPECT_EQ(ReadHost(root_ / "precious"), "keep me");
  EXPECT_EQ(RemoveLeftoverTemporaries("C:\\missing\\"), 0);
}

}  // namespace
