// The overlap remover: the instances a test accepts become cells of tiles;
// a quad tree of the tiles finds the pairs closer than the spacings, and
// small moves of one cell of each pair (diffusion) push them apart.  When
// diffusion stalls it turns its preferred direction, then re-places the
// offending macros by bin packing into the free space of the core.
#include <algorithm>
#include <cmath>
#include <queue>
#include <unordered_set>
#include <utility>
#include <vector>

#include "driver.h"
#include "fhfixcons.h"
#include "fhunlap.h"
#include "groute.h"
#include "sapad.h"
#include "structure.h"
#include "ybuster.h"
#include "ymessage.h"
#include "yquad.h"
#include "ytechno.h"
#include "ytile.h"
#include "ytrans.h"

// Works on one shared state, cinfoG, which compactor_remove_overlap creates when there is none and
// compactor_free deletes. Each pass builds a quad tree over the tiles, lists the violating pairs
// in a fixed order and hands them to moveStrategy, which diffuses cells or bin packs macros and
// then frees the tree. Moves go straight into the YINST positions; cells and tiles are copies that
// update_cell_tiles keeps in step or load_cells rebuilds. The tree holds pointers into the tiles
// vector, so it must be gone before that vector is rebuilt.
CINFO *cinfoG;
// Reset by every call of compactor_remove_overlap; iterations holds the last pass begun, gave_up
// how often moveStrategy returned 1 in that call.
COMPACT_STATS compactor_statsG;

namespace {

constexpr double kFar = 8796093022208.0;  // 2^43
constexpr double kEps = 1e-5;
constexpr double kMismatch = 5.0;
// Marks a tile as occupied. The code tests tile data for null and does not follow the pointer, so
// any non-null value would do; null means empty space.
void *const kSolid = reinterpret_cast<void *>(1);

int plain_type(const YINST *inst) { return inst->model ? base_type(inst->model) : 0; }
bool cover_cell(const YINST *inst) {
  const int t = plain_type(inst);
  return t == YMODEL_COVERCELL || t == YMODEL_SOFTCOVERCELL;
}

// Stands in when the caller passes no test of its own. A refused instance gets no cell and no
// tiles, so diffusion neither moves it nor keeps others away from it.
int default_movable(YINST *inst) {
  switch (plain_type(inst)) {
    case YMODEL_HARDCELL:
    case YMODEL_SOFTCELL:
    case YMODEL_COREMACRO:
    case YMODEL_COVERCELL:
    case YMODEL_SOFTCOVERCELL:
      return 1;
    default:
      return 0;
  }
}

YRECT box_of(YINST *inst) {
  YRECT r{};
  Ystructure_inst_boundary(inst, &r.x1, &r.y1, &r.x2, &r.y2);
  return r;
}

// The rectangles of a polygon of model points, unturned.
void bust(const double *x, const double *y, int n, std::vector<YRECT> *out) {
  // The points are numbered from 1, so x[0] and y[0] are not read. Ybuster hands out one box per
  // call until it returns null, and corners 1 and 3 serve as opposite corners.
  Ybuster_init();
  for (int i = 1; i <= n; i++) Ybuster_addpt(x[i], y[i]);
  while (YBUSTBOX *b = Ybuster()) out->push_back({b->pt[1].x, b->pt[1].y, b->pt[3].x, b->pt[3].y});
}

// A cover cell's keepouts merged into one set of rectangles, in model coordinates.
std::vector<YRECT> keepout_rects(const YMODEL *model) {
  // Painting the keepouts into one plane removes their mutual overlap, so the rectangles read back
  // are disjoint and no area is counted twice in overlap_cost.
  YTILEPLANE *plane = _Ytile_init(nullptr, 0, 0, 0);
  for (const YKEEPOUT *k = model->keepouts; k; k = k->next) {
    std::vector<YRECT> rects;
    if (k->flags & 1)
      bust(k->poly->x, k->poly->y, k->poly->count, &rects);
    else
      rects.push_back(*k->rect);
    for (YRECT r : rects) Ytile_add(plane, &r, kSolid);
  }
  std::vector<YRECT> out = solid_tiles(plane);
  Ytile_free(plane);
  return out;
}

// The model rectangles of a cell, relative to its position and unturned:
// its model's tile list, else its boundary cut into rectangles.
std::vector<YRECT> model_rects(YINST *inst) {
  std::vector<YRECT> out;
  if (!inst->model) return out;
  // With bit 0x8000 of umodeG set, cover cells yield no rectangles, hence no tiles, and cannot
  // violate a spacing.
  if (cover_cell(inst)) return (umodeG & 0x8000) ? out : keepout_rects(inst->model);
  const auto kept = pmodelsG.find(inst->model);
  if (kept != pmodelsG.end() && !kept->second.tiles.empty()) {
    for (const CELLTILE &t : kept->second.tiles) out.push_back({double(t.left), double(t.bottom), double(t.right), double(t.top)});
    return out;
  }
  const YBOUN *b = inst->model->boundary;
  if (b && b->count >= 4) bust(b->x, b->y, b->count, &out);
  return out;
}

// The rectangles of an instance turned and placed.
std::vector<YRECT> placed_rects(YINST *inst) {
  std::vector<YRECT> out = model_rects(inst);
  for (YRECT &r : out) {
    Ytranslatef2(&r.x1, &r.y1, &r.x2, &r.y2, inst->orient);
    r = {r.x1 + inst->x, r.y1 + inst->y, r.x2 + inst->x, r.y2 + inst->y};
  }
  return out;
}

// The movable test is read here and not again, so it holds until compactor_free drops the state.
void create_state(COMPACT_MOVABLE movable) {
  cinfoG = new CINFO{};
  cinfoG->movable = movable ? movable : default_movable;
  // Entry 0 of both vectors is a dummy. Cells and tiles count from 1, which lets 0 mean "no tile"
  // in first_tile and next and "no cell" in BEST.
  cinfoG->cells.resize(1);
  cinfoG->tiles.resize(1);
  cinfoG->stall_limit = 5;
  for (int i = 1; i <= numinstsG; i++)
    if (cinfoG->movable(instarrayG[i])) {
      CCELL c{};
      c.inst = i;
      cinfoG->cells.push_back(c);
    }
  cinfoG->num_cells = static_cast<int>(cinfoG->cells.size()) - 1;
}

// Loads every cell's tiles from its instance as it stands now.
void load_cells(CINFO *ci, double scale) {
  // Cuts back to the dummy entry and fills again, so tile numbers and addresses from before this
  // call are void. The caller must have freed the quad tree.
  ci->tiles.resize(1);
  for (int k = 1; k <= ci->num_cells; k++) {
    CCELL &c = ci->cells[k];
    YINST *inst = instarrayG[c.inst];
    // Kind 0 may move and kind 2 stays put. Fixed cells still get tiles, because the others have
    // to keep clear of them.
    c.kind = compactor_fixed(inst) ? 2 : 0;
    c.first_tile = 0;
    const YRECT box = box_of(inst);
    const YRECT rel_box{box.x1 - inst->x, box.y1 - inst->y, box.x2 - inst->x, box.y2 - inst->y};
    const bool cover = cover_cell(inst);
    bool any = false;
    int last = 0;
    for (YRECT r : model_rects(inst)) {
      if (cover) {
        // A cover cell's rectangles shrink about their own centres, so each keepout stays where it
        // is: at scale 0.9 a span of 100..200 becomes 105..195. They do not grow when scale
        // exceeds 1. Other cells scale about the instance position, so -50..50 becomes -45..45.
        if (scale < 1) {
          const double cx = (r.x1 + r.x2) / 2, cy = (r.y1 + r.y2) / 2;
          r = {cx + (r.x1 - cx) * scale, cy + (r.y1 - cy) * scale, cx + (r.x2 - cx) * scale, cy + (r.y2 - cy) * scale};
        }
      } else {
        r = {r.x1 * scale, r.y1 * scale, r.x2 * scale, r.y2 * scale};
      }
      r = {remove_epsilon(r.x1), remove_epsilon(r.y1), remove_epsilon(r.x2), remove_epsilon(r.y2)};
      Ytranslatef2(&r.x1, &r.y1, &r.x2, &r.y2, inst->orient);
      // Clips to the instance's own boundary, so a scale above 1 cannot push a tile outside it.
      // Both rectangles are turned and relative to the position by now.
      r = {std::max(r.x1, rel_box.x1), std::max(r.y1, rel_box.y1), std::min(r.x2, rel_box.x2),
           std::min(r.y2, rel_box.y2)};
      // A rectangle clipped to nothing makes no tile. A cell left with none has first_tile 0 and a
      // zero extent.
      if (r.x2 <= r.x1 || r.y2 <= r.y1) continue;
      CTILE t{};
      t.cell = k;
      t.tile = static_cast<int>(ci->tiles.size());
      t.rx1 = r.x1, t.ry1 = r.y1, t.rx2 = r.x2, t.ry2 = r.y2;
      t.x1 = r.x1 + inst->x, t.y1 = r.y1 + inst->y, t.x2 = r.x2 + inst->x, t.y2 = r.y2 + inst->y;
      t.kind = c.kind;
      if (last)
        ci->tiles[last].next = t.tile;
      else
        c.first_tile = t.tile;
      last = t.tile;
      ci->tiles.push_back(t);
      // The first tile sets the extent instead of widening it, since the cell may still hold the
      // extent of an earlier load.
      if (!any)
        c.rx1 = r.x1, c.ry1 = r.y1, c.rx2 = r.x2, c.ry2 = r.y2, any = true;
      else
        c.rx1 = std::min(c.rx1, r.x1), c.ry1 = std::min(c.ry1, r.y1), c.rx2 = std::max(c.rx2, r.x2),
        c.ry2 = std::max(c.ry2, r.y2);
    }
    if (!any) c.rx1 = c.ry1 = c.rx2 = c.ry2 = 0;
    c.x1 = c.rx1 + inst->x, c.x2 = c.rx2 + inst->x, c.y1 = c.ry1 + inst->y, c.y2 = c.ry2 + inst->y;
  }
  ci->num_tiles = static_cast<int>(ci->tiles.size()) - 1;
}

// Runs before load_cells, because it changes positions and orientations that the tiles are then
// built from.
void move_cells_inside_core(CINFO *ci) {
  const double cw = ci->core_r - ci->core_l, ch = ci->core_t - ci->core_b;
  for (int k = 1; k <= ci->num_cells; k++) {
    YINST *inst = instarrayG[ci->cells[k].inst];
    if (compactor_fixed(inst)) continue;
    double gx = 0, gy = 0;
    FHunlap_gengrid_up(inst, &gx, &gy);
    inst->x += gx, inst->y += gy;
    YRECT b = box_of(inst);
    const double w = b.x2 - b.x1, h = b.y2 - b.y1;
    // Turns a box that is too big for the core only if the turned box would fit. In a core 1000
    // wide and 400 high, a box 200 by 600 qualifies: 600 exceeds 400, yet 200 <= 400 and 600 <=
    // 1000.
    if ((w > cw || h > ch) && w <= ch && h <= cw) {
      const int old = inst->orient;
      inst->orient ^= 0x04;
      // The new orientation is tested after it is set, since the check reads it from the instance;
      // a refusal restores the old one.
      if (FHfixcons_valid_orient(inst) == -1) {
        inst->orient = static_cast<unsigned char>(old);
        Ymessage_print2(YMSG_WARNING, "move_cells_inside_core", "No valid orient opposite to orient:%d for inst:%s\n",
                        old, inst->name);
      } else {
        Ymessage_print2(YMSG_WARNING, "move_cells_inside_core", "changing orientation of inst:%d\n", k);
      }
      b = box_of(inst);
    }
    double dx = 0, dy = 0;
    // Shifts the box by exactly what it sticks out: with the core starting at 0, a box at -30..170
    // moves by 30. If it sticks out on both sides, the later test decides and the box ends flush
    // with the right or top edge.
    if (b.x1 < ci->core_l) dx = ci->core_l - b.x1;
    if (b.x2 > ci->core_r) dx = ci->core_r - b.x2;
    if (b.y1 < ci->core_b) dy = ci->core_b - b.y1;
    if (b.y2 > ci->core_t) dy = ci->core_t - b.y2;
    inst->x += dx, inst->y += dy;
  }
}

YRECT tile_rect(const CTILE &t) { return {t.x1, t.y1, t.x2, t.y2}; }

// Items point at the entries of ci->tiles, so that vector must not grow or move while the tree
// lives. A tree left over from before is freed first.
void build_overlap_quadtree(CINFO *ci) {
  if (ci->quad) Yquad_free(ci->quad, nullptr);
  ci->quad = Yquad_init(4096.0, 17592186044416.0);
  for (int i = 1; i <= ci->num_tiles; i++) {
    const YRECT r = tile_rect(ci->tiles[i]);
    Yquad_add(ci->quad, &r, &ci->tiles[i]);
  }
  Yquad_optimize(ci->quad);
}

void free_quadtree(CINFO *ci) {
  if (ci->quad) Yquad_free(ci->quad, nullptr);
  ci->quad = nullptr;
}

// Tile order: bottom edge, then left edge (within 1e-5), then number.
bool tile_before(const CTILE &a, const CTILE &b) {
  if (std::fabs(a.y1 - b.y1) >= kEps) return a.y1 < b.y1;
  if (std::fabs(a.x1 - b.x1) >= kEps) return a.x1 < b.x1;
  return a.tile < b.tile;
}

// The violating pairs in set order, each written in tile order.
std::vector<std::pair<int, int>> detect_violations(CINFO *ci) {
  std::vector<std::pair<int, int>> found;
  for (int i = 1; i <= ci->num_tiles; i++) {
    const CTILE &t = ci->tiles[i];
    // Widening one tile by the full spacing turns "closer than the spacing" into a plain overlap
    // test. With a spacing of 10 and a right edge at 100, the window reaches 110: a neighbour
    // starting at 108 violates if the other axis overlaps too, one at 110 does not.
    const YRECT w{t.x1 - ci->xspace, t.y1 - ci->yspace, t.x2 + ci->xspace, t.y2 + ci->yspace};
    for (YQUADITEM *it = Yquad_enumerate(ci->quad, &w, nullptr); it; it = Yquad_enumerate(ci->quad, &w, it)) {
      const CTILE &u = *static_cast<CTILE *>(it->data);
      if (u.cell == t.cell) continue;
      // A pair that keeps the spacing exactly only touches the window.
      if (std::min(w.x2, u.x2) - std::max(w.x1, u.x1) <= kEps || std::min(w.y2, u.y2) - std::max(w.y1, u.y1) <= kEps)
        continue;
      // Each pair turns up twice, once from either tile. Writing it in tile order makes the two
      // entries equal, so that sort and unique below leave one.
      found.push_back(tile_before(t, u) ? std::make_pair(t.tile, u.tile) : std::make_pair(u.tile, t.tile));
    }
  }
  const auto before = [ci](const std::pair<int, int> &a, const std::pair<int, int> &b) {
    if (a.first != b.first) return tile_before(ci->tiles[a.first], ci->tiles[b.first]);
    if (a.second != b.second) return tile_before(ci->tiles[a.second], ci->tiles[b.second]);
    return false;
  };
  // The order decides which pair diffuse handles first, and so the result. Sorting by position
  // makes it independent of the order in which the quad tree returns its items.
  std::sort(found.begin(), found.end(), before);
  found.erase(std::unique(found.begin(), found.end()), found.end());
  return found;
}

// The overlap a cell would have at instance position (x, y); -1 outside the core.
double overlap_cost(CINFO *ci, int cell, double x, double y) {
  const CCELL &c = ci->cells[cell];
  // The left and bottom edges hold at all times, while the right and top ones can be lifted by
  // compactor_remove_overlap as its last resort.
  if (c.rx1 + x < ci->core_l || c.ry1 + y < ci->core_b) return -1;
  if (ci->enforce_right && c.rx2 + x > ci->core_r) return -1;
  if (ci->enforce_top && c.ry2 + y > ci->core_t) return -1;
  // One unit less than the spacing, so a neighbour at the exact spacing costs nothing. With xspace
  // 10 a gap of 10 gives -10 + 9, clamped to 0, and a gap of 8 gives 1.
  const double mx = ci->xspace - 1, my = ci->yspace - 1;
  double cost = 0;
  for (int i = c.first_tile; i; i = ci->tiles[i].next) {
    const CTILE &t = ci->tiles[i];
    const YRECT p{t.rx1 + x, t.ry1 + y, t.rx2 + x, t.ry2 + y};
    const YRECT w{p.x1 - mx, p.y1 - my, p.x2 + mx, p.y2 + my};
    // With a spacing below 1 the margin is negative, and a very small tile may give an inverted
    // window, which is not a valid query.
    if (w.x2 < w.x1 || w.y2 < w.y1) continue;
    for (YQUADITEM *it = Yquad_enumerate(ci->quad, &w, nullptr); it; it = Yquad_enumerate(ci->quad, &w, it)) {
      const CTILE &u = *static_cast<CTILE *>(it->data);
      if (u.cell == cell) continue;
      const double ox = std::min(p.x2, u.x2) - std::max(p.x1, u.x1);
      const double oy = std::min(p.y2, u.y2) - std::max(p.y1, u.y1);
      cost += std::max(0.0, ox + mx) * std::max(0.0, oy + my);
    }
  }
  return cost;
}

// Moves the instance, its cell and its tiles by the same amount. The three must stay equal in
// position, because later costs and candidates mix instance coordinates with tile coordinates.
void update_cell_tiles(CINFO *ci, int cell, double dx, double dy) {
  CCELL &c = ci->cells[cell];
  if (c.kind != 0) return;
  YINST *inst = instarrayG[c.inst];
  inst->x += dx, inst->y += dy;
  double gx = 0, gy = 0;
  // The grid correction is added to dx and dy as well, so that the cell and its tiles follow the
  // instance to its final place and not to the requested one.
  FHunlap_gengrid_up(inst, &gx, &gy);
  inst->x += gx, inst->y += gy;
  dx += gx, dy += gy;
  c.x1 += dx, c.x2 += dx, c.y1 += dy, c.y2 += dy;
  for (int i = c.first_tile; i; i = ci->tiles[i].next) {
    CTILE &t = ci->tiles[i];
    t.x1 += dx, t.x2 += dx, t.y1 += dy, t.y2 += dy;
    t.moved = 1;
  }
}

// Moves a cell with its tiles out of the quad tree and back in.
void move_cell(CINFO *ci, int cell, double dx, double dy) {
  const CCELL &c = ci->cells[cell];
  for (int i = c.first_tile; i; i = ci->tiles[i].next) {
    const YRECT r = tile_rect(ci->tiles[i]);
    // Deletion goes by rectangle, so it has to come before update_cell_tiles changes the
    // coordinates; the tiles go back in under their new ones.
    Yquad_deleteItem(ci->quad, &r, &ci->tiles[i]);
  }
  update_cell_tiles(ci, cell, dx, dy);
  for (int i = c.first_tile; i; i = ci->tiles[i].next) {
    const YRECT r = tile_rect(ci->tiles[i]);
    Yquad_add(ci->quad, &r, &ci->tiles[i]);
  }
}

struct CANDIDATE {
  int cell;
  int dir;  // 1 left or below, 2 right or above
  double x, y;
};

// The huge starting values let the first acceptable move win; cell stays 0 if none does.
struct BEST {
  double cost = kFar;
  double dx = kFar, dy = kFar;
  int cell = 0;
};

void consider(CINFO *ci, const CANDIDATE &cand, BEST *best) {
  const YINST *inst = instarrayG[ci->cells[cand.cell].inst];
  const double cost = overlap_cost(ci, cand.cell, cand.x, cand.y);
  const double dx = cand.x - inst->x, dy = cand.y - inst->y;
  const double step = std::fabs(dx) + std::fabs(dy), best_step = std::fabs(best->dx) + std::fabs(best->dy);
  bool wins;
  // In the preferred direction a move must cost strictly less than the best so far, and one that
  // costs 0 must also be shorter. The other way it must cost exactly 0, be shorter, and come while
  // other_direction is set. A cost of -1, outside the core, fails both tests.
  if (cand.dir == ci->mode)
    wins = cost >= 0 && cost < best->cost && (cost != 0 || step < best_step);
  else
    wins = cost == 0 && ci->other_direction && step < best_step;
  if (wins) *best = {cost, dx, dy, cand.cell};
}

double area(const CTILE &t) { return (t.x2 - t.x1) * (t.y2 - t.y1); }

// The moves of one violation in candidate order.
std::vector<CANDIDATE> candidates(CINFO *ci, const CTILE &a, const CTILE &b) {
  // A much larger tile is held still so that the small one gives way, judged separately for each
  // axis. Tiles of 100 by 10 and 10 by 10 differ tenfold in area: the wide one may not move
  // sideways, but with equal heights both may move up or down.
  const bool both = a.kind == 0 && b.kind == 0;
  const bool mismatch = std::max(area(a), area(b)) >= kMismatch * std::min(area(a), area(b));
  const double wa = a.x2 - a.x1, wb = b.x2 - b.x1, ha = a.y2 - a.y1, hb = b.y2 - b.y1;
  bool a_fixed = a.kind != 0, b_fixed = b.kind != 0;
  if (both && mismatch) {
    if (wa >= kMismatch * wb) a_fixed = true;
    if (wb >= kMismatch * wa) b_fixed = true;
  }
  const YINST *ia = instarrayG[ci->cells[a.cell].inst], *ib = instarrayG[ci->cells[b.cell].inst];
  std::vector<CANDIDATE> out;
  if (!b_fixed) {
    // Solves for the instance position that puts tile b one spacing to the right of a. With a.x2
    // at 100, b.rx1 at -20 and a spacing of 10 it gives 130, so b's left edge lands at 110.
    out.push_back({b.cell, 2, a.x2 - b.rx1 + ci->xspace, ib->y});
    out.push_back({b.cell, 1, a.x1 - b.rx2 - ci->xspace, ib->y});
  }
  if (!a_fixed) {
    out.push_back({a.cell, 2, b.x2 - a.rx1 + ci->xspace, ia->y});
    out.push_back({a.cell, 1, b.x1 - a.rx2 - ci->xspace, ia->y});
  }
  // Starts again from the real kinds, since the width rule above must not carry over to vertical
  // moves.
  a_fixed = a.kind != 0, b_fixed = b.kind != 0;
  if (both && mismatch) {
    if (ha >= kMismatch * hb) a_fixed = true;
    if (hb >= kMismatch * ha) b_fixed = true;
  }
  if (!b_fixed) {
    out.push_back({b.cell, 2, ib->x, a.y2 - b.ry1 + ci->yspace});
    out.push_back({b.cell, 1, ib->x, a.y1 - b.ry2 - ci->yspace});
  }
  if (!a_fixed) {
    out.push_back({a.cell, 2, ia->x, b.y2 - a.ry1 + ci->yspace});
    out.push_back({a.cell, 1, ia->x, b.y1 - a.ry2 - ci->yspace});
  }
  return out;
}

// One diffusion pass; the number of moves it made.
int diffuse(CINFO *ci, const std::vector<std::pair<int, int>> &violations) {
  for (int i = 1; i <= ci->num_tiles; i++) ci->tiles[i].moved = 0;
  ci->movable_violations = 0;
  int moves = 0;
  for (const auto &[ta, tb] : violations) {
    const CTILE &a = ci->tiles[ta], &b = ci->tiles[tb];
    // Either tile may have shifted earlier in this pass, in which case the listed violation is out
    // of date. It is left to the next pass, which detects afresh.
    if (a.moved || b.moved) continue;
    if (a.kind == 0 || b.kind == 0) ci->movable_violations++;
    BEST best;
    for (const CANDIDATE &c : candidates(ci, a, b)) consider(ci, c, &best);
    if (best.cell && (best.dx != 0 || best.dy != 0)) {
      move_cell(ci, best.cell, best.dx, best.dy);
      // update_cell_tiles has marked the moved cell's tiles; this also marks the partner's tile,
      // so it is not pushed again in the same pass.
      ci->tiles[ta].moved = ci->tiles[tb].moved = 1;
      moves++;
    }
  }
  return moves;
}

// The tiles of an instance as obstacles of the bin packing.
void add_obstacles(YTILEPLANE *plane, YINST *inst) {
  for (YRECT r : placed_rects(inst)) Ytile_add(plane, &r, kSolid);
}

int binpack_fixed_type(const YINST *inst) { return inst->fixcons ? inst->fixcons->type : 0; }

// Places the instance where an opening of the free space takes its box,
// taking (hw, hh) for its half extent; the free tile found, or null.
bool free_place(YTILEPLANE *obstacles, const YRECT &area, double hw, double hh, YRECT *found) {
  YTILEPLANE *free_plane = _Ytile_init(nullptr, 0, 0, 0);
  YRECT a = area;
  Ytile_add(free_plane, &a, kSolid);
  for (YRECT r : solid_tiles(obstacles)) Ytile_add(free_plane, &r, nullptr);
  YTILEPLANE *eroded = _Ytile_init(nullptr, 0, 0, 0);
  YRECT all{-kFar, -kFar, kFar, kFar};
  // Blocked rectangles are collected and cleared after the loop, because a free tile painted later
  // would otherwise cover part of an area already cleared. The space outside the core is empty in
  // free_plane and so blocks as well.
  std::vector<YRECT> blocked;
  for (YTILE *t = Ytile_enumerate(free_plane, &all, nullptr); t; t = Ytile_enumerate(free_plane, &all, t)) {
    YRECT r;
    Ytile_rect_orient(free_plane, t, &r);
    if (t->data) {
      Ytile_add(eroded, &r, kSolid);
    } else {
      blocked.push_back({std::max(r.x1 - hw, -kFar), std::max(r.y1 - hh, -kFar), std::min(r.x2 + hw, kFar),
                         std::min(r.y2 + hh, kFar)});
    }
  }
  for (YRECT &r : blocked) Ytile_add(eroded, &r, nullptr);
  YTILEPLANE *dilated = _Ytile_init(nullptr, 0, 0, 0);
  for (YRECT r : solid_tiles(eroded)) {
    r = {r.x1 - hw, r.y1 - hh, r.x2 + hw, r.y2 + hh};
    Ytile_add(dilated, &r, kSolid);
  }
  bool hit = false;
  for (YTILE *t = Ytile_enumerate(dilated, &a, nullptr); t; t = Ytile_enumerate(dilated, &a, t))
    if (t->data) {
      Ytile_rect_orient(dilated, t, found);
      hit = true;
      break;
    }
  Ytile_free(dilated);
  Ytile_free(eroded);
  Ytile_free(free_plane);
  return hit;
}

void config_random_inst(YINST *inst, YTILEPLANE *plane, std::vector<std::pair<double, int>> *queue, int index,
                        bool not_violating) {
  const int fix = binpack_fixed_type(inst);
  // A violating instance with no constraint, or with one of these loose ones, may be re-placed.
  // Those under other constraints, like the instances without a violation, become obstacles
  // instead.
  if (!not_violating && (fix == 0 || fix == FHFIX_INITIALLY || fix == FHFIX_NEIGHBORHOOD ||
                         fix == FHFIX_RIGID_NEIGHBORHOOD)) {
    const int t = plain_type(inst);
    if (t == YMODEL_HARDCELL || t == YMODEL_SOFTCELL || t == YMODEL_SUPERCELL || t == YMODEL_COREMACRO) {
      const YRECT b = box_of(inst);
      double sum = 0;
      for (const YRECT &r : placed_rects(inst)) sum += (r.x2 - r.x1) * (r.y2 - r.y1);
      // The key is negative so that an ascending sort brings the largest first, while free space
      // is still plentiful.
      queue->push_back({-(sum + 2 * (b.x2 - b.x1) * (b.x2 - b.x1)), index});
    }
    return;
  }
  add_obstacles(plane, inst);
}

int binpack_inst(YTILEPLANE *plane, YINST *inst, const YRECT &area) {
  YRECT b = box_of(inst);
  const double w = b.x2 - b.x1, h = b.y2 - b.y1;
  const double grid = techG ? techG->mgrid : 0;
  // Taking one grid step off the half extent keeps a hole of exactly the right size from shrinking
  // to nothing. For a width of 100 and a grid of 1, hw is 49, and a hole 100 wide keeps centres
  // 49..51.
  const double hw = std::rint(w * 0.5) - grid, hh = std::rint(h * 0.5) - grid;
  YRECT spot;
  if (free_place(plane, area, hw, hh, &spot)) {
    inst->x += spot.x1 - b.x1, inst->y += spot.y1 - b.y1;
  } else if (FHfixcons_valid_orient(inst) != -1 && free_place(plane, area, hh, hw, &spot)) {
    inst->orient ^= 0x04;
    b = box_of(inst);
    inst->x += spot.x1 - b.x1, inst->y += spot.y2 - b.y2;
  } else {
    return 0;
  }
  b = box_of(inst);
  // Claims the box at once, so that macros later in the queue are packed around it.
  Ytile_add(plane, &b, kSolid);
  return 1;
}

// Reads the violating tiles while their numbers are still valid, then returns to mode 2 so that
// diffusion cleans up after the packing.
void binpack_pass(CINFO *ci, const std::vector<std::pair<int, int>> &violations) {
  std::unordered_set<const YINST *> violating(2 * violations.size() + 1);
  for (const auto &[a, b] : violations) {
    violating.insert(instarrayG[ci->cells[ci->tiles[a].cell].inst]);
    violating.insert(instarrayG[ci->cells[ci->tiles[b].cell].inst]);
  }
  YTILEPLANE *plane = _Ytile_init(nullptr, 0, 0, 0);
  std::vector<std::pair<double, int>> queue;
  for (int i = 1; i <= numinstsG; i++)
    config_random_inst(instarrayG[i], plane, &queue, i, !violating.count(instarrayG[i]));
  // Larger macros first; equal keys in instance order.
  std::stable_sort(queue.begin(), queue.end(),
                   [](const auto &p, const auto &q) { return p.first < q.first; });
  const YRECT core{ci->core_l, ci->core_b, ci->core_r, ci->core_t};
  for (const auto &entry : queue) binpack_inst(plane, instarrayG[entry.second], core);
  Ytile_free(plane);
  ci->mode = 2;
}

// One pass of the current mode: 1 when the remover gives up.
int moveStrategy(CINFO *ci, const std::vector<std::pair<int, int>> &violations, int iteration, double scale) {
  if (ci->mode == 3) {
    binpack_pass(ci, violations);
    free_quadtree(ci);
    // The instances moved: the cells and tiles follow them.
    load_cells(ci, scale);
    return 0;
  }
  const int moves = diffuse(ci, violations);
  free_quadtree(ci);
  if (moves) return 0;
  // Counts passes without a move, and a later move does not reset it. With a limit of 5 and a
  // start in mode 2, the stalls go 2 to 1, 1 to 3, then bin packing restores 2; the same again,
  // then 2 to 1, and the sixth stall gives up.
  if (++ci->stall > ci->stall_limit) return 1;
  Ymessage_print2(YMSG_IMMEDIATE, "moveStrategy", "At iteration:%d switched diffusion mode\n", iteration);
  ci->mode = ci->mode == 2 ? 1 : ci->mode == 1 ? 3 : 2;
  return 0;
}

}  // namespace

// Returns copies of the rectangles, so callers may change or free the plane afterwards.
std::vector<YRECT> solid_tiles(YTILEPLANE *plane) {
  std::vector<YRECT> out;
  YRECT all{-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX};
  for (YTILE *t = Ytile_enumerate(plane, &all, nullptr); t; t = Ytile_enumerate(plane, &all, t))
    if (t->data && Ytile_in_plane(t)) {
      YRECT r;
      Ytile_rect_orient(plane, t, &r);
      out.push_back(r);
    }
  return out;
}

// Only these two constraint types pin a cell; an instance under any other type still counts as
// movable here.
bool compactor_fixed(const YINST *inst) {
  return inst->fixcons && (inst->fixcons->type == FHFIX_FIXED || inst->fixcons->type == FHFIX_RIGIDLY);
}

void compactor_remove_overlap(double scale, COMPACT_MOVABLE movable, double xspace, double yspace) {
  if (!cinfoG) create_state(movable);
  CINFO *ci = cinfoG;
  ci->xspace = xspace, ci->yspace = yspace;
  ci->enforce_right = ci->enforce_top = 1;
  ci->relax_limit = 5;
  ci->core_l = SAcoreG[0], ci->core_r = SAcoreG[1], ci->core_b = SAcoreG[2], ci->core_t = SAcoreG[3];
  ci->mode = 2;
  ci->other_direction = 1;
  ci->stall = 0;
  compactor_statsG = {0, 0};
  move_cells_inside_core(ci);
  load_cells(ci, scale);
  // Taken before any widening, so each relaxation adds the same tenth of the original size.
  const double core_w = ci->core_r - ci->core_l, core_h = ci->core_t - ci->core_b;
  bool any_movable = false;
  for (int i = 1; i <= ci->num_tiles && !any_movable; i++) any_movable = ci->tiles[i].kind == 0;
  // Without a movable tile no pass runs at all. With 20 cells the limit is 200 passes, and from
  // pass 180 on moves against the preferred direction are refused.
  const int limit = any_movable ? 10 * ci->num_cells : 0;
  const int other_limit = static_cast<int>(0.9 * limit);
  for (int k = 1; k <= limit; k++) {
    compactor_statsG.iterations = k;
    if (k >= other_limit) ci->other_direction = 0;
    build_overlap_quadtree(ci);
    const std::vector<std::pair<int, int>> violations = detect_violations(ci);
    if (violations.empty()) {
      free_quadtree(ci);
      return;
    }
    if (!moveStrategy(ci, violations, k, scale)) continue;
    compactor_statsG.gave_up++;
    Ymessage_print2(YMSG_PLAIN, "remove_violation", "Could not remove overlap in %d iterations.\n", k);
    if (!(ci->enforce_right && ci->enforce_top)) {
      Ymessage_print2(YMSG_ERROR, "remove_violation", "Could not remove overlap in %d iterations.\n", k);
      if (ci->movable_violations == 0)
        Ymessage_print(YMSG_ERROR, "remove_violation", "No moveable objects.  Please check fixed constraints.\n");
      return;
    }
    // Try again in this call with a wider core, or at last without the
    // right and top edges.
    if (++ci->relax > ci->relax_limit) {
      ci->enforce_right = ci->enforce_top = 0;
    } else {
      Ymessage_print(YMSG_PLAIN, "remove_violation", "Relaxing core constraints...\n");
      ci->core_r += std::ceil(core_w * 0.1);
      ci->core_t += std::ceil(core_h * 0.1);
    }
    // Each relaxation earns a full new round of stalls, beginning again with moves to the right
    // and upward.
    ci->stall = 0;
    ci->mode = 2;
  }
  if (limit > 0) Ymessage_print(YMSG_ERROR, "remove_violation", "Exceeded iteration maximum.  Extremely hard to pack cells.\n\n");
}

// Also makes the next compactor_remove_overlap build a new state, which is how a different movable
// test or a changed set of instances takes effect.
void compactor_free() {
  if (!cinfoG) return;
  free_quadtree(cinfoG);
  delete cinfoG;
  cinfoG = nullptr;
}
