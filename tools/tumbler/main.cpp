// TUMBLER: the mirror-flip screen saver (tumbler.h). A command tail, such
// as a setup switch, is ignored.
#include "platform/display.h"
#include "tools/tumbler/tumbler.h"

int main() {
  const int exit_code = RunTumbler();
  CloseDisplay();
  return exit_code;
}
