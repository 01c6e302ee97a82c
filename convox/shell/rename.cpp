// icrename: every name of the design replaced by a short generated one, the
// old names kept in a cross-reference file, and restored from such a file.
#include <strings.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "def.h"
#include "quaddle.h"
#include "shell.h"
#include "structure.h"
#include "ymalloc.h"
#include "ysafefile.h"
#include "ystring.h"

namespace {

using Argv = const char **;

// One name of the design: where it is held, and for models every version's
// copy of it.
struct NameSlot {
  enum Kind { MODEL, PIN, PORT, NET, INST } kind;
  void *record;
  int index = 0;         // of a net or an instance
  void *owner = nullptr;  // a pin's model version
};

char *current_name(const NameSlot &s) {
  switch (s.kind) {
    case NameSlot::MODEL: return static_cast<YMODEL *>(s.record)->name;
    case NameSlot::PIN: return static_cast<YMPIN *>(s.record)->name;
    case NameSlot::PORT: return static_cast<YPORT *>(s.record)->name;
    case NameSlot::NET: return static_cast<YNET *>(s.record)->name;
    case NameSlot::INST: return static_cast<YINST *>(s.record)->name;
  }
  return nullptr;
}

void set_name(const NameSlot &s, const char *name) {
  char *copy = Ystrclone(name);
  char *old = current_name(s);
  switch (s.kind) {
    case NameSlot::MODEL: {
      auto *m = static_cast<YMODEL *>(s.record);
      for (int v = 0; v < m->numversions; v++) Ystructure_version(m, v)->name = copy;
      break;
    }
    case NameSlot::PIN: static_cast<YMPIN *>(s.record)->name = copy; break;
    case NameSlot::PORT: static_cast<YPORT *>(s.record)->name = copy; break;
    case NameSlot::NET: static_cast<YNET *>(s.record)->name = copy; break;
    case NameSlot::INST: static_cast<YINST *>(s.record)->name = copy; break;
  }
  Ymalloc_free(old);
}

// The names given where `given` says so.  The net table loses every old net
// name before it gains a new one: two nets may swap names, or a net take
// the old name of another.
void set_names(const std::vector<NameSlot> &names, const std::vector<std::string> &new_names,
               const std::vector<bool> &given) {
  for (size_t k = 0; k < names.size(); k++)
    if (given[k] && names[k].kind == NameSlot::NET) Yhash_delete(net_hash_tableG, current_name(names[k]));
  for (size_t k = 0; k < names.size(); k++) {
    if (!given[k]) continue;
    set_name(names[k], new_names[k].c_str());
    if (names[k].kind == NameSlot::NET)
      Yhash_insert(net_hash_tableG, current_name(names[k]),
                   reinterpret_cast<void *>(static_cast<intptr_t>(names[k].index)));
  }
}

// Every name, in the order of the cross-reference file: models by name,
// each with its pins and their ports, then nets and instances by index.
std::vector<NameSlot> design_names() {
  std::vector<NameSlot> names;
  names.reserve(static_cast<size_t>(numnetsG) + static_cast<size_t>(numinstsG) + 1024);
  if (model_treeG)
    for (void *p = Yrbtree_enumerate(model_treeG, 1); p; p = Yrbtree_enumerate(model_treeG, 0)) {
      auto *model = static_cast<YMODEL *>(p);
      names.push_back({NameSlot::MODEL, model});
      for (int v = 0; v < model->numversions; v++)
        for (YMPIN *pin = Ystructure_version(model, v)->pins; pin; pin = pin->next) {
          // The one pin of a top-level port's pad keeps its name: the
          // writers find the port's net through it.
          if (model->type == YMODEL_PAD && strcmp(pin->name, "port") == 0) continue;
          names.push_back({NameSlot::PIN, pin, 0, Ystructure_version(model, v)});
          // Unnamed ports (a LEF port has no name) keep having none.
          for (YPORT *port = pin->ports; port; port = port->next)
            if (port->name) names.push_back({NameSlot::PORT, port});
        }
    }
  for (int n = 1; n <= numnetsG; n++)
    if (netarrayG && netarrayG[n]) names.push_back({NameSlot::NET, netarrayG[n], n});
  for (int i = 1; i <= ICinstance_array_count(); i++)
    if (instarrayG[i]) names.push_back({NameSlot::INST, instarrayG[i], i});
  return names;
}

// The trees and tables keyed by the names, brought in order again.
void resort_names() {
  if (model_treeG) {
    Yrbtree_resort(model_treeG);
    for (void *p = Yrbtree_enumerate(model_treeG, 1); p; p = Yrbtree_enumerate(model_treeG, 0)) {
      auto *model = static_cast<YMODEL *>(p);
      for (int v = 0; v < model->numversions; v++)
        if (YMODEL *version = Ystructure_version(model, v); version->pintree) Yrbtree_resort(version->pintree);
    }
  }
  if (inst_treeG) Yrbtree_resort(inst_treeG);
}

int simplify(const char *path) {
  std::vector<NameSlot> names = design_names();
  std::vector<std::string> short_names(names.size());
  int pins = 0, ports = 0, models = 0;
  for (size_t k = 0; k < names.size(); k++) {
    const NameSlot &s = names[k];
    switch (s.kind) {
      case NameSlot::MODEL: short_names[k] = "M" + std::to_string(++models); break;
      case NameSlot::PIN: short_names[k] = "P" + std::to_string(++pins); break;
      case NameSlot::PORT: short_names[k] = "PORT" + std::to_string(++ports); break;
      case NameSlot::NET: short_names[k] = "N" + std::to_string(s.index); break;
      case NameSlot::INST: short_names[k] = "I" + std::to_string(s.index); break;
    }
  }
  // The whole file is written before any name changes: without it there
  // would be no way back.
  YSAFEFILE out;
  FILE *fp = Ysafe_open(out, path, "icrename");
  if (!fp) return 1;
  for (size_t k = 0; k < names.size(); k++) fprintf(fp, "%s \t%s\n", short_names[k].c_str(), current_name(names[k]));
  if (Ysafe_close(out, "icrename")) return 1;
  set_names(names, short_names, std::vector<bool>(names.size(), true));
  resort_names();
  return 0;
}

// Splits a line at blanks, tabs and newlines.
std::vector<std::string_view> words_of(std::string_view line) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && strchr(" \t\n\r", line[i])) i++;
    size_t start = i;
    while (i < line.size() && !strchr(" \t\n\r", line[i])) i++;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

// The pairs of a cross-reference file: the file's text held whole, each
// line of exactly two words a pair, found through an open-addressed table
// sized from the design (a large design's table stays one flat array).
class CrossReference {
 public:
  bool read(const char *path, size_t expected) {
    FILE *fp = fopen(path, "r");
    if (!fp) return false;
    for (std::string line; Yfile_read_line(fp, line);) text_.append(line).push_back('\n');
    fclose(fp);
    size_t size = 1;
    while (size < 2 * std::max<size_t>(expected, 1001)) size <<= 1;
    slots_.assign(size, kEmpty);
    std::string_view all(text_);
    for (size_t start = 0; start < all.size();) {
      size_t end = all.find('\n', start);
      std::vector<std::string_view> w = words_of(all.substr(start, end - start));
      start = end + 1;
      if (w.size() != 2) continue;
      if (2 * (pairs_.size() + 1) > slots_.size()) grow();
      uint32_t &slot = find_slot(w[0]);
      if (slot != kEmpty) continue;  // the first pair of a name holds
      slot = static_cast<uint32_t>(pairs_.size());
      pairs_.push_back({w[0], w[1]});
    }
    return true;
  }
  // The name's cross-reference, or null.  A file written by simplify lists
  // the names in the order they are asked for: the pair at `position` is
  // tried first, so that a large design is restored walking the file.
  const std::string_view *find(std::string_view name, size_t position) {
    if (position < pairs_.size() && pairs_[position].first == name) return &pairs_[position].second;
    uint32_t slot = find_slot(name);
    return slot == kEmpty ? nullptr : &pairs_[slot].second;
  }

 private:
  static constexpr uint32_t kEmpty = ~0u;
  uint32_t &find_slot(std::string_view name) {
    size_t mask = slots_.size() - 1;
    for (size_t i = std::hash<std::string_view>{}(name) & mask;; i = (i + 1) & mask)
      if (slots_[i] == kEmpty || pairs_[slots_[i]].first == name) return slots_[i];
  }
  void grow() {
    slots_.assign(slots_.size() * 2, kEmpty);
    for (uint32_t k = 0; k < pairs_.size(); k++) find_slot(pairs_[k].first) = k;
  }
  std::string text_;
  std::vector<uint32_t> slots_;
  std::vector<std::pair<std::string_view, std::string_view>> pairs_;
};

// The first name that two models, two pins of one model version, two nets
// or two instances would share, or null.  Ports may share names.  The names
// are kept in one flat open-addressed table, as the cross reference is.
const char *first_clash(const std::vector<NameSlot> &names, const std::vector<std::string> &mapped) {
  // Pins are told apart by their model version, the rest by their kind.
  auto owner = [&](size_t k) {
    return names[k].kind == NameSlot::PIN ? reinterpret_cast<uintptr_t>(names[k].owner)
                                          : static_cast<uintptr_t>(names[k].kind);
  };
  size_t size = 1;
  while (size < 2 * names.size() + 2) size <<= 1;
  const size_t mask = size - 1;
  constexpr uint32_t kEmpty = ~0u;
  std::vector<uint32_t> slots(size, kEmpty);
  for (size_t k = 0; k < names.size(); k++) {
    if (names[k].kind == NameSlot::PORT || !current_name(names[k])) continue;
    const uintptr_t mine = owner(k);
    size_t i = (std::hash<std::string_view>{}(mapped[k]) ^ (mine * 0x9e3779b97f4a7c15ull)) & mask;
    for (; slots[i] != kEmpty; i = (i + 1) & mask)
      if (owner(slots[i]) == mine && mapped[slots[i]] == mapped[k]) return mapped[k].c_str();
    slots[i] = static_cast<uint32_t>(k);
  }
  return nullptr;
}

int restore(const char *path) {
  CrossReference map;
  if (!map.read(path, static_cast<size_t>(std::max(numinstsG, numnetsG)))) {
    Ymessage_print2(YMSG_ERROR, "icrename", "Could not open:%s\n", path);
    return 1;
  }
  const char separator = static_cast<char>(Ywiring_sep_char(0));
  std::vector<NameSlot> names = design_names();
  // Every new name is found first: a file that would give two models, two
  // pins of a model, two nets or two instances one name, or a net none,
  // changes nothing.
  std::vector<std::string> mapped(names.size());
  std::vector<bool> renamed(names.size(), false);
  std::vector<long> groups(names.size(), 0);
  for (size_t k = 0; k < names.size(); k++) {
    const char *name = current_name(names[k]);
    if (!name) continue;
    const std::string_view *found = map.find(name, k);
    mapped[k] = found ? std::string(*found) : std::string(name);
    renamed[k] = found != nullptr;
    if (found && names[k].kind == NameSlot::NET) {
      size_t cut = mapped[k].rfind(separator);
      if (cut != std::string::npos) {
        groups[k] = atol(mapped[k].c_str() + cut + 1);
        mapped[k].resize(cut);
      }
    }
  }
  for (size_t k = 0; k < names.size(); k++)
    if (renamed[k] && mapped[k].empty()) {
      // A net's group cut from nothing: "N4 :7".
      Ymessage_print2(YMSG_ERROR, "icrename", "The cross reference gives %s no name: no name changed.\n",
                      current_name(names[k]));
      return 1;
    }
  if (const char *clash = first_clash(names, mapped)) {
    Ymessage_print2(YMSG_ERROR, "icrename", "The cross reference gives two objects the name %s: no name changed.\n",
                    clash);
    return 1;
  }
  for (size_t k = 0; k < names.size(); k++) {
    int net = names[k].index;
    if (groups[k] > 0 && YroutingG && net <= YroutingG->num_nets && YroutingG->nets[net])
      YroutingG->nets[net]->group = static_cast<int>(groups[k]);
  }
  set_names(names, mapped, renamed);
  resort_names();
  return 0;
}

int rename_cmd(ClientData, Tcl_Interp *interp, int argc, Argv argv) {
  if (argc != 3 || strcmp(argv[1], "-help") == 0) {
    const char *const lines[] = {"Wrong # of args!\n", "rewrites the string associated with a design.\n",
                                 "A design may be simplified or restored using the crossref.\n",
                                 "The filename stores the cross reference.\n"};
    usage_lines("icrename <simplify | crossref> <filename>", lines, 4);
    return TCL_ERROR;
  }
  Tcl_ResetResult(interp);
  if (strcasecmp(argv[1], "simplify") == 0) return rename_design(1, argv[2]) ? TCL_ERROR : TCL_OK;
  if (strcasecmp(argv[1], "crossref") == 0) return rename_design(0, argv[2]) ? TCL_ERROR : TCL_OK;
  Ymessage_print2(YMSG_ERROR, "icrename", "Invalid option:%s\n", argv[1]);
  return TCL_ERROR;
}

}  // namespace

int rename_design(int simplify_names, const char *path) { return simplify_names ? simplify(path) : restore(path); }

void register_rename_command(Tcl_Interp *interp) { create_cmd(interp, "icrename", rename_cmd, nullptr, nullptr); }
