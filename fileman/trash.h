#pragma once
// The desktop's trash in the File Manager: Delete moves entries there
// (fileman/fileops.h, platform/trash.h). A FileMan shortcut or a drive onto
// the trash's "files" directory (the home trash's, or a drive's own trash
// that Delete filled) shows what it holds; there the file pop-up ends with
// "Empty Trash", which asks first, naming that trash, and then deletes
// everything in that trash for good.

#include <string>
#include <string_view>

inline constexpr std::string_view kEmptyTrashItem = "Empty Trash";
inline constexpr std::string_view kEmptyHomeTrashQuestion =
    "Empty the home trash?||Its files will be deleted for good.";
inline constexpr std::string_view kEmptyTrashFailed = "The trash could not be emptied completely.";

// True when the DOS directory (with or without its closing "\") is a trash's
// "files" directory: the home trash's or a drive's own.
bool IsTrashFilesDirectory(std::string_view dos_directory);
// The question before emptying the trash of that "files" directory:
// kEmptyHomeTrashQuestion, or for a drive's trash one naming the directory.
std::string EmptyTrashQuestion(std::string_view dos_directory);
// Asks EmptyTrashQuestion (ask returns 1 for Yes; the message box without
// it) and empties that trash on Yes. True when the trash was emptied.
bool EmptyTrashAfterQuestion(std::string_view dos_directory,
                             int (*ask)(std::string_view text, int kind) = nullptr);
