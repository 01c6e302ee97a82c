// Where a vertical connection can leave a side: the blockages of each
// vertical graph layer in the vtemp planes, the free x-spans of each side
// and, for each side pin, the spans it can reach (its slot candidates).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "channel.h"
#include "pins.h"
#include "yarray.h"
#include "yinterval.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "yrbtree.h"
#include "yscale.h"

double preroute_ycenterG = 0;
int preroute_align_layerG = 0;

namespace {

constexpr double kEqual = 0.00001;
constexpr double kTiny = 0.000001;
constexpr int kMaxGrowth = 11;

struct SideBoxes {
  YRECT top{}, bottom{};
  bool bottom_valid = false;
};

// The prerouted cell is one side above every pin: the cut line goes far down.
SideBoxes side_boxes(YINST *instance) {
  SideBoxes b;
  if (instance) {
    Ystructure_inst_boundary(instance, &b.top.x1, &b.top.y1, &b.top.x2, &b.top.y2);
    cut_lineG = -YTILE_MAX;
  } else {
    top_row_position(&b.top.x1, &b.top.y1, &b.top.x2, &b.top.y2);
    b.bottom_valid = bot_row_position(&b.bottom.x1, &b.bottom.y1, &b.bottom.x2, &b.bottom.y2) != 0;
  }
  return b;
}

// A blockage reaches over the whole height of the row on its side.
void stretch(YRECT *r, const SideBoxes &b) {
  const YRECT &box = r->y1 >= cut_lineG || !b.bottom_valid ? b.top : b.bottom;
  r->y1 = std::min(r->y1, box.y1);
  r->y2 = std::max(r->y2, box.y2);
}

bool overlap(const YRECT &a, const YRECT &b, YRECT *out) {
  *out = {std::max(a.x1, b.x1), std::max(a.y1, b.y1), std::min(a.x2, b.x2), std::min(a.y2, b.y2)};
  return out->x2 > out->x1 && out->y2 > out->y1;
}

// A vtemp tile's rectangle in the caller's coordinates (the planes store x and y exchanged).
YRECT vtemp_rect(YTILE *t) {
  YRECT s;
  Ytile_rect(t, &s);
  return {s.y1, s.x1, s.y2, s.x2};
}
YRECT vtemp_area(const YRECT &r) { return {r.y1, r.x1, r.y2, r.x2}; }

// What the vtemp planes are painted with, in painting order per layer:
// every obstacle of the real plane, then every pin tile, net by net.  Later
// paints cover earlier ones.  Re-painting only the areas of one pin from
// this list gives the same planes as painting everything again.
class TempPaints {
 public:
  explicit TempPaints(YINST *instance) : boxes_(side_boxes(instance)) {
    RouterTech *t = router_tech();
    layers_.resize(static_cast<size_t>(t->nvertical) + 1);
    for (int i = 1; i <= t->nvertical; i++) collect_layer(i, t->vertical_layers[i]);
  }
  ~TempPaints() {
    for (Layer &l : layers_)
      if (l.index) Yinterval_free(l.index, nullptr, nullptr);
  }
  TempPaints(const TempPaints &) = delete;
  TempPaints &operator=(const TempPaints &) = delete;

  void paint_all(YGPIN *examined) {
    for (Layer &l : layers_) {
      if (!l.layer) continue;
      Ytile_empty(vtmp_tilesG[l.layer]);
      for (Paint &p : l.paints) paint(l.layer, p, p.pin && p.pin == examined ? p.plain : p.grown);
    }
  }
  // The planes as painted with `examined` (null: none) entered plain,
  // re-painted only where `pin`'s grown tiles lie.
  void repaint(YGPIN *pin, YGPIN *examined) {
    auto found = by_pin_.find(pin);
    if (found == by_pin_.end()) return;
    std::vector<YRECT> areas;
    std::vector<long> hits;
    for (size_t i = 1; i < layers_.size(); i++) {
      Layer &l = layers_[i];
      areas.clear();
      for (auto [pos, k] : found->second)
        if (pos == i) areas.push_back(l.paints[static_cast<size_t>(k)].grown);
      if (areas.empty()) continue;
      hits.clear();
      for (YRECT &a : areas) {
        tile_create(PLANE_VTEMP, l.layer, &a, 0, 0);
        double lo, hi;
        for (void *d = Yinterval_intersects2(l.index, a.x1, a.x2, 1, 3, &lo, &hi); d;
             d = Yinterval_intersects2(l.index, a.x1, a.x2, 0, 3, &lo, &hi))
          hits.push_back(reinterpret_cast<intptr_t>(d) - 1);
      }
      std::sort(hits.begin(), hits.end());
      hits.erase(std::unique(hits.begin(), hits.end()), hits.end());
      for (long k : hits) {
        Paint &p = l.paints[static_cast<size_t>(k)];
        const YRECT &r = p.pin && p.pin == examined ? p.plain : p.grown;
        YRECT piece;
        for (const YRECT &a : areas)
          if (overlap(r, a, &piece)) paint(l.layer, p, piece);
      }
    }
  }

 private:
  struct Paint {
    YRECT plain, grown;
    TILEDATA *data;
    YGPIN *pin;  // null for an obstacle
  };
  struct Layer {
    int layer = 0;
    std::vector<Paint> paints;
    YINTERVAL *index = nullptr;  // x-ranges of the grown rectangles; data: paint index + 1
  };

  static void paint(int layer, const Paint &p, YRECT r) { tile_create(PLANE_VTEMP, layer, &r, p.data->net, p.data->flags); }

  void add(Layer &l, size_t pos, const YRECT &plain, YRECT grown, TILEDATA *data, YGPIN *pin, bool stretched) {
    if (stretched) stretch(&grown, boxes_);
    l.paints.push_back({plain, grown, data, pin});
    long k = static_cast<long>(l.paints.size()) - 1;
    Yinterval_insert2(l.index, grown.x1, grown.x2, reinterpret_cast<void *>(static_cast<intptr_t>(k + 1)));
    if (pin) by_pin_[pin].push_back({pos, k});
  }

  void collect_layer(int pos, int layer) {
    Layer &l = layers_[static_cast<size_t>(pos)];
    l.layer = layer;
    l.index = Yinterval_init(nullptr, nullptr);
    YTILEPLANE *real = rtilesG[layer];
    YRECT all = {-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX};
    for (YTILE *t = Ytile_enumerate(real, &all, nullptr); t; t = Ytile_enumerate(real, &all, t)) {
      auto *d = static_cast<TILEDATA *>(t->data);
      if (!d || (d->flags & TD_PIN)) continue;
      YRECT plain, grown;
      Ytile_rect_orient(real, t, &plain);
      tile_bloat(t, &grown);
      add(l, static_cast<size_t>(pos), plain, grown, d, nullptr, d->flags != TD_KEEPIN);
    }
    for (int n = 1; n <= numnetsG; n++) {
      for (YGPIN *p = netarrayG[n]->pins; p; p = p->netnext) {
        RouterGpin *g = rpin(p);
        for (int i = 1; i <= g->ntiles; i++) {
          PinTile &pt = g->tiles[i];
          if (pt.data->layer != layer) continue;
          YTILE *under = tile_get(PLANE_REAL, layer, &pt.rect, pt.data);
          if (!under) {
            Ymessage_print2(YMSG_ERROR, "bloat_temp_tiles", "Couldn't bloat geometry on net:%d\n", n);
            continue;
          }
          YRECT plain, grown;
          Ytile_rect_orient(real, under, &plain);
          tile_bloat(under, &grown);
          add(l, static_cast<size_t>(pos), plain, grown, pt.data, p, true);
        }
      }
    }
  }

  SideBoxes boxes_;
  std::vector<Layer> layers_;  // by vertical-layer position
  std::unordered_map<YGPIN *, std::vector<std::pair<size_t, long>>> by_pin_;  // (position, paint)
};

double pin_left(const YGPIN *p) {
  const RouterGpin *g = rpin(const_cast<YGPIN *>(p));
  double x = YTILE_MAX;
  for (int i = 1; i <= g->ntiles; i++) x = std::min(x, g->tiles[i].rect.x1);
  return x;
}

bool on_side(const PinTile &t, int top) { return (t.rect.y1 >= cut_lineG) == (top != 0); }

void free_place(VPINPLACE *place) {
  if (!place) return;
  if (place->cand) Yvector_free(place->cand, 1, sizeof(FREESPAN));
  Ymalloc_free(place);
}

VPINPLACE *new_place(int ncand) {
  auto *place = YCALLOC(1, VPINPLACE);
  place->ncand = ncand;
  place->current = 1;
  place->cand = YVECTOR_CALLOC(1, ncand, FREESPAN);
  return place;
}

std::string user_units(double v) {
  char buffer[64];
  return Yscale_out_string(buffer, v, 0);
}

void print_corners(const char *lead, const YRECT &r, const char *tail) {
  Ymessage_print2(YMSG_IMMEDIATE, nullptr, "%s(%s %s) (%s %s)%s\n", lead, user_units(r.x1).c_str(),
                  user_units(r.y1).c_str(), user_units(r.x2).c_str(), user_units(r.y2).c_str(), tail);
}

FREESPAN *new_span(double lo, double hi, YGPIN *pin, int layer) {
  auto *s = YMALLOC(1, FREESPAN);
  *s = {lo, hi, pin, layer};
  return s;
}

// The free tiles across the edge of `r` at height y (just below its bottom,
// or its top) over r's x-range that the test accepts.
template <class Accept>
std::vector<YRECT> free_neighbours(YTILEPLANE *plane, const YRECT &r, double y, Accept accept) {
  std::vector<YRECT> out;
  YRECT area = vtemp_area({r.x1, y, r.x2, y});
  for (YTILE *t = Ytile_enumerate(plane, &area, nullptr); t; t = Ytile_enumerate(plane, &area, t)) {
    if (t->data) continue;
    YRECT f = vtemp_rect(t);
    if (f.x2 > r.x1 && f.x1 < r.x2 && accept(f)) out.push_back(f);
  }
  return out;
}

}  // namespace

ROUTERPIN *routing_record(YGPIN *p) {
  RouterGpin *g = rpin(p);
  if (!g->router) {
    g->router = YCALLOC(1, ROUTERPIN);
    g->router->pin = p;
  }
  return g->router;
}

void bloat_temp_tiles(YGPIN *pin, YINST *instance) { TempPaints(instance).paint_all(pin); }

int compare_pin_left(const void *a, const void *b) {
  double l = pin_left(*static_cast<YGPIN *const *>(a)), r = pin_left(*static_cast<YGPIN *const *>(b));
  if (std::fabs(l - r) < kEqual) return 0;
  return l < r ? -1 : 1;
}

YGPIN **collect_side_pins(VPINSIDE *side, int top) {
  std::vector<YGPIN *> list;
  bool cell = (rmodeG & RMODE_MODEL_PREROUTE) != 0;
  for (int n = 1; n <= numnetsG; n++) {
    if (net_global(n) || !(rnet(n)->npins > 1 || cell)) continue;
    for (YGPIN *p = netarrayG[n]->pins; p; p = p->netnext) {
      ROUTERPIN *r = routing_record(p);
      if (!p->inst || !p->inst->model) continue;
      if (base_model_type(p->inst->model) > 64) {
        fixed_virtual_pin(p);
        continue;
      }
      RouterGpin *g = rpin(p);
      bool listed = false;
      for (int i = 1; i <= g->ntiles && !listed; i++) listed = on_side(g->tiles[i], top);
      if (!listed) continue;
      free_place(r->place);
      r->place = nullptr;
      list.push_back(p);
    }
  }
  Yquicksort(list.data(), static_cast<long>(list.size()), sizeof(YGPIN *), compare_pin_left);
  side->npins = static_cast<int>(list.size());
  YGPIN **pins = YVECTOR_MALLOC(1, std::max(side->npins, 1), YGPIN *);
  std::copy(list.begin(), list.end(), pins + 1);
  return pins;
}

// A pin without any routing tile gets no virtual pin: an assigned virtual
// pin must have an access tile.
void fixed_virtual_pin(YGPIN *pin) {
  ROUTERPIN *r = routing_record(pin);
  if (r->vpin) return;
  RouterGpin *g = rpin(pin);
  RouterTech *t = router_tech();
  PinTile *tile = nullptr;
  for (int i = 1; i <= g->ntiles && !tile; i++)
    if (t->vertical_pos[g->tiles[i].data->layer]) tile = &g->tiles[i];
  if (!tile && g->ntiles >= 1) tile = &g->tiles[1];
  if (!tile) return;
  int layer = tile->data->layer;
  free_place(r->place);
  r->place = new_place(1);
  r->place->cand[1] = {tile->rect.x1, tile->rect.x2, pin, layer};
  auto *v = YCALLOC(1, VIRTUALPIN);
  v->pin = pin;
  v->assigned = 1;
  v->tile = tile;
  v->x1 = tile->rect.x1, v->y1 = tile->rect.y1, v->x2 = tile->rect.x2, v->y2 = tile->rect.y2;
  // The access point is the tile's centre (the router pin takes its x from here).
  v->x = (v->x1 + v->x2) / 2, v->y = (v->y1 + v->y2) / 2;
  v->layer = layer;
  r->vpin = v;
}

YINTERVAL *free_intervals(int layer, YRECT *box) {
  YINTERVAL *tree = Yinterval_init(nullptr, nullptr);
  bool cell = (rmodeG & RMODE_MODEL_PREROUTE) != 0;
  if (vmodeG & VMODE_MAX_AREA) {
    if (cell) print_corners("", *box, " forced");
    Yinterval_insert2(tree, box->x1, box->x2, new_span(box->x1, box->x2, nullptr, layer));
    return tree;
  }
  YTILEPLANE *plane = vtmp_tilesG[layer];
  YRECT area = vtemp_area(*box);
  for (YTILE *t = Ytile_enumerate(plane, &area, nullptr); t; t = Ytile_enumerate(plane, &area, t)) {
    if (t->data) continue;
    YRECT f = vtemp_rect(t), c;
    if (!overlap(f, *box, &c)) continue;
    bool span = std::fabs(c.y1 - box->y1) < kEqual && std::fabs(c.y2 - box->y2) < kEqual;
    if (cell) print_corners(span ? " * " : "", c, "");
    if (span) Yinterval_insert2(tree, c.x1, c.x2, new_span(c.x1, c.x2, nullptr, layer));
  }
  return tree;
}

void find_free_area(VPINSIDE *top_side, VPINSIDE *bottom_side) {
  RouterTech *t = router_tech();
  bool cell = (rmodeG & RMODE_MODEL_PREROUTE) != 0;
  SideBoxes boxes = side_boxes(top_side->inst);
  for (VPINSIDE *s : {top_side, bottom_side})
    if (s && !s->layer_free) s->layer_free = YVECTOR_CALLOC(1, std::max(t->nvertical, 1), YINTERVAL *);
  for (int i = 1; i <= t->nvertical; i++) {
    int l = t->vertical_layers[i];
    Ymessage_print2(YMSG_IMMEDIATE, nullptr, cell ? "\nFree area on layer:%s\n" : "\nFree top area on layer:%s\n",
                    router_layer_name(l));
    double s48 = common_spacing(l, 0, 48), s16 = common_spacing(l, 0, 16), w = t->half_width[l];
    double h = std::max(s48 + w, (via_half_width_min(l) + s16 + w) / 2);
    YRECT box = {boxes.top.x1 + h, boxes.top.y1, boxes.top.x2 - h, boxes.top.y2};
    top_side->layer_free[i] = free_intervals(l, &box);
    if (!bottom_side) continue;
    Ymessage_print2(YMSG_IMMEDIATE, nullptr, "\nFree bottom area on layer:%s\n", router_layer_name(l));
    box = {boxes.bottom.x1 + s48, boxes.bottom.y1, boxes.bottom.x2 - s48, boxes.bottom.y2};
    bottom_side->layer_free[i] = free_intervals(l, &box);
  }
}

void grow_pin_rect(int net, int layer, int steps, YRECT *rect) {
  RouterTech *t = router_tech();
  double width = net >= 1 && net <= numnetsG && (netarrayG[net]->flags & NETF_OWN_WIDTH) ? special_net_width(net, layer)
                                                                                       : t->width[layer];
  double s[4] = {0, 0, 0, 0};  // left, below, right, above
  spacing_table_rect(rect, layer, net, s, 0);
  auto move = [&](double spacing) { return (2 * spacing + width) * steps / 2 - t->eps; };
  double left = move(s[0]), below = move(s[1]), right = move(s[2]), above = move(s[3]);
  rect->x1 -= left, rect->y1 -= below, rect->x2 += right, rect->y2 += above;
}

int find_pin_slots(YGPIN *pin, YINTERVAL *merged, YRECT *box, YRBTREE *candidates, int steps, int top) {
  RouterTech *t = router_tech();
  RouterGpin *g = rpin(pin);
  for (int i = 1; i <= t->nvertical; i++) {
    int l = t->vertical_layers[i];
    for (int k = 1; k <= g->ntiles; k++) {
      PinTile &pt = g->tiles[k];
      if (!on_side(pt, top)) break;
      YRECT grown = pt.rect;
      grow_pin_rect(pin->net, l, steps, &grown);
      double lo, hi;
      for (void *d = Yinterval_intersects2(merged, grown.x1, grown.x2, 1, 1, &lo, &hi); d;
           d = Yinterval_intersects2(merged, grown.x1, grown.x2, 0, 1, &lo, &hi))
        Yrbtree_insert(candidates, d);
      if (pt.data->layer != l) continue;
      YTILE *own = tile_get(PLANE_VTEMP, l, &pt.rect, pt.data);
      if (!own) continue;
      YRECT r = vtemp_rect(own);
      YTILEPLANE *plane = vtmp_tilesG[l];
      auto below = free_neighbours(plane, r, r.y1 - kTiny, [&](const YRECT &f) { return f.y1 <= box->y1 + kEqual; });
      auto above = free_neighbours(plane, r, r.y2, [&](const YRECT &f) { return f.y2 >= box->y2 - kEqual; });
      // Several free tiles may lie across an edge: every overlapping pair escapes.
      for (const YRECT &b : below)
        for (const YRECT &a : above) {
          double slo = std::max(a.x1, b.x1), shi = std::min(a.x2, b.x2);
          if (shi <= slo) continue;
          FREESPAN *s = new_span(slo, shi, pin, l);
          if (!Yrbtree_insert(candidates, s)) Ymalloc_free(s);
        }
    }
  }
  return Yrbtree_size(candidates);
}

void init_free_space(VPINSIDE *side, int top) {
  RouterTech *t = router_tech();
  side->free = Yinterval_init(nullptr, nullptr);
  if (side->layer_free) {
    for (int i = 1; i <= t->nvertical; i++) {
      YINTERVAL *tree = side->layer_free[i];
      if (!tree) continue;
      double lo, hi;
      for (void *d = Yinterval_enumerate2(tree, 1, &lo, &hi); d; d = Yinterval_enumerate2(tree, 0, &lo, &hi))
        Yinterval_insert2(side->free, lo, hi, d);
      Yinterval_free(tree, nullptr, nullptr);
    }
    Yvector_free(side->layer_free, 1, sizeof(YINTERVAL *));
    side->layer_free = nullptr;
  }
  YRECT box;
  if (!top)
    bot_row_position(&box.x1, &box.y1, &box.x2, &box.y2);
  else if (side->inst)
    Ystructure_inst_boundary(side->inst, &box.x1, &box.y1, &box.x2, &box.y2);
  else
    top_row_position(&box.x1, &box.y1, &box.x2, &box.y2);

  // Each pin is examined with its own tiles entered plain; only its own
  // areas of the planes are painted again, before and after.
  TempPaints paints(side->inst);
  paints.paint_all(nullptr);
  YRBTREE *found = Yrbtree_init(compare_free_intervals);
  Yrbtree_unique(found, 1);
  auto release = [](void *d) {
    if (static_cast<FREESPAN *>(d)->pin) Ymalloc_free(d);
  };
  for (int i = 1; i <= side->npins; i++) {
    YGPIN *p = side->pins[i];
    paints.repaint(p, p);
    int n = 0;
    for (int k = 1; k <= kMaxGrowth && n == 0; k++) {
      Yrbtree_empty(found, release);
      n = find_pin_slots(p, side->free, &box, found, k, top);
    }
    if (n == 0) {
      Ymessage_print2(YMSG_WARNING, "init_free_space", "No space for pin on net:%d\n", p->net);
    } else {
      VPINPLACE *place = new_place(n);
      int j = 0;
      for (void *d = Yrbtree_enumerate(found, 1); d; d = Yrbtree_enumerate(found, 0))
        place->cand[++j] = *static_cast<FREESPAN *>(d);
      router_pin(p)->place = place;
    }
    Yrbtree_empty(found, release);
    if (i < side->npins) paints.repaint(p, nullptr);
  }
  Yrbtree_free(found);

  side->ycenter = (box.y1 + box.y2) / 2;
  if (vmodeG & VMODE_YCENTER) {
    if (preroute_ycenterG > box.y1 && preroute_ycenterG < box.y2)
      side->ycenter = preroute_ycenterG;
    else
      Ymessage_print(YMSG_ERROR, "init_free_space", "Prerouting ycenter is outside cell boundary.\n");
  }
  side->x1 = box.x1, side->y1 = box.y1, side->x2 = box.x2, side->y2 = box.y2;
}
