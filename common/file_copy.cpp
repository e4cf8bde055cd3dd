/*
 * CopyBinaryFile works on DOS names: it fills a temporary file in the destination's directory,
 * compares its length with the bytes copied and then hands it to ReplaceFile. Once the temporary
 * file is open, every error runs on to the deletion at the end. KeepBackupCopy works on entries of
 * one opened directory instead, trying numbered names until a copy is made or something other than
 * a taken name stops it.
 */
#include "common/file_copy.h"

#include <array>
#include <cstdint>
#include <random>
#include <string>

#include "platform/dos.h"
#include "platform/dos_copy.h"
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
    // The highest four bits come first, so 0x1A2B3C4D gives "~ovcp1a2b3c4d.tmp".
    for (int i = 0; i < 8; ++i)
      hex[i] = "0123456789abcdef"[(bits >> (28 - 4 * i)) & 0xF];
    hex[8] = '\0';
    std::string name = std::string(DirectoryPart(destination)) + "~ovcp" + hex + ".tmp";
    if (!FileExists(name) && !DirectoryExists(name)) return name;
  }
  return {};
}

// One offset serves both files and advances by the bytes really read, so a short read leaves no
// gap. With full reads, 10000 bytes go as 4096, 4096 and 1808, and the next read of 0 ends the
// loop.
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
  // A failed comparison does not stop the copy; only a definite match does.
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
  // The result of this close counts as part of the copy, but an earlier read or write error takes
  // precedence.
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
  // This also covers a failed ReplaceFile.
  if (error != DosError::kNone) DeleteFile(temporary);
  return error;
}

Result<std::string> KeepBackupCopy(std::string_view dos_name, std::string_view suffix) {
  using Answer = Result<std::string>;
  Result<std::string> host = HostPath(dos_name);
  if (!host.ok()) return Answer::Fail(host.error);
  // Candidates are built on the last part of the host path, while the returned name joins the
  // directory part as the caller wrote it.
  const size_t slash = host.value.find_last_of('/');
  const std::string host_name =
      slash == std::string::npos ? host.value : host.value.substr(slash + 1);
  const std::string directory_part(DirectoryPart(dos_name));
  EntryDirectory directory;
  DosError error =
      OpenEntryDirectory(directory_part.empty() ? CurrentDirectory() : directory_part, directory);
  if (error != DosError::kNone) return Answer::Fail(error);
  // This answer stands only when all 99 names are taken.
  Answer answer = Answer::Fail(DosError::kFileExists);
  for (int n = 1; n <= 99; ++n) {
    std::string candidate = host_name + std::string(suffix);
    if (n > 1) candidate += "-" + std::to_string(n);
    Result<EntryInfo> there = StatEntry(directory, candidate);
    if (there.ok()) continue;
    // Only "not found" frees a name; another error ends the search, as later names would not
    // explain it.
    if (there.error != DosError::kFileNotFound) {
      answer = Answer::Fail(there.error);
      break;
    }
    CopyRun run;
    CopyResult copied = CopyEntry(directory, host_name, directory, candidate, run);
    DosError synced = SyncCopyRun(run);
    if (copied.error == DosError::kFileExists) continue;  // made meanwhile by someone else
    // A copy that could not be synced does not count as a backup, so its entry is removed and the
    // sync error returned.
    if (copied.error == DosError::kNone && synced != DosError::kNone) {
      DeleteEntry(directory, candidate);
      copied.error = synced;
    }
    answer = copied.error == DosError::kNone ? Answer{directory_part + candidate}
                                             : Answer::Fail(copied.error);
    break;
  }
  CloseEntryDirectory(directory);
  return answer;
}
