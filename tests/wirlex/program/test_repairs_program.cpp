// The router program's repairs and hand editing on the chip design: the
// netlist contraction of a net cut in two pieces with a feedthrough cell
// on one of them, the clean-up in memory and in files, and the words of
// icedit with the edit commands it opens.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "command_table.h"

namespace {

// A feedthrough cell f1 (its pin F of feed type on M2) placed at a position.
void add_feed_cell(const ztest::TempDir &dir, const char *place) {
  std::string lib = ztest::read_file(dir.file("chip.lib"));
  lib.insert(lib.find("ENDLIBRARY"),
             "MODEL FEED TYPE STANDARD\nVERSION v0\nBOUNDARY (0 0) (0 4) (1 4) (1 0)\nPIN F F\n"
             "  PORT F RECT (0.4 0) (0.6 4) LAYER M2\nENDVERSION\nENDMODEL\n");
  ztest::write_file(dir.file("chip.lib"), lib);
  ztest::write_file(dir.file("chip.pl1"), ztest::read_file(dir.file("chip.pl1")) + "f1 FEED " + place + " 0 1\n");
}

// chip with its net b cut into b:1 and b:2, and the feedthrough cell on b:2.
void cut_net_b(const ztest::TempDir &dir) {
  add_feed_cell(dir, "7 0 8 4");
  ztest::write_file(dir.file("chip.ckt"),
                    "CIRCUIT chip\nINSTANCE u1 INV ( a Z ) ( b:1 A )\nINSTANCE u2 INV ( a A ) ( d Z )\n"
                    "INSTANCE u3 INV ( d A ) ( c Z ) ( e VDD )\nINSTANCE m1 MAC ( c I ) ( b:2 O )\n"
                    "INSTANCE f1 FEED ( b:2 F )\nENDCIRCUIT\n");
}

TEST_F(CommandTable, ContractionWithFeedsTakenOut) {
  cut_net_b(dir);
  run_rows("chip", {
      {"list [icnet number] [icnet nummega] [icnetlist is]", "=0<6 5 1>\n"},
      {"icnet mega -names b", "=0<b b>\n"},
      {"icgeometry intersect LAYER M2 {7 0 8 4}", "=0<{LAYER M2 {7.40000 0 7.60000 4} FEED PIN NET 6}>\n"},
      {"icnetlist contract -no_retain_feeds", "=0<>\n"},
      // The feed's metal, now routing that reaches no pin, is cleaned away.
      {"icgeometry intersect LAYER M2 {7 0 8 4}", "=0<>\n"},
      {"list [icnet number] [icnetlist state] [icnet megaindex b] [icnet meganame b]", "=0<5 1 2 b>\n"},
      // The feed pin left the net and its cell; the pieces' pins are b's.
      {"icnet pins b", "=0<{u1 A} {m1 O}>\n"},
      {"icinstance pins f1", "=0<>\n"},
      {"icnet mega -names b", "=0<b b>\n"},
      {"icnetlist contract", "ERROR[icnetlist]:netlist is already in a contracted state.\n=1<>\n"},
  });
}

TEST_F(CommandTable, ContractionWithFeedsRetained) {
  cut_net_b(dir);
  run_rows("chip", {
      {"icnetlist contract -retain_feeds", "=0<>\n"},
      {"icnet pins b", "=0<{u1 A} {f1 F} {m1 O}>\n"},
      {"icinstance pins f1", "=0<{F b}>\n"},
  });
}

// Without the clean-up the feeds stay the net's pins; the state says so
// and a second contraction is refused.
TEST_F(CommandTable, ContractionWithoutCleaning) {
  cut_net_b(dir);
  run_rows("chip", {
      {"icnetlist contract -noclean", "=0<>\n"},
      {"list [icnetlist state] [icnet pins b]", "=0<1 {{u1 A} {f1 F} {m1 O}}>\n"},
      {"icgeometry intersect LAYER M2 {7 0 8 4}", "=0<{LAYER M2 {7.40000 0 7.60000 4} FEED PIN NET 2}>\n"},
      {"icnetlist contract -noclean", "ERROR[icnetlist]:netlist is already in a contracted state.\n=1<>\n"},
  });
}

// The feed cell beside the net's way: routed, its pin hangs on a stub of
// its own, which the fix takes away with the pin.
TEST_F(CommandTable, DanglingFeedPin) {
  add_feed_cell(dir, "20 -4 21 0");
  std::string ckt = ztest::read_file(dir.file("chip.ckt"));
  ckt.insert(ckt.find("ENDCIRCUIT"), "INSTANCE f1 FEED ( b F )\n");
  ztest::write_file(dir.file("chip.ckt"), ckt);
  run_rows("chip", {
      // The first check assigns the pins, which prints the net box note.
      {"icdangling checkall",
       "\nNet routing constrained to be within bounding of the net's pins expanded by 15\ntrack pitches.  Use the "
       "iccost bbox command to change the bounding box or use\niccost bbox inf to remove the bounding box "
       "constraint.\n\n=0<>\n"},
      {"icmaze_prerouter; icnet pins b", "[icmaze_prerouter]:max_attempts:200 keep_conflicts:0\n=0<{f1 F} {m1 O} {u1 A}>\n"},
      {"list [icdangling check b] [icdangling check c] [icdangling checkall]", "=0<1 0 2>\n"},
      {"icdangling fix b", "=0<>\n"},
      {"list [icdangling check b] [icdangling checkall] [icnet pins b] [icinstance pins f1]",
       "=0<0 {} {{m1 O} {u1 A}} {}>\n"},
      {"icdangling fixall", "=0<>\n"},
      {"icdangling bogus", "=0<>\n"},
      {"icdangling check", "ERROR[icdangling]:Not enough arguments to icdangling check command.\n=1<>\n"},
      {"icdangling fix b c", "ERROR[icdangling]:Not enough arguments to icdangling fix command.\n=1<>\n"},
      {"icdangling check 99", "ERROR[icdangling]:Net index is out of bounds:99\n=1<>\n"},
      {"icdangling check nosuch", "ERROR[icdangling]:Could not find net:nosuch\n=1<>\n"},
  });
}

TEST_F(CommandTable, HandEditing) {
  run_rows("chip", {
      {"icedit start", "=0<icedit1>\n"},
      {"icedit start", "ERROR[icedit]:Another previous pin has not been completed.\n=1<>\n"},
      {"icedit1 boundary {0 0 1 0 1 1}", "ERROR[icedit1]:Layer must be set before adding boundary.\n=1<>\n"},
      {"icedit1 end", "ERROR[icedit1]:Net was not specified.\n=1<>\n"},
      {"icedit1 net nosuch", "ERROR[icedit1]:Could not find net:nosuch\n=1<>\n"},
      {"icedit1 net 99", "ERROR[icedit1]:Net index is out of bounds:99\n=1<>\n"},
      {"icedit1 layer 99", "ERROR[icedit1]:Layer:99 out of bounds:99\n=1<>\n"},
      {"icedit1 layer V1", "ERROR[icedit1]:Layer is not a routing layer:2\n=1<>\n"},
      {"icedit1 net c", "=0<>\n"},
      {"icedit1 layer M1", "=0<>\n"},
      {"icedit1 rect {0 0 1}", "ERROR[icedit1]:Wrong number of points specified.\n=1<>\n"},
      {"icedit1 boundary {0 0 1 0 1 1}", "ERROR[icedit1]:Number of points must be even.\n=1<>\n"},
      {"icedit1 path {0 0 1 0 1 1}", "ERROR[icedit1]:Number of points must be even.\n=1<>\n"},
      {"icedit1 path -width", "ERROR[icedit1]:Missing argument to the -width option.\n=1<>\n"},
      {"icedit1 bogus", "ERROR[icedit1]:Unknown options to icedit1\n=1<>\n"},
      {"icedit1 rect {5.4 2.1 5.6 3.5}", "=0<>\n"},
      {"icedit1 path -width 0.2 {5.5 3.4 6.5 3.4} {6.4 3.4 6.4 3.9}", "=0<>\n"},
      {"icedit1 end", "=0<>\n"},
      {"info commands icedit1", "=0<>\n"},
      // An edit ended without geometry is reported, and ended.
      {"icedit start", "=0<icedit2>\n"},
      {"icedit2 net c", "=0<>\n"},
      {"icedit2 end", "ERROR[icedit]:No geometry information supplied.\n=1<>\n"},
      {"icedit start", "=0<icedit3>\n"},
      {"icedit bogus", "ERROR[icedit]:Unknown or unspecified option to icedit\n=1<>\n"},
      {"icedit addvia c 8.5 3.8 nosuch", "ERROR[icedit]:No via named nosuch is defined.\n=1<>\n"},
      {"icedit addvia nosuch 8.5 3.8 via12", "ERROR[icedit]:Could not find net:nosuch\n=1<>\n"},
      {"icedit addvia c 6.4 3.8 via12", "=0<>\n"},
      {"icrestore -database -mapped", "=0<>\n"},
  });
  // No scratch directory is left behind.
  EXPECT_EQ(ztest::run({"/bin/sh", "-c", "ls -d cleanmap.* 2>/dev/null"}, {}, dir.path()).out, "");
}

}  // namespace

namespace {

// The rules deck's area and enclosed-area rules, from a copy of Nangate45's
// LEF with AREA 0.05 and MINENCLOSEDAREA 0.2 on metal1: a ring whose hole
// is 0.185 is found, one whose hole is 0.865 is not, and a piece of 0.014
// is below the area.
TEST(RulesDeck, AreaAndHolesFromTheLef) {
  ztest::RunResult which = ztest::run({"/bin/sh", "-c", "command -v klayout"});
  if (which.status != 0) GTEST_SKIP() << "klayout is not installed";
  ztest::TempDir dir;
  const std::string data = std::string(TEST_DATA_DIR) + "/nangate45/";
  std::string lef = ztest::read_file(data + "Nangate45_tech.lef");
  const size_t at = lef.find("\n", lef.find("WIDTH", lef.find("LAYER metal1\n")));
  lef.insert(at + 1, "  AREA 0.05 ;\n  MINENCLOSEDAREA 0.2 ;\n");
  ztest::write_file(dir.file("tech.lef"), lef);
  auto ring = [](const char *name, int x1, int y1, int x2, int y2) {
    char text[400];
    snprintf(text, sizeof text,
             "- %s + ROUTED metal1 ( %d %d ) ( %d %d ) NEW metal1 ( %d %d ) ( %d %d ) NEW metal1 ( %d %d ) ( %d %d ) "
             "NEW metal1 ( %d %d ) ( %d %d ) ;\n",
             name, x1, y1, x2, y1, x1, y2, x2, y2, x1, y1, x1, y2, x2, y1, x2, y2);
    return std::string(text);
  };
  ztest::write_file(dir.file("t.def"), "VERSION 5.8 ;\nDIVIDERCHAR \"/\" ;\nBUSBITCHARS \"[]\" ;\nDESIGN t ;\n"
                                       "UNITS DISTANCE MICRONS 2000 ;\nDIEAREA ( 0 0 ) ( 20000 20000 ) ;\nNETS 3 ;\n" +
                                           ring("small", 2000, 2000, 3000, 3000) + ring("big", 6000, 2000, 8000, 4000) +
                                           "- piece + ROUTED metal1 ( 12000 2000 ) ( 12200 2000 ) ;\nEND NETS\nEND DESIGN\n");
  ztest::RunResult k =
      ztest::run({"/usr/bin/env", "klayout", "-b", "-r", std::string(TEST_SOURCE_DIR) + "/tools/lef_rules.drc", "-rd",
                  "lef=" + dir.file("tech.lef") + "," + data + "Nangate45_stdcell.lef", "-rd",
                  "def=" + dir.file("t.def"), "-rd", "boxes=1"});
  ASSERT_EQ(k.status, 0) << k.out << k.err;
  EXPECT_THAT(k.out, ::testing::HasSubstr("at metal1.holes 1.035 1.035 1.465 1.465\n"));
  EXPECT_THAT(k.out, ::testing::HasSubstr("rule metal1.holes 1\n"));
  EXPECT_THAT(k.out, ::testing::HasSubstr("rule metal1.area 1\n"));
  EXPECT_THAT(k.out, ::testing::HasSubstr("done\n"));
}

}  // namespace
