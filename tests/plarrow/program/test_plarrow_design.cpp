// The global router's design input on edited copies of the fixture: bad
// feed cells, pins without ports, too few ports on the pin layers, feed
// models that do not fit the rows.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "plarrow_run.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

class PlarrowDesign : public ::testing::Test, public PlarrowRun {};

struct Edit {
  const char *file;  // "chip.lib", ...
  const char *from, *to;
};

struct DesignCase {
  const char *what;
  std::vector<Edit> edits;
  int status;
  std::vector<const char *> out, err;
};

const char kFeedPort[] = "  PORT F RECT (0.2 0) (0.4 0.2) LAYER M2\n";
const char kFatal[] =
    "\n\nFATAL errors exist in input\nYou are not running graphics.\nTurn on graphics to see the problem!\n";

const DesignCase kCases[] = {
    {"a feed pin of three ports",
     {{"chip.lib", kFeedPort, "  PORT F RECT (0.2 0) (0.4 0.2) LAYER M2\n  PORT F RECT (0.2 2) (0.4 2.2) LAYER M2\n"}},
     1, {},
     {"ERROR[cleanup_readcells]:Feedthru model pin:F of model:FEED\ndoes not have the proper number of ports (2).  "
      "It has 3.\nThis is fatal. Please edit feedthru cell:FEED in library.\n"}},
    {"a pin without plain ports",
     {{"chip.lib", "PIN VSS G\n", "PIN B I\n  PORT B RECT (1 1) (1.2 1.2) LAYER M2 INSULATOR\nPIN VSS G\n"}},
     1, {},
     {"ERROR[process_primary_ports]:Pin:B on model:INV not on a routing layer:unknown.\n",
      "ERROR[cleanup_readcells]:Model pin:B of model:INV does not have any valid ports.\n",
      "One or more pins do not have have valid ports.\nPlease verify that these ports have a least one\n"
      "geometry on a routing layer.\n",
      kFatal}},
    {"a port off the routing layers is moved to the first one",
     {{"chip.lib", "(0.6 1.4) LAYER M2", "(0.6 1.4) LAYER V1"}},
     1, {"Statistics:"},
     {"ERROR[process_primary_ports]:Pin:A port:A on model:INV not on a routing layer:V1.\n"}},
    {"one port on the pin layers in the whole design",
     {{"chip.par", "TOLK*pin_layers : M2", "TOLK*pin_layers : M3"},
      {"chip.ckt", "INSTANCE m1 MAC ( c I ) ( b O )\n", ""},
      {"chip.lib", "(0.6 1.4) LAYER M2", "(0.6 1.4) LAYER M3"}},
     1, {},
     {"ERROR[cleanup_readcells]:No port was found to exist on the designated pin", kFatal}},
    {"two ports on the pin layers",
     {{"chip.par", "TOLK*pin_layers : M2", "TOLK*pin_layers : M3"},
      {"chip.ckt", "INSTANCE m1 MAC ( c I ) ( b O )\n", ""},
      {"chip.lib", "(0.6 1.4) LAYER M2", "(0.6 1.4) LAYER M3"},
      {"chip.lib", "(1.8 3) LAYER M2", "(1.8 3) LAYER M3"}},
     0, {"layer:M3 pitch:1 offset:0\n", "Number of Standard Cells: 3\n"}, {}},
    {"a feed model named IC_OTC is never chosen",
     {{"chip.lib", "MODEL FEED TYPE FEED", "MODEL IC_OTC TYPE FEED"}},
     1, {},
     {"ERROR[cleanup_readcells]:Couldn't find a feed cell in design.\n"
      "This is fatal.  Please add feedcell to library.\n"}},
    {"a feed that does not fit the row is the closest fit, reported without over-the-cell routing",
     {{"chip.con", "ROW 0 10 20 14", "ROW 0 10 20 15"}, {"chip.par", "TOLK*iterations : 3", "TOLK*over_the_cell off"}},
     0, {},
     {"WARNING[find_feed]:No feed exactly matches row height:500000 for row:1.\n",
      "WARNING[find_feed]:   Closest fit is:FEED (400000).\n"}},
    {"with over-the-cell routing the closest fit is taken silently",
     {{"chip.con", "ROW 0 10 20 14", "ROW 0 10 20 15"}},
     0, {"Statistics:"}, {}},
    {"a design without rows stops at the placement of its cells",
     {{"chip.con", "ROWS 1\nROW 0 10 20 14\nENDROWS\n", ""}},
     1, {},
     {"ERROR[main]:No rows found in .con file.\nERROR[main]:If site information is present, make sure the\n",
      "ERROR[find_cost]:instance has improper row assignment:0 since numrows = 0\n",
      "ERROR[findcost]:FATAL ERRORS - MUST EXIT\n"}},
    {"a feed layer that no cell uses is free over the cells",
     {{"chip.par", "TOLK*iterations : 3", "TOLK*over_the_cell_feed_layer : M3 M2"}},
     0, {"[otc_init]:Over the cell layers:\nlayer : M3 pitch:1 offset:0\nlayer : M2 pitch:0.60000 offset:0\n",
         "Over the cell feedthru layer freedom:\n  M3 : unobstructed\n  M2 : obstructed\n"}, {}},
    {"a feed layer that only the feed cell uses",
     {{"chip.par", "TOLK*iterations : 3", "TOLK*over_the_cell_feed_layer : M3"},
      {"chip.lib", "(0.4 4) LAYER M2", "(0.4 4) LAYER M3"}},
     0, {"  M3 : unobstructed but obstructed in feedthru\n"}, {}},
};

TEST_F(PlarrowDesign, BadInputIsReportedWithItsModelAndPin) {
  std::map<std::string, std::string> originals;
  for (const char *f : {"chip.par", "chip.lib", "chip.ckt", "chip.con"}) originals[f] = file(f);
  for (const DesignCase &c : kCases) {
    SCOPED_TRACE(c.what);
    for (auto &[name, text] : originals) write(name, text);
    for (const Edit &e : c.edits) {
      std::string text = file(e.file);
      size_t at = text.find(e.from);
      ASSERT_NE(at, std::string::npos) << e.from;
      write(e.file, text.replace(at, std::string(e.from).size(), e.to));
    }
    auto r = plarrow({"-n", "chip"});
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    for (const char *text : c.out) EXPECT_THAT(r.out, HasSubstr(text));
    for (const char *text : c.err) EXPECT_THAT(r.err, HasSubstr(text));
  }
}

// A cell 2 wide and 4 tall whose input pins P01, P02, ... have the given
// numbers of ports on M2, each 0.4 wide at x 0.8 and `step` tall, stacked
// from y 0.1 one `step` and a gap of 0.05 apart: the ports of all pins
// share one column.
std::string pin_name(size_t p) {
  char name[24];
  snprintf(name, sizeof name, "P%02zu", p + 1);
  return name;
}

std::string column_cell(const std::vector<int> &ports, double step) {
  std::string model = "MODEL COLS TYPE STANDARD\nVERSION v0\nBOUNDARY (0 0) (0 4) (2 4) (2 0)\n";
  char line[160];
  for (size_t p = 0; p < ports.size(); p++) {
    model += "PIN " + pin_name(p) + " I\n";
    for (int j = 0; j < ports[p]; j++) {
      double y = 0.1 + j * (step + 0.05);
      snprintf(line, sizeof line, "  PORT %s RECT (0.8 %.2f) (1.2 %.2f) LAYER M2\n", pin_name(p).c_str(), y, y + step);
      model += line;
    }
  }
  return model + "ENDVERSION\nENDMODEL\n";
}

// Where ports of the signal pins share a column, every combination of one
// port per pin is scored and the best kept: three pins of fifteen ports
// take their ports nearest the centre line (at y 2); more than twenty pins
// are warned of; a pin alone in its columns keeps one port.  Without
// over-the-cell routing no column is chosen, and a pin keeps fifteen of
// its seventeen ports.  The probe lists the shapes the usable ports stand
// for (the kept port, whose access ports or edge copies are offered in its
// place) and the combinations scored.
TEST_F(PlarrowDesign, PortsSharingAColumnAreChosenOnePerPin) {
  struct ColumnCase {
    const char *what;
    std::vector<int> ports;  // per pin
    double step;
    const char *parameters;
    long combinations;
    std::vector<int> usable;  // per pin
    double chosen_y;          // lower edge of every pin's one usable port, -1 when not checked
    std::vector<const char *> err, not_err;
  };
  const char *kNoSpace = "ERROR[process_model_pins]:Not enough space to assign pins for model:COLS\n";
  const char *kWarning =
      "WARNING[process_model_pins]:Model COLS has 21 pins.\nAre you sure it is a standard cell?\n"
      "WARNING[process_model_pins]:This may take awhile...\n\n";
  std::vector<int> many(21, 1);
  many[0] = 3;
  const ColumnCase cases[] = {
      {"three pins of fifteen ports", {15, 15, 15}, 0.2, "", 3375, {1, 1, 1}, 1.85, {kNoSpace}, {"awhile"}},
      {"twenty-one pins in one column", many, 0.1, "", 3, std::vector<int>(21, 1), -1, {kNoSpace, kWarning}, {}},
      {"twenty pins are not warned of", std::vector<int>(20, 1), 0.1, "", 0, std::vector<int>(20, 1), -1, {},
       {"awhile"}},
      {"one pin of three ports", {3}, 0.2, "", 0, {1}, 0.1, {}, {"process_model_pins"}},
      {"seventeen ports without over-the-cell routing", {17}, 0.15, "TOLK*over_the_cell off\n", 0, {15}, -1, {},
       {"process_model_pins"}},
  };
  const std::string lib = file("chip.lib"), ckt = file("chip.ckt"), par = file("chip.par");
  write("chip.pl1", file("chip.pl1") + "u9 COLS 14 10 16 14 0 1\n");
  for (const ColumnCase &c : cases) {
    SCOPED_TRACE(c.what);
    std::string l = lib;
    write("chip.lib", l.insert(l.rfind("ENDLIBRARY"), column_cell(c.ports, c.step)));
    std::string instance = "INSTANCE u9 COLS";
    for (size_t p = 0; p < c.ports.size(); p++) instance += " ( n" + std::to_string(p) + " " + pin_name(p) + " )";
    std::string k = ckt;
    write("chip.ckt", k.insert(k.find("ENDCIRCUIT"), instance + "\n"));
    write("chip.par", par + c.parameters + "TOLK*script : s.tcl\n");
    write("s.tcl", "load " PORT_PROBE " Portprobe\nputs \"combinations [probe_combinations]\"\n"
                   "set f [open ports.txt w]; puts -nonewline $f [probe_port_origins]; close $f\n");
    auto r = plarrow({"-n", "chip"});
    EXPECT_THAT(r.out, HasSubstr("combinations " + std::to_string(c.combinations) + "\n")) << r.err;
    for (const char *text : c.err) EXPECT_THAT(r.err, HasSubstr(text));
    for (const char *text : c.not_err) EXPECT_THAT(r.err, Not(HasSubstr(text)));
    std::map<std::string, std::set<std::string>> usable;  // the shapes the usable ports stand for
    std::istringstream in(file("ports.txt"));
    for (std::string line; std::getline(in, line);) {
      std::istringstream w(line);
      std::string model, pin, layer, on_pin_layer;
      double x1, y1;
      w >> model >> pin >> layer >> on_pin_layer >> x1 >> y1;
      if (model != "COLS" || pin.rfind("IC_OTC.F", 0) == 0) continue;  // the cell's feed pins choose no column
      usable[pin].insert(line);
      if (c.chosen_y >= 0) {
        EXPECT_NEAR(y1, c.chosen_y, 1e-6) << line;
      }
    }
    for (size_t p = 0; p < c.ports.size(); p++) EXPECT_EQ(usable[pin_name(p)].size(), c.usable[p]) << pin_name(p);
  }
}

// The free over-the-cell feed positions of a row on M2 come from the ports
// of its cells where they are placed and as they are oriented (grid mode:
// pitch 0.6 from half a pitch, each open stretch narrowed by the spacing and
// half the width, by the offset at the row's ends).
// The inverter's ports span x 0.2..0.6 and 1.0..1.2 of its 2 wide outline;
// three of them sit side by side from x 0, the middle one as placed or
// mirrored.  The search is reported in chip.dfeeds.
TEST_F(PlarrowDesign, OverTheCellFeedsOfARowFollowItsCellsPlacement) {
  std::string lib = file("chip.lib");
  lib.replace(lib.find("(1.4 1) (1.8 3)"), 15, "(1.0 1) (1.2 3)");
  write("chip.lib", lib);
  // The row search alone: without otc_feed the cells get no feed pins of
  // their own on M2, which no row search meets in a run (it looks at the
  // layers free over the cells only).
  add_parameters("TOLK*debug_otc_feeds\nTOLK*otc_feed off\nTOLK*script : s.tcl\n");
  struct Case {
    int middle_orient;
    const char *positions;
  };
  const Case cases[] = {{0, "1.5 3.9 5.7"}, {2, "1.5 2.1 5.7"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.middle_orient);
    write("s.tcl", "load " PORT_PROBE " Portprobe\n"
                   "probe_place u1 1 12 0 1\nprobe_place u2 3 12 " + std::to_string(c.middle_orient) +
                   " 1\nprobe_place u3 5 12 0 1\nputs \"feeds [probe_otc_feeds M2 1]\"\n");
    auto r = plarrow({"-n", "chip"});
    EXPECT_EQ(r.status, 0) << r.err;  // an offset not given is no error
    size_t at = r.out.find("\nfeeds ");
    ASSERT_NE(at, std::string::npos) << r.out << r.err;
    std::istringstream got(r.out.substr(at + 7, r.out.find('\n', at + 1) - at - 7)), want(c.positions);
    std::vector<double> g, w;
    for (double x; got >> x;) g.push_back(x);
    for (double x; want >> x;) w.push_back(x);
    ASSERT_EQ(g.size(), w.size()) << r.out.substr(at);
    for (size_t i = 0; i < g.size(); i++) EXPECT_NEAR(g[i], w[i], 1e-6);
    // The report of the search: the row, the grid positions, the open
    // stretches as found and as narrowed.
    EXPECT_THAT(file("chip.dfeeds"), HasSubstr("ROW:1 BOUNDARY: 0,10 6,14  (0 0) (6 4)\nLAYER: M2\n"
                                               "Possible grid positions:\n   0.30000  (0.30000)\n"));
    EXPECT_THAT(file("chip.dfeeds"), HasSubstr("Open areas           Adjusted for spacing:\n"
                                               "        0  0.20000   (       0  0.20000) ->0.20000 "));
  }
}

// Prerouted metal on a feed layer hides the over-the-cell feed positions
// under it and within the layer's spacing (0.2) of it: a feed 0.2 wide at
// 5.7 keeps clear of a stripe ending at 5.4, not of one ending at 5.45.
// Metal on another layer hides nothing.  A via's M2 pad (via23 at 4.2:
// x 4.1..4.4) is such metal too.
TEST_F(PlarrowDesign, OverTheCellFeedsKeepClearOfPreroutedMetalOnTheirLayer) {
  std::string lib = file("chip.lib");
  lib.replace(lib.find("(1.4 1) (1.8 3)"), 15, "(1.0 1) (1.2 3)");
  write("chip.lib", lib);
  add_parameters("TOLK*otc_feed off\nTOLK*script : s.tcl\n");
  write("s.tcl", "load " PORT_PROBE " Portprobe\nprobe_place u1 1 12 0 1\nprobe_place u2 3 12 0 1\n"
                 "probe_place u3 5 12 0 1\nputs \"feeds [probe_otc_feeds M2 1]\"\n");
  struct Case {
    const char *stripe, *positions;
  };
  const Case cases[] = {
      {"RECT M2 (3.8 9) (4 15)", "1.50000 5.70000"},
      {"RECT M2 (5.15 9) (5.45 15)", "1.50000 3.90000"},
      {"RECT M2 (5.1 9) (5.4 15)", "1.50000 3.90000 5.70000"},
      {"RECT M3 (3.8 9) (4 15)", "1.50000 3.90000 5.70000"},
      {"VIA via23 (4.2 12)", "1.50000 5.70000"},
  };
  const std::string con = file("chip.con");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.stripe);
    write("chip.con", con + "NET a FIXED_ROUTING\n  " + c.stripe + "\n");
    auto r = plarrow({"-n", "chip"});
    EXPECT_EQ(r.status, 0) << r.err;
    const size_t at = r.out.find("\nfeeds ");
    ASSERT_NE(at, std::string::npos) << r.out << r.err;
    EXPECT_EQ(r.out.substr(at + 7, r.out.find('\n', at + 1) - at - 7), c.positions);
  }
}

// A feed cell whose feed port lies on a via's pad (or within the spacing
// of it) changes places with the nearest neighbour that frees it, the two
// keeping the span they shared: the feed cell 0.6 wide at x 6..6.6 (port
// 6.2..6.4) beside the inverters at 0..6.  Another pad where the first
// exchange would put it sends it one cell further; a pad elsewhere moves
// nothing.  Two feed cells beside each other on one pad (f2, f3 at
// 6.6..7.8 between f1 and u3 at 8..10): f3 passes u3, and then f2 can too
// (before, f3's place kept f2 on the pad, f1 is passed by neither).
TEST_F(PlarrowDesign, AFeedCellOnAViaPadChangesPlacesWithItsNeighbour) {
  add_parameters("TOLK*otc_feed off\nTOLK*script : s.tcl\n");
  struct Case {
    const char *vias;
    const char *u3, *feeds;
    std::vector<std::pair<std::string, double>> cells;
  };
  const Case cases[] = {
      {"  VIA via23 (6.3 14)\n", "5", "6.3", {{"u1", 1}, {"u2", 3}, {"f1", 4.3}, {"u3", 5.6}}},
      {"  VIA via23 (6.3 14)\n  VIA via23 (4.3 14)\n", "5", "6.3",
       {{"u1", 1}, {"f1", 2.3}, {"u2", 3.6}, {"u3", 5.6}}},
      {"  VIA via23 (15 14)\n", "5", "6.3", {{"u1", 1}, {"u2", 3}, {"u3", 5}, {"f1", 6.3}}},
      {"  VIA via23 (7.2 14)\n", "9", "6.3 6.9 7.5",
       {{"u1", 1}, {"u2", 3}, {"f1", 6.3}, {"u3", 7.6}, {"f2", 8.9}, {"f3", 9.7}}},
  };
  const std::string con = file("chip.con");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.vias);
    write("s.tcl", std::string("load " PORT_PROBE " Portprobe\nprobe_place u1 1 12 0 1\nprobe_place u2 3 12 0 1\n"
                               "probe_place u3 ") +
                       c.u3 + " 12 0 1\nputs \"cells [probe_feed_slide " + c.feeds + "]end\"\n");
    write("chip.con", con + "NET a FIXED_ROUTING\n" + c.vias);
    auto r = plarrow({"-n", "chip"});
    EXPECT_EQ(r.status, 0) << r.err;
    const size_t at = r.out.find("\ncells ");
    ASSERT_NE(at, std::string::npos) << r.out << r.err;
    std::istringstream got(r.out.substr(at + 7, r.out.find("end", at) - at - 7));
    std::vector<std::pair<std::string, double>> cells;
    std::string name;
    for (double x; got >> name >> x;) cells.emplace_back(name, x);
    ASSERT_EQ(cells.size(), c.cells.size()) << r.out.substr(at);
    for (size_t i = 0; i < cells.size(); i++) {
      EXPECT_EQ(cells[i].first, c.cells[i].first);
      EXPECT_NEAR(cells[i].second, c.cells[i].second, 1e-6) << cells[i].first;
    }
  }
}

// A port shape the router cannot use gives way to one of its secondary
// shapes: a signal's port off the pin layers takes its first shape on a
// pin layer (a rectangle or a polygon), else, off the routing layers, its
// last shape on a routing layer; a conductor port is not offered at all.  A freeway pin keeps only the stretches of
// its shapes five pitches long (M2's pitch is 0.6), each a port of its own;
// with none it is an ordinary pin again.  The freeway mark is the
// library's FREEWAY attribute; a HIGHWAY pin is an ordinary pin.  The probe lists the usable ports
// of the inverter's pin A, each "LAYER x y ..." from its lower left corner.
TEST_F(PlarrowDesign, UnusablePortShapesGiveWayToSecondaryShapes) {
  struct Case {
    const char *what, *pin;
    std::vector<std::string> ports;
  };
  const Case cases[] = {
      {"a cut-layer port takes its pin-layer rectangle",
       "PIN A I\n  PORT A RECT (0.2 1) (0.6 1.4) LAYER V1 RECT (0.3 0.5) (0.5 2.5) LAYER M3 RECT (0.2 1) (0.4 3) "
       "LAYER M2\n",
       {"M2 0.20000 1 0.20000 3 0.40000 3 0.40000 1"}},
      {"a cut-layer port takes its pin-layer polygon",
       "PIN A I\n  PORT A RECT (0.2 1) (0.6 1.4) LAYER V1 BOUNDARY (0.2 1) (0.2 3) (0.4 3) (0.4 1.4) (0.8 1.4) "
       "(0.8 1) LAYER M2\n",
       {"M2 0.20000 1 0.20000 3 0.40000 3 0.40000 1.40000 0.80000 1.40000 0.80000 1"}},
      {"without a pin-layer shape the last routing-layer one",
       "PIN A I\n  PORT A RECT (0.2 1) (0.6 1.4) LAYER V1 RECT (0.3 0.5) (0.5 2.5) LAYER M3 RECT (0.2 1) (0.4 3) "
       "LAYER M1\n",
       {"M1 0.20000 1 0.20000 3 0.40000 3 0.40000 1"}},
      {"a routing-layer port keeps its shape without a pin-layer one",
       "PIN A I\n  PORT A RECT (0.2 1) (0.6 1.4) LAYER M3 RECT (0.2 1) (0.4 3) LAYER M1\n",
       {"M3 0.20000 1 0.20000 1.40000 0.60000 1.40000 0.60000 1"}},
      {"a conductor port is never offered",
       "PIN A I\n  CONDUCTOR A RECT (0.2 2) (0.6 2.4) LAYER M2\n  PORT A RECT (0.2 1) (0.6 1.4) LAYER M2\n",
       {"M2 0.20000 1 0.20000 1.40000 0.60000 1.40000 0.60000 1"}},
      {"a freeway pin keeps its long stretches",
       "PIN A I FREEWAY\n  PORT A RECT (0.2 0.2) (0.4 3.8) LAYER M2 RECT (0.8 1) (1 1.5) LAYER M2 BOUNDARY (1 0.2) "
       "(1 0.4) (1.3 0.4) (1.3 3.6) (1.5 3.6) (1.5 0.2) LAYER M2\n",  // cut into a short foot and a long leg
       {"M2 1.30000 0.40000 1.30000 3.60000 1.50000 3.60000 1.50000 0.40000",
        "M2 0.20000 0.20000 0.20000 3.80000 0.40000 3.80000 0.40000 0.20000"}},
      {"a highway pin is no freeway pin",
       "PIN A I HIGHWAY\n  PORT A RECT (0.8 1) (1 1.5) LAYER M2 RECT (0.2 0.2) (0.4 3.8) LAYER M2 BOUNDARY (1 0.2) "
       "(1 0.4) (1.3 0.4) (1.3 3.6) (1.5 3.6) (1.5 0.2) LAYER M2\n",
       {"M2 0.80000 1 0.80000 1.50000 1 1.50000 1 1"}},
      {"a freeway pin without long stretches is an ordinary pin",
       "PIN A I FREEWAY\n  PORT A RECT (0.2 1) (0.6 1.4) LAYER M2\n",
       {"M2 0.20000 1 0.20000 1.40000 0.60000 1.40000 0.60000 1"}},
  };
  const std::string lib = file("chip.lib"), par = file("chip.par");
  const std::string kPinA = "PIN A I\n  PORT A RECT (0.2 1) (0.6 1.4) LAYER M2\n";
  // The shapes as chosen, before the access ports on the cell edges take
  // their place.
  write("chip.par", par + "TOLK*process_model_pins off\nTOLK*script : s.tcl\n");
  write("s.tcl", "load " PORT_PROBE " Portprobe\nset f [open ports.txt w]; puts -nonewline $f [probe_ports]; close $f\n"
                 "puts \"index [probe_index]\"\n");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::string l = lib;
    ASSERT_NE(l.find(kPinA), std::string::npos);
    write("chip.lib", l.replace(l.find(kPinA), kPinA.size(), c.pin));
    auto r = plarrow({"-n", "chip"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.err, Not(HasSubstr("routing layer"))) << r.err;
    std::vector<std::string> got;
    std::istringstream in(file("ports.txt"));
    for (std::string line; std::getline(in, line);)
      if (line.rfind("INV A ", 0) == 0) got.push_back(line.substr(6, 2) + line.substr(10));  // less PINLAYER
    EXPECT_EQ(got, c.ports);
    EXPECT_THAT(r.out, HasSubstr("\nindex 4 0\n"));  // every instance filed at its place in the array
  }
}

// A signal pin's port off the inverter's edges (A at x 0.2..0.6, y 1..1.4 of
// its 2 x 4 outline, on the vertical pin layer M2 of width 0.2) is reached
// over the free column above and below it: an access port one width tall
// centred on each edge over the column, the shape itself no longer offered.
// Another pin's shape in the column closes it, one of its further shapes as
// well (the pin's own do not); with neither edge reached the port is copied
// onto the nearer edge (mid-height to the bottom), with a warning outside
// over-the-cell routing, and in side-pin mode the cell is widened by the
// feed cell on the nearer side.  The probe lists the usable
// ports of pins A and B from the outline's lower left corner.
TEST_F(PlarrowDesign, SignalPortsAreReachedFromTheCellEdges) {
  struct Case {
    const char *what, *pins, *parameters;
    std::vector<std::string> ports;
    std::vector<const char *> err, not_err;
  };
  const std::string kTopA = "A M2 0.20000 3.90000 0.20000 4.10000 0.60000 4.10000 0.60000 3.90000";
  const std::string kBottomA = "A M2 0.20000 -0.10000 0.20000 0.10000 0.60000 0.10000 0.60000 -0.10000";
  const std::string kMovedA = "A M2 0.20000 -0.20000 0.20000 0.20000 0.60000 0.20000 0.60000 -0.20000";
  const std::string kTopB = "B M2 0.30000 3.90000 0.30000 4.10000 0.50000 4.10000 0.50000 3.90000";
  const char *kPinA = "PIN A I\n  PORT A RECT (0.2 1) (0.6 1.4) LAYER M2\n";
  const char *kAbove = "PIN A I\n  PORT A RECT (0.2 1) (0.6 1.4) LAYER M2\nPIN B I\n  PORT B RECT (0.3 2) (0.5 2.4) LAYER M2\n";
  const char *kBoxedIn =
      "PIN A I\n  PORT A RECT (0.2 1) (0.6 1.4) LAYER M2\nPIN B I\n  PORT B RECT (0.3 2) (0.5 2.4) LAYER M2\n"
      "PIN C I\n  PORT C RECT (0.3 0.3) (0.5 0.6) LAYER M2\n";
  const char *kNoAccess = "WARNING[process_model_pins]:No pin access for pin:A of model:INV\n"
                          "WARNING[process_model_pins]:This will cause poor detailed-routing performance.\n";
  const char *kCorrected = "WARNING[init_pin]:Port:A in model:INV not on model boundary for stdcell mode. Correcting...\n";
  const Case cases[] = {
      {"both edges over the port's span", kPinA, "", {kTopA, kBottomA}, {}, {"No pin access", "init_pin"}},
      {"a shape above closes the top", kAbove, "",
       {kBottomA, kTopB}, {}, {"No pin access"}},
      {"another pin's further shape closes the top", "PIN A I\n  PORT A RECT (0.2 1) (0.6 1.4) LAYER M2\n"
       "PIN B I\n  PORT B RECT (1 1.8) (1.2 2.2) RECT (0.3 2) (0.5 2.4) LAYER M2\n", "",
       {kBottomA, "B M2 1 3.90000 1 4.10000 1.20000 4.10000 1.20000 3.90000",
        "B M2 1 -0.10000 1 0.10000 1.20000 0.10000 1.20000 -0.10000"}, {}, {"No pin access"}},
      {"the pin's own further shape does not", "PIN A I\n  PORT A RECT (0.2 1) (0.6 1.4) RECT (0.3 2) (0.5 2.4) LAYER M2\n",
       "", {kTopA, kBottomA}, {}, {"No pin access"}},
      {"boxed in: copied onto the nearer edge", kBoxedIn, "", {kMovedA, kTopB}, {kNoAccess}, {"init_pin", "expanded"}},
      {"without the column check every column is free", kBoxedIn, "TOLK*check_pin_access off\n",
       {kTopA, kBottomA, kTopB, "B M2 0.30000 -0.10000 0.30000 0.10000 0.50000 0.10000 0.50000 -0.10000"}, {},
       {"No pin access"}},
      {"without over-the-cell routing off-edge ports are copied, mid-height to the bottom, shapes out of use not",
       "PIN A I\n  PORT A RECT (0.2 1) (0.6 1.4) LAYER M2\n  PORT A RECT (0.2 2) (0.6 2.4) LAYER V1\n"
       "PIN B I\n  PORT B RECT (1 1.8) (1.2 2.2) LAYER M2\n",
       "TOLK*over_the_cell off\n", {kMovedA, "B M2 1 -0.20000 1 0.20000 1.20000 0.20000 1.20000 -0.20000"},
       {kCorrected}, {"No pin access"}},
      {"without the model pin processing the ports stay", kPinA, "TOLK*process_model_pins off\n",
       {"A M2 0.20000 1 0.20000 1.40000 0.60000 1.40000 0.60000 1"}, {}, {"init_pin"}},
      {"side-pin mode widens the cell on the nearer side", kBoxedIn, "TOLK*fix_side_pin_access\n",
       {"A M2 0.80000 -0.20000 0.80000 0.20000 1.20000 0.20000 1.20000 -0.20000",
        "B M2 0.90000 3.90000 0.90000 4.10000 1.10000 4.10000 1.10000 3.90000"},
       {kNoAccess, "WARNING[process_model_pins]:Model INV expanded to accommodate side access pins.\n"}, {}},
  };
  const std::string lib = file("chip.lib"), par = file("chip.par");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::string l = lib;
    write("chip.lib", l.replace(l.find(kPinA), std::strlen(kPinA), c.pins));
    write("chip.par", par + c.parameters + "TOLK*script : s.tcl\n");
    write("s.tcl", "load " PORT_PROBE " Portprobe\nset f [open ports.txt w]; puts -nonewline $f [probe_ports]; close $f\n");
    auto r = plarrow({"-n", "chip"});
    std::vector<std::string> got;
    std::istringstream in(file("ports.txt"));
    for (std::string line; std::getline(in, line);)
      if (line.rfind("INV A ", 0) == 0 || line.rfind("INV B ", 0) == 0)
        got.push_back(line.substr(4, 5) + line.substr(11));  // less the model and PINLAYER
    EXPECT_EQ(got, c.ports) << r.err;
    for (const char *text : c.err) EXPECT_THAT(r.err, HasSubstr(text));
    for (const char *text : c.not_err) EXPECT_THAT(r.err, Not(HasSubstr(text)));
  }
  // The correction warnings fall silent after the 99th: a cell of 101 pins
  // off its edges, ahead of the inverter in name order.
  std::string l = lib, ckt = file("chip.ckt"), instance = "INSTANCE u9 COLS";
  write("chip.lib", l.insert(l.rfind("ENDLIBRARY"), column_cell(std::vector<int>(101, 1), 0.01)));
  for (size_t p = 0; p < 101; p++) instance += " ( n" + std::to_string(p) + " " + pin_name(p) + " )";
  write("chip.ckt", ckt.insert(ckt.find("ENDCIRCUIT"), instance + "\n"));
  write("chip.pl1", file("chip.pl1") + "u9 COLS 14 10 16 14 0 1\n");
  write("chip.par", par + "TOLK*over_the_cell off\n");
  auto r = plarrow({"-n", "chip"});
  size_t warnings = 0;
  for (size_t at = r.err.find("not on model boundary"); at != std::string::npos;
       at = r.err.find("not on model boundary", at + 1))
    warnings++;
  EXPECT_EQ(warnings, 99u);
  EXPECT_THAT(r.err, HasSubstr("Port:P99 in model:COLS not on model boundary for stdcell mode. Correcting...\n"
                               "WARNING[init_pin]:Too many boundary warnings. Now silent.\n"));
}

}  // namespace
