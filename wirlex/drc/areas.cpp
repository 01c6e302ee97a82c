// The area rules of the routing layers: every connected piece of metal at
// least the layer's minimum area, and every hole the metal encloses at
// least its minimum enclosed area.
#include <deque>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "checks.h"
#include "ymessage.h"
#include "yrules.h"
#include "yscale.h"

using namespace verify_detail;

namespace {

// Runs two separate checks over the tile planes. For the minimum area, minarea_layer joins tiles
// that share sides into Pieces, sums each piece at its root and reports the small ones. For
// enclosed areas, enclosed_rule picks small space tiles, asks hole_start whether one can begin a
// hole and lets closed_hole flood outward from it. Findings go to the store if one is given,
// otherwise to printed messages, and the two verify functions add up the 0 or 1 returned for each
// layer or rule.
std::string area_text(double a) {
  char buffer[64];
  return Yscale_out_area(buffer, a, 0);
}

// The mask covers two bits that are compared together, so testing for a single set bit would not
// be equivalent.
bool virtual_channel() { return (rmodeG & 0xc000) == RMODE_VIRTUAL_CHANNEL; }

// Calls fn(neighbour, rectangle) for the tiles sharing a side with `r`.
template <typename F>
void for_side_neighbours(YTILEPLANE *plane, const YRECT &r, F fn) {
  // Widening by eps brings in tiles that merely touch r; the side test then drops those meeting it
  // at a corner. A false from fn ends the walk.
  const double eps = router_tech()->eps;
  for_tiles(plane, {r.x1 - eps, r.y1 - eps, r.x2 + eps, r.y2 + eps}, [&](YTILE *n, const YRECT &nr) {
    const bool side = (nr.x1 < r.x2 && nr.x2 > r.x1) || (nr.y1 < r.y2 && nr.y2 > r.y1);
    return !side || fn(n, nr);
  });
}

double area_of(const YRECT &r) { return (r.x2 - r.x1) * (r.y2 - r.y1); }

// The pieces of metal of one layer: tiles with a net joined across sides.
struct Pieces {
  struct Element {
    YTILE *tile;
    YRECT rect;
    int parent;
  };
  std::vector<Element> elements;
  std::unordered_map<YTILE *, int> index;

  int find(int e) {
    while (elements[e].parent != e) e = elements[e].parent = elements[elements[e].parent].parent;
    return e;
  }
  void join(int a, int b) {
    a = find(a), b = find(b);
    if (a != b) elements[a > b ? a : b].parent = a > b ? b : a;  // the first tile found stays the root
  }
};

// Tiles without a net stay out, a net of 0 admits the others, and in virtual channel mode feed
// tiles are ignored.
bool takes_part(YTILE *t, int net) {
  TILEDATA *d = data_of(t);
  return d && d->net && (!net || d->net == net) && !(virtual_channel() && (d->flags & TD_FEED));
}

int minarea_layer(YTILEPLANE *plane, int layer, double minimum, drc_database *store, NetSet *nets, int net) {
  Pieces p;
  for_tiles(plane, kWholePlane, [&](YTILE *t, const YRECT &r) {
    if (takes_part(t, net)) {
      p.index[t] = static_cast<int>(p.elements.size());
      p.elements.push_back({t, r, static_cast<int>(p.elements.size())});
    }
    return true;
  });
  // Indexing is complete before joining starts, so neighbours walked later are found too. Nets are
  // not compared: tiles of different nets that share a side form one piece.
  for (size_t e = 0; e < p.elements.size(); e++)
    for_side_neighbours(plane, p.elements[e].rect, [&](YTILE *n, const YRECT &) {
      auto it = p.index.find(n);
      if (it != p.index.end()) p.join(static_cast<int>(e), it->second);
      return true;
    });
  struct Sum {
    double area = 0;
    bool pins_only = true;
  };
  std::unordered_map<int, Sum> sums;
  for (size_t e = 0; e < p.elements.size(); e++) {
    Sum &s = sums[p.find(static_cast<int>(e))];
    s.area += area_of(p.elements[e].rect);
    s.pins_only &= (data_of(p.elements[e].tile)->flags & TD_PIN) != 0;
  }
  int found = 0;
  for (size_t e = 0; e < p.elements.size(); e++) {
    if (p.find(static_cast<int>(e)) != static_cast<int>(e)) continue;
    const Sum &s = sums[static_cast<int>(e)];
    // An area equal to the minimum passes. A piece made up wholly of pin tiles is reported just
    // when pin_errors() asks for it.
    if (s.area >= minimum || (s.pins_only && !pin_errors())) continue;
    found = 1;
    TILEDATA *d = data_of(p.elements[e].tile);
    const YRECT &r = p.elements[e].rect;
    verify_add_net(nets, d->net);
    // Without a store, messages are printed only if no net set was passed to collect the offending
    // nets.
    if (store) {
      RouterViolation *v = verify_new_violation(store, VIO_MINAREA);
      v->x1 = r.x1, v->y1 = r.y1, v->x2 = r.x2, v->y2 = r.y2;
      v->data1 = d, v->rlayer1 = layer, v->value = s.area;
      verify_store_add(store, &r, v);
    } else if (!nets) {
      Ymessage_print2(YMSG_ERROR, "verify_minarea", "net:%s (%d) area:%s required:%s layer:%s\n", full_netname(d->net),
                      d->net, area_text(s.area).c_str(), area_text(minimum).c_str(), router_layer_name(layer));
      verify_print_position(r, false);
    }
  }
  return found;
}

bool conducting(const TILEDATA *d) { return (d->flags & 0xff) < 0x40; }
bool at_plane_edge(const YRECT &r) {
  return r.x1 <= -YTILE_MAX || r.y1 <= -YTILE_MAX || r.x2 >= YTILE_MAX || r.y2 >= YTILE_MAX;
}

// The hole's net when the space tile lies under metal along its whole top
// side, else 0 (no start).
int hole_start(YTILEPLANE *plane, const YRECT &r) {
  int net = 0;
  bool start = true;
  for_tiles(plane, {r.x1, r.y2, r.x2, r.y2 + router_tech()->eps}, [&](YTILE *n, const YRECT &) {
    TILEDATA *d = data_of(n);
    // Space or non-conducting data above the tile rules it out, and the false return ends the
    // walk.
    if (!d || !conducting(d)) return start = false;
    net = d->net ? d->net : net;
    return true;
  });
  // Metal without a net gives -1, so the caller can tell it from 0, which means no start.
  return start ? (net ? net : -1) : 0;
}

// The summed area of the space region of `start` when metal closes it
// before it reaches `limit`, else a negative value.
double closed_hole(YTILEPLANE *plane, YTILE *start, const YRECT &r, double limit) {
  std::unordered_set<YTILE *> seen{start};
  std::deque<std::pair<YTILE *, YRECT>> queue{{start, r}};
  double area = 0;
  bool open = false;
  while (!queue.empty() && !open) {
    const YRECT here = queue.front().second;
    queue.pop_front();
    area += area_of(here);
    // Stops early at the plane's edge or once the limit is reached, which bounds the flood: with a
    // limit of 100, tiles of 60 and 50 give -1, while 60 and 30 return 90 if metal closes them in.
    if (at_plane_edge(here) || area >= limit) return -1;
    for_side_neighbours(plane, here, [&](YTILE *n, const YRECT &nr) {
      if (TILEDATA *d = data_of(n)) {
        // Non-conducting data on the border counts as an opening, so the region is not a hole.
        open = !conducting(d);
      } else if (seen.insert(n).second) {
        queue.push_back({n, nr});
      }
      return !open;
    });
  }
  return open ? -1 : area;
}

int enclosed_rule(YTILEPLANE *plane, int layer, const EnclosedAreaEntry *rule, drc_database *store) {
  int found = 0;
  std::vector<std::pair<YTILE *, YRECT>> space;
  for_tiles(plane, kWholePlane, [&](YTILE *t, const YRECT &r) {
    // A space tile that alone reaches the required area cannot belong to a hole that is too small.
    if (!t->data && area_of(r) < rule->area) space.push_back({t, r});
    return true;
  });
  for (auto &[t, r] : space) {
    const int net = hole_start(plane, r);
    if (!net) continue;
    const double area = closed_hole(plane, t, r, rule->area);
    if (area < 0) continue;
    found = 1;
    if (store) {
      RouterViolation *v = verify_new_violation(store, VIO_MINENCLOSED);
      v->x1 = r.x1, v->y1 = r.y1, v->x2 = r.x2, v->y2 = r.y2;
      // data1 points at the rule entry instead of a tile, so the rule must outlive the stored
      // violation; a net of -1 is stored as 0.
      v->data1 = const_cast<EnclosedAreaEntry *>(rule), v->rlayer1 = layer, v->rlayer2 = net > 0 ? net : 0;
      v->value = area;
      verify_store_add(store, &r, v);
    } else {
      Ymessage_print2(YMSG_ERROR, "verify_minenclosed", "area:%s required:%s layer:%s\n", area_text(area).c_str(),
                      area_text(rule->area).c_str(), router_layer_name(layer));
      verify_print_position(r, false);
    }
  }
  return found;
}

}  // namespace

int verify_minarea(YTILEPLANE **planes, drc_database *store, NetSet *nets, int net) {
  RouterTech *t = router_tech();
  if (!(emodeG & EMODE_MINAREA) || !t->min_area) return 0;
  // Counts layers with at least one undersized piece, not the pieces themselves.
  int layers = 0;
  for (int layer = 1; layer <= t->nrouting; layer++)
    if (t->min_area[layer] > 0) layers += minarea_layer(planes[layer], layer, t->min_area[layer], store, nets, net);
  return layers;
}

int verify_minenclosedarea(YTILEPLANE **planes, drc_database *store, NetSet *, int) {
  RouterTech *t = router_tech();
  if (!(emodeG & EMODE_MINENCLOSED) || !t->min_enclosed_area) return 0;
  // A layer can have a list of rules; each rule that finds a hole adds one, however many holes it
  // finds.
  int pairs = 0;
  for (int layer = 1; layer <= t->nrouting; layer++)
    for (auto *r = static_cast<const EnclosedAreaEntry *>(t->min_enclosed_area[layer]); r; r = r->next)
      pairs += enclosed_rule(planes[layer], layer, r, store);
  return pairs;
}
