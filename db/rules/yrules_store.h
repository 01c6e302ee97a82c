// Shared state and helpers of the rule store's units (layers, rules, vias).
// Not for callers outside the store: they use yrules.h.
#pragma once
#include <string>
#include <vector>

#include "ymalloc.h"
#include "yrbtree.h"
#include "yrules.h"

extern YRBTREE *Yrules_treeG;                 // null until Yrules_init: "no rules"
extern std::vector<LayerRec> Yrules_layersG;  // slot id + 3 holds layer id (-3 .. n)
extern int Yrules_numlayersG;
extern std::vector<char *> Yrules_viasG;      // slot id holds via id 1..v; slot 0 unused
extern int Yrules_stopG;
extern int Yrules_verboseG;
extern int Yrules_exit_on_errorG;

// Frees what the store owns; null is nothing to free.
inline void Yrules_release(void *block) {
  if (block) Ymalloc_free(block);
}
// Own heap copy of a text (empty texts too); null stays null.
char *Yrules_copy(const char *text);
// Replaces *field with a copy of text.
void Yrules_replace(char **field, const char *text);

// Keys: "name:k", and "a/b:k" with the names in strcmp order (or as given).
std::string Yrules_key1(const char *name, char kind);
std::string Yrules_key2(const char *a, const char *b, char kind);
std::string Yrules_key2_ordered(const char *first, const char *second, char kind);

RuleEntry *Yrules_find(const std::string &key);
// Every change of the tree's entries calls it: Yrules_find remembers its answers.
void Yrules_tree_changed();
// Inserts a new zero-valued entry under the key.
RuleEntry *Yrules_insert(const std::string &key);
// Inserts unless the key exists and the kind keeps one entry only; a refusal
// is reported with the line and answers null.
RuleEntry *Yrules_make_key(const std::string &key, bool several, const char *routine);
RuleEntry *Yrules_make_data(const char *name, char kind);
RuleEntry *Yrules_make_data2(const char *a, const char *b, char kind, bool several = false);
// Removes an entry from the tree and frees it with what it owns.
void Yrules_delete_entry(RuleEntry *entry);
void Yrules_free_entry(void *entry);

// A defined layer or a via; otherwise reported and 0.
int Yrules_check_layer(const char *name);
// Both names tested (each failure reported); 1 when both pass.
int Yrules_check_layers(const char *a, const char *b);

// A getter's rule kind: its letter, the routine named in its message and the
// message for a missing rule (with one or two names).
struct YrulesKind {
  char kind;
  const char *routine;
  const char *missing;
};
// Looks the key up; reports a missing store or rule when flag is set.
// *no_store tells the two misses apart.
RuleEntry *Yrules_lookup(const YrulesKind &k, const std::string &key, const char *a,
                         const char *b, int flag, bool *no_store);
// "No rules found in parameter file".
void Yrules_no_rules();
// Unknown types (-1) carry no type bits.
inline bool Yrules_has_type(int type, int bits) { return type != -1 && (type & bits) != 0; }

LayerRec *Yrules_layer_slot(int id);  // ids 1..n, -3 and -2; else null

// Unit clean-up, called by Yrules_free.
void Yrules_free_layers();
void Yrules_free_vias();
void Yrules_end_zone();  // drops a pending forbidden-zone statement
// Keeps via and via-rule layer ids in step with renumbered layers: map[old id]
// is the new id (-1 for a deleted layer).
void Yrules_renumber_via_layers(const std::vector<int> &map);
