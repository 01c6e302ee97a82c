// The constraint store's current net and the attributes of single nets:
// placement and routing flags, priorities, skew, electrical limits, global
// nets, ignored pins, shields and symmetrical pairs, plus the store-wide
// hooks, switches and set-up.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <vector>

#include "rules.h"
#include "satime_state.h"
#include "structure.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "ystring.h"

// Most attribute calls act on a current net: SAtime_set_netname or SAtime_set_netidx selects it
// here, and later calls write into its net record, its flag word or a table filed under its number
// or name. With no net selected, or while a path is kept by names, setters that need a net record
// do nothing. The tables are made on first use, so a null table means that nothing has been filed.
// Pin times go to a hook, and the text helpers at the end use the divider and output precision.
SATIME_STATE SAstateG;

YHASH *analog_consG = nullptr;
YHASH *ICpin_ignoredG = nullptr;
// Filed by net name, with the priority itself stored in the data word instead of a pointer to it.
YHASH *ICnet_priorityG = nullptr;
YRBTREE *SAtime_global_netsG = nullptr;
YRBTREE *SAtime_buffer_netsG = nullptr;
int **SAnet_cap_matchG = nullptr;
int **SAnet_res_matchG = nullptr;
SAFALSEEDGE *SAfalse_edgesG = nullptr;
YHASH *SAshieldsG = nullptr;
// Heads of the symmetry lists by net number. One record hangs in the lists of both its nets, so
// freeing by net would meet it twice.
SASYMNET **SAsymnetsG = nullptr;
SAMATCHSET **SAmatchnetsG = nullptr;
YRBTREE *SAtime_sourcesG = nullptr;
YRBTREE *SAtime_loadsG = nullptr;
YHASH *SAclocksG = nullptr;
double SAtime_arrival_minG = -1e200;
double SAtime_required_maxG = 1e200;

namespace {

SATIME_STATE &S = SAstateG;

// Packs a number into a hash data or key word. A stored 0 looks the same as a missing entry, so
// tables using this for data must not hold 0.
void *word(long n) { return reinterpret_cast<void *>(static_cast<intptr_t>(n)); }
long unword(const void *p) { return static_cast<long>(reinterpret_cast<intptr_t>(p)); }

// The current net's record, or none (also while a deferred path is built).
YNET *current() { return SAtime_net(S.net); }

void set_attribute(int bits) {
  if (YNET *net = current()) net->flags |= bits;
}

void set_flag2(int bits) {
  if (unsigned short *w = SAtime_net_flag_word(S.net)) *w |= bits;
}

}  // namespace

SAANALOG *SAtime_analog_current() {
  if (S.net <= 0) return nullptr;
  if (!analog_consG) analog_consG = Yhash_init_integer(4);
  auto *rec = static_cast<SAANALOG *>(Yhash_find(analog_consG, word(S.net)));
  if (!rec) {
    rec = YCALLOC(1, SAANALOG);
    // Negative marks show which limits have not been given; setting one limit leaves the others at
    // their marks.
    rec->max_vdrop = -1e6f;
    rec->cap_upper = -1.0f;
    rec->res_upper = -1.0f;
    Yhash_insert(analog_consG, word(S.net), rec);
  }
  return rec;
}

namespace {

int compare_global(const void *a, const void *b) {
  auto *x = static_cast<const SAGLOBALNET *>(a);
  auto *y = static_cast<const SAGLOBALNET *>(b);
  if (int c = strcmp(x->pin ? x->pin : "", y->pin ? y->pin : "")) return c;
  // Records without an instance sort after those with one. The net name is not compared, so
  // several nets can share one pin and instance.
  if (!x->inst || !y->inst) return (x->inst ? -1 : 0) + (y->inst ? 1 : 0);
  return strcmp(x->inst, y->inst);
}

bool same_text(const char *a, const char *b) { return a && b && strcmp(a, b) == 0; }

// The first record filed under (pin, inst) whose net name is the name.
SAGLOBALNET *find_global(const char *net, const char *pin, const char *inst) {
  SAGLOBALNET key{0, nullptr, const_cast<char *>(pin), const_cast<char *>(inst)};
  // The key can match several records, so the walk goes through the equal ones until the net name
  // fits as well.
  for (void *d = Yrbtree_interval(SAtime_global_netsG, &key, &key, 1); d;
       d = Yrbtree_interval(SAtime_global_netsG, &key, &key, 0)) {
    auto *rec = static_cast<SAGLOBALNET *>(d);
    if (same_text(rec->netname, net)) return rec;
  }
  return nullptr;
}

// Value and kind are left out of the order. In the unique tree, the first record for two classes
// and a shield therefore stays, and a later one with another value is dropped.
int compare_pair(const void *a, const void *b) {
  auto *x = static_cast<const SAPAIR *>(a);
  auto *y = static_cast<const SAPAIR *>(b);
  if (x->lower != y->lower) return x->lower < y->lower ? -1 : 1;
  if (x->higher != y->higher) return x->higher < y->higher ? -1 : 1;
  if (x->shield != y->shield) return x->shield < y->shield ? -1 : 1;
  return 0;
}

void file_pair(int c1, int c2, int shield, int value, int kind, const char *routine) {
  if (c1 == c2) {
    Ymessage_print2(YMSG_ERROR, routine, "Nets cannot crosstalk to themselves\n");
    return;
  }
  if (!S.pairs) {
    S.pairs = Yrbtree_init(compare_pair);
    Yrbtree_unique(S.pairs, 1);
  }
  // The smaller class goes first, so (5, 3) and (3, 5) become the same pair. The tree refuses a
  // duplicate, which leaves the new record to be freed here.
  auto *rec = YMALLOC(1, SAPAIR);
  *rec = SAPAIR{std::min(c1, c2), std::max(c1, c2), shield, value, kind};
  if (!Yrbtree_insertIfUnique(S.pairs, rec)) YFREE(rec);
}

}  // namespace

// ---------------------------------------------------------------- net access

YNET *SAtime_net(int n) {
  // Rejects 0 and -1 along with numbers out of range, which lets callers pass the current net
  // without checking it first.
  if (n < 1 || n > numnetsG || !netarrayG) return nullptr;
  return netarrayG[n];
}

namespace {
// Entries old+1..cap of a per-net vector, zeroed; a missing vector is made.
template <class T>
void grow_vector(T *&vec, int old, int cap) {
  if (!vec) {
    vec = YVECTOR_CALLOC(1, cap, T);
    return;
  }
  vec = YVECTOR_REALLOC(vec, 1, cap, T);
  // Reallocation keeps the old entries but does not clear the added ones. Growing from 10 to 15
  // zeroes entries 11 to 15.
  for (int i = old + 1; i <= cap; ++i) vec[i] = T{};
}
}  // namespace

void SAtime_grow_net_vectors() {
  // The vectors do not shrink. The capacity is recorded even while a vector is missing, so one
  // made later can be sized from it.
  if (numnetsG <= S.net_capacity) return;
  const int old = S.net_capacity, cap = numnetsG;
  // The vectors made on first use follow once they exist.
  if (SAsymnetsG) grow_vector(SAsymnetsG, old, cap);
  if (SAmatchnetsG) grow_vector(SAmatchnetsG, old, cap);
  S.net_capacity = cap;
}

unsigned short *SAtime_net_flag_word(int n) {
  YNET *net = SAtime_net(n);
  return net ? &net->flags2 : nullptr;
}

int SAtime_net_by_name_or_number(const char *text) {
  if (!text) return 0;
  // A name wins over a number: a net called 12 is found here before the text is tried as net
  // number 12.
  if (int n = SAtime_net_index(text)) return n;
  if (!Ystr_isa_integer(text)) return 0;
  char *end = nullptr;
  long n = strtol(text, &end, 10);
  // Text too large for a long comes back from strtol as the largest long and fails the range test.
  return (*end == '\0' && n >= 1 && n <= numnetsG) ? static_cast<int>(n) : 0;
}

// ---------------------------------------------------------------- hooks

SATIME_BADNET_FUNC SAtime_bad_net_func(SATIME_BADNET_FUNC fn) { return S.badnet = fn; }
// Answers the function just installed, not the one it replaces. A null function switches the hook
// off.
SATIME_CAP_FUNC SAtime_cap_function(SATIME_CAP_FUNC fn) { return S.capfunc = fn; }
SATIME_ZSA_FUNC SAtime_zsa_func(SATIME_ZSA_FUNC fn) { return S.zsafunc = fn; }

// ---------------------------------------------------------------- current net

int SAtime_net_index(const char *name) {
  // A null name asks for the current net, so the answer can be 0 or, while a path is kept by
  // names, -1.
  if (!name) return S.net;
  if (!net_hash_tableG) return 0;
  return static_cast<int>(unword(Yhash_find(net_hash_tableG, name)));
}

int SAtime_bad_net(const char *name) {
  // A nonzero answer from the hook is passed on and suppresses the warnings; 0 lets the normal
  // report go ahead.
  if (S.badnet) {
    if (int answer = S.badnet(name)) return answer;
  }
  if (Ywarnctrl("*/bad_net")) {
    Ymessage_print2(YMSG_WARNING, "bad_net",
                    "The net named: %s in the constraint file was not encountered\n", name);
    Ymessage_print2(YMSG_WARNING, nullptr, "\twhile reading the netlist -- net constraint ignored.\n");
  }
  return 0;
}

int SAtime_set_netname(const char *name) {
  char *copy = name ? Ystrclone(name) : nullptr;
  if (S.netname) YFREE(S.netname);
  S.netname = copy;
  // A null name is replaced before the lookup, because SAtime_net_index would answer it with the
  // net that was current before.
  S.net = SAtime_net_index(name ? name : "");
  if (S.net) return S.net;
  return SAtime_bad_net(name ? name : "");
}

// An invalid number clears the current net but leaves the last selected name in place.
void SAtime_set_netidx(int n) {
  YNET *net = SAtime_net(n);
  if (!net) {
    S.net = 0;
    return;
  }
  char *copy = Ystrclone(net->name);
  if (S.netname) YFREE(S.netname);
  S.netname = copy;
  S.net = n;
}

const char *SAtime_current_netname() { return S.netname; }

// ---------------------------------------------------------------- attributes

void SAtime_ignore_net() {
  YNET *net = current();
  if (!net) return;
  net->flags |= SANET_IGNORE_PLACE;
  Ymessage_print2(YMSG_PLAIN, "ignore_net", "<%s> ignored for placement\n", net->name);
}

void SAtime_ignore_route() { set_attribute(SANET_NO_ROUTE); }
void SAtime_ignore_detail_route() { set_attribute(SANET_NO_DETAIL); }
void SAtime_ignore_time() { set_attribute(SANET_IGNORE_TIME); }
void SAtime_same_region() { set_attribute(SANET_SAME_REGION); }
void SAtime_reroute() { set_flag2(SANET2_REROUTE); }

void SAtime_priority(long priority, int noripup) {
  YNET *net = current();
  // Priority 0 is refused because a zero data word would end the walk in SAtime_sort_priority too
  // early. The rip-up setting is then left alone too.
  if (!net || !S.netname || priority == 0) return;
  net->norip = noripup & 1;
  if (unsigned short *w = SAtime_net_flag_word(S.net))
    *w = (noripup & 1) ? (*w | SANET2_NORIP) : (*w & ~SANET2_NORIP);
  if (!ICnet_priorityG) ICnet_priorityG = Yhash_init(4);
  Yhash_delete(ICnet_priorityG, S.netname);  // a later priority replaces an earlier one
  Yhash_insert(ICnet_priorityG, S.netname, word(priority));
}

void SAtime_sort_priority() {
  if (!ICnet_priorityG) return;
  std::vector<std::pair<char *, long>> entries;
  char *key = nullptr;
  // Priorities are never 0, so a null data word ends the walk.
  for (void *d = Yhash_enumeratek(ICnet_priorityG, &key, 1); d;
       d = Yhash_enumeratek(ICnet_priorityG, &key, 0))
    entries.emplace_back(Ystrclone(key), unword(d));
  // Highest priority first; the stable sort keeps equal priorities in the order of the walk.
  // Entries a=5, b=9, c=5 met in that order are inserted as b, a, c.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const auto &a, const auto &b) { return a.second > b.second; });
  YHASH *sorted = Yhash_init(Yhash_get_buckets(ICnet_priorityG));
  for (auto &[name, priority] : entries) {
    Yhash_insert(sorted, name, word(priority));
    // Freeing the clone right after the insert relies on the new table keeping its own copy of the
    // key.
    YFREE(name);
  }
  Yhash_free(ICnet_priorityG);
  ICnet_priorityG = sorted;
}

void SAtime_min_skew(int flag) {
  // The field is cleared and then set to 3 or 1, so a zero flag still leaves a nonzero mark that
  // tells the net from one without a setting.
  unsigned short *w = SAtime_net_flag_word(S.net);
  if (!w) return;
  *w = (*w & ~SANET2_SKEW_MASK) | ((flag ? 3 : 1) << SANET2_SKEW_SHIFT);
}

void SAtime_set_cap_upper_bound(double c) {
  // Makes the net's record on first use. The other setters here do the same, so setting one limit
  // creates a record holding marks for the rest.
  if (SAANALOG *a = SAtime_analog_current()) a->cap_upper = static_cast<float>(c);
}
void SAtime_set_res_upper_bound(double r) {
  if (SAANALOG *a = SAtime_analog_current()) a->res_upper = static_cast<float>(r);
}
void SAtime_set_max_voltage_drop(double v) {
  if (SAANALOG *a = SAtime_analog_current()) a->max_vdrop = static_cast<float>(v);
}
void SAtime_net_class(int k) {
  if (SAANALOG *a = SAtime_analog_current()) a->net_class = k;
}

SAANALOG *SAtime_analog(int net) {
  // A pure query: unlike SAtime_analog_current it creates no record, so null means that the net
  // has no electrical settings.
  if (!analog_consG || net <= 0) return nullptr;
  return static_cast<SAANALOG *>(Yhash_find(analog_consG, word(net)));
}

double SAtime_cap_factor(double x) {
  // Without a hook or a positive current net, the value comes back unchanged.
  if (S.net > 0 && S.capfunc) return S.capfunc(S.net, x);
  return x;
}

// ---------------------------------------------------------------- global nets

void SAtime_global_net(const char *pin, const char *inst) {
  if (YNET *net = current()) {
    net->flags |= SANET_GLOBAL;
    Ymessage_print2(YMSG_PLAIN, "global_net", "Global net <%s> defined.\n", net->name);
  }
  // The record is filed by name even if the netlist has no such net; its net number is then 0.
  // Without a pin just the flag above is set.
  if (!S.netname || !pin) return;
  if (!SAtime_global_netsG) SAtime_global_netsG = Yrbtree_init(compare_global);
  if (find_global(S.netname, pin, inst)) return;
  auto *rec = YMALLOC(1, SAGLOBALNET);
  rec->net = std::max(S.net, 0);
  rec->netname = Ystrclone(S.netname);
  rec->pin = Ystrclone(pin);
  rec->inst = inst ? Ystrclone(inst) : nullptr;
  Yrbtree_insert(SAtime_global_netsG, rec);
}

SAGLOBALNET *SAtime_is_global_net(const char *net, const char *pin, const char *inst) {
  if (!SAtime_global_netsG || !net) return nullptr;
  // With a pin, the instance must match too, and a null instance finds just the records without
  // one. Without a pin the whole tree is searched by net name.
  if (pin) return find_global(net, pin, inst);
  YTREEBOX *cursor = nullptr;
  for (void *d = Yrbtree_enumerateRE(SAtime_global_netsG, &cursor); d;
       d = Yrbtree_enumerateRE(SAtime_global_netsG, &cursor)) {
    auto *rec = static_cast<SAGLOBALNET *>(d);
    if (same_text(rec->netname, net)) return rec;
  }
  return nullptr;
}

int SAtime_implicit_net(YINST *inst, YMPIN *mpin) {
  if (!SAtime_global_netsG || Yrbtree_size(SAtime_global_netsG) == 0 || !mpin) return 0;
  if ((mpin->type & 0xf) <= YPIN_BIDIRECTIONAL) return 0;
  // A record for this very instance is tried first, then one for the pin name on instances in
  // general. With pin P filed as net 7 for no instance and as net 9 for U1, U1 gets 9 and U2 gets
  // 7.
  SAGLOBALNET key{0, nullptr, mpin->name, inst ? inst->name : nullptr};
  auto *rec = static_cast<SAGLOBALNET *>(Yrbtree_search(SAtime_global_netsG, &key));
  if (!rec) {
    key.inst = nullptr;
    rec = static_cast<SAGLOBALNET *>(Yrbtree_search(SAtime_global_netsG, &key));
  }
  // A record whose net was not in the netlist holds 0, which the caller sees as no implicit net.
  return rec ? rec->net : 0;
}

// ---------------------------------------------------------------- ignored pins

void _SAtime_ignore_pin(YGPIN *pin) {
  if (!pin) return;
  if (!ICpin_ignoredG) ICpin_ignoredG = Yhash_init_pointer(4);
  Yhash_insert(ICpin_ignoredG, pin, pin);
}

void _SAtime_remove_ignore_pin(YGPIN *pin) {
  if (!pin || !ICpin_ignoredG) return;
  Yhash_delete(ICpin_ignoredG, pin);
  // The empty table is released, so a null table again means that no pin is ignored.
  if (Yhash_get_size(ICpin_ignoredG) == 0) {
    Yhash_free(ICpin_ignoredG);
    ICpin_ignoredG = nullptr;
  }
}

void SAtime_ignore_pin(const char *inst, const char *pin, const char *port) {
  // A failed lookup gives null, which the call ignores. The lookup has side effects: it can create
  // a pseudo pin, and an unknown instance sets the path error bit.
  _SAtime_ignore_pin(SAtime_ppp_to_pin(inst, pin, port));
}

void SAtime_remove_ignore_pin(const char *inst, const char *pin, const char *port) {
  _SAtime_remove_ignore_pin(SAtime_ppp_to_pin(inst, pin, port));
}

// ---------------------------------------------------------------- shields, symmetry

void SAtime_shield_net(int n, int conductors, const char *shield) {
  YNET *net = SAtime_net(n);
  if (!net) return;
  // A negative count would spill into the neighbouring flag bits.
  if (conductors > 4 || conductors < 0) {
    Ymessage_print2(YMSG_ERROR, "ICshield_net",
                    "Invalid number of conductors:%d. Must be [0..4]. Ignored.\n", conductors);
    return;
  }
  // The count is stored before the shield name is looked at, so it stays in force even when the
  // shield net is not found.
  unsigned short *w = SAtime_net_flag_word(n);
  *w = (*w & ~SANET2_SHIELD_MASK) | (conductors << SANET2_SHIELD_SHIFT);
  if (!shield) return;
  // The shield may be given as a name or a net number; the table stores the resolved net's name in
  // both cases.
  YNET *other = SAtime_net(SAtime_net_by_name_or_number(shield));
  if (!other) {
    Ymessage_print2(YMSG_ERROR, "ICshield_net", "Could not find shield net:%s in design\n", shield);
    return;
  }
  if (!SAshieldsG) SAshieldsG = Yhash_init(10);
  // The table's values are owned clones, so the one being replaced must be freed here.
  if (void *old = Yhash_delete(SAshieldsG, net->name)) YFREE(old);
  Yhash_insert(SAshieldsG, net->name, Ystrclone(other->name));
}

void SAtime_symmetrical_nets(int a, int b, double x1, double y1, double x2, double y2) {
  // Both nets must exist; the flag words written at the end are used without a further test.
  if (!SAtime_net(a) || !SAtime_net(b)) return;
  if (a == b) {
    Ymessage_print2(YMSG_ERROR, "SAtime_symmetrical_nets",
                    "Symmetrical nets supplied identical.  Ignored.\n");
    return;
  }
  // Growing first brings the capacity up to the present net count, so a vector made on the next
  // line has room for both nets.
  SAtime_grow_net_vectors();
  if (!SAsymnetsG) SAsymnetsG = YVECTOR_CALLOC(1, S.net_capacity, SASYMNET *);
  auto *rec = YCALLOC(1, SASYMNET);
  rec->lower = std::min(a, b);
  rec->higher = std::max(a, b);
  // Stores the point with the lower y first: (1, 8), (5, 2) becomes (5, 2), (1, 8). Points of
  // equal y are swapped as well.
  if (y2 <= y1) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  rec->x1 = x1;
  rec->y1 = y1;
  rec->x2 = x2;
  rec->y2 = y2;
  // The record goes to the head of two lists. A walk for net n must follow next_lower where n is
  // the record's lower net and next_higher where it is the higher one.
  rec->next_lower = SAsymnetsG[rec->lower];
  rec->next_higher = SAsymnetsG[rec->higher];
  SAsymnetsG[rec->lower] = rec;
  SAsymnetsG[rec->higher] = rec;
  *SAtime_net_flag_word(a) |= SANET2_SYMMETRIC;
  *SAtime_net_flag_word(b) |= SANET2_SYMMETRIC;
}

// ---------------------------------------------------------------- net classes

void SAtime_crosstalk(int class1, int class2, int value, int kind) {
  file_pair(class1, class2, 0, value, kind, "SAtime_crosstalk");
}

void SAtime_crosstalk_shield(int class1, int class2, int shield) {
  // The shield is part of the key, so a nonzero one is filed beside a plain crosstalk record for
  // the same classes instead of colliding with it.
  file_pair(class1, class2, shield, 0, 0, "SAtime_crosstalk_shield");
}

YRBTREE *SAtime_pair_tree() { return S.pairs; }

// ---------------------------------------------------------------- clocks, slews, pin times

void SAtiming_add_clock(YGPIN *pin, double period, double pulse_width, double offset) {
  if (!pin) return;
  YNET *net = SAtime_net(pin->net);
  if (!net) {
    Ymessage_print2(YMSG_ERROR, "SAtiming_add_clock", "Net:%d out of bounds.\n", pin->net);
    return;
  }
  // Negative values ask for defaults, and the period must be settled first because the pulse width
  // depends on it. Period 10 with width -1 gives 5; if both are negative they become 1000 and 500.
  if (period < 0) period = 1000;
  if (pulse_width < 0) pulse_width = period / 2;
  if (offset < 0) offset = 0;
  if (!SAclocksG) SAclocksG = Yhash_init(4);
  // A net has one clock, filed by net name. A later call overwrites its times and its pin.
  auto *clock = static_cast<SACLOCK *>(Yhash_find(SAclocksG, net->name));
  if (!clock) {
    clock = YCALLOC(1, SACLOCK);
    Yhash_insert(SAclocksG, net->name, clock);
  }
  clock->period = static_cast<float>(period);
  clock->pulse_width = static_cast<float>(pulse_width);
  clock->offset = static_cast<float>(offset);
  clock->pin = pin;
}

void SAtime_slewin_default(double s) {
  if (s < 0) {
    Ymessage_print2(YMSG_ERROR, "SAtime_slew_default", "Slew in must not be negative.\n");
    return;
  }
  Yscale_slewinG = s;
}

void SAtime_zsa_times(const char *inst, const char *pin, double a, double b, int flags) {
  if (S.zsafunc) S.zsafunc(inst, pin, a, b, flags);
  // Set even without a hook, so SAtime_zsa_exist tells whether times were given, not whether they
  // were handled.
  S.zsa_given = 1;
}

int SAtime_zsa_exist() { return S.zsa_given; }

// ---------------------------------------------------------------- names and units

const char *SAtime_divider(const char *chars) {
  if (chars) {
    // The copy is made before the old divider is freed, so a pointer this function returned
    // earlier may be passed back in.
    char *copy = Ystrclone(chars);
    if (S.divider) YFREE(S.divider);  // none until the first divider is set
    S.divider = copy;
  }
  return S.divider ? S.divider : "/";
}

char *SAtime_sdf(char *name) {
  if (!name) return nullptr;
  const char div = SAtime_divider(nullptr)[0];
  // Splits the name in place at the last divider not preceded by a backslash. With the divider /
  // the name top/u1/A becomes top/u1 and A is returned. A divider in first position does not
  // count; without a split the name is unchanged and the answer is null.
  for (long i = static_cast<long>(strlen(name)) - 1; i >= 1; --i) {
    if (name[i] == div && name[i - 1] != '\\') {
      name[i] = '\0';
      return name + i + 1;
    }
  }
  return nullptr;
}

namespace {
double output_precision() {
  return Yscale_precision_outputG > 0 ? Yscale_precision_outputG : Yscale_precisionG;
}
}  // namespace

char *SAtime_units_text(char *buffer, double v, const char *unit) {
  // The hundredths round as printf rounds them, from v * 100 taken exactly
  // as scaled + error; near a tie, and for huge values, printf decides.
  const double scaled = v * 100;
  const double r = std::nearbyint(scaled);
  // The fused multiply-add recovers what the product v * 100 lost in rounding, so off is the
  // distance of the unrounded product from r.
  const double off = (scaled - r) + std::fma(v, 100, -scaled);
  const double dr = std::nearbyint(off);
  // The first test is negated so that NaN also takes the printf route. The second catches values
  // within 1e-9 of a tie between two hundredths.
  if (!(std::fabs(v) < 1e16) || std::fabs(std::fabs(off - dr) - 0.5) < 1e-9) {
    snprintf(buffer, 64, "(%.2f%s)", v, unit);  // cut rather than overrun for absurd values
    return buffer;
  }
  const long long n = std::llabs(static_cast<long long>(r) + static_cast<long long>(dr));
  // Below the 1e16 limit there are at most 19 digits and the point, which fit in 24 characters.
  // They are written from the right: for 3.14159, n is 314 and the text becomes 3.14.
  char digits[24], *d = digits + sizeof digits;
  long long rest = n;
  *--d = static_cast<char>('0' + rest % 10), rest /= 10;
  *--d = static_cast<char>('0' + rest % 10), rest /= 10;
  *--d = '.';
  // The loop runs at least once, which puts the 0 before the point in values such as 0.05.
  do *--d = static_cast<char>('0' + rest % 10), rest /= 10; while (rest);
  char *out = buffer;
  *out++ = '(';
  // The sign comes from v, not from n, so -0.001 prints as -0.00 just as printf would print it.
  if (std::signbit(v)) *out++ = '-';
  out = std::copy(d, digits + sizeof digits, out);
  while (*unit) *out++ = *unit++;
  *out++ = ')';
  *out = '\0';
  return buffer;
}

char *SAtime_tunits(char *buffer, double t) {
  // The starting limits of 1e200 and -1e200 for required and arrival times fall in these two cases
  // and print as words.
  if (t > 1e80) return strcpy(buffer, "(inf)");
  if (t < -1e80) return strcpy(buffer, "(ninf)");
  // The unit follows the output precision, not the size of the time: at a precision of 1e-12,
  // 3.2e-9 prints as (3200.00 ps).
  const double p = output_precision();
  if (p <= 1e-12) return SAtime_units_text(buffer, t / 1e-12, " ps");
  if (p <= 1e-9) return SAtime_units_text(buffer, t / 1e-9, " ns");
  if (p <= 1e-6) return SAtime_units_text(buffer, t / 1e-6, " us");
  if (p <= 1e-3) return SAtime_units_text(buffer, t / 1e-3, " ms");
  return SAtime_units_text(buffer, t, " sec");
}

char *SAtime_cunits(char *buffer, double c) {
  if (output_precision() <= 1e-12) return SAtime_units_text(buffer, c / 1e-15, " fF");
  return SAtime_units_text(buffer, c / 1e-12, " pF");
}

// ---------------------------------------------------------------- switches

void SAtime_build_graph(int flag) {
  S.mode = flag ? (S.mode | SAMODE_GRAPH) : (S.mode & ~SAMODE_GRAPH);
}

int SAtime_build_graph_set() { return (S.mode & SAMODE_GRAPH) != 0; }

void SAtime_prune(int n) { S.budget = n; }
int SAtime_prune_budget() { return S.budget; }

namespace {
int mode_bit(int bit, int flag) {
  // A negative flag changes nothing and just asks for the state; the answer is the state after the
  // call.
  if (flag >= 0) S.mode = flag ? (S.mode | bit) : (S.mode & ~bit);
  return (S.mode & bit) != 0;
}
}  // namespace

int SAtime_compact_paths(int flag) { return mode_bit(SAMODE_COMPACT, flag); }
int SAtime_quiet_paths(int flag) { return mode_bit(SAMODE_QUIET, flag); }
void SAtime_defer_path(int flag) { mode_bit(SAMODE_DEFER, flag); }
