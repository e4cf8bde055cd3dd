/*
 * Runs copy, move, delete, rename and make-directory operations on real files in a temporary tree,
 * and checks the outcome, the files left on the host and the exact dialogue with the user. A test
 * builds its files, calls Request to list the source directory and mark entries, and passes that
 * with the hooks from HooksFor to FileOperation. The hooks write what was said into a Dialogue and
 * take their answers from it. Disk errors come either from a small mounted tmpfs or from a write
 * limit that TearDown has to lift again.
 */
#include "fileman/fileops.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dos.h"
#include "platform/dos_copy.h"

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes exact. A missing file also reads as empty text, so comparing with a
// non-empty string checks existence too.
std::string ReadHost(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteHost(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// A directory iterator promises no order, so the names are sorted by byte value. Requests are
// built from this list, which makes the order of files and questions predictable: "-x" comes
// before "Case", and that before "case".
std::vector<std::string> HostNames(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

// Names a host can hold that a DOS path cannot carry.
const std::vector<std::string>& HostileNames() {
  // The names cover characters special to a shell, a leading dash that looks like an option,
  // UTF-8, a backslash, control characters, the usual Linux limit of 255 bytes, and a pair that
  // differs only in case. Code that went through a shell or folded case would lose or mix up some
  // of them.
  static const std::vector<std::string> names = {
      "with blank",
      "quote\"and'apostrophe",
      "semi;colon$dollar`tick&amp|pipe",
      "-leading-dash",
      "caf\xC3\xA9 na\xC3\xAFve",
      "back\\slash",
      "ctrl\x01\x1b\ttab",
      std::string(255, 'n'),
      "Case",
      "case",
  };
  return names;
}

// What the operation said and asked, and the answers it gets.
struct Dialogue {
  std::vector<std::string> messages;  // everything shown or asked, in order
  std::deque<int> answers;            // answers to questions; Yes when empty
  std::vector<std::string> statuses;  // status texts
  std::string typed_name;             // the dialog's answer
  bool cancel_name = false;
  std::vector<std::string> name_prompts;
  int escape_after_statuses = -1;  // ESC once this many status texts were shown
};

// The hooks keep the address of d, so the Dialogue must live until the operation returns. The
// lambdas capture nothing and reach it through the context argument.
FileOpHooks HooksFor(Dialogue& d) {
  FileOpHooks hooks;
  hooks.context = &d;
  hooks.message_box = [](std::string_view text, int kind, void* c) {
    auto& talk = *static_cast<Dialogue*>(c);
    talk.messages.emplace_back(text);
    // Any other kind is a notice: it is recorded but takes no answer, so the answers queue holds
    // replies to questions alone. For example {1, 0} still means yes, then no, if a notice appears
    // between the two.
    if (kind != 1) return 1;
    if (talk.answers.empty()) return 1;
    int answer = talk.answers.front();
    talk.answers.pop_front();
    return answer;
  };
  hooks.show_status = [](std::string_view text, void* c) {
    static_cast<Dialogue*>(c)->statuses.emplace_back(text);
  };
  hooks.escape_pressed = [](void* c) {
    auto& talk = *static_cast<Dialogue*>(c);
    // The default of -1 turns this off. With 2, Escape reads as pressed from the second status
    // text onwards and stays so.
    return talk.escape_after_statuses >= 0 &&
           static_cast<int>(talk.statuses.size()) >= talk.escape_after_statuses;
  };
  hooks.ask_name = [](std::string_view title, std::string_view prompt, std::string_view,
                      std::string& name, void* c) {
    auto& talk = *static_cast<Dialogue*>(c);
    // Recorded before name is overwritten, so the last part is the text the dialog was preset
    // with.
    talk.name_prompts.push_back(std::string(title) + "|" + std::string(prompt) + "|" + name);
    if (talk.cancel_name) return false;
    name = talk.typed_name;
    return true;
  };
  return hooks;
}

class FileOpsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name into this buffer, so it has to be a writable array and not a
    // string literal.
    char pattern[] = "/tmp/ovfileops-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    fs::create_directories(Src());
    fs::create_directories(Dst());
    // No trash unless a test makes one: a file stands where it would be.
    WriteHost(root_ / "no-data", "");
    // No directory can be created below a regular file, so even code that makes missing parent
    // directories gets no trash here.
    setenv("XDG_DATA_HOME", (root_ / "no-data" / "data").c_str(), 1);
    Map("C=" + root_.string());
  }
  void TearDown() override {
    // The write limit is global to the process and would make copies in later tests fail.
    SetCopyWriteLimitForTest(-1);
    // Unmounting comes before remove_all, which cannot remove a directory that is still a mount
    // point.
    if (!mounted_.empty()) umount(mounted_.c_str());
    ResetDosState();
    ASSERT_EQ(chdir("/"), 0);
    std::error_code ignored;
    fs::remove_all(root_, ignored);
    unsetenv("ORVANE_DRIVES");
    unsetenv("XDG_DATA_HOME");
  }
  void Map(const std::string& map) {
    setenv("ORVANE_DRIVES", map.c_str(), 1);
    // TearDown leaves the current directory at "/", and each new map starts again from the test's
    // own root.
    ASSERT_EQ(chdir(root_.c_str()), 0);
    ResetDosState();
    LoadDriveMap();
  }
  // A small tmpfs as drive D; false when it cannot be mounted here.
  bool MountSmallDisk(const char* size) {
    fs::path small = root_ / "small";
    fs::create_directories(small);
    std::string options = std::string("size=") + size;
    // Mounting needs root, so other users get false without an attempt, and the calling test skips
    // itself.
    if (geteuid() != 0 || mount("tmpfs", small.c_str(), "tmpfs", 0, options.c_str()) != 0) {
      return false;
    }
    // Set only after a successful mount, since TearDown unmounts whatever is named here.
    mounted_ = small;
    // Map replaces the whole drive map, so C has to be repeated beside the new D.
    Map("C=" + root_.string() + ";D=" + small.string());
    return true;
  }
  fs::path Src() const { return root_ / "src"; }
  fs::path Dst() const { return root_ / "dst"; }

  // The request for the source pane as listed now, marking `marked`.
  FileOpRequest Request(const std::vector<std::string>& marked, std::string target = "C:\\DST\\") {
    FileOpRequest request;
    request.source_path = "C:\\SRC\\";
    request.target_path = std::move(target);
    EntryDirectory dir;
    EXPECT_EQ(OpenEntryDirectory(request.source_path, dir), DosError::kNone);
    for (const std::string& name : HostNames(Src())) {
      Result<EntryInfo> info = StatEntry(dir, name);
      FileOpEntry entry;
      entry.host_name = name;
      // The prefix makes the shown name differ from the host name, so a test can tell which was
      // used: messages must carry "shown:a" while the file on disk is "a". Long names are cut to
      // 20 bytes here, which must not affect the file reached.
      entry.shown_name = "shown:" + name.substr(0, 20);
      // The kind of a link's target counts, so a link to a directory is listed as a directory.
      entry.directory = info.value.target_kind == EntryKind::kDirectory;
      entry.size = info.value.size;
      // Device and inode identify the file as it was when listed.
      // AnEntryThatChangedSinceTheListingIsNotTouched depends on them to notice another file under
      // the same name.
      entry.device = info.value.device;
      entry.inode = info.value.inode;
      entry.marked = std::find(marked.begin(), marked.end(), name) != marked.end();
      request.entries.push_back(entry);
    }
    CloseEntryDirectory(dir);
    return request;
  }

  fs::path root_;
  fs::path mounted_;
};

TEST_F(FileOpsTest, ProgressTextCountsFilesAndBytes) {
  // The percentage is bytes done of the total, here 41 of 100. When the total is 0, the finished
  // files count instead: at file 2 of 4 one is done, so 25%, and at file 1 of 1 none is, so 0%.
  EXPECT_EQ(FileOpProgressText(kCopyOperation, "F", 3, 12, 41, 100), "Copying F (3 of 12, 41%)...");
  EXPECT_EQ(FileOpProgressText(kMoveOperation, "a b", 1, 1, 0, 0), "Moving a b (1 of 1, 0%)...");
  EXPECT_EQ(FileOpProgressText(kCopyOperation, "F", 2, 4, 0, 0), "Copying F (2 of 4, 25%)...");
}

TEST_F(FileOpsTest, CopyReachesExactlyTheMarkedHostileNames) {
  for (const std::string& name : HostileNames())
    WriteHost(Src() / name, "data of " + name);
  WriteHost(Src() / "unmarked", "u");
  fs::create_directories(Src() / "marked dir");
  // Eleven entries get marked, but the progress text below expects 10: directories are not copied
  // and not counted. The name with the leading dash sorts first, so it is file 1 at 0%.
  std::vector<std::string> marked = HostileNames();
  marked.push_back("marked dir");
  Dialogue d;
  EXPECT_EQ(FileOperation(kCopyOperation, Request(marked), HooksFor(d)), FileOpOutcome::kDone);
  EXPECT_EQ(HostNames(Dst()), Sorted(HostileNames()));  // no directory, no unmarked file
  for (const std::string& name : HostileNames())
    EXPECT_EQ(ReadHost(Dst() / name), "data of " + name);
  ASSERT_FALSE(d.messages.empty());
  EXPECT_EQ(d.messages.front(), "OK to copy selected files to||c:\\dst\\ ?");
  EXPECT_EQ(d.messages.size(), 1u);
  // Progress names the file as shown, counts the run and ends at 100%.
  EXPECT_NE(std::find(d.statuses.begin(), d.statuses.end(),
                      "Copying shown:-leading-dash (1 of 10, 0%)..."),
            d.statuses.end());
}

TEST_F(FileOpsTest, MoveAndCopyRefuseTheSameDirectoryAndAnEmptySelection) {
  WriteHost(Src() / "f", "x");
  // D is the same tree under another letter.
  Map("C=" + root_.string() + ";D=" + Src().string());
  struct Case {
    int operation;
    std::vector<std::string> marked;
    std::string target;
    std::string message;
  };
  // The second case names the source directory as D:\, so comparing the path texts would not find
  // the match. An empty selection is refused before the confirmation question, as the single
  // message shows.
  const Case cases[] = {
      {kCopyOperation, {"f"}, "C:\\SRC\\", "Source and Target paths are the same!"},
      {kMoveOperation, {"f"}, "D:\\", "Source and Target paths are the same!"},
      {kCopyOperation, {}, "C:\\DST\\", "You must first select file(s) to copy."},
      {kMoveOperation, {}, "C:\\DST\\", "You must first select file(s) to move."},
  };
  for (const Case& c : cases) {
    Dialogue d;
    EXPECT_EQ(FileOperation(c.operation, Request(c.marked, c.target), HooksFor(d)),
              FileOpOutcome::kNothing);
    ASSERT_EQ(d.messages.size(), 1u);
    EXPECT_EQ(d.messages[0], c.message);
  }
  EXPECT_EQ(HostNames(Src()), std::vector<std::string>{"f"});
  EXPECT_TRUE(HostNames(Dst()).empty());
}

TEST_F(FileOpsTest, OverwriteNoKeepsTheFileAndGoesOn) {
  WriteHost(Src() / "a", "new a");
  WriteHost(Src() / "b", "new b");
  WriteHost(Dst() / "a", "old a");
  Dialogue d;
  // Answering no to the overwrite question skips just that file: b is still copied and the run
  // counts as done.
  d.answers = {1, 0};  // copy: yes; overwrite a: no
  EXPECT_EQ(FileOperation(kCopyOperation, Request({"a", "b"}), HooksFor(d)), FileOpOutcome::kDone);
  EXPECT_EQ(ReadHost(Dst() / "a"), "old a");
  EXPECT_EQ(ReadHost(Dst() / "b"), "new b");
  ASSERT_EQ(d.messages.size(), 2u);
  // The details in the brackets are left out of the comparison; only the text around them is
  // checked.
  EXPECT_EQ(d.messages[1].rfind("Overwrite \"c:\\dst\\shown:a\" (", 0), 0u) << d.messages[1];
  EXPECT_NE(d.messages[1].find(")||with \"c:\\src\\shown:a\" ("), std::string::npos);

  // Confirmations off: replaced without a question.
  FileOpRequest quiet = Request({"a"});
  // The same copy of a now runs without questions and replaces the file that the first run kept.
  quiet.confirm_copy = false;
  quiet.confirm_overwrite = false;
  Dialogue q;
  EXPECT_EQ(FileOperation(kCopyOperation, quiet, HooksFor(q)), FileOpOutcome::kDone);
  EXPECT_TRUE(q.messages.empty());
  EXPECT_EQ(ReadHost(Dst() / "a"), "new a");
}

TEST_F(FileOpsTest, MoveWithinAFileSystemIsARename) {
  WriteHost(Src() / "semi;colon", "moved");
  WriteHost(Src() / "stays", "s");
  struct stat before {};
  ASSERT_EQ(stat((Src() / "semi;colon").c_str(), &before), 0);
  Dialogue d;
  EXPECT_EQ(FileOperation(kMoveOperation, Request({"semi;colon"}), HooksFor(d)),
            FileOpOutcome::kDone);
  EXPECT_EQ(HostNames(Src()), std::vector<std::string>{"stays"});
  struct stat after {};
  ASSERT_EQ(stat((Dst() / "semi;colon").c_str(), &after), 0);
  // An unchanged inode number shows that the file itself was moved, not copied and deleted.
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(d.messages.front(), "OK to move selected files to||c:\\dst\\ ?");
}

TEST_F(FileOpsTest, MoveAcrossFileSystemsCopiesThenDeletesTheSources) {
  // The tmpfs is a separate file system, and a rename cannot cross from one to another, so the
  // move has to copy the data.
  if (!MountSmallDisk("4m")) GTEST_SKIP() << "cannot mount a small tmpfs here";
  WriteHost(Src() / "one", std::string(100000, '1'));
  WriteHost(Src() / "two words", std::string(200000, '2'));
  Dialogue d;
  EXPECT_EQ(FileOperation(kMoveOperation, Request({"one", "two words"}, "D:\\"), HooksFor(d)),
            FileOpOutcome::kDone);
  EXPECT_TRUE(HostNames(Src()).empty());
  EXPECT_EQ(ReadHost(mounted_ / "one"), std::string(100000, '1'));
  EXPECT_EQ(ReadHost(mounted_ / "two words"), std::string(200000, '2'));
}

TEST_F(FileOpsTest, FullDiskDuringAMoveKeepsSourceAndOldDestination) {
  if (!MountSmallDisk("1m")) GTEST_SKIP() << "cannot mount a small tmpfs here";
  WriteHost(Src() / "small", "fits");
  // At 3 MiB this cannot fit on the 1 MiB disk. It sorts before "small", so the failure comes
  // first and "small", which would fit, must stay where it is.
  WriteHost(Src() / "big", std::string(3u << 20, 'b'));
  WriteHost(mounted_ / "big", "old destination");
  Dialogue d;
  EXPECT_EQ(FileOperation(kMoveOperation, Request({"big", "small"}, "D:\\"), HooksFor(d)),
            FileOpOutcome::kAborted);
  EXPECT_EQ(d.messages.back(), "Disk Full or I/O error, aborted.");
  EXPECT_EQ(ReadHost(Src() / "big"), std::string(3u << 20, 'b'));
  EXPECT_EQ(ReadHost(mounted_ / "big"), "old destination");
  // One name means that no partial or temporary file was left beside the old destination, and that
  // the run did not go on.
  EXPECT_EQ(HostNames(mounted_), std::vector<std::string>{"big"});
  EXPECT_EQ(ReadHost(Src() / "small"), "fits");
}

TEST_F(FileOpsTest, FullDiskDuringACopyKeepsTheOldDestination) {
  WriteHost(Src() / "big", std::string(3u << 20, 'b'));
  WriteHost(Dst() / "big", "old destination");
  // The limit breaks the copy off after 1 MiB of 3, which gives the full-disk case without a
  // mount, so this test needs no root rights.
  SetCopyWriteLimitForTest(1u << 20);
  Dialogue d;
  EXPECT_EQ(FileOperation(kCopyOperation, Request({"big"}), HooksFor(d)), FileOpOutcome::kAborted);
  EXPECT_EQ(d.messages.back(), "Disk Full or I/O error, aborted.");
  EXPECT_EQ(ReadHost(Dst() / "big"), "old destination");
  EXPECT_EQ(HostNames(Dst()), std::vector<std::string>{"big"});
}

TEST_F(FileOpsTest, AccessDeniedOffersToSkipTheFile) {
  WriteHost(Src() / "a", "a");
  WriteHost(Src() / "b", "b");
  WriteHost(Src() / "c", "c");
  // With a limit of 0 the write fails at once, here with the given error instead of a full disk,
  // and it does so for each file tried.
  SetCopyWriteLimitForTest(0, EACCES);
  Dialogue d;
  // Refusing to skip b ends the run, so there is no question about c.
  d.answers = {1, 1, 0};  // copy: yes; skip a: yes; skip b: no
  EXPECT_EQ(FileOperation(kCopyOperation, Request({"a", "b", "c"}), HooksFor(d)),
            FileOpOutcome::kAborted);
  const std::vector<std::string> expected = {
      "OK to copy selected files to||c:\\dst\\ ?",
      "Access denied: shown:a. Skip it?",
      "Access denied: shown:b. Skip it?",
  };
  EXPECT_EQ(d.messages, expected);
  EXPECT_TRUE(HostNames(Dst()).empty());
}

TEST_F(FileOpsTest, DiskNotReadyIsRetriedUntilTheUserGivesUp) {
  WriteHost(Src() / "a", "a");
  SetCopyWriteLimitForTest(0, ENXIO);
  Dialogue d;
  // Yes tries the same file again and meets the same error, hence the second identical question;
  // no aborts the run.
  d.answers = {1, 1, 0};  // copy: yes; retry: yes; retry: no
  EXPECT_EQ(FileOperation(kCopyOperation, Request({"a"}), HooksFor(d)), FileOpOutcome::kAborted);
  const std::vector<std::string> expected = {
      "OK to copy selected files to||c:\\dst\\ ?",
      "Disk not ready, retry?",
      "Disk not ready, retry?",
  };
  EXPECT_EQ(d.messages, expected);
  EXPECT_TRUE(HostNames(Dst()).empty());
}

TEST_F(FileOpsTest, EscapeInsideAFileStopsTheRunAndLeavesNoPartialFile) {
  // At 30 MiB the file is large enough for a progress text in the middle of it, which is where
  // Escape takes effect.
  WriteHost(Src() / "a big one", std::string(30u << 20, 'x'));
  WriteHost(Src() / "b after", "never copied");
  Dialogue d;
  d.escape_after_statuses = 2;  // the first progress text inside the file
  // Stopping with Escape still counts as done, not as aborted. The empty target shows that the
  // partial copy is gone and the second file was not started.
  EXPECT_EQ(FileOperation(kCopyOperation, Request({"a big one", "b after"}), HooksFor(d)),
            FileOpOutcome::kDone);
  EXPECT_TRUE(HostNames(Dst()).empty());
}

TEST_F(FileOpsTest, DeleteSkipsANonEmptyDirectoryAndRemovesTheRest) {
  fs::create_directories(Src() / "full");
  WriteHost(Src() / "full" / "inside", "i");
  fs::create_directories(Src() / "empty");
  // A file really named "*" must not act as a wildcard, or "keep" would vanish with it; "-rf" in
  // the same way must be taken as a name.
  WriteHost(Src() / "*", "star");
  WriteHost(Src() / "-rf", "dash");
  WriteHost(Src() / "keep", "k");
  Dialogue d;
  EXPECT_EQ(FileOperation(kDeleteOperation, Request({"full", "empty", "*", "-rf"}), HooksFor(d)),
            FileOpOutcome::kDone);
  EXPECT_EQ(HostNames(Src()), (std::vector<std::string>{"full", "keep"}));
  EXPECT_EQ(ReadHost(Src() / "full" / "inside"), "i");
  // Directories are asked about one by one in listing order, "empty" before "full", while the two
  // files are covered by the first question. The full directory is refused only after its own
  // question was answered with yes.
  const std::vector<std::string> expected = {
      std::string(kDeleteForGoodQuestion),
      "Remove directory shown:empty?",
      "Remove directory shown:full?",
      "Directory shown:full not empty, skipping.",
  };
  EXPECT_EQ(d.messages, expected);

  Dialogue no;
  // No to the first question leaves everything in place and gives kNothing, not kAborted.
  no.answers = {0};
  EXPECT_EQ(FileOperation(kDeleteOperation, Request({"keep"}), HooksFor(no)),
            FileOpOutcome::kNothing);
  EXPECT_EQ(ReadHost(Src() / "keep"), "k");
}

// With a trash, Delete moves the marked entries there, a full directory
// whole after its question; nothing is lost.
TEST_F(FileOpsTest, DeleteMovesFilesAndWholeDirectoriesToTheTrash) {
  // Replaces the blocked path from SetUp with one that can be created, which is all it takes for
  // Delete to use a trash.
  setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
  fs::create_directories(Src() / "full" / "sub");
  WriteHost(Src() / "full" / "sub" / "inside", "i");
  WriteHost(Src() / "a file", "f");
  WriteHost(Src() / "keep", "k");
  Dialogue d;
  EXPECT_EQ(FileOperation(kDeleteOperation, Request({"full", "a file"}), HooksFor(d)),
            FileOpOutcome::kDone);
  EXPECT_EQ(HostNames(Src()), std::vector<std::string>{"keep"});
  const fs::path trash = root_ / "data" / "Trash";
  EXPECT_EQ(ReadHost(trash / "files" / "full" / "sub" / "inside"), "i");
  EXPECT_EQ(ReadHost(trash / "files" / "a file"), "f");
  // The info file records the original path with the blank written as %20, so that the entry can
  // be restored.
  EXPECT_NE(
      ReadHost(trash / "info" / "a file.trashinfo").find("Path=" + Src().string() + "/a%20file\n"),
      std::string::npos);
  EXPECT_TRUE(fs::exists(trash / "info" / "full.trashinfo"));
  // Unlike deletion for good, a directory with contents needs no "not empty" notice here, because
  // it moves as a whole.
  const std::vector<std::string> expected = {std::string(kDeleteToTrashQuestion),
                                             "Remove directory shown:full?"};
  EXPECT_EQ(d.messages, expected);
}

TEST_F(FileOpsTest, DeletingALinkToADirectoryRemovesTheLinkOnly) {
  fs::create_directories(root_ / "elsewhere");
  WriteHost(root_ / "elsewhere" / "kept", "k");
  fs::create_directory_symlink(root_ / "elsewhere", Src() / "link");
  FileOpRequest request = Request({"link"});
  // Guards the point of the test: the entry is marked as a directory, yet the delete must remove
  // the link itself and leave the target and its contents alone.
  ASSERT_TRUE(request.entries[0].directory);
  Dialogue d;
  EXPECT_EQ(FileOperation(kDeleteOperation, request, HooksFor(d)), FileOpOutcome::kDone);
  EXPECT_TRUE(HostNames(Src()).empty());
  EXPECT_EQ(ReadHost(root_ / "elsewhere" / "kept"), "k");
}

TEST_F(FileOpsTest, AnEntryThatChangedSinceTheListingIsNotTouched) {
  WriteHost(Src() / "f", "listed");
  FileOpRequest request = Request({"f"});
  // The replacement is created while f still exists, which guarantees it a different inode.
  // Deleting f and writing it again could reuse the old number and hide the change.
  WriteHost(Src() / "g", "someone else's");
  fs::rename(Src() / "g", Src() / "f");
  // One request serves all three operations, because none of them may change anything. The typed
  // name matters to the rename alone.
  for (int operation : {kDeleteOperation, kMoveOperation, kRenameOperation}) {
    Dialogue d;
    d.typed_name = "renamed";
    EXPECT_EQ(FileOperation(operation, request, HooksFor(d)), FileOpOutcome::kChanged) << operation;
    EXPECT_EQ(ReadHost(Src() / "f"), "someone else's");
  }
  EXPECT_EQ(HostNames(Src()), std::vector<std::string>{"f"});
  EXPECT_TRUE(HostNames(Dst()).empty());
}

TEST_F(FileOpsTest, RenameNeverReplacesAndActsOnTheMarkedEntry) {
  WriteHost(Src() / "quote\"d", "q");
  WriteHost(Src() / "taken", "t");
  Dialogue d;
  d.typed_name = "taken";
  EXPECT_EQ(FileOperation(kRenameOperation, Request({"quote\"d"}), HooksFor(d)),
            FileOpOutcome::kAborted);
  // A rename asks for no confirmation, so the refusal is the one message. The existing file is
  // kept, with no offer to overwrite it.
  EXPECT_EQ(d.messages, std::vector<std::string>{"Invalid filename or file already exists."});
  EXPECT_EQ(ReadHost(Src() / "quote\"d"), "q");
  EXPECT_EQ(ReadHost(Src() / "taken"), "t");
  ASSERT_EQ(d.name_prompts.size(), 1u);
  EXPECT_EQ(d.name_prompts[0],
            "F i l e   R e n a m e|Enter new name for shown:quote\"d:|shown:quote\"d");

  // The blanks around the typed name are dropped, while the one inside is kept.
  d.typed_name = "  new name.txt ";
  EXPECT_EQ(FileOperation(kRenameOperation, Request({"quote\"d"}), HooksFor(d)),
            FileOpOutcome::kDone);
  EXPECT_EQ(ReadHost(Src() / "new name.txt"), "q");

  struct Refusal {
    std::vector<std::string> marked;
    std::string typed;
    std::string message;
  };
  // The first two cases fail on the number of marked entries, the others on the typed name. A
  // slash or backslash would lead out of the directory, and so would "..".
  const Refusal refusals[] = {
      {{"taken", "new name.txt"}, "x", "Cannot rename multiple files."},
      {{}, "x", "You must first select a file to rename."},
      {{"taken"}, "a/b", "Invalid file name."},
      {{"taken"}, "..", "Invalid file name."},
      {{"taken"}, "a\\b", "Invalid file name."},
  };
  for (const Refusal& r : refusals) {
    Dialogue e;
    e.typed_name = r.typed;
    FileOperation(kRenameOperation, Request(r.marked), HooksFor(e));
    // Comparing the whole list also checks that a refusal gives exactly one message.
    EXPECT_EQ(e.messages, std::vector<std::string>{r.message}) << r.typed;
  }
  EXPECT_EQ(HostNames(Src()), (std::vector<std::string>{"new name.txt", "taken"}));
}

TEST_F(FileOpsTest, TypedNonAsciiNamesBecomeHostText) {
  WriteHost(Src() / "plain", "p");
  Dialogue d;
  // Byte 0x82 is e with an acute accent in code page 437. On the host it must become the two UTF-8
  // bytes C3 A9, not be stored as it is.
  d.typed_name = "caf\x82";  // as typed: code page 437
  EXPECT_EQ(FileOperation(kRenameOperation, Request({"plain"}), HooksFor(d)), FileOpOutcome::kDone);
  EXPECT_EQ(HostNames(Src()), std::vector<std::string>{"caf\xC3\xA9"});
}

TEST_F(FileOpsTest, MakeDirectoryInTheSourceDirectory) {
  Dialogue d;
  d.typed_name = "new dir";
  // No entry needs to be marked, as the new directory is made in the source path itself.
  EXPECT_EQ(FileOperation(kMakeDirectoryOperation, Request({}), HooksFor(d)), FileOpOutcome::kDone);
  EXPECT_TRUE(fs::is_directory(Src() / "new dir"));
  ASSERT_EQ(d.name_prompts.size(), 1u);
  EXPECT_EQ(d.name_prompts[0], "C r e a t e  N e w  D i r e c t o r y|Name of new directory:|");
  // The same typed name is used again, so this time the directory exists and the call is refused.
  // The single message checked below shows that the first call said nothing.
  EXPECT_EQ(FileOperation(kMakeDirectoryOperation, Request({}), HooksFor(d)),
            FileOpOutcome::kAborted);
  EXPECT_EQ(d.messages, std::vector<std::string>{"Invalid filename or file already exists."});
  Dialogue c;
  // Cancelling the dialog creates nothing and still gives kDone, so callers cannot tell it from
  // success by the outcome.
  c.cancel_name = true;
  EXPECT_EQ(FileOperation(kMakeDirectoryOperation, Request({}), HooksFor(c)), FileOpOutcome::kDone);
  EXPECT_EQ(HostNames(Src()), std::vector<std::string>{"new dir"});
}

TEST_F(FileOpsTest, TypedNamesAreChecked) {
  for (const char* good : {"a", "name with blanks", "caf\x82", "-x", "a;b"})
    EXPECT_TRUE(IsValidTypedName(good)) << good;
  // This is stricter than what the host allows: "*" or a name with a tab can exist and be deleted
  // or copied, but not typed as a new name.
  for (const char* bad :
       {"", ".", "..", "a/b", "a\\b", "c:", "*", "a?", "\"q", "<", ">", "|", "tab\there"})
    EXPECT_FALSE(IsValidTypedName(bad)) << bad;
}

TEST_F(FileOpsTest, ErrorTableGivesTheMessages) {
  EXPECT_EQ(FileOpMessageFor(55).text, "File in use, aborted.");
  EXPECT_EQ(FileOpMessageFor(61).text, "Disk Full or I/O error, aborted.");
  EXPECT_EQ(FileOpMessageFor(57).text, "Disk Full or I/O error, aborted.");
  EXPECT_EQ(FileOpMessageFor(67).text, "Too many files in root directory, aborted.");
  // Codes marked for retry lead to a question instead of ending the run, as in
  // DiskNotReadyIsRetriedUntilTheUserGivesUp.
  EXPECT_TRUE(FileOpMessageFor(71).retry);
  EXPECT_TRUE(FileOpMessageFor(72).retry);
  EXPECT_EQ(FileOpMessageFor(76).text, "Invalid name/path, aborted.");
  EXPECT_TRUE(FileOpMessageFor(51).text.empty());
}

}  // namespace
