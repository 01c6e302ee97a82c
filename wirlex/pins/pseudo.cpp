// Pseudo pins: while the channel router routes a two-row channel as a
// graph, the pins of macros and pads stand at the channel's ends on the
// line of one of the rows, where the graph has terminals.
#include <cmath>

#include "channel.h"
#include "pins.h"
#include "ymessage.h"

namespace {

constexpr int kFpga = 64;  // the model types above it are hard cells, pads and larger

struct Box {
  double left, bottom, right, top;
};

// The y range of the router pin centred on y.
void centre_on(ROUTERPIN *r, double y) {
  double shift = y - (r->top + r->bottom) / 2;
  r->top += shift, r->bottom += shift;
}

// The line the pin goes to: the nearer of the two rows' inner edges in the
// traditional channel, else of the rows' centre lines; ties to the top row.
double target_line(const ROUTERPIN *r, const Box &top, const Box &bottom) {
  double yc = (r->top + r->bottom) / 2;
  double low = traditionalG ? bottom.top : (bottom.bottom + bottom.top) / 2;
  double high = traditionalG ? top.bottom : (top.bottom + top.top) / 2;
  return std::fabs(yc - low) < std::fabs(yc - high) ? low : high;
}

void update_subnets(ROUTERPIN *r) {
  for (int s : {r->out_subnet, r->in_subnet})
    if (s >= 1 && s <= numsubnetsG) subnet_length(subnetsG[s]);
}

// The pin's channel-row line, column and layer at its pseudo position.
void make_pseudo(YGPIN *pin, const Box &top, const Box &bottom) {
  RouterGpin *g = rpin(pin);
  ROUTERPIN *r = g->router;
  g->rflags2 |= RPIN_PSEUDO;
  r->end = RPIN_END_PSEUDO;
  if (g->ntiles < 1) {
    r->x = 0;
    Ymessage_print2(YMSG_ERROR, "add_pseudo_pins", "No tiles for pin:(%s %s)\n", pin->inst->name, pin->mpin->name);
  } else {
    double x = (g->tiles[1].rect.x1 + g->tiles[1].rect.x2) / 2;
    r->x = std::fabs(x - regionLG) < std::fabs(x - regionRG) ? regionLG : regionRG;
  }
  centre_on(r, target_line(r, top, bottom));
  RouterTech *t = router_tech();
  r->layer = t->nvertical > 0 ? t->vertical_layers[1] : 1;
  pin_contour(r);
  update_subnets(r);
}

}  // namespace

bool macro_instance(const YINST *inst) { return inst && inst->model && base_model_type(inst->model) > kFpga; }

void add_pseudo_pins() {
  Box top{}, bottom{};
  if (!top_row_position(&top.left, &top.bottom, &top.right, &top.top) ||
      !bot_row_position(&bottom.left, &bottom.bottom, &bottom.right, &bottom.top))
    return;
  YRECT region = {std::fmin(bottom.left, top.left), bottom.bottom, std::fmax(bottom.right, top.right), top.top};
  if (pin_slotsG.ripup_pad_nets) pin_slotsG.ripup_pad_nets(&region);
  for (int n = 1; n <= numnetsG; n++)
    for (YGPIN *p = netarrayG[n] ? netarrayG[n]->pins : nullptr; p; p = p->netnext)
      // A pin without a routing record has no position to move.
      if (macro_instance(p->inst) && router_pin(p)) make_pseudo(p, top, bottom);
}

void remove_pseudo_pins() {
  if (rmodeG & RMODE_SWITCHBOX) return;
  for (int n = 1; n <= numnetsG; n++) {
    bool restored = false;
    for (YGPIN *p = netarrayG[n] ? netarrayG[n]->pins : nullptr; p; p = p->netnext) {
      ROUTERPIN *r = router_pin(p);
      if (!macro_instance(p->inst) || !r) continue;
      // A record without an access tile saved no rectangle.
      const VIRTUALPIN *v = r->vpin && r->vpin->tile ? r->vpin : nullptr;
      if (!v) {
        Ymessage_print2(YMSG_ERROR, "remove_pseudo_pins", "Can't remove pseudo pin on net:%d\n", n);
        continue;
      }
      r->left = v->x1, r->right = v->x2, r->bottom = v->y1, r->top = v->y2;
      r->x = (r->left + r->right) / 2;
      pin_contour(r);
      restored = true;
    }
    if (!restored) continue;
    if (pin_slotsG.bloat_net) pin_slotsG.bloat_net(n, 1, 1);
    RouterNet *net = rnet(n);
    if (net->nsubnets < 1 || !net->subnets) continue;
    int s = net->subnets[1];
    if (s < 1 || s > numsubnetsG) continue;
    int node = subnetsG[s]->node;
    if (node >= 1 && node <= numnodesG && nodesG[node]) nodesG[node]->flags[1] = 2;
  }
}
