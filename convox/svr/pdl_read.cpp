// Reading a PDL physical library over the SVR layer table of the last TDL
// read: a standard-cell model per physical type, its outline the boundary,
// every target or global net a model pin whose ports are the net's metal,
// the metal of internal nets and the obstructions keepouts.
#include <algorithm>
#include <cmath>
#include <string>

#include "physical.h"
#include "svr_pdl.h"
#include "ygeometry.h"
#include "ymessage.h"
#include "yrules.h"
#include "ystructure.h"
#include "ystructure_net.h"
// Last: the token names of the grammar are macros.
#include "pdl_parse.h"

namespace {

// Builds standard-cell models from a PDL library while the grammar calls the functions below. A
// model is opened by svr_model, given a boundary, pins and keepouts, and closed by svr_end_model;
// pdlS carries the open model and pin between these calls. Metal is first drawn as paths into the
// shared geometry store geomG, then read back as rectangles that become ports or keepouts. The
// callbacks that build do nothing unless svr_buildingG is set, so text can be parsed without
// creating anything.
const SvrKeyword kPdlKeywords[] = {
    {"ALL", ALL}, {"CELL", CELL}, {"CONTACT", CONTACT}, {"DELAY", DELAY}, {"END", END}, {"ENDNET", ENDNET},
    {"ENDPHYSICAL", ENDPHYSICAL}, {"END_OF_FILE", END_OF_FILE}, {"EXTNAME_OFFSET", EXTNAME_OFFSET},
    {"GLOBALNET", GLOBALNET}, {"INTERNALNET", INTERNALNET}, {"MICRON", MICRON}, {"MIL", MIL},
    {"NAME_OFFSET", NAME_OFFSET}, {"NPINS", NPINS}, {"OBST", OBST}, {"OPTPAD", OPTPAD}, {"OPTSEG", OPTSEG},
    {"OPTTARGET", OPTTARGET}, {"OPTVIA", OPTVIA}, {"OUTLINE", OUTLINE}, {"PAD", PAD},
    {"PHYSICALLIB", PHYSICALLIB}, {"PHYSICALNAME", PHYSICALNAME}, {"PLACEMENT", PLACEMENT}, {"SEG", SEG},
    {"TARGET", TARGET}, {"TARGETNET", TARGETNET}, {"UNCPAD", UNCPAD}, {"UNCSEG", UNCSEG}, {"UNCVIA", UNCVIA},
    {"UNCVIA", UNCVIA}, {"UNITS", UNITS}, {"VIA", VIA},
};
// Keep this number in step with the entries above.
static_assert(sizeof kPdlKeywords / sizeof kPdlKeywords[0] == 34);

// What one grammar callback leaves for the next. A null version means no open model and a null pin
// no open pin; the callbacks test these instead of the grammar's position. target_only is a
// setting and outlives a read.
struct PdlReader {
  int target_only = 1;
  YMODEL *version = nullptr;
  YMPIN *pin = nullptr;
  int port = 1;          // the pin's next port number
  int target_layer = 0;  // of the last TARGET on a layer
};
PdlReader pdlS;

// At least one layer is asked for, even when the layer table is empty.
int store_layers() { return std::max<int>(int(svr_layersG.size()), 1); }
void empty_store() { geomG = Ygeometry_start(geomG, store_layers(), 0); }

// Layers count from 1 and must be valid here. The 0 for a layer without widths makes add_path draw
// nothing.
double first_width(int layer) {
  const SvrLayer &l = svr_layersG[layer - 1];
  return l.widths.empty() ? 0 : l.widths[0];
}

// A path of the width through the points, on layer k of the store.
void add_path(int layer, double width, const std::vector<SvrPoint> &points) {
  // Paths without width or points are dropped here, so callers need not test for them.
  if (!geomG || width <= 0 || points.empty()) return;
  Ygeometry_new_obj(geomG, YGEOM_PATH);
  Ygeometry_layer(geomG, layer);
  Ygeometry_pathstyle(geomG, 2);
  Ygeometry_width(geomG, width);
  for (const SvrPoint &p : points) Ygeometry_add_pt(geomG, p.x, p.y);
  Ygeometry_obj_end(geomG, 1);
}

// The store's shapes on every layer, each rectangle in turn.
template <class Each>
void each_store_rect(Each each) {
  // The enumerators keep their own position, started by 1 and advanced by 0. The callback must
  // therefore not enumerate or refill the store.
  if (!geomG) return;
  for (int layer = 1; layer <= int(svr_layersG.size()); ++layer)
    for (YGEOM_OBJ *o = Ygeometry_objects(geomG, layer, 1); o; o = Ygeometry_objects(geomG, layer, 0))
      for (YRECT *r = Ygeometry_enum_rects(geomG, layer, o, 1); r; r = Ygeometry_enum_rects(geomG, layer, o, 0))
        each(layer, *r);
}

// Names the ports of a pin in order: pin A gets A_1, then A_2. It reads pdlS.pin without a test,
// so a pin must be open; svr_end_pin makes sure of that.
void start_port(int kind) {
  std::string name = std::string(pdlS.pin->name) + "_" + std::to_string(pdlS.port++);
  YPORT *p = Ystructure_port_name(name.c_str());
  Ystructure_port_init(kind);
  if (p) p->flags &= ~YPORT_UNEQUIV;
  Ystructure_port_resistance(0, nullptr);
  Ystructure_port_capacitance(0);
}

// Adds one rectangular port to the open pin. The layer belongs to the port being built and has to
// be set before the port is ended.
void box_port(int kind, int layer, double x1, double y1, double x2, double y2) {
  start_port(kind);
  Ystructure_port_add(x1, y1);
  Ystructure_port_add(x1, y2);
  Ystructure_port_add(x2, y2);
  Ystructure_port_add(x2, y1);
  Ystructure_port_layer(layer);
  Ystructure_port_end();
}

int pdl_line() { return sdl_line(); }

// Prepares the structure builder for a read. Clearing model and pin drops pointers left by an
// earlier read that stopped halfway.
void start_read() {
  if (!Yrules_exist()) Yrules_init();
  Ystructure_lib_func(pdl_line);
  Ystructure_inst_lpin_search(1);
  Ystructure_init(cktNameG, init_functionG);
  pdlS.version = nullptr;
  pdlS.pin = nullptr;
}

}  // namespace

// Stays in force for later reads until it is called again.
void svr_target_only(int flag) { pdlS.target_only = flag; }

// When this returns early, version stays null and the boundary, pin and keepout callbacks that
// follow pass over the cell.
void svr_model(const char *name) {
  if (!svr_buildingG || Ystructure_abortG) return;
  Ystructure_add_model(name, 2, 0);
  pdlS.version = Ystructure_version_init("v1");
}

// Takes the bounding box of the outline, so an L-shaped outline becomes a full rectangle: (0,0)
// (4,0) (4,2) (2,2) (2,5) (0,5) gives 0,0 to 4,5 with extents 4 and 5.
void add_svr_boundary() {
  if (!svr_buildingG || !pdlS.version || svr_pointsG.empty()) return;
  double x1 = svr_pointsG[0].x, x2 = x1, y1 = svr_pointsG[0].y, y2 = y1;
  for (const SvrPoint &p : svr_pointsG)
    x1 = std::min(x1, p.x), x2 = std::max(x2, p.x), y1 = std::min(y1, p.y), y2 = std::max(y2, p.y);
  Ystructure_boundary_init();
  Ystructure_boundary_add(x1, y1);
  Ystructure_boundary_add(x1, y2);
  Ystructure_boundary_add(x2, y2);
  Ystructure_boundary_add(x2, y1);
  Ystructure_boundary_end();
  pdlS.version->extent[0] = int(x2 - x1);
  pdlS.version->extent[1] = int(y2 - y1);
}

// Stands in for an outline with a square of side 2 around the origin, so the model still has a
// boundary.
void add_svr_null_boundary() {
  if (!svr_buildingG || !pdlS.version) return;
  Ystructure_boundary_init();
  Ystructure_boundary_add(-1, -1);
  Ystructure_boundary_add(-1, 1);
  Ystructure_boundary_add(1, 1);
  Ystructure_boundary_add(1, -1);
  Ystructure_boundary_end();
  pdlS.version->extent[0] = pdlS.version->extent[1] = 2;
}

// Restarts port numbering and empties the store, so metal of an earlier pin cannot end up in this
// one.
void svr_start_pin(const char *name, const char *type) {
  if (!svr_buildingG || !pdlS.version || Ystructure_abortG) return;
  pdlS.pin = Ystructure_pin_name(name, 0);
  Ystructure_pin_type(type);
  pdlS.port = 1;
  empty_store();
}

// Draws the current point list at the layer's first width and remembers the layer for svr_end_pin.
// A layer that svr_layer answers with 0 is passed over.
void svr_add_target(const char *layer) {
  if (!svr_buildingG || !layer) return;
  int k = svr_layer(layer);
  if (!k) return;
  pdlS.target_layer = k;
  add_path(k, first_width(k), svr_pointsG);
}

// The width index counts from 1: with widths 0.2 and 0.4, index 2 draws at 0.4. A segment whose
// ends coincide is dropped without a message.
void svr_seg(const char *layer, int width_index, double x1, double y1, double x2, double y2) {
  if (!svr_buildingG || (x1 == x2 && y1 == y2)) return;
  int k = svr_layer(layer);
  if (!k) return;
  const std::vector<double> &widths = svr_layersG[k - 1].widths;
  if (width_index < 1 || width_index > int(widths.size())) {
    Ymessage_print2(YMSG_ERROR, "read_pdl", "%s line %d: layer %s has no line width %d: the segment is left out\n",
                    svr_path(), sdl_line(), layer, width_index);
    return;
  }
  add_path(k, widths[width_index - 1], {{x1, y1}, {x2, y2}});
}

// Turns the stored metal into the pin's ports and closes the pin. With target_only set, just the
// box at the target is of kind PORT and the other metal becomes CONDUCTOR; otherwise all of it is
// PORT.
void svr_end_pin() {
  if (!svr_buildingG || !pdlS.pin || Ystructure_abortG) return;
  int kind = YPORTKIND_PORT;
  if (pdlS.target_only) {
    int t = pdlS.target_layer;
    if (t > 0 && t <= int(svr_layersG.size()) && !svr_pointsG.empty()) {
      // The box is centred on the first point: width 0.4 at (3, 5) gives h = 0.2 and a box from
      // (2.8, 4.8) to (3.2, 5.2). Being added first, it takes port number 1.
      double h = first_width(t) / 2, x = svr_pointsG[0].x, y = svr_pointsG[0].y;
      box_port(YPORTKIND_PORT, t, x - h, y - h, x + h, y + h);
    }
    kind = YPORTKIND_CONDUCTOR;
  }
  each_store_rect([&](int layer, const YRECT &r) { box_port(kind, layer, r.x1, r.y1, r.x2, r.y2); });
  Ystructure_pin_end();
  pdlS.pin = nullptr;
}

// Starts collecting metal that belongs to no pin; segments and targets added from here on go to
// the store until svr_keepout_end.
void svr_keepout_start() {
  if (svr_buildingG) empty_store();
}

void svr_keepout_end() {
  if (!svr_buildingG || !pdlS.version) return;
  each_store_rect([](int layer, const YRECT &r) {
    Ystructure_keepout_init(0);
    Ystructure_keepout_add(r.x1, r.y1);
    Ystructure_keepout_add(r.x1, r.y2);
    Ystructure_keepout_add(r.x2, r.y2);
    Ystructure_keepout_add(r.x2, r.y1);
    Ystructure_keepout_end(layer);
  });
  // Emptied after the walk, not during it, so these shapes are not turned into ports or keepouts
  // again.
  empty_store();
}

// Puts a keepout at every current point, which is the box's lower left corner: point (2, 3) with
// width 4 and height 1 covers up to (6, 4). It bypasses the store, so it needs no keepout start or
// end.
void svr_obstruction(const char *layer, double width, double height) {
  if (!svr_buildingG || !pdlS.version || !layer) return;
  int k = svr_layer(layer);
  if (!k) return;
  for (const SvrPoint &p : svr_pointsG) {
    Ystructure_keepout_init(0);
    Ystructure_keepout_add(p.x, p.y);
    Ystructure_keepout_add(p.x, p.y + height);
    Ystructure_keepout_add(p.x + width, p.y + height);
    Ystructure_keepout_add(p.x + width, p.y);
    Ystructure_keepout_end(k);
  }
}

// The version is closed before the model that holds it. Clearing the pointer makes stray callbacks
// do nothing until the next svr_model.
void svr_end_model() {
  if (!svr_buildingG || !pdlS.version) return;
  Ystructure_version_end();
  Ystructure_end_model();
  pdlS.version = nullptr;
}

int PDL_yylex() { return SDL_yylex(); }

const SvrKeyword *pdl_keywords(int *count) {
  *count = int(sizeof kPdlKeywords / sizeof kPdlKeywords[0]);
  return kPdlKeywords;
}

int read_pdl(const char *path) {
  // Layer numbers and widths come from the table a TDL read fills, so without it no metal could be
  // placed.
  if (!svr_tdl_readG) {
    Ymessage_print2(YMSG_ERROR, "read_pdl", "%s line 1: read a TDL technology before a PDL library.\n", path);
    return 1;
  }
  static YYSTYPE *slot = &PDL_yylval;
  // start_read goes along as the hook that prepares the builder; read_cdl passes null there
  // because it builds nothing.
  SvrRead format = {"read_pdl", kPdlKeywords, int(sizeof kPdlKeywords / sizeof kPdlKeywords[0]),
                    slot, DSTRING, INTEGER, STRING, PDL_yyparse, nullptr, start_read};
  return svr_read(format, path);
}
