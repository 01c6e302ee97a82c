// What every reader of the translator sets in the database before it
// builds: plain unit scales and one port per pin.
#include "physical.h"
#include "yscale.h"

void init_fh(int, int) {
  Yscale_norm_resG = 1.0;
  Yscale_norm_capG = 1.0;
  Yscale_precisionG = 1.0;
  Ystructure_port_1port(1);
}
