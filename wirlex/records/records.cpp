// The router's own fields on the database records, and the tables of the
// router pins and subnets.
#include "records.h"

YGPIN **garrayG;
int numpinsG;
int numvpinsG;
SUBNET **subnetsG;
int numsubnetsG, min_subnetsG;

void router_record_sizes() {
  if (Ystructure_get_record_sizes()->inst == static_cast<long>(sizeof(RouterInst))) return;
  YSTRUCTURE_SIZES sizes{};
  sizes.inst = sizeof(RouterInst);
  sizes.net = sizeof(RouterNet);
  sizes.gpin = sizeof(RouterGpin);
  sizes.port = sizeof(RouterPort);
  Ystructure_record_sizes(&sizes);
}

int swap_orient(int o) {
  static const int partner[] = {5, 6, 7, 4, 3, 0, 1, 2};
  return o >= 0 && o < 8 ? partner[o] : 0;
}

const char *full_netname(int net) { return net >= 1 && net <= numnetsG ? netarrayG[net]->name : "obstacle"; }
