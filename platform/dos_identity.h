#pragma once
// Putting a finished file in place of another: the last step of a copy that
// was written under a temporary name beside its destination.

#include <string_view>

#include "platform/dos_error.h"

// Syncs new_name and renames it over destination in one step, so that the
// destination is at every moment either the old file or the complete new one.
// A destination that is a symbolic link is kept: the file it points to is
// replaced (both must lie on one file system). Permission bits: an existing
// destination keeps its own; otherwise the new file keeps its bits and gains
// execute bits where it can be read when mode_source has any execute bit.
// On failure nothing is renamed and new_name is left for the caller to delete.
DosError ReplaceFile(std::string_view new_name, std::string_view destination,
                     std::string_view mode_source = {});
