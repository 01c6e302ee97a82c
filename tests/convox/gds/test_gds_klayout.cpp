// The GDS geometry against KLayout on the same streams: the placed points
// of every shape, from the walk and from the quad tree, against KLayout's
// flattening; the intersection test against its `interacting`; and
// staircases of slanted shapes against the shapes themselves.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>

#include "gds_testkit.h"
#include "testsupport.h"
#include "ygeometry.h"
#include "ytile.h"

using namespace gdskit;

namespace {

// The shell's exit status tells whether the program is on the path; the tests skip themselves when
// it is not.
bool have_klayout() { return system("command -v klayout >/dev/null 2>&1") == 0; }

std::string tool() { return std::string(TEST_SOURCE_DIR) + "/tools/gds_geometry.rb"; }

// Runs the script in batch mode with each define passed as its own "-rd name=value" pair. The run
// happens inside dir, so a define can name a file there by its bare name, as "rects=rects.txt"
// does.
ztest::RunResult klayout(const std::string &script, const std::vector<std::string> &defines, const std::string &dir) {
  std::vector<std::string> argv{"/usr/bin/env", "klayout", "-b", "-r", script};
  for (const std::string &d : defines) argv.insert(argv.end(), {"-rd", d});
  return ztest::run(argv, {}, dir);
}

// Sorting makes the comparison independent of the order of output. Blank lines and the "Memory
// status" notices are not results and are dropped.
std::vector<std::string> sorted_lines(const std::string &text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line.find("Memory status") == std::string::npos) out.push_back(line);
  std::sort(out.begin(), out.end());
  return out;
}

// Goes through long to print whole units: 2000.0 becomes "2000", where to_string on the double
// would give "2000.000000".
std::string number(double v) { return std::to_string(static_cast<long>(v)); }

// One line in the form the KLayout script prints.
std::string shape_line(int kind, const std::string &layer, const std::vector<std::pair<double, double>> &pts,
                       int width, const std::string &text) {
  std::string line;
  // A text is placed by its first point alone, so pts must not be empty for this kind.
  if (kind == GDS_TEXT) return "T " + layer + " " + number(pts[0].first) + " " + number(pts[0].second) + " " + text;
  if (kind == GDS_PATH) {
    line = "P " + layer + " " + std::to_string(width);
    for (auto [x, y] : pts) line += " " + number(x) + " " + number(y);
    return line;
  }
  // An outline may start at any corner and run either way, so its corners are sorted: 0 0, 0 2, 2
  // 2, 2 0, 0 0 becomes 0 0, 0 2, 2 0, 2 2. A path above keeps its order.
  auto corners = pts;
  // The repeated closing point goes first; otherwise a closed outline would list one corner twice
  // and differ from the same outline left open.
  if (corners.size() > 1 && corners.front() == corners.back()) corners.pop_back();
  std::sort(corners.begin(), corners.end());
  line = "B " + layer;
  for (auto [x, y] : corners) line += " " + number(x) + " " + number(y);
  return line;
}

std::string layer_of(const gds_element *e) {
  gds_layer_entry *entry = gds_index2gds(e->entry);
  return std::to_string(entry->layer) + ":" + std::to_string(entry->datatype);
}

// Callback for gds_traverse_struct: the context is the vector of lines to fill, and x and y hold
// the placed points of one element.
void walked(void *context, gds_structure *, gds_element *e, double *x, double *y, int count, int) {
  std::vector<std::pair<double, double>> pts;
  // The coordinate arrays count from 1; index 0 holds no point.
  for (int i = 1; i <= count; ++i) pts.emplace_back(x[i], y[i]);
  const char *s = e->kind == GDS_TEXT ? gds_element_string(e) : "";
  static_cast<std::vector<std::string> *>(context)->push_back(
      shape_line(e->kind, layer_of(e), pts, e->kind == GDS_PATH ? e->width : 0, s ? s : ""));
}

// The quad tree's dump in raw units, verbose: "l:d KIND {..} [width] x y ...".
std::vector<std::string> tree_lines(Tcl_Interp *interp, gds_structure *s) {
  // Depth -1 goes through the whole hierarchy, as the walk it is compared with does.
  gds_qtree *tree = gds_build_qtree(s, -1);
  const double all[4] = {-1e12, -1e12, 1e12, 1e12};
  gds_dump_qtree(interp, tree, all, GDS_OUT_VERBOSE | GDS_OUT_RAW);
  gds_free_qtree(tree);
  std::vector<std::string> out;
  for (const std::string &d : elements(interp)) {
    int n = 0;
    const char **v = nullptr;
    // Each element of the answer is itself a list: layer pair, kind, then the string of a text or
    // the properties of a shape.
    Tcl_SplitList(interp, d.c_str(), &n, &v);
    std::string kind = v[1], text = kind == "TEXT" ? v[2] : "";
    // Coordinates start at word 3, except for a path, whose word 3 is the width: in "9:0 PATH {} 4
    // 0 0 10 0" they start at word 4.
    int first = kind == "PATH" ? 4 : 3, width = kind == "PATH" ? atoi(v[3]) : 0;
    int last = kind == "TEXT" ? n - 2 : n;  // a text ends with its attribute and property parts
    std::vector<std::pair<double, double>> pts;
    for (int i = first; i + 1 < last + 0 || i + 1 == last; i += 2) pts.emplace_back(atof(v[i]), atof(v[i + 1]));
    int k = kind == "TEXT" ? GDS_TEXT : kind == "PATH" ? GDS_PATH : GDS_BOUNDARY;
    // Using the same formatter as the walk means that a difference between the two lists is one of
    // geometry, not of spelling.
    out.push_back(shape_line(k, v[0], pts, width, text));
    Tcl_Free(reinterpret_cast<char *>(v));
  }
  Tcl_ResetResult(interp);
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

class GdsKLayout : public GdsTest {
 protected:
  ztest::TempDir dir;
  void read(const std::string &gds) {
    extern unsigned bmodeG;
    bmodeG &= ~0x400000u;  // read for viewing: no conversion
    // An assertion in a helper leaves only the helper, so the tests still check that the structure
    // they want was found.
    ASSERT_EQ(gds_read_ascii(gds.c_str(), nullptr, 1), 0);
  }
};

TEST_F(GdsKLayout, PlacedPointsEqualKLayoutsFlattening) {
  if (!have_klayout()) GTEST_SKIP() << "klayout is not installed";
  // Rotated, mirrored, arrayed (one array rotated) and nested placements,
  // and a real cell.
  const std::string data = std::string(TEST_DATA_DIR) + "/gds/";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {data + "hierarchy_fixture.gds", "top"}, {data + "hierarchy_fixture.gds", "mid"},
      {data + "sky130_fd_sc_hd__inv_1.gds", "sky130_fd_sc_hd__inv_1"}};
  std::string specs;
  // All cases go to one KLayout run as "file@cell,file@cell"; the same "file@cell" text is the key
  // of the result's section.
  for (const auto &[gds, cell] : cases) specs += (specs.empty() ? "" : ",") + gds + "@" + cell;
  auto theirs = klayout(tool(), {"mode=flatten", "cells=" + specs}, dir.path());
  ASSERT_EQ(theirs.status, 0) << theirs.err;
  std::map<std::string, std::vector<std::string>> flattened;
  std::string section;
  std::istringstream in(theirs.out);
  for (std::string line; std::getline(in, line);) {
    // A "== " line opens the section of one case, and the lines up to the next such line belong to
    // it.
    if (line.rfind("== ", 0) == 0) section = line.substr(3);
    else if (!line.empty()) flattened[section].push_back(line);
  }
  for (const auto &[gds, cell] : cases) {
    // Two cases read the same file, so the library is emptied before each read.
    gds_free_all();
    read(gds);
    gds_structure *s = gds_find_struct(cell.c_str());
    ASSERT_NE(s, nullptr) << cell;
    std::vector<std::string> expected = flattened[gds + "@" + cell], ours;
    std::sort(expected.begin(), expected.end());
    // Guards against a pass on two empty lists.
    ASSERT_GT(expected.size(), 10u) << cell;
    gds_traverse_struct(s, &ours, walked, nullptr, 0);
    std::sort(ours.begin(), ours.end());
    EXPECT_EQ(ours, expected) << cell << " (walk)";
    EXPECT_EQ(tree_lines(interp, s), expected) << cell << " (quad tree)";
  }
}

TEST_F(GdsKLayout, IntersectionAgreesWithInteracting) {
  if (!have_klayout()) GTEST_SKIP() << "klayout is not installed";
  const std::string pairs = std::string(TEST_DATA_DIR) + "/gds/touching_pairs.gds";
  auto theirs = klayout(tool(), {"mode=interacting", "gds=" + pairs}, dir.path());
  ASSERT_EQ(theirs.status, 0) << theirs.err;
  read(pairs);
  auto expected = sorted_lines(theirs.out);
  ASSERT_GT(expected.size(), 20u);
  std::vector<std::string> ours;
  for (const std::string &line : expected) {
    std::string name = line.substr(0, line.find(' '));
    gds_structure *s = gds_find_struct(name.c_str());
    ASSERT_NE(s, nullptr) << name;
    // Each structure is named after its pair and is read as two elements; the swap puts the one on
    // layer 1 first.
    gds_element *a = s->first, *b = s->first->next;
    if (a->layer != 1) std::swap(a, b);
    int meets = gds_obj_intersect(a, b);
    // A slanted edge through a corner point: touching, which counts here;
    // KLayout's interacting does not take a lone point on a slanted edge.
    if (name == "pair_6") {
      // Both answers for this pair are pinned down, then ours is set to KLayout's 0 so that the
      // comparison of the whole lists still holds.
      EXPECT_EQ(meets, 1);
      EXPECT_EQ(line, "pair_6 0");
      meets = 0;
    }
    ours.push_back(name + " " + std::to_string(meets));
  }
  std::sort(ours.begin(), ours.end());
  EXPECT_EQ(ours, expected);
}

TEST_F(GdsKLayout, StaircasesStayWithinOneStepOfTheSlantedEdges) {
  if (!have_klayout()) GTEST_SKIP() << "klayout is not installed";
  const std::string slanted = std::string(TEST_DATA_DIR) + "/gds/slanted_shapes.gds";
  read(slanted);
  gds_structure *s = gds_find_struct("slanted");
  ASSERT_NE(s, nullptr);
  constexpr int kStep = 200;
  // A global setting: it goes back to -1 below before the first assertion that could leave the
  // test early.
  stairstepG = kStep;
  // The store is sized by the number of layers, so the file has to be read first.
  YGEOMETRY *store = Ygeometry_start(nullptr, gds_num_layers(), 0);
  {
    Messages quiet;
    gds_traverse_struct(s, store, gds_tile, nullptr, 0);
  }
  std::string rects;
  int layer = gds_find_layertype(1, 0)->index;
  // The last argument is 1 to start the enumeration and 0 to go on with it.
  for (YGEOM_OBJ *o = Ygeometry_objects(store, layer, 1); o; o = Ygeometry_objects(store, layer, 0))
    for (int i = 0; i < o->nrects; ++i)
      rects += number(o->rects[i].x1) + " " + number(o->rects[i].y1) + " " + number(o->rects[i].x2) + " " +
               number(o->rects[i].y2) + "\n";
  Ygeometry_free(store);
  stairstepG = -1;
  ztest::write_file(dir.file("rects.txt"), rects);
  // The script gets two units more than the step used, 202 for 200, as slack on the distance it
  // allows.
  auto check = klayout(tool(), {"mode=staircase", "gds=" + slanted, "cell=slanted", "rects=rects.txt",
                                "step=" + std::to_string(kStep + 2), "verbose=1"},
                       dir.path());
  ASSERT_EQ(check.status, 0) << check.err;
  long xor_area = -1, outside = -1, stairs = -1, original = -1;
  ASSERT_EQ(sscanf(check.out.c_str(), "xor %ld outside %ld stairs %ld original %ld", &xor_area, &outside, &stairs,
                   &original),
            4)
      << check.out;
  // A difference above zero shows that stairs were really made, and nothing may lie outside the
  // allowed band. The total area may be off by 5 percent: 5000 for an original of 100000.
  EXPECT_GT(xor_area, 0);
  EXPECT_EQ(outside, 0) << check.out;
  EXPECT_NEAR(static_cast<double>(stairs), static_cast<double>(original), 0.05 * original);
}
