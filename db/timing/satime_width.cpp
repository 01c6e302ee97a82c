// Per-net wire widths set by the constraints: every routing layer of the
// technology summary gets the net's width, and the summary's largest net
// width per layer follows.
#include <algorithm>

#include "rules.h"
#include "satime.h"
#include "structure.h"
#include "ymalloc.h"

void SAtime_set_net_width(int net, double width) {
  if (net < 1 || net > numnetsG || !netarrayG[net]) return;
  YNETSIZE *size = Ystructure_net_size(net, 1);
  const int routing = techG ? techG->num_routing : 0;
  if (!size->width) {
    // Other writers index these vectors by layer id: cover every layer so
    // that neither can write past the end.
    const int length = std::max({routing, Yreadpar_numlayers(), 1});
    size->width = YVECTOR_CALLOC(1, length, double);
    size->width2 = YVECTOR_CALLOC(1, length, double);
  }
  for (int i = 1; i <= routing; ++i) {
    size->width[i] = size->width2[i] = width;
    if (techG->width2 && width > techG->width2[i]) techG->width2[i] = width;
  }
  netarrayG[net]->flags |= SANET_WIDTH;
}

void SAtime_restore_default_net_width(int net) {
  if (net < 1 || net > numnetsG || !netarrayG[net]) return;
  if (YNETSIZE *size = Ystructure_net_size(net, 0)) {
    for (double **v : {&size->width, &size->width2})
      if (*v) {
        YVECTOR_FREE(*v, 1);
        *v = nullptr;
      }
    if (!(netarrayG[net]->flags & SANET_SPACING)) Ystructure_net_size(net, 2);
  }
  netarrayG[net]->flags &= ~SANET_WIDTH;
}
