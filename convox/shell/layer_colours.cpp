// The window's colours of the GDS layer entries and of the sizer's
// layers: their slots in the drawing layer's colour table.
#include <cstring>

#include "gds.h"
#include "iclayer_color.h"
#include "pictrel.h"
#include "window.h"
#include "yrules.h"

std::string stipple_path(const char *stipple) {
  if (!stipple || !strcmp(stipple, "none")) return "none";
  char path[4200];
  return ICstipple_path(stipple, path);
}

int gds_colour_slot(const char *colour, const char *stipple) {
  return ICcolor_add(colour, stipple && strcmp(stipple, "none") ? stipple : nullptr, 0, 1);
}

void gds_set_layer_color(gds_layer_entry *entry, int update) {
  if (!entry->stipple) entry->stipple = gds_clone("gray50");
  if (entry->colour) {
    entry->colour_slot = gds_colour_slot(entry->colour, entry->stipple);
  } else if (!entry->design_layer) {
    entry->colour_slot = gds_colour_slot(gds_layer_defcolor(entry->index), entry->stipple);
  } else {
    if (update) IClayer_color_update();
    entry->colour_slot = static_cast<int>(Yreadpar_layer_gc(entry->design_layer));
  }
}

// The technology's colours are refreshed once, for the first entry that
// takes its technology layer's colour.
void gds_set_layer_colors() {
  if (!gdS) return;
  int update = 1;
  for (int i = 1; i <= gdS->entry_count; i++) {
    gds_layer_entry *entry = gdS->entries[i];
    if (!entry || entry->colour_slot > 0) continue;
    const int refresh = update && !entry->colour && entry->design_layer;
    gds_set_layer_color(entry, refresh);
    if (refresh) update = 0;
  }
}
