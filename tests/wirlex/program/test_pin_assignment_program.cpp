// The pin-assignment driver and the virtual channel command in the router
// program, each run a fresh process: a two-row virtual channel design on
// the program fixture's three-metal rules (row pins on the vertical M2), a cell whose M1 pin
// needs a virtual pin, and the program fixture, which has no channel.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "../pins/two_row_channel.h"
#include "testsupport.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// The program fixture's rules and parameters.
const std::string kTech = ztest::read_file(std::string(TEST_DATA_DIR) + "/wirlex/program/chip.par");
const std::string kLoad = "load " PIN_PROBE " Pinprobe\n";
// Virtual-pin assignment on (the router starts with it off).
const std::string kAssign = kLoad + "probe_modes 0 0 0x20000000\n";

using two_row_channel::kCkt;
using two_row_channel::kLib;
using two_row_channel::kPl1;

// Two cells whose pins A are small M1 squares in the middle, joined by net n.
const char *const kCellLib =
    "LIBRARY\n"
    "MODEL CELL TYPE STANDARD\nVERSION v0\nBOUNDARY (0 0) (0 4) (6 4) (6 0)\n"
    "PIN A I\n  PORT A RECT (2.9 1.9) (3.1 2.1) LAYER M1\n"
    "ENDVERSION\nENDMODEL\n"
    "ENDLIBRARY\n";
const char *const kCellCkt = "CIRCUIT d\nINSTANCE c CELL ( n A )\nINSTANCE e CELL ( n A )\nENDCIRCUIT\n";
const char *const kCellPl1 = "c 0 0 6 4 0 1\ne 10 0 16 4 0 1\n";

class PinAssignmentProgram : public ::testing::Test {
 protected:
  ztest::TempDir dir;

  void SetUp() override {
    std::string icdir = dir.file("icdir");
    ztest::run({"/bin/mkdir", "-p", icdir + "/tcl/routing"});
    ztest::run({"/bin/cp", WIRLEX_INIT_TCL, icdir + "/tcl/routing/init.tcl"});
  }
  void design(const char *lib, const char *ckt, const char *pl1, const std::string &par) {
    ztest::write_file(dir.file("d.lib"), lib);
    ztest::write_file(dir.file("d.ckt"), ckt);
    ztest::write_file(dir.file("d.pl1"), pl1);
    ztest::write_file(dir.file("d.par"), par);
  }
  void channel_design() { design(kLib, kCkt, kPl1, kTech + "ULMA*region_type : virtual_channel\n"); }
  void program_fixture() {
    const std::string data = std::string(TEST_DATA_DIR) + "/wirlex/program/chip.";
    for (const char *e : {"par", "lib", "ckt", "pl1", "con"}) ztest::run({"/bin/cp", data + e, dir.file(std::string("d.") + e)});
  }
  ztest::RunResult script(const std::string &text) {
    ztest::write_file(dir.file("s.tcl"), text);
    return ztest::run({WIRLEX, "-n", "-d", "s.tcl", "d"}, {{"ICDIR", dir.file("icdir")}}, dir.path());
  }
  static int occurrences(const std::string &text, const std::string &what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
  }
};

// The margin note as the terminal channel wraps it.
const char *const kNote =
    "\n\nNet routing constrained to be within bounding of the net's pins expanded by 15\ntrack pitches.  Use the "
    "iccost bbox command to change the bounding box or use\niccost bbox inf to remove the bounding box constraint.\n";

TEST_F(PinAssignmentProgram, PinsOnTheVerticalLayerGetVirtualPinsAtTheirOwnTilesOnce) {
  channel_design();
  auto r = script(kAssign + "puts [probe_assign]\nputs [probe_assign]\nputs [probe_netbox a]\n");
  std::string said = r.out + r.err;
  EXPECT_EQ(r.status, 0) << said;
  // Every row pin reaches M2 itself: only the assignment at the pins' own
  // tiles runs, no free space is looked for, and the second call does nothing.
  EXPECT_THAT(r.out, HasSubstr("assigned 1 subnets 4 vpins 8 reached 8 own 8\nassigned 1 subnets 4 vpins 8 reached 8 own 8\n")) << said;
  EXPECT_THAT(said, Not(HasSubstr("Free top area"))) << said;
  EXPECT_THAT(said, Not(HasSubstr("Pin assignment must be performed.")));
  EXPECT_EQ(occurrences(said, kNote), 1) << said;
  EXPECT_THAT(r.out, HasSubstr("\n15 15 15 15\n")) << said;
}

TEST_F(PinAssignmentProgram, PinsOffTheVerticalLayerAreRoutedToTheirVirtualPins) {
  // Pins A and B of both rows are M1 squares, C an M2 bar.
  std::string lib = kLib;
  for (const char *pin : {"A RECT (2 1) (2.2 3)", "B RECT (6 1) (6.2 3)"}) {
    std::string bar = std::string(pin) + " LAYER M2";
    std::string square = std::string(pin).substr(0, 7) + (pin[0] == 'A' ? "(2 1.9) (2.4 2.1)" : "(6 1.9) (6.4 2.1)") + " LAYER M1";
    lib.replace(lib.find(bar), bar.size(), square);
  }
  design(lib.c_str(), kCkt, kPl1, kTech + "ULMA*region_type : virtual_channel\n");
  auto r = script(kAssign + "puts [probe_assign]\n");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_THAT(r.err, HasSubstr("WARNING[check_need_for_assignment]:Pin (A) on net:1 (a) is not on a graph pin "
                               "layer.\nPin assignment must be performed.\nThis shouldn't happen if cover cells have "
                               "been generated.\n"));
  // Every pin reaches its virtual pin (A and B through a route each).
  EXPECT_THAT(r.out, HasSubstr("assigned 1 subnets 4 vpins 8 reached 8 own")) << r.out << r.err;
  // A channel asked for before: its keepins wait for the pins, so they fence
  // none off, and it is formed again once they are assigned, the boundaries
  // at the pins (the rows' pins end 1 micron inside them).
  auto c = script(kAssign + "icvirtual_channel -top pin -bottom pin\nputs [probe_assign]\n"
                  "foreach k [icadd_keepout list] {puts $k}\n");
  EXPECT_EQ(c.status, 0) << c.out << c.err;
  EXPECT_THAT(c.out, HasSubstr("assigned 1 subnets 4 vpins 8 reached 8 own")) << c.out << c.err;
  for (const char *layer : {"M1", "M2", "M3"}) {
    EXPECT_THAT(c.out, HasSubstr(std::string("\n") + layer + " -0.50000 0 -0.50000 1 20.50000 1 20.50000 0\n")) << layer;
    EXPECT_THAT(c.out, HasSubstr(std::string("\n") + layer + " 0 13 0 14 20 14 20 13\n")) << layer;
  }
}

TEST_F(PinAssignmentProgram, WithAssignmentOffTheRouterPinsAndSubnetsAreStillBuilt) {
  design(kCellLib, kCellCkt, kCellPl1, kTech + "ULMA*region_type : virtual_channel\n");
  auto r = script(kLoad + "probe_modes 0x20000000 0\nputs [probe_assign]\n");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_THAT(r.out, HasSubstr("assigned 1 subnets 1 vpins 0 reached 0 own 0\n")) << r.out << r.err;
  EXPECT_THAT(r.out + r.err, Not(HasSubstr("Pin assignment must be performed.")));
}

TEST_F(PinAssignmentProgram, ACellThatCannotBePreroutedEndsTheRunAsAFailure) {
  design(kCellLib, kCellCkt, kCellPl1, kTech);
  // Library prerouting of c (its M1 pin walled in on every layer); with
  // -exit_on_fail the run ends there, without it the driver goes on.
  const std::string preroute = kAssign + "probe_modes 0xc000 0\nprobe_wall c A 0.6\n";
  auto go_on = script(preroute + "puts [probe_assign c]\nputs after\n");
  EXPECT_THAT(go_on.err, HasSubstr("Unable to connect pin:A on net:")) << go_on.out << go_on.err;
  EXPECT_THAT(go_on.out, HasSubstr("\nafter\n")) << go_on.out << go_on.err;
  EXPECT_EQ(occurrences(go_on.err, "Unable to connect pin:A on net:"), 1);
  auto r = script(kAssign + "probe_modes 0xc000 0x2\nprobe_wall c A 0.6\nputs [probe_assign c]\nputs after\n");
  EXPECT_NE(r.status, 0) << r.out << r.err;
  EXPECT_THAT(r.err, HasSubstr("ERROR[virtual_pin_assignment]:Prerouting of c failed.\n")) << r.out << r.err;
  EXPECT_THAT(r.out, Not(HasSubstr("\nafter\n")));
}

TEST_F(PinAssignmentProgram, AFailedAlignedPrerouteIsRoutedAgainAtThePlacedPositions) {
  design(kCellLib, kCellCkt, kCellPl1, kTech);
  auto r = script(kAssign + "probe_modes 0xc000 0\nprobe_wall c A 0.6\nprobe_align 2\nprobe_assign c\n"
                  "puts \"align [probe_align]\"\n");
  // The aligned position's failure is a note, the placed one's an error.
  EXPECT_EQ(occurrences(r.out + r.err, "[route_pins]:Failed:Unable to connect pin:A on net:"), 1) << r.out << r.err;
  EXPECT_EQ(occurrences(r.err, "ERROR[route_pins]:Unable to connect pin:A on net:"), 1) << r.out << r.err;
  EXPECT_THAT(r.out, HasSubstr("\nalign 0\n")) << "alignment stays off";
}

// A cell whose search finds no state: both searches (the ends of the pins'
// ranges, then every position between) say so, and the driver completes.
TEST_F(PinAssignmentProgram, TheExhaustiveSearchWithoutAStateLetsTheDriverComplete) {
  design(kCellLib, kCellCkt, kCellPl1, kTech);
  auto r = script(kAssign + "probe_modes 0x8000c000 0\nputs [probe_assign c]\n");
  EXPECT_EQ(occurrences(r.err, "ERROR[preroute_enum_states]:No valid routing.\n"), 2) << r.err;
  EXPECT_THAT(r.out, HasSubstr("assigned 1")) << r.err;
}

TEST_F(PinAssignmentProgram, TheVirtualChannelFencesTheRowsWhenThereIsNoMacro) {
  channel_design();
  auto r = script("icvirtual_channel -top center -bottom center\nputs \"fences [llength [icadd_keepin list]]\"\n"
                  "puts \"keepouts [expr {[llength [icadd_keepout list]] > 0}]\"\n");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_THAT(r.out, HasSubstr("fences 3\nkeepouts 1\n")) << r.out << r.err;
  // One pitch of M1 beyond the rows on either side.
  auto fences = script("icvirtual_channel -top center -bottom center\nforeach f [icadd_keepin list] {puts $f}\n");
  for (const char *layer : {"M1", "M2", "M3"})
    EXPECT_THAT(fences.out, HasSubstr(std::string("\n") + layer + " -0.50000 0 -0.50000 14 20.50000 14 20.50000 0\n"))
        << layer << fences.out;
}

TEST_F(PinAssignmentProgram, AKeepoutRoundAPinLeavesThePinFree) {
  // One M2 pin per row; the boundaries given as coordinates past the pins
  // and M2 ignored, so the pins get no opening: the row's M2 keepout has a
  // hole at each pin, and goes in by rectangles round it.
  std::string lib = kLib;
  lib.erase(lib.find("PIN B"), lib.find("ENDVERSION") - lib.find("PIN B"));
  design(lib.c_str(), "CIRCUIT d\nINSTANCE T ROW ( a A )\nINSTANCE B ROW ( a A )\nENDCIRCUIT\n", kPl1,
         kTech + "ULMA*region_type : virtual_channel\n");
  auto r = script(kAssign + "probe_assign\nicvirtual_channel -top 10.5 -bottom 3.5 -ignore_layers M2\n"
                  "foreach k [icadd_keepout list] {if {[lindex $k 0] eq {M2}} {puts $k}}\n");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  for (const char *rect : {"-0.50000 0 -0.50000 1 20.50000 1 20.50000 0", "-0.50000 1 -0.50000 3 2 3 2 1",
                           "2.20000 1 2.20000 3 20.50000 3 20.50000 1",
                           "-0.50000 3 -0.50000 3.50000 20.50000 3.50000 20.50000 3", "0 11 0 13 2 13 2 11"})
    EXPECT_THAT(r.out, HasSubstr(std::string("\nM2 ") + rect + "\n")) << rect << r.out;
  EXPECT_THAT(r.out, Not(HasSubstr("\nM2 -0.50000 0 -0.50000 3.50000 20.50000 3.50000 20.50000 0\n")));
}

TEST_F(PinAssignmentProgram, WithoutAChannelNothingIsConfined) {
  program_fixture();
  auto r = script("puts [icvirtual_channel -top pin -bottom pin]\n"
                  "puts \"areas [llength [icadd_keepin list]] [llength [icadd_keepout list]]\"\n");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_THAT(r.err, HasSubstr("WARNING[icvirtual_channel]:No virtual channel formed: the design is not a virtual "
                               "channel design (no region_type virtual_channel).\n"));
  EXPECT_THAT(r.out, HasSubstr("\nareas 0 0\n"));
  // A channel design whose rows are one instance has no channel either.
  design(kCellLib, "CIRCUIT d\nINSTANCE c CELL ( n A )\nENDCIRCUIT\n", "c 0 0 6 4 0 1\n",
         kTech + "ULMA*region_type : virtual_channel\n");
  auto one = script("icvirtual_channel -top center -bottom center\nputs \"areas [llength [icadd_keepin list]]\"\n");
  EXPECT_THAT(one.err, HasSubstr("No virtual channel formed: the design has no top and bottom row instance.\n"))
      << one.out << one.err;
  EXPECT_THAT(one.out, HasSubstr("\nareas 0\n"));
}

TEST_F(PinAssignmentProgram, BadWordsGetTheirMessages) {
  program_fixture();
  struct Case {
    const char *words;
    const char *message;
  } cases[] = {
      {"", "ERROR[icvirtual_channel]:Wrong # of args!\nicvirtual_channel -top [pin | <center_info> | "
           "<y-coordinate>]\n"},
      {"-help", "\nicvirtual_channel delete - delete the virtual channel keepins.\n"},
      {"update now", "ERROR[icvirtual_channel]:Unknown option to the icvirtual_channel update command.\n"},
      {"delete all", "ERROR[icvirtual_channel]:Unknown option to the icvirtual_channel update command.\n"},
      {"-top pin -bottom", "ERROR[icvirtual_channel]:Wrong number of arguments icvirtual_channel command.\n"},
      {"-top pin -bottom pin -ignore_layers", "Not enough argument to the -ignore_layers option.\n"},
      {"-bottom pin -strict -top", "Not enough argument to the -top option.\n"},
      {"-top pin -strict -bottom", "Not enough argument to the -bottom option.\n"},
      {"-top pin -bottom pin -ignore_layers {M2 9}", "ERROR[icvirtual_channel]:layer 9 is out of bounds:9 #layers:5\n"},
      {"-top pin -bottom pin -ignore_layers \"{M2}x\"",
       "ERROR[main]:list element in braces followed by \"x\" instead of space\n"},
      {"-top pin -bottom pin -bogus", "ERROR[icvirtual_channel]:Wrong # of args!\n"},
  };
  for (const Case &c : cases) {
    auto r = script(std::string("icvirtual_channel ") + c.words + "\n");
    EXPECT_EQ(r.status, 1) << c.words;
    EXPECT_THAT(r.err, HasSubstr(c.message)) << c.words << "\n" << r.err;
    EXPECT_THAT(r.err, Not(HasSubstr("No virtual channel formed"))) << c.words;
  }
  // -max takes the next word, whatever it is.
  auto r = script("icvirtual_channel -top center -max -bogus -bottom center\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.err, HasSubstr("No virtual channel formed"));
}

}  // namespace
