// The design database a routing read needs.
#include "physical.h"

void cct_routing_init() {
  if (!netarrayG) Ystructure_init(cktNameG, init_functionG);
}
