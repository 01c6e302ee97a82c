// Layer and model-pin aliases: (kind, alias) -> target, for the whole run.
#include <cstring>

#include "physical.h"
#include "ymalloc.h"
#include "yrbtree.h"
#include "ystring.h"

namespace {

// Entries sit in a tree ordered by kind and alias, which the first alias_add creates. Adding and
// looking up by alias both go through find, which searches with a stack key under the insert
// ordering, so each pair has one entry.
YRBTREE *aliasesS = nullptr;

// Kind decides before the name, so one alias can stand once under each kind.
int compare_alias(const void *a, const void *b) {
  const AliasEntry *x = static_cast<const AliasEntry *>(a), *y = static_cast<const AliasEntry *>(b);
  if (x->kind != y->kind) return x->kind < y->kind ? -1 : 1;
  return strcmp(x->alias, y->alias);
}

AliasEntry *find(int kind, const char *name) {
  if (!aliasesS || !name) return nullptr;
  AliasEntry key{kind, const_cast<char *>(name), nullptr};
  return static_cast<AliasEntry *>(Yrbtree_search(aliasesS, &key));
}

}  // namespace

void alias_add(int kind, const char *alias, const char *target) {
  if (!alias || !target) return;
  if (!aliasesS) aliasesS = Yrbtree_init(compare_alias);
  // A repeated pair takes the new target; the old string is freed, ending the life of pointers
  // alias_find returned for it.
  if (AliasEntry *entry = find(kind, alias)) {
    YFREE(entry->target);
    entry->target = Ystrclone(target);
    return;
  }
  AliasEntry *entry = YMALLOC(1, AliasEntry);
  entry->kind = kind;
  entry->alias = Ystrclone(alias);
  entry->target = Ystrclone(target);
  Yrbtree_insert(aliasesS, entry);
}

const char *alias_find(int kind, const char *name) {
  AliasEntry *entry = find(kind, name);
  return entry ? entry->target : nullptr;
}

// Targets are not the sort key, so this walks entries until the first match.
const char *alias_exists(int kind, const char *target) {
  if (!aliasesS || !target) return nullptr;
  for (void *p = Yrbtree_enumerate(aliasesS, 1); p; p = Yrbtree_enumerate(aliasesS, 0)) {
    const AliasEntry *entry = static_cast<const AliasEntry *>(p);
    if (entry->kind == kind && !strcmp(entry->target, target)) return entry->alias;
  }
  return nullptr;
}

const char *alias_layer(const char *name) {
  const char *target = alias_find(ALIAS_LAYER, name);
  return target ? target : name;
}
