// The scheme editor's work that touches files or the whole miniature: a
// scheme file read and checked, the miniature drawn once (after every colour
// or font chosen), and applying a scheme (OK: six icon files replaced).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "common/settings.h"
#include "editors/scheme.h"
#include "platform/display.h"
#include "platform/dos.h"
#include "platform/screen.h"
#include "toolkit/fonts.h"

namespace fs = std::filesystem;

namespace {

std::string DataDirectory() {
  return DosPathOfHost(ORVANE_BUILD_DATA).value + "\\";
}

void ReadAndCheckASchemeFile(benchmark::State& state) {
  const std::string name = DataDirectory() + "default.scm";
  for (auto _ : state) {
    Scheme scheme;
    benchmark::DoNotOptimize(ReadSchemeFile(name, scheme));
  }
}

void DrawTheMiniature(benchmark::State& state) {
  OpenHeadlessDisplayForTest();
  SetGraphicsMode();
  ResetFontState();
  SetFontDirectory(DataDirectory());
  Scheme scheme;
  ReadSchemeFile(DataDirectory() + "default.scm", scheme);
  scheme.fonts[6] = "ORVBOLD.OVF";
  scheme.fonts[13] = "ORVNARR.OVF";
  for (auto _ : state) {
    DrawSchemeMiniature(scheme, 80, 112);
    benchmark::DoNotOptimize(ReadPixel(150, 190));
  }
}

void ApplyAScheme(benchmark::State& state) {
  const fs::path dir =
      fs::temp_directory_path() / ("orvane_scheme_bench_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  for (const char* name :
       {"folderc.ico", "hardrive.ico", "floppy.ico", "floppy3.ico", "cd-rom.ico", "dosico.ico"})
    fs::copy_file(fs::path(ORVANE_BUILD_DATA) / name, dir / name);
  g_settings.program_directory = DosPathOfHost(dir.string()).value + "\\";
  Scheme scheme;
  ReadSchemeFile(DataDirectory() + "default.scm", scheme);
  for (auto _ : state) {
    benchmark::DoNotOptimize(ApplyScheme(scheme));
  }
  fs::remove_all(dir);
}

}  // namespace

BENCHMARK(ReadAndCheckASchemeFile);
BENCHMARK(DrawTheMiniature);
BENCHMARK(ApplyAScheme);
BENCHMARK_MAIN();
