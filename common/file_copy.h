#pragma once
// Binary file copy: the whole file to a new name in blocks of 4096 bytes. The
// destination is written under a temporary name beside it and renamed into
// place (platform ReplaceFile) only when complete, so a failed copy leaves an
// existing destination as it was and never leaves a partial file behind.
// Copying a file onto itself (the same file under any name, a hard link
// included) is refused with kPathFileAccess before anything is written.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/dos_error.h"

inline constexpr size_t kCopyBlockSize = 4096;

DosError CopyBinaryFile(std::string_view source, std::string_view destination);

// Keeps a copy of a file beside it before the file is replaced, under a name
// that no entry has yet: the file's name with the suffix ("orvane.ini.v12"),
// else with the suffix and "-2", "-3", ... "-99". The copy keeps the file's
// permission bits and is synced before this returns; nothing that exists is
// ever replaced. Returns the copy's DOS name.
Result<std::string> KeepBackupCopy(std::string_view dos_name, std::string_view suffix);
