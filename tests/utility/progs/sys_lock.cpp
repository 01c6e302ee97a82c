// Holds a lock on a file (argument 1; argument 2 "r" for a read lock) until
// its standard input ends; prints "locked" once the lock is held.
#include <cstdio>
#include <cstring>

#include "yfile.h"

int main(int argc, char **argv) {
  if (argc < 2) return 2;
  FILE *fp = Yfile_create_lock(argv[1], argc > 2 && strcmp(argv[2], "r") == 0);
  if (argc <= 2) {
    fputs("holder data\n", fp);
    fflush(fp);
  }
  printf("locked\n");
  fflush(stdout);
  while (getchar() != EOF) {
  }
  fclose(fp);
  return 0;
}
