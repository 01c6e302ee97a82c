// Layer display colours.
#include "iclayer_color.h"

#include "yrules.h"
#include "ystring.h"

// The drawing layer's colour table.  Weak: the database core also goes into
// programs without a window, where these stay unresolved and nothing is
// coloured.
__attribute__((weak)) int ICcolor_add(const char *name, const char *stipple, int attribute, int create);
__attribute__((weak)) const char *ICcolor_std(int index);
__attribute__((weak)) const char *ICcolor_name(int index);

namespace {

// Standard colour indices of the 1st to 8th routing layer; later ones are blue again.
constexpr int ROUTING_COLORS[] = {5, 8, 11, 9, 17, 15, 16, 13};
constexpr int POLY_COLOR = 4, OTHER_COLOR = 2;

bool drawing_layer_present() { return ICcolor_add && ICcolor_std; }

// The standard colour of a layer without one of its own; routing layers
// advance the ordinal.  A type of -1 (not recognised) has no kind bits.
int standard_color(int id, int &routing_ordinal) {
  const int type = Yreadpar_id2type(id);
  const char *name = Yreadpar_id2layer(id);
  if (type > 0 && (type & 0x4)) return POLY_COLOR;
  if (name && Ystrnicmp(name, "poly", 4) == 0) return POLY_COLOR;
  if (type > 0 && (type & YLAYER_ROUTING)) {
    const int ordinal = routing_ordinal++;
    return ordinal < 8 ? ROUTING_COLORS[ordinal] : ROUTING_COLORS[0];
  }
  return OTHER_COLOR;
}

}  // namespace

int IClayer_color_update() {
  const int n = Yreadpar_numlayers();
  if (!drawing_layer_present()) return n;
  int routing_ordinal = 0;
  for (int id = 1; id <= n; ++id) {
    const char *color = Yreadpar_layer_color(id);
    const char *stipple = Yreadpar_layer_stipple(id);
    if (!stipple)
      stipple = "gray50";
    else if (Ystricmp(stipple, "none") == 0)
      stipple = nullptr;
    const int index = color ? ICcolor_add(color, stipple, 0, 1)
                            : ICcolor_add(ICcolor_std(standard_color(id, routing_ordinal)), stipple, 0, 1);
    Yrules_layer_gc(id, index);
  }
  return n;
}

int IClayer_color(int id) {
  const char *color = Yreadpar_layer_color(id);
  if (!color || !drawing_layer_present()) return 0;
  const int index = ICcolor_add(color, Yreadpar_layer_stipple(id), 0, 1);
  Yrules_layer_gc(id, index);
  return index;
}

const char *IClayer_color_name(int id) {
  if (ICcolor_name)
    if (const char *name = ICcolor_name(static_cast<int>(Yreadpar_layer_gc(id)))) return name;
  const char *rule = Yreadpar_layer_color(id);
  return rule && *rule ? rule : "default";
}
