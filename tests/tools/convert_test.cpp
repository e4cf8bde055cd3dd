#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assoc/store.h"
#include "common/settings.h"
#include "tests/tools/tools_fixture.h"
#include "tools/convert/convert.h"
#include "tools/convert/old_list.h"

namespace {

std::string Padded(std::string text, size_t size, char pad = ' ') {
  text.resize(size, pad);
  return text;
}

std::string Int16Bytes(int value) {
  const auto bits = static_cast<uint16_t>(value);
  return {static_cast<char>(bits & 0xFF), static_cast<char>(bits >> 8)};
}

// One record of "assoc.dat" as the old list stores it.
std::string OldRecord(int id, const std::string& title, const std::string& program = "edit.exe",
                      const std::string& directory = "c:\\tools\\",
                      const std::string& parameters = "%") {
  return Int16Bytes(id) + Padded(title, 33) + Padded(program, 12) + Padded(directory, 90) +
         Padded(parameters, 90);
}

// An icon's image block whose bytes all say which record it belongs to.
std::string IconData(int n) {
  std::string data = {18, 0, 16, 0};
  for (size_t i = 4; i < kItemIconSize; ++i)
    data.push_back(static_cast<char>(n * 16 + i % 16));
  return data;
}

// One 205-byte block of "AssocIco.dat": the memory-image header and the data.
std::string IconBlock(int n, int length = 198) {
  return "\xFD" + Int16Bytes(0xB800) + Int16Bytes(0) + Int16Bytes(length) + IconData(n);
}

TEST(OldList, IconBlocksLieBackToBackFromTheStart) {
  // A file laid out as the list's description says: 205-byte blocks, block
  // n holding the icon of record n.
  std::string file;
  for (int n = 1; n <= 3; ++n)
    file += IconBlock(n);
  ASSERT_EQ(file.size(), 3 * kIconBlockSize);
  for (long n = 1; n <= 3; ++n) {
    // The old program's place, 205 n - 1, is the last byte of block n: no
    // memory image starts there, so every icon would come out empty.
    EXPECT_NE(static_cast<uint8_t>(file[static_cast<size_t>(205 * n - 1)]), kIconImageMark);
    EXPECT_EQ(IconBlockOffset(n), static_cast<size_t>(205 * (n - 1)));
    IconBytes icon = IconOfRecord(file, n);
    EXPECT_EQ(std::string(icon.begin(), icon.end()), IconData(static_cast<int>(n))) << n;
  }
}

TEST(OldList, IconsThatCannotBeLoadedAreEmpty) {
  const IconBytes zero{};
  std::string not_an_image = IconBlock(1);
  not_an_image[0] = 'x';
  struct Case {
    const char* label;
    std::string file;
    long record;
  };
  const std::vector<Case> cases = {
      {"no file", "", 1},
      {"past the end", IconBlock(1), 2},
      {"cut short", IconBlock(1).substr(0, 150), 1},
      {"no memory image", not_an_image, 1},
  };
  for (const Case& k : cases)
    EXPECT_EQ(IconOfRecord(k.file, k.record), zero) << k.label;
  // The length word says how much is taken; never more than 198 bytes.
  IconBytes short_icon = IconOfRecord(IconBlock(1, 10), 1);
  EXPECT_EQ(std::string(short_icon.begin(), short_icon.begin() + 10), IconData(1).substr(0, 10));
  EXPECT_EQ(std::string(short_icon.begin() + 10, short_icon.end()), std::string(188, '\0'));
  IconBytes long_icon = IconOfRecord(IconBlock(1, 4000), 1);
  EXPECT_EQ(std::string(long_icon.begin(), long_icon.end()), IconData(1));
}

TEST(OldList, EmptyTitles) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {Padded("Word", 33), false},
      {Padded("  Word", 33), false},
      {std::string(33, ' '), true},
      {std::string(33, '\0'), true},
      {"\0Word" + std::string(28, ' '), true},
      {"   " + std::string(30, '\0'), true},
  };
  for (const auto& [title, empty] : cases) {
    OldListRecord record;
    record.title = title;
    EXPECT_EQ(IsEmptyOldListRecord(record), empty) << "[" << title << "]";
  }
}

TEST(OldList, NewRecordsAreTheStoresOldForm) {
  const std::string directory = "c:\\" + std::string(87, 'd');
  OldListRecord record =
      DecodeOldListRecord(OldRecord(-7, Padded("Thirty-three characters of title", 33, '!'),
                                    "program1.exe", directory, std::string(90, 'p')));
  EXPECT_EQ(record.id, -7);
  std::string bytes = NewRecordOf(record, IconOfRecord(IconBlock(4), 1));
  ASSERT_EQ(bytes.size(), kOldAssocRecordSize);
  EXPECT_EQ(bytes.substr(0, 198), IconData(4));
  EXPECT_EQ(bytes.substr(198, 60), Padded("Thirty-three characters of title!", 60));
  EXPECT_EQ(bytes.substr(258, 60), Padded("program1.exe", 60));
  EXPECT_EQ(bytes.substr(318, 60), directory.substr(0, 60));
  EXPECT_EQ(bytes.substr(378, 60), std::string(60, 'p'));
  EXPECT_EQ(bytes.substr(438, 4), Int16Bytes(-7) + Int16Bytes(0));
  EXPECT_EQ(NewTitleField(record), bytes.substr(198, 60));
}

// ---------------------------------------------------------------------------
// The program
// ---------------------------------------------------------------------------

int g_key = -1;
int g_key_reads = 0;
int ScriptedKey() {
  ++g_key_reads;
  return g_key;
}

class ConvertProgram : public ToolsTest {
 protected:
  void SetUp() override {
    ToolsTest::SetUp();
    ResetSharedSettings();
    g_key = -1;
    g_key_reads = 0;
  }
  int Run(const std::string& tail = "") { return RunConvert(tail, &ScriptedKey, output_.stream()); }
  // The list of five records and a partial sixth: two converted records in a
  // row, a blank title, a record never written, one more converted.
  void WriteOldList(const fs::path& directory) {
    std::string list = OldRecord(4, "Word Processor", "wp.exe", "c:\\wp\\", "%") +
                       OldRecord(9, "Spreadsheet", "sheet.exe", "c:\\office\\sheet\\", "/s %") +
                       OldRecord(12, "") + std::string(227, '\0') +
                       OldRecord(2, "Paint", "paint.com", "d:\\art\\", "");
    WriteHostFile(directory / "assoc.dat", list + std::string(100, 'x'));
    std::string icons;
    for (int n = 1; n <= 5; ++n)
      icons += IconBlock(n);
    WriteHostFile(directory / "AssocIco.dat", icons);
  }
  CapturedOutput output_;
};

TEST_F(ConvertProgram, EveryRecordIsConvertedOrReported) {
  WriteOldList(work_);
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(output_.Text(), "Converted " + Padded("Word Processor", 60) + "\n" + "Converted " +
                                Padded("Spreadsheet", 60) + "\n" + "Skipped " +
                                std::string(33, ' ') + "\n" + "Skipped " + std::string(33, ' ') +
                                "\n" + "Converted " + Padded("Paint", 60) + "\n" +
                                "The last 100 bytes of ASSOC.DAT are no whole record; they were "
                                "left out.\n"
                                "3 of 5 records converted into NEWASSOC.DAT.\n");
  const std::string store = ReadHostFile(work_ / "newassoc.dat");
  ASSERT_EQ(store.size(), 3 * kOldAssocRecordSize);
  EXPECT_EQ(ClassifyAssocStore(store), AssocStoreForm::kOld);
  // Identifiers are carried over; the icons are those of records 1, 2, 5.
  const std::vector<std::pair<int, int>> id_and_icon = {{4, 1}, {9, 2}, {2, 5}};
  for (size_t n = 0; n < id_and_icon.size(); ++n) {
    const std::string record = store.substr(n * kOldAssocRecordSize, kOldAssocRecordSize);
    EXPECT_EQ(record.substr(438, 2), Int16Bytes(id_and_icon[n].first)) << n;
    EXPECT_EQ(record.substr(0, 198), IconData(id_and_icon[n].second)) << n;
  }
  // No scratch file, nothing but the store.
  EXPECT_EQ(NamesIn(work_),
            (std::vector<std::string>{"AssocIco.dat", "assoc.dat", "newassoc.dat"}));
  EXPECT_TRUE(NamesIn(temp_).empty());

  // The shell takes the records over in the current form.
  g_settings.program_directory = "C:\\work\\";
  ResetAssocIndex();
  ASSERT_EQ(UpgradeAssocStore(), DosError::kNone);
  ASSERT_EQ(LoadAssocIndex(3), DosError::kNone);
  ASSERT_EQ(g_assoc.record_count, 3);
  Result<ItemRecord> sheet = ReadAssocRecord(2);
  ASSERT_TRUE(sheet.ok());
  EXPECT_EQ(sheet.value.text[0], "Spreadsheet");
  EXPECT_EQ(sheet.value.text[1], "sheet.exe");
  EXPECT_EQ(sheet.value.text[2], "c:\\office\\sheet\\");
  EXPECT_EQ(sheet.value.text[3], "/s %");
  EXPECT_EQ(sheet.value.key, 9);
}

TEST_F(ConvertProgram, WithoutIconsTheRecordsGetEmptyIcons) {
  WriteOldList(work_);
  fs::remove(work_ / "AssocIco.dat");
  EXPECT_EQ(Run(), 0);
  const std::string store = ReadHostFile(work_ / "newassoc.dat");
  ASSERT_EQ(store.size(), 3 * kOldAssocRecordSize);
  for (size_t n = 0; n < 3; ++n)
    EXPECT_EQ(store.substr(n * kOldAssocRecordSize, 198), std::string(198, '\0')) << n;
}

TEST_F(ConvertProgram, MissingList) {
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(output_.Text(),
            "Error!  Could not find ASSOC.DAT, it must be in the current directory.\n");
  EXPECT_TRUE(NamesIn(work_).empty());
}

TEST_F(ConvertProgram, AnExistingStoreIsReplacedOnlyWhenTheAnswerIsYes) {
  const std::string warning =
      "!!!!!!!!!!!!!!!!!!!!!!!!!!! WARNING !!!!!!!!!!!!!!!!!!!!!!!!\n\n"
      "  If you answer yes, you will lose any current assocations!!\n\n" +
      std::string(61, '!') + "\nNEWASSOC.DAT already exists, overwrite? (y/n)";
  WriteOldList(work_);
  const std::string list = ReadHostFile(work_ / "assoc.dat");
  for (int key : std::vector<int>{'n', 'N', 'q', '\r', -1}) {
    WriteHostFile(work_ / "newassoc.dat", "current");
    CapturedOutput output;
    g_key = key;
    EXPECT_EQ(RunConvert("", &ScriptedKey, output.stream()), 0);
    EXPECT_EQ(output.Text(), warning + " No\n") << key;
    EXPECT_EQ(ReadHostFile(work_ / "newassoc.dat"), "current");
    EXPECT_EQ(ReadHostFile(work_ / "assoc.dat"), list);
  }
  for (int key : {'y', 'Y'}) {
    fs::remove(work_ / "newassoc.dat.old");
    WriteHostFile(work_ / "newassoc.dat", "current");
    CapturedOutput output;
    g_key = key;
    EXPECT_EQ(RunConvert("", &ScriptedKey, output.stream()), 0);
    const std::string text = output.Text();
    EXPECT_EQ(text.substr(0, warning.size() + 5), warning + " Yes\n");
    EXPECT_NE(text.find("The old NEWASSOC.DAT is kept as newassoc.dat.old."), std::string::npos);
    EXPECT_EQ(ReadHostFile(work_ / "newassoc.dat").size(), 3 * kOldAssocRecordSize);
    EXPECT_EQ(ReadHostFile(work_ / "newassoc.dat.old"), "current");
  }
}

TEST_F(ConvertProgram, TheDirectoryArgumentNamesEveryFile) {
  fs::create_directories(root_ / "old");
  WriteOldList(root_ / "old");
  // Files of the current directory are not looked at.
  WriteHostFile(work_ / "newassoc.dat", "current here");
  WriteHostFile(work_ / "orvane.ini", "18.6\r\n");
  WriteHostFile(root_ / "old" / "orvane.ini", "12\r\n");
  EXPECT_EQ(Run("C:\\old"), 0);
  EXPECT_EQ(g_key_reads, 0);
  EXPECT_EQ(ReadHostFile(root_ / "old" / "newassoc.dat").size(), 3 * kOldAssocRecordSize);
  EXPECT_EQ(ReadHostFile(work_ / "newassoc.dat"), "current here");
  // The same through a host path, now with the store there: the question.
  CapturedOutput output;
  g_key = 'n';
  EXPECT_EQ(RunConvert((root_ / "old").string() + "/", &ScriptedKey, output.stream()), 0);
  EXPECT_EQ(g_key_reads, 1);
  CapturedOutput missing;
  EXPECT_EQ(RunConvert("C:\\nowhere", &ScriptedKey, missing.stream()), kConvertFileError);
  EXPECT_EQ(missing.Text(), "Error!  Could not find the directory C:\\nowhere.\n");
  CapturedOutput no_list;
  EXPECT_EQ(RunConvert("C:\\temp", &ScriptedKey, no_list.stream()), 0);
  EXPECT_EQ(no_list.Text(), "Error!  Could not find ASSOC.DAT, it must be in C:\\temp.\n");
}

TEST_F(ConvertProgram, ACurrentConfigurationBesideIsRefused) {
  WriteOldList(work_);
  struct Case {
    std::string first_line;
    int code;
  };
  const std::vector<Case> cases = {
      {"18.6", kConvertRefused},
      {"18.1", kConvertRefused},
      {"19", kConvertRefused},
      {"18.0", 0},
      {"13", 0},
      {"12", 0},
  };
  for (const Case& k : cases) {
    fs::remove(work_ / "newassoc.dat");
    WriteHostFile(work_ / "orvane.ini", k.first_line + "\r\ngrp\r\n");
    CapturedOutput output;
    EXPECT_EQ(RunConvert("", &ScriptedKey, output.stream()), k.code) << k.first_line;
    EXPECT_EQ(fs::exists(work_ / "newassoc.dat"), k.code == 0) << k.first_line;
    if (k.code != 0) {
      const std::string text = output.Text();
      EXPECT_EQ(text.substr(0, 42), "Error!  ORVANE.INI beside ASSOC.DAT is of ") << text;
      EXPECT_NE(text.find("OV12TO13"), std::string::npos);
    }
  }
}

TEST_F(ConvertProgram, TitlesReachTheTerminalWithoutControlCharacters) {
  WriteHostFile(work_ / "assoc.dat", OldRecord(2, "Bad\x1b]2;owned\x07title") +
                                         OldRecord(4, std::string("\0\x1b[2J", 5)));
  EXPECT_EQ(Run(), 0);
  const std::string text = output_.Text();
  EXPECT_EQ(text.find('\x1b'), std::string::npos);
  EXPECT_EQ(text.find('\x07'), std::string::npos);
  EXPECT_NE(text.find("Converted Bad ]2;owned title"), std::string::npos);
  // The record itself keeps its bytes.
  EXPECT_EQ(ReadHostFile(work_ / "newassoc.dat").substr(198, 18), "Bad\x1b]2;owned\x07title");
}

}  // namespace
