// The outside judges of routed DEF files, run through KLayout:
// tests/tools/net_check.rb (shorts, opens and vias per net) and
// tests/tools/lef_rules.drc (the LEF's width, spacing and via rules).
#pragma once
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "klayout_runs.h"
#include "testsupport.h"

namespace judge {

// The program's path, empty when it is not installed.
inline std::string installed(const char *program) {
  ztest::RunResult r = ztest::run({"/bin/sh", "-c", std::string("command -v ") + program});
  return r.status == 0 ? r.out.substr(0, r.out.find('\n')) : "";
}

struct NetReport {
  int pins = 0, parts = 0, vias = 0, shorts = 0;
  std::string touches;
};

struct Judged {
  int status = -1;
  std::string log;  // everything KLayout printed
  std::map<std::string, NetReport> nets;
  std::map<std::string, int> rules;
};

// A judge's run: tests/tools/`script` over `def` and its LEF files.
inline ztest::KlayoutRun judge_run(const std::string &script, const std::string &lefs, const std::string &def,
                                   const std::string &nets = "", bool alone = false) {
  ztest::KlayoutRun run{std::string(TEST_SOURCE_DIR) + "/tools/" + script,
                        {{"lef", lefs}, {"def", def}, {"strict", "1"}}};
  if (!nets.empty()) run.vars.push_back({"nets", nets});
  if (alone) run.vars.push_back({"alone", "1"});
  return run;
}

// The run alone in a KLayout of its own.
inline ztest::RunResult klayout(const ztest::KlayoutRun &run) {
  std::vector<std::string> argv = {installed("klayout"), "-b", "-r", run.script};
  for (const auto &[name, value] : run.vars) argv.insert(argv.end(), {"-rd", name + "=" + value});
  return ztest::run(argv);
}

// The runs, each as if alone (in a test run, jobs of its KLayout job server).
inline std::vector<ztest::RunResult> klayout(const std::vector<ztest::KlayoutRun> &runs) {
  return ztest::klayout_runs(installed("klayout"), runs);
}

// Both judges end their report with a line "done".
inline bool finished(const std::string &out) {
  return out == "done\n" || (out.size() > 5 && out.compare(out.size() - 6, 6, "\ndone\n") == 0);
}

// The net check's report (net_check.rb).
inline Judged nets_judged(const ztest::RunResult &r) {
  Judged j{r.status, r.out + r.err, {}, {}};
  std::istringstream in(r.out);
  std::regex line(R"(net (\S+) pins (\d+) parts (\d+) vias (\d+) shorts (\d+)(?: touches (\S+))?)");
  std::smatch m;
  for (std::string l; std::getline(in, l);)
    if (std::regex_match(l, m, line))
      j.nets[m[1]] = {std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4]), std::stoi(m[5]), m[6]};
  // A check that stopped part way has judged nothing: it shows as an open.
  if (!finished(r.out)) j.nets["(the net check did not finish)"] = {};
  return j;
}

// The rules deck's report (lef_rules.drc).
inline Judged rules_judged(const ztest::RunResult &r) {
  Judged j{r.status, r.out + r.err, {}, {}};
  std::istringstream in(r.out);
  std::regex line(R"(rule (\S+) (\d+))");
  std::smatch m;
  for (std::string l; std::getline(in, l);)
    if (std::regex_match(l, m, line)) j.rules[m[1]] = std::stoi(m[2]);
  if (!finished(r.out)) j.rules["(the deck did not finish)"] = 1;
  return j;
}

// Shorts and opens of the nets of `def` (all, or those named, separated by
// commas); `lefs` are the LEF files separated by commas.  With `alone` each
// net named is judged as if routed alone (the others' wiring left out).
inline ztest::KlayoutRun nets_run(const std::string &lefs, const std::string &def, const std::string &nets = "",
                                  bool alone = false) {
  return judge_run("net_check.rb", lefs, def, nets, alone);
}
inline Judged check_nets(const std::string &lefs, const std::string &def, const std::string &nets = "",
                         bool alone = false) {
  return nets_judged(klayout(nets_run(lefs, def, nets, alone)));
}

// Violations per rule of the LEF's rules in `def`.
inline ztest::KlayoutRun rules_run(const std::string &lefs, const std::string &def) {
  return judge_run("lef_rules.drc", lefs, def);
}
inline Judged check_rules(const std::string &lefs, const std::string &def) {
  return rules_judged(klayout(rules_run(lefs, def)));
}

// The nets whose wires in the file `shapes` ("wires NET {rects}" and
// "pins NET {rects}" lines) differ from their shapes in `def` outside the
// pin shapes: "differ NET LAYER EXTRA MISSING" lines, in net order; and the
// last line, "nets N layers L".  The router prints its coordinates to
// 0.001: finer differences of the DEF's are its rounding.
inline ztest::KlayoutRun shapes_run(const std::string &lefs, const std::string &def, const std::string &shapes) {
  return {std::string(TEST_SOURCE_DIR) + "/tools/net_shapes.rb",
          {{"lef", lefs}, {"def", def}, {"shapes", shapes}, {"resolution", "0.001"}}};
}
inline std::string shapes_judged(const ztest::RunResult &r) { return r.status == 0 ? r.out : r.out + r.err; }
inline std::string differing_net_shapes(const std::string &lefs, const std::string &def, const std::string &shapes) {
  return shapes_judged(klayout(shapes_run(lefs, def, shapes)));
}

// The rules with violations, "rule count" separated by spaces.
inline std::string violated(const Judged &j) {
  std::string out;
  for (const auto &[rule, n] : j.rules)
    if (n > 0) out += rule + " " + std::to_string(n) + " ";
  return out;
}

}  // namespace judge

namespace judge {

#ifdef CONVOX
// The router's routing file (centerline form) as DEF through the
// translator: the design's LEF files and DEF first, then the routing file
// read as DEF without the router's private statements and its rows (named
// after the router's own row sites), its wire ends
// extended by half their width as regular DEF wiring ends (-squareplus);
// `out` is written with the routing.  What the translator printed, empty
// on success.
inline std::string routing_as_def(const std::vector<std::string> &lefs, const std::string &def,
                                  const std::string &routing, const std::string &out) {
  ztest::TempDir dir;
  std::string icdir = dir.file("icdir");
  ztest::run({"/bin/mkdir", "-p", icdir + "/tcl/translate"});
  ztest::run({"/bin/cp", CONVOX_INIT_TCL, icdir + "/tcl/translate/init.tcl"});
  std::istringstream in(ztest::read_file(routing));
  std::string text;
  for (std::string line; std::getline(in, line);)
    if (line.find("ICNETLIST_CONTRACTED") == std::string::npos && line.find("ICCOVER_PINS") == std::string::npos &&
        line.find("FENCE") == std::string::npos && line.find("KEEPOUT") == std::string::npos &&
        line.rfind("   ROW ", 0) != 0)
      text += line + "\n";
  ztest::write_file(dir.file("routing.def"), text);
  std::string script;
  for (const std::string &lef : lefs) script += "icread_lef " + lef + "\n";
  script += "icread_def " + def + "\nicread_def -squareplus routing.def\nicwrite_def -routing " + out + "\n";
  ztest::write_file(dir.file("run.tcl"), script);
  ztest::RunResult r = ztest::run({CONVOX, "-Q", "-d", "run.tcl", "d"}, {{"ICDIR", icdir}}, dir.path());
  bool written = r.status == 0 && r.out.find("[write_def]:" + out + " written.") != std::string::npos;
  return written ? "" : r.out + r.err;
}
#endif

}  // namespace judge
