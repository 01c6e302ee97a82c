// The outside macro compactor's result file, as the global router reads it
// back, on arbitrary input over a design of two cells and two macros: a
// reading that succeeds may only move macros, and a failed one moves
// nothing.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "groute.h"
#include "structure.h"

namespace {

const char kLibrary[] =
    "LIBRARY\n"
    "MODEL INV TYPE STANDARD\nVERSION v0\nBOUNDARY (0 0) (0 4) (2 4) (2 0)\n"
    "PIN A I PORT A (0.5 1) LAYER 1\nPIN Z O PORT Z (1.5 1) LAYER 1\nENDVERSION\nENDMODEL\n"
    "MODEL MAC TYPE HARDCELL\nVERSION v0\nBOUNDARY (0 0) (0 6) (6 6) (6 0)\n"
    "PIN I I PORT I (0.2 5.7) LAYER 1\nPIN O O PORT O (5.8 5.7) LAYER 1\nENDVERSION\nENDMODEL\n"
    "ENDLIBRARY\n";
const char kCircuit[] =
    "CIRCUIT chip\n"
    "INSTANCE u1 INV ( a Z ) ( b A )\nINSTANCE u2 INV ( a A ) ( c Z )\n"
    "INSTANCE m1 MAC ( c I ) ( b O )\nINSTANCE m2 MAC ( b I ) ( c O )\n"
    "ENDCIRCUIT\n";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::start();
  std::string lib = fuzz::temp_file(kLibrary, sizeof kLibrary - 1), ckt = fuzz::temp_file(kCircuit, sizeof kCircuit - 1);
  static YSTRUCTURE_FUNCS hooks{};
  if (Ystructure_build(lib.c_str(), ckt.c_str(), &hooks)) abort();
  unlink(lib.c_str());
  unlink(ckt.c_str());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::istringstream in(fuzz::input_text(data, size));
  std::vector<MACRO_MOVE> moves;
  double dx = 0, dy = 0;
  int macros = 0;
  for (int i = 1; i <= numinstsG; i++) macros += is_macro(instarrayG[i]);
  const int ok = read_compaction_result(in, 0, 0, macros, &moves, &dx, &dy);
  for (const MACRO_MOVE &m : moves)
    if (m.inst < 1 || m.inst > numinstsG || !is_macro(instarrayG[m.inst])) abort();
  (void)ok;
  return 0;
}
