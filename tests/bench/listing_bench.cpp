// Listing a directory into the File Manager's source pane, against `ls -l`
// of the same directory: 2,000 files with quick listing off and on, and a
// 30,000-entry directory. Associations for a few extensions are in the store,
// so the lookups the listing makes are real ones.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "assoc/store.h"
#include "common/item_record.h"
#include "common/settings.h"
#include "fileman/listing.h"
#include "platform/display.h"
#include "platform/dos.h"
#include "shell/config.h"

// Times ListDirectory on generated directories beside a spawned `ls -l` on the same ones.
// FillDirectory makes a directory once and leaves it for later runs, while SetUp rebuilds the
// drive map, the settings and the association store for each File Manager benchmark.
// ListIntoSourcePane must call SetUp before it sets the quick-listing flag or lists anything,
// since SetUp resets the file list's state. LsLong needs none of that state and works from the
// host path.
extern char** environ;

namespace fs = std::filesystem;

namespace {

const fs::path& BenchRoot() {
  static const fs::path root = fs::temp_directory_path() / "orvane_listing_bench";
  return root;
}

// A directory of `count` files (sizes 0..4095) with a mix of extensions, made
// once and kept between runs.
fs::path FillDirectory(const std::string& name, int count) {
  const fs::path dir = BenchRoot() / name;
  const char* extensions[] = {".txt", ".exe", ".c", ".doc", ".bat", "", ".h", ".png"};
  // The marker is written after the last file, so a fill that was cut short is done again in full.
  // It stays in the directory and is itself one entry more than `count`.
  if (fs::exists(dir / "done")) return dir;
  fs::create_directories(dir);
  for (int i = 0; i < count; ++i) {
    // The extensions repeat every eight files, and SetUp associates three of them (txt, doc, png):
    // of 2,000 files, 750 have an association. File 5 of each eight has no extension.
    std::string file = "file" + std::to_string(i) + extensions[i % 8];
    int fd = ::open((dir / file).c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    if (fd < 0) continue;
    // The size wraps at 4096: file 4095 has 4095 bytes and file 4096 is empty.
    std::string bytes(static_cast<size_t>(i % 4096), 'x');
    if (::write(fd, bytes.data(), bytes.size()) < 0) bytes.clear();
    ::close(fd);
  }
  ::close(::open((dir / "done").c_str(), O_CREAT | O_WRONLY, 0644));
  return dir;
}

bool SetUp() {
  fs::create_directories(BenchRoot() / "prog");
  ::setenv("ORVANE_DRIVES", ("C=" + BenchRoot().string()).c_str(), 1);
  ResetDosState();
  LoadDriveMap();
  OpenHeadlessDisplayForTest();
  ResetShellConfig();
  g_settings.program_directory = "C:\\prog\\";
  ResetFileListState();
  ResetAssocIndex();
  // Stores left by an earlier run are removed before the index is loaded, so the three
  // associations below are added to an empty store and not on top of old ones.
  fs::remove(BenchRoot() / "prog" / "newassoc.dat");
  fs::remove(BenchRoot() / "prog" / "ext.dat");
  if (LoadAssocIndex(3) != DosError::kNone) return false;
  for (const char* extension : {"txt", "doc", "png"}) {
    ItemRecord record;
    SetRecordText(record, assoc_field::kTitle, std::string("Opens ") + extension);
    SetRecordText(record, assoc_field::kProgram, "view.exe");
    SetRecordText(record, assoc_field::kDirectory, "c:\\");
    // The new id ties the two stores together: the record is saved under it, and the extension is
    // then entered with the same id. Saving at `record_count + 1` puts the record after the last
    // one.
    record.key = NewAssocId();
    if (SaveAssocRecord(record, g_assoc.record_count + 1) != DosError::kNone) return false;
    if (AddExtension(extension, record.key) != DosError::kNone) return false;
  }
  // Written once, after all three extensions have been added.
  return WriteExtensionFile() == DosError::kNone;
}

void ListIntoSourcePane(benchmark::State& state, const std::string& name, int count, bool quick) {
  if (!SetUp()) {
    state.SkipWithError("set-up failed");
    return;
  }
  FillDirectory(name, count);
  g_filelist.quick_listing = quick;
  const std::string dos = "C:\\" + name;
  for (auto _ : state) {
    if (ListDirectory(dos, Pane::kSource) != 0) state.SkipWithError("listing failed");
    benchmark::DoNotOptimize(g_filelist.total_bytes);
  }
  // Taken from the last listing, so the count shows what was really listed, to be compared with
  // the number of files made.
  state.counters["entries"] = static_cast<double>(ListingOf(Pane::kSource).entries.size());
}

void LsLong(benchmark::State& state, const std::string& name, int count) {
  const fs::path dir = FillDirectory(name, count);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Descriptor 1 is sent to /dev/null in the child only; the benchmark's own report still goes to
  // standard output.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  std::string path = dir.string();
  char ls[] = "ls";
  char long_form[] = "-l";
  // posix_spawnp takes pointers to non-const char and a list ended by a null pointer, hence the
  // local arrays, which stay alive for the whole loop.
  char* argv[] = {ls, long_form, path.data(), nullptr};
  for (auto _ : state) {
    pid_t pid = 0;
    if (posix_spawnp(&pid, "ls", &actions, nullptr, argv, environ) != 0) {
      state.SkipWithError("ls did not start");
      break;
    }
    // Waiting makes the time cover all of `ls`, from its start to its exit, and leaves no finished
    // child behind.
    int status = 0;
    ::waitpid(pid, &status, 0);
  }
  posix_spawn_file_actions_destroy(&actions);
}

void BM_List2000Files(benchmark::State& state) {
  ListIntoSourcePane(state, "files2000", 2000, false);
}
void BM_List2000FilesQuick(benchmark::State& state) {
  ListIntoSourcePane(state, "files2000", 2000, true);
}
void BM_LsLong2000Files(benchmark::State& state) {
  LsLong(state, "files2000", 2000);
}
void BM_List30000Entries(benchmark::State& state) {
  ListIntoSourcePane(state, "files30000", 30000, false);
}
void BM_List30000EntriesQuick(benchmark::State& state) {
  ListIntoSourcePane(state, "files30000", 30000, true);
}
void BM_LsLong30000Entries(benchmark::State& state) {
  LsLong(state, "files30000", 30000);
}

BENCHMARK(BM_List2000Files)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_List2000FilesQuick)->Unit(benchmark::kMillisecond);
// For the `ls` rows compare the real time: the work is done in a child process, which the CPU
// column does not count.
BENCHMARK(BM_LsLong2000Files)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_List30000Entries)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_List30000EntriesQuick)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LsLong30000Entries)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
