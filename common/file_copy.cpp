#include "common/file_copy.h"

#include <array>
#include <cstdint>
#include <random>
#include <string>

#include "platform/dos.h"
#include "platform/dos_identity.h"

namespace {

// The directory part of a DOS name, with its "\" or drive colon: "C:\A\B.TXT"
// gives "C:\A\", "C:B.TXT" gives "C:", "B.TXT" gives "".
std::string_view DirectoryPart(std::string_view name) {
  size_t cut = name.find_last_of("\\/:");
  return cut == std::string_view::npos ? std::string_view{} : name.substr(0, cut + 1);
}

// A name beside the destination that no file has yet, or "" when none was
// found. The random part keeps another user from guessing it in a shared
// directory.
std::string TemporaryName(std::string_view destination) {
  std::random_device random;
  for (int attempt = 0; attempt < 16; ++attempt) {
    uint32_t bits = random();
    char hex[9];
    for (int i = 0; i < 8; ++i)
      hex[i] = "0123456789abcdef"[(bits >> (28 - 4 * i)) & 0xF];
    hex[8] = '\0';
    std::string name = std::string(DirectoryPart(destination)) + "~ovcp" + hex + ".tmp";
    if (!FileExists(name) && !DirectoryExists(name)) return name;
  }
  return {};
}

DosError CopyBlocks(int from, int to, int64_t& copied) {
  std::array<char, kCopyBlockSize> block;
  copied = 0;
  for (;;) {
    Result<size_t> got = ReadAt(from, copied, block.data(), block.size());
    if (!got.ok()) return got.error;
    if (got.value == 0) return DosError::kNone;
    DosError written = WriteAt(to, copied, block.data(), got.value);
    if (written != DosError::kNone) return written;
    copied += static_cast<int64_t>(got.value);
  }
}

}  // namespace

DosError CopyBinaryFile(std::string_view source, std::string_view destination) {
  Result<bool> same = IsSameFile(source, destination);
  if (same.ok() && same.value) return DosError::kPathFileAccess;
  Result<int> from = OpenFile(source, OpenMode::kRead);
  if (!from.ok()) return from.error;
  std::string temporary = TemporaryName(destination);
  if (temporary.empty()) {
    CloseFile(from.value);
    return DosError::kFileExists;
  }
  Result<int> to = OpenFile(temporary, OpenMode::kWrite);
  if (!to.ok()) {
    CloseFile(from.value);
    return to.error;
  }
  int64_t copied = 0;
  DosError error = CopyBlocks(from.value, to.value, copied);
  DosError closed_to = CloseFile(to.value);
  CloseFile(from.value);
  if (error == DosError::kNone) error = closed_to;
  if (error == DosError::kNone) {
    // Every byte read must have reached the new file.
    Result<int64_t> length = FileLength(temporary);
    if (!length.ok()) {
      error = length.error;
    } else if (length.value != copied) {
      error = DosError::kDeviceIo;
    }
  }
  if (error == DosError::kNone) error = ReplaceFile(temporary, destination, source);
  if (error != DosError::kNone) DeleteFile(temporary);
  return error;
}
