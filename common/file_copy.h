#pragma once
// Binary file copy: the whole file to a new name in blocks of 4096 bytes. The
// destination is written under a temporary name and renamed into place only
// when complete, so a failed copy leaves an existing destination as it was.
// Copying a file onto itself is refused.

#include <string_view>

#include "platform/dos_error.h"

inline constexpr size_t kCopyBlockSize = 4096;

DosError CopyBinaryFile(std::string_view source, std::string_view destination);
