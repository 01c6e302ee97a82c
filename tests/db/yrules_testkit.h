// A fresh rule store per test, the store's messages captured, and a small
// technology to test against.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "native.h"
#include "rules.h"
#include "testsupport.h"
#include "ylex.h"
#include "ymessage.h"

namespace rulestest {

inline std::string &heardG() {
  static std::string text;
  return text;
}

inline void hear(const char *text, int, void *) { heardG() += text; }

// Reads a RULES file into a fresh store (units back to 1); answers the
// reader's messages.
inline std::string load_rules(const std::string &path) {
  Yrules_free();
  Yrules_delayed(0);
  Yscale_set(1.0, 0);
  FILE *fp = fopen(path.c_str(), "r");
  EXPECT_NE(fp, nullptr);
  YLEX *lexer = nullptr;
  std::string heard = ztest::captured([&] { lexer = Yrules_read(fp, path.c_str(), 0); });
  EXPECT_NE(lexer, nullptr);
  if (lexer) {
    EXPECT_EQ(lexer->error, 0) << heard;
    Ylex_end(lexer, 1 | 2);
  }
  return heard;
}

// Builder messages name this line.
inline int line7() { return 7; }

class RulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Yrules_free();
    Yrules_stop_build(0);
    Yreadpar_verbose(1);
    Yreadpar_exit_on_error(1);
    Yreadpar_line_func(line7);
    Yreadpar_install_user_func(nullptr);
    Yscale_set(1.0, -1);
    Yrules_init();
    Ymessage_func(hear, YMSGHOOK_OTHER, nullptr, 0);
    heardG().clear();
  }
  void TearDown() override {
    Ymessage_func_delete(hear);
    Yrules_free();
  }
  // What the store printed since the last call.
  static std::string heard() {
    std::string text;
    std::swap(text, heardG());
    return text;
  }
  // m1 (1, horizontal metal), m2 (2, vertical metal), cut12 (3), poly (4).
  static void technology() {
    Yrules_layer("m1", nullptr, nullptr, nullptr, 0, 0, "HORIZONTAL", "METAL");
    Yrules_layer("m2", nullptr, nullptr, nullptr, 0, 0, "VERTICAL", "METAL");
    Yrules_layer("cut12", nullptr, nullptr, nullptr, 0, 0, nullptr, "CUT");
    Yrules_layer("poly", nullptr, nullptr, nullptr, 0, 0, "none", "POLY");
  }
};

}  // namespace rulestest
