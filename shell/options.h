#pragma once
// The desktop's settings dialogs: Options, and from it the security and
// screen-saver dialogs (and, through hooks, the scheme editor and the File
// Manager's options); the date and time dialog of the task bar. Each loads
// its layout from the program directory, keeps the region set and the screen
// beneath, and dispatches on event codes:
//
//   Options "options", screen (220, 92)-(449, 434) kept as "options.bin"
//     check boxes 1, 2  settings 1 StayResident, 2 ConfirmLaunch
//     check boxes 7, 8, 25, 26  environment flags 1-4
//     check boxes 27, 28  settings 16 StartInFileManager, 17 ShowQuickStart
//     13 scheme editor, 14 screen saver, 15 File Manager options at
//     (240, 112), 16 security, 17 OK, 18 help "Options", 19 Cancel.
//     OK copies the boxes back; what the sub-dialogs changed stays either way.
//     With setting 3 on, the system password is asked first.
//   Security "secopti", (243, 112)-(489, 330) kept as "secopti.bin"
//     field 4 the new system password: display only, one "*" a character,
//     the typed text kept by the dialog and never put into a label; no
//     comma, and no more than the password prompt takes
//     check box 5 setting 3 (event 18), 6-8 settings 4-6, greyed and fixed
//     while 5 is off; 13 OK, 59 help "Security Options"; no Cancel.
//     A typed password is stored protected; an empty field keeps the stored
//     one. OK with protection on and no system password warns.
//   Screen saver "scrnsavr", (150, 110)-(504, 305) kept as "scrnsave.tmp"
//     check boxes 1, 11, 10  saver flags 1 enabled, 2 clear first, 4 corner
//     field 5 the program (small letters), field 7 the delay 0-99 with
//     8 up, 9 down (wrapping); 3 Setup, 4 Browse, 12 OK, 13 help, 14 Cancel.
//     Setup runs the program with the one argument "/s" (an argument list,
//     no shell), only when the file ends with "ORVANESCREENSAVER".
//     OK takes an existing ".exe", ".com" or ".bat" file or a host program
//     (an execute bit and an ELF header or "#!").
//   Date and time "setdt", (250, 115)-(455, 320) kept as "setdt.tmp"
//     drop-down 20 the month (store "setdtdd.tmp", removed on close), fields
//     21 day, 25 year, 4 hour (12-hour clock), 8 minute, 12 second, 15/16
//     AM/PM; up/down 22/23, 27/28, 5/6, 9/10, 13/14; 31 OK, 32 help, 33
//     Cancel. The shown time runs once a second while the dialog is open.
//     OK checks the date against the calendar (leap years included) and the
//     host's range, then sets the clock from the numbers; a refusal is told
//     and the dialog stays open.

#include <string>
#include <string_view>
#include <vector>

inline constexpr std::string_view kOptionsLayout = "options";
inline constexpr std::string_view kOptionsScreen = "options.bin";
inline constexpr std::string_view kOptionsHelpTopic = "Options";
inline constexpr std::string_view kSecurityLayout = "secopti";
inline constexpr std::string_view kSecurityScreen = "secopti.bin";
inline constexpr std::string_view kSecurityHelpTopic = "Security Options";
inline constexpr std::string_view kSaverLayout = "scrnsavr";
inline constexpr std::string_view kSaverScreen = "scrnsave.tmp";
inline constexpr std::string_view kSaverHelpTopic = "Screen Saver";
inline constexpr std::string_view kDateTimeLayout = "setdt";
inline constexpr std::string_view kDateTimeScreen = "setdt.tmp";
inline constexpr std::string_view kMonthStore = "setdtdd.tmp";
inline constexpr std::string_view kDateTimeHelpTopic = "Set Date/Time";

inline constexpr std::string_view kSaverSignature = "ORVANESCREENSAVER";
inline constexpr std::string_view kNoSetupMessage =
    "Cannot use 'Setup' on||non-Orvane screen-savers.";
inline constexpr std::string_view kInvalidSaverMessage =
    "Invalid FileName! It must be a||program file and include the extension.";
inline constexpr std::string_view kNoSystemPasswordMessage = "No system password is set.";
inline constexpr std::string_view kClockRefusedMessage =
    "The date and time could not be set:||this system does not allow it.";

namespace options_code {
inline constexpr int kScheme = 13, kSaver = 14, kFileManager = 15, kSecurity = 16, kOk = 17,
                     kHelp = 18, kCancel = 19;
}
namespace security_code {
inline constexpr int kPasswordField = 4, kProtection = 5, kFirstRule = 6, kLastRule = 8,
                     kProtectionChanged = 18, kOk = 13, kHelp = 59;
}
namespace saver_code {
inline constexpr int kEnabled = 1, kCorner = 10, kClear = 11, kProgram = 5, kDelay = 7, kSetup = 3,
                     kBrowse = 4, kDelayUp = 8, kDelayDown = 9, kOk = 12, kHelp = 13, kCancel = 14;
}
namespace date_code {
inline constexpr int kHour = 4, kHourUp = 5, kHourDown = 6, kMinute = 8, kMinuteUp = 9,
                     kMinuteDown = 10, kSecond = 12, kSecondUp = 13, kSecondDown = 14, kAm = 15,
                     kPm = 16, kMonth = 20, kDay = 21, kDayUp = 22, kDayDown = 23, kYear = 25,
                     kYearUp = 27, kYearDown = 28, kOk = 31, kHelp = 32, kCancel = 33;
}

// What the dialogs reach outside themselves; each has a default from the
// toolkit or the platform (the scheme editor and the File Manager's options
// are registered by their modules). Tests replace them.
struct OptionsHooks {
  void (*scheme_editor)() = nullptr;
  void (*file_manager_options)(int x, int y) = nullptr;
  // True when the system password was typed correctly.
  bool (*ask_system_password)() = nullptr;
  void (*message)(const std::string& text) = nullptr;
  // The platform's clock: "M-D-YYYY" and "H:M:S"; false when refused.
  bool (*set_date)(const std::string& date) = nullptr;
  bool (*set_time)(const std::string& time) = nullptr;
  // Runs a program with an argument list; its exit status, -1 when it could
  // not be started.
  int (*run_program)(const std::vector<std::string>& argv) = nullptr;
};
extern OptionsHooks g_options_hooks;
void ResetOptionsHooks();

// Makes the dialogs the desktop's and the Start menu's.
void RegisterOptionsDialogs();

void OptionsDialog();
void SecurityDialog();
void ScreenSaverDialog();
void DateTimeDialog();

// ---- Security ------------------------------------------------------------------

// What the security dialog returns: check boxes 5-8 and the typed password.
struct SecurityForm {
  int protection = 0, protect_quit = 0, protect_programs = 0, protect_reserved = 0;
  std::string typed_password;
};
SecurityForm SecurityFormOfSettings();
// Settings 3-6 from the form; a typed password (not blanks only) becomes the
// system password in its protected form, an empty one keeps the stored
// value. Returns the warning to show ("" for none).
std::string ApplySecurityForm(const SecurityForm& form);
// True for a character a system password may hold (the password prompt's).
bool IsPasswordCharacter(std::string_view key);

// ---- Screen saver --------------------------------------------------------------

enum class SaverProgramCheck { kAccepted, kNotAProgram, kMissing };
// Whether OK may store the program named (a DOS name).
SaverProgramCheck CheckSaverProgram(std::string_view dos_name);
// True when the file ends with the signature that offers its own setup.
bool SaverHasSetup(std::string_view dos_name);
// The delay after an up (+1) or down (-1) step: 0-99, wrapping.
int StepSaverDelay(int delay, int direction);
// The numeric value of the delay field, kept within 0-99.
int SaverDelayOfText(std::string_view text);

// ---- Date and time -------------------------------------------------------------

// What the date and time dialog shows: the hour on the 12-hour clock (1-12).
struct ClockFields {
  int month = 1, day = 1, year = 1997;
  int hour = 12, minute = 0, second = 0;
  bool pm = false;
};
// From the platform's texts "MM-DD-YYYY" and "HH:MM:SS".
ClockFields ClockFieldsOf(std::string_view date_text, std::string_view time_text);
// The days the day control offers in a month: 31, February 29, April, June,
// September and November 30.
int DaysShownInMonth(int month);
// True when the calendar has the day (leap years counted).
bool IsCalendarDate(int month, int day, int year);
// One second on, carrying into the minute, hour, AM/PM, day, month and year
// (9999 goes on to 1997).
void TickClock(ClockFields& fields);
// A button of the dialog: one value stepped, wrapping without carry. Codes
// of date_code; AM and PM choose.
void StepClockField(ClockFields& fields, int code);
// A month chosen in the drop-down: a day beyond its days becomes 01.
void ChooseMonth(ClockFields& fields, int month);
// The hour on the 24-hour clock.
int Hour24(const ClockFields& fields);
// "" when the fields can be set, else why not.
std::string CheckClockFields(const ClockFields& fields);
// Sets the clock from the fields: "" when it was set, else the message.
std::string SetClockFromFields(const ClockFields& fields);
