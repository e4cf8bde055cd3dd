// Scrolling a list of 30,000 items: one row at a time (the rows move and one
// record is read and drawn) and a page at a time (every row is drawn anew),
// for a list placed by pixels and one placed by text rows, and the first
// drawing of the list (which counts the marks of the whole store).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "common/item_record.h"
#include "common/settings.h"
#include "platform/display.h"
#include "platform/dos.h"
#include "platform/screen.h"
#include "toolkit/events.h"
#include "toolkit/fonts.h"
#include "toolkit/listbox.h"
#include "toolkit/regions.h"

namespace fs = std::filesystem;

namespace {

constexpr long kItems = 30000;
constexpr int kList = 10;

// A store of kItems records in a fresh program directory; the list region is
// set up in the current overlay, placed by pixels or by text rows.
bool SetUpList(bool by_text_rows) {
  OpenHeadlessDisplayForTest();
  SetGraphicsMode();
  ResetFontState();
  ResetListBoxState();
  ClearOverlay();
  ResetEventState();
  const fs::path dir = fs::temp_directory_path() / "orvane_listbox_bench";
  fs::create_directories(dir);
  fs::copy_file(fs::path(ORVANE_BUILD_DATA) / "ORVANE.OVF", dir / "ORVANE.OVF",
                fs::copy_options::overwrite_existing);
  const std::string dos = DosPathOfHost(dir.string()).value + "\\";
  g_settings.program_directory = dos;
  SetFontDirectory(dos);
  const std::string store = dos + "bench.lst";
  if (!FileExists(store) || FileLength(store).value != kItems * long(kItemRecordSize)) {
    DeleteFile(store);
    Result<int> h = OpenFile(store, OpenMode::kReadWrite);
    if (!h.ok()) return false;
    for (long n = 1; n <= kItems; ++n) {
      ItemRecord r;
      SetRecordText(r, 0, "Item number " + std::to_string(n));
      SetRecordText(r, 1, std::to_string(n * 37));
      WriteItemRecord(h.value, n, r);
    }
    CloseFile(h.value);
  }
  PollEvent(1);
  RegisterListBoxHooks();
  HitRegion& r = g_overlay.regions[kList];
  r.x1 = 20;
  r.y1 = 40;
  r.x2 = 400;
  r.kind = kind::kListBox;
  r.label = "bench.lst";
  auto& e = g_overlay.lists[0];
  e[list_field::kTopRow] = by_text_rows ? 3 : -1;
  e[list_field::kLeftColumn] = 4;
  e[list_field::kBottomRow] = 26;
  e[list_field::kRightColumn] = 50;
  e[list_field::kSelectionMode] = 1;
  e[list_field::kScrollBarRegion] = -1;
  e[list_field::kVisibleRows] = 24;
  e[list_field::kColumnCount] = 2;
  e[list_field::kColumnPosition2] = -250;
  ListBox(1, kList);
  return true;
}

void Scroll(benchmark::State& state, bool by_text_rows, long step) {
  if (!SetUpList(by_text_rows)) {
    state.SkipWithError("store not written");
    return;
  }
  long direction = 1;
  const long reads = g_listbox.records_read;
  long steps = 0;
  for (auto _ : state) {
    if (ScrollListBy(kList, direction * step) < 0) {
      direction = -direction;
      ScrollListBy(kList, direction * step);
    }
    ++steps;
  }
  state.counters["records_per_step"] =
      benchmark::Counter(double(g_listbox.records_read - reads) / double(steps ? steps : 1));
  state.counters["steps_per_s"] = benchmark::Counter(double(steps), benchmark::Counter::kIsRate);
  CloseDisplay();
}

void FirstDrawing(benchmark::State& state) {
  if (!SetUpList(false)) {
    state.SkipWithError("store not written");
    return;
  }
  for (auto _ : state)
    ListBox(1, kList);
  CloseDisplay();
}

}  // namespace

BENCHMARK_CAPTURE(Scroll, one_row_pixels, false, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Scroll, one_row_text_rows, true, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Scroll, page_pixels, false, 24)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Scroll, page_text_rows, true, 24)->Unit(benchmark::kMicrosecond);
BENCHMARK(FirstDrawing)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
