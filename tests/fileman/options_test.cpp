// The File Manager's options: which setting each check box edits, and the
// file operations' confirmations following settings 10-13 and 18.

#include "fileman/options.h"

#include <gtest/gtest.h>

#include <set>

#include "common/settings.h"
#include "fileman/fileops.h"
#include "shell/config.h"

namespace {

// The settings are globals shared by the whole test program, so they are reset on both sides of
// each test.
class FmOptions : public ::testing::Test {
 protected:
  void SetUp() override { ResetShellConfig(); }
  void TearDown() override { ResetShellConfig(); }
};

}  // namespace

TEST_F(FmOptions, EachBoxEditsItsOwnSetting) {
  struct Case {
    int region;
    int setting;  // 0: environment flag 1
  } cases[] = {{2, 0},
               {3, kCheckDrivesAtStart},
               {4, kShowHiddenFiles},
               {5, kAutomaticRefresh},
               {6, kConfirmDelete},
               {7, kConfirmRemoveDirectory},
               {8, kConfirmMove},
               {9, kConfirmCopy},
               {10, kConfirmRemoveAssoc},
               {17, kConfirmOverwrite}};
  // Stops the test if the tables differ in length, since the loop uses one index for both.
  ASSERT_EQ(std::size(cases), kFmOptionBoxes.size());
  for (size_t n = 0; n < kFmOptionBoxes.size(); ++n) {
    const FmOptionBox& box = kFmOptionBoxes[n];
    EXPECT_EQ(box.region, cases[n].region);
    // Starting from zero in each round means that a value of 1 found below can come just from this
    // box.
    ResetShellConfig();
    SetFmOptionValue(box, 1);
    // Settings count from 1, so the 0 of region 2 matches none of them: for that box every setting
    // must stay 0 and the environment flag must become 1. For region 6 it is the reverse, with
    // kConfirmDelete alone at 1.
    for (int setting = 1; setting <= kSettingCount; ++setting)
      EXPECT_EQ(g_config.settings[size_t(setting)], setting == cases[n].setting ? 1 : 0)
          << "box " << box.region << " setting " << setting;
    EXPECT_EQ(g_settings.environment_flags[1], cases[n].setting == 0 ? 1 : 0);
    EXPECT_EQ(FmOptionValue(box), 1);
    SetFmOptionValue(box, 0);
    EXPECT_EQ(FmOptionValue(box), 0);
  }
}

TEST_F(FmOptions, ShortcutsAreDistinctAltLetters) {
  std::set<int> keys;
  for (const FmOptionBox& box : kFmOptionBoxes) {
    // insert reports false in second when the code is already in the set, which catches two boxes
    // with the same shortcut.
    EXPECT_TRUE(keys.insert(box.alt_scan_code).second) << box.caption;
    // The hot letter is marked by character 1 before it or 2 after the first letter.
    EXPECT_TRUE(box.caption[0] == '\1' || box.caption[1] == '\2') << box.caption;
  }
}

TEST_F(FmOptions, FileOperationsConfirmAsTheSettingsSay) {
  const int settings[] = {kConfirmDelete, kConfirmRemoveDirectory, kConfirmMove, kConfirmCopy,
                          kConfirmOverwrite};
  // One confirmation is off per round and the other four are on, so a flag filled from the wrong
  // setting shows up. With kConfirmMove off, for example, confirm_move alone must be false.
  for (int off : settings) {
    for (int s : settings)
      g_config.settings[size_t(s)] = s == off ? 0 : 1;
    FileOpRequest request;
    FillConfirmations(request);
    // Listed in the same order as settings, because the index pairs the two arrays.
    const bool got[] = {request.confirm_delete, request.confirm_remove_directory,
                        request.confirm_move, request.confirm_copy, request.confirm_overwrite};
    for (size_t n = 0; n < std::size(settings); ++n)
      EXPECT_EQ(got[n], settings[n] != off)
          << "setting " << settings[n] << " with " << off << " off";
  }
  // The association removal's setting 14 is not a file operation's.
  for (int s : settings)
    g_config.settings[size_t(s)] = 1;
  g_config.settings[kConfirmRemoveAssoc] = 0;
  FileOpRequest request;
  // Set to false beforehand so that true afterwards proves FillConfirmations wrote the field.
  request.confirm_delete = false;
  FillConfirmations(request);
  EXPECT_TRUE(request.confirm_delete && request.confirm_remove_directory && request.confirm_move &&
              request.confirm_copy && request.confirm_overwrite);
}
