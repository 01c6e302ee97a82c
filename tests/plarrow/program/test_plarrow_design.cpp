// The global router's design input on edited copies of the fixture: bad
// feed cells, pins without ports, too few ports on the pin layers, feed
// models that do not fit the rows.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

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
    {"a design without rows skips the feed cells",
     {{"chip.con", "ROWS 1\nROW 0 10 20 14\nENDROWS\n", ""}},
     1, {"Feed Percentage: N/A (no row-based cells present)\n",
         "Average Row Separation: N/A (no row-based cells present)\n"},
     {"ERROR[main]:No rows found in .con file.\nERROR[main]:If site information is present, make sure the\n"}},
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

}  // namespace
