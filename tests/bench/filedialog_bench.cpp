// One listing of the file dialog (both lists, the path drop-down and the
// stores) of a directory of 2,000 files, and of one of 30,000 entries, of
// which the dialog keeps the first 2,000 files and 1,000 directories.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/settings.h"
#include "platform/dos.h"
#include "toolkit/filedialog.h"

namespace fs = std::filesystem;

namespace {

const fs::path& BenchRoot() {
  static const fs::path root = fs::temp_directory_path() / "orvane_filedialog_bench";
  return root;
}

// `files` files and `directories` directories, made once and kept.
void FillDirectory(const std::string& name, int files, int directories) {
  const fs::path dir = BenchRoot() / name;
  if (fs::exists(dir / "done")) return;
  fs::create_directories(dir);
  for (int i = 0; i < files; ++i)
    ::close(
        ::open((dir / ("file" + std::to_string(i) + ".txt")).c_str(), O_CREAT | O_WRONLY, 0644));
  for (int i = 0; i < directories; ++i)
    fs::create_directory(dir / ("dir" + std::to_string(i)));
  ::close(::open((dir / "done").c_str(), O_CREAT | O_WRONLY, 0644));
}

void SetUp() {
  fs::create_directories(BenchRoot() / "prog");
  ::setenv("ORVANE_DRIVES", ("C=" + BenchRoot().string()).c_str(), 1);
  ResetDosState();
  LoadDriveMap();
  g_settings.program_directory = "C:\\prog\\";
  ResetFileDialogState();
}

void BM_ListTwoThousandFiles(benchmark::State& state) {
  SetUp();
  FillDirectory("files2000", 2000, 0);
  for (auto _ : state)
    benchmark::DoNotOptimize(ListFileDialogSearch("C:\\files2000\\*.*"));
}
BENCHMARK(BM_ListTwoThousandFiles)->Unit(benchmark::kMillisecond);

void BM_ListThirtyThousandEntries(benchmark::State& state) {
  SetUp();
  FillDirectory("entries30000", 28000, 2000);
  for (auto _ : state)
    benchmark::DoNotOptimize(ListFileDialogSearch("C:\\entries30000\\*.*"));
}
BENCHMARK(BM_ListThirtyThousandEntries)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
