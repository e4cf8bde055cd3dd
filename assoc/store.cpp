/*
 * Keeps associations in two files, one of fixed-size item records and one of short extension
 * entries, joined by a 16-bit identifier. The shared index g_assoc holds the identifiers, a hash
 * of each program path and the whole extension table, while titles and other texts are read from
 * disk when asked for. LoadAssocIndex has to succeed before the lookups and changes can work, and
 * a store in the old form must go through UpgradeAssocStore before that. A saved or removed record
 * reaches the disk at once, whereas added and dropped extensions stay in memory until
 * WriteExtensionFile. Files are rewritten whole and then put in place, so a failed write leaves
 * the former contents.
 */
#include "assoc/store.h"

#include <algorithm>
#include <cctype>

#include "common/settings.h"
#include "platform/dos.h"
#include "platform/dos_identity.h"

// Record numbers count from 1 and the arrays from 0: the identifier of record n is in record_ids[n
// - 1], and its hash is in program_keys[n - 1].
AssocIndex g_assoc;

namespace {

// Far above what 1000 records or entries take; a bigger file is not read.
constexpr size_t kMaxStoreBytes = 16u << 20;
// An old record has 442 bytes and ends with the identifier at 438 and the mark at 440.
constexpr size_t kOldMarkOffset = 440;
// A current record ends in the same way: the key takes two of the last four bytes and the mark the
// other two.
constexpr size_t kKeyOffset = kItemRecordSize - 4;
constexpr size_t kRecordsPerBlock = 32;

// The low byte comes first: the bytes 2 and 1 give 2 + 1 * 256 = 258. The casts to uint8_t keep a
// byte above 127 from spreading its sign over the result. The caller makes sure that both bytes
// exist.
int16_t GetInt16(std::string_view bytes, size_t offset) {
  return static_cast<int16_t>(static_cast<uint16_t>(
      static_cast<uint8_t>(bytes[offset]) | (static_cast<uint8_t>(bytes[offset + 1]) << 8)));
}

void PutInt16(std::string& bytes, int16_t value) {
  uint16_t bits = static_cast<uint16_t>(value);
  bytes.push_back(static_cast<char>(bits & 0xFF));
  bytes.push_back(static_cast<char>(bits >> 8));
}

char LowerChar(char c) {
  return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}
char UpperChar(char c) {
  return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

std::string UpperText(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    c = UpperChar(c);
  return out;
}

// The result is a view into the argument and lives only as long as that text does.
std::string_view Trimmed(std::string_view text) {
  size_t begin = text.find_first_not_of(' ');
  if (begin == std::string_view::npos) return {};
  size_t end = text.find_last_not_of(' ');
  return text.substr(begin, end - begin + 1);
}

std::string_view WithoutTrailingBlanks(std::string_view text) {
  size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1);
}

// The table form of an extension: lower case, cut or padded to 3.
std::string TableExtension(std::string_view extension) {
  // "HTML" is held as "htm" and "c" as "c" with two blanks. Entries and search texts both pass
  // through here, so they can be compared directly.
  std::string out(extension.substr(0, std::min(extension.size(), kExtensionLength)));
  for (char& c : out)
    c = LowerChar(c);
  out.resize(kExtensionLength, ' ');
  return out;
}

// 1 to 3 characters that are neither blanks, control characters, "." nor
// "*", then blanks up to 3.
bool ValidStoredExtension(std::string_view three) {
  size_t used = three.find_last_not_of(' ');
  if (used == std::string_view::npos) return false;
  for (size_t i = 0; i <= used; ++i) {
    // As a signed char, a letter above 127 would be negative and be refused by the comparison with
    // the blank.
    unsigned char c = static_cast<unsigned char>(three[i]);
    if (c <= ' ' || c == 0x7F || c == '.' || c == '*') return false;
  }
  return true;
}

// Stored entries may end in padding, but a given extension may not: "c" is accepted and "c" with a
// blank after it is refused.
bool ValidGivenExtension(std::string_view extension) {
  return !extension.empty() && extension.size() <= kExtensionLength &&
         ValidStoredExtension(extension) && extension.find(' ') == std::string_view::npos;
}

Result<std::string> ReadStore(std::string_view name) {
  return ReadWholeFile(AssocFilePath(name), kMaxStoreBytes);
}

// Records count from 1. The caller has to know that the bytes reach to the end of record n;
// ReadIndexedRecords checks that for the numbers in the index.
ItemRecordBytes RecordBytesAt(std::string_view bytes, int n) {
  ItemRecordBytes record{};
  size_t base = static_cast<size_t>(n - 1) * kItemRecordSize;
  std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(base), kItemRecordSize, record.begin());
  return record;
}

// The view points into the array passed in, so it must be used while that array exists.
std::string_view AsText(const ItemRecordBytes& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Writes the bytes under the temporary name and puts that file in place of
// the destination in one step. On failure the destination is as it was and
// the temporary is gone.
DosError ReplaceThroughTemporary(std::string_view temporary_name, std::string_view destination_name,
                                 std::string_view bytes) {
  std::string temporary = AssocFilePath(temporary_name);
  std::string destination = AssocFilePath(destination_name);
  DeleteFile(temporary);  // a leftover of an interrupted run
  Result<int> handle = OpenFile(temporary, OpenMode::kWrite);
  if (!handle.ok()) return handle.error;
  // No bytes means an empty file, as after the removal of the last association; the file has been
  // created by then and needs no write.
  DosError error =
      bytes.empty() ? DosError::kNone : WriteAt(handle.value, 0, bytes.data(), bytes.size());
  // The file is closed even after a failed write, so that it can be deleted below. An error from
  // closing counts as well, but does not hide an earlier one.
  DosError closed = CloseFile(handle.value);
  if (error == DosError::kNone) error = closed;
  if (error == DosError::kNone) {
    // The length on disk is compared with what was to be written before the old file is given up,
    // so a short file cannot take its place.
    Result<int64_t> length = FileLength(temporary);
    if (!length.ok()) {
      error = length.error;
    } else if (length.value != static_cast<int64_t>(bytes.size())) {
      error = DosError::kDeviceIo;
    }
  }
  if (error == DosError::kNone) error = ReplaceFile(temporary, destination);
  if (error != DosError::kNone) DeleteFile(temporary);
  return error;
}

// When the store file is missing, a temporary that holds whole records takes
// its place: a rewrite that deleted the old file before renaming the new one
// was interrupted. Otherwise the file is created empty.
DosError EnsureStoreFile(std::string_view name, std::initializer_list<std::string_view> temporaries,
                         size_t record_size) {
  std::string path = AssocFilePath(name);
  // An existing store file is left as it is, whatever its contents; leftover temporaries are
  // looked at only when it is missing.
  if (FileExists(path)) return DosError::kNone;
  for (std::string_view temporary : temporaries) {
    std::string temporary_path = AssocFilePath(temporary);
    if (!FileExists(temporary_path)) continue;
    Result<int64_t> length = FileLength(temporary_path);
    // A partly written temporary is passed over. An empty one counts as whole records, because a
    // store without associations is valid.
    if (!length.ok() || length.value % static_cast<int64_t>(record_size) != 0) continue;
    if (RenameFile(temporary_path, path) == DosError::kNone) return DosError::kNone;
  }
  return WriteFileAtomic(path, "");
}

DosError EnsureAssocFile() {
  return EnsureStoreFile(kAssocFileName, {kAssocRemoveTemporary, kAssocUpgradeTemporary},
                         kItemRecordSize);
}

DosError EnsureExtensionFile() {
  return EnsureStoreFile(kExtensionFileName, {kExtensionTemporary}, kExtensionEntrySize);
}

// Reads "newassoc.dat" and checks that it holds whole records.
Result<std::string> ReadAssocFile() {
  Result<std::string> bytes = ReadStore(kAssocFileName);
  if (bytes.ok() && bytes.value.size() % kItemRecordSize != 0) {
    return Result<std::string>::Fail(DosError::kPathFileAccess);
  }
  return bytes;
}

// Reads "ext.dat" and checks that it holds whole entries, each a valid
// extension.
Result<std::string> ReadExtensionFile() {
  // A single bad entry makes the whole file fail, so RemoveAssoc does not rewrite a file whose
  // layout it cannot trust.
  Result<std::string> bytes = ReadStore(kExtensionFileName);
  if (!bytes.ok()) return bytes;
  if (bytes.value.size() % kExtensionEntrySize != 0) {
    return Result<std::string>::Fail(DosError::kPathFileAccess);
  }
  for (size_t at = 0; at < bytes.value.size(); at += kExtensionEntrySize) {
    if (!ValidStoredExtension(std::string_view(bytes.value).substr(at, kExtensionLength))) {
      return Result<std::string>::Fail(DosError::kPathFileAccess);
    }
  }
  return bytes;
}

// The identifiers are gathered a block of records at a time, so the load
// needs neither the whole file in memory nor a read for every record.
DosError LoadRecordTable() {
  // The table is emptied first and filled in at the end, so a load that fails halfway leaves an
  // index with no records.
  g_assoc.record_count = 0;
  g_assoc.records_loaded = false;
  g_assoc.records_cut = false;
  // The hashes need the full records, so they are dropped here and worked out again on the next
  // search by program.
  g_assoc.program_keys_loaded = false;
  DosError error = EnsureAssocFile();
  if (error != DosError::kNone) return error;
  Result<int> handle = OpenFile(AssocFilePath(kAssocFileName), OpenMode::kRead);
  if (!handle.ok()) return handle.error;
  Result<int64_t> length = HandleLength(handle.value);
  error = length.ok() ? DosError::kNone : length.error;
  if (error == DosError::kNone && (length.value % static_cast<int64_t>(kItemRecordSize) != 0 ||
                                   length.value > static_cast<int64_t>(kMaxStoreBytes))) {
    error = DosError::kPathFileAccess;
  }
  size_t count = error == DosError::kNone ? static_cast<size_t>(length.value) / kItemRecordSize : 0;
  // Records beyond the limit stay in the file but out of the index. SaveAssocRecord refuses to
  // append while this is set, as the next number would belong to a record already there.
  const bool cut = count > static_cast<size_t>(kMaxAssocRecords);
  count = std::min(count, static_cast<size_t>(kMaxAssocRecords));
  std::array<char, kRecordsPerBlock * kItemRecordSize> block;
  for (size_t first = 0; first < count && error == DosError::kNone; first += kRecordsPerBlock) {
    // 70 records are read in blocks of 32, 32 and 6.
    const size_t records = std::min(kRecordsPerBlock, count - first);
    const size_t wanted = records * kItemRecordSize;
    Result<size_t> read =
        ReadAt(handle.value, static_cast<int64_t>(first * kItemRecordSize), block.data(), wanted);
    if (!read.ok()) {
      error = read.error;
      break;
    }
    // Fewer bytes than asked for means that the file no longer has the length measured above.
    if (read.value != wanted) {
      error = DosError::kPathFileAccess;
      break;
    }
    const std::string_view bytes(block.data(), wanted);
    for (size_t n = 0; n < records; ++n)
      g_assoc.record_ids[first + n] = GetInt16(bytes, n * kItemRecordSize + kKeyOffset);
  }
  CloseFile(handle.value);
  if (error != DosError::kNone) return error;
  g_assoc.records_cut = cut;
  g_assoc.record_count = static_cast<int>(count);
  g_assoc.records_loaded = true;
  return DosError::kNone;
}

// A 32-bit FNV-1a hash of the path in capitals. Equal paths always give equal keys regardless of
// case, but different paths can share one, so a hit still needs a comparison of the texts.
uint32_t ProgramKeyOf(std::string_view full_path) {
  uint32_t hash = 2166136261u;
  for (char c : full_path) {
    hash ^= static_cast<uint8_t>(UpperChar(c));
    hash *= 16777619u;
  }
  return hash;
}

// Directory and program are joined without a separator, so the directory has to be stored with its
// closing backslash, as NormaliseAssocForm leaves it.
uint32_t ProgramKeyOfRecord(const ItemRecord& record) {
  return ProgramKeyOf(std::string(RecordText(record, assoc_field::kDirectory)) +
                      std::string(RecordText(record, assoc_field::kProgram)));
}

// Reads every record once, one at a time, for its program key.
DosError LoadProgramKeys() {
  if (!g_assoc.records_loaded) return DosError::kPathFileAccess;
  Result<int> handle = OpenFile(AssocFilePath(kAssocFileName), OpenMode::kRead);
  if (!handle.ok()) return handle.error;
  DosError error = DosError::kNone;
  ItemRecordBytes bytes{};
  for (int n = 1; n <= g_assoc.record_count && error == DosError::kNone; ++n) {
    Result<size_t> read = ReadAt(handle.value, static_cast<int64_t>(n - 1) * kItemRecordSize,
                                 bytes.data(), bytes.size());
    if (!read.ok()) {
      error = read.error;
    } else if (read.value != kItemRecordSize) {
      error = DosError::kPathFileAccess;
    } else {
      g_assoc.program_keys[static_cast<size_t>(n - 1)] =
          ProgramKeyOfRecord(DecodeItemRecord(bytes));
    }
  }
  CloseFile(handle.value);
  // One unreadable record leaves the flag off, so a half-filled key table is not used and the next
  // search tries again.
  g_assoc.program_keys_loaded = error == DosError::kNone;
  return error;
}

DosError LoadExtensionTable() {
  g_assoc.extension_count = 0;
  g_assoc.extensions_loaded = false;
  g_assoc.extensions_cut = false;
  DosError error = EnsureExtensionFile();
  if (error != DosError::kNone) return error;
  Result<std::string> bytes = ReadExtensionFile();
  if (!bytes.ok()) return bytes.error;
  std::string_view text = bytes.value;
  size_t count = text.size() / kExtensionEntrySize;
  // The flag stops WriteExtensionFile, which would otherwise drop the entries that did not fit the
  // table.
  g_assoc.extensions_cut = count > static_cast<size_t>(kMaxExtensionEntries);
  count = std::min(count, static_cast<size_t>(kMaxExtensionEntries));
  for (size_t n = 0; n < count; ++n) {
    size_t at = n * kExtensionEntrySize;
    // The file holds capitals and the table lower case; the conversion here and the one in
    // WriteExtensionFile must stay a pair.
    g_assoc.extensions[n] = {TableExtension(text.substr(at, kExtensionLength)),
                             GetInt16(text, at + kExtensionLength)};
  }
  g_assoc.extension_count = static_cast<int>(count);
  g_assoc.extensions_loaded = true;
  return DosError::kNone;
}

int RecordOfId(int16_t id) {
  for (int n = 1; n <= g_assoc.record_count; ++n) {
    if (g_assoc.record_ids[static_cast<size_t>(n - 1)] == id) return n;
  }
  return 0;
}

bool IdTaken(int16_t id) {
  // Extension entries are searched as well as records. An identifier left over in the extension
  // table would otherwise hand its extensions to a new association.
  if (RecordOfId(id) != 0) return true;
  for (int n = 0; n < g_assoc.extension_count; ++n) {
    if (g_assoc.extensions[static_cast<size_t>(n)].id == id) return true;
  }
  return false;
}

// The records of the file that the index covers, or an error when the file no
// longer holds them.
Result<std::string> ReadIndexedRecords() {
  if (!g_assoc.records_loaded) return Result<std::string>::Fail(DosError::kPathFileAccess);
  Result<std::string> bytes = ReadAssocFile();
  // More records than the index covers are accepted, as happens when the load was cut at the
  // limit; fewer mean that the file has changed since.
  if (bytes.ok() &&
      bytes.value.size() < static_cast<size_t>(g_assoc.record_count) * kItemRecordSize) {
    return Result<std::string>::Fail(DosError::kPathFileAccess);
  }
  return bytes;
}

// An old 442-byte record as a current one: each 60-character field padded
// with blanks to 80.
ItemRecordBytes ConvertOldRecord(std::string_view old) {
  ItemRecord record;
  std::copy_n(old.begin(), kItemIconSize, record.icon.begin());
  for (size_t field = 0; field < kItemTextCount; ++field) {
    std::string_view text =
        old.substr(kItemIconSize + field * kOldAssocTextSize, kOldAssocTextSize);
    // The length 2 is given because the zero character would otherwise end the literal. Fields
    // filled up with zero bytes are trimmed like those filled with blanks.
    size_t end = text.find_last_not_of(std::string_view(" \0", 2));
    text = end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1);
    SetRecordText(record, static_cast<int>(field), text);
  }
  record.key = GetInt16(old, kOldMarkOffset - 2);
  record.mark = GetInt16(old, kOldMarkOffset);
  return EncodeItemRecord(record);
}

}  // namespace

// Builds the layout that ConvertOldRecord reads: icon, fields of 60 characters, identifier and a
// mark of 0. Longer fields are cut and shorter ones padded with blanks.
std::string EncodeOldAssocRecord(const std::array<uint8_t, kItemIconSize>& icon,
                                 const std::array<std::string_view, kItemTextCount>& fields,
                                 int16_t id) {
  std::string bytes(icon.begin(), icon.end());
  for (std::string_view field : fields) {
    field = field.substr(0, std::min(field.size(), kOldAssocTextSize));
    bytes.append(field);
    bytes.append(kOldAssocTextSize - field.size(), ' ');
  }
  PutInt16(bytes, id);
  PutInt16(bytes, 0);
  return bytes;
}

namespace {

// True when every record of this size has a mark word of 0.
bool MarksAreZero(std::string_view bytes, size_t record_size) {
  for (size_t at = 0; at + record_size <= bytes.size(); at += record_size) {
    if (GetInt16(bytes, at + record_size - 2) != 0) return false;
  }
  return true;
}

// Old stores were often closed with a DOS end-of-file byte. A store in the
// current form never ends in one (its last byte is the high byte of a mark,
// always 0 in the file), so a trailing 0x1A after whole 442-byte records is
// that byte and not part of any record.
std::string_view WithoutEndOfFileByte(std::string_view bytes) {
  // 443 bytes ending in 0x1A become 442. Empty input leaves the remainder 0, so back() is not
  // reached for it.
  if (bytes.size() % kOldAssocRecordSize == 1 && bytes.back() == '\x1A') {
    bytes.remove_suffix(1);
  }
  return bytes;
}

}  // namespace

void ResetAssocIndex() {
  g_assoc = AssocIndex{};
}

void ReserveAssocIndex() {
  ResetAssocIndex();
}

void ReleaseAssocIndex() {
  ResetAssocIndex();
}

std::string AssocFilePath(std::string_view name) {
  return g_settings.program_directory + std::string(name);
}

// Mode 1 loads the records, 2 the extensions and 3 both. In mode 3 the extensions are loaded even
// if the records failed, and the first error is the one returned.
DosError LoadAssocIndex(int mode) {
  if (mode < 1 || mode > 3) return DosError::kInternal;
  DosError result = DosError::kNone;
  if (mode == 1 || mode == 3) result = LoadRecordTable();
  if (mode == 2 || mode == 3) {
    DosError error = LoadExtensionTable();
    if (result == DosError::kNone) result = error;
  }
  return result;
}

std::string AssocExtensionOf(std::string_view file_name) {
  // The first dot counts: "a.tar.gz" gives "TAR". A name without a dot gives an empty text, and
  // one that ends in its dot gives three blanks.
  size_t dot = file_name.find('.');
  if (dot == std::string_view::npos) return {};
  std::string extension = UpperText(WithoutTrailingBlanks(file_name.substr(dot + 1)));
  extension.resize(kExtensionLength, ' ');
  return extension;
}

AssocMatch FindAssocByExtension(std::string_view extension) {
  AssocMatch match;
  std::string wanted = TableExtension(extension);
  int found = 0;
  for (int n = 0; n < g_assoc.extension_count; ++n) {
    const AssocExtension& entry = g_assoc.extensions[static_cast<size_t>(n)];
    if (entry.extension != wanted) continue;
    int record = RecordOfId(entry.id);
    // Entries whose identifier has no record are passed over. When several associations claim the
    // extension, the last such entry in the table decides.
    if (record != 0) found = record;
  }
  if (found == 0) return match;
  Result<ItemRecord> record = ReadAssocRecord(found);
  if (!record.ok()) {
    match.error = record.error;
    return match;
  }
  match.record = found;
  match.title = RecordText(record.value, assoc_field::kTitle);
  return match;
}

AssocMatch FindAssocByProgram(std::string_view full_path) {
  AssocMatch match;
  if (g_assoc.record_count == 0) return match;
  // The hashes are worked out on the first search, which reads each record once. Later searches
  // read only the records whose hash matches.
  if (!g_assoc.program_keys_loaded) {
    DosError error = LoadProgramKeys();
    if (error != DosError::kNone) {
      match.error = error;
      return match;
    }
  }
  const uint32_t wanted_key = ProgramKeyOf(full_path);
  const std::string wanted = UpperText(full_path);
  for (int n = 1; n <= g_assoc.record_count; ++n) {
    if (g_assoc.program_keys[static_cast<size_t>(n - 1)] != wanted_key) continue;
    Result<ItemRecord> record = ReadAssocRecord(n);
    if (!record.ok()) {
      match.error = record.error;
      return match;
    }
    std::string path = UpperText(std::string(RecordText(record.value, assoc_field::kDirectory)) +
                                 std::string(RecordText(record.value, assoc_field::kProgram)));
    // The hash only narrows the search; this comparison decides, and the first record that matches
    // is returned.
    if (path == wanted) {
      match.record = n;
      match.title = RecordText(record.value, assoc_field::kTitle);
      return match;
    }
  }
  return match;
}

int FindAssocByTitle(std::string_view title, int except_record) {
  if (g_assoc.record_count == 0) return 0;
  // The records are read in one go, since each title may have to be compared. Titles are compared
  // trimmed and without regard to case, so " edit" and "Edit" are the same.
  Result<std::string> bytes = ReadIndexedRecords();
  if (!bytes.ok()) return 0;
  std::string wanted = UpperText(Trimmed(title));
  for (int n = 1; n <= g_assoc.record_count; ++n) {
    if (n == except_record) continue;
    ItemRecord record = DecodeItemRecord(RecordBytesAt(bytes.value, n));
    if (UpperText(Trimmed(RecordText(record, assoc_field::kTitle))) == wanted) return n;
  }
  return 0;
}

Result<ItemRecord> ReadAssocRecord(int n) {
  if (n < 1 || n > g_assoc.record_count) return Result<ItemRecord>::Fail(DosError::kInternal);
  Result<int> handle = OpenFile(AssocFilePath(kAssocFileName), OpenMode::kRead);
  if (!handle.ok()) return Result<ItemRecord>::Fail(handle.error);
  ItemRecordBytes bytes{};
  Result<size_t> read = ReadAt(handle.value, static_cast<int64_t>(n - 1) * kItemRecordSize,
                               bytes.data(), bytes.size());
  // Closed before the result is looked at, so no way out below leaves the handle open.
  CloseFile(handle.value);
  if (!read.ok()) return Result<ItemRecord>::Fail(read.error);
  if (read.value != kItemRecordSize) return Result<ItemRecord>::Fail(DosError::kPathFileAccess);
  return Result<ItemRecord>{DecodeItemRecord(bytes)};
}

// Gives the lowest free even number: with 2 and 6 taken it returns 4. The number counts as taken
// only once a record or an extension entry carries it.
int16_t NewAssocId() {
  for (int16_t id = 2; id <= kMaxAssocRecords; id = static_cast<int16_t>(id + 2)) {
    if (!IdTaken(id)) return id;
  }
  return kNoFreeAssocId;
}

// n is an existing record to replace, or one past the last to append. The identifier of an
// existing record cannot change, because its extension entries refer to it.
DosError SaveAssocRecord(const ItemRecord& record, int n) {
  if (n < 1 || n > g_assoc.record_count + 1) return DosError::kInternal;
  bool append = n == g_assoc.record_count + 1;
  if (append) {
    if (g_assoc.record_count >= kMaxAssocRecords || g_assoc.records_cut) {
      return DosError::kTooManyFiles;
    }
    // A new identifier has to be positive and unused among the records. Extension entries may
    // carry it already, as the editor adds them before the record is saved.
    if (record.key <= 0 || RecordOfId(record.key) != 0) return DosError::kInternal;
  } else if (g_assoc.record_ids[static_cast<size_t>(n - 1)] != record.key) {
    return DosError::kInternal;
  }
  Result<std::string> bytes = ReadIndexedRecords();
  if (!bytes.ok()) return bytes.error;
  size_t file_count = bytes.value.size() / kItemRecordSize;
  // The file itself is compared with the index before it is rewritten. An append needs exactly the
  // indexed number of records, and a replacement needs the same identifier at its place, so a file
  // that has changed since the load is not overwritten.
  if (append ? file_count != static_cast<size_t>(g_assoc.record_count)
             : GetInt16(bytes.value, static_cast<size_t>(n) * kItemRecordSize - 4) != record.key) {
    return DosError::kPathFileAccess;
  }
  ItemRecord saved = record;
  // ClassifyAssocStore relies on marks being 0 in the file, so a mark set in memory must not reach
  // it.
  saved.mark = 0;
  ItemRecordBytes encoded = EncodeItemRecord(saved);
  std::string& file = bytes.value;
  size_t base = static_cast<size_t>(n - 1) * kItemRecordSize;
  if (append) {
    file.append(AsText(encoded));
  } else {
    file.replace(base, kItemRecordSize, AsText(encoded));
  }
  DosError error = WriteFileAtomic(AssocFilePath(kAssocFileName), file);
  if (error != DosError::kNone) return error;
  // The index follows only after the file has been written, so a failed write leaves both as they
  // were.
  if (append) {
    g_assoc.record_ids[static_cast<size_t>(g_assoc.record_count)] = record.key;
    ++g_assoc.record_count;
  }
  // Keeps a loaded key table current. If the keys are not loaded yet, this value is simply worked
  // out again with the others.
  g_assoc.program_keys[static_cast<size_t>(n - 1)] = ProgramKeyOfRecord(saved);
  return DosError::kNone;
}

DosError AddExtension(std::string_view extension, int16_t id) {
  if (!g_assoc.extensions_loaded) return DosError::kPathFileAccess;
  if (!ValidGivenExtension(extension)) return DosError::kBadFileName;
  std::string entry = TableExtension(extension);
  for (int n = 0; n < g_assoc.extension_count; ++n) {
    const AssocExtension& held = g_assoc.extensions[static_cast<size_t>(n)];
    // The same pair again counts as success and adds nothing. The same extension under another
    // identifier is a separate entry.
    if (held.extension == entry && held.id == id) return DosError::kNone;
  }
  if (g_assoc.extension_count >= kMaxExtensionEntries) return DosError::kTooManyFiles;
  g_assoc.extensions[static_cast<size_t>(g_assoc.extension_count)] = {entry, id};
  ++g_assoc.extension_count;
  return DosError::kNone;
}

bool RemoveExtension(std::string_view extension, int16_t id) {
  std::string entry = TableExtension(extension);
  for (int n = 0; n < g_assoc.extension_count; ++n) {
    AssocExtension& held = g_assoc.extensions[static_cast<size_t>(n)];
    if (held.extension != entry || held.id != id) continue;
    // The last entry moves into the gap, so the order is not kept: removing "a" from a, b, c
    // leaves c, b. If the entry is itself the last, it is copied onto itself and then cleared.
    --g_assoc.extension_count;
    held = g_assoc.extensions[static_cast<size_t>(g_assoc.extension_count)];
    g_assoc.extensions[static_cast<size_t>(g_assoc.extension_count)] = AssocExtension{};
    return true;
  }
  return false;
}

DosError WriteExtensionFile() {
  if (!g_assoc.extensions_loaded) return DosError::kPathFileAccess;
  // Writing a table that was cut on loading would lose the entries beyond the limit.
  if (g_assoc.extensions_cut) return DosError::kTooManyFiles;
  std::string bytes;
  bytes.reserve(static_cast<size_t>(g_assoc.extension_count) * kExtensionEntrySize);
  for (int n = 0; n < g_assoc.extension_count; ++n) {
    const AssocExtension& entry = g_assoc.extensions[static_cast<size_t>(n)];
    bytes += UpperText(TableExtension(entry.extension));
    PutInt16(bytes, entry.id);
  }
  return WriteFileAtomic(AssocFilePath(kExtensionFileName), bytes);
}

DosError RemoveAssoc(int n) {
  if (n < 1 || n > g_assoc.record_count) return DosError::kInternal;
  // Both files are read and checked before either is written.
  Result<std::string> records = ReadIndexedRecords();
  if (!records.ok()) return records.error;
  DosError error = EnsureExtensionFile();
  if (error != DosError::kNone) return error;
  Result<std::string> entries = ReadExtensionFile();
  if (!entries.ok()) return entries.error;
  size_t base = static_cast<size_t>(n - 1) * kItemRecordSize;
  // The identifier has to be taken before the record is erased, as it selects the extension
  // entries that go with it.
  int16_t id = GetInt16(records.value, base + kItemRecordSize - 4);

  std::string kept_entries;
  for (size_t at = 0; at < entries.value.size(); at += kExtensionEntrySize) {
    if (GetInt16(entries.value, at + kExtensionLength) == id) continue;
    kept_entries.append(entries.value, at, kExtensionEntrySize);
  }
  // The extensions are replaced first. If the run stops before the records follow, a record
  // without extensions remains, not entries that point to no record.
  error = ReplaceThroughTemporary(kExtensionTemporary, kExtensionFileName, kept_entries);
  if (error != DosError::kNone) return error;
  std::string kept_records = records.value;
  kept_records.erase(base, kItemRecordSize);
  error = ReplaceThroughTemporary(kAssocRemoveTemporary, kAssocFileName, kept_records);
  if (error != DosError::kNone) return error;
  // The later records have moved down by one, so identifiers, hashes and extension table are all
  // read afresh.
  return LoadAssocIndex(3);
}

// How the form of "newassoc.dat" is told:
//  - a length that is a whole number of 522-byte records but not of 442-byte
//    ones: current;
//  - a whole number of 442-byte records but not of 522-byte ones: old, when
//    every 442-byte record has a mark word of 0 (the mark is always 0 in the
//    file). A current file never passes: bytes 440-441 of its first record are
//    parameter text, padded with blanks;
//  - both (a multiple of 115362 bytes): the form in which every mark word is 0,
//    when exactly one form has that;
//  - anything else: unknown, and the file is left alone.
AssocStoreForm ClassifyAssocStore(std::string_view bytes) {
  if (bytes.empty()) return AssocStoreForm::kEmpty;
  // A file of one byte is not shortened, so it does not turn into an empty text that fits both
  // record sizes.
  if (bytes.size() > 1) bytes = WithoutEndOfFileByte(bytes);
  bool whole_old = bytes.size() % kOldAssocRecordSize == 0;
  bool whole_current = bytes.size() % kItemRecordSize == 0;
  if (whole_current && !whole_old) return AssocStoreForm::kCurrent;
  bool old_marks = whole_old && MarksAreZero(bytes, kOldAssocRecordSize);
  if (whole_old && !whole_current)
    return old_marks ? AssocStoreForm::kOld : AssocStoreForm::kUnknown;
  if (whole_old && whole_current) {
    // Here the length fits both forms. If the marks are 0 under both readings, or under neither,
    // the form stays unknown.
    bool current_marks = MarksAreZero(bytes, kItemRecordSize);
    if (old_marks && !current_marks) return AssocStoreForm::kOld;
    if (current_marks && !old_marks) return AssocStoreForm::kCurrent;
  }
  return AssocStoreForm::kUnknown;
}

DosError UpgradeAssocStore() {
  // This comes first because an interrupted replacement may have left the store only under a
  // temporary name.
  DosError error = EnsureAssocFile();
  if (error != DosError::kNone) return error;
  Result<std::string> bytes = ReadStore(kAssocFileName);
  if (!bytes.ok()) return bytes.error;
  switch (ClassifyAssocStore(bytes.value)) {
    case AssocStoreForm::kEmpty:
    case AssocStoreForm::kCurrent:
      return DosError::kNone;
    case AssocStoreForm::kUnknown:
      // A file of unknown form is reported and left untouched, since converting it could destroy
      // its records.
      return DosError::kPathFileAccess;
    case AssocStoreForm::kOld:
      break;
  }
  std::string_view old = WithoutEndOfFileByte(bytes.value);
  std::string converted;
  // Ten old records of 442 bytes, 4420 in all, become 5220 bytes.
  converted.reserve(old.size() / kOldAssocRecordSize * kItemRecordSize);
  for (size_t at = 0; at < old.size(); at += kOldAssocRecordSize)
    converted.append(AsText(ConvertOldRecord(old.substr(at, kOldAssocRecordSize))));
  // The index is not touched here, so it has to be loaded after the upgrade.
  return ReplaceThroughTemporary(kAssocUpgradeTemporary, kAssocFileName, converted);
}
