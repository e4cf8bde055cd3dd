// The batch interpreter: the lines the system writes are carried out here;
// only command text reaches /bin/sh.
#include "platform/batch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "platform/dos.h"
#include "platform/dosbox.h"
#include "platform/input.h"
#include "platform/terminal.h"

namespace {

// Exactly 1048576 bytes still pass, because both checks in RunBatchFile refuse only what is
// larger.
constexpr size_t kMaxBatchBytes = 1u << 20;

char LowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// ASCII letters only, whatever the locale. RunLine also uses this to find the end of a command
// word, so "cd.." splits into "cd" and "..".
bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && (IsBlank(text.back()) || text.back() == '\r' || text.back() == '\n')) {
    text.remove_suffix(1);
  }
  return text;
}

std::string_view TrimRight(std::string_view text) {
  while (!text.empty() && IsBlank(text.back()))
    text.remove_suffix(1);
  return text;
}

// Takes off one surrounding pair. A single quote character stays as it is, and a bare pair becomes
// empty, which the callers handle like a missing name.
std::string_view Unquote(std::string_view text) {
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
    return text.substr(1, text.size() - 2);
  }
  return text;
}

// The interpreter's own lines go where its programs' output goes: the text
// screen's terminal when it is shown, else standard output.
void PrintLine(std::string_view text) {
  if (WriteOnTerminal(std::string(text) + "\r\n")) return;
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// DOS's "pause": the prompt, the cursor after it until a key is pressed.
void Pause() {
  constexpr std::string_view kPrompt = "Press any key to continue . . .";
  if (!WriteOnTerminal(kPrompt)) {
    PrintLine(kPrompt);
    WaitKey();
    return;
  }
  WaitKey();
  WriteOnTerminal("\r\n");
}

// Its complaints go beside its lines on the text screen when that is shown,
// else to standard error.
void Complain(const char* message) {
  if (WriteOnTerminal(std::string(message) + "\r\n")) return;
  std::fprintf(stderr, "%s\n", message);
}

// line_error stays set until another line fails, while last_exit is replaced by the next command
// that runs.
void Fail(BatchOutcome& outcome, DosError error) {
  outcome.line_error = error;
  outcome.last_exit = 1;
}

// Writes (or appends) one line to a file of the interpreter's directory
// without following a symbolic link, so a planted link cannot redirect it.
DosError WriteEchoFile(std::string_view dos_name, std::string_view text, bool append) {
  Result<std::string> host = HostPath(dos_name);
  if (!host.ok()) return host.error;
  // O_NONBLOCK keeps the open from waiting on a pipe that has no reader; the fstat check below
  // then turns away whatever is not a regular file.
  int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  flags |= append ? O_APPEND : O_TRUNC;
  int fd = open(host.value.c_str(), flags, 0644);
  if (fd < 0) {
    if (errno == ELOOP) return DosError::kPathFileAccess;
    // O_CREAT makes a missing file, so ENOENT here points to a missing directory in the path; the
    // second argument marks that case.
    return ErrorFromErrno(errno, errno == ENOENT);
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return DosError::kPathFileAccess;
  }
  std::string line(text);
  line += "\r\n";
  size_t done = 0;
  DosError error = DosError::kNone;
  // write may take only part of the line, so done counts the bytes already out. An interrupted
  // call is repeated, and a result of zero ends the loop as an error instead of spinning.
  while (done < line.size()) {
    ssize_t put = write(fd, line.data() + done, line.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      error = put < 0 ? ErrorFromErrno(errno) : DosError::kDeviceIo;
      break;
    }
    done += static_cast<size_t>(put);
  }
  // close can report a delayed write failure. It counts only when no earlier error is held, so the
  // first cause is kept.
  if (close(fd) != 0 && error == DosError::kNone) error = ErrorFromErrno(errno);
  return error;
}

// The redirection at the end of "echo" and "del" lines: the text after the
// last ">" names the target; ">>" appends.
struct Redirect {
  // Both views point into the caller's line and are valid only as long as that text is.
  std::string_view before;
  std::string_view target;
  bool present = false;
  bool append = false;
};

Redirect SplitRedirect(std::string_view rest) {
  Redirect out;
  out.before = rest;
  // For "hi >>a.txt" the last ">" is at 4 and the one before it at 3, so append is set, before is
  // "hi " and target is "a.txt". Earlier marks stay in the text: "a>b>c" gives "a>b" and "c".
  size_t mark = rest.find_last_of('>');
  if (mark == std::string_view::npos) return out;
  out.present = true;
  out.target = Unquote(Trim(rest.substr(mark + 1)));
  size_t cut = mark;
  if (cut > 0 && rest[cut - 1] == '>') {
    out.append = true;
    --cut;
  }
  out.before = rest.substr(0, cut);
  return out;
}

void RunEcho(std::string_view rest, BatchOutcome& outcome) {
  Redirect redirect = SplitRedirect(rest);
  // Only the right end is trimmed, so extra blanks in front of the text are printed or written
  // too.
  std::string_view text = TrimRight(redirect.before);
  if (!redirect.present) {
    std::string_view word = Trim(text);
    // "on" and "off" are accepted and change nothing. With a redirection they are ordinary text
    // and go to the target.
    if (EqualNoCase(word, "off") || EqualNoCase(word, "on")) return;
    PrintLine(text);
    return;
  }
  if (redirect.target.empty()) {
    Complain("Syntax error");
    Fail(outcome, DosError::kBadFileName);
    return;
  }
  // The device names are matched before any path is built, so no file called "nul" or "con" is
  // created here.
  if (EqualNoCase(redirect.target, "nul")) return;
  if (EqualNoCase(redirect.target, "con")) {
    PrintLine(text);
    return;
  }
  DosError error = WriteEchoFile(redirect.target, text, redirect.append);
  if (error != DosError::kNone) {
    Complain("Access denied");
    Fail(outcome, error);
  }
}

void RunDelete(std::string_view rest, BatchOutcome& outcome) {
  Redirect redirect = SplitRedirect(rest);
  std::string_view name = Unquote(Trim(redirect.before));
  if (name.empty()) {
    Complain("Required parameter missing");
    Fail(outcome, DosError::kBadFileName);
    return;
  }
  DosError error = DeleteFile(name);
  if (error != DosError::kNone) {
    // A redirection only silences this message. Its target is never opened, and the failure is
    // still recorded in the outcome.
    if (!redirect.present) Complain("File not found");
    Fail(outcome, error);
  }
}

void RunChangeDirectory(std::string_view rest, BatchOutcome& outcome) {
  std::string_view path = Unquote(Trim(rest));
  if (path.empty()) {
    PrintLine(CurrentDirectory());
    return;
  }
  // A drive alone, as in "cd C:", prints the directory held for that drive and changes nothing. An
  // empty answer is taken as an invalid drive.
  if (path.size() == 2 && path[1] == ':' && IsLetter(path[0])) {
    std::string directory = CurrentDirectory(path[0]);
    if (directory.empty()) {
      Complain("Invalid drive");
      Fail(outcome, DosError::kPathNotFound);
      return;
    }
    PrintLine(directory);
    return;
  }
  DosError error = ChangeDirectory(path);
  if (error != DosError::kNone) {
    Complain("Invalid directory");
    Fail(outcome, error);
  }
}

// The first word of a line, a double-quoted one taken whole.
std::string_view FirstWord(std::string_view line) {
  if (!line.empty() && line.front() == '"') {
    const size_t close = line.find('"', 1);
    return close == std::string_view::npos ? line.substr(1) : line.substr(1, close - 1);
  }
  size_t end = 0;
  while (end < line.size() && !IsBlank(line[end]))
    ++end;
  return line.substr(0, end);
}

// The host file a command line's first word names, when it names a file:
// a host path the system quoted ('...', '\'' for a quote), a DOS path in
// double quotes, a host path, or a DOS name or path of the current drive.
// rest receives what follows the word.
std::string NamedHostFile(std::string_view line, std::string_view& rest) {
  std::string host;
  size_t end = 0;
  if (!line.empty() && line.front() == '\'') {
    while (end < line.size() && line[end] == '\'') {
      const size_t close = line.find('\'', end + 1);
      if (close == std::string_view::npos) return {};
      host += line.substr(end + 1, close - end - 1);
      end = close + 1;
      if (line.compare(end, 2, "\\'") == 0) {
        host += '\'';
        end += 2;
      }
    }
    // Only an absolute path names a file; a quoted command word is looked
    // up by the host.
    if (host.empty() || host.front() != '/') return {};
  } else {
    const std::string_view word = FirstWord(line);
    end = (!line.empty() && line.front() == '"') ? std::min(line.size(), word.size() + 2)
                                                 : word.size();
    if (word.empty()) return {};
    if (word.front() == '/') {
      host = std::string(word);
    } else {
      if (!FileExists(word)) return {};
      Result<std::string> mapped = HostPath(word);
      if (!mapped.ok()) return {};
      host = mapped.value;
    }
  }
  if (end < line.size() && !IsBlank(line[end])) return {};
  rest = line.substr(end);
  return host;
}

// A DOS program (and any batch file but the system's own) runs in DOSBox.
// True when the line named one; without DOSBox the user is told how to get
// it.
bool RunDosProgramLine(std::string_view line, BatchOutcome& outcome) {
  std::string_view rest;
  const std::string host = NamedHostFile(line, rest);
  if (host.empty() || ProgramFormatOfHost(host) != ProgramFormat::kDos) return false;
  std::string message;
  outcome.last_exit = RunDosProgram(host, rest, &message);
  if (outcome.last_exit < 0) {
    PrintLine(message);
    PrintLine("Press any key to continue . . .");
    WaitKey();
    Fail(outcome, DosError::kFileNotFound);
    outcome.last_exit = 127;
  }
  return true;
}

// Carries out one line. "call " in front of a line runs that line.
void RunLine(std::string_view line, BatchOutcome& outcome) {
  if (line.find('\0') != std::string_view::npos) {
    Complain("Bad command or file name");
    Fail(outcome, DosError::kBadFileName);
    return;
  }
  while (true) {
    line = Trim(line);
    if (!line.empty() && line.front() == '@') line = Trim(line.substr(1));
    if (line.empty()) return;
    if (line.size() >= 2 && line[0] == ':' && line[1] == ':') return;  // a comment

    if (line.size() == 2 && line[1] == ':' && IsLetter(line[0])) {
      DosError error = ChangeDrive(line[0]);
      if (error != DosError::kNone) {
        Complain("Invalid drive");
        Fail(outcome, error);
      }
      return;
    }

    size_t word_end = 0;
    while (word_end < line.size() && IsLetter(line[word_end]))
      ++word_end;
    std::string_view word = line.substr(0, word_end);
    std::string_view rest = line.substr(word_end);
    char next = rest.empty() ? '\0' : rest.front();
    bool ends_word = next == '\0' || IsBlank(next);

    if (EqualNoCase(word, "rem") && ends_word) return;
    if (EqualNoCase(word, "echo") && (ends_word || next == '.')) {
      RunEcho(rest.empty() ? rest : rest.substr(1), outcome);
      return;
    }
    if ((EqualNoCase(word, "cd") || EqualNoCase(word, "chdir")) &&
        (ends_word || next == '\\' || next == '/' || next == '.')) {
      RunChangeDirectory(rest, outcome);
      return;
    }
    if ((EqualNoCase(word, "del") || EqualNoCase(word, "erase")) && ends_word) {
      RunDelete(rest, outcome);
      return;
    }
    if (EqualNoCase(word, "call") && ends_word) {
      line = rest;  // an empty "call " ends the loop above and does nothing
      continue;
    }
    if (EqualNoCase(word, "pause") && Trim(rest).empty()) {
      Pause();
      return;
    }
    if (EqualNoCase(word, "orvane") && Trim(rest).empty()) {
      outcome.restart_shell = true;
      return;
    }
    if (RunDosProgramLine(line, outcome)) return;
    outcome.last_exit = RunCommandLine(line);
    return;
  }
}

}  // namespace

BatchOutcome RunBatchLine(std::string_view line) {
  BatchOutcome outcome;
  RunLine(line, outcome);
  outcome.final_directory = CurrentDirectory();
  return outcome;
}

namespace {

DosError ReadBatchText(std::string_view dos_name, std::string& text) {
  Result<std::string> host = HostPath(dos_name);
  if (!host.ok()) return host.error;
  DosError error = DosError::kNone;
  int fd = open(host.value.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ELOOP ? DosError::kPermissionDenied : ErrorFromErrno(errno);
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() ||
      (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    error = DosError::kPermissionDenied;
  } else if (static_cast<uint64_t>(st.st_size) > kMaxBatchBytes) {
    error = DosError::kPathFileAccess;
  } else {
    char buffer[65536];
    while (true) {
      ssize_t got = read(fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        error = ErrorFromErrno(errno);
        break;
      }
      if (got == 0) break;
      text.append(buffer, static_cast<size_t>(got));
      if (text.size() > kMaxBatchBytes) {
        error = DosError::kPathFileAccess;
        break;
      }
    }
  }
  close(fd);
  return error;
}

void RunLines(std::string_view rest, BatchOutcome& outcome) {
  while (!rest.empty() && !outcome.restart_shell) {
    size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    RunLine(line, outcome);
  }
}

}  // namespace

BatchOutcome RunBatchFile(std::string_view dos_name) {
  BatchOutcome outcome;
  std::string text;
  outcome.error = ReadBatchText(dos_name, text);
  if (outcome.error == DosError::kNone) RunLines(text, outcome);
  outcome.final_directory = CurrentDirectory();
  return outcome;
}
