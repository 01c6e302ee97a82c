// The placement file reader on arbitrary input, over a small design of two
// models and two instances.  The first byte chooses whether lines of known
// models create the instances the design lacks.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "rows.h"
#include "structure.h"
#include "ymessage.h"

namespace {

const char kLibrary[] =
    "LIBRARY\n"
    "MODEL INV TYPE STANDARD\nVERSION v0\nBOUNDARY (0 0) (0 100) (50 100) (50 0)\n"
    "PIN A I PORT A (10 50) LAYER 1\nENDVERSION\nVERSION v1\nBOUNDARY (0 0) (0 100) (60 100) (60 0)\n"
    "PIN A I PORT A (10 50) LAYER 1\nENDVERSION\nENDMODEL\n"
    "MODEL BIG TYPE HARDCELL\nVERSION v0\nBOUNDARY (0 0) (0 400) (300 400) (300 0)\nENDVERSION\nENDMODEL\n"
    "ENDLIBRARY\n";
const char kCircuit[] = "CIRCUIT f\nINSTANCE i1 INV\nINSTANCE m1 BIG\nENDCIRCUIT\n";

std::string pathG;
YSTRUCTURE_FUNCS hooksG{};

void quiet(const char *, int, void *) {}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  Ymessage_func(quiet, YMSGHOOK_OTHER, nullptr, 0);
  std::string lib = fuzz::temp_file(kLibrary, sizeof kLibrary - 1), ckt = fuzz::temp_file(kCircuit, sizeof kCircuit - 1);
  Ystructure_init("f", &hooksG);
  if (Ystructure_build(lib.c_str(), ckt.c_str(), &hooksG)) abort();
  unlink(lib.c_str());
  unlink(ckt.c_str());
  pathG = fuzz::temp_file("", 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  FILE *fp = fopen(pathG.c_str(), "w");
  fwrite(data + 1, 1, size - 1, fp);
  fclose(fp);
  read_placement(pathG.c_str(), data[0] & 1, nullptr);
  return 0;
}
