// The file search against `find DIR -iname MASK` over the same tree. The
// tree (made once and kept between runs) has 20 top directories, each with
// 40 sub-directories of 25 files, one top directory with a level of 5,000
// directories, and a link back to the root (which neither side follows).
// The mask matches one file in 25 ("*.qqq") or one file in all ("only.qqq").
// The search writes its matches and level files as the dialog does; `find`
// writes its matches to /dev/null.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/settings.h"
#include "fileman/find.h"
#include "fileman/listing.h"
#include "platform/display.h"
#include "platform/dos.h"
#include "shell/config.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

const fs::path& BenchRoot() {
  static const fs::path root = fs::temp_directory_path() / "orvane_find_bench";
  return root;
}

void Touch(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
  if (fd >= 0) ::close(fd);
}

fs::path Tree() {
  const fs::path tree = BenchRoot() / "tree";
  if (fs::exists(BenchRoot() / "done")) return tree;
  fs::remove_all(tree);
  for (int top = 0; top < 20; ++top) {
    for (int sub = 0; sub < 40; ++sub) {
      const fs::path dir = tree / ("top" + std::to_string(top)) / ("Sub" + std::to_string(sub));
      fs::create_directories(dir);
      for (int file = 0; file < 25; ++file) {
        const std::string name = file == 7 ? "hit" + std::to_string(file) + ".QQQ"
                                           : "file" + std::to_string(file) + ".txt";
        Touch(dir / (top == 3 && sub == 5 && file == 8 ? "only.qqq" : name));
      }
    }
  }
  for (int n = 0; n < 5000; ++n)
    fs::create_directories(tree / "wide" / ("d" + std::to_string(n)));
  fs::create_symlink("..", tree / "top0" / "loop");
  Touch(BenchRoot() / "done");
  return tree;
}

bool SetUp() {
  fs::create_directories(BenchRoot() / "prog");
  fs::create_directories(BenchRoot() / "work");
  ::setenv("ORVANE_DRIVES", ("C=" + BenchRoot().string()).c_str(), 1);
  ResetDosState();
  LoadDriveMap();
  OpenHeadlessDisplayForTest();
  ResetShellConfig();
  g_settings.program_directory = "C:\\prog\\";
  g_settings.work_directory = "C:\\work\\";
  return true;
}

void Search(benchmark::State& state, const char* mask) {
  Tree();
  if (!SetUp()) {
    state.SkipWithError("set-up failed");
    return;
  }
  long matches = 0;
  for (auto _ : state) {
    TreeSearch search;
    BeginTreeSearch(search, 2, mask, g_settings.work_directory);
    if (SearchTree(search, "C:\\tree\\", 0) != SearchEnd::kDone) state.SkipWithError("stopped");
    matches = search.matches;
    benchmark::DoNotOptimize(ReadRawResults(search).size());
  }
  state.counters["matches"] = static_cast<double>(matches);
}

// What the dialog does with each match before listing it: its kind, text
// and icon.
void BM_ClassifyManyMatches(benchmark::State& state) {
  Tree();
  if (!SetUp()) {
    state.SkipWithError("set-up failed");
    return;
  }
  TreeSearch search;
  BeginTreeSearch(search, 2, "*.qqq", g_settings.work_directory);
  SearchTree(search, "C:\\tree\\", 0);
  const std::vector<FindMatch> matches = ReadRawResults(search);
  for (auto _ : state) {
    std::string text;
    for (const FindMatch& match : matches)
      benchmark::DoNotOptimize(ClassifyFile(match.name, text, match.directory, true));
  }
  state.counters["matches"] = static_cast<double>(matches.size());
}

void Find(benchmark::State& state, const char* mask) {
  const fs::path tree = Tree();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  std::string path = tree.string();
  std::string pattern = mask;
  char find[] = "find";
  char iname[] = "-iname";
  char* argv[] = {find, path.data(), iname, pattern.data(), nullptr};
  for (auto _ : state) {
    pid_t pid = 0;
    if (posix_spawnp(&pid, "find", &actions, nullptr, argv, environ) != 0) {
      state.SkipWithError("find did not start");
      break;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
  }
  posix_spawn_file_actions_destroy(&actions);
}

void BM_SearchManyMatches(benchmark::State& state) {
  Search(state, "*.qqq");
}
void BM_FindManyMatches(benchmark::State& state) {
  Find(state, "*.qqq");
}
void BM_SearchOneMatch(benchmark::State& state) {
  Search(state, "only.qqq");
}
void BM_FindOneMatch(benchmark::State& state) {
  Find(state, "only.qqq");
}

BENCHMARK(BM_SearchManyMatches)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindManyMatches)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchOneMatch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindOneMatch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClassifyManyMatches)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
