// Build-time tool: converts an 8 x 16 console font (PSF version 1 or 2,
// gzip-compressed or plain) into a C++ table of the 256 glyphs of code page
// 437, in code order. When the font carries a Unicode table, each code is
// looked up through it; otherwise the glyphs are taken in index order.
//
//   gen_cp437 FONT.psf.gz OUTPUT.h

#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr size_t kMaxFontBytes = 4 * 1024 * 1024;
constexpr int kGlyphHeight = 16;

// Unicode code points of code page 437, with the graphic symbols of 0x01-0x1F
// and 0x7F as the display shows them.
constexpr std::array<uint16_t, 256> kCp437Unicode = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 38
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 48
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 58
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 68
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 78
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// Other code points fonts use for the same glyph.
struct Alternative {
  uint8_t code;
  uint16_t unicode;
};
constexpr Alternative kAlternatives[] = {
    {0x00, 0x2008}, {0x00, 0x0020}, {0x10, 0x25B6}, {0x11, 0x25C0}, {0xE1, 0x03B2},
    {0xE6, 0x03BC}, {0xED, 0x2205}, {0xEE, 0x2208}, {0xF9, 0x00B7}, {0xFF, 0x0020},
};

struct Font {
  int glyph_count = 0;
  int glyph_bytes = 0;
  std::vector<uint8_t> glyphs;
  // For each glyph, the code points the Unicode table gives it.
  std::vector<std::vector<uint32_t>> unicode;
  bool has_table = false;
};

bool ReadWholeFile(const char* path, std::vector<uint8_t>& out, std::string& error) {
  gzFile file = gzopen(path, "rb");
  if (file == nullptr) {
    error = "cannot open the font file";
    return false;
  }
  uint8_t buffer[8192];
  for (;;) {
    int got = gzread(file, buffer, sizeof buffer);
    if (got < 0) {
      gzclose(file);
      error = "the font file is damaged (decompression failed)";
      return false;
    }
    if (got == 0) break;
    out.insert(out.end(), buffer, buffer + got);
    if (out.size() > kMaxFontBytes) {
      gzclose(file);
      error = "the font file is too large";
      return false;
    }
  }
  gzclose(file);
  return true;
}

uint32_t ReadLe32(const std::vector<uint8_t>& data, size_t at) {
  return uint32_t(data[at]) | uint32_t(data[at + 1]) << 8 | uint32_t(data[at + 2]) << 16 |
         uint32_t(data[at + 3]) << 24;
}

// Decodes one UTF-8 sequence at `at`; returns false on a malformed one.
bool DecodeUtf8(const std::vector<uint8_t>& data, size_t& at, uint32_t& out) {
  uint8_t lead = data[at];
  int extra = 0;
  if (lead >= 0x80) {
    if ((lead & 0xE0) == 0xC0) {
      extra = 1;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3;
    } else {
      return false;
    }
  }
  if (at + 1 + size_t(extra) > data.size()) return false;
  uint32_t value = extra == 0 ? lead : uint32_t(lead & (0x3F >> extra));
  for (int i = 1; i <= extra; ++i) {
    uint8_t next = data[at + size_t(i)];
    if ((next & 0xC0) != 0x80) return false;
    value = value << 6 | (next & 0x3F);
  }
  at += 1 + size_t(extra);
  out = value;
  return true;
}

bool ParsePsf1(const std::vector<uint8_t>& data, Font& font, std::string& error) {
  uint8_t mode = data[2];
  font.glyph_bytes = data[3];
  font.glyph_count = (mode & 0x01) ? 512 : 256;
  font.has_table = (mode & 0x06) != 0;
  if (font.glyph_bytes != kGlyphHeight) {
    error = "the font is not 8 x 16 (" + std::to_string(font.glyph_bytes) + " rows)";
    return false;
  }
  size_t glyph_end = 4 + size_t(font.glyph_count) * size_t(font.glyph_bytes);
  if (data.size() < glyph_end) {
    error = "the font file is shorter than its glyphs";
    return false;
  }
  font.glyphs.assign(data.begin() + 4, data.begin() + long(glyph_end));
  font.unicode.assign(size_t(font.glyph_count), {});
  if (!font.has_table) return true;
  size_t at = glyph_end;
  for (int glyph = 0; glyph < font.glyph_count; ++glyph) {
    bool in_sequence = false;
    for (;;) {
      if (at + 2 > data.size()) {
        error = "the font's Unicode table is cut short";
        return false;
      }
      uint16_t value = uint16_t(data[at] | data[at + 1] << 8);
      at += 2;
      if (value == 0xFFFF) break;
      if (value == 0xFFFE) {
        in_sequence = true;
        continue;
      }
      if (!in_sequence) font.unicode[size_t(glyph)].push_back(value);
    }
  }
  return true;
}

bool ParsePsf2(const std::vector<uint8_t>& data, Font& font, std::string& error) {
  if (data.size() < 32) {
    error = "the font header is cut short";
    return false;
  }
  uint32_t header_size = ReadLe32(data, 8);
  uint32_t flags = ReadLe32(data, 12);
  uint32_t count = ReadLe32(data, 16);
  uint32_t glyph_bytes = ReadLe32(data, 20);
  uint32_t height = ReadLe32(data, 24);
  uint32_t width = ReadLe32(data, 28);
  if (width != 8 || height != kGlyphHeight || glyph_bytes != kGlyphHeight) {
    error =
        "the font is not 8 x 16 (" + std::to_string(width) + " x " + std::to_string(height) + ")";
    return false;
  }
  if (count == 0 || count > 65536 || header_size < 32 || header_size > data.size()) {
    error = "the font header is damaged";
    return false;
  }
  size_t glyph_end = size_t(header_size) + size_t(count) * glyph_bytes;
  if (data.size() < glyph_end) {
    error = "the font file is shorter than its glyphs";
    return false;
  }
  font.glyph_count = int(count);
  font.glyph_bytes = int(glyph_bytes);
  font.glyphs.assign(data.begin() + long(header_size), data.begin() + long(glyph_end));
  font.unicode.assign(count, {});
  font.has_table = (flags & 1) != 0;
  if (!font.has_table) return true;
  size_t at = glyph_end;
  for (uint32_t glyph = 0; glyph < count; ++glyph) {
    bool in_sequence = false;
    for (;;) {
      if (at >= data.size()) {
        error = "the font's Unicode table is cut short";
        return false;
      }
      uint8_t byte = data[at];
      if (byte == 0xFF) {
        ++at;
        break;
      }
      if (byte == 0xFE) {
        ++at;
        in_sequence = true;
        continue;
      }
      uint32_t value = 0;
      if (!DecodeUtf8(data, at, value)) {
        error = "the font's Unicode table holds a malformed character";
        return false;
      }
      if (!in_sequence) font.unicode[glyph].push_back(value);
    }
  }
  return true;
}

int FindGlyph(const Font& font, uint32_t unicode) {
  for (int glyph = 0; glyph < font.glyph_count; ++glyph) {
    for (uint32_t value : font.unicode[size_t(glyph)]) {
      if (value == unicode) return glyph;
    }
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: gen_cp437 FONT.psf[.gz] OUTPUT.h\n");
    return 2;
  }
  std::vector<uint8_t> data;
  std::string error;
  Font font;
  bool ok = ReadWholeFile(argv[1], data, error);
  if (ok) {
    if (data.size() >= 4 && data[0] == 0x36 && data[1] == 0x04) {
      ok = ParsePsf1(data, font, error);
    } else if (data.size() >= 4 && data[0] == 0x72 && data[1] == 0xB5 && data[2] == 0x4A &&
               data[3] == 0x86) {
      ok = ParsePsf2(data, font, error);
    } else {
      ok = false;
      error = "not a PSF console font";
    }
  }
  if (ok && font.glyph_count < 256 && !font.has_table) {
    ok = false;
    error = "the font has fewer than 256 glyphs and no Unicode table";
  }
  if (!ok) {
    std::fprintf(stderr, "gen_cp437: %s: %s\n", argv[1], error.c_str());
    return 1;
  }

  std::array<int, 256> glyph_of{};
  int unmapped = 0;
  for (int code = 0; code < 256; ++code) {
    int glyph = -1;
    if (font.has_table) {
      glyph = FindGlyph(font, kCp437Unicode[size_t(code)]);
      for (const Alternative& alt : kAlternatives) {
        if (glyph < 0 && alt.code == code) glyph = FindGlyph(font, alt.unicode);
      }
    }
    if (glyph < 0) {
      if (font.has_table) ++unmapped;
      glyph = code < font.glyph_count ? code : 0;
    }
    glyph_of[size_t(code)] = glyph;
  }
  if (unmapped > 0) {
    std::fprintf(stderr, "gen_cp437: %d codes not in the font's Unicode table; index order used\n",
                 unmapped);
  }

  std::string out;
  out += "#pragma once\n";
  out += "// Generated at build time from a console font: the 8 x 16 glyphs of code\n";
  out += "// page 437, in code order, one byte a row, leftmost pixel in the top bit.\n";
  out += "#include <cstdint>\n\n";
  out += "inline constexpr uint8_t kCp437Glyphs[256][16] = {\n";
  char item[16];
  for (int code = 0; code < 256; ++code) {
    out += "    {";
    const uint8_t* glyph = &font.glyphs[size_t(glyph_of[size_t(code)]) * size_t(font.glyph_bytes)];
    for (int row = 0; row < kGlyphHeight; ++row) {
      std::snprintf(item, sizeof item, "0x%02X%s", glyph[row], row + 1 < kGlyphHeight ? ", " : "");
      out += item;
    }
    std::snprintf(item, sizeof item, "},  // %02X\n", code);
    out += item;
  }
  out += "};\n";

  std::string temp = std::string(argv[2]) + ".tmp";
  std::FILE* file = std::fopen(temp.c_str(), "wb");
  if (file == nullptr) {
    std::fprintf(stderr, "gen_cp437: cannot write %s\n", temp.c_str());
    return 1;
  }
  bool written = std::fwrite(out.data(), 1, out.size(), file) == out.size();
  written = std::fclose(file) == 0 && written;
  if (!written || std::rename(temp.c_str(), argv[2]) != 0) {
    std::fprintf(stderr, "gen_cp437: cannot write %s\n", argv[2]);
    std::remove(temp.c_str());
    return 1;
  }
  return 0;
}
