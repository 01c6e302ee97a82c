// Prints wrapped messages for the wrapping tests.  With "pty" as the first
// argument standard error is a terminal, so LINES/COLUMNS apply.  Every
// message goes to standard output; each case ends with a line "==".
//   plain TEXT | error TEXT | prefixline TEXT | flush TEXT | warn TEXT
//   column TEXT (Ywinsize_print: to standard error)
#include <pty.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "ymessage.h"

namespace {
void to_stdout(const char *text, int, void *) { fputs(text, stdout); }
}  // namespace

int main(int argc, char **argv) {
  int i = 1;
  if (i < argc && strcmp(argv[i], "pty") == 0) {
    int master, slave;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return 2;
    dup2(slave, STDERR_FILENO);
    ++i;
  }
  Ymessage_func(to_stdout, YMSGHOOK_STREAM, nullptr, 0);
  for (; i + 1 < argc; i += 2) {
    std::string kind = argv[i];
    const char *text = argv[i + 1];
    if (kind == "plain") Ymessage_print3(YMSG_PLAIN, nullptr, "%s", text);
    if (kind == "error") Ymessage_print3(YMSG_ERROR, "help", "%s", text);
    if (kind == "prefixline") Ymessage_print3(YMSG_ERROR | YMSG_PREFIXLINE, "help", "%s", text);
    if (kind == "flush") Ymessage_print3(YMSG_PLAIN | YMSG_NOMARGIN | YMSG_NOINDENT, nullptr, "%s", text);
    if (kind == "column") Ywinsize_print(text);
    if (kind == "warn") Ymessage_print3(YMSG_WARNING | YMSG_URGENT, "w", "%s", text);
    printf("==\n");
  }
  printf("errors %d warnings %d\n", Ymessage_get_errorcount(), Ymessage_get_warncount());
  return 0;
}
