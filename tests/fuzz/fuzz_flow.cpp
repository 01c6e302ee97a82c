// The flow file: the graph it describes replaces the loaded one, once with
// a window and without debug mode, once the other way round (the argument
// blocks kept differ); every arc of a graph read is walked over.
#include "flow.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::start();
  const std::string &path = fuzz::input_file(data, size, ".flow");
  for (int pass = 0; pass < 2; pass++) {
    graphicsG = !pass;
    debugG = pass;
    fuzz::guarded([&] {
      if (readobjects(fopen(path.c_str(), "r"), path.c_str())) return;
      size_t words = 0;
      for (int i = 0; i <= numobjectsG + 1; i++)
        for (const FlowEdge &e : proGraphG[i].succ) {
          words += e.args.size() + e.inputs.size() + e.outputs.size();
          if (!findEdge(e.other, i, 0)) __builtin_trap();
        }
      (void)words;
    });
  }
  return 0;
}
