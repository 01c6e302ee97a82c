// SPICE decks through the translator: gcd written from its DEF as calls of
// the Nangate cells, read flat and as a hierarchy, is to netgen the deck it
// was read from (and ngspice parses that deck); the Nangate CDL read as
// modules keeps each transistor's parameters for icspice; the reading rules
// as a table of small decks, and bad input that must leave the translator
// and its design standing.
#include <algorithm>
#include <string>
#include <vector>

#include "convox_fixture.h"

namespace {

const char kSpiceNetgen[] = "/usr/bin/netgen-lvs";
const char kSpiceNgspice[] = "/usr/bin/ngspice";
bool spice_tool_installed(const char *path) { return access(path, X_OK) == 0; }

const char kSpiceListing[] =
    "foreach i [icinstance tree] { puts \"I [lindex $i 1] [icinstance model $i] [icinstance pins $i]\" }\n";

// The "I ..." lines of a listing, sorted.
std::vector<std::string> spice_instance_lines(const std::string &out) {
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string l; std::getline(in, l);)
    if (l.rfind("I ", 0) == 0) lines.push_back(l);
  std::sort(lines.begin(), lines.end());
  return lines;
}

class SpiceTest : public ConvoxTest {
 protected:
  void SetUp() override {
    ConvoxTest::SetUp();
    for (const char *f : {"Nangate45_tech.lef", "Nangate45_stdcell.lef", "gcd_nangate45.def"})
      ztest::run({"/bin/cp", data(std::string("nangate45/") + f), dir.file(f)});
    ztest::run({"/bin/cp", data("spice/NangateOpenCellLibrary.cdl"), dir.file("NangateOpenCellLibrary.cdl")});
  }

  // The Nangate cells first, then the commands; DONE when the script ran
  // to its end.
  ztest::RunResult read(const std::string &commands, bool lef = true, const std::string &design = "design") {
    std::string head = lef ? "icread_lef Nangate45_tech.lef\nicread_lef Nangate45_stdcell.lef\n" : "";
    return script(head + commands + "\nputs DONE\nexit\n", design);
  }

  // One deck and its listing.
  ztest::RunResult deck(const std::string &name, const std::string &text, const std::string &command) {
    ztest::write_file(dir.file(name), text);
    return read("catch {" + command + " " + name + "} m; puts \"R <$m>\"\n" + kSpiceListing);
  }

  void gcd_deck() {
    auto r = ztest::run({"/usr/bin/python3", std::string(TEST_SOURCE_DIR) + "/tools/def_to_spice.py",
                         "gcd_nangate45.def", "NangateOpenCellLibrary.cdl", "gcd.sp", "--include",
                         "NangateOpenCellLibrary.cdl", "--ngspice", "gcd_ng.sp"},
                        {}, dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
  }

  // netgen's comparison of the deck with the written Verilog over the CDL's
  // cells: the last result line.
  std::string netgen_result(const std::string &verilog) {
    ztest::write_file(dir.file("lvs.tcl"),
                      "set a [readnet spice gcd.sp]\nset b [readnet spice NangateOpenCellLibrary.cdl]\n"
                      "readnet verilog " + verilog + " $b\nlvs \"$a gcd\" \"$b gcd\" /dev/null lvs.out\n");
    auto n = ztest::run({kSpiceNetgen, "-batch", "source", "lvs.tcl"}, {}, dir.path());
    std::string result;
    for (const std::string &l : lines_with(n.out + n.err, "Result: ")) result = l;
    return result.empty() ? n.out.substr(n.out.size() > 2000 ? n.out.size() - 2000 : 0) + n.err : result;
  }
};

}  // namespace

// ---------------------------------------------------------------- real decks

TEST_F(SpiceTest, GcdDeckReadsFlatAsTheDeckNetgenReads) {
  gcd_deck();
  auto r = read("icread_spice gcd.sp\nputs \"N [icinstance number] [icnet number]\"\nicwrite_verilog flat.v", true, "gcd");
  ASSERT_THAT(r.out, testing::HasSubstr("DONE\n")) << r.out << r.err;
  EXPECT_EQ(r.status, 0) << r.err;
  // One instance per DEF component; the flat reader makes no port cells.
  EXPECT_THAT(r.out, testing::HasSubstr("N 734 499\n"));
  if (!spice_tool_installed(kSpiceNetgen)) GTEST_SKIP() << "netgen-lvs is not installed";
  EXPECT_EQ(netgen_result("flat.v"), "Result: Circuits match uniquely.");
}

TEST_F(SpiceTest, GcdDeckFlattensFromItsModuleAsTheDeckNetgenReads) {
  gcd_deck();
  auto r = read("icread_spice2 -flatten_to_existing gcd.sp\nputs \"N [icinstance number] [icnet number]\"\n"
                "icwrite_verilog hier.v",
                true, "gcd");
  ASSERT_THAT(r.out, testing::HasSubstr("DONE\n")) << r.out << r.err;
  // The cells and a port cell per port of the module.
  EXPECT_THAT(r.out, testing::HasSubstr("N 788 499\n"));
  if (!spice_tool_installed(kSpiceNetgen)) GTEST_SKIP() << "netgen-lvs is not installed";
  EXPECT_EQ(netgen_result("hier.v"), "Result: Circuits match uniquely.");
}

// The deck the tests read is one ngspice parses: the CDL's cells, stub
// transistor models and one call of gcd.
TEST_F(SpiceTest, NgspiceParsesTheGcdDeck) {
  if (!spice_tool_installed(kSpiceNgspice)) GTEST_SKIP() << "ngspice is not installed";
  gcd_deck();
  auto n = ztest::run({kSpiceNgspice, "-b", "gcd_ng.sp"}, {}, dir.path());
  std::string all = n.out + n.err;
  EXPECT_THAT(all, testing::HasSubstr("Circuit:")) << all;
  EXPECT_THAT(all, testing::Not(testing::HasSubstr("Error"))) << all;
}

// The CDL as modules: every cell a module, each transistor with its W and L
// kept as written for icspice, the dummy transistor models typed by name.
TEST_F(SpiceTest, NangateCdlKeepsTransistorParameters) {
  auto r = read("icread_spice2 -module AND2_X1 NangateOpenCellLibrary.cdl\n"
                "puts \"T [icmodel type NMOS_VTL] [icmodel type PMOS_VTL]\"\n"
                "puts \"N [icmodel number]\"\n"
                "puts \"M [icspice mparameters {AND2_X1 M_i_2}]\"\n"
                "puts \"L [icspice parameters M_i_2 L]\"\n"
                "puts \"P [icinstance pins M_i_2]\"",
                false);
  ASSERT_THAT(r.out, testing::HasSubstr("DONE\n")) << r.out << r.err;
  EXPECT_THAT(r.out, testing::HasSubstr("T NMOS PMOS\n"));
  // The 135 cells, the two transistor models and the input port cell.
  EXPECT_THAT(r.out, testing::HasSubstr("N 138\n"));
  EXPECT_THAT(r.out, testing::HasSubstr("M {{AND2_X1 M_i_2} W 0.210000U} {{AND2_X1 M_i_2} L 0.050000U}\n")) << r.out;
  EXPECT_THAT(r.out, testing::HasSubstr("L {M_i_2 L 0.050000U}\n")) << r.out;
  EXPECT_THAT(r.out, testing::HasSubstr("P {P1 "));
  EXPECT_THAT(r.err, testing::HasSubstr("Could not find model:NMOS_VTL.  Creating a dummy one."));
}

// A call of a CDL cell binds its nets in the .SUBCKT's pin order
// (D RN CK Q QN VDD VSS): the flip-flop's transistors land on the caller's nets.
TEST_F(SpiceTest, CallsBindInSubcircuitPinOrder) {
  ztest::write_file(dir.file("calls.sp"), ".include NangateOpenCellLibrary.cdl\n.subckt top d1 r1 c1 q1 qn1 v1 g1\n"
                                          "X1 d1 r1 c1 q1 qn1 v1 g1 DFFR_X1\n.ends\n");
  auto r = read("icread_spice2 -module top calls.sp\nputs \"A [icinstance pins X1/M_i_0]\"\n"
                "puts \"B [icinstance pins X1/M_i_13]\"\nputs \"C [icinstance pins X1/M_i_32]\"",
                false);
  ASSERT_THAT(r.out, testing::HasSubstr("DONE\n")) << r.out << r.err;
  EXPECT_THAT(r.out, testing::HasSubstr("A {P1 g1} {P2 c1} {P3 X1/net_000} {P4 g1}\n"));
  EXPECT_THAT(r.out, testing::HasSubstr("B {P1 X1/net_002} {P2 d1} {P3 g1} {P4 g1}\n"));
  EXPECT_THAT(r.out, testing::HasSubstr("C {P1 g1} {P2 r1} {P3 X1/net_005} {P4 g1}\n"));
}

// ---------------------------------------------------------------- reading rules

// A parameter an instance's own call gives wins over what its parent passed
// down and over the defaults of its .subckt.
TEST_F(SpiceTest, AnInstancesOwnCallParametersWin) {
  ztest::write_file(dir.file("own_call.sp"),
                    ".subckt inner a b PARAMS: w=1 l=7\nm1 a b a a nmos w=w\n.ends\n"
                    ".subckt outer a b PARAMS: w=5\nxi a b inner PARAMS: w=2\n.ends\n"
                    ".subckt top a b\nxo a b outer PARAMS: w=3\n.ends\n");
  auto r = read("icread_spice2 -module top own_call.sp\nputs \"P [icspice parameters xo/xi]\"\n"
                "puts \"W [icspice parameters xo/xi w]\"\nputs \"O [icspice parameters xo]\"",
                false);
  ASSERT_THAT(r.out, testing::HasSubstr("DONE\n")) << r.out << r.err;
  EXPECT_THAT(r.out, testing::HasSubstr("P {xo/xi l 7} {xo/xi w 2}\n"));
  EXPECT_THAT(r.out, testing::HasSubstr("W {xo/xi w 2}\n"));
  EXPECT_THAT(r.out, testing::HasSubstr("O {xo w 3}\n"));
}

// A cell called before its .subckt is a dummy until the definition comes.
TEST_F(SpiceTest, ADummyGivesWayToALaterDefinition) {
  ztest::write_file(dir.file("late.sp"), ".subckt top a b\nx1 a b later\n.ends\n"
                                         ".subckt later p q\nm1 p q p p nmos w=1u l=1u\n.ends\n");
  auto r = read("icread_spice2 -module top late.sp\n" + std::string(kSpiceListing), false);
  ASSERT_THAT(r.out, testing::HasSubstr("DONE\n")) << r.out << r.err;
  EXPECT_THAT(r.err, testing::HasSubstr("WARNING[spice_find_model]:Could not find model:later.  Creating a dummy one."));
  EXPECT_THAT(r.out + r.err, testing::HasSubstr("[spice_process_subckt]:Found subcircuit:later.  Replacing dummy subcircuit."));
  EXPECT_THAT(r.out, testing::HasSubstr("I x1/m1 nmos {P1 a} {P2 b} {P3 a} {P4 a}\n"));
}

TEST_F(SpiceTest, CardsContinueAndTheLastLineNeedsNoNewline) {
  auto r = deck("cont.sp", "* deck\nX1 a\n+ b INV_X1\nX2 b c INV_X1", "icread_spice");
  ASSERT_THAT(r.out, testing::HasSubstr("DONE\n")) << r.out << r.err;
  EXPECT_EQ(spice_instance_lines(r.out),
            (std::vector<std::string>{"I X1 INV_X1 {A a} {ZN b}", "I X2 INV_X1 {A b} {ZN c}"}));
}

// The deck's own .subckt gives the pin order of its calls; a call of a cell
// it does not describe is said and bound in the layout's order.
TEST_F(SpiceTest, TheDecksOwnSubcircuitOrdersItsCalls) {
  auto r = deck("own.sp", ".subckt INV_X1 ZN A VDD VSS\n.ends\nX1 n1 n2 VDD VSS INV_X1\nX2 n2 n3 VDD VSS BUF_X1\n",
                "icread_spice");
  ASSERT_THAT(r.out, testing::HasSubstr("DONE\n")) << r.out << r.err;
  EXPECT_EQ(spice_instance_lines(r.out),
            (std::vector<std::string>{"I X1 INV_X1 {ZN n1} {A n2} {VDD VDD} {VSS VSS}",
                                      "I X2 BUF_X1 {A n2} {Z n3} {VDD VDD} {VSS VSS}"}));
  EXPECT_THAT(r.err, testing::HasSubstr("Model information furnished but not for model:BUF_X1 \n\ton line:4 instance:X2"));
}

// A deck of one .subckt and no calls is that cell's contents.
TEST_F(SpiceTest, ADeckOfOneSubcircuitIsItsContents) {
  auto r = deck("single.sp", ".SUBCKT twoinv a z\nX1 a m INV_X1\nX2 m z INV_X1\n.ENDS\n", "icread_spice");
  ASSERT_THAT(r.out, testing::HasSubstr("DONE\n")) << r.out << r.err;
  EXPECT_EQ(spice_instance_lines(r.out),
            (std::vector<std::string>{"I X1 INV_X1 {A a} {ZN m}", "I X2 INV_X1 {A m} {ZN z}"}));
}

// The parameters of a card start at its first "=" or at PARAMS:, so the word
// before is the cell; quoted values stay one word.
TEST_F(SpiceTest, ParametersFollowTheCell) {
  auto r = deck("par.sp",
                ".subckt INV_X1 A ZN\n.ends\nX1 a\n+ b INV_X1 PARAMS: w=3 l={a b}\nX2 b c INV_X1 c='NAME' d = 2\n",
                "icread_spice");
  ASSERT_THAT(r.out, testing::HasSubstr("DONE\n")) << r.out << r.err;
  EXPECT_EQ(spice_instance_lines(r.out),
            (std::vector<std::string>{"I X1 INV_X1 {A a} {ZN b}", "I X2 INV_X1 {A b} {ZN c}"}));
  // Two pins of the four the layout has.
  EXPECT_THAT(r.err, testing::HasSubstr("# pins in subcircuit:2 does not match # pins in layout:4."));
}

// A parameterised transistor becomes the layout the map names, matched by
// value in any spelling: 1meg is a million and 2m two thousandths.
TEST_F(SpiceTest, PcellMapMatchesValuesInEverySpelling) {
  ztest::write_file(dir.file("pc.map"), "* two layouts of nch\nnch BUF_X1 w=1e3 l=2e6\nnch INV_X1 w=1meg l=2m\n");
  auto r = deck("pc.sp", "M1 a b c d nch w=1000000 l=0.002\nM2 a b c d nch w = 1000\n",
                "icread_spice -pcell_map_file pc.map");
  ASSERT_THAT(r.out, testing::HasSubstr("DONE\n")) << r.out << r.err;
  EXPECT_EQ(spice_instance_lines(r.out),
            (std::vector<std::string>{"I M1 INV_X1 {A a} {ZN b} {VDD c} {VSS d}",
                                      "I M2 BUF_X1 {A a} {Z b} {VDD c} {VSS d}"}));
}

// Devices the reader does not take are said with their line and left out;
// a cell no library has becomes a dummy model.
TEST_F(SpiceTest, UntakenDevicesAreSaidAndLeftOut) {
  auto r = deck("dev.sp", "M3 c a VDD VSS nch w=1u\nD1 a b dio\nV1 a 0 1.2\nQ1 a b c npn\nX9 a b NOCELL\n",
                "icread_spice");
  ASSERT_THAT(r.out, testing::HasSubstr("DONE\n")) << r.out << r.err;
  EXPECT_EQ(spice_instance_lines(r.out), (std::vector<std::string>{"I M3 nch {D c} {G a} {S VDD} {SUB VSS}",
                                                                   "I X9 NOCELL {P1 a} {P2 b}"}));
  EXPECT_THAT(r.err, testing::HasSubstr("Currently Diodes are not supported.\n\tIgnoring component on line:2..."));
  EXPECT_THAT(r.err, testing::HasSubstr("Currently voltage sources are not supported.\n\tIgnoring component on line:3"));
  EXPECT_THAT(r.err, testing::HasSubstr("Currently bipolars are not supported.\n\tIgnoring component on line:4"));
  EXPECT_THAT(r.err, testing::HasSubstr("Could not find model:NOCELL.  Creating a dummy one."));
}

// Cells of a hierarchy that the layout has stay cells; a Verilog read after
// it flattens its own modules as ever.
TEST_F(SpiceTest, HierarchyKeepsLayoutCellsAndVerilogAfterItFlattens) {
  ztest::write_file(dir.file("buf.sp"),
                    ".subckt BUF_X1 A Z VDD VSS\nX1 A m VDD VSS INV_X1\nX2 m Z VDD VSS INV_X1\n.ends\n"
                    ".subckt top i o\nXb i o VDD VSS BUF_X1\n.ends\n");
  ztest::write_file(dir.file("vbuf.v"),
                    "module VBUF(A, Z);\n  input A; output Z; wire m;\n  INV_X1 v1 (.A(A), .ZN(m));\n"
                    "  INV_X1 v2 (.A(m), .ZN(Z));\nendmodule\nmodule vtop(a, z);\n  input a; output z;\n"
                    "  VBUF vb (.A(a), .Z(z));\nendmodule\n");
  auto r = read("icread_spice2 -module top buf.sp\nicread_verilog -module vtop vbuf.v\n" + std::string(kSpiceListing));
  ASSERT_THAT(r.out, testing::HasSubstr("DONE\n")) << r.out << r.err;
  EXPECT_THAT(r.out, testing::HasSubstr("I Xb BUF_X1 {A i} {Z o} {VDD VDD} {VSS VSS}\n"));
  EXPECT_THAT(r.out, testing::HasSubstr("I vb/v1 INV_X1 {A a} {ZN vb/m}"));
  EXPECT_THAT(r.out, testing::HasSubstr("I vb/v2 INV_X1 {A vb/m} {ZN z}"));
}

// ---------------------------------------------------------------- bad input

TEST_F(SpiceTest, BadDecksLeaveTheTranslatorStanding) {
  std::string long_name(5000, 'n');
  ztest::write_file(dir.file("long.sp"), "X1 " + long_name + " b INV_X1 " + std::string(3000, 'p') + "=1\n");
  ztest::write_file(dir.file("empty.sp"), "");
  ztest::write_file(dir.file("bare.sp"), ".subckt\n.ends\nX\nM1 a b\n+\n");
  ztest::write_file(dir.file("models"), "nch D G S B\n");
  auto r = read("catch {icread_spice long.sp} m; puts \"R1 <$m>\"\n"
                "catch {icread_spice empty.sp} m; puts \"R2 <$m>\"\n"
                "catch {icread_spice2 bare.sp} m; puts \"R3 <$m>\"\n"
                "catch {icread_spice none.sp} m; puts \"R4 <$m>\"\n"
                "catch {icread_spice2 -exit_on_error -model_file none.models -module x bare.sp} m; puts \"R5 <$m>\"\n" +
                std::string(kSpiceListing));
  ASSERT_THAT(r.out, testing::HasSubstr("DONE\n")) << r.out << r.err;
  // Names and cards of any length are read whole.
  EXPECT_THAT(r.out, testing::HasSubstr("I X1 INV_X1 {A " + long_name + "} {ZN b}"));
  // An empty deck reads as nothing; a bare .subckt, call and transistor are said.
  EXPECT_THAT(r.out, testing::HasSubstr("R2 <>"));
  EXPECT_THAT(r.err, testing::HasSubstr("ERROR[spice_process_subckt]:Not enough arguments for the .subckt definition."));
  EXPECT_THAT(r.err, testing::HasSubstr("ERROR[spice_process_xcall]:Not enough arguments to subcircuit on line:3"));
  EXPECT_THAT(r.err, testing::HasSubstr("Instance:M1 outside of any subcircuit on line:5.  Ignored."));
  // A deck or model file that is not there.
  EXPECT_THAT(r.out, testing::HasSubstr("R4 <"));
  EXPECT_THAT(r.err, testing::HasSubstr("could not open file for mapping:none.sp."));
  EXPECT_THAT(r.err, testing::HasSubstr("ERROR[spice_process_models]:Pin ordering is omitted."));
}
