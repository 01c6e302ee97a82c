// Rows and cells for the legalisation tests: rows made through the row
// builders, cells made by hand and installed as the design's instance
// array, and a legality check of the result.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "legalise.h"
#include "rows.h"
#include "sapad_testkit.h"
#include "structure.h"
#include "ymalloc.h"
#include "yrbtree.h"

namespace unlaptest {

struct Row {
  double x1, y1, x2, y2;
  int vertical;
};

class Unlap : public ::testing::Test {
 protected:
  void SetUp() override {
    Ystructure_max_class(64);
    FHunlap_modeG = FHUNLAP_LEFT_JUSTIFY;
    FHunlap_row_blockageG = 0;
    rmodeG = 0;
    FHunlap_grid_init(1, 0, 1, 0);
    Ymessage_func(padtest::hear, YMSGHOOK_OTHER, nullptr, 0);
    padtest::heardG().clear();
  }
  void TearDown() override {
    Ymessage_func_delete(padtest::hear);
    FHunlap_free_row_trees();
    instarrayG = nullptr;
    numinstsG = numstdG = 0;
  }
  static std::string heard() {
    std::string text;
    std::swap(text, padtest::heardG());
    return text;
  }
  void rows(const std::vector<Row> &list) {
    Yblk_free();
    Yblk_mask_free();
    Yblk_init();
    Yblk_rows(static_cast<int>(list.size()));
    for (const Row &r : list) Yblk_newrow(r.x1, r.y1, r.x2, r.y2, r.vertical);
    Yblk_end();
  }
  // A cell of width w, height h (centred model), centred at (x, y) in row.
  YINST *cell(double w, double x, int row, double h = 10, int type = YMODEL_STANDARD) {
    const std::string m = "U" + std::to_string(static_cast<int>(w)) + "x" + std::to_string(static_cast<int>(h)) +
                          (type == YMODEL_STANDARD ? "" : "m");
    names_.push_back("i" + std::to_string(insts_.size()));
    YINST &i = insts_.emplace_back();
    i.name = const_cast<char *>(names_.back().c_str());
    i.model = padtest::model(m.c_str(), w, h, type);
    i.row = row;
    i.x = x;
    i.y = row >= 1 && row <= numRowsG ? barrayG[row]->cy : 0;
    i.valid_orient = 0xff;
    install();
    return &i;
  }
  // A RIGIDLY fixed cell at its place.
  YINST *rigid(double w, double x, int row) {
    YINST *c = cell(w, x, row);
    c->cls = FHKIND_RIGIDLY;
    YFIXCONS *fix = YCALLOC(1, YFIXCONS);
    fix->type = FHFIX_RIGIDLY;
    fix->orient = -1;
    YFIXLOC *loc = YCALLOC(1, YFIXLOC);
    loc->x1 = loc->cx1 = x;
    loc->y1 = loc->cy1 = c->y;
    loc->xref = loc->xref_copy = FHREF_ABSOLUTE;
    loc->yref = loc->yref_copy = FHREF_ABSOLUTE;
    fix->locs = loc;
    c->fixcons = fix;
    return c;
  }
  // The instance array (from 1) follows the cells.  The deque keeps their
  // addresses, so a new cell is appended; the array is rebuilt only after
  // the cells were reset.
  void install() {
    if (!array_.empty() && array_.size() == insts_.size()) {
      array_.push_back(&insts_.back());
    } else {
      array_.assign(1, nullptr);
      for (YINST &i : insts_) array_.push_back(&i);
    }
    instarrayG = array_.data();
    numinstsG = numstdG = static_cast<int>(insts_.size());
  }
  static double lo(YINST *i) { return i->x + FHunlap_inst_lo(i, 1); }
  static double hi(YINST *i) { return i->x + FHunlap_inst_hi(i, 1); }

  // Every cell in a row, on the grid (step, origin), no two overlapping
  // beyond their shared boundaries; fixed cells where they were.
  struct Legality {
    int outside = 0, off_grid = 0, overlaps = 0, fixed_moved = 0;
    double total = 0, largest = 0;
  };
  Legality check(const std::vector<double> &x_before, double step, bool bounded) {
    Legality l;
    std::vector<std::vector<YINST *>> by_row(numRowsG + 1);
    for (size_t k = 0; k < insts_.size(); ++k) {
      YINST *i = &insts_[k];
      const double moved = std::fabs(i->x - x_before[k]);
      l.total += moved;
      l.largest = std::max(l.largest, moved);
      if (i->cls == FHKIND_RIGIDLY && moved > 0.00001) ++l.fixed_moved;
      if (i->row < 1 || i->row > numRowsG) {
        ++l.outside;
        continue;
      }
      const YBLOCK *r = barrayG[i->row];
      if (lo(i) < r->left - 0.00001 || (bounded && hi(i) > r->right + 0.00001)) ++l.outside;
      if (i->cls != FHKIND_RIGIDLY && step > 0 && std::fabs(std::remainder(lo(i), step)) > 0.00001) ++l.off_grid;
      by_row[i->row].push_back(i);
    }
    for (auto &cells : by_row) {
      std::sort(cells.begin(), cells.end(), [](YINST *a, YINST *b) { return lo(a) < lo(b); });
      for (size_t k = 1; k < cells.size(); ++k) {
        double allowed = 0;
        if (cells[k]->flags2 & FHINST_SHARED_LOW) {
          double sl, sb, sr, st, bl, bb, br, bt;
          Ystructure_model_shared(cells[k]->model, &sl, &sb, &sr, &st);
          Ystructure_model_bound(cells[k]->model, &bl, &bb, &br, &bt);
          allowed = 2 * (sl - bl) + 0.00001;
        }
        if (hi(cells[k - 1]) > lo(cells[k]) + allowed + 0.00001) ++l.overlaps;
      }
    }
    return l;
  }
  std::vector<double> xs() const {
    std::vector<double> v;
    for (const YINST &i : insts_) v.push_back(i.x);
    return v;
  }
  std::deque<std::string> names_;
  std::deque<YINST> insts_;
  std::vector<YINST *> array_;
};

}  // namespace unlaptest

namespace unlaptest {

// A standard cell of width w (height 10) whose shared boundary is inset by
// `inset` on each side.
inline YMODEL *shared_model(const char *name, double w, double inset) {
  static YSTRUCTURE_FUNCS hooks{};
  Ystructure_init(nullptr, &hooks);
  if (YMODEL *m = Ystructure_model_find(name)) return m;
  Ystructure_add_model(name, YMODEL_STANDARD, 0);
  Ystructure_version_init(name);
  Ystructure_boundary_init();
  Ystructure_boundary_add(-w / 2, -5);
  Ystructure_boundary_add(w / 2, 5);
  Ystructure_boundary_end();
  Ystructure_shared_boundary_init();
  Ystructure_shared_boundary_add(-w / 2 + inset, -5);
  Ystructure_shared_boundary_add(w / 2 - inset, 5);
  Ystructure_shared_boundary_end();
  Ystructure_version_end();
  Ystructure_end_model();
  return Ystructure_model_find(name);
}

}  // namespace unlaptest
