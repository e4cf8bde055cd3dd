// A cold start of the shell: from starting `ovshell` to its banner drawn and
// its configuration and start font loaded, with the shipped Start menu and
// with one of 1,000 entries. The shell runs headless on a
// scratch copy of the installation, driven by a script that ends at the first
// poll after the banner, so each run ends by itself (exit code 99).

#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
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

// The shipped configuration with its Start menu replaced by kMenuItemCount
// entries: a root of 21 groups, each holding 2 groups and 19 programs, and
// the 42 groups below them sharing the rest. Every start extracts 64 menu
// files into the work directory.
constexpr int kMenuItemCount = 1000;

std::string ProgramLine(const std::string& menu, int n) {
  return "Program " + menu + std::to_string(n) + ",true,,,c2r3,,,,, 1 ,\r\n";
}

void WriteLargeStartMenu(const std::filesystem::path& config) {
  std::ifstream in(config, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string menus = text.substr(0, text.find("[0]\r\n")) + "[0]\r\n";
  int items = 0;
  for (char group = 'A'; group <= 'U'; ++group, ++items)
    menus += std::string("Group ") + group + ",,,,,,,,, 0 ,\r\n";
  std::array<std::string, 42> deep;
  for (int g = 0; g < 21; ++g) {
    const std::string name(1, static_cast<char>('A' + g));
    menus += "[" + name + "]\r\n";
    menus += "Group " + name + "A,,,,,,,,, 0 ,\r\nGroup " + name + "B,,,,,,,,, 0 ,\r\n";
    items += 2;
    for (int n = 0; n < 19; ++n, ++items)
      menus += ProgramLine(name, n);
  }
  for (int n = 0; items < kMenuItemCount; ++n, ++items)
    deep[static_cast<size_t>(n % 42)] += ProgramLine("deep", n);
  for (int g = 0; g < 42; ++g) {
    menus += "[" + std::string(1, static_cast<char>('A' + g / 2)) +
             std::string(1, static_cast<char>('A' + g % 2)) + "]\r\n" +
             deep[static_cast<size_t>(g)];
  }
  std::ofstream(config, std::ios::binary | std::ios::trunc) << menus;
}

void ColdStartWithThousandMenuItems(benchmark::State& state) {
  Scratch scratch = MakeScratch();
  WriteLargeStartMenu(scratch.dir / "orvane.ini");
  setenv("ORVANE_VIDEO", "headless", 1);
  setenv("ORVANE_INPUT", scratch.script.c_str(), 1);
  setenv("ORVANE_DRIVES", ("C=" + scratch.dir.string()).c_str(), 1);
  setenv("TEMP", (scratch.dir / "work").string().c_str(), 1);
  unsetenv("ORVANE_DISPLAY");
  for (auto _ : state) {
    int code = StartProgramAndWait({OVSHELL_PATH}, scratch.dir.string());
    if (code != 99) state.SkipWithError("ovshell did not end at the end of its script");
  }
  size_t menu_files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(scratch.dir / "work"))
    menu_files += entry.path().extension() == ".ovm" ? 1 : 0;
  state.counters["menu_files"] = static_cast<double>(menu_files);
  std::filesystem::remove_all(scratch.dir);
}
BENCHMARK(ColdStartWithThousandMenuItems)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
