// A probe the channel graph tests load into a running router after
// icgraph_route: the graph's figures and checks of its invariants, run on
// the graph the router built.  Its symbols come from the router program.
#include <tcl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "channel.h"
#include "driver.h"
#include "input.h"
#include "keepin.h"
#include "pins.h"
#include "planes.h"
#include "yquad.h"
#include "yscale.h"

namespace {

void answer(Tcl_Interp *interp, const std::string &text) { Tcl_SetResult(interp, const_cast<char *>(text.c_str()), TCL_VOLATILE); }

// Every node's committed weights against a fresh full computation; the
// fresh weights stay.  The number of nodes that differ.
int weight_mismatches() {
  std::vector<std::pair<double, double>> before;
  for (int i = 1; i <= numnodesG; i++) before.emplace_back(nodesG[i]->anc_w, nodesG[i]->dec_w);
  graph_cost();
  int bad = 0;
  for (int i = 1; i <= numnodesG; i++)
    if (nodesG[i]->kind != NODE_FREE && (std::fabs(before[i - 1].first - nodesG[i]->anc_w) > kChannelEqual ||
                                         std::fabs(before[i - 1].second - nodesG[i]->dec_w) > kChannelEqual))
      bad++;
  return bad;
}

// The graph as text: counts, every node's kind and subnet, every edge.
std::string graph_text() {
  std::ostringstream out;
  out << "nodes " << numnodesG << " subnets " << numsubnetsG << "\n";
  for (int i = 1; i <= numnodesG; i++) {
    CGRAPHNODE *n = nodesG[i];
    out << i << " kind " << n->kind << " subnet " << (n->subnet ? n->subnet->index : 0);
    for (int t = 0; t < 3; t++)
      for (CGRAPHEDGE *e : n->edges[t]) out << " " << t << ":" << e->to << "/" << e->weight << "/" << e->fixed;
    out << "\n";
  }
  for (int i = 1; i <= numsubnetsG; i++) {
    SUBNET *s = subnetsG[i];
    out << "s" << i << " net " << s->net << " layer " << s->trunk_layer << " node " << s->node << " x " << s->a->x
        << " " << s->b->x << "\n";
  }
  return out.str();
}

// The pin and net links of the subnets as text.
std::string links_text() {
  std::ostringstream out;
  out << numsubnetsG << "\n";
  for (int i = 1; i <= numsubnetsG; i++)
    out << i << ":" << subnetsG[i]->a << "," << subnetsG[i]->b << "," << subnetsG[i]->node << "\n";
  for (int i = 1; i <= numpinsG; i++)
    if (ROUTERPIN *p = router_pin(garrayG[i])) out << "p" << i << ":" << p->in_subnet << "," << p->out_subnet << "\n";
  for (int n = 1; n <= numnetsG; n++) {
    RouterNet *net = rnet(n);
    out << "n" << n << ":";
    for (int k = 1; k <= net->nsubnets; k++) out << " " << net->subnets[k];
    out << "\n";
  }
  return out.str();
}

// The first subnet that takes a dogleg in mode 4 (0 none).
int split_some_subnet(int record) {
  for (int i = 1; i <= numsubnetsG; i++)
    if (subnetsG[i]->a && subnetsG[i]->b)
      if (int d = dogleg_add(subnetsG[i], 4, record, 0)) return d;
  return 0;
}

// probe_channel summary | weights | revcg | snapshot | dogleg | trap ...
int channel_cmd(ClientData, Tcl_Interp *interp, int argc, const char *argv[]) {
  if (argc < 2) return TCL_ERROR;
  std::string what = argv[1];
  if (what == "summary") {
    double maxd = calc_maxd(0);
    int cyclic = 0, maze = 0, assigned = 0;
    for (int i = 1; i <= numnodesG; i++) {
      cyclic += (nodesG[i]->flags[0] & NA_CYCLIC) != 0;
      maze += nodesG[i]->subnet && (nodesG[i]->flags[1] & NB_MAZE);
    }
    for (int i = 1; i <= numsubnetsG; i++) assigned += subnetsG[i]->state[0] != 0;
    int doglegs = 0;
    for (int i = 1; i <= numsubnetsG; i++) doglegs += subnetsG[i]->a && subnetsG[i]->a->kind == 2;
    YRECT t{}, b{};
    top_row_position(&t.x1, &t.y1, &t.x2, &t.y2);
    bot_row_position(&b.x1, &b.y1, &b.x2, &b.y2);
    std::ostringstream out;
    out.precision(15);
    out << "height " << nodesG[bottom_nodeG]->anc_w << " maxd " << maxd << " rows " << (t.y2 - t.y1) + (b.y2 - b.y1)
        << " sep " << (row_sepG < 0 ? find_min_row_spacing(0, 0) : row_sepG) << " subnets " << numsubnetsG
        << " assigned " << assigned << " doglegs " << doglegs << " cyclic " << cyclic << " maze " << maze;
    answer(interp, out.str());
    return TCL_OK;
  }
  if (what == "weights") {
    answer(interp, std::to_string(weight_mismatches()));
    return TCL_OK;
  }
  if (what == "revcg") {
    // Every assigned subnet's constraints again, each followed by the
    // incremental update; then the committed weights against fresh ones.
    int bad = 0;
    for (int i = 1; i <= numsubnetsG; i++) {
      SUBNET *s = subnetsG[i];
      if (!s->state[0] || !s->a || !s->b || (nodesG[s->node]->flags[1] & NB_MAZE)) continue;
      commit_graph_edges();
      reset_nodes_to_update();
      insert_subnet_constraints(s, 1);
      update_vcg(s);
      bad += weight_mismatches() != 0;
    }
    answer(interp, std::to_string(bad));
    return TCL_OK;
  }
  if (what == "trunks") {
    // The routing layers the subnets' trunks were given, each once.
    std::set<int> layers;
    for (int i = 1; i <= numsubnetsG; i++) layers.insert(subnetsG[i]->trunk_layer);
    std::string text;
    for (int l : layers) text += (text.empty() ? "" : " ") + std::to_string(l);
    answer(interp, text);
    return TCL_OK;
  }
  if (what == "snapshot") {
    graph_cost();
    std::string before = graph_text();
    GRAPHSTATE *g = graph_state_save();
    int d = split_some_subnet(0);
    forget_graph_edges();
    std::string split = graph_text();
    graph_state_restore(g);
    graph_state_free(g, 0);
    std::string after = graph_text();
    answer(interp, std::string(d ? "split " : "nosplit ") + (split != before ? "changed " : "unchanged ") +
                       (after == before ? "same" : "differs\n" + before + "----\n" + after));
    return TCL_OK;
  }
  if (what == "dogleg") {
    std::string before = links_text();
    int d = split_some_subnet(0);
    if (!d) {
      answer(interp, "nosplit");
      return TCL_OK;
    }
    SUBNET *second = subnetsG[d];
    SUBNET *first = subnetsG[second->a->in_subnet];
    dogleg_delete(first, second);
    forget_graph_edges();
    std::string after = links_text();
    answer(interp, after == before ? "same" : "differs\n" + before + "----\n" + after);
    return TCL_OK;
  }
  if (what == "path") {
    // After layer assignment: the longest chain of trunks along vertical
    // constraints, the channel height without the rows' separation less
    // the rows' reach (the first and last edge of its longest path), and
    // the density of the trunks alone per horizontal layer, in trunk widths.
    double width = numsubnetsG ? subnetsG[1]->trunk_width : 1;
    std::vector<int> order;
    std::vector<int> chain(static_cast<size_t>(numnodesG) + 1, 0);
    new_visit_stamp();
    int longest = 0;
    std::vector<int> depth(static_cast<size_t>(numnodesG) + 1, -1);
    std::function<int(int)> trunks_below = [&](int n) -> int {
      if (depth[n] >= 0) return depth[n];
      depth[n] = 0;
      int best = 0;
      for (CGRAPHEDGE *e : nodesG[n]->edges[1])
        if (e->weight >= 0 && nodesG[e->to]->subnet) best = std::max(best, trunks_below(e->to));
      return depth[n] = best + 1;
    };
    for (int i = 1; i <= numnodesG; i++)
      if (nodesG[i]->subnet) longest = std::max(longest, trunks_below(i));
    // The rows' separation: the two fixed nodes without geometry.
    std::vector<std::pair<CGRAPHEDGE *, double>> held;
    for (int i = 3; i <= numnodesG; i++) {
      CGRAPHNODE *n = nodesG[i];
      if ((n->kind != NODE_FIX_TOP && n->kind != NODE_FIX_BOTTOM) || n->fixed) continue;
      for (int t : {1, 2})
        for (CGRAPHEDGE *e : n->edges[t]) {
          held.emplace_back(e, e->weight);
          for (CGRAPHEDGE *b : nodesG[e->to]->edges[t == 1 ? 2 : 1])
            if (b->to == i) held.emplace_back(b, b->weight);
        }
    }
    for (auto &h : held) h.first->weight = -1;
    graph_cost();
    double height = nodesG[bottom_nodeG]->anc_w, first = 0, last = 0;
    int guard = numnodesG + 1;
    for (int p = top_nodeG, n = nodesG[top_nodeG]->dec_pred; n > 0 && guard-- > 0; p = n, n = nodesG[n]->dec_pred) {
      CGRAPHEDGE *e = find_edge(nodesG[p], 1, n);
      if (p == top_nodeG) first = e ? e->weight : 0;
      if (n == bottom_nodeG) {
        last = e ? e->weight : 0;
        break;
      }
    }
    for (auto &h : held) h.first->weight = h.second;
    graph_cost();
    std::ostringstream out;
    out.precision(15);
    out << "vcg_trunks " << longest << " height " << height << " first " << first << " last " << last << " width "
        << width;
    RouterTech *t = router_tech();
    for (int h = 1; h <= t->nhorizontal; h++) {
      double sum = 0, best = 0, at = -kChannelFar;
      for (const DensityEvent &e : density_events(regionLG, regionRG, t->horizontal_layers[h])) {
        if (e.node <= 0) continue;
        if (std::fabs(e.x - at) >= kChannelEqual) best = std::max(best, sum), at = e.x;
        sum += e.delta;
      }
      out << " trunk_density_" << router_layer_name(t->horizontal_layers[h]) << " " << std::max(best, sum) / width;
    }
    answer(interp, out.str());
    return TCL_OK;
  }
  if (what == "failone") {
    // Subnet 1's first pin held on M1, where no vertical layer is: no layer
    // triple fits it.
    SUBNET *s = subnetsG[1];
    s->state[0] = 0;
    s->a->layer = 1;
    s->a->cflags |= PINC_LAYER_FIXED;
    layer_assignment(s, 0);
    int assigned = 0;
    for (int i = 1; i <= numsubnetsG; i++) assigned += subnetsG[i]->state[0] != 0;
    answer(interp, "maze " + std::to_string((nodesG[s->node]->flags[1] & NB_MAZE) != 0) + " assigned " +
                       std::to_string(assigned) + "/" + std::to_string(numsubnetsG));
    return TCL_OK;
  }
  if (what == "outside" && argc == 6) {
    // Shapes of every layer not inside the box (user units).
    YRECT box{Yscale_in(atof(argv[2])), Yscale_in(atof(argv[3])), Yscale_in(atof(argv[4])), Yscale_in(atof(argv[5]))};
    YRECT all{-kChannelFar, -kChannelFar, kChannelFar, kChannelFar};
    int n = 0;
    for (int L = 1; L <= router_tech()->nlayers; L++)
      for (YTILE *t = Ytile_enumerate(rtilesG[L], &all, nullptr); t; t = Ytile_enumerate(rtilesG[L], &all, t)) {
        YRECT r;
        Ytile_rect_orient(rtilesG[L], t, &r);
        n += t->data && (r.x1 < box.x1 || r.y1 < box.y1 || r.x2 > box.x2 || r.y2 > box.y2);
      }
    answer(interp, std::to_string(n));
    return TCL_OK;
  }
  if ((what == "padripup" || what == "pseudopins") && argc == 4) {
    // The pad nets ripped up around a track spanning the columns x1 x2
    // (user units): each net's routed tiles left of the track, right of
    // it, below the lower row and above the upper row, before and after;
    // with "pseudopins" after the pseudo pins of the pad pins are made.
    YRECT t{}, b{};
    top_row_position(&t.x1, &t.y1, &t.x2, &t.y2);
    bot_row_position(&b.x1, &b.y1, &b.x2, &b.y2);
    const double F = kChannelFar, x1 = Yscale_in(atof(argv[2])), x2 = Yscale_in(atof(argv[3]));
    YRECT areas[4] = {{-F, -F, x1, F}, {x2, -F, F, F}, {-F, -F, F, b.y1}, {-F, t.y2, F, F}};
    auto counts = [&] {
      std::string out;
      for (YRECT &a : areas) {
        int n = 0;
        for (int L = 1; L <= router_tech()->nrouting; L++)
          for (YTILE *x = Ytile_enumerate(rtilesG[L], &a, nullptr); x; x = Ytile_enumerate(rtilesG[L], &a, x))
            if (auto *d = static_cast<TILEDATA *>(x->data); d && d->net > 0 && (d->flags & TD_ROUTING) && !(d->flags & TD_PIN)) n++;
        out += " " + std::to_string(n);
      }
      return out;
    };
    std::string out = "before" + counts();
    if (what == "padripup")
      ripup_pad_nets({x1, b.y2, x2, t.y1});
    else
      add_pseudo_pins();
    answer(interp, out + " after" + counts());
    return TCL_OK;
  }
  if (what == "routing") {
    // Metal and via tiles of nets over the two rows and the channel.
    YRECT t{}, b{};
    top_row_position(&t.x1, &t.y1, &t.x2, &t.y2);
    bot_row_position(&b.x1, &b.y1, &b.x2, &b.y2);
    YRECT chan{std::min(t.x1, b.x1), b.y1, std::max(t.x2, b.x2), t.y2};
    int metal = 0, via = 0;
    for (int L = 1; L <= router_tech()->nrouting; L++)
      for (YTILE *x = Ytile_enumerate(rtilesG[L], &chan, nullptr); x; x = Ytile_enumerate(rtilesG[L], &chan, x))
        if (auto *d = static_cast<TILEDATA *>(x->data); d && d->net > 0) {
          metal += d->flags == TD_METAL;
          via += (d->flags & TD_VIA) != 0;
        }
    answer(interp, "metal " + std::to_string(metal) + " via " + std::to_string(via));
    return TCL_OK;
  }
  if (what == "rowshapes") {
    // What the rows hold besides routing: the area of the obstacles over
    // each row (the upper first) per routing layer (user units), the number
    // of the cut layers' keepouts whose middle is off both rows' centre
    // lines, and of the wide-wire records that no wire of their net holds.
    YRECT rows[2]{};
    top_row_position(&rows[0].x1, &rows[0].y1, &rows[0].x2, &rows[0].y2);
    bot_row_position(&rows[1].x1, &rows[1].y1, &rows[1].x2, &rows[1].y2);
    std::string out = "obstacles";
    for (YRECT &row : rows)
      for (int L = 1; L <= router_tech()->nrouting; L++) {
        double area = 0;
        for (YTILE *x = Ytile_enumerate(rtilesG[L], &row, nullptr); x; x = Ytile_enumerate(rtilesG[L], &row, x))
          if (auto *d = static_cast<TILEDATA *>(x->data); d && (d->flags & TD_OBS)) {
            YRECT r;
            Ytile_rect_orient(rtilesG[L], x, &r);
            area += (std::min(r.x2, row.x2) - std::max(r.x1, row.x1)) * (std::min(r.y2, row.y2) - std::max(r.y1, row.y1));
          }
        char a[32];
        snprintf(a, sizeof a, " %.2f", area / (Yscale_in(1.0) * Yscale_in(1.0)));
        out += a;
      }
    int off = 0;
    for (KEEPIN *k = keepinsG; k; k = k->next) {
      if (k->layer <= router_tech()->nrouting || k->shape != KEEPIN_KEEPOUT || !k->outline) continue;
      double lo = kChannelFar, hi = -kChannelFar;
      for (int v = 1; v <= k->outline->n; v++) lo = std::min(lo, k->outline->y[v]), hi = std::max(hi, k->outline->y[v]);
      const double mid = (lo + hi) / 2;
      off += std::fabs(mid - (rows[0].y1 + rows[0].y2) / 2) > kChannelEqual &&
             std::fabs(mid - (rows[1].y1 + rows[1].y2) / 2) > kChannelEqual;
    }
    // Wide-wire records whose rectangle holds no tile of their net: left
    // behind where a wire was before it moved.
    int stale = 0;
    for (int L = 1; fatG && fatG->wires && L <= router_tech()->nrouting; L++) {
      YRECT all{-kChannelFar, -kChannelFar, kChannelFar, kChannelFar};
      for (void *v = fatG->wires[L] ? Yquadrect_enumerate(fatG->wires[L], &all, 1) : nullptr; v;
           v = Yquadrect_enumerate(fatG->wires[L], &all, 0)) {
        auto *e = static_cast<FatEntry *>(v);
        YRECT r = e->rect;
        bool held = false;
        for (YTILE *x = Ytile_enumerate(rtilesG[L], &r, nullptr); x && !held; x = Ytile_enumerate(rtilesG[L], &r, x))
          held = x->data && static_cast<TILEDATA *>(x->data)->net == e->data->net;
        stale += !held;
      }
    }
    answer(interp, out + " cut keepouts off the centre lines " + std::to_string(off) + " stale wide-wire records " +
                       std::to_string(stale));
    return TCL_OK;
  }
  if (what == "rowgap") {
    // The lowest lower edge of the cells above the cut line less the
    // highest upper edge of those below it.
    double top = kChannelFar, bottom = -kChannelFar;
    for (int i = 1; i <= numinstsG; i++) {
      YINST *inst = instarrayG[i];
      if (!inst->model || base_model_type(inst->model) > 64 || !real_instance(inst)) continue;
      double x1, y1, x2, y2;
      Ystructure_inst_boundary(inst, &x1, &y1, &x2, &y2);
      if (inst->y >= cut_lineG)
        top = std::min(top, y1);
      else
        bottom = std::max(bottom, y2);
    }
    char b[64];
    answer(interp, Yscale_out_string(b, top - bottom, 0));
    return TCL_OK;
  }
  if (what == "rowspacing" && argc == 4) {
    // The rows brought to the spacing (user units) about the cut line (user
    // units) by moving the upper row's cells.
    cut_lineG = Yscale_in(atof(argv[2]));
    check_prerouter_row_spacing(Yscale_in(atof(argv[3])), 1, 1);
    return channel_cmd(nullptr, interp, 2, std::vector<const char *>{"probe_channel", "rowgap"}.data());
  }
  if (what == "jogshort") {
    // The longest subnet drawn as a jog on its pins' layer across another net's
    // metal: the jog must not be drawn, its subnet goes to the maze router.
    SUBNET *s = subnetsG[1];
    for (int i = 2; i <= numsubnetsG; i++)
      if (std::fabs(subnetsG[i]->a->x - subnetsG[i]->b->x) > std::fabs(s->a->x - s->b->x)) s = subnetsG[i];
    int other = s->net == 1 ? 2 : 1;
    double y = node_position(s->node);
    int layer = s->a->x <= s->b->x ? s->a->layer : s->b->layer;
    if (layer < 1) layer = s->a->layer = s->b->layer = router_tech()->vertical_layers[1];
    const double d = Yscale_in(0.05);
    YRECT block{(s->a->x + s->b->x) / 2 - d, y - d, (s->a->x + s->b->x) / 2 + d, y + d};
    epstile_create(PLANE_REAL, layer, &block, other, TD_METAL);
    s->jog = 1;
    nodesG[s->node]->flags[1] &= ~NB_MAZE;
    ccg2tile_subnet(s);
    // Between the pins' verticals.
    const double lo = std::min(s->a->x, s->b->x), hi = std::max(s->a->x, s->b->x);
    YRECT wire{lo + (hi - lo) / 4, y - 1, hi - (hi - lo) / 4, y + 1};
    int own = 0;
    for (YTILE *t = Ytile_enumerate(rtilesG[layer], &wire, nullptr); t; t = Ytile_enumerate(rtilesG[layer], &wire, t))
      own += t->data && static_cast<TILEDATA *>(t->data)->net == s->net;
    answer(interp, "maze " + std::to_string((nodesG[s->node]->flags[1] & NB_MAZE) != 0) + " own " + std::to_string(own));
    return TCL_OK;
  }
  if (what == "zonecost") {
    read_zone_factors();
    zone_init(1);
    double sum = 0;
    for (int i = 3; i <= numnodesG; i++) sum += zone_node_cost(i);
    std::ostringstream out;
    out << zone_factor(1) << " " << zone_factor(2) << " " << zone_factor(3) << " " << zone_factor(4) << " cost " << sum;
    answer(interp, out.str());
    return TCL_OK;
  }
  if (what == "analyze") {
    GRAPHSTATE *g = graph_state_save();
    int made = analyze_graph(g);
    answer(interp, std::to_string(made) + " weights " + std::to_string(weight_mismatches()));
    return TCL_OK;
  }
  if (what == "prerouter") {
    answer(interp, std::to_string((rmodeG & RMODE_PREROUTE_CLEANUP) != 0));
    return TCL_OK;
  }
  return TCL_ERROR;
}

}  // namespace

extern "C" int Channelprobe_Init(Tcl_Interp *interp) {
  Tcl_CreateCommand(interp, "probe_channel", channel_cmd, nullptr, nullptr);
  return TCL_OK;
}
