// Routing layers and vias from the design rules: layer indices and maps,
// per-layer widths, spacings and pitches, validated and centred via
// records, the via lists with their default vias, and the via queries.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "planes.h"
#include "rules.h"
#include "yhash.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "yprogram.h"
#include "ystring.h"

namespace {

// Turns the parsed design rules into the router's 1-based layer and via tables and answers queries
// on them. The steps share the record behind router_tech() and depend on order.
// build_routing_layers numbers the layers, reads their rules, then reads each via against those
// tables. build_via_lists files the vias by layer and hands out the ordinals that via_type later
// matches against tile flags. finish_routing_layers derives half widths, smallest cuts and via
// widths from the filled lists. Each via is checked, centred on its cut and tested against the
// grid before summary_vias copies it for the database.
constexpr double kTiny = 0.00001;
constexpr const char *kRoutine = "readpar";
bool via_layers_missingG = false;  // a via rectangle named a layer the rules lack

// Types of zero or below are rejected before the mask test, because a negative value could have
// the routing bit set by chance.
bool is_routing_type(int type) { return type > 0 && (type & YLAYER_ROUTING); }

// Grows a 1-based list by one through a fresh copy and frees the old vector, so a pointer to the
// list taken before the call is stale afterwards. The items are stored as pointers and do not
// move.
template <class T>
void append(T ***list, int *count, T *item) {
  T **grown = YVECTOR_CALLOC(1, *count + 1, T *);
  for (int i = 1; i <= *count; i++) grown[i] = (*list)[i];
  if (*list) YVECTOR_FREE(*list, 1);
  grown[++*count] = item;
  *list = grown;
}

// At least one element is requested, so a count of 0 still yields a real vector.
template <class T>
T *vec(int n) {
  return YVECTOR_CALLOC(1, std::max(n, 1), T);
}

// "(x1 y1) (x2 y2)" of a rectangle in user units, for the via messages.
struct Corners {
  char b[4][64];
  explicit Corners(const ViaRectangle &r) {
    Yscale_out_string(b[0], r.x1, 0);
    Yscale_out_string(b[1], r.y1, 0);
    Yscale_out_string(b[2], r.x2, 0);
    Yscale_out_string(b[3], r.y2, 0);
  }
};

// The index is not range-checked here, so callers must pass one within 1..nlayers;
// router_layer_name is the checked form.
const char *layer_name(int index) { return Yreadpar_id2layer(router_tech()->layer_id[index]); }

// The format must hold exactly one %s, which receives the name. Callers rely on this not returning
// and go on without a null or error path.
[[noreturn]] void fatal(const char *format, const char *name) {
  Ymessage_print2(YMSG_ERROR, kRoutine, format, name);
  Yprogram_exit(1);
}

void fatal_no_vias(const char *text) {
  Ymessage_print2(YMSG_ERROR, kRoutine, "%s", text);
  Ymessage_print2(YMSG_ERROR, nullptr, "This is FATAL must exit.\n");
  Yprogram_exit(1);
}

// Edges that coincide count as inside, so a cut flush with its metal passes.
bool inside(const ViaRectangle &in, const ViaRectangle &out) {
  return in.x1 >= out.x1 && in.y1 >= out.y1 && in.x2 <= out.x2 && in.y2 <= out.y2;
}

// Subtracts edge by edge rather than as an area. Metal (-5 -5 5 5) minus cut (-2 -2 2 2) gives (-3
// -3 3 3). Low and high entries of one axis that sum to zero mean equal enclosure on both sides,
// which is what centre() tests.
ViaRectangle minus(const ViaRectangle &a, const ViaRectangle &b) {
  return {a.x1 - b.x1, a.y1 - b.y1, a.x2 - b.x2, a.y2 - b.y2};
}

// A cut that sticks out is reported but the via is kept; nothing is returned to the caller.
void check_cut_inside(RouterVia *v, const ViaRectangle &metal, int layer) {
  if (inside(v->cut_rect, metal)) return;
  Corners c(v->cut_rect), m(metal);
  Ymessage_print2(YMSG_ERROR, kRoutine, "Cut layer:%s of via:%s exceeds routing layer:%s\n", layer_name(v->cut),
                  v->name, layer_name(layer));
  Ymessage_print2(YMSG_ERROR, nullptr, " cut geometry:(%s %s) (%s %s)\n", c.b[0], c.b[1], c.b[2], c.b[3]);
  Ymessage_print2(YMSG_ERROR, nullptr, " layer geometry:(%s %s) (%s %s)\n\n", m.b[0], m.b[1], m.b[2], m.b[3]);
}

// The width check of one metal rectangle; true when it was too narrow.
bool check_width(RouterVia *v, ViaRectangle *r, int layer, bool last) {
  RouterTech *t = router_tech();
  double w = t->width[layer];
  // Both sides must reach the minimum width, and a side exactly equal to it passes.
  if (!(w > r->x2 - r->x1 || w > r->y2 - r->y1)) return false;
  Corners m(*r);
  char width[64];
  Yscale_out_string(width, w, 0);
  Ymessage_print2(YMSG_WARNING, kRoutine, "Via layer:%s of via:%s violates minimum width of routing layer.\n",
                  layer_name(layer), v->name);
  Ymessage_print2(YMSG_WARNING, nullptr, last ? " layer geometry:(%s %s) (%s %s) minimum layer width:%s\n\n"
                                              : " layer geometry:(%s %s) (%s %s) minimum layer width:%s\n",
                  m.b[0], m.b[1], m.b[2], m.b[3], width);
  // Without the fix mode the rectangle stays as it is and the caller hears of the failure. With it
  // the rectangle is widened and the answer becomes false, as the via then meets the width.
  if (!(vmodeG & VMODE_UNDERSIZED_VIA_FIX)) return true;
  // Widens about the side's own middle and leaves a side that is wide enough alone. With w = 10, a
  // side from -2 to 4 has its middle at 1 and becomes -4 to 6.
  auto widen = [w](double &lo, double &hi) {
    if (hi - lo >= w) return;
    double c = (lo + hi) / 2;
    lo = c - w / 2, hi = c + w / 2;
  };
  widen(r->x1, r->x2);
  widen(r->y1, r->y2);
  Corners n(*r);
  Ymessage_print2(YMSG_WARNING, nullptr, "via geometry modified. Now :(%s %s) (%s %s)\n", n.b[0], n.b[1], n.b[2],
                  n.b[3]);
  return false;
}

// Centres the via on its cut in one axis (0 x, 1 y) when both enclosures
// are symmetric.
void centre(RouterVia *v, int axis) {
  // These return references, so the same accessors serve for reading an edge and for moving it.
  auto lo = [axis](ViaRectangle &r) -> double & { return axis ? r.y1 : r.x1; };
  auto hi = [axis](ViaRectangle &r) -> double & { return axis ? r.y2 : r.x2; };
  // A cut already centred on the origin needs no move, and neither the flag nor the shift is set.
  if (std::fabs(lo(v->cut_rect) + hi(v->cut_rect)) < kTiny) return;
  // Symmetric enclosures mean that both metals share the cut's middle, so one shift centres the
  // three rectangles together.
  if (std::fabs(lo(v->lower_encl) + hi(v->lower_encl)) < kTiny &&
      std::fabs(lo(v->upper_encl) + hi(v->upper_encl)) < kTiny) {
    // For a cut from 1 to 5 inside metal from 0 to 6, c is 3; the cut becomes -2 to 2 and the
    // metal -3 to 3. The enclosures are differences of edges, so the move leaves them valid.
    double c = (lo(v->cut_rect) + hi(v->cut_rect)) / 2;
    for (ViaRectangle *r : {&v->cut_rect, &v->lower_rect, &v->upper_rect}) lo(*r) -= c, hi(*r) -= c;
    // The flag and the shift belong together: summary_vias adds the shift back only where the flag
    // is set.
    v->flags |= axis ? RVIA_Y_CENTRED : RVIA_X_CENTRED;
    (axis ? v->y_shift : v->x_shift) = c;
    return;
  }
  char a[64], b[64];
  Yscale_out_string(a, lo(v->cut_rect), 0);
  Yscale_out_string(b, hi(v->cut_rect), 0);
  Ymessage_print2(YMSG_WARNING, kRoutine,
                  axis ? "cut layer is not symmetrical around the y-center [%s,%s].\n"
                       : "cut layer is not symmetrical around the x-center [%s,%s].\n",
                  a, b);
  Ymessage_print2(YMSG_WARNING, nullptr, "Please verify data for via: %s. ", v->name);
  Ymessage_print2(YMSG_WARNING, nullptr, "Some samenet rules may not work properly.\n\n");
}

// The manufacturing-grid test of one axis.
void grid_offset(RouterVia *v, int axis, double mgrid) {
  double lower = axis ? v->lower_rect.y1 : v->lower_rect.x1;
  // Only the low edge of each rectangle is tested, in the order lower metal, upper metal, cut. A
  // zero answer is treated as on the grid.
  int offs[3] = {off_grid(lower, mgrid), off_grid(axis ? v->upper_rect.y1 : v->upper_rect.x1, mgrid),
                 off_grid(axis ? v->cut_rect.y1 : v->cut_rect.x1, mgrid)};
  double &offset = axis ? v->y_grid_offset : v->x_grid_offset;
  int centred = axis ? RVIA_Y_CENTRED : RVIA_X_CENTRED;
  // The three layers must agree with each other; pattern vias are exempt from the message but
  // still go through the offset step below.
  if ((offs[0] != offs[1] || offs[0] != offs[2]) && !(v->flags & RVIA_PATTERN)) {
    Ymessage_print2(YMSG_ERROR, kRoutine,
                    axis ? "via:%s is not consistently defined within the manufacturing grid in the y direction.\n"
                         : "via:%s is not consistently defined within the manufacturing grid in the x direction.\n",
                    v->name);
    Ymessage_print2(YMSG_ERROR, nullptr, "All layers must either be on the grid or on the half grid.\n");
  }
  if (offs[0] && offs[1] && offs[2]) {
    // The floor keeps the remainder non-negative for negative edges. With a grid of 10 and a low
    // edge of -15, -1.5 minus -2 is 0.5, giving an offset of 5.
    offset = std::rint(mgrid * (lower / mgrid - std::floor(lower / mgrid)));
    double shift = axis ? v->y_shift : v->x_shift;
    if ((v->flags & centred) && std::fabs(offset - shift) >= kTiny) {
      Ymessage_print2(YMSG_ERROR, kRoutine,
                      axis ? "via:%s grid offset is not consistent with symmetry y offset.\n"
                           : "via:%s grid offset is not consistent with symmetry x offset.\n",
                      v->name);
      v->flags &= ~centred;
    }
  } else if (!offs[0] && !offs[1] && !offs[2]) {
    // When the layers disagree neither branch runs, and the offset keeps the value it had on
    // entry.
    offset = 0;
  }
}

// Reads one via of the rules into a new record; null when it is ignored.
RouterVia *read_via(const char *name, bool *width_failure) {
  RouterTech *t = router_tech();
  int id1 = 0, id2 = 0;
  Yreadpar_vianame2layers(name, &id1, &id2);
  // The ids index layer_index below, so the range must be checked before use.
  auto known = [t](int id) { return id >= 1 && id <= t->nlayers; };
  if (!known(id1) || !known(id2) || !is_routing_type(Yreadpar_id2type(id1)) ||
      !is_routing_type(Yreadpar_id2type(id2))) {
    Ymessage_print2(YMSG_WARNING, kRoutine, "Via %s does not connect between routing layers.  Ignored.\n", name);
    return nullptr;
  }
  // Created only after the layer test, so an ignored via leaves nothing behind in the lists.
  auto *v = YCALLOC(1, RouterVia);
  v->name = Ystrclone(name);
  if (Yreadpar_via_pattern(name, -1) & 0x1) {
    v->flags |= RVIA_PATTERN;
    append(&t->pattern_vias, &t->pattern_via_count, v);
  }
  // Routing indices are handed out in rising id order, so the smaller id also gets the smaller
  // routing index and is taken as the lower metal.
  int lo_id = std::min(id1, id2), hi_id = std::max(id1, id2);
  bool any = false, have_cut = false;
  ViaRectangle r;
  // The last argument is 1 on the first call to start the walk over the via's rectangles and 0 to
  // continue it; a null layer name ends it.
  for (const char *layer = Yreadpar_via_geometry(name, &r.x1, &r.y1, &r.x2, &r.y2, 1); layer;
       layer = Yreadpar_via_geometry(name, &r.x1, &r.y1, &r.x2, &r.y2, 0)) {
    any = true;
    int id = _Yreadpar_layer2id(layer, 0);
    if (!known(id)) {
      // Reading goes on after an unknown layer; check_via_layers ends the program later on the
      // strength of this flag.
      via_layers_missingG = true;
      continue;
    }
    // A second rectangle on the same routing layer replaces the first, unlike cut rectangles,
    // which are merged.
    if (id == lo_id) {
      v->lower_rect = r;
    } else if (id == hi_id) {
      v->upper_rect = r;
    } else if (!have_cut) {
      // The first layer that is neither metal becomes the cut layer, even when its type is not a
      // cut; that case only draws the warning.
      have_cut = true;
      v->cut_rect = r;
      v->cut = t->layer_index[id];
      if (!(t->layer_type[v->cut] & YLAYER_CUT)) {
        Ymessage_print2(YMSG_WARNING, kRoutine, "Via:%s does not have a cut layer.\n", name);
        Ymessage_print2(YMSG_WARNING, nullptr, "        Layer:%s is not defined as a cut layer.\n", layer);
        Ymessage_print2(YMSG_WARNING, nullptr,
                        "        This will cause errors if keepout are defined on this layer.\n\n");
      }
      append(&t->cut_vias[v->cut], &t->cut_via_count[v->cut], v);
    } else if (t->layer_index[id] == v->cut) {
      // Further rectangles on the chosen cut layer grow one bounding box: cuts (-3 -1 -1 1) and (1
      // -1 3 1) give (-3 -1 3 1). Rectangles on still other layers are passed over.
      ViaRectangle &c = v->cut_rect;
      c = {std::min(c.x1, r.x1), std::min(c.y1, r.y1), std::max(c.x2, r.x2), std::max(c.y2, r.y2)};
    }
  }
  if (!any) fatal("Fatal via configuration error for via:%s\n", name);
  if (!have_cut) fatal("Fatal via configuration error for via:%s No cut layer specified.\n", name);
  v->lower = t->layer_index[lo_id];
  v->upper = t->layer_index[hi_id];
  // Filled both ways round so that lookups need not order the pair. When several vias join the
  // same two layers, the last one read decides the entry.
  t->cut_between[v->lower][v->upper] = t->cut_between[v->upper][v->lower] = v->cut;
  check_cut_inside(v, v->lower_rect, v->lower);
  // Taken before the width check may widen the metal. Widening keeps the metal's middle, so the
  // symmetry test in centre() comes out the same either way.
  v->lower_encl = minus(v->lower_rect, v->cut_rect);
  check_cut_inside(v, v->upper_rect, v->upper);
  v->upper_encl = minus(v->upper_rect, v->cut_rect);
  // The flag is only ever raised here, so one narrow via is remembered across the whole via loop.
  if (check_width(v, &v->lower_rect, v->lower, false)) *width_failure = true;
  if (check_width(v, &v->upper_rect, v->upper, true)) *width_failure = true;
  centre(v, 0);
  centre(v, 1);
  // A grid of 0 means none is set, and grid_offset divides by it.
  if (t->mgrid > 0) {
    grid_offset(v, 0, t->mgrid);
    grid_offset(v, 1, t->mgrid);
  }
  if (Yreadpar_via_default(name, -1) == 0) {
    // 0x10 puts the value 1 into the two-bit RVIA_NOT_DEFAULT field; flags2 carries the same mark,
    // and the two are set and cleared together.
    v->flags |= 0x10;
    v->flags2 |= 0x1;
  }
  if (Yreadpar_via_topofstackonly(name, -1) > 0) {
    v->flags |= RVIA_TOP_OF_STACK;
    t->top_of_stack_vias = 1;
  }
  // The via's index is not known yet, so build_routing_layers sets the planes' layer once the via
  // has been listed.
  for (YTILEPLANE *&p : v->planes) p = _Ytile_init(nullptr, 0, 20, 0);
  return v;
}

// Fills one routing layer's entries. max_pitch is a running maximum, so the caller must clear it
// before the first layer.
void read_layer_rules(RouterTech *t, int index, int id) {
  const char *name = Yreadpar_id2layer(id);
  int d = std::max(Yreadpar_idlayer_direction(id), 0);
  t->width[index] = t->width2[index] = Yreadpar_width(name);
  double wv = _Yreadpar_width_vert(name, 0);
  // -1 stands for no separate vertical value, and the ordinary width is used; the vertical spacing
  // below follows the same convention.
  t->width_vert[index] = wv == -1.0 ? t->width[index] : wv;
  auto *s = YCALLOC(1, LayerSpacing);
  s->layer = index;
  s->spacing = Yreadpar_spacing(name, name);
  double sv = _Yreadpar_spacing_vert(name, name, 0);
  s->vertical_spacing = sv != -1.0 ? sv : s->spacing;
  t->spacing_rec[index] = s;
  t->spacing[index] = t->spacing2[index] = s->spacing;
  t->pitch[index] = Yreadpar_pitch(name);
  t->max_pitch = std::max(t->max_pitch, t->pitch[index]);
  t->wrongway_cost[index] = (d & YDIR_MINIMAL) ? 100.0 : 2.0;
  int r = t->nrouting;
  // Creates the vector on its first value, so a null vector means that no layer has the rule. Code
  // reading these vectors must test for null first.
  auto store = [r](double *&v, int i, double value) {
    if (!v) v = vec<double>(r);
    v[i] = value;
  };
  // A minimum jog of 0 is stored as a value, whereas the other optional rules must be above 0 to
  // count.
  if (double v = _Yreadpar_minjog(name, 0); v >= 0) store(t->min_jog, index, v);
  if (double v = _Yreadpar_minarea(name, 0); v > 0) store(t->min_area, index, v);
  if (EnclosedAreaEntry *e = _Yreadpar_minenclosedarea(name, 0)) {
    if (!t->min_enclosed_area) t->min_enclosed_area = vec<void *>(r);
    t->min_enclosed_area[index] = e;
  }
  if (double v = _Yreadpar_wire_extension(name, 0); v > 0) {
    store(t->wire_extension, index, v);
    t->has_wire_extension = 1;
  }
  if (double v = _Yreadpar_antenna_area_ratio(name, 0); v > 0) store(t->antenna_area_ratio, index, v);
  if (double v = _Yreadpar_antenna_cumarea_ratio(name, 0); v > 0) store(t->antenna_cumarea_ratio, index, v);
}

// Each list has a matching position vector, so that, for instance,
// horizontal_layers[horizontal_pos[index]] is the index again, and position 0 means not listed.
void read_directions(RouterTech *t, int index, int id) {
  int d = std::max(Yreadpar_idlayer_direction(id), 0);
  int type = Yreadpar_id2type(id);
  t->direction[index] = d;
  // The horizontal bit is tested first, so a layer with both bits is listed as horizontal only.
  if (d & 0x1) {
    t->horizontal_layers[++t->nhorizontal] = index;
    t->horizontal_pos[index] = t->nhorizontal;
  } else if (d & 0x2) {
    t->vertical_layers[++t->nvertical] = index;
    t->vertical_pos[index] = t->nvertical;
  }
  if (!(d & 0xf)) {
    t->no_direction[index] = 1;
    t->horizontal_pos[index] = t->vertical_pos[index] = 0;
  }
  // A poly layer can be assigned only when its direction is exactly YDIR_HORIZONTAL; other types
  // can be assigned whatever their direction.
  t->assignable[index] = type == YLAYER_POLY && d != YDIR_HORIZONTAL ? 0 : 1;
  // This compares the whole direction word, not one bit. A horizontal layer with a further bit set
  // goes to the other list, and poly that fails the test goes to neither.
  if (d == YDIR_HORIZONTAL) {
    t->hori_only_layers[++t->hori_only_count] = index;
    t->hori_only_pos[index] = t->hori_only_count;
  } else if (type != YLAYER_POLY) {
    t->other_layers[++t->other_count] = index;
    t->other_pos[index] = t->other_count;
  }
}

// The up or down list of a layer gets a default via when it has none.
void ensure_default(RouterVia **list, int count, const char *format, int layer) {
  // One default via in the list is enough to leave it alone; otherwise the first via is promoted.
  // The record is shared between the up list of its lower layer and the down list of its upper
  // one, so promoting it counts for both.
  if (count < 1) return;
  for (int i = 1; i <= count; i++)
    if (!via_not_default(list[i])) return;
  Ymessage_print2(YMSG_WARNING, kRoutine, format, list[1]->name, layer_name(layer));
  list[1]->flags &= ~RVIA_NOT_DEFAULT;
  list[1]->flags2 &= ~0x1;
}

}  // namespace

void build_routing_layers() {
  int n = Yreadpar_numlayers(), nrouting = 0;
  // The routing layers are counted first because init_routing_layers needs the number before any
  // index is given out.
  for (int id = 1; id <= n; id++) nrouting += is_routing_type(Yreadpar_id2type(id));
  RouterTech *t = init_routing_layers(nrouting, n);
  const char *grid = Yscale_manufacturing_grid(nullptr);
  t->mgrid = grid ? Yscale_in(std::atof(grid)) : 0;
  int next = 0;
  // Three passes with tests that exclude each other give every rule id exactly one index. Ids
  // typed routing, cut, routing, cut, other receive indices 1, 3, 2, 4, 5. layer_id is the inverse
  // map.
  auto assign = [&](auto wanted) {
    for (int id = 1; id <= n; id++)
      if (wanted(Yreadpar_id2type(id))) {
        t->layer_index[id] = ++next;
        t->layer_id[next] = id;
      }
  };
  assign([](int type) { return is_routing_type(type); });
  assign([](int type) { return type > 0 && !is_routing_type(type) && (type & YLAYER_CUT); });
  assign([](int type) { return !(type > 0 && (type & (YLAYER_ROUTING | YLAYER_CUT))); });
  for (int i = 1; i <= nrouting; i++) read_directions(t, i, t->layer_id[i]);
  t->max_pitch = 0;
  t->has_wire_extension = 0;
  for (int i = 1; i <= nrouting; i++) read_layer_rules(t, i, t->layer_id[i]);
  // Two views of the same types: type[] goes by rule id and layer_type[] by index. They must be
  // filled before the vias are read, as read_via looks up the cut layer's type.
  t->type = vec<int>(n);
  for (int i = 1; i <= n; i++) {
    t->layer_type[i] = Yreadpar_id2type(t->layer_id[i]);
    t->type[t->layer_id[i]] = t->layer_type[i];
  }

  int count = Yreadpar_numvias();
  // With a single routing layer there is nothing to join, so having no vias is accepted.
  if (count == 0 && nrouting >= 2) fatal_no_vias("No vias found and number of routing layers > 1.\n");
  bool width_failure = false;
  for (int id = 1; id <= count; id++)
    if (RouterVia *v = read_via(Yreadpar_viaId2name(id), &width_failure)) {
      append(&t->vias, &t->nvias, v);
      // Set after the append, so vias[v->index] is v. Ignored vias take no number, and an index
      // can therefore be smaller than the via's rule id.
      v->index = t->nvias;
      for (YTILEPLANE *p : v->planes) p->layer = v->index;
    }
  if (width_failure) {
    Ymessage_print2(YMSG_WARNING, kRoutine, "Via width failures will prevent many routing algorithms to fail.\n");
    Ymessage_print2(YMSG_WARNING, nullptr, "Specifically, icmaze_prerouter will not work efficiently.\n\n");
  }
  // sync_summary_via checks its index against num_vias, so this must be set before summary_vias
  // runs.
  t->num_vias = t->nvias;
  // The rules may list vias that were every one ignored, so the count is tested again after
  // reading.
  if (t->nvias == 0 && nrouting >= 2) fatal_no_vias("No valid vias found and number of routing layers > 1.\n");
  summary_vias(t);
}

void summary_vias(RouterTech *t) {
  TechSummary *summary = t;
  summary->vias = YVECTOR_CALLOC(1, std::max(t->nvias, 1), TechVia *);
  auto from = [](const ViaRectangle &r, double dx, double dy) { return TechRect{r.x1 + dx, r.y1 + dy, r.x2 + dx, r.y2 + dy}; };
  for (int i = 1; i <= t->nvias; i++) {
    const RouterVia *v = t->vias[i];
    auto *m = YCALLOC(1, TechVia);
    // The router keeps a via's rectangles about its cut's centre, the
    // summary about its origin.
    const double dx = (v->flags & RVIA_X_CENTRED) ? v->x_shift : 0, dy = (v->flags & RVIA_Y_CENTRED) ? v->y_shift : 0;
    m->lower = from(v->lower_rect, dx, dy);
    m->cut = from(v->cut_rect, dx, dy);
    m->upper = from(v->upper_rect, dx, dy);
    m->lower_enclosure = from(v->lower_encl, dx, dy);
    m->upper_enclosure = from(v->upper_encl, dx, dy);
    m->lower_index = std::min(v->lower, v->upper);
    m->upper_index = std::max(v->lower, v->upper);
    m->cut_index = v->cut;
    m->id = v->index;
    // The name is shared with the router's record, not copied, so it must live as long as both.
    m->name = v->name;
    // The record must be in the vector before the sync, which finds it there through the via's
    // index.
    summary->vias[i] = m;
    sync_summary_via(v);
  }
}

RouterVia *router_via_named(const char *name) {
  RouterTech *t = router_tech();
  // The table and record tests make a call before the vias are built answer null. The first match
  // in index order wins.
  for (int i = 1; t && t->vias && i <= t->nvias; i++)
    if (t->vias[i] && t->vias[i]->name && strcmp(t->vias[i]->name, name) == 0) return t->vias[i];
  return nullptr;
}

void sync_summary_via(const RouterVia *v) {
  TechSummary *summary = router_tech();
  // Quietly does nothing until the summary holds this via, so flags may be changed at any stage.
  if (!summary || !summary->vias || v->index < 1 || v->index > summary->num_vias) return;
  TechVia *m = summary->vias[v->index];
  // The two records share the meaning of these bits: the exclusion field,
  // top of stack only, and the not-default mark.
  m->flags = v->flags & (RVIA_NOT_DEFAULT | RVIA_TOP_OF_STACK);
  m->flags2 = v->flags2 & 0x1;
}

void build_via_lists() {
  RouterTech *t = router_tech();
  for (int i = 1; i <= t->nvias; i++) {
    RouterVia *v = t->vias[i];
    // Set before the range test below, so vias left out of the lists have a cost too.
    v->cost = via_costG;
    if (v->lower < 1 || v->lower > t->nrouting || v->upper < 1 || v->upper > t->nrouting) continue;
    // Tile flags keep the ordinal in four bits.
    if (t->up_via_count[v->lower] >= 16) {
      Ymessage_print2(YMSG_ERROR, kRoutine, "Layer:%s has more than 16 up vias; via:%s is not used.\n",
                      layer_name(v->lower), v->name);
      continue;
    }
    append(&t->up_vias[v->lower], &t->up_via_count[v->lower], v);
    v->up_pos = t->up_via_count[v->lower];
    // The third via in an up list has up_pos 3 and ordinal 2.
    v->ordinal = static_cast<short>(v->up_pos - 1);
    append(&t->down_vias[v->upper], &t->down_via_count[v->upper], v);
  }
  // Runs after the loop above because it replaces the up-list ordinal of pattern vias with their
  // position from 1, which is how via_type indexes pattern_vias.
  for (int i = 1; i <= t->pattern_via_count; i++) {
    t->pattern_vias[i]->ordinal = static_cast<short>(i);
    if (i > 15)
      Ymessage_print2(YMSG_ERROR, kRoutine, "More than 15 pattern vias; via:%s cannot be told apart in tiles.\n",
                      t->pattern_vias[i]->name);
  }
  // Must follow the filing of every via, as a default found later in a list would make a promotion
  // needless.
  for (int l = 1; l <= t->nrouting; l++) {
    ensure_default(t->up_vias[l], t->up_via_count[l], "assigning via:%s as default up via for layer:%s\n", l);
    ensure_default(t->down_vias[l], t->down_via_count[l], "assigning via:%s as default down via for layer:%s\n", l);
  }
}

void check_via_layers() {
  if (!via_layers_missingG) return;
  Ymessage_print2(YMSG_ERROR, kRoutine, "Missing via layers should be explicitly defined as a cut layer.\n");
  Yprogram_exit(1);
}

// Needs the cut lists, the up and down lists and max_pitch already in place. Entries for layers
// without a fitting via stay 0.
void finish_routing_layers() {
  RouterTech *t = router_tech();
  int r = t->nrouting, n = t->nlayers;
  for (int l = 1; l <= r; l++) {
    t->half_width[l] = 0.5 * t->width[l];
    t->half_width_vert[l] = 0.5 * t->width_vert[l];
  }
  t->smallest_cut = vec<ViaRectangle *>(n);
  for (int c = 1; c <= n; c++)
    for (int i = 1; i <= t->cut_via_count[c]; i++) {
      ViaRectangle *cut = &t->cut_vias[c][i]->cut_rect;
      ViaRectangle *&s = t->smallest_cut[c];
      // Compares width in x only, and on a tie the earlier via stays. The entry points into the
      // via's own record, so later changes to that cut show through.
      if (!s || cut->x2 - cut->x1 < s->x2 - s->x1) s = cut;
    }
  for (int l = 1; l <= r; l++)
    if (t->layer_type[l] == YLAYER_POLY) {
      // Takes the cut of the first up via of the first poly routing layer; the search stops there
      // even if that layer has no up via.
      if (t->up_via_count[l] >= 1) t->poly_cut = t->up_vias[l][1]->cut;
      break;
    }
  t->neg_max_pitch = -t->max_pitch;
  t->required_cost = 100 * t->max_pitch;  // crossing another net's pin costs 100 tracks
  if (t->mgrid > 0)
    for (int l = 1; l <= r; l++) t->half_width_off_grid[l] = off_grid(t->half_width[l], t->mgrid);
  // The database summary's view of the vias and spacings.
  t->top_of_stack_only = t->top_of_stack_vias;
  for (double **v : {&t->half_spacing, &t->up_via, &t->down_via, &t->half_up_via, &t->half_down_via, &t->max_pin_spacing})
    *v = vec<double>(r);
  for (int l = 1; l <= r; l++) {
    t->half_spacing[l] = 0.5 * t->spacing[l];
    // The top layer has no layer above and the bottom one none below, so the bounds keep l + 1 and
    // l - 1 within the routing layers.
    if (l < r && t->up_via_count[l]) t->half_up_via[l] = via_w2(l, l + 1, 0, 0x13);
    if (l > 1 && t->down_via_count[l]) t->half_down_via[l] = via_w2(l - 1, l, 0, 0x23);
    t->up_via[l] = 2 * t->half_up_via[l];
    t->down_via[l] = 2 * t->half_down_via[l];
  }
}

// Finds the via a tile stands for from its cut layer index and the low four bits of its flags.
RouterVia *via_type(int layer, int flags, int fallback) {
  RouterTech *t = router_tech();
  bool cut_layer = layer >= 1 && layer <= t->nlayers;
  // Both bits together mark a pattern via, whose low bits are its position from 1, so 0 is
  // invalid. If the position is out of range, `fallback` decides between the cut layer's first via
  // and null.
  if ((flags & TD_UNDERSIZED) && (flags & TD_VIA)) {
    int n = flags & 0xf;
    if (n >= 1 && n <= t->pattern_via_count) return t->pattern_vias[n];
    if (Ywarnctrl("wirlex/via_type"))
      Ymessage_print2(YMSG_ERROR, "via_type", "Invalid via pattern:%d in layer:%d\n", n, layer);
    return fallback && cut_layer && t->cut_via_count[layer] >= 1 ? t->cut_vias[layer][1] : nullptr;
  }
  if (!cut_layer) return nullptr;
  int count = t->cut_via_count[layer];
  // With one via on the cut layer the ordinal is not consulted.
  if (count == 1) return t->cut_vias[layer][1];
  for (int i = 1; i <= count; i++)
    if (t->cut_vias[layer][i]->ordinal == (flags & 0xf)) return t->cut_vias[layer][i];
  return nullptr;
}

void *paranoid_via_rule(RouterVia *via1, RouterVia *via2) {
  RouterTech *t = router_tech();
  if (!via1 || !via2 || !t->samenet_rules) return nullptr;
  // The rule is looked up under the smaller cut index with the larger one as `other`, so the order
  // of the arguments does not matter for finding it.
  int lo = std::min(via1->cut, via2->cut), hi = std::max(via1->cut, via2->cut);
  SpacingRule *rule = t->samenet_rules[lo];
  while (rule && rule->other != hi) rule = rule->next;
  if (!rule || !rule->paranoid) return nullptr;
  char key[32];
  // The key does keep the argument order: vias 3 and 12 give "3|12", the reverse call "12|3". Two
  // ints with the bar and terminator fit easily in 32 bytes.
  std::snprintf(key, sizeof key, "%d|%d", via1->index, via2->index);
  return Yhash_find(rule->paranoid, key);
}

const char *router_layer_name(int index) {
  RouterTech *t = router_tech();
  // An index out of range and a layer without a name both end as "", so callers can print the
  // result without a null test.
  const char *name = index >= 1 && index <= t->nlayers ? Yreadpar_id2layer(t->layer_id[index]) : nullptr;
  return name ? name : "";
}
