// Real data: the first two rows of gcd on the Nangate45 cells (native form,
// tests/data/nangate45) under a virtual region.  The row instances' ports
// and keepouts, placed, are exactly the cells' own at their placements, in
// all four orientations the rows hold, and the region's two pins find the
// row pins under them.  KLayout, reading the LEF cells at their DEF
// placements, finds the same pin shapes and obstructions (skipped without
// KLayout).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "design_fixture.h"
#include "input_seams.h"
#include "yrect_extract.h"

namespace test_virtual_region_gcd {

namespace {

const std::string kData = std::string(TEST_DATA_DIR) + "/nangate45/";

// One line of the placement file, its fields in the order load reads them: name, model, the box's
// corners, orientation, row.
struct Placed {
  std::string name, model;
  double llx, lly, urx, ury;  // microns
  int orient, row;
};
// Filled by load and kept for the whole run: the reader frees the cell instances, so the tests
// work out the expected shapes from these records and the models, which stay in the library.
std::vector<Placed> cellsG;  // the cells of rows 1 and 2

double U(double microns) { return Yscale_in(microns); }

// The region over rows 1 and 2 (y 1.4 to 4.2): P1 on _524_.A1 (N), P2 on
// _359_.A (FS), in the region's own coordinates.
const char *kRegion =
    "MODEL GCD_REGION TYPE VIRTUALREGION\nVERSION v0\nBOUNDARY (0 0) (0 2.8) (32.74 2.8) (32.74 0)\n"
    "PIN P1 I\n  PORT P1 RECT (20.55 0.55) (20.6 0.65) LAYER metal1\n"
    "PIN P2 I\n  PORT P2 RECT (8.63 2.15) (8.69 2.22) LAYER metal1\n"
    "ENDVERSION\nENDMODEL\n";

// Cuts gcd down to two rows: the region model goes into the library, only cells of rows 1 and 2
// keep their placement and instance lines, and one region instance is added to both files before
// the fixture reads them.
void load() {
  // A directory already set means a design is loaded. Returning here also keeps cellsG from being
  // filled twice.
  if (fixture::dir) return;
  ztest::TempDir src;
  std::string lib = ztest::read_file(kData + "nangate45.lib");
  // The last ENDLIBRARY closes the library, so the region model lands just inside it. Without that
  // word insert would throw, as rfind gives npos.
  lib.insert(lib.rfind("ENDLIBRARY"), kRegion);
  std::string pl1, ckt;
  std::istringstream places(ztest::read_file(kData + "gcd_nangate45.pl1"));
  std::vector<std::string> kept;
  for (std::string line; std::getline(places, line);) {
    Placed p;
    std::istringstream w(line);
    // A line that does not yield all eight fields is no placement and is passed over.
    if (!(w >> p.name >> p.model >> p.llx >> p.lly >> p.urx >> p.ury >> p.orient >> p.row)) continue;
    if (p.row != 1 && p.row != 2) continue;
    cellsG.push_back(p);
    kept.push_back(p.name);
    pl1 += line + "\n";
  }
  // The box is as large as the model's boundary, 32.74 by 2.8, and unturned, so region coordinates
  // only move up by 1.4: P1's y of 0.55 to 0.65 becomes 1.95 to 2.05, in the lower row, and P2's
  // 2.15 to 2.22 becomes 3.55 to 3.62, in the upper.
  pl1 += "region GCD_REGION 0 1.4 32.74 4.2 0 0\n";
  // The binary search over the circuit's instances needs the names in order.
  std::sort(kept.begin(), kept.end());
  std::istringstream circuit(ztest::read_file(kData + "gcd_nangate45.ckt"));
  for (std::string line; std::getline(circuit, line);) {
    if (line.rfind("INSTANCE ", 0) == 0) {
      // "INSTANCE " is nine characters long, so the name runs from index 9 to the next space.
      std::string name = line.substr(9, line.find(' ', 9) - 9);
      // A cell outside the two rows has no line in the reduced placement, so its instance is
      // dropped too. Lines other than instances pass through unchanged.
      if (!std::binary_search(kept.begin(), kept.end(), name)) continue;
    }
    // The region's instance must stand inside the circuit, hence just before its closing line. Its
    // nets rn1 and rn2 are the ones the last binding test looks up.
    if (line == "ENDCIRCUIT") ckt += "INSTANCE region GCD_REGION ( rn1 P1 ) ( rn2 P2 )\n";
    ckt += line + "\n";
  }
  ztest::write_file(src.file("d.lib"), lib);
  ztest::write_file(src.file("d.ckt"), ckt);
  ztest::write_file(src.file("d.pl1"), pl1);
  fixture::load(kData + "nangate45.par",
                {{src.file("d.lib"), "lib"}, {src.file("d.ckt"), "ckt"}, {src.file("d.pl1"), "pl1"}}, [] {});
}

// Sorted rectangles with their layers, rounded to internal units.
using Shapes = std::vector<std::vector<double>>;
// Rounding takes out the small floating-point differences between placing a shape by its cell and
// by its row, so that the sorted lists can be compared with plain equality. The rectangles count
// from 1.
void add(Shapes *out, ICRECTS *b) {
  for (int i = 1; i <= b->count; i++) {
    const ICRECT *r = b->rects[i];
    out->push_back(
        {static_cast<double>(r->layer), std::round(r->x1), std::round(r->y1), std::round(r->x2), std::round(r->y2)});
  }
}

class VirtualRegionGcd : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { load(); }
  // Where a cell stood, as the placement reader put it.
  static void centre(const Placed &p, double *x, double *y) {
    *x = std::trunc((U(p.llx) + U(p.urx)) / 2);
    *y = std::trunc((U(p.lly) + U(p.ury)) / 2);
  }
};

TEST_F(VirtualRegionGcd, RowsHoldAllFourOrientations) {
  std::vector<int> seen(8, 0);
  // The orientation is used directly as an index, so it must lie in 0 to 7.
  for (const Placed &p : cellsG) seen[static_cast<size_t>(p.orient)]++;
  for (int o = 0; o < 4; o++) EXPECT_GT(seen[static_cast<size_t>(o)], 0) << o;
  for (const char *row : {"ICrow_B", "ICrow_T"}) ASSERT_TRUE(Ystructure_inst_find(row)) << row;
  for (const Placed &p : cellsG) EXPECT_FALSE(Ystructure_inst_find(p.name.c_str())) << p.name;
}

// Each cell's model ports are placed at the cell's old centre and orientation, the row model's
// ports at the row's. Sorting makes the order of pins irrelevant, while a lost or doubled
// rectangle still shows.
TEST_F(VirtualRegionGcd, PlacedRowPortsAreTheCellsPlacedPorts) {
  ICRECTS *b = ICrects_init(0, nullptr);
  for (int row : {1, 2}) {
    YINST *inst = Ystructure_inst_find(row == 1 ? "ICrow_B" : "ICrow_T");
    ASSERT_TRUE(inst);
    Shapes want, got;
    for (const Placed &p : cellsG) {
      if (p.row != row) continue;
      YMODEL *model = Ystructure_model_find(p.model.c_str());
      ASSERT_TRUE(model) << p.model;
      double x, y;
      centre(p, &x, &y);
      for (YMPIN *pin = model->pins; pin; pin = pin->next)
        for (YPORT *port = pin->ports; port; port = port->next) {
          ICrects_empty(b);
          ICrects_port(b, port, x, y, p.orient, 1);
          add(&want, b);
        }
    }
    for (YMPIN *pin = inst->model->pins; pin; pin = pin->next)
      for (YPORT *port = pin->ports; port; port = port->next) {
        // One list serves all ports and add copies everything in it, so it is emptied before each
        // port.
        ICrects_empty(b);
        ICrects_port(b, port, inst->x, inst->y, inst->orient, 1);
        add(&got, b);
      }
    std::sort(want.begin(), want.end());
    std::sort(got.begin(), got.end());
    // Two empty lists would be equal, so the comparison counts only if the cells gave shapes.
    EXPECT_FALSE(want.empty());
    EXPECT_EQ(got, want) << "row " << row;
  }
  ICrects_free(b);
}

TEST_F(VirtualRegionGcd, PlacedRowKeepoutsAreTheCellsPlacedKeepouts) {
  ICRECTS *b = ICrects_init(0, nullptr);
  for (int row : {1, 2}) {
    YINST *inst = Ystructure_inst_find(row == 1 ? "ICrow_B" : "ICrow_T");
    ASSERT_TRUE(inst);
    Shapes want, got;
    // The bounds start inside out, so the first cell of the row sets all four.
    double l = 1e18, bo = 1e18, r = -1e18, t = -1e18;
    for (const Placed &p : cellsG) {
      if (p.row != row) continue;
      l = std::min(l, U(p.llx)), bo = std::min(bo, U(p.lly)), r = std::max(r, U(p.urx)), t = std::max(t, U(p.ury));
      double x, y;
      centre(p, &x, &y);
      for (YKEEPOUT *k = Ystructure_model_find(p.model.c_str())->keepouts; k; k = k->next) {
        ICrects_empty(b);
        ICrects_keepout(b, k, x, y, p.orient, 1);
        add(&want, b);
      }
    }
    for (YKEEPOUT *k = inst->model->keepouts; k; k = k->next) {
      ICrects_empty(b);
      ICrects_keepout(b, k, inst->x, inst->y, inst->orient, 1);
      add(&got, b);
    }
    std::sort(want.begin(), want.end());
    std::sort(got.begin(), got.end());
    EXPECT_FALSE(want.empty());
    EXPECT_EQ(got, want) << "row " << row;
    // The row's box is the union of its cells' boxes.
    double x1, y1, x2, y2;
    Ystructure_inst_boundary(inst, &x1, &y1, &x2, &y2);
    // Unlike the shapes, the box is compared without rounding.
    EXPECT_EQ((std::vector<double>{x1, y1, x2, y2}), (std::vector<double>{l, bo, r, t})) << "row " << row;
  }
  ICrects_free(b);
}

TEST_F(VirtualRegionGcd, RegionPinsFindTheRowPinsUnderThem) {
  EXPECT_EQ(fixture::count("There were no virtual pin extraction errors detected.\n"), 1) << fixture::heard;
  // Lists the pins of every net with the given name as "instance.pin". Nets count from 1.
  auto bound = [](const char *net) {
    std::vector<std::string> out;
    for (int i = 1; i <= numnetsG; i++)
      if (std::string(netarrayG[i]->name) == net)
        for (YGPIN *g = netarrayG[i]->pins; g; g = g->netnext)
          out.push_back(std::string(g->inst->name) + "." + g->mpin->name);
    return out;
  };
  // A list of exactly one pin also shows that the region's own pin has left the net.
  EXPECT_EQ(bound("rn1"), std::vector<std::string>{"ICrow_B._524_:A1"});
  EXPECT_EQ(bound("rn2"), std::vector<std::string>{"ICrow_T._359_:A"});
}

// The path the shell finds for a program, first line only, or an empty string if the lookup fails.
std::string installed(const char *program) {
  ztest::RunResult r = ztest::run({"/bin/sh", "-c", std::string("command -v ") + program});
  return r.status == 0 ? r.out.substr(0, r.out.find('\n')) : "";
}

// The rows' ports ("LAYER.PIN") and the keepouts made from the cells'
// obstructions ("LAYER.OBS") against KLayout's reading of the two rows'
// components from gcd's DEF with the LEF cells: no area on either side only.
TEST_F(VirtualRegionGcd, KlayoutFindsTheRowsShapesAtTheCellsPlacements) {
  const std::string klayout = installed("klayout");
  if (klayout.empty()) GTEST_SKIP() << "klayout is not installed";
  std::string tiles;
  // Appends one rectangle as "LAYER.SUFFIX x1 y1 x2 y2", turned from internal units back to
  // microns.
  auto line = [&tiles](const char *suffix, int layer, double x1, double y1, double x2, double y2) {
    char text[256];
    const double u = Yscale_in(1);
    snprintf(text, sizeof text, "%s.%s %.6f %.6f %.6f %.6f\n", Yreadpar_id2layer(layer), suffix, x1 / u, y1 / u, x2 / u,
             y2 / u);
    tiles += text;
  };
  ICRECTS *b = ICrects_init(0, nullptr);
  // Ports are placed with the row's orientation, but keepout rectangles are only shifted by the
  // row's x and y, which relies on the rows being unturned.
  for (const char *name : {"ICrow_B", "ICrow_T"}) {
    YINST *row = Ystructure_inst_find(name);
    ASSERT_TRUE(row);
    for (YMPIN *pin = row->model->pins; pin; pin = pin->next)
      for (YPORT *port = pin->ports; port; port = port->next) {
        ICrects_empty(b);
        ICrects_port(b, port, row->x, row->y, row->orient, 1);
        for (int i = 1; i <= b->count; i++) {
          const ICRECT *r = b->rects[i];
          line("PIN", r->layer, r->x1, r->y1, r->x2, r->y2);
        }
      }
    // The obstructions are the wire keepouts; the reader's own cut-layer
    // keepouts have no LEF shape.
    for (YKEEPOUT *k = row->model->keepouts; k; k = k->next)
      if ((k->flags & YKEEPOUT_WIRE) && !(k->flags & YKEEPOUT_POLYGON))
        line("OBS", k->layer, row->x + k->rect->x1, row->y + k->rect->y1, row->x + k->rect->x2, row->y + k->rect->y2);
  }
  ICrects_free(b);
  ztest::write_file(fixture::dir->file("rows.txt"), tiles);
  // The DEF up to its components, then the two rows' components alone.
  std::string def = ztest::read_file(kData + "gcd_nangate45.def"), out, components;
  int count = 0;
  std::istringstream in(def);
  bool in_components = false;
  for (std::string l; std::getline(in, l);) {
    // The old header is dropped because its count covers the whole design; a new one is written
    // once the kept components are counted.
    if (l.rfind("COMPONENTS ", 0) == 0) {
      in_components = true;
      continue;
    }
    // Whatever follows the components is left out, and the design is closed by hand below.
    if (l == "END COMPONENTS") break;
    if (!in_components) {
      out += l + "\n";
      continue;
    }
    // A component's line starts with a dash and then its name. Only that line is copied, so a
    // component has to fit on one.
    std::istringstream w(l);
    std::string dash, name;
    w >> dash >> name;
    if (std::any_of(cellsG.begin(), cellsG.end(), [&](const Placed &p) { return p.name == name; })) {
      components += l + "\n";
      count++;
    }
  }
  out += "COMPONENTS " + std::to_string(count) + " ;\n" + components + "END COMPONENTS\nEND DESIGN\n";
  // Every cell taken from the placement must have its component in the DEF, or the two sides would
  // hold different cells.
  ASSERT_EQ(count, static_cast<int>(cellsG.size()));
  ztest::write_file(fixture::dir->file("rows.def"), out);
  // KLayout runs the script in batch mode (-b -r); each -rd sets one of its variables.
  ztest::RunResult k =
      ztest::run({klayout, "-b", "-r", std::string(TEST_SOURCE_DIR) + "/tools/layer_areas.rb", "-rd",
                  "lef=" + kData + "Nangate45_tech.lef," + kData + "Nangate45_stdcell.lef", "-rd",
                  "def=" + fixture::dir->file("rows.def"), "-rd", "tiles=" + fixture::dir->file("rows.txt")});
  ASSERT_EQ(k.status, 0) << k.out << k.err;
  std::istringstream result(k.out);
  int compared = 0;
  for (std::string l; std::getline(result, l);) {
    std::istringstream w(l);
    std::string word, layer;
    double extra = -1, missing = -1;
    // Only lines of the form "compare LAYER extra missing" count; other output is skipped.
    if (!(w >> word >> layer >> extra >> missing) || word != "compare") continue;
    // The length test comes first since size() - 4 would wrap round on a shorter name. compare
    // gives 0 on a match, so a line is skipped when neither suffix fits.
    if (layer.size() < 4 || (layer.compare(layer.size() - 4, 4, ".PIN") && layer.compare(layer.size() - 4, 4, ".OBS")))
      continue;
    compared++;
    EXPECT_EQ(extra, 0) << l;
    EXPECT_EQ(missing, 0) << l;
  }
  // Without this, output with no comparison lines would pass unnoticed.
  EXPECT_GE(compared, 2) << k.out;
}

}  // namespace

}  // namespace test_virtual_region_gcd
