// The reading rules of EDIF and SPICE netlists that are easy to get wrong,
// as one table of cases: each a few small files and a do file run through
// the translator on a fresh design, with the lines its output must hold
// (or, marked "!", must not; "#N " how many times; "~" marks a regular
// expression).
#include <map>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "convox_fixture.h"

namespace {

// One row of the table, filled by position as an aggregate, so the order of the fields is part of
// the format: a new field has to go at the end with a default, or every row must change. A row is
// turned into a numbered folder with its files and a run.tcl, one run of the translator in that
// folder, and a set of checks on the text it prints.
struct NetlistCase {
  // Used only as the trace text of a failure. The case folders are numbered, not named, so it may
  // hold blanks, colons and quotes.
  const char *name;
  // Key into the table of library preambles in the test, looked up with at(), so an unknown word
  // throws instead of running without cells. "native" also makes the test write a gcd.lib beside
  // the other files.
  const char *library;  // "nangate" or "ihp" (LEF), "native" (.par and .lib), "" (none)
  // File name and text. The names are plain, with no subfolder, since only the case folder itself
  // is created, and the script names the files relative to it. Keep clear of run.tcl and, for
  // "native", gcd.lib, which are written later under the same folder. A file may also be reached
  // from another one: own.sp includes buf.sp after X2, so X2 still binds n2 to A and n3 to Z in
  // the layout's order, while X3, after the include, binds n3 to Z and n4 to A.
  std::vector<std::pair<std::string, std::string>> files;
  // Tcl that runs after the library preamble and before the closing "puts DONE". It must end in a
  // newline, or its last command would run together with that line. A read that is expected to
  // raise a Tcl error stands inside catch, so that the script goes on and DONE is still printed.
  std::string script;
  std::vector<std::string> expect;
  // Last argument of the command line. Rows that leave it out run as "design", which is also why
  // the warning limits of one case are in a file called design.wlog. The writer case sets "_top"
  // and expects that name unchanged in the header, the library and the top cell, while the cell
  // "_x" comes out as m_x.
  const char *design = "design";
};

// EDIF of a small hierarchy over the native Nangate cells: u1 is a buf2
// of two inverters; the instance z clashes with the port net z.
const char kHierarchyEdif[] =
    "(edif n (edifVersion 2 0 0) (edifLevel 0) (keywordMap (keywordLevel 0))\n"
    " (library work (edifLevel 0) (technology (numberDefinition))\n"
    "  (cell buf2 (cellType GENERIC)\n"
    "   (view v (viewType NETLIST)\n"
    "    (interface (port p (direction INPUT)) (port q (direction OUTPUT)))\n"
    "    (contents\n"
    "     (instance x (viewRef v (cellRef INV_X1))) (instance y (viewRef v (cellRef INV_X1)))\n"
    "     (net p (joined (portRef p) (portRef A (instanceRef x))))\n"
    "     (net m (joined (portRef ZN (instanceRef x)) (portRef A (instanceRef y))))\n"
    "     (net q (joined (portRef q) (portRef ZN (instanceRef y)))))))\n"
    "  (cell top (cellType GENERIC)\n"
    "   (view v (viewType NETLIST)\n"
    "    (interface (port din (direction INPUT)) (port z (direction OUTPUT)))\n"
    "    (contents\n"
    "     (instance u1 (viewRef v (cellRef buf2))) (instance z (viewRef v (cellRef INV_X1)))\n"
    "     (net din (joined (portRef din) (portRef p (instanceRef u1))))\n"
    "     (net w (joined (portRef q (instanceRef u1)) (portRef A (instanceRef z))))\n"
    "     (net z (joined (portRef z) (portRef ZN (instanceRef z)))))))))\n";

// The choice of views: the first NETLIST view; a lone SCHEMATIC or
// MASKLAYOUT view; the name chosen among several selecting the views of
// every later cell (four has none of that name); a cell with no view to
// take.
const char kViewsEdif[] =
    "(edif views (edifVersion 2 0 0) (edifLevel 0) (keywordMap (keywordLevel 0))\n"
    " (library work (edifLevel 0) (technology (numberDefinition))\n"
    "  (cell sch (cellType GENERIC) (view s (viewType SCHEMATIC) (interface (port a))\n"
    "   (contents (instance i (viewRef v (cellRef INV_X1))) (net a (joined (portRef a) (portRef A (instanceRef i)))))))\n"
    "  (cell mask (cellType GENERIC) (view m (viewType MASKLAYOUT) (interface (port a))\n"
    "   (contents (instance i (viewRef v (cellRef INV_X1))) (net a (joined (portRef a) (portRef A (instanceRef i)))))))\n"
    "  (cell beh (cellType GENERIC) (view b (viewType BEHAVIOR) (interface (port a))))\n"
    "  (cell two (cellType GENERIC)\n"
    "   (view alpha (viewType NETLIST) (interface (port a)) (contents (instance i (viewRef v (cellRef INV_X1)))))\n"
    "   (view beta (viewType NETLIST) (interface (port a)) (contents (instance i (viewRef v (cellRef BUF_X1))))))\n"
    "  (cell three (cellType GENERIC)\n"
    "   (view beta (viewType NETLIST) (interface (port a)) (contents (instance i (viewRef v (cellRef BUF_X1)))))\n"
    "   (view alpha (viewType NETLIST) (interface (port a)) (contents (instance i (viewRef v (cellRef INV_X1))))))\n"
    "  (cell dup (cellType GENERIC)\n"
    "   (view alpha (viewType NETLIST) (interface (port a)) (contents (instance i (viewRef v (cellRef INV_X1)))))\n"
    "   (view alpha (viewType NETLIST) (interface (port a)) (contents (instance i (viewRef v (cellRef BUF_X1))))))\n"
    "  (cell four (cellType GENERIC)\n"
    "   (view gamma (viewType NETLIST) (interface (port a)) (contents (instance i (viewRef v (cellRef INV_X1))))))\n"
    "  (cell top (cellType GENERIC)\n"
    "   (view alpha (viewType NETLIST) (interface (port a (direction INPUT)))\n"
    "    (contents\n"
    "     (instance us (viewRef v (cellRef sch))) (instance um (viewRef v (cellRef mask)))\n"
    "     (instance ub (viewRef v (cellRef beh))) (instance u2 (viewRef v (cellRef two)))\n"
    "     (instance u3 (viewRef v (cellRef three))) (instance ud (viewRef v (cellRef dup)))\n"
    "     (instance u4 (viewRef v (cellRef four)))\n"
    "     (net a (joined (portRef a) (portRef a (instanceRef us)) (portRef a (instanceRef um)))))))))\n";

// A leaf cell of the file with an array port of two dimensions, ports of
// each direction; names quoted with and without a blank; an instance named
// like a port net.
const char kArraysEdif[] =
    "(edif arrays (edifVersion 2 0 0) (edifLevel 0) (keywordMap (keywordLevel 0))\n"
    " (library work (edifLevel 0) (technology (numberDefinition))\n"
    "  (cell blk (cellType GENERIC) (view v (viewType NETLIST)\n"
    "   (interface (port (array D 2 3) (direction INPUT)) (port Y (direction OUTPUT)) (port E)\n"
    "    (port IO (direction INOUT)))))\n"
    "  (cell top (cellType GENERIC)\n"
    "   (view v (viewType NETLIST) (interface (port a (direction INPUT)) (port q (direction OUTPUT)))\n"
    "    (contents\n"
    "     (instance b1 (viewRef v (cellRef blk)))\n"
    "     (instance (rename i1 \"u 1\") (viewRef v (cellRef INV_X1)))\n"
    "     (instance (rename i2 \"u2\") (viewRef v (cellRef INV_X1)))\n"
    "     (instance q (viewRef v (cellRef INV_X1)))\n"
    "     (net a (joined (portRef a) (portRef (member D 1) (instanceRef b1)) (portRef (member D 1 2) (instanceRef b1))\n"
    "      (portRef A (instanceRef i1)) (portRef A (instanceRef i2))))\n"
    "     (net q (joined (portRef q) (portRef Y (instanceRef b1)) (portRef ZN (instanceRef q)))))))))\n";

// A cell that holds an instance of itself.
const char kLoopEdif[] =
    "(edif loop (edifVersion 2 0 0) (edifLevel 0) (keywordMap (keywordLevel 0))\n"
    " (library work (edifLevel 0) (technology (numberDefinition))\n"
    "  (cell loop (cellType GENERIC) (view v (viewType NETLIST) (interface (port a))\n"
    "   (contents (instance self (viewRef v (cellRef loop))) (instance i (viewRef v (cellRef INV_X1))))))\n"
    "  (cell top (cellType GENERIC) (view v (viewType NETLIST) (interface (port a (direction INPUT)))\n"
    "   (contents (instance l (viewRef v (cellRef loop))))))))\n";

// Pins an IHP inverter lacks, bound by name (then by upper case).
const char kBadPinsEdif[] =
    "(edif pins (edifVersion 2 0 0) (edifLevel 0) (keywordMap (keywordLevel 0))\n"
    " (library work (edifLevel 0) (technology (numberDefinition))\n"
    "  (cell top (cellType GENERIC) (view v (viewType NETLIST) (interface (port a (direction INPUT)))\n"
    "   (contents (instance u (viewRef v (cellRef sg13g2_inv_1)))\n"
    "    (net a (joined (portRef a) (portRef y (instanceRef u)) (portRef P (instanceRef u))\n"
    "     (portRef R (instanceRef u)))))))))\n";

// A cell whose names the EDIF writer must escape: a leading "_", brackets;
// pins of each direction.
const char kEscapedLef[] =
    "VERSION 5.8 ;\nBUSBITCHARS \"<>\" ;\nDIVIDERCHAR \"/\" ;\n"
    "MACRO _x\n  CLASS CORE ;\n  SIZE 1 BY 1.4 ;\n"
    "  PIN A[3]\n    DIRECTION INPUT ;\n    PORT LAYER metal1 ; RECT 0 0 0.1 0.1 ; END\n  END A[3]\n"
    "  PIN Y\n    DIRECTION OUTPUT ;\n    PORT LAYER metal1 ; RECT 0.2 0 0.3 0.1 ; END\n  END Y\n"
    "  PIN B\n    DIRECTION INOUT ;\n    PORT LAYER metal1 ; RECT 0.4 0 0.5 0.1 ; END\n  END B\n"
    "  PIN VDD\n    DIRECTION INOUT ;\n    USE POWER ;\n    PORT LAYER metal1 ; RECT 0 1.3 1 1.4 ; END\n  END VDD\n"
    "  PIN VSS\n    DIRECTION INOUT ;\n    USE GROUND ;\n    PORT LAYER metal1 ; RECT 0 0.5 1 0.6 ; END\n  END VSS\n"
    "  PIN T\n    PORT LAYER metal1 ; RECT 0.6 0 0.7 0.1 ; END\n  END T\n"
    "END _x\nEND LIBRARY\n";

// A model file with an order for an inverter, one for a buffer that the
// deck's own .subckt repeats, and lines the reader passes over.
const char kModelFile[] =
    "* pin orders\n.global VDD\n.model INV_X1 ZN A VDD VSS\n.model BUF_X1 Z A VDD VSS\nnonsense here\n.model\n"
    ".model NOSUCH a b\n";

// A hierarchical model file: an order, a second line for the same cell, a
// short one and a pin the cell lacks.
const char kModelFile2[] =
    ".model INV_X1 ZN A VDD VSS\n.model INV_X1 A ZN VDD VSS\n.model BUF_X1 Z A\n.model AND2_X1 ZN A1 Q VDD VSS\n";

const char kTopDeck[] =
    ".subckt top a b c\nx1 a b VDD VSS INV_X1\nx2 b c VDD VSS BUF_X1\nx3 a b c VDD VSS AND2_X1\n"
    "x4 a c VDD VSS INV_X2\n.ends\n";

// Layouts of one transistor model by size: values of the micron scale and
// far above it, each in several spellings, suffixes in either case.
const char kPcellMap[] =
    "* layouts of nch by size\n"
    "nch INV_X1 w=0.21u l=0.05u\nnch BUF_X1 w=0.42u l=0.05u\nnch AND2_X1 w=0.42u l=0.05u\n"
    "nch NAND2_X1 w=25.4u l=1meg\nnch AOI21_X1 w=1e3 l=5\nnch NOR2_X1 w=1e3 l=2e6\nnch OR2_X1 w=1MEG l=2M\n";

// Returns the whole table; rows share no state, so they can be added or moved freely, and only the
// folder numbers change. To read the EDIF rows, follow a net through the hierarchy: in the first,
// top's net din enters u1 at port p, so pin A of u1/x is on din; the inner net m has no port and
// becomes u1/m; port q joins w, so pin ZN of u1/y is on w. The output port z would get a cell
// named z, but the inverter has that name, so the port cell becomes z.1.
std::vector<NetlistCase> cases() {
  // Call of the Tcl procedure insts that the test puts at the head of every run.tcl; the two names
  // must agree. Its output is sorted by instance name, which lets an entry span the lines of two
  // instances, and it prints nothing when the instance query fails. Being a std::string, it also
  // lets the script literals around it be joined with "+".
  const std::string insts = "insts\n";
  // The pcell row rests on unit arithmetic. M1, 0.42um by 50n, fits both BUF_X1 and AND2_X1 (0.42u
  // by 0.05u), and the earlier map line, BUF_X1, wins. M3 has w=1mil, which is 25.4u, and l=1e6,
  // which is 1meg, so it is NAND2_X1. M4 takes OR2_X1 because 1000000 is 1MEG and 0.002 is 2M, M
  // alone being milli in either case. M5 has l=2000000.5, equal to 2e6 in five digits, so it is
  // NOR2_X1. Changing a size in kPcellMap or pc.sp means redoing these sums.
  return {
      // ------------------------------------------------------------ EDIF
      {"edif: paths of instances, port cells named by their nets",
       "native",
       {{"n.edif", kHierarchyEdif}},
       "icread_edif -C top n.edif\n" + insts,
       {"I u1/x INV_X1 {A din} {ZN u1/m}\n", "I u1/y INV_X1 {A u1/m} {ZN w}\n", "I z INV_X1 {A w} {ZN z}\n",
        "I din ICPORTINPUT {port din}\n", "I z.1 ICPORTOUTPUT {port z}\n"}},
      {"edif: the traps of a two-level hierarchy",
       "ihp",
       {},
       "icread_edif -C top $data/edif/hier.edif\n" + insts,
       {"I x1/U1 sg13g2_inv_1 {A in} {Y x1/n}\n", "I x1/U2 sg13g2_inv_1 {A x1/n} {Y {x1/bus[0]}}\n",
        "I inv sg13g2_inv_1 {Y out} {A x1/U1}\n", "I x1/U1.1 ICPORTINPUT {port x1/U1}\n",
        "I in ICPORTINPUT {port in}\n", "I out ICPORTOUTPUT {port out}\n",
        // A port list shorter than its net's array.
        "ERROR[edif_expand_portlist]:Edif error: mismatch in array dimension\n"
        "ERROR[edif_expand_portlist]:      Line 16: declared 4, used 3\n",
        "WARNING[edif_bind_model_ports]:Could bind net:x1/bus[2] to pin:Q in model:sg13g2_inv_1\n",
        "ERROR[edif_flatten_module]:No information on cell:k model:UNKNOWN\n"}},
      {"edif: a port list longer than its net's array",
       "ihp",
       {},
       "icread_edif -C top $data/edif/long_portlist.edif\n" + insts,
       {"ERROR[edif_expand_portlist]:Edif error: mismatch in array dimension\n"
        "ERROR[edif_expand_portlist]:      Line 10: declared 2, used 3\n",
        "I U2 sg13g2_inv_1 {Y {q[1]}} {A {q[2]}}\n"}},
      {"edif: the first netlist view, candidates, the chosen name kept",
       "nangate",
       {{"views.edif", kViewsEdif}},
       "icread_edif -C top views.edif\nicfree_ckt\nicread_edif -C top views.edif\n" + insts,
       {"I us/i INV_X1 {A a}\n", "I um/i INV_X1 {A a}\n", "I u2/i INV_X1 \n", "I u3/i INV_X1 \n", "I ud/i INV_X1 \n",
        "!I u4", "!BUF_X1", "ERROR[edif_flatten_module]:No information on cell:ub model:beh\n",
        "ERROR[edif_flatten_module]:No information on cell:u4 model:four\n",
        // Said once in the process, for two reads.
        "#1 Multiple views", "Multiple views available for netlist, choosing 'alpha'!\n"
        "Use option '-V viewname' to select otherwise.\n"}},
      {"edif: no top cell, no library, a missing cell reference, a pin in another case",
       "ihp",
       {},
       "catch {icread_edif $data/edif/views.edif} m; puts \"R1 <$m>\"\n"
       "catch {icread_edif -L nolib $data/edif/views.edif} m; puts \"R2 <$m>\"\n"
       "catch {icread_edif -C nocell $data/edif/views.edif} m; puts \"R3 <$m>\"\n"
       "catch {icread_edif -C sch $data/edif/views.edif} m; puts \"R4 <$m>\"\n" + insts,
       {"#1 Multiple views", "Multiple views available for netlist, choosing 'first'!\n"
        "Use option '-V viewname' to select otherwise.\n",
        "ERROR[findcells]:No instance information found.\n"
        "Try using the \"-e\" and/or \"-C\" options to read_edif.\n",
        "#2 No instance information found.", "ERROR[find_edif_cells]:Could not find cell nocell\n",
        "Missing '(cellRef ...' at instance 'q'!\n",
        "ERROR[edif_flatten_module]:No information on cell:b model:bare\n",
        "WARNING[edif_bind_model_ports]:Case sensitive problem with pin:world in model:ICPORTINPUT\n",
        "I r/p ICPORTINPUT {world s}\n", "I s ICPORTINPUT {port s}\n"}},
      {"edif: array ports by dimension, placeholder pins typed by direction, quotes",
       "nangate",
       {{"arrays.edif", kArraysEdif}},
       "icread_edif -C top arrays.edif\n" + insts +
           "foreach p [icmodel pinnames blk] { puts \"P $p [icmodel pintype blk $p]\" }\n",
       {"I b1 blk {{D[1]} a} {Y q}\n", "I \"u 1\" INV_X1 {A a}\n", "I u2 INV_X1 {A a}\n", "I q INV_X1 {ZN q}\n",
        "I q.1 ICPORTOUTPUT {port q}\n", "WARNING[verilog_find_model]:Could not find model:blk.  Creating a dummy one.\n",
        "P D[0] I\nP D[1] I\nP D[2] I\nP E UKN\nP IO B\nP Y O\n",
        // The name table keeps the spelling met first: the top's a.
        "WARNING[edif_bind_model_ports]:Case sensitive problem with pin:A in model:INV_X1\n"}},
      {"edif: a cell that holds itself",
       "nangate",
       {{"loop.edif", kLoopEdif}},
       "icread_edif -C top loop.edif\n" + insts,
       {"ERROR[edif_flatten_module]:Line 3: cell loop holds itself: instance l/self left out.\n",
        "I l/i INV_X1 \n"}},
      {"edif: pin warnings stop at the limit of their identifier",
       "ihp",
       {{"pins.edif", kBadPinsEdif}, {"design.wlog", "convox/edif_bind_model_ports 2 0\n"}},
       "icread_edif -C top pins.edif\n" + insts,
       {"WARNING[edif_bind_model_ports]:Case sensitive problem with pin:Y in model:sg13g2_inv_1\n",
        "WARNING[edif_bind_model_ports]:Could bind net:a to pin:P in model:sg13g2_inv_1\n", "!pin:R", "I u sg13g2_inv_1 {Y a}\n"}},
      {"edif: the writer's header, escapes, renames and directions",
       "nangate",
       {{"x.lef", kEscapedLef},
        {"x.sp", "X.1 n(1) n2 n3 vv gg tt _x\nX-2 n(1) n2 m vv gg tt _x\n"}},
       "icread_lef x.lef\nicread_spice x.sp\nicwrite_edif out.edif\nputs [exec cat out.edif]\n",
       {"(EDIF _top\n (EDIFVersion 2 0 0)\n (EDIFLevel 0)\n (keywordmap (keywordlevel 0) )\n (status (written\n",
        "~\n  \\(timestamp 20\\d\\d \\d+ \\d+ \\d+ \\d+ \\d+ \\)\n  \\(author \"Zorvex\"\\)\n"
        "  \\(program \"convox\" \\(version \"d2.0.0edu40d\" \\)\\)\\)\n \\)\n"
        " \\(library _top\n  \\(EDIFLevel 0\\)\n  \\(technology \\(numberdefinition\\)\\)\n",
        "  (cell (rename m_x \"_x\")\n   (celltype generic)\n   (view m_x\n    (viewtype netlist)\n     (interface\n"
        "      (port (rename A_3_ \"A[3]\") (direction INPUT))\n      (port Y (direction OUTPUT))\n"
        "      (port B (direction OUTPUT))\n      (port VDD (direction OUTPUT))\n"
        "      (port VSS (direction OUTPUT))\n      (port T (direction INPUT))\n     )\n    )\n   )\n",
        "  (cell _top\n   (celltype generic)\n   (view _top\n    (viewtype netlist)\n    (interface )\n    (contents\n",
        // Names of other characters than letters, digits and "_" are renamed
        // too, so that they read back.
        "     (instance (rename X_1 \"X.1\")\n      (viewref m_x\n       (cellref m_x (libraryref _top))))\n",
        "     (instance (rename X_2 \"X-2\")\n",
        "     (net (rename n_1_ \"n(1)\")\n      (joined\n       (portRef A_3_ (instanceRef X_",
        "!(net n3", "!(net m\n", "     (net tt\n      (joined\n       (portRef T (instanceRef X_2))\n"
        "       (portRef T (instanceRef X_1))))\n    )\n   )\n  )\n )\n)\n"},
       "_top"},
      // ------------------------------------------------------------ SPICE
      {"spice: continued cards, their last line, a last card without a newline",
       "nangate",
       {{"cont.sp", "* deck\nX1 a\n+ b INV_X1\nD1 a\n+ b dio\nX2 b c INV_X1"}},
       "icread_spice cont.sp\n" + insts,
       {"I X1 INV_X1 {A a} {ZN b}\n", "I X2 INV_X1 {A b} {ZN c}\n",
        "WARNING[icread_spice]:Currently Diodes are not supported.\n\tIgnoring component on line:5...\n"}},
      {"spice: a deck of one .subckt is its body, one with a call is not",
       "nangate",
       {{"single.sp", ".SUBCKT twoinv a z\nX1 a m INV_X1\nX2 m z INV_X1\n.ENDS\n"},
        {"calls.sp", ".SUBCKT twoinv a z\nX1 a m INV_X1\n.ENDS\nX9 p q twoinv\n"}},
       "icread_spice single.sp\n" + insts + "icfree_ckt\nputs ==\nicread_spice calls.sp\n" + insts,
       {"I X1 INV_X1 {A a} {ZN m}\nI X2 INV_X1 {A m} {ZN z}\n==\n",
        "WARNING[spice_build_ordered]:Could not find model:twoinv.  Creating a dummy one.\n"
        "WARNING[spice_build_ordered]:This may not be a problem since model may not be referenced.\n",
        "[icread_spice]:calls.sp read.\nI X9 twoinv {a p} {z q}\nDONE\n"}},
      {"spice: a deck's .subckt orders every call, an include only those after it",
       "nangate",
       {{"own.sp", "X1 n1 n2 VDD VSS INV_X1\n.subckt INV_X1 ZN A VDD VSS\n.ends\nX2 n2 n3 VDD VSS BUF_X1\n"
                   ".include \"buf.sp\"\nX3 n3 n4 VDD VSS BUF_X1\n"},
        {"buf.sp", ".subckt BUF_X1 Z A VDD VSS\n.ends\n.subckt AND2_X1 ZN A1 A2 VDD VSS\n.ends\n"}},
       "icread_spice own.sp\n" + insts,
       {"I X1 INV_X1 {ZN n1} {A n2} {VDD VDD} {VSS VSS}\n", "I X2 BUF_X1 {A n2} {Z n3} {VDD VDD} {VSS VSS}\n",
        "I X3 BUF_X1 {Z n3} {A n4} {VDD VDD} {VSS VSS}\n",
        "ERROR[process_subcircuit]:Model information furnished but not for model:BUF_X1 \n\ton line:4 instance:X2\n"}},
      {"spice: parameters start at the first \"=\" or PARAMS:, quoted values stay one word",
       "nangate",
       {{"par.sp", ".subckt INV_X1 A ZN\n.ends\nX1 a\n+ b INV_X1 PARAMS: w=3 l={a b}\nX2 b c INV_X1 c='NAME' d = 2\n"}},
       "icread_spice par.sp\n" + insts,
       {"I X1 INV_X1 {A a} {ZN b}\n", "I X2 INV_X1 {A b} {ZN c}\n",
        "WARNING[spice_add_model]:Model:INV_X1 :\n  # pins in subcircuit:2 does not match # pins in layout:4.\n",
        "  Dump of .subcircuit pins:\n  A  ZN\n[spice_add_model]:Dump of model:INV_X1 pins:\n  A  VDD  VSS  ZN\n\n"}},
      {"spice: element kinds, X names by their last part, dummy models by kind",
       "nangate",
       {{"dev.sp", "M1 d g s b pch w=1u\nM2 d g s b nch\nX9 a b NOCELL\nR1 a b r='res1'\nC1 a b c='cap1'\n"
                   "X1/R5 a b 100\nX1/C7 a b c='cx'\nX1/M3 d g s b nch2\nD1 a b dio\nV1 a 0 1.2\nQ1 a b c npn\n"
                   "Z1 a b\n"}},
       "icread_spice dev.sp\n" + insts +
           "foreach m {pch nch NOCELL res1 cap1 100 cx nch2} { puts \"T $m [icmodel type $m] [icmodel pinnames $m]\" }\n",
       {"I M1 pch {D d} {G g} {S s} {SUB b}\n", "I M2 nch {D d} {G g} {S s} {SUB b}\n", "I X9 NOCELL {P1 a} {P2 b}\n",
        "I R1 res1 {P1 a} {P2 b}\n", "I C1 cap1 {P1 a} {P2 b}\n", "I X1/R5 100 {P1 a} {P2 b}\n",
        "I X1/C7 cx {P1 a} {P2 b}\n", "I X1/M3 nch2 {P1 d} {P2 g} {P3 s} {P4 b}\n",
        "T pch PMOS D G S SUB\nT nch NMOS D G S SUB\nT NOCELL STANDARD P1 P2\nT res1 SOFTCELL P1 P2\n"
        "T cap1 SOFTCELL P1 P2\nT 100 STANDARD P1 P2\nT cx STANDARD P1 P2\nT nch2 STANDARD P1 P2 P3 P4\n",
        "WARNING[spice_find_model]:Could not find model:NOCELL.  Creating a dummy one.\n",
        "WARNING[icread_spice]:Currently Diodes are not supported.\n\tIgnoring component on line:9...\n",
        "WARNING[icread_spice]:Currently voltage sources are not supported.\n\tIgnoring component on line:10",
        "WARNING[icread_spice]:Currently bipolars are not supported.\n\tIgnoring component on line:11",
        "WARNING[icread_spice]:unknown component:Z1 on line 12\n", "!I D1", "!I Z1"}},
      {"spice: global nets in a .subckt header are left out when implicit",
       "nangate",
       {{"g.sp", ".global VDD VSS vpwr\n.subckt INV_X1 ZN A VDD vpwr\n.ends\nX1 a b VDD VSS INV_X1\n"}},
       "icglobal_nets 0\nicread_spice g.sp\n" + insts + "icfree_ckt\nicglobal_nets 1\nputs stderr ==\nicread_spice g.sp\n",
       {"I X1 INV_X1 {ZN a} {A b} {VDD VDD}\n", "#1 Could not find model pin:vpwr",
        "==\nERROR[spice_add_model]:Could not find model pin:vpwr in model:INV_X1\n",
        // The layout's pins less the global nets.
        "  # pins in subcircuit:4 does not match # pins in layout:2.\n"}},
      {"spice: a pcell map matches sizes to five digits, the first best in map order",
       "nangate",
       {{"pc.map", kPcellMap},
        {"pc.sp", "M1 a b c d nch w=0.42um l=50n\nM2 a b c d nch w=0.21u l=0.05u\nM3 a b c d nch w=1mil l=1e6\n"
                  "M4 a b c d nch w=1000000 l=0.002\nM5 a b c d nch w=1000 l=2000000.5\n"}},
       "icread_spice -pcell_map_file pc.map pc.sp\n" + insts,
       {"I M1 BUF_X1 ", "I M2 INV_X1 ", "I M3 NAND2_X1 ", "I M4 OR2_X1 ", "I M5 NOR2_X1 "}},
      {"spice: a model file orders the pins of its cells",
       "nangate",
       {{"m.mod", kModelFile},
        {"d.cir", "X1 n1 n2 VDD VSS INV_X1\nX2 n2 n3 VDD VSS BUF_X1\n.subckt BUF_X1 Z A VDD VSS\n.ends\n"
                  ".subckt top a\nX3 a b VDD VSS INV_X1\n.ends\n"}},
       "icread_spice -model_file m.mod d.cir\n" + insts,
       {"I X1 INV_X1 {ZN n1} {A n2} {VDD VDD} {VSS VSS}\n", "I X2 BUF_X1 {Z n2} {A n3} {VDD VDD} {VSS VSS}\n",
        "ERROR[spice_add_model]:Model BUF_X1 specified more than once.\n",
        "WARNING[spice_process_models]:Unrecognized statement on line:5.  Ignored.\n",
        "ERROR[spice_process_models]:Model name not specified on line:6 file:m.mod\n",
        "WARNING[spice_build_ordered]:Could not find model:NOSUCH.  Creating a dummy one.\n",
        // Three of the inverter's pins are not global.
        "WARNING[spice_add_model]:Model:INV_X1 :\n  # pins in model file:4 does not match # pins in layout:3.\n",
        "  Dump of .mod file pins:\n  ZN  A  VDD  VSS\n[spice_add_model]:Dump of model:INV_X1 pins:\n"}},
      {"spice: flattening expands calls into elements named by their path",
       "nangate",
       {{"flat.sp", ".subckt sub a b\nR5 a m 100\nX7 m b INV_X1\n.ends\n.subckt outer p q\nXs p q sub\n.ends\n"
                    "X1 n1 n2 sub\nXo n3 n4 outer\nX8 a b nosub\nX9 a sub\n"}},
       "icread_spice -flatten_to_existing flat.sp\n" + insts,
       {"I X1/R5 100 {P1 n1} {P2 X1/m}\n", "I X1/X7 INV_X1 {A X1/m} {ZN n2}\n", "I Xo/Xs/R5 100 {P1 n3} {P2 Xo/Xs/m}\n",
        "I Xo/Xs/X7 INV_X1 {A Xo/Xs/m} {ZN n4}\n", "!I X1 ", "!I X8", "!I X9",
        "ERROR[spice_flatten_to_lib]:Could not find model:nosub for instance:X8\n",
        "ERROR[spice_flatten_to_lib]:Mismatch between net connections for instance:X9 model:sub\n"}},
      // ------------------------------------------------------------ SPICE2
      {"spice2: parameters after PARAMS: or the first \"=\", braces and quotes hold a value",
       "",
       {{"p.sp", ".subckt top a b\nx1 a b cell w = 1u l={a b} m='2 3'\nx2 a b cell PARAMS: k=1\n.ends\n"}},
       "icread_spice2 p.sp\nputs \"M [icspice mparameters]\"\n",
       {"{{top x1} w 1u} {{top x1} l {{a b}}} {{top x1} m {'2 3'}}", "{{top x2} k 1}",
        "WARNING[spice_find_model]:Could not find model:cell.  Creating a dummy one.\n"}},
      {"spice2: an instance's own call parameters win",
       "",
       {{"own_call.sp", ".subckt inner a b PARAMS: w=1 l=7\nm1 a b a a nmos w=w\n.ends\n"
                        ".subckt outer a b PARAMS: w=5\nxi a b inner PARAMS: w=2\n.ends\n"
                        ".subckt top a b\nxo a b outer PARAMS: w=3\n.ends\n"}},
       "icread_spice2 -module top own_call.sp\nputs \"P [icspice parameters xo/xi]\"\n"
       "puts \"W [icspice parameters xo/xi w]\"\nputs \"O [icspice parameters xo]\"\n",
       {"P {xo/xi l 7} {xo/xi w 2}\n", "W {xo/xi w 2}\n", "O {xo w 3}\n"}},
      {"spice2: a dummy gives way to a later definition, paired by position",
       "",
       {{"late.sp", ".subckt top a b\nx1 a b later\n.ends\n.subckt later p q\nm1 p q p p nmos w=1u l=1u\n.ends\n"}},
       "icread_spice2 -module top late.sp\n" + insts,
       {"WARNING[spice_find_model]:Could not find model:later.  Creating a dummy one.\n",
        "[spice_process_subckt]:Found subcircuit:later.  Replacing dummy subcircuit.\n",
        "I x1/m1 nmos {P1 a} {P2 b} {P3 a} {P4 a}\n"}},
      {"spice2: model files reorder pins, the first line of a cell only; used cells without one are listed",
       "nangate",
       {{"m2.mod", kModelFile2}, {"top.sp", kTopDeck}},
       "catch {icread_spice2 -model_file m2.mod -flatten_to_existing -module top top.sp} m; puts \"R <$m>\"\n" + insts,
       {"I x1 INV_X1 {ZN a} {A b} {VDD VDD} {VSS VSS}\n", "I x2 BUF_X1 {Z b} {A c}\n",
        "WARNING[spice2_reorder_pins]:Number of model pins in model file (2) don't match model (4) for model:BUF_X1\n",
        "ERROR[spice2_reorder_pins]:Could not find pin:Q in model:AND2_X1.\n",
        "ERROR[spice_process_xcall]:Mismatch of model pins during bind of instance:x2 model:BUF_X1 instance:4 "
        "model:4 line:3\n",
        "I x3 AND2_X1 {ZN a} {A1 b} {VDD c} {VSS VDD}\n", "I x4 INV_X2 {A a} {ZN c} {VDD VDD} {VSS VSS}\n",
        "ERROR[spice_process_xcall]:Mismatch of model pins during bind of instance:x3 model:AND2_X1 instance:5 "
        "model:5 line:4\n",
        // The port cells are the translator's own.
        "ERROR[spice2_check_reordered_models]:A model file was specified but the the following referenced models "
        "didn't have an entry:\n\tINV_X2\n\n", "!\tICPORT",
        "~R <[^>]+>"}},
      {"spice2: with -exit_on_error a bad model file ends the read before the deck",
       "nangate",
       {{"m2.mod", kModelFile2}, {"top.sp", kTopDeck}},
       "catch {icread_spice2 -exit_on_error -model_file m2.mod -flatten_to_existing -module top top.sp} m\n"
       "puts \"R <$m> [icmodel exists top] [icinstance number]\"\n"
       "catch {icread_spice2 -exit_on_error -model_file none.mod -module top top.sp} m\n"
       "puts \"S <$m> [icmodel exists top] [icinstance number]\"\n",
       {"~R <[^>]+> 0 0\n", "~S <[^>]+> 0 0\n", "ERROR[spice_process_models]:Pin ordering is omitted.\n"}},
      {"spice2: cells with an outline stay cells whatever the stop lists say; not so in a Verilog read after",
       "nangate",
       {{"inv.sp", ".subckt INV_X2 A ZN VDD VSS\nX1 A m VDD VSS INV_X1\nX2 m ZN VDD VSS INV_X1\n.ends\n"
                   ".subckt top i o\nXb i o VDD VSS INV_X2\n.ends\n"},
        {"buf.v", "module BUF_X1(A, Z);\n  input A; output Z; wire m;\n  INV_X1 v1 (.A(A), .ZN(m));\n"
                  "  INV_X1 v2 (.A(m), .ZN(Z));\nendmodule\nmodule vtop(a, z);\n  input a; output z;\n"
                  "  BUF_X1 vb (.A(a), .Z(z));\nendmodule\n"}},
       "icflatten_netlist apr_model_stop INV_X2 off\nicflatten_netlist apr_model_stop BUF_X1 off\n"
       "icread_spice2 -module top inv.sp\nicread_verilog -module vtop buf.v\n" + insts,
       {"I Xb INV_X2 {A i} {ZN o} {VDD VDD} {VSS VSS}\n", "I vb/v1 INV_X1 {A a} {ZN vb/m} ",
        "I vb/v2 INV_X1 {A vb/m} {ZN z} ", "!I vb BUF_X1"}},
  };
}

// Number of places where word starts in text, overlapping ones included: "aa" is found twice in
// "aaa". Serves the entries that demand an exact number of hits, such as a message that must be
// said once over two reads. An empty word would count every position, the end included, giving the
// length plus one.
int count(const std::string &text, const std::string &word) {
  int n = 0;
  // The search resumes one character after the last hit; starting again at the hit itself would
  // find it forever. A start past the end is allowed and gives npos, which ends the loop.
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
  return n;
}

}  // namespace

// Adds nothing to its base; TEST_F needs a class of this name, and gtest uses it as the suite's
// name in reports and filters. What the test body uses without declaring, such as dir and icdir,
// comes through the fixture header.
class NetlistTrapsTest : public ConvoxTest {};

// Runs the whole table in one gtest test, so a filter cannot pick a single case, but a failing
// case does not stop the ones after it. Each case gets a new process, so messages said once per
// process, settings such as icglobal_nets and loaded cells do not carry over from one case to the
// next.
TEST_F(NetlistTrapsTest, EachTrapReadsAsItShould) {
  // A folder, not a LEF file; its closing slash is needed since the file name is simply appended.
  // The scripts reach the same data through the Tcl variable data instead.
  const std::string lef = data("nangate45/");
  // Read once and edited in memory; the file in the data folder stays as it is, and only the
  // copies in the "native" case folders have the edit.
  std::string lib = ztest::read_file(lef + "nangate45.lib");
  // Cuts from the first "RULES" through the newline that ends the line with "ENDRULES". In
  // "A\nRULES\nx\nENDRULES\nB\n" the start is 2 and the newline is at 18, so 18 + 1 - 2 = 17
  // characters go and "A\nB\n" is left. "ENDRULES" contains "RULES" itself, so the opening word
  // has to come first for the start to be right. With no "RULES" in the text, erase throws
  // std::out_of_range before a case has run.
  lib.erase(lib.find("RULES"), lib.find('\n', lib.find("ENDRULES")) + 1 - lib.find("RULES"));
  // The instances as "I <name> <model> <pin net>...", by name.
  const std::string listing =
      "proc insts {} {\n  if {[catch {icinstance tree} all]} return\n"
      "  foreach i [lsort -index 1 $all] { puts \"I [lindex $i 1] [icinstance model $i] [icinstance pins $i]\" }\n}\n";
  // Tcl run before the script of a case, keyed by its library. The technology LEF is read before
  // the cells in both LEF preambles. "$data" is left for Tcl to expand, so it depends on the "set
  // data" line written ahead of it. "native" reads gcd.lib by a relative name, the edited copy in
  // the case folder. The empty key needs its own entry, because the lookup uses at().
  const std::map<std::string, std::string> heads = {
      {"nangate", "icread_lef $data/nangate45/Nangate45_tech.lef\nicread_lef $data/nangate45/Nangate45_stdcell.lef\n"},
      {"ihp", "icglobal_nets 0\nicread_lef $data/ihp-sg13g2/sg13g2_tech.lef\n"
              "icread_lef $data/ihp-sg13g2/sg13g2_stdcell.lef\n"},
      {"native", "icread_par $data/nangate45/nangate45.par\nicread_lib gcd.lib\n"},
      {"", ""}};
  // Counts the cases for the folder names; it is raised before use, so the first row of the table
  // runs in case1.
  int n = 0;
  // The vector that cases() returns lives until the loop ends, so c can refer into it without a
  // copy.
  for (const NetlistCase &c : cases()) {
    // Adds the case's name to a failure reported in this pass of the loop; without it a failure
    // would not tell which row it belongs to, as all rows share one EXPECT_EQ.
    SCOPED_TRACE(c.name);
    // A folder for each case, because file names recur: run.tcl is in all of them, and top.sp and
    // m2.mod are used by two rows. It also keeps files a run writes, such as out.edif, away from
    // the other cases.
    std::string folder = dir.file("case" + std::to_string(++n));
    // Has to come before the files are written. mkdir is called without -p, so the parent folder
    // must exist already.
    ztest::run({"/bin/mkdir", folder});
    // All input files are in place before the translator starts, the warning limits in design.wlog
    // among them.
    for (auto &[name, text] : c.files) ztest::write_file(folder + "/" + name, text);
    // The library is a C string, and == on two of those would compare addresses; turning it into a
    // std::string compares the text.
    if (std::string(c.library) == "native") ztest::write_file(folder + "/gcd.lib", lib);
    // The order of the parts matters: data and insts must be defined before the preamble and the
    // script use them, DONE is printed only when the script has got through to its end, and exit
    // then ends the translator so that the run can finish. The path in TEST_DATA_DIR is put into
    // the Tcl line without quotes, so it has to be a single Tcl word, without blanks.
    ztest::write_file(folder + "/run.tcl", "set data " + std::string(TEST_DATA_DIR) + "\n" + listing + heads.at(c.library) +
                                               c.script + "puts DONE\nexit\n");
    // The last argument of run is the case folder, where the relative names run.tcl, the input
    // files and out.edif are meant to be found. ICDIR is handed over in the environment, and the
    // design name closes the command line.
    auto r = ztest::run({CONVOX, "-Q", "-d", "run.tcl", c.design}, {{"ICDIR", icdir}}, folder);
    // The error stream is appended after the standard output, so the order between the two is lost
    // and no entry may span both. That is why the global nets row prints its "==" marker with
    // "puts stderr": the marker has to sit in the same stream as the error expected right after
    // it. Counted entries cover both streams together.
    std::string all = r.out + r.err, missed;
    // Checked for every case, besides its own entries. A run that stopped early would otherwise
    // satisfy each "!" entry simply by printing too little.
    if (all.find("DONE\n") == std::string::npos) missed += "DONE\n";
    // Goes through all entries even after a miss, so one run shows everything that is wrong with a
    // case.
    for (const std::string &e : c.expect) {
      // The first character picks the kind of check, and anything else is plain text, as in "  #
      // pins in subcircuit:4", whose leading blanks keep its "#" from being taken as a count. For
      // "#2 No instance information found." stoi reads 2 and stops at the blank, and the text
      // after that first blank is counted. A "#" without digits makes stoi throw. A regular
      // expression may match anywhere, and "R <[^>]+>" asks for a message that is not empty, even
      // one of several lines, since [^>] also matches a newline.
      bool ok = e[0] == '!'   ? all.find(e.substr(1)) == std::string::npos
                : e[0] == '#' ? count(all, e.substr(e.find(' ') + 1)) == std::stoi(e.substr(1))
                : e[0] == '~' ? std::regex_search(all, std::regex(e.substr(1)))
                              : all.find(e) != std::string::npos;
      // The entry is kept with its mark and put in angle brackets, so that blanks and newlines at
      // its ends show up in the report.
      if (!ok) missed += "<" + e + ">\n";
    }
    // One comparison with the empty string reports all misses of the case together with the full
    // output. EXPECT rather than ASSERT lets the loop go on to the next case.
    EXPECT_EQ(missed, "") << "--- output:\n" << all;
  }
}
