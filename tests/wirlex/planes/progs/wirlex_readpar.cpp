// Runs the router's parameter reader on <design>.par in the working
// directory and, with "dump", prints the technology record it built, one
// fact a line, for the tests to compare.  With "rules <file>" the rules
// arrive later, from that file, as they do from a library file.  With
// "spacing <layer> <width>x<length> ..." it prints the side spacings the
// tables give a shape of that width lying along x (sizes in microns).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "../router_seams.h"
#include "native.h"
#include "rules.h"

namespace {

void dump() {
  RouterTech *t = router_tech();
  std::printf("layers %d %d vias %d max_pitch %.0f big_cost %.0f via_cost %.0f bend_cost %.0f\n", t->nrouting,
              t->nlayers, t->nvias, t->max_pitch, t->big_cost, via_costG, bend_costG);
  for (int i = 1; i <= t->nlayers; i++) {
    std::printf("layer %d id %d type %#x direction %d", i, t->layer_id[i], t->layer_type[i], t->direction[i]);
    if (i <= t->nrouting)
      std::printf(" width %.0f pitch %.0f spacing %.0f spacing2 %.0f half %.0f cost %.0f", t->width[i], t->pitch[i],
                  t->spacing[i], t->spacing2[i], t->half_width[i], t->wrongway_cost[i]);
    std::printf("\n");
  }
  for (int i = 1; i <= t->nvias; i++) {
    RouterVia *v = t->vias[i];
    std::printf("via %d %s %d-%d cut %d ordinal %d flags %#x flags2 %d shift %.0f %.0f", v->index, v->name, v->lower,
                v->upper, v->cut, v->ordinal, v->flags, v->flags2, v->x_shift, v->y_shift);
    for (const ViaRectangle *r : {&v->lower_rect, &v->cut_rect, &v->upper_rect})
      std::printf(" [%.0f %.0f %.0f %.0f]", r->x1, r->y1, r->x2, r->y2);
    std::printf(" cost %.0f\n", v->cost);
  }
  for (int l = 1; l <= t->nrouting; l++) {
    std::printf("up %d:", l);
    for (int i = 1; i <= t->up_via_count[l]; i++) std::printf(" %s", t->up_vias[l][i]->name);
    std::printf(" down:");
    for (int i = 1; i <= t->down_via_count[l]; i++) std::printf(" %s", t->down_vias[l][i]->name);
    std::printf("\n");
  }
  std::printf("umode %#x vmode %#x emode %#x rmode %#x\n", umodeG, vmodeG, emodeG, rmodeG);
  std::printf("padspace %.0f %.0f %.0f %.0f prune %d wait %s\n", SAcore_to_padspaceG[0], SAcore_to_padspaceG[1],
              SAcore_to_padspaceG[2], SAcore_to_padspaceG[3], SApad_pruneG, wait_markerG ? wait_markerG : "-");
  std::printf("background %s\n", seams::background.c_str());
}

void print_spacings(int layer, int count, char **shapes) {
  for (int i = 0; i < count; i++) {
    char *x = nullptr, ends[64], sides[64];
    const double w = std::strtod(shapes[i], &x), l = x && *x == 'x' ? std::strtod(x + 1, nullptr) : 0;
    YRECT r = {0, 0, Yscale_in(l), Yscale_in(w)};
    double s[4];
    spacing_table_rect(&r, layer, 0, s, 0);
    std::printf("%s: ends %s sides %s\n", shapes[i], Yscale_out_string(ends, s[0], 0), Yscale_out_string(sides, s[1], 0));
  }
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: wirlex_readpar design [dump]\n");
    return 2;
  }
  cktNameG = argv[1];
  readpar();
  if (argc > 3 && !std::strcmp(argv[2], "rules")) {
    std::printf("rules delayed: %d\n", Yrules_delayed(-1));
    std::fflush(stdout);
    if (FILE *f = std::fopen(argv[3], "r")) Yrules_read(f, argv[3], 0);
  }
  std::fflush(stdout);
  if (argc > 2 && !std::strcmp(argv[2], "dump")) dump();
  if (argc > 3 && !std::strcmp(argv[2], "spacing")) print_spacings(std::atoi(argv[3]), argc - 4, argv + 4);
  return 0;
}
