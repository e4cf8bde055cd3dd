/*
 * Moves real files to the trash inside a fresh temporary directory and checks what arrives there.
 * ORVANE_DRIVES maps the DOS drives onto that directory and XDG_DATA_HOME places the home trash in
 * it; a changed drive map takes effect through ResetDosState() and LoadDriveMap(). The tests
 * create files by host path, trash them by DOS path, then read the trash's files and info
 * directories by host path again. The test for a second file system mounts a tmpfs, so it is
 * skipped where that is not possible.
 */
#include "platform/trash.h"

#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dos.h"

namespace fs = std::filesystem;

namespace {

// A missing file reads as "", the same as an empty one.
std::string ReadHost(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteHost(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// The error_code overload makes a directory that does not exist give an empty list instead of an
// exception. Sorting is needed because directory order is unspecified.
std::vector<std::string> Names(const fs::path& directory) {
  std::vector<std::string> out;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(directory, error))
    out.push_back(entry.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

constexpr std::time_t kWhen = 1798128309;  // a fixed moment for the dates

// The date is in local time, so the expected text is computed here and holds in whatever time zone
// the tests run.
std::string DateOf(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  return text;
}

// The path must be passed already encoded, since it is inserted as it stands.
std::string InfoText(const std::string& path_value) {
  return "[Trash Info]\nPath=" + path_value + "\nDeletionDate=" + DateOf(kWhen) + "\n";
}

// Drive C on <tmp>/c; the home trash under <tmp>/data.
class TrashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so this has to be a writable array.
    char pattern[] = "/tmp/ovtrash-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    fs::create_directories(C());
    setenv("ORVANE_DRIVES", ("C=" + C().string()).c_str(), 1);
    setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
    ASSERT_EQ(chdir(C().c_str()), 0);
    ResetDosState();
    LoadDriveMap();
  }
  void TearDown() override {
    // Must come before the removal below, because a mount point cannot be removed while it is in
    // use.
    if (!mounted_.empty()) umount(mounted_.c_str());
    ResetDosState();
    // Steps out of the tree before it is deleted.
    ASSERT_EQ(chdir("/"), 0);
    std::error_code ignored;
    fs::remove_all(root_, ignored);
    unsetenv("ORVANE_DRIVES");
    unsetenv("XDG_DATA_HOME");
  }
  fs::path C() const { return root_ / "c"; }
  fs::path Home() const { return root_ / "data" / "Trash"; }
  // Opens the directory, moves one entry with the fixed date and closes the directory whether or
  // not the move succeeded. An error from opening is returned as it is.
  DosError Trash(const std::string& dos_directory, const std::string& name) {
    EntryDirectory directory;
    DosError error = OpenEntryDirectory(dos_directory, directory);
    if (error != DosError::kNone) return error;
    error = MoveEntryToTrash(directory, name, kWhen);
    CloseEntryDirectory(directory);
    return error;
  }
  fs::path root_;
  std::string mounted_;
};

TEST_F(TrashTest, AFileAndADirectoryGoToTheHomeTrashWithTheirInfo) {
  WriteHost(C() / "docs" / "old notes.txt", "first");
  WriteHost(C() / "docs" / "project" / "sub" / "deep.c", "deep");
  EXPECT_TRUE(TrashUsable("C:\\docs"));
  ASSERT_EQ(Trash("C:\\docs", "old notes.txt"), DosError::kNone);
  ASSERT_EQ(Trash("C:\\docs", "project"), DosError::kNone);
  EXPECT_TRUE(Names(C() / "docs").empty());

  EXPECT_EQ(Names(Home() / "files"), (std::vector<std::string>{"old notes.txt", "project"}));
  EXPECT_EQ(ReadHost(Home() / "files" / "old notes.txt"), "first");
  EXPECT_EQ(ReadHost(Home() / "files" / "project" / "sub" / "deep.c"), "deep");
  const std::string docs = (C() / "docs").string();
  EXPECT_EQ(ReadHost(Home() / "info" / "old notes.txt.trashinfo"),
            InfoText(docs + "/old%20notes.txt"));
  EXPECT_EQ(ReadHost(Home() / "info" / "project.trashinfo"), InfoText(docs + "/project"));

  // The same name again keeps both.
  WriteHost(C() / "docs" / "old notes.txt", "second");
  ASSERT_EQ(Trash("C:\\docs", "old notes.txt"), DosError::kNone);
  EXPECT_EQ(ReadHost(Home() / "files" / "old notes.txt"), "first");
  // The number goes before the extension, and the info file is named after the new name. Its Path
  // line still gives the original name, so both copies point back to the same place.
  EXPECT_EQ(ReadHost(Home() / "files" / "old notes.2.txt"), "second");
  EXPECT_EQ(ReadHost(Home() / "info" / "old notes.2.txt.trashinfo"),
            InfoText(docs + "/old%20notes.txt"));
}

TEST_F(TrashTest, AFileOnAnotherFileSystemGoesToThatDrivesOwnTrash) {
  const fs::path disk = C() / "disk";
  fs::create_directories(disk);
  // The mount is tried only as root, and even root may be refused, for example in a container.
  if (geteuid() != 0 || mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=1m") != 0)
    GTEST_SKIP() << "no tmpfs can be mounted here";
  // Noted right after the mount, so TearDown() unmounts it even if an assertion ends the test
  // early.
  mounted_ = disk.string();
  WriteHost(disk / "sub" / "report%1.doc", "on the disk");
  ASSERT_EQ(Trash("C:\\disk\\sub", "report%1.doc"), DosError::kNone);
  const fs::path own = disk / (".Trash-" + std::to_string(geteuid()));
  EXPECT_EQ(ReadHost(own / "files" / "report%1.doc"), "on the disk");
  // The percent sign itself is encoded as %25, so "report%1" becomes "report%251" in the Path
  // line, while the file keeps its name.
  EXPECT_EQ(ReadHost(own / "info" / "report%1.doc.trashinfo"),
            InfoText((disk / "sub").string() + "/report%251.doc"));
  // Nobody but the owner may look into this trash: mode 0700.
  EXPECT_EQ(fs::status(own).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_FALSE(fs::exists(disk / "sub" / "report%1.doc"));
  EXPECT_TRUE(Names(Home() / "files").empty());
}

TEST_F(TrashTest, WithoutAUsableTrashNothingIsTouched) {
  WriteHost(root_ / "blocked", "a file where the data directory would be");
  // The parent of this path is a regular file, so no directory can be created there, not even by
  // root.
  setenv("XDG_DATA_HOME", (root_ / "blocked" / "data").c_str(), 1);
  WriteHost(C() / "keep.txt", "kept");
  EXPECT_FALSE(TrashUsable("C:\\"));
  EXPECT_EQ(Trash("C:\\", "keep.txt"), DosError::kPathFileAccess);
  EXPECT_EQ(ReadHost(C() / "keep.txt"), "kept");
}

TEST_F(TrashTest, TheTrashItselfIsNotTrashedAndEmptyingKeepsWhatLinksPointTo) {
  WriteHost(C() / "a.txt", "a");
  WriteHost(C() / "outside" / "target.txt", "stays");
  fs::create_directory_symlink(C() / "outside", C() / "link");
  ASSERT_EQ(Trash("C:\\", "a.txt"), DosError::kNone);
  ASSERT_EQ(Trash("C:\\", "link"), DosError::kNone);
  // The link itself was moved, not the directory it points to.
  EXPECT_TRUE(fs::is_symlink(Home() / "files" / "link"));
  EXPECT_EQ(HomeTrashFiles(), (Home() / "files").string());
  EXPECT_EQ(HomeTrashFilesDosPath(), "");  // outside every drive
  // Drive D now covers the data directory, so the same trash gains a DOS path.
  setenv("ORVANE_DRIVES", ("C=" + C().string() + ";D=" + (root_ / "data").string()).c_str(), 1);
  ResetDosState();
  LoadDriveMap();
  EXPECT_EQ(HomeTrashFilesDosPath(), "D:\\Trash\\files");
  EXPECT_FALSE(TrashUsable("D:\\Trash\\files"));

  ASSERT_EQ(EmptyHomeTrash(), DosError::kNone);
  EXPECT_TRUE(Names(Home() / "files").empty());
  EXPECT_TRUE(Names(Home() / "info").empty());
  EXPECT_EQ(ReadHost(C() / "outside" / "target.txt"), "stays");
}

// Reached through a link, the trash's files are still the trash's.
TEST_F(TrashTest, TheTrashSeenThroughALinkIsNotTrashedAgain) {
  fs::create_directories(root_ / "data");
  fs::create_directory_symlink(root_ / "data", root_ / "linked");
  setenv("XDG_DATA_HOME", (root_ / "linked").c_str(), 1);
  // The home trash is reached through "linked" and drive D through "data". The two paths differ as
  // text but lead to the same directory, so comparing the strings would not recognise the trash.
  setenv("ORVANE_DRIVES", ("C=" + C().string() + ";D=" + (root_ / "data").string()).c_str(), 1);
  ResetDosState();
  LoadDriveMap();
  WriteHost(C() / "a.txt", "a");
  ASSERT_EQ(Trash("C:\\", "a.txt"), DosError::kNone);
  EXPECT_EQ(ReadHost(Home() / "files" / "a.txt"), "a");
  EXPECT_FALSE(TrashUsable("D:\\Trash\\files"));
  EXPECT_EQ(Trash("D:\\Trash\\files", "a.txt"), DosError::kPathFileAccess);
  EXPECT_EQ(ReadHost(Home() / "files" / "a.txt"), "a");
}

TEST(TrashPath, ValuesAreUrlEncoded) {
  // Slashes, letters, digits and the marks - _ . ~ stay as they are; the other bytes here become %
  // and two upper-case hex digits. Encoding goes byte by byte, so a two-byte UTF-8 letter gives
  // two groups. An unencoded newline would break the Path line of the info file in two.
  struct Case {
    const char* host;
    const char* value;
  } cases[] = {
      {"/home/ann/plain-name_1.2~", "/home/ann/plain-name_1.2~"},
      {"/a b/c%d", "/a%20b/c%25d"},
      {"/x\ny#?&=", "/x%0Ay%23%3F%26%3D"},
      {"/\xc3\xa9t\xc3\xa9", "/%C3%A9t%C3%A9"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TrashPathValue(c.host), c.value) << c.host;
}

}  // namespace
