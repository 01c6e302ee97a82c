// libFuzzer target of the translator's SDL reader: each input is read as an
// SDL netlist over the DEF tests' library; when it reads, the design is
// written as SDL and that file must read back (messages discarded).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_netlist_design.h"
#include "svr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::fresh_netlist_design();
  const std::string path = fuzz::input_file(data, size, ".sdl");
  fuzz::guarded([&] {
    if (read_sdl(path.c_str()) != 0 || Ystructure_abortG) return;
    const std::string out = path + ".out.sdl";
    if (write_sdl(out.c_str()) == 0 && read_sdl(out.c_str()) != 0) abort();
  });
  Ystructure_abortG = 0;
  return 0;
}
