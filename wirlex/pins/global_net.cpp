// The pin order of a global net: its first pin is one of its power, ground
// or special pins, which the routers treat as the net's structure.

#include "pins.h"
#include "ymessage.h"

void preprocess_global_net(int net) {
  YNET *record = netarrayG[net];
  if (!record->pins || supply_pin(record->pins)) return;
  for (YGPIN *prev = record->pins, *p = prev->netnext; p; prev = p, p = p->netnext) {
    if (!supply_pin(p)) continue;
    prev->netnext = p->netnext;
    p->netnext = record->pins;
    record->pins = p;
    return;
  }
  Ymessage_print3(YMSG_ERROR, "preprocess_global_net",
                  "Global net: %s has no global type pins, that is, none of the pins of this net has the POWER, "
                  "GROUND, or SPECIAL pin type.  At least one pin of a global net should have such an attribute. "
                  "After all, that is what makes it a global net.\n",
                  record->name);
}
