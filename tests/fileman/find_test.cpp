// The file search over fixture trees: what it finds, what it must never
// enter or read twice, names it must keep whole, stopping, and the lines of
// the raw results file.
#include "fileman/find.h"

#include <sys/stat.h>

#include <algorithm>
#include <set>

#include "fileman_fixture.h"
#include "platform/dos_disk.h"

namespace {

class FindTest : public FileManTest {
 protected:
  fs::path tree_;
  fs::path scratch_;

  // The base set-up runs first, because the paths below are built from the work_ and root_ it
  // leaves. The DOS path in g_settings must name the same directory as scratch_, or the tests
  // would look for the search's files in the wrong place.
  void SetUp() override {
    FileManTest::SetUp();
    tree_ = work_ / "tree";
    scratch_ = root_ / "tmp";
    fs::create_directories(tree_);
    fs::create_directories(scratch_);
    g_settings.work_directory = "C:\\tmp\\";
  }

  // Takes a host path with "/" between its parts. A backslash in it is an ordinary character of a
  // name, which the skipped-directory test relies on.
  void Make(const std::string& relative) {
    const fs::path path = tree_ / relative;
    fs::create_directories(path.parent_path());
    WriteHostFile(path, "x");
  }

  // Every match of a collecting search of C:\work\tree\, as "dir\name" below it.
  std::vector<std::string> Collect(const std::string& mask, TreeSearch& search) {
    // Mode 2 collects every match in the raw results file, while mode 1, used further down, ends
    // at the first match and keeps it in search.first.
    BeginTreeSearch(search, 2, mask, g_settings.work_directory);
    // EXPECT rather than ASSERT, since a fatal assertion can stand only in a function returning
    // void.
    EXPECT_EQ(SearchTree(search, "C:\\work\\tree\\", 0), SearchEnd::kDone);
    std::vector<std::string> found;
    for (const FindMatch& match : ReadRawResults(search)) {
      std::string relative = match.directory.substr(std::string("C:\\work\\tree\\").size());
      found.push_back(relative + match.name);
    }
    return found;
  }

  std::vector<std::string> LeftLevelFiles() {
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(scratch_)) {
      if (entry.path().extension() == ".fst") left.push_back(entry.path().filename());
    }
    return left;
  }
};

// The mask is in upper case and the names are mostly in lower case, so case must not matter. Dot
// names, at either level, and the dangling link must stay out, while a link to a file counts as a
// match under its own name.
TEST_F(FindTest, FindsEveryMatchOnceAndNeverFollowsLinksToDirectories) {
  Make("a/b/target.qqq");
  Make("a/UPPER.QQQ");
  Make("a/other.txt");
  Make(".hidden/secret.qqq");
  Make("a/.dot.qqq");
  // ".." is resolved from "a", so the link leads back to the top of the tree; following it would
  // meet the same files again as a\loop\a\b\target.qqq and so on.
  fs::create_directory_symlink("..", tree_ / "a" / "loop");                  // a loop
  fs::create_directory_symlink(tree_ / "a", tree_ / "again");                // a second way in
  fs::create_symlink(tree_ / "a" / "b" / "target.qqq", tree_ / "link.qqq");  // a file link
  fs::create_symlink(tree_ / "nowhere.qqq", tree_ / "dangling.qqq");
  TreeSearch search;
  std::vector<std::string> found = Collect("*.QQQ", search);
  // A host gives directory entries in no fixed order, so the results are sorted before comparing.
  // Upper case sorts before lower case in bytes, which puts UPPER.QQQ ahead of "b".
  std::sort(found.begin(), found.end());
  const std::vector<std::string> expected = {"a\\UPPER.QQQ", "a\\b\\target.qqq", "link.qqq"};
  EXPECT_EQ(found, expected);
  EXPECT_EQ(search.matches, 3);
  EXPECT_FALSE(search.incomplete());
  EXPECT_TRUE(LeftLevelFiles().empty());
}

TEST_F(FindTest, FilesOfADirectoryComeBeforeItsSubdirectoriesAndFirstMatchStops) {
  Make("z/deep/one.qqq");
  Make("top.qqq");
  TreeSearch search;
  const std::vector<std::string> found = Collect("*.qqq", search);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0], "top.qqq");
  EXPECT_EQ(found[1], "z\\deep\\one.qqq");

  // The same search object is begun again, so nothing of the finished collecting search may leak
  // into this one.
  BeginTreeSearch(search, 1, "one.qqq", g_settings.work_directory);
  EXPECT_EQ(SearchTree(search, "C:\\work\\tree\\", 0), SearchEnd::kFound);
  EXPECT_EQ(search.first.directory, "C:\\work\\tree\\z\\deep\\");
  EXPECT_EQ(search.first.name, "one.qqq");
  EXPECT_TRUE(LeftLevelFiles().empty());
  // Collect above leaves its results in this file, so its absence shows that a first-match search
  // does not keep the earlier one either.
  EXPECT_FALSE(fs::exists(scratch_ / "findresu.tmp"));
}

// Names are whole however long, and one with a line break stays one match,
// in a file or on the way to one.
TEST_F(FindTest, KeepsWholeNamesAndLineBreaksInside) {
  const std::string long_directory(120, 'd');
  Make(long_directory + "/a file name longer than twelve bytes.qqq");
  Make("line\nbreak/in\nside.qqq");
  // The host name really holds "%25". If the raw file kept the percent sign uncoded, reading it
  // back would turn the name into "per%cent".
  Make("per%25cent/x.qqq");
  TreeSearch search;
  std::vector<std::string> found = Collect("*.qqq", search);
  std::sort(found.begin(), found.end());
  const std::vector<std::string> expected = {
      long_directory + "\\a file name longer than twelve bytes.qqq", "line\nbreak\\in\nside.qqq",
      "per%25cent\\x.qqq"};
  EXPECT_EQ(found, expected);
  const std::string raw = ReadHostFile(scratch_ / "findresu.tmp");
  // Three matches make three lines, although one of them holds two line breaks of its own.
  EXPECT_EQ(std::count(raw.begin(), raw.end(), '\n'), 3);
}

// More sub-directories in one directory than a listing holds: every one is
// searched.
TEST_F(FindTest, SearchesEverySubdirectoryOfAWideLevel) {
  for (int n = 0; n < 2600; ++n)
    fs::create_directory(tree_ / ("d" + std::to_string(n)));
  Make("d0/first.qqq");
  Make("d2599/last.qqq");
  TreeSearch search;
  std::vector<std::string> found = Collect("*.qqq", search);
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::string>{"d0\\first.qqq", "d2599\\last.qqq"}));
  // The 2600 sub-directories and the top of the tree itself.
  EXPECT_EQ(search.directories, 2601);
}

TEST_F(FindTest, LevelFilesHoldTheNamesWaitingAtEachDepth) {
  Make("a/b/c.qqq");
  fs::create_directory(tree_ / "sibling\nwith break");
  struct Seen {
    fs::path scratch;
    std::string level0;
    bool level1 = false;
  } seen{scratch_, {}, false};
  TreeSearch search;
  search.context = &seen;
  // The lambda captures nothing and reaches its state through context. Returning false lets the
  // search go on. The level files are gone once the search ends, so they have to be looked at from
  // in here.
  search.progress = [](const std::string& dos, void* context) {
    auto& s = *static_cast<Seen*>(context);
    if (dos == "C:\\work\\tree\\a\\b\\") {
      s.level0 = ReadHostFile(s.scratch / "0.fst");
      s.level1 = fs::exists(s.scratch / "1.fst");
    }
    return false;
  };
  Collect("*.qqq", search);
  EXPECT_NE(seen.level0.find("a\n"), std::string::npos);
  // Each waiting name takes one line, so a break inside a name is written as %0A.
  EXPECT_NE(seen.level0.find("sibling%0Awith break\n"), std::string::npos);
  EXPECT_TRUE(seen.level1);
  EXPECT_TRUE(LeftLevelFiles().empty());
}

TEST_F(FindTest, StopKeepsWhatWasFound) {
  for (int n = 0; n < 10; ++n)
    Make("d" + std::to_string(n) + "/m.qqq");
  int calls = 0;
  TreeSearch search;
  search.context = &calls;
  // Calls 1 to 4 return false and let the root and three directories through. The fifth returns
  // true, and the directory it announces adds no match.
  search.progress = [](const std::string&, void* context) {
    return ++*static_cast<int*>(context) > 4;
  };
  BeginTreeSearch(search, 2, "*.qqq", g_settings.work_directory);
  EXPECT_EQ(SearchTree(search, "C:\\work\\tree\\", 0), SearchEnd::kStopped);
  EXPECT_EQ(ReadRawResults(search).size(), 3u);  // the root, then three directories
  EXPECT_TRUE(LeftLevelFiles().empty());
  EXPECT_EQ(FindStatusText(3, &search, true), "3 file(s) (stopped)");
}

// A directory that cannot be read makes the search incomplete, and the
// status line says so.
TEST_F(FindTest, AnUnreadableDirectoryMakesTheSearchIncomplete) {
  Make("gone/x.qqq");
  Make("kept/y.qqq");
  // The directory is removed when the search announces it, after its name was listed and before it
  // is read. This fails for the super-user too, whom permission bits would not stop.
  fs::path gone = tree_ / "gone";
  TreeSearch search;
  search.context = &gone;
  search.progress = [](const std::string& dos, void* context) {
    if (dos == "C:\\work\\tree\\gone\\") fs::remove_all(*static_cast<fs::path*>(context));
    return false;
  };
  const std::vector<std::string> found = Collect("*.qqq", search);
  EXPECT_EQ(found, (std::vector<std::string>{"kept\\y.qqq"}));
  EXPECT_TRUE(search.incomplete());
  EXPECT_EQ(FindStatusText(1, &search, false), "1 file(s), incomplete: 1 directory unreadable");
  EXPECT_EQ(FindStatusText(1, nullptr, false), "1 file(s)");
}

// This is one host directory whose name holds the DOS separator. Its DOS spelling would mean
// "slash" inside "back", so it is counted and left out.
TEST_F(FindTest, DirectoriesNamedWithABackslashAreCountedAsSkipped) {
  Make("back\\slash/x.qqq");
  TreeSearch search;
  EXPECT_TRUE(Collect("*.qqq", search).empty());
  EXPECT_EQ(search.unspellable, 1);
  EXPECT_EQ(FindStatusText(0, &search, false),
            "0 file(s), incomplete: unnamable directories skipped");
}

TEST(TreeWalk, NoDirectoryIsReadTwiceAndVirtualFileSystemsAreNotRead) {
  // One memory serves all the calls below; it is what makes the second read of "/" answer kSeen.
  TreeWalkMemory memory;
  EXPECT_EQ(ReadTreeDirectory("/proc", "*.*", memory).outcome, TreeDirectoryOutcome::kVirtual);
  EXPECT_EQ(ReadTreeDirectory("/sys", "*.*", memory).outcome, TreeDirectoryOutcome::kVirtual);
  const TreeDirectory first = ReadTreeDirectory("/", "*.*", memory);
  EXPECT_EQ(first.outcome, TreeDirectoryOutcome::kRead);
  // "/proc" and "/sys" are still listed as sub-directories of "/"; reading
  // them is what is refused.
  EXPECT_EQ(ReadTreeDirectory("/", "*.*", memory).outcome, TreeDirectoryOutcome::kSeen);
  // Another spelling of the same directory, so comparing path text alone would not catch it.
  EXPECT_EQ(ReadTreeDirectory("/.", "*.*", memory).outcome, TreeDirectoryOutcome::kSeen);
}

TEST(FindLines, RoundTripWithoutLineBreaks) {
  const std::vector<FindMatch> cases = {
      {"C:\\a\\", "plain.txt"},
      {"C:\\a\\", "two\nlines"},
      {"C:\\line\nbreak\\", "x\r.qqq"},
      {"C:\\", "100% sure"},
      {"C:\\per%cent\\", "back\\slash"},
      {"C:\\", "\x7f\x01tab\t"},
      {"C:\\\xc3\xa9t\xc3\xa9\\", "caf\xc3\xa9.txt"},
  };
  for (const FindMatch& match : cases) {
    const std::string line = EncodeFindLine(match);
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
    FindMatch back;
    // The line end is added here because the decoder must drop it while keeping the coded "\r"
    // inside a name.
    ASSERT_TRUE(DecodeFindLine(line + "\r\n", back)) << line;
    EXPECT_EQ(back.directory, match.directory);
    EXPECT_EQ(back.name, match.name);
  }
  FindMatch ignored;
  // Refused are a line with no directory, one with no name after the directory, and one whose "%"
  // is not followed by hexadecimal digits.
  EXPECT_FALSE(DecodeFindLine("no directory", ignored));
  EXPECT_FALSE(DecodeFindLine("C:\\dir\\", ignored));
  EXPECT_FALSE(DecodeFindLine("C:\\bad%zz", ignored));
  EXPECT_EQ(FindDisplayPath({"C:\\Dir\\", "Two\nLines.TXT"}), "c:\\dir\\two?lines.txt");
}

// The result list's first column ends where the kind column begins: a long
// path gives up its middle, never the file's name.
TEST(FindLines, LongPathsKeepTheNameInSight) {
  // Eight pixels a character, so 264 pixels hold 33 characters and 144 hold 18. The fourth path's
  // name alone is too long for its 28, so the name loses its beginning and keeps its end.
  const auto width = [](std::string_view text) { return int(text.size()) * 8; };
  struct Case {
    const char* path;
    int width_px;
    const char* shown;
  } cases[] = {
      {"c:\\docs\\a.txt", 264, "c:\\docs\\a.txt"},
      {"c:\\tmp\\home\\a rather long directory name\\another level\\minutes.txt", 264,
       "c:\\...\\another level\\minutes.txt"},
      {"c:\\a\\b\\c\\d\\e\\f\\g\\h\\i\\j\\k\\l\\m\\n\\o\\p\\q\\r\\s\\t.txt", 144,
       "c:\\...\\q\\r\\s\\t.txt"},
      {"c:\\dir\\a-name-far-too-long-for-any-column-of-the-list.txt", 224,
       "c:\\...column-of-the-list.txt"},
      {"c:\\", 8, "c:\\"},
  };
  for (const Case& c : cases) {
    const std::string shown = FitFindPath(c.path, c.width_px, width);
    EXPECT_EQ(shown, c.shown) << c.path;
    // A bare root is shown whole even in a column too narrow for it, hence the larger of the two
    // limits.
    EXPECT_LE(width(shown), std::max(c.width_px, width("c:\\"))) << c.path;
  }
}

}  // namespace
