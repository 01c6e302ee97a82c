// GDS2 streams read with conversion: every structure becomes a model
// (boundary, labelled pins in connected and label mode, keepouts) under a
// layer map of the sky130 inverter's layers and of small metal stacks, and
// its routing is listed as prerouting; models and library are emptied after
// every input.
#include <tcl.h>

#include <vector>

#include "fuzz_support.h"
#include "gds.h"
#include "rules.h"
#include "yrbtree.h"
#include "ystructure.h"

double stairstepG = -1.0;
const char *ICcolor_std(int) { return "red"; }
extern unsigned bmodeG, umodeG;

namespace {

YSTRUCTURE_FUNCS hooksS{};

Tcl_Interp *layer_map() {
  static Tcl_Interp *interp = nullptr;
  if (interp) return interp;
  interp = Tcl_CreateInterp();
  gds_init();
  Yrules_init();
  Ystructure_init(nullptr, &hooksS);
  const char *layers[][3] = {{"67:20", "li1", ""}, {"68:20", "met1", ""}, {"1:0", "metal1", ""},
                             {"3:0", "metal2", ""}};
  for (auto &l : layers) gds_def_layer(l[0], l[1], GDS_ORIENT_HORIZONTAL, GDS_TYPE_METAL, "DEFAULT_COLOR", 0.1, 0.1, 1, 0);
  gds_def_layer("67:44", "mcon", GDS_ORIENT_NONE, GDS_TYPE_CUT, "DEFAULT_COLOR", -1, -1, 1, 0);
  gds_def_layer("2:0", "via1", GDS_ORIENT_NONE, GDS_TYPE_CUT, "DEFAULT_COLOR", -1, -1, 1, 0);
  gds_def_layer("4:0", "metal3", GDS_ORIENT_VERTICAL, GDS_TYPE_METAL, "DEFAULT_COLOR", -1, -1, 1, 0);
  gds_def_boundary("236:0", 0, 0);
  gds_def_boundary("10:0", 0, 0);
  gds_def_port("67:20", "67:5");
  gds_def_port("68:20", "68:5");
  gds_def_port("1:0", "63:0");
  gds_def_port("3:0", "63:0");
  for (auto [a, b] : {std::pair{"67:44", "67:20"}, {"67:44", "68:20"}, {"2:0", "1:0"}, {"2:0", "3:0"}}) {
    gds_def_infer_port(a, b);
    gds_def_infer_port(b, a);
  }
  gds_def_keepout("5:0", "3:0", 2, 2, -1, 0);
  gds_def_keepout("5:0", "1:0", 1, -1, -1, 1);
  return interp;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::start();
  Tcl_Interp *interp = layer_map();
  const std::string &path = fuzz::input_file(data, size, ".gds");
  // The mode of the input's first byte: connected or label pins, bloated or
  // wire keepouts.
  unsigned mode = size ? data[0] : 0;
  bmodeG = (bmodeG | GDS_BMODE_CONVERT) & ~(0x800000u | 0x1000000u | 0x20000u);
  bmodeG = mode & 1 ? bmodeG | 0x40000000u : bmodeG & ~0x40000000u;
  umodeG = (umodeG & ~0x60u) | (mode & 2 ? 0x60u : 0x20u);
  fuzz::guarded([&] {
    gds_read_ascii(path.c_str(), nullptr, 1);
    std::vector<gds_structure *> all;
    if (YRBTREE *t = gds_struct_tree())
      for (void *s = Yrbtree_enumerate(t, 1); s; s = Yrbtree_enumerate(t, 0)) all.push_back(static_cast<gds_structure *>(s));
    for (gds_structure *s : all) {
      Tcl_ResetResult(interp);
      gds_extract_prerouting(interp, s, nullptr, -1, 0, mode & 4, 0);
    }
  });
  Ystructure_free_models();
  Ystructure_init(nullptr, &hooksS);
  gds_free_all();
  return 0;
}
