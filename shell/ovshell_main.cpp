// OVSHELL: the shell program.
#include "editors/addtomenu.h"
#include "editors/menuedit.h"
#include "fileman/window.h"
#include "platform/dos.h"
#include "shell/startup.h"

int main(int argc, char** argv) {
  RegisterFileManager();
  RegisterMenuEditor();
  RegisterAddToMenu();
  StartShell(CommandTail(argc, argv));
}
