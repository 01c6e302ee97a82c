// The translator's design view drawn without a display, through the
// recording back end: gcd from the Nangate45 files read in process, its
// redraw's rectangles held against the wiring KLayout finds in the same
// LEF and DEF; the window margins; the mode bits of the opening and the
// icdraw words with the mode bits each one sets; the colours and stipples
// of the GDS layer entries and of the sizer view.
#include <tcl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

#include "../gds/gds_testkit.h"
#include "gds.h"
#include "pictrel.h"
#include "quaddle.h"
#include "shell.h"
#include "sizer.h"
#include "testsupport.h"
#include "window.h"
#include "ystructure.h"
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
    graphics_default_modes();
    graphics_open_modes();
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

  // Each layer gets a colour index of its own, past the recording back
  // end's table (again after each framing of the design, which refreshes
  // the layer colours).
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
      {"/usr/bin/klayout", "-b", "-r", TEST_SOURCE_DIR "/tools/layer_points.rb", "-rd",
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

// The bits the window sets before and after it opens, from no bits, from
// every bit and from a mixture: the others are kept.
TEST_F(DesignRecording, OpeningSetsItsModeBitsAndKeepsTheOthers) {
  const unsigned saved = gmodeG, set = GMODE_FAST | GMODE_BOUNDARY, opened = 0x25;
  const unsigned cleared = 0x4000 | 0x8000 | 0x100000 | 0x200000 | GMODE_EDIT | GMODE_SBOUNDARY;
  for (unsigned before : {0u, ~0u, 0x5a5a5a5au, 0xa5a5a5a5u}) {
    SCOPED_TRACE(before);
    gmodeG = before;
    draw_labelG = 1;
    routing_draw_mode = 1;
    graphics_default_modes();
    EXPECT_EQ(gmodeG, (before | set) & ~cleared);
    EXPECT_EQ(draw_labelG, 0);
    EXPECT_EQ(routing_draw_mode, 2);
    graphics_open_modes();
    EXPECT_EQ(gmodeG, ((before | set) & ~cleared) | opened);
  }
  gmodeG = saved;
}

// A colour index's name and stipple as the recording back end's table
// holds them ("" for none).
std::pair<std::string, std::string> colour_of(int index) {
  const char *name = ICcolor_name(index), *stipple = ICcolor_stipple(index);
  return {name ? name : "?", stipple ? stipple : ""};
}

const char *const kCycle[] = {"red",  "black",      "blue",      "green",       "magenta",
                              "cyan", "purple",     "orange",    "MediumAquamarine", "firebrick",
                              "SpringGreen", "SteelBlue", "gold", "navy",        "DodgerBlue"};

// New GDS layer entries take the 15 colours in turn, stippled "gray50"
// unless their stipple is "none"; an entry mapped to a technology layer
// takes that layer's colour.
TEST_F(DesignRecording, GdsLayerEntriesTakeTheColourCycleAndStipples) {
  gds_init();
  const int first = gdS->entry_count + 1;
  for (int i = 0; i < 17; i++) gds_layertype(200 + i, 7);
  gds_index2gds(first + 2)->stipple = gds_clone("none");
  gds_index2gds(first + 3)->stipple = gds_clone("gray25");
  gds_layer_entry *mapped = gds_index2gds(first + 4);
  gds_free(mapped->colour);
  mapped->colour = nullptr;
  mapped->design_layer = Yreadpar_layer2id("metal2");
  gds_set_layer_colors();
  for (int i = 0; i < 17; i++) {
    const gds_layer_entry *e = gds_index2gds(first + i);
    SCOPED_TRACE(e->index);
    EXPECT_STREQ(gds_layer_defcolor(e->index), kCycle[(e->index - 1) % 15]);
    if (e == mapped) {
      EXPECT_EQ(e->colour_slot, Yreadpar_layer_gc(mapped->design_layer));
      continue;
    }
    EXPECT_EQ(colour_of(e->colour_slot).first, e->colour);
    EXPECT_EQ(colour_of(e->colour_slot).second, i == 2 ? "" : i == 3 ? "gray25" : "gray50");
  }
  // Plain red is the standard colour itself.
  gds_layer_entry *plain = gds_index2gds(first + 2);
  gds_free(plain->colour);
  plain->colour = gds_clone("red");
  gds_set_layer_color(plain, 0);
  EXPECT_EQ(plain->colour_slot, 4);
  EXPECT_STREQ(gds_layer_defcolor(16), "red");
  EXPECT_STREQ(gds_layer_defcolor(30), "DodgerBlue");
}

// The rectangles of one colour's name and stipple in a frame.
std::vector<std::vector<double>> rects_named(const std::string &name, const std::string &stipple,
                                             const std::vector<ICprimitive> &drawn) {
  std::vector<std::vector<double>> rects;
  for (const ICprimitive &p : drawn)
    if (p.kind == IC_PRIM_RECT && colour_of(p.color) == std::make_pair(name, stipple) && p.stipple == stipple)
      rects.push_back({p.x1, p.y1, p.x2, p.y2});
  std::sort(rects.begin(), rects.end());
  return rects;
}

// The sizer view: 16 input layers and two rules.  Entering it frames the
// shapes (not the unbounded tiles of the NOT result) and gives every layer
// its colour of the cycle, stippled "gray50", and shows it; iclayers
// answers for the sizer's layers, sets colours and stipples, hides and
// shows them; only full-width drawing draws them.
TEST_F(DesignRecording, SizerLayersAreFramedColouredAndDrawn) {
  const unsigned saved_bmode = bmodeG;
  bmodeG &= ~SIZER_BMODE_TILEMAP;
  std::string rules = "LAYERIN";
  for (int i = 1; i <= 16; i++) rules += " " + std::to_string(300 + i) + ":0";
  rules += " ENDLAYERS\nholes = NOT 301:0\nboth = 301:0 OR 302:0\n";
  ASSERT_EQ(sizerules_read(rules.c_str(), 1), 0);
  ASSERT_EQ(sizer_numlayers(), 18);
  auto box_of = [](int id) {
    return id == 1 ? std::vector<double>{0, 0, 100, 50} : std::vector<double>{5.0 * id, 10, 5.0 * id + 2, 40};
  };
  for (int id = 1; id <= 16; id++) {
    const std::vector<double> b = box_of(id);
    YRECT r{b[0], b[1], b[2], b[3]};
    Ytile_add(static_cast<YTILEPLANE *>(sizer_plane(id)), &r, reinterpret_cast<void *>(intptr_t{1}));
  }
  sizer_evaluate();
  for (int id = 1; id <= 18; id++) EXPECT_EQ(sizer_layer_state(id), 0);
  EXPECT_EQ(eval("icgraphics_context sizer"), "sizer");
  double view[4];
  ICisFullView(view);
  EXPECT_EQ(std::vector<double>(view, view + 4), (std::vector<double>{-10, -10, 110, 60}));
  std::vector<ICprimitive> drawn = redraw();
  for (int id = 1; id <= 16; id++) {
    SCOPED_TRACE(id);
    EXPECT_EQ(sizer_layer_state(id), 1);
    EXPECT_EQ(colour_of(sizer_layer_colour(id)), std::make_pair(std::string(kCycle[(id - 1) % 15]), std::string("gray50")));
    const auto rects = rects_named(kCycle[(id - 1) % 15], "gray50", drawn);
    EXPECT_NE(std::find(rects.begin(), rects.end(), box_of(id)), rects.end());
  }
  EXPECT_EQ(eval("iclayers number"), "18");
  EXPECT_EQ(eval("iclayers name 17"), "holes");
  EXPECT_EQ(eval("iclayers id both"), "18");
  EXPECT_EQ(eval("iclayers id nosuch"), "-1");
  EXPECT_EQ(eval("iclayers color 3"), "blue");
  EXPECT_EQ(eval("iclayers color 3 red"), "blue");
  EXPECT_EQ(eval("iclayers colorstipple 3 orange none"), "orange none");
  EXPECT_EQ(eval("iclayers stipple 3"), "none");
  EXPECT_EQ(colour_of(sizer_layer_colour(3)), std::make_pair(std::string("orange"), std::string()));
  drawn = redraw();
  EXPECT_EQ(rects_named("orange", "", drawn), (std::vector<std::vector<double>>{box_of(3)}));
  EXPECT_EQ(eval("iclayers stipple both gray25").rfind("error", 0), std::string::npos);
  EXPECT_EQ(colour_of(sizer_layer_colour(18)), std::make_pair(std::string("blue"), std::string("gray25")));
  EXPECT_EQ(eval("iclayers ignore 301:0"), "");
  EXPECT_EQ(eval("iclayers state 1"), "0");
  const auto hidden = rects_in(sizer_layer_colour(1), redraw());
  EXPECT_EQ(std::find(hidden.begin(), hidden.end(), box_of(1)), hidden.end());
  EXPECT_NE(std::find(hidden.begin(), hidden.end(), box_of(16)), hidden.end());  // the same colour, shown
  EXPECT_EQ(eval("iclayers draw 1"), "");
  EXPECT_EQ(eval("iclayers state 1"), "1");
  EXPECT_EQ(eval("iclayers type 1"), "BASE");
  EXPECT_EQ(eval("iclayers direction x"), "orthogonal");
  EXPECT_EQ(eval("iclayers width 1"), "-");
  EXPECT_EQ(eval("iclayers name 19"), "error ERROR:layer not found:19 #layers:18\n");
  EXPECT_EQ(eval("iclayers state nosuch"), "error ERROR:layer not found:nosuch #layers:18\n");
  EXPECT_EQ(eval("iclayers state 1 2"), "error ERROR[iclayers]:syntax error.\n");
  const std::string usage = ztest::captured([] { eval("iclayers"); });
  EXPECT_NE(usage.find("ERROR[iclayers]:Wrong # of args!\niclayers get - returns the names of all the layers.\n"),
            std::string::npos) << usage;
  EXPECT_NE(usage.find("iclayers stipple <layerid> <bitmap> - set the layer bitmap\n"
                       "This routine returns information about layers.\n"),
            std::string::npos);
  ASSERT_EQ(eval("icdraw mode zero"), "zero");
  EXPECT_TRUE(redraw().empty());
  ASSERT_EQ(eval("icdraw mode expand"), "expand");
  EXPECT_FALSE(redraw().empty());
  // Back in the design view, iclayers answers for the technology again.
  EXPECT_EQ(eval("icgraphics_context design"), "design");
  EXPECT_EQ(eval("iclayers number"), std::to_string(Yreadpar_numlayers()));
  sizer_free();
  bmodeG = saved_bmode;
}

// The orientation table: an L-shaped boundary (one corner off the unit
// grid) of an instance at (1000, 2000) in each of the eight orientations
// is drawn at the table's points, truncated to whole units.
TEST_F(DesignRecording, BoundariesArePlacedByTheOrientationTable) {
  ASSERT_EQ(eval("icgraphics_context design"), "design");
  YINST *inst = instarrayG[1];
  const double saved_x = inst->x, saved_y = inst->y;
  const int saved_orient = inst->orient;
  YBOUN *kept = inst->model->boundary;
  double xs[] = {0, 0, 0, 30, 30, 10.5, 10.5}, ys[] = {0, 0, 20, 20, 8.25, 8.25, 0};  // from index 1
  YBOUN l{xs, ys, 6, 7};
  inst->model->boundary = &l;
  draw_instG = inst->name;
  // drawn x = x + a px + b py, drawn y = y + c px + d py
  const int table[8][4] = {{1, 0, 0, 1}, {1, 0, 0, -1}, {-1, 0, 0, 1}, {-1, 0, 0, -1},
                           {0, -1, -1, 0}, {0, 1, 1, 0}, {0, -1, 1, 0}, {0, 1, -1, 0}};
  for (int code = 0; code < 8; code++) {
    SCOPED_TRACE(code);
    inst->x = 1000, inst->y = 2000, inst->orient = static_cast<unsigned char>(code);
    std::vector<double> expected;
    for (int i = 1; i <= 6; i++) {
      const int *t = table[code];
      expected.push_back(std::trunc(1000 + t[0] * xs[i] + t[1] * ys[i]));
      expected.push_back(std::trunc(2000 + t[2] * xs[i] + t[3] * ys[i]));
    }
    std::vector<std::vector<double>> polygons;
    for (const ICprimitive &p : redraw())
      if (p.kind == IC_PRIM_ARB) polygons.push_back(p.points);
    EXPECT_EQ(polygons, std::vector<std::vector<double>>{expected});
  }
  draw_instG.clear();
  inst->model->boundary = kept;
  inst->x = saved_x, inst->y = saved_y, inst->orient = static_cast<unsigned char>(saved_orient);
}

// The abort question answered "Continue" (the exit dialogue's script here
// answers at once): the window stays open and the context record is still
// the one icdraw holds, emptied to its first state; the tile map it showed
// is freed, and the commands go on with the record.  Under the sanitizers
// a freed record fails at the first read through icdraw's client data.
TEST_F(DesignRecording, AContinueAnswerKeepsTheContextRecord) {
  const std::string install = dir->file("install");
  std::filesystem::create_directories(install + "/tcl/common");
  ztest::write_file(install + "/tcl/common/exit.tcl", "set answer Continue\n");
  ICgraphicsState *state = ICgraphicsState_get();
  char *saved_install = state->install_dir;
  state->install_dir = const_cast<char *>(install.c_str());
  Tcl_ObjCmdProc *proc;
  ClientData data;
  ASSERT_TRUE(command_procedure(interp, "icdraw", &proc, &data));
  auto *held = static_cast<GraphicsContext *>(data);
  ASSERT_EQ(held, gc_object_init());
  const std::string map = tile_file(dir->file("abort.tm"), {{0, 0, 10, 10}});
  ASSERT_EQ(eval("icgraphics_context tilemap " + map), "tilemap");
  held->depth = 3;
  held->celltypes = 5;
  held->polygon_paths = 1;

  EXPECT_EQ(graphics_abort(75), 76);
  state->install_dir = saved_install;
  EXPECT_EQ(graphics_opened(), 1);
  EXPECT_EQ(gc_object_init(), held);
  EXPECT_EQ(held->context, GC_UNSET);
  EXPECT_EQ(held->object, nullptr);
  EXPECT_EQ(held->depth, -1);
  EXPECT_EQ(held->celltypes, -1);
  EXPECT_EQ(held->polygon_paths, 0);
  EXPECT_FALSE(mapped(map));
  EXPECT_EQ(eval("icgraphics_context"), "unset");
  EXPECT_EQ(eval("icdraw poly 1"), "1");
  EXPECT_EQ(held->polygon_paths, 1);
  EXPECT_EQ(eval("icgraphics_context design"), "design");
  EXPECT_EQ(held->context, GC_DESIGN);
  EXPECT_FALSE(redraw().empty());
  eval("icdraw poly 0");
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
// A zoomed view draws exactly the routing boxes of the full view that meet
// it: through the tree for a small view (in the tree's order), and in the
// full view's order (where boxes of two colours overlap, the order decides
// what shows) through the grid cells for a view over a few hundredths of
// the layer, also one whose edges lie on the cells' edges, and through the
// whole list for a large one.
TEST_F(DesignRecording, ZoomedViewsDrawTheFullViewsBoxesThatMeetThemInOrder) {
  EXPECT_EQ(eval("icgraphics_context design"), "design");
  ASSERT_EQ(eval("icdraw routing solid"), "solid");
  own_colours();
  const int metal2 = kLayerColour + Yreadpar_layer2id("metal2");
  auto boxes = [&](const double *view) {
    ICstartFrame();
    draw_design(view);
    std::vector<std::vector<double>> in_order;
    for (const ICprimitive &p : ICrecordedG)
      if (p.kind == IC_PRIM_RECT && p.color == metal2) in_order.push_back({p.x1, p.y1, p.x2, p.y2});
    return in_order;
  };
  const std::vector<std::vector<double>> full = boxes(nullptr);
  ASSERT_GT(full.size(), 1000u);
  double x1 = 1e300, y1 = 1e300, x2 = -1e300, y2 = -1e300;
  for (const auto &b : full)
    x1 = std::min(x1, b[0]), y1 = std::min(y1, b[1]), x2 = std::max(x2, b[2]), y2 = std::max(y2, b[3]);
  const double w = x2 - x1, h = y2 - y1;
  // Fractions of the extent: x, y, width, height.
  const double views[][4] = {{0.4, 0.4, 0.05, 0.05}, {0.3, 0.2, 0.25, 0.25}, {0, 0, 0.25, 0.25},
                             {0.75, 0.75, 0.25, 0.25}, {4 / 32.0, 9 / 32.0, 8 / 32.0, 5 / 32.0},
                             {0.1, 0.1, 0.8, 0.8}};
  for (const auto &v : views) {
    const double view[4] = {x1 + v[0] * w, y1 + v[1] * h, x1 + (v[0] + v[2]) * w, y1 + (v[1] + v[3]) * h};
    SCOPED_TRACE(std::to_string(v[0]) + " " + std::to_string(v[1]) + " " + std::to_string(v[2]));
    std::vector<std::vector<double>> expected;
    for (const auto &b : full)
      if (b[2] >= view[0] && b[0] <= view[2] && b[3] >= view[1] && b[1] <= view[3]) expected.push_back(b);
    EXPECT_GT(expected.size(), 5u);
    std::vector<std::vector<double>> drawn = boxes(view);
    if (v[2] * v[3] < 0.01) {  // the tree's order
      std::sort(drawn.begin(), drawn.end());
      std::sort(expected.begin(), expected.end());
    }
    EXPECT_EQ(drawn, expected);
  }
}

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
  gds_layer_entry *one = gds_find_layertype(1, 0), *two = gds_find_layertype(2, 0);
  ASSERT_TRUE(one && two);
  one->colour_slot = 41, two->colour_slot = 42;
  one->visible = two->visible = 1;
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

  // The window's gds2 view: the structure by name, its window fitted and
  // its layers given colours of their own at the first redraw.
  one->colour_slot = two->colour_slot = 0;
  EXPECT_EQ(eval("icgraphics_context gds2 top"), "gds2 top");
  ICisFullView(view);
  EXPECT_EQ(std::vector<double>(view, view + 4), (std::vector<double>{-31, -31, 341, 181}));
  const std::vector<ICprimitive> drawn = redraw();
  EXPECT_GT(one->colour_slot, 0);
  EXPECT_NE(one->colour_slot, two->colour_slot);
  EXPECT_EQ(rects_in(one->colour_slot, drawn), (std::vector<std::vector<double>>{{0, 0, 100, 50}, {200, 0, 210, 10}}));
  EXPECT_EQ(eval("icgraphics_context gds2 nosuch"), "error gds2 top");
  EXPECT_EQ(eval("icgraphics_context gds2"), "error gds2 top");
  EXPECT_EQ(eval("icgraphics_context design"), "design");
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

// The gds2 view's iclayers numbers the layer-map entries in layer:datatype
// order whatever order they came in, and sets their colours, stipples and
// visibility as the redraw then shows them; its icnet answers about the
// shown structure's label nets, built when first asked for and released
// when the view is left; icgds_def_info lists the same entries.
TEST_F(DesignRecording, GdsViewLayersAndNetsAnswer) {
  using namespace gdskit;
  gds_init();
  gdS->view_depth = -1, gdS->single_level = 0;  // every level drawn
  eval("icgds_define PORT 61:0 TEXT 63:0");
  for (auto [layer, datatype] : {std::pair{60, 0}, {52, 0}, {52, 1}}) gds_layertype(layer, datatype);
  gds_structure *s = structure("nets");
  box(s, 61, 0, 0, 100, 10);
  box(s, 61, 200, 0, 300, 10);
  box(s, 61, 0, 100, 100, 110);
  text(s, 63, 0, "VDD", 5, 5);
  text(s, 63, 0, "VDD", 205, 5);
  text(s, 63, 0, "GROUND", 5, 105);
  // The design's iclayers answers its "gds" word, before and in the view.
  const std::string metal1_gds = eval("iclayers gds metal1");
  EXPECT_EQ(eval("icgraphics_context gds2 nets"), "gds2 nets");
  const int count = gdS->entry_count;
  // The entries made last take their places among the others by their pairs.
  std::istringstream listed(eval("iclayers get"));
  std::vector<std::string> pairs{std::istream_iterator<std::string>(listed), {}};
  ASSERT_EQ(pairs.size(), static_cast<size_t>(count));
  const auto at = std::find(pairs.begin(), pairs.end(), "52:0");
  ASSERT_NE(at, pairs.end());
  EXPECT_EQ(std::vector<std::string>(at, at + 5), (std::vector<std::string>{"52:0", "52:1", "60:0", "61:0", "63:0"}));
  const int first = static_cast<int>(at - pairs.begin()) + 1, box_layer = first + 3;
  const std::string n = std::to_string(count), p = std::to_string(box_layer);
  EXPECT_EQ(eval("icgds_def_info LAYER"), eval("iclayers get"));
  const std::string gray25 = stipple_path("gray25");
  EXPECT_NE(gray25, "none");
  struct Case {
    std::string command, answer;
  } cases[] = {
      {"iclayers number", n},
      {"iclayers id 60:0", std::to_string(first + 2)},
      {"iclayers id 70:0", "0"},
      {"iclayers name " + std::to_string(first), "52:0"},
      {"iclayers color " + std::to_string(count + 1), "error ERROR:layer not found:" + std::to_string(count + 1) +
                                                           " #layers:" + n + "\n"},
      {"iclayers state 0", "error ERROR:layer not found:0 #layers:" + n + "\n"},
      {"iclayers type", "error ERROR[iclayers]:syntax error.\n"},
      {"iclayers name 1 2", "error ERROR[iclayers]:syntax error.\n"},
      {"iclayers bogus 1", "error ERROR[iclayers]:syntax error.\n"},
      {"iclayers type " + p, "BASE"},
      {"iclayers direction " + p, "orthogonal"},
      {"iclayers width " + p, "-"},
      {"iclayers alias " + p, "-"},
      {"iclayers alias_type", "zorvex"},
      {"iclayers colorstipple " + p + " red gray25", "red " + gray25},
      {"iclayers color " + p, "red"},
      {"iclayers gds metal1", metal1_gds},
      {"icnet number", "3"},
      {"icnet group VDD:2", "VDD 2"},
      {"icnet group 1", "GROUND 1"},
      {"icnet group 4", "error ERROR[icnet]:Net index is out of bounds:4"},
      {"icnet group x", "error ERROR[icnet]:Could not find net:x"},
      {"icnet group", "error ERROR[icnet]:Improper arguments to icnet group command."},
      {"icnet Group VDD:1", "error ERROR[icnet]:Unknown option:Group"},
      {"icnet index {{VDD:2}}", "3"},
      {"icnet index 1", "error ERROR[icnet]:Could not find net:1"},
      {"icnet name 2", "VDD"},
      {"icnet name 9", "error ERROR[icnet]:Net index is out of bounds:9"},
      {"icnet strlen", "8"},
      {"icnet strlen x", "6"},
      {"icnet groupnames_defined", "1"},
      {"icgds_def_info TEXT", ""},
      {"icgds_def_info bogus", "error ERROR[icgds_def_info]:Unknown option:bogus to icgds_def_info command."},
  };
  for (const Case &c : cases) EXPECT_EQ(eval(c.command), c.answer) << c.command;
  for (const char *usage : {"iclayers", "icnet name", "icnet -help", "icgds_def_info -help"})
    EXPECT_NE(eval(usage).find("Wrong # of args!"), std::string::npos) << usage;

  // The colour set is the one the shapes are drawn in, stippled, then plain;
  // a layer ignored is not drawn at all.
  const gds_layer_entry *entry = gds_find_layertype(61, 0);
  auto drawn = [&] {
    std::vector<std::string> stipples;
    for (const ICprimitive &q : redraw())
      if (q.kind == IC_PRIM_RECT && q.color == entry->colour_slot) stipples.push_back(q.stipple);
    return stipples;
  };
  EXPECT_EQ(drawn(), std::vector<std::string>(3, "gray25"));
  EXPECT_EQ(eval("iclayers stipple " + p + " none"), "none");
  EXPECT_EQ(drawn(), std::vector<std::string>(3, ""));
  EXPECT_EQ(eval("iclayers colorstipple " + p), "red none");
  EXPECT_EQ(eval("iclayers ignore " + p), "");
  EXPECT_EQ(eval("iclayers state " + p), "0");
  EXPECT_TRUE(drawn().empty());
  EXPECT_EQ(eval("iclayers draw " + p), "");
  EXPECT_EQ(eval("iclayers state " + p), "1");
  EXPECT_EQ(drawn().size(), 3u);

  // Leaving the view releases the nets and gives icnet back to the design.
  ASSERT_NE(gc_object_init()->gds_nets, nullptr);
  EXPECT_EQ(eval("icgraphics_context design"), "design");
  EXPECT_EQ(gc_object_init()->gds_nets, nullptr);
  EXPECT_EQ(eval("icnet number"), std::to_string(numnetsG));
  EXPECT_EQ(eval("icgraphics_context gds2 nets"), "gds2 nets");
  EXPECT_EQ(eval("icnet number"), "3");
  EXPECT_EQ(eval("icgraphics_context design"), "design");
}


// The instances whose boxes meet the area, by walking them all.
std::vector<int> instances_walked(const double *area) {
  std::vector<int> found;
  for (int i = 1; i <= numinstsG; i++) {
    double x1, y1, x2, y2;
    Ystructure_inst_boundary(instarrayG[i], &x1, &y1, &x2, &y2);
    if (x2 >= area[0] && x1 <= area[2] && y2 >= area[1] && y1 <= area[3]) found.push_back(i);
  }
  return found;
}

// The instance quad tree answers what the walk over every instance answers
// (areas, points inside and on an edge, an empty area), and the fast
// drawing of a zoomed view draws the boundaries the full drawing draws
// there, in the same order: after a move through a command, a turn, a move
// through the store, an instance freed, and the circuit freed and read
// again.
TEST_F(DesignRecording, TheInstanceTreeFollowsMovesFreesAndRereads) {
  EXPECT_EQ(eval("icgraphics_context design"), "design");
  EXPECT_EQ(eval("icdraw fast on"), "1");
  const double *frame = graphics_draw_area();
  const double fx = frame[0], fy = frame[1], fw = frame[2] - frame[0], fh = frame[3] - frame[1];
  auto boundaries = [](const double *view, bool fast) {
    gmodeG = fast ? gmodeG | GMODE_FAST : gmodeG & ~GMODE_FAST;
    ICstartFrame();
    draw_design(view);
    gmodeG |= GMODE_FAST;
    std::vector<std::vector<double>> drawn;
    for (const ICprimitive &p : ICrecordedG)
      if (p.kind == IC_PRIM_ARB) {
        drawn.push_back({double(p.color)});
        drawn.back().insert(drawn.back().end(), p.points.begin(), p.points.end());
      }
    return drawn;
  };
  auto check = [&](const std::string &step) {
    SCOPED_TRACE(step);
    ASSERT_GT(numinstsG, 100);
    double cx1, cy1, cx2, cy2;
    Ystructure_inst_boundary(instarrayG[numinstsG / 2], &cx1, &cy1, &cx2, &cy2);
    // Fractions of the frame, then points: a centre, a corner, an edge.
    std::vector<std::array<double, 4>> areas;
    for (const auto &f : {std::array<double, 4>{0, 0, 1, 1}, {0.4, 0.4, 0.45, 0.45}, {0.1, 0.6, 0.35, 0.9},
                          {2, 2, 3, 3}})
      areas.push_back({fx + f[0] * fw, fy + f[1] * fh, fx + f[2] * fw, fy + f[3] * fh});
    areas.push_back({(cx1 + cx2) / 2, (cy1 + cy2) / 2, (cx1 + cx2) / 2, (cy1 + cy2) / 2});
    areas.push_back({cx1, cy1, cx1, cy1});
    areas.push_back({cx2, (cy1 + cy2) / 2, cx2, (cy1 + cy2) / 2});
    for (const auto &a : areas) {
      std::vector<int> found;
      instances_in_area(a.data(), 0, found);
      EXPECT_EQ(found, instances_walked(a.data())) << a[0] << " " << a[1] << " " << a[2] << " " << a[3];
    }
    EXPECT_TRUE(instances_walked(areas[3].data()).empty());
    EXPECT_GE(instances_walked(areas[4].data()).size(), 1u);
    for (size_t k = 1; k <= 2; k++) {
      const auto full = boundaries(areas[k].data(), false);
      EXPECT_GT(full.size(), 3u);
      EXPECT_EQ(boundaries(areas[k].data(), true), full);
    }
  };
  check("as read");
  YINST *moved = instarrayG[7];
  const std::string name = moved->name;
  const double far[4] = {Yscale_in(5000), Yscale_in(6000), Yscale_in(5000), Yscale_in(6000)};
  ASSERT_GT(far[0], fx + 2 * fw);
  ASSERT_EQ(eval("icinstance xpos " + name + " 5000").rfind("error", 0), std::string::npos);
  ASSERT_EQ(eval("icinstance ypos " + name + " 6000").rfind("error", 0), std::string::npos);
  std::vector<int> found;
  instances_in_area(far, 0, found);
  EXPECT_EQ(found, std::vector<int>{7}) << "a move through a command";
  ASSERT_EQ(eval("icinstance orient " + name + " 6"), "6");
  check("moved and turned");
  Ystructure_inst_place(moved, int(fx + fw / 2), int(fy + fh / 2), 0);
  instances_in_area(far, 0, found);
  EXPECT_TRUE(found.empty()) << "a move through the store";
  check("placed");
  Ystructure_free_instance(instarrayG[3], 1);
  Ystructure_instance_end();
  check("one freed");
  eval("icfree_ckt");
  EXPECT_EQ(numinstsG, 0);
  instances_in_area(frame, 0, found);
  EXPECT_TRUE(found.empty());
  ASSERT_EQ(eval("icread_def -squareplus " + nangate + "gcd_nangate45.def").rfind("error", 0), std::string::npos);
  own_colours();
  for (int n = 1; n <= numnetsG; n++) netarrayG[n]->display |= 0x4;
  check("read again");
}
