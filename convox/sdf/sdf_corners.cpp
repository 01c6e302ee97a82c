// The time corners of the library delay arcs: every model pin keeps its
// current arc list and one stored list each for the slow and the fast
// corner; a library read for a corner fills an empty current list between
// two exchanges.
#include <algorithm>
#include <utility>

#include "sdf.h"
#include "ystructure.h"

namespace {

// Every model pin of every version of every model, in the model tree's order.
template <typename F>
void each_model_pin(F &&visit) {
  if (!model_treeG) return;
  for (void *d = Yrbtree_enumerate(model_treeG, 1); d; d = Yrbtree_enumerate(model_treeG, 0)) {
    auto *first = static_cast<YMODEL *>(d);
    for (int v = 0; v < std::max(first->numversions, 1); ++v) {
      YMODEL *version = first->numversions > 1 ? Ystructure_version(first, v) : first;
      for (YMPIN *pin = version->pins; pin; pin = pin->next) visit(pin);
    }
  }
}

// The stored list of a corner, or none for the current one.
YDELAY **corner_list(YMPIN *pin, int corner) {
  if (corner == 1) return &pin->slow_delays;
  if (corner == -1) return &pin->fast_delays;
  return nullptr;
}

}  // namespace

void sdf_time_mode(int corner, int discard) {
  each_model_pin([&](YMPIN *pin) {
    YDELAY **stored = corner_list(pin, corner);
    if (!stored) {
      if (corner == 0 && discard) Ystructure_free_delays(pin);
      return;
    }
    if (discard) {
      std::swap(pin->delays, *stored);
      Ystructure_free_delays(pin);
      std::swap(pin->delays, *stored);
    }
    std::swap(pin->delays, *stored);
  });
}

int sdf_time_data_exists(int corner) {
  int found = 0;
  each_model_pin([&](YMPIN *pin) {
    YDELAY **stored = corner_list(pin, corner);
    if (stored ? *stored != nullptr : pin->delays != nullptr) found = 1;
  });
  return found;
}
