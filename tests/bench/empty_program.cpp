// A plain program that does nothing: what starting any program costs, for
// comparison with the shell's restart.
int main() {
  return 0;
}
