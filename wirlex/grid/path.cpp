// Grid paths: the chain of grid points a finished search leaves (goal end
// first), with the illegal words the rip-up reads, written into the grid
// through the journal (direction bits at both ends of every step, via bits
// with their via, gridless pieces as rectangles and vias), copied, freed,
// and turned into routing tiles of the real planes.
#include <cmath>

#include "search.h"
#include "ymessage.h"

namespace {

// Coordinates closer together than this count as equal when a piece is sorted into a point, a
// straight wire or an L.
constexpr double kEps = 0.00001;

// Links a new node at the tail in both directions, so a path keeps the order in which its nodes
// were appended.
RPATHNODE *append(RPATH *path, RGRIDPOINT *point, const UGRL &loc) {
  auto *n = new RPATHNODE{};
  n->point = point;
  n->loc = loc;
  n->previous = path->last;
  if (path->last)
    path->last->next = n;
  else
    path->first = n;
  path->last = n;
  return n;
}

// One node per gridless piece of a search node, on its point.
void piece_nodes(RPATH *path, const ASTARNODE *sn, RGRIDPOINT *point, bool illegal) {
  for (const GridPiece *q = sn->pieces; q; q = q->next) {
    RPATHNODE *n = append(path, point, sn->loc);
    n->rect = n->rect0 = q->rect;
    // The node gets its own copy of the piece, cut off from the search node's chain, because
    // pathFree deletes it with the path that owns it.
    n->piece = new GridPiece{q->rect, q->via, nullptr};
    n->via = q->via;
    if (illegal && (sn->flags & ASN_CROSSES)) {
      n->illegal = 0x2007f;
      path->used_illegal = 1;
    }
  }
}

// Gives 0 for an object the request does not list; pathNew then records the grid point instead,
// and object_rect returns null.
unsigned type_of(const ROUTEREQ *r, const void *o) {
  auto it = r->objects.find(o);
  return it == r->objects.end() ? 0 : it->second;
}

double half_width(int layer) { return router_tech()->half_width[layer]; }

// Writes one wire leg, grown by the half width, at the point whose cell
// holds its centre.
void add_leg(int layer, YRECT r, int net) {
  // A leg of an L can arrive with its ends reversed. Ordering them first makes the half width push
  // both edges outwards.
  if (r.x1 > r.x2) std::swap(r.x1, r.x2);
  if (r.y1 > r.y2) std::swap(r.y1, r.y2);
  double w = half_width(layer);
  YRECT grown{r.x1 - w, r.y1 - w, r.x2 + w, r.y2 + w};
  // With half width 0.5, a leg from (0,5) to (10,5) grows to (-0.5,4.5)-(10.5,5.5) and is stored
  // at the cell holding (5,5). If no grid point exists there, the leg is not written.
  UGRL u = rgrl2ugrl({layer, (r.x1 + r.x2) / 2, (r.y1 + r.y2) / 2});
  if (RGRIDPOINT *p = rgridExists(&u)) grAddNet(p, GRID_GRIDLESS, net, &grown, nullptr);
}

void pathAddGridless(RPATHNODE *n, int net) {
  int layer = n->loc.layer;
  if (n->piece && n->piece->via) {
    RouterVia *v = n->piece->via;
    n->piece->rect = n->rect;
    // The node's layer picks the bit: from the via's lower layer it leads up, from the upper one
    // down. A layer that is neither end is reported and nothing is written.
    unsigned bit = layer == v->lower ? GRID_UP : layer == v->upper ? GRID_DOWN : 0;
    if (!bit) {
      Ymessage_print2(YMSG_WARNING, "pathAddGridless", "Unknown via direction.  Please report.\n");
      return;
    }
    GridVia placed{n->rect.x1, n->rect.y1, v};
    grAddNet(n->point, bit | GRID_GRIDLESS, net, &placed, v);
    return;
  }
  const YRECT &r = n->rect;
  bool flat_x = std::fabs(r.x2 - r.x1) < kEps, flat_y = std::fabs(r.y2 - r.y1) < kEps;
  if (flat_x && flat_y) return;
  if (flat_x || flat_y) {
    add_leg(layer, r, net);
    return;
  }
  // An L: the horizontal leg along the bend's y, then the vertical leg at its x.
  double bx = n->corner ? r.x1 : r.x2, by = n->corner ? r.y2 : r.y1;
  // For (0,0)-(4,3) without the corner flag the legs are (0,0)-(4,0) and (4,0)-(4,3); with it they
  // are (0,3)-(4,3) and (0,0)-(0,3). Both legs contain the bend, so the grown rectangles overlap
  // there.
  add_leg(layer, {r.x1, by, r.x2, by}, net);
  add_leg(layer, {bx, r.y1, bx, r.y2}, net);
}

}  // namespace

// Follows the parent links from `best` to the root, so the first node is the goal and the last is
// the source. The caller releases the result with pathFree.
RPATH *pathNew(ASTARNODE *best, ROUTEREQ *r) {
  if (!ginfoG || !best) return nullptr;
  auto *path = new RPATH{};
  path->size = asnDepth(best);
  path->objects = new std::unordered_map<const void *, unsigned>(path->size);
  path->owns_objects = true;
  const ASTARNODE *source = best;
  for (const ASTARNODE *sn = best; sn; sn = sn->parent) {
    source = sn;
    RGRIDPOINT *point = rgridGetGrid(&sn->loc);
    // The root's pieces go in ahead of its own node, so that the plain root node still ends the
    // path and can take the source terminal.
    if (sn->pieces && !sn->parent && sn != best) piece_nodes(path, sn, point, true);
    bool had_previous = path->last != nullptr;
    RPATHNODE *n = append(path, point, sn->loc);
    n->via = sn->via;
    unsigned type = sn->object ? type_of(r, sn->object) : 0;
    if (type)
      (*path->objects)[sn->object] = type;
    else
      (*path->objects)[point] = GR_OBJ_POINT;
    if (sn->legal != 0 && sn->legal != 0x80000000u) {
      n->illegal = sn->legal & 0x4001ffffu;
      if (sn->legal & 0x1ffffu) path->used_illegal = 1;
      if (had_previous) {
        // Bits 17 to 22 of the legal word move down to bits 10 to 15. The first node of the path
        // has no step before it, so it does not get them.
        n->illegal |= (sn->legal & 0x7e0000u) >> 7;
        if (sn->legal & 0x7e0000u) path->used_illegal = 1;
      }
    }
    // The goal's pieces follow its plain node on the same point. A search that ended where it
    // began has no parent, so its point is appended a second time and the path still has two ends.
    if (sn == best && sn->pieces) {
      if (sn->parent) {
        piece_nodes(path, sn, point, false);
      } else {
        append(path, point, sn->loc);
        (*path->objects)[point] = GR_OBJ_POINT;
      }
    }
  }
  path->first->terminal = best->object;
  path->last->terminal = source->object;
  return path;
}

// With `keep` the RPATH itself survives, emptied, for its holder to use or delete. The object map
// pointer is nulled, so freeing a kept path again deletes nothing twice.
void pathFree(RPATH *path, int keep) {
  if (!path) return;
  for (RPATHNODE *n = path->first, *next; n; n = next) {
    next = n->next;
    // The pieces are the built path's; its clones share them.
    if (path->owns_objects) delete n->piece;
    delete n;
  }
  if (path->owns_objects) delete path->objects;
  path->objects = nullptr;
  path->first = path->last = nullptr;
  if (!keep) delete path;
}

int pathGetSize(const RPATH *path) { return path->size; }

int pathValid(const RPATH *path, const char *routine) {
  if (!path) {
    Ymessage_print2(YMSG_PLAIN, routine, "Route has NULL best path.\n");
    return 0;
  }
  if (path->size < 1) {
    Ymessage_print2(YMSG_PLAIN, routine, "Empty path given.\n");
    return 0;
  }
  return 1;
}

// A point's bits come from two steps, the one arriving and the one leaving. The arriving half is
// carried along the walk and written together with the leaving half once the next point is known.
void pathSetBits(RPATH *path, ROUTEREQ *r) {
  if (!pathValid(path, "pathSetBits")) return;
  umodeG |= UMODE_GRID_IN_USE;  // the real planes no longer show the grid
  int net = r->net;
  RGRIDPOINT *prev = nullptr;
  const RPATHNODE *prev_node = nullptr, *prev_first = nullptr;  // the first node on the previous point carries its via
  unsigned carried = 0;  // the bits the previous point owes from the step before
  RouterVia *carried_via = nullptr;
  for (RPATHNODE *n = path->first; n; n = n->next) {
    if (n->piece || (prev_node && prev_node->piece && n->terminal)) pathAddGridless(n, net);
    prev_node = n;
    // Piece nodes share the point of their search node. Skipping repeats keeps a step from being
    // computed between a point and itself.
    if (n->point == prev) continue;
    if (grid_search_gridded() && prev) {
      unsigned mine = 0, theirs = 0;
      RouterVia *via = carried_via, *next_via = nullptr;
      if (prev_first->loc.layer == n->loc.layer) {
        int d = rgridDirection(prev, n->point);
        if (d >= GR_NORTH && d <= GR_WEST) {
          mine = kGridSides[d].bit;
          theirs = kGridSides[d].opposite;
        } else {
          Ymessage_print2(YMSG_WARNING, "pathSetBits", "Unknown direction.  Please report.\n");
        }
      } else if (n->loc.layer > prev_first->loc.layer) {
        mine = GRID_UP, theirs = GRID_DOWN, via = prev_first->via;
      } else {
        // The via belongs with the up bit, which sits on the lower point. Going from layer 2 to
        // layer 1 writes GRID_DOWN now and carries GRID_UP with its via to the layer 1 point.
        mine = GRID_DOWN, theirs = GRID_UP, next_via = prev_first->via;
      }
      grAddNet(prev, mine | carried, net, nullptr, (mine | carried) & GRID_UP ? via : nullptr);
      carried = theirs;
      carried_via = next_via;
    }
    prev = n->point;
    prev_first = n;
  }
  // The last point has no leaving step, so the bits it still owes are written here.
  if (grid_search_gridded() && prev && carried) grAddNet(prev, carried, net, nullptr, carried & GRID_UP ? carried_via : nullptr);
}

// A gridless search writes nothing but pieces, so a path without them is refused before the grid
// is touched.
int path_write_route(RPATH *path, ROUTEREQ *r, const char *routine) {
  bool writes = grid_search_gridded();
  for (const RPATHNODE *n = path->first; n && !writes; n = n->next) writes = n->piece != nullptr;
  if (!writes) {
    Ymessage_print2(YMSG_WARNING, routine, "Path of net:%d has no gridless pieces to write; net not routed.\n", r->net);
    return 0;
  }
  pathSetBits(path, r);
  return 1;
}

// Clones get their own nodes but share the object map and the pieces with the source path, which
// must therefore outlive their use.
std::vector<RPATH *> pathsClone(const std::vector<RPATH *> &paths) {
  std::vector<RPATH *> out;
  if (!ginfoG) return out;
  for (const RPATH *p : paths) {
    auto *c = new RPATH{};
    c->size = p->size;
    c->objects = p->objects;
    for (const RPATHNODE *n = p->first; n; n = n->next) {
      RPATHNODE *m = append(c, n->point, n->loc);
      m->rect = n->rect;
      m->illegal = n->illegal;
      m->merged = n->merged;
      m->corner = n->corner;
      m->piece = n->piece;
      m->via = n->via;
      m->terminal = n->terminal;
    }
    out.push_back(c);
  }
  return out;
}

YRECT *object_rect(const void *o, const ROUTEREQ *r, int *layer, unsigned *type, YRECT *buffer) {
  if (!o) return nullptr;
  unsigned word = type_of(r, o);
  *type = word;
  // The type word has been handed out by now, even when the result is null. For a via, the buffer
  // and the layer stay as the caller set them.
  unsigned t = word & GR_OBJ_MASK;
  if (!t) return nullptr;
  if (t == GR_OBJ_POINT) {
    UGRL u = rgrid2ugrl(static_cast<const RGRIDPOINT *>(o));
    RGRL at = ugrl2rgrl(&u);
    double h = grid_half_width();
    *buffer = {at.x - h, at.y - h, at.x + h, at.y + h};
    *layer = u.layer;
    return buffer;
  }
  if (t == GR_OBJ_VIA) return buffer;
  *layer = static_cast<int>(t & ~GR_OBJ_TILE);
  // The rest of the masked word is the layer. The tile flag tells a tile of the real plane from an
  // object that is itself a rectangle.
  if (t & GR_OBJ_TILE)
    Ytile_rect_orient(rtilesG[*layer], static_cast<YTILE *>(const_cast<void *>(o)), buffer);
  else
    *buffer = *static_cast<const YRECT *>(o);
  return buffer;
}
