// The Options, security, screen-saver and date and time dialogs.

#include "shell/options.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "common/item_record.h"
#include "common/password.h"
#include "common/settings.h"
#include "platform/dos.h"
#include "platform/input.h"
#include "shell/config.h"
#include "shell/desktop.h"
#include "shell/startmenu.h"
#include "toolkit/dropdown.h"
#include "toolkit/events.h"
#include "toolkit/filedialog.h"
#include "toolkit/fonts.h"
#include "toolkit/help.h"
#include "toolkit/listbox.h"
#include "toolkit/msgbox.h"
#include "toolkit/overlays.h"
#include "toolkit/password.h"
#include "toolkit/regions.h"
#include "toolkit/textfield.h"

namespace {

// ---- Defaults of the hooks ---------------------------------------------------------

bool DefaultAskSystemPassword() {
  // Only a result of exactly 1 counts as the right password. Any other result makes OptionsDialog
  // return before it has drawn anything.
  std::string stored = g_config.system_password;
  return AskPassword(stored, "") == 1;
}

void DefaultMessage(const std::string& text) {
  MessageBox(text, kMessageKind);
}

int DefaultRunProgram(const std::vector<std::string>& argv) {
  return RunProgram(argv);
}

// The scheme editor and File Manager hooks stay null here, so OptionsDialog tests them before each
// call. ResetOptionsHooks puts this same set back, which also drops whatever had been registered
// for those two.
OptionsHooks DefaultHooks() {
  OptionsHooks hooks;
  hooks.ask_system_password = &DefaultAskSystemPassword;
  hooks.message = &DefaultMessage;
  hooks.set_date = &SetDateText;
  hooks.set_time = &SetTimeText;
  hooks.run_program = &DefaultRunProgram;
  return hooks;
}

// With a null message hook the text is dropped silently, so callers need no test of their own.
void Tell(std::string_view text) {
  if (g_options_hooks.message != nullptr) g_options_hooks.message(std::string(text));
}

// The number is used directly as an index and refers to whichever layout is loaded at that moment.
// The same number means another control once a nested dialog is loaded or put back.
HitRegion& Region(int n) {
  return g_overlay.regions[size_t(n)];
}

// The redraw mark is set only when the text differs. ShowClockFields relies on this: it runs on
// nearly every pass of the event loop, yet only changed fields are painted again.
void SetLabel(int n, const std::string& text) {
  HitRegion& r = Region(n);
  if (r.label == text) return;
  r.label = text;
  r.redraw = 1;
}

// Any value other than 1 counts as unchecked, so a stored setting of 2 shows as an empty box.
void SetBox(int n, int value) {
  HitRegion& r = Region(n);
  const int16_t v = value == 1 ? 1 : 0;
  if (r.value == v) return;
  r.value = v;
  r.redraw = 1;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  // The cast matters because tolower is undefined for negative values, which a plain char above
  // 127 can have.
  for (char& c : out)
    c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string TwoDigits(int n) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d", n);
  return text;
}

// Loads a layout over what is kept; false (with everything put back and a
// message) when it cannot be loaded.
bool LoadLayout(std::string_view layout, KeptOverlay& beneath, KeptScreenArea& screen) {
  // The caller must have kept the overlay and the screen before this call. On failure both are put
  // back here, so the caller just returns and must not restore them again. The message comes last,
  // so it appears over the restored screen.
  if (MouseOverlay(layout, 8) == DosError::kNone) return true;
  PutBackOverlay(beneath);
  PutBackScreenArea(screen);
  Tell("Cannot load the dialog " + std::string(layout) + ".ovl.");
  return false;
}

// ---- Options -----------------------------------------------------------------------

struct OptionBox {
  // Ties a check box region to its stored value; number is an index into one of two arrays, chosen
  // by the environment flag.
  int region;
  bool environment;  // an environment flag, else a setting
  int number;
};
// The same table fills the boxes on opening and stores them on OK, so a new check box needs one
// more row and no other code in OptionsDialog.
constexpr std::array<OptionBox, 8> kOptionBoxes = {{
    {1, false, kStayResident},
    {2, false, kConfirmLaunch},
    {7, true, 1},
    {8, true, 2},
    {25, true, 3},
    {26, true, 4},
    {27, false, kStartInFileManager},
    {28, false, kShowQuickStart},
}};

// Returns a reference, so one lookup serves both to read the value when the dialog opens and to
// write it on OK.
int& OptionValue(const OptionBox& box) {
  if (box.environment) return g_settings.environment_flags[size_t(box.number)];
  return g_config.settings[size_t(box.number)];
}

constexpr int kOptionsX1 = 220, kOptionsY1 = 92, kOptionsX2 = 449, kOptionsY2 = 434;
constexpr int kOptionsHelpX = 150, kOptionsHelpY = 180;
constexpr int kFileManagerOptionsX = 240, kFileManagerOptionsY = 112;

// ---- Security ----------------------------------------------------------------------

constexpr int kSecurityX1 = 243, kSecurityY1 = 112, kSecurityX2 = 489, kSecurityY2 = 330;
constexpr int kSecurityHelpX = 50, kSecurityHelpY = 180;

void ShowRulesEnabled(bool enabled) {
  // Only the state changes, 1 being greyed. The check marks are left alone, so the rules reappear
  // as they were when protection is switched on again.
  for (int n = security_code::kFirstRule; n <= security_code::kLastRule; ++n) {
    HitRegion& r = Region(n);
    r.state = enabled ? 0 : 1;
    r.redraw = 1;
  }
}

void ShowMaskedPassword(size_t length) {
  HitRegion& r = Region(security_code::kPasswordField);
  r.label.assign(length, '*');
  r.value = 1;
  r.redraw = 1;
}

// A key for the password field: Backspace takes one character back.
void PasswordKey(std::string& typed, const std::string& key) {
  // Backspace on an empty field changes nothing, and so does a key that is not a password
  // character. Only a real change reaches the redraw at the end.
  if (key == "\b") {
    if (typed.empty()) return;
    typed.pop_back();
  } else if (IsPasswordCharacter(key)) {
    // TextWidth takes no font argument, so the field's font is selected first. The width tested is
    // that of the asterisks with the new one included, since those are what the field shows; a key
    // that would overrun it is ignored.
    SelectFontAssignment(kTextFieldFontSlot);
    if (TextWidth(std::string(typed.size() + 1, '*')) > kMaskedMaxWidthPx) return;
    typed += key;
  } else {
    return;
  }
  ShowMaskedPassword(typed.size());
}

// ---- Screen saver ------------------------------------------------------------------

constexpr int kSaverX1 = 150, kSaverY1 = 110, kSaverX2 = 504, kSaverY2 = 305;
constexpr int kSaverHelpX = 170, kSaverHelpY = 130;
constexpr int kBrowseX = 150, kBrowseY = 150;
constexpr std::string_view kSaverSetupScreen = "scrnsetu.bin";

// Only the text is lowered, so the ending must be passed in small letters: ".exe" matches
// "STARS.EXE", but ".EXE" would match nothing.
bool EndsWithNoCase(std::string_view text, std::string_view end) {
  if (text.size() < end.size()) return false;
  return Lower(text.substr(text.size() - end.size())) == end;
}

// Reads `length` bytes at `offset` of a file ("" on any failure).
std::string ReadBytes(std::string_view dos_name, int64_t offset, size_t length) {
  Result<int> handle = OpenFile(dos_name, OpenMode::kRead);
  if (!handle.ok()) return {};
  std::string bytes(length, '\0');
  Result<size_t> got = ReadAt(handle.value, offset, bytes.data(), length);
  CloseFile(handle.value);
  if (!got.ok()) return {};
  // A file that ends early gives a shorter string, not one padded with zeros, so callers can
  // compare the result directly.
  bytes.resize(got.value);
  return bytes;
}

// A host program: an execute bit and an ELF header or "#!".
bool IsHostProgram(std::string_view dos_name) {
  if (!IsProgramFile(dos_name)) return false;
  const std::string head = ReadBytes(dos_name, 0, 4);
  // The ELF literal is split in two because E is a hexadecimal digit and would otherwise be read
  // as part of the \x7f escape. A file shorter than four bytes cannot match it, but can still
  // match "#!".
  return head ==
             "\x7f"
             "ELF" ||
         head.rfind("#!", 0) == 0;
}

// Checks the form of the name only, not whether the file exists. A name ending in a backslash or
// colon is refused because it names a directory or drive, not a file.
bool IsValidFileName(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 32 || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|')
      return false;
  }
  return name.back() != '\\' && name.back() != ':';
}

// Strips leading blanks but keeps those inside or at the end. A field of blanks only gives an
// empty string, which SaverSetup ignores and SaverOk refuses.
std::string ProgramText(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string() : Lower(text.substr(first));
}

// The whole name of a program as it is stored and run.
std::string FullProgramName(const std::string& name) {
  // A name that cannot be resolved is returned as it was given, leaving the refusal to the checks
  // that follow.
  Result<std::string> full = FullDosPath(name);
  return full.ok() ? Lower(full.value) : name;
}

void ShowDelay(int delay) {
  HitRegion& r = Region(saver_code::kDelay);
  r.label = std::to_string(delay);
  r.value = 1;
  r.redraw = 1;
  // When the delay field is being edited, the caret must follow the new end of the text. Stepping
  // up from 99 gives "0", and an old offset of 2 would lie beyond that single character.
  if (g_overlay.focused_field == saver_code::kDelay) {
    g_overlay.caret_offset = int(r.label.size());
    EditTextField(field_command::kReestablish, 0);
  }
}

void SaverSetup() {
  // Works on the name now in the field, not the stored setting, so a saver can be set up before OK
  // has been pressed.
  const std::string text = ProgramText(Region(saver_code::kProgram).label);
  if (text.empty()) return;
  const std::string program = FullProgramName(text);
  if (!SaverHasSetup(program)) {
    Tell(kNoSetupMessage);
    return;
  }
  PollEvent(2);
  // Keeps all 640 by 480 pixels, not just the dialog's area, because the program run next may draw
  // anywhere. Putting them back restores the dialog together with everything around it.
  KeptScreenArea screen = KeepScreenArea(kSaverSetupScreen, 0, 0, 639, 479);
  if (g_options_hooks.run_program != nullptr) g_options_hooks.run_program({program, "/s"});
  PutBackScreenArea(screen);
  PollEvent(4);
}

void SaverBrowse() {
  // Any file: host programs have no extension.
  const std::string current = ProgramText(Region(saver_code::kProgram).label);
  std::string search = "*.*";
  // The dialog starts in the directory of the current program if that directory exists. For
  // "c:\savers\stars.exe" the last backslash is at index 9, so ten characters are taken and the
  // search becomes "c:\savers\*.*". Without a directory, or with one that is gone, it stays "*.*".
  const size_t cut = current.find_last_of('\\');
  if (cut != std::string::npos && DirectoryExists(current.substr(0, cut + 1)))
    search = current.substr(0, cut + 1) + "*.*";
  const std::string chosen =
      ChooseWithFileDialog(file_dialog_mode::kBrowseDisk, search, kBrowseX, kBrowseY);
  // An empty result means nothing was chosen; the field and the focus stay as they were.
  if (chosen.empty()) return;
  HitRegion& r = Region(saver_code::kProgram);
  r.label = Lower(chosen);
  r.value = 1;
  r.redraw = 1;
  g_overlay.focused_field = saver_code::kProgram;
  g_overlay.caret_offset = int(r.label.size());
  EditTextField(field_command::kReestablish, 0);
}

// OK: true when the settings were stored and the dialog closes.
bool SaverOk() {
  const std::string text = ProgramText(Region(saver_code::kProgram).label);
  if (!IsValidFileName(text)) {
    Tell(kInvalidSaverMessage);
    return false;
  }
  // The resolved name is both the one checked and the one stored, so the two cannot differ.
  const std::string program = FullProgramName(text);
  switch (CheckSaverProgram(program)) {
    case SaverProgramCheck::kMissing:
      return false;
    case SaverProgramCheck::kNotAProgram:
      Tell(kInvalidSaverMessage);
      return false;
    case SaverProgramCheck::kAccepted:
      break;
  }
  // Nothing is stored until every check has passed, so a refused name leaves the earlier settings
  // whole and the dialog open.
  g_settings.saver_program = program;
  g_settings.saver_delay_s = SaverDelayOfText(Region(saver_code::kDelay).label);
  // The sum works as a bit mask because each box holds 0 or 1: enabled and corner without clear
  // give 1 + 0 + 4 = 5. ScreenSaverDialog tests the same bits when it opens.
  g_settings.saver_flags = Region(saver_code::kEnabled).value +
                           2 * Region(saver_code::kClear).value +
                           4 * Region(saver_code::kCorner).value;
  g_config.config_changed = true;
  return true;
}

// ---- Date and time -----------------------------------------------------------------

constexpr int kDateX1 = 250, kDateY1 = 115, kDateX2 = 455, kDateY2 = 320;
constexpr int kDateHelpX = 150, kDateHelpY = 150;
constexpr std::array<std::string_view, 12> kMonthNames = {
    "Jan", "Feb", "Mar", "Apr", "May", "Jun", "July", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<std::string_view, 12> kFullMonthNames = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};
constexpr int kFirstClockYear = 1980, kLastClockYear = 2099;

// Jumps to the opposite end instead of carrying a remainder, which suits the steps of one used
// here: in the range 1 to 12, 12 goes up to 1 and 1 goes down to 12.
void Wrap(int& value, int step, int low, int high) {
  value += step;
  if (value > high) value = low;
  if (value < low) value = high;
}

std::string ProgramFile(std::string_view name) {
  return g_settings.program_directory + std::string(name);
}

// Builds the month drop-down's list anew, one encoded record per month. The records must stay in
// calendar order, because the row chosen is taken as the month number.
void WriteMonthStore() {
  CloseListChannel();
  std::string bytes;
  for (std::string_view name : kMonthNames) {
    ItemRecord record;
    SetRecordText(record, 0, name);
    const ItemRecordBytes encoded = EncodeItemRecord(record);
    bytes.append(reinterpret_cast<const char*>(encoded.data()), encoded.size());
  }
  DeleteFile(ProgramFile(kMonthStore));
  CreatePrivateFile(ProgramFile(kMonthStore), bytes);
}

void ShowClockFields(const ClockFields& f) {
  using namespace date_code;
  SetLabel(kDay, TwoDigits(f.day));
  SetLabel(kYear, std::to_string(f.year));
  SetLabel(kHour, TwoDigits(f.hour));
  SetLabel(kMinute, TwoDigits(f.minute));
  SetLabel(kSecond, TwoDigits(f.second));
  // Both boxes are set from the one flag, so exactly one of AM and PM is marked, whichever of them
  // was clicked.
  SetBox(kAm, f.pm ? 0 : 1);
  SetBox(kPm, f.pm ? 1 : 0);
  HitRegion& month = Region(kMonth);
  // The month is shown through the region's state, which holds its number from 1 to 12, and not
  // through a label.
  if (month.state != f.month) {
    month.state = int16_t(f.month);
    month.redraw = 1;
  }
}

}  // namespace

OptionsHooks g_options_hooks = DefaultHooks();

void ResetOptionsHooks() {
  g_options_hooks = DefaultHooks();
}

void RegisterOptionsDialogs() {
  g_desktop_hooks.options_dialog = &OptionsDialog;
  g_desktop_hooks.date_time_dialog = &DateTimeDialog;
  g_start_menu_hooks.options = &OptionsDialog;
}

// ---- Options -----------------------------------------------------------------------

void OptionsDialog() {
  // The password is asked before anything is kept or drawn, so a refusal can simply return. With
  // protection on and no hook to ask, the dialog stays closed.
  if (g_config.settings[kPasswordProtection] == 1) {
    if (g_options_hooks.ask_system_password == nullptr || !g_options_hooks.ask_system_password())
      return;
  }
  KeptOverlay beneath = KeepOverlay(kOptionsLayout);
  KeptScreenArea screen =
      KeepScreenArea(kOptionsScreen, kOptionsX1, kOptionsY1, kOptionsX2, kOptionsY2);
  if (!LoadLayout(kOptionsLayout, beneath, screen)) return;
  for (const OptionBox& box : kOptionBoxes)
    SetBox(box.region, OptionValue(box));
  for (;;) {
    const int code = PollEvent(0);
    if (code == options_code::kOk) {
      for (const OptionBox& box : kOptionBoxes)
        OptionValue(box) = Region(box.region).value == 1 ? 1 : 0;
      break;
    }
    if (code == options_code::kCancel) break;
    switch (code) {
      case options_code::kScheme:
        if (g_options_hooks.scheme_editor != nullptr) g_options_hooks.scheme_editor();
        break;
      case options_code::kSaver:
        ScreenSaverDialog();
        // Each nested dialog keeps the overlay it finds and puts it back on closing, so after this
        // call the region numbers again mean the Options controls.
        break;
      case options_code::kFileManager:
        if (g_options_hooks.file_manager_options != nullptr)
          g_options_hooks.file_manager_options(kFileManagerOptionsX, kFileManagerOptionsY);
        break;
      case options_code::kSecurity:
        SecurityDialog();
        break;
      case options_code::kHelp:
        ShowHelpAt(kOptionsHelpTopic, kOptionsHelpX, kOptionsHelpY);
        break;
      default:
        break;
    }
  }
  PutBackOverlay(beneath);
  PutBackScreenArea(screen);
  // Set after Cancel as well as OK, since dialogs opened from here may have stored values of their
  // own.
  g_config.config_changed = true;
}

// ---- Security ----------------------------------------------------------------------

bool IsPasswordCharacter(std::string_view key) {
  // Keys of more than one character are refused by their length alone. The unsigned value then
  // makes the range test work for bytes above 127, which could be negative as plain char.
  if (key.size() != 1) return false;
  const unsigned char c = static_cast<unsigned char>(key[0]);
  // The prompt takes no comma, so no password may hold one.
  return c >= 32 && c <= 126 && c != ',';
}

// The password is left empty on purpose: the stored one exists only in protected form, and an
// empty field is what tells ApplySecurityForm to keep it.
SecurityForm SecurityFormOfSettings() {
  SecurityForm form;
  form.protection = g_config.settings[kPasswordProtection];
  form.protect_quit = g_config.settings[kProtectQuit];
  form.protect_programs = g_config.settings[kProtectPrograms];
  form.protect_reserved = g_config.settings[kProtectReserved];
  return form;
}

// The settings are stored even when a warning is returned; the warning informs and does not undo
// anything.
std::string ApplySecurityForm(const SecurityForm& form) {
  const auto bit = [](int v) { return v == 1 ? 1 : 0; };
  g_config.settings[kPasswordProtection] = bit(form.protection);
  g_config.settings[kProtectQuit] = bit(form.protect_quit);
  g_config.settings[kProtectPrograms] = bit(form.protect_programs);
  g_config.settings[kProtectReserved] = bit(form.protect_reserved);
  const std::string protected_form = ProtectPassword(form.typed_password);
  if (!protected_form.empty()) g_config.system_password = protected_form;
  g_config.config_changed = true;
  // Tested after the new password has been stored, so switching protection on and typing a first
  // password in the same visit gives no warning.
  if (g_config.settings[kPasswordProtection] == 1 && g_config.system_password.empty())
    return std::string(kNoSystemPasswordMessage);
  return {};
}

void SecurityDialog() {
  using namespace security_code;
  KeptOverlay beneath = KeepOverlay(kSecurityLayout);
  KeptScreenArea screen =
      KeepScreenArea(kSecurityScreen, kSecurityX1, kSecurityY1, kSecurityX2, kSecurityY2);
  if (!LoadLayout(kSecurityLayout, beneath, screen)) return;
  const SecurityForm shown = SecurityFormOfSettings();
  SetBox(kProtection, shown.protection);
  SetBox(kFirstRule, shown.protect_quit);
  SetBox(kFirstRule + 1, shown.protect_programs);
  SetBox(kLastRule, shown.protect_reserved);
  ShowRulesEnabled(shown.protection == 1);
  ShowMaskedPassword(0);
  // No text field has the focus here; the loop itself takes the password keys from
  // g_events.last_key and passes them to PasswordKey.
  g_overlay.focused_field = -1;
  // What the rule boxes show; a greyed box is put back when clicked.
  std::array<int16_t, 3> rules{};
  for (int n = kFirstRule; n <= kLastRule; ++n)
    rules[size_t(n - kFirstRule)] = Region(n).value;

  std::string typed;
  for (;;) {
    const int code = PollEvent(0);
    if (code == kOk) break;
    if (code == kHelp) {
      ShowHelpAt(kSecurityHelpTopic, kSecurityHelpX, kSecurityHelpY);
      continue;
    }
    // The greying must be brought up to date before the loop below, which decides from each box's
    // state whether a changed value is accepted or undone.
    if (code == kProtectionChanged) ShowRulesEnabled(Region(kProtection).value == 1);
    for (int n = kFirstRule; n <= kLastRule; ++n) {
      HitRegion& r = Region(n);
      int16_t& kept = rules[size_t(n - kFirstRule)];
      // With protection off, clicking a rule that shows 1 turns its value to 0; since its state is
      // not 0, the kept 1 is written back. With protection on, the new value stands and becomes
      // the kept one.
      if (r.state != 0 && r.value != kept) {
        r.value = kept;
        r.redraw = 1;
      }
      kept = r.value;
    }
    if (code == 0 && !g_events.last_key.empty()) {
      PasswordKey(typed, g_events.last_key);
      // Cleared once used, so that a later pass with no new key does not add the same character
      // again.
      g_events.last_key.clear();
    }
  }
  SecurityForm form;
  // The boxes must be read before the overlay is put back. After that, regions 5 to 8 belong to
  // the layout beneath.
  form.protection = Region(kProtection).value;
  form.protect_quit = Region(kFirstRule).value;
  form.protect_programs = Region(kFirstRule + 1).value;
  form.protect_reserved = Region(kLastRule).value;
  form.typed_password = typed;
  std::fill(typed.begin(), typed.end(), '\0');
  Region(kPasswordField).label.clear();
  PutBackOverlay(beneath);
  PutBackScreenArea(screen);
  // Applied only after the earlier screen is back, so a warning appears over that screen and not
  // over the closed dialog.
  const std::string warning = ApplySecurityForm(form);
  std::fill(form.typed_password.begin(), form.typed_password.end(), '\0');
  if (!warning.empty()) Tell(warning);
}

// ---- Screen saver ------------------------------------------------------------------

SaverProgramCheck CheckSaverProgram(std::string_view dos_name) {
  // The order decides the answer: a malformed name is never looked up, and a missing file is
  // reported as missing whatever its extension. The three DOS extensions are accepted by name
  // alone; the contents are read only for other files.
  if (!IsValidFileName(dos_name)) return SaverProgramCheck::kNotAProgram;
  if (!FileExists(dos_name)) return SaverProgramCheck::kMissing;
  for (std::string_view end : {".exe", ".com", ".bat"})
    if (EndsWithNoCase(dos_name, end)) return SaverProgramCheck::kAccepted;
  return IsHostProgram(dos_name) ? SaverProgramCheck::kAccepted : SaverProgramCheck::kNotAProgram;
}

bool SaverHasSetup(std::string_view dos_name) {
  if (!FileExists(dos_name)) return false;
  Result<int64_t> length = FileLength(dos_name);
  const int64_t size = int64_t(kSaverSignature.size());
  // A file shorter than the signature is turned away first, which keeps the read offset below from
  // going negative. The signature has 17 characters, so in a file of 1000 bytes the read starts at
  // 983. A failed read gives "" and does not match.
  if (!length.ok() || length.value < size) return false;
  return ReadBytes(dos_name, length.value - size, size_t(size)) == kSaverSignature;
}

int StepSaverDelay(int delay, int direction) {
  // Clamping first brings an outside value into range before the step: 150 counts as 99, so up
  // gives 0. A direction of 0 counts as down.
  delay = std::clamp(delay, 0, 99);
  if (direction > 0) return delay == 99 ? 0 : delay + 1;
  return delay == 0 ? 99 : delay - 1;
}

int SaverDelayOfText(std::string_view text) {
  // Reading stops at the first character that is not a digit, so "12a" gives 12, and blanks only
  // give 0. It also stops once the value reaches 100, so a long row of digits cannot overflow:
  // "2500" stops at 250 and is cut to 99.
  size_t at = text.find_first_not_of(' ');
  long value = 0;
  while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) && value < 100)
    value = value * 10 + (text[at++] - '0');
  return int(std::min(value, 99L));
}

void ScreenSaverDialog() {
  using namespace saver_code;
  KeptOverlay beneath = KeepOverlay(kSaverLayout);
  KeptScreenArea screen = KeepScreenArea(kSaverScreen, kSaverX1, kSaverY1, kSaverX2, kSaverY2);
  if (!LoadLayout(kSaverLayout, beneath, screen)) return;
  SetBox(kEnabled, g_settings.saver_flags & 1 ? 1 : 0);
  SetBox(kClear, g_settings.saver_flags & 2 ? 1 : 0);
  SetBox(kCorner, g_settings.saver_flags & 4 ? 1 : 0);
  HitRegion& program = Region(kProgram);
  program.label = ProgramText(g_settings.saver_program);
  program.value = 1;
  program.redraw = 1;
  ShowDelay(std::clamp(g_settings.saver_delay_s, 0, 99));
  g_overlay.focused_field = kProgram;
  g_overlay.caret_offset = int(program.label.size());
  PollEvent(3);
  EditTextField(field_command::kFocus, 0);
  for (;;) {
    const int code = PollEvent(0);
    if (code == kCancel) break;
    if (code == kOk) {
      // A refused OK keeps the dialog open with the typed text still in its fields.
      if (SaverOk()) break;
      continue;
    }
    switch (code) {
      case kSetup:
        SaverSetup();
        break;
      case kBrowse:
        SaverBrowse();
        break;
      case kDelayUp:
      case kDelayDown:
        // Steps from the text in the field, so typed digits count: after typing 45, up gives 46.
        // Nothing reaches the settings before OK.
        ShowDelay(
            StepSaverDelay(SaverDelayOfText(Region(kDelay).label), code == kDelayUp ? 1 : -1));
        break;
      case kHelp:
        ShowHelpAt(kSaverHelpTopic, kSaverHelpX, kSaverHelpY);
        break;
      default:
        break;
    }
  }
  PutBackOverlay(beneath);
  PutBackScreenArea(screen);
}

// ---- Date and time -----------------------------------------------------------------

ClockFields ClockFieldsOf(std::string_view date_text, std::string_view time_text) {
  ClockFields f;
  int month = 1, day = 1, year = 1997, hour = 0, minute = 0, second = 0;
  // sscanf needs text that ends in a zero byte, which a string_view does not promise, hence the
  // copies.
  const std::string date(date_text), time(time_text);
  if (std::sscanf(date.c_str(), "%d-%d-%d", &month, &day, &year) != 3) month = day = 1;
  if (std::sscanf(time.c_str(), "%d:%d:%d", &hour, &minute, &second) != 3) hour = minute = 0;
  f.month = std::clamp(month, 1, 12);
  // The month must be clamped before this line, since the highest day depends on it.
  f.day = std::clamp(day, 1, DaysShownInMonth(f.month));
  f.year = std::clamp(year, 1, 9999);
  hour = std::clamp(hour, 0, 23);
  // AM or PM is taken from the 24-hour value before it is reduced: 0 becomes 12 AM, 12 becomes 12
  // PM and 13 becomes 1 PM.
  f.pm = hour >= 12;
  f.hour = hour % 12 == 0 ? 12 : hour % 12;
  f.minute = std::clamp(minute, 0, 59);
  f.second = std::clamp(second, 0, 59);
  return f;
}

// Takes no year, so February offers 29 days even in a common year. Such a date can be shown and is
// refused only on OK, by CheckClockFields.
int DaysShownInMonth(int month) {
  if (month == 2) return 29;
  if (month == 4 || month == 6 || month == 9 || month == 11) return 30;
  return 31;
}

// The true length of the month, by the Gregorian rule: February has 29 days in 2000 but 28 in
// 1900.
static int CalendarDays(int month, int year) {
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 ? (leap ? 29 : 28) : DaysShownInMonth(month);
}

bool IsCalendarDate(int month, int day, int year) {
  // The month is tested first because CalendarDays gives 31 for any number it does not know, so
  // month 13 would otherwise pass.
  if (month < 1 || month > 12 || day < 1 || year < 1) return false;
  return day <= CalendarDays(month, year);
}

// Each early return means that nothing carries into the next larger unit, so the lines further
// down run only on a real carry.
void TickClock(ClockFields& f) {
  if (++f.second <= 59) return;
  f.second = 0;
  if (++f.minute <= 59) return;
  f.minute = 0;
  // AM and PM change between 11 and 12, not between 12 and 1. 11:59:59 AM becomes 12:00:00 PM on
  // the same day, while 11:59:59 PM becomes 12:00:00 AM and goes on to the date.
  if (f.hour == 11) {
    f.hour = 12;
    f.pm = !f.pm;
    if (f.pm) return;  // noon
  } else {
    f.hour = f.hour == 12 ? 1 : f.hour + 1;
    return;
  }
  // Midnight: the next day of the calendar, as the host clock counts.
  if (++f.day <= CalendarDays(f.month, f.year)) return;
  // Reached when the day has passed the true end of the month, so 28 February 2023 is followed by
  // 1 March, though the day control offers 29.
  f.day = 1;
  if (++f.month <= 12) return;
  f.month = 1;
  f.year = f.year >= 9999 ? 1997 : f.year + 1;
}

void StepClockField(ClockFields& f, int code) {
  using namespace date_code;
  switch (code) {
    case kHourUp:
    case kHourDown:
      // Stepping from 11 to 12 leaves AM or PM as it is; only TickClock and the two boxes change
      // that flag.
      Wrap(f.hour, code == kHourUp ? 1 : -1, 1, 12);
      return;
    case kMinuteUp:
    case kMinuteDown:
      Wrap(f.minute, code == kMinuteUp ? 1 : -1, 0, 59);
      return;
    case kSecondUp:
    case kSecondDown:
      Wrap(f.second, code == kSecondUp ? 1 : -1, 0, 59);
      return;
    case kDayUp:
    case kDayDown:
      Wrap(f.day, code == kDayUp ? 1 : -1, 1, DaysShownInMonth(f.month));
      return;
    case kYearUp:
    case kYearDown:
      Wrap(f.year, code == kYearUp ? 1 : -1, 1999, 9999);
      return;
    case kAm:
      f.pm = false;
      return;
    case kPm:
      f.pm = true;
      return;
    // Other codes change nothing, so DateTimeDialog can pass on whatever PollEvent returned, 0
    // included.
    default:
      return;
  }
}

void ChooseMonth(ClockFields& f, int month) {
  f.month = std::clamp(month, 1, 12);
  if (f.day > DaysShownInMonth(f.month)) f.day = 1;
}

int Hour24(const ClockFields& f) {
  // The remainder turns 12 into 0, which sets both ends right: 12 AM gives 0, 12 PM gives 0 + 12 =
  // 12, and 3 PM gives 15.
  const int hour = f.hour % 12;
  return f.pm ? hour + 12 : hour;
}

std::string CheckClockFields(const ClockFields& f) {
  // Must come first, because the month is used as an index into the month names just below.
  if (f.month < 1 || f.month > 12 || f.hour < 1 || f.hour > 12 || f.minute < 0 || f.minute > 59 ||
      f.second < 0 || f.second > 59)
    return "That is not a time of the clock.";
  if (!IsCalendarDate(f.month, f.day, f.year)) {
    return "The calendar has no " + std::to_string(f.day) + " " +
           std::string(kFullMonthNames[size_t(f.month - 1)]) + " " + std::to_string(f.year) +
           ".||Please choose another day.";
  }
  // A date can be in the calendar and still be refused here: 1 January 2100 passes the test above
  // but not this one.
  if (f.year < kFirstClockYear || f.year > kLastClockYear)
    return "The clock takes only the years||from 1980 to 2099.";
  return {};
}

std::string SetClockFromFields(const ClockFields& f) {
  const std::string problem = CheckClockFields(f);
  if (!problem.empty()) return problem;
  const std::string date =
      std::to_string(f.month) + "-" + std::to_string(f.day) + "-" + std::to_string(f.year);
  const std::string time =
      TwoDigits(Hour24(f)) + ":" + TwoDigits(f.minute) + ":" + TwoDigits(f.second);
  // Both hooks are required before either is called, so a missing one leaves the clock untouched.
  if (g_options_hooks.set_date == nullptr || g_options_hooks.set_time == nullptr)
    return std::string(kClockRefusedMessage);
  // The date goes first, and when it is refused the time is not tried.
  if (!g_options_hooks.set_date(date) || !g_options_hooks.set_time(time))
    return std::string(kClockRefusedMessage);
  return {};
}

void DateTimeDialog() {
  using namespace date_code;
  WriteMonthStore();
  KeptOverlay beneath = KeepOverlay(kDateTimeLayout);
  KeptScreenArea screen = KeepScreenArea(kDateTimeScreen, kDateX1, kDateY1, kDateX2, kDateY2);
  if (!LoadLayout(kDateTimeLayout, beneath, screen)) {
    // The month list was written before the layout was loaded, so this early way out has to remove
    // it too.
    DeleteFile(ProgramFile(kMonthStore));
    return;
  }
  ClockFields fields = ClockFieldsOf(DateText(), TimeText());
  // No month has the number 0, so the first ShowClockFields always finds a difference and marks
  // the month for drawing.
  Region(kMonth).state = 0;
  ShowClockFields(fields);
  long shown_second = long(std::floor(SecondsSinceMidnight()));
  for (;;) {
    const int code = PollEvent(0);
    // The shown time runs: one step for every whole second that passed.
    const long now = long(std::floor(SecondsSinceMidnight()));
    if (now != shown_second) {
      // Adding a day's seconds before the remainder carries the count over midnight: from 86399 to
      // 1 gives (1 - 86399 + 86400) % 86400 = 2 steps. These run before the code is handled, so OK
      // sets the time as it stands now.
      const long passed = (now - shown_second + 86400) % 86400;
      for (long n = 0; n < passed; ++n)
        TickClock(fields);
      shown_second = now;
    }
    if (code == kCancel) break;
    if (code == kOk) {
      const std::string problem = SetClockFromFields(fields);
      if (problem.empty()) break;
      Tell(problem);
      // Restarts the count, so the seconds spent reading the message are not added to the refused
      // fields.
      shown_second = long(std::floor(SecondsSinceMidnight()));
      continue;
    }
    if (code == kHelp) {
      // The count is not restarted after help, so the next pass catches up with the seconds that
      // went by.
      ShowHelpAt(kDateTimeHelpTopic, kDateHelpX, kDateHelpY);
    } else if (code == kMonth) {
      // A state below 1 is read as January.
      ChooseMonth(fields, std::max<int>(1, Region(kMonth).state));
    } else {
      StepClockField(fields, code);
    }
    ShowClockFields(fields);
  }
  PutBackOverlay(beneath);
  PutBackScreenArea(screen);
  // The list channel is closed before the month list's file is deleted, the same order
  // WriteMonthStore follows.
  CloseListChannel();
  DeleteFile(ProgramFile(kMonthStore));
}
