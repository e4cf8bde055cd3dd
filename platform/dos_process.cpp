// DOS services over the host: the environment and running programs.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/dos.h"
#include "platform/dos_state.h"
#include "platform/terminal.h"

using namespace dos_internal;

namespace {

// The environment of a child: this one, and, when this program shows the
// display it created, the name under which the child attaches to it, so
// that a screen saver or an Orvane program draws on the same picture.
std::vector<std::string> ChildEnvironment() {
  std::vector<std::string> entries;
  // Left empty unless this process has the display open and owns it; the environment is then
  // copied unchanged, an inherited ORVANE_DISPLAY included.
  const std::string handoff = DisplayIsOpen() && DisplayIsOwner() ? DisplayHandoffName() : "";
  for (char** entry = environ; *entry != nullptr; ++entry) {
    // getenv takes the first match, so an inherited entry left ahead of the one appended below
    // would win. 15 is the length of the name with its equals sign.
    if (!handoff.empty() && std::strncmp(*entry, "ORVANE_DISPLAY=", 15) == 0) continue;
    entries.emplace_back(*entry);
  }
  if (!handoff.empty()) entries.push_back("ORVANE_DISPLAY=" + handoff);
  return entries;
}

pid_t StartChild(const std::string& host_dir, const char* program, char* const* argv,
                 bool search_path, bool end_with_caller = false) {
  // Built before the fork, so the child need not allocate. envp points into these strings, so the
  // vector must stay unchanged until the exec.
  std::vector<std::string> environment = ChildEnvironment();
  std::vector<char*> envp;
  for (std::string& entry : environment)
    envp.push_back(entry.data());
  envp.push_back(nullptr);
  // Output still buffered here could otherwise appear after the child's own.
  std::fflush(nullptr);
  const pid_t caller = getpid();
  pid_t pid = fork();
  if (pid != 0) return pid;
  if (end_with_caller) {
    prctl(PR_SET_PDEATHSIG, SIGHUP);
    // The caller may have died before the request was made.
    if (getppid() != caller) _exit(128 + SIGHUP);
  }
  // This comes before the exec, so a relative program such as bin/tool is looked up from host_dir.
  // 127 is the shell's status for a command not found.
  if (!host_dir.empty() && chdir(host_dir.c_str()) != 0) _exit(127);
  // An ignored signal stays ignored across exec, so the default is put back for the new program.
  signal(SIGPIPE, SIG_DFL);
  if (search_path) {
    execvpe(program, argv, envp.data());
  } else {
    execve(program, argv, envp.data());
  }
  // Reached when the exec failed; _exit skips the exit handlers and stream flushing inherited from
  // the parent.
  _exit(127);
}

// Takes StartChild's result as it is, a failed fork included. A child killed by SIGKILL (9) gives
// 137.
int WaitForChild(pid_t pid) {
  if (pid < 0) return -1;
  int status = 0;
  if (!AwaitChild(pid, status)) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// Checked before the fork, so a bad directory makes the callers return -1 instead of the child's
// 127.
Result<std::string> HostDirectoryFor(std::string_view dos_directory) {
  EnsureLoaded();
  std::string dos = dos_directory.empty() ? CurrentDirectory() : std::string(dos_directory);
  Result<HostResolution> resolved = Resolve(dos);
  if (!resolved.ok()) return Result<std::string>::Fail(resolved.error);
  struct stat st;
  if (stat(resolved.value.host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    return Result<std::string>::Fail(DosError::kPathNotFound);
  }
  return Result<std::string>{resolved.value.host};
}

}  // namespace

std::string GetEnvironment(std::string_view name) {
  EnsureLoaded();
  std::string key(name);
  // The name is tried as spelled first; TEMP and PATH then fall back to the upper-case variable,
  // so "temp" still finds TEMP.
  const char* value = std::getenv(key.c_str());
  if (EqualNoCase(name, "TEMP")) {
    if (value == nullptr) value = std::getenv("TEMP");
    if (value == nullptr || value[0] != '/') return {};
    Result<std::string> dos = DosPathOfHost(value);
    return dos.ok() ? dos.value : std::string{};
  }
  if (EqualNoCase(name, "PATH")) {
    if (value == nullptr) value = std::getenv("PATH");
    if (value == nullptr) return {};
    std::string out;
    for (std::string_view entry : SplitText(value, ':')) {
      // Relative entries ("", ".") would name whatever directory is current.
      if (entry.empty() || entry.front() != '/') continue;
      // With D on /home/ann as the one drive, "/home/ann/bin:.:/opt" gives "D:\bin".
      Result<std::string> dos = DosPathOfHost(entry);
      if (!dos.ok()) continue;
      if (!out.empty()) out += ';';
      out += dos.value;
    }
    return out;
  }
  return value == nullptr ? std::string{} : std::string(value);
}

// No quoting is added: the arguments "a b" and "c" become "a b c", and their boundaries are lost.
std::string CommandTail(int argc, char** argv) {
  std::string out;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) out += ' ';
    out += argv[i];
  }
  return out;
}

bool IsProgramFile(std::string_view dos_name) {
  std::string_view base = dos_name;
  // The directory part is cut off first, so that a dot in it is not taken for an extension:
  // "C:\V1.EXE\README" has none.
  size_t cut = base.find_last_of("\\/:");
  if (cut != std::string_view::npos) base = base.substr(cut + 1);
  size_t dot = base.find_last_of('.');
  if (dot != std::string_view::npos) {
    std::string_view extension = base.substr(dot + 1);
    if (EqualNoCase(extension, "exe") || EqualNoCase(extension, "com") ||
        EqualNoCase(extension, "bat")) {
      return true;
    }
  }
  Result<std::string> host = HostPath(dos_name);
  struct stat st;
  return host.ok() && stat(host.value.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
}

int RunCommandLine(std::string_view command, std::string_view dos_directory) {
  if (command.find('\0') != std::string_view::npos) return -1;
  Result<std::string> dir = HostDirectoryFor(dos_directory);
  if (!dir.ok()) return -1;
  std::string text(command);
  // A text program shown in the window (or to a script) gets the terminal.
  if (TextProgramsRunOnTerminal()) {
    int status = 0;
    if (RunOnTerminal({"/bin/sh", "-c", text}, dir.value, false, status)) return status;
  }
  char shell[] = "/bin/sh";
  char dash_c[] = "-c";
  char* argv[] = {shell, dash_c, text.data(), nullptr};
  return WaitForChild(StartChild(dir.value, "/bin/sh", argv, false));
}

int RunProgram(const std::vector<std::string>& argv, std::string_view dos_directory,
               bool end_with_caller) {
  if (argv.empty() || argv[0].empty()) return -1;
  for (const std::string& arg : argv) {
    if (arg.find('\0') != std::string::npos) return -1;
  }
  Result<std::string> dir = HostDirectoryFor(dos_directory);
  if (!dir.ok()) return -1;
  std::string program = argv[0];
  bool search_path = false;
  // "C:\TOOLS\EDIT.EXE" is mapped to a host path, a bare "edit" is searched along PATH, and
  // "/bin/ls" or "bin/tool" goes to exec as it is.
  if ((program.size() >= 2 && program[1] == ':') || program.find('\\') != std::string::npos) {
    Result<std::string> host = HostPath(program);
    if (!host.ok()) return -1;
    program = host.value;
  } else if (program.find('/') == std::string::npos) {
    search_path = true;
  }
  // exec wants writable char pointers, hence the copies. argv[0] stays as given, so the program
  // sees the DOS form although its host path is executed.
  std::vector<std::string> copies = argv;
  std::vector<char*> pointers;
  for (std::string& arg : copies)
    pointers.push_back(arg.data());
  pointers.push_back(nullptr);
  return WaitForChild(
      StartChild(dir.value, program.c_str(), pointers.data(), search_path, end_with_caller));
}

void ExitProgram(int exit_code) {
  // std::exit does not unwind the stack, so destructors of the callers' locals do not run; files
  // and display are closed explicitly first.
  CloseAllFiles();
  CloseDisplay();
  std::exit(exit_code);
}
