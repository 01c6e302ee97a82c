// The router's pin queries and geometry command in the router program: on
// the chip design (nets a..e; inverters u1..u3, u2 flipped, and the macro
// m1; routing layers M1..M3 of pitches 0.5, 0.6 and 1) the option tables
// of icpin detect, proximity and unconnected find, the geometry objects
// and the tile query, the pin-shape pairs of icnet intersect and the
// virtual ports; on gcd's routed DEF restored with the Nangate 45 native
// files, the tile query and the unused ports against KLayout's reading of
// the DEF.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "command_table.h"
#include "gcd_files.h"

using ::testing::HasSubstr;

namespace {

TEST_F(CommandTable, PinDetectOptions) {
  run_rows("chip", {
      {"icpin detect -inst u1 -pintype INPUT", "=0<{A {0.20000 1 0.60000 1.40000 M1}}>\n"},
      {"icpin detect -inst u1 -pintype I -all", "=0<{A {0.20000 1 0.60000 1.40000 M1}}>\n"},
      // A net alone asks for its supply pins.
      {"icpin detect -inst u3 -net e", "=0<{VDD {4 3.80000 6 4.20000 M1}}>\n"},
      {"icpin detect -inst u3 -pintype POWER", "=0<{VDD {4 3.80000 6 4.20000 M1}}>\n"},
      {"icpin detect -inst u3 -net d", "=0<>\n"},
      {"icpin detect -inst u3 -pintype INPUT -net d", "=0<{A {4.20000 1 4.60000 1.40000 M1}}>\n"},
      {"icpin detect -inst u1 -pintype INPUT -layer M2", "=0<>\n"},
      {"icpin detect -row u2 -pintype OUTPUT -left", "=0<{Z {3.40000 1 3.80000 3 M1}}>\n"},
      {"icpin detect -inst u1 -pintype OUTPUT -left -top", "=0<{Z {1.40000 1 1.80000 3 M1}}>\n"},
      // The tie-break must lie across the side.
      {"icpin detect -inst u1 -pintype OUTPUT -left -right", "=0<>\n"},
      {"icpin detect -inst u2 -pintype OUTPUT -average", "=0<{{3.40000 1 3.80000 3}}>\n"},
      {"icpin detect -inst u1 -pintype OUTPUT -allcon", "=0<{Z {1.40000 1 1.80000 3 M1}}>\n"},
      {"icpin detect -inst u1 -pintype power", "ERROR[icpin]:Unknown pin type:power\n=1<>\n"},
      {"icpin detect -pintype INPUT", "ERROR[icpin]:Instance or row info must be supplied to detect function.\n=1<>\n"},
      {"icpin detect -inst u1", "ERROR[icpin]:Pin type must be specified for the detect function.\n=1<>\n"},
      {"icpin detect -inst u1 -pintype", "ERROR[icpin]:Missing argument to -pintype option.\n=1<>\n"},
      {"icpin detect -inst u1 -net", "ERROR[icpin]:Missing argument to -net option.\n=1<>\n"},
      {"icpin detect -inst u1 -net nosuch", "ERROR[icpin]:Could not find net:nosuch\n=1<>\n"},
      {"icpin detect -inst u1 -net 99", "ERROR[icpin]:Net index is out of bounds:99\n=1<>\n"},
      {"icpin detect -inst nosuch -pintype INPUT", "ERROR[icpin]:Could not find row instance:nosuch\n=1<>\n"},
      {"icpin detect -row 9 -pintype INPUT", "ERROR[icpin]:Invalid row specified:9.\n=1<>\n"},
      {"icpin detect -inst u1 -pintype INPUT -layer V1", "ERROR[icpin]:Layer is not a routing layer:2\n=1<>\n"},
      {"icpin detect -inst u1 -pintype INPUT -layer M9", "ERROR[icpin]:Layer:M9 out of bounds:-1\n=1<>\n"},
      // A bad word after a sound request fails the whole command.
      {"icpin detect -inst u1 -pintype INPUT -bogus", "ERROR[icpin]:Unknown argument to icpin detect:-bogus\n=1<>\n"},
  });
}

// The merged supply pins of a row, with the chip design given two rows
// and its net e made the global net of pin VDD: row 1 holds u1..u3, row 2
// a cell u4 whose VDD port has a second shape that is no rectilinear
// polygon.  With -implicit the instances of the row without a pin on the
// net add their unused VDD ports; the malformed shape is reported and
// fails the command, and the program goes on.
TEST_F(CommandTable, RowDetectPaintsTheGlobalPinsOfInstancesOffTheNet) {
  std::string lib = ztest::read_file(dir.file("chip.lib"));
  lib.insert(lib.rfind("ENDLIBRARY"), "MODEL BENT TYPE STANDARD\nVERSION v0\nBOUNDARY (0 0) (0 4) (2 4) (2 0)\n"
                                      "PIN A I\n  PORT A RECT (0.2 1) (0.6 1.4) LAYER M1\nPIN VDD P\n"
                                      "  PORT VDD RECT (0 3.8) (2 4.2) LAYER M1 BOUNDARY (0 3.8) (0 4.2) (2 4) (2 3.8) "
                                      "LAYER M2\nENDVERSION\nENDMODEL\n");
  ztest::write_file(dir.file("chip.lib"), lib);
  std::string ckt = ztest::read_file(dir.file("chip.ckt"));
  ckt.insert(ckt.rfind("ENDCIRCUIT"), "INSTANCE u4 BENT ( d A )\n");
  ztest::write_file(dir.file("chip.ckt"), ckt);
  ztest::write_file(dir.file("chip.pl1"), ztest::read_file(dir.file("chip.pl1")) + "u4 BENT 0 6 2 10 0 2\n");
  ztest::write_file(dir.file("chip.con"), "ROWS 2\nROW 0 0 6 4\nROW 0 6 6 10\nENDROWS\nNET e GLOBAL VDD\n" +
                                              ztest::read_file(dir.file("chip.con")));
  // u3's own pin is emitted with what u1 and u2 added before it.
  const char *row1 = "{VDD {0 3.80000 2 4.20000 M1} {2 -0.20000 4 0.20000 M1} {4 3.80000 6 4.20000 M1}}";
  run_rows("chip", {
      {"icpin detect -row 1 -net e -allcon", "=0<{VDD {4 3.80000 6 4.20000 M1}}>\n"},
      {"icpin detect -row 1 -net e -allcon -implicit", (std::string("=0<") + row1 + ">\n").c_str()},
      {"icpin detect -row 2 -net e -allcon -implicit",
       "ERROR[Ybuster_verify]: (model:BENT version:v0 unused pin:VDD port:VDD) : the points do not form a "
       "rectilinear polygon.\nERROR[icpin]:A port shape of the pin is malformed.\n=1<>\n"},
      {"icpin detect -row 2 -pintype INPUT -allcon", "=0<{A {0.20000 7 0.60000 7.40000 M1}}>\n"},
  });
}

// Distances in tracks are tracks of the largest pitch, 1 here: 1t is 1.
TEST_F(CommandTable, PinProximityOptions) {
  const char *near = "=0<{u2 A {{u1 Z} {u2 Z}}} {u1 Z {{u1 A} {u2 A}}} {u1 A {{u1 Z}}} {u3 A {{u2 Z} {u3 Z}}} "
                     "{u2 Z {{u3 A} {u2 A}}} {u3 Z {{u3 A}}}>\n";
  run_rows("chip", {
      {"icpin proximity M1 -x 0", "=0<>\n"},
      {"icpin proximity M1 -x 1", near},
      {"icpin proximity M1 -x 1t", near},
      {"icpin proximity M1 -xy 0.5t 0", "=0<{u2 A {{u1 Z}}} {u1 Z {{u2 A}}} {u3 A {{u2 Z}}} {u2 Z {{u3 A}}}>\n"},
      {"icpin proximity M1 -xy 0.5 0", "=0<{u2 A {{u1 Z}}} {u1 Z {{u2 A}}} {u3 A {{u2 Z}}} {u2 Z {{u3 A}}}>\n"},
      {"icpin proximity M1 -net b -x 1", "=0<{u1 A {{u1 Z}}}>\n"},
      {"icpin proximity M2 -related M1 -y 0", "=0<>\n"},
      {"icpin proximity M1 -coveredby M2", "=0<>\n"},
      {"icpin proximity -isolated", "=0<>\n"},
      {"icpin proximity -isolated -x 100", "=0<>\n"},
      {"icpin proximity", "ERROR[icpin]:layer not specified in proximity commnad.\n=1<>\n"},
      {"icpin proximity M1 -coveredby M1", "ERROR[icpin]:Cover layer can not be the same as pin layer.\n=1<>\n"},
      {"icpin proximity M1", "ERROR[icpin]:No proximity distance type specified.\n=1<>\n"},
      {"icpin proximity V1 -x 1", "ERROR[icpin]:Layer is not a routing layer:2\n=1<>\n"},
      {"icpin proximity M1 -bogus", "ERROR[icpin]:Unknown option to proximity command: -bogus\n=1<>\n"},
      {"icpin proximity M1 -x", "ERROR[icpin]:Missing argument to -x option.\n=1<>\n"},
      {"icpin proximity M1 -xy 1", "ERROR[icpin]:Missing arguments to -xy option.\n=1<>\n"},
      {"icpin proximity M1 -related", "ERROR[icpin]:Missing argument to -related option.\n=1<>\n"},
      {"icpin proximity M1 -coveredby", "ERROR[icpin]:Missing argument to -coveredby option.\n=1<>\n"},
  });
}

// The database is the icpin command's own: gather and free change it in
// place while the command runs, and every other subcommand still works.
TEST_F(CommandTable, UnconnectedPinDatabase) {
  const char *u1_vss = "{INST u1 MPIN VSS PORT VSS AREA {0 -0.20000 2 0.20000} LAYER M1}";
  const std::string all = std::string("=0<") + u1_vss +
                          " {INST u2 MPIN VDD PORT VDD AREA {2 -0.20000 4 0.20000} LAYER M1}"
                          " {INST u3 MPIN VSS PORT VSS AREA {4 -0.20000 6 0.20000} LAYER M1}"
                          " {INST u1 MPIN VDD PORT VDD AREA {0 3.80000 2 4.20000} LAYER M1}"
                          " {INST u2 MPIN VSS PORT VSS AREA {2 3.80000 4 4.20000} LAYER M1}>\n";
  const std::string point = std::string("=0<") + u1_vss + ">\n";
  run_rows("chip", {
      {"icpin unconnected find -area {0 0 1 1}", "ERROR[icpin]:gather must precede a find operation.\n=1<>\n"},
      {"icpin unconnected gather", "=0<>\n"},
      {"icpin net {u1 A}", "=0<b>\n"},
      {"icpin unconnected find -area {-100 -100 100 100}", all.c_str()},
      {"icpin unconnected find -area {1 0}", point.c_str()},
      // Corners in any order; u2's port touching the area meets it.
      {"icpin unconnected find -area {2 0.1 0 -0.1}",
       (std::string("=0<") + u1_vss + " {INST u2 MPIN VDD PORT VDD AREA {2 -0.20000 4 0.20000} LAYER M1}>\n").c_str()},
      {"icpin unconnected find -area {-100 -100 100 100} -pin_type ground",
       "=0<{INST u1 MPIN VSS PORT VSS AREA {0 -0.20000 2 0.20000} LAYER M1}"
       " {INST u3 MPIN VSS PORT VSS AREA {4 -0.20000 6 0.20000} LAYER M1}"
       " {INST u2 MPIN VSS PORT VSS AREA {2 3.80000 4 4.20000} LAYER M1}>\n"},
      {"icpin unconnected find -layer M1 -namefilter ^VD",
       "=0<{INST u2 MPIN VDD PORT VDD AREA {2 -0.20000 4 0.20000} LAYER M1}"
       " {INST u1 MPIN VDD PORT VDD AREA {0 3.80000 2 4.20000} LAYER M1}>\n"},
      {"icpin unconnected find -layer M2", "=0<>\n"},
      {"icpin unconnected find -layer {^M[0-9]$} -instance u3",
       "=0<{INST u3 MPIN VSS PORT VSS AREA {4 -0.20000 6 0.20000} LAYER M1}>\n"},
      {"icpin unconnected find -instance u2",
       "=0<{INST u2 MPIN VDD PORT VDD AREA {2 -0.20000 4 0.20000} LAYER M1}"
       " {INST u2 MPIN VSS PORT VSS AREA {2 3.80000 4 4.20000} LAYER M1}>\n"},
      // A number that is no instance's is an expression on the names.
      {"icpin unconnected find -instance 0", "=0<>\n"},
      {"icpin unconnected find -instance {^u[12]$} -pin_type POWER",
       "=0<{INST u2 MPIN VDD PORT VDD AREA {2 -0.20000 4 0.20000} LAYER M1}"
       " {INST u1 MPIN VDD PORT VDD AREA {0 3.80000 2 4.20000} LAYER M1}>\n"},
      {"icpin unconnected find", "ERROR[icpin]:no valid filters for icpin unconnected command.\n=1<>\n"},
      {"icpin unconnected find -pin_type INPUT", "ERROR[icpin]:no valid filters for icpin unconnected command.\n=1<>\n"},
      {"icpin unconnected find -area {1 0 2}", "ERROR[icpin]:Wrong number of points specified.\n=1<>\n"},
      {"icpin unconnected find -area", "ERROR[icpin]:Missing argument to icpin unconnected find -area cmd.\n=1<>\n"},
      {"icpin unconnected find -instance 99", "ERROR[icpin]:Instance index is out of bounds:99\n=1<>\n"},
      {"icpin unconnected find -namefilter (", "ERROR[icpin]:Could not compile namefilter as regular expression:(\n=1<>\n"},
      {"icpin unconnected find -bogus", "ERROR[icpin]:Unknown option to icpin unconnected find cmd:-bogus\n=1<>\n"},
      {"icpin unconnected gather x", "ERROR[icpin]:Wrong number of arguments to the gather option.\n=1<>\n"},
      {"icpin unconnected bogus", "ERROR[icpin]:Unknown options to icpin\n=1<>\n"},
      {"icpin unconnected", "ERROR[icpin]:Not enough arguments to icpin unconnected command.\n=1<>\n"},
      {"icpin unconnected gather", "=0<>\n"},
      {"icpin unconnected find -area {1 0}", point.c_str()},
      {"icpin unconnected free", "=0<>\n"},
      {"icpin unconnected find -area {1 0}", "ERROR[icpin]:gather must precede a find operation.\n=1<>\n"},
      {"icpin unconnected free", "=0<>\n"},
      {"icpin net {u1 A}", "=0<b>\n"},
  });
}

// Geometry objects end as routing metal of their net, unless a rectangle
// breaks a rule: then it is painted only with -force.  With only a minimum
// height, a tile stays when one of its wide areas is that high.
TEST_F(CommandTable, GeometryObjectsAndTheTileQuery) {
  run_rows("chip", {
      {"icgeometry create", "=0<icgeometry1>\n"},
      {"icgeometry1 class", "=0<geometry>\n"},
      {"icgeometry1 type INPUT", "=0<>\n"},
      {"icgeometry1 instance u1", "ERROR[icgeometry1]:Unknown options to icgeometry1\n=1<>\n"},
      {"icgeometry1 end", "ERROR[icgeometry1]:Net was not specified.\n=1<>\n"},
      {"icgeometry1 net a", "=0<1>\n"},
      {"icgeometry1 layer M3", "=0<>\n"},
      {"icgeometry1 rect {30 30 31 31}", "=0<>\n"},
      {"icgeometry1 end", "=0<1>\n"},
      {"info commands icgeometry1", "=0<>\n"},
      {"icgeometry intersect LAYER M3 {30 30 31 31}", "=0<{LAYER M3 {30 30 31 31} METAL NET 1}>\n"},
      {"icgeometry intersect LAYER M3 {30.5 30.5 40 40} -common_area", "=0<{LAYER M3 {30.50000 30.50000 31 31} METAL NET 1}>\n"},
      // Touching the edge only: left out.
      {"icgeometry intersect LAYER M3 {31 30 32 31} -common_area", "=0<>\n"},
      {"icgeometry intersect LAYER M3 {30 30 31 31} -net b", "=0<>\n"},
      {"icgeometry intersect LAYER M3 {30 30 31 32} -include_space -net a", "=0<{LAYER M3 {30 30 31 31} METAL NET 1}>\n"},
      {"icgeometry intersect LAYER M3 {30 30 31 32} -include_space -common_area",
       "=0<{LAYER M3 {30 31 31 32} SPACE} {LAYER M3 {30 30 31 31} METAL NET 1}>\n"},
      {"icgeometry intersect LAYER M3 {30 30 31 31} -minwidth 1", "=0<{LAYER M3 {30 30 31 31} METAL NET 1}>\n"},
      {"icgeometry intersect LAYER M3 {30 30 31 31} -minwidth 1.1", "=0<>\n"},
      {"icgeometry intersect LAYER M3 {30 30 31 31} -minheight 1", "=0<{LAYER M3 {30 30 31 31} METAL NET 1}>\n"},
      {"icgeometry intersect LAYER M3 {30 30 31 31} -minheight 1.1", "=0<>\n"},
      {"icgeometry intersect LAYER M3 {30 30 31 31} -minwidth 0.5 -minheight 1", "=0<{LAYER M3 {30 30 31 31} METAL NET 1}>\n"},
      // Beside u1's pin A (net b) on M1, closer than the spacing.
      {"icgeometry create", "=0<icgeometry2>\n"},
      {"icgeometry2 net a", "=0<1>\n"},
      {"icgeometry2 layer M1", "=0<>\n"},
      {"icgeometry2 rect {0.2 1.5 0.6 1.7}", "=0<>\n"},
      {"icgeometry2 end -quiet -quiet",
       "ERROR[icgeometry2]:Pin @ (0.20000 1.50000) (0.60000 1.70000) cannot be created with design rule violations.\n\n=0<0>\n"},
      {"info commands icgeometry2", "=0<>\n"},
      {"icgeometry intersect LAYER M1 {0.2 1.5 0.6 1.7} -net a", "=0<>\n"},
      {"icgeometry create", "=0<icgeometry3>\n"},
      {"icgeometry3 net a", "=0<1>\n"},
      {"icgeometry3 layer M1", "=0<>\n"},
      {"icgeometry3 rect {0.2 1.5 0.6 1.7}", "=0<>\n"},
      {"icgeometry3 end -force -quiet -quiet",
       "WARNING[icgeometry3]:Pin @ (0.20000 1.50000) (0.60000 1.70000) added with a design rule violations due to -force.\n\n"
       "=0<1>\n"},
      {"icgeometry intersect LAYER M1 {0.2 1.5 0.6 1.7} -net a", "=0<{LAYER M1 {0.20000 1.50000 0.60000 1.70000} METAL NET 1}>\n"},
      {"icgeometry", "ERROR[icgeometry]:Wrong # of args!\n"
                     "icgeometry create : create a geometry database.  Returns new to manipulate the database and add "
                     "geometries to it.\n"
                     "icgeometry intersect LAYER <layer> {x1 y1 x2 y1} [-common_area] [-include_space] [-net <netName>] "
                     "[-minwidth <value>] : returns intersecting geometries for the given layer and search area.  The "
                     "-common_area option truncates the geometry to the common area.   The -include space option returns "
                     "space area as well as routing objects.  The -net option returns only geometries on the specified "
                     "net. The -minwidth option removes any geometries smaller than a given width.\n=1<>\n"},
      {"icgeometry frob", "=1<bad option \"frob\": must be create or intersect>\n"},
      {"icgeometry intersect LAYER M1", "ERROR[icgeometry]:Not enough arguments to the icgeometry intersect command.\n=1<>\n"},
      {"icgeometry intersect LAYER nosuch {0 0 1 1}", "ERROR[icgeometry]:Layer:nosuch out of bounds:-1\n=1<>\n"},
      {"icgeometry intersect LAYER M1 {0 0 1}", "ERROR[icgeometry]:Wrong number of points specified.\n=1<>\n"},
      {"icgeometry intersect LAYER M1 {{0}0 1 1}", "ERROR[icgeometry]:Incorrect format for search area.\n=1<>\n"},
      {"icgeometry intersect LAYER M1 {0 0 1 1} -bogus", "ERROR[icgeometry]:Unknown option:-bogus\n=1<>\n"},
      {"icgeometry intersect LAYER M1 {0 0 1 1} -net", "ERROR[icgeometry]:Not enough argument to the -net option.\n=1<>\n"},
      {"icgeometry intersect LAYER M1 {0 0 1 1} -net nosuch", "ERROR[icgeometry]:Could not find net:nosuch\n=1<>\n"},
      {"icgeometry intersect LAYER M1 {0 0 1 1} -minheight",
       "ERROR[icgeometry]:Not enough argument to the -minheight option.\n=1<>\n"},
  });
}

// The library's pin shapes of a net in pairs; a made pin of the net is
// among them until it is deleted (the index never reads a freed pin).
TEST_F(CommandTable, PinShapePairs) {
  const char *own = "{{u1 A A M1 {0.20000 1 0.60000 1.40000}} {u1 A A M1 {0.20000 1 0.60000 1.40000}}}";
  run_rows("chip", {
      {"icnet intersect b M1 M1", (std::string("=0<") + own + ">\n").c_str()},
      {"icnet intersect b M1 M2", "=0<>\n"},
      {"icnet intersect b M2 M2", "=0<{{m1 O O M2 {15.60000 -2.50000 16 -2.10000}} {m1 O O M2 {15.60000 -2.50000 16 "
                                  "-2.10000}}}>\n"},
      {"icnet intersect b M1 M1 -first_layer_prerouting", "=0<>\n"},
      {"icnet findpin b x y", "=0<>\n"},
      {"set p [icpin create]; $p net b; $p layer M1; $p rect {0.3 1.2 0.5 1.3}; $p end", "=0<1>\n"},
      // The made pin first (the newest on the net), each shape with both.
      {"icnet intersect b M1 M1",
       (std::string("=0<{{ICPSEUDOxxx1 icpin1 icpin1_1 M1 {0.30000 1.20000 0.50000 1.30000}} {u1 A A M1 {0.20000 1 "
                    "0.60000 1.40000}}} {{ICPSEUDOxxx1 icpin1 icpin1_1 M1 {0.30000 1.20000 0.50000 1.30000}} "
                    "{ICPSEUDOxxx1 icpin1 icpin1_1 M1 {0.30000 1.20000 0.50000 1.30000}}} ") +
        own + " {{u1 A A M1 {0.20000 1 0.60000 1.40000}} {ICPSEUDOxxx1 icpin1 icpin1_1 M1 {0.30000 1.20000 0.50000 "
              "1.30000}}}>\n")
           .c_str()},
      {"icpin delete {ICPSEUDOxxx1 icpin1}", "=0<1>\n"},
      {"icnet intersect b M1 M1", (std::string("=0<") + own + ">\n").c_str()},
      {"icnet intersect 3 M1 M1 -first", "ERROR[icnet]:Unknown option: -first \n=1<>\n"},
      {"icnet intersect 3 M1", "ERROR[icnet]:Wrong number of arguments to icnet strap command.\n=1<>\n"},
      {"icnet intersect 3 M9 M1", "ERROR[icnet]:layer [M9] is invalid or out of bounds #layers:5\n=1<>\n"},
      {"icnet findpin b x", "ERROR[icnet]:Wrong number of arguments to icnet findpin command.\n=1<>\n"},
  });
}

// Virtual ports of net a (u2 A, then u1 Z) and of a net of its own: the
// first lands on u2's pin tile A (the port's centre is its position), the
// second stays and is reported unless its pin carries the mark of an
// initial placement, which the design input gives it and which takes the
// pin out of the net's connection points; a plain placement clears it.
TEST_F(CommandTable, VirtualPorts) {
  std::string lib = ztest::read_file(dir.file("chip.lib"));
  lib.insert(lib.rfind("ENDLIBRARY"), "MODEL VP TYPE PORT VIRTUAL\nVERSION v0\nBOUNDARY (0 0) (0 0.2) (0.2 0.2) (0.2 0)\n"
                                      "PIN P B\n  PORT P RECT (0 0) (0.2 0.2) LAYER M1\nENDVERSION\nENDMODEL\n");
  ztest::write_file(dir.file("chip.lib"), lib);
  std::string ckt = ztest::read_file(dir.file("chip.ckt"));
  ckt.insert(ckt.rfind("ENDCIRCUIT"), "INSTANCE vp1 VP ( a P )\nINSTANCE vp2 VP ( f P )\n");
  ztest::write_file(dir.file("chip.ckt"), ckt);
  ztest::write_file(dir.file("chip.pl1"),
                    ztest::read_file(dir.file("chip.pl1")) + "vp1 VP 20 20 20.2 20.2 0 0\nvp2 VP 24 20 24.2 20.2 0 0\n");
  run_rows("chip", {
      {"icnet numprimary a", "=0<2>\n"},
      {"icvirtual_port place", "=0<>\n"},
      {"list [icinstance xpos vp1] [icinstance ypos vp1] [icinstance xpos vp2]", "=0<2.30000 2.70000 24.10000>\n"},
      {"icnet numprimary a", "=0<3>\n"},
      {"icvirtual_port place initially", "ERROR[place_virtual_port]:Not placed yet:vp2 net:6\n=0<>\n"},
      {"icnet numprimary a", "=0<2>\n"},
      {"icvirtual_port place x", "=0<>\n"},
      {"icvirtual_port place a b", "=0<>\n"},
      {"icnet numprimary a", "=0<3>\n"},
      {"icvirtual_port place initially", "ERROR[place_virtual_port]:Not placed yet:vp2 net:6\n=0<>\n"},
      {"icvirtual_port", "ERROR[icvirtual_port]:Wrong # of args!\nicvirtual_port place [initially]\n=1<>\n"},
      {"icvirtual_port bogus", "ERROR[icvirtual_port]:Unknown option:bogus\n=1<>\n"},
  });
}

}  // namespace

// ---------------------------------------------------------------- gcd

namespace pin_queries {

const std::string kNangate = std::string(TEST_DATA_DIR) + "/nangate45/";
const std::string kLefs = kNangate + "Nangate45_tech.lef," + kNangate + "Nangate45_stdcell.lef";

struct GcdQueries : ::testing::Test {
  ztest::TempDir dir;
  void SetUp() override {
    ztest::run({"/bin/mkdir", "-p", dir.file("icdir/tcl/routing")});
    ztest::run({"/bin/cp", WIRLEX_INIT_TCL, dir.file("icdir/tcl/routing/init.tcl")});
    write_gcd_files(dir);
  }
  std::string router(const std::string &script) {
    ztest::write_file(dir.file("s.tcl"), "icrestore gcd.def\n" + script);
    return ztest::run({WIRLEX, "-n", "-d", "s.tcl", "gcd"}, {{"ICDIR", dir.file("icdir")}}, dir.path()).out;
  }
};

struct Rect {
  double x1, y1, x2, y2;
};

// "{x1 y1 x2 y2}" lists after the word LAYER <name> of each answer line.
std::vector<std::pair<Rect, std::string>> answered_tiles(const std::string &text, const std::string &tag) {
  std::vector<std::pair<Rect, std::string>> out;
  std::regex tile(R"(\{LAYER (\S+) \{(\S+) (\S+) (\S+) (\S+)\} ([^}]*)\})");
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(tag, 0) != 0) continue;
    for (std::sregex_iterator m(line.begin(), line.end(), tile), end; m != end; ++m)
      out.push_back({{std::stod((*m)[2]), std::stod((*m)[3]), std::stod((*m)[4]), std::stod((*m)[5])}, (*m)[6]});
  }
  return out;
}

// A net's tiles on every layer, asked over a table of windows that covers
// the die, clipped to each, merged: KLayout finds no difference from the
// net's shapes in the DEF outside the pins.  (The via tiles go as pins of
// the net: the tool gives the DEF's fixed vias of this design no net, so
// the check holds the wires.)
TEST_F(GcdQueries, TilesOfANetOverWindowsAreItsShapesInTheDef) {
  const char *nets[] = {"_230_", "_188_", "clk", "req_msg[10]"};
  std::string script;
  for (const char *n : nets) {
    script += "set n {" + std::string(n) + "}\nset wires {}\nset vias {}\n"
              "foreach x {0 10.5 21.7} { foreach y {0 12.2 24.9} {\n"
              "  foreach l {metal1 metal2 metal3 metal4 metal5 metal6 via1 via2 via3 via4 via5} {\n"
              "    set w [list $x $y [expr {$x + 11.2}] [expr {$y + 12.7}]]\n"
              "    foreach e [icgeometry intersect LAYER $l $w -net $n -common_area] {\n"
              "      if {[lsearch -glob [lrange $e 3 end] *VIA*] >= 0} { lappend vias \"[lindex $e 2] $l\" } "
              "else { lappend wires \"[lindex $e 2] $l\" } } } } }\n"
              "puts \"wires $n $wires\"\nputs \"pins $n $vias\"\n";
  }
  const std::string out = router(script);
  ASSERT_THAT(out, HasSubstr("wires clk {")) << out;
  if (ztest::installed("klayout").empty()) GTEST_SKIP() << "klayout is not installed";
  std::string shapes;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("wires ", 0) == 0 || line.rfind("pins ", 0) == 0) shapes += line + "\n";
  ztest::write_file(dir.file("shapes.txt"), shapes);
  ztest::RunResult k = ztest::run({ztest::installed("klayout"), "-b", "-r", std::string(TEST_SOURCE_DIR) + "/tools/net_shapes.rb", "-rd",
                                   "lef=" + kLefs, "-rd", "def=" + dir.file("gcd.def"), "-rd",
                                   "shapes=" + dir.file("shapes.txt"), "-rd", "resolution=0.001"});
  ASSERT_EQ(k.status, 0) << k.out << k.err;
  EXPECT_THAT(k.out, HasSubstr("nets 4 ")) << k.out;
  EXPECT_THAT(k.out, ::testing::Not(HasSubstr("differ "))) << k.out;
}

// With the space tiles, the clipped tiles of a window tile it exactly: no
// two overlap and their areas add up to the window's.
TEST_F(GcdQueries, SpaceAndSolidTilesTileTheWindow) {
  const char *windows[] = {"14 14 17 20", "0 0 3.3 2.9", "20.05 7.3 26.6 9.11"};
  std::string script;
  for (const char *w : windows)
    for (const char *l : {"metal1", "metal2", "metal3", "via1"})
      script += std::string("puts \"w {") + w + "} " + l + " [icgeometry intersect LAYER " + l + " {" + w +
                "} -include_space -common_area]\"\n";
  const std::string out = router(script);
  for (const char *w : windows)
    for (const char *l : {"metal1", "metal2", "metal3", "via1"}) {
      SCOPED_TRACE(std::string(w) + " " + l);
      auto tiles = answered_tiles(out, std::string("w {") + w + "} " + l + " ");
      ASSERT_FALSE(tiles.empty()) << out;
      Rect win;
      std::istringstream(w) >> win.x1 >> win.y1 >> win.x2 >> win.y2;
      double sum = 0;
      int space = 0;
      for (size_t i = 0; i < tiles.size(); i++) {
        const Rect &a = tiles[i].first;
        EXPECT_TRUE(a.x1 >= win.x1 - 1e-9 && a.x2 <= win.x2 + 1e-9 && a.y1 >= win.y1 - 1e-9 && a.y2 <= win.y2 + 1e-9);
        sum += (a.x2 - a.x1) * (a.y2 - a.y1);
        space += tiles[i].second == "SPACE";
        for (size_t j = i + 1; j < tiles.size(); j++) {
          const Rect &b = tiles[j].first;
          EXPECT_FALSE(a.x1 < b.x2 - 1e-9 && b.x1 < a.x2 - 1e-9 && a.y1 < b.y2 - 1e-9 && b.y1 < a.y2 - 1e-9)
              << a.x1 << " " << a.y1 << " / " << b.x1 << " " << b.y1;
        }
      }
      EXPECT_GT(space, 0);
      EXPECT_NEAR(sum, (win.x2 - win.x1) * (win.y2 - win.y1), 1e-6);
    }
}

// The LEF pins of each macro, in the order the LEF gives them.
std::map<std::string, std::vector<std::string>> lef_pins(const std::string &lef) {
  std::map<std::string, std::vector<std::string>> out;
  std::istringstream in(lef);
  std::string macro;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string w, name;
    words >> w >> name;
    if (w == "MACRO") macro = name;
    else if (w == "PIN" && !macro.empty()) out[macro].push_back(name);
  }
  return out;
}

// gather, then find over the die: exactly the ports of the components'
// LEF pins that no net of the DEF names, each at the box KLayout places
// the pin's shapes at (for instances in the orientations the DEF uses).
TEST_F(GcdQueries, UnusedPortsAreTheLefPinsNoNetNames) {
  const std::string out =
      router("icpin unconnected gather\nforeach e [icpin unconnected find -area {0 0 32.74 32.74}] { puts \"u $e\" }\n");
  std::map<std::pair<std::string, std::string>, Rect> found;
  std::regex entry(R"(u INST (\S+) MPIN (\S+) PORT \S+ AREA \{(\S+) (\S+) (\S+) (\S+)\} LAYER \S+)");
  std::smatch m;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    if (!std::regex_match(line, m, entry)) continue;
    Rect r{std::stod(m[3]), std::stod(m[4]), std::stod(m[5]), std::stod(m[6])};
    auto [at, fresh] = found.try_emplace({m[1], m[2]}, r);
    if (!fresh)
      at->second = {std::min(at->second.x1, r.x1), std::min(at->second.y1, r.y1), std::max(at->second.x2, r.x2),
                    std::max(at->second.y2, r.y2)};
  }
  ASSERT_GT(found.size(), 1000u) << out;
  const std::string def = ztest::read_file(dir.file("gcd.def"));
  const auto pins = lef_pins(ztest::read_file(kNangate + "Nangate45_stdcell.lef"));
  std::set<std::pair<std::string, std::string>> named, expected;
  const size_t nets = def.find("\nNETS");
  const std::string net_text = def.substr(nets, def.find("\nEND NETS") - nets);
  std::regex pin_ref(R"(\( (\S+) (\S+) \))");
  for (std::sregex_iterator p(net_text.begin(), net_text.end(), pin_ref), end; p != end; ++p)
    named.insert({(*p)[1], (*p)[2]});
  std::regex component(R"(-\s+(\S+)\s+(\S+)\s+\+.*(?:PLACED|FIXED)\s+\(\s*\S+\s+\S+\s*\)\s+(\S+))");
  const size_t from = def.find("\nCOMPONENTS"), to = def.find("\nEND COMPONENTS");
  const std::string components = def.substr(from, to - from);
  std::map<std::string, std::string> sample;  // orientation -> an instance with unused pins
  for (std::sregex_iterator c(components.begin(), components.end(), component), end; c != end; ++c)
    for (const std::string &pin : pins.at((*c)[2]))
      if (!named.count({(*c)[1], pin})) {
        expected.insert({(*c)[1], pin});
        sample.try_emplace((*c)[3], (*c)[1]);
      }
  std::set<std::pair<std::string, std::string>> listed;
  for (const auto &[key, r] : found) listed.insert(key);
  EXPECT_EQ(listed, expected);
  if (ztest::installed("klayout").empty()) GTEST_SKIP() << "klayout is not installed";
  EXPECT_GE(sample.size(), 4u);
  std::string insts;
  for (const auto &[orient, inst] : sample) insts += (insts.empty() ? "" : ",") + inst;
  ztest::RunResult k = ztest::run({ztest::installed("klayout"), "-b", "-r", std::string(TEST_SOURCE_DIR) + "/tools/instance_pins.rb", "-rd",
                                   "lef=" + kLefs, "-rd", "def=" + dir.file("gcd.def"), "-rd", "inst=" + insts});
  ASSERT_EQ(k.status, 0) << k.err;
  std::istringstream lines(k.out);
  std::set<std::string> compared;
  std::string word, label;
  Rect b;
  while (lines >> word >> label >> b.x1 >> b.y1 >> b.x2 >> b.y2) {
    const std::string inst = label.substr(0, label.find('/')), pin = label.substr(label.find('/') + 1);
    auto at = found.find({inst, pin});
    if (at == found.end()) continue;
    compared.insert(inst);
    SCOPED_TRACE(label);
    EXPECT_NEAR(at->second.x1, b.x1, 0.0006);
    EXPECT_NEAR(at->second.y1, b.y1, 0.0006);
    EXPECT_NEAR(at->second.x2, b.x2, 0.0006);
    EXPECT_NEAR(at->second.y2, b.y2, 0.0006);
  }
  EXPECT_EQ(compared.size(), sample.size()) << k.out;
}

}  // namespace pin_queries
