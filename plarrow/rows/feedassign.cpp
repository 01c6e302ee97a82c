// Feedthrough assignment: row region by row region, every place where a
// net's route crosses the row gets a feed: a free feed pin of a cell in the
// row, or a pin of a feedthrough cell added for it.  The crossings and the
// candidates near them are priced and matched by a linear assignment, in
// slices of about 400 columns.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "driver.h"
#include "fhunlap.h"
#include "groute.h"
#include "model.h"
#include "regions.h"
#include "rules.h"
#include "structure.h"
#include "yassign.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "yprogram.h"
#include "yrbtree.h"
#include "yrow.h"

// Finds where routes cross the rows and gives the crossings to feed pins. For each net priority,
// highest first, and each row region, feedthru_assign collects crossings and candidates, merges or
// spreads crossings that coincide, narrows the candidates to those nearby, and passes both to
// sliced_assignment, which prices the pairs and reports the matches back through callbacks. The
// used pins, the feed metal and the over-the-cell columns are shared state: they are filled before
// the first region, extended as feeds are taken and cleared at the end. Crossings and candidates
// must be sorted by position before they are narrowed and assigned.
int feed_dump_matricesG;
const char *feed_dump_fileG = "feed_slices.txt";

namespace {

constexpr int RMODE_QUICK = 0x100;
constexpr int RMODE_END_AROUND = 0x400000;
constexpr int UMODE_EXIT_ON_FAIL = 0x1000;

// Pins that are no longer on offer. count_row_feeds and otc_candidate consult it, and
// used_feed_pin adds to it.
std::unordered_set<std::string> used_pinsG;
// The metal of the row cells' feed pins, each shape with its pin and the
// net holding it (0 while none does): a feed pin on a cell's edge reaches
// over it, onto the feed pin of the same column in an abutting row.
struct HELDSHAPE {
  YRECT r;
  const YINST *inst;
  const YMPIN *mpin;
  int net;
};
std::vector<HELDSHAPE> feed_shapesG;
OTCCOLUMNS otc_columnsG;  // the nets' over-the-cell feeds, each take added
// Counts the crossings as first found, before any are relaxed away or joined, so it can exceed the
// number of feeds assigned.
int pos_crossingsG;

// A feed pin's key in the used-pin set.  The one pin of a row's
// over-the-cell instance stands for every position along the row, so there
// the position is part of the key.
std::string pin_key(const YINST *inst, const YMPIN *mpin, int along) {
  char key[64];
  snprintf(key, sizeof key, "%lx%lx", reinterpret_cast<unsigned long>(inst), reinterpret_cast<unsigned long>(mpin));
  // On such an instance position 120 ends the key in ":120", so taking it leaves 121 free. For
  // other cells the position is ignored, which is why count_row_feeds can pass 0.
  if (inst && otc_instance(inst->row) == inst) return key + (":" + std::to_string(along));
  return key;
}

// What add_otc_feeds carries through to its callback: mode 1 counts the free positions, mode 2
// also appends them to the list.
struct OTCGATHER {
  int mode, count;
  std::vector<FEEDCAND> *out;
};

// An over-the-cell feed position of a row, counted and (mode 2) made a
// candidate on the row's over-the-cell instance, unless a net has it.
void otc_candidate(int pos, int layer, int row, void *data) {
  auto &g = *static_cast<OTCGATHER *>(data);
  YINST *inst = otc_instance(row);
  if (!inst) return;
  YMPIN *mpin = otc_feedpin(row, layer);
  // The lookup falls back to the model's first pin just as the candidate below does, so both name
  // the same pin.
  if (used_pinsG.count(pin_key(inst, mpin ? mpin : inst->model->pins, pos))) return;
  g.count++;
  if (g.mode != 2) return;
  if (!mpin) {
    if (Ywarnctrl("plarrow/otc_feed_alloc"))
      Ymessage_print2(YMSG_WARNING, "otc_feed_alloc", "Can't find feed matching layer:%d\n", layer);
    mpin = inst->model->pins;
  }
  // Group 0 marks a pin that already exists in the row. Pins of cells still to be added carry a
  // positive group.
  g.out->push_back({inst, inst->model, mpin, 0, pos});
}

bool fixed_width() { return rmodeG & RMODE_FIXED_WIDTH; }
bool quick() { return rmodeG & RMODE_QUICK; }

// Tells whether wires on the layer run across a row: horizontal layers cross vertical rows, and
// the other layers cross horizontal ones. Without technology data, or with a layer outside the
// routing layers, the answer is 0.
int piece_layer_across(int layer, bool vertical) {
  if (!techG || layer < 1 || layer > techG->num_routing) return 0;
  const bool horizontal = techG->direction[layer] & 1;
  return vertical ? horizontal : !horizontal;
}

bool neighbour(int a, int b) {
  const RREGION *r = regionsG[a];
  return r->top == b || r->bottom == b || r->left == b || r->right == b;
}

// The model type with the group and virtual bits masked off.
int end_type(YGPIN *node) { return node->inst ? base_type(node->inst->model) & ~0x300000 : -1; }

// Walks the pieces of the segment and returns the position along the row of the first that goes
// right through it, or INT32_MIN if none does. For a row from y = 100 to 140, a vertical piece at
// x = 50 from y = 80 to 200 gives 50, while one ending at y = 120 gives nothing.
int crossing_position(const FEEDREGION &w, SEGMENT *seg) {
  int x1, y1, x2, y2, layer;
  for (int r = segment_pos(seg, &x1, &y1, &x2, &y2, &layer, 1); r; r = segment_pos(seg, &x1, &y1, &x2, &y2, &layer, 0)) {
    const bool complex = seg->flags & SEG_COMPLEX;
    // A complex segment may have pieces in other regions. They count here just when the segment is
    // a core route or the piece's region borders this one.
    if (complex && r != w.region && !core_route(seg->node1, seg->node2, 1) && !neighbour(r, w.region)) continue;
    if (!piece_layer_across(layer, w.vertical)) continue;
    const int across_lo = w.vertical ? std::min(x1, x2) : std::min(y1, y2);
    const int across_hi = w.vertical ? std::max(x1, x2) : std::max(y1, y2);
    const int pos = w.vertical ? (y1 + y2) / 2 : (x1 + x2) / 2;
    if (across_lo <= w.clo && across_hi >= w.chi && pos >= w.lo && pos <= w.hi) return pos;
  }
  return INT32_MIN;
}

// The pins of a feed cell to be added at the cell edge nearest `pos`.
void explicit_candidates(FEEDREGION &w, int pos, std::vector<FEEDCAND> *out, size_t limit) {
  YMODEL *feed = find_feed(w.row);
  if (!feed) {
    Ymessage_print(YMSG_ERROR, "find_closest_cell", "Could not find feed cell. Fatal\n");
    Yprogram_exit(1);
  }
  const int edge = find_closest_cell(w, pos);
  // A fresh group per call ties together the pins of one cell to be added. feed_cost uses it to
  // tell two such cells at the same edge apart.
  const int group = ++w.groups;
  for (YMPIN *mp = feed->pins; mp; mp = mp->next)
    if ((mp->type & 0xf) == 8 && out->size() < limit) out->push_back({nullptr, feed, mp, group, edge});
}

// A spacer offers the pins of the feed cell paired with it in the equivalence list. Other models,
// and spacers without a pair, stand for themselves.
YMODEL *feed_equivalent(YMODEL *m) {
  if (base_type(m) != 16) return m;
  for (auto &[feed, spacer] : fsequivG)
    if (spacer == m) return feed;
  return m;
}

// For every row region, the nets of a priority class whose route spans it
// across and meets it along: only they can cross it, so each region looks
// at those alone.  A cut or a join keeps a net inside its span.
std::vector<std::vector<int>> nets_by_region(int priority) {
  // A region's extent across the row (clo to chi) and along it (lo to hi). Horizontal and vertical
  // rows are kept in separate lists, each sorted by clo so that a net can find its regions by
  // binary search.
  struct SPAN {
    double clo, chi, lo, hi;
    int region;
  };
  std::vector<SPAN> spans[2];
  double tallest[2] = {0, 0};
  for (int region = 1; region <= num_regsG; region++) {
    const RREGION *g = regionsG[region];
    if (g->type != REGION_ROW || g->row < 1) continue;
    const bool v = row_vertical(barrayG[g->row]);
    spans[v].push_back({v ? g->x1 : g->y1, v ? g->x2 : g->y2, v ? g->y1 : g->x1, v ? g->y2 : g->x2, region});
    tallest[v] = std::max(tallest[v], spans[v].back().chi - spans[v].back().clo);
  }
  for (auto &s : spans) std::stable_sort(s.begin(), s.end(), [](const SPAN &a, const SPAN &b) { return a.clo < b.clo; });
  std::vector<std::vector<int>> out(num_regsG + 1);
  for (int net = 1; net <= numnetsG; net++) {
    if (netPriority(net) != priority) continue;
    int lx = INT32_MAX, hx = INT32_MIN, ly = INT32_MAX, hy = INT32_MIN;
    for (SEGMENT *seg = netsegHeadG[net]; seg; seg = seg->next) {
      int x1, y1, x2, y2, layer;
      for (int r = segment_pos(seg, &x1, &y1, &x2, &y2, &layer, 1); r;
           r = segment_pos(seg, &x1, &y1, &x2, &y2, &layer, 0)) {
        lx = std::min({lx, x1, x2}), hx = std::max({hx, x1, x2});
        ly = std::min({ly, y1, y2}), hy = std::max({hy, y1, y2});
      }
    }
    // The bounds started inverted, so a net without routed pieces still has them inverted and is
    // passed over.
    if (lx > hx) continue;
    for (int v = 0; v < 2; v++) {
      const double across_lo = v ? lx : ly, across_hi = v ? hx : hy, along_lo = v ? ly : lx, along_hi = v ? hy : hx;
      // The search begins one tallest region below the net's span and stops at regions that start
      // above it. The test inside the loop decides: the net's box must cover the region across and
      // meet it along. This is a necessary condition, and crossing_position checks the actual
      // pieces later.
      auto it = std::lower_bound(spans[v].begin(), spans[v].end(), across_lo - tallest[v],
                                 [](const SPAN &s, double a) { return s.clo < a; });
      for (; it != spans[v].end() && it->clo <= across_hi; ++it)
        if (across_lo <= it->clo && across_hi >= it->chi && along_hi >= it->lo && along_lo <= it->hi)
          out[it->region].push_back(net);
    }
  }
  return out;
}

// The feed pin's shapes as metal of the net (0: of none yet).
void held_feed_shapes(YINST *inst, YMPIN *mpin, int net) {
  for (const YRECT &r : feed_pin_shapes(inst, mpin)) feed_shapesG.push_back({r, inst, mpin, net});
}

// The nets whose feed metal the candidate's shapes meet (0 for a feed pin
// no net holds): all but the crossing's own net would be shorted by it.
std::vector<int> feed_shape_nets(const FEEDCAND &c) {
  std::vector<int> nets;
  // A cell still to be added has no instance and so no metal to compare yet.
  if (!c.inst) return nets;
  if (const std::optional<OTCCOLUMN> column = otc_column(c.inst, c.mpin, c.pos, 0))
    return otc_column_nets(otc_columnsG, *column);
  if (otc_instance(c.inst->row) == c.inst) return nets;
  for (const YRECT &r : feed_pin_shapes(c.inst, c.mpin))
    for (const HELDSHAPE &h : feed_shapesG)
      if ((h.inst != c.inst || h.mpin != c.mpin) && r.x1 <= h.r.x2 && h.r.x1 <= r.x2 && r.y1 <= h.r.y2 &&
          h.r.y1 <= r.y2)
        nets.push_back(h.net);
  return nets;
}

}  // namespace

// The cell edge of the row nearest a position; the row's end when empty.
int find_closest_cell(const FEEDREGION &w, int pos) {
  if (w.cells.empty()) return static_cast<int>(w.vertical ? barrayG[w.row]->top : barrayG[w.row]->right);
  // The cell's own edges along the row: its offsets placed at its position.
  auto lo_of = [&](YINST *c) { return w.vertical ? c->y + FHunlap_inst_lo(c, 0) : c->x + FHunlap_inst_lo(c, 1); };
  auto hi_of = [&](YINST *c) { return w.vertical ? c->y + FHunlap_inst_hi(c, 0) : c->x + FHunlap_inst_hi(c, 1); };
  // Finds the first cell whose far edge reaches the position and compares its edges with those of
  // the cells on either side; the cells must be in row order. With cells 0-40 and 40-70, position
  // 45 gives the edge 40. Equal distances keep the edge met first.
  auto it = std::lower_bound(w.cells.begin(), w.cells.end(), pos, [&](YINST *c, int p) { return hi_of(c) < p; });
  double best = 0, dist = 1e300;
  for (auto k = it == w.cells.begin() ? it : it - 1; k != w.cells.end() && k <= it + 1; ++k)
    for (double e : {lo_of(*k), hi_of(*k)})
      if (std::fabs(e - pos) < dist) dist = std::fabs(e - pos), best = e;
  int edge = static_cast<int>(best);
  const double start = w.vertical ? barrayG[w.row]->bottom : barrayG[w.row]->left;
  // With end-around routing an edge at the very start of the row moves one unit inside it.
  if ((rmodeG & RMODE_END_AROUND) && edge == static_cast<int>(start)) edge++;
  return edge;
}

void used_feed_pin(const YINST *inst, const YMPIN *mpin, int along) { used_pinsG.insert(pin_key(inst, mpin, along)); }

// Describes the metal that an over-the-cell pin has when placed at a position: its layer and its
// reach across the row. The answer is empty for other pins, without technology data, and when the
// row or the layer is out of range.
std::optional<OTCCOLUMN> otc_column(YINST *inst, YMPIN *mpin, int along, int net) {
  // A temporary pin stands in for one at this position, so the port routines can be asked before
  // any net owns it. The position goes into both x and y because the row's direction is not looked
  // at here.
  PGPIN probe{};
  probe.inst = inst, probe.mpin = mpin, probe.row = inst->row, probe.x = probe.y = along;
  if (!otc_fixed_pin(&probe) || !techG || inst->row < 1 || inst->row > numRowsG) return std::nullopt;
  const bool v = row_vertical(barrayG[inst->row]);
  OTCCOLUMN c{net, inst->row, port_layer(mpin, 1), along, INT32_MAX, INT32_MIN};
  trans_init(inst);
  for (int k = 1; Ypin_to_port(&probe, k); k++) {
    // With the port tables a pin's ports move onto the row's edges;
    // without them they stand at their shapes.
    int x, y;
    if (pinports_validG)
      channel_port_pos(&probe, k, &x, &y);
    else
      find_port_point(&probe, k, &x, &y);
    c.lo = std::min(c.lo, v ? x : y), c.hi = std::max(c.hi, v ? x : y);
  }
  // The reach started inverted, so a pin without ports shows up as lo above hi.
  if (c.lo > c.hi || c.layer < 1 || c.layer > techG->num_routing) return std::nullopt;
  return c;
}

// Collects the columns that the nets' pins already hold, keyed by position along the row so that
// otc_column_nets can search a narrow window.
OTCCOLUMNS held_otc_columns() {
  OTCCOLUMNS held;
  for (int net = 1; net <= numnetsG; net++)
    for (YGPIN *p = netarrayG[net]->pins; p; p = p->netnext)
      if (p->inst && p->mpin && otc_fixed_pin(p))
        if (const std::optional<OTCCOLUMN> c = otc_column(p->inst, p->mpin, otc_along(p), net)) held.emplace(c->along, *c);
  return held;
}

// Lists the nets whose columns on the same layer lie too close to this one. It reads the
// technology tables unchecked, so the column must come from otc_column, which has tested them.
std::vector<int> otc_column_nets(const OTCCOLUMNS &held, const OTCCOLUMN &c) {
  std::vector<int> nets;
  // The least distance between two centre lines is one width plus one spacing. With width 2 and
  // spacing 3 it is 5, so a column at 104 is too close to one at 100 and a column at 105 is not.
  const double w = techG->width[c.layer], s = w + techG->spacing[c.layer];
  const YBLOCK *row = barrayG[c.row];
  if ((row_vertical(row) ? row->right - row->left : row->top - row->bottom) >= 3 * w + 2 * techG->spacing[c.layer])
    return nets;
  for (auto it = held.lower_bound(static_cast<int>(std::floor(c.along - s))); it != held.end() && it->first <= c.along + s;
       ++it) {
    const OTCCOLUMN &h = it->second;
    // Rows are not compared, just the reach across them, so columns of two abutting rows can be in
    // each other's way.
    if (h.layer == c.layer && std::abs(h.along - c.along) < s && h.lo <= c.hi && c.lo <= h.hi) nets.push_back(h.net);
  }
  return nets;
}

void hold_feed_metal() {
  feed_shapesG.clear();
  // The feed cells' own feed pins are metal whether a net holds them or
  // not; an over-the-cell pin of a cell is not, until a net takes it.
  for (int row = 1; row <= numRowsG; row++) {
    if (!row_treesG || !row_treesG[row]) continue;
    for (YINST *inst : FHunlap_row_cells(row_treesG[row]))
      for (YMPIN *mp = inst->model ? inst->model->pins : nullptr; mp; mp = mp->next)
        if ((mp->type & 0xf) == 8 && !otc_model_pin(mp)) held_feed_shapes(inst, mp, 0);
  }
  for (int net = 1; net <= numnetsG; net++)
    for (YGPIN *p = netarrayG[net]->pins; p; p = p->netnext)
      if (p->inst && p->mpin && (p->mpin->type & 0xf) == 8 && !otc_fixed_pin(p)) held_feed_shapes(p->inst, p->mpin, net);
  otc_columnsG = held_otc_columns();
}

void free_feed_metal() {
  feed_shapesG.clear();
  otc_columnsG.clear();
}

// Answers whether a connection belongs to the cell rows: both ends must be acceptable and at least
// one must count as core. An end without an instance is acceptable, but is core just with
// end-around routing. A cell and a Steiner point therefore pass, while two Steiner points fail
// without that option.
int core_route(YGPIN *a, YGPIN *b, int io) {
  int accepted = 0, core = 0;
  for (YGPIN *n : {a, b}) {
    const int t = end_type(n);
    if (t >= 0 && t <= 64) {
      accepted++, core++;
    } else if (t < 0) {
      accepted++;
      if (rmodeG & RMODE_END_AROUND) core++;
    } else if (io && (rmodeG & RMODE_END_AROUND) && t == 8192) {
      YPAD *pad = Ystructure_io(n->inst->name);
      if (pad && (pad->side == 2 || pad->side == 4)) accepted++;
    } else if (io && (rmodeG & RMODE_END_AROUND) && t == 128) {
      accepted++, core++;
    }
  }
  return accepted == 2 && core > 0;
}

void reset_segment_flag() {
  for (int net = 1; net <= numnetsG; net++)
    for (SEGMENT *s = netsegHeadG[net]; s; s = s->next) s->flags &= ~(SEG_MARK | SEG_MERGED);
}

// Mode 1 counts and needs neither list, mode 2 also lists the crossings, and mode 3 adds the pins
// of a new feed cell for each of them until the candidate list reaches the limit. Without a net
// list in the region it goes through the whole net array.
int find_net_crossings(FEEDREGION &w, int mode, std::vector<FEEDCROSS> *out, std::vector<FEEDCAND> *cands, size_t limit) {
  int count = 0;
  const size_t nets = w.nets ? w.nets->size() : static_cast<size_t>(numnetsG);
  for (size_t k = 0; k < nets; k++) {
    const int net = w.nets ? (*w.nets)[k] : static_cast<int>(k) + 1;
    const YNET *n = netarrayG[net];
    if ((n->flags & (NET_NO_ROUTE | NET_FIXED_ROUTING)) || netPriority(net) != w.priority) continue;
    for (SEGMENT *seg = netsegHeadG[net]; seg; seg = seg->next) {
      int p1, p2;
      segment_ports(seg, &p1, &p2);
      if (!p1 || !p2) {
        Ymessage_print(YMSG_ERROR, "find_net_crossings", "port is 0\n");
        continue;
      }
      // A segment within one row needs no feed unless it is marked as a ladder. With end-around
      // routing, complex segments are looked at as well.
      const bool considered = !((seg->flags & SEG_ONE_ROW) && !(seg->flags & SEG_LADDER)) ||
                              ((rmodeG & RMODE_END_AROUND) && (seg->flags & SEG_COMPLEX));
      if (!considered) continue;
      const int pos = crossing_position(w, seg);
      if (pos == INT32_MIN) continue;
      count++;
      if (mode == 3) explicit_candidates(w, pos, cands, limit);
      if (mode >= 2) out->push_back({pos, seg});
    }
  }
  return count;
}

// Mode 1 counts the free feed pins of the region's row and mode 2 also lists them. The two modes
// share their tests, so the counts agree as long as no pin is taken in between.
int count_row_feeds(FEEDREGION &w, const OTCROWCELLS &otc_cells, int mode, std::vector<FEEDCAND> *out) {
  int count = 0;
  for (YINST *inst : w.cells) {
    if (inst->cls == -8) continue;
    YMODEL *model = feed_equivalent(inst->model);
    trans_init(inst);
    for (YMPIN *mp = model->pins; mp; mp = mp->next) {
      if ((mp->type & 0xf) != 8 || !mp->ports || used_pinsG.count(pin_key(inst, mp, 0))) continue;
      if (check_feed_port(inst, mp, mp->ports)) continue;
      int px, py;
      trans_init(inst);
      port_global_pos(mp->ports, static_cast<int>(inst->x), static_cast<int>(inst->y), inst->orient, &px, &py);
      count++;
      // The candidate carries the model whose pin was read. For a spacer that is the paired feed
      // cell, not the model the instance has at this moment.
      if (mode == 2) out->push_back({inst, model, mp, 0, w.vertical ? py : px});
    }
  }
  if (rmodeG & RMODE_OVER_THE_CELL) {
    OTCGATHER g{mode, 0, out};
    for (const OTCLAYER &l : otc_feed_layersG)
      if (otc_layer_usable(l)) add_otc_feeds(w.region, l.layer, otc_cells, &g, otc_candidate);
    count += g.count;
  }
  return count;
}

// Drops crossings until the feeds suffice, and leaves each net at least one. If there are more
// nets than feeds it changes nothing and returns the number of nets, which the caller sees as more
// than it has.
int relax_need(std::vector<FEEDCROSS> *x, int feeds) {
  std::set<int> nets;
  for (const FEEDCROSS &c : *x) nets.insert(c.seg->node1->net);
  if (static_cast<int>(nets.size()) > feeds) return static_cast<int>(nets.size());
  while (static_cast<int>(x->size()) > feeds) {
    std::stable_sort(x->begin(), x->end(), [](const FEEDCROSS &a, const FEEDCROSS &b) {
      return a.seg->node1->net != b.seg->node1->net ? a.seg->node1->net < b.seg->node1->net : a.pos < b.pos;
    });
    // The crossing dropped is the later one of the closest pair within a net. With net 3 at 10, 14
    // and 60, net 5 at 30 and three feeds, the one at 14 goes. A best of 0 means that no net has
    // two left.
    size_t best = 0;
    int gap = INT32_MAX;
    for (size_t i = 1; i < x->size(); i++)
      if ((*x)[i].seg->node1->net == (*x)[i - 1].seg->node1->net && (*x)[i].pos - (*x)[i - 1].pos < gap)
        gap = (*x)[i].pos - (*x)[i - 1].pos, best = i;
    if (!best) break;
    x->erase(x->begin() + static_cast<long>(best));
  }
  if (static_cast<int>(x->size()) != feeds) Ymessage_print(YMSG_ERROR, nullptr, "Problem with relax_need\n");
  std::stable_sort(x->begin(), x->end(), [](const FEEDCROSS &a, const FEEDCROSS &b) {
    return a.pos != b.pos ? a.pos < b.pos : a.seg->node1->net < b.seg->node1->net;
  });
  return static_cast<int>(x->size());
}

namespace {

// The net's Steiner point at (x, y), made with its port when it has none
// there.
YGPIN *steiner_point_at(int net, int x, int y) {
  for (STEINERCELL *c = steinerHeadG[net]; c; c = c->next)
    if (is_steiner(c->node) && pgpin(c->node)->x == x && pgpin(c->node)->y == y) return c->node;
  YGPIN *node = make_new_stpin(x, y, net);
  add_single_steiner_port(node, 0);
  return node;
}

// Two segments of one net crossing the row at one position become one
// crossing: each segment's ends go to two Steiner points just outside the
// row (its lower end to the lower point, its upper end to the upper one),
// and one segment between the two points crosses the row; it is returned.
// Joined again with a further segment, the crossing is kept as it is.
SEGMENT *join_crossings(const FEEDREGION &w, int pos, SEGMENT *a, SEGMENT *b) {
  const int net = a->node1->net;
  // The joining points lie one unit outside the row on either side: a row from 100 to 140 across
  // gets them at 99 and 141.
  const int lo = static_cast<int>(w.clo) - 1, hi = static_cast<int>(w.chi) + 1;
  YGPIN *low = w.vertical ? steiner_point_at(net, lo, pos) : steiner_point_at(net, pos, lo);
  YGPIN *high = w.vertical ? steiner_point_at(net, hi, pos) : steiner_point_at(net, pos, hi);
  for (SEGMENT *s : {a, b}) {
    // A crossing already joined (a third segment at the position) runs
    // between the two points: it stays the crossing.
    if ((s->node1 == low && s->node2 == high) || (s->node1 == high && s->node2 == low)) continue;
    int p1, p2, x1, y1, x2, y2;
    segment_ports(s, &p1, &p2);
    find_port_pos(s->node1, p1, &x1, &y1);
    find_port_pos(s->node2, p2, &x2, &y2);
    const bool first_low = (w.vertical ? x1 : y1) <= (w.vertical ? x2 : y2);
    YGPIN *down = first_low ? s->node1 : s->node2, *up = first_low ? s->node2 : s->node1;
    const int pd = first_low ? p1 : p2, pu = first_low ? p2 : p1;
    // The ends and their ports were read beforehand, since the segment is gone after this call.
    delete_seg(s, 1);
    make_segment(up, pu, high, 1);
    make_segment(down, pd, low, 1)->route_bits |= ROUTE_FIRST_REGION;
  }
  SEGMENT *across = make_segment(low, 1, high, 1);
  across->flags |= SEG_SOLID;
  return across;
}

}  // namespace

// Crossings of one net at one position are one (two segments there are
// joined through Steiner points outside the row); crossings of different
// nets sharing a position are spread one unit apart in key order.
int check_cross_overlap(const FEEDREGION &w, std::vector<FEEDCROSS> *x) {
  auto net_of = [](const FEEDCROSS &c) { return c.seg->node1->net; };
  std::vector<FEEDCROSS> kept;
  // Crossings to be joined must be neighbours in the list, so it has to arrive sorted by position
  // and then by net.
  for (const FEEDCROSS &c : *x) {
    if (kept.empty() || kept.back().pos != c.pos || net_of(kept.back()) != net_of(c)) {
      kept.push_back(c);
    } else if (kept.back().seg != c.seg) {
      kept.back().seg = join_crossings(w, c.pos, kept.back().seg, c.seg);
    }
  }
  *x = kept;
  int shared = 0;
  const double length = w.vertical ? barrayG[w.row]->top - barrayG[w.row]->bottom : barrayG[w.row]->right - barrayG[w.row]->left;
  for (size_t i = 0; i < x->size();) {
    size_t j = i;
    while (j < x->size() && (*x)[j].pos == (*x)[i].pos) j++;
    if (j - i >= 2) {
      const int p = (*x)[i].pos, n = static_cast<int>(j - i);
      std::set<int> seen;
      std::vector<std::pair<std::string, FEEDCROSS>> keyed;
      for (size_t k = i; k < j; k++) {
        const FEEDCROSS &c = (*x)[k];
        // The joining above leaves a net once per position, so a second sighting means that the
        // list did not arrive in that order.
        if (!seen.insert(net_of(c)).second)
          Ymessage_print2(YMSG_ERROR, "check_cross_overlap", "Double segment for net:%d\n", net_of(c));
        int p1, p2, ex, ey;
        segment_ports(c.seg, &p1, &p2);
        const int r = find_port_pos(c.seg->node2, p2, &ex, &ey);
        const int e = w.vertical ? ey : ex;
        std::string key;
        // The key sorts by where the segment's second end lies, so that wires leaving a shared
        // position keep to their own side: L comes before M and M before R. For an end in a later
        // core region, one M per region step is put in front.
        if (r >= 1 && core_region(r)) {
          for (int m = w.region; m < r; m++) key += "M";
          key += e < p ? "L" : e > p ? "R" : "M";
        } else {
          // Outside the core, an end within a sixth of the row length counts as straight on. In a
          // row of length 600 with the crossing at 300, an end at 150 is L and one at 250 is M.
          key += e < p - length / 6 ? "L" : e > p + length / 6 ? "R" : "M";
        }
        char nums[32];
        // Fixed-width fields make the text order of non-negative numbers agree with their numeric
        // order; the net number settles ties.
        snprintf(nums, sizeof nums, "%10d%10d", e, net_of(c));
        keyed.push_back({key + nums, c});
      }
      std::stable_sort(keyed.begin(), keyed.end(), [](auto &a, auto &b) { return a.first < b.first; });
      for (int k = 0; k < n; k++) {
        (*x)[i + k] = keyed[k].second;
        (*x)[i + k].pos = p - n / 2 + k;
      }
      shared++;
    }
    i = j;
  }
  // Spreading puts three crossings at 50 on 49, 50 and 51, and two on 49 and 50. That can carry
  // one onto or past a neighbour, so the order is restored.
  std::stable_sort(x->begin(), x->end(), [&](const FEEDCROSS &a, const FEEDCROSS &b) {
    return a.pos != b.pos ? a.pos < b.pos : net_of(a) < net_of(b);
  });
  return shared;
}

// Within one position, existing pins (group 0) come first and the pins of one new cell stay
// together. feed_cost relies on this when it raises the price from group to group.
void sort_candidates(std::vector<FEEDCAND> *c) {
  std::stable_sort(c->begin(), c->end(), [](const FEEDCAND &a, const FEEDCAND &b) {
    if (a.pos != b.pos) return a.pos < b.pos;
    if (a.group != b.group) return a.group < b.group;
    return port_layer(a.mpin, 1) < port_layer(b.mpin, 1);
  });
}

// Picks in up to three passes, one in quick mode, the best remaining candidate for each crossing,
// so that the assignment has alternatives. Both lists must be sorted by position, because the scan
// for a crossing starts near the candidate taken for the one before.
int select_feed_candidates(FEEDREGION &w, const std::vector<FEEDCROSS> &x, std::vector<FEEDCAND> *cands) {
  // The search setting is a percentage of the longest row: 5 with a length of 20000 looks 1000
  // units to either side. Fixed-width designs ignore the window, as they cannot fall back on new
  // cells.
  const double window = longest_row_lengthG * feed_searchG / 100.0;
  std::vector<FEEDCAND> &c = *cands;
  std::vector<char> present(c.size(), 1);
  std::vector<FEEDCAND> selected;
  const int passes = quick() ? 1 : 3;
  for (int pass = 0; pass < passes && selected.size() < x.size() * passes; pass++) {
    size_t scan = 0;
    for (const FEEDCROSS &cr : x) {
      long nearest = -1, nearest0 = -1;
      for (size_t k = scan; k < c.size(); k++) {
        if (!present[k]) continue;
        const double d = c[k].pos - cr.pos;
        if (!fixed_width() && d < -window) continue;
        if (!fixed_width() && d > window) break;
        if (nearest < 0 || std::fabs(d) < std::fabs(c[nearest].pos - cr.pos)) nearest = static_cast<long>(k);
        if (c[k].group == 0 && (nearest0 < 0 || std::fabs(d) < std::fabs(c[nearest0].pos - cr.pos)))
          nearest0 = static_cast<long>(k);
      }
      // An existing pin within reach wins over the pin of a new cell even when it is farther away:
      // one at a distance of 30 is taken before a new one at 5.
      const long take = nearest0 >= 0 ? nearest0 : nearest;
      if (take >= 0) {
        selected.push_back(c[take]);
        present[take] = 0;
        scan = static_cast<size_t>(take);
      } else if (!fixed_width()) {
        // Nothing is left within the window, so a new feed cell is offered at the nearest cell
        // edge. This keeps the crossing from going without a candidate.
        explicit_candidates(w, cr.pos, &selected, SIZE_MAX);
      }
      while (scan > 0 && (!present[scan] || (nearest0 >= 0 && c[scan].group != 0))) scan--;
    }
  }
  c = selected;
  sort_candidates(&c);
  return static_cast<int>(c.size());
}

// Keeps, for each crossing, the first candidate at or after it and two on either side, or one in
// quick mode. For a crossing at 50 and candidates at 10, 30, 45, 55, 70 and 90, it keeps 55, then
// 45 and 30, then 70 and 90.
int prune_feed_candidates(const std::vector<FEEDCROSS> &x, std::vector<FEEDCAND> *cands) {
  std::vector<FEEDCAND> &c = *cands;
  std::vector<char> present(c.size(), 1);
  std::vector<FEEDCAND> taken;
  // Ignores an index outside the list and a candidate already taken, so the scans below may run
  // off either end.
  auto take = [&](long k) {
    if (k >= 0 && k < static_cast<long>(c.size()) && present[k]) taken.push_back(c[k]), present[k] = 0;
  };
  long cursor = -1;
  for (const FEEDCROSS &cr : x) {
    long k = std::max(cursor, 0L);
    while (k < static_cast<long>(c.size()) && (!present[k] || c[k].pos < cr.pos)) k++;
    // Past the last candidate the scan restarts from the last but one, from where the forward
    // search can still reach the last.
    if (k >= static_cast<long>(c.size())) k = static_cast<long>(c.size()) - 2;
    take(k);
    long b = k;
    for (int n = 0; n < (quick() ? 1 : 2); n++) {
      while (b >= 0 && !present[b]) b--;
      take(b);
    }
    long f = k;
    for (int n = 0; n < (quick() ? 1 : 2); n++) {
      while (f < static_cast<long>(c.size()) && !present[f]) f++;
      take(f);
    }
    cursor = std::max(k, 0L);
  }
  c = taken;
  sort_candidates(&c);
  return static_cast<int>(c.size());
}

// Prices are counted in pitches of the first layer when that pitch is above 1000 units; otherwise
// -1 leaves them in plain units.
int reduce_pitch() {
  const double pitch = techG && techG->num_routing >= 1 ? techG->pitch[1] : 0;
  return pitch > 1000 ? static_cast<int>(pitch) : -1;
}

// A partial pitch counts as a whole one: 4500 units at a pitch of 2000 cost 3.
double reduce_scale(double value) {
  const int pitch = reduce_pitch();
  return pitch > 0 ? std::ceil(value / pitch) : value;
}

FEEDWEIGHTS set_feed_cost_weights(const FEEDREGION &w) {
  FEEDWEIGHTS k{};
  const double L = longest_row_lengthG;
  const int need = row_need(w.row), supply = row_supply(w.row);
  // Running through a full channel costs double when the row has feeds to spare, meaning more than
  // a fifth over its need. For a need of 50 the limit is 60, so a supply of 61 doubles the price.
  k.density = supply > need + static_cast<int>(0.2 * need + 0.5) ? 2 * L : L;
  // The same product as the search window, so a new cell costs about as much as an existing pin at
  // the edge of that window.
  k.explicit_penalty = L * feed_searchG / 100.0;
  k.pitch = reduce_pitch();
  if (k.pitch > 0) {
    k.layer = std::ceil(mean_widthG / k.pitch);
    k.group_step = 10;
    k.explicit_penalty = reduce_scale(k.explicit_penalty);
    k.density = reduce_scale(k.density);
  } else {
    k.layer = mean_widthG;
    k.group_step = -10;
    k.explicit_penalty = std::ceil(k.explicit_penalty);
  }
  return k;
}

// Aims at 400 candidates a slice. A remainder of 100 or more gets a slice of its own: 850
// candidates make 2 slices, 950 make 3, and 80 still make 1.
int feed_subdivisions(int candidates) {
  int s = candidates / 400;
  if (candidates % 400 >= 100 || s == 0) s++;
  return s;
}

// The price of giving one candidate to one crossing, rounded up. The three pointers carry state
// from one candidate to the next, so the candidates of a crossing must be priced in sorted order,
// with the state reset before the first.
double feed_cost(const FEEDWEIGHTS &k, int region, int cross, const FEEDCAND &c, int *stack, int *last_pos,
                 int *last_group) {
  double cost = reduce_scale(std::abs(c.pos - cross));
  const RREGION *r = regionsG[region];
  const int lo = std::min(c.pos, cross), hi = std::max(c.pos, cross);
  // The wire from the crossing to the feed runs beside the row, so each adjoining channel that is
  // already at its greatest density over that stretch adds to the price. Core and blocked regions
  // are left out.
  for (int nb : {r->top, r->bottom, r->left, r->right}) {
    if (nb < 1 || nb > num_regsG || core_region(nb) || regionsG[nb]->type == REGION_BLOCKED) continue;
    const int layer = first_hlayer();
    if (seg_inside_max_density(nb, layer, lo, hi)) cost += k.density;
  }
  cost += k.layer * std::max(port_layer(c.mpin, 1), 0);
  if (c.group) {
    // New cells at the same edge differ in price by the group step, while the pins of one cell
    // share theirs. With a step of 10, three cells added at one position pay 0, 10 and 20 on top
    // of the penalty.
    if (c.pos != *last_pos) *stack = 0;
    else if (c.group != *last_group) *stack += k.group_step;
    cost += k.explicit_penalty + *stack;
  }
  *last_pos = c.pos, *last_group = c.group;
  return std::ceil(cost);
}

// Matches rows to columns slice by slice and returns the number of rows on success, or the first
// row of the slice that had too few columns. Both position lists must be ascending. Slices already
// done have been passed to the take callback and stay in force after a failure.
int sliced_assignment(const SLICEDASSIGN &a) {
  const int f = static_cast<int>(a.rows.size()), nc = static_cast<int>(a.cols.size());
  int s = a.slices;
  // With fewer rows per slice than slices, the split is dropped: 10 rows in 4 slices would give 2
  // each, so they are solved as one.
  if (f / s < s) s = 1;
  int q = 0;  // the previous slice's last column (1-based)
  for (int slice = 0; slice < s; slice++) {
    // The last slice takes the remainder, so 10 rows in 3 slices go as 3, 3 and 4.
    const int first = slice * (f / s), count = slice == s - 1 ? f - first : f / s;
    const int later = f - first - count, remaining = f - first;
    if (a.dots) Ymessage_print(YMSG_PLAIN, nullptr, ".");
    int kk = 1, ll = nc;
    if (s > 1) {
      while (kk <= nc && !(a.cols[kk - 1] >= a.rows[first] && kk > q) && nc - kk >= remaining) kk++;
      // The column range starts beyond the previous slice's and grows until it reaches the slice's
      // last row and holds enough columns. Both bounds stop early to leave a column for each row
      // still to come, so slices share no column.
      ll = kk;
      int taken = 1;
      while (ll < nc && !(a.cols[ll - 1] >= a.rows[first + count - 1] && taken >= count) && nc - ll - 1 >= later)
        ll++, taken++;
    }
    const int cols = ll - kk + 1;
    if (cols < count) {
      Ymessage_print2(YMSG_ERROR, a.routine, "GR fails in file: %s line %d\n", a.unit, a.line);
      return first;
    }
    // With a filler price the matrix is square: the missing rows cost it
    // everywhere.
    const int rows = a.filler >= 0 ? cols : count;
    double **m = Yassign_init(rows, cols);
    // The matrix counts from 1 and the callbacks from 0, hence the offsets. The flag on the first
    // column tells the cost callback that a new row begins.
    for (int i = 1; i <= rows; i++)
      for (int j = 1; j <= cols; j++)
        m[i][j] = i <= count ? a.cost(first + i - 1, kk + j - 2, j == 1) : a.filler;
    if (a.dots) Ymessage_print(YMSG_PLAIN, nullptr, ".");
    double total = 0;
    int *col = Yassign(m, rows, cols, &total);
    if (a.dots) Ymessage_print(YMSG_PLAIN, nullptr, ".");
    if (feed_dump_matricesG) dump_feed_slice(m, rows, cols, total);
    if (col) {
      // The filler rows lie beyond count and their matches are dropped.
      for (int i = 1; i <= count; i++) a.take(first + i - 1, kk + col[i] - 2);
      Yvector_free(col, 1, sizeof(int));
    }
    Yassign_free(m, rows, cols);
    q = ll;
  }
  return f;
}

void assign_feeds(FEEDREGION &w, std::vector<FEEDCROSS> &x, std::vector<FEEDCAND> &c) {
  const int s = feed_subdivisions(static_cast<int>(c.size()));
  Ymessage_print2(YMSG_PLAIN, nullptr, " divide-and-conquer subdivisions in LA:%d in row:%d\n", s, w.row);
  Ymessage_print(YMSG_PLAIN, nullptr, " ");
  const FEEDWEIGHTS k = set_feed_cost_weights(w);
  SLICEDASSIGN a;
  for (const FEEDCROSS &e : x) a.rows.push_back(e.pos);
  for (const FEEDCAND &e : c) a.cols.push_back(e.pos);
  a.slices = s;
  a.routine = "assign_feeds", a.unit = "feed", a.line = 1;
  std::vector<std::vector<int>> touching;
  // The nets a candidate touches do not depend on the crossing, so they are found once here
  // instead of in each cost call.
  for (const FEEDCAND &e : c) touching.push_back(feed_shape_nets(e));
  int stack = 0, last_pos = INT32_MIN, last_group = -1;
  a.cost = [&](int i, int j, bool restart) {
    if (restart) stack = 0, last_pos = INT32_MIN, last_group = -1;
    const double cost = feed_cost(k, w.region, x[i].pos, c[j], &stack, &last_pos, &last_group);
    const int net = x[i].seg->node1->net;
    for (int other : touching[j])
      if (other != net) return cost + kShortingFeed;
    return cost;
  };
  a.take = [&](int i, int j) {
    const int net = x[i].seg->node1->net;
    // The instance and pin are copied before the call that is handed the candidate, so the test
    // below asks whether the pin existed beforehand, whatever that call does to the entry.
    YINST *inst = c[j].inst;
    YMPIN *mpin = c[j].mpin;
    assign_feed_to_crossing(&x[i], &c[j], w.region);
    if (!inst) return;
    if (const std::optional<OTCCOLUMN> column = otc_column(inst, mpin, c[j].pos, net))
      otc_columnsG.emplace(column->along, *column);
    else if (otc_instance(inst->row) != inst)
      held_feed_shapes(inst, mpin, net);
  };
  if (sliced_assignment(a) == static_cast<int>(x.size())) Ymessage_print(YMSG_PLAIN, nullptr, "\n");
}

// Appends one slice as a line with its size and total, then one line per matrix row. Seventeen
// digits let the values be read back exactly. If the file cannot be opened, the slice is skipped
// silently.
void dump_feed_slice(double **m, int rows, int cols, double total) {
  FILE *out = std::fopen(feed_dump_fileG, "a");
  if (!out) return;
  std::fprintf(out, "slice %d %d %.17g\n", rows, cols, total);
  for (int i = 1; i <= rows; i++)
    for (int j = 1; j <= cols; j++) std::fprintf(out, "%.17g%c", m[i][j], j == cols ? '\n' : ' ');
  std::fclose(out);
}

// Drives the whole assignment. Used pins, feed metal and obstacles are set up once before the
// loops because later priority classes must see what earlier ones took.
void feedthru_assign() {
  final_feed_print();
  std::printf(" feedthrough assignment:\n");
  std::fflush(stdout);
  reset_segment_flag();
  init_feed_tree();
  build_feed_obstacles();
  implicit_feed_countG = actual_feed_thru_cells_addedG = 0;
  pos_crossingsG = 0;
  // The pins already on nets are never candidates; the used-pin set is
  // made once and keeps them through every priority class.
  used_pinsG.clear();
  for (int net = 1; net <= numnetsG; net++)
    for (YGPIN *p = netarrayG[net]->pins; p; p = p->netnext)
      if (p->inst && p->mpin && (p->mpin->type & 0xf) == 8) used_feed_pin(p->inst, p->mpin, otc_along(p));
  hold_feed_metal();
  // No cell moves here: the explicit feeds added go to their own trees.
  const OTCROWCELLS otc_cells = rmodeG & RMODE_OVER_THE_CELL ? otc_row_cells() : OTCROWCELLS{};
  // Sorted in descending order, so nets of higher priority choose their feeds first. Class 0 is
  // included even if no net has it.
  std::set<int, std::greater<int>> classes{0};
  for (int net = 1; net <= numnetsG; net++) classes.insert(netPriority(net));
  int overlaps = 0;
  for (int p : classes) {
    feed_priority_classG = p;
    // Computed anew for each class, since the assignments of the class before may have changed the
    // routes.
    const std::vector<std::vector<int>> candidates = nets_by_region(p);
    for (int region = 1; region <= num_regsG; region++) {
      const RREGION *g = regionsG[region];
      if (g->type != REGION_ROW || g->row < 1) continue;
      FEEDREGION w;
      w.region = region, w.row = static_cast<int>(g->row), w.priority = p;
      w.nets = &candidates[region];
      w.vertical = row_vertical(barrayG[w.row]);
      w.lo = w.vertical ? g->y1 : g->x1, w.hi = w.vertical ? g->y2 : g->x2;
      w.clo = w.vertical ? g->x1 : g->y1, w.chi = w.vertical ? g->x2 : g->y2;
      if (row_treesG && row_treesG[w.row]) w.cells = FHunlap_row_cells(row_treesG[w.row]);
      int f = find_net_crossings(w, 1, nullptr, nullptr, 0);
      if (!f) continue;
      pos_crossingsG += f;
      const int l = count_row_feeds(w, otc_cells, 1, nullptr);
      const int r = static_cast<int>(0.2 * f + 0.5);
      // The number of candidates to aim for. With 50 crossings the slack is 10: 55 existing feeds
      // fall short of 60, so 105 are wanted and new cells may be offered, while 70 feeds suffice
      // alone. Fixed-width designs have to make do with what exists.
      int m = l < f + r ? (fixed_width() ? l : f + l) : l;
      if (fixed_width() && m == 0) {
        Ymessage_print2(YMSG_ERROR, "feedthru_assign", "No feedthrus present in region:%d\n", region);
        Ymessage_print(YMSG_ERROR, nullptr, "Fixed width option is incorrectly specified.\n");
        if (umodeG & UMODE_EXIT_ON_FAIL) {
          Ymessage_print(YMSG_ERROR, "exit_on_failure", "FATAL.  Cannot continue...\n");
          Yprogram_exit(1);
        }
        Ymessage_print(YMSG_ERROR, nullptr, "Reverting to normal mode...\n");
        m = f + l;
        // The flag is global, so the tests below and the regions still to come also run in normal
        // mode.
        rmodeG &= ~RMODE_FIXED_WIDTH;
      }
      std::vector<FEEDCAND> cands;
      std::vector<FEEDCROSS> x;
      const int lp = count_row_feeds(w, otc_cells, 2, &cands);
      if (lp < m && !fixed_width()) {
        f = find_net_crossings(w, 3, &x, &cands, static_cast<size_t>(m));
      } else if (fixed_width() && lp < f) {
        find_net_crossings(w, 2, &x, nullptr, 0);
        f = relax_need(&x, lp);
        if (f > lp) {
          Ymessage_print(YMSG_ERROR, "feedthru_assign", "Not enough free thrus after relaxation!\n");
          Ymessage_print2(YMSG_ERROR, nullptr, "Remaining net crossings:%d feedthrus:%d\n", f, lp);
          Ymessage_print(YMSG_ERROR, nullptr, "FATAL ERROR when fixedWidth is specified.\n\n");
          Yprogram_exit(1);
        }
      } else {
        find_net_crossings(w, 2, &x, nullptr, 0);
      }
      sort_candidates(&cands);
      std::stable_sort(x.begin(), x.end(), [](const FEEDCROSS &a, const FEEDCROSS &b) {
        return a.pos != b.pos ? a.pos < b.pos : a.seg->node1->net < b.seg->node1->net;
      });
      overlaps += check_cross_overlap(w, &x);
      // Joining can shorten the list, so the count is taken again before the limits and totals use
      // it.
      f = static_cast<int>(x.size());
      int c = select_feed_candidates(w, x, &cands);
      if (c > 3 * f) c = prune_feed_candidates(x, &cands);
      const int before = actual_feed_thru_cells_addedG;
      assign_feeds(w, x, cands);
      // Explicit feeds are read off the growth of the global counter, and the rest of the
      // crossings are reported as implicit.
      const int added = actual_feed_thru_cells_addedG - before;
      Ymessage_print2(YMSG_PLAIN, nullptr, " assigned region:%d feeds:%5d implicit:%5d explicit:%5d\n", region, f,
                      f - added, added);
    }
  }
  feed_priority_classG = 0;
  Ymessage_print2(YMSG_PLAIN, nullptr, "Num of pos crossings:%d\n", pos_crossingsG);
  Ymessage_print2(YMSG_PLAIN, nullptr, "\nNumber of implicit feedthrus used : %d\n", implicit_feed_countG);
  Ymessage_print2(YMSG_PLAIN, nullptr, "Number of explicit feedthrus added: %d\n", actual_feed_thru_cells_addedG);
  Ymessage_print2(YMSG_PLAIN, nullptr, "There were %d cross overlaps\n", overlaps);
  used_pinsG.clear();
  free_feed_metal();
  free_feed_obstacles();
}
