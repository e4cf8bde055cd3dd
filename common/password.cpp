#include "common/password.h"

#include <sodium.h>

#include <algorithm>

namespace {

// Interactive limits: a check takes a fraction of a second.
constexpr unsigned long long kOpsLimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
constexpr size_t kMemLimit = crypto_pwhash_MEMLIMIT_INTERACTIVE;
// A fallback when memory is short.
constexpr size_t kLowMemLimit = 8u << 20;

// Bounds on the parameters a stored value may ask for, so that a damaged or
// planted value cannot make a check allocate without limit.
constexpr unsigned long kMaxMemoryKiB = 1u << 20;  // 1 GiB
constexpr unsigned long kMaxPasses = 64;

// Unpadded base64 of the 16-byte salt and the 32-byte hash.
constexpr size_t kSaltChars = (crypto_pwhash_SALTBYTES * 4 + 2) / 3;
constexpr size_t kHashChars = (32 * 4 + 2) / 3;
static_assert(kSaltChars == 22 && kHashChars == 43);

constexpr std::string_view kEncodedStart = "argon2id$v=19$m=";

bool IsBase64Char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '/';
}

// Reads a decimal number of 1 to 9 digits at p, without leading zeros.
bool ReadDecimal(std::string_view text, size_t& p, unsigned long& value) {
  size_t start = p;
  value = 0;
  while (p < text.size() && text[p] >= '0' && text[p] <= '9' && p - start < 10) {
    value = value * 10 + static_cast<unsigned long>(text[p] - '0');
    ++p;
  }
  size_t digits = p - start;
  if (digits == 0 || digits > 9) return false;
  return !(digits > 1 && text[start] == '0');
}

// Reads a run of exactly length base64 characters at p.
bool ReadBase64Run(std::string_view text, size_t& p, size_t length) {
  size_t start = p;
  while (p < text.size() && IsBase64Char(text[p]))
    ++p;
  return p - start == length;
}

bool SodiumReady() {
  return sodium_init() >= 0;
}

// The libsodium encoded hash string of a protected value.
std::string EncodedHash(std::string_view stored) {
  std::string encoded = "$";
  encoded.append(stored.substr(kProtectedPasswordPrefix.size()));
  std::replace(encoded.begin(), encoded.end(), '.', ',');
  return encoded;
}

}  // namespace

std::string NormalisePassword(std::string_view typed) {
  size_t start = typed.find_first_not_of(' ');
  if (start == std::string_view::npos) return {};
  size_t end = typed.find_last_not_of(' ');
  std::string text(typed.substr(start, end - start + 1));
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

std::string ProtectPassword(std::string_view typed) {
  std::string normal = NormalisePassword(typed);
  if (normal.empty()) return {};
  if (!SodiumReady()) return std::string(kProtectedPasswordPrefix);
  char encoded[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(encoded, normal.data(), normal.size(), kOpsLimit, kMemLimit) != 0 &&
      crypto_pwhash_str(encoded, normal.data(), normal.size(), kOpsLimit, kLowMemLimit) != 0) {
    sodium_memzero(normal.data(), normal.size());
    return std::string(kProtectedPasswordPrefix);
  }
  sodium_memzero(normal.data(), normal.size());
  std::string stored(kProtectedPasswordPrefix);
  stored.append(encoded + 1);  // the encoded string's own leading "$" is the prefix's last
  std::replace(stored.begin(), stored.end(), ',', '.');
  if (!IsProtectedPassword(stored)) return std::string(kProtectedPasswordPrefix);
  return stored;
}

bool IsProtectedPassword(std::string_view stored) {
  if (!stored.starts_with(kProtectedPasswordPrefix)) return false;
  std::string_view rest = stored.substr(kProtectedPasswordPrefix.size());
  if (!rest.starts_with(kEncodedStart)) return false;
  size_t p = kEncodedStart.size();
  unsigned long memory_kib = 0, passes = 0, lanes = 0;
  if (!ReadDecimal(rest, p, memory_kib) || memory_kib < 8 || memory_kib > kMaxMemoryKiB) {
    return false;
  }
  if (!rest.substr(p).starts_with(".t=")) return false;
  p += 3;
  if (!ReadDecimal(rest, p, passes) || passes < 1 || passes > kMaxPasses) return false;
  if (!rest.substr(p).starts_with(".p=")) return false;
  p += 3;
  if (!ReadDecimal(rest, p, lanes) || lanes != 1) return false;
  if (p >= rest.size() || rest[p] != '$') return false;
  ++p;
  if (!ReadBase64Run(rest, p, kSaltChars)) return false;
  if (p >= rest.size() || rest[p] != '$') return false;
  ++p;
  if (!ReadBase64Run(rest, p, kHashChars)) return false;
  return p == rest.size() && EncodedHash(stored).size() < crypto_pwhash_STRBYTES;
}

bool CheckPassword(std::string_view typed, std::string_view stored) {
  std::string normal = NormalisePassword(typed);
  bool match = false;
  if (IsProtectedPassword(stored)) {
    std::string encoded = EncodedHash(stored);
    match = SodiumReady() &&
            crypto_pwhash_str_verify(encoded.c_str(), normal.data(), normal.size()) == 0;
  } else if (!stored.starts_with(kProtectedPasswordPrefix)) {
    std::string expected = NormalisePassword(stored);
    match = expected.size() == normal.size() &&
            (normal.empty() || sodium_memcmp(expected.data(), normal.data(), normal.size()) == 0);
  }
  sodium_memzero(normal.data(), normal.size());
  return match;
}
