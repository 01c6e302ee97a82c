// STAND-IN: the steps of the pass that a later version builds leave the
// pass's state as it is.
#include <cstdio>
#include <string>

#include "driver.h"
#include "groute.h"
#include "ymessage.h"

namespace {

void not_yet(const char *routine, const char *what) {
  Ymessage_print2(YMSG_PLAIN, routine, "%s is not available in this version.\n", what);
}

}  // namespace

void output_ideal_positions() { not_yet("output_ideal_positions", "The ideal feed position file"); }
void dump_dnets() {}
void congestion_minimization() {}
int adapt_rows() { return 0; }

