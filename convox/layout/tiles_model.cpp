// Tiles from the design: the ports and keepouts of one placed model
// version, or the ports of every placed instance.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "layout.h"
#include "rules.h"
#include "ybuster.h"
#include "ymessage.h"
#include "yscale.h"
#include "ytrans.h"

namespace {

// A polygon's rectangles turned by an orientation code about the model's
// origin, before the move to an instance's place, and the one-unit offsets
// the orientation's mirror flags add.  The cut depends on the orientation
// only: every instance of a model in one orientation moves the same
// rectangles, so a build cuts each port polygon once per orientation used.
struct TurnedCut {
  std::vector<YRECT> rects;
  double dx, dy;
};
// By the polygon's x vector (owned by its model) and the orientation code.
using CutStore = std::map<std::pair<const double *, int>, TurnedCut>;

// The cut of the polygon (1-based point vectors) turned by orient; null when
// the cutter refuses it (it has reported why, naming the context that
// context() answers: only a polygon cut for the first time needs it).
template <typename Context>
const TurnedCut *turned_cut(CutStore &cuts, const double *px, const double *py, int n, int orient, Context context) {
  if (orient < 1 || orient > 7) orient = 0;
  auto found = cuts.find({px, orient});
  if (found != cuts.end()) return &found->second;
  TurnedCut cut;
  Ybuster_init();
  for (int i = 1; i <= n; ++i) {
    double x, y;
    Ytrans_point(px[i], py[i], orient, &x, &y);
    Ybuster_addpt(x, y);
  }
  cut.dx = Ytrans_xflagG ? 1 : 0;
  cut.dy = Ytrans_yflagG ? 1 : 0;
  Ybuster_reorder();
  if (!Ybuster_verify(context().c_str())) return nullptr;
  while (YBUSTBOX *box = Ybuster()) {
    YRECT r = {box->pt[1].x, box->pt[1].y, box->pt[4].x, box->pt[2].y};
    if (r.x1 != r.x2 && r.y1 != r.y2) cut.rects.push_back(r);
  }
  return &cuts.emplace(std::make_pair(px, orient), std::move(cut)).first->second;
}

// A model-relative rectangle turned about the origin and moved.
YRECT place_rect(const YRECT &r, double x, double y, int orient) {
  YRECT p = r;
  Ytranslatef2(&p.x1, &p.y1, &p.x2, &p.y2, orient);
  return {p.x1 + x, p.y1 + y, p.x2 + x, p.y2 + y};
}

// Cuts a placed polygon (1-based point vectors) into tiles; 0 when the cutter
// refuses it (it has reported why, naming the context).  The offsets are
// added as one sum, as the placed points always were.
template <typename Context>
int polygon_tiles(CutStore &cuts, const double *px, const double *py, int n, double x, double y, int orient,
                  int layer, void *owner, int kind, Context context) {
  const TurnedCut *cut = turned_cut(cuts, px, py, n, orient, context);
  if (!cut) return 0;
  const double ox = x + cut->dx, oy = y + cut->dy;
  for (const YRECT &t : cut->rects) {
    YRECT r = {t.x1 + ox, t.y1 + oy, t.x2 + ox, t.y2 + oy};
    epstile_create(layer, &r, owner, kind, &offgrid_messages);
  }
  return 1;
}

void convert_port(CutStore &cuts, YMPIN *pin, YPORT *port, double x, double y, int orient, int conductor) {
  int kind = port->conductor || conductor ? TILE_CONDUCTOR : TILE_PORT;
  auto context = [pin, port] {
    return std::string(" (pin:") + (pin->name ? pin->name : "") + " port:" + (port->name ? port->name : "") + ") ";
  };
  if (port->numpts < 4)
    Ymessage_print2(YMSG_ERROR, "convert_port", "Contact Halcyra for this feature\n");
  else if (!polygon_tiles(cuts, port->x, port->y, port->numpts, x, y, orient, port->layer, port, kind,
                                context))
    return;
  for (YPGEOM *g = port->pgeom; g; g = g->next) {
    if (g->kind == 1) {
      for (int i = 1; i <= g->count; ++i) {
        YRECT r = place_rect(g->rect[i], x, y, orient);
        epstile_create(g->layer, &r, port, kind, &offgrid_messages);
      }
    } else if (g->count >= 4 &&
               !polygon_tiles(cuts, g->x, g->y, g->count, x, y, orient, g->layer, port, kind, context)) {
      return;
    }
  }
}

void convert_keepout(CutStore &cuts, YKEEPOUT *keepout, double x, double y, int orient) {
  int kind = keepout->flags & YKEEPOUT_WIRE ? TILE_METAL : TILE_KEEPOUT;
  if (keepout->flags & YKEEPOUT_POLYGON) {
    auto context = [keepout] { return " (keepout on layer:" + std::to_string(keepout->layer) + ") "; };
    polygon_tiles(cuts, keepout->poly->x, keepout->poly->y, keepout->poly->count, x, y, orient, keepout->layer,
                  keepout, kind, context);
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
  CutStore cuts;
  if (!model) {
    // The array as it was last built: instances added since have no entry yet.
    int count = numinstsG < instarray_countG ? numinstsG : instarray_countG;
    for (int i = 1; i <= count; ++i) {
      YINST *inst = instarrayG[i];
      if (!inst || !inst->model) continue;
      for (YMPIN *pin = inst->model->pins; pin; pin = pin->next)
        for (YPORT *port = pin->ports; port; port = port->next)
          convert_port(cuts, pin, port, inst->x, inst->y, inst->orient, conductor);
    }
    return;
  }
  for (YMPIN *pin = model->pins; pin; pin = pin->next)
    for (YPORT *port = pin->ports; port; port = port->next) convert_port(cuts, pin, port, x, y, orient, conductor);
  if (keepouts)
    for (YKEEPOUT *k = model->keepouts; k; k = k->next) convert_keepout(cuts, k, x, y, orient);
}

void convert_to_exact_tiledata(YMODEL *model, int conductor, int keepouts) {
  double epsilon = Yscale_epsilon_modifier(0);
  Yscale_epsilon_modifier(1.0 / 100);
  convert_to_tiledata(model, conductor, 0, 0, 0, keepouts);
  Yscale_epsilon_modifier(epsilon);
}
