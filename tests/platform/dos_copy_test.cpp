/*
 * Tests copying, renaming, deleting and rewriting of directory entries on real files in a scratch
 * directory under /tmp. The fixture makes that directory drive C and opens its src and dst
 * subdirectories by DOS path; from there on the tests address entries by their raw host names
 * within an opened directory. Files are set up and checked with plain host calls, so the tested
 * functions are not used to vouch for themselves. A CopyRun is handed to a series of CopyEntry
 * calls and can be finished with SyncCopyRun. A rewrite runs from BeginEntryRewrite through
 * WriteRewrite to either CommitEntryRewrite or AbandonEntryRewrite.
 */
#include "platform/dos_copy.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dos.h"

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as an empty string, so a comparison with non-empty text also
// proves that the file exists.
std::string ReadHost(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Writing to an existing name truncates the file in place and keeps its inode. Tests that need a
// different file under the same name therefore write a second one and rename it over the first.
void WriteHost(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// The iterator leaves out "." and ".." but reports other dot files, so a leftover temporary shows
// up whatever it is called. Sorting is needed because the iteration order is unspecified.
std::vector<std::string> HostNames(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Names a host can hold that a DOS path cannot carry.
const std::vector<std::string>& HostileNames() {
  // The 255-byte name is the longest that common Linux file systems accept, so nothing can be
  // appended to it, for instance to name a temporary. The last two names differ only in case and
  // must stay two separate files.
  static const std::vector<std::string> names = {
      "with blank",
      "quote\"and'apostrophe",
      "semi;colon$dollar`tick&amp|pipe",
      "-leading-dash",
      "caf\xC3\xA9 na\xC3\xAFve",
      "back\\slash",
      "ctrl\x01\x1b\ttab",
      "star*and?mark",
      std::string(255, 'n'),
      "Case",
      "case",
  };
  return names;
}

// The i / 251 term keeps the bytes from repeating every 256: byte 0 is 0, but byte 256 is (256 *
// 131 + 1) & 0xFF = 1. The whole sequence repeats after 251 * 256 = 64256 bytes, which is no power
// of two, so pieces of 64 KiB written twice or in the wrong order change the result.
std::string Pattern(size_t length) {
  std::string bytes(length, '\0');
  for (size_t i = 0; i < length; ++i)
    bytes[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
  return bytes;
}

class DosCopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/ovcopy-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    fs::create_directories(root_ / "src");
    fs::create_directories(root_ / "dst");
    // The drive map has to be in the environment before LoadDriveMap runs, and the two directories
    // must exist before they are opened below.
    setenv("ORVANE_DRIVES", ("C=" + root_.string()).c_str(), 1);
    ASSERT_EQ(chdir(root_.c_str()), 0);
    ResetDosState();
    LoadDriveMap();
    // The directory on the host is "src" in lower case: DOS paths are matched without regard to
    // case, unlike the entry names used in the tests.
    ASSERT_EQ(OpenEntryDirectory("C:\\SRC\\", src_), DosError::kNone);
    ASSERT_EQ(OpenEntryDirectory("C:\\DST\\", dst_), DosError::kNone);
  }
  void TearDown() override {
    // The limit stays in force after the test that set it. TearDown also runs when an ASSERT has
    // ended a test early, so the next test starts without it.
    SetCopyWriteLimitForTest(-1);
    CloseEntryDirectory(src_);
    CloseEntryDirectory(dst_);
    ResetDosState();
    // Steps out of the scratch directory before it is removed, so the process is not left with a
    // deleted working directory.
    ASSERT_EQ(chdir("/"), 0);
    std::error_code ignored;
    fs::remove_all(root_, ignored);
    unsetenv("ORVANE_DRIVES");
  }
  fs::path Src() const { return root_ / "src"; }
  fs::path Dst() const { return root_ / "dst"; }

  fs::path root_;
  EntryDirectory src_;
  EntryDirectory dst_;
};

TEST_F(DosCopyTest, HostileNamesCopyToExactlyTheirOwnFile) {
  for (const std::string& name : HostileNames())
    WriteHost(Src() / name, "data of " + name);
  CopyRun run;
  // All names go through one run, so an odd name must not disturb the copies that follow it.
  for (const std::string& name : HostileNames()) {
    SCOPED_TRACE(name);
    CopyResult result = CopyEntry(src_, name, dst_, name, run);
    EXPECT_EQ(result.error, DosError::kNone);
    EXPECT_FALSE(result.replaced);
  }
  EXPECT_EQ(SyncCopyRun(run), DosError::kNone);
  for (const std::string& name : HostileNames())
    EXPECT_EQ(ReadHost(Dst() / name), "data of " + name) << name;
  // Comparing whole listings also catches a copy that landed under a second, unintended name.
  EXPECT_EQ(HostNames(Dst()), HostNames(Src()));
}

TEST_F(DosCopyTest, HostileNamesRenameAndDeleteOnlyThemselves) {
  for (const std::string& name : HostileNames())
    WriteHost(Src() / name, name);
  for (const std::string& name : HostileNames()) {
    SCOPED_TRACE(name);
    // Most names get " 2" appended. The 255-byte one has no room for that, so it is cut to 250
    // bytes plus "-2", 252 in all.
    std::string renamed = name.size() < 250 ? name + " 2" : name.substr(0, 250) + "-2";
    ASSERT_EQ(RenameEntry(src_, name, src_, renamed), DosError::kNone);
    EXPECT_EQ(ReadHost(Src() / renamed), name);
    ASSERT_EQ(DeleteEntry(src_, renamed), DosError::kNone);
    EXPECT_FALSE(fs::exists(Src() / renamed));
  }
  EXPECT_TRUE(HostNames(Src()).empty());
}

TEST_F(DosCopyTest, DeletingOneOfACasePairKeepsTheOther) {
  WriteHost(Src() / "README", "upper");
  WriteHost(Src() / "readme", "lower");
  ASSERT_EQ(DeleteEntry(src_, "readme"), DosError::kNone);
  EXPECT_EQ(ReadHost(Src() / "README"), "upper");
  EXPECT_FALSE(fs::exists(Src() / "readme"));
}

TEST_F(DosCopyTest, WildcardNameIsDeletedLiterally) {
  WriteHost(Src() / "*", "star");
  WriteHost(Src() / "a", "a");
  // If the star were expanded as a pattern, "a" would be deleted as well.
  ASSERT_EQ(DeleteEntry(src_, "*"), DosError::kNone);
  EXPECT_EQ(HostNames(Src()), std::vector<std::string>{"a"});
}

TEST_F(DosCopyTest, CopyReplacesAnExistingFileAndLeavesNoTemporary) {
  WriteHost(Src() / "f", Pattern(300000));
  WriteHost(Dst() / "f", "old");
  CopyRun run;
  CopyResult result = CopyEntry(src_, "f", dst_, "f", run);
  EXPECT_EQ(result.error, DosError::kNone);
  EXPECT_TRUE(result.replaced);
  EXPECT_EQ(ReadHost(Dst() / "f"), Pattern(300000));
  EXPECT_EQ(HostNames(Dst()), std::vector<std::string>{"f"});
  // Counts the bytes of the new file; the three bytes of the replaced one play no part.
  EXPECT_EQ(run.bytes_copied, 300000);
}

TEST_F(DosCopyTest, CopyKeepsPermissionBitsWithoutSetUserAndSetGroup) {
  struct Case {
    mode_t source;
    mode_t expected;
  };
  // The bits 04000 and 02000 are dropped and the rest is kept: 04755 becomes 0755. The 0444 case
  // shows that a read-only mode does not get in the way of writing the copy.
  const Case cases[] = {{0755, 0755}, {0600, 0600}, {04755, 0755}, {02750, 0750}, {0444, 0444}};
  int n = 0;
  for (const Case& c : cases) {
    std::string name = "m" + std::to_string(n++);
    WriteHost(Src() / name, "x");
    ASSERT_EQ(chmod((Src() / name).c_str(), c.source), 0);
    CopyRun run;
    ASSERT_EQ(CopyEntry(src_, name, dst_, name, run).error, DosError::kNone);
    struct stat st {};
    ASSERT_EQ(stat((Dst() / name).c_str(), &st), 0);
    // The mask includes the special bits; with 0777 a set-user bit left on the copy would go
    // unnoticed.
    EXPECT_EQ(st.st_mode & 07777, c.expected) << name;
  }
}

TEST_F(DosCopyTest, CopyOntoItselfIsRefusedWhateverTheName) {
  WriteHost(Src() / "f", "keep");
  // The hard link is a second name for the same inode and the symbolic link leads to it, so
  // comparing names or paths alone would miss both. Opening either for writing with truncation
  // would wipe out the source.
  ASSERT_EQ(link((Src() / "f").c_str(), (Dst() / "hard").c_str()), 0);
  fs::create_symlink(Src() / "f", Dst() / "soft");
  CopyRun run;
  for (const char* to : {"hard", "soft"}) {
    CopyResult result = CopyEntry(src_, "f", dst_, to, run);
    EXPECT_TRUE(result.same_file) << to;
    EXPECT_NE(result.error, DosError::kNone);
  }
  CopyResult itself = CopyEntry(src_, "f", src_, "f", run);
  EXPECT_TRUE(itself.same_file);
  EXPECT_EQ(ReadHost(Src() / "f"), "keep");
  EXPECT_EQ(HostNames(Src()), std::vector<std::string>{"f"});
}

TEST_F(DosCopyTest, CopyThroughALinkReplacesTheFileItPointsTo) {
  WriteHost(Src() / "f", "new");
  fs::create_directories(root_ / "real");
  WriteHost(root_ / "real" / "target", "old");
  fs::create_symlink(root_ / "real" / "target", Dst() / "link");
  CopyRun run;
  ASSERT_EQ(CopyEntry(src_, "f", dst_, "link", run).error, DosError::kNone);
  // Renaming a finished temporary over the name "link" would have replaced the link itself; the
  // new data has to end up in the file behind it.
  EXPECT_TRUE(fs::is_symlink(Dst() / "link"));
  EXPECT_EQ(ReadHost(root_ / "real" / "target"), "new");
}

TEST_F(DosCopyTest, OnlyRegularFilesAreCopied) {
  fs::create_directories(Src() / "dir");
  // Opening a FIFO for reading normally blocks until a writer appears, so a copy that did this
  // would hang the test instead of failing it.
  ASSERT_EQ(mkfifo((Src() / "fifo").c_str(), 0600), 0);
  CopyRun run;
  EXPECT_EQ(CopyEntry(src_, "dir", dst_, "dir", run).error, DosError::kPathFileAccess);
  EXPECT_EQ(CopyEntry(src_, "fifo", dst_, "fifo", run).error, DosError::kPathFileAccess);
  EXPECT_EQ(CopyEntry(src_, "missing", dst_, "missing", run).error, DosError::kFileNotFound);
  WriteHost(Src() / "f", "x");
  fs::create_directories(Dst() / "f");
  EXPECT_EQ(CopyEntry(src_, "f", dst_, "f", run).error, DosError::kPathFileAccess);
  // The only entry is the directory made just above; none of the refused copies left anything
  // behind.
  EXPECT_EQ(HostNames(Dst()), std::vector<std::string>{"f"});
}

TEST_F(DosCopyTest, FullDiskKeepsTheOldDestinationAndLeavesNoPartialFile) {
  WriteHost(Src() / "big", Pattern(5u << 20));
  WriteHost(Dst() / "big", "old destination");
  // The 5 MiB source exceeds this 3 MiB limit, so the copy fails after part of the data is
  // written, not at the start.
  SetCopyWriteLimitForTest(3u << 20);
  CopyRun run;
  CopyResult result = CopyEntry(src_, "big", dst_, "big", run);
  EXPECT_EQ(result.error, DosError::kDiskFull);
  EXPECT_EQ(ReadHost(Dst() / "big"), "old destination");
  EXPECT_EQ(HostNames(Dst()), std::vector<std::string>{"big"});
  EXPECT_EQ(ReadHost(Src() / "big"), Pattern(5u << 20));
}

TEST_F(DosCopyTest, FullTmpfsKeepsTheOldDestinationAndLeavesNoPartialFile) {
  fs::path small = root_ / "small";
  fs::create_directories(small);
  // Mounting needs root, so the mount is tried only then; otherwise the test is skipped.
  if (geteuid() != 0 || mount("tmpfs", small.c_str(), "tmpfs", 0, "size=1m") != 0) {
    GTEST_SKIP() << "cannot mount a small tmpfs here";
  }
  WriteHost(Src() / "big", Pattern(3u << 20));
  WriteHost(small / "big", "old destination");
  EntryDirectory to;
  ASSERT_EQ(OpenEntryDirectory("C:\\SMALL", to), DosError::kNone);
  CopyRun run;
  CopyResult result = CopyEntry(src_, "big", to, "big", run);
  // The first copy has an old destination to preserve, this one has none. The listing must then
  // show "big" alone, with neither a partial "new" nor a temporary.
  CopyResult fresh = CopyEntry(src_, "big", to, "new", run);
  EXPECT_EQ(SyncCopyRun(run), DosError::kNone);
  // Contents and names are collected while the file system is mounted, since umount takes them out
  // of view. The directory is closed first because an open descriptor would keep the mount busy.
  std::string old_content = ReadHost(small / "big");
  std::vector<std::string> names = HostNames(small);
  CloseEntryDirectory(to);
  umount(small.c_str());
  EXPECT_EQ(result.error, DosError::kDiskFull);
  EXPECT_EQ(fresh.error, DosError::kDiskFull);
  EXPECT_EQ(old_content, "old destination");
  EXPECT_EQ(names, std::vector<std::string>{"big"});
}

TEST_F(DosCopyTest, StoppingInsideAFileLeavesNothing) {
  WriteHost(Src() / "big", Pattern(20u << 20));
  WriteHost(Dst() / "big", "old");
  int calls = 0;
  // Returning false asks for the copy to stop. The lambda captures nothing and reaches the counter
  // through context; a count of 1 shows that it is not called again after refusing.
  CopyProgress stop{[](int64_t, void* context) {
                      ++*static_cast<int*>(context);
                      return false;
                    },
                    &calls};
  CopyRun run;
  CopyResult result = CopyEntry(src_, "big", dst_, "big", run, stop);
  EXPECT_TRUE(result.stopped);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(ReadHost(Dst() / "big"), "old");
  EXPECT_EQ(HostNames(Dst()), std::vector<std::string>{"big"});
}

TEST_F(DosCopyTest, ProgressIsReportedBetweenPieces) {
  WriteHost(Src() / "big", Pattern(20u << 20));
  std::vector<int64_t> seen;
  CopyProgress note{[](int64_t done, void* context) {
                      static_cast<std::vector<int64_t>*>(context)->push_back(done);
                      return true;
                    },
                    &seen};
  CopyRun run;
  ASSERT_EQ(CopyEntry(src_, "big", dst_, "big", run, note).error, DosError::kNone);
  ASSERT_FALSE(seen.empty());
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  // The last report may fall short of the full 20 MiB, so only an upper bound is checked. Equal
  // neighbouring values would also pass the sorted check.
  EXPECT_LE(seen.back(), 20 << 20);
  EXPECT_EQ(ReadHost(Dst() / "big"), Pattern(20u << 20));
}

TEST_F(DosCopyTest, RenameNeverReplaces) {
  WriteHost(Src() / "a", "a");
  WriteHost(Src() / "b", "b");
  // A plain POSIX rename would silently replace "b"; here the call must fail and leave both files
  // as they were.
  EXPECT_EQ(RenameEntry(src_, "a", src_, "b"), DosError::kFileExists);
  EXPECT_EQ(ReadHost(Src() / "a"), "a");
  EXPECT_EQ(ReadHost(Src() / "b"), "b");
  // A move into another directory follows the same rule.
  WriteHost(Dst() / "a", "other");
  EXPECT_EQ(RenameEntry(src_, "a", dst_, "a"), DosError::kFileExists);
  EXPECT_EQ(ReadHost(Dst() / "a"), "other");
  EXPECT_EQ(RenameEntry(src_, "b", dst_, "b"), DosError::kNone);
  EXPECT_EQ(ReadHost(Dst() / "b"), "b");
}

TEST_F(DosCopyTest, RenameActsOnALinkItself) {
  WriteHost(Src() / "target", "t");
  // The link is relative, and it is renamed within its own directory, so it still leads to
  // "target" when "moved" is deleted. Only the link may go.
  fs::create_symlink("target", Src() / "link");
  ASSERT_EQ(RenameEntry(src_, "link", src_, "moved"), DosError::kNone);
  EXPECT_TRUE(fs::is_symlink(Src() / "moved"));
  ASSERT_EQ(DeleteEntry(src_, "moved"), DosError::kNone);
  EXPECT_EQ(ReadHost(Src() / "target"), "t");
}

TEST_F(DosCopyTest, DirectoriesAreMadeAndRemovedOnlyWhenEmpty) {
  ASSERT_EQ(MakeEntryDirectory(src_, "new dir"), DosError::kNone);
  EXPECT_EQ(MakeEntryDirectory(src_, "new dir"), DosError::kFileExists);
  WriteHost(Src() / "new dir" / "inside", "x");
  EXPECT_EQ(RemoveEntryDirectory(src_, "new dir"), DosError::kPathFileAccess);
  // Deleting as a file is refused for a directory too, so its contents cannot be lost that way.
  EXPECT_EQ(DeleteEntry(src_, "new dir"), DosError::kPathFileAccess);
  EXPECT_TRUE(fs::exists(Src() / "new dir" / "inside"));
  fs::remove(Src() / "new dir" / "inside");
  EXPECT_EQ(RemoveEntryDirectory(src_, "new dir"), DosError::kNone);
  // A new name must be a single real component: empty, the two dot entries and anything with a
  // slash are rejected.
  for (const char* bad : {"", ".", "..", "a/b"})
    EXPECT_EQ(MakeEntryDirectory(src_, bad), DosError::kBadFileName) << bad;
}

TEST_F(DosCopyTest, EntryIdentityTellsAReplacedEntry) {
  WriteHost(Src() / "f", "1");
  Result<EntryInfo> info = StatEntry(src_, "f");
  ASSERT_TRUE(info.ok());
  EXPECT_EQ(info.value.kind, EntryKind::kFile);
  EXPECT_EQ(info.value.size, 1);
  EXPECT_TRUE(EntryStillIs(src_, "f", info.value.device, info.value.inode));
  WriteHost(Src() / "g", "2");
  // The rename puts another inode under the name "f". Writing new text into "f" would have kept
  // the inode, and the identity check would still succeed.
  fs::rename(Src() / "g", Src() / "f");
  EXPECT_FALSE(EntryStillIs(src_, "f", info.value.device, info.value.inode));
  // Device 0 with inode 0 matches whatever entry has the name, but the entry must still exist, as
  // the next check shows.
  EXPECT_TRUE(EntryStillIs(src_, "f", 0, 0));
  EXPECT_FALSE(EntryStillIs(src_, "gone", 0, 0));
}

TEST_F(DosCopyTest, SameDirectoryIsToldByIdentity) {
  EntryDirectory again;
  // Different spelling and a detour through ".." lead to the same directory, so the comparison
  // cannot rest on the path text.
  ASSERT_EQ(OpenEntryDirectory("C:\\src\\..\\SRC", again), DosError::kNone);
  EXPECT_TRUE(IsSameDirectory(src_, again));
  EXPECT_FALSE(IsSameDirectory(src_, dst_));
  CloseEntryDirectory(again);
  EXPECT_EQ(OpenEntryDirectory("C:\\NOWHERE", again), DosError::kPathNotFound);
}

TEST_F(DosCopyTest, RewriteReplacesTheFileKeepingItsMode) {
  WriteHost(Src() / "f", "plain");
  ASSERT_EQ(chmod((Src() / "f").c_str(), 0640), 0);
  EntryRewrite rewrite;
  ASSERT_EQ(BeginEntryRewrite(src_, "f", rewrite), DosError::kNone);
  EXPECT_EQ(rewrite.length, 5);
  char buffer[16];
  Result<size_t> got = ReadRewriteSource(rewrite, 0, buffer, sizeof buffer);
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(std::string(buffer, got.value), "plain");
  EXPECT_TRUE(rewrite.temporary.empty());  // nothing beside the file until asked
  ASSERT_EQ(StartRewriteFile(rewrite), DosError::kNone);
  struct stat tmp {};
  ASSERT_EQ(fstatat(rewrite.directory, rewrite.temporary.c_str(), &tmp, 0), 0);
  // While it is being written the temporary is open to its owner alone, although the file itself
  // is 0640; the wider mode is in place after the commit.
  EXPECT_EQ(tmp.st_mode & 0777, 0600u);
  ASSERT_EQ(WriteRewrite(rewrite, "secret", 6), DosError::kNone);
  ASSERT_EQ(CommitEntryRewrite(rewrite), DosError::kNone);
  EXPECT_EQ(ReadHost(Src() / "f"), "secret");
  struct stat st {};
  ASSERT_EQ(stat((Src() / "f").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(HostNames(Src()), std::vector<std::string>{"f"});
}

TEST_F(DosCopyTest, AbandonedOrOvertakenRewriteLeavesTheFile) {
  WriteHost(Src() / "f", "plain");
  EntryRewrite rewrite;
  ASSERT_EQ(BeginEntryRewrite(src_, "f", rewrite), DosError::kNone);
  // No StartRewriteFile call comes before this: the first write works without it.
  ASSERT_EQ(WriteRewrite(rewrite, "x", 1), DosError::kNone);
  AbandonEntryRewrite(rewrite);
  EXPECT_EQ(ReadHost(Src() / "f"), "plain");
  EXPECT_EQ(HostNames(Src()), std::vector<std::string>{"f"});

  ASSERT_EQ(BeginEntryRewrite(src_, "f", rewrite), DosError::kNone);
  ASSERT_EQ(WriteRewrite(rewrite, "x", 1), DosError::kNone);
  WriteHost(Src() / "g", "someone else's");
  // The name now belongs to a different file from the one the rewrite began with. The commit must
  // refuse, keep the newcomer and clear away its own temporary.
  fs::rename(Src() / "g", Src() / "f");
  EXPECT_EQ(CommitEntryRewrite(rewrite), DosError::kPathFileAccess);
  EXPECT_EQ(ReadHost(Src() / "f"), "someone else's");
  EXPECT_EQ(HostNames(Src()), std::vector<std::string>{"f"});
}

TEST_F(DosCopyTest, RewriteThroughALinkKeepsTheLink) {
  WriteHost(Src() / "target", "plain");
  fs::create_symlink("target", Src() / "link");
  EntryRewrite rewrite;
  ASSERT_EQ(BeginEntryRewrite(src_, "link", rewrite), DosError::kNone);
  ASSERT_EQ(WriteRewrite(rewrite, "new", 3), DosError::kNone);
  ASSERT_EQ(CommitEntryRewrite(rewrite), DosError::kNone);
  EXPECT_TRUE(fs::is_symlink(Src() / "link"));
  EXPECT_EQ(ReadHost(Src() / "target"), "new");
  ASSERT_EQ(mkfifo((Src() / "fifo").c_str(), 0600), 0);
  // The same rewrite object is used again after its commit, and a begin that fails needs neither
  // commit nor abandon here.
  EXPECT_EQ(BeginEntryRewrite(src_, "fifo", rewrite), DosError::kPathFileAccess);
  EXPECT_EQ(BeginEntryRewrite(src_, "missing", rewrite), DosError::kFileNotFound);
}

TEST(DosCopy, TypedNamesBecomeHostText) {
  EXPECT_EQ(HostNameOfTyped("plain.txt"), "plain.txt");
  // Typed bytes are code page 437 and host names are UTF-8, so a name can grow: 0x82 becomes two
  // bytes, and 0xDB below becomes three.
  EXPECT_EQ(HostNameOfTyped("caf\x82"), "caf\xC3\xA9");  // e acute
  EXPECT_EQ(HostNameOfTyped("\xE1"), "\xC3\x9F");        // sharp s
  EXPECT_EQ(HostNameOfTyped("\xDB"), "\xE2\x96\x88");    // full block
}

}  // namespace
