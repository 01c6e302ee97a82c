// The reconnection of a net's pieces: the pins and the Steiner points
// still joined to something are spanned by a tree priced like the first
// trees, and each tree edge between two pieces becomes a segment.
#include <numeric>
#include <unordered_map>
#include <vector>

#include "groute.h"
#include "model.h"
#include "ypinmst.h"

namespace {

double piece_cost(YGPIN *a, YGPIN *b, int *pa, int *pb, void *) { return calc_cost(a, b, pa, pb); }

void piece_edge(YGPIN *u, YGPIN *v, void *client) {
  auto &p = *static_cast<PIECES *>(client);
  if (!p.join(u, v)) return;
  SEGMENT *seg = make_seg(u, v, 1);
  find_closest_ports(seg);
}

}  // namespace

PIECES net_components(int net) {
  PIECES p;
  for (YGPIN *pin = netarrayG[net]->pins; pin; pin = pin->netnext) p.add(pin);
  for (STEINERCELL *c = steinerHeadG ? steinerHeadG[net] : nullptr; c; c = c->next) p.add(c->node);
  for (SEGMENT *s = netsegHeadG ? netsegHeadG[net] : nullptr; s; s = s->next)
    if (!(s->flags & (SEG_MARK | SEG_MERGED))) p.join(s->node1, s->node2);
  return p;
}

void elim_rebuild(int net) {
  PIECES p = net_components(net);
  mst_clear();
  for (YGPIN *pin = netarrayG[net]->pins; pin; pin = pin->netnext) {
    pgpin(pin)->state = p.members(pin) < 2 ? NODE_ALONE : NODE_JOINED;
    mst_add_pin(pin);
  }
  for (STEINERCELL *c = steinerHeadG ? steinerHeadG[net] : nullptr; c; c = c->next) {
    PGPIN *s = pgpin(c->node);
    if (is_steiner(c->node) && s->state != NODE_STEINER_RETIRED &&
        (p.members(c->node) > 1 || s->state == NODE_STEINER_NEW))
      mst_add_pin(c->node);
  }
  mst_create(piece_cost, piece_edge, &p);
}
