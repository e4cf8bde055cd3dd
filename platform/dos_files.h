#pragma once
// DOS services over the host, files: whole-file reads and atomic writes,
// numbered handles for record and byte-stream files, and deleting, renaming
// and making directories. Names are DOS paths (platform/dos_paths.h).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos_error.h"

// ---- Files -----------------------------------------------------------------

bool FileExists(std::string_view dos_name);  // a regular file
bool DirectoryExists(std::string_view dos_path);
Result<int64_t> FileLength(std::string_view dos_name);
// Whole file into memory, refusing files over max_bytes and anything that is
// not a regular file (kPathFileAccess); a FIFO or device never blocks.
Result<std::string> ReadWholeFile(std::string_view dos_name, size_t max_bytes = 64u << 20);
// Replaces the file atomically: a new file beside it, written, checked,
// synced and renamed over the old one. On failure the old file is untouched.
// A symbolic link is kept: the file it points to is replaced. The old file's
// permission bits are kept; a new file gets 0644 (less the umask).
DosError WriteFileAtomic(std::string_view dos_name, std::string_view bytes);
DosError AppendToFile(std::string_view dos_name, std::string_view bytes);
// Writes a fresh private file (mode 0600) for the system's own temporaries
// and batch files: an old entry of that name (a file or a link, never a
// directory) is removed first, and the new one is created exclusively
// without following links, so nothing planted there is written through.
DosError CreatePrivateFile(std::string_view dos_name, std::string_view bytes);
// Checks that a new file of that name can be made: creates it exclusively,
// without following a link and without blocking, then removes it again, and
// only when the entry is still the file it made. An existing entry of any
// kind (a dangling link too): kFileExists.
DosError TryCreateNewFile(std::string_view dos_name);

enum class OpenMode : uint8_t {
  kRead,       // existing file
  kWrite,      // created anew (truncated)
  kReadWrite,  // existing file, or created empty
  kAppend,
};
// Handles for record and byte-stream files; at most kMaxOpenFiles at once
// (kTooManyFiles), numbered 1..kMaxOpenFiles. Only regular files open.
// Opening a file that is already open for writing here: kFileAlreadyOpen.
inline constexpr int kMaxOpenFiles = 32;
Result<int> OpenFile(std::string_view dos_name, OpenMode mode);
Result<size_t> ReadAt(int handle, int64_t offset, void* buffer, size_t length);
DosError WriteAt(int handle, int64_t offset, const void* data, size_t length);
Result<int64_t> HandleLength(int handle);
DosError TruncateHandle(int handle, int64_t length);
DosError CloseFile(int handle);
void CloseAllFiles();

// Removes exactly one file; the name is literal even when it holds "*" or "?".
DosError DeleteFile(std::string_view dos_name);
// Removes the files of a directory matching one of the system's own patterns
// ("*.ovm", "ovscr00?.bin"). Returns how many were removed.
int DeleteMatching(std::string_view dos_directory, std::string_view pattern);
// Renames or moves within a drive; never replaces an existing file.
DosError RenameFile(std::string_view old_name, std::string_view new_name);
DosError MakeDirectory(std::string_view dos_path);
DosError RemoveDirectory(std::string_view dos_path);
