// Builds a design, releases every record, tree and pool, builds it again
// and compares a text picture of both databases:
// ystructure_rebuild lib ckt.  Exit 0 when they are the same, 1 when not
// (the first differing lines on standard output), 2 on a failed build,
// 3 when the heap's tags were damaged.
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "structure.h"
#include "ymalloc.h"
#include "ymessage.h"

namespace {

void points(std::ostringstream &out, const double *x, const double *y, int n) {
  for (int i = 1; i <= n; i++) out << " (" << x[i] << " " << y[i] << ")";
}

std::string picture() {
  std::ostringstream out;
  for (void *p = Yrbtree_enumerate(model_treeG, 1); p; p = Yrbtree_enumerate(model_treeG, 0)) {
    YMODEL *first = static_cast<YMODEL *>(p);
    out << "model " << first->name << " type " << first->type << " versions " << first->numversions << "\n";
    for (int v = 0; v < first->numversions; v++) {
      YMODEL *m = Ystructure_version(first, v);
      out << " version " << m->version_name;
      if (m->boundary) points(out, m->boundary->x, m->boundary->y, m->boundary->count);
      out << "\n";
      for (YKEEPOUT *k = m->keepouts; k; k = k->next) {
        out << "  keepout " << k->layer << " " << k->flags;
        if (k->flags & YKEEPOUT_POLYGON)
          points(out, k->poly->x, k->poly->y, k->poly->count);
        else
          out << " " << k->rect->x1 << " " << k->rect->y1 << " " << k->rect->x2 << " " << k->rect->y2;
        out << "\n";
      }
      for (YMPIN *pin = m->pins; pin; pin = pin->next) {
        out << "  pin " << pin->name << " " << pin->type << (pin->function ? pin->function : "") << "\n";
        for (YPORT *port = pin->ports; port; port = port->next) {
          out << "   port " << port->name << " " << port->layer;
          points(out, port->x, port->y, port->numpts);
          out << "\n";
        }
        for (YDELAY *d = pin->delays; d; d = d->next) out << "   delay " << d->to->name << " " << d->unate << "\n";
      }
      for (YMINST *mi = m->minsts; mi; mi = mi->next) {
        out << "  minst " << mi->name << " " << (mi->unresolved ? mi->model_name : mi->model->name);
        for (YMBIND *b = mi->bindings; b; b = b->next)
          out << " " << (b->mnet ? b->mnet->name : "") << "=" << (b->mpin ? b->mpin->name : "");
        out << "\n";
      }
    }
  }
  for (int i = 1; i <= numinstsG; i++) {
    YINST *inst = instarrayG[i];
    out << "inst " << inst->name << " " << inst->model->name << " " << inst->x << " " << inst->y;
    for (YGPIN *g = inst->pins; g; g = g->next) out << " " << g->mpin->name << "=" << netarrayG[g->net]->name;
    out << "\n";
  }
  for (int i = 1; i <= numnetsG; i++) {
    int pins = 0;
    for (YGPIN *g = netarrayG[i]->pins; g; g = g->netnext) pins++;
    out << "net " << netarrayG[i]->name << " " << pins << "\n";
  }
  return out.str();
}

void release_all() {
  std::vector<YINST *> insts(instarrayG + 1, instarrayG + 1 + numinstsG);
  int nets = numnetsG;
  for (int i = 1; i <= nets; i++) Ystructure_free_net(i, 1);
  for (YINST *inst : insts) Ystructure_free_instance(inst, 1);
  YVECTOR_FREE(instarrayG, 1);
  instarrayG = nullptr;
  std::vector<YMODEL *> models;
  for (void *m = Yrbtree_enumerate(model_treeG, 1); m; m = Yrbtree_enumerate(model_treeG, 0))
    models.push_back(static_cast<YMODEL *>(m));
  for (YMODEL *m : models) Ystructure_free_model(m);
  Ystructure_trees_free();
  Ystructure_net_pool_free();
  Ystructure_inst_pool_free();
  Ystructure_gpin_pool_free();
  Ystructure_port_pool_free();
  Ystructure_mpin_pool_free();
  Ystructure_boun_pool_free();
  Ystructure_keepout_pool_free();
  Ystructure_rect_pool_free();
  Ystructure_mnet_pool_free();
}

}  // namespace

int main(int argc, char **argv) {
  Ymessage_mode(YMSGMODE_NORMAL | YMSGMODE_FLUSH);
  // Freed blocks are overwritten: a record used after its release shows.
  Ymalloc_debug(1);
  if (argc != 3) {
    fprintf(stderr, "usage: ystructure_rebuild lib ckt\n");
    return 2;
  }
  static YSTRUCTURE_FUNCS hooks{};
  if (Ystructure_build(argv[1], argv[2], &hooks) != 0) return 2;
  std::string before = picture();
  release_all();
  if (model_treeG || inst_treeG || numinstsG || numnetsG || Ystructure_net_pool()) return 1;
  if (Ystructure_build(argv[1], argv[2], &hooks) != 0) return 2;
  if (!Ystructure_net_pool() || !Ystructure_inst_pool()) printf("no new pools\n");
  std::string after = picture();
  if (Ymalloc_check() != 1) return 3;
  if (before == after) return 0;
  printf("before:\n%s\nafter:\n%s", before.c_str(), after.c_str());
  return 1;
}
