// The block file reader and the row writer.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "testsupport.h"
#include "yblk.h"
#include "yscale.h"
#include "ystructure.h"

namespace {
const std::string kNative = std::string(TEST_DATA_DIR) + "/native/";

std::string written(void (*writer)(FILE *)) {
  ztest::TempDir dir;
  std::string path = dir.file("out");
  FILE *fp = fopen(path.c_str(), "w");
  writer(fp);
  fclose(fp);
  return ztest::read_file(path);
}
}  // namespace

TEST(BlockFile, Probe) {
  Ystructure_max_class(64);
  std::string out = ztest::captured([] { EXPECT_EQ(Yblk_read((kNative + "rows.blk").c_str()), 0); });
  printf("msgs[%s]\n", out.c_str());
  printf("%s", written(Yblk_output).c_str());
}
