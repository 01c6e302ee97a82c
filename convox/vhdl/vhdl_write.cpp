// Writing the flat design as structural VHDL: one entity named after the
// design whose ports are its port cells, and one architecture with a
// component per model used, a signal per internal net and a component
// instantiation per instance, its pins associated by name.  Names that are
// no VHDL identifiers are written as legal ones, unique without regard to
// case; bits "name[i]" of one name are written as one vector.
#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "vhdl.h"
#include "vhdl_state.h"
#include "yfile.h"
#include "ysystem.h"

namespace {

std::string lowered(const std::string &text) {
  std::string out = text;
  for (char &c : out) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return out;
}

bool alnum(char c) { return isalnum(static_cast<unsigned char>(c)) != 0; }

// A basic identifier of the 1987 standard that is no reserved word.
bool identifier(const std::string &s) {
  if (s.empty() || !isalpha(static_cast<unsigned char>(s[0])) || s.back() == '_') return false;
  for (size_t i = 0; i < s.size(); ++i)
    if (!alnum(s[i]) && !(s[i] == '_' && s[i + 1] != '_')) return false;
  return !vhdl_reserved(s);
}

// Names of one declarative region, where ports, signals, components and
// labels meet: each given name of a kind once, legal and unique.
enum NameKind { kDesign = 'd', kNet = 'n', kComponent = 'c', kLabel = 'l', kPin = 'p' };
class Names {
 public:
  const std::string &of(NameKind kind, const std::string &name) {
    std::string key = static_cast<char>(kind) + name;
    auto it = given_.find(key);
    if (it != given_.end()) return it->second;
    std::string base = identifier(name) ? name : legal(name), written = base;
    for (int n = 1; vhdl_reserved(written) || used_.count(lowered(written)); ++n) written = base + "_" + std::to_string(n);
    used_.insert(lowered(written));
    return given_[key] = written;
  }

 private:
  static std::string legal(const std::string &name) {
    std::string out;
    for (char c : name)
      if (alnum(c)) out.push_back(c);
      else if (!out.empty() && out.back() != '_') out.push_back('_');
    while (!out.empty() && out.back() == '_') out.pop_back();
    if (out.empty() || !isalpha(static_cast<unsigned char>(out[0]))) out = "n" + out;
    return out;
  }
  std::unordered_map<std::string, std::string> given_;
  std::unordered_set<std::string> used_;
};

// "base[i]": one bit of a vector.
bool vector_bit(const std::string &name, std::string *base, int *bit) {
  size_t open = name.rfind('[');
  if (open == std::string::npos || open == 0 || name.back() != ']' || open + 2 >= name.size()) return false;
  long value = 0;
  for (size_t i = open + 1; i + 1 < name.size(); ++i) {
    if (!isdigit(static_cast<unsigned char>(name[i]))) return false;
    value = value * 10 + (name[i] - '0');
    if (value > INT_MAX) return false;
  }
  base->assign(name, 0, open);
  *bit = static_cast<int>(value);
  return true;
}

const char *const kPortCells[] = {"ICPORTINPUT", "ICPORTOUTPUT", "ICPORTINOUT"};
const int kPortCellPin[] = {YPIN_OUTPUT, YPIN_INPUT, YPIN_BIDIRECTIONAL};

// The port kind (2 input, 3 output, 4 bidirectional) of an instance of a
// port cell: one of the standard names with one pin of the right type
// beside its logical-only world pin, or the cell the DEF reader makes for a
// design pin (a synthesised pad of the pin's name with the one pin "port"
// of the pin's direction); 0 for any other instance.
int port_kind(const YINST *inst) {
  const YMODEL *model = inst->model;
  const YMPIN *only = nullptr;
  int count = 0;
  for (const YMPIN *p = model->pins; p; p = p->next)
    if (!(p->type & YPIN_LOGICALPINONLY)) only = p, count++;
  if (count != 1) return 0;
  int type = only->type & 0xf;
  for (int k = 0; k < 3; ++k)
    if (!strcmp(model->name, kPortCells[k])) return type == kPortCellPin[k] ? YPIN_INPUT + k : 0;
  if ((model->align & YMODEL_SYNTHESISED) && (model->type & YMODEL_PAD) && !strcmp(only->name, "port") &&
      !strcmp(model->name, inst->name) && type >= YPIN_INPUT && type <= YPIN_BIDIRECTIONAL)
    return type;
  return 0;
}

bool declared(const YMPIN *pin) {
  int t = pin->type & 0xf;
  return t == YPIN_INPUT || t == YPIN_OUTPUT || t == YPIN_BIDIRECTIONAL;
}

const char *mode_of(int type) { return type == YPIN_INPUT ? "in" : type == YPIN_OUTPUT ? "out" : "inout"; }

// A name as written: a scalar, or bit "bit" of a vector.
struct Written {
  std::string name;
  int bit = -1;
  std::string text() const { return bit < 0 ? name : name + "(" + std::to_string(bit) + ")"; }
};

// The ports or signals of one kind whose names are bits "base[i]" become
// vectors when no name stands for the base alone; ports only when their
// bits are of one direction and run without a gap.
struct Vectors {
  struct Group {
    int lo = INT_MAX, hi = INT_MIN, type = 0, count = 0;
    bool mixed = false;
    std::unordered_set<int> bits;
  };
  std::map<std::string, Group> groups;
  std::unordered_set<std::string> scalars;

  void add(const std::string &name, int type) {
    std::string base;
    int bit;
    if (!vector_bit(name, &base, &bit)) {
      scalars.insert(name);
      return;
    }
    Group &g = groups[base];
    if (g.count && g.type != type) g.mixed = true;
    g.type = type;
    g.count++;
    if (!g.bits.insert(bit).second) g.mixed = true;
    g.lo = std::min(g.lo, bit), g.hi = std::max(g.hi, bit);
  }
  // The group a name is a bit of, or none.
  const Group *of(const std::string &name, bool contiguous, std::string *base, int *bit) const {
    if (!vector_bit(name, base, bit) || scalars.count(*base)) return nullptr;
    auto it = groups.find(*base);
    if (it == groups.end() || it->second.mixed) return nullptr;
    const Group &g = it->second;
    if (contiguous && g.count != g.hi - g.lo + 1) return nullptr;
    return &g;
  }
};

struct Port {
  std::string name;  // the instance's name
  int type;
  int net;
};

struct Writer {
  FILE *f = nullptr;
  Names names;  // the architecture's region: ports, signals, components, labels
  std::unordered_map<std::string, Names> pins;  // of each model, by name
  std::vector<Port> ports;
  Vectors port_vectors, signal_vectors;
  std::unordered_map<int, Written> actual;  // net index -> what instances associate
  std::vector<int> signals;                 // internal nets in net order
  std::unordered_set<std::string> components_of;  // models of the instances that are no ports

  Written written(const std::string &name, const Vectors &vectors, bool contiguous) {
    std::string base;
    int bit;
    if (vectors.of(name, contiguous, &base, &bit)) return {names.of(kNet, base), bit};
    return {names.of(kNet, name), -1};
  }

  void collect() {
    for (int i = 1; i <= numinstsG; ++i) {
      YINST *inst = instarrayG[i];
      int kind = port_kind(inst);
      if (!kind) continue;
      int net = 0;
      for (YGPIN *p = inst->pins; p && !net; p = p->next)
        if (!(p->mpin->type & YPIN_LOGICALPINONLY)) net = p->net;
      ports.push_back({inst->name, kind, net});
      port_vectors.add(inst->name, kind);
    }
    names.of(kDesign, cktNameG);
    for (Port &p : ports) {
      Written w = written(p.name, port_vectors, true);
      if (p.net > 0 && !actual.count(p.net)) actual[p.net] = w;
    }
    std::vector<char> used(numnetsG + 1, 0);
    for (int i = 1; i <= numinstsG; ++i) {
      if (port_kind(instarrayG[i])) continue;
      components_of.insert(instarrayG[i]->model->name);
      for (YGPIN *p = instarrayG[i]->pins; p; p = p->next)
        if (p->net > 0 && p->net <= numnetsG) used[p->net] = 1;
    }
    for (int n = 1; n <= numnetsG; ++n)
      if (used[n] && !actual.count(n)) {
        signals.push_back(n);
        signal_vectors.add(netarrayG[n]->name, 0);
      }
  }

  // One group of ports: its names, then its mode.
  void port_group(const std::vector<std::string> &group, const std::string &mode, bool *first, bool more) {
    if (*first) fputs("  port(", f), *first = false;
    for (size_t i = 0; i < group.size(); ++i) {
      fputs(i == 0 ? "    " : ",", f);
      if ((i + 1) % 5 != 0) fputc('\n', f);
      fputs(group[i].c_str(), f);
    }
    fprintf(f, ": %s%s", mode.c_str(), more ? ";\n" : "\n");
  }

  void entity() {
    fprintf(f, "entity %s is\n", names.of(kDesign, cktNameG).c_str());
    // By direction: the scalar ports, then each vector.
    std::vector<std::pair<std::vector<std::string>, std::string>> groups;
    for (int type : {YPIN_INPUT, YPIN_OUTPUT, YPIN_BIDIRECTIONAL}) {
      std::vector<std::string> scalars;
      std::vector<std::string> vectors;
      std::unordered_set<std::string> seen;
      for (Port &p : ports) {
        if (p.type != type) continue;
        std::string base;
        int bit;
        if (const Vectors::Group *g = port_vectors.of(p.name, true, &base, &bit)) {
          std::string name = names.of(kNet, base);
          if (seen.insert(name).second)
            vectors.push_back(name + "\t" + std::to_string(g->hi) + "\t" + std::to_string(g->lo));
          continue;
        }
        scalars.push_back(names.of(kNet, p.name));
      }
      if (!scalars.empty()) groups.push_back({scalars, std::string(mode_of(type)) + " BIT"});
      for (const std::string &v : vectors) {
        size_t a = v.find('\t'), b = v.find('\t', a + 1);
        groups.push_back({{v.substr(0, a)}, std::string(mode_of(type)) + " BIT_VECTOR(" + v.substr(a + 1, b - a - 1) +
                                                 " downto " + v.substr(b + 1) + ")"});
      }
    }
    bool first = true;
    for (size_t g = 0; g < groups.size(); ++g) port_group(groups[g].first, groups[g].second, &first, g + 1 < groups.size());
    if (!first) fputs("  );\n", f);
    fprintf(f, "end %s ;\n\n", names.of(kDesign, cktNameG).c_str());
  }

  void components() {
    if (!model_treeG) return;
    for (void *d = Yrbtree_enumerate(model_treeG, 1); d; d = Yrbtree_enumerate(model_treeG, 0)) {
      YMODEL *model = static_cast<YMODEL *>(d);
      if (!(model->align & YMODEL_REFERENCED) || !components_of.count(model->name)) continue;
      Names &own = pins[model->name];
      fprintf(f, " component %s\n", names.of(kComponent, model->name).c_str());
      bool any = false;
      for (YMPIN *p = model->pins; p; p = p->next) {
        if (!declared(p)) continue;
        fputs(any ? " ;\n" : "  port(\n", f);
        fprintf(f, "\t%s : %s BIT", own.of(kPin, p->name).c_str(), mode_of(p->type & 0xf));
        any = true;
      }
      if (any) fputs(" ) ;\n", f);
      fputs(" end component;\n\n", f);
    }
  }

  void signal_declarations() {
    std::unordered_set<std::string> done;
    for (int n : signals) {
      std::string name = netarrayG[n]->name, base;
      int bit;
      const Vectors::Group *g = signal_vectors.of(name, false, &base, &bit);
      Written w = written(name, signal_vectors, false);
      actual[n] = w;
      if (!done.insert(w.name).second) continue;
      if (g)
        fprintf(f, " signal %s : BIT_VECTOR(%d downto %d) ;\n", w.name.c_str(), g->hi, g->lo);
      else
        fprintf(f, " signal %s : BIT ;\n", w.name.c_str());
    }
    if (!signals.empty()) fputc('\n', f);
  }

  void instances() {
    for (int i = 1; i <= numinstsG; ++i) {
      YINST *inst = instarrayG[i];
      if (port_kind(inst)) continue;
      fprintf(f, "%s :", names.of(kLabel, inst->name).c_str());
      fprintf(f, " %s\n", names.of(kComponent, inst->model->name).c_str());
      // Every declared pin by name, an unconnected one "open".
      Names &own = pins[inst->model->name];
      bool any = false;
      for (YMPIN *m = inst->model->pins; m; m = m->next) {
        if (!declared(m)) continue;
        YGPIN *pin = nullptr;
        for (YGPIN *p = inst->pins; p && !pin; p = p->next)
          if (p->mpin == m && p->net > 0 && p->net <= numnetsG) pin = p;
        fputs(any ? ",\n" : "  port map (\n", f);
        auto it = pin ? actual.find(pin->net) : actual.end();
        fprintf(f, "\t%s => %s", own.of(kPin, m->name).c_str(), it == actual.end() ? "open" : it->second.text().c_str());
        any = true;
      }
      if (any) fputs("\n  )", f);
      fputs(" ;\n", f);
    }
  }
};

}  // namespace

int write_vhdl(const char *path) {
  FILE *f = Yfile_open(path, "w", YFILE_REPORT);
  if (!f) {
    Ymessage_print2(YMSG_ERROR, "icwrite_vhdl", "Couldn't open:%s\n", path);
    return 1;
  }
  YTIMEINFO t{};
  Ytime_info(static_cast<long>(time(nullptr)), &t);
  fprintf(f, "-- VHDL file %s created by Zorvex's convox\n", path);
  fprintf(f, "-- Creation Date: %d/%d/%d %d:%d:%d\n\n", t.day, t.month, t.year, t.hour, t.minute, t.second);
  // The models used are marked, port cells included; the marks stay.
  if (model_treeG)
    for (void *d = Yrbtree_enumerate(model_treeG, 1); d; d = Yrbtree_enumerate(model_treeG, 0))
      static_cast<YMODEL *>(d)->align &= ~YMODEL_REFERENCED;
  for (int i = 1; i <= numinstsG; ++i)
    if (YMODEL *model = Ystructure_model_find(instarrayG[i]->model->name)) model->align |= YMODEL_REFERENCED;
  Writer w;
  w.f = f;
  w.collect();
  w.entity();
  fprintf(f, "architecture STRUCTURE_VIEW of %s is\n", w.names.of(kDesign, cktNameG).c_str());
  w.components();
  w.signal_declarations();
  fputs("begin\n", f);
  w.instances();
  fputs("end STRUCTURE_VIEW ;\n", f);
  if (Yfile_close(f)) {
    Ymessage_print2(YMSG_ERROR, "icwrite_vhdl", "Couldn't write:%s\n", path);
    return 1;
  }
  Ymessage_print2(YMSG_PLAIN, "icwrite_vhdl", "%s written.\n", path);
  return 0;
}
