#include "toolkit/password.h"

#include <string>

#include "common/password.h"
#include "common/settings.h"
#include "toolkit/events.h"
#include "toolkit/fonts.h"
#include "toolkit/msgbox.h"
#include "toolkit/overlays.h"
#include "toolkit/regions.h"
#include "toolkit/textfield.h"

namespace {

constexpr int kWindowX1 = 200, kWindowY1 = 80, kWindowX2 = 404, kWindowY2 = 204;
constexpr int kPromptCentreX = 300, kPromptBaseline = 120;
constexpr int kOkCode = 13, kCancelCode = 27;

// Removes blanks only, not tabs, and gives an empty string for text that is all blanks.
std::string Trimmed(std::string_view text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

// The field of the layout: its first text field.
int FieldRegion() {
  for (int n = 0; n < kRegionCount; ++n) {
    if (g_overlay.regions[size_t(n)].kind == kind::kTextField) return n;
  }
  return -1;
}

void DrawPrompt(const std::string& text) {
  SelectFontAssignment(kLabelFontSlot);
  // The font is selected first because the width depends on it. A prompt 190 pixels wide starts at
  // 300 - 95 = 205.
  int width = TextWidth(text);
  DrawText(text, kPromptCentreX - width / 2, kPromptBaseline, RoleColour(role::kWindowText));
}

// Shows the field's text: asterisks for the masked kinds.
void ShowField(int field, const std::string& text) {
  // A layout without a text field gives -1, and then there is nothing to show.
  if (field < 0) return;
  HitRegion& r = g_overlay.regions[size_t(field)];
  r.label = text;
  r.value = 1;
  r.redraw = 1;
}

// Takes one printable ASCII character except the comma; empty or longer key strings are refused.
bool IsTypedCharacter(const std::string& key) {
  if (key.size() != 1) return false;
  unsigned char c = static_cast<unsigned char>(key[0]);
  return c >= 32 && c <= 126 && c != ',';
}

}  // namespace

PromptKind PromptKindOf(std::string_view prompt) {
  if (prompt == kNewKeyPrompt) return PromptKind::kNewKey;
  if (prompt == kFileKeyPrompt) return PromptKind::kFileKey;
  if (prompt == kRepeatKeyPrompt) return PromptKind::kRepeatKey;
  return PromptKind::kPassword;
}

std::string PromptShown(std::string_view prompt) {
  if (prompt.empty()) return std::string(kSystemPasswordPrompt);
  return std::string(prompt);
}

int AskPassword(std::string& expected, std::string_view prompt) {
  const PromptKind prompt_kind = PromptKindOf(prompt);

  KeptOverlay overlay_beneath = KeepOverlay("checkpas");
  KeptScreenArea screen_beneath =
      KeepScreenArea("checkpas.bin", kWindowX1, kWindowY1, kWindowX2, kWindowY2);
  if (MouseOverlay("checkpas", 8) != DosError::kNone) {
    // Without its layout the prompt cannot be shown: nothing is accepted.
    PutBackOverlay(overlay_beneath);
    PutBackScreenArea(screen_beneath);
    return 0;
  }
  HitRegion& frame = g_overlay.regions[size_t(kPasswordFrameRegion)];
  frame = HitRegion{};
  frame.x1 = 200;
  frame.y1 = 100;
  frame.x2 = 400;
  frame.y2 = 200;
  frame.kind = kind::kWindowBackground;
  frame.redraw = 1;

  const int field = FieldRegion();
  if (field >= 0) {
    HitRegion& r = g_overlay.regions[size_t(field)];
    r.label.clear();
    r.value = 1;
    // Every password and key is typed unseen: the field only shows
    // asterisks, and the prompt itself collects the characters, never a label.
    r.state = 1;
  }
  g_overlay.focused_field = -1;
  g_overlay.caret_offset = 0;

  std::string shown = PromptShown(prompt);
  if (prompt_kind == PromptKind::kPassword) {
    SelectFontAssignment(kLabelFontSlot);
    int width = kPromptMaxWidthPx;
    shown = FitText(shown, width);
  }

  PollEvent(3);  // the window onto the screen before its text
  DrawPrompt(shown);

  std::string typed;
  int result = 0;
  for (;;) {
    const int code = PollEvent(0);
    if (code == kCancelCode) break;
    if (code == kOkCode) {
      std::string entry = typed;
      if (prompt_kind != PromptKind::kPassword) {
        // A key is handed back exactly as typed, whatever it is.
        expected = Trimmed(entry);
        result = 1;
        break;
      }
      if (CheckPassword(entry, expected)) {
        result = 1;
        break;
      }
      MessageBox(kWrongPasswordMessage, kMessageKind);
      typed.clear();
      ShowField(field, "");
      DrawPrompt(shown);
      continue;
    }
    if (field < 0) continue;
    const std::string& key = g_events.last_key;
    if (key == "\b") {
      if (!typed.empty()) {
        typed.pop_back();
        ShowField(field, std::string(typed.size(), '*'));
      }
    } else if (IsTypedCharacter(key)) {
      SelectFontAssignment(kTextFieldFontSlot);
      if (TextWidth(std::string(typed.size(), '*')) > kMaskedMaxWidthPx) continue;
      typed += key;
      ShowField(field, std::string(typed.size(), '*'));
    }
  }

  // Nothing typed stays behind in memory longer than needed.
  typed.assign(typed.size(), '\0');
  if (field >= 0) g_overlay.regions[size_t(field)].label.clear();
  PutBackOverlay(overlay_beneath);
  PutBackScreenArea(screen_beneath);
  return result;
}
