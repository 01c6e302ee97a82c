// The constraints writer: read -> write -> read -> write round trips of the
// fixtures through a child program, and the written text of each section
// for constraints made with the builders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "constraints.h"
#include "def.h"
#include "legalise.h"
#include "native.h"
#include "yrbtree.h"
#include "netlist.h"
#include "pads.h"
#include "rules.h"
#include "structure.h"
#include "testsupport.h"
#include "timing.h"
#include "ystructure_testkit.h"

namespace {

using dbtest::DbTest;
using ztest::TempDir;
using ztest::written;

const std::string kData = std::string(TEST_DATA_DIR) + "/cons/";
// The same library and circuit are used by the child program and by the tests that build the
// design in this process, so names such as u1, p3 and n1 mean the same in both.
const std::string kLib = kData + "writer_design.lib";
const std::string kCkt = kData + "writer_design.ckt";

// ---------------------------------------------------------------- round trips

// What the first write of each fixture holds (every section, every filter
// that adds).
const char *const kPlaceText =
    "CORE 0 0 100 80\n"
    "PADRING -10 -10 110 90\n"
    "DIEAREA -20 -20 120 100\n"
    "ASPECT 1.5\n"
    "PADSPACING ABUT\n"
    "MINIMUM_PAD_SPACE 2.50\n"
    "PAD_ALIGN CENTER\n"
    "FIXED u1   (10 BLOCK 3)\n ORIENT 2\n"
    "FIXED u2  INITIALLY (20 30)\n\n"
    "FIXED u3 VALID_ORIENTS 0 2\n"
    "FIXED m1  RIGIDLY (40 FROM LEFT 50 FROM TOP) CELL_ORIGIN L B (60 70)\n ORIENT 1 VALID_ORIENTS 1 3\n"
    "FIXED c1  NEIGHBORHOOD (BLOCK 2 5) (BLOCK 4 6)\n (BLOCK 1 7) (BLOCK 3 8)\n\n"
    "PAD p1 RESTRICT SIDE LR SIDESPACE 0.100000 0.900000  ORIENT 2  ENDPAD\n"
    "PAD p2 RESTRICT SIDE B EXACT 25 -25 35 -5 BASE_ORIENT 1  ENDPAD\n"
    "PAD p3  EXACT 100 35 120 45 ORIENT 6  ENDPAD\n"
    "PAD p4 RESTRICT SIDE T RELATIVE 45  ENDPAD\n"
    "PADGROUP g1 PERMUTE\n\tp3 FIXED\n\tp4 NONFIXED\n\n\n"
    "PADGROUP g0 NOPERMUTE\n\tg1 NONFIXED\nRESTRICT SIDE TB\nSIDESPACE 0.200000 0.800000\n\n"
    "ECO_ADDED_CELL u1\n"
    "ECO_DELETED_CELL u3\n"
    "ECO_CHANGED_CELL m1\n"
    "REQUIRED_MODEL INV\n"
    "SCANPATH u1 A u3 Z\n  ( u1 Z u2 A )\n  ( u2 Z u3 A )\n"
    "SCANPATH u2 A u2 Z\n";

// In the joined text below these lines are split: the CLASS lines come before the nets, and the
// PIN lines after them.
const char *const kFrameText = "CLASS u2 1 3\nCLASS m1 2\nPIN u3 A IGNORE\nPIN u1 Z IGNORE\n";

// When routing is written too, the flags, routing and sizes of one net stand together, so the
// routing of n1 comes before the flags of n2. The PRIORITY lines move to the very end, after the
// scan paths.
const char *const kNetText =
    "NET n5 GLOBAL Q m1\n"
    "NET CREATE VDD GLOBAL VDD\n"
    "NET n1 DO_NOT_PLACE\n"
    "NET n1 DO_NOT_DETAIL_ROUTE\n"
    "NET n2 DO_NOT_GLOBAL_ROUTE\n"
    "NET n2 WIDTH 0.40\n"
    "NET n3 WIDTH 0.50 LAYER metal1\n"
    "NET n3 SPACING 0.60 LAYER metal2\n"
    "NET n4 SPACING 0.25\n"
    "PIN u1 A IGNORE\n"
    "NET n3 PRIORITY 7 NORIPUP\n"
    "NET n2 PRIORITY 5\n";

// A group other than 0 and fixed routing each need a header of their own, so one net may have
// several. Net extra is not in the circuit file, hence the CREATE.
const char *const kRouteText =
    "NET n1 ROUTING\n"
    "  CLF metal1 + WIDTH 0.20 (0 0) (0 10) (20 10)\n"
    "  RECT metal2 (1 2) (3 4)\n"
    "  VIA via12 (20 10)\n"
    "NET n1 GROUP 2 ROUTING\n"
    "  VIA via12 (1 1)\n"
    "NET n2 FIXED_ROUTING\n"
    "  CLF metal2 - FEED KEEPOUT (5 5) (5 50)\n"
    "  VIA via12 (5 50) ARRAY 2 3 ORIENT 1\n"
    "NET CREATE extra ROUTING\n"
    "  RECT metal1 (0 0) (4 1)\n";

// All four read as one file: the sections interleave in their order.
const std::string kFullText = std::string(kPlaceText).substr(0, std::string(kPlaceText).find("REQUIRED_MODEL")) +
                              "CLASS u2 1 3\nCLASS m1 2\n"
                              "NET n5 GLOBAL Q m1\n"
                              "NET CREATE VDD GLOBAL VDD\n"
                              "NET n1 DO_NOT_PLACE\n"
                              "NET n1 DO_NOT_DETAIL_ROUTE\n"
                              "NET n1 ROUTING\n"
                              "  CLF metal1 + WIDTH 0.20 (0 0) (0 10) (20 10)\n"
                              "  RECT metal2 (1 2) (3 4)\n"
                              "  VIA via12 (20 10)\n"
                              "NET n1 GROUP 2 ROUTING\n"
                              "  VIA via12 (1 1)\n"
                              "NET n2 DO_NOT_GLOBAL_ROUTE\n"
                              "NET n2 FIXED_ROUTING\n"
                              "  CLF metal2 - FEED KEEPOUT (5 5) (5 50)\n"
                              "  VIA via12 (5 50) ARRAY 2 3 ORIENT 1\n"
                              "NET n2 WIDTH 0.40\n"
                              "NET n3 WIDTH 0.50 LAYER metal1\n"
                              "NET n3 SPACING 0.60 LAYER metal2\n"
                              "NET n4 SPACING 0.25\n"
                              "NET CREATE extra ROUTING\n"
                              "  RECT metal1 (0 0) (4 1)\n"
                              "PIN u3 A IGNORE\nPIN u1 Z IGNORE\nPIN u1 A IGNORE\n"
                              "REQUIRED_MODEL INV\n"
                              "SCANPATH u1 A u3 Z\n  ( u1 Z u2 A )\n  ( u2 Z u3 A )\n"
                              "SCANPATH u2 A u2 Z\n"
                              "NET n3 PRIORITY 7 NORIPUP\n"
                              "NET n2 PRIORITY 5\n";

// Each run is a new process that reads the design and one constraints file and writes them out
// again. Nothing left by an earlier read can therefore reach the second write.
ztest::RunResult run_writer(const std::string &in, const std::string &out) {
  return ztest::run({ztest::prog("cons_roundtrip"), kLib, kCkt, in, out});
}

TEST(ConsWriterRoundTrip, SecondWriteEqualsTheFirst) {
  // The first write is compared with a fixed text, which catches lost or changed constraints; the
  // second is compared with the first, which shows that the reader takes back all that the writer
  // makes.
  struct Case {
    std::vector<const char *> files;  // read one after the other, as one file
    std::string text;                 // the first write
  } cases[] = {
      {{"writer_frame.con"}, kFrameText},
      {{"writer_place.con"}, kPlaceText},
      {{"writer_net.con"}, kNetText},
      {{"writer_route.con"}, kRouteText},
      {{"writer_frame.con", "writer_place.con", "writer_net.con", "writer_route.con"}, kFullText},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.files[0]);
    TempDir dir;
    std::string in = dir.file("in.con"), o1 = dir.file("o1.con"), o2 = dir.file("o2.con"), all;
    // The fixtures are joined in the listed order into one input, so the last case also checks
    // that the output follows the writer's order of sections and not the input's.
    for (const char *f : c.files) all += ztest::read_file(kData + f);
    ztest::write_file(in, all);
    auto first = run_writer(in, o1);
    ASSERT_EQ(first.status, 0) << first.out;
    EXPECT_EQ(ztest::read_file(o1), c.text);
    auto second = run_writer(o1, o2);
    ASSERT_EQ(second.status, 0) << second.out;
    EXPECT_EQ(ztest::read_file(o2), ztest::read_file(o1));
  }
}

// ---------------------------------------------------------------- sections

class ConsWriterTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    static bool loaded = false;
    // The design is built once and shared by all tests of this class in the process, so each test
    // must undo what it changes. The flag is set only after a successful build.
    if (!loaded) {
      ASSERT_EQ(Ystructure_build(kLib.c_str(), kCkt.c_str(), &hooks_), 0) << heard();
      loaded = true;
    }
    // Drops the messages of the build, so that a test sees just its own.
    heard();
  }
  static YINST *inst(const char *name) { return Ystructure_inst_find(name); }
  static int net(const char *name) { return SAtime_net_index(name); }
  // Puts a pad back to the state for which no PAD line is written: any side, no position and the
  // full side space from 0 to 1. The exact orientation becomes -1 because 0 is a real orientation.
  static void unpad(const char *name) {
    YPAD *p = _Ystructure_io(name);
    p->any_side = 1;
    p->left = p->top = p->right = p->bottom = 0;
    p->flags = p->space_given = 0;
    p->low = 0;
    p->high = 1;
    p->exact_orient = -1;
    p->base_orient = 0;
    p->side = 0;
  }
  // Frees the locations and clears the marks kept on the instance itself. The mask of valid
  // orientations has to go too, as it alone is enough to make the writer put out a FIXED line.
  static void unfix(YINST *i) {
    Ystructure_free_fixcons(i);
    i->flags &= ~0x20;
    i->valid_orient = 0;
  }
};

TEST_F(ConsWriterTest, KeywordTexts) {
  char b[80];
  // The index is the type number. Each text brings its own leading space, and type 1 is a bare
  // space, which is why a plain line has three blanks, as in "FIXED u1   (10 BLOCK 4)".
  const char *types[] = {" NONE",    " ",       " INITIALLY",     " VALID_ORIENTS", " RIGIDLY", " NEIGHBORHOOD",
                         " APPROXIMATELY", " NOCHECK", " HARDCELL", " RIGID_NEIGHBORHOOD"};
  for (int t = 0; t < 10; t++) EXPECT_STREQ(Ynetlist_fixed_type(t, b), types[t]) << t;
  // Numbers outside 0 to 9 give an empty text.
  EXPECT_STREQ(Ynetlist_fixed_type(10, b), "");
  EXPECT_STREQ(Ynetlist_fixed_type(-1, b), "");
  // In this context the keywords are written with the prefix FH. The setting is global, so it is
  // put back before the other texts are checked.
  Yreadpar_context_free(1);
  EXPECT_STREQ(Ynetlist_fixed_type(4, b), " FHRIGIDLY");
  Yreadpar_context_free(0);
  // The three attribute bits in 0x38 give their words in a fixed order, while the bits that tell
  // the shape add no word.
  EXPECT_STREQ(Ynetlist_route_attributes(0x38 | YROUTING_WIRE, b), "FLEXIBLE FEED KEEPOUT");
  EXPECT_STREQ(Ynetlist_route_attributes(YROUTING_KEEPOUT, b), "KEEPOUT");
  EXPECT_STREQ(Ynetlist_route_attributes(YROUTING_WIRE_EXT, b), "");
  // The numbers 1 to 4 name single sides; 0 and the out-of-range 5 both give all four.
  const char *sides[] = {"LBRT", "L", "T", "R", "B", "LBRT"};
  for (int s = 0; s < 6; s++) EXPECT_STREQ(Ynetlist_padside(s), sides[s]) << s;
}

TEST_F(ConsWriterTest, FixedLines) {
  YINST *u1 = inst("u1");
  // Each make runs between the init and end calls for u1, which form one constraint. Lengths are
  // in hundredths of the written unit, so 1000 is written as 10, while block numbers are written
  // unscaled and rounded: 3.5 gives 4 and -3.5 gives -4.
  struct Case {
    std::function<void()> make;
    const char *text;
  } cases[] = {
      {[] {  // a block number halfway rounds away from zero
         Ystructure_fix_type(1);
         Ystructure_fix_loc(1000, nullptr, 3.5, "BLOCK");
       },
       "FIXED u1   (10 BLOCK 4)\n\n"},
      {[] {
         Ystructure_fix_type(1);
         Ystructure_fix_loc(-3.5, "BLOCK", 2000, "TOP");
       },
       "FIXED u1   (BLOCK -4 20 FROM TOP)\n\n"},
      {[] {  // two corners, then a second location of one corner
         Ystructure_fix_type(FHFIX_APPROXIMATELY);
         // Each location call adds a location, and the relative call after it sets the origin of
         // the latest one. The writer starts a new line after two locations, so (50 60) stands on
         // the second line.
         Ystructure_fix_loc(1000, "RIGHT", 2000, "BOTTOM");
         Ystructure_fix_relative("C", "B");  // a y origin alone is kept
         Ystructure_fix_loc(3000, nullptr, 4000, nullptr);
         Ystructure_fix_relative("F", "T");
         Ystructure_fix_loc(5000, nullptr, 6000, nullptr);
         Ystructure_fix_orient(4);
         Ystructure_fix_orient_init();
         // Valid orientations are kept as bits, so 4 followed by 0 is written in rising order as 0
         // 4.
         Ystructure_fix_valid_orient(4);
         Ystructure_fix_valid_orient(0);
       },
       "FIXED u1  APPROXIMATELY (10 FROM RIGHT 20 FROM BOTTOM) CELL_ORIGIN C B (30 40) CELL_ORIGIN F T\n"
       " (50 60)\n ORIENT 4 VALID_ORIENTS 0 4\n"},
      {[] {  // valid orientations alone leave no constraint
         Ystructure_fix_type(FHFIX_VALID_ORIENTS);
         Ystructure_fix_orient_init();
         Ystructure_fix_valid_orient(5);
         Ystructure_fix_valid_orient(1);
       },
       "FIXED u1 VALID_ORIENTS 1 5\n"},
  };
  for (const Case &c : cases) {
    // Without this the locations and orientations of the case before would still be on u1 and
    // would show in the text.
    unfix(u1);
    Ystructure_fix_init("u1");
    c.make();
    Ystructure_fix_end();
    EXPECT_EQ(written([&](FILE *fp) { Ynetlist_write_fixed(fp, u1); }), c.text);
  }
  unfix(u1);
  EXPECT_EQ(written([&](FILE *fp) { Ynetlist_write_fixed(fp, u1); }), "");
  EXPECT_EQ(heard(), "");

  // The model-instance form, inside a library version.
  YFIXLOC loc{};
  loc.x1 = 1000;
  loc.y1 = 2000;
  loc.xref = loc.yref = FHREF_ABSOLUTE;
  YFIXCONS fc{};
  fc.locs = &loc;
  fc.type = FHFIX_RIGIDLY;
  fc.orient = 2;
  fc.flags = 0x40;
  fc.valid_orient = 0x5;
  YMINST minst{};
  minst.fixcons = &fc;
  EXPECT_EQ(written([&](FILE *fp) { Ynetlist_write_model_fixed(fp, &minst); }),
            "     FIXED  RIGIDLY (10 20)\n      ORIENT 2 VALID_ORIENTS 0 2\n");
}

TEST_F(ConsWriterTest, FixedSectionSelectsByModelType) {
  // The instances differ in model type, except that u1 and u2 are both core cells and are told
  // apart by their kind of fixing.
  const char *names[] = {"u1", "u2", "m1", "p1", "c1"};
  for (const char *n : names) {
    unfix(inst(n));
    Ystructure_fix_init(n);
    Ystructure_fix_type(n[1] == '2' ? FHFIX_INITIALLY : FHFIX_FIXED);
    Ystructure_fix_loc(0, nullptr, 0, nullptr);
    Ystructure_fix_end();
  }
  // Being fixed INITIALLY keeps u2 out of the plain core-cell choice; it needs the extra filter,
  // as the first two cases show.
  struct Case {
    int filters;
    const char *fixed;  // the instances written, in order
  } cases[] = {
      {YNETLIST_FIX_CORE_CELLS, "u1"},
      {YNETLIST_FIX_CORE_CELLS | YNETLIST_FIX_INITIALLY, "u1u2"},
      {YNETLIST_FIX_MACROS, "m1"},
      {YNETLIST_FIX_PADS, "p1"},
      {YNETLIST_FIX_COVERS, "c1"},
      {YNETLIST_FIX_PORTS, ""},
      {YNETLIST_ALL_FILTERS, "u1u2m1p1c1"},
  };
  for (const Case &c : cases) {
    std::string text = written([&](FILE *fp) { Ynetlist_constraints(fp, CONS_FIXED, c.filters); });
    std::string fixed;
    // Takes the two characters after each "FIXED ", so the instances used here must have names of
    // exactly two characters.
    for (size_t at = 0; (at = text.find("FIXED ", at)) != std::string::npos; at += 6) fixed += text.substr(at + 6, 2);
    EXPECT_EQ(fixed, c.fixed) << c.filters;
  }
  for (const char *n : names) unfix(inst(n));
}

TEST_F(ConsWriterTest, PadBoxTurnsByOrientation) {
  // An off-centre boundary: the box has the turned size, centred on the
  // pad's position (the reader takes its centre for the position).
  YBOUN *b = inst("p3")->model->boundary;
  // Boundary points are counted from 1. The shift changes the model itself, which belongs to the
  // shared design, so the same amounts are taken off again at the end.
  for (int i = 1; i <= b->count; i++) b->x[i] += 500, b->y[i] += 1000;
  // The position is (110, 40) and the cell is 10 by 20. Orientations 0 to 3 keep that size, giving
  // 105 to 115 by 30 to 50; 4 to 7 swap the sides, giving 100 to 120 by 35 to 45.
  const char *boxes[8] = {"105 30 115 50", "105 30 115 50", "105 30 115 50", "105 30 115 50",
                          "100 35 120 45", "100 35 120 45", "100 35 120 45", "100 35 120 45"};
  for (int o = 0; o < 8; o++) {
    Ystructure_io("p3");
    // With 0 as first argument the next two numbers are the pad's position and no box is given;
    // with 1 all four are the corners of a box.
    Ystructure_exact(0, 11000, 4000, 0, 0);
    Ystructure_exact_orient(o);
    EXPECT_EQ(written(Ynetlist_write_pads),
              std::string("PAD p3  EXACT ") + boxes[o] + " ORIENT " + std::to_string(o) + "  ENDPAD\n");
  }
  for (int i = 1; i <= b->count; i++) b->x[i] -= 500, b->y[i] -= 1000;
  unpad("p3");
}

// Pads whose parts the grammar does not take in one statement, or not
// without an orientation: what is written reads back to the same text.
TEST_F(ConsWriterTest, PadFormsReadBack) {
  struct Case {
    std::function<void()> make;  // on pad p3, made current
    const char *text;
  } cases[] = {
      {[] { Ystructure_exact(0, 11000, 4000, 0, 0); },  // no side: the instance's orientation
       "PAD p3  EXACT 105 30 115 50 ORIENT 0  ENDPAD\n"},
      {[] {
         Ystructure_io_sidespace(0.25, 0.5);
         // The box given has its centre at (110, 40), and just that centre is kept: the box
         // written has the size of the cell turned to orientation 6. A side space and an exact
         // place do not go in one statement, so two are written.
         Ystructure_exact(1, 10000, 3000, 12000, 5000);
         Ystructure_exact_orient(6);
       },
       "PAD p3  SIDESPACE 0.250000 0.500000  ENDPAD\nPAD p3  EXACT 100 35 120 45 ORIENT 6  ENDPAD\n"},
      {[] {
         // The sides are written in a fixed order, so BT comes out as TB.
         Ystructure_io_restrict("BT");
         Ystructure_io_sidespace(0.5, 0.5);
         Ystructure_relative(4500, "R");
         Ystructure_exact_orient(1);
         Ystructure_base_orient(2);
         Ystructure_endpad();  // the CELL_ORIGIN shift, as the reader makes it
       },
       "PAD p3  SIDESPACE 0.500000 0.500000  ENDPAD\n"
       "PAD p3 RESTRICT SIDE TB RELATIVE 45 CELL_ORIGIN R  ORIENT 1  BASE_ORIENT 2  ENDPAD\n"},
      {[] {  // EXACT, then RELATIVE: both kept
         // Each of the two statements repeats the side restriction.
         Ystructure_io_restrict("L");
         Ystructure_exact(0, 0, 2000, 0, 0);
         Ystructure_relative(3000, nullptr);
         Ystructure_endpad();
       },
       "PAD p3 RESTRICT SIDE L EXACT 20 25 40 35 ENDPAD\nPAD p3 RESTRICT SIDE L RELATIVE 30  ENDPAD\n"},
      {[] {  // an orientation needs a side or a side space before it
         Ystructure_exact_orient(2);
         Ystructure_base_orient(1);
       },
       "PAD p3  SIDESPACE 0.000000 1.000000  ORIENT 2  BASE_ORIENT 1  ENDPAD\n"},
  };
  for (const Case &c : cases) {
    unpad("p3");
    // When no exact orientation is given the writer falls back on that of the instance, so a value
    // left by an earlier pad would change the text.
    inst("p3")->orient = 0;
    Ystructure_io("p3");
    c.make();
    std::string text = written(Ynetlist_write_pads);
    EXPECT_EQ(text, c.text);
    TempDir dir;
    ztest::write_file(dir.file("in.con"), text);
    // The extra argument limits the child to the pad section, so that its output can be compared
    // with the text as a whole.
    auto again = ztest::run({ztest::prog("cons_roundtrip"), kLib, kCkt, dir.file("in.con"), dir.file("o1.con"),
                             std::to_string(CONS_PAD)});
    ASSERT_EQ(again.status, 0) << again.out;
    EXPECT_EQ(ztest::read_file(dir.file("o1.con")), text);
  }
  EXPECT_EQ(heard(), "");
  unpad("p3");
}

TEST_F(ConsWriterTest, PadsAndGroups) {
  Ystructure_io("p1");
  Ystructure_io_restrict("RL");
  Ystructure_endpad();
  Ystructure_io("p2");  // a side space alone is written too
  Ystructure_io_sidespace(0.25, 0.5);
  Ystructure_endpad();
  Ystructure_io("p4");
  Ystructure_io_restrict("B");
  Ystructure_relative(4500, nullptr);
  Ystructure_base_orient(5);
  Ystructure_endpad();
  // The container sorts first by name: members must still come first.
  Ystructure_pg_init("z_inner", 1);
  Ystructure_pg_add("p3", 1);
  Ystructure_pg_add("p4", 0);
  Ystructure_pg_init("a_outer", 0);
  Ystructure_pg_add("z_inner", 0);
  // Right after a group is begun, the restriction and side space go to that group and not to a
  // pad, so they appear under a_outer.
  Ystructure_io_restrict("TB");
  Ystructure_io_sidespace(0.2, 0.8);
  EXPECT_EQ(heard(), "");
  EXPECT_EQ(written(Ynetlist_write_pads),
            "PAD p1 RESTRICT SIDE LR ENDPAD\n"
            "PAD p2  SIDESPACE 0.250000 0.500000  ENDPAD\n"
            "PAD p4 RESTRICT SIDE B RELATIVE 45  BASE_ORIENT 5  ENDPAD\n"
            "PADGROUP z_inner PERMUTE\n\tp3 FIXED\n\tp4 NONFIXED\n\n\n"
            "PADGROUP a_outer NOPERMUTE\n\tz_inner NONFIXED\nRESTRICT SIDE TB\nSIDESPACE 0.200000 0.800000\n\n");
  // With the outer group deleted, z_inner is no longer written either, as the empty text below
  // shows. Pad p3 needs no reset, since it was just a member and got no constraint of its own.
  Ystructure_pg_delete("a_outer");
  for (const char *n : {"p1", "p2", "p4"}) unpad(n);
  EXPECT_EQ(written(Ynetlist_write_pads), "");
}

TEST_F(ConsWriterTest, ChipOutline) {
  // Outline lengths are in hundredths too: 10000 by 8000 is written as 100 80.
  SApad_core(0, 0, 10000, 8000, SAPAD_CORE);
  SApad_core(-1000, -1000, 11000, 9000, SAPAD_DIE);
  SApad_min_padspace(250);
  SApad_method("relative");
  SApadalignG = 2;
  struct Case {
    double aspect;
    const char *line;
  } cases[] = {{1.0, ""}, {1.5, "ASPECT 1.5\n"}, {0.0, ""}};
  // An aspect of 1.0 writes no line, and neither does 0.0, so going from 1.5 to 0.0 also shows
  // that the earlier value does not linger.
  for (const Case &c : cases) {
    SApad_aspect(c.aspect);
    EXPECT_EQ(written(Ynetlist_write_core), std::string("CORE 0 0 100 80\nDIEAREA -10 -10 110 90\n") + c.line +
                                                "PADSPACING RELATIVE\nMINIMUM_PAD_SPACE 2.50\nPAD_ALIGN INSIDE\n");
  }
  // These values mean that nothing is set. They leave the writer with an empty text, the CORE and
  // DIEAREA lines included, and give later tests a clean start.
  SApad_modeG = 0;
  SAmin_pad_spacingG = -1;
  SApadspacingG = 0;
  SApadalignG = 0;
  EXPECT_EQ(written(Ynetlist_write_core), "");
}

TEST_F(ConsWriterTest, ChangeMarksClassesAndScanPaths) {
  Ystructure_add_eco("u1");
  Ystructure_delete_eco("u3");
  Ystructure_change_eco("m1");
  Ystructure_class("u3", 2);  // deleted: no class line
  Ystructure_class("u2", 5);
  // A null name adds the class to the instance named last, here u2. Its classes 5 and 1 are
  // written in rising order.
  Ystructure_class(nullptr, 1);
  Ystructure_class_end();
  EXPECT_EQ(written([](FILE *fp) { Ynetlist_constraints(fp, CONS_ECO | CONS_CLASS, 0); }),
            "ECO_ADDED_CELL u1\nECO_DELETED_CELL u3\nECO_CHANGED_CELL m1\nCLASS u2 1 5\n");
  // This filter keeps just the marks on macros, so the marks on the core cells u1 and u3 drop out.
  EXPECT_EQ(written([](FILE *fp) { Ynetlist_write_eco(fp, YNETLIST_ECO_MACROS); }), "ECO_CHANGED_CELL m1\n");
  for (const char *n : {"u1", "u2", "u3", "m1"}) {
    // The change marks sit in the low four flag bits; left set, they would show in the text of
    // later tests.
    inst(n)->flags &= ~0x0f;
    inst(n)->classes = nullptr;
  }

  SAscan_start("u1", "A", "u3", "Z");
  // Objects go to the path started last, so the start call has to come first.
  SAscan_object("u1", "Z", "u2", "A");
  SAscan_object("u9", "Z", "u2", "A");  // not found: left out
  SAscan_object("u2", "Z", "u3", "A");
  // u1 has no pin X, so this path is left without a start pin. The writer reports that and goes on
  // with the next path.
  SAscan_start("u1", "X", "u3", "Z");
  SAscan_start("u2", "A", "u2", "Z");
  // Drops what the builders said about u9 and X, so that the comparison below sees the writer's
  // own message alone.
  heard();
  EXPECT_EQ(written(Ynetlist_write_scanpaths),
            "SCANPATH u1 A u3 Z\n  ( u1 Z u2 A )\n  ( u2 Z u3 A )\nSCANPATH u2 A u2 Z\n");
  EXPECT_EQ(heard(), "ERROR[netlist_write_scanpath]:No scan start pin defined.\n");
  // The list of paths is global and would otherwise be written by later tests as well.
  scan_pathG = nullptr;
}

TEST_F(ConsWriterTest, NetFlagsSizesAndTheNetSet) {
  int n1 = net("n1"), n2 = net("n2"), n3 = net("n3"), n4 = net("n4");
  int metal1 = Yreadpar_layer2id("metal1"), metal2 = Yreadpar_layer2id("metal2");
  // Sets the current net, to which the calls that follow apply until another is named.
  SAtime_set_netname("n1");
  SAtime_ignore_net();
  SAtime_ignore_detail_route();
  SAtime_set_netname("n2");
  SAtime_ignore_route();
  // Layer 0 stands for all layers, so the line has no LAYER part. The two lengths are equal and
  // are written once, 40 as 0.40.
  Ystructure_net_width(40, 40, 0);
  SAtime_set_netname("n3");
  Ystructure_net_width(50, 50, metal1);
  Ystructure_net_spacing(60, 80, metal2);  // a second length is written too
  SAtime_set_netname("n4");  // every layer at its default: nothing to write
  Ystructure_net_width(30, 30, metal2);
  heard();
  // Without the sizes filter the widths and spacings are left out, although n2, n3 and n4 were
  // given some.
  EXPECT_EQ(written([](FILE *fp) { Ynetlist_constraints(fp, CONS_NET, 0); }),
            "NET n1 DO_NOT_PLACE\nNET n1 DO_NOT_DETAIL_ROUTE\nNET n2 DO_NOT_GLOBAL_ROUTE\n");
  EXPECT_EQ(written([](FILE *fp) { Ynetlist_constraints(fp, CONS_IGNORE, YNETLIST_NET_SIZES); }),
            "NET n1 DO_NOT_PLACE\nNET n1 DO_NOT_DETAIL_ROUTE\nNET n2 DO_NOT_GLOBAL_ROUTE\nNET n2 WIDTH 0.40\n"
            "NET n3 WIDTH 0.50 LAYER metal1\nNET n3 SPACING 0.60 0.80 LAYER metal2\n");

  // Only nets of the net set; with the routing section also routed nets.
  Ynetlist_netset_init();
  // Just n2 is in the set. Net n1 then gets a via, so it is written when routing is asked for
  // together with the set, and left out when it is not.
  Ynetlist_net_valid_state(n2, 1);
  Yrouting_init("w", YROUTING_AREA_ENTIRE, 0);
  Yrouting_net_group("n1", 0, 0);
  Yrouting_via("via12", 0, 0, 0);
  EXPECT_EQ(written([](FILE *fp) { Ynetlist_constraints(fp, CONS_NET, YNETLIST_NETS_IN_SET); }),
            "NET n2 DO_NOT_GLOBAL_ROUTE\n");
  EXPECT_EQ(written([](FILE *fp) { Ynetlist_constraints(fp, CONS_NET | CONS_ROUTING, YNETLIST_NETS_IN_SET); }),
            "NET n1 DO_NOT_PLACE\nNET n1 DO_NOT_DETAIL_ROUTE\nNET n1 ROUTING\n  VIA via12 (0 0)\n"
            "NET n2 DO_NOT_GLOBAL_ROUTE\n");
  Ynetlist_netset_free();
  Yrouting_delete_areas(nullptr);

  // A net the constraints made says so, so that a reread can make it first.
  netarrayG[n2]->by_constraint = 1;
  EXPECT_EQ(written([](FILE *fp) { Ynetlist_constraints(fp, CONS_NET, YNETLIST_NET_SIZES); }),
            "NET n1 DO_NOT_PLACE\nNET n1 DO_NOT_DETAIL_ROUTE\nNET CREATE n2 DO_NOT_GLOBAL_ROUTE\n"
            "NET CREATE n2 WIDTH 0.40\nNET n3 WIDTH 0.50 LAYER metal1\nNET n3 SPACING 0.60 0.80 LAYER metal2\n");
  netarrayG[n2]->by_constraint = 0;
  // Takes the flags and sizes off the nets again, because the design is shared with the other
  // tests.
  for (int n : {n1, n2, n3, n4}) {
    netarrayG[n]->flags = 0;
    Ystructure_net_size(n, 2);
  }
}

TEST_F(ConsWriterTest, Prerouting) {
  int n1 = net("n1");
  Yrouting_init("w", YROUTING_AREA_ENTIRE, 0);
  // The origin (1, 2) is taken off each point in the relative form, added in the global form and
  // left out of account with no flag. The three writes below check this on the same routing.
  Yrouting_origin(100, 200, YROUTING_ORIGIN_PROGRAM);
  Yrouting_net_group("n1", 0, 0);
  Yrouting_wire_init("metal1", YROUTING_WIRE_EXT);
  Yrouting_wire_width(nullptr, 20);
  // A null object stands for the one begun last. Point i is written at x = 10 i - 1, so the twelve
  // run from -1 to 109, and a new line begins after eight.
  for (int i = 0; i < 12; i++) Yrouting_wire_pt(nullptr, i * 1000, 0, 3);
  RoutingObject *rect = Yrouting_wire_init("metal2", YROUTING_RECT);
  // The corners are given with the larger one first and are written in order: (1, 2) to (3, 4)
  // less the origin gives (0 0) (2 2).
  Yrouting_wire_rect(nullptr, 300, 400, 100, 200);
  rect->flags |= YROUTING_FLEXIBLE;
  Yrouting_via_array("via12", 0, 0, 1, 2, 3);
  Yrouting_via("nosuchvia", 0, 0, 0);  // not in the technology: left out
  Yrouting_wire_init("metal1", YROUTING_WIRE);
  // The corner at 10 units is written as 0.10 - 1 = -0.90 and 0.10 - 2 = -1.90. Fractions take two
  // decimals, whole numbers none.
  Yrouting_wire_feed_rect(nullptr, 0, 0, 10, 10);  // a rectangle with its attribute word
  RoutingObject *odd = Yrouting_wire_init("metal1", YROUTING_WIRE);
  Yrouting_wire_pt(odd, 0, 0, 3);
  // Overwriting the flags removes the bits that tell the shape. The remaining value is the 32 in
  // the message checked below.
  odd->flags = YROUTING_FLEXIBLE;  // no shape: reported and left out
  Yrouting_net_group("n1", 2, 1);  // another group: its own header
  // This via lies exactly on the origin, so the relative form gives (0 0), the global one (2 4)
  // and the plain one (1 2).
  Yrouting_via("via12", 100, 200, 0);
  heard();
  EXPECT_EQ(written([&](FILE *fp) { Ynetlist_write_prerouting(fp, n1, YROUTING_WR_RELATIVE); }),
            "NET n1 ROUTING\n"
            "  CLF metal1 + WIDTH 0.20 (-1 -2) (9 -2) (19 -2) (29 -2) (39 -2) (49 -2) (59 -2) (69 -2)\n"
            " (79 -2) (89 -2) (99 -2) (109 -2)\n"
            "  RECT metal2 FLEXIBLE (0 0) (2 2)\n"
            "  VIA via12 (-1 -2) ARRAY 2 3 ORIENT 1\n"
            "  RECT metal1 FEED (-1 -2) (-0.90 -1.90)\n"
            "NET n1 GROUP 2 FIXED_ROUTING\n"
            "  VIA via12 (0 0)\n");
  EXPECT_NE(heard().find("Unknown object type:32\n"), std::string::npos);
  std::string global = written([&](FILE *fp) { Ynetlist_write_prerouting(fp, n1, YROUTING_WR_GLOBAL); });
  EXPECT_NE(global.find("  VIA via12 (2 4)\n"), std::string::npos) << global;
  std::string plain = written([&](FILE *fp) { Ynetlist_write_prerouting(fp, n1, 0); });
  EXPECT_NE(plain.find("  VIA via12 (1 2)\n"), std::string::npos) << plain;
  heard();
  EXPECT_EQ(Ynetlist_routing_exists(n1), 1);
  EXPECT_EQ(Ynetlist_routing_exists(net("n2")), 0);
  // An index one past the last net gives 0 like a net without routing.
  EXPECT_EQ(Ynetlist_routing_exists(numnetsG + 1), 0);
  Yrouting_delete_areas(nullptr);
  EXPECT_EQ(Ynetlist_routing_exists(n1), 0);
}

// A net whose pins lie only on instances the instance tree does not hold
// (a program's pseudo instance standing for prerouting, which the circuit
// file leaves out) is known to a reader by its routing alone: its header
// creates it.
TEST_F(ConsWriterTest, ANetWithPinsOnlyOffTheInstanceTreeIsCreatedByItsRouting) {
  const int n1 = net("n1");
  Yrouting_init("w", YROUTING_AREA_ENTIRE, 0);
  Yrouting_net_group("n1", 0, 1);
  Yrouting_via("via12", 0, 0, 0);
  heard();
  // Takes the first line of the net's routing, which is where CREATE would stand.
  auto header = [&] {
    const std::string text = written([&](FILE *fp) { Ynetlist_write_prerouting(fp, n1, 0); });
    return text.substr(0, text.find('\n'));
  };
  EXPECT_EQ(header(), "NET n1 FIXED_ROUTING");
  // Several pins of the net may lie on one instance, so each instance is collected once; otherwise
  // it would be deleted from the tree and inserted again twice. Pins without an instance are
  // passed over.
  std::vector<YINST *> off;
  for (YGPIN *p = netarrayG[n1]->pins; p; p = p->netnext)
    if (p->inst && std::find(off.begin(), off.end(), p->inst) == off.end()) off.push_back(p->inst);
  ASSERT_FALSE(off.empty());
  // Takes the instances out of the tree but leaves them and their pins in being, so the net still
  // has its pins and the same records can go back in.
  for (YINST *i : off) Yrbtree_delete(inst_treeG, i, nullptr);
  EXPECT_EQ(header(), "NET CREATE n1 FIXED_ROUTING");
  // The other tests find instances by name in the shared design, so the tree must be whole again
  // before this one ends.
  for (YINST *i : off) Yrbtree_insert(inst_treeG, i);
  EXPECT_EQ(header(), "NET n1 FIXED_ROUTING");
  Yrouting_delete_areas(nullptr);
}

TEST_F(ConsWriterTest, WrittenBlockNumbersReadBack) {
  // Built with half-way block numbers, written rounded; reading and writing
  // again gives the same text.
  for (const char *n : {"u1", "u2"}) unfix(inst(n));
  Ystructure_fix_init("u1");
  Ystructure_fix_type(1);
  // In memory the number stays 3.5 and is rounded to 4 when written. The child then reads 4, which
  // a second rounding does not change.
  Ystructure_fix_loc(1000, nullptr, 3.5, "BLOCK");
  Ystructure_fix_end();
  Ystructure_fix_init("u2");
  Ystructure_fix_type(1);
  Ystructure_fix_loc(-3.5, "BLOCK", 2000, nullptr);
  Ystructure_fix_end();
  TempDir dir;
  std::string text = written([](FILE *fp) { Ynetlist_constraints(fp, CONS_FIXED, YNETLIST_ALL_FILTERS); });
  EXPECT_EQ(text, "FIXED u1   (10 BLOCK 4)\n\nFIXED u2   (BLOCK -4 20)\n\n");
  ztest::write_file(dir.file("in.con"), text);
  // No section is named here, so the child writes all of them. The equal text also shows that
  // reading these two lines adds nothing to any other section.
  auto again = run_writer(dir.file("in.con"), dir.file("o1.con"));
  ASSERT_EQ(again.status, 0) << again.out;
  EXPECT_EQ(ztest::read_file(dir.file("o1.con")), text);
  for (const char *n : {"u1", "u2"}) unfix(inst(n));
}

}  // namespace
