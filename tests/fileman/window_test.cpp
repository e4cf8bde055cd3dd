#include "fileman/window.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fileman/listing.h"
#include "shell/config.h"
#include "toolkit/events.h"
#include "toolkit/listbox.h"
#include "toolkit/regions.h"

namespace {

TEST(PathFieldAids, TypingAidsOfThePathFields) {
  struct Case {
    const char* typed;
    bool source;
    const char* expected;
    bool go;
  };
  const std::vector<Case> cases = {
      // A drive letter and ":" at the end lists that drive.
      {"c:\\tools\\d:", true, "D:", true},
      {"c:\\tools\\d:", false, "D:", true},
      {"d:", true, "d:", false},  // three characters or fewer: as typed
      // A character after "*.*" replaces the pattern.
      {"c:\\tools\\*.*x", true, "c:\\tools\\x", false},
      {"c:\\tools\\*.*x", false, "c:\\tools\\x", false},
      // Source field only: "\." becomes "\*.", "*.." goes up.
      {"c:\\tools\\.", true, "c:\\tools\\*.", false},
      {"c:\\tools\\.", false, "c:\\tools\\.", false},
      {"c:\\tools\\*..", true, "c:\\tools\\..", true},
      // A second "." drops the extension typed before it.
      {"c:\\tools\\*.txt.", true, "c:\\tools\\*.", false},
      // A complete extension keeps the directory and a "*" name.
      {"c:\\tools\\read.txt", true, "c:\\tools\\*.txt", false},
      {"c:\\tools\\*.txt", true, "c:\\tools\\*.txt", false},
      {"c:\\tools\\sub", true, "c:\\tools\\sub", false},
  };
  for (const Case& c : cases) {
    const PathFieldAid aid = ApplyPathFieldAids(c.typed, c.source);
    EXPECT_EQ(aid.text, c.expected) << c.typed << (c.source ? " (source)" : " (target)");
    EXPECT_EQ(aid.go, c.go) << c.typed;
    EXPECT_EQ(aid.changed, aid.text != c.typed) << c.typed;
  }
}

TEST(NoAssociationMessage, NamesTheFileInQuotes) {
  EXPECT_EQ(NoAssociationMessage("notes.xyz"),
            "No association exists for \"notes.xyz\".||Click 'Association..' to choose or "
            "create one.");
}

// The status line and the panes are read only after an event that can have
// changed them: an idle poll calls nothing that touches a file.
int g_status_calls = 0;
int g_list_calls = 0;
std::string CountedStatus() {
  ++g_status_calls;
  return "3 file(s)  10 bytes  20 bytes free";
}
bool CountedList(const std::string&, int) {
  ++g_list_calls;
  return false;
}

TEST(FileManagerLoop, AnIdlePollReadsNothing) {
  ClearOverlay();
  ResetFileManagerWindow();
  ResetFileManagerHooks();
  g_fm_hooks.status_line = &CountedStatus;
  g_fm_hooks.list_directory = &CountedList;
  g_fm_window.status_text = "3 file(s)  10 bytes  20 bytes free";
  g_status_calls = g_list_calls = 0;
  g_events.last_key.clear();
  g_fm_window.click_pending = true;
  for (int n = 0; n < 1000; ++n)
    EXPECT_TRUE(RunFileManagerTurn(0));
  EXPECT_EQ(g_status_calls, 0);
  EXPECT_EQ(g_list_calls, 0);
  EXPECT_FALSE(g_fm_window.click_pending);  // an idle poll ends a pending click
  // An event (the sort order chosen) works the status line out once; the
  // text is unchanged, so nothing is drawn.
  EXPECT_TRUE(RunFileManagerTurn(fm_region::kSort));
  EXPECT_EQ(g_status_calls, 1);
  EXPECT_EQ(g_list_calls, 0);
  // Close ends the loop.
  EXPECT_FALSE(RunFileManagerTurn(fm_region::kClose));
}

void ShowHiddenFiles() {
  g_config.settings[size_t(kShowHiddenFiles)] = 1;
}
void ChangeNothing() {}

// Hidden entries turned on in the options show at once: both panes are read
// again; options that leave the listing alone read nothing.
TEST(FileManagerLoop, OptionsThatShowHiddenFilesReadThePanesAgain) {
  ClearOverlay();
  ResetFileManagerWindow();
  ResetFileManagerHooks();
  ResetShellConfig();
  g_fm_hooks.status_line = &CountedStatus;
  g_fm_hooks.list_directory = &CountedList;
  g_events.last_key.clear();
  g_config.settings[size_t(kShowHiddenFiles)] = 0;
  struct Case {
    void (*dialog)();
    int lists;
  } cases[] = {{&ChangeNothing, 0}, {&ShowHiddenFiles, 2}, {&ShowHiddenFiles, 0}};
  for (const Case& c : cases) {
    g_list_calls = 0;
    g_fm_hooks.options_dialog = c.dialog;
    EXPECT_TRUE(RunFileManagerTurn(fm_region::kOptions));
    EXPECT_EQ(g_list_calls, c.lists);
  }
  ResetShellConfig();
}

TEST(SetPaneHotkeys, TheShortcutsFollowTheFocus) {
  ClearOverlay();
  g_overlay.focused_field = fm_region::kSourcePath;
  SetPaneHotkeys();
  const auto key = [](int region) {
    return std::string(g_overlay.regions[size_t(region)].key.data(), 2);
  };
  EXPECT_EQ(key(fm_region::kSourceDrive), std::string("\0\x20", 2));
  EXPECT_EQ(key(fm_region::kSort), std::string("\0\x1f", 2));
  EXPECT_EQ(key(fm_region::kSourceGo), "\r ");
  EXPECT_EQ(key(fm_region::kTargetDrive), "  ");
  g_overlay.focused_field = fm_region::kTargetPath;
  SetPaneHotkeys();
  EXPECT_EQ(key(fm_region::kSourceDrive), "  ");
  EXPECT_EQ(key(fm_region::kTargetDrive), std::string("\0\x20", 2));
  EXPECT_EQ(key(fm_region::kTargetSortKey), std::string("\0\x1f", 2));
  EXPECT_EQ(key(fm_region::kTargetUp), std::string("\0H", 2));
  EXPECT_EQ(key(fm_region::kTargetGo), "\r ");
  EXPECT_EQ(key(fm_region::kMakeDir), "  ");
  g_overlay.focused_field = fm_region::kNewDirName;
  SetPaneHotkeys();
  EXPECT_EQ(key(fm_region::kMakeDir), "\r ");
  EXPECT_EQ(key(fm_region::kTargetGo), "  ");
}

// The list box marks the last item for a click on a row below it; the click
// is that record's, so its size reaches the status line.
TEST(ListRecordAt, ARowBelowTheLastItemIsTheLastItem) {
  ClearOverlay();
  HitRegion& list = g_overlay.regions[size_t(fm_region::kSourceList)];
  list.y1 = 100;
  list.value = 0;
  auto& fields = g_overlay.lists[0];
  fields[size_t(list_field::kVisibleRows)] = 10;
  fields[size_t(list_field::kTopOffset)] = 2;
  struct Case {
    int y;
    long count;
    long record;
  } cases[] = {
      {100, 9, 0},  // on the frame
      {101, 9, 3},  // the first row: below the top offset
      {117, 9, 4},  // the second row
      {181, 9, 8},  // the sixth row
      {197, 9, 9},  // the seventh row: the last item
      {230, 9, 9},  // an empty row below it
      {260, 9, 9},  // the last visible row
      {261, 9, 0},  // below the rows
      {130, 0, 0},  // an empty list
  };
  for (const Case& c : cases) {
    fields[size_t(list_field::kItemCount)] = c.count;
    EXPECT_EQ(ListRecordAt(fm_region::kSourceList, c.y), c.record) << c.y << " " << c.count;
  }
}

}  // namespace
