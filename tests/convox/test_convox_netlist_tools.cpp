// The translator's small netlist tools, each a table of command lines run
// in one translator: circuit comparison and the equivalence list it blocks,
// SKILL lists, datapaths, pin shorts, the transistor netlist, PDEF cluster
// files and region files, with their bad input.
#include "convox_steps.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Joined by a semicolon so that one step loads the technology and then the standard cells. Each
// table begins with it because the circuit files that follow name Nangate models such as INV_X1,
// and a model that is not loaded makes the read fail.
const char kLibrary[] = "icread_lef Nangate45_tech.lef; icread_lef Nangate45_stdcell.lef";

// Three instances on the Nangate cells, and the same circuit changed.
const char kCircuitA[] =
    "CIRCUIT t\n INSTANCE u1 INV_X1\n  (n1 A) (n2 ZN)\n INSTANCE u2 NAND2_X1\n  (n2 A1) (n3 A2) (n4 ZN)\n"
    " INSTANCE u3 INV_X1\n  (n4 A) (n5 ZN)\nENDCIRCUIT\n";
// Against kCircuitA, pin A2 of u2 moves from n3 to n9, and u3 gives way to u4, an INV_X1 on other
// nets. Instances are matched by name: u3 and u4 share a model but come out as two DELETED and two
// ADDED pins, not as a change.
const char kCircuitB[] =
    "CIRCUIT t\n INSTANCE u1 INV_X1\n  (n1 A) (n2 ZN)\n INSTANCE u2 NAND2_X1\n  (n2 A1) (n9 A2) (n4 ZN)\n"
    " INSTANCE u4 INV_X1\n  (n5 A) (n6 ZN)\nENDCIRCUIT\n";
// The wiring is that of kCircuitA with n2 called m2. Nets are compared by name and not by
// connectivity, so the rename alone gives a MODIFIED entry for both pins on that net, u1 ZN and u2
// A1.
const char kCircuitRenamed[] =
    "CIRCUIT t\n INSTANCE u1 INV_X1\n  (n1 A) (m2 ZN)\n INSTANCE u2 NAND2_X1\n  (m2 A1) (n3 A2) (n4 ZN)\n"
    " INSTANCE u3 INV_X1\n  (n4 A) (n5 ZN)\nENDCIRCUIT\n";

// Copies both LEF files into the run directory, which is why kLibrary and the steps can use bare
// file names.
class NetlistTools : public ConvoxSteps {
 protected:
  void SetUp() override {
    ConvoxSteps::SetUp();
    copy_data("nangate45", {"Nangate45_tech.lef", "Nangate45_stdcell.lef"});
  }
};

// The steps depend on their order, since the loaded design and the constraints carry over from one
// to the next. The equivalence list has to be asked for before the first comparison that succeeds;
// the same command as last step shows that it is refused afterwards.
TEST_F(NetlistTools, CompareReportsPinsAndGuardsTheDesign) {
  ztest::write_file(dir.file("a.ckt"), kCircuitA);
  ztest::write_file(dir.file("b.ckt"), kCircuitB);
  ztest::write_file(dir.file("r.ckt"), kCircuitRenamed);
  // NOSUCH is in neither LEF file, so this circuit opens but cannot be read. As the second file of
  // a comparison it fails after the design has already been replaced, which costs the loaded
  // design; a file that cannot be opened does not.
  ztest::write_file(dir.file("bad.ckt"), "CIRCUIT t\n INSTANCE u1 NOSUCH\n  (n1 A)\nENDCIRCUIT\n");
  // One group of nets and one of pins, the two forms the list has to show. The answer keeps the
  // group names and members, turns each parenthesised set into a Tcl sublist and leaves out the
  // MAXCAP value.
  ztest::write_file(dir.file("e.con"), "EQUIV NETS g MAXCAP 1 n1 n2\nEQUIV PINS p ( (u1 A) (u2 A1) ) ( (u1 ZN) (u3 ZN) )\n");
  // After the comparison with b.ckt the design has no u3. Finding u3 again after the comparison
  // with r.ckt therefore shows that each comparison replaces the loaded netlist.
  run_steps({
      {kLibrary},
      {"icread_ckt a.ckt"},
      {"icread_con e.con"},
      {"icequiv_cons", 0, "{NETS g n1 n2} {PINS p {(u1 A) (u2 A1)} {(u1 ZN) (u3 ZN)}}"},
      {"iccompare_netlists a.ckt", 1, "*", "iccompare_netlists <filename1> <filename2>\n  compares two zorvex"},
      // A file that cannot be read leaves the loaded design alone.
      {"iccompare_netlists missing.ckt a.ckt", 1, "*", "Could not open:missing.ckt"},
      {"set icnum_instances", 0, "3"},
      {"iccompare_netlists a.ckt a.ckt", 0, ""},
      {"iccompare_netlists a.ckt b.ckt", 0,
       "{MODIFIED u2 A2 n3 -> n9} {ADDED u4 A n5} {ADDED u4 ZN n6} {DELETED u3 A n4} {DELETED u3 ZN n5}"},
      {"iccompare_netlists a.ckt r.ckt", 0, "{MODIFIED u1 ZN n2 -> m2} {MODIFIED u2 A1 n2 -> m2}"},
      // The loaded netlist is the second file's.
      {"icinstance exists u3", 0, "1"},
      {"iccompare_netlists a.ckt bad.ckt", 1, "*", "bad.ckt could not be read; the loaded design was cleared"},
      {"icequiv_cons", 1, "*", "this function must precede iccompare_netlists"},
  });
}

// Each case fixes one reading rule. Quotes stay part of the word, so "x y" comes back braced. A
// name directly before a parenthesis becomes the first element of its list. A tab is dropped
// without ending the word, so a, tab, b gives ab. Words and closing parentheses outside a list are
// skipped, and a top-level list that is never closed is left out: "(x) (y (z)" gives x alone.
TEST_F(NetlistTools, SkillListsAsTclLists) {
  struct Case {
    // The result is the exact string of a Tcl list with one element for each closed top-level
    // list. That explains the outer braces: "(a b)" would be one element, {a b}, while "(x)" needs
    // none. A comment becomes a sublist holding one word that starts with #.
    const char *text, *result;
  } cases[] = {
      {"(a (b \"x y\") c)\n", "{a {b {\"x y\"}} c}"},
      {"f(x y)\n", "{f x y}"},
      {"(a\tb c)\n", "{ab c}"},
      {"(a \n; note\nb)\n", "{a {{# note}} b}"},
      {"(a\n;x\nb)\n", "{{{#x}} ab}"},  // the newline does not end the word
      {"(a \"b(c\" d)\n", ""},           // "(" opens a list inside quotes too: none is closed
      {"(a \"b c\"(d))\n", "{a {\"b c\"} d}"},
      {"(x) (y (z)\n", "x"},
      {"w) (v)\n", "v"},
      {"", ""},
  };
  std::vector<Step> steps;
  // Each text gets a file named after its index, s0.il for the first, so all the cases can run in
  // one table.
  for (size_t i = 0; i < std::size(cases); ++i) {
    std::string name = "s" + std::to_string(i) + ".il";
    ztest::write_file(dir.file(name), cases[i].text);
    steps.push_back({"icread_skil " + name, 0, cases[i].result});
  }
  // The second spelling of the command reads the file of case 0 again. The first entry of the
  // table and this expected result must change together.
  steps.push_back({"icread_skill s0.il", 0, "{a {b {\"x y\"}} c}"});
  steps.push_back({"icread_skil missing.il", 1, "*", "missing.il"});
  steps.push_back({"icread_skil -help", 1, "*", "icread_skil [<filename>|-help]\n  Default files: demo.il"});
  run_steps(steps);
}

// A datapath is built through a command of its own, icdatapath1, which goes away at end; only then
// does the datapath count for exists. Until that point a second create is refused. Deleting an
// unfinished datapath removes its command as well, as icdp3 shows.
TEST_F(NetlistTools, DatapathSubcommands) {
  ztest::write_file(dir.file("a.ckt"), kCircuitA);
  // Each stage is a list of bits, and a bit is a list of instances. The stage that names nosuch
  // fails but stays, holding the u1 read before the error, so numstages is 3. Empty places are
  // listed as "" and not counted: numcells is 3 for stage1, 1 for last and 3 for s3, which makes
  // 7. A datapath answers to its name or its index, and one created without a name is called icdp
  // and its number.
  run_steps({
      {kLibrary},
      {"icread_ckt a.ckt"},
      {"icdatapath", 1, "*", "icdatapath newstage {stage insts} [stageName]\n   - defines a stage of the datapath\n"},
      {"icdatapath list", 0, ""},
      {"icdatapath list x", 1, "*", "No datapaths defined.\n"},
      {"icdatapath exists 0", 0, "0"},
      {"icdatapath create", 0, "icdatapath1"},
      {"icdatapath create", 1, "*", "A new datapath may not be created while another is in progress.\n"},
      {"icdatapath newstage {{u1}}", 1, "*", "No datapath defined.\n"},
      {"icdatapath1 newstage {{u1 u2} {u3} {}}", 0, ""},
      {"icdatapath1 newstage {{u1} {nosuch} {}} last", 1, "*", "instance name not found:nosuch\n"},
      {"icdatapath1 newstage {{u1} {} {u2 {} u3}} s3", 0, ""},
      {"icdatapath exists 1", 0, "0"},  // numbered only by end
      {"icdatapath1 end", 0, ""},
      {"info commands icdatapath1", 0, ""},
      {"icdatapath list icdp1", 0,
       "icdp1 index 1 numstages 3 numbits 3 optimize {{stage1 {u1 u2} u3 {{\"\"}}} {last u1} "
       "{s3 u1 {{\"\"}} {u2 {\"\"} u3}}}"},
      {"icdatapath exists 1", 0, "1"},
      {"icdatapath numbits icdp1", 0, "3"},
      {"icdatapath numstages 1", 0, "3"},
      {"icdatapath numcells icdp1", 0, "7"},
      {"icdatapath numcells", 1, "*", "Not enough arguments to the numcells option.\n"},
      {"icdatapath numbits nosuch", 1, "*", "Datapath:nosuch not found\n"},
      {"icdatapath monitor icdp1", 0, "0"},
      {"icdatapath monitor icdp1 on", 0, "1"},
      {"icdatapath monitor icdp1 maybe", 1, "*", "expected boolean value"},
      {"icdatapath create second", 0, "icdatapath2"},
      {"icdatapath2 end", 0, ""},
      {"icdatapath list", 0, "icdp1 second"},
      {"icdatapath create", 0, "icdatapath3"},
      {"icdatapath delete icdp3", 0, "1"},
      {"info commands icdatapath3", 0, ""},
      {"icdatapath delete icdp3", 0, "0"},
      {"icdatapath list", 0, "icdp1 second"},
      {"icdatapath frob", 1, "*", "Unknown option:frob\n"},
  });
}

// Eight nets around a chain of three inverters: n1 u1 n2 u2 n3 u3 n4, with
// n2 and n3 also reaching a NAND, n4 global once the constraints say so.
const char kChain[] =
    "CIRCUIT t\n INSTANCE u1 INV_X1\n  (n1 A) (n2 ZN)\n INSTANCE u2 INV_X1\n  (n2 A) (n3 ZN)\n"
    " INSTANCE u3 INV_X1\n  (n3 A) (n4 ZN)\n INSTANCE g1 NAND2_X1\n  (n5 A1) (n6 A2) (n7 ZN)\n"
    " INSTANCE g2 NAND2_X1\n  (n7 A1) (n8 A2) (n1 ZN)\nENDCIRCUIT\n";

// Shorts are first recorded and marked, then carried out by update. With -restore, update answers
// the name of a new command, icshort0, that can undo the merge. That command then serves as a
// second record beside the main one: marks made on one do not show on the other, so the later
// steps can simplify the inverters while g1 and g2 stay marked on the main record.
TEST_F(NetlistTools, ShortSubcommands) {
  // The pin counts below follow from this circuit. Before the short n1 has two pins (u1 A, g2 ZN),
  // n7 two (g1 ZN, g2 A1) and n5 one (g1 A1), so the merged n1 has 2 + 2 + 1 = 5, and restoring
  // gives n1 and n7 their two back.
  ztest::write_file(dir.file("c.ckt"), kChain);
  // A plain update moves the pins and keeps the emptied net, so n5 still answers with 0 pins. With
  // -simplify the marked instances and the merged nets are gone, hence the refusal to combine it
  // with -restore. Removing u1, u2 and u3 leaves 5 - 3 = 2 instances and only g2 ZN on n1. Joining
  // n5 and n8 then gives the two pins g1 A1 and g2 A2.
  run_steps({
      {kLibrary},
      {"icread_ckt c.ckt"},
      {"icshort", 1, "*", "icshort net <net1> <net2>\n   shorts two nets together.\n"},
      {"icshort frob", 1, "*", "Unknown option:frob\n"},
      {"icshort update", 0, "", "No nets were shorted.\n"},
      {"icshort net n1", 1, "*", "Wrong number of arguments given to icshort net command\n"},
      {"icshort net n1 nosuch", 1, "*", "Could not find net:nosuch\n"},
      {"icshort net n1 999", 1, "*", "Net index is out of bounds:999\n"},
      {"icshort net n1 n1", 0, ""},
      {"icshort update", 0, "", "No nets were shorted.\n"},
      {"icshort inst", 1, "*", "Not enough arguments to the icshort instance command.\n"},
      {"icshort instance u2 -frob", 1, "*", "Unknown option:-frob to icshort instance command\n"},
      {"icshort instance u2 -pins", 1, "*", "Not enough arguments to -pins option\n"},
      // A bad expression fails and marks nothing.
      {"icshort instance {u[} -pattern -delete", 1, "*", "Bad regular expression:u["},
      {"icshort instance {u[} -noregwarnings -pattern -delete", 1, "*", "Bad regular expression:u["},
      {"icshort marked", 0, ""},
      {"icshort update", 0, "", "No nets were shorted.\n"},
      {"set icnum_instances", 0, "5"},
      // g1 joins n5 and n7, g2 n7 and n1: n1 survives with five pins.
      {"icshort instance {^g} -pattern -pins {A1 ZN}", 0, "g1 g2"},
      {"icshort marked", 0, "g1 g2"},
      {"icshort update -frob", 1, "*", "Unknown option:-frob to icshort update command\n"},
      {"icshort update -simplify -restore", 1, "*", "-restore cannot undo -simplify"},
      {"icshort update -restore", 0, "icshort0"},
      {"icnet numpins n1", 0, "5"},
      {"icnet numpins n5", 0, "0"},
      {"icshort0 restore", 0, "3"},
      {"icnet numpins n1", 0, "2"},
      {"icnet numpins n7", 0, "2"},
      {"icshort restore", 1, "*", "Nothing to restore"},
      {"icshort marked", 0, "g1 g2"},
      {"icshort model", 1, "*", "Not enough arguments to the icshort model command.\n"},
      {"icshort model INV_X1 -frob", 1, "*", "Unknown option:-frob to icshort model command\n"},
      {"icshort model NOSUCH", 0, ""},
      {"icshort model {[} -pattern", 1, "*", "Bad regular expression:["},
      // On the record of icshort0: u1-u2 and u2-u3 are pairs, n1-g2 is not.
      {"icshort0 model INV_X1 -inverter", 0, "INV_X1", "collapsed 2 inverter pairs\n"},
      {"icshort0 marked", 0, "u2 u1 u3"},  // in the order the nets meet them
      {"icshort0 update -simplify", 0, ""},
      {"icshort0 marked", 0, ""},
      {"set icnum_instances", 0, "2"},
      {"icnet exists n2", 0, "0"},
      {"icnet numpins n1", 0, "1"},
      // The main record still marks g1 and g2: the record of icshort0 merges.
      {"icshort0 net n5 n8", 0, ""},
      {"icshort0 update -simplify", 0, ""},
      {"icnet numpins n5", 0, "2"},
      {"icnet exists n8", 0, "0"},
  });
}


// One cell of its own beside the library: a pin "vdd!" and a pin "VDD".
const char kCellLef[] =
    "VERSION 5.8 ;\nMACRO T1\n  CLASS CORE ;\n  SIZE 0.38 BY 1.4 ;\n"
    "  PIN A\n    DIRECTION INPUT ;\n    PORT\n      LAYER metal1 ;\n        RECT 0 0 0.1 0.1 ;\n    END\n  END A\n"
    "  PIN Y\n    DIRECTION OUTPUT ;\n    PORT\n      LAYER metal1 ;\n        RECT 0.2 0 0.3 0.1 ;\n    END\n  END Y\n"
    "  PIN vdd!\n    DIRECTION INOUT ;\n    PORT\n      LAYER metal1 ;\n        RECT 0 1 0.1 1.1 ;\n    END\n"
    "  END vdd!\n"
    "  PIN VDD\n    DIRECTION INOUT ;\n    PORT\n      LAYER metal1 ;\n        RECT 0.2 1 0.3 1.1 ;\n    END\n"
    "  END VDD\nEND T1\nEND LIBRARY\n";

// Each instance's cell file is copied out with its pin names replaced by the nets of that
// instance. Nodes that are not pins get the instance name as prefix, so the inner nodes of two
// instances of one cell stay apart.
TEST_F(NetlistTools, TransistorsOfEveryInstance) {
  ztest::write_file(dir.file("t1.lef"), kCellLef);
  // t1 connects all four pins of T1, while t2 leaves vdd! and VDD open, so the same cell file is
  // seen with and without supply nets. u1 uses a cell for which the directory holds no file.
  ztest::write_file(dir.file("t.ckt"),
                    "CIRCUIT t\n INSTANCE t1 T1\n  (a A) (y Y) (p vdd!) (q VDD)\n INSTANCE u1 INV_X1\n  (y A) (z ZN)\n"
                    " INSTANCE t2 T1\n  (y A) (z Y)\nENDCIRCUIT\n");
  ztest::run({"/bin/mkdir", "-p", dir.file("cells")});
  // Comment lines and short lines go; a name too long for one read is cut
  // into lines of their own.
  ztest::write_file(dir.file("cells/T1.net"), "* T1\nc 1 2 3\ne Y A VSS VSS 1.5 0.05 7 8\np Y A vdd VDD 2 0.05 0 0\n"
                                              "e Y int VSS VSS 1 1 0 0\npshort x\ne " +
                                                  std::string(1500, 'N') + " A VSS VSS 1 1 0 0\n");
  run_steps({
      {kLibrary},
      {"icread_lef t1.lef"},
      {"icread_ckt t.ckt"},
      {"icwrite_cmos out.net cells", 1, "*", "No pin VDD found for cell T1\n"},
      {"icwrite_cmos -help", 1, "*", "icwrite_cmos [<filename>|-help] [<net-dirname>]\n"},
  });
  // The same write once more, with the loading packed into the first step so that r[1] holds the
  // messages of the write alone. The command returns 1 because of what it had to leave out, yet
  // the output file is written and is compared below.
  auto r = run_steps({{std::string(kLibrary) + "; icread_lef t1.lef; icread_ckt t.ckt"},
                      {"icwrite_cmos out.net cells", 1, "*", "Instance u1 left out: no cell file cells/INV_X1.net\n"}});
  EXPECT_THAT(r[1].text, HasSubstr("[icwrite_cmos]:out.net written.\n"));
  // VDD of t1 only: t2 has no pin on vdd! or VDD, its node vdd is its own.
  EXPECT_EQ(lines_with(r[1].text, "No pin").size(), 1u) << r[1].text;
  // Traced for t1: Y and A become y and a, vdd finds the pin vdd! and becomes its net p, and int
  // becomes t1.int. VSS and VDD stay as they are, even though pin VDD of t1 is on net q. The sizes
  // are printed with six decimals and the last two fields are dropped. The three transistors of t1
  // come first, then those of t2, with nothing for u1.
  EXPECT_EQ(file("out.net"),
            "e y a VSS VSS 1.500000 0.050000\np y a p VDD 2.000000 0.050000\ne y t1.int VSS VSS 1.000000 1.000000\n"
            "e z y VSS VSS 1.500000 0.050000\np z y t2.vdd VDD 2.000000 0.050000\n"
            "e z t2.int VSS VSS 1.000000 1.000000\n");
}

TEST_F(NetlistTools, PdefWrittenAndChecked) {
  ztest::run({"/bin/cp", data("nangate45/gcd_nangate45.def"), dir.file("gcd.def")});
  ztest::write_file(dir.file("a.ckt"), kCircuitA);
  // The header fields come in a fixed order and may lack a value. The bad files break one rule
  // each: order.pdef has DATE before DESIGN, nodivider.pdef goes from VERSION straight to CLUSTER.
  const std::string header = "(CLUSTERFILE (PDEFVERSION) (DESIGN) (DATE) (VENDOR) (PROGRAM) (VERSION) (DIVIDER /)\n";
  ztest::write_file(dir.file("order.pdef"),
                    "(CLUSTERFILE\n (PDEFVERSION \"2.0\")\n (DATE \"x\")\n (DESIGN \"d\")\n (VENDOR) (PROGRAM) (VERSION)"
                    " (DIVIDER /) (CLUSTER (NAME c)))\n");
  ztest::write_file(dir.file("nodivider.pdef"),
                    "(CLUSTERFILE (PDEFVERSION) (DESIGN) (DATE) (VENDOR) (PROGRAM) (VERSION)\n (CLUSTER (NAME c)))\n");
  // Keywords of the orientation are lower case: VERTICAL is read as a plain identifier, while
  // all.pdef has vertical and is accepted.
  ztest::write_file(dir.file("upper.pdef"), header + "(CLUSTER (NAME c) (ROW_ORIENT VERTICAL)))\n");
  // Gathers the optional parts in one file that must read without error: three comment styles, one
  // of them over two lines, numbers before names, an escaped parenthesis in a name, repeated
  // restrictions, nested clusters, and negative and exponent numbers.
  ztest::write_file(dir.file("all.pdef"),
                    "# a comment line\n" + header +
                        "  (NAMEPREFIX 1 \"top\") (DISTANCE_UNIT 1000) (ROUTE_PERCENTAGE 3 0.5) // comment\n"
                        "  (CLUSTER (NAME 2 \"c1\") (WIRE_LOAD \"wl\") (UTILIZATION 0.7) (MAX_UTILIZATION 90)\n"
                        "    (X_BOUNDS 0 100) (Y_BOUNDS -1.0 2.0) (MAX_HALF_PERIMETER 5) (MAX_X_PERIMETER 1)\n"
                        "    (MAX_Y_PERIMETER 2) (RESTRICTION FIXED_LOGIC) (RESTRICTION FIXED_PLACEMENT)\n"
                        "    (RESTRICTION FIXED_BOUNDS) (ROW_ORIENT vertical) (ROW_ORIENT horizontal) (OBSTRUCTION 4)\n"
                        "    /* a block\n       comment */\n"
                        "    (CLUSTER (NAME in\\(ner) (CELL (NAME 3 u1) (ORIENT \"N\") (X_BOUNDS 1 2) (Y_BOUNDS 3 4)))\n"
                        "    (CELL (NAME \"u2\") (LOC 1.5e2 -2)))\n  (CLUSTER (NAME c2)))\n");
  // What a write holds depends on the design loaded at that step: gcd.pdef comes from the DEF,
  // empty.pdef from the state after icfree_ckt, and a.pdef from the circuit read next. The library
  // survives icfree_ckt, so a.ckt needs no second loading.
  run_steps({
      {kLibrary},
      {"icread_def gcd.def"},
      {"icwrite_pdef gcd.pdef", 0, "", "[icwrite_pdef]:gcd.pdef written.\n"},
      {"icread_pdef gcd.pdef", 0, "", "[icread_pdef]:gcd.pdef read.\n"},
      {"icread_pdef all.pdef", 0, ""},
      {"icread_pdef order.pdef", 1, "*",
       "ERROR[readpdef]:problem reading order.pdef:  line 3 near 'DATE' : Found DATE.\nExpected DESIGN"},
      {"icread_pdef nodivider.pdef", 1, "*", "line 2 near 'CLUSTER' : Found CLUSTER.\nExpected DIVIDER\n"},
      {"icread_pdef upper.pdef", 1, "*", "Found IDENTIFIER.\nExpected horizontal | vertical\n"},
      {"icread_pdef missing.pdef", 1, "*", "[icread_pdef]:missing.pdef read.\n"},
      {"icread_pdef -help", 1, "*", "icread_pdef [<filename>|-help]\nDefault file: demo.pdef\n"},
      {"icread_pdef a b c", 1, "*", "Wrong # of args!\n"},
      {"icwrite_pdef nosuch/x.pdef", 1, "*", "Couldn't open:nosuch/x.pdef\n"},
      {"icfree_ckt; icwrite_pdef empty.pdef", 0, ""},
      {"icread_ckt a.ckt; icwrite_pdef a.pdef", 0, ""},
  });
  std::string gcd = file("gcd.pdef");
  // The four leading spaces and the opening words match only the line that starts a cell, so this
  // counts the cells written.
  EXPECT_EQ(lines_with(gcd, "    (CELL (NAME ").size(), 788u);
  EXPECT_THAT(gcd, HasSubstr("    (CELL (NAME _672_)(LOC "));
  // The date masked.
  auto masked = [&](const std::string &name) {
    std::string text = file(name);
    size_t at = text.find("  (DATE \"");
    // The searched text is nine characters long and ends with the opening quote, so at + 9 is the
    // first character of the date, and the replacement runs up to the closing quote. Without a
    // date line the text stays as it is and the comparison below fails.
    if (at != std::string::npos) text.replace(at + 9, text.find('"', at + 9) - at - 9, "*");
    return text;
  };
  // Common to both files, up to the still open top cluster. The design is called demo in both,
  // although a.ckt names its circuit t.
  const std::string head =
      "(CLUSTERFILE\n  (PDEFVERSION \"2.0\")\n  (DESIGN \"demo\")\n  (DATE \"*\")\n  (VENDOR \"Halcyra\")\n"
      "  (PROGRAM \"zorvex\")\n  (VERSION \"d2.0.0edu40d\")\n  (DIVIDER /)\n  (CLUSTER (NAME \"demo\")\n";
  EXPECT_EQ(masked("empty.pdef"), head + "  )\n)\n");
  // A circuit file carries no placement, so its cells are written at 0 0.
  EXPECT_EQ(masked("a.pdef"), head +
                                  "    (CELL (NAME u1)(LOC 0 0))\n    (CELL (NAME u2)(LOC 0 0))\n"
                                  "    (CELL (NAME u3)(LOC 0 0))\n  )\n)\n");
}

}  // namespace
