// Multi-layer routes of segments: the pieces from the piece pool, their
// merging as they are added, and the centre lines of regions.
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "groute.h"
#include "regions.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "ytechno.h"

namespace {

// Freed routes, kept with their vectors' room so that routing a segment
// again allocates nothing once the routes have grown.
std::vector<std::unique_ptr<CSEG>> cseg_freeG;

// An odd direction value counts as horizontal. Without a technology, or for a layer outside
// 1..num_routing such as 0, the answer is false.
bool horizontal_layer(int layer) {
  return techG && layer >= 1 && layer <= techG->num_routing && (techG->direction[layer] & 1);
}

}  // namespace

// Gives the segment an empty set of routes, at least one. A reused CSEG comes back with its routes
// already emptied by free_complex_routes, so resize leaves no old pieces behind.
void init_cseg(SEGMENT *seg, int alternatives) {
  if (seg->cseg) free_complex_routes(seg->cseg);
  CSEG *c;
  if (cseg_freeG.empty())
    c = new CSEG{};
  else
    c = cseg_freeG.back().release(), cseg_freeG.pop_back();
  c->routes.resize(std::max(1, alternatives));
  c->selected = 0;
  seg->cseg = c;
  seg->flags |= SEG_SWITCHABLE | SEG_COMPLEX;
}

// Both `alt` 0 and 1 mean the first route, and a higher one makes the list grow. The result may be
// the route's last piece, lengthened, instead of a new one.
RSEG *cseg_add_piece(SEGMENT *seg, int alt, int region, int layer, int x1, int y1, int x2, int y2) {
  CSEG *c = seg->cseg;
  if (!c) return nullptr;
  const size_t k = alt <= 1 ? 0 : alt - 1;
  if (c->routes.size() <= k) c->routes.resize(k + 1);
  std::vector<RSEG *> &route = c->routes[k];
  const bool h = horizontal_layer(layer);
  // The ends are ordered along the layer's direction, since the overlap tests below rely on low
  // before high.
  if (h ? x1 > x2 : y1 > y2) std::swap(x1, x2), std::swap(y1, y2);
  // The region fills the low 24 bits and the layer the top 8: region 5 on layer 2 gives
  // 0x02000005.
  const unsigned word = (static_cast<unsigned>(region) & 0xffffff) | static_cast<unsigned>(layer) << 24;
  if (!route.empty()) {
    RSEG *last = route.back();
    // Only the last piece is tried for merging. Touching is enough: 10..20 followed by 20..35 on
    // the same line becomes 10..35.
    if (last->word == word) {
      if (h && last->y1 == y1 && last->y2 == y2 && x1 <= last->x2 && x2 >= last->x1) {
        last->x1 = std::min(last->x1, x1), last->x2 = std::max(last->x2, x2);
        return last;
      }
      if (!h && last->x1 == x1 && last->x2 == x2 && y1 <= last->y2 && y2 >= last->y1) {
        last->y1 = std::min(last->y1, y1), last->y2 = std::max(last->y2, y2);
        return last;
      }
    }
  }
  if (rseg_poolG < 0) rseg_poolG = Ymalloc_blk_init(1024, sizeof(RSEG));
  auto *p = static_cast<RSEG *>(Ycalloc_blk(rseg_poolG, sizeof(RSEG)));
  *p = RSEG{word, x1, y1, x2, y2};
  route.push_back(p);
  return p;
}

// The pieces return to the pool, but the CSEG itself waits in cseg_freeG for init_cseg, so the
// caller must not keep using its pointer.
void free_complex_routes(CSEG *cseg) {
  if (!cseg) {
    Ymessage_print(YMSG_ERROR, "free_complex_routes", "No complex data to free\n");
    return;
  }
  for (std::vector<RSEG *> &route : cseg->routes) {
    for (RSEG *p : route) Yfree_blk(rseg_poolG, p);
    route.clear();
  }
  cseg_freeG.emplace_back(cseg);
}

// The two segments must differ, because init_cseg empties the routes of `to` before the copying
// starts.
void clone_cseg(SEGMENT *from, SEGMENT *to) {
  if (!from->cseg) return;
  const int n = static_cast<int>(from->cseg->routes.size());
  init_cseg(to, n);
  to->cseg->selected = from->cseg->selected;
  for (int k = 0; k < n; k++)
    for (const RSEG *p : from->cseg->routes[k])
      cseg_add_piece(to, n < 2 ? 0 : k + 1, rseg_region(*p), rseg_layer(*p), p->x1, p->y1, p->x2, p->y2);
}

void convert_segment_to_complex(SEGMENT *seg, int region, int x1, int y1, int x2, int y2) {
  int layer = 0;
  const int type = region >= 1 && region <= num_regsG ? regionsG[region]->type : 0;
  if (type == REGION_HCHANNEL || type == REGION_VCHANNEL) {
    const bool h = type == REGION_HCHANNEL;
    // Leaving here, before init_cseg, keeps whatever routes the segment had.
    if (!techG || (h ? techG->num_horizontal : techG->num_vertical) < 1) {
      Ymessage_print(YMSG_ERROR, "convert_segment_to_complex",
                     h ? "Could not find first horizontal layer\n" : "Could not find first vertical layer\n");
      return;
    }
    layer = h ? first_hlayer() : first_vlayer();
  }
  init_cseg(seg, 0);
  cseg_add_piece(seg, 0, region, layer, x1, y1, x2, y2);
}

// The middle is truncated: edges 10 and 15 give 12. An unknown region gives 0.
int region_center(int region, int along_rows) {
  if (region < 1 || region > num_regsG) return 0;
  const RREGION *r = regionsG[region];
  return static_cast<int>(along_rows ? (r->y1 + r->y2) / 2 : (r->x1 + r->x2) / 2);
}
