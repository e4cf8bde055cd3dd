#pragma once
// DOS services over the host, in rooms of their own:
//   platform/dos_paths.h    the drive map, paths, current drive and directory
//   platform/dos_files.h    whole files, handles, deleting and renaming
//   platform/dos_listing.h  directory entries, volume labels, free space
//   platform/dos_process.h  the environment, running programs
// Only platform/ knows these map onto Linux.

#include "platform/dos_error.h"
#include "platform/dos_files.h"
#include "platform/dos_listing.h"
#include "platform/dos_paths.h"
#include "platform/dos_process.h"
