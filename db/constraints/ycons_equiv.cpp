// The stores of equivalent nets and pins and of datapaths, filled by the
// EQUIV and DATAPATH statements of the constraints file (and by programs
// directly), and the line wrapping of their echoed member lists.
#include "ycons_equiv.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "rules.h"
#include "structure.h"
#include "timing.h"
#include "ycons.h"
#include "ycons_grammar.h"
#include "ylex.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "yrbtree.h"

YRBTREE *equiv_treeG = nullptr;
YRBTREE *FHdatapathG = nullptr;

namespace {

// An owned copy; unlike Ystrclone also of an empty text, so that records
// always carry a name the trees can compare.
char *copy_text(const char *text) {
  if (!text) text = "";
  size_t n = strlen(text) + 1;
  char *copy = YMALLOC(n, char);
  memcpy(copy, text, n);
  return copy;
}

// Appends one element to a 1-based vector of count elements.
template <class T>
T *grow(T *vector, int count) {
  return YVECTOR_REALLOC(vector, 1, count + 1, T);
}

// ---- Equivalent nets and pins ----

int equiv_sizeS = 0;
int pins_presentS = 0;
EquivGroup *equiv_currentS = nullptr;

int equiv_by_name(const void *a, const void *b) {
  return strcmp(static_cast<const EquivGroup *>(a)->name, static_cast<const EquivGroup *>(b)->name);
}

// The record statements add to; none while collecting is off.
EquivGroup *collecting() { return equiv_sizeS > 0 ? equiv_currentS : nullptr; }

// ---- Datapaths ----

DatapathRec *datapath_currentS = nullptr;

int datapath_by_name(const void *a, const void *b) {
  return strcmp(static_cast<const DatapathRec *>(a)->name, static_cast<const DatapathRec *>(b)->name);
}

int datapath_by_size(const void *a, const void *b) {
  auto *x = static_cast<const DatapathRec *>(a), *y = static_cast<const DatapathRec *>(b);
  long sx = (long)x->numstages * x->numbits, sy = (long)y->numstages * y->numbits;
  if (sx != sy) return sx > sy ? -1 : 1;
  return strcmp(x->name, y->name);
}

// Model types that sit in rows: STANDARD, FEED, SPACER, ANTENNA and FPGA.
bool row_based(const YINST *inst) {
  return !inst->model || (inst->model->type & ~(YMODEL_GROUP | YMODEL_VIRTUAL)) <= YMODEL_FPGA;
}

void free_bitplacement(DatapathRec *dp) {
  if (!dp->bitplacement) return;
  for (int bit = 1; bit <= dp->placement_bits; ++bit) YVECTOR_FREE(dp->bitplacement[bit], 1);
  YVECTOR_FREE(dp->bitplacement, 1);
  dp->bitplacement = nullptr;
  dp->placement_bits = 0;
}

}  // namespace

// ---- Equivalent nets and pins ----

int FHequiv_size(int size) {
  equiv_sizeS = size > 0 ? std::max(size, (int)sizeof(EquivGroup)) : 0;
  return equiv_sizeS;
}

EquivGroup *FHequiv_start(const char *name, int kind) {
  if (kind) pins_presentS = 1;
  equiv_currentS = nullptr;
  if (equiv_sizeS <= 0) return nullptr;
  if (!equiv_treeG) equiv_treeG = Yrbtree_init(equiv_by_name);
  auto *group = static_cast<EquivGroup *>(Ymalloc_calloc(1, equiv_sizeS));
  group->name = copy_text(name);
  group->kind = kind ? 1 : 0;
  Yrbtree_insert(equiv_treeG, group);
  return equiv_currentS = group;
}

void FHequiv_maxcap(double value) {
  if (EquivGroup *group = collecting()) group->maxcap = (float)(value * Yscale_capG / Yscale_norm_capG);
}

void FHequiv_add_net(const char *name) {
  int net = name ? SAtime_net_index(name) : 0;
  if (!net) {
    Ymessage_print2(YMSG_WARNING, "FHequiv_add_net", "Net %s not found in design.  Ignored.\n", name ? name : "");
    return;
  }
  EquivGroup *group = collecting();
  if (!group || group->kind) return;
  group->nets = grow(group->nets, group->count);
  group->nets[++group->count] = net;
}

void FHequiv_new_group() {
  EquivGroup *group = collecting();
  if (!group || !group->kind) return;
  group->groups = grow(group->groups, group->count);
  group->groups[++group->count] = EquivPinGroup{0, nullptr};
}

void FHequiv_addto_group(const char *instance, const char *pin) {
  EquivGroup *group = collecting();
  if (!group || !group->kind || !group->count || !instance) return;
  // The one-word form is split on a copy: the text may be the lexer's.
  std::string inst = instance;
  if (!pin) pin = SAtime_sdf(inst.data());
  YGPIN *tpin = FHfind_tpin(inst.c_str(), pin);
  if (!tpin) {
    // A missing instance is reported by the lookup; a missing pin is not.
    if (!pin || Ystructure_inst_find(inst.c_str()))
      Ymessage_print2(YMSG_WARNING, "FHequiv_addto_group", "Pin %s%s%s not found in design.  Ignored.\n",
                      inst.c_str(), pin ? " " : "", pin ? pin : "");
    return;
  }
  EquivPinGroup &last = group->groups[group->count];
  last.pins = grow(last.pins, last.count);
  last.pins[++last.count] = tpin;
}

int FHequiv_pins_present() { return pins_presentS; }

// ---- Datapaths ----

DatapathRec *FHdatapath_init(const char *name) {
  if (!FHdatapathG) FHdatapathG = Yrbtree_init(datapath_by_name);
  auto *dp = YCALLOC(1, DatapathRec);
  dp->name = copy_text(name);
  Yrbtree_insert(FHdatapathG, dp);
  return datapath_currentS = dp;
}

DatapathRec *FHdatapath_current() { return datapath_currentS; }

void FHdatapath_start_stage(const char *name) {
  DatapathRec *dp = datapath_currentS;
  if (!dp) return;
  dp->stages = grow(dp->stages, dp->numstages);
  dp->stage_names = grow(dp->stage_names, dp->numstages);
  dp->stage_bits = grow(dp->stage_bits, dp->numstages);
  ++dp->numstages;
  dp->stage_bits[dp->numstages] = 0;
  dp->stages[dp->numstages] = nullptr;
  dp->stage_names[dp->numstages] = copy_text(name);
  dp->curbits = 0;
}

void FHdatapath_stage_inst(const char *name, int flag) {
  DatapathRec *dp = datapath_currentS;
  if (!dp || !dp->numstages) return;
  auto *cell = YCALLOC(1, DatapathCell);
  if (name) {
    cell->inst = Ystructure_inst_find(name);
    if (!cell->inst) {
      Ymessage_print2(YMSG_ERROR, "ICdatapath_stage_inst", "instance %s specified in datapath:%s cannot be found.\n",
                      name, dp->name);
      Ystructure_abortG = 1;
    } else if (!row_based(cell->inst)) {
      Ymessage_print2(YMSG_ERROR, "ICdatapath_stage_inst",
                      "instance %s specified in datapath:%s is not a row-based cell.\n", name, dp->name);
      Ystructure_abortG = 1;
    }
  }
  DatapathCell **&bits = dp->stages[dp->numstages];
  // With no bit started yet a further instance starts one.
  if (flag || !dp->curbits) {
    bits = grow(bits, dp->curbits);
    bits[++dp->curbits] = cell;
    dp->stage_bits[dp->numstages] = dp->curbits;
    return;
  }
  DatapathCell *tail = bits[dp->curbits];
  while (tail->next) tail = tail->next;
  tail->next = cell;
}

void FHdatapath_stage_end() {
  DatapathRec *dp = datapath_currentS;
  if (!dp || !dp->numstages) return;
  if (dp->numstages == 1) {
    dp->numbits = dp->curbits;
  } else if (dp->curbits != dp->numbits) {
    Ymessage_print2(YMSG_ERROR, "ICdatapath_stage_end", "The number of bits in stage:%d (%d) do not match\n",
                    dp->numstages, dp->curbits);
    Ymessage_print2(YMSG_ERROR, nullptr, "stage:1 (%d) in datapath:%s\n", dp->numbits, dp->name);
    Ystructure_abortG = 1;
  }
}

void FHdatapath_foldrows(int rows) {
  if (datapath_currentS) datapath_currentS->foldrows = rows;
}

// The cursor is bounded by the vectors as allocated: rows beyond bits x
// rows per bit (all rows when there are no bits yet) are reported and
// dropped.  most_rows bounds the allocation by what can still be read.
void FHdatapath_bitplacement(int row, int first, long most_rows) {
  DatapathRec *dp = datapath_currentS;
  if (!dp) return;
  if (first) {
    free_bitplacement(dp);
    dp->rows_per_bit = dp->numbits > 0 ? std::max(1, dp->foldrows / dp->numbits) : 1;
    // Slots that no row can reach are not allocated, whatever FOLDROWS
    // says: the rows that can follow fill fewer bits, or part of the first.
    if (most_rows < dp->rows_per_bit) dp->rows_per_bit = static_cast<int>(std::max(1L, most_rows));
    long reachable = most_rows / dp->rows_per_bit + (most_rows % dp->rows_per_bit != 0);
    if (dp->numbits > 0) {
      dp->placement_bits = static_cast<int>(std::min<long>(dp->numbits, reachable));
      dp->bitplacement = YVECTOR_MALLOC(1, dp->placement_bits, int *);
      for (int bit = 1; bit <= dp->placement_bits; ++bit)
        dp->bitplacement[bit] = YVECTOR_CALLOC(1, dp->rows_per_bit, int);
    }
    dp->place_bit = 1;
    dp->place_slot = 0;
  }
  if (++dp->place_slot > dp->rows_per_bit) {
    ++dp->place_bit;
    dp->place_slot = 1;
  }
  if (dp->place_bit < 1 || dp->place_bit > dp->placement_bits) {
    Ymessage_print2(YMSG_WARNING, "FHdatapath_bitplacement",
                    "too many BITPLACEMENT rows in datapath:%s (%d bits of %d rows): row %d ignored.\n", dp->name,
                    dp->placement_bits, dp->rows_per_bit, row);
    return;
  }
  dp->bitplacement[dp->place_bit][dp->place_slot] = row;
}

void FHdatapath_monitor() {
  if (datapath_currentS) datapath_currentS->monitor = 1;
}

// Slices and fixed stages are read but not kept.
void FHdatapath_fixed_stages() {}
void FHdatapath_start_slice(const char *) {}
void FHdatapath_slice_inst(const char *) {}
void FHdatapath_slice_end() {}

void FHdatapath_end() {
  if (!FHdatapathG) return;
  std::vector<DatapathRec *> all;
  for (void *p = Yrbtree_enumerate(FHdatapathG, 1); p; p = Yrbtree_enumerate(FHdatapathG, 0))
    all.push_back(static_cast<DatapathRec *>(p));
  // Name order even when the tree was re-sorted by size.
  std::stable_sort(all.begin(), all.end(),
                   [](const DatapathRec *a, const DatapathRec *b) { return datapath_by_name(a, b) < 0; });
  int order = 0;
  for (DatapathRec *dp : all) dp->order = ++order;
}

void FHdatapath_delete(DatapathRec *dp) {
  if (!dp) return;
  if (FHdatapathG) Yrbtree_deleteItem(FHdatapathG, dp, nullptr);
  if (datapath_currentS == dp) datapath_currentS = nullptr;
  for (int s = 1; s <= dp->numstages; ++s) {
    for (int bit = 1; bit <= dp->stage_bits[s]; ++bit)
      for (DatapathCell *cell = dp->stages[s][bit], *next; cell; cell = next) {
        next = cell->next;
        YFREE(cell);
      }
    if (dp->stages[s]) YVECTOR_FREE(dp->stages[s], 1);
    YFREE(dp->stage_names[s]);
  }
  if (dp->stages) YVECTOR_FREE(dp->stages, 1);
  if (dp->stage_names) YVECTOR_FREE(dp->stage_names, 1);
  if (dp->stage_bits) YVECTOR_FREE(dp->stage_bits, 1);
  free_bitplacement(dp);
  YFREE(dp->name);
  YFREE(dp);
}

void FHdatapath_resort(int flag) {
  if (FHdatapathG) Yrbtree_resort(FHdatapathG, flag ? datapath_by_size : datapath_by_name);
}

// ---- The DATAPATH statement's actions ----

void cons_datapath_inst(const char *name, int first) {
  if (cons_applies(CONS_DATAPATH)) FHdatapath_stage_inst(name, first);
  if (FILE *out = cons_echo(CONS_DATAPATH)) ICreadcons_wrap(out, "\t%s ", name);
}

void cons_datapath_row(int row, int first) {
  // Each row is a number and a blank at least.
  if (cons_applies(CONS_DATAPATH))
    FHdatapath_bitplacement(row, first, first ? Ylex_records_left(ICreadcons_state()->lexer, 2) + 1 : LONG_MAX);
  if (FILE *out = cons_echo(CONS_DATAPATH)) fprintf(out, "\t%d\n", row);
}

void cons_datapath_end() {
  if (cons_applies(CONS_DATAPATH)) FHdatapath_end();
  if (FILE *out = cons_echo(CONS_DATAPATH)) fprintf(out, "%s\n", kw("ENDATAPATH"));
}

// ---- Echo of wrapped member lists ----

void ICreadcons_wrap(FILE *out, const char *format, ...) {
  va_list args;
  va_start(args, format);
  int written = vfprintf(out, format, args);
  va_end(args);
  ConsReaderState *st = ICreadcons_state();
  st->echo_column += std::max(written, 0);
  if (st->echo_column > 80) ICreadcons_wrap_break(out, "\n");
}

void ICreadcons_wrap_break(FILE *out, const char *text) {
  fputs(text, out);
  ICreadcons_state()->echo_column = 0;
}
