// Building the font dialog's list: a directory of 2000 files, of which 20
// are fonts and the others large files that are not, read to recognise
// fonts (the first bytes of each), and the preview of one font read in place.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/display.h"
#include "platform/dos.h"
#include "platform/screen.h"
#include "toolkit/fontdialog.h"
#include "toolkit/fonts.h"
#include "toolkit/regions.h"

namespace fs = std::filesystem;

namespace {

fs::path MakeFontDirectory() {
  const fs::path dir =
      fs::temp_directory_path() / ("orvane_fontdialog_bench_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string other(64 * 1024, 'x');
  for (int n = 0; n < 2000; ++n) {
    const fs::path file = dir / ("file" + std::to_string(n) + ".dat");
    if (n % 100 == 0) {
      fs::copy_file(fs::path(ORVANE_BUILD_DATA) / "ORVANE.OVF", file);
    } else {
      std::ofstream(file, std::ios::binary) << other;
    }
  }
  return dir;
}

void FindFontsInALargeDirectory(benchmark::State& state) {
  const fs::path dir = MakeFontDirectory();
  const std::string dos = DosPathOfHost(dir.string()).value;
  size_t found = 0;
  for (auto _ : state) {
    found = FindFonts(dos).size();
    benchmark::DoNotOptimize(found);
  }
  state.counters["fonts"] = benchmark::Counter(double(found));
  fs::remove_all(dir);
}

void PreviewAFont(benchmark::State& state) {
  OpenHeadlessDisplayForTest();
  SetGraphicsMode();
  ResetFontState();
  const std::string data = DosPathOfHost(ORVANE_BUILD_DATA).value;
  SetFontDirectory(data);
  DefineRegion(9, 74, 332, 428, 362, 1, 0, 1, kind::kDecoration).value = 3;
  for (auto _ : state) {
    benchmark::DoNotOptimize(DrawFontPreview(data, "ORVBOLD.OVF", 9));
  }
}

}  // namespace

BENCHMARK(FindFontsInALargeDirectory)->Unit(benchmark::kMillisecond);
BENCHMARK(PreviewAFont)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
