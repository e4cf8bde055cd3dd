#pragma once
// The association list of the oldest versions and its conversion into
// records of an association store.
//
// "assoc.dat": records of 227 bytes back to back, no header, record n (from
// 1) at byte (n - 1) * 227; text fields padded on the right with blanks, an
// unused record perhaps all zero bytes:
//   offset   0  identifier, signed 16-bit
//   offset   2  title, 33 characters
//   offset  35  program file name, 12 characters
//   offset  47  directory, 90 characters
//   offset 137  parameters, 90 characters
//
// "AssocIco.dat": 205-byte blocks back to back, the icon of record n in block
// n. A block is a memory-image file: the byte 0xFD, three 16-bit words
// (segment, offset, length of the data), then the data: the 198 bytes of the
// icon's image block.
//
// The new record is the store's old 442-byte form (EncodeOldAssocRecord):
// the title padded to 60, the program padded to 60, the first 60 characters
// of directory and parameters, the identifier unchanged, a mark of 0.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/item_record.h"

inline constexpr size_t kOldListRecordSize = 227;
inline constexpr size_t kOldListTitleSize = 33;
inline constexpr size_t kOldListProgramSize = 12;
inline constexpr size_t kOldListTextSize = 90;
inline constexpr size_t kIconBlockSize = 205;
inline constexpr size_t kIconImageHeaderSize = 7;
inline constexpr uint8_t kIconImageMark = 0xFD;

using IconBytes = std::array<uint8_t, kItemIconSize>;

// One old record, its text fields as stored (padding included).
struct OldListRecord {
  int16_t id = 0;
  std::string title;       // 33 bytes
  std::string program;     // 12 bytes
  std::string directory;   // 90 bytes
  std::string parameters;  // 90 bytes
};

// `bytes` holds at least kOldListRecordSize bytes.
OldListRecord DecodeOldListRecord(std::string_view bytes);
// A record whose title, leading blanks left out, is empty or begins with
// the character of code 0 holds no association.
bool IsEmptyOldListRecord(const OldListRecord& record);

// Where the icon of record n (from 1) begins in "AssocIco.dat": block n of
// the blocks laid back to back from the start of the file.
size_t IconBlockOffset(long record_number);
// The icon of record n: the data of its block, as many bytes as the block's
// length word gives and at most 198; the rest zero bytes. All zero bytes when
// the file is missing (empty), too short or the block is no memory image.
IconBytes IconOfRecord(std::string_view icon_file, long record_number);

// The new record (442 bytes) of an old record with its icon.
std::string NewRecordOf(const OldListRecord& record, const IconBytes& icon);
// Text field 0 of the new record as it is stored: the title padded to 60.
std::string NewTitleField(const OldListRecord& record);
