// Drawing-surface timings: clearing, a full text screen, and the largest
// image block the toolkit saves and restores (a 640 x 161 band).
#include <benchmark/benchmark.h>

#include "platform/display.h"
#include "platform/screen.h"

namespace {

// Each benchmark calls this ahead of its timing loop, so opening the display and setting the mode
// stay out of the measured time.
void Prepare() {
  OpenHeadlessDisplayForTest();
  ResetScreenState();
  SetGraphicsMode();
}

void ClearScreenWhole(benchmark::State& state) {
  Prepare();
  for (auto _ : state) {
    ClearScreen();
    benchmark::DoNotOptimize(Display().pixels[0][0]);
  }
}
BENCHMARK(ClearScreenWhole);

void PrintAllTextCells(benchmark::State& state) {
  Prepare();
  std::string row(80, 'W');
  for (auto _ : state) {
    for (int r = 1; r <= 30; ++r) {
      SetTextPosition(r, 1);
      PrintText(row);
    }
    // The last pixel of the last row, since the first index is the row: 30 text rows of 80 cells
    // cover the 480 x 640 surface.
    benchmark::DoNotOptimize(Display().pixels[479][639]);
  }
  // 30 rows of 80 characters make 2400 cells per iteration, so the reported rate is cells per
  // second.
  state.SetItemsProcessed(state.iterations() * 2400);
}
BENCHMARK(PrintAllTextCells);

void CaptureBand(benchmark::State& state) {
  Prepare();
  // The last two arguments change from line to line, so the band isn't uniform. The cast keeps the
  // low 16 bits: at y = 15 the product 0x12340 becomes 0x2340.
  for (int y = 0; y < 480; ++y)
    DrawLine(0, y, 639, y, y % 16, uint16_t(0x1234 * (y + 1)));
  for (auto _ : state) {
    // Both corners are inclusive: rows 160 to 320 are 161 rows.
    ImageBlock band = CaptureBlock(0, 160, 639, 320);
    benchmark::DoNotOptimize(band.data());
  }
}
BENCHMARK(CaptureBand);

void PutBand(benchmark::State& state) {
  Prepare();
  for (int y = 0; y < 480; ++y)
    DrawLine(0, y, 639, y, y % 16, uint16_t(0x1234 * (y + 1)));
  // Captured once outside the loop, so only the put is timed.
  ImageBlock band = CaptureBlock(0, 160, 639, 320);
  PutMode mode = state.range(0) == 0 ? PutMode::kReplace : PutMode::kExclusiveOr;
  for (auto _ : state) {
    PutBlock(0, 0, band, mode);
    benchmark::DoNotOptimize(Display().pixels[0][0]);
  }
}
BENCHMARK(PutBand)->Arg(0)->Arg(1);

void ScrollListRows(benchmark::State& state) {
  Prepare();
  for (auto _ : state) {
    ScrollCells(5, 10, 25, 70, 1, true, 15);
    benchmark::DoNotOptimize(Display().pixels[100][100]);
  }
}
BENCHMARK(ScrollListRows);

}  // namespace

BENCHMARK_MAIN();
