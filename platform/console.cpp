/*
 * Takes standard input out of line mode for one read, so a byte arrives without Enter.
 */
#include "platform/console.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>

int ReadConsoleKey() {
  termios saved{};
  const bool terminal = isatty(STDIN_FILENO) == 1 && tcgetattr(STDIN_FILENO, &saved) == 0;
  if (terminal) {
    termios raw = saved;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw);
  }
  unsigned char byte = 0;
  ssize_t got = 0;
  // A read interrupted by a signal is repeated, so -1 means end of input or an error.
  do {
    got = read(STDIN_FILENO, &byte, 1);
  } while (got < 0 && errno == EINTR);
  if (terminal) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
  return got == 1 ? byte : -1;
}
