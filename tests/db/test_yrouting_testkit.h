// Shared set-up of the routing store tests: a small technology (m1, m2,
// cut12, via12), a design with instances and nets, and an empty store with
// its settings put back before every test.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "def.h"
#include "rules.h"
#include "structure.h"
#include "testsupport.h"
#include "ystructure_testkit.h"

namespace routingtest {

class RoutingTest : public dbtest::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    Yscale_set(1.0, 0);
    Yscale_modifier(1.0);
    technology();
    static bool built = false;
    if (!built) design();
    built = true;
    reset_store();
    heard();
  }
  void TearDown() override {
    reset_store();
    Yrules_free();
    DbTest::TearDown();
  }

  static void reset_store() {
    Yrouting_delete_areas(nullptr);
    Yrouting_net_create(0);
    Yrouting_net_nogroups(0);
    Yrouting_defer_routing(0);
  }

  // m1 (width 4) and m2 (width 6) metal, cut12 (spacing 6, vertical 16);
  // via12: m1 -3..3, cut12 -2..2, m2 -3..3 square.
  static void technology() {
    Yrules_free();
    Yrules_stop_build(0);
    Yreadpar_verbose(0);
    Yrules_init();
    Yrules_layer("m1", nullptr, nullptr, nullptr, 0, 0, "HORIZONTAL", "METAL");
    Yrules_layer("m2", nullptr, nullptr, nullptr, 0, 0, "VERTICAL", "METAL");
    Yrules_layer("cut12", nullptr, nullptr, nullptr, 0, 0, nullptr, "CUT");
    Yrules_width("m1", 4);
    Yrules_width("m2", 6);
    Yrules_spacing("cut12", "cut12", 6);
    Yrules_spacing_vert("cut12", "cut12", 16);
    Yrules_via_geometry("m1", -3, -3, 3, 3);
    Yrules_via_geometry("cut12", -2, -2, 2, 2);
    Yrules_via_geometry("m2", -3, -3, 3, 3);
    Yrules_via("via12", "m1", "m2", 0, 0, -1);
  }

  // Model INV (box -50..50 x -20..20, pins A and Z); instances u1 at
  // (500, 300) N, u2 at (1000, 300) FS and PSEUDO_CELL_7; nets n1 (u1.Z,
  // u2.A, PSEUDO_CELL_7.A), n2 (u2.Z) and clk:3 (no net clk).
  static void design() {
    Ystructure_add_model("INV", YMODEL_STANDARD, 0);
    Ystructure_version_init("v0");
    Ystructure_boundary_init();
    Ystructure_add_pt(-50, -20);
    Ystructure_add_pt(50, 20);
    Ystructure_boundary_end();
    pin_with_port("A", "I");
    pin_with_port("Z", "O");
    Ystructure_version_end();
    Ystructure_end_model();
    YINST *u1 = Ystructure_inst_init("u1", "INV", 0);
    Ystructure_signal_bind("n1", "Z");
    Ystructure_inst_end();
    YINST *u2 = Ystructure_inst_init("u2", "INV", 0);
    Ystructure_signal_bind("n1", "A");
    Ystructure_signal_bind("n2", "Z");
    Ystructure_inst_end();
    Ystructure_inst_init("PSEUDO_CELL_7", "INV", 0);
    Ystructure_signal_bind("n1", "A");
    Ystructure_inst_end();
    Ystructure_instance_end();
    Ystructure_inst_place(u1, 500, 300, 0);
    Ystructure_inst_place(u2, 1000, 300, 1);
    Ystructure_add_signal("clk:3");
  }

  static std::string written(const std::function<void(FILE *)> &f) { return ztest::written(f); }

  // The routing-file lines of a group's objects.
  static std::string objects(RoutingGroup *group, int flags = 0, double ox = 0, double oy = 0) {
    return written([&](FILE *f) { Yrouting_output_objects(f, 1, group, flags, ox, oy, 1, nullptr); });
  }
};

}  // namespace routingtest
