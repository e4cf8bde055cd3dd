// Build-time compiler of the icon pictures into installation files.
//
//   gen_icons ico SOURCE OUT      18 x 16 picture -> 198-byte binary icon
//   gen_icons drw SOURCE OUT      any picture     -> pixel icon text "IDRAW" www hhh ...
//   gen_icons swatch N OUT        binary icon of a swatch of colour N (0-15)
//
// A picture source is a text file: lines starting with ';' are comments, the
// other non-empty lines are the rows of the picture, top first, one character
// a pixel: '0'-'9' and 'a'-'f' (or 'A'-'F') the colours 0-15, '.' transparent
// (pixel icons only; a binary icon has no transparency).
//
// Binary icon: width 18 and height 16 (16-bit little-endian), then for each
// row the four colour planes (bit 0 first), 3 bytes each, leftmost pixel in the
// most significant bit, then two spare zero bytes.
//
// Swatch: a one-pixel black border around colour N: rows 1 and 16 and columns
// 1 and 18 are colour 0, the rest colour N.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kIconWidth = 18;
constexpr int kIconHeight = 16;
constexpr size_t kIconBytes = 198;
constexpr int kMaxPixelIconSide = 999;  // three digits
constexpr int kTransparent = -1;

using Picture = std::vector<std::vector<int>>;

int Fail(const std::string& message) {
  std::fprintf(stderr, "gen_icons: %s\n", message.c_str());
  return 1;
}

int PixelValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c == '.') return kTransparent;
  return -2;
}

bool ReadPicture(const std::string& path, Picture& picture, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path;
    return false;
  }
  std::string line;
  int line_number = 0;
  while (std::getline(in, line)) {
    ++line_number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    while (!line.empty() && line.back() == ' ')
      line.pop_back();
    if (line.empty() || line[0] == ';') continue;
    std::vector<int> row;
    for (char c : line) {
      int value = PixelValue(c);
      if (value == -2) {
        error = path + ":" + std::to_string(line_number) + ": bad pixel character '" + c + "'";
        return false;
      }
      row.push_back(value);
    }
    if (!picture.empty() && row.size() != picture[0].size()) {
      error = path + ":" + std::to_string(line_number) + ": row of " + std::to_string(row.size()) +
              " pixels, the first row has " + std::to_string(picture[0].size());
      return false;
    }
    picture.push_back(row);
  }
  if (picture.empty()) {
    error = path + ": no picture";
    return false;
  }
  return true;
}

std::string BinaryIcon(const Picture& picture) {
  std::string bytes(kIconBytes, '\0');
  bytes[0] = char(kIconWidth);
  bytes[2] = char(kIconHeight);
  for (int row = 0; row < kIconHeight; ++row) {
    for (int plane = 0; plane < 4; ++plane) {
      size_t base = 4 + size_t(row) * 12 + size_t(plane) * 3;
      for (int column = 0; column < kIconWidth; ++column) {
        if (picture[row][column] & (1 << plane)) {
          bytes[base + size_t(column / 8)] =
              char(uint8_t(bytes[base + size_t(column / 8)]) | (0x80 >> (column % 8)));
        }
      }
    }
  }
  return bytes;
}

std::string ThreeDigits(size_t n) {
  char text[8];
  std::snprintf(text, sizeof text, "%03zu", n);
  return text;
}

std::string PixelIconText(const Picture& picture) {
  std::string text = "IDRAW" + ThreeDigits(picture[0].size()) + ThreeDigits(picture.size());
  for (const std::vector<int>& row : picture) {
    for (int value : row)
      text += value == kTransparent ? 'G' : char('7' + value);
  }
  return text;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return Fail("usage: gen_icons ico|drw SOURCE OUT, or gen_icons swatch N OUT");
  std::string kind = argv[1], source = argv[2], out = argv[3];
  Picture picture;
  std::string error;
  if (kind == "swatch") {
    int colour = std::atoi(source.c_str());
    if (colour < 0 || colour > 15 || source.empty()) return Fail("bad swatch colour " + source);
    picture.assign(kIconHeight, std::vector<int>(kIconWidth, 0));
    for (int row = 1; row < kIconHeight - 1; ++row) {
      for (int column = 1; column < kIconWidth - 1; ++column)
        picture[row][column] = colour;
    }
    return WriteFile(out, BinaryIcon(picture)) ? 0 : Fail("cannot write " + out);
  }
  if (!ReadPicture(source, picture, error)) return Fail(error);
  int width = int(picture[0].size()), height = int(picture.size());
  if (kind == "ico") {
    if (width != kIconWidth || height != kIconHeight)
      return Fail(source + ": a binary icon is 18 x 16 pixels, this one " + std::to_string(width) +
                  " x " + std::to_string(height));
    for (const std::vector<int>& row : picture) {
      for (int value : row) {
        if (value == kTransparent) return Fail(source + ": a binary icon has no transparency");
      }
    }
    return WriteFile(out, BinaryIcon(picture)) ? 0 : Fail("cannot write " + out);
  }
  if (kind == "drw") {
    if (width > kMaxPixelIconSide || height > kMaxPixelIconSide)
      return Fail(source + ": a pixel icon is at most 999 x 999 pixels");
    return WriteFile(out, PixelIconText(picture)) ? 0 : Fail("cannot write " + out);
  }
  return Fail("unknown kind " + kind);
}
