// Drawing a full screen of text: 30 rows of 16 pixels, each as wide as the
// screen holds, in the start font and in the pixel font.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/display.h"
#include "platform/dos.h"
#include "platform/screen.h"
#include "toolkit/fonts.h"

namespace {

// Sets up a headless graphics screen, selects the font named by the caller, builds one line that
// fits 640 pixels, then times drawing it 30 times per iteration. Font loading and line building
// stay outside the timed loop.
void FullScreenOfText(benchmark::State& state, const char* font) {
  OpenHeadlessDisplayForTest();
  SetGraphicsMode();
  ResetFontState();
  SetFontDirectory(DosPathOfHost(ORVANE_BUILD_DATA).value);
  SetCurrentFont(font);
  if (EnsureCurrentFont() != DosError::kNone) {
    state.SkipWithError("font not found");
    return;
  }
  const std::string sample = "The Quick Brown Fox Jumps Over The Lazy Dog, 0123456789! ";
  std::string line;
  // Measures the line with its next character before adding it, so the width never passes 640. The
  // index wraps after 57 characters, so the 58th is "T" again.
  while (TextWidth(line + sample[line.size() % sample.size()]) <= 640) {
    line += sample[line.size() % sample.size()];
  }
  for (auto _ : state) {
    // y runs from 12 to 29 * 16 + 12 = 476.
    for (int row = 0; row < 30; ++row)
      DrawText(line, 0, row * 16 + 12, 15);
  }
  state.counters["chars"] = benchmark::Counter(static_cast<double>(line.size()) * 30);
  // The library multiplies this per-iteration count by the iterations and divides by the elapsed
  // time.
  state.counters["chars_per_s"] = benchmark::Counter(static_cast<double>(line.size()) * 30,
                                                     benchmark::Counter::kIsIterationInvariantRate);
}

// Words drawn in two fonts by turns, as a window with bold titles and plain
// labels draws them: each switch finds the other font already parsed.
void SwitchingFonts(benchmark::State& state) {
  OpenHeadlessDisplayForTest();
  SetGraphicsMode();
  ResetFontState();
  SetFontDirectory(DosPathOfHost(ORVANE_BUILD_DATA).value);
  SetFontAssignment(kTitleBarFontSlot, "ORVBOLD.OVF");
  SetFontAssignment(kLabelFontSlot, "ORVANE.OVF");
  for (auto _ : state) {
    SelectFontAssignment(kTitleBarFontSlot);
    DrawText("Title", 10, 20, 15);
    SelectFontAssignment(kLabelFontSlot);
    DrawText("Label", 10, 40, 15);
  }
  if (g_fonts.file_reads != 2) state.SkipWithError("a font file was read more than once");
}

}  // namespace

BENCHMARK(SwitchingFonts)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FullScreenOfText, start_font, "ORVANE.OVF")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FullScreenOfText, pixel_font, "ORVPIXEL.OVF")->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
