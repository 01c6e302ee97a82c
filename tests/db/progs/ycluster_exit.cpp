// Reads a cluster file by cluster (flag 1) or by member (flag 0) and prints
// one line per record; the reader ends the program itself on a broken file.
#include <cstdio>
#include <cstdlib>

#include "native.h"
#include "ymessage.h"

int main(int argc, char **argv) {
  if (argc != 3) return 2;
  Ymessage_mode(YMSGMODE_NORMAL | YMSGMODE_FLUSH);
  FILE *fp = fopen(argv[1], "r");
  if (!fp) return 2;
  int by_cluster = atoi(argv[2]);
  YRBTREE *tree = Ycluster_read(fp, by_cluster);
  fclose(fp);
  for (void *r = tree ? Yrbtree_enumerate(tree, 1) : nullptr; r; r = Yrbtree_enumerate(tree, 0)) {
    if (by_cluster) {
      auto *c = static_cast<YCLUSTER *>(r);
      printf("cluster %s", c->name);
      for (int i = 0; i < c->count; i++) printf(" %s", c->members[i] ? c->members[i] : "-");
      printf("\n");
    } else {
      auto *m = static_cast<YCLUSTER_MEMBER *>(r);
      printf("member %s %s\n", m->member, m->cluster);
    }
  }
  printf(tree ? "done\n" : "none\n");
  Ycluster_free(tree);
  return 0;
}
