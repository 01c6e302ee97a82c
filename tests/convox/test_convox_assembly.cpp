// Chip assembly in the translator: the parameter file it writes for the
// other programs, icpar_option, and the clock-tree specification reader.
#include <map>

#include "convox_fixture.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

class ConvoxAssembly : public ConvoxTest {
 protected:
  // The rest of the line after "<tag> ".
  static std::string answer(const std::string &out, const std::string &tag) {
    for (const std::string &line : lines_with(out, tag + " "))
      if (line.rfind(tag + " ", 0) == 0) return line.substr(tag.size() + 1);
    return "<none>";
  }
};

// Column 40, then ":" and the values.
std::string par_line(const std::string &key, const std::string &values) {
  std::string text = key;
  if (text.size() < 40) text.resize(40, ' ');
  return text + ": " + values + "\n";
}

const std::string kGeneral = "\n# General parameters controlling Zorvex.\n";
const std::string kFloorplan = "\n# Parameters controlling the floorplanning program.\n";
const std::string kGlobal = "\n# Parameters controlling the global routing program.\n";
const std::string kPlacer = "\n# Parameters controlling the row-based placer.\n";

// Without a parameter tree the file holds the translator's own settings,
// sorted by program (all programs first), then by key.
std::string empty_tree_golden() {
  return kGeneral + par_line("*check_ports", "off") + par_line("*design_style", "stdcell") +
         par_line("*graphics_wait", "off") + par_line("*padspacing", "uniform") + par_line("*rowSep", "0.00") +
         par_line("*vertical_path_weight", "1.0") + par_line("*vertical_wire_weight", "1.0") + kFloorplan +
         par_line("PEWS*chip_aspect_ratio", "1.0") + par_line("PEWS*default_tracks_per_channel", "0") +
         par_line("PEWS*feed_taper", "off") + par_line("PEWS*graphics_wait", "on") +
         par_line("PEWS*row_to_tile_spacing", "0") + kGlobal + par_line("TOLK*do_global_route", "on") +
         par_line("TOLK*gr_placement_improve", "on") + par_line("TOLK*output_regions", "on") +
         par_line("TOLK*over_the_cell", "on") + kPlacer + par_line("NURI*cost_only", "off") +
         par_line("NURI*restart", "off");
}

TEST_F(ConvoxAssembly, ParameterFileOfAnEmptyTree) {
  auto r = script("icwrite_par -norules e.par\n", "demo");
  EXPECT_EQ(file("e.par"), empty_tree_golden()) << r.out << r.err;
  EXPECT_THAT(r.out + r.err, HasSubstr("[write_par]:e.par written."));
}

// The lines of a read file are kept; keep settings never override them,
// force settings do; equal keys stay in their order; a long key is followed
// directly by ":"; icpar_option sets and queries single lines.
TEST_F(ConvoxAssembly, ParameterFileOfAReadTreeKeepsAndForces) {
  const std::string long_key = "a_key_long_enough_to_reach_column_forty";
  add_gcd();
  ztest::write_file(dir.file("d.par"), file("gcd.par") + "*design_style : macro\n*check_ports : on\n*library : one pre\n"
                                       "*library : two\nPEWS*graphics_wait : on\nULMA*route_script : r.do\n"
                                       "NURI*" + long_key + " : 3\nGELO*parts : 4\n");
  auto r = script(
      "icread_par d.par\n"
      "puts \"set [icpar_option PEWS numrows 5]\"\n"
      "puts \"get [icpar_option PEWS numrows]\"\n"
      "puts \"all [icpar_option * design_style]\"\n"
      "puts \"lib [icpar_option * library]\"\n"
      "puts \"prefix [icpar_option -matchlen 5 ULMA ROUTE]\"\n"
      "puts \"none [icpar_option TOLK nosuch]\"\n"
      "puts \"bad [catch {icpar_option BOGUS x 1} msg] $msg\"\n"
      "icwrite_par -norules out.par\nicwrite_par full.par\nicread_par full.par\nicwrite_par again.par\n",
      "d");
  EXPECT_EQ(answer(r.out, "set"), "5");
  EXPECT_EQ(answer(r.out, "get"), "5");
  EXPECT_EQ(answer(r.out, "all"), "macro");
  EXPECT_EQ(answer(r.out, "lib"), "one pre");
  EXPECT_EQ(answer(r.out, "prefix"), "r.do");
  EXPECT_EQ(answer(r.out, "none"), "");
  EXPECT_EQ(answer(r.out, "bad"), "1 ERROR[icpar_option]:Unknown program name:BOGUS");
  const std::string golden =
      kGeneral + par_line("*check_ports", "off") + par_line("*design_style", "macro") +
      par_line("*graphics_wait", "off") + par_line("*library", "one pre") + par_line("*library", "two") +
      par_line("*padspacing", "uniform") + par_line("*rowSep", "0.00") + par_line("*vertical_path_weight", "1.0") +
      par_line("*vertical_wire_weight", "1.0") + "\n# Parameters controlling the detail routing program.\n" +
      par_line("ULMA*route_script", "r.do") + kFloorplan + par_line("PEWS*chip_aspect_ratio", "1.0") +
      par_line("PEWS*default_tracks_per_channel", "0") + par_line("PEWS*feed_taper", "off") +
      par_line("PEWS*graphics_wait", "on") + par_line("PEWS*numrows", "5") +
      par_line("PEWS*row_to_tile_spacing", "0") + kGlobal + par_line("TOLK*do_global_route", "on") +
      par_line("TOLK*gr_placement_improve", "on") + par_line("TOLK*output_regions", "on") +
      par_line("TOLK*over_the_cell", "on") + kPlacer + "NURI*" + long_key + ": 3\n" +
      par_line("NURI*cost_only", "off") + par_line("NURI*restart", "off") +
      "\n# Parameters controlling the partitioner.\n" + par_line("GELO*parts", "4");
  EXPECT_EQ(file("out.par"), golden) << r.out << r.err;
  // Read back and written again, the file is the same but for the time in
  // its first line.
  auto body = [](const std::string &text) { return text.substr(text.find('\n')); };
  EXPECT_THAT(file("full.par"), HasSubstr("\nENDRULES\n\n" + golden));
  EXPECT_EQ(body(file("again.par")), body(file("full.par")));
  // Read in a fresh translator and written again: byte for byte after the
  // line that stamps the time.
  auto fresh = script("icread_par full.par\nicwrite_par back.par\n", "d");
  EXPECT_EQ(body(file("back.par")), body(file("full.par"))) << fresh.out << fresh.err;
}

// The rows of the database force the row count over what the user set;
// without rows the value set stands.
TEST_F(ConvoxAssembly, ParameterFileRowCountComesFromTheRows) {
  copy_data("nangate45", {"Nangate45_tech.lef", "Nangate45_stdcell.lef", "gcd_nangate45.def"});
  auto r = script("icpar_option PEWS numrows 99\nicwrite_par -norules none.par\n"
                  "icread_lef Nangate45_tech.lef\nicread_lef Nangate45_stdcell.lef\nicread_def gcd_nangate45.def\n"
                  "icwrite_par rows.par\n", "gcd");
  EXPECT_THAT(file("none.par"), HasSubstr(par_line("PEWS*numrows", "99"))) << r.out << r.err;
  std::string rows = file("rows.par");
  EXPECT_THAT(rows, HasSubstr("\nRULES\n"));
  EXPECT_THAT(rows, HasSubstr(par_line("PEWS*numrows", "21")));
  EXPECT_EQ(lines_with(rows, "PEWS*numrows").size(), 1u);
  EXPECT_THAT(rows, HasSubstr(par_line("PEWS*graphics_wait", "off")));
}

// Clock-tree specifications: a file is checked against the grammar and
// "<file> read." follows also a syntax error, which names its line.
TEST_F(ConvoxAssembly, ClockTreeSpecificationsAreCheckedAgainstTheGrammar) {
  const std::string good =
      "# a clock tree\n"
      "specify_tree root_pin clkbuf Z  # the root\n"
      "  leaf_pins ff1 CK rising ff2 CK falling\n"
      "  leaf_ports 'out port' 3 rising\n"
      "  no_gating rising\n"
      "  set_constraints waveform 0 5 10 15.5 min_delay 1 max_delay 2.5e-1 max_skew 0.1 max_transition 1\n"
      "  define_cells no_buffers inverters INV_X1 INV_X2 buffers BUF_X1\n"
      "specify_tree root_pin u2 Q\n";
  struct Case {
    const char *name, *text;
    int code;
    const char *message;
  } cases[] = {
      {"good.scr", good.c_str(), 0, nullptr},
      {"empty.scr", "", 1, "near '' : Found end-of-file.\nExpected T_SPECIFY_TREE"},
      {"alone.scr", "specify_tree\n", 1, "Found end-of-file.\nExpected T_ROOT_PIN | T_NO_GATING"},
      {"caps.scr", "SPECIFY_TREE root_pin a b\n", 1, "Found STRING.\nExpected T_SPECIFY_TREE"},
      {"edge.scr", "specify_tree\nleaf_pins a b\nno_gating rising\n", 1,
       "line 3 near 'no_gating' : Found T_NO_GATING.\nExpected T_RISING | T_FALLING"},
  };
  std::string text;
  for (const Case &c : cases) {
    ztest::write_file(dir.file(c.name), c.text);
    text += std::string("puts \"code ") + c.name + " [catch {icread_ctgen " + c.name + "}]\"\n";
  }
  text += "puts \"missing [catch {icread_ctgen nosuch.scr}]\"\n";
  auto r = script(text, "demo");
  std::string all = r.out + r.err;
  for (const Case &c : cases) {
    EXPECT_EQ(answer(r.out, std::string("code ") + c.name), std::to_string(c.code)) << c.name << all;
    EXPECT_THAT(all, HasSubstr(std::string("[icread_ctgen]:") + c.name + " read.")) << c.name;
    if (c.message) {
      EXPECT_THAT(all, HasSubstr(std::string("problem reading ") + c.name + ":")) << c.name;
      EXPECT_THAT(all, HasSubstr(c.message)) << c.name;
    }
  }
  EXPECT_EQ(answer(r.out, "missing"), "1");
}

}  // namespace

namespace {

// Each case: a command, its Tcl code and its result (or, for a failure,
// the message it prints).
struct Said {
  std::string command;
  int code;
  std::string said;
};

class ConvoxPads : public ConvoxAssembly {
 protected:
  // Runs the cases in order on the small pad design (one core cell TINY of
  // 100 x 101 units, pads P1 and P2) and checks each.
  void run_cases(const std::string &before, const std::vector<Said> &cases) {
    copy_data("convox", {"pads_tiny.lef", "pads_tiny.def"});
    std::string text = before;
    for (size_t i = 0; i < cases.size(); ++i)
      text += "puts \"@" + std::to_string(i) + " [catch {" + cases[i].command + "} r] $r\"\n";
    auto r = script(text, "tiny");
    const std::string all = r.out + r.err;
    for (size_t i = 0; i < cases.size(); ++i) {
      const Said &c = cases[i];
      std::string got = answer(r.out, "@" + std::to_string(i));
      EXPECT_EQ(got.substr(0, 1), std::to_string(c.code)) << c.command << " => " << got;
      if (c.code == 0) EXPECT_EQ(got.substr(std::min<size_t>(2, got.size())), c.said) << c.command;
      else EXPECT_THAT(all, HasSubstr(c.said)) << c.command;
    }
  }
};

TEST_F(ConvoxPads, PadCommandWordsPrefixesAndMessages) {
  run_cases("puts \"@a [icpad align inside]\"\nputs \"@n [catch {icpad get}]\"\n"
            "icread_lef pads_tiny.lef\nicread_def pads_tiny.def\n"
            "icpad exact P1 -unconstrained\nicpad exact P2 -off\nicpad orient P2 -1\n",
            {
                {"icpad_ring", 1, "Pad ring not set."},
                {"icpad align", 0, "inside"},
                {"icpad align sideways", 0, "inside"},
                {"icpad exist P1", 0, "1"},
                {"icpad existence P2", 0, "1"},
                {"icpad exists nosuch", 0, "0"},
                {"icpad dump P1", 1, "Unknown option to icpad command:dump"},
                {"icpad dumpc d.con", 0, ""},
                {"icpad nosuch", 1, "Unknown option:nosuch to icpad command."},
                {"icpad side nosuch L", 1, "Could not find pad:nosuch."},
                {"icpad side {{P1}} LR", 0, "LR"},
                {"icpad side P1 ALL", 0, "all"},
                {"icpad side P1 lr", 0, ""},
                {"icpad exact P1 10 20 -side L", 0, "10 20 1"},
                {"icpad exact P2 5 6", 1, "Either pad side must be set or orientation constraint must be supplied"},
                {"icpad exact P2 5 6 -side LR", 1, "Only one pad side may be set for exact constraint for pad:P2."},
                {"icpad exact P2 5 6 -bogus", 1, "Unknown argument to icpad exact:-bogus for pad:P2"},
                {"icpad exact P2", 0, "0"},
                {"icpad relative P2 100 -side T -orient -1", 1, "Orientation out of bounds:-1 for pad:P2"},
                {"icpad relative P2 100 -side T", 0, "100 6 0"},
                {"icpad relative P2 100 -side all", 1, "Pad side must be set for relative constraint for pad:P2."},
                {"icpad orient P1 -1", 0, "-1"},
                {"icpad orient P1 8", 1, "Orientation out of bounds:8 for pad:P1"},
                {"icpad base_orient P1 -1", 1, "Orientation out of bounds:-1 for pad:P1"},
                {"icpad base_orient P1 3", 0, "3"},
                {"icpad order P1 NONFIXED", 0, "NONFIXED"},
                {"icpad order P1 x", 0, "FIXED"},
                {"icpad sidespace P1 0.25 0.5", 0, "{0.250000 0.500000}"},
                {"icpad sidespace P1 0.5 0.25", 0, "{0.500000 0.250000}"},
                {"icpad type P1", 0, "pad"},
                {"icpad frob P1", 1, "Unknown option to icpad command:frob"},
                {"icpad core 10 10 5 20", 1, "ERROR[icpad]:Invalid coordinates."},
                {"icpad core 1 2 3", 1, "Wrong # of arguments to icpad core command."},
                {"icpad core {1 2 3}", 1, "wrong number of arguments to core command."},
                {"icpad core {0 0 50 50}", 0, "0 0 50 50"},
                // A refused core leaves the one set.
                {"icpad core 60 0 10 50", 1, "ERROR[icpad]:Invalid coordinates."},
                {"iccore core", 0, "0 0 50 50"},
                {"icpad_ring 0 0 100 100", 0, "0 0 100 100"},
                {"icpad_ring {0 0 5}", 1, "wrong number of arguments to padring command."},
                {"icpad_ring 1 2", 1, "Wrong # of args!"},
                {"icpad loadpos P1 0 0", 0, ""},
                {"icpad find_side P1", 0, "B"},
                {"icpad currentside P1", 0, "B"},
                {"icpad info P1", 0,
                 "{-name P1} {-children {}} {-exact 1 0 0} {-groupmember 0} {-orient -1} {-base_orient 3} "
                 "{-relative 0} {-side B} {-sidespace 0.500000 0.250000} {-type pad} {-valid_side B}"},
                {"icpadgroup end", 1, "A padgroup must be started first."},
                {"icpadgroup add P1 fixed", 1, "A padgroup must be started first."},
                {"icpadgroup start G PERMUTE", 0, ""},
                {"icpadgroup start H permute", 1, "A padgroup is already in progress."},
                {"icpadgroup add P1 fixed", 0, ""},
                {"icpadgroup add P2 sometimes", 1, "Unknown option to icpadgroup padgroup command:sometimes"},
                {"icpadgroup end -restrict", 1, "Not enough arguments to the -restrict switch."},
                {"icpadgroup end -restrict LR", 0, ""},
                {"icpadgroup list G", 0, "P1"},
                {"icpadgroup list nosuch", 0, ""},
                {"icpadgroup exists nosuch", 0, "0"},
                {"icpadgroup get", 0, "G"},
                {"icpad info G", 0,
                 "{-name G} {-children P1} {-exact 0} {-groupmember 0} {-orient -1} {-base_orient 0} {-relative 0} "
                 "{-side ALL} {-sidespace 0.0 1.0 unconstrained} {-type group} {-valid_side LR}"},
                {"icpadgroup start H nopermute", 0, ""},
                {"icpadgroup add P2 nonfixed", 0, ""},
                {"icpadgroup end", 0, ""},
                // Rebuilt from the netlist, the pads keep their constraints and
                // the groups stay; a pad whose instance went leaves its group.
                {"icpad update", 0, ""},
                {"icpadgroup get", 0, "G H"},
                {"icpadgroup list H", 0, "P2"},
                {"icinstance delete P2", 0, ""},
                {"icpad update", 0, ""},
                {"icpad exists P2", 0, "0"},
                {"icpadgroup list H", 0, ""},
                {"icpadgroup delete H", 0, ""},
                {"icpad exact P1", 0, "0 0 1"},
                {"lindex [icpad info P1] 3", 0, "-groupmember G"},
                {"icpadgroup delete nosuch", 1, "pad group nosuch does not exist."},
                {"icpadgroup delete G", 0, ""},
                {"icpadgroup get", 0, ""},
            });
}

// iccore and icplace_pads, on a netlist whose one placeable cell has an
// area of 10100 square units.
TEST_F(ConvoxPads, CoreFormulasAndPlacementWords) {
  run_cases("icread_lef pads_tiny.lef\nicread_def pads_tiny.def\n",
            {
                {"iccore aspect 0.009", 1, "Aspect ratio is too small:0.009"},
                {"iccore aspect 2", 0, "2.000"},
                {"iccore core", 0, "0 0 0.072 0.143"},
                {"iccore aspect 1", 0, "1.000"},
                // s = rint(sqrt(10100) + 0.5) = 101; rint(101.5) is 102.
                {"iccore core", 0, "0 0 0.102 0.102"},
                {"iccore aspect 0.5", 0, "0.500"},
                {"iccore core", 0, "0 0 0.143 0.072"},
                {"iccore core 0 0 -1 1", 1, "Incorrectly specified core."},
                {"iccore xfixed 0", 1, "invalid value for fixed x span:0"},
                {"iccore xfixed 0.5", 0, "0.500"},
                {"iccore yfixed 0.3", 0, "0.300"},
                {"iccore xstate", 0, "0"},
                {"iccore ystate", 0, "1"},
                {"iccore ystate reset", 0, "0"},
                {"iccore state true", 0, "1"},
                {"iccore state maybe", 1, "expected boolean value but got \"maybe\""},
                {"iccore frob", 1, "Unknown option:frob"},
                {"iccore core 0 0 300 300", 0, "0 0 300 300"},
                {"icplace_pads", 1, "icplace_pads [uniform | variable | abut | relative | exact]"},
                {"icplace_pads drawwindow", 1, "Unknown pad option:drawwindow"},
                {"icplace_pads -pad_ring 0 0 1 1", 1, "Unknown pad option:-pad_ring"},
                {"icplace_pads spacing_pad_to_pad -1", 1, "pad to pad spacing must not be negative:-1"},
                {"icplace_pads spacing_pad_to_pad 2", 0, "2"},
                {"icplace_pads uniform -core_to_padspace", 1, "Missing argument to -core_to_padspace option."},
                {"icplace_pads uniform -core_to_padspace {10 -1}", 1, "core_to_padspace must be non-negative."},
                {"icplace_pads core_to", 0, "10 0 10 0"},
                {"icplace_pads -min -3", 1, "minimum pad to pad spacing must not be negative:-3"},
                {"icplace_pads diearea {0 0 100}", 1, "wrong number of arguments to icplace_pads diearea command."},
                {"icplace_pads diearea {5 0 1 100}", 1, "invalid x coordinates."},
                {"icplace_pads diearea {0 0 100 100}", 0, "{0 0 100 100}"},
                {"icplace_pads placed", 0, "0"},
                {"icplace_pads unordered", 1, "Unknown pad option:unordered"},
                {"icpad_ring -100 -100 400 400", 0, "-100 -100 400 400"},
                {"icplace_pads uniform -core_to_padspace {10 20} -free_side", 0, ""},
                {"icplace_pads core_to", 0, "10 20 10 20"},
                {"icplace_pads -core_to_padspace {1 2 3 4} exa", 0, ""},
                {"icplace_pads core_to", 0, "1 2 3 4"},
                {"icplace_pads placed", 0, "1"},
            });
}

}  // namespace

namespace {

struct Box {
  std::string name;
  double l, b, r, t;
};

bool overlap(const Box &p, const Box &q) { return p.l < q.r && q.l < p.r && p.b < q.t && q.b < p.t; }

// gcd with one pad per IO pin (tests/tools/pad_design.py): a ring, a core
// sized by its aspect ratio, uniform pad placement with a group of three
// pads held in order on the left side, and the DEF as KLayout reads it.
TEST_F(ConvoxAssembly, GcdPadRingPlacedAroundTheCoreAsKlayoutReadsIt) {
  const std::string klayout = ztest::installed("klayout");
  if (klayout.empty()) GTEST_SKIP() << "klayout is not installed";
  copy_data("nangate45", {"Nangate45_tech.lef", "Nangate45_stdcell.lef", "gcd_nangate45.def"});
  auto made = ztest::run({"/usr/bin/python3", std::string(TEST_SOURCE_DIR) + "/tools/pad_design.py",
                          "gcd_nangate45.def", "pads.def", "pads.lef"}, {}, dir.path());
  ASSERT_EQ(made.out, "54\n") << made.err;
  const std::string read =
      "icread_lef Nangate45_tech.lef\nicread_lef Nangate45_stdcell.lef\nicread_lef pads.lef\nicread_def pads.def\n";
  // The DEF reader holds the pads where they are: they are set free.
  const std::string free = "icpad update\nforeach p [icpad get] {icpad exact $p -unconstrained; icpad side $p all}\n";
  auto r = script(read + free +
                  "icpadgroup start G nopermute\n"
                  "foreach p {pad_req_msg_0_ pad_req_msg_1_ pad_req_msg_2_} {icpadgroup add $p fixed}\n"
                  "icpadgroup end -restrict L\n"
                  "icpad_ring -500 -500 530 530\n"
                  "puts \"aspect [iccore aspect 1]\"\nputs \"core [iccore core]\"\n"
                  "icplace_pads uniform\nputs \"placed [icplace_pads placed]\"\n"
                  "icwrite_def -toplevel out.def\nicpad saveconstraints p.con\n",
                  "pads");
  ASSERT_EQ(answer(r.out, "placed"), "1") << r.out << r.err;
  EXPECT_EQ(answer(r.out, "aspect"), "1.000");
  std::istringstream core_words(answer(r.out, "core"));
  Box core{"core"};
  core_words >> core.l >> core.b >> core.r >> core.t;
  EXPECT_GT(core.r, 20);
  EXPECT_NEAR(core.r, core.t, 0.01);

  auto k = ztest::run({klayout, "-b", "-r", std::string(TEST_SOURCE_DIR) + "/tools/def_instance_boxes.rb", "-rd",
                       "lef=Nangate45_tech.lef,Nangate45_stdcell.lef,pads.lef", "-rd", "def=out.def", "-rd",
                       "cell=PADCELL"},
                      {}, dir.path());
  std::vector<Box> pads;
  std::istringstream lines(k.out);
  for (std::string word, cell; lines >> word;) {
    Box b;
    lines >> b.name >> cell >> b.l >> b.b >> b.r >> b.t;
    pads.push_back(b);
  }
  ASSERT_EQ(pads.size(), 54u) << k.out << k.err;
  std::map<std::string, char> side_of;
  for (size_t i = 0; i < pads.size(); ++i) {
    const Box &p = pads[i];
    EXPECT_FALSE(overlap(p, core)) << p.name;
    for (size_t j = i + 1; j < pads.size(); ++j) EXPECT_FALSE(overlap(p, pads[j])) << p.name << " " << pads[j].name;
    // On the ring, beyond the core on one side, within the ring's reach.
    char side = p.r <= core.l ? 'L' : p.l >= core.r ? 'R' : p.t <= core.b ? 'B' : p.b >= core.t ? 'T' : '?';
    side_of[p.name] = side;
    EXPECT_NE(side, '?') << p.name;
    EXPECT_TRUE(p.l >= -560 && p.r <= 590 && p.b >= -560 && p.t <= 590) << p.name;
  }
  // The group is on the left, in its order from the bottom up.
  std::map<std::string, double> y;
  for (const Box &p : pads) y[p.name] = p.b;
  for (const char *p : {"pad_req_msg_0_", "pad_req_msg_1_", "pad_req_msg_2_"}) EXPECT_EQ(side_of[p], 'L') << p;
  EXPECT_LT(y["pad_req_msg_0_"], y["pad_req_msg_1_"]);
  EXPECT_LT(y["pad_req_msg_1_"], y["pad_req_msg_2_"]);

  // The saved constraints read back and saved again are the same.
  EXPECT_THAT(file("p.con"), HasSubstr("PADGROUP G NOPERMUTE\n\tpad_req_msg_0_ FIXED\n"));
  auto back = script(read + free + "icread_con p.con\nicpad saveconstraints q.con\n", "pads");
  auto body = [](const std::string &text) { return text.substr(text.find('\n')); };
  ASSERT_TRUE(exists("q.con")) << back.out << back.err;
  EXPECT_EQ(body(file("q.con")), body(file("p.con")));
  EXPECT_THAT(file("pads.iocon"), HasSubstr("# Generated by convox -- Zorvex translation program d2.0.0edu40d on "));
}

// A constraints file that exists is kept under the next free number.
TEST_F(ConvoxPads, SavedConstraintsKeepTheFormerFiles) {
  copy_data("convox", {"pads_tiny.lef", "pads_tiny.def"});
  ztest::write_file(dir.file("tiny.con"), "PADRING 0 0 9 9\n");
  auto r = script("icread_lef pads_tiny.lef\nicread_def pads_tiny.def\nicpad saveconstraints\nicpad saveconstraints\n",
                  "tiny");
  EXPECT_EQ(file("tiny.con.1"), "PADRING 0 0 9 9\n") << r.out << r.err;
  EXPECT_TRUE(exists("tiny.con.2"));
  EXPECT_THAT(r.out + r.err, HasSubstr("saving original constraints to file:tiny.con.2"));
  EXPECT_THAT(file("tiny.con"), HasSubstr("PAD P1 "));
}

}  // namespace

namespace {

// Overlapping instances become one: a pair, and a chain of three whose ends
// do not touch; the pair's name is taken, so it gets a number.  The pins
// of two instances of one model stay apart although they touch.
TEST_F(ConvoxAssembly, OverlappingCellsAreMergedIntoOne) {
  copy_data("convox", {"pads_tiny.lef", "merge_cells.def"});
  auto r = script("icread_lef pads_tiny.lef\nicread_def merge_cells.def\n"
                  "puts \"merge [catch {icmerge_cells} msg] $msg\"\n" + std::string(kInstanceListing) +
                  "puts \"pins [lmap p [icmodel pins u1.u2.1] {lindex $p 1}]\"\n"
                  "icwrite_lef m.lef\nicwrite_def m.def\nicwrite_con m.con\n"
                  "puts \"again [catch {icmerge_cells} msg] $msg\"\nputs \"count $icnum_instances\"\n",
                  "merge");
  EXPECT_EQ(answer(r.out, "merge"), "0 ") << r.out << r.err;
  EXPECT_THAT(lines_with(r.out, "I "),
              ::testing::UnorderedElementsAre("I u1.u2. TINY ", "I u1.u2.1 u1.u2.1 {u1|A n1} {u2|A n2}",
                                              "I u3 TINY {A n1}",
                                              "I u4.u5.u6. u4.u5.u6. {u4|A n2} {u5|A n3} {u6|A n3}"));
  EXPECT_EQ(answer(r.out, "pins"), "u1|A u2|A");
  // Nothing overlaps any more: nothing changes.
  EXPECT_EQ(answer(r.out, "again"), "0 ");
  EXPECT_EQ(answer(r.out, "count"), "4");
  // Fixed at the centre of the union, by its centre.
  EXPECT_THAT(file("m.con"), HasSubstr("FIXED u1.u2.1  INITIALLY (0.075 0.051)"));

  // KLayout sees each merged cell where its members were.
  const std::string klayout = ztest::installed("klayout");
  if (klayout.empty()) GTEST_SKIP() << "klayout is not installed";
  auto k = ztest::run({klayout, "-b", "-r", std::string(TEST_SOURCE_DIR) + "/tools/def_instance_boxes.rb", "-rd",
                       "lef=m.lef", "-rd", "def=m.def"},
                      {}, dir.path());
  EXPECT_THAT(k.out, HasSubstr("inst u1.u2.1 u1.u2.1 0.0000 0.0000 0.1500 0.1010\n")) << k.out << k.err;
  EXPECT_THAT(k.out, HasSubstr("inst u4.u5.u6. u4.u5.u6. 1.0000 0.0000 1.2600 0.1010\n"));
  EXPECT_THAT(k.out, HasSubstr("inst u3 TINY 0.1000 0.5000 0.2000 0.6010\n"));
}

}  // namespace

namespace {

class ConvoxPreroute : public ConvoxAssembly {
 protected:
  // The suite's launcher, and behind it a router that records its words
  // and leaves the canned routing of the model it is given (its last word)
  // where the router would.
  void stub_router(const std::string &canned) {
    ztest::run({"/bin/mkdir", "-p", icdir + "/bin"});
    ztest::run({"/bin/cp", std::string(TEST_SOURCE_DIR) + "/../cadenzo/bin/kelvor", icdir + "/bin/kelvor"});
    ztest::write_file(icdir + "/bin/wirlex",
                      "#!/bin/sh\nprintf '%s\\n' \"$@\" >> ../router.args\nfor a; do last=$a; done\n"
                      "cp '" + canned + "' \"./$last.rte\"\n");
    ztest::run({"/bin/chmod", "+x", icdir + "/bin/kelvor", icdir + "/bin/wirlex"});
  }
};

// The five files of the router's design, the router started as
// "kelvor wirlex -n <model>" from preroute/, and the routing read back into
// the cover model: a port per piece of metal, named after the port it
// touches; a feed of one rectangle split into its halves.
TEST_F(ConvoxPreroute, CannedRoutingBecomesTheCoverModel) {
  copy_data("convox", {"pads_tiny.lef", "preroute_tiny.rte"});
  stub_router(dir.file("preroute_tiny.rte"));
  auto r = script("icread_lef pads_tiny.lef\nset here [pwd]\n"
                  "puts \"pre [catch {iccreate_abstraction -preroute TINY} msg] $msg\"\n"
                  "puts \"same [expr {[pwd] eq $here}]\"\n"
                  "puts \"cover [icmodel pins TINY_COVER]\"\n"
                  "puts \"pins [lmap p [icmodel pins TINY] {lindex $p 1}]\"\n",
                  "tiny");
  EXPECT_EQ(answer(r.out, "pre"), "0 ") << r.out << r.err;
  EXPECT_EQ(answer(r.out, "same"), "1");  // the translator stays where it was
  // "kelvor wirlex -n TINY": the launcher takes the form without "icdir".
  EXPECT_EQ(file("router.args"), "-n\nTINY\n");
  EXPECT_THAT(file("preroute/TINY.par"), HasSubstr("ULMA*route_script     : TINY.do\nULMA*route_undersize_pins    : on\n"));
  EXPECT_THAT(file("preroute/TINY.ckt"), HasSubstr("CIRCUIT TINY\nINSTANCE iTINY TINY\n\t(A A)\nENDCIRCUIT\n"));
  EXPECT_THAT(file("preroute/TINY.con"),
              HasSubstr("ROWS 1\nROW 0 0 0.100 0.101\nENDROWS\nFIXED iTINY RIGIDLY (0 0) CELL_ORIGIN L B ORIENT 0\n"));
  EXPECT_EQ(file("preroute/TINY.do"), "icpreroute_lib iTINY\nicpreroute_status\nicoutput\n");
  EXPECT_THAT(file("preroute/TINY.lib"), HasSubstr("/* Generated by convox on "));
  const std::string cover = answer(r.out, "cover");
  EXPECT_THAT(cover, HasSubstr("PIN A "));
  EXPECT_THAT(cover, HasSubstr("PORT A_1_COVER BOUNDARY {0 0 0.050 0.080} EQUIV LAYER metal1"));
  EXPECT_THAT(cover, HasSubstr("PIN ICFD1 F "));
  EXPECT_THAT(cover, HasSubstr("PORT FB1 BOUNDARY {0.070 0 0.090 0.051}"));
  EXPECT_THAT(cover, HasSubstr("PORT FT1 BOUNDARY {0.070 0.051 0.090 0.101}"));
  EXPECT_THAT(r.out + r.err, HasSubstr("Can't find nosuch in model pin tree."));
  EXPECT_EQ(answer(r.out, "pins"), "A");
}

// Names that a shell would take apart run nothing and write nothing
// outside preroute/: the launcher gets the name as one word, and names that
// would leave the folder are refused.
TEST_F(ConvoxPreroute, ModelNamesRunNothingAndStayInTheFolder) {
  copy_data("convox", {"pads_tiny.lef", "preroute_tiny.rte"});
  stub_router(dir.file("preroute_tiny.rte"));
  struct Case {
    std::string name;
    int code;
  } cases[] = {{"a;touch pwned", 0}, {"a b", 0}, {"$(touch pwned)", 0}, {"`touch pwned`", 0},
               {"x/y", 1},           {"..", 1},  {"../up", 1},          {".hidden", 1}};
  std::string text = "icread_lef pads_tiny.lef\nset cur TINY\n";
  for (const Case &c : cases)
    text += "icmodel rename $cur {" + c.name + "}\nset cur {" + c.name + "}\n"
            "puts \"@[catch {iccreate_abstraction -preroute -open_fail_ok $cur}]\"\n";
  auto r = script(text, "tiny");
  auto codes = lines_with(r.out, "@");
  ASSERT_EQ(codes.size(), std::size(cases)) << r.out << r.err;
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(codes[i], "@" + std::to_string(cases[i].code)) << cases[i].name;
  EXPECT_FALSE(exists("pwned"));
  EXPECT_FALSE(exists("preroute/pwned"));
  EXPECT_FALSE(exists("up.par"));
  EXPECT_FALSE(exists("x"));
  EXPECT_THAT(file("router.args"), HasSubstr("a;touch pwned\n"));
  EXPECT_THAT(file("router.args"), HasSubstr("$(touch pwned)\n"));
  EXPECT_TRUE(exists("preroute/a b.par"));
}

// fakeram45_64x7 prerouted for real: the canned routing file is qrouter's
// routing of a design of one instance of the macro with an IO pin beside
// each signal pin (tests/tools/fakeram_preroute.sh remakes it).  Read back
// through the launcher, the cover model has one port per routed pin, named
// after the macro's port it touches, and KLayout finds every port on the
// metal of its net in qrouter's DEF, none of which enters the macro's
// obstructions.
TEST_F(ConvoxPreroute, QroutersRoutingOfTheRamIsItsCoverOnItsMetal) {
  const std::string klayout = ztest::installed("klayout");
  if (klayout.empty()) GTEST_SKIP() << "klayout is not installed";
  copy_data("nangate45", {"Nangate45_tech.lef", "fakeram45_64x7.lef"});
  copy_data("convox", {"fakeram45_64x7.rte", "fakeram45_64x7_qrouter.def"});
  stub_router(dir.file("fakeram45_64x7.rte"));
  auto r = script("icread_lef Nangate45_tech.lef\nicread_lef fakeram45_64x7.lef\n"
                  "puts \"pre [catch {iccreate_abstraction -preroute fakeram45_64x7} msg] $msg\"\n"
                  "set f [open ports.txt w]\n"
                  "foreach pin [icmodel pins fakeram45_64x7_COVER] {\n"
                  "  foreach port [lsearch -all -inline -index 0 [lrange $pin 2 end] PORT] {\n"
                  "    set b [lindex $port [expr {[lsearch $port BOUNDARY] + 1}]]\n"
                  "    set xs {}; set ys {}\n"
                  "    foreach {x y} $b { lappend xs $x; lappend ys $y }\n"
                  "    puts $f \"[lindex $pin 1] [lindex $port [expr {[lsearch $port LAYER] + 1}]] "
                  "[tcl::mathfunc::min {*}$xs] [tcl::mathfunc::min {*}$ys] [tcl::mathfunc::max {*}$xs] "
                  "[tcl::mathfunc::max {*}$ys]\"\n"
                  "    puts \"port [lindex $pin 1] [lindex $port 1]\"\n"
                  "  }\n"
                  "}\n"
                  "close $f\n",
                  "fakeram45_64x7");
  EXPECT_EQ(answer(r.out, "pre"), "0 ") << r.out << r.err;
  EXPECT_EQ(file("router.args"), "-n\nfakeram45_64x7\n");
  // The 30 signal pins, each with one port named after the macro's port.
  const auto ports = lines_with(r.out, "port ");
  EXPECT_EQ(ports.size(), 30u) << r.out;
  for (const std::string &p : ports) {
    const std::string pin = p.substr(5, p.find(' ', 5) - 5);
    EXPECT_EQ(p, "port " + pin + " " + pin + "_1_COVER");
  }
  EXPECT_THAT(ports, testing::Contains("port clk clk_1_COVER"));
  EXPECT_THAT(ports, testing::Contains("port w_mask_in[6] w_mask_in[6]_1_COVER"));

  auto k = ztest::run({klayout, "-b", "-r", std::string(TEST_SOURCE_DIR) + "/tools/cover_on_metal.rb", "-rd",
                       "lef=Nangate45_tech.lef,fakeram45_64x7.lef", "-rd", "def=fakeram45_64x7_qrouter.def", "-rd",
                       "ports=ports.txt"},
                      {}, dir.path());
  ASSERT_EQ(k.status, 0) << k.err;
  EXPECT_EQ(lines_with(k.out, "port ").size(), 30u) << k.out;
  EXPECT_THAT(k.out, Not(HasSubstr(" off"))) << k.out;
  const auto nets = lines_with(k.out, "net ");
  EXPECT_EQ(nets.size(), 30u) << k.out;
  for (const std::string &n : nets) EXPECT_THAT(n, testing::EndsWith(" ports 1"));
  const auto obstructed = lines_with(k.out, "obstructed ");
  EXPECT_FALSE(obstructed.empty()) << k.out;
  for (const std::string &o : obstructed) EXPECT_THAT(o, testing::EndsWith(" 0.0000"));
}

// A preroute file that cannot be created is reported and fails; without
// ICDIR, or with no launcher under it, the router is not started and the
// read-back fails.  Every path leaves the translator where it was.
TEST_F(ConvoxPreroute, FailingRunsAreReportedAndLeaveTheTranslatorWhereItWas) {
  copy_data("convox", {"pads_tiny.lef"});
  ztest::run({"/bin/mkdir", "-p", dir.file("preroute/TINY.par")});
  struct Case {
    std::string before, said;
  } cases[] = {
      {"", "Could not create file:preroute/TINY.par"},
      {"unset env(ICDIR)", "Could not get ICDIR environment variable."},
      {"set env(ICDIR) " + dir.path(), "Problems executing command."},
  };
  std::string text = "icread_lef pads_tiny.lef\nset here [pwd]\nicmodel copy T1 TINY\nicmodel copy T2 TINY\n";
  for (size_t i = 0; i < std::size(cases); ++i)
    text += cases[i].before + "\nputs \"@" + std::to_string(i) + " [catch {iccreate_abstraction -preroute " +
            (i ? "T" + std::to_string(i) : std::string("TINY")) + "} msg] [expr {[pwd] eq $here}] $msg\"\n";
  auto r = script(text, "tiny");
  const std::string all = r.out + r.err;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string name = i ? "T" + std::to_string(i) : "TINY";
    EXPECT_EQ(answer(r.out, "@" + std::to_string(i)),
              "1 1 ERROR[iccreate_abstractions]:could not preroute model:" + name) << all;
    EXPECT_THAT(all, HasSubstr(cases[i].said)) << name;
  }
}

}  // namespace
