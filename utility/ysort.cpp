// Sorting and the gcd helper.  The sort is a merge sort over element bytes:
// it never indexes outside the array whatever the compare answers, which
// matters because several callers' compares are not strict weak orders.
#include <cstring>
#include <vector>

#include "yarray.h"

namespace {

template <class Less>
void merge_sort(char *base, long count, long size, Less before) {
  if (count < 2 || size <= 0) return;
  std::vector<char, Yallocator<char>> tmp(static_cast<size_t>(count * size));
  char *src = base;
  char *dst = tmp.data();
  // Short runs by insertion sort first.
  constexpr long RUN = 16;
  std::vector<char, Yallocator<char>> one(static_cast<size_t>(size));
  for (long lo = 0; lo < count; lo += RUN) {
    long hi = lo + RUN < count ? lo + RUN : count;
    for (long i = lo + 1; i < hi; i++) {
      long j = i;
      std::memcpy(one.data(), src + i * size, size);
      while (j > lo && before(one.data(), src + (j - 1) * size)) {
        std::memcpy(src + j * size, src + (j - 1) * size, size);
        j--;
      }
      std::memcpy(src + j * size, one.data(), size);
    }
  }
  for (long width = RUN; width < count; width *= 2) {
    for (long lo = 0; lo < count; lo += 2 * width) {
      long mid = lo + width < count ? lo + width : count;
      long hi = lo + 2 * width < count ? lo + 2 * width : count;
      long a = lo, b = mid, o = lo;
      while (a < mid && b < hi) {
        // Take from the right run only when it is strictly before: keeps equal items in order.
        if (before(src + b * size, src + a * size)) std::memcpy(dst + (o++) * size, src + (b++) * size, size);
        else std::memcpy(dst + (o++) * size, src + (a++) * size, size);
      }
      if (a < mid) std::memcpy(dst + o * size, src + a * size, (mid - a) * size), o += mid - a;
      if (b < hi) std::memcpy(dst + o * size, src + b * size, (hi - b) * size);
    }
    std::swap(src, dst);
  }
  if (src != base) std::memcpy(base, src, count * size);
}

}  // namespace

void Yquicksort(void *base, long count, long size, int (*compare)(const void *, const void *)) {
  merge_sort(static_cast<char *>(base), count, size,
             [compare](const void *a, const void *b) { return compare(a, b) < 0; });
}

void YquicksortClientData(void *base, long count, long size,
                          int (*compare)(const void *, const void *, void *), void *client_data) {
  merge_sort(static_cast<char *>(base), count, size,
             [compare, client_data](const void *a, const void *b) { return compare(a, b, client_data) < 0; });
}

long Ycountsort_euclid(long a, long b) {
  if (a < 0) a = -a;
  if (b < 0) b = -b;
  while (b != 0) {
    long r = a % b;
    a = b;
    b = r;
  }
  return a;
}
