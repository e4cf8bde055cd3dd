/*
 * Checks start-up and shutdown of the shell at two levels. The Startup tests call the shell's
 * functions inside the test process and then look at screen cells, pixels, global settings and
 * files. The Ovshell tests start the built program through a system shell, feed it a key script
 * and judge it by exit code, captured output and the files it leaves behind. Both work in the
 * fixture's directories, so files have to be in place before the call or run that reads them. A
 * desktop run needs both the default configuration and a start font, and the fatal-error tests get
 * their exit codes by leaving one of these out.
 */
#include "shell/startup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/screen.h"
#include "shell_fixture.h"
#include "toolkit/frames.h"
#include "toolkit/overlays.h"

namespace {

// Builds the smallest font the tests treat as valid: four header lines, then one identical glyph
// line for each code from 32 to 126, 95 in all. The second header line is what the font test later
// expects as the loaded description. Other tests write the first header line alone to get a font
// that fails to load.
std::string TestFont() {
  std::string text = "OrvaneFont\r\nTest font\r\n 0 \r\n 0 \r\n";
  for (int code = 32; code <= 126; ++code)
    text += "r5, 6 \r\n";
  return text;
}

// Reads text back from the screen cell by cell. Rows and columns count from 1: the build line read
// here at row 20, column 36 appears in a text dump at index 19 after 35 spaces.
std::string CellText(int row, int column, int length) {
  std::string text;
  for (int n = 0; n < length; ++n)
    text += static_cast<char>(ReadCell(row, column + n));
  return text;
}

class Startup : public ShellTest {};

TEST_F(Startup, BannerWithoutDrawingFilePrintsTheTextBanner) {
  SetGraphicsMode();
  ShowBanner();
  EXPECT_EQ(CellText(1, 1, 13), "Orvane! v1.8f");
  EXPECT_EQ(CellText(3, 1, 7), " B10.19");
  EXPECT_EQ(CellText(5, 1, 16), "Loading. . . . .");
}

TEST_F(Startup, BannerDrawsTheDrawingFileFromItsCorner) {
  SetGraphicsMode();
  // Colour 5 covers the whole screen first, so a pixel that still reads 5 was not touched by the
  // drawing.
  FillBox(0, 0, 639, 479, 5);
  // The expected pixels trace the first line: starting at (170, 70), r10 draws right to x 180 in
  // colour 0, c4 switches to colour 4, and d3 draws down to (180, 73). The text after the comma
  // and the second line must not disturb this.
  WriteHostFile(prog_ / "orvane.drw", "r10c4d3,ignored\r\nsecond line\r\n");
  ShowBanner();
  EXPECT_EQ(ReadPixel(169, 70), 5);
  EXPECT_EQ(ReadPixel(170, 70), 0);
  EXPECT_EQ(ReadPixel(179, 70), 0);
  EXPECT_EQ(ReadPixel(180, 73), 4);
  EXPECT_EQ(ReadPixel(181, 70), 5);
  EXPECT_EQ(CellText(18, 35, 12), "Version 1.8f");
  EXPECT_EQ(CellText(20, 36, 11), "Build 10.19");
  EXPECT_NE(CellText(1, 1, 7), "Orvane!");
}

TEST_F(Startup, MessageLinesWrapBetweenWords) {
  struct Case {
    std::string line;
    size_t width;
    std::vector<std::string> parts;
  };
  // Width 9 splits "three four" because it needs 10 characters. A word longer than the width is
  // cut into full pieces, and its remainder stays alone if the next word does not fit: "mnop qr"
  // needs 7 of 6. In the last case the path plus " or" takes 22 of 24 characters, so " in" would
  // reach 25 and moves to the next line.
  const std::vector<Case> cases = {
      {"short line", 20, {"short line"}},
      {"", 20, {""}},
      {"one two three four", 9, {"one two", "three", "four"}},
      {"exactly nine", 12, {"exactly nine"}},
      {"abcdefghijklmnop qr", 6, {"abcdef", "ghijkl", "mnop", "qr"}},
      {"could not write C:\\a\\very\\long\\path or in TEMP.",
       24,
       {"could not write", "C:\\a\\very\\long\\path or", "in TEMP."}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.line);
    EXPECT_EQ(WrapMessageLine(test.line, test.width), test.parts);
  }
}

TEST_F(Startup, StartFontIsLoadedFromTheProgramDirectoryFallingBackToTheStartFont) {
  g_settings.program_directory = "C:\\prog\\";
  WriteHostFile(prog_ / "ORVANE.OVF", TestFont());
  WriteHostFile(prog_ / "BROKEN.OVF", "OrvaneFont\r\n");
  // An empty name, another letter case, a missing file, a broken file and a name with a parent
  // path must all end with the same start font.
  for (const char* chosen : {"", "orvane.ovf", "MISSING.OVF", "BROKEN.OVF", "..\\ORVANE.OVF"}) {
    SCOPED_TRACE(chosen);
    // Cleared in each round, so the name left by the previous round cannot satisfy the check.
    g_config.loaded_font.clear();
    LoadStartFont(chosen);
    EXPECT_EQ(g_config.loaded_font, "ORVANE.OVF");
    EXPECT_EQ(g_fonts.loaded.description, "Test font");
  }
}

TEST_F(Startup, EndSessionRemovesTheRunsTemporariesOnly) {
  UseFixture("default");
  ASSERT_EQ(ReadMainConfig().status, ConfigStatus::kOk);
  for (const char* name : {"ico.tmp", "ovscr001.bin", "ovscr005.bin", "B.ovm"}) {
    WriteHostFile(temp_ / name, "x");
  }
  // Near misses that must survive: a screen file numbered 010 beside the removed 001 and 005, an
  // unrelated file, and a name that differs from ico.tmp only in the dot.
  for (const char* name : {"ovscr010.bin", "keep.txt", "icoXtmp"})
    WriteHostFile(temp_ / name, "x");
  // A screen image and a hit-region set the toolkit still keeps.
  SetGraphicsMode();
  ASSERT_EQ(ScreenImage("under.tmp", 1, 0, 0, 20, 20), DosError::kNone);
  ASSERT_EQ(MouseOverlay("DIALOG", 1), DosError::kNone);
  // Changed in memory only, so finding it in graphics.ini afterwards proves that EndSession wrote
  // the settings out.
  g_settings.colours[0] = 6;
  EndSession(false);
  EXPECT_FALSE(SavedOverlayExists("DIALOG"));
  std::set<std::string> left;
  for (const fs::directory_entry& entry : fs::directory_iterator(temp_)) {
    left.insert(entry.path().filename().string());
  }
  EXPECT_EQ(left, (std::set<std::string>{"ovscr010.bin", "keep.txt", "icoXtmp"}));
  // Four empty lines take 8 characters and the first colour line, " 6 " with its line end, takes
  // 5, which makes the 13 compared here.
  EXPECT_EQ(ReadHostFile(prog_ / "graphics.ini").substr(0, 13), "\r\n\r\n\r\n\r\n 6 \r\n");
  EXPECT_TRUE(fs::exists(prog_ / "orvane.ini"));
}

// ---- The program itself ------------------------------------------------------

struct RunOutcome {
  // Starts at -1, which no exit status read back from the shell can equal.
  int exit_code = -1;
  std::string output;
};

class Ovshell : public ShellTest {
 protected:
  // Runs ovshell in the program directory with drive C on the test root.
  // video: "headless", or "" for no display at all.
  // script: input script lines, or none.
  RunOutcome Run(const std::string& arguments, const std::string& video = "headless",
                 const std::string& script = "") {
    std::string input;
    if (!script.empty()) {
      WriteHostFile(root_ / "input.txt", script);
      input = " ORVANE_INPUT='" + (root_ / "input.txt").string() + "'";
    }
    // The env options drop display and input settings inherited from the developer's session, so
    // only the values passed here count. A hanging program is stopped after 60 seconds. The
    // arguments are not quoted, so the shell splits them at spaces. Output, exit code and script
    // lie in root_, which keeps them out of the listings that tests make of prog_ and temp_.
    std::string command =
        "cd '" + prog_.string() +
        "' && /usr/bin/timeout 60 /usr/bin/env -u ORVANE_DISPLAY -u ORVANE_INPUT" +
        " -u DISPLAY -u WAYLAND_DISPLAY -u ORVANE_VIDEO" + input +
        (video.empty() ? "" : " ORVANE_VIDEO=" + video) + " ORVANE_DRIVES='C=" + root_.string() +
        "' TEMP='" + temp_.string() + "' PATH=/usr/bin:/bin '" + OVSHELL_PATH + "' " + arguments +
        " >'" + (root_ / "out.txt").string() + "' 2>&1; echo $? >'" + (root_ / "rc.txt").string() +
        "'";
    // This is the status of the final echo, not of the program, so it is 0 even when ovshell
    // fails. The program's own code travels through rc.txt.
    EXPECT_EQ(std::system(command.c_str()), 0);
    RunOutcome outcome;
    outcome.exit_code = std::atoi(ReadHostFile(root_ / "rc.txt").c_str());
    outcome.output = ReadHostFile(root_ / "out.txt");
    return outcome;
  }

  // Looks for the lines in the given order and allows other output between them. Only the end of a
  // line is anchored, so a match may begin in the middle of one. A failed assertion leaves this
  // helper but not the calling test.
  static void ExpectLines(const std::string& output, const std::vector<std::string>& lines) {
    size_t from = 0;
    for (const std::string& line : lines) {
      size_t at = output.find(line + "\n", from);
      ASSERT_NE(at, std::string::npos) << "missing: " << line << "\nin:\n" << output;
      from = at + line.size();
    }
  }
};

TEST_F(Ovshell, AnyArgumentPrintsTheAboutTextWithoutReadingAFile) {
  // The empty value runs without any display and must still succeed, so the text has to be printed
  // before the display is required.
  for (const char* video : {"headless", ""}) {
    SCOPED_TRACE(video);
    RunOutcome run = Run("anything", video);
    EXPECT_EQ(run.exit_code, 0);
    ExpectLines(run.output,
                {"Version 1.8f", "Build 10.19",
                 " Includes File Manager, file associations, password restriction,",
                 "   user-defined icons, customisable color scheme, and on-line help.",
                 " This menu program uses NO memory while running an application!",
                 "   All applications are run via a temp. batch file.",
                 "Requires a 286, a VGA screen, and a mouse (with DOS driver installed)",
                 "Recommended: 486DX/33, VGA color, 512k disk-cache /w write caching"});
    EXPECT_NE(run.output.find("Orvane!"), std::string::npos);
  }
}

// The configuration is missing here too, yet the code is 8 and not 10: the display check comes
// first.
TEST_F(Ovshell, WithoutADisplayEndsWithCodeEight) {
  RunOutcome run = Run("", "");
  EXPECT_EQ(run.exit_code, 8);
  ExpectLines(run.output, {"Error--Orvane! requires a VGA screen.-------------",
                           "-------Fatal Error(8), press any key to exit.--------"});
}

// No font is present either, so code 10 instead of 9 shows that the configuration is read before
// the start font is required.
TEST_F(Ovshell, WithoutTheMainConfigurationEndsWithCodeTen) {
  RunOutcome run = Run("");
  EXPECT_EQ(run.exit_code, 10);
  ExpectLines(run.output, {"Error--Orvane! could not load ORVANE.INI.-----",
                           "---------It must be in the DOS search path.-------",
                           "-------Fatal Error(10), press any key to exit.----"});
}

TEST_F(Ovshell, WithoutTheStartFontEndsWithCodeNine) {
  UseFixture("default");
  RunOutcome run = Run("");
  EXPECT_EQ(run.exit_code, 9);
  ExpectLines(run.output, {"Could not find C:\\prog\\ORVANE.OVF",
                           "Error--this program requires the file ORVANE.OVF to be----------",
                           "-----in the DOS search path, or in the current directory.---------",
                           "-------Fatal Error(9), press any key to exit.---------------------"});
}

TEST_F(Ovshell, AFatalMessageStandsOnItsOwnLineBelowTheBanner) {
  UseFixture("default");
  WriteHostFile(prog_ / "ORVANE.OVF", TestFont());
  WriteHostFile(prog_ / "orvane.drw", "r1\r\n");
  std::string ini = ReadHostFile(prog_ / "orvane.ini");
  size_t menus = ini.find("[0]");
  ASSERT_NE(menus, std::string::npos);
  // Renaming the first [0] section makes the configuration unusable while the file still exists,
  // so the run gets past the missing-file check and fails after the banner is drawn.
  WriteHostFile(prog_ / "orvane.ini", ini.replace(menus, 3, "[Z9]"));
  RunOutcome run = Run("", "headless", "wait 1\ntextdump cells.txt\nkey Enter\n");
  EXPECT_EQ(run.exit_code, 0) << run.output;
  std::string cells = ReadHostFile(root_ / "cells.txt");
  std::vector<std::string> rows;
  std::istringstream in(cells);
  // Trailing blanks are trimmed. For a blank row find_last_not_of gives npos, and adding 1 wraps
  // to 0, which leaves an empty string.
  for (std::string row; std::getline(in, row);)
    rows.push_back(row.substr(0, row.find_last_not_of(' ') + 1));
  ASSERT_GE(rows.size(), 21u) << cells;
  EXPECT_EQ(rows[19], std::string(35, ' ') + "Build 10.19");
  // Index 20 is screen row 21, directly below the banner's build line.
  EXPECT_EQ(rows[20], "Error in INI file.");
}

TEST_F(Ovshell, StartUpWarningsGoToStandardErrorAndAreShownOnTheDesktop) {
  UseFixture("default");
  WriteHostFile(prog_ / "ORVANE.OVF", TestFont());
  std::string graphics = ReadHostFile(prog_ / "graphics.ini");
  size_t colour = graphics.find(" 15 ");
  ASSERT_NE(colour, std::string::npos);
  // The replacement has the same length, so only the colour value changes, to one the program
  // warns about.
  WriteHostFile(prog_ / "graphics.ini", graphics.replace(colour, 4, " 99 "));
  // The message box holds the desktop: Esc alone does not quit.
  RunOutcome held = Run("", "headless", "wait 4\nkey Esc\n");
  // Code 99 is what a run returns here when its script ends with the message box still open.
  EXPECT_EQ(held.exit_code, 99) << held.output;
  EXPECT_NE(held.output.find("Orvane: colour of"), std::string::npos) << held.output;
  RunOutcome run = Run("", "headless", "wait 4\nkey Enter\nwait 1\nkey Esc\n");
  EXPECT_EQ(run.exit_code, 0) << run.output;
}

TEST_F(Ovshell, ADamagedStartButtonPictureIsReportedOnceAtAFreshStart) {
  UseFixture("default");
  WriteHostFile(prog_ / "ORVANE.OVF", TestFont());
  WriteHostFile(prog_ / "orvane2.drw", "IDRAW064024GGGG");
  RunOutcome held = Run("", "headless", "wait 4\nkey Esc\n");
  EXPECT_EQ(held.exit_code, 99) << held.output;
  EXPECT_NE(held.output.find("Orvane: orvane2.drw is damaged"), std::string::npos) << held.output;
  EXPECT_NE(held.output.find("its name. Delete the file"), std::string::npos) << held.output;
  // A single Enter is enough before Esc quits, so the damage is reported in one box only.
  RunOutcome run = Run("", "headless", "wait 4\nkey Enter\nwait 1\nkey Esc\n");
  EXPECT_EQ(run.exit_code, 0) << run.output;
  // The damaged picture must stay byte for byte as the user left it.
  EXPECT_EQ(ReadHostFile(prog_ / "orvane2.drw"), "IDRAW064024GGGG");
}

TEST_F(Ovshell, AnAssignedFontThatCannotBeLoadedIsReportedAtAFreshStart) {
  UseFixture("default");
  WriteHostFile(prog_ / "ORVANE.OVF", TestFont());
  WriteHostFile(prog_ / "BROKEN.OVF", "OrvaneFont\r\n");
  std::string graphics = ReadHostFile(prog_ / "graphics.ini");
  const size_t fonts = graphics.find("[FONTS]\r\n");
  ASSERT_NE(fonts, std::string::npos);
  // Skips the 9 characters of "[FONTS]" and its line end, to reach the first font entry. The
  // replacement then stops before that entry's own line end.
  const size_t first = fonts + 9;
  graphics.replace(first, graphics.find("\r\n", first) - first, "BROKEN.OVF");
  WriteHostFile(prog_ / "graphics.ini", graphics);
  RunOutcome held = Run("", "headless", "wait 4\nkey Esc\n");
  EXPECT_EQ(held.exit_code, 99) << held.output;
  EXPECT_NE(held.output.find("Orvane: the font BROKEN.OVF is missing or damaged"),
            std::string::npos)
      << held.output;
  RunOutcome run = Run("", "headless", "wait 4\nkey Enter\nwait 1\nkey Esc\n");
  EXPECT_EQ(run.exit_code, 0) << run.output;
  // The assignment survives the session although the font could not be loaded.
  EXPECT_NE(ReadHostFile(prog_ / "graphics.ini").find("BROKEN.OVF"), std::string::npos);
}

TEST_F(Ovshell, AMenuFileThatCannotBeExtractedIsReportedAndNothingIsWritten) {
  UseFixture("default");
  WriteHostFile(prog_ / "ORVANE.OVF", TestFont());
  const std::string ini = ReadHostFile(prog_ / "orvane.ini");
  // A directory occupies the name of the menu file, so writing that file has to fail.
  fs::create_directories(temp_ / "B.ovm");
  RunOutcome run = Run("", "headless", "wait 4\nkey Esc\n");
  EXPECT_EQ(run.exit_code, 0) << run.output;
  ExpectLines(run.output,
              {"Error--Orvane! could not write the Start-menu file C:\\temp\\B.ovm (error 75).",
               "Is the work directory full? ORVANE.INI was left as it was."});
  EXPECT_EQ(ReadHostFile(prog_ / "orvane.ini"), ini);
  // The other menu file must be absent as well, so a failure leaves no partial set behind.
  EXPECT_FALSE(fs::exists(temp_ / "0.ovm"));
}

TEST_F(Ovshell, LeftoversOfAKilledSaveAreRemovedAtTheNextStart) {
  UseFixture("default");
  WriteHostFile(prog_ / "ORVANE.OVF", TestFont());
  // Removed leftovers have a leading dot, the name of a file the shell saves, and ".ovtmp"
  // followed by six characters. The two notes files each break that pattern, one lacking the six
  // characters and the other the leading dot, so they must stay.
  WriteHostFile(prog_ / ".orvane.ini.ovtmpAb3xYz", "18.6\r\nhalf");
  WriteHostFile(prog_ / ".newassoc.dat.ovtmp0a1B2c", "half");
  WriteHostFile(temp_ / ".0.ovm.ovtmpQwErTy", "half");
  WriteHostFile(prog_ / ".notes.ovtmp", "the user's");
  WriteHostFile(prog_ / "notes.ovtmpAb3xYz", "the user's");
  RunOutcome run = Run("", "headless", "wait 4\nkey Esc\n");
  EXPECT_EQ(run.exit_code, 0) << run.output;
  std::set<std::string> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(prog_))
    files.insert(entry.path().filename().string());
  // Comparing the whole set also proves that the run adds no new file to the program directory.
  EXPECT_EQ(files, (std::set<std::string>{"ORVANE.OVF", "graphics.ini", "orvane.ini",
                                          ".notes.ovtmp", "notes.ovtmpAb3xYz"}));
  EXPECT_TRUE(fs::is_empty(temp_));
}

TEST_F(Ovshell, QuittingTheDesktopEndsCleanlyAndTidiesTheWorkDirectory) {
  UseFixture("default");
  WriteHostFile(prog_ / "ORVANE.OVF", TestFont());
  std::string graphics = ReadHostFile(prog_ / "graphics.ini");
  std::string ini = ReadHostFile(prog_ / "orvane.ini");
  RunOutcome run = Run("", "headless", "wait 4\nkey Esc\n");
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_TRUE(fs::is_empty(temp_));
  // A session without changes must leave both configuration files exactly as they were.
  EXPECT_EQ(ReadHostFile(prog_ / "graphics.ini"), graphics);
  EXPECT_EQ(ReadHostFile(prog_ / "orvane.ini"), ini);
}

}  // namespace
