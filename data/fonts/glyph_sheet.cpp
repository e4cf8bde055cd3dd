// Glyph sheet: draws every glyph of every ".OVF" font of a directory on the
// surface and writes two PNGs per font, for judging the fonts by eye.
//
//   glyph_sheet HOST_FONT_DIR HOST_OUT_DIR
//
// The top of each sheet shows all 95 characters three times enlarged, with
// the baseline and the 12-pixels-up and 2-pixels-down limits marked; below
// are sample texts at their real size in the interface's usual colours.
// NAME.png draws every text once; NAME.twice.png draws it twice, one pixel
// apart, as bold title bars and bold labels do.

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/display.h"
#include "platform/dos.h"
#include "platform/screen.h"
#include "platform/snapshot.h"
#include "toolkit/fonts.h"

namespace {

constexpr int kZoom = 3;

// Copies a rectangle of the surface enlarged kZoom times to (to_x, to_y).
void Enlarge(int x1, int y1, int x2, int y2, int to_x, int to_y) {
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; ++x) {
      int px = to_x + (x - x1) * kZoom, py = to_y + (y - y1) * kZoom;
      FillBox(px, py, px + kZoom - 1, py + kZoom - 1, ReadPixel(x, y));
    }
  }
}

void DrawSheet(const std::string& description, bool twice) {
  // Every text once, or twice one pixel apart (the toolkit's bold).
  auto Text = [twice](std::string_view text, int x, int y, int colour) {
    DrawText(text, x, y, colour);
    if (twice) DrawText(text, x + 1, y, colour);
  };
  ClearScreen();
  FillBox(0, 0, 639, 479, 15);
  // Characters at real size in a scratch strip, then enlarged line by line.
  std::string all;
  for (int c = kFirstGlyphCode; c <= kLastGlyphCode; ++c)
    all += static_cast<char>(c);
  const int per_line = 24, strip_y = 470;
  for (size_t start = 0, line = 0; start < all.size(); start += per_line, ++line) {
    std::string part = all.substr(start, per_line);
    FillBox(0, strip_y - 12, 639, strip_y + 4, 15);
    Text(part, 2, strip_y, 0);
    int width = TextWidth(part) + 4;
    if (width > 640 / kZoom) width = 640 / kZoom;
    int to_y = 4 + static_cast<int>(line) * 17 * kZoom;
    Enlarge(0, strip_y - 12, width - 1, strip_y + 4, 0, to_y);
    // Baseline, and the limits of ink above and below it.
    int base = to_y + 12 * kZoom;
    DrawLine(0, base + kZoom, 639, base + kZoom, 12, 0x8888);
    DrawLine(0, base - 12 * kZoom, 639, base - 12 * kZoom, 9, 0x8888);
    DrawLine(0, base + 3 * kZoom, 639, base + 3 * kZoom, 9, 0x8888);
  }
  FillBox(0, strip_y - 12, 639, 479, 15);
  int y = 4 + 4 * 17 * kZoom + 14;
  Text(description, 8, y, 0);
  y += 18;
  const char* samples[] = {
      "The Quick Brown Fox Jumps Over The Lazy Dog.",
      "sphinx of black quartz, judge my vow! 0123456789",
      "File  Edit  View  Options  Help   C:\\ORVANE\\ORVANE.INI",
      "(a+b)*[c-d]/{e=f} <g> \"h\" 'i' #1 $2 %3 &4 @5 ^6 _7 `8 |9 ~0 ;:?",
  };
  for (const char* s : samples) {
    Text(s, 8, y, 0);
    y += 16;
  }
  // A title bar, a menu row with an accelerator mark, a list highlight.
  FillBox(0, y - 11, 639, y + 4, 1);
  Text("Orvane - Start Menu", 8, y, 15);
  Text("C o n f i r m", 250, y, 15);
  Text("Confirm: Delete Files?", 400, y, 15);
  y += 18;
  FillBox(0, y - 12, 639, y + 4, 7);
  Text(
      "\x01"
      "File  \x01"
      "Edit  \x01"
      "Search  \x01"
      "Window",
      8, y, 0);
  Text(
      "\x95"
      "Checked item \x96"
      "Blank item",
      330, y, 0);
  y += 17;
  FillBox(0, y - 12, 639, y + 1, 3);
  Text("Highlighted list row: quality, jumpy descenders gjpqy", 8, y, 15);
  y += 16;
  Text("Plain list row: minimum, illicit, 1lI| 0O 5S 8B", 8, y, 0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: glyph_sheet HOST_FONT_DIR HOST_OUT_DIR\n");
    return 2;
  }
  OpenHeadlessDisplayForTest();
  SetGraphicsMode();
  Result<std::string> dir = DosPathOfHost(argv[1]);
  if (!dir.ok()) {
    std::fprintf(stderr, "glyph_sheet: %s is outside every drive\n", argv[1]);
    return 1;
  }
  Result<std::vector<DirEntry>> fonts = ListDirectory(dir.value + "\\*.OVF", 0);
  if (!fonts.ok() || fonts.value.empty()) {
    std::fprintf(stderr, "glyph_sheet: no fonts in %s\n", argv[1]);
    return 1;
  }
  int failures = 0;
  for (const DirEntry& entry : fonts.value) {
    ResetFontState();
    SetFontDirectory(dir.value);
    if (LoadFont(entry.name) != DosError::kNone) {
      std::fprintf(stderr, "glyph_sheet: %s\n", g_fonts.last_message.c_str());
      ++failures;
      continue;
    }
    SetCurrentFont(entry.name);
    for (bool twice : {false, true}) {
      DrawSheet(entry.name + ": " + g_fonts.loaded.description, twice);
      std::string out = std::string(argv[2]) + "/" + entry.name + (twice ? ".twice.png" : ".png");
      if (!WriteSurfacePng(out)) {
        std::fprintf(stderr, "glyph_sheet: cannot write %s\n", out.c_str());
        ++failures;
        continue;
      }
      std::printf("%s\n", out.c_str());
    }
  }
  return failures == 0 ? 0 : 1;
}
