// The hand-off to the detail router: the input files written into
// groute/output and the router's run through the launcher.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <vector>

#include "plarrow_run.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

class PlarrowHandoff : public ::testing::Test, public PlarrowRun {
 protected:
  // A script of one command in the design's place.
  ztest::RunResult run_script(const std::string &commands, const std::string &design = "chip") {
    write("s.tcl", commands);
    write(design + ".par", file(design + ".par") + "TOLK*script : s.tcl\n");
    return plarrow({"-n", design});
  }
  // A launcher that records its words, one a line, and its working folder,
  // and ends with the status it is given.
  void fake_launcher(int status) {
    ztest::run({"/bin/mkdir", "-p", icdir + "/bin"});
    const std::string launcher = icdir + "/bin/kelvor";
    ztest::write_file(launcher, "#!/bin/sh\n: > \"$0.argv\"\nfor w in \"$@\"; do printf '%s\\n' \"$w\" >> \"$0.argv\"; done\n"
                                "pwd > \"$0.pwd\"\nexit " + std::to_string(status) + "\n");
    chmod(launcher.c_str(), 0755);
  }
  // Two rows with a channel between them, three cells (u1 of model `low`
  // in the lower row, u2 of model `high` in the upper one) on nets a, b and
  // c (the lower row's box and any prerouting given); the global route's
  // output is kept in groute/cut, the switchbox cells built.
  ztest::RunResult two_rows_cut(const std::string &low, const std::string &high,
                                const std::string &lower_row = "0 0 20 4", const std::string &prerouting = "") {
    return cut("CIRCUIT chip\nINSTANCE u1 " + low + " ( a Z ) ( b A )\nINSTANCE u2 " + high +
                   " ( a A ) ( c Z )\nINSTANCE u3 INV ( b Z ) ( c A )\nENDCIRCUIT\n",
               "ROWS 2\nROW " + lower_row + "\nROW 0 8 20 12\nENDROWS\nCORE 0 0 20 12\n" + prerouting,
               "u1 " + low + " v0 2 0 4 4 0 1\nu2 " + high + " v0 12 8 14 12 0 2\nu3 INV v0 6 8 8 12 0 2\n");
  }
  // The design given (circuit, constraints, placement) cut into
  // switchboxes after one iteration, the cut kept in groute/cut.
  ztest::RunResult cut(const std::string &ckt, const std::string &con, const std::string &pl1) {
    write("chip.ckt", ckt);
    write("chip.con", con);
    write("chip.pl1", pl1);
    add_parameters("TOLK*iterations : 1\nTOLK*detail_route on\nTOLK*generate_switchboxes on\n");
    return run_script("icglobal_route\nfile rename groute/output groute/cut\nfile mkdir groute/output\n"
                      "icdetail -noglob -noexec\n");
  }
  // An inverter whose input port is the rectangle given.
  void add_inverter(const std::string &name, const std::string &a_rect) {
    std::string models = file("chip.lib");
    models.insert(models.rfind("ENDLIBRARY"), "MODEL " + name + " TYPE STANDARD\nVERSION v0\n"
                  "BOUNDARY (0 0) (0 4) (2 4) (2 0)\nPIN A I\n  PORT A RECT " + a_rect + " LAYER M2\n"
                  "PIN Z O\n  PORT Z RECT (1.4 1) (1.8 3) LAYER M2\nENDVERSION\nENDMODEL\n");
    write("chip.lib", models);
  }
  std::string recorded() { return ztest::read_file(icdir + "/bin/kelvor.argv"); }
  bool launched() { return ztest::file_exists(icdir + "/bin/kelvor.argv"); }
};

// icdetail -noglob -noexec writes the design as the detail router is to see
// it, starts nothing (and so does icdetail -noexec after its decomposition), and the files match the golden ones apart from the
// library's date.  The parameter file copies the design's lines except
// those of the other programs, the scale, the port check, the style and the
// route script (compared case-insensitively), then its three tail lines;
// the script holds the two commands.  A second run keeps the first run's
// files as backups.  With a detail script of the user's the parameter file
// names it and no script is written. Fixed wiring
// is written once, and only in the constraints. Without over-the-cell routing the
// router routes in the traditional way.
TEST_F(PlarrowHandoff, InputFilesAreWrittenIntoTheOutputFolder) {
  add_parameters("PEWS*weight : 1\nnuri*mode : 2\nMIRT*x : 3\n*SCALE_note : 4\n*check_ports : on\n"
                 "ULMA*Style : x\nULMA*route_script : r.do\nulma*via_cost : 5\n*route_script_note : 6\n");
  auto r = run_script("icdetail -noglob -noexec\nicdetail -noexec\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_THAT(r.out, HasSubstr("[detail_route]:Switchbox decomposition.\n"));
  EXPECT_FALSE(exists("route"));
  std::string all;
  for (const char *name : {"zorvex.lib", "zorvex.ckt", "zorvex.con", "chip.par", "chip.ddo"}) {
    std::istringstream lines(file(std::string("groute/output/") + name));
    all += std::string("==> ") + name + " <==\n";
    for (std::string line; std::getline(lines, line);) {
      const size_t date = line.find(" @ "), on = line.rfind(" on ");
      if (line.find("Generated by") != std::string::npos)
        line = line.substr(0, date != std::string::npos ? date + 3 : on + 4) + "<date>";
      if (const size_t at = line.find(dir.path()); at != std::string::npos) line.replace(at, dir.path().size(), "<dir>");
      all += line + "\n";
    }
  }
  const std::string golden = std::string(TEST_DATA_DIR) + "/plarrow/chip.handoff";
  if (getenv("ZORVEX_UPDATE_GOLDEN")) ztest::write_file(golden, all);
  EXPECT_EQ(all, ztest::read_file(golden));
  const std::string lib = file("groute/output/zorvex.lib");
  EXPECT_EQ(lib.rfind("LIBRARY\n/* Generated by plarrow @ ", 0), 0u);
  EXPECT_EQ(lib.substr(lib.size() - 12), "\nENDLIBRARY\n");
  const std::string par = file("groute/output/chip.par");
  for (const char *gone : {"PEWS*", "nuri*", "MIRT*", "TOLK*", "*SCALE", "Style", "r.do", "*check_ports : on", "note : 6"})
    EXPECT_THAT(par, Not(HasSubstr(gone))) << gone;
  EXPECT_THAT(par, HasSubstr("\nulma*via_cost : 5\n"));
  EXPECT_THAT(par, HasSubstr("\n*memory_messages off\n"));
  const std::string tail = "*check_ports                            : off\n"
                           "ULMA*traditional                        : off\n"
                           "ULMA*route_script                       : " + dir.path() + "/groute/output/chip.ddo\n";
  EXPECT_EQ(par.substr(par.size() - tail.size()), tail);
  EXPECT_EQ(file("groute/output/chip.ddo"), "icswroute\nicoutput\n");
  for (const char *kept : {"zorvex.lib:1", "zorvex.ckt:1", "zorvex.con:1", "chip.par:1"})
    EXPECT_TRUE(exists(std::string("groute/output/") + kept)) << kept;

  // Fixed wiring: the constraints carry it once, and the model of the
  // prerouting's pseudo instance, which stands for it inside the global
  // router only, stays out of the library.
  write("chip.con", file("chip.con") + "NET a FIXED_ROUTING\n  CLF M2 (5 0) (5 2)\n");
  r = plarrow({"-n", "chip"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string con = file("groute/output/zorvex.con");
  EXPECT_THAT(con, HasSubstr("NET a FIXED_ROUTING\n"));
  EXPECT_EQ(con.find("FIXED_ROUTING"), con.rfind("FIXED_ROUTING")) << con;
  EXPECT_THAT(file("groute/output/zorvex.lib"), Not(HasSubstr("ICPREROUTE")));

  ztest::run({"/bin/rm", "groute/output/chip.ddo"}, {}, dir.path());
  add_parameters("TOLK*detail_route_script : my.ddo\nTOLK*over_the_cell : off\n");
  r = plarrow({"-n", "chip"});
  const std::string mine = file("groute/output/chip.par");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_THAT(mine, HasSubstr("ULMA*traditional                        : on\n"
                              "ULMA*route_script                       : my.ddo\n"));
  EXPECT_FALSE(exists("groute/output/chip.ddo"));
}

// The over-the-cell feed pins reach the detail router as their squares on
// the row's edges, optional as a feed cell's ports are: a feed pin no net
// uses is no metal to the router (drawn as a pin of no net, every free
// column would wall off the cell pins beside it), and one a net uses is
// met where the cut's pieces end.  The bars across the centre line stay
// the global router's.
TEST_F(PlarrowHandoff, OverTheCellFeedPinsReachTheRouterAsOptionalSquaresOnTheRowEdges) {
  auto r = run_script("icdetail -noglob -noexec\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  std::istringstream lines(file("groute/output/zorvex.lib"));
  double bottom = 0, top = 0;
  int ports = 0;
  bool feed = false, in_port = false;
  std::string port;
  std::vector<std::string> sides;  // per feed pin, its ports' kinds in order
  auto end_port = [&](bool optional) {
    if (in_port) EXPECT_TRUE(optional) << port << " has no OPTIONAL";
    in_port = false;
  };
  for (std::string line; std::getline(lines, line);) {
    std::istringstream w(line);
    std::string word;
    w >> word;
    if (word == "OPTIONAL") {
      end_port(true);
      continue;
    }
    if (word == "PIN" || word == "PORT" || word == "ENDVERSION") end_port(false);
    if (word == "ENDVERSION") feed = false;
    if (word == "PIN") {
      std::string name;
      w >> name;
      feed = name.rfind("IC_OTC.F", 0) == 0;
      if (feed) sides.emplace_back();
    } else if (word == "PORT" && feed) {
      w >> port;
      in_port = true;
      sides.back() += port.substr(0, 2);
    } else if (word == "BOUNDARY") {
      double x1, y1, x2, y2;
      char c;
      w >> c >> x1 >> y1 >> c >> c >> x2 >> y2;
      if (!feed) {
        if (line.find("LAYER") == std::string::npos) bottom = y1, top = y2;
        continue;
      }
      ports++;
      const double centre = (y1 + y2) / 2;
      EXPECT_TRUE(std::fabs(centre - bottom) < 1e-9 || std::fabs(centre - top) < 1e-9) << port << ": " << line;
    }
  }
  ASSERT_FALSE(sides.empty());
  EXPECT_EQ(ports, 2 * static_cast<int>(sides.size()));
  for (const std::string &kinds : sides) EXPECT_EQ(kinds, "FBFT");
}

// With switchboxes, the channel between two rows is a virtual region: a
// cell "VREGION:R3" with its instance "V3", the channels beside one row
// only switchbox cells "SBOX".  The cells are gone from the design again
// after the files are written, and a second write without them (-noglob
// builds no cells) holds none.
TEST_F(PlarrowHandoff, TheChannelBetweenTwoRowsIsWrittenAsAVirtualRegion) {
  auto r = two_rows_cut("INV", "INV");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string lib = file("groute/cut/zorvex.lib"), ckt = file("groute/cut/zorvex.ckt");
  EXPECT_THAT(lib, HasSubstr("MODEL VREGION:R3 TYPE VIRTUALREGION _ICSYNTH_\n")) << lib;
  // Nets a and b cross it from row to row.
  EXPECT_THAT(ckt, HasSubstr(" INSTANCE V3 VREGION:R3 _ICSYNTH_\n  (a:3 bottom:1) (b:3 bottom:2) (a:3 top:1) (b:3 top:2)\n"))
      << ckt;
  for (const char *box : {"MODEL SBOX:R1 TYPE SWITCHBOX _ICSYNTH_\n", "MODEL SBOX:R5 TYPE SWITCHBOX _ICSYNTH_\n"})
    EXPECT_THAT(lib, HasSubstr(box)) << lib;
  EXPECT_THAT(lib, Not(HasSubstr("SBOX:R3"))) << lib;
  EXPECT_THAT(file("groute/output/zorvex.lib"), Not(HasSubstr("VREGION")));
  // Row pins stay pins of their rows.
  EXPECT_THAT(ckt, Not(HasSubstr(" u1:"))) << ckt;
}

// A row cell's port reaching into the virtual region becomes a pin of its
// V cell: named by instance, port and the group of segment ends it belongs
// to (numbered over all nets: net a's group is 1, b's 2), a square of M2's
// half width about the port's centre relative to the centre of the region's
// virtual area, bound to the net of that group.  u1 (row 1, port A up into
// the channel, net b) is packed to 1.2..3.2, so its port's centre is at
// (1.6, 5.2); u2 (row 2, port A down into it, net a) is packed to 2..4,
// port centre (2.4, 6.8).  The area is channel 3 with the rows above and
// below it, (-0.75 0) to (4 12), centre (1.625 6).
TEST_F(PlarrowHandoff, RowPinsInAVirtualRegionBecomePinsOfItsCell) {
  add_inverter("UP", "(0.2 5) (0.6 5.4)");
  add_inverter("DOWN", "(0.2 -1.4) (0.6 -1)");
  auto r = two_rows_cut("UP", "DOWN");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string lib = file("groute/cut/zorvex.lib"), ckt = file("groute/cut/zorvex.ckt");
  for (const char *pin : {"    PIN u1:A:2 B\n     PORT u1:A:2 \n      BOUNDARY (-0.12500 -0.90000) (0.07500 -0.70000) LAYER M2\n",
                          "    PIN u2:A:1 B\n     PORT u2:A:1 \n      BOUNDARY (0.67500 0.70000) (0.87500 0.90000) LAYER M2\n"})
    EXPECT_THAT(lib, HasSubstr(pin)) << lib;
  EXPECT_THAT(ckt, HasSubstr(" INSTANCE V3 VREGION:R3 _ICSYNTH_\n")) << ckt;
  EXPECT_THAT(ckt, HasSubstr(" (b:2 u1:A:2)")) << ckt;
  EXPECT_THAT(ckt, HasSubstr(" (a:1 u2:A:1)")) << ckt;
  EXPECT_THAT(r.out + r.err, Not(HasSubstr("Could not find")));

  // A third row abutting the second leaves a flat channel (region 5)
  // between them that has a virtual area but no cell: u4's port A there,
  // on net c with u2 and u3 in row 2, is a pin of its row's box S6 on its
  // own shape (x 6.4..6.8 packed to 2.4..2.6, centred on y 12), the route
  // crossing from row 2 reaches it through the crossings top:2 of S4 and
  // bottom:2 of S6 at its column, and the V3 pins are still made.
  add_inverter("FLAT", "(0.2 -0.001) (0.6 0.001)");
  std::string ckt_text = file("chip.ckt");
  write("chip.ckt", ckt_text.insert(ckt_text.rfind("ENDCIRCUIT"), "INSTANCE u4 FLAT ( c A ) ( b Z )\n"));
  write("chip.con", "ROWS 3\nROW 0 0 20 4\nROW 0 8 20 12\nROW 0 12 20 16\nENDROWS\nCORE 0 0 20 16\n");
  write("chip.pl1", file("chip.pl1") + "u4 FLAT v0 6 12 8 16 0 3\n");
  ztest::run({"/bin/rm", "-r", "groute/cut"}, {}, dir.path());
  r = plarrow({"-n", "chip"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_THAT(r.out + r.err, Not(HasSubstr("ERROR"))) << r.out << r.err;
  const std::string flat_ckt = file("groute/cut/zorvex.ckt"), flat_lib = file("groute/cut/zorvex.lib");
  EXPECT_THAT(flat_ckt, HasSubstr(" (b:2 u1:A:2)"));
  EXPECT_THAT(flat_ckt, Not(HasSubstr("u4:A:")));
  EXPECT_THAT(flat_ckt, Not(HasSubstr("R5 ")));
  for (const char *bound : {" (c:4 top:2)", " (c:6 bottom:2)", " (c:6 P8)"}) EXPECT_THAT(flat_ckt, HasSubstr(bound)) << flat_ckt;
  const std::string s4 = flat_lib.substr(flat_lib.find("MODEL SBOX:R4")), s6 = flat_lib.substr(flat_lib.find("MODEL SBOX:R6"));
  EXPECT_THAT(s4.substr(0, s4.find("ENDMODEL")),
              HasSubstr("     PORT top:2 \n      BOUNDARY (-1.70000 1.79998) (-1.50000 1.99998) LAYER M2\n"));
  const std::string box6 = s6.substr(0, s6.find("ENDMODEL"));
  for (const char *pin : {"     PORT bottom:2 \n      BOUNDARY (-1.70000 -1.99998) (-1.50000 -1.79998) LAYER M2\n",
                          "     PORT P8 \n      BOUNDARY (-1.70000 -2.10000) (-1.50000 -1.90000) LAYER M2\n"})
    EXPECT_THAT(box6, HasSubstr(pin)) << box6;
}

// Two abutting rows leave a flat channel (region 3) between them that holds
// no cell.  Net n joins u1's port A, reaching up into it from row 1, and
// u2's, reaching down into it from row 2 (centres at x 1.0 and 1.4 as
// packed): the segment between them, in the channel alone, becomes a
// crossing from row 1's box to row 2's at the column midway, x 1.2, where
// the chain from u1's pin starts; both ports are pins of their own rows'
// boxes on their shapes.
TEST_F(PlarrowHandoff, ASegmentWithinAFlatChannelCrossesBetweenTheRowsBoxes) {
  add_inverter("TOP", "(0.2 3.999) (0.6 4.001)");
  add_inverter("FLAT", "(1.2 -0.001) (1.6 0.001)");
  auto r = cut("CIRCUIT chip\nINSTANCE u1 TOP ( a Z ) ( n A )\nINSTANCE u2 FLAT ( n A ) ( b Z )\n"
               "INSTANCE u3 INV ( a A ) ( b Z )\nENDCIRCUIT\n",
               "ROWS 2\nROW 0 0 20 4\nROW 0 4 20 8\nENDROWS\nCORE 0 0 20 8\n",
               "u1 TOP v0 2 0 4 4 0 1\nu2 FLAT v0 12 4 14 8 0 2\nu3 INV v0 6 4 8 8 0 2\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_THAT(r.out + r.err, Not(HasSubstr("ERROR"))) << r.out << r.err;
  const std::string ckt = file("groute/cut/zorvex.ckt"), lib = file("groute/cut/zorvex.lib");
  for (const char *bound : {" (n:2 top:2)", " (n:2 P3)", " (n:4 bottom:2)", " (n:4 P4)"})
    EXPECT_THAT(ckt, HasSubstr(bound)) << ckt;
  const std::string s2 = lib.substr(lib.find("MODEL SBOX:R2")), s4 = lib.substr(lib.find("MODEL SBOX:R4"));
  const std::string box2 = s2.substr(0, s2.find("ENDMODEL")), box4 = s4.substr(0, s4.find("ENDMODEL"));
  for (const char *pin : {"     PORT top:2 \n      BOUNDARY (-0.90000 1.79998) (-0.70000 1.99998) LAYER M2\n",
                          "     PORT P3 \n      BOUNDARY (-1.10000 1.90000) (-0.90000 2.09999) LAYER M2\n"})
    EXPECT_THAT(box2, HasSubstr(pin)) << box2;
  for (const char *pin : {"     PORT bottom:2 \n      BOUNDARY (-0.90000 -1.99998) (-0.70000 -1.79998) LAYER M2\n",
                          "     PORT P4 \n      BOUNDARY (-0.70000 -2.10000) (-0.50000 -1.90000) LAYER M2\n"})
    EXPECT_THAT(box4, HasSubstr(pin)) << box4;
}

// Two abutting rows, shorter than the core, leave a flat channel (region 3)
// that runs on past the rows' ends, beside the io space, to the macro m1.
// Net n joins u2's port A, reaching down into the channel from row 2, and
// m1's pin I on M1 at the channel's height: its route runs along the
// channel on M1 out of its end into the macro's region.  The channel holds
// no wire, so the route runs in the boxes beside it, row 2's box (4), then
// the io box beyond the row's end (16), into the macro's (11): a chain of
// crossings joins the two pins, no piece of n is left with one.
TEST_F(PlarrowHandoff, ARouteAlongAFlatChannelOutOfItsEndRunsInTheBoxesBesideIt) {
  add_inverter("FLAT", "(1.2 -0.001) (1.6 0.001)");
  std::string models = file("chip.lib");
  models.insert(models.rfind("ENDLIBRARY"), "MODEL SIDE TYPE HARDCELL\nVERSION v0\nBOUNDARY (0 0) (0 6) (6 6) (6 0)\n"
                "PIN I I\n  PORT I RECT (0 5.5) (0.4 5.9) LAYER M1\n"
                "PIN O O\n  PORT O RECT (5.6 5.5) (6 5.9) LAYER M2\nENDVERSION\nENDMODEL\n");
  write("chip.lib", models);
  auto r = cut("CIRCUIT chip\nINSTANCE u1 INV ( a Z ) ( b A )\nINSTANCE u2 FLAT ( n A ) ( b Z )\n"
               "INSTANCE m1 SIDE ( n I ) ( a O )\nENDCIRCUIT\n",
               "ROWS 2\nROW 0 0 12 4\nROW 0 4 12 8\nENDROWS\nCORE 0 0 20 8\n",
               "u1 INV v0 2 0 4 4 0 1\nu2 FLAT v0 4 4 6 8 0 2\nm1 SIDE v0 14 -1.5 20 4.5 0 0\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_THAT(r.out + r.err, Not(HasSubstr("ERROR"))) << r.out << r.err;
  const std::string ckt = file("groute/cut/zorvex.ckt");
  for (const char *bound : {" (n:4 right:1)", " (n:4 P5)", " (n:16 left:1)", " (n:16 right:1)", " (n:11 left:1)", " (n:11 P6)"})
    EXPECT_THAT(ckt, HasSubstr(bound)) << ckt;
  auto c = ztest::run({"/usr/bin/python3", std::string(TEST_SOURCE_DIR) + "/plarrow/program/switchbox_check.py",
                       dir.file("groute/cut"), "chip"});
  EXPECT_THAT(c.out, HasSubstr(" unpaired 0 ")) << c.out;
  EXPECT_THAT(c.out, Not(HasSubstr("piece n:"))) << c.out;
  EXPECT_THAT(c.out, Not(HasSubstr("net n cut"))) << c.out;
  // Net a runs from u1's box through the corner it shares with SIDE's io
  // box; it turns in the io box beside both and stays whole.
  EXPECT_THAT(c.out, Not(HasSubstr("piece a:"))) << c.out;
  EXPECT_THAT(c.out, Not(HasSubstr("net a cut"))) << c.out;
}

// Three abutting rows: u1's port A lies in the flat channel below row 2
// (its shape on row 1's top edge), u3's in the one above it; net n crosses
// row 2 by the feed the pass adds there.  The route from u1's port to the
// feed's runs along the channel as it crosses it, one piece from A's
// column (2.8, packed) to the feed's (2.3): the crossing from u1's box
// into row 2's lies at the feed's column, and no piece of n is left with
// u1's pin alone.
TEST_F(PlarrowHandoff, ARouteCrossingAFlatChannelAtAnotherColumnCrossesAtItsFarEnd) {
  add_inverter("TOP", "(0.8 3.999) (1.2 4.001)");
  add_inverter("FLAT", "(0.8 -0.001) (1.2 0.001)");
  auto r = cut("CIRCUIT chip\nINSTANCE u1 TOP ( a Z ) ( n A )\nINSTANCE u2 INV ( b A ) ( c Z )\n"
               "INSTANCE u3 FLAT ( n A ) ( a Z )\nINSTANCE u4 INV ( b Z ) ( c A )\nENDCIRCUIT\n",
               "ROWS 3\nROW 0 0 20 4\nROW 0 4 20 8\nROW 0 8 20 12\nENDROWS\nCORE 0 0 20 12\n",
               "u1 TOP v0 12 0 14 4 0 1\nu2 INV v0 12 4 14 8 0 2\nu4 INV v0 4 4 6 8 0 2\nu3 FLAT v0 12 8 14 12 0 3\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string ckt = file("groute/cut/zorvex.ckt"), lib = file("groute/cut/zorvex.lib");
  for (const char *bound : {" (n:2 top:2)", " (n:2 P7)", " (n:4 bottom:1)"}) EXPECT_THAT(ckt, HasSubstr(bound)) << ckt;
  const std::string s2 = lib.substr(lib.find("MODEL SBOX:R2"));
  EXPECT_THAT(s2.substr(0, s2.find("ENDMODEL")),
              HasSubstr("     PORT top:2 \n      BOUNDARY (-0.39999 1.79998) (-0.19999 1.99998) LAYER M2\n"));
  auto c = ztest::run({"/usr/bin/python3", std::string(TEST_SOURCE_DIR) + "/plarrow/program/switchbox_check.py",
                       dir.file("groute/cut"), "chip"});
  EXPECT_THAT(c.out, HasSubstr(" unpaired 0 ")) << c.out;
  EXPECT_THAT(c.out, Not(HasSubstr("piece n:"))) << c.out;
  EXPECT_THAT(c.out, Not(HasSubstr("net n cut"))) << c.out;
}

// Two abutting rows filled by their cells: nets n and m run from their M1
// pins straight up from row 1 into row 2 on M2, n at x 1.35, m at 1.45,
// nearer than the separation (M2's tracks 0.3, 0.9, 1.5, 2.1).  n crosses
// at its column; m moves off n to the free track on its own side, 2.1, not
// to 0.9 beyond n, so that the two routes need not cross in a box.
TEST_F(PlarrowHandoff, ACrossingMovedOffAnotherKeepsTheOrderOfTheirRoutes) {
  std::string models = file("chip.lib");
  models.insert(models.rfind("ENDLIBRARY"),
                "MODEL L TYPE STANDARD\nVERSION v0\nBOUNDARY (0 0) (0 4) (1.4 4) (1.4 0)\n"
                "PIN A I\n  PORT A RECT (1.25 1) (1.45 1.4) LAYER M1\nENDVERSION\nENDMODEL\n"
                "MODEL R TYPE STANDARD\nVERSION v0\nBOUNDARY (0 0) (0 4) (1 4) (1 0)\n"
                "PIN B I\n  PORT B RECT (0 2) (0.1 2.4) LAYER M1\nENDVERSION\nENDMODEL\n");
  write("chip.lib", models);
  std::string par = file("chip.par");
  par.replace(par.find("TOLK*pin_layers : M2"), 20, "TOLK*pin_layers : M1");
  write("chip.par", par);
  auto r = cut("CIRCUIT chip\nINSTANCE u1 L ( n A )\nINSTANCE u2 R ( m B )\nINSTANCE u3 L ( n A )\n"
               "INSTANCE u4 R ( m B )\nENDCIRCUIT\n",
               "ROWS 2\nROW 0 0 2.4 4\nROW 0 4 2.4 8\nENDROWS\nCORE 0 0 2.4 8\n",
               "u1 L v0 0 0 1.4 4 0 1\nu2 R v0 1.4 0 2.4 4 0 1\nu3 L v0 0 4 1.4 8 0 2\nu4 R v0 1.4 4 2.4 8 0 2\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string lib = file("groute/cut/zorvex.lib");
  const std::string s2 = lib.substr(lib.find("MODEL SBOX:R2"));
  EXPECT_THAT(file("groute/cut/zorvex.ckt"), HasSubstr(" (n:2 top:1) (m:2 top:2) (n:2 P1) (m:2 P3)\n")) << r.out;
  const std::string box = s2.substr(0, s2.find("ENDMODEL"));
  for (const char *pin : {"     PORT top:1 \n      BOUNDARY (0.05000 1.79998) (0.25000 1.99998) LAYER M2\n",
                          "     PORT top:2 \n      BOUNDARY (0.80000 1.79998) (1 1.99998) LAYER M2\n"})
    EXPECT_THAT(box, HasSubstr(pin)) << box;
}

// Three abutting rows filled by their cells (FILL has no pins): net n
// joins u1's A in row 1, u2's Z in row 2 and u3's A in row 3 (packed to
// x 4, 4 and 5.5).  Its route comes up into row 2 at 4.6, against u2's
// port A of net a (4.2..4.6), so that crossing moves off to 3.9; in row 2
// the route turns to 4.9, where it goes on up into row 3.  The chain
// carried on from the moved crossing starts again from the route: n
// crosses into row 3 at 4.9, not at 3.9, a whole unit off its route there
// (the boxes' pins are relative to their centres, x 4).
TEST_F(PlarrowHandoff, AChainCarriedThroughABoxWhereItsRouteTurnsCrossesOnTheRoute) {
  std::string models = file("chip.lib");
  models.insert(models.rfind("ENDLIBRARY"),
                "MODEL FILL TYPE STANDARD\nVERSION v0\nBOUNDARY (0 0) (0 4) (1.5 4) (1.5 0)\nENDVERSION\nENDMODEL\n");
  write("chip.lib", models);
  std::string ckt = "CIRCUIT chip\nINSTANCE u1 INV ( n A ) ( a Z )\nINSTANCE u2 INV ( n Z ) ( a A )\nINSTANCE u3 INV ( n A )\n";
  std::string pl1 = "u1 INV v0 0 0 2 4 0 1\nu2 INV v0 3 4 5 8 0 2\nu3 INV v0 6 8 8 12 0 3\n";
  // The fillers: row 1 after u1, row 2 around u2, row 3 before u3.
  const double fills[3][4] = {{2, 3.5, 5, 6.5}, {0, 1.5, 5, 6.5}, {0, 1.5, 3, 4.5}};
  for (int row = 0; row < 3; row++)
    for (int k = 0; k < 4; k++) {
      const std::string name = "f" + std::to_string(row + 1) + std::to_string(k);
      char line[128];
      std::snprintf(line, sizeof line, "%s FILL v0 %g %d %g %d 0 %d\n", name.c_str(), fills[row][k], 4 * row,
                    fills[row][k] + 1.5, 4 * row + 4, row + 1);
      ckt += "INSTANCE " + name + " FILL\n";
      pl1 += line;
    }
  auto r = cut(ckt + "ENDCIRCUIT\n", "ROWS 3\nROW 0 0 20 4\nROW 0 4 20 8\nROW 0 8 20 12\nENDROWS\nCORE 0 0 20 12\n", pl1);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_THAT(file("groute/cut/zorvex.ckt"), HasSubstr(" (n:4 bottom:1) (a:4 bottom:2) (n:4 top:1) ")) << r.out;
  const std::string lib = file("groute/cut/zorvex.lib");
  const std::string s4 = lib.substr(lib.find("MODEL SBOX:R4")), s6 = lib.substr(lib.find("MODEL SBOX:R6"));
  const std::string box4 = s4.substr(0, s4.find("ENDMODEL")), box6 = s6.substr(0, s6.find("ENDMODEL"));
  for (const char *pin : {"     PORT bottom:1 \n      BOUNDARY (-0.20000 -1.99998) (0 -1.79998) LAYER M2\n",
                          "     PORT top:1 \n      BOUNDARY (0.80000 1.79998) (1 1.99998) LAYER M2\n"})
    EXPECT_THAT(box4, HasSubstr(pin)) << box4;
  EXPECT_THAT(box6, HasSubstr("     PORT bottom:1 \n      BOUNDARY (0.80000 -1.99998) (1 -1.79998) LAYER M2\n")) << box6;
}

// A virtual region's cell covers its virtual area and stands at the area's
// centre, so that the row pins given relative to that centre land on their
// ports.  The lower row is 6 high: the area is channel 3 (y 6..8) with the
// rows below and above it, (-0.75 0) to (4 12), centre (1.625 6), and the
// channel's own centre is 1 higher.  u1 (packed to 1.2..3.2, y 1..5) has
// its port A at (1.4..1.8, 6.4..6.8), in the channel; the crossings of net
// a stay on the channel's own sides, y 6 and 8.
TEST_F(PlarrowHandoff, AVirtualRegionsCellCoversItsAreaAndItsRowPinsLandOnTheirPorts) {
  add_inverter("UP", "(0.2 5.4) (0.6 5.8)");
  auto r = two_rows_cut("UP", "INV", "0 0 20 6");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string lib = file("groute/cut/zorvex.lib");
  const std::string cell = lib.substr(lib.find("MODEL VREGION:R3"));
  EXPECT_THAT(cell, HasSubstr("  VERSION v1\n    BOUNDARY (-2.37500 -5.99999) (2.37500 5.99999)\n")) << lib;
  for (const char *pin : {"    PIN u1:A:2 B\n     PORT u1:A:2 \n"
                          "      BOUNDARY (-0.12500 0.50000) (0.07500 0.70000) LAYER M2\n",
                          "     PORT bottom:1 \n      BOUNDARY (0.67500 -0.00001) (0.87500 0.19999) LAYER M2\n",
                          "     PORT top:1 \n      BOUNDARY (0.67500 1.80001) (0.87500 2.00001) LAYER M2\n"})
    EXPECT_THAT(cell, HasSubstr(pin)) << lib;
  const std::string con = file("groute/cut/zorvex.con");
  EXPECT_THAT(con, HasSubstr("FIXED V3   (-0.75000 0.00001) CELL_ORIGIN L B\n")) << con;
}

// Crossings keep M2's spacing from the prerouted metal of other nets: a
// supply stripe over the channel where net a crosses it (x 2.4) and a
// via's M2 pad where b crosses the upper row's edge (x 1.6, y 8) move a's
// crossings to 3.0 and b's upper one to 0.9 (V3's pins are relative to its
// centre, 1.625 6); b's lower one stays.  a's route comes up to the
// channel at x 2.8: 2.9, the nearest coordinate clear of the stripe, would
// leave its wire a neck there, 3.0 is a wire's width off it.  The second
// iteration starts again from the saved placement, with the prerouting's
// pin list made anew.
TEST_F(PlarrowHandoff, CrossingsKeepClearOfThePrerouting) {
  add_parameters("TOLK*iterations : 2\n");
  auto r = two_rows_cut("INV", "INV", "0 0 20 4",
                        "NET CREATE VDD FIXED_ROUTING\n  CLF M2 - WIDTH 0.4 (2.4 3) (2.4 9)\n"
                        "NET CREATE VSS FIXED_ROUTING\n  VIA via23 (1.6 8)\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string lib = file("groute/cut/zorvex.lib");
  const std::string cell = lib.substr(lib.find("MODEL VREGION:R3"));
  for (const char *pin : {"PORT bottom:1 \n      BOUNDARY (1.27500 -2.00001) (1.47500 -1.80001) LAYER M2\n",
                          "PORT top:1 \n      BOUNDARY (1.27500 1.80001) (1.47500 2.00001) LAYER M2\n",
                          "PORT bottom:2 \n      BOUNDARY (-0.12500 -2.00001) (0.07500 -1.80001) LAYER M2\n",
                          "PORT top:2 \n      BOUNDARY (-0.82500 1.80001) (-0.62500 2.00001) LAYER M2\n"})
    EXPECT_THAT(cell, HasSubstr(pin)) << lib;
  EXPECT_THAT(file("groute/cut/zorvex.ckt"),
              HasSubstr(" INSTANCE V3 VREGION:R3 _ICSYNTH_\n  (a:3 bottom:1) (b:3 bottom:2) (a:3 top:1) (b:3 top:2)\n"));
  auto c = ztest::run({"/usr/bin/python3", std::string(TEST_SOURCE_DIR) + "/plarrow/program/switchbox_check.py",
                       dir.file("groute/cut"), "chip"});
  EXPECT_THAT(c.out, HasSubstr(" necks 0 ")) << c.out;
}

// A wide shape asks the spacing of its width's range of a crossing beside
// it: with the supply stripe 1 wide (x 1.5..2.5), in M2's range asking 0.5
// of metal 1 to 5 wide, net a's crossings (a wire wide) keep 0.5 from it,
// not the layer's 0.2.  V3's pins are relative to its centre (1.625 6).
TEST_F(PlarrowHandoff, CrossingsKeepTheSpacingAWideShapeAsks) {
  auto r = two_rows_cut("INV", "INV", "0 0 20 4", "NET CREATE VDD FIXED_ROUTING\n  CLF M2 - WIDTH 1 (2 3) (2 9)\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string lib = file("groute/cut/zorvex.lib");
  const std::string cell = lib.substr(lib.find("MODEL VREGION:R3"));
  for (const char *name : {"PORT bottom:1 \n", "PORT top:1 \n"}) {
    SCOPED_TRACE(name);
    const size_t at = cell.find(name);
    ASSERT_NE(at, std::string::npos) << cell;
    double x1, y1, x2, y2;
    ASSERT_EQ(std::sscanf(cell.c_str() + at + std::strlen(name), " BOUNDARY (%lf %lf) (%lf %lf)", &x1, &y1, &x2, &y2), 4) << cell;
    EXPECT_TRUE(x2 + 1.625 <= 1.5 - 0.5 + 1e-4 || x1 + 1.625 >= 2.5 + 0.5 - 1e-4) << x1 << " " << x2;
  }
}

// icdetail -noglob runs the router through the launcher in route/, from an
// argument vector: the recorded words are exactly the launcher's, a working
// folder with a blank arrives as one word, and route/ holds links to the
// files of groute/output under the design's name.  A failing router makes
// icdetail fail and the program end with status 1; a router that ends
// everything (77) ends the program with 77.  Without route/ the run is
// refused and nothing is started, and so is a design name that is no
// plain file name.
TEST_F(PlarrowHandoff, TheRouterRunsThroughTheLauncherAndItsStatusCounts) {
  struct Case {
    int router;            // the launcher's exit status
    const char *answer;    // what the script prints of icdetail
    int program;           // the program's exit status
  };
  for (const Case &c : {Case{0, "icdetail=0\n", 0}, Case{3, "icdetail=1\n", 1}, Case{77, nullptr, 77}}) {
    SCOPED_TRACE(c.router);
    ztest::TempDir outer;
    ztest::run({"/bin/mkdir", "-p", outer.file("a b/route")});
    for (const char *e : {"par", "lib", "ckt", "con", "pl1"})
      ztest::run({"/bin/cp", dir.file(std::string("chip.") + e), outer.file(std::string("a b/chip.") + e)});
    fake_launcher(c.router);
    ztest::write_file(outer.file("a b/s.tcl"), "puts icdetail=[catch {icdetail -noglob}]\n");
    ztest::write_file(outer.file("a b/chip.par"), ztest::read_file(outer.file("a b/chip.par")) + "TOLK*script : s.tcl\n");
    // An earlier file of the user's in route/ is kept aside.
    ztest::write_file(outer.file("a b/route/chip.lib"), "mine\n");
    auto r = ztest::run({PLARROW, "-n", "chip"}, {{"ICDIR", icdir}}, outer.file("a b"));
    EXPECT_EQ(r.status, c.program) << r.out << r.err;
    const std::string route = outer.file("a b/route");
    EXPECT_EQ(recorded(), "icdir\n" + icdir + "\niccd\n" + route + "\nwirlex\n-v\nchip\n");
    EXPECT_EQ(ztest::read_file(icdir + "/bin/kelvor.pwd"), route + "\n");
    EXPECT_THAT(r.out, HasSubstr(icdir + "/bin/kelvor icdir " + icdir + " iccd " + route + " wirlex  -v chip\n"));
    if (c.answer) EXPECT_THAT(r.out, HasSubstr(c.answer));
    EXPECT_EQ(ztest::read_file(route + "/chip.lib:1"), "mine\n");
    for (const char *link : {"chip.lib", "chip.ckt", "chip.con", "chip.par"})
      EXPECT_TRUE(ztest::file_exists(route + "/" + link)) << link;
    EXPECT_THAT(ztest::read_file(route + "/chip.par"), HasSubstr("ULMA*route_script"));
    if (c.router == 3) EXPECT_THAT(r.err, HasSubstr("The detail router wirlex failed (status 3).\n"));
  }

  fake_launcher(0);
  ztest::run({"/bin/rm", icdir + "/bin/kelvor.argv"});
  auto r = run_script("puts icdetail=[catch {icdetail -noglob}]\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.out + r.err, HasSubstr("cannot change to detail router directory."));
  EXPECT_THAT(r.out, HasSubstr("icdetail=1\n"));
  EXPECT_FALSE(launched());

  for (const char *e : {"par", "lib", "ckt", "con", "pl1"})
    ztest::run({"/bin/cp", dir.file(std::string("chip.") + e), dir.file(std::string("x;y.") + e)});
  ztest::run({"/bin/mkdir", "route"}, {}, dir.path());
  r = run_script("puts icdetail=[catch {icdetail -noglob}]\n", "x;y");
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr("design name x;y is not a name for the detail router: letters, digits, '_', '.' and '-' only.\n"));
  EXPECT_FALSE(launched());
}

#ifdef WIRLEX
// The real detail router, started through the real launcher, finds the
// hand-off in route/: it reads the library, circuit and constraints through
// the links and runs the script the parameter file names.  chip has no
// switchboxes, so the switchbox routing leaves it as it is, the routing file
// is written, and the router and the program end well.
TEST_F(PlarrowHandoff, TheDetailRouterReadsTheHandoffInTheRouteFolder) {
  ztest::run({"/bin/mkdir", "-p", icdir + "/bin", icdir + "/tcl/routing", dir.file("route")});
  ztest::run({"/bin/cp", KELVOR, icdir + "/bin/"});
  ztest::run({"/bin/ln", "-s", WIRLEX, icdir + "/bin/wirlex"});
  ztest::run({"/bin/cp", WIRLEX_INIT_TCL, icdir + "/tcl/routing/init.tcl"});
  auto r = run_script("puts icdetail=[catch {icdetail -noglob}]\n");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  const std::string said = r.out + r.err;
  EXPECT_THAT(said, HasSubstr("[Ystructure_build]:no syntax errors in library:chip.lib\n"));
  EXPECT_THAT(said, HasSubstr("no syntax errors in netlist description.\n"));
  EXPECT_THAT(said, Not(HasSubstr("ERROR")));
  EXPECT_THAT(said, HasSubstr("[icoutput]:Outputting routing to chip.rte...\n"));
  EXPECT_THAT(r.out, HasSubstr("icdetail=0\n"));
  EXPECT_TRUE(exists("route/chip.rte"));
}

// The real detail router reads the hand-off of two rows with a virtual
// region between them and routes it to the end.  The V cell's pins are
// crossings of the channel's sides, on no row port: they are reported, and
// the region and the row cells give way to the two row instances.  The
// nets left without pins go: a:3 and b:3 share their name with the pieces
// of a and b that the switchboxes keep.
TEST_F(PlarrowHandoff, TheDetailRouterReadsAVirtualRegionsHandoff) {
  auto r = two_rows_cut("INV", "INV");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ztest::run({"/bin/mkdir", "-p", icdir + "/tcl/routing", dir.file("route")});
  ztest::run({"/bin/cp", WIRLEX_INIT_TCL, icdir + "/tcl/routing/init.tcl"});
  for (const char *e : {"lib", "ckt", "con"})
    ztest::run({"/bin/ln", "-s", std::string("../groute/cut/zorvex.") + e, std::string("route/chip.") + e}, {}, dir.path());
  ztest::run({"/bin/ln", "-s", "../groute/cut/chip.par", "route/chip.par"}, {}, dir.path());
  auto w = ztest::run({WIRLEX, "-v", "chip"}, {{"ICDIR", icdir}}, dir.file("route"));
  const std::string said = w.out + w.err;
  EXPECT_EQ(w.status, 0) << said;
  EXPECT_THAT(said, Not(HasSubstr("corrupted")));
  EXPECT_THAT(said, HasSubstr("[extraction_errors]:4 extractions error found.\n"));
  for (const char *pin : {"bottom:1", "bottom:2", "top:1", "top:2"})
    EXPECT_THAT(said, HasSubstr(std::string("inst:V3 model:VREGION:R3 mpin:") + pin + " port:" + pin + "\n"));
  EXPECT_THAT(said, HasSubstr("[icoutput]:Outputting routing to chip.rte...\n"));
  EXPECT_THAT(file("route/chip.rte"), HasSubstr("COMPONENTS 2 ;\n  - ICrow_B ICrow_B + PLACED ( 0 0 ) N ;\n"
                                                "  - ICrow_T ICrow_T + PLACED ( 0 8000 ) N ;\n"));
}
#endif

}  // namespace
