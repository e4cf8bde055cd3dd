// Build-time generator of the installation data from readable sources.
//
//   ovdatagen pointer SOURCE OUT   16 x 16 pointer picture -> "screen,pointer" mask lines
//   ovdatagen banner SOURCE OUT    cell picture -> one drawing-language text
//   ovdatagen text SOURCE OUT [ICON_DIR]
//                                  LF text -> CR LF text; "@ICON(name)@" becomes
//                                  the pixel icon drawn in ICON_DIR/name.icon
//
// Pointer pictures: '.' transparent, '#' black, 'o' white, 'x' inverted
// (displayed pixel = (screen AND screen mask) XOR pointer mask).
//
// Banner pictures: "cell N" (pixels per picture character), "colour C N"
// lines that give character C the colour N, then "picture" and the rows. '.'
// and blanks draw nothing.
//
// Icon pictures: rows of '.' (transparent) and hexadecimal colour digits.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Appends the lines of a file without their ends. Binary mode leaves the line ends as stored, so
// one trailing CR is cut here and LF and CR LF sources read alike. An empty file gives true and no
// lines; only a failed open gives false.
bool ReadLines(const std::string& path, std::vector<std::string>& lines) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return true;
}

// Binary mode keeps the "\r\n" pairs built by the callers as they are; text mode on Windows would
// turn each LF into another CR LF. An existing file is replaced.
bool WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out);
}

// Returns the exit code 1, so a caller can report and leave in one statement.
int Fail(const std::string& message) {
  std::fprintf(stderr, "ovdatagen: %s\n", message.c_str());
  return 1;
}

// A comment needs ";" in the first column; an indented one counts as data.
bool IsComment(const std::string& line) {
  return !line.empty() && line[0] == ';';
}

// ---- Pointer shapes ----------------------------------------------------------

int MakePointer(const std::string& source, const std::string& out_path) {
  std::vector<std::string> lines;
  if (!ReadLines(source, lines)) return Fail("cannot read " + source);
  std::vector<std::string> rows;
  for (const std::string& line : lines) {
    if (line.empty() || IsComment(line)) continue;
    rows.push_back(line);
  }
  if (rows.size() != 16) return Fail(source + ": a pointer picture has 16 rows");
  std::string text;
  for (size_t r = 0; r < rows.size(); ++r) {
    const std::string& row = rows[r];
    if (row.size() != 16)
      return Fail(source + ": row " + std::to_string(r + 1) + " is not 16 wide");
    uint16_t screen = 0, pointer = 0;
    for (int c = 0; c < 16; ++c) {
      // The leftmost character maps to the highest bit: column 0 gives 0x8000, column 15 gives
      // 0x0001.
      uint16_t bit = static_cast<uint16_t>(0x8000u >> c);
      switch (row[static_cast<size_t>(c)]) {
        case '.':
          screen |= bit;
          break;
        // Black leaves both bits clear: the AND wipes the pixel and the XOR changes nothing.
        case '#':
          break;
        case 'o':
          pointer |= bit;
          break;
        case 'x':
          screen |= bit;
          pointer |= bit;
          break;
        default:
          return Fail(source + ": unknown pointer character in row " + std::to_string(r + 1));
      }
    }
    // Written as signed 16-bit numbers, the form every reader takes.
    auto as_signed = [](uint16_t word) { return static_cast<int>(static_cast<int16_t>(word)); };
    // A space stands in for the missing minus sign, and one more follows every number. A fully
    // transparent row has masks 0xFFFF and 0, which gives "-1 , 0 ".
    auto number = [](int value) {
      return value < 0 ? std::to_string(value) + " " : " " + std::to_string(value) + " ";
    };
    text += number(as_signed(screen)) + "," + number(as_signed(pointer)) + "\r\n";
  }
  return WriteText(out_path, text) ? 0 : Fail("cannot write " + out_path);
}

// ---- Banner --------------------------------------------------------------------

int MakeBanner(const std::string& source, const std::string& out_path) {
  std::vector<std::string> lines;
  if (!ReadLines(source, lines)) return Fail("cannot read " + source);
  int cell = 1;
  std::map<char, int> colours;
  std::vector<std::string> rows;
  bool in_picture = false;
  for (const std::string& line : lines) {
    // After "picture" every line is a row, so a blank line takes up height and a leading ";" is an
    // ordinary picture character.
    if (in_picture) {
      rows.push_back(line);
      continue;
    }
    if (line.empty() || IsComment(line)) continue;
    std::istringstream words(line);
    std::string word;
    words >> word;
    if (word == "cell") {
      words >> cell;
    } else if (word == "colour") {
      std::string symbol;
      int colour = -1;
      words >> symbol >> colour;
      if (symbol.size() != 1 || colour < 0 || colour > 15)
        return Fail(source + ": bad colour line");
      colours[symbol[0]] = colour;
    } else if (word == "picture") {
      in_picture = true;
    } else {
      return Fail(source + ": unknown line '" + line + "'");
    }
  }
  // The initial value 1 lies outside this range, so a source without a "cell" line is refused.
  if (cell < 2 || cell > 16) return Fail(source + ": cell size must be 2 to 16");

  // Row by row, one horizontal line per run of one colour. The pen starts at
  // the picture's top-left corner and comes back to the left edge after each
  // pixel row.
  std::string text;
  // Lives across rows, so a colour command is written only when the colour really changes; -1
  // matches no colour and forces the first one.
  int pen_colour = -1;
  // Pixel rows to go down before the next drawing. Empty rows only add to it, so they merge into
  // one move: a blank first picture row with cell 4 gives "bd4". Blank rows at the end write
  // nothing.
  int pending_down = 0;
  for (const std::string& row : rows) {
    for (int sub = 0; sub < cell; ++sub) {
      int pen_x = 0;
      size_t c = 0;
      std::string row_text;
      while (c < row.size()) {
        char symbol = row[c];
        if (symbol == '.' || symbol == ' ') {
          ++c;
          continue;
        }
        auto found = colours.find(symbol);
        if (found == colours.end()) return Fail(source + ": no colour for '" + symbol + "'");
        size_t end = c;
        while (end < row.size() && row[end] == symbol)
          ++end;
        int x = static_cast<int>(c) * cell;
        int width = static_cast<int>(end - c) * cell;
        // The pen rests on the last pixel of the previous run, so even a touching run needs a move
        // of 1.
        if (x > pen_x) row_text += "br" + std::to_string(x - pen_x);
        if (found->second != pen_colour) {
          row_text += "c" + std::to_string(found->second);
          pen_colour = found->second;
        }
        // A run of N pixels is a line of length N - 1, because the starting pixel is drawn too.
        row_text += "r" + std::to_string(width - 1);
        pen_x = x + width - 1;
        c = end;
      }
      if (!row_text.empty()) {
        if (pending_down > 0) text += "bd" + std::to_string(pending_down);
        text += row_text;
        if (pen_x > 0) text += "bl" + std::to_string(pen_x);
        pending_down = 0;
      }
      ++pending_down;
    }
  }
  if (text.find(',') != std::string::npos) text = "\"" + text + "\"";
  return WriteText(out_path, text + "\r\n") ? 0 : Fail("cannot write " + out_path);
}

// ---- Text files with pixel icons ------------------------------------------------

bool PixelIcon(const std::string& path, std::string& icon, std::string& error) {
  std::vector<std::string> lines;
  if (!ReadLines(path, lines)) {
    error = "cannot read " + path;
    return false;
  }
  std::vector<std::string> rows;
  for (const std::string& line : lines) {
    // Blank lines are skipped, so an empty pixel row has to be spelled out in dots.
    if (line.empty() || IsComment(line)) continue;
    rows.push_back(line);
  }
  if (rows.empty() || rows.size() > 99) {
    error = path + ": an icon has 1 to 99 rows";
    return false;
  }
  size_t width = rows[0].size();
  char size[16];
  std::snprintf(size, sizeof size, "%03zu%03zu", width, rows.size());
  icon = std::string("IDRAW") + size;
  for (const std::string& row : rows) {
    if (row.size() != width) {
      error = path + ": icon rows differ in width";
      return false;
    }
    for (char ch : row) {
      int colour = -1;
      if (ch >= '0' && ch <= '9') colour = ch - '0';
      if (ch >= 'a' && ch <= 'f') colour = ch - 'a' + 10;
      if (ch == '.') {
        // Colours 0 to 15 become the characters "7" to "F" (9 gives "@", 10 gives "A"), and "G" is
        // the next one after them, so transparent never collides with a colour.
        icon += 'G';
      } else if (colour >= 0) {
        icon += static_cast<char>('7' + colour);
      } else {
        error = path + ": unknown icon character";
        return false;
      }
    }
  }
  return true;
}

int MakeText(const std::string& source, const std::string& out_path, const std::string& icon_dir) {
  std::vector<std::string> lines;
  if (!ReadLines(source, lines)) return Fail("cannot read " + source);
  std::string text;
  // Takes a copy of each line because the markers are replaced in place.
  for (std::string line : lines) {
    for (size_t at = line.find("@ICON("); at != std::string::npos; at = line.find("@ICON(")) {
      // The closing ")@" must stand on the same line. In "@ICON(a)@" at is 0 and close is 7: the
      // name starts after the 6 characters of "@ICON(", and 9 characters are replaced.
      size_t close = line.find(")@", at);
      if (close == std::string::npos) return Fail(source + ": unclosed @ICON(");
      std::string name = line.substr(at + 6, close - at - 6);
      std::string icon, error;
      if (!PixelIcon(icon_dir + "/" + name + ".icon", icon, error)) return Fail(error);
      line.replace(at, close + 2 - at, icon);
    }
    text += line + "\r\n";
  }
  return WriteText(out_path, text) ? 0 : Fail("cannot write " + out_path);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return Fail("usage: ovdatagen pointer|banner|text SOURCE OUT [ICON_DIR]");
  std::string mode = argv[1];
  if (mode == "pointer") return MakePointer(argv[2], argv[3]);
  if (mode == "banner") return MakeBanner(argv[2], argv[3]);
  // Without ICON_DIR the icons are looked up in the current directory, not beside the source.
  if (mode == "text") return MakeText(argv[2], argv[3], argc > 4 ? argv[4] : ".");
  return Fail("unknown mode " + mode);
}
