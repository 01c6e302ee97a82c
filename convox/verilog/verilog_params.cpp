// The parameter tables the hierarchical readers share (the parameters of
// subcircuit headers and calls, resolved per instance path while the
// hierarchy is flattened) and the rebinding of instances whose model was
// replaced after they were made.
#include <cstring>
#include <string>

#include "verilog_store.h"
#include "yhash.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "ystring.h"

// Parameter lists are counted arrays with entries 1 to count in use, merged so that the second
// list wins, and filed in two hash tables. process_parameters combines the list of a model, the
// list already resolved for the enclosing path and the list of one call, and stores the outcome
// under the instance path. An enclosing instance therefore has to be processed before the
// instances inside it. rebind_models works on the module store instead and points existing
// bindings at the present nets of the given modules.
YHASH *parameter_modelsG = nullptr;
YHASH *parameter_instsG = nullptr;

namespace {

// Both tables start out null, so a missing table counts as a missing entry. The list returned
// still belongs to the table.
SpiceParameterList *lookup(YHASH *table, const std::string &key) {
  return table ? static_cast<SpiceParameterList *>(Yhash_find(table, key.c_str())) : nullptr;
}

// Merging with an empty list clones the named entries, so the result can be freed without touching
// the source. A null list gives an empty one.
SpiceParameterList *copy(const SpiceParameterList *list) {
  SpiceParameterList empty{0, nullptr};
  return spice_merge_parameters(list, &empty);
}

}  // namespace

void spice_parameter_set(SpiceParameterList *list, const char *name, const char *value) {
  if (!name || !*name) return;
  for (int i = 1; i <= list->count; ++i)
    if (list->entries[i].name && !strcmp(list->entries[i].name, name)) {
      Ymalloc_free(list->entries[i].value);
      list->entries[i].value = Ystrclone(value);
      return;
    }
  // Slot 0 stays unused and the new entry goes to index count + 1, so count + 2 slots are needed:
  // with 3 entries the array grows to 5 and the new one is entries[4].
  list->entries = static_cast<SpiceParameter *>(
      Ymalloc_realloc(list->entries, sizeof(SpiceParameter) * (list->count + 2)));
  list->count++;
  list->entries[list->count] = {Ystrclone(name), Ystrclone(value)};
}

// The list owns its cloned names and values and is itself heap memory, so a list on the stack,
// like the one in copy, must not be passed here.
void spice_free_parameters(SpiceParameterList *list) {
  if (!list) return;
  for (int i = 1; i <= list->count; ++i) Ymalloc_free(list->entries[i].name), Ymalloc_free(list->entries[i].value);
  if (list->entries) Ymalloc_free(list->entries);
  Ymalloc_free(list);
}

// Builds a new list that the caller owns. The order is what a alone has, then the shared names
// with the values of b, then what b alone has: {l=2, w=1} merged with {l=3, m=4} gives w=1, l=3,
// m=4.
SpiceParameterList *spice_merge_parameters(const SpiceParameterList *a, const SpiceParameterList *b) {
  auto *out = static_cast<SpiceParameterList *>(Ymalloc_calloc(1, sizeof(SpiceParameterList)));
  auto find = [](const SpiceParameterList *l, const char *name) -> const SpiceParameter * {
    if (!name) return nullptr;
    for (int i = 1; l && i <= l->count; ++i)
      if (l->entries[i].name && !strcmp(l->entries[i].name, name)) return &l->entries[i];
    return nullptr;
  };
  for (int i = 1; a && i <= a->count; ++i)
    if (!find(b, a->entries[i].name)) spice_parameter_set(out, a->entries[i].name, a->entries[i].value);
  for (int i = 1; a && i <= a->count; ++i)
    if (const SpiceParameter *e = find(b, a->entries[i].name)) spice_parameter_set(out, e->name, e->value);
  for (int i = 1; b && i <= b->count; ++i)
    if (!find(a, b->entries[i].name)) spice_parameter_set(out, b->entries[i].name, b->entries[i].value);
  return out;
}

// The defaults of the model, then what the enclosing instance resolved, then
// the instance's own call: the call is the most specific and wins.  An entry
// resolved earlier for this path is replaced, never merged into again.
void process_parameters(const char *path, const char *model, const char *parent) {
  if (!parameter_modelsG && !parameter_instsG) return;
  const char *divider = verilog_divider();
  std::string key = path ? path : (model ? model : "");
  const SpiceParameterList *defaults = model ? lookup(parameter_modelsG, model) : nullptr;
  const SpiceParameterList *local = nullptr, *inherited = nullptr;
  std::string p = path ? path : "";
  size_t cut = path ? p.rfind(divider) : std::string::npos;
  if (path && parent) {
    std::string last = cut == std::string::npos ? p : p.substr(cut + strlen(divider));
    // A call's own parameters are filed under the enclosing model's name, a space and the last
    // part of the path. With "/" as divider, path "x1/x2" and parent "amp" look up "amp x2".
    local = lookup(parameter_modelsG, std::string(parent) + " " + last);
  }
  // Cutting off the last part gives the path of the enclosing instance, whose resolved list is
  // found if it was processed first.
  if (path && cut != std::string::npos) inherited = lookup(parameter_instsG, p.substr(0, cut));
  if (!defaults && !local && !inherited) return;
  SpiceParameterList *result = copy(defaults);
  // The merge lets its second argument win, so this order puts the call above the inherited values
  // and those above the defaults.
  for (const SpiceParameterList *next : {inherited, local}) {
    if (!next) continue;
    SpiceParameterList *merged = spice_merge_parameters(result, next);
    spice_free_parameters(result);
    result = merged;
  }
  if (!parameter_instsG) parameter_instsG = Yhash_init(4);
  // The table owns the stored lists, so the old one is freed before its slot takes the new one.
  if (void **slot = Yhash_find_data(parameter_instsG, key.c_str())) {
    spice_free_parameters(static_cast<SpiceParameterList *>(*slot));
    *slot = result;
  } else {
    Yhash_insert(parameter_instsG, key.c_str(), result);
  }
}

int rebind_models(const std::unordered_set<VerilogModule *> &models, int flag) {
  for (auto &[name, module] : verilog_modulesG)
    for (auto &inst : module->insts) {
      if (!models.count(inst->module)) continue;
      std::vector<VerilogNet *> nets;
      for (auto &n : inst->module->nets)
        if (!(n->flags & VNET_BIT) && (!flag || (n->flags & VNET_PORT))) nets.push_back(n.get());
      // Bindings follow the definition's port order, by list position; a
      // named connection, which made its placeholder port, keeps its name.
      size_t count = inst->binds.size();
      for (size_t k = 0; k < count; ++k) {
        // Positional bindings are stored last port first: with three of them, binds[2] takes
        // nets[0] and binds[0] takes nets[2].
        VerilogBind &b = inst->binds[count - 1 - k];
        // This still reads the name of the former port, so that net must be alive.
        // Verilog_module_init moves replaced nets to the retired list for this reason.
        VerilogNet *named = b.port ? inst->module->find(b.port->name) : nullptr;
        if (named && (!flag || (named->flags & VNET_PORT))) {
          b.port = named;
          continue;
        }
        if (k < nets.size()) {
          b.port = nets[k];
          continue;
        }
        Ymessage_print2(YMSG_ERROR, "rebind_models", "Instance:%s in model:%s has wrong number of bindings.\n",
                        inst->name.c_str(), inst->module->name.c_str());
      }
      // Because the pairing runs from the back, the surplus sits at the front: with 5 bindings and
      // 3 nets, binds[0] and binds[1] are removed.
      if (count > nets.size()) inst->binds.erase(inst->binds.begin(), inst->binds.begin() + (count - nets.size()));
    }
  return 0;
}
