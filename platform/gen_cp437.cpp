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

#include "platform/cp437.h"

namespace {

// The limit applies to the decompressed size, since a small compressed file can expand to a very
// large one.
constexpr size_t kMaxFontBytes = 4 * 1024 * 1024;
constexpr int kGlyphHeight = 16;

// Other code points fonts use for the same glyph.
struct Alternative {
  // A code may have several rows; they are tried in table order, and only while no glyph has been
  // found for it.
  uint8_t code;
  uint16_t unicode;
};
constexpr Alternative kAlternatives[] = {
    {0x00, 0x2008}, {0x00, 0x0020}, {0x10, 0x25B6}, {0x11, 0x25C0}, {0xE1, 0x03B2},
    {0xE6, 0x03BC}, {0xED, 0x2205}, {0xEE, 0x2208}, {0xF9, 0x00B7}, {0xFF, 0x0020},
};

// The glyphs lie end to end in one array, glyph_bytes apart, so glyph n starts at n * glyph_bytes.
// The unicode list has one entry per glyph even without a table; the entries are then empty.
struct Font {
  int glyph_count = 0;
  int glyph_bytes = 0;
  std::vector<uint8_t> glyphs;
  // For each glyph, the code points the Unicode table gives it.
  std::vector<std::vector<uint32_t>> unicode;
  bool has_table = false;
};

// gzread hands back a file that is not gzip-compressed unchanged, so plain and compressed fonts
// take the same path.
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
    // Tested after each block, so the buffer passes the limit by less than one block before the
    // read is given up.
    if (out.size() > kMaxFontBytes) {
      gzclose(file);
      error = "the font file is too large";
      return false;
    }
  }
  gzclose(file);
  return true;
}

// The caller must make sure that four bytes exist at this offset; nothing is checked here.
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
  // The whole sequence must lie inside the data before its continuation bytes are read.
  if (at + 1 + size_t(extra) > data.size()) return false;
  // The shift leaves just the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for one, two or
  // three further bytes. For C3 A9 the lead gives 3, and 3 << 6 | 0x29 is 0xE9.
  uint32_t value = extra == 0 ? lead : uint32_t(lead & (0x3F >> extra));
  for (int i = 1; i <= extra; ++i) {
    uint8_t next = data[at + size_t(i)];
    if ((next & 0xC0) != 0x80) return false;
    value = value << 6 | (next & 0x3F);
  }
  // The position moves only on success, so after a failure it still points at the malformed
  // sequence.
  at += 1 + size_t(extra);
  out = value;
  return true;
}

// Needs at least the four header bytes, which main checks together with the signature. The header
// gives only the glyph height; the width is 8 by definition of the format.
bool ParsePsf1(const std::vector<uint8_t>& data, Font& font, std::string& error) {
  uint8_t mode = data[2];
  font.glyph_bytes = data[3];
  font.glyph_count = (mode & 0x01) ? 512 : 256;
  font.has_table = (mode & 0x06) != 0;
  if (font.glyph_bytes != kGlyphHeight) {
    error = "the font is not 8 x 16 (" + std::to_string(font.glyph_bytes) + " rows)";
    return false;
  }
  // For 256 glyphs of 16 rows this is 4 + 4096 = 4100, which is also where the Unicode table
  // starts.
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
      // 0xFFFF closes the glyph's list. 0xFFFE starts sequences of combined characters, and from
      // there on the values are read but not stored, because a code page entry is looked up by a
      // single code point.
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

// Same result as ParsePsf1, but the sizes come from 32-bit header fields and the table is UTF-8
// with one-byte markers.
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
  // The glyph size is settled before it is used in a product; one byte a row makes 16 bytes a
  // glyph.
  if (width != 8 || height != kGlyphHeight || glyph_bytes != kGlyphHeight) {
    error =
        "the font is not 8 x 16 (" + std::to_string(width) + " x " + std::to_string(height) + ")";
    return false;
  }
  // These bounds keep the sum below small: at most 65536 * 16 bytes of glyphs after a header that
  // lies inside the file. A larger header than 32 bytes is accepted and skipped.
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
      // 0xFF and 0xFE cannot begin a UTF-8 sequence, so they are tested as markers before
      // decoding.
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

// When several glyphs list the same code point, the lowest index wins. Without a table the lists
// are empty and the result is -1.
int FindGlyph(const Font& font, uint32_t unicode) {
  for (int glyph = 0; glyph < font.glyph_count; ++glyph) {
    for (uint32_t value : font.unicode[size_t(glyph)]) {
      if (value == unicode) return glyph;
    }
  }
  return -1;
}

}  // namespace

// Exit status 2 means wrong arguments, 1 a font or output that failed, 0 success. The output is
// opened only after the font has been parsed and the whole text built.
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
  // A short font with a table is accepted, because its codes are found by code point rather than
  // by position.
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
      // The standard code point comes first. If code 0x00 is not found that way, 0x2008 is tried
      // and then 0x0020.
      glyph = FindGlyph(font, kCp437Unicode[size_t(code)]);
      for (const Alternative& alt : kAlternatives) {
        if (glyph < 0 && alt.code == code) glyph = FindGlyph(font, alt.unicode);
      }
    }
    if (glyph < 0) {
      if (font.has_table) ++unmapped;
      // The fallback must stay inside the font: in one of 200 glyphs, code 150 takes glyph 150,
      // but code 220 takes glyph 0.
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
    // Code 0x41 mapped to glyph 65 reads the 16 bytes from offset 1040.
    const uint8_t* glyph = &font.glyphs[size_t(glyph_of[size_t(code)]) * size_t(font.glyph_bytes)];
    for (int row = 0; row < kGlyphHeight; ++row) {
      std::snprintf(item, sizeof item, "0x%02X%s", glyph[row], row + 1 < kGlyphHeight ? ", " : "");
      out += item;
    }
    std::snprintf(item, sizeof item, "},  // %02X\n", code);
    out += item;
  }
  out += "};\n";

  // The text goes to a temporary name and is renamed when complete, so a failed write does not
  // leave a partial header under the output name.
  std::string temp = std::string(argv[2]) + ".tmp";
  std::FILE* file = std::fopen(temp.c_str(), "wb");
  if (file == nullptr) {
    std::fprintf(stderr, "gen_cp437: cannot write %s\n", temp.c_str());
    return 1;
  }
  bool written = std::fwrite(out.data(), 1, out.size(), file) == out.size();
  // fclose is called first so that the file is closed even after a short write. Its result counts
  // too, since buffered data may fail only when flushed there.
  written = std::fclose(file) == 0 && written;
  if (!written || std::rename(temp.c_str(), argv[2]) != 0) {
    std::fprintf(stderr, "gen_cp437: cannot write %s\n", argv[2]);
    std::remove(temp.c_str());
    return 1;
  }
  return 0;
}
