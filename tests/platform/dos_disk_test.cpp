// Formatting and copying the disks of the drive map: disk images made here,
// and a loop device where the host lets a test make one.
#include "platform/dos_disk.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/display.h"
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
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string Pattern(size_t length, int seed) {
  std::string bytes(length, '\0');
  for (size_t i = 0; i < length; ++i)
    bytes[i] = static_cast<char>((i * 131 + i / 251 + size_t(seed)) & 0xFF);
  return bytes;
}

// Runs a command line of the test itself (fixed words, paths made here).
int Shell(const std::string& command) {
  return std::system(command.c_str());
}

bool HaveFormatter() {
  return access("/usr/sbin/mkfs.fat", X_OK) == 0 || access("/sbin/mkfs.fat", X_OK) == 0 ||
         access("/usr/bin/mformat", X_OK) == 0;
}

class DosDiskTest : public ::testing::Test {
 protected:
  fs::path root_;

  void SetUp() override {
    char pattern[] = "/tmp/ovdisk-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    fs::create_directories(root_ / "fda");
    fs::create_directories(root_ / "work");
    OpenHeadlessDisplayForTest();
  }
  void TearDown() override {
    SetMountTableForTests("");
    Shell("chattr -i '" + (root_ / "a.img").string() + "' 2>/dev/null");
    ResetDosState();
    std::error_code ignored;
    fs::remove_all(root_, ignored);
    unsetenv("ORVANE_DRIVES");
  }

  // Drive A names `a_disk`, drive B names `b_disk`.
  void Map(const std::string& a_disk, const std::string& b_disk = {}) {
    std::string map = "C=" + root_.string() + ";A=" + (root_ / "fda").string() +
                      ":floppy35::" + a_disk + ";E=" + root_.string() + ":cdrom";
    if (!b_disk.empty()) map += ";B=" + (root_ / "fda").string() + ":floppy35::" + b_disk;
    setenv("ORVANE_DRIVES", map.c_str(), 1);
    ResetDosState();
    LoadDriveMap();
  }

  DiskOfDrive Disk(char letter) {
    Result<DiskOfDrive> disk = DiskOf(letter);
    EXPECT_TRUE(disk.ok()) << letter;
    return disk.value;
  }

  std::string Image(const std::string& name, size_t size, int seed = 0) {
    const fs::path path = root_ / name;
    WriteHost(path, Pattern(size, seed));
    return path.string();
  }
};

TEST_F(DosDiskTest, DrivesWithoutADiskAreRefused) {
  Map(Image("a.img", 1474560));
  EXPECT_TRUE(DiskOf('A').ok());
  EXPECT_FALSE(DiskOf('C').ok());  // not a floppy drive
  EXPECT_FALSE(DiskOf('E').ok());  // a CD-ROM drive
  EXPECT_FALSE(DiskOf('B').ok());  // not mapped
  setenv("ORVANE_DRIVES", ("A=" + root_.string() + ":floppy35").c_str(), 1);
  ResetDosState();
  LoadDriveMap();
  EXPECT_EQ(DiskOf('A').error, DosError::kDiskNotReady);  // a floppy drive naming no disk
}

TEST_F(DosDiskTest, FormatsAnImageThatTheFileSystemCheckerAccepts) {
  if (!HaveFormatter()) GTEST_SKIP() << "no FAT formatter installed";
  const std::string image = Image("a.img", 1474560);
  const std::string tail_before = ReadHost(image).substr(1474560 - 512);
  Map(image);
  FormatRequest request;
  request.size_kb = 1440;
  request.label = "MY DISK1";
  request.quick = true;
  const DiskResult quick = FormatDisk(Disk('A'), request);
  ASSERT_EQ(quick.outcome, DiskOutcome::kDone) << quick.message;
  EXPECT_EQ(Shell("fsck.fat -n '" + image + "' >/dev/null 2>&1"), 0);
  const std::string bytes = ReadHost(image);
  EXPECT_EQ(bytes.size(), 1474560u);
  EXPECT_EQ(bytes.substr(43, 11), "MY DISK1   ");
  // Quick leaves the data area as it was; without it the disk is first
  // overwritten.
  EXPECT_EQ(bytes.substr(1474560 - 512), tail_before);
  request.quick = false;
  ASSERT_EQ(FormatDisk(Disk('A'), request).outcome, DiskOutcome::kDone);
  EXPECT_EQ(ReadHost(image).substr(1474560 - 512), std::string(512, '\0'));
  EXPECT_EQ(Shell("fsck.fat -n '" + image + "' >/dev/null 2>&1"), 0);
  // A 720k format of the same image.
  request.size_kb = 720;
  ASSERT_EQ(FormatDisk(Disk('A'), request).outcome, DiskOutcome::kDone);
  EXPECT_EQ(Shell("fsck.fat -n '" + image + "' >/dev/null 2>&1"), 0);
}

TEST_F(DosDiskTest, MissingAndWriteProtectedDisks) {
  if (!HaveFormatter()) GTEST_SKIP() << "no FAT formatter installed";
  Map((root_ / "none.img").string());
  FormatRequest request;
  request.size_kb = 1440;
  EXPECT_EQ(FormatDisk(Disk('A'), request).outcome, DiskOutcome::kNotReady);
  EXPECT_FALSE(fs::exists(root_ / "none.img"));

  const std::string image = Image("a.img", 1474560, 3);
  Map(image);
  // Read-only for its owner, and immutable where the test runs as root.
  fs::permissions(image, fs::perms::owner_read | fs::perms::group_read);
  if (geteuid() == 0 && Shell("chattr +i '" + image + "' 2>/dev/null") != 0)
    GTEST_SKIP() << "root here, and images cannot be made read-only";
  EXPECT_EQ(FormatDisk(Disk('A'), request).outcome, DiskOutcome::kWriteProtected);
  EXPECT_EQ(ReadHost(image), Pattern(1474560, 3));
}

TEST_F(DosDiskTest, TheFormatterArgumentListCarriesEveryWordApart) {
  Map(Image("a b$(x).img", 1474560));
  FormatRequest request;
  request.size_kb = 720;
  request.label = "LABEL ONE";
  request.extra_words = {"-r", "112"};
  const std::vector<std::string> argv = FormatCommand(Disk('A'), request);
  ASSERT_FALSE(argv.empty());
  const std::string disk = (root_ / "a b$(x).img").string();
  if (argv[0].find("mkfs") != std::string::npos) {
    const std::vector<std::string> expected = {argv[0], "-F",  "12", "-n", "LABEL ONE",
                                               "-r",    "112", "--", disk, "720"};
    EXPECT_EQ(argv, expected);
  } else {
    const std::vector<std::string> expected = {argv[0], "-r",  "112", "-i",        disk,
                                               "-f",    "720", "-v",  "LABEL ONE", "::"};
    EXPECT_EQ(argv, expected);
  }
  // A typed word that is not an option cannot become the disk: the
  // formatter refuses the extra name and nothing is written.
  if (!HaveFormatter()) return;
  const std::string other = Image("other.img", 1474560, 5);
  request.extra_words = {other};
  const DiskResult result = FormatDisk(Disk('A'), request);
  EXPECT_EQ(result.outcome, DiskOutcome::kFailed);
  EXPECT_FALSE(result.message.empty());
  EXPECT_EQ(ReadHost(other), Pattern(1474560, 5));
}

TEST(FormatterOutcome, ExitStatusAndErrorOutput) {
  struct Case {
    int status;
    std::string errors;
    DiskOutcome outcome;
    std::string message;
  };
  const std::vector<Case> cases = {
      {0, "", DiskOutcome::kDone, ""},
      {0, "mkfs.fat: Warning: lowercase labels might not work properly", DiskOutcome::kDone, ""},
      {1, "mkfs.fat: unable to open /dev/fd0: No such file or directory\n", DiskOutcome::kNotReady,
       ""},
      {1, "mkfs.fat: unable to open /dev/sdb: No medium found\n", DiskOutcome::kNotReady, ""},
      {1, "mkfs.fat: unable to discover size of /dev/loop5\n", DiskOutcome::kNotReady, ""},
      {1, "mkfs.fat: unable to open /dev/sdb: Read-only file system\n",
       DiskOutcome::kWriteProtected, ""},
      {1, "Write protect error writing drive A\n", DiskOutcome::kWriteProtected, ""},
      {1, "mkfs.fat: Warning: something odd\nBad block count : x.img\nUsage: ...\n",
       DiskOutcome::kFailed, "Bad block count : x.img"},
      {139, "", DiskOutcome::kFailed, "The formatter ended with status 139."},
  };
  for (const Case& c : cases) {
    const DiskResult result = FormatterOutcome(c.status, c.errors);
    EXPECT_EQ(result.outcome, c.outcome) << c.errors;
    EXPECT_EQ(result.message, c.message) << c.errors;
  }
}

TEST_F(DosDiskTest, CopiesAWholeDiskByteForByteAndRefusesTheSameImageAsBoth) {
  const std::string a = Image("a.img", 1474560, 1);
  const std::string b = Image("b.img", 737280, 2);
  Map(a, b);
  ASSERT_EQ(CopyWholeDisk(Disk('A'), Disk('B'), true).outcome, DiskOutcome::kDone);
  EXPECT_EQ(ReadHost(b), Pattern(1474560, 1));

  // The same image under two drives, or under two names.
  fs::create_symlink(a, root_ / "again.img");
  Map(a, (root_ / "again.img").string());
  const DiskResult same = CopyWholeDisk(Disk('A'), Disk('B'), false);
  EXPECT_EQ(same.outcome, DiskOutcome::kFailed);
  EXPECT_EQ(same.message, "The source and the target are the same disk.");
  EXPECT_EQ(ReadHost(a), Pattern(1474560, 1));

  Map((root_ / "none.img").string(), b);
  EXPECT_EQ(CopyWholeDisk(Disk('A'), Disk('B'), false).outcome, DiskOutcome::kNotReady);
}

// One drive as source and target: the disk goes through a private file of
// the work directory, which the caller removes.
TEST_F(DosDiskTest, SameDriveCopyGoesThroughAPrivateFile) {
  const std::string a = Image("a.img", 368640, 7);
  Map(a);
  std::string kept;
  ASSERT_EQ(ReadDiskToFile(Disk('A'), "C:\\work\\", kept).outcome, DiskOutcome::kDone);
  ASSERT_FALSE(kept.empty());
  EXPECT_EQ(fs::path(kept).parent_path(), root_ / "work");
  struct stat st;
  ASSERT_EQ(stat(kept.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The user puts the target disk in the drive.
  WriteHost(a, Pattern(368640, 9));
  ASSERT_EQ(WriteFileToDisk(kept, Disk('A'), true).outcome, DiskOutcome::kDone);
  EXPECT_EQ(ReadHost(a), Pattern(368640, 7));
  RemoveNameList(kept);
  EXPECT_TRUE(fs::is_empty(root_ / "work"));
}

// Name lists come back whole and in order, one at a time or in batches,
// whatever a name holds and however reads cut the file.
TEST_F(DosDiskTest, NameListsGiveBackEveryNameWhole) {
  std::vector<std::string> names;
  for (int n = 0; n < 700; ++n)
    names.push_back("name " + std::to_string(n) + std::string(size_t(n % 40), 'x'));
  names.push_back("line\nbreak");
  names.push_back("100%25 and %0A as typed");
  names.push_back("carriage\rreturn");
  names.push_back(std::string(20000, 'L'));  // longer than one read
  names.push_back("last");
  const std::string list = (root_ / "0.fst").string();
  ASSERT_EQ(WriteNameList(list, names), DosError::kNone);
  struct stat st;
  ASSERT_EQ(stat(list.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  for (size_t batch : {size_t(1), size_t(7), size_t(256), size_t(10000)}) {
    std::vector<std::string> back;
    int64_t offset = 0;
    for (;;) {
      std::vector<std::string> got = NextListedNames(list, offset, batch);
      if (got.empty()) break;
      EXPECT_LE(got.size(), batch);
      back.insert(back.end(), got.begin(), got.end());
    }
    EXPECT_EQ(back, names) << batch;
  }
  std::vector<std::string> one_by_one;
  int64_t offset = 0;
  std::string name;
  while (NextListedName(list, offset, name))
    one_by_one.push_back(name);
  EXPECT_EQ(one_by_one, names);
  RemoveNameList(list);
  EXPECT_FALSE(fs::exists(list));
  offset = 0;
  EXPECT_TRUE(NextListedNames(list, offset, 5).empty());
}

TEST(MountTable, FindsTheMountPointOfADevice) {
  const std::string table =
      "22 1 0:21 / /proc rw,nosuid - proc proc rw\n"
      "50 32 7:0 / /media/floppy rw,relatime - vfat /dev/loop0 rw\n"
      "51 32 8:17 / /mnt/usb rw - vfat /dev/sdb1 rw\n";
  EXPECT_EQ(MountPointIn(table, 7, 0), "/media/floppy");
  EXPECT_EQ(MountPointIn(table, 8, 17), "/mnt/usb");
  EXPECT_EQ(MountPointIn(table, 8, 1), "");
  EXPECT_EQ(MountPointIn("", 7, 0), "");
  EXPECT_EQ(MountPointIn("garbage\n1 2\n", 7, 0), "");
}

// A mounted block device is left alone when it cannot be unmounted, and the
// caller is told where it is mounted. Needs a loop device (root).
TEST_F(DosDiskTest, AMountedDeviceIsNotFormatted) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root for a loop device";
  const std::string image = Image("loop.img", 1474560, 4);
  const fs::path device_file = root_ / "device";
  if (Shell("losetup -f --show '" + image + "' > '" + device_file.string() + "' 2>/dev/null") != 0)
    GTEST_SKIP() << "no loop device";
  struct Detached {
    std::string device;
    ~Detached() { Shell("losetup -d '" + device + "'"); }
  } loop{ReadHost(device_file)};
  while (!loop.device.empty() && loop.device.back() == '\n')
    loop.device.pop_back();
  const std::string device = loop.device;
  Map(device);
  const DiskOfDrive disk = Disk('A');
  EXPECT_TRUE(disk.block_device);
  // The mount table says it is mounted (a table of the test's own, so the
  // device need not hold a file system the host can mount).
  struct stat st;
  ASSERT_EQ(stat(device.c_str(), &st), 0);
  const std::string table = "50 32 " + std::to_string(major(st.st_rdev)) + ":" +
                            std::to_string(minor(st.st_rdev)) + " / /media/floppy rw - vfat " +
                            device + " rw\n";
  WriteHost(root_ / "mountinfo", table);
  SetMountTableForTests((root_ / "mountinfo").string());
  EXPECT_EQ(MountPointOf(disk), "/media/floppy");
  FormatRequest request;
  request.size_kb = 1440;
  DiskResult result = FormatDisk(disk, request);
  if (access("/usr/bin/udisksctl", X_OK) != 0) {
    EXPECT_EQ(result.outcome, DiskOutcome::kMounted);
    EXPECT_EQ(result.message, "/media/floppy");
    EXPECT_EQ(CopyWholeDisk(disk, disk, false).outcome, DiskOutcome::kFailed);  // same disk
  }
  // Not mounted: formatted, and the checker accepts it.
  SetMountTableForTests("");
  if (HaveFormatter()) {
    result = FormatDisk(disk, request);
    EXPECT_EQ(result.outcome, DiskOutcome::kDone) << result.message;
    EXPECT_EQ(Shell("fsck.fat -n '" + device + "' >/dev/null 2>&1"), 0);
  }
}

}  // namespace
