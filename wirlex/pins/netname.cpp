// Net names in the router's messages.
#include "pins.h"

const char *full_netname(int net) { return net >= 1 && net <= numnetsG ? netarrayG[net]->name : "obstacle"; }
