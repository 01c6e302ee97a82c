// What lies at a point of the design: icpick_tile (the solid tiles of the
// visible routing layers), ictell_tile (a report of every tile under a
// point or in an area) and icobject (the instance ports there).
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "graphics.h"
#include "records.h"
#include "verify.h"
#include "ybuster.h"
#include "ymessage.h"
#include "yquad.h"
#include "yrules.h"
#include "yscale.h"
#include "ystructure.h"
#include "ytrans.h"

namespace {

// Reads a point in user units and turns it into internal ones. On failure Tcl's message is left in
// the interpreter, so callers just return TCL_ERROR.
bool read_point(Tcl_Interp *interp, const char *xs, const char *ys, double *x, double *y) {
  if (Tcl_GetDouble(interp, xs, x) != TCL_OK || Tcl_GetDouble(interp, ys, y) != TCL_OK) return false;
  *x = Yscale_in(*x);
  *y = Yscale_in(*y);
  return true;
}

std::string rect_text(const YRECT &r, const char *between = " ") {
  return user_text(r.x1) + between + user_text(r.y1) + between + user_text(r.x2) + between + user_text(r.y2);
}

// The router's layer index of a visible layer id, 0 for none.
int visible_index(int id) {
  // Two numberings meet here: layer ids run from 1 to num_layers, router indexes from 1 to
  // nlayers. The id is checked before it indexes the table and the result after, so callers can
  // use any nonzero answer to index a set of planes.
  RouterTech *t = router_tech();
  if (!layer_visible(id) || id < 1 || id > t->num_layers) return 0;
  const int r = t->index_of_layer[id];
  return r >= 1 && r <= t->nlayers ? r : 0;
}

// The port index: every placed port rectangle, with its names.
struct PortEntry {
  // One rectangle of a port in placed coordinates. A port that is not a plain rectangle can have
  // several entries. The pointers are borrowed from the design.
  YRECT box;
  YINST *inst;
  YMPIN *mpin;
  YPORT *port;
  int layer;
};
// The quadtree's items refer to positions in this vector, so the two are built and dropped
// together. A null tree means that the index has to be built.
std::vector<PortEntry> port_entriesG;
YQUAD *port_quadtree;

// Places a polygon by its instance's position and orientation, cuts it into rectangles and files
// each of them. The coordinate arrays count from 1, so x[0] and y[0] are never read.
void add_polygon(YINST *inst, YMPIN *mpin, YPORT *port, int layer, const double *x, const double *y, int n) {
  if (n < 1) return;
  char context[1024];
  snprintf(context, sizeof context, " (model:%s version:%s pin:%s port:%s) ", inst->model->name,
           inst->model->version_name ? inst->model->version_name : "", mpin->name, port->name ? port->name : "");
  Ybuster_init();
  for (int k = 1; k <= n; k++) {
    double px, py;
    orient_point(inst->x, inst->y, inst->orient, x[k], y[k], &px, &py);
    Ybuster_addpt(px + (Ytrans_xflagG ? 1 : 0), py + (Ytrans_yflagG ? 1 : 0));
  }
  // A polygon that fails the check adds no entry; the context text tells which port it belongs to.
  if (!Ybuster_verify(context)) return;
  while (YBUSTBOX *b = Ybuster()) {
    // Corner 1 is the lower left, 2 the upper left and 4 the lower right, the same order in which
    // build_port_index lists a rectangle's corners. Boxes without width or height are dropped
    // below.
    YRECT r{b->pt[1].x, b->pt[1].y, b->pt[4].x, b->pt[2].y};
    if (r.x2 > r.x1 && r.y2 > r.y1) port_entriesG.push_back({r, inst, mpin, port, layer});
  }
}

void build_port_index() {
  port_entriesG.clear();
  for (int i = 1; i <= numinstsG; i++) {
    YINST *inst = instarrayG[i];
    if (!inst || !inst->model) continue;
    for (YMPIN *mp = inst->model->pins; mp; mp = mp->next)
      for (YPORT *port = mp->ports; port; port = port->next) {
        // The port's own outline comes first, then the further shapes in its pgeom list, which
        // carry layers of their own.
        add_polygon(inst, mp, port, port->layer, port->x, port->y, port->numpts);
        for (YPGEOM *g = port->pgeom; g; g = g->next) {
          if (g->kind == 1) {
            // Rectangles are stored from 0, unlike the polygon arrays.
            for (int k = 0; k < g->count; k++) {
              YRECT r = g->rect[k];
              // The rectangle becomes a polygon with slot 0 unused: (2,3) to (5,7) gives (2,3),
              // (2,7), (5,7), (5,3). Passing it through add_polygon gives it the same orientation
              // and shift as the others.
              double xs[5] = {0, r.x1, r.x1, r.x2, r.x2}, ys[5] = {0, r.y1, r.y2, r.y2, r.y1};
              add_polygon(inst, mp, port, g->layer, xs, ys, 4);
            }
          } else {
            add_polygon(inst, mp, port, g->layer, g->x, g->y, g->count);
          }
        }
      }
  }
  const double far = 17592186044416.0;
  // Filled only once the entries are complete: the tree is given the addresses of their boxes,
  // which a growing vector would move. An item carries its entry's position plus 1, so the first
  // entry is not a null pointer.
  port_quadtree = Yquad_init(-far, far, -far, far);
  for (size_t i = 0; i < port_entriesG.size(); i++)
    Yquad_add(port_quadtree, &port_entriesG[i].box, reinterpret_cast<void *>(i + 1));
}

// Gives an empty text for an unknown id, so the result can be joined to a string without a null
// check.
const char *layer_name(int id) {
  const char *name = Yreadpar_id2layer(id);
  return name ? name : "";
}

}  // namespace

// Instances that move make the index stale: it is built again at the next
// query, so that the ports are named where they stand.
void port_index_forget() {
  // The tree goes before the entries whose boxes it was given.
  if (port_quadtree) Yquad_free(port_quadtree, nullptr);
  port_quadtree = nullptr;
  port_entriesG.clear();
}

int icpick_tile_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]) {
  if (argc < 3 || argc > 4)
    return print_help("icpick_tile", {"Wrong # of args!\n",
                                      "icpick_tile xpos ypos [layer] - returns the solid tile under the given point.\n",
                                      "If the optional layer argument is given it returns only the given layer.\n"});
  double x, y;
  if (!read_point(interp, argv[1], argv[2], &x, &y)) return TCL_ERROR;
  RouterTech *t = router_tech();
  // 0 stands for all layers; a layer that is given must be at least 1, so the two cannot be
  // confused.
  int only = 0;
  if (argc == 4) {
    if (Tcl_GetInt(interp, argv[3], &only) != TCL_OK) return TCL_ERROR;
    if (only < 1 || only > t->num_layers) {
      Ymessage_print2(YMSG_ERROR, "icpick_tile", "Layer:%d out of bounds.\n", only);
      return TCL_ERROR;
    }
  }
  YTILEPLANE **planes = verification_database(routerG);
  std::string out;
  for (int id = 1; id <= t->num_layers; id++) {
    if (only && id != only) continue;
    const int r = visible_index(id);
    // Hidden layers and layers without a plane are passed over, so the result may be empty, which
    // is still TCL_OK.
    if (!r || !planes || !planes[r]) continue;
    YTILE *tile = Ytile_find(planes[r], x, y);
    auto *d = tile ? static_cast<TILEDATA *>(tile->data) : nullptr;
    // A tile without data is empty space. Obstructions are reported only while the window shows
    // keepouts.
    if (!d || (!(gmodeG & GM_KEEPOUTS) && (d->flags & TD_OBS))) continue;
    YRECT rect;
    Ytile_rect_orient(planes[r], tile, &rect);
    // The answer is a Tcl list with one element per layer hit: its four coordinates, type, layer
    // name and net.
    out += out.empty() ? "{" : " {";
    out += rect_text(rect) + " " + tell_tile_type(d->flags) + " layer " + layer_name(id) + " net " +
           std::to_string(d->net) + "}";
  }
  Tcl_SetObjResult(interp, Tcl_NewStringObj(out.c_str(), -1));
  return TCL_OK;
}

// The point is required even with -area: it heads the formatted report and is still the place
// where contour tiles are looked up.
int ictell_tile_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]) {
  constexpr const char *kTell = "ictell_tile";
  if (argc < 3)
    return print_help(kTell, {"Wrong # of args!", "ictell_tile xpos ypos [-routing_only] [-no_contours] [-noformat] : "
                                                  "returns all tiles under the given point.\n"});
  double x, y;
  if (!read_point(interp, argv[1], argv[2], &x, &y)) return TCL_ERROR;
  bool routing_only = false, no_contours = false, formatted = true, area_given = false;
  YTILEPLANE **named = nullptr;
  int only = 0;
  YRECT area{};
  for (int i = 3; i < argc; i++) {
    const char *w = argv[i];
    // Five characters decide these three options, so "-rout" works like "-routing_only". A word
    // that matches no option is passed over.
    if (strncmp(w, "-rout", 5) == 0) routing_only = true;
    else if (strncmp(w, "-no_c", 5) == 0) no_contours = true;
    else if (strncmp(w, "-nofo", 5) == 0) formatted = false;
    else if (strcmp(w, "-plane") == 0) {
      if (++i >= argc) {
        Ymessage_print(YMSG_ERROR, kTell, "Not enough arguments to the plane option.\n");
        return TCL_ERROR;
      }
      // The table holds the addresses of the plane globals, not their values: being static it is
      // filled once, and a set of planes allocated later is still found.
      static const struct {
        const char *name;
        YTILEPLANE ***planes;
      } kPlanes[] = {{"real", &rtilesG},          {"realroute", &ntilesG},   {"contour", &ctilesG},
                     {"lazy", &ltilesG},          {"temp", &tmp_tilesG},     {"temp2", &tmp2_tilesG},
                     {"vtemp", &vtmp_tilesG},     {"vtemp2", &vtmp2_tilesG}, {"verify", &verify_planesG},
                     {"wires", &wiresG}};
      bool found = false;
      for (const auto &p : kPlanes)
        if (strcmp(p.name, argv[i]) == 0) named = *p.planes, found = true;
      if (!found) {
        Ymessage_print2(YMSG_ERROR, kTell, "Unknown plane : %s\n", argv[i]);
        return TCL_ERROR;
      }
    } else if (strcmp(w, "-area") == 0) {
      if (++i >= argc) {
        Ymessage_print(YMSG_ERROR, kTell, "Missing grid info to -area option.\n");
        return TCL_ERROR;
      }
      int count;
      const char **words;
      if (Tcl_SplitList(interp, argv[i], &count, &words) != TCL_OK) return TCL_ERROR;
      double v[4];
      // Four words are two corners; a single word, whatever it says, means the whole plane.
      bool ok = count == 4 || count == 1;
      for (int k = 0; ok && count == 4 && k < 4; k++) ok = Tcl_GetDouble(interp, words[k], &v[k]) == TCL_OK;
      // Freed before the result is tested, so the error return does not leak the list.
      Tcl_Free(reinterpret_cast<char *>(words));
      if (!ok) {
        Ymessage_print(YMSG_ERROR, kTell, "Improper area specified.\n");
        return TCL_ERROR;
      }
      if (count == 1) {
        area = {-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX};
      } else {
        // The corners may come in any order: {30 5 10 20} becomes x 10 to 30 and y 5 to 20 before
        // scaling.
        area = {Yscale_in(std::min(v[0], v[2])), Yscale_in(std::min(v[1], v[3])), Yscale_in(std::max(v[0], v[2])),
                Yscale_in(std::max(v[1], v[3]))};
        // An area given as a line or a point has no extent, so it is widened by one step on the
        // flat axis: {10 5 10 20} grows in x only.
        const double step = router_tech()->probe_step > 0 ? router_tech()->probe_step : 1;
        if (area.x2 - area.x1 < 0.00001) area.x2 += step;
        if (area.y2 - area.y1 < 0.00001) area.y2 += step;
      }
      area_given = true;
    } else if (strcmp(w, "-layer") == 0) {
      if (++i >= argc) {
        Ymessage_print(YMSG_ERROR, kTell, "Missing grid info to -layer option.\n");
        return TCL_ERROR;
      }
      // Text that is not a number gives 0, which means all layers.
      only = atoi(argv[i]);
    }
  }
  const char *nl = formatted ? "\n" : "";
  std::string out = formatted ? "{LOC {" + user_text(x) + " " + user_text(y) + "}\n" : "";
  RouterTech *t = router_tech();
  // Empty space is governed by the window's mode alone. With -routing_only, tiles of net 0 and
  // those flagged as obstruction, keepin or ripup are left out as well.
  auto skipped = [&](const TILEDATA *d) {
    if (!d) return !(vmodeG & VMODE_SPACE_TILES);
    return routing_only && (d->net == 0 || (d->flags & (TD_OBS | TD_KEEPIN | TD_RIPUP)));
  };
  for (int id = 1; id <= t->num_layers; id++) {
    const int r = visible_index(id);
    // `only` is compared with the router's index here, whereas icpick_tile compares its layer with
    // the id.
    if (!r || (only && r != only)) continue;
    // A plane named with -plane is reported even while routing is not drawn.
    if (routing_draw_mode != ROUTING_OFF || named) {
      YTILEPLANE **planes = named ? named : verification_database(routerG);
      YTILEPLANE *plane = planes ? planes[r] : nullptr;
      if (plane) {
        std::vector<YTILE *> tiles;
        if (area_given) {
          // The enumeration takes a pointer to the area, so it works on a copy and the next layer
          // starts from the area as given.
          YRECT a = area;
          for (YTILE *tile = Ytile_enumerate(plane, &a, nullptr); tile; tile = Ytile_enumerate(plane, &a, tile))
            tiles.push_back(tile);
        } else if (YTILE *tile = Ytile_find(plane, x, y)) {
          tiles.push_back(tile);
        }
        for (YTILE *tile : tiles) {
          auto *d = static_cast<TILEDATA *>(tile->data);
          if (skipped(d)) continue;
          YRECT rect;
          Ytile_rect_orient(plane, tile, &rect);
          out += std::string(" {LAYER ") + layer_name(id) + " {" + rect_text(rect);
          // Only cut layers have vias; elsewhere, and for empty space, the report carries no via
          // name.
          RouterVia *via = d && (t->layer_type[r] & YLAYER_CUT) ? via_type(r, d->flags, 0) : nullptr;
          if (!d)
            out += "} SPACE} ";
          else if (via && via->name)
            out += std::string("} ") + tell_tile_type(d->flags) + " NET " + std::to_string(d->net) + " VIA " + via->name + "} ";
          else
            out += std::string("} ") + tell_tile_type(d->flags) + " NET " + std::to_string(d->net) + "} ";
          out += nl;
        }
      }
    }
    // The extra report follows what the window draws, contours or temporary planes; in other modes
    // there is none. Naming a plane or giving -no_contours turns it off.
    YTILEPLANE **extra = plane_draw_mode == DRAW_CONTOUR ? ctilesG : plane_draw_mode == DRAW_TEMPORARY ? tmp_tilesG : nullptr;
    if (!named && !no_contours && extra && r <= t->nrouting && extra[r]) {
      YTILE *tile = Ytile_find(extra[r], x, y);
      auto *d = tile ? static_cast<TILEDATA *>(tile->data) : nullptr;
      // Unlike above, empty space is always reported here, as CSPACE, whatever the window's mode.
      if (tile && (d ? !skipped(d) : true)) {
        YRECT rect;
        Ytile_rect_orient(extra[r], tile, &rect);
        out += std::string(" {CLAYER ") + layer_name(id) + " {" + rect_text(rect);
        out += d ? std::string("} ") + tell_tile_type(d->flags) + " NET " + std::to_string(d->net) + "} " : "} CSPACE} ";
        out += nl;
      }
    }
  }
  // Closes the brace opened before LOC, so both have to depend on the same flag.
  if (formatted) out += "}\n\n";
  Tcl_SetObjResult(interp, Tcl_NewStringObj(out.c_str(), -1));
  return TCL_OK;
}

int icobject_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]) {
  if (argc != 3)
    return print_help("icobject", {"Wrong # of args!\n", "icobject xpos ypos - returns all objects under the given point.\n"});
  double x, y;
  if (!read_point(interp, argv[1], argv[2], &x, &y)) return TCL_ERROR;
  Tcl_ResetResult(interp);
  Tcl_AppendElement(interp, ("LOC {" + user_text(x) + " " + user_text(y) + "}").c_str());
  // Built at the first query, and again after port_index_forget has dropped it.
  if (!port_quadtree) build_port_index();
  // The window reaches one unit to each side, so ports close beside the point are named too.
  YRECT window{x - 1, y - 1, x + 1, y + 1};
  for (YQUADITEM *item = Yquad_enumerate(port_quadtree, &window, nullptr); item;
       item = Yquad_enumerate(port_quadtree, &window, item)) {
    const PortEntry &e = port_entriesG[reinterpret_cast<size_t>(item->data) - 1];
    // The index holds ports of all layers and visibility is tested at each query, so showing or
    // hiding a layer needs no rebuild.
    if (!layer_visible(e.layer)) continue;
    std::string inst = e.inst->name, model = e.inst->model->name, pin = e.mpin->name;
    // A row instance's pin "cell:pin:rest" names the snapshot's cell.
    const size_t last = pin.rfind(':');
    // In "u1:A:3" the last colon is at 4 and the second at 2, which gives cell "u1" and pin "A".
    // Searching from the end lets the cell's own name contain colons. A colon at 0 is excluded
    // because last - 1 would wrap around.
    const size_t second = last == std::string::npos || last == 0 ? std::string::npos : pin.rfind(':', last - 1);
    if (placement_snapshot && second != std::string::npos) {
      // A cell the snapshot does not know leaves the row instance's name, model and full pin name
      // in the answer.
      if (const SnapshotCell *c = snapshot_cell(pin.substr(0, second).c_str())) {
        inst = c->name, model = c->model;
        pin = pin.substr(second + 1, last - second - 1);
      }
    }
    std::string element = "INST " + inst + " MODEL " + model + " MPIN " + pin + " PORT " +
                          (e.port->name ? e.port->name : "") + " LAYER " + layer_name(e.layer);
    Tcl_AppendElement(interp, element.c_str());
  }
  return TCL_OK;
}
