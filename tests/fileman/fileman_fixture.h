/*
 * Gives File Manager tests a disposable drive C and a known starting state, and reads back what
 * the code under test stored. SetUp builds the directory tree, maps it as drive C and resets the
 * global configuration, listing, drive, overlay and item buffer state, so no test inherits from
 * the one before. Messages meant for the user are collected in told_ through a hook on g_filelist.
 * Tests may call UseDriveMap again to change the drives, and then read list stores or pane
 * listings through the helpers.
 */
#pragma once
// A private drive C for File Manager tests: C:\ is a fresh temp directory
// holding "prog" (the program directory) and "work" (the tree the panes list).

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "assoc/store.h"
#include "common/item_buffer.h"
#include "common/item_record.h"
#include "common/settings.h"
#include "fileman/drives.h"
#include "fileman/listing.h"
#include "platform/display.h"
#include "platform/dos.h"
#include "shell/config.h"
#include "shell/sysutils.h"
#include "tests/host_files.h"
#include "toolkit/listbox.h"
#include "toolkit/regions.h"

namespace fs = std::filesystem;

// The records of a list store on the host.
inline std::vector<ItemRecord> ReadStore(const fs::path& path) {
  std::string bytes = ReadHostFile(path);
  std::vector<ItemRecord> records;
  // A trailing piece shorter than a full record is ignored, so an empty file or a missing tail
  // gives fewer records, not a bad one.
  for (size_t at = 0; at + kItemRecordSize <= bytes.size(); at += kItemRecordSize) {
    ItemRecordBytes raw;
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), kItemRecordSize, raw.begin());
    records.push_back(DecodeItemRecord(raw));
  }
  return records;
}

class FileManTest : public ::testing::Test {
 protected:
  fs::path root_;
  fs::path prog_;
  fs::path work_;
  std::vector<std::string> told_;

  // The tell_user lambda captures nothing, so it finds the running fixture through this pointer. A
  // static inside a function needs no separate definition in a .cpp file.
  static FileManTest*& Current() {
    static FileManTest* current = nullptr;
    return current;
  }

  void SetUp() override {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    // The process id keeps test programs running at the same time out of each other's directories.
    std::string name = "ovfm-" + std::string(info->test_suite_name()) + "-" + info->name() + "-" +
                       std::to_string(::getpid());
    // Parameterized tests have slashes in their names, which would otherwise turn into nested
    // directories.
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    const char* base = std::getenv("TMPDIR");
    root_ = fs::path(base != nullptr && base[0] == '/' ? base : "/tmp") / name;
    fs::remove_all(root_);
    prog_ = root_ / "prog";
    work_ = root_ / "work";
    fs::create_directories(prog_);
    fs::create_directories(work_);
    // The directories must exist by now, because UseDriveMap changes to C:\prog.
    UseDriveMap("C=" + root_.string());
    ResetShellConfig();
    g_settings.program_directory = "C:\\prog\\";
    ResetAssocIndex();
    ResetFileListState();
    ResetDriveTable();
    ClearOverlay();
    ResetListBoxState();
    ClearItemBuffer();
    OpenHeadlessDisplayForTest();
    Current() = this;
    g_filelist.tell_user = [](std::string_view text) {
      Current()->told_.push_back(std::string(text));
    };
    g_filelist.show_status = nullptr;
  }

  void TearDown() override {
    // Current() still points at this fixture after the test, so the hook that uses it is removed
    // here.
    g_filelist.tell_user = nullptr;
    ResetDosState();
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  // The variable is set before the reset and the load, so the new map replaces the old one
  // entirely: a test that adds a drive must name C again.
  void UseDriveMap(const std::string& map) {
    ::setenv("ORVANE_DRIVES", map.c_str(), 1);
    ResetDosState();
    LoadDriveMap();
    ASSERT_EQ(ChangeDrive('C'), DosError::kNone);
    ASSERT_EQ(ChangeDirectory("C:\\prog"), DosError::kNone);
  }

  std::vector<ItemRecord> SourceStore() { return ReadStore(prog_ / "toplist.tmp"); }
  std::vector<ItemRecord> TargetStore() { return ReadStore(prog_ / "botlist.tmp"); }

  // The host names the source pane keeps, in record order.
  static std::vector<std::string> KeptNames(Pane pane = Pane::kSource) {
    std::vector<std::string> names;
    for (const ListedEntry& entry : ListingOf(pane).entries)
      names.push_back(entry.host_name);
    return names;
  }

  // Returns null when the pane has no such entry. The pointer leads into the pane's listing, so
  // use it before the pane is listed again.
  static const ListedEntry* Kept(std::string_view host_name, Pane pane = Pane::kSource) {
    for (const ListedEntry& entry : ListingOf(pane).entries) {
      if (entry.host_name == host_name) return &entry;
    }
    return nullptr;
  }
};
