// Small designs for the timing tests, built record by record: models with
// pins, ports, delay arcs and lookup tables, instances, nets and their pins.
// Each test builds its design afresh (tk::reset forgets the previous one),
// and a recorder keeps everything the message channel prints.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "rules.h"
#include "structure.h"
#include "timing.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "ystring.h"

namespace tk {

inline std::string &captured() {
  static std::string text;
  return text;
}
inline void record(const char *text, int, void *) { captured() += text; }

struct Design {
  std::map<std::string, YMODEL *> models;
  std::map<std::string, YINST *> insts;
  std::map<std::string, YNET *> nets;
  std::vector<YINST *> order;
};
inline Design &D() {
  static Design d;
  return d;
}

// Forgets the design, the constraint store, the timing graph and the engine.
inline void reset() {
  static bool first = true;
  static YSTRUCTURE_FUNCS hooks{};
  if (first) {
    Ymessage_func(record, YMSGHOOK_OTHER, nullptr, 0);
    first = false;
  }
  zsa_free_state();
  SAtime_free_path_array();
  Ystructure_trees_free();
  if (net_hash_tableG) Yhash_free(net_hash_tableG);
  net_hash_tableG = nullptr;
  netarrayG = nullptr;
  numnetsG = 0;
  SAtime_sourcesG = SAtime_loadsG = nullptr;
  Ystructure_init(nullptr, &hooks);
  D() = Design{};
  numinstsG = 0;
  instarrayG = nullptr;
  SAtime_init_nets();
  SAtime_set_netidx(0);
  SAtime_defer_path(0);
  SAtime_build_graph(0);
  SAtime_prune(-1);
  SAhorizontal_path_weightG = SAvertical_path_weightG = 1;
  Yscale_delayG = Yscale_precisionG = 1;
  Yscale_norm_resG = Yscale_norm_capG = Yscale_capG = 1;
  Yscale_slewinG = 0.1;
  Yscale_precision_outputG = 0;
  SAtime_free_graph();
  SAtime_reinit_netset();
  captured().clear();
}

inline YMODEL *model(const char *name, int type = YMODEL_STANDARD) {
  auto *m = YCALLOC(1, YMODEL);
  m->name = Ystrclone(name);
  m->version_name = Ystrclone(name);
  m->numversions = 1;
  m->type = type;
  Yrbtree_insert(model_treeG, m);
  D().models[name] = m;
  return m;
}

inline YMPIN *mpin(YMODEL *m, const char *name) {
  for (YMPIN *p = m->pins; p; p = p->next)
    if (strcmp(p->name, name) == 0) return p;
  return nullptr;
}

inline YMPIN *pin(YMODEL *m, const char *name, int type, float cap = 0, float res = 0) {
  auto *p = YCALLOC(1, YMPIN);
  p->name = Ystrclone(name);
  p->type = static_cast<unsigned short>(type);
  auto *port = YCALLOC(1, YPORT);
  port->name = Ystrclone(name);
  port->cap = cap;
  port->res_lh = port->res_hl = res;
  p->ports = port;
  YMPIN **tail = &m->pins;
  while (*tail) tail = &(*tail)->next;
  *tail = p;
  return p;
}

inline YDELAY *arc(YMODEL *m, const char *from, const char *to, int unate, float rise, float fall,
                   float rdrv = -1, float fdrv = -1) {
  auto *a = YCALLOC(1, YDELAY);
  a->to = mpin(m, to);
  a->unate = static_cast<short>(unate);
  a->rise = rise;
  a->fall = fall;
  a->risevar = rdrv;
  a->fallvar = fdrv;
  a->kind12 = 0x21;
  a->kind34 = 0x43;
  YMPIN *p = mpin(m, from);
  a->next = p->delays;
  p->delays = a;
  return a;
}

// A table with its own template: index 1 over var1, index 2 (empty: one
// dimension) over var2, values row by row over index 1.
inline YDELAYTABLE *table(int var1, int var2, std::vector<float> i1, std::vector<float> i2,
                          std::vector<float> values) {
  auto *templ = YCALLOC(1, YLUTEMPLATE);
  templ->var1 = var1;
  templ->var2 = var2;
  auto *t = YCALLOC(1, YDELAYTABLE);
  t->templ = templ;
  t->count1 = static_cast<int>(i1.size());
  t->count2 = static_cast<int>(i2.size());
  t->index1 = YVECTOR_CALLOC(1, t->count1, float);
  for (int i = 0; i < t->count1; ++i) t->index1[i + 1] = i1[static_cast<size_t>(i)];
  if (t->count2) {
    t->index2 = YVECTOR_CALLOC(1, t->count2, float);
    for (int i = 0; i < t->count2; ++i) t->index2[i + 1] = i2[static_cast<size_t>(i)];
  }
  auto *m = YCALLOC(1, YDELAYMATRIX);
  m->rows = t->count2 ? t->count1 : 1;
  m->cols = t->count2 ? t->count2 : t->count1;
  m->v = YVECTOR_CALLOC(1, m->rows, float *);
  for (int r = 1; r <= m->rows; ++r) {
    m->v[r] = YVECTOR_CALLOC(1, m->cols, float);
    for (int c = 1; c <= m->cols; ++c) m->v[r][c] = values[static_cast<size_t>((r - 1) * m->cols + c - 1)];
  }
  t->matrix = m;
  return t;
}

inline YINST *inst(const char *name, const char *model) {
  auto *i = YCALLOC(1, YINST);
  i->name = Ystrclone(name);
  i->model = D().models.at(model);
  Yrbtree_insert(inst_treeG, i);
  D().insts[name] = i;
  D().order.push_back(i);
  numinstsG = static_cast<int>(D().order.size());
  instarrayG = D().order.data() - 1;
  return i;
}

inline YNET *net(const char *name) {
  auto *n = YCALLOC(1, YNET);
  n->name = Ystrclone(name);
  n->index = ++numnetsG;
  netarrayG[n->index] = n;
  Yhash_insert(net_hash_tableG, n->name, reinterpret_cast<void *>(static_cast<intptr_t>(n->index)));
  D().nets[name] = n;
  return n;
}

// Binds inst's pin to the net (created on first use); pins join the net's
// list at its end, so the net's pin order is the binding order.
inline YGPIN *bind(const char *inst, const char *pin, const char *net) {
  YINST *i = D().insts.at(inst);
  YNET *n = D().nets.count(net) ? D().nets[net] : tk::net(net);
  auto *g = YCALLOC(1, YGPIN);
  g->mpin = mpin(i->model, pin);
  g->inst = i;
  g->net = n->index;
  YGPIN **tail = &i->pins;
  while (*tail) tail = &(*tail)->next;
  *tail = g;
  YGPIN **ntail = &n->pins;
  while (*ntail) ntail = &(*ntail)->netnext;
  *ntail = g;
  return g;
}

inline YGPIN *gpin(const char *inst, const char *name) {
  for (YGPIN *g = D().insts.at(inst)->pins; g; g = g->next)
    if (strcmp(g->mpin->name, name) == 0) return g;
  return nullptr;
}

// The cell library of the tests: INV (A -> Z inverting), BUF (A -> Z), AND2
// (A, B -> Z), DFF (CK -> Q, D -> Q which the graph cuts, a setup and hold
// check CK -> D), all with scalar delays.
inline void library(float inv_delay = 1, float buf_delay = 2) {
  YMODEL *inv = model("INV");
  pin(inv, "A", YPIN_INPUT, 1);
  pin(inv, "Z", YPIN_OUTPUT, 0, 2);
  arc(inv, "A", "Z", 3, inv_delay, inv_delay, 2, 2);
  YMODEL *buf = model("BUF");
  pin(buf, "A", YPIN_INPUT, 1);
  pin(buf, "Z", YPIN_OUTPUT, 0, 1);
  arc(buf, "A", "Z", 1, buf_delay, buf_delay, 1, 1);
  YMODEL *and2 = model("AND2");
  pin(and2, "A", YPIN_INPUT, 1);
  pin(and2, "B", YPIN_INPUT, 1);
  pin(and2, "Z", YPIN_OUTPUT, 0, 1);
  arc(and2, "A", "Z", 1, 1, 1, 1, 1);
  arc(and2, "B", "Z", 1, 1, 1, 1, 1);
  YMODEL *dff = model("DFF");
  pin(dff, "D", YPIN_INPUT, 1);
  pin(dff, "CK", YPIN_INPUT, 1);
  pin(dff, "Q", YPIN_OUTPUT, 0, 1);
  arc(dff, "CK", "Q", 1, 3, 3, 1, 1);
  arc(dff, "D", "Q", 1, 1, 1, 1, 1);
}

inline std::string read_file(const std::string &path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs each test in a fresh temporary directory.
class InTempDir : public testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/zorvex_timing_XXXXXX";
    dir_ = mkdtemp(tmpl);
    ASSERT_NE(getcwd(old_, sizeof old_), nullptr);
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    reset();
  }
  void TearDown() override {
    EXPECT_EQ(chdir(old_), 0);
    std::filesystem::remove_all(dir_);
  }
  static std::string messages() { return captured(); }
  std::string dir_;
  char old_[4096] = {};
};

}  // namespace tk
