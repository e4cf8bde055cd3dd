#pragma once
// The desktop's trash (the freedesktop Trash layout), so that any desktop can
// restore what the File Manager deleted.
//
// A trash directory holds "files/" (the deleted entries, moved there whole)
// and "info/" (one NAME.trashinfo for each):
//   [Trash Info]
//   Path=/home/ann/old%20notes.txt      the original absolute path, URL-encoded
//   DeletionDate=2026-12-24T16:05:09    local time
// The home trash is $XDG_DATA_HOME/Trash (~/.local/share/Trash). An entry on
// another file system goes to that file system's top directory: "$top/.Trash/UID"
// when "$top/.Trash" is a real directory with the sticky bit, else
// "$top/.Trash-UID" (made with mode 0700). The info file is made first,
// exclusively, and the entry is renamed into "files/" only then; a failed
// rename removes the info file again, so nothing is lost either way. A name
// already in the trash gets ".2", ".3"... before its extension.
// Entries inside a trash directory cannot be trashed again.

#include <ctime>
#include <string>
#include <string_view>

#include "platform/dos_copy.h"
#include "platform/dos_error.h"

// True when entries of the DOS directory can go to a trash (the trash is made
// when it is missing).
bool TrashUsable(std::string_view dos_directory);
// Moves the entry named exactly `name` of the open directory (a file, a
// link, or a directory with everything in it) into the trash, dated `when`.
// No usable trash: kPathFileAccess and nothing is touched.
DosError MoveEntryToTrash(const EntryDirectory& directory, std::string_view name, std::time_t when);
// The host path of the home trash's "files" directory (made when missing),
// "" when there is none.
std::string HomeTrashFiles();
// The same as a DOS path through the drive map, "" when outside every drive.
std::string HomeTrashFilesDosPath();
// Deletes everything in the home trash ("files" and "info"), links as links.
DosError EmptyHomeTrash();
// Which trash a directory is the "files" directory of: the home trash, or a
// drive's own trash (".Trash/UID" or ".Trash-UID" at the top of a file
// system, the places MoveEntryToTrash uses there). Links are followed.
enum class TrashKind { kNone, kHome, kDrive };
TrashKind TrashOfFilesDirectory(std::string_view dos_directory);
// Deletes everything in the trash whose "files" directory the DOS directory
// is; kPathNotFound when it is no trash's.
DosError EmptyTrashOfFilesDirectory(std::string_view dos_directory);
// The "Path=" value of a host path: every byte but letters, digits, "-", ".",
// "_", "~" and "/" as %XX.
std::string TrashPathValue(std::string_view host_path);
