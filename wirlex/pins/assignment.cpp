// The pin-assignment driver that every routing command runs before it
// routes: once per process (again for every cell being prerouted) it gives
// the pins of row cells their virtual pins and routes them there, builds
// the router pins and subnets and chooses the default margin of the net
// boxes.
#include <cmath>

#include "channel.h"
#include "pins.h"
#include "structure.h"
#include "yinterval.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "yprogram.h"

namespace {

constexpr double kMarginTracks = 15.0;

int assignedS = 0;

// The margin of the net boxes when none was chosen (-2.0 at start-up;
// -1.0 means no box at all).
void default_net_box_margin() {
  if (bbox_pruneG >= -1.0) return;
  double pitch = router_tech()->max_pitch;
  if (pitch <= 0) Ymessage_print(YMSG_ERROR, "virtual_pin_assignment", "No routing layers defined.\n");
  bbox_pruneG = kMarginTracks * pitch;
  // The channel puts its blank line only before a routine tag: this note has none.
  Ymessage_print3(YMSG_IMMEDIATE | YMSG_NOMARGIN | YMSG_NOINDENT, nullptr,
                  "\nNet routing constrained to be within bounding of the net's pins expanded by %d track pitches.  "
                  "Use the iccost bbox command to change the bounding box or use iccost bbox inf to remove the "
                  "bounding box constraint.\n",
                  static_cast<int>(kMarginTracks));
  update_net_bbox(nullptr, 1);
}

VPINSIDE *new_side(YINST *instance, int top) {
  auto *side = YCALLOC(1, VPINSIDE);
  side->layer_free = YVECTOR_CALLOC(1, std::max(router_tech()->nvertical, 1), YINTERVAL *);
  side->inst = instance;
  side->pins = collect_side_pins(side, top);
  return side;
}

void free_side(VPINSIDE *side) {
  if (!side) return;
  if (side->layer_free) {
    for (int i = 1; i <= router_tech()->nvertical; i++)
      if (side->layer_free[i]) Yinterval_free(side->layer_free[i], free_interval_item, nullptr);
    Yvector_free(side->layer_free, 1, sizeof(YINTERVAL *));
  }
  if (side->free) Yinterval_free(side->free, free_interval_item, nullptr);
  if (side->pins) Yvector_free(side->pins, 1, sizeof(YGPIN *));
  Ymalloc_free(side);
}

int side_route_pins(VPINSIDE *side) { return pin_slotsG.route_pins ? pin_slotsG.route_pins(side) : 0; }

void add_channel_keepins() {
  if (pin_slotsG.add_virtual_keepins) pin_slotsG.add_virtual_keepins(0);
}

void routing_init() {
  if (pin_slotsG.routing_init) pin_slotsG.routing_init(0, 0);
}

// The top side of a prerouted cell: its pins to their virtual pins, a
// second time at the placed positions when the aligned ones fail.  A cell
// that cannot be prerouted ends the run with -exit_on_fail.
void route_top_side(VPINSIDE *top) {
  if (static_cast<unsigned>(rmodeG) & RMODE_ENUMERATE_PINS) {
    if (!preroute_enum_states(top, 0)) preroute_enum_states(top, 1);
    return;
  }
  if (preroute_align_layerG) set_vpin_positions(top, 1);
  int failed = side_route_pins(top);
  if (failed && preroute_align_layerG) {
    preroute_align_layerG = 0;
    set_vpin_positions(top, 0);
    failed = side_route_pins(top);
  }
  if (failed && (rmodeG & RMODE_MODEL_PREROUTE) && (umodeG & UMODE_EXIT_ON_FAIL)) {
    // A failure must reach the caller as one: the exit status is never 0.
    Ymessage_print2(YMSG_ERROR, "virtual_pin_assignment", "Prerouting of %s failed.\n",
                    top->inst ? top->inst->name : "the cell");
    Yprogram_exit(1);
  }
}

// Virtual pins for the channel's two sides (a prerouted cell has one).
void assign_virtual_pins(YINST *instance) {
  routing_init();
  bloat_temp_tiles(nullptr, instance);
  VPINSIDE *top = new_side(instance, 1);
  VPINSIDE *bottom = instance ? nullptr : new_side(nullptr, 0);
  find_free_area(top, bottom);
  init_free_space(top, 1);
  if (bottom) init_free_space(bottom, 0);
  // Positions fixed by the user are not assigned again.
  if (!preroute_exact_orderG) {
    determine_pin_order(top);
    if (bottom) determine_pin_order(bottom);
    place_vpins(top, bottom);
  }
  clean_tmp_database(PLANE_VTEMP);
  add_channel_keepins();
  route_top_side(top);
  if (bottom) side_route_pins(bottom);
  convert_to_contours(nullptr);
  free_side(top);
  free_side(bottom);
}

}  // namespace

int vpins_assigned() { return assignedS; }

int vgraph_layer(int layer) {
  RouterTech *t = router_tech();
  return layer >= 1 && layer <= t->nrouting && t->vertical_pos[layer] ? 1 : 0;
}

int check_need_for_assignment(YINST *instance) {
  RouterTech *t = router_tech();
  bool force = instance && (umodeG & UMODE_FORCE_CENTRE);
  double y0 = 0;
  if (force) {
    double x1, y1, x2, y2;
    Ystructure_inst_boundary(instance, &x1, &y1, &x2, &y2);
    y0 = (y1 + y2) / 2;
  }
  for (int n = 1; n <= numnetsG; n++) {
    if (net_global(n)) continue;
    for (YGPIN *p = netarrayG[n]->pins; p; p = p->netnext) {
      if (!p->inst || !p->inst->model || p->inst->model->type != YMODEL_STANDARD) continue;
      RouterGpin *g = rpin(p);
      bool fine = false;
      for (int j = 1; j <= g->ntiles && !fine; j++) {
        const PinTile &tile = g->tiles[j];
        if (!tile.data || !vgraph_layer(tile.data->layer)) continue;
        double h = t->half_width[tile.data->layer];
        fine = !force || (tile.rect.y2 >= y0 - h && tile.rect.y1 <= y0 + h);
      }
      if (fine) continue;
      if (!(rmodeG & RMODE_MODEL_PREROUTE)) {
        Ymessage_print2(YMSG_WARNING, "check_need_for_assignment", "Pin (%s) on net:%d (%s) is not on a graph pin layer.\n",
                        p->mpin->name, n, netarrayG[n]->name);
        Ymessage_print(YMSG_WARNING, nullptr, "Pin assignment must be performed.\n");
        Ymessage_print(YMSG_WARNING, nullptr, "This shouldn't happen if cover cells have been generated.\n\n");
      }
      return 1;
    }
  }
  return 0;
}

void compact_channel_switch(int on) {
  if (!graphicsG || !pin_slotsG.eval) return;
  int code = 0;
  pin_slotsG.eval(on ? "iccompact_channel_enable 1\n" : "iccompact_channel_enable 0\n", &code);
}

void set_vpin_positions(VPINSIDE *side, int aligned) {
  for (int i = 1; i <= side->npins; i++) {
    ROUTERPIN *r = router_pin(side->pins[i]);
    if (!r || !r->place || !r->vpin) continue;
    r->vpin->x = aligned ? r->place->aligned_x : r->place->saved_x;
  }
}

void virtual_pin_assignment(YINST *instance) {
  if (assignedS) {
    if (!(rmodeG & RMODE_MODEL_PREROUTE)) return;
    reset_real_planes();
  }
  pin_width_check();
  compact_channel_switch((rmodeG & RMODE_VIRTUAL_CHANNEL) ? 1 : 0);
  if ((rmodeG & (RMODE_VIRTUAL_CHANNEL | RMODE_MODEL_PREROUTE)) && !(rmodeG & RMODE_ASSIGNMENT_OFF)) {
    if (!instance) check_prerouter_row_spacing(-1.0, 0, 0);
    if (check_need_for_assignment(instance)) {
      assign_virtual_pins(instance);
    } else if (instance) {
      routing_init();
      rmodeG |= RMODE_NO_NETS_OUT;
    } else {
      simple_assignment();
      add_channel_keepins();
    }
  }
  add_cut_line_barrier();
  add_pins_to_array(nullptr);
  default_net_box_margin();
  assignedS = 1;
  // A virtual channel asked for before the pins were known is formed now.
  if (pin_slotsG.channel_pins_assigned) pin_slotsG.channel_pins_assigned();
}
