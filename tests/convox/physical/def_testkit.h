// Shared set-up of the DEF reader tests: the LEF fixture's fresh design with
// no rows, tracks, die or routing left from an earlier test, and DEF texts
// read with the messages captured.
#pragma once
#include <map>
#include <string>

#include "def_fresh.h"
#include "lef_testkit.h"

namespace deftest {

class DefTest : public leftest::LefTest {
 protected:
  void SetUp() override {
    LefTest::SetUp();
    def_fresh_design();
    bmodeG &= ~(BMODE_MULTIPLE | BMODE_SWAP);
    umodeG = UMODE_ROUTED_FIXED;
  }

  std::string read_def_text(const std::string &text, const std::string &name = "x.def") {
    std::string path = dir_.file(name);
    std::ofstream(path) << text;
    return read_def_file(path);
  }
  std::string read_def_file(const std::string &path) {
    return ztest::captured([&] { def_result_ = read_def(path.c_str(), 0); });
  }

  // A fixture of tests/data/def, which must read.
  std::string read_fixture(const std::string &name) {
    std::string out = read_def_file(std::string(TEST_DATA_DIR) + "/def/" + name);
    EXPECT_EQ(def_result_, 0) << out;
    return out;
  }

  // The routing store's objects per layer name ("via" for vias).
  static std::map<std::string, int> routing_objects() {
    std::map<std::string, int> count;
    for (RoutingArea *a = YroutingG; a; a = a->next)
      for (int n = 1; n <= a->num_nets; ++n)
        for (RoutingGroup *g = a->nets[n]; g; g = g->next)
          for (RoutingObject *o = g->objects; o; o = o->next)
            ++count[(o->flags & YROUTING_SHAPE_MASK) == YROUTING_VIA ? "via"
                    : o->wire.layer > 0                              ? Yreadpar_id2layer(o->wire.layer)
                                                                     : "none"];
    return count;
  }

  // A design of 1000 units per micron around the given sections, read.
  std::string read_design(const std::string &body) {
    return read_def_text("VERSION 5.5 ;\nDESIGN chip ;\nUNITS DISTANCE MICRONS 1000 ;\n" + body + "END DESIGN\n");
  }

  int def_result_ = -2;
};

}  // namespace deftest
