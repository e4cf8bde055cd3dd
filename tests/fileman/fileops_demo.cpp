// A scripted headless run of the file operations in a window with a status
// line: the rename dialog (typed into and accepted), a rename onto a name
// that exists (refused), and a copy run whose progress the status line shows.
// Writes PNG snapshots into the output directory and prints what happened to
// the fixture tree; exit code 0 when the tree is as expected.
//
//   fileops_demo OUTPUT-DIRECTORY

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/settings.h"
#include "fileman/fileops.h"
#include "platform/dos.h"
#include "platform/dos_copy.h"
#include "platform/screen.h"
#include "platform/snapshot.h"
#include "toolkit/events.h"
#include "toolkit/fonts.h"
#include "toolkit/frames.h"
#include "toolkit/listbox.h"
#include "toolkit/msgbox.h"
#include "toolkit/regions.h"
#include "toolkit/textfield.h"

namespace fs = std::filesystem;

namespace {

// Shared by main, which sets up the region, and ShowStatus, which rewrites its label.
constexpr int kStatusRegion = 3;

// The keys serve the dialogs in the order main opens them, so a changed call order needs a changed
// script. First, three Backspaces turn "report 2026.txt" into "report 2026.", and "old" completes
// it. Then five Dels strip "notes" from "notes.txt", and the typed text makes "report 2026.old",
// which exists by then, so the rename is refused. The last name is for the new directory; the copy
// asks nothing and needs no keys.
const char* const kScript = R"(# The rename dialog comes up preset with the name
move 600 300
move 600 301
snap 1-rename.png
# Help over the dialog, then back
key F1
snap 1b-help.png
key Esc
key End
key Backspace
key Backspace
key Backspace
type old
snap 2-rename-typed.png
key Enter
# Renaming onto a name that exists
snap 3-rename-second.png
key Home
key Del
key Del
key Del
key Del
key Del
type report 2026
key End
key Backspace
key Backspace
key Backspace
type old
key Enter
snap 4-refused.png
key Enter
# A new directory
type new folder
snap 6-new-directory.png
key Enter
wait 0.5
)";

void SetRegion(int n, int x1, int y1, int x2, int y2, int k, std::string label = "",
               int value = 0) {
  HitRegion& r = g_overlay.regions[size_t(n)];
  // Clearing the whole region first keeps fields that are not set here from carrying over an
  // earlier use.
  r = HitRegion{};
  r.x1 = int16_t(x1);
  r.y1 = int16_t(y1);
  r.x2 = int16_t(x2);
  r.y2 = int16_t(y2);
  r.button = 1;
  r.action = 4;
  r.kind = int16_t(k);
  r.label = std::move(label);
  r.value = int16_t(value);
  r.redraw = 1;
}

// Passed to the status hook as its context pointer, so it must outlive the file operations.
struct Demo {
  fs::path out;
  bool snapped_progress = false;
};

void ShowStatus(std::string_view text, void* context) {
  auto& demo = *static_cast<Demo*>(context);
  HitRegion& status = g_overlay.regions[size_t(kStatusRegion)];
  status.label = std::string(text);
  status.redraw = 1;
  // The event poll gives the toolkit a chance to redraw the status line before the snapshot below
  // is taken.
  PollEvent(3);
  // Matches a text such as "Copying second.bin (2 of 3, 33%)...". The flag limits this to one
  // snapshot, though many progress texts for the second file may match.
  if (!demo.snapped_progress && text.find("(2 of 3") != std::string_view::npos) {
    demo.snapped_progress = true;
    WriteSurfacePng((demo.out / "5-progress.png").string());
  }
}

// Device and inode keep their default values, and anything but a regular file gets size 0.
FileOpEntry Entry(const fs::path& dir, const std::string& name, bool marked) {
  FileOpEntry entry;
  entry.host_name = name;
  entry.shown_name = name;
  entry.marked = marked;
  std::error_code error;
  entry.size = fs::is_regular_file(dir / name) ? int64_t(fs::file_size(dir / name, error)) : 0;
  return entry;
}

// The result ends in a backslash, the form in which the requests and the program directory are
// given. A path that has no DOS form falls back to the root of C.
std::string Dos(const fs::path& host) {
  Result<std::string> dos = DosPathOfHost(host.string());
  std::string text = dos.ok() ? dos.value : std::string("C:\\");
  if (text.back() != '\\') text += '\\';
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: fileops_demo OUTPUT-DIRECTORY\n");
    return 2;
  }
  Demo demo;
  // Made absolute before the chdir below, which would give a relative argument another meaning.
  demo.out = fs::absolute(argv[1]);
  std::error_code error;
  // Whatever the output directory already holds is deleted, so it must not be one with other
  // contents.
  fs::remove_all(demo.out, error);
  fs::create_directories(demo.out / "tree" / "src");
  fs::create_directories(demo.out / "tree" / "dst");
  const fs::path src = demo.out / "tree" / "src";
  std::ofstream(src / "report 2026.txt") << "the report";
  std::ofstream(src / "notes.txt") << "notes";
  // Three equal files of 30 MiB give the copy run enough work for progress to show, and the second
  // one starts at about a third of the bytes.
  std::ofstream(src / "big one.bin") << std::string(30u << 20, 'b');
  std::ofstream(src / "second.bin") << std::string(30u << 20, 's');
  std::ofstream(src / "third.bin") << std::string(30u << 20, 't');
  const fs::path script = demo.out / "script.txt";
  std::ofstream(script) << kScript;
  unsetenv("ORVANE_DRIVES");
  // As under the shell, the program directory is the current one (the help
  // file is found there).
  if (chdir(ORVANE_BUILD_DATA) != 0) return 1;
  // Video and input are chosen through the environment, so both variables are set before the
  // display is opened.
  setenv("ORVANE_VIDEO", "headless", 1);
  setenv("ORVANE_INPUT", script.c_str(), 1);
  if (!SetGraphicsMode()) {
    std::fprintf(stderr, "fileops_demo: no display\n");
    return 1;
  }
  g_settings.program_directory = Dos(ORVANE_BUILD_DATA);
  SetFontDirectory(g_settings.program_directory);
  RegisterMsgboxHooks();
  RegisterTextFieldHooks();
  RegisterListBoxHooks();
  PollEvent(1);

  FillBox(0, 0, 639, 479, RoleColour(role::kMainBackground));
  ClearOverlay();
  SetRegion(0, 50, 15, 594, 34, kind::kTitleBar, "F i l e   M a n a g e r", 1);
  SetRegion(1, 50, 35, 594, 447, kind::kWindowBackground);
  SetRegion(2, 54, 20, 598, 451, kind::kShadow);
  SetRegion(kStatusRegion, 56, 424, 588, 442, kind::kStatusBar, "3 file(s)");
  PollEvent(3);

  FileOpHooks hooks;
  hooks.show_status = ShowStatus;
  hooks.context = &demo;
  // Escape is never reported, so the copy can end early only through an error.
  hooks.escape_pressed = [](void*) { return false; };
  FileOpRequest request;
  request.source_path = Dos(src);
  request.target_path = Dos(demo.out / "tree" / "dst");
  request.entries = {Entry(src, "report 2026.txt", true)};
  FileOpOutcome renamed = FileOperation(kRenameOperation, request, hooks);
  request.entries = {Entry(src, "notes.txt", true)};
  FileOpOutcome refused = FileOperation(kRenameOperation, request, hooks);

  // The request still carries the notes.txt entry; the new directory's name comes from the script,
  // not from the entries.
  FileOpOutcome made = FileOperation(kMakeDirectoryOperation, request, hooks);

  // With the copy question left on, a dialog would wait for a key after the script has run out.
  request.confirm_copy = false;
  request.entries = {Entry(src, "big one.bin", true), Entry(src, "second.bin", true),
                     Entry(src, "third.bin", true)};
  FileOpOutcome copied = FileOperation(kCopyOperation, request, hooks);

  // The outcomes alone are not enough: the tree must show the renamed file, the untouched
  // notes.txt and a third copy of full size, and the progress snapshot must have been taken.
  bool ok = renamed == FileOpOutcome::kDone && refused == FileOpOutcome::kAborted &&
            made == FileOpOutcome::kDone && fs::is_directory(src / "new folder") &&
            copied == FileOpOutcome::kDone && fs::exists(src / "report 2026.old") &&
            !fs::exists(src / "report 2026.txt") && fs::exists(src / "notes.txt") &&
            fs::file_size(demo.out / "tree" / "dst" / "third.bin", error) == (30u << 20) &&
            demo.snapped_progress;
  std::printf("renamed %d refused %d copied %d: %s\n", int(renamed), int(refused), int(copied),
              ok ? "as expected" : "NOT as expected");
  // Removes the large fixture files but leaves the snapshots and the script for inspection.
  fs::remove_all(demo.out / "tree", error);
  return ok ? 0 : 1;
}
