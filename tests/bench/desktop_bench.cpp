// A full redraw of the desktop, as the shell does it after a colour or font
// change (every region, the title text, the logo and the clock), beside a
// plain memset of the whole 640 x 480 surface for scale. The shell's state is
// set up in-process on a scratch copy of the installation.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/display.h"
#include "platform/dos.h"
#include "platform/screen.h"
#include "shell/config.h"
#include "shell/desktop.h"
#include "shell/startup.h"
#include "toolkit/fonts.h"
#include "toolkit/overlays.h"
#include "toolkit/regions.h"

namespace fs = std::filesystem;

namespace {

fs::path ScratchDir() {
  const char* tmp = std::getenv("TMPDIR");
  return fs::path(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") / "orvane-desktop-bench";
}

// The title bar, the background and the logo's ring in the installed colours,
// so that what is timed is the whole desktop.
bool DesktopIsShown() {
  return ReadPixel(300, 5) == 1 && ReadPixel(100, 300) == 3 && ReadPixel(276, 459) == 14;
}

// The desktop as a fresh start leaves it, with the Quick Start window shown
// when quick_start is 1. False when the scratch installation cannot be read.
bool PrepareDesktop(int quick_start) {
  const fs::path dir = ScratchDir();
  fs::remove_all(dir);
  fs::create_directories(dir / "work");
  fs::copy(ORVANE_BUILD_DATA, dir,
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  setenv("ORVANE_DRIVES", ("C=" + dir.string()).c_str(), 1);
  setenv("TEMP", (dir / "work").string().c_str(), 1);
  ResetDosState();
  LoadDriveMap();
  if (ChangeDrive('C') != DosError::kNone || ChangeDirectory("C:\\") != DosError::kNone)
    return false;
  OpenHeadlessDisplayForTest();
  ResetScreenState();
  ResetShellConfig();
  ResetFontState();
  if (ReadMainConfig().status != ConfigStatus::kOk) return false;
  for (int slot = 0; slot < kFontSlotCount; ++slot)
    SetFontAssignment(slot, g_settings.font_names[slot]);
  ConnectToolkit();
  LoadStartFont();
  SetGraphicsMode();
  ResetDesktopState();
  g_config.settings[kShowQuickStart] = quick_start;
  BuildDesktopRegions();
  DrawDesktop();
  DrawStillLogo();
  return DesktopIsShown();
}

void FullDesktopRedraw(benchmark::State& state) {
  if (!PrepareDesktop(int(state.range(0)))) {
    state.SkipWithError("the scratch installation did not give the desktop");
    return;
  }
  for (auto _ : state) {
    // What a colour change leaves behind: the title bar marked for redraw.
    g_overlay.regions[desktop_region::kTitleBar].redraw = 1;
    if (!RepaintDesktopIfTouched()) state.SkipWithError("the desktop was not redrawn");
    benchmark::DoNotOptimize(Display().pixels[240][320]);
  }
  if (!DesktopIsShown()) state.SkipWithError("the redrawn desktop is not the desktop");
  fs::remove_all(ScratchDir());
}
BENCHMARK(FullDesktopRedraw)->ArgName("quick_start")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The floor a redraw is measured against: every pixel of the surface written once.
void MemsetSurface(benchmark::State& state) {
  OpenHeadlessDisplayForTest();
  DisplaySegment& display = Display();
  int colour = 0;
  for (auto _ : state) {
    std::memset(display.pixels, colour++ & 15, sizeof display.pixels);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(sizeof display.pixels));
}
BENCHMARK(MemsetSurface)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
