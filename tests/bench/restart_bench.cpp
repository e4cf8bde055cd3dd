// A restart of the shell after a program ran: from starting `ovshell` in
// resume mode (the batch file in the current directory, the resume file, the
// menu files and the saved "PAGE2DSK" set of the previous run) to the
// desktop fully drawn. The shell runs headless on a scratch copy of the
// installation, driven by a script that ends at its first poll after the
// desktop is up (exit code 99).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/session.h"
#include "toolkit/overlays.h"

namespace fs = std::filesystem;

namespace {

// Long enough for the start-up to finish: the desktop is drawn before the
// script runs out and the shell ends at its next poll.
#ifndef SCRIPT_TEXT
#define SCRIPT_TEXT "wait 0.05\n"
#endif

struct Scratch {
  fs::path dir;
  fs::path work;
  std::string script;
};

void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A previous run's state: one fresh start that quits leaves nothing behind,
// so the saved state is written here as that run would have left it.
void PrepareResume(const Scratch& scratch) {
  WriteText(scratch.dir / "ovheltmp.bat",
            "@echo off\r\ncall true\r\ncall \r\ncall \r\nC:\r\ncd \\\r\norvane\r\n");
  std::string rsm = "C:\\work\\\r\n 1 \r\n";
  for (int n = 0; n < 14; ++n)
    rsm += " 0 \r\n";
  WriteText(scratch.dir / "Page2Dsk.rsm", rsm);
  WriteText(scratch.work / "0.ovm", "Terminal,sh,,,,,,,, 1 ,\r\nTools,,,,,,,,, 0 ,\r\n");
  WriteText(scratch.work / "B.ovm", "Calculator,bc,,,,,,,, 1 ,\r\n");
  fs::copy_file(scratch.dir / "PAGE2DSK.gmt.saved", scratch.work / "PAGE2DSK.gmt",
                fs::copy_options::overwrite_existing);
  fs::copy_file(scratch.dir / "PAGE2DSK.gxt.saved", scratch.work / "PAGE2DSK.gxt",
                fs::copy_options::overwrite_existing);
}

Scratch MakeScratch() {
  Scratch scratch;
  const char* tmp = std::getenv("TMPDIR");
  scratch.dir = fs::path(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") / "orvane-restart-bench";
  fs::remove_all(scratch.dir);
  scratch.work = scratch.dir / "work";
  fs::create_directories(scratch.work);
  fs::copy(ORVANE_BUILD_DATA, scratch.dir,
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  // The saved region set: its content does not matter, the desktop builds
  // its own regions after taking it up.
  WriteText(scratch.dir / "PAGE2DSK.gmt.saved", OverlayRegionsText(Overlay{}));
  WriteText(scratch.dir / "PAGE2DSK.gxt.saved", OverlayTablesText(Overlay{}));
  scratch.script = (scratch.dir / "restart.script").string();
  std::ofstream(scratch.script) << SCRIPT_TEXT;
  return scratch;
}

void RestartToDesktop(benchmark::State& state) {
  Scratch scratch = MakeScratch();
  setenv("ORVANE_VIDEO", "headless", 1);
  setenv("ORVANE_INPUT", scratch.script.c_str(), 1);
  setenv("ORVANE_DRIVES", ("C=" + scratch.dir.string()).c_str(), 1);
  setenv("TEMP", scratch.work.string().c_str(), 1);
  unsetenv("ORVANE_DISPLAY");
  for (auto _ : state) {
    state.PauseTiming();
    PrepareResume(scratch);
    state.ResumeTiming();
    int code = StartProgramAndWait({OVSHELL_PATH}, scratch.dir.string());
    if (code != 99) state.SkipWithError("ovshell did not end at the end of its script");
    state.PauseTiming();
    // A restart in resume mode 1 deletes the batch file and the resume file
    // and takes up the saved region set.
    if (fs::exists(scratch.dir / "ovheltmp.bat") || fs::exists(scratch.dir / "Page2Dsk.rsm") ||
        fs::exists(scratch.work / "PAGE2DSK.gmt"))
      state.SkipWithError("the shell did not come back in resume mode");
    state.ResumeTiming();
  }
  fs::remove_all(scratch.dir);
}
BENCHMARK(RestartToDesktop)->Unit(benchmark::kMillisecond);

// The floor: starting a plain empty program and waiting for it the same way.
void StartEmptyProgram(benchmark::State& state) {
  unsetenv("ORVANE_DISPLAY");
  for (auto _ : state) {
    if (StartProgramAndWait({EMPTY_PROGRAM_PATH}) != 0) state.SkipWithError("it did not run");
  }
}
BENCHMARK(StartEmptyProgram)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
