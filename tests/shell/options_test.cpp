// The settings dialogs' rules: the date check and the clock's carries, the
// saver program check and its setup signature, the delay, and what the
// security dialog stores.

#include "shell/options.h"

#include <sys/stat.h>

#include "common/password.h"
#include "shell_fixture.h"

namespace {

ClockFields At(int month, int day, int year, int hour, int minute, int second, bool pm) {
  ClockFields f;
  f.month = month;
  f.day = day;
  f.year = year;
  f.hour = hour;
  f.minute = minute;
  f.second = second;
  f.pm = pm;
  return f;
}

bool Same(const ClockFields& a, const ClockFields& b) {
  return a.month == b.month && a.day == b.day && a.year == b.year && a.hour == b.hour &&
         a.minute == b.minute && a.second == b.second && a.pm == b.pm;
}

// What the clock hooks were given.
struct ClockCalls {
  std::string date, time;
  bool refuse = false;
  int calls = 0;
};
ClockCalls g_clock;

bool RecordDate(const std::string& date) {
  ++g_clock.calls;
  g_clock.date = date;
  return !g_clock.refuse;
}
bool RecordTime(const std::string& time) {
  ++g_clock.calls;
  g_clock.time = time;
  return !g_clock.refuse;
}

class ClockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetOptionsHooks();
    g_clock = {};
    g_options_hooks.set_date = &RecordDate;
    g_options_hooks.set_time = &RecordTime;
  }
  void TearDown() override { ResetOptionsHooks(); }
};

}  // namespace

TEST(DateCheck, TheCalendarKnowsLeapYearsAndMonthLengths) {
  struct Case {
    int month, day, year;
    bool valid;
  } cases[] = {
      {2, 29, 2028, true},  {2, 29, 2027, false}, {2, 29, 2000, true},   {2, 29, 1900, false},
      {2, 30, 2028, false}, {2, 28, 2027, true},  {4, 30, 2027, true},   {4, 31, 2027, false},
      {6, 31, 2027, false}, {9, 31, 2027, false}, {11, 31, 2027, false}, {12, 31, 2027, true},
      {1, 31, 2027, true},  {1, 0, 2027, false},  {13, 1, 2027, false},  {0, 1, 2027, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsCalendarDate(c.month, c.day, c.year), c.valid)
        << c.month << "/" << c.day << "/" << c.year;
}

TEST(DateCheck, TheDayControlOffersTheShownDaysWithoutTheLeapRule) {
  const int expected[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  for (int month = 1; month <= 12; ++month)
    EXPECT_EQ(DaysShownInMonth(month), expected[month - 1]) << month;
}

TEST(RunningClock, ASecondCarriesIntoEveryField) {
  struct Case {
    ClockFields from, to;
  } cases[] = {
      // The last second the dialog can show runs on to 1997.
      {At(12, 31, 9999, 11, 59, 59, true), At(1, 1, 1997, 12, 0, 0, false)},
      {At(12, 31, 2026, 11, 59, 59, true), At(1, 1, 2027, 12, 0, 0, false)},
      // Noon flips to PM and carries nothing.
      {At(3, 5, 2027, 11, 59, 59, false), At(3, 5, 2027, 12, 0, 0, true)},
      {At(3, 5, 2027, 12, 59, 59, true), At(3, 5, 2027, 1, 0, 0, true)},
      {At(3, 5, 2027, 12, 59, 59, false), At(3, 5, 2027, 1, 0, 0, false)},
      {At(3, 5, 2027, 4, 59, 59, true), At(3, 5, 2027, 5, 0, 0, true)},
      {At(3, 5, 2027, 4, 10, 59, true), At(3, 5, 2027, 4, 11, 0, true)},
      {At(3, 5, 2027, 4, 10, 20, true), At(3, 5, 2027, 4, 10, 21, true)},
      // Midnight goes to the next day of the calendar.
      {At(2, 28, 2027, 11, 59, 59, true), At(3, 1, 2027, 12, 0, 0, false)},
      {At(2, 28, 2028, 11, 59, 59, true), At(2, 29, 2028, 12, 0, 0, false)},
      {At(4, 30, 2027, 11, 59, 59, true), At(5, 1, 2027, 12, 0, 0, false)},
  };
  for (const Case& c : cases) {
    ClockFields f = c.from;
    TickClock(f);
    EXPECT_TRUE(Same(f, c.to)) << c.from.month << "/" << c.from.day << "/" << c.from.year << " "
                               << c.from.hour << ":" << c.from.minute << ":" << c.from.second
                               << (c.from.pm ? " PM" : " AM") << " went on to " << f.month << "/"
                               << f.day << "/" << f.year << " " << f.hour << ":" << f.minute << ":"
                               << f.second << (f.pm ? " PM" : " AM");
  }
}

TEST(DateTimeButtons, EachButtonStepsOneValueAndWrapsWithoutCarry) {
  using namespace date_code;
  struct Case {
    ClockFields from;
    int code;
    ClockFields to;
  } cases[] = {
      {At(1, 1, 2027, 12, 0, 0, false), kHourUp, At(1, 1, 2027, 1, 0, 0, false)},
      {At(1, 1, 2027, 1, 0, 0, false), kHourDown, At(1, 1, 2027, 12, 0, 0, false)},
      {At(1, 1, 2027, 11, 0, 0, false), kHourUp, At(1, 1, 2027, 12, 0, 0, false)},
      {At(1, 1, 2027, 5, 59, 0, false), kMinuteUp, At(1, 1, 2027, 5, 0, 0, false)},
      {At(1, 1, 2027, 5, 0, 0, false), kMinuteDown, At(1, 1, 2027, 5, 59, 0, false)},
      {At(1, 1, 2027, 5, 0, 59, false), kSecondUp, At(1, 1, 2027, 5, 0, 0, false)},
      {At(1, 1, 2027, 5, 0, 0, false), kSecondDown, At(1, 1, 2027, 5, 0, 59, false)},
      {At(1, 31, 2027, 5, 0, 0, false), kDayUp, At(1, 1, 2027, 5, 0, 0, false)},
      {At(4, 1, 2027, 5, 0, 0, false), kDayDown, At(4, 30, 2027, 5, 0, 0, false)},
      {At(2, 28, 2027, 5, 0, 0, false), kDayUp, At(2, 29, 2027, 5, 0, 0, false)},
      {At(1, 1, 9999, 5, 0, 0, false), kYearUp, At(1, 1, 1999, 5, 0, 0, false)},
      {At(1, 1, 1999, 5, 0, 0, false), kYearDown, At(1, 1, 9999, 5, 0, 0, false)},
      {At(1, 1, 2027, 5, 0, 0, false), kPm, At(1, 1, 2027, 5, 0, 0, true)},
      {At(1, 1, 2027, 5, 0, 0, true), kAm, At(1, 1, 2027, 5, 0, 0, false)},
  };
  for (const Case& c : cases) {
    ClockFields f = c.from;
    StepClockField(f, c.code);
    EXPECT_TRUE(Same(f, c.to)) << "code " << c.code;
  }
}

TEST(DateTimeButtons, AMonthWithFewerDaysThanShownSetsTheDayToOne) {
  ClockFields f = At(1, 30, 2027, 5, 0, 0, false);
  ChooseMonth(f, 2);
  EXPECT_EQ(f.day, 1);
  f.day = 29;
  ChooseMonth(f, 2);
  EXPECT_EQ(f.day, 29);
  f.day = 31;
  ChooseMonth(f, 6);
  EXPECT_EQ(f.day, 1);
}

TEST(DateTimeFields, TheHostClockIsShownOnTheTwelveHourClock) {
  struct Case {
    const char* time;
    int hour;
    bool pm;
  } cases[] = {{"00:30:05", 12, false},
               {"12:30:00", 12, true},
               {"13:00:00", 1, true},
               {"11:59:59", 11, false},
               {"23:01:02", 11, true}};
  for (const Case& c : cases) {
    const ClockFields f = ClockFieldsOf("02-27-2027", c.time);
    EXPECT_EQ(f.hour, c.hour) << c.time;
    EXPECT_EQ(f.pm, c.pm) << c.time;
    EXPECT_EQ(f.month, 2);
    EXPECT_EQ(f.day, 27);
    EXPECT_EQ(f.year, 2027);
  }
  EXPECT_EQ(ClockFieldsOf("02-27-2027", "00:30:05").second, 5);
}

TEST(DateTimeFields, TheTwentyFourHourClock) {
  EXPECT_EQ(Hour24(At(1, 1, 2027, 12, 30, 0, false)), 0);
  EXPECT_EQ(Hour24(At(1, 1, 2027, 12, 30, 0, true)), 12);
  EXPECT_EQ(Hour24(At(1, 1, 2027, 1, 0, 0, true)), 13);
  EXPECT_EQ(Hour24(At(1, 1, 2027, 11, 0, 0, true)), 23);
  EXPECT_EQ(Hour24(At(1, 1, 2027, 11, 0, 0, false)), 11);
}

TEST_F(ClockTest, TheClockIsSetFromTheNumbers) {
  EXPECT_EQ(SetClockFromFields(At(2, 29, 2028, 12, 30, 0, false)), "");
  EXPECT_EQ(g_clock.date, "2-29-2028");
  EXPECT_EQ(g_clock.time, "00:30:00");
  EXPECT_EQ(SetClockFromFields(At(11, 5, 2030, 12, 30, 9, true)), "");
  EXPECT_EQ(g_clock.date, "11-5-2030");
  EXPECT_EQ(g_clock.time, "12:30:09");
  EXPECT_EQ(SetClockFromFields(At(11, 5, 2030, 7, 5, 9, true)), "");
  EXPECT_EQ(g_clock.time, "19:05:09");
}

TEST_F(ClockTest, ADateTheCalendarDoesNotHaveIsRefusedBeforeTheClockIsTouched) {
  const std::string message = SetClockFromFields(At(2, 30, 2028, 10, 0, 0, false));
  EXPECT_EQ(message, "The calendar has no 30 February 2028.||Please choose another day.");
  EXPECT_EQ(SetClockFromFields(At(2, 29, 2027, 10, 0, 0, false)),
            "The calendar has no 29 February 2027.||Please choose another day.");
  EXPECT_NE(SetClockFromFields(At(1, 1, 2100, 10, 0, 0, false)), "");
  EXPECT_NE(SetClockFromFields(At(12, 31, 1979, 10, 0, 0, false)), "");
  EXPECT_EQ(g_clock.calls, 0);
}

TEST_F(ClockTest, AHostThatRefusesIsToldNeverReportedAsSet) {
  g_clock.refuse = true;
  EXPECT_EQ(SetClockFromFields(At(3, 1, 2027, 10, 0, 0, false)), kClockRefusedMessage);
  g_options_hooks.set_date = nullptr;
  EXPECT_EQ(SetClockFromFields(At(3, 1, 2027, 10, 0, 0, false)), kClockRefusedMessage);
}

TEST(SaverDelay, TheDelayWrapsBetweenZeroAndNinetyNine) {
  EXPECT_EQ(StepSaverDelay(99, 1), 0);
  EXPECT_EQ(StepSaverDelay(0, -1), 99);
  EXPECT_EQ(StepSaverDelay(5, 1), 6);
  EXPECT_EQ(StepSaverDelay(5, -1), 4);
  EXPECT_EQ(StepSaverDelay(250, 1), 0);
}

TEST(SaverDelay, TheFieldIsReadAsANumberWithinRange) {
  struct Case {
    const char* text;
    int value;
  } cases[] = {{"60", 60}, {" 7", 7}, {"", 0}, {"abc", 0}, {"12x", 12}, {"250", 99}, {"99", 99}};
  for (const Case& c : cases)
    EXPECT_EQ(SaverDelayOfText(c.text), c.value) << c.text;
}

class SaverProgram : public ShellTest {
 protected:
  void Make(const std::string& name, const std::string& bytes, bool executable) {
    WriteHostFile(prog_ / name, bytes);
    ::chmod((prog_ / name).c_str(), executable ? 0755 : 0644);
  }
};

TEST_F(SaverProgram, OkTakesDosProgramsAndHostProgramsOnly) {
  Make("saver.exe", "MZ", false);
  Make("SAVER.COM", "x", false);
  Make("saver.bat", "@echo off\r\n", false);
  Make("script", "#!/bin/sh\nexit 0\n", true);
  Make("binary",
       std::string("\x7f"
                   "ELF\x02\x01\x01",
                   7),
       true);
  Make("notes.txt", "text\n", false);
  Make("data", "plain data, executable bit", true);
  Make("unmarked", "#!/bin/sh\n", false);
  struct Case {
    const char* name;
    SaverProgramCheck check;
  } cases[] = {
      {"C:\\prog\\saver.exe", SaverProgramCheck::kAccepted},
      {"C:\\prog\\saver.com", SaverProgramCheck::kAccepted},
      {"C:\\prog\\saver.bat", SaverProgramCheck::kAccepted},
      {"C:\\prog\\script", SaverProgramCheck::kAccepted},
      {"C:\\prog\\binary", SaverProgramCheck::kAccepted},
      {"C:\\prog\\notes.txt", SaverProgramCheck::kNotAProgram},
      {"C:\\prog\\data", SaverProgramCheck::kNotAProgram},
      {"C:\\prog\\unmarked", SaverProgramCheck::kNotAProgram},
      {"C:\\prog\\missing.exe", SaverProgramCheck::kMissing},
      {"C:\\prog\\*.exe", SaverProgramCheck::kNotAProgram},
      {"C:\\prog\\", SaverProgramCheck::kNotAProgram},
      {"", SaverProgramCheck::kNotAProgram},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CheckSaverProgram(c.name), c.check) << c.name;
}

TEST_F(SaverProgram, OnlyAFileEndingWithTheSignatureOffersItsSetup) {
  Make("signed", "#!/bin/sh\n#ORVANESCREENSAVER", true);
  Make("trailing", "#!/bin/sh\n#ORVANESCREENSAVER\n", true);
  Make("short", "SAVER", true);
  Make("plain", "#!/bin/sh\n", true);
  EXPECT_TRUE(SaverHasSetup("C:\\prog\\signed"));
  EXPECT_FALSE(SaverHasSetup("C:\\prog\\trailing"));
  EXPECT_FALSE(SaverHasSetup("C:\\prog\\short"));
  EXPECT_FALSE(SaverHasSetup("C:\\prog\\plain"));
  EXPECT_FALSE(SaverHasSetup("C:\\prog\\missing"));
}

class Security : public ShellTest {};

TEST_F(Security, ANewPasswordIsStoredProtectedAndAnEmptyFieldKeepsTheOldOne) {
  SecurityForm form;
  form.protection = 1;
  form.protect_quit = 1;
  form.typed_password = "Secret";
  EXPECT_EQ(ApplySecurityForm(form), "");
  const std::string stored = g_config.system_password;
  EXPECT_TRUE(IsProtectedPassword(stored)) << stored;
  EXPECT_EQ(stored.find("Secret"), std::string::npos);
  EXPECT_EQ(stored.find("SECRET"), std::string::npos);
  EXPECT_TRUE(CheckPassword("secret", stored));
  EXPECT_FALSE(CheckPassword("other", stored));
  EXPECT_EQ(g_config.settings[kPasswordProtection], 1);
  EXPECT_EQ(g_config.settings[kProtectQuit], 1);
  EXPECT_EQ(g_config.settings[kProtectPrograms], 0);
  EXPECT_TRUE(g_config.config_changed);

  // The stored form is kept as it is, never protected again.
  form.typed_password.clear();
  form.protect_programs = 1;
  EXPECT_EQ(ApplySecurityForm(form), "");
  EXPECT_EQ(g_config.system_password, stored);
  EXPECT_EQ(g_config.settings[kProtectPrograms], 1);
  form.typed_password = "   ";
  ApplySecurityForm(form);
  EXPECT_EQ(g_config.system_password, stored);
}

TEST_F(Security, ProtectionWithoutAPasswordWarns) {
  SecurityForm form;
  form.protection = 1;
  EXPECT_EQ(ApplySecurityForm(form), kNoSystemPasswordMessage);
  EXPECT_EQ(g_config.settings[kPasswordProtection], 1);
  form.protection = 0;
  EXPECT_EQ(ApplySecurityForm(form), "");
  form.protection = 1;
  form.typed_password = "x";
  EXPECT_EQ(ApplySecurityForm(form), "");
}

TEST_F(Security, TheFormShowsTheSettings) {
  g_config.settings[kPasswordProtection] = 1;
  g_config.settings[kProtectReserved] = 1;
  g_config.system_password = ProtectPassword("abc");
  const SecurityForm form = SecurityFormOfSettings();
  EXPECT_EQ(form.protection, 1);
  EXPECT_EQ(form.protect_quit, 0);
  EXPECT_EQ(form.protect_reserved, 1);
  EXPECT_TRUE(form.typed_password.empty());
}

TEST(SecurityPassword, APasswordTakesWhatThePromptTakes) {
  EXPECT_TRUE(IsPasswordCharacter("a"));
  EXPECT_TRUE(IsPasswordCharacter(" "));
  EXPECT_TRUE(IsPasswordCharacter("~"));
  EXPECT_FALSE(IsPasswordCharacter(","));
  EXPECT_FALSE(IsPasswordCharacter("\r"));
  EXPECT_FALSE(IsPasswordCharacter(std::string("\0H", 2)));
  EXPECT_FALSE(IsPasswordCharacter("\x82"));
}
