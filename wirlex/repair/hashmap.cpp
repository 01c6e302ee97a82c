// The mapped hash file: a read-only pointer-keyed table written once from a
// set of keys and their data, then mapped into memory on demand, so that the
// clean-up can hold the connected sets of many nets with few in memory.
//
// Layout, in 64-bit words of the machine's byte order (keys are addresses
// of the writing process, so a file means nothing to any other):
//   B (bucket count, a power of two), N (entry count),
//   N entries {key, data, index of the next entry of its bucket or -1},
//   B bucket heads (index of the bucket's first entry or -1).
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "repair.h"
#include "ymessage.h"

namespace {

using Word = int64_t;

Word bucket_of(const void *key, Word buckets) {
  return (static_cast<Word>(reinterpret_cast<intptr_t>(key)) >> 4) & (buckets - 1);
}

bool write_all(int fd, const std::vector<Word> &words) {
  const char *p = reinterpret_cast<const char *>(words.data());
  size_t left = words.size() * sizeof(Word);
  while (left) {
    const ssize_t n = write(fd, p, left);
    if (n <= 0) return false;
    p += n, left -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

YHASHMAP *Yhashmap_init(const std::vector<std::pair<const void *, const void *>> &entries, const char *path) {
  Word buckets = 4;
  while (buckets < static_cast<Word>(entries.size())) buckets <<= 1;
  const Word n = static_cast<Word>(entries.size());
  std::vector<Word> words(2 + 3 * n + buckets, -1);
  words[0] = buckets, words[1] = n;
  Word *heads = words.data() + 2 + 3 * n;
  // Each bucket's chain in insertion order: appended at its tail.
  std::vector<Word> tails(buckets, -1);
  for (Word i = 0; i < n; i++) {
    Word *e = words.data() + 2 + 3 * i;
    e[0] = static_cast<Word>(reinterpret_cast<intptr_t>(entries[i].first));
    e[1] = static_cast<Word>(reinterpret_cast<intptr_t>(entries[i].second));
    const Word b = bucket_of(entries[i].first, buckets);
    if (tails[b] < 0)
      heads[b] = i;
    else
      words[2 + 3 * tails[b] + 2] = i;
    tails[b] = i;
  }
  // A fresh file of our own: never one that exists, never through a link.
  const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  const bool written = write_all(fd, words);
  if (close(fd) != 0 || !written) {
    unlink(path);
    return nullptr;
  }
  auto *map = new YHASHMAP;
  map->path = path;
  map->count = n;
  return map;
}

int Yhashmap_map(YHASHMAP *map) {
  if (!map) {
    Ymessage_print2(YMSG_ERROR, "Yhashmap_map", "Null hash map.\n");
    return 1;
  }
  if (map->base) {
    Ymessage_print2(YMSG_ERROR, "Yhashmap_map", "Hash table already mapped.\n");
    return 1;
  }
  const int fd = open(map->path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return 1;
  struct stat st;
  void *base = MAP_FAILED;
  if (fstat(fd, &st) == 0 && st.st_size >= static_cast<off_t>(2 * sizeof(Word)))
    base = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
  close(fd);
  if (base == MAP_FAILED) return 1;
  const Word *w = static_cast<const Word *>(base);
  // The sizes the header gives must fit the file.
  const Word buckets = w[0], n = w[1];
  if (buckets < 1 || n < 0 || (2 + 3 * n + buckets) * static_cast<Word>(sizeof(Word)) != st.st_size) {
    munmap(base, static_cast<size_t>(st.st_size));
    return 1;
  }
  map->base = base, map->bytes = static_cast<size_t>(st.st_size);
  map->buckets = buckets;
  map->entries = w + 2;
  map->heads = w + 2 + 3 * n;
  return 0;
}

void Yhashmap_unmap(YHASHMAP *map) {
  if (!map || !map->base) return;
  munmap(map->base, map->bytes);
  map->base = nullptr, map->entries = map->heads = nullptr;
}

int Yhashmap_mapped(const YHASHMAP *map) { return map && map->base ? 1 : 0; }

void Yhashmap_free(YHASHMAP *map) {
  Yhashmap_unmap(map);
  delete map;
}

const void *Yhashmap_find(const YHASHMAP *map, const void *key) {
  const Word k = static_cast<Word>(reinterpret_cast<intptr_t>(key));
  for (Word i = map->heads[bucket_of(key, map->buckets)]; i >= 0; i = map->entries[3 * i + 2])
    if (map->entries[3 * i] == k) return reinterpret_cast<const void *>(static_cast<intptr_t>(map->entries[3 * i + 1]));
  return nullptr;
}
