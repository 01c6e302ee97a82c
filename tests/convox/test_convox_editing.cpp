// The translator's editing commands as a script meets them under convox -d:
// units, grids, boundaries, renaming through a cross-reference file, the
// design switches and queries, model pins and port groups built by hand,
// pin and net commands and the layer command, on gcd (Nangate 45) and the
// ISPD 2018 sample.
#include <cmath>
#include <map>
#include <regex>

#include "convox_fixture.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Each probe line prints "<name>=<code>:<result>" with the Tcl code of the
// command, so that a table of cases runs in one translator.
constexpr char kProbeProc[] =
    "proc probe {name script} {\n"
    "  set code [catch {uplevel #0 $script} result]\n"
    "  puts \"$name=$code:$result\"\n"
    "}\n";

constexpr char kReadGcdLefDef[] =
    "icread_lef Nangate45_tech.lef\n"
    "icread_lef Nangate45_stdcell.lef\n"
    "icread_def -squareplus -exact_pads_only gcd_nangate45.def\n";

struct ProbeCase {
  const char *name;
  const char *script;
  const char *answer;  // "<code>:<result>"
};

// The probes' answers by name.
std::map<std::string, std::string> probe_answers(const std::string &out) {
  std::map<std::string, std::string> found;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    static const std::regex probe(R"(^([A-Za-z0-9_.]+)=([0-9]:.*)$)");
    std::smatch m;
    if (std::regex_match(line, m, probe)) found[m[1]] = m[2];
  }
  return found;
}

class EditingTest : public ConvoxTest {
 protected:
  void SetUp() override {
    ConvoxTest::SetUp();
    copy_data("nangate45", {"Nangate45_tech.lef", "Nangate45_stdcell.lef", "gcd_nangate45.def"});
  }

  // Runs the cases after the preamble; every answer is checked, and the
  // messages of the run are answered.
  std::string run_cases(const std::string &preamble, const std::vector<ProbeCase> &cases) {
    std::string text = std::string(kProbeProc) + preamble;
    for (const ProbeCase &c : cases) text += std::string("probe ") + c.name + " {" + c.script + "}\n";
    auto r = script(text);
    auto got = probe_answers(r.out);
    for (const ProbeCase &c : cases) EXPECT_EQ(got[c.name], c.answer) << c.name << ": " << c.script;
    return r.out + r.err;
  }
};

std::vector<double> numbers_in(const std::string &text) {
  std::vector<double> v;
  std::istringstream in(text);
  for (std::string w; in >> w;) {
    char *end;
    double d = strtod(w.c_str(), &end);
    if (end != w.c_str()) v.push_back(d);
  }
  return v;
}

}  // namespace

TEST_F(EditingTest, ScaleTextsCarryTheirPrefixesAndUnreasonableValuesChangeNothing) {
  std::string log = run_cases(kReadGcdLefDef, {
      {"cap", "icscale capacitance 1e-12", "0:1.000e-12"},
      {"cap_read", "icscale cap", "0:1.000e-12"},
      {"cap_huge", "icscale capacitance 1e31", "1:ERROR[icscale]:Scaling value of capacitance is unreasonable:1e31"},
      {"cap_kept", "icscale CAP", "0:1.000e-12"},
      {"delay_ns", "icscale delay 2.5e-9", "0:2.500e-09"},
      {"delay_fs", "icscale del 1e-15", "0:1.000e-15"},
      {"delay_us", "icscale del 3e-6", "0:3.000e-06"},
      {"delay_ms", "icscale del 0.004", "0:4.000e-03"},
      {"res_k", "icscale resistance 4700", "0:4.700e+03"},
      {"res_M", "icscale res 2e6", "0:2.000e+06"},
      {"res_G", "icscale res 3e9", "0:3.000e+09"},
      {"res_plain", "icscale res 5", "0:5.000e+00"},
      {"res_tiny", "icscale res 1e-31", "1:ERROR[icscale]:Scaling value of resistance is unreasonable:1e-31"},
      {"precision", "icscale precision 1e-12", "0:1.000e-12"},
      {"grid", "icscale manufacturing_grid", "0:5.0000e-03"},
      {"grid_up", "icscale man round_up 0.0071", "0:0.010"},
      {"grid_down", "icscale man round_down 0.0071", "0:0.005"},
      {"grid_mode", "icscale man sideways 1", "1:ERROR[icscale]:Unknown rounding mode to icscale manufacturing_grid:sideways"},
      {"grid_negative", "icscale man -1", "1:ERROR[scale]:Invalid manufacturing grid:-1"},
      {"length", "icscale length 100 2", "0:100.00 2"},
      {"length_read", "icscale len", "0:100.00 2"},
      {"length_small", "icscale length 0.000001", "1:ERROR[scale]:Invalid scale:0.000001"},
      {"unknown", "icscale volume", "1:ERROR[icscale]:Unknown option:volume"},
  });
  for (const char *text : {"Scale capacitance set to (1.00 pF)", "Scale delay set to (2.50 ns)",
                           "Scale delay set to (1.00 fs)", "Scale delay set to (3.00 us)",
                           "Scale delay set to (4.00 ms)", "Scale resistance set to (4.70 kohms)",
                           "Scale resistance set to (2.00 Mohms)", "Scale resistance set to (3.00 Gohms)",
                           "Scale resistance set to (5.00 ohms)", "Scale precision set to (1.00 ps)",
                           "Scale set to 100 2"})
    EXPECT_THAT(log, HasSubstr(text));
  EXPECT_THAT(log, Not(HasSubstr("Scale capacitance set to (10")));
}

TEST_F(EditingTest, GridLayersGiveTheTracksOfTheDefAndTheListRaisesNegativeOffsets) {
  std::string text = std::string(kReadGcdLefDef) +
                     "foreach e [icgrid list] { puts \"GRID $e\" }\n"
                     "icgrid layer metal2 {0.5 -0.075 0.5 0}\n"
                     "puts \"SET [icgrid layer metal2]\"\n"
                     "puts \"LISTED [lindex [icgrid list] 1]\"\n"
                     "catch {icgrid layer via1} e; puts \"CUT $e\"\n"
                     "catch {icgrid extract} e; puts \"EXTRACT $e\"\n"
                     "catch {icgrid wobble} e; puts \"WOBBLE $e\"\n";
  auto r = script(text);
  // Every routing layer's grid is its TRACKS statements: X start and step
  // give the x offset and pitch, Y the y ones (DEF units of 2000 a micron).
  std::map<std::string, std::vector<double>> tracks;
  std::istringstream def(file("gcd_nangate45.def"));
  static const std::regex track(R"(TRACKS ([XY]) (\d+) DO \d+ STEP (\d+) LAYER (\S+) ;)");
  for (std::string line; std::getline(def, line);) {
    std::smatch m;
    if (!std::regex_search(line, m, track)) continue;
    auto &g = tracks[m[4]];
    g.resize(4);
    int k = m[1] == "X" ? 0 : 2;
    g[k] = std::stod(m[3]) / 2000, g[k + 1] = std::stod(m[2]) / 2000;
  }
  int layers = 0;
  for (const std::string &line : lines_with(r.out, "GRID ")) {
    std::istringstream in(line.substr(5));
    std::string layer;
    in >> layer;
    ASSERT_TRUE(tracks.count(layer)) << line;
    std::vector<double> got = numbers_in(line.substr(5 + layer.size()));
    ASSERT_EQ(got.size(), 4u) << line;
    for (int k = 0; k < 4; k++) EXPECT_NEAR(got[k], tracks[layer][k], 1e-9) << line;
    layers++;
  }
  EXPECT_EQ(layers, 10);
  // -30 internal units under a pitch of 200 (400 units a micron): "layer"
  // answers the offset as set, "list" raises it to 170.
  EXPECT_THAT(r.out, HasSubstr("SET metal2 0.500 -0.075 0.500 0\n"));
  EXPECT_THAT(r.out, HasSubstr("LISTED metal2 0.500 0.425 0.500 0\n"));
  EXPECT_THAT(r.out, HasSubstr("CUT ERROR[icgrid]:layer:via1 is not a routing layer.\n"));
  EXPECT_THAT(r.out, HasSubstr("EXTRACT ERROR[icgrid]:The grid extraction from the layout (grid_extraction) is not built yet"));
  EXPECT_THAT(r.out, HasSubstr("WOBBLE ERROR[icgrid]:unknown option to icgrid command:wobble\n"));
}

// The core recomputed is the extent of the rows and the die is DIEAREA, as
// a reader outside the suite finds them in the DEF.
TEST_F(EditingTest, BoundaryCoreAndDieAreTheRowsAndTheDieAreaOfTheDef) {
  copy_data("ispd18", {"ispd18_sample.input.lef", "ispd18_sample.input.def"});
  struct BoundaryDesign {
    const char *name;
    const char *read;
    std::vector<std::string> def_and_lefs;
  } designs[] = {
      {"gcd", kReadGcdLefDef, {"gcd_nangate45.def", "Nangate45_tech.lef", "Nangate45_stdcell.lef"}},
      {"ispd", "icread_lef ispd18_sample.input.lef\nicread_def -exact_pads_only ispd18_sample.input.def\n",
       {"ispd18_sample.input.def", "ispd18_sample.input.lef"}},
  };
  for (const BoundaryDesign &d : designs) {
    auto r = script(std::string(d.read) +
                        "icboundary -recompute\n"
                        "puts \"CORE [icboundary core]\"\nputs \"DIE [icboundary die]\"\n"
                        "puts \"STATE [icboundary corestate]\"\n",
                    d.name);
    std::vector<std::string> argv{"/usr/bin/python3", std::string(TEST_SOURCE_DIR) + "/tools/def_extents.py"};
    for (const std::string &f : d.def_and_lefs) argv.push_back(dir.file(f));
    auto outside = ztest::run(argv);
    ASSERT_EQ(outside.status, 0) << outside.err;
    auto expect_box = [&](const char *ours, const char *theirs) {
      auto mine = lines_with(r.out, ours), def = lines_with(outside.out, theirs);
      ASSERT_EQ(mine.size(), 1u) << d.name << r.err;
      ASSERT_EQ(def.size(), 1u);
      std::vector<double> a = numbers_in(mine[0]), b = numbers_in(def[0]);
      ASSERT_EQ(a.size(), 4u) << mine[0];
      for (int k = 0; k < 4; k++) EXPECT_NEAR(a[k], b[k], 1e-6) << d.name << ": " << mine[0] << " / " << def[0];
    };
    expect_box("CORE ", "rows ");
    expect_box("DIE ", "die ");
    EXPECT_THAT(r.out, HasSubstr("STATE 0\n"));
  }
}

TEST_F(EditingTest, BoundarySetChecksItsRectangleAndRecomputesTheCoreFromRowCells) {
  run_cases(kReadGcdLefDef, {
      {"set", "icboundary set core {1 2 30 31}", "0:1 2 30 31"},
      {"state", "icboundary corestate", "0:1"},
      {"reversed", "icboundary set die {5 0 1 10}", "1:ERROR[iccompute_boundary]:Improperly specified x coordinates."},
      {"reversed_y", "icboundary set die {0 5 10 1}", "1:ERROR[iccompute_boundary]:Improperly specified y coordinates."},
      {"short", "icboundary set pad {0 5 10}", "1:ERROR[iccompute_boundary]:Improper area specified."},
      {"die_kept", "icboundary die", "0:0 0 32.740 32.740"},
      // The row cells' outlines: gcd's fill the rows from end to end.
      {"core_cells", "icboundary -recompute -core", "0:1.140 1.400 31.730 30.800"},
      {"state_kept", "icboundary corestate", "0:1"},
  });
}

// a.def, s.def with short names, b.def after the cross-reference: b equals
// a byte for byte, and KLayout finds s the same layout as gcd's own DEF.
TEST_F(EditingTest, RenamedDesignWritesTheSameLayoutAndRestoresByteForByte) {
  auto r = script(std::string(kReadGcdLefDef) +
                  "icwrite_def -routing a.def\n"
                  "icrename simplify g.xref\n"
                  "icwrite_def -routing s.def\n"
                  "icwrite_lef -tech -site -macro s.lef\n"
                  "icrename crossref g.xref\n"
                  "icwrite_def -routing b.def\n");
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_TRUE(exists("a.def") && exists("b.def") && exists("s.def"));
  EXPECT_EQ(file("a.def"), file("b.def"));
  std::string s = file("s.def");
  EXPECT_THAT(s, HasSubstr(" M1 "));
  EXPECT_THAT(s, Not(HasSubstr("AND2_X1")));
  std::string xref = file("g.xref");
  EXPECT_THAT(xref, HasSubstr("M1 \tAND2_X1\n"));
  EXPECT_THAT(xref, HasSubstr("P1 \tA1\n"));
  EXPECT_THAT(xref, HasSubstr("N1 \t"));
  EXPECT_THAT(xref, HasSubstr("I1 \t"));
  auto k = ztest::run({"/usr/bin/klayout", "-b", "-r", std::string(TEST_SOURCE_DIR) + "/convox/physical/def_compare.py",
                       "-rd", "lefs_a=Nangate45_tech.lef,Nangate45_stdcell.lef", "-rd", "def_a=gcd_nangate45.def",
                       "-rd", "lefs_b=s.lef", "-rd", "def_b=s.def", "-rd", "xref=g.xref"},
                      {}, dir.path());
  ASSERT_EQ(k.status, 0) << k.err;
  EXPECT_THAT(k.out, HasSubstr("instances 734 734\n"));
  EXPECT_THAT(k.out, HasSubstr("placement same\n"));
  EXPECT_THAT(k.out, HasSubstr("designs match\n")) << k.out;
}

// The cross-reference file is written whole before any name changes: when
// it cannot be, the design keeps every name.
TEST_F(EditingTest, RenameThatCannotWriteItsFileChangesNoName) {
  auto r = script(std::string(kProbeProc) + kReadGcdLefDef +
                  "icwrite_def a.def\n"
                  "probe nowhere {icrename simplify no/such/folder/g.xref}\n"
                  "probe file {icrename simplify run.tcl/g.xref}\n"
                  "probe option {icrename shorten g.xref}\n"
                  "icwrite_def b.def\n");
  auto got = probe_answers(r.out);
  EXPECT_EQ(got["nowhere"].substr(0, 2), "1:");
  EXPECT_EQ(got["file"].substr(0, 2), "1:");
  EXPECT_EQ(got["option"], "1:ERROR[icrename]:Invalid option:shorten");
  EXPECT_EQ(file("a.def"), file("b.def"));
}

TEST_F(EditingTest, SwitchesAndQueriesAnswerAsScriptsOfOldReleasesExpect) {
  std::string log = run_cases(kReadGcdLefDef, {
      // Only "off" in lower case turns checking off.
      {"ports_OFF", "iccheck_ports OFF", "0:"},
      {"ports_off", "iccheck_ports off", "0:"},
      {"align", "icblock_align supply_pins", "0:"},
      {"align_bad", "icblock_align middle", "1:ERROR[icblock_align_func]:Unknown alignment option:middle"},
      {"filter", "icinst_filter_func keep", "0:"},
      {"site", "icsite_type FreePDK45_38x28_10R_NP_162NW_34O", "0:STANDARD"},
      {"site_feed", "icsite_type FreePDK45_38x28_10R_NP_162NW_34O feedthrough", "0:FEEDCELL"},
      {"site_pad", "icsite_type FreePDK45_38x28_10R_NP_162NW_34O PAD", "0:PAD"},
      {"site_bad", "icsite_type FreePDK45_38x28_10R_NP_162NW_34O pad",
       "1:ERROR[site_type]:unknown site definition:pad"},
      {"site_none", "icsite_type nosite", "1:ERROR[icsite_type]:Could not find site definition:nosite"},
      {"nets_model", "icfind_model_nets NOSUCH A", "1:ERROR[model_type]:Could not find model:NOSUCH"},
      {"nets_pin", "icfind_model_nets INV_X1 Q", "1:ERROR[find_scan]:could not find model pin:Q"},
      {"nets_none", "icfind_model_nets FILLCELL_X1 A", "1:ERROR[find_scan]:could not find model pin:A"},
      {"cover", "iccover_obs metal1", "0:"},
      {"cover_bad", "iccover_obs metal99", "0:"},
      {"cover_except", "iccover_obs excepts on", "0:1"},
  });
  EXPECT_THAT(log, HasSubstr("[check_ports]:Port checking turned on.\n"));
  EXPECT_THAT(log, HasSubstr("[check_ports]:Port checking turned off.\n"));
  EXPECT_THAT(log, HasSubstr("Block alignment set to"));
  EXPECT_THAT(log, HasSubstr("Instance filter function set to keep\n"));
  EXPECT_THAT(log, HasSubstr("ERROR[iccover_obs]:Invalid layer:metal99\n"));
}

// Each net once, preceded by a blank, in net-index order; the same nets an
// instance-by-instance walk finds.
TEST_F(EditingTest, ModelNetsComeInNetIndexOrder) {
  auto r = script(std::string(kReadGcdLefDef) +
                  "set answer [icfind_model_nets INV_X1 A]\n"
                  "puts \"LEAD [string index $answer 0]\"\n"
                  "set indices {}\n"
                  "set names [split [string trim $answer] { }]\n"
                  "foreach n $names { lappend indices [icnet index [list $n]] }\n"
                  "puts \"SORTED [expr {$indices eq [lsort -integer -unique $indices]}] [llength $indices]\"\n"
                  "set walk {}\n"
                  "foreach i [icinstance tree] {\n"
                  "  set name [lindex $i 1]\n"
                  "  if {[icinstance model $name] eq \"INV_X1\"} { lappend walk [icpin net [list $name A]] }\n"
                  "}\n"
                  "puts \"SAME [expr {[lsort -unique $walk] eq [lsort $names]}]\"\n");
  EXPECT_THAT(r.out, HasSubstr("LEAD  \n"));
  EXPECT_THAT(r.out, HasSubstr("SORTED 1 "));
  EXPECT_THAT(r.out, Not(HasSubstr("SORTED 1 0\n")));
  EXPECT_THAT(r.out, HasSubstr("SAME 1\n")) << r.err;
}

// Two abutting rigidly fixed cells outside the rows make one virtual row;
// a fixed cell touching a row makes none; a flipped one a mirrored row.
TEST_F(EditingTest, VirtualRowsCoverFixedCellsOutsideEveryRow) {
  ztest::write_file(dir.file("vr.def"),
                    "VERSION 5.8 ;\nDIVIDERCHAR \"/\" ;\nBUSBITCHARS \"[]\" ;\nDESIGN vr ;\n"
                    "UNITS DISTANCE MICRONS 2000 ;\nDIEAREA ( 0 0 ) ( 20000 20000 ) ;\n"
                    "ROW ROW_0 FreePDK45_38x28_10R_NP_162NW_34O 0 0 N DO 20 BY 1 STEP 380 0 ;\n"
                    "COMPONENTS 4 ;\n"
                    "- u1 INV_X1 + FIXED ( 1140 11200 ) N ;\n"
                    "- u2 INV_X1 + FIXED ( 1900 11200 ) N ;\n"
                    "- u3 INV_X1 + FIXED ( 3800 300 ) N ;\n"
                    "- u4 INV_X1 + FIXED ( 9500 16800 ) FS ;\n"
                    "END COMPONENTS\nNETS 0 ;\nEND NETS\nEND DESIGN\n");
  auto r = script("icread_lef Nangate45_tech.lef\nicread_lef Nangate45_stdcell.lef\nicread_def vr.def\n"
                  "icadd_virtual_rows\nicwrite_blk vr.blk\n",
                  "vr");
  ASSERT_TRUE(exists("vr.blk")) << r.err;
  std::string blk = file("vr.blk");
  EXPECT_THAT(blk, HasSubstr("ROWS 3\n"));
  EXPECT_THAT(blk, HasSubstr("ROW 0 0 3.800 1.400\n"));
  EXPECT_THAT(blk, HasSubstr("ROW 0.570 5.600 1.330 7\n"));
  EXPECT_THAT(blk, HasSubstr("ROW 4.750 8.400 5.130 9.800 MIRROR\n"));
  auto help = script("catch {icadd_virtual_rows -help} e\nputs \"HELP $e\"\n", "vr");
  EXPECT_THAT(help.out, HasSubstr("HELP ERROR[icadd_virtual_rows]:Deprecated function.\n"));
}
