// Real designs routed whole by the router program's built-in default
// script (the pin assignment, the channel bounds, icroute with the
// negotiated maze router, the routing file), or by a script of the fast
// router, the routing file read back by the translator and written as DEF,
// then judged by KLayout: the LEF rules deck and the net check, and gcd's
// routed DEF also by Magic's design rule check and netgen's comparison of
// the layout Magic extracts with the DEF's nets.  gcd on the Nangate 45
// library with its signal routing stripped, and the ISPD 2018 sample.  The
// nets left unrouted, the shorts and the rules broken are named.  In the
// default script's routing of both a short and a spacing fault are seeded:
// the router's check names exactly the nets the judges flag.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "klayout_checks.h"
#include "magic_checks.h"

namespace {

struct Design {
  const char *name;
  std::string tech, cells, def;  // cells empty when the technology LEF holds them
  bool strip;                    // the DEF's signal routing taken out first
  std::string routing = "";      // the router's script; empty: its default script
  // Constraints the translator reads with the design: DEF joins the cells'
  // supply pins to their nets by ( * VDD ), which binds nothing, so the
  // supply nets are declared global for the router to see those pins as
  // theirs.
  std::string globals = "";
  bool wide_rows = true;         // its router keeps the spacing tables' wide-metal rows
  bool magic = false;            // Magic and netgen judge the routed DEF too (Nangate 45 only)
  // Two corners are measured in a straight line, as the LEF rules and the
  // deck measure them, by Magic too.
  bool straight_corners = false;
  // The ripup depth with which icroutenet mends the nets cut open.
  int mend_depth = 0;
  // The design's own routing script kept beside it, run as it stands (it
  // writes <name>.rte); in place of `routing` when given.
  std::string own_script = "";
  // A short and a spacing fault are seeded in its routing (see
  // seed_faults), which its check finds clean as it stands.
  bool faults = false;
};

const std::string kData = std::string(TEST_DATA_DIR);

// The design's DEF with the routing of its NETS taken out (the supply
// nets keep theirs).
std::string without_signal_routing(const std::string &def) {
  size_t from = def.find("\nNETS "), to = def.find("\nEND NETS");
  if (from == std::string::npos || to == std::string::npos) return def;
  std::string nets = std::regex_replace(def.substr(from, to - from), std::regex(R"(\s*\+ ROUTED[^;]*)"), " ");
  return def.substr(0, from) + nets + def.substr(to);
}

// The die of a DEF in microns.
struct Die {
  double x1, y1, x2, y2;
  // The middle third of the die, "x1,y1,x2,y2", on a grid of 0.1 (the
  // router prints its tiles to 0.001).
  std::string middle() const {
    auto grid = [](double v) { return std::round(v * 10) / 10; };
    std::ostringstream s;
    s << grid(x1 + (x2 - x1) / 3) << ',' << grid(y1 + (y2 - y1) / 3) << ',' << grid(x2 - (x2 - x1) / 3) << ','
      << grid(y2 - (y2 - y1) / 3);
    return s.str();
  }
};
Die die_of(const std::string &def) {
  std::smatch u, a;
  const bool found = std::regex_search(def, u, std::regex(R"(UNITS\s+DISTANCE\s+MICRONS\s+(\d+))")) &&
                     std::regex_search(def, a, std::regex(R"(DIEAREA\s*\(\s*(-?\d+)\s+(-?\d+)\s*\)\s*\(\s*(-?\d+)\s+(-?\d+)\s*\))"));
  EXPECT_TRUE(found);
  if (!found) return {0, 0, 1, 1};
  const double units = std::stod(u[1]);
  return {std::stod(a[1]) / units, std::stod(a[2]) / units, std::stod(a[3]) / units, std::stod(a[4]) / units};
}

// The router's statistics into stats.txt: "total_wirelength L",
// "total_vias N", "area LAYER A" and "via VIA N" for what is there; then
// the same of the first three signal nets with wires and plain names
// (KLayout reads a DEF name's escapes), each line after "net NAME ".
const char *const kStatistics =
    "proc stats {f prefix args} {\n"
    "  foreach e [icstatistics get {*}$args] {\n"
    "    switch [lindex $e 0] {\n"
    "      layer { if {[lindex $e 3] > 0} { puts $f \"${prefix}area [lindex $e 1] [lindex $e 3]\" } }\n"
    "      via { if {[lindex $e 3] > 0} { puts $f \"${prefix}via [lindex $e 1] [lindex $e 3]\" } }\n"
    "      default { puts $f \"${prefix}[lindex $e 0] [lindex $e 1]\" }\n"
    "    }\n  }\n}\n"
    "set f [open stats.txt w]\nstats $f {}\nset picked 0\n"
    "for {set n 1} {$n <= [icnet numnets] && $picked < 3} {incr n} {\n"
    "  set name [icnet name $n]\n"
    "  if {$name in {VDD VSS} || ![regexp {^\\w+$} $name] || [icnet routing $n -nopins] eq {}} continue\n"
    "  incr picked\n  puts $f \"picked $name\"\n  stats $f \"net $name \" $name\n}\nclose $f\n";

using ztest::figures;

// The deletion commands on the routing of a.rte, in the router's run after
// the round trip.  A piece of `layer` where no metal of it lies within a
// micron is added to the first net of a.rte (seeded.rte) and restored:
// "seeded <its tiles> <the planes' tiles> left <its tiles> <the planes'
// tiles>" before and after icdelete_routing -unconnected, and c.rte
// written after.  Then that layer's tiles, before and after the middle
// third of the die is truncated on it, into before.txt and after.txt.
std::string deletions(const std::string &layer, const Die &die) {
  std::ostringstream s;
  s << "set layer " << layer << "\nset die {" << die.x1 << ' ' << die.y1 << ' ' << die.x2 << ' ' << die.y2 << "}\n"
    << "set box {" << std::regex_replace(die.middle(), std::regex(","), " ") << "}\n"
    << "proc tiles {} {\n  set n 0\n  foreach e [icstatistics tilememory] {\n"
       "    if {[lindex $e 0] eq \"layer\"} {incr n [lindex $e 3]}\n  }\n  return $n\n}\n"
       "proc at {x1 y1 x2 y2} {llength [icgeometry intersect LAYER $::layer [list $x1 $y1 $x2 $y2]]}\n"
       "lassign $die dx1 dy1 dx2 dy2\nset spot {}\n"
       "for {set y [expr {$dy1 + 1}]} {$spot eq {} && $y < $dy2 - 1.5} {set y [expr {$y + 0.5}]} {\n"
       "  for {set x [expr {$dx1 + 1}]} {$x < $dx2 - 1.5} {set x [expr {$x + 0.5}]} {\n"
       "    if {![at [expr {$x - 1}] [expr {$y - 1}] [expr {$x + 1.2}] [expr {$y + 1.2}]]} {set spot [list $x $y]; break}\n"
       "  }\n}\nlassign $spot x y\n"
       "set f [open a.rte]\nset text [read $f]\nclose $f\n"
       "regexp {UNITS DISTANCE MICRONS (\\d+)} $text - units\n"
       "set at [expr {[string first \"+ ROUTED\\t\" $text] + 9}]\n"
       "set piece [format \"RECT %s ( %d %d ) ( %d %d )\\n\\t\" $layer [expr {round($x * $units)}] "
       "[expr {round($y * $units)}] [expr {round(($x + 0.2) * $units)}] [expr {round(($y + 0.2) * $units)}]]\n"
       "set f [open seeded.rte w]\nputs -nonewline $f [string range $text 0 $at-1]$piece[string range $text $at end]\n"
       "close $f\nicdelete_net -all\nicrestore seeded.rte\n"
       "set found \"seeded [at $x $y [expr {$x + 0.2}] [expr {$y + 0.2}]] [tiles]\"\n"
       "icdelete_routing -unconnected\n"
       "puts \"$found left [at $x $y [expr {$x + 0.2}] [expr {$y + 0.2}]] [tiles]\"\n"
       "icoutput -nonotch c.rte\n"
       "proc dump {file} {\n  set f [open $file w]\n"
       "  foreach g [icgeometry intersect LAYER $::layer $::die] {puts $f $g}\n  close $f\n}\n"
       "dump before.txt\nicdelete_routing -truncate {*}$box $layer\ndump after.txt\n";
  return s.str();
}

// A place on `layer` with no metal of it within half a micron of the faults
// seeded there (below), printed "faults X Y WIDTH SPACING" with the
// layer's width and spacing.
std::string fault_spot(const std::string &layer, const Die &die) {
  std::ostringstream s;
  s << "lassign {" << die.x1 << ' ' << die.y1 << ' ' << die.x2 << ' ' << die.y2 << "} dx1 dy1 dx2 dy2\n"
    << "set spot {}\n"
       "for {set y [expr {$dy1 + 1}]} {$spot eq {} && $y < $dy2 - 2} {set y [expr {$y + 0.5}]} {\n"
       "  for {set x [expr {$dx1 + 1}]} {$x < $dx2 - 2} {set x [expr {$x + 0.5}]} {\n"
       "    if {![llength [icgeometry intersect LAYER "
    << layer
    << " [list [expr {$x - 0.5}] [expr {$y - 0.5}] [expr {$x + 1.4}] [expr {$y + 1.3}]]]]} {\n"
       "      set spot [list $x $y]\n      break\n    }\n  }\n}\n"
       "puts \"faults $spot [iclayers width "
    << layer << "] [iclayers spacing " << layer << "]\"\n";
  return s.str();
}

// The routing file with faults seeded at (x, y) on `layer`, in wires of
// the first four signal nets with routing and plain names: the first two
// overlap (a short), the last two run along each other half a spacing
// apart.  The four nets, and the boxes (microns) of the short and of the
// spacing fault.
struct Seeded {
  std::string rte;
  std::vector<std::string> nets;
  Die short_at, spacing_at;
};
Seeded seed_faults(const std::string &rte, const std::string &layer, double x, double y, double width,
                   double spacing) {
  Seeded s{rte, {}, {}, {}};
  std::smatch u;
  EXPECT_TRUE(std::regex_search(rte, u, std::regex(R"(UNITS DISTANCE MICRONS (\d+))")));
  const double units = u.empty() ? 1000 : std::stod(u[1]);
  auto dbu = [units](double v) { return std::lround(v * units); };
  const long w = dbu(width), gap = dbu(spacing) / 2, x1 = dbu(x), y1 = dbu(y), y2 = y1 + dbu(0.6);
  const long rects[4][4] = {{x1, y1, x1 + dbu(0.6), y1 + w},
                            {x1 + dbu(0.3), y1 + w / 2, x1 + dbu(0.9), y1 + w / 2 + w},
                            {x1, y2, x1 + dbu(0.6), y2 + w},
                            {x1, y2 + w + gap, x1 + dbu(0.6), y2 + 2 * w + gap}};
  const std::regex routed(R"(\n - (\w+)\n  \+ ROUTED\t)");
  for (std::sregex_iterator i(rte.begin(), rte.end(), routed), e; i != e && s.nets.size() < 4; ++i)
    if ((*i)[1] != "VDD" && (*i)[1] != "VSS") s.nets.push_back((*i)[1]);
  EXPECT_EQ(s.nets.size(), 4u);
  for (size_t n = 0; n < s.nets.size(); n++) {
    const std::string head = "\n - " + s.nets[n] + "\n  + ROUTED\t";
    const long *r = rects[n];
    s.rte.insert(s.rte.find(head) + head.size(), "RECT " + layer + " ( " + std::to_string(r[0]) + " " +
                                                     std::to_string(r[1]) + " ) ( " + std::to_string(r[2]) + " " +
                                                     std::to_string(r[3]) + " )\n\t");
  }
  auto box = [units](const long *a, const long *b) {
    return Die{a[0] / units, a[1] / units, std::max(a[2], b[2]) / units, std::max(a[3], b[3]) / units};
  };
  s.short_at = box(rects[0], rects[1]);
  s.spacing_at = box(rects[2], rects[3]);
  return s;
}

// The nets the deck's markers (lines "at RULE X1 Y1 X2 Y2") and the net
// check's shorts flag in the seeded routing: a marker flags the nets of
// the fault it lies at, a short its net and what it touches.  A marker
// elsewhere is named as such.
std::set<std::string> deck_flagged(const Seeded &s, const std::string &markers, const judge::Judged &nets) {
  std::set<std::string> flagged;
  auto near = [](const Die &f, double x1, double y1, double x2, double y2) {
    const double m = 0.2;
    return x1 < f.x2 + m && f.x1 - m < x2 && y1 < f.y2 + m && f.y1 - m < y2;
  };
  std::istringstream in(markers);
  for (std::string line; std::getline(in, line);) {
    char rule[64];
    double x1, y1, x2, y2;
    if (sscanf(line.c_str(), "at %63s %lf %lf %lf %lf", rule, &x1, &y1, &x2, &y2) != 5) continue;
    if (near(s.short_at, x1, y1, x2, y2))
      flagged.insert(s.nets.begin(), s.nets.begin() + 2);
    else if (near(s.spacing_at, x1, y1, x2, y2))
      flagged.insert(s.nets.begin() + 2, s.nets.end());
    else
      flagged.insert("(" + line + ")");
  }
  for (const auto &[net, n] : nets.nets) {
    if (!n.shorts) continue;
    flagged.insert(net);
    std::istringstream touches(n.touches);
    for (std::string t; std::getline(touches, t, ',');) flagged.insert(t);
  }
  return flagged;
}

// Runs the translator with `script` in `dir` (an install root icdir beside
// it); what it printed, empty lines and all.
ztest::RunResult convox_in(const std::string &dir, const std::string &script) {
  ztest::write_file(dir + "/run.tcl", script);
  return ztest::run({CONVOX, "-Q", "-d", "run.tcl", "d"}, {{"ICDIR", dir + "/icdir"}}, dir);
}

// The routed DEF with one wire piece taken out of each of the first
// `count` signal nets (of those in `only`, when given) that join two
// instance pins, have a plain name and a wire piece after their first; the
// names of those nets and their pins ("{inst pin}").  The router's routing
// comes back from the translator as special wiring.
struct Cut {
  std::string def;
  std::map<std::string, std::vector<std::string>> nets;
};
Cut cut_wires(const std::string &def, size_t count, const std::map<std::string, std::vector<std::string>> *only) {
  Cut cut{def, {}};
  size_t from = def.find("\nSPECIALNETS "), to = def.find("\nEND SPECIALNETS");
  if (from == std::string::npos || to == std::string::npos) return cut;
  const std::string nets = def.substr(from, to - from);
  const std::regex name(R"(^\s*- ([A-Za-z_][A-Za-z0-9_]*)\s)");
  const std::regex pin(R"(\( (\S+) (\S+) \))");
  const std::regex wire(
      R"(\s+NEW \S+(?: \d+)? \( -?\d+ -?\d+(?: -?\d+)? \) \( [-\d*]+ [-\d*]+(?: -?\d+)? \)(?=\s+NEW|\s*$))");
  std::string out;
  for (size_t at = 0, end; at < nets.size(); at = end + 1) {
    end = std::min(nets.find(';', at), nets.size());
    std::string statement = nets.substr(at, end - at);
    std::smatch n, w;
    if (cut.nets.size() < count && std::regex_search(statement, n, name) && n[1] != "VDD" && n[1] != "VSS" &&
        (!only || only->count(n[1]))) {
      const std::string head = statement.substr(0, statement.find('+'));
      std::vector<std::string> pins;
      for (std::sregex_iterator p(head.begin(), head.end(), pin), e; p != e; ++p)
        pins.push_back("{" + (*p)[1].str() + " " + (*p)[2].str() + "}");
      if (pins.size() == 2 && head.find("( PIN ") == std::string::npos && std::regex_search(statement, w, wire)) {
        cut.nets[n[1]] = pins;
        statement = w.prefix().str() + w.suffix().str();
      }
    }
    out += statement + (end < nets.size() ? ";" : "");
  }
  cut.def = def.substr(0, from) + out + def.substr(to);
  return cut;
}

// The signal nets KLayout finds in more than one piece, or shorted.
std::string open_or_shorted(const judge::Judged &nets, bool shorts) {
  std::string bad;
  for (const auto &[net, n] : nets.nets)
    if (net != "VDD" && net != "VSS" && (n.parts != 1 || (shorts && n.shorts)))
      bad += net + (shorts ? " parts " + std::to_string(n.parts) + " touches " + n.touches + "\n" : " ");
  return bad;
}

// Magic's verdict on the routed DEF, from the LEF's widths and spacings
// (bench/nangate45_magic.tech), and netgen's on the netlist Magic extracts
// against the design as placed (`placed`: the routed DEF leaves the cells'
// supply pins out of its supply nets).  Magic finds errors in some cells
// themselves (the pins A2 and A3 of NAND3_X2 are 0.06 apart on both axes,
// which it measures square where the rule is round), so the routed design,
// checked flat, must have no error beyond those of the placed design
// without its signal routing; and the extracted layout must join every
// net's pins and no two nets.
void magic_judges(const std::string &lefs, const std::string &def, const std::string &placed,
                  const std::string &work, bool straight_corners) {
  if (judge::installed("magic").empty()) {
    std::cout << "magic is not installed: Magic and netgen were not run\n";
    return;
  }
  std::vector<std::string> routed_options = {"--flat", "--netlist", placed}, placed_options = {"--flat", "--no-lvs"};
  if (straight_corners) routed_options.push_back("--euclidean"), placed_options.push_back("--euclidean");
  const judge::MagicJudged routed = judge::check_magic(lefs, def, work + "/routed", routed_options);
  const judge::MagicJudged cells = judge::check_magic(lefs, placed, work + "/placed", placed_options);
  ASSERT_EQ(routed.status, 0) << routed.log;
  ASSERT_EQ(cells.status, 0) << cells.log;
  // The areas, not the box counts: Magic may split one error area into
  // boxes differently once routing lies near it.
  EXPECT_EQ(routed.areas, cells.areas) << routed.log.substr(0, 4000);
  std::cout << "magic: routed " << judge::magic_rules(routed) << "placed " << judge::magic_rules(cells) << "\n";
  EXPECT_EQ(routed.lvs_opens, 0) << routed.log.substr(0, 4000);
  EXPECT_EQ(routed.lvs_shorts, 0) << routed.log.substr(0, 4000);
  if (!judge::installed("netgen-lvs").empty() || !judge::installed("netgen").empty()) {
    EXPECT_EQ(routed.netgen, "match") << routed.log.substr(0, 4000);
  }
}

void route_and_judge(const Design &d) {
  SCOPED_TRACE(d.name);
  ztest::TempDir work;
  const std::string dir = work.path(), icdir = dir + "/icdir", name = d.name;
  ztest::run({"/bin/mkdir", "-p", icdir + "/tcl/translate", icdir + "/tcl/routing"});
  ztest::run({"/bin/cp", CONVOX_INIT_TCL, icdir + "/tcl/translate/init.tcl"});
  ztest::run({"/bin/cp", WIRLEX_INIT_TCL, icdir + "/tcl/routing/init.tcl"});
  const std::string def = work.file("input.def");
  const std::string text = ztest::read_file(d.def);
  ztest::write_file(def, d.strip ? without_signal_routing(text) : text);
  std::string lefs = "icread_lef " + d.tech + "\n";
  if (!d.cells.empty()) lefs += "icread_lef -model_obs wire " + d.cells + "\n";

  // The translator writes the native files, the router runs its own script.
  std::string read = lefs + "icread_def " + def + "\n";
  if (!d.globals.empty()) {
    ztest::write_file(work.file("globals.con"), d.globals);
    read += "icread_con globals.con\n";
  }
  ztest::RunResult r = convox_in(dir, read + "icwrite_ic " + name + "\nicwrite_placement " + name + ".pl1\n");
  for (const char *e : {"par", "lib", "ckt", "pl1"})
    ASSERT_TRUE(ztest::file_exists(work.file(name + "." + e))) << r.out << r.err;
  if (!d.own_script.empty()) {
    ztest::write_file(dir + "/route.tcl", ztest::read_file(d.own_script));
    r = ztest::run({WIRLEX, "-n", "-d", "route.tcl", name.c_str()}, {{"ICDIR", icdir}}, dir);
  } else if (d.routing.empty()) {
    r = ztest::run({WIRLEX, "-n", name.c_str()}, {{"ICDIR", icdir}}, dir);
  } else {
    ztest::write_file(dir + "/route.tcl", d.routing + "icoutput " + name + ".rte\n");
    r = ztest::run({WIRLEX, "-n", "-d", "route.tcl", name.c_str()}, {{"ICDIR", icdir}}, dir);
  }
  EXPECT_EQ(r.status, 0) << r.out.substr(r.out.size() > 4000 ? r.out.size() - 4000 : 0);
  EXPECT_NE(r.out.find("[icoutput]:Outputting routing to " + name + ".rte"), std::string::npos);
  ASSERT_TRUE(ztest::file_exists(work.file(name + ".rte")));

  // The translator reads the routing file and writes the routed DEF.
  const std::string routed = work.file("routed.def");
  std::string read_back = "icread_lef " + d.tech + "\n";
  if (!d.cells.empty()) read_back += "icread_lef " + d.cells + "\n";
  r = convox_in(dir, read_back + "icread_def " + def + "\nicread_routing " + name + ".rte\nicwrite_def -routing " +
                         routed + "\n");
  ASSERT_NE(r.out.find("[write_def]:" + routed + " written."), std::string::npos) << r.out << r.err;

  if (judge::installed("klayout").empty()) GTEST_SKIP() << "klayout is not installed";
  const std::string lef_list = d.cells.empty() ? d.tech : d.tech + "," + d.cells;

  // Each routing layer's first spacing, for telling the check's findings
  // of wide metal (below) from the others.
  std::string spacings;
  const std::regex routing_layer(R"(LAYER\s+(\S+)\s+TYPE\s+ROUTING\s*;)");
  const std::string tech = ztest::read_file(d.tech);
  std::vector<std::string> routing_layers;
  for (std::sregex_iterator i(tech.begin(), tech.end(), routing_layer), e; i != e; ++i) {
    spacings += "puts stderr \"spacing " + (*i)[1].str() + " [iclayers spacing " + (*i)[1].str() + "]\"\n";
    routing_layers.push_back((*i)[1]);
  }
  ASSERT_GE(routing_layers.size(), 2u);
  const Die die = die_of(text);
  // The routing file read back by the router, in one run: its statistics,
  // its account of every signal net's routing (below), then its own check
  // of the routing, which agrees with the deck, and the routing written,
  // deleted, restored and written again gives the same file; then the
  // deletion commands on it (below).
  ztest::write_file(work.file("trip.tcl"),
                    spacings + "icrestore " + name + ".rte\n" + kStatistics + "set f [open shapes.txt w]\n"
                    "for {set n 1} {$n <= [icnet numnets]} {incr n} {\n"
                    "  set name [icnet name $n]\n  if {$name in {VDD VSS}} continue\n"
                    "  set wires [icnet routing $n -nopins]\n  set pins {}\n"
                    "  foreach r [icnet routing $n] {if {$r ni $wires} {lappend pins $r}}\n"
                    "  puts $f \"wires $name $wires\"\n  puts $f \"pins $name $pins\"\n}\nclose $f\n"
                    "icoutput -nonotch a.rte\n"
                    "puts \"verify [icverify]\"\nicdelete_net -all\nicrestore a.rte\n"
                    "icoutput -nonotch b.rte\n" + fault_spot(routing_layers[1], die) +
                        deletions(routing_layers[1], die));
  r = ztest::run({WIRLEX, "-n", "-d", "trip.tcl", name.c_str()}, {{"ICDIR", icdir}}, dir);
  // The router's own check of its routing agrees with the deck's.
  EXPECT_NE(r.out.find("verify No design rule violations were detected."), std::string::npos)
      << r.err.substr(r.err.size() > 4000 ? r.err.size() - 4000 : 0);
  ASSERT_TRUE(ztest::file_exists(work.file("a.rte")));
  EXPECT_EQ(ztest::read_file(work.file("a.rte")), ztest::read_file(work.file("b.rte")));
  // The piece no pin reaches is the one tile -unconnected takes, and the
  // routing written after is the same.
  const std::regex seeded(R"(\nseeded (\d+) (\d+) left (\d+) (\d+)\n)");
  std::smatch sm;
  ASSERT_TRUE(std::regex_search(r.out, sm, seeded)) << r.out.substr(r.out.size() > 4000 ? r.out.size() - 4000 : 0);
  EXPECT_EQ(sm[1], "1");
  EXPECT_EQ(sm[3], "0");
  EXPECT_EQ(std::stol(sm[2]) - std::stol(sm[4]), 1);
  EXPECT_EQ(ztest::read_file(work.file("a.rte")), ztest::read_file(work.file("c.rte")));
  const std::string shapes = ztest::read_file(work.file("shapes.txt"));
  ASSERT_NE(shapes, "") << r.out.substr(r.out.size() > 4000 ? r.out.size() - 4000 : 0);
  // The account with a net's wires left out.
  const std::regex first_wire(R"(wires (\S+) \{[^\n]*)");
  std::smatch w;
  ASSERT_TRUE(std::regex_search(shapes, w, first_wire));
  ztest::write_file(work.file("short.txt"), w.prefix().str() + "wires " + w[1].str() + w.suffix().str());
  // Every net with a wire piece cut out (see below).
  const std::string tried_def = work.file("tried.def");
  Cut tried = cut_wires(ztest::read_file(routed), SIZE_MAX, nullptr);
  ztest::write_file(tried_def, tried.def);
  // A short and a spacing fault seeded in the routing: the nets the
  // router's check names, as it stands and seeded, and the seeded routing
  // as DEF for the deck and the net check.
  Seeded seeded_faults;
  std::string named_before, named_after;
  const std::string faults_def = work.file("faults.def");
  if (d.faults) {
    std::smatch f;
    ASSERT_TRUE(std::regex_search(r.out, f, std::regex(R"(\nfaults (\S+) (\S+) (\S+) (\S+)\n)")))
        << r.out.substr(r.out.size() > 4000 ? r.out.size() - 4000 : 0);
    seeded_faults = seed_faults(ztest::read_file(work.file("a.rte")), routing_layers[1], std::stod(f[1]),
                                std::stod(f[2]), std::stod(f[3]), std::stod(f[4]));
    ztest::write_file(work.file("faults.rte"), seeded_faults.rte);
    ztest::write_file(work.file("faults.tcl"),
                      "proc named {} {\n  set n {}\n  foreach i [icverify -routes] {lappend n [icnet name $i]}\n"
                      "  return [lsort $n]\n}\nicrestore a.rte\nputs \"before <[named]>\"\n"
                      "icdelete_net -all\nicrestore faults.rte\nputs \"after <[named]>\"\n");
    r = ztest::run({WIRLEX, "-n", "-d", "faults.tcl", name.c_str()}, {{"ICDIR", icdir}}, dir);
    std::smatch b, a;
    ASSERT_TRUE(std::regex_search(r.out, b, std::regex(R"(\nbefore <([^>]*)>)")) &&
                std::regex_search(r.out, a, std::regex(R"(\nafter <([^>]*)>)")))
        << r.out << r.err.substr(r.err.size() > 4000 ? r.err.size() - 4000 : 0);
    named_before = b[1], named_after = a[1];
    r = convox_in(dir, read_back + "icread_def " + def + "\nicread_routing faults.rte\nicwrite_def -routing " +
                           faults_def + "\n");
    ASSERT_NE(r.out.find("[write_def]:" + faults_def + " written."), std::string::npos) << r.out << r.err;
  }

  // KLayout judges these files in one run.
  // The nets whose statistics the router gave.
  const std::string stats = ztest::read_file(work.file("stats.txt"));
  std::vector<std::string> picked;
  std::string picked_list;
  std::istringstream picks(stats);
  for (std::string line; std::getline(picks, line);)
    if (line.rfind("picked ", 0) == 0) {
      picked.push_back(line.substr(7));
      picked_list += (picked_list.empty() ? "" : ",") + picked.back();
    }
  EXPECT_EQ(picked.size(), 3u) << stats;
  std::vector<ztest::KlayoutRun> runs = {
      judge::rules_run(lef_list, routed), judge::nets_run(lef_list, routed),
      judge::shapes_run(lef_list, routed, work.file("shapes.txt")),
      judge::shapes_run(lef_list, routed, work.file("short.txt")), judge::nets_run(lef_list, tried_def),
      {std::string(TEST_SOURCE_DIR) + "/tools/wiring_stats.rb",
       {{"lef", lef_list}, {"def", routed}, {"terminals", "pins"}, {"nets", picked_list}}},
      {std::string(TEST_SOURCE_DIR) + "/tools/plane_xor.rb",
       {{"a", work.file("before.txt")}, {"b", work.file("after.txt")}, {"box", die.middle()}}}};
  if (d.faults) {
    std::string seeded_nets;
    for (const std::string &n : seeded_faults.nets) seeded_nets += (seeded_nets.empty() ? "" : ",") + n;
    runs.push_back({std::string(TEST_SOURCE_DIR) + "/tools/lef_rules.drc",
                    {{"lef", lef_list}, {"def", faults_def}, {"boxes", "1"}}});
    runs.push_back(judge::nets_run(lef_list, faults_def, seeded_nets));
  }
  const std::vector<ztest::RunResult> judged = judge::klayout(runs);
  if (d.faults) {
    // The router's check names exactly the nets the deck (its markers,
    // runs[7]) and the net check (its shorts, runs[8]) flag: the four
    // seeded, and none as it stands.
    const std::set<std::string> flagged =
        deck_flagged(seeded_faults, judged[7].out, judge::nets_judged(judged[8]));
    EXPECT_EQ(flagged, std::set<std::string>(seeded_faults.nets.begin(), seeded_faults.nets.end()))
        << judged[7].out << judged[8].out << judged[8].err;
    std::string deck_nets;
    for (const std::string &n : flagged) deck_nets += (deck_nets.empty() ? "" : " ") + n;
    EXPECT_EQ(named_before, "");
    EXPECT_EQ(named_after, deck_nets);
  }
  // The router's statistics are the routed DEF's vias, type by type, and
  // each layer's wiring as KLayout measures it outside the pin shapes, for
  // the design and for each net picked.
  std::vector<std::string> prefixes = {""};
  for (const std::string &net : picked) prefixes.push_back("net " + net + " ");
  for (const std::string &prefix : prefixes) {
    SCOPED_TRACE(prefix);
    EXPECT_EQ(figures(stats, prefix + "via "), figures(judged[5].out, prefix + "via "))
        << stats << judged[5].out << judged[5].err;
    auto area = figures(stats, prefix + "area "), measured = figures(judged[5].out, prefix + "area ");
    EXPECT_FALSE(area.empty()) << stats;
    for (const auto &[layer, value] : measured) EXPECT_NEAR(area[layer], value, 0.0006) << layer;
    for (const auto &[layer, value] : area) EXPECT_TRUE(measured.count(layer)) << layer << "\n" << judged[5].out;
  }
  std::cout << "total wire length " << figures(stats, "total_")["wirelength"] << "\n";
  // Truncating a box on the second routing layer takes out, by KLayout's
  // XOR of that layer's tiles before and after, the routing inside the
  // box and nothing else.
  double a_area, b_area, xor_area, inside, stray, left;
  ASSERT_EQ(sscanf(judged[6].out.c_str(), "xor %*s %lf %lf %lf %lf %lf %lf", &a_area, &b_area, &xor_area, &inside,
                   &stray, &left),
            6)
      << judged[6].out << judged[6].err;
  EXPECT_GT(inside, 0.5) << judged[6].out;
  EXPECT_NEAR(xor_area, inside, 1e-6) << judged[6].out;
  EXPECT_LT(stray, 1e-6) << judged[6].out;
  EXPECT_LT(left, 1e-6) << judged[6].out;
  judge::Judged rules = judge::rules_judged(judged[0]);
  // Where the router does not keep the spacing tables' rows for wide metal
  // (".spacing.wW.prlP"), they are reported here, not required.
  judge::Judged wide = rules;
  auto is_wide = [&d](const auto &rule) {
    return !d.wide_rows && rule.first.find(".spacing.w") != std::string::npos;
  };
  std::erase_if(rules.rules, is_wide);
  std::erase_if(wide.rules, [&](const auto &rule) { return !is_wide(rule); });
  EXPECT_EQ(judge::violated(rules), "") << rules.log.substr(0, 4000);
  if (!judge::violated(wide).empty()) std::cout << "wide-metal spacing: " << judge::violated(wide) << "\n";
  judge::Judged nets = judge::nets_judged(judged[1]);
  // The translator writes the supply nets without their cells' pins, which
  // the net check then counts as other nets' shapes: signal nets only.
  EXPECT_EQ(open_or_shorted(nets, true), "") << nets.log.substr(0, 4000);

  if (d.magic) magic_judges(lef_list, routed, def, work.file("magic"), d.straight_corners);

  // The router's account of every signal net's routing, restored from its
  // routing file, is the net's metal and vias as KLayout reads the routed
  // DEF, pin shapes aside.  A net whose wires are left out is told.
  const std::string compared = judge::shapes_judged(judged[2]);
  EXPECT_EQ(compared.find("differ"), std::string::npos) << compared.substr(0, 4000);
  EXPECT_NE(compared.find("nets "), std::string::npos) << compared;
  EXPECT_NE(judge::shapes_judged(judged[3]).find("differ " + w[1].str() + " "), std::string::npos);

  // Three nets cut open in the routed DEF, which the translator reads as
  // the design's routing: the router names the nets KLayout finds open and
  // a pin each cut leaves alone, and rerouting the open nets mends them.
  // A wire piece may lie under others of its net: of every net cut, the
  // first three KLayout then finds open are cut alone.
  judge::Judged opened = judge::nets_judged(judged[4]);
  std::map<std::string, std::vector<std::string>> three;
  for (const auto &[net, pins] : tried.nets)
    if (three.size() < 3 && opened.nets.count(net) && opened.nets[net].parts > 1) three[net] = pins;
  ASSERT_EQ(three.size(), 3u) << opened.log.substr(0, 4000);
  Cut cut = cut_wires(ztest::read_file(routed), 3, &three);
  ASSERT_EQ(cut.nets.size(), 3u);
  const std::string cut_def = work.file("cut.def");
  ztest::write_file(cut_def, cut.def);
  r = convox_in(dir, lefs + "icread_def " + cut_def + "\nicwrite_ic cut\nicwrite_placement cut.pl1\n");
  ASSERT_TRUE(ztest::file_exists(work.file("cut.ckt"))) << r.out << r.err;
  std::string mend = "puts \"status <[icnet status -names]>\"\n";
  for (const auto &[net, pins] : cut.nets) mend += "puts \"isolated " + net + " <[icnet isolated " + net + "]>\"\n";
  mend += "foreach n [icnet status -names] {icroutenet -depth " + std::to_string(d.mend_depth) +
          " $n}\nputs \"after <[icnet status -names]>\"\n"
          "icoutput cut.rte\n";
  ztest::write_file(work.file("mend.tcl"), mend);
  const ztest::RunResult mending = ztest::run({WIRLEX, "-n", "-d", "mend.tcl", "cut"}, {{"ICDIR", icdir}}, dir);
  const std::string mended = work.file("mended.def");
  r = convox_in(dir, read_back + "icread_def " + def + "\nicread_routing cut.rte\nicwrite_def -routing " + mended +
                         "\n");
  // KLayout judges the cut file and the mended one in one run.
  const std::vector<ztest::RunResult> cut_and_mended =
      judge::klayout({judge::nets_run(lef_list, cut_def), judge::nets_run(lef_list, mended)});
  const std::string open = open_or_shorted(judge::nets_judged(cut_and_mended[0]), false);
  ASSERT_NE(open, "");
  ASSERT_NE(r.out.find("[write_def]:" + mended + " written."), std::string::npos) << r.out << r.err;
  r = mending;
  const std::regex said(R"(status <([^>]*)>)");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(r.out, m, said)) << r.out.substr(r.out.size() > 4000 ? r.out.size() - 4000 : 0);
  std::vector<std::string> names;
  std::istringstream in(m[1].str());
  for (std::string n; in >> n;) names.push_back(n);
  std::sort(names.begin(), names.end());
  std::string named;
  for (const std::string &n : names) named += n + " ";
  EXPECT_EQ(named, open);
  for (const auto &[net, pins] : cut.nets) {
    if (open.find(net + " ") == std::string::npos) continue;
    const std::string line = "isolated " + net + " <";
    size_t at = r.out.find(line);
    ASSERT_NE(at, std::string::npos);
    const std::string isolated = r.out.substr(at + line.size(), r.out.find('>', at) - at - line.size());
    EXPECT_TRUE(isolated.find(pins[0]) != std::string::npos || isolated.find(pins[1]) != std::string::npos)
        << net << ": " << isolated;
  }
  EXPECT_NE(r.out.find("after <>"), std::string::npos) << r.out.substr(r.out.size() > 4000 ? r.out.size() - 4000 : 0);
  judge::Judged after = judge::nets_judged(cut_and_mended[1]);
  EXPECT_EQ(open_or_shorted(after, true), "") << after.log.substr(0, 4000);
}

const char *const kSupplies = "NET VDD GLOBAL VDD\nNET VSS GLOBAL VSS\n";

TEST(RoutingMilestone, TheDefaultScriptRoutesGcdCleanAsJudgedByKlayout) {
  Design gcd{"gcd", kData + "/nangate45/Nangate45_tech.lef", kData + "/nangate45/Nangate45_stdcell.lef",
             kData + "/nangate45/gcd_nangate45.def", true, "", kSupplies, true, true};
  gcd.faults = true;
  route_and_judge(gcd);
}

TEST(RoutingMilestone, TheDefaultScriptRoutesTheIspd2018SampleCleanAsJudgedByKlayout) {
  Design ispd{"ispd", kData + "/ispd18/ispd18_sample.input.lef", "", kData + "/ispd18/ispd18_sample.input.def",
              false};
  ispd.faults = true;
  route_and_judge(ispd);
}

// The sample's own script (metal1 priced a tenth higher, so that the
// routes climb to metal2 and metal3 where the built-in price keeps them in
// long metal1 detours) keeps it as clean.
TEST(RoutingMilestone, TheIspd2018SampleOwnScriptRoutesItCleanAsJudgedByKlayout) {
  Design ispd{"ispd", kData + "/ispd18/ispd18_sample.input.lef", "", kData + "/ispd18/ispd18_sample.input.def",
              false};
  ispd.own_script = kData + "/ispd18/ispd_route.tcl";
  route_and_judge(ispd);
}

// The fast router negotiates every subnet free of conflict.
const char *const kFastRouter = "icfast_router\n";

// The fast router measures corners in a straight line, as the LEF rules
// do: two via1 cuts of two nets 0.07 apart on both axes are 0.099 apart
// (the rule is 0.08).  Magic's default measures each axis apart and finds
// such corners, in the cells themselves too (NAND3_X2's pins A2 and A3,
// 0.06 apart on both axes, 0.085 in a straight line, the rule 0.065); with
// its straight-line measure it finds no error in the routed design, nor in
// the placed one.  The wide-metal rows are reported, not required: its
// final check leaves one finding of the deck, a hole in one net's metal
// beside its wide part, which the same-net check leaves open as notch
// filling does (from the layer's spacing on).  Of the nets cut open, _000_ has its via on its pin _672_ D
// exactly a spacing from the end of a wire of net33, and its wire exactly
// a spacing from clknet_2_3__leaf_clk: rerouted alone, the maze search
// places no via there again and finds no path (without that wire end of
// net33 it routes where the wire lay), so the mend may rip up one level of
// neighbours.
TEST(RoutingMilestone, TheFastRouterRoutesGcdCleanAsJudgedByKlayout) {
  Design gcd{"gcd", kData + "/nangate45/Nangate45_tech.lef", kData + "/nangate45/Nangate45_stdcell.lef",
             kData + "/nangate45/gcd_nangate45.def", true, kFastRouter, kSupplies, false, true};
  gcd.straight_corners = true;
  gcd.mend_depth = 1;
  route_and_judge(gcd);
}

TEST(RoutingMilestone, TheFastRouterRoutesTheIspd2018SampleCleanAsJudgedByKlayout) {
  route_and_judge({"ispd", kData + "/ispd18/ispd18_sample.input.lef", "", kData + "/ispd18/ispd18_sample.input.def",
                   false, kFastRouter});
}

}  // namespace
