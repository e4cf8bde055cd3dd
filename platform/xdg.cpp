// Desktop entries and default applications of the desktop.
#include "platform/xdg.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <system_error>

#include "platform/dos_paths.h"

namespace fs = std::filesystem;

namespace {

// ReadSmallFile refuses anything larger, so an entry beyond 256 KiB is skipped, not cut short.
constexpr size_t kMaxEntryBytes = 256u << 10;
// Counted for each data directory separately, over the ".desktop" files found in it.
constexpr size_t kMaxEntries = 4000;

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

// Empty parts are dropped: "a;;b;" gives "a" and "b". ApplicationDirectories relies on this when
// it reads the first character of each part.
std::vector<std::string> Split(std::string_view text, char separator) {
  std::vector<std::string> out;
  while (true) {
    const size_t cut = text.find(separator);
    std::string part(text.substr(0, cut));
    if (!part.empty()) out.push_back(part);
    if (cut == std::string_view::npos) break;
    text.remove_prefix(cut + 1);
  }
  return out;
}

// The data directories in order of precedence, each with "/applications".
std::vector<std::string> ApplicationDirectories() {
  // The user's directory comes first, so its entries win over system entries with the same ID.
  // Relative paths are ignored in both variables.
  std::vector<std::string> out;
  std::string home = Environment("XDG_DATA_HOME");
  if (home.empty() || home.front() != '/') {
    const std::string user = Environment("HOME");
    home = user.empty() ? std::string() : user + "/.local/share";
  }
  if (!home.empty()) out.push_back(home + "/applications");
  std::string dirs = Environment("XDG_DATA_DIRS");
  if (dirs.empty()) dirs = "/usr/local/share:/usr/share";
  for (const std::string& dir : Split(dirs, ':'))
    if (dir.front() == '/') out.push_back(dir + "/applications");
  return out;
}

// A string value with the escapes \s \n \t \r \\ undone.
std::string Unescape(std::string_view value) {
  // One pass from left to right, so an escaped backslash followed by "s" gives a backslash and
  // "s", not a space. Unknown escapes keep their backslash, which leaves \" and \$ for ExecWords
  // to resolve.
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\' || i + 1 == value.size()) {
      out += value[i];
      continue;
    }
    const char next = value[++i];
    switch (next) {
      case 's':
        out += ' ';
        break;
      case 'n':
        out += '\n';
        break;
      case 't':
        out += '\t';
        break;
      case 'r':
        out += '\r';
        break;
      case '\\':
        out += '\\';
        break;
      default:
        out += '\\';
        out += next;
    }
  }
  return out;
}

// The keys of the "[Desktop Entry]" group (unlocalised keys only).
std::map<std::string, std::string> EntryKeys(std::string_view text) {
  // Lines of other groups are skipped, so the Exec of an action group cannot be taken for the
  // application's own. The first of two equal keys stays, as emplace does not overwrite.
  std::map<std::string, std::string> keys;
  bool in_entry = false;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      in_entry = line == "[Desktop Entry]";
      continue;
    }
    if (!in_entry) continue;
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    std::string_view key = line.substr(0, equals);
    std::string_view value = line.substr(equals + 1);
    while (!key.empty() && key.back() == ' ')
      key.remove_suffix(1);
    while (!value.empty() && value.front() == ' ')
      value.remove_prefix(1);
    // Localised keys such as "Name[de]" are left out.
    if (key.find('[') != std::string_view::npos) continue;
    keys.emplace(std::string(key), std::string(value));
  }
  return keys;
}

// A missing key and an empty value look the same to callers: both give "".
std::string Key(const std::map<std::string, std::string>& keys, const char* name) {
  const auto it = keys.find(name);
  return it == keys.end() ? std::string() : it->second;
}

bool IsTrue(const std::string& value) {
  return value == "true";
}

bool ListHoldsAny(const std::string& list, const std::vector<std::string>& wanted) {
  for (const std::string& item : Split(list, ';'))
    if (std::find(wanted.begin(), wanted.end(), item) != wanted.end()) return true;
  return false;
}

// The first listed category that is known decides, in the entry's order: "Qt;Audio;Utility;" gives
// "AudioVideo". Without a known one the result is "".
std::string MainCategory(const std::string& categories) {
  static constexpr std::string_view kMain[] = {"AudioVideo", "Development", "Education", "Game",
                                               "Graphics",   "Network",     "Office",    "Science",
                                               "Settings",   "System",      "Utility"};
  for (const std::string& category : Split(categories, ';')) {
    if (category == "Audio" || category == "Video") return "AudioVideo";
    for (std::string_view main : kMain)
      if (category == main) return std::string(main);
  }
  return {};
}

// An absolute program is tested directly, any other in each PATH directory. The regular-file test
// is needed there because directories pass X_OK too.
bool OnPath(const std::string& program) {
  if (program.empty()) return false;
  if (program.front() == '/') return access(program.c_str(), X_OK) == 0;
  for (const std::string& dir : Split(Environment("PATH"), ':')) {
    const std::string candidate = dir + "/" + program;
    struct stat st;
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        access(candidate.c_str(), X_OK) == 0) {
      return true;
    }
  }
  return false;
}

bool ReadSmallFile(const std::string& path, std::string& text) {
  // O_NONBLOCK keeps the open from waiting on a named pipe, and fstat then examines the very file
  // that was opened. A short read counts as failure.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && size_t(st.st_size) <= kMaxEntryBytes;
  if (ok) {
    text.resize(size_t(st.st_size));
    ok = pread(fd, text.data(), text.size(), 0) == ssize_t(text.size());
  }
  close(fd);
  return ok;
}

// Only ASCII letters are folded. Names that differ only in case compare equal, and the stable sort
// then leaves them in the order found.
bool LessByName(const DesktopApplication& a, const DesktopApplication& b) {
  const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
  return std::lexicographical_compare(a.name.begin(), a.name.end(), b.name.begin(), b.name.end(),
                                      [&](char x, char y) { return lower(x) < lower(y); });
}

// Runs a program with an argument list and returns the first line of its
// output ("" when it failed).
std::string FirstLineOf(const std::vector<std::string>& argv) {
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return {};
  // execvp wants writable, null-terminated pointers, so the arguments are copied and the array is
  // built before the fork. No shell is involved, so spaces or quotes in a path need no quoting.
  std::vector<std::string> copies = argv;
  std::vector<char*> pointers;
  for (std::string& arg : copies)
    pointers.push_back(arg.data());
  pointers.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    // dup2 clears the close-on-exec flag on the new descriptor, so standard output survives the
    // exec while the pipe's own descriptors close.
    dup2(pipe_fds[1], STDOUT_FILENO);
    const int null_fd = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null_fd >= 0) {
      dup2(null_fd, STDIN_FILENO);
      dup2(null_fd, STDERR_FILENO);
    }
    execvp(pointers[0], pointers.data());
    _exit(127);
  }
  // The parent must give up its write end, or read would never see the end of the output.
  close(pipe_fds[1]);
  std::string out;
  if (pid > 0) {
    char buffer[4096];
    while (out.size() < 65536) {
      const ssize_t got = read(pipe_fds[0], buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      out.append(buffer, size_t(got));
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Output of a program that failed is discarded, including the exit status 127 of a failed
    // exec.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) out.clear();
  }
  close(pipe_fds[0]);
  const size_t end = out.find('\n');
  return out.substr(0, end);
}

// The file of an installed desktop entry, "" when there is none.
std::string DesktopEntryFile(const std::string& id) {
  // The ID becomes part of a path, so one with ".." or "/" is refused and the lookup stays below
  // the application directories.
  if (id.empty() || id.find("..") != std::string::npos || id.find('/') != std::string::npos)
    return {};
  for (const std::string& dir : ApplicationDirectories()) {
    // An ID's "-" may stand for a subdirectory.
    std::string relative = id;
    // Dashes turn into slashes one at a time from the left: "a-b-c.desktop" is tried as it is,
    // then as "a/b-c.desktop", then as "a/b/c.desktop". All forms are tried in one directory
    // before the next.
    for (size_t at = 0;; ++at) {
      struct stat st;
      const std::string candidate = dir + "/" + relative;
      if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return candidate;
      at = relative.find('-', at);
      if (at == std::string::npos) break;
      relative[at] = '/';
    }
  }
  return {};
}

// Asks xdg-mime twice: for the file's type, such as "text/plain", then for the entry ID registered
// for that type. An answer without a slash is no type and ends the search.
std::string DefaultEntryFile(const std::string& host_path) {
  struct stat st;
  if (stat(host_path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  const std::string type = FirstLineOf({"xdg-mime", "query", "filetype", host_path});
  if (type.empty() || type.find('/') == std::string::npos) return {};
  return DesktopEntryFile(FirstLineOf({"xdg-mime", "query", "default", type}));
}

}  // namespace

bool ExecWords(std::string_view exec, const std::string& name, const std::string& icon,
               const std::string& path, std::vector<std::string>& words, const std::string& file) {
  // Splits an Exec value into arguments and fills in its field codes. With the file "/x", the
  // value --open=%f gives "--open=" and "/x" as two words. On false, words may hold part of the
  // list and must not be used.
  words.clear();
  std::string word;
  // Tells an empty quoted argument, which is a word, from the gap between words, which is not.
  bool in_word = false;
  for (size_t i = 0; i < exec.size(); ++i) {
    const char c = exec[i];
    if (c == ' ' || c == '\t') {
      if (in_word) words.push_back(word);
      word.clear();
      in_word = false;
      continue;
    }
    if (c == '"') {
      // A quoted argument: \" \` \$ \\ stand for the character, "%%" for "%".
      in_word = true;
      // Quoted text joins whatever touches it, so a"b c"d is one word. A missing closing quote
      // makes the whole value invalid.
      for (++i;; ++i) {
        if (i >= exec.size()) return false;
        if (exec[i] == '"') break;
        if (exec[i] == '%' && i + 1 < exec.size() && exec[i + 1] == '%') ++i;
        if (exec[i] == '\\' && i + 1 < exec.size() &&
            std::string_view("\"`$\\").find(exec[i + 1]) != std::string_view::npos) {
          ++i;
        }
        word += exec[i];
      }
      continue;
    }
    if (c == '%') {
      // A lone "%" at the end is refused, as are the unknown codes that reach the default case.
      if (i + 1 >= exec.size()) return false;
      const char code = exec[++i];
      switch (code) {
        case '%':
          word += '%';
          in_word = true;
          break;
        case 'f':
        case 'F':
        case 'u':
        case 'U':
          // The file, a word of its own; without one the code is dropped.
          if (!file.empty()) {
            if (in_word) words.push_back(word);
            words.push_back(file);
            word.clear();
            in_word = false;
          }
          break;
        case 'd':
        case 'D':
        case 'n':
        case 'N':
        case 'v':
        case 'm':
          break;  // deprecated codes are dropped
        case 'c':
          // The name goes into the current word, so its spaces do not split it.
          word += name;
          in_word = true;
          break;
        case 'k':
          word += path;
          in_word = true;
          break;
        case 'i':
          // "--icon" and the icon as words of their own.
          if (!icon.empty()) {
            if (in_word) words.push_back(word);
            words.push_back("--icon");
            // The icon stays the current word, so it is pushed at the next blank or at the end of
            // the value.
            word = icon;
            in_word = true;
          }
          break;
        default:
          return false;
      }
      continue;
    }
    word += c;
    in_word = true;
  }
  if (in_word) words.push_back(word);
  return !words.empty();
}

// A false result means the entry is not to be listed; app may be partly filled by then and is to
// be dropped.
bool ParseDesktopEntry(std::string_view text, const std::string& path, DesktopApplication& app) {
  const std::map<std::string, std::string> keys = EntryKeys(text);
  if (Key(keys, "Type") != "Application") return false;
  if (IsTrue(Key(keys, "Hidden")) || IsTrue(Key(keys, "NoDisplay"))) return false;
  // With the variable unset this list is empty: entries with OnlyShowIn are then left out, and
  // NotShowIn excludes nothing.
  const std::vector<std::string> desktops = Split(Environment("XDG_CURRENT_DESKTOP"), ':');
  const std::string only = Key(keys, "OnlyShowIn");
  if (!only.empty() && !ListHoldsAny(only, desktops)) return false;
  if (ListHoldsAny(Key(keys, "NotShowIn"), desktops)) return false;
  const std::string try_exec = Unescape(Key(keys, "TryExec"));
  if (!try_exec.empty() && !OnPath(try_exec)) return false;
  app.name = Unescape(Key(keys, "Name"));
  if (app.name.empty()) return false;
  std::vector<std::string> words;
  // Two layers of escaping are undone in order, first that of string values, then that of quoted
  // arguments. Two backslashes before a "$" in the file become one in Unescape, and ExecWords then
  // yields a plain "$".
  if (!ExecWords(Unescape(Key(keys, "Exec")), app.name, Unescape(Key(keys, "Icon")), path, words))
    return false;
  app.command.clear();
  for (const std::string& word : words) {
    // Unescape may have produced real line breaks; an entry with one in any word is refused, so
    // the command stays on one line.
    if (word.find_first_of("\r\n") != std::string::npos) return false;
    if (!app.command.empty()) app.command += ' ';
    app.command += QuoteForShell(word);
  }
  app.category = MainCategory(Key(keys, "Categories"));
  app.terminal = IsTrue(Key(keys, "Terminal"));
  return true;
}

// Directories are read in order of precedence and each ID is taken once; the list is sorted by
// name only at the end.
std::vector<DesktopApplication> ReadDesktopApplications() {
  std::vector<DesktopApplication> out;
  std::vector<std::string> seen;
  for (const std::string& dir : ApplicationDirectories()) {
    std::error_code error;
    fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, error);
    std::vector<fs::path> files;
    for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
      // Limits the depth of the walk by not entering directories found below this level.
      if (it.depth() > 8) it.disable_recursion_pending();
      if (it->path().extension() == ".desktop") files.push_back(it->path());
      if (files.size() > kMaxEntries) break;
    }
    // Directory order is unspecified, so sorting makes the result the same on each run, also when
    // two files give the same ID.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
      // The path below the data directory becomes the ID: "kde/foo.desktop" gives
      // "kde-foo.desktop". DesktopEntryFile makes the reverse step.
      std::string id = file.lexically_relative(dir).string();
      std::replace(id.begin(), id.end(), '/', '-');
      // Orvane's own launcher: started from inside it, it would only meet the
      // lock of the session that runs.
      if (id == kOwnDesktopEntry) continue;
      if (std::find(seen.begin(), seen.end(), id) != seen.end()) continue;
      // Recorded before the entry is parsed, so a user's copy with "Hidden=true" also hides the
      // system's entry of the same ID.
      seen.push_back(id);
      std::string text;
      DesktopApplication app;
      if (!ReadSmallFile(file.string(), text) || !ParseDesktopEntry(text, file.string(), app))
        continue;
      app.id = id;
      out.push_back(app);
    }
  }
  std::stable_sort(out.begin(), out.end(), LessByName);
  return out;
}

// True only if the registered entry's file is found as well. The call waits for the xdg-mime runs,
// so it is not cheap enough for long lists.
bool HostHasDefaultApplication(const std::string& host_path) {
  return !DefaultEntryFile(host_path).empty();
}

std::string SystemDefaultCommand(const std::string& host_path) {
  // On a desktop xdg-open asks the desktop itself; without a display it
  // would find no way, so the default entry's own command runs.
  if (!Environment("DISPLAY").empty() || !Environment("WAYLAND_DISPLAY").empty())
    return "xdg-open " + QuoteForShell(host_path);
  const std::string entry = DefaultEntryFile(host_path);
  std::string text;
  // Without a usable entry the command falls back to xdg-open, so the caller gets a command in
  // every case.
  if (entry.empty() || !ReadSmallFile(entry, text)) return "xdg-open " + QuoteForShell(host_path);
  // The keys are read directly and not through ParseDesktopEntry, because an entry hidden from
  // menus can still be the default for a type.
  const std::map<std::string, std::string> keys = EntryKeys(text);
  std::vector<std::string> words;
  const std::string name = Unescape(Key(keys, "Name"));
  if (!ExecWords(Unescape(Key(keys, "Exec")), name, Unescape(Key(keys, "Icon")), entry, words,
                 host_path)) {
    return "xdg-open " + QuoteForShell(host_path);
  }
  // A command without a place for the file gets it last.
  if (std::find(words.begin(), words.end(), host_path) == words.end()) words.push_back(host_path);
  // Words are quoted one by one after the file has its place. For "viewer %U" and "/tmp/a b.txt"
  // there are two words, and the path is quoted as a whole.
  std::string command;
  for (const std::string& word : words) {
    if (!command.empty()) command += ' ';
    command += QuoteForShell(word);
  }
  return command;
}
