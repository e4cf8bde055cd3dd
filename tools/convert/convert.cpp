/*
 * Converts the records of ASSOC.DAT, with their icons from AssocIco.dat, into a NEWASSOC.DAT in
 * the same directory. RunConvert does its checks first: directory, list, configuration version,
 * then consent to overwrite. It then builds the whole new store in memory and touches the disk
 * only at the end, with a backup followed by the write. That order is what lets the error messages
 * say that nothing was changed. The helpers before it only prepare text, read the version and ask
 * the question.
 */
#include "tools/convert/convert.h"

#include <string>

#include "assoc/store.h"
#include "common/file_copy.h"
#include "common/settings.h"
#include "common/text_file.h"
#include "platform/dos.h"
#include "platform/dos_copy.h"
#include "tools/convert/old_list.h"

namespace {

// 16 * 1,048,576 = 16,777,216 bytes, the limit passed to ReadWholeFile for the list and for the
// icon file alike.
constexpr size_t kMaxListBytes = 16u << 20;

void Say(std::FILE* out, std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), out);
  std::fputc('\n', out);
}

// Blanks inside the text stay, so a directory name may contain them. For " C:\OLD" followed by a
// line end, start is 1 and end is 6, which keeps 6 characters. Text of blanks alone gives "",
// which RunConvert takes as the current directory.
std::string Trimmed(std::string_view text) {
  const size_t start = text.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos) return {};
  const size_t end = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(start, end - start + 1));
}

// Stored text for the terminal: control characters (the zero bytes of an
// unused record among them) become blanks, so that nothing in a list file
// can steer the terminal; the rest is code page 437.
std::string Printable(std::string_view stored) {
  std::string text(stored);
  for (char& c : text) {
    // Where char is signed, codes from 128 up are negative and would pass the test for < 32;
    // without the cast, accented letters would be blanked too.
    const auto code = static_cast<unsigned char>(c);
    if (code < 32 || code == 127) c = ' ';
  }
  return HostNameOfTyped(text);
}

std::string ErrorText(DosError error) {
  std::string text = "error " + std::to_string(ErrorNumber(error));
  switch (error) {
    case DosError::kDiskFull:
      return text + ": the disk is full";
    case DosError::kPermissionDenied:
      return text + ": permission denied";
    case DosError::kDeviceIo:
      return text + ": device error";
    default:
      return text;
  }
}

// The version on line 1 of the "orvane.ini" beside the files; 0 when there
// is none.
double ConfigVersionBeside(const std::string& config) {
  // A file that exists but cannot be opened also counts as version 0.
  if (!FileExists(config)) return 0;
  Result<TextReader> reader = OpenTextFile(config, 1u << 20);
  if (!reader.ok()) return 0;
  return RealFromText(ReadLine(reader.value));
}

bool AskOverwrite(KeyReader read_key, std::FILE* out) {
  Say(out, "!!!!!!!!!!!!!!!!!!!!!!!!!!! WARNING !!!!!!!!!!!!!!!!!!!!!!!!");
  Say(out, "");
  Say(out, "  If you answer yes, you will lose any current assocations!!");
  Say(out, "");
  Say(out, std::string(61, '!'));
  std::fputs("NEWASSOC.DAT already exists, overwrite? (y/n)", out);
  // The prompt has no line end, so a buffered stream could hold it back while read_key waits. Any
  // key but y or Y means no.
  std::fflush(out);
  const int key = read_key();
  const bool yes = key == 'y' || key == 'Y';
  Say(out, yes ? " Yes" : " No");
  return yes;
}

}  // namespace

// Returns 0 also when there is no list or the user declines; kConvertRefused is kept for the
// version check. read_key is called at most once, and only when a store exists.
int RunConvert(std::string_view command_tail, KeyReader read_key, std::FILE* out) {
  const std::string given = Trimmed(command_tail);
  std::string prefix;
  if (!given.empty()) {
    Result<std::string> directory = DosPathOfCommandArgument(given);
    if (!directory.ok() || !DirectoryExists(directory.value)) {
      Say(out, "Error!  Could not find the directory " + given + ".");
      return kConvertFileError;
    }
    prefix = directory.value;
    // "C:\OLD" becomes "C:\OLD\", but "C:" stays as it is: a backslash there would turn the
    // drive's current directory into its root.
    if (prefix.back() != '\\' && prefix.back() != '/' && prefix.back() != ':') prefix += '\\';
  }
  const std::string list_file = prefix + "assoc.dat";
  const std::string icon_file = prefix + "AssocIco.dat";
  const std::string config_file = prefix + "orvane.ini";
  // The store's own name in the chosen directory.
  g_settings.program_directory = prefix;
  // The chosen directory reaches this call only through g_settings, so the assignment must come
  // first. The setting stays changed after the return.
  const std::string store_file = AssocFilePath(kAssocFileName);

  if (!FileExists(list_file)) {
    Say(out,
        given.empty()
            ? std::string("Error!  Could not find ASSOC.DAT, it must be in the current directory.")
            : "Error!  Could not find ASSOC.DAT, it must be in " + given + ".");
    return 0;
  }
  const double version = ConfigVersionBeside(config_file);
  if (version >= kCurrentStoreVersion) {
    Say(out, "Error!  ORVANE.INI beside ASSOC.DAT is of version" + RealText(version) +
                 "and keeps NEWASSOC.DAT in the current form,");
    Say(out, "        so Orvane would not take over the old records CONVERT writes.");
    Say(out,
        "        Nothing was changed. Run CONVERT beside the old ORVANE.INI (version 11 or 12),");
    Say(out,
        "        then OV12TO13 on that ORVANE.INI: Orvane takes the associations over when it");
    Say(out, "        first starts with the converted file.");
    return kConvertRefused;
  }
  const bool store_exists = FileExists(store_file);
  if (store_exists && !AskOverwrite(read_key, out)) return 0;

  Result<std::string> list = ReadWholeFile(list_file, kMaxListBytes);
  if (!list.ok()) {
    Say(out,
        "Error!  Could not read ASSOC.DAT (" + ErrorText(list.error) + "); nothing was changed.");
    return kConvertFileError;
  }
  // Icons that cannot be read are left empty.
  Result<std::string> icons = ReadWholeFile(icon_file, kMaxListBytes);
  // A view into icons, which must therefore live until the loop is done.
  const std::string_view icon_bytes =
      icons.ok() ? std::string_view(icons.value) : std::string_view{};

  // A list of 3 records and 5 more bytes gives record_count 3 and partial 5.
  const size_t record_count = list.value.size() / kOldListRecordSize;
  const size_t partial = list.value.size() % kOldListRecordSize;
  std::string store;
  size_t converted = 0;
  for (size_t n = 1; n <= record_count; ++n) {
    const OldListRecord record =
        DecodeOldListRecord(std::string_view(list.value).substr((n - 1) * kOldListRecordSize));
    if (IsEmptyOldListRecord(record)) {
      Say(out, "Skipped " + Printable(record.title));
      continue;
    }
    // The icon is looked up by n, the position in the old list, not by converted; otherwise each
    // skipped record would shift the icons of those after it.
    store += NewRecordOf(record, IconOfRecord(icon_bytes, static_cast<long>(n)));
    ++converted;
    Say(out, "Converted " + Printable(NewTitleField(record)));
  }
  if (partial != 0) {
    Say(out, "The last " + std::to_string(partial) +
                 " bytes of ASSOC.DAT are no whole record; they were left out.");
  }
  const AssocStoreForm form = ClassifyAssocStore(store);
  if (form != AssocStoreForm::kOld && form != AssocStoreForm::kEmpty) {
    // A length that both record forms divide, with marks that fit both: the
    // shell could not tell which form it is.
    Say(out, "Error!  The converted records cannot be told from the current form (" +
                 std::to_string(converted) + " records); nothing was changed.");
    return kConvertFileError;
  }

  // Stays empty when there was no store to keep; the tests further down rely on that.
  std::string backup;
  if (store_exists) {
    Result<std::string> kept = KeepBackupCopy(store_file, ".old");
    if (!kept.ok()) {
      Say(out, "Error!  Could not keep a copy of NEWASSOC.DAT (" + ErrorText(kept.error) +
                   "); nothing was changed.");
      return kConvertFileError;
    }
    backup = kept.value;
  }
  const DosError written = WriteFileAtomic(store_file, store);
  if (written != DosError::kNone) {
    // The copy is dropped because a failed atomic write leaves the existing store in place.
    if (!backup.empty()) DeleteFile(backup);
    Say(out,
        "Error!  Could not write NEWASSOC.DAT (" + ErrorText(written) + "); nothing was changed.");
    return kConvertFileError;
  }
  Say(out, std::to_string(converted) + " of " + std::to_string(record_count) +
               " records converted into NEWASSOC.DAT.");
  // Only a notice: the records beyond the limit have been written as well.
  if (converted > static_cast<size_t>(kMaxAssocRecords)) {
    Say(out, "Orvane uses only the first " + std::to_string(kMaxAssocRecords) + " of them.");
  }
  if (!backup.empty()) Say(out, "The old NEWASSOC.DAT is kept as " + backup + ".");
  return 0;
}
