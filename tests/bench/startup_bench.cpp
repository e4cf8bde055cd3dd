// A cold start of the shell: from starting `ovshell` to its banner drawn and
// its configuration and start font loaded. The shell runs headless on a
// scratch copy of the installation, driven by a script that ends at the first
// poll after the banner, so each run ends by itself (exit code 99).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/session.h"

namespace {

struct Scratch {
  std::filesystem::path dir;
  std::string script;
};

Scratch MakeScratch() {
  Scratch scratch;
  const char* tmp = std::getenv("TMPDIR");
  scratch.dir =
      std::filesystem::path(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") / "orvane-startup-bench";
  std::filesystem::remove_all(scratch.dir);
  std::filesystem::create_directories(scratch.dir / "work");
  std::filesystem::copy(
      ORVANE_BUILD_DATA, scratch.dir,
      std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  scratch.script = (scratch.dir / "banner.script").string();
  std::ofstream(scratch.script) << "# ends at the first poll\n";
  return scratch;
}

void ColdStartToBanner(benchmark::State& state) {
  Scratch scratch = MakeScratch();
  setenv("ORVANE_VIDEO", "headless", 1);
  setenv("ORVANE_INPUT", scratch.script.c_str(), 1);
  setenv("ORVANE_DRIVES", ("C=" + scratch.dir.string()).c_str(), 1);
  setenv("TEMP", (scratch.dir / "work").string().c_str(), 1);
  unsetenv("ORVANE_DISPLAY");
  for (auto _ : state) {
    int code = StartProgramAndWait({OVSHELL_PATH}, scratch.dir.string());
    if (code != 99) state.SkipWithError("ovshell did not end at the end of its script");
  }
  std::filesystem::remove_all(scratch.dir);
}
BENCHMARK(ColdStartToBanner)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
