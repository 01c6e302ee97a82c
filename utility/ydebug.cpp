// Per-routine debug switches, read from and written back to the file "dbg".
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "yfile.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "yprogram.h"
#include "yrbtree.h"

namespace {

// Keeps a tree of routine names with integer switches, filled from a text file when debugging is
// turned on. Asking about a routine that the tree lacks adds it with value 0, so writing the tree
// back yields a file that lists the routines asked about, ready for editing. While debugging is
// off, queries answer 0 and neither add entries nor write the file.
constexpr const char *kDebugFile = "dbg";
constexpr const char *kDebugBackup = "dbg.bak";

struct DebugSwitch {
  char *routine;
  int value;
};

struct DebugState {
  int on = 0;
  YRBTREE *tree = nullptr;
};
DebugState debugG;

int compare_switches(const void *a, const void *b) {
  return strcmp(static_cast<const DebugSwitch *>(a)->routine,
                static_cast<const DebugSwitch *>(b)->routine);
}

// The tree is made on first use, so no call order is needed before a lookup or insertion.
YRBTREE *switches() {
  if (!debugG.tree) {
    debugG.tree = Yrbtree_init(compare_switches);
    Yrbtree_unique(debugG.tree, 1);
  }
  return debugG.tree;
}

DebugSwitch *find_switch(const char *routine) {
  // The key lives only for the search, and the comparison reads just its name, so the cast never
  // leads to a write.
  DebugSwitch key{const_cast<char *>(routine), 0};
  return static_cast<DebugSwitch *>(Yrbtree_search(switches(), &key));
}

void set_switch(const char *routine, int value) {
  if (DebugSwitch *sw = find_switch(routine)) {
    sw->value = value;
    return;
  }
  auto *sw = YMALLOC(1, DebugSwitch);
  size_t len = strlen(routine);
  // The name is copied because callers may pass a pointer into a reused line buffer. It must be in
  // place before the insertion, which compares names.
  sw->routine = YMALLOC(len + 1, char);
  memcpy(sw->routine, routine, len + 1);
  sw->value = value;
  Yrbtree_insert(switches(), sw);
}

void read_switches() {
  FILE *fp = Yfile_open(kDebugFile, "r", 0);
  if (!fp) return;  // no switch file: every routine is off
  char line[1024];
  int lineno = 0;
  while (fgets(line, sizeof line, fp)) {
    ++lineno;
    char *words[3] = {};
    int count = 0;
    char *save = nullptr;
    for (char *w = strtok_r(line, " \t\r\n", &save); w; w = strtok_r(nullptr, " \t\r\n", &save))
      if (count < 3) words[count++] = w;
    // Words past the third are not counted, which is enough to tell two from too many. A blank
    // line has none and is reported as well. When a routine appears twice, the later line wins.
    if (count != 2) {
      Ymessage_print2(YMSG_ERROR, "YsetDebug", "Syntax error on line:%d\n", lineno);
      continue;
    }
    set_switch(words[0], atoi(words[1]));
  }
  fclose(fp);
}

// The old file is kept as dbg.bak; copied in-process (no shell needed).
void backup_switch_file() {
  std::ifstream from(kDebugFile, std::ios::binary);
  if (!from) return;
  std::ofstream to(kDebugBackup, std::ios::binary | std::ios::trunc);
  to << from.rdbuf();
}

}  // namespace

void Ydebug_init(int on) {
  if (on) read_switches();
  debugG.on = on;
}

int YdebugAssert() { return debugG.on; }

int Ydebug(const char *routine) {
  if (!debugG.on) return 0;
  if (!routine) {
    fprintf(stderr, "No debug routine name specified here\n");
    return 0;
  }
  if (DebugSwitch *sw = find_switch(routine)) return sw->value != 0;
  set_switch(routine, 0);
  return 0;
}

void Ydebug_write() {
  if (!debugG.on) return;
  // The copy must come before the open below, because mode "w" empties the file.
  backup_switch_file();
  FILE *fp = Yfile_open(kDebugFile, "w", YFILE_FATAL);
  // The argument 1 starts the enumeration and 0 continues it.
  for (void *p = Yrbtree_enumerate(switches(), 1); p; p = Yrbtree_enumerate(switches(), 0)) {
    const auto *sw = static_cast<const DebugSwitch *>(p);
    fprintf(fp, "%s %d\n", sw->routine, sw->value);
  }
  fclose(fp);
}
