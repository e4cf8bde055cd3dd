#pragma once
// Opening files by association: what runs when the user opens an entry of
// the source list (double click, File Open, Go on a typed path, the open-with
// pop-up), the batch file that runs it, and the File Manager's share of the
// resume file.
//
// What runs, by the entry's kind code:
//   -1 directory                 nothing
//   0 unknown                    the desktop's default application for the
//                                file's type (xdg-open) as a child, when
//                                there is one; else nothing
//   -4 chosen "System default"   the same; without a default the user is told
//   -2 program or batch file     the file itself; the shell hands over
//   -3 described program         the file itself as a child; the shell waits
//   n > 0 association record n   its program with the file as parameter; the
//                                shell hands over, or waits when the program
//                                is a described program
// A file that ends with the encryption marker is decrypted first. Either
// way the program runs on the text screen (in the window, its terminal);
// a child's run switches to it and back to graphics afterwards.
//
// The command of an association is its program file name, a blank and its
// parameters, read once from left to right: "%t"/"%T" stand for the target
// directory, "%s"/"%S" for the source directory (without the closing "\"
// when the placeholder ends a word and the directory is not a drive root),
// any other "%" for the opened file; without a "%" of that last kind the file is appended
// after a blank. Double blanks of the template close up to one. Every
// substituted path is written in host form as one quoted word, so a name
// holding blanks, quotes, ";", "$", "`", "&" or "|" is one argument and
// never a command. A host program (an ELF file or a "#!" script with an
// execute bit) and an EXE or COM file run by their own path as one word; a
// ".bat" file by its DOS name in double quotes. The batch interpreter runs
// DOS programs among them (an "MZ" header, a COM or BAT file without a host
// format) in DOSBox; without DOSBox, or for a program DOSBox cannot reach,
// nothing is written and the user is told why. A name with a line break is
// never opened.
//
// Batch file "ovheltmp.bat" (CR LF after each line):
//   "@echo off"
//   the program directory's drive ("C:"), "cd " + the program directory
//   "echo " + work directory + " >orvane.tmp"   child route only
//   "call " + the command
//   "del orvane.tmp >nul"                       child route only
//   the return directory's drive, "cd " + the return directory
//   "orvane"                                    hand-over only
// A hand-over's batch lies in the program directory, where the start command
// looks for it; a child's in the work directory, removed with its
// "orvane.tmp" after the run.
//
// Resume file lines 17-25 (after the 16 lines of the hand-over):
//   0 / selected bytes / 0 / 0 / total bytes / source path / target path / 0 / 0
// The paths are written as items (in double quotes when they hold a comma).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_error.h"

inline constexpr int kSystemDefaultKind = -4;
inline constexpr std::string_view kSystemDefaultItem = "System default";
inline constexpr std::string_view kNoSystemDefaultMessage =
    "The system has no default application for this file.";

enum class OpenOutcome { kNothing, kHandedOver, kRanAsChild, kRefused };

inline constexpr int kResumeSkippedLines = 16;
inline constexpr int kFileManagerResumeLines = 9;

// What the opener needs of the File Manager's state.
struct OpenContext {
  std::string source_path;  // ends in "\"
  std::string target_path;  // ends in "\"
  std::string start_directory;
  int64_t selected_bytes = 0;
  int64_t total_bytes = 0;
};

// The run plan of one file: built first (no file is written), then carried out.
struct OpenPlan {
  bool ok = false;
  std::string refusal;            // why nothing can be opened (shown to the user), "" when none
  bool child = false;             // run while the shell waits
  std::string program_directory;  // P
  std::string command;            // C
  std::string return_directory;   // R
};

// The command of an association: template (program + " " + parameters)
// with the placeholders replaced: the file by file_word (the file as one
// quoted host word), the directories by quoted host paths.
std::string AssociationCommand(std::string_view program, std::string_view parameters,
                               std::string_view file_word, std::string_view source_path,
                               std::string_view target_path);
// The value of %S or %T before quoting: the directory without its closing
// "\" when the placeholder ends a word and the directory is longer than 3.
std::string PlaceholderDirectory(std::string_view directory, bool ends_word);
// A DOS path as one quoted host word ("" when it cannot be mapped).
std::string QuotedHostPath(std::string_view dos_path);
// An entry of a DOS directory named by its host name (which may hold what
// no DOS path can spell) as one quoted host word.
std::string QuotedHostFile(std::string_view directory, std::string_view host_name);

// The batch lines of a plan; the work directory is recorded for a child.
std::vector<std::string> OpenBatchLines(const OpenPlan& plan, std::string_view work_directory);

// The plan for a file of kind `kind` in directory D (ends in "\") named N.
// How an association's program is named in its command: by its quoted host
// path when the file lies in the association's directory, else as it is
// written (a command the host finds on its search path).
std::string AssociationProgramWord(std::string_view directory, std::string_view program);

OpenPlan PlanOpen(int kind, std::string_view directory, std::string_view name,
                  const OpenContext& context);

// Opens entry `record` of the source list (1 and up), or, with 0, the file
// `dos_path`. With a record and the hand-over route the shell ends through
// WriteResumeFile (mode 2) and this does not return unless that failed.
// A chosen_kind other than 0 is used instead of the entry's own kind.
OpenOutcome OpenByAssociation(long record, const std::string& start_directory,
                              const std::string& dos_path, int chosen_kind = 0);

// Lines 17-25 of the resume file.
std::vector<std::string> FileManagerResumeLines(const OpenContext& context);
// Reads them back from a resume file's text (its first 16 lines skipped).
// False when the text has fewer lines.
bool ReadFileManagerResume(std::string_view resume_text, OpenContext& context);

// The hooks the opener uses; tests replace them.
struct OpenHooks {
  OpenContext (*context)() = nullptr;         // the window's state now
  int (*record_kind)(long record) = nullptr;  // kind code of a source record
  std::string (*record_name)(long record) = nullptr;
  int (*classify)(const std::string& directory, const std::string& name) = nullptr;
  // Decrypts an entry of a directory (true when it is now plain); the
  // encryption module. The name is the host name.
  bool (*decrypt)(const std::string& directory, const std::string& name) = nullptr;
  bool (*is_encrypted)(const std::string& directory, const std::string& name) = nullptr;
  // Runs a batch file while the shell waits.
  void (*run_batch)(const std::string& dos_name) = nullptr;
  // Ends the shell with the resume file (mode 2); returns only on failure,
  // with the message for the user.
  std::string (*hand_over)() = nullptr;
  void (*report)(const std::string& message) = nullptr;
};
extern OpenHooks g_open_hooks;
void ResetOpenHooks();
