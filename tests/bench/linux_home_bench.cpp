// What the first start and Delete cost on a well-stocked machine: reading
// 2,000 desktop entries and making the Applications group from them, and
// moving 1,000 files into the trash one by one (each with its info file,
// synced). The files live under the temp directory and are removed at the
// end.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/applications_menu.h"
#include "platform/dos.h"
#include "platform/trash.h"
#include "platform/xdg.h"

namespace fs = std::filesystem;

namespace {

// Times two jobs on generated files: reading desktop entries and adding a group for them to a
// configuration text, and moving files to the trash one at a time. Each benchmark makes its own
// root and points the XDG variables into it before calling the code, so the user's own
// applications and trash stay out of the measurement. The first reads the same entries in every
// iteration, while the second uses its files up and must make them again.
constexpr int kEntries = 2000;
constexpr int kTrashedFiles = 1000;

fs::path MakeRoot(const char* name) {
  const char* tmp = std::getenv("TMPDIR");
  fs::path root = fs::path(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") / name;
  std::error_code ignored;
  fs::remove_all(root, ignored);
  fs::create_directories(root);
  return root;
}

void BM_ReadDesktopEntriesAndMakeTheGroup(benchmark::State& state) {
  const fs::path root = MakeRoot("orvane-xdg-bench");
  const char* categories[] = {"Utility;", "Game;", "Development;", "Network;", "Office;", ""};
  fs::create_directories(root / "applications");
  for (int n = 0; n < kEntries; ++n) {
    std::ofstream(root / "applications" / ("app" + std::to_string(n) + ".desktop"))
        << "[Desktop Entry]\nType=Application\nName=Application " << n
        << "\nName[de]=Anwendung\nComment=Something useful\nIcon=app\nExec=app" << n
        << " --open %U\nCategories=" << categories[n % 6] << "\n";
  }
  // `none` is never created, so the entries come from XDG_DATA_DIRS alone, and none is found
  // twice.
  setenv("XDG_DATA_HOME", (root / "none").c_str(), 1);
  setenv("XDG_DATA_DIRS", root.c_str(), 1);
  // The text is const, so each iteration adds the group to the same starting configuration and not
  // to the result of the one before.
  const std::string config =
      "18.6\r\nG\r\nI\r\n[SETTINGS]\r\n[0]\r\nFile Manager,C:\\*.*,,,,,,,, 3 ,\r\n";
  for (auto _ : state) {
    const std::vector<DesktopApplication> apps = ReadDesktopApplications();
    benchmark::DoNotOptimize(AddApplicationsGroup(config, apps));
  }
  state.SetItemsProcessed(state.iterations() * kEntries);
  std::error_code ignored;
  fs::remove_all(root, ignored);
}
BENCHMARK(BM_ReadDesktopEntriesAndMakeTheGroup)->Unit(benchmark::kMillisecond);

void BM_MoveFilesToTheTrash(benchmark::State& state) {
  const fs::path root = MakeRoot("orvane-trash-bench");
  setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
  setenv("ORVANE_DRIVES", ("C=" + root.string()).c_str(), 1);
  ResetDosState();
  LoadDriveMap();
  for (auto _ : state) {
    state.PauseTiming();
    std::error_code ignored;
    // The last iteration's trash goes first, so that the same names do not meet earlier copies of
    // themselves there.
    fs::remove_all(root / "data", ignored);
    fs::create_directories(root / "files");
    for (int n = 0; n < kTrashedFiles; ++n)
      std::ofstream(root / "files" / ("file " + std::to_string(n) + ".txt")) << "some text\n";
    EntryDirectory directory;
    // Opened once, with the clock stopped, and used for all the moves; the timed part is the moves
    // alone.
    OpenEntryDirectory("C:\\files", directory);
    state.ResumeTiming();
    for (int n = 0; n < kTrashedFiles; ++n)
      MoveEntryToTrash(directory, "file " + std::to_string(n) + ".txt", std::time(nullptr));
    state.PauseTiming();
    CloseEntryDirectory(directory);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kTrashedFiles);
  std::error_code ignored;
  fs::remove_all(root, ignored);
}
// A fixed count also limits the untimed work: 1,000 files are written again for each iteration.
BENCHMARK(BM_MoveFilesToTheTrash)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
