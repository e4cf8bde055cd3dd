/*
 * Turns opening a file into an ordered set of steps and checks them one by one and then end to
 * end. An OpenPlan carries the command, the directories and the child flag; OpenBatchLines turns
 * it into batch text, and OpenByAssociation classifies, plans and either hands the batch over or
 * runs it while the shell waits. Expected host paths come from the same QuoteForShell the commands
 * use, so the cases test where a path lands more than how it is quoted. Settings, hooks, the
 * launch state and the environment are process-wide, so tests set what they need first and reset
 * hooks before they end.
 */
#include "fileman/open.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/settings.h"
#include "platform/batch.h"
#include "platform/dos.h"
#include "platform/dosbox.h"
#include "shell/launch.h"

namespace fs = std::filesystem;

namespace {

// Drive C on a fresh host directory.
class OpenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so the pattern has to be a writable array and
    // not a string literal.
    char pattern[] = "/tmp/ovopen-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    // The variable has to be in place before LoadDriveMap runs, and the DOS state is cleared in
    // between so no drive or current directory from an earlier test survives.
    setenv("ORVANE_DRIVES", ("C=" + root_.string()).c_str(), 1);
    ResetDosState();
    LoadDriveMap();
  }
  void TearDown() override {
    ResetDosState();
    // The error_code overload keeps a failed removal from throwing out of the teardown.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
    unsetenv("ORVANE_DRIVES");
  }
  std::string Host(const std::string& relative) const {
    return QuoteForShell((root_ / relative).string());
  }
  fs::path root_;
};

TEST_F(OpenTest, AssociationCommandsPlaceEachPathAsOneQuotedWord) {
  struct Case {
    const char* parameters;
    const char* file;
    std::string expected;
  };
  const std::string file = Host("docs/a b.txt");
  // The file is appended when the template has no bare "%": "" and "%S %T" both end with it, while
  // "--in=% --out=%t" places it once and appends nothing. "%S" and "%T" stand for the source and
  // target directories, and "%t" works like "%T".
  const std::vector<Case> cases = {
      {"%", "C:\\docs\\a b.txt", "edit " + file},
      {"", "C:\\docs\\a b.txt", "edit " + file},
      {"  -r   %  ", "C:\\docs\\a b.txt", "edit -r " + file},
      {"%S %T", "C:\\docs\\a b.txt", "edit " + Host("src") + " " + Host("dst") + " " + file},
      {"--in=% --out=%t", "C:\\docs\\a b.txt", "edit --in=" + file + " --out=" + Host("dst")},
      // A name that holds quotes, ";", "$(...)" and "%" stays one word, and
      // its "%" is never read as a placeholder.
      {"%", "C:\\it's;$(rm x)`id`|50%.txt",
       "edit " + QuoteForShell((fs::path(root_) / "it's;$(rm x)`id`|50%.txt").string())},
      // Double blanks close up in the template, never inside a name.
      {"%", "C:\\two  blanks.txt", "edit " + Host("two  blanks.txt")},
  };
  for (const Case& c : cases) {
    // The blanks around " edit " are trimmed. The directories go in with a trailing backslash and
    // come out without it, since each placeholder here ends its word: "C:\src\" becomes the quoted
    // host path of "src".
    EXPECT_EQ(AssociationCommand(" edit ", c.parameters, QuotedHostPath(c.file), "C:\\src\\",
                                 "C:\\dst\\"),
              c.expected)
        << "parameters " << c.parameters;
  }
}

// A host name is put after its directory's host path as it is: a "\" in it
// is part of the name, not a separator.
TEST_F(OpenTest, HostNamesJoinTheirDirectoryUnchanged) {
  // The directory is created as "Docs" and asked for as "DOCS": the lookup ignores case, and the
  // result carries the spelling on disk.
  fs::create_directories(root_ / "Docs");
  EXPECT_EQ(QuotedHostFile("C:\\DOCS\\", "a\\b.txt"),
            QuoteForShell((root_ / "Docs").string() + "/a\\b.txt"));
  // At a drive's root the join still gives exactly one slash: root, "/", "x".
  EXPECT_EQ(QuotedHostFile("C:\\", "x"), QuoteForShell(root_.string() + "/x"));
}

TEST_F(OpenTest, AnAssociationsProgramInItsDirectoryIsNamedByItsPath) {
  fs::create_directories(root_ / "Tools");
  std::ofstream(root_ / "Tools" / "view.sh") << "#!/bin/sh\n";
  // Both the directory and the program differ in case from the disk, and a match comes back as a
  // quoted host path. The next check adds blanks around the name, which are dropped before the
  // lookup.
  EXPECT_EQ(AssociationProgramWord("C:\\TOOLS\\", "VIEW.SH"), Host("Tools/view.sh"));
  EXPECT_EQ(AssociationProgramWord("C:\\TOOLS\\", " view.sh "), Host("Tools/view.sh"));
  // Not there: a command for the search path, as written.
  EXPECT_EQ(AssociationProgramWord("C:\\TOOLS\\", "xdg-open"), "xdg-open");
  // A directory that does not exist is no error: the word falls back to the name as written,
  // unquoted.
  EXPECT_EQ(AssociationProgramWord("C:\\NOWHERE\\", "view.sh"), "view.sh");
  // "Tools\view.sh" does exist below C:\, yet it comes back unchanged, because just a plain name
  // is looked up in the given directory.
  EXPECT_EQ(AssociationProgramWord("C:\\", "Tools\\view.sh"), "Tools\\view.sh");
}

// The flag says whether the placeholder ends its word. If text follows, the backslash must stay to
// separate directory and name. A root keeps it in both cases, since "C:" alone means the current
// directory of drive C in DOS.
TEST(PlaceholderDirectory, DropsTheBackslashOnlyAtTheEndOfAWordBelowARoot) {
  EXPECT_EQ(PlaceholderDirectory("C:\\src\\", true), "C:\\src");
  EXPECT_EQ(PlaceholderDirectory("C:\\src\\", false), "C:\\src\\");
  EXPECT_EQ(PlaceholderDirectory("C:\\", true), "C:\\");
}

TEST(OpenBatchLines, HandOverAndChildRoutes) {
  // With child left unset, the batch changes to the program's directory, calls the command, goes
  // back to the return directory and ends with "orvane" to start the shell again. The temporary
  // directory passed in does not appear in these lines.
  OpenPlan plan;
  plan.ok = true;
  plan.program_directory = "C:\\";
  plan.command = "'/bin/prog'";
  plan.return_directory = "D:\\WORK\\";
  EXPECT_EQ(OpenBatchLines(plan, "C:\\TMP\\"),
            (std::vector<std::string>{"@echo off", "C:", "cd \\", "call '/bin/prog'",
                                      "D:", "cd D:\\WORK", "orvane"}));
  // The same plan as a child: no "orvane" at the end, since the shell is still there. "orvane.tmp"
  // is a relative name, so it has to be deleted before the lines that change back. "C:\TMP" gains
  // its closing backslash on the way into the echo line.
  plan.child = true;
  plan.program_directory = "C:\\TOOLS\\";
  plan.return_directory = "C:\\";
  EXPECT_EQ(
      OpenBatchLines(plan, "C:\\TMP"),
      (std::vector<std::string>{"@echo off", "C:", "cd C:\\TOOLS", "echo C:\\TMP\\ >orvane.tmp",
                                "call '/bin/prog'", "del orvane.tmp >nul", "C:", "cd \\"}));
}

TEST_F(OpenTest, ProgramsRunByTheirOwnPathAndBatchFilesByTheInterpreter) {
  OpenContext context;
  context.start_directory = "C:\\HOME\\";
  // No such file is created, so the plan rests on the kind -2 and the name alone. The ";" is
  // harmless to the command because the whole path is one quoted word.
  OpenPlan program = PlanOpen(-2, "C:\\bin dir\\", "run;me", context);
  ASSERT_TRUE(program.ok);
  EXPECT_EQ(program.command, Host("bin dir/run;me"));
  EXPECT_FALSE(program.child);
  EXPECT_EQ(program.return_directory, "C:\\HOME\\");
  OpenPlan batch = PlanOpen(-2, "C:\\bin dir\\", "Go.Bat", context);
  ASSERT_TRUE(batch.ok);
  // A batch file, recognized whatever the case of its ending, keeps its DOS path in double quotes
  // for the interpreter, while a program gets its host path.
  EXPECT_EQ(batch.command, "\"C:\\bin dir\\Go.Bat\"");
  // Directories and unknown files open nothing; a line break is refused.
  EXPECT_FALSE(PlanOpen(-1, "C:\\", "sub", context).ok);
  EXPECT_FALSE(PlanOpen(0, "C:\\", "notes", context).ok);
  // A batch file is read line by line, so a name with a line break would spill into a second
  // command. This refusal carries a text to show.
  OpenPlan broken = PlanOpen(-2, "C:\\", "bad\nname.bat", context);
  EXPECT_FALSE(broken.ok);
  EXPECT_FALSE(broken.refusal.empty());
}

TEST(FileManagerResume, LinesSeventeenToTwentyFiveRoundTrip) {
  OpenContext saved;
  // Cut to 32 bits, 5000000000 would come back as 705032704, so the round trip fails if either
  // side narrows the size.
  saved.selected_bytes = 5000000000;  // beyond 32 bits
  saved.total_bytes = 7000000001;
  saved.source_path = "C:\\a,b\\";
  saved.target_path = "D:\\";
  const std::vector<std::string> lines = FileManagerResumeLines(saved);
  ASSERT_EQ(lines.size(), size_t(kFileManagerResumeLines));
  EXPECT_EQ(lines[0], " 0 ");
  EXPECT_EQ(lines[1], " 5000000000 ");
  EXPECT_EQ(lines[4], " 7000000001 ");
  // Paths are written in quotes so that the comma in "C:\a,b\" does not end the field; numbers
  // have a blank on each side.
  EXPECT_EQ(lines[5], "\"C:\\a,b\\\"");
  std::string text;
  // The reader gets the whole resume text and passes over the lines that belong to others, so
  // filler lines must stand in front of the saved ones.
  for (int n = 0; n < kResumeSkippedLines; ++n)
    text += "line\r\n";
  for (const std::string& line : lines)
    text += line + "\r\n";
  OpenContext read;
  ASSERT_TRUE(ReadFileManagerResume(text, read));
  EXPECT_EQ(read.selected_bytes, saved.selected_bytes);
  EXPECT_EQ(read.total_bytes, saved.total_bytes);
  EXPECT_EQ(read.source_path, saved.source_path);
  EXPECT_EQ(read.target_path, saved.target_path);
  // Three lines end before the File Manager's part begins, and the reader reports that by
  // returning false.
  EXPECT_FALSE(ReadFileManagerResume("only\r\nthree\r\nlines\r\n", read));
}

}  // namespace

namespace {

// Fixes the kind to -2, a program run by its own path, so the result does not depend on how the
// real classifier sees the file.
int ClassifyAsProgram(const std::string&, const std::string&) {
  return -2;
}

// The report hook is a plain function that cannot capture anything, so messages are collected
// here; a test clears the list before it counts them.
std::vector<std::string> g_told;
void NoteTold(const std::string& message) {
  g_told.push_back(message);
}

// A program whose name and directory are made of shell syntax, opened by its
// path: the batch runs exactly that program and nothing the names spell.
TEST_F(OpenTest, HostileNamesRunAsTheProgramNamedAndNothingElse) {
  // Both names hold commands that would create a file called "pwned" if a shell expanded or split
  // them.
  const fs::path dir = root_ / "it's $(touch pwned) dir";
  fs::create_directories(dir);
  fs::create_directories(root_ / "home");
  const fs::path program = dir / "x;touch pwned|`touch pwned`";
  {
    // The inner block closes the stream first: Linux refuses to execute a file that is still open
    // for writing.
    std::ofstream out(program);
    // The script writes to its current directory, so finding "ran.txt" beside it later also proves
    // that the batch changed there.
    out << "#!/bin/sh\necho ran > ran.txt\n";
  }
  fs::permissions(program, fs::perms::owner_all);
  ResetOpenHooks();
  g_open_hooks.classify = &ClassifyAsProgram;
  g_settings.program_directory = "C:\\home\\";
  g_settings.work_directory = "C:\\home\\";
  const std::string dos_dir = "C:\\it's $(touch pwned) dir\\";
  EXPECT_EQ(OpenByAssociation(0, "C:\\", dos_dir + "x;touch pwned|`touch pwned`"),
            OpenOutcome::kHandedOver);
  ASSERT_TRUE(fs::exists(root_ / "home" / "ovheltmp.bat"));
  // Running the batch takes the part of whatever starts it after the shell has ended;
  // restart_shell is then set by its closing "orvane" line.
  const BatchOutcome ran = RunBatchFile("C:\\home\\ovheltmp.bat");
  EXPECT_EQ(ran.error, DosError::kNone);
  EXPECT_TRUE(ran.restart_shell);
  EXPECT_TRUE(fs::exists(dir / "ran.txt"));
  // File names are compared whole, so the directory and program that merely contain "pwned" do not
  // count.
  for (const auto& item : fs::recursive_directory_iterator(root_))
    EXPECT_NE(item.path().filename(), "pwned") << item.path();
  g_launch = LaunchState{};
  ResetOpenHooks();
}

// A name with a line break is never put into a batch file.
TEST_F(OpenTest, ANameWithALineBreakIsNotOpened) {
  fs::create_directories(root_ / "home");
  ResetOpenHooks();
  g_open_hooks.classify = &ClassifyAsProgram;
  g_told.clear();
  g_open_hooks.report = &NoteTold;
  g_settings.program_directory = "C:\\home\\";
  EXPECT_EQ(OpenByAssociation(0, "C:\\", "C:\\bad\nname"), OpenOutcome::kRefused);
  EXPECT_FALSE(fs::exists(root_ / "home" / "ovheltmp.bat"));
  // The refusal is reported once, and no batch is left.
  EXPECT_EQ(g_told.size(), 1u);
  ResetOpenHooks();
}

}  // namespace

namespace {

int ClassifyAsDescribed(const std::string&, const std::string&) {
  return -3;
}

// A described program runs as a child while the shell waits: the batch in
// the work directory records it in "orvane.tmp" for the program, and both
// files are gone afterwards.
TEST_F(OpenTest, DescribedProgramsRunAsAChildAndLeaveNothingBehind) {
  fs::create_directories(root_ / "tools");
  fs::create_directories(root_ / "work");
  const fs::path program = root_ / "tools" / "desc";
  {
    std::ofstream out(program);
    // Copies the record into "seen.txt", because "orvane.tmp" itself is deleted once the program
    // ends.
    out << "#!/bin/sh\ncat orvane.tmp > seen.txt\n";
  }
  fs::permissions(program, fs::perms::owner_all);
  ResetOpenHooks();
  g_open_hooks.classify = &ClassifyAsDescribed;
  g_settings.program_directory = "C:\\";
  g_settings.work_directory = "C:\\work\\";
  // A known current directory is set first so that the last check can show it was restored after
  // the batch moved to C:\tools.
  ASSERT_EQ(ChangeDirectory("C:\\"), DosError::kNone);
  EXPECT_EQ(OpenByAssociation(0, "C:\\", "C:\\tools\\desc"), OpenOutcome::kRanAsChild);
  // The echo line has a blank before ">", but the file holds just the directory and CR LF.
  EXPECT_EQ(ReadWholeFile("C:\\tools\\seen.txt").value, "C:\\work\\\r\n");
  EXPECT_FALSE(fs::exists(root_ / "tools" / "orvane.tmp"));
  EXPECT_TRUE(fs::is_empty(root_ / "work"));  // no batch, no screen bands
  EXPECT_FALSE(fs::exists(root_ / "ovheltmp.bat"));
  EXPECT_FALSE(g_launch.launch_pending);
  EXPECT_EQ(CurrentDirectory(), "C:\\");
  ResetOpenHooks();
}

}  // namespace

namespace {

void WriteFixture(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace

// A DOS program without DOSBox is refused before a batch is written; a file
// without an association of its own opens with the desktop's default
// application while the shell waits, and "System default" says when there
// is none.
TEST_F(OpenTest, DosProgramsNeedDosboxAndUnknownFilesTakeTheSystemDefault) {
  // "MZ" is the signature that opens a DOS executable.
  WriteFixture(root_ / "games" / "GAME.EXE", "MZ");
  setenv("ORVANE_DOSBOX", (root_ / "no-dosbox").c_str(), 1);
  OpenContext context;
  context.start_directory = "C:\\";
  OpenPlan game = PlanOpen(-2, "C:\\games\\", "GAME.EXE", context);
  EXPECT_FALSE(game.ok);
  EXPECT_EQ(game.refusal, kDosboxMissingMessage);
  // Planning does not start DOSBox, so an executable script that does nothing is enough to lift
  // the refusal.
  WriteFixture(root_ / "dosbox", "#!/bin/sh\n");
  fs::permissions(root_ / "dosbox", fs::perms::owner_all);
  setenv("ORVANE_DOSBOX", (root_ / "dosbox").c_str(), 1);
  EXPECT_TRUE(PlanOpen(-2, "C:\\games\\", "GAME.EXE", context).ok);
  unsetenv("ORVANE_DOSBOX");

  // The default is found in two steps: mimeapps.list maps text/plain to a desktop entry, and that
  // entry's Exec line gives the command.
  WriteFixture(root_ / "config" / "mimeapps.list",
               "[Default Applications]\ntext/plain=orvane-viewer.desktop\n");
  WriteFixture(root_ / "data" / "applications" / "orvane-viewer.desktop",
               "[Desktop Entry]\nType=Application\nName=Viewer\nExec=view --file %f\n");
  WriteFixture(root_ / "docs" / "read me.txt", "text\n");
  WriteFixture(root_ / "docs" / "blob.orvanetest", std::string(64, '\x01'));
  setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
  setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
  setenv("XDG_DATA_DIRS", "/usr/share", 1);
  const char* display = std::getenv("DISPLAY");
  // Copied before unsetenv, as the pointer from getenv refers to the environment itself.
  const std::string saved = display == nullptr ? "" : display;
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  OpenPlan text = PlanOpen(0, "C:\\docs\\", "read me.txt", context);
  EXPECT_TRUE(text.ok);
  EXPECT_TRUE(text.child);
  // Each word of Exec is quoted separately and "%f" becomes the file's host path.
  EXPECT_EQ(text.command, "'view' '--file' " + Host("docs/read me.txt"));
  EXPECT_EQ(PlanOpen(kSystemDefaultKind, "C:\\docs\\", "read me.txt", context).command,
            text.command);
  // Without a default: nothing for an unknown file, a message when chosen.
  setenv("XDG_DATA_DIRS", (root_ / "none").c_str(), 1);
  // An empty refusal means nothing is shown; the same file opened as kSystemDefaultKind gets the
  // message instead.
  OpenPlan blob = PlanOpen(0, "C:\\docs\\", "blob.orvanetest", context);
  EXPECT_FALSE(blob.ok);
  EXPECT_EQ(blob.refusal, "");
  EXPECT_EQ(PlanOpen(kSystemDefaultKind, "C:\\docs\\", "blob.orvanetest", context).refusal,
            kNoSystemDefaultMessage);
  if (display != nullptr) setenv("DISPLAY", saved.c_str(), 1);
  for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DATA_DIRS"})
    unsetenv(name);
}
