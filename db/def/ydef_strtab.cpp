// Interned string tables: a name -> int map that may copy its names into its
// own text blocks, and an optional set of tracked heap strings released or
// freed together.
#include <cctype>
#include <cstring>
#include <string_view>

#include "ydef.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "yprogram.h"
#include "ystring.h"

struct STR_BLOCK {
  STR_BLOCK *next;
  char text[STR_BLOCK_TEXT];
};

struct STR_SLOT {
  const char *name;  // null: free; kDeleted: a deleted name (the probe goes on)
  unsigned long hash;
  int value;
};

namespace {

constexpr int kRegistrySize = 10;
StringTable *registryS[kRegistrySize];

constexpr long kFirstSlots = 64;
const char kDeletedMark = 0;
const char *const kDeleted = &kDeletedMark;

// FNV-1a over the name, its letters folded to lower case when case does not count.
unsigned long hash_name(const StringTable *table, const char *name) {
  unsigned long h = STR_HASH_START;
  for (const char *s = name; *s; ++s) {
    unsigned char c = (unsigned char)*s;
    if (!table->case_exact && c >= 'A' && c <= 'Z') c = (unsigned char)(c - 'A' + 'a');
    h = STR_hash_step(h, c);
  }
  return h;
}

// Names are short: compared in place rather than by a library call.
bool same_exact(const char *a, const char *b) {
  for (; *a && *a == *b; ++a, ++b) {
  }
  return *a == *b;
}

bool same_name(const StringTable *table, const char *a, const char *b) {
  return table->case_exact ? same_exact(a, b) : Ystricmp(a, b) == 0;
}

// The slot that holds the name, or null.
STR_SLOT *find_slot(const StringTable *table, const char *name, unsigned long hash) {
  const long mask = table->slot_count - 1;
  for (long i = (long)(hash & mask);; i = (i + 1) & mask) {
    STR_SLOT *slot = &table->slots[i];
    if (!slot->name) return nullptr;
    if (slot->name != kDeleted && slot->hash == hash && same_name(table, slot->name, name)) return slot;
  }
}

// A free slot for a name not in the table.
STR_SLOT *free_slot(StringTable *table, unsigned long hash) {
  const long mask = table->slot_count - 1;
  long i = (long)(hash & mask);
  while (table->slots[i].name) i = (i + 1) & mask;
  return &table->slots[i];
}

// Room for one more name: at most three slots in four are used, marks included.
void make_room(StringTable *table) {
  if (4 * (table->slots_used + 1) <= 3 * table->slot_count) return;
  long names = 0;
  for (long i = 0; i < table->slot_count; ++i)
    if (table->slots[i].name && table->slots[i].name != kDeleted) ++names;
  long count = kFirstSlots;
  while (4 * (names + 1) > 3 * count / 2) count *= 2;
  STR_SLOT *old = table->slots;
  long old_count = table->slot_count;
  table->slots = YCALLOC(count, STR_SLOT);
  table->slot_count = count;
  table->slots_used = names;
  for (long i = 0; i < old_count; ++i)
    if (old[i].name && old[i].name != kDeleted) *free_slot(table, old[i].hash) = old[i];
  YFREE(old);
}

// A copy of the name in the table's text blocks.
char *block_copy(StringTable *table, const char *name) {
  int need = (int)strlen(name) + 1;
  if (need > STR_BLOCK_TEXT) {
    Ymessage_print2(YMSG_ERROR, "str_alloc", "Internal error: String too long! Please report.\n");
    Yprogram_exit(1);
  }
  if (!table->blocks || need > table->free_bytes) {
    STR_BLOCK *block = YMALLOC(1, STR_BLOCK);
    block->next = table->blocks;
    table->blocks = block;
    table->free_bytes = STR_BLOCK_TEXT;
    table->next_free = block->text;
  }
  char *copy = table->next_free;
  memcpy(copy, name, need);
  table->next_free += need;
  table->free_bytes -= need;
  return copy;
}

// n bytes, sizeof(Word) <= n <= 2 sizeof(Word), as two overlapping words.
template <class Word>
void copy_two_words(char *to, const char *from, size_t n) {
  Word head, tail;
  memcpy(&head, from, sizeof head);
  memcpy(&tail, from + n - sizeof tail, sizeof tail);
  memcpy(to, &head, sizeof head);
  memcpy(to + n - sizeof tail, &tail, sizeof tail);
}

// Copies n bytes; the short texts most names are, in moves of a fixed size
// rather than by a library call.
void copy_text(char *to, const char *from, size_t n) {
  if (n > 16) {
    memcpy(to, from, n);
  } else if (n >= 8) {
    copy_two_words<uint64_t>(to, from, n);
  } else if (n >= 4) {
    copy_two_words<uint32_t>(to, from, n);
  } else {
    to[0] = from[0];
    to[n / 2] = from[n / 2];
    to[n - 1] = from[n - 1];
  }
}

constexpr int kSpareMax = 1024;  // blocks kept of each size class

// The size class of a text of n bytes with its terminator, -1 past the classes.
int spare_class(size_t n) { return n <= 16u * STR_SPARE_CLASSES ? (int)((n - 1) / 16) : -1; }

// A block for a tracked text of n bytes: a kept one of its class, else a new one.
char *tracked_block(StringTable *table, size_t n) {
  int k = spare_class(n);
  if (k < 0) return (char *)Ymalloc_malloc((long)n);
  char *block = table->spare[k];
  if (!block) return (char *)Ymalloc_malloc(16L * (k + 1));
  memcpy(&table->spare[k], block, sizeof(void *));  // the next kept block's address
  --table->spare_count[k];
  return block;
}

// Frees the tracked strings, keeping blocks for the next ones.  A block goes
// to the class of its text's length now: a caller may have shortened the
// text, never lengthened it, so the block is at least that class's size.
void free_tracked(StringTable *table) {
  for (long i = 0; i < table->tracked_count; ++i) {
    char *text = table->tracked[i];
    int k = spare_class(strlen(text) + 1);
    if (k >= 0 && table->spare_count[k] < kSpareMax) {
      memcpy(text, &table->spare[k], sizeof(void *));  // link the block to the kept ones
      table->spare[k] = text;
      ++table->spare_count[k];
    } else {
      YFREE(text);
    }
  }
  table->tracked_count = 0;
}

void free_spares(StringTable *table) {
  for (char *&block : table->spare)
    while (char *next = block) {
      memcpy(&block, next, sizeof block);
      YFREE(next);
    }
}

// Takes the string off the tracked list; strings are mostly released soon
// after they are made, so the search starts at the newest.
void untrack(StringTable *table, char *text) {
  for (long i = table->tracked_count - 1; i >= 0; --i)
    if (table->tracked[i] == text) {
      table->tracked[i] = table->tracked[--table->tracked_count];
      return;
    }
}

}  // namespace

StringTable *STR_make_stringtab(int alloc_mode, const char *label, int case_exact, int tracking) {
  StringTable *table = YCALLOC(1, StringTable);
  table->alloc_mode = alloc_mode;
  table->case_exact = case_exact;
  table->label = Ystrclone(label ? label : "");
  if (label && *label && !table->label) Yprogram_exit(1);
  table->slots = YCALLOC(kFirstSlots, STR_SLOT);
  table->slot_count = kFirstSlots;
  table->tracking = tracking;
  for (StringTable *&slot : registryS)
    if (!slot) {
      slot = table;
      break;
    }
  return table;
}

void STR_add_to_stringtab(StringTable *table, const char *name, int value) {
  const unsigned long hash = hash_name(table, name);
  const size_t n = strlen(name);
  const uint64_t length_bit = uint64_t{1} << (n < 63 ? n : 63);
  const unsigned char first = (unsigned char)name[0];
  table->first_lengths[first] |= length_bit;
  if (!table->case_exact) {
    table->first_lengths[(unsigned char)tolower(first)] |= length_bit;
    table->first_lengths[(unsigned char)toupper(first)] |= length_bit;
  }
  const char *key = table->alloc_mode == 1 ? block_copy(table, name) : name;
  STR_SLOT *slot = find_slot(table, name, hash);
  if (!slot) {
    make_room(table);
    slot = free_slot(table, hash);
    ++table->slots_used;
  }
  *slot = STR_SLOT{key, hash, value};
}

int STR_present_in_stringtab(StringTable *table, const char *name, int *value) {
  return STR_present_hashed(table, name, hash_name(table, name), value);
}

int STR_present_hashed(StringTable *table, const char *name, unsigned long hash, int *value) {
  const STR_SLOT *slot = find_slot(table, name, hash);
  if (slot && value) *value = slot->value;
  return slot ? 1 : 0;
}

void STR_delete_from_stringtab(StringTable *table, const char *name) {
  if (STR_SLOT *slot = find_slot(table, name, hash_name(table, name))) slot->name = kDeleted;
}

char *STR_string_create(StringTable *table, const char *text) {
  return STR_string_create_length(table, text, text ? strlen(text) : 0);
}

char *STR_string_create_length(StringTable *table, const char *text, size_t length) {
  if (!table->tracking || !text || !*text) return Ystrclone(text);
  size_t n = length + 1;
  char *copy = tracked_block(table, n);
  copy_text(copy, text, n);
  if (table->tracked_count == table->tracked_capacity) {
    table->tracked_capacity = table->tracked_capacity ? 2 * table->tracked_capacity : 64;
    table->tracked = YREALLOC(table->tracked, table->tracked_capacity, char *);
  }
  table->tracked[table->tracked_count++] = copy;
  return copy;
}

char *STR_check_fh_strings(StringTable *table, char *text) {
  // Imported names must not read as keywords of the native library and circuit files.
  static constexpr std::string_view kNative[] = {
      "ADDEQUIV", "ASPECT", "BOUNDARY", "CAPACITANCE", "CLASS", "COREMACRO", "CURRENT", "DELAY",
      "ENDLIBRARY", "ENDMODEL", "ENDVERSION", "FALLTIME", "FEED", "FIXED", "FPGA", "FUNCTION",
      "HALF_HEIGHT", "HARDCELL", "KEEPOUT", "LAYER", "LEQUIV", "LIBRARY", "MODEL", "NONFIXED",
      "NOPERMUTE", "NO_LAYER_CHANGE", "ORIENT", "PAD", "PARENT", "PERMUTE", "PIN", "PORT",
      "PORTGROUP", "RESISTANCE", "RESTRICT", "RISETIME", "SIDE", "SIDESPACE", "SOFTCELL", "SOFTPIN",
      "SOFTPORT", "STANDARD", "TYPE", "UNEQUIV", "VERSION", "CIRCUIT", "ENDCIRCUIT", "INSTANCE"};
  if (!text) return nullptr;
  for (std::string_view word : kNative)
    if (word == text) {
      Ystrlwr(text);
      break;
    }
  return STR_string_create(table, text);
}

void STR_release_string(StringTable *table, char *text) {
  if (text) untrack(table, text);
}

void STR_free_string(StringTable *table, char *text) {
  if (!text) return;
  untrack(table, text);
  YFREE(text);
}

void STR_empty_stringtable(StringTable *table) {
  free_tracked(table);
}

void STR_free_stringtab(StringTable *table) {
  if (!table) return;
  for (StringTable *&slot : registryS)
    if (slot == table) slot = nullptr;
  free_tracked(table);
  free_spares(table);
  if (table->tracked) YFREE(table->tracked);
  YFREE(table->slots);
  while (STR_BLOCK *block = table->blocks) {
    table->blocks = block->next;
    YFREE(block);
  }
  if (table->label) YFREE(table->label);
  YFREE(table);
}

int STR_active_hashtables(const char *indent) {
  if (!indent) indent = "";
  printf("%s{ Hash Tables !", indent);
  int count = 0;
  for (StringTable *table : registryS)
    if (table) {
      printf("%s  %s", indent, table->label ? table->label : "");
      ++count;
    }
  printf("%s} Hash Tables", indent);
  return count;
}
