// Services beside the Steiner trees that report rather than change the
// design: the driver check of buffered nets, the clock-tree step and the
// vertical-constraint step of a routing pass.
#include <cstdio>

#include "driver.h"
#include "groute.h"
#include "satime.h"
#include "ydeck.h"
#include "yrbtree.h"
#include "ymessage.h"

namespace {

int pin_type(const YGPIN *p) { return p->mpin ? p->mpin->type & 0xf : 0; }

// Every buffered-net record whose net lies in the design, in index order.
template <class F>
void for_buffered_nets(F &&visit) {
  if (!SAtime_buffer_netsG) return;
  for (void *d = Yrbtree_enumerate(SAtime_buffer_netsG, 1); d; d = Yrbtree_enumerate(SAtime_buffer_netsG, 0)) {
    auto *b = static_cast<YBUFNET *>(d);
    if (b->net >= 1 && b->net <= numnetsG) visit(b);
  }
}

// A repeater net must be driven from inside its tree; no buffer is inserted.
void buffer_this_net(const YBUFNET *b) {
  for (SEGMENT *s = netsegHeadG[b->net]; s; s = s->next)
    for (const YGPIN *end : {s->node1, s->node2})
      if (pin_type(end) == YPIN_OUTPUT || pin_type(end) == YPIN_BIDIRECTIONAL) return;
  Ymessage_print2(YMSG_ERROR, "buffer_this_net", "No driver found on net:%s (%d)\n", netarrayG[b->net]->name, b->net);
}

}  // namespace

void buffer_nets() {
  for_buffered_nets([](const YBUFNET *b) {
    if (b->alg == 5) buffer_this_net(b);
  });
}

void process_clocktrees() {
  for_buffered_nets([](const YBUFNET *b) {
    if (b->alg != 7) return;
    YNET *net = netarrayG[b->net];
    if (!b->use_models || Ydeck_size(b->use_models) == 0) {
      Ymessage_print2(YMSG_WARNING, "process_clocktrees",
                      "No buffers supplied.  Buffer tree constraint ignored for net:%s (%d)\n", net->name, b->net);
      return;
    }
    double x = 0, y = 0;
    int sinks = 0;
    for (YGPIN *p = net->pins; p; p = p->netnext)
      if (pin_type(p) != YPIN_OUTPUT) x += pgpin(p)->x, y += pgpin(p)->y, sinks++;
    if (sinks) x /= sinks, y /= sinks;
    printf("\nleaf sink nodes mean location: x=%lf, y=%lf\n\n", x, y);
  });
}

// No vertical-constraint graph is built: the step only says so, once a pass.
void vertical_constraint_min() { Ymessage_print2(YMSG_WARNING, "vertical_constraint_min", "fixme\n"); }
