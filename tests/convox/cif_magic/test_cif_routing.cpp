// gcd's routing (read from its LEF and DEF) written as CIF: the file's own
// form, KLayout's reading of it against KLayout's reading of the DEF, Magic
// reading it, and the file read back.
#include <unistd.h>

#include <sstream>

#include "../physical/def_testkit.h"
#include "cif_magic.h"
#include "gds.h"
#include "yrouting.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

constexpr const char *kKlayout = "/usr/bin/klayout";
constexpr const char *kMagic = "/usr/bin/magic";

std::string data(const std::string &path) { return std::string(TEST_DATA_DIR) + "/" + path; }

class CifRouting : public deftest::DefTest {
 protected:
  void SetUp() override {
    DefTest::SetUp();
    for (const char *lef : {"nangate45/Nangate45_tech.lef", "nangate45/Nangate45_stdcell.lef"}) {
      read_file(data(lef));
      ASSERT_EQ(result_, 0);
    }
    // Regular wiring with its ends extended by half the width, as DEF means
    // it and KLayout reads it (icread_def -squareplus).
    std::string said = ztest::captured([&] { def_result_ = read_def(data("nangate45/gcd_nangate45.def").c_str(), 1); });
    ASSERT_EQ(def_result_, 0) << said;
    // metalN is MN and viaN VN, as the Magic technology of the benchmarks names them.
    for (int n = 1; n <= 10; ++n) {
      cif_def_layer(("M" + std::to_string(n)).c_str(), ("metal" + std::to_string(n)).c_str());
      if (n < 10) cif_def_layer(("V" + std::to_string(n)).c_str(), ("via" + std::to_string(n)).c_str());
    }
  }
  void TearDown() override {
    gds_free_all();
    deftest::DefTest::TearDown();
  }

  std::string write() {
    std::string path = dir_.file("gcd.cif");
    int result = -1;
    said_ = ztest::captured([&] { result = routing_write_cif(path.c_str(), 0); });
    EXPECT_EQ(result, 0) << said_;
    return ztest::read_file(path);
  }
  std::string said_;
};

TEST_F(CifRouting, TheRoutingIsOneSymbolOfBoxesScaledToHundredthsOfAMicron) {
  std::string cif = write();
  // 200 internal units per micron: DS 1 1 2 makes them hundredths.
  EXPECT_EQ(cif.rfind("DS 1 1 2;\n9 ", 0), 0u);
  EXPECT_THAT(cif, HasSubstr("(NET clk);\n"));
  EXPECT_THAT(cif, HasSubstr("L M1;\nB "));
  EXPECT_THAT(cif, HasSubstr("L V1;\nB "));
  EXPECT_THAT(cif, testing::EndsWith("DF;\nC 1 T 0 0;\nE\n"));
  EXPECT_THAT(said_, Not(HasSubstr("ERROR")));
  // Read back over GDS2 numbers of the layers: one boundary per box or
  // polygon (a box whose centre is off the grid).
  size_t written = 0;
  for (const char *command : {"\nB ", "\nP "})
    for (size_t at = cif.find(command); at != std::string::npos; at = cif.find(command, at + 1)) ++written;
  for (int n = 1; n <= 10; ++n) {
    std::string metal = "metal" + std::to_string(n), via = "via" + std::to_string(n);
    gds_def_layer((std::to_string(n) + ":0").c_str(), metal.c_str(), GDS_ORIENT_NONE, GDS_TYPE_METAL, "DEFAULT_COLOR", -1, -1, 1, 0);
    if (n < 10) gds_def_layer((std::to_string(20 + n) + ":0").c_str(), via.c_str(), GDS_ORIENT_NONE, GDS_TYPE_CUT, "DEFAULT_COLOR", -1, -1, 1, 0);
  }
  gds_free_all();
  std::string back = ztest::captured([&] { read_cif(dir_.file("gcd.cif").c_str()); });
  EXPECT_THAT(back, Not(HasSubstr("ERROR")));
  size_t read = 0;
  for (gds_element *e = gds_find_struct("cif.default")->first; e; e = e->next) read += e->kind == GDS_BOUNDARY;
  EXPECT_EQ(read, written);
  EXPECT_GT(written, 1000u);
}

TEST_F(CifRouting, KLayoutReadsTheRoutingAsItReadsTheDef) {
  if (access(kKlayout, X_OK) != 0) GTEST_SKIP() << "klayout is not installed";
  write();
  std::string map, layers;
  for (int n = 1; n <= 10; ++n) {
    map += "metal" + std::to_string(n) + " NET,SPNET,VIA " + std::to_string(n) + " 0\n";
    layers += (n > 1 ? "," : "") + ("M" + std::to_string(n)) + ":" + std::to_string(n);
  }
  for (int n = 1; n <= 9; ++n) {
    map += "via" + std::to_string(n) + " NET,SPNET,VIA " + std::to_string(20 + n) + " 0\n";
    layers += ",V" + std::to_string(n) + ":" + std::to_string(20 + n);
  }
  ztest::write_file(dir_.file("gcd.map"), map);
  auto r = ztest::run({kKlayout, "-b", "-r", std::string(TEST_SOURCE_DIR) + "/convox/cif_magic/cif_routing_check.rb",
                       "-rd", "lef=" + data("nangate45/Nangate45_tech.lef") + "," + data("nangate45/Nangate45_stdcell.lef"),
                       "-rd", "def=" + data("nangate45/gcd_nangate45.def"), "-rd", "map=gcd.map", "-rd",
                       "cif=gcd.cif", "-rd", "layers=" + layers},
                      {}, dir_.path());
  ASSERT_EQ(r.status, 0) << r.err;
  int compared = 0;
  std::istringstream out(r.out);
  for (std::string line; std::getline(out, line);) {
    if (line.rfind("xor ", 0) != 0) continue;
    char name[16];
    long xor_count = -1;
    ASSERT_EQ(sscanf(line.c_str(), "xor %15s %ld", name, &xor_count), 2) << line;
    EXPECT_EQ(xor_count, 0) << line;
    ++compared;
  }
  EXPECT_EQ(compared, 19);
  EXPECT_THAT(r.out, Not(HasSubstr("boxes 0\n")));
}

TEST_F(CifRouting, MagicReadsTheRoutingWithoutAnError) {
  if (access(kMagic, X_OK) != 0) GTEST_SKIP() << "magic is not installed";
  write();
  ztest::write_file(dir_.file("read.tcl"), "cif read gcd\nputs \"CELLS: [cellname list allcells]\"\nquit -noprompt\n");
  auto r = ztest::run({kMagic, "-dnull", "-noconsole", "-T", std::string(TEST_SOURCE_DIR) + "/../bench/nangate45_magic.tech",
                       "read.tcl"},
                      {}, dir_.path());
  // Magic names the cell after the symbol; an unknown layer would be an error.
  EXPECT_THAT(r.out + r.err, HasSubstr("CELLS: " + data("nangate45/gcd_nangate45") + " "));
  EXPECT_THAT(r.out + r.err, Not(HasSubstr("rror")));
  EXPECT_THAT(r.out + r.err, Not(HasSubstr("Cannot open")));
}

// An output that cannot be opened fails the write, which says why.
TEST_F(CifRouting, AnUnopenableFileFailsTheWrite) {
  std::string out = dir_.file("no/such/gcd.cif");
  int result = 0;
  std::string said = ztest::captured([&] { result = routing_write_cif(out.c_str(), 0); });
  EXPECT_EQ(result, 1);
  EXPECT_THAT(said, HasSubstr("no/such/gcd.cif"));
  EXPECT_FALSE(ztest::file_exists(out));
}

}  // namespace
