// Reads LEF files and prints, after the reads, every name the stores kept:
// layers, vias, sites, models with their foreign cells, pins, ports and macro
// sites.  Run under a memory checker by the LEF tests.
#include <cstdio>

#include "physical.h"
#include "rows.h"
#include "rules.h"

int main(int argc, char **argv) {
  bmodeG |= BMODE_QUIET;
  Start_Scale();
  for (int i = 1; i < argc; ++i)
    if (read_lef(argv[i]) != 0) return 1;
  for (int id = 1; id <= Yreadpar_numlayers(); ++id) printf("layer %s\n", Yreadpar_id2layer(id));
  for (int id = 1; id <= Yreadpar_numvias(); ++id) printf("via %s\n", Yreadpar_viaId2name(id));
  for (YSITEDEF *d = Yblk_sitedef_enum(1); d; d = Yblk_sitedef_enum(0)) printf("site %s\n", d->name);
  for (void *m = Yrbtree_enumerate(model_treeG, 1); m; m = Yrbtree_enumerate(model_treeG, 0)) {
    YMODEL *model = static_cast<YMODEL *>(m);
    printf("model %s %s %s\n", model->name, model->version_name, model->foreign ? model->foreign : "-");
    for (YMSITE *s = model->msites; s; s = s->next)
      for (int k = 1; k <= s->count; ++k) printf("  site %s\n", s->names[k]);
    for (YMPIN *pin = model->pins; pin; pin = pin->next)
      for (YPORT *port = pin->ports; port; port = port->next) printf("  pin %s port %s\n", pin->name, port->name);
  }
  return 0;
}
