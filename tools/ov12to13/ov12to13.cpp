/*
 * Takes a file name from the command tail or the prompt, reads that file whole, checks that its
 * first line holds a positive version number and hands the text to ConvertOldConfig. The
 * conversion happens in memory, so the disk is untouched until it has succeeded; then the backup
 * is made, and only after that is the configuration replaced. Each failure prints a message whose
 * number is also the exit code.
 */
#include "tools/ov12to13/ov12to13.h"

#include <string>

#include "common/file_copy.h"
#include "common/password.h"
#include "common/text_file.h"
#include "platform/dos.h"
#include "tools/ov12to13/old_config.h"

namespace {

// Old files are a few kilobytes; anything this large is no configuration.
constexpr size_t kMaxConfigBytes = 4u << 20;

void Say(std::FILE* out, std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), out);
  std::fputc('\n', out);
}

std::string Trimmed(std::string_view text) {
  const size_t start = text.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos) return {};
  const size_t end = text.find_last_not_of(" \t\r\n");
  // Both ends are inclusive, hence the + 1: for " a b\r\n" start is 1 and end is 3, which gives
  // the three characters "a b".
  return std::string(text.substr(start, end - start + 1));
}

std::string TypedLine(std::FILE* in) {
  std::string line;
  // The int keeps EOF distinct from every byte value. End of input finishes the line just as a
  // newline does, and a carriage return stays in the text for the caller to trim.
  for (int c = std::fgetc(in); c != EOF && c != '\n'; c = std::fgetc(in))
    line.push_back(static_cast<char>(c));
  return line;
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

// Line 1 of a configuration starts with its version number.
bool StartsWithVersion(std::string_view text) {
  const size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return false;
  const char c = text[start];
  return (c >= '0' && c <= '9') || c == '.';
}

}  // namespace

int RunOv12To13(std::string_view command_tail, std::FILE* in, std::FILE* out) {
  std::string name = Trimmed(command_tail);
  if (name.empty()) {
    Say(out, "Program to convert Orvane v.11 and 12 to 13.");
    std::fputs("{drive}:\\{path}\\ORVANE.INI ->? ", out);
    std::fflush(out);
    name = Trimmed(TypedLine(in));
  }
  Result<std::string> file = DosPathOfCommandArgument(name);
  // A name left empty at the prompt also counts as not found. The order matters: file.value is
  // used only once ok() holds.
  if (name.empty() || !file.ok() || !FileExists(file.value)) {
    Say(out, "(1) Error -- file not found.");
    return kOv12To13NotFound;
  }

  Result<std::string> old_text = ReadWholeFile(file.value, kMaxConfigBytes);
  if (!old_text.ok()) {
    Say(out, "(2) Error -- could not read " + name + " (" + ErrorText(old_text.error) + ").");
    return kOv12To13FileError;
  }
  TextReader first = TextReaderOf(old_text.value);
  const std::string version_line = ReadLine(first);
  // The first-character test turns down a line such as "[SETTINGS]", the value test one such as
  // "0".
  if (!StartsWithVersion(version_line) || RealFromText(version_line) <= 0) {
    Say(out, "(2) Error -- " + name +
                 " is no Orvane configuration: its first line holds no version number.");
    return kOv12To13FileError;
  }

  OldConfigConversion conversion = ConvertOldConfig(old_text.value, &ProtectPassword);
  if (!conversion.converted) {
    Say(out, "This INI file was created by Orvane! version" + RealText(conversion.version) +
                 "  This program only converts INI files prior to version 13.");
    return 0;
  }
  for (const std::string& note : conversion.notes)
    Say(out, "Note: " + note);

  std::string version_text = RealText(conversion.version);
  // Blanks around the number would otherwise become part of the backup's suffix, which for version
  // 12 is ".v12".
  version_text = Trimmed(version_text);
  Result<std::string> backup = KeepBackupCopy(file.value, ".v" + version_text);
  if (!backup.ok()) {
    Say(out, "(2) Error -- could not keep a copy of " + name + " (" + ErrorText(backup.error) +
                 "); nothing was changed.");
    return kOv12To13FileError;
  }
  DosError written = WriteFileAtomic(file.value, conversion.text);
  if (written != DosError::kNone) {
    // The configuration still holds its old text here, so the copy just made is not needed.
    DeleteFile(backup.value);
    Say(out, "(2) Error -- could not write the converted " + name + " (" + ErrorText(written) +
                 "); the file is unchanged.");
    return kOv12To13FileError;
  }
  Say(out, "Converted to version 13; the old file is kept as " + backup.value + ".");
  return 0;
}
