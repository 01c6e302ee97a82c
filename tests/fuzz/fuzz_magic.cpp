// Magic cells read into the GDS library, over a technology with plain
// layers, a contact that stands for the layers of its via and a boundary
// layer; every other input is converted after the read.  The library is
// emptied after every input.
#include "cif_magic.h"
#include "fuzz_layers.h"
#include "fuzz_support.h"
#include "yscale.h"

namespace {

void technology() {
  static bool done = false;
  if (done) return;
  done = true;
  Yscale_set(1, -1);
  fuzz::layers({{"46:1", "polysilicon", GDS_ORIENT_ORTHOGONAL, GDS_TYPE_POLY},
                {"49:1", "metal1", GDS_ORIENT_HORIZONTAL, GDS_TYPE_METAL},
                {"51:1", "metal2", GDS_ORIENT_VERTICAL, GDS_TYPE_METAL},
                {"47:1", "polycontact", GDS_ORIENT_ORTHOGONAL, GDS_TYPE_CUT},
                {"62:0", "outline", GDS_ORIENT_ORTHOGONAL, GDS_TYPE_BOUNDARY}});
  for (const char *layer : {"polysilicon", "polycontact", "metal1"}) Yrules_via_geometry(layer, -1, -1, 1, 1);
  Yrules_via("polycontact", "polysilicon", "metal1", 0, 0, -1.0);
  Yrules_overhang("polycontact", "metal1", 1);
  Yrules_end(0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::start();
  technology();
  const std::string &path = fuzz::input_file(data, size, ".mag");
  fuzz::guarded([&] { read_magic(path.c_str(), size % 2); });
  gds_free_all();
  return 0;
}
