// HTML pages as the window's tokenizer cuts them: every token through a
// render procedure that checks its words, as a page and as plain text.
#include <tcl.h>

#include <cstring>

#include "fuzz_support.h"
#include "html.h"

namespace {

int check(ClientData, Tcl_Interp *, int argc, const char **) { return argc == 6 ? TCL_OK : TCL_ERROR; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::start();
  static Tcl_Interp *interp = [] {
    Tcl_Interp *i = Tcl_CreateInterp();
    Tcl_CreateCommand(i, "check", check, nullptr, nullptr);
    return i;
  }();
  const char *text = reinterpret_cast<const char *>(data);
  long length = static_cast<long>(size);
  fuzz::guarded([&] {
    html_render(interp, ".t", "check", text, length, 1);
    // Every token consumes something and stays inside the page.
    for (int plain = 0; plain < 2; plain++)
      for (long at = 0; at < length;) {
        HtmlToken t;
        long used = html_next_token(text + at, length - at, plain, &t);
        if (used <= 0 || used > length - at || t.text + t.text_length > text + length) __builtin_trap();
        at += used;
      }
  });
  return 0;
}
