#pragma once
// Pictures and text of the display for scripts, tests and tools.

#include <string>

// Writes the surface (without the pointer) as an 8-bit palette PNG with the
// 16-colour palette. The file is written beside its final name and renamed
// into place, so a reader never sees half a picture. False on any failure.
bool WriteSurfacePng(const std::string& host_path);

// Writes the text cells as lines ended by "\n": 30 rows in graphics mode, 25
// in text mode, trailing blanks trimmed. Code 0 is a blank; every other code
// is written as the UTF-8 form of its code page 437 character (the graphic
// symbols for 1-31 and 127). Written atomically like the picture.
bool WriteTextDump(const std::string& host_path);
