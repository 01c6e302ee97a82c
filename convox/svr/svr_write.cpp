// What the SVR writers share: the unit factor, the die and the check of
// the names they put out.
#include <cmath>

#include "physical.h"
#include "sapad.h"
#include "svr_state.h"
#include "ymessage.h"
#include "yscale.h"

double svr_factor() {
  double s = Yscale_in(1.0);
  return s > 0 ? 1000.0 / s : 1.0;
}

long svr_out(double length) {
  double v = length * svr_factor();
  return long(std::trunc(v + (v >= 0 ? 1e-7 : -1e-7)));  // a product just below a whole number is that number
}

void svr_die(double die[4]) {
  if (!(SApad_modeG & SAPAD_DIE_GIVEN)) {
    double l = 0, b = 0, r = 0, t = 0;
    if (!determine_die_area(&l, &b, &r, &t)) l = b = r = t = 0;
    SAdieG[0] = l, SAdieG[1] = r, SAdieG[2] = b, SAdieG[3] = t;
  }
  for (int k = 0; k < 4; ++k) die[k] = SAdieG[k];
}

bool svr_names_fit(const char *routine, const char *const *names, int count, const SvrKeyword *table,
                   int table_count) {
  int bad = 0;
  for (int k = 0; k < count; ++k) {
    if (names[k] && svr_name_fits(names[k], table, table_count)) continue;
    if (++bad <= 10)
      Ymessage_print2(YMSG_ERROR, routine, "The name '%s' cannot be written as one name of the file.\n",
                      names[k] ? names[k] : "");
  }
  if (bad > 10) Ymessage_print2(YMSG_ERROR, routine, "%d more names cannot be written.\n", bad - 10);
  return bad == 0;
}
