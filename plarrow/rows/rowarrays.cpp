// The rows' cells as arrays in row order, for the cell swaps, and the
// legalisation of rows whose cells share edges.
#include <algorithm>

#include "driver.h"
#include "fhunlap.h"
#include "groute.h"
#include "yrbtree.h"
#include "yrow.h"

std::vector<std::vector<YINST *>> pair_arrayG;

void convert_tree_to_array() {
  if (!row_treesG) FHunlap_build_row_trees(0);
  pair_arrayG.assign(static_cast<size_t>(numRowsG) + 1, {});
  for (int r = 1; r <= numRowsG; r++) {
    std::vector<YINST *> &cells = pair_arrayG[r];
    cells.push_back(nullptr);  // 1-based
    if (!row_treesG || !row_treesG[r]) continue;
    for (YINST *inst : FHunlap_row_cells(row_treesG[r])) cells.push_back(inst);
    Yrbtree_empty(row_treesG[r]);
    num_in_rowG[r] = static_cast<int>(cells.size()) - 1;
  }
}

void convert_array_to_tree() {
  if (!row_treesG) {
    pair_arrayG.clear();
    return;
  }
  for (int r = 1; r <= numRowsG && r < static_cast<int>(pair_arrayG.size()); r++) {
    if (!row_treesG[r]) continue;
    const int n = std::min(num_in_rowG[r], static_cast<int>(pair_arrayG[r].size()) - 1);
    for (int k = 1; k <= n; k++) Yrbtree_insert(row_treesG[r], pair_arrayG[r][k]);
  }
  pair_arrayG.clear();
}

// Rows whose cells share an edge (or side pins that must stay reachable)
// are legalised again after cells moved; the arrays follow the new rows.
void findunlap_shared_rows() {
  bool shared = umodeG & static_cast<int>(0x80000000u);
  for (int r = 1; r <= numRowsG && !shared; r++) shared = barrayG[r]->flags & FHROW_SHARED;
  if (!shared) return;
  const bool arrays = !pair_arrayG.empty();
  if (arrays) convert_array_to_tree();
  findunlap(0, 12);
  if (arrays) convert_tree_to_array();
}
