// The routing file of the router program's fixture written, its routing
// ripped up, the file restored into the planes and written again, in the
// plain and the centerline form; and a cell the file puts back where it was.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <vector>

#include "program_fixture.h"
#include "output.h"
#include "route.h"

namespace test_routing_round_trip {

using ::testing::AnyOf;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

using program_fixture::kData;
using program_fixture::U;

class RoundTrip : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (fixture::dir) return;
    program_fixture::load();
    // As the program binds them: restored regions go to the keep-in list.
    route_neighbours_program();
    program_fixture::add_keep_areas();
  }
  static std::string write(const std::string &name, int options) {
    std::string path = fixture::dir->file(name);
    EXPECT_EQ(output_routing(path.c_str(), options, nullptr), 0);
    return ztest::read_file(path);
  }
  // Rips up the routing of every net, restores the file and writes again.
  static std::string restored(const std::string &name, int options) {
    for (int n = 1; n <= numnetsG; n++) ripup_net(n, n, 0, 0, 0x18, nullptr);
    std::string left = fixture::dump_window({U(5), U(-3), U(11), U(3)});
    EXPECT_THAT(left, Not(AnyOf(HasSubstr(" c 0x10\n"), HasSubstr(" c 0x20\n")))) << "not ripped up";
    std::string said = ztest::captured([&] { EXPECT_EQ(restore_routing(fixture::dir->file(name).c_str(), 0), 0); });
    EXPECT_EQ(said, "");
    return write("again_" + name, options);
  }
};

// A plain routing file taken apart: the text without its RECT and VIA
// lines, the VIA lines sorted, and per layer the elementary cells of a grid
// through every rectangle corner of both files that its rectangles cover.
struct Shapes {
  std::string text;
  std::vector<std::string> vias;
  std::map<std::string, std::vector<std::vector<long>>> rects;
};

Shapes shapes_of(const std::string &file) {
  Shapes s;
  std::istringstream in(file);
  for (std::string line; std::getline(in, line);) {
    size_t at = line.find("\tRECT ");
    if (at != std::string::npos) {
      char layer[32];
      long x1, y1, x2, y2;
      EXPECT_EQ(sscanf(line.c_str() + at, "\tRECT %31s ( %ld %ld ) ( %ld %ld )", layer, &x1, &y1, &x2, &y2), 5) << line;
      s.rects[layer].push_back({x1, y1, x2, y2});
      if (at > 0) s.text += line.substr(0, at) + "\n";
    } else if (line.rfind("\tVIA ", 0) == 0) {
      s.vias.push_back(line);
    } else {
      s.text += line + "\n";
    }
  }
  std::sort(s.vias.begin(), s.vias.end());
  return s;
}

std::set<std::vector<long>> covered(const std::vector<std::vector<long>> &rects, const std::vector<long> &xs,
                                    const std::vector<long> &ys) {
  std::set<std::vector<long>> cells;
  for (size_t i = 0; i + 1 < xs.size(); i++)
    for (size_t j = 0; j + 1 < ys.size(); j++)
      for (const auto &r : rects)
        if (r[0] <= xs[i] && xs[i + 1] <= r[2] && r[1] <= ys[j] && ys[j + 1] <= r[3]) cells.insert({xs[i], ys[j]});
  return cells;
}

void expect_same_shapes(const std::string &a, const std::string &b) {
  Shapes sa = shapes_of(a), sb = shapes_of(b);
  EXPECT_EQ(sa.text, sb.text);
  EXPECT_EQ(sa.vias, sb.vias);
  std::set<std::string> layers;
  for (const auto &[layer, rects] : sa.rects) layers.insert(layer);
  for (const auto &[layer, rects] : sb.rects) layers.insert(layer);
  for (const std::string &layer : layers) {
    std::vector<long> xs, ys;
    for (const auto *rects : {&sa.rects[layer], &sb.rects[layer]})
      for (const auto &r : *rects) xs.insert(xs.end(), {r[0], r[2]}), ys.insert(ys.end(), {r[1], r[3]});
    std::sort(xs.begin(), xs.end());
    std::sort(ys.begin(), ys.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    EXPECT_EQ(covered(sa.rects[layer], xs, ys), covered(sb.rects[layer], xs, ys)) << layer;
  }
}

TEST_F(RoundTrip, PlainForm) {
  std::string first = write("plain.rte", OUTPUT_DEFAULT);
  ASSERT_EQ(first, ztest::read_file(kData + "chip.rte"));
  // The prerouting of the design lays a via's pads behind the net's wires,
  // the restore over them: the same metal, cut into other rectangles where a
  // pad meets a wire.
  std::string second = restored("plain.rte", OUTPUT_DEFAULT);
  expect_same_shapes(first, second);
  // Written from restored planes, the file comes back byte for byte, the
  // keep areas in their order.
  ztest::write_file(fixture::dir->file("plain2.rte"), second);
  EXPECT_EQ(restored("plain2.rte", OUTPUT_DEFAULT), second);
}

TEST_F(RoundTrip, CenterlineForm) {
  std::string first = write("centerline.rte", OUTPUT_DEFAULT | OUTPUT_CENTERLINE);
  ASSERT_EQ(first, ztest::read_file(kData + "chip_centerline.rte"));
  EXPECT_EQ(restored("centerline.rte", OUTPUT_DEFAULT | OUTPUT_CENTERLINE), first);
  // Its wires and vias give the same metal as the plain form's rectangles.
  std::string plain = write("plain_from_centerline.rte", OUTPUT_DEFAULT);
  expect_same_shapes(plain, ztest::read_file(kData + "chip.rte"));
}

TEST_F(RoundTrip, ACellPutBackLeavesNothingWhereItWas) {
  std::string first = write("placed.rte", OUTPUT_DEFAULT | OUTPUT_CENTERLINE);
  YINST *u2 = Ystructure_inst_find("u2");
  double x = u2->x, y = u2->y;
  u2->y += U(20);
  update_cell_info(u2, x, y, u2->orient, 0, 1);
  YRECT moved{U(1.5), U(19), U(4.5), U(25)};
  ASSERT_NE(fixture::dump_window(moved), "");
  std::string second = restored("placed.rte", OUTPUT_DEFAULT | OUTPUT_CENTERLINE);
  EXPECT_EQ(second, first);
  EXPECT_THAT(second, HasSubstr("  - u2 INV + PLACED ( 2000 0 ) FS ;\n"));
  EXPECT_EQ(fixture::dump_window(moved), "");
  EXPECT_DOUBLE_EQ(u2->x, x);
  EXPECT_DOUBLE_EQ(u2->y, y);
}

}  // namespace

}  // namespace test_routing_round_trip
