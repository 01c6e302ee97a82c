// A probe the grid tests and the grid benchmark load into a running router
// after `icgrid create`: the grid of a routing layer, the marks of its
// points, the via bloat the port marking uses, and the grid's size in
// points and bytes.  Lengths in microns.  Its symbols come from the router.
//   probe_grid layer L         -> "XO XS COLS YO YS ROWS"
//   probe_grid marks L FILE    -> writes "O row col" / "P row col" lines
//   probe_grid tiles L X1 Y1 X2 Y2 -> the real plane's tiles there
//   probe_grid bloat L         -> "GX GY SX SY": the via bloat with spacing, and the spacing
//   probe_grid size            -> "POINTS BYTES"
//   probe_grid connect         -> "connections C found F failed X vias V expansions E":
//                                 every connection of every net searched once
//                                 in net order (pin k + 1 from pins 1..k and
//                                 the routing so far), each path written into
//                                 the grid before the next, nothing ripped up
//   probe_grid connect FILE ?FIRST LAST? -> the same, for the nets FIRST..LAST,
//                                 each connection's path written to FILE as
//                                 "net k expansions: layer,row,col ..." ("-"
//                                 when none)
//   probe_grid convert         -> the grid's routing made routing tiles
//   probe_grid open            -> the nets the real planes leave open
//   probe_grid touching        -> "A/B" for nets whose tiles touch, one of them routing
#include <tcl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>

#include "driver.h"
#include "maze.h"
#include "search.h"
#include "yscale.h"

namespace {

void answer(Tcl_Interp *interp, const std::string &text) {
  Tcl_SetResult(interp, const_cast<char *>(text.c_str()), TCL_VOLATILE);
}

int routing_layer(const char *name) {
  for (int l = 1; l <= router_tech()->nrouting; l++)
    if (std::string(router_layer_name(l)) == name) return l;
  return 0;
}

// The objects of one pin: the grid points on its routing-layer tiles, and
// the tiles themselves as rectangles of the real planes (marked as without
// access when none of the points lies on or above the first vertical layer).
void pin_objects(RouterGpin *pin, ROUTEREQ *r, std::vector<void *> *objects) {
  std::vector<void *> mine;
  bool access = false;
  for (int i = 1; i <= pin->ntiles; i++) {
    PinTile &t = pin->tiles[i];
    int layer = t.data ? t.data->layer : 0;
    if (layer < 1 || layer > router_tech()->nrouting || !rgridMaxRows(layer)) continue;
    UGRL lo = rgrl2ugrl_op({layer, t.rect.x1, t.rect.y1}, 1), hi = rgrl2ugrl_op({layer, t.rect.x2, t.rect.y2}, 2);
    for (int row = lo.row; row <= hi.row; row++)
      for (int c = lo.col; c <= hi.col; c++) {
        UGRL u{layer, row, c};
        if (RGRIDPOINT *p = rgridExists(&u)) {
          mine.push_back(p);
          r->objects[p] = GR_OBJ_POINT;
          access |= layer >= ginfoG->first_vertical;
        }
      }
    mine.push_back(&t.rect);
    r->objects[&t.rect] = static_cast<unsigned>(layer) | GR_OBJ_REAL;
  }
  for (void *o : mine) {
    if (!access && (r->objects[o] & GR_OBJ_MASK) != GR_OBJ_POINT) r->objects[o] |= GR_OBJ_NO_ACCESS;
    objects->push_back(o);
  }
}

std::string connect_all(FILE *dump, int first, int last) {
  long connections = 0, found = 0, vias = 0, expansions = 0;
  for (int net = std::max(first, 1); net <= std::min(last, numnetsG); net++) {
    if (rnet(net)->npins < 2) continue;
    std::vector<RouterGpin *> pins;
    for (YGPIN *p = netarrayG[net]->pins; p; p = p->netnext) pins.push_back(rpin(p));
    std::vector<RGRIDPOINT *> routed;  // the net's points written so far
    for (size_t k = 1; k < pins.size(); k++) {
      ROUTEREQ r;
      r.net = net;
      for (size_t i = 0; i < k; i++) pin_objects(pins[i], &r, &r.sources);
      for (RGRIDPOINT *p : routed) {
        r.sources.push_back(p);
        r.objects[p] = GR_OBJ_POINT;
      }
      pin_objects(pins[k], &r, &r.targets);
      connections++;
      RPATH *path = subnetRoute(&r, 0, 0, nullptr, nullptr, nullptr);
      expansions += r.state.expansions;
      if (dump) fprintf(dump, "%d %zu %d:%s", net, k, r.state.expansions, path ? "" : " -\n");
      if (!path) continue;
      found++;
      pathSetBits(path, &r);
      for (RPATHNODE *n = path->first; n; n = n->next) {
        routed.push_back(n->point);
        if (n->next && n->next->loc.layer != n->loc.layer) vias++;
        if (dump) fprintf(dump, " %d,%d,%d", n->loc.layer, n->loc.row, n->loc.col);
      }
      if (dump) fputc('\n', dump);
      pathFree(path, 0);
    }
  }
  return "connections " + std::to_string(connections) + " found " + std::to_string(found) + " failed " +
         std::to_string(connections - found) + " vias " + std::to_string(vias) + " expansions " +
         std::to_string(expansions);
}

int grid_cmd(ClientData, Tcl_Interp *interp, int argc, const char *argv[]) {
  if (argc < 2 || !ginfoG) return TCL_ERROR;
  std::string what = argv[1];
  double um = Yscale_in(1.0);
  std::ostringstream out;
  out.precision(10);
  if (what == "connect") {
    FILE *dump = argc > 2 ? fopen(argv[2], "w") : nullptr;
    if (argc > 2 && !dump) return TCL_ERROR;
    answer(interp, connect_all(dump, argc > 4 ? atoi(argv[3]) : 1, argc > 4 ? atoi(argv[4]) : numnetsG));
    if (dump) fclose(dump);
    return TCL_OK;
  }
  if (what == "convert") {
    grPathConvertRouting();
    return TCL_OK;
  }
  if (what == "touching") {
    // The pairs of nets whose metal, vias or pins touch in the real planes,
    // where one of the two is the grid's routing (metal or via).
    std::set<std::pair<int, int>> pairs;
    for (int l = 1; l <= router_tech()->nlayers; l++) {
      YTILEPLANE *plane = rtilesG[l];
      YRECT all{-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX};
      for (YTILE *t = Ytile_enumerate(plane, &all, nullptr); t; t = Ytile_enumerate(plane, &all, t)) {
        auto *d = static_cast<TILEDATA *>(t->data);
        if (!d || d->net < 1 || !(d->flags & (TD_METAL | TD_VIA)) || (d->flags & TD_PIN)) continue;
        YRECT r;
        Ytile_rect_orient(plane, t, &r);
        YRECT near{r.x1 - 0.001, r.y1 - 0.001, r.x2 + 0.001, r.y2 + 0.001};
        for (YTILE *o = Ytile_enumerate(plane, &near, nullptr); o; o = Ytile_enumerate(plane, &near, o)) {
          auto *e = static_cast<TILEDATA *>(o->data);
          if (e && e->net >= 1 && e->net != d->net && (e->flags & (TD_METAL | TD_VIA | TD_PIN)))
            pairs.emplace(std::min(d->net, e->net), std::max(d->net, e->net));
        }
      }
    }
    for (auto [a, b] : pairs) out << netarrayG[a]->name << '/' << netarrayG[b]->name << ' ';
    answer(interp, out.str());
    return TCL_OK;
  }
  if (what == "open") {
    // The nets whose pins the real planes do not join into one group.
    for (int net = 1; net <= numnetsG; net++)
      if (rnet(net)->npins >= 2 && net_unconnected_pins(net, 0) > 0) out << netarrayG[net]->name << ' ';
    answer(interp, out.str());
    return TCL_OK;
  }
  if (what == "netmarks") {
    // Every net's count of grid entries.
    for (int net = 1; net <= numnetsG; net++) out << netarrayG[net]->name << ' ' << rgridCountMarks(&net) << ' ';
    answer(interp, out.str());
    return TCL_OK;
  }
  if (what == "size") {
    double points = 0;
    for (int l = 1; l <= router_tech()->nrouting; l++) points += rgridG[l]->count;
    out << points << ' ' << rgridBytes();
    answer(interp, out.str());
    return TCL_OK;
  }
  int layer = argc > 2 ? routing_layer(argv[2]) : 0;
  if (!layer) return TCL_ERROR;
  const YGRID *g = layer_grid(layer);
  if (what == "layer") {
    out << g->xoffset / um << ' ' << g->xpitch / um << ' ' << rgridMaxCols(layer) << ' ' << g->yoffset / um << ' '
        << g->ypitch / um << ' ' << rgridMaxRows(layer);
  } else if (what == "bloat") {
    double x, y, vx, vy;
    grLayerBloat(layer, &x, &y, 1);
    grLayerBloat(layer, &vx, &vy, 0);
    out << x / um << ' ' << y / um << ' ' << (x - vx) / um << ' ' << (y - vy) / um;
  } else if (what == "tiles" && argc > 6) {
    // The tiles of the layer's real plane in a window (microns): "x1 y1 x2 y2 net flags" lines.
    YRECT area{atof(argv[3]) * um, atof(argv[4]) * um, atof(argv[5]) * um, atof(argv[6]) * um};
    for (YTILE *t = Ytile_enumerate(rtilesG[layer], &area, nullptr); t; t = Ytile_enumerate(rtilesG[layer], &area, t)) {
      auto *d = static_cast<TILEDATA *>(t->data);
      if (!d) continue;
      YRECT r;
      Ytile_rect_orient(rtilesG[layer], t, &r);
      out << r.x1 / um << ' ' << r.y1 / um << ' ' << r.x2 / um << ' ' << r.y2 / um << ' ' << d->net << " 0x" << std::hex
          << d->flags << std::dec << '\n';
    }
  } else if (what == "marks" && argc > 3) {
    FILE *f = fopen(argv[3], "w");
    if (!f) return TCL_ERROR;
    for (unsigned bit : {GRID_OBSTACLE, GRID_PIN_AREA})
      for (int r = 1; r <= rgridMaxRows(layer); r++)
        for (int c = 1; c <= rgridMaxCols(layer); c++) {
          UGRL u{layer, r, c};
          if (rgridGetGrid(&u)->flags & bit) fprintf(f, "%s %d %d\n", bit == GRID_OBSTACLE ? "O" : "P", r, c);
        }
    fclose(f);
  } else {
    return TCL_ERROR;
  }
  answer(interp, out.str());
  return TCL_OK;
}

}  // namespace

extern "C" int Gridprobe_Init(Tcl_Interp *interp) {
  Tcl_CreateCommand(interp, "probe_grid", grid_cmd, nullptr, nullptr);
  return TCL_OK;
}
