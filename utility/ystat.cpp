// Statistics over a strided array of doubles.
#include "ystat.h"

#include <cstring>

#include "ymessage.h"

namespace {

// Calls visit(value) for every element; false when there is nothing to visit.
template <class Visit>
bool each_value(const char *routine, const void *array, int count, int size, Visit visit) {
  // Checked before the count, so a bad element size is reported even for an empty array.
  if (size < static_cast<int>(sizeof(double))) {
    Ymessage_print2(2, routine, "element size %d is smaller than a double\n", size);
    return false;
  }
  if (!array || count < 1) return false;
  const char *at = static_cast<const char *>(array);
  for (int i = 0; i < count; i++, at += size) {
    double value;
    std::memcpy(&value, at, sizeof value);  // records need not keep doubles aligned
    visit(value);
  }
  return true;
}

}  // namespace

double Ystat_min(const void *array, int count, int size) {
  bool first = true;
  double least = 0.0;
  each_value("Ystat_min", array, count, size, [&](double x) {
    // The first value is taken whatever it is; compared with the initial 0.0, an array of positive
    // values would wrongly give 0.0.
    if (first || x < least) least = x;
    first = false;
  });
  return least;
}

double Ystat_max(const void *array, int count, int size) {
  bool first = true;
  double most = 0.0;
  each_value("Ystat_max", array, count, size, [&](double x) {
    if (first || x > most) most = x;
    first = false;
  });
  return most;
}

double Ystat_mean(const void *array, int count, int size) {
  double sum = 0.0;
  if (!each_value("Ystat_mean", array, count, size, [&](double x) { sum += x; })) return 0.0;
  // An empty array has already returned above, so count is at least 1 here.
  return sum / count;
}

// Uses the caller's mean as it stands and divides by count, not count - 1: the values 1 and 3
// about mean 2 give (1 + 1) / 2 = 1.
double Ystat_var(const void *array, int count, int size, double mean) {
  double sum = 0.0;
  if (!each_value("Ystat_var", array, count, size, [&](double x) { sum += (x - mean) * (x - mean); }))
    return 0.0;
  return sum / count;
}
