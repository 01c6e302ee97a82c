// What the layout readers' targets share: the globals the translator's
// program holds for the GDS area (the stair-step size, the drawing layer's
// standard colours) and technology layers made through the GDS layer map.
#pragma once
#include <initializer_list>

#include "gds.h"
#include "rules.h"

double stairstepG = -1.0;
const char *ICcolor_std(int) { return "red"; }

namespace fuzz {

struct Layer {
  const char *pair, *name;
  int orient, type;
};

// The layers, each with its GDS2 pair.
inline void layers(std::initializer_list<Layer> list) {
  for (const Layer &l : list) gds_def_layer(l.pair, l.name, l.orient, l.type, "DEFAULT_COLOR", -1, -1, 1, 0);
}

}  // namespace fuzz
