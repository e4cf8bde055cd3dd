// One full pass of the screen saver (phase 1 and phase 2) on a display
// segment, as the shell shares it: the pixel work alone, and the pass as it
// runs, its input checks included (each check that finds nothing sleeps
// until the clock's next tick, so this one measures the pace, not the CPU).
#include <benchmark/benchmark.h>

#include "platform/display.h"
#include "platform/input.h"
#include "platform/screen.h"
#include "tools/tumbler/tumbler.h"

namespace {

void PrepareDesktopLikePicture() {
  OpenHeadlessDisplayForTest();
  ResetScreenState();
  ResetInputForTest();
  SetGraphicsMode();
  FillBox(0, 0, 639, 479, 3);
  FillBox(0, 0, 639, 20, 1);
  FillBox(0, 450, 639, 479, 7);
  FillBox(195, 72, 445, 260, 15);
}

bool NoInput(const TumblerStart&) {
  return false;
}

void TumblerPixelPass(benchmark::State& state) {
  PrepareDesktopLikePicture();
  for (auto _ : state) {
    TumblerPass(&NoInput, {});
    benchmark::DoNotOptimize(Display().pixels[0][0]);
  }
  state.SetItemsProcessed(state.iterations() * (kTumblerRows + kTumblerColumns));
}
BENCHMARK(TumblerPixelPass)->Unit(benchmark::kMillisecond);

void TumblerPacedPass(benchmark::State& state) {
  PrepareDesktopLikePicture();
  const MouseState mouse = ReadMouse();
  for (auto _ : state)
    TumblerPass(&InputEndsSaver, {mouse.x, mouse.y});
}
BENCHMARK(TumblerPacedPass)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
