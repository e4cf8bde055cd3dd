/*
 * Trashes one file on drive C and one on a file system mounted below it, which gives two separate
 * trashes, then empties one and checks that the other keeps its file. The message box is replaced
 * by Ask, which records each text and returns a prepared answer. The fixture needs root to mount a
 * tmpfs and skips the tests where that fails.
 */
#include "fileman/trash.h"

#include <sys/mount.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dos.h"
#include "platform/trash.h"
#include "toolkit/msgbox.h"

namespace fs = std::filesystem;

namespace {

void WriteHost(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// The first check matters: is_empty throws on a missing path, and a trash that lost its "files" or
// "info" directory must not pass as emptied.
bool IsEmpty(const fs::path& directory) {
  return fs::is_directory(directory) && fs::is_empty(directory);
}

std::vector<std::string> g_asked;
int g_answer = 1;
// Just a question gets the prepared answer, where 0 means no; other boxes return 1.
int Ask(std::string_view text, int kind) {
  g_asked.push_back(std::string(text));
  return kind == kQuestionBox ? g_answer : 1;
}

// Drive C on <tmp>/c with a file system of its own mounted on C:\usb; the
// home trash under <tmp>/data, seen as drive D.
class EmptyTrashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/ovfmtrash-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    fs::create_directories(C() / "usb");
    fs::create_directories(root_ / "data");
    // The home trash lies under XDG_DATA_HOME, outside drive C, so drive D is mapped to that
    // directory to give it a DOS path.
    setenv("ORVANE_DRIVES", ("C=" + C().string() + ";D=" + (root_ / "data").string()).c_str(), 1);
    setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
    ResetDosState();
    LoadDriveMap();
    g_asked.clear();
    g_answer = 1;
    // GTEST_SKIP leaves SetUp at once and the test body does not run, but TearDown still does;
    // mounted_ is then empty and nothing is unmounted.
    if (geteuid() != 0 || mount("tmpfs", (C() / "usb").c_str(), "tmpfs", 0, "size=1m") != 0)
      GTEST_SKIP() << "no tmpfs can be mounted here";
    mounted_ = (C() / "usb").string();
    WriteHost(C() / "home.txt", "home");
    WriteHost(C() / "usb" / "stick.txt", "stick");
    ASSERT_EQ(Trash("C:\\", "home.txt"), DosError::kNone);
    // A rename cannot cross file systems, so this file goes to the trash at the top of the mount
    // while home.txt goes to the home trash.
    ASSERT_EQ(Trash("C:\\usb", "stick.txt"), DosError::kNone);
    ASSERT_TRUE(fs::exists(Home() / "files" / "home.txt"));
    ASSERT_TRUE(fs::exists(Drive() / "files" / "stick.txt"));
  }
  void TearDown() override {
    // Has to come before remove_all, which cannot remove a directory that is still a mount point.
    if (!mounted_.empty()) umount(mounted_.c_str());
    ResetDosState();
    std::error_code ignored;
    fs::remove_all(root_, ignored);
    unsetenv("ORVANE_DRIVES");
    unsetenv("XDG_DATA_HOME");
  }
  static DosError Trash(const std::string& dos_directory, const std::string& name) {
    EntryDirectory directory;
    DosError error = OpenEntryDirectory(dos_directory, directory);
    if (error != DosError::kNone) return error;
    error = MoveEntryToTrash(directory, name, std::time(nullptr));
    // The directory is closed whether or not the move worked, and the move's own result is
    // returned.
    CloseEntryDirectory(directory);
    return error;
  }
  fs::path C() const { return root_ / "c"; }
  fs::path Home() const { return root_ / "data" / "Trash"; }
  fs::path Drive() const { return C() / "usb" / (".Trash-" + std::to_string(geteuid())); }
  // Ends with a backslash, unlike the path from HomeTrashFilesDosPath; the trash functions take
  // both forms.
  std::string DriveFiles() const {
    return "C:\\usb\\.Trash-" + std::to_string(geteuid()) + "\\files\\";
  }
  fs::path root_;
  std::string mounted_;
};

TEST_F(EmptyTrashTest, ADrivesOwnTrashIsEmptiedAndNamedInTheQuestion) {
  ASSERT_TRUE(IsTrashFilesDirectory(DriveFiles()));
  // The question shows the path without its closing backslash.
  const std::string shown = DriveFiles().substr(0, DriveFiles().size() - 1);
  EXPECT_EQ(EmptyTrashQuestion(DriveFiles()),
            "Empty the trash " + shown + "?||Its files will be deleted for good.");
  // No: nothing goes.
  g_answer = 0;
  EXPECT_FALSE(EmptyTrashAfterQuestion(DriveFiles(), Ask));
  EXPECT_TRUE(fs::exists(Drive() / "files" / "stick.txt"));
  g_answer = 1;
  ASSERT_TRUE(EmptyTrashAfterQuestion(DriveFiles(), Ask));
  EXPECT_TRUE(IsEmpty(Drive() / "files"));
  EXPECT_TRUE(IsEmpty(Drive() / "info"));
  // The home trash is another trash: it keeps its files.
  EXPECT_TRUE(fs::exists(Home() / "files" / "home.txt"));
  EXPECT_TRUE(fs::exists(Home() / "info" / "home.txt.trashinfo"));
  // One question for the no and one for the yes: emptying brings up no further box.
  EXPECT_EQ(g_asked.size(), 2u);
}

TEST_F(EmptyTrashTest, TheHomeTrashIsEmptiedAloneAndSaysSo) {
  const std::string home_files = HomeTrashFilesDosPath();
  // <tmp>/data is drive D, so Trash/files below it reads D:\Trash\files.
  ASSERT_EQ(home_files, "D:\\Trash\\files");
  ASSERT_TRUE(IsTrashFilesDirectory(home_files));
  EXPECT_EQ(EmptyTrashQuestion(home_files), kEmptyHomeTrashQuestion);
  ASSERT_TRUE(EmptyTrashAfterQuestion(home_files, Ask));
  EXPECT_TRUE(IsEmpty(Home() / "files"));
  EXPECT_TRUE(IsEmpty(Home() / "info"));
  EXPECT_TRUE(fs::exists(Drive() / "files" / "stick.txt"));
}

// Only the places Delete writes to count as a trash: a look-alike below the
// top of a file system, or one without its "info", is a plain directory.
TEST_F(EmptyTrashTest, ALookAlikeDirectoryIsNoTrash) {
  const std::string uid = std::to_string(geteuid());
  WriteHost(C() / "usb" / "deep" / (".Trash-" + uid) / "files" / "x.txt", "x");
  fs::create_directories(C() / "usb" / "deep" / (".Trash-" + uid) / "info");
  WriteHost(C() / "usb" / (".Trash-" + uid + "x") / "files" / "y.txt", "y");
  fs::create_directories(C() / "usb" / (".Trash-" + uid + "x") / "info");
  // In order: the right name one level too deep, a name with an extra "x", the trash without its
  // "files" part, and the mount's top directory.
  const std::string cases[] = {
      "C:\\usb\\deep\\.Trash-" + uid + "\\files",
      "C:\\usb\\.Trash-" + uid + "x\\files",
      "C:\\usb\\.Trash-" + uid,
      "C:\\usb",
  };
  for (const std::string& path : cases) {
    EXPECT_FALSE(IsTrashFilesDirectory(path)) << path;
    // Emptying checks the path itself and does not rely on the caller having asked
    // IsTrashFilesDirectory first.
    EXPECT_EQ(EmptyTrashOfFilesDirectory(path), DosError::kPathNotFound) << path;
  }
  // Both the look-alike's file and the one in the real trash must still be there after the
  // refusals.
  EXPECT_TRUE(fs::exists(C() / "usb" / "deep" / (".Trash-" + uid) / "files" / "x.txt"));
  EXPECT_TRUE(fs::exists(Drive() / "files" / "stick.txt"));
}

}  // namespace
