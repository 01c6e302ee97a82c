// The design-rule violation store: the violations of a check in the order
// found, stepped through one by one or a run of one kind at a time, sorted
// for reports; while a check runs, a quad tree of the stored rectangles
// drops a violation that repeats one already stored.
#pragma once

#include "yarray.h"
#include "yquad.h"

// The program's verification mode word; bit 0x4000 gives new stores a quad
// tree.  The router defines its own, which takes the place of this one.
extern int emodeG;
constexpr int EMODE_DRC_QUADTREE = 0x4000;

// Kind codes: 0..23 are the checker's rule kinds, imported violations have
// 24 and above; kind 8 and the imported ones carry a message.
constexpr int DRC_KIND_MESSAGE = 8;
constexpr int DRC_KIND_IMPORTED = 24;

// A layer record of the checker; the store reads only its id.
struct drc_layer {
  void *owner;
  int id;
};

struct drc_violation {
  double x1, y1, x2, y2;  // as found by the checker
  drc_layer *layer1;
  long checker_a[2];      // the checker's own words
  drc_layer *layer2;
  union {
    char *text;           // kinds 8 and 24 on: an owned copy
    long value;           // other kinds: a value of the checker
  } message;
  long checker_b[2];
  int code;
  YRECT stored;           // the rectangle the store keeps the violation under
};

struct drc_database {
  YARRAY *violations;     // "DSNVIOPTR", made at the first addition
  YQUADRECT *tree;        // null without emodeG bit 0x4000
  int pool;               // block pool of the records
  int cursor;             // 1-based; 0 before the first, count + 1 past the last
  int sort_kind;          // 0 unsorted
  int record_size;        // bytes per record: a checker's records may extend drc_violation
};

drc_database *verify_drc_database_init();
// A store whose records are `record_size` bytes (at least a drc_violation),
// for a checker whose record begins with a drc_violation.
drc_database *verify_drc_database_init_sized(int record_size);
drc_violation *verify_drc_database_vio(drc_database *store);  // a zeroed record
// Files v under rect unless the quad tree holds a repeat (then v is released).
void verify_drc_database_add(drc_database *store, const YRECT *rect, drc_violation *v);
// Files a violation of another tool: code |code| + 24, a copy of text.
void verify_drc_database_import(drc_database *store, const YRECT *rect, int code, const char *text);
int verify_drc_database_size(drc_database *store);
int verify_drc_database(drc_database *store);  // 1 when anything is stored
// Moves: 0 first, 1 next, -1 previous, 2 next kind, -2 previous kind.
void verify_drc_database_position(drc_database *store, int move);
drc_violation *verify_drc_database_current(drc_database *store, int *index);
// 1: kind, x1, y1; 2: kind, y1, x1; 3: first layer id, kind; 0 forgets the order.
void verify_drc_database_sort(drc_database *store, int kind);
const YRECT *verify_drc_geom(const drc_violation *v);
void verify_drc_database_free(drc_database *store);
void verify_free_violation(drc_violation *v, drc_database *store);
