// The routing file and centerline wiring of the router program's fixture
// (tests/data/wirlex/program: three cells, a macro and the prerouted net c),
// with keep areas added, against golden files; the centerline form is also
// read by KLayout with the fixture's LEF.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>

#include "driver.h"
#include "keepin.h"
#include "output.h"
#include "pins.h"
#include "program_fixture.h"
#include "rules.h"
#include "trace.h"
#include "yhash.h"

namespace test_routing_file {

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

using program_fixture::kData;
using program_fixture::net_named;
using program_fixture::U;


class RoutingFile : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (fixture::dir) return;
    program_fixture::load();
    program_fixture::add_keep_areas();
  }
  static std::string write(int options, YHASH *nets = nullptr) {
    std::string path = fixture::dir->file("out.rte");
    EXPECT_EQ(output_routing(path.c_str(), options, nets), 0);
    return ztest::read_file(path);
  }
};

TEST_F(RoutingFile, PlainFormMatchesTheGoldenFile) {
  std::string text = write(OUTPUT_DEFAULT);
  EXPECT_EQ(text, ztest::read_file(kData + "chip.rte")) << text;
}

TEST_F(RoutingFile, CenterlineFormMatchesTheGoldenFile) {
  std::string text = write(OUTPUT_DEFAULT | OUTPUT_CENTERLINE);
  EXPECT_EQ(text, ztest::read_file(kData + "chip_centerline.rte")) << text;
}

TEST_F(RoutingFile, TheRouterPinsBuiltFirstChangeNothing) {
  // As the output command runs it: the pins assigned (none here, as the
  // router starts) and the router pins and subnets built before the write.
  rmodeG |= RMODE_START;
  virtual_pin_assignment(nullptr);
  ASSERT_GT(numsubnetsG, 0);
  EXPECT_EQ(write(OUTPUT_DEFAULT), ztest::read_file(kData + "chip.rte"));
  EXPECT_EQ(write(OUTPUT_DEFAULT | OUTPUT_CENTERLINE), ztest::read_file(kData + "chip_centerline.rte"));
}

TEST_F(RoutingFile, WritingTwiceGivesTheSameFile) {
  // The writer restores the scale and leaves the planes as they were.
  std::string first = write(OUTPUT_DEFAULT);
  double scale = Yscale_get();
  EXPECT_EQ(write(OUTPUT_DEFAULT), first);
  EXPECT_EQ(Yscale_get(), scale);
}

TEST_F(RoutingFile, NetTableSelectsOrLeavesOutNets) {
  YHASH *table = Yhash_init_pointer(4);
  YNET *c = netarrayG[net_named("c")];
  Yhash_insert(table, c, c);
  std::string only = write(OUTPUT_DEFAULT, table);
  std::string without = write(OUTPUT_DEFAULT | OUTPUT_EXCLUDE, table);
  Yhash_free(table);
  EXPECT_THAT(only, HasSubstr("NETS 1 ;\n - c\n"));
  EXPECT_THAT(without, Not(HasSubstr(" - c\n")));
  EXPECT_THAT(without, HasSubstr(" - b\n"));
  EXPECT_THAT(write(OUTPUT_DEFAULT & ~OUTPUT_KEEPOUTS), Not(HasSubstr("KEEPOUT")));
}

// Over a contracted netlist the nets go by mega net: a, c and d in one, b
// and e each in their own.  Contraction moved d's pins to its mega net, so d
// has no tiles: it is left out of the file, though the NETS count holds it.
TEST_F(RoutingFile, OverAContractedNetlistAMemberWithoutTilesIsLeftOut) {
  const int a = net_named("a"), b = net_named("b"), c = net_named("c"), d = net_named("d"), e = net_named("e");
  std::vector<int> megas(static_cast<size_t>(numnetsG) + 1);
  for (int n = 1; n <= numnetsG; n++) megas[static_cast<size_t>(n)] = rnet(n)->mega;
  const int umode = umodeG, count = nummegaG;
  YGPIN *d_pins = netarrayG[d]->pins;
  rnet(a)->mega = rnet(c)->mega = rnet(d)->mega = 1;
  rnet(b)->mega = 2;
  rnet(e)->mega = 3;
  nummegaG = 3;
  umodeG |= UMODE_CONTRACTED;
  netarrayG[d]->pins = nullptr;
  std::string text = write(OUTPUT_DEFAULT);
  netarrayG[d]->pins = d_pins;
  umodeG = umode;
  nummegaG = count;
  for (int n = 1; n <= numnetsG; n++) rnet(n)->mega = megas[static_cast<size_t>(n)];
  EXPECT_THAT(text, HasSubstr("   ICNETLIST_CONTRACTED ;\n"));
  EXPECT_THAT(text, HasSubstr("NETS 4 ;\n - a\n ;\n - c\n  + ROUTED\tRECT M2 "));
  EXPECT_THAT(text, HasSubstr(" ;\n - b\n ;\nEND NETS\n"));
  EXPECT_THAT(text, Not(HasSubstr(" - d\n")));
}

// Read apart from the pins, the routing written must be as wide as a wire
// on its own, every rectangle of it (a translator may stretch one over the
// pin metal it touches).  Net c's M1 wire runs from u3's pin Z
// (5.4..5.8 x 1..3) to a via pad; a stub of it goes into the pin from the
// left by a quarter width, so that the pin cut out of it leaves 0.15 of
// its 0.2: it goes out whole, over the pin, as does the wire's end over Z.
TEST_F(RoutingFile, EveryRectangleIsAWireWideWhereThePinsAreCutOut) {
  const int net = net_named("c");
  YRECT stub{U(5.25), U(1.5), U(5.45), U(1.7)};
  tile_create_back(0, PLANE_REAL, 1, &stub, net, TD_METAL, 0);
  std::string text = write(OUTPUT_DEFAULT);
  YRECT left{U(5.25), U(1.5), U(5.4), U(1.7)};
  tile_delete_area(PLANE_REAL, 1, &left, net, TD_METAL, 0);
  EXPECT_THAT(text, HasSubstr("\tRECT M1 ( 5250 1500 ) ( 5600 1700 )\n"));
  EXPECT_THAT(text, HasSubstr("\tRECT M1 ( 5600 1900 ) ( 8650 2100 )\n"));
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    size_t at = line.find("\tRECT ");
    if (at == std::string::npos) continue;
    char layer[8];
    long x1, y1, x2, y2;
    ASSERT_EQ(sscanf(line.c_str() + at, "\tRECT %7s ( %ld %ld ) ( %ld %ld )", layer, &x1, &y1, &x2, &y2), 5) << line;
    const long width = std::string(layer) == "M3" ? 400 : 200;
    EXPECT_GE(std::min(x2 - x1, y2 - y1), width) << line;
  }
}

TEST_F(RoutingFile, AFileThatCannotBeOpenedIsReportedAndTheRunGoesOn) {
  std::string said = ztest::captured([] { EXPECT_EQ(output_routing("/no/such/dir/x.rte", OUTPUT_DEFAULT, nullptr), 1); });
  EXPECT_THAT(said, HasSubstr("ERROR"));
}

TEST_F(RoutingFile, OrientationWords) {
  const char *words[] = {"N", "FS", "FN", "S", "FE", "FW", "W", "E"};
  for (int code = 0; code < 8; code++) EXPECT_STREQ(fh2def_orient(code), words[code]);
  std::string said = ztest::captured([] { EXPECT_STREQ(fh2def_orient(8), "N"); });
  EXPECT_THAT(said, HasSubstr("ERROR[fh2def_orient]:Unknown zorvex orientation:8\n"));
}

// The centerline wiring of a net's metal on M3 as the routing file gets it.
std::string m3_centerlines(int net) {
  YHASH *set = Yhash_init_pointer(16);
  YRECT all{-1e12, -1e12, 1e12, 1e12};
  for (YTILE *t = Ytile_enumerate(rtilesG[3], &all, nullptr); t; t = Ytile_enumerate(rtilesG[3], &all, t))
    if (t->data && static_cast<TILEDATA *>(t->data)->net == net) Yhash_insert(set, t, t);
  std::string text = ztest::written([&](FILE *fp) {
    double scale = Yscale_get(), modifier = Yscale_modifier(-1);
    int power = Yscale_power();
    Yscale_set(scale / 100 / 1000 / modifier, 0);
    centerline_trace(fp, net, set, 0);
    Yscale_set(scale / modifier, power);
  });
  Yhash_free(set);
  return text;
}

// A staircase on M3: one path of alternating horizontal and vertical
// pieces, the repeated coordinate starred, wrapped after 60 characters.
TEST_F(RoutingFile, CenterlineOfAStaircaseIsOnePath) {
  int net = net_named("d");
  double h = U(0.2);
  for (int i = 0; i < 5; i++) {
    YRECT across{U(20 + i) - h, U(10 + i) - h, U(21 + i) + h, U(10 + i) + h};
    YRECT up{U(21 + i) - h, U(10 + i) - h, U(21 + i) + h, U(11 + i) + h};
    tile_create(PLANE_REAL, 3, &across, net, TD_METAL);
    tile_create(PLANE_REAL, 3, &up, net, TD_METAL);
  }
  std::string text = m3_centerlines(net);
  for (int i = 0; i < 5; i++) {
    YRECT box{U(20 + i) - h, U(10 + i) - h, U(21 + i) + h, U(11 + i) + h};
    tile_delete_area(PLANE_REAL, 3, &box, net, TD_METAL, 0);
  }
  EXPECT_EQ(text,
            "  + ROUTED\n"
            "\tM3 ( 20000 10000 ) ( 21000 *  ) ( * 11000  ) ( 22000 *  ) ( * 12000  )\n"
            "\t ( 23000 *  ) ( * 13000  ) ( 24000 *  ) ( * 14000  ) ( 25000 *  )\n"
            "\t ( * 15000  )\n");
}

// Two wires of a net side by side, closer than a wire width, make metal
// wider than a wire; a path of the file has the wire's width, so the metal
// goes out as wires of that width across it (one wire through its middle
// would leave its sides out, and off the grid).
TEST_F(RoutingFile, MetalWiderThanAWireIsWrittenAsWiresSideBySide) {
  int net = net_named("d");
  double h = U(0.2);
  struct Case {
    double second;  // x of the second wire's centre line, beside the first at 20
    const char *text;
  } cases[] = {
      {20.2, "  + ROUTED\n\tM3 ( 20000 10000 ) ( * 14000  )\n\tNEW M3 ( 20200 10000 ) ( * 14000  )\n"},
      {21, "  + ROUTED\n\tM3 ( 20000 10000 ) ( * 14000  )\n\tNEW M3 ( 20400 10000 ) ( * 14000  )\n"
           "\tNEW M3 ( 20800 10000 ) ( * 14000  )\n\tNEW M3 ( 21000 10000 ) ( * 14000  )\n"},
  };
  for (const Case &c : cases) {
    YRECT wide{U(20) - h, U(10) - h, U(c.second) + h, U(14) + h};
    tile_create(PLANE_REAL, 3, &wide, net, TD_METAL);
    EXPECT_EQ(m3_centerlines(net), c.text) << c.second;
    tile_delete_area(PLANE_REAL, 3, &wide, net, TD_METAL, 0);
  }
}

TEST_F(RoutingFile, AVerticalRegionIsWrittenYFirst) {
  rmodeG |= RMODE_VERTICAL_REGION;
  std::string text = write(OUTPUT_DEFAULT);
  rmodeG &= ~RMODE_VERTICAL_REGION;
  EXPECT_THAT(text, HasSubstr("  - u2 INV + PLACED ( 0 2000 ) W ;\n"));  // FS after the row flip
  EXPECT_THAT(text, HasSubstr("\tRECT M1 ( 1900 5600 ) ( 2100 8650 )\n"));
  EXPECT_THAT(text, HasSubstr("  KEEPOUT M2 ( 1000 12000 ) ( 3000 14000 ) ;\n"));
}

// The net command's report asks for the centerlines of a net's traced
// routing as Tcl elements.
YHASH *traced_routing(YNET *, int net, int *, int) {
  YHASH *group = Yhash_init_pointer(16);
  YRECT all{-1e12, -1e12, 1e12, 1e12};
  for (int l = 1; l <= router_tech()->nlayers; l++)
    for (YTILE *t = Ytile_enumerate(rtilesG[l], &all, nullptr); t; t = Ytile_enumerate(rtilesG[l], &all, t))
      if (t->data && static_cast<TILEDATA *>(t->data)->net == net) Yhash_insert(group, t, t);
  YHASH *groups = Yhash_init_pointer(4);
  Yhash_insert(groups, group, group);
  return groups;
}

TEST_F(RoutingFile, CenterlinesAsTclElements) {
  auto saved = trace_net_routesG;
  trace_net_routesG = traced_routing;
  Tcl_Interp *interp = Tcl_CreateInterp();
  int c = net_named("c");
  centerline_trace(interp, c, nullptr, CENTERLINE_TCL_SHORT_VIAS);
  std::string short_form = Tcl_GetStringResult(interp);
  Tcl_ResetResult(interp);
  centerline_trace(interp, c, nullptr, 0);
  std::string shapes = Tcl_GetStringResult(interp);
  trace_net_routesG = saved;
  Tcl_DeleteInterp(interp);
  EXPECT_THAT(short_form, HasSubstr("{8.50000 2 VIANAME via12}"));
  EXPECT_THAT(short_form, HasSubstr("{8.50000 -1 VIANAME via23}"));
  EXPECT_THAT(short_form, HasSubstr("{5.80000 2 8.35000 2 WIDTH 0.20000 M1 METAL}"));
  // Without the short form a via is its three shapes: an oblong pad as the
  // centre line of its long side inset by half its width, a square cut as
  // its centre.
  EXPECT_THAT(shapes, HasSubstr("{8.45000 2 8.55000 2 WIDTH 0.20000 M1 VIA}"));
  EXPECT_THAT(shapes, HasSubstr("{8.50000 2 WIDTH 0.20000 V1 VIA}"));
  EXPECT_THAT(shapes, Not(HasSubstr("VIANAME")));
}

// KLayout reads the centerline form as DEF, with the three private
// statements and the keep areas left out, on the fixture's LEF.
TEST_F(RoutingFile, CenterlineFormLoadsInKLayout) {
  if (system("command -v klayout >/dev/null 2>&1") != 0) GTEST_SKIP() << "klayout is not installed";
  std::istringstream in(write(OUTPUT_DEFAULT | OUTPUT_CENTERLINE));
  std::string def;
  for (std::string line; std::getline(in, line);)
    if (line.find("ICNETLIST_CONTRACTED") == std::string::npos && line.find("ICCOVER_PINS") == std::string::npos &&
        line.find("FENCE") == std::string::npos && line.find("KEEPOUT") == std::string::npos)
      def += line + "\n";
  ztest::TempDir dir;
  ztest::write_file(dir.file("chip.def"), def);
  ztest::write_file(dir.file("count.py"),
                    "import pya\n"
                    "opt = pya.LoadLayoutOptions()\n"
                    "opt.lefdef_config.lef_files = ['" + std::string(TEST_DATA_DIR) + "/wirlex/tech3.lef', '" +
                        kData + "chip_cells.lef']\n"
                    "ly = pya.Layout()\n"
                    "ly.read('" + dir.file("chip.def") + "', opt)\n"
                    "top = ly.top_cell()\n"
                    "print('instances', top.child_instances())\n"
                    "for li in ly.layer_indexes():\n"
                    "  n = top.shapes(li).size()\n"
                    "  if n: print(ly.get_info(li).name, n)\n");
  ztest::RunResult r = ztest::run({"/usr/bin/env", "klayout", "-b", "-r", dir.file("count.py")}, {}, dir.path());
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // The four components (KLayout places a via it knows as a further
  // instance) and the wires of net c: one path on M1, three on M2.
  int instances = 0;
  sscanf(r.out.c_str(), "instances %d", &instances);
  EXPECT_GE(instances, 4) << r.out;
  EXPECT_THAT(r.out, HasSubstr("M1 1\n"));
  EXPECT_THAT(r.out, HasSubstr("M2 3\n"));
}

}  // namespace

}  // namespace test_routing_file
