// The build driver: the library lists, the main library and the circuit.
#include "ymalloc.h"
#include "ymessage.h"
#include "ystructure_state.h"

namespace {

YSTRUCTURE_STATE &S = Ystructure_stateG;

// Reads one library; false after reporting a failure.
bool read_library(const char *name, YSTRUCTURE_FUNCS *hooks) {
  if (Zaze_read(name, hooks)) {
    Ymessage_print2(YMSG_ERROR, "Ystructure_build", "syntax errors exist in library:%s\n", name);
    return false;
  }
  if (!Ystructure_abortG)
    Ymessage_print2(YMSG_PLAIN, "Ystructure_build", "no syntax errors in library:%s\n", name);
  return true;
}

// Reads and releases one of the library lists; false after a failure.
bool read_list(int list, YSTRUCTURE_FUNCS *hooks) {
  std::vector<char *> names;
  names.swap(S.libraries[list]);
  bool ok = true;
  S.library_model = 1;
  for (char *name : names) {
    if (ok) ok = read_library(name, hooks);
    Ymalloc_free(name);
  }
  S.library_model = 0;
  return ok;
}

}  // namespace

int Ystructure_build(const char *library, const char *circuit, YSTRUCTURE_FUNCS *hooks) {
  if (library) {
    if (!S.libraries[0].empty() && !read_list(0, hooks)) return 1;
    if (!read_library(library, hooks)) return 1;
    if (!S.libraries[1].empty() && !read_list(1, hooks)) return 1;
  }
  if (circuit) {
    if (Yckt_read(circuit)) {
      Ymessage_print(YMSG_ERROR, "Ystructure_build", "syntax errors exist in circuit\n");
      return 1;
    }
    if (Ystructure_abortG) return 1;
    Ymessage_print(YMSG_PLAIN, "Ystructure_build", "no syntax problem in circuit file.\n");
  }
  return 0;
}
