// Parses its command line with the router-shaped table and prints the result
// and the settings, so tests can run the parse under a terminal or watch it
// end the program.
#include <cstdio>

#include "args_table.h"

int main(int, char **argv) {
  RouterArgs args;
  int r = Yparseargs(argv, args.table.data());
  printf("rc=%d %s\n", r, args.summary().c_str());
  return r;
}
