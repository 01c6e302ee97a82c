// Placements built in memory for the region code: rows, hard macros and a
// core with the pad ring derived from it, a two-layer technology, and the
// region table the build gives, one line per region.
#pragma once
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "driver.h"
#include "model.h"
#include "regions.h"
#include "sapad.h"
#include "structure.h"
#include "testsupport.h"
#include "fhunlap.h"
#include "yrow.h"
#include "yscale.h"
#include "ytechno.h"

// Publishes rows, macros and technology through the program's global pointers while owning the
// storage behind them. The constructor sets a default technology and core, row() and macro() add
// objects and call sync() to refresh the global tables, and the test then builds the regions and
// may print them with table(). Since the state is global, only one fixture can be in use at a
// time.
class RegionFixture {
 public:
  RegionFixture() {
    // Two routing layers of pitch 4: horizontal, then vertical.
    set_layers({1, 2});
    tech_.probe_step = 1.0;
    techG = &tech_;
    Yscale_set(1.0, 0);
    track_pitchG = horizontal_track_pitchG = vertical_track_pitchG = 4;
    otc_capacityG = 3;
    rmodeG = umodeG = 0;
    SApad_modeG = 0x20;
    numpadsG = 0;
    SApadarrayG = nullptr;
    row_treesG = nullptr;
    core(0, 200, 0, 100);
    sync();
  }
  // The globals point into members that are destroyed after this body, so they are cleared here to
  // leave nothing dangling for the next test.
  ~RegionFixture() {
    free_changrid();
    free_regions();
    barrayG = nullptr;
    numRowsG = 0;
    instarrayG = nullptr;
    numinstsG = numstdG = nummacrosG = 0;
    prowsG.clear();
    techG = nullptr;
  }
  // The routing layers' directions (1 horizontal, 2 vertical, 3 both, 0 none).
  void set_layers(std::vector<int> directions) {
    dirs_ = std::move(directions);
    pitches_.assign(dirs_.size(), 4.0);
    tech_.num_routing = tech_.num_layers = int(dirs_.size());
    // Shifted back by one so that layers count from 1: with {1, 2}, direction[1] is 1 and
    // direction[2] is 2. The pointers must be set again whenever the vectors are refilled.
    tech_.direction = dirs_.data() - 1;
    tech_.pitch = pitches_.data() - 1;
  }
  // Takes left, right, bottom, top, unlike row() and macro(), which take left, bottom, right, top.
  void core(double l, double r, double b, double t) { SAcoreG[0] = l, SAcoreG[1] = r, SAcoreG[2] = b, SAcoreG[3] = t; }
  YBLOCK *row(double l, double b, double r, double t, bool vertical = false) {
    auto block = std::make_unique<YBLOCK>();
    *block = YBLOCK{};
    block->left = l, block->right = r, block->bottom = b, block->top = t;
    // Length runs along the row and height across it: row(10, 10, 150, 20) has length 140 and
    // height 10, but 10 and 140 if vertical.
    block->length = vertical ? t - b : r - l;
    block->height = vertical ? r - l : t - b;
    block->cx = (l + r) / 2, block->cy = (b + t) / 2;
    block->orient = vertical ? YBLK_VERTICAL : 0;
    block->channel_below = block->channel_above = -1;
    rows_.push_back(std::move(block));
    sync();
    return rows_.back().get();
  }
  // A hard macro: a rectangle centred on its position.
  YINST *macro(double l, double b, double r, double t) {
    auto model = std::make_unique<YMODEL>();
    *model = YMODEL{};
    model->type = YMODEL_HARDCELL;
    auto boun = std::make_unique<YBOUN>();
    const double hw = (r - l) / 2, hh = (t - b) / 2;
    // Corners relative to the centre, with an unused slot 0 so that they count from 1. For
    // macro(170, 10, 190, 60) the half sizes are 10 and 25 and the centre is (180, 35).
    xs_.push_back({0, -hw, -hw, hw, hw});
    ys_.push_back({0, -hh, hh, hh, -hh});
    boun->x = xs_.back().data(), boun->y = ys_.back().data(), boun->count = 4;
    model->boundary = boun.get();
    // int() drops fractions, so the tile matches the boundary only when the half sizes are whole.
    pmodel(model.get()).tiles = {CELLTILE{int(-hw), int(hw), int(-hh), int(hh)}};
    auto inst = std::make_unique<YINST>();
    *inst = YINST{};
    inst->x = (l + r) / 2, inst->y = (b + t) / 2;
    inst->name = const_cast<char *>("M1");
    inst->model = model.get();
    bouns_.push_back(std::move(boun));
    models_.push_back(std::move(model));
    insts_.push_back(std::move(inst));
    sync();
    return insts_.back().get();
  }
  // Rebuilds both pointer tables with a null slot 0, numbering rows from 1 in the order added. The
  // globals are set again each time because growing a vector can move its storage.
  void sync() {
    barray_.assign(1, nullptr);
    for (auto &r : rows_) {
      r->row = int(barray_.size());
      barray_.push_back(r.get());
    }
    barrayG = barray_.data();
    numRowsG = int(rows_.size());
    instarray_.assign(1, nullptr);
    for (auto &i : insts_) instarray_.push_back(i.get());
    instarrayG = instarray_.data();
    numstdG = 0;
    numinstsG = nummacrosG = int(insts_.size());
    init_row_far_ends();
  }
  // index type box row neighbours (bottom top left right) per region.
  static std::string table() {
    std::string out;
    for (int i = 1; i <= num_regsG; i++) {
      const RREGION *r = regionsG[i];
      char line[160];
      std::snprintf(line, sizeof line, "%d %c %g %g %g %g row %d nb %d %d %d %d\n", r->index, r->type, r->x1, r->y1,
                    r->x2, r->y2, int(r->row), r->bottom, r->top, r->left, r->right);
      out += line;
    }
    return out;
  }

 private:
  TechSummary tech_{};
  std::vector<int> dirs_;
  std::vector<double> pitches_;
  // Held by pointer so that addresses returned by row() stay valid as more rows are added.
  std::vector<std::unique_ptr<YBLOCK>> rows_;
  std::vector<YBLOCK *> barray_;
  std::vector<std::unique_ptr<YMODEL>> models_;
  std::vector<std::unique_ptr<YBOUN>> bouns_;
  // Growing the outer vectors moves the inner ones without moving their buffers, so the
  // boundaries' x and y pointers stay valid.
  std::vector<std::vector<double>> xs_, ys_;
  std::vector<std::unique_ptr<YINST>> insts_;
  std::vector<YINST *> instarray_;
};
