// The grid built from the design: obstacles, blocked cuts and pin areas from
// the real planes, checked point by point against the rule, and the ports of
// a pin with the warnings for points outside the grid; and the grid offsets
// extracted from the nets' pins.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "grid_fixture.h"

namespace test_setup {

using namespace grid_fixture;

namespace {

using GridSetup = GridTest;

// Whether the box of one step around the point overlaps the rectangle.
bool meets(int layer, RGRIDPOINT *p, const YRECT &r) {
  UGRL u = rgrid2ugrl(p);
  RGRL at = ugrl2rgrl(&u);
  double sx = ginfoG->x_step[layer], sy = ginfoG->y_step[layer];
  return at.x - sx < r.x2 && at.x + sx > r.x1 && at.y - sy < r.y2 && at.y + sy > r.y1;
}

TEST_F(GridSetup, ObstaclesBlockedCutsAndPinAreasFollowTheRule) {
  YRECT obstacle = N(2100, 2100, 2300, 2300), unowned_pin = N(5000, 1000, 5200, 1100), pin = N(3500, 500, 3600, 700);
  int cut = via_layer_below(2);
  ASSERT_GT(cut, 0);
  YRECT cut_obstacle = N(6000, 3000, 6100, 3100);
  ztest::captured([&] {
    tile_create(PLANE_REAL, 1, &obstacle, 0, TD_OBS);
    tile_create(PLANE_REAL, 1, &unowned_pin, 0, TD_PIN);
    tile_create(PLANE_REAL, 1, &pin, 3, TD_PIN);
    tile_create(PLANE_REAL, cut, &cut_obstacle, 0, TD_OBS);
  });
  build(N(0, 0, 8000, 4000));
  rgridMapObstacles();
  long obstacles = 0, blocked = 0, wrong = 0;
  for (RGRIDPOINT *p = rgrid_enumerate(1, nullptr); p; p = rgrid_enumerate(1, p)) {
    bool want = meets(1, p, obstacle) || meets(1, p, unowned_pin);
    obstacles += want;
    if (((p->flags & GRID_OBSTACLE) != 0) != want) wrong++;
    if ((p->flags & GRID_PIN_AREA) && !meets(1, p, pin)) {
      // The pin's spacing area, snapped outward, may reach one point further.
      UGRL u = rgrid2ugrl(p);
      RGRL at = ugrl2rgrl(&u);
      double s = common_spacing(1, 3, 0) + ginfoG->x_step[1];
      if (at.x < pin.x1 - s || at.x > pin.x2 + s || at.y < pin.y1 - s || at.y > pin.y2 + s) wrong++;
    }
    if (meets(1, p, pin) && !(p->flags & GRID_PIN_AREA)) wrong++;
  }
  for (RGRIDPOINT *p = rgrid_enumerate(2, nullptr); p; p = rgrid_enumerate(2, p)) {
    bool want = meets(2, p, cut_obstacle);
    blocked += want;
    if (((p->flags & GRID_VIA_BLOCKED) != 0) != want) wrong++;
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(obstacles, 4 + 4);
  EXPECT_GT(blocked, 0);
  // A second mapping only adds.
  unsigned before = at(1, 4, 4)->flags;
  rgridMapObstacles();
  EXPECT_EQ(at(1, 4, 4)->flags, before);
}

// The instance I1 with the one pin A, whose router tiles are tiles[1..n].
struct OnePin {
  YMPIN model{};
  YINST inst{};
  RouterGpin pin{};
  OnePin(PinTile *tiles, int n) {
    model.name = const_cast<char *>("A");
    inst.name = const_cast<char *>("I1");
    pin.mpin = &model;
    pin.inst = &inst;
    pin.tiles = tiles;
    pin.ntiles = n;
    inst.pins = &pin;
  }
};

TEST_F(GridSetup, PortsInsideAndOutsideTheGrid) {
  build(N(0, 0, 8000, 4000));
  PinTile tiles[4] = {};
  tiles[1] = {N(980, 980, 1520, 1020), tiledata(TD_PIN, 1, 3)};    // holds (1000, 1000) and (1500, 1000)
  tiles[2] = {N(-3000, 980, -2000, 1020), tiledata(TD_PIN, 1, 3)};  // outside the grid
  tiles[3] = {N(1100, 1100, 1200, 1200), tiledata(TD_PIN, 1, 3)};   // narrower than a step: no point
  OnePin one(tiles, 3);
  std::string out = ztest::captured([&] { grCreateGoalPorts(&one.inst, &one.pin); });
  EXPECT_EQ(count_of(out, "Port of (I1,A) placed outside grid.\n"), 1) << out;
  EXPECT_EQ(count_of(out, "grCreatePinGoals"), count_of(out, "placed outside grid")) << out;
  long ports = 0;
  for (RGRIDPOINT *p = rgrid_enumerate(1, nullptr); p; p = rgrid_enumerate(1, p)) ports += (p->flags & GRID_PORT) != 0;
  EXPECT_EQ(ports, 2);
  EXPECT_TRUE(at(1, 2, 2)->flags & GRID_PORT);
  EXPECT_TRUE(at(1, 2, 3)->flags & GRID_PORT);
  EXPECT_TRUE(at(1, 2, 2)->flags & GRID_PIN_AREA);
}

// Each routing-layer port raises its layer's largest pin spacing by what
// the spacing table asks of it (M2: 0.5 for metal 1 to 5 wide, else 0.2);
// only a port asking more than the plain spacing switches the wide-pin
// checks on.  Building an instance's ports walks its unused pins through
// the driver's hook.
TEST_F(GridSetup, PortsRecordTheSpacingTheirPinsAsk) {
  build(N(0, 0, 8000, 4000));
  RouterTech *t = router_tech();
  struct Case {
    const char *name;
    int layer;
    YRECT port;
    bool wide;
    double largest;  // nm, on the port's layer
  } cases[] = {
      {"a thin port on M2", 2, N(1000, 1000, 1200, 3000), false, 200},
      {"a port 1.2 wide on M2", 2, N(1000, 1000, 2200, 3000), true, 500},
      {"a square port on M1, which has no table", 1, N(1000, 1000, 3000, 3000), false, 200},
  };
  const int saved_mode = vmodeG;
  static int walked;
  walked = 0;
  grid_unused_portsG = [](YINST *) { walked++; };
  for (const Case &c : cases) {
    vmodeG = saved_mode & ~VMODE_WIDE_PINS;
    for (int l = 1; l <= t->nrouting; l++) t->max_pin_spacing[l] = 0;
    TILEDATA data{0, TD_PIN, static_cast<unsigned short>(c.layer)};
    PinTile tiles[2] = {PinTile{}, PinTile{c.port, &data}};
    OnePin one(tiles, 1);
    ztest::captured([&] { grAddInstToGrid(&one.inst); });
    EXPECT_EQ((vmodeG & VMODE_WIDE_PINS) != 0, c.wide) << c.name;
    EXPECT_NEAR(t->max_pin_spacing[c.layer], nm(c.largest), 1e-6) << c.name;
  }
  EXPECT_EQ(walked, 3);
  grid_unused_portsG = nullptr;
  vmodeG = saved_mode;
  for (int l = 1; l <= t->nrouting; l++) t->max_pin_spacing[l] = 0;
}

// Pins for the extraction: one net whose pins each have one shape.
struct PinSet {
  struct Shape {
    int layer;  // routing index, or 0 for the cut below M2
    YRECT rect;
  };
  std::vector<TILEDATA> data;
  std::vector<std::vector<PinTile>> tiles;
  std::vector<RouterGpin> pins;
  RouterNet net{};
  YNET **saved_nets = netarrayG;
  int saved_count = numnetsG;
  YNET *array[2] = {nullptr, &net};

  explicit PinSet(const std::vector<Shape> &shapes) : data(shapes.size()), tiles(shapes.size()), pins(shapes.size()) {
    for (size_t i = 0; i < shapes.size(); i++) {
      data[i] = TILEDATA{1, TD_PIN, static_cast<unsigned short>(shapes[i].layer ? shapes[i].layer : via_layer_below(2))};
      tiles[i] = {PinTile{}, PinTile{shapes[i].rect, &data[i]}};
      pins[i] = RouterGpin{};
      pins[i].tiles = tiles[i].data();
      pins[i].ntiles = 1;
      pins[i].netnext = i + 1 < shapes.size() ? &pins[i + 1] : nullptr;
    }
    net.pins = pins.empty() ? nullptr : &pins[0];
    netarrayG = array;
    numnetsG = 1;
  }
  ~PinSet() { netarrayG = saved_nets, numnetsG = saved_count; }
};

// Each layer's extracted grid in nanometres: {x step, x offset, y step, y offset}.
struct Extracted {
  double v[3][4];
};

Extracted extract(const std::vector<PinSet::Shape> &shapes, int mode, int layer, std::string *out = nullptr) {
  PinSet set(shapes);
  std::string printed = ztest::captured([&] { grid_extraction(mode, layer); });
  if (out) *out = printed;
  Extracted e{};
  for (int l = 1; l <= 3; l++) {
    const YGRID *g = layer_grid(l);
    double in[4] = {g->xpitch, g->xoffset, g->ypitch, g->yoffset};
    for (int k = 0; k < 4; k++) e.v[l - 1][k] = std::round(in[k] / nm(1));
  }
  return e;
}

// The pitches are 500, 600 and 1000 nm; the half widths 100, 100 and 200.
TEST_F(GridSetup, ExtractedOffsetsOfPinSets) {
  struct Case {
    const char *what;
    std::vector<PinSet::Shape> shapes;
    int mode, layer;
    double pitch2;     // M2's pitch for the case (nm), 0: its own
    LayerGrid before;  // every layer's grid before (mode 1)
    Extracted want;
  };
  const LayerGrid kBefore{400, 10, 300, 20};
  const std::vector<Case> cases = {
      // x: the shrunk range 1100..1300 and its middle; y: shrunk away, the middle twice.
      {"one pin", {{1, N(1000, 2000, 1400, 2100)}}, 0, 0, 0, {},
       {{{500, 200, 500, 50}, {600, 0, 600, 0}, {1000, 0, 1000, 0}}}},
      {"a shrunk range wider than the pitch counts its middle alone", {{1, N(60, 2000, 2060, 2100)}}, 0, 0, 0, {},
       {{{500, 60, 500, 50}, {600, 0, 600, 0}, {1000, 0, 1000, 0}}}},
      // 1480..1620 wraps to 480..500-e and 0..120; the middle 1550 is 50.
      {"a wrapping range", {{1, N(1380, 2000, 1720, 2100)}}, 0, 0, 0, {},
       {{{500, 50, 500, 50}, {600, 0, 600, 0}, {1000, 0, 1000, 0}}}},
      {"equal counts take the lowest position", {{1, N(1250, 2000, 1350, 2100)}, {1, N(1050, 2000, 1150, 2100)}}, 0,
       0, 0, {}, {{{500, 100, 500, 50}, {600, 0, 600, 0}, {1000, 0, 1000, 0}}}},
      {"a layer without pins and the lower layer's pitch takes its grid", {{1, N(1000, 2000, 1400, 2100)}}, 0, 0, 500,
       {}, {{{500, 200, 500, 50}, {500, 200, 500, 50}, {1000, 0, 1000, 0}}}},
      // The cut's middle (1250, 2270) on M1 and on M2.
      {"a cut port samples the via's layers", {{0, N(1200, 2220, 1300, 2320)}}, 0, 0, 0, {},
       {{{500, 250, 500, 270}, {600, 50, 600, 470}, {1000, 0, 1000, 0}}}},
      // Only M2's pin counts; M1 and M3 take its offsets and keep their steps.
      {"offsets of one layer", {{1, N(1000, 2000, 1400, 2100)}, {2, N(1300, 900, 1360, 1300)}}, 1, 2, 0, kBefore,
       {{{400, 130, 300, 200}, {400, 130, 300, 200}, {400, 130, 300, 200}}}},
      // Without a layer given a layer without pins takes the offsets of the one below.
      {"offsets of all layers", {{2, N(1300, 900, 1360, 1300)}}, 1, 0, 0, kBefore,
       {{{400, 10, 300, 20}, {400, 130, 300, 200}, {400, 130, 300, 200}}}},
  };
  RouterTech *t = router_tech();
  double own2 = t->pitch[2];
  for (const Case &c : cases) {
    set_grids({c.before, c.before, c.before});
    if (c.pitch2) t->pitch[2] = nm(c.pitch2);
    std::string out;
    Extracted e = extract(c.shapes, c.mode, c.layer, &out);
    t->pitch[2] = own2;
    for (int l = 0; l < 3; l++)
      for (int k = 0; k < 4; k++) EXPECT_EQ(e.v[l][k], c.want.v[l][k]) << c.what << ": layer " << l + 1 << " value " << k;
    EXPECT_EQ(count_of(out, "offset:"), 6) << c.what << out;
  }
  std::string out;
  extract({{1, N(1000, 2000, 1400, 2100)}}, 0, 0, &out);
  EXPECT_NE(out.find("layer M1 xgrid:0.50000 offset:0.20000\n"), std::string::npos) << out;
  EXPECT_NE(out.find("layer M3 ygrid:1 offset:0\n"), std::string::npos) << out;
  set_grids(kGrids);
  EXPECT_EQ(x2grid(nm(1260), 1, 3), 3);  // snapped to 1500, then floor(1500 / 500)
  EXPECT_EQ(x2grid(nm(1260), 1, 2), 2);
  EXPECT_EQ(y2grid(nm(1260), 2, 1), 3);  // 1800 / 600
  EXPECT_EQ(y2grid(nm(1260), 2, 0), 2);
}

}  // namespace

}  // namespace test_setup
