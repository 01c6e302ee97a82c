// The zero-slack engine: a full analysis and its report, user pin times,
// the budgets and their length constraints, and the SDF pieces.
#include <functional>

#include <tcl.h>

#include "pads.h"
#include "satime_timing_testkit.h"
#include "timing.h"

extern double SAperdimG[2];

namespace {

using tk::bind;

// Instances u1, u2, ... of the models in a string: in -> u1 -n1-> u2 ... -> out.
void string_of(std::initializer_list<const char *> models) {
  int i = 0;
  for (const char *m : models) tk::inst(("u" + std::to_string(++i)).c_str(), m);
  bind("u1", "A", "in");
  for (int k = 1; k < i; ++k) {
    const std::string net = "n" + std::to_string(k);
    bind(("u" + std::to_string(k)).c_str(), "Z", net.c_str());
    bind(("u" + std::to_string(k + 1)).c_str(), "A", net.c_str());
  }
  bind(("u" + std::to_string(i)).c_str(), "Z", "out");
}

// in -> u1 BUF -n1-> u2 INV -n2-> u3 BUF -n3-> u4 INV -n4-> u5 BUF -> out,
// and a side branch u2 -n2-> u6 BUF -> side.
void chain() {
  tk::library();
  string_of({"BUF", "INV", "BUF", "INV", "BUF"});
  tk::inst("u6", "BUF");
  bind("u6", "A", "n2");
  bind("u6", "Z", "side");
  Ystructure_circuit_name("chain");
}

ZSANODE *node(const char *inst, const char *pin) { return zsa_node(zsa_pin_node(tk::gpin(inst, pin))); }

class Engine : public tk::InTempDir {};

TEST_F(Engine, NoStateWithoutDesignWideTimes) {
  chain();
  zsa_general_init();
  EXPECT_EQ(zsa_stateG, nullptr);
  zsa_timing_analysis(nullptr, 0, 1);  // nothing to do
  zsa_execute(0);
  EXPECT_FALSE(std::filesystem::exists("chain.zsa"));
}

TEST_F(Engine, AnalysisOfAChainMatchesHandTimesAndTheGoldenReport) {
  chain();
  SAtime_arrival_minG = 0;
  SAtime_required_maxG = 20;
  zsa_enable();
  SAtime_zsa_times("u1", "A", 0.5, 0);  // arrival
  SAtime_zsa_times("u1", "A", 0.25, 0);  // the later arrival stays
  SAtime_zsa_times("u6", "Z", 7, 1);     // required
  ASSERT_NE(zsa_stateG, nullptr);
  zsa_timing_analysis(nullptr, 0, 1);
  // Arrivals: BUF 2, INV 1 (inverting: the input's fall makes the output's rise).
  const struct {
    const char *inst, *pin;
    double arrival, required;
  } times[] = {{"u1", "A", 0.5, 0.5}, {"u1", "Z", 2.5, 2.5}, {"u2", "Z", 3.5, 3.5}, {"u3", "Z", 5.5, 5.5},
               {"u4", "Z", 6.5, 6.5}, {"u5", "Z", 8.5, 8.5}, {"u6", "A", 3.5, 5},   {"u6", "Z", 5.5, 7}};
  for (const auto &t : times) {
    SCOPED_TRACE(std::string(t.inst) + "." + t.pin);
    ZSANODE *n = node(t.inst, t.pin);
    EXPECT_DOUBLE_EQ(n->times->arr_rise, t.arrival);
    EXPECT_DOUBLE_EQ(n->times->arr_fall, t.arrival);
    EXPECT_DOUBLE_EQ(n->times->req_rise, t.required);
    EXPECT_DOUBLE_EQ(zsa_node_slack(n), t.required - t.arrival);
  }
  Yscale_precisionG = 1e-9;  // times print in ns
  zsa_timing_dump(0);
  if (getenv("ZORVEX_UPDATE_GOLDEN")) std::filesystem::copy_file("chain.zsa", TEST_DATA_DIR "/timing/chain.zsa",
                                                                 std::filesystem::copy_options::overwrite_existing);
  EXPECT_EQ(tk::read_file("chain.zsa"), tk::read_file(TEST_DATA_DIR "/timing/chain.zsa"));
}

// Inverting arcs pair the output's rise with the input's fall, going forward
// for arrivals and backward for required times; rise and fall delays differ
// so that a swapped pairing shows.
TEST_F(Engine, InvertingArcsPairOppositeEdgesForArrivalsAndRequiredTimes) {
  for (int unate : {2, 3}) {  // negative unate, and inverting of another kind
    SCOPED_TRACE("unate " + std::to_string(unate));
    tk::reset();
    YMODEL *inv = tk::model("INV");
    tk::pin(inv, "A", YPIN_INPUT, 1);
    tk::pin(inv, "Z", YPIN_OUTPUT, 0, 1);
    tk::arc(inv, "A", "Z", unate, 1, 3, 1, 1);  // output rise 3, output fall 1
    YMODEL *buf = tk::model("BUF");
    tk::pin(buf, "A", YPIN_INPUT, 1);
    tk::pin(buf, "Z", YPIN_OUTPUT, 0, 1);
    tk::arc(buf, "A", "Z", 1, 2, 5, 1, 1);
    string_of({"BUF", "INV", "BUF"});
    Ystructure_circuit_name("inverting");
    SAtime_arrival_minG = 0;
    SAtime_required_maxG = 20;
    zsa_enable();
    SAtime_zsa_times("u3", "Z", 20, 1);  // required
    ASSERT_NE(zsa_stateG, nullptr);
    zsa_timing_analysis(nullptr, 0, 1);
    const struct {
      const char *inst, *pin;
      double arr_rise, arr_fall, req_rise, req_fall;
    } times[] = {
        // BUF rise 2 fall 5, then the input's fall makes the output's rise (3) and its rise the fall (1).
        {"u1", "A", 0, 0, 12, 10},
        {"u1", "Z", 2, 5, 14, 15},
        {"u2", "Z", 8, 3, 18, 15},
        {"u3", "Z", 10, 8, 20, 20},
    };
    for (const auto &t : times) {
      SCOPED_TRACE(std::string(t.inst) + "." + t.pin);
      const ZSATIMES *got = node(t.inst, t.pin)->times;
      EXPECT_DOUBLE_EQ(got->arr_rise, t.arr_rise);
      EXPECT_DOUBLE_EQ(got->arr_fall, t.arr_fall);
      EXPECT_DOUBLE_EQ(got->req_rise, t.req_rise);
      EXPECT_DOUBLE_EQ(got->req_fall, t.req_fall);
    }
  }
}

TEST_F(Engine, SlacksNearZeroCountAsZeroAndMisplacedTimesAreReportedOnce) {
  chain();
  SAtime_arrival_minG = 0;
  SAtime_required_maxG = 20;
  zsa_general_init();
  ASSERT_NE(zsa_stateG, nullptr);
  zsa_process_pin(zsa_stateG, tk::gpin("u6", "Z"), 5.0005, 1, 0);
  zsa_process_pin(zsa_stateG, tk::gpin("u3", "A"), 30, 1, 0);  // a pin with edges out
  zsa_process_pin(zsa_stateG, tk::gpin("u3", "A"), 40, 1, 0);  // the earlier required time stays
  zsa_timing_analysis(nullptr, 0, 1);
  EXPECT_EQ(zsa_node_slack(node("u6", "Z")), 0);
  EXPECT_DOUBLE_EQ(node("u3", "A")->times->req_rise, 3);  // 30 held, but the path to out needs less
  const std::string text = "Required time furnished for intermediate pin:(u3 A)\n";
  EXPECT_NE(tk::captured().find(text), std::string::npos);
  zsa_timing_analysis(nullptr, 0, 1);
  EXPECT_EQ(tk::captured().find(text), tk::captured().rfind(text)) << "reported in the first run only";
}

// The chain timed in seconds, as the library readers leave times: slacks of
// a fraction of a nanosecond are real, the near-zero rule and the path walk
// scale with the times, and a design without a name writes no hidden report.
TEST_F(Engine, TimesInSecondsKeepTheirSlacksAndPaths) {
  Ystructure_circuit_name("");
  tk::library(1e-9, 2e-9);
  string_of({"BUF", "INV", "BUF", "INV", "BUF"});
  tk::inst("u6", "BUF");
  bind("u6", "A", "n2");
  bind("u6", "Z", "side");
  SAtime_arrival_minG = 0;
  SAtime_required_maxG = 20e-9;
  zsa_general_init();
  ASSERT_NE(zsa_stateG, nullptr);
  zsa_process_pin(zsa_stateG, tk::gpin("u6", "Z"), 4.9e-9, 1, 0);  // arrives at 5 ns
  zsa_process_pin(zsa_stateG, tk::gpin("u5", "Z"), 8.0000001e-9, 1, 0);  // arrives at 8 ns
  zsa_timing_analysis(nullptr, 0, 1);
  EXPECT_NE(tk::captured().find("The design has no name: timing report .zsa not written.\n"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(".zsa"));
  EXPECT_NEAR(zsa_node_slack(node("u6", "Z")), -0.1e-9, 1e-15);
  EXPECT_EQ(zsa_node_slack(node("u5", "Z")), 0) << "0.1 fs of slack at 8 ns counts as 0";
  // From u1:A (slack -0.1 ns) the path of equal slack runs through u6; with
  // u6:A out of the walk, u3:A's slack (0) differs by a real 0.1 ns.
  std::vector<YGRAPHNODE *> path = zsa_slack_path(zsa_pin_node(tk::gpin("u1", "A")), 1);
  ASSERT_EQ(path.size(), 6u);
  EXPECT_EQ(zsa_node(path.back())->pin, tk::gpin("u6", "Z"));
  node("u6", "A")->heapflag = 0;
  path = zsa_slack_path(zsa_pin_node(tk::gpin("u1", "A")), 1);
  EXPECT_EQ(zsa_node(path.back())->pin, tk::gpin("u2", "Z"));
  Ystructure_circuit_name("seconds");
  zsa_timing_dump(0);
  const std::string report = tk::read_file("seconds.zsa");
  EXPECT_NE(report.find("u6        Z    side"), std::string::npos) << report;
  const size_t u6 = report.find("u6        Z    side");
  EXPECT_NE(report.substr(u6, report.find('\n', u6) - u6).find("*RON"), std::string::npos) << "negative slack";
}

// The chain with table delays on BUF (1 + load) and a flat transition.
void table_chain() {
  YMODEL *buf = tk::model("BUF");
  tk::pin(buf, "A", YPIN_INPUT, 1);
  tk::pin(buf, "Z", YPIN_OUTPUT, 0, 1);
  YDELAY *a = tk::arc(buf, "A", "Z", 1, 1, 1, 1, 1);
  a->table[0] = a->table[1] = tk::table(ICTABLE_OUTPUT_CAP, 0, {0, 1}, {}, {1, 2});
  a->table[2] = a->table[3] = tk::table(ICTABLE_OUTPUT_CAP, 0, {0, 1}, {}, {0.1f, 0.1f});
  string_of({"BUF", "BUF", "BUF", "BUF", "BUF"});
  Ystructure_circuit_name("budget");
  SAperdimG[0] = SAperdimG[1] = 100;
  SApadringG[0] = SApadringG[2] = 0;
  SApadringG[1] = SApadringG[3] = 50;  // width + height 100
  SAtime_arrival_minG = 0;
  SAtime_required_maxG = 20;
}

std::vector<SAPATH *> budget_paths() {
  std::vector<SAPATH *> out;
  for (void *d = Yrbtree_enumerate(SAtime_path_tree(), 1); d; d = Yrbtree_enumerate(SAtime_path_tree(), 0)) {
    auto *p = static_cast<SAPATH *>(d);
    if (p->kind == SAPATH_LENGTH && (p->flags & SAPATH_BUDGET)) out.push_back(p);
  }
  return out;
}

TEST_F(Engine, BudgetsShareTheSlackAndBecomeLengthConstraints) {
  table_chain();
  zsa_general_init();
  zsa_execute(1);
  ASSERT_NE(zsa_stateG, nullptr) << "feasible";
  zsa_execute(0);
  // Arrival at out 2+2+2+2+1 = 9, slack 11 shared by the five driven nets.
  for (int n : {2, 3, 4, 5, 6}) EXPECT_NEAR(zsa_stateG->budget[static_cast<size_t>(n)], 2.2, 1e-9) << n;
  // Delay 2.2 allows a load of 3.2 on each two-pin net, so a length of 3.
  std::vector<SAPATH *> paths = budget_paths();
  ASSERT_EQ(paths.size(), 4u);  // the one-pin nets in and out get none
  for (SAPATH *p : paths) {
    EXPECT_EQ(p->upper, 3);
    EXPECT_EQ(p->lower, 0);
    EXPECT_EQ(p->attach, 1);
    EXPECT_EQ(p->nodes->next, nullptr);
  }
  EXPECT_EQ(SAnumpathsG, 4);
  // Again with a smaller ring: the constraints are lowered, not duplicated.
  SApadringG[1] = SApadringG[3] = 1;
  zsa_execute(0);
  paths = budget_paths();
  ASSERT_EQ(paths.size(), 4u);
  for (SAPATH *p : paths) EXPECT_EQ(p->upper, 2);
}

TEST_F(Engine, AnInfeasibleDesignIsReportedAndItsStateFreed) {
  table_chain();
  SAtime_required_maxG = 5;
  zsa_general_init();
  zsa_execute(1);
  EXPECT_EQ(zsa_stateG, nullptr);
  const std::string m = tk::captured();
  EXPECT_NE(m.find("Overconstrainted timing.  The timing is not feasible even\n"), std::string::npos);
  EXPECT_NE(m.find("ZSA timimg graph will be dumped:budget.zsa\n\n"), std::string::npos);
  const std::string report = tk::read_file("budget.zsa");
  EXPECT_NE(report.find("\nERROR:This timing graph is infeasible.\n"), std::string::npos);
  EXPECT_NE(report.find("\nAn offending path with negative slack:\n"), std::string::npos);
  zsa_execute(0);
  EXPECT_TRUE(budget_paths().empty());
}

// The cell u2 (AND2) has two arcs into Z.
void two_arc_design() {
  tk::library();
  tk::inst("u1", "BUF");
  tk::inst("u2", "AND2");
  bind("u1", "A", "a");
  bind("u1", "Z", "n1");
  bind("u2", "A", "n1");
  bind("u2", "B", "b");
  bind("u2", "Z", "z");
  Ystructure_circuit_name("sdf");
  SAtime_arrival_minG = 0;
  SAtime_required_maxG = 20;
}

std::string sdf_delays(ZSA_WRITTEN **written) {
  char *text = nullptr;
  size_t size = 0;
  FILE *fp = open_memstream(&text, &size);
  *written = zsa_output_sdf_delay_data(fp, tk::gpin("u2", "Z"), 1, *written, nullptr, nullptr);
  fclose(fp);
  std::string out(text, size);
  free(text);
  return out;
}

TEST_F(Engine, SdfDelaysOfACellWithTwoArcs) {
  two_arc_design();
  zsa_general_init();
  zsa_timing_analysis(nullptr, 0, 1);
  ZSA_WRITTEN *written = nullptr;
  EXPECT_EQ(sdf_delays(&written),
            "  (CELL (CELLTYPE \"AND2\")\n    (INSTANCE u2)\n    (DELAY\n      (ABSOLUTE\n"
            "        (IOPATH A Z ( 1 ) ( 1 ))\n        (IOPATH B Z ( 3 ) ( 3 ))\n");
  delete written;
  written = nullptr;
  zsa_timing_analysis(nullptr, 0, -1);  // both corners now
  EXPECT_EQ(sdf_delays(&written),
            "  (CELL (CELLTYPE \"AND2\")\n    (INSTANCE u2)\n    (DELAY\n      (ABSOLUTE\n"
            "        (IOPATH A Z ( 1: :1 ) ( 1: :1 ))\n        (IOPATH B Z ( 3: :3 ) ( 3: :3 ))\n");
  ASSERT_NE(written, nullptr);
  EXPECT_EQ(written->size(), 2u);
  EXPECT_EQ(sdf_delays(&written).find("CELL"), std::string::npos) << "one header per cell";
  delete written;
}

std::string captured_stream(const std::function<void(FILE *)> &write) {
  char *text = nullptr;
  size_t size = 0;
  FILE *fp = open_memstream(&text, &size);
  write(fp);
  fclose(fp);
  std::string out(text, size);
  free(text);
  return out;
}

// in -> u1 BUF -d-> f1 DFF (CK on clk) -> q, with a hold and a setup check CK -> D.
void flop_design() {
  tk::library();
  YMODEL *dff = tk::D().models["DFF"];
  YDELAY *check = tk::arc(dff, "CK", "D", 1, 0, 0);
  check->kind12 = 0x75;  // hold rise on the rising edge, hold fall
  check->kind34 = 0xb9;  // setup rise on the rising edge, setup fall
  check->table[0] = tk::table(ICTABLE_CONSTRAINED_TRANSITION, 0, {0, 1}, {}, {0.3f, 0.3f});
  check->table[2] = tk::table(ICTABLE_CONSTRAINED_TRANSITION, 0, {0, 1}, {}, {0.5f, 0.5f});
  tk::inst("u1", "BUF");
  tk::inst("f1", "DFF");
  bind("u1", "A", "in");
  bind("u1", "Z", "d");
  bind("f1", "D", "d");
  bind("f1", "CK", "clk");
  bind("f1", "Q", "q");
  Ystructure_circuit_name("flop");
  SAtime_arrival_minG = 0;
  SAtime_required_maxG = 20;
}

TEST_F(Engine, SdfChecksOfAFlipFlop) {
  flop_design();
  zsa_general_init();
  EXPECT_TRUE(node("f1", "D")->marks & ZSA_SEQUENTIAL);
  zsa_timing_analysis(nullptr, 0, -1);
  zsa_timing_analysis(nullptr, 0, 1);
  ASSERT_NE(zsa_setup_hold_node(tk::gpin("f1", "D")), nullptr);
  int open = 0;
  EXPECT_EQ(captured_stream([&](FILE *fp) {
              open = zsa_output_sdf_flop_data(fp, tk::gpin("f1", "D"), 1, 1, 0, nullptr, nullptr);
            }),
            "  (CELL (CELLTYPE \"DFF\")\n    (INSTANCE f1)\n    (TIMINGCHECK\n"
            "      (HOLD D (posedge CK) ( 0.3: :0.3 ))\n      (SETUP D (posedge CK) ( 0.5: :0.5 ))\n");
  EXPECT_EQ(open, 1);
  EXPECT_EQ(captured_stream([&](FILE *fp) { zsa_output_sdf_flop_data(fp, tk::gpin("f1", "D"), 2, 0, 1, nullptr, nullptr); }),
            "      (HOLD D (posedge CK) ( 0.6: :0.6 ))\n      (SETUP D (posedge CK) ( 1: :1 ))\n");
  EXPECT_EQ(captured_stream([&](FILE *fp) { zsa_output_sdf_flop_data(fp, tk::gpin("u1", "A"), 1, 1, 0, nullptr, nullptr); }),
            "") << "a pin without checks";
}

TEST_F(Engine, AnInfeasibleReportIsCheckedAgainWithoutWires) {
  table_chain();
  SAtime_required_maxG = 5;
  zsa_general_init();
  zsa_report();
  const std::string m = tk::captured();
  EXPECT_NE(m.find("Overconstrainted timing.  Checking feasiblity with 0 length wires.\n"), std::string::npos);
  EXPECT_NE(m.find("Additional ZSA timimg graph will be dumped:budget.zs0\n\n"), std::string::npos);
  EXPECT_NE(m.find("with 0 length wires.\n"), std::string::npos);
  const std::string final_form = tk::read_file("budget.zsa"), initial = tk::read_file("budget.zs0");
  EXPECT_NE(final_form.find("negative slack or timing paths which are not satisfied"), std::string::npos);
  EXPECT_NE(initial.find("This is the initial unsolved timing graph"), std::string::npos);
  EXPECT_NE(initial.find("negative slack even with all wire lengths = 0"), std::string::npos);
  // The offending path runs from the input to the output, then its arrival trace.
  const size_t at = initial.find("\nAn offending path with negative slack:\n");
  ASSERT_NE(at, std::string::npos);
  const std::string trace = initial.substr(at);
  EXPECT_NE(trace.find("pin:u1 model:A"), std::string::npos);
  EXPECT_NE(trace.find("pin:u5 model:Z"), std::string::npos);
  EXPECT_NE(trace.find("Trace of arrival time:\n"), std::string::npos);
}

TEST_F(Engine, QueriesAndPartialRebuilds) {
  chain();
  SAtime_arrival_minG = 0;
  SAtime_required_maxG = 20;
  zsa_general_init();
  zsa_timing_analysis(nullptr, 0, 1);
  double ar, rs, af, fs;
  EXPECT_EQ(zsa_node_info(zsa_timing_graph(), tk::gpin("u3", "Z"), &ar, &rs, &af, &fs), 0);
  EXPECT_DOUBLE_EQ(ar, 5);
  EXPECT_DOUBLE_EQ(zsa_edge_time(tk::gpin("u3", "Z")), 2);
  double ir, ifl, orr, ofl;
  zsa_node_slew(zsa_timing_graph(), tk::gpin("u1", "Z"), tk::gpin("u3", "Z"), &ir, &ifl, &orr, &ofl);
  EXPECT_EQ(ir + ifl + orr + ofl, 4) << "no edge from u1:Z: every slew stays 1.0";
  YGPIN unknown{};
  EXPECT_EQ(zsa_node_info(zsa_timing_graph(), &unknown, &ar, &rs, &af, &fs), 1);
  EXPECT_NE(tk::captured().find("Couldn't find pin:( ) in timing graph.\n"), std::string::npos);
  const std::string trace = captured_stream([](FILE *fp) { zsa_timing_trace(tk::gpin("u1", "A"), tk::gpin("u5", "Z"), fp); });
  EXPECT_EQ(trace.rfind("\nThe minimum slack path:\n", 0), 0u) << trace;
  EXPECT_NE(trace.find("pin:u5 model:Z"), std::string::npos);
  const int edges = zsa_timing_graph()->num_edges;
  zsa_delete_timing_edges(3);  // n2: u2:Z to u3:A and u6:A
  EXPECT_EQ(zsa_timing_graph()->num_edges, edges - 2);
  zsa_rebuild_graph(3);
  EXPECT_EQ(zsa_timing_graph()->num_edges, edges);
}

TEST_F(Engine, PortsOfOneNetFormAGroupTimedByItsRepresentative) {
  tk::library();
  YMODEL *port = tk::model("ICPORTINPUT", YMODEL_PORT);
  tk::pin(port, "P", YPIN_OUTPUT);
  tk::inst("io1", "ICPORTINPUT");
  tk::inst("io2", "ICPORTINPUT");
  tk::inst("u1", "BUF");
  bind("io1", "P", "in");
  bind("io2", "P", "in");
  bind("u1", "A", "in");
  bind("u1", "Z", "out");
  Ystructure_circuit_name("io");
  SAtime_arrival_minG = 0;
  SAtime_required_maxG = 20;
  zsa_general_init();
  ZSANODE *rep = node("io1", "P"), *member = node("io2", "P");
  EXPECT_TRUE(rep->iomember && member->iomember);
  EXPECT_FALSE(rep->excluded);
  EXPECT_TRUE(member->excluded);
  YGRAPHNODE *v = zsa_pin_node(tk::gpin("io2", "P"));
  EXPECT_EQ(v->nadj + v->nback, 0) << "the member's edges are gone";
  EXPECT_EQ(zsa_pin_node(tk::gpin("io1", "P"))->nadj, 1);
  zsa_process_pin(zsa_stateG, tk::gpin("io1", "P"), 1.5, 0, 0);
  zsa_timing_analysis(nullptr, 0, 1);
  EXPECT_DOUBLE_EQ(member->times->arr_rise, 1.5);
  EXPECT_DOUBLE_EQ(node("u1", "Z")->times->arr_rise, 3.5);
}

TEST_F(Engine, QueriesIntoTheInterpreter) {
  flop_design();
  zsa_general_init();
  Tcl_Interp *interp = Tcl_CreateInterp();
  zsa_mark_sequential_endpoints(interp, zsa_timing_graph(), tk::gpin("u1", "A"));
  EXPECT_STREQ(Tcl_GetStringResult(interp), "{{{u1 A} {f1 D}}}");
  Tcl_ResetResult(interp);
  zsa_dump_ios(interp, 1, 1);
  EXPECT_STREQ(Tcl_GetStringResult(interp), "{u1 A in} {f1 CK clk}");
  Tcl_ResetResult(interp);
  EXPECT_EQ(zsa_dump_ios(interp, 0, 0), zsa_timing_graph());
  EXPECT_STREQ(Tcl_GetStringResult(interp), "{f1 Q}") << "D is a sequential end point";
  Tcl_DeleteInterp(interp);
}

// The global router's loads, as a table: gate capacitance plus the wire
// capacitance of the spans (with their weights and factors), times the
// largest port resistance (the design's largest when no port has one),
// plain when the net's first arcs have tables or table mode is on.  The
// step stores plain loads in the load table, delays in the wire delays,
// and clears the budgets when asked.
TEST_F(Engine, NetLoadsOfTheGlobalRouterArePlainOrDelays) {
  tk::library();
  YMODEL *zr = tk::model("ZR");  // no resistance anywhere
  tk::pin(zr, "A", YPIN_INPUT, 1);
  tk::pin(zr, "Z", YPIN_OUTPUT);
  YMODEL *tb = tk::model("TB");
  tk::pin(tb, "A", YPIN_INPUT, 1);
  tk::pin(tb, "Z", YPIN_OUTPUT, 0, 1);
  tk::arc(tb, "A", "Z", 1, 1, 1)->table[1] = tk::table(1, 0, {0, 1}, {}, {1, 2});
  const char *pairs[][3] = {{"INV", "BUF", "w"}, {"ZR", "ZR", "z"}, {"INV", "TB", "t"}};
  int k = 0;
  for (const auto &p : pairs) {
    const std::string a = "u" + std::to_string(++k), b = "u" + std::to_string(++k);
    tk::inst(a.c_str(), p[0]);
    tk::inst(b.c_str(), p[1]);
    bind(a.c_str(), "Z", p[2]);
    bind(b.c_str(), "A", p[2]);
  }
  SAhorizontal_path_weightG = 2;
  SAvertical_path_weightG = 3;
  for (int n = 1; n <= 3; ++n) {
    SANETTIME *t = SAtime_net_time(n);
    t->xlen = 10, t->ylen = 4, t->xfactor = 1, t->yfactor = 0.5f;
  }
  // Every load is 1 without wire and 1 + 2 * 10 + 3 * 0.5 * 4 = 27 with it.
  ZSASTATE s{};
  s.max_res = 7;
  const struct {
    int net, without_wire, table_mode;
    double value;
    int plain;
  } cases[] = {{1, 0, 0, 54, 0}, {1, 1, 0, 2, 0}, {2, 0, 0, 189, 0}, {2, 1, 0, 7, 0},
               {3, 0, 0, 27, 1}, {3, 1, 0, 1, 1},  {1, 0, 1, 27, 1},  {2, 1, 1, 1, 1}};
  for (const auto &c : cases) {
    SCOPED_TRACE("net " + std::to_string(c.net) + " without wire " + std::to_string(c.without_wire) +
                 " table mode " + std::to_string(c.table_mode));
    s.table_mode = c.table_mode;
    int plain = -1;
    EXPECT_DOUBLE_EQ(zsa_net_load(&s, c.net, c.without_wire, &plain), c.value);
    EXPECT_EQ(plain, c.plain);
  }
  s.table_mode = 0;
  s.nets = 3;
  s.load.assign(4, -1);
  s.wire_delay.assign(4, -1);
  s.budget.assign(4, 5);
  zsa_stateG = &s;
  zsa_set_net_loads(1, 1);
  zsa_stateG = nullptr;
  EXPECT_EQ(s.wire_delay, (std::vector<double>{-1, 54, 189, -1}));
  EXPECT_EQ(s.load, (std::vector<double>{-1, -1, -1, 27}));
  EXPECT_EQ(s.budget, (std::vector<double>{5, 0, 0, 0}));
}

}  // namespace
