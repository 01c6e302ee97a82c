// Routing drawn by hand: icedit adds a via of a named type at a point, or
// opens an edit whose own command ("icedit<n>") collects rectangles,
// boundaries and paths of one net on routing layers in a geometry store and
// commits them as metal of the net in one step.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "driver.h"
#include "repair.h"
#include "ygeometry.h"
#include "ymessage.h"
#include "yrules.h"
#include "yscale.h"

namespace {

// The edit in progress: at most one.
struct Edit {
  // Metal is committed under this number, so "end" refuses while it is 0. It may be set before or
  // after the shapes are drawn, because the store itself never records a net.
  int net = 0;    // 0 until set
  // The position among routing layers, not the layer id a user may type; edit_layer does the
  // translation. Each shape takes the value current when it is added, so changing the layer later
  // leaves earlier shapes where they were.
  int layer = 0;  // routing index, 0 until set
  YGEOMETRY *store = nullptr;
  // Doubles as the name of the Tcl command. Subcommand code holds c_str() pointers into it, which
  // die with the Edit in close_edit.
  std::string name;
};
// Owned here: "icedit start" allocates it and close_edit frees it. The edit's Tcl command carries
// the same pointer as its client data, so the two must go together.
Edit *editS = nullptr;
// Only counts up, so a name is not handed out twice in a run: after icedit1 ends, the next edit is
// icedit2, and a script still holding the old name cannot draw into the new edit.
int edit_countS = 0;

constexpr const char *kEdit = "icedit";

// Points, path widths and via positions all pass through this one conversion, so equal user values
// give equal internal coordinates.
double user_length(double v) { return Yscale_remove_epsilon(Yscale_in(v)); }

// The numbers of a point list in user units, converted; false after the
// list's own error (left in the result).
bool numbers(Tcl_Interp *interp, const char *list, std::vector<double> &out) {
  int count;
  const char **words;
  if (Tcl_SplitList(interp, list, &count, &words) != TCL_OK) return false;
  out.clear();
  bool ok = true;
  for (int i = 0; i < count && ok; i++) {
    double v;
    ok = Tcl_GetDouble(interp, words[i], &v) == TCL_OK;
    out.push_back(user_length(v));
  }
  // Tcl_SplitList puts the array and its strings in one block, so a single free releases both. The
  // loop above stops on a bad number instead of returning, so that this line is still reached.
  Tcl_Free(reinterpret_cast<char *>(words));
  return ok;
}

int edit_usage(const char *name) {
  Ymessage_print2(YMSG_ERROR, name, "Wrong # of args!\n");
  for (const char *line : {"%s net <netName>\n", "%s rect {x1 y1 x2 y2}\n", "%s boundary {x1 y1 x2 y2 ...}\n",
                           "%s path [-width <width>] {x1 y1 x2 y2 ...}\n", "%s layer <layer>\n",
                           "%s end - end the edit\n"})
    Ymessage_print3(YMSG_ERROR, nullptr, line, name);
  return TCL_ERROR;
}

// A word-count error of a geometry subcommand, then the usage.
int count_error(const char *name, const char *what) {
  Ymessage_print2(YMSG_ERROR, name, "Wrong number of arguments to the %s option.\n", what);
  Ymessage_print3(YMSG_ERROR, nullptr, "Make sure that points of %s are in a list.\n", what);
  return edit_usage(name);
}

// Takes a layer name or a number. A word the lookup does not know goes through atoi, so "3"
// becomes id 3, while a misspelt name becomes 0 and fails the bounds test. The edit's layer
// changes only after both tests pass; a failed call keeps the former one.
int edit_layer(Edit *e, const char *word) {
  const char *name = e->name.c_str();
  int id = _Yreadpar_layer2id(word, 0);
  if (id < 1) id = atoi(word);
  if (id < 1 || id > Yreadpar_numlayers()) {
    Ymessage_print2(YMSG_ERROR, name, "Layer:%s out of bounds:%d\n", word, id);
    return TCL_ERROR;
  }
  const int routing = layer_routing_index(id);
  if (routing < 1 || routing > router_tech()->nrouting) {
    Ymessage_print2(YMSG_ERROR, name, "Layer is not a routing layer:%d\n", id);
    return TCL_ERROR;
  }
  e->layer = routing;
  return TCL_OK;
}

// Routing indexes start at 1, so a zero layer can only mean that no layer subcommand has succeeded
// yet.
bool layer_set(Edit *e, const char *what) {
  if (e->layer) return true;
  Ymessage_print2(YMSG_ERROR, e->name.c_str(), "Layer must be set before adding %s.\n", what);
  return false;
}

// A point list closed as one polygon or path object.
bool add_points(Edit *e, int kind, const std::vector<double> &v) {
  // The store works on a current layer and a current object: the layer is chosen first, then the
  // object opened, filled and ended. A non-zero answer from the end becomes false here, which the
  // callers report as a shape that is not rectilinear.
  Ygeometry_layer(e->store, e->layer);
  Ygeometry_new_obj(e->store, kind);
  for (size_t i = 0; i + 1 < v.size(); i += 2) Ygeometry_add_pt(e->store, v[i], v[i + 1]);
  return Ygeometry_obj_end(e->store, 1) == 0;
}

// Counts numbers, not points: two numbers make a point, so an even number of points means a
// multiple of four. {0 0 10 0} has 4 numbers and passes; {0 0 10 0 10 5} has 6, three points, and
// is refused, as is an empty list.
bool even_points(Edit *e, const std::vector<double> &v) {
  if (v.size() % 4 == 0 && !v.empty()) return true;
  Ymessage_print2(YMSG_ERROR, e->name.c_str(), "Number of points must be even.\n");
  return false;
}

// Works through the words from left to right, so -width affects only the lists after it, and
// several lists may follow one another. Each list becomes its own path object. When a later list
// fails, the paths already added stay in the store.
int edit_path(Edit *e, Tcl_Interp *interp, int argc, const char *argv[]) {
  const char *name = e->name.c_str();
  double width = -1;
  std::vector<double> v;
  for (int i = 2; i < argc; i++) {
    if (strncmp(argv[i], "-wid", 4) == 0) {
      double w;
      if (i + 1 >= argc) {
        Ymessage_print2(YMSG_ERROR, name, "Missing argument to the -width option.\n");
        return TCL_ERROR;
      }
      if (Tcl_GetDouble(interp, argv[++i], &w) != TCL_OK) return TCL_ERROR;
      width = user_length(w);
      continue;
    }
    if (!numbers(interp, argv[i], v)) return TCL_ERROR;
    if (!even_points(e, v)) return TCL_ERROR;
    // Negative means no width yet, so the layer's default is looked up. The value found is kept
    // for the remaining lists of this call, but not for the next call, which starts again at -1.
    if (width < 0) {
      const char *layer = router_layer_name(e->layer);
      width = _Yreadpar_width(layer, 0);
      if (width == -1) {
        Ymessage_print2(YMSG_ERROR, name, "Width for layer:%s is not defined.\n", layer);
        return TCL_ERROR;
      }
    }
    Ygeometry_layer(e->store, e->layer);
    Ygeometry_width(e->store, width);
    if (!add_points(e, YGEOM_PATH, v)) {
      Ymessage_print2(YMSG_ERROR, name, "The path is not rectilinear.\n");
      return TCL_ERROR;
    }
  }
  return TCL_OK;
}

// The command goes first, since its client data is the Edit about to be deleted. Clearing editS at
// the end is what lets a new "icedit start" through.
void close_edit(Tcl_Interp *interp) {
  Tcl_DeleteCommand(interp, editS->name.c_str());
  Ygeometry_free(editS->store);
  delete editS;
  editS = nullptr;
}

// The store's rectangles as metal of the net in the real and contour planes.
int commit(Edit *e) {
  // Counts the rectangles written, not the objects drawn: one boundary may break into several. The
  // caller uses zero to tell an empty edit from a real one.
  int committed = 0;
  for (int layer = 1; layer <= e->store->layers; layer++)
    for (YGEOM_OBJ *o = Ygeometry_objects(e->store, layer, 1); o; o = Ygeometry_objects(e->store, layer, 0))
      for (YRECT *r = Ygeometry_enum_rects(e->store, layer, o, 1); r; r = Ygeometry_enum_rects(e->store, layer, o, 0)) {
        // Both calls get the address of this copy, so the rectangle held by the store is not
        // exposed to changes while the enumeration is still running.
        YRECT rect = *r;
        epstile_create_back(PLANE_REAL, layer, &rect, e->net, TD_METAL, 0);
        convert_single_contour(&rect, layer, 0);
        committed++;
      }
  // An empty edit leaves the design's changed state as it was.
  if (committed) umodeG |= UMODE_CHANGED;
  return committed;
}

// Runs for each call of the edit's own command, with the Edit as client data. Subcommands only
// gather state and shapes; the design is untouched until "end". Errors leave the edit open so that
// the script can correct the input and go on, except for an "end" without geometry, which closes
// it.
int edit_func(ClientData data, Tcl_Interp *interp, int argc, const char *argv[]) {
  auto *e = static_cast<Edit *>(data);
  const char *name = e->name.c_str();
  if (argc < 2 || strcmp(argv[1], "-help") == 0) return edit_usage(name);
  const char *w = argv[1];
  std::vector<double> v;
  if (strcmp(w, "net") == 0) {
    if (argc != 3) return edit_usage(name);
    const int net = pin_net_word(interp, name, argv[2]);
    if (!net) return TCL_ERROR;
    e->net = net;
    return TCL_OK;
  }
  if (strncmp(w, "lay", 3) == 0) {
    if (argc != 3) {
      Ymessage_print2(YMSG_ERROR, name, "Missing argument to layer option.\n");
      return edit_usage(name);
    }
    return edit_layer(e, argv[2]);
  }
  if (strncmp(w, "rect", 4) == 0) {
    if (argc != 3) return count_error(name, "rectangle");
    if (!layer_set(e, "rectangle")) return TCL_ERROR;
    if (!numbers(interp, argv[2], v)) return TCL_ERROR;
    if (v.size() != 4) {
      Ymessage_print2(YMSG_ERROR, name, "Wrong number of points specified.\n");
      return TCL_ERROR;
    }
    Ygeometry_layer(e->store, e->layer);
    Ygeometry_new_obj(e->store, YGEOM_RECT);
    // The two corners may come in any order: {10 8 2 3} is stored as 2 3 10 8.
    Ygeometry_rect(e->store, std::min(v[0], v[2]), std::min(v[1], v[3]), std::max(v[0], v[2]), std::max(v[1], v[3]));
    return TCL_OK;
  }
  if (strncmp(w, "boun", 4) == 0) {
    if (argc != 3) return count_error(name, "boundary");
    if (!layer_set(e, "boundary")) return TCL_ERROR;
    if (!numbers(interp, argv[2], v)) return TCL_ERROR;
    if (!even_points(e, v)) return TCL_ERROR;
    if (!add_points(e, YGEOM_POLYGON, v)) {
      Ymessage_print2(YMSG_ERROR, name, "The boundary is not rectilinear.\n");
      return TCL_ERROR;
    }
    return TCL_OK;
  }
  if (strcmp(w, "path") == 0) {
    if (argc < 3) return count_error(name, "path");
    if (!layer_set(e, "path")) return TCL_ERROR;
    return edit_path(e, interp, argc, argv);
  }
  if (strcmp(w, "end") == 0) {
    // Tested before anything is committed, so the shapes survive and the user can set the net and
    // call "end" again.
    if (!e->net) {
      Ymessage_print2(YMSG_ERROR, name, "Net was not specified.\n");
      return TCL_ERROR;
    }
    const int committed = commit(e);
    close_edit(interp);
    // The edit ends either way; an empty one is reported as a failure.
    if (!committed) {
      // Uses kEdit because name points into the Edit that close_edit has just deleted.
      Ymessage_print2(YMSG_ERROR, kEdit, "No geometry information supplied.\n");
      return TCL_ERROR;
    }
    return TCL_OK;
  }
  Ymessage_print2(YMSG_ERROR, name, "Unknown options to %s\n", name);
  return TCL_ERROR;
}

int icedit_usage() {
  Ymessage_print2(YMSG_ERROR, kEdit, "Wrong # of args!\n");
  for (const char *line : {"%s start : start create of a geometry\n", "           returns a geometry id\n",
                           "%s addvia netname x y vianame : add a via to the design\n"})
    Ymessage_print3(YMSG_ERROR, nullptr, line, kEdit);
  return TCL_ERROR;
}

// Expects exactly the six words checked by icedit_func: icedit, add..., net, x, y and via name.
// All of them are resolved before the first tile is made, so a bad word changes nothing.
int add_via(Tcl_Interp *interp, const char *argv[]) {
  const int net = pin_net_word(interp, kEdit, argv[2]);
  if (!net) return TCL_ERROR;
  double x, y;
  if (Tcl_GetDouble(interp, argv[3], &x) != TCL_OK || Tcl_GetDouble(interp, argv[4], &y) != TCL_OK) return TCL_ERROR;
  RouterTech *t = router_tech();
  RouterVia *via = nullptr;
  // The via table is counted from 1, and entries without a name are skipped. The first match ends
  // the search.
  for (int i = 1; i <= t->nvias && !via; i++)
    if (t->vias[i]->name && strcmp(t->vias[i]->name, argv[5]) == 0) via = t->vias[i];
  if (!via) {
    Ymessage_print2(YMSG_ERROR, kEdit, "No via named %s is defined.\n", argv[5]);
    return TCL_ERROR;
  }
  x = user_length(x), y = user_length(y);
  // The via goes into both the real and the contour plane, as the metal in commit does, so that
  // the two planes describe the same routing.
  _create_via(PLANE_REAL, via, x, y, net, 0);
  _create_via(PLANE_CONTOUR, via, x, y, net, 0);
  umodeG |= UMODE_CHANGED;
  return TCL_OK;
}

}  // namespace

int icedit_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]) {
  if (argc < 2 || strcmp(argv[1], "-help") == 0) return icedit_usage();
  if (strcmp(argv[1], "start") == 0) {
    if (editS) {
      Ymessage_print2(YMSG_ERROR, kEdit, "Another previous pin has not been completed.\n");
      return TCL_ERROR;
    }
    editS = new Edit;
    // The store is sized by the number of routing layers, so the technology must be known before
    // an edit starts. Its layers share the numbering of Edit::layer.
    editS->store = Ygeometry_start(nullptr, router_tech()->nrouting, 1);
    editS->name = "icedit" + std::to_string(++edit_countS);
    Tcl_CreateCommand(interp, editS->name.c_str(), edit_func, editS, nullptr);
    // TCL_VOLATILE makes Tcl copy the name, which is needed because the string is freed with the
    // edit while the script may keep the result.
    Tcl_SetResult(interp, const_cast<char *>(editS->name.c_str()), TCL_VOLATILE);
    return TCL_OK;
  }
  if (argc == 6 && strncmp(argv[1], "add", 3) == 0) return add_via(interp, argv);
  // Reported as a failure: a script must not take it for done.
  Ymessage_print2(YMSG_ERROR, kEdit, "Unknown or unspecified option to icedit\n");
  return TCL_ERROR;
}
