// icswap_coordinates mirrors the design about the diagonal x = y;
// icreorigin moves one model, or the whole placed design, to a new origin.
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "editing.h"
#include "quaddle.h"
#include "rows.h"
#include "rules.h"
#include "sapad.h"
#include "structure.h"
#include "yrbtree.h"
#include "yrouting.h"
#include "ymessage.h"
#include "yscale.h"

namespace {

// Two commands rewrite the design's coordinates in place. icswap_coordinates exchanges x and y in
// models, instances, rows, chip boxes and pads, layer rules and routing, and translates the codes
// that depend on an axis, such as orientations, edge references and layer directions. A single
// word treats only its own part; "all" runs the parts in turn. icreorigin first works out one
// offset from its two coordinate words, then adds it to the versions of a model or to the placed
// design. Point and rectangle arrays are used from index 1 up to and including their count.
void swap_vectors(double *x, double *y, int from, int to) {
  if (!x || !y) return;
  for (int i = from; i <= to; ++i) std::swap(x[i], y[i]);
}

void swap_rect(YRECT *r) {
  std::swap(r->x1, r->y1);
  std::swap(r->x2, r->y2);
}

}  // namespace

// The table exchanges 1 with 2 and 6 with 7 and keeps the rest, so applying it twice gives the
// first code back. A code outside 0 to 7 is returned unchanged.
int Ytrans_swap_orient(int code) {
  static const int kSwapped[8] = {0, 2, 1, 3, 4, 5, 7, 6};
  return code >= 0 && code < 8 ? kSwapped[code] : code;
}

// Handles one version only; callers loop over the versions, or the others would keep their old
// shape.
void swap_model(YMODEL *m) {
  std::swap(m->extent[0], m->extent[1]);
  std::swap(m->foreign_x, m->foreign_y);
  if (m->boundary) swap_vectors(m->boundary->x, m->boundary->y, 1, m->boundary->count);
  for (YKEEPOUT *k = m->keepouts; k; k = k->next) {
    // The flag tells which of the two shape pointers is in use, so it is tested before either is
    // followed.
    if (k->flags & YKEEPOUT_POLYGON) swap_vectors(k->poly->x, k->poly->y, 1, k->poly->count);
    else if (k->rect) swap_rect(k->rect);
  }
  for (YMPIN *pin = m->pins; pin; pin = pin->next)
    for (YPORT *port = pin->ports; port; port = port->next) {
      swap_vectors(port->x, port->y, 1, port->numpts);
      for (YPGEOM *g = port->pgeom; g; g = g->next) {
        // Kind 0 keeps its points in x and y; the other kinds hold count rectangles.
        if (g->kind == 0) swap_vectors(g->x, g->y, 1, g->count);
        else
          for (int i = 1; i <= g->count; ++i) swap_rect(&g->rect[i]);
      }
    }
}

namespace {

// Fix-location reference codes, one nibble per corner: x 1 none, 2 LEFT,
// 3 RIGHT, 6 BLOCK; y 1 none, 4 BOTTOM, 5 TOP, 6 BLOCK.
unsigned char y_ref_to_x(unsigned char codes) {
  // Each nibble is translated by itself, so the two corners keep their places: 0x54, BOTTOM low
  // and TOP high, becomes 0x32, LEFT and RIGHT. The codes 1 and 6 mean the same on both axes and
  // pass through.
  auto one = [](int c) { return c == 4 ? 2 : c == 5 ? 3 : c; };
  return static_cast<unsigned char>(one(codes & 0xf) | one(codes >> 4) << 4);
}
unsigned char x_ref_to_y(unsigned char codes) {
  auto one = [](int c) { return c == 2 ? 4 : c == 3 ? 5 : c; };
  return static_cast<unsigned char>(one(codes & 0xf) | one(codes >> 4) << 4);
}
// Relative origins: x 0 C, 1 L, 2 R, 5 F; y 0 C, 3 B, 4 T, 5 F.
unsigned char y_origin_to_x(unsigned char codes) {
  // These codes number the edges differently from the references above, so they need their own
  // mapping: 0x43 becomes 0x21.
  auto one = [](int c) { return c == 3 ? 1 : c == 4 ? 2 : c; };
  return static_cast<unsigned char>(one(codes & 0xf) | one(codes >> 4) << 4);
}
unsigned char x_origin_to_y(unsigned char codes) {
  auto one = [](int c) { return c == 1 ? 3 : c == 2 ? 4 : c; };
  return static_cast<unsigned char>(one(codes & 0xf) | one(codes >> 4) << 4);
}

void swap_fixloc(YFIXLOC *l) {
  std::swap(l->x1, l->y1);
  std::swap(l->x2, l->y2);
  std::swap(l->cx1, l->cy1);
  std::swap(l->cx2, l->cy2);
  // Both old codes are saved first because each new one is made from the other axis; writing xref
  // straight away would lose the input of yref. The three groups below work the same way.
  unsigned char xr = l->xref, yr = l->yref;
  l->xref = y_ref_to_x(yr), l->yref = x_ref_to_y(xr);
  xr = l->xref_copy, yr = l->yref_copy;
  l->xref_copy = y_ref_to_x(yr), l->yref_copy = x_ref_to_y(xr);
  unsigned char xo = l->xorigin, yo = l->yorigin;
  l->xorigin = y_origin_to_x(yo), l->yorigin = x_origin_to_y(xo);
  xo = l->xorigin_copy, yo = l->yorigin_copy;
  l->xorigin_copy = y_origin_to_x(yo), l->yorigin_copy = x_origin_to_y(xo);
}

}  // namespace

// The position, the orientation and the fixed locations change together, so that a constraint
// still describes the place where the instance now stands.
void swap_instance(YINST *inst) {
  std::swap(inst->x, inst->y);
  inst->orient = static_cast<unsigned char>(Ytrans_swap_orient(inst->orient));
  // The counter is raised with each moved instance, here and in shift_design; code that moves an
  // instance elsewhere should keep to this.
  ++Ystructure_inst_changesG;
  if (inst->fixcons)
    for (YFIXLOC *l = inst->fixcons->locs; l; l = l->next) swap_fixloc(l);
}

namespace {

void swap_row(YBLOCK *row) {
  std::swap(row->left, row->bottom);
  std::swap(row->right, row->top);
  std::swap(row->cx, row->cy);
  // Toggling the bit turns a horizontal row into a vertical one and back, in step with the
  // exchanged sides.
  row->orient ^= YBLK_VERTICAL;
}

// Left goes with bottom and right with top, so the order of low and high sides holds: {0, 100, 10,
// 40} becomes {10, 40, 0, 100}.
void swap_box(double box[4]) {  // {left, right, bottom, top}
  std::swap(box[0], box[2]);
  std::swap(box[1], box[3]);
}

void swap_chip() {
  swap_box(SAcoreG);
  swap_box(SApadringG);
  swap_box(SAdieG);
  if (!pad_treeG) return;
  // The argument 1 starts the walk over the tree and 0 continues it, so the loop body must not
  // start another walk of the same tree.
  for (auto *p = static_cast<YPAD *>(Yrbtree_enumerate(pad_treeG, 1)); p;
       p = static_cast<YPAD *>(Yrbtree_enumerate(pad_treeG, 0))) {
    if (p->kind != YPAD_PAD) continue;
    std::swap(p->x, p->y);
    // Only 0 to 7 are orientation codes; another value is left as it is.
    if (p->exact_orient >= 0 && p->exact_orient <= 7) p->exact_orient = static_cast<short>(Ytrans_swap_orient(p->exact_orient));
    if (p->base_orient >= 0 && p->base_orient <= 7) p->base_orient = static_cast<short>(Ytrans_swap_orient(p->base_orient));
    // The side flags follow the mirror: a pad allowed on the left is now allowed at the bottom,
    // and one at the top on the right. A pad free to take any side needs no change.
    if (!p->any_side) {
      std::swap(p->left, p->bottom);
      std::swap(p->top, p->right);
    }
  }
}

void swap_rules() {
  for (int id = 1; id <= Yreadpar_numlayers(); ++id) {
    int bits = Yreadpar_idlayer_direction(id);
    // The low two bits hold the direction and the higher bits are kept: 5 becomes 6 and 6 becomes
    // 5. A layer with neither or both bits set reads the same after the mirror and is skipped.
    if ((bits & 3) == 1) bits = (bits & ~1) | 2;
    else if ((bits & 3) == 2) bits = (bits & ~3) | 1;
    else continue;
    Yrules_modify_idlayer(id, YLAYER_MOD_DIRECTION, bits);
  }
  // The vias turn with the layers: a via of the swapped design has its
  // rectangles swapped, or its metal would no longer cover the wires it joins.
  Yrules_transpose_vias();
}

void swap_routing() {
  for (RoutingArea *a = YroutingG; a; a = a->next) {
    std::swap(a->origin_x, a->origin_y);
    std::swap(a->frame_x1, a->frame_y1);
    std::swap(a->frame_x2, a->frame_y2);
    // The smaller of the two counts is the limit, so an area whose table holds fewer nets than the
    // design is not read past its end.
    for (int n = 1; a->nets && n <= std::min(numnetsG, a->num_nets); ++n)
      for (RoutingGroup *g = a->nets[n]; g; g = g->next)
        for (RoutingObject *o = g->objects; o; o = o->next) {
          int shape = o->flags & YROUTING_SHAPE_MASK;
          if (shape == YROUTING_VIA || shape == YROUTING_VIA_ARRAY) {
            std::swap(o->via.x, o->via.y);
            o->via.orient = Ytrans_swap_orient(o->via.orient);
            // An array of 3 columns and 2 rows becomes one of 2 columns and 3 rows, besides the
            // turn of its single via.
            if (shape == YROUTING_VIA_ARRAY) std::swap(o->via.columns, o->via.rows);
          } else {
            swap_vectors(o->wire.x, o->wire.y, 1, o->wire.count);
          }
        }
  }
}

void swap_models() {
  if (!model_treeG) return;
  for (auto *m = static_cast<YMODEL *>(Yrbtree_enumerate(model_treeG, 1)); m;
       m = static_cast<YMODEL *>(Yrbtree_enumerate(model_treeG, 0)))
    for (int v = 0; v < m->numversions; ++v) swap_model(Ystructure_version(m, v));
}

void swap_instances() {
  for (int i = 1; instarrayG && i <= numinstsG; ++i) swap_instance(instarrayG[i]);
}

// Row indices start at 1, which leaves 0 free to mean all rows; an index that matches no row
// changes nothing.
void swap_rows(int only) {
  for (int r = 1; barrayG && r <= numRowsG; ++r)
    if (only == 0 || only == r) swap_row(barrayG[r]);
}

int swap_usage() {
  Ymessage_print3(YMSG_ERROR, "icswap_coordinates", "icswap_coordinates models\n");
  for (const char *line : {"icswap_coordinates model <modelName>\n", "icswap_coordinates insts\n",
                           "icswap_coordinates inst <instName>\n", "icswap_coordinates rows [<rowIndex>]\n",
                           "icswap_coordinates all\n"})
    Ymessage_print3(YMSG_ERROR, nullptr, "%s", line);
  return TCL_ERROR;
}

}  // namespace

int swap_coordinates_cmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc < 2 || ICbase_help(objc, objv)) return swap_usage();
  // Tcl may remember this table's address in the word object, so it has to be static. The cases
  // below go by position: a word inserted here moves the numbers after it.
  static const char *const kWords[] = {"all", "inst", "insts", "model", "models", "netlist", "routing", "rows",
                                       "rules", nullptr};
  int index = 0;
  if (Tcl_GetIndexFromObj(interp, objv[1], kWords, "option", 0, &index) != TCL_OK) return 2;
  Tcl_ResetResult(interp);
  switch (index) {
    case 0:  // all
      // Models and instances go together, since a placed cell is its model's shape at the
      // instance's position and orientation; mirroring one alone would misplace the pins.
      swap_models();
      swap_instances();
      swap_rows(0);
      swap_chip();
      swap_rules();
      swap_routing();
      break;
    case 1: {  // inst
      YINST *inst = ICinstance_find_objinst(objc - 2, objv + 2, 1);
      if (!inst) return TCL_ERROR;
      // Clears what the lookup may have put in the result, so that success returns an empty one.
      Tcl_ResetResult(interp);
      swap_instance(inst);
      break;
    }
    case 2:
      swap_instances();
      break;
    case 3: {  // model
      YMODEL *model = objc > 2 ? ICmodel_find_objmodel(objc, objv, 2, 1) : nullptr;
      if (!model) {
        Ymessage_print2(YMSG_ERROR, "icswap_coordinates", "Model %s not found.\n",
                        objc > 2 ? Tcl_GetString(objv[2]) : "");
        return TCL_ERROR;
      }
      Tcl_ResetResult(interp);
      // One name covers all versions of the model, so each is mirrored.
      for (int v = 0; v < model->numversions; ++v) swap_model(Ystructure_version(model, v));
      break;
    }
    case 4:
      swap_models();
      break;
    // "netlist" is the models and their instances without the rows, chip, rules or routing.
    case 5:
      swap_models();
      swap_instances();
      break;
    case 6:
      swap_routing();
      break;
    case 7: {  // rows [index]
      int only = 0;
      // Without an index, or with 0, all rows are swapped. A word that is no integer fails here
      // before a row is touched.
      if (objc > 2 && Tcl_GetIntFromObj(interp, objv[2], &only) != TCL_OK) return TCL_ERROR;
      swap_rows(only);
      break;
    }
    default:
      swap_rules();
      break;
  }
  return TCL_OK;
}

// ---------------------------------------------------------------- icreorigin

namespace {

// The null test sits in the loop condition, so a shape with a missing vector is skipped; to is
// inclusive.
void shift(double *x, double *y, int from, int to, double dx, double dy) {
  for (int i = from; x && y && i <= to; ++i) x[i] += dx, y[i] += dy;
}

void shift_model(YMODEL *m, double dx, double dy, bool boundary_only) {
  if (m->boundary) shift(m->boundary->x, m->boundary->y, 1, m->boundary->count, dx, dy);
  // The boundary has moved by now; keepouts and pins stay where they are, which changes their
  // place within the boundary.
  if (boundary_only) return;
  for (YKEEPOUT *k = m->keepouts; k; k = k->next) {
    if (k->flags & YKEEPOUT_POLYGON) shift(k->poly->x, k->poly->y, 1, k->poly->count, dx, dy);
    else if (k->rect) k->rect->x1 += dx, k->rect->x2 += dx, k->rect->y1 += dy, k->rect->y2 += dy;
  }
  for (YMPIN *pin = m->pins; pin; pin = pin->next)
    for (YPORT *port = pin->ports; port; port = port->next) {
      shift(port->x, port->y, 1, port->numpts, dx, dy);
      for (YPGEOM *g = port->pgeom; g; g = g->next) {
        // The same choice of storage as in swap_model; a new kind of geometry has to be handled in
        // both.
        if (g->kind == 0) shift(g->x, g->y, 1, g->count, dx, dy);
        else
          for (int i = 1; i <= g->count; ++i)
            g->rect[i].x1 += dx, g->rect[i].x2 += dx, g->rect[i].y1 += dy, g->rect[i].y2 += dy;
      }
    }
}

// The design moved by (dx, dy).  The pad ring, the die and the fixed
// locations move with it, so that fixed cells and the chip still fit the
// moved core; routing objects are relative to the moved area origins.
void shift_design(double dx, double dy) {
  for (int i = 1; instarrayG && i <= numinstsG; ++i) {
    YINST *inst = instarrayG[i];
    inst->x += dx, inst->y += dy;
    ++Ystructure_inst_changesG;
    if (inst->fixcons)
      for (YFIXLOC *l = inst->fixcons->locs; l; l = l->next) {
        l->x1 += dx, l->x2 += dx, l->y1 += dy, l->y2 += dy;
        l->cx1 += dx, l->cx2 += dx, l->cy1 += dy, l->cy2 += dy;
      }
  }
  if (pad_treeG)
    for (auto *p = static_cast<YPAD *>(Yrbtree_enumerate(pad_treeG, 1)); p;
         p = static_cast<YPAD *>(Yrbtree_enumerate(pad_treeG, 0)))
      p->x += dx, p->y += dy;
  for (int r = 1; barrayG && r <= numRowsG; ++r) {
    YBLOCK *row = barrayG[r];
    row->left += dx, row->right += dx, row->bottom += dy, row->top += dy;
    row->cx += dx, row->cy += dy;
  }
  // The boxes are {left, right, bottom, top}, so the first two take dx and the last two dy.
  for (double *box : {SAcoreG, SApadringG, SAdieG}) box[0] += dx, box[1] += dx, box[2] += dy, box[3] += dy;
  for (RoutingArea *a = YroutingG; a; a = a->next) a->origin_x += dx, a->origin_y += dy;
}

int reorigin_usage() {
  Ymessage_print3(YMSG_ERROR, "icreorigin", "Wrong # of args!\n");
  for (const char *line :
       {"Model functions:\n",
        "icreorgin boundary <modelName> {<x>|center|left} {<y>|center|bottom} [-delta] : reorigins only the model "
        "boundary.  The -delta option treats the x and y coordinates as a delta.\n",
        "icreorgin delta <modelName> {<x>|center|left} {<y>|center|bottom} : reorigins a model given a delta amount.\n",
        "icreorgin foreign <modelName> {<x>|center|left} {<y>|center|bottom} : reorigins a model relative to the "
        "foreign origin.\n",
        "icreorgin translate <modelName> {<x>|center|left} {<y>|center|bottom} : reorigins model to specified "
        "coordinate or point\n",
        "reorigins a model\n", "Design functions:\n", "icreorgin design delta {<x>|center|left} {<y>|center|bottom}\n"})
    Ymessage_print3(YMSG_ERROR, nullptr, "%s", line);
  return TCL_ERROR;
}

// A coordinate word: "center", the keyword of 0, or a length in user units.
int coordinate(Tcl_Interp *interp, const char *word, const char *zero_word, double centre, double *value) {
  // The caller supplies the centre because it differs between a model and the design; it is
  // already in internal units and is not scaled again.
  if (!strcasecmp(word, "center")) *value = centre;
  else if (!strcasecmp(word, zero_word)) *value = 0;
  else {
    double v = 0;
    // Tcl_GetDouble leaves its own message in the interpreter, so the caller only has to pass the
    // error on.
    if (Tcl_GetDouble(interp, word, &v) != TCL_OK) return TCL_ERROR;
    *value = Yscale_in(v);
  }
  return TCL_OK;
}

}  // namespace

int reorigin_cmd(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
  if (argc < 2 || !strcmp(argv[1], "-help")) return reorigin_usage();
  // Both forms read argv[3] and argv[4], so the count is checked before they part.
  if (argc < 5) {
    Tcl_AppendResult(interp, "ERROR[icreorigin]:unknown arguments:", argv[1], nullptr);
    return TCL_ERROR;
  }
  double x = 0, y = 0;
  if (!strcasecmp(argv[1], "design")) {
    // Minus half the core's size: moved there, the core's lower left corner puts its centre on the
    // origin.
    double xc = -(SAcoreG[1] - SAcoreG[0]) / 2, yc = -(SAcoreG[3] - SAcoreG[2]) / 2;
    // Both words are converted before anything moves, so a bad one leaves the design untouched.
    if (coordinate(interp, argv[3], "left", xc, &x) != TCL_OK || coordinate(interp, argv[4], "bottom", yc, &y) != TCL_OK)
      return TCL_ERROR;
    // Without "delta" the values are a target for the core's lower left corner, and its present
    // place is taken off. A core from 100 to 500 with "center" gives -200 - 100 = -300 and ends up
    // from -200 to 200.
    if (strcasecmp(argv[2], "delta")) x -= SAcoreG[0], y -= SAcoreG[2];
    shift_design(x, y);
    Tcl_ResetResult(interp);
    return TCL_OK;
  }
  if (!model_treeG) {
    Ymessage_print2(YMSG_ERROR, "icreorigin", "No models defined.\n");
    return TCL_ERROR;
  }
  YMODEL *model = Ystructure_model_find(argv[2]);
  if (!model) {
    Ymessage_print2(YMSG_ERROR, "icreorigin", "Model %s not found.\n", argv[2]);
    return TCL_ERROR;
  }
  double l = 0, b = 0, r = 0, t = 0;
  Ystructure_model_bound(model, &l, &b, &r, &t);
  if (coordinate(interp, argv[3], "left", -(l + r) / 2, &x) != TCL_OK ||
      coordinate(interp, argv[4], "bottom", -(b + t) / 2, &y) != TCL_OK)
    return TCL_ERROR;
  bool delta = !strcasecmp(argv[1], "delta"), boundary_only = !strcasecmp(argv[1], "boundary");
  // Options follow the two coordinates and are matched on their first five characters in either
  // case, so they can add to the word in argv[1].
  for (int i = 5; i < argc; ++i) {
    if (!strncasecmp(argv[i], "-delt", 5)) delta = true;
    else if (!strncasecmp(argv[i], "-boun", 5)) boundary_only = true;
  }
  // An absolute number is where the low edge should land: with the edge at 10 and a target of 5
  // the shift is -5. A delta is used as given.
  if (!delta) x -= l, y -= b;
  if (!strcasecmp(argv[1], "foreign")) x += model->foreign_x, y += model->foreign_y;
  // One offset, taken from the model that was found, serves all versions, so they keep their
  // positions relative to each other.
  for (int v = 0; v < model->numversions; ++v) shift_model(Ystructure_version(model, v), x, y, boundary_only);
  Tcl_ResetResult(interp);
  return TCL_OK;
}
