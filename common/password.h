#pragma once
// Stored passwords. A password is stored in a protected one-way form: a
// salted Argon2id hash of the normalised text (blanks at both ends removed,
// ASCII letters in capitals), written as
//   "$ovpw2$argon2id$v=19$m=<KiB>.t=<passes>.p=1$<salt>$<hash>"
// (the standard encoded hash string with its leading "$" taken by the prefix
// and its parameter commas written as "."). The form holds no comma, no double
// quote, no blank and no CR or LF, so it can be stored by line and by item.
// Plain values written by older versions are still accepted.

#include <string>
#include <string_view>

inline constexpr std::string_view kProtectedPasswordPrefix = "$ovpw2$";
// What a masked password field shows for a password already stored (the
// stored value itself is never shown).
inline constexpr std::string_view kPasswordPlaceholder = "********";

std::string NormalisePassword(std::string_view typed);
// The protected form of a typed password; a fresh salt every time. An empty
// password (also one of blanks only) stays empty. Should hashing itself fail
// (no memory), the result is the bare prefix, a damaged value that no typed
// password matches.
std::string ProtectPassword(std::string_view typed);
// True only for a complete, well-formed protected value.
bool IsProtectedPassword(std::string_view stored);
// True when the typed text matches the stored value. A protected value is
// verified against the normalised typed text; a value that starts with the
// prefix but is damaged matches nothing; any other value is a plain one and
// matches when both normalised texts are equal (empty matches empty).
bool CheckPassword(std::string_view typed, std::string_view stored);
