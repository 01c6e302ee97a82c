// Pad and cell models of a given size for the pad placement tests and the
// pad benchmark: a centred rectangle boundary, one version.
#pragma once
#include "structure.h"

namespace padmodels {

// A pad model: width w along its side, height h across it, centred.
inline YMODEL *model(const char *name, double w, double h, int type = YMODEL_PAD) {
  static YSTRUCTURE_FUNCS hooks{};
  Ystructure_init(nullptr, &hooks);
  if (YMODEL *m = Ystructure_model_find(name)) return m;
  Ystructure_add_model(name, type, 0);
  Ystructure_version_init(name);
  Ystructure_boundary_init();
  Ystructure_boundary_add(-w / 2, -h / 2);
  Ystructure_boundary_add(w / 2, h / 2);
  Ystructure_boundary_end();
  Ystructure_version_end();
  Ystructure_end_model();
  return Ystructure_model_find(name);
}

}  // namespace padmodels
