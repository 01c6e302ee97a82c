// Writes facts about its own process to the file named by argument 1:
// process and group ids, umask, which of the descriptors 0 to 2 lie on
// /dev/null, and whether the descriptor given as argument 2 is open.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

static bool on_dev_null(int fd) {
  struct stat st, null;
  return fstat(fd, &st) == 0 && stat("/dev/null", &null) == 0 && st.st_rdev == null.st_rdev &&
         S_ISCHR(st.st_mode);
}

int main(int argc, char **argv) {
  if (argc < 3) return 2;
  mode_t mask = umask(0);
  // Probed before the report file takes the lowest free descriptor.
  bool probe_open = fcntl(atoi(argv[2]), F_GETFD) != -1;
  FILE *out = fopen(argv[1], "w");
  if (!out) return 3;
  fprintf(out, "pid %d\npgid %d\numask %03o\nnull %d%d%d\nprobe %d\n", (int)getpid(), (int)getpgid(0),
          (unsigned)mask, on_dev_null(0), on_dev_null(1), on_dev_null(2), probe_open);
  fclose(out);
  return 0;
}
