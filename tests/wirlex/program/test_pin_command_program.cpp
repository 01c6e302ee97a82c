// The pin command and the pin objects of the router program, run on the
// generated design (tests/tools/maze_fixture.py: net k's first terminal
// tk_0 has its pin A on M1 at (2.3, 2.3 + 6k) to (2.7, 2.7 + 6k), k < 3).
// Each case is a script and what the run must and must not say.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "generated_design.h"
#include "testsupport.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// "<label> <code> <result>": the Tcl code and result of the command.
std::string run(const std::string &label, const std::string &command) {
  // The command runs inside catch, so a failure gives code 1 and the script goes on to the next
  // line. A call that succeeds and returns 1 prints "net <0> <1>"; one that returns nothing prints
  // "rect <0> <>", where the brackets keep an empty result visible. The command is placed between
  // Tcl braces, so its own braces must balance. The trailing newline lets calls be joined with +.
  // Each call overwrites c and r, so a script must keep its own values under other names, as p is
  // below.
  return "set c [catch {" + command + "} r]; puts \"" + label + " <$c> <$r>\"\n";
}

// Adds nothing to its base; it only gives these tests a suite name of their own.
class PinCommandProgram : public GeneratedDesignProgram {};

TEST_F(PinCommandProgram, SubcommandsAnswersAndMessages) {
  // Must come before the first script(), since all the cases below run on this one design.
  generate();
  // The rows below are aggregates, so they depend on this field order: name, script, said, unsaid.
  struct Case {
    const char *name;
    std::string script;
    // Substrings of the output, looked for separately: neither their order nor their number is
    // checked. Labels need care, because a longer label can satisfy a shorter one: "pin net <0>
    // <n0>" also contains "net <0> <n0>".
    std::vector<std::string> said, unsaid;
  };
  // Leaves the new object's name in p, with net and layer set but nothing drawn, which is why the
  // first test answers 0 0 0. These lines run outside run(), so they print no labelled result.
  const std::string make = "set p [icpin create]\n$p net n0\n$p layer M1\n";
  // Numbering starts at icpin1 in each case, so no case sees another's pins. After end the icpin1
  // command is gone, even when the pin is refused, and a committed pin is then addressed as
  // {ICPSEUDOxxx1 icpin1}. The conflict rows draw over net n1's pin, at 2.3 + 6 = 8.3. The two 0.4
  // squares coincide, reported as -40000, so distances print in steps of 0.00001. The tall
  // rectangle, 8.3 to 14.7, also covers n2's pin at 14.3 to 14.7: two violations, which reach the
  // limit of 2, so only the small one is warned of.
  const std::vector<Case> cases = {
      {"a pin made, committed, listed and deleted",
       run("create", "icpin create") + run("net", "icpin1 net n0") + run("layer", "icpin1 layer M1") +
           run("rect", "icpin1 rect {10 10 10.40000 10.40000}") + run("class", "icpin1 class") +
           run("test", "icpin1 test") + run("end", "icpin1 end") + run("gone", "info commands icpin1") +
           run("tiles", "icpin tiles {ICPSEUDOxxx1 icpin1}") + run("created", "icpin created n0") +
           run("pin net", "icpin net {ICPSEUDOxxx1 icpin1}") + run("delete", "icpin delete {ICPSEUDOxxx1 icpin1}") +
           run("again", "icpin delete {ICPSEUDOxxx1 icpin1}") + run("none", "icpin created n0"),
       {"create <0> <icpin1>", "net <0> <1>", "layer <0> <>", "rect <0> <>", "class <0> <pin>",
        "test <0> <0 0 0>", "end <0> <1>", "gone <0> <>", "tiles <0> <{M1 10 10 10.40000 10.40000}>",
        "created <0> <{ICPSEUDOxxx1 icpin1}>", "pin net <0> <n0>", "delete <0> <1>", "again <1> <>",
        "ERROR[icpin]:Could not find pin icpin1 in instance:ICPSEUDOxxx1\n", "none <0> <>"},
       {}},
      {"design pins: type, net and net index, global",
       run("type", "icpin type {t0_0 A} output") + run("nonsense", "icpin type {t0_0 A} nonsense") +
           run("netindex", "icpin netindex {t0_0 A}") + run("network", "icpin network {t0_0 A}") +
           run("global", "icpin global {t0_0 A} on") + run("ask", "icpin global {t0_0 A}") +
           run("off", "icpin global {t0_0 A} off") + run("all", "icpin tiles {t0_0 A} -all") +
           run("x", "icpin tiles {t0_0 A} x"),
       {"type <0> <O>", "nonsense <0> <O>", "netindex <0> <1>", "network <0> <n0>", "global <0> <1>", "ask <0> <1>",
        "off <0> <0>", "all <0> <{M1 2.30000 2.30000 2.70000 2.70000}>", "x <0> <{M1 2.30000 2.30000 2.70000 2.70000}>"},
       {}},
      {"dispatch: keywords anywhere, unknown words, word counts",
       run("foo", "icpin foo create") + run("zzz", "icpin zzz") + run("count", "icpin net {t0_0 A} x y") +
           run("pair", "icpin net {t0_0}") + run("inst", "icpin net {nobody A}") +
           run("index", "icpin net {t0_0 A 0}") + run("pin", "icpin net {t0_0 Z}") + run("help", "icpin"),
       {"foo <0> <icpin1>", "ERROR[icpin]:Unknown or unspecified option to icpin\n", "zzz <1> <>",
        "Wrong number of arguments to icpin net function.\n", "count <1>",
        "Incorrectly specified instance model pin pair.\n", "pair <1>", "Could not find instance:nobody\n",
        "inst <1>", "Invalidly specified model pin index:0\n", "index <1>", "Could not find pin Z in instance:t0_0\n",
        "pin <1>", "ERROR[icpin]:Wrong # of args!\n", "icpin unconnected free : free the memory associated with the "
        "unconnecte pin database.\n", "help <1>"},
       {}},
      {"bad drawing input fails and changes nothing",
       run("create", "icpin create") + run("rect first", "icpin1 rect {0 0 1 1}") +
           run("net", "icpin1 net nosuch") + run("index", "icpin1 net 99") + run("layer", "icpin1 layer nosuch") +
           run("cut", "icpin1 layer V1") + run("via", "icpin1 via NOSUCH {0 0}") + run("unset", "icpin1 end") +
           "icpin1 net n0\nicpin1 layer M1\n" + run("points", "icpin1 rect {0 0 1}") +
           run("odd", "icpin1 boundary {0 0 1}") + run("other", "icpin1 frob") + run("nothing", "icpin1 test") +
           run("path", "icpin1 path -width 0.20001 {20 20 25 20}") + run("free", "icpin1 free") +
           run("freed", "info commands icpin1"),
       {"rect first <1>", "Layer must be set before adding rectangle.\n", "Could not find net:nosuch\n", "net <1>",
        "Net index is out of bounds:99\n", "index <1>", "Layer:nosuch out of bounds:-1\n", "layer <1>",
        "Layer is not a routing layer:", "cut <1>", "Could not find via:NOSUCH\n", "via <1>",
        "Net was not specified.\n", "unset <1>", "Wrong number of points specified.\n", "points <1>",
        "Number of points must be even.\n", "odd <1>", "Unknown options to icpin1\n", "other <1>",
        "nothing <0> <0 0 0>", "half width is a multiple of the manufacturing grid.\n", "width is adjusted.\n",
        "path <0>", "free <0>", "freed <0> <>"},
       {}},
      {"a rectangle over another net's pin is a violation and is refused",
       make + run("test", "$p test") + run("drawn", "$p rect {2.30000 8.30000 2.70000 8.70000}") + run("conflict", "$p test") +
           run("verbose", "$p test -verbose -limit 1") + run("end", "$p end -limit 5") +
           run("gone", "info commands icpin1") + run("nothing", "icpin created n0"),
       {"test <0> <0 0 0>", "conflict <0> <1 0 0>", "nets:n0 (1) & n1 (2) xdist:-40000 ydist:-40000 layer:M1\n",
        "           position:(2.30000,8.30000) (2.70000 8.70000)\n", "  conflict position:(2.30000,8.30000) (2.70000 8.70000)\n",
        "Pin @ (2.30000 8.30000) (2.70000 8.70000) cannot be created with design rule violations.\n", "end <0> <0>", "gone <0> <>",
        "nothing <0> <>"},
       {}},
      {"forced, the rectangle is taken with the warning",
       make + "$p rect {2.30000 8.30000 2.70000 8.70000}\n" + run("end", "$p end -force -limit 5") +
           run("tiles", "icpin tiles {ICPSEUDOxxx1 icpin1}"),
       {"Pin @ (2.30000 8.30000) (2.70000 8.70000) added with a design rule violations due to -force.\n", "end <0> <1>",
        "tiles <0> <{M1 2.30000 8.30000 2.70000 8.70000}>"},
       {}},
      {"forced with a limit of 2, only a rectangle with fewer violations is warned of",
       make + "$p rect {2.30000 8.30000 2.70000 14.70000}\n$p rect {2.30000 8.30000 2.70000 8.70000}\n" +
           run("test", "$p test") + run("end", "$p end -force -limit 2"),
       {"test <0> <2 0 0>",
        "Pin @ (2.30000 8.30000) (2.70000 8.70000) added with a design rule violations due to -force.\n", "end <0> <2>"},
       {"Pin @ (2.30000 8.30000) (2.70000 14.70000) added"}},
      {"object help",
       "icpin create\n" + run("help", "icpin1 -help"),
       {"ERROR[icpin1]:Wrong # of args!\n", "icpin1 end [-primary] [-force] [-norestore] - end the creation of a pin\n",
        "Normally, all of the pins of the net are restored after the creation of a new pin on the net.", "help <1>"},
       {}},
  };
  // EXPECT rather than ASSERT lets the remaining cases run after a failure, and the case name in
  // each message tells which script failed.
  for (const Case &c : cases) {
    // Error messages and puts lines are both looked for in this one string.
    std::string out = script(c.script);
    for (const std::string &s : c.said) EXPECT_THAT(out, HasSubstr(s)) << c.name;
    // Only the case with a limit of 2 fills this list; for the others the loop does nothing.
    for (const std::string &s : c.unsaid) EXPECT_THAT(out, Not(HasSubstr(s))) << c.name;
    // Applies to every case, as the scripts create, free and delete pin objects: the C library's
    // reports of a corrupted heap can carry this word.
    EXPECT_THAT(out, Not(HasSubstr("malloc"))) << c.name;
  }
}

}  // namespace
