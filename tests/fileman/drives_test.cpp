// The drive list: the scan of the drive map, the "drives.dat" cache and
// setting 8, and the drive icons.
#include "fileman/drives.h"

#include "fileman_fixture.h"

namespace {

class Drives : public FileManTest {
 protected:
  void SetUp() override {
    // The base class has to run first: it sets prog_ and wipes and recreates the directory the
    // icon files are written to.
    FileManTest::SetUp();
    // Each icon file holds its own byte, so that the stores show which one
    // an item got.
    const std::vector<std::pair<const char*, char>> icons = {
        {"floppy.ico", 'f'}, {"floppy3.ico", '3'}, {"hardrive.ico", 'h'}, {"cd-rom.ico", 'c'}};
    for (const auto& [name, byte] : icons)
      WriteHostFile(prog_ / name, std::string(198, byte));
  }

  // Creates the directory before returning its host path, so a drive named in a map string already
  // exists when UseDriveMap loads that map.
  std::string Dir(const std::string& name) {
    fs::create_directories(root_ / name);
    return (root_ / name).string();
  }

  static char IconByte(const ItemRecord& record) { return static_cast<char>(record.icon[0]); }
};

TEST_F(Drives, TheScanListsTheMappedDrivesWithLabelsAndIcons) {
  // An entry is letter=host path, then an optional drive type and label after colons. G points at
  // a directory that is never created, so its label GONE must not show up and the item is expected
  // as G:{}.
  UseDriveMap("A=" + Dir("a") + ":floppy35;B=" + Dir("b") + ":floppy;C=" + root_.string() +
              ";E=" + Dir("cd") + ":cdrom:DISC.ONE;F=" + Dir("net") + ":fixed:Net Share" +
              ";G=" + (root_ / "absent").string() + ":cdrom:GONE");
  ASSERT_EQ(BuildDriveList(), DosError::kNone);
  ASSERT_EQ(g_drives.count, 6);
  const std::vector<std::string> items = {
      "A:{a}",       "B:{b}",         "C:{" + DriveLabelText(VolumeLabel('C')) + "}",
      "E:{discone}", "F:{net share}", "G:{}"};
  // The string lines up with A to G. A gets '3' as a 3.5 inch floppy and B gets 'f', while F gets
  // 'c' although its map entry says fixed, because it comes after E.
  const std::string icons = "3fhccc";  // every letter from the CD-ROM's on is a CD-ROM
  for (const char* store : {"fmdrvdd1.tmp", "fmdrvdd2.tmp"}) {
    SCOPED_TRACE(store);
    std::vector<ItemRecord> records = ReadStore(prog_ / store);
    // This must be an ASSERT, as the loop below indexes records by the length of items.
    ASSERT_EQ(records.size(), items.size());
    for (size_t n = 0; n < items.size(); ++n) {
      EXPECT_EQ(RecordText(records[n], 0), items[n]);
      EXPECT_EQ(IconByte(records[n]), icons[n]) << items[n];
    }
  }
}

TEST_F(Drives, WithOneFloppyDriveDriveBIsNeverListed) {
  // B is mapped without a type here, so the floppy count stays at 1 and the scan passes over B
  // even though its directory exists.
  UseDriveMap("A=" + Dir("a") + ":floppy;B=" + Dir("b") + ";C=" + root_.string());
  ASSERT_EQ(EquipmentList().floppy_count, 1);
  DriveTable table = ScanDrives();
  ASSERT_EQ(table.count, 2);
  EXPECT_EQ(table.entries[0].drive, "A:");
  EXPECT_EQ(table.entries[1].drive, "C:");
  // DriveIconFile counts drives from 1 while entries counts from 0: position 2 is entries[1],
  // drive C.
  EXPECT_EQ(DriveIconFile(table, 1), kFloppyIconFile);
  EXPECT_EQ(DriveIconFile(table, 2), kHardDiskIconFile);
}

TEST_F(Drives, AScanStopsAfterTwentyOneDrives) {
  std::string map = "C=" + root_.string();
  // C to Z makes 24 mapped drives, three more than are listed. Counting C as index 0, index 20 is
  // W.
  for (char letter = 'D'; letter <= 'Z'; ++letter)
    map += std::string(";") + letter + "=" + Dir(std::string(1, letter));
  UseDriveMap(map);
  DriveTable table = ScanDrives();
  EXPECT_EQ(table.count, kMaxScannedDrives);
  EXPECT_EQ(table.entries[20].drive, "W:");
}

TEST_F(Drives, TheCacheIsReadInsteadOfTheDrives) {
  UseDriveMap("C=" + root_.string() + ";D=" + Dir("d"));
  // Z is not in the drive map, so its presence in the list proves that the cache was believed
  // without a scan. The label with a comma needs its quotes, and the line with a lone comma is an
  // empty slot that ends the table.
  WriteHostFile(prog_ / "drives.dat", "C:,system\r\nD:,\"data, old\"\r\nZ:,unmapped\r\n,\r\n");
  ASSERT_EQ(BuildDriveList(), DosError::kNone);
  ASSERT_EQ(g_drives.count, 3);
  EXPECT_EQ(g_drives.entries[1].label, "data, old");
  std::vector<ItemRecord> records = ReadStore(prog_ / "fmdrvdd1.tmp");
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(RecordText(records[2], 0), "Z:{unmapped}");
  // Setting 8 off keeps the file; closing writes the table back.
  EXPECT_TRUE(fs::exists(prog_ / "drives.dat"));
  ASSERT_EQ(KeepOrForgetDriveCache(), DosError::kNone);
  std::string written = ReadHostFile(prog_ / "drives.dat");
  // rfind with position 0 is a prefix test; what follows the prefix is checked by the line count
  // below.
  EXPECT_EQ(written.rfind("C:,system\r\nD:,\"data, old\"\r\nZ:,unmapped\r\n,\r\n", 0), 0u);
  EXPECT_EQ(ParseDriveCache(written).count, 3);
  size_t lines = 0;
  // Stepping by 2 moves past the line end just found. The total is 26: three drives plus 23 empty
  // slots, each a lone comma.
  for (size_t at = written.find("\r\n"); at != std::string::npos; at = written.find("\r\n", at + 2))
    ++lines;
  EXPECT_EQ(lines, 26u);
  EXPECT_EQ(written.substr(written.size() - 3), ",\r\n");
}

TEST_F(Drives, SettingEightDeletesTheCacheAfterReadingIt) {
  UseDriveMap("C=" + root_.string());
  g_config.settings[kCheckDrivesAtStart] = 1;
  WriteHostFile(prog_ / "drives.dat", "C:,cached\r\n");
  ASSERT_EQ(BuildDriveList(), DosError::kNone);
  EXPECT_EQ(g_drives.entries[0].label, "cached");
  EXPECT_FALSE(fs::exists(prog_ / "drives.dat"));
  // The next opening scans; closing leaves no cache behind.
  ASSERT_EQ(BuildDriveList(), DosError::kNone);
  // The label is no longer "cached", so this build really scanned the drive.
  EXPECT_EQ(g_drives.entries[0].label, DriveLabelText(VolumeLabel('C')));
  ASSERT_EQ(KeepOrForgetDriveCache(), DosError::kNone);
  EXPECT_FALSE(fs::exists(prog_ / "drives.dat"));
}

TEST_F(Drives, DamagedCacheLinesEndTheTable) {
  struct Case {
    std::string text;
    int count;
  };
  // A line counts when it starts with one letter and a colon, in either case; the first line that
  // does not ends the table. So "nonsense" hides the valid D line after it, and "CC:" leaves
  // nothing.
  const std::vector<Case> cases = {
      {"", 0},
      {"C:,a\r\nD:,b", 2},
      {"C:,a\r\nnonsense\r\nD:,b\r\n", 1},
      {"c:,lower\r\n", 1},
      {"CC:,x\r\n", 0},
      {"C:\r\n", 1},                        // no label item: an empty label
      {"C:,\"unclosed\r\nD:,next\r\n", 2},  // a quote never runs past its line
      {std::string(27 * 6, 'x'), 0},
  };
  for (const Case& c : cases) {
    DriveTable table = ParseDriveCache(c.text);
    EXPECT_EQ(table.count, c.count) << c.text;
  }
  DriveTable many;
  std::string text;
  for (char letter = 'A'; letter <= 'Z'; ++letter)
    text += std::string(1, letter) + ":,l\r\n";
  // All 26 letters are used up by now, so this line checks the upper limit of the table, not a bad
  // drive name.
  text += "A:,twenty-seventh\r\n";
  EXPECT_EQ(ParseDriveCache(text).count, 26);
  EXPECT_EQ(ParseDriveCache("C:,\"unclosed\r\nD:,next\r\n").entries[1].label, "next");
}

TEST_F(Drives, LabelsAreLowerCaseWithoutDots) {
  EXPECT_EQ(DriveLabelText("MY.DISK"), "mydisk");
  EXPECT_EQ(DriveLabelText("  Spaced  "), "spaced");
  EXPECT_EQ(DriveLabelText(""), "");
  EXPECT_EQ(DriveItemText({"C:", "work"}), "C:{work}");
}

}  // namespace
