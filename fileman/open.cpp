#include "fileman/open.h"

#include <algorithm>
#include <string>

#include "assoc/store.h"
#include "common/settings.h"
#include "common/text_file.h"
#include "platform/batch.h"
#include "platform/dos.h"
#include "platform/dosbox.h"
#include "platform/screen.h"
#include "platform/xdg.h"
#include "shell/launch.h"
#include "toolkit/events.h"
#include "toolkit/msgbox.h"

OpenHooks g_open_hooks;

namespace {

constexpr std::string_view kEncryptionMarker = "(Orvane encryption)";
constexpr std::string_view kLineBreakRefusal = "A name that holds a line break cannot be opened.";

std::string Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return out;
}

bool HoldsLineBreak(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos;
}

std::string WithBackslash(std::string_view directory) {
  std::string out(directory);
  if (!out.empty() && out.back() != '\\') out += '\\';
  return out;
}

// "cd" of a directory: "cd \" at a drive root, else the path without its
// closing "\".
std::string ChangeDirectoryLine(std::string_view directory) {
  if (directory.size() <= 3) return "cd \\";
  std::string path(directory);
  if (path.back() == '\\') path.pop_back();
  return "cd " + path;
}

std::string DriveLine(std::string_view directory) {
  return std::string(directory.substr(0, std::min<size_t>(2, directory.size())));
}

std::string ExtensionOf(std::string_view name) {
  const size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string() : Upper(name.substr(dot + 1));
}

// True when a described-program file beside the association's program names
// it: P + M + ".ov" whose first item, less its last 4 characters, is M.
bool IsDescribedProgram(std::string_view directory, std::string_view program) {
  size_t end = program.find('.');
  if (end == std::string_view::npos) end = program.find(' ');
  const std::string stem(program.substr(0, end));
  if (stem.empty()) return false;
  const std::string description = std::string(directory) + stem + ".ov";
  if (!FileExists(description)) return false;
  Result<TextReader> opened = OpenTextFile(description, 64u << 10);
  if (!opened.ok()) return false;
  const std::string first = ReadItem(opened.value);
  if (first.size() < 4) return false;
  return Upper(first.substr(0, first.size() - 4)) == Upper(stem);
}

bool DefaultIsEncrypted(const std::string& directory, const std::string& name) {
  const std::string dos_path = directory + name;
  Result<int64_t> length = FileLength(dos_path);
  const int64_t marker = int64_t(kEncryptionMarker.size());
  if (!length.ok() || length.value <= marker) return false;
  Result<int> handle = OpenFile(dos_path, OpenMode::kRead);
  if (!handle.ok()) return false;
  std::string tail(kEncryptionMarker.size(), '\0');
  Result<size_t> got = ReadAt(handle.value, length.value - marker, tail.data(), tail.size());
  CloseFile(handle.value);
  return got.ok() && got.value == tail.size() && tail == kEncryptionMarker;
}

void DefaultRunBatch(const std::string& dos_name) {
  RunBatchFile(dos_name);
}

void DefaultReport(const std::string& message) {
  MessageBox(message, kMessageKind);
}

OpenContext EmptyContext() {
  return OpenContext{};
}

}  // namespace

void ResetOpenHooks() {
  g_open_hooks = OpenHooks{};
  g_open_hooks.context = &EmptyContext;
  g_open_hooks.is_encrypted = &DefaultIsEncrypted;
  g_open_hooks.run_batch = &DefaultRunBatch;
  g_open_hooks.report = &DefaultReport;
}

namespace {
const bool g_open_hooks_set = (ResetOpenHooks(), true);
}  // namespace

// ---- Commands ----------------------------------------------------------------

std::string QuotedHostPath(std::string_view dos_path) {
  Result<std::string> host = HostPath(dos_path);
  if (!host.ok()) return {};
  return QuoteForShell(host.value);
}

std::string QuotedHostFile(std::string_view directory, std::string_view host_name) {
  Result<std::string> host = HostPath(directory);
  if (!host.ok() || host_name.empty()) return {};
  std::string path = host.value;
  if (path.empty() || path.back() != '/') path += '/';
  return QuoteForShell(path + std::string(host_name));
}

std::string AssociationProgramWord(std::string_view directory, std::string_view program) {
  const std::string trimmed = Trimmed(program);
  if (trimmed.empty() || !IsBareName(trimmed)) return trimmed;
  const std::string dos_file = std::string(directory) + trimmed;
  if (!FileExists(dos_file)) return trimmed;
  const std::string word = QuotedHostPath(dos_file);
  return word.empty() ? trimmed : word;
}

std::string PlaceholderDirectory(std::string_view directory, bool ends_word) {
  std::string value(directory);
  if (ends_word && value.size() > 3 && value.back() == '\\') value.pop_back();
  return value;
}

std::string AssociationCommand(std::string_view program, std::string_view parameters,
                               std::string_view file_word, std::string_view source_path,
                               std::string_view target_path) {
  std::string pattern = Trimmed(program) + " " + Trimmed(parameters);
  // Double blanks close up in what the user wrote, never inside a path.
  for (size_t at = pattern.find("  "); at != std::string::npos; at = pattern.find("  "))
    pattern.erase(at, 1);
  pattern = Trimmed(pattern);
  const std::string file(file_word);
  std::string command;
  bool file_placed = false;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '%') {
      command += pattern[i];
      continue;
    }
    const char next = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
    if (next == 't' || next == 'T' || next == 's' || next == 'S') {
      const char after = i + 2 < pattern.size() ? pattern[i + 2] : '\0';
      const bool ends_word = after == '\0' || after == ' ';
      const bool target = next == 't' || next == 'T';
      command +=
          QuotedHostPath(PlaceholderDirectory(target ? target_path : source_path, ends_word));
      ++i;
    } else {
      command += file;
      file_placed = true;
    }
  }
  // Without a place of its own the file comes last.
  if (!file_placed) command += " " + file;
  return command;
}

std::vector<std::string> OpenBatchLines(const OpenPlan& plan, std::string_view work_directory) {
  std::vector<std::string> lines = {"@echo off", DriveLine(plan.program_directory),
                                    ChangeDirectoryLine(plan.program_directory)};
  const std::string note(kNoteFileName);
  if (plan.child) lines.push_back("echo " + WithBackslash(work_directory) + " >" + note);
  lines.push_back("call " + plan.command);
  if (plan.child) lines.push_back("del " + note + " >nul");
  lines.push_back(DriveLine(plan.return_directory));
  lines.push_back(ChangeDirectoryLine(plan.return_directory));
  if (!plan.child) lines.push_back("orvane");
  return lines;
}

OpenPlan PlanOpen(int kind, std::string_view directory, std::string_view name,
                  const OpenContext& context) {
  OpenPlan plan;
  if (kind == -1) return plan;
  const std::string file = std::string(directory) + std::string(name);
  if (HoldsLineBreak(file)) {
    plan.refusal = std::string(kLineBreakRefusal);
    return plan;
  }
  const std::string file_word = QuotedHostFile(directory, name);
  if (file_word.empty()) return plan;
  if (kind == 0 || kind == kSystemDefaultKind) {
    // The desktop's default application for the file's type, while the
    // shell waits; without one, nothing (the caller says there is no
    // association).
    Result<std::string> host = HostPathOfEntry(directory, name);
    if (!host.ok() || !HostHasDefaultApplication(host.value)) {
      if (kind == kSystemDefaultKind) plan.refusal = std::string(kNoSystemDefaultMessage);
      return plan;
    }
    plan.program_directory = std::string(directory);
    plan.command = SystemDefaultCommand(host.value);
    plan.child = true;
    plan.return_directory = CurrentDirectory();
    plan.ok = plan.return_directory.size() >= 2;
    return plan;
  }
  if (kind == -2 || kind == -3) {
    // A DOS program runs in DOSBox; without it, or where DOSBox cannot reach
    // the program, the user is told why before anything is written.
    Result<std::string> host = HostPathOfEntry(directory, name);
    if (host.ok() && ProgramFormatOfHost(host.value) == ProgramFormat::kDos) {
      const std::string dosbox = FindDosbox();
      plan.refusal = dosbox.empty() ? std::string(kDosboxMissingMessage)
                                    : BuildDosboxCommand(dosbox, host.value, "").refusal;
      if (!plan.refusal.empty()) return plan;
    }
    plan.program_directory = std::string(directory);
    // A batch file goes to the batch interpreter by its DOS name (one that
    // a DOS name can spell); anything else runs by its own host path.
    if (ExtensionOf(name) == "BAT") {
      if (name.find_first_of("\\\"") != std::string_view::npos) {
        plan.refusal = "This batch file's name cannot be written in a DOS command line.";
        return plan;
      }
      plan.command = "\"" + file + "\"";
    } else {
      plan.command = file_word;
    }
    plan.child = kind == -3;
    plan.return_directory = plan.child ? CurrentDirectory() : context.start_directory;
  } else {
    Result<ItemRecord> record = ReadAssocRecord(kind);
    if (!record.ok()) return plan;
    const std::string program = Trimmed(RecordText(record.value, assoc_field::kProgram));
    plan.program_directory = Trimmed(RecordText(record.value, assoc_field::kDirectory));
    plan.command = AssociationCommand(program, RecordText(record.value, assoc_field::kParameters),
                                      file_word, context.source_path, context.target_path);
    // The batch changes to the program's directory first, as DOS did; the
    // host does not look for a command there, so a program that lies in it
    // is named by its path.
    const std::string word = AssociationProgramWord(plan.program_directory, program);
    if (word != program && plan.command.compare(0, program.size(), program) == 0)
      plan.command.replace(0, program.size(), word);
    plan.child = IsDescribedProgram(plan.program_directory, program);
    plan.return_directory = plan.child ? CurrentDirectory() : context.start_directory;
  }
  if (plan.program_directory.size() < 2 || plan.return_directory.size() < 2 ||
      HoldsLineBreak(plan.program_directory) || HoldsLineBreak(plan.command)) {
    plan.refusal = HoldsLineBreak(plan.command) || HoldsLineBreak(plan.program_directory)
                       ? std::string(kLineBreakRefusal)
                       : std::string();
    return plan;
  }
  plan.ok = true;
  return plan;
}

// ---- Opening -----------------------------------------------------------------

OpenOutcome OpenByAssociation(long record, const std::string& start_directory,
                              const std::string& dos_path, int chosen_kind) {
  OpenContext context = g_open_hooks.context();
  context.start_directory = start_directory;
  std::string directory, name;
  int kind = 0;
  if (record > 0) {
    if (g_open_hooks.record_kind == nullptr || g_open_hooks.record_name == nullptr)
      return OpenOutcome::kNothing;
    kind = g_open_hooks.record_kind(record);
    directory = context.source_path;
    name = g_open_hooks.record_name(record);
  } else {
    if (dos_path.empty()) return OpenOutcome::kNothing;
    const size_t cut = dos_path.rfind('\\');
    directory = cut == std::string::npos ? std::string() : dos_path.substr(0, cut + 1);
    name = cut == std::string::npos ? dos_path : dos_path.substr(cut + 1);
    if (g_open_hooks.classify != nullptr) kind = g_open_hooks.classify(directory, name);
  }
  if (name.empty()) return OpenOutcome::kNothing;
  if (chosen_kind != 0 && kind != -1) kind = chosen_kind;
  if (kind != -1 && g_open_hooks.is_encrypted != nullptr &&
      g_open_hooks.is_encrypted(directory, name)) {
    if (g_open_hooks.decrypt == nullptr || !g_open_hooks.decrypt(directory, name))
      return OpenOutcome::kRefused;
  }

  const OpenPlan plan = PlanOpen(kind, directory, name, context);
  if (!plan.ok) {
    if (plan.refusal.empty()) return OpenOutcome::kNothing;
    g_open_hooks.report(plan.refusal);
    return OpenOutcome::kRefused;
  }

  const std::string& home =
      g_settings.program_directory.empty() ? start_directory : g_settings.program_directory;
  const std::string batch_directory = WithBackslash(plan.child ? g_settings.work_directory : home);
  const std::string batch_file = batch_directory + std::string(kLaunchBatchName);
  std::string text;
  for (const std::string& line : OpenBatchLines(plan, g_settings.work_directory))
    text += line + "\r\n";
  if (CreatePrivateFile(batch_file, text) != DosError::kNone) {
    g_open_hooks.report("Cannot write " + std::string(kLaunchBatchName) + " in " + batch_directory);
    return OpenOutcome::kRefused;
  }

  // The shell goes on from the return directory, as the batch does.
  ChangeDrive(plan.return_directory[0]);
  ChangeDirectory(plan.return_directory);

  if (!plan.child) {
    g_launch.batch_file = batch_file;
    g_launch.launch_pending = true;
    if (record <= 0 || g_open_hooks.hand_over == nullptr) return OpenOutcome::kHandedOver;
    const std::string message = g_open_hooks.hand_over();
    // Only a hand-over that could not be written comes back.
    if (!message.empty()) g_open_hooks.report(message);
    return OpenOutcome::kRefused;
  }

  PollEvent(2);
  const bool saved = SaveScreenBands(g_settings.work_directory);
  // The program runs on the text screen (in the window, its terminal).
  SetTextMode();
  g_open_hooks.run_batch(batch_file);
  DeleteFile(batch_file);
  // The note is removed even when the program moved the batch elsewhere.
  DeleteFile(WithBackslash(plan.program_directory) + std::string(kNoteFileName));
  ChangeDrive(plan.return_directory[0]);
  ChangeDirectory(plan.return_directory);
  if (!InGraphicsMode()) SetGraphicsMode();
  if (!saved || !RestoreScreenBands(g_settings.work_directory)) g_events.redraw_all = true;
  return OpenOutcome::kRanAsChild;
}

// ---- The resume file ---------------------------------------------------------

std::vector<std::string> FileManagerResumeLines(const OpenContext& context) {
  return {NumberText(0),
          NumberText(long(context.selected_bytes)),
          NumberText(0),
          NumberText(0),
          NumberText(long(context.total_bytes)),
          ItemText(context.source_path),
          ItemText(context.target_path),
          NumberText(0),
          NumberText(0)};
}

bool ReadFileManagerResume(std::string_view resume_text, OpenContext& context) {
  TextReader reader = TextReaderOf(std::string(resume_text));
  for (int n = 0; n < kResumeSkippedLines; ++n) {
    if (AtEnd(reader)) return false;
    ReadLine(reader);
  }
  if (AtEnd(reader)) return false;
  ReadNumberItem(reader);
  context.selected_bytes = ReadNumberItem(reader);
  ReadNumberItem(reader);
  ReadNumberItem(reader);
  context.total_bytes = ReadNumberItem(reader);
  context.source_path = ReadItem(reader);
  context.target_path = ReadItem(reader);
  return !context.source_path.empty();
}
