// Region compaction: the routing areas rows and macros keep in the channels
// next to them, the fixed graphs over the region plane that size the core
// and mark its critical regions, the area graphs that move overlapping rows
// and macros apart, the routing-tile file and the drawing of the graphs.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "driver.h"
#include "groute.h"
#include "pictrel.h"
#include "sapad.h"
#include "ydeck.h"
#include "yfile.h"
#include "ygraph.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "yprogram.h"
#include "yrow.h"
#include "yscale.h"
#include "ytechno.h"
#include "ytile.h"
#include "ytrans.h"

// Sizes the core and spreads rows and macros with constraint graphs. build_compact_graphs attaches
// routing areas to rows and macros and builds a fixed graph whose nodes are region tiles;
// calc_core_area then weights and solves it and marks the regions on long paths.
// compact_variable_area drops that graph and builds area graphs pass by pass, moving regions until
// the area stops improving. compactionG holds one graph at a time, and the node pointers in the
// regions are valid only while the fixed one exists. The output and drawing functions read the
// same regions, areas and graph.
ICCOMPACT *compactionG;
int xtracksG, ytracksG;

namespace {

// Kept across calls, so a later run of compact_variable_area is still measured against the best
// area so far until compact_init resets it.
struct StopState {
  double best = 1e30;
  int decisions = 0, since_best = 0;
} stopG;
// The drawing callbacks are not told the direction, so draw_graph leaves it here first.
int drawn_dirG = DIR_X;

RREGION *region_of(YTILE *t) {
  if (!t || !region_planeG) return nullptr;
  return reinterpret_cast<RREGION *>(tile_tag(region_planeG, t));
}

bool row_or_macro(const RREGION *r) { return r && (r->type == REGION_ROW || r->type == REGION_MACRO); }

// Routing areas are stored relative to this rounded centre; whoever turns them back into absolute
// coordinates must use the same function or the areas shift.
double centre(double a, double b) { return zorvex_rint((a + b) / 2); }

double channel_need(const RREGION *r, int dir) {
  if (umodeG & UMODE_NO_CHANNEL_ROOM) return 0;
  return dir == DIR_X ? r->chan_width : r->chan_height;
}

// An extent of 5 gives 0.5 * 5 + 0.5 = 3, so the halves of a shared channel may overlap slightly
// but leave no gap.
double half_channel(double extent) { return zorvex_rint(extent * 0.5 + 0.5); }

// Whether a neighbour's channel is counted among T's routing areas.
bool counts(const RREGION *T, const RREGION *n) {
  if (!n || n->type == REGION_BLOCKED || n->type == REGION_ROW) return false;
  return !(n->type == REGION_MACRO && n->object == T->object);
}

// The first row or macro tile on one side of N, T itself when it is there.
RREGION *first_block(YTILE *N, TileSide side, YTILE *T) {
  if (find_side_tile(region_planeG, N, side, [T](YTILE *t) { return t == T; })) return region_of(T);
  YTILE *t = find_side_tile(region_planeG, N, side, [](YTILE *t) { return row_or_macro(region_of(t)); });
  return t ? region_of(t) : nullptr;
}

// The routing area of T in neighbour N's channel; sets *shared.
YRECT routing_area(YTILE *T, YTILE *N, TileSide where, bool *shared) {
  YRECT r = tile_box(N);
  bool horizontal = where == SIDE_LEFT || where == SIDE_RIGHT;
  // The side of N that faces T, and the one opposite.
  TileSide facing = where == SIDE_LEFT ? SIDE_RIGHT : where == SIDE_RIGHT ? SIDE_LEFT : where == SIDE_TOP ? SIDE_BOTTOM : SIDE_TOP;
  TileSide opposite = where;
  *shared = first_block(N, facing, T) && first_block(N, opposite, T);
  // A channel with a row or macro on both sides is split, each side taking the part next to
  // itself. For x from 100 to 105 the left block gets 100 to 103 and the right one 102 to 105.
  if (*shared) {
    double half = half_channel(horizontal ? r.x2 - r.x1 : r.y2 - r.y1);
    switch (where) {
      case SIDE_RIGHT: r.x2 = r.x1 + half; break;  // T lies to the left
      case SIDE_LEFT: r.x1 = r.x2 - half; break;
      case SIDE_TOP: r.y2 = r.y1 + half; break;    // T lies below
      case SIDE_BOTTOM: r.y1 = r.y2 - half; break;
    }
  }
  YRECT box = tile_box(T);
  double cx = centre(box.x1, box.x2), cy = centre(box.y1, box.y2);
  return YRECT{r.x1 - cx, r.y1 - cy, r.x2 - cx, r.y2 - cy};
}

// Rebuilds the areas from the tiles now around the region, releasing the old set first. A region
// with no countable neighbour ends with areas null, which others must test for.
void build_routing_areas(RREGION *reg) {
  YTILE *T = reg->tile;
  free_routing_areas(reg->areas);
  reg->areas = nullptr;
  struct Found {
    YTILE *tile;
    TileSide side;
  };
  std::vector<Found> h, v;
  auto collect = [&](std::vector<Found> &out, TileSide side) {
    for (YTILE *t : side_tiles(region_planeG, T, side))
      if (counts(reg, region_of(t))) out.push_back({t, side});
  };
  collect(h, SIDE_LEFT), collect(h, SIDE_RIGHT);
  collect(v, SIDE_TOP), collect(v, SIDE_BOTTOM);
  if (h.empty() && v.empty()) return;
  auto *a = new ROUTEAREAS{};
  a->nh = static_cast<unsigned short>(h.size()), a->nv = static_cast<unsigned short>(v.size());
  a->h = new YRECT[h.size() + 1], a->v = new YRECT[v.size() + 1];
  a->hnb = new int[h.size() + 1], a->vnb = new int[v.size() + 1];
  // Entries count from 1, so the arrays have one spare slot and the bit sets must reach bit
  // size(). For 32 areas that is bit 32, in the second word, and 32 / 32 + 1 = 2 words are made.
  a->hshared = new unsigned[h.size() / 32 + 1](), a->vshared = new unsigned[v.size() / 32 + 1]();
  auto fill = [&](const std::vector<Found> &list, YRECT *rects, int *nb, unsigned *bits) {
    for (size_t j = 0; j < list.size(); j++) {
      bool shared;
      rects[j + 1] = routing_area(T, list[j].tile, list[j].side, &shared);
      nb[j + 1] = region_of(list[j].tile)->index;
      if (shared) bits[(j + 1) / 32] |= 1u << ((j + 1) % 32);
    }
  };
  fill(h, a->h, a->hnb, a->hshared);
  fill(v, a->v, a->vnb, a->vshared);
  reg->areas = a;
}

// Called while the fixed graph is built, this records the node in its region so that
// set_region_cons can later find what to weigh.
void store_node(YGRAPHNODE *node, YTILE *tile, int dir) {
  if (RREGION *r = region_of(tile)) (dir == DIR_X ? r->xnode : r->ynode) = node;
}
// Edges carry nothing in the fixed graph; sizes come from the node weights that set_region_cons
// sets before each solve.
double no_weight(YTILE *, YTILE *, int, int *ledge) {
  *ledge = 0;
  return 0;
}
int skip_tile(YTILE *tile) {
  RREGION *r = region_of(tile);
  return !r || r->type == REGION_PAD;
}

void free_compaction() {
  ICcompact_free(compactionG);
  compactionG = nullptr;
  // The node pointers lead into the graph just freed and must not survive it.
  for (int i = 1; regionsG && i <= num_regsG; i++) regionsG[i]->xnode = regionsG[i]->ynode = nullptr;
}

// The side of area j of a region against its neighbour: 'E', 'W' (h) or
// 'N', 'S' (v); 0 when the boxes do not share that edge.
int area_side(const RREGION *r, const RREGION *nb, bool horizontal) {
  constexpr double eps = 1e-5;
  if (horizontal) {
    if (std::fabs(r->x2 - nb->x1) < eps) return 'E';
    if (std::fabs(r->x1 - nb->x2) < eps) return 'W';
  } else {
    if (std::fabs(r->y2 - nb->y1) < eps) return 'N';
    if (std::fabs(r->y1 - nb->y2) < eps) return 'S';
  }
  return 0;
}

// Adjusts one area to its neighbour's requirement; answers its side.
int adjust_area(const RREGION *r, YRECT *area, int nb, bool shared, bool horizontal, const char *routine) {
  const RREGION *n = nb >= 1 && nb <= num_regsG ? regionsG[nb] : nullptr;
  int side = n ? area_side(r, n, horizontal) : 0;
  if (!side) {
    Ymessage_print2(YMSG_ERROR, routine, "Wrong direction for common edge for region:%d\n", r->index);
    return 0;
  }
  // A channel without a requirement keeps 2 units for every area next to
  // it, a shared one too: the floor comes before the halving.
  double w = channel_need(n, horizontal ? DIR_X : DIR_Y);
  if (w <= 0) w = 2.0;
  if (shared) w = half_channel(w);
  // The edge lying on the region stays put and the far edge moves. For a need of 9 in a shared
  // channel w is 5, so an 'E' area starting at 20 ends at 25.
  switch (side) {
    case 'E': area->x2 = area->x1 + w; break;
    case 'W': area->x1 = area->x2 - w; break;
    case 'N': area->y2 = area->y1 + w; break;
    case 'S': area->y1 = area->y2 - w; break;
  }
  return side;
}

// Has to run while regions still touch their neighbours, since area_side finds the common edge by
// comparing boxes; compact_variable_area therefore calls it before any pass moves a region.
void update_routing_regions() {
  for (int i = 1; i <= num_regsG; i++) {
    RREGION *r = regionsG[i];
    ROUTEAREAS *a = r->areas;
    if (!row_or_macro(r) || !a) continue;
    for (int j = 1; j <= a->nh; j++)
      adjust_area(r, &a->h[j], a->hnb[j], area_shared(a->hshared, j), true, "update_routing_regions");
    for (int j = 1; j <= a->nv; j++)
      adjust_area(r, &a->v[j], a->vnb[j], area_shared(a->vshared, j), false, "update_routing_regions");
  }
}

}  // namespace

// Whether a routing layer runs across the graph's direction: vertical
// layers for x, horizontal ones for y (both-way layers for both).
bool crosses(int layer, int dir) {
  if (!techG || layer > techG->num_routing) return false;
  return techG->direction[layer] & (dir == DIR_X ? 2 : 1);
}

// A region's track count in a direction: the tracks of its layers running
// across it.  Only channels and io regions grow with their tracks; a row's
// tracks run over its cells and leave its height as it is.
int region_track_count(const RREGION *r, int dir) {
  if (r->type == REGION_ROW) return 0;
  int n = 0;
  for (int l = 1; l < static_cast<int>(r->tracks.size()); l++)
    if (crosses(l, dir)) n += r->tracks[l];
  return n;
}

namespace {

// Sets the longest or the near-longest flag on the layers crossing dir, for each region on the
// path. Flags are only added here, so calc_core_area clears them beforehand.
void mark_path(YDECK *path, int dir, bool longest, bool first) {
  int bit = dir == DIR_X ? (longest ? CRIT_X : CRIT_X_NEAR) : (longest ? CRIT_Y : CRIT_Y_NEAR);
  for (YCARD *card = path->top; card != Ydeck_sentinel(); card = card->down) {
    RREGION *r = ynode_to_region(static_cast<YGRAPHNODE *>(card->data));
    if (!r) continue;
    for (int l = 1; l < static_cast<int>(r->layer_flags.size()); l++)
      if (crosses(l, dir)) r->layer_flags[l] |= bit;
    // Only the first path adds to the track total, since counting tied paths too would inflate it.
    if (first) (dir == DIR_X ? xtracksG : ytracksG) += region_track_count(r, dir);
  }
}

// Marks the regions of the critical paths; answers their number.
int assign_critical_regions(YGRAPH_MLONGEST *res, int dir) {
  (dir == DIR_X ? xtracksG : ytracksG) = 0;
  if (!res || res->count < 1) return 0;
  // Paths of at least 90% of the longest are critical: with 200 as the longest, 180 counts and 179
  // does not. The code relies on lengths falling from index 1 on, because it then takes that many
  // paths from the front.
  int threshold = static_cast<int>(zorvex_rint(0.9 * res->lengths[1]));
  int critical = 1;
  for (int i = 2; i <= res->count; i++)
    if (res->lengths[i] >= threshold) critical++;
  for (int i = 1; i <= critical; i++) {
    if (!res->paths[i]) {
      Ymessage_print2(YMSG_ERROR, "assign_critical_regions", "Could not find path in %s compaction graph.\n",
                      dir == DIR_X ? "x" : "y");
      continue;
    }
    mark_path(res->paths[i], dir, std::fabs(res->lengths[i] - res->lengths[1]) < 1e-5, i == 1);
  }
  return critical;
}

bool report_cycles(ICCOMPACT *c, int dir) {
  YDECK *cycles = Ygraph_cycles(c->graph[dir], nullptr);
  bool any = cycles && Ydeck_size(cycles) > 0;
  if (any) {
    Ymessage_print(YMSG_ERROR, "compact_variable_area", dir == DIR_X ? "X graph has cycles.\n" : "Y graph has cycles.\n");
    for (YCARD *c1 = cycles->top; c1 != Ydeck_sentinel(); c1 = c1->down) {
      auto *cycle = static_cast<YDECK *>(c1->data);
      for (YCARD *c2 = cycle->top; c2 != Ydeck_sentinel(); c2 = c2->down)
        Ymessage_print2(YMSG_ERROR, nullptr, "   %d\n", static_cast<YGRAPHNODE *>(c2->data)->number);
    }
  }
  if (cycles) {
    for (YCARD *c1 = cycles->top; c1 != Ydeck_sentinel(); c1 = c1->down) Ydeck_free(static_cast<YDECK *>(c1->data));
    Ydeck_free(cycles);
  }
  return any;
}

// Once per pass: go on while the area improves, stop after two passes
// without improvement once more than three were counted.
bool keep_compacting(double xextent, double yextent) {
  stopG.decisions++;
  // Equal area is no improvement. After a reset, with areas 100, 90, 95, 92, the fourth call finds
  // four decisions and two since the best, and answers false.
  if (xextent * yextent < stopG.best) {
    stopG.best = xextent * yextent;
    stopG.since_best = 0;
    return true;
  }
  stopG.since_best++;
  return !(stopG.decisions > 3 && stopG.since_best >= 2);
}

void centre_macros() {
  struct Box {
    YINST *inst;
    double x1, y1, x2, y2;
  };
  std::vector<Box> boxes;
  constexpr double kFar = 2251799813685248.0;  // 2^51
  for (int i = 1; i <= num_regsG; i++) {
    RREGION *r = regionsG[i];
    if (!row_or_macro(r) || !r->object) continue;
    auto *inst = static_cast<YINST *>(r->object);
    auto it = std::find_if(boxes.begin(), boxes.end(), [&](const Box &b) { return b.inst == inst; });
    // A macro may own several regions, so its box is first put inside out and then grown around
    // each of them.
    if (it == boxes.end()) it = boxes.insert(boxes.end(), Box{inst, kFar, kFar, -kFar, -kFar});
    it->x1 = std::min(it->x1, r->x1), it->y1 = std::min(it->y1, r->y1);
    it->x2 = std::max(it->x2, r->x2), it->y2 = std::max(it->y2, r->y2);
  }
  // A macro fixed where the user put it stays there, whatever its regions did.
  for (const Box &b : boxes)
    if (!compactor_fixed(b.inst)) b.inst->x = (b.x1 + b.x2) / 2, b.inst->y = (b.y1 + b.y2) / 2;
}

std::string units(double x) {
  char b[64];
  return Yscale_out_string(b, x, 0);
}

void output_region_areas(FILE *out, const RREGION *r) {
  const ROUTEAREAS *a = r->areas;
  if (!a) {
    Ymessage_print2(YMSG_ERROR, "output_routing_area", "No routing region for region:%d\n", r->index);
    return;
  }
  std::string ref;
  double rx, ry;
  // Areas are kept relative to the region's centre but written relative to the instance's or the
  // row's. With region centre 40, instance centre 50 and a stored x1 of 10, the value passed to
  // units() is 0.
  if (r->type == REGION_MACRO && r->object) {
    auto *inst = static_cast<YINST *>(r->object);
    rx = inst->x, ry = inst->y;
    ref = std::string("inst ") + inst->name;
  } else {
    const YBLOCK *b = barrayG[r->row];
    rx = (b->left + b->right) / 2, ry = (b->bottom + b->top) / 2;
    ref = "row " + std::to_string(r->row);
  }
  ref += " xc " + units(rx) + " yc " + units(ry) + " ";
  double cx = centre(r->x1, r->x2), cy = centre(r->y1, r->y2);
  // The area comes by value, so fitting it to the channel for the report leaves the stored one as
  // it was.
  auto one = [&](YRECT area, int nb, bool shared, bool horizontal) {
    int side = adjust_area(r, &area, nb, shared, horizontal, "output_routing_area");
    std::fprintf(out, "%sl %s b %s r %s t %s", ref.c_str(), units(area.x1 + cx - rx).c_str(),
                 units(area.y1 + cy - ry).c_str(), units(area.x2 + cx - rx).c_str(), units(area.y2 + cy - ry).c_str());
    if (side) std::fprintf(out, " side %c", side);
    std::fputc('\n', out);
  };
  for (int j = 1; j <= a->nh; j++) one(a->h[j], a->hnb[j], area_shared(a->hshared, j), true);
  for (int j = 1; j <= a->nv; j++) one(a->v[j], a->vnb[j], area_shared(a->vshared, j), false);
}

// Where a node is drawn; false when it cannot be found.
bool node_position(YGRAPHNODE *node, double *x, double *y) {
  ICCOMPACT *c = compactionG;
  int d = drawn_dirG;
  if (node == c->source[d] || node == c->sink[d]) {
    int l = 0, b = 0, r = 0, t = 0;
    find_core(&l, &b, &r, &t, 0);
    // The source and sink have no region to stand on, so they are drawn 1000 input units outside
    // the core, level with its middle.
    double far = Yscale_in(1000);
    bool source = node == c->source[d];
    if (d == DIR_X) *x = source ? l - far : r + far, *y = (b + t) / 2.0;
    else *x = (l + r) / 2.0, *y = source ? b - far : t + far;
    return true;
  }
  auto place = [&](const YRECT &box) {
    if (d == DIR_X) *x = box.x1, *y = (box.y1 + box.y2) / 2;
    else *x = (box.x1 + box.x2) / 2, *y = box.y1;
  };
  if (c->kind == COMPACT_FIXED) {
    RREGION *r = ynode_to_region(node);
    if (!r) {
      Ymessage_print(YMSG_ERROR, "draw_rnode", "Can't get tile info for node\n");
      return false;
    }
    place(YRECT{r->x1, r->y1, r->x2, r->y2});
    return true;
  }
  auto *key = static_cast<const AREAKEY *>(node->data);
  const RREGION *r = key && key->region >= 1 && key->region <= num_regsG ? regionsG[key->region] : nullptr;
  const ROUTEAREAS *a = r ? r->areas : nullptr;
  int areas = a ? a->nh + a->nv : 0;
  if (!r || key->index > areas) {
    Ymessage_print(YMSG_ERROR, "draw_rnode", "Can't get area node info for node\n");
    return false;
  }
  if (key->index == 0) {
    place(YRECT{r->x1, r->y1, r->x2, r->y2});
    return true;
  }
  // Index 0 is the region itself, 1 to nh the h areas and the rest the v areas. With nh = 3, index
  // 5 means v[2].
  const YRECT &rel = key->index <= a->nh ? a->h[key->index] : a->v[key->index - a->nh];
  double cx = centre(r->x1, r->x2), cy = centre(r->y1, r->y2);
  place(YRECT{rel.x1 + cx, rel.y1 + cy, rel.x2 + cx, rel.y2 + cy});
  return true;
}

void draw_graph(int dir) {
  if (!compactionG) return;
  drawn_dirG = dir;
  Ygraph_drawFunctions(compactionG->graph[dir], draw_rnode, draw_redge, nullptr);
  Ygraph_draw(compactionG->graph[dir]);
}

}  // namespace

void free_routing_areas(ROUTEAREAS *a) {
  if (!a) return;
  delete[] a->h, delete[] a->v, delete[] a->hnb, delete[] a->vnb, delete[] a->hshared, delete[] a->vshared;
  delete a;
}

void free_route_areas() {
  for (int i = 1; regionsG && i <= num_regsG; i++) {
    free_routing_areas(regionsG[i]->areas);
    regionsG[i]->areas = nullptr;
  }
}

int build_compact_graphs(int) {
  free_compaction();
  if (!region_planeG) return 0;
  for (int i = 1; i <= num_regsG; i++)
    if (row_or_macro(regionsG[i]) && regionsG[i]->tile) build_routing_areas(regionsG[i]);
  compactionG = ICcompact_build_fixed(region_planeG, store_node, no_weight, skip_tile, 0, 0);
  return 1;
}

// Works out a region's extent in dir and puts it on the region's graph node if it has one. The
// size is returned either way, because chip_area_reduction sums it; pads and regions without a
// tile give 0.
double set_region_cons(int region, int dir) {
  RREGION *r = regionsG[region];
  double size = 0;
  switch (r->type) {
    case REGION_HCHANNEL:
    case REGION_VCHANNEL:
    case REGION_IO:
      size = channel_need(r, dir);
      if (size <= 0) size = 2.0;
      break;
    case REGION_MACRO: size = dir == DIR_X ? r->x2 - r->x1 : r->y2 - r->y1; break;
    case REGION_ROW: {
      const YBLOCK *b = barrayG[r->row];
      size = dir == DIR_X ? b->right - b->left : b->top - b->bottom;
      // A row with no extent still takes one track pitch, the pitch of vertical tracks for x and
      // of horizontal ones for y.
      if (size <= 0) size = dir == DIR_X ? vertical_track_pitchG : horizontal_track_pitchG;
      break;
    }
    case REGION_PAD: return 0;
    default: break;
  }
  if (!r->tile) {
    Ymessage_print2(YMSG_ERROR, "set_region_cons", "Region tile is NULL for region:%d\n", region);
    return 0;
  }
  if (YGRAPHNODE *node = dir == DIR_X ? r->xnode : r->ynode) ICcompact_nodeWeight(node, size);
  return size;
}

// All weights of a direction have to be set before that direction is solved, because a position
// depends on the sizes of the nodes ahead of it.
void compact_fixed_area() {
  if (!compactionG) return;
  for (int i = 1; i <= num_regsG; i++) set_region_cons(i, DIR_Y);
  ICcompact_y(compactionG, 1);
  for (int i = 1; i <= num_regsG; i++) set_region_cons(i, DIR_X);
  ICcompact_x(compactionG, 1);
}

// Solves the fixed graph, marks critical regions and, when paths is given, hands over the path
// decks, to be released with free_core_paths. Without a graph it returns at once and leaves paths
// as it was.
void calc_core_area(COREPATHS *paths) {
  ICCOMPACT *c = compactionG;
  if (!c) return;
  for (int i = 1; i <= num_regsG; i++)
    for (int &f : regionsG[i]->layer_flags) f &= ~(CRIT_X | CRIT_X_NEAR | CRIT_Y | CRIT_Y_NEAR);
  compact_fixed_area();
  for (int dir : {DIR_X, DIR_Y}) {
    YGRAPH *g = c->graph[dir];
    for (int i = 1; i <= g->num_nodes; i++) {
      YGRAPHNODE *n = g->nodes[i];
      n->color = 2;
      int p = c->pred[dir][i];
      // Solved positions and predecessors are copied into the nodes ahead of the path search; an
      // index outside the graph means no predecessor.
      n->from = p >= 1 && p <= g->num_nodes ? g->nodes[p] : nullptr;
      n->distance = c->V[dir][i];
    }
    int count = 0;
    YGRAPH_MLONGEST *res = Ygraph_MLongestPath(g, &count, c->source[dir], c->sink[dir], 10, 0);
    int critical = assign_critical_regions(res, dir);
    if (!paths) {
      Ygraph_MLongestFree(res, 1);
      continue;
    }
    int n = res ? res->count : 0;
    YDECK **decks = YVECTOR_CALLOC(1, std::max(n, 1), YDECK *);
    for (int i = 1; i <= n; i++) decks[i] = res->paths[i];
    double extent = n ? res->lengths[1] : 0;
    if (dir == DIR_X) paths->xextent = extent, paths->xpaths = decks, paths->nx = n, paths->ncritx = critical;
    else paths->yextent = extent, paths->ypaths = decks, paths->ny = n, paths->ncrity = critical;
    // The decks now belong to paths, so only the result around them is freed, unlike in the branch
    // above.
    Ygraph_MLongestFree(res, 0);
  }
}

void free_core_paths(COREPATHS *paths) {
  for (int dir : {DIR_X, DIR_Y}) {
    YDECK **&decks = dir == DIR_X ? paths->xpaths : paths->ypaths;
    int n = dir == DIR_X ? paths->nx : paths->ny;
    if (!decks) continue;
    for (int i = 1; i <= n; i++) Ydeck_free(decks[i]);
    YVECTOR_FREE(decks, 1);
    decks = nullptr;
  }
  paths->nx = paths->ny = paths->ncritx = paths->ncrity = 0;
}

// Measures the kept critical paths again with the present channel needs and replaces the extents
// by the new maxima. Node weights are rewritten on the way. From 100 by 100 to 95 by 100 the area
// falls from 10000 to 9500 and the answer is 1.
int chip_area_reduction(COREPATHS *paths) {
  double oldx = paths->xextent, oldy = paths->yextent;
  for (int dir : {DIR_X, DIR_Y}) {
    YDECK **decks = dir == DIR_X ? paths->xpaths : paths->ypaths;
    int critical = dir == DIR_X ? paths->ncritx : paths->ncrity;
    double best = 0;
    for (int i = 1; decks && i <= critical; i++) {
      if (!decks[i]) continue;
      double sum = 0;
      for (YCARD *card = decks[i]->top; card != Ydeck_sentinel(); card = card->down)
        if (RREGION *r = ynode_to_region(static_cast<YGRAPHNODE *>(card->data))) sum += set_region_cons(r->index, dir);
      best = std::max(best, sum);
    }
    (dir == DIR_X ? paths->xextent : paths->yextent) = best;
  }
  return paths->xextent * paths->yextent < oldx * oldy;
}

void compact_variable_area() {
  // From here on compactionG holds area graphs or nothing, so ynode_to_region answers null until
  // build_compact_graphs runs again.
  free_compaction();
  update_routing_regions();
  double xs = default_xspaceG, ys = default_yspaceG;
  if (umodeG & UMODE_NO_CHANNEL_ROOM) xs = ys = 0;
  // The floor of 2 applies even when channel room is switched off and both spacings were just set
  // to 0.
  xs = std::max(xs, 2.0), ys = std::max(ys, 2.0);
  double ox = 0, oy = 0;
  if (SApad_modeG & SAPAD_CORE_GIVEN) ox = SAcoreG[0], oy = SAcoreG[2];
  for (int pass = 1; pass <= 10; pass++) {
    compactionG = ICcompact_area(region_planeG, nullptr, ox, oy, xs, ys);
    // A graph with cycles cannot be ordered, so the passes end and the graph stays in compactionG.
    // The macros are still centred on what earlier passes reached.
    if (report_cycles(compactionG, DIR_X) || report_cycles(compactionG, DIR_Y)) break;
    double ex, ey;
    // Odd passes solve x first and update the regions in x, even passes do the same for y. Moved
    // regions make the old graph out of date, so it is built anew for every pass.
    if (pass % 2) {
      ex = ICcompact_x(compactionG, 1), ey = ICcompact_y(compactionG, 1);
      ICcompact_update(compactionG, regionsG, DIR_X);
    } else {
      ey = ICcompact_y(compactionG, 1), ex = ICcompact_x(compactionG, 1);
      ICcompact_update(compactionG, regionsG, DIR_Y);
    }
    bool go = keep_compacting(ex, ey);
    free_compaction();
    if (!go) break;
  }
  centre_macros();
}

void compact_init() { stopG = StopState{}; }

void compact_end() {
  setup_routing_regions();
  free_compaction();
  Yprogram_exit(0);
}

RREGION *ynode_to_region(YGRAPHNODE *node) {
  // In an area graph the node data is an AREAKEY, not a tile, so the cast below holds only for the
  // fixed kind.
  if (!node || !compactionG || compactionG->kind != COMPACT_FIXED) return nullptr;
  return region_of(static_cast<YTILE *>(node->data));
}

void output_routing_areas(FILE *out) {
  for (int i = 1; i <= num_regsG; i++)
    if (row_or_macro(regionsG[i])) output_region_areas(out, regionsG[i]);
}

void output_routing_tiles() {
  std::string name = std::string("groute/output/") + cktNameG + ".mtle";
  FILE *out = Yfile_open(name.c_str(), "w", YFILE_REPORT);
  if (!out) return;
  output_routing_areas(out);
  Yfile_close(out);
}

void xdraw_graph() { draw_graph(DIR_X); }
void ydraw_graph() { draw_graph(DIR_Y); }

void draw_rnode(YGRAPHNODE *node, void *) {
  ICCOMPACT *c = compactionG;
  double x, y;
  if (!c || !_ICdrawRect || !node_position(node, &x, &y)) return;
  char label[160];
  const char *text = nullptr;
  if (drawLabelG) {
    int d = drawn_dirG, n = node->number;
    double extent = c->V[d][c->sink[d]->number], V = c->V[d][n], B = c->B[d][n];
    // With extent 100, V = 30 and B = 60 the node shows 30,60 (40) : 10, the last figure being
    // what the extent leaves after V and B.
    std::snprintf(label, sizeof label, "[N%d %.0f,%.0f (%.0f) : %.0f ]", n, V, B, extent - B, extent - B - V);
    text = label;
  }
  _ICdrawRect(x - 10, y - 10, x + 10, y + 10, 2, text);
}

void draw_redge(YGRAPHEDGE *edge, void *) {
  double x1, y1, x2, y2;
  if (!compactionG || !_ICdrawLine) return;
  // An edge is drawn only when both its ends can be placed.
  if (!node_position(edge->node1, &x1, &y1) || !node_position(edge->node2, &x2, &y2)) return;
  char label[64];
  std::snprintf(label, sizeof label, "%.0f", edge->weight);
  _ICdrawLine(x1, y1, x2, y2, 4, label);
}
