/*
 * Checks ReadFileStamp against real files: the stamp must stay equal while a file is untouched and
 * differ once the file behind the DOS name is another one or has changed. The fixture builds a
 * temporary tree, maps drive C onto part of it through the environment and reads stamps through
 * Stamp. The tests then change the tree or the mapping between two reads, so that an answer
 * remembered from the first read would show up as a wrong size, inode or error in the second.
 */
#include "platform/dos_stamp.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/dos.h"

namespace fs = std::filesystem;

namespace {

void WriteHostFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Zero stands for a failed stat, so a vanished file does not match the inode in a good stamp.
uint64_t InodeOf(const fs::path& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? uint64_t(st.st_ino) : 0;
}

// Drive C is a fresh temporary directory; C:\DEEP\ER holds the files.
class FileStampTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "ov_stamp_XXXXXX").string();
    // mkdtemp fills in the X's within the string's own buffer, which is why pattern holds the real
    // name afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    fs::create_directories(root_ / "c" / "DEEP" / "ER");
    fs::create_directories(root_ / "other" / "DEEP" / "ER");
    Map(root_ / "c");
    file_ = root_ / "c" / "DEEP" / "ER" / "FONT.OVF";
    WriteHostFile(file_, "first");
  }
  void TearDown() override {
    ResetDosState();
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  void Map(const fs::path& c_root) {
    setenv("ORVANE_DRIVES", ("C=" + c_root.string()).c_str(), 1);
    // The variable has to be set before this point, because the load that follows takes the drives
    // from it.
    ResetDosState();
    LoadDriveMap();
  }
  FileStamp Stamp(const char* dos = "C:\\DEEP\\ER\\FONT.OVF") {
    Result<FileStamp> stamp = ReadFileStamp(dos);
    // An ASSERT would not compile here, as it needs a function returning void. On an error the
    // test goes on with whatever value the result holds.
    EXPECT_TRUE(stamp.ok()) << dos << ": error " << ErrorNumber(stamp.error);
    return stamp.value;
  }
  fs::path root_, file_;
};

TEST_F(FileStampTest, AnUntouchedFileKeepsItsStampAndEveryChangeGivesANewOne) {
  const FileStamp first = Stamp();
  EXPECT_EQ(first.size, 5);
  EXPECT_EQ(Stamp(), first);
  EXPECT_EQ(Stamp("c:\\deep\\er\\font.ovf"), first);  // the same file by another spelling
  struct Change {
    const char* what;
    void (*apply)(const fs::path& file);
  } changes[] = {
      {"rewritten longer", [](const fs::path& f) { WriteHostFile(f, "second!"); }},
      {"rewritten, its time moved on",
       [](const fs::path& f) {
         // "second!", "third!!" and "fourth!" all have seven bytes, so from here on the size
         // cannot reveal a change. Here the time moves by two seconds. The last case keeps size
         // and time, which leaves the inode to differ.
         const auto time = fs::last_write_time(f);
         WriteHostFile(f, "third!!");
         fs::last_write_time(f, time + std::chrono::seconds(2));
       }},
      {"another file renamed over it, with its size and time",
       [](const fs::path& f) {
         const auto time = fs::last_write_time(f);
         WriteHostFile(f.parent_path() / "new.tmp", "fourth!");
         fs::last_write_time(f.parent_path() / "new.tmp", time);
         // Both files exist until this rename, so they cannot share an inode number.
         fs::rename(f.parent_path() / "new.tmp", f);
       }},
  };
  FileStamp before = Stamp();
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    change.apply(file_);
    const FileStamp after = Stamp();
    EXPECT_NE(after, before);
    EXPECT_EQ(after.inode, InodeOf(file_));
    before = after;
  }
}

TEST_F(FileStampTest, ADirectoryReplacedOnTheWayGivesTheStampOfTheNewFile) {
  Stamp();
  // The old tree is moved, not deleted, so its file keeps its inode and the replacement must get a
  // different one.
  fs::rename(root_ / "c" / "DEEP", root_ / "c" / "OLD");
  EXPECT_EQ(ReadFileStamp("C:\\DEEP\\ER\\FONT.OVF").error, DosError::kPathNotFound);
  fs::create_directories(root_ / "c" / "DEEP" / "ER");
  WriteHostFile(file_, "replacement");
  EXPECT_EQ(Stamp().size, 11);
  EXPECT_EQ(Stamp().inode, InodeOf(file_));
}

TEST_F(FileStampTest, ANameInAnotherCaseFollowsAnExactTwinThatAppears) {
  EXPECT_EQ(Stamp("C:\\deep\\er\\font.ovf").inode, InodeOf(file_));
  // An exact match now exists beside the entry matched without case.
  fs::create_directories(root_ / "c" / "deep" / "er");
  WriteHostFile(root_ / "c" / "deep" / "er" / "font.ovf", "the twin");
  // Before the twin existed, this spelling led to DEEP/ER/FONT.OVF. The exact match now wins at
  // every level, while the upper-case spelling still reaches the first file.
  EXPECT_EQ(Stamp("C:\\deep\\er\\font.ovf").inode,
            InodeOf(root_ / "c" / "deep" / "er" / "font.ovf"));
  EXPECT_EQ(Stamp().inode, InodeOf(file_));
}

TEST_F(FileStampTest, ADriveMappedElsewhereGivesTheStampOfTheFileThere) {
  // Read once under the old mapping, so that anything kept from it would be noticed after the
  // remap.
  Stamp();
  const fs::path there = root_ / "other" / "DEEP" / "ER" / "FONT.OVF";
  WriteHostFile(there, "elsewhere");
  Map(root_ / "other");
  EXPECT_EQ(Stamp().inode, InodeOf(there));
  EXPECT_EQ(Stamp().size, 9);
}

TEST_F(FileStampTest, MissingFilesPathsAndNonFilesAreErrors) {
  const struct {
    const char* dos;
    DosError error;
  } cases[] = {
      {"C:\\DEEP\\ER\\NONE.OVF", DosError::kFileNotFound},
      {"C:\\NOWHERE\\FONT.OVF", DosError::kPathNotFound},
      {"C:\\DEEP\\ER", DosError::kPathFileAccess},
      {"Q:\\FONT.OVF", DosError::kPathNotFound},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ReadFileStamp(c.dos).error, c.error) << c.dos;
  Stamp();
  fs::remove(file_);
  EXPECT_EQ(ReadFileStamp("C:\\DEEP\\ER\\FONT.OVF").error, DosError::kFileNotFound);
  // A directory now bears the file's name: the name is found, but the error changes from not found
  // to access.
  fs::create_directory(file_);
  EXPECT_EQ(ReadFileStamp("C:\\DEEP\\ER\\FONT.OVF").error, DosError::kPathFileAccess);
}

}  // namespace
