/*
 * Takes the program from its entry to the running desktop and ends it again. StartShell opens the
 * display, reads the configuration, connects the toolkit, loads the start font and hands over to
 * RunDesktop; the order matters, because the directories that the later steps use come from the
 * settings just read. Warnings met on the way collect in g_startup until ShowStartupWarnings takes
 * them out. Fatal conditions end in EndWithFatalMessage, which does not return, so its callers
 * have no code for carrying on. EndSession tidies up both at an ordinary end and after a fatal
 * toolkit error.
 */
#include "shell/startup.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>

#include "assoc/store.h"
#include "common/text_file.h"
#include "platform/display.h"
#include "platform/dos.h"
#include "platform/dos_work.h"
#include "platform/input.h"
#include "platform/screen.h"
#include "shell/desktop.h"
#include "toolkit/fonts.h"
#include "toolkit/frames.h"
#include "toolkit/help.h"
#include "toolkit/icons.h"
#include "toolkit/msgbox.h"
#include "toolkit/overlays.h"
#include "toolkit/toolkit.h"

StartupState g_startup;

namespace {

constexpr std::string_view kProductName = "Orvane!";

std::string Upper(std::string_view text) {
  std::string result(text);
  // toupper takes values in the range of unsigned char, and a plain char above 127 may be
  // negative, hence the inner cast.
  for (char& c : result)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return result;
}

// Without a display nothing can show text cells; the lines go to standard
// output as text mode would send them.
void PrintPlainLine(std::string_view line) {
  if (DisplayIsOpen()) {
    PrintLine(line);
  } else {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
  }
}

// The product name, its letters in colours 12, 13, 14, 15, 12, ...
void PrintProductName() {
  if (!DisplayIsOpen()) {
    std::fwrite(kProductName.data(), 1, kProductName.size(), stdout);
    return;
  }
  for (size_t n = 0; n < kProductName.size(); ++n) {
    SetTextColour(12 + static_cast<int>(n % 4));
    PrintText(kProductName.substr(n, 1));
  }
  // Text printed next would otherwise keep the colour of the last letter: the "!" is letter 6, so
  // 12 + 6 % 4 = 14.
  SetTextColour(7);
}

// Prints the message lines on the text screen, each on lines of its own.
void PrintMessageLines(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    // An empty line comes back as one empty part, so blank lines inside a message survive the
    // wrapping.
    for (const std::string& part : WrapMessageLine(line, kMessageColumns))
      PrintLine(part);
  }
}

// Fonts named in "graphics.ini" that cannot be loaded: wherever they are
// assigned the start font stands in, which the user is told once.
std::vector<std::string> UnloadableAssignedFonts() {
  std::vector<std::string> warnings, tried;
  for (const std::string& name : g_settings.font_names) {
    const std::string upper = Upper(name);
    if (name.empty() || upper == kStartFontName) continue;
    // Several slots may name one font, perhaps in different case. Comparing capitals gives one
    // trial, and at most one warning, per font.
    if (std::find(tried.begin(), tried.end(), upper) != tried.end()) continue;
    tried.push_back(upper);
    if (LoadFont(name) != DosError::kNone) {
      warnings.push_back("the font " + name + " is missing or damaged; " +
                         std::string(kStartFontName) + " is used in its place");
    }
  }
  // The trials above went through LoadFont as well, so the start font is loaded again last. With
  // nothing tried it is still the loaded one.
  if (!tried.empty()) LoadFont(kStartFontName);
  return warnings;
}
}  // namespace

// Cuts greedily at the last blank that fits and drops that blank. With width 10, "hello brave
// world" becomes "hello", "brave" and "world"; with width 11 the blank at index 11 is found and
// the parts are "hello brave" and "world". The width must be at least 1, since each pass has to
// shorten the line.
std::vector<std::string> WrapMessageLine(std::string_view line, size_t width) {
  std::vector<std::string> parts;
  while (line.size() > width) {
    size_t cut = line.rfind(' ', width);
    // No blank to cut at, or just one at the very front, which would give an empty part: the word
    // is split at the full width and no character is dropped.
    if (cut == std::string_view::npos || cut == 0) {
      parts.emplace_back(line.substr(0, width));
      line.remove_prefix(width);
      continue;
    }
    parts.emplace_back(line.substr(0, cut));
    line.remove_prefix(cut + 1);
  }
  parts.emplace_back(line);
  return parts;
}

void EndWithFatalMessage(const std::vector<std::string>& lines, int exit_code, bool wait_for_key) {
  // Noted before SetTextMode below, because afterwards the mode no longer tells where the message
  // was first shown.
  bool on_graphics_screen = DisplayIsOpen() && InGraphicsMode();
  if (DisplayIsOpen()) {
    PrintMessageLines(lines);
  } else {
    // Standard output gets the lines unwrapped, and wait_for_key has no effect without a display.
    for (const std::string& line : lines)
      PrintPlainLine(line);
  }
  if (DisplayIsOpen()) {
    if (wait_for_key) WaitKey();
    SetTextMode();
    // The text screen (and with it the terminal) gets the message too.
    if (on_graphics_screen) PrintMessageLines(lines);
  }
  std::fflush(stdout);
  ExitProgram(exit_code);
}

void EndWithConfigError(const ConfigReport& report) {
  // The cases that report an error need no break, as EndWithFatalMessage does not return. Only a
  // missing main configuration gives a code other than 0.
  switch (report.status) {
    case ConfigStatus::kOk:
      break;
    case ConfigStatus::kMainConfigMissing:
      EndWithFatalMessage({"Error--Orvane! could not load ORVANE.INI.-----",
                           "---------It must be in the DOS search path.-------",
                           "-------Fatal Error(10), press any key to exit.----"},
                          10);
    case ConfigStatus::kNeedsConversion:
      EndWithFatalMessage({"Error: This INI file must be converted to be used with Orvane 1.3",
                           " Use the OV12TO13.EXE utility for this."},
                          0);
    case ConfigStatus::kBadIniFile:
      EndWithFatalMessage({"Error in INI file."}, 0);
    case ConfigStatus::kToolkitConfigMissing:
      EndWithFatalMessage({"Error:  Could not find " + std::string("graphics.ini") + "."}, 0,
                          false);
    case ConfigStatus::kNoWorkDirectory:
      EndWithFatalMessage({"Error--Orvane! cannot write its temporary files in " +
                           g_settings.work_directory + " or in TEMP."},
                          0);
    case ConfigStatus::kMenusNotExtracted:
      EndWithFatalMessage(
          {"Error--Orvane! could not write the Start-menu file " + report.failed_file + " (error " +
               std::to_string(ErrorNumber(report.error)) + ").",
           "Is the work directory full? ORVANE.INI was left as it was."},
          0);
  }
  ExitProgram(0);
}

void RemoveLeftovers() {
  std::vector<std::string> directories;
  auto add = [&](std::string directory) {
    if (directory.empty()) return;
    for (const std::string& known : directories) {
      // The comparison ignores case but is otherwise textual, so a directory written with and
      // without its final backslash counts as two.
      if (Upper(known) == Upper(directory)) return;
    }
    directories.push_back(std::move(directory));
  };
  auto directory_of = [](const std::string& file) {
    // The separator stays in the result: "C:\OV\A.INI" gives "C:\OV\" and "C:A.INI" gives "C:". A
    // bare name gives an empty string, which add skips.
    size_t cut = file.find_last_of("\\:");
    return cut == std::string::npos ? std::string() : file.substr(0, cut + 1);
  };
  add(g_settings.program_directory);
  add(directory_of(g_config.main_config_file));
  add(directory_of(g_config.toolkit_config_file));
  add(g_settings.work_directory);
  for (const std::string& directory : directories)
    RemoveLeftoverTemporaries(directory);
}

void ShowBanner() {
  std::string drawing = FindFileOnPath("orvane.drw");
  Result<TextReader> opened =
      drawing.empty() ? Result<TextReader>::Fail(DosError::kFileNotFound) : OpenTextFile(drawing);
  // A drawing that was not found and one that cannot be opened both end in the text banner below.
  if (opened.ok()) {
    // The pen moves without changing the screen by setting a pixel to its
    // own colour; the picture starts in colour 0.
    SetPixel(170, 70, ReadPixel(170, 70));
    Draw("c0");
    Draw(ReadItem(opened.value));
    SetTextColour(7);
    SetTextPosition(18, 35);
    PrintText("Version 1.8f");
    SetTextPosition(20, 36);
    // A message that follows the banner starts on a line of its own.
    PrintLine("Build 10.19");
    return;
  }
  SetTextPosition(1, 1);
  PrintProductName();
  SetTextColour(7);
  PrintLine(" v1.8f");
  PrintLine("");
  PrintLine(" B10.19");
  PrintLine("");
  PrintLine("Loading. . . . .");
}

void ShowAboutText() {
  // A display that is already open is used as it is; opening one is tried only otherwise. If that
  // fails too, the print helpers fall back to standard output.
  if (DisplayIsOpen() || OpenDisplay()) {
    SetTextMode();
    SetTextColour(7);
  }
  PrintProductName();
  PrintPlainLine("");
  for (std::string_view line : {
           "Version 1.8f",
           "Build 10.19",
           " A graphical DOS menu shell with a Start button, a Start menu and quick-access "
           "buttons.",
           " Includes File Manager, file associations, password restriction,",
           "   user-defined icons, customisable color scheme, and on-line help.",
           " This menu program uses NO memory while running an application!",
           "   All applications are run via a temp. batch file.",
           "Requires a 286, a VGA screen, and a mouse (with DOS driver installed)",
           "Recommended: 486DX/33, VGA color, 512k disk-cache /w write caching",
       }) {
    PrintPlainLine(line);
  }
  std::fflush(stdout);
}

void LoadStartFont(std::string_view font_name) {
  std::string name = font_name.empty() ? std::string(kStartFontName) : std::string(font_name);
  SetFontDirectory(g_settings.program_directory);
  // Runs at most twice: once for the named font, once for the start font. Ending relies on
  // kStartFontName being in capitals, since the test below compares it with a capitalised name.
  for (;;) {
    // A font is a file of the program directory: a name with a path in it
    // counts as missing, and so does a font that cannot be loaded.
    bool present = IsBareName(name) && FileExists(g_settings.program_directory + name);
    if (present && LoadFont(name) == DosError::kNone) break;
    if (Upper(name) != kStartFontName) {
      name = std::string(kStartFontName);
      continue;
    }
    // The start font itself has failed here. Absent and present but unloadable get different
    // messages, the second with the toolkit's reason, and the same exit code 9.
    if (!present) {
      EndWithFatalMessage(
          {"Could not find " + g_settings.program_directory + std::string(kStartFontName),
           "Error--this program requires the file ORVANE.OVF to be----------",
           "-----in the DOS search path, or in the current directory.---------",
           "-------Fatal Error(9), press any key to exit.---------------------"},
          9);
    }
    EndWithFatalMessage({"Error--" + g_settings.program_directory + std::string(kStartFontName) +
                             " could not be loaded: " + g_fonts.last_message,
                         "-------Fatal Error(9), press any key to exit.---------------------"},
                        9);
  }
  g_config.loaded_font = Upper(name);
}

void EndSession(bool end_program) {
  WriteToolkitConfig();
  DiscardAllScreenImages();
  DiscardAllOverlays();
  // With an empty directory the names below would be relative and the deletions would hit the
  // current directory.
  if (!g_settings.work_directory.empty()) {
    DeleteFile(g_settings.work_directory + "ico.tmp");
    DeleteMatching(g_settings.work_directory, "ovscr00?.bin");
    DeleteMatching(g_settings.work_directory, "*.ovm");
  }
  if (end_program) ExitProgram(0);
}

void StartShell(std::string_view command_tail) {
  ReserveAssocIndex();
  g_config.help_file_name = "orvane.hlp";
  g_config.toolkit_config_name = "graphics.ini";

  // The about text reads no file and needs no graphics.
  if (command_tail.find_first_not_of(' ') != std::string_view::npos) {
    ShowAboutText();
    ExitProgram(0);
  }

  if (!OpenDisplay() || !SetGraphicsMode()) {
    EndWithFatalMessage({"Error--Orvane! requires a VGA screen.-------------",
                         "-------Fatal Error(8), press any key to exit.--------"},
                        8);
  }

  // While this file is in the current directory the start does not count as a fresh one: the
  // banner is left out, and so is the trial of the assigned fonts further down.
  if (!FileExists("ovheltmp.bat")) ShowBanner();

  ConfigReport report = ReadMainConfig();
  // The test is needed because EndWithConfigError ends the program for every status, kOk included.
  if (report.status != ConfigStatus::kOk) EndWithConfigError(report);
  RemoveLeftovers();
  NoteStartupWarnings(report.warnings);
  for (int slot = 0; slot < kFontSlotCount; ++slot) {
    SetFontAssignment(slot, g_settings.font_names[slot]);
  }
  ConnectToolkit();
  LoadStartFont();
  // Has to follow LoadStartFont: the trials use the font directory, and their warnings promise a
  // start font that is known to load.
  if (!FileExists("ovheltmp.bat")) NoteStartupWarnings(UnloadableAssignedFonts());
  RunDesktop();
}

void ConnectToolkit() {
  SetFontDirectory(g_settings.program_directory);
  SetIconDirectory(g_settings.program_directory);
  SetHelpFileName(g_config.help_file_name);
  // Set before StartToolkit, so that the tidying-up is already in place while the toolkit starts.
  SetFatalErrorHook(&EndAfterToolkitError);
  StartToolkit();
}

void EndAfterToolkitError(const std::string& message) {
  // The flag goes up before EndSession runs. If the tidying-up raises a fatal error of its own,
  // this function is entered again, skips EndSession and goes straight to the message instead of
  // recursing.
  if (!g_startup.ending_after_error) {
    g_startup.ending_after_error = true;
    EndSession(false);
  }
  EndWithFatalMessage({message}, kToolkitFatalExitCode, false);
}

void NoteStartupWarnings(const std::vector<std::string>& warnings) {
  for (const std::string& warning : warnings) {
    // "||" breaks the line of the message box; on one line it is a blank.
    std::string line = warning;
    // Searching on from the replaced spot is enough, as the blank put there cannot start a new
    // "||". "a||b" becomes "a b".
    for (size_t at = line.find("||"); at != std::string::npos; at = line.find("||", at))
      line.replace(at, 2, " ");
    std::fprintf(stderr, "Orvane: %s\n", line.c_str());
    // The unchanged text is kept, because the message box still needs its "||" breaks.
    g_startup.pending_warnings.push_back(warning);
  }
  std::fflush(stderr);
}

void ShowStartupWarnings() {
  std::vector<std::string> warnings;
  // Swapping empties the shared list before the first box opens, so a second call does not repeat
  // these warnings, and one noted meanwhile waits for the next call.
  warnings.swap(g_startup.pending_warnings);
  const size_t shown = std::min(warnings.size(), kShownStartupWarnings);
  for (size_t n = 0; n < shown; ++n)
    MessageBox("Start-up: " + warnings[n], kMessageKind);
  // Five warnings give three boxes and then one that speaks of 2 more.
  if (warnings.size() > shown) {
    MessageBox(std::to_string(warnings.size() - shown) +
                   " more start-up warnings were written to standard error.",
               kMessageKind);
  }
}
