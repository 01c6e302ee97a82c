// Core processing: while rows are compacted, the pads, the I/O cells and
// every shape outside the block of row instances are kept aside, out of
// the real planes, and put back around the rows afterwards.
#include <cstring>

#include "channel.h"
#include "planes.h"
#include "ymessage.h"

namespace {

// Per layer 1..nlayers the shapes that lay outside the grown core box;
// empty while nothing is kept aside.
std::vector<YTILEPLANE *> savedS;

YRECT row_core_box() {
  YRECT box{kChannelFar, kChannelFar, -kChannelFar, -kChannelFar};
  for (int i = 1; i <= numinstsG; i++) {
    YINST *inst = instarrayG[i];
    if (!inst || !inst->name || !inst->model || !inst->model->name) continue;
    if (strncmp(inst->name, "ICR", 3) != 0 || strncmp(inst->model->name, "ICROW", 5) != 0) continue;
    double x1, y1, x2, y2;
    Ystructure_inst_boundary(inst, &x1, &y1, &x2, &y2);
    box = {std::min(box.x1, x1), std::min(box.y1, y1), std::max(box.x2, x2), std::max(box.y2, y2)};
  }
  return box;
}

// Space over everything outside the box; an empty box (x1 above x2)
// leaves nothing.
void clear_outside(YTILEPLANE *plane, const YRECT &b) {
  const double F = kChannelFar;
  YRECT parts[4] = {{-F, -F, b.x1, F}, {b.x2, -F, F, F}, {-F, -F, F, b.y1}, {-F, b.y2, F, F}};
  for (YRECT &r : parts)
    if (r.x1 < r.x2 && r.y1 < r.y2) Ytile_delete_area(plane, &r);
}

void copy_tiles(YTILEPLANE *from, YTILEPLANE *to) {
  YRECT all{-kChannelFar, -kChannelFar, kChannelFar, kChannelFar};
  std::vector<std::pair<YRECT, void *>> tiles;
  for (YTILE *t = Ytile_enumerate(from, &all, nullptr); t; t = Ytile_enumerate(from, &all, t))
    if (t->data) {
      YRECT r;
      Ytile_rect_orient(from, t, &r);
      tiles.emplace_back(r, t->data);
    }
  for (auto &[r, d] : tiles) Ytile_add(to, &r, d);
}

}  // namespace

bool core_processing_saved() { return !savedS.empty(); }

void core_processing_init() {
  if (!savedS.empty()) {
    Ymessage_print2(YMSG_WARNING, "core_processing_init",
                    "The periphery is already kept aside; it is kept as it was.\n");
    return;
  }
  RouterTech *t = router_tech();
  const YRECT B = row_core_box();
  double w = 0;
  for (int L = 1; L <= t->nrouting; L++) w = std::max(w, t->pitch[L]);
  const YRECT grown{B.x1 - w, B.y1 - w, B.x2 + w, B.y2 + w};
  savedS.assign(static_cast<size_t>(t->nlayers) + 1, nullptr);
  for (int L = 1; L <= t->nlayers; L++) {
    YTILEPLANE *saved = _Ytile_init(nullptr, 0, 20, 0);
    savedS[L] = saved;
    YTILEPLANE *real = rtilesG[L];
    copy_tiles(real, saved);
    real->flag = 0;
    clear_outside(real, B);
    real->flag = 1;
    saved->flag = 0;
    if (grown.x1 < grown.x2 && grown.y1 < grown.y2) {
      YRECT g = grown;
      Ytile_delete_area(saved, &g);
    }
  }
}

void core_processing_update() {
  if (savedS.empty()) {
    Ymessage_print2(YMSG_WARNING, "core_processing_update",
                    "No periphery was kept aside; the planes are left as they are.\n");
    return;
  }
  RouterTech *t = router_tech();
  const YRECT B = row_core_box();
  for (int L = 1; L <= t->nlayers && static_cast<size_t>(L) < savedS.size(); L++) {
    YTILEPLANE *real = rtilesG[L];
    real->flag = 0;
    clear_outside(real, B);
    real->flag = 1;
    copy_tiles(savedS[L], real);
    Ytile_free(savedS[L]);
  }
  savedS.clear();
}
