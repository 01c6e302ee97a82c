/*
 * Builds the shared fixture design on the first call; later calls return at once.
 */
#include "fuzz_design.h"

#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "structure.h"

namespace fuzz {

void design() {
  static bool done = false;
  if (done) return;
  done = true;
  start();
  // Static, so the address passed stays valid after this returns.
  static YSTRUCTURE_FUNCS hooks{};
  std::string data = TEST_DATA_DIR "/native/";
  if (Ystructure_build((data + "basic.lib").c_str(), (data + "basic.ckt").c_str(), &hooks) != 0) abort();
  Ystructure_abortG = 0;
}

}  // namespace fuzz
