// Relations between pins and nets of the constraint store: common points of
// the current net with their matched pins, capacitance- and
// resistance-matched net groups and matched-length sets.
#include <cstring>

#include "satime_state.h"
#include "structure.h"
#include "ymalloc.h"
#include "ymessage.h"

namespace {

// Records which pins and nets must match, as the constraints are read one call at a time. The
// calls share the state S: one call sets the current net, common point, group or open length set,
// and later calls add to it, so their order matters. Common points hang on the current net's
// analog record, matched groups live in two tables that grow together, and a length set is
// collected member by member and then bound to its nets when the tolerance arrives.
SATIME_STATE &S = SAstateG;

// The pin of the current net with that pin and instance name, or none (reported).
YGPIN *find_pin(const char *inst, const char *pin) {
  // Without a valid current net the answer is none and nothing is reported here; a missing name on
  // a valid net matches no pin and is reported.
  YNET *net = SAtime_net(S.net);
  if (!net) return nullptr;
  for (YGPIN *p = net->pins; p; p = p->netnext) {
    if (p->mpin && p->inst && pin && inst && strcmp(p->mpin->name, pin) == 0 &&
        strcmp(p->inst->name, inst) == 0)
      return p;
  }
  Ymessage_print2(YMSG_ERROR, "find_pin", "Pin:%s on cell:%s could not be found in net:%s\n",
                  pin ? pin : "", inst ? inst : "", net->name);
  return nullptr;
}

// The vectors count from 1, so a count of 0 never touches pins, which may still be null.
bool in_list(YGPIN *const *pins, int count, const YGPIN *pin) {
  for (int i = 1; i <= count; ++i)
    if (pins[i] == pin) return true;
  return false;
}

// The text in twice is a print format and must take exactly one string, the pin name.
void add_match_pin(SAPINLIST &list, const char *inst, const char *pin, const char *routine,
                   const char *twice) {
  if (!S.common) return;
  YGPIN *p = find_pin(inst, pin);
  if (!p) return;
  if (in_list(list.pins, list.count, p)) {
    Ymessage_print2(YMSG_ERROR, routine, twice, pin);
    return;
  }
  // Room is added 20 entries at a time: the first pin makes 1..20 and the 21st extends it to
  // 1..40.
  if (list.count == list.capacity) {
    list.capacity += 20;
    list.pins = list.pins ? YVECTOR_REALLOC(list.pins, 1, list.capacity, YGPIN *)
                          : YVECTOR_MALLOC(1, list.capacity, YGPIN *);
  }
  list.pins[++list.count] = p;
}

// ---- Matched net groups: entry 0 holds the group count, entry g {count, nets...}.

int &group_count(int **table) { return *table[0]; }

// The count in entry 0 is an allocation of its own, so free_groups can release it in the same loop
// as the groups.
int **make_groups(int capacity) {
  int **table = YVECTOR_CALLOC(0, capacity, int *);
  table[0] = YCALLOC(1, int);
  return table;
}

// The capacity must be the one the table was last sized to, as every entry up to it is read.
void free_groups(int **&table, int capacity) {
  if (!table) return;
  for (int g = 0; g <= capacity; ++g)
    if (table[g]) YFREE(table[g]);  // groups never made are null
  YVECTOR_FREE(table, 0);
  table = nullptr;
}

// A new group {1, net}; answers its number.
int start_group(int **&table, int net) {
  if (!SAnet_cap_matchG || !SAnet_res_matchG) SAtime_reset_match_groups();
  int g = group_count(table) + 1;
  if (g > S.match_capacity) {
    // One net may start several groups: both tables grow together.
    int old = S.match_capacity;
    // With 100 nets and 100 entries, group 101 raises the capacity to 201.
    S.match_capacity = g + numnetsG;
    SAnet_cap_matchG = YVECTOR_REALLOC(SAnet_cap_matchG, 0, S.match_capacity, int *);
    SAnet_res_matchG = YVECTOR_REALLOC(SAnet_res_matchG, 0, S.match_capacity, int *);
    // The new entries of both tables must be null, since free_groups frees whatever is not.
    for (int i = old + 1; i <= S.match_capacity; ++i) SAnet_cap_matchG[i] = SAnet_res_matchG[i] = nullptr;
  }
  int *list = YMALLOC(2, int);
  list[0] = 1;
  list[1] = net;
  table[g] = list;
  group_count(table) = g;
  return g;
}

// A group number of 0, as after a reset, is ignored. Adding net 7 to {1, 5} gives {2, 5, 7}; the
// entry is assigned again because the list may move when it grows.
void add_to_group(int **table, int g, int net) {
  if (!table || g < 1 || g > group_count(table) || !table[g]) return;
  int n = table[g][0] + 1;
  table[g] = YREALLOC(table[g], n + 1, int);
  table[g][0] = n;
  table[g][n] = net;
}

// ---- Matched-length sets.

void free_matchset(SAMATCHSET *set) {
  if (!set) return;
  Yarray_free(set->members, [](void *e, void *) { YFREE(e); }, nullptr);
  YFREE(set);
}

void add_member(int kind, int net, YGPIN *pin) {
  auto *obj = YCALLOC(1, YMATCHOBJ);
  obj->kind = kind;
  if (kind == 1)
    obj->net = net;
  else
    obj->pin = pin;
  Yarray_add(S.matchset->members, obj);
}

}  // namespace

// ---------------------------------------------------------------- common points

void SAtime_add_common_pt() {
  // A common point belongs to a net, so without a current one nothing is made and S.common keeps
  // its value.
  if (S.net <= 0) return;
  SAANALOG *a = SAtime_analog_current();
  auto *pt = YCALLOC(1, SACOMMONPT);
  a->common = a->common ? YVECTOR_REALLOC(a->common, 1, a->numcommon + 1, SACOMMONPT *)
                        : YVECTOR_MALLOC(1, 1, SACOMMONPT *);
  a->common[++a->numcommon] = pt;
  // S.common and the analog record share this one point, so pins added through S.common reach the
  // net's list.
  S.common = pt;
}

void SAtime_add2common(const char *inst, const char *pin) {
  if (!S.common) return;
  YGPIN *p = find_pin(inst, pin);
  if (!p) return;
  SACOMMONPT *pt = S.common;
  if (in_list(pt->pins, pt->numpins, p)) {
    Ymessage_print2(YMSG_ERROR, "add2common", "Pin:%s include twice in common pt\n", pin);
    return;
  }
  pt->pins = pt->pins ? YVECTOR_REALLOC(pt->pins, 1, pt->numpins + 1, YGPIN *)
                      : YVECTOR_MALLOC(1, 1, YGPIN *);
  pt->pins[++pt->numpins] = p;
}

// The test is needed here although add_match_pin repeats it, because naming the list already goes
// through S.common.
void SAtime_common_cap(const char *inst, const char *pin) {
  if (S.common)
    add_match_pin(S.common->cap_match, inst, pin, "common_cap",
                  "Pin:%s include twice in common pt cap. match\n");
}

void SAtime_common_res(const char *inst, const char *pin) {
  if (S.common)
    add_match_pin(S.common->res_match, inst, pin, "common_res",
                  "Pin:%s include twice in common pt res. match\n");
}

// ---------------------------------------------------------------- matched groups

void SAtime_start_net_capmatch(const char *name) {
  // The group number is kept in S.capgroup, where SAtime_add_net_capmatch finds it.
  if (SAtime_set_netname(name) > 0 && S.net > 0) S.capgroup = start_group(SAnet_cap_matchG, S.net);
}

void SAtime_start_net_resmatch(const char *name) {
  if (SAtime_set_netname(name) > 0 && S.net > 0) S.resgroup = start_group(SAnet_res_matchG, S.net);
}

void SAtime_add_net_capmatch(const char *name) {
  SAtime_set_netname(name);
  if (S.net > 0) add_to_group(SAnet_cap_matchG, S.capgroup, S.net);
}

void SAtime_add_net_resmatch(const char *name) {
  SAtime_set_netname(name);
  if (S.net > 0) add_to_group(SAnet_res_matchG, S.resgroup, S.net);
}

// Both tables are freed with the old capacity before it changes. It is at least 1 even without
// nets, and the current groups go back to 0, which add_to_group ignores.
void SAtime_reset_match_groups() {
  free_groups(SAnet_cap_matchG, S.match_capacity);
  free_groups(SAnet_res_matchG, S.match_capacity);
  S.match_capacity = numnetsG > 0 ? numnetsG : 1;
  SAnet_cap_matchG = make_groups(S.match_capacity);
  SAnet_res_matchG = make_groups(S.match_capacity);
  S.capgroup = S.resgroup = 0;
}

// ---------------------------------------------------------------- matched-length sets

void SAtime_match_nets_init() {
  free_matchset(S.matchset);  // an unclosed set is dropped
  S.matchset = YCALLOC(1, SAMATCHSET);
  S.matchset->members = _Yarray_init(4, "YMATCHOBJPTR");
}

void SAtime_match_nets(const char *net) {
  if (!S.matchset) return;
  int n = SAtime_net_by_name_or_number(net);
  if (!n) {
    Ymessage_print2(YMSG_ERROR, "SAtime_match_nets", "Could not find net:%s in design\n",
                    net ? net : "");
    return;
  }
  YARRAY *m = S.matchset->members;
  for (int i = 1; i <= m->count; ++i) {
    auto *obj = static_cast<YMATCHOBJ *>(m->elements[i]);
    // A net named twice is accepted silently and listed once.
    if (obj->kind == 1 && obj->net == n) return;
  }
  add_member(1, n, nullptr);
}

void SAtime_match_pins(const char *inst, const char *pin) {
  if (!S.matchset) return;
  YGPIN *p = SAtime_pp_to_pin(inst, pin);
  if (!p) {
    Ymessage_print2(YMSG_ERROR, "SAtime_match_pins", "Could not find pin:(%s %s) in design\n",
                    inst ? inst : "", pin ? pin : "");
    return;
  }
  // Pins are not compared with earlier members; a net reached twice is sorted out when the set is
  // closed.
  add_member(0, 0, p);
}

SAMATCHSET *SAtime_match_nets_tolerance(double tolerance) {
  SAMATCHSET *set = S.matchset;
  if (!set) return nullptr;
  // The set stays open after this error, so members can still be added and the call repeated, or
  // the next SAtime_match_nets_init drops it.
  if (set->members->count < 2) {
    Ymessage_print2(YMSG_ERROR, "SAtime_match_nets_tolerance",
                    set->members->count == 0 ? "No match objects defined.\n"
                                             : "Not enough match objects defined.\n");
    return nullptr;
  }
  set->tolerance = tolerance;
  // The per-net vectors must cover all nets before the loop below indexes SAmatchnetsG by net
  // number.
  SAtime_grow_net_vectors();
  if (!SAmatchnetsG) SAmatchnetsG = YVECTOR_CALLOC(1, S.net_capacity, SAMATCHSET *);
  YARRAY *m = set->members;
  bool bound = false;
  for (int i = 1; i <= m->count; ++i) {
    auto *obj = static_cast<YMATCHOBJ *>(m->elements[i]);
    // A pin member stands for the net it is on: members net 3, a pin on net 3 and net 5 bind nets
    // 3 and 5.
    int n = obj->kind == 1 ? obj->net : obj->pin->net;
    YNET *net = SAtime_net(n);
    if (!net) continue;
    // Two members on one net bind it once; another set's net is refused.
    if (SAmatchnetsG[n] == set) continue;
    if (SAmatchnetsG[n]) {
      Ymessage_print2(YMSG_ERROR, "SAtime_match_nets_tolerance",
                      "Net:%s already exists in a matched length set.\n", net->name);
      continue;
    }
    // All nets of the set point to the same record, so whoever releases it must do so once, not
    // per net.
    SAmatchnetsG[n] = set;
    net->flags |= SANET_MATCHED;
    bound = true;
  }
  // Cleared before the set may be freed, so that S never points to a released set and the next one
  // starts fresh.
  S.matchset = nullptr;
  // A set that no net took is held by nothing.
  if (!bound) {
    free_matchset(set);
    return nullptr;
  }
  return set;
}
