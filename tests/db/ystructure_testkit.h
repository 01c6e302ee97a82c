// Shared set-up of the design-database tests: the database started once per
// program, messages captured, the abort flag, the policy and the builder
// settings put back before every test.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "rules.h"
#include "structure.h"
#include "ymalloc.h"
#include "ymessage.h"

namespace dbtest {

inline std::string &heardG() {
  static std::string text;
  return text;
}
inline void hear(const char *text, int, void *) { heardG() += text; }

inline int &lineG() {
  static int line = 0;
  return line;
}
inline int current_line() { return lineG(); }

class DbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Ystructure_init(nullptr, &hooks_);
    Ystructure_abortG = 0;
    int zero = 0;
    Ystructure_model_retain_flags(&zero);
    Ystructure_check_ports(0);
    Ystructure_port_1port(0);
    Ystructure_keepout_ignore(0);
    Ystructure_lib_func(current_line);
    lineG() = 0;
    Ymessage_func(hear, YMSGHOOK_OTHER, nullptr, 0);
    heardG().clear();
  }
  void TearDown() override {
    Ymessage_func_delete(hear);
    Ystructure_abortG = 0;
    // A builder that wrote past a record leaves damaged boundary tags.
    EXPECT_EQ(Ymalloc_check(), 1);
  }
  // What was printed since the last call.
  static std::string heard() {
    std::string text;
    std::swap(text, heardG());
    return text;
  }
  // Pin names of a version's pin list, in order.
  static std::vector<std::string> pin_names(YMODEL *version) {
    std::vector<std::string> names;
    for (YMPIN *p = version->pins; p; p = p->next) names.push_back(p->name);
    return names;
  }
  // Points of a polygon as (x, y) pairs.
  static std::vector<std::pair<double, double>> points(const double *x, const double *y,
                                                       int count) {
    std::vector<std::pair<double, double>> out;
    for (int i = 1; i <= count; i++) out.emplace_back(x[i], y[i]);
    return out;
  }
  // A one-version standard cell with a 0..100 x 0..100 boundary.
  static YMODEL *cell(const char *name, int type = YMODEL_STANDARD) {
    Ystructure_add_model(name, type, 0);
    YMODEL *v = Ystructure_version_init("v0");
    Ystructure_boundary_init();
    Ystructure_add_pt(0, 0);
    Ystructure_add_pt(100, 100);
    Ystructure_boundary_end();
    return v;
  }
  // A pin of the open version with one one-point port at (10, 10) on layer 1.
  static void pin_with_port(const char *name, const char *type) {
    Ystructure_pin_name(name, 0);
    Ystructure_pin_type(type);
    Ystructure_port_name(name);
    Ystructure_port_init(2);
    Ystructure_add_pt(10, 10);
    Ystructure_port_layer(1);
    Ystructure_port_end();
    Ystructure_pin_end();
  }
  // A finished cell (see cell) with such input pins (repeats allowed).
  static YMODEL *cell_with(const char *name, std::initializer_list<const char *> pins,
                           int type = YMODEL_STANDARD) {
    cell(name, type);
    for (const char *p : pins) pin_with_port(p, "I");
    Ystructure_version_end();
    Ystructure_end_model();
    return Ystructure_model_find(name);
  }
  YSTRUCTURE_FUNCS hooks_{};
};

}  // namespace dbtest
