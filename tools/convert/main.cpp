// Association-list converter: turns "assoc.dat" in the current directory into
// the current association store. Only the usage text is in place so far.
#include <cstdio>

int main() {
  std::printf("Usage: convert  (converts assoc.dat in the current directory)\n");
  return 0;
}
