/*
 * Takes a menu entry from its confirmation to the running program, and carries the shell's state
 * over to its next run. LaunchItem and LaunchEntry share Launch, which asks its questions through
 * g_launch_hooks and writes a batch file. That file is either run between saving and restoring the
 * screen, or left pending in g_launch. SaveResumeState prepares the end of the shell for a pending
 * launch, and CheckResumeFile reads back what it wrote, so the two must agree on the order of the
 * values. The configuration, menu table and overlay are shared globals, so a cancelled or failed
 * step has to leave them usable for a shell that goes on.
 */
#include "shell/launch.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "common/password.h"
#include "common/text_file.h"
#include "platform/batch.h"
#include "platform/dos.h"
#include "platform/screen.h"
#include "shell/config.h"
#include "shell/startmenu.h"
#include "toolkit/events.h"
#include "toolkit/fonts.h"
#include "toolkit/frames.h"
#include "toolkit/help.h"
#include "toolkit/msgbox.h"
#include "toolkit/overlays.h"
#include "toolkit/password.h"
#include "toolkit/regions.h"
#include "toolkit/textfield.h"

LaunchState g_launch;

void ResetLaunchState() {
  g_launch = LaunchState{};
}

namespace {

// Used by both the writer and the reader of the resume file. With a larger count, the reader would
// take the File Manager's lines of an existing mode 2 file for settings.
constexpr int kResumeSettingCount = 14;

struct Band {
  const char* name;
  int y1, y2;
};
// Both y values are inclusive, so each band starts one row below the end of the last and together
// they cover rows 0 to 479 without a gap.
constexpr std::array<Band, kScreenBandCount> kBands = {{{"ovscr001.bin", 0, 96},
                                                        {"ovscr002.bin", 97, 192},
                                                        {"ovscr003.bin", 193, 288},
                                                        {"ovscr004.bin", 289, 384},
                                                        {"ovscr005.bin", 385, 479}}};

// An empty directory stays empty: a file name added to it then means the current directory, not
// the root of the drive.
std::string WithBackslash(std::string_view directory) {
  std::string result(directory);
  if (!result.empty() && result.back() != '\\') result += '\\';
  return result;
}

// Strips blanks only; tabs stay. Text of nothing but blanks gives an empty string.
std::string Trimmed(std::string_view text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

bool HoldsLineEnd(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos;
}

}  // namespace

// ---- The restart batch file ------------------------------------------------

std::vector<std::string> RestartBatchLines(const RestartBatch& batch) {
  // The call the note line stands before (0-based).
  int note_before = -1;
  if (batch.note) {
    if (batch.commands[1].empty()) {
      // An empty second command settles it alone: with commands "A", "" and "C" the note still
      // goes before "A".
      note_before = 0;
    } else if (!batch.commands[2].empty()) {
      note_before = 2;
    } else {
      note_before = 1;
    }
  }
  std::vector<std::string> lines = {"@echo off"};
  for (int n = 0; n < 3; ++n) {
    if (n == note_before)
      lines.push_back("echo " + batch.note_directory + " >" + std::string(kNoteFileName));
    lines.push_back("call " + batch.commands[static_cast<size_t>(n)]);
  }
  // Comes after all three calls, so the note file is still there for the programs they start.
  if (batch.note) lines.push_back("del " + std::string(kNoteFileName) + " >nul");
  const std::string& directory = batch.current_directory;
  // "cd" does not switch drives, so the drive needs a line of its own: "C:\TOOLS" becomes "C:" and
  // "cd \TOOLS", and a bare "C:" becomes "C:" and "cd \".
  lines.push_back(directory.substr(0, 2));
  std::string rest = directory.size() > 2 ? directory.substr(2) : std::string("\\");
  lines.push_back("cd " + rest);
  // Has to follow the drive and cd lines, so that the shell starts again in the directory it left.
  if (batch.shell_ends) lines.push_back("orvane");
  return lines;
}

DosError WriteRestartBatch(const RestartBatch& batch, std::string_view dos_directory,
                           std::string* message) {
  std::string directory = WithBackslash(dos_directory);
  DosError error = DosError::kNone;
  std::string text;
  for (const std::string& line : RestartBatchLines(batch)) {
    // A line end inside a value would make lines of its own.
    if (HoldsLineEnd(line)) error = DosError::kBadFileName;
    text += line + "\r\n";
  }
  // A refused line skips the write altogether, so no file is made from a partly valid batch. The
  // message below covers both kinds of failure.
  if (error == DosError::kNone)
    error = CreatePrivateFile(directory + std::string(kLaunchBatchName), text);
  if (error != DosError::kNone && message != nullptr)
    *message = "Cannot write " + std::string(kLaunchBatchName) + " in " + directory;
  return error;
}

// ---- Parameters --------------------------------------------------------------

int LastParameterPrompt(const std::array<std::string, kParameterCount>& prompts) {
  // Counts from the end, so an empty prompt in the middle still gets its row: with only prompts 1
  // and 3 set the result is 3.
  for (int n = kParameterCount; n >= 1; --n) {
    if (!prompts[static_cast<size_t>(n - 1)].empty()) return n;
  }
  return 0;
}

std::string SubstituteParameters(std::string_view command,
                                 const std::array<std::string, kParameterCount>& fields,
                                 int count) {
  std::string result;
  for (size_t i = 0; i < command.size(); ++i) {
    // With count 2, "%2" is replaced while "%3", "%0" and a "%" at the very end are copied as they
    // stand. Only one digit is read, so "%12" becomes the text of field 1 followed by "2". The
    // inserted blank comes on top of one already in the command.
    if (command[i] == '%' && i + 1 < command.size()) {
      int n = command[i + 1] - '0';
      if (n >= 1 && n <= count && n <= kParameterCount) {
        result += ' ';
        result += Trimmed(fields[static_cast<size_t>(n - 1)]);
        ++i;
        continue;
      }
    }
    result += command[i];
  }
  return result;
}

// ---- The note directory ------------------------------------------------------

std::string FindNoteDirectory(std::string_view current_directory) {
  return FindNoteDirectoryIn(GetEnvironment("TEMP"), current_directory);
}

// Tries the directory out by entering it, which moves the process's current drive and directory.
// No path may return before the two changes at the end.
std::string FindNoteDirectoryIn(std::string_view temp, std::string_view current_directory) {
  std::string result = WithBackslash(current_directory);
  // The length test also covers the look at temp[1] below; a shorter value leaves the current
  // directory as the answer.
  if (temp.size() > 1) {
    bool entered = true;
    if (temp[1] == ':') entered = ChangeDrive(temp[0]) == DosError::kNone;
    if (entered) entered = ChangeDirectory(temp) == DosError::kNone;
    // Asking for the directory after entering it turns a relative TEMP into a full path.
    std::string there = entered ? CurrentDirectory() : std::string();
    if (!there.empty()) {
      there = WithBackslash(there);
      std::string test_file = there + "test.fil";
      // Both steps must work: a directory that lets files be created but not deleted is turned
      // down.
      if (CreatePrivateFile(test_file, "") == DosError::kNone &&
          DeleteFile(test_file) == DosError::kNone) {
        result = there;
      }
    }
  }
  // Done whether or not TEMP was accepted, since the drive may have changed before entering the
  // directory failed.
  if (current_directory.size() >= 2 && current_directory[1] == ':')
    ChangeDrive(current_directory[0]);
  ChangeDirectory(current_directory);
  return result;
}

// ---- The screen while the shell waits ---------------------------------------

bool SaveScreenBands(std::string_view dos_directory) {
  std::string directory = WithBackslash(dos_directory);
  bool saved = true;
  // A failed band does not stop the loop; the others are still saved, and the result tells the
  // caller that the set is incomplete.
  for (const Band& band : kBands) {
    if (ScreenImage(directory + band.name, 5, 0, band.y1, 639, band.y2) != DosError::kNone)
      saved = false;
  }
  return saved;
}

bool RestoreScreenBands(std::string_view dos_directory) {
  std::string directory = WithBackslash(dos_directory);
  bool restored = true;
  for (const Band& band : kBands) {
    std::string file = directory + band.name;
    if (ScreenImage(file, 6, 0, band.y1, 639, band.y2) != DosError::kNone) restored = false;
    // Deleted even when the band could not be restored, so no band file from this wait is left for
    // the next one.
    DeleteFile(file);
  }
  return restored;
}

// ---- Launching ---------------------------------------------------------------

namespace {

bool DefaultConfirm(const std::string& question) {
  return MessageBox(question, kQuestionBox) == 1;
}

// AskPassword works on a copy, so the stored value cannot change through this call. Replacing a
// plain value is left to the callers of Launch.
bool DefaultAskPassword(const std::string& stored, const std::string& prompt) {
  std::string expected = stored;
  return AskPassword(expected, prompt) == 1;
}

void DefaultReport(const std::string& message) {
  MessageBox(message, kMessageKind);
}

void DefaultRunBatch(const std::string& dos_name) {
  RunBatchFile(dos_name);
}

void DefaultHelp(const std::string& topic, int x, int y) {
  ShowHelpAt(topic, x, y);
}

// Filled in by Launch as soon as a password matches and read by its callers afterwards. It stays
// set when the launch is cancelled later, for instance in the parameter dialog, so the password is
// converted all the same.
struct PasswordUse {
  bool item_plain = false;    // the item's password matched a plain stored value
  bool system_plain = false;  // the system password did
};

// An empty password does not count as plain, because there is nothing to protect.
bool IsPlainPassword(const std::string& stored) {
  return !stored.empty() && !IsProtectedPassword(stored);
}

// All questions come before the batch file is written, so a refusal returns 0 with no file to
// clean up. After them a shortcut only leaves its start path, a hand-over stays pending, and the
// rest runs while the shell waits.
int Launch(const MenuItem& item, PasswordUse& use) {
  // A hand-edited kind may be any real; only whole kinds in range mean anything.
  const int item_kind = static_cast<int>(std::clamp(item.kind, -32768.0, 32767.0));
  const bool shortcut = item_kind == menu_kind::kFileManShortcut;
  const bool own_program = item_kind == menu_kind::kOrvaneProgram;
  const auto setting = [](int n) { return g_config.settings[static_cast<size_t>(n)]; };

  if (setting(kConfirmLaunch) == 1 && !shortcut) {
    if (!g_launch_hooks.confirm("Load selected application '" + item.title + "'?")) return 0;
  }

  // Both settings must be on. An entry's own password goes first; the system password is asked
  // only for a shortcut without one, and other entries without a password start unasked.
  if (setting(kPasswordProtection) == 1 && setting(kProtectPrograms) == 1) {
    if (!item.password.empty()) {
      if (!g_launch_hooks.ask_password(item.password, std::string(kItemPasswordPrompt))) return 0;
      use.item_plain = IsPlainPassword(item.password);
    } else if (shortcut) {
      if (!g_launch_hooks.ask_password(g_config.system_password, "")) return 0;
      use.system_plain = IsPlainPassword(g_config.system_password);
    }
  }

  // Parameters go into a copy, so the menu entry keeps its "%1" for the next launch.
  std::array<std::string, 3> commands = item.commands;
  const int count = LastParameterPrompt(item.prompts);
  // Without prompts there is neither a dialog nor a substitution, and a "%1" in the command
  // reaches the batch file unchanged.
  if (count > 0) {
    std::array<std::string, kParameterCount> fields{};
    if (!g_launch_hooks.ask_parameters(item.prompts, count, fields)) return 0;
    for (std::string& command : commands)
      command = SubstituteParameters(command, fields, count);
  }

  // Must be read before FindNoteDirectory moves about. The batch file and the return after the run
  // both rely on this value.
  const std::string current = CurrentDirectory();

  if (shortcut) {
    // A shortcut runs nothing here: its first command, with parameters filled in, is handed to the
    // File Manager through g_launch.
    g_launch.file_manager_start = commands[0];
    return kLaunchCarriedOut;
  }

  RestartBatch batch;
  batch.commands = commands;
  batch.note = own_program;
  if (own_program) batch.note_directory = FindNoteDirectory(current);
  batch.current_directory = current;
  // A program of the system itself makes the shell stay whatever the setting says.
  const bool stay = setting(kStayResident) == 1 || own_program;
  batch.shell_ends = !stay;

  // The start command looks for a hand-over's batch file in the program
  // directory; one the shell runs itself stays where the shell is.
  const std::string batch_directory =
      stay || g_settings.program_directory.empty() ? current : g_settings.program_directory;
  std::string message;
  if (WriteRestartBatch(batch, batch_directory, &message) != DosError::kNone) {
    g_launch_hooks.report(message);
    return 0;
  }
  const std::string batch_file = WithBackslash(batch_directory) + std::string(kLaunchBatchName);

  if (!stay) {
    // The path is kept with the pending flag so that SaveResumeState can delete the file if the
    // hand-over fails.
    g_launch.batch_file = batch_file;
    g_launch.launch_pending = true;
    return kLaunchCarriedOut;
  }

  // A program of the system itself has a note directory, chosen above, and the bands go there; for
  // others they go to the work directory.
  const std::string screen_directory =
      batch.note_directory.empty() ? g_settings.work_directory : batch.note_directory;
  PollEvent(2);
  const bool saved = SaveScreenBands(screen_directory);
  // A program of the system itself is started without leaving graphics mode; others get a text
  // screen.
  if (!own_program) SetTextMode();
  g_launch_hooks.run_batch(batch_file);
  if (FileExists(batch_file)) DeleteFile(batch_file);
  // The programs may have ended on another drive or in another directory, and names without a full
  // path would then lead elsewhere.
  if (current.size() >= 2) ChangeDrive(current[0]);
  ChangeDirectory(current);
  // Must come before the bands are restored, because they are images of the graphics screen. The
  // mode is set only if the run left it, as setting it again would clear the picture.
  if (!InGraphicsMode()) SetGraphicsMode();
  // Bands that could not be kept leave the screen to be drawn anew.
  if (!saved || !RestoreScreenBands(screen_directory)) g_events.redraw_all = true;
  return kLaunchCarriedOut;
}

// Coordinates are narrowed to 16 bits without a check. The region starts out marked for drawing.
HitRegion MakeRegion(int x1, int y1, int x2, int y2, int region_kind) {
  HitRegion r;
  r.x1 = static_cast<int16_t>(x1);
  r.y1 = static_cast<int16_t>(y1);
  r.x2 = static_cast<int16_t>(x2);
  r.y2 = static_cast<int16_t>(y2);
  r.kind = static_cast<int16_t>(region_kind);
  r.redraw = 1;
  return r;
}

HitRegion MakeButton(int x1, int y1, int x2, int y2, int code, std::array<char, 2> key,
                     std::string label) {
  HitRegion r = MakeRegion(x1, y1, x2, y2, kind::kButton);
  r.code = static_cast<int16_t>(code);
  r.action = 1;
  r.button = 1;
  r.key = key;
  r.label = std::move(label);
  return r;
}

// Fills the current overlay with the dialog for prompts 1..count.
void SetUpParameterDialog(const std::array<std::string, kParameterCount>& prompts, int count,
                          const std::array<std::string, kParameterCount>& fields) {
  using namespace parameter_dialog;
  // Clears the table the window beneath was using, so ParameterDialog has to keep a copy before it
  // calls this.
  ClearOverlay();
  std::array<HitRegion, kRegionCount>& regions = g_overlay.regions;
  // The dialog grows by one row step for each prompt. With four prompts this is 136, which puts
  // the body's lower edge at 359 and the shadow's at 363, inside the kept area that ends at 366.
  const int bottom = kRowStep * count;
  regions[kTitleRegion] = MakeRegion(kLeft, kTop, kRight, kTitleBottom, kind::kTitleBar);
  regions[kTitleRegion].label = "E n t e r   P a r a m e t e r s";
  regions[kShadowRegion] = MakeRegion(155, 173, 493, bottom + 227, kind::kShadow);
  regions[kBodyRegion] =
      MakeRegion(kLeft, kTitleBottom, kRight, bottom + 223, kind::kWindowBackground);
  for (int n = 1; n <= count; ++n) {
    const size_t i = static_cast<size_t>(n - 1);
    HitRegion& label = regions[static_cast<size_t>(kFirstLabel + n - 1)];
    // Row 1 has its label at y 199 and its field from 202 to 220; each further row lies 34 lower.
    label = MakeRegion(158, kRowStep * n + 165, 481, kRowStep * n + 165, kind::kLabel);
    // Labels are drawn unclipped: a longer prompt is cut to the field's width.
    SelectFontAssignment(kind::kLabel);
    int width = label.x2 - label.x1;
    label.label = FitText(prompts[i], width);
    HitRegion& field = regions[static_cast<size_t>(kFirstField + n - 1)];
    field = MakeRegion(158, kRowStep * n + 168, 481, kRowStep * n + 186, kind::kTextField);
    field.label = fields[i];
    field.value = 1;
    // Alt+n (scan codes 120-123) presses the field and so gives it the focus.
    field.key = {'\0', static_cast<char>(119 + n)};
  }
  regions[kOkRegion] = MakeButton(160, bottom + 190, 260, bottom + 218, kOkCode, {'\r', ' '}, "OK");
  // The character ';' has the value 59, the scan code of F1 and the same number as kHelpCode.
  regions[kHelpRegion] =
      MakeButton(270, bottom + 190, 370, bottom + 218, kHelpCode, {'\0', ';'}, "Help");
  regions[kCancelRegion] =
      MakeButton(380, bottom + 190, 480, bottom + 218, kCancelCode, {'\x1b', ' '}, "Cancel");
  g_overlay.focused_field = kFirstField;
  g_overlay.caret_offset = 0;
}

}  // namespace

LaunchHooks g_launch_hooks;

// Also called during static initialization through g_launch_hooks_set, so the hooks work without a
// set-up call. A hook replaced by a test stays in force until this is called again.
void ResetLaunchHooks() {
  g_launch_hooks = LaunchHooks{};
  g_launch_hooks.confirm = &DefaultConfirm;
  g_launch_hooks.ask_password = &DefaultAskPassword;
  g_launch_hooks.ask_parameters = &ParameterDialog;
  g_launch_hooks.report = &DefaultReport;
  g_launch_hooks.run_batch = &DefaultRunBatch;
  g_launch_hooks.help = &DefaultHelp;
}

namespace {
// The hooks start as their defaults.
const bool g_launch_hooks_set = (ResetLaunchHooks(), true);
}  // namespace

bool ParameterDialog(const std::array<std::string, kParameterCount>& prompts, int count,
                     std::array<std::string, kParameterCount>& fields) {
  using namespace parameter_dialog;
  // Nothing to ask counts as accepted, and the fields keep their values.
  if (count < 1) return true;
  // A fifth field would land on region 5, the first label, and its prompt would lie beyond the
  // array.
  if (count > kParameterCount) count = kParameterCount;
  // Table and screen area are both kept before the dialog is built, since building it overwrites
  // the first and drawing it the second.
  KeptOverlay overlay_beneath = KeepOverlay("execute");
  KeptScreenArea screen_beneath =
      KeepScreenArea("execute.tmp", kLeft, kTop, kSavedRight, kSavedBottom);
  SetUpParameterDialog(prompts, count, fields);
  PollEvent(3);
  EditTextField(field_command::kFocus, 0);

  bool accepted = false;
  // Only OK and Cancel leave the loop; after Help or any other code the dialog stays open with the
  // typed text in place.
  for (;;) {
    const int code = PollEvent(0);
    if (code == kOkCode) {
      accepted = true;
      break;
    }
    if (code == kCancelCode) break;
    if (code == kHelpCode && g_launch_hooks.help != nullptr)
      g_launch_hooks.help(std::string(kParameterHelpTopic), kHelpX, kHelpY);
  }
  // The typed text lives in the labels of the field regions, so it must be copied out before the
  // old table replaces them. Cancel skips this and leaves the caller's fields alone.
  if (accepted) {
    for (int n = 1; n <= count; ++n)
      fields[static_cast<size_t>(n - 1)] =
          g_overlay.regions[static_cast<size_t>(kFirstField + n - 1)].label;
  }
  // The hit-region set goes back in both cases: the window beneath carries on
  // with its own table.
  PutBackOverlay(overlay_beneath);
  PutBackScreenArea(screen_beneath);
  return accepted;
}

// Converts only a plain system password. An item password that matched in plain form stays as it
// is, because the entry has no known slot or menu file to write back to. The configuration is
// merely marked as changed here.
int LaunchEntry(const MenuItem& item) {
  PasswordUse use;
  int result = Launch(item, use);
  if (use.system_plain) {
    g_config.system_password = ProtectPassword(g_config.system_password);
    g_config.config_changed = true;
  }
  return result;
}

int LaunchItem(int p) {
  if (p < 0 || p >= kMenuSlotCount) return 0;
  // Works on a copy, so the launch keeps the same values even if the table changes while dialogs
  // or programs run.
  const MenuItem item = g_start_menu.items[static_cast<size_t>(p)];
  if (item.title.empty()) return 0;
  PasswordUse use;
  int result = Launch(item, use);
  if (use.system_plain) {
    g_config.system_password = ProtectPassword(g_config.system_password);
    g_config.config_changed = true;
  }
  // Without a menu name there is no file to rewrite, so the password stays plain in the table too.
  if (use.item_plain && !g_start_menu.name.empty()) {
    MenuItem& slot = g_start_menu.items[static_cast<size_t>(p)];
    // Kept so that the table can go back to it if the file cannot be written; otherwise table and
    // file would disagree.
    const std::string plain = slot.password;
    slot.password = ProtectPassword(plain);
    if (WriteMenuFile(g_start_menu.name) == DosError::kNone) {
      g_config.config_changed = true;
    } else {
      slot.password = plain;  // the file keeps its value; so does the table
    }
  }
  return result;
}

// ---- The hand-over -----------------------------------------------------------

HandOverResult SaveResumeState(int mode, const std::vector<std::string>& file_manager_lines) {
  HandOverResult result;
  bool overlay_saved = false;
  std::string resume_file = g_settings.program_directory + std::string(kResumeFileName);
  // The one way out for all failures: it takes back the files and the pending launch so that the
  // shell can go on. Each failing step must return through it.
  auto fail = [&](DosError error, std::string message) {
    DeleteFile(resume_file);
    // The name is empty when no launch is pending, for instance in a plain restart.
    if (!g_launch.batch_file.empty()) DeleteFile(g_launch.batch_file);
    g_launch.batch_file.clear();
    g_launch.launch_pending = false;
    // Saving cleared the table's shortcut keys; the shell goes on with it.
    if (overlay_saved) MouseOverlay(kRestartOverlayName, 2);
    result.error = error;
    result.message = std::move(message);
    return result;
  };

  DosError error = MouseOverlay(kRestartOverlayName, 1);
  if (error != DosError::kNone)
    return fail(error, "Cannot save the desktop in " + g_settings.work_directory);
  // Set only after the save succeeded, so a failure of the save itself does not load an overlay
  // that may be missing or incomplete.
  overlay_saved = true;
  CloseAllFiles();

  // The text is collected in memory first and written in a single call once it is complete.
  TextWriter writer;
  WriteItemLine(writer, g_settings.work_directory);
  WriteNumberLine(writer, mode);
  for (int n = 1; n <= kResumeSettingCount; ++n)
    WriteNumberLine(writer, g_config.settings[static_cast<size_t>(n)]);
  // These lines come last because CheckResumeFile reads only up to the settings and does not need
  // to know their form.
  if (mode == 2) {
    for (const std::string& line : file_manager_lines)
      WriteLine(writer, line);
  }
  // Made as the batch file is: anything planted under its name is replaced,
  // never written through.
  error = CreatePrivateFile(resume_file, writer.text);
  if (error != DosError::kNone) return fail(error, "Cannot write " + resume_file);

  if (g_config.config_changed) {
    ConfigWriteResult written = WriteMainConfig();
    if (!written.ok()) return fail(written.error, "Cannot write " + written.file);
    // Cleared only after a successful write, so that after a failure the next hand-over tries
    // again.
    g_config.config_changed = false;
  }
  return result;
}

HandOverResult WriteResumeFile(int mode, const std::vector<std::string>& file_manager_lines) {
  HandOverResult result = SaveResumeState(mode, file_manager_lines);
  if (result.ok()) ExitProgram(0);
  return result;
}

int CheckResumeFile() {
  // Cleared before any check, so every early return means a fresh start with nothing left from an
  // earlier call.
  g_config.resume_mode = 0;
  g_config.resume_work_directory.clear();
  g_config.restore_region_set.clear();

  std::string resume_file = g_settings.program_directory + "Page2Dsk.rsm";
  if (!FileExists(resume_file)) return 0;
  Result<TextReader> opened = OpenTextFile(resume_file);
  if (!opened.ok()) return 0;
  TextReader& reader = opened.value;

  std::string directory = ReadItem(reader);
  if (directory.empty()) return 0;
  // File names are added directly to this path, here and by users of resume_work_directory, so it
  // has to end in a backslash.
  if (directory.back() != '\\') directory += '\\';
  // Everything the restart needs must still be there; otherwise start fresh.
  if (!FileExists(directory + "0.ovm") || !FileExists(directory + "PAGE2DSK.gmt") ||
      !FileExists(directory + "PAGE2DSK.gxt")) {
    return 0;
  }

  if (AtEnd(reader)) return 0;
  long mode = ReadNumberItem(reader);
  if (mode != 1 && mode != 2) return 0;
  // Read into a local array first: a file that ends early, say after nine values, changes none of
  // the settings.
  std::array<int, kResumeSettingCount> values{};
  for (int& value : values) {
    if (AtEnd(reader)) return 0;
    value = static_cast<int>(ReadNumberItem(reader));
  }

  // The settings are read again from "orvane.ini" right after this.
  for (int n = 1; n <= kResumeSettingCount; ++n)
    g_config.settings[n] = values[n - 1];
  g_config.resume_mode = static_cast<int>(mode);
  g_config.resume_work_directory = directory;
  g_config.restore_region_set = "PAGE2DSK";
  // In mode 2 the file stays, because the File Manager's lines after the settings have not been
  // read yet.
  if (mode == 1) DeleteFile(resume_file);
  return g_config.resume_mode;
}
