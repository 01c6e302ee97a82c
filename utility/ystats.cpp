/*
 * Formats the process's own resource use, its elapsed time and the heap high-water mark as one
 * line in a dynamic string. The stream version builds that line in a local string, writes it only
 * when the formatting succeeded, and frees the string either way.
 */
#include "ystats.h"

#include <sys/resource.h>

#include "ymalloc.h"
#include "yprogram.h"
#include "ystring.h"

namespace {
// Joins both parts of the time: 2 s and 500000 us give 2.5.
double seconds(const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; }
}  // namespace

char *_Ystats_print(YDSTRING *string) {
  rusage use{};
  if (!string || getrusage(RUSAGE_SELF, &use) != 0) return nullptr;
  // ru_maxrss is in kilobytes on Linux.
  return Ymessage_dstring_print(string,
                                "Resources: user %.2f s, system %.2f s, elapsed %.2f s, "
                                "maximum resident %ld KB, heap high-water %ld KB",
                                seconds(use.ru_utime), seconds(use.ru_stime),
                                double(Yprogram_elapsed_time()) / 1000.0, long(use.ru_maxrss),
                                Ymalloc_maxUse() / 1024);
}

void Ystats_print(FILE *stream) {
  if (!stream) return;
  YDSTRING text;
  if (_Ystats_print(&text)) std::fprintf(stream, "%s\n", text.text);
  Ymessage_dstring_free(&text);
}
