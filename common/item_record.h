#pragma once
// ItemRecord: the general 522-byte record of list stores, association records
// and file lists. Little-endian, fields in this order: icon (198 bytes, an
// 18 x 16 image block, 196 used), four 80-character text fields padded with
// blanks, key (signed 16-bit), mark (signed 16-bit).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos_error.h"

inline constexpr size_t kItemRecordSize = 522;
inline constexpr size_t kItemIconSize = 198;
inline constexpr size_t kItemTextSize = 80;

struct ItemRecord {
  std::array<uint8_t, kItemIconSize> icon{};
  std::array<std::string, 4> text;  // kept without the padding blanks
  int16_t key = 0;
  int16_t mark = 0;
};

using ItemRecordBytes = std::array<uint8_t, kItemRecordSize>;

ItemRecordBytes EncodeItemRecord(const ItemRecord& record);
ItemRecord DecodeItemRecord(const ItemRecordBytes& bytes);
// Text field n (0-3), trailing blanks removed.
std::string_view RecordText(const ItemRecord& record, int n);
void SetRecordText(ItemRecord& record, int n, std::string_view text);  // cut to 80

// Records counted from 1 in an open file (platform/dos.h handles).
DosError ReadItemRecord(int handle, long number, ItemRecord& record);
DosError WriteItemRecord(int handle, long number, const ItemRecord& record);
Result<long> ItemRecordCount(int handle);
