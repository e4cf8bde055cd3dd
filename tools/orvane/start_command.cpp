// The start command. One session of a user on one program directory:
//
//   program directory   made and filled from the installed data (never
//                       overwritten), locked, made current, first on PATH
//   work directory      private (0700, the user's own), given as TEMP
//   display             opened here and handed to every run of the shell
//   loop                shell -> "ovheltmp.bat" written by that run ->
//                       its "orvane" line -> shell again
#include "tools/orvane/start_command.h"

#include "common/applications_menu.h"
#include "tools/orvane/default_buttons.h"

#include <cstdio>
#include <string>

#include "platform/batch.h"
#include "platform/display.h"
#include "platform/dos.h"
#include "platform/input.h"
#include "platform/screen.h"
#include "platform/trash.h"

namespace {

std::string JoinHost(const std::string& dir, const std::string& name) {
  if (!dir.empty() && dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

void Complain(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
}

bool ScriptUsedUp() {
  return DisplayIsOpen() && Display().script_exhausted != 0;
}

}  // namespace

StartSetup LocateSession() {
  StartSetup setup;
  std::string exe_dir = ExecutableDirectory();
  setup.install_data = JoinHost(exe_dir, "../share/orvane");
  setup.program_dir = UserDataDirectory();
  setup.shell = HostEnvironment("ORVANE_SHELL");
  if (setup.shell.empty()) setup.shell = JoinHost(exe_dir, "ovshell");
  return setup;
}

// The shipped Start menu names the user's home directory as "@HOME@"; a
// first start writes the home directory's DOS path in its place. A path that
// no item can hold (a comma would split the item, a CR or LF would start
// lines of its own) is not written: the item keeps "C:\". The first start
// also adds the group "Applications" of the desktop's applications, and
// writes the desktop trash's files directory into the Trash shortcut.
void PersonaliseConfiguration(const std::string& host_config_file) {
  LoadDriveMap();
  Result<std::string> dos_config = DosPathOfHost(host_config_file);
  if (!dos_config.ok()) return;
  Result<std::string> text = ReadWholeFile(dos_config.value);
  if (!text.ok()) return;
  std::string home = "C:";
  Result<std::string> dos_home = DosPathOfHost(HostEnvironment("HOME"));
  if (dos_home.ok() && dos_home.value.find_first_of(",\r\n") == std::string::npos) {
    home = dos_home.value;
    while (!home.empty() && home.back() == '\\')
      home.pop_back();
  }
  std::string& content = text.value;
  const std::string token = "@HOME@";
  if (content.find(token) == std::string::npos) return;
  for (size_t at = content.find(token); at != std::string::npos; at = content.find(token, at)) {
    content.replace(at, token.size(), home);
    at += home.size();
  }
  LeaveOutUnrunnableButtons(content, &HostCanRun, &HostEnvironment);
  // The Trash shortcut names the desktop trash's files; without a trash on
  // a drive, or on a path no item can hold, the shortcut is left out.
  const std::string trash_token = "@TRASH@";
  std::string trash = HomeTrashFilesDosPath();
  if (trash.find_first_of(",\r\n") != std::string::npos) trash.clear();
  for (size_t at = content.find(trash_token); at != std::string::npos;
       at = content.find(trash_token, at)) {
    if (!trash.empty()) {
      content.replace(at, trash_token.size(), trash);
      at += trash.size();
      continue;
    }
    const size_t start = content.rfind('\n', at);
    const size_t end = content.find('\n', at);
    const size_t line_begin = start == std::string::npos ? 0 : start + 1;
    const size_t line_end = end == std::string::npos ? content.size() : end + 1;
    content.erase(line_begin, line_end - line_begin);
    at = line_begin;
  }
  // The machine's own applications, once, as a group of their own.
  content = AddApplicationsGroup(content, ReadDesktopApplications());
  if (WriteFileAtomic(dos_config.value, content) != DosError::kNone)
    Complain("Orvane: could not write the home folder into " + host_config_file + ".");
}

// The shipped "graphics.ini" chooses TUMBLER as the screen saver with an
// empty program line (line 50); a first start writes there the DOS path of
// the saver installed beside this program, so that the choice names this
// installation. Left empty when the saver is missing, lies on no mapped
// drive or has a path that the line cannot hold.
void ChooseInstalledSaver(const std::string& host_toolkit_file) {
  LoadDriveMap();
  Result<std::string> dos_file = DosPathOfHost(host_toolkit_file);
  if (!dos_file.ok()) return;
  Result<std::string> text = ReadWholeFile(dos_file.value);
  if (!text.ok()) return;
  const std::string saver_host = JoinHost(ExecutableDirectory(), kSaverProgramName);
  if (!HostFileIsExecutable(saver_host)) return;
  Result<std::string> saver = DosPathOfHost(saver_host);
  if (!saver.ok() || saver.value.find_first_of(",\"\r\n") != std::string::npos) return;
  // The line holds the name in lower case, as the screen-saver dialog
  // stores it; names are found without regard to case.
  for (char& c : saver.value)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  std::string& content = text.value;
  size_t at = 0;
  for (int line = 1; line < kSaverProgramLine; ++line) {
    at = content.find("\r\n", at);
    if (at == std::string::npos) return;
    at += 2;
  }
  // Only the shipped empty line is filled in.
  if (content.compare(at, 2, "\r\n") != 0) return;
  content.insert(at, saver.value);
  if (WriteFileAtomic(dos_file.value, content) != DosError::kNone)
    Complain("Orvane: could not write the screen saver into " + host_toolkit_file + ".");
}

bool MakeProgramDirectory(const StartSetup& setup) {
  if (setup.program_dir.empty()) {
    Complain("Orvane: no home directory is known, so there is no program directory.");
    return false;
  }
  DosError error = MakeHostDirectories(setup.program_dir);
  if (error != DosError::kNone) {
    Complain("Orvane: could not create the program directory " + setup.program_dir + " (error " +
             std::to_string(ErrorNumber(error)) + ").");
    return false;
  }
  return true;
}

void FillProgramDirectory(const StartSetup& setup) {
  const std::string config_file = setup.program_dir + "/orvane.ini";
  const std::string toolkit_file = setup.program_dir + "/graphics.ini";
  const bool fresh_toolkit = !SnapshotFile(toolkit_file).exists;
  CopyReport report = InstallFiles(setup.install_data, setup.program_dir);
  // A first start that ended before the home folder could be written (the
  // program directory on no mapped drive, say) leaves the shipped token in
  // the file; the next start finishes the job.
  if (SnapshotFile(config_file).exists) PersonaliseConfiguration(config_file);
  if (fresh_toolkit && SnapshotFile(toolkit_file).exists) ChooseInstalledSaver(toolkit_file);
  if (report.error != DosError::kNone) {
    // The shell reports what it then misses (the configuration, the font).
    Complain("Orvane: could not copy " + report.failed_name + " from " + setup.install_data +
             " (error " + std::to_string(ErrorNumber(report.error)) + ").");
  }
}

BatchVerdict JudgeRestartBatch(const FileIdentity& before, const FileIdentity& after) {
  if (!after.exists || SameFileVersion(before, after)) return BatchVerdict::kNone;
  if (!after.regular || !after.owned_by_user) return BatchVerdict::kRefused;
  return BatchVerdict::kRun;
}

RunStep RunShellOnce(const StartSetup& setup, const std::vector<std::string>& shell_args) {
  RunStep step;
  std::string batch_host = JoinHost(setup.program_dir, kRestartBatchName);
  FileIdentity before = SnapshotFile(batch_host);

  std::vector<std::string> argv{setup.shell};
  argv.insert(argv.end(), shell_args.begin(), shell_args.end());
  ChangeHostDirectory(setup.program_dir);
  step.exit_code = StartProgramAndWait(argv, setup.program_dir, /*end_with_parent=*/true);
  if (step.exit_code < 0) {
    Complain("Orvane: could not start the shell " + setup.shell + ".");
    step.exit_code = kStartFailedExit;
    return step;
  }
  // The end of the input script ends the session; the batch file would run a
  // program with nobody to answer it.
  if (step.exit_code == kScriptExhaustedExit || ScriptUsedUp()) {
    step.exit_code = kScriptExhaustedExit;
    return step;
  }

  switch (JudgeRestartBatch(before, SnapshotFile(batch_host))) {
    case BatchVerdict::kNone:
      return step;
    case BatchVerdict::kRefused:
      Complain(std::string("Orvane: ") + kRestartBatchName +
               " is not a regular file of your own; it was not run.");
      return step;
    case BatchVerdict::kRun:
      break;
  }

  Result<std::string> dos_dir = DosPathOfHost(setup.program_dir);
  if (!dos_dir.ok() || dos_dir.value.size() < 2) {
    Complain("Orvane: the program directory " + setup.program_dir +
             " is on no drive of ORVANE_DRIVES, so " + kRestartBatchName + " was not run.");
    return step;
  }
  ChangeDrive(dos_dir.value[0]);
  ChangeDirectory(dos_dir.value);
  std::string batch_dos = dos_dir.value;
  if (batch_dos.back() != '\\') batch_dos += '\\';
  batch_dos += kRestartBatchName;
  // The shell has ended: its programs run on the text screen, as after a
  // DOS shell's end (in the window, they get its terminal).
  if (DisplayIsOpen()) SetTextMode();
  BatchOutcome outcome = RunBatchFile(batch_dos);
  ChangeHostDirectory(setup.program_dir);
  if (outcome.error != DosError::kNone) {
    Complain(std::string("Orvane: could not run ") + kRestartBatchName + " (error " +
             std::to_string(ErrorNumber(outcome.error)) + ").");
    return step;
  }
  if (ScriptUsedUp()) {
    step.exit_code = kScriptExhaustedExit;
    return step;
  }
  step.restart = outcome.restart_shell;
  return step;
}

int RunStartCommand(int argc, char** argv) {
  // The input script is named relative to where the user started us; we are
  // about to move into the program directory.
  std::string script = HostEnvironment("ORVANE_INPUT");
  if (!script.empty()) SetHostEnvironment("ORVANE_INPUT", AbsoluteHostPath(script));

  StartSetup setup = LocateSession();
  if (!MakeProgramDirectory(setup)) return kStartFailedExit;

  // The lock comes before the files: a second start never renews the files
  // of a session that runs.
  SessionLock lock;
  switch (LockProgramDirectory(setup.program_dir, lock)) {
    case LockOutcome::kLocked:
      break;
    case LockOutcome::kHeldElsewhere:
      Complain("Orvane is already running.");
      return kStartFailedExit;
    case LockOutcome::kFailed:
      Complain("Orvane: could not lock the program directory " + setup.program_dir + " (" +
               lock.failure + ").");
      return kStartFailedExit;
  }
  FillProgramDirectory(setup);

  Result<std::string> work = PreparePrivateDirectory();
  if (!work.ok()) {
    if (work.error == DosError::kPermissionDenied) {
      Complain("Orvane: the work directory " + work.value +
               " cannot be used: it must be a directory of your own, not a link, with mode 0700.");
    } else {
      Complain("Orvane: could not create the work directory " + work.value + " (error " +
               std::to_string(ErrorNumber(work.error)) + ").");
    }
    UnlockProgramDirectory(lock);
    return kStartFailedExit;
  }
  setup.work_dir = work.value;
  SetHostEnvironment("TEMP", setup.work_dir);

  // The program directory first, then the companion programs beside this one.
  std::string path = setup.program_dir + ":" + ExecutableDirectory();
  std::string old_path = HostEnvironment("PATH");
  if (!old_path.empty()) path += ":" + old_path;
  SetHostEnvironment("PATH", path);
  LoadDriveMap();

  if (ChangeHostDirectory(setup.program_dir) != DosError::kNone) {
    Complain("Orvane: could not enter the program directory " + setup.program_dir + ".");
    UnlockProgramDirectory(lock);
    return kStartFailedExit;
  }
  // The shell finds its configuration through the program directory's DOS
  // path, and the restart batch file returns to it with a DOS "cd".
  if (!DosPathOfHost(setup.program_dir).ok()) {
    Complain("Orvane: the program directory " + setup.program_dir +
             " is on no drive of ORVANE_DRIVES; map a drive onto it or onto a directory above it.");
    UnlockProgramDirectory(lock);
    return kStartFailedExit;
  }

  // Without a display the shell still runs: it tells the user so itself.
  if (OpenDisplay()) {
    std::string handoff = DisplayHandoffName();
    if (handoff.empty()) {
      UnsetHostEnvironment("ORVANE_DISPLAY");
    } else {
      SetHostEnvironment("ORVANE_DISPLAY", handoff);
    }
  } else {
    UnsetHostEnvironment("ORVANE_DISPLAY");
  }

  std::vector<std::string> shell_args;
  for (int i = 1; i < argc; ++i)
    shell_args.emplace_back(argv[i]);

  int exit_code = 0;
  for (;;) {
    RunStep step = RunShellOnce(setup, shell_args);
    exit_code = step.exit_code;
    // Arguments ask the shell for its about text; there is no hand-over then.
    if (!step.restart || !shell_args.empty()) break;
  }

  if (DisplayIsOpen()) CloseDisplay();
  UnlockProgramDirectory(lock);
  return exit_code;
}
