// Tiles from the design: the ports and keepouts of one placed model
// version, or the ports of every placed instance.
#include <cstdio>

#include "layout.h"
#include "rules.h"
#include "ybuster.h"
#include "ymessage.h"
#include "yscale.h"
#include "ytrans.h"

namespace {

// A model-relative point placed at (x, y) with orientation code orient; the
// transform's mirror flags add one unit to the coordinate they name.
YPOINT place_point(double px, double py, double x, double y, int orient) {
  YPOINT p;
  if (orient < 1 || orient > 7) orient = 0;
  Ytrans_point(px, py, orient, &p.x, &p.y);
  p.x += x + (Ytrans_xflagG ? 1 : 0);
  p.y += y + (Ytrans_yflagG ? 1 : 0);
  return p;
}

// A model-relative rectangle turned about the origin and moved.
YRECT place_rect(const YRECT &r, double x, double y, int orient) {
  YRECT p = r;
  Ytranslatef2(&p.x1, &p.y1, &p.x2, &p.y2, orient);
  return {p.x1 + x, p.y1 + y, p.x2 + x, p.y2 + y};
}

// Cuts a placed polygon (1-based point vectors) into tiles; 0 when the cutter
// refuses it (it has reported why, naming the context).
int polygon_tiles(const double *px, const double *py, int n, double x, double y, int orient, int layer, void *owner,
                  int kind, const char *context) {
  Ybuster_init();
  for (int i = 1; i <= n; ++i) {
    YPOINT p = place_point(px[i], py[i], x, y, orient);
    Ybuster_addpt(p.x, p.y);
  }
  Ybuster_reorder();
  if (!Ybuster_verify(context)) return 0;
  while (YBUSTBOX *box = Ybuster()) {
    YRECT r = {box->pt[1].x, box->pt[1].y, box->pt[4].x, box->pt[2].y};
    if (r.x1 == r.x2 || r.y1 == r.y2) continue;
    epstile_create(layer, &r, owner, kind, &offgrid_messages);
  }
  return 1;
}

void convert_port(YMPIN *pin, YPORT *port, double x, double y, int orient, int conductor) {
  int kind = port->conductor || conductor ? TILE_CONDUCTOR : TILE_PORT;
  char context[1024];
  snprintf(context, sizeof context, " (pin:%s port:%s) ", pin->name ? pin->name : "", port->name ? port->name : "");
  if (port->numpts < 4)
    Ymessage_print2(YMSG_ERROR, "convert_port", "Contact Halcyra for this feature\n");
  else if (!polygon_tiles(port->x, port->y, port->numpts, x, y, orient, port->layer, port, kind, context))
    return;
  for (YPGEOM *g = port->pgeom; g; g = g->next) {
    if (g->kind == 1) {
      for (int i = 1; i <= g->count; ++i) {
        YRECT r = place_rect(g->rect[i], x, y, orient);
        epstile_create(g->layer, &r, port, kind, &offgrid_messages);
      }
    } else if (g->count >= 4 && !polygon_tiles(g->x, g->y, g->count, x, y, orient, g->layer, port, kind, context)) {
      return;
    }
  }
}

void convert_keepout(YKEEPOUT *keepout, double x, double y, int orient) {
  int kind = keepout->flags & YKEEPOUT_WIRE ? TILE_METAL : TILE_KEEPOUT;
  if (keepout->flags & YKEEPOUT_POLYGON) {
    char context[64];
    snprintf(context, sizeof context, " (keepout on layer:%d) ", keepout->layer);
    polygon_tiles(keepout->poly->x, keepout->poly->y, keepout->poly->count, x, y, orient, keepout->layer, keepout,
                  kind, context);
  } else {
    YRECT r = place_rect(*keepout->rect, x, y, orient);
    epstile_create(keepout->layer, &r, keepout, kind, &offgrid_messages);
  }
}

}  // namespace

void convert_to_tiledata(YMODEL *model, int conductor, double x, double y, int orient, int keepouts) {
  int layers = Yreadpar_numlayers();
  if (layers < 1) return;
  tilesG = tile_database_new(layers, 0);
  if (!model) {
    // The array as it was last built: instances added since have no entry yet.
    int count = numinstsG < instarray_countG ? numinstsG : instarray_countG;
    for (int i = 1; i <= count; ++i) {
      YINST *inst = instarrayG[i];
      if (!inst || !inst->model) continue;
      for (YMPIN *pin = inst->model->pins; pin; pin = pin->next)
        for (YPORT *port = pin->ports; port; port = port->next)
          convert_port(pin, port, inst->x, inst->y, inst->orient, conductor);
    }
    return;
  }
  for (YMPIN *pin = model->pins; pin; pin = pin->next)
    for (YPORT *port = pin->ports; port; port = port->next) convert_port(pin, port, x, y, orient, conductor);
  if (keepouts)
    for (YKEEPOUT *k = model->keepouts; k; k = k->next) convert_keepout(k, x, y, orient);
}

void convert_to_exact_tiledata(YMODEL *model, int conductor, int keepouts) {
  double epsilon = Yscale_epsilon_modifier(0);
  Yscale_epsilon_modifier(1.0 / 100);
  convert_to_tiledata(model, conductor, 0, 0, 0, keepouts);
  Yscale_epsilon_modifier(epsilon);
}
