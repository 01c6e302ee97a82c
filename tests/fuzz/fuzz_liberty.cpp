// libFuzzer target of the translator's library timing reader: each input is
// read as a library timing file, with its default actions, over the models
// of the DEF tests' library (INV with pins A and Z, IOPAD with pin P), so
// that cells, pins, templates and tables reach the model store (messages
// discarded).  The arcs an input made go before the next one.
#include <cstddef>
#include <cstdint>
#include <string>

#include "def_fresh.h"
#include "fuzz_support.h"
#include "liberty.h"
#include "structure.h"
#include "ymessage.h"

namespace {

#ifndef DEF_LIBRARY
#define DEF_LIBRARY "tests/data/def/cells.lef"
#endif

void clear_arcs() {
  if (!model_treeG) return;
  for (void *d = Yrbtree_enumerate(model_treeG, 1); d; d = Yrbtree_enumerate(model_treeG, 0))
    for (YMPIN *pin = static_cast<YMODEL *>(d)->pins; pin; pin = pin->next) {
      Ystructure_free_delays(pin);
      if (pin->function) Ymalloc_free(pin->function), pin->function = nullptr;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool started = false;
  if (!started) {
    fuzz::start();
    bmodeG = BMODE_TECHNOLOGY | BMODE_SITES | BMODE_MACROS;
    def_fresh_design();
    lef_fresh_technology();
    read_lef(DEF_LIBRARY);
    atexit(release_design);
    started = true;
  }
  const std::string &path = fuzz::input_file(data, size, ".lib");
  fuzz::guarded([&] { synopsys_parse(path.c_str()); });
  clear_arcs();
  Ystructure_free_templates();
  Ystructure_abortG = 0;
  return 0;
}
