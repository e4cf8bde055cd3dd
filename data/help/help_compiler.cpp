// Build-time help compiler. Turns the readable help source of this folder
// into the help file "orvane.hlp" that the help viewer reads.
//
//   help_compiler SOURCE OUT.hlp
//
// Source format (one source line becomes one line of the help file, CR LF):
//   # comment            dropped (only at the start of a line)
//   **Topic Name**       a topic heading, written as it stands
//   - item               starts a new line (a list item)
//   | text               a line of its own, written without the "| "; the
//                        next line never continues it (sub-headings)
//   [Topic] ...          a line starting with a link starts a new line
//   (empty line)         an empty line of the help text
//   any other text       continues the text line above it: the line above is
//                        written with a blank and the continuation byte 200
//                        at its end, so the viewer joins the two and wraps
//                        the whole paragraph to its own width
// Indented lines ("  text") continue a list item in the same way.
//
// The compiler refuses what the viewer could not show: a topic named twice, a
// link to a topic that does not exist, a bracket outside a link, a text line
// that would read as a heading, characters outside 32-126, text before the
// first heading.

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr char kContinue = static_cast<char>(200);

std::string Upper(std::string text) {
  for (char& c : text)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string TrimRight(std::string text) {
  while (!text.empty() && text.back() == ' ')
    text.pop_back();
  return text;
}

std::string Trim(const std::string& text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return TrimRight(text.substr(first));
}

bool IsHeading(const std::string& line) {
  std::string t = TrimRight(line);
  return t.size() >= 4 && t.compare(0, 2, "**") == 0 && t.compare(t.size() - 2, 2, "**") == 0;
}

struct OutLine {
  std::string text;
  int source_line = 0;
  bool continues = false;  // joined with the next line by the viewer
  bool heading = false;
};

struct Link {
  std::string topic;
  int source_line = 0;
};

int Fail(const std::string& source, int line, const std::string& message) {
  std::cerr << source << ":" << line << ": " << message << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: help_compiler SOURCE OUT.hlp\n";
    return 2;
  }
  const std::string source = argv[1];
  std::ifstream in(source, std::ios::binary);
  if (!in) {
    std::cerr << "cannot read " << source << "\n";
    return 1;
  }

  std::vector<OutLine> out;
  std::map<std::string, int> topics;  // name in capitals -> source line
  std::vector<Link> links;
  std::string raw;
  int number = 0;
  bool in_topic = false;
  bool previous_text = false;  // the output line above may take a continuation
  int errors = 0;

  while (std::getline(in, raw)) {
    ++number;
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    if (!raw.empty() && raw[0] == '#') continue;
    for (unsigned char c : raw) {
      if (c < 32 || c > 126) {
        errors += Fail(source, number, "character outside 32-126");
        break;
      }
    }
    std::string line = TrimRight(raw);

    if (IsHeading(line)) {
      std::string name = Upper(Trim(line.substr(2, line.size() - 4)));
      if (name.empty()) errors += Fail(source, number, "empty topic name");
      if (topics.count(name) != 0) {
        errors += Fail(source, number, "topic named twice: " + name);
      }
      topics[name] = number;
      out.push_back({line, number, false, true});
      in_topic = true;
      previous_text = false;
      continue;
    }
    if (!in_topic) {
      if (!line.empty()) errors += Fail(source, number, "text before the first heading");
      continue;
    }
    if (line.empty()) {
      out.push_back({"", number, false});
      previous_text = false;
      continue;
    }

    bool indented = line[0] == ' ';
    bool starts_new = line.compare(0, 2, "- ") == 0 || line.compare(0, 2, "| ") == 0 ||
                      line[0] == '[' || line == "-" || line == "|";
    std::string text = line;
    if (text.compare(0, 2, "| ") == 0) text = text.substr(2);
    if (indented) text = Trim(text);

    if (!starts_new && previous_text) {
      out.back().continues = true;
    }
    out.push_back({text, number, false});
    // A line of its own (a sub-heading) takes no continuation.
    previous_text = line.compare(0, 1, "|") != 0;

    // Links and brackets, checked on the source line (a link never spans lines).
    size_t pos = 0;
    while (pos < text.size()) {
      size_t open = text.find_first_of("[]", pos);
      if (open == std::string::npos) break;
      if (text[open] == ']') {
        errors += Fail(source, number, "\"]\" outside a link");
        break;
      }
      size_t close = text.find_first_of("[]", open + 1);
      if (close == std::string::npos || text[close] == '[') {
        errors += Fail(source, number, "\"[\" without its \"]\"");
        break;
      }
      links.push_back({Upper(Trim(text.substr(open + 1, close - open - 1))), number});
      pos = close + 1;
    }
  }

  for (const Link& link : links) {
    if (topics.count(link.topic) == 0) {
      errors += Fail(source, link.source_line, "link to a missing topic: " + link.topic);
    }
  }
  for (const OutLine& line : out) {
    // A text line must not read as the next heading (a "| " line could).
    if (!line.heading && IsHeading(line.text)) {
      errors += Fail(source, line.source_line, "text line reads as a heading");
    }
  }
  if (errors != 0) return 1;

  std::ostringstream text;
  for (const OutLine& line : out) {
    text << line.text;
    if (line.continues) text << ' ' << kContinue;
    text << "\r\n";
  }
  std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
  file << text.str();
  if (!file) {
    std::cerr << "cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
