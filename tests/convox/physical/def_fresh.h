// A new design for the next DEF read: no rows, site rows, track sets, die,
// routing or instances of an earlier read, all of them released.
#pragma once
#include "def.h"
#include "pads.h"
#include "physical.h"
#include "rows.h"
#include "rules.h"

// No models, rules or scale of an earlier LEF read.
inline void lef_fresh_technology() {
  Ystructure_free_models();
  Ystructure_abortG = 0;
  Yrules_free();
  Yscale_set(1.0, 0);
  Start_Scale();
  Yrules_init();
}

inline void def_fresh_design() {
  Yrouting_delete_areas(nullptr);
  Yblk_free();
  Yblk_mask_free();
  Yblk_init();
  Yblk_sites_free();
  Ystructure_free_circuit();
  for (double &d : SAdieG) d = 0;
  comp_net_flagG = 0;
}

// Everything a read left, released.  Registered with atexit by a program
// that checks for leaks: the rule store's arrays are static objects, gone
// before the check at the end of the program would see what they hold.
inline void release_design() {
  def_fresh_design();
  lef_fresh_technology();
  Yrules_free();
}
