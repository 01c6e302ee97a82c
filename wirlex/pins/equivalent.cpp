// A pin's tiles grouped by the metal that joins them: a connection to one
// tile of a group reaches all of it, so only one tile per group (its
// representative, kept at the front of the tile list) needs a connection.
#include <utility>
#include <vector>

#include "pins.h"
#include "trace.h"
#include "yhash.h"
#include "ymessage.h"

namespace {

bool marked(const RouterGpin *g, int j) {
  return g->cover_bits && (g->cover_bits[(j - 1) / 32] >> ((j - 1) % 32) & 1u);
}
void unmark(RouterGpin *g, int j) {
  if (g->cover_bits) g->cover_bits[(j - 1) / 32] &= ~(1u << ((j - 1) % 32));
}
bool routing_layer(int layer) { return layer >= 1 && layer <= router_tech()->nrouting; }

void swap_tiles(RouterGpin *g, int a, int b) {
  std::swap(g->tiles[a], g->tiles[b]);
  swap_mask_bits(g->cover_bits, a, b);
}

// The tile that goes first: one on a vertical-only layer, else the highest
// eligible routing-layer tile, else the lowest routing-layer tile of all
// (then eligible by force); 0 when no tile lies on a routing layer.
int choose_first_tile(RouterGpin *g, int n) {
  RouterTech *t = router_tech();
  bool cover_out = vmodeG & VMODE_COVER_PINS_OUT;
  auto eligible = [&](int j) { return g->tiles[j].data && (cover_out || !marked(g, j)); };
  for (int j = 1; j <= n; j++)
    if (eligible(j) && routing_layer(g->tiles[j].data->layer) && (t->direction[g->tiles[j].data->layer] & 0xf) == 2)
      return j;
  int best = 0;
  for (int j = 1; j <= n; j++)
    if (eligible(j) && routing_layer(g->tiles[j].data->layer) &&
        (!best || g->tiles[j].data->layer > g->tiles[best].data->layer))
      best = j;
  if (best) return best;
  for (int j = 1; j <= n; j++)
    if (g->tiles[j].data && routing_layer(g->tiles[j].data->layer) &&
        (!best || g->tiles[j].data->layer < g->tiles[best].data->layer))
      best = j;
  if (best) unmark(g, best);
  return best;
}

// The plane tile's position in the pin's tile list.
void file_tile(YHASH *index, YTILE *t, long j) {
  Yhash_delete(index, t);
  Yhash_insert(index, t, reinterpret_cast<void *>(j));
}

}  // namespace

void swap_mask_bits(unsigned *marks, int a, int b) {
  if (!marks || a == b) return;
  unsigned &wa = marks[(a - 1) / 32], &wb = marks[(b - 1) / 32];
  unsigned ma = 1u << ((a - 1) % 32), mb = 1u << ((b - 1) % 32);
  bool ba = wa & ma, bb = wb & mb;
  wa = ba == bb ? wa : wa ^ ma;
  wb = ba == bb ? wb : wb ^ mb;
}

void rearrange_tiles(YGPIN *pin) {
  RouterGpin *g = rpin(pin);
  // Counted again from all tiles, so that a second call changes nothing.
  g->ntiles = g->ntiles2;
  for (int j = 1, i = g->ntiles2; j <= i;) {
    if (g->tiles[j].data && !routing_layer(g->tiles[j].data->layer)) {
      if (j != i) swap_tiles(g, j, i);
      g->ntiles--, i--;
    } else {
      j++;
    }
  }
}

int determine_equivalent_tiles(YGPIN *pin) {
  RouterGpin *g = rpin(pin);
  if (g->rflags2 & RPIN_EQUIV_DONE) return 1;
  int n = g->ntiles, groups = 0;
  if (n > 1) {
    int first = choose_first_tile(g, n);
    if (!first)
      Ymessage_print3(YMSG_WARNING, "determine_equivalent_tiles",
                      "All tiles supplied exist on cut or non routing layers.  This may be due to design rule "
                      "errors.\n");
    else if (first != 1)
      swap_tiles(g, first, 1);
    // The real-plane tile under each pin tile; a plane tile counts once.
    std::vector<YTILE *> table(n + 1, nullptr);
    YHASH *index = Yhash_init_pointer(2 * n);
    for (int j = 1; j <= n; j++) {
      PinTile &pt = g->tiles[j];
      if (!pt.data) {
        Ymessage_print2(YMSG_ERROR, "determine_equivalent_tiles", "No data for pin on net:%d\n", pin->net);
        continue;
      }
      YTILE *t = tile_get(PLANE_REAL, pt.data->layer, &pt.rect, pt.data);
      if (!t || Yhash_find(index, t)) continue;
      table[j] = t;
      file_tile(index, t, j);
    }
    bool cover_out = vmodeG & VMODE_COVER_PINS_OUT;
    for (;;) {
      int j = 1;
      while (j <= n && !(table[j] && (cover_out || !marked(g, j)) && routing_layer(g->tiles[j].data->layer))) j++;
      if (j > n) break;
      groups++;
      if (j != groups) {
        std::swap(table[j], table[groups]);
        swap_tiles(g, j, groups);
        for (int k : {j, groups})
          if (table[k]) file_tile(index, table[k], k);
      }
      YHASH *joined = trace_net(rtilesG, table[groups], nullptr, nullptr, pin->net, 0, 0);
      void *key = nullptr;
      for (void *v = Yhash_enumeratek(joined, &key, 1); v; v = Yhash_enumeratek(joined, &key, 0))
        if (void *at = Yhash_find(index, key)) table[reinterpret_cast<long>(at)] = nullptr;
      Yhash_free(joined);
    }
    Yhash_free(index);
  }
  g->ngroups = groups >= 2 ? groups : 0;
  g->rflags2 |= RPIN_EQUIV_DONE;
  return groups >= 2;
}
