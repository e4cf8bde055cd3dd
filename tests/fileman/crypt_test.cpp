/*
 * Encrypts and decrypts real files in a temporary directory that is mapped as drive C:, and
 * compares the bytes on the host before and after. Most tests call EncryptEntry and DecryptEntry
 * on a directory opened in SetUp; the later ones go through FileEncryption, whose prompts,
 * messages, progress and ESC key are played by hooks that record into a Dialogue. The rule behind
 * nearly every check is that an operation either completes or leaves the file exactly as it was.
 * Several tests also list the directory, to show that no extra file stays behind.
 */
#include "fileman/crypt.h"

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
#include "toolkit/password.h"

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as an empty string, so a missing file and an empty one look
// the same here.
std::string ReadHost(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Replaces any earlier content. The stream is closed when the function returns, so the bytes can
// be read back at once.
void WriteHost(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

std::vector<std::string> HostNames(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  // Directory iteration has no fixed order, so the names are sorted to make comparisons stable.
  std::sort(names.begin(), names.end());
  return names;
}

// Repeatable pseudo-random bytes: the same length and seed give the same string. The top byte of
// each state is used because the low bits of such a generator repeat quickly. With seed 7 the
// first state is 3429651764, which gives the byte 0xCC.
std::string Pattern(size_t length, unsigned seed = 7) {
  std::string bytes(length, '\0');
  uint32_t x = seed;
  for (size_t i = 0; i < length; ++i) {
    x = x * 1103515245u + 12345u;
    bytes[i] = static_cast<char>(x >> 24);
  }
  return bytes;
}

// The encrypted size of n plain bytes: header, full chunks, the final
// (shorter or empty) chunk, the marker.
size_t EncryptedSize(size_t n) {
  // The + 1 is the final chunk, which is written even when nothing is left for it: 0 bytes make
  // one chunk, and exactly one chunk's worth makes two, the second one empty.
  size_t chunks = n / kEncryptionChunkBytes + 1;
  return kEncryptionHeaderBytes + n + chunks * kEncryptionChunkOverhead + kEncryptionMarker.size();
}

// What the File Manager command said and was asked.
struct Dialogue {
  std::vector<std::string> messages;
  std::string key;  // handed to the key prompt; "" cancels it
  int key_prompts = 0;
  int escape_after = -1;  // ESC once this many progress texts were shown
  int statuses = 0;
};

// The lambdas capture nothing and reach their state through the context pointer, so the Dialogue
// must outlive the returned hooks.
FileOpHooks HooksFor(Dialogue& d) {
  FileOpHooks hooks;
  hooks.context = &d;
  hooks.message_box = [](std::string_view text, int, void* c) {
    static_cast<Dialogue*>(c)->messages.emplace_back(text);
    return 1;
  };
  hooks.ask_key = [](std::string_view, std::string& key, void* c) {
    auto& talk = *static_cast<Dialogue*>(c);
    ++talk.key_prompts;
    key = talk.key;
    // An empty scripted key is reported as a cancelled prompt, not as an empty answer.
    return !talk.key.empty();
  };
  hooks.show_status = [](std::string_view, void* c) { ++static_cast<Dialogue*>(c)->statuses; };
  hooks.escape_pressed = [](void* c) {
    auto& talk = *static_cast<Dialogue*>(c);
    // With escape_after at 2 this turns true when the third status has been counted; a negative
    // value never presses ESC.
    return talk.escape_after >= 0 && talk.statuses > talk.escape_after;
  };
  return hooks;
}

class CryptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/ovcrypt-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    setenv("ORVANE_DRIVES", ("C=" + root_.string()).c_str(), 1);
    ASSERT_EQ(chdir(root_.c_str()), 0);
    ResetDosState();
    LoadDriveMap();
    ASSERT_EQ(OpenEntryDirectory("C:\\", dir_), DosError::kNone);
  }
  void TearDown() override {
    CloseEntryDirectory(dir_);
    ResetDosState();
    // Leaves the temporary directory before it is removed, so that the process does not keep a
    // deleted working directory.
    ASSERT_EQ(chdir("/"), 0);
    std::error_code ignored;
    fs::remove_all(root_, ignored);
    unsetenv("ORVANE_DRIVES");
  }
  fs::path root_;
  EntryDirectory dir_;
};

TEST_F(CryptTest, RoundTripsRestoreEveryLengthByteForByte) {
  // The lengths cover an empty file, a single byte, both sides of 65536 and a file of several
  // times that size.
  for (size_t length : {0u, 1u, 65535u, 65536u, 65537u, 200000u}) {
    SCOPED_TRACE(length);
    std::string plain = Pattern(length);
    WriteHost(root_ / "f", plain);
    ASSERT_EQ(chmod((root_ / "f").c_str(), 0640), 0);
    ASSERT_EQ(EncryptEntry(dir_, "f", "secret key").status, CryptStatus::kDone);
    std::string sealed = ReadHost(root_ / "f");
    EXPECT_EQ(sealed.size(), EncryptedSize(length));
    // The explicit length keeps the NUL that ends the eight-byte signature; without it the string
    // would stop after seven characters.
    EXPECT_EQ(sealed.substr(0, 8), std::string("ORVENC2\0", 8));
    EXPECT_EQ(sealed.substr(sealed.size() - kEncryptionMarker.size()), kEncryptionMarker);
    // Shorter texts are skipped: an empty string is found in any file, and a single byte could
    // well turn up by chance.
    if (length >= 64) {
      EXPECT_EQ(sealed.find(plain.substr(0, 64)), std::string::npos);
    }
    ASSERT_EQ(DecryptEntry(dir_, "f", "secret key").status, CryptStatus::kDone);
    EXPECT_EQ(ReadHost(root_ / "f"), plain);
    struct stat st {};
    ASSERT_EQ(stat((root_ / "f").c_str(), &st), 0);
    // The mode has been through both an encryption and a decryption by now, so each must carry it
    // over to the result.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(HostNames(root_), std::vector<std::string>{"f"});
  }
}

TEST_F(CryptTest, HeaderCarriesTheInteractiveLimits) {
  WriteHost(root_ / "f", "x");
  ASSERT_EQ(EncryptEntry(dir_, "f", "k").status, CryptStatus::kDone);
  std::string sealed = ReadHost(root_ / "f");
  // Reads four bytes, lowest first. The cast to uint8_t stops bytes of 0x80 and above from being
  // sign-extended into the higher bits.
  auto little = [&](size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
      v |= uint32_t(uint8_t(sealed[at + size_t(i)])) << (8 * i);
    return v;
  };
  EXPECT_EQ(little(24), 2u);           // operations
  EXPECT_EQ(little(28), 64u * 1024u);  // memory in KiB
  // A fresh salt and stream header every time: the same file encrypts anew.
  ASSERT_EQ(DecryptEntry(dir_, "f", "k").status, CryptStatus::kDone);
  ASSERT_EQ(EncryptEntry(dir_, "f", "k").status, CryptStatus::kDone);
  // These 48 bytes include the two limits at 24 and 28, which do not change between runs, so the
  // difference has to come from the bytes around them.
  EXPECT_NE(ReadHost(root_ / "f").substr(8, 48), sealed.substr(8, 48));
}

TEST_F(CryptTest, WrongKeyOrDamageChangesNothing) {
  std::string plain = Pattern(200000);
  WriteHost(root_ / "f", plain);
  ASSERT_EQ(EncryptEntry(dir_, "f", "right").status, CryptStatus::kDone);
  const std::string sealed = ReadHost(root_ / "f");

  EXPECT_EQ(DecryptEntry(dir_, "f", "wrong").status, CryptStatus::kWrongKey);
  EXPECT_EQ(ReadHost(root_ / "f"), sealed);

  struct Damage {
    const char* what;
    std::string bytes;
    CryptStatus expected;
  };
  std::string second_chunk = sealed;
  // One flipped bit leaves the size, the header and the marker intact, so only the check on the
  // chunk's own content can reveal it.
  second_chunk[kEncryptionHeaderBytes + kEncryptionChunkBytes + 100] ^= 1;
  std::string no_final = sealed;
  // Cuts out exactly the last chunk, 200000 % kEncryptionChunkBytes plain bytes and its overhead,
  // and keeps the marker. Every chunk that remains is undamaged, so the loss shows only because
  // none of them is the final one.
  size_t last_chunk = (200000 % kEncryptionChunkBytes) + kEncryptionChunkOverhead;
  no_final.erase(no_final.size() - kEncryptionMarker.size() - last_chunk, last_chunk);
  std::string trailing = sealed;
  // The extra bytes go in before the marker, so the file still ends like an encrypted one and gets
  // as far as being decrypted.
  trailing.insert(trailing.size() - kEncryptionMarker.size(), "extra");
  std::string limits = sealed;
  // The memory field was 00 00 01 00 and becomes ff 00 01 7f, which is 2130772223 KiB or nearly 2
  // TiB. It has to be refused as damage before anything tries to use that much.
  limits[28] = '\xff';
  limits[31] = '\x7f';  // memory far beyond any sane limit
  const Damage cases[] = {
      {"second chunk", second_chunk, CryptStatus::kDamaged},
      {"final chunk missing", no_final, CryptStatus::kDamaged},
      {"bytes after the final chunk", trailing, CryptStatus::kDamaged},
      {"absurd limits", limits, CryptStatus::kDamaged},
  };
  for (const Damage& c : cases) {
    SCOPED_TRACE(c.what);
    WriteHost(root_ / "f", c.bytes);
    EXPECT_EQ(DecryptEntry(dir_, "f", "right").status, c.expected);
    EXPECT_EQ(ReadHost(root_ / "f"), c.bytes);
    EXPECT_EQ(HostNames(root_), std::vector<std::string>{"f"});
  }
}

TEST_F(CryptTest, OldTransformationAddsAndSubtractsTheKey) {
  // One character: B = 2048, alternately adding and subtracting it.
  std::string block(2048, '\x10');
  TransformOldBlock(block, "\x01", true);
  EXPECT_EQ(block.substr(0, 4), "\x11\x0f\x11\x0f");
  EXPECT_EQ(OldBlockSize("k"), 2048u);
  // The block is the largest multiple of the key length that fits in 2048: 682 * 3 = 2046. An
  // empty key has no such block and gives 0.
  EXPECT_EQ(OldBlockSize("abc"), 2046u);
  EXPECT_EQ(OldBlockSize(""), 0u);
  // Three characters: odd chunks add the key, even chunks take it away backwards.
  std::string three(6, '\x20');
  TransformOldBlock(three, "\x01\x02\x03", true);
  // The first chunk adds 1, 2, 3 to 0x20; the second subtracts 3, 2, 1, giving 0x1d, 0x1e, 0x1f.
  // Passing false undoes both.
  EXPECT_EQ(three, "\x21\x22\x23\x1d\x1e\x1f");
  TransformOldBlock(three, "\x01\x02\x03", false);
  EXPECT_EQ(three, std::string(6, '\x20'));
}

TEST_F(CryptTest, OldFormatFilesStillDecrypt) {
  for (const char* key : {"k", "abc", "Long key of many words"}) {
    // 2045 to 2047 lie around the 2046-byte block of the key "abc"; 5000 bytes need two full
    // blocks and a shorter one.
    for (size_t length : {0u, 1u, 2045u, 2046u, 2047u, 5000u}) {
      SCOPED_TRACE(std::string(key) + " " + std::to_string(length));
      std::string plain = Pattern(length, 3);
      std::string old = OldFormatEncrypt(plain, key);
      ASSERT_EQ(old.size(), length + 2 * kEncryptionMarker.size());
      WriteHost(root_ / "old", old);
      Result<EncryptedForm> form = EncryptedFormOf(dir_, "old");
      ASSERT_TRUE(form.ok());
      EXPECT_EQ(form.value, EncryptedForm::kOld);
      // The wrong key is tried first and must be recognised even for an empty file; the unchanged
      // bytes then let the right key work.
      EXPECT_EQ(DecryptEntry(dir_, "old", "not it").status, CryptStatus::kWrongKey);
      EXPECT_EQ(ReadHost(root_ / "old"), old);
      ASSERT_EQ(DecryptEntry(dir_, "old", key).status, CryptStatus::kDone);
      EXPECT_EQ(ReadHost(root_ / "old"), plain);
    }
  }
}

TEST_F(CryptTest, RefusalsLeaveTheFile) {
  WriteHost(root_ / "plain", "just text");
  EXPECT_EQ(DecryptEntry(dir_, "plain", "k").status, CryptStatus::kNotEncrypted);
  EXPECT_EQ(EncryptEntry(dir_, "plain", "").status, CryptStatus::kEmptyKey);
  EXPECT_EQ(ReadHost(root_ / "plain"), "just text");
  ASSERT_EQ(EncryptEntry(dir_, "plain", "k").status, CryptStatus::kDone);
  std::string sealed = ReadHost(root_ / "plain");
  EXPECT_EQ(EncryptEntry(dir_, "plain", "k").status, CryptStatus::kAlreadyEncrypted);
  EXPECT_EQ(ReadHost(root_ / "plain"), sealed);
  // Ending with the marker but too short for either format.
  WriteHost(root_ / "short", "ab" + std::string(kEncryptionMarker));
  EXPECT_EQ(DecryptEntry(dir_, "short", "k").status, CryptStatus::kNotEncrypted);
  EXPECT_EQ(EncryptEntry(dir_, "missing", "k").status, CryptStatus::kNotFound);
  fs::create_directories(root_ / "dir");
  // A directory is refused with the same status as a missing name.
  EXPECT_EQ(EncryptEntry(dir_, "dir", "k").status, CryptStatus::kNotFound);
}

TEST_F(CryptTest, KeyBytesAreTakenAsTyped) {
  // Code page 437 "e acute" is one byte; its UTF-8 spelling is another key.
  WriteHost(root_ / "f", "data");
  ASSERT_EQ(EncryptEntry(dir_, "f", "caf\x82").status, CryptStatus::kDone);
  EXPECT_EQ(DecryptEntry(dir_, "f", "caf\xC3\xA9").status, CryptStatus::kWrongKey);
  EXPECT_EQ(DecryptEntry(dir_, "f", "caf\x82").status, CryptStatus::kDone);
  EXPECT_EQ(ReadHost(root_ / "f"), "data");
}

TEST_F(CryptTest, CommandAsksForTheKeyAndReportsInItsWords) {
  // Spaces, a semicolon, backticks and a dollar sign would all mean something to a shell; here
  // they must pass as plain parts of the name.
  const std::string name = "odd ;name `x` $y";
  WriteHost(root_ / name, "hello");
  Dialogue d;
  d.key = "pass";
  FileOpHooks hooks = HooksFor(d);
  EXPECT_EQ(FileEncryption(kEncryptMode, "C:\\", name, "C:\\ODD ;NAME `X` $Y", "", hooks), 0);
  EXPECT_EQ(d.key_prompts, 2);  // a new key is typed twice
  EXPECT_TRUE(d.messages.empty());
  // The file is found by the name argument, while the messages show the separate display path in
  // lower case.
  EXPECT_EQ(FileEncryption(kEncryptMode, "C:\\", name, "C:\\ODD", "", hooks), -1);
  ASSERT_EQ(d.messages.size(), 1u);
  EXPECT_EQ(d.messages.back(), "c:\\odd is already encrypted, aborting.");

  d.key = "wrong";
  std::string sealed = ReadHost(root_ / name);
  EXPECT_EQ(FileEncryption(kDecryptMode, "C:\\", name, "C:\\ODD", "", hooks), -1);
  EXPECT_EQ(d.messages.back(), "Unencryption unsucessfull,||password was incorrect.");
  EXPECT_EQ(ReadHost(root_ / name), sealed);

  d.key = "";  // the prompt cancelled
  EXPECT_EQ(FileEncryption(kDecryptMode, "C:\\", name, "C:\\ODD", "", hooks), -1);
  EXPECT_EQ(ReadHost(root_ / name), sealed);

  // The scripted prompt would still cancel at this point, so success shows that a key passed as an
  // argument is used without asking.
  EXPECT_EQ(FileEncryption(kDecryptMode, "C:\\", name, "C:\\ODD", "pass", hooks), 0);
  EXPECT_EQ(ReadHost(root_ / name), "hello");
  EXPECT_EQ(FileEncryption(kDecryptMode, "C:\\", name, "C:\\ODD", "pass", hooks), -1);
  EXPECT_EQ(d.messages.back(), "c:\\odd is not an encrypted file, aborting.");
  EXPECT_EQ(FileEncryption(kEncryptMode, "C:\\", "gone", "C:\\GONE", "pass", hooks), -1);
  EXPECT_EQ(d.messages.back(), "Error: Could not open c:\\gone, aborted.");
}

TEST_F(CryptTest, ANewKeyTypedDifferentlyTheSecondTimeEncryptsNothing) {
  WriteHost(root_ / "f", "plain");
  Dialogue d;
  FileOpHooks hooks = HooksFor(d);
  std::vector<std::string> prompts;
  // Carries the list of prompts along with the Dialogue, because this test needs their wording and
  // order, which a Dialogue only counts.
  struct Talk {
    Dialogue* d;
    std::vector<std::string>* prompts;
  } talk{&d, &prompts};
  hooks.context = &talk;
  hooks.message_box = [](std::string_view text, int, void* c) {
    static_cast<Talk*>(c)->d->messages.emplace_back(text);
    return 1;
  };
  hooks.ask_key = [](std::string_view prompt, std::string& key, void* c) {
    auto& t = *static_cast<Talk*>(c);
    t.prompts->emplace_back(prompt);
    // The prompt is added to the list before this test, so the size is 1 on the first call and the
    // second call gets the different spelling.
    key = t.prompts->size() == 1 ? "first" : "frist";
    return true;
  };
  EXPECT_EQ(FileEncryption(kEncryptMode, "C:\\", "f", "C:\\F", "", hooks), -1);
  EXPECT_EQ(prompts,
            (std::vector<std::string>{std::string(kNewKeyPrompt), std::string(kRepeatKeyPrompt)}));
  ASSERT_EQ(d.messages.size(), 1u);
  EXPECT_EQ(d.messages.back(), "The two keys were not the same.||Nothing was encrypted.");
  EXPECT_EQ(ReadHost(root_ / "f"), "plain");
}

TEST_F(CryptTest, FullDiskLeavesTheFile) {
  std::string plain = Pattern(300000);
  WriteHost(root_ / "f", plain);
  Dialogue d;
  FileOpHooks hooks = HooksFor(d);
  // Writing stops after 100000 bytes, well short of the 300000 in the file, so the failure comes
  // partway through the output.
  SetCopyWriteLimitForTest(100000);
  int result = FileEncryption(kEncryptMode, "C:\\", "f", "C:\\F", "k", hooks);
  // The limit is put back before any check, so that it cannot carry over into later tests.
  SetCopyWriteLimitForTest(-1);
  EXPECT_EQ(result, -1);
  EXPECT_EQ(d.messages, std::vector<std::string>{"Disk Full or I/O error, aborted."});
  EXPECT_EQ(ReadHost(root_ / "f"), plain);
  // The partly written output has to be gone as well, not just the original kept.
  EXPECT_EQ(HostNames(root_), std::vector<std::string>{"f"});
}

TEST_F(CryptTest, EscapeStopsAndLeavesTheFile) {
  std::string plain = Pattern(300000);
  WriteHost(root_ / "f", plain);
  Dialogue d;
  // 300000 bytes must produce at least three progress texts for ESC to be seen; otherwise the
  // command would finish with 0 and the check for -1 would fail.
  d.escape_after = 2;
  FileOpHooks hooks = HooksFor(d);
  EXPECT_EQ(FileEncryption(kEncryptMode, "C:\\", "f", "C:\\F", "k", hooks), -1);
  EXPECT_EQ(ReadHost(root_ / "f"), plain);
  EXPECT_EQ(HostNames(root_), std::vector<std::string>{"f"});
}

}  // namespace
