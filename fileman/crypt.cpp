/*
 * Encrypts or decrypts a file under a typed key by reading the entry as it stands and writing a
 * replacement, which is committed only when the whole run succeeded. FileEncryption deals with the
 * user: it classifies the file, gets the key, calls Run and turns the outcome into a message. Run
 * classifies again and hands one open EntryRewrite to EncryptOpened, DecryptCurrent or DecryptOld.
 * Files are encrypted in the libsodium form only, while the older byte-shifting form can still be
 * decrypted. A marker at the end tells encrypted files from plain ones, and the magic at the start
 * tells the newer form from the older.
 */
#include "fileman/crypt.h"

#include <sodium.h>

#include <array>
#include <vector>

#include "platform/input.h"
#include "toolkit/events.h"
#include "toolkit/msgbox.h"
#include "toolkit/password.h"

namespace {

// Size of a full chunk on disk. Decryption cuts the file at this step, so it must match what one
// push of a full plain chunk produces.
constexpr size_t kCipherChunkBytes = kEncryptionChunkBytes + kEncryptionChunkOverhead;
constexpr size_t kKeyBytes = crypto_secretstream_xchacha20poly1305_KEYBYTES;
// These checks tie the file format to the library's sizes. The header holds, in order, the magic,
// the salt, the operation limit and the memory limit in KiB (four bytes each) and the stream
// header; a change to one part moves those after it and makes existing files unreadable.
static_assert(kEncryptionSaltBytes == crypto_pwhash_SALTBYTES);
static_assert(kEncryptionStreamHeaderBytes == crypto_secretstream_xchacha20poly1305_HEADERBYTES);
static_assert(kEncryptionChunkOverhead == crypto_secretstream_xchacha20poly1305_ABYTES);
static_assert(kEncryptionHeaderBytes == 56);

// Limits a file may ask for, so that a damaged or planted file cannot make
// the key derivation allocate without bound.
constexpr uint32_t kMaxOpsLimit = 64;
// 8 KiB is the least memory libsodium accepts for Argon2id.
constexpr uint32_t kMinMemoryKiB = 8;
constexpr uint32_t kMaxMemoryKiB = 1u << 20;  // 1 GiB

// Wipes a key or a plain buffer when it goes.
template <size_t N>
struct Secret {
  std::array<unsigned char, N> bytes{};
  // sodium_memzero is used because a compiler may drop an ordinary fill of memory that is about to
  // die.
  ~Secret() { sodium_memzero(bytes.data(), bytes.size()); }
};

struct WipedBuffer {
  // Must keep the size it was built with: growing the vector would move it and leave the old
  // storage unwiped.
  std::vector<unsigned char> bytes;
  explicit WipedBuffer(size_t n) : bytes(n) {}
  ~WipedBuffer() { sodium_memzero(bytes.data(), bytes.size()); }
};

// Writes the lowest byte first whatever the machine's byte order, so 65536 is stored as 00 00 01
// 00.
void PutLittle32(unsigned char* out, uint32_t value) {
  for (int i = 0; i < 4; ++i)
    out[i] = static_cast<unsigned char>(value >> (8 * i));
}

uint32_t GetLittle32(const unsigned char* in) {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i)
    value |= static_cast<uint32_t>(in[i]) << (8 * i);
  return value;
}

// Both progress hooks may be null: without this one nothing is shown, and without the escape hook
// a run cannot be stopped.
void Show(const CryptProgress& progress, std::string_view text) {
  if (progress.show_status) progress.show_status(text, progress.context);
}

bool EscapePressed(const CryptProgress& progress) {
  return progress.escape_pressed && progress.escape_pressed(progress.context);
}

// Positions are counted from 1 and both ends are included, so callers pass position + 1 for a
// position counted from 0.
std::string RangeText(bool encrypt, int64_t first, int64_t last) {
  return std::string(encrypt ? "Encrypting " : "Unencrypting ") + std::to_string(first) + "-" +
         std::to_string(last) + " bytes. (ESC to abort)";
}

CryptOutcome Failed(DosError error) {
  return CryptOutcome{CryptStatus::kFailed, error};
}

CryptOutcome Status(CryptStatus status) {
  return CryptOutcome{status, DosError::kNone};
}

bool DeriveKey(std::string_view key, const unsigned char* salt, uint32_t ops, uint32_t memory_kib,
               Secret<kKeyBytes>& out) {
  // The same key, salt and limits must go in again to get the same result, which is why the limits
  // travel in the file header. The header keeps KiB and the library wants bytes: 65536 KiB becomes
  // 67108864. A non-zero return usually means that the memory could not be had.
  return crypto_pwhash(out.bytes.data(), out.bytes.size(), key.data(), key.size(), salt, ops,
                       static_cast<size_t>(memory_kib) * 1024u, crypto_pwhash_ALG_ARGON2ID13) == 0;
}

// The file's last |M| bytes compared with the marker.
Result<bool> EndsWithMarker(EntryRewrite& rewrite) {
  if (rewrite.length < static_cast<int64_t>(kEncryptionMarker.size())) return Result<bool>{false};
  std::array<char, kEncryptionMarker.size()> tail{};
  Result<size_t> got = ReadRewriteSource(
      rewrite, rewrite.length - static_cast<int64_t>(tail.size()), tail.data(), tail.size());
  if (!got.ok()) return Result<bool>::Fail(got.error);
  // A short read counts as no marker, not as an error.
  return Result<bool>{got.value == tail.size() &&
                      std::string_view(tail.data(), tail.size()) == kEncryptionMarker};
}

CryptOutcome EncryptOpened(EntryRewrite& rewrite, std::string_view key,
                           const CryptProgress& progress) {
  // Must come before the other libsodium calls. A repeated call returns 1, so only a negative
  // value is a failure.
  if (sodium_init() < 0) return Failed(DosError::kInternal);
  std::array<unsigned char, kEncryptionHeaderBytes> header{};
  std::copy(kEncryptionMagic.begin(), kEncryptionMagic.end(), header.begin());
  unsigned char* salt = header.data() + kEncryptionMagic.size();
  // A fresh salt for each file makes the same typed key give a different derived key every time.
  randombytes_buf(salt, kEncryptionSaltBytes);
  uint32_t ops = crypto_pwhash_OPSLIMIT_INTERACTIVE;
  uint32_t memory_kib = crypto_pwhash_MEMLIMIT_INTERACTIVE / 1024;
  PutLittle32(salt + kEncryptionSaltBytes, ops);
  PutLittle32(salt + kEncryptionSaltBytes + 4, memory_kib);
  Secret<kKeyBytes> derived;
  if (!DeriveKey(key, salt, ops, memory_kib, derived)) return Failed(DosError::kInternal);
  crypto_secretstream_xchacha20poly1305_state state;
  // Fills the last part of the header with the stream header, so the header can be written only
  // after this call.
  crypto_secretstream_xchacha20poly1305_init_push(
      &state, header.data() + kEncryptionMagic.size() + kEncryptionSaltBytes + 8,
      derived.bytes.data());
  DosError error = WriteRewrite(rewrite, header.data(), header.size());
  if (error != DosError::kNone) return Failed(error);

  WipedBuffer plain(kEncryptionChunkBytes);
  std::vector<unsigned char> cipher(kCipherChunkBytes);
  int64_t position = 0;
  for (;;) {
    int64_t left = rewrite.length - position;
    size_t piece = left >= static_cast<int64_t>(kEncryptionChunkBytes)
                       ? kEncryptionChunkBytes
                       : static_cast<size_t>(left < 0 ? 0 : left);
    // The final chunk is always shorter than a full one, and may be empty. A file of exactly two
    // full chunks gives two message chunks and then a final chunk with no data; an empty file
    // gives just that empty final chunk.
    bool last = piece < kEncryptionChunkBytes;
    if (piece > 0) {
      Show(progress, RangeText(true, position + 1, position + static_cast<int64_t>(piece)));
      if (EscapePressed(progress)) return Status(CryptStatus::kStopped);
      Result<size_t> got = ReadRewriteSource(rewrite, position, plain.bytes.data(), piece);
      if (!got.ok()) return Failed(got.error);
      if (got.value != piece) return Failed(DosError::kDeviceIo);  // the file shrank meanwhile
    }
    unsigned long long cipher_length = 0;
    // The output is piece + kEncryptionChunkOverhead bytes. The final tag goes on the last chunk
    // alone, which lets decryption notice a file whose end was cut off at a chunk boundary.
    crypto_secretstream_xchacha20poly1305_push(
        &state, cipher.data(), &cipher_length, plain.bytes.data(), piece, nullptr, 0,
        last ? crypto_secretstream_xchacha20poly1305_TAG_FINAL
             : crypto_secretstream_xchacha20poly1305_TAG_MESSAGE);
    error = WriteRewrite(rewrite, cipher.data(), static_cast<size_t>(cipher_length));
    if (error != DosError::kNone) return Failed(error);
    position += static_cast<int64_t>(piece);
    if (last) break;
  }
  // The marker lies outside the encrypted stream and only serves recognition, so decryption leaves
  // it out of the chunk data.
  error = WriteRewrite(rewrite, kEncryptionMarker.data(), kEncryptionMarker.size());
  if (error != DosError::kNone) return Failed(error);
  return Status(CryptStatus::kDone);
}

CryptOutcome DecryptCurrent(EntryRewrite& rewrite, std::string_view key,
                            const CryptProgress& progress) {
  if (sodium_init() < 0) return Failed(DosError::kInternal);
  int64_t data_end = rewrite.length - static_cast<int64_t>(kEncryptionMarker.size());
  int64_t position = static_cast<int64_t>(kEncryptionHeaderBytes);
  // The smallest valid file holds one empty final chunk, which takes up just the overhead.
  if (data_end - position < static_cast<int64_t>(kEncryptionChunkOverhead)) {
    return Status(CryptStatus::kDamaged);
  }
  std::array<unsigned char, kEncryptionHeaderBytes> header{};
  Result<size_t> got = ReadRewriteSource(rewrite, 0, header.data(), header.size());
  if (!got.ok()) return Failed(got.error);
  if (got.value != header.size()) return Status(CryptStatus::kDamaged);
  const unsigned char* salt = header.data() + kEncryptionMagic.size();
  uint32_t ops = GetLittle32(salt + kEncryptionSaltBytes);
  uint32_t memory_kib = GetLittle32(salt + kEncryptionSaltBytes + 4);
  // The limits come from the file and are not yet authenticated, so they are checked before they
  // can steer the cost of the key derivation.
  if (ops < crypto_pwhash_OPSLIMIT_MIN || ops > kMaxOpsLimit || memory_kib < kMinMemoryKiB ||
      memory_kib > kMaxMemoryKiB) {
    return Status(CryptStatus::kDamaged);
  }
  Show(progress, "Checking password...");
  Secret<kKeyBytes> derived;
  if (!DeriveKey(key, salt, ops, memory_kib, derived)) return Failed(DosError::kInternal);
  crypto_secretstream_xchacha20poly1305_state state;
  if (crypto_secretstream_xchacha20poly1305_init_pull(
          &state, header.data() + kEncryptionMagic.size() + kEncryptionSaltBytes + 8,
          derived.bytes.data()) != 0) {
    return Status(CryptStatus::kDamaged);
  }

  std::vector<unsigned char> cipher(kCipherChunkBytes);
  WipedBuffer plain(kEncryptionChunkBytes);
  int64_t plain_position = 0;
  bool first = true;
  for (;;) {
    int64_t left = data_end - position;
    if (left <= 0) return Status(CryptStatus::kDamaged);  // no final chunk
    size_t piece = left >= static_cast<int64_t>(kCipherChunkBytes) ? kCipherChunkBytes
                                                                   : static_cast<size_t>(left);
    // No chunk can be shorter than its overhead, and the subtraction below would wrap around for a
    // smaller piece.
    if (piece < kEncryptionChunkOverhead) return Status(CryptStatus::kDamaged);
    size_t plain_piece = piece - kEncryptionChunkOverhead;
    if (plain_piece > 0) {
      Show(progress, RangeText(false, plain_position + 1,
                               plain_position + static_cast<int64_t>(plain_piece)));
    }
    // Esc is not asked for before the first chunk, so a wrong key is reported before the user can
    // stop the run.
    if (!first && EscapePressed(progress)) return Status(CryptStatus::kStopped);
    got = ReadRewriteSource(rewrite, position, cipher.data(), piece);
    if (!got.ok()) return Failed(got.error);
    if (got.value != piece) return Status(CryptStatus::kDamaged);
    unsigned long long plain_length = 0;
    unsigned char tag = 0;
    // Each chunk is authenticated before its plain bytes are written. A failure on the first chunk
    // is taken as a wrong key; once one chunk has opened, the key is known to be right and a later
    // failure means damage. Damage inside the first chunk therefore also shows up as a wrong key.
    if (crypto_secretstream_xchacha20poly1305_pull(&state, plain.bytes.data(), &plain_length, &tag,
                                                   cipher.data(), piece, nullptr, 0) != 0) {
      return Status(first ? CryptStatus::kWrongKey : CryptStatus::kDamaged);
    }
    first = false;
    position += static_cast<int64_t>(piece);
    bool final_tag = tag == crypto_secretstream_xchacha20poly1305_TAG_FINAL;
    // Only the last chunk is final, and every chunk before it is full.
    if (final_tag != (position == data_end)) return Status(CryptStatus::kDamaged);
    // Encryption makes each chunk before the final one full, so a short one here did not come from
    // EncryptOpened.
    if (!final_tag && plain_length != kEncryptionChunkBytes) return Status(CryptStatus::kDamaged);
    DosError error = WriteRewrite(rewrite, plain.bytes.data(), static_cast<size_t>(plain_length));
    if (error != DosError::kNone) return Failed(error);
    plain_position += static_cast<int64_t>(plain_length);
    if (final_tag) break;
  }
  return Status(CryptStatus::kDone);
}

CryptOutcome DecryptOld(EntryRewrite& rewrite, std::string_view key,
                        const CryptProgress& progress) {
  const size_t marker = kEncryptionMarker.size();
  // Gives 0 for an empty or overlong key, which the next test also turns away. A block must have
  // room for the whole marker, because the key check is one block that begins with it.
  size_t block_size = OldBlockSize(key);
  // A key the old format could not have used cannot be the right one.
  if (block_size < marker) return Status(CryptStatus::kWrongKey);
  // The old layout is the data, then the marker encrypted as the start of a block of its own, then
  // the plain marker. FormOfOpened promises at least two marker lengths, so this is never
  // negative; it is 0 for an empty file.
  int64_t data_length = rewrite.length - 2 * static_cast<int64_t>(marker);
  Show(progress, "Checking password...");
  std::string block(block_size, ' ');
  Result<size_t> got = ReadRewriteSource(rewrite, data_length, block.data(), marker);
  if (!got.ok()) return Failed(got.error);
  if (got.value != marker) return Status(CryptStatus::kDamaged);
  // Only the marker's part of the check block is stored. The spaces behind it do not matter, since
  // each byte is transformed by its position alone.
  TransformOldBlock(block, key, false);
  if (std::string_view(block).substr(0, marker) != kEncryptionMarker) {
    return Status(CryptStatus::kWrongKey);
  }
  for (int64_t position = 0; position < data_length; position += static_cast<int64_t>(block_size)) {
    size_t piece = static_cast<size_t>(
        std::min<int64_t>(static_cast<int64_t>(block_size), data_length - position));
    Show(progress, RangeText(false, position + 1, position + static_cast<int64_t>(block_size)));
    if (EscapePressed(progress)) return Status(CryptStatus::kStopped);
    // The transform worked in place, so the block is refilled before each read. The last read may
    // be short, and the padding behind it is never written out.
    block.assign(block_size, ' ');
    got = ReadRewriteSource(rewrite, position, block.data(), piece);
    if (!got.ok()) return Failed(got.error);
    if (got.value != piece) return Failed(DosError::kDeviceIo);
    TransformOldBlock(block, key, false);
    DosError error = WriteRewrite(rewrite, block.data(), piece);
    if (error != DosError::kNone) return Failed(error);
  }
  sodium_memzero(block.data(), block.size());
  return Status(CryptStatus::kDone);
}

EncryptedForm FormOfOpened(EntryRewrite& rewrite, DosError& error) {
  error = DosError::kNone;
  const auto marker = static_cast<int64_t>(kEncryptionMarker.size());
  // A file that is nothing but the marker counts as plain.
  if (rewrite.length <= marker) return EncryptedForm::kPlain;
  Result<bool> ends = EndsWithMarker(rewrite);
  if (!ends.ok()) {
    error = ends.error;
    return EncryptedForm::kPlain;
  }
  if (!ends.value) return EncryptedForm::kPlain;
  std::array<char, kEncryptionMagic.size()> start{};
  Result<size_t> got = ReadRewriteSource(rewrite, 0, start.data(), start.size());
  if (!got.ok()) {
    error = got.error;
    return EncryptedForm::kPlain;
  }
  // The magic is looked at only after the marker was found, so a plain file that happens to begin
  // with the magic stays plain.
  if (got.value == start.size() &&
      std::string_view(start.data(), start.size()) == kEncryptionMagic) {
    return EncryptedForm::kCurrent;
  }
  // An old file needs both the encrypted and the plain marker. One that ends with the marker but
  // is too small for two is neither plain nor decryptable, so Run refuses it in both directions.
  return rewrite.length < 2 * marker ? EncryptedForm::kTooShort : EncryptedForm::kOld;
}

CryptOutcome Run(const EntryDirectory& directory, std::string_view name, std::string_view key,
                 const CryptProgress& progress, bool encrypt) {
  if (key.empty()) return Status(CryptStatus::kEmptyKey);
  EntryRewrite rewrite;
  DosError error = BeginEntryRewrite(directory, name, rewrite);
  // Both errors are told as a file that is not there; others keep their code.
  if (error == DosError::kFileNotFound || error == DosError::kPathFileAccess) {
    return Status(CryptStatus::kNotFound);
  }
  if (error != DosError::kNone) return Failed(error);
  // The form is worked out again on the file now open, because it may have changed while the user
  // was typing the key.
  EncryptedForm form = FormOfOpened(rewrite, error);
  CryptOutcome outcome;
  if (error != DosError::kNone) {
    outcome = Failed(error);
  } else if ((encrypt && form != EncryptedForm::kPlain) ||
             (!encrypt && form != EncryptedForm::kCurrent && form != EncryptedForm::kOld)) {
    // The output is started only after this refusal, so a file in the wrong form causes no
    // writing.
    outcome = Status(encrypt ? CryptStatus::kAlreadyEncrypted : CryptStatus::kNotEncrypted);
  } else if ((error = StartRewriteFile(rewrite)) != DosError::kNone) {
    outcome = Failed(error);
  } else if (encrypt) {
    outcome = EncryptOpened(rewrite, key, progress);
  } else if (form == EncryptedForm::kCurrent) {
    outcome = DecryptCurrent(rewrite, key, progress);
  } else if (form == EncryptedForm::kOld) {
    outcome = DecryptOld(rewrite, key, progress);
  } else {
    outcome = Status(CryptStatus::kNotEncrypted);
  }
  // From a successful BeginEntryRewrite on, each path ends in either an abandon or a commit.
  // Whatever is not kDone is abandoned, so a partly converted file never takes the entry's place.
  if (outcome.status != CryptStatus::kDone) {
    if (outcome.status == CryptStatus::kStopped) Show(progress, "Aborted, cleaning up...");
    AbandonEntryRewrite(rewrite);
    return outcome;
  }
  Show(progress, "Cleaning up...");
  // The outcome counts as done only once the commit has worked; a failure here replaces it.
  error = CommitEntryRewrite(rewrite);
  if (error != DosError::kNone) return Failed(error);
  return outcome;
}

// Changes A to Z only and leaves other bytes, such as accented letters of a code page, as they
// are.
std::string LowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool KeyboardEscape(void* /*context*/) {
  return ReadKey() == "\x1b";
}

bool AskKey(const FileOpHooks& hooks, std::string_view prompt, std::string& key) {
  // A hook replaces the password dialog completely. With the dialog, only a return of 1 counts as
  // an entered key.
  if (hooks.ask_key) return hooks.ask_key(prompt, key, hooks.context);
  return AskPassword(key, prompt) == 1;
}

// The key of a file to decrypt is asked once; a new key, typed unseen, is
// asked twice and must be the same both times, or nothing is encrypted.
bool AskNewOrFileKey(const FileOpHooks& hooks, bool encrypt, std::string& key) {
  if (!encrypt) return AskKey(hooks, kFileKeyPrompt, key);
  if (!AskKey(hooks, kNewKeyPrompt, key)) return false;
  if (key.empty()) return true;  // refused by the caller
  std::string again;
  const bool same = AskKey(hooks, kRepeatKeyPrompt, again) && again == key;
  again.assign(again.size(), '\0');
  if (same) return true;
  key.assign(key.size(), '\0');
  key.clear();
  FileOpMessage(hooks, "The two keys were not the same.||Nothing was encrypted.", kMessageKind);
  return false;
}

}  // namespace

// The largest multiple of the key's length that fits in the limit, so each block holds a whole
// number of key passes. A limit of 100 would give a seven-byte key 7 * 14 = 98 bytes. 0 means that
// the key does not suit the old format.
size_t OldBlockSize(std::string_view key) {
  if (key.empty() || key.size() > kOldBlockLimit) return 0;
  return key.size() * (kOldBlockLimit / key.size());
}

// Walks the block in passes of the key's length. Passes 0, 2, 4 use the key forwards and add when
// encrypting; passes 1, 3, 5 use it backwards and subtract. Decrypting swaps adding and
// subtracting. With the key "AB" (65, 66), encrypting "aaaa" (97 each) gives 162, 163, 31, 32.
void TransformOldBlock(std::string& block, std::string_view key, bool encrypt) {
  const size_t length = key.size();
  if (length == 0) return;
  for (size_t i = 0; i < block.size(); ++i) {
    size_t chunk = i / length;  // counted from 0: even here is odd in the counting from 1
    size_t j = i % length;      // counted from 0
    auto k = static_cast<unsigned char>(chunk % 2 == 0 ? key[j] : key[length - 1 - j]);
    auto b = static_cast<unsigned char>(block[i]);
    bool add = (chunk % 2 == 0) == encrypt;
    // The cast keeps the low eight bits, so sums and differences wrap at 256 and the opposite
    // operation restores the byte.
    block[i] = static_cast<char>(add ? b + k : b - k);
  }
}

std::string OldFormatEncrypt(std::string_view plain, std::string_view key) {
  size_t block_size = OldBlockSize(key);
  if (block_size == 0) return {};
  std::string out;
  // The pass count starts afresh in each block, so the block size is part of the format: with an
  // odd number of passes, two adding passes meet at a block boundary.
  for (size_t position = 0; position < plain.size(); position += block_size) {
    size_t piece = std::min(block_size, plain.size() - position);
    std::string block(block_size, ' ');
    block.replace(0, piece, plain.substr(position, piece));
    TransformOldBlock(block, key, true);
    // Only the bytes that came from the input are kept, so encryption does not lengthen the data
    // itself; the two markers are all that is added.
    out.append(block, 0, piece);
  }
  std::string check(block_size, ' ');
  check.replace(0, kEncryptionMarker.size(), kEncryptionMarker);
  TransformOldBlock(check, key, true);
  out.append(check, 0, kEncryptionMarker.size());
  out += kEncryptionMarker;
  return out;
}

Result<EncryptedForm> EncryptedFormOf(const EntryDirectory& directory, std::string_view name) {
  EntryRewrite rewrite;
  DosError error = BeginEntryRewrite(directory, name, rewrite);
  if (error != DosError::kNone) return Result<EncryptedForm>::Fail(error);
  EncryptedForm form = FormOfOpened(rewrite, error);
  // The entry was opened only to look at it, so it is given up whether or not the form could be
  // read.
  AbandonEntryRewrite(rewrite);
  if (error != DosError::kNone) return Result<EncryptedForm>::Fail(error);
  return Result<EncryptedForm>{form};
}

CryptOutcome EncryptEntry(const EntryDirectory& directory, std::string_view name,
                          std::string_view key, CryptProgress progress) {
  return Run(directory, name, key, progress, true);
}

CryptOutcome DecryptEntry(const EntryDirectory& directory, std::string_view name,
                          std::string_view key, CryptProgress progress) {
  return Run(directory, name, key, progress, false);
}

// Returns 0 when the file was converted and -1 otherwise. A stop by Esc or a cancelled key entry
// gives -1 without a message from here.
int FileEncryption(int mode, std::string_view dos_directory, std::string_view host_name,
                   std::string_view shown_path, std::string key, const FileOpHooks& hooks) {
  const bool encrypt = mode == kEncryptMode;
  const std::string path = LowerAscii(shown_path);
  EntryDirectory directory;
  DosError error = OpenEntryDirectory(dos_directory, directory);
  // The form is checked before the key is asked for, so nobody types a key for a file that will be
  // refused. A directory that cannot be opened is reported like a file that cannot be opened.
  Result<EncryptedForm> form = error == DosError::kNone ? EncryptedFormOf(directory, host_name)
                                                        : Result<EncryptedForm>::Fail(error);
  int result = -1;
  if (!form.ok()) {
    FileOpMessage(hooks, "Error: Could not open " + path + ", aborted.", kMessageKind);
  } else if (encrypt && form.value != EncryptedForm::kPlain) {
    FileOpMessage(hooks, path + " is already encrypted, aborting.", kMessageKind);
  } else if (!encrypt &&
             (form.value == EncryptedForm::kPlain || form.value == EncryptedForm::kTooShort)) {
    FileOpMessage(hooks, path + " is not an encrypted file, aborting.", kMessageKind);
  } else if (key.empty() && !AskNewOrFileKey(hooks, encrypt, key)) {
    // Cancelled, or the two entries of a new key differed (and were told).
  } else if (key.empty()) {
    FileOpMessage(hooks, "An empty key cannot be used.", kMessageKind);
  } else {
    CryptProgress progress{hooks.show_status, hooks.escape_pressed, hooks.context};
    // Set on the local copy only, so the caller's hooks stay as they were.
    if (!progress.escape_pressed) progress.escape_pressed = KeyboardEscape;
    // Reading the keyboard needs no context; a hook gets the caller's.
    SetPointerShape("clock.dat", 7, 7);
    CryptOutcome outcome = Run(directory, host_name, key, progress, encrypt);
    SetPointerShape("pointer.dat", 0, 0);
    // Several outcomes repeat refusals made above. They can still occur here because Run opens and
    // classifies the file anew.
    switch (outcome.status) {
      case CryptStatus::kDone:
        result = 0;
        break;
      case CryptStatus::kStopped:
        break;
      case CryptStatus::kWrongKey:
        FileOpMessage(hooks, "Unencryption unsucessfull,||password was incorrect.", kMessageKind);
        break;
      case CryptStatus::kDamaged:
        FileOpMessage(hooks, path + " is damaged, aborting.", kMessageKind);
        break;
      case CryptStatus::kNotFound:
        FileOpMessage(hooks, "Error: Could not open " + path + ", aborted.", kMessageKind);
        break;
      case CryptStatus::kAlreadyEncrypted:
        FileOpMessage(hooks, path + " is already encrypted, aborting.", kMessageKind);
        break;
      case CryptStatus::kNotEncrypted:
        FileOpMessage(hooks, path + " is not an encrypted file, aborting.", kMessageKind);
        break;
      case CryptStatus::kEmptyKey:
        FileOpMessage(hooks, "An empty key cannot be used.", kMessageKind);
        break;
      case CryptStatus::kFailed: {
        // Nothing is retried here, so a message meant to offer a retry, or an empty one, gives way
        // to the plain could-not-write text.
        FileOpErrorMessage message = FileOpMessageFor(ErrorNumber(outcome.error));
        FileOpMessage(hooks,
                      message.text.empty() || message.retry
                          ? "Error: Could not write " + path + ", aborted."
                          : message.text,
                      kMessageKind);
        break;
      }
    }
  }
  // Wipes this function's own copy of the key on each path that gets here; the caller's string is
  // untouched.
  sodium_memzero(key.data(), key.size());
  CloseEntryDirectory(directory);
  return result;
}
