// Netlist contraction: the pieces "<net>:<k>" that the global router cut a
// net into are merged into their mega net.  The pins of every piece move to
// the mega net, feedthrough pins stay pins or become plain metal of the net,
// every tile of the routing planes is relabelled with the mega net and the
// mega nets replace the net array.
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "pins.h"
#include "repair.h"
#include "satime.h"
#include "ydset.h"
#include "yhash.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "yrbtree.h"

YNET **orig_netarrayG = nullptr;
int orig_numnetsG = 0;

namespace {

YHASH *mega_namesS = nullptr;  // contract_find_mega_name's table
constexpr const char *kRoutine = "contract_netlist";
const YRECT kAll{-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX};

void *word(int i) { return reinterpret_cast<void *>(static_cast<intptr_t>(i)); }
int unword(void *p) { return static_cast<int>(reinterpret_cast<intptr_t>(p)); }

bool feed_pin(const YGPIN *p) { return p->mpin && p->mpin->type == YPIN_FEED; }

// The mega net of every input net (1-based), or an empty vector after the
// errors when some net has none: then nothing may change, since a net left
// at 0 would turn its routing into obstacles.
std::vector<int> mega_of_nets() {
  std::vector<int> of_rep(numnetsG + 1, 0), of_net(numnetsG + 1, 0);
  for (int m = 1; m <= nummegaG; m++)
    if (mega_netarrayG[m] >= 1 && mega_netarrayG[m] <= numnetsG) of_rep[mega_netarrayG[m]] = m;
  bool failed = false;
  for (int n = 1; n <= numnetsG; n++) {
    const int r = rnet(n)->set_elem ? unword(Ydset_find(equiv_net_setG, word(n))) : 0;
    if (r < 1 || r > numnetsG) {
      Ymessage_print2(YMSG_ERROR, kRoutine, "net's parent is out of bounds:%d\n", r);
      failed = true;
    } else if (!(of_net[n] = of_rep[r])) {
      Ymessage_print2(YMSG_ERROR, kRoutine, "could not reference parent.\n");
      failed = true;
    }
  }
  if (failed) {
    Ymessage_print2(YMSG_ERROR, kRoutine, "The netlist was not contracted.\n");
    return {};
  }
  return of_net;
}

void relabel_pin_tiles(YGPIN *p, int mega) {
  RouterGpin *g = rpin(p);
  for (int i = 1; i <= g->ntiles; i++) {
    TILEDATA *d = g->tiles[i].data;
    if (!d) continue;
    if (d->net <= 0) {
      Ymessage_print2(YMSG_ERROR, "contract_update_pin_tile_data", "Unexpected net index.\n");
      continue;
    }
    g->tiles[i].data = tiledata(d->flags, d->layer, mega);
  }
}

// A feed pin's tiles become routing of its net: metal, or via metal where
// the plane's matching tile (same net and layer, flags apart from the feed
// bit) is via metal; the last match decides.
void feed_to_routing(YGPIN *p) {
  RouterGpin *g = rpin(p);
  const double eps = router_tech()->eps;
  for (int i = 1; i <= g->ntiles; i++) {
    TILEDATA *d = g->tiles[i].data;
    if (!d) continue;
    YRECT r = g->tiles[i].rect;
    YRECT inner{r.x1 + eps, r.y1 + eps, r.x2 - eps, r.y2 - eps};
    YTILEPLANE *plane = rtilesG[d->layer];
    int kind = 0;
    for (YTILE *t = Ytile_enumerate(plane, &inner, nullptr); t; t = Ytile_enumerate(plane, &inner, t)) {
      auto *td = static_cast<TILEDATA *>(t->data);
      if (td && td->net == d->net && td->layer == d->layer && (td->flags & ~TD_FEED) == (d->flags & ~TD_FEED))
        kind = (td->flags & TD_VIA) ? TD_VIA : TD_METAL;
    }
    if (kind) tile_create(PLANE_REAL, d->layer, &r, p->net, kind);
  }
}

// Insulator ports on the net's pins, or on the model pins after them.
void pin_port_class(RouterNet *net) {
  net->kind &= 0x0f;
  for (YGPIN *p = net->pins; p; p = p->netnext)
    for (YMPIN *m = p->mpin; m; m = m->next)
      for (YPORT *port = m->ports; port; port = port->next)
        if (port->flags & 0x2) {
          net->kind |= 0x10;
          return;
        }
}

// Every routing tile of an input net painted again with its mega net, so
// that equal neighbours merge.
void relabel_planes(const std::vector<int> &mega_of_net, int input_nets) {
  struct Paint {
    YRECT rect;
    TILEDATA *data;
  };
  std::vector<Paint> paints;
  for (int layer = 1; layer <= router_tech()->nrouting; layer++) {
    YTILEPLANE *plane = rtilesG[layer];
    paints.clear();
    YRECT all = kAll;
    for (YTILE *t = Ytile_enumerate(plane, &all, nullptr); t; t = Ytile_enumerate(plane, &all, t)) {
      auto *d = static_cast<TILEDATA *>(t->data);
      if (!d || d->net < 1 || d->net > input_nets || mega_of_net[d->net] == d->net) continue;
      YRECT r;
      Ytile_rect_orient(plane, t, &r);
      paints.push_back({r, tiledata(d->flags, layer, mega_of_net[d->net])});
    }
    for (Paint &p : paints) Ytile_add(plane, &p.rect, p.data);
  }
}

}  // namespace

void contract_rebuild_instlist(YINST *inst, YHASH *removed) {
  YGPIN **link = &inst->pins;
  for (YGPIN *p = inst->pins; p; p = p->next)
    if (!Yhash_find(removed, p)) *link = p, link = &p->next;
  *link = nullptr;
}

void contract_rebuild_net(YNET *net, YHASH *removed) {
  YGPIN **link = &net->pins;
  for (YGPIN *p = net->pins; p; p = p->netnext)
    if (!Yhash_find(removed, p)) *link = p, link = &p->netnext;
  *link = nullptr;
}

int contract_netlist(int retain_feeds) {
  if (nummegaG <= 0 || (umodeG & UMODE_CONTRACTED)) return 1;
  const std::vector<int> mega_of_net = mega_of_nets();
  if (mega_of_net.empty()) return 1;
  const int input_nets = numnetsG;
  YHASH *removed = nullptr;
  std::vector<YGPIN *> kept;
  for (int m = 1; m <= nummegaG; m++) {
    const int rep = mega_netarrayG[m], mega = mega_of_net[rep];
    kept.clear();
    for (void *e = Ydset_enumerate_subset(equiv_net_setG, word(rep), 1); e;
         e = Ydset_enumerate_subset(equiv_net_setG, word(rep), 0))
      for (YGPIN *p = netarrayG[unword(e)]->pins; p; p = p->netnext) {
        if (!retain_feeds && feed_pin(p)) {
          feed_to_routing(p);
          relabel_pin_tiles(p, mega);
          if (!removed) removed = Yhash_init_pointer(input_nets);
          Yhash_insert(removed, p, p);
        } else {
          kept.push_back(p);
        }
      }
    RouterNet *net = rnet(rep);
    net->pins = kept.empty() ? nullptr : kept.front();
    for (size_t i = 0; i < kept.size(); i++) {
      kept[i]->netnext = i + 1 < kept.size() ? kept[i + 1] : nullptr;
      kept[i]->net = mega;
      relabel_pin_tiles(kept[i], mega);
    }
    net->npins = static_cast<int>(kept.size());
  }
  if (removed) {
    for (int i = 1; i <= numinstsG; i++)
      if (instarrayG[i]) contract_rebuild_instlist(instarrayG[i], removed);
    void *key;
    for (void *p = Yhash_enumeratek(removed, &key, 1); p; p = Yhash_enumeratek(removed, &key, 0))
      rpin(static_cast<YGPIN *>(p))->rflags2 |= RPIN_TAKEN_OUT;
  }
  relabel_planes(mega_of_net, input_nets);
  vmodeG |= VMODE_PIN_FAT_STALE;
  convert_to_contours(nullptr);
  // The mega nets become the net array.
  orig_netarrayG = netarrayG, orig_numnetsG = input_nets;
  auto **megas = static_cast<YNET **>(Ymalloc_calloc(nummegaG + 1, sizeof(YNET *)));
  if (net_hash_tableG) Yhash_free(net_hash_tableG);
  net_hash_tableG = Yhash_init(nummegaG * 2 + 1);
  for (int m = 1; m <= nummegaG; m++) {
    RouterNet *net = rnet(mega_netarrayG[m]);
    megas[m] = net;
    net->index = m, net->mega = m;
    Yhash_insert(net_hash_tableG, net->name, word(m));
    pin_port_class(net);
  }
  netarrayG = megas;
  numnetsG = nummegaG;
  nummegaG = -input_nets;
  update_net_bbox(nullptr, 1);
  if (SAtime_global_netsG)
    for (void *d = Yrbtree_enumerate(SAtime_global_netsG, 1); d; d = Yrbtree_enumerate(SAtime_global_netsG, 0)) {
      auto *g = static_cast<SAGLOBALNET *>(d);
      if (g->netname) g->net = SAtime_net_index(g->netname);
    }
  if (removed) Yhash_free(removed);
  umodeG = retain_feeds ? umodeG | UMODE_FEEDS_RETAINED : umodeG & ~UMODE_FEEDS_RETAINED;
  umodeG |= UMODE_CONTRACTED;
  note_pin_change();  // pins moved to the mega nets, feed pins left them
  // The names' table held the pieces' input indices.
  if (mega_namesS) Yhash_free(mega_namesS, nullptr, Ymalloc_free), mega_namesS = nullptr;
  return 0;
}

int contract_find_mega_name(const char *name) {
  // Built on first use and kept until the netlist is contracted: mega net
  // names cut at their last ':'.
  YHASH *&table = mega_namesS;
  if (!table) {
    const int count = nummegaG > 0 ? nummegaG : numnetsG;
    table = Yhash_init(count * 2 + 1);
    for (int m = 1; m <= count; m++) {
      YNET *net = nummegaG > 0 ? netarrayG[mega_netarrayG[m]] : netarrayG[m];
      if (!net->name) continue;
      const char *colon = strrchr(net->name, ':');
      std::string key = colon ? std::string(net->name, colon - net->name) : std::string(net->name);
      if (!Yhash_find(table, const_cast<char *>(key.c_str()))) {
        char *stored = static_cast<char *>(Ymalloc_malloc(key.size() + 1));
        memcpy(stored, key.c_str(), key.size() + 1);
        Yhash_insert(table, stored, word(net->index));
      }
    }
  }
  return unword(Yhash_find(table, const_cast<char *>(name)));
}
