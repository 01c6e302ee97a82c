// The parasitics view of the translator's window: the tile planes of the
// parasitic graph layer by layer and the RC graphs of the nets reported.
#include <algorithm>
#include <cmath>

#include "para_state.h"
#include "pictrel.h"
#include "sdf.h"
#include "structure.h"
#include "yrules.h"
#include "yscale.h"
#include "ytechno.h"

namespace {

// A redraw starts in draw_parasitics, which stores the caller's settings here, walks the planes
// the switches ask for and then draws the RC graphs of the displayed nets over them. The helpers
// read their layer, mode and switch choices through this pointer, so they may run only within that
// call. calc_parasitics_window needs no settings: it fits the window to the tiles of the display
// planes. Planes and graphs are taken as they stand.
const ParaDrawSettings *settingsS;

// A number outside 1..numnetsG has no net record to ask, so its tiles are shown; the range test
// has to come before the array access.
bool net_drawn(int net) { return !(net >= 1 && net <= numnetsG) || (netarrayG[net]->display & 0x4); }

void para_draw_tile(YTILE *tile) {
  const ParaTileData *d = para_data(tile);
  if (!net_drawn(d->net)) return;
  int mode = PARA_DRAW_BORDER;
  switch (d->kind) {
    case PARA_PORT: case PARA_ROUTING: case PARA_VIA: mode = settingsS->routing; break;
    case PARA_CONNECTION: case PARA_LANDING: mode = settingsS->keepouts; break;
    case PARA_PIN: case PARA_CONDUCTOR: mode = settingsS->ports; break;
    default: break;
  }
  if (mode == PARA_DRAW_OFF) return;
  // Fill and border colour belong to the shared drawing state, so both are saved here and put back
  // after the rectangle.
  const int fill = ICget_rect_fill(), border = ICget_border_color();
  ICrect_fill(mode != PARA_DRAW_OUTLINE);
  if (mode != PARA_DRAW_BORDER) ICborder_color(0);
  const YRECT r = para_rect(tile);
  _ICdrawRect(r.x1, r.y1, r.x2, r.y2, static_cast<int>(Yreadpar_layer_gc(d->layer)), nullptr);
  ICrect_fill(fill);
  ICborder_color(border);
}

void para_draw_planes(int kind, const double *area) {
  YRECT all{-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX};
  // Without an area the whole plane is enumerated.
  YRECT shown = area ? YRECT{area[0], area[1], area[2], area[3]} : all;
  for (int layer = 1; layer <= parasiticsG->layers; layer++) {
    if (!settingsS->layer_state(layer)) continue;
    YTILEPLANE *plane = para_plane(kind, layer);
    for (YTILE *t = Ytile_enumerate(plane, &shown, nullptr); t; t = Ytile_enumerate(plane, &shown, t))
      if (t->data) para_draw_tile(t);
  }
}

void para_draw_graph(const ParaGraph &g) {
  const double scale = parasiticsG->scale;
  for (const ParaNode &n : g.nodes) {
    if (!settingsS->layer_state(n.layer)) continue;
    const int index = techG && n.layer <= techG->num_layers ? techG->index_of_layer[n.layer] : 0;
    const double half = index >= 1 && index <= techG->num_routing ? techG->half_width[index] : 0;
    // The marker's half side is a quarter of the wire's half width in plane units: a half width of
    // 0.5 at scale 100 gives 12.5, cut to 12.
    const double f = std::trunc(half * 0.25 * scale), x = std::trunc(n.x), y = std::trunc(n.y);
    _ICdrawRect(x - f, y - f, x + f, y + f, static_cast<int>(Yreadpar_layer_gc(n.layer)), nullptr);
    if (n.type == PARA_NODE_PIN) {
      _ICdrawLine(x - f, y - f, x + f, y + f, 1, nullptr);
      _ICdrawLine(x - f, y + f, x + f, y - f, 1, nullptr);
    } else if (n.type == PARA_NODE_CONNECTION) {
      _ICdrawLine(x - f, y - f, x + f, y + f, 1, nullptr);
    }
  }
  for (const ParaEdge &e : g.edges) {
    if ((settingsS->switches & PARA_SHOW_USED_EDGES) && !e.used) continue;
    const ParaNode &a = g.nodes[e.a], &b = g.nodes[e.b];
    // Only an edge within one layer follows the layer switch; one that joins two layers is drawn
    // even when both are hidden.
    if (a.layer == b.layer && !settingsS->layer_state(a.layer)) continue;
    const int colour = ICget_border_color();
    const int previous = e.has_tile ? ICcolor_line_width(colour, 5) : 0;
    _ICdrawLine(std::trunc(a.x), std::trunc(a.y), std::trunc(b.x), std::trunc(b.y), colour, nullptr);
    if (e.has_tile) ICcolor_line_width(colour, previous);
  }
}

}  // namespace

void calc_parasitics_window() {
  if (!parasiticsG) return;
  // The bounds start inside out, so if no tile is found x1 stays above x2 and the window is left
  // as it was.
  double x1 = YTILE_MAX, y1 = YTILE_MAX, x2 = -YTILE_MAX, y2 = -YTILE_MAX;
  YRECT all{-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX};
  for (int layer = 1; layer <= parasiticsG->layers; layer++) {
    YTILEPLANE *plane = para_plane(PARA_DISPLAY, layer);
    for (YTILE *t = Ytile_enumerate(plane, &all, nullptr); t; t = Ytile_enumerate(plane, &all, t)) {
      if (!t->data) continue;
      const YRECT r = para_rect(t);
      x1 = std::min(x1, r.x1), y1 = std::min(y1, r.y1), x2 = std::max(x2, r.x2), y2 = std::max(y2, r.y2);
    }
  }
  if (x1 > x2) return;
  // The margin is a tenth of the longer side, on all four sides: 5000 by 2000 gives 500.
  const double s = std::trunc(std::max(x2 - x1, y2 - y1)), m = std::trunc(s * 0.1);
  ICsetwindow(x1 - m, y1 - m, x2 + m, y2 + m, Yscale_get() * parasiticsG->scale, Yscale_power());
}

void draw_parasitics(const ParaDrawSettings &settings, const double *area) {
  if (!parasiticsG) return;
  settingsS = &settings;
  if (settings.switches & PARA_SHOW_DISPLAY) para_draw_planes(PARA_DISPLAY, area);
  if (settings.switches & PARA_SHOW_WORK) para_draw_planes(PARA_WORK, area);
  if (settings.switches & PARA_SHOW_GRAPH) para_draw_planes(PARA_GRAPH, area);
  if (settings.switches & PARA_SHOW_RC_GRAPHS)
    for (int net = 1; net <= numnetsG && net < static_cast<int>(parasiticsG->graphs.size()); net++)
      if ((netarrayG[net]->display & 0x4) && parasiticsG->graphs[net]) para_draw_graph(*parasiticsG->graphs[net]);
  // The settings belong to the caller, so the pointer must not outlast this call.
  settingsS = nullptr;
}
