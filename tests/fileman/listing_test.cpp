// The File Manager's listing: host names kept beside records, kinds from
// lstat, sorting, totals and the status line.
#include "fileman/listing.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "fileman_fixture.h"

namespace {

// Puts files, links and directories on the host below work_, lists them through ListDirectory into
// the source or target pane, and compares every trace the listing leaves. Those are the entries
// kept in memory, the records in the store file, the totals in g_filelist and, near the end, the
// controls of the panes. Entries and records share one order, so an index into one serves for the
// other. Each listing replaces what its pane held, and ".." or a failed listing depends on what
// was shown before, so the order of calls within a test matters.
class Listing : public FileManTest {};

// Names a host can hold that no DOS name could, and names a shell would read.
const std::vector<std::string>& HostileNames() {
  // The literal starting with "\xc3" is split before "code.txt" because a hexadecimal escape takes
  // every hexadecimal digit that follows, and "c" is one. "README" and "readme" differ only in
  // case and must stay two files.
  static const std::vector<std::string> names = {
      "with blank",
      "double\"quote",
      "single'quote",
      "semi;colon",
      "$HOME",
      "`id`",
      "and&and",
      "pipe|pipe",
      "-rf",
      "\xc3\xbcn\xc3\xaf"
      "code.txt",
      "back\\slash",
      "control\x01char",
      "tab\tname",
      "line\nbreak",
      "star*name",
      "quest?on",
      std::string(255, 'x'),
      "README",
      "readme",
  };
  return names;
}

TEST_F(Listing, EveryHostileNameIsListedAndReachesItsOwnFile) {
  for (size_t i = 0; i < HostileNames().size(); ++i) {
    // Each file gets its own length, so both the size and the contents tell which file an entry
    // really reached.
    WriteHostFile(work_ / HostileNames()[i], std::string(i + 1, 'z'));
  }
  ASSERT_EQ(ListDirectory("C:\\work", Pane::kSource), 0);
  EXPECT_EQ(ListingOf(Pane::kSource).path, "C:\\work\\");
  std::vector<ItemRecord> records = SourceStore();
  ASSERT_EQ(records.size(), HostileNames().size() + 1);  // and ".."
  ASSERT_EQ(ListingOf(Pane::kSource).entries.size(), records.size());
  for (size_t i = 0; i < HostileNames().size(); ++i) {
    const std::string& name = HostileNames()[i];
    SCOPED_TRACE(name);
    const ListedEntry* entry = Kept(name);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->size, static_cast<int64_t>(i + 1));
    // The entry's position in the vector is also its record's position in the store. Column 0
    // holds the shown name and column 2 the size.
    long n = entry - ListingOf(Pane::kSource).entries.data();
    EXPECT_EQ(RecordText(records[static_cast<size_t>(n)], 0), ShownName(name));
    EXPECT_EQ(RecordText(records[static_cast<size_t>(n)], 2), std::to_string(i + 1));
    // The kept identity names exactly this file.
    struct stat st;
    ASSERT_EQ(::lstat((work_ / name).c_str(), &st), 0);
    EXPECT_EQ(entry->inode, static_cast<uint64_t>(st.st_ino));
    // The path is built from the kept host name, not the shown one, which may have lost characters
    // and would then open nothing or another file.
    Result<std::string> host = HostPathOfEntry("C:\\work\\", entry->host_name);
    ASSERT_TRUE(host.ok());
    EXPECT_EQ(ReadHostFile(host.value), std::string(i + 1, 'z'));
  }
  // The 19 files hold 1 to 19 bytes, so the total is 19 * 20 / 2 = 190, and ".." adds nothing.
  EXPECT_EQ(g_filelist.total_bytes,
            static_cast<int64_t>(HostileNames().size() * (HostileNames().size() + 1) / 2));
}

TEST_F(Listing, ShownNamesSubstituteWhatTheFontsCannotDrawAndMarkACut) {
  struct Case {
    std::string host;
    std::string shown;
  };
  // A shown name has at most 80 characters. One of exactly 80 stays whole, and one of 81 keeps its
  // first 79 and ends in "~", so the cut is visible and the limit still holds.
  const std::vector<Case> cases = {
      {"plain.txt", "plain.txt"},
      {"tab\tname", "tab?name"},
      {"line\nbreak", "line?break"},
      {"\xc3\xbcn\xc3\xaf"
       "code",
       "?n?code"},                        // one mark per character, not per byte
      {"\xe2\x82\xac euro", "? euro"},    // three-byte sequence
      {"stray\xff byte", "stray? byte"},  // not UTF-8
      {"back\\slash", "back\\slash"},     // drawable, shown as it is
      {std::string(80, 'a'), std::string(80, 'a')},
      {std::string(81, 'a'), std::string(79, 'a') + "~"},
      {std::string(255, 'b'), std::string(79, 'b') + "~"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShownName(c.host), c.shown) << c.host;
  }
}

// Opening a FIFO for reading waits until someone opens it for writing, so a listing that opened
// this one would hang the test instead of failing it.
TEST_F(Listing, FifosSocketsAndDevicesAreSystemEntriesAndNeverBlock) {
  ASSERT_EQ(::mkfifo((work_ / "pipe").c_str(), 0600), 0);
  int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string sock_path = (work_ / "sock").string();
  // sun_path is a small fixed array. The strict comparison leaves room for the closing zero, which
  // the value-initialised address already holds.
  ASSERT_LT(sock_path.size(), sizeof address.sun_path);
  std::copy(sock_path.begin(), sock_path.end(), address.sun_path);
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // The link stands for a device without the rights that making one would need. It counts as a
  // system entry because of what it points to.
  fs::create_symlink("/dev/null", work_ / "device");
  fs::create_symlink(work_ / "missing", work_ / "dangling");
  WriteHostFile(work_ / "plain", "abc");
  // Executable, so that a look at its first bytes would be tried.
  ::chmod((work_ / "pipe").c_str(), 0700);

  ASSERT_EQ(ListDirectory("C:\\work", Pane::kSource), 0);
  // With the setting as the fixture leaves it, system entries are left out altogether.
  EXPECT_EQ(KeptNames(), (std::vector<std::string>{"..", "plain"}));

  // The setting takes effect only through a new listing, which then shows the four entries with no
  // size and an unknown kind.
  g_config.settings[kShowHiddenFiles] = 1;
  ASSERT_EQ(ListDirectory("C:\\work", Pane::kSource), 0);
  for (const char* name : {"pipe", "sock", "device", "dangling"}) {
    SCOPED_TRACE(name);
    const ListedEntry* entry = Kept(name);
    ASSERT_NE(entry, nullptr);
    EXPECT_FALSE(entry->directory);
    EXPECT_EQ(entry->size, 0);
    EXPECT_EQ(entry->kind, kUnknownKind);
  }
  // Only the three bytes of "plain" count.
  EXPECT_EQ(g_filelist.total_bytes, 3);
  ::close(sock);
}

TEST_F(Listing, SymbolicLinksAreListedAsWhatTheyPointTo) {
  fs::create_directories(root_ / "elsewhere" / "inner");
  WriteHostFile(root_ / "elsewhere" / "data.bin", std::string(1000, 'd'));
  fs::create_symlink(root_ / "elsewhere" / "data.bin", work_ / "file-link");
  fs::create_symlink(root_ / "elsewhere", work_ / "dir-link");

  ASSERT_EQ(ListDirectory("C:\\work", Pane::kSource), 0);
  std::vector<ItemRecord> records = SourceStore();
  // Directories first: "..", then the linked directory.
  ASSERT_EQ(KeptNames(), (std::vector<std::string>{"..", "dir-link", "file-link"}));
  EXPECT_EQ(records[1].key, kDirectoryKind);
  EXPECT_EQ(RecordText(records[1], 3), kDirectoryKindText);
  const ListedEntry* file = Kept("file-link");
  // The size is that of the file pointed to, not the length of the link's own text, while the
  // inode below is the link's.
  EXPECT_EQ(file->size, 1000);
  EXPECT_EQ(RecordText(records[2], 2), "1000");
  // The identity is the link's own, so that deleting it acts on the link.
  struct stat st;
  ASSERT_EQ(::lstat((work_ / "file-link").c_str(), &st), 0);
  EXPECT_EQ(file->inode, static_cast<uint64_t>(st.st_ino));

  // A link can be listed through like a directory. data.bin is missing from the result because the
  // target pane shows directories only.
  ASSERT_EQ(ListDirectory("C:\\work\\dir-link", Pane::kTarget), 0);
  EXPECT_EQ(KeptNames(Pane::kTarget), (std::vector<std::string>{"..", "inner"}));
}

TEST_F(Listing, AThirtyThousandEntryDirectoryIsListedWhole) {
  constexpr int kCount = 30000;
  fs::create_directories(work_ / "big");
  for (int i = 0; i < kCount; ++i) {
    // Each descriptor is closed at once, so the count of files is not bounded by the limit on open
    // ones.
    int fd = ::open((work_ / "big" / ("f" + std::to_string(i))).c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
  }
  ASSERT_EQ(ListDirectory("C:\\work\\big", Pane::kSource), 0);
  EXPECT_EQ(ListingOf(Pane::kSource).entries.size(), static_cast<size_t>(kCount + 1));
  // A store record takes 522 bytes and ".." has one too, so the file holds 30,001 * 522 =
  // 15,660,522 bytes.
  EXPECT_EQ(fs::file_size(prog_ / "toplist.tmp"), static_cast<uintmax_t>(kCount + 1) * 522);
  // The first 17 characters reach just past the byte total. The rest gives the free space, which
  // differs from host to host.
  EXPECT_EQ(FormatStatusLine().substr(0, 17), "30,001 file(s)  0");
}

// The order a bubble sort over the directory's order gives: (count - 1)
// passes, swapping neighbours when the first is greater.
std::vector<std::string> BubbleSorted(std::vector<std::string> names) {
  for (size_t pass = 1; pass < names.size(); ++pass) {
    for (size_t i = 0; i + 1 < names.size(); ++i) {
      if (CompareListedNames(names[i], names[i + 1]) > 0) std::swap(names[i], names[i + 1]);
    }
  }
  return names;
}

TEST_F(Listing, SortOrderIsTheBubbleSortsOrder) {
  // "alpha", "ALPHA" and "alpha " compare equal, as do "Zed" and "zed", so a sort that is not
  // stable would show up here. The names with signs, digits, a control character and non-ASCII
  // bytes test the order outside the letters.
  const std::vector<std::string> files = {
      "Beta", "alpha", "ALPHA", "alpha ", "a",     "A.txt", "a.txt", "_under", "~tilde",
      "Zed",  "zed",   "10",    "9",      "!bang", "-",     "a b",   "ab",     "\xc3\xa9t\xc3\xa9",
      "a\x01"};
  const std::vector<std::string> dirs = {"sub", "Sub2", " lead", "SUB"};
  for (const std::string& name : files)
    WriteHostFile(work_ / name, "x");
  for (const std::string& name : dirs)
    fs::create_directories(work_ / name);

  // The directory's own order, as the listing reads it.
  Result<std::vector<HostDirEntry>> raw =
      ReadDirectoryEntries("C:\\work\\", "*.*", attr::kDirectory);
  ASSERT_TRUE(raw.ok());
  // The read order is taken to start with "..", so that it stays ahead of the other directories
  // when no sorting is done.
  std::vector<std::string> order = {".."};
  for (const HostDirEntry& entry : raw.value)
    order.push_back(entry.name);
  std::vector<std::string> sorted = BubbleSorted(order);
  std::vector<std::string> expected;
  // Two passes over the sorted names put directories before files and keep the sorted order within
  // each group.
  for (bool want_dir : {true, false}) {
    for (const std::string& name : sorted) {
      bool is_dir = name == ".." || fs::is_directory(work_ / name);
      if (is_dir == want_dir) expected.push_back(name);
    }
  }
  ASSERT_EQ(ListDirectory("C:\\work", Pane::kSource), 0);
  EXPECT_EQ(KeptNames(), expected);

  // The host's own order means nothing to a user choosing a destination, so
  // the target pane's directories come in the same name order, whatever the
  // source pane's sort says.
  std::vector<std::string> sorted_dirs;
  for (const std::string& name : sorted) {
    if (name == ".." || fs::is_directory(work_ / name)) sorted_dirs.push_back(name);
  }
  // From here the source pane shows the directory's own order, still with directories first, while
  // the target pane goes on sorting by name.
  g_filelist.sort_by_name = false;
  ASSERT_EQ(ListDirectory("C:\\work", Pane::kTarget), 0);
  EXPECT_EQ(KeptNames(Pane::kTarget), sorted_dirs);

  ASSERT_EQ(ListDirectory("C:\\work", Pane::kSource), 0);
  std::vector<std::string> unsorted;
  for (bool want_dir : {true, false}) {
    for (const std::string& name : order) {
      bool is_dir = name == ".." || fs::is_directory(work_ / name);
      if (is_dir == want_dir) unsorted.push_back(name);
    }
  }
  EXPECT_EQ(KeptNames(), unsorted);
}

// The shorter name is compared as if filled up with blanks, so "ab" against "ab!" sets a blank
// (32) against "!" (33) and comes first. Case is folded to lower, not upper: "z" (122) lies after
// "_" (95), whereas "Z" (90) would lie before it.
TEST_F(Listing, NamesCompareAsBlankPaddedLowerCaseText) {
  EXPECT_EQ(CompareListedNames("README", "readme"), 0);
  EXPECT_EQ(CompareListedNames("a", "a "), 0);
  EXPECT_LT(CompareListedNames("..", "a"), 0);
  EXPECT_LT(CompareListedNames("..", "0"), 0);
  EXPECT_LT(CompareListedNames("ab", "ab!"), 0);      // a blank before "!"
  EXPECT_GT(CompareListedNames("ab", "ab\x01"), 0);   // and after a control character
  // 0xc3 is 195 as an unsigned byte but -61 as a signed one, and a plain char comparison could put
  // this name before "z".
  EXPECT_LT(CompareListedNames("z", "\xc3\xa9"), 0);  // bytes as unsigned codes
  // Letters compare in lower case: "Z" comes after "_", as "z" does.
  EXPECT_GT(CompareListedNames("Z", "_"), 0);
}

TEST_F(Listing, StatusLineTextFollowsMarksQuickListingAndFreeSpace) {
  struct Case {
    StatusFigures figures;
    std::string text;
  };
  // The figures stand in this order: entries, marked entries, total bytes, marked bytes, free
  // bytes, whether the disk answered, and quick listing. Any mark replaces the count and the free
  // space with the selection. Quick listing drops the byte totals but keeps the free space.
  const std::vector<Case> cases = {
      {{12, 0, 4096, 0, 1234567, true, false}, "12 file(s)  4,096 bytes  1,234,567 bytes free"},
      {{12, 0, 4096, 0, 1234567, true, true}, "12 file(s)  1,234,567 bytes free"},
      {{12, 3, 4096, 2048, 1234567, true, false}, "3 selected  2,048 bytes"},
      {{12, 3, 4096, 2048, 1234567, true, true}, "3 selected"},
      {{12, 0, 0, 0, 0, false, false}, "Disk Error"},
      {{1, 0, 6000000000LL, 0, 9000000000000LL, true, false},
       "1 file(s)  6,000,000,000 bytes  9,000,000,000,000 bytes free"},
      {{0, 0, 0, 0, 999, true, false}, "0 file(s)  0 bytes  999 bytes free"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StatusLineText(c.figures), c.text);
  }
  // The separator appears from the fourth digit on, and a minus sign does not count as a digit.
  EXPECT_EQ(GroupedNumber(1000), "1,000");
  EXPECT_EQ(GroupedNumber(100), "100");
  EXPECT_EQ(GroupedNumber(-1234), "-1,234");
}

TEST_F(Listing, SelectionTotalsAreSixtyFourBit) {
  WriteHostFile(work_ / "small", "abc");
  fs::resize_file(work_ / "small", 3);
  WriteHostFile(work_ / "huge", "");
  // 5 GiB lies above the 4,294,967,296 values of 32 bits; a total kept in 32 bits would come out
  // as 1,073,741,827 instead of 5,368,709,123.
  fs::resize_file(work_ / "huge", 5368709120LL);  // sparse, 5 GiB
  ASSERT_EQ(ListDirectory("C:\\work", Pane::kSource), 0);
  EXPECT_EQ(g_filelist.total_bytes, 5368709123LL);
  std::vector<ItemRecord> records = SourceStore();
  ASSERT_EQ(KeptNames(), (std::vector<std::string>{"..", "huge", "small"}));
  EXPECT_EQ(RecordText(records[1], 2), "5368709120");

  // Record numbers count from 1, so 1 is "..", 2 is "huge" and 3 is "small", while the records
  // vector above counts from 0.
  NoteMarkChange(2, true, false);
  NoteMarkChange(3, true, false);
  EXPECT_EQ(g_filelist.selected_bytes, 5368709123LL);
  EXPECT_EQ(FormatStatusLine(), "2 selected  5,368,709,123 bytes");
  NoteMarkChange(2, false, false);
  EXPECT_EQ(FormatStatusLine(), "1 selected  3 bytes");
  // With the last argument true the record becomes the only one marked: "small" drops out of the
  // count and the bytes.
  NoteMarkChange(2, true, true);
  EXPECT_EQ(FormatStatusLine(), "1 selected  5,368,709,120 bytes");
  NoteAllMarked();
  EXPECT_EQ(g_filelist.marked_count, 2);  // ".." is never marked
  EXPECT_EQ(g_filelist.selected_bytes, 5368709123LL);
  NoteNoneMarked();
  std::string line = FormatStatusLine();
  // With no marks left the line goes back to the whole listing, whose count of 3 includes "..".
  // rfind with position 0 tests only whether the line starts with the text, as the free space
  // after it varies.
  EXPECT_EQ(line.rfind("3 file(s)  5,368,709,123 bytes  ", 0), 0u) << line;
  EXPECT_NE(line.find(" bytes free"), std::string::npos);
}

TEST_F(Listing, TheStatusLineComesFromKeptFigures) {
  fs::create_directories(work_ / "gone");
  WriteHostFile(work_ / "gone" / "f", "12345");
  ASSERT_EQ(ListDirectory("C:\\work\\gone", Pane::kSource), 0);
  // The text was made while the directory existed and must come out the same without it, which
  // shows that formatting the line does not touch the disk.
  std::string before = FormatStatusLine();
  // Removing the directory changes nothing until the next listing.
  fs::remove_all(work_ / "gone");
  EXPECT_EQ(FormatStatusLine(), before);
  EXPECT_EQ(before.rfind("2 file(s)  5 bytes  ", 0), 0u) << before;
  // An operation reads the free space again and notices the loss.
  EXPECT_FALSE(RefreshFreeSpace());
  EXPECT_EQ(FormatStatusLine(), "Disk Error");
  EXPECT_GT(DriveFreeBytes('C'), 0);
  // -1 marks a drive that is not there, so that it can be told from a full one with 0 bytes free.
  EXPECT_EQ(DriveFreeBytes('Q'), -1);
}

TEST_F(Listing, MasksRootsAndParents) {
  fs::create_directories(work_ / "docs.txt");
  fs::create_directories(work_ / "other");
  WriteHostFile(work_ / "a.txt", "1");
  WriteHostFile(work_ / "b.TXT", "22");
  WriteHostFile(work_ / "c.doc", "333");

  // The mask is split off at the last "\". It matches without regard to case, so "b.TXT" is in,
  // while "other" and "c.doc" are filtered out.
  ASSERT_EQ(ListDirectory("C:\\work\\*.txt", Pane::kSource), 0);
  EXPECT_EQ(ListingOf(Pane::kSource).path, "C:\\work\\");
  EXPECT_EQ(ListingOf(Pane::kSource).mask, "*.txt");
  // The mask filters directories too; ".." does not match it.
  EXPECT_EQ(KeptNames(), (std::vector<std::string>{"docs.txt", "a.txt", "b.TXT"}));

  // A mask without "\" is no mask: the drive's current directory with "*.*".
  ASSERT_EQ(ListDirectory("*.txt", Pane::kSource), 0);
  EXPECT_EQ(ListingOf(Pane::kSource).path, "C:\\prog\\");
  EXPECT_EQ(ListingOf(Pane::kSource).mask, "*.*");

  ASSERT_EQ(ListDirectory("C:\\work\\other", Pane::kSource), 0);
  ASSERT_EQ(ListDirectory("..", Pane::kSource), 0);
  EXPECT_EQ(ListingOf(Pane::kSource).path, "C:\\work\\");
  ASSERT_EQ(ListDirectory("..", Pane::kSource), 0);
  EXPECT_EQ(ListingOf(Pane::kSource).path, "C:\\");
  EXPECT_EQ(KeptNames().front(), "prog");  // the root has no ".."
  EXPECT_EQ(Kept(".."), nullptr);

  // The target pane lists directories only.
  ASSERT_EQ(ListDirectory("C:\\work", Pane::kTarget), 0);
  EXPECT_EQ(KeptNames(Pane::kTarget), (std::vector<std::string>{"..", "docs.txt", "other"}));
  EXPECT_EQ(TargetStore().size(), 3u);
  // Listing leaves the current directory where it was.
  EXPECT_EQ(CurrentDirectory(), "C:\\prog");
}

// The path field after a return from a program holds the directory with its
// closing "\" and no mask; Go lists that directory again.
TEST_F(Listing, APathWithItsClosingBackslashListsThatDirectory) {
  fs::create_directories(work_ / "sub");
  for (const char* path : {"C:\\work\\", "C:\\work\\sub\\", "C:\\work\\sub"}) {
    ASSERT_EQ(ListDirectory(path, Pane::kSource), 0) << path;
    // Only the first eight characters, "C:\work\", are common to all three cases. The listing
    // after the loop checks a whole path.
    EXPECT_EQ(ListingOf(Pane::kSource).path.substr(0, 8), "C:\\work\\") << path;
  }
  ASSERT_EQ(ListDirectory("C:\\work\\sub\\", Pane::kSource), 0);
  EXPECT_EQ(ListingOf(Pane::kSource).path, "C:\\work\\sub\\");
}

// This counts as success: the call returns 0 and lists another directory, unlike a directory that
// can be entered but not read, which returns 1.
TEST_F(Listing, ADirectoryThatCannotBeEnteredListsTheDrivesCurrentOne) {
  ASSERT_EQ(ListDirectory("C:\\work\\no-such-dir", Pane::kSource), 0);
  EXPECT_EQ(ListingOf(Pane::kSource).path, "C:\\prog\\");
}

// A shortcut onto a directory that is gone says so, then shows the nearest
// parent that is there, keeping the mask.
TEST_F(Listing, AStartPathWhoseDirectoryIsGoneIsToldAndItsParentShown) {
  fs::create_directories(work_ / "docs");
  WriteHostFile(work_ / "notes.txt", "");
  struct Case {
    const char* start;
    const char* listed;
    const char* told;  // "" when nothing is told
  } cases[] = {
      {"C:\\work\\docs\\*.*", "C:\\work\\docs\\*.*", ""},
      {"C:\\work\\docs", "C:\\work\\docs", ""},
      {"C:\\*.*", "C:\\*.*", ""},
      {"", "", ""},
      {"C:\\work\\gone\\deeper\\*.txt", "C:\\work\\*.txt",
       "The directory C:\\work\\gone\\deeper was not found.||"
       "The File Manager shows C:\\work instead."},
      {"C:\\work\\gone\\", "C:\\work\\",
       "The directory C:\\work\\gone was not found.||The File Manager shows C:\\work instead."},
      {"C:\\nothing\\*.*", "C:\\*.*",
       "The directory C:\\nothing was not found.||The File Manager shows C:\\ instead."},
      {"C:\\work\\notes.txt\\*.*", "C:\\work\\*.*",
       "The directory C:\\work\\notes.txt was not found.||"
       "The File Manager shows C:\\work instead."},
  };
  for (const Case& c : cases) {
    // told_ gathers the messages shown, so it is emptied for each case; otherwise an earlier
    // message would spoil the comparison.
    told_.clear();
    EXPECT_EQ(StartListingPath(c.start), c.listed) << c.start;
    if (c.told[0] == '\0') {
      EXPECT_TRUE(told_.empty()) << c.start;
    } else {
      EXPECT_EQ(told_, std::vector<std::string>{c.told}) << c.start;
    }
  }
  // The path that comes back can go straight into ListDirectory, which then lists the parent.
  ASSERT_EQ(ListDirectory(StartListingPath("C:\\work\\gone\\*.*"), Pane::kSource), 0);
  EXPECT_EQ(ListingOf(Pane::kSource).path, "C:\\work\\");
}

TEST_F(Listing, ADirectoryThatMayNotBeReadKeepsThePaneWhereItWas) {
  // Permission bits do not stop the super-user, so the listing would succeed and the test would
  // have nothing to show.
  if (::geteuid() == 0) GTEST_SKIP() << "the super-user reads every directory";
  fs::create_directories(work_ / "locked");
  ::chmod((work_ / "locked").c_str(), 0300);  // may be entered, not read
  ASSERT_EQ(ListDirectory("C:\\work", Pane::kSource), 0);
  // The checks from here on are EXPECT, so a failure still reaches the chmod at the end that makes
  // the directory readable again.
  EXPECT_EQ(ListDirectory("C:\\work\\locked", Pane::kSource), 1);
  EXPECT_EQ(ListingOf(Pane::kSource).path, "C:\\work\\");
  EXPECT_TRUE(told_.empty());
  ::chmod((work_ / "locked").c_str(), 0700);
}

TEST_F(Listing, SubdirectoriesAreEnteredByTheirHostNames) {
  fs::create_directories(work_ / "Plain Dir");
  // One host directory whose name contains backslashes. Joined to the pane's path as DOS text, it
  // would read as a climb out of C:\work.
  fs::create_directories(work_ / "..\\..\\prog");
  fs::create_directories(work_ / "line\nbreak");
  WriteHostFile(work_ / "file", "");
  ASSERT_EQ(ListDirectory("C:\\work", Pane::kSource), 0);
  // Turns a name into its record number, which counts from 1. The name must be in the listing,
  // since Kept returns null for others and the subtraction would then mean nothing.
  auto path_of = [](std::string_view name) {
    long record = Kept(name) - ListingOf(Pane::kSource).entries.data() + 1;
    return SubdirectoryPath(Pane::kSource, record);
  };
  // ".." is passed on as it is, and ListDirectory works out the parent. An empty result stands for
  // a record that cannot be entered: a name DOS text cannot carry, a file, or a number past the
  // end.
  EXPECT_EQ(path_of(".."), "..");
  EXPECT_EQ(path_of("Plain Dir"), "C:\\work\\Plain Dir");
  EXPECT_EQ(path_of("..\\..\\prog"), "");  // would climb to another directory
  EXPECT_EQ(path_of("line\nbreak"), "");
  EXPECT_EQ(path_of("file"), "");
  EXPECT_EQ(SubdirectoryPath(Pane::kSource, 99), "");
  ASSERT_EQ(ListDirectory(path_of("Plain Dir"), Pane::kSource), 0);
  EXPECT_EQ(ListingOf(Pane::kSource).path, "C:\\work\\Plain Dir\\");
}

TEST_F(Listing, ADriveThatDoesNotAnswerDivertsTheListing) {
  fs::create_directories(root_ / "d");
  // D: is a directory inside the tree of C:, so removing that directory on the host is enough to
  // make the drive vanish.
  UseDriveMap("C=" + root_.string() + ";D=" + (root_ / "d").string());
  ASSERT_EQ(ListDirectory("C:\\work", Pane::kSource), 0);
  ASSERT_EQ(ListDirectory("C:\\work", Pane::kTarget), 0);

  // A drive no pane shows: the pane's previous path, without a message.
  EXPECT_EQ(ListDirectory("Q:\\", Pane::kSource), 1);
  EXPECT_EQ(ListingOf(Pane::kSource).path, "C:\\work\\");
  EXPECT_TRUE(told_.empty());

  // The drive of a pane has gone: a message, then the current directory.
  ASSERT_EQ(ListDirectory("D:\\", Pane::kTarget), 0);
  fs::remove_all(root_ / "d");
  // The pane's kept path is on the lost drive as well, so there is nothing to go back to on it;
  // the listing moves to the current directory but still returns 1.
  EXPECT_EQ(ListDirectory("D:\\", Pane::kTarget), 1);
  EXPECT_EQ(told_, (std::vector<std::string>{std::string(kDiskRemovedMessage)}));
  EXPECT_EQ(ListingOf(Pane::kTarget).path, "C:\\prog\\");
  EXPECT_EQ(CurrentDirectory(), "C:\\prog");
}

TEST_F(Listing, PaneControlsFollowTheListing) {
  for (int i = 0; i < 12; ++i)
    WriteHostFile(work_ / ("f" + std::to_string(i)), "");
  fs::create_directories(work_ / "Sub Dir" / "deeper");
  // The first argument is the region's number, by which the checks below find it: 3 holds the
  // drives, 5 the directories, 10 the path, 13 the scroll bar and 48 the list.
  DefineRegion(3, 0, 0, 100, 18, 1, 3, 0, kind::kDropDown).label = "fmdrvdd1.tmp";
  DefineRegion(5, 0, 0, 100, 18, 1, 5, 0, kind::kDropDown).label = "fmdirdd1.tmp";
  DefineRegion(10, 0, 0, 100, 18, 1, 10, 0, kind::kTextField);
  // The bar starts away from the top, so that the 0 expected after the first listing can only come
  // from a reset.
  DefineRegion(13, 0, 0, 15, 100, 1, 13, 0, kind::kScrollBar).state = 5;
  DefineRegion(48, 0, 0, 300, 200, 1, 48, 0, kind::kListBox).value = 0;
  // With the path field focused, its new text must also move the caret, to the end of that text.
  g_overlay.focused_field = 10;
  g_drives.count = 1;
  g_drives.entries[0] = {"C:", ""};
  // The drive store starts empty, so the one record read back later must have been added by the
  // listing.
  WriteHostFile(prog_ / "fmdrvdd1.tmp", "");

  ASSERT_EQ(ListDirectory("C:\\work\\Sub Dir\\deeper", Pane::kSource), 0);
  EXPECT_EQ(g_overlay.regions[10].label, "C:\\work\\Sub Dir\\deeper\\*.*");
  EXPECT_EQ(g_overlay.caret_offset, static_cast<int>(g_overlay.regions[10].label.size()));
  std::vector<ItemRecord> dirs = ReadStore(prog_ / "fmdirdd1.tmp");
  // One record for each step of the path: "C:\", "work", "Sub Dir" and "deeper". The last of them
  // is the selected one, counted from 1, hence the state of 4.
  ASSERT_EQ(dirs.size(), 4u);
  EXPECT_EQ(RecordText(dirs[0], 0), "C:\\");
  EXPECT_EQ(RecordText(dirs[2], 0), "Sub Dir");
  EXPECT_EQ(g_overlay.regions[5].state, 4);
  // A drive the drop-down lacked is added and selected with its label.
  std::vector<ItemRecord> drives = ReadStore(prog_ / "fmdrvdd1.tmp");
  ASSERT_EQ(drives.size(), 1u);
  EXPECT_EQ(RecordText(drives[0], 0), "C:{" + DriveLabelText(VolumeLabel('C')) + "}");
  EXPECT_EQ(g_overlay.regions[3].state, 1);
  EXPECT_EQ(g_overlay.regions[13].state, 0);

  // Fourteen entries ("..", a directory, twelve files) scroll by their count
  // less the twelve rows shown.
  ASSERT_EQ(ListDirectory("C:\\work", Pane::kSource), 0);
  EXPECT_EQ(ListingOf(Pane::kSource).entries.size(), 14u);
  // 14 entries less 12 rows leaves 2 as the furthest position.
  EXPECT_EQ(g_overlay.regions[13].value, 2);
  // The same directory again keeps the position.
  g_overlay.regions[13].state = 2;
  // The position is set both in the scroll bar and in the pane's listing, as a user's scrolling to
  // the end would leave them. Only a change of directory may send it back to 0.
  ListingOf(Pane::kSource).top_offset = 2;
  ASSERT_EQ(ListDirectory("C:\\work", Pane::kSource), 0);
  EXPECT_EQ(g_overlay.regions[13].state, 2);
}

TEST_F(Listing, RereadingAfterAListBoxOpenedTheStoreShowsTheNewContents) {
  WriteHostFile(work_ / "one", "");
  // The label names the store file from which the box takes its text, the same file the source
  // pane's listing writes.
  DefineRegion(48, 0, 0, 300, 200, 1, 48, 0, kind::kListBox).label = "toplist.tmp";
  ASSERT_EQ(ListDirectory("C:\\work", Pane::kSource), 0);
  long item = 2;
  // Record 1 is "..", so "one" is record 2. Reading it also makes the list box open the store
  // before the second listing rewrites it.
  EXPECT_EQ(ListStoreText(item, 48, ""), "one");
  WriteHostFile(work_ / "two", "");
  ASSERT_EQ(ListDirectory("C:\\work", Pane::kSource), 0);
  // "two" sorts after "one" and becomes record 3, which the store did not have when it was first
  // opened. Text served from the earlier contents could not contain it.
  item = 3;
  EXPECT_EQ(ListStoreText(item, 48, ""), "two");
}

}  // namespace
