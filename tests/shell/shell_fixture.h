/*
 * Gives each test its own host directory tree, maps it as a DOS drive through the environment, and
 * resets the shared DOS, configuration and font state. The variables are set before LoadDriveMap,
 * and the map is loaded before the change to C:\prog. A derived fixture calls this SetUp first and
 * this TearDown last.
 */
#pragma once
// A private drive C for shell tests: C:\ is a fresh temp directory holding
// "prog" (the program directory, current at the start) and "temp" (TEMP).

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>
#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/dos.h"
#include "shell/config.h"
#include "tests/host_files.h"
#include "toolkit/fonts.h"

namespace fs = std::filesystem;

class ShellTest : public ::testing::Test {
 protected:
  fs::path root_;
  fs::path prog_;
  fs::path temp_;

  void SetUp() override {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = "ovshell-" + std::string(info->test_suite_name()) + "-" + info->name() +
                       "-" + std::to_string(::getpid());
    // Parameterised tests have '/' in their names, which would otherwise create nested
    // directories.
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    const char* base = std::getenv("TMPDIR");
    // A relative TMPDIR is ignored in favour of /tmp, so root_ is an absolute path.
    root_ = fs::path(base != nullptr && base[0] == '/' ? base : "/tmp") / name;
    // Process numbers recur, so a directory left by an aborted run may be in the way.
    fs::remove_all(root_);
    prog_ = root_ / "prog";
    temp_ = root_ / "temp";
    fs::create_directories(prog_);
    fs::create_directories(temp_);
    ::setenv("ORVANE_DRIVES", ("C=" + root_.string()).c_str(), 1);
    ::setenv("TEMP", temp_.c_str(), 1);
    ::setenv("PATH", "/nonexistent-orvane-path", 1);
    ResetDosState();
    LoadDriveMap();
    ResetShellConfig();
    ResetFontState();
    OpenHeadlessDisplayForTest();
    ASSERT_EQ(ChangeDrive('C'), DosError::kNone);
    ASSERT_EQ(ChangeDirectory("C:\\prog"), DosError::kNone);
  }

  void TearDown() override {
    ResetDosState();
    // With an error code, remove_all reports failure without throwing, so cleanup cannot fail a
    // test.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  // Copies the files of tests/shell/data/<name> into the program directory.
  void UseFixture(const std::string& name) {
    for (const fs::directory_entry& entry :
         fs::directory_iterator(fs::path(ORVANE_TEST_DATA) / name)) {
      fs::copy_file(entry.path(), prog_ / entry.path().filename(),
                    fs::copy_options::overwrite_existing);
    }
  }
};
