// Draws every installed icon on the headless surface and writes the surface
// as a PNG: the icons enlarged four times, then at their real size in the
// places they are used (a list on white, a menu on light grey, the Start button).
//
//   render_icons DATA_DIR OUT.png
#include <cstdio>
#include <string>
#include <vector>

#include "common/item_buffer.h"
#include "platform/display.h"
#include "platform/dos.h"
#include "platform/screen.h"
#include "platform/snapshot.h"
#include "toolkit/icons.h"

namespace {

constexpr int kScale = 4;
constexpr int kScratchX = 560, kScratchY = 400;  // icons are drawn here at real size first

const std::vector<std::string> kBinaryIcons = {
    "folderc", "hardrive", "cd-rom",  "floppy",  "floppy3", "dosico", "color0", "color1",
    "color2",  "color3",   "color4",  "color5",  "color6",  "color7", "color8", "color9",
    "color10", "color11",  "color12", "color13", "color14", "color15"};
const std::vector<std::string> kMenuIcons = {"termicon", "editicon", "monicon", "groupico"};

// Copies the real-size rectangle at the scratch place, enlarged, to (x, y).
void Enlarge(int width, int height, int x, int y) {
  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < width; ++column) {
      int colour = ReadPixel(kScratchX + column, kScratchY + row);
      FillBox(x + column * kScale, y + row * kScale, x + column * kScale + kScale - 1,
              y + row * kScale + kScale - 1, colour);
    }
  }
}

bool LoadBinaryIcon(const std::string& stem) {
  return IconFile(1, g_icons.program_directory + stem + ".ico") == DosError::kNone;
}

// A raised button face (0, 0)-(70, 30) at (x, y) with the Start picture on it.
void DrawStartButton(int x, int y) {
  FillBox(x, y, x + 70, y + 30, 7);
  DrawLine(x, y, x + 70, y, 15);
  DrawLine(x, y, x, y + 30, 15);
  DrawLine(x + 1, y + 1, x + 69, y + 1, 15);
  DrawLine(x + 1, y + 1, x + 1, y + 29, 15);
  DrawLine(x + 70, y, x + 70, y + 30, 0);
  DrawLine(x, y + 30, x + 70, y + 30, 0);
  DrawLine(x + 69, y + 1, x + 69, y + 29, 8);
  DrawLine(x + 1, y + 29, x + 69, y + 29, 8);
  DrawIcon("IDRAWFILE=orvane2.drw", x + 2, y + 2, 0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: render_icons DATA_DIR OUT.png\n");
    return 1;
  }
  LoadDriveMap();
  Result<std::string> dir = DosPathOfHost(argv[1]);
  if (!dir.ok()) {
    std::fprintf(stderr, "render_icons: %s is outside every drive\n", argv[1]);
    return 1;
  }
  SetIconDirectory(dir.value);
  OpenHeadlessDisplayForTest();
  SetGraphicsMode();
  FillBox(0, 0, 639, 479, 3);

  // Enlarged binary icons, eight a row.
  for (size_t i = 0; i < kBinaryIcons.size(); ++i) {
    if (!LoadBinaryIcon(kBinaryIcons[i])) {
      std::fprintf(stderr, "render_icons: cannot load %s.ico\n", kBinaryIcons[i].c_str());
      return 1;
    }
    ImageBlock block(g_item_buffer.record.icon.begin(), g_item_buffer.record.icon.end());
    PutBlock(kScratchX, kScratchY, block);
    int x = 4 + int(i % 8) * 79, y = 4 + int(i / 8) * 68;
    Enlarge(18, 16, x, y);
  }

  // The Start button and the menu icons, enlarged.
  DrawStartButton(kScratchX, kScratchY);
  Enlarge(71, 31, 4, 212);
  for (size_t i = 0; i < kMenuIcons.size(); ++i) {
    FillBox(kScratchX, kScratchY, kScratchX + 17, kScratchY + 17, 7);
    DrawIcon("IDRAWFILE=" + kMenuIcons[i] + ".drw", kScratchX - 1, kScratchY - 1, 0);
    Enlarge(18, 18, 300 + int(i) * 82, 212);
  }
  FillBox(kScratchX, kScratchY, kScratchX + 80, kScratchY + 40, 3);

  // Real size: a list on white, a menu on light grey, the task bar.
  FillBox(300, 300, 460, 440, 15);
  DrawBox(300, 300, 460, 440, 0);
  for (size_t i = 0; i < kBinaryIcons.size(); ++i) {
    LoadBinaryIcon(kBinaryIcons[i]);
    ImageBlock block(g_item_buffer.record.icon.begin(), g_item_buffer.record.icon.end());
    int x = 304 + int(i / 8) * 52, y = 304 + int(i % 8) * 17;
    PutBlock(x, y, block);
  }
  FillBox(480, 300, 620, 400, 7);
  DrawBox(480, 300, 620, 400, 0);
  for (size_t i = 0; i < kMenuIcons.size(); ++i)
    DrawIcon("IDRAWFILE=" + kMenuIcons[i] + ".drw", 484, 302 + int(i) * 22, 0);
  FillBox(0, 448, 639, 479, 7);
  DrawLine(0, 448, 639, 448, 15);
  DrawStartButton(0, 449);

  if (!WriteSurfacePng(argv[2])) {
    std::fprintf(stderr, "render_icons: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
