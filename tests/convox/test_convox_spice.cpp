// SPICE decks through the translator: gcd written from its DEF as calls of
// the Nangate cells, read flat and as a hierarchy, is to netgen the deck it
// was read from (and ngspice parses that deck); the Nangate CDL read as
// modules keeps each transistor's parameters for icspice; bad input must
// leave the translator and its design standing.  The reading rules are
// cases of the netlist traps' table.
#include <string>

#include "convox_fixture.h"

namespace {

const char kSpiceNetgen[] = "/usr/bin/netgen-lvs";
const char kSpiceNgspice[] = "/usr/bin/ngspice";

class SpiceTest : public ConvoxTest {
 protected:
  void SetUp() override {
    ConvoxTest::SetUp();
    copy_data("nangate45", {"Nangate45_tech.lef", "Nangate45_stdcell.lef", "gcd_nangate45.def"});
    ztest::run({"/bin/cp", data("spice/NangateOpenCellLibrary.cdl"), dir.file("NangateOpenCellLibrary.cdl")});
  }

  // The Nangate cells first, then the commands; DONE when the script ran
  // to its end.
  ztest::RunResult read(const std::string &commands, bool lef = true, const std::string &design = "design") {
    std::string head = lef ? "icread_lef Nangate45_tech.lef\nicread_lef Nangate45_stdcell.lef\n" : "";
    return script(head + commands + "\nputs DONE\nexit\n", design);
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
  if (ztest::installed(kSpiceNetgen).empty()) GTEST_SKIP() << "netgen-lvs is not installed";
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
  if (ztest::installed(kSpiceNetgen).empty()) GTEST_SKIP() << "netgen-lvs is not installed";
  EXPECT_EQ(netgen_result("hier.v"), "Result: Circuits match uniquely.");
}

// The deck the tests read is one ngspice parses: the CDL's cells, stub
// transistor models and one call of gcd.
TEST_F(SpiceTest, NgspiceParsesTheGcdDeck) {
  if (ztest::installed(kSpiceNgspice).empty()) GTEST_SKIP() << "ngspice is not installed";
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
                std::string(kInstanceListing));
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
