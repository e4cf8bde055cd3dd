// The terminal of text programs: what a flood of output costs (text that
// scrolls, as `cat` of a long file gives, and full-screen colour redraws, as
// a system monitor gives), interpreted and drawn into the text cells, a
// terminal that did not change, and handing a full colourful screen on to
// the next program's terminal (what every command line after the first
// pays at its start).
#include <benchmark/benchmark.h>

#include <string>

#include "platform/display.h"
#include "platform/screen.h"
#include "platform/terminal.h"

namespace {

void Prepare(Terminal& terminal) {
  OpenHeadlessDisplayForTest();
  ResetScreenState();
  SetTextMode();
  OpenTerminal(terminal);
  DrawTerminal(terminal);
}

// 64 KiB of 72-column lines, drawn after every 16 KiB as the host reads it.
void ScrollingText(benchmark::State& state) {
  Terminal terminal;
  Prepare(terminal);
  std::string chunk;
  for (int line = 0; chunk.size() < 16384; ++line)
    chunk += "line " + std::to_string(line) + std::string(66, 'x') + "\r\n";
  for (auto _ : state) {
    for (int i = 0; i < 4; ++i) {
      FeedTerminal(terminal, chunk);
      DrawTerminal(terminal);
    }
    benchmark::DoNotOptimize(Display().pixels[399][639]);
  }
  state.SetBytesProcessed(state.iterations() * 4 * static_cast<int64_t>(chunk.size()));
  CloseTerminal(terminal);
}
BENCHMARK(ScrollingText);

// Every cell rewritten in a new colour, cursor addressed, then drawn.
void FullScreenColourRedraw(benchmark::State& state) {
  Terminal terminal;
  Prepare(terminal);
  std::string frames[2];
  for (int f = 0; f < 2; ++f) {
    for (int row = 1; row <= kTerminalRows; ++row) {
      frames[f] += "\x1b[" + std::to_string(row) + ";1H\x1b[" + std::to_string(31 + (row + f) % 7) +
                   ";4" + std::to_string((row + f) % 8) + "m" +
                   std::string(kTerminalColumns, static_cast<char>('A' + f));
    }
  }
  int frame = 0;
  for (auto _ : state) {
    FeedTerminal(terminal, frames[frame]);
    benchmark::DoNotOptimize(DrawTerminal(terminal));
    frame ^= 1;
  }
  state.SetItemsProcessed(state.iterations() * kTerminalRows * kTerminalColumns);
  CloseTerminal(terminal);
}
BENCHMARK(FullScreenColourRedraw);

// Output that leaves every cell as it was: nothing is drawn.
void UnchangedScreen(benchmark::State& state) {
  Terminal terminal;
  Prepare(terminal);
  const std::string screen = "\x1b[H" + std::string(kTerminalColumns * 10, 'z') + "\x1b[H";
  FeedTerminal(terminal, screen);
  DrawTerminal(terminal);
  for (auto _ : state) {
    FeedTerminal(terminal, screen);
    benchmark::DoNotOptimize(DrawTerminal(terminal));
  }
  CloseTerminal(terminal);
}
BENCHMARK(UnchangedScreen);

// A screen of many colours taken from one terminal and brought onto a new
// one, drawn there.
void ScreenHandedOn(benchmark::State& state) {
  Terminal terminal;
  Prepare(terminal);
  std::string screen;
  for (int row = 1; row <= kTerminalRows; ++row) {
    screen += "\x1b[" + std::to_string(row) + ";1H";
    for (int column = 0; column < kTerminalColumns; ++column)
      screen += "\x1b[3" + std::to_string(column % 8) + ";4" + std::to_string(row % 8) + "m" +
                static_cast<char>('a' + column % 26);
  }
  FeedTerminal(terminal, screen);
  for (auto _ : state) {
    const TerminalScreen left = ScreenOfTerminal(terminal);
    Terminal next;
    OpenTerminal(next);
    RestoreTerminalScreen(next, left);
    benchmark::DoNotOptimize(DrawTerminal(next));
    CloseTerminal(next);
  }
  CloseTerminal(terminal);
}
BENCHMARK(ScreenHandedOn);

}  // namespace

BENCHMARK_MAIN();
