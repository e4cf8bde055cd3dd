// The quick-access buttons: starting their programs and editing them.

#include "shell/quickbuttons.h"

#include <algorithm>

#include "common/password.h"
#include "platform/dos.h"
#include "platform/input.h"
#include "platform/screen.h"
#include "shell/desktop.h"
#include "shell/startup.h"
#include "toolkit/events.h"
#include "toolkit/filedialog.h"
#include "toolkit/fonts.h"
#include "toolkit/frames.h"
#include "toolkit/help.h"
#include "toolkit/menus.h"
#include "toolkit/msgbox.h"
#include "toolkit/overlays.h"
#include "toolkit/password.h"
#include "toolkit/regions.h"
#include "toolkit/textfield.h"

namespace {

constexpr int kUndefinedToneHz = 5000;
constexpr double kUndefinedToneSeconds = 0.1 / 18.2;

bool PasswordRuleHolds() {
  return g_config.settings[kPasswordProtection] == 1 && g_config.settings[kProtectPrograms] == 1;
}

bool HasLineBreak(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos;
}

// A value of an item that the reader would not give back as it was written.
bool ItemCannotBeStored(std::string_view text) {
  if (HasLineBreak(text)) return true;
  if (!text.empty() && text.front() == '"') return true;
  return text.find(',') != std::string_view::npos && text.find('"') != std::string_view::npos;
}

// ---- Defaults of the hooks ---------------------------------------------------

bool DefaultAskPassword(const std::string& stored, const std::string& prompt) {
  std::string expected = stored;
  return AskPassword(expected, prompt) == 1;
}

bool DefaultConfirm(const std::string& question) {
  return MessageBox(question, kQuestionBox) == 1;
}

void DefaultMessage(const std::string& text) {
  MessageBox(text, kMessageKind);
}

int DefaultPopupMenu(const std::vector<std::string>& items, int x, int y) {
  const std::array<std::string, kPopupItemCount> kept = g_menus.popup_items;
  ClearPopupItems();
  for (size_t n = 0; n < items.size() && n < size_t(kPopupItemCount); ++n)
    g_menus.popup_items[n] = items[n];
  const int chosen = PopupMenuAt("", x, y);
  g_menus.popup_items = kept;
  return chosen;
}

void DefaultEndProgram() {
  SetTextMode();
  ExitProgram(0);
}

// The file dialog choosing a program for command line 1, starting in the
// directory the line names when it is a plain DOS path.
std::string DefaultChooseProgram(const std::string& current) {
  return BrowseForProgramOf(current, quick_dialog::kBrowseX, quick_dialog::kBrowseY);
}

QuickButtonHooks DefaultHooks() {
  QuickButtonHooks hooks;
  hooks.ask_password = &DefaultAskPassword;
  hooks.confirm = &DefaultConfirm;
  hooks.message = &DefaultMessage;
  hooks.popup_menu = &DefaultPopupMenu;
  hooks.edit_dialog = &QuickButtonDialog;
  hooks.end_program = &DefaultEndProgram;
  hooks.choose_program = &DefaultChooseProgram;
  return hooks;
}

void Tell(const std::string& text) {
  if (g_quick_hooks.message != nullptr) g_quick_hooks.message(text);
}

bool SystemPasswordGiven() {
  if (!PasswordRuleHolds()) return true;
  return g_quick_hooks.ask_password != nullptr &&
         g_quick_hooks.ask_password(g_config.system_password, "");
}

// The button's place in the Quick Start window takes its new caption.
void ShowCaption(int button) {
  if (!g_desktop.quick_start_shown) return;
  HitRegion& r = g_overlay.regions[size_t(QuickButtonRegion(button + 1))];
  r.label = g_config.buttons[size_t(button)].caption;
  r.value = 0;
  r.redraw = 1;
}

void SaveConfiguration() {
  const ConfigWriteResult written = WriteMainConfig();
  if (!written.ok()) {
    g_config.config_changed = true;  // tried again on the way out
    Tell("Could not write " + written.file + ".||The change is kept until Orvane ends.");
  }
}

// ---- Left button -------------------------------------------------------------

void StartButton(int button) {
  const QuickButton& b = g_config.buttons[size_t(button)];
  if (!b.password.empty() && PasswordRuleHolds()) {
    if (g_quick_hooks.ask_password == nullptr ||
        !g_quick_hooks.ask_password(b.password, std::string(kButtonPasswordPrompt))) {
      return;
    }
  }
  // The start command looks for the batch file in the program directory and
  // runs it from there; the shell comes back there.
  std::string directory = g_settings.program_directory;
  if (directory.empty()) directory = CurrentDirectory();
  if (directory.size() >= 2 && directory[1] == ':') {
    ChangeDrive(directory[0]);
    std::string path = directory;
    if (path.size() > 3 && path.back() == '\\') path.pop_back();
    ChangeDirectory(path);
  }
  std::string message;
  if (WriteRestartBatch(QuickButtonBatch(b, directory), directory, &message) != DosError::kNone) {
    Tell(message);
    return;
  }
  DiscardAllScreenImages();
  const ConfigWriteResult written = WriteMainConfig();
  if (!written.ok())
    Tell("Could not write " + written.file + ".||The configuration was not saved.");
  EndSession(false);
  if (g_quick_hooks.end_program != nullptr) g_quick_hooks.end_program();
}

// ---- Right button ------------------------------------------------------------

void EditButton(int button) {
  if (!SystemPasswordGiven()) return;
  QuickButtonForm form = FormOfButton(g_config.buttons[size_t(button)]);
  if (g_quick_hooks.edit_dialog != nullptr && g_quick_hooks.edit_dialog(form)) {
    const std::string problem = CheckButtonForm(form);
    if (!problem.empty()) {
      Tell(problem);
    } else {
      ApplyButtonForm(form, g_config.buttons[size_t(button)]);
      SaveConfiguration();
    }
  }
  std::fill(form.password.begin(), form.password.end(), '\0');
  ShowCaption(button);
}

void ClearButton(int button) {
  if (!SystemPasswordGiven()) return;
  QuickButton& b = g_config.buttons[size_t(button)];
  if (g_quick_hooks.confirm == nullptr ||
      !g_quick_hooks.confirm("Remove quick-access item '" + b.caption + "' ?")) {
    return;
  }
  b.caption.clear();
  b.command1.clear();
  b.command2.clear();
  b.command3.clear();
  b.icon.clear();
  ShowCaption(button);
  SaveConfiguration();
}

// ---- The editor's password field ----------------------------------------------

bool IsPasswordCharacter(const std::string& key) {
  if (key.size() != 1) return false;
  const unsigned char c = static_cast<unsigned char>(key[0]);
  // The prompt takes no comma, so no password may hold one.
  return c >= 32 && c <= 126 && c != ',';
}

void ShowMasked(size_t length) {
  HitRegion& r = g_overlay.regions[size_t(quick_dialog::kPasswordField)];
  r.label.assign(length, '*');
  r.value = 1;
  r.redraw = 1;
}

// The field holds the typed text in `typed` only; its label shows asterisks.
struct PasswordEntry {
  std::string typed;
  bool active = false;  // keys go to the password while no other field has the focus
};

void ActivatePasswordField(PasswordEntry& entry) {
  const int focused = g_overlay.focused_field;
  if (focused >= 0 && focused < kRegionCount) {
    g_overlay.focused_field = -1;
    g_overlay.regions[size_t(focused)].redraw = 1;
  }
  entry.active = true;
}

void PasswordKey(PasswordEntry& entry, const std::string& key) {
  if (key == "\b") {
    // The placeholder goes as a whole: it stands for no typed characters.
    if (entry.typed == kPasswordPlaceholder) {
      entry.typed.clear();
    } else if (!entry.typed.empty()) {
      entry.typed.pop_back();
    }
  } else if (IsPasswordCharacter(key)) {
    if (entry.typed == kPasswordPlaceholder) entry.typed.clear();
    SelectFontAssignment(kTextFieldFontSlot);
    if (TextWidth(std::string(entry.typed.size(), '*')) > kMaskedMaxWidthPx) return;
    entry.typed += key;
  } else {
    return;
  }
  ShowMasked(entry.typed.size());
}

}  // namespace

QuickButtonHooks g_quick_hooks = DefaultHooks();

void ResetQuickButtonHooks() {
  g_quick_hooks = DefaultHooks();
}

QuickButtonForm FormOfButton(const QuickButton& button) {
  QuickButtonForm form;
  form.caption = button.caption;
  form.command1 = button.command1;
  form.command2 = button.command2;
  form.command3 = button.command3;
  form.icon = button.icon;
  if (!button.password.empty()) form.password = std::string(kPasswordPlaceholder);
  return form;
}

std::string CheckButtonForm(const QuickButtonForm& form) {
  const std::string& c = form.caption;
  if (c.find_first_of(",\"\r\n") != std::string::npos || (!c.empty() && c.front() == '[')) {
    return "A caption may not hold a comma, a double quote or a line break,||nor start with "
           "'['.";
  }
  for (const std::string* text : {&form.command1, &form.command2, &form.command3, &form.icon}) {
    if (ItemCannotBeStored(*text)) {
      return "Command lines and the icon may not hold a line break, start with '\"',||nor "
             "hold both a comma and '\"'.";
    }
  }
  if (form.password != kPasswordPlaceholder &&
      form.password.find_first_of(",\r\n") != std::string::npos) {
    return "A password may not hold a comma.";
  }
  return {};
}

void ApplyButtonForm(const QuickButtonForm& form, QuickButton& button) {
  button.caption = form.caption;
  button.command1 = form.command1;
  button.command2 = form.command2;
  button.command3 = form.command3;
  button.icon = form.icon;
  if (form.password == kPasswordPlaceholder && !button.password.empty()) return;
  button.password = ProtectPassword(form.password);
}

RestartBatch QuickButtonBatch(const QuickButton& button, std::string_view program_directory) {
  RestartBatch batch;
  batch.commands = {button.command1, button.command2, button.command3};
  std::string directory(program_directory);
  if (directory.size() > 3 && directory.back() == '\\') directory.pop_back();
  batch.current_directory = directory;
  batch.shell_ends = true;
  return batch;
}

void QuickButtonAction(int button, int mouse_button) {
  if (button < 0 || button >= kQuickButtonCount) return;
  if (mouse_button == 1) {
    if (g_config.buttons[size_t(button)].caption.empty()) {
      Tone(kUndefinedToneHz, kUndefinedToneSeconds);
      Tell(std::string(kUndefinedButtonMessage));
      return;
    }
    StartButton(button);
    return;
  }
  // At the pointer: Alt with the digit has put it on the button.
  const MouseState pointer = ReadMouse();
  const int chosen =
      g_quick_hooks.popup_menu != nullptr
          ? g_quick_hooks.popup_menu({"Edit Button", "Clear Button"}, pointer.x, pointer.y)
          : -1;
  if (chosen == 0) EditButton(button);
  if (chosen == 1) ClearButton(button);
}

void RegisterQuickButtons() {
  g_desktop_hooks.quick_button = &QuickButtonAction;
}

namespace {

// Regions of the helper buttons.
constexpr int kBrowseRegion = 13, kIconRegion = 14, kFromMenuRegion = 15;

HitRegion& DialogRegion(int n) {
  return g_overlay.regions[size_t(n)];
}

void SetDialogField(int n, const std::string& text) {
  HitRegion& r = DialogRegion(n);
  r.label = text;
  r.value = 1;
  r.redraw = 1;
}

void ShowFormFields(const QuickButtonForm& form) {
  using namespace quick_dialog;
  const std::string* texts[] = {&form.caption, &form.command1, &form.command2, &form.command3,
                                &form.icon};
  for (int n = 0; n <= kIconField; ++n)
    SetDialogField(n, *texts[n]);
}

// Without its window a helper button goes, and its field takes its place.
void DropHelperButton(int button, int field) {
  DialogRegion(field).x2 = DialogRegion(button).x2;
  DialogRegion(button) = HitRegion{};
}

// Browse..., Icon... and From Start Menu...: the field or fields they fill
// get the result; nothing changes when the window was cancelled.
void RunHelper(int code) {
  using namespace quick_dialog;
  if (code == kBrowseCode && g_quick_hooks.choose_program != nullptr) {
    const std::string chosen = g_quick_hooks.choose_program(DialogRegion(kCommandField1).label);
    if (chosen.empty()) return;
    if (HasLineBreak(chosen) || chosen.find('"') != std::string::npos) {
      Tell("That file's name cannot be stored in a command line.");
      return;
    }
    SetDialogField(kCommandField1,
                   chosen.find(' ') != std::string::npos ? '"' + chosen + '"' : chosen);
  } else if (code == kIconCode && g_quick_hooks.edit_icon != nullptr) {
    const std::string icon = g_quick_hooks.edit_icon(DialogRegion(kIconField).label);
    if (!icon.empty()) SetDialogField(kIconField, icon);
  } else if (code == kFromMenuCode && g_quick_hooks.take_menu_program != nullptr) {
    QuickButtonForm taken;
    if (!g_quick_hooks.take_menu_program(taken)) return;
    ShowFormFields(taken);
  }
}

}  // namespace

bool QuickButtonDialog(QuickButtonForm& form) {
  using namespace quick_dialog;
  KeptOverlay beneath = KeepOverlay(kQuickButtonOverlay);
  KeptScreenArea screen = KeepScreenArea(kQuickButtonScreen, kX1, kY1, kX2, kY2);
  if (MouseOverlay(kQuickButtonLayout, 8) != DosError::kNone) {
    PutBackOverlay(beneath);
    PutBackScreenArea(screen);
    Tell("Cannot load the dialog " + std::string(kQuickButtonLayout) + ".ovl.");
    return false;
  }
  ShowFormFields(form);
  if (g_quick_hooks.choose_program == nullptr) DropHelperButton(kBrowseRegion, kCommandField1);
  if (g_quick_hooks.edit_icon == nullptr) DropHelperButton(kIconRegion, kIconField);
  if (g_quick_hooks.take_menu_program == nullptr) g_overlay.regions[size_t(kFromMenuRegion)] = {};
  PasswordEntry password;
  password.typed = form.password;
  ShowMasked(password.typed.size());
  g_overlay.focused_field = kCaptionField;
  g_overlay.caret_offset = 0;
  PollEvent(3);
  EditTextField(field_command::kFocus, 0);

  bool accepted = false;
  for (;;) {
    const int code = PollEvent(0);
    if (code == kOkCode) {
      std::string* fields[] = {&form.caption, &form.command1, &form.command2, &form.command3,
                               &form.icon};
      for (int n = 0; n <= kIconField; ++n)
        *fields[n] = g_overlay.regions[size_t(n)].label;
      form.password = password.typed;
      accepted = true;
      break;
    }
    if (code == kCancelCode) break;
    if (code == kHelpCode) {
      ShowHelpAt(kEditButtonHelpTopic, kHelpX, kHelpY);
      continue;
    }
    if (code == kBrowseCode || code == kIconCode || code == kFromMenuCode) {
      RunHelper(code);
      continue;
    }
    if (code == kPasswordCode) {
      ActivatePasswordField(password);
      continue;
    }
    if (g_overlay.focused_field >= 0) password.active = false;
    if (password.active && code == 0 && !g_events.last_key.empty()) {
      PasswordKey(password, g_events.last_key);
      g_events.last_key.clear();
    }
  }
  std::fill(password.typed.begin(), password.typed.end(), '\0');
  g_overlay.regions[size_t(kPasswordField)].label.clear();
  PutBackOverlay(beneath);
  PutBackScreenArea(screen);
  return accepted;
}
