// The routing run and output commands of the router program, run on the
// generated design (tests/tools/maze_fixture.py): each case is a script and
// what the run must and must not say (each text within one of the two
// streams: errors and warnings apart from the rest); a case's files are
// checked after it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "generated_design.h"
#include "testsupport.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Fixture of the command table below: it takes the design, the script runs and the file reading
// from its base and adds the loaded probe and the wrapper that turns a command's outcome into
// printed text.
class RunCommandsProgram : public GeneratedDesignProgram {
 protected:
  // The macro has to expand to a string literal, because the three pieces are joined by adjacency
  // at compile time. Tcl's load takes the second word as the prefix of the library's init
  // procedure.
  RunCommandsProgram() { probes = "load " PASSES_PROBE " Passesprobe\n"; }
  // "code <c>": the Tcl code of the command.
  static std::string code(const std::string &command) { return "puts \"code <[catch {" + command + "}]>\"\n"; }
  // Looks in the test's own directory, so names are given relative to it, as the scripts give them
  // to icoutput.
  bool exists(const std::string &name) { return ztest::file_exists(dir.file(name)); }
};

// One design serves every case, but each case is a script call of its own and has to route for
// itself: the graph router case expects all of n0 to n4 open although cases before it have routed
// them.
TEST_F(RunCommandsProgram, CommandsAnswerTheirWordsAndRunTheirEngines) {
  // The expected texts rest on the design made by these default arguments: five nets n0 to n4, an
  // instance t0_0 and the default routing file d.rte. Changing the defaults means changing the
  // table.
  generate();
  // Each row is an aggregate in this member order: name, script, texts wanted, texts forbidden
  // and, if needed, a file check.
  struct Case {
    const char *name;
    std::string script;
    // Each text is searched for on its own, so order is checked only inside one string: "code
    // <1>\ncode <0>\n" requires the first command to fail and the next to succeed, while two
    // separate strings could come in either order. Listing "code <0>" as unsaid makes sure that no
    // wrapped command of the script succeeded.
    std::vector<std::string> said, unsaid;
    // The default lets rows without files leave the member out. The lambdas capture the fixture to
    // reach file() and exists(), and they run while the test body is still active.
    std::function<void()> files = nullptr;  // checks of the written files, or null
  };
  // Put in front of scripts that need routed nets; the newline at its end keeps it a separate Tcl
  // command when more text is appended.
  const std::string route = "icmaze_prerouter\n";
  // A command wrapped in code() has its error caught, so the commands after it still run and print
  // their own codes. The row with icswroute -maze t0_0 more is left unwrapped, since it expects
  // the error to come out again under ERROR[main].
  const std::vector<Case> cases = {
      // Every command's help: the first line under its routine, TCL_ERROR.
      {"graph route help",
       code("icgraph_route -help") + code("icgraph_router -help"),
       {"ERROR[icgraph_route]:Help!\nicgraph_route -top {pin | <center_info> | <y-coordinate>}\n",
        "-nomaze : do use maze router after prerouting\n", "This command may be executed at most once.\n",
        "code <1>\ncode <1>\n"},
       {"code <0>"}},
      {"switchbox help",
       code("icswroute -help"),
       {"ERROR[swroute]:Help!\nswroute [-help | -nopreroute | -preroute | -maze | -nomaze] [sw_cell]\n",
        "A single switchbox may be routed by the use of its name\n", "code <1>\n"},
       {}},
      {"maze prerouter help",
       code("icmaze_prerouter -help") + code("icpathfinder -help"),
       {"ERROR[icmaze_prerouter]:Help!\nicmaze_prerouter\nicmaze_prerouter [-max_attempts <positive integer>]\n",
        "The keep_conflicts option is read and ignored: nets left in conflict are named.\n",
        "Defaults: max_attempts = 200 and keep_conflicts = 0\n", "code <1>\ncode <1>\n"},
       {"code <0>", "max_attempts:200"}},
      {"fast router help",
       code("icfast_router -help"),
       {"ERROR[icfast_router]:Help!\nicfast_router\n", "              [-quiet|-verbose]\n",
        "The keep_conflicts option is read and ignored: nets left in conflict are named.\n",
        "Defaults: keep_conflicts = 0\n", "code <1>\n"},
       {"keep_conflicts:0 verbose"}},
      {"beautify help",
       code("icbeautify -help"),
       {"ERROR[icbeautify]:Wrong # of args!\nicbeautify [-shortest] [-criticalonly] [depth]\n",
        "Note: default ripup depth is 0 (none).\n", "code <1>\n"},
       {}},
      {"traditional channel help, then the switch",
       code("ictraditional_channel -help") + code("ictraditional_channel any words"),
       {"ERROR[ictraditional_channel]:This sets the traditional channel routing mode.\n", "code <1>\ncode <0>\n"},
       {}},
      {"output help, whatever follows",
       code("icoutput -help h.rte"),
       {"ERROR[icoutput]:Wrong # of args!\nicoutput [-nonotch] [-nopreprocess] [-nokeepouts] [<filename>|-help]\n"
        "Default file: d.rte\nNormally notchfilling",
        "appropriate commands to restore them during an icrestore.\n", "code <1>\n"},
       {"Outputting"}},
      // Option errors of the routers do not stop the run.
      {"maze prerouter refuses a maximum below 1 and routes with 200",
       code("icmaze_prerouter -max_attempts 0 -bogus") + "puts \"open <[probe_unconnected]>\"\n",
       {"ERROR[icmaze_prerouter]:Invalid max_attempts:0\n",
        "ERROR[icmaze_prerouter]:Unknown option:-bogus which is ignored.\n",
        "[icmaze_prerouter]:max_attempts:200 keep_conflicts:0\n", "[global_route]:Routing converged in ",
        "code <0>\nopen <>\n"},
       {}},
      {"beautify takes a negative depth as 0 and the sort flags",
       route + code("icbeautify -3") + code("icbeautify -sortx -sorty 1") + "puts \"open <[probe_unconnected]>\"\n",
       {"ERROR[icbeautify]:Ripup depth may not be negative.\n", "code <0>\ncode <0>\nopen <>\n"},
       {"Unknown option"}},
      {"fast router",
       code("icfast_router -max_iterations 20 -keep_conflicts 0 -quiet") + "puts \"open <[probe_unconnected]>\"\n",
       {"[icfast_router]:keep_conflicts:0 verbose:0\n", "final result completed 5 routes out of 5\n",
        "code <0>\nopen <>\n"},
       {}},
      // The switchbox router reads its words first.
      {"switchbox router: a word before the last is an unknown option",
       "icswroute -maze t0_0 more\n",
       {"ERROR[swroute]:Unknown option:t0_0\n", "ERROR[main]:icswroute:Unknown option:t0_0\n"},
       {"not available"}},
      {"switchbox router: unknown instance, no switchbox, then a design without switchboxes kept as it is",
       route + code("icswroute -nopreroute nosuch") + code("icswroute 1") + code("icswroute -nomaze") +
           "puts \"open <[probe_unconnected]>\"\n",
       {"ERROR[swroute]:Can't find instance:nosuch\nERROR[swroute]:Instance:t0_0 is not a switchbox\n",
        "code <1>\ncode <1>\ncode <0>\nopen <>\n"},
       {"not available"}},
      {"graph router: layer errors, then no channel to preroute",
       code("icgraph_route -top pin -bottom pin -max_layer") + code("icgraph_route -max_layer 9") +
           code("icgraph_route -max_layer M1 -kibolib") + "puts \"open <[probe_unconnected]>\"\n",
       {"ERROR[icgraph_route]:Missing argument to -max_layer option.\n",
        "ERROR[icgraph_route]:layer [9] is invalid or out of bounds #layers:",
        "ERROR[graph_prerouter]:The design has no channel between two rows to preroute.\n",
        "code <1>\ncode <1>\ncode <1>\nopen <n0 n1 n2 n3 n4>\n"},
       {"code <0>"}},
      // The routing file.
      {"two file names: the second is written, after the notch-fill notes",
       route + code("icoutput a.rte b.rte"),
       {"[icoutput]:Notchfilling all routing layers...\nUse -nonotch option to icoutput to supress it.\n"
        "See also icnotchfill command help.\n",
        "[icoutput]:Outputting routing to b.rte...\ncode <0>\n"},
       {"WARNING[notch_fill]"},
       [this] {
         // The earlier of the two names must be dropped, not written as well.
         EXPECT_FALSE(exists("a.rte"));
         // The text spans two lines so that the routing found belongs to n4 itself and not to some
         // other net.
         EXPECT_THAT(file("b.rte"), HasSubstr(" - n4\n  + ROUTED"));
       }},
      {"net list errors write nothing",
       code("icoutput -nets {} x.rte") + code("icoutput -nets {n1 nosuch} x.rte") + code("icoutput -nets 99 x.rte") +
           code("icoutput -NETS") + code("icoutput -bogus x.rte"),
       {"ERROR[icoutput]:Incorrectly supplied list for nets.\nERROR[icoutput]:Could not find net:nosuch\n"
        "ERROR[icoutput]:Net index is out of bounds:99\nERROR[icoutput]:Not enough argument to -nets option.\n"
        "ERROR[icoutput]:Unknown option:-bogus\n",
        "code <1>\ncode <1>\ncode <1>\ncode <1>\ncode <1>\n"},
       {"code <0>", "Outputting"},
       [this] { EXPECT_FALSE(exists("x.rte")); }},
      {"net lists accumulate; -exclude leaves them out",
       route + code("icoutput -nonotch -nets n1 -nets {{n2} 4} only.rte") +
           code("icoutput -nonotch -nets {n1 n2} -Exclude rest.rte"),
       {"only.rte...\ncode <0>\n", "rest.rte...\ncode <0>\n"},
       {"Notchfilling"},
       [this] {
         std::string only = file("only.rte"), rest = file("rest.rte");
         // n1 from the first list, n2 and index 4 from the second make three; a second -nets that
         // replaced the first would give 2.
         EXPECT_THAT(only, HasSubstr("NETS 3 ;\n"));
         // Net indices count from 1, so 4 is n3 and not n4.
         EXPECT_THAT(only, HasSubstr(" - n3\n"));  // index 4
         EXPECT_THAT(only, Not(HasSubstr(" - n0\n")));
         // Five nets less n1 and n2 leave n0, n3 and n4. Had the lists of the previous command
         // been kept, n3 would be left out too and the count would be 2.
         EXPECT_THAT(rest, HasSubstr("NETS 3 ;\n"));
         EXPECT_THAT(rest, Not(HasSubstr(" - n1\n")));
         EXPECT_THAT(rest, Not(HasSubstr(" - n2\n")));
       }},
      {"a folder that does not exist fails and the routing stays for the next output",
       route + code("icoutput -nonotch no/such/x.rte") + code("icoutput -nonotch good.rte"),
       {"ERROR[output_routing]:Could not open no/such/x.rte for writing", "code <1>\n[icoutput]:Outputting routing to good.rte...\ncode <0>\n", "terminated abnormally"},
       {},
       [this] {
         std::string good = file("good.rte");
         // Every net must still have its routing directly under its name, which shows that the
         // failed write before it took nothing from the design held in memory.
         for (int n = 0; n < 5; n++) EXPECT_THAT(good, HasSubstr(" - n" + std::to_string(n) + "\n  + ROUTED")) << n;
       }},
      {"the default file is the design's", route + code("icoutput -nonotch -nopreprocess -nokeepouts"),
       {"[icoutput]:Pin preprocessing disabled...\n", "[icoutput]:Outputting routing to d.rte...\ncode <0>\n"},
       {},
       [this] { EXPECT_THAT(file("d.rte"), HasSubstr("END DESIGN\n")); }},
  };
  // The checks are EXPECTs, so a failing case does not keep the later ones from running.
  for (const Case &c : cases) {
    // Cases share these names, and a file left by one would upset another's check that a.rte or
    // x.rte is absent, or satisfy the check of d.rte without a new write. A name that does not
    // exist only makes remove return an error, which is ignored.
    for (const char *name : {"a.rte", "b.rte", "x.rte", "d.rte"}) std::remove(dir.file(name).c_str());
    std::string out = script(c.script);
    // All cases fail at the same source line, so the name in the message is what tells them apart.
    for (const std::string &s : c.said) EXPECT_THAT(out, HasSubstr(s)) << c.name;
    for (const std::string &s : c.unsaid) EXPECT_THAT(out, Not(HasSubstr(s))) << c.name;
    // Calling an empty std::function would throw, so cases without a file check are passed over
    // here.
    if (c.files) {
      // The expectations inside the lambdas do not carry the case's name; the trace adds it to
      // their failures until this block ends.
      SCOPED_TRACE(c.name);
      c.files();
    }
  }
}

}  // namespace
