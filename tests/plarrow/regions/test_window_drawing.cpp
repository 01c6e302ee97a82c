// What the global router's window draws of a net's tree, recorded by the
// drawing layer's recording back end: the segments between their end
// nodes and the Steiner points, in their colours and with their labels.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "density_fixture.h"
#include "region_fixture.h"
#include "yrow.h"
#include "driver.h"
#include "graphics.h"
#include "groute.h"
#include "model.h"
#include "pictrel.h"
#include "rules.h"
#include "native.h"
#include "testsupport.h"

namespace {

struct Drawn {
  int kind, color;
  double x1, y1, x2, y2;
  std::string text;
  bool operator==(const Drawn &) const = default;
};
void PrintTo(const Drawn &d, std::ostream *os) {
  *os << "{" << d.kind << " colour " << d.color << " " << d.x1 << " " << d.y1 << " " << d.x2 << " " << d.y2 << " \""
      << d.text << "\"}";
}

// One frame; without rules the layer pass only says that there are none.
std::vector<Drawn> redraw() {
  ztest::captured([] { draw_the_data(nullptr); });
  std::vector<Drawn> out;
  for (const ICprimitive &p : ICrecordedG) out.push_back({p.kind, p.color, p.x1, p.y1, p.x2, p.y2, p.text});
  return out;
}

// Net 1 joins two pins of row 1 through a Steiner point that stays in the
// tree and has a retired one beside it; net 2 is a segment of two pins.
TEST(WindowDrawing, SegmentsAndSteinerPointsOfTheDrawnNets) {
  DensityFixture f;
  init_steiner_model();
  f.make_nets(2);
  YGPIN *a = f.pin(1, 1, 20), *b = f.pin(1, 1, 60);
  YGPIN *kept = make_new_stpin(40, 15, 1), *retired = make_new_stpin(44, 15, 1);
  pgpin(kept)->state = NODE_STEINER_KEPT;
  pgpin(retired)->state = NODE_STEINER_RETIRED;
  make_segment(a, 1, kept, 1);
  make_segment(kept, 1, b, 1);
  make_segment(f.pin(2, 2, 8), 1, f.pin(2, 2, 28), 1);
  netarrayG[1]->name = const_cast<char *>("n1");
  netarrayG[2]->name = const_cast<char *>("n2");
  ICsetMode(IC_MODE_RECORD);
  dographicsG = 1;
  draw_switches = DRAW_READY | DRAW_NETS | DRAW_STEINER;
  draw_routing_mode = ROUTING_ZERO;
  draw_numnets = 2;
  pin_mark_size = 2;
  set_net_drawn(1, true);
  set_net_drawn(2, false);
  drawLabelG = 1;
  // Net 1's two segments in colour 5, newest first, then its points: green
  // while in the tree, red once retired, each labelled with the net.
  const std::vector<Drawn> net1 = {{IC_PRIM_LINE, 5, 40, 15, 60, 15, "N1"},
                                   {IC_PRIM_LINE, 5, 20, 15, 40, 15, "N1"},
                                   {IC_PRIM_RECT, 4, 42, 13, 46, 17, "n1"},
                                   {IC_PRIM_RECT, 7, 38, 13, 42, 17, "n1"}};
  EXPECT_EQ(redraw(), net1);
  // Without labels, with net 2 drawn too, and without the Steiner points.
  drawLabelG = 0;
  set_net_drawn(2, true);
  const std::vector<Drawn> both = redraw();
  ASSERT_EQ(both.size(), 5u);
  EXPECT_EQ(both[2], (Drawn{IC_PRIM_LINE, 5, 8, 35, 28, 35, ""}));
  EXPECT_EQ(both[4], (Drawn{IC_PRIM_RECT, 7, 38, 13, 42, 17, ""}));
  draw_switches &= ~DRAW_STEINER;
  draw_routing_mode = ROUTING_OFF;
  EXPECT_EQ(redraw(), std::vector<Drawn>{});
  dographicsG = 0;
  draw_switches = 0;
  ICrecordedG.clear();
}

// A complex segment is drawn as its plain line, or with the complex switch
// as its pieces in their layers' colours; in the 3-D view the pass of a
// layer draws only the pieces on that layer, at the height of its band.
TEST(WindowDrawing, ComplexSegmentsAsTheirPiecesLayerByLayer) {
  DensityFixture f;
  init_steiner_model();
  f.make_nets(1);
  int layer_of_index[] = {0, 1, 2}, index_of_layer[] = {0, 1, 2};
  techG->layer_of_index = layer_of_index;
  techG->index_of_layer = index_of_layer;
  SEGMENT *seg = make_segment(f.pin(1, 1, 20), 1, f.pin(1, 2, 60), 1);
  init_cseg(seg, 1);
  cseg_add_piece(seg, 0, 1, 1, 20, 15, 60, 15);
  cseg_add_piece(seg, 0, 1, 2, 60, 15, 60, 35);
  ICsetMode(IC_MODE_RECORD);
  dographicsG = 1;
  draw_switches = DRAW_READY | DRAW_NETS | DRAW_STEINER;
  draw_routing_mode = ROUTING_ZERO;
  draw_numnets = 1;
  drawLabelG = 0;
  set_net_drawn(1, true);
  const int m1 = layer_color(1), m2 = layer_color(2);
  EXPECT_EQ(redraw(), (std::vector<Drawn>{{IC_PRIM_LINE, 5, 20, 15, 60, 35, ""}}));
  draw_switches |= DRAW_COMPLEX;
  EXPECT_EQ(redraw(), (std::vector<Drawn>{{IC_PRIM_LINE, m1, 20, 15, 60, 15, ""}, {IC_PRIM_LINE, m2, 60, 15, 60, 35, ""}}));
  // The 3-D view of layer 2, its band thinner than a unit.
  draw_routing_mode = ROUTING_3D;
  layer_z_low.assign(3, 0.0), layer_z_high.assign(3, 0.0), layer_width.assign(3, 0.0);
  layer_drawnG.assign(3, 1);
  layer_z_low[2] = layer_z_high[2] = 2;
  IC3Dcamera(65.0, -65.0, 1.0);
  double u1, v1, u2, v2;
  IC3Dperspective(60, 15, 2, &u1, &v1);
  IC3Dperspective(60, 35, 2, &u2, &v2);
  ICrecordedG.clear();
  draw_steiner(1, 2);
  ASSERT_EQ(ICrecordedG.size(), 1u);
  const ICprimitive &p = ICrecordedG[0];
  EXPECT_EQ(p.color, m2);
  EXPECT_DOUBLE_EQ(p.x1, u1);
  EXPECT_DOUBLE_EQ(p.y1, v1);
  EXPECT_DOUBLE_EQ(p.x2, u2);
  EXPECT_DOUBLE_EQ(p.y2, v2);
  dographicsG = 0;
  draw_switches = 0;
  draw_routing_mode = ROUTING_ZERO;
  ICrecordedG.clear();
}

// Channel densities on the horizontal layer of the channel between rows 1
// and 2: with "max" the runs at the region's largest density, with "all"
// every run at its own value, the run that reaches the last entry too.
TEST(WindowDrawing, DensityRunsOfAChannel) {
  ztest::TempDir dir;
  ztest::write_file(dir.file("t.par"), "RULES\nLAYER M1 0 0 HORIZONTAL METAL\nLAYER M2 0 0 VERTICAL METAL\nENDRULES\n");
  Yrules_free();
  YLEX *rules = nullptr;
  ztest::captured([&] { rules = Yreadpar_init(dir.file("t.par").c_str(), 5, YREADPAR_WHOLE_NAME); });
  ASSERT_NE(rules, nullptr);
  Yreadpar_next(rules, nullptr, nullptr, nullptr, nullptr, nullptr);
  DensityFixture f;
  const int layers = Yreadpar_numlayers(), m1 = Yreadpar_layer2id("M1"), m2 = Yreadpar_layer2id("M2");
  std::vector<int> index_of_layer(static_cast<size_t>(layers + 1), 0);
  index_of_layer[static_cast<size_t>(m1)] = 1, index_of_layer[static_cast<size_t>(m2)] = 2;
  techG->index_of_layer = index_of_layer.data();
  layer_drawnG.assign(static_cast<size_t>(layers + 1), 1);
  int channel = 0;
  for (int i = 1; i <= num_regsG && !channel; i++)
    if (routing_gridG[i][1].size() > 3) channel = i;
  ASSERT_NE(channel, 0);
  RREGION *region = regionsG[channel];
  std::vector<GRIDENTRY> &grid = routing_gridG[channel][1];
  const int n = static_cast<int>(grid.size()) - 2;
  region->grid_count.assign(3, 0), region->tracks.assign(3, 0);
  region->grid_count[1] = n, region->tracks[1] = 2;
  for (int k : {3, 4, 5}) grid[static_cast<size_t>(k)].density = 2;
  for (int k : {n - 1, n}) grid[static_cast<size_t>(k)].density = 1;
  const double cy = std::rint(0.5 * (region->y1 + region->y2));
  auto line = [&](int first, int last, const char *value) {
    return Drawn{IC_PRIM_LINE, 8, double(grid[size_t(first)].coord), cy, double(grid[size_t(last)].coord), cy, value};
  };
  ICsetMode(IC_MODE_RECORD);
  dographicsG = 1;
  draw_switches = DRAW_READY | DRAW_DENSITY;
  EXPECT_EQ(redraw(), (std::vector<Drawn>{line(3, 5, "2")}));
  draw_switches |= DRAW_DENSITY_ALL;
  EXPECT_EQ(redraw(), (std::vector<Drawn>{line(1, 2, "0"), line(3, 5, "2"), line(6, n - 2, "0"), line(n - 1, n, "1")}));
  // A layer switched off shows none.
  layer_drawnG[static_cast<size_t>(m1)] = 0;
  EXPECT_EQ(redraw(), std::vector<Drawn>{});
  dographicsG = 0;
  draw_switches = 0;
  ICrecordedG.clear();
  Yrules_free();
}

// Rows are drawn with the rows switch, and a pedestal row's alignment
// line with them: across a horizontal row at its offset, along a vertical
// one.
TEST(WindowDrawing, PedestalLinesOfRows) {
  RegionFixture f;
  YBLOCK *flat = f.row(10, 10, 150, 20), *upright = f.row(160, 10, 170, 90, true);
  f.row(10, 40, 150, 50);
  flat->flags |= YBLK_PEDESTAL, flat->pedestal_offset = 12;
  upright->flags |= YBLK_PEDESTAL, upright->pedestal_offset = 165;
  ICsetMode(IC_MODE_RECORD);
  dographicsG = 1;
  draw_switches = DRAW_READY;
  EXPECT_EQ(redraw(), std::vector<Drawn>{});
  draw_switches |= DRAW_ROWS;
  std::vector<Drawn> lines;
  for (const Drawn &d : redraw())
    if (d.kind == IC_PRIM_LINE) lines.push_back(d);
  const std::vector<Drawn> expected = {{IC_PRIM_LINE, 4, 10, 12, 150, 12, ""}, {IC_PRIM_LINE, 4, 165, 10, 165, 90, ""}};
  EXPECT_EQ(lines, expected);
  dographicsG = 0;
  draw_switches = 0;
  ICrecordedG.clear();
}

}  // namespace
