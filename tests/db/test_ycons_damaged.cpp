// Damaged constraints files: the statements of every family, damaged as
// ydamage_testkit.h does it, read and applied to a small design, whose
// constraints are then written out.  A damaged file must give a message or
// read cleanly, never crash.
#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <random>
#include <string>

#include "constraints.h"
#include "netlist.h"
#include "structure.h"
#include "testsupport.h"
#include "ydamage_testkit.h"
#include "ystring.h"

namespace {

using ztest::TempDir;

const std::string kCons = std::string(TEST_DATA_DIR) + "/cons/";

// Bytes a damaged file is likelier to get wrong than letters.
const char kPunctuation[] = "()*+-,:;|/%#\"\n \t0.9";

TEST(ConsDamaged, EveryDamagedCopyReadsOrIsReported) {
  static YSTRUCTURE_FUNCS hooks{};
  std::string built = ztest::captured([&] {
    ASSERT_EQ(Ystructure_build((kCons + "writer_design.lib").c_str(), (kCons + "writer_design.ckt").c_str(), &hooks),
              0);
  });
  ASSERT_FALSE(HasFatalFailure()) << built;
  auto joined = [](std::initializer_list<const char *> files) {
    std::string text;
    for (const char *f : files) text += ztest::read_file(kCons + f);
    return text;
  };
  // The row section comes first and stays whole: a wrong count of rows
  // ends the program by design.  The first text reads without a message
  // on this design, so a damaged copy that fails must say why; the second
  // holds every family's statements, with names the design lacks.
  std::string rows = ztest::read_file(kCons + "rows_section.con");
  rows.replace(rows.find("CLASS m 1"), 9, "CLASS m1 1");
  const std::string clean = joined({"writer_frame.con", "writer_net.con", "writer_place.con", "writer_route.con",
                                    "net_paths.con", "net_statements.con"});
  const std::string every = joined({"net_options.con", "place_group.con", "place_pad.con", "route_chip.con",
                                    "equiv_nets_pins.con", "datapath_stages.con", "datapath_mismatch.con"}) +
                            clean;

  TempDir dir;
  const std::string path = dir.file("damaged.con");
  std::mt19937 random(20261215);
  int reported = 0;
  for (int n = 0; n < 300; n++) {
    const bool from_clean = n % 2 == 0;
    const std::string &base = from_clean ? clean : every;
    // Each text is read as it is first.
    std::string text = rows + (n < 2 ? base : damagetest::damaged(base, random, kPunctuation));
    // An included file would be looked for beside the damaged one.
    if (Ystrisub(text.c_str(), "%INCLUDE")) continue;
    ztest::write_file(path, text);
    Ystructure_abortG = 0;
    ICreadcons_defaults(nullptr);
    int result = -1;
    std::string said = ztest::captured([&] {
      FILE *echo = fopen("/dev/null", "w");
      result = ICreadcons(path.c_str(), CONS_APPLY, CONS_ALL_KINDS, echo, CONS_ALL_KINDS);
      // Whatever the damaged file left in the stores can be written.
      Ynetlist_constraints(echo, CONS_ALL_KINDS, YNETLIST_ALL_FILTERS);
      fclose(echo);
    });
    ASSERT_TRUE(result == 0 || result == 1) << "case " << n << " gave " << result << "\n" << text;
    if (n == 0) {
      ASSERT_EQ(result, 0) << said;
    }
    if (result == 1 && from_clean) {
      ASSERT_NE(said.find("ERROR"), std::string::npos) << "case " << n << " failed silently\n" << text;
      reported++;
    }
  }
  Ystructure_abortG = 0;
  EXPECT_GT(reported, 50);
}

}  // namespace
