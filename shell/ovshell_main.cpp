// OVSHELL: the shell program.
#include "platform/dos.h"
#include "shell/startup.h"

int main(int argc, char** argv) {
  StartShell(CommandTail(argc, argv));
}
