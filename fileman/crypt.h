#pragma once
// File encryption: a file of the File Manager encrypted in place with a key
// the user types, and decrypted again.
//
// Files are written in an authenticated format:
//   "ORVENC2" and a zero byte                       8 bytes
//   Argon2id salt                                   16 bytes
//   operations limit, memory limit in KiB           two 32-bit little-endian numbers
//   secret-stream header                            24 bytes
//   the data in XChaCha20-Poly1305 secret-stream chunks of 65,536 plain
//   bytes each; the last chunk, shorter (empty when the data fills the
//   chunks before it exactly, also for an empty file), is tagged final
//   the marker "(Orvane encryption)"                19 bytes, plain
// The key is derived from the key bytes with Argon2id under the salt and
// limits the file carries. A wrong key shows as the first chunk failing to
// authenticate; a later chunk failing, a missing final tag or bytes after it
// mean the file is damaged.
//
// Files that end with the marker but do not begin with "ORVENC2" and a zero
// byte are in the old additive format (the data, the marker encrypted as the
// start of a block as a key check, the marker), which still decrypts.
//
// The result is written into a private file beside the user's file, synced
// and renamed over it, keeping the file's permission bits; a failure, a
// wrong key, a damaged file or ESC leaves the user's file as it was. Key
// bytes are the code page 437 values of the typed characters (the system's
// own text); an empty key is refused.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fileman/fileops.h"
#include "platform/dos_copy.h"

inline constexpr std::string_view kEncryptionMarker = "(Orvane encryption)";
inline constexpr std::string_view kEncryptionMagic{"ORVENC2\0", 8};
inline constexpr size_t kEncryptionChunkBytes = 65536;
inline constexpr size_t kEncryptionSaltBytes = 16;
inline constexpr size_t kEncryptionStreamHeaderBytes = 24;
inline constexpr size_t kEncryptionChunkOverhead = 17;  // tag byte and authenticator
inline constexpr size_t kEncryptionHeaderBytes =
    kEncryptionMagic.size() + kEncryptionSaltBytes + 8 + kEncryptionStreamHeaderBytes;
inline constexpr int kEncryptMode = 1;
inline constexpr int kDecryptMode = 2;
// The old format's largest block.
inline constexpr size_t kOldBlockLimit = 2048;

enum class CryptStatus : uint8_t {
  kDone,
  kNotFound,          // no such regular file
  kAlreadyEncrypted,  // encrypting a file that ends with the marker
  kNotEncrypted,      // decrypting a file that does not
  kEmptyKey,
  kWrongKey,
  kDamaged,  // authenticated data that does not hold together
  kStopped,  // ESC
  kFailed,   // a file service failed: error says which
};

struct CryptOutcome {
  CryptStatus status = CryptStatus::kDone;
  DosError error = DosError::kNone;
};

// How a run reports its progress and notices ESC; either may be empty.
struct CryptProgress {
  void (*show_status)(std::string_view text, void* context) = nullptr;
  bool (*escape_pressed)(void* context) = nullptr;
  void* context = nullptr;
};

// Whether the file ends with the marker, and in which format it then is.
enum class EncryptedForm : uint8_t { kPlain, kCurrent, kOld, kTooShort };
Result<EncryptedForm> EncryptedFormOf(const EntryDirectory& directory, std::string_view name);

// Encrypts or decrypts the regular file `name` of `directory` (its host name)
// with the key. Nothing is asked and nothing is shown but the progress.
CryptOutcome EncryptEntry(const EntryDirectory& directory, std::string_view name,
                          std::string_view key, CryptProgress progress = {});
CryptOutcome DecryptEntry(const EntryDirectory& directory, std::string_view name,
                          std::string_view key, CryptProgress progress = {});

// The File Manager's command: mode 1 encrypts, mode 2 decrypts the entry
// `host_name` of the DOS directory; shown_path is the path as the user sees
// it (for messages). An empty key is asked for with the password prompt.
// The checks and their messages come first; then the key; then the work,
// with the busy pointer and progress in the status line. Returns -1 when the
// operation failed, was refused or cancelled, else 0.
int FileEncryption(int mode, std::string_view dos_directory, std::string_view host_name,
                   std::string_view shown_path, std::string key, const FileOpHooks& hooks = {});

// The old additive transformation of one block of the old format (its size
// a multiple of the key length, at most 2048 bytes), in place.
void TransformOldBlock(std::string& block, std::string_view key, bool encrypt);
// The old format's block size for a key: the largest multiple of its length
// not above 2048 (0 for an empty key or one longer than 2048).
size_t OldBlockSize(std::string_view key);
// A whole file's content in the old format (for reading old files in tests
// and tools): the data, the key check and the marker.
std::string OldFormatEncrypt(std::string_view plain, std::string_view key);
