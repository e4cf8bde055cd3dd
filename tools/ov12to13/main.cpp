// OV12TO13: converts an "orvane.ini" of version 11 or 12 (ov12to13.h).
#include <cstdio>

#include "platform/dos.h"
#include "tools/ov12to13/ov12to13.h"

int main(int argc, char** argv) {
  return RunOv12To13(CommandTail(argc, argv), stdin, stdout);
}
