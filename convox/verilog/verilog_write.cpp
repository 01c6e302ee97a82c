// Writing the flat design as one structural Verilog module, with names
// escaped, or replaced one-to-one through the name dictionary that later
// writers share.
#include <algorithm>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "native.h"
#include "ydset.h"
#include "verilog_store.h"
#include "yfile.h"
#include "ysystem.h"

namespace {

// Puts the database's net and instance arrays out as Verilog text in a fixed order: port
// declarations or a copied header, wires, assigns, then instances. Each net, model and instance
// name first passes through Writer::name, which chooses between a Tcl filter, the dictionary and
// escaping. The dictionary is file-wide state that lasts from its creation until it is freed, so
// separate writes in between agree on the names. Ports are collected before the wires because the
// wire pass leaves out what the ports already declare.
constexpr const char kSpecial[] = "()<>:/!~{}|$";

// The two tables are kept as inverses of each other; the reverse one also tells whether a written
// name is already taken.
struct Dictionary {
  std::unordered_map<std::string, std::string> forward;  // design name -> written name
  std::unordered_map<std::string, std::string> reverse;
};
// Null until a dictionary is created; its mere presence switches unfiltered writes from escaping
// to replacement.
std::unique_ptr<Dictionary> dictionaryS;

// The length of a name without the bit index "[n]" that ends it, if any.
size_t without_bit(const std::string &name) {
  size_t open = name.rfind('[');
  // An index needs at least one digit and a name before it, so "a[]" and "[3]" count as whole
  // names, while "a[12]" gives 1.
  if (open == std::string::npos || open == 0 || name.back() != ']' || open + 2 >= name.size()) return name.size();
  for (size_t i = open + 1; i + 1 < name.size(); ++i)
    if (name[i] < '0' || name[i] > '9') return name.size();
  return open;
}

// A character a plain identifier cannot hold at that place: the twelve
// special characters, and any other that Verilog does not allow (a point, a
// blank, a leading digit, ...), which would otherwise make the text unreadable.
bool special_at(const std::string &name, size_t i) {
  char c = name[i];
  if (strchr(kSpecial, c)) return true;
  bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
  return !(letter || (i > 0 && c >= '0' && c <= '9'));
}

bool special(const std::string &name) {
  // Only the last index is exempt: in "a[1][2]" the first four characters are tested, and the
  // inner bracket makes the name special.
  size_t n = without_bit(name);
  for (size_t i = 0; i < n; ++i)
    if (special_at(name, i)) return true;
  return false;
}

// Keeps the length and the closing bit index: "a/b[3]" becomes "a_b[3]". Different names can come
// out equal here; verilog_replace_name separates them when there is a dictionary.
std::string replaced(const char *name) {
  std::string out = name;
  size_t n = without_bit(out);
  for (size_t i = 0; i < n; ++i)
    if (special_at(out, i)) out[i] = '_';
  return out;
}

struct Writer {
  Tcl_Interp *interp;
  const char *filter;
  std::string name(const char *text, const char *kind) {
    // The result is copied into a string because both functions may return a static buffer that
    // their next call overwrites.
    if (!filter) return dictionaryS ? verilog_replace_name(text) : verilog_escape_name(text);
    std::string result;
    if (!verilog_filter_call(interp, filter, text, kind, "verilog_update_string", &result)) return text;
    // A Tcl result may come wrapped in list braces; one outer pair is taken off before the length
    // is capped at 1023.
    if (result.size() >= 2 && result.front() == '{' && result.back() == '}') result = result.substr(1, result.size() - 2);
    if (result.size() > 1023) result.resize(1023);
    return result;
  }
};

// A written name "base[n]" of a plain identifier: one bit of a vector.
bool vector_bit(const std::string &name, std::string *base, int *bit) {
  size_t open = without_bit(name);
  // An escaped name is one identifier, brackets included, so it is never split. The search for the
  // first bracket also turns down names with two indexes.
  if (open == name.size() || name[0] == '\\' || name.find('[') != open) return false;
  base->assign(name, 0, open);
  *bit = atoi(name.c_str() + open + 1);
  return true;
}

// The lowest and highest bit met for a base name. The declared range covers everything between
// them, even bits that have no net.
struct Vector {
  int lo, hi;
};

bool port_instance(YINST *inst, const char **name) {
  // The type word carries group and virtual flags as well, which must be masked off before it is
  // compared with a single kind.
  int type = inst->model->type & ~(YMODEL_GROUP | YMODEL_VIRTUAL);
  return type == YMODEL_PAD && FHisa_zorvex_io(inst, name);
}

bool physical_only(YINST *inst) {
  int type = inst->model->type & ~(YMODEL_GROUP | YMODEL_VIRTUAL);
  return type == YMODEL_FEED || type == YMODEL_SPACER || type == YMODEL_COVERCELL || type == YMODEL_SOFTCOVERCELL;
}

}  // namespace

// Returns the argument itself when nothing needs escaping, otherwise a static buffer that is valid
// until the next call. The index goes inside the escape, so "a/b[3]" becomes a scalar identifier,
// and the trailing blank is required because only white space ends an escaped name.
const char *verilog_escape_name(const char *name) {
  static std::string buffer;
  if (!name || !*name || !special(name)) return name;
  buffer = std::string("\\") + name + " ";
  return buffer.c_str();
}

// Without a dictionary this is a plain substitution with no check for clashes. With one, a name
// not seen before is entered on the spot, so later lookups of it get the same answer.
const char *verilog_replace_name(const char *name) {
  static std::string buffer;
  if (!name) return name;
  buffer = replaced(name);
  if (!dictionaryS) return buffer.c_str();
  Dictionary &d = *dictionaryS;
  auto it = d.forward.find(name);
  if (it != d.forward.end()) return (buffer = it->second).c_str();
  std::string written = buffer;
  // Tries suffixes until the name is free: if "a/b" already holds "a_b", then "a.b" is written as
  // "a_b__1".
  for (int n = 1; d.reverse.count(written); ++n) written = buffer + "__" + std::to_string(n);
  d.forward[name] = written;
  d.reverse[written] = name;
  return (buffer = written).c_str();
}

// Drops any earlier dictionary. Nets are entered before instances, so in a clash the net keeps the
// unsuffixed spelling; a net and an instance of the same name share one entry.
void verilog_dictionary_create() {
  dictionaryS = std::make_unique<Dictionary>();
  for (int i = 1; i <= numnetsG; ++i)
    if (netarrayG[i]) verilog_replace_name(netarrayG[i]->name);
  for (int i = 1; i <= numinstsG && instarrayG; ++i)
    if (instarrayG[i]) verilog_replace_name(instarrayG[i]->name);
  Ymessage_print2(YMSG_IMMEDIATE, "verilog_dictionary_create", "initial dictionary created with %d one-to-one identifiers.\n",
                  static_cast<int>(dictionaryS->forward.size()));
}

void verilog_dictionary_free() { dictionaryS.reset(); }

int verilog_dictionary_exists() { return dictionaryS ? 1 : 0; }

// Returns 0 when there is no dictionary to dump, and 1 when the file cannot be opened or closed.
int verilog_dictionary_dump(const char *file, int design_names_first, int changed_only) {
  if (!dictionaryS) return 0;
  FILE *f = Yfile_open(file, "w", YFILE_REPORT);
  if (!f) return 1;
  fputs(design_names_first ? "# Cannonical name     Modified name\n" : "# Modified name      Cannonical name\n", f);
  auto &table = design_names_first ? dictionaryS->forward : dictionaryS->reverse;
  // The hash tables have no useful order; the sorted copy makes the listing repeatable.
  std::map<std::string, std::string> sorted(table.begin(), table.end());
  for (auto &[key, value] : sorted) {
    if (changed_only && key == value) continue;
    fprintf(f, "%s\t%s\n", key.c_str(), value.c_str());
  }
  return fclose(f) ? 1 : 0;
}

// The caller keeps the three layout values between calls. The line is broken after the pair that
// passes column 80: from column 75, " (n1 A)" adds 7 and gives 82, so the next pair starts on a
// new indented line.
void verilog_expand_hier_bind(FILE *file, YMODEL *, YMBIND *binding, int *column, int *line_start, int *wrapped) {
  // The database's model nets are single signals: one pair of the binding's
  // net and the sub-module's pin, laid out like the writer's own pairs.
  if (*line_start) {
    fputs("      ", file);
    *column = 6;
    *line_start = 0;
    *wrapped = 1;
  } else {
    fputc(' ', file);
    ++*column;
  }
  *column += fprintf(file, "(%s %s)", binding->mnet->name, binding->mpin->name);
  if (*column > 80) {
    fputc('\n', file);
    *line_start = 1;
    *column = 0;
    *wrapped = 0;
  }
}

// Returns 0 on success and 1 when the output or header file cannot be opened or the output fails
// to close. An empty filter counts as none.
int write_verilog(Tcl_Interp *interp, const char *file, const char *header_file, const char *filter,
                  int skip_physical, int leave_globals) {
  FILE *f = Yfile_open(file, "w", YFILE_REPORT);
  if (!f) {
    Ymessage_print2(YMSG_ERROR, "icwrite_verilog", "Couldn't open:%s\n", file);
    return 1;
  }
  Writer w{interp, filter && *filter ? filter : nullptr};
  fprintf(f, "// Verilog file %s created by Zorvex's convox\n", file);
  YTIMEINFO t{};
  Ytime_info(static_cast<long>(time(nullptr)), &t);
  fprintf(f, "// Creation Date: %d/%d/%d %d:%d:%d\n", t.day, t.month, t.year, t.hour, t.minute, t.second);
  // Ports: the port cells in instance order; vector bits become one port.
  std::vector<char> port_net(numnetsG + 1, 0);
  struct Port {
    std::string name;
    int direction;
  };
  std::vector<Port> ports;
  std::map<std::string, Vector> port_vectors;
  std::vector<std::pair<std::string, std::string>> joined;
  std::unordered_set<std::string> port_names;  // a port's own net may have been joined away
  for (int i = 1; i <= numinstsG && instarrayG; ++i) {
    YINST *inst = instarrayG[i];
    const char *name = nullptr;
    if (!inst || !port_instance(inst, &name)) continue;
    int direction = FHisa_zorvex_io(inst, &name);
    std::string written = w.name(name, "net"), base;
    port_names.insert(written);
    for (YGPIN *p = inst->pins; p; p = p->next)
      if (p->net > 0 && p->net <= numnetsG) {
        // Marks the net as served by a port, so the wire pass does not declare it.
        port_net[p->net] = 1;
        // A port whose net was joined to another by an assignment.
        std::string net = w.name(netarrayG[p->net]->name, "net");
        if (net != written) joined.emplace_back(written, net);
      }
    int bit;
    if (vector_bit(written, &base, &bit)) {
      // Only the first bit met adds a port, and it fixes the place and direction of the whole
      // vector; later bits just widen the range. Bits 2, 0 and 3 of d give one port d, declared
      // [3:0].
      auto [it, fresh] = port_vectors.try_emplace(base, Vector{bit, bit});
      it->second.lo = std::min(it->second.lo, bit), it->second.hi = std::max(it->second.hi, bit);
      if (!fresh) continue;
      written = base;
    }
    ports.push_back({written, direction});
  }
  // A header file stands in for the module line and the port declarations and is copied byte for
  // byte. The ports gathered above still decide which wires are left out and which assigns follow.
  if (header_file) {
    FILE *h = Yfile_open(header_file, "r", YFILE_REPORT);
    if (!h) {
      Ymessage_print2(YMSG_ERROR, "icwrite_verilog", "Couldn't open header file:%s\n", header_file);
      fclose(f);
      return 1;
    }
    char block[4096];
    for (size_t n; (n = fread(block, 1, sizeof block, h)) > 0;) fwrite(block, 1, n, f);
    fclose(h);
  } else {
    fprintf(f, "module %s(", cktNameG ? cktNameG : "");
    for (size_t i = 0; i < ports.size(); ++i) fprintf(f, "%s%s", i ? "," : "", ports[i].name.c_str());
    fputs(");\n", f);
    for (Port &p : ports) {
      const char *word = p.direction == 2 ? "input" : p.direction == 3 ? "output" : "inout";
      auto it = port_vectors.find(p.name);
      if (it != port_vectors.end()) fprintf(f, "  %s [%d:%d] %s ;\n", word, it->second.hi, it->second.lo, p.name.c_str());
      else fprintf(f, "  %s %s ;\n", word, p.name.c_str());
    }
  }
  // Wires; bits of one base name are declared as one vector.
  std::map<std::string, Vector> wire_vectors;
  for (int i = 1; i <= numnetsG; ++i) {
    YNET *net = netarrayG[i];
    if (!net || port_net[i]) continue;
    // With leave_globals, a net is left out when its first pin has no netnext and is_not_global
    // answers 0 for that pin; a net without pins is still declared.
    if (leave_globals && net->pins && !net->pins->netnext && !is_not_global(net->pins, 1)) continue;
    std::string written = w.name(net->name, "net"), base;
    // Both sides are in written form, and port_names holds single bits such as "d[2]", not the
    // base name, so the test comes before the name is split.
    if (port_names.count(written)) continue;
    int bit;
    if (vector_bit(written, &base, &bit)) {
      // Vector wires wait until the loop ends, when their range is known. Bits 4 and 1 of n give
      // "wire [1:4] n", low bound first, unlike the ports.
      auto [it, fresh] = wire_vectors.try_emplace(base, Vector{bit, bit});
      it->second.lo = std::min(it->second.lo, bit), it->second.hi = std::max(it->second.hi, bit);
      continue;
    }
    fprintf(f, "  wire %s ;\n", written.c_str());
  }
  for (auto &[base, v] : wire_vectors) fprintf(f, "  wire [%d:%d] %s ;\n", v.lo, v.hi, base.c_str());
  for (auto &[port, net] : joined) fprintf(f, "  assign %s = %s ;\n", port.c_str(), net.c_str());
  // The nets the database records as assigned equal, under their recorded names.
  std::vector<void *> representatives;
  // The parents are collected first, so their enumeration is finished before the subset
  // enumerations on the same set begin.
  for (void *rep = ICassign_setG ? Ydset_enumerate_parents(ICassign_setG, 1) : nullptr; rep;
       rep = Ydset_enumerate_parents(ICassign_setG, 0))
    representatives.push_back(rep);
  // Each other member is assigned from its representative: a set of a, b and c represented by a
  // gives b = a and c = a.
  for (void *rep : representatives)
    for (void *m = Ydset_enumerate_subset(ICassign_setG, rep, 1); m; m = Ydset_enumerate_subset(ICassign_setG, rep, 0, m))
      if (m != rep) fprintf(f, "  assign %s = %s ;\n", static_cast<char *>(m), static_cast<char *>(rep));
  // Instances; every model written is marked used for the library writers.
  std::vector<std::string> seen;
  for (int i = 1; i <= numinstsG && instarrayG; ++i) {
    YINST *inst = instarrayG[i];
    if (!inst || !inst->model) continue;
    // Set before the skip test below, so the models of port cells and skipped physical cells are
    // marked too.
    inst->model->align |= YMODEL_REFERENCED;
    if (port_instance(inst, nullptr) || (skip_physical && physical_only(inst))) continue;
    fprintf(f, " %s ", w.name(inst->model->name, "model").c_str());
    fprintf(f, "%s (", w.name(inst->name, "instance").c_str());
    seen.clear();
    for (YGPIN *p = inst->pins; p; p = p->next) {
      if (p->net <= 0 || p->net > numnetsG || !netarrayG[p->net] || !p->mpin) continue;
      if (leave_globals && !is_not_global(p, 1)) continue;
      std::string text = std::string(".") + p->mpin->name + "(" + w.name(netarrayG[p->net]->name, "net") + ")";
      // Pins that share a name and a net give the same text, and Verilog allows a named port only
      // once in a connection list.
      if (std::find(seen.begin(), seen.end(), text) != seen.end()) continue;
      // The comma depends on what has been written, not on the loop position, since leading pins
      // may have been skipped.
      fprintf(f, "%s%s", seen.empty() ? "" : ", ", text.c_str());
      seen.push_back(std::move(text));
    }
    fputs(");\n", f);
  }
  fputs("endmodule\n", f);
  // Buffered output may only fail when it is flushed here, so the success message waits for the
  // close.
  if (fclose(f)) return 1;
  Ymessage_print2(YMSG_PLAIN, "icwrite_verilog", "%s written.\n", file);
  return 0;
}
