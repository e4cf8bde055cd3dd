#pragma once
// ItemRecord: the general 522-byte record of list stores, association records
// and file lists. Little-endian, fields in this order:
//   offset   0  icon, 198 bytes (an 18 x 16 image block, 196 used, 2 spare)
//   offset 198  text field 1, 80 characters padded with blanks
//   offset 278  text field 2
//   offset 358  text field 3
//   offset 438  text field 4
//   offset 518  key, signed 16-bit
//   offset 520  mark, signed 16-bit

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos_error.h"

inline constexpr size_t kItemRecordSize = 522;
inline constexpr size_t kItemIconSize = 198;
inline constexpr size_t kItemTextSize = 80;
inline constexpr size_t kItemTextCount = 4;

struct ItemRecord {
  std::array<uint8_t, kItemIconSize> icon{};
  std::array<std::string, kItemTextCount> text;  // kept without the padding blanks
  int16_t key = 0;
  int16_t mark = 0;
};

using ItemRecordBytes = std::array<uint8_t, kItemRecordSize>;

// Text longer than 80 characters is cut to 80; shorter text is padded with
// blanks.
ItemRecordBytes EncodeItemRecord(const ItemRecord& record);
// Trailing blanks (and zero bytes, as in a record never written) of each text
// field are removed.
ItemRecord DecodeItemRecord(const ItemRecordBytes& bytes);
// Text field n (0-3), trailing blanks removed; "" for any other n.
std::string_view RecordText(const ItemRecord& record, int n);
// Sets text field n (0-3), cut to 80 and without trailing blanks, as it reads
// back from a file. Any other n is ignored.
void SetRecordText(ItemRecord& record, int n, std::string_view text);

// Records counted from 1 in an open file (platform/dos.h handles), record n at
// byte (n - 1) * 522. Reading a record at or past the end of the file gives
// the missing bytes as zeros, as a DOS record read does. A number below 1 is
// refused with kInternal.
DosError ReadItemRecord(int handle, long number, ItemRecord& record);
DosError WriteItemRecord(int handle, long number, const ItemRecord& record);
// The number of whole records in the file (its length / 522).
Result<long> ItemRecordCount(int handle);
