#pragma once
// Binary file copy: the whole file to a new name in blocks of 4096 bytes. The
// destination is written under a temporary name beside it and renamed into
// place (platform ReplaceFile) only when complete, so a failed copy leaves an
// existing destination as it was and never leaves a partial file behind.
// Copying a file onto itself (the same file under any name, a hard link
// included) is refused with kPathFileAccess before anything is written.

#include <cstddef>
#include <string_view>

#include "platform/dos_error.h"

inline constexpr size_t kCopyBlockSize = 4096;

DosError CopyBinaryFile(std::string_view source, std::string_view destination);
