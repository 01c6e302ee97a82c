// Constraints file, equivalent nets and pins, and datapaths: the stores
// (equiv_treeG, FHdatapathG) and what the grammar actions call.
#pragma once
#include <climits>
#include <cstdio>

struct YGPIN;
struct YINST;
struct YRBTREE;

// ---- Equivalent nets and pins ----

// A set of interchangeable pins of an EQUIV PINS statement.
struct EquivPinGroup {
  int count;
  YGPIN **pins;  // 1-based
};

// One EQUIV statement.  Records are allocated zero-filled with the size set
// by FHequiv_size, so a program may keep fields of its own behind these.
struct EquivGroup {
  float maxcap;  // in capacitance units
  int count;     // nets (kind 0) or pin groups (kind 1)
  union {
    int *nets;               // 1-based net indices, kind 0
    EquivPinGroup *groups;   // 1-based, kind 1
  };
  short kind;  // 0 equivalent nets, 1 equivalent pins
  char *name;
};

// EquivGroup by name (byte order); equal names are all kept.
extern YRBTREE *equiv_treeG;

// Record size in bytes (0, the start value, switches collecting off);
// answers it.  A size below the record's own is raised to it.
int FHequiv_size(int size);
// Starts a record and makes it current; null while not collecting.  A
// non-zero kind sets the pins-present flag in any case.
EquivGroup *FHequiv_start(const char *name, int kind);
void FHequiv_maxcap(double value);
void FHequiv_add_net(const char *name);
void FHequiv_new_group();
// With a null pin the instance text is split at the hierarchy divider.
void FHequiv_addto_group(const char *instance, const char *pin);
int FHequiv_pins_present();

// ---- Datapaths ----

// One instance of a bit, chained with the bit's further instances.
struct DatapathCell {
  YINST *inst;  // none for an empty bit
  void *user;   // the programs' word
  DatapathCell *next;
};

struct DatapathRec {
  DatapathCell ***stages;  // 1-based stages of 1-based bit chains
  int **bitplacement;      // 1-based bits of 1-based row slots, or none
  char *name;
  char **stage_names;      // 1-based
  int *stage_bits;         // 1-based: the bits each stage holds
  int numstages;
  int numbits;             // the bits of stage 1
  int curbits;             // bits of the stage being built
  int order;               // position in name order, set by FHdatapath_end
  int foldrows;
  int monitor;
  // The bit-placement vectors as allocated, which bound the cursor.
  int placement_bits;
  int rows_per_bit;
  int place_bit, place_slot;  // the cursor
};

// DatapathRec by name (byte order) unless re-sorted by FHdatapath_resort.
extern YRBTREE *FHdatapathG;

DatapathRec *FHdatapath_init(const char *name);
// The datapath the functions below work on (the one last started), or none.
DatapathRec *FHdatapath_current();
void FHdatapath_start_stage(const char *name);
// flag non-zero starts a bit, zero chains one more instance to the current
// bit; a null name makes an empty cell.
void FHdatapath_stage_inst(const char *name, int flag);
void FHdatapath_stage_end();
void FHdatapath_foldrows(int rows);
// most_rows: the rows that can follow at most (what is left of the file).
void FHdatapath_bitplacement(int row, int first, long most_rows = LONG_MAX);
void FHdatapath_monitor();
void FHdatapath_fixed_stages();
void FHdatapath_start_slice(const char *name);
void FHdatapath_slice_inst(const char *name);
void FHdatapath_slice_end();
void FHdatapath_end();
// Takes the datapath out of the store and releases it with its stages;
// it stops being the current one.
void FHdatapath_delete(DatapathRec *dp);
// flag 0: by name; else by stages x bits, larger first.
void FHdatapath_resort(int flag);

// ---- The DATAPATH statement's actions: applied and echoed by kind ----

void cons_datapath_inst(const char *name, int first);
void cons_datapath_row(int row, int first);
void cons_datapath_end();

// ---- Echo of wrapped member lists ----

// Writes one list item; once the line passes column 80 it ends.
void ICreadcons_wrap(FILE *out, const char *format, ...) __attribute__((format(printf, 2, 3)));
// Ends the current line of a wrapped list: writes text and starts column 0.
void ICreadcons_wrap_break(FILE *out, const char *text);
