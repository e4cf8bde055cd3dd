/*
 * Tests drive queries, equipment decoding and file searches against temporary directories that
 * stand in for DOS drives. MapDrives turns a short drive list into the environment variable and
 * reloads the map, so it comes before any call that depends on drives. The two decoding tests pass
 * raw values directly and need no map. Searches keep their position between calls, which is why
 * the order of first and next calls matters.
 */
#include "shell/sysutils.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/dos.h"

namespace {

namespace fs = std::filesystem;

// Drives are temp directories; each test sets the map it needs.
class SysUtils : public ::testing::Test {
 protected:
  fs::path root_;

  void SetUp() override {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    // Test name and process id keep parallel runs apart, and removing the directory first clears
    // leftovers from an earlier process with the same id.
    root_ = fs::temp_directory_path() /
            ("ovsysutils-" + std::string(info->name()) + "-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    for (const char* dir : {"a", "b", "c", "d", "e", "g"})
      fs::create_directories(root_ / dir);
    ResetSysUtils();
  }

  void TearDown() override {
    ::unsetenv("ORVANE_DRIVES");
    ResetDosState();
    // With an error code argument a failed removal does not throw out of the teardown.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  // "A=floppy35;C=" gives A the kind floppy35 and C the default.
  void MapDrives(const std::string& entries) {
    std::string map;
    size_t start = 0;
    // For "C=;D=" the start goes 0, 3, 6 and the loop ends past the length of 5. An empty entry,
    // as after a trailing semicolon, is skipped.
    while (start <= entries.size()) {
      size_t end = entries.find(';', start);
      if (end == std::string::npos) end = entries.size();
      std::string entry = entries.substr(start, end - start);
      if (!entry.empty()) {
        char letter = entry[0];
        // Skips the letter and the equals sign, so an entry needs at least two characters or
        // substr throws.
        std::string rest = entry.substr(2);
        std::string dir =
            (root_ / std::string(1, static_cast<char>(std::tolower(letter)))).string();
        // "C=fixed:WORK" becomes "C=", the path of directory c under the root, then ":fixed:WORK".
        map += std::string(map.empty() ? "" : ";") + letter + "=" + dir +
               (rest.empty() ? "" : ":" + rest);
      }
      start = end + 1;
    }
    ::setenv("ORVANE_DRIVES", map.c_str(), 1);
    // Dropping the old state before loading lets one test map drives several times, as the floppy
    // test does.
    ResetDosState();
    LoadDriveMap();
  }

  void Touch(const fs::path& path) { std::ofstream(path) << "x"; }
};

TEST_F(SysUtils, NoCdromDriveGivesCountZeroAndLeavesTheRest) {
  MapDrives("C=;D=");
  // Non-zero starting values show which outputs are written: the count becomes 0, the other two
  // stay.
  int count = 9;
  std::string first = "X";
  int supported = 7;
  QueryCdromDrives(count, first, supported);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(first, "X");
  EXPECT_EQ(supported, 7);
}

TEST_F(SysUtils, MappedCdromDrivesGiveCountAndFirstLetter) {
  // G is listed before E, yet E is expected: the first drive goes by letter, not by map order.
  // Support is reported as -1, not 1.
  MapDrives("C=;G=cdrom;D=;E=cdrom:DISC1");
  int count = 0;
  std::string first;
  int supported = 0;
  QueryCdromDrives(count, first, supported);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(first, "E");
  EXPECT_EQ(supported, -1);
}

TEST_F(SysUtils, FloppyTypesFromTheClockChipByte) {
  // The high half of the byte describes drive A and the low half drive B: 0x13 gives A 360k and B
  // 720k. A zero half means no drive, with diameter 0. Unknown types, and letters other than A or
  // B in either case, give -1.
  struct Case {
    uint8_t cmos;
    const char* letter;
    double diameter;
    const char* capacity;
  } cases[] = {
      {0x44, "A", 3.5, "1.44M"}, {0x44, "b", 3.5, "1.44M"},  {0x20, "A", 5.25, "1.2M"},
      {0x20, "B", 0, ""},        {0x13, "a:", 5.25, "360k"}, {0x13, "B", 3.5, "720k"},
      {0x50, "A", -1, ""},       {0x0F, "B", -1, ""},        {0x44, "C", -1, ""},
      {0x44, "", -1, ""},        {0x44, "1", -1, ""},
  };
  for (const Case& c : cases) {
    FloppyType type = FloppyTypeFromCmos(c.cmos, c.letter);
    EXPECT_EQ(type.diameter, c.diameter) << std::hex << int(c.cmos) << " " << c.letter;
    EXPECT_EQ(type.capacity, c.capacity) << std::hex << int(c.cmos) << " " << c.letter;
  }
}

TEST_F(SysUtils, FloppyDrivesAnsweredFromTheMap) {
  struct Case {
    const char* map;
    uint8_t cmos;
    double a, b;
    const char* a_capacity;
    int floppy_count;
  } cases[] = {
      {"C=", 0x00, 0, 0, "", 0},
      {"A=floppy35;B=floppy35;C=", 0x44, 3.5, 3.5, "1.44M", 2},
      {"A=floppy;C=", 0x20, 5.25, 0, "1.2M", 1},
      {"A=floppy;B=floppy35;C=", 0x24, 5.25, 3.5, "1.2M", 2},
      {"A=fixed;C=", 0x00, 0, 0, "", 0},  // a drive A that is no floppy
  };
  for (const Case& c : cases) {
    MapDrives(c.map);
    EXPECT_EQ(FloppyCmosByte(), c.cmos) << c.map;
    EXPECT_EQ(FloppyDriveType("A").diameter, c.a) << c.map;
    EXPECT_EQ(FloppyDriveType("a").capacity, c.a_capacity) << c.map;
    EXPECT_EQ(FloppyDriveType("B").diameter, c.b) << c.map;
    // C is no floppy letter, so the answer is -1 even when mapped, whereas an absent A or B gives
    // 0.
    EXPECT_EQ(FloppyDriveType("C").diameter, -1) << c.map;
    EXPECT_EQ(EquipmentList().floppy_count, c.floppy_count) << c.map;
  }
}

TEST_F(SysUtils, EquipmentWordDecoded) {
  // Traced for 0xD241: bit 0 is set and bits 6-7 hold 1, so two floppies; bits 9-11 give one
  // serial port; bit 12 gives the game port as -1; bits 14-15 give three printers. Bit 1, clear
  // here, is the coprocessor.
  struct Case {
    uint16_t word;
    int floppies, coprocessor, serial, game, printers;
  } cases[] = {
      {0x0000, 0, 0, 0, 0, 0},  {0x0002, 0, -1, 0, 0, 0},
      {0x0040, 0, 0, 0, 0, 0},  // a drive count without bit 0 reports none
      {0x0001, 1, 0, 0, 0, 0},  {0x00C1, 4, 0, 0, 0, 0},
      {0xD241, 2, 0, 1, -1, 3}, {0x0E00, 0, 0, 7, 0, 0},
  };
  for (const Case& c : cases) {
    Equipment e = EquipmentFromWord(c.word);
    EXPECT_EQ(e.word, c.word);
    EXPECT_EQ(e.floppy_count, c.floppies) << std::hex << c.word;
    EXPECT_EQ(e.coprocessor, c.coprocessor) << std::hex << c.word;
    EXPECT_EQ(e.serial_ports, c.serial) << std::hex << c.word;
    EXPECT_EQ(e.game_port, c.game) << std::hex << c.word;
    EXPECT_EQ(e.printer_ports, c.printers) << std::hex << c.word;
  }
}

TEST_F(SysUtils, SearchGivesNamesInOrderThenEmptyText) {
  MapDrives("C=");
  for (const char* name : {"b.txt", "A.TXT", "c.dat"})
    Touch(root_ / "c" / name);
  // The directory's name fits the pattern, so only the attribute argument decides whether it is
  // found.
  fs::create_directory(root_ / "c" / "sub.txt");
  EXPECT_EQ(FindFirstEntry("C:\\*.TXT", 0), "A.TXT");
  EXPECT_EQ(FindNextEntry(), "b.txt");
  EXPECT_EQ(FindNextEntry(), "");
  // Asking again after the end must stay harmless and give empty text once more.
  EXPECT_EQ(FindNextEntry(), "");
  // With the directory attribute the directory is found as well.
  EXPECT_EQ(FindFirstEntry("C:\\*.TXT", attr::kDirectory), "A.TXT");
  EXPECT_EQ(FindNextEntry(), "b.txt");
  EXPECT_EQ(FindNextEntry(), "sub.txt");
}

TEST_F(SysUtils, NoMatchGivesEmptyText) {
  MapDrives("C=");
  Touch(root_ / "c" / "a.txt");
  EXPECT_EQ(FindFirstEntry("C:\\*.DOC", 0), "");
  EXPECT_EQ(FindNextEntry(), "");
  // A missing directory and an unmapped drive look the same to the caller as a search without
  // matches.
  EXPECT_EQ(FindFirstEntry("C:\\missing\\*.*", 0), "");
  EXPECT_EQ(FindFirstEntry("Q:\\*.*", 0), "");
}

TEST_F(SysUtils, NewSearchEndsThePreviousOne) {
  MapDrives("C=");
  for (const char* name : {"a.txt", "b.txt", "c.dat"})
    Touch(root_ / "c" / name);
  EXPECT_EQ(FindFirstEntry("C:\\*.TXT", 0), "a.txt");
  // b.txt is still pending from the first search, and the new one must discard it.
  EXPECT_EQ(FindFirstEntry("C:\\*.DAT", 0), "c.dat");
  EXPECT_EQ(FindNextEntry(), "");
}

TEST_F(SysUtils, LongHostNamesAreReturnedWhole) {
  MapDrives("C=");
  std::string name = "a-rather-long-file-name.text";
  Touch(root_ / "c" / name);
  EXPECT_EQ(FindFirstEntry("C:\\*.*", 0), name);
}

TEST_F(SysUtils, VolumeLabelWithMaskEight) {
  MapDrives("C=fixed:WORK;D=");
  Touch(root_ / "c" / "a.txt");
  // The volume attribute yields the label alone; a.txt matches the pattern but is not returned.
  EXPECT_EQ(FindFirstEntry("C:\\*.*", attr::kVolume), "WORK");
  EXPECT_EQ(FindNextEntry(), "");
  // Without a label in the map the label is the mapped directory's name.
  EXPECT_EQ(FindFirstEntry("D:\\*.*", attr::kVolume), "d");
}

}  // namespace
