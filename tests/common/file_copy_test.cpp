/*
 * Checks CopyBinaryFile and KeepBackupCopy against real files in a fresh temporary directory that
 * the fixture maps as drive C. The tests prepare and inspect files on the host side through root_,
 * but hand the functions DOS paths, so path mapping and case-insensitive lookup are exercised
 * along with the copying. Listings from Names() show stray files as well as missing ones. The
 * drive mapping outlives a single fixture object, so it is reset and loaded again for each test.
 */
#include "common/file_copy.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "platform/dos.h"

namespace fs = std::filesystem;

namespace {

class FileCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "ov_file_copy_XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs the string's own writable buffer, and root_
    // can take the name only after the call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    // The mapping goes into the environment first, then the old state is dropped and the map
    // loaded, so C: leads to this test's directory and not to the previous one's.
    setenv("ORVANE_DRIVES", ("C=" + root_.string()).c_str(), 1);
    ResetDosState();
    LoadDriveMap();
  }
  void TearDown() override {
    ResetDosState();
    std::error_code ignored;
    // A test that stops while "locked" is write-protected would leave a directory whose contents
    // cannot be deleted. Other tests have no such directory, so the error is discarded.
    fs::permissions(root_ / "locked", fs::perms::owner_all, ignored);
    fs::remove_all(root_, ignored);
  }
  void Put(const fs::path& name, const std::string& bytes) {
    std::ofstream out(root_ / name, std::ios::binary);
    out << bytes;
  }
  std::string Get(const fs::path& name) {
    std::ifstream in(root_ / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The names in a directory, so that a leftover temporary shows.
  std::set<std::string> Names(const fs::path& dir = {}) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(root_ / dir)) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }
  fs::path root_;
};

// The term i * 31 repeats every 256 bytes, so by itself it would make all 4096-byte blocks alike.
// Adding i / 4096 shifts each block by one: byte 0 is 0 and byte 4096 is 1. A block copied twice
// or out of order therefore changes the content.
std::string Pattern(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<char>((i * 31 + i / 4096) & 0xFF);
  return bytes;
}

TEST_F(FileCopy, CopiesEveryByteAcrossBlockBoundaries) {
  // Sizes lie just below, on and just above one 4096-byte block, on two blocks, and at two blocks
  // plus 1808 bytes. Zero covers an empty source, which must still create a destination.
  for (size_t size : {0u, 1u, 4095u, 4096u, 4097u, 8192u, 10000u}) {
    std::string content = Pattern(size);
    Put("src.bin", content);
    ASSERT_EQ(CopyBinaryFile("C:\\src.bin", "C:\\dst.bin"), DosError::kNone) << size;
    EXPECT_EQ(Get("dst.bin"), content) << size;
    EXPECT_EQ(Names(), (std::set<std::string>{"src.bin", "dst.bin"})) << size;
    fs::remove(root_ / "dst.bin");
  }
}

TEST_F(FileCopy, ReplacesALongerDestination) {
  Put("src.txt", "new");
  Put("dst.txt", std::string(20000, 'o'));
  // Upper-case names must reach the existing lower-case files; a second file named DST.TXT would
  // show in the listing below.
  ASSERT_EQ(CopyBinaryFile("C:\\SRC.TXT", "C:\\DST.TXT"), DosError::kNone);
  EXPECT_EQ(Get("dst.txt"), "new");
  EXPECT_EQ(Get("src.txt"), "new");
  EXPECT_EQ(Names(), (std::set<std::string>{"src.txt", "dst.txt"}));
}

TEST_F(FileCopy, CopiesIntoAnotherDirectory) {
  fs::create_directory(root_ / "sub");
  Put("a.dat", Pattern(5000));
  ASSERT_EQ(CopyBinaryFile("C:\\a.dat", "C:\\sub\\b.dat"), DosError::kNone);
  EXPECT_EQ(Get("sub/b.dat"), Pattern(5000));
  EXPECT_EQ(Names("sub"), std::set<std::string>{"b.dat"});
}

TEST_F(FileCopy, RefusesToCopyAFileOntoItself) {
  Put("self.txt", "keep me");
  // A hard link is the same file under an unrelated name, so comparing path text is not enough to
  // detect it. Emptying the destination before reading would destroy the source as well.
  fs::create_hard_link(root_ / "self.txt", root_ / "link.txt");
  for (const char* destination :
       {"C:\\self.txt", "C:\\SELF.TXT", "C:\\.\\self.txt", "C:\\link.txt"}) {
    EXPECT_EQ(CopyBinaryFile("C:\\self.txt", destination), DosError::kPathFileAccess)
        << destination;
    EXPECT_EQ(Get("self.txt"), "keep me") << destination;
  }
  EXPECT_EQ(Names(), (std::set<std::string>{"self.txt", "link.txt"}));
}

TEST_F(FileCopy, FailedCopyKeepsTheOldDestination) {
  Put("dst.txt", "old content");
  EXPECT_EQ(CopyBinaryFile("C:\\missing.txt", "C:\\dst.txt"), DosError::kFileNotFound);
  EXPECT_EQ(Get("dst.txt"), "old content");

  // A directory in the destination's place cannot be replaced by a file.
  Put("src.txt", "data");
  fs::create_directory(root_ / "adir");
  EXPECT_NE(CopyBinaryFile("C:\\src.txt", "C:\\adir"), DosError::kNone);
  EXPECT_TRUE(fs::is_directory(root_ / "adir"));
  EXPECT_EQ(Names(), (std::set<std::string>{"dst.txt", "src.txt", "adir"}));

  EXPECT_NE(CopyBinaryFile("C:\\src.txt", "C:\\nodir\\x.txt"), DosError::kNone);
  EXPECT_EQ(Names(), (std::set<std::string>{"dst.txt", "src.txt", "adir"}));
}

TEST_F(FileCopy, UnwritableDirectoryKeepsTheOldDestination) {
  // Root may write regardless of the permission bits, so the refusal expected here would not
  // occur.
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not hold for root";
  fs::create_directory(root_ / "locked");
  Put("locked/dst.txt", "old");
  Put("src.txt", "new");
  // Without write permission the directory can be searched and listed, but no entry can be created
  // or replaced. The old file itself stays writable, so the expected error concerns the directory.
  fs::permissions(root_ / "locked", fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_EQ(CopyBinaryFile("C:\\src.txt", "C:\\locked\\dst.txt"), DosError::kPermissionDenied);
  EXPECT_EQ(Get("locked/dst.txt"), "old");
  fs::permissions(root_ / "locked", fs::perms::owner_all);
  EXPECT_EQ(Names("locked"), std::set<std::string>{"dst.txt"});
}

TEST_F(FileCopy, LinkedDestinationKeepsItsLink) {
  fs::create_directory(root_ / "real");
  Put("real/target.txt", "old");
  fs::create_symlink(root_ / "real" / "target.txt", root_ / "alias.txt");
  Put("src.txt", "new");
  ASSERT_EQ(CopyBinaryFile("C:\\src.txt", "C:\\alias.txt"), DosError::kNone);
  // Replacing the directory entry would turn the alias into a plain file and leave the target old;
  // these two checks exclude both.
  EXPECT_TRUE(fs::is_symlink(root_ / "alias.txt"));
  EXPECT_EQ(Get("real/target.txt"), "new");
}

TEST_F(FileCopy, ProgramStaysAProgram) {
  Put("tool", "#!/bin/sh\n");
  fs::permissions(root_ / "tool", fs::perms::owner_all);
  ASSERT_EQ(CopyBinaryFile("C:\\tool", "C:\\tool2"), DosError::kNone);
  EXPECT_NE(fs::status(root_ / "tool2").permissions() & fs::perms::owner_exec, fs::perms::none);

  // An existing destination keeps its own permission bits.
  Put("plain.txt", "x");
  fs::permissions(root_ / "plain.txt", fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_EQ(CopyBinaryFile("C:\\tool", "C:\\plain.txt"), DosError::kNone);
  EXPECT_EQ(fs::status(root_ / "plain.txt").permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
}

}  // namespace

namespace {

TEST_F(FileCopy, BackupKeepsTheFileAndItsModeAndNeverReplacesAnother) {
  Put("orvane.ini", "private");
  ASSERT_EQ(chmod((root_ / "orvane.ini").c_str(), 0600), 0);
  Put("orvane.ini.v12", "an older copy");
  Result<std::string> kept = KeepBackupCopy("C:\\ORVANE.INI", ".v12");
  ASSERT_TRUE(kept.ok());
  // The suffix ".v12" is taken, so "-2" is appended. The returned path carries the file's
  // lower-case spelling on disk, not the upper case of the request.
  EXPECT_EQ(kept.value, "C:\\orvane.ini.v12-2");
  EXPECT_EQ(Get("orvane.ini.v12-2"), "private");
  EXPECT_EQ(Get("orvane.ini.v12"), "an older copy");
  EXPECT_EQ(Get("orvane.ini"), "private");
  struct stat st {};
  ASSERT_EQ(stat((root_ / "orvane.ini.v12-2").c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also holds, leaving the permissions to compare.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(Names(), (std::set<std::string>{"orvane.ini", "orvane.ini.v12", "orvane.ini.v12-2"}));
  EXPECT_EQ(KeepBackupCopy("C:\\missing.ini", ".v12").error, DosError::kFileNotFound);
}

}  // namespace
