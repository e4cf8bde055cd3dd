// The association index on a full store (1,000 records): loading the record
// identifiers, and looking an association up by its program.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "assoc/store.h"
#include "common/settings.h"
#include "platform/dos.h"

namespace {

namespace fs = std::filesystem;

struct Store {
  fs::path dir;
};

// Points drive C at a fresh directory and fills it with a store at the record limit. The output
// stream closes on return, so the file is complete before a benchmark loads it. The caller removes
// the directory.
Store MakeStore() {
  Store store;
  const char* tmp = std::getenv("TMPDIR");
  store.dir = fs::path(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") / "orvane-assoc-bench";
  fs::remove_all(store.dir);
  fs::create_directories(store.dir);
  setenv("ORVANE_DRIVES", ("C=" + store.dir.string()).c_str(), 1);
  ResetDosState();
  LoadDriveMap();
  g_settings.program_directory = "C:\\";
  std::ofstream out(store.dir / "newassoc.dat", std::ios::binary);
  for (int n = 0; n < kMaxAssocRecords; ++n) {
    ItemRecord record;
    record.text = {"Title " + std::to_string(n), "prog" + std::to_string(n) + ".exe", "c:\\tools\\",
                   "%"};
    // Record n + 1 holds identifier 2n + 2, so identifiers are even and unique: the first is 2,
    // the last 2000.
    record.key = static_cast<int16_t>(2 * n + 2);
    ItemRecordBytes bytes = EncodeItemRecord(record);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  std::ofstream(store.dir / "ext.dat", std::ios::binary);
  return store;
}

void LoadRecordIdentifiers(benchmark::State& state) {
  Store store = MakeStore();
  for (auto _ : state) {
    // Mode 1 reads the records without the extension table, so ext.dat stays out of the
    // measurement.
    if (LoadAssocIndex(1) != DosError::kNone) state.SkipWithError("the store did not load");
    benchmark::DoNotOptimize(g_assoc.record_count);
  }
  fs::remove_all(store.dir);
}
BENCHMARK(LoadRecordIdentifiers)->Unit(benchmark::kMicrosecond);

// The File Manager asks once for every program it lists.
void FindByProgram(benchmark::State& state) {
  Store store = MakeStore();
  if (LoadAssocIndex(3) != DosError::kNone) state.SkipWithError("the store did not load");
  int n = 0;
  for (auto _ : state) {
    // The path is in capitals while the records hold small letters, so the measured lookup
    // includes matching without case.
    std::string path = "C:\\TOOLS\\PROG" + std::to_string(n % kMaxAssocRecords) + ".EXE";
    AssocMatch match = FindAssocByProgram(path);
    // Positions start at 1: PROG5.EXE is in record 6. After the last program the count wraps round
    // to PROG0.EXE.
    if (match.record != n % kMaxAssocRecords + 1) state.SkipWithError("wrong record");
    ++n;
  }
  fs::remove_all(store.dir);
}
BENCHMARK(FindByProgram)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
