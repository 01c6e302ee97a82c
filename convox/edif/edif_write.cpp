// Writing the flat design as an EDIF 2 0 0 netlist: one library named after
// the design with a cell per library model and the design's own cell, whose
// contents hold the instances and every net of two pins or more.
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "edif.h"
#include "structure.h"
#include "verilog.h"
#include "yfile.h"
#include "ymessage.h"
#include "yrbtree.h"
#include "ysystem.h"

extern char *cktNameG;

namespace {

std::string folded(const char *name) {
  std::string s = name;
  for (char &c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return s;
}

// EDIF identifiers of one name space: every name becomes letters, digits
// and "_" only (others are replaced, a leading "_" or digit gets an "m"),
// and two names that would meet get a number so that references stay apart.
struct Identifiers {
  std::unordered_map<std::string, std::string> of;  // name -> identifier
  std::unordered_set<std::string> taken;
  const std::string &operator()(const char *name) {
    auto it = of.find(name);
    if (it != of.end()) return it->second;
    std::string id;
    if (name[0] == '_' || (name[0] >= '0' && name[0] <= '9') || !name[0]) id = "m";
    for (const char *p = name; *p; ++p) {
      char c = *p;
      bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
      id += ok ? c : '_';
    }
    // Identifiers compare without regard to case.
    std::string unique = id;
    for (int n = 1; taken.count(folded(unique.c_str())); ++n) unique = id + "_" + std::to_string(n);
    taken.insert(folded(unique.c_str()));
    return of.emplace(name, unique).first->second;
  }
};

// Names written in more than one spelling of the same letters: a reader
// keeps one spelling for all of them, so each is written with its own.
std::unordered_map<std::string, std::unordered_set<std::string>> spellingsS;
void spelling(const char *name) { spellingsS[folded(name)].insert(name); }

// The identifier alone when it is the name, else a rename form.
std::string rename_form(const std::string &id, const char *name) {
  if (id == name && spellingsS[folded(name)].size() < 2) return id;
  std::string quoted;
  for (const char *p = name; *p; ++p) quoted += *p == '"' ? '\'' : *p;  // strings cannot hold a double quote
  return "(rename " + id + " \"" + quoted + "\")";
}

const char *direction(int type) {
  switch (type & 0xf) {
    case YPIN_OUTPUT:
    case YPIN_BIDIRECTIONAL:
    case YPIN_POWER:
    case YPIN_GROUND:
    case YPIN_FEED:
      return "OUTPUT";
    default:
      return "INPUT";
  }
}

}  // namespace

int write_edif(const char *path) {
  FILE *f = Yfile_open(path, "w", YFILE_REPORT);
  if (!f) {
    Ymessage_print2(YMSG_ERROR, "icwrite_edif", "Couldn't open:%s\n", path);
    return 1;
  }
  const char *design = cktNameG ? cktNameG : "";
  long now = 0;
  YcurTime(&now);
  YTIMEINFO t{};
  Ytime_info(now, &t);
  fprintf(f, "(EDIF %s\n (EDIFVersion 2 0 0)\n (EDIFLevel 0)\n (keywordmap (keywordlevel 0) )\n (status (written\n",
          design);
  fprintf(f, "  (timestamp %d %d %d %d %d %d )\n", t.year, t.month, t.day, t.hour, t.minute, t.second);
  fprintf(f, "  (author \"Zorvex\")\n  (program \"convox\" (version \"d2.0.0edu40d\" )))\n )\n");
  fprintf(f, " (library %s\n  (EDIFLevel 0)\n  (technology (numberdefinition))\n", design);
  spellingsS.clear();
  if (model_treeG)
    for (auto *m = static_cast<YMODEL *>(Yrbtree_enumerate(model_treeG, 1)); m;
         m = static_cast<YMODEL *>(Yrbtree_enumerate(model_treeG, 0))) {
      spelling(m->name);
      for (YMPIN *p = m->pins; p; p = p->next) spelling(p->name);
    }
  for (int i = 1; i <= numinstsG; ++i)
    if (instarrayG[i]) spelling(instarrayG[i]->name);
  for (int n = 1; n <= numnetsG; ++n)
    if (netarrayG[n]) spelling(netarrayG[n]->name);
  Identifiers cells;
  cells(design);  // the design cell keeps its name
  std::unordered_map<std::string, Identifiers> pins;  // by model name: versions share their pins
  if (!model_treeG) {
    Ymessage_print2(YMSG_ERROR, "output_edif_library", "No model information found.  Did you read in a library?\n");
  } else {
    for (auto *m = static_cast<YMODEL *>(Yrbtree_enumerate(model_treeG, 1)); m;
         m = static_cast<YMODEL *>(Yrbtree_enumerate(model_treeG, 0))) {
      if (m->type == YMODEL_GROUP) continue;
      const std::string &id = cells(m->name);
      fprintf(f, "  (cell %s\n   (celltype generic)\n   (view %s\n    (viewtype netlist)\n     (interface\n",
              rename_form(id, m->name).c_str(), id.c_str());
      Identifiers &own = pins[m->name];
      for (YMPIN *p = m->pins; p; p = p->next)
        fprintf(f, "      (port %s (direction %s))\n", rename_form(own(p->name), p->name).c_str(), direction(p->type));
      fprintf(f, "     )\n    )\n   )\n");
    }
  }
  fprintf(f, "  (cell %s\n   (celltype generic)\n   (view %s\n    (viewtype netlist)\n    (interface )\n    (contents\n",
          design, design);
  Identifiers instances, nets;
  for (int i = 1; i <= numinstsG; ++i) {
    YINST *inst = instarrayG[i];
    if (!inst) continue;
    inst->model->align |= YMODEL_REFERENCED;
    const std::string &model = cells(inst->model->name);
    fprintf(f, "     (instance %s\n      (viewref %s\n       (cellref %s (libraryref %s))))\n",
            rename_form(instances(inst->name), inst->name).c_str(), model.c_str(), model.c_str(), design);
  }
  for (int n = 1; n <= numnetsG; ++n) {
    YNET *net = netarrayG[n];
    if (!net || !net->pins || !net->pins->netnext) continue;
    fprintf(f, "     (net %s\n      (joined", rename_form(nets(net->name), net->name).c_str());
    for (YGPIN *p = net->pins; p; p = p->netnext)
      fprintf(f, "\n       (portRef %s (instanceRef %s))", pins[p->inst->model->name](p->mpin->name).c_str(),
              instances(p->inst->name).c_str());
    fprintf(f, "))\n");
  }
  fprintf(f, "    )\n   )\n  )\n )\n)\n");
  int failed = ferror(f);
  if (Yfile_close(f) != 0 || failed) {
    Ymessage_print2(YMSG_ERROR, "icwrite_edif", "Couldn't write:%s\n", path);
    return 1;
  }
  spellingsS.clear();
  Ymessage_print2(YMSG_PLAIN, "icwrite_edif", "%s written.\n", path);
  return 0;
}
