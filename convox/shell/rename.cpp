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

// Brings the records and names of the slots ahead of `k` into the cache: a
// walk over every name meets them scattered through the heap, the records
// first, their names once the records are there.
void fetch_ahead(const std::vector<NameSlot> &names, size_t k) {
  constexpr size_t kRecords = 16, kNames = 8;
  if (k + kRecords < names.size()) __builtin_prefetch(names[k + kRecords].record);
  if (k + kNames < names.size()) __builtin_prefetch(current_name(names[k + kNames]));
}

// The old text is released before the copy is made: the allocator hands
// the block just freed to a request of its size, still in the cache.
void set_name(const NameSlot &s, const char *name) {
  Ymalloc_free(current_name(s));
  char *copy = Ystrclone(name);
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
}

// The names given where `given` says so.  A net leaves the net table under
// its old name and enters it under the new one at once, so that the entry
// freed is the block the new one takes; a net whose new name another net
// still holds (two nets swap names, or one takes the old name of another)
// enters once every old name has gone.
void set_names(const std::vector<NameSlot> &names, const std::vector<std::string> &new_names,
               const std::vector<bool> &given) {
  auto index_of = [&](size_t k) { return reinterpret_cast<void *>(static_cast<intptr_t>(names[k].index)); };
  std::vector<size_t> later;
  for (size_t k = 0; k < names.size(); k++) {
    fetch_ahead(names, k);
    if (!given[k]) continue;
    const NameSlot &s = names[k];
    if (s.kind == NameSlot::NET) Yhash_deleteItem(net_hash_tableG, current_name(s), index_of(k));
    set_name(s, new_names[k].c_str());
    if (s.kind == NameSlot::NET && Yhash_insert(net_hash_tableG, current_name(s), index_of(k))) later.push_back(k);
  }
  for (size_t k : later) Yhash_insert(net_hash_tableG, current_name(names[k]), index_of(k));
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
  for (size_t k = 0; k < names.size(); k++) {
    fetch_ahead(names, k);
    fprintf(fp, "%s \t%s\n", short_names[k].c_str(), current_name(names[k]));
  }
  if (Ysafe_close(out, "icrename")) return 1;
  set_names(names, short_names, std::vector<bool>(names.size(), true));
  resort_names();
  return 0;
}

// A flat open-addressed table of indices into a caller's vector.  A slot
// keeps the index with the high half of its key's hash, so that a probe
// reads the caller's entry only when the halves agree; the slots of a run
// of keys are fetched together before the run is filed, since in a large
// table each slot is a miss of the cache.
class IndexTable {
 public:
  static constexpr uint32_t kNone = ~0u;
  explicit IndexTable(size_t expected) {
    size_t size = 1;
    while (size < 2 * expected + 2) size <<= 1;
    slots_.assign(size, kEmpty);
  }
  // The index filed under the hash whose entry `same` accepts, or kNone.
  template <class Same>
  uint32_t find(uint64_t hash, Same same) const {
    const size_t mask = slots_.size() - 1;
    for (size_t i = hash & mask; slots_[i] != kEmpty; i = (i + 1) & mask)
      if (slots_[i] >> 32 == hash >> 32 && same(index_of(slots_[i]))) return index_of(slots_[i]);
    return kNone;
  }
  // Files the index unless an entry `same` accepts is filed, and answers
  // that one's, else kNone.  `rehash` gives the hash of a filed index,
  // should the table have to grow.
  template <class Same, class Rehash>
  uint32_t file(uint64_t hash, uint32_t index, Same same, Rehash rehash) {
    if (2 * (filed_ + 1) > slots_.size()) grow(rehash);
    const size_t mask = slots_.size() - 1;
    size_t i = hash & mask;
    for (; slots_[i] != kEmpty; i = (i + 1) & mask)
      if (slots_[i] >> 32 == hash >> 32 && same(index_of(slots_[i]))) return index_of(slots_[i]);
    slots_[i] = (hash >> 32) << 32 | index;
    filed_++;
    return kNone;
  }
  void prefetch(uint64_t hash) const { __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]); }

 private:
  static constexpr uint64_t kEmpty = ~0ull;
  static uint32_t index_of(uint64_t slot) { return static_cast<uint32_t>(slot); }
  template <class Rehash>
  void grow(Rehash rehash) {
    std::vector<uint64_t> old(slots_.size() * 2, kEmpty);
    old.swap(slots_);
    const size_t mask = slots_.size() - 1;
    for (uint64_t slot : old) {
      if (slot == kEmpty) continue;
      size_t i = rehash(index_of(slot)) & mask;
      while (slots_[i] != kEmpty) i = (i + 1) & mask;
      slots_[i] = slot;
    }
  }
  std::vector<uint64_t> slots_;
  size_t filed_ = 0;
};

uint64_t hash_of(std::string_view name) { return std::hash<std::string_view>{}(name); }

// How many keys are hashed and their slots fetched before they are filed.
constexpr size_t kRun = 16;

// The pairs of a cross-reference file: the file's text held whole, each
// line of exactly two words (split at blanks, tabs, newlines) a pair.
// The first pair of a name holds.
class CrossReference {
 public:
  explicit CrossReference(size_t expected) : table_(std::max<size_t>(expected, 1001)) {}
  bool read(const char *path) {
    FILE *fp = fopen(path, "rb");
    if (!fp) return false;
    char buffer[1 << 16];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, fp)) > 0;) text_.append(buffer, n);
    fclose(fp);
    std::string_view all(text_);
    std::vector<std::pair<std::string_view, std::string_view>> run;
    run.reserve(kRun);
    for (size_t start = 0; start < all.size();) {
      size_t end = std::min(all.find('\n', start), all.size());
      std::string_view words[3];
      if (words_of(all.substr(start, end - start), words) == 2) {
        run.emplace_back(words[0], words[1]);
        if (run.size() == kRun) file_run(run);
      }
      start = end + 1;
    }
    file_run(run);
    return true;
  }
  // The name's cross-reference, or null.  A file written by simplify lists
  // the names in the order they are asked for: the pair at `position` is
  // tried first, so that a large design is restored walking the file.
  const std::string_view *find(std::string_view name, size_t position) const {
    if (position < pairs_.size() && pairs_[position].first == name) return &pairs_[position].second;
    uint32_t k = table_.find(hash_of(name), [&](uint32_t i) { return pairs_[i].first == name; });
    return k == IndexTable::kNone ? nullptr : &pairs_[k].second;
  }

 private:
  // Up to three words of a line: as many as the line has, three for more.
  // A NUL byte parts words too: no name holds one.
  static int words_of(std::string_view line, std::string_view *words) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\0'; };
    int count = 0;
    for (size_t i = 0; i < line.size() && count < 3;) {
      while (i < line.size() && blank(line[i])) i++;
      size_t start = i;
      while (i < line.size() && !blank(line[i])) i++;
      if (i > start) words[count++] = line.substr(start, i - start);
    }
    return count;
  }
  void file_run(std::vector<std::pair<std::string_view, std::string_view>> &run) {
    uint64_t hashes[kRun];
    for (size_t k = 0; k < run.size(); k++) table_.prefetch(hashes[k] = hash_of(run[k].first));
    for (size_t k = 0; k < run.size(); k++) {
      auto same = [&](uint32_t i) { return pairs_[i].first == run[k].first; };
      auto rehash = [&](uint32_t i) { return hash_of(pairs_[i].first); };
      if (table_.file(hashes[k], static_cast<uint32_t>(pairs_.size()), same, rehash) == IndexTable::kNone)
        pairs_.push_back(run[k]);
    }
    run.clear();
  }
  std::string text_;
  IndexTable table_;
  std::vector<std::pair<std::string_view, std::string_view>> pairs_;
};

// The first name that two models, two pins of one model version, two nets
// or two instances would share, or null.  Ports may share names.
const char *first_clash(const std::vector<NameSlot> &names, const std::vector<std::string> &mapped) {
  // Pins are told apart by their model version, the rest by their kind.
  auto owner = [&](size_t k) {
    return names[k].kind == NameSlot::PIN ? reinterpret_cast<uintptr_t>(names[k].owner)
                                          : static_cast<uintptr_t>(names[k].kind);
  };
  auto hash = [&](size_t k) { return hash_of(mapped[k]) ^ (owner(k) * 0x9e3779b97f4a7c15ull); };
  IndexTable table(names.size());
  uint64_t hashes[kRun];
  for (size_t first = 0; first < names.size(); first += kRun) {
    const size_t last = std::min(first + kRun, names.size());
    for (size_t k = first; k < last; k++) table.prefetch(hashes[k - first] = hash(k));
    for (size_t k = first; k < last; k++) {
      if (names[k].kind == NameSlot::PORT || mapped[k].empty()) continue;  // an unnamed port or pin
      auto same = [&](uint32_t i) { return owner(i) == owner(k) && mapped[i] == mapped[k]; };
      if (table.file(hashes[k - first], static_cast<uint32_t>(k), same, hash) != IndexTable::kNone)
        return mapped[k].c_str();
    }
  }
  return nullptr;
}

int restore(const char *path) {
  std::vector<NameSlot> names = design_names();
  CrossReference map(names.size());
  if (!map.read(path)) {
    Ymessage_print2(YMSG_ERROR, "icrename", "Could not open:%s\n", path);
    return 1;
  }
  const char separator = static_cast<char>(Ywiring_sep_char(0));
  // Every new name is found first: a file that would give two models, two
  // pins of a model, two nets or two instances one name, or a net none,
  // changes nothing.
  std::vector<std::string> mapped(names.size());
  std::vector<bool> renamed(names.size(), false);
  std::vector<long> groups(names.size(), 0);
  for (size_t k = 0; k < names.size(); k++) {
    fetch_ahead(names, k);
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
