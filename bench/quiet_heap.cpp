// Linked into every benchmark program: the heap's "Memory status" lines
// would fall between the figures, so the heap is quiet from the start.
#include "ymalloc.h"

namespace {

[[maybe_unused]] const int quietS = Ymalloc_quiet(1);

}  // namespace
