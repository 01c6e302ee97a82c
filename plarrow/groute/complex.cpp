// Complex segments routed over the region graph: the end ports marked on
// their region nodes (split into multi nodes where two pins of a net share
// one), the maze search, and the paths it finds made route pieces and
// segments, cutting an earlier route where a new branch joins it.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "groute.h"
#include "regions.h"
#include "structure.h"
#include "yrow.h"
#include "ygraph.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "ytechno.h"

namespace {

int nearest(double v) { return static_cast<int>(std::lround(v)); }

// A port as the search sees it: its region, layer and position.
struct PORTAT {
  int region, layer, x, y;
};

PORTAT port_at(YGPIN *pin, int port) {
  PORTAT a{};
  a.region = find_port_pos(pin, port, &a.x, &a.y);
  PGPIN *p = pgpin(pin);
  if (pinports_validG && p->ports && port >= 1 && port <= p->numports) {
    a.layer = p->ports[port].layer;
  } else {
    if (!is_steiner(pin) && pin->mpin) a.layer = port_layer(pin->mpin, port);
    // Without port tables a pin on its row's edge belongs to its row.
    if (p->row && region_planeG)
      if (int r = find_region(a.x, a.y, p->row)) a.region = r;
  }
  if (a.layer < 1 || a.layer > region_layers()) a.layer = first_hlayer();
  return a;
}

int node_row(YGPIN *n) { return pgpin(n)->row; }

// The node becomes a target of the search holding the pin's port: its
// access box the port's centre widened by the layer's half width.
void mark_pin_node(RNODE *n, YGPIN *pin, int port, const PORTAT &a) {
  n->pin = pin;
  n->flags = static_cast<unsigned char>((n->flags & ~RNODE_PORT) | (port & RNODE_PORT));
  n->pin_stamp = pin_stamp();
  n->search_stamp = search_stamp();
  const int w = techG && techG->half_width ? nearest(techG->half_width[a.layer]) : 0;
  n->box[0] = a.x - w, n->box[1] = a.y - w, n->box[2] = a.x + w, n->box[3] = a.y + w;
  n->predecessor = nullptr;
}

SEGMENT *new_segment(YGPIN *u, int pu, YGPIN *v, int pv, CROUTECONTEXT *context) {
  if (!context) return make_segment(u, pu, v, pv);
  SEGMENT *s = make_temp_seg(u, pu, v, pv);
  context->segments.push_back(s);
  return s;
}

// The distance of a point from a piece, outside its span along x and y.
int span_distance(const RSEG *p, int x, int y) {
  auto out = [](int v, int a, int b) { return std::max({0, std::min(a, b) - v, v - std::max(a, b)}); };
  return out(x, p->x1, p->x2) + out(y, p->y1, p->y2);
}

// A segment between two row nodes, routed alone.
int route_single(SEGMENT *seg, CROUTECONTEXT *context) {
  if (context && seg_is_one_row(seg)) return 1;
  if (context) {
    // A trial routes a copy; the segment keeps its route.
    int q1, q2;
    segment_ports(seg, &q1, &q2);
    SEGMENT *copy = new_segment(seg->node1, q1, seg->node2, q2, context);
    copy->flags = seg->flags, copy->alt_ports = seg->alt_ports, copy->route_bits = seg->route_bits;
    seg = copy;
  }
  int p1, p2;
  segment_ports(seg, &p1, &p2);
  const PORTAT a = port_at(seg->node1, p1), b = port_at(seg->node2, p2);
  if (a.region == b.region) {
    // Pins of rows two or more apart that lie in one region (a pin off its
    // own row) cannot be a plain segment: the route is one piece across.
    const int r1 = node_row(seg->node1), r2 = node_row(seg->node2);
    if (r1 && r2 && std::abs(r1 - r2) > 1) {
      const bool across_rows = !row_vertical(barrayG[r1]);
      init_cseg(seg, 0);
      cseg_add_piece(seg, 0, a.region, across_rows ? first_vlayer() : first_hlayer(), a.x, a.y, b.x, b.y);
    } else {
      seg->flags = static_cast<unsigned char>((seg->flags & ~SEG_COMPLEX) | SEG_SOLID);
    }
    return 1;
  }
  if (!a.region || !b.region || !rgraphG) return 1;
  YGRAPH *graph = rgraphG->graph;
  rgraph_new_search();
  Ygraph_clearRequired(graph);
  RNODE *na = region_node(a.region, a.layer), *nb = region_node(b.region, b.layer);
  if (!na->gnode || !nb->gnode) return 1;
  mark_pin_node(na, seg->node1, p1, a);
  mark_pin_node(nb, seg->node2, p2, b);
  Ygraph_nodeRequired(graph, na->gnode, nullptr, nullptr);
  Ygraph_nodeRequired(graph, nb->gnode, nullptr, nullptr);
  return maze_steiner_route(graph, seg->node1->net, seg, context);
}

// The net's Steiner points leave it with their segments: the complex
// ones, or all when `all`.
void remove_steiner_points(int net, bool all) {
  for (STEINERCELL **link = &steinerHeadG[net]; *link;) {
    YGPIN *node = (*link)->node;
    if (!is_steiner(node) || (!all && node->mpin != &cstptG)) {
      link = &(*link)->next;
      continue;
    }
    while (pgpin(node)->adj) delete_seg(pgpin(node)->adj->seg, 1);
    STEINERCELL *cell = *link;
    *link = cell->next;
    YFREE(cell);
    free_port_table(node);
    YFREE(node);
  }
}

// The graph node standing for a port: its region node, or the multi node
// of that pin and port where the region node was split.
RNODE *port_node(YGPIN *pin, int port, const std::vector<RNODE *> &hashed) {
  const PORTAT a = port_at(pin, port);
  if (!a.region) return nullptr;
  RNODE *n = region_node(a.region, a.layer);
  if (!(n->flags & RNODE_SPLIT)) return n;
  for (RNODE *m : hashed)
    if (m->pin == pin && (m->flags & RNODE_PORT) == port && m->region == a.region && m->layer == a.layer) return m;
  return n;
}

// The whole net at once (its pins' ports the required nodes).
int route_net(int net, CROUTECONTEXT *context) {
  if (!rgraphG) return 1;
  YGRAPH *graph = rgraphG->graph;
  rgraph_new_search();
  int ports = 0;
  bool unequiv = false;
  std::unordered_map<const YGPIN *, int> order;
  for (YGPIN *p = netarrayG[net]->pins; p; p = p->netnext) {
    ports += node_port_count(p);
    unequiv |= unequiv_pin(p) != 0;
    order.emplace(p, static_cast<int>(order.size()));
  }
  rgraph_grow_pool(ports);
  Ygraph_clearRequired(graph);
  std::vector<RNODE *> hashed, split;
  bool shared = false;
  for (YGPIN *p = netarrayG[net]->pins; p; p = p->netnext) {
    const auto chosen = unequiv && unequiv_pin(p) ? unequiv_hashG.find(p) : unequiv_hashG.end();
    for (int i = 1; i <= node_port_count(p); i++) {
      if (chosen != unequiv_hashG.end() && chosen->second != i) continue;
      const PORTAT a = port_at(p, i);
      if (!a.region) continue;
      RNODE *n = region_node(a.region, a.layer);
      if (!n->gnode) continue;
      RNODE *target = n;
      if (n->pin_stamp == pin_stamp() && n->pin) {
        // Two ports on one node: each gets a multi node joined to it (no
        // layer here carries directed pin access, so the node keeps its
        // edges).
        shared = true;
        if (!(n->flags & RNODE_SPLIT)) {
          n->flags |= RNODE_SPLIT;
          split.push_back(n);
          RNODE *m1 = rgraph_create_multi_node(rgraphG, n->region, n->layer, n->pin, n->flags & RNODE_PORT);
          auto at = std::find(hashed.begin(), hashed.end(), n);
          if (!m1) {
            if (at != hashed.end()) hashed.erase(at);
          } else {
            std::copy(n->box, n->box + 4, m1->box);
            m1->search_stamp = search_stamp();
            if (at == hashed.end()) {
              Ymessage_print2(YMSG_ERROR, "complex_route", "could not delete data for net:%d\n", net);
              hashed.push_back(m1);
            } else {
              *at = m1;
            }
            rgraph_create_multi_edge(rgraphG, m1->gnode, n->gnode, &restore_deck());
          }
          n->search_stamp = static_cast<unsigned short>(search_stamp() - 1);
        }
        target = rgraph_create_multi_node(rgraphG, n->region, n->layer, p, i);
        if (!target) continue;
        rgraph_create_multi_edge(rgraphG, target->gnode, n->gnode, &restore_deck());
      }
      mark_pin_node(target, p, i, a);
      hashed.push_back(target);
    }
  }
  std::stable_sort(hashed.begin(), hashed.end(),
                   [&](const RNODE *a, const RNODE *b) { return order[a->pin] < order[b->pin]; });
  for (size_t k = 0, first = 0; k < hashed.size(); k++) {
    if (k == 0 || hashed[k]->pin != hashed[first]->pin) {
      first = k;
      Ygraph_nodeRequired(graph, hashed[k]->gnode, nullptr, nullptr);
    } else {
      Ygraph_nodeRequired(graph, hashed[first]->gnode, hashed[k]->gnode, hashed[k]);
    }
  }
  for (SEGMENT *s = netsegHeadG[net]; s; s = s->next) {
    if (s->flags & SEG_COMPLEX) continue;
    int p1, p2;
    segment_ports(s, &p1, &p2);
    RNODE *a = port_node(s->node1, p1, hashed), *b = port_node(s->node2, p2, hashed);
    if (!a || !b || !a->gnode || !b->gnode) continue;
    // An end that is no pin's node yet (a Steiner point's) ends a path there.
    for (auto [n, end, port] : {std::tuple{a, s->node1, p1}, std::tuple{b, s->node2, p2}})
      if (n->pin_stamp != pin_stamp() || !n->pin) mark_pin_node(n, end, port, port_at(end, port));
    Ygraph_nodeRequired(graph, a->gnode, b->gnode, b);
  }
  pnet(net)->complex = shared;
  if (!context) {
    bool all = true;
    for (SEGMENT *s = netsegHeadG[net], *next; s; s = next) {
      next = s->next;
      if (s->flags & SEG_COMPLEX) delete_seg(s, 1);
      else all = false;
    }
    remove_steiner_points(net, all);
  }
  // The search's guard counts the net's pins, its pads' among them.
  PNET *n = pnet(net);
  const unsigned short counted = n->numpins;
  n->numpins = static_cast<unsigned short>(std::max<size_t>(counted, std::min<size_t>(order.size(), 65535)));
  const int result = Ygraph_nodeRequiredCount(graph) < 2 ? 1 : maze_steiner_route(graph, net, nullptr, context);
  n->numpins = counted;
  if (shared) {
    rgraph_restore();
    for (RNODE *n : split) n->flags &= ~RNODE_SPLIT;
  }
  return result;
}

// The node of the net at the point (on a port in that region), or a new
// complex Steiner point spliced into the route it lies on.
bool steiner_pair(int net, RNODE *node, double px, double py, CROUTECONTEXT *context, PORTPAIR *pair) {
  const int x = nearest(px), y = nearest(py);
  auto holds = [&](YGPIN *n) {
    for (int i = 1; i <= node_port_count(n); i++) {
      int qx, qy;
      if (find_port_pos(n, i, &qx, &qy) == node->region && qx == x && qy == y) return *pair = PORTPAIR{n, i}, true;
    }
    return false;
  };
  for (STEINERCELL *c = steinerHeadG[net]; c; c = c->next)
    if (holds(c->node)) return true;
  if (context)
    for (YGPIN *n : context->nodes)
      if (holds(n)) return true;
  YGPIN *point = make_new_cstpin(x, y, net, !context);
  if (context) context->nodes.push_back(point);
  *pair = PORTPAIR{point, 1};
  SEGMENT *hit = nullptr;
  RSEG *piece = find_closest_rsegment(node, &hit);
  if (!piece || !hit) Ymessage_print2(YMSG_ERROR, "complex_route_from_path", "Could find steiner segment on net:%d\n", net);
  else split_segment(hit, piece, pair, context);
  return true;
}

}  // namespace

PORTPAIR *find_node_portpair(RNODE *node, PORTPAIR *pair) {
  if (!node->pin || node->pin_stamp != pin_stamp() || (node->flags & RNODE_SPLIT)) return nullptr;
  *pair = PORTPAIR{node->pin, node->flags & RNODE_PORT};
  return pair;
}

void complex_route_from_path(int net, RNODE *path, SEGMENT *seg, void *trial) {
  auto *context = static_cast<CROUTECONTEXT *>(trial);
  if (!path) {
    Ymessage_print2(YMSG_ERROR, "complex_route_from_path", "No route found for net:%d\n", net);
    return;
  }
  RNODE *last = path;
  while (last->next) last = last->next;
  PORTPAIR a{}, b{};
  const bool has_b = find_node_portpair(last, &b) || steiner_pair(net, last, last->exit_x, last->exit_y, context, &b);
  const bool has_a = find_node_portpair(path, &a) || steiner_pair(net, path, path->entry_x, path->entry_y, context, &a);
  if (!has_a || !has_b) {
    Ymessage_print2(YMSG_ERROR, "complex_route_from_path", "Could not find portpair for net:%d\n", net);
    return;
  }
  if (!seg) seg = new_segment(a.pin, a.port, b.pin, b.port, context);
  init_cseg(seg, 0);
  for (RNODE *n = path; n; n = n->next) {
    RSEG *p = cseg_add_piece(seg, 0, n->region, n->layer, nearest(n->entry_x), nearest(n->entry_y),
                             nearest(n->exit_x), nearest(n->exit_y));
    maze_add_rseg(n, seg, p);
  }
}

void split_segment(SEGMENT *seg, RSEG *piece, PORTPAIR *pair, CROUTECONTEXT *context) {
  if (!seg->cseg) {
    Ymessage_print(YMSG_ERROR, "split_segment", "Missing complex segment for route.\n");
    return;
  }
  std::vector<RSEG *> &route = *cseg_route(seg->cseg);
  const auto at = std::find(route.begin(), route.end(), piece);
  if (at == route.end()) return;
  const size_t k = at - route.begin();
  int sx, sy;
  find_port_pos(pair->pin, pair->port, &sx, &sy);
  int p1, p2;
  segment_ports(seg, &p1, &p2);
  int x1, y1, x2, y2;
  find_port_pos(seg->node1, p1, &x1, &y1);
  find_port_pos(seg->node2, p2, &x2, &y2);
  // The end nearer the route's first piece keeps the first part.
  const bool keep_first = span_distance(route.front(), x1, y1) <= span_distance(route.front(), x2, y2);
  YGPIN *dropped = keep_first ? seg->node2 : seg->node1;
  const int dropped_port = keep_first ? p2 : p1;
  const int kx = keep_first ? x1 : x2, ky = keep_first ? y1 : y2;
  if (!context) delete_adj(dropped, seg);
  if (keep_first) {
    seg->node2 = pair->pin;
    seg->ports = static_cast<unsigned char>((seg->ports & 0x0f) | (pair->port & 0xf) << 4);
  } else {
    seg->node1 = pair->pin;
    seg->ports = static_cast<unsigned char>((seg->ports & 0xf0) | (pair->port & 0xf));
  }
  if (!context) add_adj(pair->pin, seg);
  // The split piece's start is its end toward the earlier pieces (toward
  // the kept end for the first piece); it keeps start to split point.
  bool start_is_1;
  if (k > 0) {
    start_is_1 = span_distance(route[k - 1], piece->x1, piece->y1) <= span_distance(route[k - 1], piece->x2, piece->y2);
  } else {
    start_is_1 = std::abs(piece->x1 - kx) + std::abs(piece->y1 - ky) <= std::abs(piece->x2 - kx) + std::abs(piece->y2 - ky);
  }
  const int ax = start_is_1 ? piece->x1 : piece->x2, ay = start_is_1 ? piece->y1 : piece->y2;
  const int fx = start_is_1 ? piece->x2 : piece->x1, fy = start_is_1 ? piece->y2 : piece->y1;
  piece->x1 = std::min(ax, sx), piece->x2 = std::max(ax, sx);
  piece->y1 = std::min(ay, sy), piece->y2 = std::max(ay, sy);
  std::vector<RSEG *> rest(route.begin() + k + 1, route.end());
  route.resize(k + 1);
  SEGMENT *tail = new_segment(pair->pin, pair->port, dropped, dropped_port, context);
  init_cseg(tail, 0);
  cseg_add_piece(tail, 0, rseg_region(*piece), rseg_layer(*piece), sx, sy, fx, fy);
  for (RSEG *p : rest) {
    tail->cseg->routes[0].push_back(p);
    maze_move_rseg(p, tail);
  }
}

int rebuild_complex(SEGMENT *seg) { return route_single(seg, nullptr); }

int route_complex_net(int net, CROUTECONTEXT *context) {
  bool whole = false;
  for (SEGMENT *s = netsegHeadG[net]; s && !whole; s = s->next)
    whole = (s->flags & SEG_COMPLEX) && !(node_row(s->node1) && node_row(s->node2));
  // A trial of a net routed whole makes no single routes its search drops.
  if (whole && context) return route_net(net, context);
  int result = 1;
  for (SEGMENT *s = netsegHeadG[net], *next; s; s = next) {
    next = s->next;
    if ((s->flags & SEG_COMPLEX) && node_row(s->node1) && node_row(s->node2) && !route_single(s, context)) result = 0;
  }
  return whole ? route_net(net, context) : result;
}

void route_complex_segments() {
  for (int net = 1; net <= numnetsG; net++) route_complex_net(net, nullptr);
}
