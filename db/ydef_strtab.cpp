// Interned string tables: a name -> int map that may copy its names into its
// own text blocks, and an optional set of tracked heap strings released or
// freed together.
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "ydef.h"
#include "yhash.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "yprogram.h"
#include "ystring.h"

// Names are packed one after another in the text, each with its ending zero. Blocks do not move or
// shrink, so a name's address can serve as a hash key until STR_free_stringtab frees the chain.
struct STR_BLOCK {
  STR_BLOCK *next;
  char text[STR_BLOCK_TEXT];
};

namespace {

constexpr int kRegistrySize = 10;
// Serves only the listing in STR_active_hashtables. A table made while all slots are taken works
// as usual but is not listed.
StringTable *registryS[kRegistrySize];

// Multiplies by 9 and adds each byte, so "AB" gives 65 * 9 + 66 = 651; the mask keeps the result
// non-negative.
long hash_exact(YHASH *, const void *key) {
  unsigned long h = 0;
  for (const char *s = (const char *)key; *s; ++s) h = h * 9 + (unsigned char)*s;
  return (long)(h & 0x7fffffffL);
}

// Must agree with compare_nocase: names that compare equal need equal hashes, or lookups would
// miss them. Both "AB" and "ab" give 97 * 9 + 98 = 971.
long hash_nocase(YHASH *, const void *key) {
  unsigned long h = 0;
  for (const char *s = (const char *)key; *s; ++s) h = h * 9 + (unsigned char)tolower((unsigned char)*s);
  return (long)(h & 0x7fffffffL);
}

int compare_exact(const void *a, const void *b) { return strcmp((const char *)a, (const char *)b); }
int compare_nocase(const void *a, const void *b) { return Ystricmp((const char *)a, (const char *)b); }

// A copy of the name in the table's text blocks.
char *block_copy(StringTable *table, const char *name) {
  // The count includes the ending zero. A name that would not fit even an empty block ends the
  // program.
  int need = (int)strlen(name) + 1;
  if (need > STR_BLOCK_TEXT) {
    Ymessage_print2(YMSG_ERROR, "str_alloc", "Internal error: String too long! Please report.\n");
    Yprogram_exit(1);
  }
  // Only the newest block is filled. With 3 bytes left, "ABC" needs 4 and starts a new block, and
  // the 3 bytes stay unused.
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

void free_tracked(YHASH *tracked) {
  void *key;
  for (void *data = Yhash_enumeratek(tracked, &key, 1); data; data = Yhash_enumeratek(tracked, &key, 0))
    YFREE(key);
  Yhash_empty(tracked);
}

}  // namespace

// The compare and hash functions are chosen as a pair by case_exact. Without tracking, the tracked
// set stays null and strings made through the table are the caller's to free.
StringTable *STR_make_stringtab(int alloc_mode, const char *label, int case_exact, int tracking) {
  StringTable *table = YCALLOC(1, StringTable);
  table->alloc_mode = alloc_mode;
  table->case_exact = case_exact;
  table->label = Ystrclone(label ? label : "");
  if (label && *label && !table->label) Yprogram_exit(1);
  table->names = case_exact ? Yhash_init_with_parms(compare_exact, hash_exact, 64, 4, 2.0, YHASH_UNIQUE)
                            : Yhash_init_with_parms(compare_nocase, hash_nocase, 64, 4, 2.0, YHASH_UNIQUE);
  table->tracked = tracking ? Yhash_init_pointer(64) : nullptr;
  for (StringTable *&slot : registryS)
    if (!slot) {
      slot = table;
      break;
    }
  return table;
}

// The old entry is removed first, so a repeated name takes the new value. Unless alloc_mode is 1,
// the table keeps the caller's pointer, and that text must outlive the entry.
void STR_add_to_stringtab(StringTable *table, const char *name, int value) {
  Yhash_delete(table->names, name);
  const char *key = table->alloc_mode == 1 ? block_copy(table, name) : name;
  Yhash_insert(table->names, key, (void *)(intptr_t)value);
}

// Presence is reported apart from the data, because a stored value of 0 looks like a null pointer.
// A missing name leaves value untouched.
int STR_present_in_stringtab(StringTable *table, const char *name, int *value) {
  int found = 0;
  void *data = _Yhash_find(table->names, name, &found);
  if (found && value) *value = (int)(intptr_t)data;
  return found ? 1 : 0;
}

void STR_delete_from_stringtab(StringTable *table, const char *name) { Yhash_delete(table->names, name); }

char *STR_string_create(StringTable *table, const char *text) {
  char *copy = Ystrclone(text);
  // The string is both key and data, since the loop in free_tracked ends at the first null data.
  if (copy && table->tracked) Yhash_insert(table->tracked, copy, copy);
  return copy;
}

// Lowers the caller's own buffer before copying it. The match is exact and case-sensitive: "PIN"
// becomes "pin", while "Pin" and "PIN1" stay as they are.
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

// Ends the tracking without freeing, so the string outlives the table and the caller must free it.
void STR_release_string(StringTable *table, char *text) {
  if (table->tracked && text) Yhash_delete(table->tracked, text);
}

void STR_free_string(StringTable *table, char *text) {
  if (!text) return;
  // Untracked before it is freed, or free_tracked would free it a second time.
  if (table->tracked) Yhash_delete(table->tracked, text);
  YFREE(text);
}

// Frees the tracked strings only; the name map and its text blocks stay in use.
void STR_empty_stringtable(StringTable *table) {
  if (table->tracked) free_tracked(table->tracked);
}

void STR_free_stringtab(StringTable *table) {
  if (!table) return;
  // Clears the slot so that STR_active_hashtables does not read a freed table.
  for (StringTable *&slot : registryS)
    if (slot == table) slot = nullptr;
  if (table->tracked) {
    free_tracked(table->tracked);
    Yhash_free(table->tracked);
  }
  // The map goes before the blocks because its keys may point into them.
  Yhash_free(table->names);
  while (STR_BLOCK *block = table->blocks) {
    table->blocks = block->next;
    YFREE(block);
  }
  if (table->label) YFREE(table->label);
  YFREE(table);
}

// Returns the number of registered tables, passing over empty slots; a null indent counts as
// empty.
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
