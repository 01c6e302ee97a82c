/*
 * Checks how placement constraints on standard cells, pads and model instances become centre
 * points, rows and orientations. The helpers build a small world: a 10 by 20 cell, a constraint
 * with one location, and a core rectangle or a set of rows from which the references are measured.
 * Tables of cases then go through the library, and each result is compared together with the
 * message text collected by said(). Rows, core, checking mode, abort flag and message text are
 * shared state that outlives a test. So a test sets up the surroundings it needs, clears the text
 * before a call whose messages it checks, and puts mode and flag back to 0.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "legalise.h"
#include "pads.h"
#include "rows.h"
#include "structure.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "ystring.h"

namespace {

// Collects message text in one string that grows until a test clears it. The hook has no captures,
// so it reaches the string by calling said() again. That is why hooked is set before the hook is
// registered: a message arriving during registration then finds it true and does not register a
// second time.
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
  // Static, so the address handed to the library stays valid after this function returns.
  static YSTRUCTURE_FUNCS hooks{};
  Ystructure_init(nullptr, &hooks);
  // A name that is already known gives back the existing model, and type, fx and fy of the later
  // call are ignored. A test that needs other values must use a new name, as PARENT does.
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
  // No orientation is fixed unless a test sets one; 0 would not do, since it is itself an
  // orientation.
  f->orient = -1;
  auto *loc = YCALLOC(1, YFIXLOC);
  loc->x1 = loc->cx1 = x1;
  loc->y1 = loc->cy1 = y1;
  loc->x2 = loc->cx2 = x2;
  loc->y2 = loc->cy2 = y2;
  loc->xref = loc->xref_copy = static_cast<unsigned char>(xref);
  loc->yref = loc->yref_copy = static_cast<unsigned char>(yref);
  loc->xorigin = loc->xorigin_copy = static_cast<unsigned char>(xorigin);
  loc->yorigin = static_cast<unsigned char>(yorigin);
  // Unlike the other copies this one is packed in threes of bits: corner 1 in bits 0 to 2, corner
  // 2 in bits 3 to 5. A yorigin of 0x43 becomes 3 | 4 << 3 = 0x23. Code that reads the copy must
  // therefore mask with 0x7, not 0xf.
  loc->yorigin_copy = static_cast<unsigned char>((yorigin & 0x7) | ((yorigin >> 4 & 0x7) << 3));
  f->locs = loc;
  return f;
}

// The constraint giving the cell that orientation.
YFIXCONS *oriented(YFIXCONS *f, int orient) {
  // Changes the constraint in place and returns the same pointer, so the call can be nested in a
  // table entry.
  f->orient = orient;
  return f;
}

// Side references for pads, hardcells and model instances are measured from this rectangle: 10
// from the right side is 990, 20 from the top is 780.
void set_core() { SApad_core(0, 0, 1000, 800, SAPAD_CORE); }

// Rows 1-3 horizontal, 10 high, from x 0 to 1000 at y 0, 10, 20; row 4
// vertical at x 1100..1110 from y 40 to 500.  A split cuts 400..500 out of
// row 3, which then runs as rows 3 (0..400) and 4 (500..1000).
void rows(bool split = false) {
  Ystructure_max_class(64);
  // The row table is global, so whatever an earlier test left is thrown away before the rows are
  // built again. Numbers follow the order of the Yblk_newrow calls, starting at 1, and the
  // expected rows in the tables depend on that order.
  Yblk_free();
  Yblk_mask_free();
  Yblk_init();
  Yblk_rows(4);
  Yblk_newrow(0, 0, 1000, 10, 0);
  Yblk_newrow(0, 10, 1000, 20, 0);
  Yblk_newrow(0, 20, 1000, 30, 0);
  Yblk_newrow(1100, 40, 1110, 500, 1);
  // The cut covers y 20 to 30 only, so rows 1 and 2 keep their full length. The extra piece moves
  // the vertical row from number 4 to 5.
  if (split) Yblk_mask(-1, 400, 20, 500, 30);
  Yblk_end();
  Yblk_mask_free();
}

// A standard cell allowed every orientation, unplaced, in no row.
YINST core_inst(YFIXCONS *f) {
  YINST inst{};
  inst.name = const_cast<char *>("c");
  inst.model = cell();
  // With -1 here and row 0 from the zero initialisation, a case can tell an instance that was
  // never placed from one put at a real point; no expected position in the row tests is negative.
  inst.x = inst.y = -1;
  inst.valid_orient = 0xff;
  inst.fixcons = f;
  return inst;
}

int count(const std::string &text, const std::string &part) {
  int n = 0;
  // Searching again from at + 1 also counts overlapping matches. The texts counted here cannot
  // overlap themselves, so each printed message counts once.
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// FHfixcons_adjust takes the coordinate of a named point of the cell and returns the coordinate of
// its centre. With the right edge at 100 and width 10 the centre is 100 - 5 = 95. Orientations 4
// and 6 swap width and height, so the same edge gives 100 - 10 = 90. In orientation 2 the foreign
// point counts from the other side: 100 - 10 - 1 + 5 = 94.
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
  // BOTTOM names no point along x, so the coordinate comes back unchanged and the only sign of the
  // error is the message.
  EXPECT_DOUBLE_EQ(FHfixcons_adjust(nullptr, &inst, 100, FHORIGIN_BOTTOM, 1), 100);
  EXPECT_NE(said().find("Bogus origin.\n"), std::string::npos);
}

// Places instances inside a model. Right and top references subtract from the core's far sides:
// 1000 - 100 = 900 and 800 - 50 = 750, then the right and top origins take off half the cell,
// giving 895 and 740. A foreign origin also subtracts the parent's offset: 10 + 1 + 5 - 3 = 13.
// The y of that case uses the bottom edge, so the parent's offset plays no part: 20 + 10 = 30.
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
      {"turned by its fixed orientation: width and height swap",
       [] {
         YFIXCONS *f = fix(FHFIX_FIXED, 100, 50, 0, 0, 1, 1, FHORIGIN_RIGHT, FHORIGIN_TOP);
         f->orient = 4;
         return f;
       }(),
       90, 45, true, ""},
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
    // An empty text means that the call must say nothing at all, so an unexpected warning fails
    // the case. The other tables in these tests use the same rule.
    if (*c.text) {
      EXPECT_NE(said().find(c.text), std::string::npos) << said();
    } else {
      EXPECT_EQ(said(), "");
    }
  }
}

// Inside a model the instance's own orientation turns its cell; one whose
// model is not resolved is not placed and answers 0.
TEST(FHfixcons, ModelInstanceAdjustUsesItsOrientation) {
  struct Case {
    int orient, origin, horizontal;
    bool unresolved;
    double expected;
  } cases[] = {
      {0, FHORIGIN_RIGHT, 1, false, 95},     // width 10 at x 100
      {4, FHORIGIN_RIGHT, 1, false, 90},     // turned: width 20
      {4, FHORIGIN_TOP, 0, false, 95},       // turned: height 10
      {2, FHORIGIN_FOREIGN, 1, false, 94},   // - w - fx + w/2
      {0, FHORIGIN_RIGHT, 1, true, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.orient << "/" << c.origin << (c.unresolved ? " unresolved" : ""));
    YMINST minst{};
    if (c.unresolved)
      minst.model_name = const_cast<char *>("CELL");
    else
      minst.model = cell();
    minst.unresolved = c.unresolved;
    minst.orient = static_cast<unsigned char>(c.orient);
    EXPECT_DOUBLE_EQ(FHfixcons_model_inst_adjust(&minst, 100, c.origin, c.horizontal), c.expected);
  }
}

TEST(FHfixcons, PadNeighbourhoods) {
  set_core();
  YINST inst{};
  inst.name = const_cast<char *>("pd");
  inst.model = pad();
  YRECT rect{};
  // Corner 1 is measured from the left and bottom sides, corner 2 from the right and top: 1000 -
  // 10 = 990 and 800 - 20 = 780. Only corner 1 has an origin in x, so only that coordinate is
  // shifted by half the width.
  YFIXCONS *sides = fix(FHFIX_NEIGHBORHOOD, 10, 20, 10, 20, 0x32, 0x54, 0x01, 0);
  ASSERT_EQ(FHfixcons_neighborhood(&inst, sides->locs, &rect), 0);
  // Corner 1 named by its left edge: centre 5 further in.
  EXPECT_EQ(std::vector<double>({rect.x1, rect.y1, rect.x2, rect.y2}),
            (std::vector<double>{15, 20, 990, 780}));
  struct Bad {
    int xref, yref;
    const char *text;
  };
  // One bad nibble is enough to refuse the whole rectangle with result 1. In turn: corner 2 refers
  // to a block in x, corner 1 refers to a block in y, corner 2 has no x reference, and corner 1
  // uses a vertical side for x.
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

// Pads have no row to snap to, so the resolved point is the position. Fractions are cut towards
// zero, so -3.5 becomes -3 and not -4. A neighbourhood moves each coordinate separately, and no
// further than needed: from (50, 150) with ranges 100 to 200 and 100 to 300, x goes to 100 while y
// stays at 150.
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
  // The flag is global and nothing in these tests clears it on its own; left at 1 it would fail
  // the later cases that expect 0.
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
    // Bit n of set allows orientation n, so 0b1010 stands for {1, 3}. The result is 0 if the
    // orientation was allowed already, 1 if it was replaced, and -1 if there was nothing to choose
    // from.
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

// Works out the allowed set from three sources. A fixed orientation narrows it to that one, the
// user's set replaces the model's flags even where the model refuses those orientations, and
// otherwise the flags decide. A standard cell earns the mirror pair bit with {0, 2} or {4, 6}; {4,
// 5} is two orientations but no such pair.
TEST(FHfixcons, RotationsAndMirrorPairs) {
  YMODEL *std_cell = cell(), *pad_cell = pad();
  for (YMODEL *m : {std_cell, pad_cell}) {
    // cell() and pad() look their models up by name, so these writes go to shared models, not to
    // copies made for this test.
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
      // This bit marks valid_orient as set by the user. Without it the field is an output only and
      // gets overwritten from the model or the constraint.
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
  // The answer is 1 only for a standard cell whose x reference is the right side; the pad gets 0
  // for the very same location.
  EXPECT_EQ(FHfixcons_right_side(&std_inst, right->locs), 1);
  EXPECT_EQ(FHfixcons_right_side(&std_inst, left->locs), 0);
  EXPECT_EQ(FHfixcons_right_side(&pad_inst, right->locs), 0);
  EXPECT_EQ(FHfixcons_check_constraints(2), 2);
  EXPECT_EQ(FHfixcons_checking(), 2);
  // The mode is global too. Left at 2, later tests would resolve constraints as if the input were
  // still being read.
  FHfixcons_check_constraints(0);
}

// A block reference picks the row, and the other coordinate runs along it. In row 2, 100 from the
// left end with the left edge named gives 100 + 5 = 105, and y is the row's centre, 15. In row 3,
// 5 from the right end gives 1000 - 5 - 5 = 990. Vertical row 4 runs from y 40 to 500, so 50 from
// its bottom is 90 and 60 from its top is 440. There the cell is turned to orientation 4.
TEST(FHfixcons, StandardCellsAgainstTheRows) {
  rows();
  // Stops the test if the count is wrong, since the next line reads entry 4 of the row table.
  ASSERT_EQ(numRowsG, 4);
  ASSERT_EQ(barrayG[4]->orient, YBLK_VERTICAL);
  const int B = FHREF_BLOCK, A = FHREF_ABSOLUTE;
  struct Case {
    const char *what;
    YFIXCONS *fix;
    int mode;      // checking mode
    double x, y;   // position afterwards (-1: not placed)
    int row, orient;
    bool aborts;
    const char *text;
  };
  const Case cases[] = {
      {"row 2, left end plus 100, named by the left edge",
       fix(FHFIX_FIXED, 100, 2, 0, 0, FHREF_LEFT, B, FHORIGIN_LEFT), 0, 105, 15, 2, 0, false, ""},
      {"row 3, right end less 5, named by the right edge",
       fix(FHFIX_RIGIDLY, 5, 3, 0, 0, FHREF_RIGHT, B, FHORIGIN_RIGHT), 0, 990, 25, 3, 0, false, ""},
      {"row 1, absolute x truncated", fix(FHFIX_FIXED, 333.7, 1, 0, 0, A, B), 0, 333, 5, 1, 0, false, ""},
      {"vertical row 4, bottom end plus 50, turned for the row",
       fix(FHFIX_APPROXIMATELY, 4, 50, 0, 0, B, FHREF_BOTTOM), 0, 1105, 90, 4, 4, false, ""},
      {"vertical row 4, top end less 60", fix(FHFIX_FIXED, 4, 60, 0, 0, B, FHREF_TOP), 0, 1105, 440, 4, 4,
       false, ""},
      {"row out of range", fix(FHFIX_FIXED, 1, 9, 0, 0, A, B), 0, -1, -1, 0, 0, true,
       "   (block 9) is out of range as specified in\n"},
      {"x block on a horizontal row", fix(FHFIX_FIXED, 2, 5, 0, 0, B, A), 0, -1, -1, 0, 0, true,
       "row:2 assigned to instance <c> is horizontal not vertical.\n"},
      {"y block on a vertical row", fix(FHFIX_FIXED, 5, 4, 0, 0, A, B), 0, -1, -1, 0, 0, true,
       "row:4 assigned to instance <c> is vertical not horizontal.\n"},
      {"both blocks", fix(FHFIX_FIXED, 4, 1, 0, 0, B, B), 0, -1, -1, 0, 0, true,
       "Both x and y directions are referenced as blocks for inst:c\n"},
      {"bottom reference along a horizontal row", fix(FHFIX_FIXED, 5, 1, 0, 0, FHREF_BOTTOM, B), 0, -1, -1,
       1, 0, true, "Invalid reference direction for core instance c in horz row.\n"},
      {"left reference along a vertical row", fix(FHFIX_FIXED, 4, 5, 0, 0, B, FHREF_LEFT), 0, -1, -1, 4, 4,
       true, "Invalid reference direction for core instance c in vertical row\n"},
      {"absolute point moves onto the row's centre line", fix(FHFIX_FIXED, 300, 7, 0, 0, A, A), 0, 300, 5, 1,
       0, false, ""},
      {"the move is reported while checking", fix(FHFIX_FIXED, 300, 7, 0, 0, A, A), 1, 300, 5, 1, 0, false,
       "\t\tbecause it is not aligned to block 1\n"},
      {"INITIALLY keeps its point", fix(FHFIX_INITIALLY, 300, 7, 0, 0, A, A), 1, 300, 7, 1, 0, false, ""},
      // A placement read back keeps each cell's orientation, also one that
      // does not suit its row's (rows 1 to 3 are N).
      {"INITIALLY keeps its orientation, flipped against the row",
       oriented(fix(FHFIX_INITIALLY, 100, 2, 0, 0, FHREF_LEFT, B, FHORIGIN_LEFT), 1), 0, 105, 15, 2, 1, false, ""},
      {"INITIALLY keeps its orientation, turned by 180 degrees",
       oriented(fix(FHFIX_INITIALLY, 300, 7, 0, 0, A, A), 3), 0, 300, 7, 1, 3, false, ""},
      {"INITIALLY keeps its orientation, turned by 90 degrees in a horizontal row (20 wide now)",
       oriented(fix(FHFIX_INITIALLY, 100, 2, 0, 0, FHREF_LEFT, B, FHORIGIN_LEFT), 4), 0, 110, 15, 2, 4, false, ""},
      {"HARDCELL is placed as given, without a row", fix(FHFIX_HARDCELL, 300, 7, 0, 0, A, A), 0, 300, 7, 0, 0,
       false, ""},
      {"NOCHECK keeps its point and takes the row", fix(FHFIX_NOCHECK, 300, 7, 0, 0, A, A), 0, 300, 7, 1, 0, false,
       ""},
      {"NOCHECK in a named row is placed there",
       fix(FHFIX_NOCHECK, 100, 2, 0, 0, FHREF_LEFT, B, FHORIGIN_LEFT), 0, 105, 15, 2, 0, false, ""},
      {"no row at the point while reading", fix(FHFIX_FIXED, 300, 700, 0, 0, A, A), 2, -1, -1, 0, 0, false,
       "instance:c fixed position does not map to a defined row.\n"},
      {"a point needs absolute references", fix(FHFIX_FIXED, 300, 7, 0, 0, FHREF_LEFT, A), 0, -1, -1, 0, 0,
       true, "Unknown or unsupported fixed constraint for instance:c\n"},
      {"unknown type", fix(11, 300, 7, 0, 0, A, A), 0, -1, -1, 1, 0, false,
       "Should never get to this point.\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    YINST inst = core_inst(c.fix);
    // Mode 0 places silently, mode 1 also reports a point that had to move, and mode 2 stands for
    // reading the input. It must be set before FHfixcons_init, which consults it, and goes back to
    // 0 right after the call.
    FHfixcons_check_constraints(c.mode);
    said().clear();
    FHfixcons_init(&inst, c.fix->locs);
    FHfixcons_check_constraints(0);
    EXPECT_DOUBLE_EQ(inst.x, c.x);
    EXPECT_DOUBLE_EQ(inst.y, c.y);
    EXPECT_EQ(inst.row, c.row);
    EXPECT_EQ(inst.orient, c.orient);
    EXPECT_EQ(Ystructure_abortG, c.aborts ? 1 : 0);
    // Cleared for every case, or one aborting entry would make the following ones fail.
    Ystructure_abortG = 0;
    if (*c.text) {
      EXPECT_NE(said().find(c.text), std::string::npos) << said();
    } else {
      EXPECT_EQ(said(), "");
    }
  }
  // The aligned point is what the working copy now says.
  YFIXCONS *point = fix(FHFIX_FIXED, 300, 12, 0, 0, A, A, 0, FHORIGIN_BOTTOM);
  YINST inst = core_inst(point);
  FHfixcons_init(&inst, point->locs);
  EXPECT_DOUBLE_EQ(inst.y, 25);  // 12 + 10 lies in row 3
  EXPECT_DOUBLE_EQ(point->locs->cy1, 25);
  // The origin has to change together with cy1. If it still said BOTTOM, resolving again would add
  // half the height to 25 and look for a row at y 35, above row 3.
  EXPECT_EQ(point->locs->yorigin_copy & 0x7, FHORIGIN_CENTER);
  EXPECT_DOUBLE_EQ(point->locs->y1, 12);  // the given value stays

  // Without rows a block reference cannot be resolved: in mode 0 that is an error and aborts, in
  // mode 2 the same call must stay silent and leave the flag alone.
  Yblk_free();
  YFIXCONS *block = fix(FHFIX_FIXED, 1, 1, 0, 0, A, B);
  inst = core_inst(block);
  said().clear();
  FHfixcons_init(&inst, block->locs);
  EXPECT_NE(said().find("Fixed block reference for instance:c but no rows defined\n"), std::string::npos);
  EXPECT_EQ(Ystructure_abortG, 1);
  Ystructure_abortG = 0;
  FHfixcons_check_constraints(2);  // no rows while reading: nothing to do yet
  said().clear();
  FHfixcons_init(&inst, block->locs);
  FHfixcons_check_constraints(0);
  EXPECT_EQ(said(), "");
  EXPECT_EQ(Ystructure_abortG, 0);
}

// Runs 105 instances so that the warning limit is passed inside the loop. The two-line report must
// appear 99 times and the closing notice once, with nothing for the instances after it.
TEST(FHfixcons, OutOfRowWarningsFallSilent) {
  rows();
  FHfixcons_check_constraints(1);
  said().clear();
  for (int i = 0; i < 105; ++i) {
    // A right reference is subtracted from the row's end, so -50 gives 1000 + 50 = 1050.
    YFIXCONS *f = fix(FHFIX_FIXED, -50, 1, 0, 0, FHREF_RIGHT, FHREF_BLOCK);  // 50 past the right end
    YINST inst = core_inst(f);
    FHfixcons_init(&inst, f->locs);
  }
  FHfixcons_check_constraints(0);
  EXPECT_EQ(count(said(), "initial position at x = "), 99);
  EXPECT_EQ(count(said(), "\t\tis outside its block 1 ("), 99);
  EXPECT_EQ(count(said(), "Too many fixed warnings. Now silent.\n"), 1);
}

// The row's orientation word selects a pair of orientations: 0 gives {0, 2}, 1 gives {1, 3}, 6
// gives {4, 6} and 7 gives {5, 7}. An orientation already in the pair and allowed is kept,
// otherwise the first allowed member is taken. With word 0, set {2} and orientation 5, member 0 is
// refused and the result is 2.
TEST(FHfixcons, OrientationForTheRow) {
  rows();
  struct Case {
    int row_word;  // -1: no row
    int set, orient, after;
    const char *text;
  };
  const Case cases[] = {
      {-1, 0b1010, 0, 1, ""},            // no row: any allowed one
      {0, 0xff, 2, 2, ""},               // in the pair and allowed
      {0, 0xff, 1, 0, ""},               // the pair's first member
      {0, 0b100, 5, 2, ""},              // first member refused, second taken
      {0, 0b1010, 0, 1, ""},             // neither allowed: valid_orient's choice
      {0, 0, 3, 0, "No valid orientation for instance:c in row:1\n"},
      {1, 0xff, 0, 1, ""},
      {7, 0xff, 4, 5, ""},               // {5, 7}
      {6, 0b1000000, 0, 6, ""},          // {4, 6}
      {9, 0b1000, 1, 3, "Invalid block orientation:9 for row:1\n"},  // own orientation and that + 2
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.row_word << "/" << c.set << "/" << c.orient);
    // Written straight into the global row table, which spares building a new set of rows for each
    // word. Row 1 gets its 0 back after the loop.
    if (c.row_word >= 0) barrayG[1]->orient = static_cast<short>(c.row_word);
    YINST inst = core_inst(nullptr);
    inst.valid_orient = static_cast<unsigned char>(c.set);
    inst.orient = static_cast<unsigned char>(c.orient);
    said().clear();
    FHfixcons_orient(&inst, c.row_word >= 0 ? 1 : 0);
    EXPECT_EQ(inst.orient, c.after);
    if (*c.text) {
      EXPECT_NE(said().find(c.text), std::string::npos) << said();
    } else {
      EXPECT_EQ(said(), "");
    }
  }
  barrayG[1]->orient = 0;
}

// An orientation passes when it is in the instance's set, equals the fixed one if there is one,
// and, for a standard cell, suits the row: 0 or 2 in a horizontal row, turned ones such as 4 and 6
// in a vertical row. Failing one of these is enough for 0.
TEST(FHfixcons, CheckOrientation) {
  rows();
  YFIXCONS *fixed = fix(FHFIX_FIXED, 0, 0, 0, 0, 1, 1);
  fixed->orient = 2;
  struct Case {
    const char *what;
    YMODEL *model;
    YFIXCONS *fix;
    int set, orient, row, ok;
  };
  const Case cases[] = {
      {"allowed in a horizontal row", cell(), nullptr, 0xff, 2, 1, 1},
      {"not in the set", cell(), nullptr, 0b1, 2, 1, 0},
      {"turned in a horizontal row", cell(), nullptr, 0xff, 4, 1, 0},
      {"turned in a vertical row", cell(), nullptr, 0xff, 6, 4, 1},
      {"unturned in a vertical row", cell(), nullptr, 0xff, 0, 4, 0},
      {"pads ignore the row", pad(), nullptr, 0xff, 0, 4, 1},
      {"the fixed orientation", cell(), fixed, 0xff, 2, 1, 1},
      {"another than the fixed one", cell(), fixed, 0xff, 0, 1, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    YINST inst = core_inst(c.fix);
    inst.model = c.model;
    inst.valid_orient = static_cast<unsigned char>(c.set);
    EXPECT_EQ(FHfixcons_check_orient(&inst, c.orient, c.row), c.ok);
  }
}

// Neighbourhood rectangles hold an along-row range and a row range.
TEST(FHfixcons, NeighbourhoodCoverage) {
  rows();
  YFIXCONS *nei = fix(FHFIX_RIGID_NEIGHBORHOOD, 0, 0, 0, 0, 0x66, 0x66);
  YFIXLOC *loc = nei->locs;
  // Only the working copies are filled, as if resolving had already been done. In a horizontal row
  // cx holds the range along the row and cy the row numbers; for a vertical row the roles swap, as
  // in the second rectangle. Both ends belong to the range: 200 in row 2 is valid, 250 in row 1 is
  // not.
  loc->cx1 = 100, loc->cx2 = 200, loc->cy1 = 1, loc->cy2 = 2;  // horizontal rows 1-2
  auto *second = YCALLOC(1, YFIXLOC);
  second->cx1 = 3, second->cx2 = 4, second->cy1 = 50, second->cy2 = 90;  // rows 3-4 by y
  loc->next = second;
  YFIXCONS *plain = fix(FHFIX_FIXED, 0, 0, 0, 0, 1, 1);
  struct Case {
    YFIXCONS *fix;
    double position;
    int row, invalid;
  };
  const Case cases[] = {
      {nei, 150, 1, 0}, {nei, 200, 2, 0}, {nei, 250, 1, 1}, {nei, 150, 3, 1},
      {nei, 60, 4, 0},  {nei, 95, 4, 1},  {nei, 150, 9, 0},  // a row outside the rows
      {plain, 5000, 1, 0}, {nullptr, 5000, 1, 0},
  };
  for (const auto &c : cases) {
    YINST inst = core_inst(c.fix);
    // The function takes a pointer to the row, so it gets a local copy and the constant table
    // stays as it is.
    int row = c.row;
    EXPECT_EQ(FHfixcons_nei_area_invalid(&inst, c.position, &row), c.invalid) << c.position << "@" << c.row;
  }
}

// Rows split after the constraints were resolved: block locations follow the
// row number they were given.
TEST(FHfixcons, BlockLocationsFollowSplitRows) {
  rows(true);
  ASSERT_EQ(numRowsG, 5);
  ASSERT_DOUBLE_EQ(barrayG[4]->left, 500);
  struct Case {
    const char *what;
    int xref;
    double x;
    int origin;
    double cx, x_after;  // working x; the centre after resolving again
    int row;
  };
  const Case cases[] = {
      {"5 from the right end stays there", FHREF_RIGHT, 5, FHORIGIN_RIGHT, 10, 990, 4},
      {"left reference in the first piece", FHREF_LEFT, 100, FHORIGIN_CENTER, 100, 100, 3},
      {"absolute in the second piece", FHREF_ABSOLUTE, 700, FHORIGIN_LEFT, 705, 705, 4},
      {"absolute in the cut: the nearer end", FHREF_ABSOLUTE, 480, FHORIGIN_CENTER, 480, 480, 4},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    YFIXCONS *f = fix(FHFIX_FIXED, c.x, 3, 0, 0, c.xref, FHREF_BLOCK, c.origin);
    YINST *inst = YCALLOC(1, YINST);
    inst->name = Ystrclone("f");
    inst->model = cell();
    inst->valid_orient = 0xff;
    inst->fixcons = f;
    // The update has no parameters and finds the instance through this tree, so it must be
    // inserted before the call.
    Yrbtree_insert(inst_treeG, inst);
    said().clear();
    FHfixcons_update_fixed();
    // Removed so that the next case does not meet it again; the instance itself is still needed
    // for the checks below.
    Yrbtree_delete(inst_treeG, inst, nullptr);
    EXPECT_EQ(said(), "");
    EXPECT_EQ(inst->row, c.row);
    EXPECT_DOUBLE_EQ(f->locs->cy1, c.row);
    EXPECT_DOUBLE_EQ(f->locs->cx1, c.cx);
    // Resolving again must give the same place. The left edge at 700 has already become the centre
    // 705, and adding the half width once more would give 710.
    FHfixcons_init(inst, f->locs);
    EXPECT_DOUBLE_EQ(inst->x, c.x_after);
    EXPECT_DOUBLE_EQ(inst->y, 25);
    EXPECT_EQ(inst->row, c.row);
  }
  for (int i = 1; i <= numRowsG; ++i) EXPECT_DOUBLE_EQ(barrayG[i]->first_length, barrayG[i]->length);

  YFIXCONS *lost = fix(FHFIX_FIXED, 5, 9, 0, 0, FHREF_LEFT, FHREF_BLOCK);  // no row 9 ever
  YINST *inst = YCALLOC(1, YINST);
  inst->name = Ystrclone("lost");
  inst->model = cell();
  inst->fixcons = lost;
  Yrbtree_insert(inst_treeG, inst);
  said().clear();
  FHfixcons_update_fixed();
  Yrbtree_delete(inst_treeG, inst, nullptr);
  EXPECT_NE(said().find("could not update fix position for lost\n"), std::string::npos) << said();
}

// Resolving a neighbourhood turns y coordinates into row numbers, drops rectangles that cannot
// hold the cell, and puts the instance in the middle of the first row of what is left. Corners
// (100, 3) and (300, 17) become x 100 to 300 in rows 1 to 2, so the cell lands at (200, 5). If no
// rectangle survives, the constraint is removed without an abort; a bad reference aborts and
// leaves it in place.
TEST(FHfixcons, StandardCellNeighbourhoods) {
  rows();
  set_core();
  const int B = FHREF_BLOCK | FHREF_BLOCK << 4, A = FHREF_ABSOLUTE | FHREF_ABSOLUTE << 4;
  YFIXCONS *two = fix(FHFIX_NEIGHBORHOOD, 100, 3, 105, 17, A, A);  // narrower than the cell
  // The second YFIXCONS serves only to build its location, which is linked behind the first. The
  // first is 5 wide, the cell 10.
  two->locs->next = fix(FHFIX_NEIGHBORHOOD, 600, 12, 800, 28, A, A)->locs;
  struct Case {
    const char *what;
    YFIXCONS *fix;
    double x, y;  // position afterwards (-1: not placed)
    int row;
    double cx1, cx2, cy1, cy2;  // the one rectangle kept
    bool kept, aborts;
    const char *text;
  };
  const Case cases[] = {
      {"corners inside rows 1 and 2: centred in the first row", fix(FHFIX_NEIGHBORHOOD, 100, 3, 300, 17, A, A),
       200, 5, 1, 100, 300, 1, 2, true, false, ""},
      {"rows by number, x from the core's sides",
       fix(FHFIX_RIGID_NEIGHBORHOOD, 50, 2, 50, 3, FHREF_LEFT | FHREF_RIGHT << 4, B), 500, 15, 2, 50, 950, 2,
       3, true, false, ""},
      {"a lower corner below the rows takes the first row above it",
       fix(FHFIX_NEIGHBORHOOD, 100, -20, 300, 3, A, A), 200, 5, 1, 100, 300, 1, 1, true, false, ""},
      {"a narrow rectangle is dropped, the next one used", two, 700, 15, 2, 600, 800, 2, 3, true, false,
       "neighborhood (100 3) (105 17) for instance:c is smaller than cell.  Ignored.\n"},
      {"above the rows", fix(FHFIX_NEIGHBORHOOD, 100, 35, 300, 45, A, A), -1, -1, 0, 0, 0, 0, 0, false, false,
       "neighborhood (100 35) (300 45) for instance:c outside core.  Ignored.\n"},
      {"beside the rows: no place", fix(FHFIX_NEIGHBORHOOD, 2000, 3, 2100, 17, A, A), -1, -1, 0, 0, 0, 0, 0,
       false, false, "No valid placement for neighborhood constraint. Instance:c.\n"},
      {"row number out of range", fix(FHFIX_NEIGHBORHOOD, 100, 1, 300, 7, A, B), -1, -1, 0, 0, 0, 0, 0, true,
       true, "   (block 7) is out of range as specified in\n"},
      {"x by row number", fix(FHFIX_NEIGHBORHOOD, 1, 1, 2, 2, B, B), -1, -1, 0, 0, 0, 0, 0, true, true,
       "Invalid reference direction for core instance c\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    YINST inst = core_inst(c.fix);
    said().clear();
    FHfixcons_init(&inst, c.fix->locs);
    EXPECT_DOUBLE_EQ(inst.x, c.x);
    EXPECT_DOUBLE_EQ(inst.y, c.y);
    EXPECT_EQ(inst.row, c.row);
    EXPECT_EQ(inst.fixcons != nullptr, c.kept);
    EXPECT_EQ(Ystructure_abortG, c.aborts ? 1 : 0);
    Ystructure_abortG = 0;
    if (*c.text) {
      EXPECT_NE(said().find(c.text), std::string::npos) << said();
    } else {
      EXPECT_EQ(said(), "");
    }
    // The cx and cy columns mean something only for a constraint that was resolved; in the other
    // entries they are just zeros.
    if (!c.kept || c.aborts) continue;
    // Read from the constraint again and not from the pointer passed in, since the head of the
    // list may be the very rectangle that was dropped.
    const YFIXLOC *loc = inst.fixcons->locs;
    ASSERT_NE(loc, nullptr);
    EXPECT_EQ(loc->next, nullptr);
    EXPECT_EQ(std::vector<double>({loc->cx1, loc->cx2, loc->cy1, loc->cy2}),
              (std::vector<double>{c.cx1, c.cx2, c.cy1, c.cy2}));
    int row = inst.row;
    // The place just chosen must also count as inside for the coverage check, or the two functions
    // would disagree about the same rectangle.
    EXPECT_EQ(FHfixcons_nei_area_invalid(&inst, inst.x, &row), 0);
  }

  // Set up once: later the instance moves to the nearest place of its range.
  YFIXCONS *nei = fix(FHFIX_NEIGHBORHOOD, 100, 3, 300, 17, A, A);
  YINST inst = core_inst(nei);
  // This first call converts y 3 to 17 into rows 1 to 2. The later calls must not convert again:
  // read as y coordinates, 1 and 2 both lie in row 1 and row 2 would be lost.
  FHfixcons_init(&inst, nei->locs);
  struct Move {
    double x;
    int row;
    double x_after;
    int row_after;
  };
  // The range is x 100 to 300 in rows 1 to 2. From 900 the nearest x is 300, a point inside is
  // left alone, and from (50, row 3) both values move, to 100 and row 2.
  const Move moves[] = {{900, 2, 300, 2}, {150, 2, 150, 2}, {50, 3, 100, 2}};
  for (const auto &m : moves) {
    inst.x = m.x;
    inst.row = m.row;
    FHfixcons_init(&inst, nei->locs);
    EXPECT_DOUBLE_EQ(inst.x, m.x_after) << m.x << "@" << m.row;
    EXPECT_EQ(inst.row, m.row_after) << m.x << "@" << m.row;
    EXPECT_DOUBLE_EQ(inst.y, barrayG[m.row_after]->cy);
  }
}

}  // namespace
