/*
 * Exercises the DOS layer against a real host directory tree: drive mapping, path translation,
 * listings, file handles, renaming, the current directory and running programs. The fixture maps
 * drives C and D onto two temporary directories through ORVANE_DRIVES, and the tests call the
 * layer with DOS names while setting up and checking results through std::filesystem and POSIX
 * calls. The layer keeps process-wide state (drive map, current directories, open handles), so the
 * fixture resets it around each test. Changes to other global settings, such as PATH or the
 * file-size limit, are undone by the tests that make them.
 */
#include "platform/dos.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

std::string ReadHost(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The stream is closed on return, so the bytes are in the file before the layer under test looks
// at it.
void WriteHost(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// Keeps the order of the listing, so comparing the result checks the sorting as well as the
// contents.
std::vector<std::string> Names(const std::vector<DirEntry>& entries) {
  std::vector<std::string> names;
  for (const DirEntry& entry : entries)
    names.push_back(entry.name);
  return names;
}

// Each test gets its own tree: drive C on <tmp>/c, drive D on <tmp>/d, with
// the process in C's root.
class DosTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/ovdos-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    fs::create_directories(root_ / "c");
    fs::create_directories(root_ / "d");
    MapDrives("C=" + (root_ / "c").string() + ";D=" + (root_ / "d").string() + ":cdrom:MYDISC");
  }
  void TearDown() override {
    ResetDosState();
    // The process must leave the tree before it is deleted, or it would be left in a directory
    // that no longer exists.
    ASSERT_EQ(chdir("/"), 0);
    std::error_code ignored;
    fs::remove_all(root_, ignored);
    unsetenv("ORVANE_DRIVES");
  }
  // The working directory is set before the map is loaded, because the starting drive and
  // directory are worked out from it. An empty cwd means C's host directory.
  void MapDrives(const std::string& map, const fs::path& cwd = {}) {
    setenv("ORVANE_DRIVES", map.c_str(), 1);
    ASSERT_EQ(chdir((cwd.empty() ? root_ / "c" : cwd).c_str()), 0);
    ResetDosState();
    LoadDriveMap();
  }
  fs::path C() const { return root_ / "c"; }
  fs::path D() const { return root_ / "d"; }
  // Asks the system, not the layer, so the tests can tell whether the process really moved. Gives
  // an empty string when getcwd fails.
  static std::string Cwd() {
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof buffer) ? buffer : "";
  }

  fs::path root_;
};

// ---- Drive map ---------------------------------------------------------------

TEST_F(DosTest, DriveMapEntriesAreParsed) {
  // Four of the seven entries survive, sorted by letter. Q is dropped for its relative path, R for
  // the unknown kind "tape" and 9 for not being a letter. A lower-case d is accepted, a label may
  // follow the kind after a colon or a comma, and it is cut to 11 characters: "VERY LONG LABEL"
  // becomes "VERY LONG L".
  MapDrives("C=" + C().string() + "/;d=" + D().string() + ":cdrom:VERY LONG LABEL;A=" +
            D().string() + ":floppy35,BOOT;B=/x:floppy;Q=relative;R=/y:tape;9=/z");
  std::vector<DriveInfo> drives = MappedDrives();
  ASSERT_EQ(drives.size(), 4u);
  EXPECT_EQ(drives[0].letter, 'A');
  EXPECT_EQ(drives[0].kind, DriveKind::kFloppy35);
  EXPECT_EQ(drives[0].label, "BOOT");
  EXPECT_EQ(drives[1].letter, 'B');
  EXPECT_EQ(drives[1].kind, DriveKind::kFloppy525);
  EXPECT_EQ(drives[2].letter, 'C');
  EXPECT_EQ(drives[2].host_root, C().string());  // trailing "/" dropped
  EXPECT_EQ(drives[2].kind, DriveKind::kFixed);
  EXPECT_EQ(drives[3].letter, 'D');
  EXPECT_EQ(drives[3].kind, DriveKind::kCdrom);
  EXPECT_EQ(drives[3].label, "VERY LONG L");
  EXPECT_EQ(FindDrive('Q'), nullptr);
  EXPECT_EQ(FindDrive('R'), nullptr);
}

TEST_F(DosTest, WithoutAUsableMapDriveCIsTheHostRoot) {
  // "C:/tmp" lacks the "=" and so counts as no entry, just like "garbage".
  for (const char* map : {"", "garbage", "C:/tmp"}) {
    MapDrives(map);
    std::vector<DriveInfo> drives = MappedDrives();
    ASSERT_EQ(drives.size(), 1u) << map;
    EXPECT_EQ(drives[0].letter, 'C');
    EXPECT_EQ(drives[0].host_root, "/");
  }
  unsetenv("ORVANE_DRIVES");
  ResetDosState();
  // LoadDriveMap is not called here: after a reset the first lookup must already find the fallback
  // drive.
  ASSERT_NE(FindDrive('C'), nullptr);
  EXPECT_EQ(FindDrive('C')->host_root, "/");
}

TEST_F(DosTest, StartsInTheWorkingDirectoryMappedThroughTheDrives) {
  fs::create_directories(D() / "Tools" / "Shell");
  // The working directory lies below D's root, so D becomes current with the rest of the path as
  // its directory. C has nothing to start from and gets its root.
  MapDrives("C=" + C().string() + ";D=" + D().string(), D() / "Tools" / "Shell");
  EXPECT_EQ(CurrentDrive(), 'D');
  EXPECT_EQ(CurrentDirectory(), "D:\\Tools\\Shell");
  EXPECT_EQ(CurrentDirectory('C'), "C:\\");
}

TEST_F(DosTest, WorkingDirectoryOutsideEveryDriveStartsAtTheFirstRoot) {
  // root_ is the parent of both mapped directories and thus on neither drive. D is the first
  // letter, and the process itself must be moved there so that relative host names agree with DOS
  // ones.
  MapDrives("D=" + D().string() + ";E=" + C().string(), root_);
  EXPECT_EQ(CurrentDirectory(), "D:\\");
  EXPECT_EQ(Cwd(), D().string());
}

// ---- Paths -------------------------------------------------------------------

TEST_F(DosTest, FullDosPathResolvesByText) {
  fs::create_directories(C() / "TOOLS" / "SUB");
  ASSERT_EQ(ChangeDirectory("C:\\TOOLS\\SUB"), DosError::kNone);
  fs::create_directories(D() / "work");
  // Sets D's own directory without making D current. That is why "name.txt" below still lands on C
  // while "D:file" lands in D:\work.
  ASSERT_EQ(ChangeDirectory("D:\\work"), DosError::kNone);
  // Most of these targets do not exist, as the resolution works on the text alone. From \TOOLS\SUB
  // two ".." reach the root and further ones are ignored, so four of them and x give C:\x. Slashes
  // count as backslashes, doubled separators collapse, and the case of the names is kept.
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"name.txt", "C:\\TOOLS\\SUB\\name.txt"},
      {"..\\x", "C:\\TOOLS\\x"},
      {"..\\..\\..\\..\\x", "C:\\x"},
      {"\\..\\..", "C:\\"},
      {"C:\\a\\.\\b\\\\c", "C:\\a\\b\\c"},
      {"c:/a/b", "C:\\a\\b"},
      {"D:file", "D:\\work\\file"},
      {"D:", "D:\\work"},
      {"D:\\", "D:\\"},
      {".", "C:\\TOOLS\\SUB"},
      {"Mixed\\Case", "C:\\TOOLS\\SUB\\Mixed\\Case"},
  };
  for (const Case& c : cases) {
    Result<std::string> full = FullDosPath(c.in);
    EXPECT_TRUE(full.ok()) << c.in;
    EXPECT_EQ(full.value, c.out) << c.in;
  }
  EXPECT_EQ(FullDosPath("").error, DosError::kBadFileName);
  EXPECT_EQ(FullDosPath("Q:\\x").error, DosError::kPathNotFound);
  // The explicit length carries the NUL into the string; a plain literal would end at "a" and be a
  // valid name.
  EXPECT_EQ(FullDosPath(std::string("a\0b", 3)).error, DosError::kBadFileName);
}

TEST_F(DosTest, HostPathMatchesCaseInsensitivelyPreferringExact) {
  fs::create_directories(C() / "Tools" / "Sub");
  WriteHost(C() / "Tools" / "Readme.TXT", "r");
  WriteHost(C() / "dup", "lower");
  WriteHost(C() / "DUP", "upper");
  std::string c = C().string();
  // Existing parts take the spelling found on the host, and an exact match beats one that differs
  // in case. From the first missing part on, the text is kept as typed: "missing\README.TXT" is
  // not matched against Tools/Readme.TXT. Extra ".." cannot climb above the drive's host
  // directory, so "etc" ends up inside it.
  struct Case {
    const char* dos;
    std::string host;
  } cases[] = {
      {"C:\\TOOLS\\README.TXT", c + "/Tools/Readme.TXT"},
      {"tools\\sub", c + "/Tools/Sub"},
      {"C:\\dup", c + "/dup"},
      {"C:\\DUP", c + "/DUP"},
      {"C:\\Tools\\New File.txt", c + "/Tools/New File.txt"},
      {"C:\\missing\\README.TXT", c + "/missing/README.TXT"},
      {"C:\\", c},
      {"C:\\..\\..\\etc", c + "/etc"},
  };
  for (const Case& k : cases) {
    Result<std::string> host = HostPath(k.dos);
    EXPECT_TRUE(host.ok()) << k.dos;
    EXPECT_EQ(host.value, k.host) << k.dos;
  }
}

TEST_F(DosTest, NameMatchingTwoEntriesByCaseOnlyIsRefused) {
  WriteHost(C() / "readme", "a");
  WriteHost(C() / "README", "b");
  fs::create_directories(C() / "Dir");
  fs::create_directories(C() / "DIR");
  // None of these spellings equals an entry exactly, and each fits two, so there is no basis for
  // choosing. Dir2 does not exist, but ".." removes it by text before the host is consulted, which
  // leaves dIR as the ambiguous part.
  for (const char* name : {"ReadMe", "dIr\\x", "C:\\Dir2\\..\\dIR"}) {
    EXPECT_EQ(HostPath(name).error, DosError::kBadFileName) << name;
  }
  // Guessing here would delete one of two files, so both must still be there afterwards.
  EXPECT_EQ(DeleteFile("Readme"), DosError::kBadFileName);
  EXPECT_TRUE(fs::exists(C() / "readme"));
  EXPECT_TRUE(fs::exists(C() / "README"));
}

TEST_F(DosTest, HostBackslashNeverSeparates) {
  fs::create_directories(C() / "a");
  WriteHost(C() / "a" / "b", "inner");
  // On the host this is one file whose name contains a backslash. In DOS form it would read as
  // file b in directory a, so the listing leaves it out and it has no DOS path.
  WriteHost(C() / "a\\b", "odd");
  WriteHost(C() / "plain", "p");
  Result<std::vector<DirEntry>> listed = ListDirectory("C:\\*.*", 0);
  ASSERT_TRUE(listed.ok());
  // Directory a is missing as well, because mask 0 does not ask for directories.
  EXPECT_EQ(Names(listed.value), std::vector<std::string>{"plain"});
  EXPECT_EQ(HostPath("a\\b").value, (C() / "a" / "b").string());
  EXPECT_EQ(DosPathOfHost((C() / "a\\b").string()).error, DosError::kBadFileName);
}

TEST_F(DosTest, DosPathOfHostTakesTheLongestRoot) {
  fs::create_directories(C() / "inner" / "deep");
  fs::create_symlink(C(), root_ / "link");
  // C and L lead to the same directory, L by way of a symbolic link, and E lies inside C.
  MapDrives("C=" + C().string() + ";E=" + (C() / "inner").string() +
            ";L=" + (root_ / "link").string());
  EXPECT_EQ(DosPathOfHost((C() / "inner" / "deep").string()).value, "E:\\deep");
  EXPECT_EQ(DosPathOfHost((C() / "inner").string()).value, "E:\\");
  // A root has to match whole path components: "innerx" begins with the text of E's root but is
  // not inside it.
  EXPECT_EQ(DosPathOfHost((C() / "innerx").string()).value, "C:\\innerx");
  EXPECT_EQ(DosPathOfHost(C().string() + "//x/./y/../z/").value, "C:\\x\\z");
  // Roots are compared as written. Following the link first would give C:\q instead.
  EXPECT_EQ(DosPathOfHost((root_ / "link" / "q").string()).value, "L:\\q");
  EXPECT_EQ(DosPathOfHost(root_.string()).error, DosError::kPathNotFound);
  EXPECT_EQ(DosPathOfHost("/").error, DosError::kPathNotFound);
}

TEST_F(DosTest, QuotedTextReachesTheShellAsOneWord) {
  const std::vector<std::string> texts = {
      "plain", "with space", "it's", "a;touch pwned", "$(touch pwned)", "`touch pwned`", "''\\\"*"};
  for (const std::string& text : texts) {
    std::string command = "printf %s " + QuoteForShell(text) + " > out.txt";
    ASSERT_EQ(RunCommandLine(command), 0) << text;
    EXPECT_EQ(ReadHost(C() / "out.txt"), text);
  }
  EXPECT_FALSE(fs::exists(C() / "pwned"));
}

// A bare name can be joined to a directory without leaving it. Separators, a drive colon and the
// two dot names are refused, whereas "..x" is an ordinary name.
TEST_F(DosTest, BareNames) {
  struct Case {
    const char* name;
    bool bare;
  } cases[] = {{"orvane.ovf", true}, {"a b.ico", true}, {"", false},    {".", false},
               {"..", false},        {"a\\b", false},   {"a/b", false}, {"C:x", false},
               {"..x", true},        {"..\\x", false}};
  for (const Case& c : cases)
    EXPECT_EQ(IsBareName(c.name), c.bare) << c.name;
}

// "*.*" matches names without a dot too, and a trailing ".*" may match nothing: "a.*" takes "a"
// but not "ab". "?" stands for exactly one character, so "ovscr00?.bin" refuses "ovscr0010.bin". A
// star may have to give way more than once: for "*a" against "bbba" it must take "bbb" before the
// "a" fits at the end.
TEST_F(DosTest, Wildcards) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.*", "noext", true},
      {"*.*", ".hidden", true},
      {"*", "a.b.c", true},
      {"*.txt", "A.TXT", true},
      {"*.txt", "a.txt.bak", false},
      {"*.tx?", "a.TXT", true},
      {"ovscr00?.bin", "ovscr003.bin", true},
      {"ovscr00?.bin", "ovscr0010.bin", false},
      {"?", "", false},
      {"?", "ab", false},
      {"a*b*c", "aXbYbZc", true},
      {"a*b*c", "aXbYc.d", false},
      {"*.ovm", "0.ovm", true},
      {"*.ovm", "ovm", false},
      {"", "", true},
      {"", "a", false},
      {"*", "", true},
      {"*a", "bbba", true},
      {"d*.*", "Docs", true},
      {"d*.*", "xDocs", false},
      {"*.*", "", true},
      {"a.*", "a", true},
      {"a.*", "ab", false},
      {"*.t*", "a", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchWildcard(c.pattern, c.name), c.match) << c.pattern << " / " << c.name;
  }
}

// ---- Directory entries -------------------------------------------------------

TEST_F(DosTest, AttributesAndTheFindFirstMask) {
  WriteHost(C() / "file.txt", "12345");
  WriteHost(C() / ".hidden", "h");
  WriteHost(C() / "locked", "l");
  // No write permission is left for anyone, which is what shows as the read-only attribute.
  fs::permissions(C() / "locked", fs::perms::owner_read | fs::perms::group_read);
  fs::create_directories(C() / "dir");
  ASSERT_EQ(mkfifo((C() / "pipe").c_str(), 0600), 0);
  // The target does not exist. The link must still be listed, as a system entry, and must not make
  // the listing fail.
  fs::create_symlink(C() / "gone", C() / "dangling");

  // All attribute bits except the volume one, which would ask for the drive's label.
  Result<std::vector<DirEntry>> all = ListDirectory("C:\\*.*", 0x3f & ~attr::kVolume);
  ASSERT_TRUE(all.ok());
  // Looking up a name that was not listed yields 0, which matches none of the values expected
  // below. The count of six then rules out extra entries, such as dot entries in a root.
  std::map<std::string, uint8_t> bits;
  for (const DirEntry& entry : all.value)
    bits[entry.name] = entry.attributes;
  EXPECT_EQ(bits["file.txt"], attr::kArchive);
  EXPECT_EQ(bits[".hidden"], attr::kArchive | attr::kHidden);
  EXPECT_EQ(bits["locked"], attr::kArchive | attr::kReadOnly);
  EXPECT_EQ(bits["dir"], attr::kDirectory);
  EXPECT_EQ(bits["pipe"] & attr::kSystem, attr::kSystem);
  EXPECT_EQ(bits["dangling"] & attr::kSystem, attr::kSystem);
  EXPECT_EQ(all.value.size(), 6u);

  // The mask adds kinds to the ordinary files and does not filter them: plain files appear in
  // every row. Read-only files need no bit, while directories, hidden and system entries appear
  // just when theirs is set.
  struct Case {
    uint8_t mask;
    std::vector<std::string> names;
  } cases[] = {
      {0, {"file.txt", "locked"}},
      {attr::kReadOnly, {"file.txt", "locked"}},
      {attr::kDirectory, {"dir", "file.txt", "locked"}},
      {attr::kHidden, {".hidden", "file.txt", "locked"}},
      {attr::kSystem, {"dangling", "file.txt", "locked", "pipe"}},
  };
  for (const Case& c : cases) {
    Result<std::vector<DirEntry>> listed = ListDirectory("C:\\*.*", c.mask);
    ASSERT_TRUE(listed.ok());
    EXPECT_EQ(Names(listed.value), c.names) << int(c.mask);
  }
}

TEST_F(DosTest, SubdirectoriesListDotEntriesFirst) {
  fs::create_directories(C() / "sub" / "inner");
  // "!" sorts before "." in ASCII, so a plain sort of all names would put this file ahead of the
  // dot entries.
  WriteHost(C() / "sub" / "!first", "x");
  Result<std::vector<DirEntry>> listed = ListDirectory("C:\\SUB\\*.*", attr::kDirectory);
  ASSERT_TRUE(listed.ok());
  EXPECT_EQ(Names(listed.value), (std::vector<std::string>{".", "..", "!first", "inner"}));
  EXPECT_EQ(listed.value[1].attributes, attr::kDirectory);
  Result<std::vector<DirEntry>> files = ListDirectory("C:\\SUB\\*.*", 0);
  EXPECT_EQ(Names(files.value), std::vector<std::string>{"!first"});
  // A drive's root has no parent, so it lists no dot entries even when directories are asked for.
  Result<std::vector<DirEntry>> top = ListDirectory("C:\\*.*", attr::kDirectory);
  EXPECT_EQ(Names(top.value), std::vector<std::string>{"sub"});
}

TEST_F(DosTest, ListingIsSortedIgnoringCaseAndRepeatable) {
  for (const char* name : {"b.txt", "A.txt", "c.txt", "B.txt", "a10", "a2", "other.dat"}) {
    WriteHost(C() / name, name);
  }
  Result<std::vector<DirEntry>> listed = ListDirectory("*.*", 0);
  ASSERT_TRUE(listed.ok());
  // Digits are compared as characters, so a10 precedes a2. Names equal but for case, such as B.txt
  // and b.txt, need a second comparison to give the same order each time; capitals go first.
  EXPECT_EQ(Names(listed.value), (std::vector<std::string>{"A.txt", "a10", "a2", "B.txt", "b.txt",
                                                           "c.txt", "other.dat"}));
  Result<std::vector<DirEntry>> txt = ListDirectory("C:\\*.TXT", 0);
  EXPECT_EQ(Names(txt.value), (std::vector<std::string>{"A.txt", "B.txt", "b.txt", "c.txt"}));
}

TEST_F(DosTest, EntriesCarryDosTimesAndLargeSizes) {
  fs::path big = C() / "big.bin";
  int fd = open(big.c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  // 5 GiB and 7 bytes does not fit in 32 bits, so a size cut to that width would be noticed.
  // ftruncate sets the length without writing the data.
  const int64_t size = (int64_t{5} << 30) + 7;
  ASSERT_EQ(ftruncate(fd, size), 0);
  close(fd);
  tm when{};
  when.tm_year = 2021 - 1900;
  when.tm_mon = 6;  // July
  when.tm_mday = 14;
  when.tm_hour = 13;
  when.tm_min = 45;
  when.tm_sec = 31;
  // Lets mktime find out whether summer time applies. The fields are local time, and the DOS stamp
  // must give the same clock reading back.
  when.tm_isdst = -1;
  timeval times[2] = {{mktime(&when), 0}, {mktime(&when), 0}};
  ASSERT_EQ(utimes(big.c_str(), times), 0);

  DirEntry entry;
  FindState state;
  ASSERT_EQ(FindFirst("C:\\BIG.BIN", 0, state, entry), DosError::kNone);
  EXPECT_EQ(entry.name, "big.bin");
  EXPECT_EQ(entry.size, size);
  // The date packs years since 1980, month and day: 41 << 9, 7 << 5 and 14 make 21230. The time
  // counts seconds in twos, so 31 becomes 15 and the odd second is lost.
  EXPECT_EQ(entry.dos_date, ((2021 - 1980) << 9) | (7 << 5) | 14);
  EXPECT_EQ(entry.dos_time, (13 << 11) | (45 << 5) | 15);
  EXPECT_EQ(FileLength("big.bin").value, size);
  // The end of a listing is reported with the same error as a search that finds nothing.
  EXPECT_EQ(FindNext(state, entry), DosError::kFileNotFound);
}

TEST_F(DosTest, FindFirstAndNextWalkTheListing) {
  for (const char* name : {"ovscr001.bin", "ovscr002.bin", "ovscr010.bin", "x.bin"}) {
    WriteHost(C() / name, "");
  }
  FindState state;
  DirEntry entry;
  std::vector<std::string> seen;
  // FindFirst and FindNext share one loop condition because both report the end through their
  // result. The entry is valid just after kNone.
  for (DosError e = FindFirst("ovscr00?.bin", 0, state, entry); e == DosError::kNone;
       e = FindNext(state, entry)) {
    seen.push_back(entry.name);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"ovscr001.bin", "ovscr002.bin"}));
  EXPECT_EQ(FindFirst("C:\\*.none", 0, state, entry), DosError::kFileNotFound);
  EXPECT_EQ(FindFirst("C:\\nodir\\*.*", 0, state, entry), DosError::kPathNotFound);
  // A file in the place of a directory is a path error, just like a missing directory.
  EXPECT_EQ(FindFirst("C:\\x.bin\\*.*", 0, state, entry), DosError::kPathNotFound);
}

TEST_F(DosTest, VolumeLabelAndFreeSpace) {
  fs::create_directories(root_ / "AVeryLongDirectoryName");
  MapDrives("C=" + C().string() + ";D=" + D().string() +
            ":cdrom:MYDISC;E=" + (root_ / "AVeryLongDirectoryName").string() + ";F=/");
  // With no label in the map, the last part of the host directory serves, cut to 11 characters:
  // "AVeryLongDirectoryName" gives "AVeryLongDi". F is mapped to "/", which has no last part, and
  // Z is not mapped; both give an empty label.
  EXPECT_EQ(VolumeLabel('C'), "c");
  EXPECT_EQ(VolumeLabel('D'), "MYDISC");
  EXPECT_EQ(VolumeLabel('E'), "AVeryLongDi");
  EXPECT_EQ(VolumeLabel('F'), "");
  EXPECT_EQ(VolumeLabel('Z'), "");
  // A mask of the volume bit alone returns the label as the single entry and none of the drive's
  // files.
  Result<std::vector<DirEntry>> label = ListDirectory("D:\\*.*", attr::kVolume);
  ASSERT_TRUE(label.ok());
  ASSERT_EQ(label.value.size(), 1u);
  EXPECT_EQ(label.value[0].name, "MYDISC");
  EXPECT_EQ(label.value[0].attributes, attr::kVolume);
  Result<int64_t> free = FreeSpace('C');
  ASSERT_TRUE(free.ok());
  EXPECT_GT(free.value, 0);
  EXPECT_EQ(FreeSpace('Z').error, DosError::kPathNotFound);
}

// ---- Errors --------------------------------------------------------------------

TEST_F(DosTest, ErrnoTable) {
  struct Case {
    int errno_value;
    bool on_the_way;
    DosError error;
  } cases[] = {
      {ENOENT, false, DosError::kFileNotFound},
      {ENOENT, true, DosError::kPathNotFound},
      {ENOTDIR, false, DosError::kPathNotFound},
      {EEXIST, false, DosError::kFileExists},
      {ENOSPC, false, DosError::kDiskFull},
      {EDQUOT, false, DosError::kDiskFull},
      {EIO, false, DosError::kDeviceIo},
      {EACCES, false, DosError::kPermissionDenied},
      {EPERM, false, DosError::kPermissionDenied},
      {EROFS, false, DosError::kPermissionDenied},
      {ENOTEMPTY, false, DosError::kPathFileAccess},
      {EISDIR, false, DosError::kPathFileAccess},
      {EBUSY, false, DosError::kPathFileAccess},
      {EMFILE, false, DosError::kTooManyFiles},
      {ENFILE, false, DosError::kTooManyFiles},
      {EINVAL, false, DosError::kBadFileName},
      {ENAMETOOLONG, false, DosError::kBadFileName},
      {EILSEQ, false, DosError::kBadFileName},
      {ENXIO, false, DosError::kDiskNotReady},
      {ENODEV, false, DosError::kDiskNotReady},
      {ENOMEDIUM, false, DosError::kDiskNotReady},
      {ELOOP, false, DosError::kInternal},
      {EFBIG, false, DosError::kInternal},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorFromErrno(c.errno_value, c.on_the_way), c.error) << c.errno_value;
  }
}

TEST_F(DosTest, MissingFileAndMissingDirectoryAreTold) {
  fs::create_directories(C() / "dir");
  WriteHost(C() / "file", "x");
  // These three differ in where the path breaks: at the last part, at a missing directory, and at
  // a file used as a directory. Just the first is kFileNotFound.
  EXPECT_EQ(ReadWholeFile("C:\\dir\\none").error, DosError::kFileNotFound);
  EXPECT_EQ(ReadWholeFile("C:\\nodir\\none").error, DosError::kPathNotFound);
  EXPECT_EQ(ReadWholeFile("C:\\file\\none").error, DosError::kPathNotFound);
  EXPECT_EQ(OpenFile("C:\\nodir\\new", OpenMode::kWrite).error, DosError::kPathNotFound);
  EXPECT_EQ(DeleteFile("C:\\dir\\none"), DosError::kFileNotFound);
  EXPECT_EQ(DeleteFile("C:\\nodir\\none"), DosError::kPathNotFound);
  // The directory exists, so this is an access error and not a missing file.
  EXPECT_EQ(FileLength("C:\\dir").error, DosError::kPathFileAccess);
  EXPECT_EQ(WriteFileAtomic("C:\\nodir\\x", "x"), DosError::kPathNotFound);
}

// ---- Files -----------------------------------------------------------------------

TEST_F(DosTest, ExistenceTestsCountOnlyTheRightKind) {
  WriteHost(C() / "File.Txt", "x");
  fs::create_directories(C() / "Dir");
  ASSERT_EQ(mkfifo((C() / "pipe").c_str(), 0600), 0);
  EXPECT_TRUE(FileExists("file.txt"));
  EXPECT_FALSE(FileExists("dir"));
  // A pipe exists on the host, yet counts as neither missing nor a file: just regular files
  // satisfy FileExists.
  EXPECT_FALSE(FileExists("pipe"));
  EXPECT_FALSE(FileExists("none"));
  EXPECT_TRUE(DirectoryExists("DIR"));
  EXPECT_TRUE(DirectoryExists("C:\\"));
  EXPECT_FALSE(DirectoryExists("file.txt"));
}

TEST_F(DosTest, ReadWholeFileRefusesWhatIsNotARegularFileWithoutBlocking) {
  // Opening a pipe that has no process at its other end normally waits for one. If the layer did
  // so, the calls below would hang instead of returning an error.
  ASSERT_EQ(mkfifo((C() / "pipe").c_str(), 0600), 0);
  fs::create_directories(C() / "dir");
  WriteHost(C() / "data", std::string(100, 'x'));
  EXPECT_EQ(ReadWholeFile("pipe").error, DosError::kPathFileAccess);
  EXPECT_EQ(ReadWholeFile("dir").error, DosError::kPathFileAccess);
  // A file over the limit is refused whole, not cut short. The limit is inclusive, as the next
  // read of 100 bytes with a limit of 100 shows.
  EXPECT_EQ(ReadWholeFile("data", 99).error, DosError::kPathFileAccess);
  Result<std::string> whole = ReadWholeFile("DATA", 100);
  ASSERT_TRUE(whole.ok());
  EXPECT_EQ(whole.value, std::string(100, 'x'));
  EXPECT_EQ(OpenFile("pipe", OpenMode::kRead).error, DosError::kPathFileAccess);
  EXPECT_EQ(OpenFile("pipe", OpenMode::kWrite).error, DosError::kPathFileAccess);
}

TEST_F(DosTest, AtomicWriteReplacesAndKeepsPermissions) {
  WriteHost(C() / "Config.ini", "old");
  fs::permissions(C() / "Config.ini",
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // The name differs in case from the file on disk. The write must settle on the existing entry,
  // or a second file, CONFIG.INI, would appear beside it.
  ASSERT_EQ(WriteFileAtomic("CONFIG.INI", "new contents"), DosError::kNone);
  EXPECT_EQ(ReadHost(C() / "Config.ini"), "new contents");
  // A replacement file starts with its own permissions, so the old ones have to be carried over
  // explicitly.
  EXPECT_EQ(fs::status(C() / "Config.ini").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_EQ(WriteFileAtomic("fresh.txt", ""), DosError::kNone);
  EXPECT_TRUE(fs::is_regular_file(C() / "fresh.txt"));
  EXPECT_EQ(fs::file_size(C() / "fresh.txt"), 0u);
  // Listing everything shows that no temporary file is left behind after the two writes.
  std::set<std::string> names;
  for (const auto& item : fs::directory_iterator(C()))
    names.insert(item.path().filename());
  EXPECT_EQ(names, (std::set<std::string>{"Config.ini", "fresh.txt"}));
}

TEST_F(DosTest, AtomicWriteThroughALinkReplacesTheLinkedFile) {
  fs::create_directories(D() / "real");
  WriteHost(D() / "real" / "orvane.ini", "old");
  fs::create_symlink(D() / "real" / "orvane.ini", C() / "orvane.ini");
  // The link itself must survive, so the replacement has to happen where it points, here in a
  // directory on another drive.
  ASSERT_EQ(WriteFileAtomic("C:\\orvane.ini", "new"), DosError::kNone);
  EXPECT_TRUE(fs::is_symlink(C() / "orvane.ini"));
  EXPECT_EQ(ReadHost(D() / "real" / "orvane.ini"), "new");
}

TEST_F(DosTest, FailedAtomicWriteKeepsTheOldFile) {
  WriteHost(C() / "menu.ovm", "the old menu");
  // The file-size limit makes the write itself fail part way, as a full disk
  // would (permission checks do not hold back the super-user).
  struct rlimit old_limit;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  struct rlimit small = old_limit;
  // Lowering just the soft limit lets the old value be restored further down, which a process
  // without privileges could not do after lowering the hard one.
  small.rlim_cur = 1024;
  // By default this signal ends the process when a write passes the limit. Ignored, it lets the
  // write fail with an errno the layer can report.
  signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  DosError error = WriteFileAtomic("menu.ovm", std::string(8192, 'n'));
  // Put back before the results are checked, so that neither the checks nor later tests run under
  // the limit.
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old_limit), 0);
  signal(SIGXFSZ, SIG_DFL);
  EXPECT_NE(error, DosError::kNone);
  EXPECT_EQ(ReadHost(C() / "menu.ovm"), "the old menu");
  // One entry means that menu.ovm is alone: the partly written replacement was removed again.
  EXPECT_EQ(std::distance(fs::directory_iterator(C()), fs::directory_iterator()), 1);

  fs::create_directories(C() / "adir");
  EXPECT_EQ(WriteFileAtomic("adir", "x"), DosError::kPathFileAccess);
  EXPECT_TRUE(fs::is_directory(C() / "adir"));
  WriteHost(C() / "notdir", "file");
  EXPECT_EQ(WriteFileAtomic("notdir\\x", "x"), DosError::kPathNotFound);
  EXPECT_EQ(ReadHost(C() / "notdir"), "file");
}

// The opposite of WriteFileAtomic, which follows a link to its target: here the link is removed
// and a new file takes its place, so the file it pointed to is untouched. The result is readable
// and writable by the owner alone.
TEST_F(DosTest, PrivateFileReplacesAPlantedLinkWithoutWritingThroughIt) {
  WriteHost(D() / "profile", "precious");
  fs::create_symlink(D() / "profile", C() / "ovheltmp.bat");
  ASSERT_EQ(CreatePrivateFile("OVHELTMP.BAT", "@echo off\r\n"), DosError::kNone);
  EXPECT_EQ(ReadHost(D() / "profile"), "precious");
  EXPECT_FALSE(fs::is_symlink(C() / "ovheltmp.bat"));
  EXPECT_EQ(ReadHost(C() / "ovheltmp.bat"), "@echo off\r\n");
  EXPECT_EQ(fs::status(C() / "ovheltmp.bat").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  // A regular file already there is replaced in the same way, so the call can be repeated.
  ASSERT_EQ(CreatePrivateFile("ovheltmp.bat", "again"), DosError::kNone);
  EXPECT_EQ(ReadHost(C() / "ovheltmp.bat"), "again");
  fs::create_directories(C() / "dir");
  EXPECT_EQ(CreatePrivateFile("dir", "x"), DosError::kPathFileAccess);
  EXPECT_EQ(CreatePrivateFile("nodir\\x", "x"), DosError::kPathNotFound);
}

TEST_F(DosTest, AppendAddsToTheEnd) {
  // The first append creates the file; the second finds it under another spelling. Line ends are
  // stored as given.
  ASSERT_EQ(AppendToFile("log.txt", "one\r\n"), DosError::kNone);
  ASSERT_EQ(AppendToFile("LOG.TXT", "two\r\n"), DosError::kNone);
  EXPECT_EQ(ReadHost(C() / "log.txt"), "one\r\ntwo\r\n");
  fs::create_directories(C() / "adir");
  EXPECT_NE(AppendToFile("adir", "x"), DosError::kNone);
}

TEST_F(DosTest, HandlesReadWriteAndTruncate) {
  Result<int> handle = OpenFile("records.dat", OpenMode::kWrite);
  ASSERT_TRUE(handle.ok());
  EXPECT_GE(handle.value, 1);
  // The file is still empty, so writing at offset 10 leaves a gap of ten bytes before the text: 10
  // + 3 gives a length of 13.
  ASSERT_EQ(WriteAt(handle.value, 10, "abc", 3), DosError::kNone);
  EXPECT_EQ(HandleLength(handle.value).value, 13);
  char buffer[4] = {};
  // The layer checks the mode a handle was opened with, in both directions: this one cannot read,
  // and the reader further down cannot write.
  EXPECT_EQ(ReadAt(handle.value, 0, buffer, 3).error, DosError::kPermissionDenied);
  ASSERT_EQ(CloseFile(handle.value), DosError::kNone);
  // The number is dead after the first close, and using it again is an error, not a silent
  // success.
  EXPECT_EQ(CloseFile(handle.value), DosError::kInternal);

  Result<int> both = OpenFile("RECORDS.DAT", OpenMode::kReadWrite);
  ASSERT_TRUE(both.ok());
  Result<size_t> got = ReadAt(both.value, 10, buffer, 4);
  ASSERT_TRUE(got.ok());
  // Four bytes are asked for at offset 10 of a 13-byte file. Reaching the end is no error; the
  // count tells how many bytes arrived.
  EXPECT_EQ(got.value, 3u);
  EXPECT_EQ(std::string(buffer, 3), "abc");
  ASSERT_EQ(TruncateHandle(both.value, 11), DosError::kNone);
  EXPECT_EQ(HandleLength(both.value).value, 11);
  CloseAllFiles();
  // CloseAllFiles ends handles that callers still hold, so their numbers must be refused from then
  // on.
  EXPECT_EQ(HandleLength(both.value).error, DosError::kInternal);
  EXPECT_EQ(fs::file_size(C() / "records.dat"), 11u);

  Result<int> reader = OpenFile("records.dat", OpenMode::kRead);
  ASSERT_TRUE(reader.ok());
  EXPECT_EQ(WriteAt(reader.value, 0, "x", 1), DosError::kPermissionDenied);
  EXPECT_EQ(OpenFile("none.dat", OpenMode::kRead).error, DosError::kFileNotFound);
}

TEST_F(DosTest, FileOpenForWritingCannotBeOpenedAgain) {
  WriteHost(C() / "store.dat", "keep me");
  Result<int> reader = OpenFile("store.dat", OpenMode::kRead);
  ASSERT_TRUE(reader.ok());
  Result<int> second_reader = OpenFile("STORE.DAT", OpenMode::kRead);
  EXPECT_TRUE(second_reader.ok());
  // Two readers are still open, and a writer is let in all the same. It is the open writer that
  // shuts out everyone who comes after.
  Result<int> writer = OpenFile("store.dat", OpenMode::kReadWrite);
  ASSERT_TRUE(writer.ok());
  for (OpenMode mode :
       {OpenMode::kRead, OpenMode::kWrite, OpenMode::kReadWrite, OpenMode::kAppend}) {
    // Checked with another spelling, since the rule concerns the file and not the name used to
    // open it.
    EXPECT_EQ(OpenFile("Store.Dat", mode).error, DosError::kFileAlreadyOpen);
  }
  EXPECT_EQ(ReadHost(C() / "store.dat"), "keep me");  // the refused kWrite truncated nothing
  ASSERT_EQ(CloseFile(writer.value), DosError::kNone);
  // Works although both readers are still open: closing the writer was enough to lift the refusal.
  Result<int> again = OpenFile("store.dat", OpenMode::kAppend);
  EXPECT_TRUE(again.ok());
}

TEST_F(DosTest, HandleTableHasALimit) {
  std::vector<int> handles;
  for (int i = 0; i < kMaxOpenFiles; ++i) {
    Result<int> handle = OpenFile("f" + std::to_string(i), OpenMode::kWrite);
    ASSERT_TRUE(handle.ok()) << i;
    handles.push_back(handle.value);
  }
  // A set drops duplicates, so equal sizes mean that no two open files share a handle.
  EXPECT_EQ(std::set<int>(handles.begin(), handles.end()).size(), handles.size());
  EXPECT_EQ(OpenFile("one.more", OpenMode::kWrite).error, DosError::kTooManyFiles);
  // The full table must be noticed before the host file is created, or a refused open would leave
  // an empty file behind.
  EXPECT_FALSE(fs::exists(C() / "one.more"));
  ASSERT_EQ(CloseFile(handles[5]), DosError::kNone);
  // The slot freed by closing one handle can be used again at once.
  EXPECT_TRUE(OpenFile("one.more", OpenMode::kWrite).ok());
}

// ---- Names -------------------------------------------------------------------------

TEST_F(DosTest, DeleteIsLiteral) {
  for (const char* name : {"*", "a", "b", "a?c", "abc"})
    WriteHost(C() / name, name);
  // On the host "*" and "?" are ordinary characters in a name. Were they taken as wildcards, the
  // first call would remove every file and the second would take abc along with a?c.
  EXPECT_EQ(DeleteFile("*"), DosError::kNone);
  EXPECT_EQ(DeleteFile("A?C"), DosError::kNone);
  std::set<std::string> names;
  for (const auto& item : fs::directory_iterator(C()))
    names.insert(item.path().filename());
  EXPECT_EQ(names, (std::set<std::string>{"a", "b", "abc"}));
  EXPECT_EQ(DeleteFile("*.*"), DosError::kFileNotFound);
  fs::create_directories(C() / "dir");
  EXPECT_EQ(DeleteFile("dir"), DosError::kPathFileAccess);
  EXPECT_TRUE(fs::is_directory(C() / "dir"));
}

TEST_F(DosTest, DeleteRemovesALinkNotItsTarget) {
  WriteHost(D() / "precious", "p");
  fs::create_symlink(D() / "precious", C() / "link");
  // The name is matched without regard to case, but the link found is not followed. Just the link
  // goes.
  EXPECT_EQ(DeleteFile("LINK"), DosError::kNone);
  EXPECT_FALSE(fs::is_symlink(C() / "link"));
  EXPECT_EQ(ReadHost(D() / "precious"), "p");
}

TEST_F(DosTest, DeleteMatchingRemovesOnlyMatchingFiles) {
  fs::create_directories(C() / "work" / "sub.ovm");
  for (const char* name : {"0.ovm", "12.OVM", "keep.txt", "x.ovm.bak"}) {
    WriteHost(C() / "work" / name, "");
  }
  // Counts 0.ovm and 12.OVM. The directory sub.ovm fits the pattern too but is not a file, and
  // x.ovm.bak has text after the extension.
  EXPECT_EQ(DeleteMatching("C:\\work", "*.ovm"), 2);
  std::set<std::string> names;
  for (const auto& item : fs::directory_iterator(C() / "work")) {
    names.insert(item.path().filename());
  }
  EXPECT_EQ(names, (std::set<std::string>{"keep.txt", "sub.ovm", "x.ovm.bak"}));
  // A missing directory counts as nothing to delete, not as an error. A trailing backslash on the
  // directory is accepted.
  EXPECT_EQ(DeleteMatching("C:\\nodir\\", "*.ovm"), 0);
}

TEST_F(DosTest, RenameNeverReplaces) {
  WriteHost(C() / "a.txt", "A");
  WriteHost(C() / "b.txt", "B");
  // B.TXT finds the existing b.txt without regard to case, so it counts as taken. A plain host
  // rename would either replace a file or create a twin that differs in case alone.
  EXPECT_EQ(RenameFile("a.txt", "B.TXT"), DosError::kFileExists);
  EXPECT_EQ(ReadHost(C() / "a.txt"), "A");
  EXPECT_EQ(ReadHost(C() / "b.txt"), "B");
  fs::create_directories(C() / "sub");
  ASSERT_EQ(RenameFile("A.TXT", "SUB\\moved.txt"), DosError::kNone);
  EXPECT_EQ(ReadHost(C() / "sub" / "moved.txt"), "A");
  // The new name matches the file being renamed and no other, so it must not be refused as already
  // existing.
  ASSERT_EQ(RenameFile("b.txt", "B.txt"), DosError::kNone);  // a change of case
  EXPECT_EQ(ReadHost(C() / "B.txt"), "B");
  EXPECT_FALSE(fs::exists(C() / "b.txt"));
  // Renaming across drives is refused, not carried out as a copy followed by a delete.
  EXPECT_EQ(RenameFile("B.txt", "D:\\b.txt"), DosError::kBadFileName);
  EXPECT_EQ(RenameFile("none", "other"), DosError::kFileNotFound);
  ASSERT_EQ(RenameFile("sub", "sub2"), DosError::kNone);
  EXPECT_TRUE(fs::is_directory(C() / "sub2"));
}

TEST_F(DosTest, MakeAndRemoveDirectories) {
  ASSERT_EQ(MakeDirectory("New Dir"), DosError::kNone);
  EXPECT_TRUE(fs::is_directory(C() / "New Dir"));
  EXPECT_EQ(MakeDirectory("NEW DIR"), DosError::kFileExists);
  EXPECT_EQ(MakeDirectory("nodir\\x"), DosError::kPathNotFound);
  WriteHost(C() / "New Dir" / "f", "");
  EXPECT_EQ(RemoveDirectory("new dir"), DosError::kPathFileAccess);
  fs::remove(C() / "New Dir" / "f");
  ASSERT_EQ(ChangeDirectory("new dir"), DosError::kNone);
  // The directory is empty by now. It is refused because it is the current one, and stepping out
  // of it is enough to let the removal through.
  EXPECT_EQ(RemoveDirectory("C:\\New Dir"), DosError::kPathFileAccess);  // current directory
  ASSERT_EQ(ChangeDirectory(".."), DosError::kNone);
  EXPECT_EQ(RemoveDirectory("C:\\New Dir"), DosError::kNone);
  EXPECT_FALSE(fs::exists(C() / "New Dir"));
  // The missing part is the last one, so this reports a file not found, while MakeDirectory under
  // a missing parent reports the path.
  EXPECT_EQ(RemoveDirectory("C:\\New Dir"), DosError::kFileNotFound);
}

// Two files with equal contents are still different files, and a link is the same file as its
// target. The x in the second check does not exist; it is removed by text together with the "..".
TEST_F(DosTest, IsSameFileComparesIdentity) {
  WriteHost(C() / "one", "1");
  WriteHost(C() / "two", "1");
  fs::create_symlink(C() / "one", C() / "alias");
  EXPECT_TRUE(IsSameFile("one", "ALIAS").value);
  EXPECT_TRUE(IsSameFile("one", "C:\\x\\..\\ONE").value);
  EXPECT_FALSE(IsSameFile("one", "two").value);
  EXPECT_EQ(IsSameFile("one", "none").error, DosError::kFileNotFound);
}

// ---- Current drive and directory ------------------------------------------------------

TEST_F(DosTest, ChangingDirectoriesKeepsTheProcessInStep) {
  fs::create_directories(C() / "Tools" / "Shell");
  fs::create_directories(D() / "Data");
  WriteHost(C() / "file", "");
  ASSERT_EQ(ChangeDirectory("tools\\shell"), DosError::kNone);
  // Reported with the spelling found on the host, not the one typed.
  EXPECT_EQ(CurrentDirectory(), "C:\\Tools\\Shell");
  EXPECT_EQ(Cwd(), (C() / "Tools" / "Shell").string());
  ASSERT_EQ(ChangeDirectory("D:\\data"), DosError::kNone);  // another drive: the cwd stays
  // Each drive remembers its own directory, but the process has just one. It follows the current
  // drive, so a change on D has no effect on it until ChangeDrive.
  EXPECT_EQ(Cwd(), (C() / "Tools" / "Shell").string());
  EXPECT_EQ(CurrentDirectory('D'), "D:\\Data");
  ASSERT_EQ(ChangeDrive('d'), DosError::kNone);
  EXPECT_EQ(CurrentDrive(), 'D');
  EXPECT_EQ(Cwd(), (D() / "Data").string());
  EXPECT_EQ(HostPath("x").value, (D() / "Data" / "x").string());
  // A path without a drive letter refers to the current drive, so this goes to the root of D and
  // leaves C's directory alone.
  ASSERT_EQ(ChangeDirectory("\\"), DosError::kNone);
  EXPECT_EQ(CurrentDirectory(), "D:\\");
  EXPECT_EQ(ChangeDrive('Q'), DosError::kPathNotFound);
  EXPECT_EQ(CurrentDrive(), 'D');
  EXPECT_EQ(ChangeDirectory("C:\\file"), DosError::kPathNotFound);
  EXPECT_EQ(ChangeDirectory("C:\\none"), DosError::kPathNotFound);
  // The two failed changes above leave C where it was.
  EXPECT_EQ(CurrentDirectory('C'), "C:\\Tools\\Shell");
  EXPECT_EQ(CurrentDirectory('Q'), "");
}

TEST_F(DosTest, DriveWhoseDirectoryWentAwayFallsBackToItsRoot) {
  fs::create_directories(D() / "gone");
  ASSERT_EQ(ChangeDirectory("D:\\gone"), DosError::kNone);
  // Possible because the process is still on C; D's directory is just remembered and is looked up
  // again when the drive is selected.
  fs::remove(D() / "gone");
  ASSERT_EQ(ChangeDrive('D'), DosError::kNone);
  EXPECT_EQ(CurrentDirectory(), "D:\\");
  EXPECT_EQ(Cwd(), D().string());
}

// ---- Environment and processes ------------------------------------------------------------

TEST_F(DosTest, TempAndPathAreGivenInDosForm) {
  fs::create_directories(C() / "tmp" / "orvane");
  fs::create_directories(D() / "bin");
  setenv("TEMP", (C() / "tmp" / "orvane").c_str(), 1);
  // Besides the two entries on mapped drives, this holds one outside them, an empty one, "." and a
  // relative one. Those four are dropped, and the rest are joined with ";" in their original
  // order.
  std::string path = (D() / "bin").string() + ":/usr/bin:" + C().string() + "::.:relative";
  // Copied into a string, because the pointer from getenv need not stay valid once the variable is
  // set again. The value is restored so that later tests can still find their commands.
  const std::string saved_path = std::getenv("PATH");
  setenv("PATH", path.c_str(), 1);
  EXPECT_EQ(GetEnvironment("TEMP"), "C:\\tmp\\orvane");
  EXPECT_EQ(GetEnvironment("PATH"), "D:\\bin;C:\\");
  setenv("PATH", saved_path.c_str(), 1);
  setenv("TEMP", "/usr", 1);
  // A directory on no mapped drive has no DOS form, so TEMP reads as if it were not set.
  EXPECT_EQ(GetEnvironment("TEMP"), "");
  unsetenv("TEMP");
  EXPECT_EQ(GetEnvironment("TEMP"), "");
  setenv("ORVANE_TEST_OTHER", "/as/is", 1);
  EXPECT_EQ(GetEnvironment("ORVANE_TEST_OTHER"), "/as/is");
}

// The program's own name is left out. The rest are joined by single spaces without quotes, so the
// tail no longer shows that "two words" was one argument.
TEST_F(DosTest, CommandTailJoinsTheArguments) {
  char program[] = "ovshell";
  char one[] = "/x";
  char two[] = "two words";
  char* argv[] = {program, one, two, nullptr};
  EXPECT_EQ(CommandTail(1, argv), "");
  EXPECT_EQ(CommandTail(3, argv), "/x two words");
}

// An executable extension is enough by itself: EDIT.EXE and cmd.com do not exist here. Other names
// must lead to a file with the execute bit, found without regard to case. The directory bindir has
// that bit too and is still refused, and "exe" without a dot is no extension.
TEST_F(DosTest, ProgramFilesByExtensionOrExecuteBit) {
  WriteHost(C() / "tool", "");
  fs::permissions(C() / "tool", fs::perms::owner_all);
  WriteHost(C() / "notes", "");
  fs::create_directories(C() / "bindir");
  struct Case {
    const char* name;
    bool program;
  } cases[] = {{"EDIT.EXE", true}, {"c:\\x\\cmd.com", true}, {"run.Bat", true},
               {"tool", true},     {"TOOL", true},           {"notes", false},
               {"bindir", false},  {"readme.txt", false},    {"exe", false}};
  for (const Case& c : cases)
    EXPECT_EQ(IsProgramFile(c.name), c.program) << c.name;
}

TEST_F(DosTest, RunCommandLineReportsExitStatusAndRunsInTheDirectory) {
  fs::create_directories(D() / "Work Dir");
  EXPECT_EQ(RunCommandLine("exit 0"), 0);
  EXPECT_EQ(RunCommandLine("exit 3"), 3);
  // The shell kills itself, so there is no exit code to pass on. The signal is reported as 128
  // plus its number, here 137.
  EXPECT_EQ(RunCommandLine("kill -9 $$"), 128 + 9);
  EXPECT_EQ(RunCommandLine("no-such-command-here 2>/dev/null"), 127);
  EXPECT_EQ(RunCommandLine("pwd > where.txt", "D:\\WORK DIR"), 0);
  EXPECT_EQ(ReadHost(D() / "Work Dir" / "where.txt"), (D() / "Work Dir").string() + "\n");
  // Run without a directory, the command is back in C's root: the directory given to the previous
  // one applied to that child alone.
  EXPECT_EQ(RunCommandLine("pwd > where.txt"), 0);
  EXPECT_EQ(ReadHost(C() / "where.txt"), C().string() + "\n");
  // -1 means the command was not started, which keeps it apart from any exit status.
  EXPECT_EQ(RunCommandLine("true", "D:\\missing"), -1);
}

TEST_F(DosTest, RunProgramPassesArgumentsUntouched) {
  // The script ends each argument it receives with "|", so the file shows both where one stops and
  // whether its text was changed.
  WriteHost(C() / "show.sh", "#!/bin/sh\nprintf '%s|' \"$@\" > args.txt\n");
  fs::permissions(C() / "show.sh", fs::perms::owner_all);
  // The program is named by a DOS path and found without regard to case. No shell may handle the
  // arguments: one that did would split "a b" or create pwned.
  EXPECT_EQ(RunProgram({"C:\\SHOW.SH", "a b", "x;touch pwned", "$(touch pwned)"}), 0);
  EXPECT_EQ(ReadHost(C() / "args.txt"), "a b|x;touch pwned|$(touch pwned)|");
  EXPECT_FALSE(fs::exists(C() / "pwned"));
  // There is no sh in the current directory, so a bare name is looked up through PATH.
  EXPECT_EQ(RunProgram({"sh", "-c", "exit 5"}), 5);
  // A program that cannot be found gives 127, as a shell would report it, while an empty list has
  // nothing to start and gives -1.
  EXPECT_EQ(RunProgram({"C:\\none.exe"}), 127);
  EXPECT_EQ(RunProgram({}), -1);
}

// A screen saver left behind by a shell that was killed would wait for input
// forever: a program run to end with its caller is hung up when it dies.
TEST_F(DosTest, RunProgramEndingWithItsCallerEndsWhenTheCallerDies) {
  // An orphan is normally handed to init, and waitpid on it would fail here. As subreaper, this
  // process inherits the program and can learn how it ended.
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);  // the orphan comes back here
  const pid_t caller = fork();
  ASSERT_GE(caller, 0);
  if (caller == 0) {
    // The id is written under a temporary name and then moved, so the loop that waits for the file
    // cannot read it half written. exec keeps the same process id for sleep, so the number stays
    // valid.
    const std::string script =
        "echo $$ > program.pid.tmp && mv program.pid.tmp program.pid && exec sleep 20";
    RunProgram({"/bin/sh", "-c", script}, "C:\\", true);
    // Leaves without running the destructors and exit handlers copied from the test process by
    // fork.
    _exit(0);
  }
  const fs::path pid_file = C() / "program.pid";
  // Waits at most 1000 times 10 ms, about ten seconds, for the program to be up before its caller
  // is killed.
  for (int i = 0; i < 1000 && !fs::exists(pid_file); ++i)
    usleep(10'000);
  ASSERT_TRUE(fs::exists(pid_file));
  const pid_t program = static_cast<pid_t>(std::stol(ReadHost(pid_file)));
  // SIGKILL cannot be caught, so the caller gets no chance to stop its program; the hang-up has to
  // come about without its help.
  kill(caller, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(caller, &status, 0), caller);
  // Overwrites the caller's status, so the checks below concern the program. Left alone, sleep
  // would end by itself after 20 seconds and count as a normal exit, not as death by a signal.
  ASSERT_EQ(waitpid(program, &status, 0), program);
  prctl(PR_SET_CHILD_SUBREAPER, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGHUP);
}

}  // namespace
