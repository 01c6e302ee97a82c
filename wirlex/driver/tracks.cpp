// Lengths given either in user units or as a number of routing tracks, and
// lengths written in user units.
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

std::string user_lengths(std::initializer_list<double> values) {
  std::string text;
  char buffer[64];
  for (double v : values) {
    if (!text.empty()) text += ' ';
    text += Yscale_out_string(buffer, v, 0);
  }
  return text;
}
