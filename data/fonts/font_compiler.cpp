// Build-time font compiler. Turns the readable font sources of this folder
// into ".OVF" font files (CR LF line ends).
//
//   font_compiler glyphs SOURCE OUT.OVF
//     SOURCE draws each glyph as a pixel grid; the glyph becomes
//     drawing-language strokes (runs of lines with pen moves between them)
//     that start at the left end of the baseline and end at the left end of
//     the next character, so every glyph advances by exactly its width.
//   font_compiler psf FONT.psf OUT.OVF DESCRIPTION
//     converts the characters 32-126 of a PC screen font (PSF 1 or 2) into
//     pixel glyphs, cut to the rows a text line allows.
//
// Glyph source format:
//   // comment                    (outside glyph grids)
//   description TEXT              line 2 of the font file
//   rows N                        rows of every grid
//   baseline N                    grid row (from 0) that is the baseline
//   base OTHER.glyphs             start from the glyphs of another source
//   embolden                      widen every base glyph by one pixel
//   condense                      narrow every base glyph (counters halved)
//   = C                           a glyph: C is the character ("space" for 32)
//   ..##..                        followed by N rows of "." and "#", all of one
//                                 length, which is the glyph's width
// A glyph given after "base" replaces the base glyph of that character.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kFirst = 32, kLast = 126, kCount = kLast - kFirst + 1;
// Ink may reach 12 pixels above the baseline and 2 below it.
constexpr int kMaxAscent = 12, kMaxDescent = 2;

using Grid = std::vector<std::string>;  // rows of '.' and '#'

struct GlyphSource {
  std::string description;
  int rows = 0, baseline = -1;
  std::array<Grid, kCount> glyphs{};
  std::array<bool, kCount> present{};
};

[[noreturn]] void Die(const std::string& message) {
  std::cerr << "font_compiler: " << message << "\n";
  std::exit(1);
}

std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return {};
  size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

std::string DirOf(const std::string& path) {
  size_t cut = path.find_last_of('/');
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

Grid Embolden(const Grid& g) {
  Grid out;
  for (const std::string& row : g) {
    std::string r(row.size() + 1, '.');
    for (size_t c = 0; c < r.size(); ++c) {
      bool ink = (c < row.size() && row[c] == '#') || (c > 0 && row[c - 1] == '#');
      r[c] = ink ? '#' : '.';
    }
    out.push_back(r);
  }
  return out;
}

// Narrows a glyph: drops a blank left column, then halves every run of
// identical neighbouring columns (counters, bars), which keeps each shape.
Grid Condense(const Grid& g) {
  size_t w = g.empty() ? 0 : g[0].size();
  auto column = [&](size_t c) {
    std::string col;
    for (const std::string& row : g)
      col += row[c];
    return col;
  };
  std::vector<std::string> cols;
  for (size_t c = 0; c < w; ++c)
    cols.push_back(column(c));
  bool has_ink = false;
  for (const std::string& col : cols)
    has_ink |= col.find('#') != std::string::npos;
  if (has_ink && !cols.empty() && cols[0].find('#') == std::string::npos) cols.erase(cols.begin());
  std::vector<std::string> kept;
  for (size_t c = 0; c < cols.size();) {
    size_t run = 1;
    while (c + run < cols.size() && cols[c + run] == cols[c])
      ++run;
    for (size_t k = 0; k < (run + 1) / 2; ++k)
      kept.push_back(cols[c]);
    c += run;
  }
  Grid out(g.size());
  for (const std::string& col : kept) {
    for (size_t r = 0; r < g.size(); ++r)
      out[r] += col[r];
  }
  return out;
}

GlyphSource ReadGlyphSource(const std::string& path) {
  std::ifstream in(path);
  if (!in) Die("cannot open " + path);
  GlyphSource font;
  std::array<bool, kCount> own{};
  std::string line;
  int line_no = 0;
  auto where = [&] { return path + ":" + std::to_string(line_no) + ": "; };
  while (std::getline(in, line)) {
    ++line_no;
    std::string t = Trim(line);
    if (t.empty() || t.rfind("//", 0) == 0) continue;
    if (t.rfind("description ", 0) == 0) {
      font.description = Trim(t.substr(12));
    } else if (t.rfind("rows ", 0) == 0) {
      font.rows = std::atoi(t.c_str() + 5);
    } else if (t.rfind("baseline ", 0) == 0) {
      font.baseline = std::atoi(t.c_str() + 9);
    } else if (t.rfind("base ", 0) == 0) {
      GlyphSource base = ReadGlyphSource(DirOf(path) + Trim(t.substr(5)));
      font.rows = base.rows;
      font.baseline = base.baseline;
      font.glyphs = base.glyphs;
      font.present = base.present;
    } else if (t == "condense") {
      for (int i = 0; i < kCount; ++i) {
        if (font.present[i]) font.glyphs[i] = Condense(font.glyphs[i]);
      }
    } else if (t == "embolden") {
      for (int i = 0; i < kCount; ++i) {
        if (font.present[i]) font.glyphs[i] = Embolden(font.glyphs[i]);
      }
    } else if (t.rfind("= ", 0) == 0) {
      std::string name = t.substr(2);
      int code =
          name == "space" ? ' ' : (name.size() == 1 ? static_cast<unsigned char>(name[0]) : -1);
      if (code < kFirst || code > kLast) Die(where() + "bad character \"" + name + "\"");
      if (font.rows <= 0 || font.baseline < 0 || font.baseline >= font.rows) {
        Die(where() + "rows and baseline must come before the glyphs");
      }
      int index = code - kFirst;
      if (own[index]) Die(where() + "character \"" + name + "\" given twice");
      own[index] = true;
      Grid grid;
      while (static_cast<int>(grid.size()) < font.rows && std::getline(in, line)) {
        ++line_no;
        std::string row = Trim(line);
        if (row.empty()) continue;
        if (row.find_first_not_of(".#") != std::string::npos) {
          Die(where() + "grid rows hold only \".\" and \"#\"");
        }
        if (!grid.empty() && row.size() != grid[0].size()) {
          Die(where() + "rows of \"" + name + "\" differ in length");
        }
        grid.push_back(row);
      }
      if (static_cast<int>(grid.size()) != font.rows)
        Die(where() + "grid of \"" + name + "\" is short");
      font.glyphs[index] = grid;
      font.present[index] = true;
    } else {
      Die(where() + "cannot read \"" + t + "\"");
    }
  }
  return font;
}

// ---- Strokes -----------------------------------------------------------------

struct Segment {
  int x0, y0, x1, y1;  // inclusive end points, y relative to the baseline
};

std::string Count(int n) {
  return n == 1 ? std::string() : std::to_string(n);
}

// A pen move without drawing, as diagonal and straight steps (no commas).
std::string Move(int dx, int dy) {
  std::string out;
  int diag = std::min(std::abs(dx), std::abs(dy));
  if (diag > 0) {
    char c = dy < 0 ? (dx > 0 ? 'e' : 'h') : (dx > 0 ? 'f' : 'g');
    out += std::string("b") + c + Count(diag);
  }
  int rx = std::abs(dx) - diag, ry = std::abs(dy) - diag;
  if (rx > 0) out += std::string("b") + (dx > 0 ? 'r' : 'l') + Count(rx);
  if (ry > 0) out += std::string("b") + (dy > 0 ? 'd' : 'u') + Count(ry);
  return out;
}

// A line from (x0, y0) to (x1, y1) along one of the eight directions.
std::string Line(int x0, int y0, int x1, int y1) {
  int dx = x1 - x0, dy = y1 - y0;
  int n = std::max(std::abs(dx), std::abs(dy));
  char c;
  if (dy == 0) {
    c = dx >= 0 ? 'r' : 'l';
  } else if (dx == 0) {
    c = dy > 0 ? 'd' : 'u';
  } else {
    c = dy < 0 ? (dx > 0 ? 'e' : 'h') : (dx > 0 ? 'f' : 'g');
  }
  return std::string(1, c) + std::to_string(n);  // "r0" sets a single pixel
}

// Covers the ink of a grid with straight and diagonal runs (greedy: the run
// that covers the most pixels not yet drawn first), then orders the runs so
// that the pen travels little.
std::string Strokes(const Grid& g, int baseline) {
  int h = static_cast<int>(g.size()), w = h ? static_cast<int>(g[0].size()) : 0;
  auto ink = [&](int x, int y) { return x >= 0 && y >= 0 && x < w && y < h && g[y][x] == '#'; };
  const int dirs[4][2] = {{1, 0}, {0, 1}, {1, 1}, {1, -1}};
  std::vector<Segment> runs;
  for (int d = 0; d < 4; ++d) {
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        if (!ink(x, y) || ink(x - dirs[d][0], y - dirs[d][1])) continue;
        int ex = x, ey = y;
        while (ink(ex + dirs[d][0], ey + dirs[d][1]))
          ex += dirs[d][0], ey += dirs[d][1];
        if (ex != x || ey != y || d == 0) runs.push_back({x, y, ex, ey});
      }
    }
  }
  std::vector<std::vector<bool>> done(h, std::vector<bool>(w, false));
  auto fresh = [&](const Segment& s) {
    int n = 0, sx = (s.x1 > s.x0) - (s.x1 < s.x0), sy = (s.y1 > s.y0) - (s.y1 < s.y0);
    for (int x = s.x0, y = s.y0;; x += sx, y += sy) {
      n += !done[y][x];
      if (x == s.x1 && y == s.y1) break;
    }
    return n;
  };
  std::vector<Segment> chosen;
  for (;;) {
    int best = -1, best_fresh = 0;
    for (size_t i = 0; i < runs.size(); ++i) {
      int f = fresh(runs[i]);
      bool straight = runs[i].x0 == runs[i].x1 || runs[i].y0 == runs[i].y1;
      bool best_straight =
          best >= 0 && (runs[best].x0 == runs[best].x1 || runs[best].y0 == runs[best].y1);
      if (f > best_fresh || (f == best_fresh && f > 0 && straight && !best_straight)) {
        best = static_cast<int>(i);
        best_fresh = f;
      }
    }
    if (best < 0) break;
    Segment s = runs[best];
    int sx = (s.x1 > s.x0) - (s.x1 < s.x0), sy = (s.y1 > s.y0) - (s.y1 < s.y0);
    for (int x = s.x0, y = s.y0;; x += sx, y += sy) {
      done[y][x] = true;
      if (x == s.x1 && y == s.y1) break;
    }
    chosen.push_back(s);
  }
  std::string out;
  int px = 0, py = baseline;
  while (!chosen.empty()) {
    size_t best = 0;
    bool flip = false;
    int best_cost = 1 << 30;
    for (size_t i = 0; i < chosen.size(); ++i) {
      const Segment& s = chosen[i];
      int a = std::max(std::abs(s.x0 - px), std::abs(s.y0 - py)) * 4 + std::abs(s.x0 - px);
      int b = std::max(std::abs(s.x1 - px), std::abs(s.y1 - py)) * 4 + std::abs(s.x1 - px);
      if (a < best_cost) best_cost = a, best = i, flip = false;
      if (b < best_cost) best_cost = b, best = i, flip = true;
    }
    Segment s = chosen[best];
    chosen.erase(chosen.begin() + static_cast<long>(best));
    if (flip) std::swap(s.x0, s.x1), std::swap(s.y0, s.y1);
    out += Move(s.x0 - px, s.y0 - py);
    out += Line(s.x0, s.y0, s.x1, s.y1);
    px = s.x1;
    py = s.y1;
  }
  out += Move(w - px, baseline - py);
  return out;
}

void CheckMetrics(const Grid& g, int baseline, int code) {
  for (int y = 0; y < static_cast<int>(g.size()); ++y) {
    if (g[y].find('#') == std::string::npos) continue;
    int above = baseline - y;
    if (above >= kMaxAscent || -above > kMaxDescent) {
      Die("ink of character " + std::to_string(code) + " lies outside the text line");
    }
  }
}

void WriteFont(const std::string& out_path, const std::string& description, int mode, int lift,
               const std::array<std::string, kCount>& texts,
               const std::array<int, kCount>& widths) {
  std::ostringstream out;
  out << "OrvaneFont\r\n" << description << "\r\n" << mode << "," << lift << "\r\n";
  long total = 0;
  for (int i = 0; i < kCount; ++i) {
    const std::string& t = texts[i];
    if (t.find(',') != std::string::npos) {
      out << '"' << t << '"';
    } else {
      out << t;
    }
    out << "," << widths[i] << "\r\n";
    total += widths[i];
  }
  std::ofstream file(out_path, std::ios::binary);
  file << out.str();
  if (!file) Die("cannot write " + out_path);
  std::printf("%s: average advance %.2f px\n", out_path.c_str(),
              static_cast<double>(total) / kCount);
}

int CompileGlyphs(const std::string& src, const std::string& out_path) {
  GlyphSource font = ReadGlyphSource(src);
  if (font.description.empty()) Die(src + ": no description");
  std::array<std::string, kCount> texts;
  std::array<int, kCount> widths{};
  for (int i = 0; i < kCount; ++i) {
    if (!font.present[i]) Die(src + ": character " + std::to_string(kFirst + i) + " has no glyph");
    const Grid& g = font.glyphs[i];
    CheckMetrics(g, font.baseline, kFirst + i);
    widths[i] = static_cast<int>(g[0].size());
    texts[i] = Strokes(g, font.baseline);
  }
  WriteFont(out_path, font.description, 0, 0, texts, widths);
  return 0;
}

// ---- PC screen fonts -------------------------------------------------------------

struct Psf {
  int width = 0, height = 0, count = 0, bytes_per_glyph = 0;
  std::vector<uint8_t> glyphs;
  std::vector<int> glyph_of_code = std::vector<int>(256, -1);
};

uint32_t Le32(const std::vector<uint8_t>& d, size_t at) {
  return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | static_cast<uint32_t>(d[at + 3]) << 24;
}

Psf ReadPsf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Psf psf;
  size_t table = 0;
  bool has_table = false, utf8 = false;
  if (d.size() > 4 && d[0] == 0x36 && d[1] == 0x04) {
    psf.width = 8;
    psf.height = d[3];
    psf.bytes_per_glyph = d[3];
    psf.count = (d[2] & 1) ? 512 : 256;
    has_table = (d[2] & 2) != 0;
    table = 4 + static_cast<size_t>(psf.count) * psf.bytes_per_glyph;
    psf.glyphs.assign(d.begin() + 4, d.begin() + static_cast<long>(std::min(table, d.size())));
  } else if (d.size() > 32 && Le32(d, 0) == 0x864ab572u) {
    size_t header = Le32(d, 8);
    has_table = (Le32(d, 12) & 1) != 0;
    psf.count = static_cast<int>(Le32(d, 16));
    psf.bytes_per_glyph = static_cast<int>(Le32(d, 20));
    psf.height = static_cast<int>(Le32(d, 24));
    psf.width = static_cast<int>(Le32(d, 28));
    table = header + static_cast<size_t>(psf.count) * psf.bytes_per_glyph;
    utf8 = true;
    if (table > d.size()) Die(path + ": truncated font");
    psf.glyphs.assign(d.begin() + static_cast<long>(header), d.begin() + static_cast<long>(table));
  } else {
    Die(path + ": not a PC screen font");
  }
  if (psf.glyphs.size() < static_cast<size_t>(psf.count) * psf.bytes_per_glyph)
    Die(path + ": truncated font");
  if (has_table) {
    size_t at = table;
    for (int g = 0; g < psf.count && at < d.size(); ++g) {
      bool sequence = false;
      while (at < d.size()) {
        uint32_t u;
        if (utf8) {
          uint8_t b = d[at];
          if (b == 0xFF) {
            ++at;
            break;
          }
          if (b == 0xFE) {
            sequence = true;
            ++at;
            continue;
          }
          int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
          u = extra ? b & (0x3F >> extra) : b;
          ++at;
          for (int k = 0; k < extra && at < d.size(); ++k)
            u = u << 6 | (d[at++] & 0x3F);
        } else {
          if (at + 1 >= d.size()) {
            at = d.size();
            break;
          }
          u = d[at] | d[at + 1] << 8;
          at += 2;
          if (u == 0xFFFF) break;
          if (u == 0xFFFE) {
            sequence = true;
            continue;
          }
        }
        if (!sequence && u < 256 && psf.glyph_of_code[u] < 0) psf.glyph_of_code[u] = g;
      }
    }
  }
  for (int c = 0; c < 256; ++c) {
    if (psf.glyph_of_code[c] < 0 && c < psf.count) psf.glyph_of_code[c] = c;
  }
  return psf;
}

bool PsfInk(const Psf& psf, int glyph, int x, int y) {
  int row_bytes = (psf.width + 7) / 8;
  uint8_t b = psf.glyphs[static_cast<size_t>(glyph) * psf.bytes_per_glyph + y * row_bytes + x / 8];
  return (b >> (7 - x % 8)) & 1;
}

int CompilePsf(const std::string& src, const std::string& out_path,
               const std::string& description) {
  Psf psf = ReadPsf(src);
  if (psf.width > 32 || psf.height > 32) Die(src + ": glyphs larger than 32 x 32");
  // The baseline is the lowest row of "H".
  int h_glyph = psf.glyph_of_code['H'], baseline = -1;
  for (int y = 0; y < psf.height; ++y) {
    for (int x = 0; x < psf.width; ++x) {
      if (PsfInk(psf, h_glyph, x, y)) baseline = y;
    }
  }
  if (baseline < 0) Die(src + ": \"H\" has no ink");
  int top = std::max(0, baseline - (kMaxAscent - 1));
  int bottom = std::min(psf.height - 1, baseline + kMaxDescent);
  int rows = bottom - top + 1;
  int lift = baseline - top + 1;  // pixel row r (from 1) lands on y - lift + r
  std::array<std::string, kCount> texts;
  std::array<int, kCount> widths{};
  char size[32];
  std::snprintf(size, sizeof size, "%03d%03d", psf.width, rows);
  for (int i = 0; i < kCount; ++i) {
    int g = psf.glyph_of_code[kFirst + i];
    if (g < 0) Die(src + ": no glyph for character " + std::to_string(kFirst + i));
    for (int y = 0; y < psf.height; ++y) {
      for (int x = 0; x < psf.width; ++x) {
        if ((y < top || y > bottom) && PsfInk(psf, g, x, y)) {
          Die(src + ": ink of character " + std::to_string(kFirst + i) +
              " lies outside the text line");
        }
      }
    }
    std::string t = size;
    for (int y = top; y <= bottom; ++y) {
      for (int x = 0; x < psf.width; ++x)
        t += PsfInk(psf, g, x, y) ? 'H' : 'G';
    }
    texts[i] = t;
    widths[i] = psf.width;
  }
  WriteFont(out_path, description, 1, lift, texts, widths);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 3 && args[0] == "glyphs") return CompileGlyphs(args[1], args[2]);
  if (args.size() == 4 && args[0] == "psf") return CompilePsf(args[1], args[2], args[3]);
  std::cerr << "usage: font_compiler glyphs SOURCE OUT.OVF\n"
               "       font_compiler psf FONT.psf OUT.OVF DESCRIPTION\n";
  return 2;
}
