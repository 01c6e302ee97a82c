// The small services of the slot assignment: via half-widths of a layer and
// the order and release of free spans.
#include <cmath>

#include "pins.h"
#include "ymalloc.h"

namespace {

constexpr double kEqual = 0.00001;

// Layer 1 has no via below: the vias above it, at least the wire's half width.
double via_half_width(int layer, int kind) {
  return layer < 2 ? max_via_w2(layer, 1, kind) : via_w2(layer, layer - 1, 0, kind);
}

int compare_values(double a, double b) {
  if (std::fabs(a - b) < kEqual) return 0;
  return a < b ? -1 : 1;
}

}  // namespace

double via_half_width_max(int layer) { return via_half_width(layer, 1); }
double via_half_width_min(int layer) { return via_half_width(layer, 5); }

int compare_free_intervals(const void *a, const void *b) {
  auto *p = static_cast<const FREESPAN *>(a), *q = static_cast<const FREESPAN *>(b);
  if (int c = compare_values(p->lo, q->lo)) return c;
  if (p->layer != q->layer) return p->layer < q->layer ? -1 : 1;
  auto owner_p = reinterpret_cast<uintptr_t>(p->pin), owner_q = reinterpret_cast<uintptr_t>(q->pin);
  if (owner_p != owner_q) return owner_p < owner_q ? -1 : 1;
  return compare_values(p->hi, q->hi);
}

void free_interval_item(void *data) { Ymalloc_free(data); }
