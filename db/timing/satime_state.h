// Hidden state of the net and path constraint store, shared by its units.
// Callers use satime.h.
#pragma once
#include "satime.h"

// Mode word bits.
constexpr int SAMODE_DEFER = 0x2;     // keep path pin pairs by names
constexpr int SAMODE_COMPACT = 0x4;   // compact pin-pair paths
constexpr int SAMODE_ERROR = 0x8;     // the current path is invalid
constexpr int SAMODE_GRAPH = 0x10;    // build the timing graph after the constraints
constexpr int SAMODE_QUIET = 0x20;    // an unconnected pin pair sets the error silently

struct SATIME_STATE {
  int net = 0;              // current net; -1 while a deferred pin-pair path is built
  char *netname = nullptr;  // owned copy of the last name selected
  SAPATH *path = nullptr;   // under construction
  SAPATH *filed = nullptr;  // the path just filed, until the next start: what a copy copies
  SAPATHNODE *element = nullptr;  // its most recent element
  int mode = 0;
  int budget = 0;           // path elements the path array may hold (0 nets, -1 no limit)
  char *divider = nullptr;  // null: "/"
  SATIME_BADNET_FUNC badnet = nullptr;
  SATIME_CAP_FUNC capfunc = nullptr;
  SATIME_ZSA_FUNC zsafunc = nullptr;
  int zsa_given = 0;
  SACOMMONPT *common = nullptr;  // open common point
  SAMATCHSET *matchset = nullptr;  // open matched-length set
  int capgroup = 0;  // open capacitance-matched group
  int resgroup = 0;  // open resistance-matched group
  int match_capacity = 0;  // entries 0..capacity of the two match tables
  YRBTREE *paths = nullptr;
  YRBTREE *pairs = nullptr;
  // Per-net vectors of the store, 1..net_capacity.
  int net_capacity = 0;
};
extern SATIME_STATE SAstateG;

// Net n when it lies in 1..numnetsG and exists, else none.
struct YNET;
YNET *SAtime_net(int n);
// Makes every per-net vector of the store hold entries 1..numnetsG.
void SAtime_grow_net_vectors();
// The unknown-net report; answers the hook's value.
int SAtime_bad_net(const char *name);
// A net given by name, or by a decimal number in 1..numnetsG; 0 when neither.
int SAtime_net_by_name_or_number(const char *text);
// The current net's electrical record, made on first use; none without a net.
SAANALOG *SAtime_analog_current();
// Fresh, empty capacitance- and resistance-matched group tables.
void SAtime_reset_match_groups();
// The pin tree of a pseudo instance, made on first use (ordered by pin name).
YRBTREE *SAtime_pseudo_pin_tree(YRBTREE *&tree);
