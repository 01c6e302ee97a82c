// The translator's structural VHDL: the reader's cases and bad input as a
// table of command lines run in one translator, the writer's text, and gcd
// written as VHDL-87 by a script, read, compared, written and read again,
// with its transistors checked against the cell library's deck.  The
// outside tools (ghdl, netgen-lvs) are used where installed.
#include "convox_steps.h"

using ::testing::HasSubstr;

namespace {

const char kLibrary[] = "icread_lef Nangate45_tech.lef; icread_lef Nangate45_stdcell.lef";

struct Fixture {
  const char *name, *text;
};

const Fixture kFixtures[] = {
    {"bad.vhdl", "entity bad is\n  port (a : in bit)\nend bad;\n"},
    // Placeholders foo, then a file that takes one over, makes more and
    // fails: it must leave nothing of its own.
    {"good.vhdl",
     "entity top is port (a : in bit; y : out bit); end top;\narchitecture s of top is\n"
     "  component foo port (p : in bit; q : out bit); end component;\n  signal m : bit;\nbegin\n"
     "  u1 : foo port map (p => a, q => m);\n  u2 : foo port map (p => m, q => y);\nend s;\n"},
    {"half.vhdl",
     "entity foo is port (p : in bit; q : out bit; r : in bit); end foo;\narchitecture s of foo is\n"
     "  component INV_X1 port (A : in bit; ZN : out bit); end component;\nbegin\n"
     "  i1 : INV_X1 port map (A => p, ZN => q);\nend s;\nentity fresh is port (z : in bit); end fresh;\n"
     "architecture s of top is\n  component bar port (k : in bit); end component;\n  signal extra : bit;\nbegin\n"
     "  u1 : bar port map (k => a);\n  u3 : foo port map (p => y, q => extra);\n  u4 bad\nend s;\n"},
    {"opens.vhdl",
     "-- open actuals, indexed actuals, a positional map\nentity opens is\n"
     "  port (a : in bit; v : in bit_vector(3 downto 0); y : out bit);\nend opens;\n\narchitecture s of opens is\n"
     "  component INV_X1 port (A : in bit; ZN : out bit); end component;\n"
     "  component NAND2_X1 port (A1, A2 : in bit; ZN : out bit); end component;\n  signal n1 : bit;\nbegin\n"
     "  u1 : INV_X1 port map (A => a, ZN => open);\n  u2 : INV_X1 port map (A => a, ZN => open);\n"
     "  u3 : NAND2_X1 port map (A1 => v(2), A2 => v(3), ZN => n1);\n  u4 : INV_X1 port map (n1, y);\n"
     "  u5 : INV_X1 port map (A => n1, ZN => y);\nend s;\n"},
    {"subprograms.vhdl",
     "entity subprograms is port (p : in bit); end subprograms;\narchitecture s of subprograms is\n"
     "  component INV_X1 port (A : in bit; ZN : out bit); end component;\n"
     "  function f (x : bit) return bit is begin return x; end f;\n"
     "  procedure q (signal z : out bit) is begin z <= '0'; end q;\nbegin\n  u1 : INV_X1 port map (A => p);\nend s;\n"},
    {"tail_comment.vhdl",
     "entity tail_comment is port (p : in bit); end tail_comment;\n"
     "architecture s of tail_comment is begin end s; -- no newline"},
    {"sup.vhdl",
     "entity sup is port (y : out bit); end sup;\narchitecture s of sup is\n"
     "  component NAND2_X1 port (A1, A2 : in bit; ZN : out bit); end component;\nbegin\n"
     "  u1 : NAND2_X1 port map (A1 => '1', A2 => '1', ZN => y);\nend s;\n"},
    // Only the last waveform of an assignment is recorded.
    {"assign.vhdl",
     "entity assign is port (a, b : in bit; y, z : out bit); end assign;\narchitecture s of assign is\n"
     "begin\n  y <= a after 1 ns, b after 2 ns;\n  z <= a when b = '1' else b;\nend s;\n"},
    {"hier.vhdl",
     "entity leaf is port (i : in bit; o : out bit); end leaf;\narchitecture s of leaf is\n"
     "  component INV_X1 port (A : in bit; ZN : out bit); end component;\nbegin\n"
     "  u1 : INV_X1 port map (A => i, ZN => o);\nend s;\nentity TOP2 is port (X : in bit; Y : out bit); end TOP2;\n"
     "architecture s of TOP2 is\n  component leaf port (i : in bit; o : out bit); end component;\n"
     "  signal mid : bit;\nbegin\n  L1 : leaf port map (i => X, o => mid);\n  L2 : leaf port map (i => mid, o => Y);\n"
     "end s;\n"},
};

// The writer's text of the design of opens.vhdl, its date masked.
const char kOpensWritten[] =
    "-- VHDL file opens_out.vhdl created by Zorvex's convox\n-- Creation Date: *\n\nentity demo is\n  port(    \n"
    "a: in BIT;\n    \nv: in BIT_VECTOR(3 downto 0);\n    \ny: out BIT\n  );\nend demo ;\n\n"
    "architecture STRUCTURE_VIEW of demo is\n component INV_X1\n  port(\n\tA : in BIT ;\n\tZN : out BIT ) ;\n"
    " end component;\n\n component NAND2_X1\n  port(\n\tA1 : in BIT ;\n\tA2 : in BIT ;\n\tZN : out BIT ) ;\n"
    " end component;\n\n signal n1 : BIT ;\n\nbegin\n"
    "u1 : INV_X1\n  port map (\n\tA => a,\n\tZN => open\n  ) ;\nu2 : INV_X1\n  port map (\n\tA => a,\n"
    "\tZN => open\n  ) ;\nu3 : NAND2_X1\n  port map (\n\tA1 => v(2),\n\tA2 => v(3),\n\tZN => n1\n  ) ;\n"
    "u4 : INV_X1\n  port map (\n\tA => open,\n\tZN => open\n  ) ;\nu5 : INV_X1\n  port map (\n\tA => n1,\n"
    "\tZN => y\n  ) ;\nend STRUCTURE_VIEW ;\n";

class Vhdl : public ConvoxSteps {
 protected:
  void SetUp() override {
    ConvoxSteps::SetUp();
    copy_data("nangate45", {"Nangate45_tech.lef", "Nangate45_stdcell.lef", "gcd_nangate45.def"});
  }
  std::string masked(const std::string &name) {
    std::string text = file(name);
    const std::string mark = "-- Creation Date: ";
    size_t at = text.find(mark);
    if (at != std::string::npos) text.replace(at + mark.size(), text.find('\n', at) - at - mark.size(), "*");
    return text;
  }
  // ghdl accepts the file (checked where ghdl is installed).
  void expect_ghdl(const std::string &mode, const std::string &name) {
    if (ztest::installed("ghdl").empty()) return;
    auto r = ztest::run({ztest::installed("ghdl"), mode, "--std=87", name}, {}, dir.path());
    EXPECT_EQ(r.status, 0) << "ghdl " << mode << " " << name << "\n" << (r.out + r.err).substr(0, 2000);
  }
};

TEST_F(Vhdl, ReaderCasesAndBadInput) {
  for (const Fixture &f : kFixtures) ztest::write_file(dir.file(f.name), f.text);
  auto r = run_steps({
      {kLibrary},
      // An unopenable file fails the command, the program goes on.
      {"icread_vhdl missing.vhdl", 1, "*", "ERROR[vhdl_read]:Could not open:missing.vhdl\n"},
      {"icread_vhdl bad.vhdl", 1, "*",
       "ERROR[vhdl_read]:problem reading bad.vhdl:  line 3 near 'end' : found end.\nExpected semicolon\n"
       "[icread_vhdhl]:bad.vhdl read.\n"},
      {"icmodel exists bad", 0, "0"},
      {"icread_vhdl good.vhdl", 0, "", "No model or entity foo: a placeholder model is made.\n"},
      {"icwrite_vhdl before.vhdl"},
      {"icread_vhdl half.vhdl", 1, "*", "problem reading half.vhdl:  line 14 near 'bad' : found identifier.\n"},
      {"list [icmodel exists fresh] [icmodel exists bar] [icmodel exists foo]", 0, "0 0 1"},
      {"icwrite_vhdl after.vhdl"},
      // The same file again: its instances take the new bindings.
      {"icread_vhdl -flatten -module top good.vhdl; list $icnum_instances [icnet numpins m]", 0, "4 2"},
      {"icfree_ckt"},
      // A comment ends the input.
      {"icread_vhdl tail_comment.vhdl", 0, "", "[icread_vhdhl]:tail_comment.vhdl read.\n"},
      // open stays unbound, v(2) binds the bit.
      {"icread_vhdl -flatten -module opens opens.vhdl", 0, "",
       "Positional associations of instance u4 around line:14 are not bound.\n"},
      {"list $icnum_instances [icnet exists OPEN] [icnet numpins {v[2]}] [icnet numpins n1] [icnet exists v]", 0,
       "11 0 2 2 0"},
      {"icwrite_vhdl opens_out.vhdl"},
      {"icfree_ckt"},
      // Parameters of subprograms make no ports.
      {"icread_vhdl -flatten -module subprograms subprograms.vhdl; "
       "list $icnum_instances [icinstance exists x] [icinstance exists z]",
       0, "2 0 0"},
      {"icfree_ckt"},
      {"icread_vhdl -supply_binding {'1' VDD} -flatten -module sup sup.vhdl; icnet numpins VDD", 0, "2",
       "literal:'1'\n"},
      {"icread_vhdl assign.vhdl", 0, "", "assignment : y <= b\nliteral:'1'\n[vhdl_end_assignment]:assignment : z <= b\n"},
      {"icfree_ckt; icwrite_vhdl empty.vhdl"},
      // Last: the case flag lowers the names of the models read before.
      {"icread_vhdl -flatten -case_insensitive -module top2 hier.vhdl", 0},
      {"list $icnum_instances [icinstance exists l1/u1] [icinstance exists L1/u1] [icmodel exists inv_x1]", 0,
       "4 1 0 1"},
  });
  EXPECT_EQ(masked("before.vhdl").substr(masked("before.vhdl").find('\n')),
            masked("after.vhdl").substr(masked("after.vhdl").find('\n')));
  // Named association, signals, the architecture of an empty design.
  EXPECT_EQ(masked("opens_out.vhdl"), kOpensWritten);
  EXPECT_EQ(masked("empty.vhdl"),
            "-- VHDL file empty.vhdl created by Zorvex's convox\n-- Creation Date: *\n\nentity demo is\nend demo ;\n\n"
            "architecture STRUCTURE_VIEW of demo is\nbegin\nend STRUCTURE_VIEW ;\n");
  expect_ghdl("-a", "empty.vhdl");
}

// gcd as VHDL-87: the script's file passes ghdl's check and reads as the
// DEF's 734 cells; the writer's file passes ghdl's analysis; both compare
// empty against the DEF's circuit.  Its transistors, as M cards, match the
// X calls of its cells through the cell library's deck.
TEST_F(Vhdl, GcdThroughVhdlAndTransistors) {
  auto made = ztest::run({"/usr/bin/python3", std::string(TEST_SOURCE_DIR) + "/tools/def_to_vhdl.py",
                          dir.file("Nangate45_stdcell.lef"), dir.file("gcd_nangate45.def"), dir.file("gcd.vhdl"),
                          dir.file("gcd_vhdl.def")});
  ASSERT_EQ(made.status, 0) << made.err;
  expect_ghdl("-s", "gcd.vhdl");
  const std::string lvs = std::string(TEST_SOURCE_DIR) + "/tools/cmos_lvs.py";
  const std::string cdl = data("spice/NangateOpenCellLibrary.cdl");
  auto cells = ztest::run({"/usr/bin/python3", lvs, "cells", cdl, dir.file("cells")});
  ASSERT_EQ(cells.status, 0) << cells.err;
  run_steps({
      {kLibrary},
      {"icread_vhdl -flatten gcd.vhdl", 0, "", "[icread_vhdhl]:gcd.vhdl read.\n"},
      {"icwrite_ckt gcd_v.ckt; icfree_ckt"},
      {"icread_def gcd_vhdl.def; icwrite_ckt gcd_d.ckt"},
      {"icwrite_vhdl gcd_w.vhdl"},
      {"icwrite_cmos gcd.net cells", 0, ""},
      {"iccompare_netlists gcd_d.ckt gcd_v.ckt", 0, ""},
      {"icfree_ckt; icread_vhdl -flatten gcd_w.vhdl; icwrite_ckt gcd_w.ckt"},
      {"iccompare_netlists gcd_d.ckt gcd_w.ckt", 0, ""},
  });
  size_t cells_read = 0;
  for (const std::string &line : lines_with(file("gcd_v.ckt"), " INSTANCE "))
    cells_read += line.find(" ICPORT") == std::string::npos;
  EXPECT_EQ(cells_read, 734u);
  expect_ghdl("-a", "gcd_w.vhdl");

  auto m = ztest::run({"/usr/bin/python3", lvs, "mcards", dir.file("gcd.net"), dir.file("m.spice")});
  auto x = ztest::run({"/usr/bin/python3", lvs, "xcalls", cdl, dir.file("gcd_d.ckt"), dir.file("x.spice")});
  ASSERT_EQ(m.status + x.status, 0) << m.err << x.err;
  if (ztest::installed("netgen-lvs").empty()) GTEST_SKIP() << "netgen-lvs is not installed (scripts/bootstrap --peers)";
  ztest::run({ztest::installed("netgen-lvs"), "-batch", "lvs", "x.spice top", "m.spice top", "nosetup", "lvs.out"}, {},
             dir.path());
  EXPECT_THAT(file("lvs.out"), HasSubstr("Circuits match uniquely.")) << file("lvs.out");
}

}  // namespace
