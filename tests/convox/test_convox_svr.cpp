// The SVR formats through the translator: the fixtures (every keyword of
// each grammar) read, the design written as SDL, TDL, PDL, CDL and PIF and
// compared with the golden files, each written file read and written again
// byte for byte; PIF in every orientation, SRF routing, and bad input of
// each grammar, each reported with its file and line and leaving the design
// as it was.
#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include "convox_steps.h"
#include "klayout_runs.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

class Svr : public ConvoxSteps {
 protected:
  void SetUp() override {
    ConvoxSteps::SetUp();
    copy_data("svr", {"demo.yal", "demo.tdl", "mil.tdl", "demo.pdl", "chip.pdl", "demo.sdl", "demo.cdl", "site.lef",
                      "orient.pif", "demo.srf"});
  }
  void expect_golden(const std::string &written, const std::string &golden) {
    EXPECT_EQ(file(written), ztest::read_file(data("svr/golden/" + golden))) << written;
  }
};

TEST_F(Svr, FixturesGoldensAndRoundTrips) {
  run_steps({
      {"icread_lef site.lef"},
      {"icread_tdl demo.tdl", 0, "", "[fhread_tdl]:Read demo.tdl.\n"},
      {"icwrite_par demo.par"},
      // The target-only default: each pin's target square first.
      {"icread_pdl demo.pdl", 0, "", "[read_pdl]:Read demo.pdl.\n"},
      {"icmodel pinnames INV", 0, "A Y PAD VDD"},
      {"icread_sdl demo.sdl", 0, "", "[read_sdl]:Read demo.sdl.\n"},
      {"list $icnum_instances [icnet numpins N1] [icnet numpins N2] [icnet numpins IN1] [icinstance xpos U1]", 0,
       "3 2 2 2 -2147483.648"},
      {"icread_cdl demo.cdl", 0, "", "[fhread_cdl]:Read demo.cdl.\n"},
      // W (PIF 1), FE (5) and FW (7) read back to the file's points; 0.0025
      // is 2.5 microns, not rounded to whole microns first.
      {"icread_pif orient.pif", 0, "", "[read_pif]:orient.pif read.\n"},
      {"list [icinstance orient U1] [icinstance orient U2] [icinstance orient U3] [icinstance xpos U3]", 0,
       "6 4 5 3.500"},
      {"icwrite_pif orient_w.pif", 0, "", "[write_placement]:orient_w.pif written.\n"},
      {"icwrite_sdl demo_w.sdl; icwrite_tdl demo_w.tdl; icwrite_pdl demo_w.pdl; icwrite_cdl demo_w.cdl"},
      {"icread_cdl demo_w.cdl", 0},
      {"icread_srf demo.srf", 0, "", "demo.srf line 7: no routing layer 9\n"},
      {"icwrite_def -routing demo_r.def"},
      {"icfree_ckt; icread_sdl demo_w.sdl; icwrite_sdl demo_w2.sdl"},
      // A name the SDL scanner would split refuses the file.
      {"icinstance rename U1 a.b; icwrite_sdl refused.sdl", 1, "*",
       "The name 'a.b' cannot be written as one name of the file"},
  });
  EXPECT_THAT(file("demo.par"), HasSubstr("LAYER M1 2.0000e+01 1.0000e-15 HORIZONTAL ROUTING\n"
                                          "     LAYER M2 2.0000e+01 1.0000e-15 VERTICAL ROUTING\n"
                                          "     LAYER M3 2.0000e+01 1.0000e-15 HORIZONTAL ROUTING\n"));
  EXPECT_THAT(file("demo.par"),
              HasSubstr("VIA V12 M1 M2\n       GEOMETRY\n         RECT M1 -0.400 -0.300 0.400 0.300\n"));
  EXPECT_THAT(file("demo.par"), Not(HasSubstr("V99")));
  EXPECT_THAT(file("demo.par"), HasSubstr("SPACING M1 M1 0.400\n"));
  EXPECT_THAT(file("demo.par"), HasSubstr("WIDTH M1 0.300\n"));
  EXPECT_EQ(file("orient_w.pif"), file("orient.pif"));
  // The SRF wires and vias, in the routing the DEF writer puts out.
  EXPECT_THAT(file("demo_r.def"), HasSubstr("   - N1\n"));
  EXPECT_THAT(file("demo_r.def"),
              HasSubstr("ROUTED\tM1 300 ( 200 1000 0 ) ( 5000 * 0 )\n\tNEW M2 400 ( 5000 1000 0 ) ( * 3000 0 )\n"
                        "\tNEW M1 300 ( 5000 1000 0 ) V12\n\tNEW M1 300 ( 200 1000 0 ) V12\n"
                        "\tNEW M2 400 ( 5000 3000 0 ) V23\n"));
  for (const char *f : {"demo_w.sdl", "demo_w.tdl", "demo_w.pdl", "demo_w.cdl"})
    expect_golden(f, std::string(f).replace(4, 2, ""));
  EXPECT_EQ(file("demo_w2.sdl"), file("demo_w.sdl"));
  EXPECT_FALSE(exists("refused.sdl"));
  // The written technology and library read back to the same files.
  run_steps({
      // The same die: the same placed design.
      {"icread_lef site.lef; icread_tdl demo_w.tdl; icread_pdl demo_w.pdl -notarget"},
      {"icread_sdl demo_w.sdl; icread_pif orient.pif"},
      {"icwrite_tdl demo_w2.tdl; icwrite_pdl demo_w2.pdl"},
  });
  EXPECT_EQ(file("demo_w2.tdl"), file("demo_w.tdl"));
  EXPECT_EQ(file("demo_w2.pdl"), file("demo_w.pdl"));
}

// Bad input of each kind: reported with its file and line, the read fails,
// the program goes on and the design keeps what it held.
TEST_F(Svr, BadInputIsReportedAndChangesNothing) {
  const std::string long_name(16400, 'Q');
  struct Bad {
    const char *name;
    std::string text;
  } files[] = {
      {"syntax.sdl", "NAME : X ;\nINV : U9 ;\nEND ;\nENDC ;\nNAME ;\n"},
      {"null.sdl", "NAME : NULL ;\n"},
      {"lower.sdl", "name : x ;\nend ;\nendc ;\nend_of_file ;\n"},
      {"comment.sdl", "NAME : X ;\n(* open (* nested *)\n"},
      {"long.sdl", "NAME : " + long_name + " ;\n"},
      {"syntax.tdl", "TECHNOLOGYLIB : L ;\nUNITS : MICRON = 1000 ;\nTECHNAME : T ;\nLAYER_SPECS : A = B\n"},
      {"syntax.pdl", "PHYSICALLIB : P ;\nUNITS : MICRON = 1000 ;\nEND ;\nPHYSICALNAME : Z ;\nOUTLINE : 0.0 0.1 ;\n"},
      {"syntax.cdl", "DFUNITS : MICRON = 1000 ;\nCHIPNAME ;\n"},
      {"unknown.pif", "zz 0.001 0.002 AUTO 0 INV\nfive words only here ok\n"},
      {"any.srf", "NET 0 0 0 0 N1\n"},
  };
  for (const Bad &f : files) ztest::write_file(dir.file(f.name), f.text);
  run_steps({
      {"icread_pdl demo.pdl", 1, "*", "ERROR[read_pdl]:demo.pdl line 1: read a TDL technology before a PDL library.\n"},
      {"icread_tdl missing.tdl", 1},
      {"icwrite_cdl nopitch.cdl", 0, "*", "No routing pitch"},
      {"icread_tdl mil.tdl; icwrite_par mil.par"},
      {"icread_srf any.srf", 1, "*", "ERROR[fhread_srf]:Need to have a valid via.  Aborted.\n"},
      {"icread_tdl demo.tdl; icread_pdl demo.pdl; icread_pdl chip.pdl", 0},
      {"icread_pdl syntax.pdl", 1, "*",
       "ERROR[read_pdl]:problem reading syntax.pdl:  line 5 near '0' : Found INTEGER.\nExpected '*' | ',' | '-' | '.' "
       "| ';'\n"},
      {"icmodel exists Z", 0, "0"},
      {"icread_tdl syntax.tdl", 1, "*",
       "ERROR[fhread_tdl]:problem reading syntax.tdl:  line 5 near 'end-of-file' : Found end-of-file.\nExpected "},
      {"icread_cdl syntax.cdl", 1, "*",
       "ERROR[fhread_cdl]:problem reading syntax.cdl:  line 2 near ';' : Found ';'.\nExpected ':'\n"},
      {"icread_sdl syntax.sdl", 1, "*",
       "ERROR[readckt]:problem reading syntax.sdl:  line 5 near ';' : Found ';'.\nExpected ':'\n"},
      {"icread_sdl null.sdl", 1, "*", "line 1 near 'NULL' : Found NULL_KEY.\nExpected '@' | STRING\n"},
      {"icread_sdl lower.sdl", 1, "*", "line 1 near 'name' : Found STRING."},
      {"iccase keyword insensitive; icread_sdl lower.sdl; iccase keyword sensitive", 0},
      {"icread_sdl comment.sdl", 1, "*", "comment.sdl line 3: the file ends inside a comment: read abandoned\n"},
      {"icread_sdl long.sdl", 1, "*", "long.sdl line 1: a token of more than 16383 characters: read abandoned\n"},
      {"set icnum_instances", 0, "0"},
      {"icread_pif unknown.pif", 0, "*", "ERROR[read_pif]:could not find instance:zz on line:1\n"},
  });
  EXPECT_THAT(file("mil.par"), HasSubstr("SPACING MX MX 6\n"));
  EXPECT_THAT(file("nopitch.cdl"), Not(HasSubstr("MATRIX")));
}

// YAL: a model per module but the parent, its boundary from WIDTH and
// HEIGHT, a pin per terminal name with a port per mention, numeric names as
// "%d" and "%f", the parent's network as the design; a generated design of
// building blocks and pads written as SDL holds every instance and net.
TEST_F(Svr, YalModulesAndNetwork) {
  auto made = ztest::run({"/usr/bin/python3", std::string(TEST_SOURCE_DIR) + "/tools/yal_blocks.py",
                          dir.file("blocks.yal"), "33", "20", "120"});
  ASSERT_EQ(made.status, 0) << made.err;
  ztest::write_file(dir.file("bad.yal"),
                    "MODULE m;\nTYPE GENERAL;\nIOLIST;\nA I BOTTOM 1 2 METAL9;\nENDIOLIST;\nENDMODULE;\n");
  run_steps({
      {"icread_yal bad.yal", 1, "*",
       "ERROR[read_yal]:problem reading bad.yal:  line 4 near 'METAL9' : Found STRING.\n"},
      {"icmodel exists m", 0, "0"},
      {"icread_yal demo.yal", 0, "", "[icread_yal]:demo.yal read.\n"},
      {"list $icnum_instances [icnet numpins n1] [icnet numpins n3] [icnet numpins n4] [icmodel exists top]", 0,
       "3 2 2 1 0"},
      {"list [icmodel pinnames bk1] [icmodel pinnames feed1]", 0, "{A B C D E F} {12 1.500000}"},
      {"icwrite_lef demo_y.lef"},
      {"icfree_ckt; icread_yal blocks.yal; icwrite_sdl blocks.sdl; set icnum_instances", 0, "53"},
  });
  const std::string lef = file("demo_y.lef");
  EXPECT_THAT(lef.substr(lef.find("MACRO bk1")), HasSubstr("SIZE 10 BY 20 ;"));
  EXPECT_THAT(lef.substr(lef.find("MACRO pad1")), Not(HasSubstr("SIZE 10 BY 20")));
  std::string sdl = file("blocks.sdl");
  size_t from = sdl.find("NETSEGMENT ;\n") + 13, to = sdl.find("ENDNETS;");
  EXPECT_EQ(std::count(sdl.begin() + from, sdl.begin() + to, ';'), std::stoi(made.out.substr(made.out.find(' ') + 1)));
}

// What the suite's own LEF writer says of a technology and its cells: each
// routing layer's direction and width, the via names and each macro's size.
struct LefFacts {
  std::map<std::string, std::string> layers, macros;
  std::set<std::string> vias;
};
LefFacts lef_facts(const std::string &text) {
  LefFacts f;
  std::istringstream in(text);
  std::string line, layer, macro, direction, width;
  bool routing = false;
  for (; std::getline(in, line);) {
    if (line.rfind("LAYER ", 0) == 0) layer = line.substr(6), routing = false, direction = width = "";
    if (line.find("TYPE ROUTING") != std::string::npos) routing = true;
    if (line.find("    DIRECTION ") == 0) direction = line;
    if (line.find("    WIDTH ") == 0) width = line;
    if (line.rfind("END ", 0) == 0 && line.substr(4) == layer && routing) f.layers[layer] = direction + width;
    if (line.rfind("VIA ", 0) == 0) f.vias.insert(line.substr(4, line.find(' ', 4) - 4));
    if (line.rfind("MACRO ", 0) == 0) macro = line.substr(6);
    if (line.find("   SIZE ") == 0) f.macros[macro] = line;
  }
  return f;
}

// What lef_macros.rb prints of each set of LEF files (technology, cells;
// the technology may be in the cells' file), KLayout reading them in one
// process; the design's own entry, which the PDL reader adds as a model, is
// left out.
std::vector<std::string> klayout_cells(const std::string &folder,
                                       const std::vector<std::pair<std::string, std::string>> &lefs) {
  std::vector<ztest::KlayoutRun> runs;
  for (const auto &[tech, cells] : lefs) {
    runs.push_back({std::string(TEST_SOURCE_DIR) + "/tools/lef_macros.rb", {{"lef", cells}}});
    if (!tech.empty()) runs.back().vars.emplace_back("tech", tech);
  }
  std::vector<std::string> all;
  for (const ztest::RunResult &k :
       ztest::klayout_runs(ztest::installed("klayout"), runs, folder)) {
    EXPECT_EQ(k.status, 0) << k.out << k.err;
    std::string &kept = all.emplace_back();
    std::istringstream in(k.out);
    for (std::string line; std::getline(in, line);)
      if (line.rfind("macro demo ", 0) != 0) kept += line + "\n";
  }
  return all;
}

// Nangate 45 written as TDL and PDL and read back: the same routing layers,
// directions, widths, vias and cell sizes, and KLayout finds the same cell
// outlines and pin areas as in the library's own files.  gcd's placement through PIF,
// with six cells turned to the orientations the DEF does not use: every
// component back where it was.
TEST_F(Svr, NangateAndGcdThroughSvrFiles) {
  copy_data("nangate45", {"Nangate45_tech.lef", "Nangate45_stdcell.lef", "gcd_nangate45.def"});
  // Cells of an even number of sites: their turned corners stay on the
  // file's grid of 10 nm (five decimals of millimetres).
  const std::pair<const char *, const char *> turned[] = {{"_359_", "FN"}, {"_364_", "S"}, {"_377_", "FE"},
                                                          {"_402_", "FW"}, {"_413_", "W"}, {"_408_", "E"}};
  const char *turn = "foreach {i o} {_359_ 2 _364_ 3 _377_ 4 _402_ 5 _413_ 6 _408_ 7} {icinstance orient $i $o}";
  run_steps({
      {"icread_lef Nangate45_tech.lef; icread_lef Nangate45_stdcell.lef; icwrite_lef orig.lef"},
      {"icwrite_tdl n.tdl; icwrite_pdl n.pdl"},
      {"icread_def gcd_nangate45.def"},
      {turn},
      {"icwrite_def before.def; icwrite_pif g.pif"},
      // Every instance moved away, then placed again from the file.
      {"set f [open g.pif]; foreach line [split [read $f] \\n] {if {[llength $line] == 6} "
       "{icinstance xpos [lindex $line 0] 0; icinstance ypos [lindex $line 0] 0; icinstance orient [lindex $line 0] "
       "0}}; "
       "close $f"},
      {"icread_pif g.pif", 0, "", "[read_pif]:g.pif read.\n"},
      {"icwrite_def after.def"},
  });
  auto components = [&](const std::string &name) {
    std::string t = file(name);
    return t.substr(t.find("COMPONENTS"), t.find("END COMPONENTS") - t.find("COMPONENTS"));
  };
  EXPECT_EQ(components("after.def"), components("before.def"));
  for (const auto &[inst, orient] : turned) {
    std::vector<std::string> line = lines_with(components("after.def"), std::string("- ") + inst + " ");
    ASSERT_EQ(line.size(), 1u) << inst;
    EXPECT_THAT(line[0], ::testing::EndsWith(std::string(") ") + orient + " ;")) << line[0];
  }
  run_steps({{"icread_tdl n.tdl; icread_pdl n.pdl -notarget; icwrite_lef back.lef", 0}});
  LefFacts orig = lef_facts(file("orig.lef")), back = lef_facts(file("back.lef"));
  EXPECT_EQ(back.layers, orig.layers);
  EXPECT_EQ(back.layers.size(), 10u);
  EXPECT_EQ(back.vias, orig.vias);
  for (const auto &[macro, size] : orig.macros) EXPECT_EQ(back.macros[macro], size) << macro;
  if (ztest::installed("klayout").empty()) GTEST_SKIP() << "klayout is not installed (scripts/bootstrap --peers)";
  std::vector<std::string> cells =
      klayout_cells(dir.path(), {{"Nangate45_tech.lef", "Nangate45_stdcell.lef"}, {"", "back.lef"}});
  ASSERT_EQ(cells.size(), 2u);
  EXPECT_EQ(cells[1], cells[0]);
  EXPECT_EQ(std::count(cells[0].begin(), cells[0].end(), '\n'), 938);
}

// Pins wider than their layer's wire through PDL, whose segments have the
// layer's width: each pin comes back with the area it had.
TEST_F(Svr, WidePinsComeBackWholeThroughPdl) {
  if (ztest::installed("klayout").empty()) GTEST_SKIP() << "klayout is not installed (scripts/bootstrap --peers)";
  copy_data("svr", {"wide_pins.lef"});
  run_steps({{"icread_lef wide_pins.lef; icwrite_tdl w.tdl; icwrite_pdl w.pdl"}});
  run_steps({{"icread_tdl w.tdl; icread_pdl w.pdl -notarget; icwrite_lef back.lef"}});
  std::vector<std::string> cells = klayout_cells(dir.path(), {{"", "wide_pins.lef"}, {"", "back.lef"}});
  ASSERT_EQ(cells.size(), 2u);
  EXPECT_EQ(cells[1], cells[0]);
  EXPECT_THAT(cells[0], HasSubstr("pin WIDE A M1 0.800000\n"));
}

// The per-layer areas layer_areas.rb prints for each DEF, KLayout reading
// them with the Nangate 45 technology and cells.
std::vector<std::map<std::string, std::string>> klayout_areas(const std::string &folder,
                                                              const std::vector<std::string> &defs) {
  std::vector<ztest::KlayoutRun> runs;
  for (const std::string &def : defs)
    runs.push_back({std::string(TEST_SOURCE_DIR) + "/tools/layer_areas.rb",
                    {{"lef", "Nangate45_tech.lef,Nangate45_stdcell.lef"}, {"def", def}}});
  std::vector<std::map<std::string, std::string>> all;
  for (const ztest::RunResult &k :
       ztest::klayout_runs(ztest::installed("klayout"), runs, folder)) {
    EXPECT_EQ(k.status, 0) << k.out << k.err;
    std::map<std::string, std::string> &areas = all.emplace_back();
    std::istringstream in(k.out);
    for (std::string word, layer, area; in >> word >> layer >> area;)
      if (word == "area" && layer.find('.') == std::string::npos) areas[layer] = area;
  }
  return all;
}

// gcd's routing written as SRF by a script (the nets SRF can say: wires on
// the first three layers and the two vias it names, the first the
// technology gives between layers 1 and 2 and between 2 and 3), read onto
// the design without its routing and written as DEF: KLayout finds the same
// union area of wires and vias on every layer as in the source's wiring of
// those nets.
TEST_F(Svr, GcdRoutingThroughSrfKeepsKlayoutsMetal) {
  if (ztest::installed("klayout").empty()) GTEST_SKIP() << "klayout is not installed (scripts/bootstrap --peers)";
  copy_data("nangate45", {"Nangate45_tech.lef", "Nangate45_stdcell.lef", "gcd_nangate45.def"});
  ztest::RunResult script = ztest::run(
      {ztest::installed("python3"), std::string(TEST_SOURCE_DIR) + "/tools/def_to_srf.py", "gcd_nangate45.def",
       "gcd.srf", "--def", "same.def", "--bare", "bare.def", "--vias", "via1_4,via2_8", "--extend"},
      {}, dir.path());
  ASSERT_EQ(script.status, 0) << script.out << script.err;
  EXPECT_THAT(script.out, HasSubstr(" nets 79 "));
  run_steps({
      {"icread_lef Nangate45_tech.lef; icread_lef Nangate45_stdcell.lef; icread_def bare.def"},
      {"icread_srf gcd.srf", 0, "", "[read_srf]:gcd.srf read.\n"},
      {"icwrite_def -routing srf.def", 0},
  });
  std::vector<std::map<std::string, std::string>> areas = klayout_areas(dir.path(), {"same.def", "srf.def"});
  ASSERT_EQ(areas.size(), 2u);
  const std::map<std::string, std::string> &source = areas[0], &through = areas[1];
  EXPECT_EQ(through, source);
  EXPECT_TRUE(source.count("metal1") && source.count("via1") && source.count("metal2")) << source.size();
}

}  // namespace
