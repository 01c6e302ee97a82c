// The Magic and netgen judges: a small routed fixture and gcd as routed by
// another router come out clean, and each planted fault (too close, too
// narrow, a short, an open) is reported where it was planted.  Skipped
// where Magic is not installed (scripts/bootstrap --peers).
#include <gtest/gtest.h>

#include "magic_checks.h"

namespace test_tools_magic {

namespace {

const std::string kData = std::string(TEST_DATA_DIR) + "/nangate45/";
const std::string kLefs = kData + "Nangate45_tech.lef," + kData + "Nangate45_stdcell.lef";

// `text` with `from` replaced by `to` (which must occur once).
std::string replaced(std::string text, const std::string &from, const std::string &to) {
  size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  EXPECT_EQ(text.find(from, at + 1), std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Two nets of two pins on M1 and M2 from the fixture generator, each
// routed along its row with two jogs down (n0) or up (n1) through M2.
const char *kRouted = R"(NETS 2 ;
- n0 ( t0_0 A ) ( t0_1 A )
  + ROUTED M1 ( 2500 2500 ) ( 5000 * ) via12
    NEW M2 ( 5000 2500 ) ( * 6000 ) via12
    NEW M1 ( 5000 6000 ) ( 25000 * ) via12
    NEW M2 ( 25000 6000 ) ( * 2500 ) via12
    NEW M1 ( 25000 2500 ) ( 27500 * ) ;
- n1 ( t1_0 A ) ( t1_1 A )
  + ROUTED M1 ( 2500 27500 ) ( 5000 * ) via12
    NEW M2 ( 5000 27500 ) ( * 24000 ) via12
    NEW M1 ( 5000 24000 ) ( 25000 * ) via12
    NEW M2 ( 25000 24000 ) ( * 27500 ) via12
    NEW M1 ( 25000 27500 ) ( 27500 * ) ;
END NETS)";

// The fixture generator's design of two nets in `dir` (d.lef, d.def) and
// its DEF with the nets routed as above; empty when the generator fails.
std::string routed_fixture(const ztest::TempDir &dir) {
  ztest::RunResult made = ztest::run({"/usr/bin/env", "python3", std::string(TEST_SOURCE_DIR) + "/tools/maze_fixture.py",
                                      dir.path(), "--nets", "2", "--layers", "2"});
  EXPECT_EQ(made.status, 0) << made.err;
  std::string def = ztest::read_file(dir.file("d.def"));
  size_t from = def.find("NETS 2 ;"), to = def.find("END NETS");
  if (made.status != 0 || from == std::string::npos || to == std::string::npos) return "";
  return def.substr(0, from) + kRouted + def.substr(to + 8);
}

struct Fault {
  const char *what, *from, *to;
  const char *rules;   // magic_rules()
  const char *nets;    // "net open P" and "net short OTHERS" lines
  bool netgen_match;
};

// Every fault's verdict; `fault.what` empty is the clean file.
void expect_verdict(const judge::MagicJudged &j, const Fault &f) {
  std::string nets;
  for (const auto &[net, parts] : j.opens) nets += net + " open " + parts + "; ";
  for (const auto &[net, others] : j.shorts) nets += net + " short " + others + "; ";
  EXPECT_EQ(j.status, 0) << f.what << "\n" << j.log;
  EXPECT_EQ(judge::magic_rules(j), f.rules) << f.what << "\n" << j.log;
  EXPECT_EQ(nets, f.nets) << f.what << "\n" << j.log;
  EXPECT_EQ(j.lvs_opens, int(j.opens.size())) << f.what;
  EXPECT_EQ(j.lvs_shorts, int(j.shorts.size())) << f.what;
  if (!judge::installed("netgen-lvs").empty() || !judge::installed("netgen").empty()) {
    EXPECT_EQ(j.netgen, f.netgen_match ? "match" : "mismatch") << f.what << "\n" << j.log;
  }
}

TEST(ToolsMagic, RoutedFixtureIsCleanAndPlantedFaultsAreReported) {
  if (judge::installed("magic").empty()) GTEST_SKIP() << "magic is not installed";
  ztest::TempDir dir;
  const std::string routed = routed_fixture(dir);
  ASSERT_NE(routed, "");
  const Fault faults[] = {
      {"", "", "", "", "", true},
      // An M1 wire of n1's 0.15 from n0's.
      {"spacing", "NEW M1 ( 25000 27500 ) ( 27500 * ) ;",
       "NEW M1 ( 25000 27500 ) ( 27500 * )\n    NEW M1 ( 8000 6350 ) ( 12000 * ) ;", "metal1 spacing < 0.2 2; ",
       "", true},
      // A second via of n0's whose cut is 0.15 from the first's.
      {"cut spacing", "NEW M1 ( 5000 6000 ) ( 25000 * ) via12", "NEW M1 ( 5000 6000 ) ( 25000 * ) via12\n    NEW M1 ( 5350 6000 ) via12",
       "via1 spacing < 0.2 2; ", "", true},
      // n1 drops through M2 onto n0's M1 wire.
      {"short", "NEW M2 ( 5000 27500 ) ( * 24000 ) via12",
       "NEW M2 ( 5000 27500 ) ( * 24000 ) via12\n    NEW M2 ( 15000 24000 ) via12\n    NEW M2 ( 15000 24000 ) ( * 6000 ) via12",
       "", "n0 short n1; n1 short n0; ", false},
      // n0's long M1 wire stops halfway.
      {"open", "NEW M1 ( 5000 6000 ) ( 25000 * ) via12",
       "NEW M1 ( 5000 6000 ) ( 15000 * )\n    NEW M1 ( 25000 6000 ) via12", "", "n0 open 2; ", false},
  };
  for (const Fault &f : faults) {
    std::string path = dir.file("routed.def");
    ztest::write_file(path, *f.what ? replaced(routed, f.from, f.to) : routed);
    judge::MagicJudged j = judge::check_magic(dir.file("d.lef"), path);
    EXPECT_EQ(j.drc, *f.rules ? 1 : 0) << f.what << "\n" << j.log;
    expect_verdict(j, f);
  }
}

// Two wire ends of two nets set diagonally apart, 0.15 on both axes: 0.21
// in a straight line, as the LEF rules measure (the spacing is 0.2), but
// too close measured along each axis apart, Magic's default.
TEST(ToolsMagic, DiagonalCornersAreMeasuredInAStraightLineWhenAsked) {
  if (judge::installed("magic").empty()) GTEST_SKIP() << "magic is not installed";
  ztest::TempDir dir;
  std::string routed = routed_fixture(dir);
  ASSERT_NE(routed, "");
  routed = replaced(routed, "NEW M1 ( 25000 2500 ) ( 27500 * ) ;",
                    "NEW M1 ( 25000 2500 ) ( 27500 * )\n    NEW M1 ( 8000 6000 ) ( * 14900 ) ;");
  routed = replaced(routed, "NEW M1 ( 25000 27500 ) ( 27500 * ) ;",
                    "NEW M1 ( 25000 27500 ) ( 27500 * )\n    NEW M1 ( 8350 24000 ) ( * 15250 ) ;");
  const std::string path = dir.file("routed.def");
  ztest::write_file(path, routed);
  expect_verdict(judge::check_magic(dir.file("d.lef"), path), {"axes apart", "", "", "metal1 spacing < 0.2 1; ", "", true});
  expect_verdict(judge::check_magic(dir.file("d.lef"), path, "", {"--euclidean"}), {"straight", "", "", "", "", true});
}

TEST(ToolsMagic, RoutedGcdMatchesItsNetsAndPlantedFaultsAreReported) {
  if (judge::installed("magic").empty()) GTEST_SKIP() << "magic is not installed";
  // What Magic finds in gcd as its other router left it: five notches of
  // 0.005 between a via pad and the metal1 of the same net, and the corner
  // of a via4 standing on a smaller via3, which Magic splits into a stacked
  // contact and a ring of via4 around it.
#define KNOWN "metal1 spacing < 0.065 5; via4 spacing < 0.16 2; "
  // The short and the open lie far apart on other nets and are planted
  // together: each is still named alone and exactly.  The narrowed stripe
  // keeps a file of its own, where netgen must still find a match.
  struct Planted {
    std::vector<std::pair<const char *, const char *>> edits;
    Fault verdict;
  };
  const Planted faults[] = {
      {{}, {"", "", "", KNOWN, "", true}},
      {{// _001_'s metal2 wire stretched across _002_'s and onto _164_'s.
        {"NEW metal2 ( 43890 58100 ) ( 45410 * )", "NEW metal2 ( 43890 58100 ) ( 47310 * )"},
        // _000_'s metal3 wire stops short of its via.
        {"+ ROUTED metal3 ( 52630 55580 ) ( 53770 * )", "+ ROUTED metal3 ( 52630 55580 ) ( 53000 * )"}},
       {"short and open", "", "", KNOWN,
        "_000_ open 2; _001_ short _002_,_164_; _002_ short _001_,_164_; _164_ short _001_,_002_; ", false}},
      // A supply stripe narrowed to 0.1 between its via arrays (a narrowed
      // metal1 rail would hide under the cells' own rails).
      {{{"ROUTED metal4 960 + SHAPE STRIPE ( 62280 5430 )", "ROUTED metal4 200 + SHAPE STRIPE ( 62280 5430 )"}},
       {"width", "", "", "metal1 spacing < 0.065 5; metal4 width < 0.14 30; via4 spacing < 0.16 2; ", "", true}},
  };
#undef KNOWN
  const std::string gcd = ztest::read_file(kData + "gcd_nangate45.def");
  for (const Planted &p : faults) {
    ztest::TempDir dir;
    std::string text = gcd;
    for (const auto &[from, to] : p.edits) text = replaced(text, from, to);
    std::string path = dir.file("gcd.def");
    ztest::write_file(path, text);
    expect_verdict(judge::check_magic(kLefs, path), p.verdict);
  }
}

}  // namespace

}  // namespace test_tools_magic
