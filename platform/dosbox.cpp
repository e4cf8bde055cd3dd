// DOS programs in DOSBox: what is one, and the command that runs it.
#include "platform/dosbox.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/display.h"
#include "platform/dos_paths.h"

namespace {

// Works on the ASCII letters alone, whatever the locale, so the bytes of a UTF-8 name pass through
// unchanged.
char UpperAscii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    c = UpperAscii(c);
  return out;
}

// The dot is looked for only after the last slash, so a dot in a directory name is not taken for
// an extension: "/a.b/GO" gives "", "/a.b/go.bat" gives "BAT". The upper case lets callers compare
// with one spelling.
std::string ExtensionOf(std::string_view path) {
  const size_t slash = path.find_last_of('/');
  const std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const size_t dot = base.rfind('.');
  return dot == std::string_view::npos ? std::string() : Upper(base.substr(dot + 1));
}

std::string BaseName(std::string_view path) {
  const size_t slash = path.find_last_of('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// "KEEN.EXE" gives ".", "/KEEN.EXE" gives "/" and "/games/KEEN.EXE" gives "/games", so the result
// is never empty and can always be mounted as a directory.
std::string HostDirectoryOf(std::string_view path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string_view::npos) return ".";
  if (slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

// A host path DOSBox's command line holds as one double-quoted word: no quote
// to end it early, no redirection or pipe for its shell to act on, no "%"
// and no control character.
bool DosboxCanHold(std::string_view text) {
  for (char c : text) {
    // Where char is signed, a byte above 0x7f would be negative and look like a control character;
    // the cast lets UTF-8 names pass.
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f || c == '"' || c == '<' || c == '>' || c == '|' || c == '%')
      return false;
  }
  return true;
}

bool IsNameCharacter(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("_~!#$&()@^{}-").find(c) != std::string_view::npos;
}

// A DOS 8.3 name: 1-8 name characters, optionally a dot and 1-3 more.
bool IsShortName(std::string_view name) {
  // The first dot splits the name, so a second one ends up in the extension and is refused there,
  // a dot being no name character: "A.B.C" fails on ".".
  const size_t dot = name.find('.');
  const std::string_view stem = name.substr(0, dot);
  const std::string_view extension =
      dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
  if (stem.empty() || stem.size() > 8 || extension.size() > 3) return false;
  // An empty extension is fine only without a dot: "KEEN" passes, "KEEN." does not.
  if (dot != std::string_view::npos && extension.empty()) return false;
  for (char c : stem)
    if (!IsNameCharacter(c)) return false;
  for (char c : extension)
    if (!IsNameCharacter(c)) return false;
  return true;
}

// "C:\GAMES\KEEN": every component below the root an 8.3 name.
bool IsShortDirectory(std::string_view dos_directory) {
  // Skips the drive, colon and backslash. A bare root, "C:" or "C:\", leaves nothing to check and
  // is accepted.
  std::string_view rest = dos_directory.size() > 3 ? dos_directory.substr(3) : std::string_view{};
  while (!rest.empty()) {
    const size_t cut = rest.find('\\');
    if (!IsShortName(rest.substr(0, cut))) return false;
    rest = cut == std::string_view::npos ? std::string_view{} : rest.substr(cut + 1);
  }
  return true;
}

// The host path goes between the quotes as it is, so a caller must have passed it through
// DosboxCanHold first.
std::string MountLine(char letter, const std::string& host_dir, DriveKind kind) {
  std::string line = std::string("MOUNT ") + letter + " \"" + host_dir + "\"";
  if (kind == DriveKind::kCdrom) line += " -t cdrom";
  if (kind == DriveKind::kFloppy525 || kind == DriveKind::kFloppy35) line += " -t floppy";
  return line;
}

// The command tail for DOS: words the system quoted as host paths ('...',
// with '\'' for a quote) become DOS paths; the rest stays as typed.
bool DosArguments(std::string_view arguments, std::string& out, std::string& refusal) {
  size_t i = 0;
  while (i < arguments.size()) {
    if (arguments[i] != '\'') {
      out += arguments[i++];
      continue;
    }
    std::string host;
    // Joins adjoining pieces into one path, as a shell does. For 'it'\''s' the first round adds
    // "it" and then the escaped quote, the second adds "s", giving it's.
    while (i < arguments.size() && arguments[i] == '\'') {
      const size_t close = arguments.find('\'', i + 1);
      if (close == std::string_view::npos) {
        refusal = "The command line for the DOS program is not complete.";
        return false;
      }
      host += arguments.substr(i + 1, close - i - 1);
      i = close + 1;
      // i may equal the length here, after a closing quote at the very end; compare allows that
      // and finds no match.
      if (arguments.compare(i, 2, "\\'") == 0) {
        host += '\'';
        i += 2;
      }
    }
    Result<std::string> dos = DosPathOfHost(host);
    if (!dos.ok() || !DosboxCanHold(dos.value)) {
      refusal = "This file cannot be given to a DOS program: " + host;
      return false;
    }
    // DOS splits its command tail at spaces, so a path with a space is put in double quotes;
    // DosboxCanHold has already ruled out a quote inside it.
    out += dos.value.find(' ') == std::string::npos ? dos.value : "\"" + dos.value + "\"";
  }
  return true;
}

bool IsExecutableFile(const std::string& path) {
  struct stat st;
  // The regular file test is needed because a directory usually has execute permission too.
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// No window for DOSBox: headless mode, or no display to open one on.
bool Headless() {
  if (DisplayIsOpen() && DisplayVideoKind() == VideoKind::kHeadless) return true;
  const char* video = std::getenv("ORVANE_VIDEO");
  if (video != nullptr && std::string_view(video) == "headless") return true;
  return std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr;
}

}  // namespace

ProgramFormat ProgramFormatOfHost(const std::string& host_path) {
  struct stat st;
  // Devices and pipes are turned away before the open, since merely opening one can block or have
  // an effect.
  if (stat(host_path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return ProgramFormat::kNotProgram;
  unsigned char head[4] = {};
  ssize_t got = 0;
  const int fd = open(host_path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0) {
    // The path may name another file by now, so the open file is checked again; st then holds the
    // mode of the file whose bytes are read. If it cannot be read, got stays below 2 and only mode
    // and name decide.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) got = pread(fd, head, sizeof head, 0);
    close(fd);
  }
  const bool executable = (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
  const bool elf =
      got >= 4 && head[0] == 0x7f && head[1] == 'E' && head[2] == 'L' && head[3] == 'F';
  const bool script = got >= 2 && head[0] == '#' && head[1] == '!';
  // Host formats come first: a GO.BAT that starts with "#!" and has an execute bit is a host
  // script, while without the bit it falls through to the extension test and is a DOS program.
  if (executable && (elf || script)) return ProgramFormat::kHost;
  if (got >= 2 && ((head[0] == 'M' && head[1] == 'Z') || (head[0] == 'Z' && head[1] == 'M')))
    return ProgramFormat::kDos;
  const std::string extension = ExtensionOf(host_path);
  // An ELF file without an execute bit is no program at all, even when it is called X.EXE.
  if (!elf && (extension == "EXE" || extension == "COM" || extension == "BAT"))
    return ProgramFormat::kDos;
  return executable ? ProgramFormat::kHost : ProgramFormat::kNotProgram;
}

std::string FindDosbox() {
  const char* chosen = std::getenv("ORVANE_DOSBOX");
  // A name set here is final: if it is not an executable file the answer is "", and PATH is not
  // searched.
  if (chosen != nullptr && chosen[0] != '\0')
    return IsExecutableFile(chosen) ? std::string(chosen) : std::string();
  const char* path = std::getenv("PATH");
  std::string_view rest = path == nullptr ? std::string_view("/usr/bin:/bin") : path;
  while (true) {
    const size_t cut = rest.find(':');
    const std::string_view entry = rest.substr(0, cut);
    // Empty and relative entries are passed over, so the result does not depend on the current
    // directory.
    if (!entry.empty() && entry.front() == '/') {
      const std::string candidate = std::string(entry) + "/dosbox";
      if (IsExecutableFile(candidate)) return candidate;
    }
    if (cut == std::string_view::npos) break;
    rest = rest.substr(cut + 1);
  }
  return {};
}

DosboxCommand BuildDosboxCommand(const std::string& dosbox, const std::string& host_path,
                                 std::string_view arguments) {
  // The caller gets either a refusal with an empty argv or a full argv with an empty refusal.
  DosboxCommand out;
  const std::string name = BaseName(host_path);
  if (!IsShortName(name)) {
    out.refusal = "DOSBox can only run a program with a DOS name (8 letters, a dot and 3): " + name;
    return out;
  }
  std::string tail;
  if (arguments.find_first_of("\r\n") != std::string_view::npos ||
      !DosArguments(arguments, tail, out.refusal)) {
    // DosArguments sets a refusal whenever it fails, so an empty one here means that the line
    // break test stopped the command.
    if (out.refusal.empty()) out.refusal = "A line break cannot be given to a DOS program.";
    return out;
  }

  std::vector<std::string> lines;
  // Marks the letters really mounted, A at index 0 to Y at 24. A drive skipped below stays
  // unmarked, so a program on it takes the extra drive instead.
  bool used[26] = {};
  for (const DriveInfo& drive : MappedDrives()) {
    // Z: is DOSBox's own drive.
    if (drive.letter < 'A' || drive.letter >= 'Z' || !DosboxCanHold(drive.host_root)) continue;
    used[drive.letter - 'A'] = true;
    lines.push_back(MountLine(drive.letter, drive.host_root, drive.kind));
  }

  // The program's drive and directory as DOS sees them, when its path on a
  // mounted drive is one DOS can spell; else its directory as a drive of
  // its own.
  std::string drive_line, directory;
  Result<std::string> dos = DosPathOfHost(host_path);
  // A path longer than 3 characters has something after "C:\". The index relies on the DOS path
  // starting with a drive letter.
  if (dos.ok() && dos.value.size() > 3 && used[UpperAscii(dos.value[0]) - 'A']) {
    const size_t cut = dos.value.rfind('\\');
    const std::string dos_directory = dos.value.substr(0, cut);
    if (DosboxCanHold(dos_directory) && IsShortDirectory(dos_directory)) {
      // "C:\GAMES\KEEN\KEEN.EXE" gives drive "C:" and directory "\GAMES\KEEN". For "C:\KEEN.EXE"
      // the part before the last backslash is just "C:", so the directory becomes "\".
      drive_line = dos.value.substr(0, 2);
      directory = dos_directory.size() > 2 ? dos_directory.substr(2) : "\\";
    }
  }
  if (drive_line.empty()) {
    const std::string host_directory = HostDirectoryOf(host_path);
    char letter = 0;
    // Takes the highest free letter from Y down to D; with Y mapped and X free it is X. A, B and C
    // are never used for the extra drive.
    for (char c = 'Y'; c >= 'D' && letter == 0; --c)
      if (!used[c - 'A']) letter = c;
    if (letter == 0 || !DosboxCanHold(host_directory)) {
      out.refusal = "DOSBox cannot reach this program's directory: " + host_directory;
      return out;
    }
    lines.push_back(MountLine(letter, host_directory, DriveKind::kFixed));
    drive_line = std::string(1, letter) + ":";
    directory = "\\";
  }
  // The drive is changed before the CD, because in DOS a CD does not switch the current drive.
  lines.push_back(drive_line);
  lines.push_back("CD " + directory);
  // A batch file started without CALL would not come back to the EXIT.
  std::string run = ExtensionOf(name) == "BAT" ? "CALL " + name : name;
  // Leading blanks are dropped, since one space is added here; a tail of blanks alone adds
  // nothing.
  const size_t first = tail.find_first_not_of(" \t");
  if (first != std::string::npos) run += " " + tail.substr(first);
  lines.push_back(run);
  lines.push_back("EXIT");

  out.argv.push_back(dosbox);
  for (const std::string& line : lines) {
    out.argv.push_back("-c");
    out.argv.push_back(line);
  }
  return out;
}

int RunDosProgram(const std::string& host_path, std::string_view arguments, std::string* message) {
  const std::string dosbox = FindDosbox();
  if (dosbox.empty()) {
    if (message != nullptr) *message = std::string(kDosboxMissingMessage);
    return -1;
  }
  DosboxCommand command = BuildDosboxCommand(dosbox, host_path, arguments);
  if (!command.refusal.empty()) {
    if (message != nullptr) *message = command.refusal;
    return -1;
  }
  // These pointers lead into the strings of command.argv, which must not be changed or destroyed
  // before the exec. The null at the end is what execve stops at.
  std::vector<char*> pointers;
  for (std::string& arg : command.argv)
    pointers.push_back(arg.data());
  pointers.push_back(nullptr);
  // The environment is made before the fork: the child only execs.
  std::vector<std::string> environment;
  const bool headless = Headless();
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    // Inherited values are left out before the dummy ones are added: with two entries of one name,
    // a lookup commonly finds the first.
    if (headless &&
        (text.rfind("SDL_VIDEODRIVER=", 0) == 0 || text.rfind("SDL_AUDIODRIVER=", 0) == 0))
      continue;
    environment.emplace_back(text);
  }
  if (headless) {
    environment.emplace_back("SDL_VIDEODRIVER=dummy");
    environment.emplace_back("SDL_AUDIODRIVER=dummy");
  }
  std::vector<char*> environment_pointers;
  for (std::string& entry : environment)
    environment_pointers.push_back(entry.data());
  environment_pointers.push_back(nullptr);
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    // An ignored signal stays ignored across an exec, so the default is restored for DOSBox.
    signal(SIGPIPE, SIG_DFL);
    // DOSBox reports its set-up and its sound library's complaints on the
    // standard streams; its screen is its own window, so they go nowhere
    // (and never onto the text screen of the window).
    const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null_fd >= 0) {
      // The copies made by dup2 do not carry the close-on-exec flag, so they outlive the exec
      // while null_fd itself is closed by it.
      dup2(null_fd, STDOUT_FILENO);
      dup2(null_fd, STDERR_FILENO);
    }
    execve(pointers[0], pointers.data(), environment_pointers.data());
    // Reached only when the exec fails. _exit skips the exit handlers and stdio buffers copied
    // from the parent; the caller sees 127 as an ordinary exit status.
    _exit(127);
  }
  // From here on -1 comes without a message, unlike the refusals above.
  if (pid < 0) return -1;
  int status = 0;
  if (!AwaitChild(pid, status)) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // Follows the shell's convention: a DOSBox killed by signal 9 gives 137.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}
