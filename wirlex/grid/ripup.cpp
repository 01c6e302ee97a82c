// Taking routing out of the grid: a net's routing (all of it, or what lies
// on the grid lines inside an area), everything on one layer inside an
// area, and, while a net is routed, the nets that block its path through
// illegal grid points, collected in a rip-up set for their reroute; and
// the record of the illegal points the next search of the net avoids.
// Every removal goes through grRemoveEntireGrid and grRemoveNet, so the
// journal sees it.
#include <algorithm>
#include <cmath>

#include "grid.h"
#include "maze.h"
#include "search.h"
#include "ymessage.h"

namespace {

RouterTech *tech() { return router_tech(); }

bool whole_plane(const YRECT *r) {
  constexpr double big = GR_UNREACHABLE, e = 0.00001;
  return std::fabs(r->x1 + big) < e && std::fabs(r->y1 + big) < e && std::fabs(r->x2 - big) < e &&
         std::fabs(r->y2 - big) < e;
}

// Takes net `n` off the point: true when its entry left the point's list,
// so that the entry now at that number is another net's.
bool take_off(RGRIDPOINT *p, int n) {
  int before = rgridPointCount(p);
  grRemoveEntireGrid(p, GRID_SLOT, n);
  return rgridPointCount(p) < before;
}

// Takes every net of the point off it, or only `net`.
void clear_point(RGRIDPOINT *p, int net) {
  if (net) {
    if (rgridPointContainsNetIndex(p, net)) grRemoveEntireGrid(p, GRID_SLOT, net);
    return;
  }
  for (int e = 1; e <= rgridPointCount(p);)
    if (!take_off(p, rgridPointGetNet(p, e))) e++;
}

// The grid lines of a layer inside a rectangle, cleared of a net (0: of
// every net).  A layer without a direction holds no routing.
void area_removal(int net, const YRECT &r, int layer) {
  if (!(tech()->direction[layer] & 0xf)) return;
  RGRID *g = rgridG[layer];
  int c1 = std::max(x2grid(r.x1, layer, 1), 1), c2 = std::min(x2grid(r.x2, layer, 2), g->cols);
  int r1 = std::max(y2grid(r.y1, layer, 1), 1), r2 = std::min(y2grid(r.y2, layer, 2), g->rows);
  for (int row = r1; row <= r2; row++)
    for (int col = c1; col <= c2; col++) {
      UGRL u{layer, row, col};
      clear_point(rgridGetGrid(&u), net);
    }
}

void enter(GridRipupSet *set, int net, RGRIDPOINT *p) {
  GRIDRIPUP &r = (*set)[net];
  r.net = net;
  r.count++;
  r.points.push_back(p);
}

// Rips up the nets of a point, except the routed net (and its equivalents)
// when `others_only`; each is entered in the set with the point.
void rip_point(GridRipupSet *set, RGRIDPOINT *p, int routed, bool others_only) {
  for (int e = 1; e <= rgridPointCount(p);) {
    int n = rgridPointGetNet(p, e);
    if (others_only && same_or_equivalent_net(n, routed)) {
      e++;
      continue;
    }
    enter(set, n, p);
    if (!take_off(p, n)) e++;
  }
}

// The neighbours whose nets a node's illegal word blames: the row above
// and below, the column right and left, the layer above and below.
struct Blamed {
  unsigned bits;
  int direction;
};
constexpr Blamed kBlamed[] = {{0x880, GR_NORTH}, {0x1100, GR_SOUTH}, {0x2200, GR_EAST},
                              {0x4400, GR_WEST}, {0x8000, GR_UP},    {0x10000, GR_DOWN}};

// The metal of a gridless piece: its centre line grown by the half wire
// width.
YRECT piece_wire(const RPATHNODE *n) {
  int l = n->loc.layer;
  return {std::min(n->rect.x1, n->rect.x2) - tech()->half_width[l],
          std::min(n->rect.y1, n->rect.y2) - tech()->half_width_vert[l],
          std::max(n->rect.x1, n->rect.x2) + tech()->half_width[l],
          std::max(n->rect.y1, n->rect.y2) + tech()->half_width_vert[l]};
}

// The area a gridless piece of the routed net keeps other metal out of:
// the piece's metal grown by the spacing less the grid half width.
YRECT piece_area(const RPATHNODE *n, int net) {
  int l = n->loc.layer;
  YRECT a = piece_wire(n);
  YRECT sized = a;
  spacing_table_rect(&sized, l, net, &a.x1, 9);
  return a;
}

// Takes off a point's net record what touches the area: its gridless
// rectangles and the vias whose pad on the layer does.  True when the
// entry left the list.
bool rip_gridless(RGRIDPOINT *p, int e, int layer, const YRECT &area) {
  RGRIDNET *rec = rgridPointGetGridless(p, e);
  int net = rgridPointGetNet(p, e), before = rgridPointCount(p);
  std::vector<YRECT *> rects;
  std::vector<GridVia> vias;
  for (RGRIDRECTNODE *n = rec->rects; n; n = n->next)
    if (utilTouching(n->rect, &area)) rects.push_back(n->rect);
  for (RGRIDVIANODE *n = rec->vias; n; n = n->next) {
    const GridVia &v = *n->placement;
    const ViaRectangle *pad = via_pad_on(v.via, layer);
    if (!pad) {
      Ymessage_print2(YMSG_WARNING, "grRipupNets", "Can't find matching layer.\n");
      continue;
    }
    YRECT placed{v.x + pad->x1, v.y + pad->y1, v.x + pad->x2, v.y + pad->y2};
    if (utilTouching(&placed, &area)) vias.push_back(v);
  }
  for (YRECT *r : rects) {
    if (rgridPointCount(p) < before) break;
    grRemoveNet(p, GRID_GRIDLESS | GRID_WIRES, net, r, nullptr);
  }
  for (GridVia &v : vias) {
    if (rgridPointCount(p) < before) break;
    grRemoveNet(p, GRID_SLOT, net, &v, v.via);
  }
  return rgridPointCount(p) < before;
}

// The second pass: the nets' gridless geometry near the path's own pieces.
void rip_near_pieces(const RPATH *path, int routed, GridRipupSet *set) {
  for (const RPATHNODE *n = path->first; n; n = n->next) {
    if (!n->piece || !(n->illegal & GRID_SLOT)) continue;
    int l = n->loc.layer;
    YRECT area = piece_area(n, routed);
    rgrid_points_in(l, area, [&](RGRIDPOINT *p) {
      // A removal that empties an entry moves the last one into its place:
      // that entry is looked at next, at the same number.
      for (int e = 1; e <= rgridPointCount(p);) {
        if (!rgridPointGetGridless(p, e)) {
          Ymessage_print2(YMSG_WARNING, "grRipupNets", "Implement this case.\n");
          e++;
          continue;
        }
        enter(set, rgridPointGetNet(p, e), n->point);
        if (!rip_gridless(p, e, l, area)) e++;
      }
    });
  }
}

}  // namespace

int grRipupNet(int net, int, int, int, int, void *area) {
  if (!ginfoG || !rgridG) return 1;
  const bool quiet = vmodeG & VMODE_QUIET_GRID_SHORTS;
  vmodeG |= VMODE_QUIET_GRID_SHORTS;
  auto *r = static_cast<const YRECT *>(area);
  if (!r || whole_plane(r)) {
    // Every point the net holds gives up all the net has there.
    bool had = false;
    for (int l = 1; l <= tech()->nrouting; l++)
      for (RGRIDPOINT *p = rgrid_enumerate(l, nullptr); p; p = rgrid_enumerate(l, p))
        if (rgridPointContainsNetIndex(p, net)) {
          grRemoveEntireGrid(p, GRID_SLOT, net);
          had = true;
        }
    if (had) umodeG |= UMODE_GRID_IN_USE;
  } else {
    for (int l = 1; l <= tech()->nrouting; l++) area_removal(net, *r, l);
    umodeG |= UMODE_GRID_IN_USE;
  }
  if (!quiet) vmodeG &= ~VMODE_QUIET_GRID_SHORTS;
  return 0;
}

void grDeleteArea(int net, const YRECT *area, int layer) {
  if (!ginfoG || !rgridG || layer < 1 || layer > tech()->nrouting) return;
  area_removal(net, *area, layer);
}

GridRipupSet *grRipupInit() { return new GridRipupSet; }

RPATH *grUsedIllegalGrids(RPATH *path) { return path && path->used_illegal ? path : nullptr; }

int grRipupNets(ROUTEREQ *request, RPATH *path, GridRipupSet *set) {
  if (!path || !path->used_illegal) {
    Ymessage_print2(YMSG_WARNING, "grRipupNets", "No illegal grid vector furnished.  Please report.\n");
    return 1;
  }
  const int routed = request->net;
  bool deferred = false;
  for (RPATHNODE *n = path->first; n; n = n->next) {
    if (!n->illegal) continue;
    if (n->piece && !(n->illegal & 0x20000)) {
      deferred = true;
      continue;
    }
    if (n->illegal & GRID_SLOT) rip_point(set, n->point, routed, true);
    if (!(n->illegal & 0x1ff80)) continue;
    for (const Blamed &b : kBlamed) {
      if (!(n->illegal & b.bits)) continue;
      UGRL u = n->loc;
      bool found = b.direction == GR_UP     ? rgridLayerUp(&u) != nullptr
                   : b.direction == GR_DOWN ? rgridLayerDown(&u) != nullptr
                                            : rgridAdjUgrl(&n->loc, &u, b.direction) != nullptr;
      if (RGRIDPOINT *q = found ? rgridExists(&u) : nullptr) rip_point(set, q, routed, false);
    }
  }
  if (deferred) rip_near_pieces(path, routed, set);
  return 0;
}

void grIllegalUpdate(RPATH *path, ILLEGAL *record, int mode, GridRipupSet *set, int failed) {
  if (!path) return;
  auto &tables = ginfoG->illegal;
  if (static_cast<int>(tables.size()) <= tech()->nrouting) tables.resize(tech()->nrouting + 1);
  auto mark = [&](const RPATHNODE *n) { tables[n->loc.layer].insert(n->point); };
  if (mode) {
    for (const RPATHNODE *n = path->first; n; n = n->next) mark(n);
    return;
  }
  if (!path->used_illegal) {
    Ymessage_print2(YMSG_WARNING, "grIllegalUpdate", "Illegal path doesnt contain illegal info. Please report.\n");
    return;
  }
  const GRIDRIPUP *entry = nullptr;
  if (failed && set) {
    auto it = set->find(failed);
    if (it != set->end()) entry = &it->second;
  }
  bool counted = false;
  for (const RPATHNODE *n = path->first; n; n = n->next) {
    if (!n->illegal) continue;
    if (entry && std::find(entry->points.begin(), entry->points.end(), n->point) == entry->points.end()) continue;
    counted = true;
    if (n->piece) {
      if (!record) continue;
      YRECT a = piece_wire(n);
      Ytile_add(illegal_plane(record, n->loc.layer), &a, reinterpret_cast<void *>(1));
    } else {
      mark(n);
    }
  }
  if (!counted)
    for (const RPATHNODE *n = path->first; n; n = n->next)
      if (n->illegal) mark(n);
}
