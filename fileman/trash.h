#pragma once
// The desktop's trash in the File Manager: Delete moves entries there
// (fileman/fileops.h, platform/trash.h). A FileMan shortcut or a drive onto
// the trash's "files" directory shows what it holds; there the file pop-up
// ends with "Empty Trash", which asks first and then deletes everything in
// the trash for good.

#include <string>
#include <string_view>

inline constexpr std::string_view kEmptyTrashItem = "Empty Trash";
inline constexpr std::string_view kEmptyTrashQuestion =
    "Empty the trash? Its files will be deleted for good.";
inline constexpr std::string_view kEmptyTrashFailed = "The trash could not be emptied completely.";

// True when the DOS directory (with or without its closing "\") is the home
// trash's "files" directory.
bool IsTrashFilesDirectory(std::string_view dos_directory);
// Asks kEmptyTrashQuestion (ask returns 1 for Yes; the message box without
// it) and empties the trash on Yes. True when the trash was emptied.
bool EmptyTrashAfterQuestion(int (*ask)(std::string_view text, int kind) = nullptr);
