// Timing benchmarks: the timing graph build plus one full zero-slack analysis
// of a generated netlist of 10^5 gates with table delays, and the incremental
// evaluation of random moves in a 10^5-instance design with 10^4 paths.
//
// With ZSA_DUMP=<directory> the analysis benchmark also writes its netlist as
// top.v and its cells as cells.lib, for bench/zsa_opensta_check.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "rules.h"
#include "structure.h"
#include "timing.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "ystring.h"

namespace {

// ---- A generated design ----
const std::vector<float> SLEWS = {0.05f, 0.2f, 0.5f}, CAPS = {0.001f, 0.01f, 0.05f};
// Nine values row by row: a row for each entry of SLEWS and a column for each entry of CAPS.
// DELAY[5] = 0.55 belongs to slew 0.2 and load 0.05.
const std::vector<float> DELAY = {0.1f, 0.2f, 0.5f, 0.15f, 0.25f, 0.55f, 0.2f, 0.3f, 0.7f};
const std::vector<float> SLEW = {0.05f, 0.1f, 0.3f, 0.07f, 0.12f, 0.33f, 0.1f, 0.15f, 0.4f};

// Wraps nine values in a newly allocated 3 by 3 table whose first axis is the input transition and
// whose second is the output load. The axis vectors and the matrix are indexed from 1, the C++
// vectors from 0, hence the shifts by one.
YDELAYTABLE *table(const std::vector<float> &values) {
  auto *templ = YCALLOC(1, YLUTEMPLATE);
  templ->var1 = ICTABLE_INPUT_TRANSITION;
  templ->var2 = ICTABLE_OUTPUT_CAP;
  auto *t = YCALLOC(1, YDELAYTABLE);
  t->templ = templ;
  t->count1 = t->count2 = 3;
  t->index1 = YVECTOR_CALLOC(1, 3, float);
  t->index2 = YVECTOR_CALLOC(1, 3, float);
  auto *m = YCALLOC(1, YDELAYMATRIX);
  m->rows = m->cols = 3;
  m->v = YVECTOR_CALLOC(1, 3, float *);
  for (int i = 1; i <= 3; ++i) {
    t->index1[i] = SLEWS[static_cast<size_t>(i - 1)];
    t->index2[i] = CAPS[static_cast<size_t>(i - 1)];
    m->v[i] = YVECTOR_CALLOC(1, 3, float);
    // Row i = 2, column k = 3 reads values[(2 - 1) * 3 + 3 - 1] = values[5].
    for (int k = 1; k <= 3; ++k) m->v[i][k] = values[static_cast<size_t>((i - 1) * 3 + k - 1)];
  }
  t->matrix = m;
  return t;
}

// One entry feeds both the database model and the dumped library cell. The model stays null until
// make_cells fills it, and an unate of 3 is written as negative_unate, any other value as
// positive_unate.
struct Cell {
  const char *name;
  int inputs;
  int unate;
  const char *function;
  YMODEL *model;
};
// generate draws an index into this array with rng() % 3, so its length and that divisor must
// change together. No cell may have more inputs than IN_PINS has names.
Cell cellsG[] = {{"INV", 1, 3, "!A", nullptr}, {"BUF", 1, 1, "A", nullptr}, {"AND2", 2, 1, "A&B", nullptr}};
const char *IN_PINS[] = {"A", "B"};

YMPIN *add_pin(YMODEL *m, const char *name, int type, float cap) {
  auto *p = YCALLOC(1, YMPIN);
  p->name = Ystrclone(name);
  p->type = static_cast<unsigned short>(type);
  auto *port = YCALLOC(1, YPORT);
  port->name = Ystrclone(name);
  port->cap = cap;
  port->res_lh = port->res_hl = 1;
  p->ports = port;
  // Walking the address of the link, not the pin, lets an empty list and a filled one take the
  // same append. Pins therefore keep their order of creation.
  YMPIN **tail = &m->pins;
  while (*tail) tail = &(*tail)->next;
  *tail = p;
  return p;
}

// Registers each cell as a model with a single version. The output pin comes first because the
// delay arc of every input points to it.
void make_cells() {
  for (Cell &c : cellsG) {
    auto *m = YCALLOC(1, YMODEL);
    m->name = Ystrclone(c.name);
    m->version_name = Ystrclone(c.name);
    m->numversions = 1;
    m->type = YMODEL_STANDARD;
    Yrbtree_insert(model_treeG, m);
    YMPIN *z = add_pin(m, "Z", YPIN_OUTPUT, 0);
    for (int i = 0; i < c.inputs; ++i) {
      YMPIN *in = add_pin(m, IN_PINS[i], YPIN_INPUT, 0.002f);
      auto *a = YCALLOC(1, YDELAY);
      a->to = z;
      a->unate = static_cast<short>(c.unate);
      a->risevar = a->fallvar = 1;
      a->kind12 = 0x21;
      a->kind34 = 0x43;
      // Rise and fall share one table object, so changing the values through one slot changes the
      // other too.
      a->table[0] = a->table[1] = table(DELAY);
      a->table[2] = a->table[3] = table(SLEW);
      in->delays = a;
    }
    c.model = m;
  }
}

// Both vectors are indexed by gate and must stay the same length. Since a gate's output net
// follows from its number, it isn't stored: with 1000 primary nets, gate 5 drives net 1005.
struct Netlist {
  std::vector<int> cell;                 // per gate
  std::vector<std::vector<int>> inputs;  // per gate: net numbers (0-based)
  int primary = 0;                       // nets 0..primary-1 are inputs; gate g drives net primary+g
};

// Gates in order, each reading nets driven earlier within a window, so that
// the depth stays moderate (about 100 levels).
Netlist generate(int gates, int primary) {
  // The fixed seed and plain remainders, in place of library distributions, give the same netlist
  // on every run, so timings can be compared.
  std::mt19937 rng(12345);
  Netlist n;
  n.primary = primary;
  for (int g = 0; g < gates; ++g) {
    const int c = static_cast<int>(rng() % 3);
    n.cell.push_back(c);
    std::vector<int> in;
    const int known = primary + g;
    for (int i = 0; i < cellsG[c].inputs; ++i) {
      // Gate 0 with 1000 primary nets chooses among nets 0..999; gate 5000 knows 6000 nets and
      // chooses among 4000..5999. There must be at least one primary net, or the first window is 0
      // and the remainder below divides by zero.
      const int window = std::min(known, 2000);
      // Only lower-numbered nets can be drawn, which keeps the netlist free of loops. Both inputs
      // of an AND2 may land on the same net.
      in.push_back(known - 1 - static_cast<int>(rng() % static_cast<unsigned>(window)));
    }
    n.inputs.push_back(in);
  }
  return n;
}

std::string net_name(int k) { return "n" + std::to_string(k); }

// Takes the next index by counting numnetsG up, so netarrayG must already have room for it. The
// hash table stores the index itself cast to a pointer, not the address of the net.
YNET *make_net(int k) {
  auto *net = YCALLOC(1, YNET);
  net->name = Ystrclone(net_name(k).c_str());
  net->index = ++numnetsG;
  netarrayG[net->index] = net;
  Yhash_insert(net_hash_tableG, net->name, reinterpret_cast<void *>(static_cast<intptr_t>(net->index)));
  return net;
}

std::vector<YINST *> instsG;

// Puts one pin object at the head of two lists, the instance's and the net's. The lists thus run
// in reverse order of binding: an AND2 ends up as B, A, Z.
void bind(YINST *inst, YMPIN *mpin, YNET *net) {
  auto *g = YCALLOC(1, YGPIN);
  g->mpin = mpin;
  g->inst = inst;
  g->net = net->index;
  g->next = inst->pins;
  inst->pins = g;
  g->netnext = net->pins;
  net->pins = g;
}

YMPIN *mpin(YMODEL *m, const char *name) {
  for (YMPIN *p = m->pins; p; p = p->next)
    if (strcmp(p->name, name) == 0) return p;
  return nullptr;
}

// Builds the netlist into the database once per process.
void build(const Netlist &n) {
  // Both benchmarks call this, and the database is global, so the later calls do nothing, whatever
  // netlist they pass.
  static bool built = false;
  if (built) return;
  built = true;
  const int nets = n.primary + static_cast<int>(n.cell.size());
  // The net array must be sized before make_net writes into it.
  Ystructure_realloc_nets(nets + 10);
  // Static, so that the address handed to Ystructure_init stays valid after this function returns.
  static YSTRUCTURE_FUNCS hooks{};
  Ymessage_mode(YMSGMODE_SILENT);  // the figures only
  Ystructure_init(nullptr, &hooks);
  make_cells();
  std::vector<YNET *> net;
  // All nets are made before any gate, so that net[k] is the object for netlist number k when pins
  // are bound.
  for (int k = 0; k < nets; ++k) net.push_back(make_net(k));
  for (size_t g = 0; g < n.cell.size(); ++g) {
    auto *inst = YCALLOC(1, YINST);
    inst->name = Ystrclone(("g" + std::to_string(g)).c_str());
    const Cell &c = cellsG[n.cell[g]];
    inst->model = c.model;
    Yrbtree_insert(inst_treeG, inst);
    instsG.push_back(inst);
    bind(inst, mpin(c.model, "Z"), net[static_cast<size_t>(n.primary) + g]);
    for (size_t i = 0; i < n.inputs[g].size(); ++i) bind(inst, mpin(c.model, IN_PINS[i]), net[static_cast<size_t>(n.inputs[g][i])]);
  }
  numinstsG = static_cast<int>(instsG.size());
  // Moves the base back by one so that instarrayG[1] is instsG[0]. The array is the vector's own
  // storage: adding to instsG after this point could move it and leave instarrayG pointing at
  // freed memory.
  instarrayG = instsG.data() - 1;
  Yscale_delayG = Yscale_precisionG = Yscale_norm_resG = Yscale_norm_capG = Yscale_capG = 1;
  Yscale_slewinG = 0.1;
  SAtime_arrival_minG = 0;
  SAtime_required_maxG = 1000;
}

// Formats the nine values as three quoted rows separated by commas, the form a Liberty values
// attribute takes; the first row of DELAY becomes "0.100000, 0.200000, 0.500000".
std::string values(const std::vector<float> &v) {
  std::string out;
  for (size_t r = 0; r < 3; ++r) {
    out += r ? ", \"" : "\"";
    for (size_t c = 0; c < 3; ++c) out += (c ? ", " : "") + std::to_string(v[r * 3 + c]);
    out += "\"";
  }
  return out;
}

void dump(const Netlist &n, const char *dir) {
  const std::string d(dir);
  FILE *lib = fopen((d + "/cells.lib").c_str(), "w");
  FILE *v = fopen((d + "/top.v").c_str(), "w");
  if (!lib || !v) return;
  // The axis points are repeated here as text and must be kept equal to SLEWS and CAPS, as must
  // the input capacitance below and the one in make_cells; otherwise the two tools time different
  // cells.
  fputs("library (gen) {\n  delay_model : table_lookup;\n  time_unit : \"1ns\";\n  capacitive_load_unit (1, pf);\n"
        "  voltage_unit : \"1V\";\n  current_unit : \"1mA\";\n  pulling_resistance_unit : \"1kohm\";\n"
        "  lu_table_template (t2) { variable_1 : input_net_transition; variable_2 : total_output_net_capacitance;\n"
        "    index_1 (\"0.05, 0.2, 0.5\"); index_2 (\"0.001, 0.01, 0.05\"); }\n",
        lib);
  for (const Cell &c : cellsG) {
    fprintf(lib, "  cell (%s) {\n", c.name);
    for (int i = 0; i < c.inputs; ++i) fprintf(lib, "    pin (%s) { direction : input; capacitance : 0.002; }\n", IN_PINS[i]);
    fprintf(lib, "    pin (Z) { direction : output; function : \"%s\";\n", c.function);
    for (int i = 0; i < c.inputs; ++i)
      fprintf(lib,
              "      timing () { related_pin : \"%s\"; timing_sense : %s;\n"
              "        cell_rise (t2) { values (%s); }\n        cell_fall (t2) { values (%s); }\n"
              "        rise_transition (t2) { values (%s); }\n        fall_transition (t2) { values (%s); } }\n",
              IN_PINS[i], c.unate == 3 ? "negative_unate" : "positive_unate", values(DELAY).c_str(),
              values(DELAY).c_str(), values(SLEW).c_str(), values(SLEW).c_str());
    fputs("    } }\n", lib);
  }
  fputs("}\n", lib);
  // Marks the nets that some gate reads. A driven net without a reader becomes an output port, the
  // others become wires; the last gate's net is always an output, since no later gate exists to
  // read it.
  std::vector<char> read(static_cast<size_t>(n.primary) + n.cell.size(), 0);
  for (const auto &in : n.inputs)
    for (int k : in) read[static_cast<size_t>(k)] = 1;
  fputs("module top (", v);
  std::vector<std::string> ports, outs;
  for (int k = 0; k < n.primary; ++k) ports.push_back(net_name(k));
  for (size_t g = 0; g < n.cell.size(); ++g)
    if (!read[static_cast<size_t>(n.primary) + g]) outs.push_back(net_name(n.primary + static_cast<int>(g)));
  for (size_t i = 0; i < ports.size() + outs.size(); ++i)
    fprintf(v, "%s%s", i ? ", " : "", i < ports.size() ? ports[i].c_str() : outs[i - ports.size()].c_str());
  fputs(");\n", v);
  for (const auto &p : ports) fprintf(v, "  input %s;\n", p.c_str());
  for (const auto &p : outs) fprintf(v, "  output %s;\n", p.c_str());
  for (size_t g = 0; g < n.cell.size(); ++g) {
    const int out = n.primary + static_cast<int>(g);
    if (read[static_cast<size_t>(out)]) fprintf(v, "  wire %s;\n", net_name(out).c_str());
  }
  for (size_t g = 0; g < n.cell.size(); ++g) {
    const Cell &c = cellsG[n.cell[g]];
    fprintf(v, "  %s g%zu (.Z(%s)", c.name, g, net_name(n.primary + static_cast<int>(g)).c_str());
    for (size_t i = 0; i < n.inputs[g].size(); ++i) fprintf(v, ", .%s(%s)", IN_PINS[i], net_name(n.inputs[g][i]).c_str());
    fputs(");\n", v);
  }
  fputs("endmodule\n", v);
  fclose(lib);
  fclose(v);
}

const Netlist &netlist() {
  // Generated on the first call and kept, so the build, the dump and the counters all see the same
  // 101000 nets.
  static const Netlist n = generate(100000, 1000);
  return n;
}

// Graph build and one analysis: arrivals, the outputs' required times,
// required times and slacks (the report file is left out: OpenSTA writes one path).
void BM_ZsaGraphAndAnalysis(benchmark::State &state) {
  build(netlist());
  if (const char *dir = getenv("ZSA_DUMP")) dump(netlist(), dir);
  for (auto _ : state) {
    // Each iteration starts from a new timing state, so the graph build is part of the measured
    // time.
    zsa_create_state();
    zsa_time_init(1, 1, 1);
    zsa_loads(1, 0);
    zsa_forward();
    zsa_backward();
    benchmark::DoNotOptimize(zsa_slack_heap(1));
    // Freeing the state is kept off the clock but still has to happen before the next iteration
    // creates another.
    state.PauseTiming();
    zsa_free_state();
    state.ResumeTiming();
  }
  state.counters["gates"] = static_cast<double>(netlist().cell.size());
}
BENCHMARK(BM_ZsaGraphAndAnalysis)->Unit(benchmark::kMillisecond)->Iterations(5);

// Random moves over 10^4 length and wire-delay paths of 2 to 8 nets each.
void BM_IncrementalMove(benchmark::State &state) {
  build(netlist());
  // The library may call this function several times while it settles on an iteration count; the
  // paths are added to global state and must go in only once.
  static bool ready = false;
  std::mt19937 rng(99);
  if (!ready) {
    ready = true;
    SAtime_init_nets();
    SAtime_prune(-1);
    for (int p = 0; p < 10000; ++p) {
      SAtime_start_path();
      const int length = 2 + static_cast<int>(rng() % 7);
      // Nets are drawn at random from 1..numnetsG, so a path need not follow the netlist's
      // connections and may hold a net twice.
      for (int e = 0; e < length; ++e) SAtime_add_net_to_path(netarrayG[1 + rng() % static_cast<unsigned>(numnetsG)]->name);
      // The bound lies in 50..149; odd paths are length paths and even ones rise paths, 5000 of
      // each.
      SAtime_end_path(0, 50 + rng() % 100, 1, p % 2 ? SAPATH_LENGTH : SAPATH_RISE, 0);
    }
    SAhorizontal_path_weightG = SAvertical_path_weightG = 1;
    for (int n = 1; n <= numnetsG; ++n) {
      SANETTIME *t = SAtime_net_time(n);
      t->xlen = rng() % 30;
      t->ylen = rng() % 30;
    }
    SAtime_init_net_set();
    SAtime_initialize();
  }
  double cost = SAtimingcostG;
  long moves = 0;
  for (auto _ : state) {
    YINST *inst = instsG[rng() % instsG.size()];
    // Counted up once for each move, ahead of the membership tests that tell which nets this move
    // has already handled.
    ++SAnet_set_countG;
    for (YGPIN *p = inst->pins; p; p = p->next) {
      // A gate with both inputs on one net meets it twice; the second visit is skipped so that the
      // first trial lengths stand.
      if (SAtime_member_net_set(p->net)) continue;
      SAtime_set_add(p->net);
      SANETTIME *t = SAtime_net_time(p->net);
      t->xtrial = rng() % 30;
      t->ytrial = rng() % 30;
    }
    const double change = SAtime_calc_incr(inst);
    // Only moves that don't raise the cost are kept. After a rejected one the current lengths are
    // untouched, and the trial lengths are drawn anew the next time the net takes part.
    if (change <= 0) {
      SAtime_update(inst);
      cost += change;
      // The trial lengths become current only after SAtime_update has run. A net met twice is just
      // copied twice with the same values.
      for (YGPIN *p = inst->pins; p; p = p->next) {
        SANETTIME *t = SAtime_net_time(p->net);
        t->xlen = t->xtrial;
        t->ylen = t->ytrial;
      }
    }
    ++moves;
  }
  benchmark::DoNotOptimize(cost);
  state.counters["paths"] = SAnumpathsG;
  state.counters["moves"] = static_cast<double>(moves);
}
BENCHMARK(BM_IncrementalMove)->Unit(benchmark::kMicrosecond);

}  // namespace
