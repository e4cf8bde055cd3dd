// The File Manager's directory listing.
#include "fileman/listing.h"

#include <algorithm>
#include <cstdio>

FileListState g_filelist;

void ResetFileListState() {
  auto show_status = g_filelist.show_status;
  g_filelist = FileListState{};
  g_filelist.show_status = show_status;
}

namespace {

char LowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

// ---- Names and texts -------------------------------------------------------------

int CompareListedNames(std::string_view a, std::string_view b) {
  // As blank-padded lower-case strings: a missing character counts as a blank.
  size_t length = std::max(a.size(), b.size());
  for (size_t i = 0; i < length; ++i) {
    unsigned char x = static_cast<unsigned char>(i < a.size() ? LowerAscii(a[i]) : ' ');
    unsigned char y = static_cast<unsigned char>(i < b.size() ? LowerAscii(b[i]) : ' ');
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

std::string ShownName(std::string_view host_name) {
  constexpr size_t kField = 80;
  std::string shown;
  size_t i = 0;
  while (i < host_name.size()) {
    unsigned char byte = static_cast<unsigned char>(host_name[i]);
    if (byte >= 0x20 && byte < 0x7f) {
      shown += static_cast<char>(byte);
      ++i;
      continue;
    }
    // One "?" for each character the fonts cannot draw: a control character,
    // a whole UTF-8 sequence, or a stray byte.
    size_t length = 1;
    if (byte >= 0xc2 && byte <= 0xf4) {
      size_t want = byte >= 0xf0 ? 4 : byte >= 0xe0 ? 3 : 2;
      size_t k = 1;
      while (k < want && i + k < host_name.size() &&
             (static_cast<unsigned char>(host_name[i + k]) & 0xc0) == 0x80)
        ++k;
      if (k == want) length = want;
    }
    shown += '?';
    i += length;
  }
  if (shown.size() > kField) {
    shown.resize(kField - 1);
    shown += '~';
  }
  return shown;
}

std::string DateTextOf(uint16_t dos_date) {
  int day = dos_date & 0x1f;
  int month = (dos_date >> 5) & 0x0f;
  int year = 1980 + (dos_date >> 9);
  if (dos_date == 0 || day < 1 || day > 31 || month < 1 || month > 12) return {};
  char text[16];
  std::snprintf(text, sizeof text, "%02d-%02d-%02d", month, day, year % 100);
  return text;
}

std::string GroupedNumber(int64_t value) {
  bool negative = value < 0;
  uint64_t magnitude = negative ? ~static_cast<uint64_t>(value) + 1 : static_cast<uint64_t>(value);
  std::string digits = std::to_string(magnitude);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return negative ? "-" + out : out;
}

std::string StatusLineText(const StatusFigures& figures) {
  if (!figures.free_known) return std::string(kDiskErrorStatus);
  if (figures.marked <= 0) {
    std::string text = GroupedNumber(figures.entries) + " file(s)  ";
    if (!figures.quick_listing) text += GroupedNumber(figures.total_bytes) + " bytes  ";
    return text + GroupedNumber(figures.free_bytes) + " bytes free";
  }
  std::string text = GroupedNumber(figures.marked) + " selected";
  if (!figures.quick_listing) text += "  " + GroupedNumber(figures.selected_bytes) + " bytes";
  return text;
}
