// Configuration converter: reads an "orvane.ini" of version 1.2 and writes it
// in the current form. Only the usage text is in place so far.
#include <cstdio>

int main() {
  std::printf("Usage: ov12to13 [OLD-INI-FILE]  (converts an old orvane.ini to the current form)\n");
  return 0;
}
