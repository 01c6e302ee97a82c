// Writing the design as an SDL netlist: every name in upper case, long
// lines wrapped before the item that would pass column 80.  A name the SDL
// scanner would not read back as one name refuses the whole file.
#include <map>
#include <string>
#include <vector>

#include "physical.h"
#include "sdl_state.h"
#include "yfile.h"
#include "ymessage.h"
#include "yrbtree.h"
#include "ystructure.h"

namespace {

// Writes items after a first text, wrapping before one that would pass 80.
struct Wrapped {
  FILE *fp;
  size_t running;
  void item(size_t length, const std::string &text) {
    size_t sum = running + length;
    if (sum > 80) fputc('\n', fp), running = 0;
    else running = sum;
    fputs(text.c_str(), fp);
  }
};

}  // namespace

int write_sdl(const char *path) {
  // The used models in name order, each with its instances in name order.
  std::map<std::string, std::vector<YINST *>> used;
  if (inst_treeG)
    for (auto *i = static_cast<YINST *>(Yrbtree_enumerate(inst_treeG, 1)); i;
         i = static_cast<YINST *>(Yrbtree_enumerate(inst_treeG, 0)))
      if (i->model) used[i->model->name].push_back(i);
  std::vector<YMODEL *> models;
  if (model_treeG)
    for (auto *m = static_cast<YMODEL *>(Yrbtree_enumerate(model_treeG, 1)); m;
         m = static_cast<YMODEL *>(Yrbtree_enumerate(model_treeG, 0)))
      if (used.count(m->name)) models.push_back(m);

  std::vector<const char *> names = {cktNameG ? cktNameG : "DESIGN"};
  for (YMODEL *m : models) {
    names.push_back(m->name);
    for (YINST *i : used[m->name]) names.push_back(i->name);
  }
  for (int n = 1; n <= numnetsG; ++n) {
    if (!netarrayG[n]) continue;
    names.push_back(netarrayG[n]->name);
    for (YGPIN *p = netarrayG[n]->pins; p; p = p->netnext) names.push_back(p->mpin->name);
  }
  int count = 0;
  const SvrKeyword *table = sdl_keywords(&count);
  if (!svr_names_fit("write_sdl", names.data(), int(names.size()), table, count)) {
    Ymessage_print2(YMSG_ERROR, "write_sdl", "Nothing written to %s.\n", path);
    return 1;
  }

  FILE *fp = Yfile_open(path, "w", 0);
  if (!fp) {
    Ymessage_print2(YMSG_ERROR, "write_sdl", "Couldn't open:%s\n", path);
    return 1;
  }
  auto up = [](const char *name) { return svr_upper(name ? name : ""); };
  fputs("USER: \"FERNHOLLOW\" ;\n", fp);
  fprintf(fp, "NAME: %s ;\n", up(cktNameG ? cktNameG : "DESIGN").c_str());
  fputs("PURPOSE: PLACEMENT ;\nLEVEL: GATE;\n", fp);
  // Without models "TYPES:" stands alone: a lone ";" would not read back.
  if (models.empty()) fputs("TYPES: ", fp);
  if (!models.empty()) {
    std::string first = up(models[0]->name);
    fprintf(fp, "TYPES: %s", first.c_str());
    Wrapped line{fp, first.size() + 7};
    for (size_t k = 1; k < models.size(); ++k) {
      std::string name = up(models[k]->name);
      line.item(name.size(), "," + name);
    }
  }
  fputs(";\n", fp);
  for (YMODEL *m : models) {
    const std::vector<YINST *> &insts = used[m->name];
    std::string model = up(m->name), first = up(insts[0]->name);
    fprintf(fp, "%s : %s", model.c_str(), first.c_str());
    Wrapped line{fp, model.size() + first.size()};
    for (size_t k = 1; k < insts.size(); ++k) {
      std::string name = up(insts[k]->name);
      line.item(name.size(), "," + name);
    }
    fputs(";\n", fp);
  }
  fputs("END ;\nNETSEGMENT ;\n", fp);
  for (int n = 1; n <= numnetsG; ++n) {
    YNET *net = netarrayG[n];
    if (!net) continue;
    std::string name = up(net->name);
    fprintf(fp, "%s = ", name.c_str());
    Wrapped line{fp, name.size() + 3};
    // Oldest first, the order a read binds them in: a written file reads
    // back to the same lists.
    std::vector<YGPIN *> pins;
    for (YGPIN *p = net->pins; p; p = p->netnext) pins.push_back(p);
    for (auto p = pins.rbegin(); p != pins.rend(); ++p) {
      std::string inst = up((*p)->inst->name), pin = up((*p)->mpin->name);
      line.item(inst.size() + pin.size() + 1, (p == pins.rbegin() ? "" : ",") + inst + "." + pin);
    }
    fputs(";\n", fp);
  }
  fputs("ENDNETS;\nENDC;\nEND_OF_FILE;\n", fp);
  Yfile_close(fp);
  return 0;
}
