#include "common/text_file.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <limits>
#include <utility>

#include "platform/dos.h"

namespace {

// Length of the line end at position p: 2 for CR LF, 1 for a lone LF or for a
// CR that ends the text, 0 when no line ends here.
size_t LineEndLength(std::string_view text, size_t p) {
  if (p >= text.size()) return 0;
  if (text[p] == '\n') return 1;
  if (text[p] == '\r') {
    // A CR followed by other text is an ordinary character, so A CR B stays one line.
    if (p + 1 < text.size() && text[p + 1] == '\n') return 2;
    if (p + 1 == text.size()) return 1;
  }
  return 0;
}

enum class ItemEnd : uint8_t { kComma, kLineEnd, kTextEnd };

// Reads one item from text at position, moving position past the comma or
// line end that ends it.
std::string ReadItemAt(std::string_view text, size_t& position, ItemEnd& end) {
  size_t p = position;
  while (p < text.size() && text[p] == ' ')
    ++p;
  std::string item;
  if (p < text.size() && text[p] == '"') {
    ++p;
    size_t start = p;
    // Commas and blanks inside the quotes are kept; stopping at a line end keeps a missing closing
    // quote from swallowing the next lines.
    while (p < text.size() && text[p] != '"' && LineEndLength(text, p) == 0)
      ++p;
    item.assign(text.substr(start, p - start));
    if (p < text.size() && text[p] == '"') ++p;
    // The rest up to the next comma or line end is skipped.
    while (p < text.size() && text[p] != ',' && LineEndLength(text, p) == 0)
      ++p;
  } else {
    size_t start = p;
    while (p < text.size() && text[p] != ',' && LineEndLength(text, p) == 0)
      ++p;
    size_t stop = p;
    while (stop > start && text[stop - 1] == ' ')
      --stop;
    item.assign(text.substr(start, stop - start));
  }
  // A comma as the last character still reports kComma: for "a," position then equals the text
  // size, and SplitItems makes one more pass for the empty item.
  if (p >= text.size()) {
    end = ItemEnd::kTextEnd;
  } else if (text[p] == ',') {
    end = ItemEnd::kComma;
    ++p;
  } else {
    end = ItemEnd::kLineEnd;
    p += LineEndLength(text, p);
  }
  position = p;
  return item;
}

// Length of the leading decimal number of text (after the blanks at p):
// sign, digits, an optional fraction and, when allow_real, an exponent.
// Returns the start and length of the digits part; 0 length when none.
struct NumberSpan {
  // The span leaves out the sign, which is held in negative, because std::from_chars accepts no
  // plus sign.
  size_t start = 0;
  size_t length = 0;
  bool negative = false;
};

NumberSpan LeadingNumber(std::string_view text, bool allow_real) {
  NumberSpan span;
  size_t p = 0;
  while (p < text.size() && (text[p] == ' ' || text[p] == '\t'))
    ++p;
  if (p < text.size() && (text[p] == '-' || text[p] == '+')) {
    span.negative = text[p] == '-';
    ++p;
  }
  auto is_digit = [&](size_t i) { return i < text.size() && text[i] >= '0' && text[i] <= '9'; };
  size_t start = p;
  size_t digits = 0;
  while (is_digit(p))
    ++p, ++digits;
  if (allow_real && p < text.size() && text[p] == '.') {
    size_t q = p + 1;
    size_t fraction = 0;
    while (is_digit(q))
      ++q, ++fraction;
    // A lone point is no number, while "5." and ".5" each have one digit and are taken.
    if (digits + fraction > 0) {
      p = q;
      digits += fraction;
    }
  }
  if (digits == 0) return span;
  if (allow_real && p < text.size() &&
      (text[p] == 'e' || text[p] == 'E' || text[p] == 'd' || text[p] == 'D')) {
    size_t q = p + 1;
    if (q < text.size() && (text[q] == '-' || text[q] == '+')) ++q;
    // The exponent counts only with a digit after it: "2e+" gives the span "2", "2e+3" all four
    // characters.
    if (is_digit(q)) {
      while (is_digit(q))
        ++q;
      p = q;
    }
  }
  span.start = start;
  span.length = p - start;
  return span;
}

// The value without its CR and LF characters. A line end inside a value
// would start lines of its own, and a CR at the end of a value reads back as
// the end of its line, so neither is ever written.
std::string WithoutLineEnds(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (char c : value) {
    if (c != '\r' && c != '\n') out.push_back(c);
  }
  return out;
}

}  // namespace

Result<TextReader> OpenTextFile(std::string_view dos_name, size_t max_bytes) {
  Result<std::string> bytes = ReadWholeFile(dos_name, max_bytes);
  if (!bytes.ok()) return Result<TextReader>::Fail(bytes.error);
  return Result<TextReader>{TextReaderOf(std::move(bytes.value)), DosError::kNone};
}

TextReader TextReaderOf(std::string text) {
  return TextReader{std::move(text), 0};
}

bool AtEnd(const TextReader& reader) {
  return reader.position >= reader.text.size();
}

std::string ReadLine(TextReader& reader) {
  std::string_view text = reader.text;
  size_t p = reader.position;
  size_t start = p;
  while (p < text.size() && LineEndLength(text, p) == 0)
    ++p;
  std::string line(text.substr(start, p - start));
  // LineEndLength gives 0 at the end of the text, so position stops at text.size().
  reader.position = p + LineEndLength(text, p);
  return line;
}

std::string ReadItem(TextReader& reader) {
  if (AtEnd(reader)) return {};
  // How the item ended is dropped, so a caller that needs to know where a line stops can use
  // ReadLine and SplitItems instead.
  ItemEnd end;
  return ReadItemAt(reader.text, reader.position, end);
}

long ReadNumberItem(TextReader& reader) {
  return NumberFromText(ReadItem(reader));
}

double ReadRealItem(TextReader& reader) {
  return RealFromText(ReadItem(reader));
}

long NumberFromText(std::string_view text) {
  NumberSpan span = LeadingNumber(text, false);
  if (span.length == 0) return 0;
  // Read without its sign and compared with LONG_MAX before the cast. The magnitude of LONG_MIN is
  // one above LONG_MAX, so it takes the limit branch and still gives LONG_MIN.
  unsigned long long magnitude = 0;
  const char* first = text.data() + span.start;
  auto [ptr, ec] = std::from_chars(first, first + span.length, magnitude);
  (void)ptr;
  // Numbers beyond the range of long are held at its ends.
  if (ec == std::errc::result_out_of_range ||
      magnitude > static_cast<unsigned long long>(LONG_MAX)) {
    return span.negative ? LONG_MIN : LONG_MAX;
  }
  long value = static_cast<long>(magnitude);
  return span.negative ? -value : value;
}

double RealFromText(std::string_view text) {
  NumberSpan span = LeadingNumber(text, true);
  if (span.length == 0) return 0;
  std::string digits(text.substr(span.start, span.length));
  for (char& c : digits) {
    // std::from_chars does not know d as an exponent letter, so "1D3" becomes "1e3", read as 1000.
    if (c == 'd' || c == 'D') c = 'e';
  }
  double value = 0;
  auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  (void)ptr;
  if (ec == std::errc::result_out_of_range) {
    // Underflow reads as 0; overflow is held at the largest finite value.
    value = std::fabs(value) < 1 ? 0.0 : std::numeric_limits<double>::max();
  } else if (ec != std::errc()) {
    return 0;
  }
  return span.negative ? -value : value;
}

std::vector<std::string> SplitItems(std::string_view line) {
  std::vector<std::string> items;
  size_t position = 0;
  ItemEnd end = ItemEnd::kComma;
  // Runs at least once, which gives the empty line its one item; "a,b" makes two passes, ended by
  // kComma and kTextEnd.
  do {
    items.push_back(ReadItemAt(line, position, end));
  } while (end == ItemEnd::kComma);
  return items;
}

void WriteLine(TextWriter& writer, std::string_view value) {
  writer.text.append(WithoutLineEnds(value));
  writer.text.append("\r\n");
}

void WriteItemLine(TextWriter& writer, std::string_view value) {
  writer.text.append(ItemText(value));
  writer.text.append("\r\n");
}

void WriteItem(TextWriter& writer, std::string_view value) {
  writer.text.append(ItemText(value));
  writer.text.push_back(',');
}

void WriteLastItem(TextWriter& writer, std::string_view value) {
  WriteItemLine(writer, value);
}

std::string NumberText(long value) {
  std::string digits = std::to_string(value);
  // A blank stands where the minus sign would be.
  return value < 0 ? digits + " " : " " + digits + " ";
}

std::string RealText(double value) {
  // Infinity and NaN have no form that RealFromText could read, so they are written as zero, as is
  // negative zero.
  if (!std::isfinite(value) || value == 0) return " 0 ";
  char buffer[400];
  std::to_chars_result result;
  // Fixed notation while it stays readable; the shortest form beyond.
  if (std::fabs(value) < 1e15 && std::fabs(value) >= 1e-6) {
    // Without a precision, to_chars writes the fewest digits that read back to the same double:
    // 18.6, not a long tail.
    result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  } else {
    result = std::to_chars(buffer, buffer + sizeof buffer, value);
  }
  std::string digits(buffer, result.ptr);
  return value < 0 ? digits + " " : " " + digits + " ";
}

void WriteNumberLine(TextWriter& writer, long value) {
  WriteLine(writer, NumberText(value));
}

void WriteNumberItem(TextWriter& writer, long value) {
  writer.text.append(NumberText(value));
  writer.text.push_back(',');
}

std::string ItemText(std::string_view text) {
  const std::string stored = WithoutLineEnds(text);
  const std::string_view value = stored;
  if (value.find('"') != std::string_view::npos) return stored;
  bool needs_quotes = value.find(',') != std::string_view::npos ||
                      (!value.empty() && (value.front() == ' ' || value.back() == ' '));
  if (!needs_quotes) return stored;
  std::string quoted;
  quoted.reserve(value.size() + 2);
  quoted.push_back('"');
  quoted.append(value);
  quoted.push_back('"');
  return quoted;
}

bool CanStoreAsItem(std::string_view value) {
  if (value.find_first_of("\r\n") != std::string_view::npos) return false;
  if (value.find('"') == std::string_view::npos) return true;
  // front() is valid here, since a quote was found and the value is not empty.
  if (value.front() == '"') return false;
  if (value.find(',') != std::string_view::npos) return false;
  return value.front() != ' ' && value.back() != ' ';
}

DosError SaveTextFile(const TextWriter& writer, std::string_view dos_name) {
  return WriteFileAtomic(dos_name, writer.text);
}
