// The four cost factors of the channel's density zones, read from the file
// zone_factors in the working directory: the first line of exactly four
// words gives them; without one every factor is 1.0.  Lines are read in
// bounded pieces, and a factor that is no finite number within the bound is
// refused with a warning naming the line.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "channel.h"
#include "ymessage.h"

namespace {

double factorsS[5] = {0, 1, 1, 1, 1};

constexpr double kFactorLimit = 1e6;

}  // namespace

double zone_factor(int i) { return i >= 1 && i <= 4 ? factorsS[i] : 0; }

void read_zone_factors() {
  for (int i = 1; i <= 4; i++) factorsS[i] = 1.0;
  FILE *f = fopen("zone_factors", "r");
  if (!f) return;
  char line[1023];
  int number = 0;
  bool continued = false;
  while (fgets(line, sizeof line, f)) {
    // A piece of a longer line counts as a line of its own.
    if (!continued) number++;
    continued = !strchr(line, '\n') && !feof(f);
    char *p = line + strspn(line, " \t");
    if (*p == '#') continue;
    char *words[5];
    int n = 0;
    for (char *save = nullptr, *w = strtok_r(p, " :\t\n", &save); w; w = strtok_r(nullptr, " :\t\n", &save))
      if (n < 5) words[n++] = w;
      else n = 6;
    if (n != 4) continue;
    double v[4];
    for (int k = 0; k < 4; k++) {
      char *end = nullptr;
      errno = 0;
      v[k] = strtod(words[k], &end);
      if (end == words[k] || *end || errno == ERANGE || !std::isfinite(v[k]) || std::fabs(v[k]) > kFactorLimit) {
        Ymessage_print2(YMSG_WARNING, "read_zone_factors",
                        "zone_factors line %d: factor '%s' is not a finite number within +-%g; the factors stay 1.0.\n",
                        number, words[k], kFactorLimit);
        fclose(f);
        return;
      }
    }
    for (int k = 0; k < 4; k++) factorsS[k + 1] = v[k];
    break;
  }
  fclose(f);
}
