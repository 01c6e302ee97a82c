// The KLayout judges on gcd as routed by another router: the file comes out
// clean, and each planted fault is reported where it was planted.  Skipped
// where KLayout is not installed (scripts/bootstrap --peers).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

#include "klayout_checks.h"

namespace test_tools_klayout {

namespace {

const std::string kData = std::string(TEST_DATA_DIR) + "/nangate45/";
const std::string kLefs = kData + "Nangate45_tech.lef," + kData + "Nangate45_stdcell.lef";

// gcd with each edit's text replaced by its new one (the text must occur
// once) in the file `name` of `dir`.
std::string planted(const ztest::TempDir &dir, const std::string &name,
                    const std::vector<std::pair<std::string, std::string>> &edits) {
  std::string text = ztest::read_file(kData + "gcd_nangate45.def");
  for (const auto &[from, to] : edits) {
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    EXPECT_EQ(text.find(from, at + 1), std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
  }
  std::string path = dir.file(name);
  ztest::write_file(path, text);
  return path;
}

TEST(ToolsKlayout, RoutedGcdHasNoShortOpenOrRuleViolation) {
  if (judge::installed("klayout").empty()) GTEST_SKIP() << "klayout is not installed";
  const std::vector<ztest::RunResult> both = judge::klayout(
      {judge::nets_run(kLefs, kData + "gcd_nangate45.def"), judge::rules_run(kLefs, kData + "gcd_nangate45.def")});
  judge::Judged nets = judge::nets_judged(both[0]);
  EXPECT_EQ(nets.status, 0) << nets.log;
  // 497 nets and the two supply nets.
  ASSERT_EQ(nets.nets.size(), 499u) << nets.log;
  int vias = 0;
  for (const auto &[name, n] : nets.nets) vias += n.vias;
  // Every via of the file is given to its net.
  EXPECT_EQ(vias, 2504);
  EXPECT_EQ(nets.nets["_000_"].pins, 2);
  EXPECT_EQ(nets.nets["_000_"].vias, 4);
  EXPECT_EQ(nets.nets["_003_"].pins, 7);
  EXPECT_EQ(nets.nets["VDD"].pins, 734);
  EXPECT_EQ(nets.nets["ctrl.state.out[1]"].parts, 1);
  judge::Judged rules = judge::rules_judged(both[1]);
  EXPECT_EQ(rules.status, 0) << rules.log;
  EXPECT_EQ(judge::violated(rules), "") << rules.log;
  for (const char *rule : {"metal1.width", "metal2.spacing", "metal4.spacing.w0.27.prl0.9", "via1.spacing",
                           "via1.enclosure.metal1", "via5.enclosure.metal6"})
    EXPECT_EQ(rules.rules.count(rule), 1u) << rule;
}

struct Fault {
  const char *what, *from, *to;
  const char *net_faults;   // "net parts shorts touches" lines expected from the net check
  const char *rule_faults;  // what violated() gives
  bool apart = false;       // judged in a file of its own, for it changes what another fault changes
};

TEST(ToolsKlayout, PlantedFaultsAreReported) {
  if (judge::installed("klayout").empty()) GTEST_SKIP() << "klayout is not installed";
  const std::string via_arrays =
      "ENCLOSURE 70 100 70 70  + ROWCOL 1 3  ;\n    - via2_3_960_340_1_3_320_320 + VIARULE Via2Array-0 + CUTSIZE 140 "
      "140  + LAYERS metal2 via2 metal3  + CUTSPACING 180 180  + ENCLOSURE 70 70";
  const std::string thin_arrays =
      "ENCLOSURE 70 100 0 0  + ROWCOL 1 3  ;\n    - via2_3_960_340_1_3_320_320 + VIARULE Via2Array-0 + CUTSIZE 140 "
      "140  + LAYERS metal2 via2 metal3  + CUTSPACING 180 180  + ENCLOSURE 0 0";
  const Fault faults[] = {
      // _001_'s metal2 wire stretched across _002_'s and onto _164_'s.
      {"short", "NEW metal2 ( 43890 58100 ) ( 45410 * )", "NEW metal2 ( 43890 58100 ) ( 47310 * )",
       "_001_ 1 2 _002_,_164_ _002_ 1 1 _001_ _164_ 1 1 _001_ ", nullptr},
      // _000_'s metal3 wire stops short of its via.
      {"open", "+ ROUTED metal3 ( 52630 55580 ) ( 53770 * )", "+ ROUTED metal3 ( 52630 55580 ) ( 53000 * )",
       "_000_ 2 0  ", nullptr},
      // A metal2 wire 0.05 from _002_'s.
      {"spacing", "NEW metal1 ( 47310 59780 ) via1_4 ;",
       "NEW metal1 ( 47310 59780 ) via1_4\n      NEW metal2 ( 47550 51940 ) ( * 53000 ) ;", nullptr,
       "metal2.spacing 3 "},
      {"width", "NEW metal1 340 + SHAPE FOLLOWPIN ( 2280 56000 )", "NEW metal1 100 + SHAPE FOLLOWPIN ( 2280 56000 )",
       nullptr, "metal1.width 2 "},
      // The cuts of the supply via stacks closer: their arrays shrink,
      // and the cuts move away from the overhang the next fault takes.
      {"cut spacing", "CUTSPACING 160 160", "CUTSPACING 100 100", nullptr, "via1.spacing 44 ", true},
      // The supply via stacks lose their metal2 overhang: the outer cuts of
      // each row of three lack it in both directions.
      {"enclosure", via_arrays.c_str(), thin_arrays.c_str(), nullptr,
       "via1.enclosure.metal2 44 via2.enclosure.metal2 44 "},
  };
  // The faults planted together, those the net check finds in one file and
  // those the deck finds in another (each fault's findings stand apart
  // from the others'), a fault that changes what another one changes in a
  // third.
  ztest::TempDir dir;
  std::vector<std::pair<std::string, std::string>> net_edits, rule_edits, apart_edits;
  std::string net_faults, rule_faults, apart_faults;
  for (const Fault &f : faults) {
    if (f.net_faults) {
      net_edits.push_back({f.from, f.to});
      net_faults += f.net_faults;
    } else {
      (f.apart ? apart_edits : rule_edits).push_back({f.from, f.to});
      (f.apart ? apart_faults : rule_faults) += f.rule_faults;
    }
  }
  const std::string nets_def = planted(dir, "nets.def", net_edits), rules_def = planted(dir, "rules.def", rule_edits),
                    apart_def = planted(dir, "apart.def", apart_edits);
  const std::vector<ztest::RunResult> r =
      judge::klayout({judge::nets_run(kLefs, nets_def), judge::nets_run(kLefs, nets_def, "_003_,VDD"),
                      judge::nets_run(kLefs, nets_def, "_001_,_002_", true), judge::rules_run(kLefs, rules_def),
                      judge::rules_run(kLefs, apart_def)});
  // The entries of the findings, "net parts shorts touches" or "rule
  // count", in order.
  auto entries = [](const std::string &text, int words) {
    std::set<std::string> all;
    std::istringstream in(std::regex_replace(text, std::regex("  "), " - "));
    for (std::string w, entry; in >> w;) {
      entry += w + " ";
      if (std::count(entry.begin(), entry.end(), ' ') == words) all.insert(entry), entry.clear();
    }
    return all;
  };
  judge::Judged j = judge::nets_judged(r[0]);
  std::string found;
  for (const auto &[name, n] : j.nets)
    if (n.parts != 1 || n.shorts)
      found += name + " " + std::to_string(n.parts) + " " + std::to_string(n.shorts) + " " + n.touches + " ";
  EXPECT_EQ(entries(found, 4), entries(net_faults, 4)) << found << "\n" << j.log.substr(0, 2000);
  EXPECT_EQ(j.status, 1);
  // Asked about clean nets only, the check passes.
  EXPECT_EQ(r[1].status, 0) << (r[1].out + r[1].err).substr(0, 2000);
  // Judged as routed alone, _001_ and _002_ do not see each other's wires;
  // _164_ is not one of them.
  judge::Judged alone = judge::nets_judged(r[2]);
  EXPECT_EQ(alone.nets["_001_"].touches, "_164_") << alone.log;
  EXPECT_EQ(alone.nets["_002_"].shorts, 0) << alone.log;
  for (const auto &[k, faults_of] : {std::pair{3, rule_faults}, std::pair{4, apart_faults}}) {
    j = judge::rules_judged(r[k]);
    EXPECT_EQ(entries(judge::violated(j), 2), entries(faults_of, 2)) << judge::violated(j) << "\n"
                                                                     << j.log.substr(0, 2000);
    EXPECT_EQ(j.status, 1);
  }
}

// The spacing tables and areas of the LEF rules on hand-made DEFs of
// special wires (which end flush), with the ISPD 2018 sample's rules and
// with Nangate 45's: a metal2 piece below the layer's AREA; a wide wire
// closer to another than the table asks at run length 0 (ISPD) and past a
// run length of 0.9 (Nangate), but not short of that run.  Clean wires of
// the same nets are not counted.
TEST(ToolsKlayout, AreaAndWideWireSpacingAreChecked) {
  if (judge::installed("klayout").empty()) GTEST_SKIP() << "klayout is not installed";
  const std::string ispd = std::string(TEST_DATA_DIR) + "/ispd18/ispd18_sample.input.lef";
  struct Case {
    const char *what;
    const std::string &lef;
    const char *wires, *faults;
  } cases[] = {
      {"clean", ispd, "- a + ROUTED Metal2 70 ( 1000 1000 ) ( 1000 3000 ) ;\n", ""},
      // 0.07 x 0.08 = 0.0056 square microns.
      {"area", ispd, "- a + ROUTED Metal2 70 ( 1000 1000 ) ( 1000 1080 ) ;\n", "Metal2.area 1 "},
      // 0.2 wide, 0.1 from a 0.07 wire: the table asks 0.15 beside metal
      // over 0.1 wide.
      {"wide spacing", ispd,
       "- a + ROUTED Metal2 200 ( 3000 1000 ) ( 3000 3000 ) ;\n- b + ROUTED Metal2 70 ( 3235 1000 ) ( 3235 3000 ) ;\n",
       "Metal2.spacing.w0.1.prl0.0 1 "},
      // 0.3 wide, 0.2 from a 0.14 wire: 0.27 is asked along 0.9 or more
      // (and along 1.8 or more).
      {"wide spacing along 2", kLefs,
       "- a + ROUTED metal4 300 ( 3000 1000 ) ( 3000 3000 ) ;\n- b + ROUTED metal4 140 ( 3420 1000 ) ( 3420 3000 ) ;\n",
       "metal4.spacing.w0.27.prl0.9 1 metal4.spacing.w0.27.prl1.8 1 "},
      {"wide spacing along 0.5", kLefs,
       "- a + ROUTED metal4 300 ( 3000 1000 ) ( 3000 3000 ) ;\n- b + ROUTED metal4 140 ( 3420 1000 ) ( 3420 1500 ) ;\n",
       ""},
  };
  ztest::TempDir dir;
  std::vector<ztest::KlayoutRun> runs;
  for (const Case &c : cases) {
    const std::string def = dir.file("planted" + std::to_string(runs.size()) + ".def");
    ztest::write_file(def, std::string("VERSION 5.8 ;\nDESIGN planted ;\nUNITS DISTANCE MICRONS 1000 ;\n"
                                       "DIEAREA ( 0 0 ) ( 10000 10000 ) ;\nSPECIALNETS 2 ;\n") +
                               c.wires + "END SPECIALNETS\nEND DESIGN\n");
    runs.push_back(judge::rules_run(c.lef, def));
  }
  // A file the judges cannot read has not been judged clean.
  runs.push_back(judge::rules_run(ispd, "/nonexistent.def"));
  runs.push_back(judge::nets_run(ispd, "/nonexistent.def"));
  const std::vector<ztest::RunResult> results = judge::klayout(runs);
  for (size_t k = 0; k < std::size(cases); k++) {
    judge::Judged j = judge::rules_judged(results[k]);
    EXPECT_EQ(judge::violated(j), cases[k].faults) << cases[k].what << "\n" << j.log.substr(0, 2000);
  }
  EXPECT_EQ(judge::violated(judge::rules_judged(results[std::size(cases)])), "(the deck did not finish) 1 ");
  EXPECT_EQ(judge::nets_judged(results[std::size(cases) + 1]).nets.count("(the net check did not finish)"), 1u);
}

// Each kind of KLayout job ends the same through the test run's job server
// as in a KLayout started for it: the same output on both streams (its last
// writes too), the same status or signal, in the working folder and
// environment it was given.
TEST(ToolsKlayout, JobsThroughTheServerEndAsInAKlayoutOfTheirOwn) {
  const std::string klayout = judge::installed("klayout");
  if (klayout.empty()) GTEST_SKIP() << "klayout is not installed";
  ztest::TempDir dir;
  struct Job {
    const char *script, *text;
    bool whole_err = true;  // false: only the first line of standard error is the same (a crash
                            // report's addresses, a deck error's frames of KLayout's own deck runner)
  };
  const Job jobs[] = {
      {"exits.rb",
       "puts $a\n$stderr.puts \"e #{$b}\"\nputs Dir.pwd, ENV['JOB_PROBE'].inspect, $c.inspect\n"
       "File.write('made', 'x')\n$stdout.write 'no newline at the end'\nexit 3\n"},
      {"raises.rb", "puts 'a'\ndef f\n  raise ArgumentError, 'deep'\nend\nf\n"},
      {"crashes.rb", "$stdout.puts 'a'\n$stdout.flush\nProcess.kill('SEGV', Process.pid)\n", false},
      {"exits.py",
       "import os, sys\nprint(a)\nsys.stderr.write('e %s\\n' % b)\nprint(os.getcwd(), os.environ.get('JOB_PROBE'))\n"
       "sys.__stdout__.write('through the real stdout ')\nsys.stdout.write('no newline at the end')\nsys.exit(4)\n"},
      {"raises.py", "print('a')\nraise ValueError('boom')\n"},
      {"deck.drc", "puts \"rule x #{$a}\"\nputs \"rule y #{$b}\"\n"},
      {"fails.drc", "puts 'a'\nno_such_rule\n", false},
  };
  for (const Job &job : jobs) {
    SCOPED_TRACE(job.script);
    ztest::write_file(dir.file(job.script), job.text);
    const std::vector<std::string> args = {"-b", "-r", job.script, "-rd", "a=1", "-rd", "b=two words"};
    std::vector<std::string> served = {klayout}, alone = {"/bin/sh", "-c", "exec \"$0\" \"$@\"", klayout};
    served.insert(served.end(), args.begin(), args.end());
    alone.insert(alone.end(), args.begin(), args.end());
    const std::map<std::string, std::string> env = {{"JOB_PROBE", "probe"}};
    ztest::RunResult theirs = ztest::run(alone, env, dir.path());
    ztest::RunResult ours = ztest::run(served, env, dir.path());
    EXPECT_EQ(ours.status, theirs.status);
    EXPECT_EQ(ours.signal, theirs.signal);
    EXPECT_EQ(ours.out, theirs.out);
    if (job.whole_err)
      EXPECT_EQ(ours.err, theirs.err);
    else
      EXPECT_EQ(ours.err.substr(0, ours.err.find('\n')), theirs.err.substr(0, theirs.err.find('\n')));
  }
  EXPECT_EQ(ztest::read_file(dir.file("made")), "x");
  // In a test run the jobs went through the server: their parent is not this test.
  if (ztest::file_exists(ztest::klayout_jobs())) {
    ztest::write_file(dir.file("parent.rb"), "puts Process.ppid\n");
    ztest::RunResult r = ztest::run({klayout, "-b", "-r", dir.file("parent.rb")});
    EXPECT_NE(std::atoi(r.out.c_str()), static_cast<int>(getpid())) << r.out << r.err;
  }
}

// A test's stand-in for KLayout, called klayout, runs itself: the server
// runs only jobs of the KLayout it was started as.
TEST(ToolsKlayout, AStandInNamedKlayoutIsNotHandedToTheServer) {
  ztest::TempDir dir;
  ztest::write_file(dir.file("job.rb"), "puts 'the real one'\n");
  ztest::write_file(dir.file("klayout"), "#!/bin/sh\necho \"stand-in $*\"\nexit 7\n");
  chmod(dir.file("klayout").c_str(), 0755);
  const std::vector<std::string> starts[] = {{dir.file("klayout"), "-b", "-r", "job.rb"},
                                             {"/usr/bin/env", "klayout", "-b", "-r", "job.rb"}};
  for (const std::vector<std::string> &argv : starts) {
    ztest::RunResult r = ztest::run(argv, {{"PATH", dir.path() + ":/usr/bin:/bin"}}, dir.path());
    EXPECT_EQ(r.out, "stand-in -b -r job.rb\n") << argv[0] << "\n" << r.err;
    EXPECT_EQ(r.status, 7) << argv[0];
  }
}

}  // namespace

}  // namespace test_tools_klayout
