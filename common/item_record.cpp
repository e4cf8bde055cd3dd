/*
 * Converts an item record between its form in memory and its fixed byte image, and moves single
 * images to and from an open file. Reading runs from ReadAt through DecodeItemRecord, writing from
 * EncodeItemRecord to WriteAt, and both use the same offsets and 16-bit helpers. Padding belongs
 * to the byte image: encoding adds it, while decoding and SetRecordText strip it. Nothing is kept
 * between calls.
 */
#include "common/item_record.h"

#include <algorithm>

#include "platform/dos.h"

namespace {

// Each offset builds on the one before: 198, then 198 + 4 * 80 = 518, then 520. The assertion
// stops the build when a size changes without the record total.
constexpr size_t kTextOffset = kItemIconSize;
constexpr size_t kKeyOffset = kTextOffset + kItemTextCount * kItemTextSize;
constexpr size_t kMarkOffset = kKeyOffset + 2;
static_assert(kMarkOffset + 2 == kItemRecordSize);

void PutInt16(ItemRecordBytes& bytes, size_t offset, int16_t value) {
  uint16_t bits = static_cast<uint16_t>(value);
  bytes[offset] = static_cast<uint8_t>(bits & 0xFF);
  bytes[offset + 1] = static_cast<uint8_t>(bits >> 8);
}

int16_t GetInt16(const ItemRecordBytes& bytes, size_t offset) {
  // Joined as unsigned first, so FF FF becomes 65535 and then -1.
  uint16_t bits = static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
  return static_cast<int16_t>(bits);
}

std::string_view WithoutPadding(std::string_view text) {
  size_t end = text.size();
  while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\0'))
    --end;
  return text.substr(0, end);
}

}  // namespace

ItemRecordBytes EncodeItemRecord(const ItemRecord& record) {
  ItemRecordBytes bytes{};
  std::copy(record.icon.begin(), record.icon.end(), bytes.begin());
  for (size_t n = 0; n < kItemTextCount; ++n) {
    size_t base = kTextOffset + n * kItemTextSize;
    const std::string& text = record.text[n];
    size_t length = std::min(text.size(), kItemTextSize);
    for (size_t i = 0; i < kItemTextSize; ++i) {
      bytes[base + i] = i < length ? static_cast<uint8_t>(text[i]) : static_cast<uint8_t>(' ');
    }
  }
  PutInt16(bytes, kKeyOffset, record.key);
  PutInt16(bytes, kMarkOffset, record.mark);
  return bytes;
}

ItemRecord DecodeItemRecord(const ItemRecordBytes& bytes) {
  ItemRecord record;
  std::copy(bytes.begin(), bytes.begin() + kItemIconSize, record.icon.begin());
  for (size_t n = 0; n < kItemTextCount; ++n) {
    const char* base =
        reinterpret_cast<const char*>(bytes.data()) + kTextOffset + n * kItemTextSize;
    record.text[n] = std::string(WithoutPadding(std::string_view(base, kItemTextSize)));
  }
  record.key = GetInt16(bytes, kKeyOffset);
  record.mark = GetInt16(bytes, kMarkOffset);
  return record;
}

std::string_view RecordText(const ItemRecord& record, int n) {
  if (n < 0 || n >= static_cast<int>(kItemTextCount)) return {};
  // The result borrows from record and holds only while that text is unchanged.
  std::string_view text = record.text[static_cast<size_t>(n)];
  size_t end = text.size();
  while (end > 0 && text[end - 1] == ' ')
    --end;
  return text.substr(0, end);
}

void SetRecordText(ItemRecord& record, int n, std::string_view text) {
  if (n < 0 || n >= static_cast<int>(kItemTextCount)) return;
  // Cut before trimming, because the cut can expose a new trailing blank: 79 letters, a blank and
  // more text end as 79 letters.
  text = text.substr(0, std::min(text.size(), kItemTextSize));
  record.text[static_cast<size_t>(n)] = std::string(WithoutPadding(text));
}

DosError ReadItemRecord(int handle, long number, ItemRecord& record) {
  if (number < 1) return DosError::kInternal;
  // Zeroed first, because a short read counts as success here and is decoded like a full one.
  ItemRecordBytes bytes{};
  // Widened before multiplying: record 5000000 starts at byte 2609999478, beyond a 32-bit long.
  int64_t offset = static_cast<int64_t>(number - 1) * static_cast<int64_t>(kItemRecordSize);
  Result<size_t> got = ReadAt(handle, offset, bytes.data(), bytes.size());
  if (!got.ok()) return got.error;
  record = DecodeItemRecord(bytes);
  return DosError::kNone;
}

DosError WriteItemRecord(int handle, long number, const ItemRecord& record) {
  if (number < 1) return DosError::kInternal;
  ItemRecordBytes bytes = EncodeItemRecord(record);
  int64_t offset = static_cast<int64_t>(number - 1) * static_cast<int64_t>(kItemRecordSize);
  return WriteAt(handle, offset, bytes.data(), bytes.size());
}

Result<long> ItemRecordCount(int handle) {
  Result<int64_t> length = HandleLength(handle);
  if (!length.ok()) return Result<long>::Fail(length.error);
  // A partial record at the end is dropped: 1050 / 522 gives 2.
  return Result<long>{static_cast<long>(length.value / static_cast<int64_t>(kItemRecordSize)),
                      DosError::kNone};
}
