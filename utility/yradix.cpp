// Most-significant-byte-first radix sort: one stable counting pass per byte
// position over each group of keys that agree on the bytes before it, with
// insertion sort for small groups.
#include "yradix.h"

#include <cstring>
#include <vector>

#include "ymalloc.h"
#include "ymessage.h"

namespace {

constexpr long SMALL_GROUP = 24;

const unsigned char *text_of(const char *key) {
  return reinterpret_cast<const unsigned char *>(key + YRADIX_PREFIX);
}

// -1, 0, 1 for the texts from byte position depth on.
int compare_from(const char *a, const char *b, size_t depth) {
  const unsigned char *x = text_of(a) + depth;
  const unsigned char *y = text_of(b) + depth;
  while (*x && *x == *y) x++, y++;
  return (*x > *y) - (*x < *y);
}

// Stable: a key moves only past keys that are strictly greater.
void insertion_sort(char **keys, long count, size_t depth) {
  for (long i = 1; i < count; i++) {
    char *key = keys[i];
    long j = i;
    while (j > 0 && compare_from(keys[j - 1], key, depth) > 0) {
      keys[j] = keys[j - 1];
      j--;
    }
    keys[j] = key;
  }
}

struct Group {
  long first;
  long count;
  size_t depth;  // the bytes before this position are equal within the group
};

}  // namespace

char *Yradix_prefix(char *buffer, long number) {
  std::memcpy(buffer, &number, sizeof number);
  return buffer + YRADIX_PREFIX;
}

char *Yradix_pref_clone(const char *key) {
  if (!key) return nullptr;
  const long bytes = YRADIX_PREFIX + static_cast<long>(std::strlen(Yradix_text(key))) + 1;
  auto *copy = static_cast<char *>(Ymalloc_malloc(bytes));
  std::memcpy(copy, key, static_cast<size_t>(bytes));
  return copy;
}

long Yradix_number(const char *key) {
  if (!key) return 0;
  long number;
  std::memcpy(&number, key, sizeof number);
  return number;
}

void Yradixsort_pref(char **keys, long count) {
  if (!keys || count < 2) return;
  for (long i = 0; i < count; i++) {
    if (!keys[i]) {
      Ymessage_print2(2, "Yradixsort_pref", "key %ld of %ld is missing; nothing sorted\n", i + 1, count);
      return;
    }
  }
  std::vector<char *> spare(static_cast<size_t>(count));
  std::vector<Group> pending{{0, count, 0}};
  long bucket_start[257];
  while (!pending.empty()) {
    const Group g = pending.back();
    pending.pop_back();
    char **part = keys + g.first;
    if (g.count <= SMALL_GROUP) {
      insertion_sort(part, g.count, g.depth);
      continue;
    }
    long sizes[256] = {};
    for (long i = 0; i < g.count; i++) sizes[text_of(part[i])[g.depth]]++;
    bucket_start[0] = 0;
    for (int b = 0; b < 256; b++) bucket_start[b + 1] = bucket_start[b] + sizes[b];
    long fill[256];
    std::memcpy(fill, bucket_start, sizeof fill);
    for (long i = 0; i < g.count; i++) spare[static_cast<size_t>(fill[text_of(part[i])[g.depth]]++)] = part[i];
    std::memcpy(part, spare.data(), static_cast<size_t>(g.count) * sizeof(char *));
    // Bucket 0 holds texts that ended here: all equal, already in their order.
    for (int b = 1; b < 256; b++) {
      if (sizes[b] > 1) pending.push_back({g.first + bucket_start[b], sizes[b], g.depth + 1});
    }
  }
}
