/*
 * Gives a test its own directory tree on the host and the means to check what a program left there
 * or printed. SetUp builds the tree, names it in the environment and enters its work directory,
 * and TearDown deletes it again. Printed text travels from a CapturedOutput stream through Text
 * and can then be split by LinesOf.
 */
#pragma once
// A private drive C for the companion programs: C:\ is a fresh directory
// holding "work" (current at the start) and "temp" (TEMP).

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "tests/host_files.h"

namespace fs = std::filesystem;

inline std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    // An unterminated last line still counts, but a final CR LF adds no empty one: "a\r\nb" gives
    // a and b, "a\r\n" just a.
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

inline std::string FixtureText(const std::string& name) {
  return ReadHostFile(fs::path(ORVANE_TEST_DATA) / name);
}

// The names in a directory, sorted.
inline std::vector<std::string> NamesIn(const fs::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// What a program printed: its output stream is a temporary file.
class CapturedOutput {
 public:
  CapturedOutput() : file_(std::tmpfile()) {}
  ~CapturedOutput() { std::fclose(file_); }
  CapturedOutput(const CapturedOutput&) = delete;
  CapturedOutput& operator=(const CapturedOutput&) = delete;
  std::FILE* stream() { return file_; }
  std::string Text() {
    // A stream must be flushed or repositioned between writing and reading. Reading runs to the
    // end, so a later call returns the whole output again.
    std::fflush(file_);
    std::rewind(file_);
    std::string text;
    // An int keeps a 0xFF byte distinct from EOF.
    for (int c = std::fgetc(file_); c != EOF; c = std::fgetc(file_))
      text.push_back(static_cast<char>(c));
    return text;
  }

 private:
  std::FILE* file_;
};

class ToolsTest : public ::testing::Test {
 protected:
  fs::path root_;
  fs::path work_;
  fs::path temp_;

  void SetUp() override {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = "ovtools-" + std::string(info->test_suite_name()) + "-" + info->name() +
                       "-" + std::to_string(::getpid());
    for (char& c : name) {
      // Parameterised tests have names such as "Suite/0", whose slash would otherwise add a
      // directory level that TearDown leaves behind.
      if (c == '/') c = '_';
    }
    const char* base = std::getenv("TMPDIR");
    // An unset, empty or relative TMPDIR falls back to /tmp, so root_ is absolute.
    root_ = fs::path(base != nullptr && base[0] == '/' ? base : "/tmp") / name;
    // Process numbers recur, so an earlier run that was cut short may have left this directory.
    fs::remove_all(root_);
    work_ = root_ / "work";
    temp_ = root_ / "temp";
    fs::create_directories(work_);
    fs::create_directories(temp_);
    ::setenv("ORVANE_DRIVES", ("C=" + root_.string()).c_str(), 1);
    ::setenv("TEMP", temp_.c_str(), 1);
    ResetDosState();
    LoadDriveMap();
    ASSERT_EQ(ChangeDrive('C'), DosError::kNone);
    ASSERT_EQ(ChangeDirectory("C:\\work"), DosError::kNone);
  }

  void TearDown() override {
    ResetDosState();
    std::error_code ignored;
    // The error_code overload reports a failed deletion without throwing.
    fs::remove_all(root_, ignored);
  }
};
