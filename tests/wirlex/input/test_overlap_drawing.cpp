// A generated design on the Nangate45 cells whose cells overlap: rows
// closer than a cell is high, each cell over half of the one before, in
// all four flips, some of them on top of another cell, pins of a few nets
// and power pins connected now and then.  Pins of different nets, unused
// pins, rails and keepouts cover each other; the drawing must still give
// the tiles of painting every area whole in the same order.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "design_fixture.h"
#include "drawing_check.h"
#include "input_seams.h"

namespace test_overlap_drawing {

namespace {

struct Cell {
  const char *model;
  double width;
  std::vector<const char *> pins;  // signal pins
};

const std::vector<Cell> kCells = {{"INV_X1", 0.38, {"A", "ZN"}},
                                  {"NAND2_X1", 0.57, {"A1", "A2", "ZN"}},
                                  {"TINV_X1", 0.76, {"EN", "I", "ZN"}},
                                  {"AOI21_X1", 0.76, {"A", "B1", "B2", "ZN"}},
                                  {"DFF_X1", 3.23, {"D", "CK", "Q", "QN"}},
                                  {"BUF_X4", 1.33, {"A", "Z"}}};

// The circuit and placement files: 4 rows of 30 cells, and a cell on top
// of every seventh one.
void generate(const ztest::TempDir &dir) {
  std::string ckt = "CIRCUIT overlaps\n", pl1;
  char line[256];
  int n = 0;
  auto place = [&](const Cell &c, double x, double y, int orient, int row) {
    std::string pins;
    for (size_t k = 0; k < c.pins.size(); k++)
      if ((n + k) % 4 != 3) pins += " ( n" + std::to_string((n + 2 * k) % 9) + " " + c.pins[k] + " )";
    if (n % 3 == 0) pins += " ( vdd VDD )";
    snprintf(line, sizeof line, "INSTANCE c%d %s%s\n", n, c.model, pins.c_str());
    ckt += line;
    snprintf(line, sizeof line, "c%d %.2f %.2f %.2f %.2f %d %d\n", n, x, y, x + c.width, y + 1.4, orient, row + 1);
    pl1 += line;
    n++;
  };
  for (int row = 0; row < 4; row++) {
    double x = 0, y = row * 1.2;
    for (int i = 0; i < 30; i++) {
      const Cell &c = kCells[(i + row) % kCells.size()];
      place(c, x, y, (i + row) % 4, row);
      if (i % 7 == 0) place(kCells[(i + 1) % kCells.size()], x + 0.05, y, (i + 3) % 4, row);
      x += 0.1 * static_cast<int>(c.width * 6);
    }
  }
  ckt += "ENDCIRCUIT\n";
  ztest::write_file(dir.file("d.ckt"), ckt);
  ztest::write_file(dir.file("d.pl1"), pl1);
}

TEST(OverlapDrawing, DrawingGivesTheTilesOfPaintingEveryAreaWhole) {
  const std::string data = std::string(TEST_DATA_DIR) + "/nangate45/";
  ztest::TempDir made;
  generate(made);
  fixture::load(data + "nangate45.par",
                {{data + "nangate45.lib", "lib"}, {made.file("d.ckt"), "ckt"}, {made.file("d.pl1"), "pl1"}}, [] {});
  ASSERT_EQ(numinstsG, 140) << fixture::heard;
  drawing::expect_same_drawings(2000);
}

}  // namespace

}  // namespace test_overlap_drawing
