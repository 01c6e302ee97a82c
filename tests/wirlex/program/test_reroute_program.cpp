// Rerouting single nets in the router program on the chip design (nets
// a..e; net a joins u1 Z and u2 A, net b u1 A and m1 O), after the maze
// prerouter has routed it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <regex>
#include <string>

#include "command_table.h"

namespace {

// What the maze prerouter says before its answer.
const std::string kRouted =
    "[icmaze_prerouter]:max_attempts:10 keep_conflicts:0\n\nNet routing constrained to be within bounding of the "
    "net's pins expanded by 15\ntrack pitches.  Use the iccost bbox command to change the bounding box or use\n"
    "iccost bbox inf to remove the bounding box constraint.\n\n";
const std::string kRoutedOn = kRouted + "=0<1>\n", kRoutedEmpty = kRouted + "=0<>\n";

std::string said(const char *routine, const char *message, const char *answer = "=1<>\n") {
  return std::string("ERROR[") + routine + "]:" + message + answer;
}

// The words of icroutenet: pins of another net, missing values and bad pin
// words end the command before any routing; a negative depth is told and
// taken as 0.
TEST_F(CommandTable, RerouteWords) {
  const std::string other_source = said("icroutenet", "Source specified is not on the proper net.\n", "") +
                                   said("icroutenet", "Source:{u1 A} source net:b net to be routed:a\n");
  const std::string negative = said("icroutenet", "Ripup depth may not be negative.\n", "=0<1>\n");
  run_rows("chip", {
      {"icmaze_prerouter -max_attempts 10; icroutenet a", kRoutedOn.c_str()},
      {"icroutenet -depth -3 a", negative.c_str()},
      {"icroutenet -depth", said("icroutenet", "Not enough arguments to the -depth option.\n").c_str()},
      {"icroutenet a -source", said("icroutenet", "Not enough arguments to the -source option.\n").c_str()},
      {"icroutenet a -target", said("icroutenet", "Not enough arguments to the -target option.\n").c_str()},
      {"icroutenet -source {u1 A} a", other_source.c_str()},
      {"icroutenet -source {u1 Z} -target {u1 A} a", other_source.c_str()},
      {"icroutenet -source {u1 Z} a", "=0<1>\n"},
      {"icroutenet -source {u1 Z 1} -target {u2 A} a", "=0<1>\n"},
      {"icroutenet -target {u2 A} a", "=0<1>\n"},  // no source: the target is dropped
      {"icroutenet -source {u1 Z 2} a", said("icroutenet", "Could not find pinZ in instance:u1\n").c_str()},
      {"icroutenet -source {u1 Z 0} a", said("icroutenet", "Invalidly specified model pin index:0\n").c_str()},
      {"icroutenet -source {u1} a",
       said("icroutenet", "Incorrectly specified instance model pin pair.\n").c_str()},
      {"icroutenet -source {nosuch Z} a", said("icroutenet", "Could not find instance:nosuch\n").c_str()},
      {"icroutenet -source \\{u1 a", "=1<unmatched open brace in list>\n"},
      {"icroutenet nosuch", said("icroutenet", "Could not find net:nosuch\n").c_str()},
      {"icroutenet 99", said("icreroute", "Net:99 is out of bounds\n").c_str()},
      {"icreroute -partial -exhaustive -silent -graphics b", "=0<1>\n"},
      {"icroutenet -exhaustive -source {u1 A} b", "=0<1>\n"},
      {"icinteractive a", "=0<1>\n"},
      {"icinteractive -source {u2 A 1} a", "=0<1>\n"},
      {"icinteractive -source {u2 A x} a", "=1<expected integer but got \"x\">\n"},
      {"icinteractive x", "=1<expected integer but got \"x\">\n"},
      {"icinteractive 0", said("icinteractive", "Could not find net:0\n").c_str()},
      {"icmax_ripup_level 25", "=0<25>\n"},
      {"icmax_ripup_level", "=0<25>\n"},
      {"icmax_ripup_level -1", said("icmax_ripup_level", "Level specified is less than zero!\n").c_str()},
      {"icmax_ripup_level 0", "=0<0>\n"},
      {"icmax_ripup_level -help",
       "ERROR[icmax_ripup_level]:Wrong # of args!\nicmax_ripup_level [0..10]\n  sets the maximum ripup level.\n=1<>\n"},
  });
}

// A reroute that allows errors for itself leaves the user's own switch of
// routing with errors as it found it, and so does the maze prerouter.
TEST_F(CommandTable, RerouteKeepsTheErrorSwitch) {
  run_rows("chip", {
      {"iccost drc_errors on; icmaze_prerouter -max_attempts 10; iccost drc_errors", kRoutedOn.c_str()},
      {"iccost drc_errors on; icroutenet -allow_errors a; iccost drc_errors", "=0<1>\n"},
      {"iccost drc_errors on; icinteractive -allow_drc a; iccost drc_errors", "=0<1>\n"},
      {"iccost drc_errors off; icroutenet -all a; iccost drc_errors", "=0<0>\n"},
      {"icinteractive -allow_errors a; iccost drc_errors", "=0<0>\n"},
  });
}

}  // namespace

// The routing reports: a routed design has no unconnected net; a net's
// routing lists its tiles, goes into routing objects named after the net
// known so far, and a net cut open names its isolated pins until it is
// rerouted.
TEST_F(CommandTable, RoutingReports) {
  run_rows("chip", {
      {"icmaze_prerouter -max_attempts 10; icnet status -names -qu", kRoutedEmpty.c_str()},
      {"icnet unconnected a", "=0<0>\n"},
      {"icnet isolated a", "=0<{{u2 A} {u1 Z}}>\n"},
      {"icnet routing a -object", "=0<icnet#1:1>\n"},
      {"icnet routing -object a", "=0<icnet#0:2>\n"},
      {"llength [icnet#1:1 dump]", "=0<1>\n"},
      {"icnet routing a -nopins -verbose", "=0<{1.80000 2.70000 2.20000 2.90000 M1 METAL }>\n"},
      {"icnet routing a", "=0<{2.20000 2.60000 2.60000 3 M1} {1.80000 2.70000 2.20000 2.90000 M1} {1.40000 1 1.80000 3 M1}>\n"},
      {"icnet#1:1 -= icnet#1:1; icnet#1:1 dump", "=0<>\n"},
      {"icnet routing a -centerline -object",
       said("icnet", "Centerline may not be specified for a route object at this time.\n").c_str()},
      {"icnet routing a nosuch", said("icnet", "Could not find net:nosuch\n").c_str()},
      {"icnet routing -nopins", said("icnet", "Net not supplied.\n").c_str()},
      {"icnet routing", said("icnet", "Wrong number of arguments to icnet routing command.\n").c_str()},
      {"icnet prerouting a -object puts", said("icnet", "Could not find routing object: puts\n").c_str()},
      {"icnet#0:2 free; icnet prerouting a -object icnet#0:2",
       said("icnet", "Could not find routing object: icnet#0:2\n").c_str()},
      {"icnet prerouting a -object", said("icnet", "Improper arguments to icnet prerouting command.\n").c_str()},
      {"icnet isolated", said("icnet", "Wrong number of arguments to icnet isolated command.\n").c_str()},
      {"icnet unconnected", said("icnet", "Improper arguments to icnet unconnected command.\n").c_str()},
      {"icdelete_net a; icnet status -names", "=0<a>\n"},
      {"icnet status", "=0<1>\n"},
      {"icnet unconnected a -NATIVE", "=0<1>\n"},
      {"icnet isolated a", "=0<{u2 A} {u1 Z}>\n"},
      {"icnet routing a", "=0<{2.20000 2.60000 2.60000 3 M1} {1.40000 1 1.80000 3 M1}>\n"},
      {"icnet routing a -nopins", "=0<>\n"},
      {"icroutenet a; icnet status", "=0<>\n"},
  });
}

// The sanitizer build holds no routing-object code: the program runs its
// objects' freeing, reuse and subtraction under valgrind instead, which
// finds no access to freed or unset memory.
TEST_F(CommandTable, FreedRoutingObjectsAreNotReadUnderValgrind) {
  const char *valgrind = "/usr/bin/valgrind";
  if (access(valgrind, X_OK) != 0) GTEST_SKIP() << "valgrind is not installed";
  ztest::write_file(dir.file("s.tcl"),
                    "icmaze_prerouter -max_attempts 10\nset o [icnet routing a -object]\n$o -= $o\n$o free\n"
                    "catch {icnet prerouting a -object $o}\ncatch {icnet prerouting a -object puts}\n"
                    "set p [icnet routing b -object]\nicnet prerouting b -object $p\nputs \"status [icnet status]\"\n");
  auto r = ztest::run({valgrind, "--error-exitcode=9", "--leak-check=no", "-q", WIRLEX, "-n", "-d", "s.tcl", "chip"},
                      {{"ICDIR", dir.file("icdir")}}, dir.path());
  // The two refusals are errors of the run, which ends with status 1;
  // valgrind's finds would end it with 9.
  EXPECT_EQ(r.status, 1) << r.err.substr(0, 4000);
  EXPECT_FALSE(std::regex_search(r.err, std::regex("==[0-9]+=="))) << r.err.substr(0, 4000);
  EXPECT_NE(r.err.find("Could not find routing object: icnet#1:1\n"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("status \n"), std::string::npos) << r.out;
}

// Shielding and the trunk pins of a net.
TEST_F(CommandTable, ShieldAndTrunk) {
  run_rows("chip", {
      {"icnet shield a", "=0<0>\n"},
      {"icnet shield a 2 conductor", "=0<2 conductor>\n"},
      {"icnet shield a 3 conductor using b", "=0<3 conductor using b>\n"},
      {"icnet shield a 9 conductor", "ERROR[ICshield_net]:Invalid number of conductors:9. Must be [0..4]. "
                                     "Ignored.\n=0<3 conductor using b>\n"},
      {"icnet shield a x conductor", "=1<expected integer but got \"x\">\n"},
      {"icnet shield a 0 conductor", "=0<0>\n"},
      {"icnet shield a 2", "ERROR[icnet]:Not enough arguments to icnet shield command.\n=1<>\n"},
      {"icnet trunk a", "=0<{u2 A} {u1 Z}>\n"},
      {"icnet trunk a -source {u1 Z}", "=0<{u1 Z} {u2 A}>\n"},
      {"icnet trunk a -source {u1 Z 2}", "ERROR[icnet]:Could not find pinZ in instance:u1\n=1<>\n"},
      {"icnet trunk a -source", "ERROR[icnet]:Not enough arguments to the -source option.\n=1<>\n"},
      {"icnet trunk -source {u1 Z}", "ERROR[icnet]:Net not supplied.\n=1<>\n"},
  });
}

// The members of a mega net: the two pieces a:1 and a:2 of net a.
TEST_F(CommandTable, MegaNets) {
  for (const char *e : {"ckt", "con", "lib", "pl1"})
    ztest::run({"/bin/cp", kData + "input/d." + e, dir.file(std::string("d.") + e)});
  ztest::run({"/bin/cp", kData + "program/chip.par", dir.file("d.par")});
  run_rows("d", {
      {"icnet nummega", "=0<5>\n"},
      {"icnet mega a", "=0<1 3>\n"},
      {"icnet mega a -names", "=0<a a>\n"},
      {"icnet mega 2 -names", "=0<b>\n"},
      {"icnet mega 99", "ERROR[icnet]:Mega index is out of bounds:99 [1 5]\n=1<>\n"},
      {"icnet mega -names", "ERROR[icnet]:No netname supplied to icnet mega command\n=1<>\n"},
      {"icnet mega", "ERROR[icnet]:Wrong number of argument to icnet mega command\n=1<>\n"},
  });
}
