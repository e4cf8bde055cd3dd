#pragma once
// Icons. Icon texts (kept in configuration and menu files and in hit-region
// labels) are drawn by DrawIcon in one of three forms:
//
//   form                 recognised by                         content
//   drawing icon         anything not starting with "IDRAW"    drawing-language text
//   pixel icon           "IDRAW" (capitals), over 10 chars     "IDRAW" www hhh pixels...
//   pixel icon file      "IDRAW" + "FILE=" in any case,        "IDRAWFILE=" + a bare file
//                        over 10 chars                         name in the program directory
//
// Pixel characters: "7".."F" the colours 0-15 (code - 55), "G" transparent,
// "H" the colour given to DrawIcon.
//
// Binary icons are 18 x 16 image blocks (198 bytes with two spare bytes), the
// icon field of an ItemRecord and the whole of a ".ico" file. They are put as
// blocks by the lists, not drawn here; IconFile moves them between files and
// the item record buffer.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_error.h"
#include "platform/dos_stamp.h"

inline constexpr int kBinaryIconWidth = 18;
inline constexpr int kBinaryIconHeight = 16;
inline constexpr size_t kBinaryIconBytes = 198;
// Icon files referenced by "IDRAWFILE=" are read up to this size; a larger
// file draws nothing.
inline constexpr size_t kMaxIconFileBytes = 64 * 1024;

// The contents of a referenced icon file, kept while the file stays as it
// was (same size, modification time and file), so that drawing an icon again
// does not read its file again.
struct CachedIconFile {
  std::string path;  // DOS path in capitals
  FileStamp stamp;
  std::string contents;
  uint64_t last_used = 0;
};
inline constexpr size_t kIconFileCacheEntries = 16;

struct IconState {
  // The program directory in DOS form, ending in "\"; referenced icon files
  // are looked up here. Empty until the shell sets it.
  std::string program_directory;
  std::vector<CachedIconFile> cache;  // at most kIconFileCacheEntries
  uint64_t cache_clock = 0;           // counts uses, for the least recently used entry
  int file_reads = 0;                 // icon files read from disk
};
extern IconState g_icons;
void ResetIconState();
// Sets the directory of "IDRAWFILE=" references; a missing final "\" is added.
void SetIconDirectory(std::string dos_dir);

// Draws the icon with its top-left corner at (x + 1, y + 1): a pixel icon's
// pixel in column c, row r (from 1) lands on (x + c, y + r). Faults inside the
// icon (a malformed drawing text, a bad pixel character, a missing, empty,
// oversized or non-bare icon file) end its drawing silently. A referenced
// file is read again only when it has changed since it was last read. The drawing
// language's turn and scale are the same afterwards as before.
void DrawIcon(std::string_view icon_text, int x, int y, int colour);

// Whether a pixel icon, or the pixel icon an "IDRAWFILE=" reference names in
// the program directory, holds every pixel its size promises. Drawing icons
// are taken as whole. A missing, unreadable or cut-short file is not.
bool IconIsWhole(std::string_view icon_text);
// Mode 1 reads the first 198 bytes of the file into the icon field of the item
// record buffer; mode 2 writes the icon field as the file (198 bytes),
// replacing it atomically. The name is used as given. A file shorter than 198
// bytes or without the 18 x 16 header is refused with kPathFileAccess and the
// buffer keeps what it held. Any other mode: kInternal.
DosError IconFile(int mode, std::string_view file_name);

// The 18 x 16 screen block at (x, y)-(x + 17, y + 15) as a drawing-language
// icon text: for each row, runs of one colour as "c" + colour + "r" + length
// (the length only when above 1), the row ended by "c15bl18bd". DrawIcon of the
// text at (x - 1, y - 1) paints the block again at (x, y); the last run of each
// row also colours the pixel after the row's end.
std::string CaptureIconText(int x, int y);
