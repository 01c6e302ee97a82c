// The database's globals, record sizes, block pools, hook table, start-up and
// the library lists.
#include <algorithm>
#include <cstring>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "ymalloc.h"
#include "ymessage.h"
#include "ystructure_state.h"

// Holds the database's shared globals and the services built on them: sized record allocation,
// lookup by name, hook calls and library lists. Record sizes must be registered before the first
// Ystructure_init or Ystructure_alloc, as both lock them; init then makes one pool per record
// kind, and Ystructure_alloc draws from those pools. Init creates the trees, net array and net
// hash only where they are null, so a repeated call keeps existing ones but replaces the hooks.
// Instance lookups move from the tree to a hash index once that index covers the whole tree.
YRBTREE *model_treeG = nullptr;
YRBTREE *inst_treeG = nullptr;
YRBTREE *pad_treeG = nullptr;
int numpadsG = 0;
YINST **instarrayG = nullptr;
int numinstsG = 0;
int instarray_countG = 0;
unsigned long Ystructure_inst_changesG = 0;
YNET **netarrayG = nullptr;
int numnetsG = 0;
YHASH *net_hash_tableG = nullptr;
int Ystructure_abortG = 0;
YSTRUCTURE_ADDPT Ystructure_add_pt = nullptr;
YFPGAINFO *fpga_infoG = nullptr;
YRBTREE *eco_treeG = nullptr;
YHASH *ICmodel_requiredG = nullptr;
YDSET *ICassign_setG = nullptr;
YHASH *net_sizesG = nullptr;
YSCANPATH *scan_pathG = nullptr;

YSTRUCTURE_STATE Ystructure_stateG;
YSTRUCTURE_SIZES Ystructure_sizesG{};
// Set once sizes are in use. Changing them later would make Ystructure_size disagree with the size
// the pools were made for.
bool Ystructure_sizes_usedG = false;

namespace {

YSTRUCTURE_STATE &S = Ystructure_stateG;

// Common sizes, in pool order, for the record-size table.
long common_size(int kind) {
  switch (kind) {
    case YPOOL_INST: return sizeof(YINST);
    case YPOOL_NET: return sizeof(YNET);
    case YPOOL_GPIN: return sizeof(YGPIN);
    case YPOOL_PORT: return sizeof(YPORT);
    case YPOOL_MPIN: return sizeof(YMPIN);
    case YPOOL_KEEPOUT: return sizeof(YKEEPOUT);
    case YPOOL_RECT: return sizeof(YRECT);
    case YPOOL_PGEOM: return sizeof(YPGEOM);
    case YPOOL_BOUN: return sizeof(YBOUN);
    case YPOOL_MNET: return sizeof(YMNET);
    case YPOOL_MINST: return sizeof(YMINST);
  }
  return 0;
}

// YPOOL_RECT has no entry here and gets 0, so rectangles keep their common size.
long registered_size(int kind) {
  const YSTRUCTURE_SIZES &z = Ystructure_sizesG;
  switch (kind) {
    case YPOOL_INST: return z.inst;
    case YPOOL_NET: return z.net;
    case YPOOL_GPIN: return z.gpin;
    case YPOOL_PORT: return z.port;
    case YPOOL_MPIN: return z.mpin;
    case YPOOL_KEEPOUT: return z.keepout;
    case YPOOL_PGEOM: return z.pgeom;
    case YPOOL_BOUN: return z.boun;
    case YPOOL_MNET: return z.mnet;
    case YPOOL_MINST: return z.minst;
  }
  return 0;
}

int compare_model(const void *a, const void *b) {
  return strcmp(static_cast<const YMODEL *>(a)->name, static_cast<const YMODEL *>(b)->name);
}

int compare_inst(const void *a, const void *b) {
  return strcmp(static_cast<const YINST *>(a)->name, static_cast<const YINST *>(b)->name);
}

// A pad of kind YPAD_PAD is known by its instance's name, other kinds by their own. A missing name
// becomes "", so strcmp in compare_pad is not handed a null.
const char *pad_name(const YPAD *pad) {
  if (pad->kind == YPAD_PAD) return pad->inst && pad->inst->name ? pad->inst->name : "";
  return pad->name ? pad->name : "";
}

int compare_pad(const void *a, const void *b) {
  const YPAD *p = static_cast<const YPAD *>(a);
  const YPAD *q = static_cast<const YPAD *>(b);
  // Kind sorts before name, so a search key needs the right kind as well, and pads of different
  // kinds may share a name.
  if (p->kind != q->kind) return p->kind < q->kind ? -1 : 1;
  return strcmp(pad_name(p), pad_name(q));
}

}  // namespace

// ---- Record sizes ----

int Ystructure_record_sizes(const YSTRUCTURE_SIZES *sizes) {
  if (Ystructure_sizes_usedG) {
    Ymessage_print(YMSG_ERROR, "Ystructure_record_sizes",
                   "record sizes must be set before the database is started.\n");
    return 0;
  }
  // Null clears the registration, and every record falls back to its common size.
  Ystructure_sizesG = sizes ? *sizes : YSTRUCTURE_SIZES{};
  return 1;
}

const YSTRUCTURE_SIZES *Ystructure_get_record_sizes() { return &Ystructure_sizesG; }

// Registration can enlarge a record but not shrink it: with a common size of 96, a registered 120
// gives 120, while 40 or 0 gives 96.
long Ystructure_size(int kind) {
  long common = common_size(kind);
  long size = registered_size(kind);
  return size > common ? size : common;
}

long Ystructure_model_size() {
  return Ystructure_sizesG.model > (long)sizeof(YMODEL) ? Ystructure_sizesG.model
                                                        : (long)sizeof(YMODEL);
}

long Ystructure_delay_size() {
  return Ystructure_sizesG.delay > (long)sizeof(YDELAY) ? Ystructure_sizesG.delay
                                                        : (long)sizeof(YDELAY);
}

// The versions of a model lie side by side, Ystructure_model_size() bytes apart, and each stores
// its own index. From version 2 with a size of 200, index 5 is reached by going back 400 bytes and
// forward 1000. The index is not checked against the number of versions.
YMODEL *Ystructure_version(YMODEL *version, int index) {
  if (!version) return nullptr;
  // Byte arithmetic is needed because a registered size may exceed sizeof(YMODEL), which ordinary
  // pointer steps would use.
  char *first =
      reinterpret_cast<char *>(version) - (long)version->version * Ystructure_model_size();
  return reinterpret_cast<YMODEL *>(first + (long)index * Ystructure_model_size());
}

// The pools must already exist, so Ystructure_init has to run first.
void *Ystructure_alloc(int kind) {
  Ystructure_sizes_usedG = true;
  return Ycalloc_blk(S.pool[kind], Ystructure_size(kind));
}

// ---- Pools ----

int Ystructure_inst_pool() { return S.pool[YPOOL_INST]; }
int Ystructure_net_pool() { return S.pool[YPOOL_NET]; }
int Ystructure_gpin_pool() { return S.pool[YPOOL_GPIN]; }
int Ystructure_port_pool() { return S.pool[YPOOL_PORT]; }
int Ystructure_mpin_pool() { return S.pool[YPOOL_MPIN]; }
int Ystructure_keepout_pool() { return S.pool[YPOOL_KEEPOUT]; }
int Ystructure_rect_pool() { return S.pool[YPOOL_RECT]; }
int Ystructure_pgeom_pool() { return S.pool[YPOOL_PGEOM]; }
int Ystructure_boun_pool() { return S.pool[YPOOL_BOUN]; }
int Ystructure_mnet_pool() { return S.pool[YPOOL_MNET]; }
int Ystructure_minst_pool() { return S.pool[YPOOL_MINST]; }

// ---- Start-up ----

void Ystructure_init(const char *file, YSTRUCTURE_FUNCS *hooks) {
  if (!model_treeG) {
    model_treeG = Yrbtree_init(compare_model);
    // Called for its side effect: it allocates the policy word that the policy predicates read
    // without a null check.
    Ystructure_model_retain_flags(nullptr);
  }
  if (!inst_treeG) inst_treeG = Yrbtree_init(compare_inst);
  if (!pad_treeG) {
    pad_treeG = Yrbtree_init(compare_pad);
    numpadsG = 0;
  }
  // Replaced on every call, so passing null on a later call removes the hooks.
  S.hooks = hooks;
  Ystructure_get_stat();
  if (!S.pools_made) {
    // Locks the sizes before the loop cuts the pools to them.
    Ystructure_sizes_usedG = true;
    for (int kind = 0; kind < YPOOL_COUNT; kind++)
      S.pool[kind] = Ymalloc_blk_init(0, Ystructure_size(kind));
    numinstsG = 0;
    instarrayG = nullptr;
    instarray_countG = 0;
    fpga_infoG = nullptr;
    S.pools_made = true;
  }
  if (file) {
    Ystructure_read_hints(file);
    // Runs after the hints are read because S.hint_insts is used here.
    Ymalloc_blk_incr(Yrbtree_poolid(inst_treeG), S.hint_insts);
  }
  if (!netarrayG) {
    if (S.net_capacity <= 0) S.net_capacity = 1000;
    netarrayG = YVECTOR_CALLOC(1, S.net_capacity, YNET *);
    numnetsG = 0;
  }
  if (!net_hash_tableG) {
    // Twice the net capacity: the default of 1000 nets asks for 2000.
    net_hash_tableG = Yhash_init(2L * S.net_capacity);
    Yhash_depth(net_hash_tableG, 1);  // short chains: every net pin of a read looks its net up
  }
}

// Only stores the number. Ystructure_init reads it while netarrayG or net_hash_tableG is still
// null, so a later call does not resize an existing array here.
void Ystructure_realloc_nets(int n) { S.net_capacity = n; }

void Ystructure_set_hintfile(const char *extension) {
  if (!extension) return;
  strncpy(S.hint_ext, extension, sizeof S.hint_ext - 1);
  // strncpy writes no terminator when the text fills the space, so the last byte is set by hand;
  // longer extensions are cut.
  S.hint_ext[sizeof S.hint_ext - 1] = '\0';
}

void Ystructure_pin_pairs_func(void (*func)(int flag)) { S.pin_pairs_func = func; }

// ---- Libraries ----

void Ystructure_add_library(const char *name, int which) {
  // Here which is a list number, 1 or 2, while Ystructure_delete_library takes it as a bit mask in
  // which 3 means both lists.
  if ((which != 1 && which != 2) || !name) return;
  S.libraries[which - 1].push_back(Ystructure_strdup(name));
}

// A null name removes every entry of the chosen lists. The strings are owned by the lists, copied
// by Ystructure_add_library and freed here.
void Ystructure_delete_library(const char *name, int which) {
  for (int list = 0; list < 2; list++) {
    if (!(which & (1 << list))) continue;
    std::vector<char *> &names = S.libraries[list];
    std::vector<char *> kept;
    for (char *entry : names) {
      if (!name || strcmp(entry, name) == 0)
        Ymalloc_free(entry);
      else
        kept.push_back(entry);
    }
    names.swap(kept);
    // Swapping with a fresh vector gives the storage back, which clearing alone would not do.
    if (names.empty()) std::vector<char *>().swap(names);
  }
}

int Ystructure_library_model() { return S.library_model; }

// ---- Hooks, line function, current objects ----

YSTRUCTURE_FUNCS *Ystructure_user_function() { return S.hooks; }

int Ystructure_hook(int slot, void *a, void *b) {
  // A missing table or empty slot returns 0, which a caller cannot tell from a hook that returned
  // 0. The slot number itself is not range checked.
  if (!S.hooks || !S.hooks->func[slot]) return 0;
  return S.hooks->func[slot](a, b);
}

int Ystructure_readpar_user_func() { return Ystructure_hook(YHOOK_READPAR, nullptr, nullptr); }

void Ystructure_lib_func(YSTRUCTURE_LINEFUNC func) { S.line_func = func; }

int Ystructure_line() { return S.line_func ? S.line_func() : 0; }

void Ystructure_probable_line() {
  int line = Ystructure_line();
  if (line) Ymessage_print2(YMSG_ERROR, nullptr, "Probable line:%d.\n", line);
}

YMODEL *Ystructure_current_model() { return S.version; }
YINST *Ystructure_current_inst() { return S.inst; }

// Stores the pointers as given. Ystructure_current_model and Ystructure_context read the version,
// not the model passed first.
void Ystructure_model_setup(YMODEL *model, YMODEL *version, YMPIN *pin, YMINST *minst) {
  S.versions = model;
  S.version = version;
  S.pin = pin;
  S.minst = minst;
}

YMODEL *Ystructure_model_find(const char *name) {
  if (!model_treeG || !name) return nullptr;
  // compare_model looks at nothing but the name, so a key with only that field set is enough, and
  // the cast is harmless because the name is only read.
  YMODEL key{};
  key.name = const_cast<char *>(name);
  return static_cast<YMODEL *>(Yrbtree_search(model_treeG, &key));
}

namespace {

// Instances by name, beside the tree that keeps their order for walks.  The
// index holds only instances seen in the tree under its present generation,
// so all of them are still there; once it is as large as the tree it holds
// every one (and no two share a name), and a name it lacks is in none.
// Until then the tree answers, as it does for instances others put in it.
// An open table of (name hash, instance), at most half full: a lookup
// touches a slot or two and the name it matches.
struct InstIndex {
  const YRBTREE *tree = nullptr;
  unsigned long generation = 0;
  std::vector<std::pair<size_t, YINST *>> slots;
  size_t count = 0;

  size_t hash(std::string_view name) const { return std::hash<std::string_view>{}(name); }
  // The slot holding the name, or the empty one where it would go.
  std::pair<size_t, YINST *> &slot(size_t h, std::string_view name) {
    // Works as a modulus only because the table size is a power of two: it starts at 16 and
    // doubles. With 16 slots, hash 31 starts at slot 15 and probes on to 0. The loop ends because
    // add() keeps at least half the slots empty.
    size_t mask = slots.size() - 1;
    for (size_t i = h & mask;; i = (i + 1) & mask) {
      auto &s = slots[i];
      if (!s.second || (s.first == h && name == s.second->name)) return s;
    }
  }
  // The empty test is required, as slot() would index into a table with no slots.
  YINST *find(std::string_view name) { return slots.empty() ? nullptr : slot(hash(name), name).second; }
  void add(YINST *inst) {
    // Grows before the table passes half full: with 16 slots the ninth name gives 18 > 16 and
    // doubles it to 32. This must precede the slot() call below, whose reference would not survive
    // the swap.
    if (2 * (count + 1) > slots.size()) {
      std::vector<std::pair<size_t, YINST *>> old(std::max<size_t>(16, 2 * slots.size()));
      old.swap(slots);
      for (auto &s : old)
        if (s.second) {
          // Names in the old table are distinct, so the stored hash and the first free slot
          // suffice, with no string compares.
          size_t mask = slots.size() - 1, i = s.first & mask;
          while (slots[i].second) i = (i + 1) & mask;
          slots[i] = s;
        }
    }
    size_t h = hash(inst->name);
    auto &s = slot(h, inst->name);
    if (s.second) return;  // a name met before: the first one seen stays
    s = {h, inst};
    count++;
  }
};
InstIndex inst_index;

InstIndex &current_inst_index() {
  // Both are compared because a new tree could carry the same generation number as the old one.
  // Callers must have made inst_treeG already.
  if (inst_index.tree != inst_treeG || inst_index.generation != inst_treeG->generation) {
    // Released, not cleared: the next change costs no walk over a large table.
    std::vector<std::pair<size_t, YINST *>>().swap(inst_index.slots);
    inst_index.count = 0;
    inst_index.tree = inst_treeG;
    inst_index.generation = inst_treeG->generation;
  }
  return inst_index;
}

}  // namespace

YINST *Ystructure_inst_find(const char *name) {
  if (!inst_treeG || !name) return nullptr;
  InstIndex &index = current_inst_index();
  // Equal counts mean the index holds the whole tree, so a miss is final. With 1000 instances and
  // 999 indexed, the tree is still searched; finding the last one completes the index.
  if (index.count == static_cast<size_t>(Yrbtree_size(inst_treeG))) return index.find(name);
  YINST key{};
  key.name = const_cast<char *>(name);
  auto *inst = static_cast<YINST *>(Yrbtree_search(inst_treeG, &key));
  if (inst) index.add(inst);
  return inst;
}

// The instance must already be in inst_treeG. An outsider would raise the count and let
// Ystructure_inst_find trust an incomplete index.
void Ystructure_inst_indexed(YINST *inst) { current_inst_index().add(inst); }

// ---- Pin types ----

int Ystructure_check_pin_type(const char *word) {
  if (!word) return YPIN_NONE;
  switch (word[0]) {
    case 'B': return YPIN_BIDIRECTIONAL;
    case 'F': return YPIN_FEED;
    case 'G': return YPIN_GROUND;
    case 'I': return YPIN_INPUT;
    case 'O': return YPIN_OUTPUT;
    case 'P': return YPIN_POWER;
    // The only letter needing a second look; a lone "S" reads its terminator there and counts as
    // special. Matching is by capital letters, and the rest of the word is ignored.
    case 'S': return word[1] == 'H' ? YPIN_SHIELD : YPIN_SPECIAL;
    case 'U': return YPIN_UNSPECIFIED;
  }
  return YPIN_NONE;
}

// Relies on the numeric order of the pin type constants: types above YPIN_BIDIRECTIONAL count as
// global. Only the low four bits are compared.
int Ystructure_net_global_pin(YMPIN *pin) { return pin && (pin->type & 0xf) > YPIN_BIDIRECTIONAL; }

// ---- Small shared helpers ----

char *Ystructure_strdup(const char *text) {
  if (!text) return nullptr;
  // The length includes the terminator, so memcpy copies it too. The caller owns the copy and
  // releases it with Ymalloc_free.
  long n = (long)strlen(text) + 1;
  char *copy = static_cast<char *>(Ymalloc_malloc(n));
  memcpy(copy, text, n);
  return copy;
}

const char *Ystructure_context() {
  // One static buffer serves every call, so the text lasts only until the next call and must be
  // copied to be kept. Overlong names are cut by snprintf.
  static char text[YMSGBUF_SIZE];
  snprintf(text, sizeof text, " (model:%s version:%s) ",
           S.version && S.version->name ? S.version->name : "",
           S.version && S.version->version_name ? S.version->version_name : "");
  return text;
}
