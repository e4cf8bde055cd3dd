#pragma once
// CONVERT, the association-list converter: a text-mode program that turns
// "assoc.dat" (with its icons in "AssocIco.dat") into the association store
// "newassoc.dat" in the old record form, which the shell takes over when it
// starts with a configuration from before version 18.1 (as OV12TO13 leaves
// it).
//
// The files are those of the current directory, or all of the directory the
// command tail names: "assoc.dat", "AssocIco.dat", "newassoc.dat" and the
// "orvane.ini" beside them. Every record is looked at and reported
// ("Converted ..." or "Skipped ..."); a partial last record is left out and
// reported. The store is written into a new file and renamed into place
// only at the end, an existing one kept as "newassoc.dat.old"; when anything
// fails nothing has changed and the program says so. Nothing else is
// written.
//
// Exit codes: 0 done (also when ASSOC.DAT is missing or the user answers
// No); 1 refused because the "orvane.ini" beside the files is of version
// 18.1 or later; 2 a file could not be read or written.

#include <cstdio>
#include <string_view>

inline constexpr int kConvertRefused = 1;
inline constexpr int kConvertFileError = 2;
// The version from which the shell no longer takes over old records.
inline constexpr double kCurrentStoreVersion = 18.1;

// Reads one key without echo; -1 at the end of the input.
using KeyReader = int (*)();

// The whole program: the directory is the command tail (empty: the current
// directory); messages go to `out`.
int RunConvert(std::string_view command_tail, KeyReader read_key, std::FILE* out);
