// Reads one file with one reader and prints "result <n>" with the reader's
// answer made into 0 (read well) or 1 (failed, the abort flag included);
// readers that end the program on a bad file do so themselves.
#include <cstdio>
#include <cstring>
#include <string>

#include "constraints.h"
#include "def.h"
#include "native.h"
#include "rules.h"
#include "structure.h"
#include "ylex.h"
#include "ymessage.h"

namespace {

YSTRUCTURE_FUNCS hooksS{};

int read_with(const std::string &reader, const char *path, const char *data_dir) {
  if (reader == "block") return Yblk_read(path);
  if (reader == "constraints") return ICreadcons(path, CONS_APPLY, CONS_ALL_KINDS, nullptr, 0);
  if (reader == "def") return Ydef_read(path, 0, 1);
  if (reader == "wiring") return Ywiring_read(path, 0, 0);
  if (reader == "library") return Zaze_read(path, &hooksS);
  if (reader == "circuit") {
    std::string lib = std::string(data_dir) + "/native/basic.lib";
    if (Zaze_read(lib.c_str(), &hooksS) != 0) return 2;
    return Yckt_read(path);
  }
  if (reader == "par") {
    YLEX *handle = Yreadpar_init(path, YPROGRAM_ALL, YREADPAR_WHOLE_NAME);
    if (!handle) return 1;
    Yreadpar_free_tree(Yreadpar_file(handle));
    return 0;
  }
  if (reader == "rules") {
    FILE *fp = fopen(path, "r");
    if (!fp) return 1;
    YLEX *lexer = Yrules_read(fp, path, 0);
    int result = !lexer || lexer->error;
    fclose(fp);
    return result;
  }
  if (reader == "cluster") {
    FILE *fp = fopen(path, "r");
    if (!fp) return 1;
    YRBTREE *tree = Ycluster_read(fp, 1);
    fclose(fp);
    if (!tree) return 1;
    Ycluster_free(tree);
    return 0;
  }
  return 2;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 4) return 2;
  Ymessage_mode(YMSGMODE_NORMAL | YMSGMODE_FLUSH);
  int result = read_with(argv[1], argv[2], argv[3]);
  printf("result %d\n", result != 0 || Ystructure_abortG ? 1 : 0);
  return 0;
}
