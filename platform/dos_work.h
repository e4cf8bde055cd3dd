#pragma once
// Files of the system's own in a work directory: the temporaries of a run,
// which live only until the run (or its restart) is over.
//
// They need no durability, so nothing here is synced: a temporary is still
// written whole under a name of its own and renamed into place, so that a
// restart always finds whole files. The user's files (configuration, stores)
// keep WriteFileAtomic, which syncs.
//
// Temporary names are "." + the file's name + ".ovtmp" + six letters or
// digits, for every atomic replacement alike; RemoveLeftoverTemporaries
// removes those a killed run left behind.

#include <string_view>

#include "platform/dos_error.h"

// Tests that a file can be created in the directory: creates a file under a
// name of its own that no earlier run can have left, exclusively and without
// following a link, and removes it again. Nothing planted in the directory
// is written through or removed.
DosError TestDirectoryWritable(std::string_view dos_directory);

// Replaces a temporary file: the bytes go to a new private file (0600)
// beside it, which is then renamed over the old name. Not synced. A link
// standing under the name is replaced, never followed; a directory is not
// (kPathFileAccess). On failure the old file is untouched.
DosError WriteTemporaryFile(std::string_view dos_name, std::string_view bytes);

// True for a name that an atomic replacement uses while it writes:
// "." + name + ".ovtmp" + six letters or digits.
bool IsReplacementTemporaryName(std::string_view name);

// Removes from the directory the replacement temporaries that a killed run
// left behind: regular files of the user's own with such a name. Returns how
// many were removed. Only call it when no write of the system is under way
// there (at start-up).
int RemoveLeftoverTemporaries(std::string_view dos_directory);
