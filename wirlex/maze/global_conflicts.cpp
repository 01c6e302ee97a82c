// The conflicts of the global detail router: the pairs of nets whose pieces
// overlap (in the real planes) or come too close (in the contours), each
// filed under a conflict index that the planes carry in place of a net
// number; the history of the contested areas; and the negotiation cost the
// search adds while a run is in progress.
#include <algorithm>
#include <cstdint>

#include "maze.h"
#include "pins.h"
#include "sapad.h"
#include "ymessage.h"

namespace {

constexpr YRECT kEverywhere{-MAZE_INF, -MAZE_INF, MAZE_INF, MAZE_INF};

// The crossing classes of a node over another net's tile that count its
// crowding.
constexpr int kCrowdedClasses = 0x1 | 0x2 | EXP_CLASS_RIPUP;

GLOBALROUTE *running() { return static_cast<GLOBALROUTE *>(global_routeG); }

bool real_net(int net) { return net >= 1 && net <= numnetsG; }

bool overlaps(const YRECT &a, const YRECT &b) {
  return std::min(a.x2, b.x2) - std::max(a.x1, b.x1) > MAZE_EPS &&
         std::min(a.y2, b.y2) - std::max(a.y1, b.y1) > MAZE_EPS;
}
YRECT intersection(const YRECT &a, const YRECT &b) {
  return {std::max(a.x1, b.x1), std::max(a.y1, b.y1), std::min(a.x2, b.x2), std::min(a.y2, b.y2)};
}

// Two nets that may share metal: the same net, or equivalent ones in
// equivalent-net mode.
bool same_conductor(int a, int b) {
  if (a == b) return true;
  return (umodeG & UMODE_EQUIVALENT_NETS) && real_net(a) && real_net(b) && equivalent_net(a, b);
}

GCONFLICT *conflict_record(GLOBALROUTE *s, int index) {
  const size_t k = static_cast<size_t>(index - numnetsG);
  return index > numnetsG && k < s->by_index.size() ? s->by_index[k] : nullptr;
}

// The plain nets a member stands for: its own number, or its record's nets.
void member_nets(GLOBALROUTE *s, int member, std::vector<int> &nets) {
  if (member <= numnetsG) {
    nets.push_back(member);
    return;
  }
  GCONFLICT *c = member < s->last_conflict ? conflict_record(s, member) : nullptr;
  if (!c) {
    Ymessage_print2(YMSG_ERROR, "global_conflict_data", "Net 1 : %d is out of bounds.", member);
    return;
  }
  nets.insert(nets.end(), c->nets.begin(), c->nets.end());
}

void set_bit(GLOBALROUTE *s, int net, size_t i) { s->bits[static_cast<size_t>(net)][i / 32] |= 1u << (i % 32); }

// The pieces of `net` on `layer` that meet `area` with positive height
// (their x extents meeting, edges included) are marked in conflict.
void mark_pieces(GLOBALROUTE *s, const YRECT &area, int net, int layer) {
  const std::vector<GTILE> &pieces = s->routes[static_cast<size_t>(net)];
  for (size_t i = 0; i < pieces.size(); i++) {
    const GTILE &p = pieces[i];
    if (!p.data || p.data->layer != layer) continue;
    if (p.rect.x2 < area.x1 || p.rect.x1 > area.x2) continue;
    if (std::min(p.rect.y2, area.y2) - std::max(p.rect.y1, area.y1) <= 0) continue;
    set_bit(s, net, i);
  }
}

// A real tile met by a piece: its area and data.
struct Met {
  YRECT rect;
  TILEDATA *data;
};
std::vector<Met> tiles_under(YTILEPLANE *plane, const YRECT &area) {
  std::vector<Met> met;
  YRECT a = area;
  for (YTILE *t = Ytile_enumerate(plane, &a, nullptr); t; t = Ytile_enumerate(plane, &a, t)) {
    YRECT r;
    Ytile_rect_orient(plane, t, &r);
    met.push_back({r, static_cast<TILEDATA *>(t->data)});
  }
  return met;
}

// The area of another net inside a piece becomes conflict data, the other
// net's pieces there marked; obstacles keep their own data.  Answers the
// data to write.
TILEDATA *conflict_over(GLOBALROUTE *s, const GTILE &piece, const Met &m, const YRECT &area) {
  const int other = m.data->net, net = piece.data->net, layer = piece.data->layer;
  if (other == 0 || other == net) return m.data;
  if (real_net(other) && !same_conductor(other, net)) mark_pieces(s, area, other, layer);
  return global_conflict_data(s, layer, other, net);
}

// A cut closer to another net's cut of its layer than their spacing.  The
// negotiation sees metal only, so the two nets' vias there are put in
// conflict: their cuts and, on the layers the cut joins, their pads are
// marked, and the area between the cuts counts in those layers' history.
bool cut_conflicts(GLOBALROUTE *s, const GTILE &piece) {
  RouterTech *t = router_tech();
  const int cut = piece.data->layer, net = piece.data->net;
  double sx = -1, sy = -1;
  for (SpacingRule *r = t->diffnet_rules ? t->diffnet_rules[cut] : nullptr; r; r = r->next)
    if (r->other == cut) sx = std::max(sx, r->values[0]), sy = std::max(sy, r->values[1]);
  if (sx < 0 || net == 0 || (piece.data->flags & TD_OBS)) return false;
  const YRECT near = {piece.rect.x1 - sx, piece.rect.y1 - sy, piece.rect.x2 + sx, piece.rect.y2 + sy};
  bool found = false;
  for (const Met &m : tiles_under(rtilesG[cut], near)) {
    if (!m.data || m.data->net == 0 || same_conductor(m.data->net, net) || !overlaps(m.rect, near)) continue;
    if (shape_immovable(m.data) && shape_immovable(piece.data)) continue;
    const int other = m.data->net;
    const YRECT between = {std::min(m.rect.x1, piece.rect.x1), std::min(m.rect.y1, piece.rect.y1),
                           std::max(m.rect.x2, piece.rect.x2), std::max(m.rect.y2, piece.rect.y2)};
    if (real_net(other)) mark_pieces(s, m.rect, other, cut);
    for (int l = 1; l < t->nrouting; l++) {
      if (t->cut_between[l][l + 1] != cut) continue;
      for (int joined : {l, l + 1}) {
        if (real_net(other)) mark_pieces(s, m.rect, other, joined);
        mark_pieces(s, piece.rect, net, joined);
        YRECT area = between;
        Ytile_add(s->conflict_planes[static_cast<size_t>(joined)], &area, global_conflict_data(s, joined, other, net));
      }
    }
    found = true;
  }
  return found;
}

// Piece i of a net into the real plane of its layer; true on a conflict.
bool add_gtile_to_real(GLOBALROUTE *s, const GTILE &piece) {
  RouterTech *t = router_tech();
  if (!piece.data) {
    Ymessage_print2(YMSG_ERROR, "add_gtile_to_real", "Unexpected space tile.");
    return false;
  }
  const int layer = piece.data->layer;
  YRECT rect = piece.rect;
  YTILEPLANE *real = rtilesG[layer];
  if (layer > t->nrouting) {
    const bool conflict = cut_conflicts(s, piece);
    Ytile_add(real, &rect, piece.data);
    return conflict;
  }
  std::vector<Met> conflicting;
  for (const Met &m : tiles_under(real, rect))
    if (m.data && !same_conductor(m.data->net, piece.data->net) && overlaps(m.rect, rect)) conflicting.push_back(m);
  Ytile_add(real, &rect, piece.data);
  for (const Met &m : conflicting) {
    YRECT area = intersection(m.rect, rect);
    TILEDATA *data = conflict_over(s, piece, m, area);
    if (data != m.data) Ytile_add(s->conflict_planes[static_cast<size_t>(layer)], &area, data);
    // Fixed routing keeps its shapes: nothing would put them back once the
    // conflict's area is cleared.
    Ytile_add(real, &area, net_fixed(m.data->net) ? m.data : data);
  }
  return !conflicting.empty();
}

// The same for spacing: the piece's contour against the contours of the
// other nets' real tiles closer than their spacing; the conflicts go into
// the contour plane of the layer.
bool add_gtile_to_contour(GLOBALROUTE *s, const GTILE &piece) {
  RouterTech *t = router_tech();
  if (!piece.data) {
    Ymessage_print2(YMSG_ERROR, "add_gtile_to_contour", "Unexpected space tile.");
    return false;
  }
  const int layer = piece.data->layer, net = piece.data->net;
  if (layer > t->nrouting) return false;
  YRECT piece_rect = piece.rect, bloated = piece.rect;
  _tile_bloat(nullptr, piece.data, &bloated);
  double margins[4] = {0, 0, 0, 0};
  spacing_table_rect(&piece_rect, layer, net, margins, 2);
  const YRECT near = {piece.rect.x1 - margins[0], piece.rect.y1 - margins[1], piece.rect.x2 + margins[2],
                      piece.rect.y2 + margins[3]};
  bool found = false;
  for (const Met &m : tiles_under(rtilesG[layer], near)) {
    if (!m.data || m.data->net == 0 || same_conductor(m.data->net, net) || !overlaps(m.rect, near)) continue;
    // Two pins closer than the spacing (neighbouring cells' pins) are the
    // design's, not a conflict any reroute could resolve.
    if (shape_immovable(m.data) && shape_immovable(piece.data)) continue;
    if (((m.data->flags & TD_OBS) || (piece.data->flags & TD_OBS)) && !overlaps(m.rect, piece.rect)) continue;
    YRECT other = m.rect;
    _tile_bloat(nullptr, m.data, &other);
    if (!overlaps(other, bloated)) continue;
    YRECT area = intersection(other, bloated);
    Ytile_add(ctilesG[layer], &area, conflict_over(s, piece, m, area));
    found = true;
  }
  return found;
}

// This detection's conflict areas added to the history, the planes emptied.
void move_into_history(GLOBALROUTE *s) {
  for (int layer = 1; layer <= router_tech()->nrouting; layer++) {
    YTILEPLANE *plane = s->conflict_planes[static_cast<size_t>(layer)];
    std::vector<YRECT> areas;
    YRECT all = kEverywhere;
    for (YTILE *t = Ytile_enumerate(plane, &all, nullptr); t; t = Ytile_enumerate(plane, &all, t))
      if (t->data) {
        YRECT r;
        Ytile_rect_orient(plane, t, &r);
        areas.push_back(r);
      }
    for (const YRECT &r : areas) plane_count_area(gtilesG[layer], r);
    Ytile_empty(plane);
  }
}

}  // namespace

GLOBALROUTE *global_state_new(int max_iterations, int keep_conflicts) {
  auto *s = new GLOBALROUTE{};
  const size_t nets = static_cast<size_t>(numnetsG) + 1;
  s->last_conflict = numnetsG;
  s->capacity = 2 * numnetsG;
  s->max_iterations = max_iterations;
  s->keep_conflicts = keep_conflicts;
  s->keep.assign(nets, 0);
  s->routes.resize(nets);
  s->previous.resize(nets);
  s->has_previous.assign(nets, 0);
  s->done.assign(nets, 0);
  s->routed.assign(nets, 0);
  s->ripup_off_in_conflict.assign(nets, 0);
  s->bits.resize(nets);
  RouterTech *t = router_tech();
  s->contour_planes.assign(static_cast<size_t>(t->nlayers) + 1, nullptr);
  for (int l = 1; l <= t->nlayers; l++) {
    const int transposed = l <= t->nrouting && ctilesG && ctilesG[l] ? ctilesG[l]->transposed : 0;
    s->contour_planes[static_cast<size_t>(l)] = _Ytile_init(nullptr, 0, 20, transposed);
    s->contour_planes[static_cast<size_t>(l)]->layer = l;
  }
  s->layer_set = Yset_init(1, std::max(t->nlayers, 1));
  for (int n = 1; n <= numnetsG; n++) s->order.push_back(n);
  std::stable_sort(s->order.begin(), s->order.end(), [](int a, int b) { return sort_by_span(&a, &b, nullptr) < 0; });
  return s;
}

void global_reset_conflicts(GLOBALROUTE *s) {
  for (auto &[key, c] : s->tree) delete c;
  s->tree.clear();
  s->by_index.assign(1, nullptr);
  s->last_conflict = numnetsG;
}

void global_state_free(GLOBALROUTE *s) {
  if (!s) return;
  global_reset_conflicts(s);
  for (YTILEPLANE *p : s->conflict_planes)
    if (p) Ytile_free(p);
  for (YTILEPLANE *p : s->contour_planes)
    if (p) Ytile_free(p);
  if (s->layer_set) Yset_free(s->layer_set);
  delete s;
}

TILEDATA *global_conflict_data(GLOBALROUTE *s, int layer, int a, int b) {
  if (!s->tree_made) {
    s->tree_made = true;
    s->capacity = 2 * numnetsG;
    s->by_index.assign(1, nullptr);
  }
  const std::pair<int, int> key{std::min(a, b), std::max(a, b)};
  auto found = s->tree.find(key);
  GCONFLICT *c = found != s->tree.end() ? found->second : nullptr;
  if (!c) {
    c = new GCONFLICT{key.first, key.second, ++s->last_conflict, {}};
    if (c->index > s->capacity) s->capacity *= 2;
    s->by_index.push_back(c);
    s->tree[key] = c;
    member_nets(s, key.first, c->nets);
    member_nets(s, key.second, c->nets);
    std::sort(c->nets.begin(), c->nets.end());
    c->nets.erase(std::unique(c->nets.begin(), c->nets.end()), c->nets.end());
  }
  return tiledata(layer <= router_tech()->nrouting ? TD_METAL : TD_VIA, layer, c->index);
}

void global_detect_conflicts(GLOBALROUTE *s) {
  const bool history = !(umodeG & UMODE_FULL_REPAINT);
  if (history) backtrace_disableG();
  RouterTech *t = router_tech();
  const bool first = s->conflict_planes.empty();
  if (first) {
    s->conflict_planes.assign(static_cast<size_t>(t->nrouting) + 1, nullptr);
    for (int l = 1; l <= t->nrouting; l++) s->conflict_planes[static_cast<size_t>(l)] = _Ytile_init(nullptr, 0, 20, 0);
  }
  for (int net = 1; net <= numnetsG; net++)
    if (s->routed[static_cast<size_t>(net)]) restore_net_pins(net, 2, nullptr);
  for (auto add : {add_gtile_to_real, add_gtile_to_contour})
    for (int net = 1; net <= numnetsG; net++) {
      if (!s->routed[static_cast<size_t>(net)]) continue;
      const std::vector<GTILE> &pieces = s->routes[static_cast<size_t>(net)];
      for (size_t i = 0; i < pieces.size(); i++)
        if (add(s, pieces[i])) set_bit(s, net, i);
    }
  if (!first)
    move_into_history(s);
  else
    s->presence_weight = (SAcoreG[1] - SAcoreG[0] + SAcoreG[3] - SAcoreG[2]) / 10;
}

double groute_weight(void *state, EXPAND *node) {
  auto *s = static_cast<GLOBALROUTE *>(state);
  if (!s || !node || !node->tile || node->layer < 1 || node->layer > router_tech()->nrouting) return 0.0;
  double e = 0;
  if (gtilesG && gtilesG[node->layer]) {
    YTILEPLANE *g = gtilesG[node->layer];
    YRECT r = node->rect;
    for (YTILE *t = Ytile_enumerate(g, &r, nullptr); t; t = Ytile_enumerate(g, &r, t))
      e = std::max(e, static_cast<double>(reinterpret_cast<intptr_t>(t->data)));
  }
  double cost = s->history_weight * e;
  if (find_expandtile_type(node) != 0 && (node->flags & kCrowdedClasses)) {
    const int net = static_cast<TILEDATA *>(node->tile->data)->net;
    GCONFLICT *c = conflict_record(s, net);
    cost += s->presence_weight * static_cast<double>(c ? c->nets.size() : 1);
  }
  return cost;
}

int global_router_conflict(int a, int b) {
  GLOBALROUTE *s = running();
  if (!(rmodeG & RMODE_GLOBAL_DETAIL) || !s) return 0;
  if (a >= 1 && a <= numnetsG) return a != b;
  GCONFLICT *c = a >= 1 && a <= s->last_conflict ? conflict_record(s, a) : nullptr;
  if (!c) {
    Ymessage_print2(YMSG_ERROR, "global_router_conflict", "index:%d out of bounds.", a);
    return 0;
  }
  return std::find(c->nets.begin(), c->nets.end(), b) != c->nets.end();
}
