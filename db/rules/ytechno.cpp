// Building the technology summary from the rule store.
#include "ytechno.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "ymalloc.h"
#include "ymessage.h"
#include "yprogram.h"
#include "yinterval.h"
#include "yrules.h"
#include "yscale.h"

// Turns the rule store's layers, vias and design rules into the single record behind techG, which
// the other functions here read or fill. ICtechno_init numbers the layers first, because every
// later step indexes by routing index. It then copies widths and spacings, which the via checks
// compare against, processes the vias, halves the via sizes and collects the zone rules. The two
// half-size queries at the end only read the finished arrays, so they need a completed
// ICtechno_init and must not be called after ICtechno_free.
TechSummary *techG = nullptr;

namespace {

// Allocates a vector indexed 1..n. A count of 0 still gets one element, so a technology without
// routing layers or vias has non-null vectors. The code relies on the elements starting at zero,
// for instance when an index of 0 means "not numbered yet".
template <typename T>
T *vec(int n) {
  return static_cast<T *>(Yvector_calloc(1, std::max(n, 1), sizeof(T)));
}
// The lower bound 1 and the element size must match those used in vec. Null is accepted, which
// covers optional vectors such as min_area and the via lists of layers that are no cut, and the
// caller's pointer is cleared.
template <typename T>
void vec_free(T *&v) {
  if (v) Yvector_free(v, 1, sizeof(T));
  v = nullptr;
}

// Unknown layer types (-1) carry no type bits.
bool has_type(int type, int bits) { return type != -1 && (type & bits) != 0; }

// The result is the caller's buffer, so each number within one message needs a buffer of its own.
const char *user(char *buffer, double x) { return Yscale_out_string(buffer, x, 0); }

void fatal_exit() {
  Ymessage_print2(YMSG_ERROR, nullptr, "This is FATAL must exit.\n");
  Yprogram_exit(1);
}

// Grows box to the union with r. While empty is true, box is overwritten instead, so that its
// initial zeros do not pull the origin into the union.
void widen(TechRect &box, const TechRect &r, bool &empty) {
  if (empty) {
    box = r;
    empty = false;
    return;
  }
  box.x1 = std::min(box.x1, r.x1);
  box.y1 = std::min(box.y1, r.y1);
  box.x2 = std::max(box.x2, r.x2);
  box.y2 = std::max(box.y2, r.y2);
}

// For a cut inside its layer this gives x1, y1 of zero or less and x2, y2 of zero or more. A layer
// from -70 to 70 around a cut from -50 to 50 yields -20 and 20.
TechRect minus(const TechRect &a, const TechRect &b) {
  return {a.x1 - b.x1, a.y1 - b.y1, a.x2 - b.x2, a.y2 - b.y2};
}

// Edges that coincide count as inside.
bool inside(const TechRect &cut, const TechRect &layer) {
  return cut.x1 >= layer.x1 && cut.y1 >= layer.y1 && cut.x2 <= layer.x2 && cut.y2 <= layer.y2;
}

// The layer argument is a layer id; comparing it with the id behind lower_index decides which of
// the two rectangles is printed.
void report_exceeds(const TechVia &via, int cut_layer, int layer, int fatal) {
  char b[4][64];
  int level = fatal ? YMSG_ERROR : YMSG_WARNING;
  const TechRect &r = layer == techG->layer_of_index[via.lower_index] ? via.lower : via.upper;
  Ymessage_print2(level, "tech_check_via_properties", "Cut layer:%s of via:%s exceeds routing layer:%s\n",
                  Yreadpar_id2layer(cut_layer), via.name, Yreadpar_id2layer(layer));
  Ymessage_print2(level, nullptr, " cut geometry:(%s %s) (%s %s)\n", user(b[0], via.cut.x1),
                  user(b[1], via.cut.y1), user(b[2], via.cut.x2), user(b[3], via.cut.y2));
  Ymessage_print2(level, nullptr, " layer geometry:(%s %s) (%s %s)\n\n", user(b[0], r.x1),
                  user(b[1], r.y1), user(b[2], r.x2), user(b[3], r.y2));
}

void check_width(const TechVia &via, const TechRect &r, int index) {
  double w = techG->width[index];
  if (r.x2 - r.x1 >= w && r.y2 - r.y1 >= w) return;
  char b[5][64];
  Ymessage_print2(YMSG_WARNING, "tech_check_via_properties",
                  "Via layer:%s of via:%s violates minimum width of routing layer.\n",
                  Yreadpar_id2layer(techG->layer_of_index[index]), via.name);
  Ymessage_print2(YMSG_WARNING, nullptr, " layer geometry:(%s %s) (%s %s) minimum layer width:%s\n\n",
                  user(b[0], r.x1), user(b[1], r.y1), user(b[2], r.x2), user(b[3], r.y2),
                  user(b[4], w));
}

// Checks one axis. A cut centred on the origin passes, and so does an off-centre cut whose
// enclosures are balanced on both layers. A cut from -50 to 70 sums to 20 and is reported, unless
// the enclosure pairs each sum to about zero, such as -20 and 20.
void check_symmetry(const TechVia &via, double c1, double c2, double l1, double l2, double u1,
                    double u2, char axis) {
  if (std::fabs(c1 + c2) < 1e-5) return;
  if (std::fabs(l1 + l2) < 1e-5 && std::fabs(u1 + u2) < 1e-5) return;
  char b[2][64];
  Ymessage_print2(YMSG_WARNING, "tech_check_via_properties",
                  "cut layer is not symmetrical around the %c-center [%s,%s].\n", axis, user(b[0], c1),
                  user(b[1], c2));
  Ymessage_print2(YMSG_WARNING, nullptr, "Please verify data for via: %s. ", via.name);
  Ymessage_print2(YMSG_WARNING, nullptr, "Some samenet rules may not work properly.\n\n");
}

// Fills in the enclosures and flags of one via and reports doubtful geometry. A pseudo via only
// gets its flag and leaves early, so its enclosures stay zero. The enclosures must be set before
// the symmetry checks, which read them.
void check_via_properties(TechVia &via, int cut_layer, int fatal) {
  if (Yreadpar_via_pseudo(via.name, -1) > 0) {
    via.flags |= TECHVIA_PSEUDO;
    return;
  }
  int lower_layer = techG->layer_of_index[via.lower_index];
  int upper_layer = techG->layer_of_index[via.upper_index];
  if (!inside(via.cut, via.lower)) report_exceeds(via, cut_layer, lower_layer, fatal);
  via.lower_enclosure = minus(via.lower, via.cut);
  if (!inside(via.cut, via.upper)) report_exceeds(via, cut_layer, upper_layer, fatal);
  via.upper_enclosure = minus(via.upper, via.cut);
  check_width(via, via.lower, via.lower_index);
  check_width(via, via.upper, via.upper_index);
  const TechRect &l = via.lower_enclosure, &u = via.upper_enclosure;
  check_symmetry(via, via.cut.x1, via.cut.x2, l.x1, l.x2, u.x1, u.x2, 'x');
  check_symmetry(via, via.cut.y1, via.cut.y2, l.y1, l.y2, u.y1, u.y2, 'y');
  if (Yreadpar_via_default(via.name, -1) <= 0) {
    via.flags = (via.flags & ~TECHVIA_DEFAULT_CLEARED) | TECHVIA_NOT_DEFAULT;
    via.flags2 |= TECHVIA2_NOT_DEFAULT;
  }
  if (Yreadpar_via_topofstackonly(via.name, -1) > 0) {
    via.flags |= TECHVIA_TOP_OF_STACK_ONLY;
    techG->top_of_stack_only = 1;
  } else {
    via.flags &= ~TECHVIA_TOP_OF_STACK_ONLY;
  }
}

// The count is raised first and then serves as the new upper bound, so the via lands in the last
// slot. The list is held by reference because the reallocation may move it.
void add_cut_via(int cut_index, TechVia *via) {
  int n = ++techG->cut_via_count[cut_index];
  TechVia **&list = techG->cut_vias[cut_index];
  list = static_cast<TechVia **>(list ? Yvector_realloc(list, 1, n, sizeof(TechVia *))
                                      : Yvector_calloc(1, n, sizeof(TechVia *)));
  list[n] = via;
}

// Makes a record for each via whose two layers are known, numbered without gaps, so ids can fall
// behind the rule store's via numbers. A via dropped by a later test keeps its record, but the
// fields not yet reached stay zero. Needs the layer numbering and the widths to be in place.
void tech_process_vias(int fatal) {
  // The table has r + 1 rows and columns so that 1-based indices fit directly: with r = 3 the pair
  // (1, 2) is entry 1 * 4 + 2 = 6.
  int r = techG->num_routing;
  // Pairs of routing layers already served by a default via.
  std::vector<char> default_seen((r + 1) * (r + 1), 0);
  int records = 0;
  int verbose = Yreadpar_verbose(-1);
  for (int v = 1; v <= techG->num_vias; v++) {
    const char *name = Yreadpar_viaId2name(v);
    int layer1 = 0, layer2 = 0;
    if (!name || !_Yreadpar_vianame2layers(name, &layer1, &layer2, 0) || layer1 <= 0 || layer2 <= 0)
      continue;
    TechVia *via = static_cast<TechVia *>(Ymalloc_calloc(1, sizeof(TechVia)));
    via->id = ++records;
    via->name = name;
    techG->vias[via->id] = via;
    int lower = std::min(layer1, layer2), upper = std::max(layer1, layer2);
    if (!has_type(techG->type[lower], YLAYER_ROUTING) || !has_type(techG->type[upper], YLAYER_ROUTING))
      continue;
    double x1, y1, x2, y2;
    // Verbosity is turned down just for the first geometry request and restored straight after, so
    // the messages further down appear at the user's level.
    Yreadpar_verbose(0);
    const char *rect_layer = Yreadpar_via_geometry(name, &x1, &y1, &x2, &y2, 1);
    Yreadpar_verbose(verbose);
    if (!rect_layer) {
      if (fatal) {
        Ymessage_print2(YMSG_ERROR, "tech_process_vias", "Fatal error");
        Yprogram_exit(1);
      }
      continue;
    }
    TechRect box{};
    bool box_empty = true, have_cut = false;
    int cut_layer = 0;
    // Walks the remaining rectangles of the via. Those on the two routing layers go into box; the
    // first one on another layer becomes the cut and fixes the cut layer. Rectangles on yet other
    // layers are ignored.
    for (; rect_layer; rect_layer = Yreadpar_via_geometry(name, &x1, &y1, &x2, &y2, 0)) {
      TechRect rect{x1, y1, x2, y2};
      int id = _Yreadpar_layer2id(rect_layer, 0);
      if (id == lower || id == upper) {
        (id == lower ? via->lower : via->upper) = rect;
        widen(box, rect, box_empty);
      } else if (!have_cut) {
        have_cut = true;
        via->cut = rect;
        cut_layer = id;
        // The type and index arrays start at 1, so a smaller id must not be looked up; cut_index
        // then stays 0. Registering here, at the first cut rectangle only, lists each via once
        // however many cuts it has.
        if (id >= 1) {
          if (!has_type(techG->type[id], YLAYER_CUT) && Yreadpar_via_pseudo(name, -1) <= 0) {
            Ymessage_print2(YMSG_WARNING, "tech_process_vias", "Via:%s does not have a cut layer.\n", name);
            Ymessage_print2(YMSG_WARNING, nullptr, "        Layer:%s is not defined as a cut layer.\n",
                            rect_layer);
            Ymessage_print2(YMSG_WARNING, nullptr,
                            "        This will cause errors if keepout are defined on this layer.\n\n");
          }
          via->cut_index = techG->index_of_layer[id];
          add_cut_via(via->cut_index, via);
        }
      } else if (id == cut_layer) {
        // The cut already holds its first rectangle, so the union starts as not empty. A via with
        // several cuts ends up with their bounding box.
        bool cut_empty = false;
        widen(via->cut, rect, cut_empty);
      }
    }
    if (!have_cut) {
      Ymessage_print2(YMSG_WARNING, "tech_process_vias",
                      "Fatal via configuration error for via:%s No cut layer specified.\n", name);
      continue;
    }
    via->lower_index = techG->index_of_layer[lower];
    via->upper_index = techG->index_of_layer[upper];
    // Stored in both orders, so a lookup need not sort the pair. A later via on the same pair
    // replaces the entry, whether or not it is a default via.
    techG->pair_cut[via->lower_index][via->upper_index] = via->cut_index;
    techG->pair_cut[via->upper_index][via->lower_index] = via->cut_index;
    char &seen = default_seen[via->lower_index * (r + 1) + via->upper_index];
    // Once a default via has served a pair, non-default vias that follow neither change the sizes
    // nor reach the property checks. A further default via still overrides the earlier one.
    if (Yreadpar_via_default(name, -1) > 0)
      seen = 1;
    else if (seen)
      continue;
    // The longer side of the box around both metal rectangles, cut excluded. Lower
    // (-50,-70)-(50,70) and upper (-60,-50)-(60,50) give a 120 by 140 box, so the size is 140.
    double size = std::max(box.x2 - box.x1, box.y2 - box.y1);
    techG->up_via[via->lower_index] = size;
    techG->down_via[via->upper_index] = size;
    check_via_properties(*via, cut_layer, fatal);
  }
  techG->num_vias = records;
}

// Adds one record for a layer pair at the head of the list of its higher index. The spans are
// copied into an interval set that carries the lower index as data. Spans 10-20 and 30-45 give a
// max_upper of 45.
void add_zones(int layer1, int layer2, const ZoneSpan *spans) {
  int a = techG->index_of_layer[layer1], b = techG->index_of_layer[layer2];
  TechZone *zone = static_cast<TechZone *>(Ymalloc_calloc(1, sizeof(TechZone)));
  zone->upper_index = std::max(a, b);
  zone->lower_index = std::min(a, b);
  zone->zones = Yinterval_init(nullptr, nullptr);
  for (; spans; spans = spans->next) {
    Yinterval_insert2(zone->zones, spans->lower, spans->upper,
                      reinterpret_cast<void *>(static_cast<intptr_t>(zone->lower_index)));
    zone->max_upper = std::max(zone->max_upper, spans->upper);
  }
  // Sized by all layers, because the caller only requires positive ids and not routing layers.
  if (!techG->zones) techG->zones = vec<TechZone *>(techG->num_layers);
  zone->next = techG->zones[zone->upper_index];
  techG->zones[zone->upper_index] = zone;
}

}  // namespace

TechSummary *ICtechno_init(size_t record_size, int fatal) {
  ICtechno_free();
  int n = Yreadpar_numlayers();
  int r = 0;
  for (int k = 1; k <= n; k++)
    if (has_type(Yreadpar_id2type(k), YLAYER_ROUTING)) r++;
  // A caller's larger record is allocated whole; its own fields follow the TechSummary part.
  techG = static_cast<TechSummary *>(Ymalloc_calloc(1, (long)std::max(record_size, sizeof(TechSummary))));
  TechSummary &t = *techG;
  t.num_routing = r;
  t.num_layers = n;
  t.probe_step = 1.0;
  t.direction = vec<int>(r);
  t.marks = vec<int>(r);
  t.index_of_layer = vec<int>(n);
  t.layer_of_index = vec<int>(n);
  t.type = vec<int>(n);
  t.cut_via_count = vec<int>(n);
  t.pair_cut = vec<int *>(r);
  for (int i = 1; i <= r; i++) t.pair_cut[i] = vec<int>(r);
  for (double **d : {&t.width, &t.width2, &t.half_width, &t.spacing, &t.spacing2, &t.half_spacing,
                     &t.pitch, &t.down_via, &t.up_via, &t.half_down_via, &t.half_up_via})
    *d = vec<double>(r);
  t.cut_vias = vec<TechVia **>(n);
  t.hori_list = vec<int>(r);
  t.vert_pos = vec<int>(r);
  t.vert_list = vec<int>(r);
  t.hori_pos = vec<int>(r);

  // Three passes hand out the indices. For ids 1 other, 2 routing, 3 cut, 4 routing, the routing
  // layers 2 and 4 get 1 and 2, cut layer 3 gets 3 and layer 1 gets 4. A layer with both routing
  // and cut bits counts as routing.
  int next = 0;
  auto number = [&](int k) {
    t.index_of_layer[k] = ++next;
    t.layer_of_index[next] = k;
  };
  for (int k = 1; k <= n; k++) {
    t.type[k] = Yreadpar_id2type(k);
    if (!has_type(t.type[k], YLAYER_ROUTING)) continue;
    number(k);
    int i = next;
    // Each list and its position vector are inverses, so both must be updated together. An
    // orthogonal layer enters both lists, direction 0 enters neither, and any unlisted value is
    // treated as vertical.
    switch (Yreadpar_idlayer_direction(k)) {
      case 0:
        t.direction[i] = 0;
        break;
      case YDIR_HORIZONTAL:
        t.direction[i] = 1;
        t.hori_list[++t.num_horizontal] = i;
        t.hori_pos[i] = t.num_horizontal;
        break;
      case YDIR_ORTHOGONAL:
        t.direction[i] = 3;
        t.hori_list[++t.num_horizontal] = i;
        t.hori_pos[i] = t.num_horizontal;
        t.vert_list[++t.num_vertical] = i;
        t.vert_pos[i] = t.num_vertical;
        break;
      default:
        t.direction[i] = 2;
        t.vert_list[++t.num_vertical] = i;
        t.vert_pos[i] = t.num_vertical;
        break;
    }
  }
  for (int k = 1; k <= n; k++)
    if (!has_type(t.type[k], YLAYER_ROUTING) && has_type(t.type[k], YLAYER_CUT)) number(k);
  for (int k = 1; k <= n; k++)
    if (!t.index_of_layer[k]) number(k);

  t.num_vias = Yreadpar_numvias();
  if (t.num_vias == 0 && r > 1) {
    Ymessage_print2(fatal ? YMSG_ERROR : YMSG_WARNING, "ICtechno_init",
                    "No vias found and number of routing layers > 1.\n");
    if (fatal) fatal_exit();
  }

  for (int i = 1; i <= r; i++) {
    const char *name = Yreadpar_id2layer(t.layer_of_index[i]);
    t.width[i] = t.width2[i] = Yreadpar_width(name);
    t.spacing[i] = t.spacing2[i] = Yreadpar_spacing(name, name);
    t.pitch[i] = Yreadpar_pitch(name);
    t.half_width[i] = t.width[i] / 2;
    t.half_spacing[i] = t.spacing[i] / 2;
    double area = _Yreadpar_minarea(name, 0);
    if (area > 0) {
      // Created at the first positive area, so null tells readers that no routing layer has one;
      // layers without an area then read 0.
      if (!t.min_area) t.min_area = vec<double>(r);
      t.min_area[i] = area;
    }
  }

  t.vias = vec<TechVia *>(t.num_vias);
  if (t.num_vias > 0) tech_process_vias(fatal);
  // Has to follow the via pass, which sets the full sizes. A layer with no via on one side keeps 0
  // there.
  for (int i = 1; i <= r; i++) {
    t.half_down_via[i] = t.down_via[i] / 2;
    t.half_up_via[i] = t.up_via[i] / 2;
  }

  int id1, id2;
  char kind;
  // The last argument is 1 to start the walk and 0 to continue it; a zero kind ends it. Only 'z'
  // rules carry the span list that add_zones expects.
  for (void *rule = Yreadpar_design_rules(&id1, &id2, &kind, 1); kind;
       rule = Yreadpar_design_rules(&id1, &id2, &kind, 0))
    if (kind == 'z' && id1 > 0 && id2 > 0) add_zones(id1, id2, static_cast<ZoneSpan *>(rule));

  const char *grid = Yscale_manufacturing_grid(nullptr);
  // The grid text is in user units: "0.005" at a scale of 1000 becomes 5.
  t.mgrid = grid ? Yscale_in(atof(grid)) : 0.0;
  return techG;
}

// Nested storage goes before the vectors that point to it, and the counts are read before the
// record itself is released. The cut lists share their vias with the vias vector, so the vias are
// freed only through the latter. Names belong to the rule store and are left alone.
void ICtechno_free() {
  if (!techG) return;
  TechSummary &t = *techG;
  for (int i = 1; t.pair_cut && i <= t.num_routing; i++) vec_free(t.pair_cut[i]);
  vec_free(t.pair_cut);
  for (int k = 1; t.cut_vias && k <= t.num_layers; k++) vec_free(t.cut_vias[k]);
  vec_free(t.cut_vias);
  for (int v = 1; t.vias && v <= t.num_vias; v++) Ymalloc_free(t.vias[v]);
  vec_free(t.vias);
  for (int k = 1; t.zones && k <= t.num_layers; k++)
    while (TechZone *zone = t.zones[k]) {
      t.zones[k] = zone->next;
      Yinterval_free(zone->zones, nullptr, nullptr);
      Ymalloc_free(zone);
    }
  vec_free(t.zones);
  for (int **v : {&t.direction, &t.marks, &t.index_of_layer, &t.layer_of_index, &t.type,
                  &t.cut_via_count, &t.hori_list, &t.vert_pos, &t.vert_list, &t.hori_pos})
    vec_free(*v);
  for (double **d : {&t.width, &t.width2, &t.half_width, &t.spacing, &t.spacing2, &t.half_spacing,
                     &t.pitch, &t.min_area, &t.down_via, &t.up_via, &t.half_down_via, &t.half_up_via})
    vec_free(*d);
  Ymalloc_free(techG);
  techG = nullptr;
}

// Both arguments are routing indices, and other is used only to choose the side, so any higher
// index gives the same upward value.
double ICtechno_via_w2(int index, int other) {
  return index < other ? techG->half_up_via[index] : techG->half_down_via[index];
}

// With half sizes 70 up and 60 down and a half width of 75, the answer is 70, or 75 when
// with_width is set.
double ICtechno_max_via_w2(int index, int with_width) {
  double w = std::max(techG->half_up_via[index], techG->half_down_via[index]);
  return with_width ? std::max(w, techG->half_width[index]) : w;
}
