#pragma once
// The text-file conventions shared by "orvane.ini", "graphics.ini", the menu
// files, the resume file and most list files.
//
// Reading
// - A line is everything up to CR LF. A lone LF also ends a line, and so does
//   a CR that is the last character of the text; a final line without a line
//   end is still a line.
// - An item: leading spaces are skipped. An item that starts with a double
//   quote runs to the closing quote on the same line (the quote is dropped and
//   the rest up to the next comma or line end is skipped); a quote with no
//   closing quote runs to the end of its line, never further. Any other item
//   runs to the next comma or line end, trailing spaces dropped. The comma or
//   line end that ends the item is consumed; an empty line yields an empty
//   item.
// - A number item is the leading number of the item's text, as DOS VAL reads
//   it ("12abc" is 12, " -3" is -3); text that does not start with a number
//   reads as 0.
//
// Writing
// - Lines end with CR LF. Whole numbers are written " 5 " and "-1 "; reals in
//   their shortest decimal form (" 1 ", " 2.5 ", " 18.6 ").
// - No value is written with a CR or LF in it: both are dropped, since a line
//   end would start lines of its own and a CR at the end of a value reads
//   back as the end of its line.
// - Values read by whole line are otherwise written as they are (WriteLine).
// - Values read by item are written through ItemText (WriteItem,
//   WriteLastItem, WriteItemLine): a value that holds a comma, or starts or
//   ends with a space, and has no double quote is put in double quotes so
//   that reading by item gives it back whole.

#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_error.h"

// Reads a text held in memory by line and by item.
struct TextReader {
  std::string text;
  size_t position = 0;
};

// Loads a whole file (ReadWholeFile) into a reader; files over max_bytes are
// refused with kPathFileAccess.
Result<TextReader> OpenTextFile(std::string_view dos_name, size_t max_bytes = 16u << 20);
TextReader TextReaderOf(std::string text);

bool AtEnd(const TextReader& reader);
// The next line without its line end; "" at the end of the text.
std::string ReadLine(TextReader& reader);
// The next item; "" at the end of the text.
std::string ReadItem(TextReader& reader);
long ReadNumberItem(TextReader& reader);
double ReadRealItem(TextReader& reader);
long NumberFromText(std::string_view text);  // leading whole number, 0 when none
double RealFromText(std::string_view text);  // leading decimal number, 0 when none
// The items of one line read as a whole line, in order, as ReadItem reads
// them. Every comma outside a quoted item ends one item, so "a," gives "a" and
// "", and an empty line gives one empty item.
std::vector<std::string> SplitItems(std::string_view line);

// Builds a text file in memory and writes it atomically.
struct TextWriter {
  std::string text;
};
// A value read back by whole line: its characters as they are (CR and LF
// dropped), then CR LF.
void WriteLine(TextWriter& writer, std::string_view value);
// An item value alone on its line: ItemText(value), then CR LF.
void WriteItemLine(TextWriter& writer, std::string_view value);
// An item value inside a line: ItemText(value), then ",".
void WriteItem(TextWriter& writer, std::string_view value);
// The last item value of a line: ItemText(value), then CR LF.
void WriteLastItem(TextWriter& writer, std::string_view value);
std::string NumberText(long value);                    // " 5 ", "-1 "
std::string RealText(double value);                    // " 1 ", " 2.5 ", "-0.25 "
void WriteNumberLine(TextWriter& writer, long value);  // NumberText, then CR LF
void WriteNumberItem(TextWriter& writer, long value);  // NumberText, then ","
// Text as it must stand in an item, CR and LF dropped: in double quotes when
// it holds a comma or starts or ends with a space and has no double quote;
// otherwise as it is.
std::string ItemText(std::string_view value);
// True when reading by item gives the value back exactly after ItemText: no
// CR or LF, no leading double quote, and not both a comma and a double quote
// (nor a double quote together with leading or trailing spaces). Editors
// refuse other values before anything is written.
bool CanStoreAsItem(std::string_view value);
// Writes the text through WriteFileAtomic: the old file stays as it was when
// anything fails.
DosError SaveTextFile(const TextWriter& writer, std::string_view dos_name);
