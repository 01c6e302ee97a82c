// icgeometry: geometry objects, drawn like pin objects and ended as routing
// metal of their net, and the query of the router's tiles on one layer
// inside an area, with their kinds, nets and vias.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "driver.h"
#include "quaddle.h"
#include "yrules.h"
#include "ystring.h"

namespace {

// Answers the icgeometry command: geometry_objfunc picks between making a geometry object and
// running the intersect query. The query parses its words into an IntersectQuery, turns the layer
// word into a routing index and walks that layer's tile plane inside the area. A tile has to pass
// the net and space test, then fat_filter when a minimum was given, then the clipping; what is
// left becomes one list in the Tcl result. Bad arguments end in TCL_ERROR before the walk starts.
constexpr const char *kRoutine = "icgeometry";

int usage() {
  Ymessage_print2(YMSG_ERROR, kRoutine, "Wrong # of args!\n");
  Ymessage_print2(YMSG_ERROR, nullptr,
                  "%s create : create a geometry database.  Returns new to manipulate the database and add "
                  "geometries to it.\n",
                  kRoutine);
  Ymessage_print2(YMSG_ERROR, nullptr,
                  "%s intersect LAYER <layer> {x1 y1 x2 y1} [-common_area] [-include_space] [-net <netName>] "
                  "[-minwidth <value>] : returns intersecting geometries for the given layer and search area.  The "
                  "-common_area option truncates the geometry to the common area.   The -include space option returns "
                  "space area as well as routing objects.  The -net option returns only geometries on the specified "
                  "net. The -minwidth option removes any geometries smaller than a given width.\n",
                  kRoutine);
  return TCL_ERROR;
}

// The defaults mean "not asked for": net 0 turns the net test off, and a minimum of 0 or below
// turns its size test off, since the code tests for > 0.
struct IntersectQuery {
  bool common_area = false, include_space = false;
  int net = 0;
  double minwidth = -1, minheight = -1;
  YRECT area{};
};

// Rectangles that do not meet come out inverted: x 0..4 against an area of x 6..9 gives x1 = 6 and
// x2 = 4. Callers must test for that before using the result as a rectangle.
YRECT clipped(const YRECT &r, const YRECT &area) {
  return {std::max(r.x1, area.x1), std::max(r.y1, area.y1), std::min(r.x2, area.x2), std::min(r.y2, area.y2)};
}

// Inverted or flat rectangles count as 0; without the test, two negative sides would multiply to a
// positive area.
double rect_area(const YRECT &r) {
  return r.x2 > r.x1 && r.y2 > r.y1 ? (r.x2 - r.x1) * (r.y2 - r.y1) : 0;
}

// The wide-metal test of the minimums: false when the tile is left out;
// otherwise *r is the rectangle to answer.  With only a minimum height, a
// tile stays when one of its fat rectangles is at least that high (the
// height alone, as the width-only test takes the width alone).
bool fat_filter(YTILEPLANE *plane, YTILE *tile, const IntersectQuery &q, YRECT *r) {
  // The context carries the enumeration from call to call, so it starts zeroed for each tile. A
  // null f starts the walk and the previous f continues it.
  FatEnumContext context = {};
  YRECT out;
  bool found = false;
  double best = -1;
  for (YRECT *f = nullptr; (f = fat_tile_enum2(tile, &out, f, &context));) {
    // A transposed plane stores x and y swapped, so they are swapped back before width and height
    // are told apart.
    const YRECT F = plane->transposed ? YRECT{f->y1, f->x1, f->y2, f->x2} : *f;
    const double w = F.x2 - F.x1, h = F.y2 - F.y1;
    // With both minimums the answer is the fat rectangle with the largest area, measured inside
    // the search area under -common_area. Since best starts at -1, a qualifying rectangle of area
    // 0 is still taken. In the other branches *r keeps the caller's whole tile.
    if (q.minwidth > 0 && q.minheight > 0) {
      if (w < q.minwidth || h < q.minheight) continue;
      const double a = rect_area(q.common_area ? clipped(F, q.area) : F);
      if (a > best) best = a, *r = F, found = true;
    } else if (q.minwidth > 0) {
      // Both sides are held against minwidth: with a minimum of 3, a 2 by 10 strip fails and a 3
      // by 10 one passes.
      found = found || (w >= q.minwidth && h >= q.minwidth);
    } else {
      found = found || h >= q.minheight;
    }
  }
  return found;
}

Tcl_Obj *rect_obj(const YRECT &r) {
  Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
  for (double v : {r.x1, r.y1, r.x2, r.y2}) Tcl_ListObjAppendElement(nullptr, list, Tcl_NewCoordinateObj(v));
  return list;
}

// The length is passed explicitly because the word may be a slice of a longer string with no
// terminator at its end.
void append_word(Tcl_Obj *list, std::string_view word) {
  Tcl_ListObjAppendElement(nullptr, list, Tcl_NewStringObj(word.data(), static_cast<int>(word.size())));
}

int intersect(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc < 5) {
    Ymessage_print2(YMSG_ERROR, kRoutine, "Not enough arguments to the %s intersect command.\n", kRoutine);
    return TCL_ERROR;
  }
  IntersectQuery q;
  // The fixed words end at objv[4]: the layer is objv[3] and the area objv[4], so options start at
  // 5.
  for (int i = 5; i < objc; i++) {
    const char *w = Tcl_GetString(objv[i]);
    if (std::strncmp(w, "-comm", 5) == 0) {
      q.common_area = true;
    } else if (std::strncmp(w, "-incl", 5) == 0) {
      q.include_space = true;
    } else if (std::strcmp(w, "-net") == 0) {
      if (++i >= objc) {
        Ymessage_print2(YMSG_ERROR, kRoutine, "Not enough argument to the -net option.\n");
        return TCL_ERROR;
      }
      // Index 0 is the failure value here, which also keeps a failed lookup from being read as "no
      // net filter".
      if (!(q.net = net_index_word(interp, kRoutine, Tcl_GetString(objv[i])))) return TCL_ERROR;
    } else if (std::strcmp(w, "-minwidth") == 0 || std::strcmp(w, "-minheight") == 0) {
      if (++i >= objc) {
        Ymessage_print2(YMSG_ERROR, kRoutine, "Not enough argument to the %s option.\n", w);
        return TCL_ERROR;
      }
      // The fifth character tells the two options apart: 'w' in -minwidth, 'h' in -minheight.
      if (Tcl_GetCoordinateFromObj(interp, objv[i], w[4] == 'w' ? &q.minwidth : &q.minheight) != TCL_OK)
        return TCL_ERROR;
    } else {
      Ymessage_print2(YMSG_ERROR, kRoutine, "Unknown option:%s\n", w);
      return TCL_ERROR;
    }
  }
  const char *layer_word = Tcl_GetString(objv[3]);
  int id = _Yreadpar_layer2id(layer_word, 0);
  // A word that is no layer name may still be a layer number; the name is tried first.
  if (id == -1) id = Ystr_isa_integer(layer_word) ? atoi(layer_word) : -1;
  RouterTech *t = router_tech();
  // The id is range-checked before it indexes layer_index. Index 0 stands for "no usable layer"
  // and falls into the error below.
  const int index = id >= 1 && id <= Yreadpar_numlayers() ? t->layer_index[id] : 0;
  if (index < 1 || index > t->nlayers) {
    Ymessage_print2(YMSG_ERROR, kRoutine, "Layer:%s out of bounds:%d\n", layer_word, id);
    return TCL_ERROR;
  }
  int count = 0;
  Tcl_Obj **points = nullptr;
  if (Tcl_ListObjGetElements(nullptr, objv[4], &count, &points) != TCL_OK) {
    Ymessage_print2(YMSG_ERROR, kRoutine, "Incorrect format for search area.\n");
    return TCL_ERROR;
  }
  if (count != 4) {
    Ymessage_print2(YMSG_ERROR, kRoutine, "Wrong number of points specified.\n");
    return TCL_ERROR;
  }
  double v[4];
  for (int i = 0; i < 4; i++)
    if (Tcl_GetCoordinateFromObj(interp, points[i], &v[i]) != TCL_OK) return TCL_ERROR;
  q.area = {v[0], v[1], v[2], v[3]};
  const char *name = Yreadpar_id2layer(id);
  const bool cut = t->layer_type[index] & 0x20;
  YTILEPLANE *plane = rtilesG[index];
  Tcl_ResetResult(interp);
  Tcl_Obj *result = ICbase_result(interp);
  for (YTILE *tile = Ytile_enumerate(plane, &q.area, nullptr); tile; tile = Ytile_enumerate(plane, &q.area, tile)) {
    const auto *d = static_cast<const TILEDATA *>(tile->data);
    // A metal tile is skipped when a net was given and differs from its own. A space tile has no
    // net, so it needs -include_space and no -net; giving both options leaves the space out.
    if (d ? q.net && d->net != q.net : !q.include_space || q.net) continue;
    YRECT r;
    Ytile_rect_orient(plane, tile, &r);
    // The minimums are tested on the unclipped tile. A tile 5 wide that reaches 1 into the area
    // passes a minimum of 3 and is then answered 1 wide under -common_area.
    if ((q.minwidth > 0 || q.minheight > 0) && !fat_filter(plane, tile, q, &r)) continue;
    if (q.common_area) {
      r = clipped(r, q.area);
      // Drops tiles that only touch the area's edge, and fat rectangles that lie outside it.
      if (r.x2 <= r.x1 || r.y2 <= r.y1) continue;
    }
    Tcl_Obj *e = Tcl_NewListObj(0, nullptr);
    append_word(e, "LAYER");
    append_word(e, name ? name : "");
    Tcl_ListObjAppendElement(nullptr, e, rect_obj(r));
    if (!d) {
      append_word(e, "SPACE");
    } else {
      const std::string kinds = tell_tile_type(d->flags);
      // Splits the kinds at white space into separate list words. Two separators in a row give an
      // empty piece, which end > at leaves out.
      for (size_t at = 0; at < kinds.size();) {
        size_t end = kinds.find_first_of(" \n\t\r", at);
        if (end == std::string::npos) end = kinds.size();
        if (end > at) append_word(e, std::string_view(kinds).substr(at, end - at));
        at = end + 1;
      }
      append_word(e, "NET");
      Tcl_ListObjAppendElement(nullptr, e, Tcl_NewIntObj(d->net));
      if (cut)
        if (const RouterVia *via = via_type(index, d->flags, 0); via && via->name) {
          append_word(e, "VIA");
          append_word(e, via->name);
        }
    }
    Tcl_ListObjAppendElement(nullptr, result, e);
  }
  return TCL_OK;
}

}  // namespace

int geometry_objfunc(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc < 2 || ICbase_help(objc, objv)) return usage();
  static const char *const kWords[] = {"create", "intersect", nullptr};
  int which;
  // Tcl accepts unique abbreviations here, so "int" selects intersect; on a bad word it leaves its
  // own message in the interpreter.
  if (Tcl_GetIndexFromObj(interp, objv[1], kWords, "option", 0, &which) != TCL_OK) return TCL_ERROR;
  return which == 0 ? create_geometry_object(interp) : intersect(interp, objc, objv);
}
