// Shared set-up of the design-database tests: the database started once per
// program, messages captured, the abort flag, the policy and the builder
// settings put back before every test.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ymalloc.h"
#include "ymessage.h"
#include "yscale.h"
#include "ystructure.h"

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
  YSTRUCTURE_FUNCS hooks_{};
};

}  // namespace dbtest
