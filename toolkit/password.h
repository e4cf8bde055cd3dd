#pragma once
// The password prompt: a small modal window asking for one secret line of
// text. It checks a password of the system (the system password, a Start-menu
// item's, a quick-access button's) against its stored value, or reads a key
// for file encryption, which it hands back unchecked.
//
// Kinds, by the prompt text passed:
//   ""                              "Enter system password:", masked, checked
//   "Enter encryption key:"         masked, returned (the caller asks again)
//   "Enter the key again:"          masked, returned
//   "File is encrypted, enter key:" masked, returned
//   anything else                   that text cut to 190 pixels, masked, checked
// Every kind shows one "*" per character in a display-only field and keeps
// the typed text in the prompt itself, so the hit-region labels (which saved
// overlays write to disk) never hold it. Typing stops once the asterisks are
// wider than 169 pixels.
//
// The window lies at (200, 80)-(404, 204), from the layout "checkpas" plus a
// window frame (200, 100)-(400, 200) added as region 50; the prompt text is
// centred on x 300 with its baseline at y 120. OK is event 13 (Enter),
// Cancel event 27 (Esc). The field refuses Left, Right, Home, End, Delete and
// "," through the layout's pass-through keys.

#include <string>
#include <string_view>

inline constexpr std::string_view kSystemPasswordPrompt = "Enter system password:";
inline constexpr std::string_view kNewKeyPrompt = "Enter encryption key:";
inline constexpr std::string_view kFileKeyPrompt = "File is encrypted, enter key:";
// Asked after a new key: a key typed unseen is typed twice.
inline constexpr std::string_view kRepeatKeyPrompt = "Enter the key again:";
inline constexpr std::string_view kWrongPasswordMessage = "Password was entered incorrectly.";
inline constexpr int kPromptMaxWidthPx = 190;
inline constexpr int kMaskedMaxWidthPx = 169;
inline constexpr int kPasswordFrameRegion = 50;

enum class PromptKind { kPassword, kNewKey, kFileKey, kRepeatKey };

// The kind for the prompt text passed, and the text the window shows (not
// yet cut to its width).
PromptKind PromptKindOf(std::string_view prompt);
std::string PromptShown(std::string_view prompt);

// Shows the prompt until the right password is typed or Cancel is chosen.
// Password kinds: expected is the stored value (protected form, or a plain
// one from an older version); it is left as it is. Key kinds: on OK expected
// receives the typed key without blanks at both ends (possibly empty).
// Returns 1 when accepted, 0 when cancelled (expected unchanged).
int AskPassword(std::string& expected, std::string_view prompt);
