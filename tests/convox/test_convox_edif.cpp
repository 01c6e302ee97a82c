// icread_edif and icwrite_edif in the translator: a good netlist reads with
// its success line and TCL_OK, a failed or abandoned read answers a Tcl error
// (TCL_OK again when scripts of old releases ask for it); Yosys's EDIF of gcd
// becomes the netlist Yosys flattens, written EDIF reads back, and cell files
// are written as they should.  The traps of extraction are cases of the
// netlist traps' table.
#include <algorithm>
#include <map>
#include <regex>

#include "convox_fixture.h"

namespace {

const char kGood[] =
    "(edif d (edifVersion 2 0 0) (edifLevel 0) (keywordMap (keywordLevel 0))\n"
    " (library L (edifLevel 0) (technology (numberDefinition))\n"
    "  (cell c (cellType GENERIC) (view v (viewType NETLIST) (interface (port a (direction INPUT)))))))\n";

}  // namespace

TEST_F(ConvoxTest, ReadEdifAnswersTheOutcome) {
  ztest::write_file(dir.file("good.edif"), kGood);
  std::string bad = kGood;
  bad.replace(bad.find("(view"), 0, "(foo) ");
  ztest::write_file(dir.file("bad.edif"), bad);
  auto r = script(
      "puts \"good [catch {icread_edif -d 1 good.edif} m] <$m>\"\n"
      "puts \"bad [catch {icread_edif bad.edif} m] <$m>\"\n"
      "puts \"missing [catch {icread_edif none.edif} m] <$m>\"\n"
      "puts \"debug [catch {icread_edif -d 20 good.edif} m] <$m>\"\n"
      "set icforeign_ignore_failures 1\n"
      "puts \"old [catch {icread_edif bad.edif} m] <$m>\"\n"
      "icexit\n");
  EXPECT_NE(r.out.find("good 0 <>"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("Line 4: EDIF input successfully parsed.\n"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("bad 1 <>"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("Line 3: token '(foo' unexpected in 'cell' grammar rule!\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Program aborted due to errors in EDIF input!\n"), std::string::npos);
  // Errors of the message channel come back as the command's result.
  EXPECT_NE(r.out.find("missing 1 <ERROR[read_edif]:Could not open none.edif for reading.>"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("debug 1 <ERROR[get_args]:Illegal debug value 20!>"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("old 0 <>"), std::string::npos) << r.out;
}

// ---------------------------------------------------------------- cells taken into the design

namespace {

const char kEdifYosys[] = "/usr/bin/yosys";
const char kEdifNetgen[] = "/usr/bin/netgen-lvs";

// Escaped Verilog names as plain ones (escN_), for a reader without them.
std::string edif_plain_names(const std::string &verilog) {
  std::regex escaped(R"(\\\S+ ?)");
  std::map<std::string, std::string> names;
  std::string out;
  auto from = verilog.cbegin();
  for (std::sregex_iterator it(verilog.begin(), verilog.end(), escaped), end; it != end; ++it) {
    out.append(from, (*it)[0].first);
    auto [at, added] = names.emplace(it->str(), "esc" + std::to_string(names.size()) + "_");
    out += at->second;
    from = (*it)[0].second;
  }
  out.append(from, verilog.cend());
  return out;
}

// One line per instance: "I <name> <model> <pin net>...", sorted.
std::vector<std::string> edif_instance_lines(const std::string &out) {
  std::vector<std::string> lines = lines_with(out, "I ");
  std::erase_if(lines, [](const std::string &l) { return l.rfind("I ", 0) != 0; });
  std::sort(lines.begin(), lines.end());
  return lines;
}

class EdifCellsTest : public ConvoxTest {
 protected:
  void SetUp() override {
    ConvoxTest::SetUp();
    copy_data("ihp-sg13g2", {"sg13g2_tech.lef", "sg13g2_stdcell.lef", "gcd_ihp.v", "sg13g2_gcd_cells.lib"});
    ztest::run({"/bin/cp", data("edif/hier.edif"), dir.file("hier.edif")});
  }

  // The IHP cells first (a design read before them would keep LEF's
  // technology out), then the commands.
  ztest::RunResult read(const std::string &commands, const std::string &design = "design") {
    return script("icglobal_nets 0\nicread_lef sg13g2_tech.lef\nicread_lef sg13g2_stdcell.lef\n" + commands +
                      "\nputs DONE\nexit\n",
                  design);
  }
};

}  // namespace

class EdifYosysTest : public EdifCellsTest, public ::testing::WithParamInterface<const char *> {};

// Yosys writes gcd on the IHP cells as EDIF (plain member names, then
// vectors as bracketed names); the design read from it and written as
// Verilog is, to netgen, the netlist Yosys flattens itself.
TEST_P(EdifYosysTest, GcdIsTheNetlistYosysFlattens) {
  if (ztest::installed(kEdifYosys).empty()) GTEST_SKIP() << "yosys is not installed: no EDIF of Yosys to read";
  auto y = ztest::run({kEdifYosys, "-q", "-p",
                       "read_liberty -lib sg13g2_gcd_cells.lib; read_verilog gcd_ihp.v; hierarchy -top gcd; flatten; "
                       "write_edif " + std::string(GetParam()) + " gcd.edif; opt_clean -purge; "
                       "write_verilog -noattr theirs.v; design -reset; read_liberty -lib sg13g2_gcd_cells.lib; "
                       "write_verilog -noattr -blackboxes cells.v"},
                      {}, dir.path());
  ASSERT_EQ(y.status, 0) << y.err;
  auto r = read("icread_edif -C gcd gcd.edif\nputs \"N [llength [icinstance tree]]\"\nicwrite_verilog ours.v", "gcd");
  ASSERT_THAT(r.out, testing::HasSubstr("DONE\n")) << r.out << r.err;
  // 332 cells and a port cell for each of the 54 port bits.
  EXPECT_THAT(r.out, testing::HasSubstr("N 386\n"));
  // The constants are cells of Yosys's own library, known with -e only.
  EXPECT_THAT(r.err, testing::HasSubstr("No information on cell"));
  if (ztest::installed(kEdifNetgen).empty()) GTEST_SKIP() << "netgen-lvs is not installed: no comparison with Yosys's netlist";
  std::string cells = file("cells.v");
  ztest::write_file(dir.file("a.v"), cells + edif_plain_names(file("ours.v")));
  ztest::write_file(dir.file("b.v"), cells + edif_plain_names(file("theirs.v")));
  auto n = ztest::run({kEdifNetgen, "-batch", "lvs", "a.v gcd", "b.v gcd", "/dev/null", "lvs.out"}, {}, dir.path());
  EXPECT_THAT(n.out, testing::HasSubstr("Circuits match uniquely.")) << n.out << n.err;
  EXPECT_THAT(n.out, testing::HasSubstr("Circuit gcd contains 332 device instances."));
}

INSTANTIATE_TEST_SUITE_P(MemberNames, EdifYosysTest, testing::Values("", "-pvector bra"));

// The design written as EDIF reads back as the same instances on the same
// nets (a net of one pin is not written), names kept in their spelling.
TEST_F(EdifCellsTest, WrittenEdifReadsBackAsTheSameDesign) {
  auto a = read(std::string("icread_edif -C top hier.edif\n") + kInstanceListing + "icwrite_edif out.edif");
  ASSERT_THAT(a.out, testing::HasSubstr("DONE\n")) << a.out << a.err;
  std::string out = file("out.edif");
  EXPECT_THAT(out, testing::HasSubstr("(EDIF design\n (EDIFVersion 2 0 0)\n (EDIFLevel 0)\n"));
  EXPECT_THAT(out, testing::HasSubstr("(author \"Zorvex\")"));
  // Names of other characters are identifiers of letters, digits and "_"
  // with the name kept by a rename; the two x1/U1 of the design stay apart.
  EXPECT_THAT(out, testing::HasSubstr("(instance (rename x1_U1 \"x1/U1\")"));
  EXPECT_THAT(out, testing::HasSubstr("(instance (rename x1_U1_1 \"x1/U1.1\")"));
  EXPECT_THAT(out, testing::HasSubstr("(net (rename x1_n \"x1/n\")"));
  EXPECT_THAT(out, testing::HasSubstr("(portRef A (instanceRef x1_U1))"));
  EXPECT_THAT(out, testing::HasSubstr("(net (rename x1_U1 \"x1/U1\")"));
  EXPECT_THAT(out, testing::HasSubstr("(instance in\n      (viewref ICPORTINPUT\n       (cellref ICPORTINPUT (libraryref design))))"));
  auto b = read(std::string("icread_edif -C design out.edif\n") + kInstanceListing);
  ASSERT_THAT(b.out, testing::HasSubstr("DONE\n")) << b.out << b.err;
  std::vector<std::string> before = edif_instance_lines(a.out), after = edif_instance_lines(b.out);
  ASSERT_EQ(before.size(), 6u) << a.out;
  // x1/U2 drives x1/bus[0] alone.
  for (std::string &l : before) l = std::regex_replace(l, std::regex(R"( \{Y \{x1/bus\[0\]\}\})"), "");
  EXPECT_EQ(before, after) << b.out;
}

// With -f each cell of the hierarchy is written as a cell file in a folder
// of its name; -g -u give its shape in the technology's units.
TEST_F(EdifCellsTest, CellFilesDescribeEachCell) {
  auto r = read("icread_edif -f -C top hier.edif");
  ASSERT_THAT(r.out, testing::HasSubstr("DONE\n")) << r.out << r.err;
  EXPECT_EQ(file("ALU/ALU.min"), ztest::read_file(data("edif/golden/ALU.min")));
  EXPECT_EQ(file("top/top.min"), ztest::read_file(data("edif/golden/top.min")));
  // The comments of a cell, the array net with its bits, the renamed net
  // quoted.
  EXPECT_THAT(file("ALU/ALU.min"), testing::HasSubstr("# \"two inverters\"\n# \"in a row\"\n"));
  EXPECT_THAT(file("top/top.min"), testing::HasSubstr("NET \"x1/U1\"\n"));
  auto g = read("icread_edif -f -g -u -C top hier.edif");
  ASSERT_THAT(g.out, testing::HasSubstr("DONE\n")) << g.out << g.err;
  // The shape in metres: the library's scale of 1e-6 per unit.
  EXPECT_EQ(file("ALU/ALU.min"), ztest::read_file(data("edif/golden/ALU_scaled.min")));
}
