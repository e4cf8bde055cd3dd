#pragma once
// Stored passwords. A password is stored in a protected one-way form: a
// salted Argon2id hash of the normalised text (blanks at both ends removed,
// letters in capitals), written with a prefix that tells it from a plain
// value. Plain values written by older versions are still accepted.

#include <string>
#include <string_view>

std::string NormalisePassword(std::string_view typed);
// The protected form of a typed password. An empty password stays empty.
std::string ProtectPassword(std::string_view typed);
bool IsProtectedPassword(std::string_view stored);
// True when the typed text matches the stored value (protected or plain).
bool CheckPassword(std::string_view typed, std::string_view stored);
