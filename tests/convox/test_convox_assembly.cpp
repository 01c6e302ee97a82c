// Chip assembly in the translator: the parameter file it writes for the
// other programs, icpar_option, and the clock-tree specification reader.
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
