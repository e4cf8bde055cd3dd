// A full redraw of a window whose table uses all 51 regions: a title bar, a
// shadow, a background, labels, buttons, check boxes, decorations and a
// status bar, drawn from 50 down to 0 as the event loop does.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/display.h"
#include "platform/dos.h"
#include "platform/screen.h"
#include "toolkit/events.h"
#include "toolkit/fonts.h"
#include "toolkit/frames.h"
#include "toolkit/menus.h"
#include "toolkit/msgbox.h"
#include "toolkit/regions.h"

namespace {

HitRegion MakeRegion(int x1, int y1, int x2, int y2, int region_kind, std::string label) {
  HitRegion r;
  r.x1 = static_cast<int16_t>(x1);
  r.y1 = static_cast<int16_t>(y1);
  r.x2 = static_cast<int16_t>(x2);
  r.y2 = static_cast<int16_t>(y2);
  r.kind = static_cast<int16_t>(region_kind);
  r.button = 1;
  r.action = 1;
  r.redraw = 1;
  r.label = std::move(label);
  return r;
}

void FillWindow() {
  ClearOverlay();
  auto& regions = g_overlay.regions;
  regions[50] = MakeRegion(24, 24, 620, 460, kind::kShadow, "");
  regions[49] = MakeRegion(20, 40, 616, 456, kind::kWindowBackground, "");
  regions[48] = MakeRegion(20, 20, 616, 39, kind::kTitleBar,
                           "W i n d o w   W i t h   E v e r y   R e g i o n");
  regions[47] = MakeRegion(22, 430, 614, 454, kind::kStatusBar, "Ready: 51 regions drawn");
  int n = 46;
  for (int row = 0; row < 8; ++row) {  // 8 rows of 5 regions: 46 down to 7
    const int y = 50 + row * 46;
    regions[n--] =
        MakeRegion(30, y + 12, 0, 0, kind::kLabel, "Label number " + std::to_string(row));
    regions[n--] = MakeRegion(180, y, 280, y + 24, kind::kButton, "Button " + std::to_string(row));
    regions[n--] =
        MakeRegion(300, y + 4, 0, y + 18, kind::kCheckBox, "Option " + std::to_string(row));
    regions[n] = MakeRegion(430, y, 600, y + 24, kind::kDecoration, "13");
    regions[n--].value = 3;  // an outlined box in the list-box colour
    regions[n--] = MakeRegion(430, y + 28, 600, y + 29, kind::kDecoration, "");
  }
  while (n >= 0) {
    regions[n] = MakeRegion(560, 50 + n * 8, 600, 56 + n * 8, kind::kDecoration, "1");
    regions[n--].value = 2;  // small filled boxes
  }
}

void FullRedrawOf51Regions(benchmark::State& state) {
  OpenHeadlessDisplayForTest();
  SetGraphicsMode();
  ResetFontState();
  SetFontDirectory(DosPathOfHost(ORVANE_BUILD_DATA).value);
  if (LoadFont("ORVANE.OVF") != DosError::kNone) {
    state.SkipWithError("font not found");
    return;
  }
  RegisterMsgboxHooks();
  RegisterMenuHooks();
  FillWindow();
  for (auto _ : state) {
    for (int n = kRegionCount - 1; n >= 0; --n)
      DrawRegion(n);
  }
}
BENCHMARK(FullRedrawOf51Regions)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
