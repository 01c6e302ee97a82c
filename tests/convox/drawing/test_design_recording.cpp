// The translator's design view drawn without a display, through the
// recording back end: gcd from the Nangate45 files read in process, its
// redraw's rectangles held against the wiring KLayout finds in the same
// LEF and DEF; the window margins; and the icdraw words with the mode
// bits each one sets.
#include <tcl.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <sstream>

#include "../gds/gds_testkit.h"
#include "pictrel.h"
#include "quaddle.h"
#include "shell.h"
#include "testsupport.h"
#include "window.h"
#include "ymessage.h"
#include "yrouting.h"
#include "yrules.h"
#include "yscale.h"
#include "ytile.h"
#include "ytilemap.h"

namespace {

constexpr int kLayerColour = 20;  // layer id n is drawn in colour 20 + n

class DesignRecording : public ::testing::Test {
 protected:
  static inline Tcl_Interp *interp = nullptr;
  static inline ztest::TempDir *dir = nullptr;
  static inline std::string nangate = std::string(TEST_DATA_DIR) + "/nangate45/";

  // The translator's commands on gcd, as the program starts them, and the
  // state its window sets when it opens, with the screen replaced by the
  // recording back end.
  static void SetUpTestSuite() {
    dir = new ztest::TempDir;
    interp = Tcl_CreateInterp();
    interpreterG = interp;
    ICsetInterpreter(interp);
    Ymessage_func(Ymessage_stdout_msg, YMSGHOOK_STREAM, stdout, YMSGHOOK_REENTRY | YMSGHOOK_FLUSH);
    register_general_commands(interp);
    Zorvex_Init(interp);
    ForeignFormat_Init(interp);
    Coordinate_Init(interp);
    Yscale_set(1000.0, -1);
    Yscale_modifier(2.0);
    register_window_commands(interp);
    eval("icread_lef " + nangate + "Nangate45_tech.lef");
    eval("icread_lef " + nangate + "Nangate45_stdcell.lef");
    eval("icread_def -squareplus " + nangate + "gcd_nangate45.def");
    gmodeG |= GMODE_OPEN | GMODE_SINGLE_NET | GMODE_GDS_LAYERS | GMODE_FAST | GMODE_BOUNDARY;
    ICsetMode(IC_MODE_RECORD);
    ICsetwindow(0, 0, 10, 10, 1.0, 0);
    gc_object_init()->context = GC_DESIGN;
    calc_design_window();
    own_colours();
    for (int n = 1; n <= numnetsG; n++) netarrayG[n]->display |= 0x4;
  }
  static void TearDownTestSuite() {
    delete dir;
    dir = nullptr;
  }

  // Without a display there is no colour table: each layer gets a colour
  // index of its own (again after each framing of the design, which
  // refreshes the layer colours).
  static void own_colours() {
    for (int id = 1; id <= Yreadpar_numlayers(); id++) Yrules_layer_gc(id, kLayerColour + id);
  }

  static std::string eval(const std::string &command) {
    const int code = Tcl_Eval(interp, command.c_str());
    return (code == TCL_OK ? "" : "error ") + std::string(Tcl_GetStringResult(interp));
  }

  static std::vector<ICprimitive> redraw() {
    draw_the_data(nullptr);
    return ICrecordedG;
  }
};

// Every 97th wiring box of gcd as KLayout reads the DEF: at its centre the
// redraw has a rectangle of that box's layer, and every layer whose
// rectangle the redraw has there is one whose wiring KLayout finds there.
// With the routing switched off no rectangle is drawn.
TEST_F(DesignRecording, GcdRoutingIsDrawnWhereKlayoutFindsTheWiring) {
  ztest::RunResult k = ztest::run(
      {"/usr/bin/timeout", "120", "/usr/bin/klayout", "-b", "-r", TEST_SOURCE_DIR "/tools/layer_points.rb", "-rd",
       "lef=" + nangate + "Nangate45_tech.lef," + nangate + "Nangate45_stdcell.lef", "-rd",
       "def=" + nangate + "gcd_nangate45.def", "-rd", "every=97"},
      {{"HOME", dir->path()}});
  ASSERT_EQ(eval("icdraw routing border"), "border");
  const std::vector<ICprimitive> drawn = redraw();
  size_t rects = 0;
  for (const ICprimitive &p : drawn) rects += p.kind == IC_PRIM_RECT && p.color > kLayerColour;
  ASSERT_GT(rects, 1000u);
  int points = 0;
  std::istringstream lines(k.out);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string word, kind, inside, touch, wires;
    double x, y;
    if (!(words >> word >> kind >> x >> y >> inside >> touch >> wires) || word != "point" || kind != "wire") continue;
    SCOPED_TRACE(line);
    points++;
    std::set<std::string> theirs, ours;
    std::istringstream names(wires);
    for (std::string name; std::getline(names, name, ',');) theirs.insert(name);
    const double ix = Yscale_in(x), iy = Yscale_in(y);
    for (const ICprimitive &p : drawn)
      if (p.kind == IC_PRIM_RECT && p.color > kLayerColour && p.x1 <= ix && ix <= p.x2 && p.y1 <= iy && iy <= p.y2)
        if (std::string name = Yreadpar_id2layer(p.color - kLayerColour); name.rfind("metal", 0) == 0) ours.insert(name);
    std::string listed;
    for (const std::string &name : ours) listed += name + " ";
    EXPECT_FALSE(ours.empty());
    EXPECT_EQ(ours, theirs) << listed;
  }
  EXPECT_GT(points, 40) << k.out << k.err;
  ASSERT_EQ(eval("icdraw routing off"), "off");
  for (const ICprimitive &p : redraw()) EXPECT_FALSE(p.kind == IC_PRIM_RECT && p.color > kLayerColour);
}

// The window frames the instances with a tenth of the larger side on every
// side; the instances are drawn as polygons in colour 7 at their boxes.
TEST_F(DesignRecording, TheWindowFramesTheInstancesAndTheirBoxesAreDrawn) {
  const double *area = graphics_draw_area();
  double view[4];
  ASSERT_TRUE(ICisFullView(view));
  const double margin = std::rint(0.1 * std::max(area[2] - area[0], area[3] - area[1]));
  EXPECT_GT(margin, 0);
  EXPECT_DOUBLE_EQ(view[0], area[0] - margin);
  EXPECT_DOUBLE_EQ(view[1], area[1] - margin);
  EXPECT_DOUBLE_EQ(view[2], area[2] + margin);
  EXPECT_DOUBLE_EQ(view[3], area[3] + margin);
  int boxes = 0;
  for (const ICprimitive &p : redraw()) {
    if (p.kind != IC_PRIM_ARB) continue;
    boxes++;
    EXPECT_EQ(p.points.size(), 8u);
    EXPECT_TRUE(p.color == 7 || p.color == 6 || p.color == 10) << p.color;
    EXPECT_TRUE(area[0] <= p.x1 && p.x2 <= area[2] && area[1] <= p.y1 && p.y2 <= area[3]);
  }
  EXPECT_EQ(boxes, numinstsG);
  eval("icdraw boundary 0");
  for (const ICprimitive &p : redraw()) EXPECT_NE(p.kind, IC_PRIM_ARB);
  eval("icdraw boundary 1");
}

// With the window closed the services answer 0 and change nothing, and a
// redraw draws nothing; opened again, the layer is as it was.
TEST_F(DesignRecording, ClosedWindowServicesAnswerNothing) {
  const int metal1 = Yreadpar_layer2id("metal1");
  ASSERT_EQ(graphics_layer_state(metal1), 1);
  gmodeG &= ~GMODE_OPEN;
  EXPECT_EQ(graphics_opened(), 0);
  EXPECT_EQ(graphics_layer_state(metal1), 0);
  graphics_layer_control(metal1, 0);
  ICrecordedG.clear();
  EXPECT_TRUE(redraw().empty());
  gmodeG |= GMODE_OPEN;
  EXPECT_EQ(graphics_opened(), 1);
  EXPECT_EQ(graphics_layer_state(metal1), 1);
  EXPECT_FALSE(redraw().empty());
}

// A tile file for the tile-map view: the solid rectangles given, data word 1.
std::string tile_file(const std::string &path, std::initializer_list<YRECT> solids) {
  YTILEPLANE *plane = _Ytile_init(nullptr, 0, 0, 0);
  for (YRECT r : solids) Ytile_add(plane, &r, reinterpret_cast<void *>(intptr_t{1}));
  Ytilemap_free(Ytilemap_init(plane, path.c_str()));
  Ytile_free(plane);
  return path;
}

bool mapped(const std::string &path) { return ztest::read_file("/proc/self/maps").find(path) != std::string::npos; }

std::vector<std::vector<double>> rects_in(int colour, const std::vector<ICprimitive> &drawn) {
  std::vector<std::vector<double>> rects;
  for (const ICprimitive &p : drawn)
    if (p.kind == IC_PRIM_RECT && p.color == colour) rects.push_back({p.x1, p.y1, p.x2, p.y2});
  std::sort(rects.begin(), rects.end());
  return rects;
}

// The tile-map view draws the solid tiles in colour 5 and, with space tiles
// switched on, the space tiles in colour 2; swapped, x and y change places.
// Its window frames the solid tiles with a tenth of the larger side.  The
// map shown before is unmapped when another replaces it or another view
// comes; a switch that fails keeps the map in force.
TEST_F(DesignRecording, TileMapsAreDrawnFramedAndFreedWhenReplaced) {
  const std::string a = tile_file(dir->file("a.tm"), {{0, 0, 100, 50}});
  const std::string b = tile_file(dir->file("b.tm"), {{10, 20, 30, 90}, {40, 20, 50, 30}});
  EXPECT_EQ(eval("icgraphics_context tilemap " + a), "tilemap");
  double view[4];
  ICisFullView(view);
  EXPECT_EQ(std::vector<double>(view, view + 4), (std::vector<double>{-10, -10, 110, 60}));
  EXPECT_EQ(rects_in(5, redraw()), (std::vector<std::vector<double>>{{0, 0, 100, 50}}));
  EXPECT_TRUE(rects_in(2, ICrecordedG).empty());
  eval("icdraw space_tiles 1");
  EXPECT_EQ(rects_in(2, redraw()).size(), 4u);  // left, below, right, above the solid one
  eval("icdraw space_tiles 0");

  EXPECT_EQ(eval("icgraphics_context tilemap " + b + " swapped"), "tilemap");
  EXPECT_FALSE(mapped(a));
  EXPECT_TRUE(mapped(b));
  EXPECT_EQ(rects_in(5, redraw()), (std::vector<std::vector<double>>{{20, 10, 90, 30}, {20, 40, 30, 50}}));
  ICisFullView(view);
  EXPECT_EQ(std::vector<double>(view, view + 4), (std::vector<double>{13, 3, 97, 57}));

  EXPECT_EQ(eval("icgraphics_context tilemap " + dir->file("none.tm")), "error tilemap");
  EXPECT_EQ(eval("icgraphics_context tilemap"), "error tilemap");
  EXPECT_TRUE(mapped(b));
  EXPECT_EQ(rects_in(5, redraw()).size(), 2u);

  EXPECT_EQ(eval("icgraphics_context design"), "design");
  EXPECT_FALSE(mapped(b));
}

// The icdraw words in the order they are tried, each with how much of it
// must be given: a switch answers its state, mirrors it in icmenuG when it
// is one of the menu's, and sets or clears its mode bits (of gmodeG, or of
// gmode2G for the parasitics view's words) and no other; words short of
// their letters, or not exact where the case counts, are unknown and change
// nothing.  The usage lists its 35 lines.
TEST_F(DesignRecording, DrawWordsAnswerAndSetTheirModeBitsInOrder) {
  constexpr unsigned P = GMODE_PORTS, K = GMODE_KEEPOUTS, R = GMODE_ROUTING, N = GMODE_PINS;
  struct Case {
    const char *words, *answer, *menu;  // menu: the icmenuG entry and value, or ""
    unsigned set, cleared;
    bool para = false;
  } cases[] = {
      {"AXI 1", "1", "axis=1", GMODE_AXIS, 0},
      {"axis 0", "0", "axis=0", 0, GMODE_AXIS},
      {"ax 1", "error", "", 0, 0},
      {"cor 1", "1", "core=1", GMODE_CORE, 0},
      {"CORE 0", "0", "core=0", 0, GMODE_CORE},
      {"die 1", "1", "", GMODE_DIE, 0},
      {"Die 1", "error", "", 0, 0},
      {"fas 1", "1", "", GMODE_FAST, 0},
      {"fast 0", "0", "", 0, GMODE_FAST},
      {"geom", "error", "", 0, 0},
      {"GRI 1", "1", "", GMODE_GRIDS, 0},
      {"gdsb 1", "1", "", GMODE_GDS_BOUNDARY, 0},
      {"gdsl 1", "1", "", GMODE_GDS_LAYERS, 0},
      {"gdsn 1", "1", "", GMODE_GDS_NETS, GMODE_GDS_LAYERS},  // nets drawn in place of layers
      {"gdslayers", "0", "", 0, 0},
      {"gdsnets 0", "0", "", GMODE_GDS_LAYERS, GMODE_GDS_NETS},
      {"gdslayers", "1", "", 0, 0},
      {"lab 1", "1", "", 0, 0},
      {"bord 1", "1", "border=1", GMODE_BORDER, 0},
      {"boun 0", "0", "boundary=0", 0, GMODE_BOUNDARY},
      {"boun 1", "1", "boundary=1", GMODE_BOUNDARY, 0},
      {"bor 1", "error", "", 0, 0},
      {"multi_net_draw 0", "0", "multi_net_draw=0", GMODE_SINGLE_NET, 0},
      {"multi_net_draw 1", "1", "multi_net_draw=1", 0, GMODE_SINGLE_NET},
      {"Multi_net_draw 0", "error", "", 0, 0},
      {"ORIENT 1", "1", "", GMODE_ORIENT, 0},
      {"ori 1", "error", "", 0, 0},
      {"poly 1", "1", "polygon_paths=1", 0, 0},
      {"POR solid", "solid", "", P | P << 1, P << 2},
      {"por border", "border", "", P | P << 1 | P << 2, 0},
      {"port outline", "outline", "", P, P << 1 | P << 2},
      {"ports off", "off", "", 0, P | P << 1 | P << 2},
      {"kee outline", "outline", "", K, K << 1 | K << 2},
      {"keep solid", "solid", "", K | K << 1, K << 2},
      {"pin solid", "solid", "", N | N << 1, 0},
      {"pins off", "off", "", 0, N | N << 1},
      {"rou border", "border", "", R | R << 1 | R << 2, 0},
      {"rout off", "off", "", 0, R | R << 1 | R << 2},
      {"row 1", "1", "", GMODE_ROWS, 0},
      {"sboun 1", "1", "sboundary=1", GMODE_SBOUNDARY, 0},
      {"sbou 1", "error", "", 0, 0},
      {"space_ 1", "1", "", GMODE_SPACE_TILES, 0},
      {"space 1", "error", "", 0, 0},
      {"tilemo 1", "error", "", 0, 0},
      {"PARA_REAL 1", "1", "para_real=1", 0x1, 0, true},
      {"PARA_TEMP 1", "1", "para_temp=1", 0x2, 0, true},
      {"para 1", "1", "para=1", 0x4, 0, true},
      {"para_edge_used 1", "1", "para_edge_used=1", 0x8, 0, true},
      {"para_graph 1", "1", "para_graph=1", 0x10, 0, true},
      {"para 0", "0", "para=0", 0, 0x4, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.words);
    const unsigned before = gmodeG, before2 = gmode2G;
    std::string answer = eval(std::string("icdraw ") + c.words);
    if (answer.rfind("error", 0) == 0) answer = "error";
    EXPECT_EQ(answer, c.answer);
    if (*c.menu) {
      const std::string menu = c.menu, entry = menu.substr(0, menu.find('='));
      const char *value = Tcl_GetVar2(interp, "icmenuG", entry.c_str(), TCL_GLOBAL_ONLY);
      EXPECT_EQ(value ? value : "unset", menu.substr(menu.find('=') + 1));
    }
    const unsigned after = c.para ? gmode2G : gmodeG, other = c.para ? gmodeG ^ before : gmode2G ^ before2;
    EXPECT_EQ(after & c.set, c.set);
    EXPECT_EQ(after & c.cleared, 0u);
    EXPECT_EQ((after ^ (c.para ? before2 : before)) & ~(c.set | c.cleared), 0u);
    EXPECT_EQ(other, 0u);
  }
  const std::string out = ztest::captured([] { eval("icdraw"); });
  const size_t usage = out.find("ERROR[icdraw]:wrong # of args!\n");
  ASSERT_NE(usage, std::string::npos) << out;
  std::istringstream lines(out.substr(usage));
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) count += line.rfind("icdraw ", 0) == 0;
  EXPECT_EQ(count, 35) << out.substr(usage);
}

}  // namespace

// The routing objects of every area's trees, each tree's entries counted
// per object.
std::map<RoutingObject *, std::vector<int>> tree_entries() {
  std::map<RoutingObject *, std::vector<int>> layers_of;
  std::vector<RoutingObject *> objects;
  for (RoutingArea *area = YroutingG; area; area = area->next)
    for (int layer = 1; layer <= Yreadpar_numlayers(); layer++) {
      routing_tree_objects(area, layer, objects);
      for (RoutingObject *o : objects) layers_of[o].push_back(layer);
    }
  return layers_of;
}

// The routing objects that draw something: vias, rectangles and wires of
// two points or more.
size_t store_objects() {
  size_t n = 0;
  for (RoutingArea *area = YroutingG; area; area = area->next)
    for (int net = 1; net <= std::min(area->num_nets, numnetsG); net++)
      for (RoutingGroup *g = area->nets[net]; g; g = g->next)
        for (RoutingObject *o = g->objects; o; o = o->next) n += (o->flags & 3) == YROUTING_VIA || o->wire.count >= 2;
  return n;
}

// Entering the design, switching fast drawing off and on and framing the
// design ten more times (as the pad commands do when they move a pad) leaves
// each routing object in its trees once: a wire in its layer's, a via in
// those of its metals and cut.  A change to the routing store shows at the
// next redraw, and freed routing is never reached through a tree.
TEST_F(DesignRecording, RoutingTreesHoldEachObjectOnceAndFollowTheStore) {
  EXPECT_EQ(eval("icgraphics_context design"), "design");
  EXPECT_EQ(eval("icdraw fast off"), "0");
  EXPECT_EQ(eval("icdraw fast on"), "1");
  ASSERT_EQ(eval("icdraw routing solid"), "solid");
  own_colours();
  const size_t drawn = rects_in(kLayerColour + Yreadpar_layer2id("metal2"), redraw()).size();
  EXPECT_GT(drawn, 500u);
  for (int i = 0; i < 10; i++) calc_design_window();
  own_colours();
  const auto layers_of = tree_entries();
  ASSERT_GT(layers_of.size(), 1000u);
  EXPECT_EQ(layers_of.size(), store_objects());
  size_t vias = 0;
  for (const auto &[object, layers] : layers_of) {
    std::set<int> once(layers.begin(), layers.end());
    EXPECT_EQ(once.size(), layers.size()) << "an object twice in one tree";
    if ((object->flags & YROUTING_SHAPE_MASK) == YROUTING_VIA) {
      vias++;
      EXPECT_EQ(layers.size(), 3u);
    } else {
      EXPECT_EQ(layers, std::vector<int>{object->wire.layer});
    }
  }
  EXPECT_GT(vias, 100u);
  EXPECT_EQ(rects_in(kLayerColour + Yreadpar_layer2id("metal2"), redraw()).size(), drawn);

  // A rectangle added to the first net is drawn at the next redraw.
  const int metal4 = Yreadpar_layer2id("metal4");
  ASSERT_TRUE(Yrouting_net_group(netarrayG[1]->name, 0, 0));
  ASSERT_TRUE(Yrouting_wire_init("metal4", YROUTING_RECT));
  ASSERT_TRUE(Yrouting_wire_rect(nullptr, 1000, 2000, 5000, 2600));
  const auto added = rects_in(kLayerColour + metal4, redraw());
  EXPECT_NE(std::find(added.begin(), added.end(), std::vector<double>{1000, 2000, 5000, 2600}), added.end());
  // Deleting the routing leaves nothing of it to draw.
  Yrouting_delete_areas(nullptr);
  for (const ICprimitive &p : redraw()) EXPECT_FALSE(p.kind == IC_PRIM_RECT && p.color > kLayerColour);
  EXPECT_TRUE(tree_entries().empty());
}

// A structure's window frames what it draws through its placements with a
// tenth of the larger side around it.  A closed square of five points is
// drawn as a rectangle, the same square turned by 45 degrees as a polygon
// and a path as one piece per step; shapes added after the first window fit
// draw the same way, as their flags are set when each is finished.
TEST_F(DesignRecording, GdsStructuresAreFramedAndDrawnElementByElement) {
  using namespace gdskit;
  gds_init();
  gds_structure *leaf = structure("leaf");
  boundary(leaf, 1, 0, {{0, 0}, {0, 50}, {100, 50}, {100, 0}, {0, 0}});
  gds_structure *top = structure("top");
  sref(top, "leaf", 0, 0);
  calc_gds_window(top);
  double view[4];
  ICisFullView(view);
  EXPECT_EQ(std::vector<double>(view, view + 4), (std::vector<double>{-10, -10, 110, 60}));

  boundary(leaf, 1, 0, {{200, 0}, {200, 10}, {210, 10}, {210, 0}, {200, 0}});
  boundary(leaf, 2, 0, {{300, 0}, {310, 10}, {300, 20}, {290, 10}, {300, 0}});
  path(leaf, 2, 10, 0, {{0, 100}, {50, 100}, {50, 150}});
  for (int i = 1; i <= gdS->entry_count; i++) gdS->entries[i]->colour_slot = 40 + i;
  ICstartFrame();
  gds_draw(top, 0);
  EXPECT_EQ(rects_in(41, ICrecordedG), (std::vector<std::vector<double>>{{0, 0, 100, 50}, {200, 0, 210, 10}}));
  std::vector<size_t> polygons;
  for (const ICprimitive &p : ICrecordedG)
    if (p.kind == IC_PRIM_ARB && p.color == 42) polygons.push_back(p.points.size());
  EXPECT_EQ(polygons.size(), 3u);  // the turned square and the path's two pieces

  calc_gds_window(top);
  ICisFullView(view);
  EXPECT_EQ(std::vector<double>(view, view + 4), (std::vector<double>{-31, -31, 341, 181}));
}

// icgds_view names the library's structures and holds the view's settings:
// a depth below 0 and a second word leave the setting as it was, a word Tcl
// cannot read as a boolean is Tcl's error.
TEST_F(DesignRecording, GdsViewSettingsAndStructures) {
  using namespace gdskit;
  gds_init();
  const int before = std::stoi(eval("icgds_view number"));
  structure("zz_b");
  structure("zz_a");
  EXPECT_EQ(eval("icgds_view number"), std::to_string(before + 2));
  const std::string names = eval("icgds_view get");
  EXPECT_NE(names.find("zz_a zz_b"), std::string::npos) << names;
  struct Case {
    const char *command, *answer;
  } cases[] = {
      {"icgds_view get x", "error ERROR[icgds_view]:Unknown option:get"},
      {"icgds_view depth", "-1"},
      {"icgds_view dep 2", "2"},
      {"icgds_view depth -3", "2"},
      {"icgds_view depth 5 6", "2"},
      {"icgds_view stipple", "1"},
      {"icgds_view sti off", "0"},
      {"icgds_view stipple maybe", "error expected boolean value but got \"maybe\""},
      {"icgds_view single_level yes", "1"},
      {"icgds_view single_level", "1"},
      {"icgds_view nothing", "error ERROR[icgds_view]:Unknown option:nothing"},
  };
  for (const Case &c : cases) EXPECT_EQ(eval(c.command), c.answer) << c.command;
  const std::string usage = eval("icgds_view -help");
  EXPECT_EQ(usage.rfind("error ERROR[icgds_view]:Wrong # of args!\n", 0), 0u) << usage;
  for (const char *line : {"icgds_view number - ", "icgds_view get - ", "icgds_view depth [integer] - ",
                           "icgds_view stipple [on | off] - ", "icgds_view single_level [on | off] - "})
    EXPECT_NE(usage.find(line), std::string::npos) << line;
  EXPECT_EQ(eval("icgds_view").rfind("error ERROR[icgds_view]:Wrong # of args!\n", 0), 0u);
  EXPECT_EQ(gdS->view_depth, 2);
  EXPECT_EQ(gdS->stipple, 0);
  EXPECT_EQ(gdS->single_level, 1);
}
