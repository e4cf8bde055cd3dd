// Leaving out the shipped quick-access buttons that the host cannot run.

#include "tools/orvane/default_buttons.h"

#include "platform/session.h"

namespace {

// Blanks the button lines after "[OSMENU]" whose program the host cannot run, editing the
// configuration text in place. For each line the command is cut out, reduced to one program word
// with "${...}" resolved, and put to the is_runnable callback. HostCanRun fits that callback and
// searches the host PATH. The environment and the test are passed in as functions, so the text
// handling itself asks nothing of the host.
constexpr int kButtonLines = 5;

std::string FirstWord(std::string_view text) {
  const size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return {};
  const size_t end = text.find(' ', start);
  return std::string(text.substr(start, end == std::string_view::npos ? end : end - start));
}

// The end of a "${...}" that starts at `open` (the "$"), braces nested.
size_t ClosingBrace(std::string_view text, size_t open) {
  // The "{" right after the "$" raises the depth to 1, so in "${A:-${B:-x}}" the first "}" only
  // brings it from 2 to 1 and the last one is returned.
  int depth = 0;
  for (size_t n = open + 1; n < text.size(); ++n) {
    if (text[n] == '{') ++depth;
    if (text[n] == '}' && --depth == 0) return n;
  }
  return std::string_view::npos;
}

// The first item of a button line: the caption; the second: command 1. The
// shipped lines hold no quoted items.
std::string_view ItemOf(std::string_view line, int item) {
  size_t start = 0;
  for (int n = 0; n < item; ++n) {
    const size_t comma = line.find(',', start);
    if (comma == std::string_view::npos) return {};
    start = comma + 1;
  }
  const size_t comma = line.find(',', start);
  return line.substr(start, comma == std::string_view::npos ? comma : comma - start);
}

bool IsChangeDirectoryLine(std::string_view command) {
  const size_t start = command.find_first_not_of(' ');
  // The length check keeps the three-character view full, so word[2] exists; a bare "cd" is not
  // counted.
  if (start == std::string_view::npos || command.size() < start + 3) return false;
  const std::string_view word = command.substr(start, 3);
  return (word[0] == 'c' || word[0] == 'C') && (word[1] == 'd' || word[1] == 'D') && word[2] == ' ';
}

}  // namespace

std::string ProgramWordOf(std::string_view command, std::string (*environment)(std::string_view)) {
  const size_t start = command.find_first_not_of(' ');
  if (start == std::string_view::npos) return {};
  command.remove_prefix(start);
  // Each pass strips one level: with A and B unset, "${A:-${B:-vi}} x" becomes "${B:-vi}", then
  // "vi". The text after the closing brace is dropped.
  for (int depth = 0; depth < 8 && command.substr(0, 2) == "${"; ++depth) {
    const size_t close = ClosingBrace(command, 0);
    if (close == std::string_view::npos) return {};
    std::string_view inside = command.substr(2, close - 2);
    const size_t dash = inside.find(":-");
    const std::string value =
        environment(dash == std::string_view::npos ? inside : inside.substr(0, dash));
    if (!value.empty()) return FirstWord(value);
    if (dash == std::string_view::npos) return {};
    command = inside.substr(dash + 2);
  }
  return FirstWord(command);
}

void LeaveOutUnrunnableButtons(std::string& config_text, bool (*is_runnable)(const std::string&),
                               std::string (*environment)(std::string_view)) {
  size_t at = config_text.find("[OSMENU]\r\n");
  if (at == std::string::npos) return;
  at += 10;
  for (int n = 0; n < kButtonLines && at < config_text.size(); ++n) {
    const size_t end = config_text.find("\r\n", at);
    if (end == std::string::npos) return;
    // This view and those cut from it point into config_text and are invalid after the replace
    // below; program is a copy.
    std::string_view line(config_text.data() + at, end - at);
    // A first line that only changes directory ("cd C:\HOME\ANN\") leads to
    // the program on the next.
    std::string_view command = ItemOf(line, 1);
    if (IsChangeDirectoryLine(command)) command = ItemOf(line, 2);
    const std::string program = ProgramWordOf(command, environment);
    // An empty program word keeps the line.
    if (!program.empty() && !is_runnable(program)) {
      config_text.replace(at, end - at, ",,,,");
      // Four commas and the CR LF: the old end no longer fits the changed text.
      at += 4 + 2;
    } else {
      at = end + 2;
    }
  }
}

bool HostCanRun(const std::string& program) {
  if (program.find('/') != std::string::npos) return HostFileIsExecutable(program);
  const std::string path = HostEnvironment("PATH");
  size_t start = 0;
  for (;;) {
    const size_t colon = path.find(':', start);
    std::string dir = path.substr(start, colon == std::string::npos ? colon : colon - start);
    // An empty PATH entry means the current directory, so "/bin::/usr/bin" tries "/bin", "." and
    // "/usr/bin".
    if (dir.empty()) dir = ".";
    if (HostFileIsExecutable(dir + "/" + program)) return true;
    if (colon == std::string::npos) return false;
    start = colon + 1;
  }
}
