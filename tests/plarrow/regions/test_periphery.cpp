// The reporting services of a routing pass: the driver check of repeater
// nets, the clock-tree step, the vertical-constraint step, and the decision
// whether the path constraints need a timing graph of the delay tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../db/satime_timing_testkit.h"
#include "density_fixture.h"
#include "groute.h"
#include "model.h"
#include "ydeck.h"
#include "ymessage.h"
#include "ystructure_net.h"

namespace {

// Buffered-net records of nets 1.. in the fixture, named n1, n2, ...
class BufferedNets : public testing::Test {
 protected:
  void SetUp() override {
    init_steiner_model();
    d_.make_nets(4);
    for (int n = 1; n <= 4; n++) {
      snprintf(names_[n], sizeof names_[n], "n%d", n);
      netarrayG[n]->name = names_[n];
    }
    input_.type = YPIN_INPUT, output_.type = YPIN_OUTPUT, bidir_.type = YPIN_BIDIRECTIONAL;
  }
  void TearDown() override { SAtime_buffer_netsG = nullptr; }
  YGPIN *pin(int net, int row, int x, YMPIN *kind) {
    YGPIN *p = d_.pin(net, row, x);
    p->mpin = kind;
    return p;
  }
  DensityFixture d_;
  char names_[5][4] = {};
  YMPIN input_{}, output_{}, bidir_{};
};

// A repeater net is checked for a driver among its tree's ends: one of only
// inputs is named, one with an output or a bidirectional end is silent, and
// a net of another algorithm is not looked at.
TEST_F(BufferedNets, ARepeaterNetWithoutADriverAmongItsEndsIsNamed) {
  make_segment(pin(1, 1, 20, &input_), 1, pin(1, 2, 60, &input_), 1);
  make_segment(pin(2, 1, 20, &input_), 1, pin(2, 2, 60, &output_), 1);
  make_segment(pin(3, 1, 20, &bidir_), 1, pin(3, 3, 100, &input_), 1);
  make_segment(pin(4, 1, 20, &input_), 1, pin(4, 3, 100, &input_), 1);
  for (int n = 1; n <= 3; n++) Ystructure_buffered_net_start(n)->alg = 5;
  Ystructure_buffered_net_start(4);  // the default algorithm
  const std::string out = ztest::captured([] { buffer_nets(); });
  EXPECT_NE(out.find("No driver found on net:n1 (1)\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("No driver found on net:n2"), std::string::npos) << out;
  EXPECT_EQ(out.find("No driver found on net:n3"), std::string::npos) << out;
  EXPECT_EQ(out.find("No driver found on net:n4"), std::string::npos) << out;
  EXPECT_NE(netsegHeadG[1], nullptr);
}

// A clock-tree net without buffer models is ignored with a warning; with
// them, the mean location of its sinks (every pin but outputs) is printed,
// 0, 0 for a net of only its driver.  Nothing in the trees changes.
TEST_F(BufferedNets, AClockTreeNetPrintsTheMeanLocationOfItsSinks) {
  pin(1, 1, 20, &output_);
  pin(2, 1, 20, &output_);
  pin(2, 1, 60, &input_);   // y 15
  pin(2, 3, 100, &bidir_);  // y 55
  pin(3, 1, 40, &output_);
  for (int n = 1; n <= 3; n++) Ystructure_buffered_net_start(n)->alg = 7;
  YDECK *buffers = Ydeck_init();
  Ydeck_enqueue(buffers, const_cast<char *>("BUF"));
  Ystructure_find_buffered_net(1)->use_models = Ystructure_find_buffered_net(2)->use_models = buffers;
  const int warnings = Ymessage_get_warncount();
  const std::string out = ztest::captured([] { process_clocktrees(); });
  EXPECT_NE(out.find("\nleaf sink nodes mean location: x=0.000000, y=0.000000\n\n"
                     "\nleaf sink nodes mean location: x=80.000000, y=35.000000\n\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("No buffers supplied.  Buffer tree constraint ignored for net:n3 (3)\n"), std::string::npos)
      << out;
  EXPECT_EQ(Ymessage_get_warncount(), warnings + 1);
}

// The vertical-constraint step builds nothing; each call is one warning.
TEST(VerticalConstraints, EachPassAddsOneFixmeWarning) {
  const int warnings = Ymessage_get_warncount();
  const std::string out = ztest::captured([] {
    vertical_constraint_min();
    vertical_constraint_min();
  });
  EXPECT_EQ(Ymessage_get_warncount(), warnings + 2);
  EXPECT_NE(out.find("fixme\n"), std::string::npos) << out;
}

class TimingGraph : public tk::InTempDir {};

// Instances of INV, BUF and AND2 (as many models as the case uses); the
// first `tabled` of them get a lookup table on their first delay arc.
void design_of(int models, int tabled) {
  tk::library();
  const char *names[] = {"INV", "BUF", "AND2"};
  YDELAYTABLE *t = tk::table(1, 0, {0, 1}, {}, {1, 2});
  for (int m = 0; m < models; m++) {
    tk::inst(("u" + std::to_string(m)).c_str(), names[m]);
    tk::bind(("u" + std::to_string(m)).c_str(), "Z", ("n" + std::to_string(m)).c_str());
    if (m < tabled) tk::mpin(tk::D().models[names[m]], "A")->delays->table[m % 2] = t;
  }
}

void path_of(int kind) {
  SAtime_start_path();
  SAtime_add_net_to_path("n0");
  SAtime_end_path(0, 10, 1, kind, 0);
}

// The three answers: no timed path, more than half the models in use with
// tables (yes), exactly half (no); a second instance of a model counts once.
TEST_F(TimingGraph, TimedPathsAndMoreThanHalfTheModelsWithTablesNeedIt) {
  const struct {
    const char *what;
    int models, tabled;
    std::vector<int> kinds;
    int answer;
    const char *says;
  } cases[] = {
      {"no paths", 2, 2, {}, 0, "Need timing graph...no\n"},
      {"only length paths", 2, 2, {SAPATH_LENGTH}, 0, "Need timing graph...no\n"},
      {"all with tables", 2, 2, {SAPATH_LENGTH, SAPATH_RISE}, 1, "Need timing graph...yes. 2 lookup tables found.\n"},
      {"exactly half", 2, 1, {SAPATH_FALL}, 0, "Need timing graph...no 1 lookup tables found but there are 2 models.\n"},
      {"two of three", 3, 2, {SAPATH_PINPAIR}, 1, "Need timing graph...yes. 2 lookup tables found.\n"},
      {"one of three", 3, 1, {SAPATH_WORST}, 0, "Need timing graph...no 1 lookup tables found but there are 3 models.\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    tk::reset();
    design_of(c.models, c.tabled);
    tk::inst("again", "INV");
    for (int kind : c.kinds) path_of(kind);
    tk::captured().clear();
    EXPECT_EQ(need_timing_graph(), c.answer);
    EXPECT_EQ(tk::captured(), c.says);
  }
}

}  // namespace
