// A small pad ring for the placement tests: pad and cell instances made by
// hand (outside the instance tree), nets between them installed as the
// design's nets, and the placement settings put back for every ring.
#pragma once
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "legalise.h"
#include "pads.h"
#include "sapad_models.h"
#include "structure.h"
#include "ymessage.h"
#include "yrandom.h"

namespace padtest {

using padmodels::model;

inline std::string &heardG() {
  static std::string text;
  return text;
}
inline void hear(const char *text, int, void *) { heardG() += text; }

// Pins lie at their instance's position.
inline void pin_at_instance(YGPIN *pin, double *x, double *y, int move, int) {
  if (move) return;
  *x = pin->inst->x;
  *y = pin->inst->y;
}

class Ring : public ::testing::Test {
 protected:
  void SetUp() override {
    model("RPAD", 40, 80);
    model("RCELL", 10, 10, YMODEL_STANDARD);
    if (pad_treeG) Yrbtree_empty(pad_treeG);
    netarrayG = nullptr;
    numnetsG = 0;
    SApad_modeG = 0;
    SApad_core(0, 0, 1000, 1000, SAPAD_CORE);
    SApad_core(-200, -200, 1200, 1200, SAPAD_RING);
    SApadspacingG = SAPAD_SPACING_UNIFORM;
    SAmin_pad_spacingG = 10;
    SApadalignG = 0;
    SApad_pruneG = 0;
    SApad_grid_init(0, 0, 0, 0);
    SApad_keepouts_clear();
    Yset_random_seed(7);
    Ymessage_func(hear, YMSGHOOK_OTHER, nullptr, 0);
    heardG().clear();
  }
  void TearDown() override {
    Ymessage_func_delete(hear);
    if (pad_treeG) Yrbtree_empty(pad_treeG);
    netarrayG = nullptr;
    numnetsG = 0;
    numpadsG = 0;
    SApad_init(nullptr, nullptr);
  }
  static std::string heard() {
    std::string text;
    std::swap(text, heardG());
    return text;
  }
  YINST *inst(const std::string &name, const char *model_name, double x, double y) {
    names_.push_back(name);
    YINST &i = insts_.emplace_back();
    i.name = const_cast<char *>(names_.back().c_str());
    i.model = Ystructure_model_find(model_name);
    i.x = x, i.y = y;
    i.valid_orient = 0xff;
    return &i;
  }
  // A pad allowed on the sides given by letters (L, T, R, B; empty: none;
  // null: any side).
  YPAD *pad(const std::string &name, const char *sides = nullptr, const char *model_name = "RPAD") {
    YPAD *p = Ystructure_add_pad(YPAD_PAD);
    p->inst = inst(name, model_name, 0, 0);
    if (sides) {
      p->any_side = 0;
      for (const char *c = sides; *c; ++c) {
        if (*c == 'L') p->left = 1;
        if (*c == 'T') p->top = 1;
        if (*c == 'R') p->right = 1;
        if (*c == 'B') p->bottom = 1;
      }
    }
    Yrbtree_insert(pad_treeG, p);
    pads_.push_back(p);
    return p;
  }
  // A placed pad: an exact position on a side.
  YPAD *placed(const std::string &name, int side, double x, double y) {
    YPAD *p = pad(name, side == 1 ? "L" : side == 2 ? "T" : side == 3 ? "R" : "B");
    p->flags |= SAPAD_PLACED | SAPAD_FIXED;
    p->side = side;
    p->x = p->inst->x = x;
    p->y = p->inst->y = y;
    return p;
  }
  // A cell at (x, y) on a new net with the pad.
  void connect(YPAD *p, double x, double y) {
    YINST *cell = inst(std::string("c_") + p->inst->name + std::to_string(nets_.size()), "RCELL", x, y);
    YNET &net = nets_.emplace_back();
    net.index = static_cast<int>(nets_.size());
    YGPIN &a = pins_.emplace_back();
    YGPIN &b = pins_.emplace_back();
    a.inst = p->inst, a.net = net.index, a.next = p->inst->pins, p->inst->pins = &a;
    b.inst = cell, b.net = net.index, b.next = cell->pins, cell->pins = &b;
    a.netnext = &b;
    net.pins = &a;
    netvec_.assign(1, nullptr);
    for (YNET &n : nets_) netvec_.push_back(&n);
    netarrayG = netvec_.data();
    numnetsG = static_cast<int>(nets_.size());
  }
  int place() {
    SApad_init(nullptr, pin_at_instance);
    return SApad_place(0);
  }
  std::deque<std::string> names_;
  std::deque<YINST> insts_;
  std::deque<YNET> nets_;
  std::deque<YGPIN> pins_;
  std::vector<YNET *> netvec_;
  std::vector<YPAD *> pads_;
};

}  // namespace padtest
