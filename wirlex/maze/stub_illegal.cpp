// Stands in for the illegal-contour records and banned-net sets until they
// land: empty records, sets of the design's size.
#include <cstring>

#include "maze.h"

ILLEGAL *illegal_init() { return new ILLEGAL{nullptr}; }
void illegal_free(ILLEGAL *record) {
  if (illegalG == record) illegalG = nullptr;
  delete record;
}
unsigned *alloc_banned_nets(const unsigned *source) {
  const int words = numnetsG / 32 + 1;
  unsigned *set = new unsigned[words]();
  if (source) std::memcpy(set, source, words * sizeof(unsigned));
  return set;
}
void free_banned_nets(unsigned *set) { delete[] set; }
