// The timing engine's two questions of the global router: whether the
// design needs a timing graph built from its delay tables, and the loads of
// the nets at their current spans.
#include <set>

#include "groute.h"
#include "satime.h"
#include "structure.h"
#include "yrbtree.h"
#include "ymessage.h"
#include "zsa.h"

namespace {

bool timed_path_kind(int kind) {
  return kind == SAPATH_RISE || kind == SAPATH_FALL || kind == SAPATH_WORST || kind == SAPATH_PINPAIR;
}

bool has_delay_tables(const YMODEL *version) {
  for (const YMPIN *p = version->pins; p; p = p->next)
    for (const YDELAY *a = p->delays; a; a = a->next)
      if ((a->kind12 & 0xf) == 1 && (a->table[0] || a->table[1])) return true;
  return false;
}

// The engine prices the spans the router keeps: copy them into the timing
// records before every load step.
void net_loads_at_spans(int reset, int extras) {
  for (int n = 1; n <= numnetsG; n++)
    if (SANETTIME *t = SAtime_net_time(n)) t->xlen = pnet(n)->width[0], t->ylen = pnet(n)->height[0];
  zsa_set_net_loads(reset, extras);
}

}  // namespace

int need_timing_graph() {
  Ymessage_print(YMSG_IMMEDIATE, nullptr, "Need timing graph...");
  bool timed = false;
  if (YRBTREE *tree = SAtime_path_tree())
    for (void *d = Yrbtree_enumerate(tree, 1); d && !timed; d = Yrbtree_enumerate(tree, 0))
      timed = timed_path_kind(static_cast<SAPATH *>(d)->kind);
  if (!timed) {
    Ymessage_print(YMSG_PLAIN, nullptr, "no\n");
    return 0;
  }
  std::set<YMODEL *> used;
  for (int i = 1; i <= numinstsG; i++) used.insert(Ystructure_version(instarrayG[i]->model, 0));
  int tables = 0;
  for (YMODEL *m : used)
    for (int v = 0; v < m->numversions; v++) tables += has_delay_tables(Ystructure_version(m, v));
  if (!used.empty() && static_cast<double>(tables) / static_cast<double>(used.size()) > 0.5) {
    Ymessage_print2(YMSG_PLAIN, nullptr, "yes. %d lookup tables found.\n", tables);
    return 1;
  }
  Ymessage_print2(YMSG_PLAIN, nullptr, "no %d lookup tables found but there are %d models.\n", tables,
                 static_cast<int>(used.size()));
  return 0;
}

void init_timing_engine() {
  if (need_timing_graph()) zsa_build_sdf_timing_graphs(1, 0);
  zsa_general_init();
  zsa_load_stepG = net_loads_at_spans;
}
