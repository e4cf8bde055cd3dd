// Build-time compiler of the default associations.
//
//   gen_assoc SOURCE OUT_DIR    associations.txt -> OUT_DIR/newassoc.dat, OUT_DIR/ext.dat
//
// The source (see associations.txt) holds named 18 x 16 pictures and the
// associations. Each association becomes one 522-byte record: the picture as
// a binary icon (width and height as 16-bit little-endian numbers, then for
// each row the four colour planes, 3 bytes each, leftmost pixel in the most
// significant bit, then two spare zero bytes), then title, program, directory
// and parameters, each padded with blanks to 80 characters, the identifier
// (2, 4, 6, ... in source order) and a mark of 0. Each extension becomes one
// 5-byte entry: the extension in capitals padded to 3, then the identifier.
//
// Refused: a title used twice (case and surrounding blanks ignored), a field
// over 80 characters, a directory that is not lower case or does not end in
// "\", an extension of more than 3 characters or holding "." or "*", an
// extension listed twice for one association, an unknown picture, more than
// 1000 associations or extensions.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kIconWidth = 18;
constexpr int kIconHeight = 16;
constexpr size_t kIconBytes = 198;
constexpr size_t kFieldSize = 80;
constexpr size_t kMaxEntries = 1000;

struct Association {
  std::string title, program, directory, parameters, icon;
  std::vector<std::string> extensions;
  int line = 0;
};

int Fail(const std::string& message) {
  std::fprintf(stderr, "gen_assoc: %s\n", message.c_str());
  return 1;
}

std::string Upper(std::string text) {
  for (char& c : text)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string Trim(const std::string& text) {
  size_t begin = text.find_first_not_of(' ');
  if (begin == std::string::npos) return {};
  return text.substr(begin, text.find_last_not_of(' ') - begin + 1);
}

int PixelValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string BinaryIcon(const std::vector<std::string>& rows) {
  std::string bytes(kIconBytes, '\0');
  bytes[0] = char(kIconWidth);
  bytes[2] = char(kIconHeight);
  for (int row = 0; row < kIconHeight; ++row) {
    for (int plane = 0; plane < 4; ++plane) {
      size_t base = 4 + size_t(row) * 12 + size_t(plane) * 3;
      for (int column = 0; column < kIconWidth; ++column) {
        if (PixelValue(rows[size_t(row)][size_t(column)]) & (1 << plane)) {
          bytes[base + size_t(column / 8)] =
              char(uint8_t(bytes[base + size_t(column / 8)]) | (0x80 >> (column % 8)));
        }
      }
    }
  }
  return bytes;
}

std::string Field(const std::string& text) {
  std::string out = text;
  out.resize(kFieldSize, ' ');
  return out;
}

void PutInt16(std::string& bytes, int value) {
  bytes.push_back(char(value & 0xFF));
  bytes.push_back(char((value >> 8) & 0xFF));
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return Fail("usage: gen_assoc SOURCE OUT_DIR");
  std::string source = argv[1], out_dir = argv[2];
  std::ifstream in(source, std::ios::binary);
  if (!in) return Fail("cannot read " + source);

  std::map<std::string, std::vector<std::string>> pictures;
  std::vector<Association> associations;
  std::string line;
  int line_number = 0;
  std::string picture_name;  // inside "picture NAME" ... "end"
  bool in_association = false;
  auto where = [&]() { return source + ":" + std::to_string(line_number) + ": "; };

  while (std::getline(in, line)) {
    ++line_number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == ';') continue;
    size_t space = line.find(' ');
    std::string key = line.substr(0, space);
    std::string value = space == std::string::npos ? "" : line.substr(space + 1);

    if (!picture_name.empty()) {
      if (line == "end") {
        if (pictures[picture_name].size() != size_t(kIconHeight))
          return Fail(where() + "picture " + picture_name + " has " +
                      std::to_string(pictures[picture_name].size()) + " rows, not 16");
        picture_name.clear();
        continue;
      }
      if (line.size() != size_t(kIconWidth)) return Fail(where() + "a row is 18 pixels");
      for (char c : line) {
        if (PixelValue(c) < 0) return Fail(where() + "bad pixel character '" + c + "'");
      }
      pictures[picture_name].push_back(line);
      continue;
    }
    if (in_association) {
      Association& a = associations.back();
      if (line == "end") {
        in_association = false;
      } else if (key == "program") {
        a.program = value;
      } else if (key == "directory") {
        a.directory = value;
      } else if (key == "parameters") {
        a.parameters = value;
      } else if (key == "icon") {
        a.icon = value;
      } else if (key == "extensions") {
        std::istringstream words(value);
        std::string word;
        while (words >> word)
          a.extensions.push_back(Upper(word));
      } else {
        return Fail(where() + "unknown field " + key);
      }
      continue;
    }
    if (key == "picture" && !value.empty()) {
      if (pictures.count(value) != 0) return Fail(where() + "picture " + value + " defined twice");
      picture_name = value;
      pictures[value];
    } else if (key == "association" && !value.empty()) {
      associations.push_back(Association{});
      associations.back().title = value;
      associations.back().line = line_number;
      in_association = true;
    } else {
      return Fail(where() + "expected \"picture NAME\" or \"association TITLE\"");
    }
  }
  if (!picture_name.empty() || in_association) return Fail(source + ": missing \"end\"");
  if (associations.size() > kMaxEntries) return Fail("more than 1000 associations");

  std::string records, entries;
  std::set<std::string> titles;
  int id = 0;
  for (const Association& a : associations) {
    std::string at = source + ":" + std::to_string(a.line) + ": ";
    id += 2;
    std::string title = Upper(Trim(a.title));
    if (title.empty() || !titles.insert(title).second)
      return Fail(at + "title \"" + a.title + "\" is empty or used twice");
    for (const std::string* field : {&a.title, &a.program, &a.directory, &a.parameters}) {
      if (field->size() > kFieldSize) return Fail(at + "a field is longer than 80 characters");
    }
    if (a.program.empty()) return Fail(at + "no program");
    if (a.directory.size() < 3 || a.directory[1] != ':' || a.directory.back() != '\\')
      return Fail(at + "the directory is a drive and path ending in \"\\\"");
    for (char c : a.directory) {
      if (std::isupper(static_cast<unsigned char>(c)))
        return Fail(at + "the directory is lower case");
    }
    auto picture = pictures.find(a.icon);
    if (picture == pictures.end()) return Fail(at + "unknown picture \"" + a.icon + "\"");
    std::set<std::string> seen;
    for (const std::string& extension : a.extensions) {
      if (extension.empty() || extension.size() > 3 ||
          extension.find_first_of(".*") != std::string::npos)
        return Fail(at + "bad extension \"" + extension + "\"");
      if (!seen.insert(extension).second) return Fail(at + "extension " + extension + " twice");
      std::string padded = extension;
      padded.resize(3, ' ');
      entries += padded;
      PutInt16(entries, id);
    }
    records += BinaryIcon(picture->second);
    records += Field(a.title) + Field(a.program) + Field(a.directory) + Field(a.parameters);
    PutInt16(records, id);
    PutInt16(records, 0);
  }
  if (entries.size() / 5 > kMaxEntries) return Fail("more than 1000 extensions");
  if (!WriteFile(out_dir + "/newassoc.dat", records)) return Fail("cannot write newassoc.dat");
  if (!WriteFile(out_dir + "/ext.dat", entries)) return Fail("cannot write ext.dat");
  return 0;
}
