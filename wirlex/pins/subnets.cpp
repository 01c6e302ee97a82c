// The router pin array and the two-pin subnets: which pins a net's routing
// must connect, in which order, and the chain of connections between them.
#include <algorithm>
#include <cmath>
#include <vector>

#include "channel.h"
#include "pins.h"
#include "yarray.h"
#include "ymalloc.h"
#include "ymessage.h"

namespace {

constexpr double kEmpty = 2251799813685248.0;  // 2^51: the start of an empty box

void set_active(RouterNet *n, bool on) {
  n->rflags = static_cast<unsigned char>(on ? n->rflags | NET_ROUTE : n->rflags & ~NET_ROUTE);
}
bool inactive(const YNET *n) { return (n->flags & NETF_INACTIVE) != 0; }

bool row_cell(const YGPIN *p) { return p->inst && p->inst->model && base_model_type(p->inst->model) <= 64; }

// A virtual pin the build can use: an assignment record without an access
// tile is taken as none (it has no position to reach).
VIRTUALPIN *usable_vpin(const ROUTERPIN *r) { return r && r->vpin && r->vpin->tile ? r->vpin : nullptr; }

bool counts_as_router_pin(YGPIN *p) {
  if (!row_cell(p) || net_global(p->net) || (rmodeG & RMODE_ASSIGNMENT_OFF)) return true;
  VIRTUALPIN *v = usable_vpin(router_pin(p));
  return v && v->assigned;
}

void activate_nets(YINST *instance) {
  auto clear_all = [] {
    for (int i = 1; i <= numnetsG; i++) set_active(rnet(i), false);
  };
  if (instance) {
    clear_all();
    for (YGPIN *p = instance->pins; p; p = p->next)
      if (p->net >= 1 && p->net <= numnetsG && !inactive(netarrayG[p->net])) set_active(rnet(p->net), true);
    return;
  }
  bool switchbox = false;
  for (int i = 1; i <= numinstsG && !switchbox; i++)
    switchbox = is_switchbox(instarrayG[i]);
  if (switchbox) {
    clear_all();
    for (int i = 1; i <= numnetsG; i++) {
      if (inactive(netarrayG[i])) continue;
      for (YGPIN *p = netarrayG[i]->pins; p; p = p->netnext)
        if (p->inst && p->inst->model && base_model_type(p->inst->model) != YMODEL_SWITCHBOX) {
          set_active(rnet(i), true);
          break;
        }
    }
  } else if (!(rmodeG & RMODE_MODEL_PREROUTE)) {
    for (int i = 1; i <= numnetsG; i++)
      if (!inactive(netarrayG[i])) set_active(rnet(i), true);
  }
}

// Step 2: the router pin count of every net; the total over nets with two or more.
int count_router_pins() {
  int total = 0;
  for (int i = 1; i <= numnetsG; i++) {
    RouterNet *net = rnet(i);
    int n = 0;
    if (net_active(net))
      for (YGPIN *p = net->pins; p; p = p->netnext) {
        if (ROUTERPIN *r = router_pin(p)) r->pin = p;
        bool counted = counts_as_router_pin(p);
        if ((rmodeG & RMODE_MODEL_PREROUTE) && (counted || router_pin(p))) determine_equivalent_tiles(p);
        n += counted;
      }
    net->npins = n;
    if (n > 1) total += n;
  }
  return total;
}

void fill_pin_array(int total) {
  if (total != numpinsG || !garrayG) {
    if (garrayG) YVECTOR_FREE(garrayG, 1);
    garrayG = YVECTOR_CALLOC(1, total, YGPIN *);
  }
  numpinsG = total;
  int k = 0;
  for (int i = 1; i <= numnetsG; i++) {
    RouterNet *net = rnet(i);
    if (!net_active(net) || net->npins < 2) continue;
    for (YGPIN *p = net->pins; p; p = p->netnext)
      if (counts_as_router_pin(p)) garrayG[++k] = p;
  }
}

// Step 5: empty boxes, fresh subnet vectors; the expected subnet counts.
int reset_net_fields(std::vector<int> &expected) {
  int total = 0;
  expected.assign(numnetsG + 1, 0);
  for (int i = 1; i <= numnetsG; i++) {
    RouterNet *net = rnet(i);
    net->xmin = net->ymin = kEmpty;
    net->xmax = net->ymax = -kEmpty;
    if (net->subnets) YVECTOR_FREE(net->subnets, 1);
    net->subnets = nullptr;
    int e = 0;
    if (net_global(i)) {
      if (net_active(net))
        for (YGPIN *p = net->pins; p; p = p->netnext) e += !supply_pin(p);
    } else {
      e = std::max(net->npins - 1, 0);
    }
    if (e) net->subnets = YVECTOR_CALLOC(1, e, int);
    expected[i] = e;
    total += e;
    net->nsubnets = 0;
  }
  return total;
}

void free_subnets() {
  if (!subnetsG) return;
  for (int i = min_subnetsG + 1; i <= numsubnetsG; i++) Ymalloc_free(subnetsG[i]);
  if (min_subnetsG > 0) Ymalloc_free(subnetsG[1]);
  YVECTOR_FREE(subnetsG, 1);
  subnetsG = nullptr;
  numsubnetsG = min_subnetsG = 0;
}

void alloc_subnets(int total) {
  free_subnets();
  subnetsG = YVECTOR_CALLOC(1, std::max(total, 1), SUBNET *);
  SUBNET *block = total ? YCALLOC(total, SUBNET) : nullptr;
  for (int i = 1; i <= total; i++) subnetsG[i] = &block[i - 1];
  numsubnetsG = min_subnetsG = total;
}

// Step 8.5: where the pin is reached.
void set_access(YGPIN *p, ROUTERPIN *r) {
  RouterGpin *g = rpin(p);
  if (VIRTUALPIN *v = usable_vpin(r)) {
    g->base_layer = static_cast<unsigned char>(v->tile->data->layer);
    r->layer = v->layer;
    r->x = v->x;
    r->left = v->tile->rect.x1, r->right = v->tile->rect.x2;
    r->top = v->tile->rect.y2, r->bottom = v->tile->rect.y1;
    return;
  }
  if ((rmodeG & RMODE_VIRTUAL_CHANNEL) && !net_global(p->net) && !(rmodeG & RMODE_ASSIGNMENT_OFF))
    Ymessage_print2(YMSG_WARNING, "add_pins_to_array", "Could not assign global pin:(%s:%s)\n", p->inst->name,
                    p->mpin->name);
  if (g->ntiles2 > 0) {
    const PinTile &t = g->tiles[1];
    r->left = t.rect.x1, r->right = t.rect.x2, r->top = t.rect.y2, r->bottom = t.rect.y1;
    r->x = (t.rect.x1 + t.rect.x2) / 2;
    // The first tile is also the access layer when nothing else names one.
    if (t.data) r->layer = g->base_layer = static_cast<unsigned char>(t.data->layer);
  } else {
    Ymessage_print2(YMSG_ERROR, "add_pins_to_array", "No tiles for pin:(%s %s).\n", p->inst->name, p->mpin->name);
    Ymessage_print(YMSG_ERROR, nullptr, "Perhaps the pins aren't on routing layers.\n\n");
  }
}

// Step 8.7: the first vertical graph layer at or above the base layer.
int vertical_index(YGPIN *p) {
  RouterTech *t = router_tech();
  int base = rpin(p)->base_layer;
  for (int k = 1; k <= t->other_count; k++)
    if (t->other_layers[k] >= base) return k;
  if (t->nrouting > 1 && row_cell(p) && !(rmodeG & RMODE_ASSIGNMENT_OFF)) {
    Ymessage_print(YMSG_ERROR, "add_pins_to_array", "Unexpected base vertical layer\n");
    return 1;
  }
  return base;
}

void widen_net_box(YGPIN *p) {
  YRECT b;
  find_gpin_boundary(p, &b);
  RouterNet *net = rnet(p->net);
  net->xmin = std::min(net->xmin, b.x1), net->ymin = std::min(net->ymin, b.y1);
  net->xmax = std::max(net->xmax, b.x2), net->ymax = std::max(net->ymax, b.y2);
  RouterGpin *g = rpin(p);
  g->rflags1 = static_cast<unsigned char>(b.y2 >= cut_lineG ? g->rflags1 | RPIN_TOP : g->rflags1 & ~RPIN_TOP);
}

SUBNET *open_subnet(int e, YGPIN *p, ROUTERPIN *r) {
  SUBNET *s = subnetsG[e];
  s->index = e;
  s->net = p->net;
  s->a = r;
  s->trunk_layer = 1;
  s->state[0] = s->state[1] = 0;
  s->channel = 0;
  RouterNet *net = rnet(p->net);
  net->subnets[++net->nsubnets] = e;
  return s;
}

// Step 8: chains each net's pins into subnets and fills the routing records.
void build_subnets() {
  int current = 0, k = 0, e = 0, prev = 0;
  for (int i = 1; i <= numpinsG; i++) {
    YGPIN *p = garrayG[i];
    RouterGpin *g = rpin(p);
    RouterNet *net = rnet(p->net);
    if (p->net != current) k = 0;
    bool global = net_global(p->net), supply = global && supply_pin(p);
    // Every router pin gets its routing record here: the routers work from
    // the subnets' pins, also in designs without pin assignment.
    if (!g->router) g->router = YCALLOC(1, ROUTERPIN);
    ROUTERPIN *r = g->router;
    g->rflags1 = static_cast<unsigned char>(supply ? g->rflags1 | RPIN_SUPPLY : g->rflags1 & ~RPIN_SUPPLY);
    if (supply) {
      k = 1;
    } else {
      k++;
      if (global || k < net->npins) open_subnet(++e, p, r);
      if (global) {
        k = 1;
        subnetsG[e]->b = nullptr;
      }
    }
    if (k > 1) subnetsG[prev]->b = r;
    r->position = i;
    r->pin = p;
    r->in_subnet = k == 1 ? 0 : prev;
    r->out_subnet = k == net->npins ? 0 : e;
    r->end = k == 1 ? -1 : k == net->npins ? 1 : 0;
    set_access(p, r);
    r->no_vpin = usable_vpin(r) ? 0 : 1;
    r->aligned = 0;
    if (usable_vpin(r)) pin_contour(r);
    g->vertical = static_cast<unsigned char>(vertical_index(p));
    determine_equivalent_tiles(p);
    if (g->ntiles2 > 0) widen_net_box(p);
    g->rflags1 |= RPIN_PLACED;
    current = p->net;
    prev = e;
  }
}

}  // namespace

int compare_router_pins(const void *a, const void *b) {
  YGPIN *p = *static_cast<YGPIN *const *>(a), *q = *static_cast<YGPIN *const *>(b);
  if (p->net != q->net) return p->net < q->net ? -1 : 1;
  if (net_global(p->net)) {
    bool sp = supply_pin(p), sq = supply_pin(q);
    if (sp != sq) return sp ? 1 : -1;
  }
  ROUTERPIN *r = router_pin(p), *s = router_pin(q);
  if (!r || !s) return 0;
  VIRTUALPIN *u = usable_vpin(r), *v = usable_vpin(s);
  if (!u || !v) return u ? 1 : v ? -1 : 0;
  double d = std::min(u->x2, v->x2) - std::max(u->x1, v->x1) >= 0 ? u->y1 - v->y1 : u->x1 - v->x1;
  d = std::trunc(d);
  return d < 0 ? -1 : d > 0 ? 1 : 0;
}

int add_pins_to_array(YINST *instance) {
  activate_nets(instance);
  int total = count_router_pins();
  if (total == 0) return 1;
  fill_pin_array(total);
  std::vector<int> expected;
  int subnets = reset_net_fields(expected);
  // The order is not a strict weak order (pins without a routing record
  // compare equal to all, positions are compared truncated): the sort must
  // tolerate that.  Net and supply order, which the chains need, stay exact.
  Yquicksort(&garrayG[1], numpinsG, sizeof(YGPIN *), compare_router_pins);
  alloc_subnets(subnets);
  build_subnets();
  for (int i = 1; i <= numnetsG; i++)
    if (rnet(i)->nsubnets != expected[i])
      Ymessage_print2(YMSG_ERROR, "add_pins_to_array", "subnet problems for net:%d. Please report.\n", i);
  for (int i = 1; i <= numsubnetsG; i++) subnet_length(subnetsG[i]);
  for (int i = 1; i <= numnetsG; i++) {
    RouterNet *net = rnet(i);
    net->xspan = net->xmax - net->xmin;
    if (net_global(i)) preprocess_global_net(i);
  }
  router_tech()->pin_margin = 4 * max_via_w2(1, 1, 1);
  clean_tmp_database(PLANE_TEMP);
  return 0;
}

void find_gpin_boundary(YGPIN *pin, YRECT *rect) {
  RouterGpin *g = rpin(pin);
  *rect = g->tiles[1].rect;
  for (int i = 2; i <= g->ntiles2; i++) {
    const YRECT &r = g->tiles[i].rect;
    rect->x1 = std::min(rect->x1, r.x1), rect->y1 = std::min(rect->y1, r.y1);
    rect->x2 = std::max(rect->x2, r.x2), rect->y2 = std::max(rect->y2, r.y2);
  }
}

void subnet_length(SUBNET *s) {
  if (!s->b) {
    s->length = 0;
    return;
  }
  ROUTERPIN *a = s->a, *b = s->b;
  s->overlap = std::min(a->right, b->right) - std::max(a->left, b->left) >= 0;
  double pitch = common_spacing(1, 0, 0) + 2 * max_via_w2(1, 0, 1);
  s->a_right_of_b = a->x > b->x;
  // Without rules the pitch is 0: the length is then left at 0 tracks.
  s->length = pitch > 0 ? std::fabs(a->x - b->x) / pitch : 0;
}
