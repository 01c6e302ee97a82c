// The checks that read the instances' model shapes: routing that enters an
// instance's keepouts (the keepouts painted into the verification planes,
// the instances' pins cleared out of them), and routing that touches a pin
// no net uses.
#include <cstring>

#include "input.h"
#include "planes.h"
#include "satime.h"
#include "verify.h"
#include "ymalloc.h"
#include "ymessage.h"

namespace {

// Corners at plus and minus YTILE_MAX make a window over the whole plane, which lets
// verify_keepouts walk a complete layer through for_data_tiles.
const YRECT kAll{-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX};
constexpr int kFeedPin = 8;

// Calls fn(tile, rectangle) for every tile with data of the plane over the area.
template <typename F>
void for_data_tiles(YTILEPLANE *plane, YRECT area, F fn) {
  // The walk continues from tile t, so t must still exist when fn returns. The callers here keep
  // to that by writing to other planes or to the store, not to the plane being walked.
  for (YTILE *t = Ytile_enumerate(plane, &area, nullptr); t; t = Ytile_enumerate(plane, &area, t)) {
    if (!t->data) continue;
    YRECT r;
    Ytile_rect_orient(plane, t, &r);
    fn(t, r);
  }
}

// Both plane sets are globals. verify_keepouts calls this before painting, so that old tiles are
// not taken for keepouts, and again after its walk, so that its own do not stay behind. Layers
// count from 1.
void empty_scratch() {
  for (int l = 1; l <= router_tech()->nlayers; l++) {
    Ytile_empty(verify_planesG[l]);
    Ytile_empty(wiresG[l]);
  }
}

// The rectangles of a port placed on the instance, fn(rectangle, layer id);
// false when one of its polygons is invalid (reported, the rest still given).
template <typename F>
bool port_rects(YINST *inst, YMPIN *mpin, YPORT *port, F fn) {
  char context[512];
  // This text goes into bust_placed's reports. Missing version and port names become empty strings
  // because %s needs a real pointer, and snprintf cuts an overlong text at the buffer's end.
  snprintf(context, sizeof context, " (model:%s version:%s unused pin:%s port:%s) ", inst->model->name,
           inst->model->version_name ? inst->model->version_name : "", mpin->name, port->name ? port->name : "");
  bool valid = true;
  // A polygon needs three points. A port with fewer has no outline of its own and gives just the
  // shapes of its pgeom list.
  if (port->numpts >= 3)
    valid &= bust_placed(inst, port->x, port->y, port->numpts, context, [&](const YRECT &r) { fn(r, port->layer); });
  for (YPGEOM *g = port->pgeom; g; g = g->next) {
    if (g->kind == 1) {
      for (int i = 1; i <= g->count; i++) {
        double x1, y1, x2, y2;
        inst_point(inst, g->rect[i].x1, g->rect[i].y1, &x1, &y1);
        inst_point(inst, g->rect[i].x2, g->rect[i].y2, &x2, &y2);
        // Placing the instance can swap a rectangle's corners, so they are sorted again: placed
        // corners (10,0) and (0,5) become (0,0) to (10,5). The next line then drops rectangles
        // without width or height.
        YRECT r{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
        if (r.x2 > r.x1 && r.y2 > r.y1) fn(r, g->layer);
      }
    } else if (g->count >= 3) {
      valid &= bust_placed(inst, g->x, g->y, g->count, context, [&](const YRECT &r) { fn(r, g->layer); });
    }
  }
  return valid;
}

// Model shapes carry layer ids, the planes are indexed by router layer. An id outside 1 to nlayers
// gives 0, which the callers take as "no such layer" and skip.
int layer_index_of_id(int id) { return id >= 1 && id <= router_tech()->nlayers ? router_tech()->layer_index[id] : 0; }

bool skipped_instance(YINST *inst) { return !inst || !inst->model || (inst->flags2 & INST_PSEUDO); }

// The instances in order, each given its index, then the pin pseudo instance.
template <typename F>
void for_instances(F fn) {
  for (int i = 1; i <= numinstsG; i++) {
    YINST *inst = instarrayG[i];
    if (!inst) continue;
    // The index is written before the skip test, so pseudo instances and those without a model get
    // theirs too, although fn is not called for them.
    rinst(inst)->index = i;
    if (!skipped_instance(inst)) fn(inst);
  }
}

template <typename F>
void for_unused_mpins(YINST *inst, F fn) {
  // An instance without a tree has no unused pins. The calls pass no cursor, just 1 to start and 0
  // to go on, so fn must not begin another walk of the same tree.
  YRBTREE *tree = rinst(inst)->unused_pins;
  for (void *m = tree ? Yrbtree_enumerate(tree, 1) : nullptr; m; m = Yrbtree_enumerate(tree, 0))
    fn(static_cast<YMPIN *>(m));
}

// Keepouts and their wire halos into the verification planes, the pins of
// every instance cleared out of them.
void paint_keepouts() {
  auto keepouts = [](YINST *inst) { add_keepouts(PLANE_VERIFY, inst, 1, 0); };
  // All keepouts go in before the first pin is cleared. Painting and clearing instance by instance
  // would let a later neighbour's keepout cover a pin that was already cleared.
  for_instances(keepouts);
  if (YINST *pseudo = pin_pseudo_inst()) keepouts(pseudo);
  for_instances([&](YINST *inst) {
    for (YGPIN *g = inst->pins; g; g = g->next) {
      RouterGpin *p = rpin(g);
      for (int k = 1; k <= p->ntiles; k++) {
        PinTile &t = p->tiles[k];
        if (t.data) epstile_create(PLANE_VERIFY, t.data->layer, &t.rect, 0, 0);
      }
    }
    for_unused_mpins(inst, [&](YMPIN *mpin) {
      for (YPORT *port = mpin->ports; port; port = port->next) {
        // Cover ports and keepout ports are not cleared, so routing over them still meets the
        // keepout.
        if (port->cover || (port->flags & YPORT_KEEPOUT)) continue;
        port_rects(inst, mpin, port, [](YRECT r, int id) {
          int index = layer_index_of_id(id);
          if (index >= 1) epstile_create(PLANE_VERIFY, index, &r, 0, 0);
        });
      }
    });
  });
}

}  // namespace

// Builds the keepout planes afresh and walks them layer by layer. With check set, each keepout
// tile is compared with the tiles of planes under it, and the result counts the hits; with check 0
// the keepouts are copied into the real planes and the result is 0.
int verify_keepouts(YTILEPLANE **planes, drc_database *store, int check, NetSet *nets) {
  empty_scratch();
  paint_keepouts();
  int found = 0;
  for (int l = 1; l <= router_tech()->nlayers; l++)
    for_data_tiles(verify_planesG[l], kAll, [&](YTILE *k, const YRECT &kr) {
      if (!check) {
        auto *kd = static_cast<TILEDATA *>(k->data);
        YRECT r = kr;
        epstile_create(PLANE_REAL, l, &r, kd->net, kd->flags);
        return;
      }
      for_data_tiles(planes[l], kr, [&](YTILE *n, const YRECT &nr) {
        auto *d = static_cast<TILEDATA *>(n->data);
        // Three kinds of tile pass: those whose flags are exactly TD_KEEPIN, pin tiles while
        // EMODE_PIN_ERRORS is off, and tiles sharing the keepout's own data pointer.
        if (d->flags == TD_KEEPIN || ((d->flags & TD_PIN) && !(emodeG & EMODE_PIN_ERRORS)) || n->data == k->data)
          return;
        // Hits are counted per pair of tiles, so one wire tile that crosses two keepout tiles adds
        // 2.
        found++;
        verify_add_net(nets, d->net);
        if (store) {
          RouterViolation *v = verify_new_violation(store, VIO_KEEPOUT);
          v->x1 = kr.x1, v->y1 = kr.y1, v->x2 = kr.x2, v->y2 = kr.y2;
          v->data1 = k->data, v->shape2 = nr, v->data2 = d, v->rlayer1 = v->rlayer2 = l;
          YRECT area;
          calc_error_area(&kr, &nr, &area);
          // The violation is filed under the area calc_error_area makes from both shapes. Messages
          // are printed just when neither a store nor a net set was given.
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

namespace {

// The names of a short, one block that the store frees with the violation.
char *names_record(const char *instance, const char *pin, const char *port) {
  const size_t a = strlen(instance) + 1, b = strlen(pin) + 1, c = strlen(port) + 1;
  // The three strings lie right behind the struct, and the struct points at them, so one free
  // releases all. For "U1", "A" and "" they take 3 + 2 + 1 = 6 bytes.
  auto *block = static_cast<char *>(Ymalloc_malloc(static_cast<long>(sizeof(UnusedPinNames) + a + b + c)));
  char *text = block + sizeof(UnusedPinNames);
  memcpy(text, instance, a), memcpy(text + a, pin, b), memcpy(text + a + b, port, c);
  *reinterpret_cast<UnusedPinNames *>(block) = {text, text + a, text + a + b};
  return block;
}

// The routing over one rectangle of an unused pin; the number of shorts.
int verify_unused_pin(YTILEPLANE **planes, drc_database *store, NetSet *nets, const YRECT &pin, int layer,
                      YINST *inst, YMPIN *mpin, YPORT *port) {
  int shorts = 0;
  for_data_tiles(planes[layer], pin, [&](YTILE *n, const YRECT &nr) {
    auto *d = static_cast<TILEDATA *>(n->data);
    // The insulator test wants all of TD_INSULATOR's bits set, not just one. The range test on the
    // net also protects the netarrayG lookup below.
    if ( (d->flags & TD_INSULATOR) == TD_INSULATOR || d->net < 1 || d->net > numnetsG) return;
    // A global net may touch the pin when SAtime_is_global_net accepts the net's name for this
    // pin's name.
    if ((netarrayG[d->net]->flags & NETF_GLOBAL) && SAtime_is_global_net(full_netname(d->net), mpin->name, nullptr))
      return;
    shorts++;
    verify_add_net(nets, d->net);
    if (store) {
      RouterViolation *v = verify_new_violation(store, VIO_UNUSED_PIN);
      v->x1 = nr.x1, v->y1 = nr.y1, v->x2 = nr.x2, v->y2 = nr.y2;
      v->data1 = d, v->rlayer1 = layer, v->shape2 = pin;
      v->message.text = names_record(inst->name, mpin->name, port->name ? port->name : "");
      // ref and message.text hold the same block, so it must be freed once, not through both.
      v->ref = v->message.text;
      YRECT area;
      calc_error_area(&nr, &pin, &area);
      verify_store_add(store, &area, v);
    } else if (!nets) {
      Ymessage_print2(YMSG_ERROR, "verify_unused_pin", "Unused pin short at\n    (%s %s) (%s %s) on layer:%s net:%s (%d)\n",
                      verify_length(nr.x1).c_str(), verify_length(nr.y1).c_str(), verify_length(nr.x2).c_str(),
                      verify_length(nr.y2).c_str(), router_layer_name(layer), full_netname(d->net), d->net);
    }
  });
  // The owner of the pin is printed once, after all the shorts of this rectangle.
  if (shorts && !store && !nets)
    Ymessage_print2(YMSG_ERROR, nullptr, "    instance:%s pin:%s port:%s\n\n", inst->name, mpin->name,
                    port->name ? port->name : "");
  return shorts;
}

}  // namespace

int verify_unused_pins(YTILEPLANE **planes, drc_database *store, NetSet *nets, int ignore_feeds) {
  RouterTech *t = router_tech();
  const bool covers = output_cover_pins(-1) != 0;
  int shorts = 0;
  for_instances([&](YINST *inst) {
    if (strcmp(inst->model->name, "ICPORT") == 0) return;
    for_unused_mpins(inst, [&](YMPIN *mpin) {
      // The pin's kind sits in the low four bits of type, so the higher bits are masked off before
      // comparing.
      const bool feed = (mpin->type & 0xf) == kFeedPin;
      if (feed && ignore_feeds) return;
      for (YPORT *port = mpin->ports; port; port = port->next) {
        // Keepout ports are left out, as are optional ports of feed pins. Cover ports count just
        // when output_cover_pins(-1) reports nonzero.
        if ((port->flags & YPORT_KEEPOUT) || (feed && (port->flags & YPORT_OPTIONAL)) || (port->cover && !covers))
          continue;
        // An invalid polygon is reported and its port skipped; the check
        // goes on with the next port.
        port_rects(inst, mpin, port, [&](YRECT r, int id) {
          int layer = layer_index_of_id(id);
          // Routing layers, numbered up to nrouting, are checked, and above them those marked
          // YLAYER_CUT. Index 0, from an unknown layer id, drops out first.
          if (layer < 1 || layer > t->nlayers || !((layer <= t->nrouting) || (t->layer_type[layer] & YLAYER_CUT)))
            return;
          shorts += verify_unused_pin(planes, store, nets, r, layer, inst, mpin, port);
        });
      }
    });
  });
  return shorts;
}
