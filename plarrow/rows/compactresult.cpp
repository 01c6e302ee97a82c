// The outside macro compactor's result file: new positions of the macros
// and of the core cell, checked line by line before anything moves.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "groute.h"
#include "model.h"
#include "structure.h"
#include "ymessage.h"

namespace {

bool whole_number(const std::string &w, long *v) {
  char *end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so a stale value would reject
  // a good number.
  errno = 0;
  *v = strtol(w.c_str(), &end, 10);
  // An empty word also leaves end at a terminator, hence the separate test for it.
  return !w.empty() && end && *end == '\0' && errno == 0;
}

bool real_number(const std::string &w, double *v) {
  char *end = nullptr;
  *v = strtod(w.c_str(), &end);
  // strtod accepts "inf" and "nan" and overflows to infinity; isfinite turns all of these away.
  return !w.empty() && end && *end == '\0' && std::isfinite(*v);
}

}  // namespace

bool is_macro(const YINST *inst) { return base_type(inst->model) == YMODEL_HARDCELL; }

// Returns 1 if no line failed, else 0; moves may already hold entries on 0, so apply them only
// after a 1.
int read_compaction_result(std::istream &in, int cx, int cy, int macros, std::vector<MACRO_MOVE> *moves, double *dx,
                           double *dy) {
  *dx = *dy = 0;
  bool failed = false;
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    number++;
    // Colons separate words like blanks do, so "cell:3" gives the two words "cell" and "3".
    for (char &c : line)
      if (c == ':' || c == '\t') c = ' ';
    std::istringstream split(line);
    std::vector<std::string> w;
    for (std::string word; split >> word;) w.push_back(word);
    if (w.empty()) continue;
    long n;
    double x, y;
    if (w[0] == "numtiles" && w.size() == 4) {
      // The core cell counts too: with 4 macros the line must say 5.
      if (!whole_number(w[3], &n) || n != macros + 1) {
        Ymessage_print(YMSG_ERROR, "compact", "number of cells incorrect");
        return 0;
      }
    } else if ((w[0] == "cell" || w[0] == "stdcell") && w.size() == 9 && whole_number(w[1], &n) &&
               real_number(w[3], &x) && real_number(w[5], &y) && n >= 1 &&
               (n == numinstsG + 1 || (n <= numinstsG && is_macro(instarrayG[n])))) {
      // Only a macro or the core: any other number would index past the design.
      if (n == numinstsG + 1) *dx = x - cx, *dy = y - cy;
      else moves->push_back({static_cast<int>(n), x, y});
    } else if (!(w[0] == "l" && w.size() == 8)) {
      Ymessage_print2(YMSG_ERROR, "compact", "Syntax error on line:%d\n", number);
      // Reading goes on, so one run reports every malformed line.
      failed = true;
    }
  }
  return !failed;
}
