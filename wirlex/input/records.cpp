// The router's own fields on the database records.
#include "input.h"

void router_record_sizes() {
  if (Ystructure_get_record_sizes()->inst == static_cast<long>(sizeof(RouterInst))) return;
  YSTRUCTURE_SIZES sizes{};
  sizes.inst = sizeof(RouterInst);
  sizes.net = sizeof(RouterNet);
  sizes.gpin = sizeof(RouterGpin);
  sizes.port = sizeof(RouterPort);
  Ystructure_record_sizes(&sizes);
}
