#include "tools/convert/old_list.h"

#include <algorithm>

#include "assoc/store.h"

namespace {

int16_t Int16At(std::string_view bytes, size_t offset) {
  return static_cast<int16_t>(static_cast<uint16_t>(
      static_cast<uint8_t>(bytes[offset]) | (static_cast<uint8_t>(bytes[offset + 1]) << 8)));
}

}  // namespace

OldListRecord DecodeOldListRecord(std::string_view bytes) {
  OldListRecord record;
  record.id = Int16At(bytes, 0);
  size_t at = 2;
  const auto take = [&](size_t size) {
    std::string field(bytes.substr(at, size));
    at += size;
    return field;
  };
  record.title = take(kOldListTitleSize);
  record.program = take(kOldListProgramSize);
  record.directory = take(kOldListTextSize);
  record.parameters = take(kOldListTextSize);
  return record;
}

bool IsEmptyOldListRecord(const OldListRecord& record) {
  const size_t first = record.title.find_first_not_of(' ');
  return first == std::string::npos || record.title[first] == '\0' || record.title[0] == '\0';
}

// The old program read block n at 205 * n - 1. With the blocks laid back to
// back from byte 0 no block begins there (n = 1 gives byte 204, the last byte
// of block 1), so every icon would fail the memory-image test; block n
// begins at 205 * (n - 1).
size_t IconBlockOffset(long record_number) {
  return static_cast<size_t>(record_number - 1) * kIconBlockSize;
}

IconBytes IconOfRecord(std::string_view icon_file, long record_number) {
  IconBytes icon{};
  if (record_number < 1) return icon;
  const size_t at = IconBlockOffset(record_number);
  if (at >= icon_file.size() || icon_file.size() - at < kIconBlockSize) return icon;
  const std::string_view block = icon_file.substr(at, kIconBlockSize);
  if (static_cast<uint8_t>(block[0]) != kIconImageMark) return icon;
  const size_t length = static_cast<uint16_t>(Int16At(block, 5));
  const size_t count = std::min({length, kItemIconSize, kIconBlockSize - kIconImageHeaderSize});
  std::copy_n(block.begin() + kIconImageHeaderSize, count, icon.begin());
  return icon;
}

std::string NewRecordOf(const OldListRecord& record, const IconBytes& icon) {
  return EncodeOldAssocRecord(
      icon, {record.title, record.program, record.directory, record.parameters}, record.id);
}

std::string NewTitleField(const OldListRecord& record) {
  std::string field = record.title.substr(0, kOldAssocTextSize);
  field.resize(kOldAssocTextSize, ' ');
  return field;
}
