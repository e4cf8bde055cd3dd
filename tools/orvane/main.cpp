/*
 * Passes the arguments unchanged to RunStartCommand and exits with its result.
 */
#include "tools/orvane/start_command.h"

int main(int argc, char** argv) {
  return RunStartCommand(argc, argv);
}
