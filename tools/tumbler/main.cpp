// The mirror-flip screen saver. Only the usage text is in place so far.
#include <cstdio>

int main() {
  std::printf("Usage: tumbler  (screen saver, started by the shell when you are idle)\n");
  return 0;
}
