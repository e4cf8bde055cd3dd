#pragma once
// The rule for finding a file of the system: the current directory first,
// then the directories of the search path.

#include <string>
#include <string_view>

inline constexpr int kMaxSearchPathDirectories = 31;

// "\" + name in the current directory, else in the directories of PATH (at
// most 31, split at ";"). The full DOS name, or "" when none holds the file.
std::string FindFileOnPath(std::string_view name);
