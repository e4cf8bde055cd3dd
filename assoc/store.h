#pragma once
// The association store: "newassoc.dat" (522-byte records) and "ext.dat"
// (5-byte extension entries) in the program directory, and the index of both
// kept in memory.
//
// An association is one ItemRecord: text field 0 the title, 1 the program
// (file name with extension), 2 the directory (drive and path, lower case,
// ending in "\"), 3 the parameters; the key is the association identifier and
// the mark is 0 in the file. Records are numbered from 1 in file order.
// An extension entry is 3 bytes of extension (upper case in the file, padded
// with blanks) and the signed 16-bit identifier of its association.
//
// Every file the store rewrites is replaced in one step (written beside it,
// synced, renamed over it), so a crash leaves either the old file or the new
// one. Everything read is checked: a file that is not a whole number of
// records, or an extension entry that cannot be an extension, is reported as
// kPathFileAccess and nothing is written.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/item_record.h"
#include "platform/dos_error.h"

inline constexpr int kMaxAssocRecords = 1000;
inline constexpr int kMaxExtensionEntries = 1000;
inline constexpr size_t kExtensionEntrySize = 5;
inline constexpr size_t kExtensionLength = 3;
inline constexpr size_t kOldAssocRecordSize = 442;
inline constexpr size_t kOldAssocTextSize = 60;

// Text fields of an association record.
namespace assoc_field {
inline constexpr int kTitle = 0, kProgram = 1, kDirectory = 2, kParameters = 3;
}

// The store's file names, relative to the program directory.
inline constexpr std::string_view kAssocFileName = "newassoc.dat";
inline constexpr std::string_view kExtensionFileName = "ext.dat";
inline constexpr std::string_view kAssocRemoveTemporary = "assoc2.dat";
inline constexpr std::string_view kExtensionTemporary = "ext2.dat";
inline constexpr std::string_view kAssocUpgradeTemporary = "newasso2.dat";

// NewAssocId's answer when every candidate 2, 4, ... 1000 is taken.
inline constexpr int16_t kNoFreeAssocId = 0;

struct AssocExtension {
  std::string extension;  // 3 characters, lower case, padded with blanks
  int16_t id = 0;
};

// The association index. Filled by LoadAssocIndex; a table whose file could
// not be read is empty and not loaded, and nothing is written from it.
struct AssocIndex {
  int record_count = 0;
  std::array<int16_t, kMaxAssocRecords> record_ids{};  // [n - 1]: identifier of record n
  int extension_count = 0;
  std::array<AssocExtension, kMaxExtensionEntries> extensions{};  // in "ext.dat" order
  // The program look-up's key of each record: a hash of its directory and
  // program, upper case. Filled on the first look-up after a load.
  std::array<uint32_t, kMaxAssocRecords> program_keys{};
  bool program_keys_loaded = false;
  bool records_loaded = false;
  bool extensions_loaded = false;
  // The file held more than 1000 records or entries; only the first 1000 are
  // in the table. An extension table cut short is never written back.
  bool records_cut = false;
  bool extensions_cut = false;
};
extern AssocIndex g_assoc;

// An empty, unloaded index (for a new run and for tests).
void ResetAssocIndex();
// Sets up the empty association index for the run.
void ReserveAssocIndex();
// Forgets the index (the File Manager closes).
void ReleaseAssocIndex();

// The DOS path of a store file in the program directory.
std::string AssocFilePath(std::string_view name);

// Mode 1 loads the record-identifier table, 2 the extension table, 3 both. A
// missing file is created empty; when "newassoc.dat" is missing but a
// complete temporary of an interrupted rewrite ("assoc2.dat", then
// "newasso2.dat") is there, that temporary becomes "newassoc.dat"; likewise
// "ext2.dat" for "ext.dat". Only the first 1000 records and entries are
// taken (records_cut, extensions_cut). A damaged file leaves its table empty
// and unloaded and gives kPathFileAccess. Any other mode: kInternal.
DosError LoadAssocIndex(int mode);

struct AssocMatch {
  int record = 0;  // 0 when none
  std::string title;
  DosError error = DosError::kNone;  // reading the record failed
};

// The extension of a file name as the lookups want it: the text after the
// first ".", trailing blanks removed, upper case, cut or padded to 3
// characters ("ARCHIVE.TAR.GZ" gives "TAR"). "" for a name without ".".
std::string AssocExtensionOf(std::string_view file_name);
// The association a data file with this extension opens with. Case is
// ignored; the extension is cut or padded to 3 characters. When several
// associations list the extension, the one whose entry comes last wins.
// Entries whose identifier no record carries are passed over.
AssocMatch FindAssocByExtension(std::string_view extension);
// The first record whose directory + program equals the full path, case
// ignored. The look-up goes through the index's program keys; only the
// records whose key matches are read.
AssocMatch FindAssocByProgram(std::string_view full_path);
// A record other than except_record whose title equals this one, compared
// without case and without leading or trailing blanks; 0 when none.
int FindAssocByTitle(std::string_view title, int except_record = 0);

// Record n (1 to the record count). Out of range: kInternal; a file shorter
// than the index says: kPathFileAccess.
Result<ItemRecord> ReadAssocRecord(int n);

// The first of 2, 4, 6, ... 1000 that neither a record nor an extension entry
// carries (an entry left behind by a removed association must not attach
// itself to a new one); kNoFreeAssocId when all are taken.
int16_t NewAssocId();

// Writes record n in place (1 to the record count: the identifier must be the
// one record n has) or appends it (n = record count + 1: the identifier must
// be above 0 and carried by no record, and the store must hold fewer than
// 1000 records). The mark is written as 0. The file is replaced as a whole.
// Refusals: a bad n or identifier, kInternal; a full store, kTooManyFiles; a
// file that no longer matches the index, kPathFileAccess.
DosError SaveAssocRecord(const ItemRecord& record, int n);

// Extension table edits in memory. The extension is 1 to 3 characters
// without ".", "*" or blanks (kBadFileName otherwise); it is stored in lower
// case. Adding an entry that is already there changes nothing; adding to a
// full table gives kTooManyFiles; an unloaded table gives kPathFileAccess.
DosError AddExtension(std::string_view extension, int16_t id);
// Removes the entry with this extension and identifier: the last entry takes
// its place. False (and nothing changes) when there is no such entry.
bool RemoveExtension(std::string_view extension, int16_t id);
// Rewrites "ext.dat" from the extension table, extensions in upper case.
// Refused (kPathFileAccess) when the table is not loaded, or (kTooManyFiles)
// when it was cut short on loading.
DosError WriteExtensionFile();

// Removes record n and every extension entry of its identifier from both
// files (through "ext2.dat" and "assoc2.dat"), then reloads the index.
// "ext.dat" is rewritten first, so that an interruption never leaves entries
// whose identifier a later association could receive.
DosError RemoveAssoc(int n);

// What a "newassoc.dat" holds, judged from its bytes (see UpgradeAssocStore).
enum class AssocStoreForm : uint8_t { kEmpty, kCurrent, kOld, kUnknown };
AssocStoreForm ClassifyAssocStore(std::string_view bytes);

// An association in the old 442-byte record form that "newassoc.dat" had
// before version 18.1 (UpgradeAssocStore turns it into the current form):
// the icon (198 bytes), the title, program, directory and parameters each cut
// or padded with blanks to 60 characters, the identifier and a mark of 0.
std::string EncodeOldAssocRecord(const std::array<uint8_t, kItemIconSize>& icon,
                                 const std::array<std::string_view, kItemTextCount>& fields,
                                 int16_t id);

// Converts an old "newassoc.dat" of 442-byte records to 522-byte records
// through "newasso2.dat"; a missing file becomes an empty one. The shell calls
// it for configuration versions below 18.1, but the version is not saved
// until the configuration is next written, so the call can come again for a
// file it has already converted. It therefore converts only a file that
// ClassifyAssocStore finds in the old form; a file in the current form is
// left untouched (kNone), and one that is in neither form is left untouched
// and reported (kPathFileAccess).
DosError UpgradeAssocStore();
