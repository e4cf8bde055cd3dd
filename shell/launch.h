#pragma once
// Launching programs and the hand-over to the next run of the shell.
//
// The shell takes no memory from the programs it starts: it writes the
// restart batch file "ovheltmp.bat" in its current directory and either runs
// it while it waits (setting StayResident, or a program of the system
// itself) or ends and leaves the batch file to the start command, whose last
// line "orvane" starts the shell again.
//
// Restart batch file, CR LF after each line:
//   "@echo off"
//   "echo " + note directory + " >orvane.tmp"   only for a program of the system
//                                               itself, before the call the note
//                                               rule picks (below)
//   "call " + command line 1 / 2 / 3            always, even when empty
//   "del orvane.tmp >nul"                       only after a note line
//   the current drive ("C:")
//   "cd " + the current directory without its drive
//   "orvane"                                    only when the shell ends
// Note rule: before the call of command line 1 when command line 2 is empty,
// else before command line 3 when that is not empty, else before command 2.
// The batch interpreter handles the echo, del, drive and cd lines itself, so
// directory names never reach the host shell; the command lines are the
// user's own commands and run as typed.
//
// Resume file "Page2Dsk.rsm" in the program directory, one value a line:
//   work directory of the run that wrote it / mode (1 Start menu or desktop,
//   2 File Manager) / settings 1-14 / in mode 2 the File Manager's state.
//
// While the shell waits, the screen is kept in five band files
// "ovscr001.bin".."ovscr005.bin" (y 0-96, 97-192, 193-288, 289-384, 385-479).

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_error.h"

struct MenuItem;

inline constexpr int kLaunchCarriedOut = 32;  // LaunchItem's outcome when the entry was taken
inline constexpr std::string_view kLaunchBatchName = "ovheltmp.bat";
inline constexpr std::string_view kResumeFileName = "Page2Dsk.rsm";
inline constexpr std::string_view kNoteFileName = "orvane.tmp";
inline constexpr int kParameterCount = 4;
inline constexpr int kScreenBandCount = 5;

inline constexpr std::string_view kItemPasswordPrompt = "Enter application's password.";
inline constexpr std::string_view kParameterHelpTopic = "Enter Parameters";

// The parameter dialog ("execute").
namespace parameter_dialog {
inline constexpr int kLeft = 150, kTop = 168, kRight = 489, kTitleBottom = 186;
inline constexpr int kSavedRight = 495, kSavedBottom = 366;  // the screen area kept beneath
inline constexpr int kRowStep = 34;
inline constexpr int kOkCode = 13, kHelpCode = 59, kCancelCode = 27;
inline constexpr int kHelpX = 220, kHelpY = 208;
// Regions: 0 title bar, fields 1-4, labels 5-8, buttons 9-11, shadow 49, body 50.
inline constexpr int kTitleRegion = 0, kFirstField = 1, kFirstLabel = 5, kOkRegion = 9,
                     kHelpRegion = 10, kCancelRegion = 11, kShadowRegion = 49, kBodyRegion = 50;
}  // namespace parameter_dialog

// Shared with the desktop and the File Manager.
struct LaunchState {
  bool launch_pending = false;     // a batch file waits for the shell to end
  std::string file_manager_start;  // set by a FileMan shortcut: the File Manager opens with it
  std::string batch_file;          // full DOS name of the batch file of the pending launch
};
extern LaunchState g_launch;
void ResetLaunchState();

// ---- The restart batch file ------------------------------------------------

struct RestartBatch {
  std::array<std::string, 3> commands;  // command lines 1-3 after substitution
  bool note = false;                    // write the note line (a program of the system itself)
  std::string note_directory;           // ends in "\"
  std::string current_directory;        // full DOS path of the shell's directory, "C:\TOOLS"
  bool shell_ends = false;              // end with "orvane": the shell hands over
};

// The lines in order, without line ends.
std::vector<std::string> RestartBatchLines(const RestartBatch& batch);
// Writes "ovheltmp.bat" in the directory as a private file (an old entry of
// that name is removed first, nothing is written through a link). On failure
// the message is "Cannot write ovheltmp.bat in " + directory.
DosError WriteRestartBatch(const RestartBatch& batch, std::string_view dos_directory,
                           std::string* message = nullptr);

// ---- Parameters --------------------------------------------------------------

// The number of the last non-empty prompt among prompts 1-4, 0 when all are
// empty.
int LastParameterPrompt(const std::array<std::string, kParameterCount>& prompts);
// Every "%" followed by a digit n of 1..count becomes one blank and the text
// of field n without its blanks at both ends. One pass over the stored
// command line: the inserted text is never scanned again, so a "%2" typed
// into field 1 stays as typed.
std::string SubstituteParameters(std::string_view command,
                                 const std::array<std::string, kParameterCount>& fields, int count);

// ---- The note directory ------------------------------------------------------

// Where a program of the system itself may keep its temporary files: the
// directory TEMP names when it can be entered and a test file ("test.fil")
// can be created and deleted there; otherwise the given current directory.
// Ends with "\". The current drive and directory are the given ones again
// afterwards.
std::string FindNoteDirectory(std::string_view current_directory);
// The same with the value of TEMP given (DOS form).
std::string FindNoteDirectoryIn(std::string_view temp, std::string_view current_directory);

// ---- The screen while the shell waits ---------------------------------------

// Saves the five screen bands into the directory (ending in "\"). False when
// one could not be saved.
bool SaveScreenBands(std::string_view dos_directory);
// Restores them and deletes the files; false when one was missing or damaged
// (that band is left as it is on the screen).
bool RestoreScreenBands(std::string_view dos_directory);

// ---- Launching ---------------------------------------------------------------

// The hooks the launcher uses for the parts that live in other windows; each
// has a default that uses the toolkit. Tests replace them.
struct LaunchHooks {
  // Asks a Yes/No question; true for Yes.
  bool (*confirm)(const std::string& question) = nullptr;
  // The password prompt: true when the typed password matches the stored one.
  bool (*ask_password)(const std::string& stored, const std::string& prompt) = nullptr;
  // The parameter dialog for prompts 1..count: false when cancelled; the
  // fields receive the typed texts.
  bool (*ask_parameters)(const std::array<std::string, kParameterCount>& prompts, int count,
                         std::array<std::string, kParameterCount>& fields) = nullptr;
  // Tells the user something went wrong (a message box with OK).
  void (*report)(const std::string& message) = nullptr;
  // Runs the batch file while the shell waits (the shell's event loop is
  // suspended meanwhile).
  void (*run_batch)(const std::string& dos_name) = nullptr;
  // A help topic at (x, y).
  void (*help)(const std::string& topic, int x, int y) = nullptr;
};
extern LaunchHooks g_launch_hooks;
void ResetLaunchHooks();  // back to the toolkit defaults

// Starts entry p (0-20) of the loaded-menu table: confirmation, passwords,
// parameters, then either a FileMan shortcut's start path, the batch
// file run while the shell waits, or a pending launch for the desktop to hand
// over. Returns kLaunchCarriedOut when the entry was carried out, 0 when it
// was cancelled or the batch file could not be written (the user is told).
// A password that matched a plain stored value is stored protected from then
// on (the menu file is rewritten, the configuration marked as changed).
// The batch file of a pending launch is written in the program directory,
// where the start command looks for it; one run while the shell waits, in the
// shell's current directory.
int LaunchItem(int p);
// The same for an entry given directly (nothing is migrated in the table).
int LaunchEntry(const MenuItem& item);

// The parameter dialog ("execute") for prompts 1..count (count 1-4), with
// the fields filled from fields on entry. True for OK; false for Cancel, with
// the hit-region set and the screen as they were.
bool ParameterDialog(const std::array<std::string, kParameterCount>& prompts, int count,
                     std::array<std::string, kParameterCount>& fields);

// ---- The hand-over -----------------------------------------------------------

struct HandOverResult {
  DosError error = DosError::kNone;
  std::string message;  // what could not be written, for the user
  bool ok() const { return error == DosError::kNone; }
};

// Everything the next run needs, without ending: saves the hit-region set as
// "PAGE2DSK", closes all files, writes "Page2Dsk.rsm" (the File Manager's
// lines follow in mode 2) and, when the configuration changed, "orvane.ini".
// On any failure the resume file and the pending batch file are removed, the
// launch is no longer pending, and the shell stays.
HandOverResult SaveResumeState(int mode, const std::vector<std::string>& file_manager_lines = {});
// SaveResumeState and, when it succeeded, the end of the program with exit
// code 0. Returns only when something could not be written.
HandOverResult WriteResumeFile(int mode, const std::vector<std::string>& file_manager_lines = {});

// Sets the resume mode (0, 1 or 2) from the resume file. A file that is
// damaged, or whose work directory no longer holds "0.ovm" and the saved
// "PAGE2DSK" hit-region set, gives mode 0 (a fresh start). Mode 1 deletes the
// file once read. Returns the mode.
int CheckResumeFile();
