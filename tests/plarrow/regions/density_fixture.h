// Three rows with their channels, a region grid every 4 units across the
// channels on the horizontal layer, and nets of pins in the rows, each pin
// with one port below and one above its row: segments between pins of one
// row can take either channel.  The rows are 10 high and 20 apart, or
// abut (`abutting`), leaving slivers of channel between them.
#pragma once
#include <memory>
#include <random>
#include <vector>

#include "groute.h"
#include "region_fixture.h"
#include "ymalloc.h"
#include "yscale.h"

class DensityFixture {
 public:
  explicit DensityFixture(bool abutting = false) : pitch_(abutting ? 10 : 20) {
    // Abutting rows at a scale above 1, as a library's are: the row regions
    // then lie a unit inside the rows.
    if (abutting) Yscale_set(100.0, 2);
    for (int r = 0; r < 3; r++) f_.row(10, 10 + pitch_ * r, 150, 20 + pitch_ * r);
    ztest::captured([] { setup_routing_regions(); });
    routing_gridG.assign(num_regsG + 1, std::vector<std::vector<GRIDENTRY>>(3));
    for (int i = 1; i <= num_regsG; i++) {
      const RREGION *r = regionsG[i];
      for (int l = 1; l <= 2; l++) {
        auto &g = routing_gridG[i][l];
        g.push_back(GRIDENTRY{int(l == 1 ? r->x1 : r->y1), 0, 0, 0, 0, 0});
        if (l == 1 && r->type == REGION_HCHANNEL && r->x1 == 10 && r->x2 == 150)
          for (int x = 12; x < 150; x += 4) g.push_back(GRIDENTRY{x, 0, 0, 0, 0, 0});
        g.push_back(GRIDENTRY{int(l == 1 ? r->x2 : r->y2), 0, 0, 0, 0, 0});
      }
    }
    pinports_validG = 1;
    seg_poolG = Ymalloc_blk_init(1000, sizeof(SEGMENT));
    adj_poolG = Ymalloc_blk_init(1000, sizeof(ADJ));
    rseg_poolG = Ymalloc_blk_init(100, sizeof(RSEG));
    longest_row_lengthG = 140;
    total_row_heightG = 30;
  }
  ~DensityFixture() {
    free_steiner_trees();
    Yscale_set(1.0, 0);
    pinports_validG = 0;
    netarrayG = nullptr;
    numnetsG = 0;
    tracksG = xtracksG = ytracksG = 0;
    strategyG = 0;
    literal_density_listG = 0;
  }
  // Nets of `pins` pins each in random rows at random x; the first two pins
  // of a net share a row when `one_row` is set.  Consecutive pins (by row,
  // then x) are joined by segments.
  void random_nets(unsigned seed, int count, int pins, bool one_row) {
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> row(1, 3), x(3, 37);
    make_nets(count);
    for (int net = 1; net <= count; net++) {
      std::vector<std::pair<int, int>> at;
      for (int p = 0; p < pins; p++) at.push_back({one_row && p == 1 ? at[0].first : row(gen), 4 * x(gen)});
      std::sort(at.begin(), at.end());
      std::vector<YGPIN *> made;
      for (auto [r, px] : at) made.push_back(pin(net, r, px));
      for (size_t p = 1; p < made.size(); p++) make_segment(made[p - 1], 1, made[p], 1);
    }
  }
  // The design's nets 1..count, without pins.
  void make_nets(int count) {
    nets_.clear();
    array_.assign(1, nullptr);
    for (int n = 0; n < count; n++) {
      nets_.push_back(std::make_unique<PNET>());
      *nets_.back() = PNET{};
      array_.push_back(nets_.back().get());
    }
    netarrayG = array_.data();
    numnetsG = count;
    netsegHeadG = YVECTOR_CALLOC(1, numnetsG, SEGMENT *);
    steinerHeadG = YVECTOR_CALLOC(1, numnetsG, STEINERCELL *);
  }
  // A pin of a net in a row (1..3) at x: port 1 on the channel below, port
  // 2 on the channel above.
  YGPIN *pin(int net, int row, int x) {
    auto p = std::make_unique<PGPIN>();
    *p = PGPIN{};
    const int bottom = 10 + pitch_ * (row - 1);
    p->net = net, p->row = row, p->x = x, p->y = bottom + 5;
    ports_.push_back(std::vector<PINPORT>(3));
    auto &ports = ports_.back();
    ports[1] = PINPORT{2 * row - 1, 1, 0, x, bottom};
    ports[2] = PINPORT{2 * row + 1, 1, 0, x, bottom + 10};
    p->ports = ports.data(), p->numports = 2;
    p->netnext = netarrayG[net]->pins;
    netarrayG[net]->pins = p.get();
    pnet(net)->numpins++;
    pins_.push_back(std::move(p));
    return pins_.back().get();
  }

 private:
  int pitch_;
  RegionFixture f_;
  std::vector<std::unique_ptr<PNET>> nets_;
  std::vector<YNET *> array_;
  std::vector<std::unique_ptr<PGPIN>> pins_;
  std::vector<std::vector<PINPORT>> ports_;
};
