// A virtual channel between two rows on the three-metal rules of
// tests/data/wirlex (M2 is the only vertical graph layer), read once per
// test program: row instances B (0 0 20 4) and T (0 10 20 14) of one model
// whose pins A, B, C, D are M2 bars at x 2, 6, 10, 14 (0.2 wide, y 1 to 3
// in the row); net a joins T.A and B.A, and so on for b, c and d.
#pragma once
#include "pins_fixture.h"
#include "two_row_channel.h"
#include "yinterval.h"
#include "ymalloc.h"

namespace channel_fixture {

using pins_fixture::U;

inline void load() {
  if (fixture::dir) return;
  ztest::TempDir src;
  ztest::write_file(src.file("d.lib"), two_row_channel::kLib);
  ztest::write_file(src.file("d.ckt"), two_row_channel::kCkt);
  ztest::write_file(src.file("d.pl1"), two_row_channel::kPl1);
  ztest::write_file(src.file("d.par"), ztest::read_file(std::string(TEST_DATA_DIR) + "/wirlex/tech3.par") +
                                           "ULMA*region_type : virtual_channel\n");
  fixture::load(src.file("d.par"),
                {{src.file("d.lib"), "lib"}, {src.file("d.ckt"), "ckt"}, {src.file("d.pl1"), "pl1"}}, [] {});
}

// A side as the pin-assignment driver makes it.
struct Side {
  VPINSIDE s{};
  explicit Side(YINST *inst = nullptr) {
    s.layer_free = YVECTOR_CALLOC(1, router_tech()->nvertical, YINTERVAL *);
    s.inst = inst;
  }
  ~Side() {
    if (s.free) Yinterval_free(s.free, free_interval_item, nullptr);
    if (s.pins) Yvector_free(s.pins, 1, sizeof(YGPIN *));
  }
  Side(const Side &) = delete;
  Side &operator=(const Side &) = delete;
  VPINSIDE *operator->() { return &s; }
  VPINSIDE *get() { return &s; }
};

// The spans of an interval tree of FREESPAN records, in microns.
inline std::vector<std::pair<double, double>> spans(YINTERVAL *tree) {
  std::vector<std::pair<double, double>> out;
  double lo, hi;
  for (void *d = Yinterval_enumerate2(tree, 1, &lo, &hi); d; d = Yinterval_enumerate2(tree, 0, &lo, &hi)) {
    auto *f = static_cast<FREESPAN *>(d);
    out.emplace_back(f->lo / U(1), f->hi / U(1));
  }
  return out;
}

}  // namespace channel_fixture
