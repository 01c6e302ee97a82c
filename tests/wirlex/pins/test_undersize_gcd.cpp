// Undersize pins of gcd on the Nangate45 cells, in native form.
#include "undersize_judge.h"

namespace test_undersize_gcd {

namespace {

TEST(UndersizeDesigns, GcdNangate45) {
  using namespace undersize_judge;
  fixture::load_gcd();
  const std::string d = kData + "/nangate45/";
  check_design(d + "Nangate45_tech.lef," + d + "Nangate45_stdcell.lef", d + "gcd_nangate45.def", 0.01);
}

}  // namespace

}  // namespace test_undersize_gcd
