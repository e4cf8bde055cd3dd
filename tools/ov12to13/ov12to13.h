#pragma once
// OV12TO13, the configuration converter: a text-mode program that converts
// an "orvane.ini" of version 11 or 12 into the version-13 layout.
//
// The file is never destroyed: a copy of the old file is kept beside it
// (the name with ".v" and the old version, "orvane.ini.v12"), the new text is
// written into a new file beside it and renamed over it in one step. When
// anything fails the file is as it was and the program says so.
//
// Exit codes: 0 converted, or a file of version 13 or later left alone;
// 1 the file does not exist; 2 the file is no configuration, or it could not
// be read or replaced.

#include <cstdio>
#include <string_view>

inline constexpr int kOv12To13NotFound = 1;
inline constexpr int kOv12To13FileError = 2;

// The whole program: the file name is the command tail, or is typed at the
// prompt (read from `in`); messages go to `out`.
int RunOv12To13(std::string_view command_tail, std::FILE* in, std::FILE* out);
