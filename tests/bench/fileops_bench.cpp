// Copying with the File Manager against `cp` followed by `sync`, side by
// side: one 1 GiB file, and 10,000 small files into an empty directory. The
// files live under ORVANE_BENCH_DIR (default /work/tmp-bench, else the temp
// directory) and are removed at the end.
//
// Every iteration starts from an empty destination; the time covers the
// whole copy including the sync that makes it durable.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fileman/fileops.h"
#include "platform/dos.h"
#include "platform/dos_copy.h"

namespace fs = std::filesystem;

namespace {

// Times the same copy done by FileOperation and by a shell `cp` with `sync`, on one big file and
// on many small ones. All four benchmarks share one source tree, which BenchTree builds on first
// use and which also becomes drive C for the DOS paths. Each iteration empties the `out` directory
// with the clock stopped, then copies into it. The request for the File Manager side is put
// together before timing starts, and main removes the tree once every benchmark has run.
constexpr int64_t kBigBytes = int64_t{1} << 30;
constexpr int kSmallFiles = 10000;

// The first choice that applies wins: ORVANE_BENCH_DIR if not empty, then /work, then TMPDIR, then
// /tmp. BenchTree deletes whatever is at the returned path, and ORVANE_BENCH_DIR is taken as it
// stands with no sub-directory added, so it must name a directory that holds nothing to keep.
fs::path BenchRoot() {
  const char* chosen = std::getenv("ORVANE_BENCH_DIR");
  if (chosen != nullptr && *chosen != '\0') return chosen;
  if (fs::is_directory("/work")) return "/work/tmp-bench";
  const char* tmp = std::getenv("TMPDIR");
  return fs::path(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") / "orvane-fileops-bench";
}

struct Tree {
  fs::path root;
  bool ready = false;
};

Tree& BenchTree() {
  static Tree tree;  // built once for the whole run
  if (tree.ready) return tree;
  tree.root = BenchRoot();
  fs::remove_all(tree.root);
  fs::create_directories(tree.root / "big");
  fs::create_directories(tree.root / "small");
  {
    std::ofstream out(tree.root / "big" / "one.bin", std::ios::binary);
    std::string block(1 << 20, '\0');
    for (size_t i = 0; i < block.size(); ++i)
      block[i] = static_cast<char>((i * 2654435761u) >> 24);
    // The block is 1 MiB, so 1024 writes reach kBigBytes exactly; a block size that does not
    // divide it would make the file larger than the byte count reported.
    for (int64_t done = 0; done < kBigBytes; done += static_cast<int64_t>(block.size()))
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
  }
  for (int i = 0; i < kSmallFiles; ++i) {
    std::ofstream out(tree.root / "small" / ("file" + std::to_string(i) + ".txt"),
                      std::ios::binary);
    // Sizes run from 100 to 4099 bytes: file 0 has 100 bytes of 'a', file 27 has 100 + 999 = 1099
    // bytes of 'b'. SmallBytes repeats this formula, so change both together.
    out << std::string(static_cast<size_t>(100 + (i * 37) % 4000), 'a' + static_cast<char>(i % 26));
  }
  ::sync();
  setenv("ORVANE_DRIVES", ("C=" + tree.root.string()).c_str(), 1);
  ResetDosState();
  LoadDriveMap();
  tree.ready = true;
  return tree;
}

void FreshDestination(const fs::path& destination) {
  fs::remove_all(destination);
  fs::create_directories(destination);
  ::sync();
}

// `source_dir` and `source_dos` must name the same directory: the names come from the host path,
// while size, device and inode come from the DOS one. Both confirmations are off, so that no
// question is asked for each file.
FileOpRequest RequestFor(const fs::path& source_dir, const std::string& source_dos) {
  FileOpRequest request;
  request.source_path = source_dos;
  request.target_path = "C:\\OUT\\";
  request.confirm_copy = false;
  request.confirm_overwrite = false;
  EntryDirectory dir;
  OpenEntryDirectory(source_dos, dir);
  for (const auto& item : fs::directory_iterator(source_dir)) {
    std::string name = item.path().filename().string();
    Result<EntryInfo> info = StatEntry(dir, name);
    FileOpEntry entry;
    entry.host_name = name;
    entry.shown_name = name;
    entry.marked = true;
    entry.size = info.value.size;
    entry.device = info.value.device;
    entry.inode = info.value.inode;
    request.entries.push_back(entry);
  }
  CloseEntryDirectory(dir);
  return request;
}

FileOpHooks QuietHooks() {
  FileOpHooks hooks;
  hooks.show_status = [](std::string_view, void*) {};
  hooks.escape_pressed = [](void*) { return false; };
  // Any message box is answered at once with 1, so a run never waits for a user.
  hooks.message_box = [](std::string_view, int, void*) { return 1; };
  return hooks;
}

void RunOrvane(benchmark::State& state, const char* source, const char* source_dos, int64_t bytes) {
  Tree& tree = BenchTree();
  FileOpRequest request = RequestFor(tree.root / source, source_dos);
  for (auto _ : state) {
    state.PauseTiming();
    FreshDestination(tree.root / "out");
    state.ResumeTiming();
    FileOpOutcome outcome = FileOperation(kCopyOperation, request, QuietHooks());
    if (outcome != FileOpOutcome::kDone) state.SkipWithError("copy failed");
  }
  state.SetBytesProcessed(state.iterations() * bytes);
}

void RunCp(benchmark::State& state, const std::string& what, int64_t bytes) {
  Tree& tree = BenchTree();
  // The `&&` makes the command fail if either `cp` or `sync` does, and keeps the sync inside the
  // timed part.
  std::string command = "cp " + what + " '" + (tree.root / "out").string() + "/' && sync";
  for (auto _ : state) {
    state.PauseTiming();
    FreshDestination(tree.root / "out");
    state.ResumeTiming();
    if (std::system(command.c_str()) != 0) state.SkipWithError("cp failed");
  }
  state.SetBytesProcessed(state.iterations() * bytes);
}

int64_t SmallBytes() {
  int64_t total = 0;
  for (int i = 0; i < kSmallFiles; ++i)
    total += 100 + (i * 37) % 4000;
  return total;
}

void OneGiBFileOrvane(benchmark::State& state) {
  RunOrvane(state, "big", "C:\\BIG\\", kBigBytes);
}
void OneGiBFileCpSync(benchmark::State& state) {
  RunCp(state, "'" + (BenchTree().root / "big" / "one.bin").string() + "'", kBigBytes);
}
void SmallFilesOrvane(benchmark::State& state) {
  RunOrvane(state, "small", "C:\\SMALL\\", SmallBytes());
}
void SmallFilesCpSync(benchmark::State& state) {
  // The `*` stands outside the quotes so that the shell expands it; inside them `cp` would look
  // for a file of that name.
  RunCp(state, "'" + (BenchTree().root / "small").string() + "'/*", SmallBytes());
}

// Real time is used because `cp` works in a child process, whose CPU time is not counted as this
// one's, and because much of a synced copy is waiting for the disk.
BENCHMARK(OneGiBFileOrvane)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(OneGiBFileCpSync)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(SmallFilesOrvane)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(SmallFilesCpSync)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  // The error_code form does not throw, so a failed removal does not end the program after the
  // results are out.
  if (BenchTree().ready) fs::remove_all(BenchTree().root, ignored);
  return 0;
}
