// Verilog in and out through the translator: real netlists read with the
// IHP cells and flattened, what is written read by Yosys and Icarus Verilog
// and proved equivalent, the binding rules as a table of cases, and bad
// input that must leave the translator and its design standing.
#include <regex>

#include "convox_fixture.h"

namespace {

// Absolute paths, since ztest::run is given the program itself and not a shell command. Tests that
// start either tool first ask ztest::installed and skip on an empty answer, so a new use of
// yosys() or expect_iverilog_reads() needs the same guard.
const char kYosys[] = "/usr/bin/yosys";
const char kIverilog[] = "/usr/bin/iverilog";

// Instances per cell type of a netlist the translator wrote: one line each,
// " <model> <instance> (".
std::map<std::string, int> written_counts(const std::string &verilog) {
  std::map<std::string, int> counts;
  std::istringstream in(verilog);
  // The leading blank and the prefix pick out library cell instances; a kept module such as M, or
  // the VEC macro, is not counted. For " sg13g2_inv_1 u3 (" the next blank is at 13, so substr(1,
  // 12) yields "sg13g2_inv_1".
  for (std::string line; std::getline(in, line);)
    if (line.rfind(" sg13g2_", 0) == 0) counts[line.substr(1, line.find(' ', 1) - 1)]++;
  return counts;
}

// The cell lines of Yosys's stat.
std::map<std::string, int> yosys_counts(const std::string &stat) {
  std::map<std::string, int> counts;
  // The expression must match the whole line: indentation, a cell name, a number and nothing more.
  // Headings and totals of the report therefore fall through without a test of their own.
  std::regex line(R"(^\s+(sg13g2_\w+)\s+(\d+)\s*$)");
  std::istringstream in(stat);
  for (std::string l; std::getline(in, l);) {
    std::smatch m;
    // The count is assigned, not added, so a cell type listed twice keeps its last number. Callers
    // therefore have stat look at a gcd that holds its cells directly: gcd_ihp.v is flattened
    // first, while out.v and remap.v already come flat.
    if (std::regex_match(l, m, line)) counts[m[1]] = std::stoi(m[2]);
  }
  return counts;
}

int total(const std::map<std::string, int> &counts) {
  int n = 0;
  for (auto &[cell, count] : counts) n += count;
  return n;
}

// Everything after the two header lines (file name and date).
std::string body(const std::string &verilog) {
  // The inner find gives the end of the first line, the outer one the end of the second. For
  // "a\nb\nmodule" these are 1 and 3, and the text from 4 on is returned. A text with fewer than
  // two line ends gives an empty string, so two such texts would compare equal.
  size_t at = verilog.find('\n', verilog.find('\n') + 1);
  return at == std::string::npos ? "" : verilog.substr(at + 1);
}

// Runs the translator and its peers in one scratch directory, so a file written by one is handed
// to the next by its bare name. The helpers build on each other: read() wraps a translator script,
// gcd_to() is a read and a write in it, and the Yosys helpers judge the file left behind.
class VerilogTest : public ConvoxTest {
 protected:
  void SetUp() override {
    ConvoxTest::SetUp();
    // The translator scripts here take the cells from the LEF files; the Liberty file is for
    // Yosys, which needs the cells' logic functions and not their shapes.
    copy_data("ihp-sg13g2", {"sg13g2_tech.lef", "sg13g2_stdcell.lef", "gcd_ihp.v", "sg13g2_gcd_cells.lib"});
  }

  // The IHP cells, then the Verilog command; global supply pins stay implicit.
  ztest::RunResult read(const std::string &command, const std::string &after = "", const std::string &design = "gcd") {
    // The LEF files come before the command so that the cells' pins are known when a netlist binds
    // to them. The text in after runs in the same process on the design just read. The design name
    // also names files written without an argument: with "T", a plain icwrite_verilog makes T.v.
    return script("icglobal_nets 0\nicread_lef sg13g2_tech.lef\nicread_lef sg13g2_stdcell.lef\n" + command + "\n" +
                      after + "\nexit\n",
                  design);
  }

  ztest::RunResult gcd_to(const std::string &in, const std::string &out) {
    // Reading and writing share one run, so the output shows what the design database holds after
    // the read. The braces make Tcl pass both supply names as one argument of -globals.
    return read("icread_verilog -module gcd -globals {VDD VSS} " + in, "icwrite_verilog " + out);
  }

  ztest::RunResult yosys(const std::string &commands) {
    // With -q Yosys prints only warnings and errors, which keeps r.err short enough to serve as
    // the failure message. Reports wanted by a test must be sent to a file, as yosys_stat does
    // with tee.
    return ztest::run({kYosys, "-q", "-p", commands}, {}, dir.path());
  }

  std::map<std::string, int> yosys_stat(const std::string &file, const std::string &flatten) {
    // The flatten text is pasted between two commands, so it is either empty or a command that
    // ends in its own "; ". tee -o is what brings the report out in spite of -q.
    auto r = yosys("read_verilog " + file + "; hierarchy -top gcd; " + flatten + "tee -o stat.txt stat");
    EXPECT_EQ(r.status, 0) << r.err;
    // The parameter hides the fixture's method of the same name, hence this->.
    return yosys_counts(this->file("stat.txt"));
  }

  // Yosys's proof that two netlists of gcd on the IHP cells behave alike.
  void expect_equivalent(const std::string &gold, const std::string &gate) {
    // Without -ignore_miss_func Yosys stops at a library cell whose output has no function given.
    std::string load = "read_liberty -ignore_miss_func sg13g2_gcd_cells.lib; ";
    // Both netlists define a module gcd, so each is loaded, renamed and stashed before the next is
    // read; design -stash also empties the current design, which prevents a clash of names.
    // async2sync turns flip-flops with asynchronous resets into synchronous logic, the form the
    // equiv passes can reason about.
    auto side = [&](const std::string &file, const std::string &name) {
      return load + "read_verilog " + file + "; hierarchy -top gcd; flatten; async2sync; rename gcd " + name +
             "; design -stash " + name + "; ";
    };
    // equiv_make joins the two circuits at signals of the same name, equiv_simple tries each pair
    // over two time steps, and equiv_induct proves what is left by induction over time.
    // equiv_status -assert turns any unproven pair into an error; without it Yosys would end with
    // status 0 whatever the result.
    auto r = yosys(side(gold, "gold") + side(gate, "gate") +
                   "design -copy-from gold -as gold gold; design -copy-from gate -as gate gate; "
                   "equiv_make gold gate equiv; hierarchy -top equiv; equiv_simple -seq 2; equiv_induct; "
                   "equiv_status -assert");
    EXPECT_EQ(r.status, 0) << gold << " and " << gate << ":\n" << r.err;
  }

  // Icarus Verilog's check of a written netlist, the cells as empty modules.
  void expect_iverilog_reads(const std::string &file) {
    // read_liberty -lib keeps just the interfaces of the cells, and write_verilog leaves black
    // boxes out unless told -blackboxes. The stubs let Icarus check cell and port names as well as
    // the syntax.
    auto stubs = yosys("read_liberty -lib sg13g2_gcd_cells.lib; write_verilog -blackboxes cells.v");
    // A failed ASSERT leaves this helper but not the test that called it; the test is still marked
    // as failed.
    ASSERT_EQ(stubs.status, 0) << stubs.err;
    // The null target elaborates the netlist and generates no code, so a wrong port name is found
    // without a simulation.
    auto r = ztest::run({kIverilog, "-t", "null", file, "cells.v"}, {}, dir.path());
    EXPECT_EQ(r.status, 0) << r.out << r.err;
  }
};

// ---------------------------------------------------------------- real netlists

TEST_F(VerilogTest, GcdReadsAndFlattensToTheCellsYosysCounts) {
  auto r = gcd_to("gcd_ihp.v", "out.v");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_THAT(r.out, testing::HasSubstr("terminated normally with no errors"));
  EXPECT_THAT(r.out, testing::HasSubstr("attributes (* ... *) are read as comments"));
  std::string out = file("out.v");
  EXPECT_THAT(out, testing::HasSubstr("// Verilog file out.v created by Zorvex's convox\n// Creation Date: "));
  EXPECT_THAT(out, testing::HasSubstr("module gcd(clk,req_msg,req_rdy,req_val,reset,resp_msg,resp_rdy,resp_val);\n"
                                      "  input clk ;\n  input [31:0] req_msg ;\n"));
  // The escaped names: an instance ended by a blank, the scalar port CO[15]
  // of the adder (no bit of a vector CO), and the adder's flat nets.
  EXPECT_THAT(out, testing::HasSubstr(" sg13g2_dfrbp_1 \\dpath.b_reg.out[7]$_DFFE_PP_  (.CLK(clk)"));
  EXPECT_THAT(out, testing::HasSubstr("(_070_)"));
  EXPECT_THAT(out, testing::Not(testing::HasSubstr("CO[")));
  auto counts = written_counts(out);
  // The fixed total stands before the skip, so a machine without Yosys still notices a lost or
  // doubled cell. Yosys then adds the comparison by cell type, which also catches one type
  // replaced by another.
  EXPECT_EQ(total(counts), 332);
  if (ztest::installed(kYosys).empty()) GTEST_SKIP() << "yosys is not installed: no count of Yosys to compare with";
  EXPECT_EQ(counts, yosys_stat("gcd_ihp.v", "flatten; "));
}

TEST_F(VerilogTest, WhatIsWrittenPeersReadAndYosysProvesEquivalent) {
  if (ztest::installed(kYosys).empty() || ztest::installed(kIverilog).empty()) GTEST_SKIP() << "yosys or iverilog is not installed";
  ASSERT_EQ(gcd_to("gcd_ihp.v", "out.v").status, 0);
  expect_iverilog_reads("out.v");
  // Equal counts per type say nothing about the wiring, and the proof that follows says nothing
  // about the number of cells, so both are needed.
  EXPECT_EQ(yosys_stat("out.v", ""), written_counts(file("out.v")));
  expect_equivalent("gcd_ihp.v", "out.v");
}

TEST_F(VerilogTest, WrittenNetlistReadsBackToTheSameText) {
  ASSERT_EQ(gcd_to("gcd_ihp.v", "first.v").status, 0);
  auto r = gcd_to("first.v", "second.v");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_THAT(r.out, testing::HasSubstr("no errors"));
  // The headers name different files, so only the bodies can be equal. Equality as text also holds
  // the order of instances and pins and the spelling of escaped names steady over a second pass.
  EXPECT_EQ(body(file("first.v")), body(file("second.v")));
}

// Yosys maps gcd once more onto the library; its netlist has an assignment
// joining two output ports.
TEST_F(VerilogTest, YosysRemapOfGcdReadsFlattensAndStaysEquivalent) {
  if (ztest::installed(kYosys).empty() || ztest::installed(kIverilog).empty()) GTEST_SKIP() << "yosys or iverilog is not installed";
  const std::string lib = "sg13g2_gcd_cells.lib";
  // Flip-flops are mapped by dfflibmap before abc, which maps the remaining logic. hilomap puts
  // tie cells in place of constant bits, and opt_clean -purge drops nets that are no longer used.
  auto remap = yosys("read_liberty -ignore_miss_func " + lib +
                     "; read_verilog gcd_ihp.v; hierarchy -top gcd; flatten; synth -run coarse; techmap; opt; "
                     "dfflibmap -liberty " + lib + "; abc -liberty " + lib +
                     "; hilomap -hicell sg13g2_tiehi L_HI -locell sg13g2_tielo L_LO; opt_clean -purge; "
                     "write_verilog -noattr remap.v");
  ASSERT_EQ(remap.status, 0) << remap.err;
  // This guards the premise of the test: if Yosys wrote no assignment, the checks below could pass
  // without a joined net ever being read.
  ASSERT_THAT(file("remap.v"), testing::HasSubstr("assign "));
  auto r = gcd_to("remap.v", "out.v");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_THAT(r.out, testing::HasSubstr("no errors"));
  // The assignment must disappear into one net and not become a buffer: an added sg13g2 buffer
  // would change the counts.
  EXPECT_EQ(written_counts(file("out.v")), yosys_stat("remap.v", ""));
  expect_iverilog_reads("out.v");
  expect_equivalent("remap.v", "out.v");
}

// ---------------------------------------------------------------- hierarchy

const char kHierarchy[] = R"(module M (i, o);
  input i; output o;
  wire w;
  supply0 gnd;
  sg13g2_inv_1 u3 (.A(i), .Y(w));
  sg13g2_buf_1 u4 (.A(w), .X(o));
  sg13g2_nand2_1 u5 (.A(w), .Y());
endmodule
module T (a, b, y);
  input a, b; output [1:0] y;
  wire c;
  assign c = b;
  sg13g2_buf_1 u1 (.A(a), .X(y[0]));
  sg13g2_nand2_1 u6 (.A(c), .B(gnd), .Y());
  M u2 (.i(a), .o(y[1]));
endmodule
)";

TEST_F(VerilogTest, HierarchyFlattensIntoPathNamesPortCellsAndJoinedAssignments) {
  ztest::write_file(dir.file("top.v"), kHierarchy);
  // The order of the commands matters. T.v is written before the dictionary exists and so shows
  // escaped names, while dict.v is written after it and shows the replacements. Both come from the
  // same design, so the two spellings of one net can be compared.
  auto r = read("icread_verilog -flatten -globals {VDD VSS} top.v",
                "icwrite_ckt\nicwrite_verilog\nicwrite_verilog_assignments\n"
                "icwrite_verilog dictionary create\nicwrite_verilog dictionary dump\n"
                "icwrite_verilog dict.v",
                "T");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_THAT(r.out, testing::HasSubstr("no errors"));
  // The vector port y becomes a port cell per bit, y[0] and y[1], while an instance inside u2
  // carries the path in its name.
  std::string ckt = file("T.ckt");
  for (const char *line : {" INSTANCE u2/u3 sg13g2_inv_1", " INSTANCE a ICPORTINPUT", " INSTANCE y[0] ICPORTOUTPUT",
                           " INSTANCE y[1] ICPORTOUTPUT"})
    EXPECT_THAT(ckt, testing::HasSubstr(line));
  std::string v = file("T.v");
  // Internal nets by path, an unconnected port on a net of its own, the
  // supply net bare at every level, the assignment joined into one net.
  EXPECT_THAT(v, testing::HasSubstr(" sg13g2_inv_1 \\u2/u3  (.Y(\\u2/w ), .A(a));"));
  // M does not mention pin B of u5 at all. Its net is named after the instance path and the pin,
  // u2/u5/B, so two open pins cannot end up on a shared net.
  EXPECT_THAT(v, testing::HasSubstr(".B(\\u2/u5/B )"));
  // T connects u6 to c, which the assignment merged into b, and to gnd, which T uses without
  // declaring it. The line shows both results: the surviving name b and the supply net without a
  // path.
  auto u6 = lines_with(v, " sg13g2_nand2_1 u6 (");
  ASSERT_EQ(u6.size(), 1u);
  EXPECT_THAT(u6[0], testing::HasSubstr(".A(b)"));
  EXPECT_THAT(u6[0], testing::HasSubstr(".B(gnd)"));
  // M declares gnd and T uses it, yet there must be a single wire: a second declaration, or one
  // under u2/, would mean the supply was split by level.
  EXPECT_THAT(lines_with(v, "wire gnd ;"), testing::SizeIs(1));
  // The surviving net heads the entry and the names merged into it follow, indented, so the lost
  // name c can still be traced to b.
  EXPECT_EQ(file("T.assign"), "EQUIVALENT b:\n\tc\n");
  // The dictionary replaces what the escape would have kept.
  EXPECT_THAT(file("T.idict"), testing::StartsWith("# Cannonical name     Modified name\n"));
  EXPECT_THAT(file("T.idict"), testing::HasSubstr("u2/w\tu2_w\n"));
  // The replaced name needs neither the backslash nor the closing blank of an escaped one, so the
  // expected text differs from that in T.v in more than the slash.
  EXPECT_THAT(file("dict.v"), testing::HasSubstr("(.Y(u2_w), .A(a))"));
}

// A port under a name that the dictionary replaces is declared and
// connected under the same written name.
TEST_F(VerilogTest, DictionaryNamesAPortAlikeWhereDeclaredAndConnected) {
  // An escaped Verilog name runs up to the next white space, so the blank after \p/q is part of
  // the syntax; without it the comma or the parenthesis would join the name.
  ztest::write_file(dir.file("p.v"), "module P (\\p/q , y);\n  input \\p/q ; output y;\n"
                                      "  sg13g2_inv_1 u1 (.A(\\p/q ), .Y(y));\nendmodule\n");
  auto r = read("icread_verilog -flatten -globals {VDD VSS} p.v",
                "icwrite_verilog dictionary create\nicwrite_verilog out.v", "P");
  ASSERT_EQ(r.status, 0) << r.out;
  std::string out = file("out.v");
  EXPECT_THAT(out, testing::HasSubstr("module P(p_q,y);\n  input p_q ;\n"));
  EXPECT_THAT(out, testing::HasSubstr(".A(p_q)"));
  if (ztest::installed(kIverilog).empty() || ztest::installed(kYosys).empty()) GTEST_SKIP() << "yosys or iverilog is not installed";
  // By default Icarus makes an implicit net for an undeclared name, and a port declared as p_q but
  // connected under another spelling would pass unnoticed. With `default_nettype none that
  // mismatch is an error.
  ztest::write_file(dir.file("strict.v"), "`default_nettype none\n" + out);
  expect_iverilog_reads("strict.v");
}

// ---------------------------------------------------------------- bindings

// A cell with a vector of pins IN[1]..IN[4] and a single bit pin D[0].
const char kVectorLef[] = R"(VERSION 5.8 ;
MACRO VEC
  CLASS CORE ;
  SIZE 1 BY 1 ;
  PIN IN[1] DIRECTION INPUT ; PORT LAYER Metal1 ; RECT 0 0 0.1 0.1 ; END END IN[1]
  PIN IN[2] DIRECTION INPUT ; PORT LAYER Metal1 ; RECT 0 0 0.1 0.1 ; END END IN[2]
  PIN IN[3] DIRECTION INPUT ; PORT LAYER Metal1 ; RECT 0 0 0.1 0.1 ; END END IN[3]
  PIN IN[4] DIRECTION INPUT ; PORT LAYER Metal1 ; RECT 0 0 0.1 0.1 ; END END IN[4]
  PIN D[0] DIRECTION INPUT ; PORT LAYER Metal1 ; RECT 0 0 0.1 0.1 ; END END D[0]
  PIN Z DIRECTION OUTPUT ; PORT LAYER Metal1 ; RECT 0 0 0.1 0.1 ; END END Z
END VEC
END LIBRARY
)";

// One row of the table. The options and body are pasted into the command and the module T that the
// loop writes, where a to d are inputs and y is the output. Each entry of log and written must
// occur somewhere in its text, in any order; an empty list checks nothing.
struct BindingCase {
  const char *name;
  const char *options;
  const char *body;                       // the items of module T (ports a, b, c, d, y)
  std::vector<const char *> log;          // in the translator's output
  std::vector<const char *> written;      // in the netlist written back
};

TEST_F(VerilogTest, ConnectionsBindAsTheRulesSay) {
  ztest::write_file(dir.file("vec.lef"), kVectorLef);
  // A connection is expanded from its left end: {a, w[2:0]} becomes a, w[2], w[1], w[0]. On VEC
  // the leftmost bit goes to IN[1], but with -big_endian to IN[4]. For an implicit net the range
  // grows with use: x[5] followed by x[7:6] gives x[5:7]. The surplus connection offers six
  // signals to five pins, and the report lists both sides from the last to the first.
  const BindingCase cases[] = {
      // The library's ports stand in the order of its pins: Y, A, B.
      {"by position, the last port left unbound", "-verbose", "sg13g2_nand2_1 u1 (y, a);",
       {"Port B not bound for instance u1"}, {".Y(y)", ".A(a)", ".B(\\u1/B )"}},
      // The supply pins are ports too.
      {"a connection too many", "", "sg13g2_nand2_1 u1 (y, a, b, c, d, a);",
       {"Module/instance port number mismatch for instance", "u1, model sg13g2_nand2_1 in module T",
        "signals to bind : a d c b a y", "pins to bind in model (sg13g2_nand2_1) : VSS VDD B A Y"},
       {}},
      {"the empty list", "-verbose", "sg13g2_nand2_1 u1 ();",
       {"Port A not bound for instance u1", "Port B not bound for instance u1"}, {}},
      {"by name", "", "sg13g2_nand2_1 u1 (.Y(y), .B(a), .A(b));", {}, {".A(b)", ".B(a)", ".Y(y)"}},
      {"a concatenation on the vector pins", "", "VEC u1 ({a, b, c, d}, a, y);", {},
       {".IN[1](a)", ".IN[2](b)", ".IN[3](c)", ".IN[4](d)", ".D[0](a)"}},
      {"a concatenation, pins big-endian", "-big_endian", "VEC u1 (.IN({a, b, c, d}), .Z(y));", {},
       {".IN[4](a)", ".IN[3](b)", ".IN[2](c)", ".IN[1](d)"}},
      {"a part-select inside a concatenation", "", "wire [2:0] w; VEC u1 (.IN({a, w[2:0]}), .Z(y));", {},
       {".IN[1](a)", ".IN[2](w[2])", ".IN[4](w[0])"}},
      {"a vector net of width one on a scalar port", "", "wire [0:0] n; sg13g2_inv_1 u1 (.A(n), .Y(y));",
       {"Port type mismatch for net n and port A for instance u1"}, {".A(n[0])"}},
      {"a tie-off name for 1'b0", "-tieoff_lo VSS", "sg13g2_nand2_1 u1 (.A(1'b0), .B(a), .Y(y));", {},
       {".A(VSS)"}},
      {"1'b0 without a tie-off is a net", "", "sg13g2_nand2_1 u1 (.A(1'b0), .B(a), .Y(y));", {},
       {".A(\\1'b0 )"}},
      {"implicit vectors widen", "-noautowire",
       "sg13g2_inv_1 u1 (.A(x[5]), .Y(y)); VEC u2 (.IN({x[7:6], a, b}), .Z(c));",
       {"No wire x for instance u1 - implicit wire added.", "Expanding implicit vector x[5:7]"},
       {".A(x[5])", ".IN[1](x[7])", ".IN[2](x[6])"}},
      {"a port the model lacks", "", "sg13g2_inv_1 u1 (.A(a), .Q(y));", {"No port Q for instance u1 model:sg13g2_inv_1"},
       {".A(a)"}},
  };
  for (const BindingCase &c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one directory. Without this the netlist of the case before would satisfy the
    // exists() check when the present one wrote nothing.
    unlink(dir.file("out.v").c_str());
    ztest::write_file(dir.file("t.v"), std::string("module T (a, b, c, d, y);\n  input a, b, c, d; output y;\n  ") +
                                           c.body + "\nendmodule\n");
    auto r = read(std::string("icread_lef vec.lef\nicread_verilog -flatten -globals {VDD VSS} ") + c.options + " t.v",
                  "icwrite_verilog out.v", "T");
    // The existence of the file is asked for and not the exit status, since some rows bind wrongly
    // on purpose and must still lead to a written netlist.
    ASSERT_TRUE(exists("out.v")) << r.out << r.err;
    for (const char *text : c.log) EXPECT_THAT(r.out + r.err, testing::HasSubstr(text));
    std::string out = file("out.v");
    for (const char *text : c.written) EXPECT_THAT(out, testing::HasSubstr(text));
  }
}

// ---------------------------------------------------------------- modules

TEST_F(VerilogTest, AnUndefinedModelIsAPlaceholderUntilItsModuleComes) {
  // The instance names B before A, while module X lists A first. Were the placeholder's ports
  // matched by position once X is defined, a and y would change places; the expected .A(a), .X(y)
  // shows that they are matched by name.
  ztest::write_file(dir.file("top.v"), "module T (a, y);\n  input a; output y;\n  X u1 (.B(y), .A(a));\nendmodule\n");
  ztest::write_file(dir.file("x.v"), "module X (A, B);\n  input A; output B;\n  sg13g2_buf_1 b (.A(A), .X(B));\nendmodule\n");
  // top.v is read first so that X is unknown when u1 is met. Flattening is a command of its own
  // after both files, when the real X has replaced the placeholder and its buffer can be brought
  // up as u1/b.
  auto r = read("icread_verilog -globals {VDD VSS} top.v x.v\nicflatten_netlist T", "icwrite_verilog out.v", "T");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_THAT(r.out + r.err, testing::HasSubstr("MODEL X not declared in .lib file"));
  EXPECT_THAT(r.out + r.err, testing::HasSubstr("Found subcircuit:X.  Replacing dummy subcircuit."));
  // The named connections keep their ports when the definition comes.
  EXPECT_THAT(file("out.v"), testing::HasSubstr("sg13g2_buf_1 \\u1/b  (.A(a), .X(y)"));
}

TEST_F(VerilogTest, ASyntaxErrorStopsTheReadingAtThatFile) {
  ztest::write_file(dir.file("f1.v"), "module A (a);\n  input a;\nendmodule\n");
  ztest::write_file(dir.file("f2.v"), "module B (a);\n  input a a;\nendmodule\n");
  ztest::write_file(dir.file("f3.v"), "module C (a);\n  input a;\nendmodule\n");
  // catch turns the Tcl error into the number 1, so the script goes on to its exit and the failure
  // can be read from the output.
  auto r = read("puts \"code=[catch {icread_verilog -verbose f1.v f2.v f3.v}]\"");
  std::string log = r.out + r.err;
  // Module A comes from the file before the error and C from the file after it: the first must
  // have been read, the second never reached.
  EXPECT_THAT(log, testing::HasSubstr("New verilog module A"));
  EXPECT_THAT(log, testing::HasSubstr("problem reading f2.v:"));
  EXPECT_THAT(log, testing::HasSubstr("line 2 near 'a' : Found YYID.\nExpected "));
  EXPECT_THAT(log, testing::HasSubstr("code=1"));
  EXPECT_THAT(log, testing::Not(testing::HasSubstr("New verilog module C")));
}

// ---------------------------------------------------------------- kept modules, used models

// A block M with a physical implementation and a netlist of its own: it
// stays a cell, and every instance binds its vector port bit by bit.
const char kBlockLef[] = R"(VERSION 5.8 ;
MACRO M
  CLASS BLOCK ;
  SIZE 10 BY 10 ;
  PIN A[0] DIRECTION INPUT ; PORT LAYER Metal1 ; RECT 0 0 0.1 0.1 ; END END A[0]
  PIN A[1] DIRECTION INPUT ; PORT LAYER Metal1 ; RECT 0 0 0.1 0.1 ; END END A[1]
  PIN Y DIRECTION OUTPUT ; PORT LAYER Metal1 ; RECT 0 0 0.1 0.1 ; END END Y
END M
END LIBRARY
)";

// M is instantiated twice with different kinds of connection, a whole vector in u1 and a
// concatenation in u2. The nand cell occurs only inside M and the inverter only in T, which lets
// the test tell the levels apart.
const char kBlocks[] = R"(module M (A, Y);
  input [1:0] A; output Y;
  sg13g2_nand2_1 n (.A(A[0]), .B(A[1]), .Y(Y));
endmodule
module T (x, b, c, y1, y2, y3);
  input [1:0] x; input b, c; output y1, y2, y3;
  M u1 (.A(x), .Y(y1));
  M u2 (.A({b, c}), .Y(y2));
  sg13g2_inv_1 u3 (.A(b), .Y(y3));
endmodule
)";

TEST_F(VerilogTest, KeptModulesBindEveryInstanceBitByBitAndUsedModelsAreTheLeaves) {
  ztest::write_file(dir.file("m.lef"), kBlockLef);
  ztest::write_file(dir.file("top.v"), kBlocks);
  // The used models are asked for before flattening, while the hierarchy still stands. The inquiry
  // about an unknown module is wrapped in catch, so its error does not keep the flattening from
  // running.
  auto r = read("icread_lef m.lef\nicread_verilog -globals {VDD VSS} top.v\n"
                "puts \"used=[icverilog_used_models T]\"\n"
                "puts \"missing=[catch {icverilog_used_models NOPE}]\"\nicflatten_netlist T",
                "icwrite_verilog out.v", "T");
  ASSERT_TRUE(exists("out.v")) << r.out;
  // The leaf models below T, M descended into, each once.
  auto used = lines_with(r.out, "used=");
  ASSERT_EQ(used.size(), 1u);
  // sg13g2_nand2_1 is used nowhere but in M, so finding it proves that the search went down
  // through M.
  for (const char *model : {"sg13g2_inv_1", "sg13g2_nand2_1"}) EXPECT_THAT(used[0], testing::HasSubstr(model));
  EXPECT_THAT(used[0], testing::Not(testing::HasSubstr(" M")));
  EXPECT_THAT(r.out + r.err, testing::HasSubstr("Could not find module NOPE"));
  EXPECT_THAT(r.out, testing::HasSubstr("missing=1"));
  std::string out = file("out.v");
  auto u1 = lines_with(out, " M u1 ("), u2 = lines_with(out, " M u2 (");
  ASSERT_EQ(u1.size(), 1u) << out;
  ASSERT_EQ(u2.size(), 1u) << out;
  // M declares [1:0] A, so the vector x lands bit on bit, and of {b, c} in u2 the leftmost signal
  // b goes to A[1] and c to A[0].
  for (const char *pin : {".A[1](x[1])", ".A[0](x[0])", ".Y(y1)"}) EXPECT_THAT(u1[0], testing::HasSubstr(pin));
  // The second instance binds alike after the first made the bit ports.
  for (const char *pin : {".A[1](b)", ".A[0](c)", ".Y(y2)"}) EXPECT_THAT(u2[0], testing::HasSubstr(pin));
  // A net or cell under u1/n would come from the netlist inside M, which must stay closed because
  // M has a layout of its own.
  EXPECT_THAT(out, testing::Not(testing::HasSubstr("u1/n")));
}

// ---------------------------------------------------------------- records of the database

// Nets a circuit file records as assigned equal are written as assignments.
TEST_F(VerilogTest, AssignedNetsOfTheDesignAreWrittenAsAssignments) {
  // Two nets are assigned from the same n2, so the writer has to give each its own statement and
  // keep the direction: the assigned net on the left, n2 on the right.
  ztest::write_file(dir.file("a.ckt"), "CIRCUIT a\nINSTANCE u1 sg13g2_inv_1 ( n1 A ) ( n2 Y )\n"
                                       "INSTANCE u2 sg13g2_inv_1 ( n2 A ) ( n3 Y )\n"
                                       "INSTANCE u3 sg13g2_inv_1 ( n3 A ) ( n4 Y )\n"
                                       "_ICASSIGN_ n3 = n2\n_ICASSIGN_ n4 = n2\nENDCIRCUIT\n");
  auto r = read("icread_ckt a.ckt", "icwrite_verilog a.v", "a");
  ASSERT_EQ(r.status, 0) << r.out;
  std::string v = file("a.v");
  EXPECT_THAT(v, testing::HasSubstr("  assign n3 = n2 ;\n"));
  EXPECT_THAT(v, testing::HasSubstr("  assign n4 = n2 ;\n"));
  EXPECT_THAT(lines_with(v, "assign"), testing::SizeIs(2));
  if (ztest::installed(kYosys).empty() || ztest::installed(kIverilog).empty()) GTEST_SKIP() << "yosys or iverilog is not installed";
  expect_iverilog_reads("a.v");
}

// Fixed placements of the top model's instances reach the flat instances,
// from the model's frame into the design's; absolute values stay.
TEST_F(VerilogTest, FixedPlacementsOfTheTopModelReachTheFlatInstances) {
  // The library describes placements for u1 and u2 by instance name, and the netlist below brings
  // instances of these names and a third, u3. The boundary of T starts at (0 0), and the
  // coordinates are expected as they stand here.
  ztest::write_file(dir.file("t.lib"),
                    "LIBRARY\nMODEL T TYPE HARDCELL\nVERSION v0\nBOUNDARY (0 0) (0 100) (100 100) (100 0)\n"
                    "IOPIN a I\nINSTANCE u1 sg13g2_inv_1 ( a A ) FIXED ( 20 30 ) ORIENT 2\n"
                    "INSTANCE u2 sg13g2_inv_1 ( a A ) FIXED ( 5 7 ) CELL_ORIGIN F F\nENDVERSION\nENDMODEL\nENDLIBRARY\n");
  ztest::write_file(dir.file("t.v"), "module T (a, y, z, w);\n  input a; output y, z, w;\n"
                                     "  sg13g2_inv_1 u1 (.A(a), .Y(y));\n  sg13g2_inv_1 u2 (.A(a), .Y(z));\n"
                                     "  sg13g2_inv_1 u3 (.A(a), .Y(w));\nendmodule\n");
  // The library is read first, so that T and its placements are known when the Verilog module of
  // the same name arrives.
  auto r = read("icread_lib t.lib\nicread_verilog -module T -globals {VDD VSS} t.v", "icwrite_con t.con", "T");
  ASSERT_EQ(r.status, 0) << r.out;
  std::string con = file("t.con");
  EXPECT_THAT(con, testing::HasSubstr("FIXED u1   (20 30)\n ORIENT 2\n"));
  EXPECT_THAT(con, testing::HasSubstr("FIXED u2   (5 7) CELL_ORIGIN F F\n"));
  // u3 exists in the netlist but has no placement in the library, so a FIXED record for it could
  // only have leaked from another instance.
  EXPECT_THAT(con, testing::Not(testing::HasSubstr("FIXED u3")));
}

// A module instance bound to the pins of another module is written with
// its pairs, and the file reads back into the same hierarchy.
TEST_F(VerilogTest, HierarchicalBindingsAreWrittenAndReadBack) {
  // OUTER holds t1, an instance of TOP, with its own pins z and w tied to TOP's x and y. These
  // pairs exist only inside the library model; h.ckt merely places o1 without any connection.
  ztest::write_file(dir.file("h.lib"),
                    "LIBRARY\nMODEL TOP TYPE HARDCELL\nVERSION v0\nBOUNDARY (0 0) (0 20) (20 20) (20 0)\n"
                    "IOPIN x I\nIOPIN y O\nINSTANCE s1 sg13g2_inv_1 ( x A ) ( y Y )\nENDVERSION\nENDMODEL\n"
                    "MODEL OUTER TYPE HARDCELL\nVERSION v0\nBOUNDARY (0 0) (0 40) (40 40) (40 0)\n"
                    "IOPIN z I\nIOPIN w O\nINSTANCE t1 TOP ( z x ) ( w y )\nENDVERSION\nENDMODEL\nENDLIBRARY\n");
  ztest::write_file(dir.file("h.ckt"), "CIRCUIT h\nINSTANCE o1 OUTER\nENDCIRCUIT\n");
  auto r = read("icread_lib h.lib\nicread_ckt h.ckt", "icwrite_ckt -hierarchy h2.ckt", "h");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_THAT(r.out + r.err, testing::Not(testing::HasSubstr("hierarchical binding")));
  std::string ckt = file("h2.ckt");
  // The pairs name the outer pin first and the inner pin second, as in the library: z of OUTER
  // goes to x of TOP.
  EXPECT_THAT(ckt, testing::HasSubstr("    _INSTANCE_ t1 TOP\n      (z x) (w y)\n _ENDMODULE_ /* OUTER */\n"));
  // The library is loaded again because the circuit file refers to OUTER and TOP as models. The
  // input is now h2.ckt, so a binding the reader dropped or changed would show as a difference in
  // h3.ckt.
  auto again = read("icread_lib h.lib\nicread_ckt h2.ckt", "icwrite_ckt -hierarchy h3.ckt", "h");
  ASSERT_EQ(again.status, 0) << again.out;
  EXPECT_EQ(body(file("h3.ckt")), body(ckt));
}

// ---------------------------------------------------------------- port cells

TEST_F(VerilogTest, PortCellsAreMadeOnRequestWithTheirTimingArcs) {
  // Each word list is one faulty call, and {*} spreads it into separate arguments; the empty list
  // calls the command with none. They run after the two valid calls in the same process, so the
  // library written at the end also shows that the refused calls did no harm to the port cells.
  auto r = read("icportcells create\n"
                "icportcells create -name TWO -type input -pinlayers {Metal2 Metal3} -celltype port\n"
                "foreach words {{create -type sideways} {create -width} {create -pinlayers {NoSuch}} "
                "{create -colour red} {}} {puts \"code=[catch {icportcells {*}$words}]\"}",
                "icwrite_lib out.lib", "p");
  ASSERT_TRUE(exists("out.lib")) << r.out;
  std::string log = r.out + r.err;
  for (const char *text : {"unknown pin type:sideways", "Not enough argument to the -width option.",
                           "layer not found:NoSuch #layers:", "unknown option:-colour", "icportcells create [-pinlayers"})
    EXPECT_THAT(log, testing::HasSubstr(text));
  // Every one of the five faulty calls must fail by itself; the messages above would not show that
  // a call reported a problem and then returned success.
  EXPECT_THAT(lines_with(r.out, "code=1"), testing::SizeIs(5));
  std::string lib = file("out.lib");
  // The plain create makes six models, a PAD and an overlapping PORT for each direction; TWO comes
  // from the call with options.
  for (const char *model : {"ICPORTINPUT TYPE PAD", "ICPORTOUTPUT TYPE PAD", "ICPORTINOUT TYPE PAD",
                            "ICPORTINPUT_OVERLAP TYPE PORT", "ICPORTOUTPUT_OVERLAP TYPE PORT",
                            "ICPORTINOUT_OVERLAP TYPE PORT", "TWO TYPE PORT"})
    EXPECT_THAT(lib, testing::HasSubstr(std::string(" MODEL ") + model + "\n"));
  EXPECT_THAT(lib, testing::HasSubstr(" TEMPLATE ic_port_cap_template_1_2\n  VARIABLES TOTAL_OUTPUT_NET_CAPACITANCE\n"
                                      "  INDEX_1 (0.000 1.000e-10)\n"));
  EXPECT_THAT(lib, testing::HasSubstr(" TEMPLATE ic_port_slew_template_2_2\n"
                                      "  VARIABLES INPUT_NET_TRANSITION TOTAL_OUTPUT_NET_CAPACITANCE\n"
                                      "  INDEX_1 (0.000 100.000)\n  INDEX_2 (0.000 1.000e-10)\n"));
  // Into the design for inputs, out of it for outputs; outputs add no delay.
  const std::string slews = "    VALUES (\n     (0.000 100.000)\n     (0.000 100.000)\n    )\n";
  // Returns the text of a model from its first delay arc to its end, or an empty string when the
  // model or the arc is absent, which then fails the StartsWith check. The blank after the name
  // keeps ICPORTINPUT from also matching ICPORTINPUT_OVERLAP.
  auto arc = [&](const char *model) {
    size_t at = lib.find(std::string(" MODEL ") + model + " ");
    size_t end = lib.find("ENDMODEL", at);
    std::string entry = at == std::string::npos ? "" : lib.substr(at, end - at);
    size_t delay = entry.find("  DELAY ");
    return delay == std::string::npos ? "" : entry.substr(delay);
  };
  EXPECT_THAT(arc("ICPORTINPUT"), testing::StartsWith("  DELAY world port POS\n   RISETIME ic_port_cap_template_1_2 =\n"
                                                      "    VALUES (5.000e-11 5.000e-11)\n"
                                                      "   RISE_TRANSITION ic_port_slew_template_2_2 =\n" + slews));
  EXPECT_THAT(arc("ICPORTINOUT_OVERLAP"), testing::StartsWith("  DELAY world port POS\n"));
  EXPECT_THAT(arc("ICPORTOUTPUT"), testing::StartsWith("  DELAY port world POS\n   RISETIME ic_port_cap_template_1_2 =\n"
                                                       "    VALUES (0.000 0.000)\n"));
  // The named cell's port on both layers chosen, the world pin on the first.
  EXPECT_THAT(lib, testing::HasSubstr("    PIN port O\n     PORT O1 \n      BOUNDARY (0.110 0) (0.310 0.720) LAYER Metal2\n"
                                      "      BOUNDARY (0.110 0) (0.310 0.720) LAYER Metal3\n"
                                      "    PIN world I LOGICALPINONLY\n"));
  // What is written reads back and is written again alike.
  auto back = script("icread_lef sg13g2_tech.lef\nicread_lib out.lib\nicwrite_lib again.lib\nexit\n", "p");
  EXPECT_EQ(back.status, 0) << back.out;
  EXPECT_THAT(back.out, testing::HasSubstr("read successfully"));
  // Comparing inside EXPECT_TRUE makes a failure print the short message and not the text of both
  // libraries.
  EXPECT_TRUE(body(file("again.lib")) == body(lib)) << "again.lib differs from out.lib";
}

// ---------------------------------------------------------------- bad input

TEST_F(VerilogTest, BadInputAbandonsTheReadAndTheTranslatorGoesOn) {
  struct Case {
    const char *name, *text, *report;
  };
  const Case cases[] = {
      {"end of file inside a comment", "module A (a);\n  input a;\n/* not closed\n\n", "incomplete comment (5)"},
      {"end of file inside an ifdef block", "`ifdef X\nmodule A;\n", "incomplete comment (3)"},
      {"a macro that expands without end", "`define L `L\nmodule `L", "flex scanner push-back overflow"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ztest::write_file(dir.file("bad.v"), c.text);
    ztest::write_file(dir.file("good.v"), "module G (a, y);\n  input a; output y;\n  sg13g2_inv_1 u (.A(a), .Y(y));\nendmodule\n");
    // The good file is read by the same process straight after the bad one. A scanner left inside
    // a comment, an ifdef block or a macro would swallow module G or misread it.
    auto r = read("puts \"code=[catch {icread_verilog bad.v}]\"\n"
                  "icread_verilog -module G -globals {VDD VSS} good.v\nicwrite_verilog out.v", "", "G");
    std::string log = r.out + r.err;
    EXPECT_THAT(log, testing::HasSubstr("problem reading bad.v:"));
    EXPECT_THAT(log, testing::HasSubstr(c.report));
    EXPECT_THAT(log, testing::HasSubstr("code=1"));
    EXPECT_THAT(file("out.v"), testing::HasSubstr(" sg13g2_inv_1 u ("));
  }
  // A file that cannot be found must fail in the same manner, as a Tcl error that names the file,
  // and not end the script.
  auto missing = read("puts \"code=[catch {icread_verilog none.v}]\"");
  EXPECT_THAT(missing.out + missing.err, testing::HasSubstr("none.v"));
  EXPECT_THAT(missing.out, testing::HasSubstr("code=1"));
}

// Names and texts of any length are read whole, or refused with an error.
TEST_F(VerilogTest, LongNamesAreReadWholeOrRefused) {
  // The slash in the second name forces the escaped form, so both kinds of name are tested at
  // about 8000 characters.
  std::string name(8000, 'n'), hier = "h/" + std::string(8000, 'x');
  ztest::write_file(dir.file("long.v"), "module L (" + name + ", y);\n  input " + name + "; output y;\n  sg13g2_inv_1 \\" +
                                            hier + " (.A(" + name + "), .Y(y));\nendmodule\n");
  auto r = read("icread_verilog -module L -globals {VDD VSS} long.v", "icwrite_verilog out.v", "L");
  ASSERT_EQ(r.status, 0) << r.out;
  // Two blanks precede the parenthesis: one closes the escaped name and the other separates it
  // from the connections.
  EXPECT_THAT(file("out.v"), testing::HasSubstr(" sg13g2_inv_1 \\" + hier + "  ("));
  EXPECT_THAT(file("out.v"), testing::HasSubstr(".A(" + name + ")"));
  // At 9000 characters the name exceeds the scanner's token limit, which the 8000 above stay
  // below. The refusal has to arrive as a catchable error; a name cut short without a word would
  // be worse, as two long names could then become one.
  ztest::write_file(dir.file("huge.v"), "module H (" + std::string(9000, 'n') + ");\nendmodule\n");
  auto huge = read("puts \"code=[catch {icread_verilog huge.v}]\"");
  EXPECT_THAT(huge.out + huge.err, testing::HasSubstr("token too large, exceeds YYLMAX"));
  EXPECT_THAT(huge.out, testing::HasSubstr("code=1"));
}

}  // namespace
