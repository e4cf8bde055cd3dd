// OVSHELL: the shell program.
#include "editors/menuedit.h"
#include "platform/dos.h"
#include "shell/startup.h"

int main(int argc, char** argv) {
  RegisterMenuEditor();
  StartShell(CommandTail(argc, argv));
}
