/*
 * Builds candidate names from the current directory, then from the PATH entries, and returns the
 * first for which FileExists holds.
 */
#include "common/search_path.h"

#include "platform/dos.h"

std::string FindFileOnPath(std::string_view name) {
  std::string wanted(name);
  if (wanted.empty() || wanted.front() != '\\') wanted.insert(wanted.begin(), '\\');

  std::string here = CurrentDirectory();
  if (!here.empty() && here.back() == '\\') here.pop_back();
  if (FileExists(here + wanted)) return here + wanted;

  std::string path = GetEnvironment("PATH");
  size_t start = 0;
  // Empty entries count towards the limit too; after the last entry start is path.size() + 1,
  // which ends the loop.
  for (int tried = 0; tried < kMaxSearchPathDirectories && start <= path.size(); ++tried) {
    size_t end = path.find(';', start);
    if (end == std::string::npos) end = path.size();
    std::string directory = path.substr(start, end - start);
    start = end + 1;
    if (directory.empty()) continue;
    if (directory.back() == '\\') directory.pop_back();
    if (FileExists(directory + wanted)) return directory + wanted;
  }
  return {};
}
