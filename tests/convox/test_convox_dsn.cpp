// The external router's DSN files through the translator: one hand-written
// fixture per construct (units, quotes and case, layers and rules,
// padstacks, images, the boundary, nested files, sessions, networks), the
// orientation table over all sixteen rotation and mirror pairs, and bad
// input, which names its file, line, token and the expected tokens and
// leaves no half-made instance.
#include <algorithm>
#include <map>
#include <regex>
#include <sstream>
#include <vector>

#include "convox_steps.h"
#include "klayout_runs.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

class Dsn : public ConvoxSteps {
 protected:
  void SetUp() override {
    ConvoxSteps::SetUp();
    copy_data("dsn", {"d.dsn", "d.img", "w.wire", "units.dsn", "quote.dsn", "tech.dsn", "padstacks.dsn", "images.dsn",
                      "boundary.dsn", "self.dsn", "dir.dsn", "session.ses", "bad.dsn", "network.dsn"});
    ztest::run({"/bin/cp", "-r", data("dsn/lib"), dir.file("lib")});
  }
};

// A board as the translator holds it, into a file: each instance placed,
// each pin of the boards' three images with its box and layer, each net's
// pins.
constexpr char kDumpBoard[] = R"(
proc dump {file} {
  set f [open $file w]
  set names {}
  for {set k 1} {$k <= $::icnum_instances} {incr k} { lappend names [icinstance name $k] }
  foreach n [lsort $names] { puts $f [icinstance placed $n] }
  foreach m {R0805 SOIC8 QFN16} {
    foreach p [lsort [icmodel pinnames $m]] {
      regexp {BOUNDARY \{([^\}]*)\}.*LAYER ([^ ]*)} [icmodel pin $m $p] -> box layer
      puts $f "$m $p $box $layer"
    }
  }
  for {set i 1} {$i < $::icnum_instances} {incr i} { puts $f "N$i [lsort [icnet pins N$i]]" }
  close $f
}
)";

// The design includes its library after its placement; a user's cct_temp stays.
TEST_F(Dsn, NestedLibraryAfterPlacementAndOrientations) {
  ztest::write_file(dir.file("cct_temp"), "the user's own file\n");
  run_steps({
      {"icread_cct d.dsn", 0, "", "[read_cct]:d.dsn read.\n"},
      {"icmodel ports INV A", 0, "P1:A:1"},
      {"iccct constants", 0, "{(constant layer:M1 31:0)}"},
      // 0, 90, (180, mirror x) and (270, mirror y) give N, W, FN and FW.
      {"list [icinstance orient U1] [icinstance orient U2] [icinstance orient U3] [icinstance orient U4]", 0,
       "0 6 2 5"},
      {"iccct placed U2", 0, "U2 300 200 none 90.0"},
      {"iccct placed U3", 0, "U3 500 200 Y 0.0"},
      {"icwrite_par d.par"},
  });
  EXPECT_EQ(file("cct_temp"), "the user's own file\n");
  EXPECT_THAT(file("d.par"), HasSubstr("VIA V12 M1 M2"));
  EXPECT_THAT(file("d.par"), HasSubstr("LAYER M3 0.0 0.0 NONE ROUTING"));
  // The class's width 9 is no technology rule.
  EXPECT_THAT(file("d.par"), HasSubstr("WIDTH M1 2\n"));
  EXPECT_THAT(file("d.par"), HasSubstr("LAYER M1 GDS2 31:0 "));
  EXPECT_THAT(file("d.par"), Not(HasSubstr(" 9.0")));
}

// A wiring file: each wire and via in the net of its own net clause, else
// in the net and group of the header above it; I/O-port wires and unknown
// array templates as the reader tells.
TEST_F(Dsn, WiringIntoTheRoutingStore) {
  run_steps({
      {"icread_cct d.dsn", 0},
      {"icmodel pinnames INV", 0, "A Y"},
      {"icread_cct w.wire", 0, "*", "via of unknown padstack:V99 not stored"},
      {"icwrite_def -routing w.def"},
  });
  std::string def = file("w.def");
  // Net A: its header's wires and via, its own rectangle, and group 2.  A
  // path's ends reach half its width beyond its points.
  EXPECT_THAT(def, HasSubstr("   - A\n      ( U1 A ) ( U2 Y ) \n   + ROUTED\tM2 1000 ( 50000 50000 500 ) ( 60000 * 500 )\n"
                             "\tNEW M1 2000 ( 100000 200000 1000 ) ( 300000 * 1000 )\n\tNEW M1 2000 ( 300000 200000 0 ) V12\n"
                             "\tNEW M1 10000 ( 5000 0 0 ) ( * 10000 0 )\n ;\n"));
  // Net B: its own wire without a width (on a layer without one: flush) and
  // its via; the I/O-port wire is no routing.
  EXPECT_THAT(def, HasSubstr("   - B\n   + ROUTED\tM2 -1 ( 300000 200000 0 ) ( * 400000 0 )\n"
                             "\tNEW M1 2000 ( 300000 400000 0 ) V12\n ;\n"));
  EXPECT_THAT(def, Not(HasSubstr("( 0 0 0 ) ( 5000 * 0 )")));
}

TEST_F(Dsn, UnitWordsAreApplied) {
  run_steps({
      {"icread_cct units.dsn"},
      // 100 and 200 tenths of a mil; 1 and 2 millimetres.
      {"lrange [icinstance placed B1] 3 4", 0, "254 508"},
      {"lrange [icinstance placed B2] 3 4", 0, "1000 2000"},
  });
  // The placement before the library stays in memory: no cct_temp is made.
  run_steps({{"icread_cct d.dsn", 0}});
  EXPECT_FALSE(exists("cct_temp"));
  // Each unit word, as a unit and as a resolution of 2: a float counts in
  // the unit, an integer in halves of it after the resolution.
  struct Case {
    const char *word, *unit, *half;
  };
  for (const Case &c : {Case{"inch", "25400", "12700"}, Case{"mil", "25.400", "12.700"},
                        Case{"cm", "10000", "5000"}, Case{"mm", "1000", "500"}, Case{"um", "1", "0.500"}}) {
    for (bool resolution : {false, true}) {
      std::string statement = resolution ? std::string("(resolution ") + c.word + " 2)"
                                         : std::string("(unit ") + c.word + ")";
      ztest::write_file(dir.file("u.dsn"),
                        "(ic u " + statement + " (library (image BOX (outline (rect signal 0.0 0.0 1.0 1.0))))"
                        " (placement (component BOX (place I 1 0 front 0) (place F 1.0 0 front 0))))\n");
      run_steps({{"icread_cct u.dsn"},
                 {"lindex [icinstance placed I] 3", 0, resolution ? c.half : c.unit},
                 {"lindex [icinstance placed F] 3", 0, c.unit}});
    }
  }
}

// The spellings a board's words take: numbers in every form the lexer
// knows, keywords in any letter case, names cut at a bracket, and pin
// references that keep their balanced brackets.
TEST_F(Dsn, WordsOfEveryFormReadAsTheirValues) {
  struct Case {
    const char *x, *value;
  };
  for (const Case &c : {Case{"5.", "5"}, Case{".5", "0.500"}, Case{"-.5", "-0.500"}, Case{"-0", "0"},
                        Case{"010", "8"}, Case{"+5", "5"}, Case{"1e1", "10"}, Case{"123456789", "123456789"},
                        Case{"1234567890", "1234567890"}, Case{"0.1234567890123456", "0.123"}}) {
    ztest::write_file(dir.file("w.dsn"), std::string("(IC w (unit um) (LIBRARY (Image BOX (outline (rect signal 0 0 1 1))"
                                                     "(pin P \"a(1)\" 0 0)))\n (PLACEMENT (COMPONENT BOX (Place I ") +
                                             c.x + " 0 FRONT 0)(place \"J(2)\" 3 4 front 0)))\n"
                                             " (network (net N (pins I-a(1) J(2)-a(1)))))\n");
    run_steps({{"icread_cct w.dsn"},
               {"lindex [icinstance placed I] 3", 0, c.value},
               {"lsort [icnet pins N]", 0, "{I a(1)} {J(2) a(1)}"}});
  }
  // Digits that are no number in any base are a name, where a number is due.
  ztest::write_file(dir.file("n.dsn"), "(ic n (library (image BOX)) (placement (component BOX (place I 08 0 front 0))))\n");
  run_steps({{"icread_cct n.dsn", 1, "*", "near '08' : Found STRING."}});
}

TEST_F(Dsn, StringQuoteAndCaseSensitivity) {
  run_steps({
      {"icread_cct quote.dsn", 0},
      {"lrange [icinstance placed {u 1}] 0 1", 0, "{u 1} {my cell}"},
  });
  ztest::write_file(dir.file("upper.dsn"), "(ic u (parser (case_sensitive on)) (STRUCTURE))\n");
  run_steps({{"icread_cct upper.dsn", 1, "*", "Found STRING."}});
}

TEST_F(Dsn, LayersRulesAndGrid) {
  run_steps({{"icread_cct tech.dsn", 0}, {"icwrite_par tech.par"}});
  std::string par = file("tech.par");
  EXPECT_THAT(par, HasSubstr("LAYER M1 0.0 0.0 VERTICAL ROUTING"));
  // Each layer has its own direction: M2 follows M1 without taking its.
  EXPECT_THAT(par, HasSubstr("LAYER M2 0.0 0.0 NONE POLY"));
  EXPECT_THAT(par, HasSubstr("LAYER V1 0.0 0.0 NONE CUT"));
  EXPECT_THAT(par, HasSubstr("MANUFACTURING_GRID 5.00000e-03"));
  EXPECT_THAT(par, HasSubstr("MINAREA wire 0.500000"));
  EXPECT_THAT(par, HasSubstr("WIDTH M1 0.200"));
  EXPECT_THAT(par, HasSubstr("SPACING M1 M1 0.250"));
  EXPECT_THAT(par, HasSubstr("SPACING M1 M2 0"));
  EXPECT_THAT(par, HasSubstr("LAYER wire "));
  // The net's width 7 and the class's 9 leave the last layer alone (the
  // writer's default stands).
  EXPECT_THAT(par, HasSubstr("WIDTH wire 1.0\n"));
  EXPECT_THAT(par, Not(HasSubstr("SPACING wire wire 9")));
}

TEST_F(Dsn, PadstacksAndViaArrays) {
  run_steps({{"icread_cct padstacks.dsn", 0}, {"icwrite_par pads.par"}});
  std::string par = file("pads.par");
  EXPECT_THAT(par, HasSubstr("VIA V12 M1 M2"));
  EXPECT_THAT(par, HasSubstr("VIA VA"));
}

TEST_F(Dsn, ImagesPinsSpinsKeepoutsConductorsIdenticalPins) {
  run_steps({
      {"icread_cct images.dsn", 0},
      {"icmodel pinnames CELL", 0, "A B S P1"},
      {"icmodel ports CELL S", 0, "S:1 S:2"},
      {"icmodel ports CELL P1", 0, "P3:1 P2:1 P1:1"},
      // The conductor on M1 joined S; the one on M2 touches nothing; the
      // wire and place keepouts build nothing, and never pin geometry.
      {"icmodel keepouts CELL", 0,
       "{WIRE BOUNDARY {18 8 19 9} LAYER M2} {KEEPOUT BOUNDARY {0 0 1 1} LAYER M2} "
       "{KEEPOUT BOUNDARY {8 8 9 9} LAYER M1}"},
      {"icmodel pin CELL S", 0, "*", "{BOUNDARY {4 6 5 9} LAYER M1}"},
      {"icmodel pin CELL S", 0, "*", "{BOUNDARY {5 5 5 6 6 6 6 5} LAYER CUT1}"},
      {"icmodel pin CELL A", 0, "*", "PORT PAD:A:1 BOUNDARY {1.500 1.500 2.500 2.500}"},
      // The wire keepout between the two spins of S is no part of S:2.
      {"regexp {15 5 16 6|15 5 15 6} [icmodel pin CELL S]", 0, "0"},
      {"icmodel pin CELL S", 0, "*", "PORT S:2 BOUNDARY {10 1 12 3} EQUIV LAYER M2 RES_HIGHLOW 0.0 RES_LOWHIGH 0.0 CAPACITANCE 0.0}"},
      {"list [icmodel height NOOUT] [icmodel width NOOUT]", 0, "4 4"},
  });
}

// Only the boundary sets the core, and -ignore_prBoundary leaves it.
TEST_F(Dsn, BoundarySetsTheCore) {
  run_steps({{"icread_cct boundary.dsn", 0}, {"icwrite_con b.con"}});
  EXPECT_THAT(file("b.con"), HasSubstr("CORE 0 0 200 80\n"));
  run_steps({{"icread_cct -ignore_prBoundary boundary.dsn", 0}, {"icwrite_con c.con"}});
  EXPECT_THAT(file("c.con"), Not(HasSubstr("CORE")));
}

TEST_F(Dsn, NestedFilesAreBounded) {
  run_steps({
      {"icread_cct self.dsn", 0, "*", "self.dsn is already being read: not read again."},
      {"icread_cct dir.dsn", 0},
      {"list [lrange [icinstance placed a1] 0 1] [lrange [icinstance placed b1] 0 1]", 0, "{a1 A} {b1 B}"},
  });
  // A chain of files deeper than the cap stops at the cap.
  ztest::write_file(dir.file("chain.dsn"), "(ic chain (file $/c1.inc) (structure (layer TOP)))\n");
  for (int k = 1; k <= 20; ++k)
    ztest::write_file(dir.file("c" + std::to_string(k) + ".inc"),
                      k < 20 ? "(file $/c" + std::to_string(k + 1) + ".inc)\n" : std::string("(structure (layer DEEP))\n"));
  run_steps({{"icread_cct chain.dsn", 0, "*", "Files nested deeper than 16: "},
             {"icwrite_par chain.par"}});
  EXPECT_THAT(file("chain.par"), HasSubstr("LAYER TOP "));
  EXPECT_THAT(file("chain.par"), Not(HasSubstr("LAYER DEEP ")));
  ztest::write_file(dir.file("fifo.dsn"), "(ic f (file /dev/zero))\n");
  run_steps({{"icread_cct fifo.dsn", 0, "*", "/dev/zero is not a regular file: not read."}});
  // A directory's pipe is passed over; a compressed file reads through zlib.
  ztest::run({"/usr/bin/mkfifo", dir.file("lib/pipe.img")});
  ztest::run({"/bin/gzip", "-k", dir.file("d.dsn")});
  run_steps({{"icread_cct dir.dsn", 0},
             {"icread_cct d.dsn.gz", 0, "", "[read_cct]:d.dsn.gz read.\n"},
             {"icinstance orient U2", 0, "6"}});
}

TEST_F(Dsn, SessionStopsAtRoutes) {
  run_steps({
      {"icread_cct d.dsn", 0},
      {"icread_cct session.ses", 0, "*", "Need to finish routes section."},
      {"iccct placed U1", 0, "U1 150 250 none 0.0"},
  });
}

// The first error names file, line, token and the expected tokens; the
// place it cut off makes no instance.
TEST_F(Dsn, BadInputNamesTheErrorAndLeavesNoHalfInstance) {
  run_steps({
      {"icread_cct bad.dsn", 1, "*",
       "problem reading bad.dsn:  line 7 near 'sideways' : Found STRING.\nExpected BACK | FRONT"},
      {"list $icnum_instances [lrange [icinstance placed U1] 0 1]", 0, "1 {U1 INV}"},
  });
  ztest::write_file(dir.file("cut.dsn"), "(ic cutoff (structure (layer M1\n");
  run_steps({{"icread_cct cut.dsn", 1, "*", "Found end-of-file."}});
}

TEST_F(Dsn, NetworksOfRealFilesPass) {
  run_steps({{"icread_cct network.dsn", 0}, {"icmodel ports INV A", 0, "A2:1 A:1"}});
}

// -tech reads the technology only.
TEST_F(Dsn, TechnologyOnly) {
  run_steps({{"icread_cct -tech d.dsn", 0}, {"list $icnum_instances [icmodel exists INV]", 0, "0 0"},
             {"icwrite_par tech.par"}});
  EXPECT_THAT(file("tech.par"), HasSubstr("LAYER M2 0.0 0.0 VERTICAL ROUTING"));
  EXPECT_THAT(file("tech.par"), HasSubstr("VIA V12 M1 M2"));
}

// Every rotation and mirror: the code of the table, and iccct placed gives
// back a pair of the same code at the same point.
TEST_F(Dsn, AllSixteenOrientationPairs) {
  const int expected[4][4] = {{0, 1, 2, 3}, {6, 5, 4, 7}, {3, 2, 1, 0}, {7, 4, 5, 6}};
  const char *mirrors[] = {"none", "x", "y", "xy"};
  std::vector<Step> steps = {{"icread_cct d.dsn", 0}};
  for (int r = 0; r < 4; ++r)
    for (int m = 0; m < 4; ++m) {
      std::string rotation = std::to_string(r * 90);
      steps.push_back({std::string("iccct zorvex U1 110 220 ") + mirrors[m] + " " + rotation + "; icinstance orient U1",
                       0, std::to_string(expected[r][m])});
      steps.push_back({"set p [iccct placed U1]; iccct zorvex U1 [lindex $p 1] [lindex $p 2] [lindex $p 3] "
                       "[lindex $p 4]; list [lrange [iccct placed U1] 1 2] [icinstance orient U1]",
                       0, "{110 220} " + std::to_string(expected[r][m])});
    }
  run_steps(steps);
}

// Boards in pcbnew's form, read as DSN and as LEF and DEF, give the same
// design: models and pins, instances with their places and orientations
// (all sixteen rotation and mirror pairs), net pins.  KLayout counts the
// LEF and DEF.
TEST_F(Dsn, BoardsAgreeWithTheirLefAndDef) {
  ztest::write_file(dir.file("dump.tcl"), kDumpBoard);
  for (int scale : {1, 4}) {
    std::string n = std::to_string(64 * scale);
    auto g = ztest::run({ztest::installed("python3"), std::string(TEST_SOURCE_DIR) + "/tools/dsn_boards.py", "--scale",
                         std::to_string(scale), "--out", dir.path()});
    ASSERT_EQ(g.status, 0) << g.err;
    std::string dsn = file("board.dsn");
    for (const char *pair : {" front 0)", " front 90)", " front 180)", " front 270)", " front 0 (mirror x)",
                             " front 90 (mirror x)", " front 180 (mirror x)", " front 270 (mirror x)",
                             " front 0 (mirror y)", " front 90 (mirror y)", " front 180 (mirror y)",
                             " front 270 (mirror y)", " front 0 (mirror xy)", " front 90 (mirror xy)",
                             " front 180 (mirror xy)", " front 270 (mirror xy)"})
      EXPECT_THAT(dsn, HasSubstr(pair));
    run_steps({{"source dump.tcl"}, {"icread_cct board.dsn", 0}, {"set icnum_instances", 0, n}, {"dump dsn.txt"}});
    run_steps({{"source dump.tcl"}, {"icread_lef board.lef; icread_def board.def", 0}, {"dump def.txt"}});
    EXPECT_FALSE(file("dsn.txt").empty());
    EXPECT_EQ(file("dsn.txt"), file("def.txt")) << "scale " << scale;
    // The places and pin lists read straight from their lines and through
    // the parser give one design: each place broken over two lines, the
    // pin lists and mirrors in capitals.
    for (auto [from, to] : {std::pair<const char *, const char *>{R"(\(place )", "(place\n"},
                            {R"(\(pins )", "(PINS "}, {R"(\(mirror )", "(MIRROR "}}) {
      ztest::write_file(dir.file("other.dsn"), std::regex_replace(dsn, std::regex(from), to));
      ztest::run({"/bin/rm", "-f", dir.file("dsn.txt")});
      run_steps({{"source dump.tcl"}, {"icread_cct other.dsn", 0}, {"dump dsn.txt"}});
      EXPECT_EQ(file("dsn.txt"), file("def.txt")) << "scale " << scale << ": " << to;
    }
    if (ztest::installed("klayout").empty()) continue;
    auto k = ztest::run({ztest::installed("klayout"), "-b", "-r", std::string(TEST_SOURCE_DIR) + "/tools/design_counts.py",
                         "-rd", "lefs=board.lef", "-rd", "design=board.def"},
                        {}, dir.path());
    EXPECT_THAT(k.out, HasSubstr("components " + n + "\n")) << k.out << k.err;
  }
}

// The writer's files read back as the design they came from: a board read
// as LEF and DEF, written with its images centred (places at the instance
// centres; in the foreign frame they would read back shifted by half their
// size) and in their foreign frame, pins logical, gives the same instances, pins and nets read as DSN; the
// routing store written as wiring gives the same routing; an empty design
// has no die and writes nothing.
TEST_F(Dsn, WrittenFilesReadBackAsTheyWere) {
  ztest::write_file(dir.file("dump.tcl"), kDumpBoard);
  auto g = ztest::run({ztest::installed("python3"), std::string(TEST_SOURCE_DIR) + "/tools/dsn_boards.py", "--scale", "1",
                       "--out", dir.path()});
  ASSERT_EQ(g.status, 0) << g.err;
  ztest::run({"/bin/mkdir", dir.file("sub")});
  run_steps({{"source dump.tcl"},
             {"icread_lef board.lef; icread_def board.def", 0},
             {"dump def.txt"},
             {"icwrite_cct -technology -library -placement -netlist -logical out.dsn", 0, "*",
              "[write_cct]:out.dsn written.\n"},
             {"icwrite_cct -technology -library -placement -netlist -logical -foreign sub/out.dsn", 0}},
            "board");
  EXPECT_THAT(file("out.dsn"), HasSubstr("(IC board\n (resolution um 100)\n"));
  EXPECT_THAT(file("out.dsn"), HasSubstr(" (file $/board.plc)\n (file $/board.img)\n (file $/board.net)\n)\n"));
  // A header elsewhere has its section files beside it and names them so.
  // The via file is named too, as a library read before the images.
  EXPECT_THAT(file("sub/out.dsn"),
              HasSubstr("   (file umo.rul)\n )\n (library (file umo.via))\n (file board.plc)\n (file board.img)\n"));
  for (const char *f : {"sub/board.plc", "sub/board.img", "sub/board.net", "sub/umo.rul", "sub/umo.via"})
    EXPECT_TRUE(exists(f)) << f;
  // FE is rotation 90 mirrored in y; micron places say their unit.
  EXPECT_THAT(file("board.plc"), HasSubstr(" front 90 (mirror y))"));
  EXPECT_THAT(file("board.plc"), HasSubstr("  (unit um)\n"));
  EXPECT_FALSE(file("umo.rul").empty());
  run_steps({{"source dump.tcl"}, {"icread_cct sub/out.dsn", 0}, {"set icnum_instances", 0, "64"}, {"dump dsn.txt"}});
  EXPECT_FALSE(file("def.txt").empty());
  EXPECT_EQ(file("dsn.txt"), file("def.txt"));
  ztest::run({"/bin/rm", dir.file("dsn.txt")});
  run_steps({{"source dump.tcl"}, {"icread_cct out.dsn", 0}, {"dump dsn.txt"}});
  EXPECT_EQ(file("dsn.txt"), file("def.txt"));

  run_steps({{"icread_cct d.dsn", 0},
             {"icread_cct w.wire", 0},
             {"icwrite_def -routing w.def"},
             {"icwrite_cct -routing out.wire", 0}});
  EXPECT_THAT(file("out.wire"), HasSubstr("# Net A\n (wire (path M2 100 5000 5000 6000 5000))\n"));
  // Via arrays go out with their rows and columns and come back as arrays.
  EXPECT_THAT(file("out.wire"), HasSubstr("   (via V12 (va_config 2 3) 30000 40000)\n"));
  run_steps({{"icread_cct d.dsn", 0},
             {"icread_cct out.wire", 0},
             {"icwrite_def -routing w2.def"},
             {"icwrite_cct -routing again.wire", 0}});
  EXPECT_EQ(file("again.wire"), file("out.wire"));
  auto routes = [](std::string def) { return def.substr(def.find("SPECIALNETS")); };
  EXPECT_EQ(routes(file("w2.def")), routes(file("w.def")));

  run_steps({{"icwrite_cct -technology empty.dsn", 1, "*", "No die area"}});
  EXPECT_FALSE(exists("empty.dsn"));
}

// The writer's mends: vias add the area origin as their wires do; wiring
// coordinates round to the nearest (1.85 gives 2, -1.85 gives -2, where
// adding 0.1 and cutting gave 1 and -1); names with blanks are quoted and
// read back whole.
TEST_F(Dsn, WriterMends) {
  run_steps({{"icread_cct d.dsn", 0},
             {"icread_cct w.wire", 0},
             {"icrouting_origin 10 10", 0},
             {"icwrite_cct -routing o.wire", 0}});
  std::string o = file("o.wire");
  EXPECT_THAT(o, HasSubstr(" (wire (path M1 200 11000 21000 31000 21000))\n   (via V12 31000 21000 "));
  EXPECT_THAT(o, HasSubstr(" (wire (path M2 0 31000 21000 31000 41000))\n   (via V12 (va_config 2 3) 31000 41000)\n"));

  ztest::write_file(dir.file("r.wire"), "(wiring\n (resolution um 10000)\n"
                                        " (wire (path M1 2000 185 0 10000 0) (net A))\n"
                                        " (wire (path M1 2000 -185 0 -10000 0) (net A))\n)\n");
  run_steps({{"icread_cct d.dsn", 0}, {"icread_cct r.wire", 0}, {"icwrite_cct -routing r.out", 0}});
  EXPECT_THAT(file("r.out"), HasSubstr(" (wire (path M1 20 2 0 100 0))\n (wire (path M1 20 -2 0 -100 0))\n"));

  // A layer without width or clearance gets no rule (it had "(width -0.001)").
  run_steps({{"icread_cct d.dsn", 0}, {"icwrite_cct -technology -placement t.dsn", 0, "*", ""}});
  EXPECT_THAT(file("umo.rul"), HasSubstr("(layer M2 (type signal) (direction vertical)\n)\n"));
  EXPECT_THAT(file("umo.rul"), Not(HasSubstr("-0.001")));

  // Blanks, brackets and quotes in the network's names: the references
  // are quoted whole, in port mode too, and read back whole.
  ztest::write_file(dir.file("blank.dsn"),
                    "(IC blank\n (structure (layer M1 (type signal)))\n"
                    " (library (image \"my cell\" (outline (rect signal 0 0 10 10))\n"
                    "   (spin \"a b\" (shapes (rect M1 0 0 2 2)))))\n"
                    " (placement (component \"my cell\" (place \"u 1\" 5 5 front 0) (place u2 25 5 front 0)\n"
                    "   (place \"u(3)\" 45 5 front 0) (place \"it's\" 65 5 front 0)))\n"
                    " (network (net \"n 1\" (pins \"u 1-a b\" \"u2-a b\" \"u(3)-a b\" \"it's-a b\")))\n)\n");
  const std::string pins = "{it's {a b}} {u(3) {a b}} {u2 {a b}} {{u 1} {a b}}";
  for (const std::string mode : {"", " -logical"}) {
    run_steps({{"icread_cct blank.dsn", 0},
               {"lsort [icnet pins {{n 1}}]", 0, pins},
               {"icwrite_cct -technology -library -placement -netlist" + mode + " b2.dsn", 0}},
              "blank");
    EXPECT_THAT(file("blank.net"), HasSubstr(" (net \"n 1\" (pins \n")) << mode;
    for (const char *ref : {"\t\"u 1-a b\"\n", "\t\"u2-a b\"\n", "\t\"u(3)-a b\"\n", "\t\"it's-a b\"\n"})
      EXPECT_THAT(file("blank.net"), HasSubstr(ref)) << mode;
    EXPECT_THAT(file("blank.plc"), HasSubstr("   (place \"u(3)\" 50 10 front 0)\n")) << mode;
    run_steps({{"icread_cct b2.dsn", 0}, {"lsort [icnet pins {{n 1}}]", 0, pins}}, "blank");
  }

  run_steps({{"icread_cct quote.dsn", 0}, {"icwrite_cct -library -placement q.dsn", 0}}, "quote");
  EXPECT_THAT(file("quote.plc"), HasSubstr("  (component \"my cell\"\n   (place \"u 1\" 10 10 front 0)\n"));
  EXPECT_THAT(file("quote.img"), HasSubstr("  (image \"my cell\"\n"));
  run_steps({{"icread_cct q.dsn", 0}, {"lrange [icinstance placed {u 1}] 0 6", 0, "{u 1} {my cell} 1 5 5 15 15"}}, "quote");
}

// Each DEF net's instance pins ("inst pin", sorted; design pins left out),
// for the nets that join two or more.
std::map<std::string, std::vector<std::string>> def_net_pins(std::string def) {
  std::map<std::string, std::vector<std::string>> nets;
  size_t from = def.find("\nNETS"), to = def.find("END NETS");
  if (from == std::string::npos || to == std::string::npos) return nets;
  std::string body = def.substr(from, to - from);
  std::regex pin(R"(\(\s*(\S+)\s+(\S+)\s*\))"), head(R"(-\s+(\S+))");
  size_t at = body.find(';');
  while (at != std::string::npos) {
    size_t next = body.find(';', at + 1);
    std::string st = body.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
    st = st.substr(0, st.find('+'));
    std::smatch m;
    if (std::regex_search(st, m, head)) {
      std::vector<std::string> pins;
      for (std::sregex_iterator p(st.begin(), st.end(), pin), e; p != e; ++p)
        if ((*p)[1] != "PIN") pins.push_back((*p)[1].str() + " " + (*p)[2].str());
      std::sort(pins.begin(), pins.end());
      if (pins.size() >= 2) nets[m[1]] = pins;
    }
    at = next;
  }
  return nets;
}

// gcd (Nangate45 LEF and routed DEF) written as DSN and read back in a
// fresh translator gives a DEF in which KLayout finds gcd's components at
// their places and orientations, and every net's pins on them, where gcd
// has them: with -logical and without it (the spins then stand for the
// ports, and the network names them).  Its I/O pins are left out of the
// DSN files: as components they would need one-pin images, which no LEF
// holds.
TEST_F(Dsn, GcdWrittenAndReadBackKeepsItsPlacesAndNets) {
  std::string lefs = data("nangate45/Nangate45_tech.lef") + " " + data("nangate45/Nangate45_stdcell.lef");
  std::string def = data("nangate45/gcd_nangate45.def");
  const bool klayout = !ztest::installed("klayout").empty();
  // Each mode's file read back is kept for KLayout.
  const char *const modes[] = {" -logical", ""};
  auto read_back_def = [](const std::string &mode) { return mode.empty() ? "gcd2.def" : "gcd2_logical.def"; };
  for (const std::string mode : modes) {
    SCOPED_TRACE("icwrite_cct" + mode);
    run_steps({{"foreach f {" + lefs + "} { icread_lef $f }", 0},
               {"icread_def " + def, 0},
               {"icwrite_cct -technology -library -placement -netlist" + mode + " gcd.dsn", 0}},
              "gcd");
    auto read_back = run_steps({{"icread_cct gcd.dsn", 0, "*", "[read_cct]:gcd.dsn read.\n"},
                                {std::string("icwrite_def ") + read_back_def(mode), 0},
                                {"icwrite_par gcd2.par", 0}},
                               "gcd");
    // The header names the via file: gcd's 30 vias come back, on their cut
    // layers, which the rule file names.
    EXPECT_THAT(read_back[0].text, Not(HasSubstr("ERROR")));
    std::string par = file("gcd2.par");
    std::regex via_line("\n *VIA ");
    EXPECT_EQ(std::distance(std::sregex_iterator(par.begin(), par.end(), via_line), std::sregex_iterator()), 30);
    EXPECT_THAT(par, HasSubstr("LAYER via1 0.0 0.0 NONE CUT"));
    auto gcd = def_net_pins(ztest::read_file(def)), back = def_net_pins(file(read_back_def(mode)));
    EXPECT_EQ(gcd.size(), 409u);
    EXPECT_TRUE(gcd == back) << back.size() << " nets read back";
  }
  if (!klayout) return;
  // KLayout's places and net pins of gcd and of each file read back, all
  // judged by KLayout.
  // design_counts.py names its inputs lefs= and design=, net_pins.rb lef= and def=.
  const std::string lef_files = data("nangate45/Nangate45_tech.lef") + "," + data("nangate45/Nangate45_stdcell.lef");
  std::vector<std::string> designs{def};
  for (const std::string mode : modes) designs.push_back(dir.file(read_back_def(mode)));
  std::vector<ztest::KlayoutRun> runs;
  for (const std::string &design : designs) {
    runs.push_back({std::string(TEST_SOURCE_DIR) + "/tools/design_counts.py", {{"lefs", lef_files}, {"design", design}}});
    runs.push_back({std::string(TEST_SOURCE_DIR) + "/tools/net_pins.rb", {{"lef", lef_files}, {"def", design}}});
  }
  const std::vector<ztest::RunResult> judged =
      ztest::klayout_runs(ztest::installed("klayout"), runs, dir.path());
  auto lines = [](const std::string &text, const char *prefixes) {
    std::string out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
      for (std::istringstream p(prefixes); p;) {
        std::string prefix;
        p >> prefix;
        if (!prefix.empty() && line.rfind(prefix + " ", 0) == 0) out += line + "\n";
      }
    return out;
  };
  const std::string places = lines(judged[0].out, "place components"), pins = lines(judged[1].out, "net");
  EXPECT_THAT(places, HasSubstr("components 734\n")) << judged[0].err;
  EXPECT_EQ(std::count(pins.begin(), pins.end(), '\n'), 1206) << judged[1].err;
  EXPECT_THAT(pins, Not(HasSubstr("missing")));
  for (size_t m = 0; m < std::size(modes); m++) {
    SCOPED_TRACE(std::string("icwrite_cct") + modes[m]);
    EXPECT_EQ(lines(judged[2 + 2 * m].out, "place components"), places) << judged[2 + 2 * m].err;
    EXPECT_EQ(lines(judged[3 + 2 * m].out, "net"), pins) << judged[3 + 2 * m].err;
  }
}

// gcd's routing written as a DSN wiring file and read into gcd without its
// routing gives, layer by layer, the union area KLayout finds in gcd's DEF
// (read with -squareplus, as regular DEF wiring is meant, and so written
// back by the translator); also written from an area origin of (10, 10),
// where vias and wires must move together.  The paths' ends reach half the
// width beyond their points: read flush they lost that metal.
TEST_F(Dsn, GcdWiringReadIntoTheUnroutedDesign) {
  if (ztest::installed("klayout").empty()) GTEST_SKIP() << "no klayout";
  std::string tech = data("nangate45/Nangate45_tech.lef"), cells = data("nangate45/Nangate45_stdcell.lef");
  std::string gcd = ztest::read_file(data("nangate45/gcd_nangate45.def"));
  // The same design without its routing.
  ztest::write_file(dir.file("unrouted.def"), std::regex_replace(gcd, std::regex(R"(\+ ROUTED[^;]*;)"), ";"));
  ztest::write_file(dir.file("gcd.def"), gcd);
  std::string read = "icread_lef " + tech + "; icread_lef " + cells + "; ";
  run_steps({{read + "icread_def -squareplus gcd.def", 0},
             {"icwrite_def -routing own.def", 0},
             {"icwrite_cct -routing -resolution 2000 gcd.w", 0},
             {"icrouting_origin 10 10", 0},
             {"icwrite_cct -routing -resolution 2000 moved.w", 0}},
            "gcd");
  for (const char *w : {"gcd.w", "moved.w"})
    run_steps({{read + "icread_def unrouted.def", 0},
               {std::string("icread_cct ") + w, 0},
               {std::string("icwrite_def -routing ") + w + ".def", 0}},
              "gcd");
  // The layer areas of the four files.
  const char *const defs[] = {"gcd.def", "own.def", "gcd.w.def", "moved.w.def"};
  std::vector<ztest::KlayoutRun> runs;
  for (const char *def : defs)
    runs.push_back({std::string(TEST_SOURCE_DIR) + "/tools/layer_areas.rb", {{"lef", tech + "," + cells}, {"def", def}}});
  const std::vector<ztest::RunResult> judged =
      ztest::klayout_runs(ztest::installed("klayout"), runs, dir.path());
  std::vector<std::string> areas;
  for (const ztest::RunResult &k : judged) {
    std::string out;
    std::istringstream in(k.out);
    for (std::string line; std::getline(in, line);)
      if (line.rfind("area metal", 0) == 0 || line.rfind("area via", 0) == 0) out += line + "\n";
    areas.push_back(out);
  }
  const std::string &own = areas[0];
  EXPECT_THAT(own, HasSubstr("area metal2 ")) << judged[0].err;
  EXPECT_THAT(own, HasSubstr("area via1 "));
  for (size_t i = 1; i < areas.size(); i++) EXPECT_EQ(areas[i], own) << defs[i] << "\n" << judged[i].err;
}

// Wires that carry an I/O port are no routing: at the end of the file
// each goes, as one entry of a list, to the installation's
// ic_cct_process_ios with the port file's name (a recording stand-in
// here).  The direction of a signal_direction property is the wire's own:
// the next port wire, without one, is bidirectional (it used to inherit
// "output").  The installed default writes the port file.
TEST_F(Dsn, IoPortWiresAreHandedToTheInstallation) {
  ztest::write_file(dir.file("io.dsn"),
                    "(IC io\n (structure (layer M1 (type signal)) (layer M2 (type signal)))\n (wiring\n  # net A\n"
                    "  (wire (rect M1 0 0 10 5) (io_port x PAD1) (property (signal_direction output)))\n"
                    "  (wire (path M1 1 0 0 5 0) (net B) (io_port y PAD2))\n"
                    "  (wire (path M2 1 0 0 5 0) (net B))\n )\n)\n");
  run_steps({{"proc ic_cct_process_ios {args} { lappend ::calls $args }", 0},
             {"icread_cct io.dsn", 0},
             {"set ::calls", 0,
              "{{{A output M1 M1 {0 0 10 5} io_port PAD1} {B bidirectional M1 M1 io_port PAD2}} -portfile io.cctio}"},
             {"icwrite_cct -routing io.wire", 0}},
            "io");
  // Only the plain wire is routing.
  EXPECT_THAT(file("io.wire"), HasSubstr("# Net B\n (wire (path M2 100 0 0 500 0))\n)\n"));
  EXPECT_THAT(file("io.wire"), Not(HasSubstr("M1")));
  // Pad constraints off: the procedure is told so.
  run_steps({{"iccct pad_constraints 0", 0, "0"}, {"icread_cct io.dsn", 0}}, "io");
  EXPECT_EQ(file("io.cctio"), "unconstrained\nPAD1 A output M1 0 0 10 5\nPAD2 B bidirectional M1\n");
  // A procedure that fails is reported with its stack; the read still is.
  run_steps({{"rename ic_cct_process_ios {}", 0},
             {"icread_cct io.dsn", 0, "*", "invalid command name \"ic_cct_process_ios\""}},
            "io");
}

// Bad wiring and network input: a wire on an unknown layer, a via of an
// unknown padstack and a pin reference to a missing instance are named with
// file, line and object; the rest of the file is read and nothing lands on
// another net.
TEST_F(Dsn, BadWiringAndNetworkAreNamedAndTheRestIsRead) {
  ztest::write_file(dir.file("bad.wire"), "(wiring\n  (wire (path M7 2 100 200 300 200) (net A))\n"
                                          "  (via NOPE 300 200 (net A))\n  (wire (path M1 2 1 1 5 1) (net B))\n)\n");
  ztest::write_file(dir.file("badnet.dsn"), "(IC badnet\n  (network\n    (net C (pins U77-Y U2-A U1-Y)))\n)\n");
  auto out = run_steps(
      {{"icread_cct d.dsn", 0},
       {"icread_cct bad.wire", 0, "*", "bad.wire line 2: wire on unknown layer:M7 not stored.\n"},
       {"icwrite_def -routing bw.def", 0},
       {"icread_cct badnet.dsn", 0, "*", "badnet.dsn line 3: Couldn't find instance:U77 of pin reference:U77-Y\n"},
       {"lsort [icnet pins C]", 0, "{U1 Y} {U2 A}"}});
  EXPECT_THAT(out[1].text, HasSubstr("bad.wire line 3: via of unknown padstack:NOPE not stored.\n"));
  EXPECT_THAT(file("run.tcl"), HasSubstr("bad.wire"));
  std::string def = file("bw.def");
  EXPECT_THAT(def, HasSubstr("   - A\n      ( U1 A ) ( U2 Y ) \n ;\n"));
  EXPECT_THAT(def, HasSubstr("   - B\n   + ROUTED\tM1 2000 ( 1000 1000 1000 ) ( 5000 * 1000 )\n ;\n"));
  EXPECT_THAT(def, Not(HasSubstr("NOPE")));
}

}  // namespace
