// Shared set-up of the LEF reader tests: a fresh rule store and design per
// test, the translator's modes back to their defaults, LEF texts written to a
// temporary directory and read with the messages captured.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "native.h"
#include "physical.h"
#include "rules.h"
#include "testsupport.h"
#include "ymalloc.h"

namespace leftest {

class LefTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A new design: the models of an earlier test go.
    Ystructure_free_models();
    Ystructure_abortG = 0;
    Yrules_free();
    Yrules_init();
    Yscale_set(1.0, 0);
    bmodeG = BMODE_TECHNOLOGY | BMODE_SITES | BMODE_MACROS | BMODE_QUIET;
    umodeG = 0;
    Start_Scale();
  }
  void TearDown() override { EXPECT_EQ(Ymalloc_check(), 1); }

  // Writes the text as a file of the temporary directory and reads it:
  // answers the messages, the result in result_.
  std::string read(const std::string &text, const std::string &name = "x.lef") {
    path_ = dir_.file(name);
    std::ofstream(path_) << text;
    return read_file(path_);
  }
  std::string read_file(const std::string &path) {
    return ztest::captured([&] { result_ = read_lef(path.c_str()); });
  }

  // The via-generation rule of that name, null when none was filed.
  static ViaRuleRec *viarule(const char *name) {
    int id1, id2;
    char kind;
    for (void *r = Yreadpar_design_rules(&id1, &id2, &kind, 1); kind; r = Yreadpar_design_rules(&id1, &id2, &kind, 0))
      if (kind == 'G' && !strcmp(static_cast<ViaRuleRec *>(r)->name, name)) return static_cast<ViaRuleRec *>(r);
    return nullptr;
  }

  // Internal units of a length in microns.
  static double um(double microns) { return Yscale_in(microns); }

  ztest::TempDir dir_;
  std::string path_;
  int result_ = -2;
};

// The header of most fixtures: 1000 units per micron and three metals with
// their cuts.
inline const std::string kTech = R"(VERSION 5.3 ;
UNITS
  DATABASE MICRONS 1000 ;
END UNITS
LAYER poly
  TYPE MASTERSLICE ;
END poly
LAYER metal1
  TYPE ROUTING ;
  DIRECTION HORIZONTAL ;
  WIDTH 0.2 ;
  SPACING 0.3 ;
  PITCH 0.6 ;
END metal1
LAYER cut1
  TYPE CUT ;
END cut1
LAYER metal2
  TYPE ROUTING ;
  DIRECTION VERTICAL ;
  WIDTH 0.25 ;
  SPACING 0.35 ;
  PITCH 0.7 ;
END metal2
LAYER cut2
  TYPE CUT ;
END cut2
LAYER metal3
  TYPE ROUTING ;
  DIRECTION HORIZONTAL ;
  WIDTH 0.3 ;
  SPACING 0.4 ;
  PITCH 0.8 ;
END metal3
)";

}  // namespace leftest
