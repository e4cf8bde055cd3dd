#pragma once
// Copying, moving, renaming and deleting entries of a directory, named
// exactly as the host stores them. A listing keeps each entry's host name;
// these operations take that name as it is (any bytes but "/" and NUL:
// blanks, quotes, "\", "*", control characters, names differing only in
// case) and never read it as a path, a pattern or a case-insensitive match.
//
// Copies go into a new file beside the destination that takes the
// destination's name only when it is complete (a new file is written unnamed
// and linked in; one that replaces a file is written under a temporary name
// and renamed over it), so an existing destination is at every moment either
// the old file or the whole new one, and a failure or a stop leaves no
// partial file. The bytes move with the kernel's copy
// (copy_file_range) where it works, else in large blocks. A copy that
// replaces a file is synced before its rename; new files are synced together
// by one file-system sync at the end of the run (SyncCopyRun).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_error.h"

// A directory opened for work on its entries. Opening pins the directory
// itself: a later rename of one of its parents does not change which
// directory the operations reach.
struct EntryDirectory {
  int handle = -1;  // platform handle; -1 when not open
  uint64_t device = 0;
  uint64_t inode = 0;
};
// The directory a DOS path names (resolved as every DOS path is). Not a
// directory, or missing: kPathNotFound.
DosError OpenEntryDirectory(std::string_view dos_directory, EntryDirectory& directory);
void CloseEntryDirectory(EntryDirectory& directory);
// True when both are the same directory, whatever paths led to them.
bool IsSameDirectory(const EntryDirectory& a, const EntryDirectory& b);

enum class EntryKind : uint8_t { kFile, kDirectory, kLink, kOther };

// What an entry is, from lstat: a symbolic link is reported as a link, with
// the kind and size of what it points to beside (kOther when it dangles).
struct EntryInfo {
  EntryKind kind = EntryKind::kOther;
  EntryKind target_kind = EntryKind::kOther;  // the kind once links are followed
  int64_t size = 0;                           // of what it points to, for a link
  uint64_t device = 0;                        // of the entry itself (the link for a link)
  uint64_t inode = 0;
  uint32_t mode = 0;      // permission bits of what it points to
  uint16_t dos_date = 0;  // modification, (year-1980)<<9 | month<<5 | day
  uint16_t dos_time = 0;  // hours<<11 | minutes<<5 | seconds/2
};
// A missing entry: kFileNotFound.
Result<EntryInfo> StatEntry(const EntryDirectory& directory, std::string_view name);
// True when the entry still is the one with this device and inode (as
// listed). An identity of 0, 0 is not known and always matches an existing
// entry.
bool EntryStillIs(const EntryDirectory& directory, std::string_view name, uint64_t device,
                  uint64_t inode);

// A name as typed (code page 437 characters) in the host's encoding: ASCII
// stays as it is, other characters become UTF-8.
std::string HostNameOfTyped(std::string_view typed);

// ---- Copying -----------------------------------------------------------------

// What a run of copies has to sync at its end: the file systems that
// received new files.
struct CopyRun {
  std::vector<int> sync_handles;  // one directory handle per file system
  std::vector<uint64_t> sync_devices;
  int64_t bytes_copied = 0;
};

// Called between pieces of a file with the bytes of it copied so far; false
// stops the copy (the temporary file is removed, the destination untouched).
struct CopyProgress {
  bool (*report)(int64_t file_bytes_done, void* context) = nullptr;
  void* context = nullptr;
};

struct CopyResult {
  DosError error = DosError::kNone;
  bool stopped = false;    // the progress report said stop
  bool same_file = false;  // source and destination are one file: nothing done
  bool replaced = false;   // an existing destination was replaced
};

// Copies the regular file `name` of `from` to `to_name` in `to`. The copy gets
// the source's permission bits without the set-user and set-group bits, and
// the current date. An existing destination is replaced only through the
// rename; a destination that is a symbolic link keeps the link and replaces
// the file it points to; a destination that is a directory is refused (75).
// A source that is not a regular file once links are followed: 75.
CopyResult CopyEntry(const EntryDirectory& from, std::string_view name, const EntryDirectory& to,
                     std::string_view to_name, CopyRun& run, CopyProgress progress = {});
// Syncs every file system that received new files (one sync each) and
// forgets them. Safe to call on an empty run.
DosError SyncCopyRun(CopyRun& run);

// ---- Names -------------------------------------------------------------------

// Renames or moves an entry (a file, a directory or a link itself) to
// to_name in `to`, never replacing an existing name (58). Directories on two
// file systems cannot be renamed across: cross_device is set and nothing is
// done.
DosError RenameEntry(const EntryDirectory& from, std::string_view name, const EntryDirectory& to,
                     std::string_view to_name, bool* cross_device = nullptr);
// Moves a file (or a link itself) onto an existing name, replacing what is
// there in one step; the user has agreed to the overwrite. A destination that
// is a directory is refused (75); one that is the same file as the source:
// same_file is set and nothing is done. Across file systems cross_device is
// set and nothing is done.
DosError MoveEntryOver(const EntryDirectory& from, std::string_view name, const EntryDirectory& to,
                       std::string_view to_name, bool* cross_device, bool* same_file);
// Removes exactly this entry (a file or a link itself, never a directory: 75).
DosError DeleteEntry(const EntryDirectory& directory, std::string_view name);
// Removes an empty directory; one that is not empty: 75.
DosError RemoveEntryDirectory(const EntryDirectory& directory, std::string_view name);
DosError MakeEntryDirectory(const EntryDirectory& directory, std::string_view name);

// ---- Rewriting a file in place -------------------------------------------------

// A regular file being rewritten: read from the file, write the new content
// into a private (0600) file beside it, and put the new file in its place in
// one rename, keeping the file's permission bits. Through a symbolic link the
// file it points to is rewritten and the link stays.
struct EntryRewrite {
  int reader = -1;     // the file, open for reading
  int writer = -1;     // the new file
  int directory = -1;  // the directory both lie in
  std::string name;    // the file's name there
  std::string temporary;
  uint32_t mode = 0;
  int64_t length = 0;  // of the file when it was opened
  uint64_t device = 0, inode = 0;
  int64_t written = 0;
};
// Opens the file for reading; the new file beside it is made by
// StartRewriteFile or the first write. Not a regular file: 75; missing: 53.
DosError BeginEntryRewrite(const EntryDirectory& directory, std::string_view name,
                           EntryRewrite& rewrite);
// Makes the new file (0600) beside the file; a directory that takes no new
// file gives its error here, before anything was written.
DosError StartRewriteFile(EntryRewrite& rewrite);
// Reads up to length bytes at offset; fewer only at the end of the file.
Result<size_t> ReadRewriteSource(EntryRewrite& rewrite, int64_t offset, void* buffer,
                                 size_t length);
DosError WriteRewrite(EntryRewrite& rewrite, const void* data, size_t length);
// Syncs the new file and renames it over the file, provided the name still
// names the file that was opened (else 75 and nothing replaced). The
// rewrite is closed either way; on failure the new file is removed.
DosError CommitEntryRewrite(EntryRewrite& rewrite);
// Closes everything and removes the new file; the file stays as it was.
void AbandonEntryRewrite(EntryRewrite& rewrite);

// For tests: writes into a copy's or a rewrite's new file fail once this many
// bytes were written in total (negative = never), with the host error number
// given (0: disk full).
void SetCopyWriteLimitForTest(int64_t bytes, int host_error = 0);
