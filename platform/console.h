#pragma once
// The terminal a text-mode program was started from (the companion programs
// print their lines on it and read their answers from it).

// One key typed at the terminal, read without echo: for the read the
// terminal takes keys one at a time without showing them, and is set back
// afterwards. When standard input is no terminal, its next byte. -1 at the
// end of the input.
int ReadConsoleKey();
