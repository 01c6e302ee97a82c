// libFuzzer target of the obstruction conversion at the end of every LEF
// macro: each input is read as a LEF file into a fresh rule store and design,
// in the obstruction mode its length picks (keepouts; wires with the shapes
// touching pins moved into them; keepouts with pin clearances; bloated).
#include <cstdlib>

#include "def_fresh.h"
#include "fuzz_support.h"
#include "physical.h"
#include "rules.h"

namespace {

constexpr unsigned kModes[] = {0, UMODE_OBS_MODES | UMODE_WIRES_TOUCHING_PINS, UMODE_REMOVE_PIN_OBS,
                               UMODE_OBS_MODEL | UMODE_REMOVE_PIN_OBS};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const bool registered = atexit(release_design) == 0;
  (void)registered;
  fuzz::start();
  const std::string &path = fuzz::input_file(data, size, ".lef");
  lef_fresh_technology();
  ICtechno_free();
  bmodeG = BMODE_TECHNOLOGY | BMODE_SITES | BMODE_MACROS | BMODE_QUIET;
  umodeG = kModes[size % 4];
  fuzz::guarded([&] { read_lef(path.c_str()); });
  return 0;
}
