/*
 * Pins the fixed 522-byte item record, first in memory and then in a file. Icon bytes come first,
 * four 80-byte text fields follow from offset 198, and two 16-bit numbers, key and mark, close the
 * record at 518 and 520. The in-memory tests encode and decode without any file; the fixture's
 * tests write records by number to a temporary drive C and read them back. Sample records carry a
 * different value in each number and in the filled texts, so swapped or shifted fields are
 * noticed.
 */
#include "common/item_record.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/dos.h"

namespace {

// The texts cover a short value, a path, an empty value and one that fills its field with no
// padding left.
ItemRecord SampleRecord() {
  ItemRecord record;
  // Starting at 1 with a step of 7, modulo 256, neighbouring bytes always differ, so an icon
  // shifted by one byte fails the comparison.
  for (size_t i = 0; i < kItemIconSize; ++i)
    record.icon[i] = static_cast<uint8_t>(i * 7 + 1);
  record.text = {"First", "C:\\TOOLS\\EDIT.EXE", "", std::string(80, 'z')};
  record.key = 0x1234;
  record.mark = -2;
  return record;
}

TEST(ItemRecord, LayoutByteForByte) {
  ItemRecordBytes bytes = EncodeItemRecord(SampleRecord());
  for (size_t i = 0; i < kItemIconSize; ++i) {
    ASSERT_EQ(bytes[i], static_cast<uint8_t>(i * 7 + 1)) << "icon byte " << i;
  }
  auto field = [&](size_t offset) {
    return std::string(reinterpret_cast<const char*>(bytes.data()) + offset, 80);
  };
  // The fields start 80 bytes apart, at 198, 278, 358 and 438, and are padded with blanks, not
  // zeros: "First" takes 5 bytes and 75 blanks follow.
  EXPECT_EQ(field(198), "First" + std::string(75, ' '));
  EXPECT_EQ(field(278), "C:\\TOOLS\\EDIT.EXE" + std::string(63, ' '));
  EXPECT_EQ(field(358), std::string(80, ' '));
  EXPECT_EQ(field(438), std::string(80, 'z'));
  EXPECT_EQ(bytes[518], 0x34);  // key, low byte first
  EXPECT_EQ(bytes[519], 0x12);
  // As a 16-bit two's complement number -2 is 0xFFFE, stored low byte first like the key.
  EXPECT_EQ(bytes[520], 0xFE);  // mark -2
  EXPECT_EQ(bytes[521], 0xFF);
}

TEST(ItemRecord, DecodeGivesBackTheRecord) {
  ItemRecord record = SampleRecord();
  // The two ends of the signed 16-bit range, where a wrong sign extension or byte order would
  // show.
  record.key = -32768;
  record.mark = 32767;
  ItemRecord back = DecodeItemRecord(EncodeItemRecord(record));
  EXPECT_EQ(back.icon, record.icon);
  EXPECT_EQ(back.text, record.text);
  EXPECT_EQ(back.key, -32768);
  EXPECT_EQ(back.mark, 32767);
}

TEST(ItemRecord, DecodeDropsBlankAndZeroPadding) {
  ItemRecordBytes zeros{};
  ItemRecord from_zeros = DecodeItemRecord(zeros);
  for (const std::string& text : from_zeros.text)
    EXPECT_EQ(text, "");
  EXPECT_EQ(from_zeros.key, 0);

  ItemRecordBytes bytes{};
  std::string text = "  two words  ";
  // Offset 278 is the second text. Its 13 characters end in two blanks and are followed by 67 zero
  // bytes; decoding has to strip the zeros and then the blanks, but keep the leading blanks.
  std::copy(text.begin(), text.end(), bytes.begin() + 278);
  ItemRecord record = DecodeItemRecord(bytes);
  EXPECT_EQ(record.text[1], "  two words");
}

TEST(ItemRecord, LongTextIsCutTo80AndStaysInItsField) {
  ItemRecord record;
  record.text[0] = std::string(100, 'a');  // set directly, past the limit
  // SetRecordText cuts at once, while text[0] above was assigned past it and still holds 100
  // characters, so encoding must cut as well.
  SetRecordText(record, 1, std::string(90, 'b'));
  EXPECT_EQ(record.text[1].size(), 80u);
  ItemRecordBytes bytes = EncodeItemRecord(record);
  // 277 is the last byte of the first field (198 + 79). An uncut first text would run on over 278,
  // and an uncut second text over 358, which has to be the padding of the empty third field.
  EXPECT_EQ(bytes[277], 'a');
  EXPECT_EQ(bytes[278], 'b');
  EXPECT_EQ(bytes[358], ' ');
  EXPECT_EQ(DecodeItemRecord(bytes).text[0], std::string(80, 'a'));
}

TEST(ItemRecord, TextAccessors) {
  ItemRecord record;
  SetRecordText(record, 2, "name   ");
  EXPECT_EQ(RecordText(record, 2), "name");
  EXPECT_EQ(record.text[2], "name");
  // Valid indexes are 0 to 3. Outside them a write is ignored and a read gives an empty text; the
  // loop at the end checks that no neighbouring text was changed instead.
  SetRecordText(record, 4, "ignored");
  SetRecordText(record, -1, "ignored");
  EXPECT_EQ(RecordText(record, 4), "");
  EXPECT_EQ(RecordText(record, -1), "");
  for (const std::string& text : {record.text[0], record.text[1], record.text[3]}) {
    EXPECT_EQ(text, "");
  }
}

// Maps a new temporary directory as drive C for each test, so record files start out absent.
class ItemRecordFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "ov_item_record_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    setenv("ORVANE_DRIVES", ("C=" + root_.string()).c_str(), 1);
    ResetDosState();
    LoadDriveMap();
  }
  void TearDown() override {
    ResetDosState();
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  std::filesystem::path root_;
};

// Derives each field from n, with mark negated so that it can't be mistaken for key. The icon byte
// holds n only up to 255.
ItemRecord Numbered(int n) {
  ItemRecord record;
  SetRecordText(record, 0, "record " + std::to_string(n));
  record.key = static_cast<int16_t>(n);
  record.mark = static_cast<int16_t>(-n);
  record.icon[0] = static_cast<uint8_t>(n);
  return record;
}

TEST_F(ItemRecordFile, RecordsAreCountedFromOne) {
  Result<int> handle = OpenFile("C:\\list.dat", OpenMode::kReadWrite);
  ASSERT_TRUE(handle.ok());
  ASSERT_EQ(WriteItemRecord(handle.value, 1, Numbered(1)), DosError::kNone);
  // Record 3 goes in before record 2, so the position has to come from the record number and not
  // from the end of the file. The gap this leaves is filled by the next write.
  ASSERT_EQ(WriteItemRecord(handle.value, 3, Numbered(3)), DosError::kNone);
  ASSERT_EQ(WriteItemRecord(handle.value, 2, Numbered(2)), DosError::kNone);
  Result<long> count = ItemRecordCount(handle.value);
  ASSERT_TRUE(count.ok());
  EXPECT_EQ(count.value, 3);
  for (int n = 1; n <= 3; ++n) {
    ItemRecord record;
    ASSERT_EQ(ReadItemRecord(handle.value, n, record), DosError::kNone);
    EXPECT_EQ(record.text[0], "record " + std::to_string(n));
    EXPECT_EQ(record.key, n);
    EXPECT_EQ(record.mark, -n);
    EXPECT_EQ(record.icon[0], n);
  }
  ASSERT_EQ(CloseFile(handle.value), DosError::kNone);

  // The third record starts at byte 1044 of the file.
  EXPECT_EQ(std::filesystem::file_size(root_ / "list.dat"), 3 * kItemRecordSize);
  std::ifstream in(root_ / "list.dat", std::ios::binary);
  // Record n starts at (n - 1) * 522, and its first text lies 198 bytes further on: 1044 + 198 =
  // 1242 for record 3.
  in.seekg(2 * 522 + 198);
  std::string text(8, '\0');
  in.read(text.data(), 8);
  EXPECT_EQ(text, "record 3");
}

TEST_F(ItemRecordFile, PartialRecordAtTheEndIsNotCounted) {
  {
    std::ofstream out(root_ / "part.dat", std::ios::binary);
    // 1144 bytes hold two whole records and 100 bytes of a third, and the count rounds down.
    out << std::string(2 * kItemRecordSize + 100, ' ');
  }
  Result<int> handle = OpenFile("C:\\part.dat", OpenMode::kRead);
  ASSERT_TRUE(handle.ok());
  EXPECT_EQ(ItemRecordCount(handle.value).value, 2);
  // Reading past the end gives an empty record, as a record read does.
  ItemRecord record = Numbered(9);
  // The record is filled beforehand, so the empty text and zero key below prove that the read
  // clears it. Record 5 would start at byte 2088, past the end of the file.
  EXPECT_EQ(ReadItemRecord(handle.value, 5, record), DosError::kNone);
  EXPECT_EQ(record.text[0], "");
  EXPECT_EQ(record.key, 0);
  // Numbering starts at 1; number 0 would mean an offset of -522, so both directions refuse it.
  EXPECT_EQ(ReadItemRecord(handle.value, 0, record), DosError::kInternal);
  EXPECT_EQ(WriteItemRecord(handle.value, 0, record), DosError::kInternal);
  CloseFile(handle.value);
}

}  // namespace
