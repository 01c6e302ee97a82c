// CIF files read into the GDS library, over a technology of three layers
// with GDS2 numbers, one of them reached through the CIF layer map; the
// library is emptied after every input.
#include "cif_magic.h"
#include "fuzz_layers.h"
#include "fuzz_support.h"
#include "yscale.h"

namespace {

void technology() {
  static bool done = false;
  if (done) return;
  done = true;
  Yscale_set(200, -1);
  fuzz::layers({{"1:0", "metal1", GDS_ORIENT_HORIZONTAL, GDS_TYPE_METAL},
                {"2:0", "metal2", GDS_ORIENT_VERTICAL, GDS_TYPE_METAL},
                {"3:0", "poly", GDS_ORIENT_ORTHOGONAL, GDS_TYPE_POLY}});
  cif_def_layer("CMF", "metal1");
  // Calls that double at every level stop early here.
  cif_place_limitG = 100000;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::start();
  technology();
  const std::string &path = fuzz::input_file(data, size, ".cif");
  fuzz::guarded([&] { read_cif(path.c_str()); });
  gds_free_all();
  return 0;
}
