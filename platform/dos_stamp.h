#pragma once
// DOS services over the host, file stamps: what tells a file read earlier
// from the same file changed since, without reading it. Modules that keep
// what they parsed from a file (fonts, icon files) compare stamps before
// reading the file again.

#include <cstdint>
#include <string_view>

#include "platform/dos_error.h"

// A regular file's size, its modification time to the nanosecond, the time
// its entry last changed (which setting the modification time back changes
// too), and the file it is (a file replaced by renaming another over it is
// another file).
struct FileStamp {
  int64_t size = 0;
  int64_t modified_ns = 0;
  int64_t changed_ns = 0;
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const FileStamp&) const = default;
};

// The stamp of a file named by a DOS path (symbolic links followed). Anything
// that is not a regular file: kPathFileAccess; a missing file or path:
// kFileNotFound or kPathNotFound.
Result<FileStamp> ReadFileStamp(std::string_view dos_name);
