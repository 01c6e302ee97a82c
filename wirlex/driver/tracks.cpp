// Lengths given either in user units or as a number of routing tracks.
#include <cstdlib>
#include <cstring>

#include "driver.h"
#include "rules.h"

double max_track_pitch() {
  RouterTech *t = router_tech();
  double pitch = 0.0;
  if (!t) return pitch;
  for (int l = 1; l <= t->nrouting; l++)
    if ((t->direction[l] & 0xf) != 0 && t->pitch[l] > pitch) pitch = t->pitch[l];
  return pitch;
}

double parse_track_length(const char *text) {
  size_t n = strlen(text);
  if (n > 0 && text[n - 1] == 't') return strtod(text, nullptr) * max_track_pitch();
  return Yscale_in(strtod(text, nullptr));
}
