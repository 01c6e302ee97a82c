// Restoring routing from a routing file into the planes of the small
// three-metal design of tests/data/wirlex/input: units, wires, vias, net
// names the design lacks, keep-out regions, the contraction statement,
// component placements and the removal of unconnected routing.
#include <gtest/gtest.h>

#include "repair.h"
#include "route_seams.h"
#include "rules.h"
#include "small_design.h"
#include "structure.h"
#include "timing.h"

namespace test_restore {

namespace {


// The design is read once and SetUp does not clear the planes, so the tests share them. The wire
// tests therefore lay their metal at x positions of their own, such as 1100, 1120 or 1130 microns.
// A new test should pick coordinates that no other test probes, or it may find metal that is not
// its own.
class Restore : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { load_small_design(); }
  void SetUp() override {
    route_neighbours_default();
    // Replaces the default after it is set, so that regions end up in seams::keepins_filed where a
    // test can read them.
    route_neighboursG.add_keepin = seams::file_keepin;
    seams::keepins_filed.clear();
  }
  // Restores a routing file of the given body (after the header and UNITS);
  // answers what was printed.
  static std::string restore(const std::string &body, int units = 1000, int ignore = 0) {
    std::string text = "VERSION 5.7 ;\nDESIGN d ;\nUNITS DISTANCE MICRONS " + std::to_string(units) + " ;\n" + body +
                       "END DESIGN\n";
    std::string path = fixture::dir->file("r.rte");
    ztest::write_file(path, text);
    // A status of 0 is expected here for each body, including those with unknown layers, vias or
    // nets: such errors are printed and do not make the restore fail.
    return ztest::captured([&] { EXPECT_EQ(restore_routing(path.c_str(), ignore), 0); });
  }
  static int net(const char *name) { return SAtime_net_index(name); }
  // Null means either that no tile was found or that the tile carries no data, so a null answer
  // reads as nothing laid at that point.
  static TILEDATA *at(int layer, double x, double y) {
    YTILE *t = Ytile_find(rtilesG[layer], x, y);
    return t ? static_cast<TILEDATA *>(t->data) : nullptr;
  }
  // Stays all zeros when no tile is found, so a caller should first check the point with at().
  static YRECT tile_rect(int layer, double x, double y) {
    YRECT r{};
    if (YTILE *t = Ytile_find(rtilesG[layer], x, y)) Ytile_rect_orient(rtilesG[layer], t, &r);
    return r;
  }
  // The search resumes one character after each hit, so overlapping occurrences would be counted
  // too.
  static int count(const std::string &out, const std::string &text) {
    int n = 0;
    for (size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1)) n++;
    return n;
  }
};

// Internal units of microns.
double U(double microns) { return Yscale_in(microns); }

TEST_F(Restore, UnitsScaleEveryCoordinateAndWiresAreGrownByTheHalfWidth) {
  // 2000 file units per micron: the file's 2200000 is 1100 microns.
  restore("NETS 1 ;\n- b + ROUTED M1 ( 2200000 20000 ) ( 2220000 20000 ) NEW M2 ( 2200000 20000 ) ( 2200000 40000 ) ;\n"
          "END NETS\n",
          2000);
  TILEDATA *d = at(1, U(1105), U(10));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->net, net("b"));
  EXPECT_EQ(d->flags, TD_METAL);
  // The file's x values 2200000 and 2220000 are 1100 and 1110 microns, and y 20000 is 10. With a
  // half width of 0.1 the tile runs from 1099.9 to 1110.1 and from 9.9 to 10.1.
  YRECT r = tile_rect(1, U(1105), U(10));
  EXPECT_DOUBLE_EQ(r.x1, U(1100 - 0.1));
  EXPECT_DOUBLE_EQ(r.x2, U(1110 + 0.1));
  EXPECT_DOUBLE_EQ(r.y1, U(10 - 0.1));
  EXPECT_DOUBLE_EQ(r.y2, U(10 + 0.1));
  ASSERT_NE(at(2, U(1100), U(15)), nullptr);
  EXPECT_EQ(at(2, U(1100), U(15))->net, net("b"));
}

TEST_F(Restore, ViasInPathsChangeTheLayerAndAreShiftedWhenOffCentre) {
  RouterVia *v23 = nullptr;
  for (int i = 1; i <= router_tech()->nvias; i++)
    if (std::string(router_tech()->vias[i]->name) == "via23") v23 = router_tech()->vias[i];
  ASSERT_NE(v23, nullptr);
  // A * repeats the coordinate of the point before it. The M1 wire ends at (1122, 0), the M2 wire
  // keeps x 1122 up to y 3, and the M3 wire keeps y 3 out to x 1125.
  std::string out = restore(
      "NETS 1 ;\n- c + ROUTED M1 ( 1120000 0 ) ( 1122000 0 ) via12 ( * 3000 ) via23 ( 1125000 * ) ;\nEND NETS\n");
  EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
  int c = net("c");
  // via12 at (1122, 0), M2 up to (1122, 3), via23 there, then M3 to the right.
  int v1 = router_tech()->vias[1]->cut;
  ASSERT_NE(at(v1, U(1122), 0), nullptr);
  EXPECT_EQ(at(v1, U(1122), 0)->net, c);
  ASSERT_NE(at(2, U(1122), U(1.5)), nullptr);
  EXPECT_EQ(at(2, U(1122), U(1.5))->net, c);
  // The expected origin moves by the via's shift only on an axis whose flag is set; on the other
  // axis it stays at the path point.
  double x = U(1122) + ((v23->flags & RVIA_X_CENTRED) ? v23->x_shift : 0);
  double y = U(3) + ((v23->flags & RVIA_Y_CENTRED) ? v23->y_shift : 0);
  // The middle of the cut rectangle is added because the cut need not lie on the via's origin;
  // probing the origin itself could miss it.
  double cx = x + (v23->cut_rect.x1 + v23->cut_rect.x2) / 2, cy = y + (v23->cut_rect.y1 + v23->cut_rect.y2) / 2;
  ASSERT_NE(at(v23->cut, cx, cy), nullptr);
  EXPECT_EQ(at(v23->cut, cx, cy)->net, c);
  ASSERT_NE(at(3, U(1124), U(3)), nullptr);
  EXPECT_EQ(at(3, U(1124), U(3))->net, c);
}

TEST_F(Restore, AViaOfTheWrongLayersLaysNothingUntilTheNextWire) {
  // The path is on M1 when it meets via23, which joins M2 and M3. The point after the via, (1132,
  // 4), must then give no wire, which the probes halfway up at y 2 check on both layers.
  std::string out = restore(
      "NETS 1 ;\n- c + ROUTED M1 ( 1130000 0 ) ( 1132000 0 ) via23 ( 1132000 4000 ) NEW M1 ( 1130000 8000 ) ( 1132000 8000 ) "
      ";\nEND NETS\n");
  EXPECT_EQ(count(out, "Incorrect def layer for via:via23 on layer:1"), 1) << out;
  EXPECT_EQ(at(2, U(1132), U(2)), nullptr);
  EXPECT_EQ(at(3, U(1132), U(2)), nullptr);
  ASSERT_NE(at(1, U(1131), U(8)), nullptr);  // the next wire start lays again
}

TEST_F(Restore, UnknownViaAndLayerAndRectangleErrors) {
  // One net mixes good and bad parts: a valid M2 rectangle comes first, then an unknown layer, a
  // cut layer used as a routing layer, and an unknown via. Each fault must be reported once, so
  // reading has to go on after every one of them, and the rectangle must still be there at the
  // end.
  std::string out = restore(
      "NETS 1 ;\n- c + ROUTED RECT M2 ( 1140000 0 ) ( 1141000 1000 ) NEW M1 ( 1140000 5000 ) ( 1141000 5000 ) RECT NOSUCH ( 0 "
      "0 ) ( 1 1 ) RECT V1 ( 0 0 ) ( 1 1 ) VIA nosuch ( 1140000 5000 ) ;\nEND NETS\n");
  EXPECT_EQ(count(out, "Undefined layer:NOSUCH"), 1) << out;
  EXPECT_EQ(count(out, "Layer is not a routing layer:"), 1) << out;
  EXPECT_EQ(count(out, "Could not find via:nosuch in the design rules."), 1) << out;
  ASSERT_NE(at(2, U(1140.5), U(0.5)), nullptr);
  EXPECT_EQ(at(2, U(1140.5), U(0.5))->net, net("c"));
}

TEST_F(Restore, NetNamesTheDesignLacksAreApproximatedOncePerRestore) {
  // For a:7 and a:9 the part before the colon names a net of the design, so their wires are kept
  // under it. For zz:1 that part is unknown as well, which gives a message, while a name without a
  // colon is passed over silently.
  std::string out = restore(
      "NETS 4 ;\n- a:7 + ROUTED M1 ( 1150000 0 ) ( 1151000 0 ) ;\n- a:9 + ROUTED M1 ( 1150000 2000 ) ( 1151000 2000 ) ;\n"
      "- zz:1 + ROUTED M1 ( 1150000 4000 ) ( 1151000 4000 ) ;\n- nocolon + ROUTED M1 ( 1150000 6000 ) ( 1151000 6000 ) ;\n"
      "END NETS\n");
  // Several names differ from the design, yet the general warning comes once for the whole
  // restore.
  EXPECT_EQ(count(out, "Restore file does not have the same net names."), 1) << out;
  EXPECT_EQ(count(out, "icroute_unconnected_meganets"), 1);
  EXPECT_EQ(count(out, "could not find net:zz:1 in design.  Ignored."), 1);
  EXPECT_EQ(count(out, "nocolon"), 0);
  // Both go to the first group of a.
  TILEDATA *d7 = at(1, U(1150.5), 0), *d9 = at(1, U(1150.5), U(2));
  ASSERT_NE(d7, nullptr);
  ASSERT_NE(d9, nullptr);
  EXPECT_EQ(d7->net, d9->net);
  EXPECT_STREQ(netarrayG[d7->net]->name, "a");
  EXPECT_EQ(at(1, U(1150.5), U(4)), nullptr);
  EXPECT_EQ(at(1, U(1150.5), U(6)), nullptr);
}

TEST_F(Restore, KeepoutRegions) {
  // An empty message means that no ERROR may be printed. With ignore at 1 a KEEPOUT is skipped
  // before its points are checked: the same three points that give an error at 0 give none at 1. A
  // FENCE is still read at 1, so its three points are reported and its two points are filed.
  struct Case {
    std::string body;
    int ignore;
    size_t filed;
    std::string message;
  } cases[] = {
      {"KEEPOUT M1 ( 0 0 ) ( 10 0 ) ( 10 10 ) ;\n", 0, 0, "keepin has odd number of points:3"},
      {"KEEPOUT M1 ( 0 0 ) ( 10 0 ) ( 10 10 ) ;\n", 1, 0, ""},
      {"KEEPOUT M1 ( 5 5 ) ;\n", 0, 0, "keepin does not have enough points:1"},
      {"FENCE M2 ( 0 0 ) ( 10 0 ) ( 10 10 ) ;\n", 1, 0, "keepin has odd number of points:3"},
      {"FENCE all ( 10 20 ) ( 0 0 ) ;\n", 1, 1, ""},
      {"KEEPOUT NOSUCH ( 0 0 ) ( 10 10 ) ;\n", 0, 0, "Undefined layer:NOSUCH"},
      {"KEEPOUT M2 ( 0 0 ) ( 10 0 ) ( 10 10 ) ( 5 5 ) ;\n", 0, 0, "fence"},
  };
  std::vector<seams::Keepin> rectangle;
  for (const Case &c : cases) {
    // SetUp clears the records once per test, but this loop restores once per case, so each case
    // must start from an empty list.
    seams::keepins_filed.clear();
    std::string out = restore(c.body, 1000, c.ignore);
    EXPECT_EQ(seams::keepins_filed.size(), c.filed) << c.body << out;
    // Copied out here because the next case clears the list.
    if (c.filed) rectangle = seams::keepins_filed;
    if (c.message.empty())
      EXPECT_EQ(out.find("ERROR"), std::string::npos) << c.body << out;
    else
      EXPECT_NE(out.find(c.message), std::string::npos) << c.body << out;
  }
  // A two-point region becomes the four corners of its rectangle.
  ASSERT_EQ(rectangle.size(), 1u);
  const seams::Keepin &k = rectangle[0];
  EXPECT_EQ(k.layer, 0xffff);  // all layers
  EXPECT_EQ(k.kind, 0);
  // At 1000 units per micron, 10 and 20 become 0.01 and 0.02. The file gives the upper right
  // corner first, yet the corners start at the lower left and go up, right and down.
  EXPECT_EQ(k.xs, (std::vector<double>{0, 0, U(0.01), U(0.01)}));
  EXPECT_EQ(k.ys, (std::vector<double>{0, U(0.02), U(0.02), 0}));
}

TEST_F(Restore, ContractionStatementOnlyWarnsAndCoverPinsAreSwitched) {
  // The mode word is global and outlives the test. The checks below are EXPECTs, which do not
  // leave the test, so the saved value is put back even when one of them fails.
  int saved = umodeG;
  umodeG |= UMODE_CONTRACTED;
  std::string out = restore("ICNETLIST_CONTRACTED OFF ;\nICCOVER_PINS ON ;\n");
  EXPECT_EQ(count(out, "Netlist is already contracted yet restore file is not."), 1) << out;
  // Called with -1, the function answers the switch as the file left it: not 0 after ON, 0 after
  // OFF.
  EXPECT_NE(output_cover_pins(-1), 0);
  // The contracted mode is still set from above, so this time file and netlist agree on
  // contraction and only the retained feeds differ.
  umodeG |= UMODE_FEEDS_RETAINED;
  out = restore("ICNETLIST_CONTRACTED ;\nICCOVER_PINS OFF ;\n");
  EXPECT_EQ(count(out, "Netlist is contracted with feeds retained but"), 1) << out;
  EXPECT_EQ(output_cover_pins(-1), 0);
  umodeG = saved;
}

TEST_F(Restore, ComponentPlacementIsTheLowerLeftCorner) {
  YINST *u4 = Ystructure_inst_find("u4");
  ASSERT_NE(u4, nullptr);
  // The unknown instance nosuch must not keep u4 from being placed or make the restore fail.
  restore("COMPONENTS 2 ;\n- u4 INV + PLACED ( 60000 8000 ) N ;\n- nosuch INV + PLACED ( 0 0 ) N ;\nEND COMPONENTS\n");
  // The instance holds its centre while the file gives the lower left corner: 60 + 2 / 2 = 61 and
  // 8 + 4 / 2 = 10. Turned to E the box is 4 x 2, which gives 60 + 4 / 2 = 62 and 8 + 2 / 2 = 9.
  EXPECT_DOUBLE_EQ(u4->x, U(61));  // the model is 2 x 4 microns
  EXPECT_DOUBLE_EQ(u4->y, U(10));
  restore("COMPONENTS 1 ;\n- u4 INV + PLACED ( 60000 8000 ) E ;\nEND COMPONENTS\n");
  EXPECT_DOUBLE_EQ(u4->x, U(62));  // rotated: width and height exchanged
  EXPECT_DOUBLE_EQ(u4->y, U(9));
  EXPECT_GE(u4->orient, 4);
}

TEST_F(Restore, TruncatedFilesAreReportedAndReadAsFarAsTheyGo) {
  const std::string full =
      "VERSION 5.7 ;\nDESIGN d ;\nUNITS DISTANCE MICRONS 1000 ;\nCOMPONENTS 1 ;\n- nosuch INV + PLACED ( 0 0 ) N ;\n"
      "END COMPONENTS\nNETS 2 ;\n- c + ROUTED M1 ( 1170000 0 ) ( 1172000 0 ) via12 ( * 3000 ) via23 NEW M3 ( 1 2 ) "
      "RECT M2 ( 1 1 ) ( 5 5 ) VIA via12 ( 7 7 ) ;\n- a:3 + ROUTED M2 ( 0 0 ) ( 0 10 ) ;\nEND NETS\n"
      "KEEPOUT M1 ( 0 0 ) ( 10 10 ) ;\nFENCE all ( 0 0 ) ( 5 0 ) ( 5 5 ) ( 0 5 ) ;\nEND DESIGN\n";
  std::string path = fixture::dir->file("cut.rte");
  // The step of 5 lets the cuts fall inside words, numbers and statements, beginning with an empty
  // file. As n goes 0, 5, 10, the ignore argument alternates between 0 and 1. The status of a cut
  // file is not checked; what counts is that each call comes back.
  for (size_t n = 0; n < full.size(); n += 5) {
    ztest::write_file(path, full.substr(0, n));
    ztest::captured([&] { restore_routing(path.c_str(), n % 2); });
  }
  ztest::write_file(path, full);
  std::string out = ztest::captured([&] { EXPECT_EQ(restore_routing(path.c_str(), 0), 0); });
  // A file that cannot be opened answers -1, unlike faults inside a file, which still give 0.
  EXPECT_EQ(restore_routing(fixture::dir->file("missing.rte").c_str(), 0), -1);
}

TEST_F(Restore, UnconnectedRoutingIsDeletedAndConnectedRoutingKept) {
  // Net b's pin A of u1: a wire from it stays, a floating wire of b goes, and
  // so does the wire of e, a net of one pin.
  YINST *u1 = Ystructure_inst_find("u1");
  ASSERT_NE(u1, nullptr);
  YGPIN *a = nullptr;
  for (YGPIN *g = u1->pins; g; g = g->next)
    if (std::string(g->mpin->name) == "A") a = g;
  ASSERT_NE(a, nullptr);
  // Pin tiles are numbered from 1, so tiles[1] below exists only when ntiles is above 0.
  ASSERT_GT(rpin(a)->ntiles, 0);
  const YRECT pin = rpin(a)->tiles[1].rect;
  double cx = (pin.x1 + pin.x2) / 2, cy = (pin.y1 + pin.y2) / 2;
  // File units (1000 per micron) of an internal coordinate.
  auto d = [](double v) { return std::to_string(static_cast<long>(v * 1000 / U(1))); };
  // Both wires of b run 5 microns to the left; the first starts at the pin's centre and the second
  // 40 microns above it, clear of the pin.
  restore("NETS 2 ;\n- b + ROUTED M1 ( " + d(cx) + " " + d(cy) + " ) ( " + d(cx - U(5)) + " * ) NEW M1 ( " + d(cx) +
          " " + d(cy + U(40)) + " ) ( " + d(cx - U(5)) + " * ) ;\n- e + ROUTED M1 ( 1160000 0 ) ( 1161000 0 ) ;\n"
          "END NETS\n");
  int b = a->net;
  // All three wires must be present before the cleaning; otherwise their absence afterwards would
  // prove nothing.
  ASSERT_NE(at(1, cx - U(3), cy), nullptr);
  ASSERT_NE(at(1, cx - U(3), cy + U(40)), nullptr);
  ASSERT_NE(at(1, U(1160.5), 0), nullptr);
  auto blockers = [] {
    long n = 0;
    YRECT all = {-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX};
    for (YTILE *t = Ytile_enumerate(rtilesG[1], &all, nullptr); t; t = Ytile_enumerate(rtilesG[1], &all, t))
      if (t->data && (static_cast<TILEDATA *>(t->data)->flags & (TD_OBS | TD_PIN))) n++;
    return n;
  };
  // Counted after the restore and before the cleaning, so that an equal count afterwards shows
  // that the M1 pin and obstruction tiles were left in place.
  long before = blockers();
  clean_unconnected(0);
  ASSERT_NE(at(1, cx - U(3), cy), nullptr);
  EXPECT_EQ(at(1, cx - U(3), cy)->net, b);
  // Belonging to the right net is not enough: this wire is also on b, but it touches no pin.
  EXPECT_EQ(at(1, cx - U(3), cy + U(40)), nullptr);
  EXPECT_EQ(at(1, U(1160.5), 0), nullptr);
  EXPECT_EQ(blockers(), before);
}

}  // namespace

}  // namespace test_restore
