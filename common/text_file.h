#pragma once
// The text-file conventions shared by "orvane.ini", "graphics.ini", the menu
// files, the resume file and most list files:
// - lines end with CR LF (a lone LF is accepted when reading);
// - an item runs to the next comma or line end; leading blanks are skipped
//   and trailing blanks dropped; an item that starts with a double quote runs
//   to the closing quote, and the rest up to the comma or line end is skipped;
// - whole numbers are written " 5 " and "-1 ", reals in their shortest form;
// - a number item whose text is not a number reads as 0.

#include <string>
#include <string_view>

#include "platform/dos_error.h"

// Reads a text held in memory by line and by item.
struct TextReader {
  std::string text;
  size_t position = 0;
};

// Loads a whole file (ReadWholeFile) into a reader.
Result<TextReader> OpenTextFile(std::string_view dos_name);
TextReader TextReaderOf(std::string text);

bool AtEnd(const TextReader& reader);
std::string ReadLine(TextReader& reader);
std::string ReadItem(TextReader& reader);
long ReadNumberItem(TextReader& reader);
double ReadRealItem(TextReader& reader);
long NumberFromText(std::string_view text);  // 0 when not a number
double RealFromText(std::string_view text);

// Builds a text file in memory and writes it atomically.
struct TextWriter {
  std::string text;
};
// A value followed by CR LF. A value with a comma (and no double quote) is
// written in double quotes so that reading by item gives it back whole.
void WriteLine(TextWriter& writer, std::string_view value);
// A value inside a line, followed by ",".
void WriteItem(TextWriter& writer, std::string_view value);
void WriteLastItem(TextWriter& writer, std::string_view value);  // followed by CR LF
std::string NumberText(long value);                              // " 5 ", "-1 "
std::string RealText(double value);                              // " 1 ", " 2.5 "
void WriteNumberLine(TextWriter& writer, long value);
// Text as it must stand in an item: quoted when it holds a comma.
std::string ItemText(std::string_view value);
DosError SaveTextFile(const TextWriter& writer, std::string_view dos_name);
