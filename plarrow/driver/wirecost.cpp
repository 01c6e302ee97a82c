// The pins' positions after the placement changed, and every net's box and
// wire cost.
#include <algorithm>

#include "driver.h"
#include "groute.h"
#include "model.h"
#include "ytrans.h"

// Moves the pins to match the current placement, then rebuilds the nets' boxes and returns the
// total wire cost. Instances whose low two cls bits equal 2 are left out of both passes. The pin
// pass must come first, because the boxes are built from the pin points it stores.
double recompute_wirecost() {
  for (int i = 1; i <= numinstsG; i++) {
    YINST *inst = instarrayG[i];
    if ((inst->cls & 0x3) == 2) continue;
    Ytrans_init(0, 0, 0, 0, inst->orient);
    for (YGPIN *p = inst->pins; p; p = p->next) {
      int dx = 0, dy = 0;
      if (YPORT *port = Ypin_to_port(p, 1)) port_offset(real_port(port), &dx, &dy);
      orient_offset(static_cast<int>(inst->x), static_cast<int>(inst->y), dx, dy, inst->orient, &pgpin(p)->x,
                    &pgpin(p)->y);
    }
  }
  return recompute_net_array();
}

double recompute_net_array() {
  double total = 0;
  for (int n = 1; n <= numnetsG; n++) {
    PNET *net = pnet(n);
    if (net->flags & NET_NO_ROUTE) continue;
    int counted = 0;
    for (YGPIN *p = net->pins; p; p = p->netnext) {
      if (p->inst && (p->inst->cls & 0x3) == 2) continue;
      const PGPIN *g = pgpin(p);
      if (!counted++) {
        net->left = net->right = g->x, net->bottom = net->top = g->y;
        continue;
      }
      if (g->x < net->left) net->left = g->x;
      else if (g->x > net->right) net->right = g->x;
      if (g->y < net->bottom) net->bottom = g->y;
      else if (g->y > net->top) net->top = g->y;
    }
    // A net whose pins were all skipped keeps its old box and adds nothing to the total, while a
    // net with no pins goes on with its stored box.
    if (net->pins && !counted) continue;
    net->numpins = static_cast<unsigned short>(std::max(counted, 1));
    double width = net->right - net->left, height = net->top - net->bottom;
    net->width[0] = net->width[1] = width;
    net->height[0] = net->height[1] = height;
    // The cast drops the fraction: height 7 at weight 1.5 adds 10, not 10.5.
    total += width + static_cast<long>(height * vertical_wire_weightG);
  }
  return total;
}
