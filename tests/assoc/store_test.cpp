/*
 * Exercises the association store through its two files, newassoc.dat with 522-byte records and
 * ext.dat with 5-byte extension entries, and through the in-memory index g_assoc. A typical test
 * writes raw bytes from the host side, calls LoadAssocIndex, runs lookups, saves or removals, and
 * then compares index and files with the expected bytes. Records are addressed by a position that
 * starts at 1, with 0 for not found, while entries refer to identifiers, which stay the same when
 * a record moves. The later tests convert 442-byte records to the current form and check the files
 * shipped with the installation.
 */
#include "assoc/store.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/settings.h"
#include "platform/dos.h"

namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes exact. A file that can't be opened gives an empty string, the same
// as an empty file, so tests that care about the difference ask fs::exists or fs::file_size.
std::string ReadHost(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Truncates first, so a shorter content leaves no tail of the previous one. The stream closes on
// return, which puts the bytes in the file before the store reads it.
void WriteHost(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// The defaults form a complete association, so a test names just what it depends on. The directory
// keeps its closing backslash because the program name is appended to it directly to form a path.
ItemRecord Assoc(const std::string& title, int16_t id, const std::string& program = "edit.exe",
                 const std::string& directory = "c:\\tools\\",
                 const std::string& parameters = "%") {
  ItemRecord record;
  // The icon pattern is shifted by the identifier: byte 0 is 2 for identifier 2 and 4 for
  // identifier 4. A record written with its neighbour's icon therefore fails a byte comparison.
  for (size_t i = 0; i < kItemIconSize; ++i)
    record.icon[i] = static_cast<uint8_t>(i + id);
  record.text = {title, program, directory, parameters};
  record.key = id;
  return record;
}

std::string RecordBytes(const ItemRecord& record) {
  ItemRecordBytes bytes = EncodeItemRecord(record);
  // The length is passed explicitly because a record contains zero bytes, at which a plain C
  // string would end.
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Builds one entry of ext.dat: three characters padded with blanks, then the identifier with its
// low byte first. Identifier 1000 (0x03E8) becomes E8 03. The letters go in as given, without any
// check, so tests can also build mixed-case and damaged entries.
std::string Entry(const std::string& extension, int16_t id) {
  std::string entry = extension;
  entry.resize(3, ' ');
  entry.push_back(static_cast<char>(static_cast<uint16_t>(id) & 0xFF));
  entry.push_back(static_cast<char>(static_cast<uint16_t>(id) >> 8));
  return entry;
}

std::string Records(const std::vector<ItemRecord>& records) {
  std::string bytes;
  for (const ItemRecord& record : records)
    bytes += RecordBytes(record);
  return bytes;
}

// An old 442-byte record: the four text fields are 60 characters.
std::string OldRecord(const std::string& title, const std::string& program,
                      const std::string& directory, const std::string& parameters, int16_t id,
                      uint8_t icon_seed) {
  std::string bytes;
  for (size_t i = 0; i < kItemIconSize; ++i)
    bytes.push_back(static_cast<char>(i + icon_seed));
  // The loop variable is a copy because resize changes it. Icon, four fields, identifier and two
  // zero bytes add up to 198 + 4 * 60 + 2 + 2 = 442.
  for (std::string field : {title, program, directory, parameters}) {
    field.resize(60, ' ');
    bytes += field;
  }
  bytes.push_back(static_cast<char>(static_cast<uint16_t>(id) & 0xFF));
  bytes.push_back(static_cast<char>(static_cast<uint16_t>(id) >> 8));
  bytes += std::string(2, '\0');
  return bytes;
}

// Drive C is a fresh temp directory; the program directory is C:\prog\.
class AssocStore : public ::testing::Test {
 protected:
  fs::path root_;
  fs::path prog_;

  // The order matters: the directory exists and ORVANE_DRIVES is set before LoadDriveMap runs, and
  // the program directory is assigned after ResetSharedSettings so that the reset can't undo it.
  void SetUp() override {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    // Suite, test name and process id keep tests that run in parallel out of each other's
    // directories.
    std::string name = "ovassoc-" + std::string(info->test_suite_name()) + "-" + info->name() +
                       "-" + std::to_string(::getpid());
    // Names of parameterized tests contain slashes, which would turn the single directory name
    // into a nested path.
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    const char* base = std::getenv("TMPDIR");
    // A relative TMPDIR is passed over in favour of /tmp, so the drive map is given an absolute
    // path.
    root_ = fs::path(base != nullptr && base[0] == '/' ? base : "/tmp") / name;
    // A run that was killed skips TearDown, and its process id can come round again, so leftovers
    // are cleared first.
    fs::remove_all(root_);
    prog_ = root_ / "prog";
    fs::create_directories(prog_);
    ::setenv("ORVANE_DRIVES", ("C=" + root_.string()).c_str(), 1);
    ResetDosState();
    LoadDriveMap();
    ResetSharedSettings();
    g_settings.program_directory = "C:\\prog\\";
    ReserveAssocIndex();
  }

  void TearDown() override {
    ResetAssocIndex();
    ResetDosState();
    // The overload with an error code doesn't throw, so trouble while cleaning up doesn't turn a
    // passed test into a failed one.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  fs::path File(const char* name) const { return prog_ / name; }

  // Replaces both files but leaves g_assoc as it was; a test has to call LoadAssocIndex afterwards
  // to see the new content. The entries are raw bytes so that a damaged table can be written the
  // same way.
  void WriteStore(const std::vector<ItemRecord>& records, const std::string& entries) {
    WriteHost(File("newassoc.dat"), Records(records));
    WriteHost(File("ext.dat"), entries);
  }

  // Copies just the part of the table in use, the first record_count identifiers, in file order.
  std::vector<int16_t> RecordIds() const {
    return {g_assoc.record_ids.begin(), g_assoc.record_ids.begin() + g_assoc.record_count};
  }
};

// Mode 3 loads both tables. Missing files count as an empty store and not as an error, and the
// first identifier given out is then 2.
TEST_F(AssocStore, LoadingWithoutFilesCreatesBothEmpty) {
  ASSERT_EQ(LoadAssocIndex(3), DosError::kNone);
  EXPECT_TRUE(fs::exists(File("newassoc.dat")));
  EXPECT_TRUE(fs::exists(File("ext.dat")));
  EXPECT_EQ(fs::file_size(File("newassoc.dat")), 0u);
  EXPECT_EQ(fs::file_size(File("ext.dat")), 0u);
  EXPECT_EQ(g_assoc.record_count, 0);
  EXPECT_EQ(g_assoc.extension_count, 0);
  EXPECT_EQ(FindAssocByExtension("TXT").record, 0);
  EXPECT_EQ(NewAssocId(), 2);
}

// Mode 1 loads the records, mode 2 the extensions, and 3 is the sum of both; 0 and 4 are refused.
// Loading the extensions leaves the record count from the earlier load at 1. The index holds
// extensions in small letters although the file has TXT.
TEST_F(AssocStore, LoadingModesFillOnlyTheirTable) {
  WriteStore({Assoc("Text", 2)}, Entry("TXT", 2));
  ASSERT_EQ(LoadAssocIndex(1), DosError::kNone);
  EXPECT_EQ(g_assoc.record_count, 1);
  EXPECT_EQ(g_assoc.extension_count, 0);
  ASSERT_EQ(LoadAssocIndex(2), DosError::kNone);
  EXPECT_EQ(g_assoc.record_count, 1);
  ASSERT_EQ(g_assoc.extension_count, 1);
  EXPECT_EQ(g_assoc.extensions[0].extension, "txt");
  EXPECT_EQ(g_assoc.extensions[0].id, 2);
  EXPECT_EQ(LoadAssocIndex(0), DosError::kInternal);
  EXPECT_EQ(LoadAssocIndex(4), DosError::kInternal);
}

// The extension starts after the first dot, is cut to three characters, put in capitals and padded
// with blanks. So ARCHIVE.TAR.GZ gives TAR, not GZ. A name without a dot gives an empty string,
// while a closing dot gives three blanks, which keeps the two cases apart.
TEST_F(AssocStore, ExtensionOfAFileName) {
  struct Case {
    const char* name;
    const char* extension;
  } cases[] = {
      {"ARCHIVE.TAR.GZ", "TAR"}, {"readme.txt", "TXT"}, {"A.C", "C  "},
      {"NAME.TXT  ", "TXT"},     {"README", ""},        {"NAME.", "   "},
      {"x.jpeg", "JPE"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AssocExtensionOf(c.name), c.extension) << c.name;
}

TEST_F(AssocStore, LaterEntryWinsAndRemovingItBringsBackTheOther) {
  // Both associations claim TXT, with identifiers 2 and 4 at positions 1 and 2. The entry for 4
  // stands later in ext.dat and wins.
  WriteStore({Assoc("Editor", 2), Assoc("Viewer", 4)}, Entry("TXT", 2) + Entry("TXT", 4));
  ASSERT_EQ(LoadAssocIndex(3), DosError::kNone);
  AssocMatch match = FindAssocByExtension(AssocExtensionOf("README.TXT"));
  EXPECT_EQ(match.record, 2);
  EXPECT_EQ(match.title, "Viewer");

  // The argument is the position of Viewer, not its identifier. Its entry goes with it, which
  // leaves the entry for identifier 2 to answer the same lookup.
  ASSERT_EQ(RemoveAssoc(2), DosError::kNone);
  match = FindAssocByExtension(AssocExtensionOf("README.TXT"));
  EXPECT_EQ(match.record, 1);
  EXPECT_EQ(match.title, "Editor");
}

// Entries in any mix of cases must match, with or without the padding blanks. Padding must not
// turn into prefix matching, though: CC doesn't find the entry for C, and an empty extension finds
// nothing.
TEST_F(AssocStore, ExtensionLookupIgnoresCaseAndPadding) {
  WriteStore({Assoc("C source", 2), Assoc("Archive", 4)}, Entry("c", 2) + Entry("TaR", 4));
  ASSERT_EQ(LoadAssocIndex(3), DosError::kNone);
  for (const char* given : {"C", "c", "C  ", "c  "})
    EXPECT_EQ(FindAssocByExtension(given).record, 1) << given;
  for (const char* given : {"TAR", "tar", "Tar"})
    EXPECT_EQ(FindAssocByExtension(given).record, 2) << given;
  EXPECT_EQ(FindAssocByExtension(AssocExtensionOf("ARCHIVE.TAR.GZ")).title, "Archive");
  EXPECT_EQ(FindAssocByExtension("CC").record, 0);
  EXPECT_EQ(FindAssocByExtension("").record, 0);
}

// The last TXT entry names identifier 10, which no record holds. The search has to go on to the
// earlier entry instead of stopping at the dangling one.
TEST_F(AssocStore, EntryWithoutARecordIsPassedOver) {
  WriteStore({Assoc("Editor", 2)}, Entry("TXT", 2) + Entry("TXT", 10));
  ASSERT_EQ(LoadAssocIndex(3), DosError::kNone);
  EXPECT_EQ(FindAssocByExtension("TXT").title, "Editor");
}

TEST_F(AssocStore, RemovingTheMiddleRecordKeepsIdentifiersAndDropsItsEntries) {
  ItemRecord one = Assoc("One", 2), two = Assoc("Two", 4), three = Assoc("Three", 6);
  // Entries of identifier 4 stand first, in the middle and last, so removal is tried at both ends
  // of the table. The surviving TXT and DOC entries keep their order.
  WriteStore({one, two, three},
             Entry("AAA", 4) + Entry("TXT", 2) + Entry("BBB", 4) + Entry("DOC", 6) + Entry("C", 4));
  ASSERT_EQ(LoadAssocIndex(3), DosError::kNone);
  ASSERT_EQ(RemoveAssoc(2), DosError::kNone);

  EXPECT_EQ(ReadHost(File("newassoc.dat")), Records({one, three}));
  EXPECT_EQ(ReadHost(File("ext.dat")), Entry("TXT", 2) + Entry("DOC", 6));
  EXPECT_EQ(RecordIds(), (std::vector<int16_t>{2, 6}));
  EXPECT_EQ(g_assoc.extension_count, 2);
  // Three moved from position 3 to position 2 but keeps identifier 6, so its DOC entry needs no
  // change.
  Result<ItemRecord> moved = ReadAssocRecord(2);
  ASSERT_TRUE(moved.ok());
  EXPECT_EQ(moved.value.text[assoc_field::kTitle], "Three");
  EXPECT_EQ(moved.value.key, 6);
  // These are the temporaries of the two rewrites; a finished removal leaves neither behind.
  EXPECT_FALSE(fs::exists(File("assoc2.dat")));
  EXPECT_FALSE(fs::exists(File("ext2.dat")));
}

TEST_F(AssocStore, RemovingTheOnlyRecordLeavesEmptyFiles) {
  WriteStore({Assoc("One", 2)}, Entry("TXT", 2));
  ASSERT_EQ(LoadAssocIndex(3), DosError::kNone);
  ASSERT_EQ(RemoveAssoc(1), DosError::kNone);
  EXPECT_EQ(fs::file_size(File("newassoc.dat")), 0u);
  EXPECT_EQ(fs::file_size(File("ext.dat")), 0u);
  // With no records left, position 1 is out of range, so the second call is refused instead of
  // touching the files.
  EXPECT_EQ(RemoveAssoc(1), DosError::kInternal);
}

// Gaps are filled before the numbering grows, and the order of the records doesn't matter: both 2,
// 4, 8 and 8, 2, 4 give 6. Odd identifiers take no even number away, so a store with 1 and 3 still
// gives 2.
TEST_F(AssocStore, NewIdentifierIsTheFirstFreeEvenNumber) {
  struct Case {
    std::vector<int16_t> ids;
    int16_t expected;
  } cases[] = {
      {{}, 2}, {{2, 4, 8}, 6}, {{4}, 2}, {{8, 2, 4}, 6}, {{1, 3}, 2}, {{2, 4, 6}, 8},
  };
  for (const Case& c : cases) {
    std::vector<ItemRecord> records;
    for (int16_t id : c.ids)
      records.push_back(Assoc("A" + std::to_string(id), id));
    WriteStore(records, "");
    ASSERT_EQ(LoadAssocIndex(3), DosError::kNone);
    EXPECT_EQ(NewAssocId(), c.expected) << "with " << c.ids.size() << " records";
  }
}

TEST_F(AssocStore, NewIdentifierAvoidsOneLeftInTheExtensionTable) {
  // An entry whose association is gone must not attach itself to a new one.
  WriteStore({Assoc("Four", 4)}, Entry("TXT", 2));
  ASSERT_EQ(LoadAssocIndex(3), DosError::kNone);
  // Identifier 2 is held by the leftover entry and 4 by the record, so 6 is the first that is free
  // in both tables.
  EXPECT_EQ(NewAssocId(), 6);
}

TEST_F(AssocStore, NoNewIdentifierWhenAllAreTaken) {
  std::vector<ItemRecord> records;
  // The even numbers from 2 to 1000 make 500 records. That is below the limit of 1000 records, so
  // identifiers run out before places do, and the caller has to check for kNoFreeAssocId before
  // saving.
  for (int16_t id = 2; id <= 1000; id = static_cast<int16_t>(id + 2))
    records.push_back(Assoc("A" + std::to_string(id), id));
  WriteStore(records, "");
  ASSERT_EQ(LoadAssocIndex(3), DosError::kNone);
  EXPECT_EQ(NewAssocId(), kNoFreeAssocId);
}

// A position one past the last record appends, and a position in use replaces that record. Both
// paths must keep the identifiers in the index in step with the file, because later calls work
// from the index without a reload.
TEST_F(AssocStore, SavingAppendsAndEditsInPlace) {
  ASSERT_EQ(LoadAssocIndex(3), DosError::kNone);
  ItemRecord first = Assoc("First", NewAssocId());
  first.mark = -1;  // a list box's selection flag never reaches the file
  ASSERT_EQ(SaveAssocRecord(first, 1), DosError::kNone);
  // The new identifier is asked for after the first save, when 2 is held by a record, so the
  // answer is 4.
  ItemRecord second = Assoc("Second", NewAssocId());
  ASSERT_EQ(SaveAssocRecord(second, 2), DosError::kNone);
  EXPECT_EQ(RecordIds(), (std::vector<int16_t>{2, 4}));

  ItemRecord edited = second;
  edited.text[assoc_field::kParameters] = "-v %";
  ASSERT_EQ(SaveAssocRecord(edited, 2), DosError::kNone);

  // The expected bytes are encoded from this record, so its mark has to be cleared to match the
  // zero that was saved.
  first.mark = 0;
  EXPECT_EQ(ReadHost(File("newassoc.dat")), Records({first, edited}));
  Result<ItemRecord> back = ReadAssocRecord(2);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back.value.text[assoc_field::kParameters], "-v %");
  EXPECT_EQ(back.value.icon, second.icon);
  // What was saved is what a fresh load sees.
  ASSERT_EQ(LoadAssocIndex(3), DosError::kNone);
  EXPECT_EQ(RecordIds(), (std::vector<int16_t>{2, 4}));
}

// With one record stored, position 1 is an edit and position 2 an append; 0 and 3 are neither.
// Identifiers must be positive, must not belong to another record, and must not change in an edit,
// since the extension entries refer to them. A refusal leaves file and index untouched.
TEST_F(AssocStore, SavingRefusesWhatWouldBreakTheStore) {
  WriteStore({Assoc("First", 2)}, "");
  ASSERT_EQ(LoadAssocIndex(3), DosError::kNone);
  std::string before = ReadHost(File("newassoc.dat"));
  struct Case {
    ItemRecord record;
    int n;
    DosError expected;
  } cases[] = {
      {Assoc("Twin", 2), 2, DosError::kInternal},  // an identifier a record holds
      {Assoc("Zero", 0), 2, DosError::kInternal},  {Assoc("Minus", -4), 2, DosError::kInternal},
      {Assoc("First", 4), 1, DosError::kInternal},  // an edit must keep the identifier
      {Assoc("Gap", 6), 3, DosError::kInternal},   {Assoc("None", 6), 0, DosError::kInternal},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SaveAssocRecord(c.record, c.n), c.expected) << c.record.text[0];
  EXPECT_EQ(ReadHost(File("newassoc.dat")), before);
  EXPECT_EQ(g_assoc.record_count, 1);
}

TEST_F(AssocStore, SavingRefusesAFileChangedBehindTheIndex) {
  WriteStore({Assoc("First", 2)}, "");
  ASSERT_EQ(LoadAssocIndex(3), DosError::kNone);
  // The index knows one record, so an append would land at offset 522, where the changed file now
  // holds Other. The save must fail rather than overwrite it.
  std::string changed = Records({Assoc("First", 2), Assoc("Other", 4)});
  WriteHost(File("newassoc.dat"), changed);
  EXPECT_EQ(SaveAssocRecord(Assoc("New", 6), 2), DosError::kPathFileAccess);
  EXPECT_EQ(ReadHost(File("newassoc.dat")), changed);
}

// The path compared is directory plus program, whole and without regard to case. Records 1 and 3
// hold the same path in different cases, and the first one is returned, unlike extension lookup,
// where the later entry wins. A path without its .EXE or with another directory doesn't match.
TEST_F(AssocStore, FindingByProgramComparesTheWholePathWithoutCase) {
  WriteStore({Assoc("Edit", 2, "edit.exe", "c:\\tools\\"), Assoc("View", 4, "view.com", "d:\\"),
              Assoc("Edit again", 6, "EDIT.EXE", "C:\\TOOLS\\")},
             "");
  ASSERT_EQ(LoadAssocIndex(3), DosError::kNone);
  struct Case {
    const char* path;
    int record;
  } cases[] = {
      {"C:\\TOOLS\\EDIT.EXE", 1}, {"c:\\tools\\edit.exe", 1}, {"D:\\VIEW.COM", 2},
      {"C:\\TOOLS\\EDIT", 0},     {"C:\\EDIT.EXE", 0},        {"", 0},
  };
  for (const Case& c : cases) {
    AssocMatch match = FindAssocByProgram(c.path);
    EXPECT_EQ(match.record, c.record) << c.path;
  }
  EXPECT_EQ(FindAssocByProgram("D:\\VIEW.COM").title, "View");
}

TEST_F(AssocStore, FindingByProgramFollowsSavedRecords) {
  WriteStore({Assoc("Edit", 2, "edit.exe", "c:\\tools\\"), Assoc("View", 4, "view.com", "d:\\")},
             "");
  ASSERT_EQ(LoadAssocIndex(3), DosError::kNone);
  ASSERT_EQ(FindAssocByProgram("C:\\TOOLS\\EDIT.EXE").record, 1);
  // An edit and an append, with no reload in between: the old path must stop matching at once, and
  // the two new ones must be found.
  ASSERT_EQ(SaveAssocRecord(Assoc("Edit", 2, "write.exe", "c:\\tools\\"), 1), DosError::kNone);
  ASSERT_EQ(SaveAssocRecord(Assoc("Paint", 6, "paint.exe", "e:\\"), 3), DosError::kNone);
  EXPECT_EQ(FindAssocByProgram("C:\\TOOLS\\EDIT.EXE").record, 0);
  EXPECT_EQ(FindAssocByProgram("C:\\TOOLS\\WRITE.EXE").record, 1);
  EXPECT_EQ(FindAssocByProgram("E:\\PAINT.EXE").title, "Paint");
  // A record changed behind the index is read back and compared whole.
  WriteHost(File("newassoc.dat"), Records({Assoc("Edit", 2, "other.exe", "c:\\tools\\"),
                                           Assoc("View", 4, "view.com", "d:\\"),
                                           Assoc("Paint", 6, "paint.exe", "e:\\")}));
  // The rewritten file has the same length and identifiers as before, so neither gives the change
  // away. The content of record 1 has to be compared, and it now says other.exe.
  EXPECT_EQ(FindAssocByProgram("C:\\TOOLS\\WRITE.EXE").record, 0);
}

// The whole title has to match apart from case and outer blanks, so Text doesn't find Text file.
// The optional second argument names a position to leave out, which lets a title be checked for
// duplicates while its own record is being edited.
TEST_F(AssocStore, FindingByTitleIgnoresCaseAndSurroundingBlanks) {
  WriteStore({Assoc("Text file", 2), Assoc("Image", 4)}, "");
  ASSERT_EQ(LoadAssocIndex(3), DosError::kNone);
  EXPECT_EQ(FindAssocByTitle("  TEXT FILE "), 1);
  EXPECT_EQ(FindAssocByTitle("image"), 2);
  EXPECT_EQ(FindAssocByTitle("image", 2), 0);  // the record being edited itself
  EXPECT_EQ(FindAssocByTitle("Text"), 0);
}

// Two kinds of failure are kept apart: a position outside 1 to record_count is kInternal, while a
// valid position whose bytes are no longer in the file is kPathFileAccess.
TEST_F(AssocStore, ReadingARecordOutsideTheStoreIsRefused) {
  WriteStore({Assoc("One", 2)}, "");
  ASSERT_EQ(LoadAssocIndex(3), DosError::kNone);
  EXPECT_EQ(ReadAssocRecord(0).error, DosError::kInternal);
  EXPECT_EQ(ReadAssocRecord(2).error, DosError::kInternal);
  WriteHost(File("newassoc.dat"), "");  // shortened behind the index
  EXPECT_EQ(ReadAssocRecord(1).error, DosError::kPathFileAccess);
  // A failed read is passed on in the match, so a caller can tell it from a program that has no
  // association.
  EXPECT_EQ(FindAssocByProgram("C:\\TOOLS\\EDIT.EXE").error, DosError::kPathFileAccess);
}

TEST_F(AssocStore, ExtensionEditsInMemoryAndWrittenInCapitals) {
  WriteStore({Assoc("One", 2), Assoc("Two", 4)}, Entry("TXT", 2));
  ASSERT_EQ(LoadAssocIndex(3), DosError::kNone);
  ASSERT_EQ(AddExtension("Doc", 4), DosError::kNone);
  ASSERT_EQ(AddExtension("c", 4), DosError::kNone);
  ASSERT_EQ(AddExtension("DOC", 4), DosError::kNone);  // already there: no second entry
  ASSERT_EQ(AddExtension("TXT", 4), DosError::kNone);  // another association may share it
  // The loaded TXT entry plus Doc, c and the second TXT make four; the repeated DOC for the same
  // identifier adds nothing.
  EXPECT_EQ(g_assoc.extension_count, 4);
  EXPECT_EQ(ReadHost(File("ext.dat")), Entry("TXT", 2));  // memory only until written
  ASSERT_EQ(WriteExtensionFile(), DosError::kNone);
  EXPECT_EQ(ReadHost(File("ext.dat")),
            Entry("TXT", 2) + Entry("DOC", 4) + Entry("C", 4) + Entry("TXT", 4));
  // Refused are an empty extension, one longer than three characters, and those with a dot, a
  // wildcard or a blank in them. Files with such entries would count as damaged at the next load.
  for (const char* bad : {"", "ABCD", "A.B", "*", "A B", "."})
    EXPECT_EQ(AddExtension(bad, 4), DosError::kBadFileName) << bad;
}

// The gap is closed by moving one entry, so the order of the table can change: taking aaa from
// aaa, bbb, ccc leaves ccc, bbb. Extension and identifier must both match; BBB with identifier 4
// removes nothing although BBB is there for identifier 2.
TEST_F(AssocStore, RemovingAnExtensionMovesTheLastEntryIntoItsPlace) {
  struct Case {
    const char* extension;
    int16_t id;
    bool removed;
    std::vector<std::string> after;  // "ext/id"
  } cases[] = {
      {"AAA", 2, true, {"ccc/2", "bbb/2"}},            // the last takes its place
      {"ccc", 2, true, {"aaa/2", "bbb/2"}},            // the last one itself
      {"BBB", 4, false, {"aaa/2", "bbb/2", "ccc/2"}},  // not there: nothing is lost
      {"ZZZ", 2, false, {"aaa/2", "bbb/2", "ccc/2"}},
  };
  for (const Case& c : cases) {
    WriteStore({Assoc("One", 2)}, Entry("AAA", 2) + Entry("BBB", 2) + Entry("CCC", 2));
    ASSERT_EQ(LoadAssocIndex(3), DosError::kNone);
    EXPECT_EQ(RemoveExtension(c.extension, c.id), c.removed) << c.extension;
    std::vector<std::string> after;
    for (int n = 0; n < g_assoc.extension_count; ++n) {
      const AssocExtension& e = g_assoc.extensions[static_cast<size_t>(n)];
      after.push_back(e.extension + "/" + std::to_string(e.id));
    }
    EXPECT_EQ(after, c.after) << c.extension;
  }
}

TEST_F(AssocStore, DamagedRecordFileGivesAnErrorAndIsKept) {
  // Seven extra bytes make 529, which isn't a whole number of 522-byte records.
  std::string damaged = Records({Assoc("One", 2)}) + "partial";
  WriteHost(File("newassoc.dat"), damaged);
  WriteHost(File("ext.dat"), Entry("TXT", 2));
  EXPECT_EQ(LoadAssocIndex(3), DosError::kPathFileAccess);
  EXPECT_FALSE(g_assoc.records_loaded);
  EXPECT_TRUE(g_assoc.extensions_loaded);  // the other file was sound
  // The TXT entry is loaded, but with no records in the index there is nothing it can lead to.
  EXPECT_EQ(FindAssocByExtension("TXT").record, 0);
  // The damaged file isn't taken for an empty store: saving at position 1 would otherwise
  // overwrite a record that is still readable.
  EXPECT_EQ(SaveAssocRecord(Assoc("New", 4), 1), DosError::kPathFileAccess);
  EXPECT_EQ(ReadHost(File("newassoc.dat")), damaged);
}

// Only the first sample has a wrong length; the others are exactly five bytes and have to be
// caught by their characters: a dot, a wildcard, blanks alone, a zero byte, a leading blank. While
// the table isn't loaded, adding, writing and removing are all refused.
TEST_F(AssocStore, DamagedExtensionFileGivesAnErrorAndIsNeverWrittenOver) {
  for (const std::string& damaged :
       {Entry("TXT", 2) + "DO", Entry("T.T", 2), Entry("*", 2), Entry("   ", 2),
        Entry(std::string("A\0B", 3), 2), Entry(" AB", 2)}) {
    WriteStore({Assoc("One", 2)}, damaged);
    EXPECT_EQ(LoadAssocIndex(3), DosError::kPathFileAccess);
    EXPECT_FALSE(g_assoc.extensions_loaded);
    EXPECT_EQ(g_assoc.extension_count, 0);
    EXPECT_EQ(AddExtension("DOC", 2), DosError::kPathFileAccess);
    EXPECT_EQ(WriteExtensionFile(), DosError::kPathFileAccess);
    EXPECT_EQ(RemoveAssoc(1), DosError::kPathFileAccess);
    EXPECT_EQ(ReadHost(File("ext.dat")), damaged);
    // The removal must give up before it rewrites the records, or the entries of the removed
    // association would stay behind in the damaged file.
    EXPECT_EQ(ReadHost(File("newassoc.dat")), Records({Assoc("One", 2)}));
  }
}

TEST_F(AssocStore, AStoreFileThatIsNotAFileIsAnError) {
  // Opening a directory as a file fails in a different way from a missing file, and must not lead
  // to a new empty store. The test asks just for some error, not a particular one.
  fs::create_directory(File("newassoc.dat"));
  EXPECT_NE(LoadAssocIndex(1), DosError::kNone);
  EXPECT_FALSE(g_assoc.records_loaded);
  EXPECT_TRUE(fs::is_directory(File("newassoc.dat")));
}

// The extension entries are rewritten before the records. With ext2.dat blocked nothing has
// changed yet; with assoc2.dat blocked the first step is already done, so the entry of One is gone
// while its record remains.
TEST_F(AssocStore, FailedRemovalKeepsBothFiles) {
  // A directory where a temporary must go makes the rewrite fail.
  for (const char* blocked : {"ext2.dat", "assoc2.dat"}) {
    std::vector<ItemRecord> records = {Assoc("One", 2), Assoc("Two", 4)};
    std::string entries = Entry("TXT", 2) + Entry("DOC", 4);
    WriteStore(records, entries);
    fs::create_directory(File(blocked));
    ASSERT_EQ(LoadAssocIndex(3), DosError::kNone);
    EXPECT_NE(RemoveAssoc(1), DosError::kNone) << blocked;
    EXPECT_EQ(ReadHost(File("newassoc.dat")), Records(records)) << blocked;
    if (std::string(blocked) == "ext2.dat") {
      EXPECT_EQ(ReadHost(File("ext.dat")), entries);
    } else {
      // The entries went first; the record stays, with no extension left
      // that a new association could pick up.
      EXPECT_EQ(ReadHost(File("ext.dat")), Entry("DOC", 4));
    }
    // The next round blocks the other temporary, so this obstacle has to go or the removal would
    // fail at the first step again.
    fs::remove(File(blocked));
  }
}

// A load that finds a store missing looks for its temporary, assoc2.dat or ext2.dat, before
// creating an empty file. Without that, a rewrite cut off between removing the old file and
// renaming the new one would lose the whole store.
TEST_F(AssocStore, InterruptedRewriteIsRecoveredFromItsTemporary) {
  // The store is gone and a complete temporary is beside it.
  std::string records = Records({Assoc("One", 2)});
  WriteHost(File("assoc2.dat"), records);
  WriteHost(File("ext2.dat"), Entry("TXT", 2));
  ASSERT_EQ(LoadAssocIndex(3), DosError::kNone);
  EXPECT_EQ(ReadHost(File("newassoc.dat")), records);
  EXPECT_EQ(ReadHost(File("ext.dat")), Entry("TXT", 2));
  EXPECT_FALSE(fs::exists(File("assoc2.dat")));
  EXPECT_EQ(FindAssocByExtension("TXT").title, "One");
}

TEST_F(AssocStore, PartialTemporaryIsNotTakenForTheStore) {
  // 300 bytes are less than one 522-byte record, so the temporary can't be a finished rewrite. The
  // store starts empty, and the fragment is kept.
  WriteHost(File("assoc2.dat"), Records({Assoc("One", 2)}).substr(0, 300));
  ASSERT_EQ(LoadAssocIndex(1), DosError::kNone);
  EXPECT_EQ(fs::file_size(File("newassoc.dat")), 0u);
  EXPECT_TRUE(fs::exists(File("assoc2.dat")));
}

TEST_F(AssocStore, RecordLimit) {
  std::vector<ItemRecord> records;
  // Identifiers run from 2001 to 3000, which leaves 2 free. The refusal of Extra below is
  // therefore due to the number of records and not to a clash of identifiers.
  for (int n = 1; n <= 1000; ++n)
    records.push_back(Assoc("A" + std::to_string(n), static_cast<int16_t>(n + 2000)));
  WriteStore(records, "");
  ASSERT_EQ(LoadAssocIndex(3), DosError::kNone);
  EXPECT_EQ(g_assoc.record_count, 1000);
  EXPECT_FALSE(g_assoc.records_cut);
  EXPECT_EQ(SaveAssocRecord(Assoc("Extra", 2), 1001), DosError::kTooManyFiles);
  EXPECT_EQ(fs::file_size(File("newassoc.dat")), 1000u * 522);

  // A store that somehow grew past the limit is read up to it and reported;
  // an edit in place keeps the records beyond.
  records.push_back(Assoc("Beyond", 4000));
  WriteStore(records, "");
  ASSERT_EQ(LoadAssocIndex(1), DosError::kNone);
  EXPECT_EQ(g_assoc.record_count, 1000);
  EXPECT_TRUE(g_assoc.records_cut);
  ItemRecord edited = records[0];
  edited.text[assoc_field::kTitle] = "Edited";
  ASSERT_EQ(SaveAssocRecord(edited, 1), DosError::kNone);
  // The edit at position 1 may change just the first 522 bytes. Record 1001 begins at offset 1000
  // * 522 = 522000 and must still be there, although the index doesn't know it.
  std::string file = ReadHost(File("newassoc.dat"));
  EXPECT_EQ(file.size(), 1001u * 522);
  EXPECT_EQ(file.substr(1000 * 522), RecordBytes(records[1000]));
}

TEST_F(AssocStore, ExtensionLimit) {
  std::string entries;
  // The letters repeat after 26 entries, but the identifier differs each time, so no two entries
  // are the same pair.
  for (int n = 0; n < 1000; ++n)
    entries += Entry(std::string(1, static_cast<char>('A' + n % 26)), static_cast<int16_t>(n));
  WriteStore({Assoc("One", 2)}, entries);
  ASSERT_EQ(LoadAssocIndex(3), DosError::kNone);
  EXPECT_EQ(g_assoc.extension_count, 1000);
  EXPECT_EQ(AddExtension("NEW", 2), DosError::kTooManyFiles);
  EXPECT_EQ(g_assoc.extension_count, 1000);

  WriteHost(File("ext.dat"), entries + Entry("ZZZ", 2));
  // Mode 2 reloads the extensions alone. With 1001 entries in the file the load still succeeds,
  // and extensions_cut tells that the table in memory is incomplete.
  ASSERT_EQ(LoadAssocIndex(2), DosError::kNone);
  EXPECT_TRUE(g_assoc.extensions_cut);
  EXPECT_EQ(g_assoc.extension_count, 1000);
  // Writing the table back would lose the entry beyond the limit.
  EXPECT_EQ(WriteExtensionFile(), DosError::kTooManyFiles);
  EXPECT_EQ(ReadHost(File("ext.dat")), entries + Entry("ZZZ", 2));
}

// ---- Upgrading 442-byte stores ---------------------------------------------

TEST_F(AssocStore, UpgradePadsTheOldFieldsTo80Characters) {
  // The second record covers the edge cases: a title that fills all 60 characters, so that no
  // blank marks its end, and an empty parameter field. Different icon seeds show whether the icons
  // stay with their records.
  std::string old = OldRecord("Editor", "edit.exe", "c:\\tools\\", "/n %", 2, 1) +
                    OldRecord(std::string(60, 'T'), "view.com", "d:\\", "", 4, 9);
  WriteHost(File("newassoc.dat"), old);
  ASSERT_EQ(UpgradeAssocStore(), DosError::kNone);
  std::string now = ReadHost(File("newassoc.dat"));
  ASSERT_EQ(now.size(), 1044u);
  auto padded = [](std::string text) {
    text.resize(80, ' ');
    return text;
  };
  for (int n = 0; n < 2; ++n) {
    std::string_view from(old.data() + n * 442, 442);
    std::string_view to(now.data() + n * 522, 522);
    EXPECT_EQ(to.substr(0, 198), from.substr(0, 198)) << "icon of record " << n + 1;
    for (int field = 0; field < 4; ++field) {
      // Each field moves further than the one before it: field 2 goes from offset 198 + 2 * 60 =
      // 318 to 198 + 2 * 80 = 358. The expected text is the old 60 characters with 20 blanks
      // added.
      EXPECT_EQ(std::string(to.substr(198 + field * 80, 80)),
                padded(std::string(from.substr(198 + field * 60, 60))))
          << "record " << n + 1 << " field " << field;
    }
    // The last four bytes are copied unchanged; they follow the fields at 198 + 240 = 438 in the
    // old form and at 198 + 320 = 518 in the new one.
    EXPECT_EQ(to.substr(518, 4), from.substr(438, 4)) << "identifier and mark";
  }
  EXPECT_FALSE(fs::exists(File("newasso2.dat")));
  ASSERT_EQ(LoadAssocIndex(3), DosError::kNone);
  EXPECT_EQ(RecordIds(), (std::vector<int16_t>{2, 4}));
  EXPECT_EQ(ReadAssocRecord(1).value.text[assoc_field::kParameters], "/n %");
}

// Two old records of 884 bytes become 1044 bytes, which the second call must recognize as the
// current form. Converting them again would shift every field after the icon.
TEST_F(AssocStore, UpgradeRunsOnlyOnceOnAFile) {
  WriteHost(File("newassoc.dat"), OldRecord("Editor", "edit.exe", "c:\\", "%", 2, 1) +
                                      OldRecord("Viewer", "view.exe", "c:\\", "%", 4, 2));
  ASSERT_EQ(UpgradeAssocStore(), DosError::kNone);
  std::string once = ReadHost(File("newassoc.dat"));
  // The shell stopped before saving its new version: the next start asks again.
  ASSERT_EQ(UpgradeAssocStore(), DosError::kNone);
  EXPECT_EQ(ReadHost(File("newassoc.dat")), once);
}

TEST_F(AssocStore, UpgradeLeavesCurrentAndEmptyStoresAlone) {
  std::string current = Records({Assoc("One", 2), Assoc("Two", 4)});
  WriteHost(File("newassoc.dat"), current);
  ASSERT_EQ(UpgradeAssocStore(), DosError::kNone);
  EXPECT_EQ(ReadHost(File("newassoc.dat")), current);

  // A missing store isn't an error here either: the upgrade creates an empty one.
  fs::remove(File("newassoc.dat"));
  ASSERT_EQ(UpgradeAssocStore(), DosError::kNone);
  EXPECT_TRUE(fs::exists(File("newassoc.dat")));
  EXPECT_EQ(fs::file_size(File("newassoc.dat")), 0u);
}

// 261 * 442 and 221 * 522 are the same length, the shortest above zero that both sizes divide. The
// size can't decide here, so ClassifyAssocStore has to look at the content, and a wrong answer
// would ruin the store in the upgrade.
TEST_F(AssocStore, UpgradeTellsTheFormsApartWhenBothLengthsFit) {
  // 115362 bytes are 261 old records and 221 current ones.
  std::string old;
  for (int n = 0; n < 261; ++n)
    old += OldRecord("T" + std::to_string(n), "p.exe", "c:\\", "%", static_cast<int16_t>(2 * n + 2),
                     static_cast<uint8_t>(n));
  std::string current;
  for (int n = 0; n < 221; ++n)
    current += RecordBytes(Assoc("T" + std::to_string(n), static_cast<int16_t>(2 * n + 2)));
  ASSERT_EQ(old.size(), current.size());
  EXPECT_EQ(ClassifyAssocStore(old), AssocStoreForm::kOld);
  EXPECT_EQ(ClassifyAssocStore(current), AssocStoreForm::kCurrent);

  WriteHost(File("newassoc.dat"), current);
  ASSERT_EQ(UpgradeAssocStore(), DosError::kNone);
  EXPECT_EQ(ReadHost(File("newassoc.dat")), current);
  WriteHost(File("newassoc.dat"), old);
  ASSERT_EQ(UpgradeAssocStore(), DosError::kNone);
  // All 261 records are converted, so the file grows from 115362 to 136242 bytes.
  EXPECT_EQ(fs::file_size(File("newassoc.dat")), 261u * 522);
}

// One closing 0x1A, the DOS end-of-file character, is accepted after the old records and dropped
// in the conversion: 885 bytes become 2 * 522 = 1044.
TEST_F(AssocStore, UpgradeTakesAnOldStoreClosedWithAnEndOfFileByte) {
  std::string old = OldRecord("Editor", "edit.exe", "c:\\", "%", 2, 1) +
                    OldRecord("Viewer", "view.exe", "d:\\", "/r %", 4, 2);
  WriteHost(File("newassoc.dat"), old + "\x1A");
  EXPECT_EQ(ClassifyAssocStore(old + "\x1A"), AssocStoreForm::kOld);
  ASSERT_EQ(UpgradeAssocStore(), DosError::kNone);
  EXPECT_EQ(fs::file_size(File("newassoc.dat")), 2u * 522);
  ASSERT_EQ(LoadAssocIndex(3), DosError::kNone);
  EXPECT_EQ(RecordIds(), (std::vector<int16_t>{2, 4}));
  EXPECT_EQ(ReadAssocRecord(2).value.text[assoc_field::kParameters], "/r %");
  // Any other trailing byte is damage, and the file is left as it was.
  WriteHost(File("newassoc.dat"), old + "x");
  EXPECT_EQ(UpgradeAssocStore(), DosError::kPathFileAccess);
  EXPECT_EQ(ReadHost(File("newassoc.dat")), old + "x");
}

TEST_F(AssocStore, UpgradeRefusesAFileInNeitherForm) {
  std::string old_with_mark = OldRecord("Editor", "edit.exe", "c:\\", "%", 2, 1);
  // Offset 440 is the first of the two zero bytes after the identifier. The length still fits one
  // old record, so this sample is refused for its content, while the other two have lengths that
  // fit neither form.
  old_with_mark[440] = 1;
  for (const std::string& damaged : {OldRecord("Editor", "edit.exe", "c:\\", "%", 2, 1) + "tail",
                                     old_with_mark, std::string(300, 'x')}) {
    WriteHost(File("newassoc.dat"), damaged);
    EXPECT_EQ(UpgradeAssocStore(), DosError::kPathFileAccess);
    EXPECT_EQ(ReadHost(File("newassoc.dat")), damaged);
  }
}

TEST_F(AssocStore, FailedUpgradeKeepsTheOldStoreForTheNextTry) {
  std::string old = OldRecord("Editor", "edit.exe", "c:\\", "%", 2, 1);
  WriteHost(File("newassoc.dat"), old);
  // A directory in the place of the temporary makes the conversion fail before the store itself is
  // replaced, so the old bytes remain and a later call can start over.
  fs::create_directory(File("newasso2.dat"));
  EXPECT_NE(UpgradeAssocStore(), DosError::kNone);
  EXPECT_EQ(ReadHost(File("newassoc.dat")), old);
  fs::remove(File("newasso2.dat"));
  ASSERT_EQ(UpgradeAssocStore(), DosError::kNone);
  EXPECT_EQ(fs::file_size(File("newassoc.dat")), 522u);
}

// ---- The store shipped with the installation ---------------------------------

class ShippedStore : public AssocStore {
 protected:
  // The base SetUp runs first because it creates the empty program directory the files are copied
  // into. A failed load here is fatal, and GoogleTest then skips the body of the test.
  void SetUp() override {
    AssocStore::SetUp();
    for (const char* name : {"newassoc.dat", "ext.dat"})
      fs::copy_file(fs::path(ORVANE_BUILD_DATA) / name, File(name));
    ASSERT_EQ(LoadAssocIndex(3), DosError::kNone);
  }
};

// Names go through AssocExtensionOf first, so long extensions are found by their first three
// letters: photo.jpeg as JPE and index.html as HTM. ARCHIVE.TAR.GZ is looked up as TAR, whereas
// log.gz reaches the entry for GZ.
TEST_F(ShippedStore, LooksUpTheCommonFileTypes) {
  struct Case {
    const char* file;
    const char* title;
  } cases[] = {
      {"README.TXT", "Text file"},   {"notes.md", "Text file"},  {"main.c", "Text file"},
      {"photo.jpeg", "Image"},       {"logo.PNG", "Image"},      {"manual.pdf", "PDF document"},
      {"index.html", "Web page"},    {"src.zip", "Zip archive"}, {"ARCHIVE.TAR.GZ", "Tar archive"},
      {"backup.tgz", "Tar archive"}, {"log.gz", "Gzip file"},
  };
  for (const Case& c : cases) {
    AssocMatch match = FindAssocByExtension(AssocExtensionOf(c.file));
    EXPECT_NE(match.record, 0) << c.file;
    EXPECT_EQ(match.title, c.title) << c.file;
  }
  EXPECT_EQ(FindAssocByExtension(AssocExtensionOf("program")).record, 0);
  EXPECT_EQ(FindAssocByExtension(AssocExtensionOf("data.xyz")).record, 0);
}

TEST_F(ShippedStore, FollowsTheStoreRules) {
  ASSERT_GT(g_assoc.record_count, 0);
  std::set<int16_t> ids;
  std::set<std::string> titles;
  std::string file = ReadHost(File("newassoc.dat"));
  for (int n = 1; n <= g_assoc.record_count; ++n) {
    Result<ItemRecord> record = ReadAssocRecord(n);
    ASSERT_TRUE(record.ok());
    const ItemRecord& r = record.value;
    EXPECT_EQ(r.key % 2, 0) << n;
    EXPECT_GT(r.key, 0) << n;
    EXPECT_TRUE(ids.insert(r.key).second) << "identifier " << r.key << " twice";
    std::string title = r.text[assoc_field::kTitle];
    // Titles are compared in capitals because FindAssocByTitle ignores case. The cast to unsigned
    // char is needed since toupper is undefined for negative values other than EOF.
    for (char& c : title)
      c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_TRUE(titles.insert(title).second) << title;
    EXPECT_EQ(r.mark, 0);
    EXPECT_EQ(r.icon[0], 18);  // an 18 x 16 image block
    EXPECT_EQ(r.icon[2], 16);
    const std::string& directory = r.text[assoc_field::kDirectory];
    ASSERT_FALSE(directory.empty());
    // Directory and program are joined without a separator, so a directory lacking its backslash
    // would never match in FindAssocByProgram.
    EXPECT_EQ(directory.back(), '\\');
    EXPECT_FALSE(r.text[assoc_field::kProgram].empty());
  }
  std::string entries = ReadHost(File("ext.dat"));
  ASSERT_EQ(entries.size() % 5, 0u);
  // Checks the raw file, since the index holds extensions in small letters. Just the first three
  // bytes of an entry are letters; the other two are the identifier.
  for (size_t at = 0; at < entries.size(); at += 5) {
    for (size_t i = 0; i < 3; ++i)
      EXPECT_FALSE(std::islower(static_cast<unsigned char>(entries[at + i]))) << at;
  }
  for (int n = 0; n < g_assoc.extension_count; ++n)
    EXPECT_EQ(ids.count(g_assoc.extensions[static_cast<size_t>(n)].id), 1u);
  // The first free number can be 2 * count + 2 only if the identifiers are 2, 4 and so on without
  // a gap: three records must hold 2, 4 and 6 to give 8.
  EXPECT_EQ(NewAssocId(), static_cast<int16_t>(2 * g_assoc.record_count + 2));
  EXPECT_EQ(ClassifyAssocStore(file), AssocStoreForm::kCurrent);
}

}  // namespace
