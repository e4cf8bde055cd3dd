// Makes the shipped scheme file "default.scm" from the shipped look: the
// colours and fonts of "graphics.ini", the group and default item icons of
// "orvane.ini" and the six system icon files, all as the build generated
// them, so that opening the scheme brings the installation's look back.
//
//   gen_scheme DATA_DIR OUTPUT
#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "common/text_file.h"
#include "editors/scheme.h"

namespace {

bool ReadHostFile(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream all;
  all << in.rdbuf();
  bytes = all.str();
  return true;
}

std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: gen_scheme DATA_DIR OUTPUT\n");
    return 2;
  }
  const std::string dir = std::string(argv[1]) + "/";
  Scheme scheme;
  std::string text;
  if (!ReadHostFile(dir + "graphics.ini", text)) {
    std::fprintf(stderr, "gen_scheme: no graphics.ini in %s\n", argv[1]);
    return 1;
  }
  TextReader graphics = TextReaderOf(text);
  for (int line = 1; line <= 4; ++line)
    ReadLine(graphics);
  for (int& colour : scheme.colours)
    colour = int(NumberFromText(ReadLine(graphics)));
  ReadLine(graphics);  // [FONTS]
  for (std::string& font : scheme.fonts)
    font = ReadLine(graphics);

  if (!ReadHostFile(dir + "orvane.ini", text)) {
    std::fprintf(stderr, "gen_scheme: no orvane.ini in %s\n", argv[1]);
    return 1;
  }
  TextReader main_config = TextReaderOf(text);
  ReadLine(main_config);  // version
  scheme.group_icon = ReadLine(main_config);
  scheme.item_icon = ReadItem(main_config);

  for (int n = 0; n < kSystemIconCount; ++n) {
    const std::string name = dir + Lower(std::string(kSystemIcons[size_t(n)].stem)) + ".ico";
    if (!ReadHostFile(name, text) || text.size() != kItemIconSize) {
      std::fprintf(stderr, "gen_scheme: %s is not a binary icon\n", name.c_str());
      return 1;
    }
    std::copy(text.begin(), text.end(), scheme.icons[size_t(n)].begin());
  }

  const std::string out = SchemeFileText(scheme);
  Scheme check;
  std::string why;
  if (!ParseSchemeText(out, check, &why)) {
    std::fprintf(stderr, "gen_scheme: the shipped look is no sound scheme: %s\n", why.c_str());
    return 1;
  }
  std::ofstream(argv[2], std::ios::binary | std::ios::trunc) << out;
  return 0;
}
