#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fhfixcons.h"
#include "sapad.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "ystring.h"

namespace {

std::string &said() {
  static std::string text;
  static bool hooked = false;
  if (!hooked) {
    hooked = true;
    Ymessage_func([](const char *t, int, void *) { said() += t; }, YMSGHOOK_OTHER, nullptr, 0);
  }
  return text;
}

// A model whose boundary runs from (-5, -10) to (5, 10): width 10, height 20.
YMODEL *model(const char *name, int type, double fx, double fy) {
  static YSTRUCTURE_FUNCS hooks{};
  Ystructure_init(nullptr, &hooks);
  if (YMODEL *m = Ystructure_model_find(name)) return m;
  Ystructure_add_model(name, type, 0);
  Ystructure_version_init(name);
  Ystructure_boundary_init();
  Ystructure_boundary_add(-5, -10);
  Ystructure_boundary_add(5, 10);
  Ystructure_boundary_end();
  Ystructure_version_end();
  Ystructure_end_model();
  YMODEL *m = Ystructure_model_find(name);
  m->foreign_x = fx;
  m->foreign_y = fy;
  return m;
}

YMODEL *cell() { return model("CELL", YMODEL_STANDARD, 1, 2); }
YMODEL *pad() { return model("PADM", YMODEL_PAD, 0, 0); }

// One location: refs and origins as (low nibble, high nibble) pairs.
YFIXCONS *fix(int type, double x1, double y1, double x2, double y2, int xref, int yref,
              int xorigin = 0, int yorigin = 0) {
  auto *f = YCALLOC(1, YFIXCONS);
  f->type = type;
  f->orient = -1;
  auto *loc = YCALLOC(1, YFIXLOC);
  loc->x1 = loc->cx1 = x1;
  loc->y1 = loc->cy1 = y1;
  loc->x2 = loc->cx2 = x2;
  loc->y2 = loc->cy2 = y2;
  loc->xref = loc->xref_copy = static_cast<unsigned char>(xref);
  loc->yref = loc->yref_copy = static_cast<unsigned char>(yref);
  loc->xorigin = static_cast<unsigned char>(xorigin);
  loc->yorigin = static_cast<unsigned char>(yorigin);
  f->locs = loc;
  return f;
}

void set_core() { SApad_core(0, 0, 1000, 800, SAPAD_CORE); }

TEST(FHfixcons, AdjustTurnsANamedPointIntoTheCentre) {
  struct Case {
    int orient, origin, horizontal;
    double expected;
  };
  const Case cases[] = {
      {0, FHORIGIN_RIGHT, 1, 95},     // width 10 at x 100
      {0, FHORIGIN_LEFT, 1, 105},
      {0, FHORIGIN_CENTER, 1, 100},
      {0, FHORIGIN_FOREIGN, 1, 106},  // + fx 1 + w/2
      {2, FHORIGIN_FOREIGN, 1, 94},   // - w - fx + w/2
      {0, FHORIGIN_BOTTOM, 0, 110},
      {0, FHORIGIN_TOP, 0, 90},
      {0, FHORIGIN_FOREIGN, 0, 112},  // + fy 2 + h/2
      {1, FHORIGIN_FOREIGN, 0, 88},   // - h - fy + h/2
      {4, FHORIGIN_RIGHT, 1, 90},     // turned: width 20
      {4, FHORIGIN_FOREIGN, 1, 88},   // turned: - 20 - fy 2 + 10
      {6, FHORIGIN_TOP, 0, 95},       // turned: height 10
  };
  YINST inst{};
  inst.model = cell();
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.orient << "/" << c.origin << "/" << c.horizontal);
    inst.orient = static_cast<unsigned char>(c.orient);
    EXPECT_DOUBLE_EQ(FHfixcons_adjust(nullptr, &inst, 100, c.origin, c.horizontal), c.expected);
  }
  said().clear();
  EXPECT_DOUBLE_EQ(FHfixcons_adjust(nullptr, &inst, 100, FHORIGIN_BOTTOM, 1), 100);
  EXPECT_NE(said().find("Bogus origin.\n"), std::string::npos);
}

TEST(FHfixcons, ModelInstanceFixes) {
  set_core();
  YMODEL *parent = model("PARENT", YMODEL_HARDCELL, 3, 4);
  struct Case {
    const char *what;
    YFIXCONS *fix;
    double x, y;  // position afterwards
    bool kept;    // the constraint stays
    const char *text;
  };
  const Case cases[] = {
      {"absolute centre", fix(FHFIX_FIXED, 100, 50, 0, 0, 1, 1), 100, 50, true, ""},
      {"right and top sides", fix(FHFIX_FIXED, 100, 50, 0, 0, 3, 5, 2, 4), 895, 740, true, ""},
      // Foreign origin: the child's origin, less the parent model's offset.
      {"left side, foreign and bottom origins", fix(FHFIX_FIXED, 10, 20, 0, 0, 2, 4, 5, 3), 13, 30,
       true, ""},
      {"block reference", fix(FHFIX_FIXED, 3, 50, 0, 0, 6, 1), -1, -1, true,
       "This type of fix is not supported for model instances. Instance:mi\n"},
      {"neighbourhood: ceiling of the centre", fix(FHFIX_NEIGHBORHOOD, 10, 10, 21, 31, 0x11, 0x11),
       16, 21, true, ""},
      {"neighbourhood without its second corner", fix(FHFIX_RIGID_NEIGHBORHOOD, 10, 10, 0, 0, 1, 1),
       -1, -1, false, "Improperly specified neighborhood for model instance:mi\n"},
      {"no constraint", nullptr, -1, -1, false, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    YMINST minst{};
    minst.name = const_cast<char *>("mi");
    minst.model = cell();
    minst.x = minst.y = -1;
    minst.fixcons = c.fix;
    said().clear();
    FHfixcons_fix_model_init(parent, &minst);
    EXPECT_DOUBLE_EQ(minst.x, c.x);
    EXPECT_DOUBLE_EQ(minst.y, c.y);
    EXPECT_EQ(minst.fixcons != nullptr, c.kept);
    if (*c.text) {
      EXPECT_NE(said().find(c.text), std::string::npos) << said();
    } else {
      EXPECT_EQ(said(), "");
    }
  }
}

TEST(FHfixcons, PadNeighbourhoods) {
  set_core();
  YINST inst{};
  inst.name = const_cast<char *>("pd");
  inst.model = pad();
  YRECT rect{};
  YFIXCONS *sides = fix(FHFIX_NEIGHBORHOOD, 10, 20, 10, 20, 0x32, 0x54, 0x01, 0);
  ASSERT_EQ(FHfixcons_neighborhood(&inst, sides->locs, &rect), 0);
  // Corner 1 named by its left edge: centre 5 further in.
  EXPECT_EQ(std::vector<double>({rect.x1, rect.y1, rect.x2, rect.y2}),
            (std::vector<double>{15, 20, 990, 780}));
  struct Bad {
    int xref, yref;
    const char *text;
  };
  const Bad bad[] = {
      {0x61, 0x11, "This type of fix is not supported for pads and hardcells. Instance:pd\n"},
      {0x11, 0x16, "This type of fix is not supported for pads and hardcells. Instance:pd\n"},
      {0x01, 0x11, "Improperly specified neighborhood for instance:pd\n"},
      {0x14, 0x11, "Improperly specified neighborhood for instance:pd\n"},  // BOTTOM on x
  };
  for (const auto &b : bad) {
    SCOPED_TRACE(b.text);
    said().clear();
    YFIXCONS *f = fix(FHFIX_NEIGHBORHOOD, 1, 1, 2, 2, b.xref, b.yref);
    EXPECT_EQ(FHfixcons_neighborhood(&inst, f->locs, &rect), 1);
    EXPECT_NE(said().find(b.text), std::string::npos) << said();
  }
}

TEST(FHfixcons, PadAndMacroPositionsAgainstTheCore) {
  set_core();
  struct Case {
    const char *what;
    YFIXCONS *fix;
    double x, y;  // position afterwards (the instance starts at 50, 150)
    bool kept;
    const char *text;
  };
  const Case cases[] = {
      {"left and bottom sides, named by the lower left corner",
       fix(FHFIX_FIXED, 10, 20, 0, 0, FHREF_LEFT, FHREF_BOTTOM, FHORIGIN_LEFT, FHORIGIN_BOTTOM), 15,
       30, true, ""},
      {"right and top sides", fix(FHFIX_FIXED, 10, 20, 0, 0, FHREF_RIGHT, FHREF_TOP), 990, 780, true, ""},
      {"absolute, truncated", fix(FHFIX_RIGIDLY, 12.7, -3.5, 0, 0, 1, 1), 12, -3, true, ""},
      {"neighbourhood keeps an inside coordinate", fix(FHFIX_NEIGHBORHOOD, 100, 100, 200, 300, 0x11, 0x11),
       100, 150, true, ""},
      {"neighbourhood without its second corner", fix(FHFIX_NEIGHBORHOOD, 100, 100, 0, 0, 1, 1), 50, 150,
       false, "Improperly specified neighborhood for instance:pd\n"},
      {"block reference", fix(FHFIX_FIXED, 1, 3, 0, 0, 1, FHREF_BLOCK), 50, 150, true,
       "This type of fix is not supported for pads and hardcells. Instance:pd\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    YINST inst{};
    inst.name = const_cast<char *>("pd");
    inst.model = pad();
    inst.x = 50;
    inst.y = 150;
    inst.valid_orient = 0xff;
    inst.fixcons = c.fix;
    said().clear();
    FHfixcons_init(&inst, c.fix->locs);
    EXPECT_DOUBLE_EQ(inst.x, c.x);
    EXPECT_DOUBLE_EQ(inst.y, c.y);
    EXPECT_EQ(inst.fixcons != nullptr, c.kept);
    if (*c.text) {
      EXPECT_NE(said().find(c.text), std::string::npos) << said();
    } else {
      EXPECT_EQ(said(), "");
    }
  }
  EXPECT_EQ(Ystructure_abortG, 1);  // a BLOCK reference aborts the build
  Ystructure_abortG = 0;

  YINST turned{};
  turned.name = const_cast<char *>("pd2");
  turned.model = pad();
  turned.valid_orient = 0xff;
  turned.fixcons = fix(FHFIX_VALID_ORIENTS, 0, 0, 0, 0, 1, 1);
  turned.fixcons->orient = 6;
  FHfixcons_init(&turned, turned.fixcons->locs);
  EXPECT_EQ(turned.orient, 6);  // the fixed orientation; no position for this type
  EXPECT_DOUBLE_EQ(turned.x, 0);
}

TEST(FHfixcons, ValidOrientations) {
  struct Case {
    int set, orient, result, after;
  };
  const Case cases[] = {
      {0b1010, 0, 1, 1},       // {1, 3}: the lowest allowed for 0..3
      {0b1010, 1, 0, 1},       // allowed: unchanged
      {0b1010, 5, 1, 3},       // the highest allowed for 4..7
      {0b1010000, 2, 1, 4},    // {4, 6}
      {0, 2, -1, 2},           // empty set: unchanged
  };
  for (const auto &c : cases) {
    YINST inst{};
    inst.valid_orient = static_cast<unsigned char>(c.set);
    inst.orient = static_cast<unsigned char>(c.orient);
    EXPECT_EQ(FHfixcons_valid_orient(&inst), c.result) << c.set << "/" << c.orient;
    EXPECT_EQ(inst.orient, c.after) << c.set << "/" << c.orient;
  }
}

TEST(FHfixcons, RotationsAndMirrorPairs) {
  YMODEL *std_cell = cell(), *pad_cell = pad();
  for (YMODEL *m : {std_cell, pad_cell}) {
    for (int o = 0; o < 9; ++o) m->orient[o] = 0;
    m->orient[0] = m->orient[2] = 1;  // the model allows {0, 2}
  }
  struct Case {
    const char *what;
    YMODEL *model;
    YFIXCONS *fix;
    int user;  // -1: no user set
    int set, mirror;
  };
  YFIXCONS *fixed = fix(FHFIX_FIXED, 0, 0, 0, 0, 1, 1);
  fixed->orient = 1;
  YFIXCONS *initially = fix(FHFIX_INITIALLY, 0, 0, 0, 0, 1, 1);
  initially->orient = 1;
  const Case cases[] = {
      {"the model's flags", std_cell, nullptr, -1, 0b101, 1},
      {"a fixed orientation", std_cell, fixed, -1, 0b10, 0},
      {"INITIALLY ignores the fixed orientation", std_cell, initially, -1, 0b101, 1},
      {"the user's set", std_cell, nullptr, 0b110000, 0b110000, 0},
      {"the user's mirror pair", std_cell, nullptr, 0b1010000, 0b1010000, 1},
      {"pads have no mirror pairs", pad_cell, nullptr, -1, 0b101, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    YINST inst{};
    inst.model = c.model;
    inst.fixcons = c.fix;
    inst.flags2 = FHINST_MIRROR_PAIR;  // cleared unless earned
    if (c.user >= 0) {
      inst.flags |= 0x20;
      inst.valid_orient = static_cast<unsigned char>(c.user);
    }
    EXPECT_EQ(ICfixcons_rotations(&inst), c.mirror);
    EXPECT_EQ(inst.valid_orient, c.set);
    EXPECT_EQ(inst.flags2 & FHINST_MIRROR_PAIR, c.mirror ? FHINST_MIRROR_PAIR : 0);
  }
}

TEST(FHfixcons, RightSideAndCheckingMode) {
  YINST std_inst{}, pad_inst{};
  std_inst.model = cell();
  pad_inst.model = pad();
  YFIXCONS *right = fix(FHFIX_FIXED, 5, 3, 0, 0, FHREF_RIGHT, FHREF_BLOCK);
  YFIXCONS *left = fix(FHFIX_FIXED, 5, 3, 0, 0, FHREF_LEFT, FHREF_BLOCK);
  EXPECT_EQ(FHfixcons_right_side(&std_inst, right->locs), 1);
  EXPECT_EQ(FHfixcons_right_side(&std_inst, left->locs), 0);
  EXPECT_EQ(FHfixcons_right_side(&pad_inst, right->locs), 0);
  EXPECT_EQ(FHfixcons_check_constraints(2), 2);
  EXPECT_EQ(FHfixcons_checking(), 2);
  FHfixcons_check_constraints(0);
}

}  // namespace
