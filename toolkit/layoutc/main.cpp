// The layout compiler: turns a readable layout description into the layout
// file the toolkit loads, and back.
//   layoutc compile IN.lay OUT.ovl
//   layoutc describe IN.ovl        (the description on standard output)
// Errors are written as "FILE:LINE: why" and end with exit code 1.

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "toolkit/layoutc/layout_description.h"
#include "toolkit/overlays.h"

namespace {

bool ReadHostFile(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  text = buffer.str();
  return true;
}

bool WriteHostFile(const std::string& path, const std::string& text) {
  std::string temporary = path + ".part";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out || !out.write(text.data(), std::streamsize(text.size()))) return false;
  }
  std::error_code error;
  std::filesystem::rename(temporary, path, error);
  return !error;
}

int Usage() {
  std::cerr << "usage: layoutc compile IN.lay OUT.ovl\n"
               "       layoutc describe IN.ovl\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  std::string command = argv[1], input = argv[2];
  std::string text;
  if (!ReadHostFile(input, text)) {
    std::cerr << input << ": cannot be read\n";
    return 1;
  }
  std::string message;
  if (command == "compile" && argc == 4) {
    Result<Overlay> layout = CompileLayoutDescription(text, &message);
    if (!layout.ok()) {
      std::cerr << input << ":" << message.substr(message.find(' ') + 1) << "\n";
      return 1;
    }
    if (!WriteHostFile(argv[3], LayoutText(layout.value))) {
      std::cerr << argv[3] << ": cannot be written\n";
      return 1;
    }
    return 0;
  }
  if (command == "describe" && argc == 3) {
    Result<Overlay> layout = ParseLayoutText(text, &message);
    if (!layout.ok()) {
      std::cerr << input << ":" << message.substr(message.find(' ') + 1) << "\n";
      return 1;
    }
    std::cout << DescribeLayout(layout.value);
    return 0;
  }
  return Usage();
}
