#pragma once
// The start command "orvane": prepares the user's program directory and the
// private work directory, owns the display, and runs the shell again and
// again while the restart batch file it leaves behind asks for it.

#include <string>
#include <vector>

#include "platform/session.h"

inline constexpr const char* kRestartBatchName = "ovheltmp.bat";
inline constexpr int kStartFailedExit = 1;
// The screen saver installed beside the start command, and the line of
// "graphics.ini" that names the saver program.
inline constexpr const char* kSaverProgramName = "tumbler";
inline constexpr int kSaverProgramLine = 50;

struct StartSetup {
  std::string install_data;  // installed read-only data (share/orvane)
  std::string program_dir;   // the user's program directory
  std::string work_dir;      // the private work directory, the shell's TEMP
  std::string shell;         // the shell executable
};

// Works out where everything is from the executable's place and the
// environment (ORVANE_HOME, XDG_DATA_HOME, XDG_RUNTIME_DIR, TMPDIR,
// ORVANE_SHELL). Nothing is created.
StartSetup LocateSession();

// Creates the program directory; false (after saying why) when it cannot be
// made.
bool MakeProgramDirectory(const StartSetup& setup);
// Installs the installed files into it (InstallFiles: the missing ones, and
// new versions of those the user never changed); a configuration copied in
// now gets the user's home directory and the DOS path of the installed
// screen saver. A copy that fails is reported; the shell then says what it
// misses.
void FillProgramDirectory(const StartSetup& setup);

// What became of "ovheltmp.bat" during one run of the shell.
enum class BatchVerdict {
  kNone,     // no batch file, or the one that was there before, unchanged
  kRun,      // written during the run: run it
  kRefused,  // written during the run, but not a regular file of the user's
};
BatchVerdict JudgeRestartBatch(const FileIdentity& before, const FileIdentity& after);

// One run of the shell followed by its batch file, as a step of the loop.
struct RunStep {
  int exit_code = 0;
  bool restart = false;  // the batch file reached its "orvane" line
};
// Runs the shell (with extra arguments, if any) in the program directory and
// then the batch file it wrote.
RunStep RunShellOnce(const StartSetup& setup, const std::vector<std::string>& shell_args);

// The whole command: returns the exit code.
int RunStartCommand(int argc, char** argv);
