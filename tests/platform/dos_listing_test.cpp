// Directory entries by host name: every name as the host stores it, kinds
// from lstat and stat, identities, host programs and reading one entry.
#include "platform/dos.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// Opening for output truncates, so writing a name again replaces its earlier bytes. Binary mode
// keeps the size equal to the length of the string.
void WriteHost(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// Gives each test its own temporary tree, with `c` mapped as drive C and `c/dir` as the directory
// most tests list through `C:\dir`. The drive map and the working directory belong to the whole
// process, so TearDown has to undo both.
class DosListing : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp fills in the X's in place, so this has to be a writable array, not a pointer to a
    // literal.
    char pattern[] = "/tmp/ovdosl-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    fs::create_directories(root_ / "c" / "dir");
    // The variable has to be set before LoadDriveMap runs below, or the map would not name this
    // test's tree.
    setenv("ORVANE_DRIVES", ("C=" + (root_ / "c").string()).c_str(), 1);
    ASSERT_EQ(chdir((root_ / "c").c_str()), 0);
    ResetDosState();
    LoadDriveMap();
  }
  void TearDown() override {
    ResetDosState();
    // Leave the tree before deleting it, or the process would be left with a working directory
    // that no longer exists.
    ASSERT_EQ(chdir("/"), 0);
    std::error_code ignored;
    fs::remove_all(root_, ignored);
    unsetenv("ORVANE_DRIVES");
  }
  fs::path Dir() const { return root_ / "c" / "dir"; }

  // Directory order is up to the host, so names are sorted by byte value before comparison;
  // "README" comes before "readme".
  static std::vector<std::string> Names(const std::vector<HostDirEntry>& entries) {
    std::vector<std::string> names;
    for (const HostDirEntry& entry : entries)
      names.push_back(entry.name);
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path root_;
};

TEST_F(DosListing, NamesNoDosPathCouldSpellAreListedAsTheyAre) {
  // The escape literal is split because the "e" of "esc" is a hex digit and would otherwise be
  // read as part of \x1b.
  const std::vector<std::string> names = {"back\\slash",
                                          "ctl\x1b"
                                          "esc",
                                          "line\nbreak",
                                          "README",
                                          "readme",
                                          "sp ace",
                                          std::string(255, 'n')};
  // Each file holds its own name, so the size and content checks below can be made from the entry
  // alone.
  for (const std::string& name : names)
    WriteHost(Dir() / name, name);
  Result<std::vector<HostDirEntry>> read = ReadDirectoryEntries("C:\\dir", "*.*", 0);
  ASSERT_TRUE(read.ok());
  std::vector<std::string> expected = names;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Names(read.value), expected);
  // The find-first listing still leaves out what no DOS name can be.
  Result<std::vector<DirEntry>> dos = ListDirectory("C:\\dir\\*.*", 0);
  ASSERT_TRUE(dos.ok());
  // Four of the seven names pass here, while ReadDirectoryEntries returned all seven.
  EXPECT_EQ(dos.value.size(), 4u);
  for (const HostDirEntry& entry : read.value) {
    SCOPED_TRACE(entry.name);
    EXPECT_EQ(entry.kind, HostEntryKind::kFile);
    EXPECT_EQ(entry.size, static_cast<int64_t>(entry.name.size()));
    Result<std::string> host = HostPathOfEntry("C:\\dir\\", entry.name);
    ASSERT_TRUE(host.ok());
    struct stat st;
    ASSERT_EQ(lstat(host.value.c_str(), &st), 0);
    EXPECT_EQ(entry.inode, static_cast<uint64_t>(st.st_ino));
    Result<std::string> bytes = ReadEntryFile("C:\\dir", entry.name, 1024);
    ASSERT_TRUE(bytes.ok());
    EXPECT_EQ(bytes.value, entry.name);
  }
}

TEST_F(DosListing, KindsAttributesAndTheMask) {
  fs::create_directories(Dir() / "sub");
  fs::create_directories(Dir() / ".hidden-dir");
  WriteHost(Dir() / "file.txt", "12345");
  WriteHost(Dir() / ".dotfile", "");
  ASSERT_EQ(mkfifo((Dir() / "fifo").c_str(), 0600), 0);
  fs::create_symlink(Dir() / "file.txt", Dir() / "to-file");
  fs::create_symlink(Dir() / "sub", Dir() / "to-sub");
  // The target is never created, so lstat finds the link but stat fails.
  fs::create_symlink(Dir() / "nowhere", Dir() / "dangling");

  // EXPECT is used because ASSERT returns without a value, which a lambda returning a list cannot
  // do.
  auto names_for = [&](uint8_t mask) {
    Result<std::vector<HostDirEntry>> read = ReadDirectoryEntries("C:\\dir\\", "*.*", mask);
    EXPECT_TRUE(read.ok());
    return Names(read.value);
  };
  EXPECT_EQ(names_for(0), (std::vector<std::string>{"file.txt", "to-file"}));
  // The directory bit adds "sub" and "to-sub"; ".hidden-dir" still stays out, as it needs the
  // hidden bit too.
  EXPECT_EQ(names_for(attr::kDirectory),
            (std::vector<std::string>{"file.txt", "sub", "to-file", "to-sub"}));
  // Eight is exactly the number of entries made above, so "." and ".." are not listed.
  EXPECT_EQ(names_for(attr::kDirectory | attr::kHidden | attr::kSystem).size(), 8u);

  Result<std::vector<HostDirEntry>> all =
      ReadDirectoryEntries("C:\\dir", "*.*", attr::kDirectory | attr::kHidden | attr::kSystem);
  ASSERT_TRUE(all.ok());
  for (const HostDirEntry& entry : all.value) {
    SCOPED_TRACE(entry.name);
    if (entry.name == "to-file") {
      // The link is flagged, but kind and size come from its target: 5 is the length of "12345".
      EXPECT_TRUE(entry.link);
      EXPECT_EQ(entry.kind, HostEntryKind::kFile);
      EXPECT_EQ(entry.size, 5);
    } else if (entry.name == "to-sub" || entry.name == "sub" || entry.name == ".hidden-dir") {
      EXPECT_EQ(entry.kind, HostEntryKind::kDirectory);
    } else if (entry.name == "fifo" || entry.name == "dangling") {
      EXPECT_EQ(entry.kind, HostEntryKind::kOther);
      EXPECT_NE(entry.attributes & attr::kSystem, 0);
      EXPECT_EQ(entry.size, 0);
    }
  }

  // The upper-case mask still matches "file.txt", so matching ignores case.
  Result<std::vector<HostDirEntry>> masked = ReadDirectoryEntries("C:\\dir", "*.TXT", 0);
  ASSERT_TRUE(masked.ok());
  EXPECT_EQ(Names(masked.value), (std::vector<std::string>{"file.txt"}));
  EXPECT_EQ(ReadDirectoryEntries("C:\\dir\\file.txt", "*.*", 0).error, DosError::kPathNotFound);
  EXPECT_EQ(ReadDirectoryEntries("C:\\missing", "*.*", 0).error, DosError::kPathNotFound);
}

TEST_F(DosListing, EntryNamesAreNeverPaths) {
  for (const char* bad : {"", ".", "..", "a/b"}) {
    EXPECT_EQ(HostPathOfEntry("C:\\dir", bad).error, DosError::kBadFileName) << bad;
  }
  // The length is passed because a plain literal would stop at the zero byte and give just "nul".
  EXPECT_EQ(HostPathOfEntry("C:\\dir", std::string("nul\0byte", 8)).error, DosError::kBadFileName);
  // A backslash is an ordinary character in a host name, so this stays one component inside `dir`
  // and does not climb. The drive path is still matched without regard to case.
  Result<std::string> host = HostPathOfEntry("C:\\DIR\\", "..\\..\\x");
  ASSERT_TRUE(host.ok());
  EXPECT_EQ(host.value, (Dir() / "..\\..\\x").string());
}

TEST_F(DosListing, HostProgramsBeginWithAnElfHeaderOrAHashBang) {
  struct Case {
    const char* name;
    std::string bytes;
    mode_t mode;
    bool program;
  };
  // A program needs both an execute bit and a known beginning. Mode 0610 has only the group's bit
  // and still counts; "#" alone is too short to be a hash-bang.
  const std::vector<Case> cases = {
      {"elf",
       std::string("\x7f"
                   "ELF\x02",
                   5),
       0755, true},
      {"script", "#!/bin/sh\n", 0700, true},
      {"group-only", "#!/bin/sh\n", 0610, true},
      {"no-bit", "#!/bin/sh\n", 0644, false},
      {"fat-text", "plain text", 0755, false},
      {"short", "#", 0755, false},
      {"empty", "", 0755, false},
  };
  for (const Case& c : cases) {
    WriteHost(Dir() / c.name, c.bytes);
    // chmod sets the exact mode, which the umask would alter if it were given at creation.
    ASSERT_EQ(chmod((Dir() / c.name).c_str(), c.mode), 0);
    EXPECT_EQ(IsHostProgram("C:\\dir", c.name), c.program) << c.name;
  }
  // Neither a FIFO with execute bits nor a link to one blocks.
  ASSERT_EQ(mkfifo((Dir() / "fifo").c_str(), 0700), 0);
  fs::create_symlink(Dir() / "fifo", Dir() / "fifo-link");
  // Nothing ever writes to this FIFO, so an ordinary blocking open for reading would hang the test
  // here.
  EXPECT_FALSE(IsHostProgram("C:\\dir", "fifo"));
  EXPECT_FALSE(IsHostProgram("C:\\dir", "fifo-link"));
  EXPECT_EQ(ReadEntryFile("C:\\dir", "fifo", 100).error, DosError::kPathFileAccess);
  WriteHost(Dir() / "big", std::string(200, 'b'));
  // 200 bytes against a limit of 100: the read is refused, not cut short.
  EXPECT_EQ(ReadEntryFile("C:\\dir", "big", 100).error, DosError::kPathFileAccess);
  EXPECT_EQ(ReadEntryFile("C:\\dir", "missing", 100).error, DosError::kFileNotFound);
}

TEST_F(DosListing, DirectoriesAndFreeSpace) {
  Result<HostDirEntry> dir = StatDirectory("C:\\dir");
  ASSERT_TRUE(dir.ok());
  EXPECT_EQ(dir.value.kind, HostEntryKind::kDirectory);
  EXPECT_NE(dir.value.dos_date, 0);
  struct stat st;
  ASSERT_EQ(stat(Dir().c_str(), &st), 0);
  EXPECT_EQ(dir.value.inode, static_cast<uint64_t>(st.st_ino));
  EXPECT_FALSE(StatDirectory("C:\\missing").ok());

  Result<int64_t> free = FreeSpaceOf("C:\\dir");
  ASSERT_TRUE(free.ok());
  EXPECT_GT(free.value, 0);
  // Only C is in the map, so Q has no host directory to measure.
  EXPECT_FALSE(FreeSpaceOf("Q:\\").ok());
}

}  // namespace
