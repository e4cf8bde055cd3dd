// OVSHELL: the shell program.
#include "fileman/window.h"
#include "platform/dos.h"
#include "shell/startup.h"

int main(int argc, char** argv) {
  RegisterFileManager();
  StartShell(CommandTail(argc, argv));
}
