// The manufacturing grid as the GDS area sees it, and the marking of
// technology layers that a conversion left out.
#include <cmath>
#include <cstdlib>

#include "gds.h"
#include "rules.h"
#include "ytechno.h"
#include "yscale.h"

double gds_manufacturing_grid() {
  if (techG) return techG->mgrid < 0.00001 ? 0 : techG->mgrid;
  const char *text = Yscale_manufacturing_grid(nullptr);
  if (!text || !*text) return 0;
  double grid = Yscale_in(atof(text));
  return grid > 0 ? grid : 0;  // a grid that reads as zero: every value is on it
}

int gds_off_grid(double value) {
  double grid = gds_manufacturing_grid();
  if (grid <= 0) return 0;
  // Against the nearest multiple: a value a hair above a grid line is on it.
  return std::fabs(value - grid * std::round(value / grid)) < 0.00001 ? 0 : 1;
}

void gds_mark_skipped_layers() {
  gds_library *lib = gds_init();
  int layers = Yrules_exist() ? Yreadpar_numlayers() : 0;
  for (int i = 1; i <= lib->entry_count; ++i) {
    gds_layer_entry *e = lib->entries[i];
    if (!e || e->output || e->design_layer < 1 || e->design_layer > layers) continue;
    int bits = Yreadpar_id2type(e->design_layer);
    bits = e->has_ports ? bits & ~0x4000 : bits | 0x4000;
    Yrules_modify_idlayer(e->design_layer, YLAYER_MOD_TYPE, bits);
  }
}
