// CONVERT: turns the old association list into an association store
// (convert.h).
#include <cstdio>

#include "platform/console.h"
#include "platform/dos.h"
#include "tools/convert/convert.h"

int main(int argc, char** argv) {
  return RunConvert(CommandTail(argc, argv), &ReadConsoleKey, stdout);
}
