// OVSHELL: the shell program.
#include "platform/dos.h"
#include "shell/quickbuttons.h"
#include "shell/startup.h"

int main(int argc, char** argv) {
  RegisterQuickButtons();
  StartShell(CommandTail(argc, argv));
}
