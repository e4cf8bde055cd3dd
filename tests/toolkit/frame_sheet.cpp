// Draws every frame kind into one window and writes the screen as a PNG, to
// judge the drawing by eye:
//   frame_sheet DATA_DIR OUT.png
// DATA_DIR holds the fonts and the layout files (build/share/orvane).

#include <cstdio>
#include <string>

#include "common/settings.h"
#include "platform/display.h"
#include "platform/dos.h"
#include "platform/screen.h"
#include "platform/snapshot.h"
#include "toolkit/fonts.h"
#include "toolkit/frames.h"
#include "toolkit/overlays.h"
#include "toolkit/regions.h"

namespace {

void Put(int number, int kind, int x1, int y1, int x2, int y2, std::string label = {},
         int value = 0, int state = 0) {
  HitRegion& r = g_overlay.regions[size_t(number)];
  r = HitRegion{};
  r.kind = int16_t(kind);
  r.x1 = int16_t(x1), r.y1 = int16_t(y1), r.x2 = int16_t(x2), r.y2 = int16_t(y2);
  r.label = std::move(label);
  r.value = int16_t(value);
  r.state = int16_t(state);
  r.redraw = 1;
}

void DrawAll() {
  for (int i = kRegionCount - 1; i >= 0; --i)
    DrawRegion(i);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: frame_sheet DATA_DIR OUT.png\n");
    return 2;
  }
  Result<std::string> data = DosPathOfHost(argv[1]);
  if (!data.ok() || !OpenDisplay() || !SetGraphicsMode()) {
    std::fprintf(stderr, "frame_sheet: no data directory or no display\n");
    return 1;
  }
  g_settings.program_directory = data.value + "\\";
  SetFontDirectory(g_settings.program_directory);
  FillBox(0, 0, 639, 479, RoleColour(role::kMainBackground));

  // A window with every passive frame kind.
  ClearOverlay();
  Put(50, kind::kWindowBackground, 20, 20, 400, 300);
  Put(49, kind::kShadow, 24, 25, 404, 304);
  Put(0, kind::kTitleBar, 20, 20, 400, 39, "F r a m e s   (bold tail)", 15);
  Put(1, kind::kLabel, 30, 60, 0, 0, "Window Text (state 0)");
  Put(2, kind::kLabel, 30, 80, 0, 0, "Red (state -4)", 0, -4);
  Put(3, kind::kLabel, 30, 100, 0, 0, "Black (state -17)", 0, -17);
  Put(4, kind::kLabel, 30, 120, 0, 0, "Bold (value 1)", 1);
  Put(5, kind::kDecoration, 220, 50, 380, 50, "", 0, 4);      // a line
  Put(6, kind::kDecoration, 220, 60, 300, 90, "", 1, 2);      // an outline
  Put(7, kind::kDecoration, 310, 60, 380, 90, "", 2, 14);     // a filled box
  Put(8, kind::kDecoration, 220, 100, 300, 130, "", 3, 11);   // outline and fill
  Put(9, kind::kDecoration, 310, 100, 380, 130, "13", 3, 0);  // list-box background
  Put(10, kind::kDecoration, 220, 140, 380, 140, "0", 0, 5);  // border colour line
  Put(11, kind::kStatusBar, 22, 250, 398, 272, "Plain status, value 4", 4);
  Put(12, kind::kStatusBar, 22, 274, 398, 298, "Sunken panel, centred", -1, 1);
  Put(13, kind::kStatusBar, 22, 226, 398, 248, "Sunken, offset 10", 10, 1);
  Put(14, kind::kTitleBar, 30, 150, 200, 169, "Whole title bold", 1);
  Put(15, kind::kTitleBar, 30, 180, 130, 199, "A title too long to fit in here");
  DrawAll();

  // The password prompt from its layout, with the frame the prompt adds.
  if (MouseOverlay("checkpas", 8) == DosError::kNone) {
    Put(50, kind::kWindowBackground, 200, 100, 400, 200);
    for (auto& r : g_overlay.regions)
      r.x1 = int16_t(r.x1 + 220), r.x2 = int16_t(r.x2 + 220);
    for (auto& r : g_overlay.regions)
      r.y1 = int16_t(r.y1 + 230), r.y2 = int16_t(r.y2 + 230);
    DrawAll();
  } else {
    std::fprintf(stderr, "frame_sheet: checkpas.ovl could not be loaded\n");
  }
  return WriteSurfacePng(argv[2]) ? 0 : 1;
}
