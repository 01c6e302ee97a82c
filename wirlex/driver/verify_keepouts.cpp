// Routing that enters an instance's keepouts: the keepouts are painted into
// the verification planes, the instances' pins cleared out of them, and
// every shape of the planes checked under what is left.
#include "input.h"
#include "planes.h"
#include "verify.h"
#include "ymessage.h"

namespace {

// Calls fn(tile, rectangle) for every tile with data of the plane over the area.
template <typename F>
void for_data_tiles(YTILEPLANE *plane, YRECT area, F fn) {
  for (YTILE *t = Ytile_enumerate(plane, &area, nullptr); t; t = Ytile_enumerate(plane, &area, t)) {
    if (!t->data) continue;
    YRECT r;
    Ytile_rect_orient(plane, t, &r);
    fn(t, r);
  }
}

void empty_scratch() {
  for (int l = 1; l <= router_tech()->nlayers; l++) {
    Ytile_empty(verify_planesG[l]);
    Ytile_empty(wiresG[l]);
  }
}

// Every placed instance's keepouts, its pins cut out again.
void paint_keepouts() {
  for (int i = 1; i <= numinstsG; i++) {
    YINST *inst = instarrayG[i];
    if (!inst || !inst->model) continue;
    rinst(inst)->index = i;
    add_keepouts(PLANE_VERIFY, inst, 1, 0);
  }
  for (int i = 1; i <= numinstsG; i++) {
    YINST *inst = instarrayG[i];
    if (!inst || !inst->model) continue;
    for (YGPIN *g = inst->pins; g; g = g->next) {
      RouterGpin *p = rpin(g);
      for (int k = 1; k <= p->ntiles; k++) {
        PinTile &t = p->tiles[k];
        if (t.data) epstile_create(PLANE_VERIFY, t.data->layer, &t.rect, 0, 0);
      }
    }
  }
}

}  // namespace

int verify_keepouts(YTILEPLANE **planes, drc_database *store, NetSet *nets) {
  empty_scratch();
  paint_keepouts();
  int found = 0;
  for (int l = 1; l <= router_tech()->nlayers; l++)
    for_data_tiles(verify_planesG[l], {-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX}, [&](YTILE *k, const YRECT &kr) {
      for_data_tiles(planes[l], kr, [&](YTILE *n, const YRECT &nr) {
        auto *d = static_cast<TILEDATA *>(n->data);
        if (d->flags == TD_KEEPIN || ((d->flags & TD_PIN) && !(emodeG & EMODE_PIN_ERRORS)) || n->data == k->data)
          return;
        found++;
        verify_add_net(nets, d->net);
        if (store) {
          RouterViolation *v = verify_new_violation(store, VIO_KEEPOUT);
          v->x1 = kr.x1, v->y1 = kr.y1, v->x2 = kr.x2, v->y2 = kr.y2;
          v->data1 = k->data, v->shape2 = nr, v->data2 = d, v->rlayer1 = v->rlayer2 = l;
          YRECT area;
          calc_error_area(&kr, &nr, &area);
          verify_store_add(store, &area, v);
        } else if (!nets) {
          Ymessage_print2(YMSG_ERROR, "verify_keepouts", "Keepout layer has been corrupted at (%s %s) (%s %s) on layer:%s\n",
                          verify_length(kr.x1).c_str(), verify_length(kr.y1).c_str(), verify_length(kr.x2).c_str(),
                          verify_length(kr.y2).c_str(), router_layer_name(l));
          std::string at = "\tOffending geometry at (" + verify_length(nr.x1) + " " + verify_length(nr.y1) + ") (" +
                           verify_length(nr.x2) + " " + verify_length(nr.y2) + ")";
          if (d->net)
            Ymessage_print2(YMSG_ERROR, nullptr, "%s net:%s (%d)\n", at.c_str(), full_netname(d->net), d->net);
          else
            Ymessage_print2(YMSG_ERROR, nullptr, "%s\n", at.c_str());
        }
      });
    });
  empty_scratch();
  return found;
}
