// The DEF reader's table of the components of one read by name.  Net pins
// name their components in every net: a look-up here reads the table and the
// block of names, which stays small beside the instances themselves.  While
// the table holds every instance of the design, a name it lacks names no
// instance, and a new component needs no search of the instance tree.  A
// read into a design that has instances (a placement read back, a round
// trip) takes them all into the table once it has searched the tree a few
// times, so that its components are found in the table too.
#include <algorithm>
#include <cstring>
#include <functional>

#include "physical.h"
#include "structure.h"

namespace {

using Slot = DefComponents::Slot;

constexpr size_t kMaxRecords = (size_t{1} << 31) - 2;  // indexes (plus one) are 31 bits
// Tree searches a read makes before it takes the design's instances in:
// a few names cost less than filing a large design.
constexpr long kSearchesBeforeDesign = 32;

uint32_t hash_of(std::string_view name) { return static_cast<uint32_t>(std::hash<std::string_view>{}(name)); }

const char *record_name(const DefComponents &table, const Slot &slot) {
  return reinterpret_cast<const char *>(&table.records[slot.record]);
}

YINST *record_inst(const DefComponents &table, const Slot &slot) {
  YINST *inst;
  std::memcpy(&inst, &table.records[slot.record - 1], sizeof inst);
  return inst;
}

bool same_name(const DefComponents &table, const Slot &slot, std::string_view name) {
  const char *held = record_name(table, slot);
  return std::memcmp(held, name.data(), name.size()) == 0 && held[name.size()] == '\0';
}

// The slot of that name, or the free slot where it goes.
Slot *slot_of(DefComponents &table, std::string_view name, uint32_t hash) {
  const size_t mask = table.slots.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    Slot &slot = table.slots[i];
    if (!slot.record || (slot.hash == hash && same_name(table, slot, name))) return &slot;
  }
}

size_t slots_for(size_t count) {
  size_t size = 64;
  while (size < 2 * count) size *= 2;
  return size;
}

// Room for that many more names: the table at most half full.
void make_room(DefComponents &table, size_t more) {
  if (2 * (table.count + more) <= table.slots.size()) return;
  size_t size = slots_for(table.count + more);
  std::vector<Slot> old(size);
  old.swap(table.slots);
  const size_t mask = size - 1;
  for (const Slot &slot : old) {
    if (!slot.record) continue;
    size_t i = slot.hash & mask;
    while (table.slots[i].record) i = (i + 1) & mask;
    table.slots[i] = slot;
  }
}

// Every instance of the design is one of the table's.
bool knows_all(const DefComponents &table) {
  return table.complete && inst_treeG && Yrbtree_size(inst_treeG) == static_cast<long>(table.count);
}

void file(DefComponents &table, Slot *slot, uint32_t hash, YINST *inst, bool named) {
  std::string_view name(inst->name);
  const size_t words = 1 + name.size() / 8 + 1;  // the instance, the name and its NUL
  if (table.records.size() + words > kMaxRecords) {
    table.complete = false;
    return;
  }
  const size_t at = table.records.size();
  table.records.resize(at + words);
  std::memcpy(&table.records[at], &inst, sizeof inst);
  std::memcpy(&table.records[at + 1], name.data(), name.size());
  *slot = {hash, static_cast<uint32_t>(at + 1), named};
  ++table.count;
}

// Files every instance of the design that the table lacks, as not named by
// this read.
void take_in_design(DefComponents &table) {
  make_room(table, static_cast<size_t>(Yrbtree_size(inst_treeG)));
  YTREEBOX *cursor = nullptr;
  while (auto *inst = static_cast<YINST *>(Yrbtree_enumerateRE(inst_treeG, &cursor))) {
    if (!inst->name) continue;
    const uint32_t hash = hash_of(inst->name);
    if (Slot *slot = slot_of(table, inst->name, hash); !slot->record) file(table, slot, hash, inst, false);
  }
}

// Counts a search of the design for a name the table lacks; the table takes
// the design in, once, instead of the search that makes too many.  True when
// it did.
bool design_in_table(DefComponents &table) {
  if (knows_all(table) || !inst_treeG || ++table.design_searches != kSearchesBeforeDesign) return false;
  take_in_design(table);
  return true;
}

YMODEL *model_of(DefComponents &table, const char *name) {
  if (YMODEL *const *found = table.models.find(name)) return *found;
  YMODEL *model = Ystructure_model_find(name);
  if (model) table.models.add(name, model);
  return model;
}

}  // namespace

YINST *def_component_find(DefComponents &table, const char *name) {
  const uint32_t hash = hash_of(name);
  if (!table.slots.empty())
    if (const Slot *slot = slot_of(table, name, hash); slot->record) return record_inst(table, *slot);
  if (knows_all(table)) return nullptr;
  if (design_in_table(table)) {
    const Slot *slot = slot_of(table, name, hash);
    return slot->record ? record_inst(table, *slot) : nullptr;
  }
  return Ystructure_inst_find(name);
}

YINST *def_component_instance(DefComponents &table, const char *name, const char *model_name, bool reuse,
                              bool *existed) {
  *existed = false;
  const uint32_t hash = hash_of(name);
  if (reuse && !table.slots.empty() && !slot_of(table, name, hash)->record) design_in_table(table);
  make_room(table, 1);
  Slot *slot = slot_of(table, name, hash);
  if (slot->record && !slot->named) {
    // An instance of the design, met for the first time in this read.
    slot->named = 1;
    if (reuse) {
      *existed = true;
      return record_inst(table, *slot);
    }
    return Ystructure_inst_init(name, model_name, 0);
  }
  if (slot->record) {
    // Named before in this read: the database's rules for a repeated name.
    if (YINST *inst = reuse ? Ystructure_inst_find(name) : nullptr) {
      *existed = true;
      return inst;
    }
    return Ystructure_inst_init(name, model_name, 0);
  }
  const bool all = knows_all(table);
  YINST *inst = reuse && !all ? Ystructure_inst_find(name) : nullptr;
  if (inst) {
    *existed = true;
  } else {
    YMODEL *model = all ? model_of(table, model_name) : nullptr;
    inst = model ? Ystructure_inst_new(name, model, 0) : Ystructure_inst_init(name, model_name, 0);
  }
  if (inst && inst->name) file(table, slot, hash, inst, true);
  return inst;
}

void def_components_reserve(DefComponents &table, size_t count) {
  // The count is the file's word, not its entries: room for a first share
  // only, and the table grows as the entries come.
  count = std::min<size_t>(count, size_t{1} << 16);
  make_room(table, count);
  table.records.reserve(table.records.size() + 3 * count);
}

void def_instances_end(DefComponents &table) {
  auto &settled = table.settled;
  const bool same = inst_treeG && settled.array && settled.array == instarrayG && settled.count == numinstsG &&
                    settled.size == Yrbtree_size(inst_treeG) && settled.last == inst_treeG->lastInsert;
  if (same)
    Ystructure_instance_end_kept();
  else
    Ystructure_instance_end();
  if (!inst_treeG) return;
  settled = {Yrbtree_size(inst_treeG), inst_treeG->lastInsert, numinstsG, instarrayG};
}
