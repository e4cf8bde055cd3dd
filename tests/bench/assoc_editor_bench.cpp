// The association list on a full store (1,000 records): filling its list
// store from the records, drawing it and closing it again.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "assoc/editor.h"
#include "assoc/store.h"
#include "common/settings.h"
#include "platform/display.h"
#include "platform/dos.h"
#include "platform/screen.h"
#include "platform/script.h"
#include "toolkit/events.h"
#include "toolkit/fonts.h"
#include "toolkit/listbox.h"
#include "toolkit/msgbox.h"
#include "toolkit/textfield.h"

namespace {

namespace fs = std::filesystem;

// Measures one full opening of the list, with a script in place of the user. Building the store,
// the display and the hooks stays outside the timed loop, and so does loading the index.
void OpenAndCloseTheList(benchmark::State& state) {
  const char* tmp = std::getenv("TMPDIR");
  const fs::path dir = fs::path(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") /
                       ("orvane-assoc-editor-bench-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  for (const char* name : {"ORVANE.OVF", "AsoChoos.ovl"})
    fs::copy_file(fs::path(ORVANE_BUILD_DATA) / name, dir / name);
  {
    // The enclosing block closes this stream, so the records are on disk before LoadAssocIndex
    // reads them.
    std::ofstream out(dir / "newassoc.dat", std::ios::binary);
    for (int n = 0; n < kMaxAssocRecords; ++n) {
      ItemRecord record;
      record.text = {"Title " + std::to_string(n), "prog.exe", "c:\\tools\\", "%"};
      record.key = static_cast<int16_t>(2 * n + 2);
      ItemRecordBytes bytes = EncodeItemRecord(record);
      out.write(reinterpret_cast<const char*>(bytes.data()),
                static_cast<std::streamsize>(bytes.size()));
    }
  }
  // The temporary stream is closed at the end of the statement. Its single Esc key is what closes
  // the list again.
  std::ofstream(dir / "script.txt") << "key Esc\n";
  setenv("ORVANE_DRIVES", ("C=" + dir.string()).c_str(), 1);
  unsetenv("ORVANE_INPUT");
  ResetDosState();
  LoadDriveMap();
  g_settings.program_directory = "C:\\";
  g_settings.work_directory = "C:\\";
  OpenHeadlessDisplayForTest();
  SetGraphicsMode();
  SetFontDirectory("C:\\");
  RegisterMsgboxHooks();
  RegisterTextFieldHooks();
  RegisterListBoxHooks();
  ResetAssocIndex();
  // No ext.dat was written above; loading with mode 3 creates it empty.
  if (LoadAssocIndex(3) != DosError::kNone) state.SkipWithError("the store did not load");
  for (auto _ : state) {
    // The script is started anew for each pass, because ShowAssocList needs a fresh Esc to return.
    // Reading it is therefore part of the measured time.
    if (!StartScript((dir / "script.txt").string(), 0)) state.SkipWithError("no script");
    ShowAssocList();
  }
  CloseDisplay();
  fs::remove_all(dir);
}
BENCHMARK(OpenAndCloseTheList)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
