// Reads a RULES section as a child: `rules_read FILE` parses it and exits
// with the parse result; `rules_read -par FILE ID` opens it as the parameter
// file of program ID and prints each line it hands out, as
// "<line>|<words joined by blanks>|<on>|<all>".
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "native.h"
#include "ylex.h"
#include "yprogram.h"

int main(int argc, char **argv) {
  if (argc == 4 && !strcmp(argv[1], "-par")) {
    YLEX *handle = Yreadpar_init(argv[2], atoi(argv[3]), YREADPAR_WHOLE_NAME);
    if (!handle) Yprogram_exit(2);
    char *line;
    int number, count, on, all;
    while (char **words = Yreadpar_next(handle, &line, &number, &count, &on, &all)) {
      printf("%d|", number);
      for (int i = 0; i < count; ++i) printf(i ? " %s" : "%s", words[i]);
      printf("|%d|%d\n", on, all);
    }
    fflush(stdout);
    return 0;
  }
  if (argc != 2) return 2;
  FILE *fp = fopen(argv[1], "r");
  if (!fp) return 2;
  YLEX *lexer = Yrules_read(fp, argv[1], 0);
  int error = lexer ? lexer->error : 2;
  fflush(stdout);
  return error;
}
